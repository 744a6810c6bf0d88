#include "gui/widgets/MnemonicButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace mizuka {

TMnemonicButton::TMnemonicButton(QWidget* parent) : QPushButton(parent) {}

QString TMnemonicButton::StripMnemonic(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i; // "&&" gives "&", "&x" gives "x"
        out += caption[i];
    }
    return out;
}

void TMnemonicButton::SetCaption(const QString& caption) {
    caption_ = caption;
    // The base text doubles every "&", so Qt finds no mnemonic in it and grabs no key.
    QString escaped = caption;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    QPushButton::setText(escaped);
    setAccessibleName(StripMnemonic(caption));
    update();
}

void TMnemonicButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = caption_;
    p.drawControl(QStyle::CE_PushButton, option);
}

} // namespace mizuka

#include "gui/desktop/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>

namespace mizuka {

void CopyFromEdit(QLineEdit* edit) {
    edit->selectAll();
    edit->copy();
}

void CopyText(const QString& text) {
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

namespace {

QMimeData* Marked(const QString& text, bool secret) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("application/x-copyq-hidden"), QByteArrayLiteral("1"));
    if (secret)
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

} // namespace

void CopySecretText(const QString& text) {
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setMimeData(Marked(text, true), QClipboard::Clipboard);
}

const QMimeData* CopyFillItem(const QString& text, bool secret) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (text.isEmpty()) {
        clipboard->clear(QClipboard::Clipboard);
        return nullptr;
    }
    QMimeData* data = Marked(text, secret);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return data;
}

} // namespace mizuka

#include "gui/NothingCopied.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace mizuka {

namespace {

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

constexpr int ShownMs = 900;

// A mark of its own over the button, painted by itself: the button's look, caption and
// state stay as they are, and a click goes through it to the button.
class Mark : public QWidget {
public:
    explicit Mark(QWidget* button) : QWidget(button), timer(new QTimer(this)) {
        setObjectName(QStringLiteral("nothingCopied"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("コピーするものがありません"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &QWidget::hide);
    }

    QTimer* timer;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xC0, 0x20, 0x20));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("空"));
    }
};

} // namespace

void ShowNothingCopied(QWidget* button) {
    auto* mark =
        button->findChild<Mark*>(QStringLiteral("nothingCopied"), Qt::FindDirectChildrenOnly);
    if (mark == nullptr) mark = new Mark(button);
    mark->setGeometry(button->rect().adjusted(2, 2, -2, -2));
    mark->show();
    mark->raise();
    mark->timer->start(ShownMs);
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> hook) {
    BeepHook() = std::move(hook);
}

} // namespace mizuka

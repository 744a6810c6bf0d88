#include "NothingCopied.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace mizuka {

namespace {

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

constexpr int ShownMs = 900;

} // namespace

void ShowNothingCopied(QWidget* button) {
    // A mark of its own over the button: the button's look, caption and state stay as
    // they are, and a click goes through it to the button.
    auto* mark =
        button->findChild<QLabel*>(QStringLiteral("nothingCopied"), Qt::FindDirectChildrenOnly);
    if (mark == nullptr) {
        mark = new QLabel(QStringLiteral("空"), button);
        mark->setObjectName(QStringLiteral("nothingCopied"));
        mark->setAlignment(Qt::AlignCenter);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setAutoFillBackground(true);
        QPalette colours = mark->palette();
        colours.setColor(QPalette::Window, QColor(0xC0, 0x20, 0x20));
        colours.setColor(QPalette::WindowText, Qt::white);
        mark->setPalette(colours);
        mark->setAccessibleName(QStringLiteral("コピーするものがありません"));
        auto* timer = new QTimer(mark);
        timer->setObjectName(QStringLiteral("nothingCopiedTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, mark, &QWidget::hide);
    }
    mark->setGeometry(button->rect().adjusted(2, 2, -2, -2));
    mark->show();
    mark->raise();
    mark->findChild<QTimer*>(QStringLiteral("nothingCopiedTimer"))->start(ShownMs);
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

void SetBeepHook(std::function<void()> hook) {
    BeepHook() = std::move(hook);
}

} // namespace mizuka

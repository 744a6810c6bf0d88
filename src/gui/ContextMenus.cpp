#include "ContextMenus.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "Clipboard.h"
#include "Fonts.h"

namespace mizuka {

namespace {

// Whether the event asks for a context menu, and where it goes: at the mouse for a
// right click, below the widget for the Menu key or Shift+F10.
bool MenuAsked(QWidget* widget, QEvent* event, QPoint* globalPos) {
    const QPoint below = widget->mapToGlobal(QPoint(0, widget->height()));
    if (event->type() == QEvent::ContextMenu) {
        const auto* e = static_cast<QContextMenuEvent*>(event);
        *globalPos = e->reason() == QContextMenuEvent::Mouse ? e->globalPos() : below;
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
            *globalPos = below;
            return true;
        }
    }
    return false;
}

struct Entry {
    const char16_t* caption;
    TextForm form;
};
constexpr Entry Entries[] = {
    {u"全角カタカナ(&K)", TextForm::Katakana}, {u"ひらがな(&H)", TextForm::Hiragana},
    {u"半角(&N)", TextForm::HalfWidth},        {u"全角(&Z)", TextForm::FullWidth},
    {u"ハイフンなし(&B)", TextForm::NoHyphens},
};

} // namespace

void TMenuRequests::Watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool TMenuRequests::eventFilter(QObject* watched, QEvent* event) {
    QPoint at;
    if (!watched->isWidgetType() || !MenuAsked(static_cast<QWidget*>(watched), event, &at))
        return false;
    OpenFor(static_cast<QWidget*>(watched), at);
    return true;
}

TCopyMenus::TCopyMenus(QWidget* window, Source source)
    : TMenuRequests(window), window_(window), source_(std::move(source)) {}

void TCopyMenus::OpenFor(QWidget* widget, const QPoint& globalPos) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) Open(button, globalPos);
}

void TCopyMenus::Open(QAbstractButton* button, const QPoint& globalPos) {
    if (menu_ == nullptr) {
        menu_ = new QMenu(window_);
        menu_->setFont(ProportionalFont(12)); // the main bar's own face, not the desktop's
        for (const Entry& e : Entries) {
            QAction* action = menu_->addAction(QString::fromUtf16(e.caption));
            const TextForm form = e.form;
            connect(action, &QAction::triggered, this, [this, form] {
                if (target_) Copy(target_, form);
            });
        }
    }
    target_ = button;
    menu_->popup(globalPos);
}

void TCopyMenus::Copy(const QAbstractButton* button, TextForm form) const {
    const QLineEdit* edit = source_(button);
    if (edit == nullptr) return;
    CopyText(ToForm(edit->text(), form));
}

TEditMenuEntry::TEditMenuEntry(const QString& caption, std::function<void()> action,
                               QObject* parent)
    : TMenuRequests(parent), caption_(caption), action_(std::move(action)) {}

void TEditMenuEntry::OpenFor(QWidget* widget, const QPoint& globalPos) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) Open(edit, globalPos);
}

QMenu* TEditMenuEntry::Open(QLineEdit* edit, const QPoint& globalPos) {
    QMenu* menu = edit->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(ProportionalFont(12)); // the settings window's face
    menu->addSeparator();
    connect(menu->addAction(caption_), &QAction::triggered, this, [this] { action_(); });
    menu->popup(globalPos);
    return menu;
}

} // namespace mizuka

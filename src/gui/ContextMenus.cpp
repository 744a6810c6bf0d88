#include "gui/ContextMenus.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "gui/desktop/Clipboard.h"
#include "gui/desktop/Fonts.h"
#include "gui/NothingCopied.h"
#include "text/CopyItems.h"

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

CopyMenuEntry Named(const CopyFormRow& e) {
    return {FormName(e), e.form};
}

// The result after the caption, in the column the toolkit keeps for shortcuts; "&" is
// doubled so that it is shown, not taken as a mnemonic.
constexpr QChar ResultColumn = u'\t';
constexpr qsizetype PreviewLength = 24;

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

TCopyMenus::TCopyMenus(QWidget* window, Item item)
    : TMenuRequests(window), window_(window), item_(std::move(item)) {}

void TCopyMenus::OpenFor(QWidget* widget, const QPoint& globalPos) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) Open(button, globalPos);
}

void TCopyMenus::Build() {
    menu_ = new QMenu(window_);
    menu_->setFont(BarFont()); // the main bar's own face, not the desktop's
    for (const CopyFormRow& e : CopyFormTable) {
        if (e.caption == nullptr) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromUtf16(e.caption));
        const TextForm form = e.form;
        connect(action, &QAction::triggered, this, [this, form] {
            if (target_) Copy(target_, form);
        });
    }
}

void TCopyMenus::Open(QAbstractButton* button, const QPoint& globalPos) {
    if (menu_ == nullptr) Build();
    target_ = button;
    const std::optional<CopyItem> item = item_(button);
    const QList<QAction*> actions = menu_->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const CopyFormRow& e = CopyFormTable[i];
        if (e.caption == nullptr) continue;
        const bool offered = item && MenuShows(e, *item);
        const QString result = offered ? Convert(*item, e.form) : QString();
        QString text = QString::fromUtf16(e.caption);
        if (!result.isEmpty())
            text +=
                ResultColumn + Preview(result).replace(QStringLiteral("&"), QStringLiteral("&&"));
        actions[i]->setText(text);
        actions[i]->setVisible(offered);
        actions[i]->setEnabled(!result.isEmpty());
    }
    menu_->popup(globalPos);
}

void TCopyMenus::Copy(QAbstractButton* button, TextForm form) const {
    const std::optional<CopyItem> item = item_(button);
    if (!item) return;
    const QString text = Convert(*item, form);
    if (text.isEmpty())
        ShowNothingCopied(button);
    else
        CopyText(text);
}

QString TCopyMenus::Caption(const QAction* action) {
    return action->text().section(ResultColumn, 0, 0);
}

QString TCopyMenus::Preview(const QString& result) {
    if (result.size() <= PreviewLength) return result;
    return result.left(PreviewLength - 1) + u'…';
}

std::vector<CopyMenuEntry> CopyMenuEntries() {
    std::vector<CopyMenuEntry> entries;
    for (const CopyFormRow& e : CopyFormTable)
        if (e.caption != nullptr) entries.push_back(Named(e));
    return entries;
}

std::vector<CopyMenuEntry> CopyMenuEntries(const CopyItem& item) {
    std::vector<CopyMenuEntry> entries;
    for (const CopyFormRow& e : CopyFormTable)
        if (MenuShows(e, item)) entries.push_back(Named(e));
    return entries;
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
    menu->setFont(BarFont()); // the settings window's face
    menu->addSeparator();
    connect(menu->addAction(caption_), &QAction::triggered, this, [this] { action_(); });
    menu->popup(globalPos);
    return menu;
}

} // namespace mizuka

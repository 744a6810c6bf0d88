#pragma once
// Context menus made the first time they are opened, by the right mouse button, the
// Menu key or Shift+F10: the copy buttons' menu of converted copies, and one more entry
// in chosen edits' own menus. Nothing is built before a menu is asked for.

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QString>

#include "text/TextForms.h"

class QAction;
class QLineEdit;
class QMenu;
class QWidget;

namespace mizuka {

// Watches widgets for the three ways of asking for a context menu.
class TMenuRequests : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    void Watch(QWidget* widget);

protected:
    // Opens the menu for `widget`, at the mouse or below the widget.
    virtual void OpenFor(QWidget* widget, const QPoint& globalPos) = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The menu of the copy buttons. Each entry copies the item that a left click of the
// button would copy at that moment, converted, and shows that result after its caption;
// the entries below the separator appear only on the items they are about. An entry
// with nothing to copy is disabled; chosen anyway, it leaves the clipboard and shows the
// nothing-copied mark on the button.
class TCopyMenus : public TMenuRequests {
    Q_OBJECT

public:
    // `item` gives the button's item in the current script, read now.
    using Item = std::function<std::optional<CopyItem>(const QAbstractButton*)>;
    TCopyMenus(QWidget* window, Item item);

    // Opens the menu for `button` at a global position.
    void Open(QAbstractButton* button, const QPoint& globalPos);
    // What an entry does.
    void Copy(QAbstractButton* button, TextForm form) const;

    // The menu, once it has been opened, and the button it was last opened for.
    QMenu* Menu() const { return menu_; }
    QAbstractButton* Target() const { return target_; }

    // The caption of an entry's action, without the result shown after it.
    static QString Caption(const QAction* action);
    // What an entry shows of its result: cut with "…" past 24 characters.
    static QString Preview(const QString& result);

protected:
    void OpenFor(QWidget* widget, const QPoint& globalPos) override;

private:
    void Build();

    QWidget* window_;
    Item item_;
    QMenu* menu_ = nullptr;
    QPointer<QAbstractButton> target_;
};

// An entry of the copy menu: its caption without the key ("前3桁") and its conversion.
struct CopyMenuEntry {
    QString name;
    TextForm form;
};
// Every entry of the copy menu, in menu order; the names a fill step may give.
std::vector<CopyMenuEntry> CopyMenuEntries();
// The entries the menu shows for `item`: those a fill step of the item may give.
std::vector<CopyMenuEntry> CopyMenuEntries(const CopyItem& item);

// Adds `caption`, after a separator, below the toolkit's own entries of each watched
// edit's context menu; choosing it runs `action`.
class TEditMenuEntry : public TMenuRequests {
    Q_OBJECT

public:
    TEditMenuEntry(const QString& caption, std::function<void()> action, QObject* parent);

    // Opens the edit's menu with the entry added; the menu deletes itself when closed.
    QMenu* Open(QLineEdit* edit, const QPoint& globalPos);

protected:
    void OpenFor(QWidget* widget, const QPoint& globalPos) override;

private:
    QString caption_;
    std::function<void()> action_;
};

} // namespace mizuka

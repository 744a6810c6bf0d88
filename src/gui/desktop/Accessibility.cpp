#include "gui/desktop/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>

#include <map>
#include <string>

namespace mizuka {

namespace {

// A combo box named by its accessible name (or its label; by its text only when it has
// neither), with its text as the value; as the toolkit's own otherwise: the list and the
// edit are its children, the edit has the focus for it, and its actions open the list.
// Every combo box gets it, since whether one is editable can change after it is made.
class ComboBoxInterface : public QAccessibleWidget {
public:
    explicit ComboBoxInterface(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return combo()->currentText();
        const QString s = QAccessibleWidget::text(t);
        return t == QAccessible::Name && s.isEmpty() ? combo()->currentText() : s;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }

    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child->object() == combo()->view()) return 0;
        if (child->object() != nullptr && child->object() == combo()->lineEdit()) return 1;
        return -1;
    }

    QAccessibleInterface* focusChild() const override { return child(1); }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (combo()->view()->isVisible()) {
            combo()->hidePopup();
        } else {
            combo()->showPopup();
        }
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// The shortcut field has the focus itself, not its edit inside: an edit, named by its
// label and holding the combination as its value.
class KeySequenceInterface : public QAccessibleWidget {
public:
    explicit KeySequenceInterface(QKeySequenceEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<QKeySequenceEdit*>(widget())->keySequence().toString(
                QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }
};

std::map<std::string, QAccessible::Role>& WindowRoles() {
    static std::map<std::string, QAccessible::Role> roles;
    return roles;
}

QAccessibleInterface* Interface(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (const auto role = WindowRoles().find(className.toStdString()); role != WindowRoles().end())
        return new QAccessibleWidget(widget, role->second);
    if (className == QLatin1String(QKeySequenceEdit::staticMetaObject.className()))
        return new KeySequenceInterface(static_cast<QKeySequenceEdit*>(widget));
    if (className == QLatin1String(QComboBox::staticMetaObject.className()))
        return new ComboBoxInterface(static_cast<QComboBox*>(widget));
    return nullptr;
}

} // namespace

bool RegisterWindowRole(const char* className, QAccessible::Role role) {
    WindowRoles()[className] = role;
    return true;
}

void InstallAccessibleInterfaces() {
    // The toolkit asks the factories installed last first, so these come before its own.
    QAccessible::installFactory(Interface);
}

} // namespace mizuka

#pragma once
// What the object with the keyboard focus is, in whatever program has it: a password field,
// another text field, or not known. Read from the desktop's accessibility bus (AT-SPI over
// D-Bus): while started, the focus events of every program that exposes its objects there,
// each followed by asynchronous questions about the object that got the focus (its role,
// states and attributes, never its text), so that an answer is read from what is known and
// never waits for the bus. Nothing is connected or asked while stopped.

#include <map>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusServiceWatcher;

namespace mizuka {

enum class FieldKind { Password, Text, Unknown };

// The kind of a focused object from what the bus says of it: the role "password text"
// (Chromium, Firefox, GTK 3 and Qt give it to a hidden entry), or an input whose attribute
// text-input-type is "password" (Chromium also says that), is a password field; any other
// object with the state "editable" that is not read-only is a text field.
FieldKind ClassifyField(unsigned role, quint64 states, const QString& inputType);

class TFocusedField : public QObject {
    Q_OBJECT

public:
    explicit TFocusedField(QObject* parent = nullptr);
    ~TFocusedField() override;

    // Connects to the accessibility bus, if the desktop runs one, and listens for focus
    // changes; Stop leaves it and forgets what it knew.
    void Start();
    void Stop();
    bool Started() const { return started_; }

    // The kind of the object that has the focus now in the program with this process id
    // (0: in whatever program has it); Unknown when the last focus change seen was in
    // another program, is still being asked about, or was a loss of the focus, and when a
    // window of that program went inactive after it.
    FieldKind Focused(qint64 pid) const;

signals:
    // An answer of Focused may have changed.
    void FocusChanged();

private slots:
    void StateChanged(const QDBusMessage& message);

private:
    struct Focus {
        QString service; // the program's name on the bus
        QString path;    // the object's
        unsigned serial = 0;
        int waiting = 0;       // answers still to come
        bool failed = false;   // a question was refused: the object is gone or says nothing
        bool inactive = false; // a window of the program went inactive since
        unsigned role = 0;
        quint64 states = 0;
        QString inputType; // the attribute text-input-type, the only one kept
        std::optional<FieldKind> kind;
    };

    void Connect(const QString& address);
    void Listen(const QString& event, bool withProperties);
    // One question about the focused object; its answer goes to `answer`.
    void Ask(const QString& method, void (TFocusedField::*answer)(Focus&, const QDBusMessage&));
    void RoleAnswer(Focus& f, const QDBusMessage& reply);
    void StatesAnswer(Focus& f, const QDBusMessage& reply);
    void AttributesAnswer(Focus& f, const QDBusMessage& reply);
    void AskPid(const QString& service);
    void Forget();

    bool started_ = false;
    unsigned session_ = 0; // counts starts, so that an answer to an old one is dropped
    std::optional<QDBusConnection> bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::optional<Focus> focus_;
    unsigned serial_ = 0;
    std::map<QString, qint64> pids_; // by name on the bus
};

} // namespace mizuka

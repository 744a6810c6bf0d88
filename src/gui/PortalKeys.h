#pragma once
// Keys sent through the desktop portal's remote-desktop interface, where a program may not
// send keys itself (Wayland): one session with a keyboard only, opened once (the portal
// asks the user once), and keysyms sent on it.

#include <functional>

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace mizuka {

class TPortalKeys : public QObject {
    Q_OBJECT

public:
    explicit TPortalKeys(QObject* parent = nullptr);

    // Whether a portal offering remote-desktop sessions is on the session bus.
    static bool Available();

    // Opens the session (when not open yet) and calls `done` with an empty text once keys
    // can be sent, or with the reason they cannot.
    void Open(std::function<void(const QString& fault)> done);
    bool IsOpen() const { return !session_.isEmpty(); }
    // Sends one key press or release (an X keysym), in order with the others.
    void Send(quint32 keysym, bool pressed);
    // Ctrl+V, Shift+Insert, Tab or Enter as presses and releases.
    void Paste(bool terminal);
    void Press(quint32 keysym);

private slots:
    void Response(uint response, const QVariantMap& results);

private:
    // Calls a portal method whose answer comes as a Response signal on a request object.
    bool Ask(const QString& method, const QList<QVariant>& arguments, QVariantMap options);
    void Fail(const QString& why);

    enum class Step { None, Create, Select, Start } step_ = Step::None;
    QString session_, pendingSession_;
    QString requestPath_;
    std::function<void(const QString&)> done_;
    int token_ = 0;
};

} // namespace mizuka

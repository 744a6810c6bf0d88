#pragma once
// Keys sent through the desktop portal's remote-desktop interface, where a program may not
// send keys itself (Wayland): one session with a keyboard only, opened once (the portal
// asks the user once), and keysyms sent on it. Where the portal can remember the
// permission, the token it gives for that is kept in a private file of the user's state
// folder and handed back at the next start, so that it asks once per install.

#include <functional>
#include <string>

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/NativePath.h"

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
    void Create();
    void Fail(const QString& why);

    enum class Step { None, Create, Select, Start } step_ = Step::None;
    QString session_, pendingSession_;
    QString requestPath_;
    std::function<void(const QString&)> done_;
    int token_ = 0;
    uint version_ = 0;       // the interface's version; 0 until asked
    bool tokenSent_ = false; // a remembered permission was handed to this session
    bool retried_ = false;
};

// The file that keeps the portal's token of the remembered permission (read and written
// by the user alone); empty when there is no state folder.
NativePath PortalTokenPath();

} // namespace mizuka

#pragma once
// Keys sent through the desktop portal's remote-desktop interface, where a program may not
// send keys itself (Wayland): one session with a keyboard only, opened once (the portal
// asks the user once), and keysyms sent on it. Where the portal can remember the
// permission, the token it gives for that is kept in a private file of the user's state
// folder and handed back at the next start, so that it asks once per install. No key is
// left pressed: not when the portal fails or stops answering, nor when the program closes.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/NativePath.h"

class QDBusPendingCallWatcher;

namespace mizuka {

class TPortalKeys : public QObject {
    Q_OBJECT

public:
    explicit TPortalKeys(QObject* parent = nullptr);
    // Releases what is still pressed and closes the session.
    ~TPortalKeys() override;

    // Whether a portal offering remote-desktop sessions is on the session bus.
    static bool Available();

    // Opens the session (when not open yet) and calls `done` with an empty text once keys
    // can be sent, or with the reason they cannot.
    void Open(std::function<void(const QString& fault)> done);
    bool IsOpen() const { return !session_.isEmpty() && !failed_; }
    // Sends one key press or release (an X keysym), in order with the others: each call
    // waits for the portal's answer before the next goes out, since the portal may hand
    // calls that overlap to the compositor in another order. False once the session has
    // failed (a call refused or not answered in time); then every key it pressed has
    // been released and the next Open starts a new session.
    bool Send(quint32 keysym, bool pressed);
    // A key (an X keysym) pressed and let go, with `modifier` (a modifier's keysym, 0 for
    // none) held around it.
    bool Chord(quint32 modifier, quint32 keysym);
    // How long the portal may take to answer one key (ms).
    static constexpr int KeyDeadline = 1000;

private slots:
    void Response(uint response, const QVariantMap& results);

private:
    // Calls a portal method whose answer comes as a Response signal on a request object.
    bool Ask(const QString& method, const QList<QVariant>& arguments, QVariantMap options);
    void Create();
    void Fail(const QString& why);
    struct KeyEvent {
        quint32 keysym;
        bool pressed;
    };
    void SendNext();
    QDBusMessage KeyCall(const KeyEvent& e) const;
    // Gives up the session after a key the portal refused or did not answer.
    void Drop();
    // Drops the keys not sent yet and releases every key still pressed.
    void ReleaseAll();
    void CloseSession();
    static constexpr int ClosingDeadline = 300; // per key released while closing (ms)

    enum class Step { None, Create, Select, Start } step_ = Step::None;
    QString session_, pendingSession_;
    QString requestPath_;
    std::function<void(const QString&)> done_;
    int token_ = 0;
    uint version_ = 0;       // the interface's version; 0 until asked
    bool tokenSent_ = false; // a remembered permission was handed to this session
    bool retried_ = false;
    std::deque<KeyEvent> queue_;
    std::vector<quint32> held_; // pressed (or on the way) and not released
    bool inFlight_ = false;
    bool failed_ = false;    // a key failed; the keys pressed are being released
    QDBusPendingCallWatcher* watcher_ = nullptr;
};

// The file that keeps the portal's token of the remembered permission (read and written
// by the user alone); empty when there is no state folder.
NativePath PortalTokenPath();

} // namespace mizuka

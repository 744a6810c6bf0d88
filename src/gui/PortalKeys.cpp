/*
 * Drives a remote-desktop portal session over the session D-Bus and injects key events into it.
 * Open starts a chain of three requests, and each Response signal moves step_ on and issues the
 * next through Ask, so the chain needs a running event loop. The session path counts as open only
 * after the last answer grants a keyboard; until then Send drops its keys. The caller's callback
 * waits in done_ and is run by the final Response or by Fail.
 */
#include "PortalKeys.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>

namespace mizuka {

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

constexpr uint Keyboard = 1;   // device types
constexpr uint Persistent = 2; // permission kept until revoked, where the portal can
constexpr quint32 ControlL = 0xffe3, ShiftL = 0xffe1, Insert = 0xff63, LetterV = 0x0076;

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

} // namespace

TPortalKeys::TPortalKeys(QObject* parent) : QObject(parent) {}

bool TPortalKeys::Available() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is tested first because interface() gives a null pointer on a bus that is not
    // connected.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(Service)) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Interface << QStringLiteral("AvailableDeviceTypes");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Properties.Get wraps its value in a variant, hence the unwrapping. The value is a bit mask:
    // 3 & 1 is non-zero and passes, 2 & 1 is zero and does not.
    const uint types = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toUInt();
    return (types & Keyboard) != 0;
}

void TPortalKeys::Open(std::function<void(const QString&)> done) {
    if (IsOpen()) {
        done({});
        return;
    }
    // Only one opening runs at a time; a second caller is refused at once, so the first caller's
    // done_ is not overwritten.
    if (step_ != Step::None) {
        done(QStringLiteral("ほかの準備が終わっていません"));
        return;
    }
    done_ = std::move(done);
    step_ = Step::Create;
    QVariantMap options;
    options[QStringLiteral("session_handle_token")] = QStringLiteral("mizuka%1").arg(++token_);
    Ask(QStringLiteral("CreateSession"), {}, options);
}

bool TPortalKeys::Ask(const QString& method, const QList<QVariant>& arguments,
                      QVariantMap options) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The request object's path is known before the call, so its answer cannot be missed.
    const QString token = QStringLiteral("mizuka%1").arg(++token_);
    // The portal builds the request path from the caller's unique bus name without its colon and
    // with dots as underscores: ":1.42" becomes "1_42", giving ".../request/1_42/mizuka2" for
    // token 2.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    requestPath_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus.connect(Service, requestPath_, RequestInterface, QStringLiteral("Response"), this,
                SLOT(Response(uint, QVariantMap)));
    options[QStringLiteral("handle_token")] = token;
    QDBusMessage message = Call(method);
    QList<QVariant> all = arguments;
    all << options;
    message.setArguments(all);
    // This reply only says the request was taken; the outcome comes later as the signal. An error
    // reply ends the opening through Fail.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Fail(QStringLiteral("ポータルが答えません（%1）").arg(reply.errorMessage()));
        return false;
    }
    return true;
}

void TPortalKeys::Response(uint response, const QVariantMap& results) {
    // Must come before the switch, since the next Ask overwrites requestPath_ and the old
    // subscription could no longer be named.
    QDBusConnection::sessionBus().disconnect(Service, requestPath_, RequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(Response(uint, QVariantMap)));
    if (response != 0) {
        Fail(response == 1 ? QStringLiteral("キー入力の許可がありませんでした")
                           : QStringLiteral("ポータルがキー入力を始められませんでした"));
        return;
    }
    switch (step_) {
    case Step::Create: {
        pendingSession_ = results.value(QStringLiteral("session_handle")).toString();
        // Set before Ask, whose failure puts step_ back to None; setting it afterwards would leave
        // the object stuck as busy.
        step_ = Step::Select;
        QVariantMap options;
        options[QStringLiteral("types")] = Keyboard;
        options[QStringLiteral("persist_mode")] = Persistent;
        Ask(QStringLiteral("SelectDevices"),
            {QVariant::fromValue(QDBusObjectPath(pendingSession_))}, options);
        return;
    }
    case Step::Select:
        step_ = Step::Start;
        Ask(QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(pendingSession_)), QString()}, {});
        return;
    case Step::Start: {
        // A successful answer can still lack the keyboard; a missing "devices" entry reads as 0
        // and fails too.
        if ((results.value(QStringLiteral("devices")).toUInt() & Keyboard) == 0) {
            Fail(QStringLiteral("キーボードが許可されませんでした"));
            return;
        }
        session_ = pendingSession_;
        step_ = Step::None;
        auto done = std::move(done_);
        if (done) done({});
        return;
    }
    case Step::None:
        return;
    }
}

void TPortalKeys::Fail(const QString& why) {
    step_ = Step::None;
    pendingSession_.clear();
    // Moved to a local after the state is reset, so the callback may itself call Open and store a
    // new done_.
    auto done = std::move(done_);
    if (done) done(why);
}

void TPortalKeys::Send(quint32 keysym, bool pressed) {
    if (!IsOpen()) return;
    QDBusMessage message = Call(QStringLiteral("NotifyKeyboardKeysym"));
    // The casts fix the D-Bus argument types: a signed 32-bit keysym and an unsigned state, 1 for
    // pressed and 0 for released.
    message << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap()
            << static_cast<int>(keysym) << static_cast<uint>(pressed ? 1 : 0);
    // Calls on one connection arrive in order; none is waited for.
    QDBusConnection::sessionBus().asyncCall(message);
}

void TPortalKeys::Paste(bool terminal) {
    const quint32 modifier = terminal ? ShiftL : ControlL;
    const quint32 key = terminal ? Insert : LetterV;
    // The modifier goes down first and up last, so it is held for the whole stroke of the key.
    Send(modifier, true);
    Send(key, true);
    Send(key, false);
    Send(modifier, false);
}

void TPortalKeys::Press(quint32 keysym) {
    Send(keysym, true);
    Send(keysym, false);
}

} // namespace mizuka

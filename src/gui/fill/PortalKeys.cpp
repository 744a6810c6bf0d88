#include "gui/fill/PortalKeys.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/Exception.h"
#include "core/FileBytes.h"

namespace mizuka {

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint Keyboard = 1;   // device types
constexpr uint Persistent = 2; // permission kept until revoked, where the portal can
constexpr uint PersistSince = 2; // the interface's version that can keep it
constexpr uint OtherFault = 2;   // a response: neither success nor the user's refusal

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

// The token is a secret: it goes only between this file and the portal, never into a
// message or a log.
QString ReadToken() {
    std::string bytes;
    const NativePath path = PortalTokenPath();
    // A missing or unreadable file gives an empty token, which Response takes as nothing to
    // restore.
    if (path.empty() || ReadFileBytes(path, bytes) != ReadStatus::Ok) return {};
    return QString::fromUtf8(bytes).trimmed();
}

void KeepToken(const QString& token) {
    const NativePath path = PortalTokenPath();
    if (path.empty() || !MakePrivateFolders(UserStateFolder())) return;
    try {
        WriteFileAtomically(path, token.toUtf8().toStdString(), 0600);
    } catch (const Exception&) {
        // Not kept: the portal asks again next time, nothing worse.
    }
}

void DropToken() {
    const NativePath path = PortalTokenPath();
    if (!path.empty()) ::unlink(path.c_str());
}

// Falls back to 1 when the property cannot be read. That is below PersistSince, so neither the
// persist mode nor a token is then sent.
uint InterfaceVersion() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Interface << QStringLiteral("version");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 1;
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toUInt();
}

} // namespace

NativePath PortalTokenPath() {
    const NativePath folder = UserStateFolder();
    return folder.empty() ? folder : Join(folder, "portal-restore-token");
}

TPortalKeys::TPortalKeys(QObject* parent) : QObject(parent) {}

bool TPortalKeys::Available() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is tested first because bus.interface() is null on a bus that is not
    // connected.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(Service)) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Interface << QStringLiteral("AvailableDeviceTypes");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const uint types = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toUInt();
    // The property is a set of bits: a value of 3 includes the keyboard, 2 does not.
    return (types & Keyboard) != 0;
}

void TPortalKeys::Open(std::function<void(const QString&)> done) {
    if (IsOpen()) {
        done({});
        return;
    }
    if (step_ != Step::None || failed_) {
        done(QStringLiteral("ほかの準備が終わっていません"));
        return;
    }
    done_ = std::move(done);
    retried_ = false;
    if (version_ == 0) version_ = InterfaceVersion();
    Create();
}

void TPortalKeys::Create() {
    // The step is set before Ask, here and in Response, because a failing Ask calls Fail, which
    // puts it back to None. Set afterwards, it would stay busy and Open would refuse from then on.
    step_ = Step::Create;
    tokenSent_ = false;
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
    // with dots as underscores: ":1.42" and the token "mizuka2" give ".../request/1_42/mizuka2".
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
    // This waits up to five seconds, but only for the portal to accept the call. The user's
    // decision comes afterwards as the Response signal.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Fail(QStringLiteral("ポータルが答えません（%1）").arg(reply.errorMessage()));
        return false;
    }
    return true;
}

void TPortalKeys::Response(uint response, const QVariantMap& results) {
    // Done before anything else, as the next Ask overwrites requestPath_ and the old subscription
    // could no longer be named.
    QDBusConnection::sessionBus().disconnect(Service, requestPath_, RequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(Response(uint, QVariantMap)));
    if (response != 0) {
        if (step_ == Step::Start && tokenSent_) {
            // The remembered permission did not hold: it is of no more use. A portal
            // that could not restore it is asked once more without it.
            DropToken();
            if (response == OtherFault && !retried_) {
                retried_ = true;
                pendingSession_.clear();
                // done_ is left in place, so the caller hears one result for both tries. With the
                // token file gone, the second session is asked for without a token.
                Create();
                return;
            }
        }
        Fail(response == 1 ? QStringLiteral("キー入力の許可がありませんでした")
                           : QStringLiteral("ポータルがキー入力を始められませんでした"));
        return;
    }
    switch (step_) {
    case Step::Create: {
        pendingSession_ = results.value(QStringLiteral("session_handle")).toString();
        step_ = Step::Select;
        QVariantMap options;
        options[QStringLiteral("types")] = Keyboard;
        if (version_ >= PersistSince) {
            options[QStringLiteral("persist_mode")] = Persistent;
            if (const QString token = ReadToken(); !token.isEmpty()) {
                options[QStringLiteral("restore_token")] = token;
                tokenSent_ = true;
            }
        }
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
        // Start can succeed without the keyboard being granted, so the granted devices are checked
        // as well.
        if ((results.value(QStringLiteral("devices")).toUInt() & Keyboard) == 0) {
            Fail(QStringLiteral("キーボードが許可されませんでした"));
            return;
        }
        if (version_ >= PersistSince) {
            // A token is good for one start; the next start gets the new one.
            const QString token = results.value(QStringLiteral("restore_token")).toString();
            if (!token.isEmpty())
                KeepToken(token);
            else if (tokenSent_)
                DropToken();
        }
        // The session is published and the step cleared before the callback runs, so the callback
        // can send keys at once.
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
    // Moved out before the call, so that a callback which calls Open again does not have its new
    // done_ overwritten or cleared here.
    auto done = std::move(done_);
    if (done) done(why);
}

bool TPortalKeys::Send(quint32 keysym, bool pressed) {
    if (!IsOpen()) return false;
    queue_.push_back({keysym, pressed});
    if (!inFlight_) SendNext();
    return true;
}

QDBusMessage TPortalKeys::KeyCall(const KeyEvent& e) const {
    QDBusMessage message = Call(QStringLiteral("NotifyKeyboardKeysym"));
    message << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap()
            << static_cast<int>(e.keysym) << static_cast<uint>(e.pressed ? 1 : 0);
    return message;
}

void TPortalKeys::SendNext() {
    if (queue_.empty()) {
        inFlight_ = false;
        if (failed_) {
            // Every key is released: the session is of no more use.
            CloseSession();
            failed_ = false;
        }
        return;
    }
    const KeyEvent e = queue_.front();
    queue_.pop_front();
    std::erase(held_, e.keysym);
    // A press the portal did not answer may still have reached the compositor: it counts
    // as pressed until its release is sent.
    if (e.pressed) held_.push_back(e.keysym);
    inFlight_ = true;
    watcher_ = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(KeyCall(e), KeyDeadline), this);
    connect(watcher_, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                watcher_ = nullptr;
                if (w->isError() && !failed_) Drop();
                SendNext();
            });
}

void TPortalKeys::Drop() {
    // The keys not sent yet are dropped; those pressed are released (each answer waited
    // for again, a portal that answers nothing costs a deadline per key).
    failed_ = true;
    ReleaseAll();
}

void TPortalKeys::ReleaseAll() {
    queue_.clear();
    for (auto k = held_.rbegin(); k != held_.rend(); ++k)
        queue_.push_back({*k, false});
    if (!inFlight_) SendNext();
}

void TPortalKeys::CloseSession() {
    if (session_.isEmpty()) return;
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        Service, session_, SessionInterface, QStringLiteral("Close")));
    session_.clear();
}

TPortalKeys::~TPortalKeys() {
    // The program is closing: a key left pressed stays down in the compositor's virtual
    // keyboard (and repeats), so the key on its way is waited for, then every key
    // pressed is released, each call waited for, none for long.
    queue_.clear();
    if (watcher_ != nullptr) {
        watcher_->disconnect(this);
        watcher_->waitForFinished();
    }
    if (!session_.isEmpty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (auto k = held_.rbegin(); k != held_.rend(); ++k)
            bus.call(KeyCall({*k, false}), QDBus::Block, ClosingDeadline);
    }
    held_.clear();
    CloseSession();
}

bool TPortalKeys::Chord(quint32 modifier, quint32 keysym) {
    if (modifier == 0) return Send(keysym, true) && Send(keysym, false);
    return Send(modifier, true) && Send(keysym, true) && Send(keysym, false) &&
           Send(modifier, false);
}

} // namespace mizuka

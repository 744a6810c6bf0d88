// The accessibility bus is found through the session bus (org.a11y.Bus), without starting
// it: a desktop where none runs has no program that could answer. Every question to a
// program is asynchronous, since a program may be slow or hang; only the bus daemon itself
// is asked synchronously (the connection, the match rules), which answers at once.
// Nothing here changes what programs expose: the desktop-wide switches (org.a11y.Status,
// the toolkit-accessibility setting) stay as the user left them. Listening for focus
// events is what makes a program send them; a program whose objects are not exposed (a
// browser started without accessibility) sends none, and the answer stays Unknown.

#include "gui/desktop/FocusedField.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QMap>
#include <QTimer>

namespace mizuka {

namespace {

// AT-SPI's numbers (atspi-constants.h).
constexpr unsigned RolePasswordText = 40;
constexpr int StateEditable = 7;
constexpr int StateReadOnly = 43;

const QString Accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString EventInterface = QStringLiteral("org.a11y.atspi.Event.Object");
const QString StateChangedSignal = QStringLiteral("StateChanged");
const QString FocusedState = QStringLiteral("focused");
// A window of the program becoming active or not: a program whose window loses the focus to
// one that exposes nothing sends no loss of the focus for its field.
const QString ActiveState = QStringLiteral("active");
const QString States[] = {FocusedState, ActiveState};

} // namespace

FieldKind ClassifyField(unsigned role, quint64 states, const QString& inputType) {
    if (role == RolePasswordText || inputType == QLatin1String("password"))
        return FieldKind::Password;
    const bool editable = (states >> StateEditable) & 1;
    const bool readOnly = (states >> StateReadOnly) & 1;
    return editable && !readOnly ? FieldKind::Text : FieldKind::Unknown;
}

TFocusedField::TFocusedField(QObject* parent) : QObject(parent) {}

TFocusedField::~TFocusedField() {
    Stop();
}

void TFocusedField::Start() {
    if (started_) return;
    started_ = true;
    ++session_;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    call.setAutoStartService(false);
    auto* w = new QDBusPendingCallWatcher(session.asyncCall(call), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, s = session_] {
        w->deleteLater();
        const QDBusMessage r = w->reply();
        if (s == session_ && r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty())
            Connect(r.arguments().constFirst().toString());
    });
}

void TFocusedField::Connect(const QString& address) {
    static unsigned connections = 0; // each a name of its own, also across instances
    const QString name = QStringLiteral("mizuka-a11y-%1").arg(++connections);
    QDBusConnection c = QDBusConnection::connectToBus(address, name);
    if (!c.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    bus_ = c;
    // Only these changes reach this program, not every other change of state.
    for (const QString& state : States)
        c.connect(QString(), QString(), EventInterface, StateChangedSignal, {state}, QString(),
                  this, SLOT(StateChanged(QDBusMessage)));
    watcher_ =
        new QDBusServiceWatcher(QString(), c, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& s) {
        pids_.erase(s);
        if (focus_ && focus_->service == s) {
            focus_.reset();
            emit FocusChanged();
        }
    });
    for (const QString& state : States)
        Listen(QStringLiteral("object:state-changed:") + state, true);
}

void TFocusedField::Listen(const QString& event, bool withProperties) {
    // at-spi 2.46 takes the event, the properties to send with it and the programs to
    // hear from; older registries take the event alone.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    if (withProperties)
        call << event << QStringList() << QString();
    else
        call << event;
    auto* w = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
    connect(w, &QDBusPendingCallWatcher::finished, this,
            [this, w, event, s = session_, withProperties] {
                w->deleteLater();
                if (s == session_ && withProperties && w->isError()) Listen(event, false);
            });
}

void TFocusedField::StateChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2) return;
    const QString service = message.service(), path = message.path();
    if (args[0].toString() == ActiveState) {
        // Any window of the program: one that goes inactive while another of its windows
        // becomes active makes it Unknown until the focus event in that window.
        if (focus_ && focus_->service == service && focus_->inactive != (args[1].toInt() == 0)) {
            focus_->inactive = args[1].toInt() == 0;
            emit FocusChanged();
        }
        return;
    }
    if (args[0].toString() != FocusedState) return;
    if (args[1].toInt() == 0) {
        if (focus_ && focus_->service == service && focus_->path == path) {
            focus_.reset();
            emit FocusChanged();
        }
        return;
    }
    focus_.emplace();
    focus_->service = service;
    focus_->path = path;
    focus_->serial = ++serial_;
    focus_->waiting = 3;
    if (watcher_->watchedServices() != QStringList{service})
        watcher_->setWatchedServices({service});
    if (pids_.find(service) == pids_.end()) AskPid(service);
    Ask(QStringLiteral("GetRole"), &TFocusedField::RoleAnswer);
    Ask(QStringLiteral("GetState"), &TFocusedField::StatesAnswer);
    Ask(QStringLiteral("GetAttributes"), &TFocusedField::AttributesAnswer);
    emit FocusChanged();
}

void TFocusedField::Ask(const QString& method,
                        void (TFocusedField::*answer)(Focus&, const QDBusMessage&)) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(focus_->service, focus_->path, Accessible, method);
    auto* w = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, answer, s = focus_->serial] {
        w->deleteLater();
        if (!focus_ || focus_->serial != s) return;
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            focus_->failed = true;
        else
            (this->*answer)(*focus_, reply);
        if (--focus_->waiting > 0) return;
        focus_->kind = focus_->failed
                           ? FieldKind::Unknown
                           : ClassifyField(focus_->role, focus_->states, focus_->inputType);
        emit FocusChanged();
    });
}

void TFocusedField::RoleAnswer(Focus& f, const QDBusMessage& reply) {
    f.role = reply.arguments().constFirst().toUInt();
}

void TFocusedField::StatesAnswer(Focus& f, const QDBusMessage& reply) {
    // Two 32-bit words, the first holding the states 0 to 31.
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        f.states |= quint64(words[i]) << (32 * i);
}

void TFocusedField::AttributesAnswer(Focus& f, const QDBusMessage& reply) {
    const auto attributes = qdbus_cast<QMap<QString, QString>>(reply.arguments().constFirst());
    f.inputType = attributes.value(QStringLiteral("text-input-type"));
}

void TFocusedField::AskPid(const QString& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << service;
    auto* w = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, service, s = session_] {
        w->deleteLater();
        const QDBusMessage r = w->reply();
        if (s != session_ || r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
            return;
        pids_[service] = r.arguments().constFirst().toLongLong();
        emit FocusChanged();
    });
}

FieldKind TFocusedField::Focused(qint64 pid) const {
    if (!focus_ || !focus_->kind || focus_->inactive) return FieldKind::Unknown;
    if (pid != 0) {
        const auto it = pids_.find(focus_->service);
        if (it == pids_.end() || it->second != pid) return FieldKind::Unknown;
    }
    return *focus_->kind;
}

void TFocusedField::Stop() {
    if (!started_) return;
    started_ = false;
    ++session_;
    Forget();
}

void TFocusedField::Forget() {
    focus_.reset();
    pids_.clear();
    // Stop may come from a slot of FocusChanged, inside a signal of the watcher or the bus:
    // both go once it has returned.
    if (watcher_ != nullptr) watcher_->deleteLater();
    watcher_ = nullptr;
    if (!bus_) return;
    for (const QString& state : States)
        bus_->disconnect(QString(), QString(), EventInterface, StateChangedSignal, {state},
                         QString(), this, SLOT(StateChanged(QDBusMessage)));
    // The registry forgets the listener when this connection leaves the bus.
    QTimer::singleShot(0, [name = bus_->name()] { QDBusConnection::disconnectFromBus(name); });
    bus_.reset();
}

} // namespace mizuka

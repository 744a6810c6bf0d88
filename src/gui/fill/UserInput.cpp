// The raw events are read on a connection of this class's own, not on the toolkit's:
// XISelectEvents replaces a client's whole mask for a window and device, and the toolkit
// keeps its own XInput 2 masks on the root (device changes) and reads every XInput 2 event
// of its connection itself; a second connection neither disturbs nor is disturbed by that,
// and closing it at Stop ends the selection at once. Raw events reach every client that
// selected them on the root, also while another program holds a grab (XInput 2.1 on).

#include "gui/fill/UserInput.h"

#include <algorithm>

#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/extensions/XInput2.h>
#include <X11/Xlib.h>

namespace mizuka {

void TOwnKeys::Expect(const std::vector<KeyEvent>& keys, Clock::time_point now) {
    for (const KeyEvent& k : keys)
        queue_.push_back({k, now + MaxWait});
}

bool TOwnKeys::Own(KeyEvent seen, Clock::time_point now) {
    while (!queue_.empty() && queue_.front().until < now)
        queue_.pop_front();
    if (queue_.empty() || !(queue_.front().key == seen)) return false;
    queue_.pop_front();
    return true;
}

namespace {

// A connection of its own on the display, with XInput 2.2 or later; nullptr otherwise.
Display* OpenWithXInput(const QByteArray& name, int* opcode) {
    Display* d = XOpenDisplay(name.constData());
    if (d == nullptr) return nullptr;
    int event, error, major = 2, minor = 2;
    if (!XQueryExtension(d, "XInputExtension", opcode, &event, &error) ||
        XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        XCloseDisplay(d);
        return nullptr;
    }
    return d;
}

} // namespace

std::unique_ptr<TUserInput> TUserInput::MakeX11() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr) return nullptr;
    const QByteArray name = DisplayString(x11->display());
    int opcode = 0;
    Display* probe = OpenWithXInput(name, &opcode);
    if (probe == nullptr) return nullptr;
    XCloseDisplay(probe);
    return std::unique_ptr<TUserInput>(new TUserInput(name));
}

TUserInput::TUserInput(QByteArray displayName) : displayName_(std::move(displayName)) {}

TUserInput::~TUserInput() {
    Stop();
}

void TUserInput::Start() {
    if (display_ != nullptr) return;
    own_.Clear();
    display_ = OpenWithXInput(displayName_, &opcode_);
    if (display_ == nullptr) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    // The master devices only: each event comes once, not also from the slave device.
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TUserInput::ReadEvents);
}

void TUserInput::Stop() {
    if (display_ == nullptr) return;
    // Stop may come from a slot of UserActed, inside the notifier's own signal.
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
    XCloseDisplay(display_);
    display_ = nullptr;
    own_.Clear();
}

void TUserInput::ExpectOwn(const std::vector<KeyEvent>& keys) {
    if (display_ != nullptr) own_.Expect(keys, TOwnKeys::Clock::now());
}

void TUserInput::ReadEvents() {
    // XPending reads what the socket holds; events Xlib had already read come with it.
    while (display_ != nullptr && XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        XGenericEventCookie* cookie = &e.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_ ||
            !XGetEventData(display_, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        QString what;
        if (cookie->evtype == XI_RawButtonPress) {
            // Buttons 4 to 7 are the wheel's steps.
            what = raw->detail >= 4 && raw->detail <= 7
                       ? QStringLiteral("マウスのホイールが回されました")
                       : QStringLiteral("マウスのボタンが押されました");
        } else {
            const KeyEvent key{static_cast<unsigned>(raw->detail),
                               cookie->evtype == XI_RawKeyPress};
            // A release is never an act: the user lets go of the keys that started the fill.
            if (!own_.Own(key, TOwnKeys::Clock::now()) && key.press)
                what = QStringLiteral("キーが押されました");
        }
        XFreeEventData(display_, cookie);
        if (!what.isEmpty()) emit UserActed(what);
    }
}

} // namespace mizuka

// The desktop for filling on X11: the focused window from the window manager's
// _NET_ACTIVE_WINDOW (or the input focus where no manager sets it), its title, class and
// type from its properties, keys through the XTest extension on the toolkit's own
// connection, so that they reach the server after the clipboard change made before them.
// Shortcuts are passive key grabs on the root window.

#include "gui/fill/FillDesktop.h"
#include "gui/fill/FillClipboard.h"
#include "gui/fill/UserInput.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <unistd.h>

#include <vector>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace mizuka {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// What is asked of the X server before Mizuka's window shows: the atoms (one round trip)
// and, without waiting for its answer, which window is active then. The desktop itself is
// made after the first frame, when Mizuka's own window may have the focus already.
struct X11Start {
    Display* display = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t active = XCB_ATOM_NONE, netWmName = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE,
               type = XCB_ATOM_NONE, typeDesktop = XCB_ATOM_NONE, typeDock = XCB_ATOM_NONE,
               pid = XCB_ATOM_NONE;
    xcb_get_property_cookie_t activeThen{};
    bool asked = false; // activeThen waits for its reply

    X11Start(Display* display, xcb_connection_t* connection) : display(display), c(connection) {
        const int screen = DefaultScreen(display);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
        // All asked for at once, then the answers read: one round trip, not one per atom.
        xcb_atom_t* atoms[] = {&active, &netWmName, &utf8, &type, &typeDesktop, &typeDock, &pid};
        const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                               "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP",
                               "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_PID"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            Reply<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c, cookies[i], nullptr)};
            *atoms[i] = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        }
        // Sent ahead of the requests that map the window, so answered before the window
        // manager gives the focus to it.
        activeThen = xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1);
        asked = true;
        xcb_flush(c);
    }
    X11Start(const X11Start&) = delete;
    X11Start& operator=(const X11Start&) = delete;
    ~X11Start() {
        if (asked) xcb_discard_reply(c, activeThen.sequence);
    }

    // The window active when the start began; nullopt when no window manager said.
    std::optional<WindowId> ActiveThen() {
        if (!asked) return std::nullopt;
        asked = false;
        Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(c, activeThen, nullptr)};
        if (!r || r->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(r.get()) < 4)
            return std::nullopt;
        uint32_t w;
        std::memcpy(&w, xcb_get_property_value(r.get()), 4);
        return w;
    }
};

class TX11Desktop : public TFillDesktop, public QAbstractNativeEventFilter {
public:
    explicit TX11Desktop(X11Start& start)
        : display_(start.display), c_(start.c), root_(start.root), active_(start.active),
          netWmName_(start.netWmName), utf8_(start.utf8), type_(start.type),
          typeDesktop_(start.typeDesktop), typeDock_(start.typeDock), pid_(start.pid) {
        // Changes of the active window are watched on the root, adding to what the toolkit
        // already selects there, so that the window before Mizuka's is known.
        if (Reply<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, root_), nullptr)}) {
            const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        }
        numLock_ = NumLockMask();
        qApp->installNativeEventFilter(this);
        // The window active before Mizuka's, as the start asked for it.
        Remember(start.ActiveThen());
    }
    ~TX11Desktop() override {
        UngrabAll();
        qApp->removeNativeEventFilter(this);
    }

    WindowId ActiveWindow() override {
        if (const auto active = ReadActive()) return *active;
        // No window manager that says which window is active: the input focus, climbed
        // to the top-level window that holds it.
        Reply<xcb_get_input_focus_reply_t> f{
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)};
        if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return 0;
        xcb_window_t w = f->focus;
        while (w != XCB_NONE && w != root_) {
            if (HasProperty(w, XCB_ATOM_WM_CLASS)) return w;
            Reply<xcb_query_tree_reply_t> t{xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr)};
            if (!t) return 0;
            if (t->parent == root_) return w;
            w = t->parent;
        }
        return 0;
    }

    FillWindow Describe(WindowId id) override {
        FillWindow w;
        w.id = id;
        if (id == 0) return w;
        const auto window = static_cast<xcb_window_t>(id);
        const QByteArray cls = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, &w.exists);
        if (!w.exists) return w;
        // WM_CLASS is instance NUL class NUL.
        const QList<QByteArray> parts = cls.split('\0');
        w.wmClass = QString::fromLatin1(parts.size() > 1 ? parts[1] : parts.value(0));
        bool ok = false;
        const QByteArray name = Property(window, netWmName_, utf8_, &ok);
        w.title = !name.isEmpty() ? QString::fromUtf8(name)
                                  : QString::fromLatin1(
                                        Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, &ok));
        const QByteArray types = Property(window, type_, XCB_ATOM_ATOM, &ok);
        for (qsizetype i = 0; i + 4 <= types.size(); i += 4) {
            xcb_atom_t t;
            std::memcpy(&t, types.constData() + i, 4);
            w.desktopOrPanel = w.desktopOrPanel || t == typeDesktop_ || t == typeDock_;
        }
        const QByteArray pid = Property(window, pid_, XCB_ATOM_CARDINAL, &ok);
        if (pid.size() >= 4) {
            uint32_t p;
            std::memcpy(&p, pid.constData(), 4);
            w.ours = p == static_cast<uint32_t>(getpid());
            w.pid = p;
        }
        for (const QWidget* top : QApplication::topLevelWidgets())
            w.ours = w.ours || (top->internalWinId() != 0 && top->internalWinId() == id);
        return w;
    }

    bool SendKey(FillKey key) override {
        const FillKeyRow& row = FillKeyOf(key);
        const KeySym modifier = row.modifier == 0 ? NoSymbol : KeySym(row.modifier);
        const KeySym main = KeySym(row.keysym);
        const KeyCode m = modifier == NoSymbol ? 0 : XKeysymToKeycode(display_, modifier);
        const KeyCode k = XKeysymToKeycode(display_, main);
        if (k == 0 || (modifier != NoSymbol && m == 0)) return false;
        // The keys are the fill's own, not the user's acting.
        if (input_ && input_->Watching()) {
            std::vector<KeyEvent> own;
            if (m) own.push_back({m, true});
            own.push_back({k, true});
            own.push_back({k, false});
            if (m) own.push_back({m, false});
            input_->ExpectOwn(own);
        }
        // The clipboard change the toolkit queued goes first on the shared connection.
        xcb_flush(c_);
        if (m) XTestFakeKeyEvent(display_, m, True, CurrentTime);
        XTestFakeKeyEvent(display_, k, True, CurrentTime);
        XTestFakeKeyEvent(display_, k, False, CurrentTime);
        if (m) XTestFakeKeyEvent(display_, m, False, CurrentTime);
        XFlush(display_);
        return true;
    }

    bool ModifiersHeld() override {
        Reply<xcb_query_pointer_reply_t> p{
            xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr)};
        return p && (p->mask & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                XCB_MOD_MASK_4)) != 0;
    }

    bool WatchUser(bool on) override {
        if (!on) {
            if (input_) input_->Stop();
            return false;
        }
        if (!input_) {
            input_ = TUserInput::MakeX11();
            if (input_)
                QObject::connect(input_.get(), &TUserInput::UserActed, &alive_,
                                 [this](const QString& what) {
                                     if (UserActed) UserActed(what);
                                 });
        }
        if (!input_) return false;
        input_->Start();
        return true;
    }

    void WatchFocus(bool on) override {
        if (on && !field_.Started()) field_.Start();
        if (!on && field_.Started()) field_.Stop();
    }

    std::optional<FieldKind> FocusedKind(WindowId window) override {
        const FillWindow w = Describe(window);
        if (!field_.Started() || w.pid == 0) return std::nullopt;
        return field_.Focused(w.pid);
    }

    TFillClipboard* Clipboard() override {
        // Made on first use: a fill may never come.
        if (!clipboard_) clipboard_ = MakeX11Clipboard(DisplayString(display_));
        return clipboard_ ? clipboard_.get() : TFillDesktop::Clipboard();
    }

    void Activate(WindowId id) override {
        const auto window = static_cast<xcb_window_t>(id);
        if (ReadActive()) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = window;
            e.type = active_;
            e.data.data32[0] = 2; // from a tool acting for the user
            e.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c_, 0, root_,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&e));
        } else {
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        }
        xcb_flush(c_);
    }

    WindowId PreviousWindow() override { return previous_; }

    bool CanGrab() override { return true; }

    GrabResult Grab(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) override {
        const KeyCode key = XKeysymToKeycode(display_, keysym);
        if (key == 0) return GrabResult::Failed;
        uint16_t mods = 0;
        if (modifiers & Qt::ShiftModifier) mods |= XCB_MOD_MASK_SHIFT;
        if (modifiers & Qt::ControlModifier) mods |= XCB_MOD_MASK_CONTROL;
        if (modifiers & Qt::AltModifier) mods |= XCB_MOD_MASK_1;
        if (modifiers & Qt::MetaModifier) mods |= XCB_MOD_MASK_4;
        // The same keys with Caps Lock or Num Lock on are other combinations to X.
        Taken grab{id, key, mods, {}};
        GrabResult result = GrabResult::Grabbed;
        for (const uint16_t lock : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock_,
                                    uint16_t(XCB_MOD_MASK_LOCK | numLock_)}) {
            const uint16_t all = mods | lock;
            bool seen = false;
            for (const uint16_t m : grab.variants)
                seen = seen || m == all;
            if (seen) continue;
            xcb_generic_error_t* error = xcb_request_check(
                c_, xcb_grab_key_checked(c_, 0, root_, all, key, XCB_GRAB_MODE_ASYNC,
                                         XCB_GRAB_MODE_ASYNC));
            if (error != nullptr) {
                result = error->error_code == BadAccess ? GrabResult::Taken : GrabResult::Failed;
                std::free(error);
                break;
            }
            grab.variants.push_back(all);
        }
        if (result != GrabResult::Grabbed) {
            Ungrab(grab);
            return result;
        }
        grabs_.push_back(std::move(grab));
        return result;
    }

    void UngrabAll() override {
        for (const Taken& g : grabs_)
            Ungrab(g);
        grabs_.clear();
        pressed_ = -1;
        ++release_; // a start still to come is off
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = e->response_type & 0x7f;
        if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) return ShortcutKey(e);
        if (kind != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == root_ && p->atom == active_) Remember(ReadActive());
        return false;
    }

private:
    struct Taken {
        int id;
        xcb_keycode_t key;
        uint16_t modifiers;
        std::vector<uint16_t> variants; // the modifiers grabbed, with the locks
    };

    void Ungrab(const Taken& g) {
        for (const uint16_t m : g.variants)
            xcb_ungrab_key(c_, g.key, root_, m);
        xcb_flush(c_);
    }

    // A press of a grabbed combination, and the release of its key: the sequence starts
    // on the release, when the grab has ended and the keys go to the focused window again.
    // A key held down repeats as a release and a press at the same moment, so the start
    // waits a little and is called off by a press that follows: it comes once, on the
    // last release, however long the keys were held.
    bool ShortcutKey(const xcb_generic_event_t* e) {
        const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
        if (k->event != root_ || grabs_.empty()) return false;
        const uint16_t mods = k->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                          XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
            pressed_ = -1;
            for (const Taken& g : grabs_)
                if (g.key == k->detail && g.modifiers == mods) pressed_ = g.id;
            if (pressed_ >= 0) ++release_;
            return pressed_ >= 0;
        }
        if (pressed_ < 0) return false;
        for (const Taken& g : grabs_)
            if (g.id == pressed_ && g.key == k->detail) {
                pressed_ = -1;
                QTimer::singleShot(RepeatGapMs, &alive_, [this, id = g.id, release = ++release_] {
                    if (release == release_ && ShortcutUsed) ShortcutUsed(id);
                });
                return true;
            }
        return true;
    }

    // The modifier bit Num Lock sets (Mod2 on most keyboards).
    uint16_t NumLockMask() {
        uint16_t mask = 0;
        XModifierKeymap* map = XGetModifierMapping(display_);
        const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
        if (map != nullptr && numLock != 0)
            for (int m = 0; m < 8; ++m)
                for (int i = 0; i < map->max_keypermod; ++i)
                    if (map->modifiermap[m * map->max_keypermod + i] == numLock)
                        mask = uint16_t(1u << m);
        if (map != nullptr) XFreeModifiermap(map);
        return mask != 0 ? mask : uint16_t(XCB_MOD_MASK_2);
    }

    QByteArray Property(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, bool* exists) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, property, type, 0, 4096), &error)};
        *exists = error == nullptr && r != nullptr;
        std::free(error);
        if (!r || r->type == XCB_ATOM_NONE) return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()));
    }

    bool HasProperty(xcb_window_t w, xcb_atom_t property) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), &error)};
        std::free(error);
        return r && r->type != XCB_ATOM_NONE;
    }

    // _NET_ACTIVE_WINDOW, when a window manager keeps it.
    std::optional<WindowId> ReadActive() {
        bool ok = false;
        const QByteArray v = Property(root_, active_, XCB_ATOM_WINDOW, &ok);
        if (v.size() < 4) return std::nullopt;
        uint32_t w;
        std::memcpy(&w, v.constData(), 4);
        return w;
    }

    void Remember(std::optional<WindowId> active) {
        if (!active || *active == 0) return;
        const FillWindow w = Describe(*active);
        if (w.exists && !w.ours && !w.desktopOrPanel) previous_ = *active;
    }

    Display* display_;
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t active_, netWmName_, utf8_, type_, typeDesktop_, typeDock_, pid_;
    WindowId previous_ = 0;
    uint16_t numLock_ = 0;
    std::vector<Taken> grabs_;
    // How long a release waits for the press of a key's repeat, which the server sends
    // right behind it.
    static constexpr int RepeatGapMs = 50;
    int pressed_ = -1;     // the shortcut whose key is down
    unsigned release_ = 0; // the last release counted; a later press or release calls it off
    QObject alive_;        // a shortcut's call still to come goes with the desktop
    std::unique_ptr<TFillClipboard> clipboard_;
    std::unique_ptr<TUserInput> input_; // made at the first fill
    TFocusedField field_;
};

} // namespace

DesktopMaker BeginX11Desktop() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr || x11->connection() == nullptr) return {};
    auto start = std::make_shared<X11Start>(x11->display(), x11->connection());
    return [start]() -> std::unique_ptr<TFillDesktop> {
        int event, error, major, minor;
        if (!XTestQueryExtension(start->display, &event, &error, &major, &minor)) return nullptr;
        return std::make_unique<TX11Desktop>(*start);
    };
}

std::unique_ptr<TFillDesktop> MakeX11Desktop() {
    const DesktopMaker make = BeginX11Desktop();
    return make ? make() : nullptr;
}

bool IsTerminalClass(const QString& wmClass) {
    // Terminals, by the class their windows carry; they take Ctrl+V as a control key.
    static const QStringList terminals = {
        u"xterm"_qs,          u"uxterm"_qs,          u"urxvt"_qs,        u"rxvt"_qs,
        u"gnome-terminal"_qs, u"gnome-terminal-server"_qs, u"konsole"_qs, u"xfce4-terminal"_qs,
        u"mate-terminal"_qs,  u"lxterminal"_qs,      u"qterminal"_qs,    u"terminator"_qs,
        u"tilix"_qs,          u"alacritty"_qs,       u"kitty"_qs,        u"st-256color"_qs,
        u"foot"_qs,           u"org.wezfurlong.wezterm"_qs, u"terminology"_qs, u"sakura"_qs,
        u"guake"_qs,          u"yakuake"_qs,         u"kgx"_qs,          u"ptyxis"_qs,
    };
    return terminals.contains(wmClass, Qt::CaseInsensitive);
}

namespace {

// Browsers built on Chromium, and Firefox's family, by the class their windows carry.
const QStringList& ChromiumClasses() {
    static const QStringList chromium = {
        u"chromium"_qs,       u"chromium-browser"_qs, u"google-chrome"_qs, u"google-chrome-beta"_qs,
        u"google-chrome-unstable"_qs, u"brave-browser"_qs, u"microsoft-edge"_qs, u"vivaldi-stable"_qs,
        u"opera"_qs,
    };
    return chromium;
}
const QStringList& FirefoxClasses() {
    static const QStringList firefox = {
        u"firefox"_qs, u"firefox-esr"_qs, u"firefox-developer-edition"_qs, u"firefox-nightly"_qs,
        u"librewolf"_qs, u"waterfox"_qs, u"floorp"_qs,
    };
    return firefox;
}

} // namespace

int ReadsPerPaste(const QString& wmClass) {
    return ChromiumClasses().contains(wmClass, Qt::CaseInsensitive) ? 2 : 1;
}

bool IsBrowserClass(const QString& wmClass) {
    return ChromiumClasses().contains(wmClass, Qt::CaseInsensitive) ||
           FirefoxClasses().contains(wmClass, Qt::CaseInsensitive);
}

} // namespace mizuka

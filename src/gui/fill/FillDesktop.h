#pragma once
// What filling needs of the desktop: which window has the focus, what that window is, and
// keys sent to it as if typed. X11 gives all of it (X11Desktop.cpp); tests give a fake.

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QtGlobal>

#include "core/FillKeys.h"
#include "gui/desktop/FocusedField.h"

namespace mizuka {

class TFillClipboard;
class TPortalKeys;
using WindowId = quint64;

struct FillWindow {
    WindowId id = 0;
    bool exists = false;
    QString title;
    QString wmClass;             // the class part of WM_CLASS
    bool desktopOrPanel = false; // the desktop, a panel or a dock: never a form
    bool ours = false;           // one of Mizuka's own windows
    qint64 pid = 0;              // its program's process id, 0 when not known
};


enum class GrabResult { Grabbed, Taken, Failed };

class TFillDesktop {
public:
    TFillDesktop();
    virtual ~TFillDesktop();

    // The window that has the focus now; 0 when there is none or it cannot be known.
    virtual WindowId ActiveWindow() = 0;
    virtual FillWindow Describe(WindowId window) = 0;
    // Sends the key (Ctrl+V, Shift+Insert, Tab, Enter) to whatever has the focus; false
    // when it cannot be sent.
    virtual bool SendKey(FillKey key) = 0;
    // Whether the user still holds Shift, Ctrl, Alt or the logo key (they would change
    // the keys sent, as after a shortcut that started the fill).
    virtual bool ModifiersHeld() { return false; }
    // The clipboard the fill puts its items on; by default the toolkit's.
    virtual TFillClipboard* Clipboard();
    // Watches, while a fill runs, for the user's own keys and mouse buttons: UserActed is
    // called with what they did. False where the user's input cannot be seen.
    virtual bool WatchUser(bool on) {
        Q_UNUSED(on);
        return false;
    }
    std::function<void(const QString& what)> UserActed;
    // Watches what has the focus, through the accessibility bus, for as long as a sequence
    // may paste a password: programs learn of the listener only a while after it starts.
    virtual void WatchFocus(bool on) { Q_UNUSED(on); }
    // What the focused object in the window is, as the accessibility bus says (Unknown
    // while it cannot say); nothing where the focus is not watched at all.
    virtual std::optional<FieldKind> FocusedKind(WindowId window) {
        Q_UNUSED(window);
        return std::nullopt;
    }
    // Why a fill cannot work here although keys can be sent (its items would never become
    // the clipboard's content); empty when it can. Then the items are offered step by step.
    virtual QString FillFault() { return {}; }
    // Asks the window manager to give `window` the focus.
    virtual void Activate(WindowId window) { Q_UNUSED(window); }
    // The last window that had the focus before one of Mizuka's own; 0 when not known.
    virtual WindowId PreviousWindow() { return 0; }
    // The portal session keys go through, which must be opened before a fill; nullptr
    // where keys are sent directly.
    virtual TPortalKeys* Portal() { return nullptr; }

    // Whether key combinations can be taken for the whole desktop.
    virtual bool CanGrab() { return false; }
    // Takes the key (an X keysym) with the modifiers for the whole desktop, whatever
    // window has the focus; Taken when another program has it already. A press of it
    // calls ShortcutUsed with `id` once the key is let go.
    virtual GrabResult Grab(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) {
        Q_UNUSED(id);
        Q_UNUSED(keysym);
        Q_UNUSED(modifiers);
        return GrabResult::Failed;
    }
    // Gives back every key taken.
    virtual void UngrabAll() {}
    std::function<void(int id)> ShortcutUsed;

private:
    std::unique_ptr<TFillClipboard> toolkitClipboard_;
};

// The X11 desktop when the application runs on X11, otherwise nullptr.
std::unique_ptr<TFillDesktop> MakeX11Desktop();
// The same in two parts, so that the first frame does not wait for the desktop: asks at
// once which window is active (one round trip), and gives the function that makes the
// desktop later, with that window as the one before Mizuka's. Off X11 an empty function.
using DesktopMaker = std::function<std::unique_ptr<TFillDesktop>()>;
DesktopMaker BeginX11Desktop();
// Keys through the desktop portal (PortalDesktop.cpp), where one offers a keyboard;
// otherwise nullptr.
std::unique_ptr<TFillDesktop> MakePortalDesktop();

// Whether a window of this WM_CLASS is a terminal, which pastes with Shift+Insert.
bool IsTerminalClass(const QString& wmClass);

// How many times a program of this WM_CLASS reads the clipboard for one paste; the last
// of them is the paste itself. Chromium's browser process reads the text as soon as it
// sees the paste key, and again when the page runs the paste, which a busy page does
// long after.
int ReadsPerPaste(const QString& wmClass);

// Whether a window of this WM_CLASS is a browser the Mizuka extension runs in: the
// Chromium family or Firefox's. Mizuka's fill is offered to the extension there first.
bool IsBrowserClass(const QString& wmClass);

} // namespace mizuka

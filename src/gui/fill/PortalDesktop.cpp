// The desktop for filling where keys go through the portal (Wayland). A Wayland program
// cannot see which window has the focus, only whether it has the focus itself: the fill
// goes to whatever window has it, and stops when Mizuka gets it.

#include "gui/fill/FillDesktop.h"

#include <QGuiApplication>

#include "gui/fill/PortalKeys.h"

namespace mizuka {

namespace {

constexpr WindowId Elsewhere = 1, Ours = 2;
constexpr quint32 Tab = 0xff09, Return = 0xff0d;

class TPortalDesktop : public TFillDesktop {
public:
    WindowId ActiveWindow() override {
        return QGuiApplication::applicationState() == Qt::ApplicationActive ? Ours : Elsewhere;
    }
    FillWindow Describe(WindowId id) override {
        FillWindow w;
        w.id = id;
        w.exists = id == Elsewhere || id == Ours;
        w.ours = id == Ours;
        return w;
    }
    bool SendKey(FillKey key) override {
        switch (key) {
        case FillKey::Paste:
        case FillKey::TerminalPaste:
            return keys_.Paste(key == FillKey::TerminalPaste);
        case FillKey::Tab:
            return keys_.Press(Tab);
        case FillKey::Enter:
            return keys_.Press(Return);
        }
        return false;
    }
    WindowId PreviousWindow() override { return Elsewhere; }
    TPortalKeys* Portal() override { return &keys_; }

private:
    TPortalKeys keys_;
};

} // namespace

std::unique_ptr<TFillDesktop> MakePortalDesktop() {
    if (!TPortalKeys::Available()) return nullptr;
    return std::make_unique<TPortalDesktop>();
}

} // namespace mizuka

// The desktop for filling where keys go through the portal (Wayland). A Wayland program
// cannot see which window has the focus, only whether it has the focus itself: the fill
// goes to whatever window has it, and stops when Mizuka gets it. Its items go through the
// compositor's data-control protocol where it offers one: the toolkit's clipboard is
// ignored by a compositor while Mizuka has no focus (and the form has it).

#include "gui/fill/FillDesktop.h"

#include <QGuiApplication>

#include "gui/fill/PortalKeys.h"
#include "gui/fill/WaylandClipboard.h"

namespace mizuka {

namespace {

constexpr WindowId Elsewhere = 1, Ours = 2;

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
        const FillKeyRow& row = FillKeyOf(key);
        return keys_.Chord(row.modifier, row.keysym);
    }
    WindowId PreviousWindow() override { return Elsewhere; }
    TPortalKeys* Portal() override { return &keys_; }
    // Without data control, the toolkit's: its items never become the selection, which
    // the fill sees (Offered) before it sends a key.
    TFillClipboard* Clipboard() override {
        if (!clipboardTried_) {
            clipboardTried_ = true;
            clipboard_ = TWaylandClipboard::Connect();
        }
        return clipboard_ ? clipboard_.get() : TFillDesktop::Clipboard();
    }

    QString FillFault() override {
        Clipboard();
        if (clipboard_) return {};
        return QStringLiteral("このデスクトップでは、ほかのウィンドウにフォーカスがある間、"
                              "Mizuka が項目をクリップボードに置けない");
    }

private:
    std::unique_ptr<TWaylandClipboard> clipboard_;
    bool clipboardTried_ = false;
    TPortalKeys keys_; // released and closed first
};

} // namespace

std::unique_ptr<TFillDesktop> MakePortalDesktop() {
    if (!TPortalKeys::Available()) return nullptr;
    return std::make_unique<TPortalDesktop>();
}

} // namespace mizuka

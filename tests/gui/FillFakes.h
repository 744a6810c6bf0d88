#pragma once
// The fakes of the fill tests: desktops whose "window" reads the clipboard when it gets the
// paste key (FakeDesktop), or whose clipboard says who reads (ReadersDesktop), and the
// helpers that start a fill on them.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>

#include "gui/ContextMenus.h"
#include "gui/fill/FillControl.h"
#include "gui/fill/FillDesktop.h"
#include "gui/fill/Filler.h"
#include "gui/fill/FillShortcut.h"
#include "gui/FrmFill.h"
#include "Windows.h"

namespace filltest {

using namespace mizuka;

inline constexpr WindowId Browser = 10, Other = 11, Ours = 12, Panel = 13;

// A desktop of four windows; the focused one takes pasted text and keys into a
// transcript, reading the clipboard `readDelay` ms after each paste key (twice when
// `readTwice`, as a browser does). `onKey` runs after each key, to move the focus.
class FakeDesktop : public TFillDesktop {
public:
    FakeDesktop() {
        windows[Browser] = {Browser, true, u"会員登録 - Chromium"_qs, u"Chromium"_qs, false, false};
        windows[Other] = {Other, true, u"メモ"_qs, u"Gedit"_qs, false, false};
        windows[Ours] = {Ours, true, u"Mizuka!"_qs, u"mizuka"_qs, false, true};
        windows[Panel] = {Panel, true, u"panel"_qs, u"Xfce4-panel"_qs, true, false};
    }
    WindowId ActiveWindow() override { return active; }
    FillWindow Describe(WindowId id) override {
        const auto it = windows.find(id);
        return it == windows.end() ? FillWindow{id, false, {}, {}, false, false} : it->second;
    }
    bool SendKey(FillKey key) override {
        keys.push_back(key);
        clock.isValid() ? void() : clock.start();
        keyTimes.push_back(clock.elapsed());
        if (key == FillKey::Paste || key == FillKey::TerminalPaste) {
            const int reads = readTwice ? 2 : 1;
            for (int i = 0; i < reads && readDelay >= 0; ++i)
                QTimer::singleShot(readDelay + 60 * i, [this, i] {
                    readTimes.push_back(clock.elapsed());
                    const QString text = QGuiApplication::clipboard()->text();
                    if (i == 0) typed += text;
                });
        } else {
            typed += key == FillKey::Tab ? u"\t"_qs : u"\n"_qs;
        }
        if (onKey) onKey(int(keys.size()));
        return true;
    }
    bool ModifiersHeld() override { return heldChecks-- > 0; }
    QString FillFault() override { return fillFault; }
    bool CanGrab() override { return true; }
    GrabResult Grab(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) override {
        if (taken.count(keysym)) return GrabResult::Taken;
        grabs.push_back({id, keysym, int(modifiers)});
        return GrabResult::Grabbed;
    }
    void UngrabAll() override { grabs.clear(); }

    std::map<WindowId, FillWindow> windows;
    WindowId active = Browser;
    int readDelay = 5;
    bool readTwice = false;
    int heldChecks = 0;
    std::function<void(int)> onKey;
    std::vector<FillKey> keys;
    QElapsedTimer clock;
    std::vector<qint64> keyTimes, readTimes;
    QString typed;
    struct Grabbed {
        int id;
        quint32 keysym;
        int modifiers;
        bool operator==(const Grabbed&) const = default;
    };
    std::vector<Grabbed> grabs;
    std::set<quint32> taken; // keysyms another program holds
    QString fillFault;       // why items cannot become the clipboard's content
};

// A desktop whose clipboard says who reads: the target's program reads `early` ms after
// the paste key (a browser looking, as Chromium does) and pastes `pasteAfter` ms after it
// (a busy page), taking whatever the clipboard holds then; a clipboard manager reads
// every item as soon as it is offered (`manager`), and the target may look at it then
// too (`looksAtOffer`). A negative time: never.
class ReadersDesktop : public FakeDesktop, public TFillClipboard {
public:
    TFillClipboard* Clipboard() override { return this; }
    std::optional<FieldKind> FocusedKind(WindowId) override {
        if (!field) return std::nullopt;
        return field(clock.isValid() ? clock.elapsed() : 0);
    }
    bool WatchUser(bool on) override {
        watching = on;
        return true;
    }
    Kept Keep(bool, int) override { return ownerAnswers ? Kept::Saved : Kept::NoAnswer; }
    bool Offer(int serial, const QString& text, bool secret, bool, WindowId) override {
        serial_ = serial;
        item_ = text;
        secrets += secret ? 1 : 0;
        if (manager) QTimer::singleShot(0, [this, serial] { ReadBy(serial, ItemReader::Other); });
        if (looksAtOffer) QTimer::singleShot(0, [this, serial] { ReadBy(serial, ItemReader::Target); });
        return true;
    }
    bool Offered() override { return true; }
    bool TellsReaders() const override { return true; }
    void GiveBack(bool empty) override {
        givenBack = empty ? u"emptied"_qs : u"given back"_qs;
        if (givenBackTo) *givenBackTo = givenBack;
    }
    bool SendKey(FillKey key) override {
        keys.push_back(key);
        clock.isValid() ? void() : clock.start();
        if (onKey) onKey(int(keys.size()));
        if (key != FillKey::Paste) {
            typed += key == FillKey::Tab ? u"\t"_qs : u"\n"_qs;
            return true;
        }
        if (early >= 0) QTimer::singleShot(early, [this, s = serial_] { ReadBy(s, ItemReader::Target); });
        if (pasteAfter >= 0)
            QTimer::singleShot(pasteAfter, [this] {
                typed += item_;
                Read(serial_, ItemReader::Target);
            });
        return true;
    }
    void ReadBy(int serial, ItemReader reader) {
        if (reader == ItemReader::Other) managerSaw << item_;
        if (Read) Read(serial, reader);
    }

    int early = -1, pasteAfter = 5;
    bool manager = false, looksAtOffer = false;
    bool ownerAnswers = true;
    bool watching = false;
    // What has the focus, by the time since the first key; none: not watched.
    std::function<FieldKind(qint64 ms)> field;
    QStringList managerSaw;
    QString givenBack;
    QString* givenBackTo = nullptr; // outlives the desktop
    int secrets = 0;

private:
    int serial_ = 0;
    QString item_;
};

inline std::vector<FillAction> Form() {
    std::vector<FillAction> a = {FillAction::Paste(u"山田花子"_qs), FillAction::Press(FillKey::Tab),
                                 FillAction::Paste(u"ヤマダハナコ"_qs), FillAction::Press(FillKey::Tab),
                                 FillAction::Paste(u"s3cr&t"_qs, true)};
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i].step = int(i) + 1;
    return a;
}

// A fake desktop for the fill control, where another program holds the keys `taken`.
inline FakeDesktop& GiveFakeDesktop(TFillControl* fill, std::set<quint32> taken = {}) {
    auto owned = std::make_unique<FakeDesktop>();
    FakeDesktop& desktop = *owned;
    desktop.taken = std::move(taken);
    fill->SetDesktopForTesting(std::move(owned));
    return desktop;
}

// Both windows on a profile with the one-item sequence 短い (名前:全角), filling through a
// desktop of readers.
inline ReadersDesktop& StartOneItemFill(testsupport::Windows& w) {
    w.WriteProfile("[全角]\r\nSeinm=山田\r\nNamem=花子\r\n[入力手順]\r\n短い=名前:全角\r\n");
    w.Start();
    auto owned = std::make_unique<ReadersDesktop>();
    ReadersDesktop& desktop = *owned;
    w.form1->Fill()->SetDesktopForTesting(std::move(owned));
    return desktop;
}

// Runs `actions` on the fake's focused window; gives the reason Finished sent.
inline QString Run(FakeDesktop& desktop, std::vector<FillAction> actions,
            const TFiller::Timing& timing = {}) {
    TFiller filler(&desktop);
    filler.SetTiming(timing);
    QSignalSpy finished(&filler, &TFiller::Finished);
    const QString refused = filler.Start(desktop.active, std::move(actions));
    if (!refused.isEmpty()) return u"refused: "_qs + refused;
    if (!finished.wait(10000)) return u"never finished"_qs;
    return finished.first().first().toString();
}

} // namespace filltest

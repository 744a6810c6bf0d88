// Filling another window: what reaches it, field by field, through a fake desktop whose
// "window" reads the clipboard when it gets the paste key; the stops when the focus
// moves; the clipboard given back; the items a sequence turns into; and the shortcuts
// taken for the whole desktop.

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

using namespace mizuka;

namespace {

constexpr WindowId Browser = 10, Other = 11, Ours = 12, Panel = 13;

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

std::vector<FillAction> Form() {
    std::vector<FillAction> a = {FillAction::Paste(u"山田花子"_qs), FillAction::Press(FillKey::Tab),
                                 FillAction::Paste(u"ヤマダハナコ"_qs), FillAction::Press(FillKey::Tab),
                                 FillAction::Paste(u"s3cr&t"_qs, true)};
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i].step = int(i) + 1;
    return a;
}

// A fake desktop for the fill control, where another program holds the keys `taken`.
FakeDesktop& GiveFakeDesktop(TFillControl* fill, std::set<quint32> taken = {}) {
    auto owned = std::make_unique<FakeDesktop>();
    FakeDesktop& desktop = *owned;
    desktop.taken = std::move(taken);
    fill->SetDesktopForTesting(std::move(owned));
    return desktop;
}

// Both windows on a profile with the one-item sequence 短い (名前:全角), filling through a
// desktop of readers.
ReadersDesktop& StartOneItemFill(testsupport::Windows& w) {
    w.WriteProfile("[全角]\r\nSeinm=山田\r\nNamem=花子\r\n[入力手順]\r\n短い=名前:全角\r\n");
    w.Start();
    auto owned = std::make_unique<ReadersDesktop>();
    ReadersDesktop& desktop = *owned;
    w.form1->Fill()->SetDesktopForTesting(std::move(owned));
    return desktop;
}

// Runs `actions` on the fake's focused window; gives the reason Finished sent.
QString Run(FakeDesktop& desktop, std::vector<FillAction> actions,
            const TFiller::Timing& timing = {}) {
    TFiller filler(&desktop);
    filler.SetTiming(timing);
    QSignalSpy finished(&filler, &TFiller::Finished);
    const QString refused = filler.Start(desktop.active, std::move(actions));
    if (!refused.isEmpty()) return u"refused: "_qs + refused;
    if (!finished.wait(10000)) return u"never finished"_qs;
    return finished.first().first().toString();
}

} // namespace

class TestFill : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->setText(u"before"_qs); }

    void fillsFieldAfterField_data();
    void fillsFieldAfterField();
    void waitsForTheWindowsReads();
    void stepEndsOnThePasteItself_data();
    void stepEndsOnThePasteItself();
    void passwordOnlyIntoAPasswordField_data();
    void passwordOnlyIntoAPasswordField();
    void userActingStopsTheFill();
    void waitsForHeldModifiers();
    void refusesToStart_data();
    void refusesToStart();
    void stopsWhenTheTargetChanges_data();
    void stopsWhenTheTargetChanges();
    void stopsWhenAPasteIsNeverRead();
    void sequenceBecomesTheItemsOfTheMoment();
    void credentialsOfTheSiteJustFound_data();
    void credentialsOfTheSiteJustFound();
    void stepByStepWithoutKeys();
    void stepByStepPasswordDoesNotStay();
    void stepByStepWhereItemsCannotBeOffered_data();
    void stepByStepWhereItemsCannotBeOffered();
    void editorSavesTheSection();
    void shortcutKeys_data();
    void shortcutKeys();
    void shortcutThroughTheProfile();
    void requestDuringAFillLeavesIt();
    void ownerThatDoesNotAnswer();
    void closingDuringAFill();
    void shortcutRefusals();
    void fillKeysAreNoShortcut();
    void editingKeysAreWarnedOf_data();
    void editingKeysAreWarnedOf();
    void editorOffersTheItemsForms_data();
    void editorOffersTheItemsForms();
    void shortcutElsewhereNamesTheDesktopsSetting();
    void editorAsksBeforeDroppingEdits_data();
    void editorAsksBeforeDroppingEdits();
    void escapeCancelsTheRecording();
    void editorKeepsTheChosenSequence();
};

void TestFill::fillsFieldAfterField_data() {
    QTest::addColumn<bool>("passwordLast");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clipboardAfter"); // null: emptied
    QTest::newRow("ends with the password: emptied")
        << true << u"山田花子\tヤマダハナコ\ts3cr&t"_qs << QString();
    QTest::newRow("ends with an item: given back") << false << u"山田花子\tヤマダハナコ\t"_qs
                                                   << u"before"_qs;
}

void TestFill::fillsFieldAfterField() {
    QFETCH(bool, passwordLast);
    QFETCH(QString, typed);
    QFETCH(QString, clipboardAfter);
    FakeDesktop desktop;
    std::vector<FillAction> actions = Form();
    if (!passwordLast) actions.pop_back();
    // The secret mark travels with the password only.
    QStringList marks;
    desktop.onKey = [&](int) {
        marks << QString::fromLatin1(
            QGuiApplication::clipboard()->mimeData()->data(u"x-kde-passwordManagerHint"_qs));
    };
    COMPARE_TEXT(Run(desktop, actions), QString());
    COMPARE_TEXT(desktop.typed, typed);
    COMPARE_TEXT(marks.last(), passwordLast ? u"secret"_qs : QString());
    COMPARE_TEXT(marks.first(), QString());
    const QString after = QGuiApplication::clipboard()->text();
    COMPARE_TEXT(after.isEmpty() ? QString() : after, clipboardAfter);
}

void TestFill::waitsForTheWindowsReads() {
    // A window that reads twice, late: the next key comes only after the margin that
    // follows its first read, and after its second read.
    FakeDesktop desktop;
    desktop.readDelay = 40;
    desktop.readTwice = true;
    TFiller::Timing timing;
    COMPARE_TEXT(
        Run(desktop, {FillAction::Paste(u"a"_qs), FillAction::Press(FillKey::Tab)}, timing),
        QString());
    COMPARE_TEXT(desktop.typed, u"a\t"_qs);
    QCOMPARE(desktop.readTimes.size(), std::size_t(2));
    QVERIFY(desktop.keyTimes[1] >= desktop.readTimes[0] + timing.margin);
    QVERIFY(desktop.keyTimes[1] >= desktop.readTimes[1] + timing.settle);
}

// Only the target's own read after the key ends a step, and of Chromium's two reads the
// second: a busy page, a clipboard manager, or a browser's early look must neither move
// the fill on (the next item would land in this field) nor count as a paste that never
// came.
void TestFill::stepEndsOnThePasteItself_data() {
    QTest::addColumn<QString>("wmClass");
    QTest::addColumn<int>("early");
    QTest::addColumn<int>("pasteAfter");
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("looksAtOffer");
    QTest::addColumn<QString>("result"); // what was typed, or the reason it stopped
    const QString all = u"山田花子\tヤマダハナコ\ts3cr&t"_qs;
    const QString never = u"1 番目の手順の前で止めました: 入力先のウィンドウが貼り付けを読みませんでした"_qs;
    QTest::newRow("Chromium, a page busy for 300 ms") << u"Chromium"_qs << 2 << 300 << false << false << all;
    QTest::newRow("Chromium, a page busy for 400 ms, a manager") << u"Chromium"_qs << 2 << 400 << true << false << all;
    QTest::newRow("a program that pastes late, a manager") << u"Gedit"_qs << -1 << 400 << true << false << all;
    QTest::newRow("a manager reads, the target never pastes") << u"Gedit"_qs << -1 << -1 << true << false << never;
    QTest::newRow("the target only looks at the offer") << u"Gedit"_qs << -1 << -1 << false << true << never;
    QTest::newRow("Chromium only looks at the key") << u"Chromium"_qs << 2 << -1 << false << false << never;
}

void TestFill::stepEndsOnThePasteItself() {
    QFETCH(QString, wmClass);
    QFETCH(int, early);
    QFETCH(int, pasteAfter);
    QFETCH(bool, manager);
    QFETCH(bool, looksAtOffer);
    QFETCH(QString, result);
    ReadersDesktop desktop;
    desktop.windows[Browser].wmClass = wmClass;
    desktop.early = early;
    desktop.pasteAfter = pasteAfter;
    desktop.manager = manager;
    desktop.looksAtOffer = looksAtOffer;
    TFiller::Timing timing;
    timing.ceiling = 1000;
    const QString reason = Run(desktop, Form(), timing);
    COMPARE_TEXT(reason.isEmpty() ? desktop.typed : reason, result);
    // The clipboard as it was comes back after a stop; after the password, it is emptied.
    COMPARE_TEXT(desktop.givenBack, reason.isEmpty() ? u"emptied"_qs : u"given back"_qs);
}

// Where the accessibility bus says what has the focus, the password goes only into a
// password field: a text field that stays focused stops the fill before the password is
// offered (the bank login with more fields than the sequence); a focus that moves late
// (a busy page) or that nothing can be said of lets it go on.
void TestFill::passwordOnlyIntoAPasswordField_data() {
    QTest::addColumn<int>("passwordAfter"); // ms after the first key; -1: never
    QTest::addColumn<bool>("known");        // the bus says anything at all
    QTest::addColumn<QString>("result");
    const QString all = u"山田花子\tヤマダハナコ\ts3cr&t"_qs;
    QTest::newRow("a password field") << 0 << true << all;
    QTest::newRow("the focus moves late") << 600 << true << all;
    QTest::newRow("a text field") << -1 << true
        << u"5 番目の手順の前で止めました: フォーカスのある欄はパスワードの欄ではないので、パスワードを貼り付けませんでした"_qs;
    QTest::newRow("nothing known") << -1 << false << all;
}

void TestFill::passwordOnlyIntoAPasswordField() {
    QFETCH(int, passwordAfter);
    QFETCH(bool, known);
    QFETCH(QString, result);
    ReadersDesktop desktop;
    desktop.early = 2;
    desktop.field = [=](qint64 ms) {
        if (!known) return FieldKind::Unknown;
        return passwordAfter >= 0 && ms >= passwordAfter ? FieldKind::Password : FieldKind::Text;
    };
    const QString reason = Run(desktop, Form());
    COMPARE_TEXT(reason.isEmpty() ? desktop.typed : reason, result);
    // Stopped before the password: it never was on the clipboard.
    QCOMPARE(desktop.secrets, reason.isEmpty() ? 1 : 0);
}

// A key or click of the user's during a fill stops it before its next step.
void TestFill::userActingStopsTheFill() {
    ReadersDesktop desktop;
    desktop.early = 2;
    std::vector<FillAction> actions = Form();
    actions.insert(actions.begin() + 2, FillAction::Pause(300));
    for (std::size_t i = 0; i < actions.size(); ++i)
        actions[i].step = int(i) + 1;
    desktop.onKey = [&](int n) {
        if (n == 2) // the Tab: then, during the pause, the user presses Ctrl+Tab
            QTimer::singleShot(100, [&] { desktop.UserActed(u"キーが押されました"_qs); });
    };
    COMPARE_TEXT(Run(desktop, actions), u"3 番目の手順の前で止めました: キーが押されました"_qs);
    COMPARE_TEXT(desktop.typed, u"山田花子\t"_qs);
    QVERIFY(!desktop.watching);
    QCOMPARE(desktop.secrets, 0);
}

void TestFill::waitsForHeldModifiers() {
    FakeDesktop desktop;
    desktop.heldChecks = 5; // the shortcut's keys are let go a moment later
    COMPARE_TEXT(Run(desktop, {FillAction::Paste(u"a"_qs)}), QString());
    COMPARE_TEXT(desktop.typed, u"a"_qs);
    // Held for good: the fill stops before sending anything.
    FakeDesktop stuck;
    stuck.heldChecks = 1 << 30;
    TFiller::Timing quick;
    quick.heldCeiling = 100;
    QVERIFY(Run(stuck, {FillAction::Paste(u"a"_qs)}, quick).contains(u"押されたまま"_qs));
    QVERIFY(stuck.keys.empty());
    COMPARE_TEXT(QGuiApplication::clipboard()->text(), u"before"_qs);
}

void TestFill::refusesToStart_data() {
    QTest::addColumn<WindowId>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no window") << WindowId(0) << u"refused: 入力先のウィンドウが分かりません"_qs;
    QTest::newRow("closed") << WindowId(99) << u"refused: 入力先のウィンドウが分かりません"_qs;
    QTest::newRow("Mizuka") << Ours << u"refused: Mizuka のウィンドウには入力しません"_qs;
    QTest::newRow("panel") << Panel << u"refused: デスクトップやパネルには入力しません"_qs;
}

void TestFill::refusesToStart() {
    QFETCH(WindowId, target);
    QFETCH(QString, reason);
    FakeDesktop desktop;
    desktop.active = target;
    COMPARE_TEXT(Run(desktop, Form()), reason);
    QVERIFY(desktop.keys.empty());
    COMPARE_TEXT(QGuiApplication::clipboard()->text(), u"before"_qs);
}

void TestFill::stopsWhenTheTargetChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("focus moved") << u"other"_qs
                                 << u"3 番目の手順の前で止めました: 入力先のウィンドウからフォーカスが移りました"_qs;
    QTest::newRow("Mizuka focused") << u"ours"_qs
                                    << u"3 番目の手順の前で止めました: Mizuka にフォーカスが移りました"_qs;
    QTest::newRow("window closed") << u"closed"_qs
                                   << u"3 番目の手順の前で止めました: 入力先のウィンドウが閉じられました"_qs;
    QTest::newRow("title changed")
        << u"title"_qs << u"3 番目の手順の前で止めました: 入力先のウィンドウのタイトルが変わりました"_qs;
}

void TestFill::stopsWhenTheTargetChanges() {
    QFETCH(QString, change);
    QFETCH(QString, reason);
    FakeDesktop desktop;
    desktop.onKey = [&](int keys) {
        if (keys != 2) return; // after the first Tab
        if (change == u"other") desktop.active = Other;
        if (change == u"ours") desktop.active = Ours;
        if (change == u"closed") desktop.windows.erase(Browser);
        if (change == u"title") desktop.windows[Browser].title = u"ようこそ - Chromium"_qs;
    };
    COMPARE_TEXT(Run(desktop, Form()), reason);
    // Nothing after the change: neither the next item nor the password.
    COMPARE_TEXT(desktop.typed, u"山田花子\t"_qs);
    COMPARE_TEXT(QGuiApplication::clipboard()->text(), u"before"_qs);
}

void TestFill::stopsWhenAPasteIsNeverRead() {
    FakeDesktop desktop;
    desktop.readDelay = -1;
    TFiller::Timing quick;
    quick.ceiling = 200;
    COMPARE_TEXT(
        Run(desktop, Form(), quick),
        u"1 番目の手順の前で止めました: 入力先のウィンドウが貼り付けを読みませんでした"_qs);
    QCOMPARE(desktop.keys.size(), std::size_t(1));
    COMPARE_TEXT(QGuiApplication::clipboard()->text(), u"before"_qs);
}

void TestFill::sequenceBecomesTheItemsOfTheMoment() {
    testsupport::Windows w;
    w.WriteProfile("[全角]\r\nPostn=１２３－４５６７\r\nTodou=東京都\r\nKushi=\r\nMachi=桜町\r\n"
                   "Mansh=\r\nSeinm=山田\r\nNamem=花子\r\n[ふりがな]\r\nSeinm=やまだ\r\n"
                   "Namem=はなこ\r\n[連絡]\r\nTelpo=\r\nKeipo=090-0000-5678\r\nEmai1=hanako\r\n"
                   "Emai2=example.jp\r\n");
    w.Start();
    TFillControl* fill = w.form1->Fill();
    QVERIFY(fill->Sequences().builtIn);
    w.form1->inflagClick(); // the script switch is not looked at
    QString fault;
    const auto actions = fill->Actions(fill->Sequences().sequences[0], &fault);
    QVERIFY(actions);
    QStringList items;
    for (const FillAction& a : *actions)
        items << (a.kind == FillAction::Kind::Paste ? a.text : u"<key>"_qs);
    // The empty telephone pastes nothing.
    COMPARE_TEXT(items, (QStringList{u"山田花子"_qs, u"<key>"_qs, u"ヤマダハナコ"_qs, u"<key>"_qs,
                                     u"123-4567"_qs, u"<key>"_qs, u"東京都桜町"_qs, u"<key>"_qs,
                                     u"<key>"_qs, u"hanako@example.jp"_qs}));
    // The copy menu's conversions for the item, and a refusal of one it does not offer.
    std::string error;
    const auto parts = ParseFillSequence(
        "x", testsupport::Cp932("〒:全角:前3桁,携帯:市外局番,名前:振り:ローマ字,名:全角:スペース区切り"),
        TFillControl::FormNames(), error);
    QVERIFY(parts);
    FillSequence spaced = *parts;
    spaced.steps.pop_back();
    const auto partActions = fill->Actions(spaced, &fault);
    QVERIFY2(partActions, qPrintable(fault));
    QStringList partTexts;
    for (const FillAction& a : *partActions)
        partTexts << a.text;
    COMPARE_TEXT(partTexts, (QStringList{u"123"_qs, u"090"_qs, u"YAMADA HANAKO"_qs}));
    QVERIFY(!fill->Actions(*parts, &fault));
    COMPARE_TEXT(fault, u"4 番目の手順「名:スペース区切り」: この項目には使えない変換です"_qs);
    // The login needs a site looked up first.
    QVERIFY(!fill->Actions(fill->Sequences().sequences[1], &fault));
    QVERIFY(fault.contains(u"Get!"_qs));
}

// {ID} and {PASS} take the site the last Get! found for the text the site box shows now:
// after a miss, another text, or a site without a password, the login refuses before its
// first step and names the site, where it used to paste the site found before.
void TestFill::credentialsOfTheSiteJustFound_data() {
    QTest::addColumn<QStringList>("lookups"); // texts looked up, in order
    QTest::addColumn<QString>("shown");       // the site box's text at the fill
    QTest::addColumn<QString>("result");      // the items, or the refusal
    const QString bank = u"https://examp1e-bank.jp/login"_qs;
    QTest::newRow("the site just found") << QStringList{u"https://example.com/"_qs}
                                         << u"https://example.com/"_qs << u"alice|<key>|s3cr&t"_qs;
    QTest::newRow("a miss after a find")
        << QStringList{u"example.com"_qs, bank} << bank
        << u"「%1」はパスワードファイルに見つかりませんでした。{ID} と {PASS} は使えません"_qs.arg(bank);
    QTest::newRow("a site without a password")
        << QStringList{u"example.com"_qs, u"nopass.jp"_qs} << u"nopass.jp"_qs
        << u"サイト「nopass.jp」にはパスワードがありません"_qs;
    QTest::newRow("another text since the Get!")
        << QStringList{u"example.com"_qs} << u"example.org"_qs
        << u"サイトの欄の「example.org」はまだ調べていません。{ID} と {PASS} の前に Get! を押してください"_qs;
    QTest::newRow("no Get! yet") << QStringList{} << u"example.com"_qs
                                 << u"{ID} と {PASS} には、先にサイトを調べてください（Get!）"_qs;
}

void TestFill::credentialsOfTheSiteJustFound() {
    QFETCH(QStringList, lookups);
    QFETCH(QString, shown);
    QFETCH(QString, result);
    testsupport::Windows w;
    testsupport::WriteAll(w.Ini(), "[\x98\x41\x97\x8d]\r\nPfile=" + w.Path(u"sites.dat"_qs).toUtf8() + "\r\n");
    testsupport::WriteAll(w.Path(u"sites.dat"_qs),
                          "[example.com]\r\nid=alice\r\npd=s3cr&t\r\n[nopass.jp]\r\nid=bob\r\n");
    w.Start();
    testsupport::TheSeams().Clear();
    for (const QString& text : lookups) {
        w.form1->ComboBox->setEditText(text);
        w.form1->Button2->click();
    }
    testsupport::TheSeams().Clear(); // the not-found box
    w.form1->ComboBox->setEditText(shown);
    TFillControl* fill = w.form1->Fill();
    QString fault;
    const auto actions = fill->Actions(fill->Sequences().sequences[1], &fault); // ログイン
    QStringList items;
    for (const FillAction& a : actions.value_or(std::vector<FillAction>{}))
        items << (a.kind == FillAction::Kind::Paste ? a.text : u"<key>"_qs);
    COMPARE_TEXT(actions ? items.join(u'|') : fault, result);
    if (actions) QVERIFY(actions->back().secret);
}

// Where no keys can be sent, each request puts the next item on the clipboard and names it
// in a hint that takes no focus; an empty item empties the clipboard, so the item before is
// never pasted in its place; after the last item the sequence starts over.
void TestFill::stepByStepWithoutKeys() {
    testsupport::Windows w;
    w.WriteProfile("[全角]\r\nPostn=150-0001\r\nSeinm=山田\r\nNamem=花子\r\n[ふりがな]\r\n"
                   "Seinm=やまだ\r\nNamem=はなこ\r\n[連絡]\r\nTelpo=\r\nEmai1=hanako\r\n"
                   "Emai2=example.jp\r\n[入力手順]\r\n"
                   "短い=名前:全角,{TAB},電話,{TAB},〒:全角:後4桁,{TAB},{WAIT=10},Email(E)\r\n");
    w.Start();
    TFillControl* fill = w.form1->Fill();
    fill->SetDesktopForTesting(nullptr);
    testsupport::TheSeams().Clear();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"before"_qs);

    // A fill asked for where there are no keys falls back, and says so.
    COMPARE_TEXT(fill->FillFocused(u"短い"_qs), QString());
    COMPARE_TEXT(clipboard->text(), u"山田花子"_qs);
    QVERIFY(fill->StepHint().contains(u"キーを送れない"_qs));
    QVERIFY(fill->StepHint().contains(u"1/4: 名前:全角 を貼り付けてください"_qs));
    const struct {
        QString clipboard, hint;
    } next[] = {
        {QString(), u"2/4: 電話（空なので、貼り付けずに次へ）"_qs},
        {u"0001"_qs, u"3/4: 〒:全角:後4桁 を"_qs},
        {u"hanako@example.jp"_qs, u"4/4: Email(E) を"_qs},
        {u"山田花子"_qs, u"1/4: 名前:全角 を"_qs}, // over again
    };
    for (const auto& n : next) {
        COMPARE_TEXT(fill->FillNext(u"短い"_qs), QString());
        COMPARE_TEXT(clipboard->text(), n.clipboard);
        QVERIFY2(fill->StepHint().contains(n.hint), qPrintable(fill->StepHint()));
        QVERIFY(!fill->StepHint().contains(u"キーを送れない"_qs));
    }
    QVERIFY(testsupport::TheSeams().boxes.isEmpty());
    // The hint never takes the focus.
    QWidget* hint = QApplication::topLevelWidgets().constLast();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowFlags().testFlag(Qt::ToolTip)) hint = top;
    QVERIFY(hint->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(hint->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // An unknown sequence: the reason, and the clipboard kept.
    clipboard->setText(u"kept"_qs);
    COMPARE_TEXT(fill->FillNext(u"ない"_qs), u"入力手順「ない」はありません"_qs);
    COMPARE_TEXT(clipboard->text(), u"kept"_qs);
}

// The password handed out by --fill-next leaves the clipboard after a while (20 s; shorter
// here), unless the user copied something else meanwhile; every item is marked for
// clipboard managers to skip.
void TestFill::stepByStepPasswordDoesNotStay() {
    testsupport::Windows w;
    testsupport::WriteAll(w.Ini(), "[\x98\x41\x97\x8d]\r\nPfile=" + w.Path(u"sites.dat"_qs).toUtf8() + "\r\n");
    testsupport::WriteAll(w.Path(u"sites.dat"_qs), "[example.com]\r\nid=alice\r\npd=s3cr&t\r\n");
    w.Start();
    w.form1->ComboBox->setEditText(u"example.com"_qs);
    w.form1->Button2->click();
    TFillControl* fill = w.form1->Fill();
    fill->SetDesktopForTesting(nullptr);
    fill->SetSecretKeptForTesting(300);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto marked = [&](const char* mime) {
        const QMimeData* d = clipboard->mimeData();
        return d != nullptr && d->hasFormat(QString::fromLatin1(mime));
    };
    for (const bool userCopies : {false, true}) {
        COMPARE_TEXT(fill->FillNext(u"ログイン"_qs), QString());
        COMPARE_TEXT(clipboard->text(), u"alice"_qs);
        QVERIFY(marked("application/x-copyq-hidden") && !marked("x-kde-passwordManagerHint"));
        COMPARE_TEXT(fill->FillNext(u"ログイン"_qs), QString());
        COMPARE_TEXT(clipboard->text(), u"s3cr&t"_qs);
        QVERIFY(marked("application/x-copyq-hidden") && marked("x-kde-passwordManagerHint"));
        QVERIFY2(fill->StepHint().contains(u"20 秒後か次の手順で"_qs), qPrintable(fill->StepHint()));
        if (userCopies) clipboard->setText(u"mine"_qs);
        QTest::qWait(600);
        COMPARE_TEXT(clipboard->text(), userCopies ? u"mine"_qs : QString());
    }
}

void TestFill::stepByStepWhereItemsCannotBeOffered_data() {
    QTest::addColumn<bool>("previous"); // from the 入力... menu, or for the focused window
    QTest::newRow("mizuka --fill") << false;
    QTest::newRow("the 入力... menu") << true;
}

// Keys that can be sent are no use where the items never become the clipboard's content
// (a compositor without data control): the fill goes step by step, says why, and types
// nothing.
void TestFill::stepByStepWhereItemsCannotBeOffered() {
    QFETCH(bool, previous);
    testsupport::Windows w;
    w.WriteProfile("[全角]\r\nSeinm=山田\r\nNamem=花子\r\n[入力手順]\r\n短い=名前:全角,{TAB},名前:全角\r\n");
    w.Start();
    TFillControl* fill = w.form1->Fill();
    FakeDesktop& desktop = GiveFakeDesktop(fill);
    desktop.fillFault = u"項目をクリップボードに置けない"_qs;
    testsupport::TheSeams().Clear();
    if (previous)
        fill->FillPrevious(u"短い"_qs);
    else
        COMPARE_TEXT(fill->FillFocused(u"短い"_qs), QString());
    COMPARE_TEXT(QGuiApplication::clipboard()->text(), u"山田花子"_qs);
    QVERIFY2(fill->StepHint().startsWith(u"項目をクリップボードに置けないので、項目を一つずつ"_qs),
             qPrintable(fill->StepHint()));
    QVERIFY(fill->StepHint().contains(u"1/2: 名前:全角 を貼り付けてください"_qs));
    QTest::qWait(100);
    QVERIFY(desktop.keys.empty());
    QVERIFY(!fill->Filler()->Running());
    QVERIFY(testsupport::TheSeams().boxes.isEmpty());
}

void TestFill::editorSavesTheSection() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[連絡]\r\nTelpo=03\r\n");
    w.Start();
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    QVERIFY(editor != nullptr && editor->isVisible());
    QCOMPARE(editor->SeqList->count(), 2); // the built-ins
    COMPARE_TEXT(editor->SeqSteps->toPlainText(),
                 u"名前:全角\n{TAB}\n名前:振り:全角カタカナ\n{TAB}\n"
                 u"〒:全角:半角\n{TAB}\n全住所:全角\n{TAB}\n電話\n{TAB}\nEmail(E)"_qs);
    // A new sequence, its steps picked: 携帯 without hyphens, then Tab.
    editor->NewClick();
    editor->SeqName->setText(u"電話だけ"_qs);
    editor->ItemBox->setCurrentText(u"携帯"_qs);
    QVERIFY(!editor->ScriptBox->isEnabled());
    editor->FormBox->setCurrentText(u"ハイフンなし"_qs);
    editor->AddClick();
    editor->ItemBox->setCurrentText(u"{TAB}"_qs);
    editor->AddClick();
    editor->ItemBox->setCurrentText(u"名"_qs);
    editor->ScriptBox->setCurrentText(u"ｶﾀｶﾅ"_qs);
    editor->FormBox->setCurrentIndex(0);
    editor->AddClick();
    COMPARE_TEXT(editor->SeqSteps->toPlainText(), u"携帯:ハイフンなし\n{TAB}\n名:ｶﾀｶﾅ"_qs);
    // ログイン goes.
    editor->SeqList->setCurrentRow(1);
    editor->DeleteClick();
    editor->SaveClick();
    QCOMPARE(testsupport::TheSeams().boxes.size(), 0);
    const QString saved = testsupport::Unicode(testsupport::Bytes(testsupport::ReadAll(w.Ini())));
    QVERIFY(saved.startsWith(u"[連絡]\r\nTelpo=03\r\n[入力手順]\r\n会員登録=名前:全角,{TAB},"_qs));
    QVERIFY(saved.endsWith(u"\r\n電話だけ=携帯:ハイフンなし,{TAB},名:ｶﾀｶﾅ\r\n"_qs));
    QVERIFY(!saved.contains(u"ログイン"_qs));
    QCOMPARE(w.form1->Fill()->Sequences().sequences.size(), std::size_t(2));
    // A step that does not read refuses the save, naming the sequence and the step.
    editor->SeqList->setCurrentRow(1);
    editor->SeqSteps->setPlainText(u"携帯\n{ENTER}\n{TAB}"_qs);
    editor->SaveClick();
    QCOMPARE(testsupport::TheSeams().boxes.size(), 1);
    COMPARE_TEXT(testsupport::TheSeams().boxes[0].text,
                 u"入力手順「電話だけ」は保存できません: 2 番目の手順「{ENTER}」: {ENTER} は最後の手順にだけ書けます"_qs);
    COMPARE_TEXT(testsupport::Unicode(testsupport::Bytes(testsupport::ReadAll(w.Ini()))), saved);
    testsupport::TheSeams().Clear();
}

void TestFill::shortcutKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault"); // a part of it; empty: usable
    QTest::addColumn<quint32>("keysym");
    QTest::newRow("letter") << u"Ctrl+Alt+J"_qs << QString() << quint32(0x6a);
    QTest::newRow("logo key and function key") << u"Meta+F5"_qs << QString() << quint32(0xffc2);
    QTest::newRow("arrow with shift") << u"Ctrl+Shift+Left"_qs << QString() << quint32(0xff51);
    QTest::newRow("digit") << u"Alt+1"_qs << QString() << quint32(0x31);
    QTest::newRow("sign") << u"Ctrl+Alt+/"_qs << QString() << quint32(0x2f);
    QTest::newRow("no modifier: typing") << u"J"_qs << u"Ctrl、Alt か Meta"_qs << quint32(0x6a);
    QTest::newRow("shift alone: typing") << u"Shift+F"_qs << u"Ctrl、Alt か Meta"_qs << quint32(0x66);
    QTest::newRow("two combinations") << u"Ctrl+Alt+J, Ctrl+K"_qs << u"一つだけ"_qs << quint32(0x6a);
    QTest::newRow("keypad") << u"Ctrl+Num+1"_qs << u"使えません"_qs << quint32(0x31);
    QTest::newRow("no such key here") << u"Ctrl+Alt+Tab"_qs << u"使えません"_qs << quint32(0);
    QTest::newRow("nothing") << QString() << u"一つだけ"_qs << quint32(0);
    // The keystrokes the fill sends: a grab would catch its own paste.
    const QString fills = u"入力手順が送るキー（Ctrl+V、Shift+Insert、Tab、Enter）は使えません"_qs;
    QTest::newRow("the fill's paste") << u"Ctrl+V"_qs << fills << quint32(0x76);
    QTest::newRow("the fill's paste in a terminal") << u"Shift+Ins"_qs << fills << quint32(0xff63);
    QTest::newRow("the fill's Tab") << u"Tab"_qs << fills << quint32(0);
    QTest::newRow("the fill's Enter") << u"Return"_qs << fills << quint32(0);
    // With other modifiers they are other keystrokes.
    QTest::newRow("Ctrl+Shift+V") << u"Ctrl+Shift+V"_qs << QString() << quint32(0x76);
    QTest::newRow("Ctrl+Alt+V") << u"Ctrl+Alt+V"_qs << QString() << quint32(0x76);
    QTest::newRow("Ctrl+Shift+Insert") << u"Ctrl+Shift+Ins"_qs << QString() << quint32(0xff63);
}

void TestFill::shortcutKeys() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    QFETCH(quint32, keysym);
    const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
    const QString got = ShortcutFault(keys);
    QVERIFY2(fault.isEmpty() ? got.isEmpty() : got.contains(fault), qPrintable(got));
    if (!keys.isEmpty()) QCOMPARE(ShortcutKeysym(keys[0]), keysym);
    if (fault.isEmpty()) COMPARE_TEXT(ShortcutText(keys), text);
}

// A shortcut kept in the profile is taken at the start; its press fills the focused window
// as --fill does, never Mizuka's own; the editor shows, changes and removes it, and gives
// the keys back while it records.
void TestFill::shortcutThroughTheProfile() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[全角]\r\nSeinm=山田\r\nNamem=花子\r\n[入力手順]\r\n短い=名前:全角,{TAB}\r\n"
                   "[入力手順のショートカット]\r\n短い=Ctrl+Alt+J\r\n");
    w.Start();
    TFillControl* fill = w.form1->Fill();
    FakeDesktop& desktop = GiveFakeDesktop(fill);
    using G = FakeDesktop::Grabbed;
    const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(desktop.grabs, (std::vector<G>{{0, 0x6a, ctrlAlt}}));

    desktop.ShortcutUsed(0);
    QTRY_COMPARE(desktop.typed, u"山田花子\t"_qs);
    QTRY_VERIFY(!fill->Filler()->Running());
    desktop.active = Ours;
    desktop.ShortcutUsed(0);
    QTRY_COMPARE(testsupport::TheSeams().boxes.size(), 1);
    QVERIFY(testsupport::TheSeams().boxes[0].text.contains(u"Mizuka のウィンドウには入力しません"_qs));
    COMPARE_TEXT(desktop.typed, u"山田花子\t"_qs);
    testsupport::TheSeams().Clear();

    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    QVERIFY(editor->SeqShortcut->isVisibleTo(editor) && !editor->ShortcutNote->isVisibleTo(editor));
    COMPARE_TEXT(editor->SeqShortcut->keySequence().toString(QKeySequence::PortableText),
                 u"Ctrl+Alt+J"_qs);
    // Recording: the keys are the editor's meanwhile.
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(editor->SeqShortcut, &in);
    QVERIFY(desktop.grabs.empty());
    editor->SeqShortcut->setKeySequence(QKeySequence::fromString(u"Meta+F5"_qs, QKeySequence::PortableText));
    QApplication::sendEvent(editor->SeqShortcut, &out);
    QCOMPARE(desktop.grabs, (std::vector<G>{{0, 0x6a, ctrlAlt}})); // not saved yet
    editor->SaveClick();
    QCOMPARE(desktop.grabs, (std::vector<G>{{0, 0xffc2, int(Qt::MetaModifier)}}));
    const auto text = [&] { return testsupport::Unicode(testsupport::Bytes(testsupport::ReadAll(w.Ini()))); };
    QVERIFY2(text().contains(u"[入力手順のショートカット]\r\n短い=Meta+F5\r\n"_qs), qPrintable(text()));
    // Removed: the key is emptied, nothing is taken.
    editor->SeqShortcut->clear();
    editor->SaveClick();
    QVERIFY2(text().endsWith(u"[入力手順のショートカット]\r\n短い=\r\n"_qs), qPrintable(text()));
    QVERIFY(desktop.grabs.empty());
    QCOMPARE(fill->Sequences().sequences[0].shortcut, std::string());
    QVERIFY(testsupport::TheSeams().boxes.isEmpty());
}

// A second request while a fill runs (a desktop shortcut pressed twice) is answered, with
// no box: a box would take the focus from the window being filled and end that fill; nor
// does a step-by-step request put its item on the clipboard in the middle of it.
void TestFill::requestDuringAFillLeavesIt() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[全角]\r\nSeinm=山田\r\nNamem=花子\r\n[ふりがな]\r\nSeinm=やまだ\r\n"
                   "[入力手順]\r\n短い=名前:全角,{TAB},氏:振り\r\n別={TAB}\r\n");
    w.Start();
    TFillControl* fill = w.form1->Fill();
    FakeDesktop& desktop = GiveFakeDesktop(fill);
    QSignalSpy finished(fill->Filler(), &TFiller::Finished);
    COMPARE_TEXT(fill->FillFocused(u"短い"_qs), QString());
    QVERIFY(fill->Filler()->Running());
    for (const QString& name : {u"短い"_qs, u"別"_qs}) {
        const QString busy = u"入力手順「%1」: ほかの入力手順を実行中です"_qs.arg(name);
        COMPARE_TEXT(fill->FillFocused(name), busy);
        COMPARE_TEXT(fill->FillNext(name), busy); // the step-by-step's item would be pasted
    }
    QVERIFY(finished.wait(10000));
    COMPARE_TEXT(finished.first().first().toString(), QString());
    COMPARE_TEXT(desktop.typed, u"山田花子\tやまだ"_qs);
    QTest::qWait(20);
    QCOMPARE(testsupport::TheSeams().boxes.size(), 0);
}

// The clipboard's owner does not answer: the fill goes on, and says at the end, or in its
// stop message, that what the clipboard held could not be given back.
void TestFill::ownerThatDoesNotAnswer() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    ReadersDesktop& desktop = StartOneItemFill(w);
    TFillControl* fill = w.form1->Fill();
    desktop.ownerAnswers = false;
    desktop.early = 2; // Chromium's look at the key, then its paste
    QSignalSpy finished(fill->Filler(), &TFiller::Finished);
    COMPARE_TEXT(fill->FillFocused(u"短い"_qs), QString());
    QVERIFY(finished.wait(10000));
    COMPARE_TEXT(finished.takeFirst().first().toString(), QString());
    COMPARE_TEXT(desktop.typed, u"山田花子"_qs);
    QVERIFY2(fill->StepHint().contains(u"元の内容は、持ち主のプログラムが答えなかったので戻せませんでした"_qs),
             qPrintable(fill->StepHint()));
    desktop.pasteAfter = -1;
    fill->Filler()->SetTiming({150, 40, 200});
    COMPARE_TEXT(fill->FillFocused(u"短い"_qs), QString());
    QVERIFY(finished.wait(10000));
    QTest::qWait(20); // the box comes after the fill's end
    QCOMPARE(testsupport::TheSeams().boxes.size(), 1);
    QVERIFY2(testsupport::TheSeams().boxes.first().text.contains(u"戻せませんでした"_qs),
             qPrintable(testsupport::TheSeams().boxes.first().text));
}

// Closing the main bar while a fill runs gives the clipboard back before the desktop goes
// (it used to crash).
void TestFill::closingDuringAFill() {
    testsupport::Windows w;
    ReadersDesktop& desktop = StartOneItemFill(w);
    TFillControl* fill = w.form1->Fill();
    desktop.pasteAfter = -1;
    QString givenBack;
    desktop.givenBackTo = &givenBack;
    COMPARE_TEXT(fill->FillFocused(u"短い"_qs), QString());
    QTest::qWait(50);
    QVERIFY(fill->Filler()->Running());
    w.Stop();
    COMPARE_TEXT(givenBack, u"given back"_qs);
}

// A combination another program holds, or one that is no shortcut, is named in one
// message, once; the others are taken. The editor refuses to save such a combination and
// the same one twice.
void TestFill::shortcutRefusals() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[入力手順]\r\nA={TAB}\r\nB={TAB}\r\nC={TAB}\r\n"
                   "[入力手順のショートカット]\r\nA=Ctrl+Alt+J\r\nB=Ctrl+Alt+Left\r\nC=J\r\n");
    w.Start();
    TFillControl* fill = w.form1->Fill();
    FakeDesktop& desktop = GiveFakeDesktop(fill, {0xff51});
    QCOMPARE(desktop.grabs.size(), std::size_t(1));
    QCOMPARE(desktop.grabs[0].id, 0);
    QTRY_COMPARE(testsupport::TheSeams().boxes.size(), 1);
    const QString box = testsupport::TheSeams().boxes[0].text;
    QVERIFY2(box.contains(u"入力手順「B」のショートカット Ctrl+Alt+Left: ほかのプログラムが使っています"_qs),
             qPrintable(box));
    QVERIFY2(box.contains(u"入力手順「C」のショートカット J: Ctrl、Alt か Meta"_qs), qPrintable(box));
    QVERIFY(!box.contains(u"Ctrl+Alt+J"_qs));
    fill->SuspendShortcuts(true);
    fill->SuspendShortcuts(false);
    QTest::qWait(20);
    QCOMPARE(testsupport::TheSeams().boxes.size(), 1); // said once
    testsupport::TheSeams().Clear();

    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    const QByteArray before = testsupport::ReadAll(w.Ini());
    const struct {
        int row;
        QString keys, fault;
    } refusals[] = {
        {2, u"Shift+J"_qs,
         u"入力手順「C」のショートカット Shift+J は使えません: Ctrl、Alt か Meta（ロゴキー）を含めてください"_qs},
        {2, u"Ctrl+Alt+J"_qs, u"入力手順「C」のショートカット Ctrl+Alt+J は入力手順「A」も使っています"_qs},
    };
    for (const auto& r : refusals) {
        editor->SeqList->setCurrentRow(r.row);
        editor->SeqShortcut->setKeySequence(QKeySequence::fromString(r.keys, QKeySequence::PortableText));
        editor->SaveClick();
        QCOMPARE(testsupport::TheSeams().boxes.size(), 1);
        COMPARE_TEXT(testsupport::TheSeams().boxes[0].text, r.fault);
        QCOMPARE(testsupport::ReadAll(w.Ini()), before);
        testsupport::TheSeams().Clear();
    }
}

// The fill's own keys are refused where a shortcut comes from: the profile (named in the
// one message, not taken) and the editor's field (put back, the status saying why). An
// editing key is taken, and the status warns of it.
void TestFill::fillKeysAreNoShortcut() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[入力手順]\r\nA={TAB}\r\nB={TAB}\r\nC={TAB}\r\n"
                   "[入力手順のショートカット]\r\nA=Ctrl+V\r\nB=Shift+Ins\r\nC=Ctrl+C\r\n");
    w.Start();
    FakeDesktop& desktop = GiveFakeDesktop(w.form1->Fill());
    using G = FakeDesktop::Grabbed;
    QCOMPARE(desktop.grabs, (std::vector<G>{{2, 0x63, int(Qt::ControlModifier)}}));
    QTRY_COMPARE(testsupport::TheSeams().boxes.size(), 1);
    const QString box = testsupport::TheSeams().boxes[0].text;
    const QString why = u"入力手順が送るキー（Ctrl+V、Shift+Insert、Tab、Enter）は使えません"_qs;
    for (const QString& named : {u"入力手順「A」のショートカット Ctrl+V: "_qs + why,
                                 u"入力手順「B」のショートカット Shift+Ins: "_qs + why})
        QVERIFY2(box.contains(named), qPrintable(box));
    QVERIFY(!box.contains(u"Ctrl+C"_qs));
    testsupport::TheSeams().Clear();

    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    QVERIFY(editor->ShortcutStatus->text().startsWith(u"Ctrl+V: "_qs + why));
    editor->SeqList->setCurrentRow(2);
    QVERIFY2(editor->ShortcutStatus->text().startsWith(u"Ctrl+C: 編集のキー"_qs),
             qPrintable(editor->ShortcutStatus->text()));
    // Recorded as the user presses them, each ending when the keys are let go.
    const auto record = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) -> QString {
        QSignalSpy finished(editor->SeqShortcut, &QKeySequenceEdit::editingFinished);
        QTest::keyClick(editor->SeqShortcut, key, modifiers);
        if (!finished.wait(3000)) return u"(not finished)"_qs;
        return editor->SeqShortcut->keySequence().toString(QKeySequence::PortableText);
    };
    editor->SeqList->setCurrentRow(1);
    COMPARE_TEXT(record(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier), u"Ctrl+Alt+K"_qs);
    COMPARE_TEXT(editor->ShortcutStatus->text(), QString());
    COMPARE_TEXT(record(Qt::Key_V, Qt::ControlModifier), u"Ctrl+Alt+K"_qs);
    QVERIFY2(editor->ShortcutStatus->text().startsWith(u"Ctrl+V: "_qs + why),
             qPrintable(editor->ShortcutStatus->text()));
    COMPARE_TEXT(record(Qt::Key_Z, Qt::ControlModifier), u"Ctrl+Z"_qs);
    QVERIFY(editor->ShortcutStatus->text().startsWith(u"Ctrl+Z: 編集のキー"_qs));
    QVERIFY(testsupport::TheSeams().boxes.isEmpty()); // no box while recording
}

void TestFill::editingKeysAreWarnedOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warned");
    for (const char* key : {"A", "C", "X", "Z", "Y"})
        QTest::addRow("Ctrl+%s", key) << u"Ctrl+"_qs + QLatin1String(key) << true;
    QTest::newRow("with Shift") << u"Ctrl+Shift+Z"_qs << false;
    QTest::newRow("with Alt") << u"Ctrl+Alt+C"_qs << false;
    QTest::newRow("another letter") << u"Ctrl+J"_qs << false;
    QTest::newRow("the logo key") << u"Meta+C"_qs << false;
}

void TestFill::editingKeysAreWarnedOf() {
    QFETCH(QString, text);
    QFETCH(bool, warned);
    const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
    QVERIFY(ShortcutFault(keys).isEmpty()); // taken all the same
    QCOMPARE(!ShortcutWarning(keys).isEmpty(), warned);
}

// The editor's 変換 picker holds （そのまま） and the entries the item's copy menu shows,
// no others; 保　存 takes a step with one of them and refuses any other with the fill's
// own words.
void TestFill::editorOffersTheItemsForms_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("script"); // empty: a fixed item
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("offered");
    QTest::newRow("〒 first part") << u"〒"_qs << u"全角"_qs << u"前3桁"_qs << true;
    QTest::newRow("〒 spaced") << u"〒"_qs << u"全角"_qs << u"スペース区切り"_qs << false;
    QTest::newRow("〒 digits") << u"〒"_qs << u"ｶﾀｶﾅ"_qs << u"半角・ハイフンなし"_qs << true;
    QTest::newRow("〒 area code") << u"〒"_qs << u"全角"_qs << u"市外局番"_qs << false;
    QTest::newRow("名前 spaced") << u"名前"_qs << u"振り"_qs << u"スペース区切り"_qs << true;
    QTest::newRow("名前 first part") << u"名前"_qs << u"全角"_qs << u"前3桁"_qs << false;
    QTest::newRow("名 romaji") << u"名"_qs << u"ｶﾀｶﾅ"_qs << u"ローマ字"_qs << true;
    QTest::newRow("名 spaced") << u"名"_qs << u"全角"_qs << u"スペース区切り"_qs << false;
    QTest::newRow("全住所 katakana") << u"全住所"_qs << u"全角"_qs << u"全角カタカナ"_qs << true;
    QTest::newRow("全住所 romaji") << u"全住所"_qs << u"全角"_qs << u"ローマ字"_qs << false;
    QTest::newRow("電話 area code") << u"電話"_qs << QString() << u"市外局番"_qs << true;
    QTest::newRow("電話 postal part") << u"電話"_qs << QString() << u"後4桁"_qs << false;
    QTest::newRow("電話 romaji") << u"電話"_qs << QString() << u"ローマ字"_qs << false;
    // As in its copy menu: a number without two hyphens has no parts.
    QTest::newRow("携帯 without hyphens: no parts") << u"携帯"_qs << QString() << u"番号"_qs << false;
    QTest::newRow("携帯 without hyphens") << u"携帯"_qs << QString() << u"ハイフンなし"_qs << true;
    QTest::newRow("Email narrow") << u"Email(E)"_qs << QString() << u"英数字を半角"_qs << true;
    QTest::newRow("Email digits") << u"Email(E)"_qs << QString() << u"半角・ハイフンなし"_qs << false;
}

void TestFill::editorOffersTheItemsForms() {
    QFETCH(QString, item);
    QFETCH(QString, script);
    QFETCH(QString, form);
    QFETCH(bool, offered);
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[全角]\r\nPostn=150-0001\r\nSeinm=山田\r\nNamem=花子\r\n[ふりがな]\r\n"
                   "Seinm=やまだ\r\nNamem=はなこ\r\n[連絡]\r\nTelpo=03-1234-5678\r\n"
                   "Keipo=09012345678\r\nEmai1=hanako\r\nEmai2=example.jp\r\n");
    w.Start();
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    editor->ItemBox->setCurrentText(item);
    QCOMPARE(editor->ItemBox->currentText(), item);
    if (!script.isEmpty()) editor->ScriptBox->setCurrentText(script);
    QStringList picker;
    for (int i = 1; i < editor->FormBox->count(); ++i)
        picker << editor->FormBox->itemText(i);
    COMPARE_TEXT(editor->FormBox->itemText(0), u"（そのまま）"_qs);
    QCOMPARE(picker.contains(form), offered);
    // The same entries as the button's copy menu, in its order.
    QAbstractButton* button = w.form1->ItemButton(int(editor->ItemBox->currentIndex()));
    w.form1->CopyMenus()->Open(button, button->mapToGlobal(QPoint(2, 2)));
    QStringList menu;
    for (const QAction* a : w.form1->CopyMenus()->Menu()->actions())
        if (!a->isSeparator() && a->isVisible()) {
            const QString caption = TCopyMenus::Caption(a);
            menu << caption.left(caption.lastIndexOf(u'('));
        }
    w.form1->CopyMenus()->Menu()->close();
    COMPARE_TEXT(picker, menu);

    // Saved or refused; a refusal says what the fill says of the step.
    const QString step = item + (script.isEmpty() ? QString() : u':' + script) + u':' + form;
    editor->NewClick();
    editor->SeqName->setText(u"x"_qs);
    editor->SeqSteps->setPlainText(step);
    editor->SaveClick();
    const QString saved = testsupport::Unicode(testsupport::Bytes(testsupport::ReadAll(w.Ini())));
    QCOMPARE(saved.contains(u"\r\nx="_qs + step + u"\r\n"_qs), offered);
    QCOMPARE(testsupport::TheSeams().boxes.size(), offered ? 0 : 1);
    if (offered) return;
    std::string error;
    const auto parsed = ParseFillSequence("x", testsupport::Cp932(step), TFillControl::FormNames(), error);
    QVERIFY(parsed);
    QString fault;
    QVERIFY(!w.form1->Fill()->Actions(*parsed, &fault));
    const QString box = testsupport::TheSeams().boxes[0].text;
    QVERIFY2(box.contains(u"入力手順「x」は保存できません: "_qs + fault) && fault.endsWith(u"この項目には使えない変換です"_qs),
             qPrintable(box));
    testsupport::TheSeams().Clear();
}

// Where keys cannot be taken for the whole desktop, the editor says so and names the
// desktop's own setting with --fill instead.
void TestFill::shortcutElsewhereNamesTheDesktopsSetting() {
    testsupport::Windows w;
    w.Start();
    w.form1->Fill()->SetDesktopForTesting(nullptr);
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    QVERIFY(!editor->SeqShortcut->isVisibleTo(editor));
    QVERIFY(editor->ShortcutNote->isVisibleTo(editor));
    QVERIFY(editor->ShortcutNote->text().contains(u"mizuka --fill"_qs));
}

MIZUKA_WINDOWS_TEST_MAIN(TestFill, true)
#include "tst_fill.moc"

// 閉じる with unsaved edits asks: 保存 saves and closes, 破棄 closes and drops them (the
// editor shows the file when opened again), キャンセル keeps the editor and the edits.
// Without edits it closes at once.
void TestFill::editorAsksBeforeDroppingEdits_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("inFile"); // the steps of A in the profile afterwards
    QTest::newRow("nothing changed") << false << 0 << true << u"{TAB}"_qs;
    QTest::newRow("保存") << true << IDYES << true << u"{ENTER}"_qs;
    QTest::newRow("破棄") << true << IDNO << true << u"{TAB}"_qs;
    QTest::newRow("キャンセル") << true << IDCANCEL << false << u"{TAB}"_qs;
}

void TestFill::editorAsksBeforeDroppingEdits() {
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, inFile);
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[入力手順]\r\nA={TAB}\r\n");
    w.Start();
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    if (edit) editor->SeqSteps->setPlainText(u"{ENTER}"_qs);
    testsupport::TheSeams().answers = {answer};
    editor->CloseButton->click();
    const QList<testsupport::Box> boxes = testsupport::TheSeams().boxes;
    QCOMPARE(boxes.size(), edit ? 1 : 0);
    if (edit) {
        COMPARE_TEXT(boxes[0].text, u"入力手順の変更が保存されていません。保存しますか？"_qs);
        QCOMPARE(boxes[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    }
    QCOMPARE(editor->isVisible(), !closed);
    const QString text = testsupport::Unicode(testsupport::Bytes(testsupport::ReadAll(w.Ini())));
    QVERIFY2(text.contains(u"A="_qs + inFile + u"\r\n"_qs), qPrintable(text));
    w.form2->FillClick();
    COMPARE_TEXT(editor->SeqSteps->toPlainText(), closed ? inFile : u"{ENTER}"_qs);
    testsupport::TheSeams().Clear();
}

// Esc while the shortcut field records gives up the recording: the field keeps the
// combination it had, Esc is never recorded, and the hint is Japanese.
void TestFill::escapeCancelsTheRecording() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[入力手順]\r\nA={TAB}\r\n[入力手順のショートカット]\r\nA=Ctrl+Alt+J\r\n");
    w.Start();
    GiveFakeDesktop(w.form1->Fill());
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    editor->SeqShortcut->setFocus();
    QTest::keyClick(editor->SeqShortcut, Qt::Key_Escape);
    QTest::qWait(1200); // past the edit's own end of a recording
    COMPARE_TEXT(ShortcutText(editor->SeqShortcut->keySequence()), u"Ctrl+Alt+J"_qs);
    QVERIFY(!editor->Unsaved());
    editor->SeqShortcut->clear();
    auto* keysEdit = editor->SeqShortcut->findChild<QLineEdit*>();
    QVERIFY(keysEdit != nullptr);
    COMPARE_TEXT(keysEdit->placeholderText(), u"キーを押してください"_qs);
    QVERIFY(testsupport::TheSeams().boxes.isEmpty());
}

// 保　存 keeps the chosen sequence chosen, and a refusal names the sequence, not the file.
void TestFill::editorKeepsTheChosenSequence() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[入力手順]\r\nA={TAB}\r\nB={TAB}\r\nC={TAB}\r\n");
    w.Start();
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    editor->SeqList->setCurrentRow(2);
    editor->SeqSteps->setPlainText(u"{ENTER}"_qs);
    editor->SaveClick();
    QVERIFY(testsupport::TheSeams().boxes.isEmpty());
    QCOMPARE(editor->SeqList->currentRow(), 2);
    COMPARE_TEXT(editor->SeqName->text(), u"C"_qs);
    COMPARE_TEXT(editor->SeqSteps->toPlainText(), u"{ENTER}"_qs);
    editor->SeqSteps->setPlainText(u"何か"_qs);
    editor->SaveClick();
    QCOMPARE(testsupport::TheSeams().boxes.size(), 1);
    const QString box = testsupport::TheSeams().boxes[0].text;
    QVERIFY2(box.startsWith(u"入力手順「C」は保存できません: "_qs) &&
                 !box.contains(w.Ini()) && !box.endsWith(u'.'),
             qPrintable(box));
    QCOMPARE(editor->SeqList->currentRow(), 2);
    testsupport::TheSeams().Clear();
}

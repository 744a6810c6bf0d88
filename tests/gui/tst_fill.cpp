// Filling another window, step after step, through fake desktops: what reaches the window,
// when a step ends (on the target's own paste, after the key), the stops when the focus
// moves, the user acts or a paste never comes, the password only into a password field,
// and the clipboard given back.

#include "FillFakes.h"

using namespace mizuka;
using namespace filltest;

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
    void requestDuringAFillLeavesIt();
    void ownerThatDoesNotAnswer();
    void closingDuringAFill();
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

MIZUKA_WINDOWS_TEST_MAIN(TestFill, true)

#include "tst_fill.moc"

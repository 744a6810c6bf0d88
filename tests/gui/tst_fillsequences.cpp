// What a sequence turns into at the moment of the fill: the items of the copy buttons, the
// site just found's ID and password, and the step-by-step mode where no keys can be sent.

#include "FillFakes.h"

using namespace mizuka;
using namespace filltest;

class TestFillSequences : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->setText(u"before"_qs); }

    void sequenceBecomesTheItemsOfTheMoment();
    void credentialsOfTheSiteJustFound_data();
    void credentialsOfTheSiteJustFound();
    void stepByStepWithoutKeys();
    void stepByStepPasswordDoesNotStay();
    void stepByStepWhereItemsCannotBeOffered_data();
    void stepByStepWhereItemsCannotBeOffered();
};

void TestFillSequences::sequenceBecomesTheItemsOfTheMoment() {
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
void TestFillSequences::credentialsOfTheSiteJustFound_data() {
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

void TestFillSequences::credentialsOfTheSiteJustFound() {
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
void TestFillSequences::stepByStepWithoutKeys() {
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
void TestFillSequences::stepByStepPasswordDoesNotStay() {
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

void TestFillSequences::stepByStepWhereItemsCannotBeOffered_data() {
    QTest::addColumn<bool>("previous"); // from the 入力... menu, or for the focused window
    QTest::newRow("mizuka --fill") << false;
    QTest::newRow("the 入力... menu") << true;
}

// Keys that can be sent are no use where the items never become the clipboard's content
// (a compositor without data control): the fill goes step by step, says why, and types
// nothing.
void TestFillSequences::stepByStepWhereItemsCannotBeOffered() {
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

MIZUKA_WINDOWS_TEST_MAIN(TestFillSequences, true)

#include "tst_fillsequences.moc"

// The sequence editor and the shortcuts: what it saves, the shortcuts it takes and refuses,
// the conversions it offers, and the question before it drops edits.

#include "FillFakes.h"

using namespace mizuka;
using namespace filltest;

class TestFillEditor : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->setText(u"before"_qs); }

    void editorSavesTheSection();
    void editorKeepsALongNameWhole();
    void shortcutKeys_data();
    void shortcutKeys();
    void shortcutThroughTheProfile();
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

void TestFillEditor::editorSavesTheSection() {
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

// A name longer than an edit holds by default (32 767 characters) is saved whole by a
// save that changed nothing: never cut, the original key emptied as a removed one.
void TestFillEditor::editorKeepsALongNameWhole() {
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    const QString name = QString(40000, u'名');
    testsupport::WriteAll(w.Ini(), testsupport::Cp932Bytes(u"[入力手順]\r\n"_qs + name + u"=電話\r\n"_qs));
    w.Start();
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    QVERIFY(editor != nullptr);
    editor->SaveClick();
    QCOMPARE(testsupport::TheSeams().boxes.size(), 0);
    const QString saved = testsupport::Unicode(testsupport::Bytes(testsupport::ReadAll(w.Ini())));
    QVERIFY2(saved == u"[入力手順]\r\n"_qs + name + u"=電話\r\n"_qs,
             qPrintable(u"saved %1 characters: %2…"_qs.arg(saved.size()).arg(saved.right(80))));
    testsupport::TheSeams().Clear();
}

void TestFillEditor::shortcutKeys_data() {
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

void TestFillEditor::shortcutKeys() {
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
void TestFillEditor::shortcutThroughTheProfile() {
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

// A combination another program holds, or one that is no shortcut, is named in one
// message, once; the others are taken. The editor refuses to save such a combination and
// the same one twice.
void TestFillEditor::shortcutRefusals() {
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
void TestFillEditor::fillKeysAreNoShortcut() {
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

void TestFillEditor::editingKeysAreWarnedOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warned");
    for (const char* key : {"A", "C", "X", "Z", "Y"})
        QTest::addRow("Ctrl+%s", key) << u"Ctrl+"_qs + QLatin1String(key) << true;
    QTest::newRow("with Shift") << u"Ctrl+Shift+Z"_qs << false;
    QTest::newRow("with Alt") << u"Ctrl+Alt+C"_qs << false;
    QTest::newRow("another letter") << u"Ctrl+J"_qs << false;
    QTest::newRow("the logo key") << u"Meta+C"_qs << false;
}

void TestFillEditor::editingKeysAreWarnedOf() {
    QFETCH(QString, text);
    QFETCH(bool, warned);
    const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
    QVERIFY(ShortcutFault(keys).isEmpty()); // taken all the same
    QCOMPARE(!ShortcutWarning(keys).isEmpty(), warned);
}

// The editor's 変換 picker holds （そのまま） and the entries the item's copy menu shows,
// no others; 保　存 takes a step with one of them and refuses any other with the fill's
// own words.
void TestFillEditor::editorOffersTheItemsForms_data() {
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

void TestFillEditor::editorOffersTheItemsForms() {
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
void TestFillEditor::shortcutElsewhereNamesTheDesktopsSetting() {
    testsupport::Windows w;
    w.Start();
    w.form1->Fill()->SetDesktopForTesting(nullptr);
    w.form2->FillClick();
    auto* editor = w.form2->findChild<TFormFill*>();
    QVERIFY(!editor->SeqShortcut->isVisibleTo(editor));
    QVERIFY(editor->ShortcutNote->isVisibleTo(editor));
    QVERIFY(editor->ShortcutNote->text().contains(u"mizuka --fill"_qs));
}

// 閉じる with unsaved edits asks: 保存 saves and closes, 破棄 closes and drops them (the
// editor shows the file when opened again), キャンセル keeps the editor and the edits.
// Without edits it closes at once.
void TestFillEditor::editorAsksBeforeDroppingEdits_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("inFile"); // the steps of A in the profile afterwards
    QTest::newRow("nothing changed") << false << 0 << true << u"{TAB}"_qs;
    QTest::newRow("保存") << true << IDYES << true << u"{ENTER}"_qs;
    QTest::newRow("破棄") << true << IDNO << true << u"{TAB}"_qs;
    QTest::newRow("キャンセル") << true << IDCANCEL << false << u"{TAB}"_qs;
}

void TestFillEditor::editorAsksBeforeDroppingEdits() {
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
void TestFillEditor::escapeCancelsTheRecording() {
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
void TestFillEditor::editorKeepsTheChosenSequence() {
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

MIZUKA_WINDOWS_TEST_MAIN(TestFillEditor, true)

#include "tst_filleditor.moc"

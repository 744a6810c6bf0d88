// Fill sequences: reading a sequence's steps, the faults named, the built-ins, and the
// section "[入力手順]" kept in the profile beside the other sections.

#include <QtTest>

#include "core/FillSequence.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

using namespace mizuka;
using testsupport::Cp932;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The conversion names the parser accepts as a form, in code page 932 like the lines it reads. A
// name missing here is refused: the rows below that expect an unknown form rely on ローマ字 and 全角 not
// being listed, and the built-ins read back only because the forms they use are.
const std::vector<std::string>& Forms() {
    static const std::vector<std::string> forms = {Cp932("全角カタカナ"), Cp932("半角"),
                                                   Cp932("ハイフンなし")};
    return forms;
}

// Collects each row's value by its index, the shape SaveProfile takes. A test can so change one
// field of a loaded profile and hand back the rest as they were.
std::array<std::string, ProfileRowCount> Values(const Profile& p) {
    std::array<std::string, ProfileRowCount> v;
    for (int i = 0; i < ProfileRowCount; ++i)
        v[i] = ProfileValue(p, i);
    return v;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, so the column names and types in the two must
// agree.
class TestFillSequence : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void namesThatCannotBeKeys_data();
    void namesThatCannotBeKeys();
    void builtInsWhileNoneKept();
    void section_data();
    void section();
    void shortcuts_data();
    void shortcuts();
    void errorsNameTheFileAsText();
    void saveWritesOnlyTheSection();
    void profileSaveKeepsTheSection();
};

void TestFillSequence::reads_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("formatted"); // how the steps are written back
    QTest::addColumn<int>("steps");
    QTest::newRow("scripted item with script and form")
        << u"名前:振り:全角カタカナ"_qs << u"名前:振り:全角カタカナ"_qs << 1;
    // Blanks are dropped around both separators, "," between steps and ":" between parts, and are
    // not written back. The three steps are the 〒 item, {TAB} and 電話.
    QTest::newRow("blanks around steps and parts")
        << u" 〒 : 全角 : 半角 , {TAB} ,電話"_qs << u"〒:全角:半角,{TAB},電話"_qs << 3;
    // A fixed item has no script, so its second part is already the form; in the row for 名前 above
    // the form comes third.
    QTest::newRow("fixed item with form") << u"携帯:ハイフンなし"_qs << u"携帯:ハイフンなし"_qs << 1;
    // The words are read in any case but written in capitals, so the formatted text differs from
    // the line while the sequence stays the same.
    QTest::newRow("braced words in any case")
        << u"{id},{Tab},{pass},{wait=250},{enter!}"_qs << u"{ID},{TAB},{PASS},{WAIT=250},{ENTER!}"_qs
        << 5;
    // {ENTER} passes both its rules here: it is the last step, and {TAB} stands between it and
    // {PASS}.
    QTest::newRow("enter last, not after the password")
        << u"{PASS},{TAB},{ENTER}"_qs << u"{PASS},{TAB},{ENTER}"_qs << 3;
    // "～" (81 60) and "ｶﾀｶﾅ" are bytes that a raw scan for ":" or "," must step over whole.
    QTest::newRow("double-byte and half-width names")
        << u"町～:ｶﾀｶﾅ,ﾏﾝｼｮﾝ名:ｶﾀｶﾅ,会社電話,Email(E)"_qs << u"町～:ｶﾀｶﾅ,ﾏﾝｼｮﾝ名:ｶﾀｶﾅ,会社電話,Email(E)"_qs
        << 4;
}

void TestFillSequence::reads() {
    QFETCH(QString, line);
    QFETCH(QString, formatted);
    QFETCH(int, steps);
    std::string error;
    const auto sequence = ParseFillSequence("x", Cp932(line), Forms(), error);
    // QVERIFY2 leaves the test when there is no sequence, which keeps the dereferences below
    // valid. The error is in code page 932 and is converted so that the log can show it.
    QVERIFY2(sequence, testsupport::Unicode(error).toUtf8());
    QCOMPARE(int(sequence->steps.size()), steps);
    QCOMPARE(testsupport::Unicode(FormatFillSteps(*sequence)), formatted);
    // What is written reads back as the same sequence.
    QCOMPARE(ParseFillSequence("x", FormatFillSteps(*sequence), Forms(), error), sequence);
}

void TestFillSequence::refuses_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason"); // the whole message
    // With nothing but blanks there is no step to point at, so this message has neither a step
    // number nor a quoted step.
    QTest::newRow("no steps") << u"  "_qs << u"手順がありません"_qs;
    // Steps are counted from 1 and an empty one counts too: between the two commas lies step 2,
    // quoted as 「」.
    QTest::newRow("empty step") << u"電話,,携帯"_qs << u"2 番目の手順「」: 空の手順です"_qs;
    QTest::newRow("unknown item") << u"電話番号"_qs
                                  << u"1 番目の手順「電話番号」: 項目の名前ではありません"_qs;
    QTest::newRow("script missing")
        << u"{TAB},名前"_qs
        << u"2 番目の手順「名前」: この項目には字種（全角、振り、ｶﾀｶﾅ）を「:」の後に書きます"_qs;
    QTest::newRow("unknown script")
        << u"名前:ふりがな"_qs
        << u"1 番目の手順「名前:ふりがな」: この項目には字種（全角、振り、ｶﾀｶﾅ）を「:」の後に書きます"_qs;
    QTest::newRow("unknown form") << u"電話:ローマ字"_qs
                                  << u"1 番目の手順「電話:ローマ字」: コピーの変換の名前ではありません"_qs;
    // 電話 takes no script, so its second part 全角 is looked up as a form and fails there. The fault
    // named is the unknown form, not the number of parts.
    QTest::newRow("a fixed item takes no script")
        << u"電話:全角:半角"_qs << u"1 番目の手順「電話:全角:半角」: コピーの変換の名前ではありません"_qs;
    // Three parts are the most an item can have: name, script and form. The fourth here is the one
    // too many, although 全角 and 半角 are valid in their places.
    QTest::newRow("too many parts")
        << u"名前:全角:半角:半角"_qs << u"1 番目の手順「名前:全角:半角:半角」: 「:」が多すぎます"_qs;
    QTest::newRow("enter not last")
        << u"{ENTER},{TAB}"_qs << u"1 番目の手順「{ENTER}」: {ENTER} は最後の手順にだけ書けます"_qs;
    // {ENTER} is the last of the four steps, so the rule on its place is met and the rule on the
    // password decides. Written as {ENTER!} the step would be accepted.
    QTest::newRow("enter right after the password")
        << u"{ID},{TAB},{PASS},{ENTER}"_qs
        << u"4 番目の手順「{ENTER}」: パスワードの直後に送信するときは {ENTER!} と書きます"_qs;
    // 0 and, in the next row, 10001 lie just outside the range of 1 to 10000, so the two rows pin
    // both ends.
    QTest::newRow("wait of zero") << u"{WAIT=0}"_qs
                                  << u"1 番目の手順「{WAIT=0}」: 待ち時間は 1 から 10000 ミリ秒です"_qs;
    QTest::newRow("wait too long")
        << u"{WAIT=10001}"_qs << u"1 番目の手順「{WAIT=10001}」: 待ち時間は 1 から 10000 ミリ秒です"_qs;
    // The whole value must be a number: "1s" is refused rather than read as 1.
    QTest::newRow("wait not a number")
        << u"{WAIT=1s}"_qs << u"1 番目の手順「{WAIT=1s}」: 待ち時間は 1 から 10000 ミリ秒です"_qs;
    QTest::newRow("unknown braced word")
        << u"{SPACE}"_qs
        << u"1 番目の手順「{SPACE}」: {TAB}、{ENTER}、{WAIT=ミリ秒}、{ID}、{PASS} のどれでもありません"_qs;
}

void TestFillSequence::refuses() {
    QFETCH(QString, line);
    QFETCH(QString, reason);
    std::string error;
    QVERIFY(!ParseFillSequence("x", Cp932(line), Forms(), error));
    QCOMPARE(testsupport::Unicode(error), reason);
}

void TestFillSequence::namesThatCannotBeKeys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fault");
    QTest::newRow("plain") << u"会員登録"_qs << false;
    // 83 5B: "ー" ends in the byte of "[", which only counts at the start.
    QTest::newRow("second byte of [") << u"ソーダ"_qs << false;
    QTest::newRow("empty") << u""_qs << true;
    QTest::newRow("blank") << u" ログイン"_qs << true;
    // A key ends at its first "=", so a=b would come back as the key "a".
    QTest::newRow("equals") << u"a=b"_qs << true;
    QTest::newRow("comment") << u";x"_qs << true;
    QTest::newRow("section") << u"[x"_qs << true;
    QTest::newRow("line break") << u"a\nb"_qs << true;
}

void TestFillSequence::namesThatCannotBeKeys() {
    QFETCH(QString, name);
    QFETCH(bool, fault);
    // FillNameFault returns an empty text for a usable name. Only whether there is a fault is
    // compared, not its wording.
    QCOMPARE(!FillNameFault(Cp932(name)).empty(), fault);
}

void TestFillSequence::builtInsWhileNoneKept() {
    const std::vector<FillSequence> builtIn = BuiltInFillSequences();
    QCOMPARE(builtIn.size(), std::size_t(2));
    QCOMPARE(testsupport::Unicode(builtIn[0].name), u"会員登録"_qs);
    QCOMPARE(testsupport::Unicode(FormatFillSteps(builtIn[0])),
             u"名前:全角,{TAB},名前:振り:全角カタカナ,{TAB},〒:全角:半角,{TAB},全住所:全角,{TAB},"
             u"電話,{TAB},Email(E)"_qs);
    QCOMPARE(testsupport::Unicode(builtIn[1].name), u"ログイン"_qs);
    QCOMPARE(testsupport::Unicode(FormatFillSteps(builtIn[1])), u"{ID},{TAB},{PASS}"_qs);
    // They read back as they are, and a profile without the section offers them.
    for (const FillSequence& s : builtIn) {
        std::string error;
        QCOMPARE(ParseFillSequence(s.name, FormatFillSteps(s), Forms(), error), s);
    }
    // The text has a section, but not the one for sequences; that alone sets builtIn and yields
    // the built-in list.
    const FillSequences none =
        ReadFillSequences(Cp932("[連絡]\r\nTelpo=03\r\n"), NativePath("p"), Forms());
    QVERIFY(none.builtIn);
    QCOMPARE(none.sequences, builtIn);
}

void TestFillSequence::section_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names"); // the sequences read, in order
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("builtIn");
    // B comes before A as in the file, not by the alphabet. A={TAB} and C={TAB} lie in other
    // sections, so A keeps 電話 and C does not appear.
    QTest::newRow("file order, other sections ignored")
        << u"[全角]\r\nA={TAB}\r\n[入力手順]\r\n; note\r\nB={TAB}\r\nA=電話\r\n[会社]\r\nC={TAB}\r\n"_qs
        << QStringList{u"B"_qs, u"A"_qs} << QStringList{} << false;
    // LOGIN counts as a second login and is dropped. The second section of the same name is not
    // read at all, so x is missing.
    QTest::newRow("first of duplicates, names in any ASCII case")
        << u"[入力手順]\r\nlogin=電話\r\nLOGIN=携帯\r\n[入力手順]\r\nx=電話\r\n"_qs
        << QStringList{u"login"_qs} << QStringList{} << false;
    QTest::newRow("emptied keys are removed sequences")
        << u"[入力手順]\r\n会員登録=\r\nX=電話\r\n"_qs << QStringList{u"X"_qs} << QStringList{}
        << false;
    // With no sequence left the built-ins return in full, including 会員登録, whose own key is the
    // emptied one.
    QTest::newRow("only emptied keys: the built-ins")
        << u"[入力手順]\r\n会員登録=\r\n"_qs << QStringList{u"会員登録"_qs, u"ログイン"_qs}
        << QStringList{} << true;
    // An error names the file, the section, the key and then the parser's own message. A faulty
    // key does not bring back the built-ins, since A was read.
    QTest::newRow("a faulty key is named, the others kept")
        << u"[入力手順]\r\nA=電話\r\nB=名前\r\n"_qs << QStringList{u"A"_qs}
        << QStringList{u"p.INI: [入力手順] B: 1 番目の手順「名前」: この項目には字種（全角、振り、ｶﾀｶﾅ）を「:」の後に書きます"_qs}
        << false;
}

void TestFillSequence::section() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QStringList, errors);
    QFETCH(bool, builtIn);
    const FillSequences read = ReadFillSequences(Cp932(text), NativePath("p.INI"), Forms());
    QStringList gotNames, gotErrors;
    for (const FillSequence& s : read.sequences)
        gotNames << testsupport::Unicode(s.name);
    for (const std::string& e : read.errors)
        gotErrors << testsupport::Unicode(e);
    QCOMPARE(gotNames, names);
    QCOMPARE(gotErrors, errors);
    QCOMPARE(read.builtIn, builtIn);
}

// Each sequence takes the shortcut kept under its name, found as the sequences are:
// the first section of the name, the first of its keys in any ASCII case.
void TestFillSequence::shortcuts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shortcuts"); // per sequence read, in order
    // The sequences are read as A, then b, and the expected shortcuts follow that order even where
    // the shortcut section lists b first.
    const QString two = u"[入力手順]\r\nA=電話\r\nb=携帯\r\n"_qs;
    QTest::newRow("by name, blanks trimmed")
        << two + u"[入力手順のショートカット]\r\nb= Ctrl+Alt+B \r\nA=Ctrl+Alt+A\r\n"_qs
        << QStringList{u"Ctrl+Alt+A"_qs, u"Ctrl+Alt+B"_qs};
    // The key B matches the sequence b, and its first value, Ctrl+Alt+1, wins over the later one.
    // A has no key and gets an empty shortcut.
    QTest::newRow("first of duplicates, in any ASCII case")
        << two + u"[入力手順のショートカット]\r\nB=Ctrl+Alt+1\r\nb=Ctrl+Alt+2\r\n"_qs
        << QStringList{u""_qs, u"Ctrl+Alt+1"_qs};
    QTest::newRow("only the first section of the name")
        << two + u"[入力手順のショートカット]\r\nA=Ctrl+Alt+A\r\n[入力手順のショートカット]\r\nb=Ctrl+Alt+B\r\n"_qs
        << QStringList{u"Ctrl+Alt+A"_qs, u""_qs};
    QTest::newRow("a sequence's name in another section is no shortcut")
        << two + u"[会社]\r\nA=Ctrl+Alt+A\r\n"_qs << QStringList{u""_qs, u""_qs};
    QTest::newRow("the section before the sequences")
        << u"[入力手順のショートカット]\r\nA=Ctrl+Alt+A\r\n"_qs + two
        << QStringList{u"Ctrl+Alt+A"_qs, u""_qs};
}

void TestFillSequence::shortcuts() {
    QFETCH(QString, text);
    QFETCH(QStringList, shortcuts);
    const FillSequences read = ReadFillSequences(Cp932(text), NativePath("p.INI"), Forms());
    QStringList got;
    for (const FillSequence& s : read.sequences)
        got << testsupport::Unicode(s.shortcut);
    QCOMPARE(got, shortcuts);
}

// The errors are text: a profile in a Japanese folder is named in code page 932, not in
// its UTF-8 bytes.
void TestFillSequence::errorsNameTheFileAsText() {
    const FillSequences read = ReadFillSequences(Cp932("[入力手順]\r\nB=名前\r\n"),
                                                 NativePath("/home/山田/m.INI"), Forms());
    QCOMPARE(read.errors.size(), std::size_t(1));
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the message open.
    QVERIFY2(read.errors[0].rfind(Cp932("/home/山田/m.INI: [入力手順] B: "), 0) == 0,
             qPrintable(testsupport::Unicode(read.errors[0])));
}

void TestFillSequence::saveWritesOnlyTheSection() {
    QTemporaryDir dir;
    const std::string path = testsupport::Path(dir, "mizuka.INI");
    const std::string before = Cp932("; mine\r\n[連絡]\r\nTelpo=03\r\n[入力手順]\r\n古い=電話\r\n");
    WriteFile(path, before);
    std::vector<FillSequence> sequences = BuiltInFillSequences();
    // The last argument names the sequences to remove. Their keys are emptied, not deleted: 古い=
    // stays in its place and the new keys follow it, while the comment and the other section keep
    // their bytes.
    SaveFillSequences(NativePath(path), sequences, {Cp932("古い")});
    QCOMPARE(testsupport::Unicode(ReadFile(path)),
             u"; mine\r\n[連絡]\r\nTelpo=03\r\n[入力手順]\r\n古い=\r\n"
             u"会員登録=名前:全角,{TAB},名前:振り:全角カタカナ,{TAB},〒:全角:半角,{TAB},"
             u"全住所:全角,{TAB},電話,{TAB},Email(E)\r\nログイン={ID},{TAB},{PASS}\r\n"_qs);
    const FillSequences read = LoadFillSequences(NativePath(path), Forms());
    // The sequences equal the built-ins, yet builtIn is false, because they now come from the
    // file.
    QVERIFY(!read.builtIn);
    QCOMPARE(read.sequences, sequences);
    // A name that is no key refuses the whole save, naming the file; nothing is written.
    const std::string saved = ReadFile(path);
    // Only the first sequence gets a bad name. The second could still be written, so the unchanged
    // file below shows that one fault holds back the whole save.
    sequences[0].name = "=x";
    const std::string message =
        testsupport::ThrownMessage([&] { SaveFillSequences(NativePath(path), sequences, {}); });
    QVERIFY(message.starts_with(path + ": "));
    QCOMPARE(ReadFile(path), saved);
}

void TestFillSequence::profileSaveKeepsTheSection() {
    QTemporaryDir dir;
    const std::string path = testsupport::Path(dir, "mizuka.INI");
    const std::string section = Cp932("[入力手順]\r\n自分用=電話,{TAB},携帯\r\n");
    WriteFile(path, Cp932("[連絡]\r\nTelpo=03\r\n") + section);
    // The location is a portable one: not installed, then the profile's file, then its folder.
    const ProfileLocation at{false, NativePath(path), NativePath(testsupport::DirPath(dir))};
    Profile p = LoadProfile(at);
    p.FContact.Telnumb = "04";
    SaveProfile(at, Values(p));
    const std::string after = ReadFile(path);
    // The section is searched for as raw bytes, so any rewriting of its key, steps or line ends
    // would fail here. The count below adds that the sequence can still be read.
    QVERIFY(after.find(section) != std::string::npos);
    QCOMPARE(LoadFillSequences(NativePath(path), Forms()).sequences.size(), std::size_t(1));
}

// The tests need no application object. The class is declared in this source file, so the
// generated .moc has to be included here for its Q_OBJECT code to be built.
QTEST_APPLESS_MAIN(TestFillSequence)
#include "tst_fillsequence.moc"

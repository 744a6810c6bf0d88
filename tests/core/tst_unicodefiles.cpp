// Profiles and password files saved as Unicode (UTF-16 LE/BE with a mark, UTF-8 with or
// without one): read as the same text as their code-page-932 twins, saved changing only
// the changed lines, characters the code page lacks kept and matched.

#include <QtTest>

#include "core/AnsiStrings.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/PassFile.h"
#include "core/UnicodeText.h"
#include "CoreSupport.h"

using namespace mizuka;
using namespace testsupport;

// Checks that profile and password files give the same results whichever encoding they are saved
// in. Most tests build a file's bytes in a chosen encoding, write them into a fresh temporary
// folder, run the ini or password-file classes on that path, then compare the values read or the
// bytes left on disk. In memory text is code page 932 bytes, with a character the page lacks held
// as an escape sequence, so the tests pass names and values in that form and turn them into
// QString for comparing. The metatype declared here lets an encoding travel as a test data column.
Q_DECLARE_METATYPE(mizuka::TextEncoding)

namespace {

// Goes through UTF-8, so escapes come out as their real characters and a failed comparison prints
// readable text. A lone surrogate or a raw byte comes out as U+FFFD, which brokenFiles relies on.
QString Shown(const std::string& text) {
    return QString::fromStdString(TextToUtf8(text));
}

// Keeps order and duplicates, so comparing the result also checks the order in which names were
// listed.
QStringList Shown(const std::vector<std::string>& names) {
    QStringList out;
    for (const std::string& n : names)
        out << Shown(n);
    return out;
}

// The odd details are needed: blanks around the Telpo value test trimming on read and keeping on
// write, the empty Pfile tells an empty value from a missing key, and the comment line after Seinm
// shows where an added key goes.
const QString Profile = QStringLiteral("[全角]\r\nPostn=123-4567\r\nSeinm=山田\r\n; メモ\r\n"
                                       "[連絡]\r\nTelpo= 03-1234 \r\nPfile=\r\n");
// The last line ends in a bare LF while the others end in CRLF, so readers must accept both in one
// file.
const QString Passwords = QStringLiteral("[みずか銀行]\r\nid=taro\r\npd=秘密\r\n"
                                         "other=https://bank.example/\r\n[mail]\r\nid=m\n");
// Lines only a Unicode file can hold.
const QString Foreign = QStringLiteral("[café]\r\nid=é😀\r\n");

// The name is used only to build row names; the encoding is what the test gets.
struct Encoding {
    const char* name;
    TextEncoding e;
};
// These are the encodings a mark makes certain. UTF-8 without a mark is left out because its
// reading depends on the kind of file, so tests that need it add it as their own row.
const Encoding UnicodeEncodings[] = {{"UTF-16 LE", TextEncoding::Utf16Le},
                                     {"UTF-16 BE", TextEncoding::Utf16Be},
                                     {"UTF-8 mark", TextEncoding::Utf8Mark}};

} // namespace

// Qt Test runs each private slot as a test and takes the slot with the same name plus _data as its
// source of rows, so the two names must change together. Tests share no members; those that touch
// the disk make their own temporary folder per row, so rows can run in any order.
class TestUnicodeFiles : public QObject {
    Q_OBJECT
private slots:
    void readsAsCp932Twin_data();
    void readsAsCp932Twin();
    void savesOnlyTheChangedLine_data();
    void savesOnlyTheChangedLine();
    void brokenFiles_data();
    void brokenFiles();
    void refusesWhatTheFileCannotHold_data();
    void refusesWhatTheFileCannotHold();
    void valuesForAnotherEncoding_data();
    void valuesForAnotherEncoding();
    void foreignNamesListedAndFound_data();
    void foreignNamesListedAndFound();
    void passwordFileWithoutMarkReadAsItsBytesSay_data();
    void passwordFileWithoutMarkReadAsItsBytesSay();
    void pathWithForeignCharacterFindsItsFile();
    void escapesKeepBoundaries();
    void anyBytesDecodeAndEncodeBack_data();
    void anyBytesDecodeAndEncodeBack();
};

// Crosses both texts with the encodings. For the rows in the loop the two flags differ only for a
// profile in UTF-8 without a mark, which is read undecoded.
void TestUnicodeFiles::readsAsCp932Twin_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("passwordFile"); // read under the password file's UTF-8 rule
    QTest::addColumn<bool>("decoded");      // false: taken as code page 932 bytes

    for (const QString& text : {Profile, Passwords}) {
        const char* kind = text == Profile ? "profile" : "password file";
        const bool pw = text == Passwords;
        QTest::addRow("%s, code page 932", kind)
            << Qb(FileIn(text, TextEncoding::Cp932)) << pw << true;
        for (const Encoding& e : UnicodeEncodings)
            QTest::addRow("%s, %s", kind, e.name) << Qb(FileIn(text, e.e)) << pw << true;
        // Only the password file, typed by hand, is taken as UTF-8 without a mark.
        QTest::addRow("%s, UTF-8 without mark", kind)
            << Qb(FileIn(text, TextEncoding::Utf8)) << pw << pw;
    }
    // Valid UTF-8 in its ASCII part only: code page 932.
    QTest::newRow("password file, code page 932 with ASCII lines")
        << Qb(FileIn(Passwords, TextEncoding::Cp932) + "[ascii]\r\nid=a\r\n") << true << true;
}

// The checks split three ways: undecoded bytes, a profile, and a password file. The first two
// return early, so only decoded password files reach the passFile part.
void TestUnicodeFiles::readsAsCp932Twin() {
    QFETCH(QByteArray, file);
    QFETCH(bool, passwordFile);
    QFETCH(bool, decoded);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "f.ini";
    WriteFile(path, Bytes(file));
    // The second argument matters only when the file has no mark; with a mark the encoding is
    // already settled.
    const TIniFile ini(NativePath(path), passwordFile ? BareUtf8::Utf8 : BareUtf8::Cp932);
    std::vector<std::string> sections;
    ini.ReadSections(sections);
    const std::string ja = Cp932(QStringLiteral("全角")),
                      bank = Cp932(QStringLiteral("みずか銀行"));
    // The section list must equal what a snapshot of the raw bytes gives, and a lookup by the code
    // page name must fall back to its default, since the UTF-8 bytes of that name differ from the
    // code page ones.
    if (!decoded) { // the UTF-8 bytes as they are, as before
        std::vector<std::string> raw;
        TIniSnapshot(Bytes(file)).ReadSections(raw);
        QCOMPARE(sections, raw);
        QCOMPARE(ini.ReadString(ja, "Postn", "-"), std::string("-"));
        return;
    }
    if (!passwordFile) {
        QCOMPARE(Shown(sections), (QStringList{"全角", "連絡"}));
        // The file spells the key Postn, so this also shows that key lookup ignores case.
        QCOMPARE(ini.ReadString(ja, "postn", "-"), std::string("123-4567"));
        QCOMPARE(ini.ReadString(ja, "Seinm", "-"), Cp932(QStringLiteral("山田")));
        QCOMPARE(ini.ReadString(Cp932(QStringLiteral("連絡")), "Telpo", "-"),
                 std::string("03-1234"));
        // A key that is present but empty gives an empty string, not the default; the next check
        // shows the default for a key that is absent.
        QCOMPARE(ini.ReadString(Cp932(QStringLiteral("連絡")), "Pfile", "-"), std::string());
        QCOMPARE(ini.ReadString(ja, "Missing", "-"), std::string("-"));
        return;
    }
    // passFile gets no encoding rule from the test, so it must choose by itself the one passed to
    // TIniFile above; the equal section lists prove that it did.
    passFile pf(path, NativePath("/"));
    std::vector<std::string> sites;
    QVERIFY(pf.readSites(sites));
    QCOMPARE(sites, sections);
    // Only the first two names are compared because one row appends a third section, [ascii].
    QCOMPARE(Shown(sites).mid(0, 2), (QStringList{"みずか銀行", "mail"}));
    // The site name is looked for inside a longer text, as in a window title, and the name as
    // listed comes back, ready for the read calls below.
    QCOMPARE(pf.findSite(Cp932(QStringLiteral("ようこそみずか銀行へ"))), bank);
    QCOMPARE(pf.readId(bank), std::string("taro"));
    QCOMPARE(pf.readPd(bank), Cp932(QStringLiteral("秘密")));
    QCOMPARE(pf.readOther(bank), std::string("https://bank.example/"));
    QCOMPARE(pf.readId("mail"), std::string("m"));
}

// Crosses each edit with each encoding. The expected file is made by editing the text before it is
// encoded, so the test can demand equality of the whole file byte for byte.
void TestUnicodeFiles::savesOnlyTheChangedLine_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("value"); // "*" takes the value of [café] id as read
    QTest::addColumn<QString>("after");

    // With a non-empty from, that piece of the text becomes to. With an empty from, to is added at
    // the end, and if both are empty the file must stay as it was.
    struct Op {
        const char* name;
        QString section, key, value, from, to;
    };
    const QString base = Profile + Foreign;
    // Two rows fix finer rules. Emptying " 03-1234 " leaves "Telpo= ": the blank before the value
    // stays, the one after it goes, and the file's spelling wins over TELPO. An added key goes
    // after the section's last key, ahead of the comment line that follows it.
    const QList<Op> ops = {
        {"value replaced", "全角", "Postn", "999-0000", "Postn=123-4567", "Postn=999-0000"},
        {"value replaced, blanks kept", "連絡", "TELPO", "", "Telpo= 03-1234 ", "Telpo= "},
        {"key added to its section", "全角", "Mansh", "コーポ", "Seinm=山田\r\n",
         "Seinm=山田\r\nMansh=コーポ\r\n"},
        {"section added at the end", "会社", "Panyn", "みずか", "", "[会社]\r\nPanyn=みずか\r\n"},
        {"value holding a character the code page lacks", "café", "copy", "*", "id=é😀\r\n",
         "id=é😀\r\ncopy=é😀\r\n"},
        {"unchanged value: file untouched", "全角", "Postn", "123-4567", "", ""},
    };
    const std::pair<const char*, TextEncoding> all[] = {{"code page 932", TextEncoding::Cp932},
                                                        {"UTF-16 LE", TextEncoding::Utf16Le},
                                                        {"UTF-16 BE", TextEncoding::Utf16Be},
                                                        {"UTF-8 mark", TextEncoding::Utf8Mark}};
    for (const auto& [name, e] : all) {
        for (const Op& op : ops) {
            // This edit needs the [café] section, which a code page 932 file cannot hold; for the
            // same reason such files start from Profile alone.
            if (e == TextEncoding::Cp932 && op.value == "*") continue;
            const QString before = e == TextEncoding::Cp932 ? Profile : base;
            QString after = before;
            if (!op.from.isEmpty())
                after.replace(op.from, op.to);
            else
                after += op.to;
            // The section goes through Utf8ToText because café needs an escape; the keys are plain
            // ASCII, so their UTF-8 bytes serve as they are.
            QTest::addRow("%s: %s", name, op.name)
                << e << before << Qb(Utf8ToText(op.section.toStdString())) << op.key.toUtf8()
                << op.value << after;
        }
    }
}

void TestUnicodeFiles::savesOnlyTheChangedLine() {
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QString, value);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "p.ini";
    WriteFile(path, FileIn(before, encoding));
    // For "*" the value is first read from the file, so the escapes written back are those the
    // reader itself produced.
    const std::string bytes =
        value == "*" ? TIniFile(NativePath(path)).ReadString(Utf8ToText("café"), "id", "")
                     : Cp932(value);
    // Writing and reading use separate temporary objects, so the value read at the end has to come
    // from the disk and not from state kept in memory.
    TIniFile(NativePath(path)).WriteString(Bytes(section), Bytes(key), bytes);
    QCOMPARE(Qb(ReadFile(path)), Qb(FileIn(after, encoding)));
    QCOMPARE(TIniFile(NativePath(path)).ReadString(Bytes(section), Bytes(key), "-"), bytes);
}

void TestUnicodeFiles::brokenFiles_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("inject"); // raw bytes put into the value of [s] a
    QTest::addColumn<QByteArray>("tail");   // raw bytes after the text
    QTest::addColumn<QString>("shownA");    // [s] a as shown

    for (const Encoding& e : UnicodeEncodings) {
        // Broken UTF-8 has other forms than broken UTF-16 and gets its own row below.
        if (e.e == TextEncoding::Utf8Mark) continue;
        const bool be = e.e == TextEncoding::Utf16Be;
        // Gives one 16-bit unit in the file's byte order: 0xD83D becomes 3D D8 in little endian
        // and D8 3D in big endian.
        auto unit = [be](unsigned u) {
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            QByteArray b;
            b += be ? hi : lo;
            b += be ? lo : hi;
            return b;
        };
        // The stray byte follows the last line, c=1, so [s] a is still plain "x". The length is
        // given explicitly to add exactly one byte.
        QTest::addRow("%s: odd length", e.name)
            << e.e << QByteArray() << QByteArray("\x41", 1) << "x";
        // The next unit is the carriage return that ends the line, which is no low surrogate, so
        // the high one stays alone and shows as one U+FFFD.
        QTest::addRow("%s: lone high surrogate", e.name)
            << e.e << unit(0xD83D) << QByteArray() << "x\uFFFD";
        QTest::addRow("%s: lone low surrogate", e.name)
            << e.e << unit(0xDE00) << QByteArray() << "x\uFFFD";
        // After the high surrogate one byte is left where a low surrogate needs two, so the
        // decoder must neither form a pair nor read past the end.
        QTest::addRow("%s: high surrogate, then odd byte", e.name)
            << e.e << QByteArray() << unit(0xD83D) + QByteArray(1, '\0') << "x";
    }
    // UTF-8 with a mark whose text is not all valid UTF-8.
    QTest::newRow("UTF-8 mark: invalid bytes")
        << TextEncoding::Utf8Mark << QByteArray("\xE3\x81\xFF") << QByteArray("\xC3")
        << "x\uFFFD\uFFFD\uFFFD";
}

// Builds the file as head, broken bytes, rest and tail, so the expected bytes after an edit are
// the same four pieces with only the rest changed.
void TestUnicodeFiles::brokenFiles() {
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, inject);
    QFETCH(QByteArray, tail);
    QFETCH(QString, shownA);
    const std::string head = FileIn("[s]\r\na=x", encoding);
    // FileIn puts the mark in front of whatever it encodes, so it is cut off here; otherwise a
    // second mark would stand in the middle of the file.
    const std::string rest =
        FileIn("\r\nb=old\r\n[t]\r\nc=1", encoding).substr(EncodingMark(encoding).size());
    const std::string file = head + Bytes(inject) + rest + Bytes(tail);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "b.ini";
    WriteFile(path, file);

    TIniFile ini{NativePath(path)};
    QCOMPARE(Shown(ini.ReadString("s", "a", "-")), shownA);
    QCOMPARE(ini.ReadString("s", "b", "-"), std::string("old"));
    // An unchanged write of a broken value changes nothing.
    ini.WriteString("s", "a", ini.ReadString("s", "a", "-"));
    // Bytes are compared, not the shown text: a broken value replaced by a real U+FFFD would look
    // the same when shown.
    QCOMPARE(Qb(ReadFile(path)), Qb(file));

    // A changed key: only its line differs; the broken bytes stay where they were.
    ini.WriteString("s", "b", "new");
    // Built like rest, with only the value of b changed; inject and tail are reused as they were.
    const std::string newRest =
        FileIn("\r\nb=new\r\n[t]\r\nc=1", encoding).substr(EncodingMark(encoding).size());
    QCOMPARE(Qb(ReadFile(path)), Qb(head + Bytes(inject) + newRest + Bytes(tail)));
}

// A value is refused when the file's encoding has no form for it or when it would not read back
// the same. The rows with false are the matching cases that must pass.
void TestUnicodeFiles::refusesWhatTheFileCannotHold_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("refused");

    std::string surrogate, raw;
    AppendEscape(surrogate, 0xD800);
    // A byte that is not valid text is held as an escape whose value is RawByteEscape plus the
    // byte, which keeps it apart from the character with the same number.
    AppendEscape(raw, RawByteEscape + 0xE3);
    for (const Encoding& e : UnicodeEncodings) {
        QTest::addRow("%s: bytes that are no character", e.name)
            << e.e << QByteArray("a\x80") << true;
        // 0x82 is the first half of a double-byte character, and the value ends before the second
        // half.
        QTest::addRow("%s: lead byte at the end", e.name) << e.e << QByteArray("a\x82") << true;
        QTest::addRow("%s: unassigned double-byte code", e.name)
            << e.e << QByteArray("\x85\x40") << true;
        QTest::addRow("%s: code page 932 text", e.name) << e.e << Qb(Cp932("ｶﾀｶﾅと漢字")) << false;
    }
    // This row and the three after it mirror each other: UTF-16 can store a lone surrogate as a
    // unit but has no place for a single byte, while UTF-8 can store the byte but has no valid
    // form for the surrogate.
    QTest::newRow("UTF-8: a lone surrogate") << TextEncoding::Utf8Mark << Qb(surrogate) << true;
    QTest::newRow("UTF-16: a raw byte") << TextEncoding::Utf16Le << Qb(raw) << true;
    QTest::newRow("UTF-16: a lone surrogate") << TextEncoding::Utf16Le << Qb(surrogate) << false;
    QTest::newRow("UTF-8: a raw byte") << TextEncoding::Utf8Mark << Qb(raw) << false;
    // Raw bytes that would read back as a character are refused too.
    QTest::newRow("UTF-8: raw bytes that form a character") << TextEncoding::Utf8Mark << Qb([] {
        // E3 81 82 is the UTF-8 form of あ. Written side by side the three bytes would come back as
        // that character and not as three raw bytes.
        std::string s;
        for (unsigned b : {0xE3u, 0x81u, 0x82u})
            AppendEscape(s, RawByteEscape + b);
        return s;
    }()) << true;
    // A code page file needs no conversion, so even bytes that stand for no character go in
    // unchanged.
    QTest::newRow("code page 932: stored as given")
        << TextEncoding::Cp932 << QByteArray("\x85\x40\x80") << false;
}

void TestUnicodeFiles::refusesWhatTheFileCannotHold() {
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, value);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "r.ini";
    const std::string file = FileIn("[s]\r\nk=v\r\n", encoding);
    WriteFile(path, file);
    // The update only collects writes until Commit, so the good write to "other" and the doubtful
    // one to "k" succeed or fail together.
    TIniUpdate update{NativePath(path)};
    update.WriteString("s", "other", "fine");
    update.WriteString("s", "k", Bytes(value));
    if (refused) {
        // The error text must start with the path of the file and end with the CannotWrite
        // message.
        QCOMPARE(testsupport::ThrownMessage([&] { update.Commit(); }), path + CannotWrite);
        QCOMPARE(Qb(ReadFile(path)), Qb(file)); // the whole save, not only that key
    } else {
        update.Commit();
        QCOMPARE(Qb(TIniFile(NativePath(path)).ReadString("s", "k", "-")), value);
    }
}

// Values read or typed for a file of one kind, committed into a file that is now of the
// other (made anew, or rewritten by another program): escapes are characters only in a
// Unicode file, so into a code-page file they go under the code page's rule.
void TestUnicodeFiles::valuesForAnotherEncoding_data() {
    QTest::addColumn<TextEncoding>("valuesFor");
    QTest::addColumn<TextEncoding>("fileNow"); // Cp932 with `exists` false: no file
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("stored"); // as read back; empty: refused

    // The wave dash has a near twin in the code page and the accented letter has none, so one
    // converts and the other is refused.
    std::string waveDash, accent;
    AppendEscape(waveDash, 0x301C);
    AppendEscape(accent, 0xE9);
    // An escape is three double-byte codes whose second bytes are digits in base 188, starting at
    // 0x40 and skipping 0x7F. "A" is 65, so the digits are 0, 0 and 65, giving 40, 40 and 82.
    const QByteArray rows85 = "\x85\x40\x86\x40\x86\x82"; // the shape of an escape of "A"
    // U+301C is stored as 81 60, the code that this code page reads as the full-width tilde.
    QTest::newRow("Unicode values, file made anew: JIS form as its twin")
        << TextEncoding::Utf16Le << TextEncoding::Cp932 << false << Qb("a" + waveDash)
        << QByteArray("a\x81\x60");
    QTest::newRow("Unicode values, file made anew: a character the code page lacks")
        << TextEncoding::Utf8Mark << TextEncoding::Cp932 << false << Qb("caf" + accent)
        << QByteArray();
    QTest::newRow("Unicode values, code-page file now: plain text as it is")
        << TextEncoding::Utf16Be << TextEncoding::Cp932 << true << Qb(Cp932("漢字ｶﾅ"))
        << Qb(Cp932("漢字ｶﾅ"));
    // These are plain code page bytes, not an escape, and they name no character. Put into a
    // Unicode file as they are they would turn into "A", so the save is refused.
    QTest::newRow("code-page values, Unicode file now: bytes that would read as an escape")
        << TextEncoding::Cp932 << TextEncoding::Utf16Le << true << rows85 << QByteArray();
    QTest::newRow("code-page values, code-page file: those bytes as they are")
        << TextEncoding::Cp932 << TextEncoding::Cp932 << true << rows85 << rows85;
    // Both sides are Unicode, so the escape passes although one is UTF-8 and the other UTF-16.
    QTest::newRow("Unicode values, Unicode file: the escape as its character")
        << TextEncoding::Utf8Mark << TextEncoding::Utf16Le << true << Qb("caf" + accent)
        << Qb("caf" + accent);
}

void TestUnicodeFiles::valuesForAnotherEncoding() {
    QFETCH(TextEncoding, valuesFor);
    QFETCH(TextEncoding, fileNow);
    QFETCH(bool, exists);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, stored);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "v.ini";
    const std::string file = FileIn("[s]\r\nk=v\r\n", fileNow);
    // Without this the path names no file, and Commit has to create one.
    if (exists) WriteFile(path, file);
    TIniUpdate update(NativePath(path), valuesFor);
    update.WriteString("s", "k", Bytes(value));
    // A write that does not apply (the file no longer holds its key) is never converted.
    update.WriteStringIfHeld("s", "gone", Bytes(value), std::string("v"));
    if (stored.isEmpty()) {
        QCOMPARE(testsupport::ThrownMessage([&] { update.Commit(); }), path + CannotWrite);
        // When there was no file, a refused save must leave no content behind, so reading the path
        // gives empty bytes.
        QCOMPARE(Qb(ReadFile(path)), exists ? Qb(file) : QByteArray());
        return;
    }
    update.Commit();
    // Index 1 is the second write queued, the one for the key "gone". It holds the same value as
    // the first, yet must be reported as not applied.
    QVERIFY(!update.Applied(1));
    // The file keeps its own encoding, or becomes code page 932 when new, whatever encoding the
    // values were meant for.
    QCOMPARE(DetectEncoding(ReadFile(path), false), fileNow);
    QCOMPARE(Qb(TIniFile(NativePath(path)).ReadString("s", "k", "-")), stored);
}

// UTF-8 without a mark belongs here because the file is a password file, where that form is
// recognised.
void TestUnicodeFiles::foreignNamesListedAndFound_data() {
    QTest::addColumn<TextEncoding>("encoding");
    for (const Encoding& e : UnicodeEncodings)
        QTest::newRow(e.name) << e.e;
    QTest::newRow("UTF-8 without mark") << TextEncoding::Utf8;
}

void TestUnicodeFiles::foreignNamesListedAndFound() {
    QFETCH(TextEncoding, encoding);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "password.dat";
    // The added names are near misses of one another: caf is the start of café, and ¥ and the wave
    // dash resemble characters the code page does have.
    WriteFile(path, FileIn(Foreign + "[caf]\r\nid=plain\r\n[¥]\r\nid=yen\r\n[〜]\r\nid=wave\r\n",
                           encoding));
    passFile pf(path, NativePath("/"));
    std::vector<std::string> sites;
    QVERIFY(pf.readSites(sites));
    QCOMPARE(Shown(sites), (QStringList{"café", "caf", "¥", "〜"}));
    // Typed text is first brought into the in-memory form in which names are held. An empty result
    // means that no site matched.
    auto find = [&](const QString& text) {
        return Shown(pf.findSite(Utf8ToText(text.toStdString())));
    };
    // Both café and caf occur in this address, and café must be the one returned. The next address
    // has a plain e, so only caf fits.
    QCOMPARE(find("https://café.example/"), QStringLiteral("café"));
    QCOMPARE(find("https://cafe.example/"), QStringLiteral("caf"));
    // ¥ and the wave dash have no exact code-page-932 form: "\" and "～" do not find them.
    QCOMPARE(find("価格¥100"), QStringLiteral("¥"));
    QCOMPARE(find("a\\b"), QString());
    QCOMPARE(find("〜"), QStringLiteral("〜"));
    QCOMPARE(find("～"), QString());
    // The name found is passed straight on to readId, so it must be the exact section name, escape
    // included.
    QCOMPARE(Shown(pf.readId(pf.findSite(Utf8ToText("café")))), QStringLiteral("é😀"));
}

// A password file without a mark is UTF-8 only when its bytes cannot be plain code-page
// text of half-width katakana, which pairs up into valid UTF-8 by chance.
void TestUnicodeFiles::passwordFileWithoutMarkReadAsItsBytesSay_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("typed"); // finds the first name listed

    // Each row gets the same ASCII lines, which are valid in both encodings and so must not sway
    // the choice.
    const QByteArray tail = "\r\nid=x\r\n[ascii]\r\nid=y\r\n";
    // CF B2 is a valid two-byte UTF-8 character, but as code page text it is the two katakana ﾏ
    // and ｲ. Both bytes lie in the katakana range A1 to DF, so the code page wins.
    QTest::newRow("code page: half-width katakana that is valid UTF-8")
        << "[\xCF\xB2]" + tail << QStringList{"ﾏｲ", "ascii"} << QStringLiteral("ﾏｲ");
    // Here C3 A9 would be é in UTF-8, so even a pair that gives a common letter must not tip the
    // choice.
    QTest::newRow("code page: katakana pairs throughout")
        << "[\xC3\xA9\xDF\xBF]" + tail << QStringList{"ﾃｩﾟｿ", "ascii"}
        << QStringLiteral("xﾃｩﾟｿx");
    // The Japanese letters start with E3 in UTF-8, outside the range A1 to DF. That settles the
    // whole file as UTF-8, including the C3 A9 of é, which alone could be katakana.
    QTest::newRow("UTF-8: Japanese and an accent")
        << QStringLiteral("[ジョルダン]\r\nid=j\r\n[café]").toUtf8() + tail
        << QStringList{"ジョルダン", "café", "ascii"} << QStringLiteral("ジョルダン乗換");
    // The same evidence in the other order: the é comes first, so the choice cannot be made from
    // the first non-ASCII bytes alone.
    QTest::newRow("UTF-8: accent found after Japanese")
        << QStringLiteral("[café]\r\nid=c\r\n[ジョルダン]").toUtf8() + tail
        << QStringList{"café", "ジョルダン", "ascii"} << QStringLiteral("https://café.example/");
    // ß is C3 9F, and 9F lies below the katakana range, so this one character is enough for UTF-8.
    QTest::newRow("UTF-8: two-byte character beyond katakana")
        << QStringLiteral("[Straße]").toUtf8() + tail << QStringList{"Straße", "ascii"}
        << QStringLiteral("Straße 1");
    // 漢 starts with 8A in the code page, a byte that cannot start a UTF-8 character.
    QTest::newRow("code page: kanji, not UTF-8")
        << Cp932Bytes(QStringLiteral("[漢字ﾏｲ]")) + tail << QStringList{"漢字ﾏｲ", "ascii"}
        << QStringLiteral("漢字ﾏｲ");
}

// Listing the names proves how the bytes were decoded; finding the first one from typed text then
// proves that both sides reach the same in-memory form.
void TestUnicodeFiles::passwordFileWithoutMarkReadAsItsBytesSay() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, listed);
    QFETCH(QString, typed);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "password.dat";
    WriteFile(path, Bytes(file));
    passFile pf(path, NativePath("/"));
    std::vector<std::string> sites;
    QVERIFY(pf.readSites(sites));
    QCOMPARE(Shown(sites), listed);
    // As a Unicode file's names hold the typed text: code-page bytes where they read back
    // exactly, which all of these but the accents have.
    QCOMPARE(Shown(pf.findSite(Utf8ToText(typed.toStdString()))), listed.front());
}

void TestUnicodeFiles::pathWithForeignCharacterFindsItsFile() {
    // A password-file path in a UTF-16 profile, in a folder code page 932 cannot name.
    QTemporaryDir dir;
    const std::string folder = testsupport::DirPath(dir) + "josé";
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
    WriteFile(folder + "/pw.dat", "[s]\r\nid=found\r\n");
    WriteFile(testsupport::DirPath(dir) + "p.ini",
              FileIn(QString::fromStdString("[連絡]\r\nPfile=" + folder + "/pw.dat\r\n"),
                     TextEncoding::Utf16Le));
    // The path comes back with é as an escape and goes to passFile in that form, so turning it
    // into a real file name is left to the code that opens it.
    const std::string path = TIniFile(NativePath(testsupport::DirPath(dir) + "p.ini"))
                                 .ReadString(Cp932(QStringLiteral("連絡")), "Pfile", "");
    passFile pf(path, NativePath("/"));
    QVERIFY(pf.IsOpen());
    QCOMPARE(pf.readId("s"), std::string("found"));
}

void TestUnicodeFiles::escapesKeepBoundaries() {
    // The digits of an escape are second bytes, so a name never matches at one, whatever
    // its value ("]", "A", "\\" among them), and a section name holding one stays whole.
    for (std::uint32_t v :
         {29u, 29u * 188, 0x41u, 0xE9u, 0x1F600u, 0xD800u, RawByteEscape + 0x5C}) {
        // 29 and 29 * 188 are chosen for their digits: digit 29 is the byte 0x40 + 29 = 0x5D,
        // which is "]", placed last in the first value and in the middle in the second.
        std::string e;
        AppendEscape(e, v);
        QCOMPARE(e.size(), EscapeSize);
        std::uint32_t back = 0;
        QVERIFY(EscapeAt(e, 0, back));
        QCOMPARE(back, v);
        // Offsets 1, 3 and 5 hold the digits. AnsiPos gives 0 when nothing is found, so a digit
        // must not match as a character of its own. Digits equal to one of the lead bytes are left
        // out of the check.
        for (std::size_t k : {1u, 3u, 5u})
            if (e[k] != e[0] && e[k] != e[2]) QCOMPARE(AnsiPos(std::string(1, e[k]), e), 0);
        std::vector<std::string> names;
        // A digit equal to "]" taken as the closing bracket would cut the name short. The second
        // section, one letter longer, shows that text after the escape is kept too.
        TIniSnapshot("[" + e + "]\r\n[" + e + "x]\r\n").ReadSections(names);
        QCOMPARE(names, (std::vector<std::string>{e, e + "x"}));
    }
}

void TestUnicodeFiles::anyBytesDecodeAndEncodeBack_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    // Each pair is i and 255 - i, so each byte value occurs once at an even and once at an odd
    // offset, 512 bytes in all.
    QTest::newRow("all bytes") << [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b += char(i), b += char(255 - i);
        return b;
    }();
    // The length is given because the single byte is zero, which would otherwise end the string.
    QTest::newRow("odd length") << QByteArray("\x00", 1);
    // In little endian this is a valid pair, a lone low surrogate and two high ones, the last at
    // the very end. In big endian the same bytes are ordinary units.
    QTest::newRow("surrogates everywhere")
        << QByteArray("\x00\xD8\x00\xDC\x00\xDC\x00\xD8\xFF\xDB", 10);
}

// Decoding must lose nothing: for any of these bodies, the text encoded again plus the undecoded
// tail has to give the file back exactly.
void TestUnicodeFiles::anyBytesDecodeAndEncodeBack() {
    QFETCH(QByteArray, body);
    for (TextEncoding e : {TextEncoding::Utf16Le, TextEncoding::Utf16Be, TextEncoding::Utf8Mark}) {
        const std::string file = std::string(EncodingMark(e)) + Bytes(body);
        QCOMPARE(DetectEncoding(file, false), e);
        const DecodedText d = DecodeText(file, e);
        // EncodeText adds to the string it is given, so the mark is put in first. Bytes left over
        // at the end, such as half a UTF-16 unit, are in tail and not in text.
        std::string back(EncodingMark(e));
        QVERIFY(EncodeText(d.text, e, back));
        QCOMPARE(Qb(back + d.tail), Qb(file));
    }
}

// The tests run without an application object, so code tested here must not depend on one.
QTEST_APPLESS_MAIN(TestUnicodeFiles)
#include "tst_unicodefiles.moc"

// Reading INI files as the Windows profile functions do, on files edited by hand.

#include <QtTest>
#include <sys/stat.h>

#include "core/AnsiStrings.h"
#include "core/IniFile.h"
#include "core/IniSyntax.h"
#include "CoreSupport.h"
#include <random>

using namespace mizuka;
using testsupport::Bytes;
using testsupport::Qb;

namespace {
// No row stores this text in its file, so getting it back means the key was not found. An empty
// string could not show that, since a key that is present may hold an empty value.
const QByteArray Def = "<default>";
}

// Two tables hold the reading rules, one for ReadString and one for ReadSections; a row gives raw
// file bytes and the exact bytes expected back. readString takes its rows through TIniFile and
// TIniSnapshot, so both must follow the same rules, and the random test holds the section scan
// against ini::LineReader and ini::SectionName. The remaining tests cover paths that cannot be
// read and a file that changes while a TIniFile for it exists. Tests that touch the disk make
// their own temporary folder, so none depends on another.
class TestIniReading : public QObject {
    Q_OBJECT
private slots:
    void readString_data();
    void readString();
    void readSections_data();
    void readSections();
    void sectionScanAgreesWithLines();
    void notAFile();
    void unreadableFile();
    void readsCurrentContent();
};

// The columns are byte arrays, not QString, because rows hold lone lead bytes, NULs and mixed line
// ends that must reach the reader unchanged.
void TestIniReading::readString_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain") << QByteArray("[s]\r\nk=v\r\n") << QByteArray("s") << QByteArray("k")
                           << QByteArray("v");
    QTest::newRow("missing section")
        << QByteArray("[s]\r\nk=v\r\n") << QByteArray("t") << QByteArray("k") << Def;
    QTest::newRow("missing key") << QByteArray("[s]\r\nk=v\r\n") << QByteArray("s")
                                 << QByteArray("j") << Def;
    QTest::newRow("empty file") << QByteArray() << QByteArray("s") << QByteArray("k") << Def;
    // The default stands in only for a key that is not there: "k=" is found and gives an empty
    // string.
    QTest::newRow("present and empty")
        << QByteArray("[s]\r\nk=\r\n") << QByteArray("s") << QByteArray("k") << QByteArray("");
    QTest::newRow("only blanks") << QByteArray("[s]\r\nk= \t \r\n") << QByteArray("s")
                                 << QByteArray("k") << QByteArray("");
    QTest::newRow("names ignore ascii case") << QByteArray("[SeC]\nKEY=v\n") << QByteArray("sec")
                                             << QByteArray("key") << QByteArray("v");
    // 全角 (91 53 8A 70) must not match 91 73 8A 50: 53 and 70 are second bytes there.
    QTest::newRow("second bytes not folded")
        << QByteArray("[\x91\x73\x8A\x50]\nk=v\n") << QByteArray("\x91\x53\x8A\x70")
        << QByteArray("k") << Def;
    // The same double-byte name matches when its bytes are equal, while the ASCII key Postn is
    // still found as postn.
    QTest::newRow("double-byte section")
        << QByteArray("[\x91\x53\x8A\x70]\nPostn=v\n") << QByteArray("\x91\x53\x8A\x70")
        << QByteArray("postn") << QByteArray("v");
    // Blanks go from both sides of the key and of the value; the two spaces inside "v  v" stay.
    QTest::newRow("blanks trimmed") << QByteArray("[s]\n \t k \t = \t v  v \t \n")
                                    << QByteArray("s") << QByteArray("k") << QByteArray("v  v");
    // The ideographic space 81 40 is text, not a blank.
    QTest::newRow("ideographic space kept")
        << QByteArray("[s]\nk=\x81\x40v\x81\x40\n") << QByteArray("s") << QByteArray("k")
        << QByteArray("\x81\x40v\x81\x40");
    // Blanks are trimmed before the quotes come off, so the space after the closing quote does no
    // harm and the spaces inside the quotes survive.
    QTest::newRow("double quotes") << QByteArray("[s]\nk = \" v \" \n") << QByteArray("s")
                                   << QByteArray("k") << QByteArray(" v ");
    QTest::newRow("single quotes")
        << QByteArray("[s]\nk='v'\n") << QByteArray("s") << QByteArray("k") << QByteArray("v");
    // Only the outer pair is taken: ""v"" gives "v" with its inner quotes.
    QTest::newRow("one pair only") << QByteArray("[s]\nk=\"\"v\"\"\n") << QByteArray("s")
                                   << QByteArray("k") << QByteArray("\"v\"");
    // Quotes come off only when the first and the last are the same character.
    QTest::newRow("mixed quotes kept")
        << QByteArray("[s]\nk=\"v'\n") << QByteArray("s") << QByteArray("k") << QByteArray("\"v'");
    // A single quote is both the first and the last character, so a value needs two characters
    // before a pair can be taken off.
    QTest::newRow("lone quote kept")
        << QByteArray("[s]\nk=\"\n") << QByteArray("s") << QByteArray("k") << QByteArray("\"");
    QTest::newRow("comment line") << QByteArray("[s]\n;k=x\n  ;k=y\nk=v\n") << QByteArray("s")
                                  << QByteArray("k") << QByteArray("v");
    QTest::newRow("no inline comment")
        << QByteArray("[s]\nk=v ;c\n") << QByteArray("s") << QByteArray("k") << QByteArray("v ;c");
    // A CR alone ends a line, and the last line counts without any line end.
    QTest::newRow("lone CR") << QByteArray("[s]\rk=v\rj=w") << QByteArray("s") << QByteArray("j")
                             << QByteArray("w");
    QTest::newRow("lone LF") << QByteArray("[s]\nk=v\nj=w") << QByteArray("s") << QByteArray("j")
                             << QByteArray("w");
    // The CR after the LF adds at most a blank line, which ends neither the section nor the
    // search.
    QTest::newRow("mixed line ends") << QByteArray("[s]\r\nk=v\n\rj=w\r") << QByteArray("s")
                                     << QByteArray("j") << QByteArray("w");
    QTest::newRow("section name trimmed")
        << QByteArray("[  s \t]\nk=v\n") << QByteArray("s") << QByteArray("k") << QByteArray("v");
    // The name stops at the first closing bracket; what follows, a second bracket included, is
    // ignored.
    QTest::newRow("text after bracket")
        << QByteArray("[s] junk]\nk=v\n") << QByteArray("s") << QByteArray("k") << QByteArray("v");
    // ゾ is 83 5D: its 5D is not the closing bracket.
    QTest::newRow("key on section line ignored")
        << QByteArray("[s]k=1\nj=2\n") << QByteArray("s") << QByteArray("k") << Def;
    // Text after the bracket is dropped, but the line still opens the section, so j on the next
    // line belongs to s.
    QTest::newRow("key after section line with text")
        << QByteArray("[s]k=1\nj=2\n") << QByteArray("s") << QByteArray("j") << QByteArray("2");
    // The 5D after 83 belongs to that character, so the name runs on to the bracket after b.
    QTest::newRow("zo in section name")
        << QByteArray("[a\x83\x5D b]\nk=v\n") << QByteArray("a\x83\x5D b") << QByteArray("k")
        << QByteArray("v");
    QTest::newRow("first duplicate section")
        << QByteArray("[s]\nk=1\n[S]\nk=2\nj=3\n") << QByteArray("s") << QByteArray("k")
        << QByteArray("1");
    // Sections of the same name are not merged: j stands only under the second [S], so it is not
    // found.
    QTest::newRow("later duplicate section unused")
        << QByteArray("[s]\nk=1\n[S]\nk=2\nj=3\n") << QByteArray("s") << QByteArray("j") << Def;
    // Key names fold ASCII case too, so K=2 is a duplicate of k and the first line wins.
    QTest::newRow("first duplicate key")
        << QByteArray("[s]\nk=1\nK=2\n") << QByteArray("s") << QByteArray("k") << QByteArray("1");
    QTest::newRow("key of other section")
        << QByteArray("[a]\nk=1\n[b]\nj=2\n") << QByteArray("b") << QByteArray("k") << Def;
    QTest::newRow("key before any section")
        << QByteArray("k=1\n[s]\n") << QByteArray("s") << QByteArray("k") << Def;
    QTest::newRow("first equals sign")
        << QByteArray("[s]\nk=a=b\n") << QByteArray("s") << QByteArray("k") << QByteArray("a=b");
    QTest::newRow("key with inner blank") << QByteArray("[s]\nmy key = v\n") << QByteArray("s")
                                          << QByteArray("my key") << QByteArray("v");
    // No buffer size may cut a value: all 3000 bytes come back.
    QTest::newRow("long value whole")
        << QByteArray("[s]\nk=" + QByteArray(3000, 'x') + "\n") << QByteArray("s")
        << QByteArray("k") << QByteArray(3000, 'x');
    // The lengths are given because a QByteArray made from a plain literal stops at its first NUL.
    // The value runs past its NUL to the line end: a, NUL, b make 3 bytes.
    QTest::newRow("nul bytes") << QByteArray("[s]\nk=a\0b\n\0\n", 12) << QByteArray("s")
                               << QByteArray("k") << QByteArray("a\0b", 3);
    QTest::newRow("lone lead byte at end of file")
        << QByteArray("[s]\nk=v\x83") << QByteArray("s") << QByteArray("k") << QByteArray("v\x83");
    // The line end is found before bytes are paired into characters. If 83 took the LF as its
    // second byte, j=w would become part of the value of k.
    QTest::newRow("lone lead byte before line end")
        << QByteArray("[s]\nk=\x83\nj=w\n") << QByteArray("s") << QByteArray("j")
        << QByteArray("w");
    // Inside a line the pairing does apply: 83 5D is one character, the name never closes, and k
    // is left without a section.
    QTest::newRow("lead byte eats bracket")
        << QByteArray("[s\x83]\nk=v\n") << QByteArray("s") << QByteArray("k") << Def;
}

void TestIniReading::readString() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    // DirPath ends with a separator, so file names are appended to it directly.
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    testsupport::WriteFile(path, Bytes(file));
    const TIniFile ini{NativePath(path)};
    QCOMPARE(Qb(ini.ReadString(Bytes(section), Bytes(key), Bytes(Def))), expected);
    // The in-memory reader agrees with the file reader.
    QCOMPARE(Qb(TIniSnapshot(Bytes(file)).ReadString(Bytes(section), Bytes(key), Bytes(Def))),
             expected);
}

void TestIniReading::readSections_data() {
    QTest::addColumn<QByteArray>("file");
    // No name in the rows may hold the byte 7C, or the joined text would no longer tell where a
    // name ends.
    QTest::addColumn<QByteArray>("names"); // joined with '|'
    QTest::newRow("file order, not sorted") << QByteArray("[z]\n[a]\n[m]\n") << QByteArray("z|a|m");
    // [A] repeats [a] and is dropped; the spelling that came first is the one listed.
    QTest::newRow("first duplicate only") << QByteArray("[a]\n[b]\n[A]\n") << QByteArray("a|b");
    {
        // Names of every length up to 17, then each again in capitals: only the first count.
        QByteArray file, again, names;
        // The names are prefixes of one another (a, ab, abc and so on), so a comparison that
        // looked only at a common start would drop too many, and one that missed a letter's case
        // at some length would list too many.
        const QByteArray letters("abcdefghijklmnopq");
        for (int n = 1; n <= letters.size(); ++n) {
            file += "[" + letters.left(n) + "]\n";
            again += "[" + letters.left(n).toUpper() + "]\n";
            names += (n > 1 ? "|" : "") + letters.left(n);
        }
        QTest::newRow("duplicates differing in case, every length") << file + again << names;
    }
    // A section line may start with blanks and carry text after its bracket. "[f" is never closed
    // and the bracket in k=[g] is not the first character, so only c and e remain.
    QTest::newRow("trimmed, comments skipped")
        << QByteArray("[ c ]x\n;[d]\n  [e]\n[f\nk=[g]\n") << QByteArray("c|e");
    QTest::newRow("zo") << QByteArray("[\x83\x5D]\r\n") << QByteArray("\x83\x5D");
    QTest::newRow("none") << QByteArray("k=v\n") << QByteArray();
    QTest::newRow("lone CR") << QByteArray("[a]\r[b]\r") << QByteArray("a|b");
    // 全角 (91 53 8A 70) and 91 73 8A 50 are two names: second bytes are not folded.
    QTest::newRow("double-byte names distinct")
        << QByteArray("[\x91\x53\x8A\x70]\n[\x91\x73\x8A\x50]\n[\x91\x53\x8A\x70]\n")
        << QByteArray("\x91\x53\x8A\x70|\x91\x73\x8A\x50");
    // 83 5B is a character whose second byte is "[": no section starts there.
    QTest::newRow("bracket as second byte")
        << QByteArray("[a]\n\x83[b]\nk=[c]\n") << QByteArray("a");
    // The LF ends the first line although a lead byte stands before it. The bracket on the next
    // line cannot close [a, so only b is a section.
    QTest::newRow("lead byte before line end") << QByteArray("[a\x83\n]\n[b]\n") << QByteArray("b");
    // Bytes pair up from the left. With three 83s the pairs are 83 83 and 83 5D, so the first
    // bracket is text and the name ends at the one after x; with two 83s the bracket is free and
    // closes the name.
    QTest::newRow("odd lead bytes before bracket")
        << QByteArray("[\x83\x83\x83]x]\n[\x83\x83]\n") << QByteArray("\x83\x83\x83]x|\x83\x83");
    // The search for a closing bracket stops at the line end; otherwise [a would run on to the
    // bracket of [c].
    QTest::newRow("lines without bracket") << QByteArray("[a\n[b\n[c]\n[d") << QByteArray("c");
    QTest::newRow("blank lines and tabs")
        << QByteArray("\r\n\t[a]\r\n\r\n [b] \r\n") << QByteArray("a|b");
}

void TestIniReading::readSections() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, names);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    testsupport::WriteFile(path, Bytes(file));
    // The old entry must be gone afterwards: ReadSections replaces the list rather than adding to
    // it.
    std::vector<std::string> list{"stale"};
    TIniFile(NativePath(path)).ReadSections(list);
    QByteArrayList got;
    for (const auto& s : list)
        got << Qb(s);
    QCOMPARE(got.join('|'), names);
}

// The fast section scan must find exactly the section lines that the line-by-line rules
// (used by the writer) find, on any bytes.
void TestIniReading::sectionScanAgreesWithLines() {
    // Few characters, nearly all with a meaning for the syntax, make brackets, line ends and lead
    // bytes meet often in short texts. The braces add no terminating NUL, so sizeof is exactly the
    // number of choices, and the NUL listed last is one of them.
    static const char alphabet[] = {'[', ']', '\n',   '\r',   ' ',    '\t',   'a', 'A',
                                    '=', ';', '\x83', '\x81', '\xE0', '\x5C', '\0'};
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text(std::uniform_int_distribution<int>(0, 60)(rng), ' ');
        for (char& c : text)
            c = alphabet[rng() % sizeof alphabet];
        std::vector<std::string> expected;
        // The expected list is built by the plain way: split into lines, ask SectionName about
        // each, and keep a name unless an earlier one equals it apart from ASCII case.
        ini::LineReader reader(text);
        std::string_view line, term, name;
        while (reader.Next(line, term)) {
            if (!ini::SectionName(line, name)) continue;
            bool seen = false;
            for (const auto& e : expected)
                seen = seen || SameTextAscii(e, name);
            if (!seen) expected.emplace_back(name);
        }
        std::vector<std::string> got;
        TIniSnapshot(text).ReadSections(got);
        // The failing text is shown in hex, since it may hold NULs and bytes that cannot be
        // printed.
        QVERIFY2(got == expected, Qb(text).toHex().constData());
    }
}

void TestIniReading::notAFile() {
    QTemporaryDir dir;
    const std::string d = testsupport::DirPath(dir);
    // A plain open of a FIFO for reading waits until a writer comes. There is none here, so a
    // reader that opened it that way would hang the test.
    QVERIFY(::mkfifo((d + "fifo").c_str(), 0600) == 0);
    // Neither a missing file, a folder nor a FIFO blocks or fails: each reads as missing.
    for (const std::string& path : {d + "missing.ini", d, d + "fifo", d + "missing/x.ini"}) {
        const TIniFile ini{NativePath(path)};
        QCOMPARE(ini.ReadString("s", "k", "def"), std::string("def"));
        std::vector<std::string> list{"stale"};
        ini.ReadSections(list);
        // The list is emptied even when there was nothing to read.
        QVERIFY(list.empty());
    }
}

// A file that is there but may not be opened gives the default, without an exception.
void TestIniReading::unreadableFile() {
    if (testsupport::IsRoot()) QSKIP("root reads files without read permission");
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    testsupport::WriteFile(path, "[s]\nk=v\n");
    ::chmod(path.c_str(), 0);
    QCOMPARE(TIniFile(NativePath(path)).ReadString("s", "k", "def"), std::string("def"));
}

void TestIniReading::readsCurrentContent() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    // The object is made before the file exists and must keep no content between calls. The two
    // versions written below have the same size, so a cache that checked only the size would still
    // answer 1 at the end.
    const TIniFile ini{NativePath(path)};
    QCOMPARE(ini.ReadString("s", "k", "def"), std::string("def"));
    testsupport::WriteFile(path, "[s]\nk=1\n");
    QCOMPARE(ini.ReadString("s", "k", "def"), std::string("1"));
    testsupport::WriteFile(path, "[s]\nk=2\n");
    QCOMPARE(ini.ReadString("s", "k", "def"), std::string("2"));
}

// The guiless main sets up a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestIniReading)
#include "tst_inireading.moc"

// Code-page-932 string helpers, code-page conversion and file names.

#include <QtTest>

#include "core/AnsiStrings.h"
#include "core/CodePage.h"
#include "core/FileNames.h"
#include "core/TextIndex.h"
#include "CoreSupport.h"

using namespace mizuka;
using testsupport::Bytes;
using testsupport::Qb;

// Checks byte-level helpers for code-page-932 text, in which a character takes one or two bytes
// and a second byte can equal an ASCII letter, backslash or bracket, along with conversion to and
// from UTF-8 and a few path helpers. Qt Test runs the private slots in the order declared; a slot
// with a partner ending in _data runs once per row of that partner's table, and QFETCH reads the
// columns by name. The class has no fields, so rows and slots do not depend on each other. AnsiPos
// is first held to fixed positions and then serves as the reference for TTextIndex.
class TestStrings : public QObject {
    Q_OBJECT
private slots:
    void ansiPos_data();
    void ansiPos();
    void textIndexAgreesWithAnsiPos_data();
    void textIndexAgreesWithAnsiPos();
    void lastDelimiter_data();
    void lastDelimiter();
    void caseFolding();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void changeFileExt_data();
    void changeFileExt();
    void extractFilePath();
    void fileExists();
    void executablePath();
};

// Positions count bytes, not characters, and start at 1; 0 means not found. "mail" in "xmailbox"
// is therefore at 2.
void TestStrings::ansiPos_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pos");
    QTest::newRow("plain") << QByteArray("mail") << QByteArray("xmailbox") << 2;
    QTest::newRow("case matters") << QByteArray("example") << QByteArray("Example") << 0;
    // ア is 83 41: its 41 is a second byte, not the letter A.
    QTest::newRow("A in katakana a") << QByteArray("A") << QByteArray("\x83\x41") << 0;
    // The literal is split because a hex escape takes every hex digit that follows: "\x41A" would
    // be one oversized escape. The bytes are 83 41 41, and only the third is a character A.
    QTest::newRow("A after katakana a") << QByteArray("A")
                                        << QByteArray("\x83\x41"
                                                      "A")
                                        << 3;
    // 表 is 95 5C.
    QTest::newRow("backslash in hyou") << QByteArray("\\") << QByteArray("\x95\x5C") << 0;
    QTest::newRow("backslash after hyou") << QByteArray("\\") << QByteArray("\x95\x5C\\") << 3;
    // ャ (83 83) then A: the bytes 83 41 inside are not ア.
    QTest::newRow("a straddling two chars")
        << QByteArray("\x83\x41") << QByteArray("\x83\x83\x41") << 0;
    // A non-counting hit on a second byte, then a counting one a byte later.
    QTest::newRow("resume after second byte")
        << QByteArray("AA") << QByteArray("\x83\x41\x41\x41") << 3;
    // The hit is reported at its lead byte: x is byte 1, 83 is byte 2.
    QTest::newRow("double-byte pattern") << QByteArray("\x83\x41") << QByteArray("x\x83\x41") << 2;
    // A lead byte with nothing after it still counts as a character, so it can be found.
    QTest::newRow("lone lead byte at end") << QByteArray("\x83") << QByteArray("ab\x83") << 3;
    QTest::newRow("pattern past lone lead") << QByteArray("b") << QByteArray("a\x83") << 0;
    // An empty pattern is never found, rather than being found at position 1.
    QTest::newRow("empty pattern") << QByteArray() << QByteArray("abc") << 0;
    QTest::newRow("empty text") << QByteArray("a") << QByteArray() << 0;
    QTest::newRow("pattern longer") << QByteArray("abcd") << QByteArray("abc") << 0;
    QTest::newRow("whole text") << QByteArray("abc") << QByteArray("abc") << 1;
    // The explicit lengths matter: without the 3, QByteArray would stop at the NUL and hold just
    // "a".
    QTest::newRow("nul bytes") << QByteArray("b", 1) << QByteArray("a\0b", 3) << 3;
    // A lead byte before a byte that cannot be a second byte (below 40, 7F, above FC) is a
    // byte of its own, and the byte after it starts a character.
    QTest::newRow("lead byte before '('") << QByteArray("(") << QByteArray("\x81(") << 2;
    QTest::newRow("lead byte before blank") << QByteArray(" x") << QByteArray("\x9F x") << 2;
    QTest::newRow("lead byte before 7F") << QByteArray("\x7F") << QByteArray("\xE0\x7F") << 2;
    // FC is the highest lead byte and FD lies just above the range of second bytes, so the two do
    // not pair and FD is found at 2.
    QTest::newRow("lead byte before FD") << QByteArray("\xFD") << QByteArray("\xFC\xFD") << 2;
}

void TestStrings::ansiPos() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, text);
    QFETCH(int, pos);
    QCOMPARE(AnsiPos(Bytes(pattern), Bytes(text)), pos);
    // The index that a lookup builds over its text answers the same.
    const std::string t = Bytes(text);
    // Occurs gives only yes or no, so it is compared with whether a position was expected; the
    // empty-pattern row expects false here too.
    QCOMPARE(TTextIndex(t).Occurs(Bytes(pattern)), pos != 0);
}

// Every run of bytes of each text, and each with one byte changed, asked of the index
// agrees with AnsiPos. The texts repeat characters, so many suffixes share long
// prefixes, and mix lead bytes whose second bytes are letters and brackets.
void TestStrings::textIndexAgreesWithAnsiPos_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one letter repeated") << QByteArray(40, 'a');
    // アアア... : 83 41 repeated; "A" and "A\x83" occur only on second bytes.
    QTest::newRow("katakana a repeated") << QByteArray("\x83\x41").repeated(20);
    // A, backslash and ] each appear here both as a character of their own and as the second byte
    // of a pair, so an index that ignored character boundaries would give itself away.
    QTest::newRow("second bytes that are letters")
        << QByteArray("A\x83\x41\x41\x83\x83\x41\x95\x5C\\]\x83\x5D]A");
    QTest::newRow("lone lead byte at end") << QByteArray("ab\x83\x41\x83");
    // Nine bytes are written out; the count of 10 also takes in the literal's terminating NUL, so
    // the text ends in a NUL. The split before the last "a" keeps it out of the hex escape.
    QTest::newRow("nul bytes and high bytes") << QByteArray("\0a\xFF\0\xFD\x81\0\xA0" "a", 10);
    QTest::newRow("periodic mixed") << QByteArray("ab\x88\x9F").repeated(12);
}

void TestStrings::textIndexAgreesWithAnsiPos() {
    QFETCH(QByteArray, text);
    const std::string t = Bytes(text);
    const TTextIndex index(t);
    for (std::size_t from = 0; from < t.size(); ++from)
        for (std::size_t len = 1; from + len <= t.size() + 1; ++len) {
            // The inner loop goes one length past the end, where substr returns one byte less than
            // asked. In a text of 5 bytes, from = 3 and len = 3 gives 2 bytes, and the 'x' below
            // brings the name up to 3.
            std::string name = t.substr(from, len);
            if (from + len > t.size()) name += 'x'; // runs past the end
            QCOMPARE(index.Occurs(name), AnsiPos(name, t) != 0);
            // Raising the last byte by one keeps a prefix that may occur and changes only the end:
            // "aaa" becomes "aab". This tests near misses, where the lookup must fail on the final
            // byte.
            name.back() = static_cast<char>(name.back() + 1);
            QCOMPARE(index.Occurs(name), AnsiPos(name, t) != 0);
        }
    // The loops start at length 1 and do not run at all for an empty text, so both empty cases are
    // checked separately.
    QVERIFY(!index.Occurs(""));
    QVERIFY(!TTextIndex("").Occurs("a"));
}

void TestStrings::lastDelimiter_data() {
    QTest::addColumn<QByteArray>("delims");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pos");
    // The result is the 1-based byte of the last delimiter: the first "(" is at 4, the one before
    // "&I" at 7.
    QTest::newRow("caption") << QByteArray("(") << QByteArray("abc(1)(&I)") << 7;
    QTest::newRow("none") << QByteArray("(") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("(") << QByteArray() << 0;
    QTest::newRow("hyou only") << QByteArray("\\") << QByteArray("\x95\x5C") << 0;
    QTest::newRow("before hyou") << QByteArray("\\") << QByteArray("a\\\x95\x5C") << 2;
    // ゾ is 83 5D.
    QTest::newRow("zo") << QByteArray("]") << QByteArray("]\x83\x5D") << 1;
    // The first argument is a set of characters, not a string to find: the last of either is the
    // "/" at 4.
    QTest::newRow("several delimiters") << QByteArray("/.") << QByteArray("a.b/c") << 4;
    QTest::newRow("lone lead byte at end") << QByteArray("/") << QByteArray("a/b\x83") << 2;
    QTest::newRow("katakana a then A") << QByteArray("A") << QByteArray("A\x83\x41") << 1;
    // An ID ending in a lone lead byte, then "(&I)": the "(" is a character of its own.
    QTest::newRow("lone lead byte before '('")
        << QByteArray("(") << QByteArray("alpha-id\x81(&I)") << 10;
    // 81 81 is a valid pair at bytes 3 and 4, which leaves the "(" at 5 a character of its own;
    // joining it to the second 81 would give 2.
    QTest::newRow("two lead bytes pair before '('")
        << QByteArray("(") << QByteArray("a(\x81\x81(") << 5;
    // The 81 cannot pair with "/", so "/" counts at 2. The 5C at byte 4 is the second byte of a
    // pair and must not win, although backslash is among the delimiters.
    QTest::newRow("lead byte before '/' then a pair")
        << QByteArray("/\\") << QByteArray("\x81/\x95\x5C") << 2;
}

void TestStrings::lastDelimiter() {
    QFETCH(QByteArray, delims);
    QFETCH(QByteArray, text);
    QFETCH(int, pos);
    QCOMPARE(LastDelimiter(Bytes(delims), Bytes(text)), pos);
}

void TestStrings::caseFolding() {
    QVERIFY(SameTextAscii("Postn", "POSTN"));
    QVERIFY(!SameTextAscii("Postn", "Posta"));
    QVERIFY(!SameTextAscii("Postn", "Post"));
    // 全角 is 91 53 8A 70; folding its 53 or 70 would make it another name.
    QVERIFY(SameTextAscii("\x91\x53\x8A\x70", "\x91\x53\x8A\x70"));
    // Folding byte by byte would turn 73 into 53 and 70 into 50, making both names 91 53 8A 50 and
    // wrongly equal.
    QVERIFY(!SameTextAscii("\x91\x53\x8A\x70", "\x91\x73\x8A\x50"));
    // The 61 after 83 is a second byte and stays, while the z after the pair is folded, so folding
    // resumes at the next character.
    QCOMPARE(AnsiUpperAscii("ab\x83\x61z"), std::string("AB\x83\x61Z"));
    QCOMPARE(AnsiUpperAscii("a\x83"), std::string("A\x83"));
}

void TestStrings::decode_data() {
    QTest::addColumn<QByteArray>("cp932");
    QTest::addColumn<QString>("text");
    QTest::newRow("zenkaku") << QByteArray("\x91\x53\x8A\x70") << QStringLiteral(u"全角");
    QTest::newRow("half-width katakana")
        << QByteArray("\xB6\xC0\xB6\xC5") << QStringLiteral(u"ｶﾀｶﾅ");
    // The encode rows store both U+301C and U+FF5E as 81 60, so decoding can return only one of
    // them and a round trip may change the character.
    QTest::newRow("wave dash") << QByteArray("\x81\x60") << QStringLiteral(u"～");
    // Controls stay themselves (a known fault of other decoders swaps them).
    QTest::newRow("controls") << QByteArray("\x1A\x1C\x7F") << QStringLiteral(u"\x1A\x1C\x7F");
    QTest::newRow("lone lead byte at end") << QByteArray("a\x83") << QStringLiteral(u"a\uFFFD");
    // Only the lead byte is replaced; the blank after it survives as a character. The literal is
    // split so that "b" is not read as part of the escape \x20.
    QTest::newRow("bad second byte") << QByteArray("\x83\x20"
                                                   "b")
                                     << QStringLiteral(u"\uFFFD b");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestStrings::decode() {
    QFETCH(QByteArray, cp932);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(Cp932ToUtf8(Bytes(cp932))), text);
}

void TestStrings::encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cp932"); // the bytes stored; when refused, those before
    QTest::addColumn<QString>("bad");      // the character refused, empty when stored
    QTest::newRow("kanji and ASCII") << QStringLiteral(u"全角A")
                                     << QByteArray("\x91\x53\x8A\x70"
                                                   "A")
                                     << QString();
    // Encoding stops at the refused character: the "a" before it is returned, the "b" after it is
    // not.
    QTest::newRow("emoji") << QStringLiteral(u"a😀b") << QByteArray("a") << QStringLiteral(u"😀");
    // Characters glibc maps to bytes that read back as another character, or drops.
    QTest::newRow("yen sign") << QStringLiteral(u"\u00A51,000") << QByteArray()
                              << QStringLiteral(u"\u00A5");
    QTest::newRow("overline") << QStringLiteral(u"ab\u203E") << QByteArray("ab")
                              << QStringLiteral(u"\u203E");
    QTest::newRow("tag character")
        << QStringLiteral(u"x\U000E0041") << QByteArray("x") << QStringLiteral(u"\U000E0041");
    QTest::newRow("first refusal wins")
        << QStringLiteral(u"\u00A5é") << QByteArray() << QStringLiteral(u"\u00A5");
    QTest::newRow("refusal after a twin")
        << QStringLiteral(u"\u301Cé") << QByteArray("\x81\x60") << QStringLiteral(u"é");
    QTest::newRow("full-width yen is held")
        << QStringLiteral(u"\uFFE5") << QByteArray("\x81\x8F") << QString();
    QTest::newRow("backslash and tilde stay")
        << QStringLiteral(u"\\~") << QByteArray("\\~") << QString();
    // The JIS forms input methods type are stored as their code-page twins.
    QTest::newRow("JIS twins") << QStringLiteral(u"\u301C\u2016\u2212\u00A2\u00A3\u00AC\u2014")
                               << QByteArray("\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92"
                                             "\x81\xCA\x81\x5C")
                               << QString();
    // These give the same bytes as the row above, so either form of the seven characters is stored
    // alike.
    QTest::newRow("their twins") << QStringLiteral(u"\uFF5E\u2225\uFF0D\uFFE0\uFFE1\uFFE2\u2015")
                                 << QByteArray("\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92"
                                               "\x81\xCA\x81\x5C")
                                 << QString();
    QTest::newRow("NEC and user-defined characters")
        << QStringLiteral(u"\u2460\u3231\uE000") << QByteArray("\x87\x40\x87\x8A\xF0\x40")
        << QString();
}

void TestStrings::encode() {
    QFETCH(QString, text);
    QFETCH(QByteArray, cp932);
    QFETCH(QString, bad);
    const QByteArray utf8 = text.toUtf8();
    const EncodeResult r = Utf8ToCp932(std::string_view(utf8.constData(), utf8.size()));
    QCOMPARE(r.ok, bad.isEmpty());
    QCOMPARE(Qb(r.bytes), cp932);
    QCOMPARE(QString::fromStdString(r.badCharacter), bad);
    // badOffset counts bytes of the UTF-8 input, not of the output. In "refusal after a twin",
    // U+301C takes three bytes in UTF-8 but two in the code page, so the offset must be 3.
    if (!r.ok) QVERIFY(utf8.mid(qsizetype(r.badOffset)).startsWith(bad.toUtf8()));
}

void TestStrings::changeFileExt_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::newRow("no extension") << "/opt/m/mizuka"
                                  << "/opt/m/mizuka.INI";
    QTest::newRow("extension") << "/opt/m/Mizuka.exe"
                               << "/opt/m/Mizuka.INI";
    // Only a dot after the last slash starts an extension; cutting at the dot in "a.b" would lose
    // the file name.
    QTest::newRow("dot in folder") << "/opt/a.b/mizuka"
                                   << "/opt/a.b/mizuka.INI";
    QTest::newRow("colon is text") << "/opt/a:b"
                                   << "/opt/a:b.INI";
    QTest::newRow("two dots") << "/x/a.tar.gz"
                              << "/x/a.tar.INI";
    QTest::newRow("bare name") << "mizuka"
                               << "mizuka.INI";
}

void TestStrings::changeFileExt() {
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(ChangeFileExt(NativePath(path.toStdString()), ".INI").bytes),
             result);
}

// The folder keeps its trailing slash, so a file name can be appended directly, and a bare name
// gives an empty string.
void TestStrings::extractFilePath() {
    QCOMPARE(ExtractFilePath(NativePath("/opt/m/mizuka")).bytes, std::string("/opt/m/"));
    QCOMPARE(ExtractFilePath(NativePath("/mizuka")).bytes, std::string("/"));
    QCOMPARE(ExtractFilePath(NativePath("mizuka")).bytes, std::string());
    // ソ (83 5C) in a folder name is no separator on Linux anyway.
    QCOMPARE(ExtractFilePath(NativePath("/a\x83\x5C/b")).bytes, std::string("/a\x83\x5C/"));
}

void TestStrings::fileExists() {
    QTemporaryDir dir;
    const std::string d = testsupport::DirPath(dir);
    testsupport::WriteFile(d + "f", "x");
    QVERIFY(FileExists(NativePath(d + "f")));
    QVERIFY(!FileExists(NativePath(d + "missing")));
    // A folder exists but is not a file, so the answer is false.
    QVERIFY(!FileExists(NativePath(d)));
    QVERIFY(!FileExists(NativePath("")));
    // Links are followed: the answer depends on the target, true for a link to a file and false
    // for the link to a folder below.
    QVERIFY(::symlink((d + "f").c_str(), (d + "link").c_str()) == 0);
    QVERIFY(FileExists(NativePath(d + "link")));
    QVERIFY(::symlink(d.c_str(), (d + "dirlink").c_str()) == 0);
    QVERIFY(!FileExists(NativePath(d + "dirlink")));
}

void TestStrings::executablePath() {
    QCOMPARE(QString::fromStdString(ExecutablePath().bytes),
             QCoreApplication::applicationFilePath());
}

// This main creates a QCoreApplication without a GUI, which applicationFilePath() in the last test
// needs.
QTEST_GUILESS_MAIN(TestStrings)
#include "tst_strings.moc"

// The password file read piece by piece, against the plain reading of the whole file:
// the names, the encoding, every lookup's values and every section's as the browser's
// match judges them are the same however the file is cut into pieces and however little
// of an undecided file is held.

#include <QtTest>

#include "core/PassFile.h"
#include "core/SectionScan.h"
#include "CoreSupport.h"
#include "Reference.h"

using namespace mizuka;
using testsupport::Bytes;
using testsupport::WriteFile;

namespace {

// The whole file read at once, by the fuzz targets' reference: decoded by its encoding,
// every section line parsed, names listed once ignoring ASCII case.
struct WholeReading {
    TextEncoding encoding;
    ref::Ini ini;
    std::vector<std::string> names;

    explicit WholeReading(const std::string& file) {
        const ref::Enc e = ref::EncodingOf(file, true);
        encoding = static_cast<TextEncoding>(static_cast<int>(e));
        ini = ref::Ini::Parse(ref::DecodeFile(file, e));
        names = ini.SectionNames();
    }

    // The first listed name that occurs in `text`, and its values.
    TFoundSection Find(const std::string& text) const {
        TFoundSection f;
        for (const std::string& name : names)
            if (ref::AnsiPos(name, text) > 0) {
                f.found = true;
                f.name = name;
                f.id = ini.Read(name, "id").value_or("");
                f.pd = ini.Read(name, "pd").value_or("");
                f.other = ini.Read(name, "other").value_or("");
                break;
            }
        return f;
    }
};

// The file's texts to look up: each of its first and last names alone, inside an address,
// with its ASCII letters in the other case, and a text that holds no name.
std::vector<std::string> Lookups(const WholeReading& whole) {
    std::vector<std::string> texts{"no site at all"};
    const std::size_t count = whole.names.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= 4 && i + 4 < count) continue;
        const std::string& n = whole.names[i];
        texts.push_back(n);
        texts.push_back("https://" + n + "/login");
        std::string other = n;
        for (char& c : other)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c ^= 0x20;
        texts.push_back(other);
    }
    return texts;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii)
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

const char* const Sites = "[amazon.co.jp]\r\nid=a\r\npd=1\r\nother=https://amazon.co.jp/\r\n"
                          "[mail]\r\nid=m\r\n";
// みずか銀行 in UTF-8 and in code page 932; ﾏｲ, half-width katakana, is valid UTF-8 in the
// code page (CF B2).
const char* const BankUtf8 = "\xE3\x81\xBF\xE3\x81\x9A\xE3\x81\x8B\xE9\x8A\x80\xE8\xA1\x8C";
const char* const BankCp932 = "\x82\xDD\x82\xB8\x82\xA9\x8B\xE2\x8D\x73";
const char* const Mai = "\xCF\xB2";

} // namespace

class TestStreamedRead : public QObject {
    Q_OBJECT
private slots:
    void asReadWhole_data();
    void asReadWhole();
};

void TestStreamedRead::asReadWhole_data() {
    QTest::addColumn<QByteArray>("file");
    const std::string ascii = Sites;
    const std::string bankU = std::string("[") + BankUtf8 + "]\r\nid=taro\r\npd=" + BankUtf8 + "\r\n";
    const std::string bankC = std::string("[") + BankCp932 + "]\r\nid=taro\r\npd=" + BankCp932 + "\r\n";
    const std::string manyAscii = Repeat("[site]\r\nid=x\r\n", 1) + [] {
        std::string s;
        for (int i = 0; i < 300; ++i)
            s += "[s" + std::to_string(i) + ".example.jp]\r\nid=u" + std::to_string(i) + "\r\n";
        return s;
    }();
    const std::string katakana = std::string("[") + Mai + "]\r\nid=k\r\n";
    auto row = [](const char* name, const std::string& bytes) {
        QTest::newRow(name) << QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    row("empty", "");
    row("ASCII, CR LF", ascii);
    row("ASCII, LF", "[a]\nid=1\n[b]\npd=2\n");
    row("ASCII, CR", "[a]\rid=1\r[b]\rpd=2\r");
    row("ASCII, mixed breaks, no break at the end", "[a]\r\nid=1\n[b]\rpd=2\r\n[c]\nid=3");
    row("UTF-8 mark", "\xEF\xBB\xBF" + bankU + ascii);
    row("UTF-8 mark, a character the code page lacks", "\xEF\xBB\xBF[caf\xC3\xA9]\r\nid=\xF0\x9F\x98\x80\r\n");
    row("UTF-8 mark, ends inside a character", "\xEF\xBB\xBF" + ascii + "[x\xE3\x81");
    row("UTF-8 mark alone", "\xEF\xBB\xBF");
    row("cut mark", "\xEF\xBB");
    row("UTF-16 LE", Utf16(ascii + "[wide]\r\nid=w\r\n", false));
    row("UTF-16 BE", Utf16(ascii + "[wide]\r\nid=w\r\n", true));
    row("UTF-16, a pair of surrogates in a name",
        Utf16("[a", false) + std::string("\x3D\xD8\x00\xDE", 4) + Utf16("]\r\nid=e\r\n", false).substr(2));
    row("UTF-16, a lone high surrogate at the end", Utf16("[z]\r\n[y", false) + std::string("\x3D\xD8", 2));
    row("UTF-16, an odd last byte", Utf16(ascii, false) + "X");
    row("UTF-16 mark alone", "\xFF\xFE");
    row("bare UTF-8 from the first line", bankU + ascii);
    row("bare UTF-8, first line not ASCII late", manyAscii + bankU + "[late]\r\nid=l\r\n");
    row("bare UTF-8 late, then a byte that is not UTF-8",
        manyAscii + bankU + Repeat("[more]\r\n", 50) + "[\x82\xA0]\r\nid=c\r\n");
    row("bare UTF-8, ends inside a character", ascii + bankU + "[x\xE3\x81");
    row("bare UTF-8, a found section's keys past the first line not ASCII",
        std::string("[amazon.co.jp]\r\nid=a\r\npd=") + BankUtf8 + "\r\nother=o\r\n[b]\r\n");
    row("code page 932", bankC + ascii);
    row("code page 932, first line not ASCII late", manyAscii + bankC);
    row("code page 932, ] as a second byte", "[\x83\x5D]\r\nid=zo\r\n[A]\r\n[\x83\x41]\r\n");
    row("half-width katakana pairs only", katakana + ascii);
    row("half-width katakana, then bare UTF-8", katakana + Repeat(katakana, 40) + bankU);
    row("half-width katakana, UTF-8, then not UTF-8",
        katakana + Repeat(katakana, 40) + bankU + Repeat("[q]\r\n", 20) + "\xFF\r\n");
    row("duplicates ignoring case", "[Mail]\r\nid=1\r\n[mail]\r\nid=2\r\n[MAIL]\r\n[box]\r\nid=b\r\n");
    row("duplicates ignoring case, after bare UTF-8", bankU + "[Mail]\r\nid=1\r\n[mail]\r\nid=2\r\n");
    row("blanks, comments and quotes",
        "; note\r\n  [ spaced ]  \r\n id = \" quoted \" \r\npd='p'\r\n[empty]\r\n=x\r\nno key\r\n");
}

void TestStreamedRead::asReadWhole() {
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    const std::string bytes = Bytes(file);
    WriteFile(path, bytes);
    const WholeReading whole(bytes);
    const std::vector<std::string> texts = Lookups(whole);

    // Every cut of a small file, and holds that give up at once, after a few bytes, or
    // as the program does.
    for (std::size_t piece : {1, 2, 3, 4, 5, 7, 16, 100, int(ScanPieceBytes)}) {
        for (std::size_t hold : {0, 3, int(ScanHoldBytes)}) {
            const ScanSizes sizes{piece, hold};
            const QByteArray at = QByteArray::number(qulonglong(piece)) + "/" + QByteArray::number(qulonglong(hold));
            TSiteNames names;
            TextEncoding e;
            QCOMPARE(ScanSectionNames(NativePath(path), MaxPassFileBytes, names, e, sizes), ReadStatus::Ok);
            std::vector<std::string> listed;
            for (std::size_t i = 0; i < names.size(); ++i)
                listed.emplace_back(names[i]);
            QVERIFY2(listed == whole.names, at);
            QVERIFY2(e == whole.encoding, at);
            for (const std::string& text : texts) {
                TFoundSection found;
                const auto occurs = [&](std::string_view name, TextEncoding) {
                    return ref::AnsiPos(name, text) > 0;
                };
                QCOMPARE(ScanFirstSection(NativePath(path), MaxPassFileBytes, occurs, found, e, sizes),
                         ReadStatus::Ok);
                const TFoundSection want = whole.Find(text);
                QVERIFY2(found.found == want.found && found.name == want.name, at + " " + text.c_str());
                QVERIFY2(found.id == want.id && found.pd == want.pd && found.other == want.other, at);
                QVERIFY2(e == whole.encoding, at);

                // Every section with its values judged: taken by the same rule, flagged when
                // one passed by has an ID.
                const auto judge = [&](const TFoundSection& s, TextEncoding) {
                    return ref::AnsiPos(s.name, text) > 0 ? SectionVerdict::Take
                           : !s.id.empty()               ? SectionVerdict::Flag
                                                         : SectionVerdict::Pass;
                };
                bool flagged = false;
                QCOMPARE(ScanSections(NativePath(path), MaxPassFileBytes, judge, found, flagged, e, sizes),
                         ReadStatus::Ok);
                bool wantFlag = false;
                for (const std::string& name : whole.names) {
                    if (name == want.name) break;
                    wantFlag = wantFlag || !whole.ini.Read(name, "id").value_or("").empty();
                }
                QVERIFY2(found.name == want.name && found.id == want.id && found.pd == want.pd &&
                             found.other == want.other && flagged == wantFlag,
                         at + " sections " + text.c_str());
            }
        }
    }

    // The reader the program uses: the list, findSite and the reads by name.
    passFile pf(path, NativePath("/"));
    std::vector<std::string> sites;
    QVERIFY(pf.readSites(sites));
    QVERIFY(sites == whole.names);
    QVERIFY(pf.Encoding() == whole.encoding);
    for (const std::string& text : texts)
        QCOMPARE(pf.findSite(text), whole.Find(text).name);
    for (const std::string& name : whole.names) {
        QCOMPARE(pf.readId(name), whole.ini.Read(name, "id").value_or(""));
        QCOMPARE(pf.readPd(name), whole.ini.Read(name, "pd").value_or(""));
        QCOMPARE(pf.readOther(name), whole.ini.Read(name, "other").value_or(""));
    }
}

QTEST_APPLESS_MAIN(TestStreamedRead)
#include "tst_streamedread.moc"

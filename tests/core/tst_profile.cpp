// The profile table, loading with defaults and the password-file rule, and saving.

#include <QtTest>
#include <set>
#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

using namespace mizuka;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::Cp932;

namespace {

// Copies the values out in table-row order, the same array form SaveProfile takes, so a loaded
// profile can be compared with the saved array or handed straight back for another save.
std::array<std::string, ProfileRowCount> Values(const Profile& p) {
    std::array<std::string, ProfileRowCount> v;
    for (int i = 0; i < ProfileRowCount; ++i)
        v[i] = ProfileValue(p, i);
    return v;
}

// A portable copy in /opt/mizuka/bin.
ProfileLocation At(const std::string& profile) {
    // The last path is the folder an empty Pfile falls back to. It keeps its trailing slash, as
    // password.dat is appended to it: /opt/mizuka/bin/ gives /opt/mizuka/bin/password.dat. The
    // folder need not exist for these tests.
    return {false, NativePath(profile), NativePath("/opt/mizuka/bin/")};
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
private slots:
    void table();
    void fixedTextsAsBytes();
    void valuesMapToRecords();
    void fileName();
    void defaultsWithoutFile();
    void loads_data();
    void loads();
    void passwordFallback_data();
    void passwordFallback();
    void saveCreatesAll();
    void saveKeepsOtherLines();
    void saveRefusesLineBreakWritingNothing();
    void romajiSection_data();
    void romajiSection();
};

void TestProfile::table() {
    // Row: section, key, default, as typed in UTF-8.
    struct Row {
        const char16_t *section, *key, *def;
    };
    const Row rows[ProfileRowCount] = {
        {u"全角", u"Postn", u"郵便番号"},
        {u"全角", u"Todou", u"都道府県"},
        {u"全角", u"Kushi", u"区／市"},
        {u"全角", u"Machi", u"町"},
        {u"全角", u"Mansh", u"マンション"},
        {u"全角", u"Seinm", u"姓名"},
        {u"全角", u"Namem", u"名前"},
        {u"ふりがな", u"Postn", u"ゆうびんばんごう"},
        {u"ふりがな", u"Todou", u"とどうふけん"},
        {u"ふりがな", u"Kushi", u"く／し"},
        {u"ふりがな", u"Machi", u"まち"},
        {u"ふりがな", u"Mansh", u"まんしょん"},
        {u"ふりがな", u"Seinm", u"せいめい"},
        {u"ふりがな", u"Namem", u"なまえ"},
        {u"ｶﾀｶﾅ", u"Postn", u"ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ"},
        {u"ｶﾀｶﾅ", u"Todou", u"ﾄﾄﾞｳﾌｹﾝ"},
        {u"ｶﾀｶﾅ", u"Kushi", u"ｸ／ｼ"},
        {u"ｶﾀｶﾅ", u"Machi", u"ﾏﾁ"},
        {u"ｶﾀｶﾅ", u"Mansh", u"ﾏﾝｼｮﾝ"},
        {u"ｶﾀｶﾅ", u"Seinm", u"ｾｲﾒｲ"},
        {u"ｶﾀｶﾅ", u"Namem", u"ﾅﾏｴ"},
        {u"連絡", u"Telpo", u"電話番号"},
        {u"連絡", u"Keipo", u"携帯番号"},
        {u"連絡", u"Emai1", u"E-mail1"},
        {u"連絡", u"Emai2", u"E-mail2"},
        {u"連絡", u"Url11", u"//URL"},
        {u"連絡", u"Other", u"Other"},
        {u"連絡", u"Pfile", u"Pfile"},
        {u"会社", u"Panynam", u"会社名"},
        {u"会社", u"Postnam", u"部署名"},
        {u"会社", u"Sectnam", u"課名"},
        {u"会社", u"Telnumb", u"電話番号"},
        {u"会社", u"Faxnumb", u"FAX"},
        {u"会社", u"Email7", u"E-mail"},
        {u"会社", u"Url777", u"//URL"},
        {u"ローマ字", u"Seinm", u""},
        {u"ローマ字", u"Namem", u""},
    };
    const auto& t = ProfileTable();
    for (int i = 0; i < ProfileRowCount; ++i) {
        const QByteArray where = "row " + QByteArray::number(i + 1);
        QVERIFY2(t[i].section == Cp932(rows[i].section), where);
        QVERIFY2(t[i].key == Cp932(rows[i].key), where);
        QVERIFY2(t[i].defaultValue == Cp932(rows[i].def), where);
    }
}

// The core writes its Japanese texts as they read; these are the bytes that reach the
// profile file and the error box.
void TestProfile::fixedTextsAsBytes() {
    const auto& t = ProfileTable();
    const struct {
        std::string text, bytes;
    } cases[] = {
        {t[0].section, "\x91\x53\x8A\x70"},                      // 全角
        {t[7].section, "\x82\xD3\x82\xE8\x82\xAA\x82\xC8"},      // ふりがな
        {t[14].section, "\xB6\xC0\xB6\xC5"},                     // ｶﾀｶﾅ
        {t[21].section, "\x98\x41\x97\x8D"},                     // 連絡
        {t[28].section, "\x89\xEF\x8E\xD0"},                     // 会社
        {t[35].section, "\x83\x8D\x81\x5B\x83\x7D\x8E\x9A"},     // ローマ字
        {t[0].defaultValue, "\x97\x58\x95\xD6\x94\xD4\x8D\x86"}, // 郵便番号
        // The stroke is the full-width solidus 81 5E; the katakana are single bytes.
        {t[2].defaultValue, "\x8B\xE6\x81\x5E\x8E\x73"},
        {t[14].defaultValue, "\xD5\xB3\xCB\xDE\xDD\xCA\xDE\xDD\xBA\xDE\xB3"},
        {t[16].defaultValue, "\xB8\x81\x5E\xBC"},
        {t[7].defaultValue,
         "\x82\xE4\x82\xA4\x82\xD1\x82\xF1\x82\xCE\x82\xF1\x82\xB2\x82\xA4"}, // ゆうびんばんごう
        {CannotWriteError(NativePath("/p")).Message(),
         "/p" + testsupport::CannotWrite}, // " に書き込めません"
        {LineBreakRefusal(NativePath("/p"), "v").Message(),
         "/p: v\x82\xCC\x92\x6C\x82\xC9\x89\xFC\x8D\x73\x82\xF0\x8A\xDC\x82\xDF\x82\xE9"
         "\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"},
    };
    for (const auto& c : cases)
        QCOMPARE(c.text, c.bytes);
}

void TestProfile::valuesMapToRecords() {
    Profile p;
    std::set<const std::string*> seen;
    for (int i = 0; i < ProfileRowCount; ++i)
        seen.insert(&ProfileValue(p, i));
    QCOMPARE(int(seen.size()), ProfileRowCount);
    QCOMPARE(&ProfileValue(p, 0), &p.FullWidth.PostNum);
    QCOMPARE(&ProfileValue(p, 6), &p.FullWidth.Name);
    QCOMPARE(&ProfileValue(p, 7), &p.Furigana.PostNum);
    QCOMPARE(&ProfileValue(p, 16), &p.Katakana.KuOrShi);
    QCOMPARE(&ProfileValue(p, 21), &p.FContact.Telnumb);
    QCOMPARE(&ProfileValue(p, 27), &p.FContact.Pfile);
    QCOMPARE(&ProfileValue(p, 28), &p.FCompany.Panynam);
    QCOMPARE(&ProfileValue(p, 34), &p.FCompany.Url);
    QCOMPARE(&ProfileValue(p, 35), &p.FRomaji.Seiname);
    QCOMPARE(&ProfileValue(p, 36), &p.FRomaji.Name);
}

void TestProfile::fileName() {
    QCOMPARE(ProfileFileName(NativePath("/opt/m/mizuka")).bytes, std::string("/opt/m/mizuka.INI"));
    // An existing extension is replaced, not added to, and the letter case of the base name stays.
    QCOMPARE(ProfileFileName(NativePath("/opt/m/Mizuka.exe")).bytes,
             std::string("/opt/m/Mizuka.INI"));
    // The dot in the folder m.d must not be taken for the start of an extension, or the result
    // would be cut to /opt/m.INI.
    QCOMPARE(ProfileFileName(NativePath("/opt/m.d/other")).bytes,
             std::string("/opt/m.d/other.INI"));
}

void TestProfile::defaultsWithoutFile() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    const Profile p = LoadProfile(At(path));
    for (int i = 0; i < ProfileRowCount; ++i)
        QCOMPARE(ProfileValue(p, i), std::string(ProfileTable()[i].defaultValue));
    // A file without the key gives the table default, the plain text "Pfile". The password.dat
    // fallback belongs to a key that is present but empty.
    QCOMPARE(p.FContact.Pfile, std::string("Pfile"));
    // Loading must not create the profile as a side effect.
    QVERIFY(QDir(dir.path()).isEmpty());
}

// The folder is a file-system name (UTF-8); the fallback becomes code-page-932 text,
// which the settings window shows and a save writes. It must name the same file again:
// where the code page cannot hold the folder exactly, the bare name does.
void TestProfile::passwordFallback_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ASCII folder") << QByteArray("/opt/mizuka/bin/")
                                  << QByteArray("/opt/mizuka/bin/password.dat");
    // The 18 UTF-8 bytes of the folder name become 12 in the code page. Some second bytes, such as
    // 5F and 5B, have ASCII values, so the converted text cannot be split or checked byte by byte
    // as if it were ASCII.
    QTest::newRow("Japanese folder")
        << QByteArray("/opt/\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83"
                      "\x89/") // ダウンロード
        << QByteArray("/opt/\x83\x5F\x83\x45\x83\x93\x83\x8D\x81\x5B\x83\x68/password.dat");
    QTest::newRow("installed copy's folder") << QByteArray("/home/u/.config/mizuka/")
                                             << QByteArray("/home/u/.config/mizuka/password.dat");
    QTest::newRow("é: not in the code page") << QByteArray("/home/jos\xC3\xA9/")
                                             << QByteArray("password.dat");
    // Converting without an error is not enough. The yen sign ends up as byte 5C, which reads back
    // as a backslash and so names a different folder; comparing the round trip with the original
    // finds this.
    QTest::newRow("yen sign: comes back as a backslash")
        << QByteArray("/home/\xC2\xA5/") << QByteArray("password.dat");
    QTest::newRow("wave dash: comes back as the full-width tilde")
        << QByteArray("/home/\xE3\x80\x9C/") << QByteArray("password.dat");
    // FF and FE never occur in UTF-8, so there is no text to convert and the bare name is used.
    QTest::newRow("not UTF-8") << QByteArray("/home/\xFF\xFE/") << QByteArray("password.dat");
    // Three bytes of UTF-8 are one character here and must come out as the single byte B1, not as
    // three separate characters.
    QTest::newRow("UTF-8 that reads as half-width katakana")
        << QByteArray("/home/\xEF\xBD\xB1/") // ｱ U+FF71, bytes EF BD B1
        << QByteArray("/home/\xB1/password.dat");
}

void TestProfile::passwordFallback() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    // The key is there with nothing after the equals sign, which is what triggers the fallback.
    // The section name is written in code-page bytes, as the loader looks it up in that form.
    testsupport::WriteFile(path, "[\x98\x41\x97\x8D]\r\nPfile=\r\n");
    const Profile p =
        LoadProfile({false, NativePath(path), NativePath(testsupport::Bytes(folder))});
    QCOMPARE(testsupport::Qb(p.FContact.Pfile), expected);
}

void TestProfile::loads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("expected");
    // 連絡 98 41 97 8D, ｶﾀｶﾅ B6 C0 B6 C5, 全角 91 53 8A 70
    const QByteArray renraku = "[\x98\x41\x97\x8D]\r\n";
    // Row 27 is Pfile. This row and the next two cover its three states: empty gives the fallback
    // path, absent gives the default, and filled is kept as it stands.
    QTest::newRow("empty Pfile: exe folder") << renraku + "Pfile=\r\n"
                                             << 27 << QByteArray("/opt/mizuka/bin/password.dat");
    QTest::newRow("no Pfile key") << renraku + "Telpo=1\r\n" << 27 << QByteArray("Pfile");
    QTest::newRow("Pfile kept") << renraku + "Pfile=/home/u/pw.dat\r\n"
                                << 27 << QByteArray("/home/u/pw.dat");
    // An empty value counts as set, so it does not turn into the default 電話番号. Pfile is empty as
    // well, to show that its fallback does not spill over to row 21.
    QTest::newRow("empty Telpo stays empty") << renraku + "Telpo=\r\nPfile=\r\n"
                                             << 21 << QByteArray();
    // A section that is absent works like an absent key: row 14 gets its default although the file
    // has a Postn under another section.
    QTest::newRow("missing katakana section")
        << QByteArray("[\x91\x53\x8A\x70]\r\nPostn=123\r\n") << 14
        << QByteArray("\xD5\xB3\xCB\xDE\xDD\xCA\xDE\xDD\xBA\xDE\xB3");
    QTest::newRow("full-width value")
        << QByteArray("[\x91\x53\x8A\x70]\r\nPostn=123\r\n") << 0 << QByteArray("123");
    // Postn occurs in three sections, so a lookup must use section and key together. The value "k"
    // belongs to row 14, and row 0 still gets its default.
    QTest::newRow("same key, other section") << QByteArray("[\xB6\xC0\xB6\xC5]\r\nPostn=k\r\n") << 0
                                             << QByteArray("\x97\x58\x95\xD6\x94\xD4\x8D\x86");
    // 3000 bytes must come back uncut, whatever buffer the reader works with.
    QTest::newRow("long value whole") << renraku + "Other=" + QByteArray(3000, 'o') + "\r\n"
                                      << 26 << QByteArray(3000, 'o');
}

void TestProfile::loads() {
    QFETCH(QByteArray, file);
    QFETCH(int, row);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    WriteFile(path, testsupport::Bytes(file));
    const Profile p = LoadProfile(At(path));
    QCOMPARE(testsupport::Qb(ProfileValue(p, row)), expected);
    // Defaults and the fallback exist in memory alone; loading leaves the bytes on disk as they
    // were.
    QCOMPARE(ReadFile(path), testsupport::Bytes(file));
}

void TestProfile::saveCreatesAll() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    std::array<std::string, ProfileRowCount> values;
    for (int i = 0; i < ProfileRowCount; ++i)
        values[i] = "v" + std::to_string(i + 1);
    values[27] = "";        // cPfile saved empty
    values[3] = " quoted "; // survives its blanks
    SaveProfile(NativePath(path), values);

    std::vector<std::string> sections;
    TIniFile(NativePath(path)).ReadSections(sections);
    const std::vector<std::string> expected = {
        "\x91\x53\x8A\x70", "\x82\xD3\x82\xE8\x82\xAA\x82\xC8",
        "\xB6\xC0\xB6\xC5", "\x98\x41\x97\x8D",
        "\x89\xEF\x8E\xD0", "\x83\x8D\x81\x5B\x83\x7D\x8E\x9A"};
    QVERIFY(sections == expected);
    const std::string bytes = ReadFile(path);
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '='), std::ptrdiff_t(ProfileRowCount));
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '\n'), std::ptrdiff_t(ProfileRowCount + 6));

    const Profile p = LoadProfile(At(path));
    values[27] = "/opt/mizuka/bin/password.dat";
    QVERIFY(Values(p) == values);

    // Saving the same values again leaves the file alone.
    struct stat before {
    }, after{};
    ::stat(path.c_str(), &before);
    values[27] = "";
    SaveProfile(NativePath(path), values);
    ::stat(path.c_str(), &after);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(ReadFile(path), bytes);
}

void TestProfile::saveKeepsOtherLines() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    // 連絡 with a comment, an unknown key and an unknown section.
    const std::string before = "; mine\r\n[\x98\x41\x97\x8D]\r\nTelpo = 03\r\nExtra=x\r\n\r\n"
                               "[Unknown]\r\nA=1\r\n";
    WriteFile(path, before);
    Profile p = LoadProfile(At(path));
    // Keinumb is row 22, stored under the key Keipo, which the file does not have yet.
    p.FContact.Keinumb = "090";
    SaveProfile(NativePath(path), Values(p));
    const std::string after = ReadFile(path);
    // Searching backwards from position 0 tests for a prefix. The unchanged Telpo line keeps its
    // spaces around the equals sign, and Keipo goes after the section's last line, before the
    // blank line that ends it.
    QVERIFY(after.rfind("; mine\r\n[\x98\x41\x97\x8D]\r\nTelpo = 03\r\nExtra=x\r\nKeipo=090\r\n",
                        0) == 0);
    // The blank line still stands before [Unknown], and the sections the file lacked are added
    // after it, at the end.
    QVERIFY(after.find("\r\n\r\n[Unknown]\r\nA=1\r\n[") != std::string::npos);
    QCOMPARE(LoadProfile(At(path)).FContact.Keinumb, std::string("090"));
}

void TestProfile::saveRefusesLineBreakWritingNothing() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    WriteFile(path, "[\x98\x41\x97\x8D]\r\nTelpo=1\r\n");
    std::array<std::string, ProfileRowCount> values;
    // The bad value sits in the last row, and the empty values before it would already change
    // Telpo=1 if rows were written as they are checked. The untouched file shows that all values
    // are checked before anything is written.
    values[34] = "a\r\nb";
    QVERIFY_THROWS_EXCEPTION(Exception, SaveProfile(NativePath(path), values));
    QCOMPARE(ReadFile(path), std::string("[\x98\x41\x97\x8D]\r\nTelpo=1\r\n"));
}

// The section ローマ字 came later: a profile without it loads, with both spellings empty,
// and a save leaves it out while they are empty, so the file stays as the versions
// before it wrote it (they read only their five sections and keep the rest).
void TestProfile::romajiSection_data() {
    QTest::addColumn<QByteArray>("held");   // the section in the file before the save
    QTest::addColumn<QByteArray>("family"); // the spellings saved
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("after"); // the section in the file after it
    const QByteArray roma = "[\x83\x8D\x81\x5B\x83\x7D\x8E\x9A]\r\n"; // [ローマ字]
    QTest::newRow("old profile, spellings empty")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("family name set")
        << QByteArray() << QByteArray("MATSUURA") << QByteArray() << roma + "Seinm=MATSUURA\r\n";
    QTest::newRow("given name set")
        << QByteArray() << QByteArray() << QByteArray("YUUKO") << roma + "Namem=YUUKO\r\n";
    QTest::newRow("both set") << QByteArray() << QByteArray("MATSUURA") << QByteArray("YUUKO")
                              << roma + "Seinm=MATSUURA\r\nNamem=YUUKO\r\n";
    QTest::newRow("emptied: the key stays, empty")
        << roma + "Seinm=MATSUURA\r\n"
        << QByteArray() << QByteArray() << roma + "Seinm=\r\n";
    QTest::newRow("a key added to the section") << roma + "Namem=YUKO\r\n"
                                                << QByteArray("MATSUURA") << QByteArray("YUKO")
                                                << roma + "Namem=YUKO\r\nSeinm=MATSUURA\r\n";
}

void TestProfile::romajiSection() {
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, family);
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    // Every key of the five sections, as a save of the defaults writes them, and a
    // section Mizuka does not know.
    std::string before;
    const auto& table = ProfileTable();
    for (int i = 0; i < ProfileRowCount; ++i) {
        if (table[i].optional) continue;
        if (i == 0 || table[i - 1].section != table[i].section)
            before += "[" + table[i].section + "]\r\n";
        before += table[i].key + "=" + table[i].defaultValue + "\r\n";
    }
    before += "[Unknown]\r\nA=1\r\n";
    WriteFile(path, before + testsupport::Bytes(held));
    Profile p = LoadProfile(At(path));
    if (held.isEmpty()) {
        QCOMPARE(p.FRomaji.Seiname, std::string());
        QCOMPARE(p.FRomaji.Name, std::string());
        QCOMPARE(p.FCompany.Url, std::string("//URL"));
    }
    p.FRomaji.Seiname = testsupport::Bytes(family);
    p.FRomaji.Name = testsupport::Bytes(given);
    SaveProfile(NativePath(path), Values(p));
    QCOMPARE(testsupport::Qb(ReadFile(path)), testsupport::Qb(before) + after);
    const Profile read = LoadProfile(At(path));
    QCOMPARE(testsupport::Qb(read.FRomaji.Seiname), family);
    QCOMPARE(testsupport::Qb(read.FRomaji.Name), given);
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"

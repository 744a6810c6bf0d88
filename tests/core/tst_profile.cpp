// The profile table, loading with defaults and the password-file rule, and saving.

#include <QtTest>
#include <set>
#include <sys/stat.h>

#include "CodePage.h"
#include "CoreSupport.h"
#include "Exception.h"
#include "IniFile.h"
#include "Profile.h"
#include "ProfileLocation.h"

using namespace mizuka;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::Cp932;

namespace {

std::array<std::string, ProfileRowCount> Values(const Profile& p) {
    std::array<std::string, ProfileRowCount> v;
    for (int i = 0; i < ProfileRowCount; ++i)
        v[i] = ProfileValue(p, i);
    return v;
}

// A portable copy in /opt/mizuka/bin.
ProfileLocation At(const std::string& profile) {
    return {false, profile, "/opt/mizuka/bin/"};
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
private slots:
    void table();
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
};

void TestProfile::table() {
    // Row: section, key, default, settings edit, as typed in UTF-8.
    struct Row {
        const char16_t *section, *key, *def, *edit;
    };
    const Row rows[ProfileRowCount] = {
        {u"全角", u"Postn", u"郵便番号", u"zPostNum"},
        {u"全角", u"Todou", u"都道府県", u"zTodoufu"},
        {u"全角", u"Kushi", u"区／市", u"zKuOrShi"},
        {u"全角", u"Machi", u"町", u"zMachi"},
        {u"全角", u"Mansh", u"マンション", u"zManson"},
        {u"全角", u"Seinm", u"姓名", u"zSeiname"},
        {u"全角", u"Namem", u"名前", u"zName"},
        {u"ふりがな", u"Postn", u"ゆうびんばんごう", u"fPostNum"},
        {u"ふりがな", u"Todou", u"とどうふけん", u"fTodoufu"},
        {u"ふりがな", u"Kushi", u"く／し", u"fKuOrShi"},
        {u"ふりがな", u"Machi", u"まち", u"fMachi"},
        {u"ふりがな", u"Mansh", u"まんしょん", u"fManson"},
        {u"ふりがな", u"Seinm", u"せいめい", u"fSeiname"},
        {u"ふりがな", u"Namem", u"なまえ", u"fName"},
        {u"ｶﾀｶﾅ", u"Postn", u"ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ", u"kPostNum"},
        {u"ｶﾀｶﾅ", u"Todou", u"ﾄﾄﾞｳﾌｹﾝ", u"kTodoufu"},
        {u"ｶﾀｶﾅ", u"Kushi", u"ｸ／ｼ", u"kKuOrShi"},
        {u"ｶﾀｶﾅ", u"Machi", u"ﾏﾁ", u"kMachi"},
        {u"ｶﾀｶﾅ", u"Mansh", u"ﾏﾝｼｮﾝ", u"kManson"},
        {u"ｶﾀｶﾅ", u"Seinm", u"ｾｲﾒｲ", u"kSeiname"},
        {u"ｶﾀｶﾅ", u"Namem", u"ﾅﾏｴ", u"kName"},
        {u"連絡", u"Telpo", u"電話番号", u"cTelnumb"},
        {u"連絡", u"Keipo", u"携帯番号", u"cKeinumb"},
        {u"連絡", u"Emai1", u"E-mail1", u"cEmain1"},
        {u"連絡", u"Emai2", u"E-mail2", u"cEmain2"},
        {u"連絡", u"Url11", u"//URL", u"cUrl"},
        {u"連絡", u"Other", u"Other", u"cOther"},
        {u"連絡", u"Pfile", u"Pfile", u"cPfile"},
        {u"会社", u"Panynam", u"会社名", u"mPanynam"},
        {u"会社", u"Postnam", u"部署名", u"mPostnam"},
        {u"会社", u"Sectnam", u"課名", u"mSectnam"},
        {u"会社", u"Telnumb", u"電話番号", u"mTelnumb"},
        {u"会社", u"Faxnumb", u"FAX", u"mFaxnumb"},
        {u"会社", u"Email7", u"E-mail", u"mEmail"},
        {u"会社", u"Url777", u"//URL", u"mUrl"},
    };
    const auto& t = ProfileTable();
    for (int i = 0; i < ProfileRowCount; ++i) {
        const QByteArray where = "row " + QByteArray::number(i + 1);
        QVERIFY2(t[i].section == Cp932(rows[i].section), where);
        QVERIFY2(t[i].key == Cp932(rows[i].key), where);
        QVERIFY2(t[i].defaultValue == Cp932(rows[i].def), where);
        QVERIFY2(t[i].edit == Cp932(rows[i].edit), where);
    }
    // The stroke is the full-width solidus 81 5E; the katakana are single bytes.
    QCOMPARE(std::string(t[2].defaultValue), std::string("\x8B\xE6\x81\x5E\x8E\x73"));
    QCOMPARE(std::string(t[14].defaultValue),
             std::string("\xD5\xB3\xCB\xDE\xDD\xCA\xDE\xDD\xBA\xDE\xB3"));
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
}

void TestProfile::fileName() {
    QCOMPARE(ProfileFileName("/opt/m/mizuka"), std::string("/opt/m/mizuka.INI"));
    QCOMPARE(ProfileFileName("/opt/m/Mizuka.exe"), std::string("/opt/m/Mizuka.INI"));
    QCOMPARE(ProfileFileName("/opt/m.d/other"), std::string("/opt/m.d/other.INI"));
}

void TestProfile::defaultsWithoutFile() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    const Profile p = LoadProfile(At(path));
    for (int i = 0; i < ProfileRowCount; ++i)
        QCOMPARE(ProfileValue(p, i), std::string(ProfileTable()[i].defaultValue));
    QCOMPARE(p.FContact.Pfile, std::string("Pfile"));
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
    QTest::newRow("Japanese folder")
        << QByteArray("/opt/\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83"
                      "\x89/") // ダウンロード
        << QByteArray("/opt/\x83\x5F\x83\x45\x83\x93\x83\x8D\x81\x5B\x83\x68/password.dat");
    QTest::newRow("installed copy's folder") << QByteArray("/home/u/.config/mizuka/")
                                             << QByteArray("/home/u/.config/mizuka/password.dat");
    QTest::newRow("é: not in the code page") << QByteArray("/home/jos\xC3\xA9/")
                                             << QByteArray("password.dat");
    QTest::newRow("yen sign: comes back as a backslash")
        << QByteArray("/home/\xC2\xA5/") << QByteArray("password.dat");
    QTest::newRow("wave dash: comes back as the full-width tilde")
        << QByteArray("/home/\xE3\x80\x9C/") << QByteArray("password.dat");
    QTest::newRow("not UTF-8") << QByteArray("/home/\xFF\xFE/") << QByteArray("password.dat");
    QTest::newRow("UTF-8 that reads as half-width katakana")
        << QByteArray("/home/\xEF\xBD\xB1/") // ｱ U+FF71, bytes EF BD B1
        << QByteArray("/home/\xB1/password.dat");
}

void TestProfile::passwordFallback() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    testsupport::WriteFile(path, "[\x98\x41\x97\x8D]\r\nPfile=\r\n");
    const Profile p = LoadProfile({false, path, testsupport::Bytes(folder)});
    QCOMPARE(testsupport::Qb(p.FContact.Pfile), expected);
}

void TestProfile::loads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("expected");
    // 連絡 98 41 97 8D, ｶﾀｶﾅ B6 C0 B6 C5, 全角 91 53 8A 70
    const QByteArray renraku = "[\x98\x41\x97\x8D]\r\n";
    QTest::newRow("empty Pfile: exe folder") << renraku + "Pfile=\r\n"
                                             << 27 << QByteArray("/opt/mizuka/bin/password.dat");
    QTest::newRow("no Pfile key") << renraku + "Telpo=1\r\n" << 27 << QByteArray("Pfile");
    QTest::newRow("Pfile kept") << renraku + "Pfile=/home/u/pw.dat\r\n"
                                << 27 << QByteArray("/home/u/pw.dat");
    QTest::newRow("empty Telpo stays empty") << renraku + "Telpo=\r\nPfile=\r\n"
                                             << 21 << QByteArray();
    QTest::newRow("missing katakana section")
        << QByteArray("[\x91\x53\x8A\x70]\r\nPostn=123\r\n") << 14
        << QByteArray("\xD5\xB3\xCB\xDE\xDD\xCA\xDE\xDD\xBA\xDE\xB3");
    QTest::newRow("full-width value")
        << QByteArray("[\x91\x53\x8A\x70]\r\nPostn=123\r\n") << 0 << QByteArray("123");
    QTest::newRow("same key, other section") << QByteArray("[\xB6\xC0\xB6\xC5]\r\nPostn=k\r\n") << 0
                                             << QByteArray("\x97\x58\x95\xD6\x94\xD4\x8D\x86");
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
    SaveProfile(path, values);

    std::vector<std::string> sections;
    TIniFile(path).ReadSections(sections);
    const std::vector<std::string> expected = {
        "\x91\x53\x8A\x70", "\x82\xD3\x82\xE8\x82\xAA\x82\xC8", "\xB6\xC0\xB6\xC5",
        "\x98\x41\x97\x8D", "\x89\xEF\x8E\xD0"};
    QVERIFY(sections == expected);
    const std::string bytes = ReadFile(path);
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '='), std::ptrdiff_t(ProfileRowCount));
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '\n'), std::ptrdiff_t(ProfileRowCount + 5));

    const Profile p = LoadProfile(At(path));
    values[27] = "/opt/mizuka/bin/password.dat";
    QVERIFY(Values(p) == values);

    // Saving the same values again leaves the file alone.
    struct stat before {
    }, after{};
    ::stat(path.c_str(), &before);
    values[27] = "";
    SaveProfile(path, values);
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
    p.FContact.Keinumb = "090";
    SaveProfile(path, Values(p));
    const std::string after = ReadFile(path);
    QVERIFY(after.rfind("; mine\r\n[\x98\x41\x97\x8D]\r\nTelpo = 03\r\nExtra=x\r\nKeipo=090\r\n",
                        0) == 0);
    QVERIFY(after.find("\r\n\r\n[Unknown]\r\nA=1\r\n[") != std::string::npos);
    QCOMPARE(LoadProfile(At(path)).FContact.Keinumb, std::string("090"));
}

void TestProfile::saveRefusesLineBreakWritingNothing() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "mizuka.INI";
    WriteFile(path, "[\x98\x41\x97\x8D]\r\nTelpo=1\r\n");
    std::array<std::string, ProfileRowCount> values;
    values[34] = "a\r\nb";
    QVERIFY_THROWS_EXCEPTION(Exception, SaveProfile(path, values));
    QCOMPARE(ReadFile(path), std::string("[\x98\x41\x97\x8D]\r\nTelpo=1\r\n"));
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"

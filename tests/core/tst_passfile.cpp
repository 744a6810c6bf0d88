// The password-file reader: opening, the site list, and findSite.

#include <QtTest>

#include "core/AnsiStrings.h"
#include "core/FileNames.h"
#include "core/IniFile.h"
#include "core/PassFile.h"
#include "core/SectionScan.h"
#include "core/TextIndex.h"
#include "CoreSupport.h"

using namespace mizuka;
using testsupport::Bytes;
using testsupport::Qb;
using testsupport::WriteFile;

class TestPassFile : public QObject {
    Q_OBJECT
private slots:
    void resolvePath_data();
    void resolvePath();
    void notOpen_data();
    void notOpen();
    void opensRelativeToBase();
    void sitesAndReads();
    void findSite_data();
    void findSite();
    void manySections();
    void manyMatchingDuplicates();
    void readsAfresh();
    void streamedAsReadWhole_data();
    void streamedAsReadWhole();
    void oneReadPerLookup();
    void japaneseFileNames();
};

void TestPassFile::resolvePath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("resolved");
    const QString home = QStringLiteral("/home/u");
    QTest::newRow("empty") << "" << home << "/base/password.dat";
    QTest::newRow("profile default") << "Pfile" << home << "/base/Pfile";
    QTest::newRow("bare name") << "pw.txt" << home << "/base/pw.txt";
    QTest::newRow("full path") << "/home/u/pw.dat" << home << "/home/u/pw.dat";
    QTest::newRow("relative with folder") << "sub/pw.dat" << home << "/base/sub/pw.dat";
    QTest::newRow("dot folder") << "./pw.dat" << home << "/base/./pw.dat";
    QTest::newRow("parent folder") << "../pw.dat" << home << "/base/../pw.dat";
    QTest::newRow("home") << "~/pw.dat" << home << "/home/u/pw.dat";
    QTest::newRow("home, deeper") << "~/a/pw.dat" << home << "/home/u/a/pw.dat";
    QTest::newRow("home is the root") << "~/pw.dat" << "/" << "/pw.dat";
    QTest::newRow("home unknown") << "~/pw.dat" << "" << "/base/~/pw.dat";
    QTest::newRow("tilde alone is a name") << "~" << home << "/base/~";
    QTest::newRow("another user's home is not read") << "~x/pw" << home << "/base/~x/pw";
    QTest::newRow("tilde inside a name") << "a~/pw" << home << "/base/a~/pw";
}

void TestPassFile::resolvePath() {
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(QString, resolved);
    QCOMPARE(QString::fromStdString(ResolvePassFilePath(NativePath(path.toStdString()),
                                                        NativePath("/base/"),
                                                        NativePath(home.toStdString()))
                                        .bytes),
             resolved);
}

void TestPassFile::notOpen_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << "missing.dat";
    QTest::newRow("folder") << "sub";
    QTest::newRow("missing default") << "";
}

void TestPassFile::notOpen() {
    QFETCH(QString, path);
    QTemporaryDir dir;
    const std::string d = testsupport::DirPath(dir);
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    passFile pf(d + path.toStdString(), NativePath(d));
    QVERIFY(!pf.IsOpen());
    std::vector<std::string> sites{"untouched"};
    QVERIFY(!pf.readSites(sites));
    QCOMPARE(sites, std::vector<std::string>{"untouched"});
    QCOMPARE(pf.findSite("anything"), std::string());
    QCOMPARE(pf.readId("anything"), std::string());
}

void TestPassFile::opensRelativeToBase() {
    QTemporaryDir dir, home;
    const std::string d = testsupport::DirPath(dir);
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    WriteFile(d + "password.dat", "[empty]\r\nid=e\r\n");
    WriteFile(d + "Pfile", "[pfile]\r\nid=p\r\n");
    WriteFile(d + "sub/pw.dat", "[sub]\r\nid=s\r\n");
    WriteFile(testsupport::DirPath(home) + "pw.dat", "[home]\r\nid=h\r\n");
    // The current folder is elsewhere and holds decoys: no relative path is looked up there.
    QTemporaryDir cwd;
    QVERIFY(QDir(cwd.path()).mkdir("sub"));
    WriteFile(testsupport::DirPath(cwd) + "sub/pw.dat", "[decoy]\r\nid=d\r\n");
    WriteFile(testsupport::DirPath(cwd) + "pw.dat", "[decoy]\r\nid=d\r\n");
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());

    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"}, {"Pfile", "pfile"}, {"sub/pw.dat", "sub"}, {"~/pw.dat", "home"}};
    for (const auto& [path, section] : cases) {
        passFile pf(path, NativePath(d));
        QVERIFY2(pf.IsOpen(), path);
        std::vector<std::string> sites;
        pf.readSites(sites);
        QCOMPARE(sites, std::vector<std::string>{section});
    }
    qputenv("HOME", oldHome);
    QVERIFY(QDir::setCurrent(oldCwd));
}

void TestPassFile::sitesAndReads() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    WriteFile(path, "[zeta]\r\nid=z1\r\npd=zp\r\nother=https://z.example/\r\n"
                    "[bare]\r\n[alpha]\r\nid=\r\npd = \"p w\" \r\n");
    passFile pf(path, NativePath("/nowhere/"));
    QVERIFY(pf.IsOpen());
    std::vector<std::string> sites{"stale"};
    QVERIFY(pf.readSites(sites));
    QCOMPARE(sites, (std::vector<std::string>{"zeta", "bare", "alpha"}));
    QCOMPARE(pf.readId("zeta"), std::string("z1"));
    QCOMPARE(pf.readPd("zeta"), std::string("zp"));
    QCOMPARE(pf.readOther("zeta"), std::string("https://z.example/"));
    // A section without keys is still found; its reads are empty.
    QCOMPARE(pf.findSite("bare"), std::string("bare"));
    QCOMPARE(pf.readId("bare"), std::string());
    QCOMPARE(pf.readOther("bare"), std::string());
    QCOMPARE(pf.readId("alpha"), std::string());
    QCOMPARE(pf.readPd("alpha"), std::string("p w"));
}

void TestPassFile::findSite_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("found");
    QTest::newRow("first in file wins")
        << QByteArray("[mail]\n[mailbox]\n") << QByteArray("mailbox") << QByteArray("mail");
    QTest::newRow("order reversed")
        << QByteArray("[mailbox]\n[mail]\n") << QByteArray("mailbox") << QByteArray("mailbox");
    QTest::newRow("file order over position")
        << QByteArray("[bank]\n[mail]\n") << QByteArray("mail bank") << QByteArray("bank");
    QTest::newRow("case-sensitive")
        << QByteArray("[example]\n") << QByteArray("Example") << QByteArray();
    // ア is 83 41.
    QTest::newRow("A not in katakana a")
        << QByteArray("[A]\n") << QByteArray("\x83\x41") << QByteArray();
    // 表 is 95 5C.
    QTest::newRow("backslash not in hyou")
        << QByteArray("[\\]\n") << QByteArray("\x95\x5C") << QByteArray();
    QTest::newRow("double-byte name")
        << QByteArray("[\x95\x5C]\n") << QByteArray("x\x95\x5Cy") << QByteArray("\x95\x5C");
    QTest::newRow("pasted address")
        << QByteArray("[bank]\n[example.co.jp]\nid=u\n")
        << QByteArray("https://www.example.co.jp/login?next=/") << QByteArray("example.co.jp");
    QTest::newRow("empty text") << QByteArray("[a]\n") << QByteArray() << QByteArray();
    QTest::newRow("empty section name skipped")
        << QByteArray("[]\n[a]\n") << QByteArray("a") << QByteArray("a");
    // Only the first of names equal but for letter case is listed, so only it is found.
    QTest::newRow("later duplicate not found")
        << QByteArray("[Mail]\n[mail]\n") << QByteArray("mail") << QByteArray();
    QTest::newRow("first of duplicates found")
        << QByteArray("[Mail]\n[mail]\n") << QByteArray("Mail") << QByteArray("Mail");
    QTest::newRow("no sections") << QByteArray("id=x\n") << QByteArray("id") << QByteArray();
}

void TestPassFile::findSite() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, found);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    WriteFile(path, Bytes(file));
    passFile pf(path, NativePath("/nowhere/"));
    QCOMPARE(Qb(pf.findSite(Bytes(text))), found);
}

void TestPassFile::manySections() {
    // Far more than 16 KB of section names: all are listed, the last is found.
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    std::string bytes;
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        bytes +=
            "[site-number-" + std::to_string(i) + ".example]\r\nid=u" + std::to_string(i) + "\r\n";
    WriteFile(path, bytes);
    passFile pf(path, NativePath("/nowhere/"));
    std::vector<std::string> sites;
    QVERIFY(pf.readSites(sites));
    QCOMPARE(int(sites.size()), count);
    const std::string last = "site-number-" + std::to_string(count - 1) + ".example";
    QCOMPARE(sites.back(), last);
    QCOMPARE(pf.findSite("https://" + last + "/"), last);
    QCOMPARE(pf.readId(last), "u" + std::to_string(count - 1));
}

void TestPassFile::manyMatchingDuplicates() {
    // Every "[A]" after "[a]" occurs in the text but is not listed; "[b]" at the end is.
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    std::string bytes = "[a]\n";
    for (int i = 0; i < 20000; ++i)
        bytes += "[A]\n";
    bytes += "[b]\n";
    WriteFile(path, bytes);
    passFile pf(path, NativePath("/nowhere/"));
    QCOMPARE(pf.findSite("Ab"), std::string("b"));
    QCOMPARE(pf.findSite("A"), std::string());
    // The same after many names that do not match.
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "[x" + std::to_string(i) + "]\n";
    WriteFile(path, many + bytes);
    QCOMPARE(passFile(path, NativePath("/nowhere/")).findSite("Ab"), std::string("b"));
}

void TestPassFile::readsAfresh() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    WriteFile(path, "[a]\n");
    passFile pf(path, NativePath("/nowhere/"));
    QCOMPARE(pf.findSite("b"), std::string());
    WriteFile(path, "[a]\n[b]\nid=new\n");
    QCOMPARE(pf.findSite("b"), std::string("b"));
    QCOMPARE(pf.readId("b"), std::string("new"));
}

// The file is read in pieces of ScanPieceBytes. Files that put a section line, a line
// break, the found section's keys or a line longer than a piece across the cuts, and
// Unicode files of more than a piece, give what the whole file read at once gives.
void TestPassFile::streamedAsReadWhole_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    const int piece = static_cast<int>(ScanPieceBytes);
    // `head`, comment lines up to `at` bytes, then `tail`. The head of a code-page file
    // shows at once that it is not UTF-8 (83 41 is ア), so that it is read piece by piece.
    auto padTo = [](int at, const QByteArray& tail, const QByteArray& head = ";\x83\x41\r\n") {
        QByteArray bytes = head;
        while (bytes.size() + 64 < at)
            bytes += ";" + QByteArray(61, 'x') + "\r\n";
        bytes += ";" + QByteArray(at - bytes.size() - 3, 'y') + "\r\n";
        return bytes + tail;
    };
    const QByteArray site = "[\x95\x5C\x83\x41]\r\nid=i\r\npd=p\r\nother=o\r\n";
    QTest::newRow("section line across the cut")
        << padTo(piece - 3, "[early]\r\n" + site) << QByteArray("x\x95\x5C\x83\x41");
    QTest::newRow("CR and LF on both sides of the cut")
        << padTo(piece - 1, site) << QByteArray("\x95\x5C\x83\x41");
    QTest::newRow("keys after the cut")
        << padTo(piece - 40, "[s]id=rest\r\n;" + QByteArray(60, 'z') + "\r\nid=late\r\nid=later\r\n[t]\r\nid=t\r\n")
        << QByteArray("s");
    QTest::newRow("a line longer than a piece")
        << ";\x83\x41\r\n[a]\r\nid=" + QByteArray(piece * 2 + 5, 'v') + "\r\n" + site << QByteArray("\x95\x5C\x83\x41" "a");
    QTest::newRow("duplicate after the cut")
        << "[Mail]\r\n" + padTo(piece + 10, "[mail]\r\nid=2\r\n[box]\r\n") << QByteArray("mailbox");
    QTest::newRow("no line break at the end") << padTo(piece + 7, "[end]") << QByteArray("end");
    // ジョルダン in UTF-8, after more than a piece of UTF-8 comments.
    const QByteArray jp = "[\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\xAB\xE3\x83\x80\xE3\x83\xB3]\r\nid=j\r\n";
    QTest::newRow("bare UTF-8 past a piece")
        << padTo(piece * 2, jp, "[caf\xC3\xA9]\r\n")
        << QByteArray("\x83\x57\x83\x87\x83\x8B\x83\x5F\x83\x93");
    QTest::newRow("UTF-8 until past a piece, then code page 932")
        << padTo(piece + 100, site, "[\xC3\xA9]\r\n") << QByteArray("\x95\x5C\x83\x41");
    QByteArray utf16 = "\xFF\xFE";
    for (char c : padTo(piece, "[wide]\r\nid=w\r\n", "[\xE9]\r\n"))
        utf16 += QByteArray(1, c) + '\0';
    QTest::newRow("UTF-16 with its mark") << utf16 << QByteArray("wide");
}

void TestPassFile::streamedAsReadWhole() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    WriteFile(path, Bytes(file));
    const TIniSnapshot whole = TIniSnapshot::Load(NativePath(path), BareUtf8::Utf8);
    std::vector<std::string> expected;
    whole.ReadSections(expected);
    const std::string searched = Bytes(text);
    const TTextIndex index(searched);
    const std::string expectedSite =
        whole.FirstSection([&](std::string_view name) { return index.Occurs(name); });
    QVERIFY(!expectedSite.empty());

    passFile pf(path, NativePath("/nowhere/"));
    std::vector<std::string> sites;
    QVERIFY(pf.readSites(sites));
    QCOMPARE(sites, expected);
    QCOMPARE(pf.findSite(Bytes(text)), expectedSite);
    for (const char* key : {"id", "pd", "other"}) {
        const std::string want = whole.ReadString(expectedSite, key, "");
        QCOMPARE(key == std::string("id")    ? pf.readId(expectedSite)
                 : key == std::string("pd") ? pf.readPd(expectedSite)
                                            : pf.readOther(expectedSite),
                 want);
    }
    // Another section's keys are read on their own.
    if (sites.size() > 1 && !SameTextAscii(sites.front(), expectedSite))
        QCOMPARE(passFile(path, NativePath("/nowhere/")).readId(sites.front()),
                 whole.ReadString(sites.front(), "id", ""));
}

// A lookup's key reads answer from what findSite read: a change of the file between them
// is not mixed into the answer; the next findSite sees it.
void TestPassFile::oneReadPerLookup() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "pw.dat";
    WriteFile(path, "[a]\r\nid=old\r\npd=p1\r\n");
    passFile pf(path, NativePath("/nowhere/"));
    QCOMPARE(pf.findSite("a"), std::string("a"));
    WriteFile(path, "[a]\r\nid=new\r\npd=p2\r\n");
    QCOMPARE(pf.readId("a"), std::string("old"));
    QCOMPARE(pf.readPd("A"), std::string("p1"));
    QCOMPARE(pf.findSite("a"), std::string("a"));
    QCOMPARE(pf.readId("a"), std::string("new"));
}

QTEST_GUILESS_MAIN(TestPassFile)
// The path is code-page-932 text; the file system names files in UTF-8. Folders such as
// ダウンロード end in UTF-8 bytes that look like a lead byte followed by "/".
void TestPassFile::japaneseFileNames() {
    QTemporaryDir dir;
    const std::string d = testsupport::DirPath(dir);
    const QString folder = dir.path() + QStringLiteral("/ダウンロード");
    QVERIFY(QDir().mkpath(folder));
    const std::string nativeFolder = folder.toStdString() + "/";
    WriteFile(nativeFolder + "パスワード.dat", "[site]\r\nid=s\r\n");
    WriteFile(nativeFolder + "password.dat", "[fallback]\r\nid=f\r\n");

    // "パスワード.dat" as code-page-932 text, with and without its folder.
    const std::string name = "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68.dat";
    const std::string cp932Folder = SystemFromNative(NativePath(nativeFolder));
    QVERIFY(cp932Folder != nativeFolder);
    QCOMPARE(NativeFromSystem(cp932Folder).bytes, nativeFolder);

    passFile full(cp932Folder + name, NativePath("/nowhere/"));
    QVERIFY(full.IsOpen());
    QCOMPARE(full.readId("site"), std::string("s"));
    passFile bare(name, NativePath(nativeFolder));
    QVERIFY(bare.IsOpen());
    QCOMPARE(bare.findSite("site"), std::string("site"));

    // A path that is not code-page-932 text is used as it stands.
    QCOMPARE(NativeFromSystem(nativeFolder + "password.dat").bytes, nativeFolder + "password.dat");
    // A folder whose name the code page cannot hold stays as the file system has it, and
    // has no text form.
    QCOMPARE(SystemFromNative(NativePath("/home/jos\xC3\xA9/")), std::string("/home/jos\xC3\xA9/"));
    QVERIFY(!TextFromNative(NativePath("/home/jos\xC3\xA9/")));
    // Earlier versions stored such a folder's fallback in its UTF-8 bytes, which also read
    // as code page 932 (ﾃｩ): the stored path still finds the file.
    const std::string jose = d + "jos\xC3\xA9/";
    QVERIFY(QDir().mkpath(QString::fromStdString(jose)));
    WriteFile(jose + "password.dat", "[jose]\r\n");
    passFile stored(jose + "password.dat", NativePath("/nowhere/"));
    QVERIFY(stored.IsOpen());
    QCOMPARE(stored.findSite("jose"), std::string("jose"));
    QCOMPARE(TextFromNative(NativePath(nativeFolder)), std::optional<std::string>(cp932Folder));
}

#include "tst_passfile.moc"

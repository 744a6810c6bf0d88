// Where the profile lives: portable beside the executable, or installed in the user's
// configuration folder; what a save into an installed copy's folder makes.

#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exception.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

using namespace mizuka;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The umask for one test, put back afterwards.
struct Umask {
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

std::array<std::string, ProfileRowCount> SomeValues() {
    std::array<std::string, ProfileRowCount> v;
    for (int i = 0; i < ProfileRowCount; ++i)
        v[i] = "v" + std::to_string(i + 1);
    return v;
}

} // namespace

class TestLocation : public QObject {
    Q_OBJECT
private slots:
    void locate_data();
    void locate();
    void realFolderTest();
    void installationFolders();
    void installedSaveMakesPrivateFolderAndFile();
    void installedSaveKeepsWhatExists();
    void newProfileIsPrivate_data();
    void newProfileIsPrivate();
    void folderThatCannotBeMadeNamesTheProfile();
};

// `X` in the expected paths stands for the test's folder; the executable is X/bin/mizuka.
void TestLocation::locate_data() {
    QTest::addColumn<bool>("writable");    // a file can be made and removed in X/bin
    QTest::addColumn<QString>("bin");      // what X/bin is: see the rows
    QTest::addColumn<QString>("existing"); // what lies at X/bin/mizuka.INI
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");

    const QString portable = "X/bin/mizuka.INI", bin = "X/bin/";
    const QString config = "/c/mizuka/mizuka.INI", configFolder = "/c/mizuka/";
    QTest::newRow("writable folder") << true << "mine" << "" << "/c" << "/h" << false << portable
                                     << bin;
    QTest::newRow("profile beside a read-only program")
        << false << "mine" << "file" << "/c" << "/h" << false << portable << bin;
    QTest::newRow("link to a profile elsewhere")
        << false << "mine" << "link" << "/c" << "/h" << false << portable << bin;
    QTest::newRow("installed, XDG_CONFIG_HOME")
        << false << "mine" << "" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("installed, XDG_CONFIG_HOME with final slash")
        << false << "mine" << "" << "/c/" << "/h" << true << config << configFolder;
    QTest::newRow("installed, XDG_CONFIG_HOME unset")
        << false << "mine" << "" << "" << "/h" << true << "/h/.config/mizuka/mizuka.INI"
        << "/h/.config/mizuka/";
    QTest::newRow("installed, XDG_CONFIG_HOME not absolute")
        << false << "mine" << "" << "cfg" << "/h" << true << "/h/.config/mizuka/mizuka.INI"
        << "/h/.config/mizuka/";
    QTest::newRow("installed, home is the root")
        << false << "mine" << "" << "" << "/" << true << "/.config/mizuka/mizuka.INI"
        << "/.config/mizuka/";
    QTest::newRow("installed, nowhere to go: beside the program")
        << false << "mine" << "" << "" << "" << false << portable << bin;

    // Whose folder and whose profile. "install": the folder the build installs into, as
    // itself or through a link; "others": the folder belongs to another user; "no write
    // bit": the owner's write bit is off (root could write anyway); "sticky": mode 1777,
    // like /tmp. "others": the profile beside the program is another user's.
    QTest::newRow("the installation folder, writable (root)")
        << true << "install" << "" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("the installation folder through a link")
        << true << "install link" << "" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("the installation folder with the user's profile")
        << true << "install" << "file" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("another user's folder that the user may write into")
        << true << "others" << "" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("another user's folder with the user's profile")
        << true << "others" << "file" << "/c" << "/h" << false << portable << bin;
    QTest::newRow("another user's profile beside the program")
        << true << "mine" << "others" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("a folder without its owner's write bit (root)")
        << true << "no write bit" << "" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("a sticky folder that everybody may write into")
        << true << "sticky" << "" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("a sticky folder, with the user's profile")
        << true << "sticky" << "file" << "/c" << "/h" << true << config << configFolder;
    QTest::newRow("a sticky folder, with a link of the user's")
        << true << "sticky" << "link" << "/c" << "/h" << true << config << configFolder;
}

void TestLocation::locate() {
    QFETCH(bool, writable);
    QFETCH(QString, bin);
    QFETCH(QString, existing);
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(bool, installed);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    constexpr uid_t Other = 65534;
    if ((bin == "others" || existing == "others") && !testsupport::IsRoot())
        QSKIP("only root can give a file to another user");

    QTemporaryDir dir;
    const std::string x = dir.path().toStdString();
    QVERIFY(QDir(dir.path()).mkdir("bin"));
    const std::string ini = x + "/bin/mizuka.INI";
    if (existing == "file" || existing == "others") WriteFile(ini, "");
    if (existing == "others") QVERIFY(::lchown(ini.c_str(), Other, Other) == 0);
    if (existing == "link") QVERIFY(::symlink("/nowhere/mizuka.INI", ini.c_str()) == 0);

    LocationInputs in;
    in.exePath = NativePath(x + "/bin/mizuka");
    in.home = NativePath(home.toStdString());
    in.xdgConfigHome = NativePath(xdg.toStdString());
    in.installFolders = {NativePath("/usr/bin/")};
    if (bin == "install") in.installFolders.emplace_back(x + "/bin/");
    if (bin == "install link") {
        QVERIFY(::symlink("bin", (x + "/linked").c_str()) == 0);
        in.installFolders.emplace_back(x + "/linked");
    }
    if (bin == "others") QVERIFY(::chown((x + "/bin").c_str(), Other, Other) == 0);
    if (bin == "no write bit") QVERIFY(::chmod((x + "/bin").c_str(), 0555) == 0);
    if (bin == "sticky") QVERIFY(::chmod((x + "/bin").c_str(), 01777) == 0);
    std::vector<NativePath> asked;
    in.canCreateIn = [&](const NativePath& f) {
        asked.push_back(f);
        return writable;
    };
    const ProfileLocation where = LocateProfile(in);
    ::chmod((x + "/bin").c_str(), 0755);
    QCOMPARE(where.installed, installed);
    QCOMPARE(QString::fromStdString(where.file.bytes), QString(file).replace("X", dir.path()));
    QCOMPARE(QString::fromStdString(where.folder.bytes), QString(folder).replace("X", dir.path()));
    // The real test makes a file: it is made only in a folder of the user's own.
    if (existing.isEmpty() && bin == "mine")
        QCOMPARE(asked, std::vector<NativePath>{NativePath(x + "/bin/")});
    else
        QCOMPARE(asked, std::vector<NativePath>{});
}

// The process's own folder test makes and removes a file: root may write into a folder
// without write bits, but not into an immutable one. Either way a program in a folder
// whose owner may not write is an installed copy. Run also as an ordinary user.
void TestLocation::realFolderTest() {
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    QVERIFY(QDir(dir.path()).mkdir("ro"));
    QVERIFY(::chmod((x + "ro").c_str(), 0555) == 0);
    const LocationInputs in = ProcessLocationInputs(NativePath(x + "ro/mizuka"));
    QVERIFY(in.canCreateIn(NativePath(x)));
    QVERIFY(!in.canCreateIn(NativePath(x + "missing/")));
    QCOMPARE(in.canCreateIn(NativePath(x + "ro/")), testsupport::IsRoot());
    QVERIFY(LocateProfile(in).installed);
    ::chmod((x + "ro").c_str(), 0755);
    bool immutable = false;
    if (testsupport::MakeUnwritableFolder(x + "ro", immutable)) {
        QVERIFY(!in.canCreateIn(NativePath(x + "ro/")));
        testsupport::RestoreFolder(x + "ro", immutable);
    }
    // The test leaves nothing behind.
    QCOMPARE(testsupport::List(x), std::vector<std::string>{"ro"});
    QCOMPARE(testsupport::List(x + "ro"), std::vector<std::string>{});
    QVERIFY(!LocateProfile(ProcessLocationInputs(NativePath(x + "mizuka"))).installed);
}

// The package's program folder is never a portable copy's, also for root (who may write
// there), and the folder `cmake --install` uses neither.
void TestLocation::installationFolders() {
    const LocationInputs package = ProcessLocationInputs(NativePath("/usr/bin/mizuka"));
    QVERIFY(std::find(package.installFolders.begin(), package.installFolders.end(),
                      NativePath("/usr/bin/")) != package.installFolders.end());
    QVERIFY(LocateProfile(package).installed);
    for (const NativePath& folder : package.installFolders)
        QVERIFY2(LocateProfile(ProcessLocationInputs(Join(folder, "mizuka"))).installed,
                 folder.c_str());
}

void TestLocation::installedSaveMakesPrivateFolderAndFile() {
    const Umask loose(0);
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    const ProfileLocation where{true, NativePath(x + "cfg/deeper/mizuka/mizuka.INI"),
                                NativePath(x + "cfg/deeper/mizuka/")};
    SaveProfile(where, SomeValues());
    QCOMPARE(ModeOf(x + "cfg"), mode_t(0700));
    QCOMPARE(ModeOf(x + "cfg/deeper"), mode_t(0700));
    QCOMPARE(ModeOf(where.folder.bytes), mode_t(0700));
    QCOMPARE(ModeOf(where.file.bytes), mode_t(0600));
    QCOMPARE(LoadProfile(where).FCompany.Url, std::string("v35"));
}

void TestLocation::installedSaveKeepsWhatExists() {
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    QVERIFY(QDir(dir.path()).mkdir("mizuka"));
    ::chmod((x + "mizuka").c_str(), 0750);
    const ProfileLocation where{true, NativePath(x + "mizuka/mizuka.INI"),
                                NativePath(x + "mizuka/")};
    WriteFile(where.file.bytes, "; mine\r\n");
    ::chmod(where.file.c_str(), 0640);
    SaveProfile(where, SomeValues());
    QCOMPARE(ModeOf(where.folder.bytes), mode_t(0750));
    QCOMPARE(ModeOf(where.file.bytes), mode_t(0640));
    QVERIFY(ReadFile(where.file.bytes).rfind("; mine\r\n", 0) == 0);
}

// A profile that a save makes is the user's alone, portable or installed, whatever the
// umask allows; an existing one keeps its mode.
void TestLocation::newProfileIsPrivate_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("existing"); // the mode of a profile already there; 0: none
    QTest::addColumn<int>("mode");
    for (bool installed : {false, true}) {
        const char* kind = installed ? "installed" : "portable";
        QTest::addRow("%s, umask 022", kind) << installed << 022 << 0 << 0600;
        QTest::addRow("%s, umask 0", kind) << installed << 0 << 0 << 0600;
        QTest::addRow("%s, umask 077", kind) << installed << 077 << 0 << 0600;
        QTest::addRow("%s, an existing 0644 profile", kind) << installed << 022 << 0644 << 0644;
    }
}

void TestLocation::newProfileIsPrivate() {
    QFETCH(bool, installed);
    QFETCH(int, umask);
    QFETCH(int, existing);
    QFETCH(int, mode);
    const Umask set(static_cast<mode_t>(umask));
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    const ProfileLocation where{installed, NativePath(x + "mizuka.INI"), NativePath(x)};
    if (existing != 0) {
        WriteFile(where.file.bytes, "; mine\r\n");
        QVERIFY(::chmod(where.file.c_str(), static_cast<mode_t>(existing)) == 0);
    }
    SaveProfile(where, SomeValues());
    QCOMPARE(ModeOf(where.file.bytes), mode_t(mode));
}

void TestLocation::folderThatCannotBeMadeNamesTheProfile() {
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    WriteFile(x + "cfg", "a file where the folder should be");
    const ProfileLocation where{true, NativePath(x + "cfg/mizuka/mizuka.INI"),
                                NativePath(x + "cfg/mizuka/")};
    try {
        SaveProfile(where, SomeValues());
        QFAIL("nothing thrown");
    } catch (const Exception& e) {
        QCOMPARE(e.FilePath(), where.file);
        QCOMPARE(e.Message(), where.file.bytes + testsupport::CannotWrite);
    }
    QCOMPARE(ReadFile(x + "cfg"), std::string("a file where the folder should be"));
}

QTEST_GUILESS_MAIN(TestLocation)
#include "tst_location.moc"

// Where the profile lives: portable beside the executable, or installed in the user's
// configuration folder; what a save into an installed copy's folder makes.

#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

#include "CoreSupport.h"
#include "Exception.h"
#include "Profile.h"
#include "ProfileLocation.h"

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
    void installedSaveMakesPrivateFolderAndFile();
    void installedSaveKeepsWhatExists();
    void portableSaveKeepsTheUmaskRule();
    void folderThatCannotBeMadeNamesTheProfile();
};

// `X` in the expected paths stands for the test's folder; the executable is X/bin/mizuka.
void TestLocation::locate_data() {
    QTest::addColumn<bool>("writable");    // the user may create files in X/bin
    QTest::addColumn<QString>("existing"); // what lies at X/bin/mizuka.INI
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");

    const QString portable = "X/bin/mizuka.INI", bin = "X/bin/";
    QTest::newRow("writable folder") << true << "" << "/c" << "/h" << false << portable << bin;
    QTest::newRow("profile beside a read-only program")
        << false << "file" << "/c" << "/h" << false << portable << bin;
    QTest::newRow("link to a profile elsewhere")
        << false << "link" << "/c" << "/h" << false << portable << bin;
    QTest::newRow("installed, XDG_CONFIG_HOME")
        << false << "" << "/c" << "/h" << true << "/c/mizuka/mizuka.INI" << "/c/mizuka/";
    QTest::newRow("installed, XDG_CONFIG_HOME with final slash")
        << false << "" << "/c/" << "/h" << true << "/c/mizuka/mizuka.INI" << "/c/mizuka/";
    QTest::newRow("installed, XDG_CONFIG_HOME unset")
        << false << "" << "" << "/h" << true << "/h/.config/mizuka/mizuka.INI"
        << "/h/.config/mizuka/";
    QTest::newRow("installed, XDG_CONFIG_HOME not absolute")
        << false << "" << "cfg" << "/h" << true << "/h/.config/mizuka/mizuka.INI"
        << "/h/.config/mizuka/";
    QTest::newRow("installed, home is the root")
        << false << "" << "" << "/" << true << "/.config/mizuka/mizuka.INI" << "/.config/mizuka/";
    QTest::newRow("installed, nowhere to go: beside the program")
        << false << "" << "" << "" << false << portable << bin;
}

void TestLocation::locate() {
    QFETCH(bool, writable);
    QFETCH(QString, existing);
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(bool, installed);
    QFETCH(QString, file);
    QFETCH(QString, folder);

    QTemporaryDir dir;
    const std::string x = dir.path().toStdString();
    QVERIFY(QDir(dir.path()).mkdir("bin"));
    if (existing == "file") WriteFile(x + "/bin/mizuka.INI", "");
    if (existing == "link")
        QVERIFY(::symlink("/nowhere/mizuka.INI", (x + "/bin/mizuka.INI").c_str()) == 0);

    std::vector<std::string> asked;
    LocationInputs in;
    in.exePath = x + "/bin/mizuka";
    in.home = home.toStdString();
    in.xdgConfigHome = xdg.toStdString();
    in.canCreateIn = [&](const std::string& f) {
        asked.push_back(f);
        return writable;
    };
    const ProfileLocation where = LocateProfile(in);
    QCOMPARE(where.installed, installed);
    QCOMPARE(QString::fromStdString(where.file), QString(file).replace("X", dir.path()));
    QCOMPARE(QString::fromStdString(where.folder), QString(folder).replace("X", dir.path()));
    if (existing.isEmpty()) QCOMPARE(asked, std::vector<std::string>{x + "/bin/"});
}

// The process's own test is access(2): root may write into a read-only folder, so for
// root a program there is a portable copy. Run also as an ordinary user.
void TestLocation::realFolderTest() {
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    QVERIFY(QDir(dir.path()).mkdir("ro"));
    QVERIFY(::chmod((x + "ro").c_str(), 0555) == 0);
    const LocationInputs in = ProcessLocationInputs(x + "ro/mizuka");
    QVERIFY(in.canCreateIn(x));
    QVERIFY(!in.canCreateIn(x + "missing/"));
    QCOMPARE(in.canCreateIn(x + "ro/"), testsupport::IsRoot());
    QCOMPARE(LocateProfile(in).installed, !testsupport::IsRoot());
    ::chmod((x + "ro").c_str(), 0755);
}

void TestLocation::installedSaveMakesPrivateFolderAndFile() {
    const Umask loose(0);
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    const ProfileLocation where{true, x + "cfg/deeper/mizuka/mizuka.INI",
                                x + "cfg/deeper/mizuka/"};
    SaveProfile(where, SomeValues());
    QCOMPARE(ModeOf(x + "cfg"), mode_t(0700));
    QCOMPARE(ModeOf(x + "cfg/deeper"), mode_t(0700));
    QCOMPARE(ModeOf(where.folder), mode_t(0700));
    QCOMPARE(ModeOf(where.file), mode_t(0600));
    QCOMPARE(LoadProfile(where).FCompany.Url, std::string("v35"));
}

void TestLocation::installedSaveKeepsWhatExists() {
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    QVERIFY(QDir(dir.path()).mkdir("mizuka"));
    ::chmod((x + "mizuka").c_str(), 0750);
    const ProfileLocation where{true, x + "mizuka/mizuka.INI", x + "mizuka/"};
    WriteFile(where.file, "; mine\r\n");
    ::chmod(where.file.c_str(), 0640);
    SaveProfile(where, SomeValues());
    QCOMPARE(ModeOf(where.folder), mode_t(0750));
    QCOMPARE(ModeOf(where.file), mode_t(0640));
    QVERIFY(ReadFile(where.file).rfind("; mine\r\n", 0) == 0);
}

void TestLocation::portableSaveKeepsTheUmaskRule() {
    const Umask usual(022);
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    const ProfileLocation where{false, x + "mizuka.INI", x};
    SaveProfile(where, SomeValues());
    QCOMPARE(ModeOf(where.file), mode_t(0644));
}

void TestLocation::folderThatCannotBeMadeNamesTheProfile() {
    QTemporaryDir dir;
    const std::string x = testsupport::DirPath(dir);
    WriteFile(x + "cfg", "a file where the folder should be");
    const ProfileLocation where{true, x + "cfg/mizuka/mizuka.INI", x + "cfg/mizuka/"};
    try {
        SaveProfile(where, SomeValues());
        QFAIL("nothing thrown");
    } catch (const Exception& e) {
        QCOMPARE(e.FilePath(), where.file);
        QCOMPARE(e.Message(), where.file + testsupport::CannotWrite);
    }
    QCOMPARE(ReadFile(x + "cfg"), std::string("a file where the folder should be"));
}

QTEST_GUILESS_MAIN(TestLocation)
#include "tst_location.moc"

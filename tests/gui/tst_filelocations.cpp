// Where the windows find and keep their files: the password-file path the settings window
// shows and saves, in folders the code page can and cannot name, the installed copy's
// configuration folder, and the paths named by the error box.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "gui/Application.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "Windows.h"

using namespace mizuka;

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

QByteArray Cp932(const QString& text) {
    return testsupport::Cp932Bytes(text);
}

// The texts of the message boxes the windows asked for.
QStringList Messages() {
    return testsupport::TheSeams().Texts();
}

const QByteArray PasswordFile = "[site]\r\nid=the-id\r\npd=pw\r\n";

} // namespace

class TestFileLocations : public QObject {
    Q_OBJECT

    // Made for each test; the tests start them on programs in folders of their own.
    std::unique_ptr<testsupport::Windows> windows_;

    void start(const QString& exe) { windows_->StartAt(exe); }
    // "&Get!" with the text `site`: true when the site was found.
    bool finds(const QString& site) {
        const auto before = Messages().size();
        Form1->ComboBox->setEditText(site);
        Form1->Button2->click();
        return Messages().size() == before && Form1->id->Caption() == QStringLiteral("the-id(&I)");
    }

private slots:
    void init() {
        testsupport::TheSeams().Clear();
        windows_ = std::make_unique<testsupport::Windows>();
    }
    void cleanup() {
        windows_.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    // An empty path means password.dat beside the program. The edit shows a path that
    // names that file, the save stores it, and it still finds the file after a restart.
    void passwordFileBesideTheProgram_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("fullPath"); // false: the bare name
        QTest::newRow("ASCII") << QStringLiteral("bin") << true;
        QTest::newRow("Japanese") << QStringLiteral("ダウンロード") << true;
        QTest::newRow("é") << QStringLiteral("josé") << false;
        QTest::newRow("yen sign") << QStringLiteral("¥") << false;
    }
    void passwordFileBesideTheProgram() {
        QFETCH(QString, folder);
        QFETCH(bool, fullPath);
        QTemporaryDir dir;
        const QString bin = dir.path() + QLatin1Char('/') + folder;
        QVERIFY(QDir().mkpath(bin));
        const QString ini = bin + QStringLiteral("/mizuka.INI");
        WriteAll(ini, Cp932(QStringLiteral("[連絡]\r\nPfile=\r\n")));
        WriteAll(bin + QStringLiteral("/password.dat"), PasswordFile);

        start(bin + QStringLiteral("/mizuka"));
        const QString shown =
            fullPath ? bin + QStringLiteral("/password.dat") : QStringLiteral("password.dat");
        COMPARE_TEXT(Form2->cPfile->text(), shown);
        QCOMPARE(Form1->ComboBox->count(), 1);
        QVERIFY(finds(QStringLiteral("site")));

        Form2->Button1->click();
        COMPARE_TEXT(Messages(), QStringList());
        QVERIFY(ReadAll(ini).contains("\r\nPfile=" + Cp932(shown) + "\r\n"));
        start(bin + QStringLiteral("/mizuka"));
        COMPARE_TEXT(Form2->cPfile->text(), shown);
        QVERIFY(finds(QStringLiteral("site")));
    }

    // The error box names the profile as the file system does, also where the code page
    // cannot.
    void errorBoxShowsTheRealPath_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("Japanese") << QStringLiteral("ダウンロード");
        QTest::newRow("é") << QStringLiteral("josé");
    }
    void errorBoxShowsTheRealPath() {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString bin = dir.path() + QLatin1Char('/') + folder;
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/mizuka.INI"))); // a folder in its place
        start(bin + QStringLiteral("/mizuka"));
        Form2->Button1->click();
        COMPARE_TEXT(Messages(), QStringList{bin + QStringLiteral("/mizuka.INI") +
                                             testsupport::CannotWriteShown});
    }

    // A program the user cannot write beside keeps the profile in the configuration
    // folder; the password-file fallback and bare names are looked up there too.
    void installedCopy() {
        QTemporaryDir dir;
        const QString bin = dir.path() + QStringLiteral("/usr/bin");
        const QString config = dir.path() + QStringLiteral("/config/mizuka");
        QVERIFY(QDir().mkpath(bin));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        Application->SetFolderTestForTesting([](const NativePath&) { return false; });

        // The first start finds nothing and makes nothing.
        start(bin + QStringLiteral("/mizuka"));
        COMPARE_TEXT(Form2->cPfile->text(), QStringLiteral("Pfile"));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/config")));

        // The first save makes the private folder and file; nothing goes beside the program.
        Form2->cPfile->clear();
        Form2->Button1->click();
        COMPARE_TEXT(Messages(), QStringList());
        COMPARE_TEXT(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(config).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QVERIFY(::stat(QFile::encodeName(config + QStringLiteral("/mizuka.INI")).constData(),
                       &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        // The empty path now means password.dat in the configuration folder.
        WriteAll(config + QStringLiteral("/password.dat"), PasswordFile);
        WriteAll(bin + QStringLiteral("/password.dat"), "[decoy]\r\nid=no\r\n");
        start(bin + QStringLiteral("/mizuka"));
        COMPARE_TEXT(Form2->cPfile->text(), config + QStringLiteral("/password.dat"));
        QVERIFY(finds(QStringLiteral("site")));

        // A bare name too.
        Form2->cPfile->setText(QStringLiteral("password.dat"));
        Form2->Button1->click();
        start(bin + QStringLiteral("/mizuka"));
        COMPARE_TEXT(Form2->cPfile->text(), QStringLiteral("password.dat"));
        QVERIFY(finds(QStringLiteral("site")));
    }

    // The profile that the first save of a portable copy makes is the user's alone.
    void portableProfileIsPrivate() {
        QTemporaryDir dir;
        const QString bin = dir.path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        start(bin + QStringLiteral("/mizuka"));
        Form2->Button1->click();
        COMPARE_TEXT(Messages(), QStringList());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(bin + QStringLiteral("/mizuka.INI")).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    // Once a profile lies beside the program, the copy is portable even where the user
    // cannot write, and a profile in the configuration folder is not read.
    void profileBesideTheProgramWins() {
        QTemporaryDir dir;
        const QString bin = dir.path() + QStringLiteral("/bin");
        const QString config = dir.path() + QStringLiteral("/config/mizuka");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(config));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        Application->SetFolderTestForTesting([](const NativePath&) { return false; });
        WriteAll(bin + QStringLiteral("/mizuka.INI"),
                 Cp932(QStringLiteral("[連絡]\r\nTelpo=beside\r\n")));
        WriteAll(config + QStringLiteral("/mizuka.INI"),
                 Cp932(QStringLiteral("[連絡]\r\nTelpo=config\r\n")));
        start(bin + QStringLiteral("/mizuka"));
        COMPARE_TEXT(Form2->cTelnumb->text(), QStringLiteral("beside"));
    }

    // A save killed half-way through writing the profile in place (the profile has a
    // second name) is finished when the program starts next, before the profile is read.
    void killedSaveInPlaceIsFinishedAtStart() {
        const testsupport::StateFolder state;
        QTemporaryDir dir;
        const QString bin = dir.path() + QStringLiteral("/bin");
        const QString ini = bin + QStringLiteral("/mizuka.INI");
        QVERIFY(QDir().mkpath(bin));
        const QByteArray old = Cp932(QStringLiteral("[連絡]\r\nTelpo=old\r\n"));
        WriteAll(ini, old);
        QVERIFY(::link(QFile::encodeName(ini).constData(),
                       QFile::encodeName(dir.path() + QStringLiteral("/second")).constData()) == 0);

        const pid_t child = ::fork();
        if (child == 0) {
            // The journal is written whole; the profile itself gets 16 bytes ("…Telpo=ne").
            AtomicFileHooks().write = [](int fd, const void* p, size_t n) -> ssize_t {
                struct stat st {};
                if (::fstat(fd, &st) == 0 && st.st_nlink > 1) {
                    if (::write(fd, p, std::min<size_t>(n, 16)) < 0) ::_exit(3);
                    ::raise(SIGKILL);
                }
                return ::write(fd, p, n);
            };
            std::array<std::string, ProfileRowCount> values;
            for (int row = 0; row < ProfileRowCount; ++row)
                values[row] = ProfileTable()[row].defaultValue;
            values[21] = "new";
            try {
                SaveProfile(NativePath(QFile::encodeName(ini).toStdString()), values);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        const QByteArray torn = ReadAll(ini);
        QVERIFY(torn != old && !torn.contains("Telpo=new"));
        QCOMPARE(state.Journals().size(), std::size_t(1));

        start(bin + QStringLiteral("/mizuka"));
        COMPARE_TEXT(Form2->cTelnumb->text(), QStringLiteral("new"));
        QCOMPARE(state.Journals(), std::vector<std::string>{});
        QCOMPARE(ReadAll(dir.path() + QStringLiteral("/second")), ReadAll(ini));
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestFileLocations, true)

#include "tst_filelocations.moc"

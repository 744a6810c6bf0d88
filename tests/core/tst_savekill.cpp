// A profile save killed with SIGKILL at random moments: the file is always the old or
// the new profile, whole, and a later save works whatever the killed ones left behind.
// A save removes only what a killed save left, never a file that merely looks like it.

#include <QtTest>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "CoreSupport.h"
#include "IniFile.h"
#include "Profile.h"
#include "ProfileLocation.h"

using namespace mizuka;

namespace {

using Values = std::array<std::string, ProfileRowCount>;

// Values large enough (about 700 KB in all) that the write and its flush take a few
// milliseconds, so the kills land before, during and after them.
Values MakeValues(char fill) {
    Values v;
    for (int row = 0; row < ProfileRowCount; ++row)
        v[row] = std::string(1, fill) + std::to_string(row) + std::string(20000, fill);
    return v;
}

bool IsTempOf(const std::string& name) {
    return name.rfind(".mizuka.INI.", 0) == 0;
}

std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    for (const std::string& n : testsupport::List(dir))
        if (IsTempOf(n)) names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
}

// Makes saves of this process use named temporary files, as on a file system without
// unnamed ones.
void UseNamedTemporaries() {
    AtomicFileHooks().openUnnamed = [](const char*, int, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
    };
}

bool SetMtime(const std::string& path, std::time_t when) {
    const struct timeval t[2] = {{when, 0}, {when, 0}};
    return ::lutimes(path.c_str(), t) == 0;
}

// A save of `path` in a child process that stops inside its first write and stays there
// until killed; returns once the child is writing.
pid_t StartStuckSave(const std::string& path, bool named) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (named) UseNamedTemporaries();
        const int w = ready[1];
        AtomicFileHooks().write = [w](int, const void*, size_t) -> ssize_t {
            const char go = 1;
            if (::write(w, &go, 1) != 1) ::_exit(3);
            for (;;)
                ::pause();
        };
        try {
            SaveProfile(path, MakeValues('s'));
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    const bool started = ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    return started ? child : -1;
}

void Kill(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// False when the folder's file system keeps no extended attributes, so that no leftover
// can be proven a save's own (and none is removed).
bool HoldsMarks(const std::string& dir) {
    const std::string probe = dir + "/.probe";
    testsupport::WriteFile(probe, "");
    const bool ok = ::setxattr(probe.c_str(), "user.mizuka.probe", "1", 1, 0) == 0;
    ::unlink(probe.c_str());
    return ok;
}

} // namespace

class TestSaveKill : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AtomicFileHooks() = {}; }

    void killedSaveLeavesOldOrNew_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary files") << false;
        QTest::newRow("named temporary files") << true;
    }
    void killedSaveLeavesOldOrNew() {
        QFETCH(bool, named);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string d = dir.path().toStdString();
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        const Values a = MakeValues('a'), b = MakeValues('b');
        if (named) UseNamedTemporaries();

        // The two whole files a save can leave; a comment line shows the rest is kept.
        testsupport::WriteFile(path, "; kept\r\n");
        SaveProfile(path, a);
        const std::string fileA = testsupport::ReadFile(path);
        SaveProfile(path, b);
        const std::string fileB = testsupport::ReadFile(path);
        SaveProfile(path, a);
        QCOMPARE(testsupport::ReadFile(path), fileA);
        QVERIFY(fileA != fileB);

        // The kill comes 0-5 ms after the child starts its save, or later in a build where
        // a save takes longer (sanitizers), so that every stage of it is hit.
        QElapsedTimer timer;
        timer.start();
        SaveProfile(path, b);
        SaveProfile(path, a);
        const int saveUs = static_cast<int>(timer.nsecsElapsed() / 2000);
        std::mt19937 rng(20261220);
        int windowUs = std::max(5000, saveUs * 3 / 2);
        int keptOld = 0, gotNew = 0;
        bool aNow = true;
        // At least 250 kills; on a loaded machine a save can take far longer than measured
        // here, so while one outcome has not been seen the window grows (or shrinks) every
        // 50 kills, until both have been seen or 2000 kills were made.
        int runs = 0;
        for (int run = 0; run < 2000 && (run < 250 || keptOld == 0 || gotNew == 0); ++run) {
            if (run > 0 && run % 50 == 0) {
                if (gotNew == 0) windowUs *= 2;
                else if (keptOld == 0) windowUs = std::max(1, windowUs / 2);
            }
            ++runs;
            std::uniform_int_distribution<int> delayUs(0, windowUs);
            const Values& next = aNow ? b : a;
            int ready[2];
            QVERIFY(::pipe(ready) == 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(ready[0]);
                const char go = 1;
                if (::write(ready[1], &go, 1) != 1) ::_exit(3);
                try {
                    SaveProfile(path, next);
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(0);
            }
            ::close(ready[1]);
            char go = 0;
            QCOMPARE(::read(ready[0], &go, 1), ssize_t(1));
            ::close(ready[0]);
            ::usleep(static_cast<useconds_t>(delayUs(rng)));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            // Either killed, or finished cleanly before the kill: never a failed save.
            QVERIFY(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

            const std::string now = testsupport::ReadFile(path);
            const std::string& oldFile = aNow ? fileA : fileB;
            const std::string& newFile = aNow ? fileB : fileA;
            if (now == oldFile) {
                ++keptOld;
            } else {
                QVERIFY2(now == newFile,
                         qPrintable(QStringLiteral("run %1: a torn file of %2 bytes")
                                        .arg(run)
                                        .arg(now.size())));
                ++gotNew;
                aNow = !aNow;
            }
        }
        const std::size_t leftovers = Temporaries(d).size();
        qInfo("%d runs (a save takes %d us): old file kept %d times, new file %d times; %zu "
              "temporary files left by killed saves",
              runs, saveUs, keptOld, gotNew, leftovers);
        QVERIFY(keptOld > 0 && gotNew > 0);

        // A later save is not disturbed by what the killed ones left, and adds nothing.
        const auto before = testsupport::List(d);
        SaveProfile(path, aNow ? b : a);
        QCOMPARE(testsupport::ReadFile(path), aNow ? fileB : fileA);
        QCOMPARE(testsupport::List(d).size(), before.size());
        const Profile p = LoadProfile({false, path, testsupport::Path(dir, "")});
        QCOMPARE(p.FullWidth.PostNum, (aNow ? b : a)[0]);

        // Once the leftovers are a minute old, the next save removes every one that bears
        // a save's mark (each is a whole copy of the user's data). A save killed between
        // creating a named file and marking it leaves one that cannot be told from a
        // user's, and it stays.
        if (!HoldsMarks(d)) QSKIP("this file system keeps no extended attributes");
        std::size_t marked = 0;
        for (const std::string& n : Temporaries(d)) {
            QVERIFY(SetMtime(d + "/" + n, std::time(nullptr) - 120));
            if (::getxattr((d + "/" + n).c_str(), "user.mizuka.save", nullptr, 0) > 0) ++marked;
        }
        const std::size_t unmarked = Temporaries(d).size() - marked;
        qInfo("%zu of them marked as a save's", marked);
        SaveProfile(path, aNow ? a : b);
        QCOMPARE(testsupport::ReadFile(path), aNow ? fileA : fileB);
        QCOMPARE(Temporaries(d).size(), unmarked);
        for (const std::string& n : Temporaries(d))
            QVERIFY(::getxattr((d + "/" + n).c_str(), "user.mizuka.save", nullptr, 0) < 0);
    }

    // What a save stuck in its write leaves in the folder, and when a later save removes
    // it: never while its save runs, nor while it is recent; once killed and a minute old.
    void leftoverOfAKilledSave_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("unnamed temporary file") << false;
        QTest::newRow("named temporary file") << true;
    }
    void leftoverOfAKilledSave() {
        QFETCH(bool, named);
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        testsupport::WriteFile(path, "; old\r\n");
        if (!HoldsMarks(d)) QSKIP("this file system keeps no extended attributes");

        const pid_t child = StartStuckSave(path, named);
        QVERIFY(child > 0);
        const std::vector<std::string> temps = Temporaries(d);
        if (!named) {
            // Being written, the file has no name; killed, it leaves nothing at all.
            QCOMPARE(temps, std::vector<std::string>{});
            Kill(child);
            QCOMPARE(testsupport::List(d), std::vector<std::string>{"mizuka.INI"});
            return;
        }
        QCOMPARE(temps.size(), std::size_t(1));
        const std::string temp = d + "/" + temps[0];
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\.mizuka\\.INI\\.[0-9a-f]{16}\\.mizuka-save$"))
                .match(QString::fromStdString(temps[0]))
                .hasMatch(),
            temps[0].c_str());

        // Old but locked by its running save: kept.
        QVERIFY(SetMtime(temp, std::time(nullptr) - 120));
        SaveProfile(path, MakeValues('x'));
        QCOMPARE(Temporaries(d), temps);
        // Killed, but recent: kept.
        Kill(child);
        QVERIFY(SetMtime(temp, std::time(nullptr)));
        SaveProfile(path, MakeValues('y'));
        QCOMPARE(Temporaries(d), temps);
        // Killed and a minute old: removed; the profile is the last save's.
        QVERIFY(SetMtime(temp, std::time(nullptr) - 61));
        SaveProfile(path, MakeValues('z'));
        QCOMPARE(Temporaries(d), std::vector<std::string>{});
        QCOMPARE(LoadProfile({false, path, testsupport::Path(dir, "")}).FullWidth.PostNum,
                 MakeValues('z')[0]);
    }

    // Files that look like a killed save's leftover but cannot be proven one, old and
    // unlocked: a save beside them removes the real leftover and keeps every one of them.
    void nearMissNamesSurvive_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mark"); // the save mark it carries; empty: none
        QTest::addColumn<QString>("kind"); // "file", "symlink" or "folder"
        const QString t = QStringLiteral("0123456789abcdef");
        const QString save = QStringLiteral(".mizuka.INI.%1.mizuka-save");
        QTest::newRow("a user's backup") << ".mizuka.INI.backup"
                                         << ""
                                         << "file";
        QTest::newRow("six characters, as earlier versions named them") << ".mizuka.INI.a1B2c3"
                                                                        << ""
                                                                        << "file";
        QTest::newRow("the name without the mark") << save.arg(t) << ""
                                                   << "file";
        QTest::newRow("the mark of another name (a copy of a leftover)")
            << save.arg(t) << "fedcba9876543210"
            << "file";
        QTest::newRow("capital digits") << save.arg(t.toUpper()) << t.toUpper() << "file";
        QTest::newRow("fifteen digits") << save.arg(t.left(15)) << t.left(15) << "file";
        QTest::newRow("seventeen digits") << save.arg(t + "0") << t + "0"
                                          << "file";
        QTest::newRow("a suffix after it") << save.arg(t) + ".bak" << t << "file";
        QTest::newRow("no leading dot") << save.arg(t).mid(1) << t << "file";
        QTest::newRow("another file's temporary")
            << QStringLiteral(".mizuka.ini.%1.mizuka-save").arg(t) << t << "file";
        QTest::newRow("a link to a marked file") << save.arg(t) << t << "symlink";
        QTest::newRow("a folder") << save.arg(t) << ""
                                  << "folder";
    }
    void nearMissNamesSurvive() {
        QFETCH(QString, name);
        QFETCH(QString, mark);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        testsupport::WriteFile(path, "; old\r\n");
        if (!HoldsMarks(d)) QSKIP("this file system keeps no extended attributes");

        // A real leftover, so that the save is seen to clean up.
        const pid_t child = StartStuckSave(path, true);
        QVERIFY(child > 0);
        Kill(child);
        const std::vector<std::string> real = Temporaries(d);
        QCOMPARE(real.size(), std::size_t(1));

        const std::string near = d + "/" + name.toStdString();
        const QByteArray m = mark.toLatin1();
        if (kind == "folder") {
            QVERIFY(::mkdir(near.c_str(), 0755) == 0);
        } else {
            const std::string file = kind == "symlink" ? d + "/elsewhere" : near;
            testsupport::WriteFile(file, "my own data\r\n");
            if (!m.isEmpty())
                QVERIFY(::setxattr(file.c_str(), "user.mizuka.save", m.constData(),
                                   std::size_t(m.size()), 0) == 0);
            if (kind == "symlink") QVERIFY(::symlink(file.c_str(), near.c_str()) == 0);
            QVERIFY(SetMtime(file, std::time(nullptr) - 120));
        }
        QVERIFY(SetMtime(near, std::time(nullptr) - 120));
        QVERIFY(SetMtime(d + "/" + real[0], std::time(nullptr) - 120));
        const testsupport::FileState before = testsupport::FileState::Of(near);

        SaveProfile(path, MakeValues('n'));
        QVERIFY(!testsupport::FileState::Of(d + "/" + real[0]).exists);
        QVERIFY(testsupport::FileState::Of(near) == before);
        if (kind == "symlink")
            QCOMPARE(testsupport::ReadFile(d + "/elsewhere"), std::string("my own data\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_savekill.moc"

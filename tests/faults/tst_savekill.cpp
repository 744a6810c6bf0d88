// A profile save killed with SIGKILL at random moments: the file is always the old or
// the new profile, whole, and a later save works whatever the killed ones left behind.

#include <QtTest>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <csignal>
#include <random>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FaultSupport.h"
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

} // namespace

class TestSaveKill : public QObject {
    Q_OBJECT

private slots:
    void killedSaveLeavesOldOrNew() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = faults::Path(dir, "mizuka.INI");
        const Values a = MakeValues('a'), b = MakeValues('b');

        // The two whole files a save can leave; a comment line shows the rest is kept.
        faults::WriteFile(path, "; kept\r\n");
        SaveProfile(path, a);
        const std::string fileA = faults::ReadFile(path);
        SaveProfile(path, b);
        const std::string fileB = faults::ReadFile(path);
        SaveProfile(path, a);
        QCOMPARE(faults::ReadFile(path), fileA);
        QVERIFY(fileA != fileB);

        // The kill comes 0-5 ms after the child starts its save, or later in a build where
        // a save takes longer (sanitizers), so that every stage of it is hit.
        QElapsedTimer timer;
        timer.start();
        SaveProfile(path, b);
        SaveProfile(path, a);
        const int saveUs = static_cast<int>(timer.nsecsElapsed() / 2000);
        std::mt19937 rng(20261220);
        std::uniform_int_distribution<int> delayUs(0, std::max(5000, saveUs * 3 / 2));
        int keptOld = 0, gotNew = 0;
        bool aNow = true;
        constexpr int runs = 250;
        for (int run = 0; run < runs; ++run) {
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

            const std::string now = faults::ReadFile(path);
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
        int leftovers = 0;
        for (const std::string& n : faults::List(dir.path().toStdString()))
            if (IsTempOf(n)) ++leftovers;
        qInfo("%d runs (a save takes %d us): old file kept %d times, new file %d times; %d "
              "temporary files left by killed saves",
              runs, saveUs, keptOld, gotNew, leftovers);
        QVERIFY(keptOld > 0 && gotNew > 0);

        // A later save is not disturbed by what the killed ones left, and adds nothing.
        const auto before = faults::List(dir.path().toStdString());
        SaveProfile(path, aNow ? b : a);
        QCOMPARE(faults::ReadFile(path), aNow ? fileB : fileA);
        QCOMPARE(faults::List(dir.path().toStdString()).size(), before.size());
        const Profile p = LoadProfile({false, path, faults::Path(dir, "")});
        QCOMPARE(p.FullWidth.PostNum, (aNow ? b : a)[0]);

        // Once the leftovers are a minute old, the next save removes them (each is a whole
        // copy of the user's data); one still locked by a running save stays.
        const std::string d = dir.path().toStdString() + "/";
        const std::string busy = d + ".mizuka.INI.busy01";
        faults::WriteFile(busy, "in use");
        const int busyFd = ::open(busy.c_str(), O_RDONLY);
        QVERIFY(busyFd >= 0 && ::flock(busyFd, LOCK_EX) == 0);
        const struct timeval old[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
        for (const std::string& n : faults::List(d))
            if (IsTempOf(n)) QCOMPARE(::utimes((d + n).c_str(), old), 0);
        SaveProfile(path, aNow ? a : b);
        QCOMPARE(faults::ReadFile(path), aNow ? fileA : fileB);
        QStringList temporaries;
        for (const std::string& n : faults::List(d))
            if (IsTempOf(n)) temporaries << QString::fromStdString(n);
        QCOMPARE(temporaries, QStringList{".mizuka.INI.busy01"});
        ::close(busyFd);
    }
};

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_savekill.moc"

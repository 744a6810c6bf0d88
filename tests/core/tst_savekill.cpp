// A profile save killed with SIGKILL at random moments: the file is always the old or
// the new profile, whole (a save in place once the next start has finished it), a
// killed save leaves at most its one temporary file, and a later save works whatever
// the killed ones left behind. A save removes only what a killed save left, never a file
// that merely looks like it.

#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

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

#include "core/AtomicFile.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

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

// The one temporary file of the saves of mizuka.INI.
const std::string Temporary = ".mizuka.INI.mizuka-save";

std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> names;
    for (const std::string& n : testsupport::List(dir))
        if (IsTempOf(n)) names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
}

bool SetMtime(const std::string& path, std::time_t when) {
    const struct timeval t[2] = {{when, 0}, {when, 0}};
    return ::lutimes(path.c_str(), t) == 0;
}

// A save of `path` in a child process that stops inside its first write and stays there
// until killed; returns once the child is writing.
pid_t StartStuckSave(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const int w = ready[1];
        AtomicFileHooks().write = [w](int, const void*, size_t) -> ssize_t {
            const char go = 1;
            if (::write(w, &go, 1) != 1) ::_exit(3);
            for (;;)
                ::pause();
        };
        try {
            SaveProfile(NativePath(path), MakeValues('s'));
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

    testsupport::StateFolder state_;

private slots:
    void cleanup() { AtomicFileHooks() = {}; }

    // A file with a second name (a hard link) is written in place.
    void killedSaveLeavesOldOrNew_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replaced by a rename") << false;
        QTest::newRow("written in place") << true;
    }
    void killedSaveLeavesOldOrNew() {
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string d = dir.path().toStdString();
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        const Values a = MakeValues('a'), b = MakeValues('b');

        // The two whole files a save can leave; a comment line shows the rest is kept.
        testsupport::WriteFile(path, "; kept\r\n");
        if (inPlace) QVERIFY(::link(path.c_str(), (d + "/second name").c_str()) == 0);
        SaveProfile(NativePath(path), a);
        const std::string fileA = testsupport::ReadFile(path);
        SaveProfile(NativePath(path), b);
        const std::string fileB = testsupport::ReadFile(path);
        SaveProfile(NativePath(path), a);
        QCOMPARE(testsupport::ReadFile(path), fileA);
        QVERIFY(fileA != fileB);

        // The kill comes 0-5 ms after the child starts its save, or later in a build where
        // a save takes longer (sanitizers), so that every stage of it is hit.
        QElapsedTimer timer;
        timer.start();
        SaveProfile(NativePath(path), b);
        SaveProfile(NativePath(path), a);
        const int saveUs = static_cast<int>(timer.nsecsElapsed() / 2000);
        std::mt19937 rng(20261220);
        int windowUs = std::max(5000, saveUs * 3 / 2);
        int keptOld = 0, gotNew = 0, finished = 0;
        std::size_t mostLeftovers = 0;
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
                    SaveProfile(NativePath(path), next);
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

            // What a killed save leaves: its one temporary file at most, here and among
            // the journals.
            mostLeftovers = std::max({mostLeftovers, Temporaries(d).size(),
                                      state_.Journals().size()});
            // In place, the next start finishes a save that was killed half-way.
            if (!state_.Journals().empty()) {
                const std::string torn = testsupport::ReadFile(path);
                RecoverInterruptedSave(NativePath(path));
                if (testsupport::ReadFile(path) != torn) ++finished;
            }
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
        qInfo("%d runs (a save takes %d us): old file kept %d times, new file %d times, %d "
              "finished by the next start; at most %zu temporary files left at once",
              runs, saveUs, keptOld, gotNew, finished, mostLeftovers);
        QVERIFY(keptOld > 0 && gotNew > 0);
        QVERIFY(mostLeftovers <= 1);

        // A later save is not disturbed by what the killed ones left, and takes it over:
        // nothing is left beside the file, nor among the journals.
        SaveProfile(NativePath(path), aNow ? b : a);
        QCOMPARE(testsupport::ReadFile(path), aNow ? fileB : fileA);
        QCOMPARE(testsupport::List(d).size(), std::size_t(inPlace ? 2 : 1));
        QCOMPARE(state_.Journals(), std::vector<std::string>{});
        const Profile p =
            LoadProfile({false, NativePath(path), NativePath(testsupport::Path(dir, ""))});
        QCOMPARE(p.FullWidth.PostNum, (aNow ? b : a)[0]);
        if (inPlace) QCOMPARE(testsupport::ReadFile(d + "/second name"), testsupport::ReadFile(path));
    }

    // What a save stuck in its write leaves in the folder: its one temporary file, private,
    // which keeps a second save out while it runs and which the next save takes over once
    // it is killed, on a file system with or without extended attributes.
    void leftoverOfAKilledSave() {
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        testsupport::WriteFile(path, "; old\r\n");

        const pid_t child = StartStuckSave(path);
        QVERIFY(child > 0);
        QCOMPARE(Temporaries(d), std::vector<std::string>{Temporary});
        struct stat st {};
        QVERIFY(::stat((d + "/" + Temporary).c_str(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));

        // Another save while it runs says why it cannot go on, and changes nothing.
        const QString busy = testsupport::Unicode(
            testsupport::ThrownMessage([&] { SaveProfile(NativePath(path), MakeValues('x')); }));
        QVERIFY2(busy.contains(QStringLiteral("別の保存が同じファイルを書き込み中です")),
                 qPrintable(busy));
        QCOMPARE(testsupport::ReadFile(path), std::string("; old\r\n"));
        // Killed: the leftover stays until the next save, which takes it over.
        Kill(child);
        QCOMPARE(Temporaries(d), std::vector<std::string>{Temporary});
        SaveProfile(NativePath(path), MakeValues('z'));
        QCOMPARE(testsupport::List(d), std::vector<std::string>{"mizuka.INI"});
        QCOMPARE(LoadProfile({false, NativePath(path), NativePath(testsupport::Path(dir, ""))})
                     .FullWidth.PostNum,
                 MakeValues('z')[0]);
    }

    // The same on a real FAT file system through FUSE (no modes, no attributes, no
    // truncation): a leftover as a killed save leaves it is taken over, and the profile
    // holds the new bytes alone. Needs root, /dev/fuse, fusefat and mkfs.vfat.
    void leftoverOnFat() {
        if (!testsupport::IsRoot() || ::access("/dev/fuse", R_OK | W_OK) != 0 ||
            QStandardPaths::findExecutable("fusefat").isEmpty() ||
            QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty())
            QSKIP("a FAT file system through FUSE needs root, /dev/fuse, fusefat and mkfs.vfat");
        QTemporaryDir dir;
        const QString image = dir.filePath("fat.img"), mount = dir.filePath("mnt");
        QVERIFY(QDir().mkpath(mount));
        QFile img(image);
        QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(8 << 20));
        img.close();
        QCOMPARE(QProcess::execute(QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}),
                                   {image}),
                 0);
        if (QProcess::execute("fusefat", {"-o", "rw+", image, mount}) != 0)
            QSKIP("fusefat cannot mount here");
        const std::string d = mount.toStdString();
        const std::string path = d + "/mizuka.INI";
        const std::string leftover = d + "/" + Temporary;
        // A whole profile in the leftover, longer than the one saved now.
        QVERIFY(testsupport::WriteFile(leftover, std::string(200000, 'x')));
        const Values small = [] {
            Values v;
            for (int row = 0; row < ProfileRowCount; ++row)
                v[row] = "fat " + std::to_string(row);
            return v;
        }();
        std::string saved, reference;
        bool failed = false;
        try {
            SaveProfile(NativePath(path), small);
            saved = testsupport::ReadFile(path);
        } catch (...) {
            failed = true;
        }
        const auto names = testsupport::List(d);
        QProcess::execute("fusermount", {"-u", mount});
        QVERIFY(!failed);
        QTemporaryDir plain;
        SaveProfile(NativePath(testsupport::Path(plain, "mizuka.INI")), small);
        reference = testsupport::ReadFile(testsupport::Path(plain, "mizuka.INI"));
        QCOMPARE(saved.size(), reference.size());
        QVERIFY(saved == reference);
        QCOMPARE(names, std::vector<std::string>{"mizuka.INI"});
    }

    // The name of the temporary file held by something that is not a leftover of the
    // user's saves: it is left alone; an existing profile is then written in place, a new
    // one is refused with the reason.
    void foreignTemporaryName_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fileExists");
        for (const char* kind : {"symlink", "folder", "second name", "another user's file"})
            for (bool exists : {true, false})
                QTest::addRow("%s, %s", kind, exists ? "profile present" : "new profile")
                    << kind << exists;
    }
    void foreignTemporaryName() {
        QFETCH(QString, kind);
        QFETCH(bool, fileExists);
        if (kind == "another user's file" && !testsupport::IsRoot())
            QSKIP("only root can give a file to another user");
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        const std::string path = d + "/mizuka.INI", temp = d + "/" + Temporary;
        if (fileExists) testsupport::WriteFile(path, "; old\r\n");
        testsupport::WriteFile(d + "/elsewhere", "my own data\r\n");
        if (kind == "symlink") QVERIFY(::symlink("elsewhere", temp.c_str()) == 0);
        if (kind == "folder") QVERIFY(::mkdir(temp.c_str(), 0700) == 0);
        if (kind == "second name") QVERIFY(::link((d + "/elsewhere").c_str(), temp.c_str()) == 0);
        if (kind == "another user's file") {
            testsupport::WriteFile(temp, "not mine\r\n");
            QVERIFY(::chown(temp.c_str(), 65534, 65534) == 0);
        }
        const testsupport::FileState before = testsupport::FileState::Of(temp);
        if (fileExists) {
            SaveProfile(NativePath(path), MakeValues('n'));
            QCOMPARE(LoadProfile({false, NativePath(path), NativePath(d + "/")}).FullWidth.PostNum,
                     MakeValues('n')[0]);
        } else {
            const QString why = testsupport::Unicode(testsupport::ThrownMessage(
                [&] { SaveProfile(NativePath(path), MakeValues('n')); }));
            QVERIFY2(why.contains(QStringLiteral("一時ファイルの名前を別のファイルが使っています")),
                     qPrintable(why));
            QVERIFY(!testsupport::FileState::Of(path).exists);
        }
        QVERIFY(testsupport::FileState::Of(temp) == before);
        QCOMPARE(testsupport::ReadFile(d + "/elsewhere"), std::string("my own data\r\n"));
    }

    // Files that look like what a killed save of an earlier version left but cannot be
    // proven one, old and unlocked: a save beside them removes the real leftover and keeps
    // every one of them.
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

        // A real leftover of an earlier version (its name and mark carry the same token),
        // so that the save is seen to clean up.
        const std::vector<std::string> real{".mizuka.INI.a1b2c3d4e5f60718.mizuka-save"};
        testsupport::WriteFile(d + "/" + real[0], "; a killed save's copy\r\n");
        QVERIFY(::setxattr((d + "/" + real[0]).c_str(), "user.mizuka.save", "a1b2c3d4e5f60718",
                           16, 0) == 0);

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

        SaveProfile(NativePath(path), MakeValues('n'));
        QVERIFY(!testsupport::FileState::Of(d + "/" + real[0]).exists);
        QVERIFY(testsupport::FileState::Of(near) == before);
        if (kind == "symlink")
            QCOMPARE(testsupport::ReadFile(d + "/elsewhere"), std::string("my own data\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_savekill.moc"

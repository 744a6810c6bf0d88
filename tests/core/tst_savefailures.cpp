// A profile save that fails part-way, or cannot write at all, leaves the file exactly as
// it was (bytes, mode, time) with no temporary file beside it and no journal, and throws
// the Exception naming the file, whether it replaces the file or writes it in place;
// transient conditions that a careful writer handles do not fail it.

#include <QtTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "core/Exception.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

using namespace mizuka;
using testsupport::CannotWrite;
using testsupport::ThrownMessage;

namespace {

using Values = std::array<std::string, ProfileRowCount>;

Values NewValues() {
    Values v;
    for (int row = 0; row < ProfileRowCount; ++row)
        v[row] = "new value " + std::to_string(row);
    v[0] = "\x83\x5C\x83\x5D"; // ソゾ
    return v;
}

// A hand-edited profile: unknown lines, odd spacing and line ends that a save must keep.
const std::string OldProfile = "; my data\r\n[\x91\x53\x8A\x70]\r\nPostn = 100-0001\n"
                               "Extra=kept\r\n\r\n[Unknown]\r\nx=1\r\n";

// True when `fd` is the file at `path` itself, not a temporary file or a journal.
bool IsFile(int fd, const std::string& path) {
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

// Installs a fault in the writer. `param` is the number of bytes written before a write
// fault strikes. With `only` set, writes and flushes strike that file alone (a save in
// place writes its journal first, which is to succeed), and a failed write strikes once:
// the save then puts the old bytes back.
void InstallFault(const QString& kind, std::size_t param, std::size_t& left,
                  const std::string& only = {}) {
    auto& hooks = AtomicFileHooks();
    left = param;
    if (kind == "ENOSPC")
        hooks.write = testsupport::FailWritesAfter(left, ENOSPC);
    else if (kind == "EIO")
        hooks.write = testsupport::FailWritesAfter(left, EIO);
    else if (kind == "EDQUOT")
        hooks.write = testsupport::FailWritesAfter(left, EDQUOT);
    else if (kind == "write returns 0")
        hooks.write = testsupport::FailWritesAfter(left, 0);
    else if (kind == "fsync EIO")
        hooks.fsync = [](int) {
            errno = EIO;
            return -1;
        };
    else if (kind == "fsync ENOSPC")
        hooks.fsync = [](int) {
            errno = ENOSPC;
            return -1;
        };
    else if (kind == "rename EXDEV" || kind == "rename EACCES")
        hooks.rename = [kind](const char*, const char*) {
            errno = kind.endsWith("EXDEV") ? EXDEV : EACCES;
            return -1;
        };
    else
        QFAIL("unknown fault");
    if (only.empty()) return;
    if (hooks.write)
        hooks.write = [only, w = hooks.write, struck = false](int fd, const void* p,
                                                               size_t n) mutable -> ssize_t {
            if (struck || !IsFile(fd, only)) return ::write(fd, p, n);
            const ssize_t r = w(fd, p, n);
            struck = r <= 0;
            return r;
        };
    if (hooks.fsync)
        hooks.fsync = [only, y = hooks.fsync](int fd) { return IsFile(fd, only) ? y(fd) : ::fsync(fd); };
}

bool NoTempFiles(const std::string& dir) {
    const auto names = testsupport::List(dir);
    return std::none_of(names.begin(), names.end(),
                        [](const std::string& n) { return !n.empty() && n[0] == '.'; });
}

} // namespace

class TestSaveFailures : public QObject {
    Q_OBJECT

    testsupport::StateFolder state_;

private slots:
    void cleanup() { AtomicFileHooks() = {}; }

    // Faults injected into the writer, at several points of the file's bytes. A file with
    // a second name (a hard link) is written in place.
    void injectedFault_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("after"); // bytes written before the fault; -1: the last byte
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("inPlace");
        for (bool inPlace : {false, true}) {
            const char* t = inPlace ? "in place" : "replaced";
            for (const char* kind : {"ENOSPC", "EIO", "EDQUOT", "write returns 0"})
                for (int after : {0, 1, 100, -1}) {
                    QTest::addRow("%s after %d bytes, %s", kind, after, t)
                        << kind << after << true << inPlace;
                    if (after == 0 && !inPlace)
                        QTest::addRow("%s, new file, %s", kind, t)
                            << kind << after << false << inPlace;
                }
            for (const char* kind : {"fsync EIO", "fsync ENOSPC", "rename EXDEV", "rename EACCES"}) {
                // In place nothing of the file is renamed.
                if (inPlace && QByteArray(kind).startsWith("rename")) continue;
                QTest::addRow("%s, %s", kind, t) << kind << 0 << true << inPlace;
                if (!inPlace) QTest::addRow("%s, new file, %s", kind, t) << kind << 0 << false << inPlace;
            }
        }
    }

    void injectedFault() {
        QFETCH(QString, kind);
        QFETCH(int, after);
        QFETCH(bool, fileExists);
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        if (fileExists) {
            testsupport::WriteFile(path, OldProfile);
            ::chmod(path.c_str(), 0640);
        }
        if (inPlace) QVERIFY(::link(path.c_str(), (folder + "/second name").c_str()) == 0);
        const testsupport::FileState before = testsupport::FileState::Of(path);

        // The size of the new file, for a fault at its last byte.
        std::size_t full = 0;
        {
            QTemporaryDir probe;
            const std::string p = testsupport::Path(probe, "mizuka.INI");
            if (fileExists) testsupport::WriteFile(p, OldProfile);
            SaveProfile(NativePath(p), NewValues());
            full = testsupport::ReadFile(p).size();
        }
        std::size_t left = 0;
        InstallFault(kind, after < 0 ? full - 1 : static_cast<std::size_t>(after), left,
                     inPlace ? path : std::string());
        QCOMPARE(ThrownMessage([&] { SaveProfile(NativePath(path), NewValues()); }),
                 path + CannotWrite);
        AtomicFileHooks() = {};

        QVERIFY(testsupport::FileState::Of(path) == before);
        QVERIFY(NoTempFiles(folder));
        QVERIFY(state_.Journals().empty());
        QCOMPARE(testsupport::List(folder).size(), std::size_t(fileExists ? 1 : 0) + inPlace);
        // The same save works once the fault is gone.
        SaveProfile(NativePath(path), NewValues());
        QCOMPARE(LoadProfile({false, NativePath(path), NativePath(testsupport::Path(dir, ""))})
                     .FullWidth.PostNum,
                 NewValues()[0]);
    }

    // Interrupted and short writes are no failure: the save completes whole.
    void transientConditions_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("EINTR before every write") << "eintr";
        QTest::newRow("one byte per write") << "short";
    }

    void transientConditions() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        testsupport::WriteFile(path, OldProfile);
        bool interrupt = true;
        AtomicFileHooks().write = [&](int fd, const void* p, size_t n) -> ssize_t {
            if (kind == "eintr") {
                interrupt = !interrupt;
                if (!interrupt) {
                    errno = EINTR;
                    return -1;
                }
                return ::write(fd, p, n);
            }
            return ::write(fd, p, 1);
        };
        SaveProfile(NativePath(path), NewValues());
        AtomicFileHooks() = {};
        const std::string written = testsupport::ReadFile(path);
        QTemporaryDir plain;
        const std::string ref = testsupport::Path(plain, "mizuka.INI");
        testsupport::WriteFile(ref, OldProfile);
        SaveProfile(NativePath(ref), NewValues());
        QCOMPARE(written, testsupport::ReadFile(ref));
        QVERIFY(NoTempFiles(dir.path().toStdString()));
    }

    // Files and folders that cannot be written: made unwritable for real, also for root
    // where the file system allows it.
    void unwritable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only file") << "ro-file";
        QTest::newRow("immutable file") << "immutable-file";
        QTest::newRow("read-only folder, read-only file present") << "ro-folder";
        QTest::newRow("read-only folder, no file") << "ro-folder-new";
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a file where the folder should be") << "file-as-folder";
        QTest::newRow("a folder at the path") << "folder";
    }

    void unwritable() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        std::string path = d + "/mizuka.INI";
        std::string lockedDir;
        bool immutable = false;
        if (kind == "ro-file") {
            testsupport::WriteFile(path, OldProfile);
            ::chmod(path.c_str(), 0444);
        } else if (kind == "immutable-file") {
            testsupport::WriteFile(path, OldProfile);
            if (!testsupport::SetImmutable(path, true))
                QSKIP("this file system does not let the test make a file immutable");
        } else if (kind.startsWith("ro-folder")) {
            lockedDir = d + "/locked";
            QVERIFY(::mkdir(lockedDir.c_str(), 0755) == 0);
            path = lockedDir + "/mizuka.INI";
            if (kind == "ro-folder") {
                testsupport::WriteFile(path, OldProfile);
                ::chmod(path.c_str(), 0444);
            }
            if (!testsupport::MakeUnwritableFolder(lockedDir, immutable))
                QSKIP("running as root on a file system without the immutable attribute: a "
                      "read-only folder cannot be made here (the injected faults cover the "
                      "failing write)");
        } else if (kind == "missing") {
            path = d + "/no/such/folder/mizuka.INI";
        } else if (kind == "file-as-folder") {
            testsupport::WriteFile(d + "/plain", "x");
            path = d + "/plain/mizuka.INI";
        } else {
            QVERIFY(::mkdir(path.c_str(), 0755) == 0);
        }
        const testsupport::FileState before = testsupport::FileState::Of(path);
        const std::string message =
            ThrownMessage([&] { SaveProfile(NativePath(path), NewValues()); });
        const testsupport::FileState after = testsupport::FileState::Of(path);
        const auto lockedList =
            lockedDir.empty() ? std::vector<std::string>{} : testsupport::List(lockedDir);
        if (kind == "immutable-file") testsupport::SetImmutable(path, false);
        if (!lockedDir.empty()) testsupport::RestoreFolder(lockedDir, immutable);

        QCOMPARE(message, path + CannotWrite);
        QVERIFY(after == before);
        QVERIFY(NoTempFiles(d));
        if (!lockedDir.empty())
            QCOMPARE(lockedList.size(), std::size_t(kind == "ro-folder" ? 1 : 0));
        QVERIFY(!testsupport::FileState::Of(d + "/no").exists);
        if (kind == "file-as-folder") QCOMPARE(testsupport::ReadFile(d + "/plain"), std::string("x"));
    }

    // A save keeps the file's permission bits and a symlink to it, and replaces the file
    // the link points to, in the link target's folder.
    void keepsModeAndSymlink() {
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        QVERIFY(::mkdir((d + "/data").c_str(), 0755) == 0);
        QVERIFY(::mkdir((d + "/bin").c_str(), 0755) == 0);
        testsupport::WriteFile(d + "/data/profile.ini", OldProfile);
        ::chmod((d + "/data/profile.ini").c_str(), 0600);
        QVERIFY(::symlink("../data/profile.ini", (d + "/bin/mizuka.INI").c_str()) == 0);

        SaveProfile(NativePath(d + "/bin/mizuka.INI"), NewValues());

        struct stat st {};
        QVERIFY(::lstat((d + "/bin/mizuka.INI").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
        QVERIFY(::stat((d + "/data/profile.ini").c_str(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        const std::string saved = testsupport::ReadFile(d + "/data/profile.ini");
        QVERIFY(saved.rfind("; my data\r\n", 0) == 0);
        QVERIFY(saved.find("\r\n[Unknown]\r\nx=1\r\n") != std::string::npos);
        QCOMPARE(LoadProfile({false, NativePath(d + "/bin/mizuka.INI"), NativePath(d + "/bin/")})
                     .FullWidth.PostNum,
                 NewValues()[0]);
        QCOMPARE(testsupport::List(d + "/bin").size(), std::size_t(1));
        QCOMPARE(testsupport::List(d + "/data").size(), std::size_t(1));
    }

    // A link in a sticky folder that everybody may write into (/tmp) is followed only when
    // it is the user's or the folder owner's: anyone else may have planted it there to
    // have the save write into a file of theirs.
    void linksInSharedFolders_data() {
        QTest::addColumn<bool>("sticky");      // the folder: mode 1777, or 0777
        QTest::addColumn<QString>("linkOwner"); // "me", "folder owner" or "third user"
        QTest::addColumn<bool>("followed");
        QTest::newRow("sticky, the user's link") << true << "me" << true;
        QTest::newRow("sticky, the folder owner's link") << true << "folder owner" << true;
        QTest::newRow("sticky, a third user's link") << true << "third user" << false;
        QTest::newRow("not sticky, a third user's link") << false << "third user" << true;
    }
    void linksInSharedFolders() {
        QFETCH(bool, sticky);
        QFETCH(QString, linkOwner);
        QFETCH(bool, followed);
        if (linkOwner != "me" && !testsupport::IsRoot())
            QSKIP("only root can give a folder and a link to other users");
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        const std::string shared = d + "/shared", loot = d + "/loot.INI";
        const std::string link = shared + "/mizuka.INI";
        QVERIFY(::mkdir(shared.c_str(), 0777) == 0 && ::chmod(shared.c_str(), sticky ? 01777 : 0777) == 0);
        testsupport::WriteFile(loot, OldProfile);
        QVERIFY(::symlink(loot.c_str(), link.c_str()) == 0);
        if (linkOwner != "me") QVERIFY(::chown(shared.c_str(), 65533, 65533) == 0);
        if (linkOwner == "folder owner") QVERIFY(::lchown(link.c_str(), 65533, 65533) == 0);
        if (linkOwner == "third user") QVERIFY(::lchown(link.c_str(), 65534, 65534) == 0);
        const testsupport::FileState before = testsupport::FileState::Of(loot);

        if (followed) {
            SaveProfile(NativePath(link), NewValues());
            QCOMPARE(LoadProfile({false, NativePath(loot), NativePath(d + "/")}).FullWidth.PostNum,
                     NewValues()[0]);
        } else {
            const QString why = testsupport::Unicode(
                ThrownMessage([&] { SaveProfile(NativePath(link), NewValues()); }));
            QVERIFY2(why.startsWith(QString::fromStdString(link) + QStringLiteral(" に書き込めません（")) &&
                         why.contains(QStringLiteral("他のユーザーのリンク")),
                     qPrintable(why));
            QVERIFY(testsupport::FileState::Of(loot) == before);
        }
        QCOMPARE(testsupport::List(shared), std::vector<std::string>{"mizuka.INI"});
    }
};

QTEST_GUILESS_MAIN(TestSaveFailures)
#include "tst_savefailures.moc"

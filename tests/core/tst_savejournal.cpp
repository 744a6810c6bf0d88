// The next start after a save in place was killed: the journal finishes the save only
// while the profile holds what the killed save left, whichever path reaches the file.
// Over a later change, or from a damaged journal, or from one of an earlier version that
// cannot prove its case, nothing is applied: the journal is kept aside in the state folder
// and the start is told once where it lies.

#include <QtTest>

#include <array>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

using namespace mizuka;

namespace {

using Values = std::array<std::string, ProfileRowCount>;

Values MakeValues(char fill, std::size_t length = 200) {
    Values v;
    for (int row = 0; row < ProfileRowCount; ++row)
        v[row] = std::string(1, fill) + std::to_string(row) + std::string(length, fill);
    return v;
}

// What a save of `values` over `before` writes, made in a folder of its own.
std::string SavedText(const std::string& before, const Values& values) {
    QTemporaryDir dir;
    const std::string path = testsupport::Path(dir, "mizuka.INI");
    testsupport::WriteFile(path, before);
    SaveProfile(NativePath(path), values);
    return testsupport::ReadFile(path);
}

Values LoadedValues(const std::string& path) {
    const Profile p = LoadProfile({false, NativePath(path), NativePath(path + ".folder/")});
    Values v;
    for (int row = 0; row < ProfileRowCount; ++row)
        v[row] = ProfileValue(p, row);
    return v;
}

constexpr std::size_t AtFlush = std::size_t(-1);

// Saves `values` to `path`, which has a second name so that the save is written in place,
// in a child that is killed once `cut` bytes of the profile itself are written (the
// journal is whole by then); AtFlush: at the flush after the whole write.
bool KillSaveInPlace(const std::string& path, const Values& values, std::size_t cut) {
    const pid_t child = ::fork();
    if (child == 0) {
        const auto isProfile = [](int fd) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 && st.st_nlink > 1;
        };
        std::size_t left = cut;
        AtomicFileHooks().write = [&](int fd, const void* p, size_t n) -> ssize_t {
            if (!isProfile(fd) || cut == AtFlush) return ::write(fd, p, n);
            if (left == 0) ::raise(SIGKILL);
            const ssize_t done = ::write(fd, p, std::min(n, left));
            if (done > 0) left -= static_cast<std::size_t>(done);
            return done;
        };
        AtomicFileHooks().fsync = [&](int fd) {
            if (isProfile(fd)) ::raise(SIGKILL);
            return ::fsync(fd);
        };
        try {
            SaveProfile(NativePath(path), values);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

std::string Header(unsigned long long a, unsigned long long b, unsigned long long c,
                   unsigned long long d) {
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
           std::to_string(d);
}

} // namespace

class TestSaveJournal : public QObject {
    Q_OBJECT

    testsupport::StateFolder state_;
    QTemporaryDir dir_;
    std::string path_, second_, oldText_, newText_;

    std::string State() const { return UserStateFolder().bytes; }
    std::vector<std::string> Named(const char* prefix) const {
        std::vector<std::string> names;
        for (const std::string& n : state_.Journals())
            if (n.rfind(prefix, 0) == 0) names.push_back(n);
        return names;
    }
    std::vector<std::string> Journals() const { return Named("save-"); }
    std::vector<std::string> Kept() const { return Named("kept-"); }

    // The profile saved with `oldValues`, then a save of `newValues` killed at `cut`.
    void KilledSave(const Values& oldValues, const Values& newValues, std::size_t cut) {
        testsupport::WriteFile(path_, "; kept\r\n");
        QVERIFY(::link(path_.c_str(), second_.c_str()) == 0);
        SaveProfile(NativePath(path_), oldValues);
        oldText_ = testsupport::ReadFile(path_);
        newText_ = SavedText(oldText_, newValues);
        QVERIFY(KillSaveInPlace(path_, newValues, cut));
        QCOMPARE(Journals().size(), std::size_t(1));
    }

    // The notice names a kept journal in the state folder that still holds the new bytes;
    // no journal is left under its own name, and a second start has nothing to say.
    void CheckKeptAside(const std::optional<Exception>& notice, const std::string& file,
                        const QString& why) {
        QVERIFY2(notice.has_value(), "nothing was told");
        const std::string kept = notice->FilePath().bytes;
        QCOMPARE(kept.substr(0, State().size()), State());
        QCOMPARE(Kept(), std::vector<std::string>{kept.substr(State().size())});
        QVERIFY(testsupport::ReadFile(kept).find(newText_) != std::string::npos);
        const QString text = testsupport::Unicode(notice->Text());
        QVERIFY2(text.contains(
                     QStringLiteral("中断した前回の保存の控えを残しました（%1、使っていません）")
                         .arg(why)),
                 qPrintable(text));
        QCOMPARE(Journals(), std::vector<std::string>{});
        QVERIFY(!RecoverInterruptedSave(NativePath(path_)).has_value());
        QVERIFY(testsupport::ReadFile(path_) == file);
        QCOMPARE(Kept().size(), std::size_t(1));
    }

private slots:
    void init() {
        for (const std::string& n : state_.Journals())
            ::unlink((State() + n).c_str());
        QVERIFY(dir_.isValid());
        ::mkdir((dir_.path().toStdString() + "/sub").c_str(), 0700);
        path_ = dir_.path().toStdString() + "/sub/mizuka.INI";
        second_ = dir_.path().toStdString() + "/sub/second name";
        ::unlink(path_.c_str());
        ::unlink(second_.c_str());
    }
    void cleanup() { AtomicFileHooks() = {}; }

    // Killed anywhere in its write, the save is finished by the next start, through the
    // path it was made by or through another name of the file.
    void killedSaveIsFinished_data() {
        QTest::addColumn<qulonglong>("cut");
        QTest::addColumn<int>("newLength");
        QTest::addColumn<bool>("throughSecondName");
        for (const int length : {100, 400})
            for (const auto& [what, cut] :
                 std::initializer_list<std::pair<const char*, std::size_t>>{
                     {"before the first byte", 0},
                     {"after one byte", 1},
                     {"half-way", 2500},
                     {"at the flush", AtFlush}})
                QTest::addRow("%s, new bytes %s", what, length < 200 ? "shorter" : "longer")
                    << qulonglong(cut) << length << false;
        QTest::newRow("half-way, the start reaching it by another name")
            << qulonglong(2500) << 400 << true;
    }
    void killedSaveIsFinished() {
        QFETCH(qulonglong, cut);
        QFETCH(int, newLength);
        QFETCH(bool, throughSecondName);
        KilledSave(MakeValues('a'), MakeValues('b', std::size_t(newLength)), std::size_t(cut));
        if (cut != AtFlush) QVERIFY(testsupport::ReadFile(path_) != newText_);

        const std::optional<Exception> notice =
            RecoverInterruptedSave(NativePath(throughSecondName ? second_ : path_));
        QVERIFY(!notice.has_value());
        QVERIFY(testsupport::ReadFile(path_) == newText_);
        QVERIFY(testsupport::ReadFile(second_) == newText_);
        QCOMPARE(state_.Journals(), std::vector<std::string>{});
    }

    // A change made to the file after the killed save stays, and the journal is kept.
    void laterChangeStays_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("told");
        QTest::newRow("an editor repairs the file in place") << "editor" << true;
        QTest::newRow("the user restores it with rm and cp") << "rm and cp" << true;
        // The save through the other path finishes the killed one first: nothing to tell.
        QTest::newRow("the folder moved, saved there and moved back") << "moved" << false;
        QTest::newRow("another user of a shared profile saves") << "other user" << true;
    }
    void laterChangeStays() {
        QFETCH(QString, scenario);
        QFETCH(bool, told);
        KilledSave(MakeValues('a'), MakeValues('b'), 2500);
        const Values later = MakeValues('c', 150);
        struct stat before {
        }, after{};
        QVERIFY(::stat(path_.c_str(), &before) == 0);
        if (scenario == "editor") {
            QVERIFY(testsupport::WriteFile(path_, SavedText(oldText_, later)));
        } else if (scenario == "rm and cp") {
            // The copy's text is made first: made after the unlink, its scratch file could
            // take the freed inode, hold the old bytes and be finished by the journal.
            const std::string copy = SavedText(oldText_, later);
            QVERIFY(::unlink(second_.c_str()) == 0 && ::unlink(path_.c_str()) == 0);
            QVERIFY(testsupport::WriteFile(path_, copy));
        } else if (scenario == "moved") {
            const std::string sub = dir_.path().toStdString() + "/sub";
            const std::string moved = dir_.path().toStdString() + "/moved";
            QVERIFY(::rename(sub.c_str(), moved.c_str()) == 0);
            SaveProfile(NativePath(moved + "/mizuka.INI"), later);
            QVERIFY(::rename(moved.c_str(), sub.c_str()) == 0);
        } else {
            // The other user's journals are in a state folder of their own.
            const QByteArray mine = qgetenv("XDG_STATE_HOME");
            QTemporaryDir otherState;
            qputenv("XDG_STATE_HOME", otherState.path().toUtf8());
            SaveProfile(NativePath(path_), later);
            qputenv("XDG_STATE_HOME", mine);
        }
        QVERIFY(::stat(path_.c_str(), &after) == 0);
        qInfo("the file's inode %s", before.st_ino == after.st_ino ? "stayed" : "changed");
        const std::string file = testsupport::ReadFile(path_);
        QVERIFY(LoadedValues(path_) == later);

        const std::optional<Exception> notice = RecoverInterruptedSave(NativePath(path_));
        QVERIFY(testsupport::ReadFile(path_) == file);
        if (told) {
            CheckKeptAside(notice, file, QStringLiteral("プロファイルがその後に変わっていたため"));
        } else {
            QVERIFY(!notice.has_value());
            QCOMPARE(state_.Journals(), std::vector<std::string>{});
        }
    }

    // A journal that is no whole journal is never applied and never stops a start.
    void damagedJournalIsKeptAside_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("earlier form, sizes that wrap round past the end") << "wrap past";
        QTest::newRow("earlier form, sizes that wrap round into the header") << "wrap back";
        QTest::newRow("sizes that wrap round") << "wrap";
        QTest::newRow("a size larger than the journal") << "too large";
        QTest::newRow("a negative size") << "negative";
        QTest::newRow("new bytes that do not match their digest") << "digest";
        QTest::newRow("cut short") << "cut short";
    }
    void damagedJournalIsKeptAside() {
        QFETCH(QString, damage);
        KilledSave(MakeValues('a'), MakeValues('b'), 2500);
        const std::string torn = testsupport::ReadFile(path_);
        const std::string journal = State() + Journals().at(0);
        std::string text = testsupport::ReadFile(journal);
        struct stat st {};
        QVERIFY(::stat(path_.c_str(), &st) == 0);
        const unsigned long long dev = st.st_dev, ino = st.st_ino, pathSize = path_.size();
        const std::string v1 = "mizuka in-place save 1\n", v2 = "mizuka in-place save 2\n";
        const std::string digest(64, '0');
        // Each pair of sizes adds up to the path's length modulo 2^64.
        if (damage == "wrap past")
            text = v1 + Header(dev, ino, pathSize + 5, 0 - 5ull) + "\n" + path_;
        else if (damage == "wrap back")
            text = v1 + Header(dev, ino, 0 - 10ull, pathSize + 10) + "\n" + path_;
        else if (damage == "wrap")
            text = v2 + Header(dev, ino, pathSize, 0 - 3ull) + " 3 " + digest + " " + digest +
                   "\n" + path_;
        else if (damage == "too large")
            text = v2 + Header(dev, ino, pathSize, 0) + " 100000 " + digest + " " + digest + "\n" +
                   path_ + newText_;
        else if (damage == "negative")
            text = v2 + std::to_string(dev) + " " + std::to_string(ino) + " " +
                   std::to_string(pathSize) + " -1 1 " + digest + " " + digest + "\n" + path_;
        else if (damage == "digest")
            text.back() ^= 1;
        else
            text.resize(text.size() - 10);
        QVERIFY(testsupport::WriteFile(journal, text));
        newText_ = text;

        std::optional<Exception> notice;
        try {
            notice = RecoverInterruptedSave(NativePath(path_));
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("the start failed: %1").arg(e.what())));
        }
        QVERIFY2(testsupport::ReadFile(path_) == torn, "the damaged journal was applied");
        CheckKeptAside(notice, torn, QStringLiteral("控えが壊れているため"));
    }

    // A journal of an earlier version holds only the new bytes: it is applied only where
    // that loses nothing the file holds, a file that is a start of them.
    void journalOfEarlierVersion_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("told");
        QTest::newRow("the new bytes") << "new" << true << false;
        QTest::newRow("a start of the new bytes") << "start" << true << false;
        QTest::newRow("a start of the new bytes, then the old ones") << "torn" << false << true;
        QTest::newRow("the old bytes") << "old" << false << true;
    }
    void journalOfEarlierVersion() {
        QFETCH(QString, file);
        QFETCH(bool, applied);
        QFETCH(bool, told);
        KilledSave(MakeValues('a', 300), MakeValues('b', 200), 2500);
        const std::string journal = State() + Journals().at(0);
        if (file == "new") testsupport::WriteFile(path_, newText_);
        if (file == "start") testsupport::WriteFile(path_, newText_.substr(0, 3000));
        if (file == "old") testsupport::WriteFile(path_, oldText_);
        struct stat st {};
        QVERIFY(::stat(path_.c_str(), &st) == 0);
        QVERIFY(testsupport::WriteFile(
            journal, "mizuka in-place save 1\n" +
                         Header(st.st_dev, st.st_ino, path_.size(), newText_.size()) + "\n" +
                         path_ + newText_));
        const std::string before = testsupport::ReadFile(path_);

        const std::optional<Exception> notice = RecoverInterruptedSave(NativePath(path_));
        QVERIFY(testsupport::ReadFile(path_) == (applied ? newText_ : before));
        if (told) {
            CheckKeptAside(
                notice, before,
                QStringLiteral("プロファイルがその後に変わったかどうか確かめられないため"));
        } else {
            QVERIFY(!notice.has_value());
            QCOMPARE(state_.Journals(), std::vector<std::string>{});
        }
    }
};

QTEST_GUILESS_MAIN(TestSaveJournal)
#include "tst_savejournal.moc"

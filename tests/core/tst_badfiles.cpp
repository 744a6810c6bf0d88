// Hostile password and profile files: garbage, NUL bytes, a 50 MB file, 1 MB lines, lone
// lead bytes, a folder, a FIFO, a socket, a device, a symlink loop, an unreadable file.
// The readers neither crash nor block, give what can be read or the defaults, and change
// nothing on disk.

#include <QtTest>

#include <csignal>
#include <optional>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "BadFiles.h"
#include "core/Exception.h"
#include "core/IniFile.h"
#include "core/PassFile.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

using namespace mizuka;

namespace {

using Names = std::vector<std::string>;
using Ids = std::vector<std::pair<std::string, std::string>>; // site -> id

const char kCannotMake[] = "root reads files without read permission; the socket and the "
                           "symlink loop stand for unreadable files here";

} // namespace

class TestBadFiles : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::string path_;
    testsupport::FileState before_;
    std::vector<std::string> listBefore_;

    // False when the kind cannot be made here.
    bool make(const QString& kind) {
        if (kind == "unreadable" && ::geteuid() == 0) return false;
        dir_ = std::make_unique<QTemporaryDir>();
        path_ = testsupport::Path(*dir_, "bad");
        testsupport::MakeBadFile(kind, path_);
        if (QTest::currentTestFailed()) return false;
        before_ = testsupport::FileState::Of(path_);
        listBefore_ = testsupport::List(dir_->path().toStdString());
        ::alarm(120); // a blocking read ends the test with a message, not a hang
        return true;
    }

    void verifyUntouched() {
        ::alarm(0);
        QVERIFY(testsupport::FileState::Of(path_) == before_);
        QCOMPARE(testsupport::List(dir_->path().toStdString()), listBefore_);
    }

    static void rows() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("isOpen");
        QTest::addColumn<std::optional<Names>>("sites"); // unknown: nullopt
        QTest::addColumn<Ids>("ids");
        const std::optional<Names> none = Names{};
        QTest::newRow("binary garbage") << "garbage" << true << std::optional<Names>() << Ids{};
        QTest::newRow("NUL bytes")
            << "nul" << true << std::optional<Names>(Names{std::string("a\0b", 3), "c"})
            << Ids{{std::string("a\0b", 3), std::string("1\0 2", 4)}, {"c", std::string(1, '\0')}};
        QTest::newRow("50 MB") << "50 MB" << true << std::optional<Names>()
                               << Ids{{"first", "one"}, {"site0000123", "123"}, {"last", "end"}};
        QTest::newRow("1 MB lines")
            << "1 MB lines" << true
            << std::optional<Names>(Names{"a", "b", std::string(1 << 20, 'z')})
            << Ids{{"a", std::string(1 << 20, 'x')}, {"b", "b"}, {std::string(1 << 20, 'z'), "z"}};
        QTest::newRow("lone lead byte at the end of the file")
            << "lead byte at end of file" << true << std::optional<Names>(Names{"s"})
            << Ids{{"s", "abc\x81"}};
        QTest::newRow("lone lead byte at the end of lines")
            << "lead byte at end of lines" << true << std::optional<Names>(Names{"t"})
            << Ids{{"t", "x\x81"}, {"s", ""}};
        QTest::newRow("a folder") << "folder" << false << none << Ids{{"s", ""}};
        QTest::newRow("a FIFO") << "fifo" << false << none << Ids{{"s", ""}};
        QTest::newRow("a socket") << "socket" << false << none << Ids{{"s", ""}};
        QTest::newRow("a link to a device") << "device" << false << none << Ids{{"s", ""}};
        QTest::newRow("a symlink loop") << "symlink loop" << false << none << Ids{{"s", ""}};
        QTest::newRow("unreadable") << "unreadable" << true << none << Ids{{"s", ""}};
    }

private slots:
    void initTestCase() { std::signal(SIGALRM, testsupport::OnBlockedRead); }

    void passwordFile_data() { rows(); }
    void passwordFile() {
        QFETCH(QString, kind);
        QFETCH(bool, isOpen);
        QFETCH(std::optional<Names>, sites);
        QFETCH(Ids, ids);
        if (!make(kind)) QSKIP(kCannotMake);
        {
            passFile pf(path_, NativePath("/"));
            QCOMPARE(pf.IsOpen(), isOpen);
            Names list{"stale"};
            QCOMPARE(pf.readSites(list), isOpen);
            if (!isOpen)
                QCOMPARE(list, Names{"stale"}); // left untouched
            else if (sites)
                QCOMPARE(list, *sites);
            if (!isOpen) list.clear();
            // Every listed site is found by a text holding its name, at or before itself.
            const std::size_t probes = before_.bytes.size() > (1u << 22) ? 3 : 200;
            for (std::size_t i = 0; i < list.size() && i < probes; ++i) {
                const std::string found = pf.findSite("<" + list[i] + ">");
                if (list[i].empty()) continue;
                const auto at = std::find(list.begin(), list.end(), found);
                QVERIFY2(at != list.end() && at <= list.begin() + i, "a listed site not found");
            }
            for (const auto& [site, id] : ids) {
                QCOMPARE(pf.readId(site), id);
                if (!isOpen) QCOMPARE(pf.findSite(site), std::string());
            }
            if (kind == "lead byte at end of lines") {
                QCOMPARE(pf.readPd("t"), std::string("\x81"));
                QCOMPARE(pf.readOther("t"), std::string("o\x9F"));
            }
            if (kind == "50 MB") {
                QCOMPARE(list.front(), std::string("first"));
                QCOMPARE(list.back(), std::string("last"));
                QCOMPARE(pf.findSite("https://last/"), std::string("last"));
            }
        }
        verifyUntouched();
    }

    void iniReads_data() { rows(); }
    void iniReads() {
        QFETCH(QString, kind);
        QFETCH(Ids, ids);
        if (!make(kind)) QSKIP(kCannotMake);
        const TIniFile ini{NativePath(path_)};
        for (const auto& [site, id] : ids) {
            QCOMPARE(ini.ReadString(site, "id", ""), id);
        }
        Names sections;
        ini.ReadSections(sections);
        QCOMPARE(TIniSnapshot::Load(NativePath(path_)).ReadString("no such", "key", "def"),
                 std::string("def"));
        verifyUntouched();
    }

    // As the profile: whatever cannot be read gives the defaults of the table.
    void profile_data() { rows(); }
    void profile() {
        QFETCH(QString, kind);
        if (!make(kind)) QSKIP(kCannotMake);
        const Profile p =
            LoadProfile({false, NativePath(path_), NativePath(dir_->path().toStdString() + "/")});
        for (int row = 0; row < ProfileRowCount; ++row)
            QCOMPARE(ProfileValue(p, row), std::string(ProfileTable()[row].defaultValue));
        verifyUntouched();
    }

    // A save onto something that is not a regular file refuses at once, without blocking,
    // and leaves it in place.
    void saveOnto_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"folder", "fifo", "socket", "device", "symlink loop"})
            QTest::newRow(k) << k;
    }
    void saveOnto() {
        QFETCH(QString, kind);
        if (!make(kind)) QSKIP(kCannotMake);
        std::array<std::string, ProfileRowCount> values;
        bool threw = false;
        try {
            SaveProfile(NativePath(path_), values);
        } catch (const Exception& e) {
            threw = e.Message().rfind(path_, 0) == 0;
        }
        QVERIFY(threw);
        verifyUntouched();
    }

    // A save onto a garbage profile keeps every byte of it and adds the five sections.
    void saveKeepsGarbage_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k :
             {"garbage", "nul", "lead byte at end of file", "lead byte at end of lines"})
            QTest::newRow(k) << k;
    }
    void saveKeepsGarbage() {
        QFETCH(QString, kind);
        if (!make(kind)) QSKIP(kCannotMake);
        ::alarm(0);
        std::array<std::string, ProfileRowCount> values;
        for (int row = 0; row < ProfileRowCount; ++row)
            values[row] = "v" + std::to_string(row);
        SaveProfile(NativePath(path_), values);
        const std::string saved = testsupport::ReadFile(path_);
        std::string kept = before_.bytes;
        QVERIFY(saved.size() > kept.size());
        // The old bytes stay as they were, up to a line end added after a last open line.
        QCOMPARE(saved.substr(0, kept.size()), kept);
        const Profile p =
            LoadProfile({false, NativePath(path_), NativePath(dir_->path().toStdString() + "/")});
        for (int row = 0; row < ProfileRowCount; ++row)
            QCOMPARE(ProfileValue(p, row), values[row]);
    }
};

QTEST_GUILESS_MAIN(TestBadFiles)
#include "tst_badfiles.moc"

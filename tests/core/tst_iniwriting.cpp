// Writing INI files: only what changed is touched, and a save is all-or-nothing.

#include <cerrno>
#include <QDir>
#include <QtTest>
#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "core/Exception.h"
#include "core/IniFile.h"
#include "CoreSupport.h"

using namespace mizuka;
using testsupport::Bytes;
using testsupport::Qb;
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::CannotWrite;
using testsupport::ThrownMessage;

namespace {

// Hidden and system entries are listed too, so that a leftover temporary file with a dot name or a
// broken link shows up. Comparing the list with the one expected name shows that a save, good or
// failed, left nothing beside the file.
QStringList Entries(const QTemporaryDir& dir) {
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A failed stat leaves the zeroed struct, whose mode and inode then do not match in the
// comparisons. Links are followed, so this describes the target.
struct stat Stat(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}


} // namespace

// Most tests write a file, change it through TIniFile or TIniUpdate, and compare the whole file
// byte for byte, so a change outside the edited line fails as well. A single WriteString on
// TIniFile saves at once, while TIniUpdate collects writes until Commit. Failures are forced
// through file modes or through AtomicFileHooks, which replaces single system calls; after them
// the old bytes must still be there and the message must be the path followed by CannotWrite.
class TestIniWriting : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and data row, also after a failed check that
    // returned early. The hooks are shared by the whole process, so one left set would break the
    // saves of the tests that follow.
    void cleanup() { AtomicFileHooks() = {}; }
    void creates();
    void edits_data();
    void edits();
    void writesWhileTheFileHoldsAValue_data();
    void writesWhileTheFileHoldsAValue();
    void roundTrip_data();
    void roundTrip();
    void unchangedFileNotRewritten();
    void refusesLineBreaks();
    void readOnlyFile();
    void unwritableFolder_data();
    void unwritableFolder();
    void keepsMode();
    void followsSymlink();
    void writeFaults_data();
    void writeFaults();
    void batchIsAllOrNothing();
};

void TestIniWriting::creates() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "new.ini";
    TIniFile(NativePath(path)).WriteString("s", "k", "v");
    // A new file gets CR LF line ends.
    QCOMPARE(Qb(ReadFile(path)), QByteArray("[s]\r\nk=v\r\n"));
    // The mode must be what a plain open would give, 0666 less the umask: with umask 022 that is
    // 0644. The umask can only be read by setting it, so it is set to 0 and put back at once.
    QCOMPARE(
        Stat(path).st_mode & 07777, 0666u & ~[] {
            mode_t m = umask(0);
            umask(m);
            return m;
        }());
    QCOMPARE(Entries(dir), QStringList{"new.ini"});
}

// The "before" and "after" columns hold the whole file. An empty "before" means that no file
// exists yet.
void TestIniWriting::edits_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // There are no inline comments, so "old ; x" is the whole value and is replaced as one. The
    // indent, the spelling KEY and the blanks around the equals sign stay as they were.
    QTest::newRow("replace keeps key and spacing")
        << QByteArray("[s]\r\n KEY = old ; x\r\nz=1\r\n") << QByteArray("S") << QByteArray("key")
        << QByteArray("new") << QByteArray("[s]\r\n KEY = new\r\nz=1\r\n");
    QTest::newRow("replace keeps lone LF and CR")
        << QByteArray("[s]\nk=1\rj=2\r") << QByteArray("s") << QByteArray("j") << QByteArray("3")
        << QByteArray("[s]\nk=1\rj=3\r");
    // The old quotes belong to the value and go with it; b needs none of its own.
    QTest::newRow("replace quoted value")
        << QByteArray("[s]\nk=\"a\"\n") << QByteArray("s") << QByteArray("k") << QByteArray("b")
        << QByteArray("[s]\nk=b\n");
    QTest::newRow("empty value") << QByteArray("[s]\r\nk=1\r\n") << QByteArray("s")
                                 << QByteArray("k") << QByteArray() << QByteArray("[s]\r\nk=\r\n");
    // The new key goes after a=1, not at the end of the section, so the blank line and the comment
    // stay in front of [t].
    QTest::newRow("new key after last key line")
        << QByteArray("[s]\r\na=1\r\n\r\n;c\r\n[t]\r\nb=2\r\n") << QByteArray("s")
        << QByteArray("k") << QByteArray("v")
        << QByteArray("[s]\r\na=1\r\nk=v\r\n\r\n;c\r\n[t]\r\nb=2\r\n");
    // Without any key in the section the new one goes right below the section line. Added lines
    // end in CR LF even where the rest of the file uses LF.
    QTest::newRow("new key in section without keys")
        << QByteArray("[s]\n[t]\n") << QByteArray("s") << QByteArray("k") << QByteArray("v")
        << QByteArray("[s]\nk=v\r\n[t]\n");
    // The last line is closed with a CR LF first; otherwise the new key would be joined to it as
    // x=1k=v.
    QTest::newRow("new key after unterminated last line")
        << QByteArray("[s]\nx=1") << QByteArray("s") << QByteArray("k") << QByteArray("v")
        << QByteArray("[s]\nx=1\r\nk=v\r\n");
    QTest::newRow("new section at end")
        << QByteArray("; top\n[a]\nx=1") << QByteArray("b") << QByteArray("k") << QByteArray("v")
        << QByteArray("; top\n[a]\nx=1\r\n[b]\r\nk=v\r\n");
    QTest::newRow("first duplicate section")
        << QByteArray("[s]\nk=1\n[s]\nk=2\n") << QByteArray("s") << QByteArray("k")
        << QByteArray("3") << QByteArray("[s]\nk=3\n[s]\nk=2\n");
    // A comment line is neither changed nor counted as a last key, so the new key lands above it.
    QTest::newRow("comment is no key")
        << QByteArray("[s]\n;k=1\n") << QByteArray("s") << QByteArray("k") << QByteArray("2")
        << QByteArray("[s]\nk=2\r\n;k=1\n");
    // 全角 with its second bytes folded is another section.
    QTest::newRow("double-byte section names exact")
        << QByteArray("[\x91\x73\x8A\x50]\r\nk=1\r\n") << QByteArray("\x91\x53\x8A\x70")
        << QByteArray("k") << QByteArray("2")
        << QByteArray("[\x91\x73\x8A\x50]\r\nk=1\r\n[\x91\x53\x8A\x70]\r\nk=2\r\n");
    // The reader trims blanks, so a value that starts with one is stored in quotes to come back
    // whole.
    QTest::newRow("leading blank quoted") << QByteArray() << QByteArray("s") << QByteArray("k")
                                          << QByteArray(" v") << QByteArray("[s]\r\nk=\" v\"\r\n");
    // Stored bare, 'v' would lose its own quotes when read. The added outer pair is the one the
    // reader takes off.
    QTest::newRow("enclosing quotes quoted")
        << QByteArray() << QByteArray("s") << QByteArray("k") << QByteArray("'v'")
        << QByteArray("[s]\r\nk=\"'v'\"\r\n");
    // The length 18 is needed because of the NUL. The line after the edited one is no valid entry
    // and is still carried over byte for byte.
    QTest::newRow("nul and bytes kept")
        << QByteArray("[s]\r\nk=1\r\n\0junk\xFF\r\n", 18) << QByteArray("s") << QByteArray("k")
        << QByteArray("2") << QByteArray("[s]\r\nk=2\r\n\0junk\xFF\r\n", 18);
}

void TestIniWriting::edits() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    // Rows with an empty "before" skip this, so WriteString has to create the file.
    if (!before.isEmpty()) WriteFile(path, Bytes(before));
    TIniFile ini{NativePath(path)};
    ini.WriteString(Bytes(section), Bytes(key), Bytes(value));
    QCOMPARE(Qb(ReadFile(path)), after);
    // Reading back must give the value as passed in, without the quotes that may have been added
    // for storage.
    QCOMPARE(Qb(ini.ReadString(Bytes(section), Bytes(key), "<default>")), value);
    QCOMPARE(Entries(dir), QStringList{"t.ini"});
}

// A write that applies only while the file still holds the value it was read with.
void TestIniWriting::writesWhileTheFileHoldsAValue_data() {
    QTest::addColumn<QByteArray>("before");
    // A flag of its own is needed because an empty "held" is a real value, different from no key
    // at all.
    QTest::addColumn<bool>("heldMissing"); // the key was missing when read
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<QByteArray>("after"); // [s] k written as "new", [s] o as "1"

    const QByteArray base = "[s]\r\nk = old\r\n";
    QTest::newRow("value still held: written")
        << base << false << QByteArray("old") << QByteArray("[s]\r\nk = new\r\no=1\r\n");
    // The caller read "older" but the file now says "old", so k is left alone, while the plain
    // write of o in the same update still goes through.
    QTest::newRow("value changed meanwhile: kept")
        << base << false << QByteArray("older") << QByteArray("[s]\r\nk = old\r\no=1\r\n");
    // The comparison uses the value as ReadString gives it, so "old" in quotes counts as old. The
    // blank before the value is kept; the quotes and the blank behind them go with the old value.
    QTest::newRow("held as read, quotes and blanks off")
        << QByteArray("[S]\r\nK= \"old\" \r\n") << false << QByteArray("old")
        << QByteArray("[S]\r\nK= new\r\no=1\r\n");
    // A key that was read with a value and has since been removed does not come back.
    QTest::newRow("key removed meanwhile: stays removed")
        << QByteArray("[s]\r\n") << false << QByteArray("old") << QByteArray("[s]\r\no=1\r\n");
    QTest::newRow("key still missing: added")
        << QByteArray("[s]\r\n") << true << QByteArray() << QByteArray("[s]\r\nk=new\r\no=1\r\n");
    QTest::newRow("key added meanwhile: kept")
        << base << true << QByteArray() << QByteArray("[s]\r\nk = old\r\no=1\r\n");
    // An empty value still means that the key is there, so a write that expects it to be missing
    // does not apply.
    QTest::newRow("key added meanwhile, empty: kept")
        << QByteArray("[s]\r\nk=\r\n") << true << QByteArray() << QByteArray("[s]\r\nk=\r\no=1\r\n");
    QTest::newRow("file gone: nothing held, only the plain write")
        << QByteArray() << false << QByteArray("old") << QByteArray("[s]\r\no=1\r\n");
}

void TestIniWriting::writesWhileTheFileHoldsAValue() {
    QFETCH(QByteArray, before);
    QFETCH(bool, heldMissing);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    if (!before.isEmpty()) WriteFile(path, Bytes(before));
    TIniUpdate update{NativePath(path)};
    // nullopt says that the key has to be missing still; a string says that it must still hold
    // just that value.
    update.WriteStringIfHeld("s", "k", "new",
                             heldMissing ? std::nullopt : std::optional<std::string>(Bytes(held)));
    update.WriteString("s", "o", "1");
    // A section gone meanwhile is not made again for a write that held only there.
    update.WriteStringIfHeld("gone", "k", "new", std::string("old"));
    // The held values are compared with the file only here; the calls above just queue the writes.
    update.Commit();
    QCOMPARE(Qb(ReadFile(path)), after);
    // Applied counts writes in the order they were queued. "new" stands in the expected text
    // exactly when the first one went through.
    QCOMPARE(update.Applied(0), after.contains("new"));
    QVERIFY(update.Applied(1));
    QVERIFY(!update.Applied(2));
}

void TestIniWriting::roundTrip_data() {
    QTest::addColumn<QByteArray>("value");
    // These are values a careless writer would damage: outer blanks, paired, mixed and lone
    // quotes, characters that mean something at the start of a line, and double-byte text
    // including a lead byte with nothing after it.
    for (const char* v : {" a", "b ", "\t", " ", "\"x\"", "'y'", "\"", "'a\"", "\"\"", "a=b", ";x",
                          "[x]", "\x81\x40", "\x83\x5D", "a\x83", "=", "\"a\" ", "x\"y\"x"})
        QTest::newRow(v) << QByteArray(v);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("long") << QByteArray(5000, 'q');
}

void TestIniWriting::roundTrip() {
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    WriteFile(path, "[s]\r\nk = old\r\n");
    TIniFile ini{NativePath(path)};
    // The first write replaces a value on an existing line, the second adds a line. Both ways must
    // quote alike, and the reads come after both, so the second write must also leave k intact.
    ini.WriteString("s", "k", Bytes(value));
    ini.WriteString("s", "n", Bytes(value));
    QCOMPARE(Qb(ini.ReadString("s", "k", "<default>")), value);
    QCOMPARE(Qb(ini.ReadString("s", "n", "<default>")), value);
}

void TestIniWriting::unchangedFileNotRewritten() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    const std::string bytes = "[s]\n  k =  \"v\"  \n; c\n";
    WriteFile(path, bytes);
    // A save puts a new file in place of the old one, which gives another inode. The same inode
    // afterwards shows that nothing was replaced, not even by equal bytes.
    const ino_t inode = Stat(path).st_ino;
    // S and K match apart from case and the stored "v" reads as v, so there is nothing to change
    // and the odd spacing survives.
    TIniFile(NativePath(path)).WriteString("S", "K", "v");
    QCOMPARE(ReadFile(path), bytes);
    QCOMPARE(Stat(path).st_ino, inode);
}

void TestIniWriting::refusesLineBreaks() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    // A line break in a value would start a line of its own: the third value would add a key
    // called injected.
    for (const char* value : {"a\rb", "a\nb", "x\r\ninjected=1"}) {
        const std::string msg =
            ThrownMessage([&] { TIniFile(NativePath(path)).WriteString("s", "Telpo", value); });
        QVERIFY2(msg.find("Telpo") != std::string::npos, msg.c_str());
        QVERIFY2(msg.find(path) != std::string::npos, msg.c_str());
        // The value is refused before anything is written, so no empty file is left behind.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
    }
    WriteFile(path, "[s]\r\nk=1\r\n");
    // Here the break would open a section [t]. The message has to start with the path, and the
    // existing file keeps its bytes.
    QVERIFY(ThrownMessage([&] {
                TIniFile(NativePath(path)).WriteString("s", "k", "2\n[t]");
            }).find(path) == 0);
    QCOMPARE(ReadFile(path), std::string("[s]\r\nk=1\r\n"));
}

// Renaming over a file needs write permission only on its folder, so a save would replace a 0444
// file unless the mode of the file itself is respected.
void TestIniWriting::readOnlyFile() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    const std::string bytes = "[s]\r\nk=1\r\n";
    WriteFile(path, bytes);
    ::chmod(path.c_str(), 0444);
    QCOMPARE(ThrownMessage([&] { TIniFile(NativePath(path)).WriteString("s", "k", "2"); }),
             path + CannotWrite);
    QCOMPARE(ReadFile(path), bytes);
    QCOMPARE(Stat(path).st_mode & 07777, 0444u);
    QCOMPARE(Entries(dir), QStringList{"t.ini"});
}

void TestIniWriting::unwritableFolder_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "missing/t.ini";
    QTest::newRow("file as folder") << "plain/t.ini";
    QTest::newRow("folder as file") << "sub";
    QTest::newRow("read-only folder") << "ro/t.ini";
}

void TestIniWriting::unwritableFolder() {
    QFETCH(QString, relative);
    QTemporaryDir dir;
    const std::string d = testsupport::DirPath(dir);
    // The same three entries are made for every row, and "relative" then picks one of them or a
    // folder that does not exist.
    WriteFile(d + "plain", "x");
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QVERIFY(QDir(dir.path()).mkdir("ro"));
    // Only this row takes away the write permission, since a read-only folder does not hold root
    // back.
    if (relative.startsWith("ro/")) {
        if (testsupport::IsRoot()) QSKIP("root writes into read-only folders");
        ::chmod((d + "ro").c_str(), 0555);
    }
    const std::string path = d + relative.toStdString();
    QCOMPARE(ThrownMessage([&] { TIniFile(NativePath(path)).WriteString("s", "k", "v"); }),
             path + CannotWrite);
    ::chmod((d + "ro").c_str(), 0755);
    QVERIFY(QDir(QString::fromStdString(d + "ro")).isEmpty());
    // The plain file that was used as a folder in one of the rows is untouched.
    QCOMPARE(ReadFile(d + "plain"), std::string("x"));
}

// The file is replaced by a new one on saving, so the mode has to be carried over. No single umask
// turns 0666 into both 0640 and 0604, so default modes cannot pass both checks.
void TestIniWriting::keepsMode() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    WriteFile(path, "[s]\r\nk=1\r\n");
    ::chmod(path.c_str(), 0640);
    TIniFile(NativePath(path)).WriteString("s", "k", "2");
    QCOMPARE(Stat(path).st_mode & 07777, 0640u);
    ::chmod(path.c_str(), 0604);
    TIniFile(NativePath(path)).WriteString("s", "k", "3");
    QCOMPARE(Stat(path).st_mode & 07777, 0604u);
}

void TestIniWriting::followsSymlink() {
    QTemporaryDir dir;
    const std::string d = testsupport::DirPath(dir);
    QVERIFY(QDir(dir.path()).mkdir("real"));
    WriteFile(d + "real/t.ini", "[s]\r\nk=1\r\n");
    // A relative link target is resolved from the folder of the link, not from the working
    // directory.
    QVERIFY(::symlink("real/t.ini", (d + "link.ini").c_str()) == 0);
    TIniFile(NativePath(d + "link.ini")).WriteString("s", "k", "2");
    struct stat st {};
    // lstat looks at the link itself. A rename onto the path as given would have put a regular
    // file in its place and left the real one unchanged.
    QVERIFY(::lstat((d + "link.ini").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    QCOMPARE(ReadFile(d + "real/t.ini"), std::string("[s]\r\nk=2\r\n"));
    // The folder of the target must be free of leftovers as well.
    QCOMPARE(QDir(QString::fromStdString(d + "real")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"t.ini"});

    // A dangling link creates its target.
    QVERIFY(::symlink("real/new.ini", (d + "dangling.ini").c_str()) == 0);
    TIniFile(NativePath(d + "dangling.ini")).WriteString("s", "k", "v");
    QCOMPARE(ReadFile(d + "real/new.ini"), std::string("[s]\r\nk=v\r\n"));
}

void TestIniWriting::writeFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("disk full after 5 bytes") << "enospc";
    QTest::newRow("I/O error on write") << "eio";
    QTest::newRow("fsync fails") << "fsync";
    QTest::newRow("rename fails") << "rename";
}

void TestIniWriting::writeFaults() {
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    const std::string bytes = "[s]\r\nk=1\r\n;keep\r\n";
    WriteFile(path, bytes);
    // "[s]\r\n" is 5 bytes long, so a write that stops there has put out the section line and
    // nothing of the key.
    std::size_t left = 5;
    auto& hooks = AtomicFileHooks();
    if (fault == "enospc" || fault == "eio") {
        const int err = fault == "enospc" ? ENOSPC : EIO;
        hooks.write = testsupport::FailWritesAfter(left, err);
    } else if (fault == "fsync") {
        // The hooks fail as the real calls do, with -1 and errno set. An fsync error must count as
        // a failed save even though the writes before it succeeded.
        hooks.fsync = [](int) {
            errno = EIO;
            return -1;
        };
    } else {
        // The rename is the last step: the new content is complete by then, yet the old file must
        // stay in place.
        hooks.rename = [](const char*, const char*) {
            errno = EXDEV;
            return -1;
        };
    }
    // The message is the same for all four faults and does not name the step that failed.
    QCOMPARE(
        ThrownMessage([&] { TIniFile(NativePath(path)).WriteString("s", "k", "a longer value"); }),
        path + CannotWrite);
    QCOMPARE(ReadFile(path), bytes);
    // The half-made new file has to be removed after a failure.
    QCOMPARE(Entries(dir), QStringList{"t.ini"});
}

void TestIniWriting::batchIsAllOrNothing() {
    QTemporaryDir dir;
    const std::string path = testsupport::DirPath(dir) + "t.ini";
    const std::string bytes = "[a]\r\nk=1\r\n";
    WriteFile(path, bytes);

    TIniUpdate update{NativePath(path)};
    update.WriteString("a", "k", "2");
    // A bad value is refused when it is queued, not at Commit, and the update stays usable: the
    // next line queues a good value for the same key.
    QVERIFY(!ThrownMessage([&] { update.WriteString("b", "k", "x\ny"); }).empty());
    update.WriteString("b", "k", "3");
    AtomicFileHooks().rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    // Two sections were to change. After the failed rename neither has, because both edits go out
    // in one replacement of the file.
    QCOMPARE(ThrownMessage([&] { update.Commit(); }), path + CannotWrite);
    QCOMPARE(ReadFile(path), bytes);

    AtomicFileHooks() = {};
    TIniUpdate ok{NativePath(path)};
    ok.WriteString("a", "k", "2");
    ok.WriteString("b", "k", "3");
    // Queued after the write to [b], j still goes into [a] right below k: the place depends on the
    // section, not on the order of the calls.
    ok.WriteString("a", "j", "4");
    ok.Commit();
    QCOMPARE(ReadFile(path), std::string("[a]\r\nk=2\r\nj=4\r\n[b]\r\nk=3\r\n"));
}

QTEST_GUILESS_MAIN(TestIniWriting)
#include "tst_iniwriting.moc"

// A save keeps who may read and reach the file: owner, group, mode, ACL, extended
// attributes and every hard link, also where the folder refuses new files, where the
// saver may not hand a new file to the owner, and on a file system without modes.

#include <QtTest>

#include <acl/libacl.h>
#include <cerrno>
#include <grp.h>
#include <map>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "CoreSupport.h"

using namespace mizuka;

namespace {

using Values = std::array<std::string, ProfileRowCount>;

// Every row gets a text that differs from the old profile and from the other rows, so the save has
// real work to do and row 34 can be recognised later as "saved 34".
Values NewValues() {
    Values v;
    for (int row = 0; row < ProfileRowCount; ++row)
        v[row] = "saved " + std::to_string(row);
    return v;
}

const std::string OldProfile = "; shared\r\n[\x98\x41\x97\x8D]\r\nTelpo=1\r\n";

// Users and groups of the cases that need more than one user (root makes them up).
constexpr uid_t Alice = 65533, Bob = 65534;
// Differs from both user ids, which also serve as the users' own group ids, so Bob reaches the
// file through his extra group and nothing else.
constexpr gid_t Family = 65530;

// What a reader of the file sees of it besides its bytes.
struct Who {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    // Falls when the name is given to a new file instead of the old file being written in place.
    nlink_t links = 0;
    std::string acl; // as getfacl shows it, empty without an ACL
    std::map<std::string, std::string> attributes;

    // A path that cannot be read by stat gives a Who with all fields at their defaults.
    static Who Of(const std::string& path) {
        Who w;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return w;
        w.uid = st.st_uid;
        w.gid = st.st_gid;
        // Keeps the permission, set-id and sticky bits and drops the file type.
        w.mode = st.st_mode & 07777;
        w.links = st.st_nlink;
        // The call returns 1 when the ACL says more than the mode bits do, so a plain file keeps
        // an empty text. Numeric ids make the text independent of the machine's user names. Both
        // the text and the ACL are freed with acl_free.
        if (acl_extended_file(path.c_str()) == 1) {
            acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
            char* text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
            w.acl = text;
            acl_free(text);
            acl_free(acl);
        }
        char names[4096];
        const ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
        // The names lie one after another, each ended by a zero byte. With user.note and
        // user.binary in that order, n is 10 + 12 = 22 and the loop stops at 0 and 10. An error
        // gives -1 and skips the loop.
        for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1) {
            char value[4096];
            const ssize_t v = ::getxattr(path.c_str(), names + at, value, sizeof value);
            // The length is passed along because a value may contain zero bytes. A value longer
            // than the buffer makes getxattr fail and is recorded as unreadable.
            w.attributes[names + at] = v < 0 ? "<unreadable>" : std::string(value, std::size_t(v));
        }
        return w;
    }
    // Makes a failed comparison readable. Attributes appear with their sizes alone, so their
    // contents need a comparison of their own. The mode is padded octal, such as 0640.
    QString Describe() const {
        QString s = QStringLiteral("%1:%2 %3 links %4 acl '%5' attributes")
                        .arg(uid)
                        .arg(gid)
                        .arg(mode, 4, 8, QLatin1Char('0'))
                        .arg(links)
                        .arg(QString::fromStdString(acl));
        for (const auto& [name, value] : attributes)
            s += QStringLiteral(" %1=%2").arg(QString::fromStdString(name)).arg(value.size());
        return s;
    }
};

// False covers both a text that does not parse and a file system that refuses the ACL.
bool SetAcl(const std::string& path, const char* text) {
    acl_t acl = acl_from_text(text);
    if (acl == nullptr) return false;
    const bool ok = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return ok;
}

// Saves as another user: a child process that takes the user's ids, with a state folder
// of its own for journals. True when the save went through.
bool SaveAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::string& path,
            const std::string& state) {
    // The ids change in a child so that the test itself stays root for the remaining rows and the
    // clean-up.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        // The user id goes last: once it is no longer root, the process may not change its groups.
        // Setting the real, effective and saved ids together leaves no way back to root.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(3);
        // No exception may leave the child, or it would go on running the parent's test code.
        // _exit also skips destructors, which would remove the temporary folders the parent still
        // uses.
        try {
            SaveProfile(NativePath(path), NewValues());
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    // A failed fork, a child ended by a signal and a non-zero exit code all count as a failed
    // save.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

class TestSaveAttributes : public QObject {
    Q_OBJECT

    testsupport::StateFolder state_;

private slots:
    // Runs after each data row, also when a check failed or the row was skipped, so a hook set for
    // one row cannot reach the next.
    void cleanup() { AtomicFileHooks() = {}; }

    void keepsWhoMayRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("mode 0604") << "mode";
        QTest::newRow("extended attributes of the user") << "attributes";
        QTest::newRow("an ACL that grants one user and denies the group") << "acl";
        QTest::newRow("a second name (hard link)") << "hard link";
        QTest::newRow("a folder that refuses new files, a writable file") << "locked folder";
        QTest::newRow("another user's file saved by root") << "root saves";
        QTest::newRow("a group's shared file saved by a member") << "member saves";
        QTest::newRow("a file system without chmod") << "no chmod";
    }
    void keepsWhoMayRead() {
        QFETCH(QString, kind);
        const bool needsRoot = kind == "root saves" || kind == "member saves";
        if (needsRoot && !testsupport::IsRoot())
            QSKIP("only root can give a file to other users");
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        // A folder of its own inside the temporary one lets the second name lie outside it, and
        // lets its listing show any leftover of the save.
        const std::string folder = d + "/profile";
        const std::string path = folder + "/mizuka.INI";
        QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
        QVERIFY(testsupport::WriteFile(path, OldProfile));
        // Set explicitly, because the mode of a new file depends on the umask.
        QVERIFY(::chmod(path.c_str(), 0640) == 0);
        bool immutable = false;

        if (kind == "mode") QVERIFY(::chmod(path.c_str(), 0604) == 0);
        if (kind == "attributes" || kind == "acl") {
            if (::setxattr(path.c_str(), "user.note", "keep", 4, 0) != 0)
                QSKIP("this file system keeps no extended attributes of users");
            // The length 3 includes the zero byte in the middle; copying the value as a C string
            // would shorten it to "a".
            QVERIFY(::setxattr(path.c_str(), "user.binary", "a\0b", 3, 0) == 0);
        }
        // With such an ACL the group bits of the mode show the mask, so stat reports 0660 although
        // the owning group has no access. A save that copied the mode alone would let the group
        // in.
        if (kind == "acl" && !SetAcl(path, "u::rw-,u:65534:rw-,g::---,m::rw-,o::---"))
            QSKIP("this file system keeps no ACL");
        if (kind == "hard link")
            QVERIFY(::link(path.c_str(), (d + "/second name").c_str()) == 0);
        if (kind == "root saves") QVERIFY(::chown(path.c_str(), Bob, Bob) == 0);
        // QTemporaryDir makes its folder for the owner alone, so it is opened first for Bob to
        // pass through. Bob may write the file but, without root's rights, cannot give a new one
        // to Alice.
        if (kind == "member saves") {
            // alice:family 0660 in alice's folder, which the group may write into too.
            QVERIFY(::chmod(d.c_str(), 0755) == 0);
            QVERIFY(::chown(folder.c_str(), Alice, Family) == 0 && ::chmod(folder.c_str(), 0770) == 0);
            QVERIFY(::chown(path.c_str(), Alice, Family) == 0 && ::chmod(path.c_str(), 0660) == 0);
        }
        if (kind == "no chmod")
            AtomicFileHooks().fchmod = [](int, mode_t) {
                errno = ENOSYS;
                return -1;
            };
        // Comes after all other preparation, since nothing can be created in the folder from here
        // on.
        if (kind == "locked folder" && !testsupport::MakeUnwritableFolder(folder, immutable))
            QSKIP("running as root on a file system without the immutable attribute");
        const Who before = Who::Of(path);
        const auto names = testsupport::List(folder);

        if (kind == "member saves") {
            // Bob needs a state folder he owns for his journal, and it must be empty again after
            // the save.
            QTemporaryDir bobState;
            QVERIFY(::chown(bobState.path().toUtf8().constData(), Bob, Bob) == 0);
            QVERIFY(SaveAs(Bob, Bob, {Bob, Family}, path, bobState.path().toStdString()));
            QCOMPARE(testsupport::List(bobState.path().toStdString() + "/mizuka"),
                     std::vector<std::string>{});
        } else {
            SaveProfile(NativePath(path), NewValues());
        }
        const Who after = Who::Of(path);
        const auto namesAfter = testsupport::List(folder);
        // Restored before the checks: a failed check returns at once and would leave a folder that
        // cannot be removed.
        if (kind == "locked folder") testsupport::RestoreFolder(folder, immutable);

        QCOMPARE(after.Describe(), before.Describe());
        // Describe() compares sizes alone; this compares the contents.
        QVERIFY(after.attributes == before.attributes);
        QCOMPARE(namesAfter, names);
        QCOMPARE(state_.Journals(), std::vector<std::string>{});
        QCOMPARE(LoadProfile({false, NativePath(path), NativePath(folder + "/")}).FCompany.Url,
                 NewValues()[34]);
        const std::string saved = testsupport::ReadFile(path);
        QVERIFY(saved.rfind("; shared\r\n", 0) == 0);
        // Both names must still lead to the same file, so the second one shows the new bytes too.
        if (kind == "hard link") QCOMPARE(testsupport::ReadFile(d + "/second name"), saved);
    }

    // On a file system that keeps no modes (FAT through FUSE: chmod gives ENOSYS) a new
    // profile is made all the same.
    void newFileWithoutChmod() {
        QTemporaryDir dir;
        const std::string path = testsupport::Path(dir, "mizuka.INI");
        // Stands in for such a file system by failing each mode change the writer asks for.
        AtomicFileHooks().fchmod = [](int, mode_t) {
            errno = ENOSYS;
            return -1;
        };
        SaveProfile(NativePath(path), NewValues());
        AtomicFileHooks() = {};
        // The profile is the folder's sole entry, so no temporary file was left when the mode
        // could not be set.
        QCOMPARE(testsupport::List(dir.path().toStdString()), std::vector<std::string>{"mizuka.INI"});
        QCOMPARE(LoadProfile({false, NativePath(path), NativePath(testsupport::Path(dir, ""))})
                     .FCompany.Url,
                 NewValues()[34]);
    }
};

QTEST_GUILESS_MAIN(TestSaveAttributes)
#include "tst_saveattributes.moc"

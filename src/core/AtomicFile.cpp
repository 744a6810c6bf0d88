#include "core/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/FileBytes.h"
#include "core/FileNames.h"
#include "core/SaveJournal.h"
#include "core/SaveTemporary.h"

namespace mizuka {

namespace {

ssize_t DoWrite(int fd, const void* data, size_t size) {
    auto& h = AtomicFileHooks();
    return h.write ? h.write(fd, data, size) : ::write(fd, data, size);
}

int DoFsync(int fd) {
    auto& h = AtomicFileHooks();
    return h.fsync ? h.fsync(fd) : ::fsync(fd);
}

int DoFchmod(int fd, mode_t mode) {
    auto& h = AtomicFileHooks();
    return h.fchmod ? h.fchmod(fd, mode) : ::fchmod(fd, mode);
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = DoWrite(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t CurrentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

Exception Refusal(const NativePath& path, const char* whyUtf8) {
    return Exception::AboutFile(path,
                                Cp932Literal(std::string(" に書き込めません（") + whyUtf8 + "）"));
}

void SyncFolder(const NativePath& folder) {
    const int dfd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// --- Extended attributes (the ACL is one: system.posix_acl_access) ---

// The names of the attributes of a file (by path when `fd` < 0); false when they cannot
// be listed. A file system without attributes has none.
bool AttributeNames(const NativePath& path, int fd, std::vector<std::string>& names) {
    names.clear();
    std::vector<char> buf;
    for (;;) {
        const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP || errno == ENOSYS;
        buf.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = fd >= 0 ? ::flistxattr(fd, buf.data(), buf.size())
                                    : ::llistxattr(path.c_str(), buf.data(), buf.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::string name(buf.data() + at);
            at += name.size() + 1;
            if (!name.empty()) names.push_back(name);
        }
        return true;
    }
}

bool AttributeValue(const NativePath& path, int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = fd >= 0 ? ::fgetxattr(fd, name.c_str(), nullptr, 0)
                                     : ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = fd >= 0 ? ::fgetxattr(fd, name.c_str(), value.data(), value.size())
                                    : ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

// Gives `to` exactly the attributes of the file at `from`; false when one cannot be set
// or removed.
bool CopyAttributes(const NativePath& from, int to) {
    std::vector<std::string> wanted, present;
    if (!AttributeNames(from, -1, wanted) || !AttributeNames({}, to, present)) return false;
    for (const std::string& name : present)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(to, name.c_str()) != 0)
            return false;
    for (const std::string& name : wanted) {
        std::string value, current;
        if (!AttributeValue(from, -1, name, value)) return false;
        if (AttributeValue({}, to, name, current) && current == value) continue;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

// Gives the temporary file what a reader of the target sees of it: owner, group, mode
// and attributes (`old` is null for a new file, made with `newMode`). False when any of
// it cannot be kept.
bool CarryOver(int fd, const NativePath& target, const struct stat* old, mode_t newMode) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (old != nullptr && (now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        ::fchown(fd, old->st_uid, old->st_gid) != 0)
        return false;
    const mode_t mode = old != nullptr ? old->st_mode & 07777 : newMode;
    if (DoFchmod(fd, mode) != 0) {
        const int err = errno;
        // A file system that keeps no modes (FAT) gives every file the same one: nothing
        // is lost when the old file shows the mode the new one has.
        if (::fstat(fd, &now) != 0) return false;
        if (old != nullptr ? (now.st_mode & 07777) != mode
                           : err != ENOSYS && err != EOPNOTSUPP && err != EPERM)
            return false;
    }
    return old == nullptr || CopyAttributes(target, fd);
}

// --- Writing in place, with a journal ---

// Overwrites the open file with `bytes` from its start and cuts it there. The room is
// reserved first, so that a full disk is found before anything is changed.
bool Overwrite(int fd, std::string_view bytes) {
    if (!bytes.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) &&
           ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

// Replaces the file by a rename of its temporary file, keeping what `CarryOver` keeps.
enum class Replaced { Yes, KeepsTooLittle, NoTemporary };
Replaced ReplaceFile(const NativePath& path, const NativePath& target, std::string_view bytes,
                     const struct stat* old, mode_t newMode) {
    const NativePath folder = ExtractFilePath(target);
    const NativePath name(target.bytes.substr(folder.bytes.size()));
    TSaveTemporary tmp;
    switch (tmp.Open(folder, name)) {
    case TSaveTemporary::Status::Open:
        break;
    case TSaveTemporary::Status::Busy:
        throw Refusal(path, "別の保存が同じファイルを書き込み中です");
    case TSaveTemporary::Status::Foreign:
        if (old == nullptr)
            throw Refusal(path, "保存に使う一時ファイルの名前を別のファイルが使っています");
        return Replaced::NoTemporary;
    case TSaveTemporary::Status::CannotCreate:
        if (old == nullptr) throw CannotWriteError(path);
        return Replaced::NoTemporary;
    }
    if (!WriteAll(tmp.Fd(), bytes)) throw CannotWriteError(path);
    if (!CarryOver(tmp.Fd(), target, old, newMode)) {
        if (old == nullptr) throw CannotWriteError(path);
        return Replaced::KeepsTooLittle;
    }
    if (DoFsync(tmp.Fd()) != 0 || !tmp.Replace(target)) throw CannotWriteError(path);
    // The rename is done; flushing the folder makes it durable. Its failure cannot undo it.
    SyncFolder(folder);
    return Replaced::Yes;
}

void WriteInPlace(const NativePath& path, const NativePath& target, std::string_view bytes,
                  const struct stat& old) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CannotWriteError(path);
    struct stat st {};
    std::string before;
    const bool same = ::fstat(fd, &st) == 0 && st.st_dev == old.st_dev && st.st_ino == old.st_ino &&
                      ReadFileBytes(target, before) == ReadStatus::Ok;
    if (!same) {
        ::close(fd);
        throw CannotWriteError(path);
    }

    // The journal holds the new bytes before the first byte of the file changes.
    const NativePath journal = JournalPath(target);
    const auto noJournal = [&]() {
        ::close(fd);
        return Refusal(path, "中断に備えた控えを作れません");
    };
    if (journal.empty() || !MakePrivateFolders(ExtractFilePath(journal))) throw noJournal();
    try {
        ReplaceFile(journal, journal,
                    JournalText({st.st_dev, st.st_ino, target, true, before, std::string(bytes)}),
                    nullptr, 0600);
    } catch (const Exception&) {
        throw noJournal();
    }

    const bool written = Overwrite(fd, bytes) && DoFsync(fd) == 0;
    // A failure that was no kill puts the old bytes and time back; only when that fails
    // too does the journal stay, for the next start to finish the save.
    bool restored = false;
    if (!written && Overwrite(fd, before)) {
        restored = true;
        DoFsync(fd);
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ::futimens(fd, times);
    }
    ::close(fd);
    if (written || restored) {
        ::unlink(journal.c_str());
        SyncFolder(ExtractFilePath(journal));
    }
    if (!written) throw CannotWriteError(path);
}

} // namespace

AtomicFileHookSet& AtomicFileHooks() {
    static AtomicFileHookSet hooks;
    return hooks;
}

Exception CannotWriteError(const NativePath& path) {
    static const std::string text = Cp932Literal(" に書き込めません");
    return Exception::AboutFile(path, text);
}

NativePath UserStateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg != nullptr && xdg[0] == PathDelim) return NativePath(std::string(xdg) + "/mizuka/");
    const NativePath home = HomeFolder();
    if (home.empty()) return {};
    return Join(home,
                home.bytes.back() == PathDelim ? ".local/state/mizuka/" : "/.local/state/mizuka/");
}

bool MakePrivateFolders(const NativePath& folder) {
    // Each missing folder from the top down; an existing one is left as it is.
    const std::string& f = folder.bytes;
    for (std::size_t end = f.find(PathDelim, 1); end != std::string::npos;
         end = f.find(PathDelim, end + 1)) {
        const std::string part = f.substr(0, end);
        if (::mkdir(part.c_str(), 0700) == 0) {
            // The umask must not widen or narrow what a private folder needs.
            ::chmod(part.c_str(), 0700);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return true;
}

NativePath ResolveWriteTarget(const NativePath& path) {
    NativePath p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        const NativePath folder = ExtractFilePath(p);
        struct stat dir {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
            (dir.st_mode & S_IWOTH) && st.st_uid != ::geteuid() && st.st_uid != dir.st_uid)
            throw Refusal(path, "誰でも書き込めるフォルダーにある他のユーザーのリンクです");
        std::vector<char> buf(PATH_MAX);
        const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return p;
        const std::string_view link(buf.data(), static_cast<std::size_t>(n));
        p = link.front() == PathDelim ? NativePath(std::string(link)) : Join(folder, link);
    }
    return p;
}

void WriteFileAtomically(const NativePath& path, std::string_view bytes, mode_t newFileMode) {
    const NativePath target = ResolveWriteTarget(path);

    // A file without any write bit is read-only, also for a user that could override it.
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            throw CannotWriteError(path);
    } else if (errno != ENOENT) {
        throw CannotWriteError(path);
    }

    const NativePath folder = ExtractFilePath(target);
    RemoveStaleTemporaries(folder, NativePath(target.bytes.substr(folder.bytes.size())));
    // Another name of the file would keep the old bytes after a rename.
    if (exists && st.st_nlink > 1) return WriteInPlace(path, target, bytes, st);
    const Replaced r = ReplaceFile(path, target, bytes, exists ? &st : nullptr,
                                   newFileMode & 0777 & ~CurrentUmask());
    if (r != Replaced::Yes) WriteInPlace(path, target, bytes, st);
}

std::optional<Exception> RecoverInterruptedSave(const NativePath& path) {
    const NativePath target = ResolveWriteTarget(path);
    const NativePath own = JournalPath(target);
    if (own.empty()) return {};
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // The journal named after this path, then those of the same file reached by another.
    std::vector<NativePath> journals{own};
    if (exists) {
        const std::vector<NativePath> more = JournalsOfFile(st.st_dev, st.st_ino, own);
        journals.insert(journals.end(), more.begin(), more.end());
    }
    std::optional<Exception> notice;
    for (const NativePath& journal : journals) {
        std::string text;
        if (ReadFileBytes(journal, text) != ReadStatus::Ok) continue;
        SaveJournal j;
        const bool whole = ParseJournal(text, j);
        text.clear();
        if (whole && j.target != target && journal == own) continue; // another path's name
        std::string file;
        if (exists && ReadFileBytes(target, file) != ReadStatus::Ok)
            throw Refusal(path, "中断した前回の保存を終えられません");
        const JournalFit fit = whole && exists ? FitOf(j, file) : JournalFit::Other;
        const bool sameFile = exists && j.dev == st.st_dev && j.ino == st.st_ino;
        if (fit == JournalFit::New) {
            ::unlink(journal.c_str());
        } else if (sameFile && (fit == JournalFit::Old || fit == JournalFit::Torn)) {
            const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            const bool done = fd >= 0 && Overwrite(fd, j.newBytes) && DoFsync(fd) == 0;
            if (fd >= 0) ::close(fd);
            if (!done) throw Refusal(path, "中断した前回の保存を終えられません");
            ::unlink(journal.c_str());
        } else {
            // The file was changed since, or the journal is damaged or cannot prove its
            // case: applying it could undo a later change. It is kept for the user.
            const NativePath aside = KeepJournalAside(journal);
            const char* why = !whole ? "控えが壊れているため"
                              : sameFile && !j.knowsOld
                                  ? "プロファイルがその後に変わったかどうか確かめられないため"
                                  : "プロファイルがその後に変わっていたため";
            if (!notice)
                notice = Exception::AboutFile(
                    aside, Cp932Literal(std::string(" に、中断した前回の保存の控えを残しました（") +
                                        why + "、使っていません）"));
        }
        SyncFolder(ExtractFilePath(journal));
    }
    return notice;
}

} // namespace mizuka

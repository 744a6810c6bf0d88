#include "core/SaveTemporary.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "core/AtomicFile.h"

namespace mizuka {

namespace {

constexpr std::string_view Suffix = ".mizuka-save";

// Earlier versions named each temporary file with a token and marked it with the token.
constexpr const char* MarkAttribute = "user.mizuka.save";
constexpr std::size_t TokenLength = 16;

// The token of a name of the earlier temporary-file form for `name`, or empty text.
std::string_view TokenOf(std::string_view entry, std::string_view name) {
    const std::size_t prefix = name.size() + 2;
    if (entry.size() != prefix + TokenLength + Suffix.size() || entry[0] != '.' ||
        entry.substr(1, name.size()) != name || entry[prefix - 1] != '.' ||
        entry.substr(prefix + TokenLength) != Suffix)
        return {};
    const std::string_view token = entry.substr(prefix, TokenLength);
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    return token;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

NativePath SaveTemporaryName(const NativePath& name) {
    return NativePath("." + name.bytes + std::string(Suffix));
}

TSaveTemporary::~TSaveTemporary() {
    Close();
}

void TSaveTemporary::Close() {
    if (fd_ < 0) return;
    // Still ours (the lock keeps other saves from taking the name meanwhile): a failed
    // save leaves nothing behind.
    struct stat mine {}, named {};
    if (!path_.empty() && ::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
        SameFile(mine, named))
        ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

TSaveTemporary::Status TSaveTemporary::Open(const NativePath& folder, const NativePath& name) {
    Close();
    const NativePath path = Join(folder, SaveTemporaryName(name).view());
    // A running save holds the lock for a few milliseconds; one that hangs is given two
    // seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO) return Status::Foreign;
            return Status::CannotCreate;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            ::usleep(20000);
            continue;
        }
        // Where the file system has no locks the save goes on without one.
        struct stat got {}, named {};
        if (::fstat(fd, &got) != 0 || ::lstat(path.c_str(), &named) != 0 || !SameFile(got, named)) {
            // The save that held the lock renamed it over its target: take the name anew.
            ::close(fd);
            continue;
        }
        if (!S_ISREG(got.st_mode) || got.st_uid != ::geteuid() || got.st_nlink != 1) {
            ::close(fd);
            return Status::Foreign;
        }
        if (got.st_size != 0) {
            // A killed save's leftover: removed, and the name taken anew, rather than emptied
            // (some FUSE file systems ignore a truncation).
            ::unlink(path.c_str());
            ::close(fd);
            continue;
        }
        fd_ = fd;
        path_ = path;
        return Status::Open;
    }
    return Status::Busy;
}

bool TSaveTemporary::Replace(const NativePath& target) {
    auto& h = AtomicFileHooks();
    if ((h.rename ? h.rename(path_.c_str(), target.c_str())
                  : ::rename(path_.c_str(), target.c_str())) != 0)
        return false;
    path_ = NativePath();
    return true;
}

void RemoveStaleTemporaries(const NativePath& folder, const NativePath& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view token = TokenOf(entry->d_name, name.view());
        if (token.empty()) continue;
        const NativePath path = Join(folder, entry->d_name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        char mark[TokenLength + 1] = {};
        struct stat st {};
        // Both the name and the mark are a save's; a save takes well under a minute, and
        // holds its lock until its rename.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= 60 &&
            ::fgetxattr(fd, MarkAttribute, mark, sizeof mark) ==
                static_cast<ssize_t>(TokenLength) &&
            std::string_view(mark, TokenLength) == token && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace mizuka

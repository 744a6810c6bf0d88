#include "SaveTemporary.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AtomicFile.h"

namespace mizuka {

namespace {

constexpr const char* MarkAttribute = "user.mizuka.save";
constexpr std::string_view Suffix = ".mizuka-save";
constexpr std::size_t TokenLength = 16;

std::string NewToken() {
    unsigned char bytes[TokenLength / 2] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy yet: the name only has to be unused, which O_EXCL or link checks.
        static unsigned counter = 0;
        const auto t = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        const unsigned long long v = t ^ (static_cast<unsigned long long>(::getpid()) << 40) ^
                                     (static_cast<unsigned long long>(++counter) << 20);
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

std::string TemporaryName(const std::string& name, const std::string& token) {
    return "." + name + "." + token + std::string(Suffix);
}

// The token of a name of the temporary-file form for `name`, or empty text.
std::string_view TokenOf(std::string_view entry, const std::string& name) {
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

int DoOpenUnnamed(const std::string& folder, mode_t mode) {
    auto& h = AtomicFileHooks();
    const char* dir = folder.empty() ? "." : folder.c_str();
    constexpr int flags = O_WRONLY | O_CLOEXEC;
    return h.openUnnamed ? h.openUnnamed(dir, flags, mode) : ::open(dir, O_TMPFILE | flags, mode);
}

int DoRename(const char* from, const char* to) {
    auto& h = AtomicFileHooks();
    return h.rename ? h.rename(from, to) : ::rename(from, to);
}

} // namespace

TSaveTemporary::~TSaveTemporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

bool TSaveTemporary::Open(const std::string& folder, const std::string& name, mode_t mode,
                          Kind kind) {
    folder_ = folder;
    name_ = name;
    std::string token;
    if (kind == Kind::Unnamed) {
        fd_ = DoOpenUnnamed(folder, 0600);
        if (fd_ < 0) return false;
        token = NewToken();
    } else {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            token = NewToken();
            const std::string path = folder + TemporaryName(name, token);
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0)
                path_ = path;
            else if (errno != EEXIST)
                return false;
        }
        if (fd_ < 0) return false;
    }
    // Marked at once, as a save killed before this leaves a file that must stay: without
    // the mark (or extended attributes) a leftover cannot be proven ours.
    ::fsetxattr(fd_, MarkAttribute, token.data(), token.size(), 0);
    // Held until closed: a running save's file is never taken for a leftover.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return ::fchmod(fd_, mode) == 0;
}

bool TSaveTemporary::Link() {
    // The mark holds the token; the name must carry the same one.
    char token[TokenLength + 1] = {};
    const bool marked =
        ::fgetxattr(fd_, MarkAttribute, token, TokenLength) == static_cast<ssize_t>(TokenLength);
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string t = marked ? std::string(token, TokenLength) : NewToken();
        const std::string path = folder_ + TemporaryName(name_, t);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            path_ = path;
            return true;
        }
        if (errno != EEXIST) return false;
        if (marked) {
            // Taken (by chance): mark the file anew for another name.
            const std::string fresh = NewToken();
            ::fsetxattr(fd_, MarkAttribute, fresh.data(), fresh.size(), 0);
            std::copy(fresh.begin(), fresh.end(), token);
        }
    }
    return false;
}

TSaveTemporary::Result TSaveTemporary::Replace(const std::string& target) {
    if (path_.empty() && !Link()) return Result::CannotLink;
    if (DoRename(path_.c_str(), target.c_str()) != 0) return Result::Failed;
    path_.clear();
    // The target is no temporary file: it keeps no mark.
    ::fremovexattr(fd_, MarkAttribute);
    return Result::Replaced;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view token = TokenOf(entry->d_name, name);
        if (token.empty()) continue;
        const std::string path = folder + entry->d_name;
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

#include "AtomicFile.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Exception.h"
#include "FileNames.h"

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

int DoRename(const char* from, const char* to) {
    auto& h = AtomicFileHooks();
    return h.rename ? h.rename(from, to) : ::rename(from, to);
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

// A save killed before its rename leaves its temporary file behind: a whole copy of the
// new content. The next save of the same file removes such leftovers. A temporary file
// is locked by its writer from its creation to its rename, and a save takes well under
// a minute, so one that is unlocked and a minute old belongs to no running save.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const std::string prefix = "." + name + ".";
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (entryName.size() != prefix.size() + 6 || entryName.substr(0, prefix.size()) != prefix)
            continue;
        const std::string path = folder + std::string(entryName);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= 60 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

mode_t CurrentUmask() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

} // namespace

AtomicFileHookSet& AtomicFileHooks() {
    static AtomicFileHookSet hooks;
    return hooks;
}

Exception CannotWriteError(std::string_view path) {
    // " に書き込めません"
    return Exception::AboutFile(
        std::string(path), "\x20\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1");
}

std::string ResolveWriteTarget(const std::string& path) {
    std::string p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::vector<char> buf(PATH_MAX);
        const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return p;
        std::string link(buf.data(), static_cast<std::size_t>(n));
        p = link.front() == PathDelim ? link : ExtractFilePath(p) + link;
    }
    return p;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode) {
    const std::string target = ResolveWriteTarget(path);
    const auto fail = [&]() { throw CannotWriteError(path); };

    // The file's permission bits carry over; a file without any write bit is read-only,
    // also for a user that could override it.
    mode_t mode = newFileMode & 0777 & ~CurrentUmask();
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            fail();
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        fail();
    }

    std::string folder = ExtractFilePath(target);
    const std::string name = target.substr(folder.size());
    RemoveStaleTemporaries(folder, name);
    std::string tmp = folder + "." + name + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) fail();
    // Held until the rename: marks the temporary file as in use for other saves.
    ::flock(fd, LOCK_EX | LOCK_NB);

    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && DoFsync(fd) == 0;
    ok = ok && DoRename(tmp.c_str(), target.c_str()) == 0;
    // The content is flushed; a late error from close cannot concern it.
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        fail();
    }

    // The rename is done; flushing the folder makes it durable. Its failure cannot undo it.
    const int dfd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace mizuka

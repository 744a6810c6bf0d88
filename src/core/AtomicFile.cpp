#include "AtomicFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CodePage.h"
#include "Exception.h"
#include "FileNames.h"
#include "SaveTemporary.h"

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

} // namespace

AtomicFileHookSet& AtomicFileHooks() {
    static AtomicFileHookSet hooks;
    return hooks;
}

Exception CannotWriteError(std::string_view path) {
    static const std::string text = Cp932Literal(" に書き込めません");
    return Exception::AboutFile(std::string(path), text);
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
    // An unnamed temporary file where the file system has them; a named one otherwise,
    // also when the unnamed one cannot be given a name for its rename.
    bool replaced = false;
    for (const auto kind : {TSaveTemporary::Kind::Unnamed, TSaveTemporary::Kind::Named}) {
        TSaveTemporary tmp;
        if (!tmp.Open(folder, name, mode, kind)) {
            if (kind == TSaveTemporary::Kind::Unnamed) continue;
            fail();
        }
        if (!WriteAll(tmp.Fd(), bytes) || DoFsync(tmp.Fd()) != 0) fail();
        const auto result = tmp.Replace(target);
        if (result == TSaveTemporary::Result::Replaced) {
            replaced = true;
            break;
        }
        if (result == TSaveTemporary::Result::Failed || kind == TSaveTemporary::Kind::Named) fail();
    }
    if (!replaced) fail();

    // The rename is done; flushing the folder makes it durable. Its failure cannot undo it.
    const int dfd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace mizuka

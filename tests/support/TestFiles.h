#pragma once
// Files for tests and fuzz targets, with the C library only (the fuzz build has no Qt):
// whole-file reads and writes, a folder's names, a record of a file's state to prove it
// unchanged, and a folder that even root cannot write into.

#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Replaces the file at `path` with `bytes`; false when it cannot be written whole.
inline bool WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// The names in a folder, without "." and "..".
inline std::vector<std::string> List(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    return names;
}

inline bool IsRoot() {
    return ::geteuid() == 0;
}

// What a user would notice of a file: its kind, bytes, mode and modification time.
struct FileState {
    bool exists = false;
    mode_t mode = 0;
    timespec mtime{};
    std::string bytes;

    static FileState Of(const std::string& path) {
        FileState s;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return s;
        s.exists = true;
        s.mode = st.st_mode;
        s.mtime = st.st_mtim;
        if (S_ISREG(st.st_mode) && (st.st_mode & 0444)) s.bytes = ReadFile(path);
        return s;
    }
    bool operator==(const FileState& o) const {
        return exists == o.exists && mode == o.mode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && bytes == o.bytes;
    }
};

// Sets or clears the immutable attribute: no file can then be created, renamed or
// removed in a folder, whoever asks. False when the file system or the caller's
// capabilities do not allow it.
inline bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Makes `dir` a folder that cannot be written into: immutable when possible (this holds
// for root too), otherwise without write permission (which root ignores). False when
// neither makes it unwritable for this process.
inline bool MakeUnwritableFolder(const std::string& dir, bool& immutable) {
    immutable = SetImmutable(dir, true);
    if (!immutable) ::chmod(dir.c_str(), 0555);
    const std::string probe = dir + "/.probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    return true;
}

inline void RestoreFolder(const std::string& dir, bool immutable) {
    if (immutable) SetImmutable(dir, false);
    ::chmod(dir.c_str(), 0755);
}

} // namespace testsupport

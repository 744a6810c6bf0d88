#pragma once
// Helpers shared by the fault tests: files in a temporary folder, a record of a file's
// bytes, mode and modification time to prove it unchanged, and a folder that even root
// cannot write into.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../core/CoreTestSupport.h"

namespace faults {

inline std::string Path(const QTemporaryDir& dir, const char* name) {
    return dir.path().toStdString() + "/" + name;
}

using coretest::ReadFile;
using coretest::WriteFile;

inline std::vector<std::string> List(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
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

} // namespace faults

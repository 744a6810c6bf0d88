/*
 * Does the bare file work that the benchmarks compare real operations with, using POSIX calls
 * directly. FloorScan reads through ReadAll, so loading the file is part of its cost, while
 * FloorWrite replaces a file by way of a temporary one.
 */
#include "Floor.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mizuka::bench {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* what) {
    throw std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

} // namespace

std::string ReadAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(path, "open");
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        Fail(path, "stat");
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so the loop continues from done.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Drops the unused zero bytes if the file shrank after fstat.
    bytes.resize(done);
    return bytes;
}

std::size_t FloorScan(const std::string& path, std::string_view needle) {
    const std::string bytes = ReadAll(path);
    std::size_t lines = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!nl) break;
        ++lines;
        p = static_cast<const char*>(nl) + 1;
    }
    // Adding both results keeps either pass from being optimised away. The sum is no position:
    // without a match, npos wraps it to lines - 1.
    return lines + std::string_view(bytes).find(needle);
}

void FloorWrite(const std::string& path, std::string_view bytes) {
    // Staying in the same folder keeps the rename within one file system, where it replaces path
    // in one step.
    const std::string tmp = path + ".floor-tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(tmp, "open");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            Fail(tmp, "write");
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave path naming
    // incomplete content.
    if (::fsync(fd) != 0) {
        ::close(fd);
        Fail(tmp, "fsync");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) Fail(path, "rename");
}

} // namespace mizuka::bench

#pragma once
// Helpers shared by the core tests: byte fixtures in a temporary folder.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "Exception.h"

namespace coretest {

inline std::string Bytes(const QByteArray& a) {
    return std::string(a.constData(), a.size());
}
inline QByteArray Qb(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::string DirPath(const QTemporaryDir& dir) {
    return dir.path().toStdString() + "/";
}

// The message of the Exception that `f` throws; fails the running test when `f` throws
// nothing.
template <class F> std::string ThrownMessage(F f) {
    try {
        f();
    } catch (const mizuka::Exception& e) {
        return e.Message();
    }
    QTest::qFail("no Exception was thrown", __FILE__, __LINE__);
    return "<nothing thrown>";
}

// A write for AtomicFileHooks().write: passes `left` more bytes on, then fails with
// `err`, or returns 0 (as a full device may) when `err` is 0.
inline std::function<ssize_t(int, const void*, size_t)> FailWritesAfter(std::size_t& left,
                                                                        int err) {
    return [&left, err](int fd, const void* p, size_t n) -> ssize_t {
        if (left == 0) {
            if (err == 0) return 0;
            errno = err;
            return -1;
        }
        n = std::min(n, left);
        left -= n;
        return ::write(fd, p, n);
    };
}

inline bool IsRoot() {
    return ::geteuid() == 0;
}

} // namespace coretest

#pragma once
// Helpers shared by the core tests: byte fixtures in a temporary folder.

#include <fstream>
#include <iterator>
#include <QByteArray>
#include <QTemporaryDir>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

inline bool IsRoot() {
    return ::geteuid() == 0;
}

} // namespace coretest

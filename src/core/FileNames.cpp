#include "core/FileNames.h"

#include "core/CodePage.h"
#include "core/UnicodeText.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mizuka {

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of(PathDelim);
    std::string out;
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        out.assign(path.substr(0, dot));
    else
        out.assign(path);
    out.append(ext);
    return out;
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t slash = path.find_last_of(PathDelim);
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash + 1));
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExecutablePath() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

namespace {
bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
} // namespace

std::string NativeFromSystem(std::string_view cp932Path) {
    if (IsAscii(cp932Path)) return std::string(cp932Path);
    // A path read from a Unicode profile may hold escapes of characters such as é.
    std::string utf8 = TextToUtf8(cp932Path);
    // Bytes that do not decode come back as U+FFFD, which no code-page-932 text holds.
    if (utf8.find("\xEF\xBF\xBD") != std::string::npos) return std::string(cp932Path);
    return utf8;
}

std::string SystemFromNative(std::string_view nativePath) {
    std::optional<std::string> text = TextFromNative(nativePath);
    return text ? std::move(*text) : std::string(nativePath);
}

std::optional<std::string> TextFromNative(std::string_view nativePath) {
    if (IsAscii(nativePath)) return std::string(nativePath);
    EncodeResult r = Utf8ToCp932(nativePath);
    // The converter maps some characters many-to-one; only a name that comes back as
    // itself names the same file.
    if (!r.ok || NativeFromSystem(r.bytes) != nativePath) return std::nullopt;
    return std::move(r.bytes);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr ? home : "";
    if (h.empty() || h.front() != PathDelim) {
        h.clear();
        std::vector<char> buf(16384);
        struct passwd pw {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == PathDelim)
            h = found->pw_dir;
    }
    while (h.size() > 1 && h.back() == PathDelim)
        h.pop_back();
    return h;
}

} // namespace mizuka

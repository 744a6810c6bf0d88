/*
 * Cuts and joins path bytes, finds the executable and the home folder, and converts paths between
 * the file system's UTF-8 and code-page-932 text. NativeFromSystem and TextFromNative are a
 * checked pair: the second accepts an encoding only if the first turns it back into the same path.
 * SystemFromNative builds on that and falls back to the raw bytes.
 */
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

// `ext` brings its own dot. A dot before the last separator belongs to a folder: "/a.d/b" with
// ".ini" becomes "/a.d/b.ini".
NativePath ChangeFileExt(const NativePath& nativePath, std::string_view ext) {
    const std::string_view path = nativePath.view();
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of(PathDelim);
    std::string out;
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        out.assign(path.substr(0, dot));
    else
        out.assign(path);
    out.append(ext);
    return NativePath(std::move(out));
}

NativePath ExtractFilePath(const NativePath& path) {
    const std::size_t slash = path.bytes.find_last_of(PathDelim);
    if (slash == std::string::npos) return {};
    return NativePath(path.bytes.substr(0, slash + 1));
}

bool FileExists(const NativePath& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

NativePath ExecutablePath() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink cuts a long target without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete and is read again into twice the space.
        if (static_cast<std::size_t>(n) < buf.size()) return NativePath(std::string(buf.data(), n));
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

NativePath NativeFromSystem(std::string_view pathText) {
    if (IsAscii(pathText)) return NativePath(std::string(pathText));
    // A path read from a Unicode profile may hold escapes of characters such as é.
    std::string utf8 = TextToUtf8(pathText);
    // Bytes that do not decode come back as U+FFFD, which no code-page-932 text holds.
    if (utf8.find("\xEF\xBF\xBD") != std::string::npos) return NativePath(std::string(pathText));
    return NativePath(std::move(utf8));
}

std::string SystemFromNative(const NativePath& nativePath) {
    std::optional<std::string> text = TextFromNative(nativePath);
    return text ? std::move(*text) : nativePath.bytes;
}

std::optional<std::string> TextFromNative(const NativePath& nativePath) {
    if (IsAscii(nativePath.view())) return nativePath.bytes;
    // U+2212 is encoded as its twin 81 7C with `ok` still true, so testing `ok` alone would accept
    // text that names another file.
    EncodeResult r = Utf8ToCp932(nativePath.view());
    // The converter maps some characters many-to-one; only a name that comes back as
    // itself names the same file.
    if (!r.ok || NativeFromSystem(r.bytes) != nativePath) return std::nullopt;
    return std::move(r.bytes);
}

NativePath HomeFolder() {
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr ? home : "";
    if (h.empty() || h.front() != PathDelim) {
        h.clear();
        // getpwuid_r puts the strings into `buf`, so the folder is copied to `h` before `buf` goes
        // away.
        std::vector<char> buf(16384);
        struct passwd pw {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == PathDelim)
            h = found->pw_dir;
    }
    // A lone "/" stays, while "/home/a//" becomes "/home/a".
    while (h.size() > 1 && h.back() == PathDelim)
        h.pop_back();
    return NativePath(std::move(h));
}

} // namespace mizuka

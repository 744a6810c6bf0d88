#include "AnsiStrings.h"

#include <cstring>

namespace mizuka {

namespace {

inline unsigned char Byte(std::string_view s, std::size_t i) noexcept {
    return static_cast<unsigned char>(s[i]);
}

inline char UpperAscii(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

} // namespace

int AnsiPos(std::string_view substr, std::string_view s) noexcept {
    if (substr.empty() || s.empty() || substr.size() > s.size()) return 0;
    const std::size_t last = s.size() - substr.size();
    const char first = substr.front();
    // Walk the text character by character, so only boundaries are tried; memchr jumps to
    // candidates, and the boundary walk resumes from where it stood.
    std::size_t boundary = 0; // a known character boundary at or before the candidate
    std::size_t from = 0;
    while (from <= last) {
        const void* hit = std::memchr(s.data() + from, first, last - from + 1);
        if (!hit) return 0;
        const std::size_t cand = static_cast<const char*>(hit) - s.data();
        while (boundary < cand)
            boundary += CharLength(s, boundary);
        if (boundary == cand && std::memcmp(s.data() + cand, substr.data(), substr.size()) == 0)
            return static_cast<int>(cand + 1);
        from = cand + 1;
    }
    return 0;
}

int LastDelimiter(std::string_view delimiters, std::string_view s) noexcept {
    int result = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (IsLeadByte(Byte(s, i))) {
            // A lead byte starts a character, so it may be a delimiter itself; only the
            // byte after it never is.
            if (delimiters.find(s[i]) != std::string_view::npos) result = static_cast<int>(i + 1);
            i += 2;
            continue;
        }
        if (delimiters.find(s[i]) != std::string_view::npos) result = static_cast<int>(i + 1);
        ++i;
    }
    return result;
}

std::string AnsiUpperAscii(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        if (IsLeadByte(static_cast<unsigned char>(out[i]))) {
            i += 2;
            continue;
        }
        out[i] = UpperAscii(out[i]);
        ++i;
    }
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        if (IsLeadByte(Byte(a, i))) {
            // Equal lead bytes put both strings on the same boundary; compare the pair exactly.
            if (a[i] != b[i]) return false;
            if (i + 1 < a.size() && a[i + 1] != b[i + 1]) return false;
            i += 2;
            continue;
        }
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
        ++i;
    }
    return true;
}

} // namespace mizuka

#include "core/AnsiStrings.h"

#include <cstring>

namespace mizuka {

namespace {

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
    // Only the first byte of a character may be a delimiter.
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (delimiters.find(s[i]) != std::string_view::npos) result = static_cast<int>(i + 1);
    return result;
}

std::string AnsiUpperAscii(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t n = CharLength(out, i);
        if (n == 1) out[i] = UpperAscii(out[i]);
        i += n;
    }
    return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = CharLength(a, i);
        if (n == 2) {
            // An equal pair puts both strings on the same boundary; compare it exactly.
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (UpperAscii(a[i]) != UpperAscii(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

} // namespace mizuka

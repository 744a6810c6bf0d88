#pragma once
// Byte-string helpers for code page 932 text. Positions are 1-based; 0 means "none".
// A lead byte (81-9F, E0-FC) followed by a byte that can be a second byte (40-7E, 80-FC)
// is one double-byte character, whose second byte never starts a match or counts as a
// delimiter. A lead byte followed by anything else, or at the end, is a byte of its own.

#include <string>
#include <string_view>

namespace mizuka {

inline bool IsLeadByte(unsigned char c) noexcept {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

inline bool IsTrailByte(unsigned char c) noexcept {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Length (1 or 2) of the character that starts at `s[i]`, `i` being a character boundary.
// Every walk of the text by character steps with this, so all agree on the boundaries.
inline std::size_t CharLength(std::string_view s, std::size_t i) noexcept {
    return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                   IsTrailByte(static_cast<unsigned char>(s[i + 1]))
               ? 2
               : 1;
}

// Position of the first occurrence of `substr` in `s` that begins on a character
// boundary of `s`; 0 when there is none, or when either is empty.
int AnsiPos(std::string_view substr, std::string_view s) noexcept;

// Position of the last byte of `s` that is one of `delimiters` and is not the second
// byte of a double-byte character; 0 when there is none.
int LastDelimiter(std::string_view delimiters, std::string_view s) noexcept;

// ASCII-only case folding that leaves double-byte characters whole.
std::string AnsiUpperAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b) noexcept;

} // namespace mizuka

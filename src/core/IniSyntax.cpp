#include "core/IniSyntax.h"

#include <cstdint>
#include <cstring>

#include "core/AnsiStrings.h"

namespace mizuka::ini {

bool SectionName(std::string_view line, std::string_view& name) noexcept {
    line = TrimLeft(line);
    if (line.empty() || line.front() != '[') return false;
    // The closing "]" is searched by character, since 5D can be a second byte (ゾ 83 5D).
    for (std::size_t i = 1; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == ']') {
            name = Trim(line.substr(1, i - 1));
            return true;
        }
        i += CharLength(line, i);
    }
    return false;
}

Line Classify(std::string_view text) noexcept {
    Line line;
    const std::string_view t = TrimLeft(text);
    if (t.empty()) return line;
    if (t.front() == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (t.front() == '[' && SectionName(t, line.name)) {
        line.kind = LineKind::Section;
        return line;
    }
    // "=" (3D) is never a second byte, so the first one in the line ends the key.
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    const std::string_view key = Trim(text.substr(0, eq));
    if (key.empty()) return line;
    line.kind = LineKind::Key;
    line.name = key;
    line.rawValue = text.substr(eq + 1);
    line.valueStart = eq + 1 + (line.rawValue.size() - TrimLeft(line.rawValue).size());
    return line;
}

std::string_view DecodeValue(std::string_view rawValue) noexcept {
    std::string_view v = Trim(rawValue);
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
        v = v.substr(1, v.size() - 2);
    return v;
}

std::string EncodeValue(std::string_view value) {
    const bool needsQuotes =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                           (value.size() >= 2 && value.front() == value.back() &&
                            (value.front() == '"' || value.front() == '\'')));
    if (!needsQuotes) return std::string(value);
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    out += value;
    out += '"';
    return out;
}

std::size_t FoldedHash(std::string_view name) noexcept {
    // Names equal under SameTextAscii differ at most in bit 20 of ASCII letters, so hashing
    // every byte with that bit set agrees with it; that needs no walk by character and
    // lets the hash take eight bytes at a time.
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t Fold = 0x2020202020202020ull;
    std::uint64_t h = name.size() * K;
    const char* p = name.data();
    std::size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ (w | Fold)) * K;
        h ^= h >> 29;
    }
    // The tail is folded byte by byte, which needs no assumption on byte order.
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i)
        w |= std::uint64_t(static_cast<unsigned char>(p[i]) | 0x20u) << (8 * i);
    if (n != 0) h = (h ^ w) * K;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

bool FindValue(std::string_view text, std::string_view section, std::string_view key,
               std::string_view& value) {
    bool found = false;
    ForEachKey(text, section, [&](const Line& l) {
        if (!SameTextAscii(l.name, key)) return true;
        value = DecodeValue(l.rawValue);
        found = true;
        return false;
    });
    return found;
}

} // namespace mizuka::ini

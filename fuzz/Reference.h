#pragma once
// Plain, slow reference implementations used as oracles by the fuzz targets. They are
// written straight from the rules, character by character, sharing no code with the
// core, so a fault in the optimised code shows up as a disagreement.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ref {

inline bool Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

inline bool Trail(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Offsets at which a character starts. A lead byte pairs with the next byte only when that
// can be a second byte; otherwise, and at the end, it is a character of its own.
inline std::vector<std::size_t> Boundaries(std::string_view s) {
    std::vector<std::size_t> b;
    for (std::size_t i = 0; i < s.size(); ++i) {
        b.push_back(i);
        if (Lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
            Trail(static_cast<unsigned char>(s[i + 1])))
            ++i;
    }
    return b;
}

inline int AnsiPos(std::string_view pattern, std::string_view text) {
    if (pattern.empty() || text.empty()) return 0;
    for (std::size_t b : Boundaries(text))
        if (text.substr(b, pattern.size()) == pattern) return static_cast<int>(b + 1);
    return 0;
}

inline int LastDelimiter(std::string_view delimiters, std::string_view text) {
    std::vector<bool> second(text.size(), false);
    const std::vector<std::size_t> starts = Boundaries(text);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t next = k + 1 < starts.size() ? starts[k + 1] : text.size();
        if (next - starts[k] == 2) second[starts[k] + 1] = true;
    }
    for (std::size_t i = text.size(); i > 0; --i)
        if (!second[i - 1] && delimiters.find(text[i - 1]) != std::string_view::npos)
            return static_cast<int>(i);
    return 0;
}

// Upper-cases single-byte ASCII letters only; double-byte characters stay whole.
inline std::string Fold(std::string_view s) {
    std::string out(s);
    for (std::size_t b : Boundaries(s))
        if (out[b] >= 'a' && out[b] <= 'z') out[b] = static_cast<char>(out[b] - 32);
    return out;
}

inline bool SameName(std::string_view a, std::string_view b) {
    return Fold(a) == Fold(b);
}

inline bool Blank(char c) {
    return c == ' ' || c == '\t';
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    bool pending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    if (pending) lines.push_back(cur);
    return lines;
}

// A section line: after leading blanks a "[", then characters up to a "]" that is not a
// second byte. Text after the "]" does not matter.
inline std::optional<std::string> SectionOf(std::string_view line) {
    while (!line.empty() && Blank(line.front()))
        line.remove_prefix(1);
    if (line.empty() || line.front() != '[') return std::nullopt;
    std::string_view rest = line.substr(1);
    for (std::size_t b : Boundaries(rest))
        if (rest[b] == ']') return std::string(Trim(rest.substr(0, b)));
    return std::nullopt;
}

inline std::string Unquote(std::string_view raw) {
    std::string_view v = Trim(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys; // key as written, value as read
    std::string folded;                                    // Fold(name), for speed
};

struct Ini {
    std::vector<Section> sections; // every section line, duplicates included, in file order

    static Ini Parse(std::string_view text) {
        Ini ini;
        for (const std::string& line : Lines(text)) {
            std::string_view t = line;
            while (!t.empty() && Blank(t.front()))
                t.remove_prefix(1);
            if (t.empty() || t.front() == ';') continue;
            if (auto name = SectionOf(t)) {
                ini.sections.push_back({*name, {}, Fold(*name)});
                continue;
            }
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string_view key = Trim(std::string_view(line).substr(0, eq));
            if (key.empty() || ini.sections.empty()) continue;
            ini.sections.back().keys.emplace_back(std::string(key),
                                                  Unquote(std::string_view(line).substr(eq + 1)));
        }
        return ini;
    }

    // The first section of the name decides; within it the first key of the name.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const {
        const std::string fs = Fold(section), fk = Fold(key);
        for (const Section& s : sections) {
            if (s.folded != fs) continue;
            for (const auto& [k, v] : s.keys)
                if (Fold(k) == fk) return v;
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::vector<std::string> SectionNames() const {
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (const Section& s : sections)
            if (seen.insert(s.folded).second) names.push_back(s.name);
        return names;
    }
};

// A name the writer can put in a "[name]" line or before a "=" so that it reads back.
inline bool WritableSection(std::string_view s) {
    if (s.find_first_of("\r\n") != std::string_view::npos || Trim(s) != s) return false;
    auto back = SectionOf("[" + std::string(s) + "]");
    return back && *back == s;
}

inline bool WritableKey(std::string_view k) {
    return !k.empty() && k.find_first_of("\r\n=") == std::string_view::npos && Trim(k) == k &&
           k.front() != ';' && k.front() != '[';
}

// ---- Unicode files: decoded into code page 932 text, one character at a time ----

enum class Enc { Cp932, Utf8, Utf8Mark, Utf16Le, Utf16Be };

inline std::string Mark(Enc e) {
    switch (e) {
    case Enc::Utf16Le: return "\xFF\xFE";
    case Enc::Utf16Be: return "\xFE\xFF";
    case Enc::Utf8Mark: return "\xEF\xBB\xBF";
    default: return "";
    }
}

// An escape: rows 85, 86, 86, each with a second byte that is one base-188 digit
// (the second bytes 40-7E and 80-FC in order), most significant first.
inline std::string Escape(std::uint32_t v) {
    static const std::string digits = [] {
        std::string d;
        for (int b = 0x40; b <= 0xFC; ++b)
            if (b != 0x7F) d += static_cast<char>(b);
        return d;
    }();
    std::string out;
    out += '\x85';
    out += digits[v / (188 * 188)];
    out += '\x86';
    out += digits[v / 188 % 188];
    out += '\x86';
    out += digits[v % 188];
    return out;
}

inline std::string Convert(const char* to, const char* from, std::string_view in, bool& ok) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size(), room = out.size();
    char* dst = out.data();
    ok = iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1) && left == 0;
    iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

inline std::string Utf32(std::uint32_t c) {
    return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF),
            static_cast<char>(c >> 16 & 0xFF), static_cast<char>(c >> 24)};
}

// A character as a Unicode file's text holds it: its code-page-932 bytes when they read
// back as the same character, otherwise its escape.
inline std::string Char(std::uint32_t c) {
    static std::vector<std::string> cache(0x10000);
    static std::vector<bool> known(0x10000, false);
    if (c < 0x10000 && known[c]) return cache[c];
    std::string out = Escape(c);
    if (c < 0xD800 || (c > 0xDFFF && c < 0x10000)) {
        bool ok = false, back = false;
        const std::string b = Convert("CP932", "UTF-32LE", Utf32(c), ok);
        if (ok && !b.empty() && Convert("UTF-32LE", "CP932", b, back) == Utf32(c) && back) out = b;
    }
    if (c < 0x10000) {
        cache[c] = out;
        known[c] = true;
    }
    return out;
}

inline std::string Utf8Bytes(std::uint32_t c) {
    std::string o;
    if (c < 0x80) {
        o += static_cast<char>(c);
    } else if (c < 0x800) {
        o += static_cast<char>(0xC0 | c >> 6);
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        o += static_cast<char>(0xE0 | c >> 12);
        o += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | c >> 18);
        o += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        o += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    }
    return o;
}

// The UTF-8 character at s[i]: the shortest form of a scalar value that the bytes
// there spell; 0 when none does.
inline std::size_t Utf8At(std::string_view s, std::size_t i, std::uint32_t& c) {
    for (std::size_t n = 1; n <= 4 && i + n <= s.size(); ++n) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::uint32_t v = n == 1 ? b0 : b0 & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            v = v << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) continue;
        if (Utf8Bytes(v) == s.substr(i, n)) {
            c = v;
            return n;
        }
    }
    return 0;
}

// Valid UTF-8 with a byte above 7F that is not one of the half-width katakana A1-DF.
inline bool ValidUtf8BeyondKatakana(std::string_view s) {
    bool beyond = false;
    std::uint32_t c;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8At(s, i, c);
        if (n == 0) return false;
        for (std::size_t k = 0; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            beyond = beyond || (b >= 0x80 && (b < 0xA1 || b > 0xDF));
        }
        i += n;
    }
    return beyond;
}

// The text of a file read in `e` (its mark included); the odd last byte of UTF-16 is
// not text.
inline std::string DecodeFile(std::string_view file, Enc e) {
    if (e == Enc::Cp932) return std::string(file);
    file.remove_prefix(Mark(e).size());
    std::string out;
    if (e == Enc::Utf16Le || e == Enc::Utf16Be) {
        std::vector<std::uint32_t> units;
        for (std::size_t i = 0; i + 1 < file.size(); i += 2) {
            const auto a = static_cast<unsigned char>(file[i]), b = static_cast<unsigned char>(file[i + 1]);
            units.push_back(e == Enc::Utf16Be ? a * 256u + b : b * 256u + a);
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            const std::uint32_t u = units[i];
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                out += Escape(0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00));
                ++i;
            } else {
                out += Char(u);
            }
        }
        return out;
    }
    for (std::size_t i = 0; i < file.size();) {
        std::uint32_t c;
        const std::size_t n = Utf8At(file, i, c);
        if (n == 0) {
            out += Escape(0x110000 + static_cast<unsigned char>(file[i]));
            ++i;
        } else {
            out += Char(c);
            i += n;
        }
    }
    return out;
}

// How a file is read: by its mark; a password file without one as UTF-8 when valid and
// not plain half-width katakana.
inline Enc EncodingOf(std::string_view file, bool passwordFile) {
    if (file.substr(0, 2) == "\xFF\xFE") return Enc::Utf16Le;
    if (file.substr(0, 2) == "\xFE\xFF") return Enc::Utf16Be;
    if (file.substr(0, 3) == "\xEF\xBB\xBF") return Enc::Utf8Mark;
    return passwordFile && ValidUtf8BeyondKatakana(file) ? Enc::Utf8 : Enc::Cp932;
}

// The value of an escape at the start of `s`.
inline bool EscapeValue(std::string_view s, std::uint32_t& v) {
    if (s.size() < 6 || s[0] != '\x85' || s[2] != '\x86' || s[4] != '\x86') return false;
    v = 0;
    for (std::size_t k : {1u, 3u, 5u}) {
        const auto b = static_cast<unsigned char>(s[k]);
        if (b < 0x40 || b == 0x7F || b > 0xFC) return false;
        v = v * 188 + (b < 0x7F ? b - 0x40 : b - 0x41);
    }
    return v <= 0x1100FF;
}

// Whether code-page-932 text (with escapes) can be written into a file in `e` so that
// it reads back as itself: encoded one character at a time, then decoded again.
inline bool Storable(std::string_view text, Enc e) {
    if (e == Enc::Cp932) return true;
    std::string file = Mark(e);
    const bool utf16 = e == Enc::Utf16Le || e == Enc::Utf16Be;
    auto unit = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        file += e == Enc::Utf16Be ? hi : lo;
        file += e == Enc::Utf16Be ? lo : hi;
    };
    for (std::size_t b = 0; b < text.size();) {
        std::uint32_t c = 0;
        if (EscapeValue(text.substr(b), c)) {
            b += 6;
            if (c >= 0x110000) {
                if (utf16) return false;
                file += static_cast<char>(c - 0x110000);
            } else if (utf16) {
                if (c >= 0x10000) {
                    unit(0xD800 + ((c - 0x10000) >> 10));
                    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
                } else {
                    unit(c);
                }
            } else {
                if (c >= 0xD800 && c <= 0xDFFF) return false;
                file += Utf8Bytes(c);
            }
            continue;
        }
        const std::size_t n = Lead(static_cast<unsigned char>(text[b])) ? 2 : 1;
        if (b + n > text.size()) return false;
        bool ok = false;
        const std::string u32 = Convert("UTF-32LE", "CP932", text.substr(b, n), ok);
        b += n;
        if (!ok || u32.size() != 4) return false;
        const std::uint32_t v = static_cast<unsigned char>(u32[0]) |
                                static_cast<unsigned char>(u32[1]) << 8 |
                                static_cast<unsigned char>(u32[2]) << 16;
        if (utf16) unit(v);
        else file += Utf8Bytes(v);
    }
    return DecodeFile(file, e) == text;
}

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

#define REF_CHECK(cond)                                                                            \
    do {                                                                                           \
        if (!(cond)) ::ref::Fail(#cond);                                                           \
    } while (0)

} // namespace ref

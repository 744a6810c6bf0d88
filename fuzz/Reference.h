#pragma once
// Plain, slow reference implementations used as oracles by the fuzz targets. They are
// written straight from the rules, character by character, sharing no code with the
// core, so a fault in the optimised code shows up as a disagreement.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ref {

inline bool Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Offsets at which a character starts; a lone lead byte at the end is a character.
inline std::vector<std::size_t> Boundaries(std::string_view s) {
    std::vector<std::size_t> b;
    for (std::size_t i = 0; i < s.size(); i += Lead(static_cast<unsigned char>(s[i])) ? 2 : 1)
        b.push_back(i);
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
    for (std::size_t b : Boundaries(text))
        if (Lead(static_cast<unsigned char>(text[b])) && b + 1 < text.size()) second[b + 1] = true;
    for (std::size_t i = text.size(); i > 0; --i)
        if (!second[i - 1] && delimiters.find(text[i - 1]) != std::string_view::npos)
            return static_cast<int>(i);
    return 0;
}

// Upper-cases single-byte ASCII letters only; double-byte characters stay whole.
inline std::string Fold(std::string_view s) {
    std::string out(s);
    for (std::size_t b = 0; b < out.size(); b += Lead(static_cast<unsigned char>(out[b])) ? 2 : 1)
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

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

#define REF_CHECK(cond)                                                                            \
    do {                                                                                           \
        if (!(cond)) ::ref::Fail(#cond);                                                           \
    } while (0)

} // namespace ref

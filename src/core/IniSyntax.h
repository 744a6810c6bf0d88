#pragma once
// Line-level syntax of INI text, shared by the reader and the writer. Works on views into
// the file's bytes and allocates nothing.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/AnsiStrings.h"

namespace mizuka::ini {

// Splits text into lines; CR LF, lone LF and lone CR each end a line. CR and LF are
// never the second byte of a double-byte character, so a plain byte scan is safe.
class LineReader {
public:
    explicit LineReader(std::string_view text) noexcept
        : text_(text), nextLf_(Find('\n')), nextCr_(Find('\r')) {}

    // The next line without its terminator; `terminator` is "", "\r", "\n" or "\r\n".
    bool Next(std::string_view& line, std::string_view& terminator) noexcept {
        if (pos_ >= text_.size()) return false;
        const std::size_t end = NextBreak();
        line = text_.substr(pos_, end - pos_);
        std::size_t after = end;
        if (end < text_.size()) {
            after = end + 1;
            if (text_[end] == '\r' && after < text_.size() && text_[after] == '\n') ++after;
        }
        terminator = text_.substr(end, after - end);
        pos_ = after;
        return true;
    }

private:
    // Each byte kind is searched with memchr and the hit remembered, so the scan stays
    // linear whatever mix of line ends the file has.
    std::size_t NextBreak() noexcept {
        if (nextLf_ < pos_) nextLf_ = Find('\n');
        if (nextCr_ < pos_) nextCr_ = Find('\r');
        return nextLf_ < nextCr_ ? nextLf_ : nextCr_;
    }
    std::size_t Find(char c) const noexcept {
        const void* p = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - text_.data())
                 : text_.size();
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t nextLf_, nextCr_;
};

inline bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

inline std::string_view TrimLeft(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}

inline std::string_view Trim(std::string_view s) noexcept {
    s = TrimLeft(s);
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}

enum class LineKind { Other, Comment, Section, Key };

struct Line {
    LineKind kind = LineKind::Other;
    std::string_view name;      // section name or key, trimmed
    std::string_view rawValue;  // everything after the "=" of a key line
    std::size_t valueStart = 0; // offset in the line of the value after the "=" and blanks
};

// Classifies one line (without its terminator).
Line Classify(std::string_view line) noexcept;

// The name of a section line, or false when the line is not one. Cheaper than Classify.
bool SectionName(std::string_view line, std::string_view& name) noexcept;

// Finds section lines in a whole text without walking the other lines: calls
// `f(name, after)` for each, in file order, with `after` the offset just past the closing
// "]"; stops early when `f` returns false.
template <class F> void ForEachSection(std::string_view text, F&& f) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    // The next "]" at or after the last search start; kept so that lines without one do
    // not make the search quadratic.
    const char* nextClose = begin;
    while (p < end) {
        const char* open = static_cast<const char*>(std::memchr(p, '[', end - p));
        if (!open) return;
        p = open + 1;
        // Only blanks may stand between the line's start and the "[": then the "[" also
        // starts a character, never being the second byte of one.
        const char* q = open;
        while (q > begin && IsBlank(q[-1]))
            --q;
        if (q > begin && q[-1] != '\n' && q[-1] != '\r') continue;
        // The closing "]" is the first one on a character boundary. A byte outside the lead
        // range always ends a character, and a lead-range byte can also be a second byte,
        // so a run of them pairs off from its start: a "]" is on a boundary exactly when an
        // even number of lead-range bytes stands between it and the last other byte.
        const char* c = nullptr;
        for (const char* from = p;;) {
            if (nextClose < from) {
                nextClose = static_cast<const char*>(std::memchr(from, ']', end - from));
                if (!nextClose) nextClose = end;
            }
            const char* close = nextClose != end ? nextClose : nullptr;
            const char* limit = close ? close : end;
            const char* lineEnd = from;
            while (lineEnd < limit && *lineEnd != '\n' && *lineEnd != '\r')
                ++lineEnd;
            if (lineEnd < limit || !close) {
                p = lineEnd; // not a section line
                break;
            }
            const char* b = close;
            while (b > p && IsLeadByte(static_cast<unsigned char>(b[-1])))
                --b;
            if ((close - b) % 2 == 0) {
                c = close;
                break;
            }
            from = close + 1;
        }
        if (!c) continue;
        p = c + 1;
        if (!f(Trim(std::string_view(open + 1, c - open - 1)), std::size_t(p - begin))) return;
    }
}

// A key's value as read: blanks trimmed, then one pair of enclosing quotes removed.
std::string_view DecodeValue(std::string_view rawValue) noexcept;

// Calls `f(line)` for each key line of the first section named `section` (ASCII case
// ignored), in file order; stops early when `f` returns false.
template <class F> void ForEachKey(std::string_view text, std::string_view section, F&& f) {
    std::size_t after = std::string_view::npos;
    ForEachSection(text, [&](std::string_view name, std::size_t end) {
        if (!SameTextAscii(name, section)) return true;
        after = end;
        return false; // the first section of the name is the one read
    });
    if (after == std::string_view::npos) return;
    LineReader reader(text.substr(after));
    std::string_view line, terminator;
    reader.Next(line, terminator); // the rest of the section line
    while (reader.Next(line, terminator)) {
        const Line l = Classify(line);
        if (l.kind == LineKind::Section) return;
        if (l.kind == LineKind::Key && !f(l)) return;
    }
}

// The value of `key` (its first line) in the first section named `section`, names
// matched ignoring ASCII case, as read; false when there is none.
bool FindValue(std::string_view text, std::string_view section, std::string_view key,
               std::string_view& value);

// The text that reads back as `value`.
std::string EncodeValue(std::string_view value);

// Hash of a name that agrees with SameTextAscii.
std::size_t FoldedHash(std::string_view name) noexcept;

} // namespace mizuka::ini

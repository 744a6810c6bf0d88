#include "core/SectionScan.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/AnsiStrings.h"
#include "core/IniSyntax.h"
#include "core/UnicodeText.h"

namespace mizuka {

namespace {

using namespace ini;

// The names listed so far, with a table of them by folded hash that tells a later name
// equal to one of them; the table is grown as the list grows, a fifth of it kept free.
class NameSet {
public:
    explicit NameSet(TSiteNames& names) : names_(names) {}

    // Lists `name` unless an equal one (ignoring ASCII case) is listed; true when listed.
    bool Add(std::string_view name) {
        if ((names_.size() + 1) * 5 > slots_.size() * 4) Grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = FoldedHash(name) & mask;
        for (; slots_[s] != Empty; s = (s + 1) & mask)
            if (SameTextAscii(names_[slots_[s]], name)) return false;
        slots_[s] = static_cast<std::uint32_t>(names_.size());
        names_.push_back(name);
        return true;
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;

    void Grow() {
        // Also when made over names listed before: room for all of them.
        std::size_t size = std::max<std::size_t>(64, slots_.size() * 2);
        while (size * 4 < (names_.size() + 1) * 5)
            size *= 2;
        slots_.assign(size, Empty);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            std::size_t s = FoldedHash(names_[i]) & mask;
            while (slots_[s] != Empty)
                s = (s + 1) & mask;
            slots_[s] = static_cast<std::uint32_t>(i);
        }
    }

    TSiteNames& names_;
    std::vector<std::uint32_t> slots_;
};

// Hands the file's text to `chunk` as the reader decodes it (DetectEncoding), in chunks of
// whole lines: a code-page-932 file piece by piece, as soon as its bytes show that it is
// not UTF-8 (a file that is not valid UTF-8 is never read as UTF-8); a file with a
// byte-order mark, or one that may still be bare UTF-8, whole at its end. `chunk` returns
// false when it needs no more. Encoding() is what the text handed over was read in.
class TextFeed {
public:
    explicit TextFeed(std::function<bool(std::string_view)> chunk) : chunk_(std::move(chunk)) {}

    TextEncoding Encoding() const noexcept { return encoding_; }

    bool Piece(std::string_view piece) {
        if (mode_ == Mode::Unknown)
            mode_ = DetectEncoding(piece.substr(0, 3), false) != TextEncoding::Cp932 ? Mode::Whole
                                                                                      : Mode::MaybeUtf8;
        if (mode_ == Mode::Cp932) return Lines(piece);
        held_.append(piece);
        if (mode_ == Mode::MaybeUtf8 && !StillUtf8(piece)) {
            mode_ = Mode::Cp932;
            const std::string held = std::exchange(held_, std::string());
            return Lines(held);
        }
        return true;
    }

    void End() {
        if (mode_ == Mode::Cp932) {
            if (!carry_.empty()) chunk_(carry_);
            return;
        }
        if (held_.empty()) return;
        encoding_ = DetectEncoding(held_, true);
        if (encoding_ == TextEncoding::Cp932)
            chunk_(held_);
        else
            chunk_(DecodeText(held_, encoding_).text);
    }

private:
    enum class Mode { Unknown, Whole, MaybeUtf8, Cp932 };

    // Gives the whole lines of carry_ + bytes and keeps the last, unfinished one.
    bool Lines(std::string_view bytes) {
        const std::size_t last = bytes.find_last_of("\r\n");
        if (last == std::string_view::npos) {
            carry_.append(bytes);
            return true;
        }
        bool more;
        if (carry_.empty()) {
            more = chunk_(bytes.substr(0, last + 1));
        } else {
            carry_.append(bytes.substr(0, last + 1));
            more = chunk_(carry_);
        }
        carry_.assign(bytes.substr(last + 1));
        return more;
    }

    // Whether the bytes so far can be UTF-8: only the form of each sequence is checked (a
    // lead byte and its continuation bytes), which every valid text has.
    bool StillUtf8(std::string_view piece) {
        for (unsigned char c : piece) {
            if (need_ > 0) {
                if ((c & 0xC0) != 0x80) return false;
                --need_;
            } else if (c >= 0x80) {
                if (c >= 0xC0 && c < 0xE0)
                    need_ = 1;
                else if (c >= 0xE0 && c < 0xF0)
                    need_ = 2;
                else if (c >= 0xF0 && c < 0xF8)
                    need_ = 3;
                else
                    return false;
            }
        }
        return true;
    }

    std::function<bool(std::string_view)> chunk_;
    Mode mode_ = Mode::Unknown;
    TextEncoding encoding_ = TextEncoding::Cp932;
    std::string held_;  // the file so far, while it may be read whole
    std::string carry_; // an unfinished last line
    int need_ = 0;      // continuation bytes still due
};

// `chunk` is given each chunk with the encoding it was read in.
ReadStatus Feed(const NativePath& path, long long maxBytes,
                const std::function<bool(std::string_view, TextEncoding)>& chunk,
                TextEncoding& encoding) {
    const TextFeed* self = nullptr;
    TextFeed feed([&](std::string_view text) { return chunk(text, self->Encoding()); });
    self = &feed;
    bool more = true;
    const ReadStatus status = ReadFilePieces(path, ScanPieceBytes, maxBytes, [&](std::string_view p) {
        return more = feed.Piece(p);
    });
    if (status == ReadStatus::Ok && more) feed.End();
    encoding = status == ReadStatus::Ok ? feed.Encoding() : TextEncoding::Cp932;
    return status;
}

} // namespace

ReadStatus ScanSectionNames(const NativePath& path, long long maxBytes, TSiteNames& names,
                            TextEncoding& encoding) {
    names.clear();
    NameSet listed(names);
    const ReadStatus status = Feed(path, maxBytes, [&](std::string_view text, TextEncoding) {
        ForEachSection(text, [&](std::string_view name, std::size_t) {
            listed.Add(name);
            return true;
        });
        return true;
    }, encoding);
    if (status != ReadStatus::Ok) names.clear();
    return status;
}

ReadStatus ScanFirstSection(const NativePath& path, long long maxBytes,
                            const std::function<bool(std::string_view, TextEncoding)>& accept,
                            TFoundSection& found, TextEncoding& encoding) {
    found = TFoundSection();
    // A later duplicate of a listed name is not listed, so a name that matches is checked
    // against the names before it. Matches are few: the first ones are checked by a walk
    // over the earlier names; after many, a table of all names takes over, which bounds
    // the cost for a file of many matching duplicates.
    constexpr int Walks = 8;
    TSiteNames names;
    std::optional<NameSet> table;
    int matches = 0;
    auto listed = [&](std::string_view name) {
        if (table) return table->Add(name);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (SameTextAscii(names[i], name)) return false;
        names.push_back(name);
        return true;
    };
    bool haveId = false, havePd = false, haveOther = false;
    const ReadStatus status = Feed(path, maxBytes, [&](std::string_view text, TextEncoding e) {
        bool skipLine = false;
        if (!found.found) {
            ForEachSection(text, [&](std::string_view name, std::size_t after) {
                if (!accept(name, e)) {
                    if (table)
                        table->Add(name);
                    else
                        names.push_back(name);
                    return true;
                }
                if (++matches > Walks && !table) table.emplace(names);
                if (!listed(name)) return true;
                found.found = true;
                found.name.assign(name);
                text.remove_prefix(after);
                return false;
            });
            if (!found.found) return true;
            skipLine = true; // the rest of the section's own line
        }
        // The section's keys, up to the next section line; the first of each key counts.
        LineReader reader(text);
        std::string_view line, term;
        if (skipLine) reader.Next(line, term);
        while (reader.Next(line, term)) {
            const Line l = Classify(line);
            if (l.kind == LineKind::Section) return false;
            if (l.kind != LineKind::Key) continue;
            const auto take = [&](const char* key, bool& have, std::string& value) {
                if (!have && SameTextAscii(l.name, key)) {
                    value.assign(DecodeValue(l.rawValue));
                    have = true;
                }
            };
            take("id", haveId, found.id);
            take("pd", havePd, found.pd);
            take("other", haveOther, found.other);
            if (haveId && havePd && haveOther) return false;
        }
        return true;
    }, encoding);
    if (status != ReadStatus::Ok) found = TFoundSection();
    return status;
}

ReadStatus ScanSections(const NativePath& path, long long maxBytes,
                        const std::function<bool(const TFoundSection&, TextEncoding)>& accept,
                        TFoundSection& found, TextEncoding& encoding) {
    found = TFoundSection();
    TSiteNames names;
    NameSet listed(names);
    TFoundSection current;
    bool inListed = false, haveId = false, havePd = false, haveOther = false, done = false;
    // The section read so far is judged when the next one begins, or at the end.
    const auto judge = [&](TextEncoding e) {
        if (!inListed) return false;
        inListed = false;
        current.found = true;
        if (!accept(current, e)) return false;
        found = std::move(current);
        return done = true;
    };
    TextEncoding lastEncoding = TextEncoding::Cp932;
    const ReadStatus status = Feed(path, maxBytes, [&](std::string_view text, TextEncoding e) {
        lastEncoding = e;
        LineReader reader(text);
        std::string_view line, term;
        while (reader.Next(line, term)) {
            const Line l = Classify(line);
            if (l.kind == LineKind::Section) {
                if (judge(e)) return false;
                current = TFoundSection();
                haveId = havePd = haveOther = false;
                // A later duplicate of a listed name adds nothing, as for the lookups.
                inListed = listed.Add(l.name);
                if (inListed) current.name.assign(l.name);
                continue;
            }
            if (!inListed || l.kind != LineKind::Key) continue;
            const auto take = [&](const char* key, bool& have, std::string& value) {
                if (!have && SameTextAscii(l.name, key)) {
                    value.assign(DecodeValue(l.rawValue));
                    have = true;
                }
            };
            take("id", haveId, current.id);
            take("pd", havePd, current.pd);
            take("other", haveOther, current.other);
        }
        return true;
    }, encoding);
    if (status == ReadStatus::Ok && !done) judge(lastEncoding);
    if (status != ReadStatus::Ok) found = TFoundSection();
    return status;
}

} // namespace mizuka

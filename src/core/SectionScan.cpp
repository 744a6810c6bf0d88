#include "core/SectionScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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
// The list is built without its offsets (TSiteNames::index).
class NameSet {
public:
    explicit NameSet(TSiteNames& names) : names_(names) { Rebuild(); }

    // Lists `name` unless an equal one (ignoring ASCII case) is listed; true when listed.
    bool Add(std::string_view name) {
        if ((count_ + 1) * 5 > slots_.size() * 4) Grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = FoldedHash(name) & mask;
        for (; slots_[s] != Empty; s = (s + 1) & mask)
            if (SameTextAscii(names_.nameAt(slots_[s]), name)) return false;
        slots_[s] = names_.appendUnindexed(name);
        ++count_;
        return true;
    }

    // After the list was cut short: the table over what is left.
    void Rebuild() {
        count_ = 0;
        names_.forEachName([&](std::uint32_t, std::string_view) { ++count_; });
        slots_.clear();
        Grow();
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;

    void Grow() {
        // Also when made over names listed before: room for all of them.
        std::size_t size = std::max<std::size_t>(64, slots_.size() * 2);
        while (size * 4 < (count_ + 1) * 5)
            size *= 2;
        slots_.clear();
        slots_.shrink_to_fit(); // the old table goes before the new one is made
        slots_.assign(size, Empty);
        const std::size_t mask = slots_.size() - 1;
        names_.forEachName([&](std::uint32_t at, std::string_view name) {
            std::size_t s = FoldedHash(name) & mask;
            while (slots_[s] != Empty)
                s = (s + 1) & mask;
            slots_[s] = at;
        });
    }

    TSiteNames& names_;
    std::vector<std::uint32_t> slots_; // offsets of the names, by hash
    std::size_t count_ = 0;
};

class TextSink {
public:
    enum class Want {
        More,   // the rest of the text
        Enough, // no more text; the feed still learns the file's encoding
        Stop,   // nothing more at all
    };
    virtual ~TextSink() = default;
    // Whole lines of the file's text, read in `e`.
    virtual Want Text(std::string_view lines, TextEncoding e) = 0;
    virtual void Mark() = 0;
    // Back to what was kept at Mark(); true when text is wanted again.
    virtual bool Rewind() = 0;
};

// Hands the file's text to a sink in chunks of whole lines, read as DetectEncoding reads
// the whole file, holding no more than a piece and one line, and a little more while the
// encoding is undecided:
// - a file with a byte-order mark goes through its decoder piece by piece;
// - a file without one is ASCII up to its first line that is not: ASCII reads alike in
//   code page 932 and UTF-8, so those lines are given at once. From that line on the
//   bytes are held while they fit both encodings. A byte that is not UTF-8 makes the file
//   code page 932 for good; a character beyond half-width katakana makes it UTF-8 as long
//   as the rest stays valid; held text beyond ScanSizes::hold is given as code page 932.
//   Such a guess is checked to the end of the file; when it proves wrong, the sink is
//   rewound and the file read again from that line in the other encoding.
class TextFeed {
public:
    TextFeed(TextSink& sink, ScanSizes sizes) : sink_(sink), sizes_(sizes) {}

    ReadStatus Run(const NativePath& path, long long maxBytes, TextEncoding& encoding) {
        encoding = TextEncoding::Cp932;
        TPieceReader reader(sizes_.piece, maxBytes);
        if (const ReadStatus s = reader.Open(path); s != ReadStatus::Ok) return s;
        for (;;) {
            bool more = true;
            std::string_view piece;
            for (long long at = reader.Offset(); more && reader.Next(piece); at = reader.Offset()) {
                more = Piece(piece, at);
                if (seek_ >= 0) reader.Seek(std::exchange(seek_, -1));
            }
            if (reader.Status() != ReadStatus::Ok) return reader.Status();
            if (!more || End()) break;
            reader.Seek(std::exchange(seek_, -1)); // read again from the first line not ASCII
        }
        encoding = encoding_;
        return ReadStatus::Ok;
    }

private:
    enum class State {
        Ascii,      // every byte so far is ASCII
        Holding,    // held from the first line that is not, both encodings still fit
        GuessCp932, // given as code page 932, still valid UTF-8
        GuessUtf8,  // given as UTF-8, valid so far
        Cp932,      // code page 932 for good
        Decoded,    // behind a mark
    };

    // One piece at file offset `at`; false when nothing more is to be read.
    bool Piece(std::string_view piece, long long at) {
        if (!started_) {
            // The mark is looked for in the first three bytes, however the file is cut.
            if (lead_.size() + piece.size() < 3) {
                lead_.append(piece);
                return true;
            }
            started_ = true;
            if (!lead_.empty()) {
                lead_.append(piece);
                const std::string first = std::exchange(lead_, std::string());
                return Start(first, 0);
            }
            return Start(piece, at);
        }
        switch (state_) {
        case State::Ascii:
            return AsciiPiece(piece, at);
        case State::Holding:
            Check(piece, at);
            if (wants_) held_.append(piece);
            return Decide();
        case State::GuessCp932:
            Check(piece, at);
            if (check_.Valid() && check_.BeyondKatakana()) return RewindTo(State::GuessUtf8);
            if (!check_.Valid()) state_ = State::Cp932;
            Raw(piece);
            return Going();
        case State::GuessUtf8:
            Check(piece, at);
            if (!check_.Valid()) return RewindTo(State::Cp932);
            Decode(piece);
            return Going();
        case State::Cp932:
            Raw(piece);
            return Going();
        case State::Decoded:
            Decode(piece);
            return Going();
        }
        return Going();
    }

    bool Start(std::string_view piece, long long at) {
        const TextEncoding marked = DetectEncoding(piece.substr(0, 3), false);
        if (marked == TextEncoding::Cp932) return AsciiPiece(piece, at);
        state_ = State::Decoded;
        encoding_ = marked;
        decoder_.emplace(marked);
        Decode(piece.substr(EncodingMark(marked).size()));
        return Going();
    }

    bool AsciiPiece(std::string_view piece, long long at) {
        const std::size_t other = FirstNotAscii(piece);
        if (other == piece.size()) {
            Raw(piece);
            return Going();
        }
        // The lines before the one that holds the byte are given; that line is held.
        const std::size_t lineStart = [&] {
            const std::size_t b = piece.substr(0, other).find_last_of("\r\n");
            return b == std::string_view::npos ? 0 : b + 1;
        }();
        Raw(piece.substr(0, lineStart));
        mark_ = at + static_cast<long long>(lineStart) - static_cast<long long>(carry_.size());
        sink_.Mark();
        state_ = State::Holding;
        if (wants_) held_ = carry_ + std::string(piece.substr(lineStart));
        carry_.clear();
        Check(piece, at);
        return Decide();
    }

    // Holding: what the bytes so far tell.
    bool Decide() {
        if (!check_.Valid()) {
            state_ = State::Cp932;
        } else if (check_.BeyondKatakana()) {
            state_ = State::GuessUtf8;
            decoder_.emplace(TextEncoding::Utf8);
        } else if (held_.size() > sizes_.hold) {
            state_ = State::GuessCp932;
        } else {
            return Going();
        }
        const std::string held = std::exchange(held_, std::string());
        if (state_ == State::GuessUtf8)
            Decode(held);
        else
            Raw(held);
        return Going();
    }

    // The file has ended; false when it is to be read again from mark_.
    bool End() {
        if (!started_) {
            started_ = true;
            const std::string first = std::exchange(lead_, std::string());
            if (!first.empty() && !Start(first, 0)) return true;
        }
        switch (state_) {
        case State::Holding:
        case State::GuessCp932:
            // Valid UTF-8 beyond katakana would have been read as such already.
            state_ = State::Cp932;
            Raw(std::exchange(held_, std::string()));
            break;
        case State::GuessUtf8:
            check_.Finish();
            if (!check_.Valid()) return !RewindTo(State::Cp932);
            encoding_ = TextEncoding::Utf8;
            [[fallthrough]];
        case State::Decoded:
            if (wants_) decoder_->Finish(text_);
            Give(text_, encoding_);
            return true;
        default:
            break;
        }
        Give(carry_, TextEncoding::Cp932);
        return true;
    }

    // Checks the bytes of a piece at `at` that the check has not seen yet.
    void Check(std::string_view piece, long long at) {
        const long long end = at + static_cast<long long>(piece.size());
        if (end <= checkedTo_) return;
        if (checkedTo_ > at) piece.remove_prefix(static_cast<std::size_t>(checkedTo_ - at));
        check_.Add(piece);
        checkedTo_ = end;
    }

    // Takes back what the sink was given since the mark; the file is read again from
    // there in `state` when text is still wanted, else only checked on. False when
    // nothing more is to be read.
    bool RewindTo(State state) {
        wants_ = sink_.Rewind();
        carry_.clear();
        held_.clear();
        text_.clear();
        state_ = state;
        if (state == State::GuessUtf8)
            decoder_.emplace(TextEncoding::Utf8);
        else
            decoder_.reset();
        if (!wants_ && state == State::Cp932) return false;
        seek_ = wants_ ? mark_ : checkedTo_;
        return true;
    }

    // Whether reading goes on: while the sink wants text, or the encoding is undecided.
    bool Going() const noexcept {
        if (stop_) return false;
        return wants_ || !(state_ == State::Cp932 || state_ == State::Decoded);
    }

    void Give(std::string_view lines, TextEncoding e) {
        if (!wants_ || lines.empty()) return;
        switch (sink_.Text(lines, e)) {
        case TextSink::Want::More:
            break;
        case TextSink::Want::Stop:
            stop_ = true;
            [[fallthrough]];
        case TextSink::Want::Enough:
            wants_ = false;
            break;
        }
    }

    // Code-page bytes: their whole lines after carry_; the unfinished last one is kept.
    void Raw(std::string_view bytes) {
        if (!wants_) return;
        const std::size_t last = bytes.find_last_of("\r\n");
        if (last == std::string_view::npos) {
            carry_.append(bytes);
            return;
        }
        if (carry_.empty()) {
            Give(bytes.substr(0, last + 1), TextEncoding::Cp932);
        } else {
            carry_.append(bytes.substr(0, last + 1));
            Give(carry_, TextEncoding::Cp932);
        }
        carry_.assign(bytes.substr(last + 1));
    }

    // Bytes through the decoder: the whole lines of the text so far.
    void Decode(std::string_view bytes) {
        if (!wants_) return;
        decoder_->Decode(bytes, text_);
        const std::size_t last = text_.find_last_of("\r\n");
        if (last == std::string::npos) return;
        Give(std::string_view(text_).substr(0, last + 1),
             state_ == State::Decoded ? encoding_ : TextEncoding::Utf8);
        text_.erase(0, last + 1);
    }

    static std::size_t FirstNotAscii(std::string_view bytes) noexcept {
        std::size_t i = 0;
        for (std::uint64_t w; bytes.size() - i >= 8; i += 8) {
            std::memcpy(&w, bytes.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
        }
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
            ++i;
        return i;
    }

    TextSink& sink_;
    ScanSizes sizes_;
    State state_ = State::Ascii;
    TextEncoding encoding_ = TextEncoding::Cp932;
    bool started_ = false;
    bool wants_ = true;
    bool stop_ = false;
    long long mark_ = 0;      // file offset of the first line that is not ASCII
    long long checkedTo_ = 0; // the check has seen the bytes before this offset
    long long seek_ = -1;     // where the next piece is to be read from, when not next
    std::string lead_;        // the first bytes, until the mark can be told
    std::string held_;        // from mark_, while the encoding is undecided
    std::string carry_;       // an unfinished last line of code-page bytes
    std::string text_;        // decoded text: an unfinished last line
    std::optional<TTextDecoder> decoder_;
    TBareUtf8Check check_;
};

// The site list: every name, the first of equal ones.
class NamesSink final : public TextSink {
public:
    explicit NamesSink(TSiteNames& names) : names_(names), listed_(names) {}

    Want Text(std::string_view text, TextEncoding) override {
        ForEachSection(text, [&](std::string_view name, std::size_t) {
            listed_.Add(name);
            return true;
        });
        return Want::More;
    }
    void Mark() override { marked_ = names_.byteSize(); }
    bool Rewind() override {
        names_.truncateBytes(marked_);
        listed_.Rebuild();
        return true;
    }

private:
    TSiteNames& names_;
    NameSet listed_;
    std::size_t marked_ = 0;
};

// The first listed name that `accept` takes, and its section's keys. A name is listed
// when no name before it is equal ignoring ASCII case. Lean, the pass keeps only a hash of
// each name before: an accepted name whose hash none of them has is listed. One whose
// hash is there (a duplicate, or by chance) stops the pass, and the file is read again
// keeping the names themselves (exact).
class FindSink final : public TextSink {
public:
    using Accept = std::function<bool(std::string_view, TextEncoding)>;
    FindSink(const Accept& accept, bool exact) : accept_(accept), exact_(exact), listed_(names_) {}

    bool NeedsExact() const noexcept { return needsExact_; }
    const TFoundSection& Found() const noexcept { return now_.found; }

    Want Text(std::string_view text, TextEncoding e) override {
        TFoundSection& found = now_.found;
        bool skipLine = false;
        if (!found.found) {
            ForEachSection(text, [&](std::string_view name, std::size_t after) {
                if (!accept_(name, e)) {
                    Record(name);
                    return true;
                }
                if (exact_) {
                    if (!listed_.Add(name)) return true;
                } else if (std::find(hashes_.begin(), hashes_.end(), Hash(name)) != hashes_.end()) {
                    needsExact_ = true;
                    return false;
                }
                found.found = true;
                found.name.assign(name);
                text.remove_prefix(after);
                return false;
            });
            if (needsExact_) return Want::Stop;
            if (!found.found) return Want::More;
            skipLine = true; // the rest of the section's own line
        }
        // The section's keys, up to the next section line; the first of each key counts.
        LineReader reader(text);
        std::string_view line, term;
        if (skipLine) reader.Next(line, term);
        while (reader.Next(line, term)) {
            const Line l = Classify(line);
            if (l.kind == LineKind::Section) return Done();
            if (l.kind != LineKind::Key) continue;
            const auto take = [&](const char* key, bool& have, std::string& value) {
                if (!have && SameTextAscii(l.name, key)) {
                    value.assign(DecodeValue(l.rawValue));
                    have = true;
                }
            };
            take("id", now_.haveId, found.id);
            take("pd", now_.havePd, found.pd);
            take("other", now_.haveOther, found.other);
            if (now_.haveId && now_.havePd && now_.haveOther) return Done();
        }
        return Want::More;
    }

    void Mark() override {
        marked_ = now_;
        marked_.seen = exact_ ? names_.byteSize() : hashes_.size();
    }
    bool Rewind() override {
        now_ = marked_;
        if (exact_) {
            names_.truncateBytes(marked_.seen);
            listed_.Rebuild();
        } else {
            hashes_.resize(marked_.seen);
        }
        return !now_.done;
    }

private:
    struct Progress {
        TFoundSection found;
        bool haveId = false, havePd = false, haveOther = false;
        bool done = false;
        std::size_t seen = 0; // what records the names before, at the mark
    };

    static std::uint32_t Hash(std::string_view name) noexcept {
        return static_cast<std::uint32_t>(FoldedHash(name));
    }
    void Record(std::string_view name) {
        if (exact_)
            listed_.Add(name);
        else
            hashes_.push_back(Hash(name));
    }
    Want Done() {
        now_.done = true;
        return Want::Enough;
    }

    const Accept& accept_;
    bool exact_;
    bool needsExact_ = false;
    Progress now_, marked_;
    std::vector<std::uint32_t> hashes_; // lean: of every name before
    TSiteNames names_;                  // exact: every listed name before
    NameSet listed_;
};

// Each listed section with its values, judged when the next one begins or at the end,
// until one is taken. Only the section being read is held.
class SectionsSink final : public TextSink {
public:
    using Judge = std::function<SectionVerdict(const TFoundSection&, TextEncoding)>;
    explicit SectionsSink(const Judge& judge) : judge_(judge), listed_(names_) {}

    const TFoundSection& Found() const noexcept { return now_.found; }
    bool Flagged() const noexcept { return now_.flagged; }
    // The end of the file, read in `e`: the last section is judged.
    void Finish(TextEncoding e) {
        if (!now_.done) JudgeCurrent(e);
    }

    Want Text(std::string_view text, TextEncoding e) override {
        LineReader reader(text);
        std::string_view line, term;
        Progress& p = now_;
        while (reader.Next(line, term)) {
            const Line l = Classify(line);
            if (l.kind == LineKind::Section) {
                if (JudgeCurrent(e)) return Want::Enough;
                p.current = TFoundSection();
                p.haveId = p.havePd = p.haveOther = false;
                // A later duplicate of a listed name adds nothing, as for the lookups.
                p.inListed = listed_.Add(l.name);
                if (p.inListed) p.current.name.assign(l.name);
                continue;
            }
            if (!p.inListed || l.kind != LineKind::Key) continue;
            const auto take = [&](const char* key, bool& have, std::string& value) {
                if (!have && SameTextAscii(l.name, key)) {
                    value.assign(DecodeValue(l.rawValue));
                    have = true;
                }
            };
            take("id", p.haveId, p.current.id);
            take("pd", p.havePd, p.current.pd);
            take("other", p.haveOther, p.current.other);
        }
        return Want::More;
    }

    void Mark() override {
        marked_ = now_;
        markedBytes_ = names_.byteSize();
    }
    bool Rewind() override {
        now_ = marked_;
        names_.truncateBytes(markedBytes_);
        listed_.Rebuild();
        return !now_.done;
    }

private:
    struct Progress {
        TFoundSection current, found;
        bool inListed = false, haveId = false, havePd = false, haveOther = false;
        bool flagged = false, done = false;
    };

    bool JudgeCurrent(TextEncoding e) {
        Progress& p = now_;
        if (!p.inListed) return false;
        p.inListed = false;
        p.current.found = true;
        const SectionVerdict v = judge_(p.current, e);
        p.flagged = p.flagged || v == SectionVerdict::Flag;
        if (v != SectionVerdict::Take) return false;
        p.found = std::move(p.current);
        return p.done = true;
    }

    const Judge& judge_;
    TSiteNames names_;
    NameSet listed_;
    Progress now_, marked_;
    std::size_t markedBytes_ = 0;
};

} // namespace

ReadStatus ScanSectionNames(const NativePath& path, long long maxBytes, TSiteNames& names,
                            TextEncoding& encoding, ScanSizes sizes) {
    names.clear();
    const ReadStatus status = [&] {
        NamesSink sink(names); // its table goes before the offsets are made
        return TextFeed(sink, sizes).Run(path, maxBytes, encoding);
    }();
    if (status != ReadStatus::Ok)
        names.clear();
    else
        names.index();
    return status;
}

ReadStatus ScanFirstSection(const NativePath& path, long long maxBytes,
                            const std::function<bool(std::string_view, TextEncoding)>& accept,
                            TFoundSection& found, TextEncoding& encoding, ScanSizes sizes) {
    found = TFoundSection();
    FindSink lean(accept, false);
    ReadStatus status = TextFeed(lean, sizes).Run(path, maxBytes, encoding);
    if (status == ReadStatus::Ok && lean.NeedsExact()) {
        FindSink exact(accept, true);
        status = TextFeed(exact, sizes).Run(path, maxBytes, encoding);
        if (status == ReadStatus::Ok) found = exact.Found();
    } else if (status == ReadStatus::Ok) {
        found = lean.Found();
    }
    return status;
}

ReadStatus ScanSections(const NativePath& path, long long maxBytes,
                        const std::function<SectionVerdict(const TFoundSection&, TextEncoding)>& judge,
                        TFoundSection& found, bool& flagged, TextEncoding& encoding, ScanSizes sizes) {
    found = TFoundSection();
    flagged = false;
    SectionsSink sink(judge);
    const ReadStatus status = TextFeed(sink, sizes).Run(path, maxBytes, encoding);
    if (status != ReadStatus::Ok) return status;
    sink.Finish(encoding);
    found = sink.Found();
    flagged = sink.Flagged();
    return status;
}

} // namespace mizuka

// Applies queued writes to the file's text, keeping every line it does not change byte
// for byte, and replaces the file atomically when anything changed.

#include <functional>
#include <string>
#include <vector>

#include "core/AnsiStrings.h"
#include "core/AtomicFile.h"
#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/FileBytes.h"
#include "core/FileNames.h"
#include "core/IniFile.h"
#include "core/IniSyntax.h"
#include "core/UnicodeText.h"

namespace mizuka {

namespace {

using namespace ini;

const char* const CrLf = "\r\n";

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// One change to the file's text: `length` bytes at `pos` become `text`.
struct Splice {
    std::size_t pos, length;
    std::string text;
};

// The queued writes merged by name (ASCII case ignored), in the order first written: the
// last value of a key wins, and it stands where the first write of it would put it.
struct KeyWrite {
    std::string_view key, value;
    // Set: the write applies only while the file holds this value (nothing: no key).
    const std::optional<std::string>* held = nullptr;
    std::vector<std::size_t> writes; // the queued writes merged here
    bool found = false, skipped = false;
};
struct SectionWrites {
    std::string_view section;
    std::vector<KeyWrite> keys;
    bool found = false;
};

// A value in the form the file stores; may throw.
using StoredForm = std::function<std::string(std::string_view)>;

template <class T>
T* FindName(std::vector<T>& items, std::string_view T::*name, std::string_view wanted) {
    for (T& item : items)
        if (SameTextAscii(item.*name, wanted)) return &item;
    return nullptr;
}

void AddKeyLines(std::string& out, SectionWrites& s, const StoredForm& stored) {
    for (KeyWrite& k : s.keys) {
        if (k.found) continue;
        if (k.held && k.held->has_value()) { // the key is gone meanwhile: it stays gone
            k.skipped = true;
            continue;
        }
        out += k.key;
        out += '=';
        out += EncodeValue(stored(k.value));
        out += CrLf;
    }
}

// The changes that apply the writes to `text`, in file order, from one walk over its
// section lines and the lines of the sections written to. The result is that of writing
// one key after another: a key is replaced in place in the first section of its name
// (its first line of that key), a new key goes after the last key of that section, a new
// section at the end; a last line without a line end gets CR LF before anything added.
// A write that holds only while the file holds a value is skipped where it does not.
std::vector<Splice> PlanWrites(std::string_view text, std::vector<SectionWrites>& sections,
                               const StoredForm& stored) {
    std::vector<Splice> splices;
    const auto offset = [&](std::string_view part) {
        return static_cast<std::size_t>(part.data() - text.data());
    };
    bool endsOpen = !text.empty() && text.back() != '\n' && text.back() != '\r';
    std::size_t left = sections.size();
    ForEachSection(text, [&](std::string_view name, std::size_t after) {
        SectionWrites* s = nullptr;
        for (SectionWrites& c : sections)
            if (!c.found && SameTextAscii(c.section, name)) {
                s = &c;
                break;
            }
        if (!s) return true;
        s->found = true;
        LineReader reader(text.substr(after));
        std::string_view line, term;
        reader.Next(line, term); // the rest of the section line
        std::size_t insertAt = after + line.size() + term.size();
        bool open = term.empty();
        while (reader.Next(line, term)) {
            const Line l = Classify(line);
            if (l.kind == LineKind::Section) break;
            if (l.kind != LineKind::Key) continue;
            insertAt = offset(line) + line.size() + term.size();
            open = term.empty();
            for (KeyWrite& k : s->keys) {
                if (k.found || !SameTextAscii(l.name, k.key)) continue;
                k.found = true;
                const std::string_view now = DecodeValue(l.rawValue);
                if (k.held && (!k.held->has_value() || now != **k.held)) {
                    k.skipped = true; // another value was saved meanwhile: it stays
                    break;
                }
                std::string value = stored(k.value);
                if (now != value)
                    splices.push_back({offset(line) + l.valueStart, line.size() - l.valueStart,
                                       EncodeValue(value)});
                break;
            }
        }
        std::string added = open ? CrLf : "";
        AddKeyLines(added, *s, stored);
        if (added.size() > (open ? 2u : 0u)) {
            if (insertAt == text.size()) endsOpen = false;
            splices.push_back({insertAt, 0, std::move(added)});
        }
        return --left != 0;
    });
    std::string appended;
    for (SectionWrites& s : sections) {
        if (s.found) continue;
        std::string keys;
        AddKeyLines(keys, s, stored);
        if (keys.empty()) continue;
        appended += '[';
        appended += s.section;
        appended += ']';
        appended += CrLf;
        appended += keys;
    }
    if (!appended.empty()) splices.push_back({text.size(), 0, (endsOpen ? CrLf : "") + appended});
    return splices;
}

} // namespace

Exception LineBreakRefusal(const NativePath& fileName, std::string_view what) {
    static const std::string text = Cp932Literal("の値に改行を含めることはできません");
    return Exception::AboutFile(fileName, ": " + std::string(what) + text);
}

TIniUpdate::TIniUpdate(NativePath fileName, std::optional<TextEncoding> valuesFor)
    : fileName_(std::move(fileName)), valuesFor_(valuesFor) {}
TIniUpdate::~TIniUpdate() = default;

void TIniUpdate::WriteStringIfHeld(std::string_view section, std::string_view key,
                                   std::string_view value, std::optional<std::string> held) {
    WriteString(section, key, value);
    writes_.back().conditional = true;
    writes_.back().held = std::move(held);
}

void TIniUpdate::WriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
    // Callers that know the field's name refuse first; this names the INI key.
    if (HasLineBreak(value))
        throw LineBreakRefusal(fileName_,
                               "[" + std::string(section) + "] " + std::string(key) + " ");
    // A name that would not read back as itself cannot be written either.
    std::string_view parsed;
    const std::string header = "[" + std::string(section) + "]";
    if (HasLineBreak(section) || HasLineBreak(key) || key.empty() ||
        key.find('=') != std::string_view::npos || Trim(key) != key || key.front() == ';' ||
        key.front() == '[' || !SectionName(header, parsed) || parsed != section)
        throw CannotWriteError(fileName_);
    writes_.push_back({std::string(section), std::string(key), std::string(value), false, {}});
}

void TIniUpdate::Commit(mode_t newFileMode) {
    // A save killed while it wrote in place is finished first: the changes apply to whole text.
    RecoverInterruptedSave(fileName_);
    const NativePath target = ResolveWriteTarget(fileName_);
    std::string text;
    switch (ReadFileBytes(target, text)) {
    case ReadStatus::Ok:
    case ReadStatus::Missing:
        break;
    case ReadStatus::Unreadable:
    case ReadStatus::TooLarge:
        // Rewriting a file we cannot read would lose its other lines.
        throw CannotWriteError(fileName_);
    }
    // A Unicode file is changed as code-page-932 text and encoded back; decoding loses
    // nothing, so the lines not changed come back byte for byte.
    const std::size_t fileSize = text.size();
    const TextEncoding encoding = DetectEncoding(text, false);
    std::string tail;
    if (encoding != TextEncoding::Cp932) {
        DecodedText decoded = DecodeText(text, encoding);
        text = std::move(decoded.text); // frees the file's bytes
        tail = std::move(decoded.tail);
    }

    // Escapes mean characters only in a Unicode file. Values for the other kind of file
    // than the file is now: into a code-page file, escapes go under the code page's rule
    // (or are refused); into a Unicode file, code-page bytes that would read as an escape
    // are refused.
    const bool unicodeFile = encoding != TextEncoding::Cp932;
    const bool unicodeValues = valuesFor_.value_or(encoding) != TextEncoding::Cp932;
    const StoredForm stored = [&](std::string_view value) {
        if (unicodeValues == unicodeFile || !HoldsEscape(value)) return std::string(value);
        EncodeResult r = Utf8ToCp932(TextToUtf8(value));
        if (unicodeFile || !r.ok) throw CannotWriteError(fileName_);
        return std::move(r.bytes);
    };

    std::vector<SectionWrites> sections;
    for (std::size_t i = 0; i < writes_.size(); ++i) {
        const Write& w = writes_[i];
        SectionWrites* s = FindName(sections, &SectionWrites::section, w.section);
        if (!s) s = &sections.emplace_back(SectionWrites{w.section, {}});
        KeyWrite* k = FindName(s->keys, &KeyWrite::key, w.key);
        if (!k) k = &s->keys.emplace_back(KeyWrite{w.key, {}, nullptr, {}});
        k->value = w.value;
        k->held = w.conditional ? &w.held : nullptr;
        k->writes.push_back(i);
    }
    const std::vector<Splice> splices = PlanWrites(text, sections, stored);
    applied_.assign(writes_.size(), false);
    for (const SectionWrites& s : sections)
        for (const KeyWrite& k : s.keys)
            for (std::size_t i : k.writes)
                applied_[i] = !k.skipped;
    if (splices.empty()) {
        writes_.clear();
        return;
    }

    // The new file is built straight from the old text and the changes, with room for the
    // changes' worst growth (three bytes of UTF-8 per byte) reserved once.
    std::size_t added = 0;
    for (const Splice& s : splices)
        added += s.text.size();
    std::string out;
    out.reserve(fileSize + 3 * added + 8);
    out += EncodingMark(encoding);
    bool ok = true;
    std::size_t pos = 0;
    for (const Splice& s : splices) {
        ok = ok && EncodeText(std::string_view(text).substr(pos, s.pos - pos), encoding, out);
        // New text must read back as written, in the file's encoding too.
        ok = ok && StorableAs(s.text, encoding) && EncodeText(s.text, encoding, out);
        pos = s.pos + s.length;
    }
    ok = ok && EncodeText(std::string_view(text).substr(pos), encoding, out);
    if (!ok) throw CannotWriteError(fileName_);
    out += tail;
    WriteFileAtomically(fileName_, out, newFileMode);
    writes_.clear();
}

} // namespace mizuka

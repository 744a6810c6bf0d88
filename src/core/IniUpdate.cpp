// Applies queued writes to the file's text, keeping every line it does not change byte
// for byte, and replaces the file atomically when anything changed.

#include <string>
#include <vector>

#include "AnsiStrings.h"
#include "AtomicFile.h"
#include "CodePage.h"
#include "Exception.h"
#include "FileBytes.h"
#include "FileNames.h"
#include "IniFile.h"
#include "IniSyntax.h"
#include "UnicodeText.h"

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
    bool found = false;
};
struct SectionWrites {
    std::string_view section;
    std::vector<KeyWrite> keys;
    bool found = false;
};

template <class T>
T* FindName(std::vector<T>& items, std::string_view T::*name, std::string_view wanted) {
    for (T& item : items)
        if (SameTextAscii(item.*name, wanted)) return &item;
    return nullptr;
}

void AddKeyLines(std::string& out, const SectionWrites& s) {
    for (const KeyWrite& k : s.keys) {
        if (k.found) continue;
        out += k.key;
        out += '=';
        out += EncodeValue(k.value);
        out += CrLf;
    }
}

// The changes that apply the writes to `text`, in file order, from one walk over its
// section lines and the lines of the sections written to. The result is that of writing
// one key after another: a key is replaced in place in the first section of its name
// (its first line of that key), a new key goes after the last key of that section, a new
// section at the end; a last line without a line end gets CR LF before anything added.
std::vector<Splice> PlanWrites(std::string_view text, std::vector<SectionWrites>& sections) {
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
                if (DecodeValue(l.rawValue) != k.value)
                    splices.push_back({offset(line) + l.valueStart, line.size() - l.valueStart,
                                       EncodeValue(k.value)});
                break;
            }
        }
        std::string added = open ? CrLf : "";
        AddKeyLines(added, *s);
        if (added.size() > (open ? 2u : 0u)) {
            if (insertAt == text.size()) endsOpen = false;
            splices.push_back({insertAt, 0, std::move(added)});
        }
        return --left != 0;
    });
    std::string appended;
    for (const SectionWrites& s : sections) {
        if (s.found) continue;
        appended += '[';
        appended += s.section;
        appended += ']';
        appended += CrLf;
        AddKeyLines(appended, s);
    }
    if (!appended.empty()) splices.push_back({text.size(), 0, (endsOpen ? CrLf : "") + appended});
    return splices;
}

} // namespace

Exception LineBreakRefusal(std::string_view fileName, std::string_view what) {
    static const std::string text = Cp932Literal("の値に改行を含めることはできません");
    return Exception::AboutFile(std::string(fileName), ": " + std::string(what) + text);
}

TIniUpdate::TIniUpdate(std::string fileName, std::optional<TextEncoding> valuesFor)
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
    const std::string target = ResolveWriteTarget(fileName_);
    std::string text;
    switch (ReadFileBytes(target, text)) {
    case ReadStatus::Ok:
    case ReadStatus::Missing:
        break;
    case ReadStatus::Unreadable:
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

    // The writes that apply, each value in the form the file's encoding stores.
    applied_.assign(writes_.size(), false);
    std::vector<Write> writes;
    writes.reserve(writes_.size());
    const bool unicodeFile = encoding != TextEncoding::Cp932;
    const bool unicodeValues = valuesFor_.value_or(encoding) != TextEncoding::Cp932;
    for (std::size_t i = 0; i < writes_.size(); ++i) {
        const Write& w = writes_[i];
        if (w.conditional) {
            std::string_view now;
            const bool present = FindValue(text, w.section, w.key, now);
            if (w.held ? !present || now != *w.held : present) continue;
        }
        Write& kept = writes.emplace_back(w);
        if (unicodeValues != unicodeFile && HoldsEscape(kept.value)) {
            // Escapes mean characters only in a Unicode file; in a code-page file they are
            // stored as the code page's rule stores the characters, or refused.
            EncodeResult r = Utf8ToCp932(TextToUtf8(kept.value));
            if (unicodeFile || !r.ok) throw CannotWriteError(fileName_);
            kept.value = std::move(r.bytes);
        }
        applied_[i] = true;
    }

    std::vector<SectionWrites> sections;
    for (const Write& w : writes) {
        SectionWrites* s = FindName(sections, &SectionWrites::section, w.section);
        if (!s) s = &sections.emplace_back(SectionWrites{w.section, {}});
        if (KeyWrite* k = FindName(s->keys, &KeyWrite::key, w.key))
            k->value = w.value;
        else
            s->keys.push_back({w.key, w.value});
    }
    const std::vector<Splice> splices = PlanWrites(text, sections);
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

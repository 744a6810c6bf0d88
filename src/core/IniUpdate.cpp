// Applies queued writes to the file's lines, keeping every line it does not change
// byte for byte, and replaces the file atomically when anything changed.

#include <string>
#include <vector>

#include "AnsiStrings.h"
#include "AtomicFile.h"
#include "Exception.h"
#include "FileBytes.h"
#include "FileNames.h"
#include "IniFile.h"
#include "IniSyntax.h"

namespace mizuka {

namespace {

using namespace ini;

struct TextLine {
    std::string text;       // without its terminator
    std::string terminator; // "", "\r", "\n" or "\r\n", as found
};

const char* const CrLf = "\r\n";

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Applies one write; true when the lines changed.
bool Apply(std::vector<TextLine>& lines, std::string_view section, std::string_view key,
           std::string_view value) {
    std::size_t sec = 0;
    std::string_view name;
    while (sec < lines.size() &&
           !(SectionName(lines[sec].text, name) && SameTextAscii(name, section)))
        ++sec;

    if (sec == lines.size()) {
        if (!lines.empty() && lines.back().terminator.empty()) lines.back().terminator = CrLf;
        lines.push_back({"[" + std::string(section) + "]", CrLf});
        lines.push_back({std::string(key) + "=" + EncodeValue(value), CrLf});
        return true;
    }

    std::size_t lastKey = sec;
    for (std::size_t i = sec + 1; i < lines.size(); ++i) {
        const Line l = Classify(lines[i].text);
        if (l.kind == LineKind::Section) break;
        if (l.kind != LineKind::Key) continue;
        lastKey = i;
        if (!SameTextAscii(l.name, key)) continue;
        if (DecodeValue(l.rawValue) == value) return false;
        // Keep the key as written, its "=" and the blanks after it; replace the rest.
        std::string& text = lines[i].text;
        text = text.substr(0, l.valueStart) + EncodeValue(value);
        return true;
    }

    if (lines[lastKey].terminator.empty()) lines[lastKey].terminator = CrLf;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1),
                 {std::string(key) + "=" + EncodeValue(value), CrLf});
    return true;
}

} // namespace

TIniUpdate::TIniUpdate(std::string fileName) : fileName_(std::move(fileName)) {}
TIniUpdate::~TIniUpdate() = default;

void TIniUpdate::WriteString(std::string_view section, std::string_view key,
                             std::string_view value) {
    if (HasLineBreak(value)) {
        // "<path>: [section] key の値に改行を含めることはできません"
        throw Exception::AboutFile(
            fileName_,
            ": [" + std::string(section) + "] " + std::string(key) +
                " \x82\xCC\x92\x6C\x82\xC9\x89\xFC\x8D\x73\x82\xF0\x8A\xDC\x82\xDF\x82\xE9"
                "\x82\xB1\x82\xC6\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1");
    }
    // A name that would not read back as itself cannot be written either.
    std::string_view parsed;
    const std::string header = "[" + std::string(section) + "]";
    if (HasLineBreak(section) || HasLineBreak(key) || key.empty() ||
        key.find('=') != std::string_view::npos || Trim(key) != key || key.front() == ';' ||
        key.front() == '[' || !SectionName(header, parsed) || parsed != section)
        throw CannotWriteError(fileName_);
    writes_.push_back({std::string(section), std::string(key), std::string(value)});
}

void TIniUpdate::Commit(mode_t newFileMode) {
    const std::string target = ResolveWriteTarget(fileName_);
    std::string bytes;
    switch (ReadFileBytes(target, bytes)) {
    case ReadStatus::Ok:
    case ReadStatus::Missing:
        break;
    case ReadStatus::Unreadable:
        // Rewriting a file we cannot read would lose its other lines.
        throw CannotWriteError(fileName_);
    }

    std::vector<TextLine> lines;
    LineReader reader(bytes);
    std::string_view line, term;
    while (reader.Next(line, term))
        lines.push_back({std::string(line), std::string(term)});

    bool changed = false;
    for (const Write& w : writes_)
        changed = Apply(lines, w.section, w.key, w.value) || changed;
    if (!changed) {
        writes_.clear();
        return;
    }

    std::string out;
    out.reserve(bytes.size() + 256);
    for (const TextLine& l : lines) {
        out += l.text;
        out += l.terminator;
    }
    WriteFileAtomically(fileName_, out, newFileMode);
    writes_.clear();
}

} // namespace mizuka

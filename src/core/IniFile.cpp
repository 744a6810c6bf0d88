#include "core/IniFile.h"

#include <cstdint>
#include <cstring>

#include "core/AnsiStrings.h"
#include "core/FileBytes.h"
#include "core/IniSyntax.h"
#include "core/UnicodeText.h"

namespace mizuka {

namespace {

using namespace ini;

std::string ReadStringFrom(std::string_view text, std::string_view section, std::string_view key,
                           std::string_view defaultValue) {
    std::string_view value;
    return std::string(FindValue(text, section, key, value) ? value : defaultValue);
}

// Lists the names of all section lines, the first of names equal under SameTextAscii
// only. Each name is checked, as it is found, against an open addressing table of the
// names kept so far, so that only the list itself and the table (a fifth of it free)
// are held beside the file's bytes; the list is reserved from a count of the "[" bytes,
// which bounds it.
void ReadSectionsFrom(std::string_view text, std::vector<std::string>& sections) {
    sections.clear();
    std::size_t brackets = 0;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '[', end - p))) != nullptr; ++p)
        ++brackets;
    if (brackets == 0) return;
    sections.reserve(brackets);

    constexpr std::uint32_t Empty = 0xFFFFFFFF;
    std::size_t size = 16;
    while (size * 4 < brackets * 5)
        size *= 2;
    const std::size_t mask = size - 1;
    std::vector<std::uint32_t> slots(size, Empty); // index into `sections`
    ForEachSection(text, [&](std::string_view name, std::size_t) {
        std::size_t s = FoldedHash(name) & mask;
        for (; slots[s] != Empty; s = (s + 1) & mask)
            if (SameTextAscii(sections[slots[s]], name)) return true; // lengths first
        slots[s] = static_cast<std::uint32_t>(sections.size());
        sections.emplace_back(name);
        return true;
    });
}

} // namespace

TIniSnapshot TIniSnapshot::Load(const NativePath& fileName, BareUtf8 bareUtf8) {
    std::string bytes;
    if (ReadFileBytes(fileName, bytes) != ReadStatus::Ok) bytes.clear();
    const TextEncoding e = DetectEncoding(bytes, bareUtf8 == BareUtf8::Utf8);
    if (e != TextEncoding::Cp932) bytes = DecodeText(bytes, e).text;
    TIniSnapshot snapshot(std::move(bytes));
    snapshot.encoding_ = e;
    return snapshot;
}

std::optional<std::string> TIniSnapshot::Find(std::string_view section,
                                              std::string_view key) const {
    std::string_view value;
    if (!FindValue(bytes_, section, key, value)) return std::nullopt;
    return std::string(value);
}

std::string TIniSnapshot::ReadString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
    return ReadStringFrom(bytes_, section, key, defaultValue);
}

void TIniSnapshot::ReadSections(std::vector<std::string>& sections) const {
    ReadSectionsFrom(bytes_, sections);
}

std::string TIniSnapshot::FirstSection(const std::function<bool(std::string_view)>& match) const {
    // A later duplicate is not listed, so a match is checked against the earlier names.
    // Matches are few; a file with many matching duplicates takes the list instead, which
    // bounds the cost.
    constexpr int MaxChecks = 8;
    int checks = 0;
    bool gaveUp = false;
    std::vector<std::string_view> earlier;
    std::string found;
    ForEachSection(bytes_, [&](std::string_view name, std::size_t) {
        if (match(name)) {
            if (++checks > MaxChecks) {
                gaveUp = true;
                return false;
            }
            bool duplicate = false;
            for (std::string_view e : earlier)
                if (SameTextAscii(e, name)) {
                    duplicate = true;
                    break;
                }
            if (!duplicate) {
                found.assign(name);
                return false;
            }
        }
        earlier.push_back(name);
        return true;
    });
    if (gaveUp) {
        std::vector<std::string> names;
        ReadSectionsFrom(bytes_, names);
        for (std::string& n : names)
            if (match(n)) return std::move(n);
    }
    return found;
}

TIniFile::TIniFile(NativePath fileName, BareUtf8 bareUtf8)
    : fileName_(std::move(fileName)), bareUtf8_(bareUtf8) {}
TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return Snapshot().ReadString(section, key, defaultValue);
}

void TIniFile::ReadSections(std::vector<std::string>& sections) const {
    Snapshot().ReadSections(sections);
}

TIniSnapshot TIniFile::Snapshot() const {
    return TIniSnapshot::Load(fileName_, bareUtf8_);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    TIniUpdate update(fileName_);
    update.WriteString(section, key, value);
    update.Commit();
}

} // namespace mizuka

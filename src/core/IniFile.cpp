#include "IniFile.h"

#include <cstdint>

#include "AnsiStrings.h"
#include "FileBytes.h"
#include "IniSyntax.h"
#include "UnicodeText.h"

namespace mizuka {

namespace {

using namespace ini;

std::string ReadStringFrom(std::string_view text, std::string_view section, std::string_view key,
                           std::string_view defaultValue) {
    // Find the first section of that name; only its keys count.
    std::size_t after = std::string_view::npos;
    ForEachSection(text, [&](std::string_view name, std::size_t end) {
        if (!SameTextAscii(name, section)) return true;
        after = end;
        return false;
    });
    if (after == std::string_view::npos) return std::string(defaultValue);
    LineReader reader(text.substr(after));
    std::string_view line, term;
    reader.Next(line, term); // the rest of the section line
    while (reader.Next(line, term)) {
        const Line l = Classify(line);
        if (l.kind == LineKind::Section) break;
        if (l.kind == LineKind::Key && SameTextAscii(l.name, key))
            return std::string(DecodeValue(l.rawValue));
    }
    return std::string(defaultValue);
}

// Lists the names of all section lines, the first of names equal under SameTextAscii
// only. The names are gathered first and de-duplicated in a second pass over an open
// addressing table sized once, prefetching slots ahead so that a file of many sections
// does not wait on a cache miss per name.
void ReadSectionsFrom(std::string_view text, std::vector<std::string>& sections) {
    sections.clear();
    struct Entry {
        std::string_view name;
        std::uint32_t hash;
    };
    std::vector<Entry> all;
    ForEachSection(text, [&](std::string_view name, std::size_t) {
        all.push_back({name, static_cast<std::uint32_t>(FoldedHash(name))});
        return true;
    });
    if (all.empty()) return;

    constexpr std::uint32_t Empty = 0xFFFFFFFF;
    std::size_t size = 16;
    while (size < all.size() * 2)
        size *= 2;
    const std::size_t mask = size - 1;
    std::vector<std::uint32_t> slots(size, Empty); // index into `all`
    std::vector<bool> unique(all.size(), false);
    std::size_t uniqueCount = 0;
    constexpr std::size_t Ahead = 16;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i + Ahead < all.size()) __builtin_prefetch(&slots[all[i + Ahead].hash & mask], 1);
        const Entry& e = all[i];
        std::size_t s = e.hash & mask;
        bool seen = false;
        for (; slots[s] != Empty; s = (s + 1) & mask) {
            const Entry& o = all[slots[s]];
            if (o.hash == e.hash && SameTextAscii(o.name, e.name)) {
                seen = true;
                break;
            }
        }
        if (seen) continue;
        slots[s] = static_cast<std::uint32_t>(i);
        unique[i] = true;
        ++uniqueCount;
    }
    sections.reserve(uniqueCount);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (unique[i]) sections.emplace_back(all[i].name);
}

} // namespace

TIniSnapshot TIniSnapshot::Load(const std::string& fileName, BareUtf8 bareUtf8) {
    std::string bytes;
    if (ReadFileBytes(fileName, bytes) != ReadStatus::Ok) bytes.clear();
    const TextEncoding e = DetectEncoding(bytes, bareUtf8 == BareUtf8::Utf8);
    if (e != TextEncoding::Cp932) bytes = DecodeText(bytes, e).text;
    return TIniSnapshot(std::move(bytes));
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

TIniFile::TIniFile(std::string fileName, BareUtf8 bareUtf8)
    : fileName_(std::move(fileName)), bareUtf8_(bareUtf8) {}
TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return TIniSnapshot::Load(fileName_, bareUtf8_).ReadString(section, key, defaultValue);
}

void TIniFile::ReadSections(std::vector<std::string>& sections) const {
    TIniSnapshot::Load(fileName_, bareUtf8_).ReadSections(sections);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    TIniUpdate update(fileName_);
    update.WriteString(section, key, value);
    update.Commit();
}

} // namespace mizuka

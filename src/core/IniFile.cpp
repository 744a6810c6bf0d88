#include "IniFile.h"

#include <cstdint>

#include "AnsiStrings.h"
#include "FileBytes.h"
#include "IniSyntax.h"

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

// Set of the names listed so far, compared with SameTextAscii: open addressing over
// indices into the list, with the hash kept to skip most comparisons.
class NameSet {
public:
    explicit NameSet(const std::vector<std::string>& names) : names_(names) {}

    // True when `name` is not in the set; then the caller appends it to the list.
    bool IsNew(std::string_view name) {
        if ((names_.size() + 1) * 2 > slots_.size()) Grow();
        const auto h = static_cast<std::uint32_t>(FoldedHash(name));
        std::size_t i = h & mask_;
        for (; slots_[i].index != Empty; i = (i + 1) & mask_)
            if (slots_[i].hash == h && SameTextAscii(names_[slots_[i].index], name)) return false;
        slots_[i] = {h, static_cast<std::uint32_t>(names_.size())};
        return true;
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = Empty;
    };
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.index == Empty) continue;
            std::size_t i = s.hash & mask_;
            while (slots_[i].index != Empty)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    const std::vector<std::string>& names_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

void ReadSectionsFrom(std::string_view text, std::vector<std::string>& sections) {
    sections.clear();
    NameSet seen(sections);
    ForEachSection(text, [&](std::string_view name, std::size_t) {
        if (seen.IsNew(name)) sections.emplace_back(name);
        return true;
    });
}

} // namespace

TIniSnapshot TIniSnapshot::Load(const std::string& fileName) {
    std::string bytes;
    if (ReadFileBytes(fileName, bytes) != ReadStatus::Ok) bytes.clear();
    return TIniSnapshot(std::move(bytes));
}

std::string TIniSnapshot::ReadString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
    return ReadStringFrom(bytes_, section, key, defaultValue);
}

void TIniSnapshot::ReadSections(std::vector<std::string>& sections) const {
    ReadSectionsFrom(bytes_, sections);
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return TIniSnapshot::Load(fileName_).ReadString(section, key, defaultValue);
}

void TIniFile::ReadSections(std::vector<std::string>& sections) const {
    TIniSnapshot::Load(fileName_).ReadSections(sections);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    TIniUpdate update(fileName_);
    update.WriteString(section, key, value);
    update.Commit();
}

} // namespace mizuka

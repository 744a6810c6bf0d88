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
    LineReader reader(text);
    std::string_view line, term, name;
    // Find the first section of that name; only its keys count.
    bool found = false;
    while (!found && reader.Next(line, term))
        found = SectionName(line, name) && SameTextAscii(name, section);
    if (!found) return std::string(defaultValue);
    while (reader.Next(line, term)) {
        const Line l = Classify(line);
        if (l.kind == LineKind::Section) break;
        if (l.kind == LineKind::Key && SameTextAscii(l.name, key))
            return std::string(DecodeValue(l.rawValue));
    }
    return std::string(defaultValue);
}

// Set of names compared with SameTextAscii: open addressing over views into the text, so
// a file of many sections costs no allocation per name.
class NameSet {
public:
    // True when `name` was not in the set yet.
    bool Insert(std::string_view name) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const std::size_t h = FoldedHash(name);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = {name, h, true};
                ++count_;
                return true;
            }
            if (s.hash == h && SameTextAscii(s.name, name)) return false;
        }
    }

private:
    struct Slot {
        std::string_view name;
        std::size_t hash = 0;
        bool used = false;
    };
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.used) continue;
            std::size_t i = s.hash & mask_;
            while (slots_[i].used)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

void ReadSectionsFrom(std::string_view text, std::vector<std::string>& sections) {
    sections.clear();
    LineReader reader(text);
    std::string_view line, term, name;
    NameSet seen;
    while (reader.Next(line, term))
        if (SectionName(line, name) && seen.Insert(name)) sections.emplace_back(name);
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

#include "BenchData.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <unordered_set>

#include "core/AnsiStrings.h"
#include "core/UnicodeText.h"

namespace mizuka::bench {

namespace {

// One character of a site name: ASCII host-name letters, half-width katakana, or a
// double-byte character of code page 932 whose second byte may be '[', '\\', ']', '@' or
// a letter. Every pair is a character the code page defines, as in a real file, so that
// the names decode without a fallback face.
void AppendChar(std::mt19937& rng, std::string& s, std::size_t room, bool doubleByte = false) {
    static constexpr char ascii[] = "abcdefghijklmnopqrstuvwxyz0123456789.-_";
    // Lead bytes of hiragana, katakana and the first kanji rows, with the second-byte
    // ranges each of them defines.
    struct Row {
        unsigned char lead;
        unsigned char ranges[4][2];
    };
    static constexpr Row rows[] = {
        {0x82, {{0x4F, 0x58}, {0x60, 0x79}, {0x81, 0x9A}, {0x9F, 0xF1}}}, // digits, letters, ひらがな
        {0x83, {{0x40, 0x7E}, {0x80, 0x96}, {0x9F, 0xB6}, {0xBF, 0xD6}}}, // カタカナ, Greek
        {0x88, {{0x9F, 0xFC}, {0x9F, 0xFC}, {0x9F, 0xFC}, {0x9F, 0xFC}}}, // 亜…
        {0x8A, {{0x40, 0x7E}, {0x80, 0xFC}, {0x40, 0x7E}, {0x80, 0xFC}}},
        {0x90, {{0x40, 0x7E}, {0x80, 0xFC}, {0x40, 0x7E}, {0x80, 0xFC}}},
        {0x93, {{0x40, 0x7E}, {0x80, 0xFC}, {0x40, 0x7E}, {0x80, 0xFC}}},
        {0x96, {{0x40, 0x7E}, {0x80, 0xFC}, {0x40, 0x7E}, {0x80, 0xFC}}},
    };
    std::uniform_int_distribution<int> kind(doubleByte ? 6 : 0, 9);
    const int k = room >= 2 ? kind(rng) : 0;
    if (k < 5) {
        s += ascii[std::uniform_int_distribution<int>(0, sizeof ascii - 2)(rng)];
    } else if (k == 5) {
        s += static_cast<char>(std::uniform_int_distribution<int>(0xA6, 0xDD)(rng));
    } else {
        const Row& row = rows[std::uniform_int_distribution<int>(0, 6)(rng)];
        const auto& range = row.ranges[std::uniform_int_distribution<int>(0, 3)(rng)];
        s += static_cast<char>(row.lead);
        s += static_cast<char>(std::uniform_int_distribution<int>(range[0], range[1])(rng));
    }
}

} // namespace

std::vector<std::string> MakeSiteNames(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> length(8, 30);
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    names.reserve(count);
    while (names.size() < count) {
        const std::size_t len = length(rng);
        std::string name;
        while (name.size() < len)
            AppendChar(rng, name, len - name.size());
        if (seen.insert(AnsiUpperAscii(name)).second) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> MakeAsciiSiteNames(std::size_t count, unsigned seed) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789.-";
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> length(8, 30);
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    names.reserve(count);
    while (names.size() < count) {
        std::string name(length(rng), ' ');
        for (char& c : name)
            c = letters[pick(rng)];
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

bool FileKindOf(const std::string& word, FileKind& kind) {
    static const std::pair<const char*, FileKind> kinds[] = {
        {"ascii", FileKind::Ascii}, {"cp932", FileKind::Cp932}, {"utf8", FileKind::Utf8}, {"utf16", FileKind::Utf16}};
    for (const auto& [w, k] : kinds)
        if (word == w) {
            kind = k;
            return true;
        }
    return false;
}

std::string KindFileBytes(FileKind kind, std::size_t count, long long maxBytes, std::size_t& written) {
    const std::vector<std::string> names =
        kind == FileKind::Ascii ? MakeAsciiSiteNames(count) : MakeSiteNames(count);
    const TextEncoding e = kind == FileKind::Utf8    ? TextEncoding::Utf8
                           : kind == FileKind::Utf16 ? TextEncoding::Utf16Le
                                                     : TextEncoding::Cp932;
    std::string out(EncodingMark(e));
    written = 0;
    for (const std::string& name : names) {
        const std::string num = std::to_string(written);
        const std::string record = "[" + name + "]\r\nid=u" + num + "\r\npd=p" + num + "\r\n";
        const std::size_t before = out.size();
        if (!EncodeText(record, e, out)) throw std::runtime_error("a site name the encoding cannot hold");
        if (static_cast<long long>(out.size()) > maxBytes) {
            out.resize(before);
            break;
        }
        ++written;
    }
    return out;
}

std::string MakeLongText(std::size_t characters, bool doubleByte, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        AppendChar(rng, text, 2, doubleByte);
    return text;
}

std::string PasswordFileBytes(const std::vector<std::string>& names) {
    std::string out;
    out.reserve(names.size() * 96);
    std::size_t n = 0;
    for (const std::string& name : names) {
        const std::string num = std::to_string(n++);
        out += "[" + name + "]\r\n";
        out += "id=user" + num + "\r\n";
        out += "pd=pw-" + num + "-x9Q!\r\n";
        out += "other=https://www." + num + ".example.jp/login\r\n";
    }
    return out;
}

std::array<std::string, ProfileRowCount> ProfileValues(char variant) {
    std::array<std::string, ProfileRowCount> values;
    for (int i = 0; i < ProfileRowCount; ++i)
        values[i] = std::string(ProfileTable()[i].defaultValue) + variant;
    return values;
}

std::array<std::string, ProfileRowCount> ProfileValuesWithoutPasswordFile(char variant) {
    auto values = ProfileValues(variant);
    Profile p;
    for (int i = 0; i < ProfileRowCount; ++i)
        if (&ProfileValue(p, i) == &p.FContact.Pfile) values[i].clear();
    return values;
}

std::string ProfileFileBytes(const std::array<std::string, ProfileRowCount>& values) {
    std::string out;
    std::string section;
    for (int i = 0; i < ProfileRowCount; ++i) {
        const ProfileRow& row = ProfileTable()[i];
        if (section != row.section) {
            section = row.section;
            out += "[" + section + "]\r\n";
        }
        out += std::string(row.key) + "=" + values[i] + "\r\n";
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error(path + ": cannot create");
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error(path + ": cannot write");
}

} // namespace mizuka::bench

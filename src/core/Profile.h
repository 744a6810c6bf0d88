#pragma once
// The profile: 37 values in six sections of an INI file (ProfileLocation.h says where).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/NativePath.h"
#include "core/UnicodeText.h"

namespace mizuka {

struct DataAdress {
    std::string PostNum, Todoufu, KuOrShi, Machi, Manson, Seiname, Name;
};

struct Contact {
    std::string Telnumb, Keinumb, Emain1, Emain2, Url, Other, Pfile;
};

struct Company {
    std::string Panynam, Postnam, Sectnam, Telnumb, Faxnumb, Email, Url;
};

// The owner's own passport spelling of the name, where the furigana cannot tell it
// (まつうら MATSUURA); empty: the spelling of the furigana.
struct Romaji {
    std::string Seiname, Name;
};

struct Profile {
    DataAdress FullWidth; // section "全角"
    DataAdress Furigana;  // section "ふりがな"
    DataAdress Katakana;  // section "ｶﾀｶﾅ"
    Contact FContact;     // section "連絡"
    Company FCompany;     // section "会社"
    Romaji FRomaji;       // section "ローマ字", which versions before it leave alone
};

// One row of the profile table. Texts are code-page-932 bytes.
struct ProfileRow {
    std::string section;
    std::string key;
    std::string defaultValue;
    // Left empty, an optional row is no key: a save writes it only where the file has the
    // key already, so that a profile without it stays as older versions wrote it.
    bool optional = false;
};

inline constexpr int ProfileRowCount = 37;

// The profile table, rows 1 to 37 in table order (index 0 is row 1).
const std::array<ProfileRow, ProfileRowCount>& ProfileTable();

// The profile value of a row (0-based index into the table).
std::string& ProfileValue(Profile& profile, int row);
const std::string& ProfileValue(const Profile& profile, int row);

// The profile file for an executable: its path with the extension replaced by ".INI".
NativePath ProfileFileName(const NativePath& exeName);

struct ProfileLocation;

// What the settings window's values were read from: the file's encoding (text from a
// Unicode file may hold escapes, UnicodeText.h), and for each row the value the file held
// (nothing: no key) at the load, or the value the last save wrote.
struct ProfileFile {
    TextEncoding encoding = TextEncoding::Cp932;
    std::array<std::optional<std::string>, ProfileRowCount> held;
};

// Loads the profile from `where.file` in the load order, with defaults; applies the
// password-file rule: an empty cPfile becomes `where.folder` followed by "password.dat",
// as code-page-932 text. A folder that the code page cannot name exactly gives the bare
// "password.dat" instead, which resolves against that same folder. `file`, when given,
// receives what the values were read from.
Profile LoadProfile(const ProfileLocation& where, ProfileFile* file = nullptr);

// A profile holds personal data: one that a save creates is readable by the user alone
// (less the umask); an existing profile keeps its mode.
inline constexpr unsigned NewProfileMode = 0600;

// Saves the 37 values (table order) in one atomic replacement of the file. Throws
// Exception when a value holds CR or LF or the file cannot be written; the file is then
// unchanged.
void SaveProfile(const NativePath& iniFileName,
                 const std::array<std::string, ProfileRowCount>& values);
// The same into `where.file`; an installed copy first makes its folder (0700).
void SaveProfile(const ProfileLocation& where,
                 const std::array<std::string, ProfileRowCount>& values);
// The same for values read from `file` (in its encoding's text), in which the user
// changed the rows marked in `changed`: those are written; any other row only while the
// file still holds it as `file` has it, so that a value another program saved meanwhile
// stays. With nothing changed outside, the file is that of the save of all 37 values.
// `file` then holds the values written.
void SaveProfile(const ProfileLocation& where,
                 const std::array<std::string, ProfileRowCount>& values,
                 const std::array<bool, ProfileRowCount>& changed, ProfileFile& file);

} // namespace mizuka

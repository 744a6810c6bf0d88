#include "core/Profile.h"

#include "core/CodePage.h"
#include "core/FileNames.h"
#include "core/IniFile.h"
#include "core/ProfileLocation.h"

namespace mizuka {

namespace {

// The table as it reads; ProfileTable() holds it in code page 932.
struct SourceRow {
    std::string_view section, key, defaultValue;
};

constexpr SourceRow Rows[ProfileRowCount] = {
    {"全角", "Postn", "郵便番号"},
    {"全角", "Todou", "都道府県"},
    {"全角", "Kushi", "区／市"},
    {"全角", "Machi", "町"},
    {"全角", "Mansh", "マンション"},
    {"全角", "Seinm", "姓名"},
    {"全角", "Namem", "名前"},
    {"ふりがな", "Postn", "ゆうびんばんごう"},
    {"ふりがな", "Todou", "とどうふけん"},
    {"ふりがな", "Kushi", "く／し"},
    {"ふりがな", "Machi", "まち"},
    {"ふりがな", "Mansh", "まんしょん"},
    {"ふりがな", "Seinm", "せいめい"},
    {"ふりがな", "Namem", "なまえ"},
    {"ｶﾀｶﾅ", "Postn", "ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ"},
    {"ｶﾀｶﾅ", "Todou", "ﾄﾄﾞｳﾌｹﾝ"},
    {"ｶﾀｶﾅ", "Kushi", "ｸ／ｼ"},
    {"ｶﾀｶﾅ", "Machi", "ﾏﾁ"},
    {"ｶﾀｶﾅ", "Mansh", "ﾏﾝｼｮﾝ"},
    {"ｶﾀｶﾅ", "Seinm", "ｾｲﾒｲ"},
    {"ｶﾀｶﾅ", "Namem", "ﾅﾏｴ"},
    {"連絡", "Telpo", "電話番号"},
    {"連絡", "Keipo", "携帯番号"},
    {"連絡", "Emai1", "E-mail1"},
    {"連絡", "Emai2", "E-mail2"},
    {"連絡", "Url11", "//URL"},
    {"連絡", "Other", "Other"},
    {"連絡", "Pfile", "Pfile"},
    {"会社", "Panynam", "会社名"},
    {"会社", "Postnam", "部署名"},
    {"会社", "Sectnam", "課名"},
    {"会社", "Telnumb", "電話番号"},
    {"会社", "Faxnumb", "FAX"},
    {"会社", "Email7", "E-mail"},
    {"会社", "Url777", "//URL"},
};

// Each record lists its seven fields in table order.
template <class Record> std::string& Field(Record& r, int i) {
    if constexpr (std::is_same_v<Record, DataAdress>) {
        std::string* f[] = {&r.PostNum, &r.Todoufu, &r.KuOrShi, &r.Machi,
                            &r.Manson,  &r.Seiname, &r.Name};
        return *f[i];
    } else if constexpr (std::is_same_v<Record, Contact>) {
        std::string* f[] = {&r.Telnumb, &r.Keinumb, &r.Emain1, &r.Emain2,
                            &r.Url,     &r.Other,   &r.Pfile};
        return *f[i];
    } else {
        std::string* f[] = {&r.Panynam, &r.Postnam, &r.Sectnam, &r.Telnumb,
                            &r.Faxnumb, &r.Email,   &r.Url};
        return *f[i];
    }
}

void Queue(TIniUpdate& update, const std::array<std::string, ProfileRowCount>& values) {
    const auto& table = ProfileTable();
    for (int row = 0; row < ProfileRowCount; ++row)
        update.WriteString(table[row].section, table[row].key, values[row]);
}

} // namespace

const std::array<ProfileRow, ProfileRowCount>& ProfileTable() {
    static const std::array<ProfileRow, ProfileRowCount> table = [] {
        std::array<ProfileRow, ProfileRowCount> t;
        for (int i = 0; i < ProfileRowCount; ++i)
            t[i] = {Cp932Literal(Rows[i].section), std::string(Rows[i].key),
                    Cp932Literal(Rows[i].defaultValue)};
        return t;
    }();
    return table;
}

std::string& ProfileValue(Profile& p, int row) {
    const int i = row % 7;
    switch (row / 7) {
    case 0:
        return Field(p.FullWidth, i);
    case 1:
        return Field(p.Furigana, i);
    case 2:
        return Field(p.Katakana, i);
    case 3:
        return Field(p.FContact, i);
    default:
        return Field(p.FCompany, i);
    }
}

const std::string& ProfileValue(const Profile& p, int row) {
    return ProfileValue(const_cast<Profile&>(p), row);
}

std::string ProfileFileName(std::string_view exeName) {
    return ChangeFileExt(exeName, ".INI");
}

Profile LoadProfile(const ProfileLocation& where, ProfileFile* file) {
    // One read of the file serves all 35 values.
    const TIniSnapshot ini = TIniSnapshot::Load(where.file);
    const auto& table = ProfileTable();
    Profile p;
    if (file) file->encoding = ini.Encoding();
    const auto readRows = [&](int first) {
        for (int row = first; row < first + 7; ++row) {
            const ProfileRow& r = table[row];
            std::optional<std::string> held = ini.Find(r.section, r.key);
            ProfileValue(p, row) = held ? *held : r.defaultValue;
            if (file) file->held[row] = std::move(held);
            if (row == PfileRow && p.FContact.Pfile.empty())
                p.FContact.Pfile =
                    TextFromNative(where.folder).value_or(std::string()) + "password.dat";
        }
    };
    readRows(0);  // 全角
    readRows(21); // 連絡, with the password-file rule
    readRows(28); // 会社
    readRows(7);  // ふりがな
    readRows(14); // ｶﾀｶﾅ
    return p;
}

void SaveProfile(const std::string& iniFileName,
                 const std::array<std::string, ProfileRowCount>& values) {
    TIniUpdate update(iniFileName);
    Queue(update, values);
    update.Commit(NewProfileMode);
}

namespace {
// Where the profile lives decides its folder; a new file is the user's alone wherever it is.
void CommitAt(const ProfileLocation& where, TIniUpdate& update) {
    PrepareProfileFolder(where);
    update.Commit(NewProfileMode);
}
} // namespace

void SaveProfile(const ProfileLocation& where,
                 const std::array<std::string, ProfileRowCount>& values) {
    TIniUpdate update(where.file);
    Queue(update, values);
    CommitAt(where, update);
}

void SaveProfile(const ProfileLocation& where,
                 const std::array<std::string, ProfileRowCount>& values,
                 const std::array<bool, ProfileRowCount>& changed, ProfileFile& file) {
    TIniUpdate update(where.file, file.encoding);
    const auto& table = ProfileTable();
    for (int row = 0; row < ProfileRowCount; ++row) {
        const ProfileRow& r = table[row];
        if (changed[row])
            update.WriteString(r.section, r.key, values[row]);
        else
            update.WriteStringIfHeld(r.section, r.key, values[row], file.held[row]);
    }
    CommitAt(where, update);
    for (int row = 0; row < ProfileRowCount; ++row)
        if (update.Applied(static_cast<std::size_t>(row))) file.held[row] = values[row];
}

} // namespace mizuka

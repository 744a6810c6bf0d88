#include "Profile.h"

#include "FileNames.h"
#include "IniFile.h"
#include "ProfileLocation.h"

namespace mizuka {

namespace {

// Section names.
#define SEC_ZENKAKU "\x91\x53\x8A\x70"                  // 全角
#define SEC_FURIGANA "\x82\xD3\x82\xE8\x82\xAA\x82\xC8" // ふりがな
#define SEC_KATAKANA "\xB6\xC0\xB6\xC5"                 // ｶﾀｶﾅ
#define SEC_RENRAKU "\x98\x41\x97\x8D"                  // 連絡
#define SEC_KAISHA "\x89\xEF\x8E\xD0"                   // 会社

constexpr std::array<ProfileRow, ProfileRowCount> Table = {{
    {SEC_ZENKAKU, "Postn", "\x97\x58\x95\xD6\x94\xD4\x8D\x86", "zPostNum"},        // 郵便番号
    {SEC_ZENKAKU, "Todou", "\x93\x73\x93\xB9\x95\x7B\x8C\xA7", "zTodoufu"},        // 都道府県
    {SEC_ZENKAKU, "Kushi", "\x8B\xE6\x81\x5E\x8E\x73", "zKuOrShi"},                // 区／市
    {SEC_ZENKAKU, "Machi", "\x92\xAC", "zMachi"},                                  // 町
    {SEC_ZENKAKU, "Mansh", "\x83\x7D\x83\x93\x83\x56\x83\x87\x83\x93", "zManson"}, // マンション
    {SEC_ZENKAKU, "Seinm", "\x90\xA9\x96\xBC", "zSeiname"},                        // 姓名
    {SEC_ZENKAKU, "Namem", "\x96\xBC\x91\x4F", "zName"},                           // 名前
    // ゆうびんばんごう
    {SEC_FURIGANA, "Postn", "\x82\xE4\x82\xA4\x82\xD1\x82\xF1\x82\xCE\x82\xF1\x82\xB2\x82\xA4",
     "fPostNum"},
    {SEC_FURIGANA, "Todou", "\x82\xC6\x82\xC7\x82\xA4\x82\xD3\x82\xAF\x82\xF1",
     "fTodoufu"},                                                    // とどうふけん
    {SEC_FURIGANA, "Kushi", "\x82\xAD\x81\x5E\x82\xB5", "fKuOrShi"}, // く／し
    {SEC_FURIGANA, "Machi", "\x82\xDC\x82\xBF", "fMachi"},           // まち
    {SEC_FURIGANA, "Mansh", "\x82\xDC\x82\xF1\x82\xB5\x82\xE5\x82\xF1", "fManson"}, // まんしょん
    {SEC_FURIGANA, "Seinm", "\x82\xB9\x82\xA2\x82\xDF\x82\xA2", "fSeiname"},        // せいめい
    {SEC_FURIGANA, "Namem", "\x82\xC8\x82\xDC\x82\xA6", "fName"},                   // なまえ
    {SEC_KATAKANA, "Postn", "\xD5\xB3\xCB\xDE\xDD\xCA\xDE\xDD\xBA\xDE\xB3",
     "kPostNum"}, // ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ
    {SEC_KATAKANA, "Todou", "\xC4\xC4\xDE\xB3\xCC\xB9\xDD", "kTodoufu"},    // ﾄﾄﾞｳﾌｹﾝ
    {SEC_KATAKANA, "Kushi", "\xB8\x81\x5E\xBC", "kKuOrShi"},                // ｸ／ｼ
    {SEC_KATAKANA, "Machi", "\xCF\xC1", "kMachi"},                          // ﾏﾁ
    {SEC_KATAKANA, "Mansh", "\xCF\xDD\xBC\xAE\xDD", "kManson"},             // ﾏﾝｼｮﾝ
    {SEC_KATAKANA, "Seinm", "\xBE\xB2\xD2\xB2", "kSeiname"},                // ｾｲﾒｲ
    {SEC_KATAKANA, "Namem", "\xC5\xCF\xB4", "kName"},                       // ﾅﾏｴ
    {SEC_RENRAKU, "Telpo", "\x93\x64\x98\x62\x94\xD4\x8D\x86", "cTelnumb"}, // 電話番号
    {SEC_RENRAKU, "Keipo", "\x8C\x67\x91\xD1\x94\xD4\x8D\x86", "cKeinumb"}, // 携帯番号
    {SEC_RENRAKU, "Emai1", "E-mail1", "cEmain1"},
    {SEC_RENRAKU, "Emai2", "E-mail2", "cEmain2"},
    {SEC_RENRAKU, "Url11", "//URL", "cUrl"},
    {SEC_RENRAKU, "Other", "Other", "cOther"},
    {SEC_RENRAKU, "Pfile", "Pfile", "cPfile"},
    {SEC_KAISHA, "Panynam", "\x89\xEF\x8E\xD0\x96\xBC", "mPanynam"},         // 会社名
    {SEC_KAISHA, "Postnam", "\x95\x94\x8F\x90\x96\xBC", "mPostnam"},         // 部署名
    {SEC_KAISHA, "Sectnam", "\x89\xDB\x96\xBC", "mSectnam"},                 // 課名
    {SEC_KAISHA, "Telnumb", "\x93\x64\x98\x62\x94\xD4\x8D\x86", "mTelnumb"}, // 電話番号
    {SEC_KAISHA, "Faxnumb", "FAX", "mFaxnumb"},
    {SEC_KAISHA, "Email7", "E-mail", "mEmail"},
    {SEC_KAISHA, "Url777", "//URL", "mUrl"},
}};

constexpr int PfileRow = 27; // row 28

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

} // namespace

const std::array<ProfileRow, ProfileRowCount>& ProfileTable() {
    return Table;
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

Profile LoadProfile(const ProfileLocation& where) {
    // One read of the file serves all 35 values.
    const TIniSnapshot ini = TIniSnapshot::Load(where.file);
    Profile p;
    const auto readRows = [&](int first) {
        for (int row = first; row < first + 7; ++row) {
            const ProfileRow& r = Table[row];
            ProfileValue(p, row) = ini.ReadString(r.section, r.key, r.defaultValue);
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
    for (int row = 0; row < ProfileRowCount; ++row)
        update.WriteString(Table[row].section, Table[row].key, values[row]);
    update.Commit();
}

void SaveProfile(const ProfileLocation& where,
                 const std::array<std::string, ProfileRowCount>& values) {
    PrepareProfileFolder(where);
    TIniUpdate update(where.file);
    for (int row = 0; row < ProfileRowCount; ++row)
        update.WriteString(Table[row].section, Table[row].key, values[row]);
    update.Commit(where.installed ? 0600 : 0666);
}

} // namespace mizuka

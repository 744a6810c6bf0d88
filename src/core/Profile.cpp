#include "core/Profile.h"

#include <iterator>
#include <optional>
#include <vector>

#include "core/CodePage.h"
#include "core/FileNames.h"
#include "core/IniFile.h"
#include "core/ProfileLocation.h"

namespace mizuka {

namespace {

// The table as it reads; ProfileTable() holds it in code page 932. Each row names the
// member of the profile that holds its value: a record of Profile and a field of it.
struct SourceRow {
    std::string_view section, key, defaultValue;
    std::string& (*value)(Profile&);
    bool optional = false;
};

// Both member pointers are template arguments, so each row gets a plain function whose address
// fits SourceRow::value. For the first row it returns p.FullWidth.PostNum.
template <auto Record, auto Field> std::string& At(Profile& p) {
    return (p.*Record).*Field;
}

constexpr SourceRow Rows[] = {
    {"全角", "Postn", "郵便番号", At<&Profile::FullWidth, &DataAdress::PostNum>},
    {"全角", "Todou", "都道府県", At<&Profile::FullWidth, &DataAdress::Todoufu>},
    {"全角", "Kushi", "区／市", At<&Profile::FullWidth, &DataAdress::KuOrShi>},
    {"全角", "Machi", "町", At<&Profile::FullWidth, &DataAdress::Machi>},
    {"全角", "Mansh", "マンション", At<&Profile::FullWidth, &DataAdress::Manson>},
    {"全角", "Seinm", "姓名", At<&Profile::FullWidth, &DataAdress::Seiname>},
    {"全角", "Namem", "名前", At<&Profile::FullWidth, &DataAdress::Name>},
    {"ふりがな", "Postn", "ゆうびんばんごう", At<&Profile::Furigana, &DataAdress::PostNum>},
    {"ふりがな", "Todou", "とどうふけん", At<&Profile::Furigana, &DataAdress::Todoufu>},
    {"ふりがな", "Kushi", "く／し", At<&Profile::Furigana, &DataAdress::KuOrShi>},
    {"ふりがな", "Machi", "まち", At<&Profile::Furigana, &DataAdress::Machi>},
    {"ふりがな", "Mansh", "まんしょん", At<&Profile::Furigana, &DataAdress::Manson>},
    {"ふりがな", "Seinm", "せいめい", At<&Profile::Furigana, &DataAdress::Seiname>},
    {"ふりがな", "Namem", "なまえ", At<&Profile::Furigana, &DataAdress::Name>},
    {"ｶﾀｶﾅ", "Postn", "ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ", At<&Profile::Katakana, &DataAdress::PostNum>},
    {"ｶﾀｶﾅ", "Todou", "ﾄﾄﾞｳﾌｹﾝ", At<&Profile::Katakana, &DataAdress::Todoufu>},
    {"ｶﾀｶﾅ", "Kushi", "ｸ／ｼ", At<&Profile::Katakana, &DataAdress::KuOrShi>},
    {"ｶﾀｶﾅ", "Machi", "ﾏﾁ", At<&Profile::Katakana, &DataAdress::Machi>},
    {"ｶﾀｶﾅ", "Mansh", "ﾏﾝｼｮﾝ", At<&Profile::Katakana, &DataAdress::Manson>},
    {"ｶﾀｶﾅ", "Seinm", "ｾｲﾒｲ", At<&Profile::Katakana, &DataAdress::Seiname>},
    {"ｶﾀｶﾅ", "Namem", "ﾅﾏｴ", At<&Profile::Katakana, &DataAdress::Name>},
    {"連絡", "Telpo", "電話番号", At<&Profile::FContact, &Contact::Telnumb>},
    {"連絡", "Keipo", "携帯番号", At<&Profile::FContact, &Contact::Keinumb>},
    {"連絡", "Emai1", "E-mail1", At<&Profile::FContact, &Contact::Emain1>},
    {"連絡", "Emai2", "E-mail2", At<&Profile::FContact, &Contact::Emain2>},
    {"連絡", "Url11", "//URL", At<&Profile::FContact, &Contact::Url>},
    {"連絡", "Other", "Other", At<&Profile::FContact, &Contact::Other>},
    {"連絡", "Pfile", "Pfile", At<&Profile::FContact, &Contact::Pfile>},
    {"会社", "Panynam", "会社名", At<&Profile::FCompany, &Company::Panynam>},
    {"会社", "Postnam", "部署名", At<&Profile::FCompany, &Company::Postnam>},
    {"会社", "Sectnam", "課名", At<&Profile::FCompany, &Company::Sectnam>},
    {"会社", "Telnumb", "電話番号", At<&Profile::FCompany, &Company::Telnumb>},
    {"会社", "Faxnumb", "FAX", At<&Profile::FCompany, &Company::Faxnumb>},
    {"会社", "Email7", "E-mail", At<&Profile::FCompany, &Company::Email>},
    {"会社", "Url777", "//URL", At<&Profile::FCompany, &Company::Url>},
    {"ローマ字", "Seinm", "", At<&Profile::FRomaji, &Romaji::Seiname>, true},
    {"ローマ字", "Namem", "", At<&Profile::FRomaji, &Romaji::Name>, true},
};
// Rows takes its length from its initializers, while the loops run to ProfileRowCount; a shorter
// table would be read past its end.
static_assert(std::size(Rows) == ProfileRowCount);

// An empty password file is the one beside the profile.
void PasswordFileBeside(Profile& p, const ProfileLocation& where) {
    // Only a key held with an empty value gets here empty: a missing key has already received its
    // default, "Pfile".
    if (p.FContact.Pfile.empty())
        p.FContact.Pfile = TextFromNative(where.folder).value_or(std::string()) + "password.dat";
}

// The sections in the order a load reads them, each with the rule applied once its rows
// are read.
struct LoadStep {
    std::string_view section;
    void (*then)(Profile&, const ProfileLocation&) = nullptr;
};

constexpr LoadStep LoadOrder[] = {
    {"全角"}, {"連絡", PasswordFileBeside}, {"会社"}, {"ふりがな"}, {"ｶﾀｶﾅ"}, {"ローマ字"},
};

// Every row's section is read exactly once.
constexpr bool LoadsEachRowOnce() {
    // A row whose section had no step would keep an empty field; one with two steps would be read
    // again, over the result of the first step's rule.
    for (const SourceRow& row : Rows) {
        int steps = 0;
        for (const LoadStep& step : LoadOrder)
            steps += step.section == row.section;
        if (steps != 1) return false;
    }
    return true;
}
static_assert(LoadsEachRowOnce());

// Every row; an optional row left empty only where the file holds its key now.
void Queue(TIniUpdate& update, const NativePath& file,
           const std::array<std::string, ProfileRowCount>& values) {
    const auto& table = ProfileTable();
    std::optional<TIniSnapshot> now;
    for (int row = 0; row < ProfileRowCount; ++row) {
        const ProfileRow& r = table[row];
        if (r.optional && values[row].empty()) {
            if (!now) now = TIniSnapshot::Load(file);
            if (std::optional<std::string> held = now->Find(r.section, r.key))
                update.WriteStringIfHeld(r.section, r.key, values[row], std::move(held));
            continue;
        }
        update.WriteString(r.section, r.key, values[row]);
    }
}

} // namespace

const std::array<ProfileRow, ProfileRowCount>& ProfileTable() {
    static const std::array<ProfileRow, ProfileRowCount> table = [] {
        std::array<ProfileRow, ProfileRowCount> t;
        for (int i = 0; i < ProfileRowCount; ++i)
            t[i] = {Cp932Literal(Rows[i].section), std::string(Rows[i].key),
                    Cp932Literal(Rows[i].defaultValue), Rows[i].optional};
        return t;
    }();
    return table;
}

std::string& ProfileValue(Profile& p, int row) {
    return Rows[row].value(p);
}

// The cast is needed because At takes a mutable Profile. It only forms a reference, which is
// returned as const, so nothing is written.
const std::string& ProfileValue(const Profile& p, int row) {
    return ProfileValue(const_cast<Profile&>(p), row);
}

NativePath ProfileFileName(const NativePath& exeName) {
    return ChangeFileExt(exeName, ".INI");
}

Profile LoadProfile(const ProfileLocation& where, ProfileFile* file) {
    // One read of the file serves all 37 values.
    const TIniSnapshot ini = TIniSnapshot::Load(where.file);
    const auto& table = ProfileTable();
    Profile p;
    if (file) file->encoding = ini.Encoding();
    for (const LoadStep& step : LoadOrder) {
        for (int row = 0; row < ProfileRowCount; ++row) {
            const ProfileRow& r = table[row];
            // Compares the source spellings, as LoadOrder does; r.section is already in code page
            // 932 and its bytes would not match.
            if (Rows[row].section != step.section) continue;
            std::optional<std::string> held = ini.Find(r.section, r.key);
            // Copied before the move below empties it. A missing key takes the default here but
            // stays empty in held, so that a save can tell it from a key holding that same text.
            ProfileValue(p, row) = held ? *held : r.defaultValue;
            if (file) file->held[row] = std::move(held);
        }
        // The rule changes the profile only: for an empty password path, held keeps the empty text
        // that the file has.
        if (step.then) step.then(p, where);
    }
    return p;
}

void SaveProfile(const NativePath& iniFileName,
                 const std::array<std::string, ProfileRowCount>& values) {
    TIniUpdate update(iniFileName);
    Queue(update, iniFileName, values);
    update.Commit(NewProfileMode);
}

namespace {
// Where the profile lives decides its folder; a new file is the user's alone wherever it is.
void CommitAt(const ProfileLocation& where, TIniUpdate& update) {
    // Comes first because the commit writes into this folder; if it throws, nothing is committed.
    PrepareProfileFolder(where);
    update.Commit(NewProfileMode);
}
} // namespace

void SaveProfile(const ProfileLocation& where,
                 const std::array<std::string, ProfileRowCount>& values) {
    TIniUpdate update(where.file);
    Queue(update, where.file, values);
    CommitAt(where, update);
}

void SaveProfile(const ProfileLocation& where,
                 const std::array<std::string, ProfileRowCount>& values,
                 const std::array<bool, ProfileRowCount>& changed, ProfileFile& file) {
    TIniUpdate update(where.file, file.encoding);
    const auto& table = ProfileTable();
    std::vector<int> queued; // the row of each write, in queuing order
    for (int row = 0; row < ProfileRowCount; ++row) {
        const ProfileRow& r = table[row];
        // Read without its key and still empty: nothing to write, as a save of all rows.
        if (r.optional && values[row].empty() && !file.held[row] && !changed[row]) continue;
        if (changed[row])
            update.WriteString(r.section, r.key, values[row]);
        else
            update.WriteStringIfHeld(r.section, r.key, values[row], file.held[row]);
        queued.push_back(row);
    }
    CommitAt(where, update);
    for (std::size_t i = 0; i < queued.size(); ++i)
        if (update.Applied(i)) file.held[queued[i]] = values[queued[i]];
}

} // namespace mizuka

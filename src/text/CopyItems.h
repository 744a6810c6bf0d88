#pragma once
// The copy items (FillItems(), in the copy buttons' order): what each item is for the
// conversions, and which profile rows give its text in each script; the composed items
// (全住所, 名前, Email(E)) join several rows. The main bar builds its items from the
// settings edits, the browser host from the loaded profile: both read this one table, so
// that a form's value is the same whichever copies it.

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "core/FillSequence.h"
#include "core/Profile.h"
#include "core/Script.h"
#include "text/TextForms.h"

namespace mizuka {

// Rows of the profile table (ProfileTable() indices) that the items read.
namespace row {
enum : int {
    PostNum = 0, Todoufu, KuOrShi, Machi, Manson, Seiname, Name, // 全角; + 7 振り, + 14 ｶﾀｶﾅ
    Telnumb = 21, Keinumb, Emain1, Emain2, Url, Other, Pfile,   // 連絡
    Panynam = 28, Postnam, Sectnam, CTelnumb, Faxnumb, CEmail, CUrl, // 会社
    RomajiSeiname = 35, RomajiName,                              // ローマ字
};
// The row of an address or name value (PostNum … Name) in a script.
constexpr int In(int zenkakuRow, Script script) {
    return zenkakuRow + 7 * (int(script) - 1);
}
} // namespace row

// The copy items by their place in FillItems().
namespace copyitem {
enum : int {
    Postal = 0, Todoufu, KuOrShi, Machi, Manson, Address, Family, Given, FullName,
    EmailWhole, Email1, Email2, Tel, Mobile, Url, Other,
    Company, Department, Section, CompanyTel, CompanyUrl, Fax, CompanyEmail,
};
} // namespace copyitem

// An item's text in one script: the values of `rows` (up to the first -1) joined, with
// `separator` between them.
struct ItemSource {
    int rows[4] = {-1, -1, -1, -1};
    const char* separator = "";

    constexpr bool Joined() const { return rows[1] >= 0; }
};

struct CopyItemRow {
    ItemKind kind;
    ItemSource sources[3]; // 全角, 振り, ｶﾀｶﾅ; a fixed item names the same source three times
    int romaji = -1;       // 氏, 名: the row of the owner's own spelling
};

namespace detail {
constexpr ItemSource One(int r) {
    return {{r, -1, -1, -1}, ""};
}
constexpr CopyItemRow Scripted(ItemKind kind, int zenkakuRow, int romaji = -1) {
    return {kind,
            {One(row::In(zenkakuRow, Script::Zenkaku)), One(row::In(zenkakuRow, Script::Furigana)),
             One(row::In(zenkakuRow, Script::Katakana))},
            romaji};
}
constexpr ItemSource JoinedIn(Script s, int a, int b, int c = -1, int d = -1) {
    return {{row::In(a, s), row::In(b, s), c < 0 ? -1 : row::In(c, s), d < 0 ? -1 : row::In(d, s)},
            ""};
}
constexpr CopyItemRow ScriptedJoin(ItemKind kind, int a, int b, int c = -1, int d = -1) {
    return {kind,
            {JoinedIn(Script::Zenkaku, a, b, c, d), JoinedIn(Script::Furigana, a, b, c, d),
             JoinedIn(Script::Katakana, a, b, c, d)}};
}
constexpr CopyItemRow Fixed(ItemKind kind, int r) {
    return {kind, {One(r), One(r), One(r)}};
}
constexpr ItemSource EmailJoin = {{row::Emain1, row::Emain2, -1, -1}, "@"};
} // namespace detail

// The table, in FillItems() order.
inline constexpr CopyItemRow CopyItemTable[FillItemCount] = {
    detail::Scripted(ItemKind::Postal, row::PostNum),                           // 〒
    detail::Scripted(ItemKind::Address, row::Todoufu),                          // 都道府県
    detail::Scripted(ItemKind::Address, row::KuOrShi),                          // 区・市
    detail::Scripted(ItemKind::Address, row::Machi),                            // 町～
    detail::Scripted(ItemKind::Address, row::Manson),                           // ﾏﾝｼｮﾝ名
    detail::ScriptedJoin(ItemKind::Address, row::Todoufu, row::KuOrShi, row::Machi,
                         row::Manson),                                          // 全住所
    detail::Scripted(ItemKind::Family, row::Seiname, row::RomajiSeiname),       // 氏
    detail::Scripted(ItemKind::Given, row::Name, row::RomajiName),              // 名
    detail::ScriptedJoin(ItemKind::FullName, row::Seiname, row::Name),          // 名前
    {ItemKind::Other, {detail::EmailJoin, detail::EmailJoin, detail::EmailJoin}}, // Email(E)
    detail::Fixed(ItemKind::Other, row::Emain1),                                // Email
    detail::Fixed(ItemKind::Other, row::Emain2),                                // ﾌﾟﾛﾊﾞｲﾀﾞ
    detail::Fixed(ItemKind::Phone, row::Telnumb),                               // 電話
    detail::Fixed(ItemKind::Phone, row::Keinumb),                               // 携帯
    detail::Fixed(ItemKind::Other, row::Url),                                   // URL
    detail::Fixed(ItemKind::Other, row::Other),                                 // その他
    detail::Fixed(ItemKind::Other, row::Panynam),                               // 会社名
    detail::Fixed(ItemKind::Other, row::Postnam),                               // 部署名
    detail::Fixed(ItemKind::Other, row::Sectnam),                               // 課名
    detail::Fixed(ItemKind::Phone, row::CTelnumb),                              // 会社電話
    detail::Fixed(ItemKind::Other, row::CUrl),                                  // 会社URL
    detail::Fixed(ItemKind::Phone, row::Faxnumb),                               // FAX
    detail::Fixed(ItemKind::Other, row::CEmail),                                // E-mail
};

constexpr const ItemSource& SourceOf(int item, Script script) {
    return CopyItemTable[item].sources[int(script) - 1];
}

// The joined bytes of a source, `part` giving each row's value; the settings window's
// composed edits are these, joined once when it is made.
std::string SourceBytes(const ItemSource& source, const std::function<std::string(int row)>& part);

// The item `item` in `script` as the copy menu converts it. `text(item, script)` gives an
// item's text as a left click copies it, `rowText(row)` a profile row's (the owner's
// romaji); 名前 reads 氏 and 名, each item its reading on the furigana page.
CopyItem MakeCopyItem(int item, Script script,
                      const std::function<QString(int item, Script script)>& text,
                      const std::function<QString(int row)>& rowText);

// The copy menu's entries in menu order: the caption with its key, the conversion, and
// the one kind of item an entry is limited to; a null caption is the separator.
struct CopyFormRow {
    const char16_t* caption;
    TextForm form;
    std::optional<ItemKind> only;
};
inline constexpr CopyFormRow CopyFormTable[] = {
    {u"全角カタカナ(&K)", TextForm::Katakana, {}},
    {u"ひらがな(&H)", TextForm::Hiragana, {}},
    {u"半角(&N)", TextForm::HalfWidth, {}},
    {u"全角(&Z)", TextForm::FullWidth, {}},
    {u"ハイフンなし(&B)", TextForm::NoHyphens, {}},
    {nullptr, TextForm::AsIs, {}},
    {u"スペース区切り(&S)", TextForm::Spaced, {}},
    {u"前3桁(&1)", TextForm::FirstPart, ItemKind::Postal},
    {u"後4桁(&2)", TextForm::SecondPart, ItemKind::Postal},
    {u"市外局番(&1)", TextForm::FirstPart, ItemKind::Phone},
    {u"市内局番(&2)", TextForm::SecondPart, ItemKind::Phone},
    {u"番号(&3)", TextForm::ThirdPart, ItemKind::Phone},
    {u"英数字を半角(&E)", TextForm::NarrowAlnum, {}},
    {u"半角・ハイフンなし(&D)", TextForm::Digits, {}},
    {u"ローマ字(&R)", TextForm::Romaji, {}},
};

// Whether the copy menu shows the entry for the item.
bool MenuShows(const CopyFormRow& entry, const CopyItem& item);
// The entry's caption without its key ("前3桁").
QString FormName(const CopyFormRow& entry);
// The name of `form` on `item`'s menu ("前3桁" on 〒, "市外局番" on a telephone); empty
// for AsIs.
QString FormName(TextForm form, ItemKind kind);

} // namespace mizuka

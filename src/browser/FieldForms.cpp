// From what a field is about to the copy item, its script and the conversion: the same
// choices the copy menu offers for that item (TextForms' Offers), never another.

#include "browser/FieldRules.h"
#include "core/CodePage.h"
#include "core/FillSequence.h"

namespace mizuka::fieldrules {

namespace {

using C = Concept;

// The profile's items by their captions in FillItems().
struct Items {
    int postal, prefecture, city, town, building, address, family, given, fullName;
    int email, emailLocal, emailDomain, phone, mobile, url;
    int company, department, section, companyPhone, companyUrl, fax, companyEmail;
};
const Items& ItemIndex() {
    static const Items items = [] {
        const auto at = [](const char* utf8) { return FillItemNamed(Cp932Literal(utf8)); };
        return Items{at("〒"),        at("都道府県"), at("区・市"),   at("町～"),
                     at("ﾏﾝｼｮﾝ名"),   at("全住所"),   at("氏"),       at("名"),
                     at("名前"),      at("Email(E)"), at("Email"),    at("ﾌﾟﾛﾊﾞｲﾀﾞ"),
                     at("電話"),      at("携帯"),     at("URL"),      at("会社名"),
                     at("部署名"),    at("課名"),     at("会社電話"), at("会社URL"),
                     at("FAX"),       at("E-mail")};
    }();
    return items;
}

FieldVerdict Unknown(int index, const QString& reason) {
    FieldVerdict v;
    v.index = index;
    v.kind = FieldVerdict::Kind::Unknown;
    v.reason = reason;
    return v;
}

FieldVerdict Item(int index, int item, Script script, TextForm form) {
    FieldVerdict v;
    v.index = index;
    v.kind = FieldVerdict::Kind::Item;
    v.item = item;
    v.script = script;
    v.form = form;
    return v;
}

// The conversion of a postal code or a telephone number: a part; else with or without
// hyphens (by the strongest sign there is: the pattern, a hint, an example, the length,
// the keyboard), in ASCII unless full width is asked for. Nothing, with `why`, for a box
// too short for the whole number.
std::optional<TextForm> NumberForm(const Field& f, bool postal, QString& why) {
    const FieldDescriptor& d = *f.d;
    const std::uint32_t m = f.marks;
    const int whole = postal ? 7 : 10; // the fewest digits of the whole number
    if (f.part != 0) {
        if (postal && f.part == 3) {
            why = QStringLiteral("郵便番号を三つに分けた欄はありません");
            return std::nullopt;
        }
        return f.part == 1 ? TextForm::FirstPart : f.part == 2 ? TextForm::SecondPart
                                                               : TextForm::ThirdPart;
    }
    const Pattern& p = f.s.pattern;
    const std::optional<Example>& e = f.s.example;
    const bool example = e && e->number;
    if ((p.digitsOnly && p.maxDigits >= 0 && p.maxDigits < whole) ||
        (d.maxlength > 0 && d.maxlength < whole)) {
        why = (postal ? QStringLiteral("郵便番号") : QStringLiteral("電話番号")) +
              QStringLiteral("の一部の欄ですが、どの部分か分かりません");
        return std::nullopt;
    }
    enum { Unsure, Yes, No }; // whether the number takes its hyphens
    int hyphen = Unsure;
    if (p.digitsOnly) hyphen = p.hyphen ? Yes : No;
    else if (m & NoHyphen) hyphen = No;
    else if (m & WithHyphen) hyphen = Yes;
    else if (example && e->hyphen) hyphen = Yes;
    else if (example && e->digits >= whole) hyphen = No;
    else if (d.maxlength == whole || (!postal && d.maxlength == 11)) hyphen = No;
    else if (d.maxlength > 0 && d.maxlength <= (postal ? 8 : 13)) hyphen = Yes;
    else if (d.type == QLatin1String("number") || d.inputmode == QLatin1String("numeric")) hyphen = No;

    // Forms take numbers in ASCII unless they ask for full width.
    const bool full = (m & FullHint) || (example && e->fullDigits && !(m & (HalfHint | NarrowHint)));
    if (hyphen == No) return full ? TextForm::NoHyphens : TextForm::Digits;
    return full ? TextForm::FullWidth : TextForm::NarrowAlnum;
}

// The kana a reading field asks for: the pattern's, a hint's (全角カナで), 半角 or 全角 on
// a reading, an example's, the label's own writing (ﾌﾘｶﾞﾅ), else full-width katakana.
std::uint32_t KanaOf(const Field& f) {
    if (f.s.pattern.kana) return f.s.pattern.kana;
    if (f.s.text.hintKana) return f.s.text.hintKana;
    if (f.marks & HalfHint) return KanaHalf;
    std::uint32_t kana = 0;
    if (f.s.example && f.s.example->kana) kana = f.s.example->kana;
    else if (f.s.text.writtenKana) kana = f.s.text.writtenKana;
    else kana = KanaFull;
    if ((f.marks & FullHint) && kana == KanaHalf) kana = KanaFull;
    return kana;
}

bool AsksRomaji(const Field& f) {
    if (f.marks & Romaji) return true;
    if (!IsName(f.about)) return false;
    return f.s.pattern.romaji || (f.s.example && f.s.example->romaji);
}

bool AsksSpace(const Field& f) {
    if (f.marks & NoSpace) return false;
    return (f.marks & Spaced) || (f.s.example && f.s.example->spaced);
}

// A name or an address part: its item in the script and conversion the field asks for.
FieldVerdict Scripted(const Field& f, int item) {
    const int index = f.d->index;
    const bool fullName = f.about == C::FullName;
    if (f.reading) {
        if (AsksRomaji(f) && (f.marks & Romaji))
            return Unknown(index, QStringLiteral("読みとローマ字のどちらの欄か分かりません"));
        const bool spaced = fullName && AsksSpace(f);
        switch (KanaOf(f)) {
        case KanaHalf:
            return Item(index, item, Script::Katakana, spaced ? TextForm::Spaced : TextForm::AsIs);
        case KanaHira:
            return Item(index, item, Script::Furigana,
                        spaced ? TextForm::Spaced : TextForm::Hiragana);
        default:
            if (spaced) {
                FieldVerdict v = Item(index, item, Script::Furigana, TextForm::Spaced);
                v.then = TextForm::Katakana;
                return v;
            }
            return Item(index, item, Script::Furigana, TextForm::Katakana);
        }
    }
    if (AsksRomaji(f)) {
        if (!IsName(f.about))
            return Unknown(index, ConceptName(f.about) + QStringLiteral("のローマ字はありません"));
        return Item(index, item, Script::Zenkaku, TextForm::Romaji);
    }
    if (fullName && AsksSpace(f)) return Item(index, item, Script::Zenkaku, TextForm::Spaced);
    if (f.marks & NarrowHint) return Item(index, item, Script::Zenkaku, TextForm::NarrowAlnum);
    if (f.marks & FullHint) return Item(index, item, Script::Zenkaku, TextForm::FullWidth);
    if (f.marks & HalfHint)
        return Unknown(index, QStringLiteral("「半角」がカナのことか英数字のことか分かりません"));
    return Item(index, item, Script::Zenkaku, TextForm::AsIs);
}

// An item that the script switch leaves alone (e-mail, telephone, company).
FieldVerdict Fixed(const Field& f, int item) {
    const int index = f.d->index;
    if (f.reading || ((f.marks & HalfHint) &&
                      (f.about == C::Company || f.about == C::Department ||
                       f.about == C::Section)))
        return Unknown(index, ConceptName(f.about) + QStringLiteral("の読みは登録されていません"));
    if (f.about == C::Phone || f.about == C::Mobile || f.about == C::Fax) {
        QString why;
        const std::optional<TextForm> form = NumberForm(f, false, why);
        return form ? Item(index, item, Script::Zenkaku, *form) : Unknown(index, why);
    }
    if (f.marks & (NarrowHint | HalfHint)) return Item(index, item, Script::Zenkaku, TextForm::NarrowAlnum);
    if (f.marks & FullHint) return Item(index, item, Script::Zenkaku, TextForm::FullWidth);
    return Item(index, item, Script::Zenkaku, TextForm::AsIs);
}

} // namespace

FieldVerdict VerdictOf(const Field& f) {
    const FieldDescriptor& d = *f.d;
    const int index = d.index;
    if (!f.unknown.isEmpty()) return Unknown(index, f.unknown);
    const Items& items = ItemIndex();
    Concept c = f.about;

    if (d.tag == QLatin1String("select")) {
        if (c == C::None && HasPrefectureOptions(d)) c = C::Prefecture;
        if (c != C::Prefecture)
            return Unknown(index, QStringLiteral("選択肢から選ぶ欄のうち、選べるのは都道府県だけです"));
    }
    if (f.company) {
        switch (c) {
        case C::Phone: return Fixed(f, items.companyPhone);
        case C::Fax: return Fixed(f, items.fax);
        case C::Email: return Fixed(f, items.companyEmail);
        case C::Url: return Fixed(f, items.companyUrl);
        case C::Mobile: return Unknown(index, QStringLiteral("勤務先の携帯電話は登録されていません"));
        case C::EmailLocal: case C::EmailDomain:
            return Unknown(index, QStringLiteral("勤務先のメールアドレスは分けて登録されていません"));
        default:
            if (IsAddress(c) || c == C::Postal)
                return Unknown(index, QStringLiteral("勤務先の住所は登録されていません"));
        }
    }
    switch (c) {
    case C::Postal: {
        QString why;
        const std::optional<TextForm> form = NumberForm(f, true, why);
        return form ? Item(index, items.postal, Script::Zenkaku, *form) : Unknown(index, why);
    }
    case C::Prefecture: return Scripted(f, items.prefecture);
    case C::City: return Scripted(f, items.city);
    case C::Town: return Scripted(f, items.town);
    case C::Building: return Scripted(f, items.building);
    case C::Address: return Scripted(f, items.address);
    case C::Family: return Scripted(f, items.family);
    case C::Given: return Scripted(f, items.given);
    case C::FullName: return Scripted(f, items.fullName);
    case C::Email: return Fixed(f, items.email);
    case C::EmailLocal: return Fixed(f, items.emailLocal);
    case C::EmailDomain: return Fixed(f, items.emailDomain);
    case C::Phone: return Fixed(f, items.phone);
    case C::Mobile: return Fixed(f, items.mobile);
    case C::Fax: return Unknown(index, QStringLiteral("登録されている FAX は勤務先のものです"));
    case C::Url: return Fixed(f, items.url);
    case C::Company: return Fixed(f, items.company);
    case C::Department: return Fixed(f, items.department);
    case C::Section: return Fixed(f, items.section);
    case C::LoginId:
        return Unknown(index, QStringLiteral("ID はパスワード欄のすぐ前の欄にだけ入れます"));
    case C::Password:
        return Unknown(index, QStringLiteral("パスワードは伏せ字の欄にだけ入れます"));
    default:
        return Unknown(index, QStringLiteral("何の欄か分かりません"));
    }
}

} // namespace mizuka::fieldrules

// The autocomplete tokens and the words of name and id attributes the classifier knows.

#include "browser/FieldRules.h"

namespace mizuka::fieldrules {

using C = Concept;

// --- autocomplete ---

namespace {

struct TokenRow {
    const char* token;
    Concept about;
    std::uint32_t marks;
};
constexpr TokenRow Tokens[] = {
    {"name", C::FullName, 0}, {"family-name", C::Family, 0}, {"given-name", C::Given, 0},
    {"additional-name", C::NoItem, 0}, {"honorific-prefix", C::NoItem, 0},
    {"honorific-suffix", C::NoItem, 0}, {"nickname", C::NoItem, 0},
    {"username", C::LoginId, 0}, {"current-password", C::Password, 0},
    {"new-password", C::Password, NewSecret}, {"one-time-code", C::NoItem, 0},
    {"organization", C::Company, 0}, {"organization-title", C::NoItem, 0},
    {"street-address", C::Address, 0}, {"address-line1", C::Town, 0},
    {"address-line2", C::Building, 0}, {"address-line3", C::NoItem, 0},
    {"address-level1", C::Prefecture, 0}, {"address-level2", C::City, 0},
    {"address-level3", C::Town, 0}, {"address-level4", C::NoItem, 0},
    {"country", C::NoItem, 0}, {"country-name", C::NoItem, 0}, {"postal-code", C::Postal, 0},
    {"cc-name", C::NoItem, 0}, {"cc-given-name", C::NoItem, 0},
    {"cc-additional-name", C::NoItem, 0}, {"cc-family-name", C::NoItem, 0},
    {"cc-number", C::NoItem, 0}, {"cc-exp", C::NoItem, 0}, {"cc-exp-month", C::NoItem, 0},
    {"cc-exp-year", C::NoItem, 0}, {"cc-csc", C::NoItem, 0}, {"cc-type", C::NoItem, 0},
    {"transaction-currency", C::NoItem, 0}, {"transaction-amount", C::NoItem, 0},
    {"language", C::NoItem, 0}, {"bday", C::NoItem, 0}, {"bday-day", C::NoItem, 0},
    {"bday-month", C::NoItem, 0}, {"bday-year", C::NoItem, 0}, {"sex", C::NoItem, 0},
    {"url", C::Url, 0}, {"photo", C::NoItem, 0}, {"impp", C::NoItem, 0},
    {"tel", C::Phone, 0}, {"tel-national", C::Phone, 0}, {"tel-country-code", C::NoItem, 0},
    {"tel-area-code", C::Phone, Part1}, {"tel-local", C::NoItem, 0},
    {"tel-local-prefix", C::Phone, Part2}, {"tel-local-suffix", C::Phone, Part3},
    {"tel-extension", C::NoItem, 0}, {"email", C::Email, 0},
};

} // namespace

Token ScanToken(const QString& autocomplete) {
    Token t;
    bool mobile = false, fax = false;
    for (const QString& part : autocomplete.split(u' ', Qt::SkipEmptyParts)) {
        const QString token = AsciiLower(part);
        if (token.startsWith(QLatin1String("section-")) || token == QLatin1String("shipping") ||
            token == QLatin1String("billing") || token == QLatin1String("home"))
            continue;
        if (token == QLatin1String("work")) {
            t.work = true;
            continue;
        }
        if (token == QLatin1String("mobile")) mobile = true;
        if (token == QLatin1String("fax")) fax = true;
        if (token == QLatin1String("pager")) {
            t.about = C::NoItem;
            t.word = token;
        }
        for (const TokenRow& row : Tokens)
            if (token == QLatin1String(row.token)) {
                t.about = row.about;
                t.marks = row.marks;
                t.word = part;
            }
    }
    if (t.about == C::Phone && mobile) t.about = C::Mobile;
    if (t.about == C::Phone && fax) t.about = C::Fax;
    if (t.about == C::Email && mobile) t.about = C::NoItem;
    return t;
}

// --- name and id attributes ---

namespace {

constexpr TokenRow AttributeWords[] = {
    {"zip", C::Postal, 0}, {"zipcode", C::Postal, 0}, {"postal", C::Postal, 0},
    {"postcode", C::Postal, 0}, {"postalcode", C::Postal, 0}, {"yubin", C::Postal, 0},
    {"pref", C::Prefecture, 0}, {"prefecture", C::Prefecture, 0},
    {"todofuken", C::Prefecture, 0}, {"city", C::City, 0}, {"shiku", C::City, 0},
    {"address", C::Address, 0}, {"addr", C::Address, 0}, {"street", C::Town, 0},
    {"banchi", C::Town, 0}, {"building", C::Building, 0}, {"bldg", C::Building, 0},
    {"tatemono", C::Building, 0},
    {"tel", C::Phone, 0}, {"phone", C::Phone, 0}, {"telephone", C::Phone, 0},
    {"mobile", C::Mobile, 0}, {"keitai", C::Mobile, 0}, {"fax", C::Fax, 0},
    {"email", C::Email, 0}, {"mail", C::Email, 0}, {"url", C::Url, 0},
    {"homepage", C::Url, 0}, {"website", C::Url, 0},
    {"sei", C::Family, 0}, {"lastname", C::Family, 0}, {"familyname", C::Family, 0},
    {"surname", C::Family, 0}, {"lname", C::Family, 0}, {"mei", C::Given, 0},
    {"firstname", C::Given, 0}, {"givenname", C::Given, 0}, {"fname", C::Given, 0},
    {"name", C::FullName, 0}, {"fullname", C::FullName, 0}, {"namae", C::FullName, 0},
    {"shimei", C::FullName, 0},
    {"kana", C::None, Reading}, {"furigana", C::None, Reading}, {"hurigana", C::None, Reading},
    {"yomi", C::None, Reading},
    {"company", C::Company, CompanyWord}, {"kaisha", C::Company, CompanyWord},
    {"organization", C::Company, CompanyWord}, {"busho", C::Department, 0},
    {"dept", C::Department, 0}, {"department", C::Department, 0},
    {"login", C::LoginId, 0}, {"loginid", C::LoginId, 0}, {"userid", C::LoginId, 0},
    {"username", C::LoginId, 0}, {"user", C::LoginId, 0}, {"account", C::LoginId, 0},
    {"password", C::Password, 0}, {"passwd", C::Password, 0}, {"pass", C::Password, 0},
    {"pw", C::Password, 0}, {"pwd", C::Password, 0},
    {"confirm", C::None, Confirm}, {"conf", C::None, Confirm}, {"confirmation", C::None, Confirm},
    {"again", C::None, Confirm}, {"kakunin", C::None, Confirm}, {"retype", C::None, Confirm},
    {"re", C::None, Confirm},
    {"birth", C::NoItem, 0}, {"birthday", C::NoItem, 0}, {"bday", C::NoItem, 0},
    {"birthdate", C::NoItem, 0}, {"gender", C::NoItem, 0}, {"sex", C::NoItem, 0},
    {"age", C::NoItem, 0},
};

const TokenRow* AttributeWord(const QString& word) {
    for (const TokenRow& row : AttributeWords)
        if (word == QLatin1String(row.token)) return &row;
    return nullptr;
}

// zip_code1, lastName, tel[2] → zip code 1, last name, tel 2.
QStringList AttributeParts(const QString& attribute) {
    QStringList parts;
    QString part;
    const auto flush = [&] {
        if (!part.isEmpty()) parts.push_back(AsciiLower(part));
        part.clear();
    };
    for (qsizetype i = 0; i < attribute.size(); ++i) {
        const char16_t c = attribute[i].unicode();
        const bool letter = IsAsciiLetter(c), digit = c >= u'0' && c <= u'9';
        if (!letter && !digit) {
            flush();
            continue;
        }
        if (!part.isEmpty()) {
            const char16_t last = part.back().unicode();
            const bool lastDigit = last >= u'0' && last <= u'9';
            if (digit != lastDigit || (c >= u'A' && c <= u'Z' && last >= u'a' && last <= u'z'))
                flush();
        }
        part += QChar(c);
    }
    flush();
    return parts;
}

} // namespace

Words ScanAttribute(const QString& attribute) {
    Words w;
    const QStringList parts = AttributeParts(attribute);
    Concept last = C::None;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p[0].isDigit()) {
            // tel1, zip2: a part, where the word before is a number's
            if ((last == C::Phone || last == C::Postal || last == C::Mobile || last == C::Fax) &&
                p.size() == 1 && p[0] >= u'1' && p[0] <= u'3')
                w.marks |= p[0] == u'1' ? Part1 : p[0] == u'2' ? Part2 : Part3;
            last = C::None;
            continue;
        }
        const TokenRow* row = nullptr;
        if (i + 1 < parts.size() && (row = AttributeWord(p + parts[i + 1])) != nullptr) ++i;
        else row = AttributeWord(p);
        if (row == nullptr) {
            last = C::None;
            continue;
        }
        if (row->about != C::None) {
            w.concepts |= Bit(row->about);
            if (w.firstWord.isEmpty()) w.firstWord = attribute;
        }
        w.marks |= row->marks;
        last = row->about;
    }
    return w;
}

} // namespace mizuka::fieldrules

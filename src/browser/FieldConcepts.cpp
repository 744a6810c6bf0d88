// How concepts combine (the general ones give way to the specific ones), their names for
// the reasons, and a select of prefectures.

#include <QSet>

#include "browser/FieldRules.h"

namespace mizuka::fieldrules {

using C = Concept;

std::optional<Concept> OneConcept(Concepts s) {
    s &= ~Bit(C::None);
    const auto has = [&s](Concept c) { return (s & Bit(c)) != 0; };
    if (has(C::NoItem)) return C::NoItem;
    if (has(C::Family) && has(C::Given)) s = (s & ~(Bit(C::Family) | Bit(C::Given))) | Bit(C::FullName);
    if (has(C::FullName) && (has(C::Family) || has(C::Given))) s &= ~Bit(C::FullName);
    const Concepts parts = Bit(C::Prefecture) | Bit(C::City) | Bit(C::Town) | Bit(C::Building);
    if (has(C::Address) && (s & parts)) s &= ~Bit(C::Address);
    if (has(C::Phone) && has(C::Mobile)) s &= ~Bit(C::Phone);
    if (has(C::LoginId) && has(C::Email)) s &= ~Bit(C::Email);
    if (s == 0) return C::None;
    if ((s & (s - 1)) != 0) return std::nullopt;
    for (int c = 0; c < int(C::Count); ++c)
        if (s == Bit(Concept(c))) return Concept(c);
    return std::nullopt;
}

std::optional<Concept> Agree(Concept a, Concept b) {
    if (a == b || b == C::None) return a;
    if (a == C::None) return b;
    const auto pair = [&](Concept wide, std::initializer_list<Concept> narrow) -> std::optional<Concept> {
        for (Concept n : narrow) {
            if (a == wide && b == n) return b;
            if (b == wide && a == n) return a;
        }
        return std::nullopt;
    };
    if (auto c = pair(C::Address, {C::Prefecture, C::City, C::Town, C::Building})) return c;
    if (auto c = pair(C::FullName, {C::Family, C::Given})) return c;
    if (auto c = pair(C::Phone, {C::Mobile, C::Fax})) return c;
    if (auto c = pair(C::Email, {C::LoginId, C::EmailLocal, C::EmailDomain})) return c;
    // A customer number the page marks as the login's user name is the login ID.
    if (auto c = pair(C::NoItem, {C::LoginId})) return c;
    if (a == C::NoItem || b == C::NoItem) return C::NoItem;
    return std::nullopt;
}

QString ConceptName(Concept c) {
    switch (c) {
    case C::Postal: return QStringLiteral("郵便番号");
    case C::Prefecture: return QStringLiteral("都道府県");
    case C::City: return QStringLiteral("市区町村");
    case C::Town: return QStringLiteral("番地");
    case C::Building: return QStringLiteral("建物名");
    case C::Address: return QStringLiteral("住所");
    case C::FullName: return QStringLiteral("氏名");
    case C::Family: return QStringLiteral("姓");
    case C::Given: return QStringLiteral("名");
    case C::Email: case C::EmailLocal: case C::EmailDomain: return QStringLiteral("メールアドレス");
    case C::Phone: return QStringLiteral("電話番号");
    case C::Mobile: return QStringLiteral("携帯電話");
    case C::Fax: return QStringLiteral("FAX");
    case C::Url: return QStringLiteral("URL");
    case C::Company: return QStringLiteral("会社名");
    case C::Department: return QStringLiteral("部署名");
    case C::Section: return QStringLiteral("課名");
    case C::LoginId: return QStringLiteral("ID");
    case C::Password: return QStringLiteral("パスワード");
    default: return QString();
    }
}

bool HasPrefectureOptions(const FieldDescriptor& field) {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char16_t* name :
             {u"北海道", u"青森県", u"岩手県", u"宮城県", u"秋田県", u"山形県", u"福島県",
              u"茨城県", u"栃木県", u"群馬県", u"埼玉県", u"千葉県", u"東京都", u"神奈川県",
              u"新潟県", u"富山県", u"石川県", u"福井県", u"山梨県", u"長野県", u"岐阜県",
              u"静岡県", u"愛知県", u"三重県", u"滋賀県", u"京都府", u"大阪府", u"兵庫県",
              u"奈良県", u"和歌山県", u"鳥取県", u"島根県", u"岡山県", u"広島県", u"山口県",
              u"徳島県", u"香川県", u"愛媛県", u"高知県", u"福岡県", u"佐賀県", u"長崎県",
              u"熊本県", u"大分県", u"宮崎県", u"鹿児島県", u"沖縄県"})
            set.insert(QString::fromUtf16(name));
        return set;
    }();
    int found = 0;
    for (const FieldOption& o : field.options)
        if (names.contains(o.text.trimmed())) ++found;
    return found >= 40;
}

} // namespace mizuka::fieldrules

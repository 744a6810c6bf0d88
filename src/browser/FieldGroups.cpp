// The passes over the form after each field has been read by itself: the parts a group
// splits, a reading or a 確認用 beside the field it belongs to, the address's parts.

#include <algorithm>
#include <array>

#include "browser/FieldRules.h"

namespace mizuka::fieldrules {

using C = Concept;

namespace {

// A part the field itself names: by its words or token, else by its pattern or length
// (a 3-digit box of a postal code is the first part).
int OwnPart(const Field& f) {
    if (f.part) return f.part;
    const Pattern& p = f.s.pattern;
    const int digits = p.digitsOnly && p.minDigits == p.maxDigits ? p.maxDigits : f.d->maxlength;
    if (f.about == C::Postal) return digits == 3 ? 1 : digits == 4 ? 2 : 0;
    return 0;
}

void Unknown(Field& f, const QString& why) {
    if (f.unknown.isEmpty()) f.unknown = why;
}

} // namespace

// The parts of the numbers and names a group splits: 〒 3 + 4, the telephone's three,
// 姓 + 名, the e-mail address around its @.
void SplitGroup(std::vector<Field>& fields, int first, int size) {
    std::vector<int> postal, names, emails;
    std::array<std::vector<int>, 3> phones; // Phone, Mobile, Fax
    bool readingNames = false;
    for (int i = first; i < first + size; ++i) {
        const Field& f = fields[i];
        if (!f.unknown.isEmpty()) continue;
        if (f.about == C::Postal) postal.push_back(i);
        if (IsPhone(f.about))
            phones[f.about == C::Phone ? 0 : f.about == C::Mobile ? 1 : 2].push_back(i);
        if (IsName(f.about) && f.reading) readingNames = true;
        if (f.about == C::Email && !f.confirm) emails.push_back(i);
    }
    for (int i = first; i < first + size; ++i) {
        Field& f = fields[i];
        // A box beside a reading's (セイ [ ] [ ]) is the same reading's other part.
        if (f.pendingReading && readingNames) {
            f.pendingReading = false;
            f.about = C::FullName;
        }
        if (f.unknown.isEmpty() && IsName(f.about)) names.push_back(i);
    }

    if (postal.size() == 2) {
        for (int k = 0; k < 2; ++k) {
            Field& f = fields[postal[k]];
            const int own = OwnPart(f);
            if (own != 0 && own != k + 1) {
                for (int j : postal)
                    Unknown(fields[j], QStringLiteral("郵便番号の欄の分け方が分かりません"));
                break;
            }
            f.part = k + 1;
        }
    } else if (postal.size() > 2) {
        for (int j : postal) Unknown(fields[j], QStringLiteral("郵便番号の欄の分け方が分かりません"));
    }

    for (const std::vector<int>& phone : phones) {
        if (phone.size() == 3) {
            for (int k = 0; k < 3; ++k) {
                Field& f = fields[phone[k]];
                if (f.part != 0 && f.part != k + 1) {
                    for (int j : phone)
                        Unknown(fields[j], QStringLiteral("電話番号の欄の分け方が分かりません"));
                    break;
                }
                f.part = k + 1;
            }
        } else if (phone.size() > 1) {
            for (int j : phone) Unknown(fields[j], QStringLiteral("電話番号の欄の分け方が分かりません"));
        }
    }

    // Names by reading: 姓 and 名 of the kanji, セイ and メイ of the reading.
    for (const bool reading : {false, true}) {
        std::vector<int> part;
        for (int i : names)
            if (fields[i].reading == reading) part.push_back(i);
        if (part.size() < 2) continue;
        if (part.size() > 2) {
            for (int i : part)
                if (fields[i].about == C::FullName)
                    Unknown(fields[i], QStringLiteral("名前の欄の分け方が分かりません"));
            continue;
        }
        Field& a = fields[part[0]];
        Field& b = fields[part[1]];
        if (a.about == C::FullName && b.about == C::FullName) {
            a.about = C::Family;
            b.about = C::Given;
        } else if (a.about == C::FullName) {
            a.about = b.about == C::Family ? C::Given : C::Family;
        } else if (b.about == C::FullName) {
            b.about = a.about == C::Family ? C::Given : C::Family;
        } else if (a.about == b.about) {
            Unknown(a, QStringLiteral("名前の欄の分け方が分かりません"));
            Unknown(b, QStringLiteral("名前の欄の分け方が分かりません"));
        }
    }

    if (emails.size() == 2 && fields[first].sideBySide) {
        fields[emails[0]].about = C::EmailLocal;
        fields[emails[1]].about = C::EmailDomain;
    }
}

namespace {

// The fields of the run of names (or addresses) next to `from`, walking by `step`.
std::vector<int> Beside(const std::vector<Field>& fields, int from, int step, bool names) {
    std::vector<int> run;
    for (int i = from; i >= 0 && i < int(fields.size()); i += step) {
        const Field& f = fields[i];
        if (!f.unknown.isEmpty() || f.reading || f.pendingReading) break;
        if (!names && f.about == C::Postal) continue;
        if (names ? !IsName(f.about) : !IsAddress(f.about)) break;
        run.push_back(i);
    }
    if (step < 0) std::reverse(run.begin(), run.end());
    return run;
}

} // namespace

// フリガナ alone: the reading of the name (or address) right before it, else right after.
void PlaceReadings(std::vector<Field>& fields) {
    const int n = int(fields.size());
    for (int first = 0; first < n;) {
        const int size = fields[first].size;
        std::vector<int> pending;
        for (int i = first; i < first + size; ++i)
            if (fields[i].pendingReading) pending.push_back(i);
        if (!pending.empty()) {
            std::vector<int> base;
            bool names = true;
            for (const auto& [from, step] : {std::pair{first - 1, -1}, std::pair{first + size, 1}}) {
                if (!(base = Beside(fields, from, step, true)).empty()) break;
                if (!(base = Beside(fields, from, step, false)).empty()) {
                    names = false;
                    break;
                }
            }
            const std::size_t m = pending.size();
            for (std::size_t k = 0; k < m; ++k) {
                Field& f = fields[pending[k]];
                f.pendingReading = false;
                if (base.empty()) {
                    Unknown(f, QStringLiteral("何のフリガナか分かりません"));
                } else if (m == base.size()) {
                    f.about = fields[base[k]].about;
                } else if (m == 1) {
                    f.about = names ? C::FullName : C::Address;
                } else if (m == 2 && names && base.size() == 1 &&
                           fields[base[0]].about == C::FullName) {
                    f.about = k == 0 ? C::Family : C::Given;
                } else {
                    Unknown(f, QStringLiteral("フリガナの欄の分け方が分かりません"));
                }
            }
        }
        first += size;
    }
}

// 確認用: the twin of the field right before it, of the same concept or of none named.
void PlaceTwins(std::vector<Field>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Field& f = fields[i];
        if (!f.confirm || !f.unknown.isEmpty()) continue;
        const Field* before = i > 0 ? &fields[i - 1] : nullptr;
        const bool same = before != nullptr && before->fillable && before->unknown.isEmpty() &&
                          before->d->type == f.d->type &&
                          (f.about == C::None || f.about == before->about);
        if (same) f.twinOf = int(i - 1);
        else if (f.about == C::None)
            Unknown(f, QStringLiteral("何の確認用の欄か分かりません"));
    }
}

namespace {

QString PartNames(unsigned parts) {
    static const Concept order[] = {C::Prefecture, C::City, C::Town, C::Building};
    QStringList names;
    for (int k = 0; k < 4; ++k)
        if (parts & (1u << k)) names.push_back(ConceptName(order[k]));
    return names.join(u'・');
}

int PartBit(Concept c) {
    return c == C::Prefecture ? 1 : c == C::City ? 2 : c == C::Town ? 4 : c == C::Building ? 8 : 0;
}

} // namespace

// 住所 beside its parts takes what they leave: one left is that part, any other rest has
// no item; with all four beside it, it asks for the whole once more (住所（一括）).
void CoverAddresses(std::vector<Field>& fields) {
    const int n = int(fields.size());
    for (int start = 0; start < n;) {
        const auto inRun = [&](int i) {
            const Field& f = fields[i];
            return f.unknown.isEmpty() && !f.company &&
                   (IsAddress(f.about) || f.about == C::Postal);
        };
        if (!inRun(start)) {
            ++start;
            continue;
        }
        int end = start;
        while (end < n && inRun(end)) ++end;
        for (const bool reading : {false, true}) {
            unsigned claimed = 0, doubled = 0;
            std::vector<int> generic;
            for (int i = start; i < end; ++i) {
                const Field& f = fields[i];
                if (f.reading != reading || f.twinOf >= 0) continue;
                if (f.about == C::Address) generic.push_back(i);
                const unsigned bit = unsigned(PartBit(f.about));
                doubled |= claimed & bit;
                claimed |= bit;
            }
            for (int i = start; i < end; ++i) {
                Field& f = fields[i];
                if (f.reading == reading && (doubled & unsigned(PartBit(f.about))))
                    Unknown(f, ConceptName(f.about) + QStringLiteral("の欄が二つあります"));
            }
            if (generic.size() > 1) {
                for (int i : generic)
                    Unknown(fields[i], QStringLiteral("住所の欄が二つ以上あり、分け方が分かりません"));
                continue;
            }
            if (generic.empty()) continue;
            const unsigned rest = 15u & ~claimed;
            Field& f = fields[generic[0]];
            if (rest == 0 || rest == 15) continue; // none beside it, or all four: the whole
            if ((rest & (rest - 1)) == 0)
                f.about = rest == 1 ? C::Prefecture : rest == 2 ? C::City
                          : rest == 4 ? C::Town : C::Building;
            else
                Unknown(f, Quoted(PartNames(rest)) + QStringLiteral("をまとめた項目はありません"));
        }
        start = end;
    }
}

} // namespace mizuka::fieldrules

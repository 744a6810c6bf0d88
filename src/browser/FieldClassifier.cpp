#include "browser/FieldClassifier.h"

#include <algorithm>
#include <array>

#include "browser/FieldRules.h"

namespace mizuka {

using namespace fieldrules;

namespace {

using C = Concept;

bool IsName(Concept c) {
    return c == C::FullName || c == C::Family || c == C::Given;
}
bool IsAddressPart(Concept c) {
    return c == C::Prefecture || c == C::City || c == C::Town || c == C::Building;
}
bool IsAddress(Concept c) {
    return IsAddressPart(c) || c == C::Address;
}
bool IsPhone(Concept c) {
    return c == C::Phone || c == C::Mobile || c == C::Fax;
}

bool Fillable(const FieldDescriptor& d) {
    if (d.tag == QLatin1String("select") || d.tag == QLatin1String("textarea")) return true;
    if (d.tag != QLatin1String("input")) return false;
    static const std::array<QLatin1String, 8> typed = {
        QLatin1String(""),    QLatin1String("text"),   QLatin1String("email"),
        QLatin1String("tel"), QLatin1String("url"),    QLatin1String("search"),
        QLatin1String("number"), QLatin1String("password")};
    return std::find(typed.begin(), typed.end(), d.type) != typed.end();
}

bool TextLike(const FieldDescriptor& d) {
    return d.tag == QLatin1String("input") && d.type != QLatin1String("password") && Fillable(d);
}

bool HasBox(const FieldDescriptor& d) {
    return d.w > 0 && d.h > 0;
}

// Whether `b` continues the group that `first` begins and `a` (the field before `b`)
// belongs to: boxes side by side in one line, `b` under the same label or under none of
// its own ("-", "@"). Without boxes only a separator or the same label joins.
bool Joins(const FieldDescriptor& first, const FieldDescriptor& a, const FieldDescriptor& b,
           bool& sideBySide) {
    const QString la = first.label.trimmed(), lb = b.label.trimmed();
    const bool sameLabel = !lb.isEmpty() && lb == la;
    if (!sameLabel && !IsSeparatorLabel(lb)) return false;
    if (!HasBox(a) || !HasBox(b)) {
        sideBySide = false;
        return sameLabel || !lb.isEmpty();
    }
    const double h = std::max(a.h, b.h);
    const double ay = a.y + a.h / 2, by = b.y + b.h / 2;
    const double gap = b.x - (a.x + a.w);
    const bool joined = std::abs(ay - by) <= h / 2 && gap >= -1 && gap <= std::max(3 * h, 48.0);
    sideBySide = sideBySide && joined;
    return joined;
}

QString Quoted(const QString& text) {
    return u'「' + text + u'」';
}

// What the field's own words, token, attributes and type say it is.
void Resolve(Field& f) {
    const FieldDescriptor& d = *f.d;
    const Sense& s = f.s;
    if (!f.fillable) {
        f.unknown = QStringLiteral("文字を入れる欄ではありません");
        return;
    }
    const std::optional<Concept> text = OneConcept(s.text.concepts);
    if (!text) {
        f.unknown = Quoted(s.text.conceptWords.join(QStringLiteral("」と「"))) +
                    QStringLiteral("のどれの欄か分かりません");
        return;
    }
    Concept c = *text;
    f.marks = s.text.marks | s.token.marks;
    if (c == C::None && (s.text.marks & CompanyWord)) c = C::Company; // 勤務先 alone
    if (s.token.about != C::None) {
        const std::optional<Concept> both = Agree(c, s.token.about);
        if (!both) {
            f.unknown = Quoted(s.text.firstWord) + QStringLiteral("の欄ですが、autocomplete は ") +
                        s.token.word + QStringLiteral(" です");
            return;
        }
        c = *both;
    }
    if (c == C::None) {
        // Only where the label says nothing: the name and id attributes (zip1, sei_kana).
        const std::optional<Concept> attribute = OneConcept(s.attribute.concepts);
        if (attribute && *attribute != C::None && *attribute != C::NoItem) {
            c = *attribute;
            f.marks |= s.attribute.marks & (Reading | Confirm | PartMarks | CompanyWord);
        } else if (!(f.marks & (Reading | Confirm))) {
            f.marks |= s.attribute.marks & (Reading | Confirm);
        }
    }
    if (c == C::None && d.tag == QLatin1String("select") && HasPrefectureOptions(d))
        c = C::Prefecture;
    // A 確認用 alone repeats the field before it, whatever its type says.
    const bool twin = c == C::None && (f.marks & Confirm);
    if (c == C::None && !twin && d.type == QLatin1String("email")) c = C::Email;
    if (c == C::None && !twin && d.type == QLatin1String("url")) c = C::Url;
    if (c == C::None && d.type == QLatin1String("password")) c = C::Password;
    if (d.type == QLatin1String("password") && c != C::Password && c != C::NoItem) {
        f.unknown = QStringLiteral("伏せ字の欄ですが、") + Quoted(s.text.firstWord) +
                    QStringLiteral("とあります");
        return;
    }
    if (d.type == QLatin1String("email") && c != C::None && c != C::Email && c != C::LoginId &&
        c != C::NoItem) {
        f.unknown = QStringLiteral("メールアドレスの欄ですが、") + Quoted(s.text.firstWord) +
                    QStringLiteral("とあります");
        return;
    }
    f.about = c;
    if (f.marks & Part1) f.part = 1;
    else if (f.marks & Part2) f.part = 2;
    else if (f.marks & Part3) f.part = 3;
    f.confirm = f.marks & Confirm;
    f.company = (f.marks & CompanyWord) || s.token.work || (s.section.marks & CompanyWord);
    const bool kanaExample = s.example && s.example->kana && IsName(c);
    f.reading = (f.marks & Reading) || s.pattern.kana || kanaExample;
    if (c == C::Postal) f.reading = false; // a number has no reading
    if (c == C::NoItem) {
        QString word = s.text.noItemWord;
        if (word.isEmpty()) word = s.token.about == C::NoItem ? s.token.word : s.label;
        f.unknown = Quoted(word) + QStringLiteral("に当たる項目はありません");
        return;
    }
    if (c == C::None) {
        if (f.reading) f.pendingReading = true;
        else if (!f.confirm)
            f.unknown = s.label.isEmpty() ? QStringLiteral("ラベルがなく、何の欄か分かりません")
                                          : Quoted(s.label) + QStringLiteral("が何の欄か分かりません");
    }
}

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

// The site's password goes only into a password field that is not a new one; the ID only
// into the text field right before it.
void PlaceSecrets(std::vector<Field>& fields, std::vector<FieldVerdict>& out) {
    const int n = int(fields.size());
    for (int i = 0; i < n; ++i) {
        const Field& f = fields[i];
        if (f.d->type != QLatin1String("password") || !f.unknown.isEmpty()) continue;
        FieldVerdict& v = out[i];
        if (f.marks & NewSecret) {
            v.reason = QStringLiteral("新しいパスワードの欄には入れません");
        } else if (f.twinOf >= 0 && out[f.twinOf].kind != FieldVerdict::Kind::Password) {
            v.reason = QStringLiteral("確認用の欄ですが、前の欄にパスワードを入れません");
        } else {
            v.kind = FieldVerdict::Kind::Password;
            v.reason.clear();
        }
    }
    int items = 0;
    for (const FieldVerdict& v : out)
        if (v.kind == FieldVerdict::Kind::Item) ++items;
    for (int i = 1; i < n; ++i) {
        if (out[i].kind != FieldVerdict::Kind::Password || fields[i].twinOf >= 0) continue;
        const Field& id = fields[i - 1];
        FieldVerdict& v = out[i - 1];
        if (!TextLike(*id.d) || !id.unknown.isEmpty()) continue;
        // An e-mail address is the login's ID where the form asks for nothing else.
        const bool loginForm = items == (v.kind == FieldVerdict::Kind::Item ? 1 : 0);
        if (id.about == C::LoginId || (id.about == C::Email && !id.confirm && loginForm)) {
            v = FieldVerdict{};
            v.index = id.d->index;
            v.kind = FieldVerdict::Kind::Id;
        }
    }
}

} // namespace

std::vector<FieldVerdict> Classify(const std::vector<FieldDescriptor>& descriptors) {
    const int n = int(descriptors.size());
    std::vector<Field> fields(descriptors.size());
    for (int i = 0; i < n; ++i) {
        Field& f = fields[i];
        f.d = &descriptors[i];
        f.fillable = Fillable(descriptors[i]);
        f.first = i;
    }
    // Groups: runs of fields under one label, side by side.
    for (int i = 0; i < n;) {
        int end = i + 1;
        bool sideBySide = true;
        while (end < n && fields[end - 1].fillable && fields[end].fillable &&
               Joins(descriptors[i], descriptors[end - 1], descriptors[end], sideBySide))
            ++end;
        for (int k = i; k < end; ++k) {
            fields[k].first = i;
            fields[k].size = end - i;
            fields[k].sideBySide = end - i > 1 && sideBySide;
        }
        i = end;
    }
    for (int i = 0; i < n; ++i) {
        Field& f = fields[i];
        const FieldDescriptor& d = descriptors[i];
        // A box without a label of its own takes its group's.
        const bool own = f.first == i || !IsSeparatorLabel(d.label);
        f.s = SenseOf(d, own ? d.label : descriptors[f.first].label);
        if (!own) {
            // The label is the group's: セイ over [ ][ ] names the first box and the whole,
            // 市外局番 only the first.
            Words& w = f.s.text;
            w.marks &= ~PartMarks;
            if (w.concepts & (Bit(C::Family) | Bit(C::Given)))
                w.concepts = (w.concepts & ~(Bit(C::Family) | Bit(C::Given))) | Bit(C::FullName);
        }
        Resolve(f);
    }
    for (int i = 0; i < n; i += fields[i].size)
        if (fields[i].size > 1) SplitGroup(fields, i, fields[i].size);
    PlaceReadings(fields);
    PlaceTwins(fields);
    CoverAddresses(fields);

    std::vector<FieldVerdict> out;
    out.reserve(descriptors.size());
    for (const Field& f : fields) out.push_back(VerdictOf(f));
    for (int i = 0; i < n; ++i)
        if (fields[i].twinOf >= 0 && fields[i].d->type != QLatin1String("password")) {
            out[i] = out[fields[i].twinOf];
            out[i].index = descriptors[i].index;
        }
    PlaceSecrets(fields, out);
    return out;
}

} // namespace mizuka

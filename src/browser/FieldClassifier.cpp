#include "browser/FieldClassifier.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "browser/FieldRules.h"

namespace mizuka {

using namespace fieldrules;

using C = Concept;

namespace {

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

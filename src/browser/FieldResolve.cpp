// What one field is about by itself: its label and placeholder words, its token, and where
// those say nothing, its name and id attributes and its type.

#include "browser/FieldRules.h"

namespace mizuka::fieldrules {

using C = Concept;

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

} // namespace mizuka::fieldrules

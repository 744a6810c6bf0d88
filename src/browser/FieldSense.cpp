// What one field says by itself: the words of its label and placeholder, its section's,
// its autocomplete tokens, its name and id, its pattern and an example of the value.

#include "browser/FieldRules.h"

namespace mizuka::fieldrules {

namespace {

// The example a label carries after 例 ("お名前（例：山田 太郎）" → "例：山田 太郎"), up
// to the bracket it stands in.
QString ExampleIn(const QString& raw) {
    const qsizetype at = raw.indexOf(u'例');
    if (at < 0) return QString();
    QString rest = raw.mid(at);
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u')' || c == u'）' || c == u']' || c == u'】' || c == u'」') return rest.left(i);
    }
    return rest;
}

bool LooksLikeExample(const QString& placeholder) {
    const QString s = placeholder.trimmed();
    return s.startsWith(u'例') || s.startsWith(QStringLiteral("（例")) ||
           s.startsWith(QStringLiteral("(例")) || s.startsWith(QStringLiteral("【例")) ||
           s.startsWith(QLatin1String("e.g."), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("ex."), Qt::CaseInsensitive);
}

} // namespace

bool IsSeparatorLabel(const QString& label) {
    // The unit after the box before (生年月日 [ ]年[ ]月[ ]日).
    const QString unit = label.trimmed();
    if (unit == u"年" || unit == u"月" || unit == u"日") return true;
    for (QChar c : label) {
        if (c.isSpace()) continue;
        switch (c.unicode()) {
        case u'-': case u'－': case u'‐': case u'−': case u'ー': case u'―': case u'~':
        case u'～': case u'〜': case u'(': case u')': case u'（': case u'）': case u'@':
        case u'＠': case u'/': case u'／': case u'・': case u'、': case u',': case u':':
        case u'：': case u'*': case u'＊': case u'※':
            continue;
        default:
            return false;
        }
    }
    return true;
}

Sense SenseOf(const FieldDescriptor& field, const QString& label) {
    Sense s;
    s.label = label.trimmed();
    s.text = ScanWords(MatchText(label));

    // A placeholder names the field ("姓", "市区町村", "半角数字で入力") or shows a value
    // ("山田", "東京都千代田区千代田1-1 〇〇マンション101号室"): its words count as the
    // field's only when they make up most of it.
    if (!field.placeholder.isEmpty()) {
        const Words words = ScanWords(MatchText(field.placeholder));
        const bool example = LooksLikeExample(field.placeholder);
        const bool naming = !example && words.coveredChars * 2 >= words.letterChars;
        if (naming || words.concepts == 0) {
            Words use = words;
            if (!naming) use.concepts = 0, use.conceptWords.clear(), use.firstWord.clear();
            Merge(s.text, use);
            s.placeholderWords = naming && words.concepts != 0;
        } else {
            // An example's hints still count (例：0312345678（ハイフンなし）).
            Words hints = words;
            hints.concepts = 0;
            hints.conceptWords.clear();
            hints.firstWord.clear();
            hints.noItemWord.clear();
            hints.marks &= ~(Reading | CompanyWord | Confirm | NewSecret | PartMarks);
            hints.hintKana = hints.writtenKana = 0;
            Merge(s.text, hints);
        }
        if (!naming) s.example = ScanExample(field.placeholder);
    }
    if (!s.example) {
        const QString inLabel = ExampleIn(label);
        if (!inLabel.isEmpty()) s.example = ScanExample(inLabel);
    }

    if (!field.section.isEmpty()) s.section = ScanWords(MatchText(field.section));
    s.token = ScanToken(field.autocomplete);
    s.attribute = ScanAttribute(field.name);
    if (s.attribute.concepts == 0) s.attribute = ScanAttribute(field.id);
    if (!field.pattern.isEmpty()) s.pattern = ScanPattern(field.pattern);
    return s;
}

} // namespace mizuka::fieldrules

#include "TextForms.h"

#include <memory>
#include <utility>

#include <QtGlobal>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace mizuka {

namespace {

// ICU's transforms, each limited by a set to exactly the characters its conversion is
// about: on their own they also change ¥ £ ￣ ← ■, half-width hangul, ヵ ヶ and more.
constexpr char16_t KatakanaId[] = u"[\\u3041-\\u3094\\u309D\\u309E\\uFF61-\\uFF9F] Hiragana-Katakana";
constexpr char16_t HiraganaId[] = u"[\\u30A1-\\u30F4\\u30FD\\u30FE] Katakana-Hiragana";
// Half-width kana are widened first: Katakana-Hiragana reads ｺｰ as こお.
constexpr char16_t WidenKanaId[] = u"[\\uFF61-\\uFF9F] Halfwidth-Fullwidth";
constexpr char16_t HiraganaToKatakanaId[] = u"[\\u3041-\\u3094] Hiragana-Katakana";
constexpr char16_t NarrowId[] =
    u"[\\uFF01-\\uFF5E\\u3000-\\u3002\\u300C\\u300D\\u30A1-\\u30FC] Fullwidth-Halfwidth";
constexpr char16_t WideId[] = u"[\\u0020-\\u007E\\uFF61-\\uFF9F] Halfwidth-Fullwidth";

std::unique_ptr<icu::Transliterator> Create(const char16_t* id) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse{};
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString(id), UTRANS_FORWARD, parse, status));
    if (U_FAILURE(status)) {
        qWarning("ICU transform %s: %s", qPrintable(QString::fromUtf16(id)), u_errorName(status));
        t.reset();
    }
    return t;
}

// Runs a transform; without one (ICU's data missing) the text stays as it was.
QString Apply(const icu::Transliterator* t, const QString& text) {
    if (t == nullptr || text.isEmpty()) return text;
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()),
                         static_cast<int32_t>(text.size()));
    t->transliterate(u);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// Made on first use, kept for the run.
template <const char16_t* Id> const icu::Transliterator* Transform() {
    static const auto t = Create(Id);
    return t.get();
}

using Pairs = std::initializer_list<std::pair<char16_t, char16_t>>;

QString Replace(QString text, Pairs pairs) {
    for (QChar& c : text)
        for (const auto& [from, to] : pairs)
            if (c.unicode() == from) c = QChar(to);
    return text;
}

// Small ゕ ゖ, which ICU leaves as hiragana.
constexpr Pairs SmallKaKe = {{u'ゕ', u'ヵ'}, {u'ゖ', u'ヶ'}};
// What has no half-width form of its own: the nearest half-width kana, and the
// spacing voiced marks.
constexpr Pairs NoHalfForm = {{u'ヵ', u'ｶ'}, {u'ヶ', u'ｹ'}, {u'ヰ', u'ｲ'}, {u'ヱ', u'ｴ'},
                              {u'ヮ', u'ﾜ'}, {u'゛', u'ﾞ'}, {u'゜', u'ﾟ'}};
// A half-width voiced mark that joins no kana (ｱﾞ, a lone ﾞ) comes out of ICU as a
// combining mark; it stays a mark of its own, as it was, and one code page 932 has.
constexpr Pairs SpacingMarks = {{u'\u3099', u'゛'}, {u'\u309A', u'゜'}};

bool IsDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}
bool IsHyphenOrBlank(QChar c) {
    switch (c.unicode()) {
    case u'-':
    case u'－':
    case u'‐':
    case u'−':
    case u'―':
    case u' ':
    case u'\u3000':
        return true;
    default:
        return false;
    }
}
bool IsLongVowelMark(QChar c) {
    return c == u'ー' || c == u'ｰ';
}

} // namespace

QString ToKatakana(const QString& text) {
    return Replace(Apply(Transform<KatakanaId>(), Replace(text, SmallKaKe)), SpacingMarks);
}

QString ToHiragana(const QString& text) {
    return Replace(Apply(Transform<HiraganaId>(), Apply(Transform<WidenKanaId>(), text)), SpacingMarks);
}

QString ToHalfWidth(const QString& text) {
    const QString katakana = Apply(Transform<HiraganaToKatakanaId>(), Replace(text, SmallKaKe));
    return Apply(Transform<NarrowId>(), Replace(katakana, NoHalfForm));
}

QString ToFullWidth(const QString& text) {
    return Replace(Apply(Transform<WideId>(), text), SpacingMarks);
}

QString WithoutHyphens(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!IsHyphenOrBlank(text[i]) && !IsLongVowelMark(text[i])) {
            out += text[i++];
            continue;
        }
        // A run of hyphens, blanks and long-vowel marks: the marks go only when the run
        // stands between two digits ("090ー1234", "1 ー 2"); "コーポ" keeps its "ー".
        qsizetype end = i;
        while (end < text.size() && (IsHyphenOrBlank(text[end]) || IsLongVowelMark(text[end])))
            ++end;
        const bool betweenDigits = i > 0 && IsDigit(text[i - 1]) && end < text.size() &&
                                   IsDigit(text[end]);
        for (; i < end; ++i)
            if (IsLongVowelMark(text[i]) && !betweenDigits) out += text[i];
    }
    return out;
}

QString ToForm(const QString& text, TextForm form) {
    switch (form) {
    case TextForm::Katakana:
        return ToKatakana(text);
    case TextForm::Hiragana:
        return ToHiragana(text);
    case TextForm::HalfWidth:
        return ToHalfWidth(text);
    case TextForm::FullWidth:
        return ToFullWidth(text);
    case TextForm::NoHyphens:
        return WithoutHyphens(text);
    }
    return text;
}

} // namespace mizuka

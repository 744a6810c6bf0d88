#include "text/TextForms.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace mizuka {

namespace {

// ICU's transforms, each limited by a set to exactly the characters its conversion is
// about: on their own they also change ¥ £ ￣ ← ■, half-width hangul, ヵ ヶ and more.
// The set is pairs of first and last characters. A text with none of them is left as it
// is without ICU: its transforms and their registry cost some 3 MB the first time one is
// made, and most texts (ASCII, kana already in the wanted form) never need one.
struct TransformKind {
    std::u16string_view set;
    const char16_t* name;
};
constexpr TransformKind Katakana{u"\u3041\u3094\u309D\u309E\uFF61\uFF9F", u"Hiragana-Katakana"};
constexpr TransformKind Hiragana{u"\u30A1\u30F4\u30FD\u30FE", u"Katakana-Hiragana"};
// Half-width kana are widened first: Katakana-Hiragana reads ｺｰ as こお.
constexpr TransformKind WidenKana{u"\uFF61\uFF9F", u"Halfwidth-Fullwidth"};
constexpr TransformKind HiraganaToKatakana{u"\u3041\u3094", u"Hiragana-Katakana"};
constexpr TransformKind Narrow{u"\uFF01\uFF5E\u3000\u3002\u300C\u300D\u30A1\u30FC",
                               u"Fullwidth-Halfwidth"};
constexpr char16_t PrintableAscii[] = {0x0020, 0x007E, 0xFF61, 0xFF9F};
constexpr TransformKind Wide{{PrintableAscii, std::size(PrintableAscii)}, u"Halfwidth-Fullwidth"};
constexpr TransformKind NarrowAlnum{u"\uFF01\uFF5E\u3000\u3000", u"Fullwidth-Halfwidth"};

bool Touches(const TransformKind& kind, const QString& text) {
    for (QChar c : text)
        for (std::size_t i = 0; i + 1 < kind.set.size(); i += 2)
            if (c.unicode() >= kind.set[i] && c.unicode() <= kind.set[i + 1]) return true;
    return false;
}

// The ICU id: "[\uXXXX-\uYYYY...] Name".
QString IdOf(const TransformKind& kind) {
    QString id = QStringLiteral("[");
    const auto escaped = [](char16_t c) {
        return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    };
    for (std::size_t i = 0; i + 1 < kind.set.size(); i += 2) {
        id += escaped(kind.set[i]);
        if (kind.set[i + 1] != kind.set[i]) id += u'-' + escaped(kind.set[i + 1]);
    }
    return id + QStringLiteral("] ") + QString::fromUtf16(kind.name);
}

std::unique_ptr<icu::Transliterator> Create(const TransformKind& kind) {
    const QString id = IdOf(kind);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse{};
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString(reinterpret_cast<const UChar*>(id.utf16()), int32_t(id.size())),
        UTRANS_FORWARD, parse, status));
    if (U_FAILURE(status)) {
        qWarning("ICU transform %s: %s", qPrintable(id), u_errorName(status));
        t.reset();
    }
    return t;
}

// Runs a transform, made on first use and kept for the run; without one (ICU's data
// missing) the text stays as it was.
template <const TransformKind& Kind> QString Apply(const QString& text) {
    if (!Touches(Kind, text)) return text;
    static const auto t = Create(Kind);
    if (t == nullptr) return text;
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()),
                         static_cast<int32_t>(text.size()));
    t->transliterate(u);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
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

bool IsHyphen(QChar c) {
    return c != u' ' && c != u'\u3000' && IsHyphenOrBlank(c);
}

// Where a telephone number or postal code is split: its hyphens, and a long-vowel mark
// typed for one between two digits.
QList<qsizetype> HyphenPositions(const QString& text) {
    QList<qsizetype> at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool mark = IsLongVowelMark(text[i]) && i > 0 && IsDigit(text[i - 1]) &&
                          i + 1 < text.size() && IsDigit(text[i + 1]);
        if (IsHyphen(text[i]) || mark) at << i;
    }
    return at;
}

// The ASCII digits of a text, whatever their width.
QString DigitsOf(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out += c;
        else if (c >= u'０' && c <= u'９')
            out += QChar(c.unicode() - u'０' + u'0');
    }
    return out;
}

bool HasKanji(const QString& text) {
    for (QChar c : text)
        if (c.script() == QChar::Script_Han) return true;
    return false;
}

// Family name and given name with the script's blank between them; one alone as it is.
QString JoinName(const QString& family, const QString& given, QChar blank) {
    if (family.isEmpty() || given.isEmpty()) return family + given;
    return family + blank + given;
}

// ---- romaji ----

// Each hiragana's syllable in passport spelling; small ゃゅょ and ぁぃぅぇぉ join the
// syllable before them, っ and ん depend on what follows.
struct Kana {
    char16_t kana;
    const char* romaji;
};
constexpr Kana Syllables[] = {
    {u'あ', "A"},  {u'い', "I"},  {u'う', "U"},   {u'え', "E"},   {u'お', "O"},   {u'か', "KA"},
    {u'き', "KI"}, {u'く', "KU"}, {u'け', "KE"},  {u'こ', "KO"},  {u'が', "GA"},  {u'ぎ', "GI"},
    {u'ぐ', "GU"}, {u'げ', "GE"}, {u'ご', "GO"},  {u'さ', "SA"},  {u'し', "SHI"}, {u'す', "SU"},
    {u'せ', "SE"}, {u'そ', "SO"}, {u'ざ', "ZA"},  {u'じ', "JI"},  {u'ず', "ZU"},  {u'ぜ', "ZE"},
    {u'ぞ', "ZO"}, {u'た', "TA"}, {u'ち', "CHI"}, {u'つ', "TSU"}, {u'て', "TE"},  {u'と', "TO"},
    {u'だ', "DA"}, {u'ぢ', "JI"}, {u'づ', "ZU"},  {u'で', "DE"},  {u'ど', "DO"},  {u'な', "NA"},
    {u'に', "NI"}, {u'ぬ', "NU"}, {u'ね', "NE"},  {u'の', "NO"},  {u'は', "HA"},  {u'ひ', "HI"},
    {u'ふ', "FU"}, {u'へ', "HE"}, {u'ほ', "HO"},  {u'ば', "BA"},  {u'び', "BI"},  {u'ぶ', "BU"},
    {u'べ', "BE"}, {u'ぼ', "BO"}, {u'ぱ', "PA"},  {u'ぴ', "PI"},  {u'ぷ', "PU"},  {u'ぺ', "PE"},
    {u'ぽ', "PO"}, {u'ま', "MA"}, {u'み', "MI"},  {u'む', "MU"},  {u'め', "ME"},  {u'も', "MO"},
    {u'や', "YA"}, {u'ゆ', "YU"}, {u'よ', "YO"},  {u'ら', "RA"},  {u'り', "RI"},  {u'る', "RU"},
    {u'れ', "RE"}, {u'ろ', "RO"}, {u'わ', "WA"},  {u'ゐ', "I"},   {u'ゑ', "E"},   {u'を', "O"},
    {u'ゔ', "VU"}, {u'ゎ', "WA"}, {u'ゕ', "KA"},  {u'ゖ', "KE"},  {u'ヵ', "KA"},  {u'ヶ', "KE"},
    {u'ぁ', "A"},  {u'ぃ', "I"},  {u'ぅ', "U"},   {u'ぇ', "E"},   {u'ぉ', "O"},   {u'ゃ', "YA"},
    {u'ゅ', "YU"}, {u'ょ', "YO"},
};

const char* SyllableOf(QChar c) {
    for (const Kana& k : Syllables)
        if (k.kana == c.unicode()) return k.romaji;
    return nullptr;
}

bool IsSmallY(QChar c) {
    return c == u'ゃ' || c == u'ゅ' || c == u'ょ';
}
bool IsSmallVowel(QChar c) {
    return c == u'ぁ' || c == u'ぃ' || c == u'ぅ' || c == u'ぇ' || c == u'ぉ';
}
bool IsVowel(QChar c) {
    return c == u'A' || c == u'I' || c == u'U' || c == u'E' || c == u'O';
}

// The syllables of a hiragana text, small kana joined: きょ KYO, しゃ SHA, ふぁ FA, てぃ TI.
// "っ", "ん" and " " stand as they are; nullopt for a character with no spelling.
std::optional<QStringList> SyllablesOf(const QString& hiragana) {
    QStringList out;
    for (qsizetype i = 0; i < hiragana.size(); ++i) {
        const QChar c = hiragana[i];
        if (c == u'っ' || c == u'ん') {
            out << QString(c);
            continue;
        }
        if (c == u'ー') continue; // long vowels are not marked
        if (c == u' ' || c == u'\u3000' || c == u'・') {
            if (!out.isEmpty() && out.last() != u' ') out << QStringLiteral(" ");
            continue;
        }
        if (c.unicode() < 0x80 && c.isLetter()) {
            out << QString(c.toUpper());
            continue;
        }
        const char* syllable = SyllableOf(c);
        if (syllable == nullptr) return std::nullopt;
        QString s = QString::fromLatin1(syllable);
        const QChar next = i + 1 < hiragana.size() ? hiragana[i + 1] : QChar();
        if (IsSmallY(next) && s.size() >= 2 && s.endsWith(u'I')) {
            s.chop(1); // KI → K, SHI → SH, JI → J
            const QString y = QString::fromLatin1(SyllableOf(next));
            s += s.endsWith(u'H') || s == u"J" ? y.mid(1) : y; // SHA, CHO, JU; KYA
            ++i;
        } else if (IsSmallVowel(next) && !IsSmallVowel(c)) {
            s.chop(1); // FU → F, TE → T, CHI → CH; U → "", spelt W
            if (s.isEmpty()) s = QStringLiteral("W");
            s += QString::fromLatin1(SyllableOf(next));
            ++i;
        }
        out << s;
    }
    return out;
}

// Whether the syllable `s` (a lone vowel) only lengthens the vowel that `out` ends with.
// A vowel that starts a syllable with the next one stands on its own (いのうえ INOUE), and
// a long vowel takes no third (おおうち OUCHI).
bool LengthensVowel(const QString& s, const QString& out, const QString& next, bool lengthened) {
    const bool pair = (s == u"U" && (out.endsWith(u'O') || out.endsWith(u'U'))) ||
                      (s == u"O" && out.endsWith(u'O'));
    const bool nextStandsAlone = next == u"A" || next == u"I" || next == u"E";
    return pair && !lengthened && !nextStandsAlone;
}

// ---- telephone numbers ----

bool IsParenthesis(QChar c) {
    return c == u'(' || c == u')' || c == u'（' || c == u'）';
}

// A number written for abroad in the form dialled at home: "+81-3-…", "+81 (0)3…" and
// "+81-03-…" are "03…", in the width of the "+".
QString NationalNumber(const QString& text) {
    const QString t = text.trimmed();
    const bool narrow = t.startsWith(u"+81");
    if (!narrow && !t.startsWith(u"＋８１")) return text;
    qsizetype i = 3;
    while (i < t.size() && (IsHyphenOrBlank(t[i]) || t[i] == u'(' || t[i] == u'（'))
        ++i;
    // The trunk zero some write after the country code, often in parentheses.
    if (i < t.size() && (t[i] == u'0' || t[i] == u'０')) ++i;
    if (i < t.size() && (t[i] == u')' || t[i] == u'）')) ++i;
    return QString(narrow ? u'0' : u'０') + t.mid(i);
}

QString WithoutParentheses(QString text) {
    text.removeIf(IsParenthesis);
    return text;
}

} // namespace

QString ToKatakana(const QString& text) {
    return Replace(Apply<Katakana>(Replace(text, SmallKaKe)), SpacingMarks);
}

QString ToHiragana(const QString& text) {
    return Replace(Apply<Hiragana>(Apply<WidenKana>(text)),
                   SpacingMarks);
}

QString ToHalfWidth(const QString& text) {
    const QString katakana = Apply<HiraganaToKatakana>(Replace(text, SmallKaKe));
    return Apply<Narrow>(Replace(katakana, NoHalfForm));
}

QString ToFullWidth(const QString& text) {
    return Replace(Apply<Wide>(text), SpacingMarks);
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
        const bool betweenDigits =
            i > 0 && IsDigit(text[i - 1]) && end < text.size() && IsDigit(text[end]);
        for (; i < end; ++i)
            if (IsLongVowelMark(text[i]) && !betweenDigits) out += text[i];
    }
    return out;
}

QString ToNarrowAlnum(const QString& text) {
    QString out = Apply<NarrowAlnum>(text);
    // Typed for a hyphen between digits ("１２３ー４５"), the mark is one.
    for (qsizetype i = 1; i + 1 < out.size(); ++i)
        if (IsLongVowelMark(out[i]) && IsDigit(out[i - 1]) && IsDigit(out[i + 1])) out[i] = u'-';
    return out;
}

QString ToDigits(const QString& text) {
    QString out = ToNarrowAlnum(WithoutHyphens(text));
    out.remove(u'〒');
    return out;
}

QString ToRomaji(const QString& kana) {
    const std::optional<QStringList> syllables = SyllablesOf(ToHiragana(ToNarrowAlnum(kana)));
    if (!syllables) return {};
    QString out;
    bool lengthened = false; // the last vowel written took a second one
    for (qsizetype i = 0; i < syllables->size(); ++i) {
        const QString& s = syllables->at(i);
        const QString next = i + 1 < syllables->size() ? syllables->at(i + 1) : QString();
        if (s == u"っ") {
            // The next consonant doubled, CH as TCH; before a vowel or at the end, nothing.
            if (next.startsWith(u"CH"))
                out += u'T';
            else if (!next.isEmpty() && !IsVowel(next[0]) && next[0].isLetter())
                out += next[0];
        } else if (s == u"ん") {
            out += next.startsWith(u'B') || next.startsWith(u'M') || next.startsWith(u'P') ? u'M'
                                                                                           : u'N';
        } else if (LengthensVowel(s, out, next, lengthened)) {
            lengthened = true; // OU, OO and UU are one long vowel, written without a mark
            continue;
        } else {
            out += s;
        }
        lengthened = false;
    }
    return out.trimmed();
}

qsizetype NonRomajiAt(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (!letter && c != u' ' && c != u'-' && c != u'\'') return i;
    }
    return -1;
}

std::pair<QString, QString> PostalParts(const QString& text) {
    const QList<qsizetype> hyphens = HyphenPositions(text);
    if (!hyphens.isEmpty())
        return {DigitsOf(text.left(hyphens[0])), DigitsOf(text.mid(hyphens[0] + 1))};
    const QString digits = DigitsOf(text);
    return {digits.left(3), digits.mid(3)};
}

std::optional<std::array<QString, 3>> PhoneParts(const QString& text) {
    const QString number = NationalNumber(text);
    QList<qsizetype> cuts = HyphenPositions(number);
    for (qsizetype i = 0; i < number.size(); ++i)
        if (IsParenthesis(number[i])) cuts << i;
    std::sort(cuts.begin(), cuts.end());
    cuts << number.size();
    // The groups of digits between the cuts; "(03)" and ")-" leave empty ones between.
    QStringList groups;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        const QString digits = DigitsOf(number.mid(from, cut - from));
        if (!digits.isEmpty()) groups << digits;
        from = cut + 1;
    }
    if (groups.size() != 3) return std::nullopt;
    return std::array<QString, 3>{groups[0], groups[1], groups[2]};
}

QString PhoneWithoutHyphens(const QString& text) {
    return WithoutHyphens(WithoutParentheses(NationalNumber(text)));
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
    case TextForm::NarrowAlnum:
        return ToNarrowAlnum(text);
    case TextForm::Digits:
        return ToDigits(text);
    case TextForm::Romaji:
        return ToRomaji(text);
    case TextForm::AsIs:
        return text;
    case TextForm::Spaced:
    case TextForm::FirstPart:
    case TextForm::SecondPart:
    case TextForm::ThirdPart:
        break;
    }
    return {};
}

namespace {

bool HasReading(ItemKind kind) {
    return kind == ItemKind::Address || kind == ItemKind::Family || kind == ItemKind::Given ||
           kind == ItemKind::FullName;
}

// The owner's spelling when there is one, else the reading's. A spelling that is none
// gives nothing rather than the reading's: the owner meant another.
QString RomajiOf(const QString& own, const QString& reading) {
    const QString spelling = own.trimmed();
    if (spelling.isEmpty()) return ToRomaji(reading);
    return NonRomajiAt(spelling) < 0 ? spelling.toUpper() : QString();
}

bool IsKanaForm(TextForm form) {
    return form == TextForm::Katakana || form == TextForm::Hiragana || form == TextForm::HalfWidth;
}

} // namespace

bool Offers(const CopyItem& item, TextForm form) {
    const bool numbered = item.kind == ItemKind::Postal || item.kind == ItemKind::Phone;
    switch (form) {
    case TextForm::Katakana:
    case TextForm::Hiragana:
    case TextForm::HalfWidth:
    case TextForm::FullWidth:
    case TextForm::NoHyphens:
    case TextForm::NarrowAlnum:
    case TextForm::AsIs:
        return true;
    case TextForm::Spaced:
        return item.kind == ItemKind::FullName;
    case TextForm::FirstPart:
    case TextForm::SecondPart:
        return item.kind == ItemKind::Postal ||
               (item.kind == ItemKind::Phone && PhoneParts(item.text).has_value());
    case TextForm::ThirdPart:
        return item.kind == ItemKind::Phone && PhoneParts(item.text).has_value();
    case TextForm::Digits:
        return numbered;
    case TextForm::Romaji:
        return item.kind == ItemKind::Family || item.kind == ItemKind::Given ||
               item.kind == ItemKind::FullName;
    }
    return false;
}

QString Convert(const CopyItem& item, TextForm form) {
    if (!Offers(item, form)) return {};
    switch (form) {
    case TextForm::Spaced:
        return JoinName(item.family, item.given, item.script == Script::Katakana ? u' ' : u'\u3000');
    case TextForm::FirstPart:
    case TextForm::SecondPart:
    case TextForm::ThirdPart: {
        const int part = form == TextForm::FirstPart ? 0 : form == TextForm::SecondPart ? 1 : 2;
        if (item.kind == ItemKind::Postal) {
            const auto [first, second] = PostalParts(item.text);
            return part == 0 ? first : second;
        }
        return (*PhoneParts(item.text))[part];
    }
    case TextForm::Romaji: {
        if (item.kind != ItemKind::FullName) return RomajiOf(item.romaji, item.reading);
        // A name in romaji has both parts: a family name alone would pass for the whole.
        const QString family = RomajiOf(item.familyRomaji, item.familyReading);
        const QString given = RomajiOf(item.givenRomaji, item.givenReading);
        if (family.isEmpty() || given.isEmpty()) return {};
        return family + u' ' + given;
    }
    case TextForm::NoHyphens:
        if (item.kind == ItemKind::Phone) return PhoneWithoutHyphens(item.text);
        break;
    case TextForm::Digits:
        if (item.kind == ItemKind::Phone) return ToDigits(PhoneWithoutHyphens(item.text));
        break;
    default:
        break;
    }
    if (item.script == Script::Zenkaku && HasReading(item.kind) && IsKanaForm(form)) {
        // Kanji have no kana of their own: the reading is converted. Without a reading,
        // text with no kanji is its own reading; text with kanji gives nothing.
        if (!item.reading.isEmpty()) return ToForm(item.reading, form);
        return HasKanji(item.text) ? QString() : ToForm(item.text, form);
    }
    return ToForm(item.text, form);
}

} // namespace mizuka

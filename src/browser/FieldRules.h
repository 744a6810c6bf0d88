#pragma once
// The classifier's tables and what it reads out of one field, shared by its files
// (FieldWords.cpp: the label words; FieldTokens.cpp: autocomplete tokens and attribute
// names; FieldPatterns.cpp: patterns and examples; FieldConcepts.cpp: how concepts
// combine; FieldSense.cpp: one field's texts; FieldForms.cpp: the verdict's item, script
// and conversion; FieldClassifier.cpp: the form as a whole). Not an interface
// of the library: only FieldClassifier.h is.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "browser/FieldDescriptor.h"

namespace mizuka::fieldrules {

// What a field is about, before the profile's items: several concepts may end on one
// item (a company's telephone), one concept on several (a name's parts).
enum class Concept : std::uint8_t {
    None,
    Postal, Prefecture, City, Town, Building, Address, // Address: the whole, or the rest
    FullName, Family, Given,
    Email, EmailLocal, EmailDomain,
    Phone, Mobile, Fax, Url,
    Company, Department, Section,
    LoginId, Password,
    NoItem, // something the profile has no item for (生年月日): the word is the reason
    Count,
};
using Concepts = std::uint32_t; // a set, bit (1 << Concept)
constexpr Concepts Bit(Concept c) {
    return Concepts(1) << static_cast<int>(c);
}

// What a word or a pattern says besides its concept.
enum Mark : std::uint32_t {
    Reading = 1u << 0,     // the field takes the reading (フリガナ, セイ, 全角カナ)
    KanaHira = 1u << 1,    // hiragana asked for
    KanaFull = 1u << 2,    // full-width katakana asked for
    KanaHalf = 1u << 3,    // half-width katakana asked for
    KanaWritten = 1u << 4, // the kana mark only says how the word is written (フリガナ, ﾌﾘｶﾞﾅ)
    CompanyWord = 1u << 5, // 勤務先, 会社: the company's item
    Confirm = 1u << 6,     // 確認用: the twin of the field before
    NewSecret = 1u << 7,   // a new password (registration, change)
    HalfHint = 1u << 8,    // 半角: on a name or an address, half-width katakana
    NarrowHint = 1u << 9,  // 半角数字, 半角英数: letters and digits in ASCII
    FullHint = 1u << 10,   // 全角
    NoHyphen = 1u << 11,   // ハイフンなし
    WithHyphen = 1u << 12, // ハイフンあり, an example with hyphens
    Spaced = 1u << 13,     // a blank between family and given name
    NoSpace = 1u << 14,    // スペースなし
    Romaji = 1u << 15,     // 半角英字, ローマ字
    Part1 = 1u << 16,      // 市外局番, 前3桁
    Part2 = 1u << 17,
    Part3 = 1u << 18,
    Neutral = 1u << 19,    // a word that only keeps a shorter one from matching (名称)
    KanaHint = 1u << 20,   // the kana mark is a demand (全角カナで), not a label's writing
};
constexpr std::uint32_t KanaMarks = KanaHira | KanaFull | KanaHalf;
constexpr std::uint32_t PartMarks = Part1 | Part2 | Part3;

// What the words of one text say.
struct Words {
    Concepts concepts = 0;
    std::uint32_t marks = 0;
    std::uint32_t hintKana = 0;    // the first kana a hint asks for (全角カナ, ひらがな)
    std::uint32_t writtenKana = 0; // the first kana a word is written in (ﾌﾘｶﾞﾅ)
    QString firstWord;             // the first word with a concept, for the reasons
    QString noItemWord;            // the first word of a NoItem concept
    QStringList conceptWords;      // every word with a concept, for a conflict's reason
    int coveredChars = 0;          // characters inside words, for telling a placeholder's
    int letterChars = 0;           // words from an example of the value
};

// Characters, as the rules tell them apart.
inline bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool IsKanji(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == u'々';
}
// Katakana of both widths, and the long-vowel mark.
inline bool IsKatakana(char16_t c) {
    return (c >= 0x30A1 && c <= 0x30FA) || c == u'ー' || (c >= 0xFF66 && c <= 0xFF9F);
}
inline bool IsHiragana(char16_t c) {
    return c >= 0x3041 && c <= 0x3096;
}
// ASCII letters in lower case; every other character as it is.
inline QString AsciiLower(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 0x20);
    return text;
}

// The label, placeholder and section texts as the words are matched: full-width ASCII
// narrowed, ASCII letters in lower case, blanks as one space.
QString MatchText(const QString& text);
// The words of a MatchText. What follows a 例 (up to the bracket it stands in) is an
// example of the value and is skipped: 例：〇〇マンション says nothing about the field.
Words ScanWords(const QString& matchText);
void Merge(Words& into, const Words& from);

// An autocomplete attribute's tokens.
struct Token {
    Concept about = Concept::None;
    std::uint32_t marks = 0; // parts, NewSecret
    bool work = false;       // "work": the company's
    QString word;            // the token, for the reasons
};
Token ScanToken(const QString& autocomplete);

// A name or id attribute's words (zip1, sei_kana, tel[2]).
Words ScanAttribute(const QString& attribute);

// What a pattern attribute demands.
struct Pattern {
    std::uint32_t kana = 0; // one of KanaMarks
    bool romaji = false;
    bool digitsOnly = false;   // only digits (and hyphens): the numbers below apply
    int minDigits = 0, maxDigits = 0; // maxDigits -1: unbounded
    bool hyphen = false;       // a hyphen it requires
};
Pattern ScanPattern(const QString& pattern);

// What an example of the value shows (a placeholder, the text after 例 in a label).
struct Example {
    std::uint32_t kana = 0; // the kana it is written in, if only kana
    bool spaced = false;    // two words with a blank between
    bool romaji = false;    // ASCII letters only
    bool fullDigits = false;
    int digits = 0;         // digits in it, when it is a number
    bool number = false;    // digits, hyphens, parentheses and blanks only
    bool hyphen = false;
};
Example ScanExample(const QString& rawText);

// Everything one field says by itself.
struct Sense {
    Words text;        // label and placeholder words
    Words section;     // the section heading's words (for CompanyWord)
    Words attribute;   // name, then id
    Token token;
    Pattern pattern;
    std::optional<Example> example;
    bool placeholderWords = false; // the placeholder named the field, not an example
    QString label;     // trimmed, for the reasons
};
// `label` replaces the field's own (a group's member takes its first member's label).
Sense SenseOf(const FieldDescriptor& field, const QString& label);

// Whether a label only separates boxes ("-", "@", "（", "～", the 年 of a date) or is empty.
bool IsSeparatorLabel(const QString& label);

// The one concept of a set, after the general ones give way to the specific ones
// (住所 + 番地 → 番地, 氏名 + 姓 → 姓, 電話 + 携帯 → 携帯); None for an empty set, and
// nothing when two remain.
std::optional<Concept> OneConcept(Concepts concepts);
// Whether `a` and `b` can name the same field, and the narrower one.
std::optional<Concept> Agree(Concept a, Concept b);

// The concept's name for a reason ("郵便番号").
QString ConceptName(Concept about);

// A prefecture select: its options name prefectures.
bool HasPrefectureOptions(const FieldDescriptor& field);

inline bool IsName(Concept c) {
    return c == Concept::FullName || c == Concept::Family || c == Concept::Given;
}
inline bool IsAddressPart(Concept c) {
    return c == Concept::Prefecture || c == Concept::City || c == Concept::Town ||
           c == Concept::Building;
}
inline bool IsAddress(Concept c) {
    return IsAddressPart(c) || c == Concept::Address;
}
inline bool IsPhone(Concept c) {
    return c == Concept::Phone || c == Concept::Mobile || c == Concept::Fax;
}

// A word as the reasons quote it: 「生年月日」.
inline QString Quoted(const QString& text) {
    return u'「' + text + u'」';
}

// A field as the classifier's passes see it (FieldClassifier.cpp), and what they have
// made of it so far.
struct Field {
    const FieldDescriptor* d = nullptr;
    Sense s;
    int first = 0;           // the first field of its group (its own index when alone)
    int size = 1;            // the group's fields
    bool sideBySide = false; // the group's boxes stand in one line
    bool fillable = true;    // takes typed text or a select's option
    Concept about = Concept::None;
    std::uint32_t marks = 0; // the label's, placeholder's, token's (and the attributes')
    int part = 0;            // 1-3: a number's part
    bool reading = false;    // the reading, not the kanji
    bool company = false;    // the company's item
    bool confirm = false;    // 確認用
    bool pendingReading = false; // フリガナ alone: of the name or the address beside it
    int twinOf = -1;         // 確認用: the field it repeats
    QString unknown;         // decided unknown: why
};

// The passes, in their order (FieldResolve.cpp, FieldGroups.cpp). What the field says by
// itself: its concept, its marks, or why it is unknown.
void Resolve(Field& field);
// The parts of the numbers and names the group of `size` fields from `first` splits:
// 〒 3 + 4, the telephone's three, 姓 + 名, the e-mail address around its @.
void SplitGroup(std::vector<Field>& fields, int first, int size);
// フリガナ alone: the reading of the name (or address) right before it, else right after.
void PlaceReadings(std::vector<Field>& fields);
// 確認用: the twin of the field right before it.
void PlaceTwins(std::vector<Field>& fields);
// 住所 beside its parts takes what they leave.
void CoverAddresses(std::vector<Field>& fields);

// The verdict for one field once the form's passes are done (FieldForms.cpp): the item,
// the script and the conversion the copy menu would give for what the field asks.
FieldVerdict VerdictOf(const Field& field);

} // namespace mizuka::fieldrules

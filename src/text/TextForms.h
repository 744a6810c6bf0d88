#pragma once
// The shapes in which web forms ask for an item: katakana, hiragana, half width, full
// width, numbers without hyphens, a name with a blank, the parts of a postal code or a
// telephone number, narrow letters and digits, and romaji. Plain functions on Unicode
// text, used between an edit and the clipboard; no widgets.

#include <array>
#include <optional>
#include <utility>

#include <QString>

#include "core/Script.h"

namespace mizuka {

enum class TextForm {
    Katakana,  // kana to full-width katakana
    Hiragana,  // kana to hiragana
    HalfWidth, // full-width ASCII, ideographic space and kana to half width
    FullWidth, // ASCII and half-width katakana to full width
    NoHyphens, // hyphens and blanks removed, "ー" only between digits
    // The entries below the menu's separator; they depend on the item (CopyItem).
    Spaced,      // 名前: family name, a blank, given name
    FirstPart,   // 〒: the first three digits; telephone: the area code
    SecondPart,  // 〒: the last four digits; telephone: the exchange
    ThirdPart,   // telephone: the subscriber number
    NarrowAlnum, // letters, digits, signs and the space to ASCII; kana kept
    Digits,      // ASCII digits, no hyphens or blanks (and no 〒 mark)
    Romaji,      // the furigana reading in passport spelling, capitals
    AsIs,        // what a left click copies
};

// Hiragana and half-width katakana become full-width katakana (ｶﾞ → ガ, ﾊﾟ → パ);
// everything else is left as it is.
QString ToKatakana(const QString& text);
// Katakana of both widths become hiragana (ヴ, ｳﾞ → ゔ); ヵ ヶ, which mostly stand for
// kanji (霞ヶ関, 一ヵ月), and ヷ–ヺ, which have no hiragana, are left as they are.
QString ToHiragana(const QString& text);
// Full-width ASCII → ASCII, ideographic space → space, kana of both kinds → half-width
// katakana (が → ｶﾞ, ー → ｰ, 「」。、・ → ｢｣｡､･; ヵ ヶ ヰ ヱ ヮ → ｶ ｹ ｲ ｴ ﾜ); kanji and
// every other character, ￥ and ￣ included, are left as they are.
QString ToHalfWidth(const QString& text);
// ASCII → full width (space → ideographic space, "-" → "－"), half-width katakana →
// full-width katakana with the voiced marks joined; everything else is left.
QString ToFullWidth(const QString& text);
// Removes "-", "－", "‐", "−", "―", space and ideographic space, and "ー"/"ｰ" where they
// stand between two digits ("０９０ー１２３４" → "０９０１２３４", "コーポ" stays).
QString WithoutHyphens(const QString& text);

// Full-width letters, digits and signs and the ideographic space → ASCII, and "ー"/"ｰ"
// between two digits → "-"; kana, kanji and the rest as they are (コーポ桜１０１号室 →
// コーポ桜101号室, １２３ー４５ → 123-45).
QString ToNarrowAlnum(const QString& text);
// Hyphens and blanks removed, letters and digits narrowed, a 〒 mark dropped
// (〒１５０－０００１ → 1500001).
QString ToDigits(const QString& text);
// Kana (either script, either width) in passport Hepburn, capitals: long vowels unmarked
// (さとう SATO, おおの ONO) where the kana can show one, so not before a vowel that starts
// a syllable with it (いのうえ INOUE) nor twice (おおうち OUCHI); ん before b/m/p as M, っ
// doubling (っち → TCH). ASCII letters are kept in capitals and blanks become one space;
// any other character (a kanji, a digit) gives an empty result, since no spelling of it
// exists.
QString ToRomaji(const QString& kana);
// Where `text` holds the first character that an owner's romaji may not (anything but
// ASCII letters, the space, "-" and "'"); -1 when there is none.
qsizetype NonRomajiAt(const QString& text);
// 〒 in two parts of ASCII digits: split at the first hyphen of either width, or after
// the third digit when there is none.
std::pair<QString, QString> PostalParts(const QString& text);
// A telephone number in three parts of ASCII digits, split at its hyphens and
// parentheses (03-1234-5678, 03(1234)5678, (03)1234-5678), a leading +81 read as 0
// (+81-3-1234-5678 → 03); nothing when it does not make exactly three groups.
std::optional<std::array<QString, 3>> PhoneParts(const QString& text);
// A telephone number as ハイフンなし copies it: no hyphens, blanks or parentheses, and
// +81 as 0 (+81-3-1234-5678 → 0312345678); the digits keep their width.
QString PhoneWithoutHyphens(const QString& text);

// The conversions that need only the text: the first five, NarrowAlnum, Digits, Romaji
// and AsIs. The others give an empty text here; they go through Convert.
QString ToForm(const QString& text, TextForm form);

// What a copy button's item is, as far as the conversions care.
enum class ItemKind {
    Other,  // e-mail, home page, free item, company names
    Postal, // 〒
    Phone,  // 電話, 携帯, the company's 電話 and FAX
    Address, // 都道府県, 区・市, 町～, ﾏﾝｼｮﾝ名, 全住所: a reading on the furigana page
    Family,   // 氏
    Given,    // 名
    FullName, // 名前
};

// One copy button's item in one script, with the texts its conversions read.
struct CopyItem {
    ItemKind kind = ItemKind::Other;
    Script script = Script::Zenkaku;
    QString text;          // what a left click copies
    QString reading;       // the same item on the furigana page (items with a reading)
    QString family, given; // 名前: 氏 and 名 in the same script
    QString familyReading, givenReading; // 名前: 氏 and 名 on the furigana page
    // Initialised here, so that an item given without them is complete without a warning.
    QString romaji{};                      // 氏, 名: the owner's own spelling, if any
    QString familyRomaji{}, givenRomaji{}; // 名前: the owner's spellings of 氏 and 名
};

// Whether the copy menu offers `form` for this item: the first five and 英数字を半角
// everywhere, the others only on the items they are about (telephone parts only when
// the number has two hyphens).
bool Offers(const CopyItem& item, TextForm form);
// What `form` copies for the item; empty when it is not offered or has nothing to copy.
// In the 全角 script the kana forms of an item with a reading convert the reading.
// Romaji is the owner's spelling where set, else the reading's; 名前 needs both parts.
// On a telephone number ハイフンなし and 半角・ハイフンなし also drop parentheses and
// read +81 as 0.
QString Convert(const CopyItem& item, TextForm form);

} // namespace mizuka

#pragma once
// The shapes in which web forms ask for an item: katakana, hiragana, half width, full
// width, and numbers without hyphens. Plain functions on Unicode text, used between an
// edit and the clipboard; no widgets.

#include <QString>

namespace mizuka {

enum class TextForm {
    Katakana,  // kana to full-width katakana
    Hiragana,  // kana to hiragana
    HalfWidth, // full-width ASCII, ideographic space and kana to half width
    FullWidth, // ASCII and half-width katakana to full width
    NoHyphens, // hyphens and blanks removed, "ー" only between digits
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

QString ToForm(const QString& text, TextForm form);

} // namespace mizuka

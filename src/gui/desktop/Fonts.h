#pragma once
// The Japanese Windows faces the windows name, and stand-ins for them, so that Japanese
// glyph shapes are drawn (never Chinese ones) where those faces are missing.

#include <QFont>

namespace mizuka {

// Registers the substitutes for "ＭＳ Ｐゴシック" (proportional) and "ＭＳ ゴシック"
// (fixed pitch). Call once, after the application object exists.
void RegisterFontSubstitutes();

// "ＭＳ Ｐゴシック" at `pixels` pixels; where that face is missing, its first installed
// stand-in, named as such.
QFont ProportionalFont(int pixels);
// The bar's face, the proportional one at 12 pixels: the windows, their menus and the
// fill window's hints all use it.
QFont BarFont();
// "ＭＳ ゴシック" at `pixels` pixels, or its first installed stand-in.
QFont FixedFont(int pixels);

} // namespace mizuka

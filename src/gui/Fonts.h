#pragma once
// Stand-ins for the Japanese Windows faces the windows name, so that Japanese glyph
// shapes are drawn (never Chinese ones) where those faces are missing.

namespace mizuka {

// Registers the substitutes for "ＭＳ Ｐゴシック" (proportional) and "ＭＳ ゴシック"
// (fixed pitch). Call once, after the application object exists.
void RegisterFontSubstitutes();

} // namespace mizuka

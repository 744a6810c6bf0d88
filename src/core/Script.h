#pragma once
// The script switch's three scripts, as the profile's pages name them: 全角 (full width),
// 振り (furigana) and ｶﾀｶﾅ (half-width katakana). The switch itself counts them 1 to 3.

namespace mizuka {

enum class Script { Zenkaku = 1, Furigana = 2, Katakana = 3 };

} // namespace mizuka

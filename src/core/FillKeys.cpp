#include "core/FillKeys.h"

#include "core/AnsiStrings.h"

namespace mizuka {

namespace {

// X keysyms (X11/keysymdef.h).
constexpr std::uint32_t ControlL = 0xffe3, ShiftL = 0xffe1;

constexpr FillKeyRow Rows[] = {
    {FillKey::Paste, "Ctrl+V", {}, 0x0076 /* v */, ControlL, false},
    {FillKey::TerminalPaste, "Shift+Insert", {}, 0xff63 /* Insert */, ShiftL, false},
    {FillKey::Tab, "Tab", "TAB", 0xff09, 0, false},
    {FillKey::Enter, "Enter", "ENTER", 0xff0d /* Return */, 0, true},
};

} // namespace

std::span<const FillKeyRow> FillKeys() {
    return Rows;
}

const FillKeyRow& FillKeyOf(FillKey key) {
    for (const FillKeyRow& row : Rows)
        if (row.key == key) return row;
    return Rows[0];
}

const FillKeyRow* FillKeyNamed(std::string_view word) {
    const std::string upper = AnsiUpperAscii(word);
    for (const FillKeyRow& row : Rows)
        if (!row.word.empty() && row.word == upper) return &row;
    return nullptr;
}

std::string FillKeyStep(const FillKeyRow& row, bool bang) {
    return "{" + std::string(row.word) + (bang ? "!}" : "}");
}

} // namespace mizuka

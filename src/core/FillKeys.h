#pragma once
// The keys a fill sends, one row each: the word a step writes for it, the key as X names it
// (an X keysym; the desktop portal takes the same ones) and the modifier held while it is
// pressed. The step parser and its messages, the sequence editor, both key senders and the
// check of shortcuts all read this table, so a new key is one row.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mizuka {

enum class FillKey { Paste, TerminalPaste, Tab, Enter };

struct FillKeyRow {
    FillKey key;
    std::string_view name;  // as messages name it: "Ctrl+V"
    std::string_view word;  // in a step, braced: "TAB" is {TAB}; empty for a key no step writes
    std::uint32_t keysym;   // the key
    std::uint32_t modifier; // the keysym of the modifier held with it (Control_L), 0 for none
    // Sends the form: only as the last step, and right after {PASS} only as {WORD!}, so
    // that a login is submitted only on purpose.
    bool submits;
};

// Every row, the two paste keys first.
std::span<const FillKeyRow> FillKeys();
const FillKeyRow& FillKeyOf(FillKey key);
// The row whose word is `word` (ASCII case ignored); nullptr for none.
const FillKeyRow* FillKeyNamed(std::string_view word);
// A key's step as written: "{TAB}"; with `bang` "{ENTER!}".
std::string FillKeyStep(const FillKeyRow& row, bool bang = false);

} // namespace mizuka

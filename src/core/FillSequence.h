#pragma once
// Fill sequences (入力手順): named lists of steps that paste the user's items, field after
// field, into another window. They are kept in the profile's section "[入力手順]", one key
// per sequence, the steps written as one line:
//
//     会員登録=名前:全角,{TAB},名前:振り:全角カタカナ,{TAB},〒:全角:半角,{TAB},全住所:全角
//
// Steps are separated by ","; blanks around a step are ignored. A step is
//   - a copy item: the item's name (FillItems(), the copy buttons' captions), for the
//     nine items that follow the script switch ":" and the script (全角, 振り, ｶﾀｶﾅ), then
//     optionally ":" and a conversion of the copy menu (its caption without the key);
//   - {ID} or {PASS}: the looked-up site's ID or password;
//   - a key of FillKeys() by its word: {TAB}; {ENTER}, only as the last step and not right
//     after {PASS}; {ENTER!}, the same also right after {PASS} (the sequence then submits
//     a login on purpose);
//   - {WAIT=ms}: a pause of 1 to 10000 milliseconds.
// Braced words ignore ASCII case. Texts are code-page-932 bytes.
//
// A sequence's shortcut, a key combination the program takes for the whole desktop, is
// kept in the section "[入力手順のショートカット]" under the sequence's name, as the
// toolkit's portable text ("Ctrl+Alt+J"); a section of its own, so that versions that
// know sequences but not shortcuts never read it as a sequence.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FillKeys.h"
#include "core/NativePath.h"
#include "core/Script.h"

namespace mizuka {

// One copy item: the caption that names it in a step, and whether it follows the script.
struct FillItem {
    std::string name;
    bool scripted;
};
inline constexpr int FillItemCount = 23;
// The items in the order of the main bar's copy buttons: the nine that follow the
// script (〒 … 名前), then contact and company.
const std::vector<FillItem>& FillItems();

struct FillStep {
    enum class Kind { Copy, Id, Pass, Key, Wait };
    Kind kind = Kind::Key;
    int item = 0;                     // Copy: index into FillItems()
    Script script = Script::Zenkaku;  // Copy (全角 for the fixed items)
    std::string form;                 // Copy: a conversion's name, empty for the item as it is
    FillKey key = FillKey::Tab;       // Key
    int waitMs = 0;                   // Wait
    bool afterPass = false; // a key that submits: written {ENTER!}, allowed right after {PASS}

    bool operator==(const FillStep&) const = default;
};

struct FillSequence {
    std::string name;
    std::vector<FillStep> steps;
    std::string shortcut; // empty: none

    bool operator==(const FillSequence&) const = default;
};

inline constexpr int MaxWaitMs = 10000;

// The profile's section names, "入力手順" and "入力手順のショートカット".
const std::string& FillSection();
const std::string& FillShortcutSection();

// The names of the script switch's three scripts: 全角, 振り, ｶﾀｶﾅ (index 0 is script 1).
const std::vector<std::string>& ScriptNames();
const std::string& ScriptName(Script script);
// The index in FillItems() of the item of this caption (code page 932); -1 for none.
int FillItemNamed(std::string_view name);

// Reads one sequence's steps. `forms` are the conversions' names a copy item may name.
// On a fault gives no sequence and sets `error` to the reason, naming the step.
std::optional<FillSequence> ParseFillSequence(std::string_view name, std::string_view steps,
                                              const std::vector<std::string>& forms,
                                              std::string& error);
// The line that ParseFillSequence reads back as `sequence`.
std::string FormatFillSteps(const FillSequence& sequence);
// Why a name cannot name a sequence (it must be one INI key), or empty when it can.
std::string FillNameFault(std::string_view name);

// The two sequences offered while the profile holds none: 会員登録 and ログイン.
std::vector<FillSequence> BuiltInFillSequences();

struct FillSequences {
    std::vector<FillSequence> sequences; // file order; the built-ins when none is kept
    std::vector<std::string> errors;     // one per key that could not be read
    bool builtIn = false;
};

// Reads the section "[入力手順]" of the profile text (already decoded to code page 932).
// A key with an empty value is a removed sequence and is skipped; the first of duplicate
// names wins. Errors name the file and the key.
FillSequences ReadFillSequences(std::string_view profileText, const NativePath& fileName,
                                const std::vector<std::string>& forms);
// The same, from the profile file itself; a missing file gives the built-ins.
FillSequences LoadFillSequences(const NativePath& fileName, const std::vector<std::string>& forms);

// Writes `sequences` into the section and their shortcuts into theirs, and empties the keys
// of `removed` (names no longer used) and the shortcuts no longer set, in one atomic
// replacement of the file; every other line stays. Throws Exception
// naming the file when a name is not a valid key or the file cannot be written.
void SaveFillSequences(const NativePath& fileName, const std::vector<FillSequence>& sequences,
                       const std::vector<std::string>& removed, unsigned newFileMode = 0666);

} // namespace mizuka

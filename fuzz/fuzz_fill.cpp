// The fill sequences' section on any bytes against the plain reference reader: the first
// section "[入力手順]" decides, the first of keys equal ignoring ASCII case wins, an emptied
// key is a removed sequence, and each sequence's shortcut is the first key of its name in
// the first "[入力手順のショートカット]", blanks trimmed.
//
// The input is split at its first zero byte: the part before follows a "[入力手順]" line,
// the part after a "[入力手順のショートカット]" line, so that most inputs reach both.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/FillSequence.h"
#include "Reference.h"

using namespace mizuka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string text = "[" + FillSection() + "]\r\n" + input.substr(0, zero) +
                             (zero == std::string::npos
                                  ? std::string()
                                  : "\r\n[" + FillShortcutSection() + "]\r\n" + input.substr(zero + 1));
    static const std::vector<std::string> forms = {Cp932Literal("半角")};
    const FillSequences got = ReadFillSequences(text, NativePath("p.INI"), forms);

    // The reference: names in file order, each parsed as the reader parses it.
    const ref::Ini ini = ref::Ini::Parse(text);
    const std::string section = ref::Fold(FillSection());
    std::vector<std::string> names;
    std::size_t errors = 0;
    for (const ref::Section& s : ini.sections) {
        if (s.folded != section) continue;
        std::vector<std::string> seen;
        for (const auto& [key, value] : s.keys) {
            bool duplicate = false;
            for (const std::string& k : seen)
                duplicate = duplicate || ref::SameName(k, key);
            if (duplicate) continue;
            seen.push_back(key);
            if (ref::Trim(value).empty()) continue;
            std::string error;
            if (ParseFillSequence(key, value, forms, error))
                names.push_back(key);
            else
                ++errors;
        }
        break;
    }
    REF_CHECK(got.errors.size() == errors);
    REF_CHECK(got.builtIn == (names.empty() && errors == 0));
    if (got.builtIn) // the built-ins take their shortcuts as kept sequences do
        for (const FillSequence& s : BuiltInFillSequences())
            names.push_back(s.name);
    REF_CHECK(got.sequences.size() == names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        REF_CHECK(got.sequences[i].name == names[i]);
        const auto shortcut = ini.Read(FillShortcutSection(), names[i]);
        REF_CHECK(got.sequences[i].shortcut ==
                  (shortcut ? std::string(ref::Trim(*shortcut)) : std::string()));
    }
    return 0;
}

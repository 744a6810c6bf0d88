#pragma once
// The values of the profile's copy items as the browser fill gives them: the item in a
// script as the copy items' table builds it from the loaded profile, its text decoded by
// the file's encoding, converted as the copy menu converts it.

#include <optional>
#include <vector>

#include <QString>

#include "browser/FieldDescriptor.h"
#include "core/Profile.h"
#include "text/TextForms.h"

namespace mizuka {

class TProfileItems {
public:
    // A row the file does not hold is empty here: its default is a placeholder that names
    // the field, no value of the owner's to put into a form.
    TProfileItems(const Profile& profile, const ProfileFile& file);

    // Item `item` (FillItems()) in `script`, as the copy menu sees it.
    CopyItem Item(int item, Script script) const;
    // What the copy menu's `form` copies of it; empty when there is nothing.
    QString Value(int item, Script script, TextForm form) const;
    // The panel's name of a value: "〒 前3桁", "氏 振り", "都道府県".
    static QString Caption(int item, Script script, TextForm form);

private:
    QString Row(int row) const;
    QString Text(int item, Script script) const;

    std::vector<std::string> rows_;
    TextEncoding encoding_;
};

// The option of a select whose text is the value: the whole text, blanks and width
// aside; for a prefecture also the name without its 都, 府 or 県 (東京都 picks 東京).
// Nothing when no option has it.
std::optional<FieldOption> OptionFor(const std::vector<FieldOption>& options, const QString& value,
                                     int item);

} // namespace mizuka

#pragma once
// The site list of the combo box: the names as the list shows them, filled in one pass,
// and each name's own bytes beside them, so that a name picked from the list is looked
// up as the file has it even when it does not survive a trip through Unicode.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;

namespace mizuka {

class TSiteList {
public:
    // Replaces the combo box's items by `names`, in order; the combo's text is left empty.
    void Fill(QComboBox* combo, const std::vector<std::string>& names);

    // The text a lookup searches: the picked item's own bytes while the combo's text is
    // still exactly that item's text, else `typed` (the text as code-page-932 bytes).
    std::string SearchText(const QComboBox* combo, std::string typed) const;

private:
    std::string bytes_;                 // every name followed by a line feed
    std::vector<std::size_t> starts_; // offset of each name in bytes_
};

} // namespace mizuka

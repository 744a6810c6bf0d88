#pragma once
// The site list of the combo box: a model over the names' own bytes, which shows each
// name decoded, so that a name picked from the list is looked up as the file has it even
// when it does not survive a trip through Unicode.

#include <string>

#include <QAbstractItemModel>
#include <QPointer>

#include "core/SiteNames.h"
#include "core/UnicodeText.h"

class QComboBox;

namespace mizuka {

// A site box's text as a message shows it: whole when short, otherwise its first and last
// characters with "…" between.
QString ShownInBox(const QString& text);

class TSiteList {
public:
    // Replaces the combo box's items by `names`, text of a file read in `origin`, in
    // order; the combo's text is left empty.
    void Fill(QComboBox* combo, TSiteNames names, TextEncoding origin = TextEncoding::Cp932);

    // The text a lookup searches: the picked item's own bytes while the combo's text is
    // still exactly that item's text, else `typed` (the text as code-page-932 bytes).
    std::string SearchText(const QComboBox* combo, std::string typed) const;

private:
    QPointer<QAbstractItemModel> model_; // owned by the combo box
};

} // namespace mizuka

#pragma once
// What the fill needs of the window that owns it, and nothing more: the items of the
// moment, the site the last Get! found, and a window to show its menu and hint by. The
// main bar is the host; tests may give another.

#include <optional>
#include <string>

#include <QString>

#include "core/FillSequence.h"
#include "core/UnicodeText.h"
#include "text/TextForms.h"

class QWidget;

namespace mizuka {

// What the last Get! found, for a fill's {ID} and {PASS}, which take the site found for
// the text now in the site box and nothing older.
struct SiteLookup {
    bool done = false;  // a Get! was made in this run
    bool found = false; // and it found a site
    QString text;       // the site box's text it looked up
    std::string site, id, password; // as read, in the file's encoding `origin`
    TextEncoding origin = TextEncoding::Cp932;
};

class TFillHost {
public:
    virtual ~TFillHost() = default;
    // Fill item `item` (an index of FillItems()) in `script`, with the texts its
    // conversions read now; nothing when it has none.
    virtual std::optional<CopyItem> FillItemNow(int item, Script script) const = 0;
    virtual const SiteLookup& LastLookup() const = 0;
    // The site box's text now.
    virtual QString SiteText() const = 0;
    // The window the fill's menu and hint belong to.
    virtual QWidget* HostWindow() = 0;
};

} // namespace mizuka

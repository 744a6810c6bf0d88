#pragma once
// A form field as the browser extension's collector describes it, and what the classifier
// makes of it. The extension sends the descriptors as JSON (FieldsFromJson); the meaning of
// each key is in docs/BROWSER.md.

#include <optional>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QString>

#include "core/Script.h"
#include "text/TextForms.h"

namespace mizuka {

struct FieldOption {
    QString value, text;
};

struct FieldDescriptor {
    int index = 0;
    QString tag;          // input, select, textarea
    QString type;         // lower case: text, tel, email, password, …
    QString name, id;
    QString autocomplete; // the tokens as written, lower case
    QString inputmode, pattern, placeholder;
    int maxlength = -1;   // -1: none
    QString label;        // the text the user reads for the field
    QString section;      // the fieldset's legend or the heading above, "" for none
    std::vector<FieldOption> options; // a select's
    double x = 0, y = 0, w = 0, h = 0;
    bool filled = false;   // held text when the fill began
    bool readonly = false;
};

// The descriptors of a "fields" array; nothing, with `error` set, when an entry is not an
// object or its index or tag is missing.
std::optional<std::vector<FieldDescriptor>> FieldsFromJson(const QJsonArray& fields,
                                                           QString& error);

// What belongs in a field.
struct FieldVerdict {
    enum class Kind {
        Item,     // a copy item (FillItems() index) in a script and a conversion
        Id,       // the site's ID
        Password, // the site's password
        Unknown,  // no rule, or more than one: left alone, `reason` says why
    };
    int index = 0; // the descriptor's
    Kind kind = Kind::Unknown;
    int item = -1;
    Script script = Script::Zenkaku;
    TextForm form = TextForm::AsIs;
    // A conversion of the text only (ToForm) applied after `form`: full-width katakana of a
    // reading spaced between family and given name, which no one entry of the menu gives.
    TextForm then = TextForm::AsIs;
    QString reason; // Unknown: why, in Japanese, for the panel
};

} // namespace mizuka

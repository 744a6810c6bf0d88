#pragma once
// Edits that give back the exact code-page-932 bytes they were loaded with. Text is
// bytes in the system; a trip through Unicode loses some of them (duplicate codes such
// as ED 40, the user-defined area, invalid bytes), so an edit the user has not changed
// must return its original bytes, not a re-encoding of what it shows.

#include <string>

#include <QString>

#include "core/UnicodeText.h"

class QLineEdit;
class QWidget;

namespace mizuka {

// Shows `bytes`, text of a file read in `origin` (FromText), in the edit and remembers
// them with the text shown.
void SetEditBytes(QLineEdit* edit, const std::string& bytes,
                  TextEncoding origin = TextEncoding::Cp932);

// Whether the edit's text differs from the one shown for its remembered bytes.
bool EditChanged(const QLineEdit* edit);

// The edit's text as bytes: the remembered bytes while the text is unchanged, otherwise
// the text in the form its origin's file stores it (ToText). Throws Exception naming
// `field` and the character when a code-page file cannot store a character.
std::string EditBytes(const QLineEdit* edit, const QString& field);

// `text` as the edit's origin stores it (ToText), and that stored text as the edit would
// show it.
QString AsStored(const QLineEdit* edit, const QString& text, const QString& field);

// After a save of `bytes` from the edit: they are now its remembered bytes, for the text
// it shows.
void KeepEditBytes(QLineEdit* edit, const std::string& bytes);

// Lets every edit of `window` hold text of any length (the toolkit cuts at 32 767
// characters by default), so a long value is shown, copied and saved whole. A combo box's
// own edit keeps its limit: it holds a search text, never a stored value.
void LetEditsHoldAnyLength(QWidget* window);

} // namespace mizuka

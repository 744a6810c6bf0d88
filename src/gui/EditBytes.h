#pragma once
// Edits that give back the exact code-page-932 bytes they were loaded with. Text is
// bytes in the system; a trip through Unicode loses some of them (duplicate codes such
// as ED 40, the user-defined area, invalid bytes), so an edit the user has not changed
// must return its original bytes, not a re-encoding of what it shows.

#include <string>

#include <QString>

class QLineEdit;
class QWidget;

namespace mizuka {

// Shows `bytes` in the edit and remembers them with the text shown.
void SetEditBytes(QLineEdit* edit, const std::string& bytes);

// The edit's text as bytes: the remembered bytes while the text is still the one shown
// for them, otherwise the text encoded. Throws Exception naming `field` and the
// character when the text holds a character that code page 932 cannot store.
std::string EditBytes(const QLineEdit* edit, const QString& field);

// Lets every edit of `window` hold text of any length (the toolkit cuts at 32 767
// characters by default), so a long value is shown, copied and saved whole. A combo box's
// own edit keeps its limit: it holds a search text, never a stored value.
void LetEditsHoldAnyLength(QWidget* window);

} // namespace mizuka

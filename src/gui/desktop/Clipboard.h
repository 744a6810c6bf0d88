#pragma once
// Writing the clipboard. The profile's items are copied the system's way: select an edit's
// whole text and let the edit copy it. An ID or password goes onto the clipboard directly:
// set into an edit, it would be sent to every assistive-technology listener as a text change.
// Empty text leaves the clipboard as it was.

class QLineEdit;
class QString;

namespace mizuka {

void CopyFromEdit(QLineEdit* edit);

// Puts text on the clipboard as plain text, as an edit's copy command does: empty text
// leaves the clipboard as it was.
void CopyText(const QString& text);

// The same, with the copy marked as secret for clipboard managers
// (target "x-kde-passwordManagerHint" = "secret"), so they do not keep it in history.
void CopySecretText(const QString& text);

} // namespace mizuka

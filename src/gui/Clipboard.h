#pragma once
// The system's one way of writing the clipboard: select an edit's whole text and let the
// edit copy it. An empty edit leaves the clipboard as it was.

class QLineEdit;
class QString;

namespace mizuka {

void CopyFromEdit(QLineEdit* edit);

// Puts text on the clipboard as plain text, as an edit's copy command does: empty text
// leaves the clipboard as it was.
void CopyText(const QString& text);

// The same, with the copy marked as secret for clipboard managers
// (target "x-kde-passwordManagerHint" = "secret"), so they do not keep it in history.
void CopySecretFromEdit(QLineEdit* edit);

} // namespace mizuka

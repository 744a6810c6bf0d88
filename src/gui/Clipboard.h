#pragma once
// The system's one way of writing the clipboard: select an edit's whole text and let the
// edit copy it. An empty edit leaves the clipboard as it was.

class QLineEdit;

namespace mizuka {

void CopyFromEdit(QLineEdit* edit);

// The same, with the copy marked as secret for clipboard managers
// (target "x-kde-passwordManagerHint" = "secret"), so they do not keep it in history.
void CopySecretFromEdit(QLineEdit* edit);

} // namespace mizuka

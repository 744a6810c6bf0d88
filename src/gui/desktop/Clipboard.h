#pragma once
// Writing the clipboard, three ways: a profile item is copied the system's way, by selecting
// an edit's whole text and letting the edit copy it (CopyFromEdit); a converted item goes on
// as plain text (CopyText), and so does a site's ID; a password goes on marked secret
// (CopySecretText). An ID or password never passes through an edit: set into one, it would be
// sent to every assistive-technology listener as a text change. Empty text leaves the
// clipboard as it was.

class QLineEdit;
class QMimeData;
class QString;

namespace mizuka {

void CopyFromEdit(QLineEdit* edit);

// Puts text on the clipboard as plain text, as an edit's copy command does: empty text
// leaves the clipboard as it was.
void CopyText(const QString& text);

// The same, with the copy marked as secret for clipboard managers
// (target "x-kde-passwordManagerHint" = "secret", and "application/x-copyq-hidden" for
// managers that honour only that), so they do not keep it in history.
void CopySecretText(const QString& text);

// An item of a fill handed out step by step: marked so that managers keep none of them
// (application/x-copyq-hidden), a secret also as a secret. Gives the clipboard's data, to
// tell later whether the clipboard still holds it; empty text empties the clipboard.
const QMimeData* CopyFillItem(const QString& text, bool secret);

} // namespace mizuka

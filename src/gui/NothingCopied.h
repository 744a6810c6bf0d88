#pragma once
// The answer to a copy that had nothing to copy: the clipboard is left as it was, and the
// user is told at once by a short mark over the button and the system beep, never a box.

#include <functional>

class QWidget;

namespace mizuka {

// Shows the mark over `button` for a moment and beeps.
void ShowNothingCopied(QWidget* button);

// Seam for tests: replaces the system beep. An empty function restores it.
void SetBeepHook(std::function<void()> hook);

} // namespace mizuka

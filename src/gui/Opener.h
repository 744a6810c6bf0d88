#pragma once
// Hands an item (as a rule a web address) to the desktop's default opener.

#include <functional>
#include <string>

class QWidget;

namespace mizuka {

// Runs "xdg-open <target>" detached, with the target as one argument and no shell in
// between; a target starting with "-" gets "./" in front, so that it is never an option.
// The outcome is not examined.
void OpenWithDesktop(QWidget* owner, const std::string& target);

// Seam for tests: replaces the real opener. An empty function restores it.
using OpenerHook = std::function<void(QWidget* owner, const std::string& target)>;
void SetOpenerHook(OpenerHook hook);

} // namespace mizuka

#pragma once
// Hands an item (as a rule a web address) to the desktop's default opener.

#include <functional>
#include <string>

#include <QString>

#include "core/UnicodeText.h"

class QWidget;

namespace mizuka {

// Runs "xdg-open <target>" detached, with the target as one argument and no shell in
// between; a target starting with "-" gets "./" in front, so that it is never an option.
// `target` is text of a file read in `origin`: only a Unicode file's text holds escapes.
// The outcome is not examined. A target holding a control character is never handed on:
// Exception, naming the character.
void OpenWithDesktop(QWidget* owner, const std::string& target, TextEncoding origin);

// The first control character (C0, DEL or C1) in a text, named as "LF (U+000A)" or
// "U+0085"; empty when there is none.
QString ControlCharacterIn(const QString& text);

// Seam for tests: replaces the real opener, given the target's bytes and the argument
// xdg-open would get. An empty function restores it.
using OpenerHook =
    std::function<void(QWidget* owner, const std::string& target, const QString& argument)>;
void SetOpenerHook(OpenerHook hook);

} // namespace mizuka

#pragma once
// Code page 932 <-> QString, used only where a widget shows or takes text; and a path
// <-> QString, where the toolkit shows or names a file.

#include <string>
#include <string_view>

#include <QString>

#include "core/NativePath.h"
#include "core/UnicodeText.h"

namespace mizuka {

// Escapes of characters that code page 932 cannot hold (from a Unicode file) give the
// character itself.
QString FromCp932(std::string_view bytes);
// Text of a file read in `origin`: an escape is a character only in text from a Unicode
// file; code-page text is shown as the code page decodes its bytes, rows 85 and 86 too.
QString FromText(std::string_view bytes, TextEncoding origin);
// Typed text in the form a file read in `origin` stores it: code page 932 under ToCp932's
// rule (which refuses, naming `what`); for a Unicode file, any character, kept exactly.
std::string ToText(const QString& text, TextEncoding origin, const QString& what = QString());
// Throws Exception naming `what` and the character when the text holds a character
// that code page 932 cannot store.
std::string ToCp932(const QString& text, const QString& what = QString());
// Encodes, or returns false (with the first offending character) when it cannot.
bool TryToCp932(const QString& text, std::string& bytes, QString* badCharacter = nullptr);

// A path as the toolkit names the file (QFile::decodeName), and back (QFile::encodeName).
QString FromNativePath(const NativePath& path);
NativePath ToNativePath(const QString& path);

} // namespace mizuka

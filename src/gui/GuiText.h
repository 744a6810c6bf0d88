#pragma once
// Code page 932 <-> QString, used only where a widget shows or takes text.

#include <string>
#include <string_view>

#include <QString>

namespace mizuka {

// Escapes of characters that code page 932 cannot hold (from a Unicode file) give the
// character itself.
QString FromCp932(std::string_view bytes);
// Throws Exception naming `what` and the character when the text holds a character
// that code page 932 cannot store.
std::string ToCp932(const QString& text, const QString& what = QString());
// Encodes, or returns false (with the first offending character) when it cannot.
bool TryToCp932(const QString& text, std::string& bytes, QString* badCharacter = nullptr);

} // namespace mizuka

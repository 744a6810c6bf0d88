#pragma once
// Conversion between code page 932 bytes and UTF-8, through glibc iconv ("CP932").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mizuka {

// Decodes code-page-932 bytes. A byte or pair that does not decode becomes U+FFFD,
// so the result is always valid UTF-8.
std::string Cp932ToUtf8(std::string_view bytes);

// Result of encoding UTF-8 text into code page 932.
struct EncodeResult {
    std::string bytes;         // the encoded text, complete when `ok`
    bool ok = true;            // false when a character has no code-page-932 form
    std::string badCharacter;  // UTF-8 of the first character that could not be encoded
    std::size_t badOffset = 0; // its byte offset in the UTF-8 input
};

EncodeResult Utf8ToCp932(std::string_view utf8);

} // namespace mizuka

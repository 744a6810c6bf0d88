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

// Every character must read back as itself: one that the code page lacks, or whose bytes
// decode to another character (U+00A5 "¥" would become 5C, read back as "\"), is refused.
// The JIS forms U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC and U+2014 are stored as
// their code-page twins of the same glyph (81 60, 81 61, 81 7C, 81 91, 81 92, 81 CA,
// 81 5C). This is the one rule for turning text into bytes that are stored.
EncodeResult Utf8ToCp932(std::string_view utf8);

// The code-page-932 bytes of a fixed text that the source writes in UTF-8, every character
// of which has a form. Callers keep the result in a function-local static: it is converted
// once, on first use, never while static objects are being initialised.
std::string Cp932Literal(std::string_view utf8);

} // namespace mizuka

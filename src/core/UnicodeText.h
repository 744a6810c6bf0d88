#pragma once
// Files saved as Unicode (UTF-16 with a mark, UTF-8 with or without one), decoded into
// the core's code-page-932 text and encoded back, losing nothing.
//
// A character that code page 932 cannot hold (é, an emoji, a lone UTF-16 surrogate, a
// byte that is not valid UTF-8) becomes an escape: the three double-byte characters
// 85 t1 86 t2 86 t3, with t1..t3 second bytes (40-7E, 80-FC) giving digits of base 188.
// Rows 85 and 86 hold no character of code page 932, so real text never holds an escape;
// and being ordinary double-byte characters, escapes keep every boundary rule as it is.
// Decoding and then encoding gives back the file's bytes exactly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mizuka {

enum class TextEncoding { Cp932, Utf8, Utf8Mark, Utf16Le, Utf16Be };

// The encoding a file's bytes are read in, by its mark. Without a mark the file is code
// page 932, unless `bareUtf8` is set and the whole file is valid UTF-8 that is not also
// plain code-page text whose only non-ASCII characters are half-width katakana (A1-DF):
// such pairs ("ﾏｲ", CF B2) are valid UTF-8 by chance, while Japanese UTF-8 holds
// three-byte sequences, which code-page-932 text practically never forms throughout.
TextEncoding DetectEncoding(std::string_view bytes, bool bareUtf8) noexcept;

// The byte-order mark written at the start of a file in `e` ("" for code page 932 and
// UTF-8 without a mark).
std::string_view EncodingMark(TextEncoding e) noexcept;

struct DecodedText {
    std::string text; // code page 932 with escapes
    std::string tail; // the odd last byte of a UTF-16 file, kept to be written back last
};

// Decodes a whole file (its mark included) read in `e`, which is not Cp932.
DecodedText DecodeText(std::string_view bytes, TextEncoding e);

struct CodePageTables;

// Decodes a file's text piece by piece, exactly as DecodeText decodes it whole: a
// character cut by the end of a piece is decoded with the next one.
class TTextDecoder {
public:
    explicit TTextDecoder(TextEncoding e); // `e` is not Cp932; the mark is not given
    // Appends the text of `bytes`, the file's next bytes, to `out`.
    void Decode(std::string_view bytes, std::string& out);
    // The end of the file: appends what was still waiting.
    void Finish(std::string& out);

private:
    TextEncoding e_;
    const CodePageTables* tables_;
    std::string carry_; // the start of a character, waiting for the rest
};

// Whether a file without a mark, given piece by piece, is read as UTF-8 (DetectEncoding
// with `bareUtf8`): strictly valid throughout, with a character beyond half-width
// katakana pairs. Valid() turns false at the first byte that is not; Finish() at the end.
class TBareUtf8Check {
public:
    void Add(std::string_view bytes);
    void Finish();
    bool Valid() const noexcept { return valid_; }
    bool BeyondKatakana() const noexcept { return beyond_; }

private:
    std::size_t Check(std::string_view bytes, bool last);

    bool valid_ = true;
    bool beyond_ = false;
    std::string carry_;
};

// Appends `text` (whole characters) encoded in `e` to `out`, without a mark. False, with
// `out` partly appended, when the text holds bytes that `e` cannot store: bytes that are
// not code-page-932 characters, a surrogate into UTF-8, a raw byte into UTF-16.
bool EncodeText(std::string_view text, TextEncoding e, std::string& out);

// Whether `text` encoded in `e` decodes back to the same text (always for code page 932).
bool StorableAs(std::string_view text, TextEncoding e);

// Escapes.
constexpr std::size_t EscapeSize = 6;
constexpr std::uint32_t RawByteEscape = 0x110000; // + the byte
void AppendEscape(std::string& out, std::uint32_t value);
// The value of a whole escape starting at text[i].
bool EscapeAt(std::string_view text, std::size_t i, std::uint32_t& value) noexcept;
// Whether `text` holds an escape on a character boundary.
bool HoldsEscape(std::string_view text) noexcept;

// Code-page-932 text with escapes as UTF-8, for display: an escape of a character gives
// that character, any other escape U+FFFD; the rest as Cp932ToUtf8 gives it.
std::string TextToUtf8(std::string_view text);

// UTF-8 text stored as a Unicode file's text would be: code-page-932 bytes where they
// read back as the same character, an escape otherwise. Invalid UTF-8 bytes become
// raw-byte escapes.
std::string Utf8ToText(std::string_view utf8);

} // namespace mizuka

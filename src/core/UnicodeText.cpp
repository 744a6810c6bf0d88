#include "core/UnicodeText.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <stdexcept>

#include "core/AnsiStrings.h"
#include "core/CodePage.h"

namespace mizuka {

// Code page 932 against Unicode, built once from iconv: `toChar` decodes every code
// (a single byte b at index b, a pair at lead << 8 | second), `toCode` holds for a BMP
// character the code that decodes back to it, when there is one.
struct CodePageTables {
    std::uint16_t toChar[0x10000];
    std::uint16_t toCode[0x10000];
};

namespace {

using Tables = CodePageTables;

// Marks an empty entry in both tables. It cannot be mistaken for a code in toCode, because the
// second byte of a pair stops at FC.
constexpr std::uint16_t None = 0xFFFF;
// The base of an escape's digits: the 63 bytes 40-7E and the 125 bytes 80-FC give 188 digit
// values.
constexpr std::uint32_t Digits = 188;
// The bytes before the first digit and before each of the two later ones. Both are lead bytes of
// the code page, so a walk by characters sees an escape as three whole pairs.
constexpr unsigned char FirstRow = 0x85, NextRow = 0x86;

// Converts one character and returns the bytes written; 0 stands for a failure as well as for
// input left over, so callers need only compare with the length they expect.
std::uint32_t IconvOne(iconv_t cd, const char* in, std::size_t inLen, char* out,
                       std::size_t outLen) {
    // Returns the descriptor to its initial state, so that a code refused before cannot influence
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    std::size_t left = outLen;
    if (iconv(cd, &src, &inLen, &dst, &left) == static_cast<std::size_t>(-1) || inLen != 0)
        return 0;
    return static_cast<std::uint32_t>(outLen - left);
}

std::unique_ptr<Tables> BuildTables() {
    auto t = std::make_unique<Tables>();
    // Zero is a real character and a real code, so the zeroed tables must be filled with None
    // before use.
    for (auto& c : t->toChar)
        c = None;
    for (auto& c : t->toCode)
        c = None;
    const iconv_t dec = iconv_open("UTF-32LE", "CP932");
    const iconv_t enc = iconv_open("CP932", "UTF-32LE");
    const iconv_t failed = reinterpret_cast<iconv_t>(-1);
    if (dec == failed || enc == failed) {
        if (dec != failed) iconv_close(dec);
        if (enc != failed) iconv_close(enc);
        throw std::runtime_error("iconv cannot convert CP932 and UTF-32LE");
    }
    // Enters one code. Codes that iconv refuses, or that do not give exactly one UTF-32 unit, keep
    // None.
    auto add = [&](std::uint16_t code, const char* bytes, std::size_t n) {
        unsigned char u[8];
        if (IconvOne(dec, bytes, n, reinterpret_cast<char*>(u), sizeof u) != 4) return;
        const std::uint32_t c =
            u[0] | u[1] << 8 | u[2] << 16 | static_cast<std::uint32_t>(u[3]) << 24;
        // Table entries have 16 bits, and toCode is indexed by the character, so only the BMP
        // fits.
        if (c >= 0x10000) return;
        t->toChar[code] = static_cast<std::uint16_t>(c);
        char back[4];
        // Several codes may decode to the same character. All of them get a toChar entry, but only
        // the one that iconv encodes back to, byte for byte, enters toCode.
        if (IconvOne(enc, reinterpret_cast<const char*>(u), 4, back, sizeof back) == n &&
            std::string_view(back, n) == std::string_view(bytes, n))
            t->toCode[c] = code;
    };
    for (unsigned b = 0; b < 0x100; ++b) {
        // A lead byte has no meaning alone; its codes are entered as pairs below.
        if (IsLeadByte(static_cast<unsigned char>(b))) continue;
        const char one = static_cast<char>(b);
        add(static_cast<std::uint16_t>(b), &one, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned second = 0x40; second <= 0xFC; ++second) {
            const char two[2] = {static_cast<char>(lead), static_cast<char>(second)};
            add(static_cast<std::uint16_t>(lead << 8 | second), two, 2);
        }
    }
    iconv_close(dec);
    iconv_close(enc);
    return t;
}

// The static is initialized once, even with several threads. If BuildTables throws, it stays
// uninitialized and the next call tries again.
const Tables& Table() {
    static const std::unique_ptr<Tables> tables = BuildTables();
    return *tables;
}

// Maps digits 0-62 to 40-7E and 63-187 to 80-FC, stepping over 7F, which is no second byte of a
// pair. `d` must be below 188.
unsigned char DigitByte(std::uint32_t d) noexcept {
    return static_cast<unsigned char>(d < 63 ? 0x40 + d : 0x80 + (d - 63));
}

// The inverse of DigitByte; `d` is left unset when the byte is no digit.
bool ByteDigit(unsigned char b, std::uint32_t& d) noexcept {
    if (b >= 0x40 && b <= 0x7E)
        d = b - 0x40u;
    else if (b >= 0x80 && b <= 0xFC)
        d = 63u + (b - 0x80u);
    else
        return false;
    return true;
}

// Counts what would be appended, so that a decoded text can be reserved at its size.
struct Counter {
    std::size_t size = 0;
    Counter& operator+=(char) {
        ++size;
        return *this;
    }
};

// Writes the value as three base-188 digits, highest first, so it must be below 188 * 188 * 188 =
// 6644672. For example 1F600 (128512) has the digits 3, 119 and 108 and becomes 85 43 86 B8 86 AD.
template <class Out> void PutEscape(Out& out, std::uint32_t value) {
    out += static_cast<char>(FirstRow);
    out += static_cast<char>(DigitByte(value / (Digits * Digits)));
    out += static_cast<char>(NextRow);
    out += static_cast<char>(DigitByte(value / Digits % Digits));
    out += static_cast<char>(NextRow);
    out += static_cast<char>(DigitByte(value % Digits));
}

// Appends one Unicode character (or other escape value) as a file's text holds it.
template <class Out> void PutChar(Out& out, std::uint32_t c, const Tables* t) {
    // ASCII returns before `t` is touched; Utf8ToText relies on this when it passes a null table.
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    // A lone surrogate or a character above FFFF has no entry to look up and goes straight to the
    // escape.
    if (c < 0x10000 && !(c >= 0xD800 && c <= 0xDFFF)) {
        const std::uint16_t code = t->toCode[c];
        if (code != None) {
            if (code >= 0x100) out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            return;
        }
    }
    PutEscape(out, c);
}

// One strictly valid UTF-8 character at s[i]: its length, or 0 when the byte there does
// not start one (overlong forms, surrogates and values above 10FFFF are not valid).
std::size_t Utf8Char(std::string_view s, std::size_t i, std::uint32_t& c) noexcept {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t n;
    std::uint32_t min;
    // C0 and C1 could only start overlong forms and F5 upwards only values above 10FFFF, so they
    // are refused here as lead bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2, min = 0x80, c = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        n = 3, min = 0x800, c = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        n = 4, min = 0x10000, c = b0 & 0x07;
    else
        return 0;
    if (s.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = c << 6 | (b & 0x3F);
    }
    // `min` catches the overlong forms that the lead byte does not show: E0 9F BF gives 7FF, which
    // is below 800. `c` has been overwritten even when 0 is returned.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// The length of the UTF-8 character that a byte above 7F starts; 1 when it starts none.
std::size_t Utf8Length(unsigned char b) noexcept {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// Does not check for surrogates, which UTF-8 may not hold; EncodeText and TextToUtf8 sort them out
// before calling.
void PutUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void PutUnit(std::string& out, std::uint32_t u, bool bigEndian) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

bool IsUtf16(TextEncoding e) noexcept {
    return e == TextEncoding::Utf16Le || e == TextEncoding::Utf16Be;
}

} // namespace

// A mark decides at once. Without one, UTF-8 is considered only when `bareUtf8` is set, and then
// the whole text must be valid; pure ASCII is reported as Cp932.
TextEncoding DetectEncoding(std::string_view bytes, bool bareUtf8) noexcept {
    if (bytes.starts_with("\xFF\xFE")) return TextEncoding::Utf16Le;
    if (bytes.starts_with("\xFE\xFF")) return TextEncoding::Utf16Be;
    if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::Utf8Mark;
    if (!bareUtf8) return TextEncoding::Cp932;
    bool beyondKatakana = false;
    std::uint32_t c;
    for (std::size_t i = 0; i < bytes.size();) {
        // ASCII, the bulk of most files, eight bytes at a time.
        std::uint64_t w;
        // The mask tests the top bit of all eight bytes together; memcpy allows the read at any
        // alignment.
        if (bytes.size() - i >= 8 &&
            (std::memcpy(&w, bytes.data() + i, 8), (w & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = Utf8Char(bytes, i, c);
        if (n == 0) return TextEncoding::Cp932;
        // Pairs of half-width katakana (A1-DF each) are often valid UTF-8 by chance; a
        // longer sequence, or a second byte below A1, is not code-page katakana.
        beyondKatakana =
            beyondKatakana || n > 2 || static_cast<unsigned char>(bytes[i + 1]) < 0xA1;
        i += n;
    }
    return beyondKatakana ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

std::string_view EncodingMark(TextEncoding e) noexcept {
    switch (e) {
    case TextEncoding::Utf16Le:
        return "\xFF\xFE";
    case TextEncoding::Utf16Be:
        return "\xFE\xFF";
    case TextEncoding::Utf8Mark:
        return "\xEF\xBB\xBF";
    default:
        return "";
    }
}

void AppendEscape(std::string& out, std::uint32_t value) {
    PutEscape(out, value);
}

// Reads an escape at `i`, which must be a character boundary no further than the end of the text.
// `value` counts only when true is returned, as the last test can fail after it is set.
bool EscapeAt(std::string_view text, std::size_t i, std::uint32_t& value) noexcept {
    if (text.size() - i < EscapeSize || static_cast<unsigned char>(text[i]) != FirstRow ||
        static_cast<unsigned char>(text[i + 2]) != NextRow ||
        static_cast<unsigned char>(text[i + 4]) != NextRow)
        return false;
    std::uint32_t d1, d2, d3;
    if (!ByteDigit(static_cast<unsigned char>(text[i + 1]), d1) ||
        !ByteDigit(static_cast<unsigned char>(text[i + 3]), d2) ||
        !ByteDigit(static_cast<unsigned char>(text[i + 5]), d3))
        return false;
    value = (d1 * Digits + d2) * Digits + d3;
    // Three digits can hold more than is ever escaped; the raw bytes, RawByteEscape + 0 to FF, are
    // the highest values accepted.
    return value <= RawByteEscape + 0xFF;
}

bool HoldsEscape(std::string_view text) noexcept {
    if (text.find(static_cast<char>(FirstRow)) == std::string_view::npos) return false;
    std::uint32_t c;
    // Goes by characters, because 85 can also be the second byte of a pair, as in 83 85, where no
    // escape starts.
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        if (EscapeAt(text, i, c)) return true;
    return false;
}

namespace {

// The text of a file's bytes (without mark) in `e`, as far as whole characters go:
// returns how many bytes were decoded. A character that may go on past the bytes waits
// (is not decoded) unless `last`; at the end (`last`), bytes that end in the middle of a
// character decode as a whole file's do, and the odd last byte of UTF-16 is passed over.
template <class Out>
std::size_t DecodeInto(std::string_view bytes, TextEncoding e, const Tables* t, Out& out,
                       bool last) {
    const std::size_t size = bytes.size();
    if (IsUtf16(e)) {
        const bool be = e == TextEncoding::Utf16Be;
        auto unit = [&](std::size_t i) -> std::uint32_t {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            return be ? (a << 8 | b) : (b << 8 | a);
        };
        std::size_t i = 0;
        for (; i + 1 < size; i += 2) {
            std::uint32_t c = unit(i);
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 3 < size) {
                    const std::uint32_t low = unit(i + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        i += 2;
                    }
                } else if (!last) {
                    return i; // its low half may come next
                }
            }
            PutChar(out, c, t);
        }
        return last ? size : i;
    }
    for (std::size_t i = 0; i < size;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (!last && size - i < 4 && size - i < Utf8Length(b)) return i;
        std::uint32_t c;
        const std::size_t n = Utf8Char(bytes, i, c);
        if (n == 0) {
            PutEscape(out, RawByteEscape + b);
            ++i;
            continue;
        }
        PutChar(out, c, t);
        i += n;
    }
    return size;
}

// Runs `step(bytes, last)`, which handles a prefix of whole characters and says how long
// it was, over `carry` (the bytes a piece ended with, waiting) and then `bytes`, and
// keeps in `carry` what waits at their end. No character is longer than four bytes.
template <class Step>
void OverPieces(std::string& carry, std::string_view bytes, bool last, Step step) {
    if (!carry.empty()) {
        const std::size_t old = carry.size();
        const std::size_t take = std::min<std::size_t>(bytes.size(), 4);
        carry.append(bytes.substr(0, take));
        const std::size_t used = step(std::string_view(carry), last && take == bytes.size());
        if (used < old) { // a piece shorter than the character: all of it waits
            carry.erase(0, used);
            return;
        }
        bytes.remove_prefix(used - old);
        carry.clear();
    }
    const std::size_t used = step(bytes, last);
    carry.assign(bytes.substr(used));
}

} // namespace

TTextDecoder::TTextDecoder(TextEncoding e) : e_(e), tables_(&Table()) {}

void TTextDecoder::Decode(std::string_view bytes, std::string& out) {
    OverPieces(carry_, bytes, false, [&](std::string_view b, bool last) {
        return DecodeInto(b, e_, tables_, out, last);
    });
}

void TTextDecoder::Finish(std::string& out) {
    OverPieces(carry_, {}, true, [&](std::string_view b, bool last) {
        return DecodeInto(b, e_, tables_, out, last);
    });
    carry_.clear();
}

void TBareUtf8Check::Add(std::string_view bytes) {
    if (!valid_) return;
    OverPieces(carry_, bytes, false, [&](std::string_view b, bool last) { return Check(b, last); });
}

void TBareUtf8Check::Finish() {
    if (valid_ && !carry_.empty()) valid_ = false; // the file ends inside a character
    carry_.clear();
}

std::size_t TBareUtf8Check::Check(std::string_view bytes, bool last) {
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size && valid_) {
        // ASCII, the bulk of most files, eight bytes at a time.
        std::uint64_t w;
        if (size - i >= 8 && (std::memcpy(&w, bytes.data() + i, 8), (w & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (!last && size - i < 4 && size - i < Utf8Length(b)) return i;
        std::uint32_t c;
        const std::size_t n = Utf8Char(bytes, i, c);
        if (n == 0) {
            valid_ = false;
            break;
        }
        // As DetectEncoding: pairs of half-width katakana are often valid by chance.
        beyond_ = beyond_ || n > 2 || static_cast<unsigned char>(bytes[i + 1]) < 0xA1;
        i += n;
    }
    return size;
}

DecodedText DecodeText(std::string_view bytes, TextEncoding e) {
    DecodedText d;
    bytes.remove_prefix(EncodingMark(e).size());
    if (IsUtf16(e) && bytes.size() % 2 != 0) {
        d.tail.assign(1, bytes.back());
        bytes.remove_suffix(1);
    }
    const Tables* t = &Table();
    // Counted first, so that a large file's text takes exactly its size, no more.
    Counter size;
    DecodeInto(bytes, e, t, size, true);
    d.text.reserve(size.size);
    DecodeInto(bytes, e, t, d.text, true);
    return d;
}

// Appends to `out` and writes no mark. When false is returned, `out` already holds what was
// converted before the character that failed.
bool EncodeText(std::string_view text, TextEncoding e, std::string& out) {
    if (e == TextEncoding::Cp932) {
        out += text;
        return true;
    }
    const Tables& t = Table();
    const bool utf16 = IsUtf16(e), be = e == TextEncoding::Utf16Be;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t c;
        if (b < 0x80) {
            c = b;
            ++i;
        } else if (EscapeAt(text, i, c)) {
            i += EscapeSize;
            if (c >= RawByteEscape) {
                // A raw byte comes from invalid UTF-8 and goes back as that byte; UTF-16 has only
                // two-byte units and no place for it.
                if (utf16) return false;
                out += static_cast<char>(c - RawByteEscape);
                continue;
            }
            // The reverse case: a lone surrogate is an ordinary unit to write in UTF-16 but has no
            // valid form in UTF-8.
            if (!utf16 && c >= 0xD800 && c <= 0xDFFF) return false;
        } else {
            std::uint16_t code = b;
            if (IsLeadByte(b)) {
                // A lead byte at the very end has no second byte to form a code with.
                if (i + 1 >= text.size()) return false;
                code = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(text[i + 1]));
                i += 2;
            } else {
                ++i;
            }
            if (t.toChar[code] == None) return false;
            c = t.toChar[code];
        }
        if (!utf16) {
            PutUtf8(out, c);
        } else if (c >= 0x10000) {
            // Splits the character into surrogates: 1F600 less 10000 is F600, whose upper bits 3D
            // and lower ten bits 200 give D83D DE00.
            PutUnit(out, 0xD800 + ((c - 0x10000) >> 10), be);
            PutUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), be);
        } else {
            PutUnit(out, c, be);
        }
    }
    return true;
}

bool StorableAs(std::string_view text, TextEncoding e) {
    if (e == TextEncoding::Cp932) return true;
    std::string bytes(EncodingMark(e));
    if (!EncodeText(text, e, bytes)) return false;
    // Encoding without failure is not enough. A code whose character maps to another code comes
    // back as that other one, and neighbouring raw bytes such as C3 and A9 come back joined as one
    // character.
    const DecodedText back = DecodeText(bytes, e);
    return back.text == text && back.tail.empty();
}

std::string TextToUtf8(std::string_view text) {
    // Escapes start with 85, so text without that byte needs no walk.
    if (text.find(static_cast<char>(FirstRow)) == std::string_view::npos) return Cp932ToUtf8(text);
    std::string out;
    std::size_t run = 0; // start of the text not yet converted
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t c;
        if (!EscapeAt(text, i, c)) {
            i += CharLength(text, i);
            continue;
        }
        // The text before the escape is converted first, to keep the order; `run` and `i` both lie
        // on character boundaries, so no pair is split.
        out += Cp932ToUtf8(text.substr(run, i - run));
        const bool character = c < RawByteEscape && !(c >= 0xD800 && c <= 0xDFFF);
        // Raw bytes and lone surrogates have no valid UTF-8 form and are shown as U+FFFD, so the
        // result cannot always be turned back into the same text.
        PutUtf8(out, character ? c : 0xFFFD);
        i += EscapeSize;
        run = i;
    }
    if (run < text.size()) out += Cp932ToUtf8(text.substr(run));
    return out;
}

std::string Utf8ToText(std::string_view utf8) {
    std::string out;
    // Only a first estimate: an escape takes six bytes for a character of at most four, and the
    // string then grows.
    out.reserve(utf8.size());
    const Tables* t = nullptr;
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t c;
        const std::size_t n = Utf8Char(utf8, i, c);
        if (n == 0) {
            // Invalid bytes are kept one by one, as DecodeInto keeps them for a file, so this
            // conversion does not fail on malformed input.
            AppendEscape(out, RawByteEscape + static_cast<unsigned char>(utf8[i]));
            ++i;
            continue;
        }
        if (c >= 0x80 && !t) t = &Table(); // plain ASCII needs no tables
        PutChar(out, c, t);
        i += n;
    }
    return out;
}

} // namespace mizuka

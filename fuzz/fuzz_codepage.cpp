// Code-page conversion. Decoding any bytes gives valid UTF-8 and never fails; decoding
// then encoding valid text gives the same bytes where the code is the one a character
// encodes to (the NEC and IBM duplicates, such as ED 40 and the IBM forms of the NEC row
// 13 signs, and the user-defined area F0-F9 decode fine but encode to their other code);
// for every text, a second decode of the re-encoded bytes gives the first decode again.
// Encoding any UTF-8 either succeeds or names the first character it cannot encode.

#include <cstdint>
#include <string>

#include "core/CodePage.h"
#include "Reference.h"

using namespace mizuka;

namespace {

// Length of the valid UTF-8 sequence at `s[i]`, 0 when it is not one.
std::size_t Utf8Seq(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8Seq(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// A double-byte code that is the one its character encodes back to. Written from the
// layout of code page 932, not from the converter: JIS X 0208 rows (leads 81-84, 88-9F,
// E0-EA), NEC row 13 (lead 87) without its duplicates of row 2 signs, and the IBM
// extensions (FA-FC) without their duplicates of NEC codes and of 81 CA.
bool CanonicalPair(unsigned char lead, unsigned char trail) {
    const unsigned code = lead << 8 | trail;
    if ((lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0x9F) ||
        (lead >= 0xE0 && lead <= 0xEA))
        return true;
    if (lead == 0x87)
        return !(code == 0x8790 || code == 0x8791 || code == 0x8792 || code == 0x8795 ||
                 code == 0x8796 || code == 0x8797 || code == 0x879A || code == 0x879B ||
                 code == 0x879C);
    if (lead >= 0xFA && lead <= 0xFC)
        return !(code >= 0xFA4A && code <= 0xFA54) && !(code >= 0xFA58 && code <= 0xFA5B);
    return false;
}

// True when every character of `bytes` is a canonical code: ASCII, half-width katakana,
// or a canonical pair (whether it is assigned at all is left to the decoder).
bool CanonicalText(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            ++i;
            continue;
        }
        if (!ref::Lead(c) || i + 1 >= bytes.size()) return false;
        const auto t = static_cast<unsigned char>(bytes[i + 1]);
        if (t < 0x40 || t == 0x7F || t > 0xFC || !CanonicalPair(c, t)) return false;
        i += 2;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string utf8 = Cp932ToUtf8(bytes);
    REF_CHECK(ValidUtf8(utf8));
    REF_CHECK(bytes.empty() == utf8.empty());
    const bool clean = utf8.find("\xEF\xBF\xBD") == std::string::npos;

    const EncodeResult back = Utf8ToCp932(utf8);
    if (clean) {
        REF_CHECK(back.ok);
        REF_CHECK(Cp932ToUtf8(back.bytes) == utf8);
        if (CanonicalText(bytes)) REF_CHECK(back.bytes == bytes);
    }

    // The same bytes taken as UTF-8 text to encode.
    const EncodeResult enc = Utf8ToCp932(bytes);
    if (enc.ok) {
        REF_CHECK(enc.badCharacter.empty());
        // Encoding is idempotent through a decode (JIS forms such as U+301C become the
        // Windows forms on the first pass and stay there).
        const EncodeResult again = Utf8ToCp932(Cp932ToUtf8(enc.bytes));
        REF_CHECK(again.ok && again.bytes == enc.bytes);
    } else {
        REF_CHECK(enc.badOffset < bytes.size());
        REF_CHECK(!enc.badCharacter.empty());
        REF_CHECK(bytes.substr(enc.badOffset, enc.badCharacter.size()) == enc.badCharacter);
        const EncodeResult prefix = Utf8ToCp932(bytes.substr(0, enc.badOffset));
        REF_CHECK(prefix.ok && prefix.bytes == enc.bytes);
    }
    return 0;
}

#include "core/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace mizuka {

namespace {

// One iconv descriptor per direction and thread, opened on first use and reset before
// each conversion, so a conversion costs no iconv_open.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // Only a broken installation lacks the converter; the error box shows this text.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("文字コードの変換 (") + from + " → " + to +
                                     ") を開けません");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t Reset() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

private:
    iconv_t cd_;
};

iconv_t ToUtf8() {
    thread_local Converter c("UTF-8", "CP932");
    return c.Reset();
}

iconv_t FromUtf8() {
    thread_local Converter c("CP932", "UTF-8");
    return c.Reset();
}

// Doubles the output of a conversion under way; `dst` and `left` keep their place in it.
void Grow(std::string& out, char*& dst, std::size_t& left) {
    const std::size_t used = static_cast<std::size_t>(dst - out.data());
    out.resize(out.size() * 2);
    dst = out.data() + used;
    left = out.size() - used;
}

// Length of the UTF-8 sequence starting at `s[i]`, at least 1 and within `s`.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c >= 0x80 && c < 0xC0) n = 1;
    return std::min(n, s.size() - i);
}

} // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
    std::string out;
    if (bytes.empty()) return out;
    iconv_t cd = ToUtf8();
    out.resize(bytes.size() * 3 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            Grow(out, dst, outLeft);
            continue;
        }
        // EILSEQ or EINVAL: one undecodable byte becomes U+FFFD, then go on after it.
        if (outLeft < 3) Grow(out, dst, outLeft);
        *dst++ = '\xEF';
        *dst++ = '\xBF';
        *dst++ = '\xBD';
        outLeft -= 3;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(dst - out.data());
    return out;
}

namespace {

EncodeResult EncodeWithIconv(std::string_view utf8) {
    EncodeResult r;
    if (utf8.empty()) return r;
    iconv_t cd = FromUtf8();
    r.bytes.resize(utf8.size() * 2 + 16);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dst = r.bytes.data();
    std::size_t outLeft = r.bytes.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            Grow(r.bytes, dst, outLeft);
            continue;
        }
        r.ok = false;
        r.badOffset = static_cast<std::size_t>(in - utf8.data());
        r.badCharacter = std::string(utf8.substr(r.badOffset, Utf8Length(utf8, r.badOffset)));
        break;
    }
    r.bytes.resize(dst - r.bytes.data());
    return r;
}

// The JIS forms that input methods type, whose code-page form is the same glyph: glibc
// encodes them to that form, which decodes to another character, so they would fail the
// round trip below although storing the twin is what the user means.
struct Twin {
    std::string_view utf8, bytes;
};
constexpr Twin JisTwins[] = {
    {"\xE3\x80\x9C", "\x81\x60"}, // U+301C wave dash
    {"\xE2\x80\x96", "\x81\x61"}, // U+2016 double vertical line
    {"\xE2\x88\x92", "\x81\x7C"}, // U+2212 minus sign
    {"\xC2\xA2", "\x81\x91"},     // U+00A2 cent sign
    {"\xC2\xA3", "\x81\x92"},     // U+00A3 pound sign
    {"\xC2\xAC", "\x81\xCA"},     // U+00AC not sign
    {"\xE2\x80\x94", "\x81\x5C"}, // U+2014 em dash
};

// Character by character: each must encode and decode back to itself, or be a twin.
EncodeResult EncodeByCharacter(std::string_view utf8) {
    EncodeResult r;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::string_view c = utf8.substr(i, Utf8Length(utf8, i));
        const auto twin = std::find_if(std::begin(JisTwins), std::end(JisTwins),
                                       [c](const Twin& t) { return t.utf8 == c; });
        if (twin != std::end(JisTwins)) {
            r.bytes += twin->bytes;
        } else {
            EncodeResult one = EncodeWithIconv(c);
            if (!one.ok || Cp932ToUtf8(one.bytes) != c) {
                r.ok = false;
                r.badOffset = i;
                r.badCharacter = std::string(c);
                return r;
            }
            r.bytes += one.bytes;
        }
        i += c.size();
    }
    return r;
}

} // namespace

EncodeResult Utf8ToCp932(std::string_view utf8) {
    // glibc maps some characters many-to-one (U+00A5 to 5C, which reads back as "\"), and
    // drops others; text is stored only in a form that reads back as what was typed.
    EncodeResult whole = EncodeWithIconv(utf8);
    if (whole.ok && Cp932ToUtf8(whole.bytes) == utf8) return whole;
    return EncodeByCharacter(utf8);
}

std::string Cp932Literal(std::string_view utf8) {
    return Utf8ToCp932(utf8).bytes;
}

} // namespace mizuka

#include "CodePage.h"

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
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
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
            const std::size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: one undecodable byte becomes U+FFFD, then go on after it.
        if (outLeft < 3) {
            const std::size_t used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
        }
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

EncodeResult Utf8ToCp932(std::string_view utf8) {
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
            const std::size_t used = dst - r.bytes.data();
            r.bytes.resize(r.bytes.size() * 2);
            dst = r.bytes.data() + used;
            outLeft = r.bytes.size() - used;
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

} // namespace mizuka

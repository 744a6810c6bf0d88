/*
 * Turns test texts into file bytes and back, and makes writes fail at a chosen byte. Both Cp932
 * overloads meet in one checked Encode, which uses the core's converter, while FileIn builds the
 * Unicode encodings without it. The write hook keeps its count in the caller's variable.
 */
#include "CoreSupport.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unistd.h>

#include "core/CodePage.h"

namespace testsupport {

namespace {
std::string Encode(std::string_view utf8) {
    const mizuka::EncodeResult r = mizuka::Utf8ToCp932(utf8);
    // The failure is recorded but control goes on, so the caller still gets the bytes of the
    // result.
    if (!r.ok) QTest::qFail("a test text that code page 932 cannot hold", __FILE__, __LINE__);
    return r.bytes;
}
} // namespace

std::string Cp932(const char* utf8) {
    return Encode(utf8);
}

std::string Cp932(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    return Encode(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QByteArray Cp932Bytes(const QString& text) {
    return Qb(Cp932(text));
}

QString Unicode(const std::string& cp932) {
    return QString::fromStdString(mizuka::Cp932ToUtf8(cp932));
}

std::string FileIn(const QString& s, mizuka::TextEncoding e) {
    using mizuka::TextEncoding;
    switch (e) {
    case TextEncoding::Cp932:
        return Cp932(s);
    case TextEncoding::Utf8:
        return s.toStdString();
    case TextEncoding::Utf8Mark:
        return "\xEF\xBB\xBF" + s.toStdString();
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        const bool be = e == TextEncoding::Utf16Be;
        std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
        // Goes by UTF-16 code unit: U+3042 becomes 30 42 in big-endian order and 42 30 in
        // little-endian.
        for (QChar c : s) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out += be ? hi : lo;
            out += be ? lo : hi;
        }
        return out;
    }
    }
    return {};
}

std::function<ssize_t(int, const void*, size_t)> FailWritesAfter(std::size_t& left, int err) {
    // `left` is held by reference, so the caller's variable must outlive the hook.
    return [&left, err](int fd, const void* p, size_t n) -> ssize_t {
        if (left == 0) {
            if (err == 0) return 0;
            errno = err;
            return -1;
        }
        // With 5 left, a write of 8 is cut to 5; the next call then fails.
        n = std::min(n, left);
        left -= n;
        return ::write(fd, p, n);
    };
}

} // namespace testsupport

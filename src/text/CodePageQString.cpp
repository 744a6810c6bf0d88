#include "text/CodePageQString.h"

#include <QFile>
#include <QList>

#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/UnicodeText.h"

namespace mizuka {

QString FromCp932(std::string_view bytes) {
    // Text read from a Unicode file may hold escapes of characters the code page lacks.
    const std::string utf8 = TextToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString FromText(std::string_view bytes, TextEncoding origin) {
    if (origin != TextEncoding::Cp932) return FromCp932(bytes);
    const std::string utf8 = Cp932ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToText(const QString& text, TextEncoding origin, const QString& what) {
    if (origin == TextEncoding::Cp932) return ToCp932(text, what);
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

bool TryToCp932(const QString& text, std::string& bytes, QString* badCharacter) {
    const QByteArray utf8 = text.toUtf8();
    EncodeResult r = Utf8ToCp932(std::string_view(utf8.constData(), utf8.size()));
    if (!r.ok) {
        if (badCharacter)
            *badCharacter = QString::fromUtf8(r.badCharacter.data(),
                                              static_cast<qsizetype>(r.badCharacter.size()));
        return false;
    }
    bytes = std::move(r.bytes);
    return true;
}

std::string ToCp932(const QString& text, const QString& what) {
    std::string bytes;
    QString bad;
    if (!TryToCp932(text, bytes, &bad)) {
        const QString where = what.isEmpty() ? QString() : QStringLiteral("「%1」の").arg(what);
        const uint ucs = bad.isEmpty() ? 0u : bad.toUcs4().value(0);
        const QString code = QStringLiteral("U+%1").arg(ucs, 4, 16, QLatin1Char('0')).toUpper();
        // The character is named by its code point: a message holding the character
        // itself could not be stored in code page 932 either.
        std::string out;
        TryToCp932(QStringLiteral("%1文字 %2 はシフトJISで保存できません").arg(where, code), out);
        throw Exception(out);
    }
    return bytes;
}

QString FromNativePath(const NativePath& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.bytes));
}

NativePath ToNativePath(const QString& path) {
    return NativePath(QFile::encodeName(path).toStdString());
}

} // namespace mizuka

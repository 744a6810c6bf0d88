#include "gui/desktop/Opener.h"

#include <QProcess>
#include <QStringList>

#include "core/Exception.h"
#include "text/CodePageQString.h"

namespace mizuka {

namespace {
OpenerHook& Hook() {
    static OpenerHook hook;
    return hook;
}

// The usual names of the C0 controls, 00 to 1F.
constexpr const char* kC0Names[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
} // namespace

void SetOpenerHook(OpenerHook hook) { Hook() = std::move(hook); }

QString ControlCharacterIn(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7F && (u < 0x80 || u >= 0xA0))
            continue;
        const QString code = QStringLiteral("U+%1").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
        if (u < 0x20)
            return QLatin1String(kC0Names[u]) + QStringLiteral(" (") + code + QLatin1Char(')');
        if (u == 0x7F)
            return QStringLiteral("DEL (") + code + QLatin1Char(')');
        return code;
    }
    return {};
}

void OpenWithDesktop(QWidget* owner, const std::string& target, TextEncoding origin) {
    // A line feed or NUL would end or cut the argument on its way to the browser, and an
    // escape sequence could reach a terminal: such a value is refused, whatever opens it.
    QString argument = FromText(target, origin);
    if (const QString control = ControlCharacterIn(argument); !control.isEmpty())
        throw Exception(ToCp932(QStringLiteral("サイトの other に制御文字 %1 があるため、開きません")
                                    .arg(control)));
    if (Hook()) {
        Hook()(owner, target, argument);
        return;
    }
    // A missing xdg-open is not an error the user sees: the shell's own outcome was
    // never examined either.
    // xdg-open reads a leading "-" as an option; "./" in front names the same file
    // relative to the working folder and can only be read as a file name.
    if (argument.startsWith(QLatin1Char('-'))) argument.prepend(QLatin1String("./"));
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{argument});
}

} // namespace mizuka

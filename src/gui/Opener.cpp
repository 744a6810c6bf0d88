#include "Opener.h"

#include <QProcess>
#include <QStringList>

#include "GuiText.h"

namespace mizuka {

namespace {
OpenerHook& Hook() {
    static OpenerHook hook;
    return hook;
}
} // namespace

void SetOpenerHook(OpenerHook hook) { Hook() = std::move(hook); }

void OpenWithDesktop(QWidget* owner, const std::string& target) {
    if (Hook()) {
        Hook()(owner, target);
        return;
    }
    // A missing xdg-open is not an error the user sees: the shell's own outcome was
    // never examined either.
    // xdg-open reads a leading "-" as an option; "./" in front names the same file
    // relative to the working folder and can only be read as a file name.
    QString argument = FromCp932(target);
    if (argument.startsWith(QLatin1Char('-'))) argument.prepend(QLatin1String("./"));
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{argument});
}

} // namespace mizuka

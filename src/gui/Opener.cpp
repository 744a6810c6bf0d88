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
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{FromCp932(target)});
}

} // namespace mizuka

#pragma once
// What screen readers are told beyond the toolkit's defaults: each window the role it
// registers (the main bar a frame, the settings window a dialog), named by its title (a
// plain window is only a "filler"), and a combo box keeps its accessible name while it holds text,
// which is its value (the toolkit's own interface names it by its text on Linux).

#include <QAccessible>

namespace mizuka {

// Installs the interfaces; call once the application object exists, before any window.
void InstallAccessibleInterfaces();

// Says which role the windows of a class (its meta-object's class name) have; each window
// registers its own, so that this file knows none of them.
bool RegisterWindowRole(const char* className, QAccessible::Role role);

} // namespace mizuka

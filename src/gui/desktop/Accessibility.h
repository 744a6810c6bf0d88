#pragma once
// What screen readers are told beyond the toolkit's defaults: the main bar is a frame and
// the settings window a dialog, each named by its title (a plain window is only a
// "filler"), and a combo box keeps its accessible name while it holds text,
// which is its value (the toolkit's own interface names it by its text on Linux).

namespace mizuka {

// Installs the interfaces; call once the application object exists, before any window.
void InstallAccessibleInterfaces();

} // namespace mizuka

#pragma once
// The command line, as Linux programs treat it: --help and --version answer and end the
// program, and so do --install-browser-host and --uninstall-browser-host, which need no
// display; every other argument is ignored and none is passed on to Qt.

#include <optional>

namespace mizuka {

// The exit status when the arguments ask for the usage, the version (printed to standard
// output) or the browser host's manifests; nothing when the program is to start as usual.
std::optional<int> AnswerCommandLine(int argc, char** argv);

} // namespace mizuka

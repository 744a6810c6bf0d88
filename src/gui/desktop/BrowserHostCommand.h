#pragma once
// `mizuka --install-browser-host` and `--uninstall-browser-host`: the browser host's
// manifests for this user, written or removed without a window or a display. The host is
// the one beside this copy (browser/HostManifests.h).

#include <string>

namespace mizuka {

struct CommandOutcome {
    int status = 0;
    std::string out; // for standard output, UTF-8
    std::string err; // for standard error
};

// `programFolder`: the folder of this mizuka; `home`, `xdgConfigHome`: the user's.
CommandOutcome InstallBrowserHost(const std::string& programFolder, const std::string& home,
                                  const std::string& xdgConfigHome);
CommandOutcome UninstallBrowserHost(const std::string& home, const std::string& xdgConfigHome);

} // namespace mizuka

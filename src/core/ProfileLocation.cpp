#include "ProfileLocation.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "Exception.h"
#include "FileNames.h"
#include "Profile.h"

namespace mizuka {

namespace {

std::string WithFinalDelim(std::string folder) {
    if (folder.empty() || folder.back() != PathDelim) folder += PathDelim;
    return folder;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

LocationInputs ProcessLocationInputs(std::string exePath) {
    LocationInputs in;
    in.exePath = std::move(exePath);
    in.home = HomeFolder();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    in.xdgConfigHome = xdg != nullptr ? xdg : "";
    in.canCreateIn = [](const std::string& folder) {
        // Making a file needs both write and search permission on its folder.
        return ::access(folder.c_str(), W_OK | X_OK) == 0;
    };
    return in;
}

ProfileLocation LocateProfile(const LocationInputs& in) {
    ProfileLocation portable{false, ProfileFileName(in.exePath), ExtractFilePath(in.exePath)};
    if (Exists(portable.file) ||
        (!portable.folder.empty() && in.canCreateIn && in.canCreateIn(portable.folder)))
        return portable;

    std::string config;
    if (!in.xdgConfigHome.empty() && in.xdgConfigHome.front() == PathDelim)
        config = WithFinalDelim(in.xdgConfigHome);
    else if (!in.home.empty() && in.home.front() == PathDelim)
        config = WithFinalDelim(in.home) + ".config/";
    else
        return portable; // nowhere else to go: a save says it cannot write beside the program

    const std::string folder = config + "mizuka/";
    return {true, folder + "mizuka.INI", folder};
}

void PrepareProfileFolder(const ProfileLocation& where) {
    if (!where.installed) return;
    // Each missing folder from the top down; an existing one is left as it is.
    for (std::size_t end = where.folder.find(PathDelim, 1); end != std::string::npos;
         end = where.folder.find(PathDelim, end + 1)) {
        const std::string part = where.folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) == 0) {
            // The umask must not widen or narrow what a private folder needs.
            ::chmod(part.c_str(), 0700);
        } else if (errno != EEXIST) {
            throw CannotWriteError(where.file);
        }
    }
}

} // namespace mizuka

#include "core/ProfileLocation.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/Exception.h"
#include "core/FileNames.h"
#include "core/Profile.h"

namespace mizuka {

namespace {

std::string WithFinalDelim(std::string folder) {
    if (folder.empty() || folder.back() != PathDelim) folder += PathDelim;
    return folder;
}

// The folder with every link resolved and its final "/", or the folder as given when it
// cannot be resolved (it does not exist).
std::string RealFolder(const std::string& folder) {
    char buf[PATH_MAX];
    if (folder.empty() || ::realpath(folder.c_str(), buf) == nullptr) return WithFinalDelim(folder);
    return WithFinalDelim(buf);
}

// The installation folders of this build, separated by ":".
std::vector<std::string> BuildInstallFolders() {
    std::vector<std::string> folders;
#ifdef MIZUKA_INSTALL_FOLDERS
    const std::string all = MIZUKA_INSTALL_FOLDERS;
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        if (end > start) folders.push_back(all.substr(start, end - start));
        start = end + 1;
    }
#endif
    return folders;
}

bool MadeAndRemoved(const std::string& folder) {
    std::string probe = folder + ".mizuka-probe.XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
}

} // namespace

LocationInputs ProcessLocationInputs(std::string exePath) {
    LocationInputs in;
    in.exePath = std::move(exePath);
    in.home = HomeFolder();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    in.xdgConfigHome = xdg != nullptr ? xdg : "";
    in.installFolders = BuildInstallFolders();
    in.canCreateIn = MadeAndRemoved;
    return in;
}

ProfileLocation LocateProfile(const LocationInputs& in) {
    ProfileLocation portable{false, ProfileFileName(in.exePath), ExtractFilePath(in.exePath)};
    const uid_t me = ::geteuid();
    const auto isPortable = [&]() {
        if (portable.folder.empty()) return false;
        const std::string real = RealFolder(portable.folder);
        for (const std::string& f : in.installFolders)
            if (RealFolder(f) == real) return false;
        struct stat folder {};
        if (::stat(portable.folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return false;
        // Everybody may plant or read files there, and the system empties it.
        if ((folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH)) return false;
        // A profile beside the program is this user's only when it is the user's file
        // (or link); another user's profile makes the copy an installed one.
        struct stat profile {};
        if (::lstat(portable.file.c_str(), &profile) == 0) return profile.st_uid == me;
        return folder.st_uid == me && (folder.st_mode & S_IWUSR) && in.canCreateIn &&
               in.canCreateIn(portable.folder);
    };
    if (isPortable()) return portable;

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
    if (where.installed && !MakePrivateFolders(where.folder)) throw CannotWriteError(where.file);
}

} // namespace mizuka

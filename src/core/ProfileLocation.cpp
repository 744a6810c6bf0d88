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

NativePath WithFinalDelim(NativePath folder) {
    if (folder.empty() || folder.bytes.back() != PathDelim) folder.bytes += PathDelim;
    return folder;
}

// The folder with every link resolved and its final "/", or the folder as given when it
// cannot be resolved (it does not exist).
NativePath RealFolder(const NativePath& folder) {
    char buf[PATH_MAX];
    if (folder.empty() || ::realpath(folder.c_str(), buf) == nullptr) return WithFinalDelim(folder);
    return WithFinalDelim(NativePath(buf));
}

// The installation folders of this build, separated by ":".
std::vector<NativePath> BuildInstallFolders() {
    std::vector<NativePath> folders;
#ifdef MIZUKA_INSTALL_FOLDERS
    const std::string all = MIZUKA_INSTALL_FOLDERS;
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(':', start), all.size());
        if (end > start) folders.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
#endif
    return folders;
}

bool MadeAndRemoved(const NativePath& folder) {
    std::string probe = folder.bytes + ".mizuka-probe.XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
}

} // namespace

LocationInputs ProcessLocationInputs(NativePath exePath) {
    LocationInputs in;
    in.exePath = std::move(exePath);
    in.home = HomeFolder();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    in.xdgConfigHome = NativePath(xdg != nullptr ? xdg : "");
    in.installFolders = BuildInstallFolders();
    in.canCreateIn = MadeAndRemoved;
    return in;
}

ProfileLocation LocateProfile(const LocationInputs& in) {
    ProfileLocation portable{false, ProfileFileName(in.exePath), ExtractFilePath(in.exePath)};
    const uid_t me = ::geteuid();
    const auto isPortable = [&]() {
        if (portable.folder.empty()) return false;
        const NativePath real = RealFolder(portable.folder);
        for (const NativePath& f : in.installFolders)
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

    NativePath config;
    if (!in.xdgConfigHome.empty() && in.xdgConfigHome.bytes.front() == PathDelim)
        config = WithFinalDelim(in.xdgConfigHome);
    else if (!in.home.empty() && in.home.bytes.front() == PathDelim)
        config = Join(WithFinalDelim(in.home), ".config/");
    else
        return portable; // nowhere else to go: a save says it cannot write beside the program

    const NativePath folder = Join(config, "mizuka/");
    return {true, Join(folder, "mizuka.INI"), folder};
}

void PrepareProfileFolder(const ProfileLocation& where) {
    if (where.installed && !MakePrivateFolders(where.folder)) throw CannotWriteError(where.file);
}

} // namespace mizuka

#pragma once
// Where the profile lives. A portable copy keeps it beside the executable, named after
// it with ".INI"; an installed copy (a package in /usr/bin, a folder that is not the
// user's) keeps it in the user's configuration folder, $XDG_CONFIG_HOME/mizuka/mizuka.INI.
// The choice is made once per run, so that every save writes the file the load read.

#include <functional>
#include <string>
#include <vector>

#include "core/NativePath.h"

namespace mizuka {

struct ProfileLocation {
    bool installed = false;
    // The profile file: a full path.
    NativePath file;
    // The folder, with its final "/", against which relative password-file paths (and the
    // empty path, "password.dat") are resolved: the executable's folder in a portable copy,
    // the profile's folder in an installed one.
    NativePath folder;
};

// What the choice depends on.
struct LocationInputs {
    NativePath exePath;       // full path of the executable
    NativePath home;          // the user's home folder (HomeFolder())
    NativePath xdgConfigHome; // $XDG_CONFIG_HOME, empty when unset
    // The folders the build installs the program into: never portable, whoever runs it.
    std::vector<NativePath> installFolders;
    // True when a file can really be made and removed in the folder (with its final "/").
    std::function<bool(const NativePath& folder)> canCreateIn;
};

// The inputs of this process: its environment, the build's installation folders, and a
// file made and removed in the folder for the folder test (permission bits alone do not
// tell: root ignores them, and a read-only mount or an immutable folder refuses anyway).
LocationInputs ProcessLocationInputs(NativePath exePath);

// A copy is portable when the executable's folder is none of the installation folders
// and not a sticky folder that everybody may write into (/tmp), and either a profile
// beside the executable belongs to the user, or the folder belongs to the user, grants
// its owner write permission and passes canCreateIn. Otherwise it is installed. The
// configuration folder follows the XDG rule: $XDG_CONFIG_HOME when it is an absolute
// path, otherwise $HOME/.config.
ProfileLocation LocateProfile(const LocationInputs& in);

// Before a save into an installed copy's folder: makes the folder and any missing parent
// with mode 0700 (it holds personal data). Throws Exception("<profile> に書き込めません")
// when a folder cannot be made. Nothing to do for a portable copy.
void PrepareProfileFolder(const ProfileLocation& where);

} // namespace mizuka

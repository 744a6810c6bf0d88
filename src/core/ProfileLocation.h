#pragma once
// Where the profile lives. A portable copy keeps it beside the executable, named after
// it with ".INI"; a copy installed where the user cannot write (a package in /usr/bin)
// keeps it in the user's configuration folder, $XDG_CONFIG_HOME/mizuka/mizuka.INI.
// The choice is made once per run, so that every save writes the file the load read.

#include <functional>
#include <string>

namespace mizuka {

struct ProfileLocation {
    bool installed = false;
    // The profile file: a full path in the file system's encoding.
    std::string file;
    // The folder, with its final "/", against which relative password-file paths (and the
    // empty path, "password.dat") are resolved: the executable's folder in a portable copy,
    // the profile's folder in an installed one.
    std::string folder;
};

// What the choice depends on.
struct LocationInputs {
    std::string exePath;       // full path of the executable
    std::string home;          // the user's home folder (HomeFolder())
    std::string xdgConfigHome; // $XDG_CONFIG_HOME, empty when unset
    // True when the user may create files in the folder (with its final "/").
    std::function<bool(const std::string& folder)> canCreateIn;
};

// The inputs of this process: its environment, and access(2) for the folder test (so a
// user that may override permissions, such as root, counts as able to write).
LocationInputs ProcessLocationInputs(std::string exePath);

// A profile already beside the executable, or a folder the user can write, makes a
// portable copy; otherwise the copy is installed. The configuration folder follows the
// XDG rule: $XDG_CONFIG_HOME when it is an absolute path, otherwise $HOME/.config.
ProfileLocation LocateProfile(const LocationInputs& in);

// Before a save into an installed copy's folder: makes the folder and any missing parent
// with mode 0700 (it holds personal data). Throws Exception("<profile> に書き込めません")
// when a folder cannot be made. Nothing to do for a portable copy.
void PrepareProfileFolder(const ProfileLocation& where);

} // namespace mizuka

#pragma once
// The temporary file of one save, which replaces the target in a single rename.
//
// Where the file system allows it the temporary file has no name while it is written
// (O_TMPFILE), so a save killed before its rename leaves nothing behind; it is linked
// under a temporary name just before the rename. Otherwise it is a named file from the
// start. Either way its name is ".<name>.<16 hex digits>.mizuka-save" and it carries the
// extended attribute "user.mizuka.save" holding those 16 digits: no person names a file
// so, and only a save writes that mark, so a leftover with both is provably a save's own.

#include <string>
#include <sys/types.h>

namespace mizuka {

class TSaveTemporary {
public:
    enum class Kind { Unnamed, Named };
    enum class Result { Replaced, Failed, CannotLink };

    TSaveTemporary() = default;
    // Closes the file; removes it when it has a name and has not replaced the target.
    ~TSaveTemporary();
    TSaveTemporary(const TSaveTemporary&) = delete;
    TSaveTemporary& operator=(const TSaveTemporary&) = delete;

    // Makes the temporary file for `folder` + `name` with permission bits `mode`, locked
    // until it is closed; false (errno set) when it cannot be made.
    bool Open(const std::string& folder, const std::string& name, mode_t mode, Kind kind);
    int Fd() const noexcept { return fd_; }

    // Renames the temporary file over `target`. CannotLink: an unnamed file could not be
    // given a name, so the save may start again with a named one.
    Result Replace(const std::string& target);

private:
    bool Link();

    int fd_ = -1;
    std::string folder_, name_;
    std::string path_; // its name once it has one; empty after the rename
};

// Removes what killed saves of `folder` + `name` left behind: files with the name and the
// mark of a save's temporary file, unlocked (no save is writing them) and a minute old.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name);

} // namespace mizuka

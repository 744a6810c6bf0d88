#pragma once
// The temporary file of a save, which replaces the target in a single rename.
//
// Every save of a file uses the same temporary name beside it, ".<name>.mizuka-save",
// taken under a lock on the file itself: a save that was killed leaves at most this one
// file, which the next save removes before it takes the name anew, on any file system,
// with or without extended attributes. A file at that name that is not a plain file of the
// user's own is never touched.

#include <string>
#include <sys/types.h>

#include "core/NativePath.h"

namespace mizuka {

// ".<name>.mizuka-save"
NativePath SaveTemporaryName(const NativePath& name);

class TSaveTemporary {
public:
    enum class Status {
        Open,         // new and empty, locked, readable and writable by the user alone
        CannotCreate, // the folder refuses a new file (errno set)
        Foreign,      // something else holds the name: another user's file, a link, a folder
        Busy,         // another save of the file holds the lock
    };

    TSaveTemporary() = default;
    // Closes the file; removes it when it has not replaced the target.
    ~TSaveTemporary();
    TSaveTemporary(const TSaveTemporary&) = delete;
    TSaveTemporary& operator=(const TSaveTemporary&) = delete;

    // Takes the temporary file for `folder` + `name`.
    Status Open(const NativePath& folder, const NativePath& name);
    int Fd() const noexcept { return fd_; }

    // Renames the temporary file over `target`; false (errno set) when that fails.
    bool Replace(const NativePath& target);

private:
    void Close();

    int fd_ = -1;
    NativePath path_; // empty after the rename
};

// Removes what killed saves of earlier versions left behind: files named
// ".<name>.<16 hex digits>.mizuka-save" that carry the extended attribute
// "user.mizuka.save" with those digits, unlocked and a minute old.
void RemoveStaleTemporaries(const NativePath& folder, const NativePath& name);

} // namespace mizuka

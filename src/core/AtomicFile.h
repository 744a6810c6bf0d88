#pragma once
// Crash-safe replacement of a whole file that keeps who may read it.
//
// The new bytes go to the file's one temporary file in the same folder (SaveTemporary.h),
// are written in full, given the target's owner, group, permission bits, ACL and other
// extended attributes, flushed, and renamed over the target; then the folder is flushed.
// When the path is a symlink, the link's target is replaced and the link stays.
//
// Where a new file cannot carry all of that (the saver may not give it the owner or group,
// an attribute cannot be set, the file system keeps a mode it cannot set), where the file
// has more than one name (hard links), or where the folder refuses new files although the
// file itself may be written, the file is written in place instead: the new bytes are
// first kept in a journal in the user's state folder, so that a save killed half-way is
// finished by the next start or save (RecoverInterruptedSave). A file system that keeps
// no modes at all (FAT) takes a new file whose mode cannot be set.
//
// On any failure the target is left as it was, and Exception("<path> に書き込めません"),
// with the reason in brackets where it is not the plain permission, is thrown.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "core/Exception.h"
#include "core/NativePath.h"

namespace mizuka {

// Exception("<path> に書き込めません"), the path kept as the file system names it.
Exception CannotWriteError(const NativePath& path);

// Follows symlinks at `path` (also a dangling one) to the file that a write replaces.
// Throws when a link lies in a sticky folder that everybody may write into (/tmp) and
// belongs to neither the user nor the folder's owner, as the kernel's protected-symlinks
// rule does: someone else may have planted it.
NativePath ResolveWriteTarget(const NativePath& path);

// A file that does not exist yet is made with `newFileMode` less the umask, as open(2)
// would; an existing one keeps its owner, group, permission bits, ACL and extended
// attributes, and every hard link to it.
void WriteFileAtomically(const NativePath& path, std::string_view bytes, mode_t newFileMode = 0666);

// Finishes a save of `path` that was killed while it wrote the file in place, from its
// journal (SaveJournal.h), found by the path or by the file's device and inode; nothing to
// do when there is none. The journal is applied only while the file holds what the killed
// save left (the old bytes, or the new ones up to where it stopped and the old ones after);
// holding the new bytes whole, the journal is just removed. Any other journal is kept
// aside, never applied, and the returned notice names it: "<kept journal> に、中断した
// 前回の保存の控えを残しました（…）". Throws Exception("<path> に書き込めません（…）") when
// the journal fits but the file cannot be written: a save must not go on from the
// half-written file.
std::optional<Exception> RecoverInterruptedSave(const NativePath& path);

// The user's state folder, where journals and other private files are kept:
// $XDG_STATE_HOME/mizuka/ when it is an absolute path, otherwise ~/.local/state/mizuka/;
// empty when there is no home.
NativePath UserStateFolder();

// Makes `folder` and every missing parent with mode 0700; false when one cannot be made.
// Folders that exist are left as they are.
bool MakePrivateFolders(const NativePath& folder);

// Fault injection for tests. Each hook, when set, is called instead of the system call of
// the same name on the file being written (write and fsync: the temporary file's or, in
// place, the target's descriptor; rename: temporary path to target path; fchmod: the
// temporary file's descriptor) and must behave like it: return -1 and set errno to fail.
// Example, a disk that fills after 10 bytes:
//   size_t left = 10;
//   AtomicFileHooks().write = [&](int fd, const void* p, size_t n) -> ssize_t {
//       if (left == 0) { errno = ENOSPC; return -1; }
//       n = std::min(n, left); left -= n; return ::write(fd, p, n); };
// Reset with AtomicFileHooks() = {} when done.
struct AtomicFileHookSet {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(int fd, mode_t mode)> fchmod;
};
AtomicFileHookSet& AtomicFileHooks();

} // namespace mizuka

#pragma once
// Crash-safe replacement of a whole file: the new bytes go to a temporary file in the
// same folder (SaveTemporary.h), are written in full and flushed, and the temporary file
// is renamed over the target; then the folder is flushed. The target keeps its permission
// bits; when the path is a symlink, the link's target is replaced and the link stays.
// On any failure the temporary file is removed, the target is left as it was, and
// Exception("<path> に書き込めません") is thrown. Temporary files left by a save that was
// killed (marked as a save's, unlocked, at least a minute old) are removed by the next
// save of that file; no other file is ever removed.

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Exception.h"

namespace mizuka {

// Exception("<path> に書き込めません"), the path kept as the file system names it.
Exception CannotWriteError(std::string_view path);

// Follows symlinks at `path` (also a dangling one) to the file that a write replaces.
std::string ResolveWriteTarget(const std::string& path);

// A file that does not exist yet is made with `newFileMode` less the umask, as open(2)
// would; an existing one keeps its permission bits.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         mode_t newFileMode = 0666);

// Fault injection for tests. Each hook, when set, is called instead of the system call of
// the same name on the temporary file (write: its descriptor; fsync: its descriptor;
// rename: temporary path to target path; openUnnamed: open(folder, O_TMPFILE | flags,
// mode)) and must behave like it: return -1 and set errno to fail. An openUnnamed that
// fails with EOPNOTSUPP makes saves use named temporary files. Example, a disk that
// fills after 10 bytes:
//   size_t left = 10;
//   AtomicFileHooks().write = [&](int fd, const void* p, size_t n) -> ssize_t {
//       if (left == 0) { errno = ENOSPC; return -1; }
//       n = std::min(n, left); left -= n; return ::write(fd, p, n); };
// Reset with AtomicFileHooks() = {} when done.
struct AtomicFileHookSet {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* folder, int flags, mode_t mode)> openUnnamed;
};
AtomicFileHookSet& AtomicFileHooks();

} // namespace mizuka

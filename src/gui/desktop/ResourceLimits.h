#pragma once
// The program at the machine's limits (ulimit -n, ulimit -v): a start with too few file
// descriptors or too little address space is refused in one line instead of the toolkit's
// abort or freeze, threads need less address space under a limit of it, and a thread the
// toolkit cannot start ends the program in one line instead of leaving it waiting for
// ever on that thread.

#include <optional>

namespace mizuka {

// A run uses about 15 descriptors idle and some 30 while it fills and saves; 64 leaves room.
inline constexpr long MinDescriptors = 64;
// Under an address-space limit a run with 100 000 sites and the settings window open maps
// about 142 MB (measured); below 136 MB the toolkit itself failed for want of memory,
// crashing in its own error box. 192 MB leaves room for a fill and a larger file.
inline constexpr long MinAddressSpaceMb = 192;

// Call first in main, before anything starts a thread or opens a file. Raises the soft
// limits of open files and of address space to the floors above when the hard limits
// allow; when one does not, prints "mizuka: …" to standard error and gives the exit
// status, 1. Under an address-space limit all threads share one allocator arena: each
// arena of its own reserves 64 MB of it. Then installs the handler that ends the program
// on a thread the toolkit cannot start.
std::optional<int> MeetResourceLimits();

// Call once the toolkit is up, before any window: limits the threads that the toolkit's
// painting hands work to, and keeps them for the whole run once started, so that no later
// paint waits for a thread that could not be made.
void KeepToolkitThreads();

} // namespace mizuka

#pragma once
// The journal of a save in place (AtomicFile.h): what the file held before the save and
// what the save writes, with the file's device and inode, so that the next start can tell
// whether the file is still what the killed save left and finish it only then.
//
// A journal lies in the user's state folder, named after the file's path; a journal of
// the same file reached by another path is found by the device and inode it records.
// One that cannot be trusted is kept aside under a dated name there, never applied.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "core/NativePath.h"

namespace mizuka {

struct SaveJournal {
    dev_t dev = 0;
    ino_t ino = 0;
    NativePath target;
    // False for a journal of an earlier version, which kept only the new bytes.
    bool knowsOld = false;
    std::string oldBytes;
    std::string newBytes;
};

// "<state folder>save-<16 hex digits>.journal"; empty when there is no state folder.
NativePath JournalPath(const NativePath& target);

// The journal's bytes, in the current form (with both contents and their SHA-256).
std::string JournalText(const SaveJournal& journal);

// False when `text` is no whole journal of either form: another magic line, sizes that do
// not add up to its length, a digest that does not match.
bool ParseJournal(std::string_view text, SaveJournal& journal);

// The journals in the state folder, other than `except`, that were written for the file
// with this device and inode.
std::vector<NativePath> JournalsOfFile(dev_t dev, ino_t ino, const NativePath& except);

// How the file's bytes now stand to a journal.
enum class JournalFit {
    Old,   // exactly what the file held before the save
    New,   // exactly what the save writes: the save was done
    Torn,  // a start of the new bytes, then the rest of the old ones: a write cut short
    Other, // anything else: the file was changed since
};
// Without the old bytes (an earlier version's journal) only New is certain, and Torn only
// where the whole file is a start of the new bytes.
JournalFit FitOf(const SaveJournal& journal, std::string_view file);

// Renames the journal to "kept-<YYYYMMDD-HHMMSS>-<its name>" beside it and returns the new
// path; the journal's own path when it cannot be renamed.
NativePath KeepJournalAside(const NativePath& journal);

} // namespace mizuka

#pragma once
// Reads a whole file into memory with as few system calls as possible.

#include <string>

namespace mizuka {

enum class ReadStatus {
    Ok,         // `bytes` holds the file
    Missing,    // nothing at the path
    Unreadable, // something is there but it is not a readable regular file
};

// Never blocks: a FIFO or device at the path is reported Unreadable without being read.
ReadStatus ReadFileBytes(const std::string& path, std::string& bytes);

} // namespace mizuka

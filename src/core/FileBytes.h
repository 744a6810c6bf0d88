#pragma once
// Reads a whole file into memory with as few system calls as possible, or in pieces.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/NativePath.h"

namespace mizuka {

enum class ReadStatus {
    Ok,         // `bytes` holds the file
    Missing,    // nothing at the path
    Unreadable, // something is there but it is not a readable regular file
    TooLarge,   // the file is longer than the bound given
};

// Never blocks: a FIFO or device at the path is reported Unreadable without being read.
ReadStatus ReadFileBytes(const NativePath& path, std::string& bytes);

// Reads the file in pieces of `pieceSize` bytes, calling `f` with each in order, until the
// end or until `f` returns false (the rest is then not read). TooLarge, before any piece or
// as soon as it grows past it, for a file longer than `maxBytes`; pieces already given
// stay given. Never blocks, as above.
ReadStatus ReadFilePieces(const NativePath& path, std::size_t pieceSize, long long maxBytes,
                          const std::function<bool(std::string_view)>& f);

} // namespace mizuka

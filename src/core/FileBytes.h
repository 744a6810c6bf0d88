#pragma once
// Reads a whole file into memory with as few system calls as possible, or in pieces.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/Descriptor.h"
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

// Reads a file in pieces of a fixed size, from its start or again from an offset already
// passed, through one descriptor, so that a read that goes back sees the same file.
// Never blocks, as above.
class TPieceReader {
public:
    TPieceReader(std::size_t pieceSize, long long maxBytes) : pieceSize_(pieceSize), max_(maxBytes) {}

    // Missing, Unreadable, or TooLarge for a file longer than the bound.
    ReadStatus Open(const NativePath& path);
    // The next piece, at Offset(); false at the end or on a failure (Status()).
    bool Next(std::string_view& piece);
    // The next piece starts at `offset`, which no piece has passed yet or is before Offset().
    void Seek(long long offset);
    long long Offset() const noexcept { return offset_; }
    // TooLarge as soon as the file has grown past the bound, Unreadable on a read error.
    ReadStatus Status() const noexcept { return status_; }

private:
    std::size_t pieceSize_;
    long long max_;
    Descriptor file_;
    std::string piece_;
    long long offset_ = 0;
    ReadStatus status_ = ReadStatus::Missing;
};

} // namespace mizuka

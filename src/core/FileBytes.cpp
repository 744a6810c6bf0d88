#include "core/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Descriptor.h"

namespace mizuka {

namespace {

// Opens a regular file for reading without waiting on a FIFO.
ReadStatus OpenRegular(const NativePath& path, Descriptor& f, struct stat& st) {
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO.
    f.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (f.get() < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Unreadable;
    if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadStatus::Unreadable;
    return ReadStatus::Ok;
}

} // namespace

ReadStatus TPieceReader::Open(const NativePath& path) {
    struct stat st {};
    status_ = OpenRegular(path, file_, st);
    if (status_ == ReadStatus::Ok && st.st_size > max_) status_ = ReadStatus::TooLarge;
    if (status_ != ReadStatus::Ok) return status_;
    // A small file takes a piece of its own size, not a whole piece's memory.
    const auto size = static_cast<std::size_t>(st.st_size);
    piece_.assign(std::min(pieceSize_, std::max<std::size_t>(size + 1, 4096)), '\0');
    offset_ = 0;
    return status_;
}

bool TPieceReader::Next(std::string_view& piece) {
    if (status_ != ReadStatus::Ok) return false;
    for (;;) {
        const ssize_t n = ::pread(file_.get(), piece_.data(), piece_.size(), offset_);
        if (n < 0) {
            if (errno == EINTR) continue;
            status_ = ReadStatus::Unreadable;
            return false;
        }
        if (n == 0) return false;
        if (offset_ + n > max_) {
            status_ = ReadStatus::TooLarge;
            return false;
        }
        piece = std::string_view(piece_.data(), static_cast<std::size_t>(n));
        offset_ += n;
        return true;
    }
}

void TPieceReader::Seek(long long offset) {
    offset_ = offset;
}

ReadStatus ReadFileBytes(const NativePath& path, std::string& bytes) {
    bytes.clear();
    Descriptor f;
    struct stat st {};
    if (const ReadStatus s = OpenRegular(path, f, st); s != ReadStatus::Ok) return s;

    // One read of the whole file in the usual case; keep reading if it grew meanwhile.
    std::size_t used = 0;
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t n = ::read(f.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return ReadStatus::Unreadable;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return ReadStatus::Ok;
}

} // namespace mizuka

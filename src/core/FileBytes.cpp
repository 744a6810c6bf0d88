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

ReadStatus ReadFilePieces(const NativePath& path, std::size_t pieceSize, long long maxBytes,
                          const std::function<bool(std::string_view)>& f) {
    Descriptor file;
    struct stat st {};
    if (const ReadStatus s = OpenRegular(path, file, st); s != ReadStatus::Ok) return s;
    if (st.st_size > maxBytes) return ReadStatus::TooLarge;
    // A small file takes a piece of its own size, not a whole piece's memory.
    const auto size = static_cast<std::size_t>(st.st_size);
    std::string piece(std::min(pieceSize, std::max<std::size_t>(size + 1, 4096)), '\0');
    long long total = 0;
    for (;;) {
        const ssize_t n = ::read(file.get(), piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadStatus::Unreadable;
        }
        if (n == 0) return ReadStatus::Ok;
        total += n;
        if (total > maxBytes) return ReadStatus::TooLarge;
        if (!f(std::string_view(piece.data(), static_cast<std::size_t>(n)))) return ReadStatus::Ok;
    }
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

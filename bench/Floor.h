#pragma once
// The floors the core benchmarks are measured against: the least work any reader or
// writer of the same file must do.

#include <cstddef>
#include <string>
#include <string_view>

namespace mizuka::bench {

// Reads the file's bytes and scans them once: memchr for every line end, then one
// std::string_view::find of `needle`. Returns a value that depends on the whole scan.
std::size_t FloorScan(const std::string& path, std::string_view needle);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk (fsync) and
// renames it over `path`.
void FloorWrite(const std::string& path, std::string_view bytes);

// The whole content of a file; throws std::runtime_error naming the file on failure.
std::string ReadAll(const std::string& path);

} // namespace mizuka::bench

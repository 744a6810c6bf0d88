#pragma once
// A file-system path in the file system's own encoding (UTF-8 bytes on Linux). Text in
// the core is code-page-932 bytes in std::string; a path is kept in this type instead, so
// that one never passes for the other. FileNames.h converts between the two
// (NativeFromSystem, SystemFromNative, TextFromNative); there is no other door.

#include <compare>
#include <string>
#include <string_view>
#include <utility>

namespace mizuka {

struct NativePath {
    std::string bytes;

    NativePath() = default;
    // `nativeBytes` are already in the file system's encoding (from the system, or ASCII).
    explicit NativePath(std::string nativeBytes) : bytes(std::move(nativeBytes)) {}

    const char* c_str() const noexcept { return bytes.c_str(); }
    std::string_view view() const noexcept { return bytes; }
    bool empty() const noexcept { return bytes.empty(); }

    friend bool operator==(const NativePath&, const NativePath&) = default;
    friend auto operator<=>(const NativePath&, const NativePath&) = default;
};

// `folder` (with its final "/", or empty) followed by `name`, which is in the file
// system's encoding too (an ASCII name is).
inline NativePath Join(const NativePath& folder, std::string_view name) {
    std::string out;
    out.reserve(folder.bytes.size() + name.size());
    out.append(folder.bytes).append(name);
    return NativePath(std::move(out));
}

} // namespace mizuka

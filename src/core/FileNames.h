#pragma once
// File-name helpers over code-page-932 byte paths. On Linux the separator is "/".

#include <string>
#include <string_view>

namespace mizuka {

inline constexpr char PathDelim = '/';

// Replaces the extension (from the last "." after the last separator) with `ext`,
// or appends `ext` when the name has none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// The folder of `path`, up to and including its last separator; empty when it has none.
std::string ExtractFilePath(std::string_view path);

// True when a regular file (or a link to one) exists at `path`; a folder is not a file.
bool FileExists(const std::string& path);

// Full path of the running executable.
std::string ExecutablePath();

} // namespace mizuka

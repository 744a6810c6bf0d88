#pragma once
// File-name helpers over code-page-932 byte paths. On Linux the separator is "/".

#include <optional>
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

// Full path of the running executable, in the file system's own encoding (UTF-8).
std::string ExecutablePath();

// The system's text is code page 932, while Linux file names are UTF-8. A path typed or
// stored as text (the password-file path) is converted before the file system sees it,
// and a path from the file system (the executable's folder) before it becomes text.
// When a path cannot be converted (bytes that are not code page 932, or a character
// that the code page cannot hold), its bytes are passed on unchanged.
std::string NativeFromSystem(std::string_view cp932Path);
std::string SystemFromNative(std::string_view nativePath);

// The code-page-932 text that names the same file as `nativePath` again, or nothing when
// there is none: a character the code page lacks (é), one that would come back as
// another (¥ turns into a backslash), or bytes that are not UTF-8.
std::optional<std::string> TextFromNative(std::string_view nativePath);

// The user's home folder, without a final "/" unless it is "/": $HOME when it is an absolute path,
// otherwise the home of the user's account; empty when neither is known.
std::string HomeFolder();

} // namespace mizuka

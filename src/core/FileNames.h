#pragma once
// File-name helpers over paths in the file system's encoding, and the converters between
// such paths and code-page-932 text. On Linux the separator is "/".

#include <optional>
#include <string>
#include <string_view>

#include "core/NativePath.h"

namespace mizuka {

inline constexpr char PathDelim = '/';

// Replaces the extension (from the last "." after the last separator) with `ext`,
// or appends `ext` when the name has none.
NativePath ChangeFileExt(const NativePath& path, std::string_view ext);

// The folder of `path`, up to and including its last separator; empty when it has none.
NativePath ExtractFilePath(const NativePath& path);

// True when a regular file (or a link to one) exists at `path`; a folder is not a file.
bool FileExists(const NativePath& path);

// Full path of the running executable.
NativePath ExecutablePath();

// The system's text is code page 932, while Linux file names are UTF-8. A path typed or
// stored as text (the password-file path) is converted before the file system sees it,
// and a path from the file system (the executable's folder) before it becomes text.
// When a path cannot be converted (bytes that are not code page 932, or a character
// that the code page cannot hold), its bytes are passed on unchanged. These and
// TextFromNative are the only ways between text and a NativePath.
NativePath NativeFromSystem(std::string_view pathText);
std::string SystemFromNative(const NativePath& nativePath);

// The code-page-932 text that names the same file as `nativePath` again, or nothing when
// there is none: a character the code page lacks (é), one that would come back as
// another (¥ turns into a backslash), or bytes that are not UTF-8.
std::optional<std::string> TextFromNative(const NativePath& nativePath);

// The user's home folder, without a final "/" unless it is "/": $HOME when it is an absolute path,
// otherwise the home of the user's account; empty when neither is known.
NativePath HomeFolder();

} // namespace mizuka

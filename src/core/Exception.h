#pragma once
// The one exception class of the system. Its message is code-page-932 text; a message
// about a file may begin with the file's path, which is kept in the file system's own
// encoding so that the error box can show the real name (also one that the code page
// cannot hold).

#include <stdexcept>
#include <string>
#include <utility>

#include "core/NativePath.h"

namespace mizuka {

class Exception : public std::runtime_error {
public:
    explicit Exception(std::string message)
        : std::runtime_error(message), message_(std::move(message)), text_(message_) {}

    // "<path><text>": `text` is code-page-932 text.
    static Exception AboutFile(NativePath path, std::string text);

    // Code-page-932 bytes of the whole message; the path in its code-page form where it
    // has one, otherwise as its bytes stand.
    const std::string& Message() const noexcept { return message_; }
    // The path the message begins with; empty when there is none.
    const NativePath& FilePath() const noexcept { return path_; }
    // The code-page-932 text after the path: the whole message when there is no path.
    const std::string& Text() const noexcept { return text_; }

private:
    Exception(std::string message, NativePath path, std::string text)
        : std::runtime_error(message), message_(std::move(message)), path_(std::move(path)),
          text_(std::move(text)) {}

    std::string message_;
    NativePath path_;
    std::string text_;
};

} // namespace mizuka

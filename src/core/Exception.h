#pragma once
// The one exception class of the system. Its message is code-page-932 text.

#include <stdexcept>
#include <string>

namespace mizuka {

class Exception : public std::runtime_error {
public:
    explicit Exception(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}
    // Code-page-932 bytes of the message.
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

} // namespace mizuka

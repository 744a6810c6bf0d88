/*
 * Joins a path's code-page form and a text before moving both into an exception.
 */
#include "core/Exception.h"

#include "core/FileNames.h"

namespace mizuka {

Exception Exception::AboutFile(NativePath path, std::string text) {
    std::string message = SystemFromNative(path) + text;
    return Exception(std::move(message), std::move(path), std::move(text));
}

} // namespace mizuka

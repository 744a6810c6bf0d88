#pragma once
// One text indexed for many "does this name occur in it?" questions, as a lookup asks for
// every site of the password file. An occurrence counts only when it begins on a
// character boundary of the text, exactly as AnsiPos counts it, but each question costs
// about the name's length instead of the text's: the index is the sorted list of the
// text's suffixes that begin on a boundary, and a name occurs when it is a prefix of one.
// Most names of a long file occur nowhere in the text: a table of the byte pairs the text
// holds turns them away before the search, by a pair of theirs that it lacks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mizuka {

class TTextIndex {
public:
    // Keeps a view of `text`, which must outlive the index.
    explicit TTextIndex(std::string_view text);

    // True exactly when AnsiPos(name, text) != 0.
    bool Occurs(std::string_view name) const noexcept;

private:
    bool HasPairsOf(std::string_view name) const noexcept;

    std::string_view text_;
    std::vector<std::uint32_t> suffixes_; // start offsets, in byte order of the suffixes
    std::vector<std::uint64_t> pairs_;    // a bit for each two bytes found side by side
};

} // namespace mizuka

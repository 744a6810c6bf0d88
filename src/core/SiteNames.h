#pragma once
// Section names packed into one buffer: each name's bytes followed by a line feed, which no
// name holds, and found through its offset; no string per name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mizuka {

class TSiteNames {
public:
    std::size_t size() const noexcept { return starts_.size(); }
    bool empty() const noexcept { return starts_.empty(); }
    std::string_view operator[](std::size_t i) const noexcept {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] - 1 : bytes_.size() - 1;
        return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
    }

    void push_back(std::string_view name) {
        starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        bytes_.append(name);
        bytes_ += '\n';
    }
    // Room for the names of a file of `fileBytes` bytes, so that their buffer is never
    // copied while it grows: no name with its line feed is longer than its section line
    // (a Unicode file may need more: the buffer then grows as usual). Pages not written
    // cost no memory. The offsets are left to grow: room for the most there could be (one
    // per three bytes of the file) left megabytes resident after the later lookups.
    void reserveForFile(std::size_t fileBytes) { bytes_.reserve(fileBytes); }
    // Keeps the first `count` names.
    void truncate(std::size_t count) {
        if (count >= starts_.size()) return;
        bytes_.resize(starts_[count]);
        starts_.resize(count);
    }
    void clear() noexcept {
        bytes_.clear();
        starts_.clear();
    }

private:
    std::string bytes_;                 // every name followed by a line feed
    std::vector<std::uint32_t> starts_; // offset of each name in bytes_
};

} // namespace mizuka

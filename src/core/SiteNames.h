#pragma once
// Section names packed into one buffer: each name's bytes followed by a line feed, which no
// name holds, and found through its offset; no string per name.

#include <algorithm>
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
    // A list being read is built without its offsets, which are made at the end by
    // index(): its peak is then its bytes and the reader's table of them, not also the
    // offsets. Until then the names are found by the offset appendUnindexed gave.
    std::uint32_t appendUnindexed(std::string_view name) {
        const auto offset = static_cast<std::uint32_t>(bytes_.size());
        bytes_.append(name);
        bytes_ += '\n';
        return offset;
    }
    std::string_view nameAt(std::uint32_t offset) const noexcept {
        const std::string_view rest = std::string_view(bytes_).substr(offset);
        return rest.substr(0, rest.find('\n'));
    }
    // f(offset, name) for every name, in order.
    template <class F> void forEachName(F&& f) const {
        for (std::size_t at = 0; at < bytes_.size();) {
            const std::size_t end = bytes_.find('\n', at);
            f(static_cast<std::uint32_t>(at), std::string_view(bytes_).substr(at, end - at));
            at = end + 1;
        }
    }
    std::size_t byteSize() const noexcept { return bytes_.size(); }
    // Keeps the names in the first `size` bytes (a size byteSize() gave).
    void truncateBytes(std::size_t size) {
        bytes_.resize(size);
        starts_.clear();
    }
    void index() {
        starts_.clear();
        starts_.reserve(static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.end(), '\n')));
        forEachName([&](std::uint32_t at, std::string_view) { starts_.push_back(at); });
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

#include "core/TextIndex.h"

#include <algorithm>

#include "core/AnsiStrings.h"

namespace mizuka {

namespace {

// Suffix array of `s` by prefix doubling with counting sorts: O(n log n) whatever the
// text, also for long runs of one character, where comparison sorts go quadratic.
std::vector<std::uint32_t> SuffixArray(std::string_view s) {
    const std::size_t n = s.size();
    std::vector<std::uint32_t> sa(n), rank(n), next(n), order(n);
    std::vector<std::uint32_t> count(std::max<std::size_t>(256, n) + 1);
    for (std::size_t i = 0; i < n; ++i)
        ++count[static_cast<unsigned char>(s[i])];
    for (std::size_t c = 1; c < count.size(); ++c)
        count[c] += count[c - 1];
    for (std::size_t i = n; i-- > 0;)
        sa[--count[static_cast<unsigned char>(s[i])]] = static_cast<std::uint32_t>(i);
    std::uint32_t classes = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (j > 0 && s[sa[j]] != s[sa[j - 1]]) ++classes;
        rank[sa[j]] = classes;
    }
    for (std::size_t k = 1; classes + 1 < n; k *= 2) {
        // Order by the second half first: suffixes too short to have one come first.
        std::size_t p = 0;
        for (std::size_t i = n - std::min(k, n); i < n; ++i)
            order[p++] = static_cast<std::uint32_t>(i);
        for (std::size_t j = 0; j < n; ++j)
            if (sa[j] >= k) order[p++] = static_cast<std::uint32_t>(sa[j] - k);
        // Then a stable counting sort by the first half.
        std::fill(count.begin(), count.begin() + classes + 2, 0);
        for (std::size_t i = 0; i < n; ++i)
            ++count[rank[i]];
        for (std::size_t c = 1; c <= classes + 1; ++c)
            count[c] += count[c - 1];
        for (std::size_t j = n; j-- > 0;)
            sa[--count[rank[order[j]]]] = order[j];
        auto second = [&](std::uint32_t i) -> std::int64_t {
            return i + k < n ? std::int64_t(rank[i + k]) : -1;
        };
        classes = 0;
        next[sa[0]] = 0;
        for (std::size_t j = 1; j < n; ++j) {
            if (rank[sa[j]] != rank[sa[j - 1]] || second(sa[j]) != second(sa[j - 1])) ++classes;
            next[sa[j]] = classes;
        }
        rank.swap(next);
    }
    return sa;
}

// One bit for each of the 65 536 byte pairs.
constexpr std::size_t PairWords = 65536 / 64;

std::size_t PairOf(const unsigned char* p) noexcept {
    return std::size_t(p[0]) << 8 | p[1];
}

} // namespace

TTextIndex::TTextIndex(std::string_view text) : text_(text), pairs_(PairWords) {
    if (text.empty()) return;
    // Pairs at every offset, boundary or not: a name that occurs has each of its pairs
    // somewhere in the text, so a missing one rules it out and nothing that occurs is lost.
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const std::size_t pair = PairOf(t + i);
        pairs_[pair / 64] |= std::uint64_t(1) << (pair % 64);
    }
    std::vector<bool> boundary(text.size(), false);
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        boundary[i] = true;
    std::vector<std::uint32_t> all = SuffixArray(text);
    suffixes_.reserve(all.size());
    for (std::uint32_t start : all)
        if (boundary[start]) suffixes_.push_back(start);
}

bool TTextIndex::HasPairsOf(std::string_view name) const noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const std::size_t pair = PairOf(p + i);
        if (!(pairs_[pair / 64] >> (pair % 64) & 1)) return false;
    }
    return true;
}

bool TTextIndex::Occurs(std::string_view name) const noexcept {
    if (name.empty() || name.size() > text_.size() || !HasPairsOf(name)) return false;
    // Binary search for a suffix that starts with the name. Every suffix between the two
    // ends shares at least the shorter of their common prefixes with the name, so each
    // comparison starts after it.
    std::size_t lo = 0, hi = suffixes_.size();
    std::size_t lcpLo = 0, lcpHi = 0;
    const auto* t = reinterpret_cast<const unsigned char*>(text_.data());
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t start = suffixes_[mid];
        const std::size_t room = text_.size() - start;
        std::size_t k = std::min(lcpLo, lcpHi);
        while (k < name.size() && k < room && t[start + k] == p[k])
            ++k;
        if (k == name.size()) return true;
        if (k == room || t[start + k] < p[k]) {
            lo = mid + 1;
            lcpLo = k;
        } else {
            hi = mid;
            lcpHi = k;
        }
    }
    return false;
}

} // namespace mizuka

#pragma once
// One pass over the password file, read in pieces so that only a piece and what the pass
// keeps are in memory: the list of section names, or the first listed name that a test
// accepts together with its keys. A pass that has what it wants reads no further than
// it takes to know the file's encoding.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/FileBytes.h"
#include "core/NativePath.h"
#include "core/SiteNames.h"
#include "core/UnicodeText.h"

namespace mizuka {

// The size of a piece. Small pieces keep the pass's memory small: a freed piece of a
// megabyte raised the allocator's threshold for handing memory back to the system, so the
// list's growing buffers after it stayed resident (2.5 MB more at 100 000 names,
// measured); reading is as fast.
inline constexpr std::size_t ScanPieceBytes = std::size_t(128) << 10;

// How much of a file without a mark is held, from its first line that is not ASCII, while
// the bytes fit both UTF-8 and code page 932 (half-width katakana pairs); past it, the
// text is read as code page 932 and read again should the file turn out to be UTF-8.
inline constexpr std::size_t ScanHoldBytes = std::size_t(64) << 10;

// The sizes above; tests make them small to put every cut at every place.
struct ScanSizes {
    std::size_t piece = ScanPieceBytes;
    std::size_t hold = ScanHoldBytes;
};

// The first section that a find pass accepts, and its values ("id", "pd", "other").
struct TFoundSection {
    bool found = false;
    std::string name, id, pd, other;
};

// Every section name in file order, only the first of names equal ignoring ASCII case;
// `encoding`: what the file was read in.
ReadStatus ScanSectionNames(const NativePath& path, long long maxBytes, TSiteNames& names,
                            TextEncoding& encoding, ScanSizes sizes = {});

// The first name of that list for which `accept` (given the name and the encoding the
// file is read in) is true, with its section's values. Before the file's first byte that
// is not ASCII, names are given with Cp932: `accept` must answer alike for a name of
// ASCII only whatever the encoding, as such a name reads alike in all of them.
ReadStatus ScanFirstSection(const NativePath& path, long long maxBytes,
                            const std::function<bool(std::string_view, TextEncoding)>& accept,
                            TFoundSection& found, TextEncoding& encoding, ScanSizes sizes = {});

// What the judge of ScanSections says of a section: pass it by, pass it by but flag the
// pass, or take it.
enum class SectionVerdict { Pass, Flag, Take };

// Each listed section in file order with its values, until `judge` (given the section and
// the encoding the file is read in) takes one: that one is `found`; `flagged` when it
// flagged one before. Only the section being read is held, so a pass that looks at every
// site's values keeps no more than one. A section may be judged again when the encoding it
// was read in proves wrong (TextFeed), so the judge keeps nothing itself: what it has to
// say of the sections it passed by is the flag, which is taken back with them.
ReadStatus ScanSections(const NativePath& path, long long maxBytes,
                        const std::function<SectionVerdict(const TFoundSection&, TextEncoding)>& judge,
                        TFoundSection& found, bool& flagged, TextEncoding& encoding,
                        ScanSizes sizes = {});

} // namespace mizuka

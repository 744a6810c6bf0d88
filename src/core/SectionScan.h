#pragma once
// One pass over the password file, read in pieces so that only a piece and what the pass
// keeps are in memory: the list of section names, or the first listed name that a test
// accepts together with its keys. A pass that has what it wants reads no further.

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

// The first section that a find pass accepts, and its values ("id", "pd", "other").
struct TFoundSection {
    bool found = false;
    std::string name, id, pd, other;
};

// Every section name in file order, only the first of names equal ignoring ASCII case;
// `encoding`: what the file was read in.
ReadStatus ScanSectionNames(const NativePath& path, long long maxBytes, TSiteNames& names,
                            TextEncoding& encoding);

// The first name of that list for which `accept` (given the name and the encoding the
// file is read in) is true, with its section's values.
ReadStatus ScanFirstSection(const NativePath& path, long long maxBytes,
                            const std::function<bool(std::string_view, TextEncoding)>& accept,
                            TFoundSection& found, TextEncoding& encoding);

// Each listed section in file order with its values, until `accept` (given the section and
// the encoding the file is read in) is true for one: that one is `found`. Only the section
// being read is held, so a pass that looks at every site's values keeps no more than one.
ReadStatus ScanSections(const NativePath& path, long long maxBytes,
                        const std::function<bool(const TFoundSection&, TextEncoding)>& accept,
                        TFoundSection& found, TextEncoding& encoding);

} // namespace mizuka

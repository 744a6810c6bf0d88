#pragma once
// Test data for the benchmarks: a profile file and password files of a chosen size,
// written as a user would keep them (code page 932, CR LF).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/Profile.h"

namespace mizuka::bench {

// Site names of 8 to 30 bytes, ASCII and double-byte code-page-932 characters mixed,
// unique ignoring ASCII case. The same seed gives the same names.
std::vector<std::string> MakeSiteNames(std::size_t count, unsigned seed = 932);

// A text of `characters` characters as a user might paste it: ASCII and double-byte
// characters mixed like the site names (`doubleByte` false), or double-byte only.
std::string MakeLongText(std::size_t characters, bool doubleByte, unsigned seed = 14);

// The bytes of a password file with one section per name (keys "id", "pd", "other").
std::string PasswordFileBytes(const std::vector<std::string>& names);

// Profile values of a realistic size: each row's default followed by `variant`, so two
// variants give two different saves of the same length.
std::array<std::string, ProfileRowCount> ProfileValues(char variant);
// The same with an empty password file, which a load makes the one beside the profile.
std::array<std::string, ProfileRowCount> ProfileValuesWithoutPasswordFile(char variant);

// The bytes of a profile file holding `values`, sections and keys in table order.
std::string ProfileFileBytes(const std::array<std::string, ProfileRowCount>& values);

// Writes `bytes` to `path`; throws std::runtime_error naming the file on failure.
void WriteFile(const std::string& path, const std::string& bytes);

} // namespace mizuka::bench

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

// Site names of 8 to 30 bytes of host-name ASCII ("amazon.co.jp"), unique ignoring case.
std::vector<std::string> MakeAsciiSiteNames(std::size_t count, unsigned seed = 20);

// The kinds of password file the memory benchmarks read: ASCII names, the names above in
// code page 932, in UTF-8 without a mark (as Linux editors write it), in UTF-16 LE.
enum class FileKind { Ascii, Cp932, Utf8, Utf16 };
// "ascii", "cp932", "utf8", "utf16"; false for another word.
bool FileKindOf(const std::string& word, FileKind& kind);

// A password file of `count` sites of that kind, short records ("id", "pd") so that a
// million sites stay under the reader's bound; as many as fit under `maxBytes` when
// fewer. `written`: the number of sites in it.
std::string KindFileBytes(FileKind kind, std::size_t count, long long maxBytes, std::size_t& written);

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

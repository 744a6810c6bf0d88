#pragma once
// SHA-256 (FIPS 180-4) of a byte string: the journal of a save in place proves with it
// which bytes it was written for.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mizuka {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

} // namespace mizuka

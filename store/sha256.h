// SHA-256 (FIPS 180-4), by which the store knows a data file it already holds.
#pragma once

#include <string>
#include <string_view>

namespace holventa {

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace holventa

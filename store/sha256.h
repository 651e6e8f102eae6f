// SHA-256 (nettle's): how the store knows a data file it already holds, and what holweb keeps of
// its secrets (a hash it can compare a secret with, from which the secret cannot be had back).
#pragma once

#include <string>
#include <string_view>

namespace holventa {

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace holventa

// SHA-256 (nettle's), for what holweb keeps of its secrets: a hash it can compare a secret with,
// from which the secret cannot be had back.
#pragma once

#include <string>
#include <string_view>

namespace holventa::web {

// The SHA-256 of `bytes`, in 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace holventa::web

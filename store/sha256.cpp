/*
 * Hashes the bytes in one pass with nettle, then spells each of the 32 digest bytes as two
 * hexadecimal digits, high half first, so 0x3f becomes 3f.
 */
#include "store/sha256.h"

#include <nettle/sha2.h>

#include <cstdint>

namespace holventa {

std::string Sha256Hex(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof digest);
  for (const std::uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace holventa

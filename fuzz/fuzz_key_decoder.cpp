// Bytes from the terminal -> keys: whatever comes, a character key holds a code page 437 character
// the line editor may take (never a control character), and a timeout leaves nothing pending.
// The first byte picks UTF-8 or not and how often the ESC timeout strikes.
#include <cstddef>
#include <cstdint>

#include "console/key_decoder.h"
#include "fuzz/fuzz_check.h"

using holventa::Key;

namespace {

void CheckKeys(const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    FUZZ_CHECK(k.kind <= Key::kBreak);
    if (k.kind == Key::kChar) FUZZ_CHECK(k.ch >= 32 && k.ch != 127);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  holventa::KeyDecoder decoder((data[0] & 1) != 0);
  const std::size_t every = (data[0] >> 1) + 1u;  // a pause after every n-th byte
  for (std::size_t i = 1; i < size; ++i) {
    CheckKeys(decoder.feed(data[i]));
    if (i % every == 0 && decoder.waiting()) {
      CheckKeys(decoder.expire());
      FUZZ_CHECK(!decoder.waiting());
    }
  }
  CheckKeys(decoder.expire());
  FUZZ_CHECK(!decoder.waiting());
  return 0;
}

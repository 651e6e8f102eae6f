// Bytes from the terminal -> keys. Whatever comes:
// - every byte is taken up: from one moment when nothing is pending to the next, the bytes fed
//   give at least one key, and the whole input gives no more keys than it has bytes;
// - a character key holds the character whose bytes came last (the byte itself below 128; in
//   UTF-8 the well-formed sequence that ended with that byte; else the Latin-1 byte), never a
//   control character, and nothing is pending after it;
// - a printable ASCII byte with nothing pending is its character's key, alone;
// - Ctrl+C is CONTROL + BREAK wherever it comes (after ESC, inside a sequence or a character):
//   the last key of its byte, with nothing pending after; no other byte and no timeout breaks;
// - a timeout leaves nothing pending.
// The first byte picks UTF-8 or not and how often the ESC timeout strikes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "fuzz/fuzz_check.h"

using holventa::Key;

namespace {

// The code point of the UTF-8 sequence that ends `bytes`, when it is a well-formed one: its lead
// byte and the continuation bytes after it, no overlong form, no surrogate, nothing above U+10FFFF.
std::optional<char32_t> LastUtf8Character(const std::string& bytes) {
  size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 4) {
    --lead;
    if ((static_cast<std::uint8_t>(bytes[lead]) & 0xC0) != 0x80) break;
  }
  const auto first = static_cast<std::uint8_t>(bytes[lead]);
  const size_t length = bytes.size() - lead;
  const size_t wanted = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
  if (wanted == 0 || first >= 0xF8 || length != wanted) return std::nullopt;
  char32_t cp = first & (0x7F >> length);
  for (size_t i = lead + 1; i < bytes.size(); ++i) {
    cp = cp << 6 | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
  }
  const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return std::nullopt;
  }
  return cp;
}

struct Run {
  holventa::KeyDecoder decoder;
  bool utf8;
  std::string fed;         // every byte so far
  size_t keys = 0;         // every key so far
  size_t bytesInGroup = 0, keysInGroup = 0;  // since nothing was last pending

  // After a feed or a timeout.
  void check(const std::vector<Key>& got, std::optional<std::uint8_t> byte) {
    keys += got.size();
    keysInGroup += got.size();
    FUZZ_CHECK(keys <= fed.size());
    if (!decoder.waiting()) {
      FUZZ_CHECK(bytesInGroup == 0 || keysInGroup > 0);
      bytesInGroup = keysInGroup = 0;
    }
    for (size_t i = 0; i < got.size(); ++i) {
      const Key& k = got[i];
      FUZZ_CHECK(k.kind != Key::kBreak || (byte == 0x03 && i + 1 == got.size()));
      if (k.kind != Key::kChar) continue;
      FUZZ_CHECK(byte && i + 1 == got.size() && !decoder.waiting());
      FUZZ_CHECK(k.ch >= 32 && k.ch != 127);
      if (*byte < 0x80) {
        FUZZ_CHECK(k.ch == *byte);
      } else if (utf8) {
        const std::optional<char32_t> cp = LastUtf8Character(fed);
        FUZZ_CHECK(cp && holventa::UnicodeToCp437(*cp) == k.ch);
      } else {
        FUZZ_CHECK(holventa::UnicodeToCp437(*byte) == k.ch);
      }
    }
    if (byte == 0x03) FUZZ_CHECK(!got.empty() && got.back().kind == Key::kBreak);
  }

  void feed(std::uint8_t byte) {
    const bool idle = !decoder.waiting();
    fed.push_back(static_cast<char>(byte));
    ++bytesInGroup;
    const std::vector<Key> got = decoder.feed(byte);
    if (idle && byte >= 0x20 && byte < 0x7F) {
      FUZZ_CHECK(got.size() == 1 && got[0] == (Key{Key::kChar, byte}));
    }
    check(got, byte);
  }

  void expire() {
    check(decoder.expire(), std::nullopt);
    FUZZ_CHECK(!decoder.waiting());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  Run run{holventa::KeyDecoder(utf8), utf8};
  const std::size_t every = (data[0] >> 1) + 1u;  // a pause after every n-th byte
  for (std::size_t i = 1; i < size; ++i) {
    run.feed(data[i]);
    if (i % every == 0 && run.decoder.waiting()) run.expire();
  }
  run.expire();
  return 0;
}

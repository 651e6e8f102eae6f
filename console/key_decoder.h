// Bytes from the terminal -> keys. Pure code: the terminal feeds what it read and, when no byte
// followed an ESC in time, calls `expire` so that a lone ESC counts as the Esc key.
//
// Every sequence that a key of the common terminals sends (the CSI and SS3 forms with their
// parameters, the Linux console's ESC [ [ A for F1, rxvt's ESC [ 7 $ for a shifted Home, ESC and
// a key for Alt) arrives as one key: Left, Right, Home, End and Delete (with any modifier) do
// their job, keypad ENTER is ENTER, and every other one is refused, never typed as letters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard.h"

namespace holventa {

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; otherwise bytes above 127 are Latin-1.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  std::vector<Key> feed(std::uint8_t byte);
  // Inside an escape sequence or a UTF-8 character: more bytes are expected.
  bool waiting() const { return !pending_.empty(); }
  std::vector<Key> expire();

 private:
  std::vector<Key> escaped(std::uint8_t byte);
  std::vector<Key> sequence();
  std::vector<Key> character(char32_t cp);

  bool utf8_;
  std::string pending_;
  size_t utf8Length_ = 0;
  bool alt_ = false;  // the character being read came after an ESC (Alt and a key)
};

}  // namespace holventa

// Bytes from the terminal -> keys. Pure code: the terminal feeds what it read and, when no byte
// followed an ESC in time, calls `expire` so that a lone ESC counts as the Esc key.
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
  std::vector<Key> sequence();
  std::vector<Key> character(char32_t cp);

  bool utf8_;
  std::string pending_;
  size_t utf8Length_ = 0;
};

}  // namespace holventa

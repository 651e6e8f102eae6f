// Bytes from the terminal -> keys. Pure code: the terminal feeds what it read and, when no byte
// followed in time, calls `expire` so that a lone ESC counts as the Esc key.
//
// Every sequence that a key of the common terminals sends (the CSI and SS3 forms with their
// parameters, the Linux console's ESC [ [ A for F1, rxvt's ESC [ 7 $ for a shifted Home, ESC and
// a key for Alt) arrives as one key: Left, Right, Home, End and Delete (with any modifier) do
// their job, keypad ENTER is ENTER, and every other one is refused, never typed as letters.
// What a terminal sends of its own (a reply to a query, a colour report) is framed as ECMA-48
// frames it, whatever its length: a control sequence (CSI, parameter and intermediate bytes, a
// final byte) or a control string (OSC, DCS, APC, PM, SOS, up to ST; an OSC also up to BEL) is one
// refused key, and nothing of it is typed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/keyboard.h"

namespace holventa {

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; otherwise bytes above 127 are Latin-1 (and 0x80-0x9F the
  // 8-bit forms of the controls).
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  std::vector<Key> feed(std::uint8_t byte);
  // Inside an escape sequence, a control string or a UTF-8 character: more bytes are expected.
  bool waiting() const { return state_ != State::kGround; }
  std::vector<Key> expire();

 private:
  enum class State { kGround, kEscape, kSequence, kString, kStringEscape, kUtf8 };
  std::vector<Key> ground(std::uint8_t byte);
  std::vector<Key> escaped(std::uint8_t byte);
  std::vector<Key> inSequence(std::uint8_t byte);
  std::vector<Key> inString(std::uint8_t byte);
  std::vector<Key> inUtf8(std::uint8_t byte);
  std::vector<Key> sequence();
  std::vector<Key> character(char32_t cp);
  // What was read so far is one refused key, and `byte` counts on its own.
  std::vector<Key> cut(std::uint8_t byte);
  void reset();

  bool utf8_;
  State state_ = State::kGround;
  // The sequence's first bytes (ESC, its introducer, the parameters), as many as a key's
  // sequence can hold; `long_` once more came, which no key sends.
  std::string seq_;
  bool long_ = false;
  bool belEnds_ = false;  // the string is an OSC: BEL ends it too, as xterm sends it
  std::string utf8Pending_;
  size_t utf8Length_ = 0;
  bool alt_ = false;  // the character being read came after an ESC (Alt and a key)
};

}  // namespace holventa

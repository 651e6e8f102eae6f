#include "console/key_decoder.h"

#include "console/cp437.h"

namespace holventa {
namespace {

Key Of(Key::Kind kind) {
  return Key{kind, 0};
}

// Longer than any key's sequence: a sequence that runs on is still read to its final byte, and
// refused.
constexpr size_t kLongestKey = 16;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;

// The introducers of the control strings: DCS P, SOS X, OSC ], PM ^, APC _.
bool StartsString(std::uint8_t byte) {
  return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}

void Append(std::vector<Key>& keys, const std::vector<Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

}  // namespace

void KeyDecoder::reset() {
  state_ = State::kGround;
  seq_.clear();
  long_ = false;
  belEnds_ = false;
}

std::vector<Key> KeyDecoder::cut(std::uint8_t byte) {
  reset();
  utf8Pending_.clear();
  alt_ = false;
  std::vector<Key> keys{Of(Key::kRefused)};
  Append(keys, feed(byte));
  return keys;
}

std::vector<Key> KeyDecoder::character(char32_t cp) {
  if (alt_) {
    alt_ = false;
    return {Of(Key::kRefused)};
  }
  if (auto ch = UnicodeToCp437(cp)) return {Key{Key::kChar, *ch}};
  return {Of(Key::kRefused)};
}

std::vector<Key> KeyDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      return ground(byte);
    case State::kEscape:
      return escaped(byte);
    case State::kSequence:
      return inSequence(byte);
    case State::kString:
    case State::kStringEscape:
      return inString(byte);
    case State::kUtf8:
      return inUtf8(byte);
  }
  return {};
}

std::vector<Key> KeyDecoder::ground(std::uint8_t byte) {
  switch (byte) {
    case 0x03:
      return {Of(Key::kBreak)};
    case '\r':
    case '\n':
      return {Of(Key::kEnter)};
    case 0x7F:
    case 0x08:
      return {Of(Key::kBackspace)};
    case kEsc:
      state_ = State::kEscape;
      seq_.assign(1, '\x1b');
      return {};
    default:
      break;
  }
  if (byte < 0x20) return {Of(Key::kRefused)};
  if (byte < 0x80) return {Key{Key::kChar, byte}};
  if (!utf8_) {
    // The 8-bit forms of the controls: CSI, SS3 and the string introducers start what their
    // 7-bit forms start; the others are refused.
    if (byte >= 0x80 && byte <= 0x9F) {
      if (byte == 0x9B || byte == 0x8F) {
        state_ = State::kSequence;
        seq_ = byte == 0x9B ? "\x1b[" : "\x1bO";
        return {};
      }
      if (byte == 0x90 || byte == 0x98 || byte == 0x9D || byte == 0x9E || byte == 0x9F) {
        state_ = State::kString;
        belEnds_ = byte == 0x9D;
        return {};
      }
      return {Of(Key::kRefused)};
    }
    return character(byte);
  }
  utf8Length_ = Utf8Length(byte);
  if (utf8Length_ < 2) {  // a continuation byte, or one that starts no sequence
    alt_ = false;
    return {Of(Key::kRefused)};
  }
  state_ = State::kUtf8;
  utf8Pending_.assign(1, static_cast<char>(byte));
  return {};
}

// The byte right after ESC.
std::vector<Key> KeyDecoder::escaped(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    state_ = State::kSequence;
    seq_.push_back(static_cast<char>(byte));
    return {};
  }
  if (StartsString(byte)) {
    state_ = State::kString;
    belEnds_ = byte == ']';
    return {};
  }
  if (byte == kEsc) return {Of(Key::kEscape)};  // Esc twice: the second may start a sequence
  reset();
  if (byte == 0x03) return {Of(Key::kEscape), Of(Key::kBreak)};  // never lose the break
  if (byte >= 0x80) {  // Alt and a character beyond ASCII: one key, once it is whole
    alt_ = true;
    return feed(byte);
  }
  return {Of(Key::kRefused)};  // Alt and a key, or the Linux console's ESC TAB (Shift+Tab)
}

// Inside ESC [ or ESC O: parameter bytes (0x30-0x3F) and intermediate bytes (0x20-0x2F) up to
// the final byte (0x40-0x7E), however many.
std::vector<Key> KeyDecoder::inSequence(std::uint8_t byte) {
  if (byte < 0x20 || byte >= 0x7F) {
    // A control or 8-bit byte has no place in a sequence: it was cut short, and the byte is a
    // key of its own (Ctrl+C still breaks).
    return cut(byte);
  }
  const bool csi = seq_[1] == '[';
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (csi && seq_.size() == 2 && !long_ && byte == '[') {
    seq_.push_back('[');
    return {};
  }
  if (seq_.size() < kLongestKey) {
    seq_.push_back(static_cast<char>(byte));
  } else {
    long_ = true;
  }
  if (byte >= 0x40 && byte <= 0x7E) return sequence();
  // rxvt ends its shifted keys with '$' after a number alone (ESC [ 2 $); elsewhere '$' is an
  // intermediate byte (ESC [ ? 1 ; 2 $ y).
  if (csi && byte == '$' && !long_ && seq_.size() > 3 &&
      seq_.find_first_not_of("0123456789", 2) == seq_.size() - 1) {
    return sequence();
  }
  return {};
}

// Inside a control string: everything up to ST (ESC \, or the 8-bit 0x9C of a terminal that does
// not send UTF-8), or BEL for an OSC. Ctrl+C still breaks, and CAN or SUB cancel the string as
// they cancel a sequence; any other control byte is part of it.
std::vector<Key> KeyDecoder::inString(std::uint8_t byte) {
  if (state_ == State::kStringEscape) {
    if (byte == '\\') {
      reset();
      return {Of(Key::kRefused)};
    }
    // ESC began something new: the string was cut short.
    reset();
    std::vector<Key> keys{Of(Key::kRefused)};
    state_ = State::kEscape;
    seq_.assign(1, '\x1b');
    Append(keys, feed(byte));
    return keys;
  }
  if (byte == kEsc) {
    state_ = State::kStringEscape;
    return {};
  }
  if ((byte == kBel && belEnds_) || (!utf8_ && byte == 0x9C)) {
    reset();
    return {Of(Key::kRefused)};
  }
  if (byte == 0x03 || byte == 0x18 || byte == 0x1A) return cut(byte);
  return {};
}

std::vector<Key> KeyDecoder::inUtf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) return cut(byte);
  utf8Pending_.push_back(static_cast<char>(byte));
  if (utf8Pending_.size() < utf8Length_) return {};
  char32_t cp = static_cast<std::uint8_t>(utf8Pending_[0]) & (0x7F >> utf8Length_);
  for (size_t i = 1; i < utf8Pending_.size(); ++i) {
    cp = (cp << 6) | (static_cast<std::uint8_t>(utf8Pending_[i]) & 0x3F);
  }
  utf8Pending_.clear();
  state_ = State::kGround;
  if (!IsUtf8Scalar(cp, utf8Length_)) {  // an overlong form, a surrogate, beyond U+10FFFF
    alt_ = false;
    return {Of(Key::kRefused)};
  }
  return character(cp);
}

// A complete CSI or SS3 sequence: ESC [ params final, ESC O params final, or ESC [ [ letter.
std::vector<Key> KeyDecoder::sequence() {
  const std::string seq = seq_;
  const bool tooLong = long_;
  reset();
  if (tooLong || seq[2] == '[') return {Of(Key::kRefused)};  // no key; the console's F1 to F5
  const char final = seq.back();
  const std::string params = seq.substr(2, seq.size() - 3);
  switch (final) {
    case 'C':
    case 'c':  // rxvt's shifted (ESC [ c) and control (ESC O c) arrows
      if (params.find_first_not_of("0123456789;") != std::string::npos) break;
      return {Of(Key::kRight)};
    case 'D':
    case 'd':
      if (params.find_first_not_of("0123456789;") != std::string::npos) break;
      return {Of(Key::kLeft)};
    case 'H':
      if (params.find_first_not_of("0123456789;") != std::string::npos) break;
      return {Of(Key::kHome)};
    case 'F':
      if (params.find_first_not_of("0123456789;") != std::string::npos) break;
      return {Of(Key::kEnd)};
    case 'M':
      if (seq[1] == 'O' && params.empty()) return {Of(Key::kEnter)};  // keypad ENTER
      break;
    case '~':  // the numbered keys; rxvt marks Shift, Control and both with $ ^ @
    case '$':
    case '^':
    case '@': {
      if (params.find_first_not_of("0123456789;") != std::string::npos) break;
      const std::string first = params.substr(0, params.find(';'));
      if (first == "1" || first == "7") return {Of(Key::kHome)};
      if (first == "4" || first == "8") return {Of(Key::kEnd)};
      if (first == "3") return {Of(Key::kDelete)};
      break;
    }
    default:
      break;
  }
  return {Of(Key::kRefused)};
}

std::vector<Key> KeyDecoder::expire() {
  if (state_ == State::kGround) return {};
  const bool lone = state_ == State::kEscape;
  reset();
  utf8Pending_.clear();
  alt_ = false;
  return {Of(lone ? Key::kEscape : Key::kRefused)};
}

}  // namespace holventa

#include "console/key_decoder.h"

#include "console/cp437.h"

namespace holventa {
namespace {

Key Of(Key::Kind kind) {
  return Key{kind, 0};
}

// Longer than any key's sequence: what runs on is refused.
constexpr size_t kLongestSequence = 16;

}  // namespace

std::vector<Key> KeyDecoder::character(char32_t cp) {
  if (alt_) {
    alt_ = false;
    return {Of(Key::kRefused)};
  }
  if (auto ch = UnicodeToCp437(cp)) return {Key{Key::kChar, *ch}};
  return {Of(Key::kRefused)};
}

// A byte after ESC or inside an escape sequence.
std::vector<Key> KeyDecoder::escaped(std::uint8_t byte) {
  if (pending_.size() == 1) {  // right after the ESC
    if (byte == '[' || byte == 'O') {
      pending_.push_back(static_cast<char>(byte));
      return {};
    }
    if (byte == 0x1B) return {Of(Key::kEscape)};  // Esc twice: the second may start a sequence
    pending_.clear();
    if (byte == 0x03) return {Of(Key::kEscape), Of(Key::kBreak)};  // never lose the break
    if (byte >= 0x80) {  // Alt and a character beyond ASCII: one key, once it is whole
      alt_ = true;
      return feed(byte);
    }
    return {Of(Key::kRefused)};  // Alt and a key, or the Linux console's ESC TAB (Shift+Tab)
  }
  if (byte < 0x20 || byte >= 0x7F) {
    // No key's sequence holds a control or 8-bit byte: the sequence was cut short, and the byte
    // is a key of its own (Ctrl+C still breaks).
    pending_.clear();
    std::vector<Key> keys{Of(Key::kRefused)};
    for (const Key& k : feed(byte)) keys.push_back(k);
    return keys;
  }
  pending_.push_back(static_cast<char>(byte));
  if (pending_ == "\x1b[[") return {};  // the Linux console's F1 to F5: ESC [ [ A to ESC [ [ E
  const bool csi = pending_[1] == '[';
  // The final byte; rxvt ends its shifted keys with '$' (ESC [ 2 $).
  if ((byte >= 0x40 && byte <= 0x7E) || (csi && byte == '$')) return sequence();
  if (pending_.size() > kLongestSequence) {
    pending_.clear();
    return {Of(Key::kRefused)};
  }
  return {};
}

std::vector<Key> KeyDecoder::feed(std::uint8_t byte) {
  if (!pending_.empty() && pending_[0] == '\x1b') return escaped(byte);
  if (!pending_.empty()) {  // inside a UTF-8 character
    if ((byte & 0xC0) != 0x80) {
      pending_.clear();
      alt_ = false;
      std::vector<Key> keys{Of(Key::kRefused)};
      for (const Key& k : feed(byte)) keys.push_back(k);
      return keys;
    }
    pending_.push_back(static_cast<char>(byte));
    if (pending_.size() < utf8Length_) return {};
    char32_t cp = static_cast<std::uint8_t>(pending_[0]) & (0x7F >> utf8Length_);
    for (size_t i = 1; i < pending_.size(); ++i) {
      cp = (cp << 6) | (static_cast<std::uint8_t>(pending_[i]) & 0x3F);
    }
    pending_.clear();
    if (!IsUtf8Scalar(cp, utf8Length_)) {  // an overlong form, a surrogate, beyond U+10FFFF
      alt_ = false;
      return {Of(Key::kRefused)};
    }
    return character(cp);
  }
  switch (byte) {
    case 0x03:
      return {Of(Key::kBreak)};
    case '\r':
    case '\n':
      return {Of(Key::kEnter)};
    case 0x7F:
    case 0x08:
      return {Of(Key::kBackspace)};
    case 0x1B:
      pending_.assign(1, '\x1b');
      return {};
    default:
      break;
  }
  if (byte < 0x20) return {Of(Key::kRefused)};
  if (byte < 0x80) return {Key{Key::kChar, byte}};
  if (!utf8_) return character(byte);
  utf8Length_ = Utf8Length(byte);
  if (utf8Length_ < 2) {  // a continuation byte, or one that starts no sequence
    alt_ = false;
    return {Of(Key::kRefused)};
  }
  pending_.assign(1, static_cast<char>(byte));
  return {};
}

// A complete CSI or SS3 sequence: ESC [ params final, ESC O params final, or ESC [ [ letter.
std::vector<Key> KeyDecoder::sequence() {
  const std::string seq = pending_;
  pending_.clear();
  if (seq[2] == '[') return {Of(Key::kRefused)};  // the Linux console's F1 to F5
  const char final = seq.back();
  const std::string params = seq.substr(2, seq.size() - 3);
  switch (final) {
    case 'C':
    case 'c':  // rxvt's shifted (ESC [ c) and control (ESC O c) arrows
      return {Of(Key::kRight)};
    case 'D':
    case 'd':
      return {Of(Key::kLeft)};
    case 'H':
      return {Of(Key::kHome)};
    case 'F':
      return {Of(Key::kEnd)};
    case 'M':
      if (seq[1] == 'O') return {Of(Key::kEnter)};  // keypad ENTER
      break;
    case '~':  // the numbered keys; rxvt marks Shift, Control and both with $ ^ @
    case '$':
    case '^':
    case '@': {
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
  if (pending_.empty()) return {};
  const bool lone = pending_ == "\x1b";
  pending_.clear();
  alt_ = false;
  return {Of(lone ? Key::kEscape : Key::kRefused)};
}

}  // namespace holventa

#include "console/key_decoder.h"

#include "console/cp437.h"

namespace holventa {
namespace {

Key Of(Key::Kind kind) {
  return Key{kind, 0};
}

}  // namespace

std::vector<Key> KeyDecoder::character(char32_t cp) {
  if (auto ch = UnicodeToCp437(cp)) return {Key{Key::kChar, *ch}};
  return {Of(Key::kRefused)};
}

std::vector<Key> KeyDecoder::feed(std::uint8_t byte) {
  if (!pending_.empty() && pending_[0] == '\x1b') {
    pending_.push_back(static_cast<char>(byte));
    if (pending_.size() == 2) {
      if (byte == '[' || byte == 'O') return {};
      // ESC and another key (Alt+key): the Esc, then that key.
      pending_.clear();
      std::vector<Key> keys{Of(Key::kEscape)};
      for (const Key& k : feed(byte)) keys.push_back(k);
      return keys;
    }
    if (byte >= 0x40 && byte <= 0x7E) return sequence();
    if (pending_.size() > 16) {
      pending_.clear();
      return {Of(Key::kRefused)};
    }
    return {};
  }
  if (!pending_.empty()) {  // inside a UTF-8 character
    if ((byte & 0xC0) != 0x80) {
      pending_.clear();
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
  if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    pending_.assign(1, static_cast<char>(byte));
    return {};
  }
  return {Of(Key::kRefused)};
}

// A complete CSI or SS3 sequence: ESC [ params final, or ESC O final.
std::vector<Key> KeyDecoder::sequence() {
  const std::string seq = pending_;
  pending_.clear();
  const char final = seq.back();
  std::string params;
  for (size_t i = 2; i + 1 < seq.size(); ++i) params.push_back(seq[i]);
  switch (final) {
    case 'C':
      return {Of(Key::kRight)};
    case 'D':
      return {Of(Key::kLeft)};
    case 'H':
      return {Of(Key::kHome)};
    case 'F':
      return {Of(Key::kEnd)};
    case 'M':
      if (seq[1] == 'O') return {Of(Key::kEnter)};  // keypad ENTER
      break;
    case '~': {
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
  return {Of(lone ? Key::kEscape : Key::kRefused)};
}

}  // namespace holventa

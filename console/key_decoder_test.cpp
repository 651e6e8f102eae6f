#include "console/key_decoder.h"

#include <gtest/gtest.h>

namespace holventa {
namespace {

std::vector<Key> Decode(const std::string& bytes, bool utf8 = true, bool expire = false) {
  KeyDecoder d(utf8);
  std::vector<Key> keys;
  for (char b : bytes) {
    for (const Key& k : d.feed(static_cast<std::uint8_t>(b))) keys.push_back(k);
  }
  if (expire) {
    for (const Key& k : d.expire()) keys.push_back(k);
  }
  return keys;
}

Key Ch(std::uint8_t c) {
  return Key{Key::kChar, c};
}
Key K(Key::Kind k) {
  return Key{k, 0};
}

TEST(KeyDecoder, TerminalBytesBecomeKeys) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
    bool utf8 = true;
    bool expire = false;
  } rows[] = {
      {"letters", "Ab1", {Ch('A'), Ch('b'), Ch('1')}},
      {"enter as CR or LF", "\r\n", {K(Key::kEnter), K(Key::kEnter)}},
      {"backspace both ways", "\x7f\x08", {K(Key::kBackspace), K(Key::kBackspace)}},
      {"control C is the break", "\x03", {K(Key::kBreak)}},
      {"other control characters are refused",
       "\t\x01\x1a",
       {K(Key::kRefused), K(Key::kRefused), K(Key::kRefused)}},
      {"arrows", "\x1b[D\x1b[C\x1bOD", {K(Key::kLeft), K(Key::kRight), K(Key::kLeft)}},
      {"up and down are refused", "\x1b[A\x1b[B", {K(Key::kRefused), K(Key::kRefused)}},
      {"home and end",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH",
       {K(Key::kHome), K(Key::kEnd), K(Key::kHome), K(Key::kEnd), K(Key::kHome)}},
      {"delete", "\x1b[3~", {K(Key::kDelete)}},
      {"lone escape after a pause", "\x1b", {K(Key::kEscape)}, true, true},
      {"utf-8 letter held by code page 437", "\xc3\xa9", {Ch(0x82)}},
      {"utf-8 degree sign", "\xc2\xb0", {Ch(0xF8)}},
      {"utf-8 character code page 437 lacks", "\xe2\x82\xac", {K(Key::kRefused)}},
      {"latin-1 terminal", "\xe9", {Ch(0x82)}, false},
      {"picture glyphs are not typed control codes", "\xe2\x98\xba", {K(Key::kRefused)}},
      {"the Linux console's F1 and F5 type nothing",
       "\x1b[[AJ\x1b[[E",
       {K(Key::kRefused), Ch('J'), K(Key::kRefused)}},
      {"modified arrows and home still move",
       "\x1b[1;5D\x1b[1;2C\x1b[1;3H",
       {K(Key::kLeft), K(Key::kRight), K(Key::kHome)}},
      {"rxvt's shifted and control keys",
       "\x1b[7$\x1b[8^\x1b[3@\x1bOd\x1b[c",
       {K(Key::kHome), K(Key::kEnd), K(Key::kDelete), K(Key::kLeft), K(Key::kRight)}},
      {"function keys with modifiers are one key each",
       "\x1bO2P\x1bO1;2Q\x1b[15;5~x",
       {K(Key::kRefused), K(Key::kRefused), K(Key::kRefused), Ch('x')}},
      {"keypad enter", "\x1bOM", {K(Key::kEnter)}},
      {"Alt and a letter is one refused key", "\x1bxy", {K(Key::kRefused), Ch('y')}},
      {"Alt and a letter beyond ASCII", "\x1b\xc3\xa9y", {K(Key::kRefused), Ch('y')}},
      {"the Linux console's Shift+Tab", "\x1b\ty", {K(Key::kRefused), Ch('y')}},
      {"Esc twice", "\x1b\x1b", {K(Key::kEscape), K(Key::kEscape)}, true, true},
      {"Ctrl+C right after Esc still breaks", "\x1b\x03", {K(Key::kEscape), K(Key::kBreak)}},
      {"Ctrl+C inside a sequence still breaks", "\x1b[1\x03", {K(Key::kRefused), K(Key::kBreak)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decode(row.bytes, row.utf8, row.expire), row.keys);
  }
}

}  // namespace
}  // namespace holventa

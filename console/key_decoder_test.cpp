/*
 * Feeds byte strings to a KeyDecoder and compares the complete list of keys that comes out, so a
 * missing, extra or misordered key fails a row. Each row gets its own decoder, and nothing carries
 * over from one to the next. The first table holds keys as terminals send them; the second puts
 * typed characters after long replies to show where each reply ends. The last test stops partway
 * through a sequence and lets the pause end it.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

namespace holventa {
namespace {

// Gathers the keys of all bytes in order; one byte may complete no key or several. Unless `expire`
// is set, bytes still pending at the end add nothing to the list.
std::vector<Key> Decode(const std::string& bytes, bool utf8 = true, bool expire = false) {
  KeyDecoder d(utf8);
  std::vector<Key> keys;
  for (char b : bytes) {
    // Plain char may be signed; the cast hands over 0xC3 as 195, not as a negative number.
    for (const Key& k : d.feed(static_cast<std::uint8_t>(b))) keys.push_back(k);
  }
  if (expire) {
    for (const Key& k : d.expire()) keys.push_back(k);
  }
  return keys;
}

// `c` is a code page 437 code, not Unicode: e acute is 0x82 here, though it arrives as C3 A9 in
// UTF-8 and as E9 in Latin-1.
Key Ch(std::uint8_t c) {
  return Key{Key::kChar, c};
}
// Key's equality compares `ch` as well, so these rows also require `ch` to be 0 in every key that
// is not a character.
Key K(Key::Kind k) {
  return Key{k, 0};
}

// Letters placed after a sequence show where it ended: in ESC [ [ A J the A belongs to the refused
// key and only J is typed. A Ctrl+C that cuts a sequence short gives two keys, first the refused
// remainder and then the break.
TEST(KeyDecoder, TerminalBytesBecomeKeys) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
    bool utf8 = true;
    // Last in the row, so a row that needs the pause must spell out `utf8` before it.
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

// What terminals send of their own (replies to queries, reports) is framed whole, whatever its
// length: one refused key, and the key typed after it arrives whole.
TEST(KeyDecoder, LongSequencesAndStringsAreOneRefusedKey) {
  // Builds ESC [ 1;2;...;40 m, with no semicolon after the 40. That makes 113 bytes, far more than
  // a key's sequence holds, so the decoder has to find the final byte without having kept
  // everything before it.
  std::string forty = "\x1b[";
  for (int i = 1; i <= 40; ++i) forty += std::to_string(i) + (i < 40 ? ";" : "");
  forty += "m";
  // Left without its terminator, so that rows can end it with BEL, with ST, or not at all.
  const std::string osc = "\x1b]11;rgb:0000/0000/aaaa";
  // One single-byte and one multi-byte character: both must decode normally once the reply is
  // over.
  const std::string after = "x\xc3\xa9";  // x, then e acute in UTF-8
  // Some literals below are split because a hex escape takes in every hex digit that follows:
  // "\x07b" would be one escape, not BEL and the letter b.
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;  // before the typed keys of `after`
    bool utf8 = true;
  } rows[] = {
      {"xterm's DA1 reply", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {K(Key::kRefused)}},
      {"a DA2 reply", "\x1b[>41;354;0c", {K(Key::kRefused)}},
      {"a cursor position report", "\x1b[24;80R", {K(Key::kRefused)}},
      {"eight parameters before a tilde", "\x1b[1;2;3;4;5;6;7;8~", {K(Key::kRefused)}},
      {"forty parameters", forty, {K(Key::kRefused)}},
      {"intermediate bytes: a DECRQM reply", "\x1b[?1;2$y", {K(Key::kRefused)}},
      {"an OSC colour reply ended by BEL", osc + "\x07", {K(Key::kRefused)}},
      {"an OSC colour reply ended by ST", osc + "\x1b\\", {K(Key::kRefused)}},
      {"an OSC title in UTF-8", "\x1b]l\xc3\xa9t\xc3\xa9\x1b\\", {K(Key::kRefused)}},
      {"a DCS reply", "\x1bP1$r0;1m\x1b\\", {K(Key::kRefused)}},
      {"a long DCS reply", "\x1bP>|" + std::string(300, 'X') + "\x1b\\", {K(Key::kRefused)}},
      {"APC, PM and SOS strings",
       "\x1b_apc\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\",
       {K(Key::kRefused), K(Key::kRefused), K(Key::kRefused)}},
      {"BEL does not end a DCS",
       "\x1bPa\x07"
       "b\x1b\\",
       {K(Key::kRefused)}},
      {"a string cut by a key's sequence", "\x1b]11;rgb\x1b[D", {K(Key::kRefused), K(Key::kLeft)}},
      {"Ctrl+C inside a string still breaks", "\x1b]11;\x03", {K(Key::kRefused), K(Key::kBreak)}},
      {"8-bit CSI on a Latin-1 terminal", "\x9b?1;2c", {K(Key::kRefused)}, false},
      {"8-bit OSC ended by 8-bit ST",
       "\x9d"
       "11;rgb:0/0/0\x9c",
       {K(Key::kRefused)},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A sequence ended too early would type its tail before the x, and one ended too late would
    // swallow the x; either way the lists differ.
    std::vector<Key> keys = row.keys;
    keys.push_back(Ch('x'));
    keys.push_back(Ch(0x82));
    // A Latin-1 terminal sends e acute as the single byte E9; the two UTF-8 bytes would count as
    // two characters there.
    const std::string typed = row.utf8 ? after : "x\xe9";
    EXPECT_EQ(Decode(row.bytes + typed, row.utf8), keys);
  }
}

// A string or sequence that stops coming (Alt+] with nothing after it) ends after the pause as
// one refused key.
TEST(KeyDecoder, AnUnendedStringEndsAtThePause) {
  // Each entry is a valid beginning that lacks its final byte or its terminator.
  for (const std::string bytes : {"\x1b]", "\x1b]11;rgb", "\x1bP", "\x1b[?1;2"}) {
    SCOPED_TRACE(bytes);
    KeyDecoder d;
    // No byte may yield a key early, or the pause would add a second one for the same input.
    for (char b : bytes) EXPECT_TRUE(d.feed(static_cast<std::uint8_t>(b)).empty());
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(d.expire(), std::vector<Key>{K(Key::kRefused)});
    EXPECT_FALSE(d.waiting());
    // Shows that `expire` also dropped the pending bytes: y is typed as itself and not taken as
    // more of the string.
    EXPECT_EQ(d.feed('y'), std::vector<Key>{Ch('y')});
  }
}

}  // namespace
}  // namespace holventa

/*
 * Checks the protocol in both directions: the exact text of frames, the keys read from messages,
 * and a mirror fed with a screen's own frames. Tables of rows hold most cases, and SCOPED_TRACE or
 * a streamed message names the one that fails. Tests of single changes begin with a screen whose
 * marks are cleared, because a new screen counts every cell as changed.
 */
#include "console/cell_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "console/cp437.h"

namespace holventa {
namespace {

// The cast turns each char into its code from 0 to 255, so bytes such as 0xDB reach the screen as
// code page 437 characters, whether or not char is signed.
void Write(Screen& s, const std::string& cp437) {
  for (char c : cp437) s.put(static_cast<std::uint8_t>(c));
}

// A screen whose first frame has been taken: what the rows below do shows alone.
Screen Shown() {
  Screen s;
  s.clearMarks();
  return s;
}

// Each row changes a fresh screen from Shown() and compares the frame as one string, so the order
// of messages, the blanks and the closing cursor line are all checked.
TEST(CellProtocol, AFrameSendsTheChangedSpansInTheirColoursAndEndsWithTheCursor) {
  struct Row {
    const char* name;
    std::function<void(Screen&)> change;
    std::string frame;
  } rows[] = {
      {"nothing changed: the cursor alone", [](Screen&) {}, "c 1 1\n"},
      {"two characters in one colour",
       [](Screen& s) {
         s.setColour(14, 1);
         s.locate(3, 5);
         Write(s, "AB");
       },
       "t 3 5 14 1 0 AB\nc 3 7\n"},
      {"blinking text is colour 16 and up in the model, BLINK 1 here",
       [](Screen& s) {
         // Colour 28 is sent as 28 & 15 = 12 with BLINK 1, and background 9 as 9 & 7 = 1.
         s.setColour(16 + 12, 9);  // background 9: its three low bits, blue
         Write(s, "*");
       },
       "t 1 1 12 1 1 *\nc 1 2\n"},
      {"a span of two colours is two messages, the unchanged cell between them sent too",
       [](Screen& s) {
         // The changed span runs from column 1 to 4. Column 3 was never written, but its default
         // look, 7 on 0, is that of the d, so both go out in one message whose TEXT is a blank and
         // then d.
         s.setColour(15, 0);
         Write(s, "ab");
         s.setColour(7, 0);
         s.locate(1, 4);
         Write(s, "d");
       },
       "t 1 1 15 0 0 ab\nt 1 3 7 0 0  d\nc 1 5\n"},
      {"a background of its own splits a span too",
       [](Screen& s) {
         s.setColour(7, 1);
         Write(s, "a");
         s.setColour(7, 4);
         Write(s, "b");
       },
       "t 1 1 7 1 0 a\nt 1 2 7 4 0 b\nc 1 3\n"},
      {"code page 437 as its glyphs: block, accent, the picture of 10 and of 1",
       [](Screen& s) { Write(s, "\xDB\x82\x0A\x01\xFF"); },
       "t 1 1 7 0 0 \u2588\u00E9\u25D9\u263A\u00A0\nc 1 6\n"},
      {"a character written again as it was is no change",
       [](Screen& s) { Write(s, " "); },
       "c 1 2\n"},
      {"a full row at column 80 leaves the cursor there, wrap pending",
       [](Screen& s) {
         // The 80th character leaves the cursor in column 80, so the frame must say 25 80 and not
         // a column 81 or a new row.
         s.locate(25, 1);
         Write(s, std::string(80, 'x'));
       },
       "t 25 1 7 0 0 " + std::string(80, 'x') + "\nc 25 80\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen s = Shown();
    row.change(s);
    EXPECT_EQ(CellFrame(s), row.frame);
  }
}

TEST(CellProtocol, TheFirstFrameSendsEveryCell) {
  // Without clearMarks() the whole screen is still marked. Each row has one look, so it makes one
  // message of 80 blanks, and the last getline shows that nothing follows the cursor.
  const Screen s;
  std::istringstream lines(CellFrame(s));
  std::string line;
  for (int r = 1; r <= Screen::kRows; ++r) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "t " + std::to_string(r) + " 1 7 0 0 " + std::string(80, ' '));
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "c 1 1");
  EXPECT_FALSE(std::getline(lines, line));
}

TEST(CellProtocol, KeyMessagesGiveTheirKeysAndAnythingElseIsOneRefusedKey) {
  // Refused input still has to give a key, so the rows check how many refused keys come out as
  // well as their kind; only "s " with no text gives none.
  const Key refused{Key::kRefused, 0};
  struct Row {
    std::string message;
    std::vector<Key> keys;
  } rows[] = {
      {"s a", {{Key::kChar, 'a'}}},
      {"s 1 2", {{Key::kChar, '1'}, {Key::kChar, ' '}, {Key::kChar, '2'}}},
      {"s \u00E9\u00BD", {{Key::kChar, 0x82}, {Key::kChar, 0xAB}}},  // é ½
      {"s \u20AC", {refused}},                                         // € is not in code page 437
      {"s a\tb", {{Key::kChar, 'a'}, refused, {Key::kChar, 'b'}}},     // a control character
      {"s \x7F", {refused}},
      {"s \xC3", {refused}},              // a cut UTF-8 sequence
      {"s \xC0\x81", {refused, refused}},  // an overlong form: two broken bytes
      {"s \xED\xA0\x80", {refused}},      // a surrogate
      {"s ", {}},
      {"k enter", {{Key::kEnter, 0}}},
      {"k backspace", {{Key::kBackspace, 0}}},
      {"k delete", {{Key::kDelete, 0}}},
      {"k left", {{Key::kLeft, 0}}},
      {"k right", {{Key::kRight, 0}}},
      {"k home", {{Key::kHome, 0}}},
      {"k end", {{Key::kEnd, 0}}},
      {"k escape", {{Key::kEscape, 0}}},
      {"k break", {{Key::kBreak, 0}}},
      {"k Enter", {refused}},
      {"k f1", {refused}},
      {"k enter ", {refused}},
      {"s", {refused}},
      {"", {refused}},
      {"t 1 1 7 0 0 x", {refused}},
      {"e", {refused}},  // the display's answer to the end is no key
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(KeysOfMessage(row.message), row.keys);
  }
}

TEST(CellProtocol, EveryKeyGoesThereAndBack) {
  std::vector<Key> keys;
  for (int ch = 32; ch < 256; ++ch) {
    // 127 is left out because a typed U+007F is refused, as are the control codes below 32.
    if (ch != 127) keys.push_back(Key{Key::kChar, static_cast<std::uint8_t>(ch)});
  }
  for (const Key::Kind kind : {Key::kEnter, Key::kBackspace, Key::kDelete, Key::kLeft, Key::kRight,
                               Key::kHome, Key::kEnd, Key::kEscape, Key::kBreak}) {
    keys.push_back(Key{kind, 0});
  }
  for (const Key& key : keys) {
    SCOPED_TRACE(KeyMessage(key));
    EXPECT_EQ(KeysOfMessage(KeyMessage(key)), std::vector<Key>{key});
  }
  // A refused key has no message, so it cannot make the round trip and is checked apart.
  EXPECT_EQ(KeyMessage(Key{Key::kRefused, 0}), "");
}

TEST(CellProtocol, AMirrorOfTheFramesHoldsTheScreen) {
  Screen s;
  CellMirror mirror;
  ASSERT_TRUE(mirror.apply(kCellProtocolHello));
  // Passes one frame to the mirror as a display would get it. The frame is taken before the marks
  // are cleared; the other way round it would hold the cursor alone.
  const auto send = [&] {
    std::istringstream lines(CellFrame(s));
    s.clearMarks();
    for (std::string line; std::getline(lines, line);) ASSERT_TRUE(mirror.apply(line)) << line;
  };
  send();
  s.setColour(3, 1);
  s.clear();
  s.locate(12, 30);
  // The eleven characters of the question fill columns 30 to 40 and the block column 41, which
  // puts the blinking mark in column 42, where its look is checked below.
  Write(s, "Your name? \xDB");
  s.setColour(16 + 14, 1);
  Write(s, "!");
  send();
  // The same Y is written again in another colour: the character stays, so only the look at column
  // 30 shows that the change was sent.
  s.locate(12, 30);
  s.setColour(7, 0);
  Write(s, "Y");
  send();
  for (int r = 1; r <= Screen::kRows; ++r) {
    EXPECT_EQ(mirror.row(r), Cp437ToUtf8(s.rowText(r))) << "row " << r;
  }
  EXPECT_EQ(mirror.look(12, 30), (CellMirror::Look{7, 0, false}));
  EXPECT_EQ(mirror.look(12, 31), (CellMirror::Look{3, 1, false}));
  EXPECT_EQ(mirror.look(12, 42), (CellMirror::Look{14, 1, true}));
  EXPECT_EQ(mirror.cursorRow(), 12);
  EXPECT_EQ(mirror.cursorCol(), 31);
  // One frame for each call of send, since each ends in a single cursor message.
  EXPECT_EQ(mirror.frames(), 3);
  EXPECT_TRUE(mirror.sawHello());
  EXPECT_FALSE(mirror.sawEnd());
  ASSERT_TRUE(mirror.apply("e"));
  EXPECT_TRUE(mirror.sawEnd());
}

// Most lines break one rule each: a number out of range, text past column 80, empty text, a
// control character, a missing field, a key message or another version.
TEST(CellProtocol, AMirrorRefusesWhatIsNoMessageOfTheProgram) {
  CellMirror mirror;
  for (const char* line : {"t 26 1 7 0 0 x", "t 1 80 7 0 0 xy", "t 1 1 16 0 0 x", "t 1 1 7 8 0 x",
                           "t 1 1 7 0 2 x", "t 1 1 7 0 0 ", "t 1 1 7 0 0 a\tb", "t 1 x 7 0 0 a",
                           "c 0 1", "c 1 81", "c 1", "s a", "k enter", "holventa-cells 2", "e 0"}) {
    EXPECT_FALSE(mirror.apply(line)) << line;
  }
  // The line with the tab has a good character before it, so a blank row 1 also shows that a
  // refused line writes none of its cells.
  EXPECT_EQ(mirror.row(1), std::string(80, ' '));
  EXPECT_FALSE(mirror.sawEnd());
}

}  // namespace
}  // namespace holventa

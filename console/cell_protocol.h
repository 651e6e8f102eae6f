// The cell protocol: how a display that is not a terminal (holweb's page) gets the 80x25 screen
// and gives keys back. It is the only thing holweb and its page know of the program.
//
// holquest speaks it on one descriptor (a socket that holweb gives it: `--display=cells:FD`).
// Every message is one line of UTF-8 ending in LF, its fields split by one blank; the last
// field (TEXT) runs to the end of the line and may hold blanks. No message holds a control
// character: a cell's character is sent as the glyph of its code page 437 code (the codes below
// 32 as their pictures, 10 as U+25D9), so LF only ever ends a line.
//
// From the program:
//   holventa-cells 1              the first line: the protocol and its version
//   t ROW COL FG BG BLINK TEXT    cells of row ROW (1-25) from column COL (1-80), one character
//                                 of TEXT a cell, all in text colour FG (0-15), background BG
//                                 (0-7), BLINK 1 for blinking text, else 0. Only what changed
//                                 since the last frame is sent; a span of several colours is
//                                 several messages
//   c ROW COL                     the cursor; ends a frame: what came before it is one screen
//   w                             the program waits for a key (after the frame it waits on)
//   b                             a beep: the key typed was refused
//   j TEXT                        the journal's state, for a line beside the screen: TEXT is a
//                                 sentence (the journal cannot be written and answers are not
//                                 kept, or it is written again); the next j takes its place
//   d TEXT                        a device (the printer) has kept the program waiting a while:
//                                 TEXT says so, for a line beside the screen, until the next d
//   d                             that wait is over
//   e                             the interview is over and its outputs are in place; the
//                                 program removes its journal once the display answers e (a
//                                 display that does not answer leaves the journal, so that a
//                                 program resumed on it ends the interview again)
// The colours are the PC's text-mode colours (kTextModeRgb in console/screen.h): 0 black,
// 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms.
// The first frame sends every cell.
//
// To the program:
//   s TEXT                        typed characters, each one key; one that code page 437 cannot
//                                 hold is refused
//   k NAME                        a key: enter, backspace, delete, left, right, home, end,
//                                 escape, or break (CONTROL + BREAK: ends the interview, 130)
//   e                             the end is recorded
// A line the program cannot read is one refused key (an e before the program's e too); after
// the program's e, every line but e is passed over. The end of the input (the descriptor
// closed) ends the program as a hang-up does (129). Keys are taken in order while the program
// waits for one; a break, and the end of the input, also while it waits on anything else (a
// printer, drive A:), at once, as the terminal's Ctrl+C and hang-up are signals.
//
// Between holweb and its page the program's lines pass as they are, in WebSocket text
// messages of one or more lines, and holweb adds its own:
//   pages URL                     the printed pages can be downloaded (a PDF file) at URL, by a
//                                 request with the session's token in Holweb-Session; sent
//                                 again when more pages were printed
//   datafile URL NAME             the data file NAME (as drive A: names it) can be downloaded
//                                 at URL
//   end STATUS                    the program ended with exit status STATUS
//   gone                          the session's folder has been removed: no more downloads
//   dropped N                     N keys came faster than holweb passes them on and were not
//                                 typed
//   return CODE SECONDS           the interview's return code (from its first answer), which
//                                 takes it back for SECONDS after its last key once it is left
//   away                          the interview was put away (no key for too long): its
//                                 program stopped, its answers kept; the socket closes
//   away busy                     it could not be taken back now (every place taken)
// The program's e is holweb's to answer and never reaches the page, which is told end 0. The
// page sends the key messages above (several in one WebSocket message, one a line).
//
// Pure code: the lines are made and read here; the descriptor is the display's
// (devices/cell_display.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"

namespace holventa {

inline constexpr std::string_view kCellProtocolHello = "holventa-cells 1";

// The messages for what changed on `screen` since its marks were last cleared, and the cursor
// (one frame). The marks are left as they are.
std::string CellFrame(const Screen& screen);

// The keys of one message to the program (without its LF); a message it cannot read is one
// refused key.
std::vector<Key> KeysOfMessage(std::string_view line);

// The message that sends `key` (a kChar as its glyph, kRefused as nothing: an empty string).
std::string KeyMessage(const Key& key);

// The screen as a display sees it through the protocol (the tests' view, and holweb's of an
// interview's last screen): applies the program's messages one line at a time.
class CellMirror {
 public:
  struct Look {
    int fg = 7, bg = 0;
    bool blink = false;
    bool operator==(const Look&) const = default;
  };
  CellMirror();
  // False for a line that is not a message of the program.
  bool apply(std::string_view line);

  // Row r (1-25) as UTF-8, 80 characters.
  std::string row(int r) const;
  Look look(int r, int c) const;
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  bool sawHello() const { return hello_; }
  // The program has told the end of the interview (`e`).
  bool sawEnd() const { return end_; }
  int frames() const { return frames_; }
  int waits() const { return waits_; }
  int beeps() const { return beeps_; }
  // The TEXT of the last `j`: the journal's state; empty before one.
  const std::string& journalState() const { return journalState_; }
  // The TEXT of the last `d`: a device's wait; empty before one and once it is over.
  const std::string& deviceWait() const { return deviceWait_; }
  // How many `d` came, either form.
  int deviceWaitsSaid() const { return deviceWaitsSaid_; }

 private:
  std::array<std::array<char32_t, Screen::kCols>, Screen::kRows> chars_{};
  std::array<std::array<Look, Screen::kCols>, Screen::kRows> looks_{};
  int cursorRow_ = 1, cursorCol_ = 1;
  bool hello_ = false;
  bool end_ = false;
  int frames_ = 0, waits_ = 0, beeps_ = 0;
  std::string journalState_;
  std::string deviceWait_;
  int deviceWaitsSaid_ = 0;
};

}  // namespace holventa

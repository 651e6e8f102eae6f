// The operations every screen of both programs is written with, the standard hint and correction
// screens, the frame of holquest and the closing screen. Everything shown goes through here; the
// screen model is the only thing it writes, the keyboard the only thing it reads.
#pragma once

#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace holventa {

class Console {
 public:
  Console(Screen& screen, Keyboard& keyboard, Clock& clock);

  Clock& clock() { return clock_; }

  void clear();
  void line(std::string_view text = {});
  void text(std::string_view text);
  void blankLine();
  // The number format with one blank after it.
  void number(float x);
  void tab(int column);
  void locate(int row, int column);
  void colour(int foreground, int background);
  void window(int top, int bottom);

  // Prompt-and-read: the prompt, "? ", one item; "Redo from start" until the line parses.
  std::string ask(std::string_view prompt);
  float askNumber(std::string_view prompt);
  // Whole-line read: the prompt without "? ", the line as typed.
  std::string askWholeLine(std::string_view prompt);

  void msgCapitalHint();
  void msgNumberHint();
  void msgRarelyOftenHint();
  void msgIncorrectLetter();
  void msgIncorrectNumber();
  void msgOnlyYourself();

  // holquest's screen set-up: blue screen, the frame, window rows 6 to 20.
  void screenFrame();
  // Draws the closing screen and ends the run (throws RunEnded).
  [[noreturn]] void closingScreen();

  // Shows the screen and lets it stand for a while before the program goes on, or until a key is
  // waiting (keys typed ahead end it at once; the key is left for the next prompt).
  void holdFor(double seconds);

 private:
  std::string readLine();

  Screen& screen_;
  Keyboard& keyboard_;
  Clock& clock_;
};

// `text` filled with blanks to `width` characters (a prompt "padded to 41").
std::string Padded(std::string_view text, size_t width);
// `n` blanks, then `text` (a line "indented by n").
std::string Indented(size_t n, std::string_view text);

}  // namespace holventa

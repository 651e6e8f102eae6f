// The yardstick for holquest's terminal figures: a minimal, careful ncursesw program that draws
// the same first frame (the blue screen, the title rows, the block bar, the two notes at the
// bottom and the first question as holquest asks it) with the fewest sensible calls, then echoes
// typed keys at the cursor until Ctrl+C. It has no model of its own: ncursesw's refresh is its
// only differ, and cyan on blue is the default pair, as in holquest's terminal layer (in the
// same colours: the 256-colour cube's where the terminal has it). Built with
// REFERENCE_ORDINARY_PAIR, cyan on blue is an ordinary colour pair instead, to show what that
// costs: ncursesw puts the terminal back to its default colours after every refresh.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwctype>

int main() {
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  initscr();
  raw();
  noecho();
  nonl();
  if (has_colors()) {
    start_color();
    // The PC's cyan and blue as holquest draws them: with 256 colours the nearest entries of the
    // colour cube (00AFAF and 0000AF), otherwise the palette's.
    const short cyan = COLORS >= 256 ? 37 : COLOR_CYAN;
    const short blue = COLORS >= 256 ? 19 : COLOR_BLUE;
#ifdef REFERENCE_ORDINARY_PAIR
    init_pair(1, cyan, blue);
    bkgd(COLOR_PAIR(1) | ' ');
    attrset(COLOR_PAIR(1));
#else
    assume_default_colors(cyan, blue);
#endif
  }
  // Rows and columns from 0 here: row 1 of the frame is curses row 0.
  mvaddstr(0, 25, "ENVIRONMENTAL QUESTIONNAIRE");
  mvaddstr(2, 10, "Don't forget to always press the ENTER key after an answer.");
  cchar_t block;
  const wchar_t glyph[] = {utf8 ? L'\u2588' : L'#', L'\0'};
  setcchar(&block, glyph, A_NORMAL, 0, nullptr);
  mvhline_set(3, 0, &block, 80);
  mvaddstr(7, 9, "*** Always answer in CAPITAL letters (press the CAPS lock) ***");
  mvaddstr(9, 0, "Enter your complete name");
  mvaddstr(9, 41, "? ");
  mvaddstr(21, 6, "If the computer refuses an answer, it means your answer is invalid.");
  mvaddstr(22, 16, "Answer correctly and as precisely as possible.");
  move(9, 43);
  for (;;) {
    refresh();
    wint_t ch;
    const int got = get_wch(&ch);
    if (got == ERR || (got == OK && ch == 3)) break;  // Ctrl+C arrives as a byte in raw mode
    if (got == OK && std::iswprint(static_cast<wint_t>(ch))) {
      const wchar_t typed[] = {static_cast<wchar_t>(ch), L'\0'};
      addwstr(typed);
    }
  }
  endwin();
  return 0;
}

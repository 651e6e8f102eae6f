// The 80x25 text screen as the programs see it: cells of code page 437 characters with a colour
// pair, the cursor, the current colours and the scrolling window. This is the truth; the terminal
// renderer only copies it onto the real terminal. Nothing here knows about terminals, but the
// screen marks, row by row, the columns whose cells changed since the renderer last took them, so
// that showing a change costs what changed rather than the whole screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace holventa {

// The PC's own colours of the 16 text colours (the text-mode palette), as 0xRRGGBB: black, blue,
// green, cyan, red, magenta, brown, light grey, then dark grey and the bright seven.
inline constexpr std::uint32_t kTextModeRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 0-15 text colours, 16-31 the same colours blinking
  std::uint8_t bg = 0;  // 0-7
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  const Cell& cell(int row, int col) const;  // rows and columns from 1
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  // Set after a character was written in column 80: the next character or line end settles it.
  bool pendingWrap() const { return pending_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  // Counts window scrolls, so that a writer can follow text that moved up.
  long scrollCount() const { return scrolls_; }

  // Only the three low bits of the background count: 9 is blue, 11 cyan.
  void setColour(int fg, int bg);
  // Rows top to bottom scroll; the cursor goes to the top row, column 1.
  void setWindow(int top, int bottom);
  // Blanks the window in the current colours; before any window was set, the whole screen.
  void clear();
  void put(std::uint8_t ch);
  void newLine();
  // Row inside the window, or 25.
  void locate(int row, int col);
  // Column n of the current row; past it, a new line first. Writes nothing.
  void tab(int col);
  // Places the cursor as a writer left it, pending wrap included (the line editor's redraw).
  void setCursor(int row, int col, bool pendingWrap);
  // Writes one cell in the current colours without moving the cursor.
  void poke(int row, int col, std::uint8_t ch);

  // 80 characters, trailing blanks kept.
  std::string rowText(int row) const;
  // Runs of equal colours, as "3/9 x80" or "15/0 x29" joined by blanks.
  std::string rowStyle(int row) const;

  // The columns first to last of a row: every cell that changed lies between them.
  struct Span {
    int first = kCols + 1;
    int last = 0;
    bool empty() const { return first > last; }
    bool operator==(const Span&) const = default;
  };
  // The cells of `row` whose character or colours changed since the marks were last cleared; a
  // cell written again as it was is no change. A new screen has every cell marked.
  Span changed(int row) const;
  // Everything is to be shown again: what stands on the terminal is no longer this screen.
  void markAll();
  // What changed has been shown.
  void clearMarks();

 private:
  using Row = std::array<Cell, kCols>;
  void scrollWindow();
  // Each writes the cells and marks those that change.
  void set(int row, int col, Cell c);
  void setRow(int row, const Row& cells);
  void mark(int row, int first, int last);
  Cell blank() const { return Cell{' ', fg_, bg_}; }
  Row blankRow() const;

  std::array<Row, kRows> cells_{};
  std::array<Span, kRows> changed_{};
  int row_ = 1, col_ = 1;
  bool pending_ = false;
  std::uint8_t fg_ = 7, bg_ = 0;
  int top_ = 1, bottom_ = 24;
  bool windowSet_ = false;
  long scrolls_ = 0;
};

}  // namespace holventa

/*
 * Keeps a grid of coloured cells, a cursor and, for each row, the span of columns changed since
 * the marks were cleared. Writing, clearing and scrolling reach the grid through set() or
 * setRow(), which compare before they store, so rewriting a cell as it stands leaves no mark. A
 * character in column 80 only sets a pending wrap, settled by the next character, line end or
 * cursor move.
 */
#include "console/screen.h"

#include <cassert>

namespace holventa {

Screen::Screen() {
  markAll();
}

const Cell& Screen::cell(int row, int col) const {
  assert(row >= 1 && row <= kRows && col >= 1 && col <= kCols);
  return cells_[row - 1][col - 1];
}

void Screen::setColour(int fg, int bg) {
  assert(fg >= 0 && fg <= 31);
  fg_ = static_cast<std::uint8_t>(fg);
  bg_ = static_cast<std::uint8_t>(bg & 7);
}

void Screen::setWindow(int top, int bottom) {
  assert(top >= 1 && top <= bottom && bottom <= kRows);
  top_ = top;
  bottom_ = bottom;
  windowSet_ = true;
  setCursor(top_, 1, false);
}

void Screen::clear() {
  // `bottom_` starts at 24, so the window's bounds alone would leave row 25 uncleared before
  // setWindow().
  const int first = windowSet_ ? top_ : 1;
  const int last = windowSet_ ? bottom_ : kRows;
  const Row blanks = blankRow();
  for (int r = first; r <= last; ++r) setRow(r, blanks);
  setCursor(windowSet_ ? top_ : 1, 1, false);
}

void Screen::put(std::uint8_t ch) {
  if (pending_) newLine();
  set(row_, col_, Cell{ch, fg_, bg_});
  if (col_ == kCols) {
    pending_ = true;
  } else {
    ++col_;
  }
}

void Screen::newLine() {
  pending_ = false;
  col_ = 1;
  if (row_ == bottom_) {
    scrollWindow();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void Screen::scrollWindow() {
  // Counted from 1, `r` is the row being filled; as an index from 0 it is the row below, read
  // before the next pass overwrites it.
  for (int r = top_; r < bottom_; ++r) setRow(r, cells_[r]);
  setRow(bottom_, blankRow());
  ++scrolls_;
}

void Screen::locate(int row, int col) {
  // A locate outside the window is a slip in the calling screen, not something to clip.
  assert(((row >= top_ && row <= bottom_) || row == kRows) && col >= 1 && col <= kCols);
  setCursor(row, col, false);
}

void Screen::tab(int col) {
  assert(col >= 1 && col <= kCols);
  // A pending wrap counts as past column 80, so even tab(80) starts a new line then.
  if (pending_ || col_ > col) newLine();
  col_ = col;
}

void Screen::setCursor(int row, int col, bool pendingWrap) {
  assert(row >= 1 && row <= kRows && col >= 1 && col <= kCols);
  row_ = row;
  col_ = col;
  pending_ = pendingWrap;
}

void Screen::poke(int row, int col, std::uint8_t ch) {
  assert(row >= 1 && row <= kRows && col >= 1 && col <= kCols);
  set(row, col, Cell{ch, fg_, bg_});
}

void Screen::set(int row, int col, Cell c) {
  Cell& at = cells_[row - 1][col - 1];
  if (at == c) return;
  at = c;
  mark(row, col, col);
}

void Screen::setRow(int row, const Row& cells) {
  Row& at = cells_[row - 1];
  int first = 0;
  while (first < kCols && at[first] == cells[first]) ++first;
  if (first == kCols) return;
  // The scan from the right needs no lower bound: it stops at `first` at the latest, where the
  // rows differ.
  int last = kCols - 1;
  while (at[last] == cells[last]) --last;
  at = cells;
  mark(row, first + 1, last + 1);
}

void Screen::mark(int row, int first, int last) {
  Span& span = changed_[row - 1];
  // An empty span is 81 to 0, so a first mark at column 7 gives 7-7; another at 20 widens it to
  // 7-20, unchanged cells between included.
  if (first < span.first) span.first = first;
  if (last > span.last) span.last = last;
}

Screen::Row Screen::blankRow() const {
  Row row;
  row.fill(blank());
  return row;
}

Screen::Span Screen::changed(int row) const {
  assert(row >= 1 && row <= kRows);
  return changed_[row - 1];
}

void Screen::markAll() {
  changed_.fill(Span{1, kCols});
}

void Screen::clearMarks() {
  changed_.fill(Span{});
}

std::string Screen::rowText(int row) const {
  std::string out;
  for (const Cell& c : cells_[row - 1]) out.push_back(static_cast<char>(c.ch));
  return out;
}

std::string Screen::rowStyle(int row) const {
  std::string out;
  const auto& cells = cells_[row - 1];
  int start = 0;
  for (int c = 1; c <= kCols; ++c) {
    // The end test comes first: it closes the last run and keeps cells[80] from being read.
    if (c == kCols || cells[c].fg != cells[start].fg || cells[c].bg != cells[start].bg) {
      if (!out.empty()) out += ' ';
      out += std::to_string(cells[start].fg) + "/" + std::to_string(cells[start].bg) + " x" +
             std::to_string(c - start);
      start = c;
    }
  }
  return out;
}

}  // namespace holventa

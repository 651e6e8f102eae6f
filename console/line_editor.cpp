/*
 * Applies one key to the held text and cursor and tells the caller what came of it. The cursor
 * stays between 0 and the text's length, which keeps each insert and erase within the text. A
 * refused key changes neither.
 */
#include "console/line_editor.h"

namespace holventa {

LineEditor::Result LineEditor::apply(const Key& key) {
  switch (key.kind) {
    case Key::kChar:
      if (text_.size() >= kMaxLength || key.ch < 32 || key.ch == 127) return Result::kRefused;
      text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(cursor_), static_cast<char>(key.ch));
      ++cursor_;
      return Result::kChanged;
    case Key::kEnter:
      return Result::kDone;
    case Key::kBackspace:
      if (cursor_ == 0) return Result::kRefused;
      // The cursor steps back first: with "ABC" and cursor 2, index 1 is erased, leaving "AC" and
      // cursor 1.
      text_.erase(--cursor_, 1);
      return Result::kChanged;
    case Key::kDelete:
      if (cursor_ == text_.size()) return Result::kRefused;
      text_.erase(cursor_, 1);
      return Result::kChanged;
    case Key::kLeft:
      if (cursor_ == 0) return Result::kRefused;
      --cursor_;
      return Result::kMoved;
    case Key::kRight:
      if (cursor_ == text_.size()) return Result::kRefused;
      ++cursor_;
      return Result::kMoved;
    case Key::kHome:
      cursor_ = 0;
      return Result::kMoved;
    case Key::kEnd:
      cursor_ = text_.size();
      return Result::kMoved;
    case Key::kEscape:
      text_.clear();
      cursor_ = 0;
      return Result::kChanged;
    case Key::kRefused:
    case Key::kBreak:
      return Result::kRefused;
  }
  return Result::kRefused;
}

}  // namespace holventa

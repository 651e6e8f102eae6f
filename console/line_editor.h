// The line editor: takes one key, reports what changed. It knows nothing of the screen; the
// console redraws the line from what it holds.
#pragma once

#include <string>

#include "console/keyboard.h"

namespace holventa {

class LineEditor {
 public:
  static constexpr size_t kMaxLength = 255;

  enum class Result { kChanged, kMoved, kDone, kRefused };

  Result apply(const Key& key);
  const std::string& text() const { return text_; }
  size_t cursor() const { return cursor_; }

 private:
  std::string text_;
  size_t cursor_ = 0;
};

}  // namespace holventa

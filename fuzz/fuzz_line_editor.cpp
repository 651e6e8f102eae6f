// Typed bytes through the key decoder into the line editor: the line never holds more than 255
// characters, nor a control character (every byte it holds is a code page 437 glyph), and the
// cursor stays on it. ENTER starts a new line. The first byte picks UTF-8 or not.
#include <cstddef>
#include <cstdint>

#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "fuzz/fuzz_check.h"

using holventa::Key;
using holventa::LineEditor;

namespace {

void Apply(LineEditor& editor, const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    const std::string before = editor.text();
    const LineEditor::Result result = editor.apply(k);
    if (result == LineEditor::Result::kDone) {
      editor = LineEditor();
      continue;
    }
    if (result != LineEditor::Result::kChanged) FUZZ_CHECK(editor.text() == before);
    FUZZ_CHECK(editor.text().size() <= LineEditor::kMaxLength);
    FUZZ_CHECK(editor.cursor() <= editor.text().size());
    for (char c : editor.text()) {
      const auto u = static_cast<unsigned char>(c);
      FUZZ_CHECK(u >= 32 && u != 127);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  holventa::KeyDecoder decoder((data[0] & 1) != 0);
  LineEditor editor;
  for (std::size_t i = 1; i < size; ++i) Apply(editor, decoder.feed(data[i]));
  Apply(editor, decoder.expire());
  return 0;
}

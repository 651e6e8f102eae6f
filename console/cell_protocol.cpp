/*
 * Turns screen changes into lines of text for a display, turns a display's lines into keys, and
 * rebuilds a screen from the lines it is given. A frame takes the changed span of each row, cuts
 * it into runs of one look and ends with the cursor. The key functions read one name table in both
 * directions. The mirror checks a whole line before it stores anything, so a refused line leaves
 * its state as it was. Nothing here clears the screen's marks, so the caller does that between
 * frames.
 */
#include "console/cell_protocol.h"

#include <charconv>

#include "console/cp437.h"

namespace holventa {
namespace {

// The code points of UTF-8 `text`; an ill-formed sequence is one code point 0xFFFD.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const size_t length = Utf8Length(lead);
    if (length == 1) {
      out.push_back(lead);
      ++i;
      continue;
    }
    bool wellFormed = length != 0 && i + length <= text.size();
    // The lead byte gives its low five, four or three bits for a length of 2, 3 or 4. E2 82 AC
    // starts as 2, grows to 0x82 and ends as 0x20AC.
    char32_t cp = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    size_t taken = 1;
    for (; wellFormed && taken < length; ++taken) {
      const auto next = static_cast<std::uint8_t>(text[i + taken]);
      // The byte that breaks a sequence is not counted in `taken`, so it is read again as a lead:
      // E2 82 41 gives 0xFFFD and then A.
      if ((next & 0xC0) != 0x80) {
        wellFormed = false;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    if (wellFormed && IsUtf8Scalar(cp, length)) {
      out.push_back(cp);
      i += length;
    } else {
      out.push_back(0xFFFD);
      i += taken;  // the bytes up to the one that broke the sequence
    }
  }
  return out;
}

// The blank-separated fields of `line`: the first `count` - 1 of them, and the rest of the line
// as the last. Nothing when there are fewer.
std::optional<std::vector<std::string_view>> Fields(std::string_view line, size_t count) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < count) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    out.push_back(line.substr(0, blank));
    // Just one blank goes with each field, so blanks that open the last field are kept: "0  d" cut
    // in two gives "0" and " d".
    line.remove_prefix(blank + 1);
  }
  out.push_back(line);
  return out;
}

// The field must be a number to its last character: "1x" stops from_chars early and is refused, as
// are an empty field and a value too large for an int.
std::optional<int> Number(std::string_view field, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || field.empty()) {
    return std::nullopt;
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

struct KeyName {
  std::string_view name;
  Key::Kind kind;
};
// kChar and kRefused have no entry, so KeyMessage treats the first apart and falls through to an
// empty string for the second.
constexpr KeyName kKeyNames[] = {
    {"enter", Key::kEnter}, {"backspace", Key::kBackspace}, {"delete", Key::kDelete},
    {"left", Key::kLeft},   {"right", Key::kRight},         {"home", Key::kHome},
    {"end", Key::kEnd},     {"escape", Key::kEscape},       {"break", Key::kBreak},
};

}  // namespace

std::string CellFrame(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Screen::Span span = screen.changed(r);
    int c = span.first;
    while (c <= span.last) {
      const Cell& first = screen.cell(r, c);
      const int fg = first.fg & 15;
      const bool blink = first.fg >= 16;
      out += "t " + std::to_string(r) + ' ' + std::to_string(c) + ' ' + std::to_string(fg) + ' ' +
             std::to_string(first.bg & 7) + ' ' + (blink ? '1' : '0') + ' ';
      for (; c <= span.last; ++c) {
        const Cell& cell = screen.cell(r, c);
        // The raw `fg` is compared, so a change of blinking ends the run too, while backgrounds 1
        // and 9 share one, both being sent as 1. The first cell matches itself, so each pass moves
        // `c` on.
        if (cell.fg != first.fg || (cell.bg & 7) != (first.bg & 7)) break;
        AppendUtf8(out, Cp437ToUnicode(cell.ch));
      }
      out += '\n';
    }
  }
  out += "c " + std::to_string(screen.cursorRow()) + ' ' + std::to_string(screen.cursorCol()) +
         '\n';
  return out;
}

std::vector<Key> KeysOfMessage(std::string_view line) {
  if (line.starts_with("s ")) {
    std::vector<Key> keys;
    for (const char32_t cp : CodePoints(line.substr(2))) {
      const std::optional<std::uint8_t> ch = UnicodeToCp437(cp);
      keys.push_back(ch ? Key{Key::kChar, *ch} : Key{Key::kRefused, 0});
    }
    return keys;
  }
  if (line.starts_with("k ")) {
    for (const KeyName& k : kKeyNames) {
      // The name must match exactly: "enter " with a blank after it falls through to the refused
      // key.
      if (line.substr(2) == k.name) return {Key{k.kind, 0}};
    }
  }
  return {Key{Key::kRefused, 0}};
}

std::string KeyMessage(const Key& key) {
  if (key.kind == Key::kChar) {
    std::string out = "s ";
    AppendUtf8(out, Cp437ToUnicode(key.ch));
    return out;
  }
  for (const KeyName& k : kKeyNames) {
    if (k.kind == key.kind) return "k " + std::string(k.name);
  }
  return "";
}

CellMirror::CellMirror() {
  // The array starts as zeros; blanks let row() give 80 spaces for a row that no message has
  // reached.
  for (auto& row : chars_) row.fill(U' ');
}

bool CellMirror::apply(std::string_view line) {
  if (line == kCellProtocolHello) {
    hello_ = true;
    return true;
  }
  if (line == "w") {
    ++waits_;
    return true;
  }
  if (line == "b") {
    ++beeps_;
    return true;
  }
  if (line == "e") {
    end_ = true;
    return true;
  }
  if (line.starts_with("j ") && line.size() > 2) {
    journalState_ = std::string(line.substr(2));
    return true;
  }
  if (line == "d" || (line.starts_with("d ") && line.size() > 2)) {
    deviceWait_ = line == "d" ? "" : std::string(line.substr(2));
    ++deviceWaitsSaid_;
    return true;
  }
  if (line.starts_with("c ")) {
    const auto f = Fields(line.substr(2), 2);
    if (!f) return false;
    const auto r = Number((*f)[0], 1, Screen::kRows);
    const auto c = Number((*f)[1], 1, Screen::kCols);
    if (!r || !c) return false;
    cursorRow_ = *r;
    cursorCol_ = *c;
    // The cursor message closes a frame, so frames are counted here and not at the cells.
    ++frames_;
    return true;
  }
  if (line.starts_with("t ")) {
    const auto f = Fields(line.substr(2), 6);
    if (!f) return false;
    const auto r = Number((*f)[0], 1, Screen::kRows);
    const auto c = Number((*f)[1], 1, Screen::kCols);
    const auto fg = Number((*f)[2], 0, 15);
    const auto bg = Number((*f)[3], 0, 7);
    const auto blink = Number((*f)[4], 0, 1);
    if (!r || !c || !fg || !bg || !blink) return false;
    const std::vector<char32_t> text = CodePoints((*f)[5]);
    // The last column written is c - 1 + size: two characters from column 80 make 81 and are
    // refused, 80 from column 1 just fit.
    if (text.empty() || *c - 1 + static_cast<int>(text.size()) > Screen::kCols) return false;
    // This check has its own loop ahead of the writing, so that a control character late in the
    // text leaves no cells half changed.
    for (const char32_t cp : text) {
      if (cp < 32) return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
      chars_[*r - 1][*c - 1 + i] = text[i];
      looks_[*r - 1][*c - 1 + i] = Look{*fg, *bg, *blink == 1};
    }
    return true;
  }
  return false;
}

// `r` is used as an index unchecked, so it must lie within 1 to 25.
std::string CellMirror::row(int r) const {
  std::string out;
  for (const char32_t cp : chars_[r - 1]) AppendUtf8(out, cp);
  return out;
}

CellMirror::Look CellMirror::look(int r, int c) const {
  return looks_[r - 1][c - 1];
}

}  // namespace holventa

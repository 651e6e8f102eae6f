#include "tools/screen_svg.h"

#include <cstdio>

#include "console/clock.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/ends.h"
#include "console/keyboard.h"
#include "intro/intro.h"
#include "testing/scripted_clock.h"
#include "testing/scripted_keyboard.h"

namespace holventa {
namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kBaseline = 12;  // from the top of a cell
// 15 px: a monospace glyph is then about 9 px wide, so a full block fills its cell.
constexpr int kFontSize = 15;

// A colour of the text screen as SVG writes it.
std::string Hex(int colour) {
  char out[8];
  std::snprintf(out, sizeof out, "#%06X", static_cast<unsigned>(kTextModeRgb[colour & 15]));
  return out;
}

void AppendGlyph(std::string& out, std::uint8_t ch) {
  switch (ch) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out += Cp437ToUtf8(std::string(1, static_cast<char>(ch)));
  }
}

// The glyphs of columns from..to (1-based, inclusive) of a row in one colour, each in its own
// element at its own column: no renderer can then shift a column by collapsing blanks, by a font
// a little wider than the cell, or by ignoring a list of positions.
void AppendText(std::string& out, const Screen& s, int row, int from, int to) {
  std::string glyphs;
  const std::string y = std::to_string((row - 1) * kCellHeight + kBaseline);
  for (int c = from; c <= to; ++c) {
    const std::uint8_t ch = s.cell(row, c).ch;
    if (ch == ' ' || ch == 0 || ch == 0xFF) continue;  // the blanks of code page 437
    glyphs += "<text x=\"" + std::to_string((c - 1) * kCellWidth) + "\" y=\"" + y + "\">";
    AppendGlyph(glyphs, ch);
    glyphs += "</text>";
  }
  if (glyphs.empty()) return;
  out += "<g fill=\"" + Hex(s.cell(row, from).fg) + "\">" + glyphs + "</g>\n";
}

}  // namespace

std::string ScreenSvg(const Screen& s) {
  const int width = Screen::kCols * kCellWidth;
  const int height = Screen::kRows * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n";
  out +=
      "<g font-family=\"'DejaVu Sans Mono', Consolas, 'Liberation Mono', monospace\" "
      "font-size=\"" +
      std::to_string(kFontSize) + "\" shape-rendering=\"crispEdges\">\n";
  for (int r = 1; r <= Screen::kRows; ++r) {
    int start = 1;
    for (int c = 2; c <= Screen::kCols + 1; ++c) {
      if (c <= Screen::kCols && s.cell(r, c).fg == s.cell(r, start).fg &&
          s.cell(r, c).bg == s.cell(r, start).bg) {
        continue;
      }
      out += "<rect x=\"" + std::to_string((start - 1) * kCellWidth) + "\" y=\"" +
             std::to_string((r - 1) * kCellHeight) + "\" width=\"" +
             std::to_string((c - start) * kCellWidth) + "\" height=\"" +
             std::to_string(kCellHeight) + "\" fill=\"" + Hex(s.cell(r, start).bg & 7) + "\"/>\n";
      AppendText(out, s, r, start, c - 1);
      start = c;
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

Screen HolintroTitleScreen() {
  Screen screen;
  ScriptedKeyboard keys;  // nothing typed: the run stops at the first pause
  ScriptedClock clock;
  Console console(screen, keys, clock);
  try {
    RunIntro(console);
  } catch (const BreakPressed&) {
  }
  return keys.screenAtLine(0);
}

}  // namespace holventa

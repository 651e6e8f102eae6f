// How a cell of the text screen looks on a terminal: the one place that turns a cell's colours
// (the PC's own, kTextModeRgb) into what the terminal is told to show. The
// curses drawing and the repaint of the last screen both take their colours and attributes from
// here. Pure code: it knows what a terminal can show, not how to tell it.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace holventa {

// What the terminal can show, as the terminal layer found it.
enum class ColourDepth : std::uint8_t {
  kNone,    // no colour (NO_COLOR, or a terminal without colours): its own colours throughout
  k8,       // palette entries 0-7; the bright text colours as bold
  k16,      // palette entries 0-15
  k256,     // the 256-colour cube and grey ramp (entries 16-255), which no theme changes
  kDirect,  // 24-bit colour values
};

struct LookMode {
  ColourDepth depth = ColourDepth::kNone;
  bool blink = false;  // the terminal can blink
};

// A terminal colour: a palette entry (0-255), a 24-bit value 0xRRGGBB (ColourDepth::kDirect), or
// kTerminalDefault.
constexpr int kTerminalDefault = -1;

struct TerminalLook {
  int fg = kTerminalDefault;
  int bg = kTerminalDefault;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool operator==(const TerminalLook&) const = default;
};

// How text colour fg (0-15, 16-31 blinking) on background bg (0-7) shows.
TerminalLook LookOf(int fg, int bg, const LookMode& mode);
inline TerminalLook LookOf(const Cell& cell, const LookMode& mode) {
  return LookOf(cell.fg, cell.bg, mode);
}

// The screen's own pair, cyan on blue: the terminal's default pair while the program runs.
constexpr int kDialogueFg = 3;
constexpr int kDialogueBg = 1;
// Around the 80x25 screen on a larger terminal: black, as the border of the PC's text screen.
constexpr int kBorderBg = 0;

}  // namespace holventa

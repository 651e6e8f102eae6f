#include "devices/terminal_look.h"

#include <array>

namespace holventa {
namespace {

// The terminal's palette entry of each text colour's name (ANSI order: red is 1, blue 4).
constexpr int kPalette[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Entry 16-255 of the 256-colour palette as xterm defines it: a 6x6x6 cube, then 24 greys.
constexpr std::uint32_t Xterm256(int entry) {
  if (entry >= 232) {
    const auto v = static_cast<std::uint32_t>(8 + 10 * (entry - 232));
    return v << 16 | v << 8 | v;
  }
  constexpr std::uint32_t kLevel[6] = {0, 95, 135, 175, 215, 255};
  const int i = entry - 16;
  return kLevel[i / 36] << 16 | kLevel[i / 6 % 6] << 8 | kLevel[i % 6];
}

constexpr int Nearest256(std::uint32_t rgb) {
  int best = 16;
  long bestDistance = -1;
  for (int entry = 16; entry < 256; ++entry) {
    const std::uint32_t other = Xterm256(entry);
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d =
          static_cast<long>(rgb >> shift & 0xFF) - static_cast<long>(other >> shift & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = entry;
      bestDistance = distance;
    }
  }
  return best;
}

// A direct colour value below 256 stands for a palette entry in terminfo's direct-colour entries
// (below 8 in xterm-direct, below 256 in xterm-direct256), so the two PC colours without red or
// green (black and blue) go with a green of 1, which no eye can tell apart.
constexpr int Direct(std::uint32_t rgb) {
  return static_cast<int>(rgb < 0x100 ? rgb | 0x100 : rgb);
}

constexpr std::array<int, 16> Table(int (*of)(std::uint32_t)) {
  std::array<int, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = of(kTextModeRgb[i]);
  return out;
}

constexpr std::array<int, 16> k256 = Table(Nearest256);
constexpr std::array<int, 16> kDirect = Table(Direct);

}  // namespace

TerminalLook LookOf(int fg, int bg, const LookMode& mode) {
  TerminalLook look;
  const int colour = fg & 15;
  bg &= 7;
  if (fg & 16) {  // blinking
    if (mode.blink) {
      look.blink = true;
    } else {
      // Bold stands for blinking; with 8 colours bold is also the bright colours, so it is
      // underlined too.
      look.bold = true;
      look.underline = mode.depth == ColourDepth::k8;
    }
  }
  switch (mode.depth) {
    case ColourDepth::kNone:
      break;
    case ColourDepth::k8:
      look.fg = kPalette[colour & 7];
      look.bold = look.bold || colour >= 8;
      look.bg = kPalette[bg];
      break;
    case ColourDepth::k16:
      look.fg = kPalette[colour];
      look.bg = kPalette[bg];
      break;
    case ColourDepth::k256:
      look.fg = k256[colour];
      look.bg = k256[bg];
      break;
    case ColourDepth::kDirect:
      look.fg = kDirect[colour];
      look.bg = kDirect[bg];
      break;
  }
  return look;
}

}  // namespace holventa

// screen_svg: writes holintro's title screen as SVG (docs/holintro-title.svg) to the file named on
// the command line, or to standard output.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/screen_svg.h"

int main(int argc, char** argv) {
  const std::string svg = holventa::ScreenSvg(holventa::HolintroTitleScreen());
  if (argc < 2) {
    std::cout << svg;
    return std::cout ? 0 : 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << svg;
  out.close();
  if (!out) {
    std::fprintf(stderr, "screen_svg: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

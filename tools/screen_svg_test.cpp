#include "tools/screen_svg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace holventa {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ScreenSvg, OneRectPerColourRunAndEachGlyphInItsColumn) {
  Screen s;
  s.setColour(3, 9);
  s.locate(1, 1);
  for (char c : std::string("A<&\xDB\x01 >")) s.put(static_cast<std::uint8_t>(c));
  s.setColour(19, 0);  // blinking cyan on black
  s.put('Z');
  const std::string svg = ScreenSvg(s);
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"400\"", 0),
            0u);
  // Row 1: cyan on blue in columns 1 to 7, blinking cyan on black in 8, grey on black after.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"63\" height=\"16\" fill=\"#0000AA\"/>\n"
                     "<g fill=\"#00AAAA\"><text x=\"0\" y=\"12\">A</text>"
                     "<text x=\"9\" y=\"12\">&lt;</text><text x=\"18\" y=\"12\">&amp;</text>"
                     "<text x=\"27\" y=\"12\">\u2588</text><text x=\"36\" y=\"12\">\u263A</text>"
                     "<text x=\"54\" y=\"12\">&gt;</text></g>\n"
                     "<rect x=\"63\" y=\"0\" width=\"9\" height=\"16\" fill=\"#000000\"/>\n"
                     "<g fill=\"#00AAAA\"><text x=\"63\" y=\"12\">Z</text></g>\n"
                     "<rect x=\"72\" y=\"0\" width=\"648\" height=\"16\" fill=\"#000000\"/>\n"),
            std::string::npos)
      << svg;
  // The other 24 rows are one blank run each, with no text.
  EXPECT_EQ(Count(svg, "<rect"), 3u + 24u);
  EXPECT_EQ(Count(svg, "<text"), 7u);
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"384\" width=\"720\" height=\"16\" fill=\"#000000\"/>"),
            std::string::npos);
}

// The picture in the README is the title screen the program draws today.
TEST(ScreenSvg, CommittedTitlePictureIsCurrent) {
  std::ifstream in(HOLVENTA_SOURCE_DIR "/docs/holintro-title.svg", std::ios::binary);
  ASSERT_TRUE(in) << "docs/holintro-title.svg is missing";
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), ScreenSvg(HolintroTitleScreen()))
      << "run ./build/release/tools/screen_svg docs/holintro-title.svg";
}

}  // namespace
}  // namespace holventa

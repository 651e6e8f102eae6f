// Expected rows, for tests that compare what the user sees or gets row by row: screen rows and
// printed lines as text with their trailing blanks dropped, built from pieces; the console's
// standard screens as their rows show them.
#pragma once

#include <string>
#include <vector>

namespace holventa {

using Rows = std::vector<std::string>;

// `lines` followed by `more`.
inline Rows With(Rows lines, const Rows& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// `n` blanks: a row's indentation.
inline std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

// The 15 rows of holquest's question window: `top`, then blank rows down to its last.
inline Rows Window(Rows top) {
  top.resize(15);
  return top;
}

// A line of the printed disk label: its text from column 1, the label's side "l" at column 50.
inline std::string Sided(std::string start) {
  start.resize(49, ' ');
  return start + "l";
}

// The standard screens of the console.
inline const Rows kCapitalHint = {
    "       Only answer with a CAPITAL LETTER.", " example: Y = Yes, N = No, W = Work, H = Home...",
    "    Possible answers are usually mentioned between brackets (  )", ""};
inline const Rows kNumberHint = {"",
                                 " Answer only with a simple number [example: 1 or 10 or 45 ...]",
                                 " Don't use any commas, ``,'' in the answer", ""};
inline const Rows kRarelyOftenHint = {
    "", " Answer with" + std::string(17, ' ') + " 'R' for Rarely (never)",
    std::string(29, ' ') + " 'O' for Often (sometimes)", ""};
inline const Rows kIncorrectLetter = {
    " *** Your answer is incorrect ***", "    Always answer in CAPITAL letters",
    "    example: Y = Yes,  N = No, W = Work, H = Home...",
    "    Possible answers are usually mentioned between brackets (  )",
    "                Try again..."};
inline const Rows kIncorrectNumber = {
    " *** Your answer is incorrect ***",
    "   Always answer with a single number, without using any comma",
    "       example: 10 or 30 or 45...", "                Try again..."};
// Their first rows, which a question's window shows on top.
inline const std::string kCapital = kCapitalHint.front();
inline const std::string kIncorrect = kIncorrectLetter.front();

}  // namespace holventa

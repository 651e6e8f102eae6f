// A PDF read back as its reader sees it, through poppler's tools: the text of each page laid out
// in the printer's columns (pdftotext), the fonts (pdffonts), the paper (pdfinfo).
#pragma once

#include <string>
#include <vector>

namespace holventa {

using PageLines = std::vector<std::string>;

// What `command` writes on its standard output; empty when it cannot be run or fails.
std::string CommandOutput(const std::string& command);

// The lines of each page of `pdf`, UTF-8, as pdftotext lays them out in columns of `pitch` points
// with the `margin` blank columns at the left taken off (a line that does not start with them is
// kept whole, so that a comparison shows it); trimmed as TrimmedPage does.
std::vector<PageLines> PdfPageTexts(const std::string& pdf, double pitch, int margin);

// `lines` with the trailing blanks of each dropped, and the empty lines before the first printed
// line and after the last: how a page's text reads back from the PDF.
PageLines TrimmedPage(PageLines lines);

// The fonts of `pdf` as pdffonts lists them, one line each, without the header.
std::vector<std::string> PdfFonts(const std::string& pdf);

}  // namespace holventa

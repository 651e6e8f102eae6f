/*
 * Reads a PDF back by running poppler's tools in a shell and splitting what they print.
 * CommandOutput runs the tool, and PdfPageTexts cuts its text into pages, then lines, takes off
 * the margin and passes each page to TrimmedPage.
 */
#include "testing/pdf_text.h"

#include <cstdio>
#include <sstream>

namespace holventa {
namespace {

// The path quoted for the shell: the tests' own temporary names, never a user's.
std::string Quoted(const std::string& path) {
  std::string out = "'";
  // A single quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (const char ch : path) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

}  // namespace

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  // Text already read is dropped when the exit status is not zero, so a tool that fails midway
  // yields no partial pages.
  return pclose(pipe) == 0 ? out : std::string();
}

PageLines TrimmedPage(PageLines lines) {
  // For a line of blanks only, the search gives npos, and adding 1 wraps to 0, so the whole line
  // is erased.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(first));
  return lines;
}

std::vector<PageLines> PdfPageTexts(const std::string& pdf, double pitch, int margin) {
  char fixed[32];
  std::snprintf(fixed, sizeof fixed, "%.6f", pitch);
  const std::string text =
      CommandOutput("pdftotext -layout -fixed " + std::string(fixed) + " " + Quoted(pdf) + " -");
  const std::string blanks(static_cast<size_t>(margin), ' ');
  std::vector<PageLines> pages;
  std::istringstream in(text);
  // pdftotext ends every page with a form feed, the last one too.
  for (std::string page; std::getline(in, page, '\f');) {
    PageLines lines;
    std::istringstream pageIn(page);
    for (std::string line; std::getline(pageIn, line);) {
      if (line.compare(0, blanks.size(), blanks) == 0) line.erase(0, blanks.size());
      lines.push_back(line);
    }
    pages.push_back(TrimmedPage(lines));
  }
  return pages;
}

std::vector<std::string> PdfFonts(const std::string& pdf) {
  std::istringstream in(CommandOutput("pdffonts " + Quoted(pdf)));
  std::vector<std::string> fonts;
  std::string line;
  std::getline(in, line);
  std::getline(in, line);  // the column names and the rule under them
  while (std::getline(in, line)) fonts.push_back(line);
  return fonts;
}

}  // namespace holventa

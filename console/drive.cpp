/*
 * Turns a directory listing into text lines by packing fixed-width cells into rows, closing a row
 * before it would overflow.
 */
#include "console/drive.h"

#include "console/number_format.h"

namespace holventa {

std::vector<std::string> ListingLines(const DirectoryListing& listing) {
  std::vector<std::string> lines{listing.directory};
  std::string row;
  for (const std::string& entry : listing.entries) {
    const size_t dot = entry.find('.');
    std::string base = entry.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : entry.substr(dot + 1);
    base.resize(8, ' ');
    ext.resize(3, ' ');
    const std::string shown = base + "." + ext + std::string(6, ' ');
    // A cell is 8 + 1 + 3 + 6 = 18 characters, so four make 72 and a fifth, reaching 90, starts a
    // new row.
    if (row.size() + shown.size() > 80) {
      lines.push_back(row);
      row.clear();
    }
    row += shown;
  }
  if (!row.empty()) lines.push_back(row);
  lines.push_back(FormatNumber(static_cast<float>(listing.freeBytes)) + " Bytes free");
  return lines;
}

}  // namespace holventa

// hollab's export: one row a data file, one column a field, named by the answer sheet's names
// (the layout's), with the store's own columns first (id, received, origin, source). Numbers are
// plain decimals, texts as typed in UTF-8. CSV by RFC 4180 (CR LF, a header row, every text
// quoted), or JSON Lines (one object a line, in the same order). The codebook is the data
// dictionary beside it: each column's name, type, the data file's line, the question it answers
// and, for a menu, each code and its meaning.
#pragma once

#include <string>
#include <string_view>

#include "store/store.h"

namespace holventa {

enum class ExportFormat { kCsv, kJsonLines };

// The header row (CSV; nothing for JSON Lines).
std::string ExportHeader(ExportFormat f);
// The row of one stored file, with its line end. False (and `row` untouched) when the stored
// bytes are no good data file.
bool ExportRow(ExportFormat f, const StoredFile& file, std::string& row);
// The whole codebook.
std::string Codebook(ExportFormat f);

// UTF-8 text as a JSON string, appended to `out`.
void AppendJson(std::string& out, std::string_view utf8);

// Code page 437 text as UTF-8 (no control character is ever in a good file).
std::string TextAsUtf8(std::string_view cp437);

}  // namespace holventa

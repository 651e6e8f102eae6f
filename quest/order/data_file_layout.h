// The layout of the personal data file: what each of its 202 lines holds, under which name, and
// what it means to the laboratory. One table for both sides: holquest writes the file by it
// (data_file_format.h), and hollab reads, checks, shows and exports the file by the same rows, so
// the writer and the reader cannot disagree. Each row also names the question its field answers
// and, for a menu, each code and its meaning: the laboratory's codebook, and what holweb shows
// a visitor before an order is sent.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "quest/sheet/answer_sheet.h"

namespace holventa {

inline constexpr int kDataFileLines = 202;
// The first and the last line of every data file.
inline constexpr std::string_view kDataFileProductName = "HOLVENTA";
inline constexpr std::string_view kDataFileEndMarker = "finalement";

enum class LineKind {
  kProductName,     // line 1: "HOLVENTA"
  kTimeOfDay,       // line 4: hh:mm:ss of the clock when the file is written
  kText,            // a text field of the answer sheet, as typed
  kNumber,          // a number field in the number format, with its blank after it
  kReservedText,    // always empty
  kReservedNumber,  // always " 0 "
  kEndMarker,       // line 202: "finalement"
};

// One code of a menu as the answer sheet holds it ("Y") and what it stands for ("Yes").
struct MenuCode {
  std::string_view code;
  std::string_view meaning;
};

// Where a row's value lives in the answer sheet: a plain field, or an element of one of the
// three arrays.
enum class SheetArray { kNone, kChemicals, kSymptomCells, kIndicators };

struct LayoutLine {
  int line = 0;  // 1 to 202
  LineKind kind = LineKind::kReservedText;
  // The column's name in an export: the answer sheet's name, an array's element as
  // "indicators_14" (a name every statistics package takes); "timeWritten" for line 4; empty for
  // the lines that hold no field (1, 202 and the reserved ones).
  std::string_view name;
  // The answer sheet's own name ("indicators[14]"); empty where `name` is.
  std::string_view field;
  // What the field answers, in the words of its question (or of what fills it).
  std::string_view question;
  // A menu's codes; empty for free text and numbers.
  std::span<const MenuCode> codes;
  std::string AnswerSheet::*text = nullptr;
  float AnswerSheet::*number = nullptr;
  SheetArray array = SheetArray::kNone;
  int index = 0;
};

// The 202 rows, row n - 1 for line n.
std::span<const LayoutLine> DataFileLayout();
// The rows that hold a field (every kText and kNumber row, and the time of line 4), in the
// order of the file.
std::span<const LayoutLine* const> DataFileFields();

// The text or number of the answer sheet that a kText or kNumber row stands for; nullptr for
// the other kinds and for the other type.
const std::string* TextOf(const AnswerSheet& s, const LayoutLine& row);
std::string* TextOf(AnswerSheet& s, const LayoutLine& row);
const float* NumberOf(const AnswerSheet& s, const LayoutLine& row);
float* NumberOf(AnswerSheet& s, const LayoutLine& row);

// The meaning of `code` in the row's menu; empty when the row has no menu, the code is none of
// its own, or the code says itself (a country's name).
std::string_view CodeMeaning(const LayoutLine& row, std::string_view code);

}  // namespace holventa

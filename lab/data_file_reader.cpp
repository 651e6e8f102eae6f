/*
 * Walks the bytes of a data file once and collects what does not fit the layout as faults.
 * ReadDataFile cuts the bytes into lines and sets each against the layout row of the same number;
 * the helpers judge the text and word the fault, and Shown quotes what was found. A reading
 * without faults can go on to SheetOf, which fills an answer sheet from its lines. PlainDecimal
 * stands apart and rewrites one number line purely as text.
 */
#include "lab/data_file_reader.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "console/cp437.h"
#include "console/disk_name.h"
#include "console/drive.h"
#include "console/number_format.h"

namespace holventa {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "dd-dd-dddd" and the like: `shape` has 'd' where a digit stands, every other byte as itself.
bool HasShape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (shape[i] == 'd' ? !IsDigit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

// Neither the length nor the bytes are checked here; the caller must know that two digits stand at
// `at`. In "23:59:07", `at` 3 gives 5 * 10 + 9 = 59.
int TwoDigits(std::string_view t, size_t at) {
  return (t[at] - '0') * 10 + (t[at + 1] - '0');
}

bool IsTimeOfDay(std::string_view t) {
  // HasShape has to come first, as it makes sure of the digits that TwoDigits reads. "24:00:00"
  // has the shape but fails on the hour.
  return HasShape(t, "dd:dd:dd") && TwoDigits(t, 0) < 24 && TwoDigits(t, 3) < 60 &&
         TwoDigits(t, 6) < 60;
}

bool HasControlByte(std::string_view t) {
  for (char c : t) {
    // Without the cast, where char is signed, bytes from 0x80 up would be negative and count as
    // control bytes.
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// The line as the number format writes a value, with its blank after it.
bool IsNumberLine(std::string_view t) {
  if (t.size() < 3 || t.back() != ' ') return false;
  const std::string_view number = t.substr(0, t.size() - 1);
  const std::optional<float> value = ParseNumber(number);
  // Parsing alone would let other spellings of a value through. The value 45 is written " 45", so
  // " 45.0" does not match.
  return value && FormatNumber(*value) == number;
}

bool IsDiskPath(std::string_view t) {
  try {
    // Built only for the check its constructor makes; an exception other than DiskFault goes on to
    // the caller.
    DiskName(t);
    return true;
  } catch (const DiskFault&) {
    return false;
  }
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// What line `row` must hold, for a fault; empty when `text` is that.
std::string Expected(const LayoutLine& row, std::string_view text) {
  constexpr size_t kLongestText = 255;
  const std::string name(row.name);
  switch (row.kind) {
    case LineKind::kProductName:
      return text == kDataFileProductName ? "" : "the product name " + Quoted(kDataFileProductName);
    case LineKind::kEndMarker:
      return text == kDataFileEndMarker ? "" : "the end marker " + Quoted(kDataFileEndMarker);
    case LineKind::kTimeOfDay:
      return IsTimeOfDay(text) ? "" : name + ", the time of day as hh:mm:ss";
    case LineKind::kReservedText:
      return text.empty() ? "" : "an empty line (reserved)";
    case LineKind::kReservedNumber:
      return text == " 0 " ? "" : "the number 0 as \" 0 \" (reserved)";
    case LineKind::kNumber:
      return IsNumberLine(text)
                 ? ""
                 : name +
                       " as a number in the number format with a blank after it (\" 45 \", "
                       "\" .5 \", \"-2 \", \" 2E+07 \")";
    case LineKind::kText:
      break;
  }
  // Only kText rows get here. Of the date only the shape is checked below, not the month or day.
  if (HasControlByte(text) || text.size() > kLongestText) {
    return name + " as text of at most 255 characters without control characters";
  }
  if (row.line == 2 && !IsDiskPath(text)) return name + ", \"A:\\\" and an 8.3 name";
  if (row.line == 3 && !HasShape(text, "dd-dd-dddd")) return name + " as mm-dd-yyyy";
  return "";
}

std::string FieldOfLine(int n) {
  const LayoutLine& row = DataFileLayout()[static_cast<size_t>(n - 1)];
  if (!row.name.empty()) return std::string(row.name);
  switch (row.kind) {
    case LineKind::kProductName:
      return "the product name";
    case LineKind::kEndMarker:
      return "the end marker";
    default:
      return "a reserved line";
  }
}

}  // namespace

std::string Shown(std::string_view cp437, size_t limit) {
  std::string out = "\"";
  size_t count = 0;
  for (char c : cp437) {
    // The limit counts input bytes, an escape as one. With a limit of 60, 60 bytes are shown whole
    // and a 61st brings the dots.
    if (count == limit) {
      out += "...";
      break;
    }
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == '"' || byte == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
    ++count;
  }
  return out + "\"";
}

DataFileReading ReadDataFile(std::string_view bytes) {
  DataFileReading r;
  const bool tooLong = bytes.size() > kLargestDataFile;
  // The byte past the limit must stay: 202 full lines of 257 bytes fill all 51914, and without it
  // whatever follows them would go unnoticed.
  if (tooLong) bytes = bytes.substr(0, kLargestDataFile + 1);
  size_t at = 0;
  while (at < bytes.size()) {
    const int n = static_cast<int>(r.lines.size()) + 1;
    // Must come before the layout is indexed, which ends at row 202.
    if (n > kDataFileLines) {
      r.faults.push_back({n, "the end of the file after line 202",
                          Shown(bytes.substr(at)) + (tooLong ? " (and more)" : "")});
      return r;
    }
    const size_t lf = bytes.find('\n', at);
    std::string_view line = bytes.substr(at, lf == std::string_view::npos ? lf : lf - at);
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
    const LayoutLine& row = DataFileLayout()[static_cast<size_t>(n - 1)];
    if (lf == std::string_view::npos) {
      r.faults.push_back(
          {n, FieldOfLine(n) + " ended by CR LF", Shown(line) + " and the end of the file"});
    } else if (line.empty() || line.back() != '\r') {
      r.faults.push_back(
          {n, FieldOfLine(n) + " ended by CR LF", Shown(line) + " ended by a line feed alone"});
    } else {
      line.remove_suffix(1);
      if (std::string expected = Expected(row, line); !expected.empty()) {
        r.faults.push_back({n, std::move(expected), Shown(line)});
      }
    }
    // Faulty lines are kept too: the next line's number comes from this count, and a gap would set
    // later lines against the wrong rows.
    r.lines.emplace_back(line);
  }
  if (r.lines.size() < static_cast<size_t>(kDataFileLines)) {
    const int n = static_cast<int>(r.lines.size()) + 1;
    r.faults.push_back({n, FieldOfLine(n) + " (202 lines in all)", "the end of the file"});
  }
  return r;
}

AnswerSheet SheetOf(const DataFileReading& good) {
  AnswerSheet s;
  for (const LayoutLine& row : DataFileLayout()) {
    if (static_cast<size_t>(row.line) > good.lines.size()) break;
    const std::string& line = good.lines[static_cast<size_t>(row.line - 1)];
    // Rows with neither a text nor a number in the sheet are passed over. A number line loses its
    // closing blank before it is parsed.
    if (std::string* text = TextOf(s, row)) {
      *text = line;
    } else if (float* number = NumberOf(s, row)) {
      *number = ParseNumber(std::string_view(line).substr(0, line.size() - 1)).value_or(0.0f);
    }
  }
  return s;
}

std::string PlainDecimal(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  std::string sign;
  if (!line.empty() && (line.front() == '-' || line.front() == '+')) {
    if (line.front() == '-') sign = "-";
    line.remove_prefix(1);
  }
  std::string digits;
  long point = -1;  // the digits before the point
  long exponent = 0;
  size_t i = 0;
  for (; i < line.size() && line[i] != 'E' && line[i] != 'e'; ++i) {
    if (line[i] == '.') {
      point = static_cast<long>(digits.size());
    } else {
      digits += line[i];
    }
  }
  if (point < 0) point = static_cast<long>(digits.size());
  if (i < line.size()) exponent = std::stol(std::string(line.substr(i + 1)));
  // Only the point moves, so no digit is rounded. "-1.5E-07" has the digits "15" and its point
  // goes from 1 to -6: six zeros come before them. "2E+07" has "2" and point 8: seven zeros
  // follow.
  point += exponent;
  // The digits before the point lose their leading zeros, those after it their trailing ones.
  std::string whole, fraction;
  if (point <= 0) {
    fraction = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
  }
  // For an empty text or zeros alone the search gives npos and everything is erased; the single 0
  // is put back below.
  whole.erase(0, whole.find_first_not_of('0'));
  const size_t last = fraction.find_last_not_of('0');
  fraction.erase(last == std::string::npos ? 0 : last + 1);
  if (whole.empty()) whole = "0";
  // Has to follow the trimming, which brings every zero to this one form; "-0" then loses its
  // sign.
  if (whole == "0" && fraction.empty()) sign.clear();
  return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace holventa

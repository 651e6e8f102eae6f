/*
 * Fills answer sheets at random and turns a sheet into the bytes of its data file. RandomSheet
 * walks the file's layout and draws from the caller's generator, so adding or reordering a draw
 * changes the sheets that follow. DataFileBytes runs the writer against a fake drive and a
 * scripted clock.
 */
#include "lab/lab_test_files.h"

#include <cmath>

#include "console/number_format.h"
#include "quest/order/data_file_format.h"
#include "quest/order/data_file_layout.h"
#include "testing/fake_drive.h"
#include "testing/scripted_clock.h"

namespace holventa {
namespace {

std::string RandomText(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 255), byte(0x20, 0xFF), kind(0, 3);
  // One text in four is made empty outright, since a length drawn from 0 to 255 would seldom be 0.
  std::string t(static_cast<size_t>(kind(random) == 0 ? 0 : length(random)), ' ');
  for (char& c : t) c = static_cast<char>(byte(random));
  return t;
}

float RandomNumber(std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 3), whole(-1000, 20000000), exponent(-38, 38);
  std::uniform_real_distribution<double> mantissa(-9.999, 9.999);
  float x = 0;
  // Four equally likely shapes, because a single wide range would hardly ever give zero or a whole
  // number.
  switch (kind(random)) {
    case 0:
      x = 0;
      break;
    case 1:
      x = static_cast<float>(whole(random));
      break;
    case 2:
      x = static_cast<float>(mantissa(random));
      break;
    default:
      x = static_cast<float>(mantissa(random) * std::pow(10.0, exponent(random)));
  }
  // The value as the file holds it: what the number format writes reads back as itself.
  return ParseNumber(FormatNumber(x)).value_or(0.0f);
}

}  // namespace

AnswerSheet RandomSheet(std::mt19937& random) {
  AnswerSheet s;
  for (const LayoutLine& row : DataFileLayout()) {
    if (std::string* text = TextOf(s, row)) *text = RandomText(random);
    if (float* number = NumberOf(s, row)) *number = RandomNumber(random);
  }
  std::uniform_int_distribution<int> letter('A', 'Z'), digit(0, 9);
  // Replaces whatever the loop put in the name and the date.
  s.dataFileName = "A:\\";
  for (int i = 0; i < 8; ++i) s.dataFileName += static_cast<char>(letter(random));
  s.dataFileName += ".LRG";
  // Draws of 4, 2 and 6 give "05-12-1996"; the % 9 + 1 keeps the first part from being 00.
  s.todayDate = "0" + std::to_string(digit(random) % 9 + 1) + "-1" + std::to_string(digit(random)) +
                "-199" + std::to_string(digit(random));
  return s;
}

std::string DataFileBytes(const AnswerSheet& s) {
  FakeDrive drive;
  ScriptedClock clock(7);
  WriteDataFile(drive, s, clock);
  return drive.files.begin()->second;
}

}  // namespace holventa

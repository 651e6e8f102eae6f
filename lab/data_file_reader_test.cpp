/*
 * Tests the reader against the writer's own output and against files damaged on purpose. Random
 * sheets go through the writer, ReadDataFile and SheetOf and must come back equal, while two
 * stored files pin the strict reading. The table of damaged files starts from the golden file,
 * where LineSpan finds a line and WithLine replaces it, so that the faults told come from that one
 * change. The last tests cover input that is no data file at all and the rewriting of numbers as
 * plain decimals.
 */
#include "lab/data_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "console/number_format.h"
#include "lab/lab_test_files.h"
#include "quest/order/data_file_layout.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;

std::string Golden() {
  return ReadFile(fs::path(HOLVENTA_SOURCE_DIR) / "quest/order/testdata/whole_run.LRG");
}

// The writer and the reader by the one layout: random answer sheets written by holquest's
// writer, read back, and compared field by field with the sheet they came from.
TEST(DataFileReader, ReadsBackEveryFieldOfRandomSheetsAsWritten) {
  // The seed is a constant, so a round that fails can be run again by the number in its trace.
  std::mt19937 random(20240501);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const AnswerSheet written = RandomSheet(random);
    const DataFileReading r = ReadDataFile(DataFileBytes(written));
    // Stops the test on a fault, before the lines are indexed below. The message reads faults[0]
    // only when the assertion fails, so a good reading's empty list is not touched.
    ASSERT_TRUE(r.good()) << r.faults[0].line << ": expected " << r.faults[0].expected << ", found "
                          << r.faults[0].found;
    ASSERT_EQ(r.lines.size(), 202u);
    EXPECT_EQ(r.lines[3], "12:00:07");
    const AnswerSheet read = SheetOf(r);
    for (const LayoutLine* row : DataFileFields()) {
      SCOPED_TRACE(row->name);
      if (const std::string* text = TextOf(written, *row)) {
        EXPECT_EQ(*TextOf(read, *row), *text);
      } else if (const float* number = NumberOf(written, *row)) {
        // The formatted texts are compared first, as they show a difference the way the file
        // would. The exact comparison after it also demands that the written digits lead back to
        // the very same float.
        EXPECT_EQ(FormatNumber(*NumberOf(read, *row)), FormatNumber(*number));
        EXPECT_EQ(*NumberOf(read, *row), *number);
      }
    }
  }
}

TEST(DataFileReader, TheWritersGoldenFilesAreReadStrictly) {
  const DataFileReading whole = ReadDataFile(Golden());
  EXPECT_TRUE(whole.good());
  EXPECT_EQ(whole.lines.size(), 202u);
  // The file whose every text is its field's name: good but for the date, no date at all.
  const DataFileReading byLine = ReadDataFile(
      ReadFile(fs::path(HOLVENTA_SOURCE_DIR) / "quest/order/testdata/sheet_by_line.LRG"));
  // An assertion and not an expectation, since the next lines index the first fault.
  ASSERT_EQ(byLine.faults.size(), 1u);
  EXPECT_EQ(byLine.faults[0].line, 3);
  EXPECT_EQ(byLine.faults[0].found, "\"todayDate\"");
}

// The bytes of line n (from 1) of `bytes`, its CR LF included.
std::pair<size_t, size_t> LineSpan(const std::string& bytes, int n) {
  size_t at = 0;
  for (int i = 1; i < n; ++i) at = bytes.find("\r\n", at) + 2;
  return {at, bytes.find("\r\n", at) + 2 - at};
}

// `line` brings its own line end, which lets a row damage the ending as well as the text. `bytes`
// is a copy, so the caller's golden file stays whole for the next row.
std::string WithLine(std::string bytes, int n, const std::string& line) {
  const auto [at, size] = LineSpan(bytes, n);
  return bytes.replace(at, size, line);
}

TEST(DataFileReader, SaysEveryLineThatDoesNotFitWithWhatWasExpectedAndWhatStandsThere) {
  const std::string good = Golden();
  ASSERT_TRUE(ReadDataFile(good).good());
  const std::string line2 = good.substr(LineSpan(good, 2).first, LineSpan(good, 2).second);
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, std::string>> faults;  // line, the start of what was expected
    std::string found;                                // of the first fault
  } rows[] = {
      {"empty file", "", {{1, "the product name (202 lines in all)"}}, "the end of the file"},
      {"cut after line 100",
       good.substr(0, LineSpan(good, 101).first),
       {{101, "centralVacuumVented (202 lines in all)"}},
       "the end of the file"},
      {"cut inside line 14",
       good.substr(0, LineSpan(good, 14).first + 2),
       {{14, "age ended by CR LF"}, {15, "hoursAtHome (202 lines in all)"}},
       "\" 4\" and the end of the file"},
      {"cut between CR and LF",
       good.substr(0, good.size() - 1),
       {{202, "the end marker ended by CR LF"}},
       "\"finalement\\x0D\" and the end of the file"},
      {"a line feed alone",
       WithLine(good, 7, "QUEBEC\n"),
       {{7, "city ended by CR LF"}},
       "\"QUEBEC\" ended by a line feed alone"},
      {"a line too many",
       good + "more\r\n",
       {{203, "the end of the file after line 202"}},
       "\"more\\x0D\\x0A\""},
      {"no blank after a number",
       WithLine(good, 14, " 45\r\n"),
       {{14, "age as a number in the number format"}},
       "\" 45\""},
      {"a number not as the format writes it",
       WithLine(good, 14, " 45.0 \r\n"),
       {{14, "age as a number"}},
       "\" 45.0 \""},
      {"a word for a number",
       WithLine(good, 20, "four\r\n"),
       {{20, "householdSize as a number"}},
       "\"four\""},
      {"a control character in a text",
       WithLine(good, 5, "JO\tMARTIN\r\n"),
       {{5, "fullName as text of at most 255 characters"}},
       "\"JO\\x09MARTIN\""},
      {"a text longer than a line can be",
       WithLine(good, 6, std::string(256, 'X') + "\r\n"),
       {{6, "streetAddress as text of at most 255"}},
       "\"" + std::string(60, 'X') + "...\""},
      {"another product",
       WithLine(good, 1, "HOLVANTA\r\n"),
       {{1, "the product name \"HOLVENTA\""}},
       "\"HOLVANTA\""},
      {"no end marker",
       WithLine(good, 202, "fin\r\n"),
       {{202, "the end marker \"finalement\""}},
       "\"fin\""},
      {"a reserved text line filled",
       WithLine(good, 22, "X\r\n"),
       {{22, "an empty line (reserved)"}},
       "\"X\""},
      {"a reserved number line",
       WithLine(good, 200, " 1 \r\n"),
       {{200, "the number 0 as \" 0 \" (reserved)"}},
       "\" 1 \""},
      {"an hour past the day",
       WithLine(good, 4, "24:00:00\r\n"),
       {{4, "timeWritten, the time of day as hh:mm:ss"}},
       "\"24:00:00\""},
      {"a date of another shape",
       WithLine(good, 3, "1991-10-05\r\n"),
       {{3, "todayDate as mm-dd-yyyy"}},
       "\"1991-10-05\""},
      {"a name drive A: cannot hold",
       WithLine(good, 2, "A:\\LONGER.NAME\r\n"),
       {{2, "dataFileName, \"A:\\\" and an 8.3 name"}},
       "\"A:\\x5CLONGER.NAME\""},
      {"two faults",
       WithLine(WithLine(good, 14, "x\r\n"), 190, "y\r\n"),
       {{14, "age as"}, {190, "symptomCount as"}},
       "\"x\""},
      {"code page 437 shown as itself",
       WithLine(good, 14, "\x82t\xE9\r\n"),
       {{14, "age as"}},
       "\"\u00e9t\u0398\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DataFileReading r = ReadDataFile(row.bytes);
    // Must stop the row on a mismatch, as both lists are indexed by the same `i` below. Each row
    // also needs at least one fault, since faults[0] is read after the loop.
    ASSERT_EQ(r.faults.size(), row.faults.size());
    for (size_t i = 0; i < row.faults.size(); ++i) {
      EXPECT_EQ(r.faults[i].line, row.faults[i].first);
      // Only the start is compared, so a row can leave out the longer wording, such as the samples
      // of the number format. What was found is compared whole.
      EXPECT_EQ(r.faults[i].expected.substr(0, row.faults[i].second.size()), row.faults[i].second)
          << r.faults[i].expected;
    }
    EXPECT_EQ(r.faults[0].found, row.found);
  }
}

TEST(DataFileReader, AForeignOrHugeFileIsReadAsFarAsItGoes) {
  // The literal holds no zero byte, so it is taken over whole; the zeros need the constructor with
  // a count, as a literal would end at the first one.
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string(300, '\0');
  const DataFileReading image = ReadDataFile(png);
  EXPECT_FALSE(image.good());
  EXPECT_EQ(image.faults[0].line, 1);
  const std::string huge(10 * kLargestDataFile, 'x');
  const DataFileReading big = ReadDataFile(huge);
  ASSERT_EQ(big.faults.size(), 2u);
  EXPECT_EQ(big.faults[0].line, 1);
  EXPECT_EQ(big.faults[1].line, 2);
  std::string lines;
  // At 600 bytes this is far below the size limit, so it is the count of lines that ends the
  // reading. Empty lines fit some rows and not others, which is why only the last fault is
  // checked.
  for (int i = 0; i < 300; ++i) lines += "\r\n";
  EXPECT_EQ(ReadDataFile(lines).faults.back().line, 203);
}

TEST(DataFileReader, PlainDecimals) {
  // The rows take the point to each place it can have: before the digits (" .35 "), among them ("
  // 12.5 ") and past them (" 2E+07 "). The last two are close to the largest float and the
  // smallest normal one; for 1.175494E-38 the point goes from 1 to -37, so 37 zeros come before
  // the digits.
  const std::pair<const char*, const char*> rows[] = {
      {" 0 ", "0"},
      {" 45 ", "45"},
      {"-2 ", "-2"},
      {" .35 ", "0.35"},
      {" 12.5 ", "12.5"},
      {" 2E+07 ", "20000000"},
      {" 1234567 ", "1234567"},
      {"-1.5E-07 ", "-0.00000015"},
      {" 1E+28 ", "10000000000000000000000000000"},
      {" 3.402823E+38 ", "340282300000000000000000000000000000000"},
      {" 1.175494E-38 ", "0.00000000000000000000000000000000000001175494"},
  };
  for (const auto& [line, plain] : rows) {
    SCOPED_TRACE(line);
    // PlainDecimal takes the line with its blanks, while ParseNumber below gets it without the
    // closing one.
    EXPECT_EQ(PlainDecimal(line), plain);
    // The plain decimal is the same value.
    EXPECT_EQ(ParseNumber(plain), ParseNumber(std::string_view(line).substr(0, strlen(line) - 1)));
  }
}

}  // namespace
}  // namespace holventa

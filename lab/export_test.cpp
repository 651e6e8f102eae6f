/*
 * Builds answer sheets, turns them into data file bytes, wraps those as stored files and checks
 * the header, rows and codebook that the export makes of them. CSV is taken apart by a small
 * parser of the tests' own, so quoting is proven by what a reader gets back, while JSON Lines and
 * the codebook are mostly searched for exact pieces. Header and cells are joined by position, and
 * the same header is later held against the codebook's names, so the three must agree on the order
 * of columns.
 */
#include "lab/export.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

#include "console/cp437.h"
#include "lab/data_file_reader.h"
#include "lab/lab_test_files.h"
#include "quest/order/data_file_layout.h"

namespace holventa {
namespace {

// The CSV fields of one record (RFC 4180, as a reader of it takes them apart).
std::vector<std::string> CsvFields(std::string_view record) {
  // Starts with one empty field, so a record with n separating commas gives n + 1 fields, and an
  // empty record gives one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, so "a""b" gives a"b. This must be tested
      // before the closing quote, or the first of the two would end the quoted part.
      if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // Reached only outside quotes, so a comma inside a quoted text does not split it.
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

StoredFile Stored(const std::string& data) {
  StoredFile f;
  f.id = 7;
  f.received = "2024-05-01T12:00:00Z";
  f.origin = Origin::kWeb;
  // The comma splits the row in the wrong place unless the field is quoted.
  f.source = "holweb, lab-2";
  f.data = data;
  return f;
}

TEST(Export, OneColumnAFieldNamedByTheSheetWithNumbersPlainAndTextsAsTyped) {
  AnswerSheet s;
  s.dataFileName = "A:\\JOM70501.LRG";
  s.todayDate = "10-05-1991";
  s.fullName = "O'Brien, \"Jo\"";
  // Two literals, because a hex escape takes every hex digit after it: written together, \x82
  // would swallow the a.
  s.city =
      "Montr\x82"
      "al";  // code page 437's é
  s.reportPrice = "$46 dollars Can. ";
  s.cityPopulation = 20000000;
  s.age = 45;
  s.indicators[3] = 2.5f;
  // 0.35 has no exact float, so the expected cell 0.35 also shows that the float's further digits
  // are not written.
  s.indicators[14] = 0.35f;
  s.chemicals[2] = "SOLVENT, for cleaning";
  std::string row;
  ASSERT_TRUE(ExportRow(ExportFormat::kCsv, Stored(DataFileBytes(s)), row));
  // Checked before the parsing, because the two bytes are cut off below; CsvFields knows nothing
  // of line ends.
  ASSERT_TRUE(row.ends_with("\r\n"));
  const std::vector<std::string> header = CsvFields(
      ExportHeader(ExportFormat::kCsv).substr(0, ExportHeader(ExportFormat::kCsv).size() - 2));
  const std::vector<std::string> cells = CsvFields(row.substr(0, row.size() - 2));
  ASSERT_EQ(header.size(), cells.size());
  // 4 is the store's own columns, id, received, origin and source, so field i of the data file
  // stands in cell 4 + i.
  ASSERT_EQ(header.size(), 4 + DataFileFields().size());
  std::map<std::string, std::string> by;
  for (size_t i = 0; i < header.size(); ++i) by[header[i]] = cells[i];
  const std::pair<const char*, const char*> expected[] = {
      {"id", "7"},
      {"received", "2024-05-01T12:00:00Z"},
      {"origin", "web"},
      {"source", "holweb, lab-2"},
      {"dataFileName", "A:\\JOM70501.LRG"},
      {"timeWritten", "12:00:07"},
      {"fullName", "O'Brien, \"Jo\""},
      {"city", "Montr\u00e9al"},
      {"reportPrice", "$46 dollars Can. "},
      {"cityPopulation", "20000000"},
      {"age", "45"},
      {"indicators_3", "2.5"},
      {"indicators_14", "0.35"},
      {"chemicals_2", "SOLVENT, for cleaning"},
      {"chemicals_1", ""},
      {"symptomCells_0", "0"},
      {"handWashAskMark", ""},
      {"futureChangeCount", "0"},
  };
  // at() throws on a missing column and so fails the test, where [] would add an empty cell equal
  // to an expected "".
  for (const auto& [name, value] : expected) EXPECT_EQ(by.at(name), value) << name;
  // A text is quoted, a number is not.
  EXPECT_NE(row.find(",\"$46 dollars Can. \","), std::string::npos);
  // The commas on both sides leave no room for quotes, and the digits rule out an exponent such as
  // 2E+07.
  EXPECT_NE(row.find(",20000000,"), std::string::npos);
}

TEST(Export, JsonLinesHoldTheSameFieldsInTheSameOrder) {
  std::mt19937 random(7);
  AnswerSheet s = RandomSheet(random);
  s.fullName = "back\\slash \"quoted\"";
  s.age = 0.35f;
  std::string line;
  ASSERT_TRUE(ExportRow(ExportFormat::kJsonLines, Stored(DataFileBytes(s)), line));
  EXPECT_TRUE(
      line.starts_with("{\"id\":7,\"received\":\"2024-05-01T12:00:00Z\",\"origin\":\"web\","
                       "\"source\":\"holweb, lab-2\",\"dataFileName\":"));
  // Without the C++ escapes the line holds back\\slash \"quoted\", which is JSON for one backslash
  // and two quotes.
  EXPECT_NE(line.find(",\"fullName\":\"back\\\\slash \\\"quoted\\\"\","), std::string::npos);
  EXPECT_NE(line.find(",\"age\":0.35,"), std::string::npos);
  EXPECT_TRUE(line.ends_with("}\n"));
  // The first line feed is also the last byte, so the object takes exactly one line.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  // Each search starts where the last key was found, so a key out of order is missed and fails
  // like an absent one.
  size_t at = 0;
  for (const LayoutLine* row : DataFileFields()) {
    const size_t next = line.find("\"" + std::string(row->name) + "\":", at);
    ASSERT_NE(next, std::string::npos) << row->name;
    at = next;
  }
  EXPECT_EQ(ExportHeader(ExportFormat::kJsonLines), "");
}

// Every character of code page 437 a text can hold, in both formats: each as its Unicode
// character in UTF-8 (from the console's own table, not the export's), with the format's quoting
// and escapes, the bytes around it untouched.
TEST(Export, EveryCharacterOfCodePage437IsWrittenAsItsUnicodeCharacter) {
  std::mt19937 random(3);
  AnswerSheet s = RandomSheet(random);
  std::string all, controls;
  // The counter is an int, as an 8-bit one could never reach 0x100 and the loop would not end.
  for (int b = 0x20; b < 0x100; ++b) all += static_cast<char>(b);
  for (int b = 1; b < 0x20; ++b) {
    // CR and LF end the lines of a data file, so a text cannot carry them.
    if (b != '\r' && b != '\n') controls += static_cast<char>(b);
  }
  s.fullName = all;
  s.city = controls;
  const auto utf8 = [](std::string_view cp437) {
    std::string out;
    for (const char c : cp437) {
      // A plain char may be signed: 0x82 would then be -126, pass as below 0x80 and miss the
      // table.
      const auto b = static_cast<std::uint8_t>(c);
      if (b < 0x80) {
        out += c;
      } else {
        AppendUtf8(out, Cp437ToUnicode(b));
      }
    }
    return out;
  };
  const StoredFile stored = Stored(DataFileBytes(s));
  std::string row;
  ASSERT_TRUE(ExportRow(ExportFormat::kCsv, stored, row));
  const std::vector<std::string> cells = CsvFields(row.substr(0, row.size() - 2));
  ASSERT_EQ(cells.size(), 4 + DataFileFields().size());
  std::map<std::string, std::string> by;
  for (size_t i = 0; i < DataFileFields().size(); ++i) by[std::string(DataFileFields()[i]->name)] = cells[4 + i];
  EXPECT_EQ(by.at("fullName"), utf8(all));
  EXPECT_EQ(by.at("city"), controls);  // CSV quotes them as they are
  EXPECT_EQ(by.at("reportPrice"), utf8(s.reportPrice));  // a random text
  // Each expected piece runs from the comma before the key to the comma after the value, so a
  // value cut short or running on does not match.
  std::string line, fullName = ",\"fullName\":", city = ",\"city\":";
  ASSERT_TRUE(ExportRow(ExportFormat::kJsonLines, stored, line));
  AppendJson(fullName, utf8(all));
  AppendJson(city, controls);
  EXPECT_NE(line.find(fullName + ","), std::string::npos) << line;
  EXPECT_NE(line.find(city + ","), std::string::npos) << line;
  EXPECT_EQ(TextAsUtf8(all), utf8(all));
}

TEST(Export, AStoredFileThatIsNoDataFileIsNoRow) {
  // The word in the row tells an untouched string from an emptied one after both refusals.
  std::string row = "kept";
  EXPECT_FALSE(ExportRow(ExportFormat::kCsv, Stored("HOLVENTA\r\nshort\r\n"), row));
  AnswerSheet s;
  s.dataFileName = "A:\\JOM70501.LRG";
  std::string bytes = DataFileBytes(s);
  // Three bytes replace three, so the file keeps its length and its lines, and only the number is
  // wrong.
  bytes.replace(bytes.find(" 0 "), 3, "abc");  // the first number line
  EXPECT_FALSE(ExportRow(ExportFormat::kJsonLines, Stored(bytes), row));
  EXPECT_EQ(row, "kept");
}

TEST(Export, TheCodebookNamesEachColumnWithItsTypeQuestionAndCodes) {
  const std::string book = Codebook(ExportFormat::kCsv);
  std::vector<std::string> records;
  // Cutting at every CR LF is enough as long as no codebook text holds one inside its quotes.
  for (size_t at = 0; at < book.size();) {
    const size_t end = book.find("\r\n", at);
    records.push_back(book.substr(at, end - at));
    at = end + 2;
  }
  // One header record, four store columns and one record for each field of the data file.
  ASSERT_EQ(records.size(), 1 + 4 + DataFileFields().size());
  EXPECT_EQ(records[0], "name,type,line,field,question,codes");
  // In the order of the export's columns.
  const std::vector<std::string> header = CsvFields(
      ExportHeader(ExportFormat::kCsv).substr(0, ExportHeader(ExportFormat::kCsv).size() - 2));
  for (size_t i = 1; i < records.size(); ++i) {
    const std::vector<std::string> f = CsvFields(records[i]);
    ASSERT_EQ(f.size(), 6u) << records[i];
    // The codebook's record 0 is its own header row, so record i describes column i - 1.
    EXPECT_EQ(f[0], header[i - 1]);
    EXPECT_FALSE(f[4].empty()) << f[0];
  }
  EXPECT_NE(book.find("smokes,text,17,\"smokes\",\"Do you regularly smoke cigarettes, a pipe or "
                      "cigars (Y/N)\",\"Y = Yes | N = No\"\r\n"),
            std::string::npos);
  // The column is named indicators_14, while the field keeps its brackets, indicators[14].
  EXPECT_NE(book.find("indicators_14,number,194,\"indicators[14]\","), std::string::npos);
  EXPECT_NE(book.find("heatingSystem,text,73,\"heatingSystem\",\"What sort of central heating "
                      "system do you have in your house\",\"A = air coming from a furnace | H = "
                      "hot water | E = electric baseboards | W = wood stove | N = no heating "
                      "system\""),
            std::string::npos);
  EXPECT_NE(book.find("age,number,14,\"age\",\"Enter your age in years (1-140)\",\"\""),
            std::string::npos);
  // In JSON Lines the codes are an array of objects, where CSV joins them into one text with " |
  // ".
  const std::string json = Codebook(ExportFormat::kJsonLines);
  EXPECT_NE(json.find("{\"name\":\"smokes\",\"type\":\"text\",\"line\":17,\"field\":\"smokes\","
                      "\"question\":\"Do you regularly smoke cigarettes, a pipe or cigars "
                      "(Y/N)\",\"codes\":[{\"code\":\"Y\",\"meaning\":\"Yes\"},{\"code\":\"N\","
                      "\"meaning\":\"No\"}]}\n"),
            std::string::npos);
  // The store's own columns stand on no line of the data file, so their line is null.
  EXPECT_NE(json.find("{\"name\":\"id\",\"type\":\"integer\",\"line\":null,"), std::string::npos);
}

}  // namespace
}  // namespace holventa

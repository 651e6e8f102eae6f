/*
 * Runs tables of typed lines through both parsers and compares the results. A row with
 * std::nullopt expects the line to be refused. That differs from the blank lines, which must give
 * an empty item or 0.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

namespace holventa {
namespace {

TEST(ParseAskItem, TakesOneItemOrRedoFromStart) {
  struct Row {
    const char* name;
    const char* line;
    std::optional<std::string> item;
  } rows[] = {
      {"plain", "Y", "Y"},
      {"blanks around", "   Y  ", "Y"},
      {"tab before", "\tY", "Y"},
      {"lower case kept", "y", "y"},
      {"two items", "Y,N", std::nullopt},
      {"trailing comma", "Y,", std::nullopt},
      {"quoted comma", "\"SMITH, J\"", "SMITH, J"},
      {"quoted leading blank", " \" JOHN\"", " JOHN"},
      {"quote left open", "\"OPEN END", "OPEN END"},
      {"text after quote", "\"A\"B", std::nullopt},
      {"comma after quote", "\"A\",B", std::nullopt},
      {"inner blanks kept", "JOHN  SMITH ", "JOHN  SMITH"},
      {"enter alone", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ParseAskItem(row.line), row.item);
  }
}

// The refusals arise at different stages: "20,000" at the comma in Item, "\"12\"" through the
// quoted flag, and "1E99" in ParseNumber, where it overflows to infinity.
TEST(ParseAskNumber, TakesADecimalNumberOrRedoFromStart) {
  struct Row {
    const char* line;
    std::optional<float> value;
  } rows[] = {
      {"12", 12.0f},
      {"20.000", 20.0f},
      {"", 0.0f},
      {"  ", 0.0f},
      {"-0.1", -0.1f},
      {".5", 0.5f},
      {"1E3", 1000.0f},
      {"+7", 7.0f},
      {"12.2", 12.2f},
      {"2.5e-1", 0.25f},
      {" 45 ", 45.0f},
      {"12abc", std::nullopt},
      {"20,000", std::nullopt},
      {"abc", std::nullopt},
      {".", std::nullopt},
      {"1E", std::nullopt},
      {"\"12\"", std::nullopt},
      {"1 2", std::nullopt},
      {"1E99", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    // Compared exactly, without a tolerance: 12.2 has no exact float, but the parser must pick the
    // same nearest one as the literal 12.2f.
    EXPECT_EQ(ParseAskNumber(row.line), row.value);
  }
}

}  // namespace
}  // namespace holventa

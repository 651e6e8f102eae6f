#include "console/number_format.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace holventa {
namespace {

TEST(NumberFormat, WritesSevenSignificantDigitsInTheShortestForm) {
  struct Row {
    float value;
    const char* text;
  } rows[] = {
      {50, " 50"},
      {.35f, " .35"},
      {-2, "-2"},
      {0, " 0"},
      {1234567, " 1234567"},
      {12345678, " 1.234568E+07"},
      {20000000, " 2E+07"},
      {1E-07f, " .0000001"},
      {1E-08f, " 1E-08"},
      {1.5E-07f, " 1.5E-07"},
      {2.0f / 3.0f, " .6666667"},
      {5E+28f, " 5E+28"},
      {70554.75f, " 70554.75"},
      {58676.64f, " 58676.64"},
      {2242.823f, " 2242.823"},
      {101, " 101"},
      {1.5f, " 1.5"},
      {.125f, " .125"},
      {-.5f, "-.5"},
      {9999999, " 9999999"},
      {1E+08f, " 1E+08"},
      {-12345678, "-1.234568E+07"},
      {0.1f, " .1"},
      {100.9f, " 100.9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(FormatNumber(row.value), row.text);
  }
}

}  // namespace
}  // namespace holventa

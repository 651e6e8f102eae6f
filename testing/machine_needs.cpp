/*
 * Reads the environment at each call; a variable that is set but empty counts as unset, so the
 * test skips.
 */
#include "testing/machine_needs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace holventa {

void MachineCannot(const std::string& why) {
  const char* required = std::getenv("HOLVENTA_REQUIRE_EVERY_TEST");
  if (required != nullptr && *required != '\0') {
    GTEST_FAIL() << why << " (every test is required here: HOLVENTA_REQUIRE_EVERY_TEST)";
  }
  GTEST_SKIP() << why;
}

}  // namespace holventa

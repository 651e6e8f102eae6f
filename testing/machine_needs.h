// Tests that need something of the machine besides the program (a print spooler of their own, a
// namespace to mount a small disk in) and cannot have it here. A developer's run skips them and
// says why; the project's test presets (which CI runs) set HOLVENTA_REQUIRE_EVERY_TEST, and there
// such a test fails, so a machine that silently stopped running it shows.
#pragma once

#include <string>

namespace holventa {

// Skips the current test with `why`, or fails it where every test is required. Call it as the
// last thing a test or its SetUp() does: like GTEST_SKIP() and GTEST_FAIL(), it only returns.
void MachineCannot(const std::string& why);

}  // namespace holventa

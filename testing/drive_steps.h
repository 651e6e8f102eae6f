// Steps on drive A: that the tests of a drive, real or fake, share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/drive.h"

namespace holventa {

// The kind of the DiskFault that `f` throws; a test failure when it throws none.
inline DiskFault::Kind KindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DiskFault& e) {
    return e.kind;
  }
  ADD_FAILURE() << "no DiskFault";
  return DiskFault::Kind::kDiskError;
}

// Writes the file `path` of `lines` and puts it in place.
inline void WriteLines(Drive& d, const std::string& path, const std::vector<std::string>& lines) {
  auto f = d.create(path);
  for (const std::string& l : lines) f->writeLine(l);
  f->commit();
}

}  // namespace holventa

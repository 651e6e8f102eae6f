// Drive A: in memory, for tests: files by the name the disk stores, and failures on cue.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive.h"

namespace holventa {

class FakeDrive : public Drive {
 public:
  enum class Op { kCreate, kLine, kCommit, kList };

  // The n-th operation of that kind from now on (from 1) fails with `kind`, once; with `always`,
  // it and every later one.
  void failAt(Op op, int n, DiskFault::Kind kind = DiskFault::Kind::kDiskError,
              bool always = false);
  void stopFailing() { cues_.clear(); }

  std::unique_ptr<DriveFile> create(std::string_view path) override;
  DirectoryListing list(std::string_view path) override;

  // The files on the disk, by the name it stores (upper case).
  std::map<std::string, std::string> files;
  double freeBytes = 1457664;
  int failures() const { return failures_; }

 private:
  friend class FakeDriveFile;
  struct Cue {
    Op op;
    int countdown;
    DiskFault::Kind kind;
    bool always;
  };
  void maybeFail(Op op);

  std::vector<Cue> cues_;
  int failures_ = 0;
};

}  // namespace holventa

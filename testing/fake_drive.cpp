/*
 * Keeps the disk as a map from stored name to whole text. An open file gathers its lines in its
 * own buffer and reaches the map only at commit. Each operation passes through maybeFail before it
 * changes or returns anything, so a cued failure leaves the stored files as they were.
 */
#include "testing/fake_drive.h"

#include "console/disk_name.h"

namespace holventa {

class FakeDriveFile : public DriveFile {
 public:
  FakeDriveFile(FakeDrive& drive, std::string name) : drive_(drive), name_(std::move(name)) {}
  void writeLine(std::string_view line) override {
    drive_.maybeFail(FakeDrive::Op::kLine);
    bytes_.append(line);
    bytes_ += "\r\n";
  }
  void commit() override {
    drive_.maybeFail(FakeDrive::Op::kCommit);
    drive_.files[name_] = bytes_;
  }

 private:
  FakeDrive& drive_;
  std::string name_;
  std::string bytes_;
};

void FakeDrive::failAt(Op op, int n, DiskFault::Kind kind, bool always) {
  cues_.push_back(Cue{op, n, kind, always});
}

void FakeDrive::maybeFail(Op op) {
  const Cue* hit = nullptr;
  // The loop goes on after a hit, so other cues for this operation count it too; the earliest one
  // added decides the fault.
  for (Cue& cue : cues_) {
    if (cue.op != op || cue.countdown <= 0) continue;
    if (--cue.countdown == 0) {
      // Back to 1, so the next such operation fails again.
      if (cue.always) cue.countdown = 1;
      if (hit == nullptr) hit = &cue;
    }
  }
  if (hit != nullptr) {
    ++failures_;
    throw DiskFault(hit->kind, "fake drive fails on cue");
  }
}

std::unique_ptr<DriveFile> FakeDrive::create(std::string_view path) {
  std::string name = DiskName(path);
  maybeFail(Op::kCreate);
  return std::make_unique<FakeDriveFile>(*this, std::move(name));
}

DirectoryListing FakeDrive::list(std::string_view path) {
  const std::string name = DiskName(path);
  maybeFail(Op::kList);
  if (files.count(name) == 0)
    throw DiskFault(DiskFault::Kind::kNotFound, "file not found on drive A:");
  return DirectoryListing{std::string(kDrivePrefix), {name}, freeBytes};
}

}  // namespace holventa

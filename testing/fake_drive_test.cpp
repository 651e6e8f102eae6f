#include "testing/fake_drive.h"

#include <gtest/gtest.h>

#include "testing/drive_steps.h"

namespace holventa {
namespace {

using Kind = DiskFault::Kind;

// What the disk-error trap's tests count on: the cued operation fails with its kind, and a file
// is stored only when it is whole, under the name the disk stores.
TEST(FakeDrive, FailsOnCueAndCommitsOnlyWholeFiles) {
  FakeDrive drive;
  drive.files["JOM70501.LRG"] = "good\r\n";
  drive.failAt(FakeDrive::Op::kLine, 2, Kind::kDiskFull);
  EXPECT_EQ(KindOf([&] { WriteLines(drive, "A:\\JOM70501.LRG", {"a", "b", "c"}); }),
            Kind::kDiskFull);
  EXPECT_EQ(drive.files["JOM70501.LRG"], "good\r\n");
  WriteLines(drive, "A:\\jom70501.lrg", {"a", "b"});
  EXPECT_EQ(drive.files["JOM70501.LRG"], "a\r\nb\r\n");

  drive.failAt(FakeDrive::Op::kCreate, 1, Kind::kNoDisk, true);
  EXPECT_EQ(KindOf([&] { drive.create("A:\\X"); }), Kind::kNoDisk);
  EXPECT_EQ(KindOf([&] { drive.create("A:\\X"); }), Kind::kNoDisk);
  drive.stopFailing();
  EXPECT_EQ(KindOf([&] { drive.list("A:\\X"); }), Kind::kNotFound);
  EXPECT_EQ(drive.list("A:\\JOM70501.LRG").entries, (std::vector<std::string>{"JOM70501.LRG"}));
  EXPECT_EQ(drive.failures(), 3);
}

}  // namespace
}  // namespace holventa

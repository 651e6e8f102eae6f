#include "devices/folder_drive.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "console/disk_name.h"
#include "console/drive.h"
#include "testing/fake_drive.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;
using Kind = DiskFault::Kind;

Kind KindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DiskFault& e) {
    return e.kind;
  }
  ADD_FAILURE() << "no DiskFault";
  return Kind::kDiskError;
}

void WriteLines(Drive& d, const std::string& path, const std::vector<std::string>& lines) {
  auto f = d.create(path);
  for (const std::string& l : lines) f->writeLine(l);
  f->commit();
}

TEST(DiskName, TakesOnlyAnEightThreeNameOfDriveA) {
  struct Row {
    const char* path;
    const char* stored;  // nullptr: refused
  } rows[] = {
      {"A:\\JOM70501.LRG", "JOM70501.LRG"},
      {"A:\\jom70501.lrg", "JOM70501.LRG"},
      {"A:\\J M70501.LRG", "J M70501.LRG"},
      {"A:\\ JM70501.LRG", " JM70501.LRG"},
      {"A:\\\x82M70501.LRG", "\x90M70501.LRG"},  // é is stored as É
      {"A:\\README", "README"},
      {"A:\\X.A", "X.A"},
      {"JOM70501.LRG", nullptr},
      {"B:\\JOM70501.LRG", nullptr},
      {"A:\\", nullptr},
      {"A:\\.LRG", nullptr},
      {"A:\\NAME.", nullptr},
      {"A:\\JOM705012.LRG", nullptr},
      {"A:\\JOM70501.LRGX", nullptr},
      {"A:\\A.B.C", nullptr},
      {"A:\\..", nullptr},
      {"A:\\..\\ETC.LRG", nullptr},
      {"A:\\A/B.LRG", nullptr},
      {"A:\\A\\B.LRG", nullptr},
      {"A:\\A*B.LRG", nullptr},
      {"A:\\AB\x01.LRG", nullptr},
      {"A:\\AB .LRG", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    if (row.stored) {
      EXPECT_EQ(DiskName(row.path), row.stored);
    } else {
      EXPECT_EQ(KindOf([&] { DiskName(row.path); }), Kind::kNameRefused);
    }
  }
}

TEST(ListingLines, FolderEntriesSideBySideAndFreeSpace) {
  EXPECT_EQ(ListingLines({"A:\\", {"JOM70501.LRG"}, 1457664}),
            (std::vector<std::string>{"A:\\", "JOM70501.LRG      ", " 1457664 Bytes free"}));
  EXPECT_EQ(ListingLines({"A:\\", {"A.B", "CD", "E.F", "G.H", "I.J"}, 20000000}),
            (std::vector<std::string>{"A:\\",
                                      "A       .B        CD      .         E       .F        "
                                      "G       .H        ",
                                      "I       .J        ", " 2E+07 Bytes free"}));
}

TEST(FolderDrive, WritesTheFileInUpperCaseWithCrLfAndNothingElse) {
  TempFolder a;
  FolderDrive drive(a.path.string());
  WriteLines(drive, "A:\\jom70501.lrg", {"HOLVENTA", "", "finalement"});
  EXPECT_EQ(Entries(a.path), (std::set<std::string>{"JOM70501.LRG"}));
  EXPECT_EQ(ReadFile(a.path / "JOM70501.LRG"), "HOLVENTA\r\n\r\nfinalement\r\n");
  const DirectoryListing listing = drive.list("A:\\JOM70501.LRG");
  EXPECT_EQ(listing.directory, "A:\\");
  EXPECT_EQ(listing.entries, (std::vector<std::string>{"JOM70501.LRG"}));
  EXPECT_GT(listing.freeBytes, 0);
}

TEST(FolderDrive, NonAsciiNamesAreStoredAsTheirGlyphs) {
  TempFolder a;
  FolderDrive drive(a.path.string());
  WriteLines(drive, "A:\\\x82M70501.LRG", {"x"});
  EXPECT_EQ(Entries(a.path), (std::set<std::string>{"\u00C9M70501.LRG"}));
  EXPECT_EQ(drive.list("A:\\\x82m70501.lrg").entries, (std::vector<std::string>{"\x90M70501.LRG"}));
}

TEST(FolderDrive, ReplacesAFileOfTheSameNameInAnyLetterCase) {
  TempFolder a;
  WriteFile(a.path / "jom70501.lrg", "old lower\r\n");
  WriteFile(a.path / "JOM70501.LRG", std::string(5000, 'x'));
  WriteFile(a.path / "OTHER.LRG", "kept");
  FolderDrive drive(a.path.string());
  WriteLines(drive, "A:\\JOM70501.LRG", {"new"});
  EXPECT_EQ(Entries(a.path), (std::set<std::string>{"JOM70501.LRG", "OTHER.LRG"}));
  EXPECT_EQ(ReadFile(a.path / "JOM70501.LRG"), "new\r\n");
  EXPECT_EQ(ReadFile(a.path / "OTHER.LRG"), "kept");
}

// Entries whose names are not well-formed UTF-8 (here an overlong "A", and a Latin-1 "É") are
// not 8.3 names: never listed, never replaced as a file of the same name.
TEST(FolderDrive, EntriesWithIllFormedUtf8NamesAreNoNames) {
  TempFolder a;
  WriteFile(a.path / "\xC1\x81.TXT", "overlong A");
  WriteFile(a.path / "\xE0\x81\x81.TXT", "overlong A");
  WriteFile(a.path / "\xC9T\xC9.TXT", "latin-1");
  FolderDrive drive(a.path.string());
  EXPECT_EQ(KindOf([&] { drive.list("A:\\A.TXT"); }), Kind::kNotFound);
  WriteLines(drive, "A:\\A.TXT", {"new"});
  EXPECT_EQ(Entries(a.path),
            (std::set<std::string>{"A.TXT", "\xC1\x81.TXT", "\xE0\x81\x81.TXT", "\xC9T\xC9.TXT"}));
  EXPECT_EQ(drive.list("A:\\A.TXT").entries, (std::vector<std::string>{"A.TXT"}));
}

TEST(FolderDrive, ASymbolicLinkOfThatNameIsReplacedNotFollowed) {
  TempFolder a;
  TempFolder elsewhere;
  WriteFile(elsewhere.path / "target", "untouched");
  fs::create_symlink(elsewhere.path / "target", a.path / "JOM70501.LRG");
  FolderDrive drive(a.path.string());
  WriteLines(drive, "A:\\JOM70501.LRG", {"new"});
  EXPECT_EQ(ReadFile(elsewhere.path / "target"), "untouched");
  EXPECT_FALSE(fs::is_symlink(a.path / "JOM70501.LRG"));
  EXPECT_EQ(ReadFile(a.path / "JOM70501.LRG"), "new\r\n");
}

TEST(FolderDrive, AnUnfinishedFileLeavesTheGoodOneInPlace) {
  TempFolder a;
  WriteFile(a.path / "JOM70501.LRG", "good\r\n");
  FolderDrive drive(a.path.string());
  {
    auto f = drive.create("A:\\JOM70501.LRG");
    f->writeLine("half");
  }
  EXPECT_EQ(Entries(a.path), (std::set<std::string>{"JOM70501.LRG"}));
  EXPECT_EQ(ReadFile(a.path / "JOM70501.LRG"), "good\r\n");
}

// For the line that tells the user where the data file is once the program has ended.
TEST(FolderDrive, TellsEachFileItPutInPlaceOnceByItsPathOnThisMachine) {
  TempFolder a;
  FolderDrive drive(a.path.string() + "/./");
  drive.create("A:\\HALF.LRG")->writeLine("never committed");
  EXPECT_TRUE(drive.writtenFiles().empty());
  WriteLines(drive, "A:\\jom70501.lrg", {"first pass"});
  WriteLines(drive, "A:\\JOM70501.LRG", {"second pass"});
  WriteLines(drive, "A:\\OTHER.LRG", {"x"});
  EXPECT_EQ(drive.writtenFiles(), (std::vector<std::string>{(a.path / "JOM70501.LRG").string(),
                                                            (a.path / "OTHER.LRG").string()}));
}

TEST(CreateFolderIfMissing, MakesOneForTheUserAloneAndLeavesOneThatIsThere) {
  TempFolder parent;
  const fs::path made = parent.path / "A";
  CreateFolderIfMissing(made.string());
  struct stat st {};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  const fs::path there = parent.path / "there";
  fs::create_directory(there);
  fs::permissions(there, fs::perms(0755));
  WriteFile(there / "KEPT.LRG", "kept");
  CreateFolderIfMissing(there.string());
  EXPECT_EQ(fs::status(there).permissions(), fs::perms(0755));
  EXPECT_EQ(ReadFile(there / "KEPT.LRG"), "kept");

  // One level only: a folder whose parent is missing stays missing (no disk).
  CreateFolderIfMissing((parent.path / "no" / "A").string());
  EXPECT_FALSE(fs::exists(parent.path / "no"));
}

TEST(FolderDrive, FailuresAreDiskFaults) {
  TempFolder a;
  FolderDrive missing((a.path / "nowhere").string());
  EXPECT_EQ(KindOf([&] { missing.create("A:\\JOM70501.LRG"); }), Kind::kNoDisk);
  EXPECT_EQ(KindOf([&] { missing.list("A:\\JOM70501.LRG"); }), Kind::kNoDisk);
  WriteFile(a.path / "plain", "");
  FolderDrive notAFolder((a.path / "plain").string());
  EXPECT_EQ(KindOf([&] { notAFolder.create("A:\\JOM70501.LRG"); }), Kind::kNoDisk);

  FolderDrive drive(a.path.string());
  EXPECT_EQ(KindOf([&] { drive.create("A:\\..\\PLAIN"); }), Kind::kNameRefused);
  EXPECT_EQ(KindOf([&] { drive.list("A:\\JOM70501.LRG"); }), Kind::kNotFound);
  fs::create_directory(a.path / "JOM70501.LRG");  // an entry of that name that is no file
  EXPECT_EQ(KindOf([&] { drive.list("A:\\JOM70501.LRG"); }), Kind::kNotFound);
}

// Runs `body` in a child process with mounts of its own, so that a small or read-only file
// system can stand for the disk; the child's exit status, 77 when the machine does not allow it.
int WithPrivateMounts(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      _exit(77);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// The result of `f`: 0 for no fault, else 10 + the kind of the DiskFault.
int FaultCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const DiskFault& e) {
    return 10 + static_cast<int>(e.kind);
  }
  return 0;
}

TEST(FolderDrive, AFullDiskFailsAndKeepsTheFileThatWasThere) {
  TempFolder a;
  const int status = WithPrivateMounts([&] {
    if (mount("tmpfs", a.path.c_str(), "tmpfs", 0, "size=4k") != 0) return 77;
    FolderDrive drive(a.path.string());
    WriteLines(drive, "A:\\JOM70501.LRG", {"good"});
    std::vector<std::string> lines(202, std::string(40, 'x'));
    const int code = FaultCode([&] { WriteLines(drive, "A:\\JOM70501.LRG", lines); });
    if (code != 10 + static_cast<int>(Kind::kDiskFull)) return 1;
    if (Entries(a.path) != std::set<std::string>{"JOM70501.LRG"}) return 2;
    if (ReadFile(a.path / "JOM70501.LRG") != "good\r\n") return 3;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(status, 0) << "1: not a full disk, 2: entries left, 3: the good file changed";
}

TEST(FolderDrive, AReadOnlyDiskIsWriteProtected) {
  TempFolder a;
  const int status = WithPrivateMounts([&] {
    if (mount("tmpfs", a.path.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    FolderDrive drive(a.path.string());
    WriteLines(drive, "A:\\JOM70501.LRG", {"good"});
    if (mount(nullptr, a.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 77;
    const int code = FaultCode([&] { WriteLines(drive, "A:\\JOM70501.LRG", {"new"}); });
    if (code != 10 + static_cast<int>(Kind::kWriteProtected)) return 1;
    if (ReadFile(a.path / "JOM70501.LRG") != "good\r\n") return 2;
    if (FaultCode([&] { drive.list("A:\\JOM70501.LRG"); }) != 0) return 3;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(status, 0) << "1: not write-protected, 2: the good file changed, 3: no listing";
}

TEST(FakeDrive, FailsOnCueAndCommitsOnlyWholeFiles) {
  FakeDrive drive;
  drive.files["JOM70501.LRG"] = "good\r\n";
  drive.failAt(FakeDrive::Op::kLine, 2, Kind::kDiskFull);
  EXPECT_EQ(KindOf([&] {
              WriteLines(drive, "A:\\JOM70501.LRG", {"a", "b", "c"});
            }),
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

#include "devices/folder_drive.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "console/disk_name.h"
#include "console/drive.h"
#include "testing/drive_steps.h"
#include "testing/small_disk.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;
using Kind = DiskFault::Kind;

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

// The data file holds the user's name, address and answers: the user's alone whatever the umask;
// a file it replaces keeps its mode.
TEST(FolderDrive, TheFileIsTheUsersAloneOrKeepsTheModeOfTheOneItReplaces) {
  const ScopedUmask usual(022);
  TempFolder a;
  FolderDrive drive(a.path.string());
  WriteLines(drive, "A:\\JOM70501.LRG", {"first"});
  EXPECT_EQ(ModeOf(a.path / "JOM70501.LRG"), 0600);
  WriteFile(a.path / "OTHER.LRG", "old\r\n");
  fs::permissions(a.path / "OTHER.LRG", fs::perms(0640));
  WriteLines(drive, "A:\\OTHER.LRG", {"new"});
  EXPECT_EQ(ModeOf(a.path / "OTHER.LRG"), 0640);
  EXPECT_EQ(ReadFile(a.path / "OTHER.LRG"), "new\r\n");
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

TEST(FolderDrive, AWriteRemovesTheStaleTemporaryFilesOfItsOwnPatternAndNothingElse) {
  TempFolder a;
  // Left by passes that were killed while they wrote, as the folder may show their names.
  for (const char* stale : {"HV0A1B2C.TMP", "hv00ff00.tmp", "Hv12aBcD.Tmp", "HV999999.TMP"}) {
    WriteFile(a.path / stale, "half a file\r\n");
  }
  const std::set<std::string> others = {"HV12345.TMP",  "HV1234567.TMP", "HVXYZ123.TMP",
                                        "HV123456.TMX", "XHV12345.TMP",  "HV123456TMP",
                                        "HV12 456.TMP", "OTHER.LRG",     "JOM70502.LRG"};
  for (const std::string& other : others) WriteFile(a.path / other, "kept");
  fs::create_directory(a.path / "HV654321.TMP");
  TempFolder elsewhere;
  WriteFile(elsewhere.path / "target", "untouched");
  fs::create_symlink(elsewhere.path / "target", a.path / "HV111111.TMP");

  FolderDrive drive(a.path.string());
  // A pass still writing (here one of this process) keeps its temporary file.
  auto writing = drive.create("A:\\OTHER.LRG");
  WriteLines(drive, "A:\\JOM70501.LRG", {"new"});
  std::set<std::string> expected = others;
  expected.insert({"JOM70501.LRG", "HV654321.TMP", "HV111111.TMP"});
  std::set<std::string> entries = Entries(a.path);
  size_t temporary = 0;
  for (auto it = entries.begin(); it != entries.end();) {
    if (!expected.count(*it) && it->size() == 12 && it->substr(0, 2) == "HV") {
      ++temporary;
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(temporary, 1u) << "the file being written";
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(ReadFile(elsewhere.path / "target"), "untouched");
  writing->writeLine("whole");
  writing->commit();
  EXPECT_EQ(ReadFile(a.path / "OTHER.LRG"), "whole\r\n");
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

TEST(PrepareDefaultFolder, MakesOneForTheUserAloneAndLeavesOneThatIsThere) {
  TempFolder parent;
  const fs::path made = parent.path / "A";
  EXPECT_EQ(PrepareDefaultFolder(made.string()), "");
  struct stat st {};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  const fs::path there = parent.path / "there";
  fs::create_directory(there);
  fs::permissions(there, fs::perms(0755));
  WriteFile(there / "KEPT.LRG", "kept");
  EXPECT_EQ(PrepareDefaultFolder(there.string()), "");
  EXPECT_EQ(fs::status(there).permissions(), fs::perms(0755));
  EXPECT_EQ(ReadFile(there / "KEPT.LRG"), "kept");

  // One level only: a folder whose parent is missing stays missing (no disk).
  EXPECT_EQ(PrepareDefaultFolder((parent.path / "no" / "A").string()), "");
  EXPECT_FALSE(fs::exists(parent.path / "no"));
}

// A default folder that stands there but that others could read the data file from, or write a
// link or a file of theirs into: refused with the reason, left as it is. As root, another user's
// folder is one made for uid 65534; as an ordinary user, "/" (root's) stands for it.
TEST(PrepareDefaultFolder, RefusesAFolderOfAnotherUserOrThatOthersCanWriteOrALink) {
  TempFolder parent;
  const bool root = ::geteuid() == 0;
  struct Row {
    const char* name;
    std::function<fs::path(const fs::path&)> make;  // in a fresh folder; returns the default
    std::string why;
  } rows[] = {
      {"the user's own, others can write",
       [](const fs::path& at) {
         fs::create_directory(at / "A");
         fs::permissions(at / "A", fs::perms(0777));
         return at / "A";
       },
       "other users can write in it"},
      {"the user's own, sticky and world-writable",
       [](const fs::path& at) {
         fs::create_directory(at / "A");
         ::chmod((at / "A").c_str(), 01777);
         return at / "A";
       },
       "other users can write in it"},
      {"another user's, others can write",
       [root](const fs::path& at) {
         if (!root) return fs::path("/");
         fs::create_directory(at / "A");
         fs::permissions(at / "A", fs::perms(0777));
         EXPECT_EQ(::chown((at / "A").c_str(), 65534, 65534), 0);
         return at / "A";
       },
       root ? "it belongs to another user (uid 65534)" : "it belongs to another user (uid 0)"},
      {"a link to a folder of the user's",
       [](const fs::path& at) {
         fs::create_directory(at / "mine");
         fs::permissions(at / "mine", fs::perms(0700));
         fs::create_directory_symlink(at / "mine", at / "A");
         return at / "A";
       },
       "it is a symbolic link"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path at = parent.path / row.name;
    fs::create_directory(at);
    const fs::path folder = row.make(at);
    const int mode = ModeOf(folder);
    EXPECT_EQ(PrepareDefaultFolder(folder.string()), row.why);
    EXPECT_EQ(ModeOf(folder), mode);
  }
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

// A drive A: given the size of its disk (holweb's floppy on the server's disk) lists that size
// less the bytes its files hold, never more than the folder's disk has free, and never less
// than nothing.
TEST(FolderDrive, TheFreeSpaceOfADiskOfAGivenSize) {
  struct statvfs real {};
  TempFolder probe;
  ASSERT_EQ(::statvfs(probe.path.c_str(), &real), 0);
  const double realFree = static_cast<double>(real.f_bavail) * static_cast<double>(real.f_frsize);
  struct Row {
    const char* name;
    long size;  // -1: none given
    std::vector<std::pair<std::string, size_t>> files;  // besides JOM70501.LRG, 2000 bytes
    double freeBytes;  // -1: the folder's disk's own
  } rows[] = {
      {"no size: the disk's own", -1, {}, -1},
      {"a floppy, the data file alone", 1457664, {}, 1457664 - 2000},
      {"a floppy, and the files beside it", 1457664, {{"OTHER.TXT", 7000}, {"X", 1}},
       1457664 - 2000 - 7000 - 1},
      {"a disk smaller than its files", 5000, {{"BIG.DAT", 6000}}, 0},
      {"exactly full", 2000, {}, 0},
      {"a size past the disk's free space", 1L << 62, {}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder a;
    WriteFile(a.path / "JOM70501.LRG", std::string(2000, 'x'));
    for (const auto& [name, bytes] : row.files) WriteFile(a.path / name, std::string(bytes, 'y'));
    fs::create_directory(a.path / "SUB");  // a folder holds no file's bytes
    WriteFile(a.path / "SUB" / "INNER", std::string(3000, 'z'));
    FolderDrive drive(a.path.string());
    drive.setDiskSize(row.size);
    const double listed = drive.list("A:\\JOM70501.LRG").freeBytes;
    if (row.freeBytes < 0) {
      // The folder's disk, as it stands: other programs write on it too, so within a margin.
      EXPECT_NEAR(listed, realFree, 64 * 1024 * 1024);
    } else {
      EXPECT_EQ(listed, row.freeBytes);
    }
  }
}

// A folder below the places where sticks are mounted (here a temporary folder standing for
// /media) with nothing mounted on it, or on a folder between, holds no disk: the file would go on
// the system's own disk. Below a mounted file system (/proc stands for a stick) it is a drive.
TEST(FolderDrive, AStickMountPointWithNothingMountedOnItHoldsNoDisk) {
  TempFolder media;
  const fs::path root = fs::canonical(media.path);
  fs::create_directories(root / "ann/STICK/SUB");
  WriteFile(root / "ann/STICK/JOM70501.LRG", "kept\r\n");
  for (const fs::path& folder : {root / "ann/STICK", root / "ann/STICK/SUB", root / "ann"}) {
    SCOPED_TRACE(folder);
    FolderDrive unmounted(folder.string(), {root.string()});
    EXPECT_EQ(KindOf([&] { unmounted.create("A:\\JOM70501.LRG"); }), Kind::kNoDisk);
    EXPECT_EQ(KindOf([&] { unmounted.list("A:\\JOM70501.LRG"); }), Kind::kNoDisk);
    EXPECT_EQ(CheckDriveA(folder.string(), false, {root.string()}).reason,
              "no disk: nothing is mounted on the folder");
  }
  EXPECT_EQ(Entries(root / "ann/STICK"), (std::set<std::string>{"JOM70501.LRG", "SUB"}));
  EXPECT_EQ(ReadFile(root / "ann/STICK/JOM70501.LRG"), "kept\r\n");
  // The same folder where sticks are not mounted is a plain folder.
  FolderDrive plain((root / "ann/STICK").string(), {"/media", "/mnt", "/run/media"});
  EXPECT_EQ(plain.list("A:\\JOM70501.LRG").entries, std::vector<std::string>{"JOM70501.LRG"});
  // A mounted file system, and a folder below it.
  for (const char* folder : {"/proc", "/proc/self"}) {
    SCOPED_TRACE(folder);
    FolderDrive mounted(folder, {"/"});
    EXPECT_EQ(KindOf([&] { mounted.list("A:\\NONE"); }), Kind::kNotFound);
  }
}

// What --check says of drive A:, looking only: nothing is made or written.
TEST(CheckDriveA, SaysWhetherTheFolderTakesAFileAndItsFreeSpace) {
  TempFolder a;
  chmod(a.path.c_str(), 0755);
  WriteFile(a.path / "plain", "");
  fs::create_directory(a.path / "ro");
  chmod((a.path / "ro").c_str(), 0555);
  fs::create_directory(a.path / "rw");
  chmod((a.path / "rw").c_str(), 0777);
  using State = Readiness::State;
  struct Row {
    const char* name;
    std::string folder;
    bool made;
    State state;
    std::string reason;  // a regular expression
  } rows[] = {
      {"missing", (a.path / "none").string(), false, State::kNotReady,
       "no disk: the folder does not exist"},
      {"missing, made at start-up", (a.path / "rw/none").string(), true, State::kReady,
       "ready, the folder is made at start-up"},
      {"a file", (a.path / "plain").string(), false, State::kNotReady,
       "no disk: it is not a folder"},
      {"read-only", (a.path / "ro").string(), false, State::kNotReady,
       "write-protected: Permission denied"},
      {"fine", (a.path / "rw").string(), false, State::kReady,
       "ready, [0-9]+(\\.[0-9])? (bytes|kB|MB|GB|TB) free"},
  };
  const auto check = [&](const Row& row) {
    const Readiness r = CheckDriveA(row.folder, row.made, {});
    return r.state == row.state && std::regex_match(r.reason, std::regex(row.reason));
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (geteuid() != 0) {
      EXPECT_TRUE(check(row)) << CheckDriveA(row.folder, row.made, {}).reason;
      continue;
    }
    // Root writes through permission bits: as root the check runs as "nobody".
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
      _exit(check(row) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 77) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << CheckDriveA(row.folder, row.made, {}).reason;
  }
  EXPECT_EQ(Entries(a.path), (std::set<std::string>{"plain", "ro", "rw"}));
  EXPECT_TRUE(fs::is_empty(a.path / "rw"));
}

// In the child: the reason a way is not offered here, for the test's line; 77 to exit with.
int reasonFd = -1;
int NotHere(const std::string& what) {
  const std::string why = what + ": " + std::strerror(errno);
  (void)!write(reasonFd, why.data(), why.size());
  return 77;
}

// The body's outcome for one way: 0 for a pass, another code for a failure, or the reason the
// machine does not offer the way.
struct Outcome {
  Way way;
  int status = 0;
  std::string whyNot;
};

// Runs `body(way, disk)` in a child process for each way, on the folder `disk` inside the test's
// folder `a` (made traversable, so that a child that has dropped to "nobody" reaches it).
std::vector<Outcome> WithEachWay(const TempFolder& a,
                                 const std::function<int(Way, const fs::path&)>& body) {
  std::vector<Outcome> outcomes;
  chmod(a.path.c_str(), 0755);
  for (Way way : {Way::kMountAsRoot, Way::kMountInAUserNamespace, Way::kNoMount}) {
    const fs::path disk = a.path / ("disk" + std::to_string(static_cast<int>(way)));
    fs::create_directory(disk);
    int reasons[2];
    if (pipe(reasons) != 0) ADD_FAILURE() << "pipe";
    const pid_t pid = fork();
    if (pid == 0) {
      close(reasons[0]);
      reasonFd = reasons[1];
      std::string whyNot;
      if (!EnterWay(way, whyNot)) {
        (void)!write(reasonFd, whyNot.data(), whyNot.size());
        _exit(77);
      }
      _exit(body(way, disk));
    }
    close(reasons[1]);
    std::string whyNot;
    char buf[256];
    for (ssize_t n; (n = read(reasons[0], buf, sizeof buf)) > 0;) whyNot.append(buf, n);
    close(reasons[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    umount2(disk.c_str(), MNT_DETACH);  // a mount as root made in the test's own namespace
    chmod(disk.c_str(), 0700);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    outcomes.push_back({way, code, code == 77 ? whyNot : ""});
  }
  return outcomes;
}

// Every way that ran passed; each way the machine does not offer is said on one line. The way
// without a mount runs everywhere, so the test always checks the drive.
void ExpectEachWayPassed(const std::vector<Outcome>& outcomes, const char* codes) {
  for (const Outcome& o : outcomes) {
    if (o.status == 77) {
      EXPECT_NE(o.way, Way::kNoMount) << o.whyNot;
      std::printf("not on this machine: %s (%s)\n", WayName(o.way), o.whyNot.c_str());
      continue;
    }
    EXPECT_EQ(o.status, 0) << WayName(o.way) << ": " << codes;
  }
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
  const auto outcomes = WithEachWay(a, [](Way way, const fs::path& disk) {
    if (way != Way::kNoMount && mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k") != 0) {
      return NotHere("mount");
    }
    FolderDrive drive(disk.string());
    WriteLines(drive, "A:\\JOM70501.LRG", {"good"});
    if (way == Way::kNoMount) {
      // No file may grow past 4 KiB: a write beyond it fails with EFBIG, as on a full disk.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
    }
    std::vector<std::string> lines(202, std::string(40, 'x'));
    const int code = FaultCode([&] { WriteLines(drive, "A:\\JOM70501.LRG", lines); });
    if (code != 10 + static_cast<int>(Kind::kDiskFull)) return 1;
    if (Entries(disk) != std::set<std::string>{"JOM70501.LRG"}) return 2;
    if (ReadFile(disk / "JOM70501.LRG") != "good\r\n") return 3;
    return 0;
  });
  ExpectEachWayPassed(outcomes,
                      "1: not a full disk, 2: entries left, 3: the good file changed, 4: no limit");
}

TEST(FolderDrive, AReadOnlyDiskIsWriteProtected) {
  TempFolder a;
  const auto outcomes = WithEachWay(a, [](Way way, const fs::path& disk) {
    if (way != Way::kNoMount && mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return NotHere("mount");
    }
    FolderDrive drive(disk.string());
    WriteLines(drive, "A:\\JOM70501.LRG", {"good"});
    if (way != Way::kNoMount) {
      if (mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        return NotHere("remount read-only");
      }
    } else {
      // A folder the user may read but not write; root writes through the bits, so it drops.
      if (chmod(disk.c_str(), 0555) != 0 || chmod((disk / "JOM70501.LRG").c_str(), 0444) != 0)
        return 4;
      if (geteuid() == 0 && !DropToNobody()) return 4;
    }
    const int code = FaultCode([&] { WriteLines(drive, "A:\\JOM70501.LRG", {"new"}); });
    if (code != 10 + static_cast<int>(Kind::kWriteProtected)) return 1;
    if (ReadFile(disk / "JOM70501.LRG") != "good\r\n") return 2;
    if (FaultCode([&] { drive.list("A:\\JOM70501.LRG"); }) != 0) return 3;
    return 0;
  });
  ExpectEachWayPassed(
      outcomes, "1: not write-protected, 2: the good file changed, 3: no listing, 4: no folder");
}

}  // namespace
}  // namespace holventa

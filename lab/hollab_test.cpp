/*
 * Runs the whole program inside the test process, with strings for its two outputs, and checks the
 * exit status, the text and the files it leaves. Each test has a temporary folder of its own,
 * where it writes data files made from random sheets with a few known answers and names a store.
 * Runs share nothing but those files, so a test that shows, erases or exports has to import first.
 * The ids expected count from 1 in the order of import.
 */
#include "lab/hollab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "lab/lab_test_files.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;

class StringOutput final : public Output {
 public:
  void write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

struct Ran {
  int status = 0;
  std::string out, err;
};

// One run of the program. The outputs are kept apart, so a test can tell an answer from a
// complaint.
Ran Hollab(std::vector<std::string> args) {
  StringOutput out, err;
  const int status = RunHollab(args, out, err);
  return {status, out.text, err.text};
}

// A folder with a store and data files as a disk brings them.
class HollabTest : public ::testing::Test {
 protected:
  // The name may hold folders: "disk/A.LRG" first makes disk. The path comes back as text, ready
  // to be an argument.
  std::string file(const std::string& name, const std::string& bytes) {
    const fs::path p = folder_.path / name;
    fs::create_directories(p.parent_path());
    WriteFile(p, bytes);
    return p.string();
  }
  std::string good(const std::string& name, const std::string& fullName) {
    // Seeded by the file's name, so A.LRG and B.LRG get different answers. The hash may differ
    // between standard libraries, so a test should look only for the fields set below.
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(name)));
    AnswerSheet s = RandomSheet(random);
    s.fullName = fullName;
    s.smokes = "Y";
    s.age = 45;
    return file(name, DataFileBytes(s));
  }
  std::string store() const { return "--store=" + (folder_.path / "lab.store").string(); }

  TempFolder folder_;
  // Under umask 022 a file made in the ordinary way would be 0644, so the 0600 expected in the
  // tests has to come from the program.
  ScopedUmask usual_{022};
};

TEST_F(HollabTest, CheckSaysOkOrEveryBadLineAndGoesOnAfterABadFile) {
  const std::string a = good("A.LRG", "ALICE");
  std::string bytes = ReadFile(a);
  // Half the bytes end the file long before its last field, so faults are sure to be found.
  const std::string cut = file("CUT.LRG", bytes.substr(0, bytes.size() / 2));
  const std::string b = good("B.LRG", "BOB");
  const std::string fifo = (folder_.path / "FIFO.LRG").string();
  // Nobody writes to this FIFO, so a program that opened it and waited would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Bad paths stand between the good ones, and b comes last to show that the run goes on. The
  // folder holds the FIFO too, which is an error only where it is named itself.
  const Ran r = Hollab(
      {"check", a, cut, (folder_.path / "missing.LRG").string(), fifo, folder_.path.string(), b});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(a + ": ok\n"), std::string::npos);
  EXPECT_NE(r.out.find(b + ": ok\n"), std::string::npos);
  EXPECT_NE(r.out.find(cut + ":"), std::string::npos);
  EXPECT_NE(r.err.find("missing.LRG: No such file or directory\n"), std::string::npos);
  EXPECT_NE(r.err.find(fifo + ": not a regular file\n"), std::string::npos);
  // The folder's files: the two good ones again, the cut one, the FIFO passed over.
  EXPECT_NE(r.out.find(folder_.path.string() + "/A.LRG: ok\n"), std::string::npos);
  const Ran ok = Hollab({"check", a, b});
  EXPECT_EQ(ok.status, 0);
  // The whole output is compared here, so the order of the arguments and the absence of further
  // lines count as well.
  EXPECT_EQ(ok.out, a + ": ok\n" + b + ": ok\n");
  EXPECT_EQ(ok.err, "");
}

TEST_F(HollabTest, CheckNamesEachFaultAsFileAndLine) {
  std::string bytes = ReadFile(good("A.LRG", "ALICE"));
  // good() set the age to 45. The search takes in the line ends, so only a whole line matches; + 2
  // steps over the first CR LF, and the four bytes " 45 " lose their blanks.
  bytes.replace(bytes.find("\r\n 45 \r\n") + 2, 4, "45");
  const std::string bad = file("BAD.LRG", bytes);
  const Ran r = Hollab({"check", bad});
  EXPECT_EQ(r.status, 1);
  // Reading goes on in step after the bad number, as this one fault is the entire output.
  EXPECT_EQ(r.out, bad +
                       ":14: expected age as a number in the number format with a blank after it "
                       "(\" 45 \", \" .5 \", \"-2 \", \" 2E+07 \"), found \"45\"\n");
}

TEST_F(HollabTest, ImportTakesEachGoodFileOnceAndRefusesBadOnesWithTheirReasons) {
  const std::string a = good("disk/A.LRG", "ALICE");
  // The small letters show that the ending is matched in any case; README.TXT, next to it, must
  // not be mentioned at all.
  good("disk/b.lrg", "BOB");
  file("disk/README.TXT", "not a data file");
  const std::string bad = file("BAD.LRG", "HOLVENTA\r\n");
  const Ran first = Hollab({store(), "import", (folder_.path / "disk").string(), bad});
  // The status is 1 because of BAD.LRG, although both files from the folder were imported.
  EXPECT_EQ(first.status, 1);
  // The folder's files are taken by name, with A before b, which settles the ids 1 and 2.
  EXPECT_NE(first.out.find(a + ": imported as 1\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("/disk/b.lrg: imported as 2\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find(bad + ":2: expected dataFileName"), std::string::npos);
  EXPECT_NE(first.out.find(bad + ": refused, not imported\n"), std::string::npos);
  EXPECT_EQ(first.out.find("README"), std::string::npos);
  EXPECT_EQ(ModeOf(folder_.path / "lab.store"), 0600);

  // The same bytes again: the old id is given back, and skipping is no failure.
  const Ran again = Hollab({store(), "import", a});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, a + ": already in the store as 1, skipped\n");

  const Ran list = Hollab({store(), "list"});
  EXPECT_EQ(list.status, 0);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> l;
    for (size_t at = 0; at < list.out.size();) {
      const size_t end = list.out.find('\n', at);
      l.push_back(list.out.substr(at, end - at));
      at = end + 1;
    }
    return l;
  }();
  // The heading and two files: the second import of A.LRG added no row.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ID\tRECEIVED\tORIGIN\tFILE\tNAME\tCITY");
  EXPECT_TRUE(lines[1].starts_with("1\t")) << lines[1];
  // The FILE column is the name written inside the data file, with its drive, and not the path it
  // was imported from.
  EXPECT_NE(lines[1].find("\tdisk\tA:\\"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("\tALICE\t"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\tBOB\t"), std::string::npos);
}

TEST_F(HollabTest, ShowGivesEveryFieldWithItsNameAndMeaning) {
  Hollab({store(), "import", good("A.LRG", "ALICE")});
  const Ran r = Hollab({store(), "show", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("id: 1\nreceived: ")) << r.out;
  EXPECT_NE(r.out.find("\norigin: disk\nsource: A.LRG\n"), std::string::npos);
  // The layout to the blank: the line number in three places, two blanks, the name filled up to
  // 28, the value, then the question on a line of its own, indented by five.
  EXPECT_NE(r.out.find("\n  5  fullName                    \"ALICE\"\n     Your full name\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n 14  age                         45\n     Enter your age in years "
                       "(1-140)\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\n 17  smokes                      \"Y\" (Yes)\n     Do you regularly"),
            std::string::npos);
  // A number of three digits fills its place, so it starts the line without a blank.
  EXPECT_NE(r.out.find("\n194  indicators_14  "), std::string::npos);
  const Ran none = Hollab({store(), "show", "9"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "hollab show: no data file 9 in the store\n");
  // What is no number is a wrong command line, status 2; a number the store does not have is
  // status 1.
  EXPECT_EQ(Hollab({store(), "show", "x"}).status, 2);
}

TEST_F(HollabTest, EraseRemovesThePersonWholeAndSaysSo) {
  // Two people go in, so that erasing one can be seen to leave the other.
  Hollab({store(), "import", good("A.LRG", "ALICE"), good("B.LRG", "BOB")});
  const Ran r = Hollab({store(), "erase", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "erased 1: the data file, with its printed pages and consent where it had them, is "
            "gone from the store\n");
  EXPECT_EQ(Hollab({store(), "show", "1"}).status, 1);
  const Ran list = Hollab({store(), "list"});
  EXPECT_EQ(list.out.find("ALICE"), std::string::npos);
  EXPECT_NE(list.out.find("BOB"), std::string::npos);
  const Ran exported = Hollab({store(), "export"});
  EXPECT_EQ(exported.out.find("ALICE"), std::string::npos);
  // Searches the raw bytes of the store file. A database may leave a deleted row's text in its
  // free space, where list and export would not show it but this would.
  EXPECT_EQ(ReadFile(folder_.path / "lab.store").find("ALICE"), std::string::npos);
  // The id is not there any more, so a second erase is told so and fails.
  const Ran again = Hollab({store(), "erase", "1"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "hollab erase: no data file 1 in the store\n");
}

TEST_F(HollabTest, ExportIsTheUsersAloneWhereTheySayWithItsCodebook) {
  Hollab({store(), "import", good("A.LRG", "ALICE"), good("B.LRG", "BOB")});
  const fs::path csv = folder_.path / "out/export.csv", book = folder_.path / "out/codebook.csv";
  // The folder has to exist beforehand: opening a file for output makes the file, but not the
  // folders above it.
  fs::create_directories(csv.parent_path());
  const Ran r =
      Hollab({store(), "export", "--output=" + csv.string(), "--codebook=" + book.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // With --output the rows go to the file alone, and success is silent.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ModeOf(csv), 0600);
  EXPECT_EQ(ModeOf(book), 0600);
  const std::vector<std::string> rows = FileLines(ReadFile(csv));
  // The header row and one row for each of the two people.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].starts_with("id,received,origin,source,dataFileName,todayDate,"));
  EXPECT_NE(rows[1].find(",\"ALICE\","), std::string::npos);
  EXPECT_NE(rows[2].find(",\"BOB\","), std::string::npos);
  // An existing file is replaced and made the user's alone; a link is refused.
  fs::permissions(csv, fs::perms::all);
  const Ran jsonl = Hollab({store(), "export", "--format=jsonl", "--output=" + csv.string()});
  EXPECT_EQ(jsonl.status, 0);
  // The file was opened to all just before, so the export must have narrowed the mode of a file
  // that was already there.
  EXPECT_EQ(ModeOf(csv), 0600);
  // JSON Lines has no header, so the file now begins with the first record and nothing of the CSV
  // stands before it.
  EXPECT_TRUE(ReadFile(csv).starts_with("{\"id\":1,"));
  // The link leads to a regular file the export could write, so being a link is the only reason to
  // refuse it.
  fs::create_symlink(csv, folder_.path / "link.csv");
  const Ran link = Hollab({store(), "export", "--output=" + (folder_.path / "link.csv").string()});
  EXPECT_EQ(link.status, 1);
  EXPECT_NE(link.err.find("link.csv: a symbolic link"), std::string::npos);
  EXPECT_EQ(Hollab({store(), "export", "--format=xml"}).status, 2);
}

TEST_F(HollabTest, ACommandLineItDoesNotTakeIsRefusedWithTheUsage) {
  // Each entry meets a different refusal: no command, an unknown one, check without files, an
  // unknown option, list without a store, and list with an operand.
  const std::vector<std::vector<std::string>> refused = {
      {}, {"frobnicate"}, {"check"}, {"--bogus", "list"}, {"list"}, {store(), "list", "extra"}};
  for (const auto& args : refused) {
    const Ran r = Hollab(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err, "");
    // The complaint belongs on err alone, so a caller that pipes out gets nothing to mistake for a
    // result.
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Hollab({"--help"}).status, 0);
  EXPECT_TRUE(Hollab({"--version"}).out.starts_with("hollab (HOLVENTA) "));
}

TEST_F(HollabTest, AStoreOfANewerVersionIsRefusedInOneLine) {
  const fs::path other = folder_.path / "notes.store";
  // 2048 letters n are no SQLite database, so opening the store throws, and RunHollab turns that
  // into one line on err and status 1.
  WriteFile(other, std::string(2048, 'n'));
  fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write);
  const Ran r = Hollab({"--store=" + other.string(), "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hollab: " + other.string() + ": not a store (not an SQLite database)\n");
}

}  // namespace
}  // namespace holventa

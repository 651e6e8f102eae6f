// holquest printing into a PDF file (--printer=pdf:FILE), read back with poppler's tools: the
// pages hold the lines the printer file gets from the same answers, one document from a page of
// its own; the accented letters of a name and a city come back as themselves; a folder that
// cannot take the file is the printer trap until it can.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testing/pdf_text.h"
#include "testing/small_disk.h"
#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The tests run in the C locale, whose paper is A4: 90 columns across, 5 of them the left margin.
constexpr double kA4Pitch = 210.0 / 25.4 * 72.0 / 90;
constexpr int kMargin = 5;

Lines WithoutTheClock(Lines lines) {
  for (std::string& line : lines) line = e2e::WithoutTheClock(line);
  return lines;
}

std::vector<Lines> Pages(const std::string& pdf) {
  std::vector<Lines> pages;
  for (const Lines& page : PdfPageTexts(pdf, kA4Pitch, kMargin)) {
    pages.push_back(WithoutTheClock(page));
  }
  return pages;
}

using HolquestPdf = DeviceTest;

TEST_F(HolquestPdf, TheRunsDocumentsArePagesOfTheLinesThePrinterFileGets) {
  const std::string paperDir = folder("paper");
  {
    PtySession onFile(HOLQUEST_BINARY, paperDir);
    AnswerUpToTheReport(onFile);
    PrintTheReport(onFile);
    OrderToTheEnd(onFile);
  }
  const Lines paper = WithoutTheClock(FileLines(ReadFile(paperDir + "/PRINTER.TXT")));

  const std::string pdf = dir_ + "/run.pdf";
  PtySession s(HOLQUEST_BINARY, folder("pdf"), Launch{{"--printer=pdf:" + pdf}, {}});
  AnswerUpToTheReport(s);
  PrintTheReport(s);
  EXPECT_FALSE(fs::exists(pdf)) << "the pages go into place when the run ends";
  OrderToTheEnd(s);

  // The printer file's three documents: the report, the letter from its blank first line, the
  // label; each fits a page of 66 lines.
  const auto letter =
      std::find(paper.begin(), paper.end(), std::string(23, ' ') + "COMPLETE REPORT ORDER") - 1;
  const auto label = std::find(paper.begin(), paper.end(),
                               "  cut with scissors and stick on your disk with tape ");
  ASSERT_TRUE(paper.begin() < letter && letter < label && label < paper.end());
  ASSERT_LE(letter - paper.begin(), 66);
  ASSERT_LE(label - letter, 66);
  const std::vector<Lines> pages = Pages(pdf);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], TrimmedPage(Lines(paper.begin(), letter)));
  EXPECT_EQ(pages[1], TrimmedPage(Lines(letter, label)));
  EXPECT_EQ(pages[2], TrimmedPage(Lines(label, paper.end())));

  const std::vector<std::string> fonts = PdfFonts(pdf);
  EXPECT_FALSE(fonts.empty());
  for (const std::string& font : fonts) {
    EXPECT_NE(font.find("DejaVuSansMono"), std::string::npos) << font;
    EXPECT_NE(font.find(" yes yes yes "), std::string::npos) << "not embedded: " << font;
  }
  EXPECT_NE(
      CommandOutput("pdfinfo '" + pdf + "'").find("Page size:       595.276 x 841.89 pts (A4)"),
      std::string::npos);
  EXPECT_NE(s.output().find("\r\nholquest: the printed pages went to " + pdf + " (3 pages)\r\n"),
            std::string::npos)
      << s.output().substr(s.output().size() - 300);
}

TEST_F(HolquestPdf, AccentedLettersOfTheNameAndTheCityComeBackAsThemselves) {
  const std::string pdf = dir_ + "/run.pdf";
  PtySession s(HOLQUEST_BINARY, folder("run"), Launch{{"--printer=pdf:" + pdf}, {}});
  AnswerUpToTheReport(s);
  PrintTheReport(s);
  OrderToTheEnd(s, "François Dupré-Müller\r3 rue de l'Église\rTrois-Rivières\rQC\rG9A 5H7\r");
  const std::vector<Lines> pages = Pages(pdf);
  ASSERT_EQ(pages.size(), 3u);
  const auto has = [](const Lines& page, const std::string& line) -> ::testing::AssertionResult {
    if (std::find(page.begin(), page.end(), line) != page.end()) {
      return ::testing::AssertionSuccess();
    }
    std::string all;
    for (const std::string& l : page) all += l + "\n";
    return ::testing::AssertionFailure() << "no line \"" << line << "\" on the page:\n" << all;
  };
  // The letter's sender and signature; the label's lines, their side at column 50.
  EXPECT_TRUE(has(pages[1], "from:François Dupré-Müller"));
  EXPECT_TRUE(has(pages[1], "     3 rue de l'Église"));
  EXPECT_TRUE(has(pages[1], "     Trois-Rivières"));
  EXPECT_TRUE(has(pages[1], std::string(29, ' ') + "François Dupré-Müller"));
  EXPECT_TRUE(has(pages[2], "     l  François Dupré-Müller" + std::string(20, ' ') + "l"));
  EXPECT_TRUE(has(pages[2], "     l  Trois-Rivières,  Canada" + std::string(18, ' ') + "l"));
}

// The folder of the file is taken away after the start (a folder missing at start is refused
// then), or is read-only (as an ordinary user, the programs' users: root writes through
// permission bits): the printer trap, with nothing left in the folder; once it is mended the
// report prints again, and the file holds it.
TEST_F(HolquestPdf, AFolderThatCannotTakeTheFileIsThePrinterTrapUntilItCan) {
  const auto makeIt = [](const std::string& f) {
    fs::create_directory(f);
    chmod(f.c_str(), 0777);
  };
  struct Row {
    const char* name;
    std::function<void(const std::string&)> spoil, mend;
    bool takenAwayAfterTheStart = false;
  } rows[] = {
      {"missing folder", makeIt, makeIt, true},
      {"read-only folder",
       [](const std::string& f) {
         fs::create_directory(f);
         chmod(f.c_str(), 0555);
       },
       [](const std::string& f) { chmod(f.c_str(), 0777); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string pages = dir_ + "/" + row.name, pdf = pages + "/run.pdf";
    row.spoil(pages);
    const std::string work = folder(std::string(row.name) + " run");
    chmod(work.c_str(), 0777);
    Launch launch{{"--printer=pdf:" + pdf}, {{"HOME", work}}};
    const std::string program = asAnOrdinaryUser(launch);
    PtySession s(program, work, launch);
    AnswerUpToTheReport(s);
    if (row.takenAwayAfterTheStart) fs::remove(pages);
    s.type("\r");
    ASSERT_TRUE(s.waitForPrompt("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 14, 3))
        << s.screenText();
    EXPECT_TRUE(!fs::exists(pages) || fs::is_empty(pages)) << "left behind in " << pages;
    row.mend(pages);
    s.type("\r");
    ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
    PrintTheReport(s);
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    const std::vector<Lines> printed = Pages(pdf);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].front(), std::string(29, ' ') + "SUMMARY REPORT");
    EXPECT_EQ(printed[0].back(), std::string(76, '-'));
    EXPECT_NE(s.output().find("\r\nholquest: the printed pages went to " + pdf + " (1 page)\r\n"),
              std::string::npos)
        << s.output().substr(s.output().size() - 300);
  }
}

// The printer file or the PDF file on a disk that is full when the report prints, its first byte
// refused: a file system of its own filled up (where the machine lets the test mount one), and a
// file-size limit put on holquest at the report's pause (ulimit -f 0, as any user may); in a run
// and in one resumed at the report's pause. The printer trap, with no PDF file and no temporary
// one; once there is room again the report prints again, and the file holds it whole.
TEST_F(HolquestPdf, AFullDiskIsThePrinterTrapUntilThereIsRoomAndThenTheReportPrintsWhole) {
  struct Row {
    Way way;
    // Makes the disk full once holquest `pid` waits at the report's pause; the other gives room.
    std::function<void(const std::string& disk, pid_t pid)> fill, makeRoom;
  } rows[] = {
      {Way::kMountAsRoot,
       [](const std::string& disk, pid_t) {
         std::ofstream filler(disk + "/filler", std::ios::binary);
         const std::string block(4096, 'x');
         while (filler.write(block.data(), block.size())) filler.flush();
       },
       [](const std::string& disk, pid_t) { fs::remove(disk + "/filler"); }},
      {Way::kNoMount,
       [](const std::string&, pid_t pid) {
         const rlimit none{0, RLIM_INFINITY};
         ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &none, nullptr), 0) << std::strerror(errno);
       },
       [](const std::string&, pid_t pid) {
         const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
         ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &any, nullptr), 0) << std::strerror(errno);
       }},
  };
  for (const Row& row : rows) {
    // The run itself, or one ended at the report's pause and resumed there (--resume).
    const struct {
      bool onPdf, resumed;
    } targets[] = {{false, false}, {true, false}, {true, true}};
    for (const auto [onPdf, resumed] : targets) {
      SCOPED_TRACE(std::string(WayName(row.way)) + (onPdf ? ", pdf:" : ", a printer file") +
                   (resumed ? ", resumed" : ""));
      const std::string name =
          std::to_string(int(row.way)) + (onPdf ? " pdf" : " file") + (resumed ? " resumed" : "");
      const std::string disk = folder("disk " + name);
      const std::string file = disk + (onPdf ? "/run.pdf" : "/PRINTER.TXT");
      if (row.way == Way::kMountAsRoot) {
        std::string whyNot;
        if (EnterWay(row.way, whyNot) &&
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
          whyNot = std::string("mount: ") + std::strerror(errno);
        }
        if (!whyNot.empty()) {
          std::printf("not on this machine: %s (%s)\n", WayName(row.way), whyNot.c_str());
          continue;
        }
      }
      struct Unmount {
        std::string disk;
        ~Unmount() {
          if (!disk.empty()) umount2(disk.c_str(), MNT_DETACH);
        }
      } unmount{row.way == Way::kNoMount ? "" : disk};
      const std::string work = folder("run " + name);
      Launch launch{{"--printer=" + std::string(onPdf ? "pdf:" : "") + file},
                    {{"XDG_STATE_HOME", folder("state " + name)}}};
      if (resumed) {
        PtySession ended(HOLQUEST_BINARY, work, launch);
        AnswerUpToTheReport(ended);
        ended.type("\x03");
        ASSERT_EQ(ended.waitForExit(), 130);
        launch.args.push_back("--resume");
      }
      PtySession s(HOLQUEST_BINARY, work, launch);
      if (resumed) {
        ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
      } else {
        AnswerUpToTheReport(s);
      }
      row.fill(disk, s.pid());
      s.type("\r");
      ASSERT_TRUE(s.waitForPrompt("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 14, 3))
          << s.screenText();
      for (const auto& e : fs::directory_iterator(disk)) {
        const std::string left = e.path().filename();
        EXPECT_TRUE(left == "filler" || (!onPdf && left == "PRINTER.TXT")) << "left behind";
      }
      row.makeRoom(disk, s.pid());
      s.type("\r");
      ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
      PrintTheReport(s);
      s.type("\x03");
      EXPECT_EQ(s.waitForExit(), 130);
      Lines printed;
      if (onPdf) {
        const std::vector<Lines> pages = Pages(file);
        ASSERT_EQ(pages.size(), 1u);
        printed = pages[0];
      } else {
        printed = FileLines(ReadFile(file));
      }
      ASSERT_FALSE(printed.empty());
      EXPECT_EQ(printed.front(), onPdf ? std::string(29, ' ') + "SUMMARY REPORT" : "");
      EXPECT_EQ(std::count(printed.begin(), printed.end(), std::string(29, ' ') + "SUMMARY REPORT"),
                1);
      EXPECT_EQ(printed.back(), std::string(76, '-'));
      EXPECT_NE(s.output().find("\r\nholquest: the printed pages went to " + file +
                                (onPdf ? " (1 page)" : "") + "\r\n"),
                std::string::npos)
          << s.output().substr(s.output().size() - 300);
    }
  }
}

}  // namespace
}  // namespace holventa::e2e

namespace holventa::e2e {
namespace {

// A font set-up that is broken (a FONTCONFIG_FILE that is not there: fontconfig says so and
// falls back on its own) or that holds no font (the pages would hold no text: the printer trap).
// Nothing of fontconfig's stands on the screen; below the last screen, once the terminal is given
// back, after the lines that tell where the outputs went: the reason and what the library wrote.
TEST_F(HolquestPdf, FontMessagesNeverStandOnTheScreenAndNoFontIsThePrinterTrap) {
  const std::string noFonts = dir_ + "/no-fonts.conf";
  fs::create_directory(dir_ + "/empty");
  WriteFile(noFonts, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir_ +
                         "/empty</dir><cachedir>" + dir_ + "/cache</cachedir></fontconfig>\n");
  struct Row {
    const char* name;
    std::string config;
    bool prints;
    std::string below;  // written after the last screen, after the lines of the outputs
  } rows[] = {
      {"a FONTCONFIG_FILE that is not there", dir_ + "/missing.conf", true,
       "Fontconfig error: Cannot load"},
      {"a set-up with no fonts", noFonts, false,
       "holquest: the PDF printer cannot print: no font to print with (fontconfig finds none for "
       "DejaVu Sans Mono or monospace)\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string work = folder(row.name);
    PtySession s(HOLQUEST_BINARY, work,
                 Launch{{"--printer=pdf:run.pdf"}, {{"FONTCONFIG_FILE", row.config}}});
    AnswerUpToTheReport(s);
    s.type("\r");
    if (row.prints) {
      ASSERT_TRUE(s.waitFor("Now, if you want to order a complete report")) << s.screenText();
    } else {
      ASSERT_TRUE(s.waitForPrompt("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 14, 3))
          << s.screenText();
    }
    const size_t whileShown = s.output().size();
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
    EXPECT_EQ(s.output().substr(0, whileShown).find("ontconfig"), std::string::npos)
        << s.output().substr(0, whileShown);
    const std::string after = s.output().substr(whileShown);
    const size_t below = after.find(row.below);
    ASSERT_NE(below, std::string::npos) << after;
    EXPECT_EQ(after.find(row.below, below + 1), std::string::npos) << "shown twice: " << after;
    const size_t pagesLine = after.find("holquest: the printed pages went to " + work + "/run.pdf");
    EXPECT_EQ(pagesLine != std::string::npos, row.prints) << after;
    if (row.prints) {
      EXPECT_LT(pagesLine, below) << after;
    }
    EXPECT_EQ(fs::exists(work + "/run.pdf"), row.prints);
  }
}

}  // namespace
}  // namespace holventa::e2e

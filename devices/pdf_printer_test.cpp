// The PDF printer, read back as a user's tools see it: pdftotext for the text on each page and
// where each word stands, pdffonts for the embedded font, pdfinfo for the paper.
#include "devices/pdf_printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>

#include "console/cp437.h"
#include "testing/pdf_text.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;
using Lines = PageLines;

// The page as the user is told it is laid out, in points: 90 columns across the paper's width
// (6.8 points on Letter's 612, 6.614 on A4's 595.276), 5 of them blank on either side; 66 lines of
// 12 points, filling Letter's 792 from the top edge and standing 0.35 inch (24.945 points) below
// A4's. Figures of their own, not the printer's, so that a wrong pitch or margin shows.
struct PageFigures {
  double column;
  int margin;
  double top;
};
constexpr int kLinesOnAPage = 66;
constexpr double kLineHeight = 12.0;
PageFigures FiguresOf(const Paper& paper) {
  if (std::string(paper.name) == "A4") return {595.276 / 90, 5, 24.945};
  return {6.8, 5, 0.0};
}

std::vector<Lines> PageTexts(const std::string& pdf, const Paper& paper) {
  return PdfPageTexts(pdf, FiguresOf(paper).column, FiguresOf(paper).margin);
}

// What a page of these printer lines reads as.
Lines AsPrinted(const Lines& cp437) {
  Lines utf8;
  for (const std::string& line : cp437) utf8.push_back(Cp437ToUtf8(line));
  return TrimmedPage(utf8);
}

class PdfPrinter : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
  std::vector<std::string> filesInDir() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PdfPrinter, EachDocumentStartsOnANewPageOf66Lines) {
  const std::string path = dir_ + "/run.pdf";
  Lines report;
  for (int i = 1; i <= 70; ++i) report.push_back("report line " + std::to_string(i));
  report[1] = std::string(29, ' ') + "SUMMARY REPORT";
  report[9] = "";  // a blank line stays a blank line
  report[10] = "";
  const Lines letter = {std::string(23, ' ') + "COMPLETE REPORT ORDER", "", "from:JOHN SMITH"};
  const Lines loose = {"outside any document"};
  {
    PdfPrinterSink sink(path, kLetter);
    sink.beginDocument("summary report");
    for (const auto& l : report) sink.writeLine(l);
    sink.endDocument();
    sink.beginDocument("order letter");
    sink.writeLine("dropped part-way");
    sink.abandonDocument();
    sink.beginDocument("disk label");  // no line: no page
    sink.endDocument();
    sink.beginDocument("order letter");
    for (const auto& l : letter) sink.writeLine(l);
    sink.endDocument();
    for (const auto& l : loose) sink.writeLine(l);
    EXPECT_EQ(sink.pagesWentTo(), "");
    sink.finish();
    EXPECT_EQ(sink.pagesWentTo(), path + " (4 pages)");
    sink.finish();
    EXPECT_EQ(sink.pagesWentTo(), path + " (4 pages)");
  }
  const std::vector<Lines> pages = PageTexts(path, kLetter);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], AsPrinted(Lines(report.begin(), report.begin() + 66)));
  EXPECT_EQ(pages[1], AsPrinted(Lines(report.begin() + 66, report.end())));
  EXPECT_EQ(pages[2], AsPrinted(letter));
  EXPECT_EQ(pages[3], AsPrinted(loose));
}

TEST_F(PdfPrinter, EveryCodePage437CharacterComesBackAsItselfInTheEmbeddedFont) {
  const std::string path = dir_ + "/glyphs.pdf";
  Lines lines;
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  all += ".";  // the no-break blank (255) would end the line, and pdftotext drops blanks there
  for (size_t at = 0; at < all.size(); at += 80) lines.push_back(all.substr(at, 80));
  lines.push_back(Cp437("JOSÉ FRANÇOIS MÜLLER, Montréal, Zürich, Ålesund, Señora Núñez"));
  lines.push_back(Cp437("╔══════╗ ░▒▓█ ▀▄▌▐ ±≥≤÷≈°·√ⁿ²■"));
  {
    PdfPrinterSink sink(path, kA4);
    sink.beginDocument("disk label");
    for (const auto& l : lines) sink.writeLine(l);
    sink.endDocument();
  }
  const std::vector<Lines> pages = PageTexts(path, kA4);
  ASSERT_EQ(pages.size(), 1u);
  // 255, the no-break blank, has the blank's glyph in the font, and reads back as a blank.
  Lines read = AsPrinted(lines);
  for (size_t at; (at = read[3].find("\u00A0")) != std::string::npos;) read[3].replace(at, 2, " ");
  EXPECT_EQ(pages[0], read);

  // Every font of the file is DejaVu Sans Mono, embedded: no glyph fell back to another font.
  const std::vector<std::string> fonts = PdfFonts(path);
  EXPECT_FALSE(fonts.empty());
  for (const std::string& font : fonts) {
    EXPECT_TRUE(std::regex_search(font, std::regex(R"(^[A-Z]{6}\+DejaVuSansMono .* yes yes yes )")))
        << font;
  }
}

// Where the words stand on the page: each line in its sixth of an inch (the middle of the font's
// height there), the 66th still on the page, the 67th at the top of the next one; each column at
// its pitch after the margin, the 80th ending before the right margin.
TEST_F(PdfPrinter, LinesStandInTheirRowsAndColumnsOnLetterAndA4) {
  struct Row {
    const char* name;
    Paper paper;
    const char* pdfinfoSize;
    double widthPt;
  };
  for (const Row& row : {Row{"Letter", kLetter, "612 x 792 pts (letter)", 612},
                         Row{"A4", kA4, "595.276 x 841.89 pts (A4)", 595.276}}) {
    SCOPED_TRACE(row.name);
    const std::string path = dir_ + "/" + row.name + ".pdf";
    {
      PdfPrinterSink sink(path, row.paper);
      sink.beginDocument("summary report");
      for (int k = 1; k <= 67; ++k) {
        sink.writeLine(std::string((k * 7) % 75, ' ') + "w" + std::to_string(k));
      }
      sink.writeLine(std::string(80, '\xDB'));
      sink.endDocument();
    }
    EXPECT_NE(CommandOutput("pdfinfo '" + path + "'")
                  .find("Page size:       " + std::string(row.pdfinfoSize)),
              std::string::npos);

    const PageFigures page = FiguresOf(row.paper);
    const std::string boxes = CommandOutput("pdftotext -bbox '" + path + "' -");
    const std::regex word(
        R"re(<page width|<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    int pageNumber = 0, seen = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
         it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      if (m[0] == "<page width") {
        ++pageNumber;
        continue;
      }
      const double xMin = std::stod(m[1]), yMin = std::stod(m[2]), xMax = std::stod(m[3]),
                   yMax = std::stod(m[4]);
      const std::string text = m[5];
      int k = 68, column = 0;
      if (text[0] == 'w') {
        k = std::stoi(text.substr(1));
        column = (k * 7) % 75;
      }
      SCOPED_TRACE(text.substr(0, 4));
      ++seen;
      EXPECT_EQ(pageNumber, k <= kLinesOnAPage ? 1 : 2);
      const int rowOnPage = (k - 1) % kLinesOnAPage;
      EXPECT_NEAR(xMin, (page.margin + column) * page.column, 0.1);
      const double middle = (yMin + yMax) / 2;
      EXPECT_GT(middle, page.top + rowOnPage * kLineHeight);
      EXPECT_LT(middle, page.top + (rowOnPage + 1) * kLineHeight);
      if (k == 68) {
        EXPECT_NEAR(xMax, (page.margin + 80) * page.column, 0.1);
        EXPECT_NEAR(xMax + page.margin * page.column, row.widthPt, 0.1);
      }
    }
    EXPECT_EQ(seen, 68) << boxes;
  }
}

TEST_F(PdfPrinter, ThePagesReplaceTheFileOnlyWhenTheRunEnds) {
  const std::string path = dir_ + "/run.pdf";
  std::ofstream(path) << "the last run's pages";
  fs::permissions(path, fs::perms(0640));
  const mode_t oldMask = umask(022);
  {
    PdfPrinterSink sink(path, kLetter);
    sink.beginDocument("summary report");
    sink.writeLine("SUMMARY REPORT");
    sink.endDocument();
    // During the run the pages stand in a temporary beside the file, which is untouched.
    const std::vector<std::string> during = filesInDir();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".run.pdf.", 0), 0u) << during[0];
    std::ifstream old(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the last run's pages");
    EXPECT_EQ(sink.pages(), 1);
  }  // the end of the run, without finish(): the pages are put in place all the same
  umask(oldMask);
  EXPECT_EQ(filesInDir(), std::vector<std::string>{"run.pdf"});
  EXPECT_EQ(PageTexts(path, kLetter), std::vector<Lines>{AsPrinted({"SUMMARY REPORT"})});
  EXPECT_EQ(ModeOf(path), 0640);  // the mode of the file the pages replaced
}

// The pages are the user's health data: a new file is the user's alone whatever the umask, and a
// link at its name is replaced, its target untouched.
TEST_F(PdfPrinter, ANewFileIsTheUsersAloneAndALinkAtItsNameIsReplaced) {
  const ScopedUmask usual(022);
  const std::string path = dir_ + "/run.pdf", other = dir_ + "/others.pdf";
  WriteFile(other, "another user's");
  fs::create_symlink(other, dir_ + "/linked.pdf");
  for (const std::string& target : {path, dir_ + "/linked.pdf"}) {
    SCOPED_TRACE(target);
    PdfPrinterSink sink(target, kLetter);
    sink.beginDocument("summary report");
    sink.writeLine("SUMMARY REPORT");
    sink.endDocument();
    sink.finish();
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ModeOf(target), 0600);
    EXPECT_EQ(PageTexts(target, kLetter), std::vector<Lines>{AsPrinted({"SUMMARY REPORT"})});
  }
  EXPECT_EQ(ReadFile(other), "another user's");
}

// The folder of the file removed or renamed before the end, its temporary file with it: the pages,
// still in memory, go into a new file of the user's alone, in the first folder that takes it (the
// working folder, the folder beside it, the home folder), and the line names that file.
TEST_F(PdfPrinter, PagesWhoseFolderWentAreWrittenAgainToAFileThatExists) {
  const ScopedUmask usual(022);
  struct Row {
    const char* name;
    std::function<void(const fs::path& pages, const fs::path& work)> spoil;
    bool inWork;  // in the working folder, else in the folder that holds it
  } rows[] = {
      {"removed", [](const fs::path& pages, const fs::path&) { fs::remove_all(pages); }, true},
      {"renamed",
       [](const fs::path& pages, const fs::path&) { fs::rename(pages, pages.string() + "-old"); },
       true},
      {"removed with the working folder",
       [](const fs::path& pages, const fs::path& work) {
         fs::remove_all(pages);
         fs::remove_all(work);
       },
       false},
  };
  const fs::path before = fs::current_path();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path at = fs::path(dir_) / row.name, pages = at / "pages", work = at / "work";
    fs::create_directories(pages);
    fs::create_directories(work);
    fs::current_path(work);
    PdfPrinterSink sink((pages / "run.pdf").string(), kLetter);
    fs::current_path(before);
    sink.beginDocument("summary report");
    sink.writeLine("SUMMARY REPORT");
    sink.endDocument();
    row.spoil(pages, work);
    sink.finish();
    const fs::path folder = row.inWork ? work : at;
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() == ".pdf") made.push_back(e.path());
    }
    ASSERT_EQ(made.size(), 1u) << sink.pagesWentTo();
    EXPECT_EQ(made[0].filename().string().rfind("run-", 0), 0u) << made[0];
    EXPECT_EQ(sink.pagesWentTo(), made[0].string() + " (1 page), since they could not be put in " +
                                      (pages / "run.pdf").string() + " (" + std::strerror(ENOENT) +
                                      ")");
    EXPECT_EQ(ModeOf(made[0]), 0600);
    EXPECT_EQ(PageTexts(made[0], kLetter), std::vector<Lines>{AsPrinted({"SUMMARY REPORT"})});
  }
}

// A folder put in the file's place after the last document: the pages stay where they are, and
// the user is told where that is.
TEST_F(PdfPrinter, PagesThatCannotBePutInPlaceStayInTheirTemporaryFile) {
  const std::string path = dir_ + "/run.pdf";
  PdfPrinterSink sink(path, kLetter);
  sink.beginDocument("summary report");
  sink.writeLine("SUMMARY REPORT");
  sink.endDocument();
  fs::create_directory(path);
  sink.finish();
  const std::vector<std::string> files = filesInDir();
  ASSERT_EQ(files.size(), 2u);
  const std::string kept = dir_ + "/" + files[0];
  EXPECT_EQ(sink.pagesWentTo(),
            kept + ", since they could not be put in " + path + " (" + std::strerror(EISDIR) + ")");
  EXPECT_EQ(PageTexts(kept, kLetter), std::vector<Lines>{AsPrinted({"SUMMARY REPORT"})});
}

TEST_F(PdfPrinter, ARunThatPrintedNothingLeavesNoFile) {
  const std::string path = dir_ + "/run.pdf";
  PdfPrinterSink sink(path, kLetter);
  sink.beginDocument("summary report");
  sink.writeLine("SUMMARY REPORT");
  sink.abandonDocument();
  sink.beginDocument("disk label");
  sink.endDocument();
  sink.finish();
  EXPECT_EQ(sink.pagesWentTo(), "");
  EXPECT_TRUE(filesInDir().empty());
}

// Runs `scenario` in a child process, as an ordinary user when the tests run as root (root writes
// through permission bits): what it reports, or why it could not run.
std::string InChild(const std::function<std::string()>& scenario) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(pipeFds[0]);
    std::string result = "could not become an ordinary user";
    if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) result = scenario();
    if (write(pipeFds[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string result;
  char buf[512];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) result.append(buf, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child failed)";
  return result;
}

// A fault at the end of a document is a PrinterFault there and then, and leaves nothing behind;
// once the cause is cured, the document printed again comes out, and only it.
TEST_F(PdfPrinter, AFolderThatCannotTakeTheFileFailsAtTheDocumentsEndUntilItIsFixed) {
  struct Row {
    const char* name;
    const char* file;
    std::function<void(const std::string&dir)> breakIt, fixIt;
  };
  const Row rows[] = {
      {"missing folder", "missing/run.pdf", [](const std::string&) {},
       [](const std::string& d) { fs::create_directory(d + "/missing"); }},
      {"read-only folder", "ro/run.pdf",
       [](const std::string& d) {
         fs::create_directory(d + "/ro");
         chmod((d + "/ro").c_str(), 0555);
       },
       [](const std::string& d) { chmod((d + "/ro").c_str(), 0755); }},
      {"a folder in the file's place", "run.pdf",
       [](const std::string& d) { fs::create_directory(d + "/run.pdf"); },
       [](const std::string& d) { fs::remove(d + "/run.pdf"); }},
      {"full disk (the file may not grow)", "run.pdf",
       [](const std::string&) {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit small{4096, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [](const std::string&) {
         rlimit any{RLIM_INFINITY, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &any);
       }},
      {"a disk without a byte free (the file's first write fails)", "run.pdf",
       [](const std::string&) {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit none{0, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &none);
       },
       [](const std::string&) {
         rlimit any{RLIM_INFINITY, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &any);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    chmod(dir_.c_str(), 0755);
    const std::string dir = dir_ + "/" + std::to_string(&row - rows);
    fs::create_directory(dir);
    chmod(dir.c_str(), 0777);  // the child may be another user
    const std::string path = dir + "/" + row.file;
    const std::string result = InChild([&]() -> std::string {
      row.breakIt(dir);
      PdfPrinterSink sink(path, kLetter);
      sink.beginDocument("summary report");
      sink.writeLine("first attempt");
      try {
        sink.endDocument();
        return "the first attempt was taken";
      } catch (const PrinterFault&) {
      }
      sink.abandonDocument();
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file()) return "left behind: " + e.path().string();
      }
      row.fixIt(dir);
      sink.beginDocument("summary report");
      sink.writeLine("second attempt");
      sink.endDocument();
      sink.finish();
      return sink.pagesWentTo();
    });
    EXPECT_EQ(result, path + " (1 page)");
    EXPECT_EQ(PageTexts(path, kLetter), std::vector<Lines>{AsPrinted({"second attempt"})});
  }
}

// write(2), but for the write numbered gFailingWrite (from 1), which fails as on a full disk.
int gWrites = 0, gFailingWrite = 0;
ssize_t WriteFailingOnCue(int fd, const void* data, size_t size) {
  if (++gWrites == gFailingWrite) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, data, size);
}

// A disk that fills up while the pages are written: each write of the run's PDF bytes in turn
// fails once (ENOSPC), the first of a file as well as any later one. Each time the document's end
// is a PrinterFault that says so, nothing is left in the folder, and the document printed again
// gives the file a run without a fault makes, byte for byte.
TEST_F(PdfPrinter, EachWriteOfThePagesFailingOnceIsAFaultAndTheRetryGivesTheSameFile) {
  const Lines report = {std::string(29, ' ') + "SUMMARY REPORT", "", "report line"};
  const Lines letter = {std::string(23, ' ') + "COMPLETE REPORT ORDER", "from:JOHN SMITH"};
  // The file's date of making from the environment, so that two runs give the same bytes.
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  const std::optional<std::string> savedEpoch =
      epoch ? std::optional<std::string>(epoch) : std::nullopt;
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);

  // The run: the report and the letter, each printed again after a fault. Write number
  // `failing` of the run (from 1; 0 for none) fails with ENOSPC.
  struct Run {
    std::string bytes;
    std::vector<std::string> faults, leftBehind;
    int writes = 0;
  };
  const auto run = [&](const std::string& name, int failing) {
    Run out;
    const std::string folder = dir_ + "/" + name, path = folder + "/run.pdf";
    fs::create_directory(folder);
    {
      gWrites = 0;
      gFailingWrite = failing;
      PdfPrinterSink sink(path, kLetter, &WriteFailingOnCue);
      for (const auto& [title, lines] : {std::pair{"summary report", &report},
                                          std::pair{"order letter", &letter}}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
          sink.beginDocument(title);
          for (const std::string& l : *lines) sink.writeLine(l);
          try {
            sink.endDocument();
            break;
          } catch (const PrinterFault& fault) {
            out.faults.push_back(fault.what());
            sink.abandonDocument();
            // Only the pages of the documents before it stay, in their temporary file.
            const auto files = std::distance(fs::directory_iterator(folder), {});
            if (files != (lines == &report ? 0 : 1)) {
              out.leftBehind.push_back(std::string(title) + ": " + std::to_string(files) +
                                       " files in the folder");
            }
          }
        }
      }
      sink.finish();
      EXPECT_EQ(sink.pagesWentTo(), path + " (2 pages)") << name;
    }
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path() != path) out.leftBehind.push_back(e.path());
    }
    out.bytes = ReadFile(path);
    out.writes = gWrites;
    return out;
  };

  const Run good = run("no fault", 0);
  ASSERT_GT(good.writes, 2);
  EXPECT_EQ(PageTexts(dir_ + "/no fault/run.pdf", kLetter),
            (std::vector<Lines>{AsPrinted(report), AsPrinted(letter)}));
  for (int failing = 1; failing <= good.writes; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing) + " of " + std::to_string(good.writes));
    const std::string name = "write " + std::to_string(failing);
    const Run faulty = run(name, failing);
    ASSERT_EQ(faulty.faults.size(), 1u);
    EXPECT_EQ(faulty.faults[0],
              "PDF file " + dir_ + "/" + name +
                  "/run.pdf cannot be written: No space left on device");
    EXPECT_EQ(faulty.leftBehind, std::vector<std::string>{});
    EXPECT_TRUE(faulty.bytes == good.bytes) << "the retried file differs";
  }
  if (savedEpoch) {
    setenv("SOURCE_DATE_EPOCH", savedEpoch->c_str(), 1);
  } else {
    unsetenv("SOURCE_DATE_EPOCH");
  }
}

// A locale compiled here for the test (en_US, whose paper is Letter) and the C locale (A4).
TEST(PaperOfTheLocale, LetterOrA4AsLcPaperSays) {
  EXPECT_STREQ(PaperForSize(210, 297).name, "A4");
  EXPECT_STREQ(PaperForSize(216, 279).name, "Letter");

  const TempFolder locales;
  const std::string dir = locales.path.string();
  ASSERT_EQ(std::system(("localedef -i en_US -f UTF-8 " + dir + "/en_US.UTF-8").c_str()), 0);
  const char* keep[] = {"LC_ALL", "LC_PAPER", "LANG", "LOCPATH"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : keep) {
    const char* v = getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    unsetenv(name);
  }
  setenv("LOCPATH", dir.c_str(), 1);
  setenv("LC_PAPER", "en_US.UTF-8", 1);
  EXPECT_STREQ(PaperFromLocale().name, "Letter");
  setenv("LC_PAPER", "C", 1);
  EXPECT_STREQ(PaperFromLocale().name, "A4");
  setenv("LANG", "en_US.UTF-8", 1);
  unsetenv("LC_PAPER");
  EXPECT_STREQ(PaperFromLocale().name, "Letter");
  setenv("LC_ALL", "C.UTF-8", 1);  // LC_ALL wins over LANG
  EXPECT_STREQ(PaperFromLocale().name, "A4");
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace
}  // namespace holventa

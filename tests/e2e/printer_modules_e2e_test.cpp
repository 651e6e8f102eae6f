// holquest's printer modules: a run loads the libraries of the one printer its target names, and
// nothing of the others (the PDF printer's only once it prints); the modules come from the program's own folder only; a module that cannot
// be loaded stops the program with one line before the terminal is touched.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "testing/machine_needs.h"
#include "testing/private_spooler.h"
#include "testing/test_files.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/whole_run.h"

namespace holventa::e2e {
namespace {

namespace fs = std::filesystem;

using HolquestPrinterModules = DeviceTest;

// What the process has mapped of a file whose path holds `part`: those paths, one a line.
std::string Mapped(pid_t pid, const std::string& part) {
  std::string found;
  std::istringstream maps(ReadFile("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    const size_t at = line.find('/');
    if (at == std::string::npos || line.find(part, at) == std::string::npos) continue;
    const std::string path = line.substr(at) + "\n";
    if (found.find(path) == std::string::npos) found += path;
  }
  return found;
}

// How far into the shared object `file` the pages that the loader maps from it reach: the end of
// its last loadable segment's bytes in the file.
std::uintmax_t MappedFromTheFile(const fs::path& file) {
  const std::string bytes = ReadFile(file);
  Elf64_Ehdr header{};
  if (bytes.size() < sizeof header) return 0;
  std::memcpy(&header, bytes.data(), sizeof header);
  std::uintmax_t end = 0;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    const size_t at = header.e_phoff + i * sizeof ph;
    if (at + sizeof ph > bytes.size()) return 0;
    std::memcpy(&ph, bytes.data() + at, sizeof ph);
    if (ph.p_type == PT_LOAD) end = std::max<std::uintmax_t>(end, ph.p_offset + ph.p_filesz);
  }
  return end;
}

TEST_F(HolquestPrinterModules, ARunLoadsTheLibrariesOfItsOwnPrinterOnly) {
  // The spooler's targets are checked at start: a spooler with the queue, its default.
  PrivateSpooler spooler;
  if (!spooler.started()) return MachineCannot("no private cupsd: " + spooler.whyNot());
  ASSERT_TRUE(spooler.addQueue("Paper"));
  ASSERT_TRUE(spooler.setDefault("Paper"));
  const std::string copy = holquestCopy("installed");
  struct Row {
    const char* name;
    std::string binary;
    std::vector<std::string> args;
    std::string module;               // the module file mapped, or empty for none
    std::vector<std::string> loaded;  // libraries mapped
    std::vector<std::string> notLoaded;
    bool whenPrinting = false;  // module and libraries mapped only once the report has printed
  } rows[] = {
      {"the printer file", HOLQUEST_BINARY, {}, "", {}, {"libcups", "libcairo", "libpango"}},
      {"a PDF file",
       HOLQUEST_BINARY,
       {"--printer=pdf:" + dir_ + "/run.pdf"},
       ModuleFolder(HOLQUEST_BINARY) / "printer_pdf.so",
       {"libcairo", "libpango"},
       {"libcups"},
       true},
      {"the spooler",
       HOLQUEST_BINARY,
       {"--printer=cups:Paper"},
       ModuleFolder(HOLQUEST_BINARY) / "printer_cups.so",
       {"libcups"},
       {"libcairo", "libpango"}},
      {"a copy with its modules, the spooler's default destination",
       copy,
       {"--printer=cups"},
       ModuleFolder(copy) / "printer_cups.so",
       {"libcups"},
       {"libcairo", "libpango"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PtySession s(row.binary, folder(row.name),
                 Launch{row.args, {{"CUPS_SERVER", spooler.server()}}});
    ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
    if (row.whenPrinting) {
      // Until it prints, the run holds nothing of its printer.
      EXPECT_EQ(Mapped(s.pid(), "/printer_"), "");
      for (const std::string& library : row.loaded) EXPECT_EQ(Mapped(s.pid(), "/" + library), "");
      AnswerUpToTheReport(s);
      PrintTheReport(s);
    }
    EXPECT_EQ(Mapped(s.pid(), "/printer_"), row.module.empty() ? "" : row.module + "\n");
    for (const std::string& library : row.loaded) {
      EXPECT_NE(Mapped(s.pid(), "/" + library), "") << library;
    }
    for (const std::string& library : row.notLoaded) {
      EXPECT_EQ(Mapped(s.pid(), "/" + library), "") << library;
    }
    s.type("\x03");
    EXPECT_EQ(s.waitForExit(), 130);
  }
}

// A copy of holquest whose modules' folder lacks the module, or holds one that is broken, of
// another module interface, another printer's, or one whose library is missing. The working folder holds
// good copies of the modules, and LD_LIBRARY_PATH names the build's modules' folder: neither is
// looked at. The program says so in one line on standard error (the loader's own words where it
// refuses) and ends with status 1, with not a byte on the terminal and no drive A: made. A module
// that is not a regular file of root's or the user's is never handed to the loader (a FIFO
// blocked it); one cut short inside what the loader maps crashed it, and is refused all the same.
TEST_F(HolquestPrinterModules, AModuleThatCannotBeLoadedEndsTheProgramBeforeTheTerminal) {
  const fs::path built = ModuleFolder(HOLQUEST_BINARY);
  struct Row {
    std::string name;
    std::string target;
    std::string moduleFrom;    // copied as the module; empty: none, "text": a file of text
    std::string why;           // after the module's path; empty: the module is not installed
    std::uintmax_t cutAt = 0;  // the PDF module cut to this many bytes
  } rows[] = {
      {"no PDF module", "pdf:run.pdf", "", ""},
      {"no spooler module", "cups", "", ""},
      {"not a shared object", "pdf:run.pdf", "text", "invalid ELF header"},
      {"the spooler's module as the PDF module", "pdf:run.pdf", built / "printer_cups.so",
       "this is not the PDF printer's module"},
      {"built for another module interface", "pdf:run.pdf", MODULE_OTHER_INTERFACE,
       "built for module interface 3, not 2"},
      {"a library it needs is missing", "pdf:run.pdf", MODULE_NEEDING_A_LIBRARY,
       "libholventa_needed_library.so: cannot open shared object file: No such file or directory"},
      {"a FIFO", "pdf:run.pdf", "fifo", "it is not a regular file"},
      {"a folder", "pdf:run.pdf", "folder", "it is a folder, not a shared object"},
      {"a symbolic link to a good module", "cups", "link",
       "cannot open shared object file: Too many levels of symbolic links"},
  };
  std::vector<Row> table(std::begin(rows), std::end(rows));
  // Cut short inside the ELF header, in its program headers, and inside the pages the loader maps
  // from the file: at their second page, halfway, and before their last page.
  const std::string crashed = "loading it crashed (Bus error): the file is damaged or cut short";
  const auto page = static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
  const std::uintmax_t mapped = MappedFromTheFile(built / "printer_pdf.so");
  ASSERT_GT(mapped, 3 * page);
  const std::pair<std::uintmax_t, std::string> cuts[] = {
      {10, "file too short"},
      {64, "cannot read file data"},
      {page, crashed},
      {mapped / 2, crashed},
      {(mapped - 1) / page * page, crashed},
  };
  for (const auto& [cut, why] : cuts) {
    table.push_back({"cut at " + std::to_string(cut), "pdf:run.pdf", "cut", why, cut});
  }
  if (::geteuid() == 0) {
    table.push_back({"another user's", "pdf:run.pdf", "nobody's",
                     "it belongs to another user (uid 65534), not to root or you"});
  }
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    const std::string binary = holquestCopy(row.name, false);
    const bool pdf = row.target != "cups";
    const fs::path module = ModuleFolder(binary) / (pdf ? "printer_pdf.so" : "printer_cups.so");
    if (!row.moduleFrom.empty()) {
      fs::create_directories(module.parent_path());
      if (row.moduleFrom == "text") {
        WriteFile(module, std::string(100, '#') + "\nnot a shared object, though named as one\n");
      } else if (row.moduleFrom == "fifo") {
        ASSERT_EQ(::mkfifo(module.c_str(), 0600), 0);
      } else if (row.moduleFrom == "folder") {
        fs::create_directory(module);
      } else if (row.moduleFrom == "link") {
        fs::create_symlink(built / module.filename(), module);
      } else if (row.moduleFrom == "cut") {
        fs::copy_file(built / "printer_pdf.so", module);
        fs::resize_file(module, row.cutAt);
      } else if (row.moduleFrom == "nobody's") {
        fs::copy_file(built / "printer_pdf.so", module);
        ASSERT_EQ(::chown(module.c_str(), 65534, 65534), 0);
      } else {
        fs::copy_file(row.moduleFrom, module);
      }
    }
    const fs::path work = folder(row.name + " work");
    fs::create_directories(work / "lib/holventa/printers");
    for (const auto& good : fs::directory_iterator(built)) {
      fs::copy_file(good.path(), work / good.path().filename());
      fs::copy_file(good.path(), work / "lib/holventa/printers" / good.path().filename());
    }
    Launch launch{{"--printer=" + row.target}, {{"LD_LIBRARY_PATH", built.string()}}};
    launch.stderrFile = dir_ + "/stderr";
    PtySession s(binary, work.string(), launch);
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_EQ(s.output(), "");
    const std::string printer = pdf ? "the PDF printer" : "the print spooler";
    if (row.why.empty()) {
      EXPECT_EQ(ReadFile(launch.stderrFile),
                "holquest: " + printer + " is not installed (no " + module.string() +
                    "): install the package holventa-printer-" + (pdf ? "pdf" : "cups") + "\n");
    } else {
      EXPECT_EQ(ReadFile(launch.stderrFile), "holquest: " + printer +
                                                 "'s module cannot be loaded: " + module.string() +
                                                 ": " + row.why + "\n");
    }
    EXPECT_FALSE(fs::exists(work / "A"));
  }
}

// A PDF module that can no longer be loaded when the run first prints (replaced after the start by
// one of another interface) is a printer that fails, as a printer does: the printer message, and
// nothing printed; the run maps nothing of the module.
TEST_F(HolquestPrinterModules, AModuleThatFailsOnlyWhenPrintingIsAPrinterThatFails) {
  const std::string binary = holquestCopy("replaced");
  const fs::path module = ModuleFolder(binary) / "printer_pdf.so";
  Launch launch{{"--printer=pdf:" + dir_ + "/run.pdf"}, {}};
  launch.stderrFile = dir_ + "/stderr";
  PtySession s(binary, folder("replaced work"), launch);
  ASSERT_TRUE(s.waitForPrompt("Enter your complete name", 10, 44)) << s.screenText();
  fs::copy_file(MODULE_OTHER_INTERFACE, module.string() + ".new");
  fs::rename(module.string() + ".new", module);
  AnswerUpToTheReport(s);
  EXPECT_EQ(Mapped(s.pid(), "/printer_"), "");
  s.type("\r");
  ASSERT_TRUE(s.waitFor("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START")) << s.screenText();
  EXPECT_EQ(Mapped(s.pid(), "/printer_"), "");
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  EXPECT_FALSE(fs::exists(dir_ + "/run.pdf"));
}

}  // namespace
}  // namespace holventa::e2e

#include "devices/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace holventa {
namespace {

const ProgramInfo kQuest{"holquest", "1.2.3", "The questionnaire.", true, "PRINTER.TXT", "A"};
const ProgramInfo kIntro{"holintro", "1.2.3", "The introduction."};

CommandLine Parse(const ProgramInfo& program, std::vector<std::string> args) {
  args.insert(args.begin(), std::string(program.name));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCommandLine(program, static_cast<int>(args.size()), argv.data());
}

TEST(CommandLine, RunsOnTheNamedOrTheDefaultDevices) {
  using Kind = PrinterTarget::Kind;
  struct Row {
    const char* name;
    std::vector<std::string> args;
    Kind printerKind;
    std::string printer, drive;
    bool create;
  } rows[] = {
      {"nothing: the build's defaults, drive A: made", {}, Kind::kPath, "PRINTER.TXT", "A", true},
      {"a file", {"--printer=/tmp/out.txt"}, Kind::kPath, "/tmp/out.txt", "A", true},
      {"value as the next word",
       {"--printer", "/dev/usb/lp0"},
       Kind::kPath,
       "/dev/usb/lp0",
       "A",
       true},
      {"the spooler's default", {"--printer=cups"}, Kind::kSpooler, "", "A", true},
      {"a queue", {"--printer=cups:Office_2"}, Kind::kSpooler, "Office_2", "A", true},
      {"a file named cups", {"--printer=./cups"}, Kind::kPath, "./cups", "A", true},
      {"a file with a colon", {"--printer=out:1.txt"}, Kind::kPath, "out:1.txt", "A", true},
      {"a PDF file", {"--printer=pdf:run.pdf"}, Kind::kPdf, "run.pdf", "A", true},
      {"a PDF file named by its path",
       {"--printer=pdf:/tmp/a b.pdf"},
       Kind::kPdf,
       "/tmp/a b.pdf",
       "A",
       true},
      {"a file named pdf:x", {"--printer=./pdf:x"}, Kind::kPath, "./pdf:x", "A", true},
      {"a named drive is never made",
       {"--drive-a=/media/stick"},
       Kind::kPath,
       "PRINTER.TXT",
       "/media/stick",
       false},
      {"the default's name given is named too",
       {"--drive-a", "A"},
       Kind::kPath,
       "PRINTER.TXT",
       "A",
       false},
      {"both, the last printer wins",
       {"--drive-a=B", "--printer=one", "--printer=cups:Q"},
       Kind::kSpooler,
       "Q",
       "B",
       false},
      {"a unique prefix of an option", {"--print=x"}, Kind::kPath, "x", "A", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine cmd = Parse(kQuest, row.args);
    EXPECT_TRUE(cmd.run);
    EXPECT_EQ(cmd.out + cmd.err, "");
    EXPECT_EQ(cmd.printer.kind, row.printerKind);
    EXPECT_EQ(cmd.printer.value, row.printer);
    EXPECT_EQ(cmd.driveA, row.drive);
    EXPECT_EQ(cmd.createDriveA, row.create);
  }
}

TEST(CommandLine, AnAbsoluteDefaultDriveIsNeverMade) {
  const ProgramInfo mounted{"holquest", "1", "", true, "PRINTER.TXT", "/media/floppy"};
  const CommandLine cmd = Parse(mounted, {});
  EXPECT_TRUE(cmd.run);
  EXPECT_EQ(cmd.driveA, "/media/floppy");
  EXPECT_FALSE(cmd.createDriveA);
}

TEST(CommandLine, AWrongCommandLineSaysWhatIsWrongAndExitsWith2) {
  struct Row {
    const ProgramInfo& program;
    std::vector<std::string> args;
    std::string firstLine;
  } rows[] = {
      {kQuest, {"--colour"}, "holquest: unrecognized option '--colour'"},
      {kQuest, {"--printer"}, "holquest: option '--printer' requires an argument"},
      {kQuest, {"--drive-a"}, "holquest: option '--drive-a' requires an argument"},
      {kQuest, {"--help=me"}, "holquest: option '--help' doesn't allow an argument"},
      {kQuest, {"-p", "x"}, "holquest: invalid option -- 'p'"},
      {kQuest, {"report"}, "holquest: unexpected argument 'report'"},
      {kQuest, {"--printer=x", "--", "--help"}, "holquest: unexpected argument '--help'"},
      {kQuest, {"--printer="}, "holquest: --printer: the printer target is empty"},
      {kQuest,
       {"--printer=cups:"},
       "holquest: --printer: 'cups:' names no queue (write 'cups' for the default destination)"},
      {kQuest,
       {"--printer=cups:my queue"},
       "holquest: --printer: 'my queue' is not the name of a print queue"},
      {kQuest,
       {"--printer=cups:a/b"},
       "holquest: --printer: 'a/b' is not the name of a print queue"},
      {kQuest, {"--printer=pdf:"}, "holquest: --printer: 'pdf:' names no file"},
      {kQuest, {"--drive-a="}, "holquest: --drive-a: no folder named"},
      {kIntro, {"--printer=x"}, "holintro: unrecognized option '--printer=x'"},
      {kIntro, {"--drive-a", "A"}, "holintro: unrecognized option '--drive-a'"},
      {kIntro, {"intro"}, "holintro: unexpected argument 'intro'"},
      // An error before --help is the error.
      {kQuest, {"--bogus", "--help"}, "holquest: unrecognized option '--bogus'"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& a : row.args) line += " " + a;
    SCOPED_TRACE(std::string(row.program.name) + line);
    const CommandLine cmd = Parse(row.program, row.args);
    EXPECT_FALSE(cmd.run);
    EXPECT_EQ(cmd.exitStatus, 2);
    EXPECT_EQ(cmd.out, "");
    EXPECT_EQ(cmd.err, row.firstLine + "\nTry '" + std::string(row.program.name) + " --help'.\n");
  }
}

TEST(CommandLine, HelpAndVersionPrintOnStandardOutputAndExitWith0) {
  struct Row {
    const ProgramInfo& program;
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {kQuest, {"--version"}, "holquest (HOLVENTA) 1.2.3\n"},
      {kIntro, {"--version"}, "holintro (HOLVENTA) 1.2.3\n"},
      {kQuest, {"--help"}, HelpText(kQuest)},
      {kQuest, {"--printer=x", "--help", "--bogus"}, HelpText(kQuest)},
      {kIntro, {"--help"}, HelpText(kIntro)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    const CommandLine cmd = Parse(row.program, row.args);
    EXPECT_FALSE(cmd.run);
    EXPECT_EQ(cmd.exitStatus, 0);
    EXPECT_EQ(cmd.out, row.out);
    EXPECT_EQ(cmd.err, "");
  }
}

// The help lists the options, GNU style, with this build's defaults and where the outputs go.
TEST(CommandLine, HelpTextListsTheOptionsAndTheDefaults) {
  const std::string quest = HelpText(kQuest);
  EXPECT_EQ(quest.substr(0, quest.find('\n')),
            "Usage: holquest [--printer=TARGET] [--drive-a=DIR]");
  for (const char* part :
       {"\n  --printer=TARGET  the printer (default: PRINTER.TXT)\n",
        "\n  --drive-a=DIR     the folder that stands for drive A:",
        "(default: A, created when missing)\n", "\n  --help            show this help and exit\n",
        "\n  --version         show the program's name and version and exit\n",
        "\n  cups:QUEUE        the print spooler's queue QUEUE\n",
        "\n  pdf:FILE          pages in the PDF file FILE, made when the run ends",
        "tells on standard error", "\nSee holquest(1).\n"}) {
    EXPECT_NE(quest.find(part), std::string::npos) << part << "\n" << quest;
  }
  const std::string intro = HelpText(kIntro);
  EXPECT_EQ(intro.find("--printer"), std::string::npos) << intro;
  EXPECT_EQ(intro.find("--drive-a"), std::string::npos) << intro;
  EXPECT_NE(intro.find("\n  --version "), std::string::npos) << intro;
  EXPECT_NE(intro.find("\nSee holintro(1).\n"), std::string::npos) << intro;
}

}  // namespace
}  // namespace holventa

namespace holventa {
namespace {

const ProgramInfo kWeb{"holweb", "1.2.3", "The web server.", false, "", "", true, "127.0.0.1:8080"};

// holquest's display and holweb's address and keeping time.
TEST(CommandLine, TheDisplayAndHolwebsOptions) {
  struct Row {
    const ProgramInfo& program;
    std::vector<std::string> args;
    std::string error;  // empty: the run goes ahead
    int cellsFd = -1;
    std::string address = "";
    int port = 0;
    int keep = kDefaultKeepSeconds;
  } rows[] = {
      {kQuest, {}, ""},
      {kQuest, {"--display=cells:3"}, "", 3},
      {kQuest, {"--display", "cells:17", "--display=terminal"}, ""},
      {kQuest, {"--display=cells:"}, "holquest: --display: 'cells:' is neither terminal nor cells:FD"},
      {kQuest, {"--display=cells:-1"}, "holquest: --display: 'cells:-1' is neither terminal nor cells:FD"},
      {kQuest, {"--display=web"}, "holquest: --display: 'web' is neither terminal nor cells:FD"},
      {kIntro, {"--display=cells:3"}, "holintro: unrecognized option '--display=cells:3'"},
      {kWeb, {}, "", -1, "127.0.0.1", 8080},
      {kWeb, {"--listen=0.0.0.0:80", "--keep=0"}, "", -1, "0.0.0.0", 80, 0},
      {kWeb, {"--listen", "[::1]:8443", "--keep", "60"}, "", -1, "::1", 8443, 60},
      {kWeb, {"--listen=localhost"}, "holweb: --listen: 'localhost' is not ADDR:PORT (such as 127.0.0.1:8080)"},
      {kWeb, {"--listen=:8080"}, "holweb: --listen: ':8080' is not ADDR:PORT (such as 127.0.0.1:8080)"},
      {kWeb, {"--listen=localhost:0"}, "", -1, "localhost", 0},  // any free port
      {kWeb, {"--listen=h:65536"}, "holweb: --listen: 'h:65536' is not ADDR:PORT (such as 127.0.0.1:8080)"},
      {kWeb, {"--keep=1m"}, "holweb: --keep: '1m' is not a number of seconds from 0 to 604800"},
      {kWeb, {"--printer=x"}, "holweb: unrecognized option '--printer=x'"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& a : row.args) line += " " + a;
    SCOPED_TRACE(std::string(row.program.name) + line);
    const CommandLine cmd = Parse(row.program, row.args);
    if (!row.error.empty()) {
      EXPECT_FALSE(cmd.run);
      EXPECT_EQ(cmd.exitStatus, 2);
      EXPECT_EQ(cmd.err, row.error + "\nTry '" + std::string(row.program.name) + " --help'.\n");
      continue;
    }
    ASSERT_TRUE(cmd.run) << cmd.err;
    EXPECT_EQ(cmd.cellsFd, row.cellsFd);
    EXPECT_EQ(cmd.listenAddress, row.address);
    EXPECT_EQ(cmd.listenPort, row.port);
    if (row.program.web) {
      EXPECT_EQ(cmd.keepSeconds, row.keep);
    }
  }
  const std::string help = HelpText(kWeb);
  EXPECT_EQ(help.substr(0, help.find('\n')), "Usage: holweb [--listen=ADDR:PORT] [--keep=SECONDS]");
  EXPECT_NE(help.find("(default: 127.0.0.1:8080)"), std::string::npos) << help;
}

}  // namespace
}  // namespace holventa

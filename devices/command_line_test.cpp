/*
 * Checks how words on a command line become a run with its settings or an answer with its exit
 * status, and how messages and help are worded. Most tests are tables whose rows go through Parse,
 * which builds an argv in memory and calls ParseCommandLine, so no program is started and no
 * output stream is read. That many lines can be parsed in one process rests on OptionScan starting
 * getopt afresh. Printable is tested directly, and the test of PDF targets is the one that makes
 * files, a pipe and a socket.
 */
#include "devices/command_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "testing/test_files.h"

namespace holventa {
namespace {

// The fields are filled by position, so a member put into ProgramInfo before the last one used
// here would shift the values. The relative default drive "A" is what makes createDriveA true when
// no drive is named; spooler and pdf keep their default of true.
const ProgramInfo kQuest{"holquest", "1.2.3", "The questionnaire.", true, "PRINTER.TXT", "A"};
// With devices left false and the defaults empty, this program knows just --help and --version.
const ProgramInfo kIntro{"holintro", "1.2.3", "The introduction."};
// The two last values are spooler and pdf.
const ProgramInfo kQuestWithoutPrinters{
    "holquest", "1.2.3", "The questionnaire.", true, "PRINTER.TXT", "A", false, false};

// Takes the words without the program's name, which is put in front before any pointer is taken,
// because inserting moves the strings. The pointers lead into `args`, which is gone on return;
// that does no harm, as CommandLine keeps its texts in strings of its own. The count passed leaves
// out the closing null, as main's argc does.
CommandLine Parse(const ProgramInfo& program, std::vector<std::string> args) {
  args.insert(args.begin(), std::string(program.name));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCommandLine(program, static_cast<int>(args.size()), argv.data());
}

// Besides the values, the table fixes how a target's kind is told: "cups" and "cups:Office_2" are
// the spooler's, "pdf:run.pdf" is a PDF file, and "./cups", "./pdf:x" and "out:1.txt" are plain
// paths. Of two printers the later one counts, here cups:Q over one.
TEST(CommandLine, RunsOnTheNamedOrTheDefaultDevices) {
  using Kind = PrinterTarget::Kind;
  // `create` is true exactly in the rows that do not give --drive-a, since the default drive is
  // relative. "--drive-a A" names the same folder as the default and still expects false.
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
    // Joined, so that one check shows that a run has nothing to print on either stream.
    EXPECT_EQ(cmd.out + cmd.err, "");
    EXPECT_EQ(cmd.printer.kind, row.printerKind);
    EXPECT_EQ(cmd.printer.value, row.printer);
    EXPECT_EQ(cmd.driveA, row.drive);
    EXPECT_EQ(cmd.createDriveA, row.create);
    EXPECT_FALSE(cmd.check);
  }
  const CommandLine check = Parse(kQuest, {"--check", "--printer=cups"});
  // --check is a run as well: the devices are parsed as usual, and the flag tells the caller to
  // check them and end.
  EXPECT_TRUE(check.run && check.check);
  EXPECT_EQ(check.printer.kind, Kind::kSpooler);
}

// resume and fresh are separate flags, so each run also checks that the other one stayed false.
// Both together are refused, which is a row among the wrong command lines.
TEST(CommandLine, TheJournalOptions) {
  const CommandLine plain = Parse(kQuest, {});
  EXPECT_FALSE(plain.resume || plain.fresh);
  EXPECT_EQ(plain.journal, "");
  const CommandLine resume = Parse(kQuest, {"--resume", "--journal", "/s/j"});
  EXPECT_TRUE(resume.run && resume.resume && !resume.fresh);
  EXPECT_EQ(resume.journal, "/s/j");
  const CommandLine fresh = Parse(kQuest, {"--new"});
  EXPECT_TRUE(fresh.run && fresh.fresh && !fresh.resume);
}

// Again no --drive-a is given, but the default begins with '/', so IsRelative is false and the
// folder must already be there.
TEST(CommandLine, AnAbsoluteDefaultDriveIsNeverMade) {
  const ProgramInfo mounted{"holquest", "1", "", true, "PRINTER.TXT", "/media/floppy"};
  const CommandLine cmd = Parse(mounted, {});
  EXPECT_TRUE(cmd.run);
  EXPECT_EQ(cmd.driveA, "/media/floppy");
  EXPECT_FALSE(cmd.createDriveA);
}

// The rows reach each source of an error: misuse found by getopt, a word left over after the
// options, and the checks made once the scan is over. For --help=me getopt answers '?' with kHelp
// in optopt, which is above 255, so the message names the option without its value; for -p optopt
// is the letter itself. After "--" the word --help is an operand and no longer asks for the help.
TEST(CommandLine, AWrongCommandLineSaysWhatIsWrongAndExitsWith2) {
  struct Row {
    const ProgramInfo& program;
    std::vector<std::string> args;
    // The message up to its line end; the loop adds the pointer to --help, which is the same for
    // both programs but for the name.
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
      {kQuest, {"--journal="}, "holquest: --journal: no file named"},
      {kQuest, {"--resume", "--new"}, "holquest: --resume and --new cannot go together"},
      {kQuest, {"--resume=yes"}, "holquest: option '--resume' doesn't allow an argument"},
      {kIntro, {"--resume"}, "holintro: unrecognized option '--resume'"},
      {kIntro, {"--printer=x"}, "holintro: unrecognized option '--printer=x'"},
      {kIntro, {"--drive-a", "A"}, "holintro: unrecognized option '--drive-a'"},
      {kIntro, {"--check"}, "holintro: unrecognized option '--check'"},
      {kQuest, {"--check=x"}, "holquest: option '--check' doesn't allow an argument"},
      {kIntro, {"intro"}, "holintro: unexpected argument 'intro'"},
      // An error before --help is the error.
      {kQuest, {"--bogus", "--help"}, "holquest: unrecognized option '--bogus'"},
      // A printer this build left out.
      {kQuestWithoutPrinters,
       {"--printer=cups"},
       "holquest: --printer: this build has no print spooler printer (it was built without "
       "libcups)"},
      {kQuestWithoutPrinters,
       {"--printer=cups:Office"},
       "holquest: --printer: this build has no print spooler printer (it was built without "
       "libcups)"},
      {kQuestWithoutPrinters,
       {"--printer=pdf:run.pdf"},
       "holquest: --printer: this build has no PDF printer (it was built without cairo and "
       "pango)"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& a : row.args) line += " " + a;
    // Spells the command line as it would be typed, so that a failure names its row.
    SCOPED_TRACE(std::string(row.program.name) + line);
    const CommandLine cmd = Parse(row.program, row.args);
    EXPECT_FALSE(cmd.run);
    EXPECT_EQ(cmd.exitStatus, 2);
    // Standard output must stay empty, so that a pipe reading it gets no part of an error.
    EXPECT_EQ(cmd.out, "");
    EXPECT_EQ(cmd.err, row.firstLine + "\nTry '" + std::string(row.program.name) + " --help'.\n");
  }
}

// In the row with --bogus the help wins, because --help returns from the scan before --bogus is
// reached. The expected texts come from the functions that ParseCommandLine calls, so these rows
// check only the way there; the wording has tests of its own.
TEST(CommandLine, HelpAndVersionPrintOnStandardOutputAndExitWith0) {
  struct Row {
    const ProgramInfo& program;
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {kQuest, {"--version"}, VersionText(kQuest)},
      {kIntro, {"--version"}, VersionText(kIntro)},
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
            "Usage: holquest [--printer=TARGET] [--drive-a=DIR] [--journal=FILE]");
  // Most parts begin with a line end, so an option is found at the start of its own line and not
  // by a mention in the usage line or in running text. The lines on cups:QUEUE and pdf:FILE come
  // from PrinterTargetForms, not from HelpText itself.
  for (const char* part :
       {"\n  --printer=TARGET  the printer (default: PRINTER.TXT)\n",
        "\n  --drive-a=DIR     the folder that stands for drive A:",
        "(default: A, created when missing)\n",
        "\n  --check           check the printer and drive A:, one line each, and exit\n",
        "\n  --help            show this help and exit\n",
        "\n  --version         show the program's name and version and exit\n",
        "\n  cups:QUEUE        the print spooler's queue QUEUE\n",
        "\n  pdf:FILE          pages in the PDF file FILE, made when the run ends\n"
        "                    (on A4 in the C locale and where LC_PAPER is A4, on US\n"
        "                    Letter in the others)\n",
        "tells on standard\nerror where each of them went", "\nSee holquest(1).\n"}) {
    EXPECT_NE(quest.find(part), std::string::npos) << part << "\n" << quest;
  }
  // A build without the spooler's or the PDF printer lists neither, and still takes a path.
  const std::string plain = HelpText(kQuestWithoutPrinters);
  // The word may stand nowhere in the text, not just outside the list of targets: a help line
  // added for all builds must not mention cups or pdf.
  EXPECT_EQ(plain.find("cups"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("pdf"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\n  PATH  "), std::string::npos) << plain;
  EXPECT_TRUE(Parse(kQuestWithoutPrinters, {"--printer=/dev/usb/lp0"}).run);
  const std::string intro = HelpText(kIntro);
  // Looks for the bare option names, so neither the usage line nor the list may show a device
  // option.
  EXPECT_EQ(intro.find("--printer"), std::string::npos) << intro;
  EXPECT_EQ(intro.find("--drive-a"), std::string::npos) << intro;
  EXPECT_NE(intro.find("\n  --version "), std::string::npos) << intro;
  EXPECT_NE(intro.find("\nSee holintro(1).\n"), std::string::npos) << intro;
}

// Error lines show bytes from outside as text: no byte of them acts on the terminal.
TEST(Printable, ControlsAndBytesThatAreNoCharacterAreShownAsHex) {
  // The bytes of the CSI row are written as two literals because a hex escape takes in every hex
  // digit after it: without the break, the 31 of "31m" would belong to \x9b. C0 AF has the form of
  // a two-byte character but encodes '/' in more bytes than it needs, so both bytes are escaped.
  struct Row {
    const char* name;
    std::string bytes, shown;
  } rows[] = {
      {"plain text", "xterm-256color", "xterm-256color"},
      {"an escape sequence", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"a line end and DEL", "a\nb\x7f", "a\\x0Ab\\x7F"},
      {"UTF-8 letters stay", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"an 8-bit control in UTF-8 (CSI)",
       "\xc2\x9b"
       "31m",
       "\\xC2\\x9B"
       "31m"},
      {"a Latin-1 byte", "caf\xe9", "caf\\xE9"},
      {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"cut short at the end", "\xe2\x82", "\\xE2\\x82"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Printable(row.bytes), row.shown);
  }
  // keepLineEnds lets through the line end alone; the escape byte before it is still shown as hex.
  EXPECT_EQ(Printable("one\ntwo\x1b\n", true), "one\ntwo\\x1B\n");
}

// What option bytes an error line repeats are printable.
TEST(CommandLine, AnOptionsBytesInTheErrorLineArePrintable) {
  // Misuse quotes the word as it was given, and WrongCommandLine passes the whole message through
  // Printable, which turns the byte 1B into \x1B and leaves "[2J" as plain text.
  const CommandLine cmd = Parse(kQuest, {"--\x1b[2Jprinter"});
  EXPECT_EQ(cmd.err, "holquest: unrecognized option '--\\x1B[2Jprinter'\nTry 'holquest --help'.\n");
}

// A pdf: target whose name holds something the pages may not replace is refused at start; a
// regular file, a link (replaced, not followed) and a new name are taken.
TEST(PdfTargetRefusal, OnlyARegularFileOrANewOneTakesThePages) {
  TempFolder at;
  const std::string dir = at.path.string();
  WriteFile(at.path / "old.pdf", "earlier pages");
  // The link leads to a device, which is refused when named directly; an empty answer for the link
  // shows that the link itself is judged and not what it points to.
  std::filesystem::create_symlink("/dev/null", at.path / "link.pdf");
  ASSERT_EQ(::mkfifo((dir + "/fifo.pdf").c_str(), 0600), 0);
  // bind is what creates the socket's name in the folder; nothing listens on it or connects.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir + "/socket.pdf";
  // sun_path is a short fixed array. The address was zeroed and one byte is held back, so the name
  // ends in a zero.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // An empty `why` means that the target is taken. "/later/" does not exist, yet its closing slash
  // alone makes it a folder's name, whereas "/missing/new.pdf" names a file and passes here.
  struct Row {
    std::string file, why;
  } rows[] = {
      {dir + "/new.pdf", ""},
      {dir + "/old.pdf", ""},
      {dir + "/link.pdf", ""},
      {dir + "/missing/new.pdf", ""},  // a folder that is missing is the printer trap
      {"/dev/null", "pdf:/dev/null is a character device, not a file for the pages"},
      {dir + "/fifo.pdf", "pdf:" + dir + "/fifo.pdf is a named pipe, not a file for the pages"},
      {socketPath, "pdf:" + socketPath + " is a socket, not a file for the pages"},
      {dir, "pdf:" + dir + " is a folder, not a file for the pages"},
      {dir + "/later/", "pdf:" + dir + "/later/ names a folder, not a file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(PdfTargetRefusal(ParsePrinterTarget("pdf:" + row.file)), row.why);
  }
  EXPECT_EQ(PdfTargetRefusal(ParsePrinterTarget("/dev/null")), "");  // a printer device
  ::close(sock);
}

// Every line of the help fits a terminal of 80 columns, whichever printers the build has.
TEST(CommandLine, HelpFitsEightyColumns) {
  // The printers a build has change the list of targets, so this one, with the spooler but no PDF,
  // stands beside the builds with both and with neither; kIntro adds the short help of a program
  // without devices.
  const ProgramInfo withSpooler{"holquest", "1", "", true, "PRINTER.TXT", "A", true, false};
  for (const ProgramInfo* program : {&kQuest, &kQuestWithoutPrinters, &withSpooler, &kIntro}) {
    std::istringstream help(HelpText(*program));
    for (std::string line; std::getline(help, line);) {
      // size() counts bytes, which equals columns as long as the help is plain ASCII. getline has
      // already taken the line end off.
      EXPECT_LE(line.size(), 80u) << line;
    }
  }
}

// --version as GNU programs print it: name and version, the notes the program adds (holquest's
// laboratory), the copyright, the licence and the warranty.
TEST(CommandLine, VersionGivesTheCopyrightAndTheLicence) {
  const std::string licence =
      "Copyright (C) 2026 HOLVENTA\n"
      "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  EXPECT_EQ(VersionText(kIntro), "holintro (HOLVENTA) 1.2.3\n" + licence);
  ProgramInfo quest = kQuest;
  quest.versionNotes = "The order letter goes to:\n  LAB\n";
  EXPECT_EQ(VersionText(quest), "holquest (HOLVENTA) 1.2.3\nThe order letter goes to:\n  LAB\n" + licence);
}

// holquest's display: the terminal, or cells over a socket for holweb.
TEST(CommandLine, TheDisplay) {
  // A row without a number expects -1, the terminal. That holds for "cells:17" followed by
  // "terminal" as well, where the later option has to undo the earlier one. "cells:" leaves an
  // empty number and "cells:-1" a sign, and WholeNumber takes neither.
  struct Row {
    const ProgramInfo& program;
    std::vector<std::string> args;
    std::string error;  // empty: the run goes ahead
    int cellsFd = -1;
  } rows[] = {
      {kQuest, {}, ""},
      {kQuest, {"--display=cells:3"}, "", 3},
      {kQuest, {"--display", "cells:17", "--display=terminal"}, ""},
      {kQuest, {"--display=cells:"}, "holquest: --display: 'cells:' is neither terminal nor cells:FD"},
      {kQuest, {"--display=cells:-1"}, "holquest: --display: 'cells:-1' is neither terminal nor cells:FD"},
      {kQuest, {"--display=web"}, "holquest: --display: 'web' is neither terminal nor cells:FD"},
      {kIntro, {"--display=cells:3"}, "holintro: unrecognized option '--display=cells:3'"},
      // holweb's options are holweb's alone.
      {kQuest, {"--listen=0.0.0.0:80"}, "holquest: unrecognized option '--listen=0.0.0.0:80'"},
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
    // An ASSERT ends the test at this row, since the settings of a line that did not run mean
    // nothing; the message shows why it was refused.
    ASSERT_TRUE(cmd.run) << cmd.err;
    EXPECT_EQ(cmd.cellsFd, row.cellsFd);
  }
}

// --drive-a-size: the size of the disk drive A: stands for, in bytes.
TEST(CommandLine, TheDriveASize) {
  // The sizes sit on both sides of the limit: 999999999 has nine digits and is taken, while
  // 1000000000 has ten and is refused by its length alone. "--drive-a-size=" does give a value, an
  // empty one, so the error is about the number and not about a missing argument. The first row
  // expects -1, which keeps "not given" apart from a size of 0.
  struct Row {
    std::vector<std::string> args;
    std::string error;  // empty: the run goes ahead
    long size = -1;
  } rows[] = {
      {{}, ""},
      {{"--drive-a-size=1457664"}, "", 1457664},
      {{"--drive-a-size", "0"}, "", 0},
      {{"--drive-a-size=999999999"}, "", 999999999},
      {{"--drive-a-size=1000000000"},
       "holquest: --drive-a-size: '1000000000' is not a number of bytes from 0 to 999999999"},
      {{"--drive-a-size=1.44MB"},
       "holquest: --drive-a-size: '1.44MB' is not a number of bytes from 0 to 999999999"},
      {{"--drive-a-size=-1"},
       "holquest: --drive-a-size: '-1' is not a number of bytes from 0 to 999999999"},
      {{"--drive-a-size="},
       "holquest: --drive-a-size: '' is not a number of bytes from 0 to 999999999"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& a : row.args) line += " " + a;
    SCOPED_TRACE("holquest" + line);
    const CommandLine cmd = Parse(kQuest, row.args);
    if (!row.error.empty()) {
      EXPECT_FALSE(cmd.run);
      EXPECT_EQ(cmd.exitStatus, 2);
      EXPECT_EQ(cmd.err, row.error + "\nTry 'holquest --help'.\n");
      continue;
    }
    ASSERT_TRUE(cmd.run) << cmd.err;
    EXPECT_EQ(cmd.driveASize, row.size);
  }
  EXPECT_NE(HelpText(kQuest).find("\n  --drive-a-size=BYTES  "), std::string::npos);
  // holintro's table lacks the option, so even a good number ends as a wrong command line.
  EXPECT_EQ(Parse(kIntro, {"--drive-a-size=1"}).exitStatus, 2);
}

}  // namespace
}  // namespace holventa

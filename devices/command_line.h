// The command line of holquest and holintro, in the GNU style (getopt_long): holquest takes
// --printer=TARGET, --drive-a=DIR, --drive-a-size=BYTES and --journal=FILE (or --printer TARGET, ...), --resume, --new
// and --check; both take --help and --version. holweb's options (web/options.h) are made of the
// pieces at the end of this file.
// A wrong command line is one line saying what is wrong and a pointer to --help on
// standard error, exit status 2; --help and --version print on standard output, exit status 0.
// Parsing is pure: the caller prints what it is told and starts the terminal only for a run.
#pragma once

#include <getopt.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/printer_target.h"

namespace holventa {

struct ProgramInfo {
  std::string_view name;     // "holquest"
  std::string_view version;  // "1.0.0"
  std::string_view summary;  // the line under the usage line of --help
  // The devices and their defaults (the build settings); holintro has none.
  bool devices = false;
  std::string_view printerDefault, driveADefault;
  // The printers with libraries of their own that this build has: a target of one it lacks is
  // refused, and --help lists only the others.
  bool spooler = true, pdf = true;
  // Lines --version prints after the version line (holquest: the laboratory orders go to).
  std::string_view versionNotes;
};

struct CommandLine {
  bool run = false;  // false: print `out` and `err`, end with `exitStatus`
  int exitStatus = 0;
  std::string out, err;
  PrinterTarget printer;
  std::string driveA;
  // --drive-a-size=BYTES: the size of the disk drive A: stands for (holweb's floppy), so that
  // the free space shown is at most BYTES less what the folder holds; -1 for the folder's disk.
  long driveASize = -1;
  // --printer and --drive-a were given (a resumed run otherwise takes those of the run that
  // began its journal).
  bool printerNamed = false, driveANamed = false;
  // The build's default folder is created when missing, provided it is a folder of the working
  // directory; a folder named with --drive-a (a USB stick's mount point) never is.
  bool createDriveA = false;
  // --check: the printer and drive A: are checked and said, and the program ends.
  bool check = false;
  // The journal of the interview: --resume goes on with the one kept, --new discards it; the
  // file named with --journal, or empty for the working folder's.
  bool resume = false, fresh = false;
  std::string journal;
  // --display=cells:FD: the screen goes as cells over the socket FD (console/cell_protocol.h);
  // -1 for the terminal.
  int cellsFd = -1;
};

CommandLine ParseCommandLine(const ProgramInfo& program, int argc, char* const argv[]);

// The --help text of `program`, within 80 columns.
std::string HelpText(const ProgramInfo& program);
// The --version text of `program`: its name and version, then the copyright and licence, as GNU
// programs print them.
std::string VersionText(const ProgramInfo& program);

// Prints what a command line that is no run answers (`out` on standard output, `err` on standard
// error) and returns the exit status: 1, with a line saying so, when the answer could not be
// written whole (a full disk, a closed pipe).
int AnswerCommandLine(const ProgramInfo& program, const CommandLine& cmd);
// The same for any program's answer: `err`, then `out`, and `exitStatus` (or 1).
int AnswerCommandLine(std::string_view program, const std::string& out, const std::string& err,
                      int exitStatus);

// Bytes from outside (a TERM value, an option, a path) as a message may show them: every control
// byte, DEL, and every byte that is not part of a well-formed UTF-8 character (or is one of the
// 8-bit controls) as \xHH, so that nothing in an error line acts on the terminal. With
// `keepLineEnds`, line ends stay as they are.
std::string Printable(std::string_view bytes, bool keepLineEnds = false);

// What a wrong command line puts on standard error: "PROGRAM: WHAT" (WHAT as Printable shows it)
// and the pointer to PROGRAM --help.
std::string WrongCommandLine(std::string_view program, std::string_view what);

// A whole decimal number from `low` to `high` (at most 9 digits), nothing else: no sign, no
// space, no unit.
std::optional<long> WholeNumber(std::string_view text, long low, long high);

// The codes of long options begin above those of short ones, so that a misused long option is
// told from an unknown short one.
inline constexpr int kFirstLongOption = 256;

// One GNU-style scan of a command line (getopt_long, its messages left to the caller): --opt=V
// and --opt V, a unique prefix of a long option, options and other words in any order, "--"
// ending the options. `options` ends with an entry of zeros, and its codes are
// kFirstLongOption and up. The scan works on a copy of argv (getopt_long reorders what it is
// given) and starts getopt afresh, so that a test may parse many command lines; getopt keeps
// its place in globals, so one scan goes at a time.
class OptionScan {
 public:
  OptionScan(int argc, char* const argv[], const option* options);
  // The next option's code and its value (nullptr for an option that takes none); ':' or '?'
  // for a misused option, which Misuse says; -1 once the options are over.
  int Next();
  const char* value() const { return value_; }
  // What is wrong with the option that Next() answered ':' or '?' for, as getopt says it
  // ("unrecognized option '--colour'").
  std::string Misuse(int code) const;
  // The first word that is not an option, or nullptr: once Next() gave -1.
  const char* FirstOperand() const;
  // The long name of an option code ("?" for none).
  std::string NameOf(int code) const;

 private:
  int argc_;
  std::vector<char*> args_;
  const option* options_;
  const char* value_ = nullptr;
  // getopt's optopt and the word it was in, for the last ':' or '?'.
  int misused_ = 0;
  std::string misusedWord_;
  const char* operand_ = nullptr;
};

}  // namespace holventa

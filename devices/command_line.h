// The command line of both programs, in the GNU style (getopt_long): holquest takes
// --printer=TARGET, --drive-a=DIR and --journal=FILE (or --printer TARGET, ...), --resume, --new
// and --check; both take --help and --version; holweb takes --listen=ADDR:PORT, --keep=SECONDS
// and its limits, --sessions=DIR, --user=NAME and --instance=NAME.
// A wrong command line is one line saying what is wrong and a pointer to --help on
// standard error, exit status 2; --help and --version print on standard output, exit status 0.
// Parsing is pure: the caller prints what it is told and starts the terminal only for a run.
#pragma once

#include <string>
#include <string_view>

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
  // holweb's options instead: --listen=ADDR:PORT and --keep=SECONDS.
  bool web = false;
  std::string_view listenDefault;
};

struct CommandLine {
  bool run = false;  // false: print `out` and `err`, end with `exitStatus`
  int exitStatus = 0;
  std::string out, err;
  PrinterTarget printer;
  std::string driveA;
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
  // holweb: where it listens, and how long a session's outputs stay after its interview ended.
  std::string listenAddress;
  int listenPort = 0;
  int keepSeconds = 0;
  // holweb's limits (see the defaults below), its sessions' folder ("": its default) and, started
  // as root, the user it runs as ("": none named, and root is refused).
  int idleSeconds = 0, mostInterviews = 0, largestMessage = 0, keyRate = 0;
  std::string sessionsDir, runAsUser;
  // holweb's name among several behind one proxy ("": it is alone), which begins its sessions'
  // names.
  std::string instance;
};

// holweb's default for --keep: a quarter of an hour to take the outputs.
inline constexpr int kDefaultKeepSeconds = 900;
// holweb's limits, for a machine of 2 cores and 24 GiB: half an hour without a key ends an
// interview; 100 interviews at once (each holquest takes a few MiB and waits on a person); a
// page's message of a few characters; 30 keys a second on average (a person types under 10).
inline constexpr int kDefaultIdleSeconds = 1800;
inline constexpr int kDefaultInterviews = 100;
inline constexpr int kDefaultLargestMessage = 4096;
inline constexpr int kDefaultKeyRate = 30;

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

// Bytes from outside (a TERM value, an option, a path) as a message may show them: every control
// byte, DEL, and every byte that is not part of a well-formed UTF-8 character (or is one of the
// 8-bit controls) as \xHH, so that nothing in an error line acts on the terminal. With
// `keepLineEnds`, line ends stay as they are.
std::string Printable(std::string_view bytes, bool keepLineEnds = false);

}  // namespace holventa

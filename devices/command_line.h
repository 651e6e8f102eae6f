// The command line of both programs, in the GNU style (getopt_long): holquest takes
// --printer=TARGET and --drive-a=DIR (or --printer TARGET, --drive-a DIR); both take --help and
// --version; holweb takes --listen=ADDR:PORT and --keep=SECONDS. A wrong command line is one line saying what is wrong and a pointer to --help on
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
  // --display=cells:FD: the screen goes as cells over the socket FD (console/cell_protocol.h);
  // -1 for the terminal.
  int cellsFd = -1;
  // holweb: where it listens, and how long a session's outputs stay after its interview ended.
  std::string listenAddress;
  int listenPort = 0;
  int keepSeconds = 0;
};

// holweb's default for --keep: a quarter of an hour to take the outputs.
inline constexpr int kDefaultKeepSeconds = 900;

CommandLine ParseCommandLine(const ProgramInfo& program, int argc, char* const argv[]);

// The --help text of `program`.
std::string HelpText(const ProgramInfo& program);

}  // namespace holventa

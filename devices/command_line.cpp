#include "devices/command_line.h"

#include <getopt.h>

#include <vector>

namespace holventa {
namespace {

// Option codes above the range of short options, so that getopt's `optopt` tells a misused long
// option from an unknown short one.
enum Code : int { kPrinter = 256, kDriveA, kJournal, kResume, kNew, kHelp, kVersion };

constexpr option kAllOptions[] = {
    {"printer", required_argument, nullptr, kPrinter},
    {"drive-a", required_argument, nullptr, kDriveA},
    {"journal", required_argument, nullptr, kJournal},
    {"resume", no_argument, nullptr, kResume},
    {"new", no_argument, nullptr, kNew},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
constexpr option kCommonOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string NameOf(const option* options, int code) {
  for (; options->name != nullptr; ++options) {
    if (options->val == code) return options->name;
  }
  return "?";
}

bool IsRelative(std::string_view path) {
  return !path.empty() && path.front() != '/';
}

}  // namespace

std::string HelpText(const ProgramInfo& program) {
  const std::string name(program.name);
  std::string out;
  if (program.devices) {
    out += "Usage: " + name + " [--printer=TARGET] [--drive-a=DIR] [--journal=FILE]\n";
    out += "                [--resume | --new]\n";
  } else {
    out += "Usage: " + name + "\n";
  }
  out += std::string(program.summary) + "\n\n";
  if (program.devices) {
    const std::string printer(program.printerDefault), drive(program.driveADefault);
    out += "  --printer=TARGET  the printer (default: " + printer + ")\n";
    out += "  --drive-a=DIR     the folder that stands for drive A:, such as a USB stick's\n";
    out += "                    mount point; a folder named here is never created\n";
    out += "                    (default: " + drive +
           (IsRelative(drive) ? ", created when missing" : "") + ")\n";
    out += "  --resume          go on with the unfinished interview kept in the journal\n";
    out += "  --new             discard the unfinished interview and start afresh\n";
    out += "  --journal=FILE    keep the interview's journal in FILE (default: one for the\n";
    out += "                    working folder in $XDG_STATE_HOME/holventa, ~/.local/state)\n";
  }
  out += "  --help            show this help and exit\n";
  out += "  --version         show the program's name and version and exit\n";
  if (program.devices) {
    out += "\nTARGET is one of:\n";
    out += kPrinterTargetForms;
    out += "\nThe summary report, the order letter and the disk label go to the printer, the\n";
    out += "personal data file to drive A:. When " + name +
           " ends, it tells on standard error\n"
           "where each of them went.\n";
  }
  out += "\nSee " + name + "(1).\n";
  return out;
}

CommandLine ParseCommandLine(const ProgramInfo& program, int argc, char* const argv[]) {
  const std::string name(program.name);
  const option* options = program.devices ? kAllOptions : kCommonOptions;
  CommandLine cmd;
  const auto wrong = [&](const std::string& what) {
    cmd.run = false;
    cmd.exitStatus = 2;
    cmd.err = name + ": " + what + "\nTry '" + name + " --help'.\n";
    return cmd;
  };
  std::string printer(program.printerDefault);
  std::string drive(program.driveADefault);
  bool driveNamed = false;
  bool journalNamed = false;

  // getopt_long reorders the array it is given: it works on a copy.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  optind = 0;  // a fresh scan (glibc), also when a test parses many command lines
  opterr = 0;  // its messages are ours
  for (;;) {
    const int code = getopt_long(argc, args.data(), ":", options, nullptr);
    if (code == -1) break;
    switch (code) {
      case kPrinter:
        printer = optarg;
        break;
      case kDriveA:
        drive = optarg;
        driveNamed = true;
        break;
      case kJournal:
        cmd.journal = optarg;
        journalNamed = true;
        break;
      case kResume:
        cmd.resume = true;
        break;
      case kNew:
        cmd.fresh = true;
        break;
      case kHelp:
        cmd.out = HelpText(program);
        return cmd;
      case kVersion:
        cmd.out = name + " (HOLVENTA) " + std::string(program.version) + "\n";
        return cmd;
      case ':':
        return wrong("option '--" + NameOf(options, optopt) + "' requires an argument");
      default:  // '?'
        if (optopt >= kPrinter) {
          return wrong("option '--" + NameOf(options, optopt) + "' doesn't allow an argument");
        }
        if (optopt != 0) return wrong(std::string("invalid option -- '") + char(optopt) + "'");
        return wrong("unrecognized option '" + std::string(args[optind - 1]) + "'");
    }
  }
  if (optind < argc) return wrong("unexpected argument '" + std::string(args[optind]) + "'");
  if (!program.devices) {
    cmd.run = true;
    return cmd;
  }
  try {
    cmd.printer = ParsePrinterTarget(printer);
  } catch (const BadPrinterTarget& e) {
    return wrong("--printer: " + std::string(e.what()));
  }
  if (drive.empty()) return wrong("--drive-a: no folder named");
  if (cmd.resume && cmd.fresh) return wrong("--resume and --new cannot go together");
  if (journalNamed && cmd.journal.empty()) return wrong("--journal: no file named");
  cmd.driveA = drive;
  cmd.createDriveA = !driveNamed && IsRelative(drive);
  cmd.run = true;
  return cmd;
}

}  // namespace holventa

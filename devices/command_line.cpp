#include "devices/command_line.h"

#include <getopt.h>

#include <optional>
#include <vector>

namespace holventa {
namespace {

// Option codes above the range of short options, so that getopt's `optopt` tells a misused long
// option from an unknown short one.
enum Code : int { kPrinter = 256, kDriveA, kHelp, kVersion, kDisplay, kListen, kKeep };

constexpr option kAllOptions[] = {
    {"printer", required_argument, nullptr, kPrinter},
    {"drive-a", required_argument, nullptr, kDriveA},
    {"display", required_argument, nullptr, kDisplay},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
constexpr option kWebOptions[] = {
    {"listen", required_argument, nullptr, kListen},
    {"keep", required_argument, nullptr, kKeep},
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

// A whole decimal number from `low` to `high`, nothing else.
std::optional<long> WholeNumber(std::string_view text, long low, long high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

std::string HelpText(const ProgramInfo& program) {
  const std::string name(program.name);
  std::string out;
  if (program.web) {
    out += "Usage: " + name + " [--listen=ADDR:PORT] [--keep=SECONDS]\n";
  } else if (program.devices) {
    out += "Usage: " + name + " [--printer=TARGET] [--drive-a=DIR]\n";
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
    out += "  --display=cells:FD  the screen as cells over the socket FD, for holweb\n";
    out += "                    (default: the terminal)\n";
  }
  if (program.web) {
    out += "  --listen=ADDR:PORT  the address and port to serve the page on (default: " +
           std::string(program.listenDefault) + ")\n";
    out += "  --keep=SECONDS    how long a visitor's printed pages and data file stay\n";
    out += "                    after the interview ended (default: " +
           std::to_string(kDefaultKeepSeconds) + ")\n";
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
  const option* options = program.web       ? kWebOptions
                          : program.devices ? kAllOptions
                                            : kCommonOptions;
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
  std::string listen(program.listenDefault);
  cmd.keepSeconds = kDefaultKeepSeconds;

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
      case kDisplay: {
        const std::string_view display = optarg;
        if (display == "terminal") {
          cmd.cellsFd = -1;
        } else if (const auto fd = display.starts_with("cells:")
                                       ? WholeNumber(display.substr(6), 0, 1 << 20)
                                       : std::nullopt) {
          cmd.cellsFd = static_cast<int>(*fd);
        } else {
          return wrong("--display: '" + std::string(display) +
                       "' is neither terminal nor cells:FD");
        }
        break;
      }
      case kListen:
        listen = optarg;
        break;
      case kKeep: {
        const auto seconds = WholeNumber(optarg, 0, 7 * 24 * 3600);
        if (!seconds) {
          return wrong("--keep: '" + std::string(optarg) +
                       "' is not a number of seconds from 0 to 604800");
        }
        cmd.keepSeconds = static_cast<int>(*seconds);
        break;
      }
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
  if (program.web) {
    const size_t colon = listen.rfind(':');
    const auto port =
        colon == std::string::npos ? std::nullopt : WholeNumber(listen.substr(colon + 1), 0, 65535);
    if (!port || colon == 0) {
      return wrong("--listen: '" + listen + "' is not ADDR:PORT (such as 127.0.0.1:8080)");
    }
    std::string address = listen.substr(0, colon);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
      address = address.substr(1, address.size() - 2);  // [::1]:8080
    }
    cmd.listenAddress = address;
    cmd.listenPort = static_cast<int>(*port);
    cmd.run = true;
    return cmd;
  }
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
  cmd.driveA = drive;
  cmd.createDriveA = !driveNamed && IsRelative(drive);
  cmd.run = true;
  return cmd;
}

}  // namespace holventa

/*
 * Turns an argument vector into a CommandLine value and builds the help, version and error texts
 * that go with it. ParseCommandLine picks an option table by the kind of program, lets getopt_long
 * walk a copy of the arguments and stores each value as its option comes up; what depends on
 * several options together is checked after the scan. An error, --help or --version leaves `run`
 * false with the text in `err` or `out`, which AnswerCommandLine prints. The scan goes through
 * getopt's global variables, so two parses must not overlap.
 */
#include "devices/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "build_settings.h"
#include "console/cp437.h"

namespace holventa {
namespace {

// Option codes above the range of short options, so that getopt's `optopt` tells a misused long
// option from an unknown short one.
enum Code : int { kPrinter = 256, kDriveA, kCheck, kJournal, kResume, kNew, kHelp, kVersion, kDisplay, kListen, kKeep,
                 kUser, kSessions, kInterviews, kIdle, kLargestMessage, kKeyRate, kInstance };

// The last field is what getopt_long returns, since the flag pointer before it is null. The row of
// nulls ends the table for getopt_long and for NameOf alike.
constexpr option kAllOptions[] = {
    {"printer", required_argument, nullptr, kPrinter},
    {"drive-a", required_argument, nullptr, kDriveA},
    {"check", no_argument, nullptr, kCheck},
    {"journal", required_argument, nullptr, kJournal},
    {"resume", no_argument, nullptr, kResume},
    {"new", no_argument, nullptr, kNew},
    {"display", required_argument, nullptr, kDisplay},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
constexpr option kWebOptions[] = {
    {"listen", required_argument, nullptr, kListen},
    {"keep", required_argument, nullptr, kKeep},
    {"user", required_argument, nullptr, kUser},
    {"sessions", required_argument, nullptr, kSessions},
    {"interviews", required_argument, nullptr, kInterviews},
    {"idle", required_argument, nullptr, kIdle},
    {"largest-message", required_argument, nullptr, kLargestMessage},
    {"key-rate", required_argument, nullptr, kKeyRate},
    {"instance", required_argument, nullptr, kInstance},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
constexpr option kCommonOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Looks the code up in the table of the running program, so an error shows the full name even when
// a shortened one was typed: --print without a value is reported as --printer.
std::string NameOf(const option* options, int code) {
  for (; options->name != nullptr; ++options) {
    if (options->val == code) return options->name;
  }
  return "?";
}

// An empty path gives false, which also keeps front() from being called on nothing.
bool IsRelative(std::string_view path) {
  return !path.empty() && path.front() != '/';
}

// A whole decimal number from `low` to `high`, nothing else.
std::optional<long> WholeNumber(std::string_view text, long low, long high) {
  // Nine digits keep the value at 999999999 or less, which fits even a 32-bit long, so the loop
  // cannot overflow. Leading zeros count as digits: 007 is 7, but ten digits are refused whatever
  // their value.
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

std::string Printable(std::string_view bytes, bool keepLineEnds) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The parameter is unsigned so that b >> 4 stays within 0 to 15: 0x9B gives the indexes 9 and
  // 11, shown as \x9B.
  const auto escape = [&out](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (keepLineEnds && b == '\n') {
      out += '\n';
      ++i;
      continue;
    }
    // A control byte or DEL gets length 0, which makes `whole` false and sends it to the escape at
    // the end of the loop.
    const size_t length = b >= 0x80 ? Utf8Length(b) : 0;
    bool whole = length >= 2 && i + length <= bytes.size();
    // The mask leaves the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for
    // 4. For C3 A9 this gives 3, and the loop below makes it (3 << 6) | 0x29 = 0xE9.
    char32_t cp = whole ? b & (0x7F >> length) : 0;
    for (size_t k = 1; whole && k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      whole = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The limit of 0xA0 keeps out the controls 0x80 to 0x9F, which are well formed in two bytes:
    // C2 9B decodes to 0x9B and is escaped.
    if (whole && IsUtf8Scalar(cp, length) && cp >= 0xA0) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    // Just this one byte is escaped and the next is looked at afresh, so a good character after a
    // broken lead byte still shows as itself.
    escape(b);
    ++i;
  }
  return out;
}

int AnswerCommandLine(const ProgramInfo& program, const CommandLine& cmd) {
  std::fputs(cmd.err.c_str(), stderr);
  // With nothing to print, standard output is left alone, so a closed one cannot turn the status 2
  // of a wrong command line into 1.
  if (!cmd.out.empty()) {
    // Cleared so that an older error is not reported. The flush matters because fputs may only
    // fill the buffer, and a full disk then shows up when it is emptied; EIO stands in when the
    // failure set no errno.
    errno = 0;
    const bool written = std::fputs(cmd.out.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (!written || std::ferror(stdout)) {
      const int error = errno != 0 ? errno : EIO;
      std::fprintf(stderr, "%s: cannot write to standard output: %s\n",
                   std::string(program.name).c_str(), std::strerror(error));
      return 1;
    }
  }
  return cmd.exitStatus;
}

std::string HelpText(const ProgramInfo& program) {
  const std::string name(program.name);
  std::string out;
  if (program.web) {
    out += "Usage: " + name + " [--listen=ADDR:PORT] [--keep=SECONDS] [--idle=SECONDS]\n";
    out += "              [--interviews=N] [--largest-message=BYTES] [--key-rate=N]\n";
    out += "              [--sessions=DIR] [--user=NAME] [--instance=NAME]\n";
  } else if (program.devices) {
    out += "Usage: " + name + " [--printer=TARGET] [--drive-a=DIR] [--journal=FILE]\n";
    out += "                [--resume | --new | --check]\n";
  } else {
    out += "Usage: " + name + "\n";
  }
  out += std::string(program.summary) + "\n\n";
  if (program.devices) {
    const std::string printer(program.printerDefault), drive(program.driveADefault);
    out += "  --printer=TARGET  the printer (default: " + printer + ")\n";
    out += "  --drive-a=DIR     the folder that stands for drive A:, such as a USB stick's\n";
    out += "                    mount point; a folder named here is never created\n";
    // ParseCommandLine uses the same test for createDriveA, so the two must change together: a
    // default of "A" gets the note, "/media/floppy" does not.
    out += "                    (default: " + drive +
           (IsRelative(drive) ? ", created when missing" : "") + ")\n";
    out += "  --check           check the printer and drive A:, one line each, and exit\n";
    out += "                    (status 0 when both can work now, 1 when one cannot)\n";
    out += "  --resume          go on with the unfinished interview kept in the journal\n";
    out += "  --new             discard the unfinished interview and start afresh\n";
    out += "  --journal=FILE    keep the interview's journal in FILE (default: one for the\n";
    out += "                    working folder in $XDG_STATE_HOME/holventa, ~/.local/state)\n";
    out += "  --display=cells:FD  the screen as cells over the socket FD, for holweb\n";
    out += "                    (default: the terminal)\n";
  }
  if (program.web) {
    out += "  --listen=ADDR:PORT  the address and port to serve the page on (default: " +
           std::string(program.listenDefault) + ")\n";
    out += "  --keep=SECONDS    how long a visitor's printed pages and data file stay\n";
    out += "                    after the interview ended (default: " +
           std::to_string(kDefaultKeepSeconds) + ")\n";
    out += "  --idle=SECONDS    how long an interview may stand without a key before it is\n";
    out += "                    ended (default: " + std::to_string(kDefaultIdleSeconds) + ")\n";
    out += "  --interviews=N    the most interviews at once; past it a visitor is told to\n";
    out += "                    come back later (default: " +
           std::to_string(kDefaultInterviews) + ")\n";
    out += "  --largest-message=BYTES  the largest message a page may send (default: " +
           std::to_string(kDefaultLargestMessage) + ")\n";
    out += "  --key-rate=N      the most keys a second a page may send, on average; a page\n";
    out += "                    that sends more has its interview ended (default: " +
           std::to_string(kDefaultKeyRate) + ")\n";
    out += "  --sessions=DIR    the folder of this holweb's sessions (default:\n";
    out += "                    $XDG_RUNTIME_DIR/holweb-PORT, or $TMPDIR/holweb-UID-PORT)\n";
    out += "  --user=NAME       started as root, listen and then run as the user NAME\n";
    out += "  --instance=NAME   this holweb's name among several behind one proxy (1 to 16\n";
    out += "                    lowercase letters and digits): its sessions' names begin\n";
    out += "                    with NAME. so that the proxy sends a page back to it\n";
  }
  out += "  --help            show this help and exit\n";
  out += "  --version         show the program's name and version and exit\n";
  if (program.devices) {
    out += "\nTARGET is one of:\n";
    out += PrinterTargetForms(program.spooler, program.pdf);
    out += "\nThe summary report, the order letter and the disk label go to the printer, the\n";
    out += "personal data file to drive A:. When " + name + " ends, it tells on standard\n";
    out += "error where each of them went.\n";
  }
  out += "\nSee " + name + "(1).\n";
  return out;
}

std::string VersionText(const ProgramInfo& program) {
  return std::string(program.name) + " (HOLVENTA) " + std::string(program.version) + "\n" +
         std::string(program.versionNotes) + "Copyright (C) " + settings::kCopyright +
         "\n"
         "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

CommandLine ParseCommandLine(const ProgramInfo& program, int argc, char* const argv[]) {
  const std::string name(program.name);
  // `web` is looked at first, here and after the scan, so it wins over `devices`.
  const option* options = program.web       ? kWebOptions
                          : program.devices ? kAllOptions
                                            : kCommonOptions;
  CommandLine cmd;
  // Ends the parse: its result is returned at once. Options already stored stay in `cmd`, so a
  // caller must look at `run` first. Printable turns a line end inside an argument into \x0A,
  // which keeps the message on one line.
  const auto wrong = [&](const std::string& what) {
    cmd.run = false;
    cmd.exitStatus = 2;
    cmd.err = name + ": " + Printable(what) + "\nTry '" + name + " --help'.\n";
    return cmd;
  };
  // Kept as text until the scan is over, so a later --printer replaces an earlier one and only the
  // last is parsed.
  std::string printer(program.printerDefault);
  std::string drive(program.driveADefault);
  // The flags tell a value that was given from a default: --drive-a=A counts as named even when
  // the default is A, and --journal= is an error while no --journal is fine.
  bool driveNamed = false;
  bool journalNamed = false;
  std::string listen(program.listenDefault);
  cmd.keepSeconds = kDefaultKeepSeconds;
  cmd.idleSeconds = kDefaultIdleSeconds;
  cmd.mostInterviews = kDefaultInterviews;
  cmd.largestMessage = kDefaultLargestMessage;
  cmd.keyRate = kDefaultKeyRate;

  // getopt_long reorders the array it is given: it works on a copy.
  std::vector<char*> args(argv, argv + argc);
  // getopt expects a null pointer at argv[argc]; argc itself does not count it.
  args.push_back(nullptr);
  optind = 0;  // a fresh scan (glibc), also when a test parses many command lines
  opterr = 0;  // its messages are ours
  for (;;) {
    // The option string names no short option, so each one is invalid. Its colon makes a missing
    // argument come back as ':' instead of '?'.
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
      case kCheck:
        cmd.check = true;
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
      case kDisplay: {
        const std::string_view display = optarg;
        if (display == "terminal") {
          // The condition asks whether there is a number, not whether it differs from zero, so
          // cells:0 is taken.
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
        // The upper limit is 604800, which the message below spells out by hand: change both
        // together.
        const auto seconds = WholeNumber(optarg, 0, 7 * 24 * 3600);
        if (!seconds) {
          return wrong("--keep: '" + std::string(optarg) +
                       "' is not a number of seconds from 0 to 604800");
        }
        cmd.keepSeconds = static_cast<int>(*seconds);
        break;
      }
      case kIdle:
      case kInterviews:
      case kLargestMessage:
      case kKeyRate: {
        struct Range {
          long low, high;
          const char* what;
          int CommandLine::*field;
        };
        // The last branch stands for kKeyRate without testing for it, so a case label added above
        // needs a branch of its own here, or its value would land in keyRate. Each upper limit
        // must fit an int because of the cast below.
        const Range range = code == kIdle ? Range{1, 7 * 24 * 3600, "a number of seconds", &CommandLine::idleSeconds}
                            : code == kInterviews ? Range{1, 100000, "a number of interviews", &CommandLine::mostInterviews}
                            : code == kLargestMessage ? Range{64, 1 << 24, "a number of bytes", &CommandLine::largestMessage}
                                                      : Range{1, 100000, "a number of keys", &CommandLine::keyRate};
        const auto value = WholeNumber(optarg, range.low, range.high);
        if (!value) {
          return wrong("--" + NameOf(options, code) + ": '" + std::string(optarg) + "' is not " +
                       range.what + " from " + std::to_string(range.low) + " to " +
                       std::to_string(range.high));
        }
        cmd.*range.field = static_cast<int>(*value);
        break;
      }
      case kUser:
        if (*optarg == '\0') return wrong("--user: the name of a user is needed");
        cmd.runAsUser = optarg;
        break;
      case kInstance: {
        // The name goes into addresses and headers that a proxy matches: plain characters only.
        const std::string_view instance = optarg;
        // find_first_not_of finds nothing in an empty string either, hence the separate test.
        const bool plain = !instance.empty() && instance.size() <= 16 &&
                           instance.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") ==
                               std::string_view::npos;
        if (!plain) {
          return wrong("--instance: '" + std::string(instance) +
                       "' is not 1 to 16 lowercase letters and digits");
        }
        cmd.instance = instance;
        break;
      }
      case kSessions:
        if (*optarg != '/') return wrong("--sessions: '" + std::string(optarg) + "' is not an absolute path");
        cmd.sessionsDir = optarg;
        break;
      // Returns in the middle of the scan: an error before --help is reported, one after it is not
      // reached.
      case kHelp:
        cmd.out = HelpText(program);
        return cmd;
      case kVersion:
        cmd.out = VersionText(program);
        return cmd;
      case ':':
        return wrong("option '--" + NameOf(options, optopt) + "' requires an argument");
      default:  // '?'
        // kPrinter has to stay the lowest long option code, since this comparison rests on it.
        if (optopt >= kPrinter) {
          return wrong("option '--" + NameOf(options, optopt) + "' doesn't allow an argument");
        }
        if (optopt != 0) return wrong(std::string("invalid option -- '") + char(optopt) + "'");
        // With optopt 0 there is no code to name, so the word itself is shown; optind has already
        // moved past it.
        return wrong("unrecognized option '" + std::string(args[optind - 1]) + "'");
    }
  }
  // getopt_long moves words that are no options to the end of `args`, so from optind on only
  // operands are left, among them whatever follows "--".
  if (optind < argc) return wrong("unexpected argument '" + std::string(args[optind]) + "'");
  if (program.web) {
    // The last colon separates the port, because an IPv6 address has colons too: "[::1]:8443"
    // splits into "[::1]" and 8443, and the brackets are then taken off.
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
    // A malformed target is thrown as an exception and becomes an ordinary usage error here. A
    // well-formed one may still name a printer this build lacks, which the next two checks refuse.
    cmd.printer = ParsePrinterTarget(printer);
  } catch (const BadPrinterTarget& e) {
    return wrong("--printer: " + std::string(e.what()));
  }
  if (cmd.printer.kind == PrinterTarget::Kind::kSpooler && !program.spooler) {
    return wrong("--printer: this build has no print spooler printer (it was built without libcups)");
  }
  if (cmd.printer.kind == PrinterTarget::Kind::kPdf && !program.pdf) {
    return wrong("--printer: this build has no PDF printer (it was built without cairo and pango)");
  }
  if (drive.empty()) return wrong("--drive-a: no folder named");
  // Checked after the scan, so the order of the two options makes no difference.
  if (cmd.resume && cmd.fresh) return wrong("--resume and --new cannot go together");
  if (journalNamed && cmd.journal.empty()) return wrong("--journal: no file named");
  cmd.driveA = drive;
  cmd.createDriveA = !driveNamed && IsRelative(drive);
  cmd.run = true;
  return cmd;
}

}  // namespace holventa

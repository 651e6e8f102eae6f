/*
 * Turns a program's argv into a CommandLine that either says run or holds the text and status to
 * end with, and builds and prints those texts. ParseCommandLine draws option codes from an
 * OptionScan in a loop; help, version and misuse return from inside it, while the printer target
 * and the options that exclude each other are checked after it. The scan rests on getopt's
 * globals, so each Next() has to be made use of before the following one, and the operand is known
 * only after -1.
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

// The codes count up from 256, above what one byte can hold, which lets Misuse tell a long
// option's code in optopt from a short option's letter.
enum Code : int {
  kPrinter = kFirstLongOption, kDriveA, kDriveASize, kCheck, kJournal, kResume, kNew, kHelp, kVersion, kDisplay
};

// The entry of zeros ends the table for getopt_long and for NameOf. A null flag pointer makes
// getopt_long return the code itself. A new name can make a prefix ambiguous; --drive-a still
// works beside --drive-a-size because an exact match wins.
constexpr option kAllOptions[] = {
    {"printer", required_argument, nullptr, kPrinter},
    {"drive-a", required_argument, nullptr, kDriveA},
    {"drive-a-size", required_argument, nullptr, kDriveASize},
    {"check", no_argument, nullptr, kCheck},
    {"journal", required_argument, nullptr, kJournal},
    {"resume", no_argument, nullptr, kResume},
    {"new", no_argument, nullptr, kNew},
    {"display", required_argument, nullptr, kDisplay},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// With this table getopt itself turns the device options down as unrecognized, so ParseCommandLine
// needs no check for them.
constexpr option kCommonOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

bool IsRelative(std::string_view path) {
  return !path.empty() && path.front() != '/';
}

}  // namespace

// Nine digits reach at most 999999999, which fits even a 32-bit long, so the sum needs no overflow
// check. The length counts leading zeros too: ten characters are refused whatever their value.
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

std::string WrongCommandLine(std::string_view program, std::string_view what) {
  const std::string name(program);
  return name + ": " + Printable(what) + "\nTry '" + name + " --help'.\n";
}

// Only the pointers are copied: the strings of argv must outlive the scan, since value() and
// FirstOperand() point into them.
OptionScan::OptionScan(int argc, char* const argv[], const option* options)
    : argc_(argc), args_(argv, argv + argc), options_(options) {
  // The copied range stops before argv's closing null, so it is put back: getopt expects
  // args_[argc_] to be null.
  args_.push_back(nullptr);
  optind = 0;  // a fresh scan (glibc)
  opterr = 0;  // its messages are the caller's
}

int OptionScan::Next() {
  // The short option string is a lone ':', so no short option exists and a missing argument comes
  // back as ':' instead of '?'.
  const int code = getopt_long(argc_, args_.data(), ":", options_, nullptr);
  value_ = code == -1 ? nullptr : optarg;
  if (code == ':' || code == '?') {
    misused_ = optopt;
    // For an unknown long option getopt has already stepped past the word, so it stands at optind
    // - 1. Misuse quotes it only when optopt is 0.
    misusedWord_ = args_[optind - 1];
  } else if (code == -1) {
    // getopt_long moves operands behind the options as it scans, so at -1 optind stands at the
    // first one.
    operand_ = optind < argc_ ? args_[optind] : nullptr;
  }
  return code;
}

// The order of the tests matters, as optopt holds a long option's code for ':' too. After that, a
// code from 256 up is a long option given a value it does not take (--help=me), another nonzero
// value is a short option's letter (-p), and 0 is a long name that is unknown or ambiguous.
std::string OptionScan::Misuse(int code) const {
  if (code == ':') return "option '--" + NameOf(misused_) + "' requires an argument";
  if (misused_ >= kFirstLongOption) {
    return "option '--" + NameOf(misused_) + "' doesn't allow an argument";
  }
  if (misused_ != 0) return std::string("invalid option -- '") + char(misused_) + "'";
  return "unrecognized option '" + misusedWord_ + "'";
}

const char* OptionScan::FirstOperand() const {
  return operand_;
}

// Gives the full name even when a prefix was typed: --print without a value is reported as
// '--printer'.
std::string OptionScan::NameOf(int code) const {
  for (const option* o = options_; o->name != nullptr; ++o) {
    if (o->val == code) return o->name;
  }
  return "?";
}

// A character is copied whole or not at all. When decoding fails only the first byte is escaped
// and the next one is judged afresh, so E2 82 at the end gives \xE2\x82.
std::string Printable(std::string_view bytes, bool keepLineEnds) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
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
    const size_t length = b >= 0x80 ? Utf8Length(b) : 0;
    bool whole = length >= 2 && i + length <= bytes.size();
    // The mask keeps the lead byte's value bits. For C3 A9 the length is 2, C3 & 1F is 3, and 3 <<
    // 6 | 29 gives E9.
    char32_t cp = whole ? b & (0x7F >> length) : 0;
    for (size_t k = 1; whole && k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      whole = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The bound A0 keeps out the controls 80 to 9F: C2 9B is well formed but decodes to 9B, so
    // both bytes are escaped.
    if (whole && IsUtf8Scalar(cp, length) && cp >= 0xA0) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    escape(b);
    ++i;
  }
  return out;
}

int AnswerCommandLine(std::string_view program, const std::string& out, const std::string& err,
                      int exitStatus) {
  std::fputs(err.c_str(), stderr);
  if (!out.empty()) {
    // A successful call need not clear errno, so a value left from earlier could be named as the
    // cause.
    errno = 0;
    // The flush brings out a failure such as a full disk while the exit status can still tell of
    // it.
    const bool written = std::fputs(out.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (!written || std::ferror(stdout)) {
      const int error = errno != 0 ? errno : EIO;
      std::fprintf(stderr, "%s: cannot write to standard output: %s\n",
                   std::string(program).c_str(), std::strerror(error));
      return 1;
    }
  }
  return exitStatus;
}

int AnswerCommandLine(const ProgramInfo& program, const CommandLine& cmd) {
  return AnswerCommandLine(program.name, cmd.out, cmd.err, cmd.exitStatus);
}

std::string HelpText(const ProgramInfo& program) {
  const std::string name(program.name);
  std::string out;
  if (program.devices) {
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
    // The same IsRelative test sets createDriveA in ParseCommandLine; the two must change
    // together.
    out += "                    (default: " + drive +
           (IsRelative(drive) ? ", created when missing" : "") + ")\n";
    out += "  --drive-a-size=BYTES  the size of drive A:'s disk: the free space shown is\n";
    out += "                    at most BYTES less what the folder holds (such as 1457664,\n";
    out += "                    a 1.44 MB floppy; default: the folder's disk's free space)\n";
    out += "  --check           check the printer and drive A:, one line each, and exit\n";
    out += "                    (status 0 when both can work now, 1 when one cannot)\n";
    out += "  --resume          go on with the unfinished interview kept in the journal\n";
    out += "  --new             discard the unfinished interview and start afresh\n";
    out += "  --journal=FILE    keep the interview's journal in FILE (default: one for the\n";
    out += "                    working folder in $XDG_STATE_HOME/holventa, ~/.local/state)\n";
    out += "  --display=cells:FD  the screen as cells over the socket FD, for holweb\n";
    out += "                    (default: the terminal)\n";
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

// versionNotes goes in as it stands, so it must bring its own line end.
std::string VersionText(const ProgramInfo& program) {
  return std::string(program.name) + " (HOLVENTA) " + std::string(program.version) + "\n" +
         std::string(program.versionNotes) + "Copyright (C) " + settings::kCopyright +
         "\n"
         "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The first misuse, --help or --version met in the scan decides: "--printer=x --help --bogus"
// gives the help, "--bogus --help" the error.
CommandLine ParseCommandLine(const ProgramInfo& program, int argc, char* const argv[]) {
  CommandLine cmd;
  const auto wrong = [&](const std::string& what) {
    cmd.run = false;
    cmd.exitStatus = 2;
    cmd.err = WrongCommandLine(program.name, what);
    return cmd;
  };
  std::string printer(program.printerDefault);
  std::string drive(program.driveADefault);
  // Kept apart from the value, because naming the default itself (--drive-a A) must still turn its
  // creation off.
  bool driveNamed = false;
  bool journalNamed = false;

  OptionScan scan(argc, argv, program.devices ? kAllOptions : kCommonOptions);
  for (int code; (code = scan.Next()) != -1;) {
    // Not null where it is used: those options require an argument, and one without it comes back
    // as ':'.
    const char* const value = scan.value();
    switch (code) {
      case kPrinter:
        printer = value;
        cmd.printerNamed = true;
        break;
      case kDriveA:
        drive = value;
        driveNamed = true;
        break;
      case kDriveASize: {
        // The test below asks whether a number was read, so 0 passes; -1 stays free to mean the
        // folder's own disk.
        const auto size = WholeNumber(value, 0, 999999999);
        if (!size) {
          return wrong("--drive-a-size: '" + std::string(value) +
                       "' is not a number of bytes from 0 to 999999999");
        }
        cmd.driveASize = *size;
        break;
      }
      case kCheck:
        cmd.check = true;
        break;
      case kJournal:
        cmd.journal = value;
        journalNamed = true;
        break;
      case kResume:
        cmd.resume = true;
        break;
      case kNew:
        cmd.fresh = true;
        break;
      case kDisplay: {
        const std::string_view display = value;
        if (display == "terminal") {
          // Set again, so that a later --display=terminal undoes an earlier cells:17.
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
      case kHelp:
        cmd.out = HelpText(program);
        return cmd;
      case kVersion:
        cmd.out = VersionText(program);
        return cmd;
      default:  // ':' or '?'
        return wrong(scan.Misuse(code));
    }
  }
  if (const char* operand = scan.FirstOperand()) {
    return wrong("unexpected argument '" + std::string(operand) + "'");
  }
  // This must come before the target is parsed: a program without devices may have an empty
  // printer default, which ParsePrinterTarget refuses.
  if (!program.devices) {
    cmd.run = true;
    return cmd;
  }
  // Done after the loop, so only the last --printer is judged, and the build's default goes
  // through the same checks.
  try {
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
  if (cmd.resume && cmd.fresh) return wrong("--resume and --new cannot go together");
  if (journalNamed && cmd.journal.empty()) return wrong("--journal: no file named");
  cmd.driveA = drive;
  cmd.createDriveA = !driveNamed && IsRelative(drive);
  cmd.driveANamed = driveNamed;
  cmd.run = true;
  return cmd;
}

}  // namespace holventa

/*
 * Turns holweb's command line into an Options value that main acts on, or into a text to print and
 * an exit status. ParseOptions drives the scan: a code found in kNumbers is checked and stored
 * through its table row, and the other codes go through a switch, where small helpers put host
 * names and addresses into one comparable form. The first fault ends the parse, as do --help and
 * --version. The listen address is taken apart only after the scan, and run becomes true at the
 * very end, so no earlier return lets main go on to serve.
 */
#include "web/options.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string_view>

#include "build_settings.h"
#include "devices/command_line.h"

namespace holventa::web {
namespace {

// The help text prints the summary as it stands, so its line breaks are set by hand; the last line
// has none, because HelpText adds it.
const ProgramInfo kHolweb{
    .name = "holweb",
    .version = settings::kVersion,
    .summary = "Serves the HOLVENTA questionnaire to web browsers: each visitor answers an\n"
               "interview of their own, run by holquest, and takes the printed pages and the\n"
               "data file."};

// Numbered on from kFirstLongOption. A new code needs a row in kOptions and either a row in
// kNumbers or a case in ParseOptions; with neither it would reach the switch's default and be
// refused as a misuse.
enum Code : int {
  kListen = kFirstLongOption, kKeep, kUser, kSessions, kInterviews, kIdle, kLargestMessage,
  kKeyRate, kInstance, kServerName, kConnections, kPerAddress, kTrustedProxy, kKeepUnfinished,
  kTestClock, kDeliver, kOutbox, kHelp, kVersion
};

// The null third field makes getopt_long return the code in the fourth. The row of zeros marks the
// table's end and must stay last.
constexpr option kOptions[] = {
    {"listen", required_argument, nullptr, kListen},
    {"keep", required_argument, nullptr, kKeep},
    {"user", required_argument, nullptr, kUser},
    {"sessions", required_argument, nullptr, kSessions},
    {"interviews", required_argument, nullptr, kInterviews},
    {"idle", required_argument, nullptr, kIdle},
    {"largest-message", required_argument, nullptr, kLargestMessage},
    {"key-rate", required_argument, nullptr, kKeyRate},
    {"instance", required_argument, nullptr, kInstance},
    {"server-name", required_argument, nullptr, kServerName},
    {"connections", required_argument, nullptr, kConnections},
    {"per-address", required_argument, nullptr, kPerAddress},
    {"trusted-proxy", required_argument, nullptr, kTrustedProxy},
    {"keep-unfinished", required_argument, nullptr, kKeepUnfinished},
    {"test-clock", required_argument, nullptr, kTestClock},
    {"deliver", required_argument, nullptr, kDeliver},
    {"outbox", required_argument, nullptr, kOutbox},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The options that take a whole number, each within its range.
struct Number {
  // The code is what ties a row here to its row in kOptions.
  int code;
  long low, high;
  // Completes the refusal, so it has to read well after "is not": --keep=x gives "'x' is not a
  // number of seconds from 0 to 604800".
  const char* what;
  // Which member of Options takes the number; this lets one branch of ParseOptions store every
  // numeric option. The member must be an int.
  int Options::*field;
};
// In seconds: 7 * 24 * 3600 = 604800.
constexpr long kWeek = 7 * 24 * 3600;
// Every upper bound must fit an int, since ParseOptions narrows the checked value to one; the
// largest here is 1 << 24 = 16777216, and 13 weeks are 7862400. Zero is let in only where it has a
// meaning of its own, such as no limit for --per-address.
constexpr Number kNumbers[] = {
    {kKeep, 0, kWeek, "a number of seconds", &Options::keepSeconds},
    {kKeepUnfinished, 0, 13 * kWeek, "a number of seconds", &Options::keepUnfinishedSeconds},
    {kIdle, 1, kWeek, "a number of seconds", &Options::idleSeconds},
    {kInterviews, 1, 100000, "a number of interviews", &Options::mostInterviews},
    {kLargestMessage, 64, 1 << 24, "a number of bytes", &Options::largestMessage},
    {kKeyRate, 1, 100000, "a number of keys", &Options::keyRate},
    {kConnections, 1, 1000000, "a number of connections", &Options::mostConnections},
    {kPerAddress, 0, 100000, "a number of interviews", &Options::newPerAddress},
};

// Null means that the code is not a numeric option, which sends ParseOptions on to its switch; the
// scan's own ':' and '?' take that way too.
const Number* NumberOption(int code) {
  for (const Number& number : kNumbers) {
    if (number.code == code) return &number;
  }
  return nullptr;
}

// A host name as a browser's Host header gives it, in lower case: letters, digits, '-' and '.'.
std::optional<std::string> HostName(std::string_view text) {
  // 253 characters is the longest a DNS name can be in its written form.
  if (text.empty() || text.size() > 253) return std::nullopt;
  std::string name;
  for (const char ch : text) {
    if (ch >= 'A' && ch <= 'Z') {
      name += static_cast<char>(ch - 'A' + 'a');
    } else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.') {
      name += ch;
    } else {
      // One character outside the set refuses the whole name, so "forms.example:8080" fails at its
      // colon: a name is given without a port. "Forms.Example" passes and becomes "forms.example".
      return std::nullopt;
    }
  }
  return name;
}

// A numeric IPv4 or IPv6 address in the one form a connection's peer address is written in.
std::optional<std::string> NumericAddress(const char* text) {
  // Reading the text into bytes and writing it out again drops the differences in spelling:
  // "2001:DB8:0:0:0:0:0:1" comes back as "2001:db8::1". Without this, a plain string comparison
  // would miss an address written another way.
  in6_addr bytes{};  // room for either family's
  char shown[INET6_ADDRSTRLEN];
  // No text is valid in both families, so the order does not matter. Host names, brackets, ports
  // and prefix lengths fail in both and give nullopt.
  for (const int family : {AF_INET, AF_INET6}) {
    if (inet_pton(family, text, &bytes) == 1 &&
        inet_ntop(family, &bytes, shown, sizeof shown) != nullptr) {
      return std::string(shown);
    }
  }
  return std::nullopt;
}

}  // namespace

// The defaults are put in from the constants, so a changed constant shows here by itself; the
// ranges in kNumbers are not printed. --test-clock is accepted by ParseOptions but not listed.
std::string HelpText() {
  const auto number = [](int value) { return std::to_string(value); };
  std::string out;
  out += "Usage: holweb [--listen=ADDR:PORT] [--keep=SECONDS] [--idle=SECONDS]\n";
  out += "              [--keep-unfinished=SECONDS]\n";
  out += "              [--interviews=N] [--largest-message=BYTES] [--key-rate=N]\n";
  out += "              [--sessions=DIR] [--user=NAME] [--instance=NAME]\n";
  out += "              [--server-name=NAME]... [--connections=N] [--per-address=N]\n";
  out += "              [--trusted-proxy=ADDR]... [--deliver=STORE] [--outbox=DIR]\n";
  out += std::string(kHolweb.summary) + "\n\n";
  out += "  --listen=ADDR:PORT  the address and port to serve the page on\n";
  out += "                    (default: " + std::string(kDefaultListen) + ")\n";
  out += "  --keep=SECONDS    how long a visitor's printed pages and data file stay\n";
  out += "                    after the interview ended (default: " +
         number(kDefaultKeepSeconds) + ")\n";
  out += "  --idle=SECONDS    how long an interview may stand without a key; then it is\n";
  out += "                    put aside for its return code, or ended when nothing was\n";
  out += "                    answered yet (default: " + number(kDefaultIdleSeconds) + ")\n";
  out += "  --keep-unfinished=SECONDS  how long an interview left unfinished is kept\n";
  out += "                    for its return code after its last key, with no holquest\n";
  out += "                    running; 0 ends it at --idle (default: " +
         number(kDefaultKeepUnfinishedSeconds) + ")\n";
  out += "  --interviews=N    the most interviews at once; past it a visitor is told to\n";
  out += "                    come back later (default: " + number(kDefaultInterviews) + ")\n";
  out += "  --largest-message=BYTES  the largest message a page may send (default: " +
         number(kDefaultLargestMessage) + ")\n";
  out += "  --key-rate=N      the most keys a second a page may send, on average; a page\n";
  out += "                    that sends more has its interview ended (default: " +
         number(kDefaultKeyRate) + ")\n";
  out += "  --sessions=DIR    the folder of this holweb's sessions (default:\n";
  out += "                    $XDG_RUNTIME_DIR/holweb-PORT, or $TMPDIR/holweb-UID-PORT)\n";
  out += "  --user=NAME       started as root, listen and then run as the user NAME\n";
  out += "  --instance=NAME   this holweb's name among several behind one proxy (1 to 16\n";
  out += "                    lowercase letters and digits): its sessions' names begin\n";
  out += "                    with NAME. so that the proxy sends a page back to it\n";
  out += "  --server-name=NAME  a host name the pages are served under, besides the listen\n";
  out += "                    address and localhost; may be given again (default: none)\n";
  out += "  --connections=N   the most HTTP connections at once (default: " +
         number(kDefaultConnections) + ")\n";
  out += "  --per-address=N   the most new interviews a minute from one client address;\n";
  out += "                    0 for no limit (default: " + number(kDefaultPerAddress) + ")\n";
  out += "  --trusted-proxy=ADDR  the numeric IP address of a proxy in front, whose\n";
  out += "                    X-Real-IP header names the client; may be given again\n";
  out += "                    (default: none)\n";
  out += "  --deliver=STORE   offer each visitor to send the order to the laboratory's\n";
  out += "                    store (an SQLite file, or postgresql://...); nothing is\n";
  out += "                    sent without the visitor's yes (default: none)\n";
  out += "  --outbox=DIR      the folder where orders the visitors said yes to wait until\n";
  out += "                    the store holds them, this holweb's alone (default:\n";
  out += "                    outbox in the sessions' folder)\n";
  out += "  --help            show this help and exit\n";
  out += "  --version         show the program's name and version and exit\n";
  out += "\nSee holweb(1).\n";
  return out;
}

// Options are taken in order, so a --help ahead of a faulty option still gives the help, and one
// after it does not. A single-valued option given twice keeps its last value, while --server-name
// and --trusted-proxy add to their lists.
Options ParseOptions(int argc, char* const argv[]) {
  Options options;
  // Returns a copy of the options with whatever was stored before the fault; run is false, so main
  // prints err and exits with status 2.
  const auto wrong = [&](const std::string& what) {
    options.run = false;
    options.exitStatus = 2;
    options.err = WrongCommandLine(kHolweb.name, what);
    return options;
  };
  std::string listen = kDefaultListen;

  OptionScan scan(argc, argv, kOptions);
  for (int code; (code = scan.Next()) != -1;) {
    // Read only in the branches of options that require an argument; --help, --version and the
    // misuse branch leave it alone.
    const char* const value = scan.value();
    if (const Number* number = NumberOption(code)) {
      const auto whole = WholeNumber(value, number->low, number->high);
      if (!whole) {
        return wrong("--" + scan.NameOf(code) + ": '" + value + "' is not " + number->what +
                     " from " + std::to_string(number->low) + " to " +
                     std::to_string(number->high));
      }
      options.*number->field = static_cast<int>(*whole);
      continue;
    }
    switch (code) {
      case kListen:
        // Only kept here and checked after the loop, so of several --listen options just the last
        // is examined.
        listen = value;
        break;
      case kUser:
        // main takes an empty name as no --user at all, so an empty value is refused here instead
        // of passing for an option left out.
        if (*value == '\0') return wrong("--user: the name of a user is needed");
        options.runAsUser = value;
        break;
      case kInstance: {
        // The name goes into addresses and headers that a proxy matches: plain characters only.
        const std::string_view instance = value;
        // Capitals are refused, not lowered as in a server name: "lab7" passes, "Lab7" does not.
        const bool plain = !instance.empty() && instance.size() <= 16 &&
                           instance.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") ==
                               std::string_view::npos;
        if (!plain) {
          return wrong("--instance: '" + std::string(instance) +
                       "' is not 1 to 16 lowercase letters and digits");
        }
        options.instance = instance;
        break;
      }
      case kSessions:
        // Looking at the first character also refuses an empty value, which main would otherwise
        // take as a request for its default folder.
        if (*value != '/') return wrong("--sessions: '" + std::string(value) + "' is not an absolute path");
        options.sessionsDir = value;
        break;
      case kServerName: {
        auto name = HostName(value);
        if (!name) {
          return wrong("--server-name: '" + std::string(value) +
                       "' is not a host name (1 to 253 letters, digits, '-' and '.')");
        }
        options.serverNames.push_back(std::move(*name));
        break;
      }
      case kTrustedProxy: {
        auto address = NumericAddress(value);
        if (!address) {
          return wrong("--trusted-proxy: '" + std::string(value) +
                       "' is not a numeric IPv4 or IPv6 address");
        }
        options.trustedProxies.push_back(std::move(*address));
        break;
      }
      case kTestClock:
        if (*value == '\0') return wrong("--test-clock: the name of a file is needed");
        options.testClock = value;
        break;
      case kDeliver:
        // An empty store means to main that nothing is delivered, so "--deliver=" is refused
        // rather than quietly turning delivery off.
        if (*value == '\0') return wrong("--deliver: the store is needed (FILE or postgresql://...)");
        options.deliverStore = value;
        break;
      case kOutbox:
        if (*value != '/') return wrong("--outbox: '" + std::string(value) + "' is not an absolute path");
        options.outboxDir = value;
        break;
      case kHelp:
        options.out = HelpText();
        return options;
      case kVersion:
        options.out = VersionText(kHolweb);
        return options;
      default:  // ':' or '?'
        return wrong(scan.Misuse(code));
    }
  }
  // holweb takes no operands, so a stray word is an error, not something passed over.
  if (const char* operand = scan.FirstOperand()) {
    return wrong("unexpected argument '" + std::string(operand) + "'");
  }
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // "[::1]:8080" splits into "[::1]" and "8080".
  const size_t colon = listen.rfind(':');
  const auto port =
      colon == std::string::npos ? std::nullopt : WholeNumber(listen.substr(colon + 1), 0, 65535);
  // A missing colon leaves port empty, so past this check colon is a real position. A colon at 0,
  // as in ":8080", means an empty address. Port 0 is let through: the system then picks one, and
  // main reads it back from the bound socket.
  if (!port || colon == 0) {
    return wrong("--listen: '" + listen + "' is not ADDR:PORT (such as 127.0.0.1:8080)");
  }
  std::string address = listen.substr(0, colon);
  // The brackets only set the address off from the port and are taken away before main resolves
  // it: "[::1]" has 5 characters, and the 3 from position 1 are "::1". The size check keeps "[]"
  // from becoming an empty address.
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);  // [::1]:8080
  }
  // Whether the address can be resolved and bound is not tried here; main does that and reports a
  // failure itself.
  options.listenAddress = address;
  options.listenPort = static_cast<int>(*port);
  options.run = true;
  return options;
}

}  // namespace holventa::web

/*
 * Runs the command line parser on tables of argument lists and compares what comes back with
 * expected results, starting no server. Parse builds an argv out of a row's words and calls
 * ParseOptions, and Shown turns the resulting Options into text. The first table compares that
 * whole text with Defaults after the row's own change, the second expects an exact error and exit
 * status 2, and the third expects the help or version text and exit status 0. Defaults and the
 * help text are written out here, so a change to either in the program has to be made here too.
 */
#include "web/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "build_settings.h"

namespace holventa::web {
namespace {

// Takes the words by value, because it adds the program's name to them and hands out pointers into
// their buffers. Those buffers end with this call, so what ParseOptions returns has to own its
// strings, as the fields of Options do.
Options Parse(std::vector<std::string> args) {
  // Goes before the pointers are taken: inserting at the front moves the strings, and a short
  // string keeps its characters inside itself, so pointers taken earlier would no longer be good.
  args.insert(args.begin(), "holweb");
  std::vector<char*> argv;
  // By reference, since data() of a copy would point at a string gone by the next turn; data()
  // also gives the writable char* that argv is made of.
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null pointer that main's argv has as well.
  argv.push_back(nullptr);
  // The count comes from `args`, which lacks the null: for --keep 60 it is 3 (holweb, --keep, 60),
  // while argv has 4 entries.
  return ParseOptions(static_cast<int>(args.size()), argv.data());
}

// Puts a space before each word, not between them, so the result can follow a label directly: "a"
// and "b" give " a b", and an empty list adds nothing.
std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += " " + w;
  return line;
}

// Every field, one a line, so that a difference shows as the line that differs.
std::string Shown(const Options& o) {
  // A field added to Options has to be added here by hand: the first table compares nothing but
  // this text, so a field left out could differ unnoticed.
  std::ostringstream out;
  out << "run " << o.run << "\nexit " << o.exitStatus << "\nout " << o.out << "\nerr " << o.err
      << "\nlisten " << o.listenAddress << " port " << o.listenPort << "\nkeep " << o.keepSeconds
      << "\nidle " << o.idleSeconds << "\ninterviews " << o.mostInterviews << "\nlargest message "
      << o.largestMessage << "\nkey rate " << o.keyRate << "\nsessions " << o.sessionsDir
      << "\nuser " << o.runAsUser << "\ninstance " << o.instance << "\nserver names"
      << Joined(o.serverNames) << "\nconnections " << o.mostConnections << "\nper address "
      << o.newPerAddress << "\ntrusted proxies" << Joined(o.trustedProxies) << "\nkeep unfinished "
      << o.keepUnfinishedSeconds << "\ntest clock " << o.testClock << "\ndeliver " << o.deliverStore
      << "\noutbox " << o.outboxDir << "\n";
  return out.str();
}

// What a run without options is given, written out rather than taken from the defaults' names.
Options Defaults() {
  // A fresh Options already holds the header's constants; the numbers below overwrite them, so a
  // constant changed in the header makes the rows that rely on it fail. Fields not set here, such
  // as the folders and lists, are expected empty.
  Options o;
  // False in a fresh Options, which stands for printing and ending; a run has to be granted by the
  // parser.
  o.run = true;
  o.listenAddress = "127.0.0.1";
  o.listenPort = 8080;
  o.keepSeconds = 900;
  o.idleSeconds = 1800;
  o.mostInterviews = 100;
  o.largestMessage = 4096;
  o.keyRate = 30;
  o.mostConnections = 1000;
  o.newPerAddress = 10;
  // A week: 7 * 24 * 3600 = 604800.
  o.keepUnfinishedSeconds = 604800;
  return o;
}

// Since each row compares the whole structure, it shows both that its options took effect and that
// they left the other fields alone, the error text and exit status included.
TEST(HolwebCommandLine, EachOptionIsTakenAndTheRestKeepTheirDefaults) {
  // The longest name accepted: 249 letters and the 4 of ".ORG" make 253. The table of wrong
  // command lines refuses 254. The capitals let the same name show the change to lower case.
  const std::string longest = std::string(249, 'a') + ".ORG";  // 253 characters
  struct Row {
    std::vector<std::string> args;
    // Edits the defaults, so that a row names just the fields its options move.
    std::function<void(Options&)> change;
  } rows[] = {
      {{}, [](Options&) {}},
      {{"--listen=0.0.0.0:80", "--keep=0"},
       [](Options& o) {
         o.listenAddress = "0.0.0.0";
         o.listenPort = 80;
         // 0 is the bottom of --keep's range, whereas --idle starts at 1.
         o.keepSeconds = 0;
       }},
      {{"--listen", "[::1]:8443", "--keep", "60"},
       [](Options& o) {
         // The brackets keep the address's own colons apart from the one before the port, and are
         // gone from the result.
         o.listenAddress = "::1";
         o.listenPort = 8443;
         o.keepSeconds = 60;
       }},
      {{"--listen=localhost:0"},  // any free port
       [](Options& o) {
         // The name stays a name: parsing does not turn it into a numeric address.
         o.listenAddress = "localhost";
         o.listenPort = 0;
       }},
      {{"--idle=60", "--interviews=5", "--largest-message=64", "--key-rate=7",
        "--sessions=/run/holweb", "--user=holweb", "--instance=8081"},
       [](Options& o) {
         o.idleSeconds = 60;
         o.mostInterviews = 5;
         // The smallest size accepted; 63 is refused in the next test.
         o.largestMessage = 64;
         o.keyRate = 7;
         o.sessionsDir = "/run/holweb";
         o.runAsUser = "holweb";
         // An instance made of digits is still a name, and the port stays at the default 8080.
         o.instance = "8081";
       }},
      // Each range's top, and the last of an option given twice.
      {{"--keep=1", "--keep=604800", "--idle=604800", "--interviews=100000",
        "--largest-message=16777216", "--key-rate=100000", "--connections=1000000",
        "--per-address=100000"},
       [](Options& o) {
         // The second --keep replaces the first without an error. 604800 is the last value
         // accepted, and 604801 is refused below.
         o.keepSeconds = 604800;
         o.idleSeconds = 604800;
         o.mostInterviews = 100000;
         // 16 * 1024 * 1024, or 16 MiB.
         o.largestMessage = 16777216;
         o.keyRate = 100000;
         o.mostConnections = 1000000;
         o.newPerAddress = 100000;
       }},
      {{"--connections", "1", "--per-address", "0"},
       [](Options& o) {
         o.mostConnections = 1;
         // 0 is a value of its own here, no limit, while --connections refuses 0.
         o.newPerAddress = 0;
       }},
      {{"--instance", "0123456789abcdef"}, [](Options& o) { o.instance = "0123456789abcdef"; }},
      // Unfinished interviews not kept, and kept thirteen weeks; --keep beside it is its own.
      {{"--keep-unfinished=0", "--keep=5"},
       [](Options& o) {
         // --keep is also the beginning of --keep-unfinished, but getopt_long prefers an exact
         // name, so both can be given together. The shorter --kee fits both and is refused below.
         o.keepUnfinishedSeconds = 0;
         o.keepSeconds = 5;
       }},
      {{"--keep-unfinished", "7862400"}, [](Options& o) { o.keepUnfinishedSeconds = 7862400; }},
      // The tests' clock, which no help names.
      {{"--test-clock=/tmp/clock"}, [](Options& o) { o.testClock = "/tmp/clock"; }},
      {{"--server-name=Questionnaire.Example.ORG", "--server-name", "lab-2.local",
        "--server-name=" + longest},
       [](Options& o) {
         // Each --server-name adds to the list, in the order given, where a repeated --keep
         // replaces the value before it.
         o.serverNames = {"questionnaire.example.org", "lab-2.local",
                          std::string(249, 'a') + ".org"};
       }},
      // Written the one way inet_ntop writes them.
      {{"--trusted-proxy=127.0.0.1", "--trusted-proxy", "2001:DB8:0:0::1",
        "--trusted-proxy=0:0:0:0:0:0:0:1", "--trusted-proxy=::FFFF:10.0.0.1"},
       [](Options& o) {
         // Different spellings of one address come out alike: 2001:DB8:0:0::1 becomes 2001:db8::1,
         // and 0:0:0:0:0:0:0:1 becomes ::1.
         o.trustedProxies = {"127.0.0.1", "2001:db8::1", "::1", "::ffff:10.0.0.1"};
       }},
      {{"--deliver=/srv/lab/lab.store"}, [](Options& o) { o.deliverStore = "/srv/lab/lab.store"; }},
      {{"--deliver", "postgresql://holventa_lab@db/holventa_lab"},
       [](Options& o) { o.deliverStore = "postgresql://holventa_lab@db/holventa_lab"; }},
      {{"--outbox=/var/lib/holweb-8081/outbox", "--deliver=/s.store"},
       [](Options& o) {
         // --outbox and --deliver are read independently: they may come in either order, and the
         // next row gives an outbox with no store.
         o.outboxDir = "/var/lib/holweb-8081/outbox";
         o.deliverStore = "/s.store";
       }},
      {{"--out", "/o"}, [](Options& o) { o.outboxDir = "/o"; }},
      // A unique prefix of an option is the option.
      {{"--conn=5", "--per=3", "--trusted=::1", "--serv=a", "--ses=/s"},
       [](Options& o) {
         // A prefix has to fit one option alone: --serv and --ses each do, while --se fits both
         // --server-name and --sessions and is an error in the next test.
         o.mostConnections = 5;
         o.newPerAddress = 3;
         o.trustedProxies = {"::1"};
         o.serverNames = {"a"};
         o.sessionsDir = "/s";
       }},
  };
  for (const Row& row : rows) {
    // The rows share one EXPECT line, so a failure needs the command line beside it to tell which
    // row it was.
    SCOPED_TRACE("holweb" + Joined(row.args));
    // Made anew for each row, so that one row's change does not reach the next.
    Options expected = Defaults();
    row.change(expected);
    EXPECT_EQ(Shown(Parse(row.args)), Shown(expected));
  }
}

// Arguments are read from left to right, and the first wrong one decides: --bogus is reported even
// with --help after it. A prefix that fits two options counts as unrecognized, and after a bare --
// even --help is a plain argument. Numbers are refused with a unit, an exponent or a leading
// space, and a proxy's address with a leading zero, a port, brackets or a zone.
TEST(HolwebCommandLine, AWrongCommandLineSaysWhatIsWrongAndExitsWith2) {
  struct Row {
    std::vector<std::string> args;
    // The exact wording, without the pointer to --help that the loop adds. Control characters of
    // the argument appear escaped, ESC as the four characters \x1B, while the UTF-8 letter in the
    // caf\xc3\xa9 row is shown as it is. A message about a value gives the option's full name even
    // when a prefix was typed: --conn=1e3 is reported as --connections.
    std::string firstLine;
  } rows[] = {
      // getopt's own.
      {{"--bogus"}, "holweb: unrecognized option '--bogus'"},
      {{"--bogus", "--help"}, "holweb: unrecognized option '--bogus'"},
      {{"--se=x"}, "holweb: unrecognized option '--se=x'"},  // --sessions or --server-name
      {{"--printer=x"}, "holweb: unrecognized option '--printer=x'"},
      {{"--display=cells:3"}, "holweb: unrecognized option '--display=cells:3'"},
      {{"--\x1b[2Jlisten"}, "holweb: unrecognized option '--\\x1B[2Jlisten'"},
      {{"--listen"}, "holweb: option '--listen' requires an argument"},
      {{"--server-name"}, "holweb: option '--server-name' requires an argument"},
      {{"--trusted-proxy"}, "holweb: option '--trusted-proxy' requires an argument"},
      {{"--help=me"}, "holweb: option '--help' doesn't allow an argument"},
      {{"-x"}, "holweb: invalid option -- 'x'"},
      {{"extra"}, "holweb: unexpected argument 'extra'"},
      {{"--", "--help"}, "holweb: unexpected argument '--help'"},
      // --listen.
      {{"--listen=localhost"}, "holweb: --listen: 'localhost' is not ADDR:PORT (such as 127.0.0.1:8080)"},
      {{"--listen=:8080"}, "holweb: --listen: ':8080' is not ADDR:PORT (such as 127.0.0.1:8080)"},
      {{"--listen=h:65536"}, "holweb: --listen: 'h:65536' is not ADDR:PORT (such as 127.0.0.1:8080)"},
      // The numbers, each just past its range or no number.
      {{"--keep=1m"}, "holweb: --keep: '1m' is not a number of seconds from 0 to 604800"},
      {{"--keep=604801"}, "holweb: --keep: '604801' is not a number of seconds from 0 to 604800"},
      {{"--keep=99999999999"},
       "holweb: --keep: '99999999999' is not a number of seconds from 0 to 604800"},
      {{"--idle=0"}, "holweb: --idle: '0' is not a number of seconds from 1 to 604800"},
      {{"--keep-unfinished=7862401"},
       "holweb: --keep-unfinished: '7862401' is not a number of seconds from 0 to 7862400"},
      {{"--keep-unfinished=-1"},
       "holweb: --keep-unfinished: '-1' is not a number of seconds from 0 to 7862400"},
      {{"--keep-unfinished=7d"},
       "holweb: --keep-unfinished: '7d' is not a number of seconds from 0 to 7862400"},
      {{"--kee=5"}, "holweb: unrecognized option '--kee=5'"},  // --keep or --keep-unfinished
      {{"--test-clock="}, "holweb: --test-clock: the name of a file is needed"},
      {{"--interviews=-1"}, "holweb: --interviews: '-1' is not a number of interviews from 1 to 100000"},
      {{"--largest-message=63"},
       "holweb: --largest-message: '63' is not a number of bytes from 64 to 16777216"},
      {{"--key-rate=ten"}, "holweb: --key-rate: 'ten' is not a number of keys from 1 to 100000"},
      {{"--connections=0"},
       "holweb: --connections: '0' is not a number of connections from 1 to 1000000"},
      {{"--connections=1000001"},
       "holweb: --connections: '1000001' is not a number of connections from 1 to 1000000"},
      {{"--conn=1e3"}, "holweb: --connections: '1e3' is not a number of connections from 1 to 1000000"},
      {{"--per-address=-1"},
       "holweb: --per-address: '-1' is not a number of interviews from 0 to 100000"},
      {{"--per-address", "100001"},
       "holweb: --per-address: '100001' is not a number of interviews from 0 to 100000"},
      {{"--per-address= 5"},
       "holweb: --per-address: ' 5' is not a number of interviews from 0 to 100000"},
      // The names and the folder.
      {{"--sessions=run/holweb"}, "holweb: --sessions: 'run/holweb' is not an absolute path"},
      {{"--outbox=outbox"}, "holweb: --outbox: 'outbox' is not an absolute path"},
      {{"--outbox="}, "holweb: --outbox: '' is not an absolute path"},
      {{"--user="}, "holweb: --user: the name of a user is needed"},
      {{"--instance="}, "holweb: --instance: '' is not 1 to 16 lowercase letters and digits"},
      {{"--instance=0123456789abcdefg"},
       "holweb: --instance: '0123456789abcdefg' is not 1 to 16 lowercase letters and digits"},
      {{"--instance=Lab"}, "holweb: --instance: 'Lab' is not 1 to 16 lowercase letters and digits"},
      {{"--instance=a.b"}, "holweb: --instance: 'a.b' is not 1 to 16 lowercase letters and digits"},
      {{"--instance=a\x1b[2J"},
       "holweb: --instance: 'a\\x1B[2J' is not 1 to 16 lowercase letters and digits"},
      {{"--server-name="},
       "holweb: --server-name: '' is not a host name (1 to 253 letters, digits, '-' and '.')"},
      {{"--server-name=" + std::string(254, 'a')},
       "holweb: --server-name: '" + std::string(254, 'a') +
           "' is not a host name (1 to 253 letters, digits, '-' and '.')"},
      {{"--server-name=lab_1.example.org"},
       "holweb: --server-name: 'lab_1.example.org' is not a host name (1 to 253 letters, "
       "digits, '-' and '.')"},
      {{"--server-name=lab:8080"},
       "holweb: --server-name: 'lab:8080' is not a host name (1 to 253 letters, digits, '-' "
       "and '.')"},
      {{"--server-name=caf\xc3\xa9.example"},
       "holweb: --server-name: 'caf\xc3\xa9.example' is not a host name (1 to 253 letters, "
       "digits, '-' and '.')"},
      {{"--server-name=a\x1b]0;x\x07"},
       "holweb: --server-name: 'a\\x1B]0;x\\x07' is not a host name (1 to 253 letters, "
       "digits, '-' and '.')"},
      // Only a numeric address: a name would have to be looked up.
      {{"--deliver="}, "holweb: --deliver: the store is needed (FILE or postgresql://...)"},
      {{"--trusted-proxy=localhost"},
       "holweb: --trusted-proxy: 'localhost' is not a numeric IPv4 or IPv6 address"},
      {{"--trusted-proxy="}, "holweb: --trusted-proxy: '' is not a numeric IPv4 or IPv6 address"},
      {{"--trusted-proxy=10.0.0"},
       "holweb: --trusted-proxy: '10.0.0' is not a numeric IPv4 or IPv6 address"},
      {{"--trusted-proxy=010.0.0.1"},
       "holweb: --trusted-proxy: '010.0.0.1' is not a numeric IPv4 or IPv6 address"},
      {{"--trusted-proxy=10.0.0.1:80"},
       "holweb: --trusted-proxy: '10.0.0.1:80' is not a numeric IPv4 or IPv6 address"},
      {{"--trusted-proxy=[::1]"},
       "holweb: --trusted-proxy: '[::1]' is not a numeric IPv4 or IPv6 address"},
      {{"--trusted-proxy=fe80::1%eth0"},
       "holweb: --trusted-proxy: 'fe80::1%eth0' is not a numeric IPv4 or IPv6 address"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("holweb" + Joined(row.args));
    const Options o = Parse(row.args);
    EXPECT_FALSE(o.run);
    EXPECT_EQ(o.exitStatus, 2);
    // The complaint belongs to standard error alone, so a script reading standard output gets
    // nothing.
    EXPECT_EQ(o.out, "");
    // Compared whole, so neither a third line nor a missing last newline passes.
    EXPECT_EQ(o.err, row.firstLine + "\nTry 'holweb --help'.\n");
  }
}

// The text starts right after the opening parenthesis, since a line break there would be part of
// it. It is compared byte for byte, spaces and the final newline included. --test-clock is left
// out on purpose, as that option is hidden.
const std::string kHelp = R"(Usage: holweb [--listen=ADDR:PORT] [--keep=SECONDS] [--idle=SECONDS]
              [--keep-unfinished=SECONDS]
              [--interviews=N] [--largest-message=BYTES] [--key-rate=N]
              [--sessions=DIR] [--user=NAME] [--instance=NAME]
              [--server-name=NAME]... [--connections=N] [--per-address=N]
              [--trusted-proxy=ADDR]... [--deliver=STORE] [--outbox=DIR]
Serves the HOLVENTA questionnaire to web browsers: each visitor answers an
interview of their own, run by holquest, and takes the printed pages and the
data file.

  --listen=ADDR:PORT  the address and port to serve the page on
                    (default: 127.0.0.1:8080)
  --keep=SECONDS    how long a visitor's printed pages and data file stay
                    after the interview ended (default: 900)
  --idle=SECONDS    how long an interview may stand without a key; then it is
                    put aside for its return code, or ended when nothing was
                    answered yet (default: 1800)
  --keep-unfinished=SECONDS  how long an interview left unfinished is kept
                    for its return code after its last key, with no holquest
                    running; 0 ends it at --idle (default: 604800)
  --interviews=N    the most interviews at once; past it a visitor is told to
                    come back later (default: 100)
  --largest-message=BYTES  the largest message a page may send (default: 4096)
  --key-rate=N      the most keys a second a page may send, on average; a page
                    that sends more has its interview ended (default: 30)
  --sessions=DIR    the folder of this holweb's sessions (default:
                    $XDG_RUNTIME_DIR/holweb-PORT, or $TMPDIR/holweb-UID-PORT)
  --user=NAME       started as root, listen and then run as the user NAME
  --instance=NAME   this holweb's name among several behind one proxy (1 to 16
                    lowercase letters and digits): its sessions' names begin
                    with NAME. so that the proxy sends a page back to it
  --server-name=NAME  a host name the pages are served under, besides the listen
                    address and localhost; may be given again (default: none)
  --connections=N   the most HTTP connections at once (default: 1000)
  --per-address=N   the most new interviews a minute from one client address;
                    0 for no limit (default: 10)
  --trusted-proxy=ADDR  the numeric IP address of a proxy in front, whose
                    X-Real-IP header names the client; may be given again
                    (default: none)
  --deliver=STORE   offer each visitor to send the order to the laboratory's
                    store (an SQLite file, or postgresql://...); nothing is
                    sent without the visitor's yes (default: none)
  --outbox=DIR      the folder where orders the visitors said yes to wait until
                    the store holds them, this holweb's alone (default:
                    outbox in the sessions' folder)
  --help            show this help and exit
  --version         show the program's name and version and exit

See holweb(1).
)";

// Both options end the parsing where they stand: a wrong option or extra argument after them is
// not reported, and valid options before them leave no trace in the output.
TEST(HolwebCommandLine, HelpAndVersionPrintOnStandardOutputAndExitWith0) {
  const std::string version = std::string("holweb (HOLVENTA) ") + settings::kVersion +
                              "\nCopyright (C) " + settings::kCopyright +
                              "\n"
                              "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
                              "This is free software: you are free to change and redistribute it.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n";
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"--help"}, kHelp},
      {{"--keep=5", "--help", "--bogus"}, kHelp},  // what follows --help is not looked at
      {{"--trusted-proxy=::1", "--he"}, kHelp},
      {{"--version"}, version},
      {{"--vers", "extra"}, version},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("holweb" + Joined(row.args));
    const Options o = Parse(row.args);
    // Exit status 0 is also a fresh structure's value, so it is `run` that tells the caller to
    // print and end instead of serving.
    EXPECT_FALSE(o.run);
    EXPECT_EQ(o.exitStatus, 0);
    EXPECT_EQ(o.out, row.out);
    EXPECT_EQ(o.err, "");
  }
  // Called directly as well, so that HelpText and --help cannot drift apart.
  EXPECT_EQ(HelpText(), kHelp);
}

TEST(HolwebCommandLine, HelpFitsEightyColumns) {
  std::istringstream help(HelpText());
  // getline takes off the newline, so size() is the line's width; it counts bytes, which equals
  // columns while the help is plain ASCII.
  for (std::string line; std::getline(help, line);) {
    // EXPECT and not ASSERT, so one run lists every line that is too long.
    EXPECT_LE(line.size(), 80u) << line;
  }
}

}  // namespace
}  // namespace holventa::web

// holweb's command line, in the GNU style of holquest's (getopt_long: --opt=V and --opt V):
// where it listens, under which host names, its limits, its sessions' folder, the user it runs
// as, its name among several instances and the proxies it trusts; --help and --version.
// A wrong command line is one line saying what is wrong and a pointer to --help on standard
// error, exit status 2; --help and --version print on standard output, exit status 0. Parsing is
// pure: the caller prints what it is told (AnswerCommandLine) and serves only for a run.
#pragma once

#include <string>
#include <vector>

namespace holventa::web {

// --listen's default: this machine alone.
inline constexpr char kDefaultListen[] = "127.0.0.1:8080";
// --keep's default: a quarter of an hour to take the outputs.
inline constexpr int kDefaultKeepSeconds = 900;
// --keep-unfinished's default: a week to come back to an interview left unfinished.
inline constexpr int kDefaultKeepUnfinishedSeconds = 7 * 24 * 3600;
// The limits, for a machine of 2 cores and 24 GiB: half an hour without a key ends an interview;
// 100 interviews at once (each holquest takes a few MiB and waits on a person); a page's message
// of a few characters; 30 keys a second on average (a person types under 10).
inline constexpr int kDefaultIdleSeconds = 1800;
inline constexpr int kDefaultInterviews = 100;
inline constexpr int kDefaultLargestMessage = 4096;
inline constexpr int kDefaultKeyRate = 30;
// HTTP connections at once: each interview holds its page's socket, and a browser opens a few
// more for a moment to fetch the page.
inline constexpr int kDefaultConnections = 1000;
// New interviews a minute from one client address: a few people on one network, not a script.
inline constexpr int kDefaultPerAddress = 10;

struct Options {
  bool run = false;  // false: print `out` and `err`, end with `exitStatus`
  int exitStatus = 0;
  std::string out, err;
  // Where holweb listens (the address without brackets; port 0: any free one).
  std::string listenAddress;
  int listenPort = 0;
  // How long a session's outputs stay after its interview ended, and the limits.
  int keepSeconds = kDefaultKeepSeconds;
  int idleSeconds = kDefaultIdleSeconds;
  // How long an interview left unfinished is kept for its return code (--keep-unfinished).
  int keepUnfinishedSeconds = kDefaultKeepUnfinishedSeconds;
  int mostInterviews = kDefaultInterviews;
  int largestMessage = kDefaultLargestMessage;
  int keyRate = kDefaultKeyRate;
  // The sessions' folder ("": the default one for the port), the user holweb becomes when started
  // as root ("": none named, and root is refused), and its name among several behind one proxy
  // ("": it is alone), which begins its sessions' names.
  std::string sessionsDir, runAsUser, instance;
  // The host names the pages are served under besides the listen address and localhost, in
  // lower case, as given (--server-name, again and again).
  std::vector<std::string> serverNames;
  // HTTP connections at once (--connections).
  int mostConnections = kDefaultConnections;
  // New interviews a minute from one client address; 0: no limit (--per-address).
  int newPerAddress = kDefaultPerAddress;
  // The numeric IP addresses of the proxies in front, as inet_ntop writes them: a connection from
  // one of them is the proxy's, and its X-Real-IP header names the client (--trusted-proxy).
  std::vector<std::string> trustedProxies;
  // For the tests alone (hidden: neither in --help nor in the manual): the file whose number of
  // seconds moves holweb's wall clock on (--test-clock=FILE; web/wall_clock.h).
  std::string testClock;
  // The laboratory's store that orders go to with the visitor's consent ("": none) (--deliver).
  std::string deliverStore;
  // Where consented orders wait for the store ("": `outbox` in the sessions' folder) (--outbox).
  std::string outboxDir;
};

Options ParseOptions(int argc, char* const argv[]);

// holweb --help, within 80 columns: every option with its default.
std::string HelpText();

}  // namespace holventa::web

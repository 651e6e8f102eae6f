// What a holweb is set up with: its options, and the programs and files it serves.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace holventa::web {

struct ServerConfig {
  std::filesystem::path holquest;  // the program that runs each interview
  std::filesystem::path pageDir;   // index.html, page.css, page.js
  std::filesystem::path font;      // DejaVu Sans Mono, served as /DejaVuSansMono.ttf
  int keepSeconds = 900;           // how long the outputs stay after the interview ended
  int idleSeconds = 1800;          // how long an interview may stand without a key
  int keepUnfinishedSeconds = 604800;  // how long one left unfinished is kept for its code
  int mostInterviews = 100;        // interviews at once; past it a visitor gets 503
  size_t largestMessage = 4096;    // the largest WebSocket message a page may send
  int keyRate = 30;                // keys a second a page may send, on average
  int mostConnections = 1000;      // connections at once (HTTP and the pages' sockets)
  int newPerAddress = 10;          // new interviews a minute from one client address; 0: any
  // The host names pages are served under besides addresses and localhost, in lower case.
  std::vector<std::string> serverNames;
  // The proxies (numeric addresses) whose X-Real-IP names the client of a connection they make.
  std::vector<std::string> trustedProxies;
  // Where the sessions' folders go: holweb's own folder, locked by it while it runs; the
  // folders in it are removed when their sessions end, and at start those left behind that
  // cannot be taken up again.
  std::filesystem::path sessionsDir;
  // This holweb's name among several behind one proxy, or "": each session's names begin with
  // "NAME." so that the proxy sends its reconnects and downloads back here.
  std::string instance;
  // The tests' clock: a file of seconds that moves the wall clock on (web/wall_clock.h), or "".
  std::filesystem::path testClock;
  // With --deliver: the laboratory's store that orders go to, with the visitor's consent ("":
  // none are delivered).
  std::string deliverStore;
  // Where consented orders wait until the store holds them (--outbox; by default `outbox` in
  // the sessions' folder): a folder of holweb's user alone, taken and locked as it starts.
  std::filesystem::path outboxDir;
};

// Each holquest's resource limits, set in the child before it runs the program.
struct ChildLimits {
  static constexpr unsigned long long kAddressSpace = 1ULL << 30;  // 1 GiB
  static constexpr unsigned long long kFileSize = 64ULL << 20;     // 64 MiB
  static constexpr unsigned long long kOpenFiles = 64;
  static constexpr unsigned long long kCpuSeconds = 600;
  // Tasks beyond those the machine runs when the interview starts. RLIMIT_NPROC counts all the
  // user's processes and threads, not the child's own, and they grow after the interview starts
  // (other interviews, the user's own programs when an ordinary user runs holweb): with too small
  // a margin the program can no longer start the thread its printer needs. 4096 still keeps a
  // runaway interview from taking the machine's tasks.
  static constexpr unsigned long long kMoreTasks = 4096;
};

}  // namespace holventa::web

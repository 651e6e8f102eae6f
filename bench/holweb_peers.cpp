// holweb beside its peers: the same visitors, each with a holquest of its own in a folder of its
// own, through holweb, through Debian's shellinabox (a terminal in the page, over HTTP polls) and,
// as the floor, through a bare WebSocket echo server that runs no program. In shuffled rounds on
// 127.0.0.1, each server started afresh for each figure:
//
//   key echo        N visitors at their first question each type, for --seconds, a letter and
//                   BACKSPACE in turn, each key sent as soon as the one before is answered (the
//                   page's "w" after the frame through holweb, the first output after the key
//                   through shellinabox, the message back from the floor); p50 and p99 of every
//                   key, N of --n
//   ceiling         the keys a second all visitors typed together in those rounds, at --ceiling-n
//   memory          the server's processes and their children (the holquests), summed from
//                   /proc/PID/smaps_rollup with every visitor at its first question, less the
//                   server's own before the first visitor came, divided by N: RSS, PSS (its range
//                   over the rounds: a share of what the processes map together) and USS
//   system calls    strace -c -f on the server's processes (the holquests apart) while one
//                   visitor types --strace-keys keys; and on the program's, the same keys
//   the page        bench/page_figures.py in headless chromium, a new profile each time: the bytes
//                   and requests until the first question stands in the page, and its time
//
//   holweb_peers [--rounds 3] [--n 1,50,200,500] [--seconds 3] [--ceiling-n 50]
//                [--strace-keys 400] [--threads 8] [--no-page] [--no-strace] [--strace-detail]
//                [--only NAME,...] [--holweb PATH] [--compare HOLWEB] [--holquest PATH]
//                [--shellinabox PATH] [--page-script PATH]
//
// --compare adds another holweb build (beside the holquest of its own build, as the build lays
// them out) as a column of its own, for figures before and after a change.
//
// A peer that is not installed is left out ("-"). The tool also serves the floor itself:
// `holweb_peers --echo-server` prints its port and echoes every message.
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "web/holquest_child.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using SteadyClock = std::chrono::steady_clock;

// kCompared: another holweb build (--compare), with the holquest beside it.
enum class Peer { kHolweb, kCompared, kShellinabox, kFloor };
// This order fixes the order of the table's columns, and `--only` looks its names up here, so a
// new peer needs an entry here as well as in the enum and in Name().
constexpr Peer kEveryPeer[] = {Peer::kHolweb, Peer::kCompared, Peer::kShellinabox, Peer::kFloor};
const char* Name(Peer p) {
  return p == Peer::kHolweb        ? "holweb"
         : p == Peer::kCompared    ? "compared"
         : p == Peer::kShellinabox ? "shellinabox"
                                   : "floor";
}
// Both builds get the same arguments, speak the same messages and are stopped with the same
// signal, so the code asks this rather than comparing with kHolweb.
bool Holweb(Peer p) {
  return p == Peer::kHolweb || p == Peer::kCompared;
}

// The defaults match the text Usage() prints, so a change to one needs a change to the other.
// kCompared is not in the default peers: main() appends it when `--compare` gives a path.
struct Options {
  std::vector<int> counts{1, 50, 200, 500};
  int rounds = 3;
  double seconds = 3;
  int ceilingN = 50;
  int straceKeys = 400;
  int threads = 8;
  bool page = true, strace = true;
  bool straceDetail = false;  // strace's table of each server and program, on standard error
  std::vector<Peer> peers{Peer::kHolweb, Peer::kShellinabox, Peer::kFloor};
  // HOLWEB_BINARY and HOLQUEST_BINARY, like PAGE_SCRIPT below, are macros that the build has to
  // define as strings. The command line can replace each of them.
  std::string holweb = HOLWEB_BINARY, holquest = HOLQUEST_BINARY;
  std::string shellinabox = "/usr/bin/shellinaboxd";
  std::string compare;  // another holweb build, a column of its own
  std::string pageScript = PAGE_SCRIPT;
  // The path of this very binary, read from /proc/self/exe in main(), so that the floor can be
  // started as a process of its own like the other servers.
  std::string self;
};

double Ms(SteadyClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Nearest rank: the smallest value that at least p percent of the values do not exceed. With 10
// values, p 50 gives rank 5 and index 4, and p 99 gives ceil(9.9) = 10 and index 9. No values give
// NAN, which the table prints as "-". The vector is taken by value because sorting reorders it.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

// ---- The floor: a WebSocket echo server, one thread, as little as a server can do ----

class EchoSession : public std::enable_shared_from_this<EchoSession> {
 public:
  explicit EchoSession(tcp::socket s) : ws_(std::move(s)) {}
  // Accepts the handshake, sends one greeting and then alternates between one read and one write.
  // Each handler holds a shared_ptr to the session, so the session lives as long as an operation
  // is pending and goes away after the first error. It must already be owned by a shared_ptr when
  // start() is called.
  void start() {
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
      // The same subprotocol name that WsVisitor asks for, so the one client works against both
      // kinds of server.
      res.set(http::field::sec_websocket_protocol, "holventa-cells");
    }));
    ws_.async_accept([self = shared_from_this()](error_code ec) {
      if (ec) return;
      self->ws_.text(true);
      // WsVisitor takes the first message that counts as an answer for readiness and not for a
      // key. Without this greeting it would wait for its watchdog, since the floor otherwise
      // speaks only when spoken to.
      self->out_ = "w\n";  // the "first question"
      self->ws_.async_write(asio::buffer(self->out_), [self](error_code e, size_t) {
        if (!e) self->read();
      });
    });
  }

 private:
  void read() {
    ws_.async_read(in_, [self = shared_from_this()](error_code ec, size_t) {
      if (ec) return;
      // The message is copied out before the buffer is consumed, and kept in a member because
      // async_write only refers to the bytes until it completes. The next read starts after the
      // write, so out_ is not overwritten while it is being sent.
      self->out_ = beast::buffers_to_string(self->in_.data());
      self->in_.consume(self->in_.size());
      self->ws_.async_write(asio::buffer(self->out_), [self](error_code e, size_t) {
        if (!e) self->read();
      });
    });
  }
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer in_;
  std::string out_;
};

int EchoServer() {
  asio::io_context io;
  // Port 0 lets the kernel pick a free port, which is then read back from the acceptor and printed
  // for Server::start.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::printf("%u\n", acceptor.local_endpoint().port());
  // Standard output is a pipe here and so fully buffered. Without the flush the parent would wait
  // for the line with the port while this process sits in run().
  std::fflush(stdout);
  // Each completed accept starts the next one, also after an error. The function refers to itself
  // and to the acceptor by reference, which holds because run() does not return while an accept is
  // pending, and both live in this frame.
  std::function<void()> accept = [&] {
    acceptor.async_accept([&](error_code ec, tcp::socket s) {
      if (!ec) {
        // Without this, Nagle's algorithm could hold a small reply back, and the floor would show
        // that delay rather than the cost of an echo.
        s.set_option(tcp::no_delay(true));
        std::make_shared<EchoSession>(std::move(s))->start();
      }
      accept();
    });
  };
  accept();
  io.run();
  return 0;
}

// ---- The servers ----

std::vector<pid_t> ChildrenOf(pid_t pid) {
  // The kernel lists children by the thread that created them, so every task of the process is
  // read and not just the main one. A process that has gone gives an empty list.
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    pid_t child;
    while (in >> child) out.push_back(child);
  }
  return out;
}

// The kernel's short name for the process, which is the file name of the program last executed,
// cut to 15 characters. It is empty when the process has gone.
std::string Comm(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// `pid` and everything below it.
std::vector<pid_t> Tree(pid_t pid) {
  std::vector<pid_t> out{pid};
  // Breadth first: the list grows while it is walked, so the loop goes by index, as push_back may
  // move the elements. The root stays first and parents come before their children.
  for (size_t i = 0; i < out.size(); ++i) {
    for (const pid_t c : ChildrenOf(out[i])) out.push_back(c);
  }
  return out;
}

// Binds a socket to port 0, asks which port the kernel gave and closes the socket again. It serves
// shellinabox, which is told its port on the command line, whereas the other servers choose one
// themselves and print it.
unsigned short FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// Tries a real connection, so a true result means that the server accepts, not merely that its
// process exists. Each successful probe is one short connection to the server.
bool Listening(unsigned short port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A started server: its process, its port, its folder (the visitors' folders are in it).
struct Server {
  Peer peer;
  pid_t pid = -1;
  unsigned short port = 0;
  fs::path tmp;
  std::string command;  // as a person would type it

  // Starts args[0], which must be a path because execv does not search PATH. Standard output and
  // error both go to `out`, or to /dev/null when it is negative. A failed exec shows up as an
  // early end of output, and a failed fork as -1, which stop() passes over.
  pid_t Spawn(const std::vector<std::string>& args, int out, const std::vector<std::string>& env) {
    // execv wants writable char pointers, so argv points into this copy, which must not change
    // after the pointers are taken.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      // The descriptors that dup2 makes do not carry O_CLOEXEC, so these copies survive the exec
      // while the two original pipe ends are closed by it.
      dup2(out >= 0 ? out : null, 1);
      dup2(out >= 0 ? out : null, 2);
      // putenv keeps the pointer instead of copying the string. That holds here because the
      // child's copy of `env` lasts until the exec.
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      // A process group of its own, so Ctrl-C at the terminal, which goes to the foreground group,
      // does not hit the server directly.
      setpgid(0, 0);
      execv(argv[0], argv.data());
      // _exit and not exit: the child has a copy of the parent's unflushed stdio buffers, which
      // exit would print a second time.
      _exit(127);
    }
    return child;
  }

  // Reads one byte at a time up to the newline, which is not returned. At the end of the stream it
  // returns what has come so far, so a server that dies silently gives an empty string.
  static std::string Line(int fd) {
    std::string said;
    char ch;
    while (read(fd, &ch, 1) == 1 && ch != '\n') said += ch;
    return said;
  }

  // Returns once the server accepts visitors: holweb and the floor say so with a first line that
  // holds their port, and shellinabox is probed. Callers call stop() after a failure too, since
  // the folder and the process may already exist by then.
  bool start(Peer p, const Options& options, int visitors, std::string& why) {
    peer = p;
    char pattern[] = "/tmp/holweb-peers-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    tmp = pattern;
    const bool root = geteuid() == 0;
    if (root) {
      // Neither holweb nor shellinabox serves as root: both become nobody, who must reach it.
      chmod(tmp.c_str(), 0755);
      if (chown(tmp.c_str(), 65534, 65534) != 0) return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    if (Holweb(p)) {
      std::vector<std::string> args{p == Peer::kHolweb ? options.holweb : options.compare,
                                    "--listen=127.0.0.1:0",
                                    "--sessions=" + (tmp / "sessions").string(),
                                    "--interviews=" + std::to_string(visitors),
                                    "--key-rate=100000",
                                    "--per-address=0",
                                    "--idle=3600"};
      if (root) args.push_back("--user=nobody");
      command = "holweb --listen=127.0.0.1:0 --interviews=N --key-rate=100000 --per-address=0";
      pid = Spawn(args, pipeFds[1], {"TMPDIR=" + tmp.string()});
      // The parent's copy of the write end has to go before Line() reads. Otherwise a server that
      // exits without a word would leave the read waiting for ever, as the pipe would still have a
      // writer.
      close(pipeFds[1]);
      const std::string said = Line(pipeFds[0]);
      close(pipeFds[0]);
      const std::string prefix = "holweb: open http://127.0.0.1:";
      if (!said.starts_with(prefix)) {
        why = "holweb did not start: " + said;
        return false;
      }
      port = static_cast<unsigned short>(std::atoi(said.c_str() + prefix.size()));
      return true;
    }
    if (p == Peer::kFloor) {
      pid = Spawn({options.self, "--echo-server"}, pipeFds[1], {});
      close(pipeFds[1]);
      port = static_cast<unsigned short>(std::atoi(Line(pipeFds[0]).c_str()));
      close(pipeFds[0]);
      command = "holweb_peers --echo-server";
      // atoi of an empty line is 0, so a floor that could not start is caught here.
      return port != 0;
    }
    // shellinabox gets no pipe: its output goes to /dev/null, and readiness is found by
    // connecting.
    close(pipeFds[0]);
    close(pipeFds[1]);
    // shellinabox: each visitor's holquest in a folder of its own, on the terminal, with the
    // arguments holweb gives it less the cell display.
    const fs::path script = tmp / "visitor.sh";
    {
      std::ofstream out(script);
      // Only "$d" is left for the shell to expand; the other paths are written in here. The final
      // exec puts holquest in the place of the shell, so no extra process counts in the memory and
      // processes() finds the program by its name.
      out << "#!/bin/sh\nd=$(mktemp -d " << tmp.string() << "/visitor.XXXXXX) || exit 1\n"
          << "mkdir \"$d/A\" && cd \"$d\" && LC_ALL=C.UTF-8 exec " << options.holquest
          << " --printer=pdf:" << holventa::web::kPagesFile
          << " --drive-a=A --drive-a-size=" << holventa::web::kDriveASize << " --journal=\"$d/"
          << holventa::web::kJournalFile << "\"\n";
    }
    chmod(script.c_str(), 0755);
    // The service line names the user and group that run the script. Without root this has to be
    // the caller itself, and the names set here remain when a lookup finds nothing.
    std::string user = "nobody", groupName = "nogroup";
    if (!root) {
      if (const passwd* pw = getpwuid(geteuid())) user = pw->pw_name;
      if (const struct group* gr = getgrgid(getegid())) groupName = gr->gr_name;
    }
    port = FreePort();
    std::vector<std::string> args{
        options.shellinabox,
        "-t",
        "--localhost-only",
        "-q",
        "--disable-utmp-logging",
        "-p",
        std::to_string(port),
        "-s",
        "/:" + user + ":" + groupName + ":" + tmp.string() + ":" + script.string()};
    // The service line sets who runs the visitors' script, and -u and -g set who runs the server
    // itself.
    if (root) args.insert(args.end(), {"-u", "nobody", "-g", "nogroup"});
    command = "shellinaboxd -t --localhost-only -q --disable-utmp-logging -s /:USER:GROUP:DIR:" +
              std::string("visitor.sh");
    pid = Spawn(args, -1, {});
    // Up to 500 probes with 10 ms between them, so about 5 s. The test after the loop probes once
    // more and gives the final verdict.
    for (int i = 0; i < 500 && !Listening(port); ++i) usleep(10000);
    if (!Listening(port)) {
      why = "shellinaboxd does not listen";
      return false;
    }
    return true;
  }

  // The server's own processes, and the programs below them.
  std::pair<std::vector<pid_t>, std::vector<pid_t>> processes() const {
    std::vector<pid_t> own, programs;
    // Told apart by process name alone, so the program's file has to be called holquest. Under
    // another name its processes would be counted as the server's.
    for (const pid_t p : Tree(pid)) (Comm(p) == "holquest" ? programs : own).push_back(p);
    return {own, programs};
  }

  // Ends the server, then whatever it started, then removes the folder. The order matters: a
  // process still running could write into the folder during its removal. It also works after a
  // start that failed early, when pid is -1 or tmp is empty.
  void stop() {
    if (pid > 0) {
      // Taken before the signal, because children of a dead parent are handed to another process
      // and can no longer be found from this pid.
      const std::vector<pid_t> all = Tree(pid);
      // holweb ends every interview and removes their folders on SIGINT.
      kill(pid, Holweb(peer) ? SIGINT : SIGTERM);
      // Gives the server 500 waits of 10 ms, about 5 s, to end by itself. The last pass kills it
      // and waits for good, so no zombie is left.
      for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        usleep(10000);
        if (i == 499) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
        }
      }
      // What the server started and left (shellinabox's sessions), by the ids it had.
      for (const pid_t p : all) {
        if (p != pid) kill(p, SIGKILL);
      }
      pid = -1;
    }
    std::error_code ignored;
    if (!tmp.empty()) fs::remove_all(tmp, ignored);
  }
};

// ---- Memory ----

struct Memory {
  long rss = 0, pss = 0, uss = 0;  // KiB
};

// A process that has gone, or whose file cannot be read, adds nothing. RSS counts a shared page in
// full for every process that maps it, while PSS splits it between them.
Memory Sum(const std::vector<pid_t>& pids) {
  Memory m;
  for (const pid_t p : pids) {
    std::ifstream in("/proc/" + std::to_string(p) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
      // The names include the colon, so "Pss:" does not also match lines such as "Pss_Anon:". atol
      // skips the padding and stops before " kB". A line matches at most one name and adds 0 for
      // the others.
      const auto field = [&](const char* name) {
        return line.starts_with(name) ? std::atol(line.c_str() + std::strlen(name)) : 0;
      };
      m.rss += field("Rss:");
      m.pss += field("Pss:");
      // USS is the sum of the two private kinds, the pages that would be freed if this process
      // alone ended.
      m.uss += field("Private_Clean:") + field("Private_Dirty:");
    }
  }
  return m;
}

// ---- The visitors ----

// What every client thread shares in a round.
struct Round {
  // `ready` and `finished` must each reach the number of visitors for RunRound to go on, so a
  // visitor that fails is counted in both of them as well as in `failed`.
  std::atomic<int> ready{0}, finished{0}, failed{0};
  std::atomic<bool> go{false};
  // Not atomic: RunRound writes it before it sets `go`, and a visitor reads it only after it has
  // seen `go`, so the atomic flag puts the write before the reads.
  SteadyClock::time_point until{};  // typing stops
  int keyLimit = 0;                 // or after this many keys (0: none)
};

struct Typed {
  // One Typed belongs to one visitor and is written on that visitor's thread alone. RunRound reads
  // it after joining the threads, so it needs no lock.
  std::vector<double> echoMs;
  std::string failure;
};

// A letter, then the key that removes it, so the answer does not grow however long a visitor
// types. next() alternates between the two, and the subclasses index their table with 0 or 1.
const char* const kWsKeys[] = {"s A", "k backspace"};
const char* const kTerminalKeys[] = {"41", "7F"};  // A, and BACKSPACE as xterm sends it

// The typing that both clients share. A subclass connects in open() and calls readyNow() at the
// first question; waitForGo() holds it until the round starts; then next(), sendKey() and
// answered() take turns until finish(). All handlers of a visitor run on the one thread of its
// io_context, so its members need no lock, and each handler's shared_ptr keeps the visitor alive.
class Visitor : public std::enable_shared_from_this<Visitor> {
 public:
  Visitor(asio::io_context& io, Round& round, Typed& typed, unsigned short port)
      : io_(io), round_(round), typed_(typed), port_(port), timer_(io), watchdog_(io) {}
  virtual ~Visitor() = default;
  virtual void open() = 0;

 protected:
  virtual void sendKey(int which) = 0;
  virtual void close() = 0;

  tcp::endpoint at() const { return {asio::ip::make_address("127.0.0.1"), port_}; }

  void readyNow() {
    // The text that marks readiness may come more than once, and a visitor must be counted once.
    if (ready_) return;
    ready_ = true;
    watchdog_.cancel();
    ++round_.ready;
    waitForGo();
  }

  void waitForGo() {
    // Looks at the flag every millisecond rather than blocking, because the thread also serves the
    // other visitors of its io_context.
    if (round_.go) return next();
    timer_.expires_after(std::chrono::milliseconds(1));
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->waitForGo();
    });
  }

  // The key in flight is answered.
  void answered() {
    // Output that comes with no key in flight is no answer and leaves no figure.
    if (!inFlight_ || done_) return;
    inFlight_ = false;
    typed_.echoMs.push_back(Ms(SteadyClock::now() - sent_));
    next();
  }

  void next() {
    if (done_) return;
    const auto now = SteadyClock::now();
    // The test stands before a key is sent, so a key in flight at the deadline is still waited for
    // and counted. With a limit of 400, the 400th answer leads here and ends the visitor.
    if (now >= round_.until ||
        (round_.keyLimit > 0 && static_cast<int>(typed_.echoMs.size()) >= round_.keyLimit)) {
      return finish();
    }
    // Set before sendKey(), as the time has to include the sending itself.
    inFlight_ = true;
    sent_ = now;
    sendKey(keys_++ % 2);
  }

  void finish() {
    if (done_) return;
    // Set before close(): closing aborts the pending reads and writes, whose handlers then call
    // fail(), and fail() returns at once because of this flag. An ordinary end would otherwise be
    // reported as a failure.
    done_ = true;
    timer_.cancel();
    watchdog_.cancel();
    ++round_.finished;
    close();
  }

  void fail(const std::string& why) {
    if (done_) return;
    // The first reason is kept, since later errors tend to be its consequences.
    if (typed_.failure.empty()) typed_.failure = why;
    if (!ready_) ++round_.ready;  // counted, so that the round does not wait for it
    ++round_.failed;
    finish();
  }

  void watch() {
    // Shorter than the 150 s that RunRound waits, so a visitor stuck before its first question has
    // failed and been counted when that wait ends. readyNow() cancels the timer, whose handler
    // then gets an error and does nothing.
    watchdog_.expires_after(std::chrono::seconds(120));
    watchdog_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->fail("no first question in 120 s");
    });
  }

  asio::io_context& io_;
  Round& round_;
  Typed& typed_;
  unsigned short port_;
  asio::steady_timer timer_, watchdog_;
  SteadyClock::time_point sent_;
  bool ready_ = false, inFlight_ = false, done_ = false;
  // Counts the keys sent; only its parity matters, which picks the letter or BACKSPACE.
  unsigned keys_ = 0;
};

// holweb's page, or the floor: one WebSocket, a key a message.
class WsVisitor : public Visitor {
 public:
  WsVisitor(asio::io_context& io, Round& round, Typed& typed, unsigned short port, bool holweb)
      : Visitor(io, round, typed, port), holweb_(holweb), ws_(io) {}

  void open() override {
    // The watchdog runs from before the connection, so it covers a connect or a handshake that
    // hangs as well.
    watch();
    beast::get_lowest_layer(ws_).async_connect(at(), [self = me()](error_code ec) {
      if (ec) return self->fail("connect: " + ec.message());
      beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true));
      const std::string host = "127.0.0.1:" + std::to_string(self->port_);
      self->ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& r) {
        // A browser sends the page's own origin with a WebSocket handshake; this names the
        // server's address, as a page loaded from it would.
        r.set(http::field::origin, "http://" + host);
        r.set(http::field::sec_websocket_protocol, "holventa-cells");
      }));
      self->ws_.async_handshake(host, "/cells", [self](error_code refused) {
        if (refused) return self->fail("handshake: " + refused.message());
        self->ws_.text(true);
        self->read();
      });
    });
  }

 private:
  std::shared_ptr<WsVisitor> me() {
    // The base class hands out a pointer to Visitor; the handlers need the derived type to reach
    // ws_ and in_. The cast holds because `this` is a WsVisitor.
    return std::static_pointer_cast<WsVisitor>(shared_from_this());
  }

  void read() {
    ws_.async_read(in_, [self = me()](error_code ec, size_t) {
      if (ec) return self->fail("socket: " + ec.message());
      const auto data = self->in_.data();
      // A flat_buffer keeps its bytes in one piece, so the whole message can be seen as one
      // string_view. The view points into in_, so it has to be tested before consume().
      const std::string_view text(static_cast<const char*>(data.data()), data.size());
      // Through holweb a key is answered by the "w" after its frame; the floor sends it back.
      const bool waits = !self->holweb_ || text == "w\n" || text.ends_with("\nw\n");
      self->in_.consume(self->in_.size());
      if (waits) {
        if (!self->ready_) {
          self->readyNow();
        } else {
          self->answered();
        }
      }
      if (!self->done_) self->read();
    });
  }

  void sendKey(int which) override {
    // The bytes are string literals and outlive the write. Writes cannot overlap on the stream,
    // because the next key waits for the answer to this one.
    ws_.async_write(asio::buffer(std::string_view(kWsKeys[which])),
                    [self = me()](error_code ec, size_t) {
                      if (ec) self->fail("send: " + ec.message());
                    });
  }

  void close() override {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  bool holweb_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer in_;
};

// shellinabox's page: a poll always waiting for output on one connection, keys sent on another,
// as its script does.
class TerminalVisitor : public Visitor {
 public:
  TerminalVisitor(asio::io_context& io, Round& round, Typed& typed, unsigned short port)
      : Visitor(io, round, typed, port), poll_(io), keys_(io) {}

  void open() override {
    watch();
    poll_.async_connect(at(), [self = me()](error_code ec) {
      if (ec) return self->fail("connect: " + ec.message());
      self->poll_.socket().set_option(tcp::no_delay(true));
      self->keys_.async_connect(self->at(), [self](error_code e) {
        if (e) return self->fail("connect: " + e.message());
        self->keys_.socket().set_option(tcp::no_delay(true));
        // The first request carries no session, which makes the server open one. Its answer names
        // the session, and every later request has to quote it.
        self->poll("width=80&height=25&rooted=1");
      });
    });
  }

 private:
  std::shared_ptr<TerminalVisitor> me() {
    return std::static_pointer_cast<TerminalVisitor>(shared_from_this());
  }

  static http::request<http::string_body> Post(unsigned short port, std::string body) {
    http::request<http::string_body> req{http::verb::post, "/", 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::content_type, "application/x-www-form-urlencoded; charset=utf-8");
    req.body() = std::move(body);
    req.prepare_payload();
    return req;
  }

  void poll(std::string body) {
    // The request is a member because async_write only refers to it until the write completes. The
    // same holds for keysRequest_ in sendKey().
    pollRequest_ = Post(port_, std::move(body));
    http::async_write(poll_, pollRequest_, [self = me()](error_code ec, size_t) {
      if (ec) return self->fail("poll: " + ec.message());
      // Each answer is read into an emptied message, so polled() sees the body of this one alone.
      // The buffer is kept, since it may hold bytes that came after the previous answer.
      self->pollResponse_ = {};
      http::async_read(self->poll_, self->pollBuffer_, self->pollResponse_,
                       [self](error_code e, size_t) {
                         if (e) return self->fail("poll: " + e.message());
                         self->polled(self->pollResponse_.body());
                       });
    });
  }

  // Handles one answer and starts the next poll, so one request is left waiting for output for as
  // long as the visitor is not done.
  void polled(const std::string& body) {
    if (session_.empty()) {
      const size_t at = body.find("\"session\":\"");
      if (at == std::string::npos) return fail("no session");
      // The searched text is 11 characters long, so the id starts at `at` + 11 and runs to the
      // next quote. For "session":"abc" this gives abc.
      session_ = body.substr(at + 11, body.find('"', at + 11) - at - 11);
    }
    const size_t data = body.find("\"data\":\"");
    // A poll may come back with no output, as an absent or empty "data" field. Such an answer must
    // not count as the echo of a key; the visitor just polls again.
    const bool some = data != std::string::npos && body.compare(data + 8, 1, "\"") != 0;
    if (!ready_) {
      screen_ += body;
      if (screen_.find("complete name") != std::string::npos) readyNow();
    } else if (some && inFlight_) {
      // The output and the reply to the key's own POST come on two connections, in either order.
      // Whichever is second calls answered(), so the time of a key runs until both are in.
      keyAnswered_ = true;
      if (keyPosted_) answered();
    }
    if (!done_) poll("width=80&height=25&session=" + session_);
  }

  void sendKey(int which) override {
    // Both flags are cleared before the write, or the marks of the previous key would answer this
    // one.
    keyAnswered_ = keyPosted_ = false;
    keysRequest_ =
        Post(port_, "width=80&height=25&session=" + session_ + "&keys=" + kTerminalKeys[which]);
    http::async_write(keys_, keysRequest_, [self = me()](error_code ec, size_t) {
      if (ec) return self->fail("keys: " + ec.message());
      self->keysResponse_ = {};
      http::async_read(self->keys_, self->keysBuffer_, self->keysResponse_,
                       [self](error_code e, size_t) {
                         if (e) return self->fail("keys: " + e.message());
                         // The next key goes on this connection once it is free again.
                         self->keyPosted_ = true;
                         if (self->keyAnswered_) self->answered();
                       });
    });
  }

  void close() override {
    error_code ignored;
    poll_.socket().close(ignored);
    keys_.socket().close(ignored);
  }

  // keys_ is the connection for keys and hides Visitor's counter of the same name. Visitor::next()
  // still sees its own.
  beast::tcp_stream poll_, keys_;
  beast::flat_buffer pollBuffer_, keysBuffer_;
  http::request<http::string_body> pollRequest_, keysRequest_;
  http::response<http::string_body> pollResponse_, keysResponse_;
  std::string session_, screen_;
  bool keyAnswered_ = false, keyPosted_ = false;
};

// ---- A round ----

struct Figures {
  int n = 0, failed = 0;
  std::string failure;
  std::vector<double> echo;
  double keysPerSecond = 0;
  Memory perVisitor;
  // NAN until measured: an ordinary round leaves both so, and Fixed() and Spread() turn it into
  // "-" or leave it out.
  double serverCalls = NAN, programCalls = NAN;  // a key
};

// strace -c -f on `pids` until stopped: the calls it counted.
struct Strace {
  pid_t pid = -1;
  fs::path out;
  bool start(const std::vector<pid_t>& pids, const fs::path& file) {
    out = file;
    std::vector<std::string> args{"/usr/bin/strace", "-c", "-f", "-o", file.string()};
    for (const pid_t p : pids) args.insert(args.end(), {"-p", std::to_string(p)});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    // The write end is closed in the child by the exec, apart from its copy on standard error, and
    // in the parent below. So if strace ends early, the read sees the end of the stream and
    // start() returns false.
    if (pipe2(err, O_CLOEXEC) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(err[1], 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(err[1]);
    // strace says each process attached on its standard error: counting begins after the last.
    size_t attached = 0;
    std::string said;
    char ch;
    // Reads until there have been as many "attached" lines as there are processes. Going on sooner
    // would let the first keys pass uncounted.
    while (attached < pids.size() && read(err[0], &ch, 1) == 1) {
      said += ch;
      if (ch == '\n') {
        if (said.find("attached") != std::string::npos) ++attached;
        said.clear();
      }
    }
    close(err[0]);
    return attached == pids.size();
  }
  // Returns the number of calls, or -1 when strace did not run or left no total, as happens when
  // there was no process to attach to. `whose`, if given, is the label under which the table is
  // copied to standard error.
  long stop(const char* whose) {
    if (pid <= 0) return -1;
    // On SIGINT strace detaches and writes its summary. The wait has to come first, as the file is
    // complete only when strace has ended.
    kill(pid, SIGINT);
    waitpid(pid, nullptr, 0);
    std::ifstream in(out);
    std::string line;
    long calls = -1;
    while (std::getline(in, line)) {
      if (whose != nullptr) std::fprintf(stderr, "%s: %s\n", whose, line.c_str());
      if (!line.ends_with(" total")) continue;
      std::istringstream fields(line);
      std::vector<std::string> f;
      std::string x;
      while (fields >> x) f.push_back(x);
      // % time, seconds, usecs/call, calls, [errors], "total"
      if (f.size() >= 5) calls = std::atol(f[3].c_str());
    }
    return calls;
  }
};

// One measurement on a fresh server: memory before the visitors and with all of them ready, then
// the typing, then the gathering of figures. With `strace` the visitors type a fixed number of
// keys, otherwise for a fixed time. An empty result means that the server did not start; visitors
// that fail are reported in the Figures.
std::optional<Figures> RunRound(const Options& options, Peer peer, int n, bool strace) {
  Server server;
  std::string why;
  if (!server.start(peer, options, n, why)) {
    std::fprintf(stderr, "holweb_peers: %s: %s\n", Name(peer), why.c_str());
    server.stop();
    return std::nullopt;
  }
  // The server alone, before any visitor: what the visitors add is counted.
  usleep(100000);
  const Memory before = Sum(Tree(server.pid));
  Round round;
  round.until = SteadyClock::time_point::max();
  if (strace) round.keyLimit = options.straceKeys;
  // At least one thread and no more than there are visitors. With 200 visitors and 8 threads each
  // thread serves 25, and a single visitor gets a single thread.
  const int threads = std::max(1, std::min(options.threads, n));
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int i = 0; i < threads; ++i) ios.push_back(std::make_unique<asio::io_context>());
  // Sized once and not changed again, because each visitor keeps a reference to its element.
  std::vector<Typed> typed(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    asio::io_context& io = *ios[static_cast<size_t>(i % threads)];
    Typed& t = typed[static_cast<size_t>(i)];
    std::shared_ptr<Visitor> v;
    if (peer == Peer::kShellinabox) {
      v = std::make_shared<TerminalVisitor>(io, round, t, server.port);
    } else {
      v = std::make_shared<WsVisitor>(io, round, t, server.port, Holweb(peer));
    }
    // Opened before the threads start: run() returns at once when an io_context has nothing
    // pending. The pending connect also keeps the visitor alive after `v` goes out of scope.
    v->open();
  }
  std::vector<std::thread> running;
  for (auto& io : ios) running.emplace_back([&io] { io->run(); });
  const auto late = SteadyClock::now() + std::chrono::seconds(150);
  while (round.ready < n && SteadyClock::now() < late) usleep(2000);
  // Everyone at the first question, nothing typed yet.
  usleep(200000);
  Figures f;
  f.n = n;
  const Memory at = Sum(Tree(server.pid));
  // Whole KiB per visitor: 10000 before and 260000 with 50 visitors gives 5000. The server's
  // growth for its visitors is part of this, not just their programs.
  f.perVisitor = {(at.rss - before.rss) / n, (at.pss - before.pss) / n, (at.uss - before.uss) / n};
  Strace own, programs;
  // Attached when every visitor is ready and before `go`, so that neither the start of the
  // programs nor the opening screen counts as cost per key. Two traces keep the server and the
  // programs apart.
  if (strace) {
    const auto [serverPids, programPids] = server.processes();
    own.start(serverPids, server.tmp / "server.strace");
    programs.start(programPids, server.tmp / "program.strace");
  }
  const auto began = SteadyClock::now();
  // The deadline has to be written before `go` is set, since visitors read it as soon as they see
  // the flag. Under strace the key limit ends the typing, so there is no deadline.
  round.until = strace
                    ? SteadyClock::time_point::max()
                    : began + std::chrono::microseconds(static_cast<long>(options.seconds * 1e6));
  round.go = true;
  const auto stuck =
      (strace ? began + std::chrono::seconds(120) : round.until) + std::chrono::seconds(30);
  while (round.finished < n && SteadyClock::now() < stuck) usleep(2000);
  // Visitors that neither finished nor failed in the extra 30 s. It is read before the contexts
  // stop, and it does not overlap with the failures counted below, as fail() also finishes a
  // visitor.
  const int unanswered = n - round.finished;
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - began).count();
  long serverCalls = -1, programCalls = -1;
  if (strace) {
    const std::string serverName = std::string(Name(peer)) + "'s server";
    const std::string program = std::string(Name(peer)) + "'s program";
    serverCalls = own.stop(options.straceDetail ? serverName.c_str() : nullptr);
    programCalls = programs.stop(options.straceDetail ? program.c_str() : nullptr);
  }
  // The threads write `typed`, so they are stopped and joined before anything is read from it.
  for (auto& io : ios) io->stop();
  for (auto& t : running) t.join();
  if (strace) {
    long keys = 0;
    // Calls per key divide by the keys that were answered: 2000 calls over 400 keys give 5.
    // Without keys or without a total the figure stays NAN.
    for (const Typed& t : typed) keys += static_cast<long>(t.echoMs.size());
    if (keys > 0 && serverCalls >= 0)
      f.serverCalls = static_cast<double>(serverCalls) / static_cast<double>(keys);
    if (keys > 0 && programCalls >= 0)
      f.programCalls = static_cast<double>(programCalls) / static_cast<double>(keys);
  }
  long keys = 0;
  if (unanswered > 0) {
    f.failed += unanswered;
    f.failure = "no answer";
  }
  for (const Typed& t : typed) {
    if (!t.failure.empty()) {
      ++f.failed;
      f.failure = t.failure;
      continue;
    }
    keys += static_cast<long>(t.echoMs.size());
    f.echo.insert(f.echo.end(), t.echoMs.begin(), t.echoMs.end());
  }
  // Each visitor stops at the end of the time given, the key in flight answered.
  f.keysPerSecond = static_cast<double>(keys) / (strace ? seconds : options.seconds);
  // Destroying the contexts drops their pending handlers, and with them the last references to
  // visitors that had not finished. This closes their connections before the server is told to
  // stop.
  ios.clear();
  server.stop();
  return f;
}

// ---- The page ----

struct PageFigures {
  double bytes = NAN, requests = NAN, sockets = NAN, ms = NAN;
};

// Starts a server for one page load and reads the four numbers the script prints on its first
// line. An empty result means that the server did not start or the line was not complete.
std::optional<PageFigures> RunPage(const Options& options, Peer peer) {
  Server server;
  std::string why;
  if (!server.start(peer, options, 4, why)) {
    server.stop();
    return std::nullopt;
  }
  // Debian's python3, which python3-selenium is installed for.
  const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  // popen runs this through a shell, hence the quotes around the text to wait for, which is the
  // same one TerminalVisitor looks for.
  const std::string command = python + " " + options.pageScript +
                              " http://127.0.0.1:" + std::to_string(server.port) +
                              "/ 'complete name' 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  PageFigures p;
  if (out != nullptr) {
    char line[512] = {};
    if (std::fgets(line, sizeof line, out) != nullptr) {
      std::sscanf(line, "%lf %lf %lf %lf", &p.bytes, &p.requests, &p.sockets, &p.ms);
    }
    pclose(out);
  }
  server.stop();
  // sscanf fills the values in order, so `ms`, the last, is a number only if all four could be
  // read.
  if (std::isnan(p.ms)) return std::nullopt;
  return p;
}

// ---- The report ----

std::string Fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The median of the rounds, and their range when they differ.
std::string Spread(std::vector<double> v, int decimals) {
  // NANs go first: they compare false with everything, which breaks the ordering std::sort relies
  // on.
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  // With an even number of rounds this is the upper of the two middle values, the third of four.
  const double median = v[v.size() / 2];
  std::string out = Fixed(median, decimals);
  // Compares the printed forms, so rounds that differ only beyond the decimals shown get no range.
  // Values of 1.20, 1.25 and 1.31 give "1.25 (1.20-1.31)".
  if (v.size() > 1 && Fixed(v.front(), decimals) != Fixed(v.back(), decimals)) {
    out += " (" + Fixed(v.front(), decimals) + "-" + Fixed(v.back(), decimals) + ")";
  }
  return out;
}

double Median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Parts that are not positive numbers are dropped, so "1,x,0,50" gives 1 and 50. This keeps n
// above zero, which RunRound divides by.
std::vector<int> Counts(const char* text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string one;
  while (std::getline(in, one, ',')) {
    if (std::atoi(one.c_str()) > 0) out.push_back(std::atoi(one.c_str()));
  }
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: holweb_peers [--rounds 3] [--n 1,50,200,500] [--seconds 3] "
               "[--ceiling-n 50] [--strace-keys 400] [--threads 8] [--no-page] [--no-strace] "
               "[--strace-detail] "
               "[--only holweb,shellinabox,floor] [--holweb PATH] [--compare HOLWEB] "
               "[--holquest PATH] "
               "[--shellinabox PATH] [--page-script PATH]\n"
               "       holweb_peers --echo-server\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::error_code ec;
  options.self = fs::read_symlink("/proc/self/exe", ec).string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that takes a value matches only if another argument follows. Without one it falls
    // through to Usage().
    const bool more = i + 1 < argc;
    if (a == "--echo-server") return EchoServer();
    if (a == "--n" && more) {
      options.counts = Counts(argv[++i]);
    } else if (a == "--rounds" && more) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--seconds" && more) {
      options.seconds = std::atof(argv[++i]);
    } else if (a == "--ceiling-n" && more) {
      options.ceilingN = std::atoi(argv[++i]);
    } else if (a == "--strace-keys" && more) {
      options.straceKeys = std::atoi(argv[++i]);
    } else if (a == "--threads" && more) {
      options.threads = std::atoi(argv[++i]);
    } else if (a == "--holweb" && more) {
      options.holweb = argv[++i];
    } else if (a == "--compare" && more) {
      options.compare = argv[++i];
    } else if (a == "--holquest" && more) {
      options.holquest = argv[++i];
    } else if (a == "--shellinabox" && more) {
      options.shellinabox = argv[++i];
    } else if (a == "--page-script" && more) {
      options.pageScript = argv[++i];
    } else if (a == "--only" && more) {
      // Replaces the default list. Names that match no peer are passed over without a message.
      options.peers.clear();
      std::stringstream in(argv[++i]);
      std::string one;
      while (std::getline(in, one, ',')) {
        for (const Peer p : kEveryPeer) {
          if (one == Name(p)) options.peers.push_back(p);
        }
      }
    } else if (a == "--no-page") {
      options.page = false;
    } else if (a == "--strace-detail") {
      options.straceDetail = true;
    } else if (a == "--no-strace") {
      options.strace = false;
    } else {
      return Usage();
    }
  }
  // Ignored signals stay ignored through fork and exec, so the servers and strace start this way
  // too. It matters because their output pipe is closed once the first lines are read, and a later
  // write there would otherwise kill them.
  signal(SIGPIPE, SIG_IGN);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Raises the soft limit to the hard one, which needs no privilege. Each shellinabox visitor
  // holds two connections, so 500 of them need 1000 descriptors here. The servers inherit the
  // limit.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  // Done after the parsing, so `--compare` adds its column whatever `--only` named and in
  // whichever order the two were given.
  if (!options.compare.empty()) options.peers.push_back(Peer::kCompared);
  std::vector<Peer> peers;
  for (const Peer p : options.peers) {
    if (p == Peer::kShellinabox && access(options.shellinabox.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "holweb_peers: %s is not installed: shellinabox left out\n",
                   options.shellinabox.c_str());
      continue;
    }
    peers.push_back(p);
  }
  const bool strace = options.strace && access("/usr/bin/strace", X_OK) == 0;
  const bool page = options.page && access(options.pageScript.c_str(), R_OK) == 0;
  std::printf("holweb_peers: %d rounds, N = ", options.rounds);
  for (const int n : options.counts) std::printf("%d ", n);
  std::printf("typing %.1f s each; %u cores, load at start ", options.seconds,
              std::thread::hardware_concurrency());
  {
    std::ifstream load("/proc/loadavg");
    std::string one;
    load >> one;
    std::printf("%s\n\n", one.c_str());
  }
  std::fflush(stdout);
  // Every figure of every round, by peer.
  std::map<Peer, std::map<int, std::vector<Figures>>> echo;
  std::map<Peer, std::vector<Figures>> calls;
  std::map<Peer, std::vector<PageFigures>> pages;
  // A fixed seed: the same options on the same build give the same order of peers, so a run can be
  // repeated.
  std::mt19937 shuffle(20270104);
  bool failed = false;
  for (int r = 0; r < options.rounds; ++r) {
    std::vector<Peer> order = peers;
    // Shuffles anew before each measurement, not once a round, so no peer keeps the same place,
    // which could favour it as the machine warms up or its load drifts.
    const auto each = [&](const std::function<void(Peer)>& run) {
      std::shuffle(order.begin(), order.end(), shuffle);
      for (const Peer p : order) run(p);
    };
    if (page) {
      each([&](Peer p) {
        // The floor speaks WebSocket alone and has no page to load.
        if (p == Peer::kFloor) return;
        if (const auto f = RunPage(options, p)) pages[p].push_back(*f);
      });
    }
    if (strace) {
      each([&](Peer p) {
        if (const auto f = RunRound(options, p, 1, true)) calls[p].push_back(*f);
      });
    }
    for (const int n : options.counts) {
      each([&](Peer p) {
        const auto f = RunRound(options, p, n, false);
        if (!f) {
          failed = true;
          return;
        }
        if (f->failed > 0) {
          failed = true;
          std::fprintf(stderr, "holweb_peers: %s, N %d: %d visitors failed (%s)\n", Name(p), n,
                       f->failed, f->failure.c_str());
        }
        // Kept also when some visitors failed: the times of the others still count, while the
        // message above and the exit code tell of the failure.
        echo[p][n].push_back(*f);
      });
    }
    std::fprintf(stderr, "holweb_peers: round %d of %d done\n", r + 1, options.rounds);
  }
  // The table: a row a figure, a column a peer.
  const auto row = [&](const std::string& figure, const std::function<std::string(Peer)>& cell,
                       const std::string& how) {
    std::printf("| %s |", figure.c_str());
    for (const Peer p : kEveryPeer) {
      if (p == Peer::kCompared && options.compare.empty()) continue;
      // A peer left out keeps its column and shows "-", so rows and heading have the same number
      // of cells. The compared column is dropped from both when `--compare` is not given.
      const bool measured = std::find(peers.begin(), peers.end(), p) != peers.end();
      std::printf(" %s |", measured ? cell(p).c_str() : "-");
    }
    std::printf(" %s |\n", how.c_str());
  };
  const bool compared = !options.compare.empty();
  std::printf("| figure | holweb |%s shellinabox | floor (WebSocket echo) | how |\n",
              compared ? " compared |" : "");
  std::printf("|---|---:|%s---:|---:|---|\n", compared ? "---:|" : "");
  const auto pageCell = [&](const std::function<double(const PageFigures&)>& get, int decimals) {
    // `get` and `decimals` are captured by value because they are parameters of pageCell and are
    // gone when the returned function runs. `pages` belongs to main() and can be used by
    // reference.
    return [&, get, decimals](Peer p) {
      std::vector<double> v;
      for (const auto& f : pages[p]) v.push_back(get(f));
      return Spread(v, decimals);
    };
  };
  if (page) {
    row("page until the first question, KB (cold cache)",
        pageCell([](const PageFigures& f) { return f.bytes / 1000; }, 1),
        "page_figures.py: every response's bytes and each WebSocket frame until the text stands");
    row(
        "requests until the first question, + WebSockets",
        [&](Peer p) {
          std::vector<double> r, s;
          for (const auto& f : pages[p]) r.push_back(f.requests), s.push_back(f.sockets);
          return Spread(r, 0) + " + " + Spread(s, 0);
        },
        "the same load");
    row("first question in headless chromium, ms",
        pageCell([](const PageFigures& f) { return f.ms; }, 1),
        "from the navigation's start to the first DOM change that holds the question");
  }
  for (const int n : options.counts) {
    row(
        "key echo, " + std::to_string(n) + (n == 1 ? " visitor" : " visitors") + ", p50 / p99 ms",
        [&](Peer p) {
          std::vector<double> p50, p99;
          for (const auto& f : echo[p][n]) {
            // The percentiles are taken within each round and the median then over the rounds, so
            // a single bad round moves the range but hardly the main figure.
            p50.push_back(Percentile(f.echo, 50));
            p99.push_back(Percentile(f.echo, 99));
          }
          return Spread(p50, 2) + " / " + Spread(p99, 2);
        },
        "each key sent when the one before is answered, " + Fixed(options.seconds, 0) +
            " s; median of the rounds (range)");
  }
  for (const int n : options.counts) {
    // No round of its own is run for the ceiling: it is read from the key echo rounds, so the row
    // appears only if `--n` contains this count.
    if (n != options.ceilingN) continue;
    row(
        "full-speed ceiling, " + std::to_string(n) + " visitors, keys/s",
        [&](Peer p) {
          std::vector<double> v;
          for (const auto& f : echo[p][n]) v.push_back(f.keysPerSecond);
          std::string out = Spread(v, 0);
          if (p != Peer::kShellinabox && !echo[Peer::kShellinabox][n].empty()) {
            std::vector<double> other;
            for (const auto& f : echo[Peer::kShellinabox][n]) other.push_back(f.keysPerSecond);
            // The ratio of the two medians: 5000 keys a second against shellinabox's 2500 adds ",
            // 2.00x".
            out += ", " + Fixed(Median(v) / Median(other), 2) + "x";
          }
          return out;
        },
        "all the keys of the round over its time");
  }
  for (const int n : options.counts) {
    if (n < 50) continue;
    row(
        "memory per visitor at " + std::to_string(n) + ", KiB: RSS / PSS (range) / USS",
        [&](Peer p) {
          std::vector<double> rss, pss, uss;
          for (const auto& f : echo[p][n]) {
            rss.push_back(static_cast<double>(f.perVisitor.rss));
            pss.push_back(static_cast<double>(f.perVisitor.pss));
            uss.push_back(static_cast<double>(f.perVisitor.uss));
          }
          std::string out = Spread(rss, 0) + " / " + Spread(pss, 0) + " / " + Spread(uss, 0);
          if (Holweb(p) && !echo[Peer::kShellinabox][n].empty()) {
            std::vector<double> other;
            for (const auto& f : echo[Peer::kShellinabox][n]) {
              other.push_back(static_cast<double>(f.perVisitor.pss));
            }
            // Here a smaller ratio is better: 0.50x means half of shellinabox's memory. PSS is the
            // one compared because it divides shared pages among the processes that map them.
            out += "; PSS " + Fixed(Median(pss) / Median(other), 2) + "x";
          }
          return out;
        },
        "smaps_rollup of the server's processes and their children at the first question, less "
        "the server's alone, over N");
  }
  if (strace) {
    row(
        "system calls per key in the server, 1 visitor",
        [&](Peer p) {
          std::vector<double> v;
          for (const auto& f : calls[p]) v.push_back(f.serverCalls);
          return Spread(v, 1);
        },
        "strace -c -f -p on its processes, " + std::to_string(options.straceKeys) + " keys");
    row(
        "system calls per key in the program",
        [&](Peer p) {
          std::vector<double> v;
          for (const auto& f : calls[p]) v.push_back(f.programCalls);
          // The floor starts no program, so there is nothing to count.
          return p == Peer::kFloor ? std::string("-") : Spread(v, 1);
        },
        "the same, on holquest");
  }
  std::printf("\nServers:\n");
  std::printf("- holweb: %s\n",
              "holweb --listen=127.0.0.1:0 --interviews=N --key-rate=100000 "
              "--per-address=0 --idle=3600 (as root also --user=nobody)");
  std::printf(
      "- shellinabox: shellinaboxd -t --localhost-only -q --disable-utmp-logging -p PORT "
      "-s /:USER:GROUP:DIR:visitor.sh (as root -u nobody -g nogroup); visitor.sh makes the "
      "visitor's folder and runs holquest in it with holweb's arguments less the cell "
      "display\n");
  std::printf(
      "- floor: holweb_peers --echo-server (Boost.Beast, one thread, every message sent "
      "back)\n");
  // Set by key echo rounds alone: a server that did not start or a visitor that failed gives 1. A
  // page load without a result just leaves its cell with fewer figures.
  return failed ? 1 : 0;
}

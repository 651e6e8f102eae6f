// holweb under load: N simulated visitors over WebSocket at once, each typing the whole interview
// (the end-to-end run with its order, a refused answer on the way) as the page sends it, one key
// a message, either at full speed (each key sent as soon as the frame that answers the one before
// it has come, the program's "w") or at a person's pace. Side by side, in the same run, the floor:
// the same N interviews driven directly on holquest's cell display (a socketpair to
// `holquest --display=cells:3`, the arguments holweb gives it), with no holweb in between.
//
// For each round it reports the key echo (from the key's send to the "w" after the frame that
// answers it), the time to the first screen, the memory of the interviews (PSS of the running
// holquests from /proc/PID/smaps_rollup, and holweb's own RSS and PSS), holweb's processor time,
// the machine's, and the most descriptors holweb held. Each visitor's printed pages and data
// file (downloaded from holweb, or read from the floor's folder) must be the bytes of one direct
// run made first, alone, on the same fixed clock; a visitor that differs, fails, is refused or
// gets no answer is a failure, and the exit status is 1. A round bends where visitors fail or
// the 99th percentile of the echo passes --bend-ms; the tool says where and what it saw (holweb's
// one thread busy, every core busy, descriptors, processes, memory).
//
//   holweb_load [--n 1,50,200,500] [--person 50] [--key-ms 150] [--answer-ms 600]
//               [--bend-ms 100] [--threads 4] [--keep-going] [--no-floor] [--compare HOLWEB]
//               [--holweb HOLWEB] [--holquest HOLQUEST]
//
// --n: the visitors of the full-speed rounds; --person: those of the person's-pace rounds (0:
// none). A person types a character --key-ms after the echo of the one before (uniformly 2/3 to
// 4/3 of it) and starts the next answer --answer-ms after the ENTER's screen came (the same
// spread); people arrive spread over the first 10 seconds, full-speed visitors all at once. The
// figures go to standard output as Markdown tables. Larger N stop after the first that failed
// (--keep-going: all of them). --compare adds another holweb build (beside the built holquest
// and the page, as the build lays them out) to each round, "compared" in the table. holweb runs with its limits set so that they never cut the load
// off: --interviews=N, --key-rate=100000, --per-address=0, --idle=3600, --keep=3600 (the message size stays at its
// default: a key message is a few bytes); its descriptor limit and this tool's are raised to the
// hard limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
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
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/interview_answers.h"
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

// The fixed clock of the reference runs (tests/web), so that every run's outputs are the same.
const std::pair<const char*, const char*> kFixed[] = {
    {"HOLVENTA_FIXED_CLOCK", "2026-03-14 09:26:53"},
    {"SOURCE_DATE_EPOCH", "1773480413"},
    {"LC_ALL", "C.UTF-8"}};
using holventa::web::kPagesFile;  // as holweb names it
constexpr int kNoAnswerSeconds = 120;  // a visitor with no answer this long has failed

struct Options {
  std::vector<int> full{1, 50, 200, 500};
  std::vector<int> person{50};
  int keyMs = 150, answerMs = 600;
  double bendMs = 100;
  int threads = 4;
  bool keepGoing = false, floor = true;
  std::string holweb = HOLWEB_BINARY, holquest = HOLQUEST_BINARY;
  std::string compare;  // another holweb build, measured in the same rounds
};

struct Key {
  std::string message;  // as the page sends it
  bool enter;
};

// The interview of terminal_reference (tests/web): every question, a refused answer, the report
// printed, the order with a corrected address, the data file, the label, the closing screen.
std::vector<Key> Script() {
  using namespace holventa::e2e;
  const std::string answers =
      "JOHN SMITH\r12 MAIN STREET\rMONTREAL\rQUEBEC\rH3C 3J7\rC\rN\r1234567\rm\rM\r" +
      kProfileToHouseAnswers + HeatingToHabits("N") + "\r" +
      "\r\rY\rJANE DOE\r1 RUE X\rQUEBEC\rQC\rG1A 0A1\rN\rY\r\r" + "\r\r\r\r";
  std::vector<Key> keys;
  for (const char ch : answers) {
    keys.push_back(ch == '\r' ? Key{"k enter", true} : Key{std::string("s ") + ch, false});
  }
  return keys;
}

struct Outputs {
  std::string pages, dataName, data;
};

enum class Pace { kFull, kPerson };

// What one visitor did.
struct Result {
  std::vector<double> charMs, enterMs;  // echo of each key but the last (which ends the program)
  double firstScreenMs = -1;
  int status = -1;  // the program's exit status
  std::string failure;
  Outputs outputs;
};

// One visitor typing the script; the transport (holweb's WebSocket, or holquest's socket
// directly) is the subclass's. Every handler runs on the visitor's own io_context, one thread.
class Visitor : public std::enable_shared_from_this<Visitor> {
 public:
  Visitor(asio::io_context& io, const std::vector<Key>& script, Pace pace, const Options& options,
          unsigned seed, Result& result)
      : io_(io),
        script_(script),
        pace_(pace),
        options_(options),
        random_(seed),
        result_(result),
        delay_(io),
        watchdog_(io) {}
  virtual ~Visitor() = default;

  void start(std::chrono::milliseconds after) {
    delay_.expires_after(after);
    delay_.async_wait([self = shared_from_this()](error_code ec) {
      if (ec) return;
      self->began_ = SteadyClock::now();
      self->stillAnswered();
      self->open();
    });
  }

 protected:
  virtual void open() = 0;
  virtual void sendKey(const std::string& message) = 0;
  // The program has ended (its status known): the outputs are fetched, then done().
  virtual void fetchOutputs() = 0;
  virtual void close() = 0;

  // What the program (or holweb) said: some whole lines.
  void feed(std::string_view text) {
    pending_.append(text);
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      line(std::string_view(pending_).substr(0, end));
      pending_.erase(0, end + 1);
    }
  }

  // The program told the end of the interview (`e`): the transport that speaks to it directly
  // answers that the end is recorded, as holweb does.
  virtual void endTold() {}

  void line(std::string_view l) {
    if (l == "w") return answered();
    if (l == "e") return endTold();
    if (l.starts_with("end ")) {
      result_.status = std::atoi(std::string(l.substr(4)).c_str());
      return ended();
    }
    if (l.starts_with("session ")) token_ = std::string(l.substr(8));
    if (l.starts_with("pages ")) pagesUrl_ = std::string(l.substr(6));
    if (l.starts_with("datafile ")) {
      const std::string rest(l.substr(9));
      const size_t blank = rest.find(' ');
      dataUrl_ = rest.substr(0, blank);
      dataName_ = blank == std::string::npos ? "" : rest.substr(blank + 1);
    }
  }

  // The program waits for a key: the one in flight is answered (or the first screen is there).
  void answered() {
    const auto now = SteadyClock::now();
    stillAnswered();
    if (next_ == 0) {
      if (result_.firstScreenMs < 0) result_.firstScreenMs = Ms(now - began_);
    } else {
      if (!inFlight_) return;  // a wait that answers no key of ours
      (script_[next_ - 1].enter ? result_.enterMs : result_.charMs).push_back(Ms(now - sentAt_));
    }
    inFlight_ = false;
    if (next_ >= script_.size()) return fail("the program waits after the last key");
    if (pace_ == Pace::kFull) return sendNext();
    const int base = next_ > 0 && script_[next_ - 1].enter ? options_.answerMs : options_.keyMs;
    std::uniform_int_distribution<int> spread(base * 2 / 3, base * 4 / 3);
    delay_.expires_after(std::chrono::milliseconds(spread(random_)));
    delay_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->sendNext();
    });
  }

  void sendNext() {
    sentAt_ = SteadyClock::now();
    inFlight_ = true;
    sendKey(script_[next_++].message);
  }

  void ended() {
    if (finished_) return;
    if (next_ != script_.size()) {
      return fail("the program ended (" + std::to_string(result_.status) + ") after key " +
                  std::to_string(next_) + " of " + std::to_string(script_.size()));
    }
    fetchOutputs();
  }

  void done() {
    if (finished_) return;
    finished_ = true;
    delay_.cancel();
    watchdog_.cancel();
    close();
  }

  void fail(const std::string& why) {
    if (finished_) return;
    if (result_.failure.empty()) result_.failure = why;
    done();
  }

  void stillAnswered() {
    watchdog_.expires_after(std::chrono::seconds(kNoAnswerSeconds));
    watchdog_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->fail("no answer for " + std::to_string(kNoAnswerSeconds) + " s");
    });
  }

  static double Ms(SteadyClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }

  asio::io_context& io_;
  const std::vector<Key>& script_;
  Pace pace_;
  const Options& options_;
  std::mt19937 random_;
  Result& result_;
  asio::steady_timer delay_, watchdog_;
  SteadyClock::time_point began_, sentAt_;
  size_t next_ = 0;  // the next key of the script
  bool inFlight_ = false, finished_ = false;
  std::string pending_;
  std::string pagesUrl_, dataUrl_, dataName_;
  std::string token_;  // the session's, which its downloads are asked with
};

// A visitor of holweb: the page's WebSocket, then the two downloads over HTTP.
class WebVisitor : public Visitor {
 public:
  WebVisitor(asio::io_context& io, const std::vector<Key>& script, Pace pace,
             const Options& options, unsigned seed, Result& result, tcp::endpoint at)
      : Visitor(io, script, pace, options, seed, result),
        at_(at),
        host_("127.0.0.1:" + std::to_string(at.port())),
        ws_(io),
        http_(io) {}

 private:
  std::shared_ptr<WebVisitor> self() {
    return std::static_pointer_cast<WebVisitor>(shared_from_this());
  }

  void open() override {
    beast::get_lowest_layer(ws_).async_connect(at_, [self = self()](error_code ec) {
      if (ec) return self->fail("connect: " + ec.message());
      self->ws_.set_option(websocket::stream_base::decorator([self](websocket::request_type& r) {
        r.set(http::field::origin, "http://" + self->host_);
        r.set(http::field::sec_websocket_protocol, "holventa-cells");
      }));
      self->ws_.async_handshake(self->handshake_, self->host_, "/cells", [self](error_code refused) {
        if (refused) {
          const unsigned status = self->handshake_.result_int();
          return self->fail("handshake: " + (status != 0 ? "HTTP " + std::to_string(status)
                                                          : refused.message()));
        }
        self->ws_.text(true);
        self->read();
      });
    });
  }

  void read() {
    ws_.async_read(in_, [self = self()](error_code ec, size_t) {
      if (ec) {
        if (!self->finished_) self->fail("socket: " + ec.message());
        return;
      }
      const std::string text = beast::buffers_to_string(self->in_.data());
      self->in_.consume(self->in_.size());
      self->feed(text);
      if (!self->finished_) self->read();
    });
  }

  void sendKey(const std::string& message) override {
    out_ = message;
    ws_.async_write(asio::buffer(out_), [self = self()](error_code ec, size_t) {
      if (ec) self->fail("send: " + ec.message());
    });
  }

  void fetchOutputs() override {
    if (pagesUrl_.empty() || dataUrl_.empty()) return fail("no downloads offered");
    http_.async_connect(at_, [self = self()](error_code ec) {
      if (ec) return self->fail("download connect: " + ec.message());
      self->get(self->pagesUrl_, [self](std::string body) {
        self->result_.outputs.pages = std::move(body);
        self->get(self->dataUrl_, [self](std::string data) {
          self->result_.outputs.data = std::move(data);
          self->result_.outputs.dataName = self->dataName_;
          self->done();
        });
      });
    });
  }

  template <typename Then>
  void get(const std::string& target, Then then) {
    request_ = {http::verb::get, target, 11};
    request_.set(http::field::host, host_);
    request_.set("Holweb-Session", token_);
    http::async_write(http_, request_, [self = self(), target, then](error_code ec, size_t) {
      if (ec) return self->fail("download: " + ec.message());
      self->response_.emplace();
      self->response_->body_limit(256u << 20);
      http::async_read(self->http_, self->buffer_, *self->response_,
                       [self, target, then](error_code readError, size_t) {
                         if (readError) return self->fail("download: " + readError.message());
                         if (self->response_->get().result() != http::status::ok) {
                           return self->fail("download " + target + ": HTTP " +
                                             std::to_string(self->response_->get().result_int()));
                         }
                         then(std::move(self->response_->get().body()));
                       });
    });
  }

  void close() override {
    error_code ignored;
    beast::get_lowest_layer(http_).socket().close(ignored);
    if (ws_.is_open()) {
      ws_.async_close(websocket::close_code::normal, [self = self()](error_code) {
        error_code alsoIgnored;
        beast::get_lowest_layer(self->ws_).socket().close(alsoIgnored);
      });
    } else {
      beast::get_lowest_layer(ws_).socket().close(ignored);
    }
  }

  tcp::endpoint at_;
  std::string host_;
  websocket::stream<beast::tcp_stream> ws_;
  websocket::response_type handshake_;
  beast::flat_buffer in_;
  std::string out_;
  beast::tcp_stream http_;
  beast::flat_buffer buffer_;
  http::request<http::empty_body> request_;
  std::optional<http::response_parser<http::string_body>> response_;
};

// The bytes of a file, or nothing.
std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The floor: holquest on its cell display in a folder of its own, started as holweb starts it
// (web/holquest_child: the same command line, limits and descriptors), driven directly over the
// socket.
class DirectVisitor : public Visitor {
 public:
  DirectVisitor(asio::io_context& io, const std::vector<Key>& script, Pace pace,
                const Options& options, unsigned seed, Result& result, fs::path folder)
      : Visitor(io, script, pace, options, seed, result),
        folder_(std::move(folder)),
        socket_(io),
        reap_(io) {}

  pid_t pid() const { return pid_; }

 private:
  std::shared_ptr<DirectVisitor> self() {
    return std::static_pointer_cast<DirectVisitor>(shared_from_this());
  }

  void open() override {
    std::error_code fsError;
    fs::create_directories(folder_ / "A", fsError);
    if (fsError) return fail("no folder");
    const auto started = holventa::web::StartHolquest(
        holventa::web::HolquestCommand(options_.holquest, folder_, false), folder_);
    if (started.failed) return fail(std::string("no ") + started.failed + ": " + std::strerror(errno));
    pid_ = started.pid;
    socket_.assign(asio::local::stream_protocol(), started.display);
    read();
  }

  void read() {
    socket_.async_read_some(asio::buffer(buffer_), [self = self()](error_code ec, size_t n) {
      if (ec) return self->reap();  // the program has ended
      self->feed(std::string_view(self->buffer_.data(), n));
      if (!self->finished_) self->read();
    });
  }

  void reap() {
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      pid_ = -1;
      result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return ended();
    }
    reap_.expires_after(std::chrono::milliseconds(2));
    reap_.async_wait([self = self()](error_code ec) {
      if (!ec) self->reap();
    });
  }

  void sendKey(const std::string& message) override {
    out_ = message + "\n";
    asio::async_write(socket_, asio::buffer(out_), [self = self()](error_code ec, size_t) {
      if (ec) self->fail("send: " + ec.message());
    });
  }

  void endTold() override {
    asio::async_write(socket_, asio::buffer("e\n", 2), [self = self()](error_code ec, size_t) {
      if (ec) self->fail("send: " + ec.message());
    });
  }

  void fetchOutputs() override {
    const auto pages = ReadFile(folder_ / kPagesFile);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_ / "A", ec)) {
      if (const auto bytes = ReadFile(entry.path())) {
        result_.outputs.dataName = entry.path().filename().string();
        result_.outputs.data = *bytes;
      }
    }
    if (!pages) return fail("no printed pages");
    result_.outputs.pages = *pages;
    done();
  }

  void close() override {
    error_code ignored;
    socket_.close(ignored);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    std::error_code fsIgnored;
    fs::remove_all(folder_, fsIgnored);  // the answers go with the folder
  }

  fs::path folder_;
  pid_t pid_ = -1;
  asio::local::stream_protocol::socket socket_;
  asio::steady_timer reap_;
  std::array<char, 16384> buffer_{};
  std::string out_;
};

// ---- What the machine shows while a round runs ----

struct Smaps {
  long rssKiB = 0, pssKiB = 0;
};

std::optional<Smaps> ReadSmaps(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!in) return std::nullopt;
  Smaps s;
  bool any = false;
  std::string line;
  while (std::getline(in, line)) {  // the first line names the range, then "Rss: N kB", ...
    if (line.starts_with("Rss:")) s.rssKiB = std::atol(line.c_str() + 4), any = true;
    if (line.starts_with("Pss:")) s.pssKiB = std::atol(line.c_str() + 4);
  }
  if (!any) return std::nullopt;
  return s;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    pid_t child;
    while (in >> child) out.push_back(child);
  }
  return out;
}

// utime + stime of `pid`, and of its waited-for children, in clock ticks.
std::pair<long long, long long> CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return {0, 0};
  std::istringstream fields(all.substr(close + 2));
  std::vector<std::string> f;
  std::string x;
  while (fields >> x) f.push_back(x);
  // After the name: state(3) ... utime(14) stime(15) cutime(16) cstime(17), counted from 3.
  if (f.size() < 15) return {0, 0};
  return {std::stoll(f[11]) + std::stoll(f[12]), std::stoll(f[13]) + std::stoll(f[14])};
}

// Busy and all ticks of the whole machine.
std::pair<long long, long long> MachineTicks() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  in >> cpu;
  long long v, total = 0, idle = 0;
  for (int i = 0; i < 8 && in >> v; ++i) {
    total += v;
    if (i == 3 || i == 4) idle += v;  // idle, iowait
  }
  return {total - idle, total};
}

long MemAvailableKiB() {
  std::ifstream in("/proc/meminfo");
  std::string name;
  long value;
  std::string unit;
  while (in >> name >> value >> unit) {
    if (name == "MemAvailable:") return value;
  }
  return -1;
}

// The times `pid` gave up the processor to wait (voluntary context switches).
long Sleeps(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::atol(line.c_str() + 24);
  }
  return 0;
}

int OpenDescriptors(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

// Samples the interviews' memory (the children of `parent`, or the pids of `direct`) and holweb's
// every 250 ms until stopped.
class Sampler {
 public:
  Sampler(pid_t holweb, std::function<std::vector<pid_t>()> interviews)
      : holweb_(holweb), interviews_(std::move(interviews)) {
    if (holweb_ > 0) {
      if (const auto s = ReadSmaps(holweb_)) startRss_ = s->rssKiB, startPss_ = s->pssKiB;
    }
    thread_ = std::thread([this] { run(); });
  }
  ~Sampler() { stop(); }
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

  int mostInterviews = 0;
  long mostPssKiB = 0, mostRssKiB = 0;  // of all interviews together, at their largest
  std::vector<std::pair<int, long>> samples;  // interviews running, their PSS together (KiB)
  long holwebRss = 0, holwebPss = 0, startRss_ = 0, startPss_ = 0;
  int mostDescriptors = 0;
  long leastAvailableKiB = -1;

 private:
  void run() {
    while (!stopping_) {
      const std::vector<pid_t> pids = interviews_();
      long pss = 0, rss = 0;
      int n = 0;
      for (const pid_t p : pids) {
        if (const auto s = ReadSmaps(p)) {
          pss += s->pssKiB;
          rss += s->rssKiB;
          ++n;
        }
      }
      if (n > 0) samples.emplace_back(n, pss);
      mostInterviews = std::max(mostInterviews, n);
      mostPssKiB = std::max(mostPssKiB, pss);
      mostRssKiB = std::max(mostRssKiB, rss);
      if (holweb_ > 0) {
        if (const auto s = ReadSmaps(holweb_)) {
          holwebRss = std::max(holwebRss, s->rssKiB);
          holwebPss = std::max(holwebPss, s->pssKiB);
        }
        mostDescriptors = std::max(mostDescriptors, OpenDescriptors(holweb_));
      }
      const long available = MemAvailableKiB();
      if (leastAvailableKiB < 0 || available < leastAvailableKiB) leastAvailableKiB = available;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }

  pid_t holweb_;
  std::function<std::vector<pid_t>()> interviews_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// ---- holweb ----

// The built holweb on a free port of 127.0.0.1, its sessions' folder in `tmp`; as root it
// becomes nobody (it never serves as root), who must reach the folder.
struct Holweb {
  pid_t pid = -1;
  tcp::endpoint at;

  bool start(const std::string& binary, const fs::path& tmp, int visitors, std::string& why) {
    const bool root = geteuid() == 0;
    if (root) {
      chmod(tmp.c_str(), 0755);
      if (chown(tmp.c_str(), 65534, 65534) != 0) {
        why = "cannot give the folder to nobody";
        return false;
      }
    }
    std::vector<std::string> args{binary,
                                  "--listen=127.0.0.1:0",
                                  "--sessions=" + (tmp / "sessions").string(),
                                  "--interviews=" + std::to_string(visitors),
                                  "--key-rate=100000",
                                  "--per-address=0",
                                  "--idle=3600",
                                  "--keep=3600"};
    if (root) args.push_back("--user=nobody");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return false;
    const std::string tmpdir = "TMPDIR=" + tmp.string();
    pid = fork();
    if (pid == 0) {
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      putenv(const_cast<char*>(tmpdir.c_str()));
      unsetenv("XDG_RUNTIME_DIR");
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(err[1]);
    std::string said;
    char ch;
    while (read(err[0], &ch, 1) == 1 && ch != '\n') said += ch;
    close(err[0]);  // holweb says nothing more while it runs
    const std::string prefix = "holweb: open http://127.0.0.1:";
    if (!said.starts_with(prefix)) {
      why = "holweb did not start: " + said;
      stop();
      return false;
    }
    at = tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                       static_cast<unsigned short>(std::atoi(said.c_str() + prefix.size())));
    return true;
  }

  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// ---- A round ----

struct Figures {
  std::string through;  // "holweb" or "direct"
  Pace pace;
  int n = 0;
  int completed = 0, mismatched = 0;
  std::map<std::string, int> failures;  // why, how many
  std::vector<double> chars, enters, all, firstScreens;
  double seconds = 0;
  double ownCpuPercent = 0;       // of one core: holweb's, or this tool's for the floor
  double interviewsCpuSeconds = 0;  // the holquests', summed
  double machineBusyPercent = 0;
  double loadAverage = 0;
  double clientCpuPercent = 0;  // this tool's, of one core
  // PSS per interview at the samples when most ran: the least (before the report is printed,
  // while the printer's libraries are not loaded yet) and the most.
  long pssLeast = 0, pssMost = 0, mostPss = 0;
  long keys = 0;
  double holwebSleepsPer100Keys = 0;  // how often its thread waited for something to do
  int mostInterviews = 0;
  long holwebRss = 0, holwebPss = 0, holwebStartRss = 0;
  int mostDescriptors = 0;
  long leastAvailableKiB = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

double ProcessCpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One round: n visitors at once, through the holweb at `holwebBinary` (named `through` in the
// table), or directly on holquest's cell display when it is empty.
std::optional<Figures> Round(const Options& options, const std::vector<Key>& script,
                             const Outputs* reference, Pace pace, int n,
                             const std::string& holwebBinary, const std::string& through,
                             Outputs* keep = nullptr) {
  const bool web = !holwebBinary.empty();
  Figures f;
  f.through = web ? through : "direct";
  f.pace = pace;
  f.n = n;
  char pattern[] = "/tmp/holweb-load-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return std::nullopt;
  const fs::path tmp = pattern;
  Holweb holweb;
  if (web) {
    std::string why;
    if (!holweb.start(holwebBinary, tmp, n, why)) {
      std::fprintf(stderr, "holweb_load: %s\n", why.c_str());
      fs::remove_all(tmp);
      return std::nullopt;
    }
  }
  const int threads = std::max(1, std::min(options.threads, n));
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int i = 0; i < threads; ++i) ios.push_back(std::make_unique<asio::io_context>());
  std::vector<Result> results(static_cast<size_t>(n));
  std::vector<std::shared_ptr<DirectVisitor>> direct;
  std::mt19937 arrivals(12345);
  for (int i = 0; i < n; ++i) {
    asio::io_context& io = *ios[static_cast<size_t>(i % threads)];
    const auto after = std::chrono::milliseconds(
        pace == Pace::kPerson && n > 1 ? std::uniform_int_distribution<int>(0, 10000)(arrivals)
                                       : 0);
    const unsigned seed = static_cast<unsigned>(1000 + i);
    Result& r = results[static_cast<size_t>(i)];
    if (web) {
      std::make_shared<WebVisitor>(io, script, pace, options, seed, r, holweb.at)->start(after);
    } else {
      auto v = std::make_shared<DirectVisitor>(io, script, pace, options, seed, r,
                                               tmp / ("interview." + std::to_string(i)));
      direct.push_back(v);
      v->start(after);
    }
  }
  const pid_t self = getpid();
  const auto cpuBefore = web ? CpuTicks(holweb.pid) : std::pair<long long, long long>{0, 0};
  const long sleepsBefore = web ? Sleeps(holweb.pid) : 0;
  const auto machineBefore = MachineTicks();
  const double selfBefore = ProcessCpuSeconds(RUSAGE_SELF);
  const double childrenBefore = ProcessCpuSeconds(RUSAGE_CHILDREN);
  const auto began = SteadyClock::now();
  std::optional<Sampler> sampler;
  if (web) {
    const pid_t h = holweb.pid;
    sampler.emplace(h, [h] { return ChildrenOf(h); });
  } else {
    sampler.emplace(-1, [self] { return ChildrenOf(self); });
  }
  std::vector<std::thread> running;
  for (auto& io : ios) running.emplace_back([&io] { io->run(); });
  for (auto& t : running) t.join();
  f.seconds = std::chrono::duration<double>(SteadyClock::now() - began).count();
  sampler->stop();
  const auto machineAfter = MachineTicks();
  f.loadAverage = LoadAverage();
  const long tick = sysconf(_SC_CLK_TCK);
  long sleeps = 0;
  f.clientCpuPercent = 100.0 * (ProcessCpuSeconds(RUSAGE_SELF) - selfBefore) / f.seconds;
  if (web) {
    const auto cpuAfter = CpuTicks(holweb.pid);
    sleeps = Sleeps(holweb.pid) - sleepsBefore;
    f.ownCpuPercent = 100.0 * static_cast<double>(cpuAfter.first - cpuBefore.first) /
                      static_cast<double>(tick) / f.seconds;
    f.interviewsCpuSeconds =
        static_cast<double>(cpuAfter.second - cpuBefore.second) / static_cast<double>(tick);
  } else {
    f.interviewsCpuSeconds = ProcessCpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
  }
  f.machineBusyPercent = 100.0 * static_cast<double>(machineAfter.first - machineBefore.first) /
                         static_cast<double>(machineAfter.second - machineBefore.second);
  f.mostInterviews = sampler->mostInterviews;
  f.mostPss = sampler->mostPssKiB;
  for (const auto& [count, pss] : sampler->samples) {
    if (count * 10 < f.mostInterviews * 9) continue;
    const long each = pss / count;
    f.pssLeast = f.pssLeast == 0 ? each : std::min(f.pssLeast, each);
    f.pssMost = std::max(f.pssMost, each);
  }
  f.holwebRss = sampler->holwebRss;
  f.holwebPss = sampler->holwebPss;
  f.holwebStartRss = sampler->startRss_;
  f.mostDescriptors = sampler->mostDescriptors;
  f.leastAvailableKiB = sampler->leastAvailableKiB;
  holweb.stop();
  std::error_code ignored;
  fs::remove_all(tmp, ignored);
  for (Result& r : results) {
    if (r.failure.empty() && r.status != 0) r.failure = "exit status " + std::to_string(r.status);
    if (r.failure.empty() && reference != nullptr &&
        (r.outputs.pages != reference->pages || r.outputs.dataName != reference->dataName ||
         r.outputs.data != reference->data)) {
      ++f.mismatched;
      r.failure = "outputs differ from the single run's";
    }
    if (!r.failure.empty()) {
      ++f.failures[r.failure];
      continue;
    }
    ++f.completed;
    f.chars.insert(f.chars.end(), r.charMs.begin(), r.charMs.end());
    f.enters.insert(f.enters.end(), r.enterMs.begin(), r.enterMs.end());
    f.firstScreens.push_back(r.firstScreenMs);
  }
  for (const Result& r : results) {
    f.keys += static_cast<long>(r.charMs.size() + r.enterMs.size());
  }
  f.holwebSleepsPer100Keys = f.keys > 0 ? 100.0 * static_cast<double>(sleeps) / static_cast<double>(f.keys) : 0;
  f.all = f.chars;
  f.all.insert(f.all.end(), f.enters.begin(), f.enters.end());
  if (keep != nullptr && !results.empty()) *keep = results.front().outputs;
  return f;
}

// ---- The report ----

std::string Fixed(double v, int decimals = 1) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void PrintHeader() {
  std::printf(
      "| N | pace | through | done | key echo p50 / p99 ms | characters p50 / p99 | ENTER p50 / "
      "p99 | first screen p50 / p99 ms | round s | PSS per interview KiB, asking / printing | "
      "PSS of all interviews MiB (most at once) | holweb RSS / PSS KiB (RSS at start) | holweb "
      "CPU %% of a core | holweb sleeps per 100 keys | interviews' CPU s | machine busy %% | load "
      "| tool CPU %% |\n"
      "|---:|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
}

void PrintRow(const Figures& f) {
  const auto pair = [](const std::vector<double>& v) {
    return Fixed(Percentile(v, 50), 2) + " / " + Fixed(Percentile(v, 99), 2);
  };
  const bool web = f.through != "direct";
  const std::string holweb = web ? std::to_string(f.holwebRss) + " / " +
                                       std::to_string(f.holwebPss) + " (" +
                                       std::to_string(f.holwebStartRss) + ")"
                                 : "-";
  std::printf(
      "| %d | %s | %s | %d/%d | %s | %s | %s | %s | %s | %ld / %ld | %.1f (%d) | %s | %s | %s | %s "
      "| %s | %s | %s |\n",
      f.n, f.pace == Pace::kFull ? "full speed" : "person", f.through.c_str(), f.completed, f.n,
      pair(f.all).c_str(), pair(f.chars).c_str(), pair(f.enters).c_str(),
      pair(f.firstScreens).c_str(), Fixed(f.seconds).c_str(), f.pssLeast, f.pssMost,
      static_cast<double>(f.mostPss) / 1024, f.mostInterviews, holweb.c_str(),
      web ? Fixed(f.ownCpuPercent).c_str() : "-",
      web ? Fixed(f.holwebSleepsPer100Keys).c_str() : "-", Fixed(f.interviewsCpuSeconds).c_str(),
      Fixed(f.machineBusyPercent).c_str(), Fixed(f.loadAverage).c_str(),
      Fixed(f.clientCpuPercent).c_str());
  std::fflush(stdout);
}

// Whether the round bent, and what the machine showed.
std::string Bent(const Figures& f, const Options& options, const rlimit& files) {
  std::vector<std::string> what;
  for (const auto& [why, count] : f.failures) {
    what.push_back(std::to_string(count) + " failed: " + why);
  }
  const double p99 = Percentile(f.all, 99);
  if (p99 > options.bendMs) {
    what.push_back("echo p99 " + Fixed(p99, 1) + " ms over " + Fixed(options.bendMs, 0) + " ms");
  }
  if (what.empty()) return "";
  std::vector<std::string> seen;
  if (f.through != "direct" && (f.ownCpuPercent > 85 || f.holwebSleepsPer100Keys < 10)) {
    seen.push_back("holweb's one thread always at work (" + Fixed(f.ownCpuPercent, 0) +
                   " % of a core on its own account, " + Fixed(f.holwebSleepsPer100Keys, 1) +
                   " sleeps per 100 keys)");
  }
  if (f.machineBusyPercent > 85) {
    seen.push_back("every core busy (" + Fixed(f.machineBusyPercent, 0) + " %, load " +
                   Fixed(f.loadAverage, 0) + ")");
  }
  if (f.through != "direct" && files.rlim_cur != RLIM_INFINITY &&
      f.mostDescriptors > static_cast<int>(files.rlim_cur * 9 / 10)) {
    seen.push_back("descriptors: holweb held " + std::to_string(f.mostDescriptors) + " of " +
                   std::to_string(files.rlim_cur));
  }
  if (f.leastAvailableKiB >= 0 && f.leastAvailableKiB < 1024 * 1024) {
    seen.push_back("memory: " + std::to_string(f.leastAvailableKiB / 1024) + " MiB available");
  }
  for (const auto& [why, count] : f.failures) {
    if (why.find("fork") != std::string::npos || why.find("exit status 1") != std::string::npos) {
      seen.push_back("processes (RLIMIT_NPROC) or a program that could not start");
    }
    if (why.find("Too many open files") != std::string::npos) seen.push_back("descriptors");
    if (why.find("HTTP 503") != std::string::npos) seen.push_back("holweb's --interviews");
  }
  if (seen.empty()) seen.push_back("none of CPU, descriptors, processes, memory at their end");
  std::string out;
  for (const auto& w : what) out += (out.empty() ? "" : "; ") + w;
  out += ". Seen: ";
  for (size_t i = 0; i < seen.size(); ++i) out += (i ? "; " : "") + seen[i];
  return out;
}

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
               "usage: holweb_load [--n 1,50,200,500] [--person 50] [--key-ms 150] "
               "[--answer-ms 600] [--bend-ms 100] [--threads 4] [--keep-going] [--no-floor] "
               "[--holweb PATH] [--compare PATH] [--holquest PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--n" && more) {
      options.full = Counts(argv[++i]);
    } else if (a == "--person" && more) {
      options.person = Counts(argv[++i]);
    } else if (a == "--key-ms" && more) {
      options.keyMs = std::atoi(argv[++i]);
    } else if (a == "--answer-ms" && more) {
      options.answerMs = std::atoi(argv[++i]);
    } else if (a == "--bend-ms" && more) {
      options.bendMs = std::atof(argv[++i]);
    } else if (a == "--threads" && more) {
      options.threads = std::atoi(argv[++i]);
    } else if (a == "--holweb" && more) {
      options.holweb = argv[++i];
    } else if (a == "--compare" && more) {
      options.compare = argv[++i];
    } else if (a == "--holquest" && more) {
      options.holquest = argv[++i];
    } else if (a == "--keep-going") {
      options.keepGoing = true;
    } else if (a == "--no-floor") {
      options.floor = false;
    } else {
      return Usage();
    }
  }
  signal(SIGPIPE, SIG_IGN);
  for (const auto& [name, value] : kFixed) setenv(name, value, 1);
  // Two descriptors a visitor here (socket, download), two in holweb (page, program): the soft
  // limit goes up to the hard one for this tool and the holweb it starts.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  rlimit tasks{};
  getrlimit(RLIMIT_NPROC, &tasks);
  const std::vector<Key> script = Script();
  size_t enters = 0;
  for (const Key& k : script) enters += k.enter ? 1 : 0;
  std::printf("holweb_load: %zu keys an interview (%zu characters, %zu ENTER); descriptors %llu, "
              "processes %s; %u cores, load %.1f; client threads %d\n\n",
              script.size(), script.size() - enters, enters,
              static_cast<unsigned long long>(files.rlim_cur),
              tasks.rlim_cur == RLIM_INFINITY ? "unlimited"
                                              : std::to_string(tasks.rlim_cur).c_str(),
              std::thread::hardware_concurrency(), LoadAverage(), options.threads);
  // One direct run alone: the outputs every visitor must get.
  Outputs reference;
  const auto single = Round(options, script, nullptr, Pace::kFull, 1, "", "", &reference);
  if (!single || single->completed != 1 || !reference.pages.starts_with("%PDF-") ||
      reference.dataName.empty()) {
    std::fprintf(stderr, "holweb_load: the single direct run did not finish (%s)\n",
                 single && !single->failures.empty() ? single->failures.begin()->first.c_str()
                                                     : "no round");
    return 1;
  }
  std::printf("The single run: printed pages %zu bytes, data file %s %zu bytes.\n\n",
              reference.pages.size(), reference.dataName.c_str(), reference.data.size());
  PrintHeader();
  bool failed = false;
  std::vector<std::string> bends;
  const auto rounds = [&](Pace pace, const std::vector<int>& counts) {
    for (const int n : counts) {
      bool roundFailed = false;
      std::vector<std::pair<std::string, std::string>> ways;  // binary, name
      if (options.floor) ways.emplace_back("", "direct");
      ways.emplace_back(options.holweb, "holweb");
      if (!options.compare.empty()) ways.emplace_back(options.compare, "compared");
      for (const auto& [binary, name] : ways) {
        const auto f = Round(options, script, &reference, pace, n, binary, name);
        if (!f) {
          failed = roundFailed = true;
          continue;
        }
        PrintRow(*f);
        if (!f->failures.empty()) failed = roundFailed = true;
        if (const std::string bent = Bent(*f, options, files); !bent.empty()) {
          bends.push_back("N " + std::to_string(n) + ", " +
                          (pace == Pace::kFull ? "full speed" : "person's pace") + ", " +
                          f->through + ": " + bent);
        }
      }
      if (roundFailed && !options.keepGoing) break;
    }
  };
  rounds(Pace::kFull, options.full);
  rounds(Pace::kPerson, options.person);
  std::printf("\n");
  if (bends.empty()) std::printf("No round bent (echo p99 under %.0f ms, no failure).\n", options.bendMs);
  for (const std::string& b : bends) std::printf("Bent: %s\n", b.c_str());
  return failed ? 1 : 0;
}

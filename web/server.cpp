#include "web/server.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace holventa::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The PDF file of a session's printed pages, in its folder; holquest keeps the pages in a
// temporary file beside it (".printed-pages.pdf.XXXXXX") until the run ends.
constexpr const char* kPagesFile = "printed-pages.pdf";
constexpr const char* kJournalFile = "interview.journal";
// Keys the program has not taken yet; beyond this a page's keys are dropped.
constexpr size_t kMostPendingKeys = 64 * 1024;
// A line from the program longer than this is a broken program: its interview is ended.
constexpr size_t kLongestProgramLine = 64 * 1024;

// The bytes of the regular file `p`, never through a symbolic link; nothing when there is none.
std::optional<std::string> ReadRegular(const fs::path& p) {
  const int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string out;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

// A PDF file written to its end (the program rewrites its pages each time a document is done).
bool WholePdf(const std::string& bytes) {
  return bytes.starts_with("%PDF-") &&
         bytes.find("%%EOF", bytes.size() > 32 ? bytes.size() - 32 : 0) != std::string::npos;
}

// The temporary file of drive A:'s writes (HV, six hexadecimal digits, .TMP, in any case).
bool DriveTemporary(const std::string& name) {
  if (name.size() != 12) return false;
  std::string upper;
  for (const char ch : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (!upper.starts_with("HV") || !upper.ends_with(".TMP")) return false;
  for (size_t i = 2; i < 8; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(upper[i]))) return false;
  }
  return true;
}

// A file name for Content-Disposition: the ASCII form with anything odd as '_', and the name
// itself in RFC 5987's form.
std::string Disposition(const std::string& name) {
  std::string plain, encoded;
  for (const char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    plain += (u >= 32 && u < 127 && ch != '"' && ch != '\\') ? ch : '_';
    if (std::isalnum(u) || ch == '.' || ch == '-' || ch == '_') {
      encoded += ch;
    } else {
      static const char* hex = "0123456789ABCDEF";
      encoded += '%';
      encoded += hex[u >> 4];
      encoded += hex[u & 15];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

// A key line of the page as the program reads it: "s TEXT" or "k NAME", with no control
// character (the program's own parser refuses what it cannot read; these never reach it).
bool KeyLine(std::string_view line) {
  if (!line.starts_with("s ") && !line.starts_with("k ")) return false;
  for (const char ch : line) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 32 || u == 127) return false;
  }
  return true;
}

// The keys of a key line: each character of "s TEXT" (UTF-8), or one.
size_t KeysOf(std::string_view line) {
  if (!line.starts_with("s ")) return 1;
  size_t n = 0;
  for (size_t i = 2; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The child's resource limits, so that no interview can take the machine; a core dump (the
// answers in memory) is never written.
void LimitChild() {
  const auto limit = [](int what, rlim_t value) {
    rlimit lim{};
    if (getrlimit(what, &lim) == 0 && lim.rlim_max != RLIM_INFINITY && lim.rlim_max < value) {
      value = lim.rlim_max;
    }
    lim.rlim_cur = lim.rlim_max = value;
    setrlimit(what, &lim);
  };
  limit(RLIMIT_CORE, 0);
  limit(RLIMIT_FSIZE, ChildLimits::kFileSize);
  limit(RLIMIT_NOFILE, ChildLimits::kOpenFiles);
  limit(RLIMIT_CPU, ChildLimits::kCpuSeconds);
  struct sysinfo info {};
  if (sysinfo(&info) == 0) limit(RLIMIT_NPROC, info.procs + ChildLimits::kMoreTasks);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers' shadow memory takes terabytes of address space: their builds go without.
  limit(RLIMIT_AS, ChildLimits::kAddressSpace);
#endif
}

// The end of a page's connection that any page may meet, as against what breaks the protocol
// (the WebSocket's own errors: a bad frame, text that is not UTF-8, a message too long). Every
// error of the transport is a page gone, whatever its code: a browser that leaves a page (a
// reload) may drop the connection at any point of the closing handshake, and the close reply
// or the shutdown after it then fails with "not connected", a reset or a broken pipe.
bool Gone(const error_code& ec) {
  return ec == websocket::error::closed || ec == beast::error::timeout ||
         ec.category() == asio::error::get_system_category() ||
         ec.category() == asio::error::get_misc_category();
}

std::string ExitStatus(int status) {
  if (WIFEXITED(status)) return std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::to_string(128 + WTERMSIG(status));
  return "1";
}

}  // namespace

std::string RandomId() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random numbers");
    got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

using Ws = websocket::stream<beast::tcp_stream>;

// One page that speaks for a visitor: its WebSocket and what is queued for it.
struct PageSocket {
  explicit PageSocket(Ws s) : ws(std::move(s)) {}
  Ws ws;
  beast::flat_buffer in;
  std::deque<std::string> outbox;
  bool closing = false;
};

// The subprotocol every page asks for; a page that held a session asks for
// "holventa-session.TOKEN" too.
constexpr std::string_view kCellsProtocol = "holventa-cells";
constexpr std::string_view kSessionProtocol = "holventa-session.";

// One visitor: the interview that holquest runs, its folder and what can be downloaded from it,
// and the page that speaks for it now, if any. A page that goes (a reload, a lost connection, a
// closed tab) leaves the interview standing: a page that names its token takes it again, and
// is sent everything the program drew, so that it shows the screen whole. Only the idle time,
// the end of the program or holweb end it.
class Visitor : public std::enable_shared_from_this<Visitor> {
 public:
  struct Download {
    std::string name, bytes;
  };

  Visitor(Server& server, std::string id)
      : server_(server),
        id_(std::move(id)),
        token_(RandomId()),
        cells_(server.io()),
        keep_(server.io()),
        idle_(server.io()),
        lastKey_(std::chrono::steady_clock::now()),
        keyAllowance_(Burst(server.config().keyRate)) {}

  const std::string& token() const { return token_; }

  // A page's WebSocket, the visitor's first or one again.
  void attach(Ws ws, http::request<http::string_body> req, bool subprotocol) {
    auto page = std::make_shared<PageSocket>(std::move(ws));
    page->ws.read_message_max(server_.config().largestMessage);
    // A page whose browser has gone without a word (a lost network, a closed laptop) has gone
    // when a ping goes unanswered.
    websocket::stream_base::timeout timeouts =
        websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.idle_timeout = std::chrono::seconds(30);
    timeouts.keep_alive_pings = true;
    page->ws.set_option(timeouts);
    if (subprotocol) {
      page->ws.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
        res.set(http::field::sec_websocket_protocol, std::string(kCellsProtocol));
      }));
    }
    page->ws.async_accept(req, [self = shared_from_this(), page](error_code ec) {
      if (ec) return self->detach(page);
      self->took(page);
    });
  }

  pid_t pid() const { return child_; }
  bool running() const { return !exited_; }

  void exited(int status) {
    if (exited_) return;
    exited_ = true;
    child_ = -1;
    snapshot(true);
    idle_.cancel();
    toPage("end " + ExitStatus(status) + "\n");
    if (cutOff_) return finish(true);
    keep_.expires_after(std::chrono::seconds(server_.config().keepSeconds));
    keep_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->finish(false);
    });
  }

  // holweb stops: the interview ends at once and its folder goes.
  void end() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      child_ = -1;
    }
    exited_ = true;
    error_code ignored;
    cells_.close(ignored);
    keep_.cancel();
    idle_.cancel();
    removeFolder();
    if (page_) beast::get_lowest_layer(page_->ws).socket().close(ignored);
    page_.reset();
  }

  const Download* download(std::string_view what) const {
    if (what == "pages" && pages_) return &*pages_;
    if (what == "datafile" && dataFile_) return &*dataFile_;
    return nullptr;
  }

 private:
  void took(const std::shared_ptr<PageSocket>& page) {
    if (page_) {
      // The page before it (another tab of the same session) is let go.
      error_code ignored;
      beast::get_lowest_layer(page_->ws).socket().close(ignored);
    }
    page_ = page;
    // The session's token first (only this page is told it), then all the page has missed.
    send(page, "session " + token_ + "\n" + transcript_);
    readPage(page);
    if (started_) return;
    started_ = true;
    if (!spawn()) {
      toPage("end 1\n");
      exited_ = true;
      return finish(false);
    }
    readProgram();
    stillWaiting();
  }

  // A folder of its own, drive A: in it, and holquest started there on a socket.
  bool spawn() {
    const ServerConfig& config = server_.config();
    std::string pattern = (config.sessionsDir / "session.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    folder_ = pattern;
    const fs::path drive = folder_ / "A";
    if (mkdir(drive.c_str(), 0700) != 0) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // The interview's journal stands in the session's folder too, so that it goes with it: the
    // answers are never kept in holweb's own state folder.
    std::vector<std::string> args{config.holquest.string(), "--display=cells:3",
                                  std::string("--printer=pdf:") + kPagesFile, "--drive-a=A",
                                  "--journal=" + (folder_ / kJournalFile).string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = folder_.string();
    const pid_t pid = fork();
    if (pid < 0) {
      close(pair[0]);
      close(pair[1]);
      return false;
    }
    if (pid == 0) {
      // The child: the socket as descriptor 3, nothing else of holweb's; what the program says
      // on its standard error (where its outputs went) is nobody's business.
      if (dup2(pair[1], 3) != 3) _exit(126);
      const int null = open("/dev/null", O_RDWR);
      if (null < 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      for (int fd = 4; fd < 1024; ++fd) close(fd);
      setsid();
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(dir.c_str()) != 0) _exit(126);
      LimitChild();
      umask(077);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(pair[1]);
    child_ = pid;
    cells_.assign(asio::local::stream_protocol(), pair[0]);
    return true;
  }

  void readProgram() {
    cells_.async_read_some(
        asio::buffer(buffer_), [self = shared_from_this()](error_code ec, size_t n) {
          if (ec) return;  // the program has ended (its end is reaped) or is being ended
          self->fromProgram(std::string_view(self->buffer_.data(), n));
          self->readProgram();
        });
  }

  void fromProgram(std::string_view bytes) {
    program_.append(bytes);
    const size_t end = program_.rfind('\n');
    if (end == std::string::npos) {
      if (program_.size() > kLongestProgramLine && child_ > 0) kill(child_, SIGTERM);
      return;
    }
    std::string lines = program_.substr(0, end + 1);
    program_.erase(0, end + 1);
    // The program waits for a key: what it printed or wrote stands complete in its folder.
    const bool waits = lines == "w\n" || lines.ends_with("\nw\n");
    toPage(std::move(lines));
    if (waits) snapshot(false);
  }

  void readPage(const std::shared_ptr<PageSocket>& page) {
    page->ws.async_read(page->in, [self = shared_from_this(), page](error_code ec, size_t) {
      if (page != self->page_) return self->detach(page);
      // A page closed or lost: the interview stands for a page to take it again. A message too
      // long, text that is not UTF-8 or a broken frame is no page of ours: the session ends.
      if (ec) return self->detach(page, !Gone(ec));
      // Binary messages are no page's of ours.
      if (!page->ws.got_text()) return self->detach(page, true);
      const std::string message = beast::buffers_to_string(page->in.data());
      page->in.consume(page->in.size());
      size_t start = 0;
      while (start < message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        const std::string_view line(message.data() + start, end - start);
        start = end + 1;
        // Lines of unknown kinds are passed over; a key line with a control character is a
        // key the program refuses.
        if (!line.starts_with("s ") && !line.starts_with("k ")) continue;
        if (!self->allowKeys(KeysOf(line))) return self->cutOff();
        self->toProgram(KeyLine(line) ? line : std::string_view("k refused"));
      }
      self->stillWaiting();
      self->readPage(page);
    });
  }

  void toProgram(std::string_view line) {
    if (exited_ || child_ < 0 || pendingKeys_ + line.size() > kMostPendingKeys) return;
    keys_.push_back(std::string(line) + "\n");
    pendingKeys_ += keys_.back().size();
    if (keys_.size() == 1) writeKeys();
  }

  void writeKeys() {
    asio::async_write(cells_, asio::buffer(keys_.front()),
                      [self = shared_from_this()](error_code ec, size_t) {
                        self->pendingKeys_ -= self->keys_.front().size();
                        self->keys_.pop_front();
                        if (ec) {
                          self->keys_.clear();
                          self->pendingKeys_ = 0;
                          return;
                        }
                        if (!self->keys_.empty()) self->writeKeys();
                      });
  }

  // What goes to the page is kept too, for a page that takes the session again.
  void toPage(std::string message) {
    transcript_ += message;
    if (page_) send(page_, std::move(message));
  }

  void send(const std::shared_ptr<PageSocket>& page, std::string message) {
    page->outbox.push_back(std::move(message));
    if (page->outbox.size() == 1) writePage(page);
  }

  void writePage(const std::shared_ptr<PageSocket>& page) {
    page->ws.text(true);
    page->ws.async_write(asio::buffer(page->outbox.front()),
                         [self = shared_from_this(), page](error_code ec, size_t) {
                           page->outbox.pop_front();
                           if (ec) {
                             page->outbox.clear();
                             return self->detach(page);
                           }
                           if (!page->outbox.empty()) return self->writePage(page);
                           if (page->closing) self->sendClose(page);
                         });
  }

  // Each key takes one of the page's allowance, which grows by the key rate each second up to
  // a few seconds' worth (a burst of pasted text); a page that has none left floods.
  static double Burst(int rate) { return std::max(5.0 * rate, 50.0); }

  bool allowKeys(size_t keys) {
    const auto now = std::chrono::steady_clock::now();
    const double rate = server_.config().keyRate;
    keyAllowance_ = std::min(
        Burst(server_.config().keyRate),
        keyAllowance_ + rate * std::chrono::duration<double>(now - lastKey_).count());
    lastKey_ = now;
    keyAllowance_ -= static_cast<double>(keys);
    return keyAllowance_ >= 0;
  }

  // The idle time begins again with each key.
  void stillWaiting() {
    if (exited_) return;
    idle_.expires_after(std::chrono::seconds(server_.config().idleSeconds));
    idle_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->cutOff();
    });
  }

  // holweb ends the interview (no key for too long, a flood of keys, a page not of ours): the
  // program is ended, and when it has, its folder goes and the page is told and closed.
  void cutOff() {
    if (cutOff_) return;
    cutOff_ = true;
    if (child_ > 0) kill(child_, SIGKILL);
    if (exited_) finish(true);
  }

  // The session is over: its folder and downloads go, the page is told (and closed, when holweb
  // ended it), and no page can take it again.
  void finish(bool close) {
    removeFolder();
    toPage("gone\n");
    if (close && page_) {
      page_->closing = true;
      if (page_->outbox.empty()) sendClose(page_);
    }
    transcript_.clear();
    server_.remove(id_);
  }

  void sendClose(const std::shared_ptr<PageSocket>& page) {
    page->ws.async_close(websocket::close_code::policy_error,
                         [self = shared_from_this(), page](error_code) { self->detach(page); });
  }

  // A page has gone (closed, reloaded, lost): the interview stands until the idle time ends it.
  // A page that sent what no page of ours sends ends its session.
  void detach(const std::shared_ptr<PageSocket>& page, bool hostile = false) {
    // The page is told why, where its socket still works.
    if (hostile && page == page_ && !cutOff_) return cutOff();
    error_code ignored;
    beast::get_lowest_layer(page->ws).socket().close(ignored);
    if (page == page_) page_.reset();
  }

  void removeFolder() {
    if (!folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
      folder_.clear();
    }
    pages_.reset();
    dataFile_.reset();
  }

  // What the folder holds now that can be downloaded; the page is told of what is new.
  void snapshot(bool final) {
    if (folder_.empty()) return;
    std::optional<std::string> pages = ReadRegular(folder_ / kPagesFile);
    if (!pages || !final) {
      // The pages so far, in the temporary file that becomes the PDF file at the end of the run.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(".") + kPagesFile + ".")) {
          pages = ReadRegular(entry.path());
          break;
        }
      }
    }
    if (pages && WholePdf(*pages) && (!pages_ || pages_->bytes != *pages)) {
      pages_ = Download{kPagesFile, std::move(*pages)};
      toPage("pages /download/" + id_ + "/pages\n");
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_ / "A", ec)) {
      const std::string name = entry.path().filename().string();
      if (DriveTemporary(name)) continue;
      std::optional<std::string> bytes = ReadRegular(entry.path());
      if (!bytes) continue;
      if (!dataFile_ || dataFile_->name != name || dataFile_->bytes != *bytes) {
        dataFile_ = Download{name, std::move(*bytes)};
        toPage("datafile /download/" + id_ + "/datafile " + name + "\n");
      }
      break;
    }
  }

  Server& server_;
  std::string id_;     // the name of its downloads
  std::string token_;  // the session's name, which only its page holds
  std::shared_ptr<PageSocket> page_;
  std::string transcript_;  // all that went to the page
  bool started_ = false;
  asio::local::stream_protocol::socket cells_;
  asio::steady_timer keep_;
  asio::steady_timer idle_;
  fs::path folder_;
  pid_t child_ = -1;
  bool exited_ = false;
  bool cutOff_ = false;
  std::chrono::steady_clock::time_point lastKey_;
  double keyAllowance_;
  std::array<char, 16384> buffer_{};
  std::string program_;  // bytes of the program's last line, not yet ended
  std::deque<std::string> keys_;
  size_t pendingKeys_ = 0;
  std::optional<Download> pages_, dataFile_;
};

namespace {

// One HTTP connection: the page's files, the downloads, and the WebSocket that starts an
// interview.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Server& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}

  void read() {
    request_ = {};
    stream_.expires_after(std::chrono::seconds(60));
    http::async_read(stream_, buffer_, request_,
                     [self = shared_from_this()](error_code ec, size_t) {
                       if (ec) {
                         error_code ignored;
                         self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                         return;
                       }
                       self->handle();
                     });
  }

 private:
  using Response = http::response<http::string_body>;

  void handle() {
    std::string target(request_.target());
    if (const size_t query = target.find('?'); query != std::string::npos) target.resize(query);
    if (websocket::is_upgrade(request_)) {
      if (target != "/cells" || !sameOrigin()) return send(plain(http::status::forbidden, "forbidden\n"));
      // The page names the session it held, if any, among its subprotocols.
      bool cells = false;
      std::shared_ptr<Visitor> visitor;
      const std::string offered(request_[http::field::sec_websocket_protocol]);
      for (size_t at = 0; at <= offered.size();) {
        size_t comma = offered.find(',', at);
        if (comma == std::string::npos) comma = offered.size();
        std::string_view one(offered.data() + at, comma - at);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        if (one == kCellsProtocol) cells = true;
        if (one.starts_with(kSessionProtocol)) {
          visitor = server_.byToken(one.substr(kSessionProtocol.size()));
        }
        at = comma + 1;
      }
      if (!visitor) {
        if (full()) return send(busy());
        const std::string id = RandomId();
        visitor = std::make_shared<Visitor>(server_, id);
        server_.add(id, visitor);
      }
      stream_.expires_never();
      visitor->attach(Ws(std::move(stream_)), std::move(request_), cells);
      return;
    }
    if (request_.method() != http::verb::get && request_.method() != http::verb::head) {
      return send(plain(http::status::method_not_allowed, "method not allowed\n"));
    }
    const fs::path& pages = server_.config().pageDir;
    struct Asset {
      const char* target;
      fs::path file;
      const char* type;
    };
    const Asset assets[] = {
        {"/", pages / "index.html", "text/html; charset=utf-8"},
        {"/index.html", pages / "index.html", "text/html; charset=utf-8"},
        {"/page.css", pages / "page.css", "text/css; charset=utf-8"},
        {"/page.js", pages / "page.js", "text/javascript; charset=utf-8"},
        {"/DejaVuSansMono.ttf", server_.config().font, "font/ttf"},
    };
    for (const Asset& asset : assets) {
      if (target != asset.target) continue;
      if (asset.type[5] == 'h' && full()) return send(busy());
      const std::optional<std::string> bytes = ReadRegular(asset.file);
      if (!bytes) return send(plain(http::status::not_found, "not found\n"));
      Response res = response(http::status::ok, asset.type, *bytes);
      res.set(http::field::cache_control, "no-cache");
      return send(std::move(res));
    }
    // /download/ID/pages, /download/ID/datafile: only the visitor whose page was told the ID.
    if (target.starts_with("/download/")) {
      const std::string rest = target.substr(10);
      const size_t slash = rest.find('/');
      if (slash != std::string::npos) {
        if (const auto visitor = server_.visitor(rest.substr(0, slash))) {
          if (const auto* file = visitor->download(rest.substr(slash + 1))) {
            Response res = response(http::status::ok,
                                    rest.ends_with("/pages") ? "application/pdf"
                                                             : "application/octet-stream",
                                    file->bytes);
            res.set(http::field::content_disposition, Disposition(file->name));
            res.set(http::field::cache_control, "no-store");
            return send(std::move(res));
          }
        }
      }
    }
    send(plain(http::status::not_found, "not found\n"));
  }

  bool full() const {
    return server_.interviews() >= static_cast<size_t>(server_.config().mostInterviews);
  }

  // The short page of a holweb that runs as many interviews as it may.
  Response busy() {
    Response res = response(http::status::service_unavailable, "text/html; charset=utf-8",
                            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                            "<title>HOLVENTA questionnaire</title></head><body>\n"
                            "<p>All the questionnaire's places are taken. Please come back in a "
                            "few minutes.</p>\n</body></html>\n");
    res.set(http::field::retry_after, "120");
    res.set(http::field::cache_control, "no-store");
    return res;
  }

  // A WebSocket from another site's page would start interviews in the visitor's name.
  bool sameOrigin() const {
    const auto origin = request_.find(http::field::origin);
    if (origin == request_.end()) return true;  // not a browser
    const auto host = request_.find(http::field::host);
    return host != request_.end() &&
           (origin->value() == "http://" + std::string(host->value()) ||
            origin->value() == "https://" + std::string(host->value()));
  }

  Response response(http::status status, const char* type, std::string body) {
    Response res{status, request_.version()};
    res.set(http::field::server, "holweb");
    res.set(http::field::content_type, type);
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    // Only holweb's own script, style, font and socket; no frame may hold the page.
    res.set("Content-Security-Policy",
            "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; "
            "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
            "frame-ancestors 'none'");
    res.set("X-Frame-Options", "DENY");
    res.keep_alive(request_.keep_alive());
    res.body() = std::move(body);
    res.prepare_payload();
    if (request_.method() == http::verb::head) {
      const auto length = res.body().size();
      res.body().clear();
      res.content_length(length);
    }
    return res;
  }

  Response plain(http::status status, const char* text) {
    return response(status, "text/plain; charset=utf-8", text);
  }

  void send(Response res) {
    auto shared = std::make_shared<Response>(std::move(res));
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](error_code ec, size_t) {
                        if (ec || shared->need_eof()) {
                          error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          return;
                        }
                        self->read();
                      });
  }

  Server& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

}  // namespace

struct Server::Net {
  Net(tcp::acceptor listening, asio::io_context& io)
      : acceptor(std::move(listening)), children(io, SIGCHLD) {}
  tcp::acceptor acceptor;
  asio::signal_set children;
};

Server::Server(asio::io_context& io, tcp::acceptor listening, ServerConfig config)
    : io_(io), config_(std::move(config)), net_(std::make_unique<Net>(std::move(listening), io)) {
  accept();
  waitForChildren();
}

Server::~Server() {
  stop();
}

tcp::endpoint Server::endpoint() const {
  return net_->acceptor.local_endpoint();
}

void Server::accept() {
  net_->acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    if (stopped_) return;
    if (!ec) std::make_shared<Connection>(*this, std::move(socket))->read();
    accept();
  });
}

void Server::waitForChildren() {
  net_->children.async_wait([this](error_code ec, int) {
    if (ec || stopped_) return;
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) reaped(pid, status);
    waitForChildren();
  });
}

void Server::reaped(pid_t pid, int status) {
  for (auto& [id, visitor] : visitors_) {
    if (visitor->pid() == pid) {
      const auto keep = visitor;  // exited() may remove it from the map
      keep->exited(status);
      return;
    }
  }
}

std::shared_ptr<Visitor> Server::visitor(const std::string& id) const {
  const auto it = visitors_.find(id);
  return it == visitors_.end() ? nullptr : it->second;
}

void Server::add(const std::string& id, std::shared_ptr<Visitor> visitor) {
  visitors_[id] = std::move(visitor);
}

void Server::remove(const std::string& id) {
  visitors_.erase(id);
}

std::shared_ptr<Visitor> Server::byToken(std::string_view token) const {
  for (const auto& [id, visitor] : visitors_) {
    const std::string& mine = visitor->token();
    // Compared in a time that does not depend on where they differ.
    unsigned char differ = mine.size() != token.size();
    for (size_t i = 0; i < mine.size() && i < token.size(); ++i) {
      differ |= static_cast<unsigned char>(mine[i] ^ token[i]);
    }
    if (differ == 0) return visitor;
  }
  return nullptr;
}

size_t Server::interviews() const {
  size_t n = 0;
  for (const auto& [id, visitor] : visitors_) n += visitor->running() ? 1 : 0;
  return n;
}

void Server::stop() {
  if (stopped_) return;
  stopped_ = true;
  error_code ignored;
  net_->acceptor.close(ignored);
  net_->children.cancel(ignored);
  const auto all = visitors_;
  for (const auto& [id, visitor] : all) visitor->end();
  visitors_.clear();
}

}  // namespace holventa::web

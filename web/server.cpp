#include "web/server.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/core/detail/sha1.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <ctime>
#include <deque>
#include <optional>
#include <vector>

#include "console/cell_protocol.h"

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
// What holweb keeps of a session in its folder, so that a holweb started again takes it up
// (KeptSession), and the last screen of an interview that has ended.
constexpr const char* kKeptFile = "holweb.session";
constexpr const char* kLastScreenFile = "last-screen.cells";
constexpr std::string_view kKeptHeader = "holweb-session 1";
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

// The wall clock, in seconds: what a session's times are kept in, so that they still mean
// something to another holweb (the steady clock starts again with the machine).
std::int64_t WallNow() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

// What a session's folder keeps for a holweb started again: one "NAME VALUE" a line.
//   holweb-session 1
//   token SHA1          the SHA-1 of the session's token (never the token itself), in hex
//   id ID               the downloads' name
//   last-key SECONDS    the wall clock of the last key (the idle time counts from it)
//   ended SECONDS STATUS   once the interview has ended: when, and its exit status
struct KeptSession {
  std::string tokenHash, id;
  std::int64_t lastKey = 0;
  std::optional<std::int64_t> ended;
  std::string status;
};

std::string FormatKept(const KeptSession& kept) {
  std::string out = std::string(kKeptHeader) + "\ntoken " + kept.tokenHash + "\nid " + kept.id +
                    "\nlast-key " + std::to_string(kept.lastKey) + "\n";
  if (kept.ended) out += "ended " + std::to_string(*kept.ended) + " " + kept.status + "\n";
  return out;
}

// A name as holweb makes them (letters, digits, '.', '-', '_'): nothing else reaches an address.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (const char ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != '_') {
      return false;
    }
  }
  return true;
}

std::optional<std::int64_t> Seconds(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  return n;
}

std::optional<KeptSession> ParseKept(std::string_view text) {
  KeptSession kept;
  bool header = false, lastKey = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!header) {
      if (line != kKeptHeader) return std::nullopt;
      header = true;
      continue;
    }
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, blank), value = line.substr(blank + 1);
    if (name == "token" && value.size() == 40 && PlainName(value)) {
      kept.tokenHash = value;
    } else if (name == "id" && PlainName(value)) {
      kept.id = value;
    } else if (name == "last-key" && Seconds(value)) {
      kept.lastKey = *Seconds(value);
      lastKey = true;
    } else if (name == "ended") {
      const size_t second = value.find(' ');
      if (second == std::string_view::npos) return std::nullopt;
      const auto when = Seconds(value.substr(0, second));
      const auto status = Seconds(value.substr(second + 1));
      if (!when || !status || *status > 255) return std::nullopt;
      kept.ended = *when;
      kept.status = std::to_string(*status);
    } else {
      return std::nullopt;
    }
  }
  if (kept.tokenHash.empty() || kept.id.empty() || !lastKey) return std::nullopt;
  return kept;
}

// Writes `bytes` as the file `name` of `folder`, for the user alone, whole or not at all.
bool WriteWhole(const fs::path& folder, const std::string& name, const std::string& bytes) {
  const fs::path part = folder / (name + ".new");
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool whole = close(fd) == 0 && done == bytes.size();
  if (!whole || rename(part.c_str(), (folder / name).c_str()) != 0) {
    unlink(part.c_str());
    return false;
  }
  return true;
}

// The screen the program's messages `drawn` leave, as the messages that draw it whole: the last
// screen of an interview that has ended, for a page that takes the session again after a restart
// of holweb.
std::string WholeScreen(std::string_view drawn) {
  CellMirror mirror;
  for (size_t at = 0; at < drawn.size();) {
    size_t end = drawn.find('\n', at);
    if (end == std::string_view::npos) end = drawn.size();
    mirror.apply(drawn.substr(at, end - at));
    at = end + 1;
  }
  std::string out = std::string(kCellProtocolHello) + "\n";
  for (int r = 1; r <= Screen::kRows; ++r) {
    const std::string row = mirror.row(r);
    std::vector<std::string> cells;
    for (size_t i = 0; i < row.size();) {
      size_t n = 1;
      while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
      cells.push_back(row.substr(i, n));
      i += n;
    }
    for (int c = 1; c <= Screen::kCols;) {
      const CellMirror::Look look = mirror.look(r, c);
      out += "t " + std::to_string(r) + " " + std::to_string(c) + " " + std::to_string(look.fg) +
             " " + std::to_string(look.bg) + (look.blink ? " 1 " : " 0 ");
      for (; c <= Screen::kCols && mirror.look(r, c) == look; ++c) out += cells[c - 1];
      out += "\n";
    }
  }
  return out + "c " + std::to_string(mirror.cursorRow()) + " " +
         std::to_string(mirror.cursorCol()) + "\n";
}

// Whether the journal is free to be resumed: a holquest of the holweb before (killed, so it
// never ended them) may still hold it for a moment, until it has seen its socket close.
bool JournalFree(const fs::path& journal, std::chrono::steady_clock::time_point deadline) {
  const int fd = open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool unlocked = false;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlocked = true;
      break;
    }
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) break;
    usleep(20 * 1000);
  }
  close(fd);  // and the lock with it, before holquest takes it
  return unlocked;
}

}  // namespace

namespace {

// `bytes` in lower-case hexadecimal digits, two a byte.
template <size_t N>
std::string Hex(const unsigned char (&bytes)[N]) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace

std::string TokenHash(std::string_view token) {
  beast::detail::sha1_context context;
  beast::detail::init(context);
  beast::detail::update(context, token.data(), token.size());
  unsigned char digest[beast::detail::sha1_context::digest_size];
  beast::detail::finish(context, digest);
  return Hex(digest);
}

std::string RandomId() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random numbers");
    got += static_cast<size_t>(n);
  }
  return Hex(bytes);
}

std::string SessionName(const ServerConfig& config) {
  return config.instance.empty() ? RandomId() : config.instance + "." + RandomId();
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
        token_(SessionName(server.config())),
        tokenHash_(TokenHash(token_)),
        cells_(server.io()),
        keep_(server.io()),
        idle_(server.io()),
        lastKey_(std::chrono::steady_clock::now()),
        keyAllowance_(Burst(server.config().keyRate)) {}

  // A session that a holweb before this one left in `folder`; its token is learnt from the
  // first page that names it.
  Visitor(Server& server, const KeptSession& kept, fs::path folder)
      : Visitor(server, kept.id) {
    token_.clear();
    tokenHash_ = kept.tokenHash;
    folder_ = std::move(folder);
    lastKeyWall_ = kept.lastKey;
    started_ = true;
  }

  const std::string& token() const { return token_; }
  const std::string& tokenHash() const { return tokenHash_; }
  // A page named the session's token (its hash is the session's).
  void named(std::string_view token) {
    if (token_.empty()) token_ = token;
  }

  // The interview that was running goes on: holquest resumes it from its journal, and draws the
  // screen whole at the prompt where it stopped, for a page to take it. False when it cannot.
  bool resume() {
    resumed_ = true;
    // What the run before left of its printed pages goes: the resumed run prints every page
    // again into a PDF file of its own (a temporary left beside it would be taken for its pages).
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name == kPagesFile || name.starts_with(std::string(".") + kPagesFile + ".")) {
        fs::remove(entry.path(), ec);
      }
    }
    if (!spawn(true)) {
      exited_ = true;
      finish(false);
      return false;
    }
    readProgram();
    const std::int64_t idle = server_.config().idleSeconds - (WallNow() - lastKeyWall_);
    idle_.expires_after(std::chrono::seconds(std::max<std::int64_t>(idle, 0)));
    idle_.async_wait([self = shared_from_this()](error_code e) {
      if (!e) self->cutOff();
    });
    return true;
  }

  // An interview that had ended, its outputs kept until `keepUntil`: its last screen, the
  // downloads and the end, for a page that names its token.
  void stillEnded(const KeptSession& kept) {
    exited_ = true;
    endedWall_ = kept.ended;
    status_ = kept.status;
    transcript_ = WholeScreen(ReadRegular(folder_ / kLastScreenFile).value_or(""));
    snapshot(true);
    toPage("end " + status_ + "\n");
    const std::int64_t left = server_.config().keepSeconds - (WallNow() - *endedWall_);
    keep_.expires_after(std::chrono::seconds(std::max<std::int64_t>(left, 0)));
    keep_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->finish(false);
    });
  }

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
    // A journal that could not be resumed (damaged, in use): nothing to show or keep.
    if (resumed_ && !waited_) cutOff_ = true;
    snapshot(true);
    idle_.cancel();
    toPage("end " + ExitStatus(status) + "\n");
    if (cutOff_) return finish(true);
    // The end is kept with the last screen, so that a holweb started again still offers the
    // outputs for the time to keep them.
    endedWall_ = WallNow();
    status_ = ExitStatus(status);
    if (!folder_.empty()) WriteWhole(folder_, kLastScreenFile, WholeScreen(transcript_));
    keepRecord();
    keep_.expires_after(std::chrono::seconds(server_.config().keepSeconds));
    keep_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->finish(false);
    });
  }

  // holweb stops: the interview ends at once. Its folder goes, or, with `keep`, stays with the
  // journal for a holweb started again (an interview that has ended too, with its outputs).
  void end(bool keep) {
    if (child_ > 0) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        // It had ended on its own, unreaped yet: an end to keep, not an interview to resume.
        child_ = -1;
        exited(status);
      } else {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = -1;
      }
    }
    exited_ = true;
    error_code ignored;
    cells_.close(ignored);
    keep_.cancel();
    idle_.cancel();
    if (keep && !folder_.empty()) {
      keepRecord();
      folder_.clear();
    } else {
      removeFolder();
    }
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
    if (!spawn(false)) {
      toPage("end 1\n");
      exited_ = true;
      return finish(false);
    }
    readProgram();
    stillWaiting();
  }

  // A folder of its own, drive A: in it, and holquest started there on a socket; or, to
  // `resume`, holquest on the journal in the folder the session has.
  bool spawn(bool resume) {
    const ServerConfig& config = server_.config();
    if (!resume) {
      std::string pattern = (config.sessionsDir / "session.XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) return false;
      folder_ = pattern;
      const fs::path drive = folder_ / "A";
      if (mkdir(drive.c_str(), 0700) != 0) return false;
      lastKeyWall_ = WallNow();
      if (!keepRecord()) return false;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // The interview's journal stands in the session's folder too, so that it goes with it: the
    // answers are never kept in holweb's own state folder.
    std::vector<std::string> args{config.holquest.string(), "--display=cells:3",
                                  std::string("--printer=pdf:") + kPagesFile, "--drive-a=A",
                                  "--journal=" + (folder_ / kJournalFile).string()};
    if (resume) args.emplace_back("--resume");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = folder_.string();
    const long openMax = sysconf(_SC_OPEN_MAX);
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
      // Every descriptor above it, however many holweb's limit let it open (its visitors'
      // connections are not close-on-exec).
      if (close_range(4, ~0U, 0) != 0) {
        for (long fd = 4; fd < openMax; ++fd) close(static_cast<int>(fd));
      }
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
    waited_ = waited_ || waits;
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

  // The idle time begins again with each key. Its wall clock is kept in the folder (to the
  // second) for a holweb started again.
  void stillWaiting() {
    if (exited_) return;
    if (const std::int64_t now = WallNow(); now != lastKeyWall_) {
      lastKeyWall_ = now;
      keepRecord();
    }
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

  // What a holweb started again needs to take the session up, in its folder.
  bool keepRecord() {
    if (folder_.empty()) return false;
    return WriteWhole(folder_, kKeptFile,
                      FormatKept({tokenHash_, id_, lastKeyWall_, endedWall_, status_}));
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
  std::string token_;  // the session's name, which only its page holds (unknown to holweb
                       // until a page names it, for a session taken up after a restart)
  std::string tokenHash_;  // what is kept of it in the folder, and what a page's token is
                           // compared with
  bool resumed_ = false;   // taken up from its journal after a restart
  bool waited_ = false;    // the program has waited for a key (a resumed run came to its prompt)
  std::int64_t lastKeyWall_ = 0;
  std::optional<std::int64_t> endedWall_;
  std::string status_;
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
          const std::string_view token = one.substr(kSessionProtocol.size());
          visitor = server_.byToken(token);
          if (visitor) visitor->named(token);
        }
        at = comma + 1;
      }
      if (!visitor) {
        if (full()) return send(busy());
        const std::string id = SessionName(server_.config());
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
      : acceptor(std::move(listening)), children(io, SIGCHLD), again(io) {}
  tcp::acceptor acceptor;
  asio::signal_set children;
  asio::steady_timer again;  // accepting again after a connection could not be taken
};

Server::Server(asio::io_context& io, tcp::acceptor listening, ServerConfig config)
    : io_(io), config_(std::move(config)), net_(std::make_unique<Net>(std::move(listening), io)) {
  takeUpKept();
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
    if (ec) {
      // No descriptor (or no memory) for a connection that waits: accepting again at once would
      // fail again at once, a loop that takes a processor; ending sessions free some meanwhile.
      net_->again.expires_after(std::chrono::milliseconds(100));
      net_->again.async_wait([this](error_code e) {
        if (!e && !stopped_) accept();
      });
      return;
    }
    // A key's frame goes out at once, not when the page has acknowledged the one before.
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(*this, std::move(socket))->read();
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
  const std::string hash = TokenHash(token);
  for (const auto& [id, visitor] : visitors_) {
    const std::string& mine = visitor->tokenHash();
    // Compared in a time that does not depend on where they differ.
    unsigned char differ = mine.size() != hash.size();
    for (size_t i = 0; i < mine.size() && i < hash.size(); ++i) {
      differ |= static_cast<unsigned char>(mine[i] ^ hash[i]);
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

void Server::stop(bool keepSessions) {
  if (stopped_) return;
  stopped_ = true;
  error_code ignored;
  net_->acceptor.close(ignored);
  net_->children.cancel(ignored);
  net_->again.cancel();
  const auto all = visitors_;
  for (const auto& [id, visitor] : all) visitor->end(keepSessions);
  visitors_.clear();
}

void Server::takeUpKept() {
  struct Found {
    fs::path folder;
    KeptSession kept;
  };
  std::vector<Found> running;
  const std::int64_t now = WallNow();
  std::error_code ec;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(config_.sessionsDir, ec)) {
    if (entry.path().filename().string().starts_with("session.")) folders.push_back(entry.path());
  }
  for (const fs::path& folder : folders) {
    struct stat st {};
    std::optional<KeptSession> kept;
    if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
      if (const auto text = ReadRegular(folder / kKeptFile)) kept = ParseKept(*text);
    }
    // Whose id is another session's already: a copy, not a session holweb made.
    if (kept && !visitor(kept->id)) {
      if (kept->ended) {
        if (now - *kept->ended < config_.keepSeconds) {
          auto visitor = std::make_shared<Visitor>(*this, *kept, folder);
          add(kept->id, visitor);
          visitor->stillEnded(*kept);
          continue;
        }
      } else if (now - kept->lastKey < config_.idleSeconds &&
                 ReadRegular(folder / kJournalFile)) {
        running.push_back({folder, *kept});
        continue;
      }
    }
    fs::remove_all(folder, ec);
  }
  // The interviews that were running, as many as holweb may run, the latest typed in first.
  std::sort(running.begin(), running.end(),
            [](const Found& a, const Found& b) { return a.kept.lastKey > b.kept.lastKey; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const Found& found : running) {
    if (interviews() >= static_cast<size_t>(config_.mostInterviews) ||
        !JournalFree(found.folder / kJournalFile, deadline)) {
      fs::remove_all(found.folder, ec);
      continue;
    }
    auto visitor = std::make_shared<Visitor>(*this, found.kept, found.folder);
    add(found.kept.id, visitor);
    visitor->resume();
  }
}

}  // namespace holventa::web

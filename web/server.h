// holweb's server: the page and its files over HTTP, and for each visitor who opens the page's
// WebSocket an interview of their own, run by holquest on its cell display in a private folder.
// The WebSocket carries the program's cell messages to the page and the page's key messages to
// the program (console/cell_protocol.h); the printed pages and the data file are offered for
// download, at an address only that visitor's page is told, as soon as they exist. A page that
// goes leaves its interview standing for a page that names the session's token; the folder is
// removed when the interview has stood too long without a key, or a while after it ended.
//
// HTTP and WebSocket are Boost.Beast's, on one Boost.Asio thread. Nothing of what a visitor
// types or gets is logged.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace holventa::web {

struct ServerConfig {
  std::filesystem::path holquest;  // the program that runs each interview
  std::filesystem::path pageDir;   // index.html, page.css, page.js
  std::filesystem::path font;      // DejaVu Sans Mono, served as /DejaVuSansMono.ttf
  int keepSeconds = 900;           // how long the outputs stay after the interview ended
  int idleSeconds = 1800;          // how long an interview may stand without a key
  int mostInterviews = 100;        // interviews at once; past it a visitor gets 503
  size_t largestMessage = 4096;    // the largest WebSocket message a page may send
  int keyRate = 30;                // keys a second a page may send, on average
  // Where the sessions' folders go: holweb's own folder, locked by it while it runs; the
  // folders in it are removed when their sessions end, and at start those left behind that
  // cannot be taken up again (Server::takeUpKept).
  std::filesystem::path sessionsDir;
  // This holweb's name among several behind one proxy, or "": each session's names begin with
  // "NAME." so that the proxy sends its reconnects and downloads back here.
  std::string instance;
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

class Visitor;

class Server {
 public:
  // `listening`: bound and listening already (a privileged port is bound before root is left).
  Server(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor listening,
         ServerConfig config);
  ~Server();
  boost::asio::ip::tcp::endpoint endpoint() const;
  // Ends every interview and removes every session's folder; with `keepSessions`, the folders
  // stay for a holweb started again on them (each keeps its journal, or its outputs).
  void stop(bool keepSessions = false);

  const ServerConfig& config() const { return config_; }
  boost::asio::io_context& io() { return io_; }
  std::shared_ptr<Visitor> visitor(const std::string& id) const;
  // The session a page holds the token of, if it stands.
  std::shared_ptr<Visitor> byToken(std::string_view token) const;
  void add(const std::string& id, std::shared_ptr<Visitor> visitor);
  void remove(const std::string& id);
  // Interviews whose program has not ended yet (the limit counts these).
  size_t interviews() const;
  // A child ended: its visitor is told.
  void reaped(pid_t pid, int status);

 private:
  // The sessions a holweb before this one left in the sessions' folder: the interviews that
  // were running, within the idle time, are resumed from their journals; those that had ended
  // are offered again for the rest of the time to keep them; every other folder is removed.
  void takeUpKept();
  void accept();
  void waitForChildren();

  boost::asio::io_context& io_;
  ServerConfig config_;
  struct Net;
  std::unique_ptr<Net> net_;
  std::map<std::string, std::shared_ptr<Visitor>> visitors_;
  bool stopped_ = false;
};

// A new unguessable name: 32 hexadecimal digits from the system's random source.
std::string RandomId();
// What is kept of a session's token: its SHA-1, in hexadecimal.
std::string TokenHash(std::string_view token);

// A new name for a session of this holweb (its token, its downloads' ID): "NAME." of the
// instance, if it has one, and a random ID.
std::string SessionName(const ServerConfig& config);

}  // namespace holventa::web

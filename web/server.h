// holweb's server: the page and its files over HTTP, and for each visitor who opens the page's
// WebSocket an interview of their own, run by holquest on its cell display in a private folder.
// The WebSocket carries the program's cell messages to the page and the page's key messages to
// the program (console/cell_protocol.h); the printed pages and the data file are offered for
// download, at an address only that visitor's page is told, as soon as they exist. When the
// visitor leaves, or a while after the interview ended, the folder is removed.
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

namespace holventa::web {

struct ServerConfig {
  std::filesystem::path holquest;  // the program that runs each interview
  std::filesystem::path pageDir;   // index.html, page.css, page.js
  std::filesystem::path font;      // DejaVu Sans Mono, served as /DejaVuSansMono.ttf
  int keepSeconds = 900;           // how long the outputs stay after the interview ended
  // Where the sessions' folders go: a folder of holweb's own, made at start and removed at the
  // end.
  std::filesystem::path sessionsDir;
  // Run by root, the interviews run as this user (nobody); -1: as holweb's own user.
  uid_t runAsUid = static_cast<uid_t>(-1);
  gid_t runAsGid = static_cast<gid_t>(-1);
};

class Visitor;

class Server {
 public:
  Server(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& where,
         ServerConfig config);
  ~Server();
  boost::asio::ip::tcp::endpoint endpoint() const;
  // Ends every interview and removes every session's folder.
  void stop();

  const ServerConfig& config() const { return config_; }
  boost::asio::io_context& io() { return io_; }
  std::shared_ptr<Visitor> visitor(const std::string& id) const;
  void add(const std::string& id, std::shared_ptr<Visitor> visitor);
  void remove(const std::string& id);
  // A child ended: its visitor is told.
  void reaped(pid_t pid, int status);

 private:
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

}  // namespace holventa::web

// holweb's server: the page and its files over HTTP, and for each visitor who opens the page's
// WebSocket an interview of their own, run by holquest on its cell display in a private folder
// (console/cell_protocol.h). The parts, as Boost.Beast's own servers are split:
//   listener       accepts connections, as many at once as holweb may hold
//   http_session   reads requests within limits, answers as routing says
//   routing        the answer as a function of the request (pure)
//   page_socket    the page's WebSocket
//   interview      one visitor's interview: its child, folder, record and downloads
//   registry       every session, admission and the limits, the sessions a holweb before left
// HTTP and WebSocket are Boost.Beast's, on one Boost.Asio thread. Nothing of what a visitor
// types or gets is logged.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>

#include "web/listener.h"
#include "web/registry.h"
#include "web/server_config.h"

namespace holventa::web {

class Server {
 public:
  // `listening`: bound and listening already (a privileged port is bound before root is left).
  Server(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor listening,
         ServerConfig config);
  ~Server();
  boost::asio::ip::tcp::endpoint endpoint() const { return listener_.endpoint(); }
  // Ends every interview and removes every session's folder; with `keepSessions`, the folders
  // stay for a holweb started again on them (each keeps its journal, or its outputs).
  void stop(bool keepSessions = false);

 private:
  void waitForChildren();

  Registry registry_;
  Listener listener_;
  boost::asio::signal_set children_;
  bool stopped_ = false;
};

}  // namespace holventa::web

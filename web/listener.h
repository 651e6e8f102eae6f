// The listening socket: each connection accepted and served, as many at once as --connections
// lets; past it a connection is closed at once, and one that cannot be taken (no descriptor
// left) is accepted again a moment later.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>

namespace holventa::web {

class Registry;

class Listener {
 public:
  Listener(Registry& registry, boost::asio::ip::tcp::acceptor listening);
  void start();
  void stop();
  boost::asio::ip::tcp::endpoint endpoint() const;

 private:
  void accept();

  Registry& registry_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer again_;
  std::shared_ptr<size_t> count_ = std::make_shared<size_t>(0);
  std::chrono::steady_clock::time_point lastFull_{};
  size_t refused_ = 0;
  bool stopped_ = false;
};

}  // namespace holventa::web

#include "web/listener.h"

#include "web/http_session.h"
#include "web/log.h"
#include "web/registry.h"

namespace holventa::web {

using tcp = boost::asio::ip::tcp;
using error_code = boost::system::error_code;

Listener::Listener(Registry& registry, tcp::acceptor listening)
    : registry_(registry), acceptor_(std::move(listening)), again_(acceptor_.get_executor()) {}

void Listener::start() {
  accept();
}

void Listener::stop() {
  stopped_ = true;
  error_code ignored;
  acceptor_.close(ignored);
  again_.cancel();
}

tcp::endpoint Listener::endpoint() const {
  return acceptor_.local_endpoint();
}

void Listener::accept() {
  acceptor_.async_accept([this](error_code ec, tcp::socket socket) {
    if (stopped_) return;
    if (ec) {
      // No descriptor (or no memory) for a connection that waits: accepting again at once would
      // fail again at once, a loop that takes a processor; ending sessions free some meanwhile.
      const auto now = std::chrono::steady_clock::now();
      if (now - lastFull_ >= std::chrono::seconds(1)) {
        Log("limit reached: a connection cannot be taken: " + ec.message());
        lastFull_ = now;
      }
      again_.expires_after(std::chrono::milliseconds(100));
      again_.async_wait([this](error_code e) {
        if (!e && !stopped_) accept();
      });
      return;
    }
    if (*count_ >= static_cast<size_t>(registry_.config().mostConnections)) {
      // Past the connections holweb holds at once: closed at once, and said once a second.
      ++refused_;
      const auto now = std::chrono::steady_clock::now();
      if (now - lastFull_ >= std::chrono::seconds(1)) {
        Log("limit reached: " + std::to_string(registry_.config().mostConnections) +
            " connections at once (--connections); " + std::to_string(refused_) + " closed");
        lastFull_ = now;
        refused_ = 0;
      }
      error_code ignored;
      socket.close(ignored);
      return accept();
    }
    // A key's frame goes out at once, not when the page has acknowledged the one before.
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    ServeHttp(registry_, std::move(socket), std::make_unique<ConnectionSlot>(count_));
    accept();
  });
}

}  // namespace holventa::web

// The page's WebSocket: its handshake, the messages it sends (handed to the interview that owns
// it), and what is queued for it. A page that closes, breaks the protocol (a binary message, text
// that is not UTF-8, a message past --largest-message), floods or stops reading is let go; its
// interview stands for a page that names its token.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "web/connections.h"

namespace holventa::web {

class PageSocket : public std::enable_shared_from_this<PageSocket> {
 public:
  using Ws = boost::beast::websocket::stream<boost::beast::tcp_stream>;
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  // What a page speaks to: the interview it is attached to.
  class Owner {
   public:
    virtual ~Owner() = default;
    virtual void fromPage(const std::shared_ptr<PageSocket>& page, const std::string& message) = 0;
    // The page has gone (closed, lost, let go); `why` is holweb's reason when it broke the
    // protocol, else empty.
    virtual void pageGone(const std::shared_ptr<PageSocket>& page, const char* why) = 0;
  };

  // What is queued for a page that does not read past this lets it go (it can come back and be
  // sent the screen whole).
  static constexpr size_t kMostQueued = 1 << 20;
  // A page that has said nothing for this long is pinged; one that says nothing for as long
  // again has gone.
  static constexpr std::chrono::seconds kQuietPeriod{10};

  PageSocket(boost::beast::tcp_stream stream, std::unique_ptr<ConnectionSlot> slot,
             size_t largestMessage);

  // The handshake, answering with the page's subprotocol when it offered it; `done` is called
  // with its error, or none.
  void accept(Request request, bool subprotocol,
              std::function<void(boost::system::error_code)> done);
  // Reading starts: each message goes to `owner`.
  void start(std::weak_ptr<Owner> owner);
  void send(std::string message);
  // Closes the socket with `code` once what is queued has gone.
  void close(boost::beast::websocket::close_code code);
  // Ends the connection at once.
  void drop();

 private:
  void read();
  void listen();
  void write();
  // Ends the connection at once, and its owner is told.
  void gone(const char* why);
  // The owner is told the page has gone (once).
  void leave(const char* why);

  Ws ws_;
  std::unique_ptr<ConnectionSlot> slot_;
  boost::beast::flat_buffer in_;
  std::deque<std::string> outbox_;
  size_t queued_ = 0;
  std::weak_ptr<Owner> owner_;
  std::optional<boost::beast::websocket::close_code> closing_;
  bool closed_ = false;
  boost::asio::steady_timer alive_;
  bool heard_ = false;   // the page said something in this quiet period
  bool pinged_ = false;  // and was pinged at its end
  bool pinging_ = false;  // a ping not yet sent
};

}  // namespace holventa::web

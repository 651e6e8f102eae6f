#include "web/page_socket.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>

namespace holventa::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using error_code = boost::system::error_code;

namespace {

// The subprotocol every page asks for.
constexpr std::string_view kCellsProtocol = "holventa-cells";

// Why a page's connection ended, for the log: nothing for the ends any page may meet (closed,
// reset, timed out: a browser that leaves a page may drop the connection at any point of the
// closing handshake), holweb's reason when it broke the protocol.
const char* Broken(const error_code& ec) {
  if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow) {
    return "a message too long";
  }
  if (ec == websocket::error::bad_frame_payload) return "text that is not UTF-8";
  if (ec != websocket::error::closed &&
      ec.category() == make_error_code(websocket::error::closed).category()) {
    return "a broken frame";
  }
  return nullptr;
}

}  // namespace

PageSocket::PageSocket(beast::tcp_stream stream, std::unique_ptr<ConnectionSlot> slot,
                       size_t largestMessage)
    : ws_(std::move(stream)), slot_(std::move(slot)), alive_(ws_.get_executor()) {
  ws_.read_message_max(largestMessage);
  // Each message in one frame: fewer writes, and a page reads it whole.
  ws_.auto_fragment(false);
  // The handshake's and the closing handshake's time. The idle time is this socket's own
  // (listen()): Beast's restarts a timer at every read, a system call a key.
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  timeouts.handshake_timeout = std::chrono::seconds(10);
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws_.set_option(timeouts);
}

void PageSocket::accept(Request request, bool subprotocol, std::function<void(error_code)> done) {
  if (subprotocol) {
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
      res.set(http::field::sec_websocket_protocol, std::string(kCellsProtocol));
    }));
  }
  auto req = std::make_shared<Request>(std::move(request));
  ws_.async_accept(*req, [self = shared_from_this(), req, done = std::move(done)](error_code ec) {
    if (ec) self->drop();
    done(ec);
  });
}

void PageSocket::start(std::weak_ptr<Owner> owner) {
  owner_ = std::move(owner);
  // A pong, or any frame, is the page's word.
  ws_.control_callback([this](websocket::frame_type, beast::string_view) { heard_ = true; });
  listen();
  read();
}

// A page whose browser has gone without a word (a lost network, a closed laptop) has gone when
// a ping goes unanswered: after a quiet period it is pinged, and after another it is let go.
// The timer is set once a period, never for each message.
void PageSocket::listen() {
  alive_.expires_after(kQuietPeriod);
  alive_.async_wait([weak = weak_from_this()](error_code ec) {
    const auto self = weak.lock();
    // A socket that closes has the closing handshake's time of its own.
    if (ec || !self || self->closed_ || self->closing_) return;
    if (self->heard_) {
      self->heard_ = self->pinged_ = false;
    } else if (!self->pinged_) {
      self->pinged_ = true;
      // One ping at a time: one still queued behind what the page does not read is enough.
      if (!self->pinging_) {
        self->pinging_ = true;
        self->ws_.async_ping({}, [self](error_code failed) {
          self->pinging_ = false;
          if (failed && !self->closed_) self->gone(nullptr);
        });
      }
    } else {
      return self->gone(nullptr);  // the ends any page may meet: said nowhere
    }
    self->listen();
  });
}

void PageSocket::read() {
  ws_.async_read(in_, [self = shared_from_this()](error_code ec, size_t) {
    if (self->closed_) return;
    if (ec) return self->gone(Broken(ec));
    self->heard_ = true;
    // Binary messages are no page's of ours.
    if (!self->ws_.got_text()) {
      self->leave("a binary message");
      return self->close(websocket::close_code::policy_error);
    }
    const std::string message = beast::buffers_to_string(self->in_.data());
    self->in_.consume(self->in_.size());
    if (const auto owner = self->owner_.lock()) owner->fromPage(self, message);
    if (!self->closed_ && !self->closing_) self->read();
  });
}

void PageSocket::send(std::string message) {
  if (closed_ || closing_) return;
  queued_ += message.size();
  if (queued_ > kMostQueued) {
    // A page that does not read what it is sent: it is let go, and may come back.
    drop();
    return gone("a page that does not read");
  }
  outbox_.push_back(std::move(message));
  if (outbox_.size() == 1) write();
}

void PageSocket::write() {
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(outbox_.front()),
                  [self = shared_from_this()](error_code ec, size_t) {
                    if (self->closed_) return;
                    self->queued_ -= self->outbox_.front().size();
                    self->outbox_.pop_front();
                    if (ec) return self->gone(nullptr);
                    if (!self->outbox_.empty()) return self->write();
                    if (self->closing_) self->close(*self->closing_);
                  });
}

void PageSocket::close(websocket::close_code code) {
  if (closed_) return;
  closing_ = code;
  if (!outbox_.empty()) return;  // once what is queued has gone
  ws_.async_close(code, [self = shared_from_this()](error_code) {
    self->drop();
    self->gone(nullptr);
  });
}

void PageSocket::drop() {
  closed_ = true;
  alive_.cancel();
  error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both,
                                                 ignored);
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

void PageSocket::gone(const char* why) {
  drop();
  leave(why);
}

void PageSocket::leave(const char* why) {
  if (const auto owner = owner_.lock()) {
    owner_.reset();
    owner->pageGone(shared_from_this(), why);
  }
}

}  // namespace holventa::web

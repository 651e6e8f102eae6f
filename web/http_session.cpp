/*
 * Serves one HTTP connection, one request at a time: read() parses a request, handle() has it
 * routed and picks the answer, send() writes it, and then either read() starts again or shut()
 * ends the connection. Each pending operation holds a shared pointer to the session, which lives
 * just as long as one is pending. A WebSocket request leaves this cycle: cells() moves the stream
 * and the connection's slot into a PageSocket, which is then joined to an interview from the
 * registry. The members keepAlive_ and head_ describe the current request and shape its response,
 * so they must be set before the response is built.
 */
#include "web/http_session.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <optional>

#include "web/folder_files.h"
#include "web/interview.h"
#include "web/log.h"
#include "web/page_socket.h"
#include "web/registry.h"
#include "web/routing.h"

namespace holventa::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The most a request's head may hold, and its body (holweb takes none).
constexpr std::uint32_t kLargestHead = 8192;
// The body that is used is a return code, which takeBack() reads; a longer one ends in failed().
constexpr std::uint64_t kLargestBody = 1024;
// A browser's WebSocket can set no headers of its own but can offer subprotocols, so the page's
// token comes as one of them, after this prefix.
constexpr std::string_view kSessionProtocol = "holventa-session.";
constexpr std::string_view kCellsProtocol = "holventa-cells";

// The view borrows the request's bytes and must not outlive the request.
std::string_view View(beast::string_view s) {
  return {s.data(), s.size()};
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Registry& registry, tcp::socket socket, std::unique_ptr<ConnectionSlot> slot)
      : registry_(registry), stream_(std::move(socket)), slot_(std::move(slot)) {
    // The form with an error code does not throw when the client has already gone.
    error_code ec;
    const auto peer = stream_.socket().remote_endpoint(ec);
    peer_ = ec ? std::string("unknown") : peer.address().to_string();
  }

  // A Beast parser reads one message only, so each request gets a new one. The buffer stays, since
  // it may already hold the beginning of the next request. The time limit covers the reading of
  // head and body together.
  void read() {
    parser_.emplace();
    parser_->header_limit(kLargestHead);
    parser_->body_limit(kLargestBody);
    stream_.expires_after(std::chrono::seconds(kRequestSeconds));
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, size_t) {
      if (ec) return self->failed(ec);
      self->handle();
    });
  }

 private:
  using Response = http::response<http::string_body>;
  using Request = http::request<http::string_body>;

  // A request that could not be read: a status where one applies, else the connection ends.
  void failed(const error_code& ec) {
    // A client that closed between requests, one that was too slow, and errors from outside
    // Beast's HTTP category, such as a reset connection, get no answer. What remains are faults in
    // the request itself.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec.category() != make_error_code(http::error::end_of_stream).category()) {
      return shut();
    }
    // A version of HTTP other than 1.0 and 1.1 (HTTP/2.0 in a request line).
    if (ec == http::error::bad_version) {
      // After a fault nobody knows where the next request would begin, so the connection cannot be
      // kept. head_ may still be set from the request before and would take the body off this
      // answer.
      keepAlive_ = false;
      head_ = false;
      // 11 is Beast's number for HTTP/1.1; the request's own version cannot be used here.
      return send(plain(http::status::http_version_not_supported, 11, "refused\n"));
    }
    // Whatever the parser rejects other than for the two limits counts as malformed.
    ReadFault fault = ReadFault::kMalformed;
    if (ec == http::error::header_limit) fault = ReadFault::kHeadTooLarge;
    if (ec == http::error::body_limit) fault = ReadFault::kBodyTooLarge;
    // The parser fills in the request line's target once it has read the line whole.
    const int status = StatusForFault(fault, !parser_->get().target().empty());
    keepAlive_ = false;
    head_ = false;
    send(plain(static_cast<http::status>(status), 11, "refused\n"));
  }

  void handle() {
    Request& req = parser_->get();
    keepAlive_ = req.keep_alive();
    head_ = req.method() == http::verb::head;
    // Set before the routing, because the log, the return codes and the admission of new
    // interviews all go by this address.
    client_ = client();
    // The facts are views into the parser's request, which stays in place while RouteRequest()
    // looks at them.
    RequestFacts facts;
    facts.method = View(req.method_string());
    facts.target = View(req.target());
    facts.version = req.version();
    if (const auto h = req.find(http::field::host); h != req.end()) facts.host = View(h->value());
    if (const auto o = req.find(http::field::origin); o != req.end()) facts.origin = View(o->value());
    facts.upgrade = websocket::is_upgrade(req);
    facts.fromTrustedProxy = trustedProxy();
    const Route route = RouteRequest(facts, registry_.config().serverNames);
    switch (route.kind) {
      case Route::Kind::kCells:
        return cells();
      case Route::Kind::kAsset:
        return asset(route.asset);
      case Route::Kind::kDownload:
        return download(route);
      case Route::Kind::kReturn:
        return takeBack();
      case Route::Kind::kStatus:
        break;
    }
    // 404 and 405 are ordinary misses: they are not logged, and the connection stays open if the
    // request allowed it. Any other status here, 403 for instance, closes it, and is logged from
    // 400 up.
    if (route.status >= 400 && route.status != 404 && route.status != 405) {
      Log("refused a request from " + client_ + " with " + std::to_string(route.status));
    }
    if (route.status != 404 && route.status != 405) keepAlive_ = false;
    send(plain(static_cast<http::status>(route.status), req.version(),
               route.status == 404 ? "not found\n" : "refused\n"));
  }

  // The addresses are compared as text, so the configuration must write them as to_string() does:
  // "::1", not "0:0:0:0:0:0:0:1".
  bool trustedProxy() const {
    const auto& proxies = registry_.config().trustedProxies;
    return std::find(proxies.begin(), proxies.end(), peer_) != proxies.end();
  }

  // The address of the client: the connection's, or a trusted proxy's word for it.
  std::string client() const {
    // The header counts only from a trusted proxy; otherwise a client could name a new address
    // with each request and pass the limits kept per address.
    if (trustedProxy() && parser_) {
      const auto& req = parser_->get();
      if (const auto real = req.find("X-Real-IP"); real != req.end()) {
        const std::string said(real->value());
        unsigned char bytes[16];
        // Only text that parses as an address is taken, which also keeps other text out of the
        // log. The 16 bytes have room for either kind, 4 for IPv4 and 16 for IPv6; the parsed form
        // itself is not used.
        if (said.size() <= 64 && (inet_pton(AF_INET, said.c_str(), bytes) == 1 ||
                                  inet_pton(AF_INET6, said.c_str(), bytes) == 1)) {
          return said;
        }
      }
    }
    return peer_;
  }

  void asset(Asset which) {
    const ServerConfig& config = registry_.config();
    struct File {
      std::filesystem::path path;
      const char* type;
    };
    // The last branch takes every remaining value, so an asset added to the enumeration is served
    // as the font until it has a branch of its own.
    const File file = which == Asset::kIndex    ? File{config.pageDir / "index.html", "text/html; charset=utf-8"}
                      : which == Asset::kStyle  ? File{config.pageDir / "page.css", "text/css; charset=utf-8"}
                      : which == Asset::kScript ? File{config.pageDir / "page.js", "text/javascript; charset=utf-8"}
                      : which == Asset::kDeliveryScript ? File{config.pageDir / "delivery.js", "text/javascript; charset=utf-8"}
                                                : File{config.font, "font/ttf"};
    const unsigned version = parser_->get().version();
    // Only the index is held back when the places are taken: with 20 allowed, the 20th held brings
    // the busy page, while 19 still let the page load. Its style and scripts are served
    // regardless.
    if (which == Asset::kIndex && registry_.holdingPlaces() >=
                                      static_cast<size_t>(config.mostInterviews)) {
      return send(busy(version));
    }
    const std::optional<std::string> bytes = ReadRegular(file.path);
    if (!bytes) return send(plain(http::status::not_found, version, "not found\n"));
    Response res = response(http::status::ok, version, file.type, *bytes);
    // A browser may store the file but must ask again before it uses it, so a changed page or
    // script is not hidden by an old copy.
    res.set(http::field::cache_control, "no-cache");
    send(std::move(res));
  }

  // A download: only for the request that holds the token of the session that has it.
  void download(const Route& route) {
    const Request& req = parser_->get();
    const auto token = req.find("Holweb-Session");
    const auto session = registry_.byId(route.id);
    // No such session, no token in the request and a refusal by the session all end in the same
    // 404, so the answer does not tell which it was. The pointer belongs to the session, which the
    // local shared pointer holds until the response has its own copy of the bytes.
    const Interview::Download* file =
        session && token != req.end() ? session->download(route.what, View(token->value())) : nullptr;
    if (file == nullptr) return send(plain(http::status::not_found, req.version(), "not found\n"));
    Response res = response(http::status::ok, req.version(),
                            route.what == "pages" ? "application/pdf" : "application/octet-stream",
                            file->bytes);
    res.set(http::field::content_disposition, Disposition(file->name));
    res.set(http::field::cache_control, "no-store");
    send(std::move(res));
  }

  // A return code typed in a page: the token of the interview it names, for the page to take it
  // with. The code is never logged, nor is the token.
  void takeBack() {
    const Request& req = parser_->get();
    const unsigned version = req.version();
    // The client's address goes along because wrong codes are limited by address.
    const Registry::TakeBack result = registry_.takeBack(client_, req.body());
    Response res;
    switch (result.verdict) {
      case Registry::TakeBack::Verdict::kTaken:
        res = response(http::status::ok, version, "text/plain; charset=utf-8",
                       result.token + "\n");
        break;
      case Registry::TakeBack::Verdict::kUnknown:
        res = plain(http::status::not_found, version, "no interview with this code\n");
        break;
      case Registry::TakeBack::Verdict::kTooMany:
        res = plain(http::status::too_many_requests, version,
                    "too many wrong return codes from one address; try again in a few minutes\n");
        res.set(http::field::retry_after, "60");
        break;
      case Registry::TakeBack::Verdict::kFull:
        res = busy(version);
        break;
    }
    // Set after the switch so that it stands on every verdict's answer; the one for a taken code
    // carries a token, which no cache may keep.
    res.set(http::field::cache_control, "no-store");
    send(std::move(res));
  }

  // The page's WebSocket: the session its token names, or a new interview if this client may
  // start one. The place is taken once the handshake has succeeded.
  void cells() {
    // The request is moved out of the parser because the handshake needs it after this function
    // has returned.
    Request req = parser_->release();
    bool subprotocol = false;
    std::shared_ptr<Interview> named;
    const std::string offered(req[http::field::sec_websocket_protocol]);
    // Goes through the comma-separated list. In "holventa-cells, holventa-session.T" the first
    // comma is at 14, so the second entry starts at 15 and loses its leading space. After the last
    // entry the index becomes size + 1, which ends the loop; an empty header gives one empty entry
    // that matches nothing.
    for (size_t at = 0; at <= offered.size();) {
      size_t comma = offered.find(',', at);
      if (comma == std::string::npos) comma = offered.size();
      std::string_view one(offered.data() + at, comma - at);
      while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
      while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
      if (one == kCellsProtocol) subprotocol = true;
      if (one.starts_with(kSessionProtocol)) {
        const std::string_view token = one.substr(kSessionProtocol.size());
        // An unknown token is passed over, not refused: the request then goes on as one for a new
        // interview. If several tokens name sessions, the last one counts.
        if (auto session = registry_.byToken(token)) {
          session->named(token);
          named = std::move(session);
        }
      }
      at = comma + 1;
    }
    const std::string client = client_;
    // A page that comes back to its session is not asked about here, so the limits on new
    // interviews do not keep it out.
    if (!named) {
      switch (registry_.ask(client)) {
        case Admission::Verdict::kAdmit:
          break;
        case Admission::Verdict::kFull:
          // Must come before busy(), since the response takes its keep-alive from this member as
          // it is built.
          keepAlive_ = false;
          return send(busy(req.version()));
        case Admission::Verdict::kTooMany: {
          keepAlive_ = false;
          Response res = plain(http::status::too_many_requests, req.version(),
                               "too many new interviews from one address; try again in a minute\n");
          res.set(http::field::retry_after, "60");
          return send(std::move(res));
        }
      }
    }
    // The limit set in read() still stands on the stream and would cut off a page whose visitor is
    // merely thinking.
    stream_.expires_never();
    // From here on the stream and the slot belong to the page, so neither send() nor read() may be
    // called any more. The callback below does not hold this HttpSession, which therefore ends
    // once the running handler returns.
    auto page = std::make_shared<PageSocket>(std::move(stream_), std::move(slot_),
                                             registry_.config().largestMessage);
    Registry* registry = &registry_;
    // Held weakly, so that a handshake under way does not keep alive a session that ends
    // meanwhile. wasNamed is kept beside it because an expired pointer looks the same as one that
    // never named a session.
    std::weak_ptr<Interview> weakNamed = named;
    const bool wasNamed = named != nullptr;
    page->accept(std::move(req), subprotocol,
                 [registry, page, weakNamed, wasNamed, client](error_code ec) {
                   // Checked before open(), so that neither a failed handshake nor a server that
                   // is stopping begins an interview.
                   if (ec || registry->stopped()) return;
                   std::shared_ptr<Interview> session =
                       wasNamed ? weakNamed.lock() : registry->open(client);
                   if (!session) {
                     // Its places were taken meanwhile, or the interview could not start (the
                     // log says why), or the session named went during the handshake.
                     page->send(wasNamed ? "gone\n" : "end 1\ngone\n");
                     return page->close(websocket::close_code::try_again_later);
                   }
                   session->attach(page);
                 });
  }

  // Shared by the index, the return codes and the WebSocket request. It needs no style sheet or
  // script, so it is complete in one answer.
  Response busy(unsigned version) {
    Response res = response(http::status::service_unavailable, version, "text/html; charset=utf-8",
                            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                            "<title>HOLVENTA questionnaire</title></head><body>\n"
                            "<p>All the questionnaire's places are taken. Please come back in a "
                            "few minutes.</p>\n</body></html>\n");
    res.set(http::field::retry_after, "120");
    res.set(http::field::cache_control, "no-store");
    return res;
  }

  // Every answer of this class is built here, directly or through plain() and busy(), so the
  // protective headers stand on each of them, errors included. A caller adds its own headers
  // afterwards.
  Response response(http::status status, unsigned version, const char* type, std::string body) {
    Response res{status, version};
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
    res.keep_alive(keepAlive_);
    res.body() = std::move(body);
    // Works out Content-Length from the body, so it must follow the line that sets it.
    res.prepare_payload();
    // The answer to HEAD states the length that GET would have and sends no body: for a page of
    // 512 bytes the header says 512. The length is taken before the body is cleared and set again
    // after.
    if (head_) {
      const auto length = res.body().size();
      res.body().clear();
      res.content_length(length);
    }
    return res;
  }

  Response plain(http::status status, unsigned version, const char* text) {
    return response(status, version, "text/plain; charset=utf-8", text);
  }

  void send(Response res) {
    // The write goes on after this function returns, so the handler holds the response until it is
    // done.
    auto shared = std::make_shared<Response>(std::move(res));
    stream_.expires_after(std::chrono::seconds(kRequestSeconds));
    http::async_write(stream_, *shared, [self = shared_from_this(), shared](error_code ec, size_t) {
      // need_eof() is true when the response does not keep the connection alive. Otherwise the
      // next read starts only now, so answers go out in the order of the requests.
      if (ec || shared->need_eof()) return self->shut();
      self->read();
    });
  }

  // The connection ends: holweb's side is shut, and what the client still sends is read and
  // passed over for a moment, so that the answer reaches it before the connection closes (a
  // close with unread bytes resets it).
  void shut() {
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once and not renewed by drain(), so a client that keeps sending holds the connection for
    // two seconds at most.
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }

  void drain() {
    stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](error_code ec, size_t) {
      // The client's own close, an error and the time limit all arrive here. No operation is
      // pending afterwards, so the session is destroyed and its slot goes with it.
      if (ec) return self->stream_.close();
      self->drain();
    });
  }

  // A plain reference, also handed on as a pointer to the handshake's callback: the registry must
  // outlive every connection.
  Registry& registry_;
  beast::tcp_stream stream_;
  std::unique_ptr<ConnectionSlot> slot_;
  std::string peer_, client_;
  bool keepAlive_ = false, head_ = false;
  // Takes the bytes that drain() reads; nothing looks at them.
  std::array<char, 4096> scratch_{};
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void ServeHttp(Registry& registry, tcp::socket socket, std::unique_ptr<ConnectionSlot> slot) {
  // read() is called on the finished object because shared_from_this() needs an owner, which does
  // not exist yet in the constructor. The temporary pointer ends with this statement, and the
  // pending read then keeps the session alive.
  std::make_shared<HttpSession>(registry, std::move(socket), std::move(slot))->read();
}

}  // namespace holventa::web

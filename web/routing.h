// HTTP routing as a function of the request: what holweb answers each request with, decided
// from the request's own facts alone (no state of holweb's). The connection does what it says:
// sends a file of the page, a download, a status, or takes the page's WebSocket.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace holventa::web {

// The page's files, as routes name them.
enum class Asset { kIndex, kStyle, kScript, kDeliveryScript, kFont };

struct RequestFacts {
  std::string_view method;  // "GET"
  std::string_view target;  // "/page.js?x"
  unsigned version = 11;    // 10 or 11 (HTTP/1.0, HTTP/1.1)
  std::optional<std::string_view> host, origin;
  bool upgrade = false;     // a WebSocket upgrade
  // From a proxy of --trusted-proxy, which has matched the host name to its own server's: the
  // Host it passes on is not held to holweb's names (the WebSocket's Origin still is to it).
  bool fromTrustedProxy = false;
};

struct Route {
  // kReturn: a return code in the body, for the session it names (POST /return).
  enum class Kind { kAsset, kDownload, kCells, kReturn, kStatus } kind = Kind::kStatus;
  Asset asset = Asset::kIndex;
  std::string id, what;  // a download: the session's downloads' name, "pages" or "datafile"
  int status = 404;      // kStatus: the status to answer with
};

// The host names pages are served under besides addresses and localhost (--server-name), in
// lower case.
using ServerNames = std::vector<std::string>;

// The longest request target holweb reads (a longer one is 414).
inline constexpr size_t kLongestTarget = 2048;

Route RouteRequest(const RequestFacts& request, const ServerNames& names);

// Whether `host` (a Host header: a name or an address, and maybe a port) names this server: any
// IP address, "localhost", or one of `names`. A page of another site whose name was made to
// point at this machine (DNS rebinding) names its own site.
bool OurHost(std::string_view host, const ServerNames& names);

// Whether a WebSocket's Origin is the page's own: its scheme, host and port as the Host header.
bool SameOrigin(std::optional<std::string_view> origin, std::optional<std::string_view> host);

// The status for a request that could not be read: 414 for a request line too long (the
// parser had not read it whole), 431 for headers too large (it had), 413 for a body too large,
// 400 for anything else malformed.
enum class ReadFault { kHeadTooLarge, kBodyTooLarge, kMalformed };
int StatusForFault(ReadFault fault, bool requestLineRead);

}  // namespace holventa::web

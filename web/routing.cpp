/*
 * Answers a request by a chain of checks in which the first that applies decides: HTTP version,
 * length of the target, host, then the socket, the return code and what GET and HEAD may fetch.
 * The host is judged before the path, so a foreign name gets 421 even for a path that does not
 * exist. Nothing is kept between calls.
 */
#include "web/routing.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace holventa::web {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return out;
}

bool Digits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool Address(const std::string& text, int family) {
  unsigned char bytes[16];
  return inet_pton(family, text.c_str(), bytes) == 1;
}

}  // namespace

bool OurHost(std::string_view host, const ServerNames& names) {
  if (host.empty()) return false;
  std::string name;
  // Brackets set an IPv6 address apart from its port: in "[::1]:8080" the address is "::1" and the
  // rest ":8080".
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && Digits(rest.substr(1)))) return false;
    return Address(std::string(host.substr(1, close - 1)), AF_INET6);
  }
  const size_t colon = host.rfind(':');
  name = Lower(host.substr(0, colon));
  if (colon != std::string_view::npos && !Digits(host.substr(colon + 1))) return false;
  if (name.ends_with('.')) name.pop_back();  // the fully qualified form
  if (name == "localhost" || Address(name, AF_INET)) return true;
  // The host is in lower case by now, so an entry with a capital letter would never match.
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool SameOrigin(std::optional<std::string_view> origin, std::optional<std::string_view> host) {
  if (!origin) return true;  // not a browser
  if (!host) return false;
  const std::string h = Lower(*host), o = Lower(*origin);
  return o == "http://" + h || o == "https://" + h;
}

Route RouteRequest(const RequestFacts& request, const ServerNames& names) {
  const auto status = [](int code) {
    Route r;
    r.status = code;
    return r;
  };
  if (request.version != 10 && request.version != 11) return status(505);
  if (request.target.size() > kLongestTarget) return status(414);
  // A host that is given must be ours unless a trusted proxy passed it on; a missing one is
  // refused for HTTP/1.1 alone.
  if (request.host ? !request.fromTrustedProxy && !OurHost(*request.host, names)
                   : request.version == 11) {
    // HTTP/1.1 names its host; HTTP/1.0 may not.
    return status(request.host ? 421 : 400);
  }
  std::string_view target = request.target;
  // Cut after the length check, which therefore counts the query.
  if (const size_t query = target.find('?'); query != std::string_view::npos) {
    target = target.substr(0, query);
  }
  if (request.upgrade) {
    if (request.method != "GET") return status(400);
    if (target != "/cells" || !SameOrigin(request.origin, request.host)) return status(403);
    Route r;
    r.kind = Route::Kind::kCells;
    return r;
  }
  // Stands before the check for GET and HEAD, which would turn its POST away.
  if (target == "/return") {
    // A code typed in a page of this site's: another site's page has no business sending one
    // for its visitor.
    if (request.method != "POST") return status(405);
    if (!SameOrigin(request.origin, request.host)) return status(403);
    Route r;
    r.kind = Route::Kind::kReturn;
    return r;
  }
  if (request.method != "GET" && request.method != "HEAD") return status(405);
  static constexpr struct {
    std::string_view target;
    Asset asset;
  } kAssets[] = {{"/", Asset::kIndex},         {"/index.html", Asset::kIndex},
                 {"/page.css", Asset::kStyle}, {"/page.js", Asset::kScript},
                 {"/delivery.js", Asset::kDeliveryScript}, {"/DejaVuSansMono.ttf", Asset::kFont}};
  for (const auto& a : kAssets) {
    if (target == a.target) {
      Route r;
      r.kind = Route::Kind::kAsset;
      r.asset = a.asset;
      return r;
    }
  }
  // /download/ID/pages, /download/ID/datafile
  if (target.starts_with("/download/")) {
    // 10 is the length of "/download/". The split is at the first slash: "8081.ab12/pages" gives
    // the id "8081.ab12", while "a/b/pages" would give the kind "b/pages" and so end as 404.
    const std::string_view rest = target.substr(10);
    const size_t slash = rest.find('/');
    if (slash != std::string_view::npos && slash > 0) {
      const std::string_view what = rest.substr(slash + 1);
      if (what == "pages" || what == "datafile") {
        Route r;
        r.kind = Route::Kind::kDownload;
        r.id = rest.substr(0, slash);
        r.what = what;
        return r;
      }
    }
  }
  return status(404);
}

// A malformed request leaves the switch for the 400 at the end, as would a value without a case.
int StatusForFault(ReadFault fault, bool requestLineRead) {
  switch (fault) {
    case ReadFault::kBodyTooLarge:
      return 413;
    case ReadFault::kHeadTooLarge:
      return requestLineRead ? 431 : 414;
    case ReadFault::kMalformed:
      break;
  }
  return 400;
}

}  // namespace holventa::web

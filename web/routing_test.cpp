// The answer to each kind of request, decided from the request alone.
#include "web/routing.h"

#include <gtest/gtest.h>

namespace holventa::web {
namespace {

// The request's method, target, host and origin are views, so the text behind them must outlive
// the row: literals do, and so does a local string of the test. A temporary string written in a
// row would leave its view dangling.
struct Row {
  const char* name;
  RequestFacts request;
  Route::Kind kind;
  int status;  // for kStatus
};

TEST(Routing, EachRequestGetsItsAnswer) {
  // In lower case, as the check of the host needs; the row with capitals passes because the host
  // is lowered, not this name.
  const ServerNames names{"questionnaire.example.org"};
  // One slash and 2048 letters make 2049 characters, the shortest target that is refused.
  const std::string longTarget = "/" + std::string(kLongestTarget, 'a');
  // The requests are filled by position: method, target, version, host, origin, upgrade, trusted
  // proxy. Members left out keep their defaults, and a new field put between these would shift the
  // values after it. Through a trusted proxy lab.example passes as a host, yet the socket is
  // refused, since its origin names elsewhere.example. The path that climbs is still a download
  // because routing only splits off the name ".." and forms no file path from it.
  const Row rows[] = {
      {"the page", {"GET", "/", 11, "127.0.0.1:8080"}, Route::Kind::kAsset, 0},
      {"the page, HEAD", {"HEAD", "/index.html", 11, "127.0.0.1:8080"}, Route::Kind::kAsset, 0},
      {"a query is passed over", {"GET", "/page.js?v=2", 11, "localhost:8080"}, Route::Kind::kAsset, 0},
      {"the server's name, any case", {"GET", "/", 11, "Questionnaire.Example.ORG"}, Route::Kind::kAsset, 0},
      {"the name as fully qualified", {"GET", "/", 11, "questionnaire.example.org."}, Route::Kind::kAsset, 0},
      {"an IPv6 address", {"GET", "/", 11, "[::1]:8080"}, Route::Kind::kAsset, 0},
      {"HTTP/1.0 without a host", {"GET", "/", 10, std::nullopt}, Route::Kind::kAsset, 0},
      {"a download", {"GET", "/download/8081.ab12/pages", 11, "localhost"}, Route::Kind::kDownload, 0},
      {"the socket", {"GET", "/cells", 11, "localhost:1", "http://localhost:1", true}, Route::Kind::kCells, 0},
      {"the socket, not from a browser", {"GET", "/cells", 11, "localhost:1", std::nullopt, true}, Route::Kind::kCells, 0},
      {"another site's page's socket", {"GET", "/cells", 11, "localhost:1", "http://elsewhere.example", true}, Route::Kind::kStatus, 403},
      {"another port's page's socket", {"GET", "/cells", 11, "localhost:1", "http://localhost:2", true}, Route::Kind::kStatus, 403},
      {"a socket elsewhere", {"GET", "/", 11, "localhost", std::nullopt, true}, Route::Kind::kStatus, 403},
      {"a socket by POST", {"POST", "/cells", 11, "localhost", std::nullopt, true}, Route::Kind::kStatus, 400},
      {"a name pointed at this machine (DNS rebinding)", {"GET", "/", 11, "attacker.example:8080"}, Route::Kind::kStatus, 421},
      {"a look-alike name", {"GET", "/", 11, "127.0.0.1.example"}, Route::Kind::kStatus, 421},
      {"a port that is no number", {"GET", "/", 11, "localhost:80x"}, Route::Kind::kStatus, 421},
      {"HTTP/1.1 without a host", {"GET", "/", 11, std::nullopt}, Route::Kind::kStatus, 400},
      {"any name through a trusted proxy", {"GET", "/", 11, "lab.example", std::nullopt, false, true},
       Route::Kind::kAsset, 0},
      {"another site's page's socket through a trusted proxy",
       {"GET", "/cells", 11, "lab.example", "https://elsewhere.example", true, true},
       Route::Kind::kStatus, 403},
      {"HTTP/2.0", {"GET", "/", 20, "localhost"}, Route::Kind::kStatus, 505},
      {"HTTP/0.9", {"GET", "/", 9, "localhost"}, Route::Kind::kStatus, 505},
      {"a target too long", {"GET", longTarget, 11, "localhost"}, Route::Kind::kStatus, 414},
      {"POST", {"POST", "/", 11, "localhost"}, Route::Kind::kStatus, 405},
      {"a return code", {"POST", "/return", 11, "localhost:1", "http://localhost:1"}, Route::Kind::kReturn, 0},
      {"a return code, not from a browser", {"POST", "/return?x", 11, "localhost"}, Route::Kind::kReturn, 0},
      {"a return code from another site's page", {"POST", "/return", 11, "localhost:1", "https://elsewhere.example"},
       Route::Kind::kStatus, 403},
      {"a return code by GET", {"GET", "/return", 11, "localhost"}, Route::Kind::kStatus, 405},
      {"a return code for another site's name", {"POST", "/return", 11, "attacker.example"}, Route::Kind::kStatus, 421},
      {"nothing there", {"GET", "/etc/passwd", 11, "localhost"}, Route::Kind::kStatus, 404},
      {"a download of no kind", {"GET", "/download/ab/journal", 11, "localhost"}, Route::Kind::kStatus, 404},
      {"a download without a name", {"GET", "/download//pages", 11, "localhost"}, Route::Kind::kStatus, 404},
      {"a path that climbs", {"GET", "/download/../pages", 11, "localhost"}, Route::Kind::kDownload, 0},
  };
  for (const Row& row : rows) {
    // Names the row in a failure, as all rows share the checks below.
    SCOPED_TRACE(row.name);
    const Route route = RouteRequest(row.request, names);
    EXPECT_EQ(route.kind, row.kind);
    // Other kinds leave the route's status at its default of 404 while their rows say 0, so
    // comparing them would fail.
    if (row.kind == Route::Kind::kStatus) {
      EXPECT_EQ(route.status, row.status);
    }
  }
  // A download names its session and what, and nothing else reaches a file.
  const Route d = RouteRequest({"GET", "/download/8081.ab12/datafile?x", 11, "localhost"}, names);
  // The id runs up to the first slash after "/download/"; the dot belongs to it.
  EXPECT_EQ(d.id, "8081.ab12");
  // The query must be gone by now, or the kind would be "datafile?x" and the route a 404.
  EXPECT_EQ(d.what, "datafile");
}

// kHeadTooLarge stands in two rows because its status depends on whether the request line was
// read; the malformed rows give 400 with the flag either way.
TEST(Routing, AFaultOfTheRequestIsItsStatus) {
  const struct {
    const char* name;
    ReadFault fault;
    bool requestLineRead;
    int status;
  } rows[] = {
      {"a request line too long", ReadFault::kHeadTooLarge, false, 414},
      {"headers too large", ReadFault::kHeadTooLarge, true, 431},
      {"a body too large", ReadFault::kBodyTooLarge, true, 413},
      {"not HTTP", ReadFault::kMalformed, false, 400},
      {"a malformed header", ReadFault::kMalformed, true, 400},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(StatusForFault(row.fault, row.requestLineRead), row.status);
  }
}

}  // namespace
}  // namespace holventa::web

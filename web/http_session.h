// One HTTP connection: requests read within limits and a deadline, answered as the routing
// says (the page's files, the downloads, a status), and the request that opens the page's
// WebSocket handed on to the registry's session.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "web/connections.h"

namespace holventa::web {

class Registry;

// How long a client has for a request's head (and a kept-alive connection waits for the next).
inline constexpr int kRequestSeconds = 10;

// Starts reading requests on `socket` from `peer` (its address); `slot` is held until it ends.
void ServeHttp(Registry& registry, boost::asio::ip::tcp::socket socket,
               std::unique_ptr<ConnectionSlot> slot);

}  // namespace holventa::web

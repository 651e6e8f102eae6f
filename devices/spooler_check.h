// The print spooler asked, before the program starts, whether a `cups` or `cups:QUEUE` target can
// print: a spooler that cannot be reached, a queue it does not have and a default destination
// it does not have can never become ready in this run; a stopped queue, one that refuses jobs and
// a spooler that is slow to answer may. Opens a connection of its own, asks one request (the
// queue's state, or the default destination's name and state) and closes it; no job is made. The
// printer does not take the connection over: the interview lies between, and cupsd closes a
// connection left idle (after 15 minutes, by default).
#pragma once

#include <chrono>
#include <string>

#include "devices/readiness.h"

namespace holventa {

// `queue`: empty for the default destination; `server`: empty for the one libcups finds. Each
// step (the connection, each request) may take `limit`; one that takes longer is a spooler that
// does not answer (not ready), not one that cannot be reached.
Readiness CheckSpoolerQueue(const std::string& queue, const std::string& server = "",
                            std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace holventa

#include "devices/spooler_check.h"

#include <cups/cups.h>

#include <memory>

#include "devices/spooler_printer.h"

namespace holventa {
namespace {

using State = Readiness::State;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// A step that ran out of time says so; one that ended sooner, what libcups says of it.
Readiness NotAnswering(const std::string& host, std::chrono::steady_clock::time_point start,
                       std::chrono::milliseconds limit) {
  std::string why = "the print spooler at " + host + " does not answer";
  if (std::chrono::steady_clock::now() - start < limit) {
    why += std::string(" (") + cupsLastErrorString() + ")";
  }
  return {State::kNotReady, why, ""};
}

}  // namespace

Readiness CheckSpoolerQueue(const std::string& queue, const std::string& server,
                            std::chrono::milliseconds limit) {
  const std::string host = server.empty() ? cupsServer() : server;
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<http_t, HttpClose> http(
      httpConnect2(host.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                   static_cast<int>(limit.count()), nullptr));
  if (!http) {
    // A spooler that refuses the connection, or is not there, answers at once; one whose
    // connection waits for the whole time is busy or far away, and may still answer later.
    if (std::chrono::steady_clock::now() - start < limit) {
      return {State::kNever, "the print spooler cannot be reached at " + host,
              "lpstat -r says whether it runs"};
    }
    return NotAnswering(host, start, limit);
  }
  httpSetTimeout(http.get(), std::chrono::duration<double>(limit).count(), nullptr, nullptr);

  // One request: the queue's state, or the default destination's name and state.
  ipp_t* request = NewQueueStateRequest(queue);
  const auto asked = std::chrono::steady_clock::now();
  const std::unique_ptr<ipp_t, IppDelete> response(cupsDoRequest(http.get(), request, "/"));
  if (response && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND) {
    if (queue.empty()) {
      return {State::kNever, "the print spooler has no default destination",
              "lpstat -p lists the queues; name one as cups:QUEUE"};
    }
    return {State::kNever, "the print spooler has no queue " + queue, "lpstat -p lists the queues"};
  }
  // Any other refusal (a password asked, a spooler in trouble) may pass: the printer message
  // shows it when the report prints.
  if (!response) return NotAnswering(host, asked, limit);
  // The answer's own status, as the printer takes it (libcups' last error may be its own).
  if (!IppSucceeded(ippGetStatusCode(response.get()))) {
    return {State::kNotReady,
            "the print spooler refuses to tell of the queue " +
                (queue.empty() ? std::string("(default)") : queue) + " (" +
                IppRefusal(response.get()) + ")",
            ""};
  }
  std::string name = queue;
  ipp_attribute_t* named = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
  if (name.empty() && named != nullptr) name = ippGetString(named, 0, nullptr);
  if (name.empty()) {
    return {State::kNever, "the print spooler has no default destination",
            "lpstat -p lists the queues; name one as cups:QUEUE"};
  }
  ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
  if (state != nullptr && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    return {State::kNotReady, "the queue " + name + " is stopped",
            "cupsenable " + name + " starts it"};
  }
  ipp_attribute_t* accepting =
      ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  if (accepting != nullptr && ippGetBoolean(accepting, 0) == 0) {
    return {State::kNotReady, "the queue " + name + " does not accept jobs",
            "cupsaccept " + name + " opens it"};
  }
  return {State::kReady, queue.empty() ? "ready, on the default destination " + name : "ready", ""};
}

}  // namespace holventa

// A relay of the tests' own between a client of the print spooler and the tests' private cupsd
// (testing/private_spooler.h) that breaks one request of the test's choice, once: the `nth`
// request with IPP operation `operation`, counted over every connection. It reads the HTTP of
// both ways (headers, a Content-Length or chunked body, the IPP attributes at its start), so it
// knows where each request begins and ends and which operation it is.
//
//   kCut    the request is cut part-way: a document after 16 of its bytes, a request without one
//           just before its end-of-attributes tag; both connections are closed. The spooler
//           never gets it whole.
//   kStall  the request reaches the spooler whole; its answer is never passed on, and the
//           connection stays open until the client gives up.
//   kDrop   the request reaches the spooler whole; its answer is swallowed and both connections
//           are closed (the answer lost).
//   kRefuse the request reaches the spooler whole and its answer is passed on, but with the IPP
//           status `refusal` in place of the spooler's (client-error-not-possible unless told):
//           the spooler refuses it, as far as the client can tell. The connection goes on.
// Interim answers (100 Continue) always pass. Every other request passes untouched; a proxy made
// without a fault passes every request, and tells what came and over how many connections.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "testing/test_files.h"

namespace holventa {

class SpoolerProxy {
 public:
  enum class Fault { kCut, kStall, kDrop, kRefuse };

  // Listens on a socket of its own (server()) and relays to the spooler's socket `spooler`.
  SpoolerProxy(std::string spooler, int operation, int nth, Fault fault, int refusal = 0x0404);
  // Breaks nothing.
  explicit SpoolerProxy(std::string spooler)
      : SpoolerProxy(std::move(spooler), 0, 0, Fault::kCut) {}
  ~SpoolerProxy();
  SpoolerProxy(const SpoolerProxy&) = delete;
  SpoolerProxy& operator=(const SpoolerProxy&) = delete;

  // The proxy's socket, for CUPS_SERVER; empty when it could not listen.
  const std::string& server() const { return socket_; }
  // The chosen request was broken: cut, or its answer held back, dropped or made a refusal.
  bool broke() const { return broke_; }
  // The operations of the requests that came, in order ("0x000b 0x0005 ...").
  std::string operations() const;
  // The connections the client made to the proxy.
  int connections() const { return connections_; }

 private:
  struct Link;
  void run();
  void refuse(Link& l);

  std::string spooler_;
  int operation_, nth_;
  Fault fault_;
  int refusal_;
  TempFolder folder_;
  std::string socket_;
  int listener_ = -1, wake_[2] = {-1, -1};
  std::atomic<bool> broke_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::string operations_;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace holventa

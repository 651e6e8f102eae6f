// The session registry: every session of this holweb by its downloads' name, who may start a
// new one (the places and the limits for one address), who may take one back by its return code
// (the wrong codes one address may give), the sessions a holweb before this one left in the
// sessions' folder, and the tests' clock.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "web/admission.h"
#include "web/folder_watch.h"
#include "web/server_config.h"

namespace holventa::web {

class Interview;
class Outbox;

class Registry {
 public:
  // The wrong return codes one address may give at once, and a minute after that.
  static constexpr int kWrongCodes = 10;
  static constexpr int kWrongCodesAMinute = 1;

  struct TakeBack {
    // kTaken: `token` names the session now; kUnknown: no interview has that code; kTooMany:
    // the address gave too many wrong codes; kFull: the interview is away and every place taken.
    enum class Verdict { kTaken, kUnknown, kTooMany, kFull } verdict = Verdict::kUnknown;
    std::string token;
  };

  Registry(boost::asio::io_context& io, ServerConfig config);
  ~Registry();

  const ServerConfig& config() const { return config_; }
  boost::asio::io_context& io() { return io_; }
  // What tells the sessions when their folders may hold new downloads.
  FolderWatch& folderWatch() { return folderWatch_; }
  // With --deliver: the orders not yet in the laboratory's store (web/delivery.h); else null.
  const std::shared_ptr<Outbox>& outbox() const { return outbox_; }

  std::shared_ptr<Interview> byId(const std::string& id) const;
  // The session whose token a page holds, if it stands.
  std::shared_ptr<Interview> byToken(std::string_view token) const;

  // Whether a page from `address` may start a new interview now (a refusal is logged).
  Admission::Verdict ask(const std::string& address);
  // A new interview for a page from `address` whose handshake succeeded: nothing when the
  // places were taken meanwhile, or it could not start.
  std::shared_ptr<Interview> open(const std::string& address);
  void remove(const std::string& id);
  // The sessions that hold a place (their holquest has not ended).
  size_t holdingPlaces() const;
  // A child ended: its session is told.
  void reaped(pid_t pid, int status);
  // A visitor at `address` typed `code` to take an interview back.
  TakeBack takeBack(const std::string& address, std::string_view code);

  // The sessions a holweb before this one left in the sessions' folder: the interviews that
  // were running, within the idle time, are resumed from their journals; those that had ended
  // are offered again for the rest of the time to keep them; every other folder is removed.
  // The orders it left in the outbox are tried again, first.
  void takeUpKept();
  // With the tests' clock (--test-clock=FILE), its file is read again and again: each change
  // moves the wall clock and every session counts its time again.
  void watchTestClock();
  // Ends every session; with `keepSessions` their folders stay for a holweb started again.
  // The orders not yet delivered stay in the outbox, whichever.
  void stop(bool keepSessions);
  bool stopped() const { return stopped_; }

 private:
  boost::asio::io_context& io_;
  ServerConfig config_;
  Admission admission_;
  AddressAllowance wrongCodes_;
  boost::asio::steady_timer testClock_;
  std::int64_t clockShift_ = 0;
  FolderWatch folderWatch_;
  std::map<std::string, std::shared_ptr<Interview>> sessions_;
  std::shared_ptr<Outbox> outbox_;
  bool stopped_ = false;
  bool full_ = false;  // the places were all taken when last asked (logged once)
  std::chrono::steady_clock::time_point lastTooMany_{};
  size_t tooMany_ = 0;  // refusals for one address's limit not logged yet
  std::chrono::steady_clock::time_point lastWrongCodes_{};
  size_t wrongCodesRefused_ = 0;  // the same for wrong return codes
};

}  // namespace holventa::web

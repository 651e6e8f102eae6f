// Delivery of an order to the laboratory's store (--deliver=STORE), only with the visitor's
// consent. When the interview's data file is written, the page is shown, beside the screen,
// what would be sent: each field of the data file with its name, the question it answers, its
// value and a menu code's meaning (`offer`). Only on the visitor's explicit yes (`deliver yes`
// from the page) are the data file, the printed pages so far, the time and the consent put into
// the store, in one transaction, and the page told the reference to quote on the order letter
// (`delivered REF`). A no (`deliver no`) keeps nothing beyond what holweb keeps anyway. A store
// that cannot be reached is said to the page and tried again, later and later, while the
// session lasts; the store knows a data file by its bytes, so nothing is stored twice, however
// often a yes is tried or sent.
//
// The store is used on a thread of the delivery's own: a PostgreSQL server far away, or an
// SQLite file another program holds, never stops the other visitors' interviews.
//
// The protocol's lines, holweb to page:
//   offer JSON            what would be sent: [{"line":5,"name":"fullName","question":"...",
//                         "value":"...","meaning":"..."}, ...]
//   delivery sending      the yes is being stored
//   delivered REF         stored: the reference to quote
//   undelivered SECONDS   the store could not be reached; tried again in SECONDS
//   declined              the visitor said no: nothing was sent
// and page to holweb: `deliver yes`, `deliver no`.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace holventa::web {

// The `offer` line (with its line end) for a data file; empty when the bytes are no good data
// file (nothing is offered that the laboratory could not read).
std::string OfferLine(std::string_view dataFile);

// The consent as the store keeps it: what the visitor agreed to, when, and through which holweb.
std::string ConsentText(std::string_view whenUtc, std::string_view instance);

// Opens the store once, as holweb starts: false with `why` (one line) when it cannot be used.
bool CheckDeliveryStore(const std::string& store, std::string& why);

class Delivery : public std::enable_shared_from_this<Delivery> {
 public:
  // `tell` sends a line to the page that speaks for the visitor now, if any.
  // `session` names the session in the log.
  Delivery(boost::asio::any_io_executor executor, std::string session, std::string store,
           std::string instance, std::function<void(const std::string&)> tell);
  ~Delivery();

  // The data file as it stands now: offered to the page while nothing is decided (again when it
  // was written anew after a disk error). The printed pages go with a yes as they stand then.
  void dataFile(const std::string& bytes);
  void pages(const std::string& bytes) { pages_ = bytes; }
  // A line from the page: true when it was the delivery's (`deliver yes`, `deliver no`).
  bool fromPage(std::string_view line);
  // The lines that tell a page that comes back where the delivery stands.
  std::string notices() const;

 private:
  enum class State { kNone, kOffered, kDeclined, kSending, kWaiting, kDelivered };
  void send();
  void sent(long long id, const std::string& failure);

  boost::asio::any_io_executor executor_;
  std::string session_, store_, instance_;
  std::function<void(const std::string&)> tell_;
  State state_ = State::kNone;
  std::string dataFile_, pages_, offer_, consent_;
  long long reference_ = 0;
  int tries_ = 0;
  int waitSeconds_ = 0;
  boost::asio::steady_timer retry_;
};

}  // namespace holventa::web

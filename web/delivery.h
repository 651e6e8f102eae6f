// Delivery of an order to the laboratory's store (--deliver=STORE), only with the visitor's
// consent. When the interview's data file is written, the page is shown, beside the screen,
// what would be sent: each field of the data file with its name, the question it answers, its
// value and a menu code's meaning (`offer`). Only on the visitor's explicit yes (`deliver yes`
// from the page) are the data file, the printed pages so far, the time and the consent put into
// the store, in one transaction, and the page told the reference to quote on the order letter
// (`delivered REF`). A no (`deliver no`) keeps nothing beyond what holweb keeps anyway.
//
// From the moment of the yes the order is a file of holweb's outbox (--outbox, by default
// `outbox` in the sessions' folder; 0700, this holweb's alone; the file 0600, written whole by a
// rename), until the store holds it: a store
// that cannot be reached is said to the page and tried again, later and later, however long it
// takes, after the session has ended and in the holweb started next on the same folder, which
// takes up what is left there. The store knows a data file by its bytes, so nothing is stored
// twice, however often a yes is tried or sent (a try whose answer never came is made again).
//
// The store is used on one thread of the outbox's own, joined when holweb stops: a PostgreSQL
// server far away, or an SQLite file another program holds, never stops the other visitors'
// interviews.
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

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"

namespace holventa::web {

// The `offer` line (with its line end) for a data file; empty when the bytes are no good data
// file (nothing is offered that the laboratory could not read).
std::string OfferLine(std::string_view dataFile);

// The consent as the store keeps it: what the visitor agreed to, when, and through which holweb.
std::string ConsentText(std::string_view whenUtc, std::string_view instance);

// Opens the store once, as holweb starts: false with `why` (one line) when it cannot be used.
bool CheckDeliveryStore(const std::string& store, std::string& why);

// An order as its file in the outbox holds it.
struct Order {
  std::string session;          // the session's name, for the log
  std::int64_t consented = 0;   // the wall clock's second of the yes
  Arrival arrival;              // what goes into the store
};
// The file's bytes, and the order they hold: nothing unless they are one order, whole.
std::string FormatOrder(const Order& order);
std::optional<Order> ParseOrder(std::string_view bytes);

class Delivery;
class StoreWorker;

// Every order this holweb holds until the store does: its file, its tries, and the delivery of
// the session that gave it, while that stands.
class Outbox : public std::enable_shared_from_this<Outbox> {
 public:
  // `folder` was taken as holweb started (TakeOwnFolder): made, its user's alone, locked.
  Outbox(boost::asio::io_context& io, std::string store, std::filesystem::path folder);
  ~Outbox();

  // The orders a holweb before this one left in the folder: each is tried at once.
  void takeUp();
  // The visitor of `session` said yes: the order is kept, and tried at once. `who` is told how
  // it goes.
  void consented(const std::string& session, Arrival arrival, std::weak_ptr<Delivery> who);
  // An order of `session` that waits in the outbox (a session a holweb before left), if there
  // is one: its data file and how it stands. `who` is told how it goes from now on.
  struct Waiting {
    std::string dataFile;
    bool trying = false;
    int waitSeconds = 0;
  };
  std::optional<Waiting> watch(const std::string& session, std::weak_ptr<Delivery> who);
  // holweb stops: no try is begun any more; one the store is answering is let finish. What is
  // not delivered stays in the folder for the holweb started next.
  void stop();

 private:
  struct Held {
    std::string file;  // its name in the folder ("" when it could not be written there)
    std::shared_ptr<const Arrival> inMemory;  // the order itself, when it could not be written
    std::string dataFile;                     // for a session's delivery that asks again
    std::int64_t consented = 0;               // the wall clock's second of the yes
    int tries = 0;                            // by this holweb
    unsigned round = 0;                       // which try the retry timer waits after
    bool trying = false;
    int waitSeconds = 0;
    std::unique_ptr<boost::asio::steady_timer> retry;
    std::weak_ptr<Delivery> who;
  };
  // How long after a failed try the next one comes: longer each time, at most a minute.
  static int WaitAfter(int tries);
  void startWorker();
  void tryNow(const std::string& session);
  // What the store answered, on holweb's thread.
  void answered();
  void answer(const std::string& session, long long id, const std::string& failure, bool broken);

  boost::asio::io_context& io_;
  std::string store_;
  std::filesystem::path folder_;
  bool stopped_ = false;
  std::map<std::string, Held> orders_;  // by session
  std::unique_ptr<StoreWorker> worker_;
};

class Delivery : public std::enable_shared_from_this<Delivery> {
 public:
  // `tell` sends a line to the page that speaks for the visitor now, if any. `session` names
  // the session in the log and its order in the outbox (which may hold it already, from a
  // holweb before).
  static std::shared_ptr<Delivery> Make(std::shared_ptr<Outbox> outbox, std::string session,
                                        std::string instance,
                                        std::function<void(const std::string&)> tell);
  Delivery(std::shared_ptr<Outbox> outbox, std::string session, std::string instance,
           std::function<void(const std::string&)> tell);

  // The data file as it stands now: offered to the page while nothing is decided (again when it
  // was written anew after a disk error). The printed pages go with a yes as they stand then.
  void dataFile(const std::string& bytes);
  void pages(const std::string& bytes) { pages_ = bytes; }
  // A line from the page: true when it was the delivery's (`deliver yes`, `deliver no`).
  bool fromPage(std::string_view line);
  // The lines that tell a page that comes back where the delivery stands.
  std::string notices() const;

 private:
  friend class Outbox;
  enum class State { kNone, kOffered, kDeclined, kSending, kWaiting, kDelivered };
  // What the outbox says of the order.
  void sending();
  void waiting(int seconds);
  void delivered(long long id);

  std::shared_ptr<Outbox> outbox_;
  std::string session_, instance_;
  std::function<void(const std::string&)> tell_;
  State state_ = State::kNone;
  std::string dataFile_, pages_, offer_;
  long long reference_ = 0;
  int waitSeconds_ = 0;
};

}  // namespace holventa::web

// The laboratory's store: every data file received, by mail on a disk (hollab import) or as an
// order from holweb with the visitor's consent (its printed pages beside it), each once. One
// interface over two databases: SQLite, one file of the user's alone (0600), the default; and
// PostgreSQL (--store=postgresql://...), for a laboratory whose holweb instances run on several
// machines. One schema with a version, the same in both; every change is one transaction, so an
// import or a delivery is in the store whole or not at all, and the same data file (the same
// bytes) is never stored twice, whoever brings it and however often. A store of another schema,
// or of a newer version than this build knows, is refused when it is opened.
//
// Nothing here logs: what is stored is health data. Errors say what failed, never what a field
// holds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace holventa {

// The store cannot be opened or used; what() is one line for the user.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The version of the schema this build writes and reads.
inline constexpr int kStoreSchemaVersion = 1;

enum class Origin { kDisk, kWeb };

// A data file to put into the store.
struct Arrival {
  Origin origin = Origin::kDisk;
  std::string source;   // the file's name as received (disk), the holweb instance (web)
  std::string data;     // the data file's bytes
  std::string pages;    // the printed pages (PDF) of a web order; empty for a disk
  std::string consent;  // a web order's consent: what was agreed and when; empty for a disk
};

struct StoredFile {
  long long id = 0;
  std::string received;  // UTC, "2024-05-01T12:00:00Z"
  Origin origin = Origin::kDisk;
  std::string source, data, pages, consent;
};

struct Added {
  long long id = 0;
  bool already = false;  // the same bytes were there: nothing was added
};

class Store {
 public:
  virtual ~Store() = default;

  // `where` is a file (SQLite; made 0600 when missing) or a postgresql:// (postgres://) URI.
  // `patience`: how many seconds a call may wait for the database (to connect, for a lock, for
  // a statement) before it fails; 0 is the store's own (SQLite waits a minute for a lock,
  // PostgreSQL as long as it takes). A URI's own connect_timeout or options stand.
  static std::unique_ptr<Store> Open(const std::string& where, int patience = 0);

  // Adds the file in one transaction, unless the same bytes are there already.
  virtual Added add(const Arrival& a) = 0;
  // The file stored under `id`, pages and consent included.
  virtual std::optional<StoredFile> get(long long id) = 0;
  // Removes the file under `id` with everything kept beside it; false when there was none.
  virtual bool erase(long long id) = 0;
  // Each file in the order of its id, one at a time (nothing of the others held): without its
  // pages unless asked.
  virtual void forEach(const std::function<void(const StoredFile&)>& each,
                       bool withPages = false) = 0;
};

const char* OriginName(Origin o);

// Now, UTC, as "2024-05-01T12:00:00Z": when the store received a file, and when a visitor
// consented to send one.
std::string NowUtc();

}  // namespace holventa

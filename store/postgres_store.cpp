// The store in a PostgreSQL database (Debian's libpq), for a laboratory whose holweb instances
// run on several machines and deliver into one store at once. The URI names the database and
// the role the store's tables belong to; nothing of it is ever said back (it may hold a
// password), only the database's name. The schema is made once, under an advisory lock, however
// many instances open a new store at the same moment.
#include <libpq-fe.h>

#include <memory>
#include <string_view>
#include <vector>

#include "store/store_parts.h"

namespace holventa {
namespace {

// The advisory lock that makes the schema once: "HOLVENTA" in ASCII.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(5210637486577157953)";

// A result, cleared when it goes.
class Result {
 public:
  explicit Result(PGresult* raw) : p_(raw, PQclear) {}
  PGresult* get() const { return p_.get(); }
  int rows() const { return PQntuples(get()); }
  std::string at(int row, int col) const {
    if (PQgetisnull(get(), row, col)) return {};
    return std::string(PQgetvalue(get(), row, col),
                       static_cast<size_t>(PQgetlength(get(), row, col)));
  }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> p_;
};

std::string FirstLine(const char* message) {
  std::string m = message != nullptr ? message : "";
  if (const size_t end = m.find('\n'); end != std::string::npos) m.erase(end);
  return m.empty() ? "the server did not answer" : m;
}

void Quiet(void*, const char*) {}

class PostgresStore final : public Store {
 public:
  PostgresStore(PGconn* c, std::string where) : c_(c), where_(std::move(where)) {}
  ~PostgresStore() override { PQfinish(c_); }

  // Runs `sql` with text and binary parameters; every result column comes in binary form (a
  // bytea as its bytes, a text as its text).
  Result run(const char* sql, const std::vector<std::string_view>& params = {},
             const std::vector<int>& binary = {}) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (size_t i = 0; i < params.size(); ++i) {
      values.push_back(params[i].data());
      lengths.push_back(static_cast<int>(params[i].size()));
      formats.push_back(i < binary.size() ? binary[i] : 0);
    }
    // A text parameter is read up to its NUL: each is a std::string's data, or a literal.
    Result r(PQexecParams(c_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                          lengths.data(), formats.data(), 1));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(r.get());
    return r;
  }

  [[noreturn]] void fail(const PGresult* r = nullptr) {
    if (PQstatus(c_) != CONNECTION_OK) {
      throw StoreError(where_ + ": the connection was lost: " + FirstLine(PQerrorMessage(c_)));
    }
    throw StoreError(where_ + ": " +
                     FirstLine(r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(c_)));
  }

  template <typename Work>
  auto transaction(Work work) {
    run("BEGIN");
    try {
      auto result = work();
      run("COMMIT");
      return result;
    } catch (...) {
      if (PQstatus(c_) == CONNECTION_OK) PQclear(PQexec(c_, "ROLLBACK"));
      throw;
    }
  }

  void prepare() {
    transaction([&] {
      run(kSchemaLock);
      const Result there = run("SELECT to_regclass('holventa_store') IS NOT NULL");
      if (there.at(0, 0) != std::string(1, '\1')) {
        for (std::string_view sql : SchemaStatements(Dialect::kPostgres)) {
          run(std::string(sql).c_str());
        }
        return 0;
      }
      std::string schema, version;
      const Result meta = run("SELECT key, value FROM holventa_store");
      for (int i = 0; i < meta.rows(); ++i) {
        if (meta.at(i, 0) == "schema") schema = meta.at(i, 1);
        if (meta.at(i, 0) == "version") version = meta.at(i, 1);
      }
      CheckSchema(where_, schema, version);
      return 0;
    });
  }

  Added add(const Arrival& a) override {
    const std::string digest = DigestOf(a.data), received = NowUtc();
    const std::string origin = OriginName(a.origin), source = SafeText(a.source),
                      consent = SafeText(a.consent);
    return transaction([&] {
      const Result inserted =
          run("INSERT INTO holventa_files (digest, received, origin, source, data, pages, consent) "
              "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (digest) DO NOTHING RETURNING "
              "id::text",
              {digest, received, origin, source, a.data, a.pages, consent}, {0, 0, 0, 0, 1, 1, 0});
      if (inserted.rows() == 1) return Added{std::stoll(inserted.at(0, 0)), false};
      const Result found = run("SELECT id::text FROM holventa_files WHERE digest = $1", {digest});
      if (found.rows() != 1) throw StoreError(where_ + ": a stored file could not be found again");
      return Added{std::stoll(found.at(0, 0)), true};
    });
  }

  std::optional<StoredFile> get(long long id) override {
    const std::string key = std::to_string(id);
    const Result r =
        run("SELECT id::text, received, origin, source, data, pages, consent FROM holventa_files "
            "WHERE id = $1::bigint",
            {key});
    if (r.rows() == 0) return std::nullopt;
    return Row(r.get(), 0, true);
  }

  bool erase(long long id) override {
    const std::string key = std::to_string(id);
    const bool gone = transaction([&] {
      const Result r = run("DELETE FROM holventa_files WHERE id = $1::bigint RETURNING 1", {key});
      return r.rows() > 0;
    });
    // The dead row's space is made free for new rows at once, not at autovacuum's next round.
    if (gone) PQclear(PQexec(c_, "VACUUM holventa_files"));
    return gone;
  }

  // One row at a time off the connection (single-row mode): the export's memory does not grow
  // with the store.
  void forEach(const std::function<void(const StoredFile&)>& each, bool withPages) override {
    const char* sql = withPages ? "SELECT id::text, received, origin, source, data, pages, consent "
                                  "FROM holventa_files ORDER BY id"
                                : "SELECT id::text, received, origin, source, data, NULL, consent "
                                  "FROM holventa_files ORDER BY id";
    if (!PQsendQueryParams(c_, sql, 0, nullptr, nullptr, nullptr, nullptr, 1) ||
        !PQsetSingleRowMode(c_)) {
      fail();
    }
    std::string failure;
    bool stopped = false;
    try {
      while (PGresult* raw = PQgetResult(c_)) {
        const Result r(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (stopped) continue;  // the rest of the answer, read off the connection
        if (status == PGRES_SINGLE_TUPLE) {
          each(Row(raw, 0, withPages));
        } else if (status != PGRES_TUPLES_OK) {
          failure = FirstLine(PQresultErrorMessage(raw));
          stopped = true;
        }
      }
    } catch (...) {
      // What the callback threw: the connection is read to its end for the next statement.
      PQrequestCancel(c_);
      while (PGresult* raw = PQgetResult(c_)) PQclear(raw);
      throw;
    }
    if (stopped) throw StoreError(where_ + ": " + failure);
  }

 private:
  static StoredFile Row(const PGresult* r, int row, bool withPages) {
    auto at = [&](int col) {
      if (PQgetisnull(r, row, col)) return std::string();
      return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
    };
    StoredFile f;
    f.id = std::stoll(at(0));
    f.received = at(1);
    f.origin = at(2) == "web" ? Origin::kWeb : Origin::kDisk;
    f.source = at(3);
    f.data = at(4);
    if (withPages) f.pages = at(5);
    f.consent = at(6);
    return f;
  }

  PGconn* c_;
  std::string where_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& uri, int patience) {
  // The patience first, the URI after it: what the URI says of its own comes later and stands.
  const std::string seconds = std::to_string(patience);
  const std::string milliseconds = "-c statement_timeout=" + std::to_string(patience * 1000);
  const char* keys[] = {"connect_timeout", "options", "dbname", nullptr};
  const char* values[] = {seconds.c_str(), milliseconds.c_str(), uri.c_str(), nullptr};
  const int first = patience > 0 ? 0 : 2;
  PGconn* c = PQconnectdbParams(keys + first, values + first, 1);
  if (c == nullptr) throw StoreError("PostgreSQL store: out of memory");
  const char* db = PQdb(c);
  const std::string where =
      std::string("PostgreSQL store") + (db != nullptr && *db ? std::string(" ") + db : "");
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string why = FirstLine(PQerrorMessage(c));
    PQfinish(c);
    throw StoreError(where + ": cannot be reached: " + why);
  }
  PQsetNoticeProcessor(c, Quiet, nullptr);
  PQsetClientEncoding(c, "UTF8");
  auto store = std::make_unique<PostgresStore>(c, where);
  store->prepare();
  return store;
}

}  // namespace holventa

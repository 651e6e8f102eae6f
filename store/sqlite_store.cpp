// The store in one SQLite file (Debian's libsqlite3). The file is the user's alone: made 0600
// when missing, never through a symbolic link, and refused when others may read it (SQLite's
// journal beside it takes the same mode). Deleted content is overwritten with zeros
// (secure_delete), so an erased data file does not stay in the file's free pages.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "store/store_parts.h"

namespace holventa {
namespace {

// One prepared statement, finalized with the object. When preparing fails the constructor throws
// and no destructor runs, but SQLite has then left s_ null, so nothing leaks. where_ is a
// reference: the string given must outlive the statement. Parameters count from 1, columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql, const std::string& where) : db_(db), where_(where) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s_, nullptr) !=
        SQLITE_OK) {
      Fail();
    }
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& text(int i, std::string_view t) {
    // SQLITE_TRANSIENT has SQLite copy the bytes now, so a temporary such as NowUtc()'s result may
    // be gone by the time step() runs.
    sqlite3_bind_text(s_, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& blob(int i, std::string_view b) {
    // An empty view may hold a null pointer, and binding that as a blob gives NULL, which the NOT
    // NULL data column refuses. A zero-length blob is a value, so an empty file can be stored.
    if (b.empty()) {
      sqlite3_bind_zeroblob(s_, i, 0);
    } else {
      sqlite3_bind_blob(s_, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    return *this;
  }
  Statement& integer(int i, long long v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  // True while a row stands; false at the end.
  bool step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail();
  }
  std::string column(int i) const {
    // SQLite returns a null pointer for NULL and for a zero-length blob alike, so both come back
    // as an empty string. The length, asked after the value, lets zero bytes inside it through.
    const void* p = sqlite3_column_blob(s_, i);
    const int n = sqlite3_column_bytes(s_, i);
    return p == nullptr ? std::string() : std::string(static_cast<const char*>(p), n);
  }
  long long number(int i) const { return sqlite3_column_int64(s_, i); }

 private:
  [[noreturn]] void Fail() const {
    const int code = sqlite3_errcode(db_);
    // Opening a database does not read it, so a file of another format is found out only when a
    // statement first needs its header.
    if (code == SQLITE_NOTADB) throw StoreError(where_ + ": not a store (not an SQLite database)");
    throw StoreError(where_ + ": " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  const std::string& where_;
  sqlite3_stmt* s_ = nullptr;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(sqlite3* db, std::string where) : db_(db), where_(std::move(where)) {}
  ~SqliteStore() override { sqlite3_close_v2(db_); }

  void exec(std::string_view sql) {
    Statement s(db_, sql, where_);
    while (s.step()) {
    }
  }

  // One transaction around `work`, rolled back when it throws. IMMEDIATE: the write lock is
  // taken at the start, so two writers never meet halfway.
  template <typename Work>
  auto transaction(Work work) {
    exec("BEGIN IMMEDIATE");
    try {
      // `work` must return a value, hence the zeros in prepare(). Its statements are finalized as
      // it returns, which has to come before COMMIT: SQLite will not commit while a writing
      // statement, such as an INSERT with a RETURNING row, is unfinished.
      auto result = work();
      exec("COMMIT");
      return result;
    } catch (...) {
      // Called directly because exec() could throw and replace the error on its way out. A failed
      // COMMIT comes here too; a failed BEGIN does not, having opened nothing to undo.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // Looking and creating share one write transaction: of two programs opening the same new file,
  // the second waits, then finds the first one's tables and only checks them.
  void prepare() {
    transaction([&] {
      bool ours = false;
      {
        Statement s(db_, "SELECT name FROM sqlite_master", where_);
        bool any = false;
        while (s.step()) {
          any = true;
          ours = ours || s.column(0) == kMetaTable;
        }
        // No tables at all means a new store to fill. Other tables beside ours are no objection,
        // since SQLite itself adds sqlite_sequence for AUTOINCREMENT.
        if (any && !ours) {
          throw StoreError(where_ + ": a database of another kind, not a laboratory store");
        }
      }
      if (!ours) {
        for (std::string_view sql : SchemaStatements(Dialect::kSqlite)) exec(sql);
        return 0;
      }
      std::string schema, version;
      Statement s(db_, "SELECT key, value FROM holventa_store", where_);
      while (s.step()) {
        if (s.column(0) == "schema") schema = s.column(1);
        if (s.column(0) == "version") version = s.column(1);
      }
      CheckSchema(where_, schema, version);
      return 0;
    });
  }

  Added add(const Arrival& a) override {
    const std::string digest = DigestOf(a.data);
    return transaction([&] {
      Statement insert(db_,
                       "INSERT INTO holventa_files (digest, received, origin, source, data, pages, "
                       "consent) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (digest) DO NOTHING "
                       "RETURNING id",
                       where_);
      insert.text(1, digest)
          .text(2, NowUtc())
          .text(3, OriginName(a.origin))
          .text(4, SafeText(a.source));
      insert.blob(5, a.data).blob(6, a.pages).text(7, SafeText(a.consent));
      // RETURNING gives a row only when the insert took place. On a known digest there is none,
      // and the row already there keeps its own source, pages and consent.
      if (insert.step()) return Added{insert.number(0), false};
      // The write lock is held since BEGIN, so no other connection can erase the row between the
      // two statements.
      Statement find(db_, "SELECT id FROM holventa_files WHERE digest = ?", where_);
      find.text(1, digest);
      if (!find.step()) throw StoreError(where_ + ": a stored file could not be found again");
      return Added{find.number(0), true};
    });
  }

  std::optional<StoredFile> get(long long id) override {
    Statement s(db_,
                "SELECT id, received, origin, source, data, pages, consent FROM holventa_files "
                "WHERE id = ?",
                where_);
    s.integer(1, id);
    if (!s.step()) return std::nullopt;
    return Row(s, true);
  }

  bool erase(long long id) override {
    return transaction([&] {
      Statement s(db_, "DELETE FROM holventa_files WHERE id = ?", where_);
      s.integer(1, id);
      s.step();
      return sqlite3_changes(db_) > 0;
    });
  }

  void forEach(const std::function<void(const StoredFile&)>& each, bool withPages) override {
    // NULL stands in for the pages so that the column numbers Row() uses are the same in both
    // queries.
    Statement s(db_,
                withPages ? "SELECT id, received, origin, source, data, pages, consent FROM "
                            "holventa_files ORDER BY id"
                          : "SELECT id, received, origin, source, data, NULL, consent FROM "
                            "holventa_files ORDER BY id",
                where_);
    while (s.step()) each(Row(s, withPages));
  }

 private:
  static StoredFile Row(const Statement& s, bool withPages) {
    StoredFile f;
    f.id = s.number(0);
    f.received = s.column(1);
    f.origin = s.column(2) == "web" ? Origin::kWeb : Origin::kDisk;
    f.source = s.column(3);
    f.data = s.column(4);
    if (withPages) f.pages = s.column(5);
    f.consent = s.column(6);
    return f;
  }

  sqlite3* db_;
  std::string where_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int patience) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    if (errno == ELOOP) throw StoreError(path + ": a symbolic link, which a store never is");
    throw StoreError(path + ": " + std::strerror(errno));
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  ::close(fd);  // before SQLite opens it: closing a descriptor drops the process's locks
  if (!known || !S_ISREG(st.st_mode)) throw StoreError(path + ": not a regular file");
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw StoreError(path + ": others may read the store (mode " + mode +
                     "); it holds health data: chmod 600 " + path);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
      SQLITE_OK) {
    const std::string why = db != nullptr ? sqlite3_errmsg(db) : "cannot be opened";
    sqlite3_close_v2(db);
    throw StoreError(path + ": " + why);
  }
  // From here the store owns the connection, so a throw below closes it.
  auto store = std::make_unique<SqliteStore>(db, path);
  // In milliseconds: a patience of 1 gives 1000, 0 gives 60000. Set before prepare(), whose BEGIN
  // IMMEDIATE may already have to wait for another writer.
  sqlite3_busy_timeout(db, (patience > 0 ? patience : 60) * 1000);
  store->exec("PRAGMA secure_delete = ON");
  store->prepare();
  return store;
}

}  // namespace holventa

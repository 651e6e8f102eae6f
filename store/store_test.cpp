/*
 * Runs the same store tests against SQLite and PostgreSQL, then a few that concern one of them.
 * The fixture only prepares an address in where_; each test opens the store itself, often several
 * times, so what it checks has passed through the database and not just through one open object.
 * Tamper and the raw connections reach the database without going through Store, to set up states
 * that Store would not make itself. The SQLite tests at the end look at file modes, links and
 * foreign files, and the last test at the error for a server that is not there.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "testing/machine_needs.h"
#include "testing/private_postgres.h"
#include "testing/test_files.h"

namespace holventa {
namespace {

namespace fs = std::filesystem;

enum class Kind { kSqlite, kPostgres };

// Each test on a store of its own, in an SQLite file or a database of the suite's private
// PostgreSQL server.
class StoreTest : public ::testing::TestWithParam<Kind> {
 protected:
  static void SetUpTestSuite() { postgres_ = new PrivatePostgres(); }
  static void TearDownTestSuite() {
    delete postgres_;
    postgres_ = nullptr;
  }
  void SetUp() override {
    // An SQLite run returns before the server is asked about, so it does not depend on PostgreSQL
    // having started.
    if (GetParam() == Kind::kSqlite) {
      where_ = (folder_.path / "lab.store").string();
      return;
    }
    if (!postgres_->started()) return MachineCannot(postgres_->whyNot());
    // Static, so the number goes on across the tests of the suite and each gets a database name
    // not used before on the shared server.
    static int count = 0;
    name_ = "store" + std::to_string(++count);
    where_ = postgres_->newStore(name_);
    if (where_.empty()) return MachineCannot(postgres_->whyNot());
  }
  // Runs `sql` on the store's database behind its back.
  void Tamper(const std::string& sql) {
    if (GetParam() == Kind::kPostgres) {
      // A failed ASSERT returns from Tamper only; the calling test goes on with the failure
      // recorded.
      ASSERT_TRUE(postgres_->sql(name_, sql)) << postgres_->whyNot();
      return;
    }
    sqlite3* db = nullptr;
    // A plain SQLite connection makes none of Store::Open's checks, so it can still change a store
    // that Open now refuses.
    ASSERT_EQ(sqlite3_open(where_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  static PrivatePostgres* postgres_;
  TempFolder folder_;
  std::string where_, name_;
};
PrivatePostgres* StoreTest::postgres_ = nullptr;

// Takes the data first and the source second, the reverse of their order in Arrival.
Arrival Disk(const std::string& data, const std::string& source = "JOM70501.LRG") {
  return {Origin::kDisk, source, data, "", ""};
}

// Keeps the order of the walk, so comparing the result with a list checks the sorting by id as
// well.
std::vector<long long> Ids(Store& s) {
  std::vector<long long> ids;
  s.forEach([&](const StoredFile& f) { ids.push_back(f.id); });
  return ids;
}

TEST_P(StoreTest, KeepsEachFileOnceWholeAndGivesItBack) {
  std::unique_ptr<Store> s = Store::Open(where_);
  // Every byte value, CR LF and all: the bytes come back as they went in.
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const Added first = s->add(Disk(bytes));
  EXPECT_FALSE(first.already);
  const Added web = s->add({Origin::kWeb, "holweb on lab-2", "second file", "%PDF-1.5\0 pages",
                            "sent with the visitor's yes at 2024-05-01T10:00:00Z"});
  EXPECT_NE(web.id, first.id);
  // The bytes alone decide: the new name is not stored, and the source checked below is still the
  // first one.
  const Added again = s->add(Disk(bytes, "COPY.LRG"));
  EXPECT_TRUE(again.already);
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(Ids(*s), (std::vector<long long>{first.id, web.id}));

  const std::optional<StoredFile> f = s->get(first.id);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->data, bytes);
  EXPECT_EQ(f->source, "JOM70501.LRG");
  EXPECT_EQ(f->origin, Origin::kDisk);
  // The time itself depends on the clock, so only the length of the fixed-width form is checked.
  EXPECT_EQ(f->received.size(), 20u);  // 2024-05-01T12:00:00Z
  const std::optional<StoredFile> w = s->get(web.id);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->origin, Origin::kWeb);
  EXPECT_EQ(w->pages, std::string("%PDF-1.5\0 pages"));
  EXPECT_EQ(w->consent, "sent with the visitor's yes at 2024-05-01T10:00:00Z");
  // The export's walk leaves the pages out unless asked.
  s->forEach([&](const StoredFile& each) { EXPECT_EQ(each.pages, ""); });
  // The disk file adds nothing to the sum, so the result must equal the web order's pages alone.
  std::string pages;
  s->forEach([&](const StoredFile& each) { pages += each.pages; }, true);
  EXPECT_EQ(pages, w->pages);
  // A file name in another encoding is kept readable.
  const Added latin = s->add(Disk("third", "R\xC9SUM\xC9.LRG"));
  EXPECT_EQ(s->get(latin.id)->source, "R?SUM?.LRG");
}

TEST_P(StoreTest, AnErasedFileIsGoneAndItsNumberNeverGivenAgain) {
  {
    std::unique_ptr<Store> s = Store::Open(where_);
    const long long one = s->add(Disk("one")).id;
    const long long two = s->add(Disk("two")).id;
    // The newest file is the telling one to erase: without AUTOINCREMENT SQLite gives the highest
    // id left plus one, which would be this number again.
    EXPECT_TRUE(s->erase(two));
    EXPECT_FALSE(s->erase(two));
    EXPECT_FALSE(s->get(two));
    EXPECT_EQ(Ids(*s), std::vector<long long>{one});
    const long long three = s->add(Disk("three")).id;
    EXPECT_GT(three, two);
    // The same bytes again are a new arrival: the store forgot them.
    EXPECT_FALSE(s->add(Disk("two")).already);
  }
  if (GetParam() == Kind::kSqlite) {
    // Nothing of the erased file stays in the file's free pages.
    std::unique_ptr<Store> s = Store::Open(where_);
    const long long id = s->add(Disk(std::string(3000, 'Q') + "UNIQUE-MARK")).id;
    // Closes the connection before the file is read as plain bytes.
    s.reset();
    // Shows that the mark can be found in the raw file while it is stored; without this the check
    // after the erasure could pass for the wrong reason.
    EXPECT_NE(ReadFile(where_).find("UNIQUE-MARK"), std::string::npos);
    // The temporary store is destroyed at the end of this statement, so the erasure is committed
    // and the file closed before the next read.
    Store::Open(where_)->erase(id);
    EXPECT_EQ(ReadFile(where_).find("UNIQUE-MARK"), std::string::npos);
  }
}

TEST_P(StoreTest, ManyWritersAtOnceStoreEachFileOnce) {
  Store::Open(where_);  // the schema, made once before the writers race
  constexpr int kWriters = 4, kFiles = 25;
  std::atomic<int> failures = 0;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is copied because the loop changes it while the threads run; the rest is shared by
    // reference and outlives them, as they are joined below.
    writers.emplace_back([&, w] {
      try {
        // Each writer has its own connection, as separate programs would, so they meet only in the
        // database's locks.
        std::unique_ptr<Store> s = Store::Open(where_);
        for (int i = 0; i < kFiles; ++i) {
          s->add(Disk("own " + std::to_string(w) + " " + std::to_string(i)));
          // All four writers bring these same bytes, so for each i one insert wins and the other
          // three must find its row.
          s->add(Disk("shared " + std::to_string(i)));
        }
      } catch (const StoreError& e) {
        // Caught inside the thread, because an exception leaving a thread's function would end the
        // whole test program.
        ADD_FAILURE() << e.what();
        ++failures;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  std::unique_ptr<Store> s = Store::Open(where_);
  // A multiset keeps repeats, which a set would hide. Expected are 4 * 25 own files and 25 shared
  // ones, 125 in all; with every add stored it would be 200.
  std::multiset<std::string> stored;
  s->forEach([&](const StoredFile& f) { stored.insert(f.data); });
  EXPECT_EQ(stored.size(), static_cast<size_t>(kWriters * kFiles + kFiles));
  for (const std::string& d : stored) EXPECT_EQ(stored.count(d), 1u) << d;
  EXPECT_EQ(failures, 0);
}

// Another program holds the store's table: with patience, a call fails within it rather than
// wait for as long as the other holds it (PostgreSQL: for ever; SQLite: a minute), and holweb's
// delivery tries again later.
TEST_P(StoreTest, WithPatienceACallThatMeetsALockFailsRatherThanWait) {
  Store::Open(where_)->add(Disk("before"));
  sqlite3* lite = nullptr;
  PGconn* pg = nullptr;
  if (GetParam() == Kind::kSqlite) {
    ASSERT_EQ(sqlite3_open(where_.c_str(), &lite), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, without waiting for a first write, and holds it until the
    // COMMIT below.
    ASSERT_EQ(sqlite3_exec(lite, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  } else {
    pg = PQconnectdb(where_.c_str());
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
    PQclear(PQexec(pg, "BEGIN"));
    // This mode conflicts with every other lock on the table, even a plain SELECT's, and lasts
    // until the transaction ends.
    PGresult* locked = PQexec(pg, "LOCK TABLE holventa_files IN ACCESS EXCLUSIVE MODE");
    ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(pg);
    PQclear(locked);
  }
  const auto start = std::chrono::steady_clock::now();
  // With SQLite it is Open that throws, since prepare() begins a write transaction and gives up
  // after its one second.
  EXPECT_THROW(Store::Open(where_, 1)->add(Disk("while held")), StoreError);
  // A second's patience, far from the minute a busy machine could never stretch it to.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  if (lite != nullptr) sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr);
  if (pg != nullptr) PQclear(PQexec(pg, "COMMIT"));
  // Both closing calls accept null and do nothing, so the connection that this kind did not open
  // needs no test.
  sqlite3_close(lite);
  PQfinish(pg);
  EXPECT_FALSE(Store::Open(where_, 1)->add(Disk("after")).already);
  std::set<std::string> stored;
  Store::Open(where_, 1)->forEach([&](const StoredFile& f) { stored.insert(f.data); });
  // The refused add must have left nothing behind: "while held" is absent.
  EXPECT_EQ(stored, (std::set<std::string>{"before", "after"}));
}

TEST_P(StoreTest, RefusesAStoreOfAnotherSchemaOrANewerVersionInOneLine) {
  Store::Open(where_)->add(Disk("kept"));
  Tamper("UPDATE holventa_store SET value = '2' WHERE key = 'version'");
  try {
    Store::Open(where_);
    ADD_FAILURE() << "a newer store was opened";
  } catch (const StoreError& e) {
    // Only a part of the message is looked for, because it begins with the store's address or
    // name, which differs between the runs.
    EXPECT_NE(std::string(e.what()).find("a store of version 2, newer than this hollab's (1)"),
              std::string::npos)
        << e.what();
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
  }
  // The version is still 2 here, but CheckSchema compares the schema name first. Both rows have to
  // be put back before the store opens again.
  Tamper("UPDATE holventa_store SET value = 'other' WHERE key = 'schema'");
  EXPECT_THROW(Store::Open(where_), StoreError);
  // Refused and untouched: the file is still there for a newer hollab.
  Tamper("UPDATE holventa_store SET value = '1' WHERE key = 'version'");
  Tamper("UPDATE holventa_store SET value = 'holventa-lab' WHERE key = 'schema'");
  EXPECT_EQ(Ids(*Store::Open(where_)).size(), 1u);
}

// The function gives each run a readable suffix, which googletest requires to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Both, StoreTest, ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         [](const ::testing::TestParamInfo<Kind>& p) {
                           return p.param == Kind::kSqlite ? "Sqlite" : "Postgres";
                         });

TEST(SqliteStore, IsAFileOfTheUsersAloneAndNeverALink) {
  TempFolder folder;
  // With this umask a file created in the usual way, 0666, would come out as 0644, so the 0600
  // below is the store's own doing.
  const ScopedUmask usual(022);
  const fs::path store = folder.path / "lab.store";
  Store::Open(store.string())->add(Disk("health data"));
  EXPECT_EQ(ModeOf(store), 0600);
  for (const fs::directory_entry& e : fs::directory_iterator(folder.path)) {
    EXPECT_EQ(ModeOf(e.path()) & 077, 0) << e.path();
  }
  // Adds 0044 to 0600, which gives the 0644 that the message must name.
  fs::permissions(store, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  try {
    Store::Open(store.string());
    ADD_FAILURE() << "a store others may read was opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()), store.string() +
                                         ": others may read the store (mode 0644); it holds "
                                         "health data: chmod 600 " +
                                         store.string());
  }
  // Back to 0600 first, so that the link is the only thing left to refuse.
  fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(store, folder.path / "link.store");
  EXPECT_THROW(Store::Open((folder.path / "link.store").string()), StoreError);
}

TEST(SqliteStore, RefusesWhatIsNoStore) {
  TempFolder folder;
  const fs::path text = folder.path / "notes.txt";
  // The mode is then narrowed to 0600, or the check on permissions would refuse the file before
  // SQLite had looked at its content.
  WriteFile(text, std::string(4096, 'x'));
  ::chmod(text.c_str(), 0600);
  try {
    Store::Open(text.string());
    ADD_FAILURE();
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()), text.string() + ": not a store (not an SQLite database)");
  }
  const fs::path other = folder.path / "other.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  // One table that is not the store's is enough: the database is neither empty, to be filled, nor
  // ours.
  sqlite3_exec(db, "CREATE TABLE patients (name TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ::chmod(other.c_str(), 0600);
  try {
    Store::Open(other.string());
    ADD_FAILURE();
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()),
              other.string() + ": a database of another kind, not a laboratory store");
  }
  // The folder does not exist, so creating the file fails just as opening it did, and that error
  // is the one reported.
  EXPECT_THROW(Store::Open((folder.path / "missing/lab.store").string()), StoreError);
}

TEST(PostgresStore, ACallToNoServerSaysSoInOneLineWithoutTheUri) {
  TempFolder folder;
  // A host that begins with a slash is to libpq a folder of Unix sockets. This one is empty, so
  // the connection fails without touching the network, and the password in the URI must not show
  // in the message.
  const std::string uri =
      "postgresql://lab:secret-word@/lab?host=" + folder.path.string() + "&connect_timeout=5";
  try {
    Store::Open(uri);
    ADD_FAILURE();
  } catch (const StoreError& e) {
    const std::string what = e.what();
    EXPECT_TRUE(what.starts_with("PostgreSQL store lab: cannot be reached: ")) << what;
    EXPECT_EQ(what.find("secret-word"), std::string::npos);
    EXPECT_EQ(what.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace holventa

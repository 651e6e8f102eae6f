/*
 * Chooses the database behind a store's address and holds the rules that do not depend on which
 * one it is. Store::Open sends a PostgreSQL URI one way and any other non-empty address to SQLite
 * as a file path. A new database is filled by running one dialect's statements in order; an
 * existing one is judged by the schema name and version it carries. The remaining functions make
 * column values: digest, time, origin and cleaned text. No function here keeps state between
 * calls.
 */
#include "store/store.h"

#include <ctime>

#include "store/sha256.h"
#include "store/store_parts.h"

namespace holventa {
namespace {

// One version of the schema. The files' ids are never given twice (AUTOINCREMENT, an identity
// column): an erased person's number is never another's. A file's bytes are kept as they came;
// everything read from them is read by the data file's layout when it is needed.
constexpr std::string_view kSqliteSchema[] = {
    "CREATE TABLE holventa_store (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "INSERT INTO holventa_store (key, value) VALUES ('schema', 'holventa-lab'), ('version', '1')",
    "CREATE TABLE holventa_files (id INTEGER PRIMARY KEY AUTOINCREMENT, digest TEXT NOT NULL "
    "UNIQUE, received TEXT NOT NULL, origin TEXT NOT NULL CHECK (origin IN ('disk', 'web')), "
    "source TEXT NOT NULL, data BLOB NOT NULL, pages BLOB, consent TEXT)",
};
// The tables are the store's role's alone: PUBLIC gets nothing of them.
constexpr std::string_view kPostgresSchema[] = {
    "CREATE TABLE holventa_store (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "INSERT INTO holventa_store (key, value) VALUES ('schema', 'holventa-lab'), ('version', '1')",
    "CREATE TABLE holventa_files (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, digest "
    "TEXT NOT NULL UNIQUE, received TEXT NOT NULL, origin TEXT NOT NULL CHECK (origin IN "
    "('disk', 'web')), source TEXT NOT NULL, data BYTEA NOT NULL, pages BYTEA, consent TEXT)",
    "REVOKE ALL ON holventa_store, holventa_files FROM PUBLIC",
};

}  // namespace

std::span<const std::string_view> SchemaStatements(Dialect d) {
  if (d == Dialect::kSqlite) return kSqliteSchema;
  return kPostgresSchema;
}

void CheckSchema(const std::string& where, const std::string& schema, const std::string& version) {
  if (schema != kSchemaName) {
    throw StoreError(where + ": a store of another kind (schema \"" + schema +
                     "\"), not a laboratory store");
  }
  int v = 0;
  try {
    // std::stoi throws on text without a number, the empty string of a missing row included, and
    // on a number too large for int; both are refused as unreadable.
    v = std::stoi(version);
  } catch (const std::exception&) {
    throw StoreError(where + ": a laboratory store without a version it can read");
  }
  if (v > kStoreSchemaVersion) {
    throw StoreError(where + ": a store of version " + std::to_string(v) +
                     ", newer than this hollab's (" + std::to_string(kStoreSchemaVersion) +
                     "): use a newer hollab");
  }
  if (v < 1) throw StoreError(where + ": a laboratory store without a version it can read");
}

std::string SafeText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence. 0 marks a byte that cannot begin one: a
    // stray continuation byte, 0xC0 and 0xC1, or anything above 0xF4.
    size_t n = lead < 0x80                    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    // A sequence cut off by the end of the text is not whole. Control characters fail here too,
    // among them the zero byte, which PostgreSQL's text type cannot hold.
    bool whole = n > 0 && i + n <= text.size() && lead >= 0x20 && lead != 0x7F;
    for (size_t k = 1; whole && k < n; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (whole) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only one byte is passed over, so what follows a bad lead is looked at afresh: 0xC9 before
      // an S gives "?S", and the S is kept.
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string DigestOf(std::string_view data) {
  return Sha256Hex(data);
}

std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

const char* OriginName(Origin o) {
  // These words must match the CHECK on origin in both schemas, and the "web" that the SQLite
  // store compares with when it reads a row.
  return o == Origin::kWeb ? "web" : "disk";
}

std::unique_ptr<Store> Store::Open(const std::string& where, int patience) {
  if (where.starts_with("postgresql://") || where.starts_with("postgres://")) {
    return OpenPostgresStore(where, patience);
  }
  if (where.empty()) throw StoreError("no store named: --store=FILE or --store=postgresql://...");
  return OpenSqliteStore(where, patience);
}

}  // namespace holventa

// What the store's two databases share: the schema in each one's dialect, its check when a store
// is opened, the digest by which a file is known, the time of arrival. Inside the store only.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "store/store.h"

namespace holventa {

inline constexpr std::string_view kMetaTable = "holventa_store";
inline constexpr std::string_view kSchemaName = "holventa-lab";

enum class Dialect { kSqlite, kPostgres };

// The statements that make a new store, in order.
std::span<const std::string_view> SchemaStatements(Dialect d);

// Refuses (StoreError, one line naming `where`) a store of another schema or of a newer version.
void CheckSchema(const std::string& where, const std::string& schema, const std::string& version);

// Text for a text column of either database: UTF-8 as it is, each byte of anything else (a file
// name in another encoding) and each control character as '?'.
std::string SafeText(std::string_view text);

// How the store knows a data file it holds: the SHA-256 of its bytes.
std::string DigestOf(std::string_view data);

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int patience);
std::unique_ptr<Store> OpenPostgresStore(const std::string& uri, int patience);

}  // namespace holventa

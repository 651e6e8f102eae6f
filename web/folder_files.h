// The files of a session's folder as holweb reads and writes them, and the names it makes:
// never through a symbolic link, written whole or not at all, readable by holweb's user alone.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "web/kept_record.h"

namespace holventa::web {

// The bytes of the regular file `p`, never through a symbolic link; nothing when there is none.
std::optional<std::string> ReadRegular(const std::filesystem::path& p);

// Writes `bytes` as the file `name` of `folder`, for the user alone, whole or not at all.
bool WriteWhole(const std::filesystem::path& folder, const std::string& name,
                const std::string& bytes);

// Makes (or takes again) a folder of holweb's (the sessions' folder, the outbox): this user's
// alone (0700, no symbolic link, so that nobody else can have made it in a shared folder), and
// locked (its `.lock`) for as long as holweb runs, so that no second holweb uses it. The lock's
// descriptor is kept open; -1 with `why` said when the folder cannot be used.
int TakeOwnFolder(const std::filesystem::path& dir, std::string& why);

// A PDF file written to its end (the program rewrites its pages each time a document is done).
bool WholePdf(const std::string& bytes);

// The temporary file of drive A:'s writes (HV, six hexadecimal digits, .TMP, in any case).
bool DriveTemporary(const std::string& name);

// A file name for Content-Disposition: the ASCII form with anything odd as '_', and the name
// itself in RFC 5987's form.
std::string Disposition(const std::string& name);

// Whether the journal is free to be resumed: a holquest of the holweb before (killed, so it
// never ended them) may still hold it for a moment, until it has seen its socket close.
bool JournalFree(const std::filesystem::path& journal,
                 std::chrono::steady_clock::time_point deadline);

// A new unguessable name: 32 hexadecimal digits from the system's random source.
std::string RandomId();
// What is kept of a session's token: its SHA-256 (nettle's), in hexadecimal; or the SHA-1 of a
// record of version 1.
std::string TokenHash(std::string_view token, TokenDigest digest = TokenDigest::kSha256);
// Whether two hashes are the same, in a time that does not depend on where they differ.
bool SameHash(std::string_view a, std::string_view b);
// A new name for a session of a holweb named `instance` (its token, its downloads' name):
// "INSTANCE." if it has a name, and a random ID.
std::string SessionName(const std::string& instance);

}  // namespace holventa::web

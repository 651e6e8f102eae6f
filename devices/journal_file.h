// The journal's file (console/journal.h holds what goes in it). By default it stands in the
// user's state folder, one for each working folder, since the interview's default outputs
// (PRINTER.TXT, A/) belong to the working folder: $XDG_STATE_HOME/holventa/ (~/.local/state/holventa/
// when that is not set), named after a hash of the working folder's path. The folders made on
// the way are readable by the user alone (0700), the file too (0600). The file is locked while a
// process holds it open, so two holquest processes never write one journal; each entry is
// written in one piece and flushed to the disk (fdatasync) before the program goes on; a write
// that fails half-way is taken back, so the file ends with a whole entry after each. The header
// goes to the disk with the first entry: a journal that holds no entry keeps no answer, and its
// flush at start cost the first frame a disk write.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/journal.h"
#include "devices/readiness.h"

namespace holventa {

// The default journal of the working folder; makes its folder when missing. Empty with `error`
// set when there is no place for it (no home folder, a folder that cannot be made). With
// `makeFolder` false, the path alone.
std::string DefaultJournalPath(std::string& error, bool makeFolder = true);
// The working folder's path, empty when it has none.
std::string WorkingFolder();

// An interview kept in the user's state folder: its journal, the working folder it records, its
// answers, and whether it is that folder's default journal (a plain --resume there finds it).
struct KeptElsewhere {
  std::string journal, folder;
  int answers = 0;
  bool defaultName = false;
  bool operator==(const KeptElsewhere&) const = default;
};
// The interviews kept in the user's state folder, `except` aside: only its holquest-*.journal
// files that are the user's and regular (no link, nothing else; opened without following one),
// read whole, that this version resumes, with answers and the working folder recorded; sorted
// by folder. A journal larger than any interview writes is not read.
inline constexpr long kLargestJournalRead = 4L << 20;
std::vector<KeptElsewhere> KeptInterviewsOfTheUser(const std::string& except);

// --check's view of the journal at `path`, opening nothing and making nothing: ready, or why it
// cannot be used (kNever: the start is refused).
Readiness CheckJournal(const std::string& path);

class JournalFile : public JournalStore {
 public:
  enum class Status { kOpen, kInUse, kFailed };
  // Opens `path` (made when missing, never through a symbolic link) and locks it. `error` says why
  // it failed: no file there can be the journal (a symbolic link, a folder, a FIFO, no permission,
  // another user's file, a mode that cannot be made 0600), or another process holds it (kInUse).
  static std::unique_ptr<JournalFile> Open(const std::string& path, Status& status,
                                           std::string& error);
  ~JournalFile() override;
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  const std::string& path() const { return path_; }
  // The whole text as it stands.
  std::string read();
  // Empties the file (a fresh interview).
  void clear();
  // Cuts the file to its first `size` bytes (an entry an interruption cut short goes); where that
  // fails now, it is done before the next write.
  void cut(size_t size);
  // Writes and flushes lines: empty, or why they could not be (then the file holds the entries
  // before them, and a later call tries again).
  std::string append(std::string_view lines) override;
  // Writes the header line, flushed with the first entry that follows it (and written with it
  // where it cannot be written now).
  void begin(std::string_view header);
  // Removes the file (the interview is over).
  void remove();

 private:
  JournalFile(std::string path, int fd, off_t size) : path_(std::move(path)), fd_(fd), good_(size) {}
  std::string write(std::string_view lines, bool flush);
  std::string path_;
  int fd_;
  off_t good_;          // the size of the file as written whole
  bool torn_ = false;   // a write failed after part of it reached the file
  std::string header_;  // the header, until it is written
};

}  // namespace holventa

// holquest as holweb starts it for an interview: in the session's folder, on a socket as its
// cell display, within the child's limits. holweb's sessions and the load benchmark's direct
// runs both start it here, so that the benchmark's floor runs what holweb runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace holventa::web {

// The PDF file of a session's printed pages, in its folder; holquest keeps the pages in a
// temporary file beside it (".printed-pages.pdf.XXXXXX") until the run ends.
inline constexpr const char* kPagesFile = "printed-pages.pdf";
// The interview's journal stands in the session's folder too, so that it goes with it: the
// answers are never kept in holweb's own state folder.
inline constexpr const char* kJournalFile = "interview.journal";
// Drive A: is a 1.44 MB floppy to each visitor: the data-file step shows its free space, never
// the server's disk. Its folder is "A" in the session's folder.
inline constexpr long kDriveASize = 1457664;

// holquest's command line for the session in `folder` (drive A: made in it already); `resume`:
// on the journal there.
std::vector<std::string> HolquestCommand(const std::filesystem::path& holquest,
                                         const std::filesystem::path& folder, bool resume);

struct StartedHolquest {
  pid_t pid = -1;
  int display = -1;              // holweb's end of the cell display's socket (close-on-exec)
  const char* failed = nullptr;  // what could not be had ("socket", "process"), with errno
};

// Starts `command` in `folder` with the cell display's socket as its descriptor 3, nothing else
// of the caller's open, /dev/null as its standard input, output and error, a session of its own,
// no signal blocked, the child's resource limits and umask 077.
StartedHolquest StartHolquest(const std::vector<std::string>& command,
                              const std::filesystem::path& folder);

}  // namespace holventa::web

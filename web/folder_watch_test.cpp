// What tells a session that its folder may hold a new download: a change to a file that makes
// one is never missed once the event loop has turned, and what changes nothing offered (the
// journal, holweb's own record, drive A:'s temporaries) costs no look.
#include "web/folder_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "testing/test_files.h"

namespace holventa::web {
namespace {

namespace fs = std::filesystem;

bool Pdf(std::string_view name) {
  return name == "pages.pdf" || name.starts_with(".pages.pdf.");
}

bool NotTemporary(std::string_view name) {
  return !name.ends_with(".TMP");
}

TEST(FolderWatch, EachChangeThatMattersIsSeenOnceAndNothingElse) {
  TempFolder folder;
  const fs::path a = folder.path / "A";
  fs::create_directory(a);
  int held = -1;  // a file written and not yet closed
  const struct {
    const char* name;
    std::function<void()> change;
    bool folderChanged, driveChanged;
  } rows[] = {
      {"nothing", [] {}, false, false},
      {"the journal written", [&] { WriteFile(folder.path / "interview.journal", "x"); }, false,
       false},
      {"the pages' temporary file made", [&] { WriteFile(folder.path / ".pages.pdf.ab12", "%P"); },
       true, false},
      {"the temporary file written on", [&] { WriteFile(folder.path / ".pages.pdf.ab12", "%PDF"); },
       true, false},
      {"the pages written again, held open",
       [&] {
         held = ::open((folder.path / "pages.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         ASSERT_EQ(::write(held, "%PDF-", 5), 5);
       },
       true, false},
      {"more bytes while it is held open: nothing to read yet",
       [&] { ASSERT_EQ(::write(held, "1.4", 3), 3); }, false, false},
      {"closed: its bytes are whole", [&] { ::close(held); }, true, false},
      {"the temporary file renamed to the pages",
       [&] { fs::rename(folder.path / ".pages.pdf.ab12", folder.path / "pages.pdf"); }, true,
       false},
      {"a drive temporary written", [&] { WriteFile(a / "HV0A1B2C.TMP", "data"); }, false, false},
      {"the drive temporary renamed to the data file",
       [&] { fs::rename(a / "HV0A1B2C.TMP", a / "DATA.LRG"); }, false, true},
      {"the data file written again", [&] { WriteFile(a / "DATA.LRG", "more data"); }, false, true},
      {"the data file removed", [&] { fs::remove(a / "DATA.LRG"); }, false, true},
  };
  boost::asio::io_context io;
  FolderWatch watch(io);
  const int top = watch.watch(folder.path, Pdf);
  const int drive = watch.watch(a, NotTemporary);
  ASSERT_GE(top, 0);
  ASSERT_GE(drive, 0);
  // Nothing is known of what a folder held before it was watched.
  EXPECT_TRUE(watch.changed({top}));
  EXPECT_TRUE(watch.changed({drive}));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.change();
    // The turn of the event loop that follows the change, as the program's `w` comes after it.
    io.poll();
    EXPECT_EQ(watch.changed({top}), row.folderChanged);
    EXPECT_EQ(watch.changed({drive}), row.driveChanged);
    // Told once: asked again with nothing new, nothing has changed.
    EXPECT_FALSE(watch.changed({top, drive}));
  }
}

TEST(FolderWatch, AFolderThatCannotBeWatchedIsLookedIntoEveryTime) {
  TempFolder folder;
  boost::asio::io_context io;
  FolderWatch watch(io);
  const int missing = watch.watch(folder.path / "gone", Pdf);
  EXPECT_EQ(missing, -1);
  const int file = (WriteFile(folder.path / "plain", "x"), watch.watch(folder.path / "plain", Pdf));
  EXPECT_EQ(file, -1);
  const int top = watch.watch(folder.path, Pdf);
  ASSERT_GE(top, 0);
  EXPECT_TRUE(watch.changed({top}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(watch.changed({missing}));
    EXPECT_TRUE(watch.changed({top, missing}));
  }
  EXPECT_FALSE(watch.changed({top}));
  // A watch that has ended is a folder nobody watches: what its folder does later is not seen
  // on another's.
  const fs::path other = folder.path / "other";
  fs::create_directory(other);
  const int second = watch.watch(other, Pdf);
  ASSERT_GE(second, 0);
  EXPECT_TRUE(watch.changed({second}));
  watch.unwatch(top);
  WriteFile(folder.path / "pages.pdf", "%PDF");
  io.poll();
  EXPECT_FALSE(watch.changed({second}));
  WriteFile(other / "pages.pdf", "%PDF");
  io.poll();
  EXPECT_TRUE(watch.changed({second}));
}

}  // namespace
}  // namespace holventa::web

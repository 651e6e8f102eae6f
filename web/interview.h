// One visitor's interview: holquest on its cell display in a private folder, the record of it
// in that folder, what can be downloaded from it, and the page that speaks for it now, if any.
//
// A session is in one state at a time:
//   opening   holquest runs and no key has come yet: it ends after a short wait without one
//   running   keys have come; after --idle seconds without one it is put away (once it has a
//             return code) or ended
//   away      left unfinished: holquest is stopped and its journal kept in the folder; its
//             return code (or its token) takes it back, holquest resuming on the journal, until
//             --keep-unfinished seconds after its last key, when its folder goes
//   ended     holquest has ended: its last screen and its outputs stay --keep seconds
//   gone      its folder has been removed; no page can take it again
// A page that goes (a reload, a lost connection, a closed tab, a flood) leaves the interview as
// it is: a page that names its token takes it again and is sent its screen whole. From the first
// answer on the interview has a return code, which the page shows: the code given to holweb
// (POST /return) gives a new token for it, in any browser, until the interview ends. A holquest
// that dies by a signal is started again on its journal, a few times. Only the visitor's own
// End, the end of the interview, the times to wait and keep, and holweb's end end it.
//
// Its times are kept on the wall clock (web/wall_clock.h), so that they mean the same to a
// holweb started again and so that the tests' clock moves them on.
#pragma once

#include <sys/types.h>

#include <array>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "web/delivery.h"
#include "web/kept_record.h"
#include "web/key_gate.h"
#include "web/page_socket.h"

namespace holventa::web {

class Registry;

class Interview : public PageSocket::Owner, public std::enable_shared_from_this<Interview> {
 public:
  enum class State { kOpening, kRunning, kAway, kEnded, kGone };
  struct Download {
    std::string name, bytes;
  };

  // How long an interview may wait for its first key.
  static constexpr int kFirstKeySeconds = 60;
  // How often a holquest that dies by a signal is started again on its journal.
  static constexpr int kMostRestarts = 3;

  // A new session, with a new token and downloads' name.
  Interview(Registry& registry, std::string id);
  // A session that a holweb before this one left in `folder`; its token is learnt from the
  // first page that names it.
  Interview(Registry& registry, const KeptSession& kept, std::filesystem::path folder);
  ~Interview() override;

  // A new interview: its folder, and holquest started in it. False when it cannot start (said
  // in the log).
  bool open();
  // The interview that was running goes on: holquest resumes it from its journal.
  bool resume();
  // An interview that had ended, its outputs kept for the rest of the time to keep them.
  void stillEnded(const KeptSession& kept);
  // An interview left unfinished, kept for its return code for the rest of --keep-unfinished.
  void stillAway();

  bool holdsPlace() const { return state_ == State::kOpening || state_ == State::kRunning; }
  bool away() const { return state_ == State::kAway; }
  // Whether `hash` is the hash of this interview's return code (in constant time), while the
  // code takes it back.
  bool hasReturnCode(std::string_view hash) const;
  // The visitor gave the return code `code` (its written form): the session's token is a new
  // one, which is returned (the page before no longer names it).
  std::string takenBack(const std::string& code);
  // holweb's wall clock was moved on (the tests' clock): each wait is counted again.
  void clockMoved() { arm(); }
  const std::string& id() const { return id_; }
  const std::string& tokenHash() const { return tokenHash_; }
  // SHA-1 for a session taken up from a record of version 1 whose page has not come back yet.
  TokenDigest tokenDigest() const { return digest_; }
  pid_t pid() const { return child_; }
  // A page named the session's token (its hash is the session's). A session of a record of
  // version 1 keeps the token's SHA-256 from then on, and its record is written as version 2.
  void named(std::string_view token);
  // A page's socket, after its handshake: it speaks for the visitor from now on.
  void attach(const std::shared_ptr<PageSocket>& page);
  // The download `what` ("pages", "datafile") for a request that holds the session's token.
  const Download* download(std::string_view what, std::string_view token) const;

  // Its holquest ended.
  void exited(int status);
  // holweb stops: the interview ends at once. Its folder goes, or, with `keep`, stays for a
  // holweb started again (with its journal, or its outputs).
  void end(bool keep);

  void fromPage(const std::shared_ptr<PageSocket>& page, const std::string& message) override;
  void pageGone(const std::shared_ptr<PageSocket>& page, const char* why) override;

 private:
  bool spawn(bool resume);
  void forgetPrintedPages();
  void readProgram(unsigned run);
  void fromProgram(std::string_view bytes);
  void toProgram(std::string line);
  void writeKeys(unsigned run);
  void passKeys();
  void toPage(const std::string& message);
  // The messages that tell a page what stands beside the screen: the downloads, the end.
  std::string notices() const;
  // The messages that offer each download, as the page is told of them when they come and again
  // when it comes back.
  std::string pagesNotice() const;
  std::string dataFileNotice() const;
  // The message that gives the page the return code and how long it keeps the interview.
  std::string returnNotice() const;
  // When the state's time runs out (the wall clock, in milliseconds), and the timer set for it.
  std::int64_t dueMs() const;
  void arm();
  void timeRanOut();
  void keyCame();
  // The visitor sent an ENTER: the first gives the interview its return code.
  void answered();
  // No key for --idle seconds after an answer: holquest is stopped, the journal stays.
  void putAway();
  void becameAway();
  // A page takes the interview back from away: holquest resumes on its journal. False when
  // there is no place for it now, or it cannot start.
  bool wake();
  void ended(const std::string& status);
  void cutOff(const char* why);
  void finish();
  bool keepRecord();
  void removeFolder();
  void watchFolder();
  void unwatchFolder();
  void snapshot(bool final);

  Registry& registry_;
  std::string id_;         // the name of its downloads, and of the session in the log
  std::string token_;      // which only its page holds (unknown to holweb until a page names
                           // it, for a session taken up after a restart)
  std::string tokenHash_;  // what is kept of it in the folder, and what a token is compared with
  TokenDigest digest_ = TokenDigest::kSha256;  // which hash tokenHash_ is
  State state_ = State::kOpening;
  std::filesystem::path folder_;
  int folderWatch_ = -1, driveWatch_ = -1;  // the folder's and drive A:'s (FolderWatch)
  pid_t child_ = -1;
  unsigned run_ = 0;          // which start of holquest the program's socket belongs to
  int restarts_ = 0;
  bool resumed_ = false;      // holquest runs on a journal of a run before
  bool waited_ = false;       // it has waited for a key since it started
  const char* cutOffWhy_ = nullptr;  // holweb ends it: why, once it has killed holquest
  bool puttingAway_ = false;  // holweb puts it away, once it has killed holquest
  // The wall clock, in milliseconds: its start, its last key (or return), its end.
  std::int64_t openedMs_ = 0, lastKeyMs_ = 0;
  std::chrono::steady_clock::time_point nextRecord_{};  // when the record is next written
  std::optional<std::int64_t> endedMs_;
  // Its return code, from its first answer to its end: the code itself only while this holweb
  // has been told it (made it, or was given it), its hash as the folder keeps it.
  std::string returnCode_, returnHash_;
  std::string status_;
  std::shared_ptr<PageSocket> page_;
  ScreenRecord record_;
  KeyGate gate_;
  boost::asio::local::stream_protocol::socket cells_;
  boost::asio::steady_timer wait_;     // until the state's time runs out
  boost::asio::steady_timer release_;  // held keys
  std::array<char, 16384> buffer_{};
  std::string program_;  // bytes of the program's last line, not yet ended
  std::deque<std::string> keys_;
  size_t pendingKeys_ = 0;
  std::optional<Download> pages_, dataFile_;
  std::shared_ptr<Delivery> delivery_;  // with --deliver: the order to the laboratory's store
};

}  // namespace holventa::web

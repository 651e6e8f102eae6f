// The journal of an interview: every line typed at a prompt, every reading of the clock, and each
// outcome of the printer and of drive A: (a document printed whole or failed, the data file
// written or refused, a listing), in the order they happened. While recording, the wrappers below
// stand between the program and its keyboard, clock, printer and drive and append an entry as
// each thing happens. While replaying, they give the program what the journal holds instead:
// lines become keys, clock readings come back, a document already printed is not printed again,
// the data file already written is not written again, and nothing is drawn or waited for. When
// the entries run out, each wrapper goes on with the real device and records again.
//
// The text form: a header line, then one entry a line, fields split by tabs, each line ended by
// a hash chained from the line before it, so that a line cut short, edited, added or removed is
// found. Where the entries are kept (a file, flushed per entry) is the JournalStore's business.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/drive.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/printer.h"

namespace holventa {

// The journal cannot be replayed: the reason, for one line to the user.
struct JournalDamaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A check-only replay (Journal::kCheck) has taken every entry: what follows would be live.
struct ReplayEnded {};

struct JournalEntry {
  std::string tag;  // "line", "date", "time", "printed", "printfault", "written", "diskfault", "listing"
  std::vector<std::string> fields;
  bool operator==(const JournalEntry&) const = default;
};

// Where recorded entries go: each call gets whole text lines with their line ends, and returns
// once they are on the disk: an empty string. When they cannot all be put there, none of them is
// kept and the call returns why (for the user: "No space left on device").
class JournalStore {
 public:
  virtual ~JournalStore() = default;
  virtual std::string append(std::string_view lines) = 0;
};

// Where the run that began a journal sent its outputs, recorded before its first other entry
// ("targets"), so that a resumed run reaches them wherever it is started: the printer target as
// --printer takes it (a file's path made absolute, `pdf:` with its file's, `cups` forms as they
// are) and drive A:'s folder, absolute, with whether it was the build's default folder (made when
// missing). A journal of an earlier build has none.
struct JournalTargets {
  std::string printer;
  std::string driveA;
  bool driveAMadeWhenMissing = false;
  bool operator==(const JournalTargets&) const = default;
};
JournalEntry TargetsEntry(const JournalTargets& targets);

struct ParsedJournal {
  // The entries the interview replays (the record of the first run's targets apart).
  std::vector<JournalEntry> entries;
  std::string lastHash;  // to chain the next entry from
  // What follows the last line end: an append that an interruption cut short (a power loss
  // leaves part of the line, or zeros). Not part of the journal; the file is cut at `whole`.
  std::string torn;
  size_t whole = 0;  // the bytes of the whole lines
  std::optional<JournalTargets> targets;
  // The working folder of the run that began it ("folder", after the targets); empty in a journal
  // of an earlier build.
  std::string folder;
};

// The entry cut short may have been a typed line: anything but the start of another kind of entry.
bool TornEntryMayHoldAnAnswer(std::string_view torn);

// The header line of a journal written by `version` (with its line end).
std::string JournalHeader(std::string_view version, std::string* hash = nullptr);
// Reads a journal's text. Empty text is an empty journal; a last line without its line end is
// taken off (`torn`). Throws JournalDamaged for any other damage.
ParsedJournal ParseJournal(std::string_view text, std::string_view version);
// One entry as a line chained from `previousHash` (updated).
std::string FormatJournalEntry(const JournalEntry& entry, std::string& previousHash);

class Journal {
 public:
  // kRun replays, then goes on live and records; kCheck replays only and throws ReplayEnded where
  // the entries end, so a journal is checked whole before anything is shown, printed or written.
  enum class Mode { kRun, kCheck };

  Journal(ParsedJournal recorded, JournalStore* store, Mode mode);

  // Entries are left to replay.
  bool replaying() const { return next_ < entries_.size(); }
  bool checking() const { return mode_ == Mode::kCheck; }
  // Throws ReplayEnded in a check once the entries are taken.
  void liveFromHere() const;
  // The next entry, which must carry `tag`; taken. Throws JournalDamaged.
  const JournalEntry& take(std::string_view tag);
  // The first entry from here on that is not a clock reading; null where the entries end.
  const JournalEntry* nextBesidesClock() const;
  void record(JournalEntry entry);
  // An entry held to go to the store with the next one recorded (what a journal records of its
  // run before the first answer costs no write of its own).
  void recordWithNext(const JournalEntry& entry);
  [[noreturn]] void damaged(const std::string& why) const;

  // Lines typed at prompts that this run has put on the disk (not those replayed), and those
  // taken since the store last took an entry, held to be written with the next one.
  int keptAnswers() const { return keptAnswers_; }
  int unkeptAnswers() const { return unkeptAnswers_; }
  // Why the store took nothing at its last try; empty while it takes every entry.
  const std::string& storeFailure() const { return storeFailure_; }
  // The store has failed once in this run, whether or not it took the entries again since.
  bool storeFailedOnce() const { return failedOnce_; }
  // Tries the entries held back once more (at the end of a run): true when none is left.
  bool flush();
  // Told with a sentence when the store stops taking entries and when it takes them again.
  void onStoreChange(std::function<void(const std::string&)> told) { told_ = std::move(told); }
  // The prompt of the read in progress, or of the last one.
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string p) { prompt_ = std::move(p); }
  // Where a run resumed on what the store holds goes on: the prompt of the first line it did not
  // take, or else the read in progress.
  const std::string& resumesAt() const { return unkeptAnswers_ > 0 ? firstUnkeptPrompt_ : prompt_; }

 private:
  std::vector<JournalEntry> entries_;
  size_t next_ = 0;
  std::string hash_;
  JournalStore* store_;
  Mode mode_;
  std::string unkept_;  // entries the store did not take, in order, each with its line end
  int keptAnswers_ = 0;
  int unkeptAnswers_ = 0;
  std::string firstUnkeptPrompt_;
  std::string storeFailure_;
  bool failedOnce_ = false;
  std::function<void(const std::string&)> told_;
  std::string prompt_;
};

// What the journal's state line beside the screen says.
std::string JournalNotWrittenSentence(std::string_view why);
std::string JournalWrittenAgainSentence();

// The prompt a read waits at: the cursor's row up to the cursor, blanks at either end dropped
// (with the row above that holds text, where the prompt is no more than its "?").
std::string PromptOf(const Screen& screen);

class JournalKeyboard : public Keyboard {
 public:
  // `inner` may be null in a check.
  JournalKeyboard(Journal& journal, Keyboard* inner) : journal_(journal), inner_(inner) {}
  Key nextKey(Screen& screen) override;
  void show(Screen& screen) override;
  void beep() override;
  void note(std::string_view sentence) override {
    if (inner_ != nullptr) inner_->note(sentence);
  }
  // While replaying, the journal's next line is waiting (a notice ends at once); then the
  // keyboard's own answer.
  bool keyWaiting(int waitMs) override;

 private:
  Journal& journal_;
  Keyboard* inner_;
  bool inRead_ = false;
  std::string prompt_;
  LineEditor mirror_;  // the line as the console's editor holds it
  std::deque<Key> replayed_;
};

class JournalClock : public Clock {
 public:
  JournalClock(Journal& journal, Clock* inner) : journal_(journal), inner_(inner) {}
  ClockDate date() override;
  ClockTime time() override;
  void wait(double seconds) override;

 private:
  Journal& journal_;
  Clock* inner_;
};

class JournalPrinter : public PrinterSink {
 public:
  // `reprint`: the sink makes its output anew each run (a PDF file), so documents printed in an
  // earlier run go to it again while replaying.
  JournalPrinter(Journal& journal, PrinterSink* inner, bool reprint)
      : journal_(journal), inner_(inner), reprint_(reprint) {}
  void beginDocument(std::string_view title) override;
  void writeLine(std::string_view line) override;
  void endDocument() override;
  void abandonDocument() override;

 private:
  enum class State { kNone, kLive, kReplayed, kReplayedFault };
  [[noreturn]] void fault(const char* stage);
  void recordFault(const char* stage);
  void resend(const std::function<void()>& step);

  Journal& journal_;
  PrinterSink* inner_;
  bool reprint_;
  State state_ = State::kNone;
  std::string title_;
  int lines_ = 0;
  std::string faultStage_;
  int faultLine_ = 0;
};

class JournalDrive : public Drive {
 public:
  JournalDrive(Journal& journal, Drive* inner) : journal_(journal), inner_(inner) {}
  std::unique_ptr<DriveFile> create(std::string_view path) override;
  DirectoryListing list(std::string_view path) override;

 private:
  Journal& journal_;
  Drive* inner_;
};

}  // namespace holventa

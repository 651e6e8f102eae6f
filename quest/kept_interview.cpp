#include "quest/kept_interview.h"

#include <cstdio>
#include <cstdlib>

#include "build_settings.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/ends.h"
#include "devices/cell_display.h"
#include "devices/paths.h"
#include "devices/printer_readiness.h"
#include "devices/terminal.h"
#include "quest/interview.h"

namespace holventa {
namespace {

// Only "line" entries are answers; entries for printing or the disk do not count, so "line",
// "printed", "line" gives 2.
int Answers(const ParsedJournal& p) {
  int n = 0;
  for (const JournalEntry& e : p.entries) n += e.tag == "line" ? 1 : 0;
  return n;
}

std::string AnswersKept(int n) {
  return n == 1 ? "1 answer is kept" : std::to_string(n) + " answers are kept";
}

// The run's targets as the journal records them: paths made absolute against the working folder.
JournalTargets TargetsOf(const CommandLine& cmd) {
  PrinterTarget printer = cmd.printer;
  if (printer.kind != PrinterTarget::Kind::kSpooler) {
    printer.value = LexicallyNormal(AbsolutePath(printer.value));
  }
  return {TargetName(printer), LexicallyNormal(AbsolutePath(cmd.driveA)), cmd.createDriveA};
}


// A word for a shell as the user would type it: quoted where it holds more than letters, digits
// and the usual marks of a path.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._-+,:@%") == std::string::npos) {
    return word;
  }
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

constexpr size_t kKeptElsewhereSaid = 8;

// Where nothing is kept for --resume: the user's interviews kept for other working folders, each
// with the command that goes on with it, a few lines at most.
void SayKeptElsewhere(const std::string& except) {
  const std::vector<KeptElsewhere> kept = KeptInterviewsOfTheUser(except);
  if (kept.empty()) return;
  std::fputs(kept.size() == 1 ? "holquest: an interview is kept for another working folder:\n"
                              : "holquest: interviews are kept for other working folders:\n",
             stderr);
  for (size_t i = 0; i < kept.size() && i < kKeptElsewhereSaid; ++i) {
    const KeptElsewhere& k = kept[i];
    const std::string command =
        "cd " + ShellWord(k.folder) + " && holquest" +
        (k.defaultName ? std::string() : " --journal=" + ShellWord(k.journal)) + " --resume";
    std::fprintf(stderr, "holquest:   %s (%d %s): %s\n", Printable(k.folder).c_str(), k.answers,
                 k.answers == 1 ? "answer" : "answers", Printable(command).c_str());
  }
  if (kept.size() > kKeptElsewhereSaid) {
    std::fprintf(stderr, "holquest:   and %zu more in %s\n", kept.size() - kKeptElsewhereSaid,
                 Printable(ParentPath(kept.front().journal)).c_str());
  }
}

}  // namespace

std::string KeptInterview::resumeCommand() const {
  return "holquest" + (named_ ? " --journal=" + path_ : std::string()) + options_ + " --resume";
}

// The first half of a start: the journal opened and locked; for --resume, read and checked whole,
// so that the targets it records are known before the printer and drive A: are checked.
bool KeptInterview::open(const CommandLine& cmd, int& status) {
  if (opened_) return true;
  opened_ = true;
  named_ = !cmd.journal.empty();
  std::string error;
  path_ = named_ ? cmd.journal : DefaultJournalPath(error);
  const auto end = [&status](int s, const std::string& line) {
    std::fprintf(stderr, "holquest: %s\n", line.c_str());
    status = s;
    return false;
  };
  JournalFile::Status opened = JournalFile::Status::kFailed;
  if (!path_.empty()) file_ = JournalFile::Open(path_, opened, error);
  if (opened == JournalFile::Status::kInUse) {
    return end(1, "the interview kept in " + path_ + " is in use by another holquest");
  }
  if (!file_ && !path_.empty()) {
    // Refused before the first question, as another user's drive A: is: the user learns it before
    // typing an answer, and another file takes the answers.
    return end(1, "the journal " + path_ + " cannot be used: " + error +
                      "; name a file of your own with --journal=FILE");
  }
  if (!file_) {
    // No place for a journal at all: the interview runs without one, said beside the screen.
    if (cmd.resume || cmd.fresh) return end(1, "no journal can be kept: " + error);
    noJournal_ = "no journal can be kept: " + error;
    return true;
  }
  if (!cmd.resume) return true;
  const std::string text = file_->read();
  if (text.empty()) {
    file_->remove();
    end(1, "no unfinished interview is kept in " + path_);
    SayKeptElsewhere(path_);
    return false;
  }
  try {
    recorded_ = ParseJournal(text, settings::kVersion);
    if (recorded_.whole == 0) {
      // Only a header cut short: no interview was ever kept in it.
      file_->remove();
      end(1, "no unfinished interview is kept in " + path_);
      SayKeptElsewhere(path_);
      return false;
    }
    if (recorded_.targets) {
      try {
        ParsePrinterTarget(recorded_.targets->printer);
      } catch (const BadPrinterTarget& e) {
        throw JournalDamaged(std::string("the printer it records is no printer: ") + e.what());
      }
    }
    // The whole journal is replayed once with nothing shown, printed or written, so a damaged
    // one is never half applied.
    Journal check(recorded_, nullptr, Journal::Mode::kCheck);
    JournalKeyboard keyboard(check, nullptr);
    JournalClock clock(check, nullptr);
    JournalPrinter printer(check, nullptr, false);
    JournalDrive drive(check, nullptr);
    Screen screen;
    Console console(screen, keyboard, clock);
    AnswerSheet sheet;
    try {
      RunInterview(console, sheet, Devices{printer, drive});
    } catch (const ReplayEnded&) {
      resumesAt_ = check.prompt();
    } catch (const RunEnded&) {
      if (check.replaying()) throw JournalDamaged("it goes on past the end of the interview");
    }
  } catch (const JournalDamaged& e) {
    return end(1, "the journal " + path_ + " cannot be resumed: " + e.what() + "; " +
                      (named_ ? "holquest --journal=" + path_ + " --new" : "holquest --new") +
                      " discards it");
  }
  if (!recorded_.torn.empty()) {
    file_->cut(recorded_.whole);
    lostTornAnswer_ = TornEntryMayHoldAnAnswer(recorded_.torn);
    std::fprintf(stderr, "holquest: the journal %s ends in an entry cut short by an interruption: %s\n",
                 path_.c_str(),
                 lostTornAnswer_ ? "the last answer was lost and is asked again"
                                 : "it is dropped, and no answer was lost");
  }
  return true;
}

CommandLine KeptInterview::withTargets(const CommandLine& cmd) {
  CommandLine out = cmd;
  if (!cmd.resume || !recorded_.targets) return out;
  const JournalTargets& first = *recorded_.targets;
  const JournalTargets given = TargetsOf(cmd);
  std::string taken;
  if (!cmd.printerNamed) {
    out.printer = ParsePrinterTarget(first.printer);
    taken = "the printer " + first.printer;
  } else if (given.printer != first.printer) {
    options_ += " --printer=" + given.printer;
  }
  if (!cmd.driveANamed) {
    out.driveA = first.driveA;
    out.createDriveA = first.driveAMadeWhenMissing;
    taken += (taken.empty() ? "" : " and ") + std::string("drive A: ") + first.driveA;
  } else if (given.driveA != first.driveA) {
    options_ += " --drive-a=" + given.driveA;
  }
  if (!taken.empty()) {
    std::fprintf(stderr, "holquest: resuming with %s of the first run\n", Printable(taken).c_str());
  }
  return out;
}

bool KeptInterview::start(const CommandLine& cmd, int& status) {
  if (!open(cmd, status)) return false;
  if (!file_) return true;
  if (cmd.resume) return true;
  if (cmd.fresh) {
    file_->clear();
  } else if (const std::string text = file_->read(); !text.empty()) {
    int answers = -1;
    try {
      answers = Answers(ParseJournal(text, settings::kVersion));
    } catch (const JournalDamaged&) {
    }
    if (answers != 0) {
      const std::string prefix = named_ ? "holquest --journal=" + path_ + " " : "holquest ";
      std::fprintf(stderr, "holquest: %s\n",
                   ("an unfinished interview is kept in " + path_ +
                    (answers > 0 ? " (" + std::to_string(answers) + (answers == 1 ? " answer)" : " answers)")
                                 : "") + "; " +
                    prefix + "--resume goes on with it, " + prefix +
                    "--new discards it and starts afresh").c_str());
      status = 1;
      return false;
    }
    file_->clear();
  }
  std::string hash;
  const std::string header = JournalHeader(settings::kVersion, &hash);
  file_->begin(header);
  recorded_ = ParsedJournal{{}, hash};
  targets_ = TargetsOf(cmd);
  folder_ = WorkingFolder();
  return true;
}

int KeptInterview::run(DevicePrinterSink& printer, Drive& drive, int cellsFd, Clock* fixedClock) {
  journal_ = std::make_unique<Journal>(recorded_, file_.get(), Journal::Mode::kRun);
  if (targets_) journal_->recordWithNext(TargetsEntry(*targets_));
  if (!folder_.empty()) journal_->recordWithNext({"folder", {folder_}});
  JournalPrinter keptPrinter(*journal_, &printer, printer.makesItsOutputAnew());
  JournalDrive keptDrive(*journal_, &drive);
  const auto interview = [&](Screen& screen, Keyboard& display, Clock& system) {
    // The journal's state beside the screen, as it changes: the screen itself stays the
    // questionnaire's.
    journal_->onStoreChange([&display](const std::string& sentence) { display.note(sentence); });
    if (!noJournal_.empty()) display.note("No journal is kept: answers are not kept if the run stops.");
    JournalKeyboard keyboard(*journal_, &display);
    JournalClock keptClock(*journal_, fixedClock != nullptr ? fixedClock : &system);
    Console console(screen, keyboard, keptClock);
    AnswerSheet sheet;
    RunInterview(console, sheet, Devices{keptPrinter, keptDrive});
  };
  // The screen is the terminal's, or goes as cells to holweb.
  cellsFd_ = cellsFd;
  const int status = cellsFd >= 0 ? RunOnCellsWith("holquest", cellsFd, interview)
                                  : RunOnTerminalWith("holquest", interview);
  journal_->onStoreChange(nullptr);
  return status;
}

void KeptInterview::finish(int status) {
  // An interview over on the cell display ends there only once the display has recorded it; till
  // then the journal stays, so that a display restarted in between finds the interview to resume
  // (to the closing screen again) rather than a folder with neither a journal nor an end.
  const bool endRecorded =
      status != 0 || cellsFd_ < 0 || ConfirmEndOnCells(cellsFd_, kEndRecordedWithinMs);
  if (!file_) {
    if (status != 0 && !noJournal_.empty()) {
      std::fprintf(stderr, "holquest: the answers are not kept (%s)\n", noJournal_.c_str());
    }
    return;
  }
  if (lostTornAnswer_) {
    std::fprintf(stderr,
                 "holquest: the last answer before the interruption was lost (the journal's last "
                 "entry was cut short) and was asked again\n");
  }
  // Entries the journal held back (the disk was full) get one more try before anything is said.
  if (journal_) journal_->flush();
  // What the file holds: the answers it was resumed with and those of this run that reached it.
  const int answers = Answers(recorded_) + (journal_ ? journal_->keptAnswers() : 0);
  const int unkept = journal_ ? journal_->unkeptAnswers() : 0;
  if ((status == 0 && endRecorded) || (answers == 0 && unkept == 0)) {
    file_->remove();
    return;
  }
  if (unkept > 0) {
    const std::string lost = unkept == 1 ? "the last answer is" : "the last " + std::to_string(unkept) + " answers are";
    if (answers == 0) {
      file_->remove();
      std::fprintf(stderr, "holquest: the answers are not kept (the journal %s cannot be written: %s)\n",
                   path_.c_str(), journal_->storeFailure().c_str());
      return;
    }
    std::fprintf(stderr, "holquest: the journal %s cannot be written (%s): %s not kept\n",
                 path_.c_str(), journal_->storeFailure().c_str(), lost.c_str());
  } else if (journal_ && journal_->storeFailedOnce()) {
    std::fprintf(stderr,
                 "holquest: the journal %s could not be written for a while; it was written again "
                 "with every answer\n",
                 path_.c_str());
  }
  if (status == 0) {
    std::fprintf(stderr,
                 "holquest: the display did not record the end of the interview; %s, and %s ends "
                 "it again\n",
                 AnswersKept(answers).c_str(), resumeCommand().c_str());
    return;
  }
  // Where a run resumed on the file goes on: after its last answer; a run that never came to the
  // terminal where the check stopped.
  std::string prompt = journal_ && !journal_->resumesAt().empty() ? journal_->resumesAt() : resumesAt_;
  prompt = Cp437ToUtf8(prompt);
  std::fprintf(stderr, "holquest: %s; %s goes on from \"%s\"\n", AnswersKept(answers).c_str(),
               resumeCommand().c_str(), prompt.c_str());
}

}  // namespace holventa

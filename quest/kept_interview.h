// The interview kept in its journal (console/journal.h, devices/journal_file.h): what a start
// does with the journal it finds, the run on the terminal over it, and what the end says.
//   plain start  no journal, or one without answers: a fresh interview. One with answers is
//                never discarded silently: the start is refused with a line naming --resume
//                and --new.
//   --resume     the journal is checked by replaying it whole first (nothing shown, printed or
//                written); a damaged one ends the program with one line and status 1, kept as
//                it is. Then the run replays it on the terminal without drawing and waits at the
//                prompt where it stopped.
//                A last line without its line end (an append cut short by a power loss) is cut
//                off and said, before the screen and in the exit lines; the answer it held is
//                asked again.
//                The printer and drive A: are those the first run recorded (made absolute, so
//                a resume from another folder reaches them), unless the command line names
//                its own; the line before the screen says which of the first run's it takes.
//                Where none is kept, the user's interviews kept for other working folders
//                are named, each with how to go on with it.
//   --new        the journal is emptied and a fresh interview starts.
// A journal that another holquest holds is refused. After the closing screen the journal is
// removed: on the cell display once the display has recorded the end (the protocol's `e`), so
// that an end it never learnt of is kept for a run resumed on it to reach again. A run ended
// before it says how many answers are kept and where --resume goes on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/clock.h"
#include "console/drive.h"
#include "console/journal.h"
#include "devices/command_line.h"
#include "devices/journal_file.h"
#include "devices/printer_target.h"

namespace holventa {

class KeptInterview {
 public:
  // Opens the journal and, for --resume, checks it whole (done once; start does it when not done
  // yet). False when the program ends here with `status` (its line is written).
  bool open(const CommandLine& cmd, int& status);
  // For --resume on a journal that records the first run's targets: the command line with them
  // in the place of a --printer or --drive-a it lacks, said in one line on standard error.
  CommandLine withTargets(const CommandLine& cmd);
  // Makes the journal ready for the run: emptied for --new, refused where a plain start finds
  // answers kept. False when the program ends here with `status` (its line is written).
  bool start(const CommandLine& cmd, int& status);
  // The interview over the journal, on the terminal or, with `cellsFd`, on the cell display of
  // that socket (holweb's), with the system clock or `fixedClock`: the exit status.
  int run(DevicePrinterSink& printer, Drive& drive, int cellsFd = -1, Clock* fixedClock = nullptr);
  // Once the terminal is given back and the outputs are in place, after the lines on them.
  void finish(int status);

 private:
  std::string resumeCommand() const;

  bool opened_ = false;
  std::string path_;
  // The options a resumed run was given in the place of the recorded targets: the next --resume
  // needs them too.
  std::string options_;
  std::optional<JournalTargets> targets_;  // recorded by a fresh run before its first entry
  std::string folder_;                     // and its working folder
  std::string noJournal_;  // why no journal is kept, when none is
  bool named_ = false;
  std::string resumesAt_;  // the prompt where the replay of the journal ends
  bool lostTornAnswer_ = false;  // the journal ended in a typed line cut short, dropped at start
  int cellsFd_ = -1;       // the cell display's socket, when the run was on one
  std::unique_ptr<JournalFile> file_;
  ParsedJournal recorded_;
  std::unique_ptr<Journal> journal_;
};

}  // namespace holventa

// holquest: the home-environment health questionnaire. The command line names the devices and
// the display (the terminal, or cells for holweb); once the display is given back, one line on
// standard error for each output of the run tells where it went, what a run ended early keeps in
// its journal, and below them what libraries wrote while the screen was up.
#include <signal.h>

#include <cstdio>
#include <string>

#include "build_settings.h"
#include "console/drive.h"
#include "devices/cell_display.h"
#include "devices/command_line.h"
#include "devices/folder_drive.h"
#include "devices/held_stderr.h"
#include "devices/journal_file.h"
#include "devices/paths.h"
#include "devices/printer_readiness.h"
#include "devices/printer_target.h"
#include "devices/signals.h"
#include "devices/system_clock.h"
#include "devices/terminal.h"
#include "quest/exit_lines.h"
#include "quest/interview.h"
#include "quest/kept_interview.h"
#include "quest/order/order_common.h"

namespace {

using namespace holventa;

// --check: one line for the printer and one for drive A: on standard output; 0 when both can
// work now.
int Check(const CommandLine& cmd) {
  Readiness printer;
  if (const std::string why = PdfTargetRefusal(cmd.printer); !why.empty()) {
    printer = {Readiness::State::kNever, why, ""};
  } else {
    try {
      OpenPrinterTarget(cmd.printer);
      printer = CheckPrinterTarget(cmd.printer);
    } catch (const PrinterModuleError& e) {
      printer = {Readiness::State::kNever, e.what(), ""};
    }
  }
  const char* const kWords[] = {"", "not ready: ", "cannot be used: "};
  std::printf("printer %s: %s%s\n", Printable(TargetName(cmd.printer)).c_str(),
              kWords[static_cast<int>(printer.state)], Printable(printer.said()).c_str());
  const Readiness drive = CheckDriveA(cmd.driveA, cmd.createDriveA);
  std::printf("drive A: %s: %s\n", Printable(LexicallyNormal(AbsolutePath(cmd.driveA))).c_str(),
              Printable(drive.said()).c_str());
  bool journalUsable = true;
  if (std::string error, path = cmd.journal.empty() ? DefaultJournalPath(error, false) : cmd.journal;
      path.empty()) {
    std::printf("journal: none can be kept: %s\n", Printable(error).c_str());
  } else {
    const Readiness journal = CheckJournal(path);
    journalUsable = journal.state == Readiness::State::kReady;
    std::printf("journal %s: %s\n", Printable(path).c_str(), Printable(journal.said()).c_str());
  }
  return printer.state == Readiness::State::kReady && drive.state == Readiness::State::kReady &&
                 journalUsable
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace holventa;
  // --version names the laboratory the order letter goes to, as set when the program was built.
  std::string laboratory;
  if (LabAddressIsSet()) {
    laboratory = "The order letter goes to:\n";
    for (const char* line : settings::kLabAddressLines) {
      if (*line != '\0') laboratory += std::string("  ") + line + "\n";
    }
  } else {
    laboratory = "No laboratory address was set in this build: its order letter names none.\n";
  }
  const ProgramInfo program{
      .name = "holquest",
      .version = settings::kVersion,
      .summary = "Conducts the HOLVENTA home-environment health questionnaire on this terminal.",
      .devices = true,
      .printerDefault = settings::kPrinterPath,
      .driveADefault = settings::kDriveAPath,
      .spooler = settings::kHasSpoolerPrinter,
      .pdf = settings::kHasPdfPrinter,
      .versionNotes = laboratory};
  CommandLine cmd = ParseCommandLine(program, argc, argv);
  if (!cmd.run) return AnswerCommandLine(program, cmd);
  if (cmd.check) return Check(cmd);
  // A resumed run goes to the first run's printer and drive A: (the journal records them), so
  // its journal is read before they are checked; the checks below are the same for them.
  KeptInterview kept;
  if (cmd.resume) {
    if (int status = 0; !kept.open(cmd, status)) return status;
    cmd = kept.withTargets(cmd);
  }
  // What can never work in this run is refused before anything is made or shown: a PDF target
  // that is no file, a printer whose module cannot be loaded, a default drive A: that others
  // could read or write.
  if (const std::string why = PdfTargetRefusal(cmd.printer); !why.empty()) {
    std::fprintf(stderr, "holquest: %s\n", Printable(why).c_str());
    return 1;
  }
  // The devices outlive the run on the terminal: they tell where the outputs went after it. A
  // printer whose module cannot be loaded, or that can never become ready in this run, stops the
  // program before anything is made or shown.
  std::unique_ptr<WatchedPrinterSink> printer;
  try {
    printer = std::make_unique<WatchedPrinterSink>(OpenPrinterTarget(cmd.printer), cmd.printer);
    if (const Readiness ready = CheckPrinterTarget(cmd.printer);
        ready.state == Readiness::State::kNever) {
      std::fprintf(stderr, "holquest: the printer %s cannot be used: %s\n",
                   Printable(TargetName(cmd.printer)).c_str(), Printable(ready.said()).c_str());
      return 1;
    }
  } catch (const PrinterModuleError& e) {
    std::fprintf(stderr, "holquest: %s\n", Printable(e.what()).c_str());
    return 1;
  }
  std::unique_ptr<FixedClock> fixedClock;
  try {
    fixedClock = FixedClockFromEnvironment();
  } catch (const BadFixedClock& e) {
    std::fprintf(stderr, "holquest: %s\n", Printable(e.what()).c_str());
    return 2;
  }
  // A file that reaches the user's file-size limit is a full disk to the journal, the printer
  // file and drive A: (the write fails with EFBIG), not the end of the program: from here on,
  // before the journal is first written.
  IgnoreFileSizeLimit();
  // The journal: checked, refused or emptied before anything is made or shown.
  if (int status = 0; !kept.start(cmd, status)) return status;
  if (cmd.createDriveA) {
    if (const std::string why = PrepareDefaultFolder(cmd.driveA); !why.empty()) {
      std::fprintf(stderr,
                   "holquest: the folder %s is not used as drive A: %s; name a folder of your "
                   "own with --drive-a\n",
                   Printable(cmd.driveA).c_str(), why.c_str());
      return 1;
    }
  }
  FolderDrive drive(cmd.driveA);
  drive.setDiskSize(cmd.driveASize);
  HeldStderr held;
  held.take();
  const int status = kept.run(*printer, drive, cmd.cellsFd, fixedClock.get());
  printer->finish();  // pages kept until the end of the run (a PDF file) go into place
  held.giveBack();
  if (const std::string pages = printer->pagesWentTo(); !pages.empty()) {
    std::fprintf(stderr, "holquest: the printed pages went to %s\n", Printable(pages).c_str());
  }
  // Ended (Ctrl+C, a hang-up, SIGTERM) while the printer was not ready, at its message: the lines
  // below say why. Otherwise a document that was not printed whole, and that nothing printed
  // whole after, has its line here: the order for another country, which has no printer message
  // to wait at, or a document the run ended in (while the printer kept it waiting).
  const bool endedNotReady = status != 0 && printer->notReady();
  const std::optional<UnprintedDocument> unprinted = printer->unprinted();
  const auto say = [](const std::string& lines) {
    std::fputs(Printable(lines, true).c_str(), stderr);
  };
  if (unprinted && !endedNotReady) {
    say(DocumentNotPrintedLine(unprinted->title, unprinted->linesPrinted, unprinted->why));
  }
  for (const std::string& file : drive.writtenFiles()) {
    std::fprintf(stderr, "holquest: the personal data file is %s\n", Printable(file).c_str());
  }
  if (endedNotReady) {
    say(PrinterNotReadyLines(TargetName(cmd.printer), *printer->notReady()));
    // The document the printer failed in: why is the line above.
    if (unprinted) {
      say(DocumentNotPrintedLine(unprinted->title, unprinted->linesPrinted,
                                 unprinted->printerFailed ? "" : unprinted->why));
    }
  }
  // The outputs are in place: the journal goes (on the cell display, once the display has
  // recorded the end) or says what it keeps.
  kept.finish(status);
  held.show();
  return status;
}

// holquest: the home-environment health questionnaire. The command line names the devices and
// the display (the terminal, or cells for holweb); once the display is given back, one line on standard error for each output of the run tells where
// it went.
#include <cstdio>

#include "build_settings.h"
#include "console/drive.h"
#include "devices/cell_display.h"
#include "devices/command_line.h"
#include "devices/folder_drive.h"
#include "devices/printer_target.h"
#include "devices/system_clock.h"
#include "devices/terminal.h"
#include "quest/interview.h"

int main(int argc, char** argv) {
  using namespace holventa;
  const ProgramInfo program{
      "holquest",
      settings::kVersion,
      "Conducts the HOLVENTA home-environment health questionnaire on this terminal.",
      true,
      settings::kPrinterPath,
      settings::kDriveAPath};
  const CommandLine cmd = ParseCommandLine(program, argc, argv);
  if (!cmd.run) {
    std::fputs(cmd.out.c_str(), stdout);
    std::fputs(cmd.err.c_str(), stderr);
    return cmd.exitStatus;
  }
  // The devices outlive the run on the terminal: they tell where the outputs went after it. A
  // printer whose module cannot be loaded stops the program before anything is made or shown.
  std::unique_ptr<DevicePrinterSink> printer;
  try {
    printer = OpenPrinterTarget(cmd.printer);
  } catch (const PrinterModuleError& e) {
    std::fprintf(stderr, "holquest: %s\n", e.what());
    return 1;
  }
  std::unique_ptr<FixedClock> fixedClock;
  try {
    fixedClock = FixedClockFromEnvironment();
  } catch (const BadFixedClock& e) {
    std::fprintf(stderr, "holquest: %s\n", e.what());
    return 2;
  }
  if (cmd.createDriveA) CreateFolderIfMissing(cmd.driveA);
  FolderDrive drive(cmd.driveA);
  const auto interview = [&](Console& c) {
    AnswerSheet sheet;
    RunInterview(c, sheet, Devices{*printer, drive});
  };
  // The screen is the terminal's, or goes as cells to holweb.
  SystemClock systemClock;
  const int status =
      cmd.cellsFd >= 0
          ? RunOnCells("holquest", cmd.cellsFd, fixedClock ? *fixedClock : systemClock, interview)
          : RunOnTerminal("holquest", interview, fixedClock.get());
  printer->finish();  // pages kept until the end of the run (a PDF file) go into place
  if (const std::string pages = printer->pagesWentTo(); !pages.empty()) {
    std::fprintf(stderr, "holquest: the printed pages went to %s\n", pages.c_str());
  }
  for (const std::string& file : drive.writtenFiles()) {
    std::fprintf(stderr, "holquest: the personal data file is %s\n", file.c_str());
  }
  return status;
}

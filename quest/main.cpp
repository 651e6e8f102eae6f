// holquest: the home-environment health questionnaire. The command line names the devices; once
// the terminal is given back, one line on standard error for each output of the run tells where
// it went.
#include <cstdio>
#include <filesystem>

#include "build_settings.h"
#include "console/drive.h"
#include "devices/command_line.h"
#include "devices/folder_drive.h"
#include "devices/printer_readiness.h"
#include "devices/printer_target.h"
#include "devices/terminal.h"
#include "quest/exit_lines.h"
#include "quest/interview.h"

namespace {

using namespace holventa;

// --check: one line for the printer and one for drive A: on standard output; 0 when both can
// work now.
int Check(const CommandLine& cmd) {
  Readiness printer;
  try {
    OpenPrinterTarget(cmd.printer);
    printer = CheckPrinterTarget(cmd.printer);
  } catch (const PrinterModuleError& e) {
    printer = {Readiness::State::kNever, e.what(), ""};
  }
  const char* const kWords[] = {"", "not ready: ", "cannot be used: "};
  std::printf("printer %s: %s%s\n", TargetName(cmd.printer).c_str(),
              kWords[static_cast<int>(printer.state)], printer.said().c_str());
  const Readiness drive = CheckDriveA(cmd.driveA, cmd.createDriveA);
  std::error_code ignored;
  std::printf("drive A: %s: %s\n",
              std::filesystem::absolute(cmd.driveA, ignored).lexically_normal().c_str(),
              drive.said().c_str());
  return printer.state == Readiness::State::kReady && drive.state == Readiness::State::kReady ? 0
                                                                                              : 1;
}

}  // namespace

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
  if (cmd.check) return Check(cmd);
  // The devices outlive the run on the terminal: they tell where the outputs went after it. A
  // printer whose module cannot be loaded, or that can never become ready in this run, stops the
  // program before anything is made or shown.
  std::unique_ptr<WatchedPrinterSink> printer;
  try {
    printer = std::make_unique<WatchedPrinterSink>(OpenPrinterTarget(cmd.printer), cmd.printer);
    if (const Readiness ready = CheckPrinterTarget(cmd.printer);
        ready.state == Readiness::State::kNever) {
      std::fprintf(stderr, "holquest: the printer %s cannot be used: %s\n",
                   TargetName(cmd.printer).c_str(), ready.said().c_str());
      return 1;
    }
  } catch (const PrinterModuleError& e) {
    std::fprintf(stderr, "holquest: %s\n", e.what());
    return 1;
  }
  if (cmd.createDriveA) CreateFolderIfMissing(cmd.driveA);
  FolderDrive drive(cmd.driveA);
  const int status = RunOnTerminal("holquest", [&](Console& c) {
    AnswerSheet sheet;
    RunInterview(c, sheet, Devices{*printer, drive});
  });
  printer->finish();  // pages kept until the end of the run (a PDF file) go into place
  if (const std::string pages = printer->pagesWentTo(); !pages.empty()) {
    std::fprintf(stderr, "holquest: the printed pages went to %s\n", pages.c_str());
  }
  for (const std::string& file : drive.writtenFiles()) {
    std::fprintf(stderr, "holquest: the personal data file is %s\n", file.c_str());
  }
  // Ended (Ctrl+C, a hang-up, SIGTERM) while the printer was not ready, at its message.
  if (status != 0 && printer->notReady()) {
    std::fputs(PrinterNotReadyLines(TargetName(cmd.printer), *printer->notReady()).c_str(), stderr);
  }
  return status;
}

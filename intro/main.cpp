// holintro: the introduction screens, run before holquest. It ends with the note still on the
// screen; no closing screen is drawn.
#include <cstdio>

#include "build_settings.h"
#include "devices/command_line.h"
#include "devices/terminal.h"
#include "intro/intro.h"

int main(int argc, char** argv) {
  using namespace holventa;
  const ProgramInfo program{
      "holintro", settings::kVersion,
      "Shows the introduction screens of the HOLVENTA questionnaire on this terminal."};
  const CommandLine cmd = ParseCommandLine(program, argc, argv);
  if (!cmd.run) {
    std::fputs(cmd.out.c_str(), stdout);
    std::fputs(cmd.err.c_str(), stderr);
    return cmd.exitStatus;
  }
  return RunOnTerminal("holintro", [](Console& c) { RunIntro(c); });
}

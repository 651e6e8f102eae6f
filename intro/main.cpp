// holintro: the introduction screens, run before holquest. It ends with the note still on the
// screen; no closing screen is drawn.
#include "build_settings.h"
#include "devices/command_line.h"
#include "devices/held_stderr.h"
#include "devices/terminal.h"
#include "intro/intro.h"

int main(int argc, char** argv) {
  using namespace holventa;
  const ProgramInfo program{
      "holintro", settings::kVersion,
      "Shows the introduction screens of the HOLVENTA questionnaire on this terminal."};
  const CommandLine cmd = ParseCommandLine(program, argc, argv);
  if (!cmd.run) return AnswerCommandLine(program, cmd);
  HeldStderr held;  // nothing but the screen on the terminal while it is up
  held.take();
  const int status = RunOnTerminal("holintro", [](Console& c) { RunIntro(c); });
  held.giveBack();
  held.show();
  return status;
}

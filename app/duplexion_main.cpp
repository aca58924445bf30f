// duplexion [FILE|FOLDER]: the stereo viewer. It shows the file, or the first
// picture of the folder, or of its own folder without an argument.
// DUPLEXION_DISPLAY=headless runs it without a screen; otherwise it opens an
// SDL2 window when a display server is named.
#include <cstdio>
#include <exception>

#include "app/ViewerStartup.h"
#include "platform/display/display.h"
#include "platform/display/sdl/sdl.h"
#include "platform/rtl/system.h"

// A sanitized build asks this at exit: the leak report follows the program's
// flag, which is on only under a debugger.
extern "C" int __lsan_is_turned_off() { return ReportMemoryLeaksOnShutdown ? 0 : 1; }

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  // The environment chooses between a screen and the headless display.
  display::UseSdlDisplay();
  int code = 0;
  ViewerUnitsInitialize();
  try {
    ProgramMainBlock();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Duplexion: %s\n", e.what());
    code = 1;
  }
  ViewerUnitsFinalize();
  display::ShutdownDisplay();
  return code;
}

// The viewer's program up to its first present, for viewer_open's
// whole-process variant: the start-up of app/duplexion_main.cpp with the file on the
// command line, on a headless screen of the given size. The moment the main
// window's pixels first reach the screen it tells the program that started it
// (TellReady) and ends.
//
//   viewer_first_present WIDTH HEIGHT FILE
//
// Exit code 0 at the first present, 1 when the program ended without one
// (an error), 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/ViewerStartup.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/rtl/system.h"
#include "platform/win/backend.h"

namespace {

class FirstPresentBackend : public display::HeadlessBackend {
public:
  using HeadlessBackend::HeadlessBackend;
  void Present(win::HWND hwnd, const win::Surface& surface, const win::RECT& dirty) override {
    HeadlessBackend::Present(hwnd, surface, dirty);
    if (ViewerMain && ViewerMain->HandleAllocated() && hwnd == ViewerMain->Handle()) {
      TellReady();
      std::fflush(nullptr);
      std::_Exit(0);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT FILE\n", argv[0]);
    return 2;
  }
  const int32_t width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (width <= 0 || height <= 0) return 2;
  SetCommandLine(std::vector<std::string>{argv[0], argv[3]});
  display::UseHeadlessDisplay();
  // Registered before the units start, so that the application takes this
  // display instead of making its own.
  FirstPresentBackend backend(win::SIZE{width, height});
  win::SetDisplayBackend(&backend);
  int code = 1;
  ViewerUnitsInitialize();
  try {
    ProgramMainBlock();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "viewer_first_present: %s\n", e.what());
  }
  ViewerUnitsFinalize();
  win::SetDisplayBackend(nullptr);
  return code;
}

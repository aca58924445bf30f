// Loads one file through the load-and-save component as a program does, for
// the checks that run it under an address-space limit (toolarge_test.cpp): a
// picture whose buffer the limit leaves no room for, with the temporary-file
// folder one that cannot be made, has nowhere to go. It needs a build without
// sanitizers: their run-times cannot start under such a limit.
//
//   toolarge_load FILE [JPEGSCALE]
// JPEGSCALE: the component's JpegScale (2 half, 3 quarter, 4 eighth).
//
// Prints "read W x H", or "too large: <reason>" / "refused (kind K): <reason>"
// and exits 0; 2 when the file is not there.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iefilestorage.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/vector/iestartup.h"

int main(int argc, char** argv) {
  if (argc < 2 || !std::filesystem::exists(argv[1])) {
    std::printf("usage: toolarge_load FILE [JPEGSCALE], FILE there\n");
    return 2;
  }
  // Started as the program starts it: some readers ask the view's units.
  IEStartLibrary();
  IETempDirectory = (std::filesystem::path(argv[1]).parent_path() / "no-such-folder").string();
  std::string outcome;
  {
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    if (argc > 2) io->Params().JpegScale = uint8_t(std::atoi(argv[2]));
    try {
      io->LoadFromFile(argv[1]);
      if (!io->Aborting())
        outcome = "read " + std::to_string(target.GetWidth()) + " x " + std::to_string(target.GetHeight());
      else if (io->AbortFailure().Kind == iefTooLarge)
        outcome = "too large: " + io->AbortMessage();
      else
        outcome = "refused (kind " + std::to_string(int(io->AbortFailure().Kind)) + "): " + io->AbortMessage();
    } catch (const std::exception& e) {
      outcome = std::string("raised: ") + e.what();
    }
  }
  IEStopLibrary();
  std::printf("%s\n", outcome.c_str());
  return 0;
}

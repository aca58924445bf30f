// Loads JPEG 2000 files through the reader, for the memory-limit check
// (j2000_memory_limit_test.sh), which runs it under address-space limits. It
// needs a build without sanitizers: their run-times cannot start under such
// a limit.
//
// Prints for each file "read W x H" or "refused: <message>" and exits 0 when
// every load either gave a picture or failed with a message; 3 when one did
// neither (no picture and no failure, a failure without a message, an
// exception out of the reader); 2 when a file could not be read. A signal
// (an abort in a library) ends it as it ends any program.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ioparams.h"

namespace {

// 0, 2 or 3 as above.
int Load(const char* name) {
  std::vector<char> bytes;
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size >= 0) {
    bytes.resize(size_t(size));
    in.seekg(0);
    in.read(bytes.data(), size);
  }
  if (size < 0 || !in) {
    std::printf("%s: cannot be read\n", name);
    return 2;
  }
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  try {
    ReadJ2000Stream(stream, bitmap, params, false, progress);
  } catch (const std::bad_alloc&) {
    std::printf("%s: out of memory outside the reader's care\n", name);
    return 3;
  } catch (...) {
    std::printf("%s: an exception left the reader\n", name);
    return 3;
  }
  if (aborting && !progress.AbortMessage().empty()) {
    std::printf("%s: refused: %s\n", name, progress.AbortMessage().c_str());
    return 0;
  }
  if (!aborting && bitmap.GetWidth() > 0 && bitmap.GetHeight() > 0) {
    std::printf("%s: read %d x %d\n", name, bitmap.GetWidth(), bitmap.GetHeight());
    return 0;
  }
  std::printf("%s: %s\n", name, aborting ? "failed without a message" : "neither read nor failed");
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  // The YCbCr tables; the rest of the image library's start-up (its threads
  // above all, whose stacks count against the limit) is not needed.
  IEJ2000Initialize();
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const int r = Load(argv[i]);
    if (r > status) status = r;
  }
  std::fflush(stdout);
  return status;
}

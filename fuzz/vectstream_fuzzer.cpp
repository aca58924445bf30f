// The vector view's objects stream and layers-plus-objects stream, loaded
// into one view that lives for the whole run (each load replaces its
// objects), after the sniffer's tests of both. A load may answer False or
// raise the stream's read or inflate error; anything else is a finding.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_framework.h"
#include "fuzz/fuzz_start.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/iezlib.h"
#include "imaging/vector/ievect.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartFramework();
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  static TVovidErVect* view = [] {
    auto* v = new TVovidErVect(nullptr);
    v->SetLegacyBitmap(false);
    return v;
  }();
  TIEMemStream stream(data, int64_t(size));
  TVovidErVect::IsObjectsStream(stream);
  TVovidErVect::IsAllStream(stream);
  try {
    view->LoadObjectsFromStream(stream);
  } catch (const EReadError&) {
  } catch (const EZLibError&) {
  }
  stream.SetPosition(0);
  try {
    view->LoadAllFromStream(stream);
  } catch (const EReadError&) {
  } catch (const EZLibError&) {
  }
  return 0;
}

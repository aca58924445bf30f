// The view's layer stream and single-layer record: loaded into one view that
// lives for the whole run (each load replaces its layers), with the sniffer's
// layers test first. The failures the loaders report are False; any exception
// out of them is a finding.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_framework.h"
#include "fuzz/fuzz_start.h"
#include "imaging/core/iestreams.h"
#include "imaging/view/voviderview.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartFramework();
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  static TVovidErView* view = [] {
    auto* v = new TVovidErView(nullptr);
    v->SetLegacyBitmap(false);
    return v;
  }();
  TIEMemStream stream(data, int64_t(size));
  IsLayersStream(stream);
  view->LoadLayersFromStream(stream);
  stream.SetPosition(0);
  view->GetLayer(0)->LoadFromStream(stream);
  return 0;
}

// The view's selection record in its three loading modes (the input's last
// byte picks), onto a view whose current layer is 16 x 8 at (3, -2).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_framework.h"
#include "fuzz/fuzz_start.h"
#include "imaging/core/iestreams.h"
#include "imaging/view/voviderview.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartFramework();
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TVovidErView* view = [] {
    auto* v = new TVovidErView(nullptr);
    v->SetLegacyBitmap(false);
    v->GetIEBitmap()->Allocate(16, 8, ie24RGB);
    v->GetCurrentLayer()->PosX = 3;
    v->GetCurrentLayer()->PosY = -2;
    return v;
  }();
  TIEMemStream stream(data, int64_t(size));
  view->LoadSelectionFromStream(stream, size > 0 ? data[size - 1] % 3 : 0);
  return 0;
}

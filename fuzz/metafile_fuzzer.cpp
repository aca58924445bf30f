// Metafiles (WMF and EMF) through the framework's metafile class: read, then
// played onto a small bitmap's canvas at the input's own aspect and stretched.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesStream stream(std::vector<uint8_t>(data, data + size));
  TMetafile m;
  try {
    m.LoadFromStream(stream);
  } catch (const Exception&) {
    return 0;
  }
  TBitmap b(48, 32);
  b.Canvas()->StretchDraw(TRect(0, 0, 48, 32), &m);
  b.Canvas()->StretchDraw(TRect(40, 30, 2, 3), &m);  // mirrored
  return 0;
}

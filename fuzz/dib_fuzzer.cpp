// Packed DIBs as the clipboard and image marks hand them over: imported from
// an exact-size block, from a movable block, with the rows apart, through the
// picture adapter's clipboard loader, drawn into a DIB bitmap and
// gamma-corrected. The input's last byte picks the path; an imported image is
// exported again and that block imported once more.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iedib.h"
#include "imaging/core/iedibbitmap.h"
#include "imaging/io/iegraphicbase.h"

namespace {

// The input in a movable block of its own size.
win::HGLOBAL Movable(const uint8_t* data, size_t size) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
  TIEGlobalLock lock(h);
  if (lock.Data() && size) std::memcpy(lock.Data(), data, size);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t path = data[size - 1];
  --size;
  TIEBitmap bitmap;
  int32_t bits = 0;
  switch (path % 6) {
    case 0:
      bits = DIBToIEBitmap(data, int64_t(size), bitmap);
      break;
    case 1: {
      TIEGlobalBlock block(Movable(data, size));
      bits = DIBToIEBitmap(block.Get(), bitmap);
      break;
    }
    case 2: {
      // The header and table apart from the rows, split where the second-last byte says.
      const size_t split = size ? std::min<size_t>(size, 40 + size_t(data[size - 1]) * 4) : 0;
      bits = DIBToIEBitmap(data, int64_t(split), bitmap, data + split, int64_t(size - split));
      break;
    }
    case 3: {
      TIEDibbitmap target;
      DrawDIBToDibBitmap(data, int64_t(size), target);
      return 0;
    }
    case 4: {
      TIEGlobalBlock block(Movable(data, size));
      TIEGraphicBase graphic;
      graphic.LoadFromClipboardFormat(win::CF_DIB, block.Get(), nullptr);
      bitmap.Assign(graphic.IEBitmap());
      bits = bitmap.IsEmpty() ? 0 : 1;
      break;
    }
    default: {
      TIEGlobalBlock block(Movable(data, size));
      GammaCorrectDIB(block.Get(), 0.5 + (path >> 3) / 8.0);
      bits = DIBToIEBitmap(block.Get(), bitmap);
      break;
    }
  }
  if (bits == 0) return 0;
  TIEGlobalBlock again(_CopyBitmaptoDIBEx(bitmap, 0, 0, 0, 0, 96, 96));
  TIEBitmap back;
  DIBToIEBitmap(again.Get(), back);
  return 0;
}

#include "imaging/core/iememblock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iefilestorage.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr int64_t kHeapLimit = 0x100000;  // 1 MiB: smaller blocks come from the heap
// The tag sits in the first byte of a header that keeps the caller's block as aligned as malloc's.
constexpr int64_t kHeader = alignof(std::max_align_t);
constexpr uint8_t kTagHeap = 0;
constexpr uint8_t kTagGlobal = 1;
constexpr uint8_t kTagMapped = 2;
// From kHugePagesFrom on a block is a mapping of its own that the kernel may
// back with 2 MiB pages: a fresh 4 KiB page costs a fault of several
// microseconds (tens on a busy virtual machine) at its first touch, which made
// loading a large picture cost far more than its pixels; one fault per 2 MiB
// keeps the cost of new memory in line with its size.
constexpr int64_t kMappedFrom = int64_t(kHugePagesFrom);
// AddressSanitizer guards heap blocks only: under it large blocks stay on the
// heap, so that a row written past a picture's end is still caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUPLEXION_HEAP_ONLY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DUPLEXION_HEAP_ONLY 1
#endif
#ifdef DUPLEXION_HEAP_ONLY
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif

// Before a mapped block's tag: where its mapping starts (as a distance back
// from the block) and the mapping's length.
struct TMappedHeader {
  uint64_t offset;
  uint64_t length;
};
static_assert(sizeof(TMappedHeader) <= 2 * kHeader);

// Zero-filled, as fresh mappings are; null when the system refuses it. The
// mapping starts on a 2 MiB boundary, its header there and the block after
// it, and ends on one: a tail in small pages would pay the faults the mapping
// is for.
uint8_t* MapBlock(int64_t size) {
  constexpr size_t header = 2 * size_t(kHeader);
  const size_t length = (size_t(size) + header + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  auto* start = static_cast<uint8_t*>(MapPages(length, kHugePageBytes, true));
  if (!start) return nullptr;
  uint8_t* block = start + header;
  const TMappedHeader h{uint64_t(header), uint64_t(length)};
  std::memcpy(start, &h, sizeof h);
  block[-kHeader] = kTagMapped;
  return block;
}

bool Holdable(int64_t size) {
  return size >= 0 && uint64_t(size) <= IEGetPhysicalMemory(false) && uint64_t(size) <= SIZE_MAX - 64;
}

}  // namespace

void* IEGlobalAllocZero(int64_t size) {
  if (!Holdable(size)) return nullptr;
  return std::calloc(1, size_t(size > 0 ? size : 1));
}

void IEGlobalFreeAndNil(void*& p) {
  std::free(p);
  p = nullptr;
}

void IETryGetMem(void*& p, int64_t size) {
  p = Holdable(size) ? std::malloc(size_t(size > 0 ? size : 1)) : nullptr;
}

void* IELargeAlloc(int64_t size) {
  if (!Holdable(size) || size > INT64_MAX - kHeader) return nullptr;
  if (kMapLargeBlocks && size >= kMappedFrom)
    if (uint8_t* mapped = MapBlock(size)) return mapped;
  uint8_t* block = nullptr;
  uint8_t tag = kTagHeap;
  if (size < kHeapLimit) block = static_cast<uint8_t*>(std::malloc(size_t(size + kHeader)));
  if (!block) {
    block = static_cast<uint8_t*>(IEGlobalAllocZero(size + kHeader));
    tag = kTagGlobal;
  }
  if (!block) return nullptr;
  block[0] = tag;
  return block + kHeader;
}

void* IELargeAllocForOverwrite(int64_t size) {
  if (!Holdable(size) || size > INT64_MAX - kHeader) return nullptr;
  if (!kMapLargeBlocks || size < kMappedFrom)
    if (auto* block = static_cast<uint8_t*>(std::malloc(size_t(size + kHeader)))) {
      block[0] = kTagHeap;
      return block + kHeader;
    }
  return IELargeAlloc(size);
}

void IELargeFree(void*& p) {
  if (!p) return;
  uint8_t* block = static_cast<uint8_t*>(p) - kHeader;
  if (block[0] == kTagMapped) {
    TMappedHeader h;
    std::memcpy(&h, static_cast<uint8_t*>(p) - 2 * kHeader, sizeof h);
    UnmapPages(static_cast<uint8_t*>(p) - h.offset, size_t(h.length));
  } else if (block[0] == kTagGlobal) {
    void* g = block;
    IEGlobalFreeAndNil(g);
  } else {
    std::free(block);
  }
  p = nullptr;
}

bool IELargeBlockIsGlobal(const void* p) {
  // A mapped block is zero-filled as well.
  return p && (static_cast<const uint8_t*>(p)[-kHeader] == kTagGlobal || static_cast<const uint8_t*>(p)[-kHeader] == kTagMapped);
}

// ---- colour tables of platform bitmaps -------------------------------------------------------

void IEGrayColorTable(TBitmap* bitmap) {
  if (!bitmap) return;
  std::vector<win::RGBQUAD> table(256);
  for (int i = 0; i < 256; ++i) table[size_t(i)] = win::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  bitmap->SetColorTable(table);
}

bool IEIsGrayColorTable(TBitmap* bitmap) {
  if (!bitmap) return true;
  const std::vector<win::RGBQUAD> table = bitmap->ColorTable();
  for (size_t i = 0; i < std::min<size_t>(table.size(), 256); ++i)
    if (table[i].rgbRed != i || table[i].rgbGreen != i || table[i].rgbBlue != i) return false;
  return true;
}

void IECopyColorTableToPalette(TBitmap* bitmap, TIEBitmap* image) {
  if (!bitmap || !image || bitmap->PixelFormat() != pf8bit || image->GetPixelFormat() != ie8p) return;
  const std::vector<win::RGBQUAD> table = bitmap->ColorTable();
  for (size_t i = 0; i < std::min<size_t>(table.size(), 256); ++i)
    image->SetPaletteColor(int32_t(i), TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed});
}

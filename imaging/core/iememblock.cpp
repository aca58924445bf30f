#include "imaging/core/iememblock.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iefilestorage.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr int64_t kHeapLimit = 0x100000;  // 1 MiB: smaller blocks come from the heap
// The tag sits in the first byte of a header that keeps the caller's block as aligned as malloc's.
constexpr int64_t kHeader = alignof(std::max_align_t);
constexpr uint8_t kTagHeap = 0;
constexpr uint8_t kTagGlobal = 1;
constexpr uint8_t kTagMapped = 2;
// From here on the heap maps every block afresh, and a fresh page costs a
// fault on first touch; such blocks are mapped here instead, in huge pages
// where the system gives them, which take a fault per 2 MiB.
constexpr int64_t kMapFrom = int64_t(32) << 20;
constexpr int64_t kHugePage = int64_t(2) << 20;
static_assert(kHeader >= 2 * sizeof(int64_t), "the header holds the tag and the mapping's length");

bool Holdable(int64_t size) {
  return size >= 0 && uint64_t(size) <= IEGetPhysicalMemory(false) && uint64_t(size) <= SIZE_MAX - 64;
}

// A zero-filled mapping of at least size + kHeader bytes on a huge-page
// boundary, its length in the header after the tag; null on failure.
uint8_t* MapBlock(int64_t size) {
  const int64_t length = (size + kHeader + kHugePage - 1) / kHugePage * kHugePage;
  void* wide = mmap(nullptr, size_t(length + kHugePage), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (wide == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(wide);
  const uintptr_t aligned = (start + uintptr_t(kHugePage) - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(wide, aligned - start);
  if (const uintptr_t tail = start + uintptr_t(length + kHugePage) - (aligned + uintptr_t(length)))
    munmap(reinterpret_cast<void*>(aligned + uintptr_t(length)), tail);
  auto* block = reinterpret_cast<uint8_t*>(aligned);
  madvise(block, size_t(length), MADV_HUGEPAGE);
  block[0] = kTagMapped;
  std::memcpy(block + sizeof(int64_t), &length, sizeof length);
  return block;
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
  uint8_t* block = nullptr;
  uint8_t tag = kTagHeap;
  if (size >= kMapFrom)
    if (uint8_t* mapped = MapBlock(size)) return mapped + kHeader;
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
  if (size < kMapFrom)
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
    int64_t length;
    std::memcpy(&length, block + sizeof(int64_t), sizeof length);
    munmap(block, size_t(length));
  } else if (block[0] == kTagGlobal) {
    void* g = block;
    IEGlobalFreeAndNil(g);
  } else {
    std::free(block);
  }
  p = nullptr;
}

bool IELargeBlockIsGlobal(const void* p) {
  if (!p) return false;
  const uint8_t tag = static_cast<const uint8_t*>(p)[-kHeader];
  return tag == kTagGlobal || tag == kTagMapped;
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

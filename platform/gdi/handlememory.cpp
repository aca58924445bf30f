// A bump allocator over reserved address space that never moves backwards.
// Each page counts the live objects that touch it; once none is left and
// the bump pointer has passed it, its memory is returned with MADV_DONTNEED
// while the mapping (and so the address) stays reserved. Nothing reads a
// dead object's memory: handles are checked against the live registry by
// address only.
//
// Dead pages go back in batches, adjacent ones as one range: every call
// interrupts each processor running one of the program's threads to flush
// its address cache, and painting makes and deletes thousands of brushes
// while pictures decode on other threads.
#include "platform/gdi/handlememory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/rtl/sysutils.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define DUPLEXION_HANDLE_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DUPLEXION_HANDLE_LSAN 1
#endif
#if DUPLEXION_HANDLE_LSAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace win::detail {

namespace {

// Address space is cheap: a chunk is reserved without backing and only the
// pages touched cost memory.
constexpr std::size_t kChunk = std::size_t(4) << 20;
constexpr std::size_t kAlign = alignof(std::max_align_t);
// Dead pages held before they go back: a quarter of a megabyte.
constexpr std::size_t kDeadBatch = 64;

// The bump pointer walks into fresh memory all the time (painting makes
// thousands of objects), and a fresh page costs a fault, which on a virtual
// machine takes microseconds: the chunk is aligned to huge pages and asks for
// them, so that one fault brings 2 MB. Releasing dead pages splits a huge page
// as it would release small ones.
void* MapChunk(std::size_t bytes) { return MapPages(bytes, kHugePageBytes, true); }

struct Arena {
  std::mutex Mutex;
  uintptr_t Next = 0, End = 0;
  uintptr_t PageSize = uintptr_t(sysconf(_SC_PAGESIZE));
  std::unordered_map<uintptr_t, uint32_t> Live;  // page start -> live objects touching it

  uintptr_t PageOf(uintptr_t a) const { return a & ~(PageSize - 1); }

  std::vector<uintptr_t> Dead;  // pages to release, at most kDeadBatch

  // A page with no live object that the bump pointer has left (or whose
  // chunk it has left) will never be used again. The page under the bump
  // pointer is released later, when its next object dies or its chunk is left.
  void ReleaseIfDead(uintptr_t page) {
    const bool underBump = page < End && page + PageSize > Next;
    if (underBump || Live.find(page) != Live.end()) return;
    if (Dead.capacity() == 0) Dead.reserve(kDeadBatch);
    Dead.push_back(page);
    if (Dead.size() >= kDeadBatch) ReleaseDead();
  }

  void ReleaseDead() {
    std::sort(Dead.begin(), Dead.end());
    for (size_t i = 0; i < Dead.size();) {
      size_t j = i + 1;
      while (j < Dead.size() && Dead[j] == Dead[j - 1] + PageSize) ++j;
      madvise(reinterpret_cast<void*>(Dead[i]), (j - i) * PageSize, MADV_DONTNEED);
      i = j;
    }
    Dead.clear();
  }

  bool Reserve(std::size_t size) {
    const std::size_t bytes = size > kChunk ? (size + PageSize - 1) & ~(PageSize - 1) : kChunk;
    void* p = MapChunk(bytes);
    if (!p) return false;
#if DUPLEXION_HANDLE_LSAN
    // Live objects own heap memory; the leak checker must see their pointers.
    __lsan_register_root_region(p, bytes);
#endif
    const uintptr_t oldNext = Next;
    const bool hadChunk = End != 0;
    Next = reinterpret_cast<uintptr_t>(p);
    End = Next + bytes;
    if (hadChunk && oldNext % PageSize != 0) ReleaseIfDead(PageOf(oldNext));
    return true;
  }
};

Arena& A() {
  static auto* a = new Arena;
  return *a;
}

}  // namespace

void* AllocateHandleMemory(std::size_t size) {
  if (size == 0) size = 1;
  size = (size + kAlign - 1) & ~(kAlign - 1);
  Arena& a = A();
  std::lock_guard lock(a.Mutex);
  if (a.End - a.Next < size && !a.Reserve(size)) throw std::bad_alloc();
  const uintptr_t p = a.Next;
  a.Next += size;
  for (uintptr_t page = a.PageOf(p); page < p + size; page += a.PageSize) ++a.Live[page];
#if DUPLEXION_HANDLE_LSAN
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(p), size);
#endif
  return reinterpret_cast<void*>(p);
}

void FreeHandleMemory(void* ptr, std::size_t size) {
  if (!ptr) return;
  if (size == 0) size = 1;
  size = (size + kAlign - 1) & ~(kAlign - 1);
  const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
  Arena& a = A();
  std::lock_guard lock(a.Mutex);
#if DUPLEXION_HANDLE_LSAN
  // A use after delete is reported as it would be for the heap.
  ASAN_POISON_MEMORY_REGION(ptr, size);
#endif
  for (uintptr_t page = a.PageOf(p); page < p + size; page += a.PageSize) {
    auto it = a.Live.find(page);
    if (it == a.Live.end()) continue;
    if (--it->second == 0) {
      a.Live.erase(it);
      a.ReleaseIfDead(page);
    }
  }
}

}  // namespace win::detail

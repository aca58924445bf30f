// Memory for objects whose address is their handle: addresses are never
// handed out twice, and the pages of dead objects go back to the system.
#include "platform/gdi/handlememory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace win::detail {
namespace {

uintptr_t PageSize() { return uintptr_t(sysconf(_SC_PAGESIZE)); }

// How many of the pages that the objects lie on are resident in memory.
size_t ResidentPages(const std::vector<void*>& objects, size_t size) {
  std::vector<uintptr_t> pages;
  for (void* p : objects)
    for (uintptr_t a = reinterpret_cast<uintptr_t>(p) & ~(PageSize() - 1); a < reinterpret_cast<uintptr_t>(p) + size;
         a += PageSize())
      pages.push_back(a);
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  size_t resident = 0;
  for (uintptr_t a : pages) {
    unsigned char in = 0;
    EXPECT_EQ(mincore(reinterpret_cast<void*>(a), PageSize(), &in), 0);
    resident += in & 1;
  }
  return resident;
}

TEST(HandleMemory, PagesOfDeadObjectsGoBackWhileAddressesStayUnique) {
  constexpr size_t kObject = 1000, kCount = 3000;  // about 3 MB
  std::vector<void*> made;
  for (size_t i = 0; i < kCount; ++i) {
    made.push_back(AllocateHandleMemory(kObject));
    static_cast<unsigned char*>(made.back())[0] = 1;  // touched, as a constructor would
  }
  EXPECT_GE(ResidentPages(made, kObject), kCount * kObject / PageSize());
  for (void* p : made) FreeHandleMemory(p, kObject);
  // At most a batch of dead pages is still held, and the page under the bump pointer.
  EXPECT_LE(ResidentPages(made, kObject), size_t(64 + 1));
  void* next = AllocateHandleMemory(kObject);
  EXPECT_EQ(std::find(made.begin(), made.end(), next), made.end()) << "an address came back";
  FreeHandleMemory(next, kObject);
}

}  // namespace
}  // namespace win::detail

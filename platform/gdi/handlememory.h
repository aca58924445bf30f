// Memory for objects whose address is their handle (GDI objects, device
// contexts, icons and cursors, image lists). An address is handed out once
// and never again, so a deleted object's handle stays invalid for good
// instead of naming whatever object is made next, as code written for the
// desktop assumes. The pages of dead objects go back to the system; only
// their addresses stay reserved.
#pragma once

#include <cstddef>

namespace win::detail {

void* AllocateHandleMemory(std::size_t size);
void FreeHandleMemory(void* p, std::size_t size);

}  // namespace win::detail

namespace win {

// Objects of a class derived from this live in handle memory. A class with
// a virtual destructor frees with its dynamic size.
struct HandleMemory {
  static void* operator new(std::size_t size) { return detail::AllocateHandleMemory(size); }
  static void operator delete(void* p, std::size_t size) { detail::FreeHandleMemory(p, size); }
};

}  // namespace win

/*
 * Checks picture sizes and byte ranges in 64-bit integers, turning a product that overflows into a
 * refusal or a clamp instead of a wrapped number. The pixel limit is one atomic value, which
 * ScopedImagePixelLimit swaps and later restores and ImagePixelsAllowed reads afresh on each call.
 */
#include "platform/gdi/imagegate.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

namespace win {

namespace {

std::atomic<int64_t> gPixelLimit{kDefaultImagePixelLimit};

bool Multiply(int64_t a, int64_t b, int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

}  // namespace

int64_t ImagePixelLimit() { return gPixelLimit.load(std::memory_order_relaxed); }

// A negative limit becomes 0, which makes every picture prove its size by its data. Each object
// puts back the value it displaced, so overlapping ones must end in reverse order of creation.
ScopedImagePixelLimit::ScopedImagePixelLimit(int64_t pixels)
    : previous_(gPixelLimit.exchange(pixels < 0 ? 0 : pixels, std::memory_order_relaxed)) {}

ScopedImagePixelLimit::~ScopedImagePixelLimit() { gPixelLimit.store(previous_, std::memory_order_relaxed); }

bool ImageBufferBytes(int64_t rowBytes, int64_t height, int64_t planes, int64_t& bytes, int64_t maxBytes) {
  bytes = 0;
  if (rowBytes <= 0 || height <= 0 || planes <= 0) return false;
  int64_t plane = 0, total = 0;
  if (!Multiply(rowBytes, height, plane) || !Multiply(plane, planes, total) || total > maxBytes) return false;
  bytes = total;
  return true;
}

int64_t SaturatingProduct(int64_t count, int64_t perUnit) {
  if (count <= 0 || perUnit <= 0) return 0;
  int64_t out = 0;
  return Multiply(count, perUnit, out) ? out : INT64_MAX;
}

bool ImagePixelsAllowed(int64_t width, int64_t height, int64_t plausiblePixels) {
  int64_t pixels = 0;
  if (width <= 0 || height <= 0 || !Multiply(width, height, pixels)) return false;
  return pixels <= ImagePixelLimit() || plausiblePixels >= pixels;
}

bool ImageDataFits(int64_t offset, int64_t promised, int64_t available) {
  if (offset < 0 || promised < 0 || available < 0 || offset > available) return false;
  // Subtracting cannot overflow here, whereas offset + promised could.
  return promised <= available - offset;
}

int64_t DistinctBytes(std::vector<std::pair<int64_t, int64_t>>& ranges) {
  // Blocks are mostly listed in file order: sorting is then a pass.
  if (!std::is_sorted(ranges.begin(), ranges.end())) std::sort(ranges.begin(), ranges.end());
  // After sorting, reached is the end of what is already counted, and only bytes beyond it are
  // added. The ranges (0,10), (5,10), (12,2) add 10, 5 and 0, giving 15.
  int64_t total = 0, reached = INT64_MIN;
  for (const auto& [offset, length] : ranges) {
    if (length <= 0) continue;
    const int64_t end = offset > INT64_MAX - length ? INT64_MAX : offset + length;
    if (end <= reached) continue;
    total += end - std::max(offset, reached);
    reached = end;
  }
  return total;
}

bool MemoryAvailable(int64_t bytes) {
  if (bytes <= 0) return true;
  if (uint64_t(bytes) > SIZE_MAX) return false;
  // A call, not a new-expression: the compiler may not leave it out.
  void* block = ::operator new(size_t(bytes), std::nothrow);
  if (!block) return false;
  ::operator delete(block);
  return true;
}

}  // namespace win

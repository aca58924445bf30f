/*
 * Works out how many bytes a bitmap would need and puts that number into the refusal text; the
 * overload taking a bitmap feeds the first function's result to the other overload.
 */
#include "imaging/io/ienobuffer.h"

#include "imaging/core/iebits.h"

int64_t IEBitmapBytes(const TIEBitmap& bitmap, int64_t width, int64_t height, TIEPixelFormat format) {
  if (width <= 0 || height <= 0 || format == ieNoFormat || format > ie32RGB) return 0;
  // Checked before the cast to int32_t below, which would otherwise cut the width down to a wrong,
  // smaller one.
  if (width > INT32_MAX) return INT64_MAX;
  const int64_t rowLen = IEBitmapRowLen(int32_t(width), IEPixelFormatInfo(format).BitsPerPixel, bitmap.RowAlignment());
  int64_t bytes;
  if (__builtin_mul_overflow(rowLen, height, &bytes)) return INT64_MAX;
  return bytes;
}

namespace {

std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? 0 : n);
  // Works from the right so earlier commas shift nothing: 1234567 gets one at 4, then at 1, giving
  // 1,234,567.
  for (ptrdiff_t at = ptrdiff_t(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), 1, ',');
  return digits;
}

}  // namespace

std::string IENoBufferText(std::string_view format, std::string_view what, int64_t width, int64_t height,
                           int64_t bytes) {
  std::string text(format);
  text += ": no buffer can be had for the ";
  text += what;
  text += " of " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" + Grouped(bytes) + " bytes)";
  return text;
}

std::string IENoBufferText(std::string_view format, std::string_view what, const TIEBitmap& bitmap, int64_t width,
                           int64_t height, TIEPixelFormat pixelFormat) {
  return IENoBufferText(format, what, width, height, IEBitmapBytes(bitmap, width, height, pixelFormat));
}

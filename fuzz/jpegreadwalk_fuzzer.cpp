// The old-style TIFF gate's walk over a JPEG stream (tiffpage::TJpegReadWalk)
// against libjpeg's decode of the same bytes through the JPEG reader's own
// source: where libjpeg decodes the stream to its end, the walk reads just
// what libjpeg read; where libjpeg decodes rows and then stops at an error,
// the walk counts no more than libjpeg read. Fed in pieces (of the input's
// first byte plus one bytes, the payloads it skips handed over unseen) it
// comes to what it comes to at once. Pictures of more than 16 Mpixels are
// walked only.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/jpeg_fuzz_start.h"
#include "imaging/formats/tiffpage.h"
#include "tests/support/jpeg_bytes_read.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JpegFuzzStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int64_t piece = int64_t(data[0]) + 1;
  const uint8_t* stream = data + 1;
  const int64_t bytes = int64_t(size) - 1;
  tiffpage::TJpegReadWalk whole, pieces;
  whole.Take(stream, bytes);
  for (int64_t at = 0; at < bytes && !pieces.Ended();) {
    const int64_t n = std::min(piece, bytes - at);
    const int64_t skip = std::min(pieces.Skippable(), n);
    at += skip > 0 ? pieces.Take(nullptr, skip) : pieces.Take(stream + at, n);
  }
  if (whole.Read() != pieces.Read() || whole.Counted() != pieces.Counted() || whole.Draws() != pieces.Draws())
    __builtin_trap();
  if (whole.Counted() > whole.Read()) __builtin_trap();
  if (!whole.Draws()) return 0;
  const testsupport::JpegReading libjpeg = testsupport::ReadWithLibjpeg(stream, size_t(bytes));
  if (libjpeg.outcome == testsupport::JpegReading::kDecoded && whole.Read() != libjpeg.read) __builtin_trap();
  if (libjpeg.outcome == testsupport::JpegReading::kBrokeOff && whole.Counted() > libjpeg.read) __builtin_trap();
  return 0;
}

// What libjpeg itself reads of a JPEG stream as it decodes it whole: the
// stream handed to it through the image library's own source, which counts
// what the decoder takes. The truth that predictions of a decode's reading
// are held to, in the tests and the fuzz targets alike.
#pragma once

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

// After <cstdio>: it uses FILE without including it.
#include <jpeglib.h>

#include "imaging/core/iestreams.h"
#include "imaging/io/jpegfilt.h"
#include "tests/support/jpeg_scan_scripts.h"

namespace testsupport {

struct JpegReading {
  enum Outcome : uint8_t {
    kNoPicture,  // libjpeg found no scan to decode, or refused the header
    kTooLarge,   // more pixels than the caller lets it decode
    kBrokeOff,   // it decoded rows, then stopped at an error
    kDecoded,    // through its end of image, or the stream's end
  };
  Outcome outcome = kNoPicture;
  // Bytes of the stream the decoder took, up to where it ended.
  int64_t read = 0;
};

namespace jpegreading {
// C-shaped: between setjmp and the library's calls nothing has a destructor.
inline JpegReading::Outcome Decode(jpeg_decompress_struct& d, scripted::ErrorExit& err, TStream& stream,
                                   int64_t maxPixels, JSAMPLE* row) {
  volatile JpegReading::Outcome outcome = JpegReading::kNoPicture;
  if (setjmp(err.jump)) return outcome;
  JpegSetStreamSource(&d, &stream, nullptr);
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) return outcome;
  if (int64_t(d.image_width) * d.image_height > maxPixels) return JpegReading::kTooLarge;
  // An eighth of the picture: every scan is read all the same.
  d.scale_num = 1;
  d.scale_denom = 8;
  jpeg_start_decompress(&d);
  outcome = JpegReading::kBrokeOff;
  JSAMPROW rows[1] = {row};
  while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 1);
  jpeg_finish_decompress(&d);
  return JpegReading::kDecoded;
}
}  // namespace jpegreading

// Decodes the size bytes at data whole, as the JPEG reader hands them to
// libjpeg (grey, at an eighth: what is read is the same at any scale), and
// counts what it reads. Pictures past maxPixels are not decoded.
inline JpegReading ReadWithLibjpeg(const uint8_t* data, size_t size, int64_t maxPixels = int64_t(1) << 24) {
  TIEMemStream stream(data, int64_t(size));
  jpeg_decompress_struct d{};
  scripted::ErrorExit err{};
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = scripted::Leave;
  err.pub.emit_message = scripted::Silent;
  jpeg_create_decompress(&d);
  // A row of an eighth of the widest picture, of as many components as a frame may have.
  std::vector<JSAMPLE> row(65536 / 8 * MAX_COMPONENTS + 64);
  JpegReading r;
  r.outcome = jpegreading::Decode(d, err, stream, maxPixels, row.data());
  // The source counts the end-of-image marker it makes up past the stream's end.
  r.read = std::min<int64_t>(JpegSourceBytesRead(&d), int64_t(size));
  JpegFreeStreamSource(&d);
  jpeg_destroy_decompress(&d);
  return r;
}

}  // namespace testsupport

// What the JPEG 2000 tests share: loading through the reader, and the
// pieces of code streams and JP2 files they build byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/pixeltest.h"

namespace j2ktest {

using pixeltest::Bytes;
using pixeltest::Outcome;

inline Outcome Load(const Bytes& bytes, TIEBitmap& bitmap, TIOParamsVals& params, bool preview = false) {
  return pixeltest::RunReader(bytes,
                   [&](TStream& s, TIECodecProgress& p) { ReadJ2000Stream(s, bitmap, params, preview, p); });
}

// Loads bytes: with no message the picture loads (width wide, where given);
// else it is refused, its reason holding message, and nothing is read.
inline void ExpectLoadsOrRefuses(const char* name, const Bytes& bytes, const char* message, int32_t width = 0) {
  SCOPED_TRACE(name);
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = Load(bytes, bitmap, params);
  EXPECT_FALSE(r.threw);
  if (!message) {
    EXPECT_FALSE(r.aborted) << r.message;
    if (width)
      EXPECT_EQ(bitmap.GetWidth(), width);
    else
      EXPECT_GT(bitmap.GetWidth(), 0);
    return;
  }
  EXPECT_TRUE(r.aborted);
  EXPECT_NE(r.message.find(message), std::string::npos) << r.message;
  EXPECT_EQ(params.Width, 0);
}

// A marker segment of the length its body gives.
inline Bytes Segment(uint16_t marker, const Bytes& body) {
  Bytes b = {uint8_t(marker >> 8), uint8_t(marker), uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Packet header bits as a decoder reads them: after a byte of 0xFF only seven.
struct HeaderBits {
  Bytes out;
  uint32_t buf = 0;
  int32_t free = 8;
  void Bit(uint32_t bit) {
    if (free == 0) {
      out.push_back(uint8_t(buf));
      free = buf == 0xFF ? 7 : 8;
      buf = 0;
    }
    buf |= (bit & 1) << --free;
  }
  void Bits(uint32_t v, int32_t n) {
    while (n-- > 0) Bit(n < 32 ? v >> n : 0);
  }
  Bytes Done() {
    out.push_back(uint8_t(buf));
    if (buf == 0xFF) out.push_back(0);
    return out;
  }
};

inline void PutBigEndian(Bytes& b, uint64_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
}

inline Bytes Box(const char* type, const Bytes& contents) {
  Bytes b;
  PutBigEndian(b, 8 + contents.size(), 4);
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), contents.begin(), contents.end());
  return b;
}

// A JP2 file around a code stream of w x h in comps 8-bit components: the
// signature and file type boxes, a header box of the image header, a colr
// box of the enumerated space and the further boxes, the boxes after the
// header box, and the code stream's box.
inline Bytes JP2Around(const Bytes& codeStream, uint32_t w, uint32_t h, uint16_t comps, uint32_t space, const Bytes& boxes,
                       const Bytes& after = {}) {
  Bytes ihdr, colr = {1, 0, 0};
  PutBigEndian(ihdr, h, 4);
  PutBigEndian(ihdr, w, 4);
  PutBigEndian(ihdr, comps, 2);
  ihdr.insert(ihdr.end(), {7, 7, 0, 0});
  PutBigEndian(colr, space, 4);
  Bytes header = Box("ihdr", ihdr);
  for (const Bytes& more : {Box("colr", colr), boxes}) header.insert(header.end(), more.begin(), more.end());
  Bytes b = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
  for (const Bytes& more : {Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}), Box("jp2h", header),
                            after, Box("jp2c", codeStream)})
    b.insert(b.end(), more.begin(), more.end());
  return b;
}

}  // namespace j2ktest

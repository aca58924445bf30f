// Helpers of the PCX and Targa tests: fixtures as bytes, a codec call with
// its abort flag caught, pictures as red-green-blue bytes for comparing with
// Pillow, and Pillow itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "platform/classes/streams.h"
#include "tests/support/testsupport.h"

namespace pixeltest {

using Bytes = std::vector<uint8_t>;

inline Bytes Fixture(const std::string& name) {
  const std::string s = testsupport::ReadFileBytes(testsupport::DataFile(name));
  return Bytes(s.begin(), s.end());
}

inline Bytes BytesOf(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return Bytes(p, p + s.Size());
}

struct Outcome {
  bool aborted = false;
  bool threw = false;
  std::string message;  // the codec's reason for aborting
};

// Runs call(stream, progress) over the bytes with an abort flag to catch.
template <class Call>
Outcome RunReader(const Bytes& bytes, Call&& call) {
  TBytesStream stream(bytes);
  bool aborting = false;
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  Outcome r;
  try {
    call(stream, progress);
  } catch (...) {
    r.threw = true;
  }
  r.aborted = aborting;
  r.message = progress.AbortMessage();
  return r;
}

// Pixels as red, green, blue bytes, row after row; ie1g as black and white.
inline std::string RGBOf(TIEBitmap& b) {
  std::string out;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      if (b.GetPixelFormat() == ie1g)
        out += std::string(3, (row[x / 8] & (0x80 >> (x % 8))) ? char(255) : char(0));
      else
        out += {char(row[3 * x + 2]), char(row[3 * x + 1]), char(row[3 * x])};
    }
  }
  return out;
}

// One pixel as a colour; ie1g as black or white.
inline TRGB PixelOf(TIEBitmap& b, int32_t x, int32_t y) {
  if (b.GetPixelFormat() != ie1g) return b.GetPixel24(x, y);
  const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
  const uint8_t v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
  return TRGB{v, v, v};
}

inline bool HavePillow() { return testsupport::RunSucceeds("/usr/bin/python3 -c 'import PIL' 2>/dev/null"); }

}  // namespace pixeltest

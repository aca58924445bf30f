// GIF files written byte by byte for tests, independent of the codec under
// test: LZW code streams packed here, frames with their control blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

using Bytes = std::vector<uint8_t>;

// Codes packed least significant bit first, each with its own width.
struct BitPacker {
  Bytes out;
  int bits = 0;
  void Put(int code, int width) {
    for (int i = 0; i < width; ++i, ++bits) {
      if (bits % 8 == 0) out.push_back(0);
      if (code >> i & 1) out.back() |= uint8_t(1 << (bits % 8));
    }
  }
};

// Literal codes after one clear, the width following the table as a decoder
// builds it; with clearEvery > 0 a clear before the width would grow. The
// table is never cleared otherwise: past 4096 entries the codes stay 12 bits
// wide (a deferred clear).
inline Bytes LiteralCodes(int minSize, const std::vector<int>& literals, int clearEvery = 0, bool end = true) {
  const int clear = 1 << minSize;
  BitPacker b;
  int width = minSize + 1, nextFree = clear + 2, sinceClear = 0;
  auto putClear = [&] {
    b.Put(clear, width);
    width = minSize + 1;
    nextFree = clear + 2;
    sinceClear = 0;
  };
  putClear();
  for (int code : literals) {
    if (clearEvery > 0 && sinceClear == clearEvery) putClear();
    b.Put(code, width);
    if (sinceClear++ > 0 && nextFree < 4096) {
      ++nextFree;
      if (nextFree == (1 << width) && width < 12) ++width;
    }
  }
  if (end) b.Put(clear + 1, width);
  return b.out;
}

// The minimum-code-size byte, sub-blocks of up to 255 bytes and the terminator.
inline Bytes ImageData(int minSize, const Bytes& codes) {
  Bytes out{uint8_t(minSize)};
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), codes.begin() + long(at), codes.begin() + long(at + n));
  }
  out.push_back(0);
  return out;
}

// An uncompressed stream of the literals: a clear before the width would grow.
inline Bytes Uncompressed(int minSize, const std::vector<int>& literals) {
  return ImageData(minSize, LiteralCodes(minSize, literals, (1 << minSize) - 2));
}

inline void U16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

struct Frame {
  int x = 0, y = 0, w = 1, h = 1;
  std::vector<uint8_t> localRGB;  // a local table when not empty (2^n entries)
  bool interlaced = false;
  Bytes gce;                      // a graphic control extension before the frame, when set
  Bytes data;                     // image data; empty: Uncompressed of `pixels`
  std::vector<int> pixels;
};

// A graphic control extension: flags (bit 0 transparent, disposal << 2), delay, transparent index.
inline Bytes Gce(int flags, int delay, int transparent) {
  return {0x21, 0xF9, 4, uint8_t(flags), uint8_t(delay), uint8_t(delay >> 8), uint8_t(transparent), 0};
}

inline int SizeBits(size_t entries) {
  int bits = 0;
  while ((size_t(2) << bits) < entries) ++bits;
  return bits;
}

inline Bytes Gif(int screenW, int screenH, const std::vector<uint8_t>& globalRGB, const std::vector<Frame>& frames,
                 bool trailer = true, const std::string& version = "GIF89a") {
  Bytes b(version.begin(), version.end());
  U16(b, screenW);
  U16(b, screenH);
  b.push_back(globalRGB.empty() ? 0 : uint8_t(0x80 | SizeBits(globalRGB.size() / 3)));
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), globalRGB.begin(), globalRGB.end());
  for (const Frame& f : frames) {
    b.insert(b.end(), f.gce.begin(), f.gce.end());
    b.push_back(0x2C);
    U16(b, f.x);
    U16(b, f.y);
    U16(b, f.w);
    U16(b, f.h);
    b.push_back(uint8_t((f.localRGB.empty() ? 0 : 0x80 | SizeBits(f.localRGB.size() / 3)) | (f.interlaced ? 0x40 : 0)));
    b.insert(b.end(), f.localRGB.begin(), f.localRGB.end());
    const int minSize = std::max(2, SizeBits((f.localRGB.empty() ? globalRGB.size() : f.localRGB.size()) / 3) + 1);
    const Bytes data = f.data.empty() ? Uncompressed(minSize, f.pixels) : f.data;
    b.insert(b.end(), data.begin(), data.end());
  }
  if (trailer) b.push_back(0x3B);
  return b;
}

}  // namespace giftest

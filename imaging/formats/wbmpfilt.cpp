// The wireless bitmap WBMP (type 0) after the WAP Forum's WAP-237 (Wireless
// Application Environment), and the metafile content tests after
// Microsoft's [MS-WMF] and [MS-EMF].
//
//   WBMP   type, fixed header, width, height as multi-byte integers (7 bits
//          a byte, most significant first, high bit: more follows), then rows
//          of (width + 7) div 8 bytes from the top, 1 white
//   WMF    optional placeable header (key 9AC6CDD7h, 22 bytes), then type 1,
//          header size 9 words, version, size, objects, largest record,
//          parameters 0
//   EMF    record type 1 at offset 0, signature " EMF" at offset 40
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pxmfilt.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexifparams.h"
#include "platform/classes/streams.h"

namespace {

constexpr int32_t kWBMPMaxSide = 255;

void WriteMultiByteInt(TStream& s, int32_t v) {
  uint8_t b[2];
  int32_t n = 0;
  if (v >= 128) b[n++] = uint8_t(0x80 | v >> 7);
  b[n++] = uint8_t(v & 127);
  s.WriteBuffer(b, n);
}

}  // namespace

int32_t ReadWBMPMultiByteInt(TStream& Stream) {
  int32_t value = 0;
  for (int32_t i = 0; i < 4; ++i) {
    uint8_t b = 0;
    if (Stream.Read(&b, 1) != 1) return -1;
    value = value << 7 | (b & 127);
    if (!(b & 0x80)) break;
  }
  return value;
}

void ReadWBMPStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    bool Preview) {
  int32_t header[4];
  for (int32_t& v : header) {
    v = ReadWBMPMultiByteInt(Stream);
    if (v < 0) {
      Progress.Abort("WBMP: the header ends early or holds a number too long");
      return;
    }
    v &= 255;
  }
  const int32_t width = header[2], height = header[3];
  if (header[0] != 0 || header[1] != 0 || width == 0 || height == 0) {
    Progress.Abort("WBMP: the header is not that of a type 0 picture with a size");
    return;
  }
  IOParams.BitsPerSample = 1;
  IOParams.SamplesPerPixel = 1;
  IOParams.Width = IOParams.FullWidth = width;
  IOParams.Height = IOParams.FullHeight = height;
  IOParams.SetDpiX(IEDefaultDpiX);
  IOParams.SetDpiY(IEDefaultDpiY);
  IOParams.FreeColorMap();
  if (Preview) return;
  if (!Bitmap.Allocate(width, height, ie1g)) {
    Progress.Abort(IENoBufferFailure(), IENoBufferText("WBMP", "picture", Bitmap, width, height, ie1g));
    return;
  }
  Bitmap.Fill(0);
  const int32_t rowBytes = (width + 7) / 8;
  Progress.Begin(height);
  for (int32_t y = 0; y < height; ++y) {
    if (Stream.Read(Bitmap.GetScanline(y), rowBytes) != rowBytes) return;
    if (Progress.Step()) return;
  }
}

void WriteWBMPStream(TStream& Stream, TIEBitmap& Bitmap, TIECodecProgress& Progress) {
  int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  if (w < 1 || h < 1) {
    Progress.Abort("WBMP: an empty picture cannot be written");
    return;
  }
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* b = &Bitmap;
  if (Bitmap.GetPixelFormat() != ie1g || w > kWBMPMaxSide || h > kWBMPMaxSide) {
    copy = TIEBitmap::CreateCopy(&Bitmap);
    copy->SetPixelFormat(ie1g);
    b = copy.get();
  }
  if (w > kWBMPMaxSide || h > kWBMPMaxSide) {
    // The longer side becomes 255; the shorter keeps at least one pixel.
    if (h < w) {
      h = std::max(1, int32_t(int64_t(h) * kWBMPMaxSide / w));
      w = kWBMPMaxSide;
    } else {
      w = std::max(1, int32_t(int64_t(w) * kWBMPMaxSide / h));
      h = kWBMPMaxSide;
    }
    b->Resize(w, h, 0, 255, 0, 0);
  }
  const uint8_t fixed[2] = {0, 0};
  Stream.WriteBuffer(fixed, 2);
  WriteMultiByteInt(Stream, w);
  WriteMultiByteInt(Stream, h);
  const int32_t rowBytes = (w + 7) / 8;
  Progress.Begin(h);
  for (int32_t y = 0; y < h; ++y) {
    Stream.WriteBuffer(b->GetScanline(y), rowBytes);
    if (Progress.Step()) return;
  }
}

bool IsEMFStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    uint8_t b[44];
    if (s.Read(b, 44) != 44) return false;
    return TIEBoundedReader::LE32(b) == 1 && TIEBoundedReader::LE32(b + 40) == 0x464D4520;
  });
}

bool IsWMFStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    TIEBoundedReader r(s);
    uint32_t key = 0;
    const int64_t start = r.Position();
    const int64_t at = r.ReadU32(start, false, key) && key == 0x9AC6CDD7 ? start + 22 : start;
    uint8_t h[18];
    if (!r.ReadAt(at, h, 18)) return false;
    return TIEBoundedReader::LE16(h) == 1 && TIEBoundedReader::LE16(h + 2) == 9 && TIEBoundedReader::LE16(h + 16) == 0;
  });
}

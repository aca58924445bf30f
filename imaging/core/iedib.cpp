// Packed DIBs: export of an image rectangle, import of every uncompressed and
// YUV layout, gamma.
#include "imaging/core/iedib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "imaging/core/iebits.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/iedebuglog.h"
#include "imaging/core/iedibbitmap.h"
#include "imaging/core/iedrawdib.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/ieprocutils.h"

namespace {

constexpr int64_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRGB = 0, kBiBitFields = 3;
// Inches per metre as the header's resolution fields were always computed.
constexpr double kInchesPerMetre = 39.3700787;

// Writing byte by byte keeps the header little-endian on any host and needs no alignment of p.
void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool IsUncompressedDepth(int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The low byte comes first: 0x32595559 gives "YUY2".
std::string FourCCName(uint32_t code) {
  return {char(code & 0xFF), char((code >> 8) & 0xFF), char((code >> 16) & 0xFF), char(code >> 24)};
}

// Shifts right by s, or left by -s; masks from a file may make s negative.
uint32_t ShiftBy(uint32_t v, int32_t s) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, so such distances give 0 here.
  if (s >= 32 || s <= -32) return 0;
  return s >= 0 ? v >> s : v << -s;
}

void LogCopy(const char* what) { IEDebugLogWrite(std::string("_CopyBitmaptoDIBEx: ") + what); }

}  // namespace

// Checks the header, then locates table, masks and pixel data in that order, each against the
// bytes available. The view only points into the caller's memory, which must outlive it. After
// false it may be partly filled and must not be used.
bool IEViewDIB(const uint8_t* dib, int64_t size, const void* bits, int64_t bitsSize, TIEDIBView& view) {
  view = TIEDIBView{};
  TIEBoundedReader in(dib, size_t(std::max<int64_t>(size, 0)));
  uint32_t headerSize = 0, width = 0, height = 0, compression = 0, colorsUsed = 0;
  uint16_t bitCount = 0;
  if (!in.ReadU32(0, false, headerSize) || !in.ReadU32(4, false, width) || !in.ReadU32(8, false, height) ||
      !in.ReadU16(14, false, bitCount) || !in.ReadU32(16, false, compression) || !in.ReadU32(32, false, colorsUsed))
    return false;
  if (headerSize < kInfoHeaderSize || !in.Holds(0, headerSize)) return false;
  view.Width = int32_t(width);
  view.Height = int32_t(height);
  view.BitCount = bitCount;
  view.Compression = compression;
  // A negative height marks top-down rows, so only 0 is refused. The smallest int32 has no
  // positive counterpart, and std::abs on the next line would overflow.
  if (view.Width <= 0 || view.Height == 0 || view.Height == std::numeric_limits<int32_t>::min()) return false;
  view.Rows = std::abs(view.Height);
  // A FOURCC may carry any depth but 0, because the size check at the end divides by bitCount.
  if (view.IsFourCC() ? bitCount == 0 : !IsUncompressedDepth(bitCount)) return false;

  int64_t at = headerSize;
  if (bitCount <= 8 && !view.IsFourCC()) {
    // IEDIBInfoOf copies every entry into a BITMAPINFO256, so the count has to be bounded here.
    if (colorsUsed > 256) return false;
    // A count of 0 means a full table: 4 bits per pixel give 16 entries, or 64 bytes.
    view.TableEntries = colorsUsed ? colorsUsed : int64_t(1) << bitCount;
    if (!in.Holds(at, view.TableEntries * 4)) return false;
    view.Table = dib + at;
    at += view.TableEntries * 4;
  }
  if (compression == kBiBitFields) {
    // A 40-byte header is followed by the masks; longer headers hold them.
    for (int i = 0; i < 3; ++i)
      if (!in.ReadU32(kInfoHeaderSize + 4 * i, false, view.Masks[i])) return false;
    // With a 40-byte header the pixels start at 52, after three 4-byte masks. A 108-byte header
    // already contains them, so the offset stays 108.
    at = std::max<int64_t>(at, kInfoHeaderSize + 12);
  }
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  view.RowBytes = (int64_t(bitCount) * view.Width + 31) / 32 * 4;
  if (bits) {
    view.Bits = static_cast<const uint8_t*>(bits);
    view.BitsSize = std::max<int64_t>(bitsSize, 0);
  } else {
    // The offset is clamped so that the pointer stays within the block or just past its end; the
    // size then becomes 0 and the row check fails.
    view.Bits = dib + std::min<int64_t>(at, size);
    view.BitsSize = std::max<int64_t>(size - at, 0);
  }
  // YUV data is bitCount bits per pixel without row padding. Divided, so that no product overflows.
  if (view.IsFourCC())
    return view.Rows <= std::min<int64_t>(view.BitsSize, INT64_MAX / 8) * 8 / (int64_t(bitCount) * view.Width);
  // Dividing counts only complete rows: 100 bytes at 16 per row hold 6, so a height of 7 is
  // refused. RowBytes is at least 4 because the width is positive.
  return view.Rows <= view.BitsSize / view.RowBytes;
}

// Builds a platform header that owns its colours, so info stays usable without the table in the
// source block. The view must come from a successful IEViewDIB.
void IEDIBInfoOf(const TIEDIBView& view, win::BITMAPINFO256& info) {
  info = win::BITMAPINFO256{};
  auto& h = info.bmiHeader;
  h.biWidth = view.Width;
  h.biHeight = view.Height;
  h.biBitCount = uint16_t(view.BitCount);
  // Run-length codes are read as plain rows here as on import; the platform never decodes them unchecked.
  h.biCompression = view.Compression == 1 || view.Compression == 2 ? kBiRGB : view.Compression;
  h.biClrUsed = uint32_t(view.TableEntries);
  for (int64_t i = 0; i < view.TableEntries; ++i) {
    const uint8_t* q = view.Table + 4 * i;
    info.bmiColors[i] = win::RGBQUAD{q[0], q[1], q[2], 0};
  }
  // For bit fields the platform expects the three masks where the colour table would start, so
  // they overwrite the first three entries.
  if (view.Compression == kBiBitFields) std::memcpy(info.bmiColors, view.Masks, sizeof(view.Masks));
}

// ---- global blocks --------------------------------------------------------------------------------

win::HGLOBAL TIEGlobalBlock::Release() {
  win::HGLOBAL h = handle_;
  handle_ = nullptr;
  return h;
}

void TIEGlobalBlock::Reset(win::HGLOBAL handle) {
  // Resetting to the handle already held must not free it, or the object would keep a dead one.
  if (handle_ && handle_ != handle) win::GlobalFree(handle_);
  handle_ = handle;
}

TIEGlobalLock::TIEGlobalLock(win::HGLOBAL handle) : handle_(handle) {
  if (!handle_) return;
  data_ = static_cast<uint8_t*>(win::GlobalLock(handle_));
  // The size is read only after a successful lock. GlobalSize may report more than was requested,
  // so callers compare with "less than".
  if (data_) size_ = int64_t(win::GlobalSize(handle_));
}

TIEGlobalLock::~TIEGlobalLock() {
  // Only a lock that succeeded is undone, which keeps the platform's lock count balanced.
  if (data_) win::GlobalUnlock(handle_);
}

// ---- export ---------------------------------------------------------------------------------------

win::HGLOBAL _CopyBitmaptoDIBEx(TIEBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dpiX,
                                int32_t dpiY) {
  LogCopy("begin");
  const TIEPixelFormat format = bitmap.GetPixelFormat();
  if (format != ie1g && format != ie8p && format != ie8g && format != ie24RGB) {
    LogCopy("not supported pixel format, converting to 24bit and recurse");
    auto copy = TIEBitmap::CreateCopy(&bitmap);
    if (!copy || copy->IsEmpty()) return nullptr;
    copy->ConvertToFormat(ie24RGB);
    if (copy->GetPixelFormat() != ie24RGB) return nullptr;
    // The copy is now ie24RGB, so the recursion goes one level deep. The rectangle is passed on
    // unclipped and is resolved there.
    return _CopyBitmaptoDIBEx(*copy, x1, y1, x2, y2, dpiX, dpiY);
  }
  const int32_t width = bitmap.GetWidth(), height = bitmap.GetHeight();
  // A right or bottom edge of 0 stands for the image's own edge, so four zeros export the whole
  // image.
  if (x2 == 0) x2 = width;
  if (y2 == 0) y2 = height;
  // Only what lies inside the image is copied.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width);
  y2 = std::min(y2, height);
  if (x2 <= x1 || y2 <= y1) return nullptr;
  const int32_t w = x2 - x1, h = y2 - y1;
  const int32_t bits = format == ie1g ? 1 : format == ie24RGB ? 24 : 8;
  const int64_t rowLen = IEBitmapRowLen(w, bits, 32);
  const int64_t tableBytes = bits == 1 ? 8 : bits == 8 ? 1024 : 0;
  // The header uses 40 of the 44 bytes; the remaining four stay zero after the last row.
  const int64_t size = tableBytes + rowLen * h + 44;
  IEDebugLogWrite("_CopyBitmaptoDIBEx: allocate " + std::to_string(size) + " bytes");
  // The header's fields are 32-bit.
  if (size > std::numeric_limits<int32_t>::max()) return nullptr;
  TIEGlobalBlock block(win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_SHARE, size_t(size)));
  TIEGlobalLock lock(block.Get());
  uint8_t* p = lock.Data();
  if (!p || lock.Size() < size) return nullptr;
  // Fields not written below rely on this zeroing: compression 0 is BI_RGB, and a colour count of
  // 0 means a full table. Row padding and rows without a scanline stay zero too.
  std::memset(p, 0, size_t(size));
  PutLE32(p, uint32_t(kInfoHeaderSize));
  PutLE32(p + 4, uint32_t(w));
  PutLE32(p + 8, uint32_t(h));
  PutLE16(p + 12, 1);
  PutLE16(p + 14, uint16_t(bits));
  // The resolution is truncated, not rounded: 96 dpi gives 3779.53 and is stored as 3779 pixels
  // per metre.
  PutLE32(p + 24, uint32_t(int32_t(std::trunc(dpiX * kInchesPerMetre))));
  PutLE32(p + 28, uint32_t(int32_t(std::trunc(dpiY * kInchesPerMetre))));
  uint8_t* table = p + kInfoHeaderSize;
  uint8_t* rows = table + tableBytes;
  TIEAccessScope scope(bitmap, iedRead);
  const int64_t sourceRowLen = bitmap.GetRowLen();
  if (bits == 1) {
    LogCopy("ie1g");
    // Entry 0 is already black from the zeroing; this makes entry 1 white, matching ie1g's meaning
    // of a set bit.
    std::memset(table + 4, 0xFF, 4);
    // The positive height in the header means bottom-up storage, so the rectangle's last row is
    // written first.
    for (int32_t y = y2 - 1, d = 0; y >= y1; --y, ++d)
      if (const auto* s = static_cast<const uint8_t*>(bitmap.GetScanline(y)))
        CopyBitRun(rows + rowLen * d, s, 0, int32_t(sourceRowLen), w, x1);
  } else {
    if (bits == 8) {
      LogCopy("ie8g or ie8p");
      for (int32_t i = 0; i < 256; ++i) {
        TRGB c{uint8_t(i), uint8_t(i), uint8_t(i)};
        // Palette indexes past the image's palette length become black instead of being read.
        if (format == ie8p) c = i < bitmap.GetPaletteLen() ? bitmap.GetPaletteColor(i) : TRGB{};
        table[4 * i] = c.b;
        table[4 * i + 1] = c.g;
        table[4 * i + 2] = c.r;
      }
    } else {
      LogCopy("ie24RGB");
    }
    // Only the rectangle's own bytes: the row's padding stays zero, and nothing
    // past the image row is read when x1 > 0.
    const int64_t bytesPerPixel = bits / 8;
    for (int32_t y = y2 - 1, d = 0; y >= y1; --y, ++d)
      if (const auto* s = static_cast<const uint8_t*>(bitmap.GetScanline(y)))
        std::memcpy(rows + rowLen * d, s + bytesPerPixel * x1, size_t(bytesPerPixel * w));
  }
  // The lock holds its own copy of the handle, so its destructor still unlocks the block after
  // ownership has passed to the caller.
  return block.Release();
}

// ---- import ---------------------------------------------------------------------------------------

namespace {

// One table entry as a pixel; an index past the table is black.
TRGB TableColor(const TIEDIBView& v, uint32_t index) {
  if (int64_t(index) >= v.TableEntries) return TRGB{};
  const uint8_t* q = v.Table + 4 * int64_t(index);
  return TRGB{q[0], q[1], q[2]};
}

bool FillFromRows(const TIEDIBView& v, TIEBitmap& bitmap) {
  const int32_t w = v.Width;
  if (v.BitCount == 1) {
    if (!bitmap.Allocate(w, v.Rows, ie1g)) return false;
    // ie1g's 1 is white: a table that puts the brighter colour first is turned.
    const TRGB c0 = TableColor(v, 0), c1 = TableColor(v, 1);
    // A table of white then black compares 765 > 0 and is inverted; equal sums are left alone. If
    // entry 1 is missing it counts as black, so any brighter entry 0 inverts the bits.
    const bool invert = c0.r + c0.g + c0.b > c1.r + c1.g + c1.b;
    // The two row lengths may differ in padding, so the shorter one bounds both the read and the
    // write.
    const size_t n = std::min<size_t>(size_t(v.RowBytes), size_t(bitmap.GetRowLen()));
    for (int32_t y = 0; y < v.Rows; ++y) {
      auto* d = static_cast<uint8_t*>(bitmap.GetScanline(y));
      const uint8_t* s = v.Row(y);
      for (size_t i = 0; i < n; ++i) d[i] = invert ? uint8_t(~s[i]) : s[i];
    }
    return true;
  }
  if (!bitmap.Allocate(w, v.Rows, ie24RGB)) return false;
  int32_t shifts[3] = {0, 0, 0};
  if (v.BitCount == 16) {
    const int32_t r = IEMaskBitWidth(v.Masks[0]), g = IEMaskBitWidth(v.Masks[1]), b = IEMaskBitWidth(v.Masks[2]);
    // Each shift moves a channel's top bit to bit 7, taking the masks as packed red, green, blue
    // downwards to bit 0. Widths 5, 6, 5 give right shifts of 8 and 3 and a left shift of 3, so
    // 0xFFFF becomes red 248, green 252, blue 248.
    shifts[0] = r + g + b - 8;
    shifts[1] = g + b - 8;
    shifts[2] = 8 - b;
  }
  for (int32_t y = 0; y < v.Rows; ++y) {
    auto* d = static_cast<TRGB*>(bitmap.GetScanline(y));
    const uint8_t* s = v.Row(y);
    switch (v.BitCount) {
      case 4:
        // The high half of each byte is the left pixel of the pair.
        for (int32_t x = 0; x < w; ++x) d[x] = TableColor(v, (x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4);
        break;
      case 8:
        for (int32_t x = 0; x < w; ++x) d[x] = TableColor(v, s[x]);
        break;
      case 16:
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t word = TIEBoundedReader::LE16(s + 2 * x);
          d[x].r = uint8_t(ShiftBy(word & v.Masks[0], shifts[0]));
          d[x].g = uint8_t(ShiftBy(word & v.Masks[1], shifts[1]));
          d[x].b = uint8_t(ShiftBy(word & 0xFF & v.Masks[2], -shifts[2]));
        }
        break;
      case 24:
        std::memcpy(d, s, size_t(w) * 3);
        break;
      default:  // 32
        for (int32_t x = 0; x < w; ++x) d[x] = TRGB{s[4 * x], s[4 * x + 1], s[4 * x + 2]};
        break;
    }
  }
  return true;
}

bool FillFromYUV(const TIEDIBView& v, TIEBitmap& bitmap) {
  const std::string name = FourCCName(v.Compression);
  TIEBitmap probe;
  // Calling with no data only asks whether a converter exists, so an unknown code fails before the
  // target is reallocated.
  if (!YUVToBitmap(name, nullptr, 0, probe, true)) return false;  // no converter for this code
  if (!bitmap.Allocate(v.Width, v.Rows, ie24RGB)) return false;
  // These layouts store their rows the other way round.
  const bool reversed = name == "cyuv" || name == "Y41P";
  // For most codes a positive height puts the first data row in row 0; for the two reversed ones
  // it goes to the last row.
  const bool topDown = reversed ? v.Height < 0 : v.Height > 0;
  YUVToBitmap(name, v.Bits, v.BitsSize, bitmap, topDown);
  return true;
}

}  // namespace

int32_t DIBToIEBitmap(const void* dib, int64_t size, TIEBitmap& bitmap, const void* bits, int64_t bitsSize) {
  if (!dib) return 0;
  TIEDIBView v;
  if (!IEViewDIB(static_cast<const uint8_t*>(dib), size, bits, bitsSize, v)) return 0;
  if (!v.IsFourCC()) {
    // Run-length codes are read as plain rows; 24 bits only as BI_RGB, 32 bits also with bit fields.
    if (v.BitCount == 24 && v.Compression != kBiRGB) return 0;
    if (v.BitCount == 32 && v.Compression != kBiRGB && v.Compression != kBiBitFields) return 0;
  }
  TIEAccessScope scope(bitmap, iedWrite);
  const bool filled = v.IsFourCC() ? FillFromYUV(v, bitmap) : FillFromRows(v, bitmap);
  // A valid view has a nonzero depth, so 0 can only mean failure. The depth returned is the
  // source's, not that of the bitmap.
  return filled ? v.BitCount : 0;
}

int32_t DIBToIEBitmap(win::HGLOBAL dib, TIEBitmap& bitmap, const void* bits, int64_t bitsSize) {
  // The lock has to last through the conversion, since the view points straight into the block.
  TIEGlobalLock lock(dib);
  if (!lock.Data()) return 0;
  return DIBToIEBitmap(lock.Data(), lock.Size(), bitmap, bits, bitsSize);
}

int32_t DrawDIBToDibBitmap(const void* dib, int64_t size, TIEDibbitmap& target, const void* bits, int64_t bitsSize) {
  if (!dib) return 0;
  TIEDIBView v;
  if (!IEViewDIB(static_cast<const uint8_t*>(dib), size, bits, bitsSize, v) || v.IsFourCC()) return 0;
  // The target is either 1 or 24 bits deep; the platform's draw call converts the other depths
  // while drawing.
  if (!target.AllocateBits(v.Width, v.Rows, v.BitCount == 1 ? 1 : 24)) return 0;
  win::BITMAPINFO256 info;
  IEDIBInfoOf(v, info);
  HDRAWDIB handle = IEDrawDibOpen();
  IEDrawDibDraw(handle, target.DC(), 0, 0, v.Width, v.Rows, &info.bmiHeader, v.Bits, 0, 0, v.Width, v.Rows, 0);
  IEDrawDibClose(handle);
  return v.BitCount;
}

int32_t DrawDIBToDibBitmap(win::HGLOBAL dib, TIEDibbitmap& target, const void* bits, int64_t bitsSize) {
  TIEGlobalLock lock(dib);
  if (!lock.Data()) return 0;
  return DrawDIBToDibBitmap(lock.Data(), lock.Size(), target, bits, bitsSize);
}

// ---- gamma ----------------------------------------------------------------------------------------

std::vector<uint8_t> IEGammaTable(double gamma) {
  std::vector<uint8_t> table(256);
  for (int i = 0; i < 256; ++i) {
    // Gamma 2 lifts level 64 to sqrt(64 / 255) * 255 = 127.75, stored as 128. For a positive
    // gamma, 0 and 255 stay fixed.
    const double v = std::nearbyint(std::pow(i / 255.0, 1.0 / gamma) * 255.0);  // default rounding: ties to even
    // NaN passes through clamp unchanged and has no defined conversion to a byte, so it is caught
    // first. The clamp handles infinity, as for level 0 with a negative gamma, which becomes 255.
    table[size_t(i)] = std::isnan(v) ? 0 : uint8_t(std::clamp(v, 0.0, 255.0));
  }
  return table;
}

// Changes the pixels in place inside the caller's block. Other depths and compressed data are left
// untouched without notice.
void GammaCorrectDIB(win::HGLOBAL dib, double gamma) {
  TIEGlobalLock lock(dib);
  TIEDIBView v;
  if (!lock.Data() || !IEViewDIB(lock.Data(), lock.Size(), nullptr, 0, v)) return;
  if (v.BitCount != 24 || v.Compression != kBiRGB) return;
  const std::vector<uint8_t> table = IEGammaTable(gamma);
  for (int32_t y = 0; y < v.Rows; ++y) {
    auto* row = const_cast<uint8_t*>(v.Row(y));
    // All three channels share one table, so their order does not matter. The loop stops at the
    // last pixel and leaves the padding alone.
    for (int64_t i = 0; i < int64_t(v.Width) * 3; ++i) row[i] = table[row[i]];
  }
}

// Bitmaps and device-independent bitmaps: creation, colour tables, and moving
// rows between a bitmap and caller memory in any DIB format.
//
// DIB rows are padded to 4 bytes; a positive biHeight stores the bottom row
// first, a negative one the top row first. Scan lines are numbered from the
// bottom for bottom-up DIBs and from the top for top-down ones.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/hugemap.h"
#include "platform/gdi/raster.h"
#include "platform/rtl/sysutils.h"

namespace win {

namespace {

// A DIB header states the image's size in 32 bits (biSizeImage), and every
// row, offset and size computed from a bitmap's rows is 64-bit wide: a
// bitmap up to that size can be described and addressed. Larger ones are
// refused rather than attempted.
constexpr int64_t kDefaultMaxBitmapBytes = int64_t(UINT32_MAX);
// Relaxed ordering is enough because the limit is a lone number that publishes no other data. The
// size checks read it at the moment of a request, so lowering it affects later requests and leaves
// existing bitmaps as they are.
std::atomic<int64_t> gMaxBitmapBytes{kDefaultMaxBitmapBytes};

bool TooLarge(int64_t bytes) { return bytes > gMaxBitmapBytes.load(std::memory_order_relaxed); }

// Gives the colours used when a bitmap or a GetDIBits result has no table of its own. Depths other
// than 1, 4 and 8 get an empty table, because their pixels hold colours and not indices. The 8-bit
// table adds up to 10 + 216 + 20 + 10 = 256 entries.
std::vector<RGBQUAD> DefaultTable(int bitCount) {
  std::vector<RGBQUAD> t;
  // RGBQUAD stores blue first, so the helper takes red, green, blue and swaps them while building
  // the entry.
  auto add = [&](int r, int g, int b) { t.push_back({uint8_t(b), uint8_t(g), uint8_t(r), 0}); };
  if (bitCount == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bitCount == 4) {
    static const int k[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : k) add(c[0], c[1], c[2]);
  } else if (bitCount == 8) {
    PALETTEENTRY pe[20];
    // The stock palette's 20 entries are split: 0 to 9 open the table and 10 to 19 close it, at
    // indices 246 to 255.
    GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, pe);
    for (int i = 0; i < 10; ++i) add(pe[i].peRed, pe[i].peGreen, pe[i].peBlue);
    // A 6 x 6 x 6 colour cube in steps of 51, so the levels run 0, 51 ... 255. A cube colour sits
    // at index 10 + 36r + 6g + b; full red (5, 0, 0) is entry 190.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    // Greys from 8 to 236 in steps of 12, at indices 226 to 245.
    for (int i = 0; i < 20; ++i) add(8 + i * 12, 8 + i * 12, 8 + i * 12);
    for (int i = 10; i < 20; ++i) add(pe[i].peRed, pe[i].peGreen, pe[i].peBlue);
  }
  return t;
}

bool ValidBitCount(int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32; }

// Reads the format of a BITMAPINFO: bit count, masks and colour table.
struct DibFormat {
  int32_t Width = 0, Height = 0;  // Height > 0
  bool TopDown = false;
  uint16_t BitCount = 0;
  DWORD Compression = BI_RGB;
  uint32_t Masks[3] = {0, 0, 0};
  // Surfaces made by FormatSurface point into this vector, so the DibFormat must outlive them and
  // the vector must not be resized meanwhile.
  std::vector<RGBQUAD> Colors;
};

// Checks the header before reading what follows it, and may leave f partly filled when it returns
// false. With needSize false, width and height are copied unchecked, so Height > 0 is then not
// guaranteed.
bool ReadFormat(const BITMAPINFO* bmi, UINT usage, HDC dc, DibFormat& f, bool needSize = true) {
  if (!bmi) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < 40 || !ValidBitCount(h.biBitCount)) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
    return false;
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
  // INT32_MIN is refused because its negation, needed below to get the row count, does not fit in
  // 32 bits.
  if (needSize && (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)) return false;
  // The row size is rounded up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31)
  // / 32 = 4 units, 16 bytes.
  if (needSize && TooLarge((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4 * std::abs(int64_t(h.biHeight))))
    return false;
  f.Width = h.biWidth;
  f.TopDown = h.biHeight < 0;
  f.Height = f.TopDown ? -h.biHeight : h.biHeight;
  f.BitCount = h.biBitCount;
  f.Compression = h.biCompression;
  const uint8_t* after = reinterpret_cast<const uint8_t*>(bmi) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    // Headers of 52 bytes or more carry the three masks inside themselves at offset 40. A plain
    // 40-byte header has them right behind it, which is the same offset.
    const uint8_t* m = h.biSize >= 52 ? reinterpret_cast<const uint8_t*>(bmi) + 40 : after;
    std::memcpy(f.Masks, m, 12);
    if (!f.Masks[0] && !f.Masks[1] && !f.Masks[2]) return false;
  }
  if (f.BitCount <= 8) {
    // A count of 0 means a full table, and a larger count than the depth can index is cut: 300
    // entries at 4 bits become 16.
    size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << f.BitCount) : (size_t(1) << f.BitCount);
    f.Colors.resize(n);
    if (usage == DIB_RGB_COLORS) {
      std::memcpy(f.Colors.data(), after, n * 4);
      // The reserved bytes come from the caller and would otherwise travel into the bitmap's table
      // and out again through GetDIBColorTable.
      for (RGBQUAD& q : f.Colors) q.rgbReserved = 0;
    } else {
      // With DIB_PAL_COLORS the table holds 16-bit indices into the palette selected in the DC, or
      // into the default palette when there is none. They are resolved to colours here, so later
      // code sees plain RGB entries.
      const DCState* st = GetDCState(dc);
      HPALETTE pal = st && st->Palette ? st->Palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
      // The first call, with no buffer, returns the number of entries; the second one fetches
      // them.
      std::vector<PALETTEENTRY> pe(GetPaletteEntries(pal, 0, 0, nullptr));
      GetPaletteEntries(pal, 0, UINT(pe.size()), pe.data());
      for (size_t i = 0; i < n; ++i) {
        uint16_t idx;
        // biSize comes from the caller and does not guarantee alignment, hence the memcpy. An
        // index past the end of the palette yields black.
        std::memcpy(&idx, after + 2 * i, 2);
        PALETTEENTRY e = idx < pe.size() ? pe[idx] : PALETTEENTRY{};
        f.Colors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
      }
    }
  }
  return true;
}

// A surface over caller memory holding rows of the format.
Surface FormatSurface(const DibFormat& f, const void* bits, int32_t rows) {
  // The row count is that of the buffer, which may hold just a band of the DIB, so f.Height is not
  // used. It must be at least 1, and the callers here return early on zero lines. The const_cast
  // lets one Surface type serve for reading and writing; surfaces over const input must be used as
  // sources.
  Surface s;
  s.Width = f.Width;
  s.Height = rows;
  s.BitCount = f.BitCount;
  int32_t rb = DibRowBytes(f.Width, f.BitCount);
  auto* p = static_cast<uint8_t*>(const_cast<void*>(bits));
  if (f.TopDown) {
    s.Bits = p;
    s.Stride = rb;
  } else {
    // Row 0 of a surface is the top of the picture, which a bottom-up buffer stores last. With 3
    // rows of 8 bytes, Bits is p + 16 and the stride -8, so row 2 lands on p.
    s.Bits = p + size_t(rows - 1) * size_t(rb);
    s.Stride = -ptrdiff_t(rb);
  }
  if (f.BitCount <= 8) {
    s.Colors = f.Colors.data();
    s.ColorCount = int32_t(f.Colors.size());
  } else if (f.BitCount == 16) {
    if (f.Compression == BI_BITFIELDS) {
      s.RedMask = f.Masks[0];
      s.GreenMask = f.Masks[1];
      s.BlueMask = f.Masks[2];
    } else {
      // A 16-bit DIB without masks is 5-5-5 by definition, with the top bit unused.
      s.RedMask = 0x7C00;
      s.GreenMask = 0x03E0;
      s.BlueMask = 0x001F;
    }
  } else if (f.BitCount == 32 && f.Compression == BI_BITFIELDS) {
    s.RedMask = f.Masks[0];
    s.GreenMask = f.Masks[1];
    s.BlueMask = f.Masks[2];
  }
  return s;
}

// True means a raw pixel value stands for the same colour on both sides, so CopyRow may move it
// without conversion. Indexed formats need equal tables entry by entry, since index 3 may
// otherwise name two different colours.
bool SameFormat(const Surface& a, const Surface& b) {
  if (a.BitCount != b.BitCount) return false;
  if (a.BitCount <= 8)
    return a.ColorCount == b.ColorCount && std::equal(a.Colors, a.Colors + a.ColorCount, b.Colors);
  if (a.BitCount == 24) return true;
  return a.RedMask == b.RedMask && a.GreenMask == b.GreenMask && a.BlueMask == b.BlueMask;
}

// Copies n pixels of row sy of src to row dy of dst, converting colours.
void CopyRow(const Surface& src, int32_t sy, const Surface& dst, int32_t dy, int32_t n, bool same) {
  // Whole-byte pixels can be copied as a block. At 1 and 4 bits a row may end in the middle of a
  // byte, so those depths go pixel by pixel even when the formats match.
  if (same && (src.BitCount % 8) == 0) {
    std::memcpy(dst.Row(dy), src.Row(sy), size_t(n) * (src.BitCount / 8));
    return;
  }
  if (same) {
    for (int32_t x = 0; x < n; ++x) WriteRaw(dst, x, dy, ReadRaw(src, x, sy));
    return;
  }
  // A COLORREF has no alpha, so the conversion below would lose the top byte. It is carried over
  // by hand when the target has a place for it.
  const bool keepAlpha = src.BitCount == 32 && dst.IsBGRA32();
  uint32_t lastIn = 0, lastOut = 0;
  bool have = false;
  for (int32_t x = 0; x < n; ++x) {
    uint32_t raw = ReadRaw(src, x, sy);
    // Runs of equal pixels are converted once. The flag is needed because the first pixel may be
    // 0, which equals the initial lastIn although nothing has been converted yet.
    if (!have || raw != lastIn) {
      lastIn = raw;
      lastOut = ColorToRaw(dst, RawToColor(src, raw));
      if (keepAlpha) lastOut |= raw & 0xFF000000u;
      have = true;
    }
    WriteRaw(dst, x, dy, lastOut);
  }
}

}  // namespace

// 512 times fewer faults on the first touch of a large picture. Null when the
// mapping fails; the caller then falls back to calloc.
uint8_t* MapHugePixels(size_t size, size_t& length) {
  // The rounded length is handed back because unmapping needs the length that was mapped, not the
  // size asked for.
  length = (size + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  return static_cast<uint8_t*>(MapPages(length, kHugePageBytes, true));
}

void UnmapHugePixels(uint8_t* p, size_t length) { UnmapPages(p, length); }

// NewBitmap does not clear what this returns, so fresh storage must already read as zero; calloc
// provides that on the fallback path. At least one byte is requested there, because calloc may
// return null for size 0 and null has to mean failure.
bool PixelStorage::Allocate(size_t size) {
  size_t length = 0;
  uint8_t* mapped = size >= kHugePagesFrom ? MapHugePixels(size, length) : nullptr;
  if (mapped)
    bytes_ = std::unique_ptr<uint8_t, Free>(mapped, Free{length});
  else
    bytes_ = std::unique_ptr<uint8_t, Free>(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1)), Free{});
  // This records the requested size rather than the rounded mapping length, since PixelRecycler
  // compares exact byte sizes.
  size_ = bytes_ ? size : 0;
  return bytes_ != nullptr;
}

void PixelStorage::Free::operator()(uint8_t* p) const {
  // Mapped is the mapping's length and doubles as the flag telling which allocator the memory came
  // from.
  if (Mapped)
    UnmapPages(p, Mapped);
  else
    std::free(p);
}

namespace {

// Pixel storage of freed large bitmaps, kept for the next bitmap of the same
// byte size: a picture viewer frees and makes bitmaps of one size over and
// over, and fresh memory costs a page fault per page on first touch, far more
// than clearing memory already mapped.
class PixelRecycler {
public:
  static PixelRecycler& Instance() {
    static PixelRecycler* r = new PixelRecycler;  // never destroyed: bitmaps may outlive static objects
    return *r;
  }
  // Takes over the storage unless it is under 1 MiB. In that case v is left untouched and its
  // owner frees it as usual. A block above 160 MiB pushes out everything kept before it and then
  // itself.
  void Give(PixelStorage&& v) {
    if (v.size() < kMinBytes) return;
    std::lock_guard lk(mutex_);
    kept_.push_back(std::move(v));
    size_t total = 0;
    for (const auto& k : kept_) total += k.size();
    // The oldest go first.
    while (!kept_.empty() && (kept_.size() > kMaxKept || total > kMaxBytes)) {
      total -= kept_.front().size();
      kept_.erase(kept_.begin());
    }
  }
  // Storage of exactly `bytes` bytes, cleared to 0 unless the caller
  // overwrites it all; false when none is kept.
  bool Take(size_t bytes, bool clear, PixelStorage& out) {
    if (bytes < kMinBytes) return false;
    {
      std::lock_guard lk(mutex_);
      // The search runs from the newest block to the oldest, and the size must match exactly.
      auto it = std::find_if(kept_.rbegin(), kept_.rend(), [bytes](const auto& k) { return k.size() == bytes; });
      if (it == kept_.rend()) return false;
      out = std::move(*it);
      // A reverse iterator's base() points one element past the one it names, so it is advanced
      // once to erase the right one.
      kept_.erase(std::next(it).base());
    }
    // Clearing happens after the lock is released, so other threads do not wait for it. The block
    // has already left the list and belongs to the caller alone.
    if (clear) std::memset(out.data(), 0, out.size());
    return true;
  }

private:
  static constexpr size_t kMinBytes = size_t(1) << 20;
  static constexpr size_t kMaxKept = 4;
  static constexpr size_t kMaxBytes = size_t(160) << 20;
  std::mutex mutex_;
  std::vector<PixelStorage> kept_;
};

// Rows are DWORD-aligned for DIBs and WORD-aligned for device bitmaps.
// Pixels start at 0 unless `clear` is false.
HBITMAP NewBitmap(int32_t w, int32_t h, uint16_t bitCount, bool dib, bool clear = true) {
  const int64_t align = dib ? 32 : 16;
  // Ten pixels at 1 bit take 4 bytes in a DIB, (10 + 31) / 32 * 4, but 2 bytes in a device bitmap,
  // (10 + 15) / 16 * 2.
  const int64_t rowBytes64 = (int64_t(w) * bitCount + align - 1) / align * (align / 8);
  if (w <= 0 || h <= 0 || TooLarge(rowBytes64 * h)) return nullptr;
  const int32_t rowBytes = int32_t(rowBytes64);
  auto* b = new BitmapObject;
  // `clear` matters for recycled storage, which still holds an earlier picture. Allocate is the
  // fallback when no block of this size is kept.
  if (!PixelRecycler::Instance().Take(size_t(rowBytes) * size_t(h), clear, b->Storage) &&
      !b->Storage.Allocate(size_t(rowBytes) * size_t(h))) {
    delete b;
    return nullptr;
  }
  b->Width = w;
  b->Height = h;
  b->BitCount = bitCount;
  b->IsDib = dib;
  b->RowBytes = rowBytes;
  return b;
}

// Scan lines start.. of a bitmap of the given height into DIB bits of format f;
// returns the number of lines copied.
int CopyScanLines(const Surface& src, int32_t height, const DibFormat& f, void* bits, UINT start, UINT lines) {
  // Testing start first keeps the unsigned subtraction from wrapping. For a height of 100, start
  // 90 and 20 lines, 10 lines are copied.
  const UINT n = start >= UINT(height) ? 0 : std::min<UINT>(lines, UINT(height) - start);
  if (n == 0) return 0;
  const Surface dst = FormatSurface(f, bits, int32_t(n));
  const bool same = SameFormat(src, dst);
  // When the DIB is wider than the bitmap, the pixels to the right of the bitmap's edge are left
  // as the caller had them.
  const int32_t w = std::min(f.Width, src.Width);
  for (UINT k = 0; k < n; ++k) {
    const int32_t scan = int32_t(start + k);
    // Both surfaces count rows from the top, while bottom-up scans count from the bottom. With
    // height 100, start 10 and 5 lines, k = 0 reads row 89 and writes surface row 4, the first row
    // in the buffer.
    const int32_t srow = f.TopDown ? scan : height - 1 - scan;
    const int32_t drow = f.TopDown ? int32_t(k) : int32_t(n - 1 - k);
    CopyRow(src, srow, dst, drow, w, same);
  }
  return int(n);
}

}  // namespace

// Handing the pixels to the recycler makes deleting and recreating a large bitmap of one size
// cheap.
BitmapObject::~BitmapObject() { PixelRecycler::Instance().Give(std::move(Storage)); }

int64_t MaxBitmapBytes() { return gMaxBitmapBytes.load(std::memory_order_relaxed); }

// Values are clamped to the range from 0 to the default, so the limit can be lowered and restored
// but not raised beyond it. At 0, new pixel storage is refused altogether.
void SetMaxBitmapBytes(int64_t bytes) {
  gMaxBitmapBytes.store(std::clamp<int64_t>(bytes, 0, kDefaultMaxBitmapBytes), std::memory_order_relaxed);
}

// ---------------------------------------------------------------- creation
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitCount, const void* bits) {
  if (w < 0 || h < 0 || planes != 1) return nullptr;
  // An empty size yields the shared stock bitmap rather than a new object. SetDIBits refuses to
  // write to stock bitmaps.
  if (w == 0 || h == 0) return detail::StockBitmap();
  if (!ValidBitCount(int(bitCount))) return nullptr;
  HBITMAP b = NewBitmap(w, h, uint16_t(bitCount), false);
  if (!b) return nullptr;
  b->ColorTable = DefaultTable(int(bitCount));
  // The copy covers the whole storage, so the caller's rows must be padded to 2 bytes like those
  // of the bitmap.
  if (bits) std::memcpy(b->Storage.data(), bits, b->Storage.size());
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h) {
  DeviceContext* d = detail::AsDC(dc);
  if (!d || w < 0 || h < 0) return nullptr;
  if (w == 0 || h == 0) return detail::StockBitmap();
  BitmapObject* sel = d->IsMemory() ? d->State.Bitmap : nullptr;
  if (sel && sel->IsDib) {
    // A DC holding a DIB section makes DIB sections of the same format.
    BITMAPINFO256 bi{};
    bi.bmiHeader.biWidth = w;
    // A positive height makes the new section bottom-up, whatever the orientation of the selected
    // one.
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biBitCount = sel->BitCount;
    bi.bmiHeader.biCompression = sel->Compression;
    // Masks occupy the start of the colour area, where ReadFormat looks for them behind the
    // header.
    if (sel->Compression == BI_BITFIELDS) std::memcpy(bi.bmiColors, sel->Masks, 12);
    bi.bmiHeader.biClrUsed = DWORD(sel->ColorTable.size());
    if (sel->BitCount <= 8) std::copy(sel->ColorTable.begin(), sel->ColorTable.end(), bi.bmiColors);
    return CreateDIBSection(dc, bi.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
  }
  UINT bpp = sel ? sel->BitCount : 32;
  return CreateBitmap(w, h, 1, bpp, nullptr);
}

namespace {

// The out pointer is cleared first, so a failure at a later step leaves null and not a stale
// address. A null dc is accepted, but a non-null one must be valid.
HBITMAP NewDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, bool clear) {
  if (bits) *bits = nullptr;
  if (dc && !detail::AsDC(dc)) return nullptr;
  DibFormat f;
  if (!ReadFormat(bmi, usage, dc, f)) return nullptr;
  HBITMAP b = NewBitmap(f.Width, f.Height, f.BitCount, true, clear);
  if (!b) return nullptr;
  b->TopDown = f.TopDown;
  b->Compression = f.Compression;
  std::copy(f.Masks, f.Masks + 3, b->Masks);
  b->ColorTable = f.Colors;
  // This points into the bitmap's own storage and is good for as long as the bitmap exists.
  if (bits) *bits = b->Storage.data();
  return b;
}

}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, void* section, DWORD offset) {
  if (section || offset) {  // file-mapping sections are not offered
    if (bits) *bits = nullptr;
    return nullptr;
  }
  return NewDIBSection(dc, bmi, usage, bits, true);
}

// A recycled block keeps its former contents here, so the caller must write every pixel before the
// bitmap is shown or read.
HBITMAP CreateDIBSectionForOverwrite(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits) {
  return NewDIBSection(dc, bmi, usage, bits, false);
}

BOOL GetBitmapDimensionEx(HBITMAP bmp, SIZE* size) {
  if (!CheckedHandle<BitmapObject>(bmp, OBJ_BITMAP) || !size) return FALSE;
  *size = {0, 0};
  return TRUE;
}

// ---------------------------------------------------------------- rows in and out
int GetDIBits(HDC dc, HBITMAP bmp, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage) {
  // The header selects one of three jobs. A zero bit count asks for a description of the bitmap; a
  // bit count without a buffer completes the header and, up to 8 bits, the colour table; with a
  // buffer the scan lines are copied too.
  BitmapObject* b = CheckedHandle<BitmapObject>(bmp, OBJ_BITMAP);
  if (!detail::AsDC(dc) || !b || !bmi || bmi->bmiHeader.biSize < 40) return 0;
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  auto* colorArea = reinterpret_cast<uint8_t*>(bmi) + h.biSize;
  if (h.biBitCount == 0) {
    if (bits) return 0;
    // Describe the bitmap itself; no colour table is written.
    h.biWidth = b->Width;
    h.biHeight = b->TopDown ? -b->Height : b->Height;
    h.biPlanes = 1;
    h.biBitCount = b->BitCount;
    // A 16-bit bitmap is reported with masks even when it was made as BI_RGB, so 5-5-5 and other
    // layouts can be told apart. The caller needs 12 bytes of room after the header for them.
    h.biCompression = b->BitCount == 16 || b->Compression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = DWORD(DibRowBytes(b->Width, b->BitCount)) * DWORD(b->Height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    if (h.biCompression == BI_BITFIELDS) {
      Surface s = b->GetSurface();
      uint32_t m[3] = {s.RedMask, s.GreenMask, s.BlueMask};
      std::memcpy(colorArea, m, 12);
    }
    return b->Height;
  }
  if (!ValidBitCount(h.biBitCount)) return 0;
  // Missing dimensions are filled in from the bitmap. The height is filled in as a positive
  // number, which asks for bottom-up rows.
  if (h.biWidth <= 0) h.biWidth = b->Width;
  if (h.biHeight == 0) h.biHeight = b->Height;
  if (h.biHeight == INT32_MIN ||
      TooLarge((int64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4 * std::abs(int64_t(h.biHeight))))
    return 0;
  h.biPlanes = 1;
  h.biSizeImage = DWORD(DibRowBytes(h.biWidth, h.biBitCount)) * DWORD(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  Surface src = b->GetSurface();
  // The colour table of the result: the bitmap's own when formats match, else the default one.
  if (h.biBitCount <= 8) {
    std::vector<RGBQUAD> table = (b->BitCount == h.biBitCount && !b->ColorTable.empty())
                                     ? b->ColorTable
                                     : DefaultTable(h.biBitCount);
    // The table is written at full size whatever biClrUsed said on entry, so an 8-bit request
    // needs room for 1024 bytes of colours, or 512 bytes of indices. Missing entries are zero.
    table.resize(size_t(1) << h.biBitCount);
    h.biClrUsed = 0;
    if (usage == DIB_RGB_COLORS) {
      std::memcpy(colorArea, table.data(), table.size() * 4);
    } else {
      // With DIB_PAL_COLORS the area receives the identity mapping 0, 1, 2 ... as 16-bit indices.
      for (size_t i = 0; i < table.size(); ++i) {
        uint16_t idx = uint16_t(i);
        std::memcpy(colorArea + 2 * i, &idx, 2);
      }
    }
    if (!bits) return b->Height;
    // The format is filled in from the table just chosen. ReadFormat would take the colours from
    // the DC's palette when usage is DIB_PAL_COLORS.
    DibFormat f;
    f.Width = h.biWidth;
    f.Height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f.TopDown = h.biHeight < 0;
    f.BitCount = h.biBitCount;
    f.Colors = table;
    return CopyScanLines(src, b->Height, f, bits, start, lines);
  }
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return 0;
  if (h.biCompression == BI_BITFIELDS && h.biBitCount != 16 && h.biBitCount != 32) return 0;
  if (!bits) return b->Height;
  DibFormat f;
  // For BI_BITFIELDS the masks behind the header are input here: the caller picks the layout and
  // ReadFormat rejects three zero masks.
  if (!ReadFormat(bmi, usage, dc, f)) return 0;
  return CopyScanLines(src, b->Height, f, bits, start, lines);
}

int SetDIBits(HDC dc, HBITMAP bmp, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  BitmapObject* b = CheckedHandle<BitmapObject>(bmp, OBJ_BITMAP);
  if ((dc && !detail::AsDC(dc)) || !b || !bits || b->Stock) return 0;
  DibFormat f;
  if (!ReadFormat(bmi, usage, dc, f)) return 0;
  UINT avail = std::min<UINT>(UINT(f.Height), UINT(b->Height));
  UINT n = start >= avail ? 0 : std::min<UINT>(lines, avail - start);
  if (n == 0) return 0;
  Surface src = FormatSurface(f, bits, int32_t(n));
  Surface dst = b->GetSurface();
  // A monochrome target goes through colour conversion even when the tables agree.
  bool same = SameFormat(src, dst) && !dst.Monochrome;
  int32_t w = std::min(f.Width, b->Width);
  for (UINT k = 0; k < n; ++k) {
    int32_t scan = int32_t(start + k);
    // Bottom-up lines are anchored to the bitmap's bottom edge: a 50-line DIB put into a 100-line
    // bitmap fills rows 50 to 99, a top-down one rows 0 to 49.
    int32_t drow = f.TopDown ? scan : b->Height - 1 - scan;
    int32_t srow = f.TopDown ? int32_t(k) : int32_t(n - 1 - k);
    CopyRow(src, srow, dst, drow, w, same);
  }
  return int(n);
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  detail::Ctx c;
  if (!c.Init(dc)) return 0;
  const uint8_t code = uint8_t(rop >> 16);
  // Without a source in the operation, bits and bmi are not looked at and may be null.
  if (!detail::RopUsesSource(code)) return PatBlt(dc, x, y, w, h, rop) ? std::abs(sh) : 0;
  DibFormat f;
  if (!bits || !ReadFormat(bmi, usage, dc, f) || w == 0 || h == 0 || sw == 0 || sh == 0) return 0;
  Surface src = FormatSurface(f, bits, f.Height);
  if (sh < 0) {  // keep the source rectangle upright; mirror through the destination instead
    // For sy = 10, sh = -10, y = 0, h = 20 this gives sy = 0, sh = 10, y = 20, h = -20: the same
    // pixels, with the flip moved to the destination.
    sy += sh;
    sh = -sh;
    y += h;
    h = -h;
  }
  // Bottom-up DIBs count source rows from the bottom edge.
  int32_t top = f.TopDown ? sy : f.Height - sy - sh;
  TPoint p = c.ToSurf({x, y});
  if (!detail::StretchCore(c, p.X, p.Y, w, h, &src, c.Dc->State.BkColor, sx, top, sw, sh, rop & 0x00FFFFFF, nullptr,
                           {}, false, 0, true))
    return 0;
  return sh;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
  detail::Ctx c;
  if (!c.Init(dc) || !bits || lines == 0) return 0;
  DibFormat f;
  if (!ReadFormat(bmi, usage, dc, f)) return 0;
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return 0;
  UINT n = std::min<UINT>(lines, UINT(f.Height));
  Surface src = FormatSurface(f, bits, int32_t(n));
  int32_t top = f.TopDown ? sy - int32_t(startScan) : int32_t(startScan + n) - sy - int32_t(h);
  TPoint p = c.ToSurf({x, y});
  if (w == 0 || h == 0) return int(n);
  detail::StretchCore(c, p.X, p.Y, int32_t(w), int32_t(h), &src, c.Dc->State.BkColor, sx, top, int32_t(w),
                      int32_t(h), SRCCOPY, nullptr, {}, false, 0, false);
  // The result is the number of lines taken from the buffer, whether or not clipping let them
  // show.
  return int(n);
}

// ---------------------------------------------------------------- colour tables
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* out) {
  DeviceContext* d = detail::AsDC(dc);
  if (!d || !out || !d->IsMemory()) return 0;
  BitmapObject* b = d->State.Bitmap;
  // Just DIB sections of up to 8 bits that are selected into a memory DC have a table to read. The
  // start test also keeps the subtraction below from wrapping.
  if (!b || !b->IsDib || b->BitCount > 8 || start >= b->ColorTable.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(b->ColorTable.size()) - start);
  std::copy_n(b->ColorTable.begin() + start, n, out);
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* in) {
  DeviceContext* d = detail::AsDC(dc);
  if (!d || !in || !d->IsMemory()) return 0;
  BitmapObject* b = d->State.Bitmap;
  // The bound is what the depth can index, not the current table size, because a section may have
  // been created with fewer colours.
  if (!b || !b->IsDib || b->BitCount > 8 || start >= (1u << b->BitCount)) return 0;
  UINT n = std::min<UINT>(count, (1u << b->BitCount) - start);
  // Growing leaves zeroed entries in between: with 2 colours, start 5 and count 3 the table
  // becomes 8 long and entries 2 to 4 are zero. Pixels keep their indices and so change colour
  // with the table.
  if (b->ColorTable.size() < start + n) b->ColorTable.resize(start + n);
  std::copy_n(in, n, b->ColorTable.begin() + start);
  return n;
}

}  // namespace win

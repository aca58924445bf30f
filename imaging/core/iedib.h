// Packed device-independent bitmaps (packed DIBs): the form in which images
// travel through the clipboard, to a canvas or printer, and inside image
// annotations. One memory block holds
//
//   0    BITMAPINFOHEADER (40 bytes, or a longer header of that family)
//   40   for BI_BITFIELDS with a 40-byte header: three 32-bit masks (red, green, blue)
//   ..   the colour table for 8 bits or fewer: biClrUsed (or 2^bits) entries of
//        blue, green, red, reserved
//   ..   the rows, each (bits * width + 31) div 32 * 4 bytes; bottom-up for a
//        positive height, top-down for a negative one
//
// or, for a four-character code in biCompression, YUV data laid out as that
// code names. Every integer is little-endian. The block is either a movable
// global memory block (win::HGLOBAL, locked here) or an address with a size;
// nothing is read outside that size.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/win/winuser.h"

class TIEDibbitmap;

// What a packed DIB's header promises, checked against the bytes that hold it.
struct TIEDIBView {
  int32_t Width = 0;
  int32_t Height = 0;  // as stored: negative for top-down rows
  int32_t Rows = 0;    // |Height|
  int32_t BitCount = 0;
  uint32_t Compression = 0;
  // Colour table (8 bits or fewer) and its entry count.
  const uint8_t* Table = nullptr;
  int64_t TableEntries = 0;
  // Bit-field masks: from the header for BI_BITFIELDS, else 5-5-5 at 16 bits.
  uint32_t Masks[3] = {0x7C00, 0x03E0, 0x001F};
  // The pixels: after the header and table, or the separate rows handed in.
  const uint8_t* Bits = nullptr;
  int64_t BitsSize = 0;
  int64_t RowBytes = 0;

  // A four-character code (YUV layouts) rather than BI_RGB, an RLE code or BI_BITFIELDS.
  bool IsFourCC() const { return Compression > 3; }
  // Row y of the image, top row 0, when the view holds uncompressed rows.
  const uint8_t* Row(int32_t y) const {
    return Bits + RowBytes * int64_t(Height > 0 ? Rows - 1 - y : y);
  }
};

// Reads the header of the size-byte block and checks that the colour table
// and the pixels fit: the block's own, or bitsSize bytes at `bits` when that is
// not null. False for a block shorter than its header, table or pixels; a
// header below 40 bytes; a width of 0 or less; a height of 0 or -2^31; bit
// counts other than 1, 4, 8, 16, 24 and 32 (any positive count with a
// four-character code); more than 256 colours for 8 bits or fewer.
bool IEViewDIB(const uint8_t* dib, int64_t size, const void* bits, int64_t bitsSize, TIEDIBView& view);

// The view's header with its table (or masks), as the platform's drawing calls take it.
void IEDIBInfoOf(const TIEDIBView& view, win::BITMAPINFO256& info);

// Owns a global memory block and frees it when it goes.
class TIEGlobalBlock {
public:
  explicit TIEGlobalBlock(win::HGLOBAL handle = nullptr) : handle_(handle) {}
  ~TIEGlobalBlock() { Reset(); }
  TIEGlobalBlock(const TIEGlobalBlock&) = delete;
  TIEGlobalBlock& operator=(const TIEGlobalBlock&) = delete;
  win::HGLOBAL Get() const { return handle_; }
  // Hands the block over (to the clipboard, to a caller).
  win::HGLOBAL Release();
  void Reset(win::HGLOBAL handle = nullptr);

private:
  win::HGLOBAL handle_;
};

// A global memory block locked for the scope's life: null data for a null
// handle or one that does not lock.
class TIEGlobalLock {
public:
  explicit TIEGlobalLock(win::HGLOBAL handle);
  ~TIEGlobalLock();
  TIEGlobalLock(const TIEGlobalLock&) = delete;
  TIEGlobalLock& operator=(const TIEGlobalLock&) = delete;
  uint8_t* Data() const { return data_; }
  int64_t Size() const { return size_; }

private:
  win::HGLOBAL handle_;
  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

// A new movable block holding the rectangle [x1, x2) x [y1, y2) of the image as
// a packed DIB; x2 or y2 of 0 reaches the right or bottom edge. ie1g, ie8p and
// ie8g keep their depth (with black/white, palette or gray table), ie24RGB stays
// 24-bit, other formats are converted to 24 bits on a copy. Resolutions become
// pixels per metre, truncated. The rectangle is clipped to the image; null when
// nothing is left or the block cannot be had. The caller frees the block.
win::HGLOBAL _CopyBitmaptoDIBEx(TIEBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dpiX,
                                int32_t dpiY);

// Fills the image from a packed DIB and returns its bit count. 1-bit DIBs
// become ie1g (1 = the brighter of the two table colours), all others ie24RGB:
// 4 and 8 bits through their table, 16 bits by the masks (5-5-5 for BI_RGB),
// 24 and 32 bits as blue, green, red; a four-character code through the YUV
// converter it names. Non-null bits are read instead of the rows after the
// table. 0, with the image untouched, for a block that does not lock or hold
// what its header promises, an unknown code or an unsupported layout.
int32_t DIBToIEBitmap(win::HGLOBAL dib, TIEBitmap& bitmap, const void* bits = nullptr, int64_t bitsSize = 0);
int32_t DIBToIEBitmap(const void* dib, int64_t size, TIEBitmap& bitmap, const void* bits = nullptr,
                      int64_t bitsSize = 0);

// Draws the whole DIB at (0, 0) into the target, which is allocated at the
// DIB's size with 1 bit for 1-bit DIBs and 24 bits otherwise, through the
// DrawDib calls. Returns the DIB's bit count; 0, with the target untouched,
// for a block that does not hold what its header promises or a YUV layout.
int32_t DrawDIBToDibBitmap(win::HGLOBAL dib, TIEDibbitmap& target, const void* bits = nullptr, int64_t bitsSize = 0);
int32_t DrawDIBToDibBitmap(const void* dib, int64_t size, TIEDibbitmap& target, const void* bits = nullptr,
                           int64_t bitsSize = 0);

// clamp(round((i / 255)^(1 / gamma) * 255)) for i = 0..255, ties to even.
std::vector<uint8_t> IEGammaTable(double gamma);
// Every byte of every pixel of a 24-bit BI_RGB DIB through IEGammaTable(gamma);
// other DIBs, and blocks that do not hold their rows, stay as they are.
void GammaCorrectDIB(win::HGLOBAL dib, double gamma);

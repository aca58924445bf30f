// The raw record "TIEBITMAPRAW": one buffer as it is held in memory, for the
// view's layer stream and the single-layer records of undo.
//
//   0   "TIEBITMAPRAW", version (0), palette count n, n x (blue, green, red)
//   20+3n  width, height, pixel format, fully-opaque flag, quantizer colours,
//          gray range (2 doubles), 4 channel offsets, adjust flag, contrast,
//          row alignment in bits
//   75+3n  h rows of L bytes (L from width, format and that alignment)
//   then   has-alpha flag; with it h alpha rows of La bytes (32-bit aligned
//          ie8g rows) and the alpha channel's fully-opaque flag
#include <cstring>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/iezlib.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"

namespace {

constexpr char kRawMagic[12] = {'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
// Header bytes after the palette, up to the first row.
constexpr int32_t kRawFieldsSize = 55;
// The alpha rows' alignment in a record: the record does not store it.
constexpr int32_t kRawAlphaAlignment = 32;

bool IsRawAlignment(int32_t bits) { return bits == 8 || bits == 16 || bits == 32 || bits == 64; }

void PutLE(uint8_t*& p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *p++ = uint8_t(v >> (8 * i));
}
uint64_t GetLE(const uint8_t*& p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(*p++) << (8 * i);
  return v;
}
uint64_t DoubleBits(double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  return v;
}
double BitsDouble(uint64_t v) {
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// Where a record goes: a caller's block at a running offset, or a stream.
class TRawSink {
public:
  TRawSink(uint8_t* block, TStream* stream) : block_(block), stream_(stream) {}
  void Put(const void* data, int64_t count) {
    if (count <= 0) return;
    if (block_) {
      std::memcpy(block_ + pos_, data, size_t(count));
      pos_ += count;
    } else {
      stream_->WriteBuffer(data, count);
    }
  }
  void Zeros(int64_t count) {
    static const uint8_t zeros[256] = {};
    for (; count > 0; count -= 256) Put(zeros, count < 256 ? count : 256);
  }
  // Grows the stream ahead of a long run of rows so it is not enlarged row by row.
  void Reserve(int64_t count) {
    // A deflate stream has no size to set.
    if (block_ || count <= 0 || IEIsDeflateStream(*stream_)) return;
    try {
      const int64_t need = stream_->Position() + count;
      if (need > stream_->Size()) {
        const int64_t pos = stream_->Position();
        stream_->SetSize(need);
        stream_->SetPosition(pos);
      }
    } catch (const Exception&) {
      // Only a preallocation: the writes below still grow the stream or fail.
    }
  }

private:
  uint8_t* block_;
  TStream* stream_;
  int64_t pos_ = 0;
};

// Where a record comes from. The bytes left are known for a block and for an
// ordinary stream; a deflate stream cannot tell (-1).
class TRawSource {
public:
  TRawSource(const uint8_t* block, int64_t blockSize, TStream* stream)
      : block_(block), size_(blockSize), stream_(stream) {
    if (block_) return;
    if (IEIsDeflateStream(*stream_)) {
      size_ = -1;
    } else {
      pos_ = stream_->Position();
      size_ = stream_->Size();
    }
  }
  int64_t Remaining() const { return size_ < 0 ? -1 : (pos_ < size_ ? size_ - pos_ : 0); }
  bool Holds(int64_t count) const { return size_ < 0 || count <= Remaining(); }
  // False when the bytes are not there; a deflate stream raises instead.
  bool Get(void* data, int64_t count) {
    if (count <= 0) return true;
    if (!Holds(count)) return false;
    if (block_)
      std::memcpy(data, block_ + pos_, size_t(count));
    else
      stream_->ReadBuffer(data, count);
    pos_ += count;
    return true;
  }
  // The byte `ahead` bytes past the position, without moving; -1 when it
  // cannot be had or the source cannot look ahead.
  int32_t Peek(int64_t ahead) {
    if (size_ < 0 || !Holds(ahead + 1)) return -1;
    if (block_) return block_[pos_ + ahead];
    uint8_t b = 0;
    stream_->SetPosition(pos_ + ahead);
    const int32_t got = stream_->Read(&b, 1);
    stream_->SetPosition(pos_);
    return got == 1 ? b : -1;
  }

private:
  const uint8_t* block_;
  int64_t size_;
  TStream* stream_;
  int64_t pos_ = 0;
};

// Copies `count` record rows of recordLen bytes into rows of the buffer
// (cut or zero-padded to its own row length).
bool GetRows(TRawSource& source, TIEBitmap& bitmap, int32_t count, int64_t recordLen) {
  std::vector<uint8_t> row(static_cast<size_t>(recordLen));
  const int64_t own = bitmap.GetRowLen();
  for (int32_t r = 0; r < count; ++r) {
    if (!source.Get(row.data(), recordLen)) return false;
    auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(r));
    if (!dst) continue;
    const int64_t n = own < recordLen ? own : recordLen;
    std::memcpy(dst, row.data(), size_t(n));
    if (own > n) std::memset(dst + n, 0, size_t(own - n));
  }
  return true;
}

// Writes the buffer's rows as rows of recordLen bytes.
void PutRows(TRawSink& sink, TIEBitmap& bitmap, int32_t count, int64_t recordLen) {
  const int64_t own = bitmap.GetRowLen();
  for (int32_t r = 0; r < count; ++r) {
    const void* src = bitmap.GetScanline(r);
    const int64_t n = src ? (own < recordLen ? own : recordLen) : 0;
    sink.Put(src, n);
    sink.Zeros(recordLen - n);
  }
}

}  // namespace

int64_t TIEBitmap::RawRecordSize() {
  const int32_t h = GetHeight() > 0 && GetWidth() > 0 ? GetHeight() : 0;
  int64_t size = 76 + 3 * int64_t(paletteCount_) + h * IEBitmapRowLen(GetWidth(), GetBitCount(), rowAlignment_);
  if (alpha_) size += 1 + h * IEBitmapRowLen(GetWidth(), 8, kRawAlphaAlignment);
  return size;
}

bool TIEBitmap::SaveRawToStream(void* block, int64_t blockSize, TStream* stream) {
  if (!block && !stream) return false;
  if (block && blockSize < RawRecordSize()) return false;
  TRawSink sink(static_cast<uint8_t*>(block), stream);
  const int32_t w = GetWidth();
  const int32_t h = w > 0 && GetHeight() > 0 ? GetHeight() : 0;

  std::vector<uint8_t> head(20 + 3 * size_t(paletteCount_) + kRawFieldsSize);
  std::memcpy(head.data(), kRawMagic, 12);
  uint8_t* p = head.data() + 12;
  PutLE(p, 0, 4);
  PutLE(p, uint32_t(paletteCount_), 4);
  for (int32_t i = 0; i < paletteCount_; ++i) {
    *p++ = palette_[size_t(i)].b;
    *p++ = palette_[size_t(i)].g;
    *p++ = palette_[size_t(i)].r;
  }
  PutLE(p, uint32_t(w), 4);
  PutLE(p, uint32_t(GetHeight()), 4);
  *p++ = GetPixelFormat();
  *p++ = fullyOpaque_ ? 1 : 0;
  PutLE(p, uint32_t(quantizerColorCount_), 4);
  PutLE(p, DoubleBits(grayMin_), 8);
  PutLE(p, DoubleBits(grayMax_), 8);
  for (int32_t offset : channelOffset_) PutLE(p, uint32_t(offset), 4);
  *p++ = displayAdjust_ ? 1 : 0;
  PutLE(p, uint32_t(displayContrast_), 4);
  PutLE(p, uint32_t(rowAlignment_), 4);
  sink.Put(head.data(), int64_t(head.size()));

  const int64_t rowLen = IEBitmapRowLen(w, GetBitCount(), rowAlignment_);
  sink.Reserve(rowLen * h + 1);
  PutRows(sink, *this, h, rowLen);

  const uint8_t hasAlpha = alpha_ ? 1 : 0;
  sink.Put(&hasAlpha, 1);
  if (alpha_) {
    const int64_t alphaLen = IEBitmapRowLen(w, 8, kRawAlphaAlignment);
    sink.Reserve(alphaLen * h + 1);
    PutRows(sink, *alpha_, h, alphaLen);
    const uint8_t full = alpha_->FullyOpaque() ? 1 : 0;
    sink.Put(&full, 1);
  }
  return true;
}

bool TIEBitmap::LoadRawFromStream(const void* block, int64_t blockSize, TStream* stream) {
  if (!block && !stream) return false;
  TRawSource source(static_cast<const uint8_t*>(block), blockSize, stream);

  uint8_t start[20];
  if (!source.Get(start, 12) || std::memcmp(start, kRawMagic, 12) != 0) return false;
  if (!source.Get(start + 12, 8)) return false;
  const uint8_t* p = start + 12;
  const auto version = int32_t(GetLE(p, 4));
  const auto count = int32_t(GetLE(p, 4));
  if (version < 0 || count < 0 || count > 256) return false;

  std::vector<uint8_t> head(3 * size_t(count) + kRawFieldsSize);
  if (!source.Get(head.data(), int64_t(head.size()))) return false;
  p = head.data() + 3 * size_t(count);
  const auto width = int32_t(GetLE(p, 4));
  const auto height = int32_t(GetLE(p, 4));
  const auto format = TIEPixelFormat(*p++);
  const bool opaque = *p++ != 0;
  const auto quantizerColors = int32_t(GetLE(p, 4));
  const double grayMin = BitsDouble(GetLE(p, 8));
  const double grayMax = BitsDouble(GetLE(p, 8));
  std::array<int32_t, 4> offsets{};
  for (int32_t& offset : offsets) offset = int32_t(GetLE(p, 4));
  const bool adjust = *p++ != 0;
  const auto contrast = int32_t(GetLE(p, 4));
  const auto alignment = int32_t(GetLE(p, 4));

  if (width < 0 || height < 0 || format > ie32RGB || !IsRawAlignment(alignment)) return false;
  const bool empty = width == 0 || height == 0;
  if (format == ieNoFormat && !empty) return false;

  // Every size the record promises, before anything is allocated.
  int64_t rowLen = 0, rowBytes = 0, alphaLen = 0, alphaBytes = 0;
  if (!empty) {
    rowLen = IEBitmapRowLen(width, IEPixelFormatInfo(format).BitsPerPixel, alignment);
    alphaLen = IEBitmapRowLen(width, 8, kRawAlphaAlignment);
    if (!win::ImageBufferBytes(rowLen, height, 1, rowBytes) ||
        !win::ImageBufferBytes(alphaLen, height, 1, alphaBytes))
      return false;
    const bool known = source.Remaining() >= 0;
    if (!win::ImagePixelsAllowed(width, height, known ? int64_t(width) * height : 0)) return false;
  }
  if (!source.Holds(rowBytes + 1)) return false;
  const int32_t alphaFlag = source.Peek(rowBytes);
  if (alphaFlag > 0 && !source.Holds(rowBytes + 1 + alphaBytes + 1)) return false;

  if (empty) {
    FreeImage(true);
    width_ = height_ = 0;
    pixelFormat_ = format;
    needsAllocation_ = true;
  } else {
    SetRowAlignment(alignment);
    if (!Allocate(width, height, format)) return false;
  }
  if (count > 0 || format == ie8p) {
    // Renderers index an ie8p palette by any byte value: keep 256 entries behind a shorter count.
    palette_.reset(new TRGB[count > 256 ? count : 256]());
    for (size_t i = 0; i < size_t(count); ++i) palette_[i] = {head[3 * i], head[3 * i + 1], head[3 * i + 2]};
  } else {
    palette_.reset();
  }
  paletteCount_ = count;
  if (location_ == ieTBitmap) SyncPaletteToVclBitmap();
  fullyOpaque_ = opaque;
  quantizerColorCount_ = quantizerColors;
  grayMin_ = grayMin;
  grayMax_ = grayMax;
  channelOffset_ = offsets;
  displayAdjust_ = adjust;
  displayContrast_ = contrast;

  {
    TIEAccessScope scope(*this, iedWrite);
    if (!GetRows(source, *this, empty ? 0 : height, rowLen)) return false;
  }
  uint8_t hasAlpha = 0;
  if (!source.Get(&hasAlpha, 1)) return false;
  if (hasAlpha == 0 || empty) {
    alpha_.reset();
    uint8_t alphaOpaque = 0;
    return hasAlpha == 0 || source.Get(&alphaOpaque, 1);
  }
  TIEBitmap* alpha = GetAlphaChannel();
  if (!alpha) return false;
  {
    TIEAccessScope scope(*alpha, iedWrite);
    if (!GetRows(source, *alpha, height, alphaLen)) return false;
  }
  uint8_t alphaOpaque = 0;
  if (!source.Get(&alphaOpaque, 1)) return false;
  alpha->SetFullyOpaque(alphaOpaque != 0);
  return true;
}

// GIF reader and writer after GIF89a (CompuServe, 1990).
#include "imaging/formats/giffilter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/iemask.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/neurquant.h"
#include "imaging/formats/giflzw.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/text.h"

namespace {

// A coloured frame past this side must leave some data after it: a huge
// frame right at the end of a file is a damaged one.
constexpr int32_t kLargeSide = 65000;
constexpr int64_t kLargeFrameTail = 2000;
// At most this many pixels per byte of LZW data. A string is at most one
// index longer than the longest before it, so the k-th code since a clear
// stands for at most k pixels, and it is read as wide as the next free code
// (clear + k) needs, up to 12 bits: under 2^w pixels for w bits, the most per
// bit at 12.
constexpr int64_t kPixelsPerDataByte = 4096 * 8 / 12 + 1;
// Frames up to this many pixels (2048 x 2048, 12 MB as RGB) are made on the
// header's word, and one cut short shows the rows it holds; a bigger one must
// have data of its own that could fill it.
constexpr int64_t kPixelsOnHeaderWord = int64_t(1) << 22;

void Report(TIECodecProgress& progress, int32_t percent) {
  if (progress.OnProgress) progress.OnProgress(progress.Sender, percent);
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The file's blocks are walked through a window on the stream: a file of
// many small frames costs a few large reads, not several calls per frame.
bool ReadExact(TIEStreamWindow& in, void* buffer, size_t count) {
  if (!in.Need(count)) return false;
  std::memcpy(buffer, in.Data(), count);
  in.Consume(count);
  return true;
}

bool ReadByte(TIEStreamWindow& in, uint8_t& b) { return ReadExact(in, &b, 1); }

// Passes count bytes, fewer where the data end; returns how many.
int64_t Skip(TIEStreamWindow& in, int64_t count) {
  int64_t done = 0;
  while (done < count && in.Need(1)) {
    const auto k = size_t(std::min<int64_t>(count - done, int64_t(in.Available())));
    in.Consume(k);
    done += int64_t(k);
  }
  return done;
}

// A colour table of 2^(1 + sizeBits) entries as TRGB; false when truncated.
bool ReadColorTable(TIEStreamWindow& in, int32_t sizeBits, std::vector<TRGB>& table) {
  const int32_t count = 1 << (1 + (sizeBits & 7));
  std::array<uint8_t, 768> rgb{};
  if (!ReadExact(in, rgb.data(), size_t(count) * 3)) return false;
  table.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    table[size_t(i)] = TRGB{rgb[size_t(i * 3 + 2)], rgb[size_t(i * 3 + 1)], rgb[size_t(i * 3)]};
  return true;
}

// Skips data sub-blocks up to the terminator or the data's end, or until at
// least `enough` bytes of data are behind; returns the bytes of data that
// were there.
int64_t SkipSubBlocks(TIEStreamWindow& in, int64_t enough = INT64_MAX) {
  int64_t skipped = 0;
  uint8_t length = 0;
  while (skipped < enough && ReadByte(in, length) && length != 0) skipped += Skip(in, length);
  return skipped;
}

void ReadComment(TIEStreamWindow& in, TStringList& comments) {
  uint8_t length = 0;
  while (ReadByte(in, length) && length != 0) {
    in.Need(length);
    const size_t got = std::min<size_t>(length, in.Available());
    if (got == 0) break;
    const char* text = reinterpret_cast<const char*>(in.Data());
    const size_t used = strnlen(text, got);
    if (used > 0) comments.Add(CodePageToUtf8(std::string_view(text, used)));
    in.Consume(got);
    if (got != length) break;
  }
}

struct TGraphicControl {
  uint8_t Flags = 0;
  int32_t Delay = 0;
  uint8_t TransparentIndex = 0;
};

// Walks a GIF's blocks once, from its header on: the frames before the one
// wanted are passed over, and the frames of a composition are read one after
// another, each from where the one before ended.
class TGifReader {
public:
  TGifReader(TStream& stream, TIOParamsVals& params, bool preview, bool noMask)
      : stream_(stream), p_(params), preview_(preview), noMask_(noMask) {}

  // What the next frame is read into, and the record it reports to.
  void Use(TIEBitmap& bitmap, TIECodecProgress& progress, std::unique_ptr<TIEMask>& mask) {
    bitmap_ = &bitmap;
    progress_ = &progress;
    mask_ = &mask;
  }
  // Frame GIFImageIndex: frames counted; the abort flag tells failure.
  int32_t Run();
  // The most pixels a canvas for the frames may have (after Run).
  int64_t ScreenPixels();
  // The frame after the one read before (the first: frame 0). The first also
  // counts the frames after it once, collecting their comments, and weighs
  // the screen by the data of them all.
  void Next(int32_t& frameCount, int64_t& screenPixels);

private:
  bool Start();
  bool ReadHeader();
  // Walks to the next image descriptor, through the control block that
  // belongs to it and, while collecting, the comments; false at the trailer,
  // the data's end or a stop.
  bool SeekImage();
  void ReadControl();
  // Reads the image at the descriptor: the frame asked for into the
  // parameters and decoded (unless preview), others passed over. False when
  // the walk must end (data too short, aborted).
  bool ReadImage(bool isTarget);
  // The image data at the position, passed over and counted.
  void SkipData();
  bool DecodeTarget(int32_t width, int32_t height, bool interlaced);
  // The bitmap (and mask) for the frame and the tables that fill its rows.
  bool StartPixels(int32_t width, int32_t height);
  void StoreRow(int32_t y, const uint8_t* indexes, int32_t width);
  // The bytes of data in the sub-blocks of the image data at pos, up to enough.
  int64_t DataBytesAt(int64_t pos, int64_t enough = INT64_MAX);
  int64_t TargetDataBytes() { return targetBytes_ >= 0 ? targetBytes_ : DataBytesAt(targetData_); }
  // The frames after the one just read, walked through a window of their
  // own: the walk of the frames goes on where it was.
  int32_t CountRest();
  int64_t CanvasPixels(int64_t data) const;

  TStream& stream_;
  TIEBitmap* bitmap_ = nullptr;
  TIOParamsVals& p_;
  TIECodecProgress* progress_ = nullptr;
  bool preview_;
  std::unique_ptr<TIEMask>* mask_ = nullptr;
  bool noMask_;
  std::unique_ptr<TIEStreamWindow> window_;
  TIEStreamWindow* in_ = nullptr;  // the window being walked
  int64_t streamSize_ = 0;
  int32_t target_ = 0;
  int32_t count_ = 0;
  // A composition's frames: all of them, once counted, and where their walk ended.
  int32_t total_ = -1;
  int64_t end_ = 0;
  // Comments are collected until every block has been walked once.
  bool collecting_ = true;
  // LZW data bytes of the frames skipped; the decoded frame's start, -1 before.
  int64_t skippedData_ = 0;
  int64_t targetData_ = -1;
  // The bytes of the decoded frame's data, as its decoder passed them; -1: not known.
  int64_t targetBytes_ = -1;
  int32_t globalSizeBits_ = 0;
  std::vector<TRGB> globalTable_;
  std::vector<TRGB> table_;  // the target frame's table in use
  TGraphicControl control_;
  // The frame being stored.
  TIEPixelFormat format_ = ie24RGB;
  bool bilevel_ = false, transparent_ = false, anyTransparent_ = false;
  size_t rowLen_ = 0;
  std::array<uint8_t, 256> index_{};
  std::array<TRGB, 256> colour_{};
};

bool TGifReader::ReadHeader() {
  std::array<uint8_t, 13> h{};
  if (!ReadExact(*in_, h.data(), 13) || std::memcmp(h.data(), "GIF", 3) != 0) return false;
  p_.GIFVersion.assign(reinterpret_cast<const char*>(h.data()), 6);
  p_.GIFWinWidth = U16(&h[6]);
  p_.GIFWinHeight = U16(&h[8]);
  p_.GIFAspectRatio = h[12];
  p_.SetDpiX(IEDefaultDpiX);
  p_.SetDpiY(IEDefaultDpiY);
  p_.SamplesPerPixel = 1;
  globalSizeBits_ = h[10] & 7;
  if (h[10] & 0x80) {
    if (!ReadColorTable(*in_, globalSizeBits_, globalTable_)) return false;
    p_.GIFBackground = h[11] < globalTable_.size() ? globalTable_[h[11]] : globalTable_[0];
  }
  return true;
}

bool TGifReader::Start() {
  streamSize_ = stream_.Size();
  window_ = std::make_unique<TIEStreamWindow>(stream_);
  in_ = window_.get();
  if (!ReadHeader()) {
    progress_->Abort("not a GIF file, or its header or colour table is cut short");
    return false;
  }
  if (!in_->Need(1)) {
    progress_->Abort("the GIF file ends after its header");
    return false;
  }
  return true;
}

bool TGifReader::SeekImage() {
  control_ = TGraphicControl{};
  while (!progress_->Aborted()) {
    uint8_t block = 0;
    if (!ReadByte(*in_, block)) return false;
    if (block == 0x21) {
      uint8_t label = 0;
      if (!ReadByte(*in_, label)) return false;
      if (label == 0xF9)
        ReadControl();
      else if (label == 0xFE && collecting_)
        ReadComment(*in_, *p_.GIFComments);
      else
        SkipSubBlocks(*in_);
    } else if (block == 0x2C) {
      return true;
    } else if (block == 0x3B) {
      return false;
    }
  }
  return false;
}

// The control block's fields are what its first sub-block holds of its four
// bytes; whatever its size byte says, it ends at its terminator, as every
// other extension does (and as Pillow reads it), so that every walk of the
// file finds the same frames.
void TGifReader::ReadControl() {
  uint8_t length = 0;
  if (!ReadByte(*in_, length) || length == 0) return;
  in_->Need(4);
  const size_t got = std::min<size_t>({length, 4, in_->Available()});
  std::array<uint8_t, 4> g{};
  std::memcpy(g.data(), in_->Data(), got);
  control_ = TGraphicControl{g[0], got >= 3 ? U16(&g[1]) : 0, got >= 4 ? g[3] : uint8_t(0)};
  Skip(*in_, length);
  SkipSubBlocks(*in_);
}

void TGifReader::SkipData() {
  Skip(*in_, 1);
  skippedData_ += SkipSubBlocks(*in_);
}

int32_t TGifReader::Run() {
  Report(*progress_, 0);
  if (progress_->Aborted()) return 0;
  target_ = p_.GIFImageIndex;
  if (!Start()) return 0;
  int32_t count = 0;
  bool walking = true;
  while (walking && SeekImage()) {
    walking = ReadImage(count == target_);
    ++count;
  }
  count_ = count;
  p_.SetImageCount(count);
  // A load that found no frame to decode has failed; a parameters-only read still counts the frames.
  if (!preview_ && count <= target_)
    progress_->Abort(count == 0 ? "the GIF file holds no frame"
                                : "the GIF file has fewer frames than the one asked for");
  if (!progress_->Aborted()) Report(*progress_, 100);
  stream_.SetPosition(in_->Position());
  return count;
}

void TGifReader::Next(int32_t& frameCount, int64_t& screenPixels) {
  Report(*progress_, 0);
  frameCount = total_ >= 0 ? total_ : count_;
  screenPixels = CanvasPixels(skippedData_);
  if (progress_->Aborted() || (!window_ && !Start())) return;
  if (!SeekImage()) {
    if (!progress_->Aborted())
      progress_->Abort(count_ == 0 ? "the GIF file holds no frame"
                                   : "the GIF file has fewer frames than the one asked for");
    return;
  }
  const bool read = ReadImage(true);
  ++count_;
  if (read && total_ < 0) {
    total_ = count_ + CountRest();
    // An animation's canvas is paid by the data of all its frames; a still
    // picture needs none.
    if (total_ >= 2) skippedData_ += TargetDataBytes();
  }
  // A frame that failed ends the reading where it is, as it ended the count.
  frameCount = read && total_ >= 0 ? total_ : count_;
  screenPixels = CanvasPixels(skippedData_);
  p_.SetImageCount(frameCount);
  if (!progress_->Aborted()) Report(*progress_, 100);
  stream_.SetPosition(std::max(end_, in_->Position()));
}

int32_t TGifReader::CountRest() {
  stream_.SetPosition(in_->Position());
  TIEStreamWindow rest(stream_);
  TIEStreamWindow* const frames = in_;
  in_ = &rest;
  int32_t count = 0;
  bool walking = true;
  while (walking && SeekImage()) {
    walking = ReadImage(false);
    ++count;
  }
  end_ = rest.Position();
  in_ = frames;
  collecting_ = false;
  return count;
}

int64_t TGifReader::DataBytesAt(int64_t pos, int64_t enough) {
  stream_.SetPosition(pos);
  TIEStreamWindow data(stream_);
  Skip(data, 1);
  return SkipSubBlocks(data, enough);
}

bool TGifReader::ReadImage(bool isTarget) {
  std::array<uint8_t, 9> d{};
  std::vector<TRGB> local;
  if (!ReadExact(*in_, d.data(), 9) || ((d[8] & 0x80) && !ReadColorTable(*in_, d[8] & 7, local))) {
    // A frame cut short before its data: fatal only for the frame asked for.
    if (isTarget) progress_->Abort("the GIF frame's descriptor or colour table is cut short");
    return false;
  }
  if (!isTarget) {
    SkipData();
    return true;
  }
  Report(*progress_, 30);
  if (progress_->Aborted()) return false;
  const int32_t width = U16(&d[4]), height = U16(&d[6]);
  if (width == 0 || height == 0) {
    // Nothing to show: other readers refuse such a frame too.
    progress_->Abort("the GIF frame is 0 pixels wide or high");
    return false;
  }
  const bool interlaced = (d[8] & 0x40) != 0;
  const bool hasLocal = (d[8] & 0x80) != 0;
  table_ = hasLocal ? local : globalTable_;
  const int32_t sizeBits = hasLocal ? (d[8] & 7) : globalSizeBits_;
  // No table at all: black entries of the size the flags name, never a read outside.
  table_.resize(size_t(1) << (1 + sizeBits));
  p_.GIFTranspColor = table_[control_.TransparentIndex < table_.size() ? control_.TransparentIndex : 0];
  p_.GIFXPos = U16(d.data());
  p_.GIFYPos = U16(&d[2]);
  p_.Width = p_.FullWidth = width;
  p_.Height = p_.FullHeight = height;
  p_.GIFDelayTime = control_.Delay;
  p_.GIFTransparent = (control_.Flags & 1) != 0;
  p_.GIFInterlaced = interlaced;
  p_.GIFAction = uint8_t((control_.Flags >> 2) & 7);
  p_.FreeColorMap();
  p_.BitsPerSample = 1 + sizeBits;
  p_.ColorMap = table_;
  if (preview_) {
    SkipData();
    return true;
  }
  return DecodeTarget(width, height, interlaced);
}

bool TGifReader::DecodeTarget(int32_t width, int32_t height, bool interlaced) {
  const int64_t dataStart = in_->Position();
  targetData_ = dataStart;
  targetBytes_ = -1;
  const int64_t pixels = int64_t(width) * height;
  int64_t plausible = pixels;
  if (pixels > std::min(win::ImagePixelLimit(), kPixelsOnHeaderWord)) {
    // Only the frame's own sub-blocks pay for it: what follows its terminator
    // (other frames, another file) describes none of its pixels.
    const int64_t data = DataBytesAt(dataStart, (pixels + kPixelsPerDataByte - 1) / kPixelsPerDataByte);
    plausible = win::SaturatingProduct(data, kPixelsPerDataByte);
  }
  int64_t bytes = 0;
  if (plausible < pixels || !win::ImageBufferBytes(width, height, 1, bytes)) {
    progress_->Abort("the GIF frame is larger than its data could describe");
    return false;
  }
  TGIFLZWDecompressProc decode = p_.GIFLZWDecompress ? p_.GIFLZWDecompress : IEDefGIFLZWDecompress;
  if (!decode) {
    progress_->Abort("no GIF LZW decoder is installed");
    return false;
  }
  // The bitmap and the mask are made with the first row stored: data that is
  // not LZW fails within a few codes, before a whole row, and costs no more
  // than its header.
  std::vector<uint8_t> reached(size_t(height), 0);
  bool started = false;
  auto put = [&](int32_t y, const uint8_t* indexes) {
    if (!started) {
      started = StartPixels(width, height);
      if (!started) return false;
    }
    StoreRow(y, indexes, width);
    reached[size_t(y)] = 1;
    return true;
  };
  std::unique_ptr<uint8_t[]> block;  // a replacement decoder's indexes
  // The row the data ends in comes last, also when they fail there: it waits
  // for the outcome, padded with index 0.
  std::unique_ptr<uint8_t[]> last;
  int32_t lastY = -1;
  bool decoded = true;
  if (decode == &GIFDecodeLZW) {
    // The library's own decoder hands over rows: they go straight into the
    // bitmap, its data read through the walk's own window.
    decoded = GIFDecodeLZWRows(
        *in_, height, width, interlaced,
        [&](int32_t y, const uint8_t* indexes, int32_t count) {
          if (count == width) return put(y, indexes) && !progress_->Aborted();
          last = std::make_unique<uint8_t[]>(size_t(width));
          std::memcpy(last.get(), indexes, size_t(count));
          lastY = y;
          return true;
        },
        &targetBytes_);
  } else {
    block.reset(new (std::nothrow) uint8_t[size_t(bytes)]());
    if (!block) {
      progress_->Abort(IENoBufferFailure(), IENoBufferText("GIF", "frame's indexes", width, height, bytes));
      return false;
    }
    // A replacement takes the stream; the walk goes on where it left it.
    stream_.SetPosition(dataStart);
    decode(stream_, height, width, interlaced, block.get());
    decoded = stream_.Position() != dataStart;
    *in_ = TIEStreamWindow(stream_);
  }
  // A stop leaves the rest of the frame as it was allocated: the load failed.
  if (progress_->Aborted()) return false;
  if (!decoded) {
    progress_->Abort("the GIF frame's LZW data cannot be decoded");
    return false;
  }
  if (lastY >= 0 && !put(lastY, last.get())) return false;
  // Data whose first code is its end makes no row, and still a frame.
  if (!started && !StartPixels(width, height)) return false;
  // Rows the data does not reach show index 0, as a block of zeros would.
  std::vector<uint8_t> zeros;
  for (int32_t y = 0; y < height; ++y)
    if (block) {
      StoreRow(y, block.get() + int64_t(y) * width, width);
    } else if (!reached[size_t(y)]) {
      zeros.resize(size_t(width), 0);
      StoreRow(y, zeros.data(), width);
    }
  if (transparent_ && !anyTransparent_) mask_->reset();
  Report(*progress_, 70);
  if (progress_->Aborted()) return false;
  if (!bilevel_ && (width > kLargeSide || height > kLargeSide) && streamSize_ - in_->Position() < kLargeFrameTail) {
    progress_->Abort("a very large GIF frame right at the end of the file");
    return false;
  }
  return true;
}

int64_t TGifReader::CanvasPixels(int64_t data) const {
  const int64_t free = std::min(win::ImagePixelLimit(), kPixelsOnHeaderWord);
  return std::max(free, win::SaturatingProduct(data, kPixelsPerDataByte));
}

int64_t TGifReader::ScreenPixels() {
  int64_t data = skippedData_;
  // A still picture is shown without a canvas: its frame's data were
  // decoded, and need no second walk.
  if (count_ >= 2 && targetData_ >= 0) {
    const int64_t end = stream_.Position();
    data += TargetDataBytes();
    stream_.SetPosition(end);
  }
  return CanvasPixels(data);
}

bool TGifReader::StartPixels(int32_t width, int32_t height) {
  const int32_t count = int32_t(table_.size());
  bilevel_ = count == 2 && table_[0] == TRGB{0, 0, 0} && table_[1] == TRGB{255, 255, 255};
  format_ = bilevel_ ? ie1g : p_.NativePixelFormat ? ie8p : ie24RGB;
  bitmap_->RemoveAlphaChannel(false, 0);
  // Every row is stored once, each page touched once: nothing is cleared first.
  if (!bitmap_->AllocateForOverwrite(width, height, format_)) {
    progress_->Abort(IENoBufferFailure(), IENoBufferText("GIF", "frame", *bitmap_, width, height, format_));
    return false;
  }
  if (format_ == ie8p) {
    bitmap_->SetQuantizerColorCount(count);
    for (int32_t i = 0; i < count; ++i) bitmap_->SetPaletteColor(i, table_[size_t(i)]);
  }
  // An index past the table in use shows entry 0.
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t entry = i < count ? i : 0;
    index_[size_t(i)] = uint8_t(entry);
    colour_[size_t(i)] = table_[size_t(entry)];
  }
  rowLen_ = size_t(bitmap_->GetRowLen());
  transparent_ = p_.GIFTransparent && !noMask_;
  anyTransparent_ = false;
  if (transparent_) {
    if (!*mask_) *mask_ = std::make_unique<TIEMask>();
    (*mask_)->AllocateBits(width, height, 8);
  }
  return true;
}

void TGifReader::StoreRow(int32_t y, const uint8_t* src, int32_t width) {
  if (transparent_) {
    uint8_t* m = (*mask_)->GetScanline(y);
    const uint8_t clear = control_.TransparentIndex;
    uint8_t any = 0;
    for (int32_t x = 0; x < width; ++x) {
      const bool hidden = src[x] == clear;
      m[x] = hidden ? 0 : 255;
      any |= uint8_t(hidden);
    }
    std::memset(m + width, 255, size_t((*mask_)->RowLen() - width));
    anyTransparent_ = anyTransparent_ || any;
  }
  auto* row = static_cast<uint8_t*>(bitmap_->GetScanline(y));
  size_t used = 0;
  if (format_ == ie1g) {
    used = size_t(width + 7) / 8;
    std::memset(row, 0, used);
    for (int32_t x = 0; x < width; ++x)
      if (index_[src[x]] == 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
  } else if (format_ == ie8p) {
    used = size_t(width);
    for (int32_t x = 0; x < width; ++x) row[x] = index_[src[x]];
  } else {
    used = size_t(width) * 3;
    auto* rgb = reinterpret_cast<TRGB*>(row);
    for (int32_t x = 0; x < width; ++x) rgb[x] = colour_[src[x]];
  }
  std::memset(row + used, 0, rowLen_ - used);
}

}  // namespace

void ReadGIFStream(TStream& stream, TIEBitmap& bitmap, int32_t& frameCount, TIOParamsVals& params,
                   TIECodecProgress& progress, bool preview, std::unique_ptr<TIEMask>& mask, bool noMask,
                   int64_t* screenPixels) {
  TGifReader reader(stream, params, preview, noMask);
  reader.Use(bitmap, progress, mask);
  frameCount = reader.Run();
  if (screenPixels) *screenPixels = reader.ScreenPixels();
}

struct TGIFFrameReader::TWalk {
  TGifReader Reader;
};

TGIFFrameReader::TGIFFrameReader(TStream& stream, TIOParamsVals& params)
    : walk_(std::make_unique<TWalk>(TWalk{TGifReader(stream, params, false, false)})) {}

TGIFFrameReader::~TGIFFrameReader() = default;

void TGIFFrameReader::Next(TIEBitmap& bitmap, TIECodecProgress& progress, std::unique_ptr<TIEMask>& mask,
                           int32_t& frameCount, int64_t& screenPixels) {
  walk_->Reader.Use(bitmap, progress, mask);
  walk_->Reader.Next(frameCount, screenPixels);
}

namespace {

constexpr int32_t kMaxU16 = 65535;

uint32_t Packed(const TRGB& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

class TGifWriter {
public:
  TGifWriter(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIECodecProgress& progress)
      : stream_(stream), bitmap_(bitmap), p_(params), progress_(progress) {}
  void Run();

private:
  // Refuses, with the reason, what the format's 16-bit fields cannot hold.
  bool Fits();
  // The pixels whose alpha is below 255 become the transparent index; null when there are none.
  TIEBitmap* ClearPixels();
  // The bitmap as ie24RGB: itself or a converted copy.
  TIEBitmap& Rgb();
  // The distinct colours of the pixels that stay visible, in order of first
  // appearance; false when there are more than limit.
  bool ShownColours(TIEBitmap& rgb, size_t limit, std::vector<TRGB>& colours);
  void ChooseOneBit();
  void ChooseColours();
  void SetSlots(int32_t bits);
  // Index makers: ie1g bits, an ie8p source's own indexes, exact colours, quantized colours.
  void IndexBits(TIEBitmap& bits);
  void IndexOwn(TIEBitmap& paletted);
  void IndexExact(TIEBitmap& rgb, const std::vector<TRGB>& colours);
  void IndexQuantized(TIEBitmap& rgb);
  template <typename PixelIndex>
  void MakeIndexes(TIEBitmap& source, PixelIndex index);
  uint8_t IndexOf(const TRGB& colour);
  void Put(const void* data, int32_t count) {
    if (!progress_.Aborted() && stream_.Write(data, count) != count) progress_.Abort("the GIF file could not be written");
  }
  void PutByte(uint8_t b) { Put(&b, 1); }
  void PutU16(int32_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(b, 2);
  }
  void PutComments();

  TStream& stream_;
  TIEBitmap& bitmap_;
  TIOParamsVals& p_;
  TIECodecProgress& progress_;
  TIEBitmap* clear_ = nullptr;  // the alpha channel when it hides pixels
  std::unique_ptr<TIEBitmap> rgb_;
  std::unique_ptr<TIEQuantizer> quantizer_;
  int32_t bits_ = 8;
  int32_t colours_ = 256;  // palette entries for visible pixels
  int32_t transparentSlot_ = -1;
  std::array<TRGB, 256> palette_{};
  std::vector<uint8_t> indexes_;
};

bool TGifWriter::Fits() {
  const int32_t w = bitmap_.GetWidth(), h = bitmap_.GetHeight();
  const char* refusal = nullptr;
  if (w <= 0 || h <= 0)
    refusal = "an empty picture cannot be written as GIF";
  else if (w > kMaxU16 || h > kMaxU16)
    refusal = "GIF holds at most 65535 pixels a side";
  else if (p_.GIFXPos < 0 || p_.GIFXPos > kMaxU16 || p_.GIFYPos < 0 || p_.GIFYPos > kMaxU16)
    refusal = "a GIF frame's position is 0 to 65535";
  else if (p_.GIFDelayTime < 0 || p_.GIFDelayTime > kMaxU16)
    refusal = "a GIF delay is 0 to 65535 hundredths of a second";
  else if (p_.GIFAction > 7)
    refusal = "a GIF disposal is 0 to 7";
  if (!refusal) return true;
  progress_.Abort(refusal);
  return false;
}

TIEBitmap* TGifWriter::ClearPixels() {
  if (!bitmap_.HasAlphaChannel()) return nullptr;
  TIEBitmap* alpha = bitmap_.GetAlphaChannel();
  if (alpha->GetWidth() != bitmap_.GetWidth() || alpha->GetHeight() != bitmap_.GetHeight()) return nullptr;
  for (int32_t y = 0; y < alpha->GetHeight(); ++y) {
    const auto* a = static_cast<const uint8_t*>(alpha->GetScanline(y));
    if (std::any_of(a, a + alpha->GetWidth(), [](uint8_t v) { return v < 255; })) return alpha;
  }
  return nullptr;
}

TIEBitmap& TGifWriter::Rgb() {
  if (bitmap_.GetPixelFormat() == ie24RGB) return bitmap_;
  if (!rgb_) {
    rgb_ = std::make_unique<TIEBitmap>();
    rgb_->Assign(&bitmap_);
    rgb_->RemoveAlphaChannel(false, 0);
    rgb_->ConvertToFormat(ie24RGB);
  }
  return *rgb_;
}

bool TGifWriter::ShownColours(TIEBitmap& rgb, size_t limit, std::vector<TRGB>& colours) {
  std::unordered_set<uint32_t> seen;
  colours.clear();
  const int32_t w = rgb.GetWidth();
  for (int32_t y = 0; y < rgb.GetHeight() && !progress_.Aborted(); ++y) {
    const auto* row = static_cast<const TRGB*>(rgb.GetScanline(y));
    const auto* a = clear_ ? static_cast<const uint8_t*>(clear_->GetScanline(y)) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      if ((a && a[x] < 255) || !seen.insert(Packed(row[x])).second) continue;
      if (colours.size() == limit) return false;
      colours.push_back(row[x]);
    }
  }
  return true;
}

// The palette has 2^bits entries; with clear pixels the last one is theirs.
void TGifWriter::SetSlots(int32_t bits) {
  bits_ = bits;
  colours_ = (1 << bits) - (clear_ ? 1 : 0);
  transparentSlot_ = clear_ ? colours_ : -1;
}

// One bit a pixel: a bilevel picture keeps black and white, any other picture
// of at most two visible colours keeps its colours; others become black and white.
void TGifWriter::ChooseOneBit() {
  SetSlots(1);
  std::vector<TRGB> colours;
  if (bitmap_.GetPixelFormat() != ie1g && ShownColours(Rgb(), 2, colours)) {
    // Two colours and the transparent slot need two bits.
    if (int32_t(colours.size()) > colours_) SetSlots(2);
    IndexExact(Rgb(), colours);
    return;
  }
  if (clear_) SetSlots(2);
  palette_[0] = TRGB{0, 0, 0};
  palette_[1] = TRGB{255, 255, 255};
  if (bitmap_.GetPixelFormat() == ie1g) {
    IndexBits(bitmap_);
    return;
  }
  TIEBitmap bits;
  bits.Assign(&bitmap_);
  bits.RemoveAlphaChannel(false, 0);
  bits.ConvertToFormat(ie1g);
  IndexBits(bits);
}

// Two to eight bits: the colours are kept when they fit beside the transparent
// slot (one bit more where that makes them fit), else quantized.
void TGifWriter::ChooseColours() {
  SetSlots(bits_);
  if (bitmap_.GetPixelFormat() == ie8p) {
    // A palette picture whose visible pixels use only the first entries keeps its indexes.
    bool own = true;
    for (int32_t y = 0; y < bitmap_.GetHeight() && own; ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap_.GetScanline(y));
      const auto* a = clear_ ? static_cast<const uint8_t*>(clear_->GetScanline(y)) : nullptr;
      for (int32_t x = 0; x < bitmap_.GetWidth() && own; ++x) own = (a && a[x] < 255) || row[x] < colours_;
    }
    if (own) {
      IndexOwn(bitmap_);
      return;
    }
  }
  std::vector<TRGB> colours;
  if (ShownColours(Rgb(), size_t(1) << bits_, colours)) {
    if (clear_ && int32_t(colours.size()) > colours_ && bits_ < 8) SetSlots(bits_ + 1);
    if (int32_t(colours.size()) <= colours_) {
      IndexExact(Rgb(), colours);
      return;
    }
  }
  IndexQuantized(Rgb());
}

template <typename PixelIndex>
void TGifWriter::MakeIndexes(TIEBitmap& source, PixelIndex index) {
  const int32_t w = source.GetWidth(), h = source.GetHeight();
  indexes_.assign(size_t(int64_t(w) * h + 9), 0);
  for (int32_t y = 0; y < h && !progress_.Aborted(); ++y) {
    uint8_t* out = indexes_.data() + int64_t(y) * w;
    const auto* a = clear_ ? static_cast<const uint8_t*>(clear_->GetScanline(y)) : nullptr;
    const void* row = source.GetScanline(y);
    for (int32_t x = 0; x < w; ++x) out[x] = a && a[x] < 255 ? uint8_t(transparentSlot_) : index(row, x);
  }
}

void TGifWriter::IndexBits(TIEBitmap& bits) {
  MakeIndexes(bits, [](const void* row, int32_t x) {
    return uint8_t((static_cast<const uint8_t*>(row)[x >> 3] >> (7 - (x & 7))) & 1);
  });
}

void TGifWriter::IndexOwn(TIEBitmap& paletted) {
  for (int32_t i = 0; i < colours_; ++i) palette_[size_t(i)] = paletted.GetPaletteColor(i);
  MakeIndexes(paletted, [](const void* row, int32_t x) { return static_cast<const uint8_t*>(row)[x]; });
}

void TGifWriter::IndexExact(TIEBitmap& rgb, const std::vector<TRGB>& colours) {
  std::unordered_map<uint32_t, uint8_t> slot;
  for (size_t i = 0; i < colours.size(); ++i) {
    palette_[i] = colours[i];
    slot.emplace(Packed(colours[i]), uint8_t(i));
  }
  MakeIndexes(rgb, [&slot](const void* row, int32_t x) { return slot.at(Packed(static_cast<const TRGB*>(row)[x])); });
}

void TGifWriter::IndexQuantized(TIEBitmap& rgb) {
  if (progress_.Aborted()) return;
  // Hidden pixels take a visible colour, so that they cost the palette nothing.
  TIEBitmap shown;
  TIEBitmap* source = &rgb;
  if (clear_) {
    shown.Assign(&rgb);
    shown.RemoveAlphaChannel(false, 0);
    TRGB fill{};
    bool found = false;
    for (int32_t y = 0; y < shown.GetHeight() && !found; ++y) {
      const auto* a = static_cast<const uint8_t*>(clear_->GetScanline(y));
      for (int32_t x = 0; x < shown.GetWidth() && !found; ++x)
        if (a[x] == 255) {
          fill = static_cast<const TRGB*>(shown.GetScanline(y))[x];
          found = true;
        }
    }
    for (int32_t y = 0; y < shown.GetHeight(); ++y) {
      auto* row = static_cast<TRGB*>(shown.GetScanline(y));
      const auto* a = static_cast<const uint8_t*>(clear_->GetScanline(y));
      for (int32_t x = 0; x < shown.GetWidth(); ++x)
        if (a[x] < 255) row[x] = fill;
    }
    source = &shown;
  }
  quantizer_ = std::make_unique<TIEQuantizer>(*source, palette_.data(), colours_);
  MakeIndexes(rgb, [this](const void* row, int32_t x) {
    return uint8_t(std::max(quantizer_->ColorToIndex(static_cast<const TRGB*>(row)[x]), 0));
  });
}

uint8_t TGifWriter::IndexOf(const TRGB& colour) {
  if (quantizer_) return uint8_t(std::max(quantizer_->ColorToIndex(colour), 0));
  return uint8_t(NearestPaletteIndex(palette_.data(), colours_, Packed(colour)));
}

void TGifWriter::PutComments() {
  PutByte(0x21);
  PutByte(0xFE);
  for (int32_t i = 0; i < p_.GIFComments->Count(); ++i) {
    const std::string line = Utf8ToCodePage(p_.GIFComments->Strings(i));
    // Lines past 255 bytes go on in further sub-blocks; an empty one writes none.
    for (size_t at = 0; at < line.size(); at += 255) {
      const size_t n = std::min<size_t>(255, line.size() - at);
      PutByte(uint8_t(n));
      Put(line.data() + at, int32_t(n));
    }
  }
  PutByte(0);
}

void TGifWriter::Run() {
  Report(progress_, 0);
  if (progress_.Aborted() || !Fits()) return;
  const int32_t w = bitmap_.GetWidth(), h = bitmap_.GetHeight();
  bits_ = std::clamp(p_.BitsPerSample, 1, 8);
  clear_ = ClearPixels();
  if (bits_ == 1)
    ChooseOneBit();
  else
    ChooseColours();
  // An alpha channel says which pixels are transparent; without one, GIFTransparent
  // makes the palette entry nearest GIFTranspColor the transparent one.
  if (bitmap_.HasAlphaChannel()) p_.GIFTransparent = clear_ != nullptr;
  // The reserved slot shows the transparent colour to readers that ignore transparency.
  if (clear_) palette_[size_t(transparentSlot_)] = p_.GIFTranspColor;
  Report(progress_, 30);
  if (progress_.Aborted()) return;

  // GIF87a has no extensions: a picture that needs one is written as GIF89a.
  const bool extensions = p_.GIFTransparent || p_.GIFDelayTime != 0 || p_.GIFAction != 0 || p_.GIFComments->Count() > 0;
  const bool gif87a = p_.GIFVersion.compare(0, 6, "GIF87a") == 0 && !extensions;
  Put(gif87a ? "GIF87a" : "GIF89a", 6);
  PutU16(w);
  PutU16(h);
  PutByte(uint8_t(0x80 | (bits_ - 1) << 4 | (bits_ - 1)));
  PutByte(IndexOf(p_.GIFBackground));
  PutByte(0);
  std::array<uint8_t, 768> rgb{};
  for (int32_t i = 0; i < (1 << bits_); ++i) {
    rgb[size_t(i * 3)] = palette_[size_t(i)].r;
    rgb[size_t(i * 3 + 1)] = palette_[size_t(i)].g;
    rgb[size_t(i * 3 + 2)] = palette_[size_t(i)].b;
  }
  Put(rgb.data(), 3 << bits_);

  if (!gif87a) {
    const uint8_t gce[4] = {0x21, 0xF9, 4, uint8_t((p_.GIFTransparent ? 1 : 0) | (p_.GIFAction & 7) << 2)};
    Put(gce, 4);
    PutU16(p_.GIFDelayTime);
    PutByte(transparentSlot_ >= 0 ? uint8_t(transparentSlot_) : IndexOf(p_.GIFTranspColor));
    PutByte(0);
  }

  PutByte(0x2C);
  PutU16(p_.GIFXPos);
  PutU16(p_.GIFYPos);
  PutU16(w);
  PutU16(h);
  PutByte(p_.GIFInterlaced ? 0x40 : 0);
  Report(progress_, 70);
  if (progress_.Aborted()) return;
  TGIFLZWCompressProc encode = p_.GIFLZWCompress ? p_.GIFLZWCompress : IEDefGIFLZWCompress;
  if (!encode) {
    progress_.Abort("no GIF LZW encoder is installed");
    return;
  }
  // The library's own encoder stops within a row; one put in its place is a single call.
  if (encode == &GIFEncodeLZW)
    GIFEncodeLZWStoppable(stream_, h, w, p_.GIFInterlaced, indexes_.data(), bits_,
                          [this] { return progress_.Aborted(); });
  else
    encode(stream_, h, w, p_.GIFInterlaced, indexes_.data(), bits_);
  if (progress_.Aborted()) return;
  if (!gif87a) PutComments();
  PutByte(0x3B);
  if (!progress_.Aborted()) Report(progress_, 100);
}

}  // namespace

void WriteGIFStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIECodecProgress& progress) {
  TGifWriter(stream, bitmap, params, progress).Run();
}

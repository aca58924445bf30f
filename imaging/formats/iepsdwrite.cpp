// The Photoshop document writer: version 1, every channel RLE (PackBits) with
// 16-bit row counts; the merged image's alpha is its channel after the colours. The file is put together in memory, where lengths and
// row counts are patched once known, and written in one piece, so that an
// abort leaves the stream untouched.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/ieresample.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iepsd.h"
#include "imaging/formats/iepsdcommon.h"
#include "imaging/io/ieencoders.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/metadata/ieicc.h"
#include "platform/classes/streams.h"

namespace {

using namespace iepsd;

constexpr uint16_t kNoMode = 1000;

uint16_t ModeOf(TIEPixelFormat f) {
  switch (f) {
    case ie1g: return pmBitmap;
    case ie8p: return pmIndexed;
    case ie8g: case ie16g: return pmGray;
    case ie24RGB: case ieRGB48: case ie32RGB: return pmRGB;
    case ieCMYK: return pmCMYK;
    case ieCIELab: return pmLab;
    default: return kNoMode;
  }
}

// The format a layer of a mode-and-depth document is written from.
TIEPixelFormat LayerFormat(uint16_t mode, int32_t depth) {
  switch (mode) {
    case pmBitmap: return ie1g;
    case pmGray: return depth == 16 ? ie16g : ie8g;
    case pmIndexed: return ie8p;
    case pmRGB: return depth == 16 ? ieRGB48 : ie24RGB;
    case pmCMYK: return ieCMYK;
    default: return ieCIELab;
  }
}

// Raised when a packed row does not fit its 16-bit count.
struct TRowTooLong {};
// The caller stopped the write: nothing reaches the stream.
struct TStopped {};

void StopWhenAborted(const TIECodecProgress& progress) {
  if (progress.Aborted()) throw TStopped{};
}

class TPSDOut {
public:
  explicit TPSDOut(int64_t streamStart) : start_(streamStart) {}
  std::vector<uint8_t> Bytes;

  size_t Size() const { return Bytes.size(); }
  bool OddPosition() const { return (start_ + int64_t(Bytes.size())) % 2 != 0; }
  void Put(const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    Bytes.insert(Bytes.end(), b, b + n);
  }
  void Put8(uint8_t v) { Bytes.push_back(v); }
  void Put16(uint16_t v) {
    Put8(uint8_t(v >> 8));
    Put8(uint8_t(v));
  }
  void Put32(uint32_t v) {
    Put16(uint16_t(v >> 16));
    Put16(uint16_t(v));
  }
  // A 32-bit placeholder; Patch32 fills it with what was written after it.
  size_t Placeholder32() {
    Put32(0);
    return Bytes.size() - 4;
  }
  void Patch16(size_t at, uint16_t v) {
    Bytes[at] = uint8_t(v >> 8);
    Bytes[at + 1] = uint8_t(v);
  }
  void Patch32(size_t at, uint32_t v) {
    Patch16(at, uint16_t(v >> 16));
    Patch16(at + 2, uint16_t(v));
  }
  void PatchLength(size_t at) { Patch32(at, uint32_t(Bytes.size() - at - 4)); }

  // Packs one row at the end and patches its count at `countAt`.
  void PackRow(const std::vector<uint8_t>& row, size_t countAt) {
    const size_t at = Bytes.size();
    Bytes.resize(at + size_t(IETIFFPackBitsEncodeBound(int32_t(row.size()))));
    const int32_t n = IETIFFPackBitsEncode(row.data(), int32_t(row.size()), Bytes.data() + at);
    Bytes.resize(at + size_t(n));
    if (n > 0xFFFF) throw TRowTooLong{};
    Patch16(countAt, uint16_t(n));
  }

  void ResourceBlock(uint16_t id, const void* data, size_t size) {
    if (OddPosition()) Put8(0);
    Put("8BIM", 4);
    Put16(id);
    Put16(0);  // an empty name, padded
    Put32(uint32_t(size));
    Put(data, size);
  }

private:
  int64_t start_;
};

// Channel t of row y as the file stores it: one byte (or a big-endian word)
// per pixel, or a 1-bit row with 1 for black.
void ExtractRow(TIEBitmap& b, int32_t t, int32_t y, int32_t depth, std::vector<uint8_t>& row) {
  const int32_t width = b.GetWidth();
  const auto* src = static_cast<const uint8_t*>(b.GetScanline(y));
  if (depth == 1) {
    row.resize(size_t(IEBitmapRowLen(width, 1, 8)));
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(~src[i]);
    return;
  }
  const TIEPixelFormat f = b.GetPixelFormat();
  const int32_t channels = b.GetChannelCount();
  const int32_t slot = f == ie24RGB ? 2 - t : t;
  if (depth == 16) {
    row.resize(size_t(width) * 2);
    const auto* words = reinterpret_cast<const uint16_t*>(src);
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t v = words[x * channels + slot];
      row[size_t(x) * 2] = uint8_t(v >> 8);
      row[size_t(x) * 2 + 1] = uint8_t(v);
    }
    return;
  }
  // Lab's a and b are signed in the bitmap and offset by 128 in the file.
  const uint8_t offset = f == ieCIELab && t > 0 ? 128 : 0;
  row.resize(size_t(width));
  for (int32_t x = 0; x < width; ++x) row[size_t(x)] = uint8_t(src[x * channels + slot] + offset);
}

// The alpha channel's row at the document's depth (a byte x 257 for 16 bits).
void AlphaRow(TIEBitmap& b, int32_t y, int32_t depth, std::vector<uint8_t>& row) {
  const auto* a = static_cast<const uint8_t*>(b.GetAlphaChannel()->GetScanline(y));
  const size_t width = size_t(b.GetWidth());
  row.resize(depth == 16 ? width * 2 : width);
  for (size_t x = 0; x < width; ++x) {
    if (depth == 16) {
      row[x * 2] = a[x];
      row[x * 2 + 1] = a[x];
    } else {
      row[x] = a[x];
    }
  }
}

// One channel of a layer: compression 1, the row-count table, the rows; its
// whole length goes into the record's entry at lengthAt.
template <class Rows>
void WriteLayerChannel(TPSDOut& out, int32_t height, size_t lengthAt, const TIECodecProgress& progress, Rows&& rowOf) {
  const size_t start = out.Size();
  out.Put16(1);
  const size_t table = out.Size();
  for (int32_t y = 0; y < height; ++y) out.Put16(0);
  std::vector<uint8_t> row;
  for (int32_t y = 0; y < height; ++y) {
    StopWhenAborted(progress);
    rowOf(y, row);
    out.PackRow(row, table + size_t(y) * 2);
  }
  out.Patch32(lengthAt, uint32_t(out.Size() - start));
}

// A layer ready to write: its bitmap in the document's format at its
// displayed size, and the mask that follows it.
struct TPrepared {
  const TIEPSDLayer* Layer = nullptr;
  std::unique_ptr<TIEBitmap> Bitmap;
  const TIEPSDLayer* Mask = nullptr;
  std::unique_ptr<TIEBitmap> MaskBitmap;
};

TPrepared Prepare(const TIEPSDLayer& layer, TIEPixelFormat format) {
  TPrepared p;
  p.Layer = &layer;
  p.Bitmap = std::make_unique<TIEBitmap>();
  if (layer.Bitmap) p.Bitmap->Assign(layer.Bitmap.get());
  if (p.Bitmap->IsEmpty()) return p;
  p.Bitmap->SetPixelFormat(format);
  const int32_t w = layer.Width > 0 ? layer.Width : p.Bitmap->GetWidth();
  const int32_t h = layer.Height > 0 ? layer.Height : p.Bitmap->GetHeight();
  if (w != p.Bitmap->GetWidth() || h != p.Bitmap->GetHeight()) {
    auto resampled = std::make_unique<TIEBitmap>();
    IEResampleTo(*p.Bitmap, *resampled, w, false, layer.UseResampleFilter ? layer.ResampleFilter : rfNone, h);
    // The filters may hand back another format than the document's.
    resampled->SetPixelFormat(format);
    p.Bitmap = std::move(resampled);
  }
  return p;
}

class TPSDWriter {
public:
  TPSDWriter(TIOParamsVals& params, TIECodecProgress& progress, TIEBitmap& merged, int64_t start)
      : p_(params), progress_(progress), merged_(merged), out_(start) {}

  std::vector<uint8_t> Write(const std::vector<TIEPSDLayer>& layers, uint16_t mode, int32_t depth);

private:
  void WriteResources();
  void WriteLayerSection(const std::vector<TIEPSDLayer>& layers);
  void WriteLayerRecord(const TPrepared& l);
  void WriteMerged(bool report);

  TIOParamsVals& p_;
  TIECodecProgress& progress_;
  TIEBitmap& merged_;
  TPSDOut out_;
  uint16_t mode_ = 0;
  int32_t depth_ = 8;
  bool mergedAlpha_ = false;
  std::vector<size_t> channelLengthAt_;  // the record entries of the layer being written
};

std::vector<uint8_t> TPSDWriter::Write(const std::vector<TIEPSDLayer>& layers, uint16_t mode, int32_t depth) {
  mode_ = mode;
  depth_ = depth;
  // The merged image's alpha is the channel after its colours. Bitmap and
  // indexed documents have no such channel (indexed ones mark a transparent
  // index instead).
  mergedAlpha_ = merged_.HasAlphaChannel() && mode != pmBitmap && mode != pmIndexed;
  out_.Put("8BPS", 4);
  out_.Put16(1);
  for (int32_t i = 0; i < 6; ++i) out_.Put8(0);
  out_.Put16(uint16_t(merged_.GetChannelCount() + (mergedAlpha_ ? 1 : 0)));
  out_.Put32(uint32_t(merged_.GetHeight()));
  out_.Put32(uint32_t(merged_.GetWidth()));
  out_.Put16(uint16_t(depth));
  out_.Put16(mode);
  if (merged_.GetPixelFormat() == ie8p) {
    out_.Put32(768);
    uint8_t palette[768];
    for (int32_t i = 0; i < 256; ++i) {
      const TRGB c = merged_.GetPaletteColor(i);
      palette[i] = c.r;
      palette[256 + i] = c.g;
      palette[512 + i] = c.b;
    }
    out_.Put(palette, 768);
  } else {
    out_.Put32(0);
  }
  WriteResources();
  WriteLayerSection(layers);
  WriteMerged(!layers.empty());
  return std::move(out_.Bytes);
}

// True when some pixel of the alpha channel is not 255.
bool AlphaNotOpaque(TIEBitmap& b) {
  if (!b.HasAlphaChannel()) return false;
  TIEBitmap& alpha = *b.GetAlphaChannel();
  for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(alpha.GetScanline(y));
    if (std::find_if(row, row + alpha.GetWidth(), [](uint8_t v) { return v != 255; }) != row + alpha.GetWidth())
      return true;
  }
  return false;
}

// True when some pixel of an ie8p bitmap uses palette index 255.
bool UsesIndex255(TIEBitmap& b) {
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    if (std::find(row, row + b.GetWidth(), 255) != row + b.GetWidth()) return true;
  }
  return false;
}

void TPSDWriter::WriteResources() {
  const size_t total = out_.Placeholder32();
  uint8_t resolution[16] = {};
  const uint32_t dpiX = uint32_t(p_.DpiX()) << 16, dpiY = uint32_t(p_.DpiY()) << 16;
  for (int32_t i = 0; i < 4; ++i) {
    resolution[i] = uint8_t(dpiX >> (24 - 8 * i));
    resolution[8 + i] = uint8_t(dpiY >> (24 - 8 * i));
  }
  resolution[5] = resolution[7] = resolution[13] = resolution[15] = 1;  // pixels per inch, inches
  out_.ResourceBlock(kResResolution, resolution, 16);
  // Index 255 as transparent only where no pixel would vanish by it.
  if (merged_.GetPixelFormat() == ie8p && !UsesIndex255(merged_)) {
    const uint8_t index[2] = {0, 255};
    out_.ResourceBlock(kResTransparentIndex, index, 2);
  }
  const std::vector<uint8_t> iptc = p_.IPTCInfoList.SaveToBuffer(false);
  if (!iptc.empty()) out_.ResourceBlock(kResIPTC, iptc.data(), iptc.size());
  const TIEICC* icc = p_.InputICCProfile();
  if (icc && icc->Raw()) out_.ResourceBlock(kResICC, icc->Raw(), size_t(icc->RawLength()));
  if (p_.ExifThumbnail && !p_.ExifThumbnail->IsEmpty()) {
    TMemoryStream jpeg;
    TIOParamsVals fresh;
    TIENestedJpeg thumbnail(progress_, false);
    WriteJpegStream(jpeg, *p_.ExifThumbnail, fresh, thumbnail.Record);
    const uint32_t w = uint32_t(p_.ExifThumbnail->GetWidth()), h = uint32_t(p_.ExifThumbnail->GetHeight());
    TPSDOut block(0);
    for (uint32_t v : {1u, w, h, w * 3, w * h * 3, uint32_t(jpeg.Size())}) block.Put32(v);
    block.Put16(24);
    block.Put16(1);
    block.Put(jpeg.Memory(), size_t(jpeg.Size()));
    out_.ResourceBlock(kResThumbnail, block.Bytes.data(), block.Size());
  }
  if (!p_.XMPPacket.empty()) out_.ResourceBlock(kResXMP, p_.XMPPacket.data(), p_.XMPPacket.size());
  if (out_.OddPosition()) out_.Put8(0);
  out_.PatchLength(total);
}

void TPSDWriter::WriteLayerSection(const std::vector<TIEPSDLayer>& layers) {
  const size_t section = out_.Placeholder32();
  if (layers.empty()) return;
  const TIEPixelFormat format = LayerFormat(mode_, depth_);
  std::vector<TPrepared> prepared;
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].IsMask) continue;
    TPrepared l = Prepare(layers[i], format);
    if (i + 1 < layers.size() && layers[i + 1].IsMask) {
      l.Mask = &layers[i + 1];
      l.MaskBitmap = std::make_unique<TIEBitmap>();
      if (l.Mask->Bitmap) l.MaskBitmap->Assign(l.Mask->Bitmap.get());
      if (!l.MaskBitmap->IsEmpty()) l.MaskBitmap->SetPixelFormat(ie8g);
    }
    prepared.push_back(std::move(l));
  }
  const size_t info = out_.Placeholder32();
  // A negative count says that the merged image's first extra channel is its
  // transparency, not a spare channel.
  const int32_t count = int32_t(prepared.size());
  out_.Put16(uint16_t(mergedAlpha_ ? -count : count));
  std::vector<std::vector<size_t>> lengths;
  for (const TPrepared& l : prepared) {
    WriteLayerRecord(l);
    lengths.push_back(std::move(channelLengthAt_));
  }
  size_t entry = 0;
  auto report = [&] {
    ++entry;
    if (progress_.OnProgress)
      progress_.OnProgress(progress_.Sender, int32_t(double(entry - 1) / double(layers.size()) * 100));
  };
  for (size_t i = 0; i < prepared.size(); ++i) {
    TIEBitmap& b = *prepared[i].Bitmap;
    const int32_t height = b.GetHeight();
    size_t k = 0;
    if (b.HasAlphaChannel())
      WriteLayerChannel(out_, height, lengths[i][k++], progress_,
                        [&](int32_t y, std::vector<uint8_t>& row) { AlphaRow(b, y, depth_, row); });
    const int32_t channels = b.IsEmpty() ? 0 : b.GetChannelCount();
    for (int32_t t = 0; t < channels; ++t)
      WriteLayerChannel(out_, height, lengths[i][k++], progress_,
                        [&](int32_t y, std::vector<uint8_t>& row) { ExtractRow(b, t, y, depth_, row); });
    report();
    if (prepared[i].Mask) {
      TIEBitmap& m = *prepared[i].MaskBitmap;
      WriteLayerChannel(out_, m.GetHeight(), lengths[i][k++], progress_,
                        [&](int32_t y, std::vector<uint8_t>& row) { ExtractRow(m, 0, y, 8, row); });
      report();
    }
  }
  out_.PatchLength(info);
  out_.Put32(0);  // global layer mask info
  out_.PatchLength(section);
}

void TPSDWriter::WriteLayerRecord(const TPrepared& l) {
  TIEBitmap& b = *l.Bitmap;
  const int32_t top = l.Layer->PosY, left = l.Layer->PosX;
  out_.Put32(uint32_t(top));
  out_.Put32(uint32_t(left));
  out_.Put32(uint32_t(top + b.GetHeight()));
  out_.Put32(uint32_t(left + b.GetWidth()));
  const int32_t channels = b.IsEmpty() ? 0 : b.GetChannelCount();
  const bool alpha = b.HasAlphaChannel();
  out_.Put16(uint16_t(channels + (alpha ? 1 : 0) + (l.Mask ? 1 : 0)));
  channelLengthAt_.clear();
  auto entry = [&](int16_t id) {
    out_.Put16(uint16_t(id));
    channelLengthAt_.push_back(out_.Placeholder32());
  };
  if (alpha) entry(-1);
  for (int32_t t = 0; t < channels; ++t) entry(int16_t(t));
  if (l.Mask) entry(-2);
  out_.Put("8BIMnorm", 8);
  out_.Put8(uint8_t(std::clamp(l.Layer->Transparency, 0, 255)));
  out_.Put8(0);  // clipping: base
  out_.Put8(l.Layer->Visible ? 0 : 2);
  out_.Put8(0);
  const size_t extra = out_.Placeholder32();
  if (l.Mask) {
    const int32_t mt = l.Mask->PosY, ml = l.Mask->PosX;
    out_.Put32(20);
    out_.Put32(uint32_t(mt));
    out_.Put32(uint32_t(ml));
    out_.Put32(uint32_t(mt + l.MaskBitmap->GetHeight()));
    out_.Put32(uint32_t(ml + l.MaskBitmap->GetWidth()));
    out_.Put32(0);  // default colour, flags, two bytes of padding
  } else {
    out_.Put32(0);
  }
  out_.Put32(0);  // blending ranges
  // The length byte cannot count past 255: a longer name is cut there.
  const size_t nameLength = std::min<size_t>(l.Layer->Name.size(), 255);
  out_.Put8(uint8_t(nameLength));
  out_.Put(l.Layer->Name.data(), nameLength);
  while ((out_.Size() - extra - 4) % 4 != 0) out_.Put8(1);
  out_.PatchLength(extra);
}

void TPSDWriter::WriteMerged(bool report) {
  const int32_t colours = merged_.GetChannelCount(), height = merged_.GetHeight();
  const int32_t channels = colours + (mergedAlpha_ ? 1 : 0);
  out_.Put16(1);
  const size_t table = out_.Size();
  for (int64_t i = 0; i < int64_t(channels) * height; ++i) out_.Put16(0);
  std::vector<uint8_t> row;
  for (int32_t t = 0; t < channels; ++t) {
    for (int32_t y = 0; y < height; ++y) {
      StopWhenAborted(progress_);
      if (t < colours)
        ExtractRow(merged_, t, y, depth_, row);
      else
        AlphaRow(merged_, y, depth_, row);
      out_.PackRow(row, table + (size_t(t) * size_t(height) + size_t(y)) * 2);
    }
    if (report && progress_.OnProgress) progress_.OnProgress(progress_.Sender, int32_t(double(t) / channels * 100));
  }
}

}  // namespace

void WritePSDStream(TStream& Stream, TIOParamsVals& IOParams, TIECodecProgress& Progress, TIEBitmap* Bitmap,
                    const std::vector<TIEPSDLayer>& Layers) {
  if (!Bitmap || Bitmap->IsEmpty() || ModeOf(Bitmap->GetPixelFormat()) == kNoMode) {
    Progress.Abort(!Bitmap || Bitmap->IsEmpty() ? "PSD: an empty picture cannot be written"
                                                : "PSD: the picture's pixel format has no PSD colour mode");
    return;
  }
  // The fourth byte of ie32RGB is no channel of the file: the document is RGB.
  // An indexed document has no alpha channel: a palette picture with alpha is
  // written as RGB beside it.
  TIEBitmap converted;
  TIEBitmap* merged = Bitmap;
  if (Bitmap->GetPixelFormat() == ie32RGB || (Bitmap->GetPixelFormat() == ie8p && AlphaNotOpaque(*Bitmap))) {
    converted.Assign(Bitmap);
    converted.SetPixelFormat(ie24RGB);
    merged = &converted;
  }
  const uint16_t mode = ModeOf(merged->GetPixelFormat());
  const int32_t depth = merged->GetBitCount() / merged->GetChannelCount();
  std::vector<uint8_t> bytes;
  try {
    bytes = TPSDWriter(IOParams, Progress, *merged, Stream.Position()).Write(Layers, mode, depth);
  } catch (const TRowTooLong&) {
    Progress.Abort("PSD: a row is too long for a PSD file");
    return;
  } catch (const TStopped&) {
    return;
  }
  Stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// Photoshop documents, version 1, after Adobe's published description of
// the Photoshop file format. Every number is big-endian.
//
//   header (26)        "8BPS", version, 6 reserved, channels, height, width,
//                      depth, colour mode
//   colour mode data   length, then the 768-byte palette (R..., G..., B...)
//   image resources    length, then "8BIM" blocks: id, Pascal name, size, data
//   layers and masks   length; layer info (length, count, records, channel
//                      data of every layer); global mask info
//   merged image       compression, the RLE row-count table, the rows of
//                      channel 0, 1, ...
//
// Every byte goes through one bounded reader; a short read raises inside and
// becomes the abort flag at the one exit, with the pixels read so far kept.
#include "imaging/formats/iepsd.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/core/iebits.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/ierowconv.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iepsdcommon.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/metadata/ieicc.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/exceptions.h"

namespace {

using namespace iepsd;

// The data cannot be decoded; raised inside the reader only.
struct TPSDRefused {
  std::string Reason;
};

// The fewest bytes a layer record takes: rectangle, channel count, blend
// signature and key, opacity to filler, the extra data's length and the
// three lengths inside it (mask, blending ranges, name).
constexpr int64_t kMinLayerRecord = 16 + 2 + 8 + 4 + 4 + 4 + 4 + 1;
constexpr int64_t kChannelEntry = 6;

bool ParseHeader(const uint8_t* b, TPSDHeader& h) {
  if (std::memcmp(b, "8BPS", 4) != 0) return false;
  h.Version = TIEBoundedReader::BE16(b + 4);
  h.Channels = TIEBoundedReader::BE16(b + 12);
  h.Height = TIEBoundedReader::BE32(b + 14);
  h.Width = TIEBoundedReader::BE32(b + 18);
  h.Depth = TIEBoundedReader::BE16(b + 22);
  h.Mode = TIEBoundedReader::BE16(b + 24);
  return h.Version == 1 && h.Channels >= 1 && h.Channels <= 24 && h.Depth >= 1 && h.Depth <= 16 &&
         h.Mode <= 9;
}

TIEPixelFormat FormatOf(uint16_t mode, uint16_t depth) {
  switch (mode) {
    case pmBitmap: return depth == 1 ? ie1g : ieNoFormat;
    case pmGray:
    case pmDuotone: return depth == 8 ? ie8g : depth == 16 ? ie16g : ieNoFormat;
    case pmMultichannel: return depth == 8 ? ie8g : ieNoFormat;
    case pmIndexed: return depth == 8 ? ie8p : ieNoFormat;
    case pmRGB: return depth == 8 ? ie24RGB : depth == 16 ? ieRGB48 : ieNoFormat;
    case pmCMYK: return depth == 8 || depth == 16 ? ieCMYK : ieNoFormat;
    case pmLab: return depth == 8 || depth == 16 ? ieCIELab : ieNoFormat;
    default: return ieNoFormat;
  }
}

// Colour channels a format takes from the file; ie1g and ie8p have no alpha.
int32_t ColourChannels(TIEPixelFormat f) {
  switch (f) {
    case ie24RGB: case ieRGB48: case ieCIELab: return 3;
    case ieCMYK: return 4;
    default: return 1;
  }
}

// The row-count table of one image: one counter runs across its channels.
// Raw data has no table: every row is rawLen bytes.
struct TRowTable {
  std::vector<uint16_t> Counts;
  size_t Next = 0;
  bool Raw = true;
  int64_t RawLen = 0;
  int64_t Take() { return Raw ? RawLen : Next < Counts.size() ? Counts[Next++] : 0; }
  // The bytes of the next `rows` rows, taken.
  int64_t TakeRows(int32_t rows) {
    if (Raw) return RawLen * rows;
    int64_t sum = 0;
    for (int32_t y = 0; y < rows; ++y) sum += Take();
    return sum;
  }
};

// Where one channel's samples go: byte (or word) slot of every stride in the
// rows of Bitmap (the picture or its alpha channel).
struct TChannelTarget {
  TIEBitmap* Bitmap = nullptr;
  TIEPixelFormat Format = ieNoFormat;
  int32_t Stride = 1;
  int32_t Slot = 0;
  bool Alpha = false;
  bool Wide = false;
  uint8_t Offset = 0;
};

// One RLE row into row, never past its end whatever the runs say; bytes the
// runs do not reach keep what they held.
void UnpackRow(const uint8_t* packed, size_t count, uint8_t* row, size_t rowLen) {
  size_t out = 0, i = 0;
  while (i < count && out < rowLen) {
    const int8_t n = int8_t(packed[i++]);
    if (n >= 0) {
      const size_t take = std::min({size_t(n) + 1, count - i, rowLen - out});
      std::memcpy(row + out, packed + i, take);
      out += take;
      i += size_t(n) + 1;
    } else if (n != -128 && i < count) {
      const size_t take = std::min(size_t(1 - n), rowLen - out);
      std::memset(row + out, packed[i++], take);
      out += take;
    }
  }
}

// Deflated rows (codes 2 and 3) into out, which must come out exactly full.
bool InflateRows(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<uint8_t*>(packed.data());
  z.avail_in = uInt(packed.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return z.avail_out == 0 && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
}

// Code 3 stores each sample after a row's first as its difference from the
// one before, modulo the sample size (16-bit samples big-endian).
bool UndoPrediction(std::vector<uint8_t>& data, size_t rowLen, uint16_t depth) {
  if (depth != 8 && depth != 16) return false;
  for (size_t at = 0; at + rowLen <= data.size(); at += rowLen) {
    uint8_t* row = data.data() + at;
    if (depth == 8) {
      for (size_t x = 1; x < rowLen; ++x) row[x] = uint8_t(row[x] + row[x - 1]);
    } else {
      for (size_t x = 2; x + 1 < rowLen; x += 2) {
        const uint16_t v = uint16_t(TIEBoundedReader::BE16(row + x) + TIEBoundedReader::BE16(row + x - 2));
        row[x] = uint8_t(v >> 8);
        row[x + 1] = uint8_t(v);
      }
    }
  }
  return true;
}

class TPSDReader {
public:
  TPSDReader(TStream& stream, TIEBitmap* dest, TIOParamsVals& params, TIECodecProgress& progress, bool loadLayers,
             std::vector<TIEPSDLayer>* layers)
      : in_(stream), p_(params), progress_(progress), dest_(dest), layers_(layers), loadLayers_(loadLayers) {}

  void Read(const TPSDHeader& header);
  bool IccRead() const { return iccRead_; }

private:
  void ReadColourModeData();
  void ReadResources();
  void ReadResource(uint16_t id, const std::vector<uint8_t>& data);
  void ReadLayerSection();
  void ReadMerged();
  // Reads the compression code and the row counts of a height-row channel
  // (rows channels deep for the merged image) of width pixels.
  uint16_t ReadRowTable(TRowTable& rows, int32_t width, int32_t height, int32_t channels, uint16_t depth);
  // True when channel c's rows were read; otherwise nothing was read.
  // zipBytes: the deflated data's length, for codes 2 and 3.
  bool DecodeChannel(TIEBitmap& bitmap, int32_t width, int32_t height, int32_t c, TRowTable& rows, uint16_t compression,
                     uint16_t mode, uint16_t depth, int64_t zipBytes);
  // The channel's deflated rows, inflated (and unpredicted for code 3) into out.
  bool ReadZipRows(int64_t zipBytes, int32_t height, int64_t rowLen, uint16_t compression, uint16_t depth,
                   std::vector<uint8_t>& out);
  void ReadRow(TRowTable& rows, uint16_t compression, std::vector<uint8_t>& row);
  // Where channel c's samples land in bitmap; false when it has none.
  bool ChannelTarget(TIEBitmap& bitmap, int32_t c, TIEPixelFormat format, TChannelTarget& target);
  void StoreRow(TIEBitmap& bitmap, const TChannelTarget& target, int32_t width, int32_t y, const uint8_t* row,
                size_t rowLen, uint16_t depth);
  void ReadMergedByRows(int32_t width, int32_t height, TRowTable& rows, uint16_t compression);
  // forOverwrite: every byte of every row is written next.
  void Allocate(TIEBitmap& bitmap, int32_t width, int32_t height, TIEPixelFormat format, uint16_t depth,
                bool forOverwrite = false);

  TIEBoundedReader in_;
  TIOParamsVals& p_;
  TIECodecProgress& progress_;
  TPSDHeader h_;
  std::vector<TRGB> palette_;  // empty: the file gave none
  int32_t transparent_ = -1;
  TIEBitmap* dest_;
  std::vector<TIEPSDLayer>* layers_;
  bool loadLayers_;
  bool thumbnailDelivered_ = false;
  bool iccRead_ = false;
  std::vector<uint8_t> packed_;
};

void TPSDReader::Read(const TPSDHeader& header) {
  h_ = header;
  ReadColourModeData();
  ReadResources();
  ReadLayerSection();
  if ((!loadLayers_ || !layers_ || layers_->empty()) && dest_ && !(p_.LoadThumbnail() && thumbnailDelivered_))
    ReadMerged();
}

void TPSDReader::ReadColourModeData() {
  const uint32_t length = in_.ReadU32BE();
  if (length == 768) {
    uint8_t b[768];
    in_.ReadBytes(b, 768);
    palette_.resize(256);
    for (int32_t i = 0; i < 256; ++i) palette_[size_t(i)] = TRGB{b[512 + i], b[256 + i], b[i]};
  } else {
    in_.Skip(length);
  }
}

void TPSDReader::ReadResources() {
  const uint32_t total = in_.ReadU32BE();
  const int64_t end = in_.Position() + total;
  while (in_.Position() < end) {
    if (in_.Position() % 2 != 0) {
      in_.Skip(1);
      if (in_.Position() >= end) break;
    }
    uint8_t sig[4];
    in_.ReadBytes(sig, 4);
    if (std::memcmp(sig, "8BIM", 4) != 0) break;
    const uint16_t id = in_.ReadU16BE();
    const uint8_t nameLength = in_.ReadU8();
    in_.Skip(nameLength + (nameLength % 2 == 0 ? 1 : 0));  // the Pascal name padded to an even length
    const uint32_t size = in_.ReadU32BE();
    // A size past what the stream still holds ends the list.
    if (size == 0 || !in_.Holds(in_.Position(), size)) break;
    std::vector<uint8_t> data(size);
    in_.ReadBytes(data.data(), size);
    ReadResource(id, data);
  }
  in_.Seek(end);
}

void TPSDReader::ReadResource(uint16_t id, const std::vector<uint8_t>& data) {
  const int32_t size = int32_t(data.size());
  switch (id) {
    case kResResolution:
      if (size >= 16) {
        const int32_t dpiX = int32_t(TIEBoundedReader::BE32(data.data()) >> 16);
        const int32_t dpiY = int32_t(TIEBoundedReader::BE32(data.data() + 8) >> 16);
        if (dpiX > 0) p_.SetDpiX(dpiX);
        if (dpiY > 0) p_.SetDpiY(dpiY);
      }
      break;
    case kResIPTC:
      p_.IPTCInfoList.LoadFromBuffer(data.data(), size);
      break;
    case kResThumbnail: {
      if (size <= kThumbnailHeader) break;
      TMemoryStream jpeg;
      jpeg.WriteBuffer(data.data() + kThumbnailHeader, size - kThumbnailHeader);
      jpeg.SetPosition(0);
      if (!p_.ExifThumbnail) p_.ExifThumbnail = std::make_unique<TIEBitmap>();
      TIOParamsVals fresh;
      // A thumbnail that does not decode is no failure of the file's.
      TIENestedJpeg thumbnail(progress_, false);
      ReadJpegStream(jpeg, *p_.ExifThumbnail, fresh, thumbnail.Record);
      // A thumbnail that did not decode is not handed out as the picture.
      if (p_.LoadThumbnail() && dest_ && !thumbnail.Failed.load() && !p_.ExifThumbnail->IsEmpty()) {
        loadLayers_ = false;
        dest_->Assign(p_.ExifThumbnail.get());
        thumbnailDelivered_ = true;
      }
      break;
    }
    case kResICC:
      p_.GetInputICCProfile()->LoadFromBuffer(data.data(), size);
      iccRead_ = true;
      break;
    case kResTransparentIndex:
      if (size >= 2) transparent_ = TIEBoundedReader::BE16(data.data());
      break;
    case kResXMP:
      p_.XMPPacket.assign(reinterpret_cast<const char*>(data.data()), data.size());
      break;
    default:
      break;
  }
}

struct TLayerRecord {
  int64_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  int64_t MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
  std::vector<std::pair<int16_t, uint32_t>> Channels;
};

// A rectangle's side, 0 when the far edge lies before the near one; past
// INT32_MAX it stays INT32_MAX, which the allocation gate refuses.
int32_t Extent(int64_t from, int64_t to) { return to > from ? int32_t(std::min<int64_t>(to - from, INT32_MAX)) : 0; }

void TPSDReader::ReadLayerSection() {
  const uint32_t sectionLength = in_.ReadU32BE();
  const int64_t start = in_.Position();
  const int64_t sectionEnd = start + sectionLength;
  // An empty section holds not even the layer info's length.
  if (sectionLength < 4) {
    in_.Seek(sectionEnd);
    return;
  }
  const uint32_t infoLength = in_.ReadU32BE();
  const int32_t count = infoLength >= 2 ? std::abs(int32_t(int16_t(in_.ReadU16BE()))) : 0;
  if ((count > 1 && !loadLayers_) || !layers_) {
    in_.Seek(sectionEnd);
    return;
  }
  // Every record and channel entry must be there before any is kept.
  if (count * kMinLayerRecord > in_.Remaining()) throw TPSDRefused{"more layers than the file holds"};
  std::vector<TLayerRecord> records;
  const size_t first = layers_->size();
  for (int32_t i = 0; i < count; ++i) {
    TLayerRecord r;
    r.Top = int32_t(in_.ReadU32BE());
    r.Left = int32_t(in_.ReadU32BE());
    r.Bottom = int32_t(in_.ReadU32BE());
    r.Right = int32_t(in_.ReadU32BE());
    const uint16_t channels = in_.ReadU16BE();
    if (channels * kChannelEntry > in_.Remaining()) throw TPSDRefused{"more layer channels than the file holds"};
    for (uint16_t c = 0; c < channels; ++c) {
      const int16_t id = int16_t(in_.ReadU16BE());
      r.Channels.emplace_back(id, in_.ReadU32BE());
    }
    in_.Skip(8);  // blend signature and mode key
    const uint8_t opacity = in_.ReadU8();
    const uint8_t clipping = in_.ReadU8();
    const uint8_t flags = in_.ReadU8();
    in_.Skip(1);
    const uint32_t extra = in_.ReadU32BE();
    const uint32_t maskLength = in_.ReadU32BE();
    if (maskLength >= 16) {
      r.MaskTop = int32_t(in_.ReadU32BE());
      r.MaskLeft = int32_t(in_.ReadU32BE());
      r.MaskBottom = int32_t(in_.ReadU32BE());
      r.MaskRight = int32_t(in_.ReadU32BE());
      in_.Skip(maskLength - 16);
    } else {
      in_.Skip(maskLength);
    }
    const uint32_t blendLength = in_.ReadU32BE();
    in_.Skip(blendLength);
    const uint8_t nameLength = in_.ReadU8();
    std::string name(nameLength, '\0');
    in_.ReadBytes(name.data(), nameLength);
    int64_t budget = int64_t(extra) - (4 + int64_t(maskLength)) - (4 + int64_t(blendLength)) - (1 + nameLength);
    while (budget % 4 != 0) {
      in_.Skip(1);
      --budget;
    }
    while (budget > 0) {
      in_.Skip(8);  // signature and key
      const uint32_t length = in_.ReadU32BE();
      in_.Skip(length);
      budget -= 12 + int64_t(length);
    }
    in_.Skip(budget);

    TIEPSDLayer layer;
    layer.Bitmap = std::make_shared<TIEBitmap>();
    layer.PosX = int32_t(r.Left);
    layer.PosY = int32_t(r.Top);
    layer.Transparency = opacity;
    layer.Name = std::move(name);
    layer.Visible = (flags & 2) == 0;
    layer.Cropped = clipping == 0;
    layers_->push_back(std::move(layer));
    records.push_back(std::move(r));
  }

  size_t w = first;  // the list entry of the current record
  for (size_t i = 0; i < records.size(); ++i) {
    const TLayerRecord& r = records[i];
    bool hasMask = false;
    for (const auto& [id, length] : r.Channels) {
      const int64_t channelStart = in_.Position();
      TRowTable rows;
      bool consumed = false;
      const int64_t zipBytes = int64_t(length) - 2;  // after the compression code
      if (id == -2) {
        if (!hasMask) {
          TIEPSDLayer mask;
          mask.Bitmap = std::make_shared<TIEBitmap>();
          mask.PosX = int32_t(r.MaskLeft);
          mask.PosY = int32_t(r.MaskTop);
          mask.IsMask = true;
          mask.Visible = false;
          layers_->insert(layers_->begin() + ptrdiff_t(w + 1), std::move(mask));
          hasMask = true;
        }
        const int32_t width = Extent(r.MaskLeft, r.MaskRight), height = Extent(r.MaskTop, r.MaskBottom);
        const uint16_t compression = ReadRowTable(rows, width, height, 1, 8);
        consumed = DecodeChannel(*(*layers_)[w + 1].Bitmap, width, height, 0, rows, compression, pmGray, 8, zipBytes);
      } else {
        const int32_t width = Extent(r.Left, r.Right), height = Extent(r.Top, r.Bottom);
        const uint16_t compression = ReadRowTable(rows, width, height, 1, h_.Depth);
        consumed =
            DecodeChannel(*(*layers_)[w].Bitmap, width, height, id, rows, compression, h_.Mode, h_.Depth, zipBytes);
      }
      // The channels that follow stay in place whatever this one held.
      if (!consumed) in_.Seek(channelStart + length);
    }
    w += hasMask ? 2 : 1;
    if (progress_.OnProgress) progress_.OnProgress(progress_.Sender, int32_t(double(i) / double(count) * 100));
    if (progress_.Aborted()) break;
  }

  // The global layer mask info is read only when the section holds it.
  const int64_t globalMask = start + 4 + int64_t(infoLength);
  if (globalMask + 4 <= sectionEnd) {
    in_.Seek(globalMask);
    in_.Skip(in_.ReadU32BE());
  }
  in_.Seek(sectionEnd);
}

uint16_t TPSDReader::ReadRowTable(TRowTable& rows, int32_t width, int32_t height, int32_t channels,
                                  uint16_t depth) {
  const uint16_t compression = in_.ReadU16BE();
  rows.RawLen = IEBitmapRowLen(width, depth, 8);
  rows.Raw = compression != 1;
  const int64_t entries = int64_t(height) * channels;
  if (compression == 1 && width > 0) {
    // The table is read only when the stream holds it.
    if (!in_.Holds(in_.Position(), entries * 2)) TIEBoundedReader::ThrowShort();
    std::vector<uint8_t> b(size_t(entries * 2));
    in_.ReadBytes(b.data(), entries * 2);
    rows.Counts.resize(size_t(entries));
    int64_t packed = 0;
    for (size_t i = 0; i < rows.Counts.size(); ++i) {
      rows.Counts[i] = TIEBoundedReader::BE16(&b[i * 2]);
      packed += rows.Counts[i];
    }
    if (packed > in_.Remaining()) throw TPSDRefused{"the packed rows run past the end of the file"};
  } else if (compression == 0 && width > 0 && height > 0) {
    // Raw rows: the data must hold every one of them, checked before any
    // is decoded (or a bitmap allocated for them).
    if (rows.RawLen > in_.Remaining() / entries) throw TPSDRefused{"the rows run past the end of the file"};
  }
  return compression;
}

void TPSDReader::Allocate(TIEBitmap& bitmap, int32_t width, int32_t height, TIEPixelFormat format, uint16_t depth,
                          bool forOverwrite) {
  if (width == bitmap.GetWidth() && height == bitmap.GetHeight() && format == bitmap.GetPixelFormat()) return;
  // Past the pixel limit the data must be able to fill the picture: an RLE
  // byte pair unpacks to at most 128 bytes.
  const int64_t plausible = win::SaturatingProduct(in_.Remaining(), 64 * 8) / depth;
  // Given here with its kind; the reason the refusal carries up comes after it and is dropped.
  const auto tooLarge = [&] {
    const std::string why = IENoBufferText("PSD", "picture", bitmap, width, height, format);
    progress_.Abort(IENoBufferFailure(), why);
    throw TPSDRefused{why};
  };
  int64_t bytes = 0;
  if (!win::ImageBufferBytes(IEBitmapRowLen(width, IEPixelFormatInfo(format).BitsPerPixel, 32), height, 1, bytes))
    tooLarge();
  if (!win::ImagePixelsAllowed(width, height, plausible)) throw TPSDRefused{"the data cannot fill the picture"};
  if (!(forOverwrite ? bitmap.AllocateForOverwrite(width, height, format) : bitmap.Allocate(width, height, format)))
    tooLarge();
  if (format == ie8p) {
    // A document without a 768-byte palette shows its indices as grey.
    for (int32_t i = 0; i < 256; ++i)
      bitmap.SetPaletteColor(i, palette_.empty() ? TRGB{uint8_t(i), uint8_t(i), uint8_t(i)} : palette_[size_t(i)]);
  }
}

void TPSDReader::ReadRow(TRowTable& rows, uint16_t compression, std::vector<uint8_t>& row) {
  const int64_t count = rows.Take();
  if (compression == 0) {
    in_.ReadBytes(row.data(), std::min<int64_t>(count, int64_t(row.size())));
    return;
  }
  packed_.resize(size_t(count));
  in_.ReadBytes(packed_.data(), count);
  UnpackRow(packed_.data(), packed_.size(), row.data(), row.size());
}

bool TPSDReader::ChannelTarget(TIEBitmap& bitmap, int32_t c, TIEPixelFormat format, TChannelTarget& t) {
  const int32_t colours = ColourChannels(format);
  const bool alpha = format != ie1g && format != ie8p && (c == -1 || c == colours);
  if ((c < 0 || c >= colours) && !alpha) return false;
  if (format == ie8p && !alpha && c != 0) return false;
  t.Bitmap = alpha ? bitmap.GetAlphaChannel() : &bitmap;
  t.Format = format;
  t.Alpha = alpha;
  t.Stride = alpha ? 1 : colours;
  t.Slot = alpha ? 0 : format == ie24RGB ? 2 - c : c;
  t.Wide = !alpha && (format == ie16g || format == ieRGB48);
  t.Offset = format == ieCIELab && !alpha && c > 0 ? 128 : 0;
  return true;
}

void TPSDReader::StoreRow(TIEBitmap& bitmap, const TChannelTarget& t, int32_t width, int32_t y, const uint8_t* row,
                          size_t rowLen, uint16_t depth) {
  auto* out = static_cast<uint8_t*>(t.Bitmap->GetScanline(y));
  const size_t bytesIn = depth == 16 ? 2 : 1;
  const size_t stride = size_t(t.Stride);
  if (t.Format == ie1g) {
    for (size_t i = 0; i < rowLen; ++i) out[i] = uint8_t(~row[i]);
  } else if (t.Wide) {
    auto* words = reinterpret_cast<uint16_t*>(out) + t.Slot;
    for (size_t x = 0; x < size_t(width); ++x) words[x * stride] = TIEBoundedReader::BE16(&row[x * 2]);
  } else if (bytesIn == 1 && t.Offset == 0) {
    uint8_t* o = out + t.Slot;
    for (size_t x = 0; x < size_t(width); ++x) o[x * stride] = row[x];
  } else {
    uint8_t* o = out + t.Slot;
    for (size_t x = 0; x < size_t(width); ++x) o[x * stride] = uint8_t(row[x * bytesIn] - t.Offset);
  }
  if (t.Format == ie8p && transparent_ >= 0) {
    auto* a = static_cast<uint8_t*>(bitmap.GetAlphaChannel()->GetScanline(y));
    const auto* px = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < width; ++x) a[x] = px[x] == transparent_ ? 0 : 255;
  }
}

// A transparent index that no pixel uses makes no picture transparent.
void SettleIndexedAlpha(TIEBitmap& bitmap) {
  TIEBitmap& a = *bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(a.GetScanline(y));
    for (int32_t x = 0; x < a.GetWidth(); ++x)
      if (row[x] == 0) {
        a.SetFullyOpaque(false);
        return;
      }
  }
  bitmap.RemoveAlphaChannel(false, 0);
}

bool TPSDReader::DecodeChannel(TIEBitmap& bitmap, int32_t width, int32_t height, int32_t c, TRowTable& rows,
                               uint16_t compression, uint16_t mode, uint16_t depth, int64_t zipBytes) {
  const TIEPixelFormat format = FormatOf(mode, depth);
  if (format == ieNoFormat || width <= 0 || height <= 0) return false;
  // A channel that does not decode makes nothing: an alpha channel made for
  // it would cover the merged picture's own.
  std::vector<uint8_t> inflated;
  const bool zip = compression == 2 || compression == 3;
  if (zip ? !ReadZipRows(zipBytes, height, rows.RawLen, compression, depth, inflated) : compression > 1) return false;
  Allocate(bitmap, width, height, format, depth);
  TChannelTarget target;
  if (!ChannelTarget(bitmap, c, format, target)) return false;

  std::vector<uint8_t> row(zip ? 0 : size_t(rows.RawLen));
  for (int32_t y = 0; y < height && !progress_.Aborted(); ++y) {
    if (zip) {
      StoreRow(bitmap, target, width, y, inflated.data() + size_t(y) * size_t(rows.RawLen), size_t(rows.RawLen), depth);
      continue;
    }
    ReadRow(rows, compression, row);
    StoreRow(bitmap, target, width, y, row.data(), row.size(), depth);
  }
  if (format == ie8p && transparent_ >= 0)
    SettleIndexedAlpha(bitmap);
  else if (target.Alpha)
    bitmap.GetAlphaChannel()->SetFullyOpaque(false);
  return true;
}

bool TPSDReader::ReadZipRows(int64_t zipBytes, int32_t height, int64_t rowLen, uint16_t compression, uint16_t depth,
                             std::vector<uint8_t>& out) {
  // Deflate expands at most about 1032 times: more rows than that are not there.
  const int64_t size = int64_t(height) * rowLen;
  if (zipBytes <= 0 || !in_.Holds(in_.Position(), zipBytes) || size > zipBytes * 1032 || size > int64_t(UINT32_MAX))
    return false;
  std::vector<uint8_t> packed(static_cast<size_t>(zipBytes));
  in_.ReadBytes(packed.data(), zipBytes);
  out.resize(size_t(size));
  return InflateRows(packed, out) && (compression == 2 || UndoPrediction(out, size_t(rowLen), depth));
}

// The merged image row by row across its channels: every row of the picture
// is written while it is in the cache, rather than once per channel, and the
// channels' packed rows come a band at a time into buffers that are reused.
// The row-count table was held against the bytes left, so every range read
// here lies in the data.
void TPSDReader::ReadMergedByRows(int32_t width, int32_t height, TRowTable& rows, uint16_t compression) {
  const TIEPixelFormat format = FormatOf(h_.Mode, h_.Depth);
  const int32_t channels = h_.Channels;
  // With every colour channel there, every pixel is written; the bytes after
  // the last one are cleared row by row.
  const bool whole = channels >= ColourChannels(format);
  Allocate(*dest_, width, height, format, h_.Depth, whole);
  const int64_t rowLen = dest_->GetRowLen();
  const int64_t usedBytes = int64_t(width) * IEPixelFormatInfo(format).BitsPerPixel / 8;
  const size_t rawLen = size_t(rows.RawLen);
  auto countOf = [&](int32_t c, int32_t y) -> int64_t {
    return compression == 0 ? int64_t(rawLen) : rows.Counts[size_t(c) * size_t(height) + size_t(y)];
  };
  struct TPlane {
    TChannelTarget Target;
    int32_t Channel = 0;
    bool Used = false;
    int64_t At = 0;  // the file position of the band's first row
    std::vector<uint8_t> Band;
    std::vector<uint8_t> Row;  // keeps what a short row does not reach, as each channel's rows do
  };
  std::vector<TPlane> planes(static_cast<size_t>(channels));
  int64_t at = in_.Position();
  for (int32_t c = 0; c < channels; ++c) {
    TPlane& plane = planes[size_t(c)];
    plane.At = at;
    plane.Channel = c;
    plane.Used = ChannelTarget(*dest_, c, format, plane.Target);
    if (plane.Used) plane.Row.assign(rawLen, 0);
    for (int32_t y = 0; y < height; ++y) at += countOf(c, y);
  }
  const int64_t end = at;
  // About 64 KB of packed rows per channel and band.
  const int32_t bandRows = int32_t(std::clamp<int64_t>(65536 / int64_t(std::max<size_t>(rawLen, 1)), 1, height));
  // Rows a stop leaves unwritten read as zero, never as stale memory.
  int32_t written = 0;
  struct TClearRest {
    TIEBitmap& Bitmap;
    const int32_t& Written;
    bool Whole;
    ~TClearRest() {
      if (!Whole) return;
      for (int32_t y = Written; y < Bitmap.GetHeight(); ++y)
        if (void* row = Bitmap.GetScanline(y)) std::memset(row, 0, size_t(Bitmap.GetRowLen()));
    }
  } clearRest{*dest_, written, whole};
  for (int32_t y0 = 0; y0 < height; y0 += bandRows) {
    const int32_t y1 = std::min(height, y0 + bandRows);
    for (TPlane& plane : planes) {
      if (!plane.Used) continue;
      int64_t bytes = 0;
      for (int32_t y = y0; y < y1; ++y) bytes += countOf(plane.Channel, y);
      if (plane.Band.size() < size_t(bytes)) plane.Band.resize(size_t(bytes));
      if (!in_.ReadAt(plane.At, plane.Band.data(), bytes)) TIEBoundedReader::ThrowShort();
      plane.At += bytes;
    }
    for (int32_t c = 0; c < channels; ++c) {
      TPlane& plane = planes[size_t(c)];
      if (!plane.Used) continue;
      const uint8_t* packed = plane.Band.data();
      for (int32_t y = y0; y < y1; ++y) {
        if (whole && c == 0 && rowLen > usedBytes)
          std::memset(static_cast<uint8_t*>(dest_->GetScanline(y)) + usedBytes, 0, size_t(rowLen - usedBytes));
        const size_t count = size_t(countOf(c, y));
        if (compression == 0) {
          StoreRow(*dest_, plane.Target, width, y, packed, rawLen, h_.Depth);
        } else {
          UnpackRow(packed, count, plane.Row.data(), rawLen);
          StoreRow(*dest_, plane.Target, width, y, plane.Row.data(), rawLen, h_.Depth);
        }
        packed += count;
      }
    }
    written = y1;
    if (progress_.Aborted()) break;
  }
  bool alpha = false;
  for (const TPlane& plane : planes) alpha |= plane.Used && plane.Target.Alpha;
  if (format == ie8p && transparent_ >= 0)
    SettleIndexedAlpha(*dest_);
  else if (alpha)
    dest_->GetAlphaChannel()->SetFullyOpaque(false);
  in_.Seek(end);
}

void TPSDReader::ReadMerged() {
  if (h_.Width == 0 || h_.Height == 0 || h_.Width > INT32_MAX || h_.Height > INT32_MAX)
    throw TPSDRefused{"the image size is not valid"};
  const int32_t width = int32_t(h_.Width), height = int32_t(h_.Height);
  TRowTable rows;
  const uint16_t compression = ReadRowTable(rows, width, height, h_.Channels, h_.Depth);
  // A picture no channel could be decoded into is a failure, not a blank success.
  if (FormatOf(h_.Mode, h_.Depth) == ieNoFormat)
    throw TPSDRefused{"colour mode " + std::to_string(h_.Mode) + " at " + std::to_string(h_.Depth) +
                      " bits is not read"};
  if (compression > 1) throw TPSDRefused{"compression " + std::to_string(compression) + " is not read"};
  ReadMergedByRows(width, height, rows, compression);
}

// Removes the layers without pixels, each with the mask that follows it, in
// one pass: a file may hold thousands of them.
void DropEmptyLayers(std::vector<TIEPSDLayer>& layers) {
  size_t kept = 0;
  for (size_t i = 0; i < layers.size();) {
    TIEBitmap& b = *layers[i].Bitmap;
    if (b.GetWidth() > 0 && b.GetHeight() > 0) {
      if (kept != i) layers[kept] = std::move(layers[i]);
      ++kept;
      ++i;
      continue;
    }
    const bool maskFollows = !layers[i].IsMask && i + 1 < layers.size() && layers[i + 1].IsMask;
    i += maskFollows ? 2 : 1;
  }
  layers.resize(kept);
}

}  // namespace

bool IsPSDStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    uint8_t b[kHeaderSize];
    TPSDHeader h;
    return s.Read(b, kHeaderSize) == kHeaderSize && ParseHeader(b, h);
  });
}

void ReadPSDStream(TStream& Stream, TIEBitmap* Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool LoadLayers, std::vector<TIEPSDLayer>* Layers) {
  if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, 0);
  uint8_t b[kHeaderSize];
  TPSDHeader h;
  if (Stream.Read(b, kHeaderSize) != kHeaderSize || !ParseHeader(b, h)) {
    Progress.Abort("PSD: no version 1 header");
    return;
  }
  // A bitmap over a platform bitmap is decoded beside it, then copied.
  std::unique_ptr<TIEBitmap> temporary;
  TIEBitmap* dest = Bitmap;
  if (Bitmap && Bitmap->Location() == ieTBitmap) {
    temporary = std::make_unique<TIEBitmap>();
    dest = temporary.get();
  }
  TIOParamsVals& p = IOParams;
  p.SetImageCount(1);
  p.Width = p.FullWidth = int32_t(h.Width);
  p.Height = p.FullHeight = int32_t(h.Height);
  p.BitsPerSample = h.Depth;
  p.SamplesPerPixel = h.Channels;
  p.SetDpiX(96);
  p.SetDpiY(96);

  TPSDReader reader(Stream, dest, p, Progress, LoadLayers, Layers);
  try {
    reader.Read(h);
  } catch (const TPSDRefused& refused) {
    Progress.Abort(std::string("PSD: ") + refused.Reason);
  } catch (const EReadError&) {
    Progress.Abort("PSD: the file is cut short");
  }
  if (Layers) DropEmptyLayers(*Layers);

  if (!p.NativePixelFormat) {
    TIEICC* input = p.InputICCProfile();
    const bool icc = reader.IccRead() && IEColorManagement && input && input->IsValid() && !input->Applied &&
                     p.GetOutputICCProfile()->IsValid();
    auto toRGB = [&](TIEBitmap& bitmap) {
      if (bitmap.IsEmpty() || bitmap.GetPixelFormat() == ie1g) return;
      if (icc && input->ConvertBitmap(bitmap, ie24RGB, *p.GetOutputICCProfile())) return;
      if (bitmap.GetPixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
    };
    if (Layers)
      for (TIEPSDLayer& layer : *Layers)
        if (!layer.IsMask) toRGB(*layer.Bitmap);
    if (dest) toRGB(*dest);
  }
  if (temporary) Bitmap->Assign(temporary.get());
}

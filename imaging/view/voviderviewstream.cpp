// The view's three binary records: the layer stream "VUZOVIVEDAVOD" (every
// layer with its properties and image), the single-layer record of undo and
// the selection record. All integers little-endian, bools one byte, strings
// an int32 count and that many code-page bytes.
//
// Layer stream:
//   header   magic (13) | version (6 written) | codec | layer count n
//   records  n x (fields by version ... | image offset, 64 bits)
//   images   in layer order, each where its offset says, up to the next one
//            (or the stream's end)
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/core/iebits.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/iezlib.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/text.h"

namespace {

constexpr char kLayersMagic[13] = {'V', 'U', 'Z', 'O', 'V', 'I', 'V', 'E', 'D', 'A', 'V', 'O', 'D'};
constexpr int32_t kLayersHeaderSize = 25;
constexpr int32_t kLayersVersion = 6;
// The fields every version has, offset included: the least a record takes.
constexpr int64_t kMinLayerRecord = 43;
constexpr int32_t kCodecDeflatedRaw = -1;
constexpr int32_t kCodecRaw = -2;

// Reads raise the stream's EReadError when short; the loaders turn that into False.
uint8_t ReadU8(TStream& s) {
  uint8_t v;
  s.ReadBuffer(&v, 1);
  return v;
}
bool ReadBool(TStream& s) { return ReadU8(s) != 0; }
int32_t LE32(const uint8_t* b) {
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}
int32_t ReadI32(TStream& s) {
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  return LE32(b);
}
double ReadF64(TStream& s) {
  uint8_t b[8];
  s.ReadBuffer(b, 8);
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

int64_t Remaining(TStream& s, int64_t end) { return end - s.Position(); }

// Puts the view's current layer and SkipUnselectableLayers back on every exit.
class TLayerStateScope {
public:
  TLayerStateScope(TVovidErView& view, bool restoreCurrent)
      : view_(view),
        current_(view.CurrentLayerIndex()),
        skip_(view.SkipUnselectableLayers()),
        restoreCurrent_(restoreCurrent) {
    view.SetSkipUnselectableLayers(false);
  }
  ~TLayerStateScope() {
    if (restoreCurrent_) view_.SetCurrentLayer(current_);
    view_.SetSkipUnselectableLayers(skip_);
  }
  TLayerStateScope(const TLayerStateScope&) = delete;
  TLayerStateScope& operator=(const TLayerStateScope&) = delete;

private:
  TVovidErView& view_;
  int32_t current_;
  bool skip_;
  bool restoreCurrent_;
};

void WriteLayerRecord(TIERecordWriter& w, const TIELayer& layer) {
  w.Bool(layer.Visible);
  w.Bool(layer.VisibleBox);
  w.I32(layer.Transparency);
  w.I32(layer.PosX);
  w.I32(layer.PosY);
  w.Bool(layer.Cropped);
  w.Bool(layer.Locked);
  w.Bool(layer.Magnify.MagnifyEnabled);
  w.F64(layer.Magnify.MagnifyRate);
  w.U8(layer.Magnify.MagnifyStyle);
  w.U8(layer.Magnify.MagnifySource);
  w.U8(layer.Operation);
  w.I32(layer.Width);
  w.I32(layer.Height);
  w.U8(layer.ResampleFilter);
  w.Bool(layer.UseResampleFilter);
  const std::string name = Utf8ToCodePage(layer.Name);
  w.I32(int32_t(name.size()));
  w.Bytes(name.data(), name.size());
  const int32_t userLen = layer.UserData && layer.UserDataLen > 0 ? layer.UserDataLen : 0;
  w.I32(userLen);
  w.Bytes(layer.UserData, size_t(userLen));
  w.Bool(layer.IsMask);
  w.Bool(layer.Selectable);
  w.Bool(layer.DimOutside);
}

// The fields the version has; the others keep the layer's values. False for
// user data the stream cannot hold.
bool ReadLayerRecord(TStream& s, int64_t end, int32_t version, TIELayer& layer) {
  layer.Visible = ReadBool(s);
  layer.VisibleBox = ReadBool(s);
  layer.Transparency = ReadI32(s);
  layer.PosX = ReadI32(s);
  layer.PosY = ReadI32(s);
  layer.Cropped = ReadBool(s);
  layer.Locked = ReadBool(s);
  layer.Magnify.MagnifyEnabled = ReadBool(s);
  layer.Magnify.MagnifyRate = ReadF64(s);
  layer.Magnify.MagnifyStyle = ReadU8(s);
  if (version >= 3) layer.Magnify.MagnifySource = ReadU8(s);
  layer.Operation = ReadU8(s);
  layer.Width = ReadI32(s);
  layer.Height = ReadI32(s);
  if (version >= 3) {
    layer.ResampleFilter = TResampleFilter(ReadU8(s));
    layer.UseResampleFilter = ReadBool(s);
    ReadAnsiStringFromStream(s, layer.Name);
    const int32_t userLen = ReadI32(s);
    if (userLen < 0 || userLen > Remaining(s, end)) return false;
    if (userLen > 0) {
      auto data = std::make_unique<uint8_t[]>(size_t(userLen));
      s.ReadBuffer(data.get(), userLen);
      if (layer.UserDataLen > 0) delete[] layer.UserData;
      layer.UserData = data.release();
      layer.UserDataLen = userLen;
    }
    layer.IsMask = ReadBool(s);
  }
  if (version >= 4) layer.Selectable = ReadBool(s);
  if (version >= 6) layer.DimOutside = ReadBool(s);
  layer.DrawnRect = TRect{0, 0, 0, 0};
  return true;
}

void WriteRawImage(TStream& stream, TIEBitmap& bitmap, int32_t codec) {
  TMemoryStream packed;
  if (codec == kCodecDeflatedRaw) {
    TZCompressionStream z(packed, 2);
    bitmap.SaveRawToStream(nullptr, 0, &z);
    z.Finish();
  } else {
    bitmap.SaveRawToStream(nullptr, 0, &packed);
  }
  const int64_t count = packed.Position();
  if (count > INT32_MAX) throw EWriteError(PlatformText(platformtext::SWriteError));
  TIERecordWriter w;
  w.I32(int32_t(count));
  w.Flush(stream);
  stream.WriteBuffer(packed.Memory(), count);
}

// The raw record in the next count bytes (deflated or not), read apart from
// the stream so that it cannot reach past them.
bool LoadRawRecordPart(TStream& stream, int64_t count, TIEBitmap& bitmap, bool deflated) {
  TMemoryStream part;
  part.SetSize(count);
  part.SetPosition(0);
  part.CopyFrom(stream, count);
  part.SetPosition(0);
  if (!deflated) return bitmap.LoadRawFromStream(part);
  TZDecompressionStream z(part);
  return bitmap.LoadRawFromStream(z);
}

bool ReadRawImage(TStream& stream, int64_t end, TIEBitmap& bitmap, int32_t codec) {
  const int32_t count = ReadI32(stream);
  if (count <= 0 || count > Remaining(stream, end)) return false;
  return LoadRawRecordPart(stream, count, bitmap, codec == kCodecDeflatedRaw);
}

// Where each layer's image lies: from its offset to the next image's, or to
// the stream's end, so that no byte is read for two layers. Records that
// name one image, or one inside another, would otherwise have a block of the
// file paid for once and loaded as often as they name it. False for an
// offset into the header or the records, past the end, or shared, and for
// a raw image (which says its length) longer than its place.
bool ImageSpans(TStream& stream, int64_t end, int32_t version, int32_t count, bool raw,
                std::vector<std::pair<int64_t, int64_t>>& spans) {
  const int64_t first = stream.Position();
  TIELayer scratch(nullptr, nullptr, true);
  std::vector<int64_t> offsets;
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadLayerRecord(stream, end, version, scratch)) return false;
    const uint32_t low = uint32_t(ReadI32(stream));
    const uint32_t high = uint32_t(ReadI32(stream));
    if (high > uint32_t(INT32_MAX)) return false;
    offsets.push_back(int64_t(uint64_t(high) << 32 | low));
  }
  const int64_t records = stream.Position();
  std::vector<int64_t> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.front() < records || sorted.back() >= end ||
      std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    return false;
  spans.clear();
  for (int64_t offset : offsets) {
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), offset);
    spans.emplace_back(offset, next == sorted.end() ? end : *next);
    if (!raw) continue;
    stream.SetPosition(offset);
    const int32_t length = ReadI32(stream);
    if (length <= 0 || length > Remaining(stream, spans.back().second)) return false;
  }
  stream.SetPosition(first);
  return true;
}

}  // namespace

bool IsLayersStream(TStream& stream) {
  const int64_t start = stream.Position();
  if (stream.Size() - start < kLayersHeaderSize) return false;
  uint8_t head[kLayersHeaderSize];
  const int32_t got = stream.Read(head, kLayersHeaderSize);
  stream.SetPosition(start);
  if (got != kLayersHeaderSize || std::memcmp(head, kLayersMagic, 13) != 0) return false;
  return LE32(head + 13) > 0;
}

// ---- layer stream ---------------------------------------------------------------------------

void TVovidErView::SaveLayersToStream(TStream& stream, int32_t codec) {
  TLayerStateScope state(*this, true);
  // Asked for TIFF, the images are stored as PNG (and the header says so).
  if (codec == ioTIFF) codec = ioPNG;
  if (currentLayer_ >= 0) layers_[size_t(currentLayer_)]->Bitmap = bitmap_;

  const int32_t count = GetLayerCount();
  const bool rawCodec = codec == kCodecDeflatedRaw || codec == kCodecRaw;
  // The pictures are one save: a stop or a failure of one ends it.
  std::optional<TVovidErIO::TOneOperation> operation;
  if (!rawCodec) operation.emplace(*GetIO());
  TIERecordWriter w;
  w.Bytes(kLayersMagic, 13);
  w.I32(kLayersVersion);
  w.I32(codec);
  w.I32(count);
  w.Flush(stream);
  std::vector<int64_t> offsetFields(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    WriteLayerRecord(w, *layers_[size_t(i)]);
    w.Flush(stream);
    offsetFields[size_t(i)] = stream.Position();
    stream.Seek(8, soCurrent);
  }

  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = stream.Position();
    stream.SetPosition(offsetFields[size_t(i)]);
    w.I32(int32_t(uint32_t(uint64_t(at))));
    w.I32(int32_t(uint32_t(uint64_t(at) >> 32)));
    w.Flush(stream);
    stream.SetPosition(at);
    SetCurrentLayer(i);
    if (rawCodec) {
      WriteRawImage(stream, *bitmap_, codec);
    } else {
      TVovidErIO* io = GetIO();
      TIOParamsVals& params = io->Params();
      switch (bitmap_->GetPixelFormat()) {
        case ie1g:
          params.BitsPerSample = 1;
          params.SamplesPerPixel = 1;
          break;
        case ie8g:
          params.BitsPerSample = 8;
          params.SamplesPerPixel = 1;
          params.JpegColorSpace = 1;
          break;
        default:
          params.BitsPerSample = 8;
          params.SamplesPerPixel = 3;
          params.JpegColorSpace = 2;
          break;
      }
      io->SaveToStream(stream, codec);
    }
    stream.Seek(0, soEnd);
    if (!rawCodec && GetIO()->Aborting()) break;
  }
}

bool TVovidErView::LoadLayersFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t end = stream.Size();
  if (end - start < kLayersHeaderSize) return false;
  uint8_t head[kLayersHeaderSize];
  stream.ReadBuffer(head, kLayersHeaderSize);
  if (std::memcmp(head, kLayersMagic, 13) != 0) return false;
  const int32_t version = LE32(head + 13);
  const int32_t codec = LE32(head + 17);
  const int32_t count = LE32(head + 21);

  bool result = false;
  // What can be refused from the header and the records is refused before a layer changes.
  const bool rawCodec = codec == kCodecDeflatedRaw || codec == kCodecRaw;
  // A layer stream as a layer's image would nest loads as deep as a file cares to.
  const bool knownCodec = rawCodec || (codec > 0 && codec != ioLYR && IEFileFormatFindById(codec) != nullptr);
  std::vector<std::pair<int64_t, int64_t>> images;
  bool readable = version > 0 && knownCodec && count >= 1 && count <= Remaining(stream, end) / kMinLayerRecord;
  if (readable) {
    try {
      readable = ImageSpans(stream, end, version, count, rawCodec, images);
    } catch (const EReadError&) {
      readable = false;
    }
  }
  if (readable) {
    TLayerStateScope state(*this, false);
    // The pictures are one load: the caller's stop of it reaches each.
    std::optional<TVovidErIO::TOneOperation> operation;
    if (!rawCodec) operation.emplace(*GetIO());
    for (int32_t i = GetLayerCount() - 1; i >= 1; --i) RemoveLayer(i);
    SetCurrentLayer(0);
    result = true;
    try {
      for (int32_t i = 0; i < count && result; ++i) {
        // A raw picture is read whole: a stop is seen between them.
        if (TVovidErIO::OperationStopped()) {
          result = false;
          break;
        }
        if (i > 0) AddLayer();
        SetCurrentLayer(i);
        TIELayer& layer = *layers_[size_t(i)];
        if (!ReadLayerRecord(stream, end, version, layer)) {
          result = false;
          break;
        }
        stream.Seek(8, soCurrent);  // the offset, taken with the others
        const int64_t back = stream.Position();
        const auto [offset, imageEnd] = images[size_t(i)];
        if (rawCodec) {
          stream.SetPosition(offset);
          result = ReadRawImage(stream, imageEnd, *bitmap_, codec);
        } else {
          TIEStreamPart image(stream, offset, imageEnd);
          TVovidErIO* io = GetIO();
          const bool native = io->NativePixelFormat();
          // A mask keeps its 8-bit gray format.
          if (layer.IsMask) io->SetNativePixelFormat(true);
          // The image's part lives on this stack: the load must not be deferred.
          const bool async = io->AsyncMode();
          io->SetAsyncMode(false);
          const TScopeExit restore([io, async, native] {
            io->SetAsyncMode(async);
            io->SetNativePixelFormat(native);
          });
          // A codec that raises on the picture's data (the icon reader does
          // for depths it cannot keep native) has met a bad stream like any other.
          try {
            io->LoadFromStreamFormat(image, codec);
            result = !io->Aborting();
          } catch (const Exception&) {
            result = false;
          }
        }
        stream.SetPosition(back);
      }
    } catch (const EReadError&) {
      result = false;
    } catch (const EZLibError&) {
      result = false;
    }
    if (result && (GetLayerCount() != count)) result = false;
  }
  if (io_) {
    TIEBitmap* first = currentLayer_ == 0 ? bitmap_ : layers_[0]->Bitmap;
    TIOParamsVals& params = io_->Params();
    params.Width = params.FullWidth = first ? first->GetWidth() : 0;
    params.Height = params.FullHeight = first ? first->GetHeight() : 0;
  }
  Update();
  return result;
}

bool TVovidErView::LoadLayersFromFile(const std::string& fileName) {
  TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  return LoadLayersFromStream(file);
}

// ---- single-layer record --------------------------------------------------------------------

TIEBitmap* TIELayer::ShownBitmap() const {
  if (Owner && Owner->GetLayerCount() > 0 && Owner->GetCurrentLayer() == this) return Owner->CurrentBitmap();
  return Bitmap;
}

void TIELayer::SaveToStream(TStream& stream, bool withImage) {
  const int64_t start = stream.Position();
  TIERecordWriter w;
  w.I32(0);  // the length, known at the end
  w.Bytes(GUID.data(), GUID.size());
  w.I32(Width);
  w.I32(Height);
  w.Bool(Visible);
  w.Bool(VisibleBox);
  w.Bool(Selectable);
  w.I32(Transparency);
  w.I32(PosX);
  w.I32(PosY);
  w.I32(DrawnRect.Left);
  w.I32(DrawnRect.Top);
  w.I32(DrawnRect.Right);
  w.I32(DrawnRect.Bottom);
  w.Bool(Cropped);
  w.Bool(Locked);
  w.Bool(Magnify.MagnifyEnabled);
  w.Zeros(7);
  w.F64(Magnify.MagnifyRate);
  w.U8(Magnify.MagnifyStyle);
  w.U8(Magnify.MagnifySource);
  w.Zeros(6);
  w.U8(Operation);
  w.I32(0);  // UserData: a reference, meaningless outside this process
  w.U8(ResampleFilter);
  w.Bool(UseResampleFilter);
  const std::string name = Utf8ToCodePage(Name);
  w.I32(int32_t(name.size()));
  w.Bytes(name.data(), name.size());
  w.Bool(IsMask);
  w.Bool(DimOutside);
  w.F64(Rotation());
  w.F64(RotationCenterX);
  w.F64(RotationCenterY);
  TIEBitmap* bitmap = withImage ? ShownBitmap() : nullptr;
  w.Bool(bitmap != nullptr);
  w.Flush(stream);
  if (bitmap) bitmap->SaveRawToStream(nullptr, 0, &stream);
  const int64_t length = stream.Position() - start;
  if (length > INT32_MAX) throw EWriteError(PlatformText(platformtext::SWriteError));
  stream.SetPosition(start);
  w.I32(int32_t(length));
  w.Flush(stream);
  stream.SetPosition(start + length);
}

bool TIELayer::LoadFromStream(TStream& stream) {
  // Length, GUID and every field up to the image flag, with an empty name.
  constexpr int64_t kFixedSize = 123;
  const int64_t start = stream.Position();
  const int64_t available = stream.Size() - start;
  try {
    const int32_t length = ReadI32(stream);
    if (length < kFixedSize || length > available) return false;
    const int64_t end = start + length;
    std::array<uint8_t, 16> guid;
    stream.ReadBuffer(guid.data(), 16);
    const int32_t width = ReadI32(stream);
    const int32_t height = ReadI32(stream);
    const bool visible = ReadBool(stream);
    const bool visibleBox = ReadBool(stream);
    const bool selectable = ReadBool(stream);
    const int32_t transparency = ReadI32(stream);
    const int32_t posX = ReadI32(stream);
    const int32_t posY = ReadI32(stream);
    TRect drawn;
    drawn.Left = ReadI32(stream);
    drawn.Top = ReadI32(stream);
    drawn.Right = ReadI32(stream);
    drawn.Bottom = ReadI32(stream);
    const bool cropped = ReadBool(stream);
    const bool locked = ReadBool(stream);
    TIEMagnify magnify;
    uint8_t block[24];
    stream.ReadBuffer(block, 24);
    magnify.MagnifyEnabled = block[0] != 0;
    uint64_t rate = 0;
    for (int i = 15; i >= 8; --i) rate = rate << 8 | block[i];
    std::memcpy(&magnify.MagnifyRate, &rate, 8);
    magnify.MagnifyStyle = block[16];
    magnify.MagnifySource = block[17];
    const uint8_t operation = ReadU8(stream);
    ReadI32(stream);  // UserData: see SaveToStream
    const auto filter = TResampleFilter(ReadU8(stream));
    const bool useFilter = ReadBool(stream);
    const int32_t nameLen = ReadI32(stream);
    // After the name: IsMask, DimOutside, the rotation's 24 bytes and the image flag.
    if (nameLen < 0 || nameLen > end - stream.Position() - 27) return false;
    std::string name(size_t(nameLen), '\0');
    stream.ReadBuffer(name.data(), nameLen);
    const bool isMask = ReadBool(stream);
    const bool dimOutside = ReadBool(stream);
    const double rotation = ReadF64(stream);
    const double centerX = ReadF64(stream);
    const double centerY = ReadF64(stream);
    const bool hasImage = ReadBool(stream);
    if (hasImage) {
      TIEBitmap* bitmap = ShownBitmap();
      const int64_t size = end - stream.Position();
      if (!bitmap || size <= 0 || !LoadRawRecordPart(stream, size, *bitmap, false)) return false;
    }
    GUID = guid;
    Width = width;
    Height = height;
    Visible = visible;
    VisibleBox = visibleBox;
    Selectable = selectable;
    Transparency = transparency;
    PosX = posX;
    PosY = posY;
    DrawnRect = drawn;
    Cropped = cropped;
    Locked = locked;
    Magnify = magnify;
    Operation = operation;
    ResampleFilter = filter;
    UseResampleFilter = useFilter;
    Name = CodePageToUtf8(name);
    IsMask = isMask;
    DimOutside = dimOutside;
    SetRotation(rotation);
    RotationCenterX = centerX;
    RotationCenterY = centerY;
    stream.SetPosition(end);
    return true;
  } catch (const EReadError&) {
    return false;
  }
}

// ---- selection record -----------------------------------------------------------------------

void TVovidErView::SaveSelectionToStream(TStream& stream) {
  TIEMask& mask = *mask_;
  TIERecordWriter w;
  w.I32(mask.Width());
  w.I32(mask.Height());
  w.I32(polygon_.Count());
  for (const TPoint& p : polygon_.Points) {
    w.I32(p.X);
    w.I32(p.Y);
  }
  w.I32(polygon_.X1);
  w.I32(polygon_.Y1);
  w.I32(polygon_.X2);
  w.I32(polygon_.Y2);
  w.Bool(hasSelection_);
  TIELayer* layer = GetCurrentLayer();
  w.I32(layer ? layer->PosX : 0);
  w.I32(layer ? layer->PosY : 0);
  w.I32(mask.BitsPerPixel() != 0 ? mask.BitsPerPixel() : maskBitDepth_);
  w.I32(mask.X1());
  w.I32(mask.Y1());
  w.I32(mask.X2());
  w.I32(mask.Y2());
  w.Bool(mask.Full());
  w.Flush(stream);
  const int64_t bytes = int64_t(mask.RowLen()) * mask.Height();
  if (bytes > 0 && mask.Bits()) stream.WriteBuffer(mask.Bits(), bytes);
}

bool TVovidErView::LoadSelectionFromStream(TStream& stream, int32_t mode) {
  const int64_t end = stream.Size();
  int32_t savedX = 0, savedY = 0;
  std::vector<TPoint> pointsRead;
  int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  try {
    int32_t width = ReadI32(stream);
    int32_t height = ReadI32(stream);
    const int32_t points = ReadI32(stream);
    // Points (8 bytes each) and everything after them must be in the stream.
    if (width < 0 || height < 0 || points < 0 || points > (Remaining(stream, end) - 46) / 8 ||
        points > IEMaxSelectionPoints)
      return false;
    pointsRead.resize(size_t(points));
    for (TPoint& p : pointsRead) {
      p.X = ReadI32(stream);
      p.Y = ReadI32(stream);
    }
    px1 = ReadI32(stream);
    py1 = ReadI32(stream);
    px2 = ReadI32(stream);
    py2 = ReadI32(stream);
    const bool selected = ReadBool(stream);
    savedX = ReadI32(stream);
    savedY = ReadI32(stream);
    const int32_t bits = ReadI32(stream);
    if (bits != 1 && bits != 8) return false;
    // A mask without area holds no bits, whatever its other side says.
    if (width == 0 || height == 0) width = height = 0;
    const int64_t rowLen = width == 0 ? 0 : IEBitmapRowLen(width, bits, 32);
    if (height > 0 && rowLen > (Remaining(stream, end) - 17) / height) return false;
    const int32_t x1 = ReadI32(stream), y1 = ReadI32(stream), x2 = ReadI32(stream), y2 = ReadI32(stream);
    const bool full = ReadBool(stream);
    auto mask = std::make_unique<TIEMask>();
    mask->AllocateBits(width, height, bits);
    if (rowLen * height > 0) stream.ReadBuffer(mask->Bits(), rowLen * height);
    mask->SetX1(x1);
    mask->SetY1(y1);
    mask->SetX2(x2);
    mask->SetY2(y2);
    mask->SetFull(full);
    mask_ = std::move(mask);
    hasSelection_ = selected;
  } catch (const EReadError&) {
    return false;
  }

  LockUpdate();
  const int32_t w = bitmap_ ? bitmap_->GetWidth() : 0;
  const int32_t h = bitmap_ ? bitmap_->GetHeight() : 0;
  polygon_.Points = std::move(pointsRead);
  polygon_.X1 = px1;
  polygon_.Y1 = py1;
  polygon_.X2 = px2;
  polygon_.Y2 = py2;
  // Moves the polygon with its mask; every point ends inside the bitmap, so
  // nothing a record holds can send the outline drawing far off.
  const auto shiftPolygon = [&](int64_t dx, int64_t dy) {
    const auto clampTo = [](int64_t v, int32_t hi) { return int32_t(v < 0 ? 0 : v > hi ? hi : v); };
    bool first = true;
    for (TPoint& p : polygon_.Points) {
      if (p.X == IEPolygonSeparator) {
        p.Y = IEPolygonSeparator;
        continue;
      }
      p = {clampTo(p.X + dx, w), clampTo(p.Y + dy, h)};
      if (first) {
        polygon_.X1 = polygon_.X2 = p.X;
        polygon_.Y1 = polygon_.Y2 = p.Y;
        first = false;
      } else {
        polygon_.X1 = std::min(polygon_.X1, p.X);
        polygon_.Y1 = std::min(polygon_.Y1, p.Y);
        polygon_.X2 = std::max(polygon_.X2, p.X);
        polygon_.Y2 = std::max(polygon_.Y2, p.Y);
      }
    }
    if (first) polygon_.X1 = polygon_.Y1 = polygon_.X2 = polygon_.Y2 = 0;
  };
  if (mode == 2) {
    // Moved by the saved position, what falls left of or above the image
    // cut, then back by the current layer's position and cut to the current
    // bitmap. Pixel by pixel in 64 bits: positions from the stream may be
    // anything, and no mask larger than the bitmap is made for them.
    const TIELayer* layer = GetCurrentLayer();
    const int64_t dx = int64_t(savedX) - (layer ? layer->PosX : 0);
    const int64_t dy = int64_t(savedY) - (layer ? layer->PosY : 0);
    const TIEMask& mask = *mask_;
    auto moved = std::make_unique<TIEMask>();
    moved->AllocateBits(w, h, mask.BitsPerPixel());
    for (int32_t y = 0; y < mask.Height(); ++y)
      for (int32_t x = 0; x < mask.Width(); ++x) {
        const uint32_t value = mask.GetPixel(x, y);
        const int64_t tx = x + dx, ty = y + dy;
        if (value == 0 || int64_t(x) + savedX < 0 || int64_t(y) + savedY < 0) continue;
        if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
        moved->SetPixel(int32_t(tx), int32_t(ty), mask.BitsPerPixel() == 1 ? 1 : value);
      }
    mask_ = std::move(moved);
    // The polygon is re-based with the mask (rather than dropped), so that a
    // polygon or lasso keeps its shape across a layer switch.
    shiftPolygon(dx, dy);
  } else {
    int64_t dx = 0, dy = 0;
    if (mode == 1 && (w != mask_->Width() || h != mask_->Height())) {
      mask_->RecalcBoundingBox();
      if (!mask_->IsEmpty()) {
        // A selection reaching past the smaller bitmap comes back to its edge.
        if (mask_->X2() > w - 1) dx = int64_t(w - 1) - mask_->X2();
        if (mask_->Y2() > h - 1) dy = int64_t(h - 1) - mask_->Y2();
        int32_t mx = int32_t(std::max<int64_t>(dx, -int64_t(mask_->Width())));
        int32_t my = int32_t(std::max<int64_t>(dy, -int64_t(mask_->Height())));
        if (mx != 0 || my != 0) mask_->Translate(mx, my, true);
        dx = mx;
        dy = my;
      }
    }
    if (w != mask_->Width() || h != mask_->Height()) mask_->Resize(w, h);
    shiftPolygon(dx, dy);
  }
  // The stored box and full flag are derived data: taken from the bits
  // instead, a record cannot send the drawing outside the mask.
  mask_->RecalcBoundingBox();
  mask_->CheckFull();
  if (mask_->IsEmpty()) {
    Deselect();
  } else {
    hasSelection_ = true;
    polygon_.Visible = true;
  }
  FireSelection(OnSelectionChange);
  UnlockUpdate();
  Update();
  return true;
}

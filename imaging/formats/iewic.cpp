/*
 * Carries HD Photo pictures between a stream and a bitmap, with the whole file held in memory on
 * both paths. On reading, Open copies the rest of the stream and checks the container, and
 * ReadFrame decodes from that copy, so Open has to succeed first. On writing, WriteFrame only
 * keeps the encoded bytes, and Close puts them into the stream. The two stream routines at the end
 * run these steps in order and turn failures into the progress object's abort flag.
 */
#include "imaging/formats/iewic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexif.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/exceptions.h"
#include "platform/wic/hdphoto.h"

using wic::THDPFormat;

namespace {

constexpr const char* kNoHelper = "HD Photo: the helper program is not there";

// Past the pixel limit a file must be big enough to plausibly hold its
// picture; even a flat picture costs the codec a few bits per macroblock.
constexpr int64_t kMaxPixelsPerByte = 2048;

void Report(TIECodecProgress& progress, int32_t percent) {
  if (progress.OnProgress) progress.OnProgress(progress.Sender, percent);
}

// Rounds up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2. The product is taken in 64
// bits, so a wide row cannot overflow it.
int64_t RowBytes(int32_t width, int bits) { return (int64_t(width) * bits + 7) / 8; }

// Keeps the upper 8 bits of a 16-bit sample in the machine's byte order, so 0xABCD gives 0xAB. The
// memcpy avoids an unaligned 16-bit read.
uint8_t High(const uint8_t* word) {
  uint16_t v;
  std::memcpy(&v, word, 2);
  return uint8_t(v >> 8);
}

// One decoded row of `from` as blue, green, red bytes.
void ToBGR(THDPFormat from, const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, dst += 3) {
    switch (from) {
      case THDPFormat::Gray8: dst[0] = dst[1] = dst[2] = src[x]; break;
      case THDPFormat::Gray16: dst[0] = dst[1] = dst[2] = High(src + 2 * x); break;
      case THDPFormat::BGR24: std::memcpy(dst, src + 3 * x, 3); break;
      case THDPFormat::RGB24:
        dst[0] = src[3 * x + 2];
        dst[1] = src[3 * x + 1];
        dst[2] = src[3 * x];
        break;
      case THDPFormat::BGR32:
      case THDPFormat::BGRA32: std::memcpy(dst, src + 4 * x, 3); break;
      case THDPFormat::RGB48:
      case THDPFormat::RGBA64: {
        // Both layouts start with red, green and blue words, so one path serves them and only the
        // pixel stride differs. The fourth word of RGBA64 is dropped.
        const uint8_t* p = src + (from == THDPFormat::RGB48 ? 6 : 8) * x;
        dst[0] = High(p + 4);
        dst[1] = High(p + 2);
        dst[2] = High(p);
        break;
      }
      case THDPFormat::CMYK32: {
        const uint8_t* p = src + 4 * x;
        // Each ink darkens what black has left over. With yellow 55 and black 155, k is 100 and
        // blue becomes 200 * 100 / 255 = 78; full black gives 0 whatever the other inks are.
        const int k = 255 - p[3];
        dst[0] = uint8_t((255 - p[2]) * k / 255);
        dst[1] = uint8_t((255 - p[1]) * k / 255);
        dst[2] = uint8_t((255 - p[0]) * k / 255);
        break;
      }
      // ReadFrame sends neither BlackWhite nor Unsupported here: the first is copied as it is, the
      // second aborts earlier.
      default: dst[0] = dst[1] = dst[2] = 0; break;
    }
  }
}

}  // namespace

// ---- reader ---------------------------------------------------------------------------------

TIEWICReader::TIEWICReader() {
  DpiX = IEDefaultDpiX;
  DpiY = IEDefaultDpiY;
}

TIEWICReader::~TIEWICReader() { Close(); }

void TIEWICReader::Close() {
  // clear() alone would keep the capacity, so the shrink asks for the memory of the file copy to
  // be given back.
  bytes_.clear();
  bytes_.shrink_to_fit();
  opened_ = false;
  frameWidth_ = frameHeight_ = 0;
}

bool TIEWICReader::Available() const { return IEWICAvailable(); }

bool TIEWICReader::Open(TStream& stream, int32_t fileType) {
  Close();
  if (!Available()) return false;
  // The pointer is kept because ReadFrame goes back to the stream for the tags. The stream must
  // therefore outlive the reader's use.
  stream_ = &stream;
  startPos_ = stream.Position();
  if (fileType != ioHDP) return false;
  const int64_t size = stream.Size() - startPos_;
  // A file the codec could hold in memory: its 32-bit offsets reach no further.
  if (size <= 0 || size > int64_t(INT32_MAX)) return false;
  // The size comes from the stream, so a failed allocation is treated as a file that cannot be
  // opened and does not reach the caller as an exception.
  try {
    bytes_.assign(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A short read is accepted: the copy is cut to the bytes that arrived, and the container check
  // decides whether they are enough. The stream goes back to where it stood in either case.
  const int32_t got = stream.Read(bytes_.data(), int32_t(size));
  stream.SetPosition(startPos_);
  if (got <= 0) return false;
  bytes_.resize(size_t(got));
  opened_ = wic::HDPhotoContainerSound(bytes_.data(), bytes_.size());
  if (!opened_) Close();
  return opened_;
}

int32_t TIEWICReader::FrameWidth() const { return frameWidth_; }
int32_t TIEWICReader::FrameHeight() const { return frameHeight_; }

void TIEWICReader::ReadFrame(int32_t index, TIEBitmap& bitmap, bool& aborting, TIOParamsVals* ioParams) {
  // Cleared first, so a reason left by an earlier call is not reported for this one.
  noBuffer_.clear();
  if (!Available() || !opened_ || index < 0) {
    aborting = true;
    return;
  }
  // What the gate would let through: the pixel limit, or more when the file
  // is big enough to plausibly describe more.
  const int64_t plausible = win::SaturatingProduct(int64_t(bytes_.size()), kMaxPixelsPerByte);
  // The larger of the two bounds wins. A file of 1,048,576 bytes allows 1,048,576 * 2048 =
  // 2,147,483,648 pixels if the general limit is lower.
  const uint64_t maxPixels = uint64_t(std::max(win::ImagePixelLimit(), plausible));
  wic::THDPDecoded decoded;
  if (!wic::DecodeHDPhoto(bytes_.data(), bytes_.size(), uint32_t(index), maxPixels, decoded, nullptr, Stop)) {
    aborting = true;
    return;
  }
  const wic::THDPFrameInfo& info = decoded.Info;
  frameWidth_ = info.Width;
  frameHeight_ = info.Height;
  // A file without a positive resolution leaves the value set before, which is the library default
  // unless someone changed it.
  if (info.DpiX > 0) DpiX = info.DpiX;
  if (info.DpiY > 0) DpiY = info.DpiY;
  // Without parameters the picture keeps its own pixel format. With NativePixelFormat off, grey,
  // 48-bit and CMYK pictures become ie24RGB, while 1-bit pictures stay ie1g.
  const bool native = !ioParams || ioParams->NativePixelFormat;

  TIEPixelFormat target = ie24RGB;
  switch (info.Format) {
    case THDPFormat::BlackWhite: target = ie1g; break;
    case THDPFormat::Gray8: target = native ? ie8g : ie24RGB; break;
    case THDPFormat::Gray16: target = native ? ie16g : ie24RGB; break;
    case THDPFormat::RGB48: target = native ? ieRGB48 : ie24RGB; break;
    case THDPFormat::CMYK32: target = native ? ieCMYK : ie24RGB; break;
    case THDPFormat::Unsupported: aborting = true; return;
    default: target = ie24RGB; break;
  }

  const int bits = wic::HDPFormatBits(info.Format);
  const int64_t rowBytes = wic::HDPRowBytes(info.Format, info.Width);
  int64_t bufferBytes = 0;
  // The same bound is applied again to the frame's real size, before the bitmap is allocated.
  if (!win::ImagePixelsAllowed(info.Width, info.Height, plausible)) {
    aborting = true;
    return;
  }
  // This is the one failure that fills noBuffer_, which lets ReadWICStream report a picture too
  // large for memory apart from data that does not decode.
  if (!win::ImageBufferBytes(rowBytes, info.Height, 1, bufferBytes) ||
      !bitmap.Allocate(info.Width, info.Height, target)) {
    noBuffer_ = IENoBufferText("HD Photo", "picture", bitmap, info.Width, info.Height, target);
    aborting = true;
    return;
  }
  const uint8_t* pixels = decoded.Pixels();
  // True where a decoded row already has the bitmap's byte layout, so it can be copied whole; the
  // other formats go through ToBGR pixel by pixel.
  const bool sameLayout = (target == ie1g) || (target == ie8g) || (target == ie16g) || (target == ieRGB48) ||
                          (target == ieCMYK) || (target == ie24RGB && info.Format == THDPFormat::BGR24);
  for (int32_t y = 0; y < info.Height; ++y) {
    auto* dst = static_cast<uint8_t*>(bitmap.GetScanline(y));
    const uint8_t* src = pixels + size_t(y) * size_t(rowBytes);
    if (sameLayout) {
      std::memcpy(dst, src, size_t(rowBytes));
      // The codec counts ink; the bitmap stores what is left of the paper.
      if (target == ieCMYK)
        for (int64_t i = 0; i < rowBytes; ++i) dst[i] = uint8_t(255 - dst[i]);
    } else {
      ToBGR(info.Format, src, dst, info.Width);
    }
  }

  if (ioParams) {
    // The tags are read from the start of the file, and the caller's position is put back
    // afterwards.
    const int64_t pos = stream_->Position();
    stream_->SetPosition(startPos_);
    try {
      IEReadTIFFIntoParams(*stream_, *ioParams);
    } catch (const Exception&) {
      // Tags that do not read leave the picture itself intact.
    }
    stream_->SetPosition(pos);
    // The frame's own values are set after the tags, so they stand over whatever the tags brought.
    // The lower bound of 1 keeps the division defined; 48 bits over 3 channels give 16 per sample.
    const int channels = std::max(1, wic::HDPFormatChannels(info.Format));
    ioParams->BitsPerSample = bits / channels;
    ioParams->SamplesPerPixel = channels;
    ioParams->FullWidth = info.Width;
    ioParams->FullHeight = info.Height;
    ioParams->Width = bitmap.GetWidth();
    ioParams->Height = bitmap.GetHeight();
    ioParams->SetDpiX(int32_t(DpiX));
    ioParams->SetDpiY(int32_t(DpiY));
  }
}

// ---- writer ---------------------------------------------------------------------------------

TIEWICWriter::TIEWICWriter() {
  DpiX = IEDefaultDpiX;
  DpiY = IEDefaultDpiY;
}

TIEWICWriter::~TIEWICWriter() { Close(); }

bool TIEWICWriter::Available() const { return IEWICAvailable(); }

// Touches no stream data. It notes the target and drops a frame encoded earlier, which Close would
// otherwise write into the new stream.
bool TIEWICWriter::Open(TStream& stream, int32_t fileType) {
  if (!Available()) return false;
  stream_ = &stream;
  startPos_ = stream.Position();
  encoded_.reset();
  return fileType == ioHDP;
}

bool TIEWICWriter::WriteFrame(TIEBitmap& bitmap, TIOParamsVals* ioParams) {
  if (!stream_) return false;
  // Parameters, when given, replace the writer's own resolution, quality and lossless fields for
  // this frame and for later ones.
  if (ioParams) {
    DpiX = ioParams->DpiX();
    DpiY = ioParams->DpiY();
    ImageQuality = ioParams->HDPQuality;
    Lossless = ioParams->HDPLossless;
  }
  // A format without a case throws before anything is encoded, and WriteWICStream does not catch
  // it. The writer's destructor then finds nothing to write.
  THDPFormat format = THDPFormat::Unsupported;
  switch (bitmap.GetPixelFormat()) {
    case ie1g: format = THDPFormat::BlackWhite; break;
    case ie8g: format = THDPFormat::Gray8; break;
    case ie16g: format = THDPFormat::Gray16; break;
    case ie24RGB: format = THDPFormat::BGR24; break;
    case ieCMYK: format = THDPFormat::CMYK32; break;
    case ieRGB48: format = THDPFormat::RGB48; break;
    default: throw EAssertionFailed("HD Photo cannot hold this pixel format");
  }
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  if (w <= 0 || h <= 0) return false;
  const int64_t rowBytes = RowBytes(w, wic::HDPFormatBits(format));
  // The encoder gets rows packed without padding, so each scanline is copied to a multiple of
  // rowBytes.
  std::vector<uint8_t> pixels(size_t(rowBytes) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* dst = pixels.data() + size_t(y) * size_t(rowBytes);
    std::memcpy(dst, bitmap.GetScanline(y), size_t(rowBytes));
    // Back to ink, as the reader undoes it, so a file round-trips.
    if (format == THDPFormat::CMYK32)
      for (int64_t i = 0; i < rowBytes; ++i) dst[i] = uint8_t(255 - dst[i]);
  }
  wic::THDPEncodeOptions options;
  // ImageQuality goes first. CompressionQuality counts the other way, so 0.25 becomes quality
  // 0.75. With both negative the codec's default stays.
  if (ImageQuality >= 0) options.Quality = ImageQuality;
  else if (CompressionQuality >= 0) options.Quality = 1.0 - CompressionQuality;
  options.Lossless = Lossless;
  if (UseCodecOptions) {
    // The byte scale runs downwards and replaces the quality chosen above: 1 gives 254 / 254 =
    // 1.0, 128 gives 0.5 and 255 gives 0. A 0 would give slightly more than 1 and is clamped.
    options.Quality = std::clamp((255 - int(Quality)) / 254.0, 0.0, 1.0);
    options.Overlap = Overlap;
    options.Subsampling = Subsampling;
  }
  options.HorizontalTileSlices = HorizontalTileSlices;
  options.VerticalTileSlices = VerticalTileSlices;
  options.FrequencyOrder = FrequencyOrder;
  auto out = std::make_unique<std::vector<uint8_t>>();
  if (!wic::EncodeHDPhoto(format, w, h, DpiX, DpiY, pixels.data(), uint32_t(rowBytes), options, *out, nullptr, Stop))
    return false;
  // Stored only after a successful encode. A second frame before Close replaces the first.
  encoded_ = std::move(out);
  return true;
}

// The destructor calls this too, so an encoded frame is written even without an explicit Close,
// but its result is then lost. Clearing both pointers makes a second call write nothing and return
// true. A file above INT32_MAX bytes is refused before the write, whose count is 32 bits.
bool TIEWICWriter::Close() {
  bool ok = true;
  if (stream_ && encoded_) {
    const int64_t size = int64_t(encoded_->size());
    ok = size <= INT32_MAX && stream_->Write(encoded_->data(), int32_t(size)) == int32_t(size);
  }
  encoded_.reset();
  stream_ = nullptr;
  return ok;
}

// ---- stream routines ------------------------------------------------------------------------

void ReadWICStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& ioParams, bool /*preview*/,
                   TIECodecProgress& progress) {
  Report(progress, 0);
  bool aborting = false;
  std::string noBuffer;
  {
    TIEWICReader reader;
    reader.Stop = &progress.Flag();
    if (!reader.Open(stream, ioHDP))
      aborting = true;
    else
      reader.ReadFrame(ioParams.ImageIndex(), bitmap, aborting, &ioParams);
    // Copied out because the reader, and the string it owns, end with this block.
    noBuffer = reader.NoBuffer();
  }
  if (aborting && !noBuffer.empty())
    progress.Abort(IENoBufferFailure(), noBuffer);
  else if (aborting)
    progress.Abort("HD Photo: the helper program could not read the data");
  Report(progress, 0);
}

void WriteWICStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& ioParams, TIECodecProgress& progress) {
  if (!wic::HDPhotoAvailable()) {
    progress.Abort(kNoHelper);
    return;
  }
  Report(progress, 0);
  const int64_t start = stream.Position();
  bool ok = false;
  {
    TIEWICWriter writer;
    writer.Stop = &progress.Flag();
    ok = writer.Open(stream, ioHDP) && writer.WriteFrame(bitmap, &ioParams);
    // Close stands on the left so that it runs even when encoding failed; the other way round, the
    // && would skip it.
    ok = writer.Close() && ok;
  }
  if (!ok) {
    progress.Abort("HD Photo: the helper program could not write the picture");
    return;
  }
  // The container is TIFF-shaped: the TIFF writer's routine adds the EXIF
  // tags to its directory and lays the image planes out again behind them.
  stream.SetPosition(start);
  // The stream is both source and target here, which is why the encoded file had to be written out
  // by Close first.
  InjectTIFFExifTags(&stream, &stream, "", "", 0, ioParams);
  Report(progress, 0);
}

// Camera raw files through LibRaw (its thread-safe build), and Canon's CIFF
// heap format (Canon's CIFF image data format document, 1997).
//
// LibRaw identifies, unpacks, white-balances, interpolates and converts to
// RGB; this unit does the rest as the library always has:
// - metadata: EXIF from the first TIFF header within 128 KB, with the
//   resolution from its tags (kept when there is one; the library's default
//   otherwise); without one, the CIFF walk below;
// - the camera name: make, model and LibRaw's second model text, joined by blanks;
// - a 1-pixel border trimmed when a filter array was interpolated;
// - the white point from a histogram of 8192 bins of each pixel's brightness
//   index, 0.5 % of the pixels for "FUJIFILM", else 1 %, the bin shifted left
//   by 4. LibRaw keeps neither that histogram nor the index, so both come from
//   the processed image: the index of a pixel is its length
//   Trunc(sqrt(r^2 + g^2 + b^2)), limited to 65535, its bin the index shr 4;
// - the gamma and brightness table over that index, to 8 bits or ieRGB48;
// - LibRaw's own 45-degree rotation and stretch switched off, so that the
//   straightening below runs once, and the pixel aspect applied by repeating
//   rows or columns.
// Every size either library reports passes the allocation gate before
// anything is allocated, and LibRaw's errors and exceptions end in the abort
// flag. LibRaw's own parser is not ours: it runs under its memory limit.
//
// LibRaw decodes two kinds of data with libjpeg, on decompressors of its own
// that the JPEG reader's watch never sees: the lossy JPEG tiles of a DNG
// (compression 34892), each started through the data stream's jpeg_src at
// the tile's first byte, and the one byte-swapped JPEG of a Kodak DC120 file,
// read whole into memory. Each is weighed first with the watch's arithmetic
// (JpegWeighStream), and work its bytes do not pay for is refused before
// libjpeg reads a byte of it; so is a frame larger than what LibRaw takes
// from it (a tile's size, or the raw image's), whose rows libjpeg would go
// over all the same. (LibRaw's thumbnail unpacking reads a JPEG header too,
// but only when asked for the thumbnail, which this reader never asks for.)
//
// CIFF: "II" or "MM", a 32-bit header length, "HEAPCCDR". A heap is a block
// whose last 4 bytes give the offset of its record table: a 16-bit count,
// then records of tag (16), size (32), offset (32, from the heap's start).
// Records of storage type 1 (tag shr 14) hold up to 8 bytes in the record.
#include "imaging/formats/ieraw.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegerr.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"
#include "imaging/metadata/ieexif.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"

namespace {

constexpr int32_t kMetadataBuffer = 8192;
constexpr int32_t kCIFFMaxRecords = 256;
constexpr int32_t kCIFFMaxDepth = 8;
// Records over the whole walk: sub-heaps may nest 256 wide at every level.
constexpr int32_t kCIFFMaxTotalRecords = 4096;
// LibRaw's raw buffers: past the pixel limit a raw file must show at least
// a byte per this many pixels, more than any raw compression reaches.
constexpr int64_t kRawPixelsPerByte = 16;
constexpr unsigned kLibRawMemoryMB = unsigned(win::kMaxImageBufferBytes >> 20);

// A JPEG at the stream's position through the library's decoder: the
// parameters alone, or the picture too. False when the decoder refused it.
bool ReadJpegAt(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool headerOnly) {
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  TJpegReadOptions options;
  options.HeaderOnly = headerOnly;
  options.LoadMetadata = false;
  options.ReadICC = false;
  try {
    ReadJpegStream(stream, bitmap, params, progress, options);
  } catch (...) {
    return false;
  }
  return !aborting;
}

// ---- LibRaw over a TStream

// Reads go straight to the stream from the origin; nothing raises into LibRaw.
class TRawDataStream final : public LibRaw_abstract_datastream {
public:
  TRawDataStream(TStream& stream, int64_t origin) : stream_(stream), origin_(origin) {
    try {
      size_ = std::max<int64_t>(0, stream.Size() - origin);
      stream.SetPosition(origin);
    } catch (...) {
      size_ = 0;
    }
  }
  int valid() override { return 1; }
  // From here on a raised flag ends the data, and LibRaw stops where it next
  // looks for a cancel.
  void StopOn(const std::atomic<bool>* flag, LibRaw* raw) {
    stop_ = flag;
    raw_ = raw;
  }
  int read(void* ptr, size_t size, size_t nmemb) override {
    if (size == 0 || nmemb == 0) return 0;
    if (stop_ && stop_->load()) {
      raw_->setCancelFlag();
      return 0;
    }
    int64_t want = std::min<int64_t>(int64_t(std::min<size_t>(nmemb, size_t(1) << 40) * size),
                                     std::numeric_limits<int32_t>::max());
    if (tileEnd_ >= 0) want = std::clamp<int64_t>(tileEnd_ - tell(), 0, want);
    int64_t got = 0;
    try {
      got = stream_.Read(ptr, int32_t(want));
    } catch (...) {
      got = 0;
    }
    return int(std::max<int64_t>(got, 0) / int64_t(size));
  }
  int seek(INT64 offset, int whence) override {
    try {
      int64_t target = offset;
      if (whence == SEEK_CUR) target += tell();
      if (whence == SEEK_END) target += size_;
      target = std::clamp<int64_t>(target, 0, size_);
      // A seek out of the tile's bytes is LibRaw's own: it has done with the tile's JPEG.
      if (target < tileStart_ || target > tileEnd_) tileEnd_ = -1;
      stream_.SetPosition(origin_ + target);
      return 0;
    } catch (...) {
      return -1;
    }
  }
  INT64 tell() override {
    try {
      return stream_.Position() - origin_;
    } catch (...) {
      return size_;
    }
  }
  INT64 size() override { return size_; }
  int get_char() override {
    uint8_t c = 0;
    return read(&c, 1, 1) == 1 ? c : -1;
  }
  char* gets(char* buffer, int count) override {
    if (count <= 0) return nullptr;
    int n = 0;
    while (n < count - 1) {
      const int c = get_char();
      if (c < 0) break;
      buffer[n++] = char(c);
      if (c == '\n') break;
    }
    buffer[n] = 0;
    return n > 0 ? buffer : nullptr;
  }
  // One blank-separated word, converted as the format says (LibRaw asks for
  // "%d" and "%f" only).
  int scanf_one(const char* format, void* value) override {
    char word[64];
    int n = 0, c = get_char();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = get_char();
    while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && n < int(sizeof word) - 1) {
      word[n++] = char(c);
      c = get_char();
    }
    word[n] = 0;
    return n > 0 ? std::sscanf(word, format, value) : EOF;
  }
  int eof() override { return tell() >= size_; }
  void* make_jas_stream() override { return nullptr; }
  // LibRaw is about to hand libjpeg the JPEG that starts here (a lossy DNG
  // tile): weighed first, and on refusal LibRaw gets the failure it gives
  // for a JPEG it cannot start, before libjpeg reads a byte.
  //
  // A tile's JPEG is weighed, and then read by libjpeg, no further than the
  // tile's bytes: up to the next tile's start, or the end of the file. The
  // image's tiles may all name the same bytes, so their charged scans are
  // paid from one purse, each byte of the file once.
  int jpeg_src(void* decompressor) override {
    try {
      const int64_t at = stream_.Position();
      int64_t end = size_;
      const int64_t tile = at - origin_;
      if (!tileStarts_.empty()) {
        const auto next = std::upper_bound(tileStarts_.begin(), tileStarts_.end(), tile);
        if (next != tileStarts_.end()) end = std::min(end, *next);
      }
      ++tilesStarted_;
      // Samples of up to three components, a byte each, as a lossy DNG's JPEG tiles hold them.
      constexpr int64_t kTileSampleBytes = 3;
      const int64_t sampleBytes =
          win::SaturatingProduct(win::SaturatingProduct(frameWidth_, frameHeight_), kTileSampleBytes);
      const bool namedBefore = !tileStarts_.empty() && rereads_.NamedBefore(tile, end - tile);
      if (!tileStarts_.empty() && !rereads_.Name({{tile, end - tile}}, sampleBytes)) {
        Refuse(iefRereads, TileName() +
                               "the image's JPEG tiles read the same bytes again more often than their pixels "
                               "allow");
        return -1;
      }
      TJpegPlace place;
      place.Add(at, end - tile, tile);
      place.NamedBefore = namedBefore;
      const bool paid = WeighJpeg(stream_, end - tile, &place);
      stream_.SetPosition(at);
      if (!paid) return -1;
      if (!tileStarts_.empty()) {
        tileStart_ = tile;
        tileEnd_ = end;
      }
    } catch (...) {
      return -1;
    }
    // LibRaw frees its decompressor when libjpeg fails inside the rows, but
    // not when it fails in the header or at the end, which left libjpeg's
    // memory behind: the failure frees it first (a second free does nothing).
    auto* d = static_cast<jpeg_decompress_struct*>(decompressor);
    if (d->err->error_exit != FreeThenExit) {
      libRawExit_ = d->err->error_exit;
      d->err->error_exit = FreeThenExit;
      d->client_data = this;
    }
    return LibRaw_abstract_datastream::jpeg_src(decompressor);
  }
  // LibRaw takes at most this many columns and rows from each JPEG it
  // decodes; libjpeg would go over the whole of a bigger frame (every row
  // of blocks for a progressive one) for bytes that need not cover it.
  void LimitJpegFrames(int64_t width, int64_t height) {
    frameWidth_ = width;
    frameHeight_ = height;
  }
  // Where the image's JPEG tiles start, from the origin: each tile's bytes
  // end where the next begins. Empty where they are not known.
  void SetTileStarts(std::vector<int64_t> starts) {
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    tileStarts_ = std::move(starts);
  }
  void SetTileCount(int64_t count) { tileCount_ = count; }
  // The JPEG at stream's position, within limit bytes: false, keeping the
  // reason, when its frame is larger than LibRaw takes from it or its scans
  // ask more work than its bytes pay for (the watch's reason). With a place
  // in the file, a tile's: the image's purse pays, and the refusal names the
  // tile.
  bool WeighJpeg(TStream& stream, int64_t limit, const TJpegPlace* place = nullptr) {
    const int64_t at = stream.Position();
    TIEBitmap none;
    TIOParamsVals frame;
    if (ReadJpegAt(stream, none, frame, true) && (frame.Width > frameWidth_ || frame.Height > frameHeight_)) {
      return Refuse(iefDamaged, "a JPEG of " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                                    " pixels where LibRaw takes " + std::to_string(frameWidth_) + " x " +
                                    std::to_string(frameHeight_));
    }
    stream.SetPosition(at);
    std::string reason;
    if (!place) return JpegWeighStream(stream, limit, reason) || Refuse(iefWork, reason);
    if (JpegWeighStream(stream, limit, reason, purse_, *place)) return true;
    return Refuse(iefWork, TileName() + reason);
  }
  // The tile, as LibRaw reaches them in turn, where the image has more than
  // one, before a reason: "tile 3 of 4: ".
  std::string TileName() const {
    return tileCount_ > 1 ? "tile " + std::to_string(tilesStarted_) + " of " + std::to_string(tileCount_) + ": "
                          : std::string();
  }
  // The first refusal's reason (empty for none), and its kind.
  const std::string& Refusal() const { return refusal_; }
  TIEFailureKind RefusalKind() const { return refusalKind_; }

private:
  // LibRaw's error exit throws; libjpeg's frames hold nothing to unwind.
  static void FreeThenExit(j_common_ptr decompressor) {
    void (*exit)(j_common_ptr) = static_cast<TRawDataStream*>(decompressor->client_data)->libRawExit_;
    jpeg_destroy(decompressor);
    exit(decompressor);
  }
  bool Refuse(TIEFailureKind kind, const std::string& why) {
    if (refusal_.empty()) {
      refusal_ = why;
      refusalKind_ = kind;
    }
    return false;
  }

  TStream& stream_;
  int64_t origin_;
  int64_t size_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
  LibRaw* raw_ = nullptr;
  int64_t frameWidth_ = INT64_MAX, frameHeight_ = INT64_MAX;
  void (*libRawExit_)(j_common_ptr) = nullptr;
  std::string refusal_;
  TIEFailureKind refusalKind_ = iefDamaged;
  std::vector<int64_t> tileStarts_;  // sorted, each once
  int64_t tileCount_ = 0, tilesStarted_ = 0;
  // The bytes of the tile libjpeg reads, from the origin, beyond which its
  // reads find nothing; -1 while it reads none.
  int64_t tileStart_ = 0, tileEnd_ = -1;
  TJpegPurse purse_;
  TJpegRereads rereads_;
};

// The decoder, with the one internal value its public interface leaves out:
// the width of a Fuji 45-degree sensor, which asks for the straightening.
class TIELibRaw final : public LibRaw {
public:
  TIELibRaw() : LibRaw(LIBRAW_OPIONS_NO_DATAERR_CALLBACK) {}
  unsigned FujiWidth() const { return libraw_internal_data.internal_output_params.fuji_width; }
  // Where unpacking starts reading, and how many bytes the decoder takes there.
  int64_t DataOffset() const { return libraw_internal_data.unpacker_data.data_offset; }
  uint32_t DataSize() const { return libraw_internal_data.unpacker_data.data_size; }
  // The columns and rows LibRaw takes from each JPEG it decodes: a tile's,
  // or the whole raw image where the data are not in tiles.
  int64_t JpegFrameWidth() const {
    return TileOr(libraw_internal_data.unpacker_data.tile_width, imgdata.sizes.raw_width);
  }
  int64_t JpegFrameHeight() const {
    return TileOr(libraw_internal_data.unpacker_data.tile_length, imgdata.sizes.raw_height);
  }
  // The tiles of a tiled image, across times down; 0 where it is not tiled.
  int64_t Tiles() const {
    const unsigned tw = libraw_internal_data.unpacker_data.tile_width,
                   th = libraw_internal_data.unpacker_data.tile_length;
    if (tw == 0 || th == 0 || tw >= unsigned(std::numeric_limits<int32_t>::max()) ||
        th >= unsigned(std::numeric_limits<int32_t>::max()))
      return 0;
    return ((int64_t(imgdata.sizes.raw_width) + tw - 1) / tw) * ((int64_t(imgdata.sizes.raw_height) + th - 1) / th);
  }
  bool DecodesWith(const char* name) {
    libraw_decoder_info_t info{};
    return get_decoder_info(&info) == LIBRAW_SUCCESS && info.decoder_name && std::strcmp(info.decoder_name, name) == 0;
  }

private:
  static int64_t TileOr(unsigned tile, unsigned whole) {
    return tile > 0 && tile < unsigned(std::numeric_limits<int32_t>::max()) ? tile : whole;
  }
};

std::unique_ptr<TIELibRaw> NewLibRaw() {
  auto raw = std::make_unique<TIELibRaw>();
  raw->imgdata.params.max_raw_memory_mb = kLibRawMemoryMB;
  return raw;
}

// ---- the CIFF walk

std::string TextOf(const std::vector<uint8_t>& bytes, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < bytes.size() && bytes[i] != 0; ++i) s += char(bytes[i]);
  return s;
}

class TCIFFWalk {
public:
  TCIFFWalk(TIEBoundedReader& in, bool big, TIOParamsVals& params) : in_(in), big_(big), params_(params) {}
  void Heap(int64_t start, int64_t length, int32_t depth);
  void Finish();

private:
  bool RecordBytes(uint16_t tag, uint32_t size, uint32_t offset, int64_t heap, std::vector<uint8_t>& out);
  void Jpeg(const std::vector<uint8_t>& bytes);
  void Array(int32_t entry, const std::vector<uint8_t>& bytes);

  TIEBoundedReader& in_;
  bool big_;
  TIOParamsVals& params_;
  std::vector<uint8_t> jpeg_;
  int64_t jpegPixels_ = -1;
  std::vector<std::pair<int32_t, std::vector<uint16_t>>> arrays_;
  int32_t visited_ = 0;
};

bool TCIFFWalk::RecordBytes(uint16_t tag, uint32_t size, uint32_t offset, int64_t heap, std::vector<uint8_t>& out) {
  if ((tag >> 14) == 1) {  // the value stands in the record's 8 bytes
    out.resize(8);
    for (int k = 0; k < 4; ++k) {
      out[size_t(k)] = uint8_t(big_ ? size >> (24 - 8 * k) : size >> (8 * k));
      out[size_t(4 + k)] = uint8_t(big_ ? offset >> (24 - 8 * k) : offset >> (8 * k));
    }
    return true;
  }
  if (!in_.Holds(heap + offset, size)) return false;
  out.resize(size);
  return in_.ReadAt(heap + offset, out.data(), size);
}

void TCIFFWalk::Heap(int64_t start, int64_t length, int32_t depth) {
  uint32_t table = 0;
  if (depth > kCIFFMaxDepth || length < 4 || !in_.ReadU32(start + length - 4, big_, table)) return;
  uint16_t count = 0;
  if (table > uint64_t(length) || !in_.ReadU16(start + table, big_, count)) return;
  const int32_t records = std::min<int32_t>(count, kCIFFMaxRecords);
  for (int32_t i = 0; i < records && visited_ < kCIFFMaxTotalRecords; ++i, ++visited_) {
    const int64_t at = start + table + 2 + 10 * int64_t(i);
    uint16_t tag = 0;
    uint32_t size = 0, offset = 0;
    if (!in_.ReadU16(at, big_, tag) || !in_.ReadU32(at + 2, big_, size) || !in_.ReadU32(at + 6, big_, offset)) return;
    const uint16_t id = tag & 0x3FFF;
    switch (id) {
      case 0x2804:
      case 0x2807:
      case 0x3000:
      case 0x3002:
      case 0x3003:
      case 0x3004:
      case 0x300A:
      case 0x300B:
        // A sub-heap lies inside its parent and is smaller: anything else would be a loop or a wild jump.
        if ((tag >> 14) == 0 && offset < uint64_t(length) && size <= uint64_t(length) - offset &&
            size < uint64_t(length))
          Heap(start + offset, size, depth + 1);
        continue;
      default: break;
    }
    std::vector<uint8_t> bytes;
    const bool text = ((tag >> 11) & 7) == 1;
    if (!text && id != 0x1810 && id != 0x2007 && id != 0x2008 && id != 0x102A && id != 0x102D) continue;
    if (!RecordBytes(tag, size, offset, start, bytes)) continue;
    if (text && (tag >> 14) == 1) bytes.resize(std::min<size_t>(bytes.size(), size));
    switch (id) {
      case 0x0805: params_.ExifImageDescription = TextOf(bytes); break;
      case 0x080A: {
        params_.ExifMake = TextOf(bytes);
        params_.ExifModel = TextOf(bytes, std::min(bytes.size(), params_.ExifMake.size() + 1));
        break;
      }
      case 0x080B: params_.ExifSoftware = TextOf(bytes); break;
      case 0x1810:
        if (bytes.size() >= 8) {
          params_.SetExifImageWidth(int32_t(TIEBoundedReader::Get32(bytes.data(), big_)));
          params_.SetExifImageHeight(int32_t(TIEBoundedReader::Get32(bytes.data() + 4, big_)));
        }
        break;
      case 0x2007:
      case 0x2008: Jpeg(bytes); break;
      case 0x102A: Array(4, bytes); break;
      case 0x102D: Array(1, bytes); break;
      default: break;
    }
  }
}

// An embedded JPEG from bytes: the parameters alone, or the picture too.
bool ReadEmbeddedJpeg(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params, bool headerOnly) {
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  return ReadJpegAt(stream, bitmap, params, headerOnly);
}

// The smallest embedded JPEG, measured by a parameter pass.
void TCIFFWalk::Jpeg(const std::vector<uint8_t>& bytes) {
  TIOParamsVals p;
  TIEBitmap none;
  if (bytes.empty() || !ReadEmbeddedJpeg(bytes, none, p, true) || p.Width <= 0 || p.Height <= 0) return;
  const int64_t pixels = int64_t(p.Width) * p.Height;
  if (jpegPixels_ < 0 || pixels < jpegPixels_) {
    jpegPixels_ = pixels;
    jpeg_ = bytes;
  }
}

void TCIFFWalk::Array(int32_t entry, const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> values(bytes.size() / 2);
  for (size_t i = 0; i < values.size(); ++i) values[i] = TIEBoundedReader::Get16(bytes.data() + 2 * i, big_);
  std::erase_if(arrays_, [entry](const auto& a) { return a.first == entry; });
  arrays_.emplace_back(entry, std::move(values));
}

// The thumbnail, and the arrays as a little-endian maker-note directory.
void TCIFFWalk::Finish() {
  if (!jpeg_.empty()) {
    if (!params_.ExifThumbnail) params_.ExifThumbnail = std::make_unique<TIEBitmap>();
    TIEBitmap& thumb = *params_.ExifThumbnail;
    thumb.FreeImage(true);
    TIOParamsVals p;
    if (!ReadEmbeddedJpeg(jpeg_, thumb, p, false)) thumb.FreeImage(true);
  }
  if (arrays_.empty()) return;
  std::sort(arrays_.begin(), arrays_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint8_t> ifd;
  auto put16 = [&](size_t at, uint32_t v) {
    ifd[at] = uint8_t(v);
    ifd[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  ifd.resize(2 + 12 * arrays_.size());
  put16(0, uint32_t(arrays_.size()));
  for (size_t k = 0; k < arrays_.size(); ++k) {
    const auto& [tag, values] = arrays_[k];
    const size_t e = 2 + 12 * k;
    put16(e, uint32_t(tag));
    put16(e + 2, 3);
    put32(e + 4, uint32_t(values.size()));
    if (values.size() <= 2) {
      for (size_t i = 0; i < values.size(); ++i) put16(e + 8 + 2 * i, values[i]);
    } else {
      const size_t at = ifd.size();
      put32(e + 8, uint32_t(at));
      ifd.resize(at + 2 * values.size());
      for (size_t i = 0; i < values.size(); ++i) put16(at + 2 * i, values[i]);
    }
  }
  TIETagsHandler& note = params_.ExifMakerNote;
  note.Clear();
  note.TagStream().SetSize(0);
  note.TagStream().WriteBuffer(ifd.data(), int64_t(ifd.size()));
  note.ReadEntries();
}

// ---- decoding

// The white point: the brightness bin below which all but perc pixels lie,
// shifted back to a brightness.
int32_t WhitePoint(const std::vector<uint32_t>& histogram, double perc) {
  uint64_t total = 0;
  int32_t bin = int32_t(histogram.size()) - 1;
  for (; bin > 0; --bin)
    if ((total += histogram[size_t(bin)]) > perc) break;
  return bin == 0 ? 1 : bin << 4;
}

uint16_t BrightnessIndex(const uint16_t* p) {
  const double r = p[0], g = p[1], b = p[2];
  return uint16_t(std::min(65535.0, std::trunc(std::sqrt(r * r + g * g + b * b))));
}

// LibRaw's call between the stages of its work: a raised flag cancels it.
int StopAtStage(void* progress, LibRaw_progress, int, int) {
  return static_cast<const TIECodecProgress*>(progress)->Aborted() ? 1 : 0;
}

void Report(TIECodecProgress& progress, int32_t percent, int32_t& last) {
  if (progress.OnProgress && percent != last) {
    last = percent;
    progress.OnProgress(progress.Sender, percent);
  }
}

class TRawReader {
public:
  TRawReader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview, TIECodecProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), preview_(preview), progress_(progress) {}
  bool Run();
  // Why the file's JPEG data were refused before LibRaw decoded them (empty
  // for none), and the kind of the refusal.
  std::string Refusal() const { return data_ ? data_->Refusal() : std::string(); }
  TIEFailureKind RefusalKind() const { return data_ ? data_->RefusalKind() : iefDamaged; }

private:
  void ReadMetadata();
  bool SetUp();
  bool WeighKodakJpeg();
  bool FindJpegTiles();
  bool Decode();
  bool Output();
  // False, with the reason and kind of a buffer that could not be had; the
  // refusal the caller gives after it is then dropped.
  bool NoBuffer(std::string_view what, int64_t width, int64_t height, int64_t bytes) {
    progress_.Abort(IENoBufferFailure(), IENoBufferText("camera raw", what, width, height, bytes));
    return false;
  }

  TStream& stream_;
  TIEBitmap& bitmap_;
  TIOParamsVals& params_;
  bool preview_;
  TIECodecProgress& progress_;
  int64_t origin_ = 0;
  bool resolutionFound_ = false;
  std::unique_ptr<TIELibRaw> raw_;
  std::unique_ptr<TRawDataStream> data_;
  int32_t trim_ = 0, xmag_ = 1, ymag_ = 1;
  int32_t lastReported_ = -1;
};

void TRawReader::ReadMetadata() {
  TIEBufferedReadStream buffered(stream_, kMetadataBuffer);
  buffered.SetPosition(origin_);
  const int64_t tiff = IEFindTIFFHeaderInStream(buffered);
  if (tiff < 0) {
    stream_.SetPosition(origin_);
    IEReadCIFFMetadata(stream_, params_);
    return;
  }
  buffered.SetPosition(origin_ + tiff);
  if (!IELoadEXIFFromTIFFStream(buffered, params_)) return;
  // The TIFF reader already turned centimetres into inches.
  const double x = params_.ExifXResolution, y = params_.ExifYResolution;
  if (x > 0 && y > 0 && x < 1e9 && y < 1e9) {
    // Rounded as the TIFF reader rounds; the exact values stay in the EXIF fields.
    params_.SetDpiX(int32_t(std::nearbyint(x)));
    params_.SetDpiY(int32_t(std::nearbyint(y)));
    params_.ExifXResolution = x;
    params_.ExifYResolution = y;
    resolutionFound_ = true;
  }
}

bool TRawReader::SetUp() {
  raw_ = NewLibRaw();
  libraw_output_params_t& o = raw_->imgdata.params;
  o.half_size = params_.RawDecodeHalfSize;
  o.four_color_rgb = params_.RawFourColorRGB;
  o.use_auto_wb = params_.RawAutoWhiteBalance;
  o.use_camera_wb = params_.RawCameraWhiteBalance;
  o.gamm[0] = 1 / std::max(params_.RawGamma, 1e-6);
  o.bright = float(params_.RawBrightness);
  // Linear interpolation: the quick one, whatever RawQuickInterpolate says.
  o.user_qual = 0;
  o.no_auto_bright = 1;
  o.use_fuji_rotate = 0;
  o.output_bps = 16;
  data_ = std::make_unique<TRawDataStream>(stream_, origin_);
  data_->StopOn(&progress_.Flag(), raw_.get());
  raw_->set_progress_handler(StopAtStage, &progress_);
  if (raw_->open_datastream(data_.get()) != LIBRAW_SUCCESS) return false;
  // The extra multipliers scale the file's own daylight balance.
  if ((params_.RawRedScale != 1.0 || params_.RawBlueScale != 1.0) && !o.use_auto_wb && !o.use_camera_wb) {
    const float* pre = raw_->imgdata.color.pre_mul;
    o.user_mul[0] = float(pre[0] * params_.RawRedScale);
    o.user_mul[1] = pre[1];
    o.user_mul[2] = float(pre[2] * params_.RawBlueScale);
    o.user_mul[3] = pre[3] > 0 ? pre[3] : pre[1];
  }
  const libraw_iparams_t& id = raw_->imgdata.idata;
  std::string name;
  const char* parts[] = {id.make, id.model, raw_->imgdata.color.model2};
  for (const char* part : parts) {
    const std::string s(part, strnlen(part, 64));
    if (s.empty()) continue;
    if (!name.empty()) name += ' ';
    name += s;
  }
  params_.RawCameraName = name;
  if (!resolutionFound_) {
    params_.SetDpiX(IEDefaultDpiX);
    params_.SetDpiY(IEDefaultDpiY);
  }
  params_.FreeColorMap();
  const libraw_image_sizes_t& s = raw_->imgdata.sizes;
  const bool half = params_.RawDecodeHalfSize && id.filters != 0;
  trim_ = id.filters != 0 && !half ? 1 : 0;
  const double aspect = s.pixel_aspect > 0 ? s.pixel_aspect : 1.0;
  xmag_ = aspect > 1 ? int32_t(std::lround(aspect)) : 1;
  ymag_ = aspect < 1 ? int32_t(std::lround(1 / aspect)) : 1;
  const int32_t w = half ? (s.width + 1) >> 1 : s.width, h = half ? (s.height + 1) >> 1 : s.height;
  params_.Width = params_.FullWidth = std::max(0, w - 2 * trim_) * xmag_;
  params_.Height = params_.FullHeight = std::max(0, h - 2 * trim_) * ymag_;
  params_.BitsPerSample = params_.NativePixelFormat ? 16 : 8;
  params_.SamplesPerPixel = 3;
  return s.width > 0 && s.height > 0;
}

// A JPEG decoded from memory as LibRaw decodes a Kodak DC120 file's: every
// row, then the end; under the watch, which the weighing has let it through.
struct TTrialDecode {
  jpeg_decompress_struct* Decompressor;
  const std::vector<uint8_t>* Bytes;
};

void TrialDecode(void* context) {
  const auto* t = static_cast<TTrialDecode*>(context);
  jpeg_decompress_struct* d = t->Decompressor;
  jpeg_create_decompress(d);
  JpegWatchWork(d);
  jpeg_mem_src(d, t->Bytes->data(), static_cast<unsigned long>(t->Bytes->size()));
  jpeg_read_header(d, TRUE);
  jpeg_start_decompress(d);
  JSAMPARRAY row = (*d->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(d), JPOOL_IMAGE,
                                           d->output_width * JDIMENSION(d->output_components), 1);
  while (d->output_scanline < d->output_height) jpeg_read_scanlines(d, row, 1);
  jpeg_finish_decompress(d);
}

bool DecodesAsLibRawDecodes(const std::vector<uint8_t>& bytes) {
  jpeg_decompress_struct d{};
  TIEJpegErrorMgr err;
  std::atomic<bool> aborting{false};
  JpegInitErrorMgr(err, &aborting);
  d.err = &err.pub;
  TTrialDecode trial{&d, &bytes};
  const bool ok = JpegGuardedCall(err, TrialDecode, &trial);
  jpeg_destroy_decompress(&d);
  return ok;
}

// A Kodak DC120 file's JPEG goes to libjpeg from memory, its bytes swapped
// in pairs as the camera wrote them: weighed the same way before unpacking.
bool TRawReader::WeighKodakJpeg() {
  if (!raw_->DecodesWith("kodak_jpeg_load_raw()")) return true;
  const int64_t at = raw_->DataOffset(), fileBytes = data_->size();
  // Nothing there: LibRaw finds no JPEG either.
  if (at < 0 || at >= fileBytes) return true;
  std::vector<uint8_t> bytes(size_t(std::min<int64_t>(raw_->DataSize(), fileBytes - at) & ~int64_t(1)));
  if (data_->seek(at, SEEK_SET) != 0 || data_->read(bytes.data(), 1, bytes.size()) != int(bytes.size())) return false;
  for (size_t i = 0; i < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  TIEMemStream jpeg(bytes.data(), int64_t(bytes.size()));
  // LibRaw leaves libjpeg's memory behind when this JPEG fails to decode,
  // and no call reaches its decompressor: data that fail where LibRaw
  // decodes them never get to it.
  return data_->WeighJpeg(jpeg, int64_t(bytes.size())) && DecodesAsLibRawDecodes(bytes);
}

// A lossy DNG's tiles start where its TileOffsets say, which LibRaw reads
// one by one from the unpacker's data offset, in the file's byte order, as
// it goes from tile to tile: read here first, so that each tile's bytes end
// where the next tile's begin. False where the data cannot be read.
bool TRawReader::FindJpegTiles() {
  if (!raw_->DecodesWith("lossy_dng_load_raw()")) return true;
  const int64_t tiles = raw_->Tiles(), at = raw_->DataOffset(), fileBytes = data_->size();
  data_->SetTileCount(tiles);
  if (tiles <= 0 || at < 0 || at >= fileBytes) return true;
  uint8_t order[2] = {};
  if (data_->seek(0, SEEK_SET) != 0 || data_->read(order, 1, 2) != 2) return false;
  const bool big = order[0] == 'M';
  std::vector<uint8_t> bytes(size_t(std::min(tiles, (fileBytes - at) / 4) * 4));
  if (data_->seek(at, SEEK_SET) != 0 || data_->read(bytes.data(), 1, bytes.size()) != int(bytes.size())) return false;
  std::vector<int64_t> starts;
  starts.reserve(bytes.size() / 4);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const uint8_t* b = &bytes[i];
    starts.push_back(big ? int64_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]
                         : int64_t(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0]);
  }
  data_->SetTileStarts(std::move(starts));
  data_->SetTileCount(tiles);
  return true;
}

bool TRawReader::Decode() {
  const libraw_image_sizes_t& s = raw_->imgdata.sizes;
  int64_t bytes = 0;
  const int64_t fileBytes = data_->size();
  // The raw buffer, the 4-channel working image and the bitmap.
  if (!win::ImageBufferBytes(int64_t(s.raw_width) * 2, s.raw_height, 1, bytes) ||
      !win::ImageBufferBytes(int64_t(s.width) * 8, s.height, 1, bytes) ||
      !win::ImageBufferBytes(int64_t(params_.Width) * 6, params_.Height, 1, bytes) ||
      !win::ImagePixelsAllowed(s.raw_width, s.raw_height, win::SaturatingProduct(fileBytes, kRawPixelsPerByte)) ||
      !win::ImagePixelsAllowed(params_.Width, params_.Height, win::SaturatingProduct(fileBytes, kRawPixelsPerByte)))
    return false;
  data_->LimitJpegFrames(raw_->JpegFrameWidth(), raw_->JpegFrameHeight());
  if (!FindJpegTiles() || !WeighKodakJpeg() || progress_.Aborted()) return false;
  // LibRaw's own buffers: the raw samples, then the working image of four
  // 16-bit channels a pixel.
  int result = raw_->unpack();
  if (result == LIBRAW_UNSUFFICIENT_MEMORY)
    return NoBuffer("raw samples", s.raw_width, s.raw_height, int64_t(s.raw_width) * 2 * s.raw_height);
  if (result != LIBRAW_SUCCESS || progress_.Aborted()) return false;
  Report(progress_, 70, lastReported_);
  if (progress_.Aborted()) return false;
  result = raw_->dcraw_process();
  if (result == LIBRAW_UNSUFFICIENT_MEMORY)
    return NoBuffer("working image", s.width, s.height, int64_t(s.width) * 8 * s.height);
  if (result != LIBRAW_SUCCESS || progress_.Aborted()) return false;
  Report(progress_, 85, lastReported_);
  if (progress_.Aborted()) return false;
  params_.SetImageCount(1);
  return raw_->imgdata.image && raw_->imgdata.sizes.iwidth > 2 * trim_ && raw_->imgdata.sizes.iheight > 2 * trim_;
}

bool TRawReader::Output() {
  const libraw_image_sizes_t& s = raw_->imgdata.sizes;
  const int32_t iw = s.iwidth, ih = s.iheight;
  const uint16_t(*image)[4] = raw_->imgdata.image;
  std::vector<uint32_t> histogram(8192, 0);
  for (int64_t i = 0; i < int64_t(iw) * ih; ++i) ++histogram[BrightnessIndex(image[i]) >> 4];
  const bool fuji = std::strcmp(raw_->imgdata.idata.make, "FUJIFILM") == 0;
  const double perc = double(iw) * ih * (fuji ? 0.005 : 0.01);
  const int32_t white = WhitePoint(histogram, perc);
  const bool match = params_.RawMatchPreviewColors && params_.ExifThumbnail && !params_.ExifThumbnail->IsEmpty();
  const double bright = match ? 0.5 : params_.RawBrightness;
  const double scale = bright * 442 / white;
  const bool wide = params_.NativePixelFormat;
  std::vector<double> table(65536);
  table[0] = 0;
  for (int32_t i = 1; i < 65536; ++i)
    table[size_t(i)] = std::pow(2.0 * i / white, params_.RawGamma - 1) * scale * (wide ? 65535.0 / 255 : 1.0);
  const int32_t w = (iw - 2 * trim_) * xmag_, h = (ih - 2 * trim_) * ymag_;
  params_.Width = params_.FullWidth = w;
  params_.Height = params_.FullHeight = h;
  const TIEPixelFormat format = wide ? ieRGB48 : ie24RGB;
  if (!bitmap_.Allocate(w, h, format)) return NoBuffer("picture", w, h, IEBitmapBytes(bitmap_, w, h, format));
  const double limit = wide ? 65535 : 255;
  std::vector<uint8_t> rgb(size_t(w) * 3);
  for (int32_t y = 0; y < h; ++y) {
    if (progress_.Aborted()) return false;
    const uint16_t(*src)[4] = image + size_t(y / ymag_ + trim_) * iw + trim_;
    void* out = bitmap_.GetScanline(y);
    auto* out16 = static_cast<uint16_t*>(out);
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t* p = src[x / xmag_];
      const double t = table[BrightnessIndex(p)];
      for (int32_t c = 0; c < 3; ++c) {
        const double v = std::min(limit, std::trunc(p[c] * t));
        if (wide)
          out16[3 * x + c] = uint16_t(v);
        else
          rgb[size_t(3 * x + c)] = uint8_t(v);
      }
    }
    if (!wide) CopySwapRB(out, rgb.data(), w);
  }
  Report(progress_, 90, lastReported_);
  if (raw_->FujiWidth() && !IEStraightenFuji45(bitmap_)) return false;
  params_.Width = params_.FullWidth = bitmap_.GetWidth();
  params_.Height = params_.FullHeight = bitmap_.GetHeight();
  if (match) MatchHistograms(*params_.ExifThumbnail, bitmap_);
  Report(progress_, 100, lastReported_);
  return true;
}

bool TRawReader::Run() {
  origin_ = stream_.Position();
  if (params_.RawUseEmbeddedPreview()) {
    if (params_.ExifThumbnail) params_.ExifThumbnail->FreeImage(true);
    params_.SetRawUseEmbeddedPreview(false);
    bool ok = false;
    try {
      ok = TRawReader(stream_, bitmap_, params_, true, progress_).Run();
    } catch (...) {
      ok = false;
    }
    params_.SetRawUseEmbeddedPreview(true);
    if (ok && params_.ExifThumbnail && !params_.ExifThumbnail->IsEmpty()) {
      if (preview_) return true;
      bitmap_.Assign(params_.ExifThumbnail.get());
      params_.Width = bitmap_.GetWidth();
      params_.Height = bitmap_.GetHeight();
      return true;
    }
    stream_.SetPosition(origin_);
  }
  if (progress_.Aborted()) return false;
  ReadMetadata();
  if (progress_.Aborted() || !SetUp()) return false;
  if (preview_) return true;
  return Decode() && Output();
}

}  // namespace

bool IsCameraRawStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    try {
      std::unique_ptr<TIELibRaw> raw = NewLibRaw();
      TRawDataStream data(s, s.Position());
      return raw->open_datastream(&data) == LIBRAW_SUCCESS;
    } catch (...) {
      return false;
    }
  });
}

void ReadCameraRawStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                         TIECodecProgress& Progress) {
  bool ok = false;
  std::string refusal;
  TIEFailureKind kind = iefDamaged;
  try {
    TRawReader reader(Stream, Bitmap, IOParams, Preview, Progress);
    ok = reader.Run();
    if (!ok) {
      refusal = reader.Refusal();
      kind = reader.RefusalKind();
    }
  } catch (...) {
    ok = false;
  }
  if (ok) return;
  if (refusal.empty())
    Progress.Abort("camera raw: LibRaw cannot read the data");
  else
    Progress.Abort({kind, {}}, "camera raw: " + refusal);
}

bool IsCIFFStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    uint8_t h[14];
    return s.Read(h, 14) == 14 && ((h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M')) &&
           std::memcmp(h + 6, "HEAPCCDR", 8) == 0;
  });
}

bool IEReadCIFFMetadata(TStream& Stream, TIOParamsVals& IOParams) {
  if (!IsCIFFStream(Stream)) return false;
  TIEBoundedReader in(Stream);
  uint8_t order[2];
  in.ReadAt(0, order, 2);
  const bool big = order[0] == 'M';
  uint32_t header = 0;
  if (!in.ReadU32(2, big, header) || header > uint64_t(in.Size())) return true;
  TCIFFWalk walk(in, big, IOParams);
  walk.Heap(header, in.Size() - header, 0);
  walk.Finish();
  return true;
}

bool IEStraightenFuji45(TIEBitmap& Bitmap) {
  const TIEPixelFormat format = Bitmap.GetPixelFormat();
  if (format != ie24RGB && format != ieRGB48) return false;
  const int32_t bpp = format == ieRGB48 ? 6 : 3;
  const int32_t W = Bitmap.GetWidth(), H = Bitmap.GetHeight();
  if (W <= 0 || H <= 0) return false;
  int32_t f = -1, l = -1;
  {
    const auto* row0 = static_cast<const uint8_t*>(Bitmap.GetScanline(0));
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t* p = row0 + size_t(x) * bpp;
      if (std::any_of(p, p + bpp, [](uint8_t b) { return b != 0; })) {
        if (f < 0) f = x;
        l = x + 1;
      }
    }
  }
  // Row 0 all black: nothing tells where the picture lies.
  if (f < 0) return false;
  const int64_t gw = int64_t(l) - 1, nw = 2 * gw, nh = 2 * int64_t(W) - 2 * int64_t(f) - 4;
  int64_t bytes = 0;
  if (nw <= 0 || nh <= 0 || nw > std::numeric_limits<int32_t>::max() || nh > std::numeric_limits<int32_t>::max() ||
      !win::ImageBufferBytes(nw * bpp, nh, 2, bytes) || !win::ImagePixelsAllowed(nw, nh, int64_t(W) * H * 2))
    return false;
  // The half-width grid: source pixel (x, y) at row y + x - l + 6, column (x + l - y - 2) div 2.
  std::vector<uint8_t> grid(size_t(gw * nh * bpp), 0);
  for (int32_t y = 0; y < H; ++y) {
    const auto* src = static_cast<const uint8_t*>(Bitmap.GetScanline(y));
    for (int32_t x = 0; x < W; ++x) {
      const int64_t r = int64_t(y) + x - l + 6, c = (int64_t(x) + l - 1 - y - 1) / 2;
      if (r >= 0 && r < nh && c >= 0 && c < gw)
        std::memcpy(&grid[size_t((r * gw + c) * bpp)], src + size_t(x) * bpp, size_t(bpp));
    }
  }
  auto at = [&](int64_t r, int64_t c) { return &grid[size_t((r * gw + c / 2) * bpp)]; };
  TIEBitmap out;
  if (!out.Allocate(int32_t(nw), int32_t(nh), format)) return false;
  for (int64_t r = 0; r < nh; ++r) {
    auto* dst = static_cast<uint8_t*>(out.GetScanline(int32_t(r)));
    for (int64_t c = 0; c < nw; ++c) {
      uint8_t* d = dst + size_t(c) * bpp;
      if ((r + c) % 2 == 0 || r == 0 || r == nh - 1 || c == 0 || c == nw - 1) {
        std::memcpy(d, at(r, c), size_t(bpp));
      } else if (bpp == 3) {
        for (int32_t k = 0; k < 3; ++k)
          d[k] = uint8_t((at(r - 1, c)[k] + at(r + 1, c)[k] + at(r, c - 1)[k] + at(r, c + 1)[k]) >> 2);
      } else {
        auto word = [](const uint8_t* p, int32_t k) {
          uint16_t v;
          std::memcpy(&v, p + 2 * k, 2);
          return uint32_t(v);
        };
        for (int32_t k = 0; k < 3; ++k) {
          const uint16_t v = uint16_t(
              (word(at(r - 1, c), k) + word(at(r + 1, c), k) + word(at(r, c - 1), k) + word(at(r, c + 1), k)) >> 2);
          std::memcpy(d + 2 * k, &v, 2);
        }
      }
    }
  }
  out.MoveContentTo(Bitmap);
  return true;
}

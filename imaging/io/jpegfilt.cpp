// JPEG decoding (ISO/IEC 10918-1, JFIF 1.02, ICC.1 Annex B for embedded
// profiles) over libjpeg's IJG API, version 62.
#include "imaging/io/jpegfilt.h"

#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "imaging/core/iebands.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iegeometry.h"
#include "imaging/core/iememblock.h"
#include "imaging/core/ierowconv.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/jpegcodedwalk.h"
#include "imaging/io/jpegerr.h"
#include "imaging/io/jpegwork.h"
#include "imaging/metadata/ieexif.h"
#include "imaging/metadata/ieicc.h"
#include "imaging/metadata/iexmp.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"

// ---------------------------------------------------------------------------
// Stream source manager

namespace {

constexpr int32_t JpegSourceBufferSize = 65536;

struct TIEJpegSource {
  jpeg_source_mgr pub;  // first, so the library's pointer is this record's
  TStream* Stream;
  bool StartOfFile;
  std::atomic<bool>* Aborting;
  int64_t Handed;  // bytes handed to the library since the stream was set
  JOCTET Buffer[JpegSourceBufferSize];
};

void JpegInitSource(j_decompress_ptr cinfo) { reinterpret_cast<TIEJpegSource*>(cinfo->src)->StartOfFile = true; }

// Never suspends: past the end of the data it hands the library an
// end-of-image marker, so a truncated file decodes with warnings.
boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TIEJpegSource*>(cinfo->src);
  int32_t count = 0;
  bool readFailed = false;
  try {
    count = src->Stream->Read(src->Buffer, JpegSourceBufferSize);
  } catch (...) {
    readFailed = true;
  }
  // Outside the try block: the error exit leaves this frame by longjmp.
  if (readFailed) ERREXIT(cinfo, JERR_FILE_READ);
  if (count <= 0) {
    if (src->StartOfFile && src->Aborting) src->Aborting->store(true);
    src->Buffer[0] = 0xFF;
    src->Buffer[1] = JPEG_EOI;
    count = 2;
  }
  src->pub.next_input_byte = src->Buffer;
  src->pub.bytes_in_buffer = size_t(count);
  src->Handed += count;
  src->StartOfFile = false;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* src = reinterpret_cast<TIEJpegSource*>(cinfo->src);
  while (count > long(src->pub.bytes_in_buffer)) {
    count -= long(src->pub.bytes_in_buffer);
    src->pub.fill_input_buffer(cinfo);  // the raw-decoder bridge may have replaced it
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= size_t(count);
}

void JpegTermSource(j_decompress_ptr) {}

}  // namespace

void JpegSetStreamSource(jpeg_decompress_struct* Decompressor, TStream* Stream, std::atomic<bool>* AbortFlag) {
  auto* src = reinterpret_cast<TIEJpegSource*>(Decompressor->src);
  if (!src) {
    src = new TIEJpegSource;
    Decompressor->src = &src->pub;
  }
  src->pub.init_source = JpegInitSource;
  src->pub.fill_input_buffer = JpegFillInputBuffer;
  src->pub.skip_input_data = JpegSkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = JpegTermSource;
  src->Stream = Stream;
  src->Aborting = AbortFlag;
  src->StartOfFile = true;
  src->Handed = 0;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
}

void JpegFreeStreamSource(jpeg_decompress_struct* Decompressor) {
  delete reinterpret_cast<TIEJpegSource*>(Decompressor->src);
  Decompressor->src = nullptr;
}

namespace {

// Feeds walk what the decompressor's source holds, then Stream's bytes,
// until the end-of-image marker or Enough bytes; whether the marker was
// reached. The stream's position is restored.
bool WalkRest(const jpeg_decompress_struct* Decompressor, TStream& Stream, int64_t Enough, TJpegCodedWalk& walk) {
  const jpeg_source_mgr* src = Decompressor->src;
  for (size_t i = 0; src && i < src->bytes_in_buffer && walk.Count() < Enough; ++i)
    if (!walk.Take(src->next_input_byte[i])) return true;
  const int64_t start = Stream.Position();
  TIEBoundedReader reader(Stream);
  uint8_t block[4096];
  bool ended = false;
  while (!ended && walk.Count() < Enough && reader.Remaining() > 0) {
    const int64_t n = std::min<int64_t>(reader.Remaining(), sizeof block);
    if (!reader.TryReadBytes(block, n)) break;
    for (int64_t i = 0; i < n && walk.Count() < Enough; ++i)
      if (!walk.Take(block[i])) {
        ended = true;
        break;
      }
  }
  Stream.SetPosition(start);
  return ended;
}

bool IsStreamSource(const jpeg_decompress_struct* Decompressor) {
  return Decompressor->src && Decompressor->src->init_source == JpegInitSource;
}

}  // namespace

int64_t JpegDataBeforeEnd(jpeg_decompress_struct* Decompressor, TStream& Stream, int64_t Enough) {
  TJpegCodedWalk walk;
  WalkRest(Decompressor, Stream, Enough, walk);
  return walk.Count();
}

int64_t JpegSourceBytesRead(const jpeg_decompress_struct* Decompressor) {
  if (!IsStreamSource(Decompressor)) return -1;
  const auto* src = reinterpret_cast<const TIEJpegSource*>(Decompressor->src);
  return src->Handed - int64_t(src->pub.bytes_in_buffer);
}

bool JpegSourceRest(const jpeg_decompress_struct* Decompressor, int64_t& Scans, int64_t& Bytes) {
  if (!IsStreamSource(Decompressor)) return false;
  const auto* src = reinterpret_cast<const TIEJpegSource*>(Decompressor->src);
  if (!src->Stream) return false;
  TJpegCodedWalk walk;
  try {
    const bool ended = WalkRest(Decompressor, *src->Stream, kJpegRestCountBytes, walk);
    Scans = walk.Scans();
    Bytes = walk.Count() + (ended ? 1 : 0);  // the marker's second byte
  } catch (...) {
    return false;  // a stream that fails here leaves the counts unknown
  }
  return true;
}

// ---------------------------------------------------------------------------
// Guarded library calls. Each arms the error manager's jump, calls the
// library and disarms; it returns false when the library failed (the code is
// then in FailCode). Nothing with a destructor lives in these frames.

namespace {

bool JpegTryCreate(j_decompress_ptr d, TIEJpegErrorMgr* err) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  jpeg_create_decompress(d);
  err->JumpArmed = false;
  return true;
}

// saveMarkers: every COM and APPn segment is kept whole, or with
// adobeOnly only the start of Adobe's APP14, which tells how CMYK inks are
// stored: a caller that reads no metadata keeps no copy of segments that a
// file may fill with megabytes; else, with unsaved, none is (a kept
// decompressor's handling put back to a new one's).
bool JpegTryReadHeader(j_decompress_ptr d, TIEJpegErrorMgr* err, bool requireImage, bool saveMarkers,
                       bool unsaved = false, bool adobeOnly = false) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  if (saveMarkers || unsaved) {
    const unsigned int limit = saveMarkers && !adobeOnly ? 0xFFFF : 0;
    jpeg_save_markers(d, JPEG_COM, limit);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(d, JPEG_APP0 + m, limit);
    // "Adobe", its version, flags and transform.
    constexpr unsigned int kAdobeSegmentBytes = 12;
    if (saveMarkers && adobeOnly) jpeg_save_markers(d, JPEG_APP0 + 14, kAdobeSegmentBytes);
  }
  jpeg_read_header(d, requireImage ? TRUE : FALSE);
  err->JumpArmed = false;
  return true;
}

bool JpegTryStart(j_decompress_ptr d, TIEJpegErrorMgr* err) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  jpeg_start_decompress(d);
  err->JumpArmed = false;
  return true;
}

bool JpegTryReadScanline(j_decompress_ptr d, TIEJpegErrorMgr* err, JSAMPROW row, JDIMENSION* got) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  JSAMPROW rows[1] = {row};
  *got = jpeg_read_scanlines(d, rows, 1);
  err->JumpArmed = false;
  return true;
}

bool JpegTrySkip(j_decompress_ptr d, TIEJpegErrorMgr* err, JDIMENSION rows) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  jpeg_skip_scanlines(d, rows);
  err->JumpArmed = false;
  return true;
}

bool JpegTryFinish(j_decompress_ptr d, TIEJpegErrorMgr* err) {
  if (setjmp(err->Jump)) return false;
  err->JumpArmed = true;
  jpeg_finish_decompress(d);
  err->JumpArmed = false;
  return true;
}

// A kept decompressor holds the tables of the pictures it read, where a new
// one holds none. A table's definition overwrites its contents (libjpeg.txt,
// "Abbreviated datastreams"), so before the next picture each is marked with
// contents no definition leaves: a DC quantizer of 0, and 255 Huffman codes
// of every length, which libjpeg refuses to define. Once the picture's
// headers are read, a Huffman table still marked is one the picture has not
// defined: it is taken out of the decompressor (parked), as a new one would
// not have it, and put back after the picture unless the picture defined
// one there since, which the library then made anew. A quantization table
// still marked may be one the picture defined with a DC quantizer of 0: the
// picture is read again on a new decompressor.
void MarkTables(jpeg_decompress_struct& d) {
  for (JQUANT_TBL* table : d.quant_tbl_ptrs)
    if (table) table->quantval[0] = 0;
  for (JHUFF_TBL** tables : {d.dc_huff_tbl_ptrs, d.ac_huff_tbl_ptrs})
    for (int i = 0; i < NUM_HUFF_TBLS; ++i)
      if (tables[i]) std::memset(tables[i]->bits + 1, 255, 16);
}

bool HoldsMarkedQuantTable(const jpeg_decompress_struct& d) {
  for (const JQUANT_TBL* table : d.quant_tbl_ptrs)
    if (table && table->quantval[0] == 0) return true;
  return false;
}

bool IsMarked(const JHUFF_TBL& table) {
  for (int i = 1; i <= 16; ++i)
    if (table.bits[i] != 255) return false;
  return true;
}

// The decompressor and its source, released on every way out.
struct TJpegDecoder {
  jpeg_decompress_struct Cinfo{};
  TIEJpegErrorMgr Err{};
  bool Created = false;
  // Kept for the next picture (TJpegStreamDecoder) with its source record:
  // Destroy only returns it to idle, its tables loaded.
  bool Keep = false;
  // The Huffman tables taken out for this picture, by slot (DC, then AC),
  // and those the library made in their place since the decompressor was.
  JHUFF_TBL* Parked[2][NUM_HUFF_TBLS] = {};
  int32_t Replaced = 0;

  void ParkMarkedHuffmanTables() {
    JHUFF_TBL** slots[2] = {Cinfo.dc_huff_tbl_ptrs, Cinfo.ac_huff_tbl_ptrs};
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < NUM_HUFF_TBLS; ++i)
        if (slots[k][i] && IsMarked(*slots[k][i])) {
          Parked[k][i] = slots[k][i];
          slots[k][i] = nullptr;
        }
  }
  void PutBackParkedTables() {
    JHUFF_TBL** slots[2] = {Cinfo.dc_huff_tbl_ptrs, Cinfo.ac_huff_tbl_ptrs};
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
        if (!Parked[k][i]) continue;
        if (slots[k][i])
          ++Replaced;
        else
          slots[k][i] = Parked[k][i];
        Parked[k][i] = nullptr;
      }
  }

  void Destroy() {
    if (Created && Keep) {
      jpeg_abort_decompress(&Cinfo);
      return;
    }
    if (Created) jpeg_destroy_decompress(&Cinfo);
    Created = false;
    std::memset(Parked, 0, sizeof Parked);
    Replaced = 0;
  }
  ~TJpegDecoder() {
    Keep = false;
    Destroy();
    JpegFreeStreamSource(&Cinfo);
  }
};

void SwapRedBlue(uint8_t* row, int32_t count) {
  for (int32_t i = 0; i < count; ++i, row += 3) std::swap(row[0], row[2]);
}

// osStored: the components as stored, three bytes a pixel (StoredComponents).
enum TOutSpace { osUnknown, osGray, osRGB, osYCbCr, osCMYK, osStored };

}  // namespace

// ---------------------------------------------------------------------------
// SOI search and ICC assembly

int64_t JpegFindSOI(TStream& Stream, bool Scan) {
  const int64_t start = Stream.Position();
  int64_t result = -1;
  const int32_t tries = Scan ? 150 : 1;
  for (int32_t i = 0; i < tries; ++i) {
    Stream.SetPosition(start + i);
    uint8_t two[2];
    uint8_t third;
    if (Stream.Read(two, 2) == 2 && Stream.Read(&third, 1) == 1 && two[0] == 0xFF && two[1] == 0xD8 && third == 0xFF) {
      result = Scan ? start + i : 0;
      break;
    }
  }
  Stream.SetPosition(start);
  return result;
}

namespace {

// Walks the markers in front of the image data and collects the ICC chunks.
// A chunk numbered 0 or past its count, with a count that differs from the
// others', repeated, or too short for its own header spoils the profile:
// assembling it anyway would give a profile with holes.
std::vector<uint8_t> CollectICCChunks(TIEBoundedReader& in) {
  static const char Signature[12] = "ICC_PROFILE";  // 11 characters and the zero
  std::vector<std::vector<uint8_t>> chunks;
  std::vector<bool> seen;
  int32_t count = 0;  // announced by the first chunk
  int32_t received = 0;
  int64_t total = 0;
  bool spoiled = false;
  uint8_t b = 0;
  for (;;) {
    do {
      if (!in.TryReadU8(b)) goto done;
    } while (b != 0xFF);
    uint8_t m = 0;
    do {  // 0xFF before a marker code is fill
      if (!in.TryReadU8(m)) goto done;
    } while (m == 0xFF);
    if (m <= 0xBF || (m >= 0xD0 && m <= 0xD8)) continue;
    const bool segment = m == 0xC4 || m == 0xC8 || m == 0xCC || (m >= 0xDA && m <= 0xFE);
    if (!segment) break;  // a frame header or EOI: the profile lies before it
    uint8_t field[2];
    if (!in.TryReadBytes(field, 2)) break;
    const int32_t length = TIEBoundedReader::BE16(field);
    if (length < 2) break;
    if (m != 0xE2) {
      in.Skip(length - 2);
      continue;
    }
    // A segment running past the end ends the walk before anything is allocated for it.
    if (!in.Holds(in.Position(), length - 2)) break;
    std::vector<uint8_t> data(size_t(length - 2));
    if (!in.TryReadBytes(data.data(), int64_t(data.size()))) break;
    if (data.size() < sizeof(Signature) || std::memcmp(data.data(), Signature, sizeof(Signature)) != 0) continue;
    if (data.size() < 14) {
      spoiled = true;
      break;
    }
    const int32_t seq = data[12];
    const int32_t n = data[13];
    if (count == 0) count = n;
    if (seq < 1 || seq > n || n != count || (size_t(seq) <= seen.size() && seen[size_t(seq - 1)])) {
      spoiled = true;
      break;
    }
    if (size_t(seq) > chunks.size()) {
      chunks.resize(size_t(seq));
      seen.resize(size_t(seq), false);
    }
    chunks[size_t(seq - 1)].assign(data.begin() + 14, data.end());
    seen[size_t(seq - 1)] = true;
    total += int64_t(data.size()) - 14;
    if (++received == count) break;
  }
done:
  if (spoiled || total <= 0 || received != count) return {};
  std::vector<uint8_t> profile;
  profile.reserve(size_t(total));
  for (const auto& c : chunks) profile.insert(profile.end(), c.begin(), c.end());
  return profile;
}

}  // namespace

void ReadJpegICCProfile(TStream& Stream, TIOParamsVals& Params) {
  const int64_t start = Stream.Position();
  std::vector<uint8_t> profile;
  {
    TIEBufferedReadStream view(Stream, 8192);
    TIEBoundedReader reader(view);
    profile = CollectICCChunks(reader);
  }
  Stream.SetPosition(start);
  if (!profile.empty()) Params.GetInputICCProfile()->LoadFromBuffer(profile.data(), int32_t(profile.size()));
}

// ---------------------------------------------------------------------------
// Decoding

namespace {

struct TReadArgs {
  TStream& Stream;
  TIEBitmap& Bitmap;
  TIOParamsVals& Params;
  TIEProgressRecord& Progress;
  const TJpegReadOptions& Options;
  int64_t Soi = 0;  // where the data starts in Stream
  // Bitmap is taken as new (TJpegStreamDecoder): one the decode does not
  // allocate is emptied; BitmapMade tells whether it was.
  bool NewBitmap = false;
  bool BitmapMade = false;
  // The decompressor was kept from an earlier picture, and its headers found
  // a quantization table of that picture still loaded: the decode stopped there.
  bool Reused = false;
  bool StaleTables = false;
};

void SetAborting(TIEProgressRecord& p, std::string_view why) { IEAbortWith(p, why); }
bool IsAborting(TIEProgressRecord& p) { return IEStopped(p); }
// libjpeg's own words for the error that stopped it, else otherwise.
std::string JpegFailure(const TIEJpegErrorMgr& err, std::string_view otherwise) {
  if (err.FailCode == 0) return std::string(otherwise);
  return "JPEG: " + JpegFailText(err);
}
// The whole-image coefficient buffer libjpeg keeps for a stream of several
// scans, whose size it does not state when it cannot have it; 0 for a stream
// whose first scan holds every component.
int64_t CoefficientBytes(const jpeg_decompress_struct& ci) {
  if (!ci.progressive_mode && !ci.buffered_image && ci.comps_in_scan >= ci.num_components) return 0;
  int64_t bytes = 0;
  for (int i = 0; i < ci.num_components && ci.comp_info; ++i) {
    const jpeg_component_info& c = ci.comp_info[i];
    const auto roundUp = [](int64_t n, int64_t m) { return m > 0 ? (n + m - 1) / m * m : n; };
    bytes += roundUp(c.width_in_blocks, c.h_samp_factor) * roundUp(c.height_in_blocks, c.v_samp_factor) *
             int64_t(sizeof(JBLOCK));
  }
  return bytes;
}

// libjpeg's failure, with its kind: the watch's refusal is work, not damage,
// and memory the library could not have is a picture too large, not damage.
void SetAborting(TIEProgressRecord& p, const TJpegDecoder& dec, std::string_view otherwise) {
  const jpeg_decompress_struct& ci = dec.Cinfo;
  if (dec.Err.FailCode == JERR_OUT_OF_MEMORY) {
    // Without a whole-image buffer the library's own are a band of rows: put
    // at their most, 8 rows of every component at the largest sampling.
    const int64_t coefficients = CoefficientBytes(ci);
    const std::string why =
        coefficients > 0
            ? IENoBufferText("JPEG", "coefficients of the picture", ci.image_width, ci.image_height, coefficients)
            : IENoBufferText("JPEG", "rows of the picture", ci.image_width, ci.image_height,
                             int64_t(ci.image_width) * std::max(ci.num_components, 1) * DCTSIZE * MAX_SAMP_FACTOR);
    IEAbortWith(p, why, IENoBufferFailure());
    return;
  }
  IEAbortWith(p, JpegFailure(dec.Err, otherwise),
              {dec.Err.FailCode == kJpegTooMuchWorkCode ? iefWork : iefDamaged, {}});
}

[[noreturn]] void RaiseJpeg(const TIEJpegErrorMgr& err) { throw EIEJpegException(JpegFailText(err)); }

// The bitmap is allocated for overwrite, so a byte the decoder never writes
// would show whatever the storage held before (another picture, say). Row
// padding is cleared as each row is stored; rows never reached (a damaged
// stream, a failure, an abort, fewer lines asked for) are made white on
// every way out.
class TUndecodedRows {
public:
  TUndecodedRows(TIEBitmap& bitmap, const int32_t& stored)
      : bitmap_(bitmap),
        stored_(stored),
        pixelBytes_((size_t(bitmap.GetWidth()) * size_t(bitmap.GetBitCount()) + 7) / 8),
        rowLen_(size_t(bitmap.GetRowLen())) {}
  ~TUndecodedRows() {
    try {
      for (int32_t y = stored_; y < bitmap_.GetHeight(); ++y) {
        auto* row = static_cast<uint8_t*>(bitmap_.GetScanline(y));
        if (!row) continue;
        std::memset(row, 0xFF, pixelBytes_);  // white in every format decoded here, CMYK's inverted ink too
        ClearPadding(row);
      }
    } catch (...) {  // a row that cannot be reached cannot show either
    }
  }
  void ClearPadding(uint8_t* row) const {
    if (rowLen_ > pixelBytes_) std::memset(row + pixelBytes_, 0, rowLen_ - pixelBytes_);
  }
  TUndecodedRows(const TUndecodedRows&) = delete;
  TUndecodedRows& operator=(const TUndecodedRows&) = delete;

private:
  TIEBitmap& bitmap_;
  const int32_t& stored_;
  size_t pixelBytes_, rowLen_;
};

// ---- decoding in two parts at once ----

std::atomic<int64_t> gSplitMinPixels{kJpegSplitMinPixelsDefault};
std::atomic<int32_t> gDecodesRunning{0};

// Where the second part starts. Its decompressor reads the rows above without
// making pixels of them, which costs about 60 % of decoding them, so that
// both parts take about as long.
constexpr double kSplitAt = 0.7;
// The most data copied for the second part.
constexpr int64_t kSplitMaxData = int64_t(1) << 30;

// The second part's copy of the data: a block from the library's allocation
// gate, which a fresh heap block of megabytes is not (a fault for every 4 KB
// page on first touch, which cost the split's start a dozen milliseconds),
// and not cleared, since only what was read into it is ever read.
class TSplitData {
public:
  TSplitData() = default;
  TSplitData(const TSplitData&) = delete;
  TSplitData& operator=(const TSplitData&) = delete;
  ~TSplitData() { IELargeFree(block_); }
  bool Reserve(int64_t capacity) {
    IELargeFree(block_);
    block_ = IELargeAllocForOverwrite(capacity);
    capacity_ = block_ ? capacity : 0;
    size_ = 0;
    return block_ != nullptr;
  }
  uint8_t* data() { return static_cast<uint8_t*>(block_); }
  int64_t size() const { return size_; }
  int64_t capacity() const { return capacity_; }
  void SetSize(int64_t size) { size_ = size; }

private:
  void* block_ = nullptr;
  int64_t capacity_ = 0, size_ = 0;
};

// The rows from First on, decoded on a thread of their own by a decompressor
// of their own over a copy of the data, with the first part's settings.
struct TSplitPart {
  TSplitData Data;
  std::vector<uint8_t*> Rows;  // destination rows First, First + 1, ...
  int32_t First = 0, Width = 0, Height = 0;
  size_t PixelBytes = 0, RowLen = 0;
  bool SwapRB = false;
  J_COLOR_SPACE JpegColorSpace = JCS_UNKNOWN, OutColorSpace = JCS_UNKNOWN;
  J_DCT_METHOD Dct = JDCT_ISLOW;
  unsigned ScaleNum = 1, ScaleDenom = 1;
  std::atomic<bool>* CallerAborting = nullptr;
  const std::atomic<bool>* CallerStopping = nullptr;
  std::atomic<bool> Stop{false};
  // Every row made and the whole data read without a warning: only then are
  // the rows those the first part's decompressor would make.
  bool Clean = false;
};

void DecodeSplitPart(TSplitPart& p) {
  jpeg_decompress_struct ci{};
  TIEJpegErrorMgr err{};
  std::atomic<bool> failed{false};
  JpegInitErrorMgr(err, &failed);
  ci.err = &err.pub;
  if (!JpegTryCreate(&ci, &err)) return;
  struct TDestroy {
    jpeg_decompress_struct& c;
    ~TDestroy() { jpeg_destroy_decompress(&c); }
  } destroy{ci};
  JpegWatchWork(&ci, p.CallerAborting, p.CallerStopping);
  jpeg_mem_src(&ci, p.Data.data(), static_cast<unsigned long>(p.Data.size()));
  if (!JpegTryReadHeader(&ci, &err, true, false)) return;
  ci.jpeg_color_space = p.JpegColorSpace;
  ci.out_color_space = p.OutColorSpace;
  ci.dct_method = p.Dct;
  ci.scale_num = p.ScaleNum;
  ci.scale_denom = p.ScaleDenom;
  if (!JpegTryStart(&ci, &err)) return;
  if (int32_t(ci.output_width) != p.Width || int32_t(ci.output_height) != p.Height) return;
  if (!JpegTrySkip(&ci, &err, JDIMENSION(p.First)) || int32_t(ci.output_scanline) != p.First) return;
  for (uint8_t* row : p.Rows) {
    if (p.Stop.load() || p.CallerAborting->load() || (p.CallerStopping && p.CallerStopping->load()) || failed.load())
      return;
    JDIMENSION got = 0;
    if (!JpegTryReadScanline(&ci, &err, row, &got) || got != 1) return;
    if (p.SwapRB) SwapRedBlue(row, p.Width);
    if (p.RowLen > p.PixelBytes) std::memset(row + p.PixelBytes, 0, p.RowLen - p.PixelBytes);
  }
  // The end of the data too, so that a fault past the last row counts.
  if (!JpegTryFinish(&ci, &err)) return;
  p.Clean = err.pub.num_warnings == 0 && !failed.load();
}

// Threads kept for the second parts, asleep between them. A thread made for
// each part would start on its maker's core, which the scheduler takes for
// idle while the maker is new (a decode's own worker), and both would share
// that core for tens of milliseconds; a sleeping thread woken for a part is
// given an idle core.
class TSplitHelpers {
public:
  static TSplitHelpers& Instance() {
    static TSplitHelpers helpers;
    return helpers;
  }
  ~TSplitHelpers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  // Makes helpers up to count, which then wait for work.
  void Prepare(int32_t count) {
    std::lock_guard lock(mutex_);
    while (int32_t(threads_.size()) < count && AddLocked()) {
    }
  }
  // Hands job to an idle helper, making one while fewer than limit exist;
  // false when none can take it. A helper made here is waited for until it
  // sleeps, so that the job wakes it.
  bool Run(std::function<void()> job, int32_t limit) {
    {
      std::unique_lock lock(mutex_);
      if (idle_ == 0) {
        if (int32_t(threads_.size()) >= limit || !AddLocked()) return false;
        asleep_.wait(lock, [this] { return waiting_ == int32_t(threads_.size()); });
      }
      --idle_;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
  }

private:
  bool AddLocked() {
    try {
      threads_.emplace_back([this] { Loop(); });
    } catch (const std::system_error&) {
      return false;
    }
    ++idle_;
    return true;
  }
  void Loop() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    asleep_.notify_all();
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      ++idle_;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, asleep_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  int32_t idle_ = 0;
  int32_t waiting_ = 0;  // helpers that reached their first wait
  bool stop_ = false;
};

// The second part of one decode on a helper, stopped and waited for on every
// way out.
class TSplitRun {
public:
  TSplitRun() = default;
  TSplitRun(const TSplitRun&) = delete;
  TSplitRun& operator=(const TSplitRun&) = delete;
  ~TSplitRun() {
    if (part_) part_->Stop.store(true);
    Wait();
  }
  bool Start(std::unique_ptr<TSplitPart> part, int32_t helpers) {
    TSplitPart* p = part.get();
    // The helper holds the signal too: the waiter may return, and end it,
    // while the helper still signals.
    const bool started = TSplitHelpers::Instance().Run(
        [p, ended = ended_] {
          DecodeSplitPart(*p);
          std::lock_guard lock(ended->Mutex);
          ended->Done = true;
          ended->Changed.notify_all();
        },
        helpers);
    if (started) part_ = std::move(part);
    return started;
  }
  bool Running() const { return part_ != nullptr; }
  // Waits for the part; whether its rows are the decode's own.
  bool JoinClean() {
    Wait();
    return part_ && part_->Clean;
  }

private:
  void Wait() {
    if (!part_) return;
    std::unique_lock lock(ended_->Mutex);
    ended_->Changed.wait(lock, [this] { return ended_->Done; });
  }
  struct TEnded {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
  };
  std::unique_ptr<TSplitPart> part_;
  std::shared_ptr<TEnded> ended_ = std::make_shared<TEnded>();
};

// The data from soi to the end of the picture: the first end-of-image marker
// from where the first part's reads have got to, which lie past the headers
// in the one scan, where no other marker ends the data. What follows (the
// other picture of a stereo file) the second part never reads. A marker
// that is not the real end leaves the second part's decode unclean, and the
// first part then decodes every row. Without a marker, the data to the
// stream's end; false when that is too much or nothing.
bool ReadSplitData(TStream& stream, int64_t soi, int64_t reached, TSplitData& data) {
  constexpr int64_t kChunk = int64_t(256) << 10;
  const int64_t size = stream.Size() - soi;
  if (size <= 0 || reached < soi || reached - soi > size) return false;
  int64_t have = reached - soi;
  if (have > kSplitMaxData || !data.Reserve(std::min(size, kSplitMaxData))) return false;
  stream.SetPosition(soi);
  stream.ReadBuffer(data.data(), have);
  int64_t from = have > 0 ? have - 1 : 0;
  while (have < size) {
    const int64_t n = std::min(kChunk, size - have);
    if (have + n > data.capacity()) return false;
    stream.ReadBuffer(data.data() + have, n);
    have += n;
    const uint8_t* const last = data.data() + have - 1;
    for (const uint8_t* p = data.data() + from; p < last; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, size_t(last - p)));
      if (!p) break;
      if (p[1] == 0xD9) {
        data.SetSize(p - data.data() + 2);
        return true;
      }
    }
    from = have - 1;
  }
  data.SetSize(have);
  return have > 0;
}

// The lower rows' part of a decode, on another thread, where the picture is
// large, a core is free for it and its rows come straight from the library
// (3 channels into a 24-bit buffer in memory, all rows, one scan, no
// profile, no tables from elsewhere); null otherwise.
std::unique_ptr<TSplitPart> PlanSplit(TReadArgs& a, const jpeg_decompress_struct& ci, bool plainRows, int32_t maxLines,
                                      int32_t running) {
  const int32_t w = int32_t(ci.output_width), h = int32_t(ci.output_height);
  const int64_t minPixels = gSplitMinPixels.load();
  if (!plainRows || minPixels <= 0 || int64_t(w) * h < minPixels || h < 32 || maxLines < h) return nullptr;
  if (a.Params.JpegProgressive || a.Options.TablesStream || IERowBandCount() < 2 * running) return nullptr;
  auto part = std::make_unique<TSplitPart>();
  part->First = std::clamp(int32_t(std::lround(h * kSplitAt)), 1, h - 1);
  part->Width = w;
  part->Height = h;
  part->PixelBytes = size_t(w) * 3;
  part->RowLen = size_t(a.Bitmap.GetRowLen());
  part->SwapRB = ci.jpeg_color_space == JCS_RGB;
  part->JpegColorSpace = ci.jpeg_color_space;
  part->OutColorSpace = ci.out_color_space;
  part->Dct = ci.dct_method;
  part->ScaleNum = ci.scale_num;
  part->ScaleDenom = ci.scale_denom;
  part->CallerAborting = a.Progress.Aborting;
  part->CallerStopping = a.Progress.Stopping;
  for (int32_t y = part->First; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(a.Bitmap.GetScanline(y));
    if (!row) return nullptr;
    part->Rows.push_back(row);
  }
  // The data from its start, read now; the first part's reads go on from
  // where they were.
  const int64_t position = a.Stream.Position();
  try {
    if (!ReadSplitData(a.Stream, a.Soi, position, part->Data)) part.reset();
  } catch (...) {
    part.reset();
  }
  a.Stream.SetPosition(position);
  return part;
}

// Pictures up to this many pixels (2048 x 2048, 16 MB at 32 bits a pixel)
// are made on the header's word; a bigger one needs coded data that could
// fill it. The process's pixel limit, which every reader keeps, is far above:
// a few hundred bytes must not buy the half gigabyte it allows.
constexpr int64_t kJpegPixelsOnHeaderWord = int64_t(1) << 22;

// ---- the steps of a decode ----

// What the file's colour space becomes: the parameters' code and sample count
// and the kind of rows made of it.
struct TColorSpaceRule {
  J_COLOR_SPACE Space;
  int32_t ParamsCode, Samples;
  TOutSpace Out;
};
constexpr TColorSpaceRule kColorSpaceRules[] = {
    {JCS_GRAYSCALE, 1, 1, osGray}, {JCS_RGB, 0, 3, osRGB},   {JCS_YCbCr, 2, 3, osRGB},
    {JCS_CMYK, 3, 4, osCMYK},      {JCS_YCCK, 4, 4, osCMYK},
};

// The tables of a separate stream, then the file's own header; false when the
// decode ends here.
bool ReadHeaders(TReadArgs& a, TJpegDecoder& dec) {
  jpeg_decompress_struct& ci = dec.Cinfo;
  std::atomic<bool>* aborting = a.Progress.Aborting;
  if (IsAborting(a.Progress)) return false;
  if (a.Options.TablesStream && a.Options.TablesStream != &a.Stream && !a.Options.HeaderOnly) {
    JpegSetStreamSource(&ci, a.Options.TablesStream, aborting);
    // A kept decompressor still saves the segments of its last picture's header.
    if (!JpegTryReadHeader(&ci, &dec.Err, false, false, a.Reused)) RaiseJpeg(dec.Err);
  }
  JpegSetStreamSource(&ci, &a.Stream, aborting);
  if (IsAborting(a.Progress)) return false;
  if (!JpegTryReadHeader(&ci, &dec.Err, true, true, false, !a.Options.LoadMetadata) || IsAborting(a.Progress))
    return false;
  if (a.Options.StoredRGB && ci.num_components == 3) ci.jpeg_color_space = JCS_RGB;
  return true;
}

// Fills the parameters from the header and chooses the colour space the
// library is to make.
TOutSpace ChooseColorSpace(TReadArgs& a, jpeg_decompress_struct& ci) {
  TIOParamsVals& P = a.Params;
  P.SetImageCount(1);
  P.BitsPerSample = 8;
  TOutSpace out = osUnknown;
  for (const TColorSpaceRule& rule : kColorSpaceRules) {
    if (rule.Space != ci.jpeg_color_space) continue;
    P.JpegColorSpace = rule.ParamsCode;
    P.SamplesPerPixel = rule.Samples;
    out = rule.Out;
    break;
  }
  if (a.Options.KeepYCbCr) out = osYCbCr;
  if (a.Options.StoredComponents && ci.num_components == 3) {
    // libjpeg converts nothing between two equal unknown colour spaces.
    ci.jpeg_color_space = JCS_UNKNOWN;
    P.SamplesPerPixel = 3;
    out = osStored;
  }
  const bool fileIsRGB = ci.jpeg_color_space == JCS_RGB;
  switch (out) {
    case osGray: ci.out_color_space = JCS_GRAYSCALE; break;
    // The library writes blue, green, red itself for YCbCr data; RGB data
    // passes unconverted in stored order and is swapped here.
    case osRGB: ci.out_color_space = fileIsRGB ? JCS_RGB : JCS_EXT_BGR; break;
    case osYCbCr: ci.out_color_space = JCS_YCbCr; break;
    case osCMYK: ci.out_color_space = JCS_CMYK; break;
    case osUnknown:
    case osStored: ci.out_color_space = JCS_UNKNOWN; break;
  }
  return out;
}

// The DCT method, the resolution and the scale the parameters ask for.
void ApplyDecodeSettings(TIOParamsVals& P, jpeg_decompress_struct& ci) {
  constexpr J_DCT_METHOD kDctMethods[] = {JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT};
  if (P.JpegDCTMethod < std::size(kDctMethods)) ci.dct_method = kDctMethods[P.JpegDCTMethod];

  switch (ci.density_unit) {
    case 0:
    case 1:
      P.SetDpiX(ci.X_density);
      P.SetDpiY(ci.Y_density);
      break;
    case 2:
      P.SetDpiX(int32_t(std::trunc(ci.X_density * 2.54)));
      P.SetDpiY(int32_t(std::trunc(ci.Y_density * 2.54)));
      break;
    default: break;
  }

  P.FreeColorMap();
  P.JpegProgressive = jpeg_has_multiple_scans(&ci) != 0;
  P.FullWidth = int32_t(ci.image_width);
  P.FullHeight = int32_t(ci.image_height);

  // Scale 0 takes the largest reduction that still covers the asked size.
  constexpr int32_t kDenominators[] = {1, 1, 2, 4, 8};
  int32_t denom = 1;
  if (P.JpegScale == 0) {
    if (P.Width > 0 && P.Height > 0) {
      for (int32_t n = 3; n >= 0; --n) {
        if ((P.FullWidth >> n) >= P.Width && (P.FullHeight >> n) >= P.Height) {
          denom = 1 << n;
          break;
        }
      }
    }
  } else if (P.JpegScale < std::size(kDenominators)) {
    denom = kDenominators[P.JpegScale];
  }
  ci.scale_num = 1;
  ci.scale_denom = unsigned(denom);
  P.JpegScaleDenominator = denom;
}

// The gate, before the library sizes its buffers and ours is made: past
// kJpegPixelsOnHeaderWord pixels (or the process's pixel limit, when that is
// lower) the coded data before the end-of-image marker must plausibly fill
// the picture. Below it the header is believed, and a file cut short shows
// the rows it holds.
bool PixelsPlausible(TReadArgs& a, jpeg_decompress_struct& ci) {
  const int64_t pixels = int64_t(ci.image_width) * int64_t(ci.image_height);
  int64_t plausible = pixels;
  if (pixels > std::min(win::ImagePixelLimit(), kJpegPixelsOnHeaderWord)) {
    const int64_t enough = (pixels + JpegPixelsPerDataByte - 1) / JpegPixelsPerDataByte;
    plausible = win::SaturatingProduct(JpegDataBeforeEnd(&ci, a.Stream, enough), JpegPixelsPerDataByte);
  }
  return plausible >= pixels && win::ImagePixelsAllowed(ci.image_width, ci.image_height, plausible);
}

// What one row's read ended in: the row stored, the loop ended (as a decode
// without a split ends), or the decode ends here.
enum TRowStep { kRowStored, kRowStop, kRowLeave };

// Rows from the library into the bitmap, one kind of row per reader.
struct TRowContext {
  TReadArgs& A;
  TJpegDecoder& Dec;
  std::vector<uint8_t>& Scratch;
  int32_t Width;
  bool FileIsRGB;

  bool Read(uint8_t* into, JDIMENSION& got) { return JpegTryReadScanline(&Dec.Cinfo, &Dec.Err, into, &got); }
};
using TRowReader = TRowStep (*)(TRowContext& c, uint8_t* row, JDIMENSION& got);

TRowStep ReadUnknownRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  // No colour model to decode into; a defined row rather than stale memory.
  if (row) std::memset(row, 0, size_t(c.A.Bitmap.GetRowLen()));
  got = 1;
  return kRowStored;
}

TRowStep ReadGrayRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  return c.Read(row, got) ? kRowStored : kRowLeave;
}

TRowStep ReadGrayIntoRGBRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  if (!c.Read(c.Scratch.data(), got)) return kRowLeave;
  for (int32_t x = 0; x < c.Width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = c.Scratch[size_t(x)];
  return kRowStored;
}

TRowStep ReadProfiledRGBRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  if (!c.Read(c.Scratch.data(), got)) return kRowLeave;
  IEConvertColorRowProc(c.Scratch.data(), c.FileIsRGB ? iecrRGB : iecrBGR, row, iecrBGR, c.Width, &c.A.Params);
  return kRowStored;
}

TRowStep ReadRGBRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  if (!c.Read(row, got)) return kRowLeave;
  if (c.FileIsRGB) SwapRedBlue(row, c.Width);
  return kRowStored;
}

TRowStep ReadStoredRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  return c.Read(row, got) ? kRowStored : kRowLeave;
}

TRowStep ReadCMYKRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  if (!c.Read(row, got)) return kRowLeave;
  return IsAborting(c.A.Progress) ? kRowStop : kRowStored;
}

TRowStep ReadCMYKIntoRGBRow(TRowContext& c, uint8_t* row, JDIMENSION& got) {
  if (!c.Read(c.Scratch.data(), got)) return kRowLeave;
  if (IsAborting(c.A.Progress)) return kRowStop;
  if (c.A.Options.InvertCMYK)
    for (size_t i = 0; i < size_t(c.Width) * 4; ++i) c.Scratch[i] = uint8_t(255 - c.Scratch[i]);
  IEConvertColorRowProc(c.Scratch.data(), iecrCMYK, row, iecrBGR, c.Width, &c.A.Params);
  return kRowStored;
}

// The first rule that fits chooses the reader: by the rows the library makes,
// the bitmap's format (ieNoFormat for any) and the colour profile (-1 for
// either way).
struct TRowReaderRule {
  TOutSpace Out;
  TIEPixelFormat Format;
  int8_t Profiled;
  TRowReader Reader;
};
constexpr TRowReaderRule kRowReaderRules[] = {
    {osUnknown, ieNoFormat, -1, ReadUnknownRow},  {osGray, ie8g, -1, ReadGrayRow},
    {osGray, ieNoFormat, -1, ReadGrayIntoRGBRow}, {osRGB, ieNoFormat, 1, ReadProfiledRGBRow},
    {osRGB, ieNoFormat, -1, ReadRGBRow},          {osYCbCr, ieNoFormat, -1, ReadRGBRow},
    {osStored, ieNoFormat, -1, ReadStoredRow},    {osCMYK, ieCMYK, -1, ReadCMYKRow},
    {osCMYK, ieNoFormat, -1, ReadCMYKIntoRGBRow},
};

TRowReader ChooseRowReader(TOutSpace out, TIEPixelFormat format, bool profiled) {
  for (const TRowReaderRule& rule : kRowReaderRules) {
    if (rule.Out != out || (rule.Format != ieNoFormat && rule.Format != format)) continue;
    if (rule.Profiled >= 0 && (rule.Profiled == 1) != profiled) continue;
    return rule.Reader;
  }
  return ReadUnknownRow;
}

// Rows up to a limit, with the progress and the row padding kept.
class TRowLoop {
public:
  // The limit reached, the loop ended before (as a decode without a split
  // ends), or the decode ends here.
  enum TRows { kRowsReached, kRowsStopped, kRowsLeft };

  TRowLoop(TRowContext& context, TRowReader reader, bool unknown, int32_t maxLines)
      : c_(context), reader_(reader), unknown_(unknown), maxLines_(maxLines), undecoded_(context.A.Bitmap, stored_) {}

  TRows Decode(int32_t limit) {
    jpeg_decompress_struct& ci = c_.Dec.Cinfo;
    TReadArgs& a = c_.A;
    while (int32_t(ci.output_scanline) < limit && stored_ < maxLines_) {
      auto* row = static_cast<uint8_t*>(a.Bitmap.GetScanline(stored_));
      JDIMENSION got = 0;
      if (!row && !unknown_) {
        IEAbortWith(a.Progress,
                    IENoBufferText("JPEG", "picture", a.Bitmap, a.Bitmap.GetWidth(), a.Bitmap.GetHeight(),
                                   a.Bitmap.GetPixelFormat()),
                    IENoBufferFailure());
        return kRowsStopped;
      }
      const TRowStep step = reader_(c_, row, got);
      if (step == kRowLeave) return kRowsLeft;
      if (step == kRowStop) return kRowsStopped;
      if (row && got > 0) undecoded_.ClearPadding(row);
      stored_ += int32_t(got);
      a.Progress.val += int32_t(got);
      IEReportProgress(a.Progress, lastReported_);
      if (IsAborting(a.Progress)) return kRowsStopped;
      if (got == 0 && !unknown_) return kRowsStopped;  // the library gave nothing: do not spin
    }
    return int32_t(ci.output_scanline) >= limit && stored_ < maxLines_ ? kRowsReached : kRowsStopped;
  }

  // The rows a finished second part stored.
  void TakeRows(int32_t through) {
    stored_ = through;
    c_.A.Progress.val = through;
    IEReportProgress(c_.A.Progress, lastReported_);
  }
  int32_t Stored() const { return stored_; }

private:
  TRowContext& c_;
  TRowReader reader_;
  bool unknown_;
  int32_t maxLines_;
  int32_t lastReported_ = -1;
  int32_t stored_ = 0;
  const TUndecodedRows undecoded_;
};

// Counts the decodes under way, which the split weighs.
struct TRunningDecode {
  TRunningDecode() { gDecodesRunning.fetch_add(1); }
  ~TRunningDecode() { gDecodesRunning.fetch_sub(1); }
  TRunningDecode(const TRunningDecode&) = delete;
  TRunningDecode& operator=(const TRunningDecode&) = delete;
};

// The rows, with the lower ones on a second thread where that pays.
int32_t DecodeRows(TReadArgs& a, TJpegDecoder& dec, TRowLoop& loop, bool plainRows, int32_t maxLines) {
  jpeg_decompress_struct& ci = dec.Cinfo;
  const int32_t outH = int32_t(ci.output_height);
  const TRunningDecode running;
  TSplitRun split;
  // The split is weighed a few rows in, once decodes started together (a
  // stereo pair's two pictures) all count as running.
  TRowLoop::TRows rows = loop.Decode(std::min(outH, std::max(16, outH / 20)));
  if (rows == TRowLoop::kRowsLeft) return loop.Stored();
  int32_t limit = outH;
  if (rows == TRowLoop::kRowsReached && int32_t(ci.output_scanline) < outH) {
    if (std::unique_ptr<TSplitPart> part = PlanSplit(a, ci, plainRows, maxLines, gDecodesRunning.load())) {
      const int32_t first = part->First;
      if (int32_t(ci.output_scanline) < first && split.Start(std::move(part), IERowBandCount() / 2)) limit = first;
    }
    rows = loop.Decode(limit);
    if (rows == TRowLoop::kRowsLeft) return loop.Stored();
  }
  if (rows == TRowLoop::kRowsReached && split.Running()) {
    // The second part's rows stand when neither part met a fault; the first
    // decompressor then only passes over them to the end of the data, which
    // it checks as ever. Otherwise it decodes them itself, as without a split.
    const bool clean = split.JoinClean() && dec.Err.pub.num_warnings == 0 && !IsAborting(a.Progress) &&
                       loop.Stored() == limit && int32_t(ci.output_scanline) == limit;
    if (clean && JpegTrySkip(&ci, &dec.Err, JDIMENSION(outH - limit)) && int32_t(ci.output_scanline) == outH) {
      loop.TakeRows(outH);
    } else if (!IsAborting(a.Progress) && loop.Decode(outH) == TRowLoop::kRowsLeft) {
      return loop.Stored();
    }
  }
  if (loop.Stored() < maxLines) SetAborting(a.Progress, dec, "JPEG: the data ends before the last row");
  return loop.Stored();
}

// Steps up to and including the rows; returns the rows stored. Leaves early
// (with Aborting set where the failure calls for it) by returning.
int32_t DecodeBody(TReadArgs& a, TJpegDecoder& dec, bool iccPath, bool& started) {
  jpeg_decompress_struct& ci = dec.Cinfo;
  TIOParamsVals& P = a.Params;
  if (!ReadHeaders(a, dec)) return 0;
  if (a.Reused && HoldsMarkedQuantTable(ci)) {
    a.StaleTables = true;
    return 0;
  }
  if (a.Reused) dec.ParkMarkedHuffmanTables();
  const TOutSpace out = ChooseColorSpace(a, ci);
  ApplyDecodeSettings(P, ci);
  if (a.Options.HeaderOnly) {
    P.Width = P.FullWidth;
    P.Height = P.FullHeight;
    return 0;
  }
  if (!PixelsPlausible(a, ci)) {
    SetAborting(a.Progress, "JPEG: the header claims more pixels than the file can hold");
    return 0;
  }
  if (!JpegTryStart(&ci, &dec.Err)) return 0;
  started = true;
  if (IsAborting(a.Progress)) return 0;
  const int32_t outW = int32_t(ci.output_width);
  const int32_t outH = int32_t(ci.output_height);
  P.Width = outW;
  P.Height = outH;
  std::vector<uint8_t> scratch(size_t(outW) * 4);

  TIEPixelFormat format = ie24RGB;
  if (a.Options.NativePixelFormat) {
    switch (out) {
      case osGray: format = ie8g; break;
      case osCMYK: format = ieCMYK; break;
      case osUnknown: format = ieNoFormat; break;
      default: break;
    }
  }
  if (format == ieNoFormat && a.NewBitmap) a.Bitmap.FreeImage(true);
  if (format != ieNoFormat && !a.Bitmap.AllocateForOverwrite(outW, outH, format)) {
    IEAbortWith(a.Progress, IENoBufferText("JPEG", "picture", a.Bitmap, outW, outH, format), IENoBufferFailure());
    return 0;
  }
  a.BitmapMade = true;
  const TIEPixelFormat bitmapFormat = a.Bitmap.GetPixelFormat();
  const int32_t maxLines = a.Options.MaxLines < 0 ? a.Bitmap.GetHeight() : a.Options.MaxLines;
  a.Progress.per1 = outH > 0 ? 100.0 / outH : 0.0;
  a.Progress.val = 0;

  TRowContext context{a, dec, scratch, outW, ci.jpeg_color_space == JCS_RGB};
  TRowLoop loop(context, ChooseRowReader(out, bitmapFormat, iccPath), out == osUnknown, maxLines);
  // Rows that stay where they are: a file-backed buffer maps them in turn.
  const bool plainRows =
      (out == osRGB || out == osYCbCr) && !iccPath && bitmapFormat == ie24RGB && a.Bitmap.Location() != ieFile;
  return DecodeRows(a, dec, loop, plainRows, maxLines);
}

void LoadMetadataFromMarkers(TReadArgs& a) {
  TIOParamsVals& P = a.Params;
  TIEMarkerList& markers = P.JpegMarkers;
  for (int32_t i = 0; i < markers.GetCount(); ++i) {
    if (markers.GetMarkerType(i) != JPEG_APP0 + 13) continue;
    if (P.IPTCInfoList.LoadFromBuffer(markers.GetMarkerData(i), markers.GetMarkerLength(i))) break;
  }
  const int32_t dpiX = P.DpiX(), dpiY = P.DpiY();
  for (int32_t i = 0; i < markers.GetCount(); ++i) {
    if (markers.GetMarkerType(i) != JPEG_APP0 + 1) continue;
    if (IELoadEXIFFromAPP1(markers.GetMarkerData(i), markers.GetMarkerLength(i), P) == 0) continue;
    // Without a real JFIF density the EXIF resolution decides; a file that
    // gives none keeps what the JFIF segment said.
    // The EXIF reader already gives the resolution per inch (a centimetre
    // unit is converted there), so it is not converted a second time here.
    if (dpiX == 1 && dpiY == 1 && P.ExifXResolution > 0 && P.ExifYResolution > 0) {
      const int32_t x = int32_t(std::trunc(P.ExifXResolution));
      const int32_t y = int32_t(std::trunc(P.ExifYResolution));
      P.SetDpiX(x);
      P.SetDpiY(y);
    } else {
      P.SetDpiX(dpiX);
      P.SetDpiY(dpiY);
    }
    if (P.JpegApplyExifOrientation) {
      IEApplyExifOrientation(a.Bitmap, P.ExifOrientation());
      P.SetExifOrientation(1);
    }
    break;
  }
  for (int32_t i = 0; i < markers.GetCount(); ++i) {
    if (markers.GetMarkerType(i) != JPEG_APP0 + 1) continue;
    if (!IEGetXMPPacket(markers.GetMarkerData(i), markers.GetMarkerLength(i))) continue;
    IELoadXMPFromAPP1(markers.GetMarkerData(i), markers.GetMarkerLength(i), P);
    break;
  }
}

// Everything after the rows; runs on every way out of the decode.
void Complete(TReadArgs& a, TJpegDecoder& dec, bool iccPath, bool started, bool allRowsRead) {
  TIOParamsVals& P = a.Params;
  if (dec.Created) {
    P.JpegMarkers.Clear();
    bool skippedJfif = false;
    for (jpeg_saved_marker_ptr m = dec.Cinfo.marker_list; m; m = m->next) {
      if (m->marker == JPEG_APP0 && !skippedJfif) {
        skippedJfif = true;
        continue;
      }
      P.JpegMarkers.AddMarker(m->marker, m->data, int32_t(m->data_length));
    }
  }
  if (a.Options.ApplyICC && iccPath && P.InputICCProfile() && P.InputICCProfile()->IsTransformReady()) {
    P.InputICCProfile()->FreeTransform();
    for (int32_t i = P.JpegMarkers.GetCount() - 1; i >= 0; --i)
      if (P.JpegMarkers.GetMarkerType(i) == JPEG_APP0 + 2) P.JpegMarkers.DeleteMarker(i);
  }
  // A decode stopped early on purpose (fewer lines asked for) is not an error,
  // so the library is not asked to finish what it was not given.
  if (started && !IsAborting(a.Progress) && !a.Options.HeaderOnly && allRowsRead) {
    dec.Err.Aborting = nullptr;
    JpegTryFinish(&dec.Cinfo, &dec.Err);
  }
  const long warnings = dec.Created ? dec.Err.pub.num_warnings : 0;
  dec.Destroy();
  if (warnings > 0) {
    const TIEJpegErrorMgr& err = dec.Err;
    P.JpegWarningCount = int32_t(std::min<long>(warnings, INT32_MAX));
    auto ourCode = [](int libraryCode) {
      const int32_t index = JpegMessageIndex(libraryCode);
      return index >= 0 ? index : 1000 + libraryCode;
    };
    P.JpegFirstWarningCode = ourCode(err.FirstWarningCode);
    P.JpegLastWarningCode = ourCode(err.LastWarningCode);
    P.JpegFirstWarningText = JpegKeptText(err.FirstWarningText, err.FirstWarningCode);
    P.JpegLastWarningText = JpegKeptText(err.LastWarningText, err.LastWarningCode);
    P.JpegDamageWarningCount = int32_t(std::min<long>(err.DamageWarnings, INT32_MAX));
    if (err.DamageWarnings > 0) P.JpegFirstDamageText = JpegKeptText(err.FirstDamageText, err.FirstDamageCode);
  }
  if (!dec.Keep) JpegFreeStreamSource(&dec.Cinfo);
  if (a.Options.LoadMetadata) LoadMetadataFromMarkers(a);
}

int32_t ReadJpegStreamImpl(TReadArgs& a, TJpegDecoder& dec) {
  TIOParamsVals& P = a.Params;
  JpegClearWarnings(P);
  const int64_t soi = JpegFindSOI(a.Stream, true);
  if (soi < 0) {
    SetAborting(a.Progress, "JPEG: no start of image in the data");
    return 0;
  }
  a.Stream.SetPosition(soi);
  a.Soi = soi;
  if (a.Options.ReadICC) ReadJpegICCProfile(a.Stream, P);
  const bool iccPath = P.InputICCProfile() != nullptr && IEColorManagement;

  JpegInitErrorMgr(dec.Err, a.Progress.Aborting);
  dec.Cinfo.err = &dec.Err.pub;
  a.Reused = dec.Created;
  if (a.Reused) MarkTables(dec.Cinfo);
  if (!a.Reused && !JpegTryCreate(&dec.Cinfo, &dec.Err)) {
    SetAborting(a.Progress, "JPEG: the decoder could not be made");
    return 0;
  }
  dec.Created = true;
  JpegWatchWork(&dec.Cinfo, a.Progress.Stopping);
  if (a.Options.Purse) JpegWatchPurse(&dec.Cinfo, a.Options.Purse, a.Options.Place, soi);

  bool started = false;
  int32_t stored = 0;
  try {
    stored = DecodeBody(a, dec, iccPath, started);
  } catch (const EIEJpegException&) {
    Complete(a, dec, iccPath, started, false);
    throw;
  } catch (const std::bad_alloc&) {
    Complete(a, dec, iccPath, started, false);
    throw;
  } catch (const Exception& e) {
    // A failure of our own while decoding ends the read like a library error.
    SetAborting(a.Progress, e.Message());
  }
  // Left to the caller, which reads the picture again on a new decompressor.
  if (a.StaleTables) return 0;
  // A stop is the caller's: its reason is the caller's to give.
  if (dec.Err.FailCode != 0 && dec.Err.FailCode != kJpegStoppedCode) SetAborting(a.Progress, dec, "");
  const bool allRowsRead = started && dec.Cinfo.output_scanline >= dec.Cinfo.output_height;
  Complete(a, dec, iccPath, started, allRowsRead);
  return a.Options.HeaderOnly ? 0 : stored;
}

// A flag of the read's own for a record that brings none (the reader needs
// one: it never dereferences null), taken out again when the read ends.
class TLocalAborting {
public:
  explicit TLocalAborting(TIEProgressRecord& progress) : progress_(progress) {
    if (!progress_.Aborting) progress_.Aborting = &local_;
  }
  ~TLocalAborting() {
    if (progress_.Aborting == &local_) progress_.Aborting = nullptr;
  }
  TLocalAborting(const TLocalAborting&) = delete;
  TLocalAborting& operator=(const TLocalAborting&) = delete;

private:
  TIEProgressRecord& progress_;
  std::atomic<bool> local_{false};
};

}  // namespace

int32_t ReadJpegStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                       const TJpegReadOptions& Options) {
  // The thumbnail read: the header pass fills the EXIF block and its
  // thumbnail; when there is one it is the result.
  const TLocalAborting localAborting(Progress);
  const int64_t start = Stream.Position();
  if (Params.JpegLoadExifThumbnail) {
    if (Params.ExifThumbnail) Params.ExifThumbnail->FreeImage(true);
    Params.SetLoadThumbnail(false);
    const int32_t width = Params.Width, height = Params.Height;
    TJpegReadOptions header = Options;
    header.HeaderOnly = true;
    header.LoadMetadata = true;
    header.ReadICC = false;
    header.MaxLines = -1;
    header.NativePixelFormat = Params.NativePixelFormat;
    ReadJpegStream(Stream, Bitmap, Params, Progress, header);
    // The data's own start, not the stream's: the picture may sit inside a
    // longer stream (the second picture of a stereo file).
    Stream.SetPosition(start);
    Params.SetLoadThumbnail(true);
    if (Params.ExifThumbnail && !Params.ExifThumbnail->IsEmpty()) {
      Bitmap.Assign(Params.ExifThumbnail.get());
      return 0;
    }
    Stream.SetPosition(start);
    Params.Width = width;
    Params.Height = height;
  }
  TReadArgs args{Stream, Bitmap, Params, Progress, Options};
  TJpegDecoder dec;
  return ReadJpegStreamImpl(args, dec);
}

namespace {
// About 18 KB of tables.
constexpr int32_t kMaxReplacedTables = 64;
}  // namespace

struct TJpegStreamDecoder::TKept {
  TJpegDecoder Dec;
  // Back to no decompressor: the next picture makes a new one.
  void Drop() {
    Dec.Keep = false;
    Dec.Destroy();
    JpegFreeStreamSource(&Dec.Cinfo);
    Dec.Keep = true;
  }
};

TJpegStreamDecoder::TJpegStreamDecoder() : kept_(std::make_unique<TKept>()) { kept_->Dec.Keep = true; }

TJpegStreamDecoder::~TJpegStreamDecoder() = default;

int32_t TJpegStreamDecoder::Read(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                                 const TJpegReadOptions& Options) {
  // The thumbnail read's two passes, as ReadJpegStream makes them.
  if (Params.JpegLoadExifThumbnail) {
    Bitmap.FreeImage(true);
    return ReadJpegStream(Stream, Bitmap, Params, Progress, Options);
  }
  const TLocalAborting localAborting(Progress);
  const int64_t start = Stream.Position();
  const int64_t tablesStart = Options.TablesStream ? Options.TablesStream->Position() : 0;
  TReadArgs args{Stream, Bitmap, Params, Progress, Options}, again{Stream, Bitmap, Params, Progress, Options};
  args.NewBitmap = again.NewBitmap = true;
  TReadArgs* read = &args;
  int32_t rows = 0;
  try {
    rows = ReadJpegStreamImpl(args, kept_->Dec);
    if (args.StaleTables) {
      kept_->Drop();
      Stream.SetPosition(start);
      if (Options.TablesStream) Options.TablesStream->SetPosition(tablesStart);
      read = &again;
      rows = ReadJpegStreamImpl(again, kept_->Dec);
    }
  } catch (...) {
    // Whatever state the library was left in, the next picture starts anew.
    kept_->Drop();
    if (!read->BitmapMade) Bitmap.FreeImage(true);
    throw;
  }
  kept_->Dec.PutBackParkedTables();
  // Each table made in place of a parked one stays in the decompressor's
  // memory until it is destroyed.
  if (kept_->Dec.Replaced > kMaxReplacedTables) kept_->Drop();
  if (!read->BitmapMade && !Bitmap.IsEmpty()) Bitmap.FreeImage(true);
  return rows;
}

void JpegClearWarnings(TIOParamsVals& params) {
  params.JpegWarningCount = 0;
  params.JpegFirstWarningCode = 0;
  params.JpegLastWarningCode = 0;
  params.JpegFirstWarningText.clear();
  params.JpegLastWarningText.clear();
  params.JpegDamageWarningCount = 0;
  params.JpegFirstDamageText.clear();
}

void JpegAddWarnings(TIOParamsVals& into, const TIOParamsVals& from) {
  if (from.JpegWarningCount <= 0) return;
  auto add = [](int32_t a, int32_t b) { return int32_t(std::min<int64_t>(int64_t(a) + b, INT32_MAX)); };
  if (into.JpegWarningCount <= 0) {
    into.JpegFirstWarningCode = from.JpegFirstWarningCode;
    into.JpegFirstWarningText = from.JpegFirstWarningText;
  }
  if (into.JpegDamageWarningCount <= 0 && from.JpegDamageWarningCount > 0)
    into.JpegFirstDamageText = from.JpegFirstDamageText;
  into.JpegWarningCount = add(into.JpegWarningCount, from.JpegWarningCount);
  into.JpegDamageWarningCount = add(into.JpegDamageWarningCount, from.JpegDamageWarningCount);
  into.JpegLastWarningCode = from.JpegLastWarningCode;
  into.JpegLastWarningText = from.JpegLastWarningText;
}

void IESetJpegSplitMinPixels(int64_t pixels) { gSplitMinPixels.store(pixels); }

void IEPrepareJpegSplitHelpers(int32_t count) {
  TSplitHelpers::Instance().Prepare(std::min(count, IERowBandCount() / 2));
}

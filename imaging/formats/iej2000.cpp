// JPEG 2000 (ISO/IEC 15444-1 annex A for the code stream, annex I for the JP2
// boxes) through OpenJPEG. How this unit uses the library:
//
// - OpenJPEG is loaded by the first read or write (platform/rtl/dynlib.h):
//   every call goes through the table below. Without the library a read or
//   write aborts as for a file the library refuses; the signature tests need
//   none of it.
// - JP2 or bare code stream is chosen by the signature tests below (a JP2
//   signature box, or SOC followed by SIZ); nothing else is handed to OpenJPEG.
// - OpenJPEG reads and writes through callbacks over our TStream (read, skip,
//   seek); no temporary file is made. Offsets count from the position where
//   the call started. Callbacks never let an exception reach the library.
// - The header's size passes the allocation gate (platform/gdi/imagegate.h)
//   before anything is decoded: a tile can be the whole picture. Before
//   OpenJPEG sees the header, what it will set up and work through is
//   weighed (j2kweigh.h, which says what that promises), walking the code
//   stream as a decoder does (j2kstream.h).
// - The tiles are decoded one at a time (opj_read_tile_header,
//   opj_decode_tile_data), so that the caller's flag stops the decoding
//   between tiles; each tile's samples go at once into 8-bit planes of the
//   channels read. OpenJPEG applies no JP2 box to a tile: the colour boxes
//   are read here, before the decoding.
// - Colour: a JP2's grey, sRGB and sYCC colour spaces are read as such; a
//   code stream carries none, so 1 or 2 channels read as grey and 3 or 4 as
//   RGB. Three channels whose first is whole and whose others are 4:2:0 or
//   4:2:2 read as sYCC, as opj_decompress reads them, in a JP2 too unless its
//   colour box says another space than sRGB. sYCC is converted only where
//   the tool converts it (4:2:0, 4:2:2, 4:4:4); other subsamplings read as
//   stored, each component widened to the picture. CMYK, e-sYCC, or more
//   than 4 channels abort. A JP2 palette mapped to a component (pclr, cmap)
//   gives its columns as the channels. A colour box that follows the JP2
//   header box, before the code stream, counts as one in it, as OpenJPEG
//   reads it.
// - Channels are taken by their channel definitions (cdef): each colour by
//   its association, opacity by its type; the others in order. Opacity, or
//   without a definition the channel past the colours (grey and alpha,
//   RGBA), becomes the alpha channel.
// - Each component keeps its own precision, steps and offset. An image
//   sample that its component does not cover reads 0, as OpenJPEG's own
//   upsampling gives it; nothing outside a component's buffer is ever read.
//   A sample of precision p keeps its top 8 bits: (value shl (32 - p)) shr
//   24 on 32 bits; a signed one is first lifted by 2^(p - 1), as OpenJPEG's
//   tools write it (its lowest value black). Precisions outside 1..32 abort.
//   ReadJ2000Samples gives a grey picture's samples themselves instead.
// - OpenJPEG's errors are kept (warnings only counted): any error fails the
//   read with OpenJPEG's text. The one it reports and decodes past, a
//   multiple component transform set for fewer than three components, is
//   not shown to it: it reads that flag as 0 (TakeTransformFlag). So does a decode from which no code-block
//   reached the picture (see SomethingDecoded); absent tiles of a stream
//   OpenJPEG reads without error stay as it leaves them.
// - sYCC goes through single-precision tables that IEJ2000Initialize builds;
//   IEJ2000Finalize has nothing of OpenJPEG to release and empties them.
// - Progress over the tiles and then the output rows; the abort flag while
//   the header is weighed, on each side of OpenJPEG's reading of it, and
//   after each tile and each row. A picture of one tile is decoded in one
//   call: OpenJPEG's decoding of bands of it took 1.4 to 2.9 times as long.
// - The writer builds the option text first ("rate=0.5 prg=rlcp") and reads
//   OpenJPEG's parameters from it. The rate is the fraction of the
//   uncompressed size (compression ratio 1 / rate); 1 or more is lossless, the
//   reversible 5/3 wavelet and colour transform. Grey pixels come from the
//   library's luminance weights, ie1g as one 1-bit component, alpha (unless
//   marked fully opaque) as one more component marked as opacity, which
//   OpenJPEG's JP2 writer records in a channel definition box. OpenJPEG
//   sizes its output buffer for compressible samples: a bilevel picture it
//   cannot hold at one bit is encoded again at 8 bits, each encoding into
//   memory first.
#include "imaging/formats/iej2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/ieglobals.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/j2kstream.h"
#include "imaging/formats/j2kweigh.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/dynlib.h"
#include "platform/rtl/sysutils.h"

using namespace iej2000;

namespace {

constexpr uint32_t kJP2SignatureLength = 12;
constexpr uint32_t kJP2SignatureType = 0x6A502020;
constexpr uint32_t kJP2SignatureContent = 0x0D0A870A;
constexpr uint32_t kSOCandSIZ = 0xFF4FFF51;
// OpenJPEG's read buffer; the whole stream goes through it.
constexpr OPJ_SIZE_T kStreamBuffer = 1 << 16;
TIEJ2000YCbCrTables gTables;

bool PeekWords(TStream& stream, uint8_t* bytes, int32_t count) {
  return IEProbeStream(stream, [&](TStream& s) { return s.Read(bytes, count) == count; });
}

// ---- OpenJPEG, loaded by the first JPEG 2000 file read or written

// Every OpenJPEG function called here.
#define DX_OPJ_CALLS(X)                                                                                  \
  X(opj_create_decompress) X(opj_set_default_decoder_parameters) X(opj_setup_decoder) X(opj_read_header) \
  X(opj_decode) X(opj_read_tile_header) X(opj_decode_tile_data) X(opj_end_decompress)                   \
  X(opj_create_compress) X(opj_set_default_encoder_parameters)                                           \
  X(opj_setup_encoder) X(opj_start_compress) X(opj_encode) X(opj_end_compress) X(opj_destroy_codec)      \
  X(opj_set_info_handler) X(opj_set_warning_handler) X(opj_set_error_handler) X(opj_image_create)        \
  X(opj_image_destroy) X(opj_stream_create) X(opj_stream_destroy) X(opj_stream_set_user_data)            \
  X(opj_stream_set_user_data_length) X(opj_stream_set_read_function) X(opj_stream_set_write_function)    \
  X(opj_stream_set_skip_function) X(opj_stream_set_seek_function)

struct TOpjCalls {
  DX_OPJ_CALLS(DX_DYNLIB_SLOT)
};

rtl::TDynLibOnce<TOpjCalls> opjLibrary;

DX_DYNLIB_LOADER(LoadOpj, TOpjCalls, DX_OPJ_CALLS)

// Null when the library did not load.
const TOpjCalls* Loaded() {
  return opjLibrary.Get([](TOpjCalls& t) { return LoadOpj(t, IEJ2000LibraryName()); });
}
// Only reached after Run or WriteJ2000 found the library loaded.
const TOpjCalls& Opj() { return *Loaded(); }

// ---- OpenJPEG over a TStream

struct TOpjStreamUser {
  TStream* Stream = nullptr;
  int64_t Origin = 0;
  // Bytes, from the origin and in order, that OpenJPEG reads as 0 whatever
  // the stream holds.
  std::vector<int64_t> Cleared;
};

OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* u = static_cast<TOpjStreamUser*>(user);
  try {
    const int32_t want = int32_t(std::min<OPJ_SIZE_T>(count, std::numeric_limits<int32_t>::max()));
    const int64_t at = u->Cleared.empty() ? 0 : u->Stream->Position() - u->Origin;
    const int32_t got = u->Stream->Read(buffer, want);
    auto p = std::lower_bound(u->Cleared.begin(), u->Cleared.end(), at);
    for (; p != u->Cleared.end() && *p < at + got; ++p) static_cast<uint8_t*>(buffer)[*p - at] = 0;
    return got > 0 ? OPJ_SIZE_T(got) : OPJ_SIZE_T(-1);
  } catch (...) {
    return OPJ_SIZE_T(-1);
  }
}

OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* u = static_cast<TOpjStreamUser*>(user);
  try {
    if (count > OPJ_SIZE_T(std::numeric_limits<int32_t>::max())) return OPJ_SIZE_T(-1);
    u->Stream->WriteBuffer(buffer, int64_t(count));
    return count;
  } catch (...) {
    return OPJ_SIZE_T(-1);
  }
}

// Reading: a skip past the end stops at the end (the next read fails).
OPJ_OFF_T SkipReadFn(OPJ_OFF_T count, void* user) {
  auto* u = static_cast<TOpjStreamUser*>(user);
  try {
    const int64_t pos = u->Stream->Position();
    const int64_t target = std::min<int64_t>(u->Stream->Size(), pos + std::max<OPJ_OFF_T>(count, -pos));
    u->Stream->SetPosition(target);
    return target - pos;
  } catch (...) {
    return -1;
  }
}

OPJ_BOOL SeekReadFn(OPJ_OFF_T pos, void* user) {
  auto* u = static_cast<TOpjStreamUser*>(user);
  try {
    if (pos < 0 || pos > u->Stream->Size() - u->Origin) return OPJ_FALSE;
    u->Stream->SetPosition(u->Origin + pos);
    return OPJ_TRUE;
  } catch (...) {
    return OPJ_FALSE;
  }
}

// Writing: the JP2 writer skips a box header and comes back for it; a move
// past the end writes zeros, so that streams that cannot seek past their end
// work too.
bool MoveWritePosition(TOpjStreamUser& u, int64_t target) {
  if (target < u.Origin) return false;
  const int64_t end = u.Stream->Size();
  if (target <= end) {
    u.Stream->SetPosition(target);
  } else {
    u.Stream->SetPosition(end);
    const std::vector<uint8_t> zeros(size_t(target - end), 0);
    u.Stream->WriteBuffer(zeros.data(), int64_t(zeros.size()));
  }
  return true;
}

OPJ_OFF_T SkipWriteFn(OPJ_OFF_T count, void* user) {
  auto* u = static_cast<TOpjStreamUser*>(user);
  try {
    return MoveWritePosition(*u, u->Stream->Position() + count) ? count : -1;
  } catch (...) {
    return -1;
  }
}

OPJ_BOOL SeekWriteFn(OPJ_OFF_T pos, void* user) {
  auto* u = static_cast<TOpjStreamUser*>(user);
  try {
    return pos >= 0 && MoveWritePosition(*u, u->Origin + pos) ? OPJ_TRUE : OPJ_FALSE;
  } catch (...) {
    return OPJ_FALSE;
  }
}

// What OpenJPEG says during one call: its errors kept as text for the abort
// message (a few, each cut short: a broken stream can repeat one for every
// code-block), its warnings only counted, its information dropped.
struct TOpjMessages {
  static constexpr int32_t kKeptErrors = 4;
  static constexpr size_t kKeptLength = 160;
  std::string Errors;
  int32_t ErrorCount = 0;
  int32_t WarningCount = 0;
  // The first error, the cause (those after it follow from it), was
  // memory that OpenJPEG could not have.
  bool OutOfMemory = false;
};

// OpenJPEG 2.5.0's words when an allocation of its own fails (j2k.c, jp2.c,
// tcd.c, t1.c, t2.c), and nothing else. A tile's data that could not be had
// is "Size of tile data exceeds system limits", which it also says of a tile
// past what a size_t holds: too large either way. "Cannot decode tile,
// memory error" follows any failed set-up of a tile, but comes first only
// after one that said nothing, which is always an allocation.
bool OpjOutOfMemory(std::string_view text) {
  static constexpr std::string_view kWords[] = {"Not enough memory",
                                                "Cannot allocate",
                                                "cannot allocate",
                                                "Error allocating",
                                                "Failed to allocate",
                                                "Unexpected OOM",
                                                "Memory allocation failure",
                                                "Cannot decode tile, memory error",
                                                "Size of tile data exceeds system limits",
                                                "Unable to set t1 handle as TLS"};
  return std::any_of(std::begin(kWords), std::end(kWords),
                     [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// Called from inside OpenJPEG, which no exception may cross: OpenJPEG says
// most when memory runs out, and a text that cannot be kept is dropped.
void ErrorHandler(const char* text, void* user) {
  auto* m = static_cast<TOpjMessages*>(user);
  m->ErrorCount = std::min(m->ErrorCount, TOpjMessages::kKeptErrors) + 1;
  if (m->ErrorCount > TOpjMessages::kKeptErrors || !text) return;
  std::string_view t(text, strnlen(text, TOpjMessages::kKeptLength));
  if (m->ErrorCount == 1) m->OutOfMemory = OpjOutOfMemory(t);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  if (t.empty() || m->Errors.find(t) != std::string::npos) return;
  try {
    m->Errors.reserve(m->Errors.size() + 2 + t.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!m->Errors.empty()) m->Errors += "; ";
  m->Errors += t;
}
void WarningHandler(const char*, void* user) {
  auto* m = static_cast<TOpjMessages*>(user);
  if (m->WarningCount < std::numeric_limits<int32_t>::max()) ++m->WarningCount;
}
void QuietHandler(const char*, void*) {}

struct TCodecDeleter {
  void operator()(opj_codec_t* c) const { Opj().opj_destroy_codec(c); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* s) const { Opj().opj_stream_destroy(s); }
};
struct TImageDeleter {
  void operator()(opj_image_t* i) const { Opj().opj_image_destroy(i); }
};
using TCodecPtr = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TOpjStreamPtr = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TImagePtr = std::unique_ptr<opj_image_t, TImageDeleter>;

// The messages must outlive the codec.
TCodecPtr Codec(opj_codec_t* codec, TOpjMessages& messages) {
  if (codec) {
    Opj().opj_set_info_handler(codec, &QuietHandler, nullptr);
    Opj().opj_set_warning_handler(codec, &WarningHandler, &messages);
    Opj().opj_set_error_handler(codec, &ErrorHandler, &messages);
  }
  return TCodecPtr(codec);
}

TOpjStreamPtr OpenStream(TOpjStreamUser& user, bool input) {
  opj_stream_t* s = Opj().opj_stream_create(kStreamBuffer, input ? OPJ_TRUE : OPJ_FALSE);
  if (!s) return nullptr;
  Opj().opj_stream_set_user_data(s, &user, nullptr);
  if (input) {
    Opj().opj_stream_set_user_data_length(s, OPJ_UINT64(std::max<int64_t>(0, user.Stream->Size() - user.Origin)));
    Opj().opj_stream_set_read_function(s, &ReadFn);
    Opj().opj_stream_set_skip_function(s, &SkipReadFn);
    Opj().opj_stream_set_seek_function(s, &SeekReadFn);
  } else {
    Opj().opj_stream_set_write_function(s, &WriteFn);
    Opj().opj_stream_set_skip_function(s, &SkipWriteFn);
    Opj().opj_stream_set_seek_function(s, &SeekWriteFn);
  }
  return TOpjStreamPtr(s);
}

// ---- reading

enum TJ2000Colour { jcGrey, jcRGB, jcYCbCr };

// A sample of precision p (1 to 32) as its top 8 bits: (value shl (32 - p))
// shr 24 on 32 bits.
uint8_t Top8(int64_t v, uint32_t prec) { return uint8_t(uint32_t(uint64_t(uint32_t(v)) << (32 - prec)) >> 24); }
// A sample as a 16-bit value: itself up to 16 bits (a signed one in two's
// complement), its top 16 bits past that.
uint16_t Wide16(int64_t v, uint32_t prec) {
  return prec <= 16 ? uint16_t(v) : uint16_t(uint32_t(uint64_t(uint32_t(v)) << (32 - prec)) >> 16);
}

// A channel's samples, on its component's grid: a plane of our own (8 bits,
// or 16 for the samples as coded), or OpenJPEG's component as decoded, of
// the channel's precision, with what is added to each before it is scaled.
struct TChannelSamples {
  const uint8_t* bytes = nullptr;
  const uint16_t* wide = nullptr;
  const OPJ_INT32* words = nullptr;
  uint32_t prec = 8;
  int64_t offset = 0;
};

// A channel as the row loop reads it: the sample index of every image column
// (-1 where the component does not cover it).
struct TPlaneReader {
  TChannelSamples samples;
  std::vector<int32_t> column;
  int64_t w = 0, h = 0;
  int32_t dy = 1, top = 0;

  void Prepare(const opj_image_t& image, const opj_image_comp_t& c, const TChannelSamples& s, int32_t width) {
    samples = s;
    w = c.w;
    h = c.h;
    dy = int32_t(c.dy);
    // The component's first sample, in image rows and columns.
    top = int32_t(int64_t(c.y0) * c.dy - image.y0);
    const int64_t left = int64_t(c.x0) * c.dx - image.x0;
    column.resize(size_t(width));
    for (int32_t x = 0; x < width; ++x) {
      const int64_t d = x - left;
      const int64_t i = d < 0 ? -1 : d / c.dx;
      column[size_t(x)] = i < w ? int32_t(i) : -1;
    }
  }
  // Where the row's samples start, or -1 where the component does not cover the row.
  int64_t Row(int32_t y) const {
    const int64_t d = int64_t(y) - top;
    return d < 0 || d / dy >= h ? -1 : d / dy * w;
  }
  uint8_t Sample(int64_t row, int32_t x) const {
    const int32_t i = column[size_t(x)];
    if (row < 0 || i < 0) return 0;
    return samples.bytes ? samples.bytes[row + i] : Top8(samples.words[row + i] + samples.offset, samples.prec);
  }
  uint16_t Wide(int64_t row, int32_t x) const {
    const int32_t i = column[size_t(x)];
    if (row < 0 || i < 0) return 0;
    return samples.wide ? samples.wide[row + i] : Wide16(samples.words[row + i], samples.prec);
  }
};

uint8_t Clamp255(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// What a signed sample of the precision (1 to 32) is lifted by: 2^(prec - 1).
int64_t HalfRange(bool isSigned, uint32_t prec) { return isSigned ? int64_t(1) << (prec - 1) : 0; }

// One channel of the picture: a component of the code stream, or a palette
// column applied to one, of the column's precision; what its samples take
// on before they are scaled; and its channel definition, when the JP2 gives
// one (type 0 colour, 1 and 2 opacity; association 1 to 3 the colour it is).
struct TJ2000Channel {
  uint32_t comp = 0;
  int32_t column = -1;
  uint32_t prec = 0;
  // Signed samples are shown as OpenJPEG's tools write them, lifted by half
  // their range: 2^(prec - 1), so that the lowest reads black.
  int64_t offset = 0;
  bool defined = false;
  uint16_t type = 0, association = 0;
};

// Where one tile-component's samples go: a channel's plane at the tile's
// place (8 bits, or 16 of the samples as coded), through the palette column
// when the channel has one.
struct TPlaneTarget {
  uint8_t* origin;
  uint16_t* wide;
  int64_t stride;
  uint32_t prec;
  int64_t offset;
  const uint32_t* palette;
  int64_t rows, columns, column;
};

// One tile-component's samples as OpenJPEG hands them (w x h, of type T,
// wherever they start) into the planes of the channels taken from it; off is
// set once a sample differs from level. A palette index is the sample as it
// is, however signed, as OpenJPEG takes it.
template <class T>
void CopyTileComponent(const uint8_t* bytes, int64_t w, int64_t h, const std::vector<TPlaneTarget>& targets,
                       int64_t level, bool& off) {
  for (int64_t y = 0; y < h; ++y, bytes += w * int64_t(sizeof(T))) {
    auto sample = [bytes](int64_t x) {
      T v;
      std::memcpy(&v, bytes + x * int64_t(sizeof(T)), sizeof(T));
      return int64_t(v);
    };
    for (int64_t x = 0; x < w && !off; ++x) off = sample(x) != level;
    for (const TPlaneTarget& t : targets) {
      if (t.wide) {
        uint16_t* out = t.wide + y * t.stride;
        for (int64_t x = 0; x < w; ++x) out[x] = Wide16(sample(x), t.prec);
        continue;
      }
      uint8_t* out = t.origin + y * t.stride;
      if (!t.palette) {
        for (int64_t x = 0; x < w; ++x) out[x] = Top8(sample(x) + t.offset, t.prec);
      } else {
        for (int64_t x = 0; x < w; ++x)
          out[x] =
              Top8(t.palette[std::clamp<int64_t>(sample(x), 0, t.rows - 1) * t.columns + t.column] + t.offset, t.prec);
      }
    }
  }
}

class TJ2000Reader {
public:
  // asCoded: a grey picture's samples as they are coded (ReadJ2000Samples).
  TJ2000Reader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview, TIECodecProgress& progress,
               bool asCoded = false)
      : stream_(stream), bitmap_(bitmap), params_(params), preview_(preview), progress_(progress), asCoded_(asCoded) {}
  bool Run();
  const std::string& Message() const { return message_; }
  const TIEFailure& Failure() const { return failure_; }

private:
  bool Fail(std::string why) {
    if (message_.empty()) message_ = "JPEG 2000: " + std::move(why);
    return false;
  }
  // The caller's flag, seen before the picture was made: no reason of our own.
  bool Stopped() {
    stopped_ = true;
    return false;
  }
  // A call OpenJPEG refused, or one after which it reported an error: its own words.
  bool OpjFailed(const char* step) {
    // Memory OpenJPEG could not have, in the header as in the tiles, is no
    // damage: the picture, of the size the main header gives, is too large
    // for its samples, 32 bits each, which are what it holds most of.
    if (messages_.OutOfMemory) {
      const int64_t w = int64_t(grid_.x1) - grid_.x0, h = int64_t(grid_.y1) - grid_.y0;
      return TooLarge("decoder's samples of the picture", w, h,
                      win::SaturatingProduct(win::SaturatingProduct(w * 4, h), std::max<uint32_t>(grid_.comps, 1)));
    }
    return Fail(messages_.Errors.empty() ? std::string("OpenJPEG failed ") + step : "OpenJPEG: " + messages_.Errors);
  }
  // A buffer that could not be had: the first reason, of the too-large kind.
  bool TooLarge(std::string_view what, int64_t width, int64_t height, int64_t bytes) {
    if (message_.empty()) {
      message_ = IENoBufferText("JPEG 2000", what, width, height, bytes);
      failure_ = IENoBufferFailure();
    }
    return false;
  }
  bool WeighTheHeader();
  bool Channels();
  bool ChooseComponents();
  bool Decode();
  bool DecodeWhole();
  bool DecodeTile(uint32_t index, const std::vector<uint8_t>& data);
  void MakePlanes(bool paletteOnly);
  TPlaneTarget PlaneTarget(size_t channel, int64_t at);
  bool SomethingDecoded();
  bool WritePixels();

  TStream& stream_;
  TIEBitmap& bitmap_;
  TIOParamsVals& params_;
  bool preview_;
  TIECodecProgress& progress_;
  bool asCoded_;
  // The samples as coded go to an ie8g or ie16g bitmap: a grey picture's one
  // component, read without alpha and without the offset of signed samples.
  bool coded_ = false;
  std::string message_;
  TIEFailure failure_;
  TOpjMessages messages_;
  TOpjStreamUser user_;
  TCodecPtr codec_;
  TOpjStreamPtr opjStream_;
  TImagePtr image_;
  TJ2000PacketLayout grid_;  // the main header's: the image and its tiles
  std::string jp2Fault_;     // what is wrong with the JP2 header's colour boxes
  TJ2000Colour colour_ = jcGrey;
  std::vector<TJ2000Channel> channels_;
  std::vector<uint32_t> chosen_;
  int32_t alpha_ = -1;  // the opacity channel, -1 for none
  // Of each channel read, its samples: the planes decoded tile by tile into
  // 8 bits (16 for the samples as coded past 8 bits), the palette's columns
  // applied to a picture decoded whole, or else OpenJPEG's components of it.
  std::vector<std::vector<uint8_t>> planes_;
  std::vector<std::vector<uint16_t>> widePlanes_;
  std::vector<TChannelSamples> samples_;
  TJP2Colour jp2_;
  // Every tile holds every resolution level of every component, whole: only
  // then do OpenJPEG's tile calls give each tile at its full size.
  bool tilesWhole_ = false;
  bool offLevel_ = false;  // a decoded sample differs from its component's zero level
  bool stopped_ = false;   // the caller's flag stopped the decoding
  // The bytes that can code samples: tile data and packed packet headers.
  int64_t codingBytes_ = 0;
  int32_t width_ = 0, height_ = 0;
};

// The picture's channels: the code stream's components, or, where a JP2's
// palette is mapped to them (pclr and cmap), its columns applied to the
// components the mapping names; then the channel definitions (cdef). A
// palette with no mapping applies to nothing, as OpenJPEG takes it.
bool TJ2000Reader::Channels() {
  const opj_image_t& im = *image_;
  for (uint32_t i = 0; i < im.numcomps; ++i) {
    if (im.comps[i].prec < 1 || im.comps[i].prec > 32)
      return Fail("component precision " + std::to_string(im.comps[i].prec));
    if (im.comps[i].dx == 0 || im.comps[i].dy == 0) return Fail("component step 0");
  }
  if (!jp2Fault_.empty()) return Fail(jp2Fault_);
  channels_.clear();
  if (jp2_.bits.empty() || jp2_.mapping.empty()) {
    for (uint32_t i = 0; i < im.numcomps; ++i)
      channels_.push_back({i, -1, im.comps[i].prec, HalfRange(im.comps[i].sgnd != 0, im.comps[i].prec)});
  } else {
    const size_t columns = jp2_.bits.size();
    if (jp2_.mapping.size() != columns)
      return Fail("a component mapping of " + std::to_string(jp2_.mapping.size()) + " channels for a palette of " +
                  std::to_string(columns) + " columns");
    std::vector<bool> mapped(columns);
    for (const TJP2Colour::TMapping& m : jp2_.mapping) {
      if (m.comp >= im.numcomps)
        return Fail("the component mapping names component " + std::to_string(m.comp) + " of " +
                    std::to_string(im.numcomps));
      // OpenJPEG's reading of a component taken as it is beside palette
      // columns is not the mapping's.
      if (m.type != 1) return Fail("a component mapping that takes a component as it is is not read");
      if (m.column >= columns || mapped[m.column])
        return Fail("the component mapping names palette column " + std::to_string(m.column) + " twice or of " +
                    std::to_string(columns));
      mapped[m.column] = true;
      // Bi's high bit: the column's values are signed.
      const uint32_t prec = uint32_t(jp2_.bits[m.column] & 0x7F) + 1u;
      channels_.push_back({m.comp, m.column, prec, HalfRange((jp2_.bits[m.column] & 0x80) != 0, prec)});
    }
  }
  for (const TJP2Colour::TDefinition& d : jp2_.definitions) {
    if (d.channel >= channels_.size())
      return Fail("a channel definition for channel " + std::to_string(d.channel) + " of " +
                  std::to_string(channels_.size()));
    TJ2000Channel& c = channels_[d.channel];
    c.defined = true;
    c.type = d.type;
    c.association = d.association;
  }
  return true;
}

// The colour space: a JP2's grey, sRGB and sYCC as such, none (or a
// profile) by the channel count. The channels by their definitions: each
// colour by its association, opacity by its type; colours left open take
// the first channels left, in order.
bool TJ2000Reader::ChooseComponents() {
  const size_t n = channels_.size();
  if (n == 0 || n > 4) return Fail(std::to_string(n) + " components; 1 to 4 are read");
  colour_ = n <= 2 ? jcGrey : jcRGB;
  switch (jp2_.space) {
    case 16: colour_ = jcRGB; break;
    case 17: colour_ = jcGrey; break;
    case 18: colour_ = jcYCbCr; break;
    case 12: return Fail("the CMYK colour space is not read");
    case 24: return Fail("the e-sYCC colour space is not read");
    default: break;
  }
  const size_t wanted = colour_ == jcGrey ? 1 : 3;
  std::vector<int32_t> slot(wanted, -1);
  alpha_ = -1;
  bool opacity = false;
  for (size_t i = 0; i < n; ++i) {
    const TJ2000Channel& c = channels_[i];
    if (c.defined && (c.type == 1 || c.type == 2)) {
      opacity = true;
      if (alpha_ < 0) alpha_ = int32_t(i);
    } else if (c.defined && c.type == 0 && c.association >= 1 && c.association <= wanted &&
               slot[c.association - 1u] < 0) {
      slot[c.association - 1u] = int32_t(i);
    }
  }
  auto taken = [&](size_t i) { return std::find(slot.begin(), slot.end(), int32_t(i)) != slot.end(); };
  for (int32_t& s : slot)
    for (size_t i = 0; s < 0 && i < n; ++i)
      if (!taken(i) && int32_t(i) != alpha_) s = int32_t(i);
  if (std::find(slot.begin(), slot.end(), -1) != slot.end()) return Fail("too few colour components");
  // Without opacity defined, the one channel past the colours is opacity:
  // grey and alpha, RGBA.
  if (alpha_ < 0 && !opacity && n == wanted + 1)
    for (size_t i = 0; i < n; ++i)
      if (!taken(i)) alpha_ = int32_t(i);
  chosen_.assign(slot.begin(), slot.end());
  if (colour_ == jcGrey) return true;
  // sYCC is converted where opj_decompress converts it: 4:2:0 and 4:2:2 of a
  // whole first component, and 4:4:4 where a JP2 says sYCC. Three such colours
  // are sYCC in a code stream too (camera and video data), unless a colour
  // box says another space than sRGB. Any other subsampling stays as stored,
  // as the tool writes it.
  const auto steps = [&](size_t k) {
    const opj_image_comp_t& c = image_->comps[channels_[chosen_[k]].comp];
    return std::pair{c.dx, c.dy};
  };
  const std::pair<OPJ_UINT32, OPJ_UINT32> whole{1, 1}, half{2, 2}, across{2, 1};
  const bool chroma = steps(0) == whole && steps(1) == steps(2) && (steps(1) == half || steps(1) == across);
  if (colour_ == jcYCbCr && !chroma && !(steps(0) == whole && steps(1) == whole && steps(2) == whole))
    colour_ = jcRGB;
  else if (colour_ == jcRGB && chroma && n == 3 && (jp2_.space == 16 || !jp2_.specified) &&
           std::none_of(channels_.begin(), channels_.end(), [](const TJ2000Channel& c) { return c.column >= 0; }))
    colour_ = jcYCbCr;
  return true;
}

// Tile by tile, so that the caller's flag stops the decoding between tiles
// and the progress covers it: the tiles take nine parts of ten by their share
// of the picture, the rows the last. Each tile's samples go at once into
// 8-bit planes of the channels read; OpenJPEG holds one tile at a time, and
// is gone before the rows are made. A picture of one tile (most photographs)
// has nothing to stop between; without a palette it is decoded whole, which
// OpenJPEG does faster than its one tile.
bool TJ2000Reader::Decode() {
  const opj_image_t& im = *image_;
  // OpenJPEG holds a tile, the whole picture at most, as 32-bit samples.
  int64_t bytes = 0;
  for (uint32_t i = 0; i < im.numcomps; ++i)
    if (!win::ImageBufferBytes(int64_t(im.comps[i].w) * 4, int64_t(im.comps[i].h), 1, bytes))
      return TooLarge("decoder's samples of a component", im.comps[i].w, im.comps[i].h,
                      win::SaturatingProduct(int64_t(im.comps[i].w) * 4, im.comps[i].h));
  if (!win::ImageBufferBytes(int64_t(width_) * 4, height_, int64_t(im.numcomps), bytes))
    return TooLarge("decoder's samples of the picture", width_, height_,
                    win::SaturatingProduct(int64_t(width_) * 4 * height_, im.numcomps));
  if (!win::ImagePixelsAllowed(width_, height_, win::SaturatingProduct(codingBytes_, kPixelsPerCodedByte)))
    return Fail(std::to_string(width_) + " x " + std::to_string(height_) + " pixels from " +
                std::to_string(codingBytes_) + " bytes of tile data and packet headers");
  const int64_t decoding = std::min<int64_t>(9 * int64_t(height_), std::numeric_limits<int32_t>::max() - height_);
  progress_.Begin(int32_t(decoding + height_));
  // A tile left at a lower resolution, or cut short, is placed by OpenJPEG
  // itself, decoding the picture whole; a palette is applied after.
  const bool palette =
      std::any_of(channels_.begin(), channels_.end(), [](const TJ2000Channel& c) { return c.column >= 0; });
  if (!tilesWhole_ || (!palette && grid_.TilesAcross() == 1 && grid_.TilesDown() == 1)) {
    if (progress_.Aborted()) return stopped_ = true;
    if (!DecodeWhole()) return false;
    for (int64_t stepped = 0; stepped < decoding; ++stepped)
      if (progress_.Step()) return stopped_ = true;
    return SomethingDecoded();
  }
  samples_.assign(channels_.size(), {});
  MakePlanes(false);

  const double area = double(int64_t(grid_.x1) - grid_.x0) * double(int64_t(grid_.y1) - grid_.y0);
  double covered = 0;
  int64_t stepped = 0, tiles = 0;
  std::vector<uint8_t> data;
  for (;;) {
    if (progress_.Aborted()) return stopped_ = true;
    OPJ_UINT32 index = 0, size = 0, comps = 0;
    OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    OPJ_BOOL more = OPJ_FALSE;
    if (!Opj().opj_read_tile_header(codec_.get(), opjStream_.get(), &index, &size, &x0, &y0, &x1, &y1, &comps, &more) ||
        messages_.ErrorCount > 0)
      return OpjFailed("to read a tile's header");
    if (!more) break;
    data.resize(size);
    if (!Opj().opj_decode_tile_data(codec_.get(), index, data.data(), size, opjStream_.get()) ||
        messages_.ErrorCount > 0)
      return OpjFailed("to decode a tile");
    if (!DecodeTile(index, data)) return false;
    ++tiles;
    const auto [ax0, ay0, ax1, ay1] = grid_.Area(index % grid_.TilesAcross(), index / grid_.TilesAcross());
    covered += double(ax1 - ax0) * double(ay1 - ay0);
    for (const int64_t due = std::min(decoding, int64_t(double(decoding) * covered / area)); stepped < due; ++stepped)
      if (progress_.Step()) return stopped_ = true;
  }
  if (!Opj().opj_end_decompress(codec_.get(), opjStream_.get()) || messages_.ErrorCount > 0)
    return OpjFailed("at the end of the stream");
  codec_.reset();
  opjStream_.reset();
  if (tiles == 0) return Fail("no tile was decoded");
  for (; stepped < decoding; ++stepped)
    if (progress_.Step()) return stopped_ = true;
  return SomethingDecoded();
}

// A plane of our own for each channel read (or only for those a palette
// column gives), on its component's grid: 8-bit, or 16-bit for the samples
// as coded past 8 bits.
void TJ2000Reader::MakePlanes(bool paletteOnly) {
  const opj_image_t& im = *image_;
  planes_.assign(channels_.size(), {});
  widePlanes_.assign(channels_.size(), {});
  for (size_t k = 0; k <= chosen_.size(); ++k) {
    if (k == chosen_.size() && alpha_ < 0) break;
    const uint32_t i = k < chosen_.size() ? chosen_[k] : uint32_t(alpha_);
    const TJ2000Channel& ch = channels_[i];
    if (paletteOnly && ch.column < 0) continue;
    const size_t size = size_t(im.comps[ch.comp].w) * im.comps[ch.comp].h;
    samples_[i] = {nullptr, nullptr, nullptr, ch.prec, 0};
    if (coded_ && ch.prec > 8) {
      widePlanes_[i].assign(size, 0);
      samples_[i].wide = widePlanes_[i].data();
    } else {
      planes_[i].assign(size, 0);
      samples_[i].bytes = planes_[i].data();
    }
  }
}

// Where a channel's samples of its component go from sample `at` of its plane on.
TPlaneTarget TJ2000Reader::PlaneTarget(size_t channel, int64_t at) {
  const TJ2000Channel& ch = channels_[channel];
  TPlaneTarget t{nullptr, nullptr, int64_t(image_->comps[ch.comp].w), ch.prec, ch.offset, nullptr, 0, 0, 0};
  if (!widePlanes_[channel].empty()) t.wide = widePlanes_[channel].data() + at;
  if (!planes_[channel].empty()) t.origin = planes_[channel].data() + at;
  if (ch.column >= 0) {
    t.palette = jp2_.entries.data();
    t.columns = int64_t(jp2_.bits.size());
    t.rows = int64_t(jp2_.entries.size()) / t.columns;
    t.column = ch.column;
  }
  return t;
}

// The picture decoded by OpenJPEG into its components, which the rows then
// read; a palette's columns are applied to them here.
bool TJ2000Reader::DecodeWhole() {
  const opj_image_t& im = *image_;
  if (!Opj().opj_decode(codec_.get(), opjStream_.get(), image_.get()) || messages_.ErrorCount > 0)
    return OpjFailed("to decode");
  if (!Opj().opj_end_decompress(codec_.get(), opjStream_.get()) || messages_.ErrorCount > 0)
    return OpjFailed("at the end of the stream");
  codec_.reset();
  opjStream_.reset();
  samples_.assign(channels_.size(), {});
  MakePlanes(true);
  for (size_t i = 0; i < channels_.size(); ++i) {
    const TJ2000Channel& ch = channels_[i];
    const opj_image_comp_t& c = im.comps[ch.comp];
    if (!c.data) return Fail("OpenJPEG decoded no sample of component " + std::to_string(ch.comp));
    if (ch.column < 0) {
      samples_[i] = {nullptr, nullptr, c.data, ch.prec, ch.offset};
      continue;
    }
    if (planes_[i].empty()) continue;  // a column not read
    bool unused = false;
    CopyTileComponent<OPJ_INT32>(reinterpret_cast<const uint8_t*>(c.data), c.w, c.h, {PlaneTarget(i, 0)}, 0, unused);
  }
  for (uint32_t i = 0; i < im.numcomps && !offLevel_; ++i) {
    const opj_image_comp_t& c = im.comps[i];
    const OPJ_INT32 level = c.sgnd || c.prec > 31 ? 0 : OPJ_INT32(uint32_t(1) << (c.prec - 1));
    offLevel_ = c.data && std::find_if(c.data, c.data + size_t(c.w) * c.h, [&](OPJ_INT32 v) { return v != level; }) !=
                              c.data + size_t(c.w) * c.h;
  }
  return true;
}

// One tile as OpenJPEG decoded it: each component's samples in turn, over
// the tile's part of the component, of 1, 2 or 4 bytes by its precision.
bool TJ2000Reader::DecodeTile(uint32_t index, const std::vector<uint8_t>& data) {
  const opj_image_t& im = *image_;
  if (int64_t(index) >= win::SaturatingProduct(grid_.TilesAcross(), grid_.TilesDown()))
    return Fail("OpenJPEG decoded tile " + std::to_string(index) + ", which the grid does not have");
  const auto [ax0, ay0, ax1, ay1] = grid_.Area(index % grid_.TilesAcross(), index / grid_.TilesAcross());
  size_t at = 0;
  std::vector<TPlaneTarget> targets;
  for (uint32_t k = 0; k < im.numcomps; ++k) {
    const opj_image_comp_t& c = im.comps[k];
    const int64_t cx0 = CeilDiv(ax0, c.dx), cy0 = CeilDiv(ay0, c.dy);
    const int64_t w = CeilDiv(ax1, c.dx) - cx0, h = CeilDiv(ay1, c.dy) - cy0;
    const size_t width = c.prec <= 8 ? 1 : c.prec <= 16 ? 2 : 4;
    const size_t bytes = size_t(w) * size_t(h) * width;
    const int64_t ox = cx0 - c.x0, oy = cy0 - c.y0;
    if (bytes > data.size() - at || ox < 0 || oy < 0 || ox + w > int64_t(c.w) || oy + h > int64_t(c.h))
      return Fail("tile " + std::to_string(index) + " as OpenJPEG decoded it does not fit component " +
                  std::to_string(k));
    targets.clear();
    for (size_t i = 0; i < channels_.size(); ++i)
      if (channels_[i].comp == k && (!planes_[i].empty() || !widePlanes_[i].empty()))
        targets.push_back(PlaneTarget(i, oy * int64_t(c.w) + ox));
    const int64_t level = c.sgnd || c.prec > 31 ? 0 : int64_t(1) << (c.prec - 1);
    const uint8_t* src = data.data() + at;
    if (width == 1 && c.sgnd)
      CopyTileComponent<int8_t>(src, w, h, targets, level, offLevel_);
    else if (width == 1)
      CopyTileComponent<uint8_t>(src, w, h, targets, level, offLevel_);
    else if (width == 2 && c.sgnd)
      CopyTileComponent<int16_t>(src, w, h, targets, level, offLevel_);
    else if (width == 2)
      CopyTileComponent<uint16_t>(src, w, h, targets, level, offLevel_);
    else
      CopyTileComponent<int32_t>(src, w, h, targets, level, offLevel_);
    at += bytes;
  }
  if (at != data.size())
    return Fail("tile " + std::to_string(index) + " as OpenJPEG decoded it holds " + std::to_string(data.size()) +
                " bytes, not " + std::to_string(at));
  return true;
}

// What OpenJPEG will set up and work through, weighed before it reads the
// header (j2kweigh.h); what the weighing read on the way is kept.
bool TJ2000Reader::WeighTheHeader() {
  TJ2000Weighed w = WeighJ2000(stream_, user_.Origin, progress_);
  grid_ = w.grid;
  jp2_ = std::move(w.jp2);
  jp2Fault_ = std::move(w.jp2Fault);
  user_.Cleared = std::move(w.cleared);
  tilesWhole_ = w.tilesWhole;
  codingBytes_ = w.codingBytes;
  if (w.stopped) return Stopped();
  return w.fault.empty() || Fail(w.fault);
}

// A damaged packet header reads as a packet that holds nothing, and packets
// past the data as absent, without a word from OpenJPEG: every code-block
// then stays empty and the picture comes out flat at the zero level of the
// wavelet (128 for 8 bits). Such a picture shows nothing the file coded,
// unless the file coded exactly that: a flat picture, whose tile data are
// one header byte per packet saying that nothing is included (0x00, or 0x80
// from encoders that mark the packet present), with SOP segments and EPH
// markers where the coding style has them. More data than that were never
// reached; fewer, packets are missing. Headers kept in PPM or PPT segments
// leave the data nothing to tell: such a picture is taken as it is.
bool TJ2000Reader::SomethingDecoded() {
  if (offLevel_) return true;
  TIEBoundedReader r(stream_);
  const int64_t base = user_.Origin;
  // The code stream is found here, not through OpenJPEG's index of it, whose
  // copy the library does not wholly free on some files.
  int64_t mainStart = 0;
  if (!CodeStreamStart(r, base, mainStart)) return Fail("nothing decoded; the code stream is not found");
  TJ2000PacketLayout layout;
  std::vector<uint8_t> data;
  int64_t mainEnd = mainStart + 2;
  const bool mainHeader = WalkMainHeader(r, base, mainEnd, [&](uint8_t marker, int64_t at, uint16_t length) {
    data.resize(size_t(length - 2));
    return r.ReadAt(base + at + 4, data.data(), int64_t(data.size())) && layout.Segment(marker, data);
  });
  if (!mainHeader) return Fail("nothing decoded; the main header is unreadable");
  if (!layout.siz || !layout.cod) return Fail("nothing decoded");
  TJ2000TileParts parts;
  parts.Walk(r, base, mainEnd, win::SaturatingProduct(layout.TilesAcross(), layout.TilesDown()));
  if (parts.packedBytes > 0) layout.packedHeaders = true;
  int64_t headers = 0;
  bool onlyEmpty = true;
  for (size_t k = 0; k < parts.parts.size() && onlyEmpty; ++k) {
    data.resize(size_t(parts.parts[k].end - parts.parts[k].data));
    if (!r.ReadAt(base + parts.parts[k].data, data.data(), int64_t(data.size()))) break;
    for (size_t i = 0; i < data.size() && onlyEmpty;) {
      if (data[i] == 0x00 || data[i] == 0x80) {
        ++headers;
        ++i;
      } else if (data[i] == 0xFF && i + 1 < data.size() && (data[i + 1] == 0x91 || data[i + 1] == 0x92)) {
        i += data[i + 1] == 0x91 ? 6 : 2;  // SOP: marker, Lsop 4, Nsop; EPH: the marker
      } else {
        onlyEmpty = false;
      }
    }
  }
  if (layout.packedHeaders) return true;
  if (!onlyEmpty) return Fail("no code-block decoded from " + std::to_string(parts.dataBytes) + " bytes of tile data");
  const int64_t packets = Packets(layout, parts, headers);
  if (headers == packets) return true;
  if (headers < packets)
    return Fail("the tile data end after " + std::to_string(headers) + " packets, none with a code-block");
  return Fail(std::to_string(headers) + " packet headers for " + std::to_string(packets) + " packets, none read");
}

bool TJ2000Reader::WritePixels() {
  const bool bilevel = params_.BitsPerSample == 1 && params_.SamplesPerPixel == 1 && !coded_;
  const bool wide = coded_ && channels_[chosen_[0]].prec > 8;
  // A picture without opacity must not show the transparency of the one before.
  bitmap_.RemoveAlphaChannel(false, 0);
  const TIEPixelFormat format = bilevel ? ie1g : wide ? ie16g : coded_ ? ie8g : ie24RGB;
  if (!bitmap_.Allocate(width_, height_, format))
    return TooLarge("picture", width_, height_, IEBitmapBytes(bitmap_, width_, height_, format));
  auto prepare = [&](TPlaneReader& reader, uint32_t channel) {
    reader.Prepare(*image_, image_->comps[channels_[channel].comp], samples_[channel], width_);
  };
  std::vector<TPlaneReader> comps(chosen_.size());
  for (size_t k = 0; k < chosen_.size(); ++k) prepare(comps[k], chosen_[k]);
  if (coded_) {
    for (int32_t y = 0; y < height_; ++y) {
      const int64_t r0 = comps[0].Row(y);
      void* out = bitmap_.GetScanline(y);
      for (int32_t x = 0; x < width_; ++x) {
        if (wide)
          static_cast<uint16_t*>(out)[x] = comps[0].Wide(r0, x);
        else
          static_cast<uint8_t*>(out)[x] = comps[0].Sample(r0, x);
      }
      if (progress_.Step()) break;
    }
    return true;
  }
  TPlaneReader opacity;
  TIEBitmap* alpha = nullptr;
  if (alpha_ >= 0) {
    prepare(opacity, uint32_t(alpha_));
    alpha = bitmap_.GetAlphaChannel();
    alpha->SetFullyOpaque(false);
  }
  const TIEJ2000YCbCrTables& t = gTables;
  for (int32_t y = 0; y < height_; ++y) {
    auto* out = static_cast<uint8_t*>(bitmap_.GetScanline(y));
    const int64_t r0 = comps[0].Row(y);
    if (comps.size() == 1) {
      if (bilevel) {
        std::memset(out, 0, size_t((width_ + 7) / 8));
        for (int32_t x = 0; x < width_; ++x)
          if (comps[0].Sample(r0, x)) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      } else {
        for (int32_t x = 0; x < width_; ++x, out += 3) out[0] = out[1] = out[2] = comps[0].Sample(r0, x);
      }
    } else {
      const int64_t r1 = comps[1].Row(y);
      const int64_t r2 = comps[2].Row(y);
      for (int32_t x = 0; x < width_; ++x, out += 3) {
        const uint8_t a = comps[0].Sample(r0, x), b = comps[1].Sample(r1, x), c = comps[2].Sample(r2, x);
        if (colour_ == jcYCbCr) {
          out[2] = Clamp255(a + t.CrR[c]);
          out[1] = Clamp255(a + t.CbG[b] + t.CrG[c]);
          out[0] = Clamp255(a + t.CbB[b]);
        } else {
          out[0] = c;
          out[1] = b;
          out[2] = a;
        }
      }
    }
    if (alpha) {
      auto* a = static_cast<uint8_t*>(alpha->GetScanline(y));
      const int64_t ra = opacity.Row(y);
      for (int32_t x = 0; x < width_; ++x) a[x] = opacity.Sample(ra, x);
    }
    if (progress_.Step()) break;
  }
  return true;
}

bool TJ2000Reader::Run() {
  const bool jp2 = IsJP2Stream(stream_);
  if (!jp2 && !IsJ2KStream(stream_)) return Fail("neither a JP2 signature nor a code stream");
  if (!Loaded()) return Fail("OpenJPEG (" + IEJ2000LibraryName() + ") could not be loaded");
  user_.Stream = &stream_;
  user_.Origin = stream_.Position();
  // OpenJPEG sets every tile up within its one call that reads the header,
  // out of the flag's reach: the flag is looked at on each side of it.
  if (!WeighTheHeader()) return stopped_;
  if (progress_.Aborted()) return true;
  stream_.SetPosition(user_.Origin);
  codec_ = Codec(Opj().opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K), messages_);
  opjStream_ = OpenStream(user_, true);
  if (!codec_ || !opjStream_) return Fail("OpenJPEG could not start a decoder");
  opj_dparameters_t dp;
  Opj().opj_set_default_decoder_parameters(&dp);
  // The colour boxes are applied here, tile by tile as to a whole picture.
  dp.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!Opj().opj_setup_decoder(codec_.get(), &dp)) return OpjFailed("to set up");
  opj_image_t* raw = nullptr;
  const bool header = Opj().opj_read_header(opjStream_.get(), codec_.get(), &raw);
  image_.reset(raw);
  if (!header || !image_ || messages_.ErrorCount > 0) return OpjFailed("to read the header");
  if (progress_.Aborted()) return true;
  const opj_image_t& im = *image_;
  if (im.x1 <= im.x0 || im.y1 <= im.y0 || im.x1 - im.x0 > uint32_t(std::numeric_limits<int32_t>::max()) ||
      im.y1 - im.y0 > uint32_t(std::numeric_limits<int32_t>::max()))
    return Fail("no image area");
  width_ = int32_t(im.x1 - im.x0);
  height_ = int32_t(im.y1 - im.y0);
  // The tiles are placed by the grid the weighing read.
  bool same =
      im.x0 == grid_.x0 && im.y0 == grid_.y0 && im.x1 == grid_.x1 && im.y1 == grid_.y1 && im.numcomps == grid_.comps;
  for (uint32_t i = 0; same && i < im.numcomps; ++i)
    same = im.comps[i].dx == grid_.comp[i].dx && im.comps[i].dy == grid_.comp[i].dy;
  if (!same) return Fail("OpenJPEG read another image header than the one weighed");
  if (!Channels() || !ChooseComponents()) return false;
  coded_ = asCoded_ && colour_ == jcGrey && channels_[chosen_[0]].column < 0;
  if (coded_) {
    channels_[chosen_[0]].offset = 0;
    alpha_ = -1;
  }

  params_.SetImageCount(1);
  params_.Width = params_.FullWidth = width_;
  params_.Height = params_.FullHeight = height_;
  params_.BitsPerSample = int32_t(channels_[chosen_[0]].prec);
  params_.SamplesPerPixel = colour_ == jcGrey ? 1 : 3;
  params_.SetDpiX(IEDefaultDpiX);
  params_.SetDpiY(IEDefaultDpiY);
  params_.FreeColorMap();
  if (preview_) return true;
  if (!Decode()) return false;
  return stopped_ || WritePixels();
}

// ---- writing

struct TJ2000Options {
  double rate = 1.0;
  OPJ_PROG_ORDER order = OPJ_PROG_UNKNOWN;
};

// Reads the option text back; anything it does not hold keeps its default.
TJ2000Options ParseOptions(const std::string& text) {
  TJ2000Options o;
  const size_t r = text.find("rate=");
  if (r != std::string::npos) {
    const char* begin = text.data() + r + 5;
    std::from_chars(begin, text.data() + text.size(), o.rate);
  }
  if (text.find(" prg=lrcp") != std::string::npos) o.order = OPJ_LRCP;
  if (text.find(" prg=rlcp") != std::string::npos) o.order = OPJ_RLCP;
  return o;
}

// Samples of the bitmap into the components, row by row; false when aborted.
// The alpha channel, when written, goes into the last component. A bilevel
// picture's pixels are 0 and the largest value of the first component.
bool FillComponents(TIEBitmap& bitmap, opj_image_t& image, bool grey, bool withAlpha, TIECodecProgress& progress) {
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  const bool bilevel = bitmap.GetPixelFormat() == ie1g;
  TIEBitmap* alpha = withAlpha ? bitmap.GetAlphaChannel() : nullptr;
  opj_image_comp_t& opacity = image.comps[image.numcomps - 1];
  auto scaler = [](const opj_image_comp_t& c) {
    const double maxval = double((uint64_t(1) << c.prec) - 1);
    return [maxval](uint32_t v) { return OPJ_INT32(std::trunc(v / 255.0 * maxval)); };
  };
  const auto scale = scaler(image.comps[0]);
  const auto scaleAlpha = scaler(opacity);
  const OPJ_INT32 white = OPJ_INT32((uint32_t(1) << image.comps[0].prec) - 1);
  progress.Begin(h);
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    const size_t at = size_t(y) * size_t(w);
    if (bilevel) {
      for (int32_t x = 0; x < w; ++x) image.comps[0].data[at + x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? white : 0;
    } else if (grey) {
      for (int32_t x = 0; x < w; ++x, row += 3) image.comps[0].data[at + x] = scale(IEGrayOf(row[2], row[1], row[0]));
    } else {
      for (int32_t x = 0; x < w; ++x, row += 3)
        for (int32_t c = 0; c < 3; ++c) image.comps[c].data[at + x] = scale(row[2 - c]);
    }
    if (alpha) {
      const auto* a = static_cast<const uint8_t*>(alpha->GetScanline(y));
      for (int32_t x = 0; x < w; ++x) opacity.data[at + x] = scaleAlpha(a[x]);
    }
    if (progress.Step()) return false;
  }
  return true;
}

// What a write comes to: written, stopped from the progress event, or failed
// with the reason.
struct TJ2000Written {
  bool stopped = false;
  std::string failure;
};

// The bitmap as OpenJPEG's image with samples of the given precision, filled;
// null when the picture cannot be built, or stopped when the progress event
// stopped the filling.
TImagePtr BuildImage(TIEBitmap& bitmap, bool grey, bool alpha, int32_t bits, TIECodecProgress& progress,
                     TJ2000Written& written) {
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  const bool bilevel = bitmap.GetPixelFormat() == ie1g;
  const uint32_t n = (grey ? 1 : 3) + (alpha ? 1 : 0);
  opj_image_cmptparm_t parms[4];
  std::memset(parms, 0, sizeof parms);
  for (uint32_t c = 0; c < n; ++c) {
    parms[c].dx = parms[c].dy = 1;
    parms[c].w = uint32_t(w);
    parms[c].h = uint32_t(h);
    // A bilevel picture's alpha keeps 8 bits.
    parms[c].prec = uint32_t(alpha && c == n - 1 && bilevel ? 8 : bits);
  }
  TImagePtr image(Opj().opj_image_create(n, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) {
    written.failure = "OpenJPEG could not hold the picture";
    return nullptr;
  }
  image->x0 = image->y0 = 0;
  image->x1 = uint32_t(w);
  image->y1 = uint32_t(h);
  if (alpha) image->comps[n - 1].alpha = 1;
  written.stopped = !FillComponents(bitmap, *image, grey, alpha, progress);
  return image;
}

// One encoding of the image into the stream; false with OpenJPEG's errors in messages.
bool Encode(opj_image_t& image, opj_cparameters_t& cp, int32_t format, TStream& stream, TOpjMessages& messages) {
  TCodecPtr codec = Codec(Opj().opj_create_compress(format == 1 ? OPJ_CODEC_J2K : OPJ_CODEC_JP2), messages);
  TOpjStreamUser user{&stream, stream.Position(), {}};
  TOpjStreamPtr out = OpenStream(user, false);
  if (!codec || !out || !Opj().opj_setup_encoder(codec.get(), &cp, &image)) return false;
  return Opj().opj_start_compress(codec.get(), &image, out.get()) && Opj().opj_encode(codec.get(), out.get()) &&
         Opj().opj_end_compress(codec.get(), out.get());
}

TJ2000Written WriteJ2000(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, int32_t format,
                         TIECodecProgress& progress) {
  TJ2000Written written;
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  const bool bilevel = bitmap.GetPixelFormat() == ie1g;
  if (w <= 0 || h <= 0) return {false, "the picture is empty"};
  if (!bilevel && bitmap.GetPixelFormat() != ie24RGB) return {false, "only 24-bit and bilevel pictures are written"};
  if (bilevel) {
    params.BitsPerSample = 1;
    params.J2000ColorSpace = 0;
  }
  // No image is built for other colour spaces; nor for precisions OpenJPEG cannot hold.
  if (params.J2000ColorSpace > 2)
    return {false, "colour space " + std::to_string(params.J2000ColorSpace) + " is not written"};
  if (params.BitsPerSample < 1 || params.BitsPerSample > 16)
    return {false, std::to_string(params.BitsPerSample) + " bits a sample; 1 to 16 are written"};
  if (!Loaded()) return {false, "OpenJPEG (" + IEJ2000LibraryName() + ") could not be loaded"};
  const bool grey = params.J2000ColorSpace == 0;
  // Opacity is one more component: grey and alpha, or RGBA.
  const bool alpha = bitmap.HasAlphaChannel() && !bitmap.GetAlphaChannel()->FullyOpaque();
  const uint32_t n = (grey ? 1 : 3) + (alpha ? 1 : 0);
  // A 24-bit picture's bytes lose their low bits below 8 bits a sample (two
  // colours loaded from a one-bit palette would become black and white).
  const int32_t bits = bilevel ? 1 : std::max(params.BitsPerSample, 8);
  TImagePtr image = BuildImage(bitmap, grey, alpha, bits, progress, written);
  if (!image || written.stopped) return written;

  const TJ2000Options options = ParseOptions(J2000OptionText(params.J2000Rate, params.J2000ProgressionOrder));
  opj_cparameters_t cp;
  Opj().opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  cp.cp_disto_alloc = 1;
  const bool lossy = options.rate > 0 && options.rate < 1;
  cp.tcp_rates[0] = lossy ? float(1 / options.rate) : 0;
  cp.irreversible = lossy ? 1 : 0;
  if (options.order != OPJ_PROG_UNKNOWN) cp.prog_order = options.order;
  cp.tcp_mct = n >= 3 ? 1 : 0;
  // Each resolution level halves the picture; a small one has fewer levels.
  while (cp.numresolution > 1 && (std::min(w, h) >> (cp.numresolution - 1)) == 0) --cp.numresolution;

  TOpjMessages messages;
  auto failed = [&]() {
    written.failure = messages.Errors.empty() ? "OpenJPEG did not write the picture" : "OpenJPEG: " + messages.Errors;
    return written;
  };
  if (!bilevel) return Encode(*image, cp, format, stream, messages) ? written : failed();
  // OpenJPEG sizes its output buffer for compressible samples, and one bit a
  // sample of noise overruns it; such a picture is written again at 8 bits,
  // black and white, which it holds. Either goes to memory first, so that
  // the stream takes one whole file.
  TMemoryStream encoded;
  if (!Encode(*image, cp, format, encoded, messages)) {
    messages = {};
    encoded.Clear();
    image = BuildImage(bitmap, grey, alpha, 8, progress, written);
    if (!image || written.stopped) return written;
    if (!Encode(*image, cp, format, encoded, messages)) return failed();
    params.BitsPerSample = 8;
  }
  stream.WriteBuffer(encoded.Memory(), encoded.Size());
  return written;
}

}  // namespace

bool IsJP2Stream(TStream& Stream) {
  uint8_t b[kJP2SignatureLength];
  return PeekWords(Stream, b, int32_t(kJP2SignatureLength)) && BE32(b) == kJP2SignatureLength &&
         BE32(b + 4) == kJP2SignatureType && BE32(b + 8) == kJP2SignatureContent;
}

bool IsJ2KStream(TStream& Stream) {
  uint8_t b[4];
  return PeekWords(Stream, b, 4) && BE32(b) == kSOCandSIZ;
}

namespace {

void ReadJ2000(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview, TIECodecProgress& progress,
               bool asCoded) {
  bool outOfMemory = false;
  try {
    TJ2000Reader reader(stream, bitmap, params, preview, progress, asCoded);
    if (!reader.Run()) progress.Abort(reader.Failure(), reader.Message());
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  // Only once the reader has given back what it and OpenJPEG held: the
  // message takes memory too. Memory that could not be had is no damage.
  if (outOfMemory)
    progress.Abort(IENoBufferFailure(), params.Width > 0 && params.Height > 0
                                            ? "JPEG 2000: out of memory while decoding the picture of " +
                                                  std::to_string(params.Width) + " x " + std::to_string(params.Height) +
                                                  " pixels"
                                            : std::string("JPEG 2000: out of memory"));
}

}  // namespace

void ReadJ2000Stream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                     TIECodecProgress& Progress) {
  ReadJ2000(Stream, Bitmap, IOParams, Preview, Progress, false);
}

void ReadJ2000Samples(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  ReadJ2000(Stream, Bitmap, IOParams, false, Progress, true);
}

void WriteJ2000Stream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, int32_t Format,
                      TIECodecProgress& Progress) {
  const TJ2000Written written = WriteJ2000(Stream, Bitmap, IOParams, Format, Progress);
  if (!written.failure.empty()) Progress.Abort("JPEG 2000: " + written.failure);
}

std::string IEJ2000LibraryName() { return DUPLEXION_OPENJP2_SONAME; }

bool IEJ2000LoadLibrary(const std::string& fileName) {
  return opjLibrary.Get([&](TOpjCalls& t) { return LoadOpj(t, fileName); }) != nullptr;
}

std::string J2000OptionText(double rate, uint8_t progression) {
  char number[64];
  const auto r = std::to_chars(number, number + sizeof number, rate);
  std::string text = "rate=" + std::string(number, r.ptr);
  if (progression == 0) text += " prg=lrcp";
  if (progression == 1) text += " prg=rlcp";
  return text;
}

const TIEJ2000YCbCrTables& IEJ2000YCbCrTables() { return gTables; }

void IEJ2000Initialize() {
  // The factors come from the weights in single precision, as the tables always have.
  const float kr = 0.299f, kg = 0.587f, kb = 0.114f;
  const float crr = 2 - 2 * kr, cbb = 2 - 2 * kb;
  const float crg = kr * crr / kg, cbg = kb * cbb / kg;
  // nearbyint rounds halves to even in the default rounding mode.
  for (int32_t i = 0; i < 256; ++i) {
    const double x = i - 128;
    gTables.CrR[i] = int32_t(std::nearbyint(double(crr) * x));
    gTables.CbB[i] = int32_t(std::nearbyint(double(cbb) * x));
    gTables.CrG[i] = -int32_t(std::nearbyint(double(crg) * x));
    gTables.CbG[i] = -int32_t(std::nearbyint(double(cbg) * x));
  }
}

// Nothing of OpenJPEG to release; the tables go with the library.
void IEJ2000Finalize() { gTables = {}; }

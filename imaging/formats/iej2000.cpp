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
//   before anything is decoded: a tile can be the whole picture.
//   Before OpenJPEG sees the header, what it will set up for the tiles is
//   weighed against the bytes after SIZ and against the picture
//   (WeighTheHeader): OpenJPEG sets each tile up at once, and each tile's
//   code-blocks, precincts and packets when its decoding starts, whether or
//   not the stream holds data for them, and walks the precinct positions.
//   Then the packet headers are read as a decoder reads them
//   (WeighThePackets): OpenJPEG runs every coding pass they declare over
//   every sample of its code-block, and only packets that include a
//   code-block pay for any of that work.
//   SIZ must follow SOC, in a JP2's code stream box as in a bare code stream.
// - The tiles are decoded one at a time (opj_read_tile_header,
//   opj_decode_tile_data), so that the caller's flag stops the decoding
//   between tiles; each tile's samples go at once into 8-bit planes of the
//   channels read. OpenJPEG applies no JP2 box to a tile: the colour boxes
//   are read here, before the decoding.
// - Colour: a JP2's grey, sRGB and sYCC colour spaces are read as such; a
//   code stream carries none, so 1 or 2 channels read as grey and 3 or 4 as
//   RGB. CMYK, e-sYCC, or more than 4 channels abort. A JP2 palette mapped
//   to a component (pclr, cmap) gives its columns as the channels. A colour
//   box that follows the JP2 header box, before the code stream, counts as
//   one in it, as OpenJPEG reads it.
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
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/ieglobals.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/dynlib.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr uint32_t kJP2SignatureLength = 12;
constexpr uint32_t kJP2SignatureType = 0x6A502020;
constexpr uint32_t kJP2SignatureContent = 0x0D0A870A;
constexpr uint32_t kSOCandSIZ = 0xFF4FFF51;
// OpenJPEG's read buffer; the whole stream goes through it.
constexpr OPJ_SIZE_T kStreamBuffer = 1 << 16;
// Past the gate's pixel limit a code stream must show at least one byte per
// this many pixels: well beyond what wavelet coding of a flat picture reaches.
constexpr int64_t kPixelsPerCodedByte = 4096;
// Tile indexes have 16 bits.
constexpr int64_t kMaxTiles = 65535;
// A tile-part's SOT segment (12 bytes) and SOD marker (2).
constexpr int64_t kTilePartBytes = 14;
// What OpenJPEG's header reading holds per tile before any tile data, as
// measured (heap in use after opj_read_header, OpenJPEG 2.5): a coding
// parameter record of about 8.8 KB, and 1 KB for each component.
constexpr int64_t kTileBytes = 8896;
constexpr int64_t kTileComponentBytes = 1088;
// Each tile's copy of a main-header transform record costs this much
// bookkeeping (its array entry and block), and an MCT record its array too.
constexpr int64_t kTransformRecordBytes = 64;
// What the copies of those records into all tiles may take together. A
// colour transform of four components takes a few hundred bytes a tile, so
// pictures of thousands of tiles keep theirs.
constexpr int64_t kTransformCopyBytes = int64_t(4) << 20;
// What setting up the tiles may cost against what the picture needs (its
// samples as OpenJPEG holds them, 4 bytes each, and the 24-bit bitmap): at
// most this many times that, plus a fixed allowance for small pictures.
constexpr int64_t kSetUpPerPictureByte = 8;
constexpr int64_t kSetUpAllowance = int64_t(32) << 20;
// What OpenJPEG 2.5 was measured to hold when a tile's decoding starts (peak
// address space over a run of crafted tiles): about 400 bytes for each
// code-block and 170 for each precinct of a band; and, when a tile-part
// declares its tile's count of tile-parts, an index entry for each.
constexpr int64_t kCodeBlockBytes = 400;
constexpr int64_t kPrecinctBytes = 192;
constexpr int64_t kTilePartIndexBytes = 64;
// Its time, in samples' worth: a code-block, or a precinct, takes about as
// long as 64 samples of the picture (3 to 5 us against 50 ns a sample); one
// smaller than 16 x 16 half as long again. A flat picture of 4096 x 4096
// (OpenJPEG 2.5) took 1.06 times what 64 a code-block makes of it in
// code-blocks of 16 x 16, 1.17 in 8 x 8 and 1.38 in 4 x 4; 96 covers the
// last two. So much work needs no coded byte behind it.
constexpr int64_t kCodeBlockWork = 64;
constexpr int64_t kSmallCodeBlockWork = 96;
constexpr int64_t kFreeWork = int64_t(1) << 23;
// The packet iterator's walk in the position-led orders steps over the
// tile's positions at the smallest precinct step; a step was measured at 4
// to 6 ns (OpenJPEG 2.5), so eight count as one sample.
constexpr int64_t kWalkStepsPerSample = 8;
// OpenJPEG's t1 runs every coding pass a packet header declares over every
// sample of its code-block, whatever the code-block's bytes: crafted
// code-blocks of 64 x 64 (OpenJPEG 2.5, Release, one core) took 3.5 to 7 ns
// a pass and sample by the passes declared (1 to 88 of 30 bit-planes), against
// about 50 ns for a sample of the picture; six count as one sample.
constexpr int64_t kPassSamplesPerSample = 6;
// OpenJPEG refuses a tile with more progression order changes than this,
// counting the main header's and the tile's own.
constexpr size_t kMaxProgressionChanges = 31;
// Samples up to this many are free of it too: a flat picture of a camera's
// size or a blank page (ours or another writer's) codes in a few hundred
// bytes, and its samples cost what any picture of that size does.
constexpr int64_t kFreeSamples = int64_t(1) << 26;

TIEJ2000YCbCrTables gTables;

uint32_t BE32(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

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
};

// Called from inside OpenJPEG, which no exception may cross: OpenJPEG says
// most when memory runs out, and a text that cannot be kept is dropped.
void ErrorHandler(const char* text, void* user) {
  auto* m = static_cast<TOpjMessages*>(user);
  m->ErrorCount = std::min(m->ErrorCount, TOpjMessages::kKeptErrors) + 1;
  if (m->ErrorCount > TOpjMessages::kKeptErrors || !text) return;
  std::string_view t(text, strnlen(text, TOpjMessages::kKeptLength));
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

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
// Of two counts that are not negative.
int64_t SaturatingSum(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// What one tile makes OpenJPEG set up and work through when its decoding
// starts: code-blocks and precincts of every band, packets of every layer,
// the packet iterator's record of which packets were read (2 bytes for
// every layer + 1, resolution level, component and precinct of the largest
// precinct grid), and the steps of its walk; blockWork is the code-blocks'
// work in samples' worth, by their size.
struct TJ2000TileCost {
  int64_t samples = 0, codeBlocks = 0, precincts = 0, packets = 0, iteratorBytes = 0, walk = 0, blockWork = 0;
};

// What the main header, and a tile's own COD, COC and POC segments, say of the
// packets and the code-blocks (ISO/IEC 15444-1 A.5.1, A.6.1, A.6.2, B.5 to
// B.7): the grids of the image and the tiles, and per component the
// resolution levels, the code-block size and the precinct sizes (2^15 where
// none are given); the progression order, and its changes (POC), which
// each tile adds to the main header's. A COD sets every component and a COC
// one, in the order they come, as OpenJPEG takes them.
struct TJ2000PacketLayout {
  struct TComp {
    uint32_t dx = 1, dy = 1, levels = 0, xcb = 6, ycb = 6;
    uint8_t style = 0;  // the code-block style (SPcod's fourth byte)
    uint8_t ppx[33], ppy[33];
    // The bit-planes Mb of each band (LL, then HL, LH, HH of each level up):
    // the most any quantisation segment that reached the component gave it,
    // so that no reading of their order counts fewer; 0 where none did.
    uint8_t bitPlanes[97] = {};
    bool quantised = false;
    // Mb of band b of resolution level r: 37 (7 guard bits and exponent 31)
    // where no quantisation said otherwise.
    uint32_t BitPlanes(uint32_t r, uint32_t b) const {
      const uint32_t i = r == 0 ? 0 : 3 * (r - 1) + b;
      return quantised && i < 97 ? bitPlanes[i] : kMostBitPlanes;
    }
    // Sqcd or Sqcc and what follows (A.6.4, A.6.5, E.1): Mb = G + exponent - 1;
    // a band past the segment's exponents takes the largest.
    void Quantisation(const uint8_t* b, size_t size) {
      if (size < 1) return;
      const uint32_t guard = b[0] >> 5, style = b[0] & 0x1F;
      for (uint32_t i = 0; i < 97; ++i) {
        const uint32_t r = i == 0 ? 0 : (i + 2) / 3;
        int32_t e = 31;
        if (style == 0 && 1 + i < size) e = b[1 + i] >> 3;
        if (style == 1 && size >= 3) e = std::max<int32_t>(b[1] >> 3, 0) - (r == 0 ? 0 : int32_t(r) - 1);
        if (style == 2 && 2 + 2 * i < size) e = b[1 + 2 * i] >> 3;
        const int32_t mb = std::clamp<int32_t>(int32_t(guard) + e - 1, 0, 255);
        bitPlanes[i] = uint8_t(std::max<int32_t>(quantised ? bitPlanes[i] : 0, mb));
      }
      quantised = true;
    }
  };
  static constexpr uint32_t kMostBitPlanes = 37;
  // One pass of the packet iterator: resolution levels rs to re - 1,
  // components cs to ce - 1 and layers below lye, in the order.
  struct TPass {
    uint32_t rs = 0, cs = 0, lye = 0, re = 0, ce = 0;
    uint8_t order = 0;
  };
  enum : uint8_t { kLRCP, kRLCP, kRPCL, kPCRL, kCPRL };
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, tx0 = 0, ty0 = 0, tdx = 0, tdy = 0, layers = 1;
  uint32_t comps = 0;
  uint8_t order = kLRCP;
  TComp comp[4];
  std::vector<TPass> changes;
  bool siz = false, cod = false, packedHeaders = false;
  bool sop = false, eph = false;  // packets start with SOP segments, headers end with EPH markers
  // A region of interest lifts code-blocks' bit-planes past the band's.
  bool roi = false;

  // The SPcod or SPcoc fields at b: levels, code-block sizes, style, transform, precincts.
  static bool Coding(const uint8_t* b, size_t size, bool precincts, TComp& c) {
    if (size < 5 || b[0] > 32) return false;
    c.levels = uint32_t(b[0]) + 1;
    c.xcb = std::min<uint32_t>(b[1], 8) + 2;
    c.ycb = std::min<uint32_t>(b[2], 8) + 2;
    c.style = b[3];
    if (precincts && size < 5 + c.levels) return false;
    for (uint32_t r = 0; r < c.levels; ++r) {
      c.ppx[r] = precincts ? b[5 + r] & 0x0F : 15;
      c.ppy[r] = precincts ? b[5 + r] >> 4 : 15;
    }
    return true;
  }
  // The SIZ segment's body: empty when read, else what is wrong with it.
  std::string Siz(const std::vector<uint8_t>& v) {
    const uint8_t* b = v.data();
    if (v.size() < 36) return "a SIZ segment of " + std::to_string(v.size() + 2) + " bytes";
    x1 = BE32(b + 2), y1 = BE32(b + 6), x0 = BE32(b + 10), y0 = BE32(b + 14);
    tdx = BE32(b + 18), tdy = BE32(b + 22), tx0 = BE32(b + 26), ty0 = BE32(b + 30);
    comps = uint32_t(b[34]) << 8 | b[35];
    if (comps == 0 || comps > 4) return std::to_string(comps) + " components; 1 to 4 are read";
    if (v.size() < 36 + 3 * size_t(comps)) return "a SIZ segment too short for its components";
    for (uint32_t c = 0; c < comps; ++c) {
      comp[c].dx = b[37 + 3 * c];
      comp[c].dy = b[38 + 3 * c];
      if (comp[c].dx == 0 || comp[c].dy == 0) return "component step 0";
    }
    if (x1 <= x0 || y1 <= y0) return "no image area";
    // The tile grid must start at or before the image and its first tile reach into it (B.3).
    if (tdx == 0 || tdy == 0 || tx0 > x0 || ty0 > y0 || int64_t(tx0) + tdx <= x0 || int64_t(ty0) + tdy <= y0)
      return "a tile grid that does not cover the image";
    siz = true;
    return {};
  }
  int64_t TilesAcross() const { return CeilDiv(int64_t(x1) - tx0, tdx); }
  int64_t TilesDown() const { return CeilDiv(int64_t(y1) - ty0, tdy); }
  // Tile p, q of the grid as far as it covers the image, on the reference grid.
  struct TArea {
    int64_t x0, y0, x1, y1;
  };
  TArea Area(int64_t p, int64_t q) const {
    return {std::max<int64_t>(tx0 + p * tdx, x0), std::max<int64_t>(ty0 + q * tdy, y0),
            std::min<int64_t>(tx0 + (p + 1) * tdx, x1), std::min<int64_t>(ty0 + (q + 1) * tdy, y1)};
  }
  // Tile-components that hold at least one sample: every such pair has a
  // packet of its own in each tile, however its tile codes it. Rows and
  // columns of tiles count apart, so a grid of 65535 tiles takes no longer
  // than its sides.
  int64_t CoveredTileComponents() const {
    int64_t covered = 0;
    for (uint32_t k = 0; k < comps; ++k) {
      auto spans = [](int64_t count, int64_t t0, int64_t size, int64_t i0, int64_t i1, int64_t step) {
        int64_t n = 0;
        for (int64_t p = 0; p < count; ++p) {
          const int64_t a0 = std::max(t0 + p * size, i0), a1 = std::min(t0 + (p + 1) * size, i1);
          n += CeilDiv(a1, step) > CeilDiv(a0, step) ? 1 : 0;
        }
        return n;
      };
      covered += spans(TilesAcross(), tx0, tdx, x0, x1, comp[k].dx) * spans(TilesDown(), ty0, tdy, y0, y1, comp[k].dy);
    }
    return covered;
  }
  // The segments that say how packets and code-blocks are coded: COD, COC,
  // QCD, QCC, RGN, POC.
  static bool CodingMarker(uint8_t marker) { return marker == 0x52 || marker == 0x53 || (marker >= 0x5C && marker <= 0x5F); }
  bool Segment(uint8_t marker, const std::vector<uint8_t>& v) {
    const uint8_t* b = v.data();
    switch (marker) {
      case 0x51: return Siz(v).empty();
      case 0x52: {  // COD
        if (v.size() < 5) return false;
        order = b[1];
        layers = uint32_t(b[2]) << 8 | b[3];
        sop = (b[0] & 2) != 0;
        eph = (b[0] & 4) != 0;
        TComp all;
        if (!Coding(b + 5, v.size() - 5, b[0] & 1, all)) return false;
        for (TComp& c : comp) {
          std::copy(all.ppx, all.ppx + all.levels, c.ppx);
          std::copy(all.ppy, all.ppy + all.levels, c.ppy);
          c.levels = all.levels;
          c.xcb = all.xcb;
          c.ycb = all.ycb;
          c.style = all.style;
        }
        return cod = true;
      }
      case 0x53:  // COC: Ccoc has 8 bits below 257 components
        if (v.size() < 2 || !siz || b[0] >= comps) return false;
        return Coding(b + 2, v.size() - 2, b[1] & 1, comp[b[0]]);
      case 0x5C:  // QCD
        for (TComp& c : comp) c.Quantisation(b, v.size());
        return true;
      case 0x5D:  // QCC: Cqcc has 8 bits below 257 components
        // One for a component the image lacks quantises nothing.
        if (v.size() >= 2 && siz && b[0] < comps) comp[b[0]].Quantisation(b + 1, v.size() - 1);
        return true;
      case 0x5E: roi = true; return true;  // RGN
      case 0x5F:  // POC: 7 bytes an entry below 257 components
        for (size_t i = 0; i + 7 <= v.size(); i += 7)
          changes.push_back({b[i], b[i + 1], uint32_t(b[i + 2]) << 8 | b[i + 3], b[i + 4], b[i + 5], b[i + 6]});
        return true;
      case 0x60: packedHeaders = true; return true;  // PPM
      default: return true;
    }
  }
  // Whether the passes reach every resolution level of every component. Of
  // a tile whose progression order changes leave a level out, OpenJPEG's
  // tile call gives the samples of the highest level it read only, packed.
  bool EveryResolution() const {
    for (uint32_t k = 0; k < comps && !changes.empty(); ++k)
      for (uint32_t r = 0; r < comp[k].levels; ++r)
        if (std::none_of(changes.begin(), changes.end(), [&](const TPass& p) {
              return p.rs <= r && r < p.re && p.cs <= k && k < (p.ce == 0 ? comps : p.ce) && p.lye > 0;
            }))
          return false;
    return true;
  }
  // What tile p, q of the grid holds, component by component, resolution
  // level by level and band by band.
  TJ2000TileCost Tile(int64_t p, int64_t q) const {
    TJ2000TileCost t;
    const TArea a = Area(p, q);
    const int64_t ax0 = a.x0, ay0 = a.y0, ax1 = a.x1, ay1 = a.y1;
    int64_t mostPrecincts = 0, mostLevels = 0;
    // Precinct grids of each component and level, and the smallest precinct
    // steps on the reference grid, of each component and of all.
    int64_t grids[4][33] = {};
    int64_t stepX[4], stepY[4], allX = INT64_MAX, allY = INT64_MAX;
    for (uint32_t k = 0; k < comps; ++k) {
      const TComp& c = comp[k];
      const int64_t cx0 = CeilDiv(ax0, c.dx), cx1 = CeilDiv(ax1, c.dx);
      const int64_t cy0 = CeilDiv(ay0, c.dy), cy1 = CeilDiv(ay1, c.dy);
      t.samples = SaturatingSum(t.samples, win::SaturatingProduct(cx1 - cx0, cy1 - cy0));
      mostLevels = std::max<int64_t>(mostLevels, c.levels);
      stepX[k] = stepY[k] = INT64_MAX;
      for (uint32_t r = 0; r < c.levels; ++r) {
        // An empty level's step counts too; at most 255 << 47.
        stepX[k] = std::min(stepX[k], int64_t(c.dx) << (c.ppx[r] + c.levels - 1 - r));
        stepY[k] = std::min(stepY[k], int64_t(c.dy) << (c.ppy[r] + c.levels - 1 - r));
        const int64_t scale = int64_t(1) << (c.levels - 1 - r);
        const int64_t rx0 = CeilDiv(cx0, scale), rx1 = CeilDiv(cx1, scale);
        const int64_t ry0 = CeilDiv(cy0, scale), ry1 = CeilDiv(cy1, scale);
        if (rx1 <= rx0 || ry1 <= ry0) continue;
        const int64_t pw = CeilDiv(rx1, int64_t(1) << c.ppx[r]) - (rx0 >> c.ppx[r]);
        const int64_t ph = CeilDiv(ry1, int64_t(1) << c.ppy[r]) - (ry0 >> c.ppy[r]);
        const int64_t precincts = win::SaturatingProduct(pw, ph);
        grids[k][r] = precincts;
        mostPrecincts = std::max(mostPrecincts, precincts);
        t.packets = SaturatingSum(t.packets, win::SaturatingProduct(precincts, layers));
        // A code-block lies within a precinct, which is half as wide in a
        // band past the lowest resolution level.
        const uint32_t cbx = std::min<uint32_t>(c.xcb, r == 0 ? c.ppx[r] : std::max(c.ppx[r], uint8_t(1)) - 1u);
        const uint32_t cby = std::min<uint32_t>(c.ycb, r == 0 ? c.ppy[r] : std::max(c.ppy[r], uint8_t(1)) - 1u);
        // The bands: LL of the lowest level, else HL, LH and HH of the
        // decomposition level below (B-15).
        const uint32_t level = r == 0 ? c.levels - 1 : c.levels - r;
        for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
          auto side = [&](int64_t from, int64_t to, uint32_t odd, uint32_t size) {
            const int64_t shift = level == 0 ? 0 : (int64_t(odd) << (level - 1));
            const int64_t b0 = CeilDiv(std::max<int64_t>(from - shift, 0), int64_t(1) << level);
            const int64_t b1 = CeilDiv(std::max<int64_t>(to - shift, 0), int64_t(1) << level);
            return b1 > b0 ? CeilDiv(b1, int64_t(1) << size) - (b0 >> size) : 0;
          };
          const int64_t blocks = win::SaturatingProduct(side(cx0, cx1, band & 1, cbx), side(cy0, cy1, band >> 1, cby));
          t.codeBlocks = SaturatingSum(t.codeBlocks, blocks);
          t.blockWork = SaturatingSum(
              t.blockWork, win::SaturatingProduct(blocks, cbx + cby < 8 ? kSmallCodeBlockWork : kCodeBlockWork));
          t.precincts = SaturatingSum(t.precincts, precincts);
        }
      }
      allX = std::min(allX, stepX[k]);
      allY = std::min(allY, stepY[k]);
    }
    t.iteratorBytes =
        win::SaturatingProduct(win::SaturatingProduct(int64_t(layers) + 1, mostLevels * comps * 2), mostPrecincts);
    // The positions a walk visits: from the tile's first, each next multiple of the step.
    auto positions = [&](int64_t sx, int64_t sy) {
      return win::SaturatingProduct((ax1 - 1) / sx - ax0 / sx + 1, (ay1 - 1) / sy - ay0 / sy + 1);
    };
    const std::vector<TPass> whole = {{0, 0, layers, uint32_t(mostLevels), comps, order}};
    // A pass for each change, or for the stream's order without one, walks
    // as OpenJPEG 2.5 was measured to: in RPCL and PCRL the positions at the
    // smallest step of all components, in CPRL at each component's own, for
    // every level up to REpoc (past a component's last, and past the
    // stream's) and every component up to CEpoc (0 read as all); in LRCP and
    // RLCP the packets.
    for (const TPass& pass : changes.empty() ? whole : changes) {
      const int64_t ce = pass.ce == 0 ? comps : std::min(pass.ce, comps);
      const int64_t levels = std::max<int64_t>(int64_t(pass.re) - pass.rs, 0);
      int64_t steps = 0;
      for (int64_t k = pass.cs; k < ce; ++k) {
        if (pass.order == kLRCP || pass.order == kRLCP) {
          for (uint32_t r = pass.rs; r < std::min(pass.re, comp[k].levels); ++r)
            steps = SaturatingSum(steps, win::SaturatingProduct(grids[k][r], std::min(pass.lye, layers)));
        } else {
          const bool own = pass.order == kCPRL;
          steps = SaturatingSum(
              steps, win::SaturatingProduct(positions(own ? stepX[k] : allX, own ? stepY[k] : allY), levels));
        }
      }
      t.walk = SaturatingSum(t.walk, steps);
    }
    return t;
  }
};

// A box of a JP2 file: its type, and where its contents start and end (at
// the limit when its length reaches past it), from the origin.
struct TJP2Box {
  uint32_t type = 0;
  int64_t at = 0, end = 0;
};

// The box at `at`, within the limit; a length of 0 reaches to it. False when
// its header cannot be read.
bool ReadBox(TIEBoundedReader& r, int64_t base, int64_t at, int64_t limit, TJP2Box& box) {
  uint8_t b[16];
  if (at + 8 > limit || !r.ReadAt(base + at, b, 8)) return false;
  uint64_t length = BE32(b), header = 8;
  if (length == 1) {
    if (at + 16 > limit || !r.ReadAt(base + at + 8, b + 8, 8)) return false;
    length = uint64_t(BE32(b + 8)) << 32 | BE32(b + 12);
    header = 16;
  }
  if (length == 0) length = uint64_t(limit - at);
  if (length < header) return false;
  box = {BE32(b + 4), at + int64_t(header), length > uint64_t(limit - at) ? limit : at + int64_t(length)};
  return true;
}

constexpr uint32_t BoxType(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// The boxes of a JP2 file that OpenJPEG reads the colours from: the JP2
// header box, and the boxes after it up to the code stream, where it takes
// a box that belongs in the header as if it stood there (before the header
// it passes over one).
struct TJP2Header {
  TJP2Box box;
  std::vector<TJP2Box> after;
};

// Where the code stream's SOC marker stands, from the origin: there for a
// bare code stream, in the contiguous code stream box ("jp2c") of a JP2 file;
// and the JP2 header before it, when there is one.
bool CodeStreamStart(TIEBoundedReader& r, int64_t base, int64_t& start, TJP2Header* header = nullptr) {
  static constexpr uint8_t kJP2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  uint8_t b[12];
  if (!r.ReadAt(base, b, 12)) return false;
  int64_t at = 0;
  if (std::memcmp(b, kJP2Signature, 12) == 0) {
    for (TJP2Box box;; at = box.end) {
      if (!ReadBox(r, base, at, r.Size() - base, box)) return false;
      if (box.type == BoxType("jp2c")) {
        at = box.at;
        break;
      }
      if (!header) continue;
      if (header->box.type != 0)
        header->after.push_back(box);
      else if (box.type == BoxType("jp2h"))
        header->box = box;
    }
  }
  if (!r.ReadAt(base + at, b, 2) || b[0] != 0xFF || b[1] != 0x4F) return false;
  start = at;
  return true;
}

// What a JP2 header box says of the colours (ISO/IEC 15444-1 I.5.3): the
// enumerated colour space of the first colr box, a palette with
// the component mapping that applies it, and the channel definitions.
struct TJP2Colour {
  struct TMapping {
    uint16_t comp;
    uint8_t type, column;
  };
  struct TDefinition {
    uint16_t channel, type, association;
  };
  int64_t space = -1;             // EnumCS; -1 for none, or for a profile
  std::vector<uint8_t> bits;      // Bi of each palette column
  std::vector<uint32_t> entries;  // the palette's rows, a value for each column
  std::vector<TMapping> mapping;  // CMP, MTYP, PCOL of each channel
  std::vector<TDefinition> definitions;

  // False with the fault when a box the colours come from is unreadable.
  bool Read(TIEBoundedReader& r, int64_t base, const TJP2Header& header, std::string& fault) {
    std::vector<TJP2Box> boxes;
    for (TJP2Box box{0, 0, header.box.at}; box.end < header.box.end;) {
      if (!ReadBox(r, base, box.end, header.box.end, box)) return Unreadable("the JP2 header box", fault);
      boxes.push_back(box);
    }
    boxes.insert(boxes.end(), header.after.begin(), header.after.end());
    bool specified = false;
    std::vector<uint8_t> b;
    for (const TJP2Box& box : boxes) {
      const uint32_t type = box.type;
      if (type != BoxType("colr") && type != BoxType("pclr") && type != BoxType("cmap") && type != BoxType("cdef"))
        continue;
      if (type == BoxType("colr") && specified) continue;  // only the first counts
      b.resize(size_t(std::min<int64_t>(box.end - box.at, 1 << 24)));
      if (!r.ReadAt(base + box.at, b.data(), int64_t(b.size()))) return Unreadable("a colour box", fault);
      if (type == BoxType("colr")) {
        specified = true;
        if (b.size() >= 7 && b[0] == 1) space = BE32(b.data() + 3);
      } else if (type == BoxType("pclr") ? !Palette(b) : type == BoxType("cmap") ? !Mapping(b) : !Definitions(b)) {
        return Unreadable(type == BoxType("pclr")   ? "the palette box"
                          : type == BoxType("cmap") ? "the component mapping box"
                                                    : "the channel definition box",
                          fault);
      }
    }
    return true;
  }

private:
  static bool Unreadable(const char* what, std::string& fault) {
    fault = std::string(what) + " is unreadable";
    return false;
  }
  // NE, NPC and each column's Bi, then the rows, each value in whole bytes.
  bool Palette(const std::vector<uint8_t>& b) {
    if (b.size() < 3) return false;
    const size_t rows = size_t(b[0]) << 8 | b[1], columns = b[2];
    if (rows == 0 || columns == 0 || b.size() < 3 + columns) return false;
    bits.assign(b.begin() + 3, b.begin() + 3 + long(columns));
    size_t at = 3 + columns;
    entries.resize(rows * columns);
    for (size_t i = 0; i < rows * columns; ++i) {
      const size_t width = ((bits[i % columns] & 0x7F) + 8) / 8;
      if (width > 4 || at + width > b.size()) return false;
      uint32_t v = 0;
      for (size_t k = 0; k < width; ++k) v = v << 8 | b[at + k];
      entries[i] = v;
      at += width;
    }
    return true;
  }
  bool Mapping(const std::vector<uint8_t>& b) {
    mapping.clear();
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
      mapping.push_back({uint16_t(b[i] << 8 | b[i + 1]), b[i + 2], b[i + 3]});
    return !mapping.empty();
  }
  bool Definitions(const std::vector<uint8_t>& b) {
    if (b.size() < 2 || b.size() < 2 + 6 * size_t(b[0] << 8 | b[1])) return false;
    definitions.clear();
    for (size_t i = 2; i + 6 <= 2 + 6 * size_t(b[0] << 8 | b[1]); i += 6)
      definitions.push_back(
          {uint16_t(b[i] << 8 | b[i + 1]), uint16_t(b[i + 2] << 8 | b[i + 3]), uint16_t(b[i + 4] << 8 | b[i + 5])});
    return true;
  }
};

// The main header's marker segments after SOC, each handed to take(marker,
// its position, its length) before its body is read, up to the first SOT, on
// which at is left. False when a marker or a length cannot be read, or when
// take answers false.
template <class Take>
bool WalkMainHeader(TIEBoundedReader& r, int64_t base, int64_t& at, Take take) {
  for (uint8_t b[2];;) {
    uint16_t length = 0;
    if (!r.ReadAt(base + at, b, 2) || b[0] != 0xFF) return false;
    if (b[1] == 0x90) return true;  // SOT
    if (!r.ReadU16(base + at + 2, true, length) || length < 2 || !take(b[1], at, length)) return false;
    at += 2 + length;
  }
}

// The main-header markers OpenJPEG reads by their lengths. At any other it
// looks for the next marker it knows two bytes at a time, and so may find
// segments inside what the length gave the unknown one.
bool OpjKnowsMainMarker(uint8_t marker) {
  static constexpr uint8_t kKnown[] = {0x50, 0x52, 0x53, 0x55, 0x57, 0x59, 0x5C, 0x5D, 0x5E,
                                       0x5F, 0x60, 0x63, 0x64, 0x74, 0x75, 0x77, 0x78};
  return std::find(std::begin(kKnown), std::end(kKnown), marker) != std::end(kKnown);
}

// Where OpenJPEG takes up the main header again after a marker it does not
// know: it reads no length for that one, but looks from after its code, two
// bytes at a time, for a marker it knows. False when a tile's start (SOT),
// its data (SOD) or the stream's end comes first: the main header ends there,
// and at a SOT the tiles start (at is left on it).
bool NextKnownMainMarker(TIEBoundedReader& r, int64_t base, int64_t from, int64_t& at) {
  std::vector<uint8_t> chunk(1 << 16);
  for (int64_t p = from;; p += int64_t(chunk.size())) {
    const int64_t n = std::min<int64_t>(int64_t(chunk.size()), r.Size() - base - p);
    if (n < 2 || !r.ReadAt(base + p, chunk.data(), n)) return false;
    for (int64_t i = 0; i + 1 < n; i += 2) {
      if (chunk[size_t(i)] != 0xFF) continue;
      const uint8_t marker = chunk[size_t(i) + 1];
      if (marker == 0x90) at = p + i;
      if (marker == 0x90 || marker == 0x93 || marker == 0xD9) return false;
      if (OpjKnowsMainMarker(marker)) {
        at = p + i;
        return true;
      }
    }
  }
}

// The main header's transform records as OpenJPEG keeps them: one per index
// (a later record of the same index takes the place of the earlier one).
struct TJ2000Transforms {
  std::map<uint16_t, int64_t> mct;  // Imct: the largest segment of that index
  std::bitset<256> mcc;             // Imcc
  bool mco = false;

  bool Any() const { return !mct.empty() || mcc.any() || mco; }
  // What each tile's copy of them takes.
  int64_t PerTile(uint32_t comps) const {
    int64_t bytes = 0;
    for (const auto& [index, size] : mct) bytes += size + kTransformRecordBytes;
    bytes += int64_t(mcc.count()) * kTransformRecordBytes;
    // MCO: the decoding matrix and offsets, 32-bit floats.
    if (mco) bytes += 4 * int64_t(comps) * (comps + 1) + kTransformRecordBytes;
    return bytes;
  }
};

// The tile-parts, as far as their lengths lead from the first SOT: where
// each one's tile data lie, and per tile present its coding segments (COD,
// COC, POC) from the tile-part headers and the most tile-parts any of them
// declares (TNsot, 1 for none).
struct TJ2000TileParts {
  struct TPart {
    int64_t tile, data, end;
    std::vector<std::pair<int64_t, int64_t>> packed;  // the PPT segments' headers: from, to
  };
  struct TTile {
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> coding;
    int64_t declared = 1, seen = 0;
  };
  std::vector<TPart> parts;
  std::map<int64_t, TTile> tiles;
  // Where each tile-part header's COD segment stands.
  std::vector<int64_t> cods;
  int64_t dataBytes = 0, packedBytes = 0;  // packet headers in PPT segments
  // The data of a last tile-part that runs past the stream's end, as far as
  // it goes: OpenJPEG decodes what there is of it. Its tile is -1 for none.
  int64_t cutDataBytes = 0;
  TPart cutPart{-1, 0, 0, {}};
  bool cut = true;       // the tile-parts stop short of the stream's end, or run past it
  bool stopped = false;  // the flag stopped the walk

  // From at, to the end of the stream; tiles is the count the grid has. The
  // flag, when given, is looked at before each tile-part.
  void Walk(TIEBoundedReader& r, int64_t base, int64_t at, int64_t tileCount, const std::atomic<bool>* flag = nullptr) {
    const int64_t size = r.Size() - base;
    uint8_t b[12];
    // Psot 0: the last tile-part, up to the EOC marker.
    int64_t last = size;
    if (r.ReadAt(r.Size() - 2, b, 2) && b[0] == 0xFF && b[1] == 0xD9) last -= 2;
    while (!(stopped = flag && flag->load()) && r.ReadAt(base + at, b, 12) && b[0] == 0xFF && b[1] == 0x90) {
      const int64_t index = b[4] << 8 | b[5], psot = TIEBoundedReader::BE32(b + 6);
      const int64_t end = psot == 0 ? last : std::min(size, at + psot);
      if (index >= tileCount || end < at + kTilePartBytes) break;
      const bool past = psot != 0 && at + psot > last;
      TTile scratch;
      TTile& tile = past ? scratch : tiles[index];
      tile.declared = std::max<int64_t>(tile.declared, b[11]);
      ++tile.seen;
      int64_t sod = at + 12, packed = 0;
      std::vector<std::pair<int64_t, int64_t>> ppt;
      for (uint16_t length = 0; sod + 4 <= end && r.ReadAt(base + sod, b, 2) && b[0] == 0xFF && b[1] != 0x93;
           sod += 2 + length) {
        if (!r.ReadU16(base + sod + 2, true, length) || length < 2) break;
        if (b[1] == 0x61) packed += length - 2;  // PPT
        // A PPT's packet headers follow its Zppt.
        if (b[1] == 0x61 && length > 3) ppt.emplace_back(sod + 5, sod + 2 + length);
        if (b[1] == 0x52) cods.push_back(sod);
        if (!TJ2000PacketLayout::CodingMarker(b[1])) continue;
        std::vector<uint8_t> segment(size_t(length - 2));
        if (!r.ReadAt(base + sod + 4, segment.data(), int64_t(segment.size()))) break;
        tile.coding.emplace_back(b[1], std::move(segment));
      }
      if (sod + 2 > end) break;
      if (past) {
        cutDataBytes = end - sod - 2;
        cutPart = {index, sod + 2, end, std::move(ppt)};
        break;
      }
      packedBytes += packed;
      parts.push_back({index, sod + 2, end, std::move(ppt)});
      dataBytes += end - sod - 2;
      at = end;
    }
    cut = at != last;
  }
  // Every tile of the grid with all its tile-parts, whole.
  bool Complete(int64_t tileCount) const {
    return !cut && int64_t(tiles.size()) == tileCount &&
           std::all_of(tiles.begin(), tiles.end(), [](const auto& t) { return t.second.seen >= t.second.declared; });
  }
  // The layout of tile p, q: the main header's as the tile's own segments
  // leave it. False when one is unreadable.
  bool Layout(const TJ2000PacketLayout& main, int64_t p, int64_t q, TJ2000PacketLayout& own) const {
    own = main;
    const auto tile = tiles.find(q * main.TilesAcross() + p);
    if (tile == tiles.end()) return true;
    for (const auto& [marker, segment] : tile->second.coding)
      if (!own.Segment(marker, segment)) return false;
    return true;
  }
};

// ---- the packet headers, read as a decoder reads them (ISO/IEC 15444-1 B.10)

// A tile's bytes spread over ranges of the stream (its tile-parts' data, or
// its packed packet headers), read through a small window: headers are read
// a few bytes at a time, and the code-block data between them are passed over.
class TJ2000Bytes {
public:
  TJ2000Bytes(TIEBoundedReader& r, int64_t base) : r_(r), base_(base) {}
  void Add(int64_t from, int64_t to) {
    if (to <= from) return;
    ranges_.push_back({from, to, size_});
    size_ += to - from;
  }
  // The stream's ranges under bytes from to to of these.
  void Slice(int64_t from, int64_t to, TJ2000Bytes& into) const {
    for (const TRange& g : ranges_) {
      const int64_t a = std::max(from, g.at), b = std::min(to, g.at + g.to - g.from);
      if (a < b) into.Add(g.from + a - g.at, g.from + b - g.at);
    }
  }
  int64_t Size() const { return size_; }
  // The byte at pos; -1 past the end, or where the stream cannot be read.
  int32_t At(int64_t pos) {
    if (pos < 0 || pos >= size_) return -1;
    if ((pos < at_ || pos >= at_ + int64_t(window_.size())) && !Fill(pos)) return -1;
    return window_[size_t(pos - at_)];
  }

private:
  struct TRange {
    int64_t from, to, at;  // in the stream, and where it starts in these bytes
  };
  bool Fill(int64_t pos) {
    const auto g = std::upper_bound(ranges_.begin(), ranges_.end(), pos,
                                    [](int64_t p, const TRange& range) { return p < range.at; }) -
                   1;
    const int64_t n = std::min<int64_t>(4096, g->to - g->from - (pos - g->at));
    window_.resize(size_t(n));
    at_ = pos;
    if (r_.ReadAt(base_ + g->from + (pos - g->at), window_.data(), n)) return true;
    window_.clear();
    return false;
  }
  TIEBoundedReader& r_;
  int64_t base_, size_ = 0, at_ = 0;
  std::vector<TRange> ranges_;
  std::vector<uint8_t> window_;
};

// The bits of a packet header: after a byte of 0xFF only seven bits of the
// next count (B.10.1). Past the end it reads 0s, as OpenJPEG does, and says so.
struct TJ2000HeaderBits {
  TJ2000Bytes& bytes;
  int64_t pos;
  uint32_t buf = 0;
  int32_t ct = 0;
  bool past = false;

  void ByteIn() {
    buf = (buf << 8) & 0xFFFF;
    ct = buf == 0xFF00 ? 7 : 8;
    const int32_t v = bytes.At(pos);
    past = past || v < 0;
    if (v >= 0) buf |= uint32_t(v);
    ++pos;
  }
  uint32_t Bit() {
    if (ct == 0) ByteIn();
    return buf >> --ct & 1;
  }
  uint32_t Bits(int32_t n) {
    uint32_t v = 0;
    while (n-- > 0) v = v << 1 | Bit();
    return v;
  }
  // The header's end: a byte of 0xFF takes the next one with it.
  void Align() {
    if ((buf & 0xFF) == 0xFF) ByteIn();
    ct = 0;
  }
};

// A tag tree (B.10.2) over the code-blocks of a band of a precinct. Only its
// root is kept until the root's value falls below a threshold: a packet that
// includes nothing of a band costs nothing whatever its size.
class TJ2000TagTree {
public:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  TJ2000TagTree(int64_t w, int64_t h) : w_(w), h_(h) {
    for (int64_t lw = w, lh = h;; lw = (lw + 1) / 2, lh = (lh + 1) / 2) {
      ++levels_;
      if (lw == 1 && lh == 1) break;
    }
  }
  // Whether the leaf's value is below threshold, reading bits until that is known.
  bool Decode(TJ2000HeaderBits& bits, int64_t x, int64_t y, uint32_t threshold) {
    uint32_t low = 0;
    for (int32_t k = levels_ - 1; k >= 0; --k) {
      if (k < levels_ - 1 && nodes_.empty()) Make();
      TNode& n = k == levels_ - 1 ? root_ : nodes_[Index(k, x >> k, y >> k)];
      if (low > n.low)
        n.low = low;
      else
        low = n.low;
      while (low < threshold && low < n.value) {
        if (bits.Bit())
          n.value = low;
        else
          ++low;
      }
      n.low = low;
      if (k == levels_ - 1 && n.value >= threshold) return false;
    }
    return Value(x, y) < threshold;
  }
  // The leaf's value, once Decode has found it below a threshold.
  uint32_t Value(int64_t x, int64_t y) const { return (levels_ == 1 ? root_ : nodes_[Index(0, x, y)]).value; }

private:
  struct TNode {
    uint32_t value = kUnknown, low = 0;
  };
  void Make() {
    int64_t total = 0;
    for (int32_t k = 0; k < levels_ - 1; ++k) {
      offsets_.push_back(total);
      widths_.push_back(CeilDiv(w_, int64_t(1) << k));
      total += widths_.back() * CeilDiv(h_, int64_t(1) << k);
    }
    nodes_.resize(size_t(total));
  }
  size_t Index(int32_t k, int64_t x, int64_t y) const {
    return size_t(offsets_[size_t(k)] + y * widths_[size_t(k)] + x);
  }
  int64_t w_, h_;
  int32_t levels_ = 0;
  TNode root_;
  std::vector<TNode> nodes_;
  std::vector<int64_t> offsets_, widths_;
};

// What a tile's packet headers declare, read in the order OpenJPEG reads the
// packets: for every code-block included, the coding passes OpenJPEG runs
// of those declared times its area (OpenJPEG's t1 runs each pass over every
// sample of the code-block, however few bytes it has), and the bytes of the
// packets that include any code-block: their headers and the code-block
// data they declare, as far as the tile's data hold them. Packets that
// include nothing buy nothing.
class TJ2000PacketHeaders {
public:
  // Zero bit-planes up to this many OpenJPEG 2.5 was seen to read as the
  // tag tree codes them; past it, it read the header's bits otherwise.
  static constexpr uint32_t kMostZeroBitPlanes = 999;
  // OpenJPEG's decoder of high-throughput code-blocks runs a cleanup pass
  // and at most one refinement of each kind; a code-block that declares
  // more is refused by it after the headers are read.
  static constexpr uint32_t kMostHighThroughputPasses = 3;

  // The reading looks at the checkpoint every so many packets it reaches,
  // read or not, and stops (stopped set) when it answers false.
  static constexpr int64_t kCheckEvery = 4096;
  std::function<bool(const TJ2000PacketHeaders&)> checkpoint;
  bool stopped = false;

  int64_t passSamples = 0, codingBytes = 0;

  // The tile's bytes that the reading has not passed yet.
  int64_t Unread() const {
    return std::max<int64_t>(data_.Size() - dataAt_, 0) + (packed_ ? std::max<int64_t>(headers_.Size() - headerAt_, 0) : 0);
  }

  TJ2000PacketHeaders(const TJ2000PacketLayout& layout, TJ2000Bytes& data, TJ2000Bytes* headers)
      : layout_(layout), data_(data), headers_(headers ? *headers : data), packed_(headers != nullptr) {}
  // The tile's geometry: needed by Read and MostPassSamples.
  void Prepare(int64_t p, int64_t q);
  // False where the headers cannot be read as a decoder reads them (what
  // was read until then is counted), or where the checkpoint stopped it.
  bool Read(int64_t p, int64_t q);
  // The passes' samples that the tile's headers could declare at most:
  // every code-block at the most passes its band's bit-planes allow (3 Mb -
  // 2), or a high-throughput one at kMostHighThroughputPasses, times its area.
  int64_t MostPassSamples() const;

private:
  struct TBlock {
    uint8_t lblock = 3, segmentMost = 0, segmentPasses = 0;
    uint8_t planes = 0;    // its bit-planes: the band's less its zero bit-planes
    uint16_t passes = 0;   // declared so far
    bool included = false;
  };
  struct TBand {
    int64_t x0, y0, x1, y1;  // the band's part of the precinct, in the band's samples
    uint32_t cbx, cby;
    int64_t nx, ny;
    uint32_t band;  // 0 LL, 1 HL, 2 LH, 3 HH
    TJ2000TagTree inclusion, zero;
    std::vector<TBlock> blocks;  // made when the band first includes one
  };
  struct TResolution {
    int64_t x0, y0, x1, y1, px0, py0, pw, ph;
    uint32_t levno;
  };
  struct TPacket {
    uint32_t c, r, l;
    int64_t k;
  };
  bool Packet(const TPacket& packet);
  std::vector<TBand> Bands(uint32_t c, uint32_t r, int64_t k) const;
  // The passes of those declared that OpenJPEG runs for the code-block.
  uint32_t PassesRun(const TJ2000PacketLayout::TComp& comp, const TBlock& block, uint32_t passes) const;

  const TJ2000PacketLayout& layout_;
  TJ2000Bytes& data_;
  TJ2000Bytes& headers_;
  bool packed_;
  int64_t dataAt_ = 0, headerAt_ = 0;
  std::array<int64_t, 4> cx0_{}, cy0_{}, cx1_{}, cy1_{};
  std::array<std::vector<TResolution>, 4> resolutions_;
  std::map<std::array<int64_t, 3>, std::vector<TBand>> precincts_;
  uint32_t mostLevels_ = 0;
  bool end_ = false;  // the tile's data or headers are used up
};

std::vector<TJ2000PacketHeaders::TBand> TJ2000PacketHeaders::Bands(uint32_t c, uint32_t r, int64_t k) const {
  const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
  const TResolution& res = resolutions_[c][r];
  const int64_t kx = res.px0 + k % res.pw, ky = res.py0 + k / res.pw;
  const uint32_t n = comp.levels - 1;
  const uint32_t bpx = r == 0 ? comp.ppx[r] : std::max<uint32_t>(comp.ppx[r], 1) - 1;
  const uint32_t bpy = r == 0 ? comp.ppy[r] : std::max<uint32_t>(comp.ppy[r], 1) - 1;
  std::vector<TBand> bands;
  for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
    const uint32_t nb = r == 0 ? n : n - r + 1;
    auto edge = [&](int64_t v, uint32_t odd) {
      const int64_t shift = nb == 0 ? 0 : int64_t(odd) << (nb - 1);
      return CeilDiv(std::max<int64_t>(v - shift, 0), int64_t(1) << nb);
    };
    const int64_t x0 = std::max(edge(cx0_[c], band & 1), kx << bpx);
    const int64_t x1 = std::min(edge(cx1_[c], band & 1), (kx + 1) << bpx);
    const int64_t y0 = std::max(edge(cy0_[c], band >> 1), ky << bpy);
    const int64_t y1 = std::min(edge(cy1_[c], band >> 1), (ky + 1) << bpy);
    if (x1 <= x0 || y1 <= y0) continue;
    const uint32_t cbx = std::min(comp.xcb, bpx), cby = std::min(comp.ycb, bpy);
    const int64_t nx = CeilDiv(x1, int64_t(1) << cbx) - (x0 >> cbx);
    const int64_t ny = CeilDiv(y1, int64_t(1) << cby) - (y0 >> cby);
    bands.push_back({x0, y0, x1, y1, cbx, cby, nx, ny, band, TJ2000TagTree(nx, ny), TJ2000TagTree(nx, ny), {}});
  }
  return bands;
}

uint32_t TJ2000PacketHeaders::PassesRun(const TJ2000PacketLayout::TComp& comp, const TBlock& block,
                                        uint32_t passes) const {
  if (comp.style & 0x40 || layout_.roi) return passes;
  // A code-block of b bit-planes has 3 b - 2 passes; OpenJPEG runs none
  // past them, nor any where its zero bit-planes reach the band's.
  const uint32_t most = block.planes == 0 ? 0 : 3u * block.planes - 2;
  return block.passes >= most ? 0 : std::min(passes, most - block.passes);
}

bool TJ2000PacketHeaders::Packet(const TPacket& packet) {
  const TJ2000PacketLayout::TComp& comp = layout_.comp[packet.c];
  const bool ht = (comp.style & 0x40) != 0;
  // SOP before the packet, in the tile data; OpenJPEG passes over it where it stands.
  if (layout_.sop && data_.At(dataAt_) == 0xFF && data_.At(dataAt_ + 1) == 0x91) dataAt_ += 6;
  if (!packed_) headerAt_ = dataAt_;
  if (headerAt_ >= headers_.Size()) {
    end_ = true;
    return true;
  }
  TJ2000HeaderBits bits{headers_, headerAt_};
  int64_t work = 0, length = 0;
  bool readable = true;
  if (bits.Bit()) {
    std::vector<TBand>& bands = precincts_[{packet.c, packet.r, packet.k}];
    if (bands.empty()) bands = Bands(packet.c, packet.r, packet.k);
    for (TBand& band : bands) {
      for (int64_t iy = 0; iy < band.ny && readable && !bits.past; ++iy)
        for (int64_t ix = 0; ix < band.nx && readable && !bits.past; ++ix) {
          TBlock* block = band.blocks.empty() ? nullptr : &band.blocks[size_t(iy * band.nx + ix)];
          if (!block || !block->included) {
            if (!band.inclusion.Decode(bits, ix, iy, packet.l + 1)) continue;
            if (band.blocks.empty()) band.blocks.resize(size_t(band.nx * band.ny));
            block = &band.blocks[size_t(iy * band.nx + ix)];
            // The zero bit-planes: a node's bits come whole, the root's
            // first, as a decoder that raises the threshold one by one reads them.
            if (!band.zero.Decode(bits, ix, iy, kMostZeroBitPlanes)) {
              readable = bits.past;
              continue;
            }
            const uint32_t zero = band.zero.Value(ix, iy), planes = comp.BitPlanes(packet.r, band.band);
            block->planes = uint8_t(zero < planes ? planes - zero : 0);
            block->included = true;
          } else if (!bits.Bit()) {
            continue;
          }
          // Number of coding passes (B.10.6) and Lblock's increment (B.10.7.1).
          uint32_t passes = 1;
          if (bits.Bit()) {
            passes = 2;
            if (bits.Bit()) {
              passes = 3 + bits.Bits(2);
              if (passes == 6) {
                passes = 6 + bits.Bits(5);
                if (passes == 37) passes = 37 + bits.Bits(7);
              }
            }
          }
          while (readable && bits.Bit()) readable = ++block->lblock <= 32;
          // How OpenJPEG reads the lengths of a high-throughput code-block
          // of more passes than it decodes is not known.
          if (ht && block->passes + passes > kMostHighThroughputPasses) readable = false;
          // A codeword segment ends after every pass (termination on each),
          // after the first ten and then by turns after two raw passes and
          // one coded pass (bypass), or after 109, as OpenJPEG counts them;
          // of a high-throughput code-block, after the cleanup pass and then
          // after two refinement passes.
          for (uint32_t left = passes; left > 0 && readable;) {
            if (block->segmentPasses == block->segmentMost) {
              const uint8_t before = block->segmentMost;
              block->segmentMost = ht              ? (before == 0 ? 1 : 2)
                                   : comp.style & 4 ? 1
                                   : comp.style & 1 ? (before == 0                   ? 10
                                                       : before == 1 || before == 10 ? 2
                                                                                     : 1)
                                                    : 109;
              block->segmentPasses = 0;
            }
            const uint32_t take = std::min<uint32_t>(left, uint32_t(block->segmentMost - block->segmentPasses));
            const int32_t size = block->lblock + int32_t(std::bit_width(take)) - 1;
            readable = size <= 32;
            if (readable) length += bits.Bits(size);
            block->segmentPasses = uint8_t(block->segmentPasses + take);
            left -= take;
          }
          const int64_t w = std::min(band.x1, (band.x0 >> band.cbx << band.cbx) + ((ix + 1) << band.cbx)) -
                            std::max(band.x0, (band.x0 >> band.cbx << band.cbx) + (ix << band.cbx));
          const int64_t h = std::min(band.y1, (band.y0 >> band.cby << band.cby) + ((iy + 1) << band.cby)) -
                            std::max(band.y0, (band.y0 >> band.cby << band.cby) + (iy << band.cby));
          work = SaturatingSum(work, int64_t(PassesRun(comp, *block, passes)) * w * h);
          block->passes = uint16_t(std::min<uint32_t>(block->passes + passes, 0xFFFF));
        }
    }
  }
  // Passes read from a header cut short, or up to where it cannot be read, count.
  passSamples = SaturatingSum(passSamples, work);
  if (!readable) return false;
  bits.Align();
  int64_t headerEnd = bits.pos;
  if (layout_.eph && headers_.At(headerEnd) == 0xFF && headers_.At(headerEnd + 1) == 0x92) headerEnd += 2;
  if (bits.past) {
    end_ = true;
    return true;
  }
  const int64_t header = headerEnd - headerAt_;
  headerAt_ = headerEnd;
  if (!packed_) dataAt_ = headerEnd;
  const int64_t held = std::clamp<int64_t>(data_.Size() - dataAt_, 0, length);
  if (work > 0) codingBytes = SaturatingSum(codingBytes, header + held);
  dataAt_ += held;
  end_ = held < length;
  return true;
}

int64_t TJ2000PacketHeaders::MostPassSamples() const {
  int64_t most = 0;
  for (uint32_t c = 0; c < layout_.comps; ++c) {
    const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
    const uint32_t n = comp.levels - 1;
    for (uint32_t r = 0; r < comp.levels; ++r)
      for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
        const uint32_t nb = r == 0 ? n : n - r + 1;
        auto edge = [&](int64_t v, uint32_t odd) {
          const int64_t shift = nb == 0 ? 0 : int64_t(odd) << (nb - 1);
          return CeilDiv(std::max<int64_t>(v - shift, 0), int64_t(1) << nb);
        };
        const int64_t w = edge(cx1_[c], band & 1) - edge(cx0_[c], band & 1);
        const int64_t h = edge(cy1_[c], band >> 1) - edge(cy0_[c], band >> 1);
        if (w <= 0 || h <= 0) continue;
        const uint32_t planes = comp.BitPlanes(r, band);
        const int64_t passes = comp.style & 0x40 ? kMostHighThroughputPasses : planes == 0 ? 0 : 3 * planes - 2;
        most = SaturatingSum(most, win::SaturatingProduct(passes, win::SaturatingProduct(w, h)));
      }
  }
  return most;
}

void TJ2000PacketHeaders::Prepare(int64_t p, int64_t q) {
  const TJ2000PacketLayout::TArea a = layout_.Area(p, q);
  for (uint32_t c = 0; c < layout_.comps; ++c) {
    const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
    cx0_[c] = CeilDiv(a.x0, comp.dx), cx1_[c] = CeilDiv(a.x1, comp.dx);
    cy0_[c] = CeilDiv(a.y0, comp.dy), cy1_[c] = CeilDiv(a.y1, comp.dy);
    mostLevels_ = std::max(mostLevels_, comp.levels);
    resolutions_[c].clear();
    for (uint32_t r = 0; r < comp.levels; ++r) {
      const uint32_t levno = comp.levels - 1 - r;
      TResolution res{CeilDiv(cx0_[c], int64_t(1) << levno),
                      CeilDiv(cy0_[c], int64_t(1) << levno),
                      CeilDiv(cx1_[c], int64_t(1) << levno),
                      CeilDiv(cy1_[c], int64_t(1) << levno),
                      0,
                      0,
                      0,
                      0,
                      levno};
      if (res.x1 > res.x0 && res.y1 > res.y0) {
        res.px0 = res.x0 >> comp.ppx[r], res.py0 = res.y0 >> comp.ppy[r];
        res.pw = CeilDiv(res.x1, int64_t(1) << comp.ppx[r]) - res.px0;
        res.ph = CeilDiv(res.y1, int64_t(1) << comp.ppy[r]) - res.py0;
      }
      resolutions_[c].push_back(res);
    }
  }
}

// The packets of a pass in the order OpenJPEG's iterator reads them
// (B.12): led by layers or resolution levels, the precincts of each in
// turn; led by positions, the precincts of the pass's components and levels
// merged by where the walk over the tile's positions reaches them (their
// corner on the reference grid, or the tile's edge for the first row or
// column), without walking the positions. Each packet once: the record of
// those read carries over the passes of the progression order changes.
bool TJ2000PacketHeaders::Read(int64_t p, int64_t q) {
  Prepare(p, q);
  const TJ2000PacketLayout::TArea a = layout_.Area(p, q);
  const uint32_t comps = layout_.comps;
  std::array<std::vector<std::vector<bool>>, 4> read;  // of each component and level: layer x precinct
  for (uint32_t c = 0; c < comps; ++c)
    for (const TResolution& res : resolutions_[c]) read[c].emplace_back(size_t(res.pw * res.ph) * layout_.layers);
  int64_t steps = 0;
  // False when the reading is to stop: a header that cannot be read, or the checkpoint.
  auto visit = [&](uint32_t c, uint32_t r, uint32_t l, int64_t k) {
    if (++steps % kCheckEvery == 0 && checkpoint && !checkpoint(*this)) return !(stopped = true);
    const TResolution& res = resolutions_[c][r];
    const size_t at = size_t(l * res.pw * res.ph + k);
    if (read[c][r][at]) return true;
    read[c][r][at] = true;
    return Packet({c, r, l, k}) && !end_;
  };
  using TPass = TJ2000PacketLayout::TPass;
  const std::vector<TPass> whole = {{0, 0, layout_.layers, mostLevels_, comps, layout_.order}};
  for (const TPass& pass : layout_.changes.empty() ? whole : layout_.changes) {
    const uint32_t ce = pass.ce == 0 ? comps : std::min(pass.ce, comps);
    const uint32_t lye = std::min(pass.lye, layout_.layers);
    const uint32_t re = std::min(pass.re, mostLevels_);
    auto levels = [&](uint32_t c) { return std::min(pass.re, layout_.comp[c].levels); };
    auto precincts = [&](uint32_t c, uint32_t r) { return resolutions_[c][r].pw * resolutions_[c][r].ph; };
    bool on = true;
    switch (pass.order) {
      case TJ2000PacketLayout::kLRCP:
        for (uint32_t l = 0; l < lye && on; ++l)
          for (uint32_t r = pass.rs; r < re && on; ++r)
            for (uint32_t c = pass.cs; c < ce && on; ++c)
              for (int64_t k = 0; r < levels(c) && k < precincts(c, r) && on; ++k) on = visit(c, r, l, k);
        break;
      case TJ2000PacketLayout::kRLCP:
        for (uint32_t r = pass.rs; r < re && on; ++r)
          for (uint32_t l = 0; l < lye && on; ++l)
            for (uint32_t c = pass.cs; c < ce && on; ++c)
              for (int64_t k = 0; r < levels(c) && k < precincts(c, r) && on; ++k) on = visit(c, r, l, k);
        break;
      default: {
        // A cursor over the precincts of a component's level in raster
        // order, which is the order of their corners (y, then x).
        struct TCursor {
          int64_t y, x;
          uint32_t c, r;
          int64_t k;
        };
        auto corner = [&](TCursor& t) {
          const TResolution& res = resolutions_[t.c][t.r];
          const TJ2000PacketLayout::TComp& comp = layout_.comp[t.c];
          t.x = std::max(a.x0, ((res.px0 + t.k % res.pw) << (comp.ppx[t.r] + res.levno)) * comp.dx);
          t.y = std::max(a.y0, ((res.py0 + t.k / res.pw) << (comp.ppy[t.r] + res.levno)) * comp.dy);
        };
        // RPCL merges the components of each level by (y, x, c); PCRL all
        // levels of all components by (y, x, c, r); CPRL the levels of each
        // component by (y, x, r).
        const uint8_t order = pass.order;
        auto later = [order](const TCursor& u, const TCursor& v) {
          if (u.y != v.y) return u.y > v.y;
          if (u.x != v.x) return u.x > v.x;
          return order == TJ2000PacketLayout::kCPRL ? u.r > v.r : u.c != v.c ? u.c > v.c : u.r > v.r;
        };
        auto merge = [&](uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) {
          std::vector<TCursor> heap;
          for (uint32_t c = c0; c < c1; ++c)
            for (uint32_t r = r0; r < std::min(r1, levels(c)); ++r)
              if (precincts(c, r) > 0) {
                heap.push_back({0, 0, c, r, 0});
                corner(heap.back());
              }
          std::make_heap(heap.begin(), heap.end(), later);
          while (!heap.empty() && on) {
            std::pop_heap(heap.begin(), heap.end(), later);
            TCursor& t = heap.back();
            for (uint32_t l = 0; l < lye && on; ++l) on = visit(t.c, t.r, l, t.k);
            if (++t.k < precincts(t.c, t.r)) {
              corner(t);
              std::push_heap(heap.begin(), heap.end(), later);
            } else {
              heap.pop_back();
            }
          }
        };
        if (order == TJ2000PacketLayout::kRPCL)
          for (uint32_t r = pass.rs; r < re && on; ++r) merge(pass.cs, ce, r, r + 1);
        else if (order == TJ2000PacketLayout::kPCRL)
          merge(pass.cs, ce, pass.rs, re);
        else
          for (uint32_t c = pass.cs; c < ce && on; ++c) merge(c, c + 1, pass.rs, re);
      }
    }
    if (!on) return end_ && !stopped;
  }
  return true;
}

// Where a COD segment sets the multiple component transform (SGcod's last
// byte 1), from the origin; its marker at cod. Of fewer than three
// components OpenJPEG reports that as an error and decodes without it; told
// of no transform, it decodes the same.
void TakeTransformFlag(TIEBoundedReader& r, int64_t base, int64_t cod, std::vector<int64_t>& flags) {
  uint8_t b[2];
  // Marker, Lcod, Scod, the progression order and the layers (16 bits), then the flag.
  if (r.ReadAt(base + cod + 2, b, 2) && (b[0] << 8 | b[1]) >= 7 && r.ReadAt(base + cod + 8, b, 1) && b[0] == 1)
    flags.push_back(cod + 8);
}

// Layers x precincts of every tile, component and resolution level, each
// tile as its own segments leave it, stopping once past limit; -1 for a
// grid of too many tiles or a tile's segment unreadable.
int64_t Packets(const TJ2000PacketLayout& layout, const TJ2000TileParts& parts, int64_t limit) {
  int64_t packets = 0;
  const int64_t tw = layout.TilesAcross(), th = layout.TilesDown();
  if (win::SaturatingProduct(tw, th) > kMaxTiles) return -1;
  TJ2000PacketLayout own;
  for (int64_t q = 0; q < th; ++q)
    for (int64_t p = 0; p < tw; ++p) {
      if (!parts.Layout(layout, p, q, own)) return -1;
      packets = SaturatingSum(packets, own.Tile(p, q).packets);
      if (packets > limit) return packets;
    }
  return packets;
}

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
    return Fail(messages_.Errors.empty() ? std::string("OpenJPEG failed ") + step : "OpenJPEG: " + messages_.Errors);
  }
  bool WeighTheHeader();
  bool WeighThePackets(TIEBoundedReader& r, int64_t base, const TJ2000PacketLayout& layout,
                       const TJ2000TileParts& present, TJ2000Bytes& ppm, int64_t work);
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
      return Fail("components too large to decode");
  if (!win::ImageBufferBytes(int64_t(width_) * 4, height_, int64_t(im.numcomps), bytes))
    return Fail("picture too large to decode");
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

// OpenJPEG sets up every tile the SIZ segment declares as soon as it reads it
// (kTileBytes and more for each component), and gives each tile a copy of
// the main header's transform records (MCT, MCC, MCO) once it reaches the
// first tile: all before any tile data, so that a header of a few bytes could
// cost seconds and gigabytes. Then, for each tile it decodes, it sets up every
// code-block and precinct of every band at once and walks every packet of
// every layer, whether or not the stream holds data for them; in the
// position-led orders its iterator walks the tile's positions at the
// smallest precinct step instead, for every resolution level and component,
// and all of it again for each progression order change. That is weighed
// here, from the main header and each tile's own COD, COC and POC segments:
// - A true code stream holds, after SIZ, a tile-part for every tile (its SOT
//   segment and SOD marker) and in it a packet, of a byte at least, for every
//   component that the tile covers; and a tile-part for every tile-part that a
//   tile declares (TNsot), however its tiles code them.
// - Every packet takes a byte at least: those of the tiles present in the
//   tile data or in packed headers (PPM, PPT), those of all tiles in the
//   bytes after SIZ. More packets than those hold are never all there.
// - Samples, code-blocks, precincts and the walk are work with no byte
//   behind them (a flat picture codes millions of code-blocks in a few
//   packets, and precincts a sample wide in one component and high in another
//   make millions of positions): beyond kFreeWork, and samples beyond
//   kFreeSamples, each byte of tile data or of packed packet headers must
//   carry kPixelsPerCodedByte samples' worth. Only those bytes can code
//   samples: comments, segments OpenJPEG passes over and bytes after the
//   tile-parts carry nothing, however many there are.
// - The copies of the transform records stay within kTransformCopyBytes.
//   When an allocation fails while OpenJPEG makes them, its clean-up frees
//   memory twice and ends the process; so, too, the memory for the whole
//   set-up is made sure of before OpenJPEG starts.
// - The whole set-up, with the largest tile's code-blocks, precincts and
//   packet record (OpenJPEG keeps one tile's at a time), stays within a small
//   multiple of what the picture needs, plus an allowance: a small picture cut
//   into thousands of tiles, or into code-blocks of a few pixels, is refused.
// OpenJPEG passes over markers it does not know between SOC and SIZ (FF30,
// for one) and reads the SIZ after them. SIZ must follow SOC (ISO/IEC
// 15444-1 A.5.1), and a code stream where it does not is refused: the
// weighing never has to guess where OpenJPEG finds SIZ.
bool TJ2000Reader::WeighTheHeader() {
  TIEBoundedReader r(stream_);
  const int64_t base = user_.Origin;
  int64_t start = 0;
  uint16_t length = 0;
  uint8_t b[2];
  TJP2Header header;
  if (!CodeStreamStart(r, base, start, &header)) return Fail("no code stream found");
  // Read now, while the stream is ours; a fault counts once OpenJPEG has read the header.
  if (header.box.type != 0) jp2_.Read(r, base, header, jp2Fault_);
  if (!r.ReadAt(base + start + 2, b, 2)) return Fail("the code stream ends after SOC");
  if (b[0] != 0xFF || b[1] != 0x51) {
    return Fail("the code stream's second marker is " + IntToHex(b[0] << 8 | b[1], 4) + ", not SIZ");
  }
  if (!r.ReadU16(base + start + 4, true, length) || length < 2) return Fail("the SIZ segment is cut short");
  std::vector<uint8_t> body(size_t(length - 2));
  if (!r.ReadAt(base + start + 6, body.data(), int64_t(body.size()))) return Fail("the SIZ segment is cut short");
  TJ2000PacketLayout layout;
  const std::string fault = layout.Siz(body);
  if (!fault.empty()) return Fail(fault);
  grid_ = layout;
  const int64_t tiles = win::SaturatingProduct(layout.TilesAcross(), layout.TilesDown());
  if (tiles > kMaxTiles)
    return Fail(std::to_string(tiles) + " tiles; a code stream numbers at most " + std::to_string(kMaxTiles));
  int64_t at = start + 4 + length;
  const int64_t left = r.Size() - base - at;
  const int64_t least = kTilePartBytes * tiles + layout.CoveredTileComponents();
  if (least > left)
    return Fail(std::to_string(tiles) + " tiles need at least " + std::to_string(least) + " bytes; " +
                std::to_string(left) + " follow the SIZ segment");

  TJ2000Transforms transforms;
  bool coding = true;
  int64_t packedBytes = 0;
  TJ2000Bytes ppm(r, base);   // the main header's packed packet headers
  std::vector<int64_t> cods;  // the main header's COD segments
  for (int64_t unknown = at; unknown >= 0;) {
    unknown = -1;
    WalkMainHeader(r, base, at, [&](uint8_t marker, int64_t pos, uint16_t size) {
      uint8_t index[2] = {0, 0};
      // Zmct, then Imct (16 bits); Zmcc, then Imcc (8 bits). An index cut off reads as 0.
      if (marker == 0x74 || marker == 0x75) r.ReadAt(base + pos + 6, index, marker == 0x74 ? 2 : 1);
      if (marker == 0x74) {
        int64_t& kept = transforms.mct[uint16_t(index[0] << 8 | index[1])];
        kept = std::max<int64_t>(kept, size);
      }
      if (marker == 0x75) transforms.mcc.set(index[0]);
      if (marker == 0x77) transforms.mco = true;
      if (marker == 0x60) packedBytes += size - 2;
      if (marker == 0x60 && size > 3) ppm.Add(pos + 5, pos + 2 + size);  // after Zppm
      if (marker == 0x52) cods.push_back(pos);
      if (TJ2000PacketLayout::CodingMarker(marker)) {
        body.resize(size_t(size - 2));
        coding = coding && r.ReadAt(base + pos + 4, body.data(), int64_t(body.size())) && layout.Segment(marker, body);
      }
      if (OpjKnowsMainMarker(marker)) return true;
      unknown = pos;
      return false;
    });
    if (unknown >= 0 && !NextKnownMainMarker(r, base, unknown + 2, at)) break;
  }
  if (!coding || !layout.cod) return Fail("the main header's coding style (COD, COC) is missing or unreadable");
  if (layout.changes.size() > kMaxProgressionChanges)
    return Fail(std::to_string(layout.changes.size()) + " progression order changes in the main header; at most " +
                std::to_string(kMaxProgressionChanges) + " are read");
  const int64_t copies = tiles * transforms.PerTile(layout.comps);
  if (copies > kTransformCopyBytes)
    return Fail(std::to_string(tiles) + " tiles would each hold a copy of " +
                std::to_string(transforms.PerTile(layout.comps)) + " bytes of the main header's transform records: " +
                std::to_string(copies) + " bytes, at most " + std::to_string(kTransformCopyBytes));

  TJ2000TileParts present;
  present.Walk(r, base, at, tiles, &progress_.Flag());
  if (present.stopped) return Stopped();
  user_.Cleared.clear();
  if (layout.comps < 3) {
    cods.insert(cods.end(), present.cods.begin(), present.cods.end());
    for (const int64_t cod : cods) TakeTransformFlag(r, base, cod, user_.Cleared);
  }
  const int64_t tileBytes = std::max<int64_t>(0, r.Size() - base - at);
  int64_t declared = 0;
  for (const auto& [index, tile] : present.tiles) declared += tile.declared;
  if (declared * kTilePartBytes > tileBytes)
    return Fail(std::to_string(declared) + " tile-parts need at least " + std::to_string(declared * kTilePartBytes) +
                " bytes; " + std::to_string(tileBytes) + " follow the main header");

  // The picture: OpenJPEG's samples of each component and the bitmap.
  auto span = [](uint32_t from, uint32_t to, uint32_t step) { return CeilDiv(to, step) - CeilDiv(from, step); };
  const int64_t area = win::SaturatingProduct(int64_t(layout.x1) - layout.x0, int64_t(layout.y1) - layout.y0);
  int64_t picture = win::SaturatingProduct(area, 3), samples = 0;
  for (uint32_t k = 0; k < layout.comps; ++k) {
    const TJ2000PacketLayout::TComp& c = layout.comp[k];
    samples = SaturatingSum(samples,
                            win::SaturatingProduct(span(layout.x0, layout.x1, c.dx), span(layout.y0, layout.y1, c.dy)));
  }
  picture = SaturatingSum(picture, win::SaturatingProduct(samples, 4));

  // Each tile as its own segments leave it. The packets of the tiles present
  // must be in their tile data; every tile counts for the work, the memory
  // and the packets the whole stream must hold, should OpenJPEG find
  // tile-parts where this walk did not (it looks for the next marker it knows
  // after a damaged one, and may take up at a tile-part far on).
  TJ2000TileCost all;
  int64_t largestTile = 0, everyPacket = 0;
  TJ2000PacketLayout own;
  tilesWhole_ = present.Complete(tiles);
  for (int64_t q = 0; q < layout.TilesDown(); ++q)
    for (int64_t p = 0; p < layout.TilesAcross(); ++p) {
      if (progress_.Aborted()) return Stopped();
      const std::string tile = "tile " + std::to_string(q * layout.TilesAcross() + p);
      if (!present.Layout(layout, p, q, own)) return Fail(tile + "'s coding style is unreadable");
      if (own.changes.size() > kMaxProgressionChanges)
        return Fail(tile + " has " + std::to_string(own.changes.size()) + " progression order changes; at most " +
                    std::to_string(kMaxProgressionChanges) + " are read");
      tilesWhole_ = tilesWhole_ && own.EveryResolution();
      const TJ2000TileCost t = own.Tile(p, q);
      all.codeBlocks = SaturatingSum(all.codeBlocks, t.codeBlocks);
      all.blockWork = SaturatingSum(all.blockWork, t.blockWork);
      all.precincts = SaturatingSum(all.precincts, t.precincts);
      all.walk = SaturatingSum(all.walk, t.walk);
      everyPacket = SaturatingSum(everyPacket, t.packets);
      if (present.tiles.count(q * layout.TilesAcross() + p)) all.packets = SaturatingSum(all.packets, t.packets);
      largestTile =
          std::max(largestTile, SaturatingSum(SaturatingSum(win::SaturatingProduct(t.codeBlocks, kCodeBlockBytes),
                                                            win::SaturatingProduct(t.precincts, kPrecinctBytes)),
                                              t.iteratorBytes));
    }
  if (all.packets > present.dataBytes + packedBytes + present.packedBytes)
    return Fail(std::to_string(all.packets) + " packets in " + std::to_string(present.dataBytes) +
                " bytes of tile data and " + std::to_string(packedBytes + present.packedBytes) +
                " of packet headers; each packet takes one at least");
  if (everyPacket > left)
    return Fail(std::to_string(everyPacket) + " packets in " + std::to_string(tiles) + " tiles; " +
                std::to_string(left) + " bytes follow the SIZ segment, and each packet takes one at least");
  const int64_t work =
      SaturatingSum(SaturatingSum(std::max<int64_t>(samples - kFreeSamples, 0),
                                  SaturatingSum(all.blockWork, win::SaturatingProduct(all.precincts, kCodeBlockWork))),
                    all.walk / kWalkStepsPerSample + (all.walk % kWalkStepsPerSample != 0 ? 1 : 0));
  codingBytes_ = present.dataBytes + present.cutDataBytes + packedBytes + present.packedBytes;
  const int64_t carried = SaturatingSum(kFreeWork, win::SaturatingProduct(codingBytes_, kPixelsPerCodedByte));
  if (work > carried)
    return Fail(std::to_string(samples) + " samples, " + std::to_string(all.codeBlocks) + " code-blocks, " +
                std::to_string(all.precincts) + " precincts and " + std::to_string(all.walk) +
                " steps of the packet walk from " + std::to_string(codingBytes_) +
                " bytes of tile data and packet headers: the work of " + std::to_string(work) + " samples, at most " +
                std::to_string(carried));

  const int64_t setUp = SaturatingSum(
      tiles * (kTileBytes + kTileComponentBytes * layout.comps) + copies + declared * kTilePartIndexBytes, largestTile);
  const int64_t allowed = SaturatingSum(win::SaturatingProduct(picture, kSetUpPerPictureByte), kSetUpAllowance);
  if (setUp > allowed)
    return Fail(std::to_string(tiles) + " tiles take " + std::to_string(setUp) + " bytes to set up; a picture of " +
                std::to_string(area) + " pixels and " + std::to_string(layout.comps) + " components allows " +
                std::to_string(allowed));
  // The set-up's blocks and what the allocator adds to them, with room to spare.
  if (transforms.Any() && !win::MemoryAvailable(setUp + setUp / 4 + (int64_t(4) << 20)))
    return Fail("no memory to set up " + std::to_string(tiles) + " tiles (" + std::to_string(setUp) + " bytes)");
  return WeighThePackets(r, base, layout, present, ppm, work);
}

// The work weighed so far is paid again, with the coding passes the packet
// headers declare and OpenJPEG runs (kPassSamplesPerSample), by the bytes of
// the packets that include a code-block alone: their headers and the
// code-block data they declare. Packets that include nothing, and bytes
// after the last packet, pay for nothing, so a tile of millions of small
// code-blocks whose data are zeros (empty packets) is refused before
// OpenJPEG sets its code-blocks up. The weighing fails closed: a tile whose
// headers cannot be read as a decoder reads them (a damaged stream OpenJPEG
// may still decode) declares the most they could, every code-block at the
// most passes its quantisation allows, and is paid by all its bytes.
bool TJ2000Reader::WeighThePackets(TIEBoundedReader& r, int64_t base, const TJ2000PacketLayout& layout,
                                   const TJ2000TileParts& present, TJ2000Bytes& ppm, int64_t work) {
  struct TTileBytes {
    TJ2000Bytes data, headers;
    bool packed = false, unreadable = false;
    TTileBytes(TIEBoundedReader& reader, int64_t at) : data(reader, at), headers(reader, at) {}
  };
  std::map<int64_t, TTileBytes> tiles;
  std::vector<const TJ2000TileParts::TPart*> parts;
  for (const TJ2000TileParts::TPart& part : present.parts) parts.push_back(&part);
  if (present.cutPart.tile >= 0) parts.push_back(&present.cutPart);
  int64_t ppmAt = 0;
  for (const TJ2000TileParts::TPart* part : parts) {
    TTileBytes& tile = tiles.try_emplace(part->tile, r, base).first->second;
    tile.data.Add(part->data, part->end);
    if (ppm.Size() > 0) {
      // Nppm, then the tile-part's packet headers.
      int64_t n = 0;
      for (int k = 0; k < 4; ++k) {
        const int32_t v = ppm.At(ppmAt + k);
        tile.unreadable = tile.unreadable || v < 0;
        n = n << 8 | std::max(v, 0);
      }
      ppm.Slice(ppmAt + 4, ppmAt + 4 + n, tile.headers);
      tile.unreadable = tile.unreadable || ppmAt + 4 + n > ppm.Size();
      ppmAt += 4 + n;
      tile.packed = true;
    }
    for (const auto& [from, to] : part->packed) {
      tile.headers.Add(from, to);
      tile.packed = true;
    }
  }
  int64_t passSamples = 0, coded = 0, left = 0;
  for (const auto& [index, tile] : tiles) left = SaturatingSum(left, tile.data.Size() + tile.headers.Size());
  auto refuse = [&](int64_t declared, int64_t paying, int64_t most) {
    return Fail("the work of " + std::to_string(SaturatingSum(work, CeilDiv(declared, kPassSamplesPerSample))) +
                " samples, " + std::to_string(declared) + " samples in the coding passes the packet headers declare and " +
                std::to_string(work) + " in the rest, from " + std::to_string(paying) +
                " bytes of packets that include a code-block; at most " + std::to_string(most));
  };
  bool unpayable = false;
  TJ2000PacketLayout own;
  for (auto& [index, tile] : tiles) {
    if (progress_.Aborted()) return Stopped();
    const int64_t p = index % layout.TilesAcross(), q = index / layout.TilesAcross();
    if (!present.Layout(layout, p, q, own)) own = layout;  // refused before, were it so
    const int64_t bytes = tile.data.Size() + tile.headers.Size();
    left -= bytes;
    TJ2000PacketHeaders headers(own, tile.data, tile.packed ? &tile.headers : nullptr);
    headers.Prepare(p, q);
    const int64_t most = headers.MostPassSamples();
    // Now and then the reading looks at the caller's flag, and at whether
    // the work due can still be paid by the bytes left: read on, this
    // tile's bytes yet to come; found unreadable, all of them, with the most
    // its headers could declare.
    headers.checkpoint = [&](const TJ2000PacketHeaders& h) {
      if (progress_.Aborted()) return false;
      auto due = [&](int64_t declared) {
        return SaturatingSum(work, CeilDiv(SaturatingSum(passSamples, declared), kPassSamplesPerSample));
      };
      auto paid = [&](int64_t from) {
        return SaturatingSum(kFreeWork, win::SaturatingProduct(SaturatingSum(SaturatingSum(coded, from), left),
                                                               kPixelsPerCodedByte));
      };
      unpayable = due(h.passSamples) > paid(h.codingBytes + h.Unread()) &&
                  due(std::max(h.passSamples, most)) > paid(bytes);
      return !unpayable;
    };
    if (!tile.unreadable && headers.Read(p, q)) {
      passSamples = SaturatingSum(passSamples, headers.passSamples);
      coded = SaturatingSum(coded, headers.codingBytes);
      continue;
    }
    if (unpayable)
      return refuse(SaturatingSum(passSamples, headers.passSamples), SaturatingSum(coded, headers.codingBytes),
                    SaturatingSum(kFreeWork, win::SaturatingProduct(SaturatingSum(coded, headers.codingBytes + headers.Unread()) + left,
                                                                    kPixelsPerCodedByte)));
    if (headers.stopped) return Stopped();
    // Headers a decoder may read otherwise declare the most they could,
    // and all the tile's bytes may carry it.
    passSamples = SaturatingSum(passSamples, std::max(headers.passSamples, most));
    coded = SaturatingSum(coded, bytes);
  }
  const int64_t due = SaturatingSum(work, CeilDiv(passSamples, kPassSamplesPerSample));
  const int64_t paid = SaturatingSum(kFreeWork, win::SaturatingProduct(coded, kPixelsPerCodedByte));
  if (due > paid) return refuse(passSamples, coded, paid);
  return true;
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
  if (!bitmap_.Allocate(width_, height_, format)) return Fail("no memory for the picture");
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
    if (!reader.Run()) progress.Abort(reader.Message());
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  // Only once the reader has given back what it and OpenJPEG held: the
  // message takes memory too.
  if (outOfMemory) progress.Abort("JPEG 2000: out of memory");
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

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
//   before anything is decoded: OpenJPEG allocates every component whole.
//   Before OpenJPEG sees the header, what it will set up for the tiles is
//   weighed against the bytes after SIZ and against the picture
//   (WeighTheHeader): OpenJPEG sets each tile up at once, and each tile's
//   code-blocks, precincts and packets when its decoding starts, whether or
//   not the stream holds data for them. SIZ must follow SOC, in a JP2's code
//   stream box as in a bare code stream.
// - Colour: a JP2's grey, sRGB and sYCC colour spaces are read as such; a
//   code stream carries none, so 1 or 2 components read as grey and 3 or 4
//   as RGB. Any other colour space, or more than 4 components, aborts.
// - Components are taken by colour type: the first non-alpha ones in order.
//   Opacity (a JP2 channel definition, or without one the component past
//   the colours: grey and alpha, RGBA) becomes the alpha channel.
// - Each component keeps its own precision, steps and offset. An image
//   sample that its component does not cover reads 0, as OpenJPEG's own
//   upsampling gives it; nothing outside a component's buffer is ever read.
//   A sample of precision p keeps its top 8 bits: (value shl (32 - p)) shr
//   24 on 32 bits. Precisions outside 1..32 abort.
// - OpenJPEG's errors are kept (warnings only counted): any error fails the
//   read with OpenJPEG's text. So does a decode from which no code-block
//   reached the picture (see SomethingDecoded); absent tiles of a stream
//   OpenJPEG reads without error stay as it leaves them.
// - sYCC goes through single-precision tables that IEJ2000Initialize builds;
//   IEJ2000Finalize has nothing of OpenJPEG to release and empties them.
// - Progress and the abort flag per output row.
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
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstring>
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
// long as 64 samples of the picture (3 to 5 us against 50 ns a sample). So
// much work needs no coded byte behind it.
constexpr int64_t kCodeBlockWork = 64;
constexpr int64_t kFreeWork = int64_t(1) << 23;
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
  X(opj_decode) X(opj_end_decompress) X(opj_create_compress) X(opj_set_default_encoder_parameters)       \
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
};

OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* u = static_cast<TOpjStreamUser*>(user);
  try {
    const int32_t want = int32_t(std::min<OPJ_SIZE_T>(count, std::numeric_limits<int32_t>::max()));
    const int32_t got = u->Stream->Read(buffer, want);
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

// One component as the row loop reads it: the sample index of every image
// column (-1 where the component does not cover it) and the shift to 8 bits.
struct TComponentReader {
  const opj_image_comp_t* comp = nullptr;
  std::vector<int32_t> column;
  int32_t dy = 1, top = 0, shift = 0;

  void Prepare(const opj_image_t& image, const opj_image_comp_t& c, int32_t width) {
    comp = &c;
    shift = 32 - int32_t(c.prec);
    dy = int32_t(c.dy);
    // The component's first sample, in image rows and columns.
    top = int32_t(int64_t(c.y0) * c.dy - image.y0);
    const int64_t left = int64_t(c.x0) * c.dx - image.x0;
    column.resize(size_t(width));
    for (int32_t x = 0; x < width; ++x) {
      const int64_t d = x - left;
      const int64_t i = d < 0 ? -1 : d / c.dx;
      column[size_t(x)] = i < int64_t(c.w) ? int32_t(i) : -1;
    }
  }
  // The row's samples, or null where the component does not cover the row.
  const OPJ_INT32* Row(int32_t y) const {
    const int64_t d = int64_t(y) - top;
    if (d < 0 || d / dy >= int64_t(comp->h)) return nullptr;
    return comp->data + size_t(d / dy) * comp->w;
  }
  uint8_t Sample(const OPJ_INT32* row, int32_t x) const {
    const int32_t i = column[size_t(x)];
    if (!row || i < 0) return 0;
    return uint8_t(uint32_t(uint64_t(uint32_t(row[i])) << shift) >> 24);  // the top 8 of 32 bits
  }
};

uint8_t Clamp255(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
// Of two counts that are not negative.
int64_t SaturatingSum(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

class TJ2000Reader {
public:
  TJ2000Reader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview, TIECodecProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), preview_(preview), progress_(progress) {}
  bool Run();
  const std::string& Message() const { return message_; }

private:
  bool Fail(std::string why) {
    if (message_.empty()) message_ = "JPEG 2000: " + std::move(why);
    return false;
  }
  // A call OpenJPEG refused, or one after which it reported an error: its own words.
  bool OpjFailed(const char* step) {
    return Fail(messages_.Errors.empty() ? std::string("OpenJPEG failed ") + step
                                         : "OpenJPEG: " + messages_.Errors);
  }
  bool WeighTheHeader();
  bool ChooseComponents();
  bool Decode();
  bool SomethingDecoded();
  bool WritePixels();

  TStream& stream_;
  TIEBitmap& bitmap_;
  TIOParamsVals& params_;
  bool preview_;
  TIECodecProgress& progress_;
  std::string message_;
  TOpjMessages messages_;
  TOpjStreamUser user_;
  TCodecPtr codec_;
  TOpjStreamPtr opjStream_;
  TImagePtr image_;
  TJ2000Colour colour_ = jcGrey;
  bool decoded_ = false;
  std::vector<uint32_t> chosen_;
  int32_t alpha_ = -1;  // the opacity component, -1 for none
  int32_t width_ = 0, height_ = 0;
};

// OpenJPEG tells a JP2's colour space and channel definitions only once the
// image is decoded; the header step goes by the component count, which gives
// the same samples per pixel for grey, sRGB and sYCC.
bool TJ2000Reader::ChooseComponents() {
  const opj_image_t& im = *image_;
  const uint32_t n = im.numcomps;
  if (n == 0 || n > 4) return Fail(std::to_string(n) + " components; 1 to 4 are read");
  switch (im.color_space) {
    case OPJ_CLRSPC_GRAY: colour_ = jcGrey; break;
    case OPJ_CLRSPC_SRGB: colour_ = jcRGB; break;
    case OPJ_CLRSPC_SYCC: colour_ = jcYCbCr; break;
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_UNKNOWN: colour_ = n <= 2 ? jcGrey : jcRGB; break;
    default: return Fail("colour space " + std::to_string(int(im.color_space)) + " is not read");
  }
  const uint32_t wanted = colour_ == jcGrey ? 1 : 3;
  chosen_.clear();
  alpha_ = -1;
  for (uint32_t i = 0; i < n; ++i) {
    if (!im.comps[i].alpha && chosen_.size() < wanted)
      chosen_.push_back(i);
    else if (im.comps[i].alpha && alpha_ < 0)
      alpha_ = int32_t(i);
  }
  // Channel definitions that leave too few colour components: the first ones.
  for (uint32_t i = 0; chosen_.size() < wanted && i < n; ++i)
    if (std::find(chosen_.begin(), chosen_.end(), i) == chosen_.end() && int32_t(i) != alpha_) chosen_.push_back(i);
  if (chosen_.size() < wanted) return Fail("too few colour components");
  // Without channel definitions (a code stream, or a JP2 without them) the
  // one component past the colours is opacity: grey and alpha, RGBA.
  if (alpha_ < 0 && n == wanted + 1) {
    bool marked = false;
    for (uint32_t i = 0; i < n; ++i) marked = marked || im.comps[i].alpha;
    if (!marked) alpha_ = int32_t(n - 1);
  }
  for (uint32_t k = 0; k <= chosen_.size(); ++k) {
    if (k == chosen_.size() && alpha_ < 0) break;
    const uint32_t i = k < chosen_.size() ? chosen_[k] : uint32_t(alpha_);
    const opj_image_comp_t& c = im.comps[i];
    if (!c.data && decoded_) return Fail("OpenJPEG decoded no sample of component " + std::to_string(i));
    if (c.prec < 1 || c.prec > 32) return Fail("component precision " + std::to_string(c.prec));
    if (c.dx == 0 || c.dy == 0) return Fail("component step 0");
  }
  return true;
}

bool TJ2000Reader::Decode() {
  const opj_image_t& im = *image_;
  // OpenJPEG holds every component as 32-bit samples at once.
  int64_t bytes = 0;
  for (uint32_t i = 0; i < im.numcomps; ++i)
    if (!win::ImageBufferBytes(int64_t(im.comps[i].w) * 4, int64_t(im.comps[i].h), 1, bytes))
      return Fail("components too large to decode");
  if (!win::ImageBufferBytes(int64_t(width_) * 4, height_, int64_t(im.numcomps), bytes))
    return Fail("picture too large to decode");
  int64_t coded = 0;
  try {
    coded = stream_.Size() - user_.Origin;
  } catch (...) {
    return Fail("the stream's size is unknown");
  }
  if (!win::ImagePixelsAllowed(width_, height_, win::SaturatingProduct(coded, kPixelsPerCodedByte)))
    return Fail(std::to_string(width_) + " x " + std::to_string(height_) + " pixels from " + std::to_string(coded) +
                " bytes");
  if (!Opj().opj_decode(codec_.get(), opjStream_.get(), image_.get()) || messages_.ErrorCount > 0)
    return OpjFailed("to decode");
  if (!Opj().opj_end_decompress(codec_.get(), opjStream_.get()) || messages_.ErrorCount > 0)
    return OpjFailed("at the end of the stream");
  // Again with the colour space and channel definitions the decode found, and
  // the components as decoded.
  decoded_ = true;
  const int32_t samples = colour_ == jcGrey ? 1 : 3;
  if (!ChooseComponents()) return false;
  if ((colour_ == jcGrey ? 1 : 3) != samples) return Fail("the colour space changed in the decode");
  return SomethingDecoded();
}

// What one tile makes OpenJPEG set up and work through when its decoding
// starts: code-blocks and precincts of every band, packets of every layer,
// and the packet iterator's record of which packets were read (2 bytes for
// every layer + 1, resolution level, component and precinct of the largest
// precinct grid).
struct TJ2000TileCost {
  int64_t samples = 0, codeBlocks = 0, precincts = 0, packets = 0, iteratorBytes = 0;
};

// What the main header, and a tile's own COD and COC segments, say of the
// packets and the code-blocks (ISO/IEC 15444-1 A.5.1, A.6.1, A.6.2, B.5 to
// B.7): the grids of the image and the tiles, and per component the
// resolution levels, the code-block size and the precinct sizes (2^15 where
// none are given). A COD sets every component and a COC one, in the order
// they come, as OpenJPEG takes them.
struct TJ2000PacketLayout {
  struct TComp {
    uint32_t dx = 1, dy = 1, levels = 0, xcb = 6, ycb = 6;
    uint8_t ppx[33], ppy[33];
  };
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, tx0 = 0, ty0 = 0, tdx = 0, tdy = 0, layers = 1;
  uint32_t comps = 0;
  TComp comp[4];
  bool siz = false, cod = false, packedHeaders = false;

  // The SPcod or SPcoc fields at b: levels, code-block sizes, style, transform, precincts.
  static bool Coding(const uint8_t* b, size_t size, bool precincts, TComp& c) {
    if (size < 5 || b[0] > 32) return false;
    c.levels = uint32_t(b[0]) + 1;
    c.xcb = std::min<uint32_t>(b[1], 8) + 2;
    c.ycb = std::min<uint32_t>(b[2], 8) + 2;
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
  bool Segment(uint8_t marker, const std::vector<uint8_t>& v) {
    const uint8_t* b = v.data();
    switch (marker) {
      case 0x51: return Siz(v).empty();
      case 0x52: {  // COD
        if (v.size() < 5) return false;
        layers = uint32_t(b[2]) << 8 | b[3];
        TComp all;
        if (!Coding(b + 5, v.size() - 5, b[0] & 1, all)) return false;
        for (TComp& c : comp) {
          std::copy(all.ppx, all.ppx + all.levels, c.ppx);
          std::copy(all.ppy, all.ppy + all.levels, c.ppy);
          c.levels = all.levels;
          c.xcb = all.xcb;
          c.ycb = all.ycb;
        }
        return cod = true;
      }
      case 0x53:  // COC: Ccoc has 8 bits below 257 components
        if (v.size() < 2 || !siz || b[0] >= comps) return false;
        return Coding(b + 2, v.size() - 2, b[1] & 1, comp[b[0]]);
      case 0x60: packedHeaders = true; return true;  // PPM
      default: return true;
    }
  }
  // What tile p, q of the grid holds, component by component, resolution
  // level by level and band by band.
  TJ2000TileCost Tile(int64_t p, int64_t q) const {
    TJ2000TileCost t;
    const int64_t ax0 = std::max<int64_t>(tx0 + p * tdx, x0), ax1 = std::min<int64_t>(tx0 + (p + 1) * tdx, x1);
    const int64_t ay0 = std::max<int64_t>(ty0 + q * tdy, y0), ay1 = std::min<int64_t>(ty0 + (q + 1) * tdy, y1);
    int64_t mostPrecincts = 0, mostLevels = 0;
    for (uint32_t k = 0; k < comps; ++k) {
      const TComp& c = comp[k];
      const int64_t cx0 = CeilDiv(ax0, c.dx), cx1 = CeilDiv(ax1, c.dx);
      const int64_t cy0 = CeilDiv(ay0, c.dy), cy1 = CeilDiv(ay1, c.dy);
      t.samples = SaturatingSum(t.samples, win::SaturatingProduct(cx1 - cx0, cy1 - cy0));
      mostLevels = std::max<int64_t>(mostLevels, c.levels);
      for (uint32_t r = 0; r < c.levels; ++r) {
        const int64_t scale = int64_t(1) << (c.levels - 1 - r);
        const int64_t rx0 = CeilDiv(cx0, scale), rx1 = CeilDiv(cx1, scale);
        const int64_t ry0 = CeilDiv(cy0, scale), ry1 = CeilDiv(cy1, scale);
        if (rx1 <= rx0 || ry1 <= ry0) continue;
        const int64_t pw = CeilDiv(rx1, int64_t(1) << c.ppx[r]) - (rx0 >> c.ppx[r]);
        const int64_t ph = CeilDiv(ry1, int64_t(1) << c.ppy[r]) - (ry0 >> c.ppy[r]);
        const int64_t precincts = win::SaturatingProduct(pw, ph);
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
          t.codeBlocks = SaturatingSum(
              t.codeBlocks, win::SaturatingProduct(side(cx0, cx1, band & 1, cbx), side(cy0, cy1, band >> 1, cby)));
          t.precincts = SaturatingSum(t.precincts, precincts);
        }
      }
    }
    t.iteratorBytes =
        win::SaturatingProduct(win::SaturatingProduct(int64_t(layers) + 1, mostLevels * comps * 2), mostPrecincts);
    return t;
  }
};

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
// Where the code stream's SOC marker stands, from the origin: there for a
// bare code stream, in the contiguous code stream box ("jp2c") of a JP2 file.
bool CodeStreamStart(TIEBoundedReader& r, int64_t base, int64_t& start) {
  static constexpr uint8_t kJP2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  uint8_t b[16];
  if (!r.ReadAt(base, b, 12)) return false;
  int64_t at = 0;
  if (std::memcmp(b, kJP2Signature, 12) == 0) {
    for (;;) {
      if (!r.ReadAt(base + at, b, 8)) return false;
      int64_t length = TIEBoundedReader::BE32(b), header = 8;
      if (length == 1) {
        if (!r.ReadAt(base + at + 8, b + 8, 8)) return false;
        length = int64_t((uint64_t(TIEBoundedReader::BE32(b + 8)) << 32) | TIEBoundedReader::BE32(b + 12));
        header = 16;
      }
      if (std::memcmp(b + 4, "jp2c", 4) == 0) {
        at += header;
        break;
      }
      if (length < header) return false;  // 0 (to the end) is the code stream's box only
      at += length;
    }
  }
  if (!r.ReadAt(base + at, b, 2) || b[0] != 0xFF || b[1] != 0x4F) return false;
  start = at;
  return true;
}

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
// COC) from the tile-part headers and the most tile-parts any of them
// declares (TNsot, 1 for none).
struct TJ2000TileParts {
  struct TPart {
    int64_t data, end;
  };
  struct TTile {
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> coding;
    int64_t declared = 1;
  };
  std::vector<TPart> parts;
  std::map<int64_t, TTile> tiles;
  int64_t dataBytes = 0, packedBytes = 0;  // packet headers in PPT segments

  // From at, to the end of the stream; tiles is the count the grid has.
  void Walk(TIEBoundedReader& r, int64_t base, int64_t at, int64_t tileCount) {
    const int64_t size = r.Size() - base;
    uint8_t b[12];
    // Psot 0: the last tile-part, up to the EOC marker.
    int64_t last = size;
    if (r.ReadAt(r.Size() - 2, b, 2) && b[0] == 0xFF && b[1] == 0xD9) last -= 2;
    while (r.ReadAt(base + at, b, 12) && b[0] == 0xFF && b[1] == 0x90) {
      const int64_t index = b[4] << 8 | b[5], psot = TIEBoundedReader::BE32(b + 6);
      const int64_t end = psot == 0 ? last : std::min(size, at + psot);
      if (index >= tileCount || end < at + kTilePartBytes) break;
      TTile& tile = tiles[index];
      tile.declared = std::max<int64_t>(tile.declared, b[11]);
      int64_t sod = at + 12;
      for (uint16_t length = 0; sod + 4 <= end && r.ReadAt(base + sod, b, 2) && b[0] == 0xFF && b[1] != 0x93;
           sod += 2 + length) {
        if (!r.ReadU16(base + sod + 2, true, length) || length < 2) break;
        if (b[1] == 0x61) packedBytes += length - 2;  // PPT
        if (b[1] != 0x52 && b[1] != 0x53) continue;
        std::vector<uint8_t> segment(size_t(length - 2));
        if (!r.ReadAt(base + sod + 4, segment.data(), int64_t(segment.size()))) break;
        tile.coding.emplace_back(b[1], std::move(segment));
      }
      if (sod + 2 > end) break;
      parts.push_back({sod + 2, end});
      dataBytes += end - sod - 2;
      at = end;
    }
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

// OpenJPEG sets up every tile the SIZ segment declares as soon as it reads it
// (kTileBytes and more for each component), and gives each tile a copy of
// the main header's transform records (MCT, MCC, MCO) once it reaches the
// first tile: all before any tile data, so that a header of a few bytes could
// cost seconds and gigabytes. Then, for each tile it decodes, it sets up every
// code-block and precinct of every band at once and walks every packet of
// every layer, whether or not the stream holds data for them. That is weighed
// here, from the main header and each tile's own COD and COC segments:
// - A true code stream holds, after SIZ, a tile-part for every tile (its SOT
//   segment and SOD marker) and in it a packet, of a byte at least, for every
//   component that the tile covers; and a tile-part for every tile-part that a
//   tile declares (TNsot), however its tiles code them.
// - Every packet takes a byte at least: those of the tiles present in the
//   tile data or in packed headers (PPM, PPT), those of all tiles in the
//   bytes after SIZ. More packets than those hold are never all there.
// - Samples, code-blocks and precincts are work with no byte behind them
//   (a flat picture codes millions of code-blocks in a few packets): beyond
//   kFreeWork, and samples beyond kFreeSamples, each coded byte must carry
//   kPixelsPerCodedByte samples' worth.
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
  if (!CodeStreamStart(r, base, start)) return Fail("no code stream found");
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
      if (marker == 0x52 || marker == 0x53) {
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
  const int64_t copies = tiles * transforms.PerTile(layout.comps);
  if (copies > kTransformCopyBytes)
    return Fail(std::to_string(tiles) + " tiles would each hold a copy of " +
                std::to_string(transforms.PerTile(layout.comps)) + " bytes of the main header's transform records: " +
                std::to_string(copies) + " bytes, at most " + std::to_string(kTransformCopyBytes));

  TJ2000TileParts present;
  present.Walk(r, base, at, tiles);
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
  for (int64_t q = 0; q < layout.TilesDown(); ++q)
    for (int64_t p = 0; p < layout.TilesAcross(); ++p) {
      if (!present.Layout(layout, p, q, own))
        return Fail("tile " + std::to_string(q * layout.TilesAcross() + p) + "'s coding style is unreadable");
      const TJ2000TileCost t = own.Tile(p, q);
      all.codeBlocks = SaturatingSum(all.codeBlocks, t.codeBlocks);
      all.precincts = SaturatingSum(all.precincts, t.precincts);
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
  const int64_t work = SaturatingSum(std::max<int64_t>(samples - kFreeSamples, 0),
                                     win::SaturatingProduct(SaturatingSum(all.codeBlocks, all.precincts), kCodeBlockWork));
  const int64_t end = r.Size() - base;
  const int64_t carried = SaturatingSum(kFreeWork, win::SaturatingProduct(end, kPixelsPerCodedByte));
  if (work > carried)
    return Fail(std::to_string(samples) + " samples, " + std::to_string(all.codeBlocks) + " code-blocks and " +
                std::to_string(all.precincts) + " precincts from " + std::to_string(end) + " bytes: the work of " +
                std::to_string(work) + " samples, at most " + std::to_string(carried));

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
  return true;
}

bool TJ2000Reader::SomethingDecoded() {
  const opj_image_t& im = *image_;
  for (uint32_t i = 0; i < im.numcomps; ++i) {
    const opj_image_comp_t& c = im.comps[i];
    if (!c.data) continue;
    const OPJ_INT32 level = c.sgnd || c.prec < 1 || c.prec > 31 ? 0 : OPJ_INT32(uint32_t(1) << (c.prec - 1));
    const size_t count = size_t(c.w) * size_t(c.h);
    for (size_t k = 0; k < count; ++k)
      if (c.data[k] != level) return true;
  }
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
  const bool bilevel = params_.BitsPerSample == 1 && params_.SamplesPerPixel == 1;
  // A picture without opacity must not show the transparency of the one before.
  bitmap_.RemoveAlphaChannel(false, 0);
  if (!bitmap_.Allocate(width_, height_, bilevel ? ie1g : ie24RGB)) return Fail("no memory for the picture");
  std::vector<TComponentReader> comps(chosen_.size());
  for (size_t k = 0; k < chosen_.size(); ++k) comps[k].Prepare(*image_, image_->comps[chosen_[k]], width_);
  TComponentReader opacity;
  TIEBitmap* alpha = nullptr;
  if (alpha_ >= 0) {
    opacity.Prepare(*image_, image_->comps[alpha_], width_);
    alpha = bitmap_.GetAlphaChannel();
    alpha->SetFullyOpaque(false);
  }
  const TIEJ2000YCbCrTables& t = gTables;
  progress_.Begin(height_);
  for (int32_t y = 0; y < height_; ++y) {
    auto* out = static_cast<uint8_t*>(bitmap_.GetScanline(y));
    const OPJ_INT32* r0 = comps[0].Row(y);
    if (comps.size() == 1) {
      if (bilevel) {
        std::memset(out, 0, size_t((width_ + 7) / 8));
        for (int32_t x = 0; x < width_; ++x)
          if (comps[0].Sample(r0, x)) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
      } else {
        for (int32_t x = 0; x < width_; ++x, out += 3) out[0] = out[1] = out[2] = comps[0].Sample(r0, x);
      }
    } else {
      const OPJ_INT32* r1 = comps[1].Row(y);
      const OPJ_INT32* r2 = comps[2].Row(y);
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
      const OPJ_INT32* ra = opacity.Row(y);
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
  if (!WeighTheHeader()) return false;
  stream_.SetPosition(user_.Origin);
  codec_ = Codec(Opj().opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K), messages_);
  opjStream_ = OpenStream(user_, true);
  if (!codec_ || !opjStream_) return Fail("OpenJPEG could not start a decoder");
  opj_dparameters_t dp;
  Opj().opj_set_default_decoder_parameters(&dp);
  if (!Opj().opj_setup_decoder(codec_.get(), &dp)) return OpjFailed("to set up");
  opj_image_t* raw = nullptr;
  const bool header = Opj().opj_read_header(opjStream_.get(), codec_.get(), &raw);
  image_.reset(raw);
  if (!header || !image_ || messages_.ErrorCount > 0) return OpjFailed("to read the header");
  const opj_image_t& im = *image_;
  if (im.x1 <= im.x0 || im.y1 <= im.y0 || im.x1 - im.x0 > uint32_t(std::numeric_limits<int32_t>::max()) ||
      im.y1 - im.y0 > uint32_t(std::numeric_limits<int32_t>::max()))
    return Fail("no image area");
  width_ = int32_t(im.x1 - im.x0);
  height_ = int32_t(im.y1 - im.y0);
  if (!ChooseComponents()) return false;

  params_.SetImageCount(1);
  params_.Width = params_.FullWidth = width_;
  params_.Height = params_.FullHeight = height_;
  params_.BitsPerSample = int32_t(im.comps[chosen_[0]].prec);
  params_.SamplesPerPixel = colour_ == jcGrey ? 1 : 3;
  params_.SetDpiX(IEDefaultDpiX);
  params_.SetDpiY(IEDefaultDpiY);
  params_.FreeColorMap();
  if (preview_) return true;
  if (!Decode()) return false;
  return WritePixels();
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
  TOpjStreamUser user{&stream, stream.Position()};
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

void ReadJ2000Stream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                     TIECodecProgress& Progress) {
  bool outOfMemory = false;
  try {
    TJ2000Reader reader(Stream, Bitmap, IOParams, Preview, Progress);
    if (!reader.Run()) Progress.Abort(reader.Message());
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  // Only once the reader has given back what it and OpenJPEG held: the
  // message takes memory too.
  if (outOfMemory) Progress.Abort("JPEG 2000: out of memory");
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

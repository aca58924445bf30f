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
// - Colour: a JP2's grey, sRGB and sYCC colour spaces are read as such; a
//   code stream carries none, so 1 or 2 components read as grey and 3 or 4
//   as RGB. Any other colour space, or more than 4 components, aborts.
// - Components are taken by colour type: the first non-alpha ones in order;
//   an alpha component (JP2 channel definition) is not read.
// - Each component keeps its own precision, steps and offset. An image
//   sample that its component does not cover reads 0; nothing outside a
//   component's buffer is ever read. A sample of precision p keeps its top 8
//   bits: (value shl (32 - p)) shr 24 on 32 bits. Precisions outside 1..32 abort.
// - sYCC goes through single-precision tables that IEJ2000Initialize builds;
//   IEJ2000Finalize has nothing of OpenJPEG to release and empties them.
// - Progress and the abort flag per output row.
// - The writer builds the option text first ("rate=0.5 prg=rlcp") and reads
//   OpenJPEG's parameters from it. The rate is the fraction of the
//   uncompressed size (compression ratio 1 / rate); 1 or more is lossless, the
//   reversible 5/3 wavelet and colour transform. Grey pixels come from the
//   library's luminance weights, ie1g as one 1-bit component, alpha (unless
//   marked fully opaque) as a fourth component marked as opacity.
#include "imaging/formats/iej2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieglobals.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/dynlib.h"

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

// The library's texts are not shown anywhere.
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

TCodecPtr QuietCodec(opj_codec_t* codec) {
  if (codec) {
    Opj().opj_set_info_handler(codec, &QuietHandler, nullptr);
    Opj().opj_set_warning_handler(codec, &QuietHandler, nullptr);
    Opj().opj_set_error_handler(codec, &QuietHandler, nullptr);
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

class TJ2000Reader {
public:
  TJ2000Reader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview, TIECodecProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), preview_(preview), progress_(progress) {}
  bool Run();

private:
  bool ChooseComponents();
  bool Decode();
  bool WritePixels();

  TStream& stream_;
  TIEBitmap& bitmap_;
  TIOParamsVals& params_;
  bool preview_;
  TIECodecProgress& progress_;
  TOpjStreamUser user_;
  TCodecPtr codec_;
  TOpjStreamPtr opjStream_;
  TImagePtr image_;
  TJ2000Colour colour_ = jcGrey;
  bool decoded_ = false;
  std::vector<uint32_t> chosen_;
  int32_t width_ = 0, height_ = 0;
};

// OpenJPEG tells a JP2's colour space only once the image is decoded; the
// header step goes by the component count, which gives the same samples per
// pixel for grey, sRGB and sYCC.
bool TJ2000Reader::ChooseComponents() {
  const opj_image_t& im = *image_;
  const uint32_t n = im.numcomps;
  if (n == 0 || n > 4) return false;
  switch (im.color_space) {
    case OPJ_CLRSPC_GRAY: colour_ = jcGrey; break;
    case OPJ_CLRSPC_SRGB: colour_ = jcRGB; break;
    case OPJ_CLRSPC_SYCC: colour_ = jcYCbCr; break;
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_UNKNOWN: colour_ = n <= 2 ? jcGrey : jcRGB; break;
    default: return false;
  }
  const uint32_t wanted = colour_ == jcGrey ? 1 : 3;
  chosen_.clear();
  for (uint32_t i = 0; i < n && chosen_.size() < wanted; ++i)
    if (!im.comps[i].alpha) chosen_.push_back(i);
  // Channel definitions that leave too few colour components: the first ones.
  for (uint32_t i = 0; chosen_.size() < wanted && i < n; ++i)
    if (std::find(chosen_.begin(), chosen_.end(), i) == chosen_.end()) chosen_.push_back(i);
  if (chosen_.size() < wanted) return false;
  for (uint32_t i : chosen_) {
    const opj_image_comp_t& c = im.comps[i];
    if (!c.data && decoded_) return false;
    if (c.prec < 1 || c.prec > 32 || c.dx == 0 || c.dy == 0) return false;
  }
  return true;
}

bool TJ2000Reader::Decode() {
  const opj_image_t& im = *image_;
  // OpenJPEG holds every component as 32-bit samples at once.
  int64_t bytes = 0;
  for (uint32_t i = 0; i < im.numcomps; ++i)
    if (!win::ImageBufferBytes(int64_t(im.comps[i].w) * 4, int64_t(im.comps[i].h), 1, bytes)) return false;
  if (!win::ImageBufferBytes(int64_t(width_) * 4, height_, int64_t(im.numcomps), bytes)) return false;
  int64_t coded = 0;
  try {
    coded = stream_.Size() - user_.Origin;
  } catch (...) {
    return false;
  }
  if (!win::ImagePixelsAllowed(width_, height_, win::SaturatingProduct(coded, kPixelsPerCodedByte))) return false;
  if (!Opj().opj_decode(codec_.get(), opjStream_.get(), image_.get())) return false;
  if (!Opj().opj_end_decompress(codec_.get(), opjStream_.get())) return false;
  // Again with the colour space the decode found, and the components as decoded.
  decoded_ = true;
  const int32_t samples = colour_ == jcGrey ? 1 : 3;
  return ChooseComponents() && (colour_ == jcGrey ? 1 : 3) == samples;
}

bool TJ2000Reader::WritePixels() {
  const bool bilevel = params_.BitsPerSample == 1 && params_.SamplesPerPixel == 1;
  if (!bitmap_.Allocate(width_, height_, bilevel ? ie1g : ie24RGB)) return false;
  std::vector<TComponentReader> comps(chosen_.size());
  for (size_t k = 0; k < chosen_.size(); ++k) comps[k].Prepare(*image_, image_->comps[chosen_[k]], width_);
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
    if (progress_.Step()) break;
  }
  return true;
}

bool TJ2000Reader::Run() {
  const bool jp2 = IsJP2Stream(stream_);
  if (!jp2 && !IsJ2KStream(stream_)) return false;
  // Without OpenJPEG the file reads as one it cannot decode.
  if (!Loaded()) return false;
  user_.Stream = &stream_;
  user_.Origin = stream_.Position();
  codec_ = QuietCodec(Opj().opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  opjStream_ = OpenStream(user_, true);
  if (!codec_ || !opjStream_) return false;
  opj_dparameters_t dp;
  Opj().opj_set_default_decoder_parameters(&dp);
  if (!Opj().opj_setup_decoder(codec_.get(), &dp)) return false;
  opj_image_t* raw = nullptr;
  const bool header = Opj().opj_read_header(opjStream_.get(), codec_.get(), &raw);
  image_.reset(raw);
  if (!header || !image_) return false;
  const opj_image_t& im = *image_;
  if (im.x1 <= im.x0 || im.y1 <= im.y0 || im.x1 - im.x0 > uint32_t(std::numeric_limits<int32_t>::max()) ||
      im.y1 - im.y0 > uint32_t(std::numeric_limits<int32_t>::max()))
    return false;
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
bool FillComponents(TIEBitmap& bitmap, opj_image_t& image, bool grey, TIECodecProgress& progress) {
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  const double maxval = double((uint64_t(1) << image.comps[0].prec) - 1);
  const bool bilevel = bitmap.GetPixelFormat() == ie1g;
  TIEBitmap* alpha = image.numcomps == 4 ? bitmap.GetAlphaChannel() : nullptr;
  auto scale = [maxval](uint32_t v) { return OPJ_INT32(std::trunc(v / 255.0 * maxval)); };
  progress.Begin(h);
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    const size_t at = size_t(y) * size_t(w);
    if (bilevel) {
      for (int32_t x = 0; x < w; ++x) image.comps[0].data[at + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    } else if (grey) {
      for (int32_t x = 0; x < w; ++x, row += 3) image.comps[0].data[at + x] = scale(IEGrayOf(row[2], row[1], row[0]));
    } else {
      for (int32_t x = 0; x < w; ++x, row += 3)
        for (int32_t c = 0; c < 3; ++c) image.comps[c].data[at + x] = scale(row[2 - c]);
    }
    if (alpha) {
      const auto* a = static_cast<const uint8_t*>(alpha->GetScanline(y));
      for (int32_t x = 0; x < w; ++x) image.comps[3].data[at + x] = scale(a[x]);
    }
    if (progress.Step()) return false;
  }
  return true;
}

bool WriteJ2000(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, int32_t format,
                TIECodecProgress& progress) {
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  const bool bilevel = bitmap.GetPixelFormat() == ie1g;
  if (w <= 0 || h <= 0 || (!bilevel && bitmap.GetPixelFormat() != ie24RGB)) return false;
  if (bilevel) {
    params.BitsPerSample = 1;
    params.J2000ColorSpace = 0;
  }
  // No image is built for other colour spaces; nor for precisions OpenJPEG cannot hold.
  if (params.J2000ColorSpace > 2 || params.BitsPerSample < 1 || params.BitsPerSample > 16) return false;
  if (!Loaded()) return false;
  const bool grey = params.J2000ColorSpace == 0;
  const bool alpha = !grey && bitmap.HasAlphaChannel() && !bitmap.GetAlphaChannel()->FullyOpaque();
  const uint32_t n = grey ? 1 : alpha ? 4 : 3;
  opj_image_cmptparm_t parms[4];
  std::memset(parms, 0, sizeof parms);
  for (uint32_t c = 0; c < n; ++c) {
    parms[c].dx = parms[c].dy = 1;
    parms[c].w = uint32_t(w);
    parms[c].h = uint32_t(h);
    parms[c].prec = uint32_t(params.BitsPerSample);
  }
  TImagePtr image(Opj().opj_image_create(n, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return false;
  image->x0 = image->y0 = 0;
  image->x1 = uint32_t(w);
  image->y1 = uint32_t(h);
  if (alpha) image->comps[3].alpha = 1;
  if (!FillComponents(bitmap, *image, grey, progress)) return true;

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

  TCodecPtr codec = QuietCodec(Opj().opj_create_compress(format == 1 ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  TOpjStreamUser user{&stream, stream.Position()};
  TOpjStreamPtr out = OpenStream(user, false);
  if (!codec || !out || !Opj().opj_setup_encoder(codec.get(), &cp, image.get())) return false;
  return Opj().opj_start_compress(codec.get(), image.get(), out.get()) && Opj().opj_encode(codec.get(), out.get()) &&
         Opj().opj_end_compress(codec.get(), out.get());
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
  bool ok = false;
  try {
    ok = TJ2000Reader(Stream, Bitmap, IOParams, Preview, Progress).Run();
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) Progress.Abort();
}

void WriteJ2000Stream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, int32_t Format,
                      TIECodecProgress& Progress) {
  if (!WriteJ2000(Stream, Bitmap, IOParams, Format, Progress)) Progress.Abort();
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

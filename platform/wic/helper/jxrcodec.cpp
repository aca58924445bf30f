/*
 * Drives jxrlib, loaded at run time, to turn an HD Photo file into pixel rows and pixel rows into
 * a file. Library() finds the four entry points once, and both directions give up at once without
 * them. Decoding checks the frame's place, format and size before it asks the caller's rowsAt for
 * a buffer and copies the rows into it. Encoding translates the options into codec parameters and
 * collects the file in a vector through TBufferStream. In both directions the codec object must be
 * released while the stream it uses still exists.
 */
#include "platform/wic/helper/jxrcodec.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include <JXRGlue.h>

namespace wic {

namespace {

using TCreateDecoder = ERR (*)(PKImageDecode**);
using TCreateEncoder = ERR (*)(PKImageEncode**);
using TCreateMemoryStream = ERR (*)(WMPStream**, void*, size_t);
using TDecoderTerm = Int (*)(CTXSTRCODEC);

// A non-null handle means that all four functions were found; callers test only the handle.
struct TJxrLibrary {
  void* handle = nullptr;
  TCreateDecoder createDecoder = nullptr;
  TCreateEncoder createEncoder = nullptr;
  TCreateMemoryStream createMemoryStream = nullptr;
  TDecoderTerm decoderTerm = nullptr;
};

const TJxrLibrary& Library() {
  // Runs once per process, and a failure is remembered as well. A library that loaded is never
  // closed, so the function pointers stay good.
  static const TJxrLibrary lib = [] {
    TJxrLibrary l;
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a picture, and
    // RTLD_LOCAL keeps the library's names out of later symbol lookups.
    void* h = dlopen("libjxrglue.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) return l;
    l.createDecoder = reinterpret_cast<TCreateDecoder>(dlsym(h, "PKImageDecode_Create_WMP"));
    l.createEncoder = reinterpret_cast<TCreateEncoder>(dlsym(h, "PKImageEncode_Create_WMP"));
    l.createMemoryStream = reinterpret_cast<TCreateMemoryStream>(dlsym(h, "CreateWS_Memory"));
    l.decoderTerm = reinterpret_cast<TDecoderTerm>(dlsym(h, "ImageStrDecTerm"));
    if (!l.createDecoder || !l.createEncoder || !l.createMemoryStream || !l.decoderTerm) {
      dlclose(h);
      // One missing function makes the whole library count as absent, so no half-filled table gets
      // out.
      return TJxrLibrary{};
    }
    l.handle = h;
    return l;
  }();
  return lib;
}

// The codec's pixel-format identifiers share all bytes but the last.
constexpr uint8_t kPixelFormatBase[16] = {0x24, 0xc3, 0xdd, 0x6f, 0x03, 0x4e, 0xfe, 0x4b,
                                          0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x00};

struct TGuidRow {
  THDPFormat format;
  uint8_t lastByte;
};

constexpr TGuidRow kGuids[] = {
    {THDPFormat::BlackWhite, 0x05}, {THDPFormat::Gray8, 0x08},  {THDPFormat::Gray16, 0x0b},
    {THDPFormat::BGR24, 0x0c},      {THDPFormat::RGB24, 0x0d},  {THDPFormat::BGR32, 0x0e},
    {THDPFormat::BGRA32, 0x0f},     {THDPFormat::RGB48, 0x15},  {THDPFormat::RGBA64, 0x16},
    {THDPFormat::CMYK32, 0x1c},
};

THDPFormat FormatOfGuid(const PKPixelFormatGUID& guid) {
  uint8_t bytes[16];
  static_assert(sizeof(guid) == 16);
  std::memcpy(bytes, &guid, 16);
  // The first 15 bytes must match the shared part before the last byte means anything; then 0x0c,
  // for example, gives BGR24.
  if (std::memcmp(bytes, kPixelFormatBase, 15) != 0) return THDPFormat::Unsupported;
  for (const TGuidRow& r : kGuids)
    if (r.lastByte == bytes[15]) return r.format;
  return THDPFormat::Unsupported;
}

// Leaves `guid` untouched and answers false for a format that has no row in the table.
bool GuidOf(THDPFormat format, PKPixelFormatGUID& guid) {
  for (const TGuidRow& r : kGuids) {
    if (r.format != format) continue;
    uint8_t bytes[16];
    std::memcpy(bytes, kPixelFormatBase, 16);
    bytes[15] = r.lastByte;
    std::memcpy(&guid, bytes, 16);
    return true;
  }
  return false;
}

// A codec stream that writes into a growing vector. The codec's Close only
// forgets the stream, whose lifetime is ours.
struct TBufferStream {
  // Of() casts the codec's pointer back to the whole object, which works only while this member
  // sits at offset 0. The static_assert below holds it there.
  WMPStream ws{};  // first: the codec sees only this part
  // Must be set before the codec makes its first call, because the callbacks use it without a null
  // test.
  std::vector<uint8_t>* out = nullptr;
  size_t pos = 0;

  static TBufferStream* Of(WMPStream* s) { return reinterpret_cast<TBufferStream*>(s); }

  TBufferStream() {
    ws.fMem = 0;
    ws.Close = [](WMPStream** s) -> ERR {
      if (s) *s = nullptr;
      return WMP_errSuccess;
    };
    ws.EOS = [](WMPStream* s) -> Bool { return Of(s)->pos >= Of(s)->out->size(); };
    // The stream serves output only, so a read reports an error.
    ws.Read = [](WMPStream*, void*, size_t) -> ERR { return WMP_errFileIO; };
    ws.Write = [](WMPStream* s, const void* pv, size_t cb) -> ERR {
      TBufferStream* me = Of(s);
      // Grows only when the write passes the end, so the codec can go back and overwrite earlier
      // bytes. With 100 bytes held, writing 20 at position 90 makes it 110. A gap left by SetPos
      // is filled with zeros.
      if (me->out->size() < me->pos + cb) me->out->resize(me->pos + cb);
      if (cb) std::memcpy(me->out->data() + me->pos, pv, cb);
      me->pos += cb;
      return WMP_errSuccess;
    };
    ws.SetPos = [](WMPStream* s, size_t off) -> ERR {
      Of(s)->pos = off;
      return WMP_errSuccess;
    };
    ws.GetPos = [](WMPStream* s, size_t* off) -> ERR {
      *off = Of(s)->pos;
      return WMP_errSuccess;
    };
  }
};
static_assert(offsetof(TBufferStream, ws) == 0);

// Releases the decoder and its stream on every way out.
struct TDecodeSession {
  WMPStream* stream = nullptr;
  PKImageDecode* decoder = nullptr;
  ~TDecodeSession() {
    // The decoder goes first because it still refers to the stream.
    if (decoder) decoder->Release(&decoder);
    if (stream) stream->Close(&stream);
  }
};

}  // namespace

bool JxrLoaded() { return Library().handle != nullptr; }

bool JxrDecode(const uint8_t* data, size_t size, uint32_t index, uint64_t maxPixels, THDPFrameInfo& info,
               const TRowsAt& rowsAt, std::string& why) {
  const TJxrLibrary& lib = Library();
  if (!lib.handle) {
    why = "jxrlib is not installed";
    return false;
  }
  // The codec's memory stream wants a buffer it may write to.
  std::vector<uint8_t> bytes(data, data + size);
  // Declared after `bytes`, so it is destroyed before the buffer that the stream reads from.
  TDecodeSession s;
  if (lib.createMemoryStream(&s.stream, bytes.data(), bytes.size()) != WMP_errSuccess) {
    // Cleared so that the session's destructor does not close a stream that was never properly
    // made.
    s.stream = nullptr;
    why = "no stream";
    return false;
  }
  if (lib.createDecoder(&s.decoder) != WMP_errSuccess || !s.decoder) {
    s.decoder = nullptr;
    why = "no decoder";
    return false;
  }
  PKImageDecode* d = s.decoder;
  if (d->Initialize(d, s.stream) != WMP_errSuccess) {
    why = "not an HD Photo file";
    return false;
  }
  // The codec pads a cut-short file silently: the container's own byte
  // counts must lie inside the data.
  auto inside = [size](uint64_t offset, uint64_t count) {
    return count > 0 && offset <= size && count <= size - offset;
  };
  const WmpDEMisc& misc = d->WMP.wmiDEMisc;
  if (!inside(misc.uImageOffset, misc.uImageByteCount) ||
      (d->WMP.bHasAlpha && !inside(misc.uAlphaOffset, misc.uAlphaByteCount))) {
    why = "image data past the end of the file";
    return false;
  }
  U32 count = 0;
  // A codec that cannot count its frames is taken to hold one, so index 0 still works.
  if (d->GetFrameCount(d, &count) != WMP_errSuccess) count = 1;
  // Frame 0 is used as Initialize left it; only later frames are selected.
  if (index >= count || (index > 0 && d->SelectFrame(d, index) != WMP_errSuccess)) {
    why = "no such frame";
    return false;
  }
  PKPixelFormatGUID guid;
  I32 w = 0, h = 0;
  Float rx = 0, ry = 0;
  if (d->GetPixelFormat(d, &guid) != WMP_errSuccess || d->GetSize(d, &w, &h) != WMP_errSuccess) {
    why = "no frame description";
    return false;
  }
  // A missing resolution does not fail the decode; it is reported as 0.
  if (d->GetResolution(d, &rx, &ry) != WMP_errSuccess) rx = ry = 0;
  info.Width = w;
  info.Height = h;
  info.DpiX = rx;
  info.DpiY = ry;
  info.Format = FormatOfGuid(guid);
  info.FrameCount = count;
  const int64_t rowBytes = HDPRowBytes(info.Format, w);
  if (rowBytes <= 0 || h <= 0) {
    why = "unsupported pixel format or size";
    return false;
  }
  // Comes before rowsAt, so an oversized frame is refused before any room is made for it. Both
  // factors are known to be positive by now.
  if (uint64_t(w) * uint64_t(h) > maxPixels) {
    why = "frame too large";
    return false;
  }
  // The caller gets the full description along with the byte count and may decline by returning
  // null.
  uint8_t* out = rowsAt(info, size_t(rowBytes) * size_t(h));
  if (!out) {
    why = "no room for the rows";
    return false;
  }
  PKRect rect{0, 0, w, h};
  // The rows arrive tightly packed, rowBytes apart. Turning bilevel rows over works on whole
  // bytes, so the unused bits at a row's end flip too: 10 pixels fill 2 bytes, and all 16 bits
  // change.
  if (d->Copy(d, &rect, out, U32(rowBytes)) == WMP_errSuccess) {
    // The codec hands bilevel samples over as stored; a file that says black
    // is 1 is turned to the library's white-is-1.
    if (info.Format == THDPFormat::BlackWhite && d->WMP.wmiSCP.bBlackWhite)
      for (size_t i = 0, n = size_t(rowBytes) * size_t(h); i < n; ++i) out[i] = uint8_t(~out[i]);
    return true;
  }
  // The codec frees its decoding state only after the last row.
  if (d->WMP.ctxSC) lib.decoderTerm(d->WMP.ctxSC);
  // Cleared after being ended, so the decoder's release does not find a stale pointer.
  d->WMP.ctxSC = nullptr;
  if (d->WMP.ctxSC_Alpha) lib.decoderTerm(d->WMP.ctxSC_Alpha);
  d->WMP.ctxSC_Alpha = nullptr;
  why = "damaged image data";
  return false;
}

bool JxrEncode(const THDPEncodeRequest& q, const uint8_t* pixels, size_t pixelBytes, std::vector<uint8_t>& out,
               std::string& why) {
  out.clear();
  const TJxrLibrary& lib = Library();
  if (!lib.handle) {
    why = "jxrlib is not installed";
    return false;
  }
  const int64_t rowBytes = HDPRowBytes(q.Format, q.Width);
  PKPixelFormatGUID guid;
  // The exact byte count matters because the codec is later told only the height and the row size,
  // and reads that much from the copy.
  if (rowBytes <= 0 || q.Height <= 0 || !GuidOf(q.Format, guid) ||
      uint64_t(rowBytes) * uint64_t(q.Height) != pixelBytes) {
    why = "the picture does not match its description";
    return false;
  }
  const THDPEncodeOptions& options = q.Options;
  const int channels = HDPFormatChannels(q.Format);

  CWMIStrCodecParam scp{};
  scp.bVerbose = 0;
  // One-channel layouts ignore the Subsampling option, and so does CMYK32.
  const bool gray = channels == 1;
  if (gray)
    scp.cfColorFormat = Y_ONLY;
  else if (q.Format == THDPFormat::CMYK32)
    scp.cfColorFormat = CMYK;
  else
    scp.cfColorFormat = options.Subsampling == 0   ? Y_ONLY
                        : options.Subsampling == 1 ? YUV_420
                        : options.Subsampling == 2 ? YUV_422
                                                   : YUV_444;
  scp.bdBitDepth = BD_LONG;
  scp.bfBitstreamFormat = options.FrequencyOrder ? FREQUENCY : SPATIAL;
  scp.olOverlap = options.Overlap >= 2 ? OL_TWO : options.Overlap == 1 ? OL_ONE : OL_NONE;
  scp.sbSubband = SB_ALL;
  // Set, the flag would mark the file as black-is-1; the rows are white-is-1.
  scp.bBlackWhite = FALSE;
  // Four channels mean alpha for BGRA32 and RGBA64, but in CMYK32 the fourth is ink.
  scp.uAlphaMode = channels == 4 && q.Format != THDPFormat::CMYK32 ? 2 : 0;
  scp.cNumOfSliceMinus1H = 0;
  scp.cNumOfSliceMinus1V = 0;
  // Quality 1.0 takes the same path as Lossless. Reduced chroma would lose detail whatever the
  // quantiser, so 4:2:0 and 4:2:2 are raised to 4:4:4, and two overlap levels are brought down to
  // one.
  if (options.Lossless || options.Quality >= 1.0) {
    scp.uiDefaultQPIndex = 1;
    if (scp.cfColorFormat != Y_ONLY && scp.cfColorFormat != CMYK && !gray) scp.cfColorFormat = YUV_444;
    scp.olOverlap = options.Overlap >= 1 ? OL_ONE : OL_NONE;
  } else {
    // Quality 0..1 onto the codec's quantiser, 1 (exact) to 160 (coarse).
    const double quality = std::clamp(options.Quality, 0.0, 1.0);
    // Adding 0.5 rounds to the nearest step: quality 0.9 gives 1 + 15.9 + 0.5 = 17.4, stored as
    // 17, and quality 0 gives 160.5, stored as 160.
    scp.uiDefaultQPIndex = uint8_t(1 + (1.0 - quality) * 159.0 + 0.5);
  }
  // Alpha keeps the finest quantiser whatever Quality says.
  scp.uiDefaultQPIndexAlpha = 1;

  std::vector<uint8_t> buffer;
  // Only a first guess that saves regrowing; the stream enlarges the buffer when the file needs
  // more.
  buffer.reserve(pixelBytes / 2 + 4096);
  TBufferStream stream;
  stream.out = &buffer;

  PKImageEncode* enc = nullptr;
  if (lib.createEncoder(&enc) != WMP_errSuccess || !enc) {
    why = "no encoder";
    return false;
  }
  // The codec reads the whole picture in one call and may write into its
  // input; it gets a copy.
  std::vector<uint8_t> copy(pixels, pixels + pixelBytes);
  // The chain stops at the first step that fails, so WritePixels runs only on an encoder that has
  // its format, size and resolution. A resolution of 0 or less becomes 96, which covers files
  // decoded without one.
  const bool ok =
      enc->Initialize(enc, &stream.ws, &scp, sizeof(scp)) == WMP_errSuccess &&
      enc->SetPixelFormat(enc, guid) == WMP_errSuccess && enc->SetSize(enc, q.Width, q.Height) == WMP_errSuccess &&
      enc->SetResolution(enc, Float(q.DpiX > 0 ? q.DpiX : 96), Float(q.DpiY > 0 ? q.DpiY : 96)) == WMP_errSuccess &&
      enc->WritePixels(enc, U32(q.Height), copy.data(), U32(rowBytes)) == WMP_errSuccess;
  // Done on success and failure alike, while the stream and its buffer still exist and before the
  // buffer is moved out.
  enc->Release(&enc);
  // An encoder that reports success but wrote nothing counts as a failure too.
  if (!ok || buffer.empty()) {
    why = "the codec refused the picture";
    return false;
  }
  out = std::move(buffer);
  return true;
}

}  // namespace wic

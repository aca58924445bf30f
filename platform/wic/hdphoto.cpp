#include "platform/wic/hdphoto.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <JXRGlue.h>

namespace wic {

namespace {

using TCreateDecoder = ERR (*)(PKImageDecode**);
using TCreateEncoder = ERR (*)(PKImageEncode**);
using TCreateMemoryStream = ERR (*)(WMPStream**, void*, size_t);
using TDecoderTerm = Int (*)(CTXSTRCODEC);

struct TJxrLibrary {
  void* handle = nullptr;
  TCreateDecoder createDecoder = nullptr;
  TCreateEncoder createEncoder = nullptr;
  TCreateMemoryStream createMemoryStream = nullptr;
  TDecoderTerm decoderTerm = nullptr;
};

const TJxrLibrary& Library() {
  static TJxrLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* h = dlopen("libjxrglue.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) return;
    auto dec = reinterpret_cast<TCreateDecoder>(dlsym(h, "PKImageDecode_Create_WMP"));
    auto enc = reinterpret_cast<TCreateEncoder>(dlsym(h, "PKImageEncode_Create_WMP"));
    auto mem = reinterpret_cast<TCreateMemoryStream>(dlsym(h, "CreateWS_Memory"));
    auto term = reinterpret_cast<TDecoderTerm>(dlsym(h, "ImageStrDecTerm"));
    if (!dec || !enc || !mem || !term) {
      dlclose(h);
      return;
    }
    lib.handle = h;
    lib.createDecoder = dec;
    lib.createEncoder = enc;
    lib.createMemoryStream = mem;
    lib.decoderTerm = term;
  });
  return lib;
}

// The codec's pixel-format identifiers share all bytes but the last.
constexpr uint8_t kPixelFormatBase[16] = {0x24, 0xc3, 0xdd, 0x6f, 0x03, 0x4e, 0xfe, 0x4b,
                                          0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x00};

struct TFormatRow {
  THDPFormat format;
  uint8_t lastByte;
  int bits;
  int channels;
};

constexpr TFormatRow kFormats[] = {
    {THDPFormat::BlackWhite, 0x05, 1, 1}, {THDPFormat::Gray8, 0x08, 8, 1},   {THDPFormat::Gray16, 0x0b, 16, 1},
    {THDPFormat::BGR24, 0x0c, 24, 3},     {THDPFormat::RGB24, 0x0d, 24, 3},  {THDPFormat::BGR32, 0x0e, 32, 3},
    {THDPFormat::BGRA32, 0x0f, 32, 4},    {THDPFormat::RGB48, 0x15, 48, 3},  {THDPFormat::RGBA64, 0x16, 64, 4},
    {THDPFormat::CMYK32, 0x1c, 32, 4},
};

const TFormatRow* RowOf(THDPFormat format) {
  for (const TFormatRow& r : kFormats)
    if (r.format == format) return &r;
  return nullptr;
}

THDPFormat FormatOfGuid(const PKPixelFormatGUID& guid) {
  uint8_t bytes[16];
  static_assert(sizeof(guid) == 16);
  std::memcpy(bytes, &guid, 16);
  if (std::memcmp(bytes, kPixelFormatBase, 15) != 0) return THDPFormat::Unsupported;
  for (const TFormatRow& r : kFormats)
    if (r.lastByte == bytes[15]) return r.format;
  return THDPFormat::Unsupported;
}

PKPixelFormatGUID GuidOf(const TFormatRow& row) {
  uint8_t bytes[16];
  std::memcpy(bytes, kPixelFormatBase, 16);
  bytes[15] = row.lastByte;
  PKPixelFormatGUID guid;
  std::memcpy(&guid, bytes, 16);
  return guid;
}

// A codec stream over our own buffer: reads stay inside the bytes given,
// writes grow the vector. The codec's Close only forgets the stream, whose
// lifetime is ours.
struct TBufferStream {
  WMPStream ws{};  // first: the codec sees only this part
  const uint8_t* readData = nullptr;
  size_t readSize = 0;
  std::vector<uint8_t>* out = nullptr;
  size_t pos = 0;

  static TBufferStream* Of(WMPStream* s) { return reinterpret_cast<TBufferStream*>(s); }
  size_t Size() const { return out ? out->size() : readSize; }

  TBufferStream() {
    ws.fMem = 0;
    ws.Close = [](WMPStream** s) -> ERR {
      if (s) *s = nullptr;
      return WMP_errSuccess;
    };
    ws.EOS = [](WMPStream* s) -> Bool { return Of(s)->pos >= Of(s)->Size(); };
    ws.Read = [](WMPStream* s, void* pv, size_t cb) -> ERR {
      TBufferStream* me = Of(s);
      // The codec reads whole packets, past the end of the data for the
      // last one; what lies beyond reads as zeros, never as memory.
      if (!me->readData || me->pos > me->readSize) return WMP_errBufferOverflow;
      const size_t have = (std::min)(cb, me->readSize - me->pos);
      if (have) std::memcpy(pv, me->readData + me->pos, have);
      if (have < cb) std::memset(static_cast<uint8_t*>(pv) + have, 0, cb - have);
      me->pos += have;
      return WMP_errSuccess;
    };
    ws.Write = [](WMPStream* s, const void* pv, size_t cb) -> ERR {
      TBufferStream* me = Of(s);
      if (!me->out) return WMP_errFileIO;
      if (me->out->size() < me->pos + cb) me->out->resize(me->pos + cb);
      if (cb) std::memcpy(me->out->data() + me->pos, pv, cb);
      me->pos += cb;
      return WMP_errSuccess;
    };
    ws.SetPos = [](WMPStream* s, size_t off) -> ERR {
      TBufferStream* me = Of(s);
      if (!me->out && off > me->readSize) return WMP_errBufferOverflow;
      me->pos = off;
      return WMP_errSuccess;
    };
    ws.GetPos = [](WMPStream* s, size_t* off) -> ERR {
      *off = Of(s)->pos;
      return WMP_errSuccess;
    };
  }
};
static_assert(offsetof(TBufferStream, ws) == 0);

// The codec's container parser asserts (ends the process) on entries it does
// not expect, so the directory is checked here first: the header, the entry
// table and every entry's data inside the file, known types only, and the
// codec's own tags with the shapes it takes.
bool ContainerLooksSound(const uint8_t* data, size_t size) {
  auto le16 = [&](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
  auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  if (size < 8 || data[0] != 'I' || data[1] != 'I' || data[2] != 0xBC || data[3] != 0x01) return false;
  const uint64_t ifd = le32(4);
  if (ifd < 8 || ifd + 2 > size) return false;
  const uint64_t count = le16(size_t(ifd));
  if (count == 0 || ifd + 2 + count * 12 + 4 > size) return false;
  static constexpr uint8_t kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  std::vector<uint32_t> seen;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t e = size_t(ifd + 2 + i * 12);
    const uint32_t tag = le16(e), type = le16(e + 2), n = le32(e + 4), value = le32(e + 8);
    if (type == 0 || type > 12 || n == 0) return false;
    // A tag given twice trips the parser's bookkeeping.
    if (std::find(seen.begin(), seen.end(), tag) != seen.end()) return false;
    seen.push_back(tag);
    const uint64_t bytes = uint64_t(n) * kTypeSize[type];
    if (bytes > 4 && (value < 8 || uint64_t(value) + bytes > size)) return false;
    // Texts must end in their terminating zero.
    if (type == 2 && data[bytes > 4 ? size_t(value) + size_t(bytes) - 1 : e + 8 + size_t(bytes) - 1] != 0)
      return false;
    switch (tag) {
      case 0xBC01:  // pixel format: a 16-byte identifier
        if (n != 16 || kTypeSize[type] != 1) return false;
        break;
      case 0xBC02:  // orientation, one of 8
        if (n != 1 || (type != 3 && type != 4 && type != 1) || value >= 8) return false;
        break;
      case 0xBC80: case 0xBC81:  // width, height
      case 0xBCC0: case 0xBCC1: case 0xBCC2: case 0xBCC3:  // image and alpha planes
      case 0xBCE0: case 0xBCE1:
        if (n != 1 || (type != 3 && type != 4 && type != 1)) return false;
        break;
      case 0xBC82: case 0xBC83:  // resolution
        if (n != 1 || type != 11) return false;
        break;
      case 0x010D: case 0x010E: case 0x010F: case 0x0110: case 0x011D:  // descriptive texts
      case 0x0131: case 0x0132: case 0x013B: case 0x013C: case 0x8298: case 0xA420:
        if (type != 2) return false;
        break;
      case 0x0129:  // page number and count
        if (type != 3 || n != 2) return false;
        break;
      case 0x4746: case 0x4749:  // rating
        if (type != 3 || n != 1) return false;
        break;
      case 0x9C9B: case 0x9C9C: case 0x9C9D: case 0x9C9E: case 0x9C9F:  // Windows texts
        if (type != 1) return false;
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace

int HDPFormatBits(THDPFormat format) {
  const TFormatRow* r = RowOf(format);
  return r ? r->bits : 0;
}

int HDPFormatChannels(THDPFormat format) {
  const TFormatRow* r = RowOf(format);
  return r ? r->channels : 0;
}

bool HDPhotoAvailable() { return Library().handle != nullptr; }

struct THDPhotoDecoder::Impl {
  std::vector<uint8_t> bytes;
  WMPStream* stream = nullptr;
  PKImageDecode* decoder = nullptr;
  bool copied = false;
};

THDPhotoDecoder::THDPhotoDecoder() : impl_(std::make_unique<Impl>()) {}
THDPhotoDecoder::~THDPhotoDecoder() { Close(); }

void THDPhotoDecoder::Close() {
  if (impl_->decoder) impl_->decoder->Release(&impl_->decoder);
  impl_->decoder = nullptr;
  if (impl_->stream) impl_->stream->Close(&impl_->stream);
  impl_->stream = nullptr;
  impl_->copied = false;
  info_ = {};
}

bool THDPhotoDecoder::Open(const uint8_t* data, size_t size) {
  Close();
  const TJxrLibrary& lib = Library();
  if (!lib.handle || !data || !ContainerLooksSound(data, size)) return false;
  impl_->bytes.assign(data, data + size);
  if (lib.createMemoryStream(&impl_->stream, impl_->bytes.data(), impl_->bytes.size()) != WMP_errSuccess) {
    impl_->stream = nullptr;
    return false;
  }
  if (lib.createDecoder(&impl_->decoder) != WMP_errSuccess || !impl_->decoder) {
    impl_->decoder = nullptr;
    Close();
    return false;
  }
  PKImageDecode* d = impl_->decoder;
  if (d->Initialize(d, impl_->stream) != WMP_errSuccess) {
    Close();
    return false;
  }
  // The codec reads a cut-short file to its end and pads it silently: the
  // container's own byte counts must lie inside the data.
  auto inside = [size](uint64_t offset, uint64_t count) {
    return count > 0 && offset <= size && count <= size - offset;
  };
  const WmpDEMisc& misc = d->WMP.wmiDEMisc;
  if (!inside(misc.uImageOffset, misc.uImageByteCount) ||
      (d->WMP.bHasAlpha && !inside(misc.uAlphaOffset, misc.uAlphaByteCount))) {
    Close();
    return false;
  }
  return SelectFrame(0);
}

bool THDPhotoDecoder::SelectFrame(uint32_t index) {
  PKImageDecode* d = impl_->decoder;
  if (!d) return false;
  U32 count = 0;
  if (d->GetFrameCount(d, &count) != WMP_errSuccess) count = 1;
  if (index >= count) return false;
  if (index > 0 && d->SelectFrame(d, index) != WMP_errSuccess) return false;
  PKPixelFormatGUID guid;
  I32 w = 0, h = 0;
  Float rx = 0, ry = 0;
  if (d->GetPixelFormat(d, &guid) != WMP_errSuccess || d->GetSize(d, &w, &h) != WMP_errSuccess) return false;
  if (d->GetResolution(d, &rx, &ry) != WMP_errSuccess) rx = ry = 0;
  info_.Width = w;
  info_.Height = h;
  info_.DpiX = rx;
  info_.DpiY = ry;
  info_.Format = FormatOfGuid(guid);
  info_.FrameCount = count;
  return w > 0 && h > 0;
}

bool THDPhotoDecoder::CopyPixels(uint8_t* out, size_t outSize, uint32_t stride) {
  PKImageDecode* d = impl_->decoder;
  const TFormatRow* row = RowOf(info_.Format);
  // The codec decodes forwards only: one frame, once.
  if (!d || !row || impl_->copied || info_.Width <= 0 || info_.Height <= 0) return false;
  const uint64_t rowBytes = (uint64_t(info_.Width) * uint64_t(row->bits) + 7) / 8;
  if (stride < rowBytes || uint64_t(stride) * uint64_t(info_.Height) > outSize) return false;
  impl_->copied = true;
  PKRect rect{0, 0, info_.Width, info_.Height};
  if (d->Copy(d, &rect, out, stride) == WMP_errSuccess) return true;
  // The codec frees its decoding state only after the last row; a decode
  // that broke off leaves it to us.
  const TJxrLibrary& lib = Library();
  if (d->WMP.ctxSC) lib.decoderTerm(d->WMP.ctxSC);
  d->WMP.ctxSC = nullptr;
  if (d->WMP.ctxSC_Alpha) lib.decoderTerm(d->WMP.ctxSC_Alpha);
  d->WMP.ctxSC_Alpha = nullptr;
  return false;
}

bool EncodeHDPhoto(THDPFormat format, int32_t width, int32_t height, double dpiX, double dpiY,
                   const uint8_t* pixels, uint32_t stride, const THDPEncodeOptions& options,
                   std::vector<uint8_t>& out) {
  out.clear();
  const TJxrLibrary& lib = Library();
  const TFormatRow* row = RowOf(format);
  if (!lib.handle || !row || !pixels || width <= 0 || height <= 0) return false;
  const uint64_t rowBytes = (uint64_t(width) * uint64_t(row->bits) + 7) / 8;
  if (stride < rowBytes) return false;

  CWMIStrCodecParam scp{};
  scp.bVerbose = 0;
  const bool gray = row->channels == 1;
  if (gray)
    scp.cfColorFormat = Y_ONLY;
  else if (format == THDPFormat::CMYK32)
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
  scp.bBlackWhite = format == THDPFormat::BlackWhite;
  scp.uAlphaMode = row->channels == 4 && format != THDPFormat::CMYK32 ? 2 : 0;
  scp.cNumOfSliceMinus1H = 0;
  scp.cNumOfSliceMinus1V = 0;
  if (options.Lossless || options.Quality >= 1.0) {
    scp.uiDefaultQPIndex = 1;
    if (scp.cfColorFormat != Y_ONLY && scp.cfColorFormat != CMYK && !gray) scp.cfColorFormat = YUV_444;
    scp.olOverlap = options.Overlap >= 1 ? OL_ONE : OL_NONE;
  } else {
    // Quality 0..1 onto the codec's quantiser, 1 (exact) to 160 (coarse).
    const double q = std::clamp(options.Quality, 0.0, 1.0);
    scp.uiDefaultQPIndex = uint8_t(1 + (1.0 - q) * 159.0 + 0.5);
  }
  scp.uiDefaultQPIndexAlpha = 1;

  std::vector<uint8_t> buffer;
  buffer.reserve(size_t(rowBytes * uint64_t(height) / 2 + 4096));
  TBufferStream stream;
  stream.out = &buffer;

  PKImageEncode* enc = nullptr;
  if (lib.createEncoder(&enc) != WMP_errSuccess || !enc) return false;
  bool ok = enc->Initialize(enc, &stream.ws, &scp, sizeof(scp)) == WMP_errSuccess &&
            enc->SetPixelFormat(enc, GuidOf(*row)) == WMP_errSuccess &&
            enc->SetSize(enc, width, height) == WMP_errSuccess &&
            enc->SetResolution(enc, Float(dpiX > 0 ? dpiX : 96), Float(dpiY > 0 ? dpiY : 96)) == WMP_errSuccess;
  if (ok) {
    // The codec reads the whole picture in one call and may write into its
    // input; it gets a copy.
    std::vector<uint8_t> copy(size_t(rowBytes) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(copy.data() + size_t(y) * rowBytes, pixels + size_t(y) * stride, size_t(rowBytes));
    ok = enc->WritePixels(enc, U32(height), copy.data(), U32(rowBytes)) == WMP_errSuccess;
  }
  enc->Release(&enc);
  if (!ok) return false;
  out = std::move(buffer);
  return !out.empty();
}

}  // namespace wic

/*
 * Keeps the bytes of one colour profile, opens them through LittleCMS and converts pixels to a
 * second profile. Loading goes through OpenAndParse, which opens only bytes that pass the
 * structure check and then reads the texts whether or not a profile opened. Transform caches one
 * LittleCMS transform under its layout codes and modes, and each run packs the pixels into 16-bit
 * channels, transforms them and unpacks the result. ConvertBitmap drives Transform row by row and
 * releases it at the end. Clear precedes every load, so state from an earlier profile cannot leak
 * into the next.
 */
#include "imaging/metadata/ieicc.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/ielcms.h"
#include "platform/classes/streams.h"

namespace {

constexpr int64_t kHeaderSize = 128;
// An entry is a four-byte signature, then the offset and the length of the tag's data, both 32-bit
// big-endian. The entry count takes the four bytes after the header, hence the + 4 beside
// kHeaderSize: entry 0 starts at 132, entry 1 at 144.
constexpr int64_t kTagEntrySize = 12;
// Text tags at least this long, and tables with more tags than this, are not read for texts.
constexpr int64_t kMaxTextTag = 1000;
constexpr int64_t kMaxTextTags = 1000;

uint32_t U32BE(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Only reached through a profile that is open, so after the library loaded.
const TIELcmsCalls& Lcms() { return *IELcms(); }

cmsHPROFILE Profile(void* p) { return static_cast<cmsHPROFILE>(p); }
cmsHTRANSFORM Xform(void* p) { return static_cast<cmsHTRANSFORM>(p); }

// Channels of a layout code, and bytes per pixel in the caller's buffer.
struct TLayout {
  int32_t Channels;
  int32_t PixelBytes;
  cmsUInt32Number Format;
};

// Format describes the packed 16-bit buffer that LittleCMS sees, not the caller's rows, so codes
// that differ only in byte order or inversion share one format. False for an unknown code, with
// layout untouched.
bool LayoutOf(int32_t code, TLayout& layout) {
  // Any colour space for code 8, but it must have three channels.
  static const cmsUInt32Number kThreeChannel = COLORSPACE_SH(PT_ANY) | CHANNELS_SH(3) | BYTES_SH(2);
  switch (code) {
    case 0: case 1: layout = {3, 3, TYPE_RGB_16}; return true;
    case 2: layout = {4, 4, TYPE_CMYK_16}; return true;
    case 3: layout = {4, 6, TYPE_CMYK_16}; return true;
    case 4: layout = {3, 3, TYPE_Lab_16}; return true;
    case 5: layout = {1, 1, TYPE_GRAY_16}; return true;
    case 6: case 7: layout = {3, 6, TYPE_RGB_16}; return true;
    case 8: layout = {3, 3, kThreeChannel}; return true;
    default: return false;
  }
}

// Multiplying by 257 repeats the byte in both halves, so 0 stays 0, 0x80 becomes 0x8080 and 255
// becomes 65535, the full range. High takes the upper half back, so a widened byte returns
// exactly.
uint16_t Widen(uint8_t b) { return uint16_t(b * 257); }
uint8_t High(uint16_t w) { return uint8_t(w >> 8); }

// Writes count pixels as tightly packed channels in the order the format from LayoutOf expects;
// out needs count times Channels words. Each case must stay the mirror of the same case in Unpack.
void Pack(int32_t code, const uint8_t* in, uint16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    switch (code) {
      case 1:
        out[i * 3] = Widen(in[i * 3 + 2]);
        out[i * 3 + 1] = Widen(in[i * 3 + 1]);
        out[i * 3 + 2] = Widen(in[i * 3]);
        break;
      case 2:
        // Turns the inverted bytes into ink amounts: 255 (no ink) becomes 0, and 0 (full ink)
        // becomes 65535.
        for (size_t c = 0; c < 4; ++c) out[i * 4 + c] = Widen(uint8_t(255 - in[i * 4 + c]));
        break;
      case 3:
        for (size_t c = 0; c < 4; ++c) out[i * 4 + c] = Widen(in[i * 6 + c]);
        break;
      case 4:
        // a and b are signed bytes in this library; the 16-bit encoding puts 0 at 0x8080.
        out[i * 3] = Widen(in[i * 3]);
        out[i * 3 + 1] = Widen(uint8_t(in[i * 3 + 1] ^ 0x80));
        out[i * 3 + 2] = Widen(uint8_t(in[i * 3 + 2] ^ 0x80));
        break;
      case 5:
        out[i] = Widen(in[i]);
        break;
      case 6:
        // The words are already in the machine's order. Copying bytes avoids any demand on the
        // alignment of in.
        std::memcpy(&out[i * 3], in + i * 6, 6);
        break;
      case 7:
        for (size_t c = 0; c < 3; ++c) out[i * 3 + c] = uint16_t(in[i * 6 + c * 2] << 8 | in[i * 6 + c * 2 + 1]);
        break;
      default:  // 0, 8: three bytes in channel order
        for (size_t c = 0; c < 3; ++c) out[i * 3 + c] = Widen(in[i * 3 + c]);
        break;
    }
  }
}

// Takes the upper byte of each word for the byte layouts, dropping the lower one without rounding:
// 0x12FF gives 0x12. Codes 6 and 7 keep all 16 bits.
void Unpack(int32_t code, const uint16_t* in, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    switch (code) {
      case 1:
        out[i * 3] = High(in[i * 3 + 2]);
        out[i * 3 + 1] = High(in[i * 3 + 1]);
        out[i * 3 + 2] = High(in[i * 3]);
        break;
      case 2:
        for (size_t c = 0; c < 4; ++c) out[i * 4 + c] = uint8_t(255 - High(in[i * 4 + c]));
        break;
      case 3:
        // The two bytes after the inks belong to the caller.
        for (size_t c = 0; c < 4; ++c) out[i * 6 + c] = High(in[i * 4 + c]);
        break;
      case 4:
        out[i * 3] = High(in[i * 3]);
        // Flipping the top bit moves the neutral 0x80 back to signed 0; 0x00 becomes -128 and 0xFF
        // becomes 127.
        out[i * 3 + 1] = uint8_t(High(in[i * 3 + 1]) ^ 0x80);
        out[i * 3 + 2] = uint8_t(High(in[i * 3 + 2]) ^ 0x80);
        break;
      case 5:
        out[i] = High(in[i]);
        break;
      case 6:
        std::memcpy(out + i * 6, &in[i * 3], 6);
        break;
      case 7:
        for (size_t c = 0; c < 3; ++c) {
          out[i * 6 + c * 2] = uint8_t(in[i * 3 + c] >> 8);
          out[i * 6 + c * 2 + 1] = uint8_t(in[i * 3 + c]);
        }
        break;
      default:
        for (size_t c = 0; c < 3; ++c) out[i * 3 + c] = High(in[i * 3 + c]);
        break;
    }
  }
}

// The zero-terminated text at [from, end), cut at end when it has no terminator.
AnsiString TextAt(const uint8_t* data, int64_t from, int64_t end) {
  // A tag shorter than the prefix its caller skips puts from at or past end, and its text is
  // empty.
  if (from >= end) return {};
  const uint8_t* begin = data + from;
  const uint8_t* stop = std::find(begin, data + end, uint8_t(0));
  return AnsiString(reinterpret_cast<const char*>(begin), size_t(stop - begin));
}

}  // namespace

bool IELoadMSCMS() { return IELcms() != nullptr; }

// All sums are done in 64 bits, so 32-bit fields from the file cannot wrap: even a count of
// 0xFFFFFFFF times 12 fits and is then refused. The smallest size accepted is 132 bytes with no
// tags; one tag needs a declared size of at least 144.
bool IEICCStructureIsSound(const uint8_t* data, int32_t size) {
  if (!data || size < kHeaderSize + 4) return false;
  const int64_t declared = U32BE(data);
  if (declared < kHeaderSize + 4 || declared > size) return false;
  const int64_t count = U32BE(data + kHeaderSize);
  if (kHeaderSize + 4 + count * kTagEntrySize > declared) return false;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + kHeaderSize + 4 + i * kTagEntrySize;
    const int64_t offset = U32BE(entry + 4);
    const int64_t length = U32BE(entry + 8);
    if (offset + length > declared) return false;
  }
  return true;
}

TIEICC::TIEICC() = default;

TIEICC::~TIEICC() { Clear(); }

// The order matters: the transform goes before the profile it was made from, and Applied is reset
// last because FreeTransform sets it when it deletes one. Lcms is called only for handles that
// exist, so clearing an object that never opened anything does not load the library.
void TIEICC::Clear() {
  FreeTransform();
  if (profile_) Lcms().cmsCloseProfile(Profile(profile_));
  profile_ = nullptr;
  isSRGB_ = false;
  keyInput_ = keyOutput_ = keyMode1_ = keyMode2_ = 0;
  raw_.clear();
  raw_.shrink_to_fit();
  copyright_.clear();
  description_.clear();
  Applied = false;
}

void TIEICC::LoadFromBuffer(const void* buffer, int32_t size) {
  Clear();
  if (!buffer || size <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  raw_.assign(bytes, bytes + size);
  OpenAndParse();
}

void TIEICC::Assign(const TIEICC* source) {
  if (source == this) return;
  Clear();
  if (!source) return;
  // The built-in profile leaves raw_ empty, so copying bytes would give an object with nothing
  // open; it has to be created anew.
  if (source->isSRGB_) {
    LoadSRGB();
    return;
  }
  raw_ = source->raw_;
  OpenAndParse();
}

void TIEICC::LoadSRGB() {
  Clear();
  if (!IELoadMSCMS()) return;
  profile_ = Lcms().cmsCreate_sRGBProfile();
  isSRGB_ = profile_ != nullptr;
}

// For an empty profile, the built-in sRGB one included, this writes four zero bytes, or nothing at
// all with noLength.
void TIEICC::SaveToStream(TStream& stream, bool noLength) const {
  if (!noLength) {
    const uint32_t n = uint32_t(raw_.size());
    const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    stream.WriteBuffer(length, 4);
  }
  if (!raw_.empty()) stream.WriteBuffer(raw_.data(), int64_t(raw_.size()));
}

void TIEICC::OpenAndParse() {
  // Bytes that are no profile do not load the library.
  if (IEICCStructureIsSound(raw_.data(), int32_t(raw_.size())) && IELoadMSCMS())
    profile_ = Lcms().cmsOpenProfileFromMem(raw_.data(), cmsUInt32Number(raw_.size()));
  ParseTexts();
}

// Works on the bytes alone, so it must do its own bounds checks: it also runs for bytes the
// structure check refused. An entry outside the bytes ends the walk, but texts found before it are
// kept; if a signature occurs twice, the later entry wins.
void TIEICC::ParseTexts() {
  copyright_.clear();
  description_.clear();
  const int64_t length = int64_t(raw_.size());
  if (length <= kHeaderSize + 4) return;
  const uint8_t* data = raw_.data();
  // A count with the top bit set turns negative here and is refused by the next test.
  const int32_t count = int32_t(U32BE(data + kHeaderSize));
  if (count < 0 || count > kMaxTextTags) return;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t at = kHeaderSize + 4 + i * kTagEntrySize;
    if (at + kTagEntrySize > length) return;
    const uint8_t* entry = data + at;
    const int32_t offset = int32_t(U32BE(entry + 4));
    const int32_t size = int32_t(U32BE(entry + 8));
    // The tag's data must lie inside the profile, not just its start.
    if (offset < 0 || size < 0 || int64_t(offset) + size > length) return;
    if (size >= kMaxTextTag) continue;
    const int64_t end = int64_t(offset) + size;
    // The text of cprt starts 8 bytes into its data and that of desc 12 bytes in. With a cprt tag
    // at offset 200 and length 20, the text is sought in bytes 208 to 219.
    if (std::memcmp(entry, "cprt", 4) == 0)
      copyright_ = TextAt(data, int64_t(offset) + 8, end);
    else if (std::memcmp(entry, "desc", 4) == 0)
      description_ = TextAt(data, int64_t(offset) + 12, end);
  }
}

void TIEICC::FreeTransform() {
  if (transform_) {
    Lcms().cmsDeleteTransform(Xform(transform_));
    Applied = true;
  }
  transform_ = nullptr;
}

// The modes serve only as part of the cache key and are not passed to LittleCMS. After a failed
// attempt transform_ is null, so the next call tries again even with the same codes.
bool TIEICC::Transform(TIEICC& dest, int32_t inputCode, int32_t outputCode, int32_t mode1, int32_t mode2,
                       const void* inBuffer, void* outBuffer, int32_t count) {
  if (!transform_ || inputCode != keyInput_ || outputCode != keyOutput_ || mode1 != keyMode1_ ||
      mode2 != keyMode2_) {
    FreeTransform();
    TLayout in{}, out{};
    if (profile_ && dest.profile_ && LayoutOf(inputCode, in) && LayoutOf(outputCode, out)) {
      const TIELcmsCalls& cms = Lcms();
      // The layouts fix how many channels Pack and Unpack handle, so both profiles must agree with
      // them. A four-channel CMYK profile with code 1, which has three, gets no transform.
      if (cms.cmsChannelsOf(cms.cmsGetColorSpace(Profile(profile_))) == cmsUInt32Number(in.Channels) &&
          cms.cmsChannelsOf(cms.cmsGetColorSpace(Profile(dest.profile_))) == cmsUInt32Number(out.Channels))
        transform_ = cms.cmsCreateTransform(Profile(profile_), in.Format, Profile(dest.profile_), out.Format,
                                            INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
    }
    keyInput_ = inputCode;
    keyOutput_ = outputCode;
    keyMode1_ = mode1;
    keyMode2_ = mode2;
  }
  if (!transform_) return false;
  // A call without pixels or buffers still reports whether a transform exists; ConvertBitmap uses
  // that as a probe.
  if (count <= 0 || !inBuffer || !outBuffer) return true;
  // The results of LayoutOf need no test here: a transform exists only if both codes were known
  // when it was made, and the key shows they are the same codes.
  TLayout in{}, out{};
  LayoutOf(inputCode, in);
  LayoutOf(outputCode, out);
  const size_t n = size_t(count);
  std::vector<uint16_t> source(n * size_t(in.Channels)), target(n * size_t(out.Channels));
  Pack(inputCode, static_cast<const uint8_t*>(inBuffer), source.data(), n);
  Lcms().cmsDoTransform(Xform(transform_), source.data(), target.data(), cmsUInt32Number(count));
  Unpack(outputCode, target.data(), static_cast<uint8_t*>(outBuffer), n);
  return true;
}

// Both formats must map to a layout code. The new image is built apart and handed to bitmap only
// after the last row, so each early return leaves the source pixels as they were.
bool TIEICC::ConvertBitmap(TIEBitmap& bitmap, TIEPixelFormat targetFormat, TIEICC& dest) {
  auto codeOf = [](TIEPixelFormat f) -> int32_t {
    switch (f) {
      case ie8g: return 5;
      case ie24RGB: return 1;
      case ieCMYK: return 2;
      case ieRGB48: return 6;
      case ieCIELab: return 4;
      default: return -1;
    }
  };
  const int32_t sourceCode = codeOf(bitmap.GetPixelFormat());
  const int32_t targetCode = codeOf(targetFormat);
  if (sourceCode < 0 || targetCode < 0) return false;
  const int32_t width = bitmap.GetWidth(), height = bitmap.GetHeight();
  // Only a transform that exists may replace the image: without one the new rows would be garbage.
  if (!Transform(dest, sourceCode, targetCode, 0, 0, nullptr, nullptr, 0)) return false;
  std::unique_ptr<TIEBitmap> converted = TIEBitmap::CreateSized(width, height, targetFormat);
  // The rows below are written width pixels at a time, so a bitmap of another size cannot be used;
  // the transform made by the probe is released before leaving.
  if (!converted || converted->GetWidth() != width || converted->GetHeight() != height) {
    FreeTransform();
    return false;
  }
  for (int32_t row = 0; row < height; ++row)
    Transform(dest, sourceCode, targetCode, 0, 0, bitmap.GetScanline(row), converted->GetScanline(row), width);
  // Besides freeing the transform this sets Applied, which marks the conversion as done.
  FreeTransform();
  bitmap.AssignImage(converted.get());
  return true;
}

// PNG writer after ISO/IEC 15948 (PNG, second edition), encoding through
// libpng 1.6.
//
// As in the reader, libpng's error routine leaves by longjmp: each library
// call that can fail sits in a C-shaped function that arms the jump and holds
// nothing with a destructor. The failure is raised as EInvalidGraphic only
// once control is back in ordinary C++.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iepixels.h"
#include "imaging/core/neurquant.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/text.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr const char* kCreateError = "Error on creating PNG";

// One call's link between libpng and the writer.
struct TPngWriteCall {
  TStream* Stream;
  TIECodecProgress* Progress;
  std::jmp_buf Jump;
  bool JumpArmed;
};

[[noreturn]] void PngWriteError(png_structp png, png_const_charp) {
  auto* call = static_cast<TPngWriteCall*>(png_get_error_ptr(png));
  if (!call || !call->JumpArmed) std::abort();
  call->JumpArmed = false;
  std::longjmp(call->Jump, 1);
}

void PngWriteWarning(png_structp, png_const_charp) {}

// A stream that takes fewer bytes (or raises) sets the abort flag; libpng goes
// on handing data, which is dropped, and the writer stops after the row.
void PngWriteData(png_structp png, png_bytep data, size_t length) {
  auto* call = static_cast<TPngWriteCall*>(png_get_io_ptr(png));
  if (call->Progress->Aborted()) return;
  bool complete = true;
  try {
    while (length > 0 && complete) {
      const int32_t piece = int32_t(std::min<size_t>(length, size_t(1) << 30));
      complete = call->Stream->Write(data, piece) == piece;
      data += piece;
      length -= size_t(piece);
    }
  } catch (...) {
    complete = false;
  }
  if (!complete) call->Progress->Abort("PNG: the stream took fewer bytes than were written");
}

void PngFlush(png_structp) {}

png_structp PngTryCreateWrite(TPngWriteCall* call) {
  if (setjmp(call->Jump)) return nullptr;
  call->JumpArmed = true;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, call, PngWriteError, PngWriteWarning);
  call->JumpArmed = false;
  return png;
}

// Everything the header and the chunks before the image data need.
struct TPngHeader {
  png_uint_32 Width, Height;
  int BitDepth, ColorType, Interlace;
  png_uint_32 ResX, ResY;
  int FilterMask;  // -1: libpng's default
  int Compression;
  const png_color* Palette;
  int PaletteCount;
  const png_byte* Trans;  // tRNS: the alpha of the first TransCount palette entries
  int TransCount;
  bool Bgr;  // rows are handed over blue, green, red
  bool HasBackground;
  png_color_16 Background;
  png_text* Texts;
  int TextCount;
};

bool PngTryWriteInfo(png_structp png, png_infop info, TPngWriteCall* call, const TPngHeader* h, int* passes) {
  if (setjmp(call->Jump)) return false;
  call->JumpArmed = true;
  png_set_IHDR(png, info, h->Width, h->Height, h->BitDepth, h->ColorType, h->Interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (h->Palette) png_set_PLTE(png, info, h->Palette, h->PaletteCount);
  if (h->TransCount > 0) png_set_tRNS(png, info, h->Trans, h->TransCount, nullptr);
  png_set_pHYs(png, info, h->ResX, h->ResY, PNG_RESOLUTION_METER);
  if (h->FilterMask >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, h->FilterMask);
  if (h->HasBackground) png_set_bKGD(png, info, &h->Background);
  png_set_compression_level(png, h->Compression);
  if (h->Bgr) png_set_bgr(png);
  if (h->TextCount > 0) png_set_text(png, info, h->Texts, h->TextCount);
  png_write_info(png, info);
  *passes = png_set_interlace_handling(png);
  call->JumpArmed = false;
  return true;
}

bool PngTryWriteRow(png_structp png, png_bytep row, TPngWriteCall* call) {
  if (setjmp(call->Jump)) return false;
  call->JumpArmed = true;
  png_write_row(png, row);
  call->JumpArmed = false;
  return true;
}

bool PngTryWriteEnd(png_structp png, png_infop info, TPngWriteCall* call) {
  if (setjmp(call->Jump)) return false;
  call->JumpArmed = true;
  png_write_end(png, info);
  call->JumpArmed = false;
  return true;
}

// ---------------------------------------------------------------------------

int FilterMaskOf(uint8_t filter) {
  switch (filter) {
    case 0: return PNG_FILTER_NONE;
    case 1: return PNG_FILTER_SUB;
    case 2: return PNG_FILTER_PAETH;
    case 3: return PNG_FILTER_UP;
    case 4: return PNG_FILTER_AVG;
    case 5: return PNG_ALL_FILTERS;
    default: return -1;
  }
}

png_uint_32 PixelsPerMetre(int32_t dpi) {
  return png_uint_32(std::clamp(std::round(double(dpi) * 100.0 / 2.54), 0.0, 2147483647.0));
}

// How the rows are built. prBits1 hands over the ie1g rows as they are, as
// 1-bit grey or as indexes into a palette of two; prRGB48 writes 16-bit
// samples, with 16-bit alpha when there is a mask.
enum TPngRoad { prPalette, prPaletteMasked, prPaletteExact, prRGB, prRGBA, prRGB48, prGrey16, prGrey8, prBits1 };

uint32_t EntryKey(const TRGB& c, uint8_t alpha) {
  return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | alpha;
}

std::unique_ptr<TIEBitmap> CopyAs24(TIEBitmap& source) {
  auto copy = std::make_unique<TIEBitmap>();
  copy->Assign(&source);
  copy->SetPixelFormat(ie24RGB);
  return copy;
}

class TPngWriter {
public:
  TPngWriter(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIEMask* mask, TIECodecProgress& progress)
      : bitmap_(bitmap), params_(params), progress_(progress) {
    call_.Stream = &stream;
    call_.Progress = &progress;
    call_.JumpArmed = false;
    // A mask of another size than the picture has no alpha to give it.
    mask_ = mask && !mask->Full() && mask->Width() == bitmap.GetWidth() && mask->Height() == bitmap.GetHeight()
                ? mask
                : nullptr;
  }
  ~TPngWriter() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }
  TPngWriter(const TPngWriter&) = delete;
  TPngWriter& operator=(const TPngWriter&) = delete;

  // False when libpng failed.
  bool Run();

private:
  void ChooseSource();
  void ChooseLayout();
  bool GatherEntries(size_t limit);
  void SetPaletteBackground(int32_t index);
  void FillTexts();
  void BuildRow(int32_t y, uint8_t* row);
  TIEBitmap& Source() { return copy_ ? *copy_ : bitmap_; }

  TIEBitmap& bitmap_;
  TIOParamsVals& params_;
  TIECodecProgress& progress_;
  TIEMask* mask_ = nullptr;
  TPngWriteCall call_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::unique_ptr<TIEBitmap> copy_;
  std::unique_ptr<TIEQuantizer> quantizer_;
  TPngRoad road_ = prRGB;
  TPngHeader header_{};
  std::vector<png_color> palette_;
  std::vector<png_byte> trans_;
  // The picture's own two colours at one bit a pixel, when not black and white.
  bool twoColours_ = false;
  TRGB pair_[2] = {};
  // The exact palette of (colour, alpha) entries: key to index.
  std::unordered_map<uint32_t, uint8_t> exact_;
  std::vector<uint8_t> indexes_;
  std::vector<std::string> textBytes_;
  std::vector<png_text> texts_;
};

// Step 2, with every source that a road cannot take as it is turned into an
// ie24RGB copy: the rows of the RGB road are the bitmap's own. One bit a
// sample keeps a picture's two colours; with alpha the picture takes the
// palette road, where the alpha has entries of its own.
void TPngWriter::ChooseSource() {
  const TIEPixelFormat f = bitmap_.GetPixelFormat();
  if (params_.BitsPerSample == 1 && params_.SamplesPerPixel == 1 && !mask_) {
    if (f == ie1g) return;
    TRGB c0{}, c1{};
    copy_ = MakeBilevelFromTwoColors(bitmap_, c0, c1);
    // One colour, black or white too, in both entries: the copy below would
    // threshold a plain picture at its own level and turn it white.
    if (!copy_ && IESingleColour(bitmap_, c0)) {
      copy_ = std::make_unique<TIEBitmap>();
      copy_->Allocate(bitmap_.GetWidth(), bitmap_.GetHeight(), ie1g);
      copy_->Fill(0);
      c1 = c0;
    }
    // Grey holds a picture of black and white only, black at bit 0.
    if (copy_ && !(c0 == TRGB{} && c1 == TRGB{255, 255, 255})) {
      twoColours_ = true;
      pair_[0] = c0;
      pair_[1] = c1;
    }
    if (!copy_) {
      copy_ = std::make_unique<TIEBitmap>();
      copy_->Assign(&bitmap_);
      copy_->SetPixelFormat(ie1g);
    }
    return;
  }
  bool keep = f == ie24RGB || (f == ieRGB48 && params_.SamplesPerPixel != 1 && params_.BitsPerSample == 16);
  if (params_.SamplesPerPixel == 1 && !mask_) keep = keep || f == ie8g || f == ie16g || f == ie8p;
  if (!keep) copy_ = CopyAs24(bitmap_);
}

// The picture's distinct (colour, alpha) pairs as palette entries, those not
// opaque first so that tRNS stays short; false when there are more than limit.
bool TPngWriter::GatherEntries(size_t limit) {
  TIEBitmap& src = Source();
  std::vector<uint32_t> keys;
  std::unordered_map<uint32_t, uint8_t> seen;
  for (int32_t y = 0; y < src.GetHeight(); ++y) {
    const auto* pixels = static_cast<const TRGB*>(src.GetScanline(y));
    const uint8_t* alpha = mask_->GetScanline(y);
    for (int32_t x = 0; x < src.GetWidth(); ++x) {
      const uint32_t key = EntryKey(pixels[x], alpha[x]);
      if (seen.count(key)) continue;
      if (keys.size() == limit) return false;
      seen.emplace(key, uint8_t(keys.size()));
      keys.push_back(key);
    }
  }
  std::stable_partition(keys.begin(), keys.end(), [](uint32_t k) { return (k & 0xFF) != 255; });
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint32_t k = keys[i];
    exact_[k] = uint8_t(i);
    palette_.push_back({png_byte(k >> 24), png_byte(k >> 16), png_byte(k >> 8)});
    if ((k & 0xFF) != 255) trans_.push_back(png_byte(k & 0xFF));
  }
  return true;
}

// bKGD names a palette entry; -1: none holds the background.
void TPngWriter::SetPaletteBackground(int32_t index) {
  header_.HasBackground = index >= 0;
  header_.Background.index = png_byte(std::max(index, 0));
}

void TPngWriter::ChooseLayout() {
  TIEBitmap& src = Source();
  const TIEPixelFormat f = src.GetPixelFormat();
  const TRGB& bg = params_.PNGBackground;
  header_.BitDepth = 8;
  if (params_.SamplesPerPixel != 1) {
    header_.ColorType = mask_ ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    road_ = f == ieRGB48 ? prRGB48 : mask_ ? prRGBA : prRGB;
    header_.Bgr = road_ != prRGB48;
    if (road_ == prRGB48) header_.BitDepth = 16;
    header_.HasBackground = true;
    const png_uint_16 scale = road_ == prRGB48 ? 257 : 1;
    header_.Background.red = png_uint_16(bg.r * scale);
    header_.Background.green = png_uint_16(bg.g * scale);
    header_.Background.blue = png_uint_16(bg.b * scale);
    return;
  }
  if (f == ie1g && twoColours_) {
    header_.ColorType = PNG_COLOR_TYPE_PALETTE;
    header_.BitDepth = 1;
    road_ = prBits1;
    for (const TRGB& c : pair_) palette_.push_back({c.r, c.g, c.b});
    SetPaletteBackground(bg == pair_[0] ? 0 : bg == pair_[1] ? 1 : -1);
    return;
  }
  if (f == ie1g) {
    header_.ColorType = PNG_COLOR_TYPE_GRAY;
    header_.BitDepth = 1;
    road_ = prBits1;
  } else if (mask_ && GatherEntries(256)) {
    // Every (colour, alpha) pair its own entry: graded transparency kept exactly.
    header_.ColorType = PNG_COLOR_TYPE_PALETTE;
    header_.BitDepth = params_.BitsPerSample == 1 && palette_.size() <= 2 ? 1 : 8;
    road_ = prPaletteExact;
    int32_t index = -1;
    if (const auto at = exact_.find(EntryKey(bg, 255)); at != exact_.end()) {
      index = at->second;
    } else if (palette_.size() < (size_t(1) << header_.BitDepth)) {
      index = int32_t(palette_.size());
      palette_.push_back({bg.r, bg.g, bg.b});
    }
    SetPaletteBackground(index);
    header_.Trans = trans_.empty() ? nullptr : trans_.data();
    header_.TransCount = int(trans_.size());
    return;
  } else if (mask_) {
    // More pairs than a palette holds: opaque colours quantized, the rest clear.
    header_.ColorType = PNG_COLOR_TYPE_PALETTE;
    road_ = prPaletteMasked;
    const int32_t depth = params_.BitsPerSample == 1 ? 8 : params_.BitsPerSample;
    const int32_t m = std::min(1 << std::min(depth, 8), 255);
    std::vector<TRGB> q(256);
    quantizer_ = std::make_unique<TIEQuantizer>(src, q.data(), m);
    palette_.assign(size_t(std::min((1 << std::min(depth, 8)) + 1, 256)), png_color{});
    palette_[0] = {bg.r, bg.g, bg.b};
    for (size_t i = 1; i < palette_.size(); ++i) palette_[i] = {q[i - 1].r, q[i - 1].g, q[i - 1].b};
    trans_ = {0};
    header_.Trans = trans_.data();
    header_.TransCount = 1;
  } else {
    header_.BitDepth = params_.BitsPerSample;
    std::vector<TRGB> q(256);
    quantizer_ = std::make_unique<TIEQuantizer>(src, q.data(), 256);
    if (quantizer_->IsGray()) {
      header_.ColorType = PNG_COLOR_TYPE_GRAY;
      road_ = header_.BitDepth == 16 ? prGrey16 : prGrey8;
      // A grey palette picture is read through its colours.
      if (f == ie8p) {
        copy_ = CopyAs24(src);
        quantizer_ = std::make_unique<TIEQuantizer>(*copy_, q.data(), 256);
      }
    } else {
      header_.ColorType = PNG_COLOR_TYPE_PALETTE;
      road_ = prPalette;
      palette_.resize(256);
      for (size_t i = 0; i < 256; ++i) palette_[i] = {q[i].r, q[i].g, q[i].b};
    }
  }
  if (header_.ColorType == PNG_COLOR_TYPE_PALETTE) {
    // A colour missing from an exact palette has no index to name.
    const int32_t index = quantizer_->ColorToIndex(bg);
    SetPaletteBackground(index < 0 ? -1 : index + (header_.TransCount > 0 ? 1 : 0));
  } else {
    // The background's grey level at the file's depth.
    const int32_t level = std::clamp(IEGrayOf(bg.r, bg.g, bg.b), 0, 255);
    const int32_t top = (1 << header_.BitDepth) - 1;
    header_.HasBackground = true;
    header_.Background.gray = png_uint_16((level * top + 127) / 255);
  }
}

// Keys libpng would refuse (empty or beyond 79 bytes) are left out rather than
// failing the whole file.
void TPngWriter::FillTexts() {
  const int32_t count = std::min(params_.PNGTextKeys->Count(), params_.PNGTextValues->Count());
  textBytes_.reserve(size_t(std::max(count, 0)) * 2);
  for (int32_t i = 0; i < count; ++i) {
    std::string key = Utf8ToCodePage(params_.PNGTextKeys->Strings(i));
    if (key.empty() || key.size() > 79) continue;
    textBytes_.push_back(std::move(key));
    textBytes_.push_back(Utf8ToCodePage(params_.PNGTextValues->Strings(i)));
  }
  for (size_t i = 0; i < textBytes_.size(); i += 2) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = textBytes_[i].data();
    t.text = textBytes_[i + 1].data();
    t.text_length = textBytes_[i + 1].size();
    texts_.push_back(t);
  }
  header_.Texts = texts_.data();
  header_.TextCount = int(texts_.size());
}

void TPngWriter::BuildRow(int32_t y, uint8_t* row) {
  TIEBitmap& src = Source();
  const int32_t w = src.GetWidth();
  const auto* pixels = static_cast<const TRGB*>(src.GetScanline(y));
  switch (road_) {
    case prPalette:
      if (src.GetPixelFormat() == ie8p)
        std::copy_n(static_cast<const uint8_t*>(src.GetScanline(y)), w, row);
      else
        quantizer_->ColorsToIndexes(pixels, row, w);
      break;
    case prPaletteExact: {
      const uint8_t* m = mask_->GetScanline(y);
      indexes_.resize(size_t(w));
      for (int32_t x = 0; x < w; ++x) indexes_[size_t(x)] = exact_.at(EntryKey(pixels[x], m[x]));
      if (header_.BitDepth == 8) {
        std::copy(indexes_.begin(), indexes_.end(), row);
      } else {
        std::fill_n(row, (w + 7) / 8, uint8_t(0));
        for (int32_t x = 0; x < w; ++x)
          if (indexes_[size_t(x)]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      }
      break;
    }
    case prPaletteMasked: {
      quantizer_->ColorsToIndexes(pixels, row, w);
      const uint8_t* m = mask_->GetScanline(y);
      for (int32_t x = 0; x < w; ++x) row[x] = m[x] == 255 ? uint8_t(row[x] + 1) : 0;
      break;
    }
    case prRGB48: {
      // Big-endian words, as PNG stores them; alpha from 8 bits to 16.
      const auto* words = static_cast<const uint16_t*>(src.GetScanline(y));
      const uint8_t* m = mask_ ? mask_->GetScanline(y) : nullptr;
      const int32_t step = m ? 8 : 6;
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* out = row + size_t(x) * size_t(step);
        for (int32_t c = 0; c < 3; ++c) {
          out[2 * c] = uint8_t(words[3 * x + c] >> 8);
          out[2 * c + 1] = uint8_t(words[3 * x + c]);
        }
        if (m) out[6] = out[7] = m[x];
      }
      break;
    }
    case prRGBA: {
      const uint8_t* m = mask_->GetScanline(y);
      for (int32_t x = 0; x < w; ++x) {
        row[4 * x] = pixels[x].b;
        row[4 * x + 1] = pixels[x].g;
        row[4 * x + 2] = pixels[x].r;
        row[4 * x + 3] = m[x];
      }
      break;
    }
    case prGrey16:
    case prGrey8: {
      // The grey level of each pixel: an ie8g byte, an ie16g sample (its high
      // byte at 8 bits), or the grey quantizer's index (its ramp is the level
      // itself). 8 bits become 16 by 257 steps, so that white stays white.
      const TIEPixelFormat f = src.GetPixelFormat();
      const void* line = src.GetScanline(y);
      const bool wide = road_ == prGrey16;
      for (int32_t x = 0; x < w; ++x) {
        uint16_t level = 0;
        if (f == ie8g)
          level = uint16_t(static_cast<const uint8_t*>(line)[x] * 257);
        else if (f == ie16g)
          level = static_cast<const uint16_t*>(line)[x];
        else
          level = uint16_t(std::max(quantizer_->ColorToIndex(static_cast<const TRGB*>(line)[x]), 0) * 257);
        if (wide) {
          row[2 * x] = uint8_t(level >> 8);
          row[2 * x + 1] = uint8_t(level);
        } else {
          row[x] = uint8_t(level >> 8);
        }
      }
      break;
    }
    case prRGB:
    case prBits1: break;
  }
}

bool TPngWriter::Run() {
  if (params_.SamplesPerPixel == 1 && params_.BitsPerSample != 1 && params_.BitsPerSample != 8 &&
      params_.BitsPerSample != 16)
    params_.BitsPerSample = 8;
  png_ = PngTryCreateWrite(&call_);
  if (!png_) return false;
  info_ = png_create_info_struct(png_);
  if (!info_) return false;
  png_set_write_fn(png_, &call_, PngWriteData, PngFlush);

  ChooseSource();
  ChooseLayout();
  TIEBitmap& src = Source();
  header_.Width = png_uint_32(std::max(src.GetWidth(), 0));
  header_.Height = png_uint_32(std::max(src.GetHeight(), 0));
  header_.Interlace = params_.PNGInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  header_.ResX = PixelsPerMetre(params_.DpiX());
  header_.ResY = PixelsPerMetre(params_.DpiY());
  header_.FilterMask = FilterMaskOf(params_.PNGFilter);
  header_.Compression = std::clamp(params_.PNGCompression, 0, 9);
  header_.Palette = palette_.empty() ? nullptr : palette_.data();
  header_.PaletteCount = int(palette_.size());
  FillTexts();
  int passes = 1;
  if (!PngTryWriteInfo(png_, info_, &call_, &header_, &passes)) return false;

  const int32_t w = int32_t(header_.Width), h = int32_t(header_.Height);
  const size_t rowBytes = road_ == prRGB48 ? size_t(w) * (mask_ ? 8 : 6)
                          : road_ == prRGBA ? size_t(w) * 4
                                            : size_t(w) * size_t(std::max(1, header_.BitDepth / 8));
  std::vector<uint8_t> buffer(road_ == prRGB || road_ == prBits1 ? 0 : rowBytes);
  progress_.Value = 0;
  progress_.PerUnit = h > 0 ? 100.0 / (double(h) * passes) : 0;
  for (int pass = 0; pass < passes && !progress_.Aborted(); ++pass) {
    for (int32_t y = 0; y < h && !progress_.Aborted(); ++y) {
      uint8_t* row = nullptr;
      if (buffer.empty()) {
        row = static_cast<uint8_t*>(src.GetScanline(y));
      } else {
        row = buffer.data();
        BuildRow(y, row);
      }
      if (!PngTryWriteRow(png_, row, &call_)) return false;
      ++progress_.Value;
      // Every row is reported, repeated percentages too.
      if (progress_.OnProgress) progress_.OnProgress(progress_.Sender, int32_t(progress_.Value * progress_.PerUnit));
    }
  }
  if (progress_.Aborted()) return true;
  return PngTryWriteEnd(png_, info_, &call_);
}

}  // namespace

void WritePNGStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIEMask* Mask,
                    TIECodecProgress& Progress) {
  bool ok = false;
  {
    TPngWriter writer(Stream, Bitmap, IOParams, Mask, Progress);
    ok = writer.Run();
  }
  if (!ok) throw EInvalidGraphic(kCreateError);
}

// Portable anymaps after the netpbm manuals (pbm(5), pgm(5), ppm(5)):
//
//   magic  "P1" .. "P6"
//   then   width, height and, except for bitmaps ("P1", "P4"), the maximum
//          sample, as decimal text; "#" starts a comment up to the line end
//   data   after the single character that ends the last header token:
//          text samples ("P1" to "P3") or binary rows ("P4" to "P6"; samples
//          of 2 bytes, big-endian, for maxima from 256)
#include "imaging/formats/pxmfilt.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/ierowconv.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexifparams.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/gdi/imagegate.h"

namespace {

// Longer tokens and comments are cut (their rest is still consumed); a file
// with more comment lines keeps the first ones.
constexpr size_t kMaxToken = 64;
constexpr size_t kMaxComment = 1024;
constexpr int32_t kMaxComments = 1000;

bool IsTokenChar(int c) { return std::isalnum(c) != 0; }

int ReadChar(TStream& s) {
  uint8_t c = 0;
  return s.Read(&c, 1) == 1 ? c : -1;
}

// A decimal token as a number; anything else, or more than 32 bits hold, -1.
int64_t NumberOf(const std::string& token) {
  if (token.empty() || token.size() > 10) return -1;
  int64_t v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= INT32_MAX ? v : -1;
}

struct TPXMHeader {
  std::string magic;
  int64_t width = 0, height = 0, maximum = 0;
};

// Tokens until the header is complete or the stream ends; comments go to the list.
TPXMHeader ReadHeader(TStream& s, TStringList* comments) {
  TPXMHeader h;
  int32_t field = 0;  // 0 magic, 1 width, 2 height, 3 maximum
  std::string token;
  while (true) {
    ReadPXMToken(s, token);
    if (token.empty()) break;
    if (token[0] == '#') {
      if (comments && comments->Count() < kMaxComments) comments->Add(token.substr(1));
      continue;
    }
    if (field == 0) {
      h.magic = token;
      if (token == "P1" || token == "P4") h.maximum = 1;
    } else if (field == 1) {
      h.width = NumberOf(token);
    } else if (field == 2) {
      h.height = NumberOf(token);
      if (h.maximum == 1) break;
    } else {
      h.maximum = NumberOf(token);
      break;
    }
    ++field;
  }
  return h;
}

// v / m x scale to the nearest, halves to even (Pillow's result), the sample
// held to the maximum first.
uint32_t Scaled(int64_t v, int64_t m, uint32_t scale) {
  const int64_t n = std::clamp<int64_t>(v, 0, m) * scale, q = n / m, r2 = 2 * (n % m);
  return uint32_t(q + (r2 > m || (r2 == m && (q & 1) != 0) ? 1 : 0));
}

class TPXMReader {
public:
  TPXMReader(TStream& s, TIEBitmap& bitmap, const TPXMHeader& h, TIECodecProgress& progress)
      : s_(s), bitmap_(bitmap), w_(int32_t(h.width)), h_(int32_t(h.height)), m_(h.maximum), progress_(progress) {}

  // Text samples: false at the end of the stream.
  bool TextSample(uint32_t scale, uint32_t& out) {
    std::string token;
    ReadPXMToken(s_, token);
    if (token.empty()) return false;
    out = Scaled(NumberOf(token), m_, scale);
    return true;
  }

  void P1() {
    for (int32_t y = 0; y < h_; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap_.GetScanline(y));
      for (int32_t x = 0; x < w_;) {
        const int c = ReadChar(s_);
        if (c < 0) return;
        if (c == '0') row[x / 8] |= uint8_t(0x80 >> (x % 8));
        if (c == '0' || c == '1') ++x;
      }
      if (progress_.Step()) return;
    }
  }

  void TextRows(int32_t samples) {
    for (int32_t y = 0; y < h_; ++y) {
      auto* row = static_cast<TRGB*>(bitmap_.GetScanline(y));
      for (int32_t x = 0; x < w_; ++x) {
        uint32_t v[3];
        for (int32_t k = 0; k < samples; ++k)
          if (!TextSample(255, v[k])) return;
        row[x] = samples == 1 ? TRGB{uint8_t(v[0]), uint8_t(v[0]), uint8_t(v[0])}
                              : TRGB{uint8_t(v[2]), uint8_t(v[1]), uint8_t(v[0])};
      }
      if (progress_.Step()) return;
    }
  }

  // Sample i of a binary row (2 bytes, big-endian, when wide) from 0..maximum
  // to 0..scale.
  uint32_t BinarySample(const uint8_t* d, int64_t i, bool wide, uint32_t scale) const {
    const int64_t v = wide ? int64_t(d[2 * i]) << 8 | d[2 * i + 1] : d[i];
    return m_ == scale ? uint32_t(v) : Scaled(v, m_, scale);
  }

  // Binary rows of rowBytes each through put(row, data); false when short.
  template <class Put>
  void BinaryRows(int64_t rowBytes, Put put) {
    std::vector<uint8_t> data(static_cast<size_t>(rowBytes));
    for (int32_t y = 0; y < h_; ++y) {
      if (s_.Read(data.data(), int32_t(rowBytes)) != rowBytes) return;
      put(bitmap_.GetScanline(y), data.data());
      if (progress_.Step()) return;
    }
  }

  void Decode(const std::string& magic, bool native) {
    progress_.Begin(h_);
    const bool wide = m_ >= 256;
    const int64_t w = w_;
    if (magic == "P1") return P1();
    if (magic == "P2") return TextRows(1);
    if (magic == "P3") return TextRows(3);
    if (magic == "P4") {
      BinaryRows((w + 7) / 8, [&](void* row, const uint8_t* d) { std::memcpy(row, d, size_t((w + 7) / 8)); });
      InvertBitmapBits(bitmap_);
      return;
    }
    // P5 and P6: grey or colour samples, each scaled alike.
    const int64_t samples = magic == "P6" ? 3 : 1;
    BinaryRows(samples * (wide ? 2 : 1) * w, [&](void* row, const uint8_t* d) {
      for (int64_t x = 0; x < w; ++x) {
        if (native) {
          for (int64_t k = 0; k < samples; ++k)
            static_cast<uint16_t*>(row)[samples * x + k] = uint16_t(BinarySample(d, samples * x + k, true, 65535));
          continue;
        }
        uint8_t v[3];
        for (int64_t k = 0; k < samples; ++k) v[k] = uint8_t(BinarySample(d, samples * x + k, wide, 255));
        static_cast<TRGB*>(row)[x] = samples == 1 ? TRGB{v[0], v[0], v[0]} : TRGB{v[2], v[1], v[0]};
      }
    });
  }

private:
  TStream& s_;
  TIEBitmap& bitmap_;
  int32_t w_, h_;
  int64_t m_;
  TIECodecProgress& progress_;
};

}  // namespace

void ReadPXMToken(TStream& Stream, std::string& Token) {
  Token.clear();
  int c = ReadChar(Stream);
  while (c >= 0 && c != '#' && !IsTokenChar(c)) c = ReadChar(Stream);
  if (c < 0) return;
  if (c == '#') {
    std::string text;
    for (c = ReadChar(Stream); c >= 0 && c != '\n' && c != '\r'; c = ReadChar(Stream))
      if (text.size() < kMaxComment) text += char(c);
    const auto blank = [](char ch) { return uint8_t(ch) <= ' '; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    Token = "#" + std::string(first, text.end());
    return;
  }
  for (; c >= 0 && IsTokenChar(c); c = ReadChar(Stream))
    if (Token.size() < kMaxToken) Token += char(c);
}

bool IsPXMStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    TIEBufferedReadStream in(s, 1024, true);
    std::string token;
    int64_t values[3] = {};
    int32_t got = 0;
    for (int32_t n = 0; n < 501 && got < 3; ++n) {
      ReadPXMToken(in, token);
      if (token.empty()) break;
      if (token[0] == '#') continue;
      if (got == 0) {
        if (token.size() != 2 || token[0] != 'P' || token[1] < '1' || token[1] > '6') return false;
        values[got++] = 0;
      } else {
        values[got++] = NumberOf(token);
      }
    }
    return got == 3 && values[1] > 0 && values[2] > 0;
  });
}

void ReadPXMStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool Preview) {
  TIEBufferedReadStream in(Stream, 8192, true);
  if (!IOParams.PXMComments) IOParams.PXMComments = std::make_unique<TStringList>();
  IOParams.PXMComments->Clear();
  const TPXMHeader h = ReadHeader(in, IOParams.PXMComments.get());
  if (h.width <= 0 || h.height <= 0) {
    Progress.Abort("PNM: the header gives no width and height");
    return;
  }
  IOParams.FreeColorMap();
  IOParams.Width = IOParams.FullWidth = int32_t(h.width);
  IOParams.Height = IOParams.FullHeight = int32_t(h.height);
  IOParams.SetDpiX(IEDefaultDpiX);
  IOParams.SetDpiY(IEDefaultDpiY);

  const std::string& m = h.magic;
  const bool known = m.size() == 2 && m[0] == 'P' && m[1] >= '1' && m[1] <= '6';
  // The netpbm maxima; 0 would divide by zero.
  if (!known || h.maximum < 1 || h.maximum > 65535) {
    Progress.Abort(known ? "PNM: the maximum sample value is outside 1 to 65535"
                         : "PNM: the magic number is not one of P1 to P6");
    return;
  }
  const bool bilevel = m == "P1" || m == "P4", colour = m == "P3" || m == "P6";
  const bool wide = h.maximum >= 256 && (m == "P5" || m == "P6");
  IOParams.BitsPerSample = bilevel ? 1 : wide ? 16 : 8;
  IOParams.SamplesPerPixel = colour ? 3 : 1;
  if (Preview) return;

  // Rows are read whole; one longer than 32 bits can count is no picture.
  if (h.width * 6 > INT32_MAX) {
    Progress.Abort("PNM: a row is too long to be held");
    return;
  }
  const bool native = wide && IOParams.NativePixelFormat;
  const TIEPixelFormat format = bilevel ? ie1g : native ? (colour ? ieRGB48 : ie16g) : ie24RGB;
  // Text gives at most one pixel per character, binary data eight per byte.
  const int64_t left = std::max<int64_t>(0, in.Size() - in.Position());
  if (!win::ImagePixelsAllowed(h.width, h.height, win::SaturatingProduct(left, 8))) {
    Progress.Abort("PNM: the header claims more pixels than the file's data can hold");
    return;
  }
  if (!Bitmap.Allocate(int32_t(h.width), int32_t(h.height), format)) {
    Progress.Abort(IENoBufferFailure(), IENoBufferText("PNM", "picture", Bitmap, h.width, h.height, format));
    return;
  }
  Bitmap.Fill(0);
  TPXMReader(in, Bitmap, h, Progress).Decode(m, native);
}

namespace {

// The picture in the format the chosen case writes from.
TIEBitmap* Working(TIEBitmap& bitmap, TIEPixelFormat format, std::unique_ptr<TIEBitmap>& copy) {
  if (bitmap.GetPixelFormat() == format) return &bitmap;
  copy = TIEBitmap::CreateCopy(&bitmap);
  copy->SetPixelFormat(format);
  return copy.get();
}

}  // namespace

void WritePXMStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  // netpbm's readers, this one's too, refuse a picture of no pixels.
  if (Bitmap.IsEmpty()) {
    Progress.Abort("PNM: an empty picture cannot be written");
    return;
  }
  const TIEPixelFormat f = Bitmap.GetPixelFormat();
  const int32_t bps = IOParams.BitsPerSample, spp = IOParams.SamplesPerPixel;
  enum { kBits, kGrey, kWide24, kWide48, kColour } kind;
  // One bit asked of a picture of two colours other than black and white (one
  // read from a two-entry palette): a bitmap would lose them, a pixmap keeps them.
  TRGB c0{}, c1{};
  const auto blackOrWhite = [](const TRGB& c) { return c == TRGB{0, 0, 0} || c == TRGB{255, 255, 255}; };
  const bool twoColours = f != ie1g && bps == 1 && spp == 1 && MakeBilevelFromTwoColors(Bitmap, c0, c1) &&
                          !(blackOrWhite(c0) && blackOrWhite(c1));
  if (twoColours)
    kind = kColour;
  else if (f == ie1g || (bps == 1 && spp == 1))
    kind = kBits;
  else if (bps == 8 && spp == 1)
    kind = kGrey;
  else if (bps == 16 && spp == 3 && f == ie24RGB)
    kind = kWide24;
  else if (f == ieRGB48)
    kind = kWide48;
  else if ((bps == 8 && spp == 3) || f == ie24RGB)
    kind = kColour;
  else {
    Progress.Abort("PNM: no netpbm layout has " + std::to_string(spp) + " samples of " + std::to_string(bps) + " bits");
    return;
  }
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap& b = *Working(Bitmap, kind == kBits ? ie1g : kind == kWide48 ? ieRGB48 : ie24RGB, copy);
  const int32_t w = b.GetWidth(), h = b.GetHeight();

  std::string header = kind == kBits ? "P4 " : kind == kGrey ? "P5 " : "P6 ";
  if (IOParams.PXMComments)
    for (int32_t i = 0; i < IOParams.PXMComments->Count(); ++i)
      header += "\n# " + IOParams.PXMComments->Strings(i) + "\n";
  header += std::to_string(w) + " " + std::to_string(h);
  if (kind == kGrey || kind == kColour) header += " 255";
  if (kind == kWide24 || kind == kWide48) header += " 65535";
  header += "\n";
  Stream.WriteBuffer(header.data(), int32_t(header.size()));

  const int64_t rowBytes = kind == kBits ? (int64_t(w) + 7) / 8 : kind == kGrey ? w : kind == kColour ? 3 * int64_t(w) : 6 * int64_t(w);
  std::vector<uint8_t> out(static_cast<size_t>(rowBytes));
  Progress.Begin(h);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    switch (kind) {
      case kBits:
        for (int64_t i = 0; i < rowBytes; ++i) out[size_t(i)] = uint8_t(~row[i]);
        break;
      case kGrey:
        IEConvertColorRow(row, iecrBGR, out.data(), iecrGray, w, nullptr);
        break;
      case kColour:
        for (int32_t x = 0; x < w; ++x)
          for (int32_t k = 0; k < 3; ++k) out[size_t(3 * x + k)] = row[3 * x + 2 - k];
        break;
      case kWide24:
        for (int32_t x = 0; x < w; ++x)
          for (int32_t k = 0; k < 3; ++k) {
            const uint32_t v = row[3 * x + 2 - k] * 257u;
            out[size_t(6 * x + 2 * k)] = uint8_t(v >> 8);
            out[size_t(6 * x + 2 * k + 1)] = uint8_t(v);
          }
        break;
      case kWide48:
        for (int32_t i = 0; i < 3 * w; ++i) {
          const uint16_t v = reinterpret_cast<const uint16_t*>(row)[i];
          out[size_t(2 * i)] = uint8_t(v >> 8);
          out[size_t(2 * i + 1)] = uint8_t(v);
        }
        break;
    }
    Stream.WriteBuffer(out.data(), int32_t(rowBytes));
    if (Progress.Step()) return;
  }
}

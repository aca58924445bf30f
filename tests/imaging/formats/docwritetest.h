// Helpers of the PostScript and PDF writer tests: source pictures, the
// writers' files rendered by Ghostscript or poppler into PNM rasters, and
// the PostScript data filters (ASCII85, run-length) decoded here.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include <gtest/gtest.h>

#include "platform/classes/streams.h"
#include "tests/support/testsupport.h"

namespace docwritetest {

// The largest channel difference allowed on a JPEG page rendered back: at
// quality 95 with its halved chroma the sharp blue block edges stay within
// it, while a swapped channel or a flipped picture differs by far more.
// Lossless pages must match exactly.
constexpr int kJpegTolerance = 64;

// A checkerboard of 3 x 2 cells with a diagonal, so that flips, shifts and
// inverted bits all show.
inline void PaintBilevel(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie1g);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < w; ++x) {
      const bool white = ((x / 3 + y / 2) % 2 == 0) != (x == y);
      if (white) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      else row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
  }
}

// Red across, green down, blue in blocks: a channel swap or a flip shows.
inline void PaintColour(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < w; ++x) {
      row[3 * x + 2] = uint8_t(x * 255 / std::max(w - 1, 1));
      row[3 * x + 1] = uint8_t(y * 255 / std::max(h - 1, 1));
      row[3 * x + 0] = uint8_t(((x / 4 + y / 4) % 2) ? 200 : 40);
    }
  }
}

// The bitmap's sample at (x, y) as red, green, blue (ie1g: 0 or 255).
inline std::array<int, 3> SourceRGB(TIEBitmap& b, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
  if (b.GetPixelFormat() == ie1g) {
    const int v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    return {v, v, v};
  }
  return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
}

struct Raster {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> samples;
  std::array<int, 3> RGB(int x, int y) const {
    const uint8_t* p = samples.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
    return channels == 1 ? std::array<int, 3>{p[0], p[0], p[0]} : std::array<int, 3>{p[0], p[1], p[2]};
  }
};

// A binary PGM (P5) or PPM (P6) file; empty when it is neither.
inline Raster ReadPNM(const std::filesystem::path& file) {
  const std::string bytes = testsupport::ReadFileBytes(file);
  Raster r;
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return r;
  r.channels = bytes[1] == '5' ? 1 : 3;
  size_t at = 2;
  int fields[3] = {};
  for (int& f : fields) {
    while (at < bytes.size() && (std::isspace(uint8_t(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#')
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      else
        ++at;
    }
    while (at < bytes.size() && std::isdigit(uint8_t(bytes[at]))) f = f * 10 + (bytes[at++] - '0');
  }
  ++at;  // the one blank after the maximum
  r.width = fields[0];
  r.height = fields[1];
  const size_t size = size_t(r.width) * size_t(r.height) * size_t(r.channels);
  if (fields[2] != 255 || bytes.size() < at + size) return Raster{};
  r.samples.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
  return r;
}

// Ghostscript's rendering of a PostScript file on a W x H point page at 72
// dots per inch (one point, one pixel); device "ppmraw" or "pgmraw".
inline Raster RenderPS(const std::filesystem::path& ps, int W, int H, const char* device, std::string* log) {
  const std::filesystem::path out = ps.string() + ".pnm";
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dNOINTERPOLATE -r72 -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=" +
                          std::to_string(W) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(H) + " -sDEVICE=" + device +
                          " -sOutputFile=" + testsupport::ShellQuote(out.string()) + ' ' +
                          testsupport::ShellQuote(ps.string()) + " 2>&1";
  int status = -1;
  *log = testsupport::RunCommand(cmd, &status);
  if (status != 0) return Raster{};
  return ReadPNM(out);
}

// poppler's rendering of the PDF's first page at 72 dots per inch.
inline Raster RenderPDF(const std::filesystem::path& pdf, std::string* log) {
  const std::string stem = pdf.string() + ".render";
  int status = -1;
  *log = testsupport::RunCommand("pdftoppm -r 72 -singlefile " + testsupport::ShellQuote(pdf.string()) + ' ' +
                                     testsupport::ShellQuote(stem) + " 2>&1",
                                 &status);
  if (status != 0) return Raster{};
  return ReadPNM(stem + ".ppm");
}

// The largest channel difference between the image area (fw x fh at the top
// left) and the source scaled to it by nearest sample; -1 when the raster is
// too small.
inline int ImageAreaDifference(const Raster& r, TIEBitmap& source, int fw, int fh) {
  if (r.width < fw || r.height < fh) return -1;
  const int w = source.GetWidth(), h = source.GetHeight();
  int worst = 0;
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x) {
      const std::array<int, 3> want = SourceRGB(source, x * w / fw, y * h / fh), got = r.RGB(x, y);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(want[c] - got[c]));
    }
  return worst;
}

// The rendered page of W x H pixels holds the source scaled to fw x fh at its
// top left within the tolerance, and is white from row whiteFrom down.
inline void ExpectImageAtTopLeft(const Raster& r, TIEBitmap& source, int W, int H, int fw, int fh, int tolerance,
                                 int whiteFrom) {
  ASSERT_EQ(r.width, W);
  ASSERT_EQ(r.height, H);
  const int difference = ImageAreaDifference(r, source, fw, fh);
  EXPECT_GE(difference, 0);
  EXPECT_LE(difference, tolerance);
  for (int y = whiteFrom; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(r.RGB(x, y), (std::array<int, 3>{255, 255, 255})) << x << ',' << y;
}

// ASCII85 text up to "~>", line breaks skipped; fails on a bad character,
// a lone last digit or a missing "~>".
inline bool DecodeASCII85(const std::string& text, std::vector<uint8_t>& out) {
  uint32_t group = 0;
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '~') {
      if (text.compare(i, 2, "~>") != 0 || n == 1) return false;
      if (n > 0) {
        for (int k = n; k < 5; ++k) group = group * 85 + 84;
        for (int k = 0; k < n - 1; ++k) out.push_back(uint8_t(group >> (24 - 8 * k)));
      }
      return true;
    }
    if (c == '\r' || c == '\n') continue;
    if (c == 'z' && n == 0) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') return false;
    group = group * 85 + uint32_t(c - '!');
    if (++n == 5) {
      for (int k = 0; k < 4; ++k) out.push_back(uint8_t(group >> (24 - 8 * k)));
      group = 0;
      n = 0;
    }
  }
  return false;
}

// PostScript RunLengthDecode: 0..127 a literal of n + 1 bytes, 129..255 the
// next byte 257 - n times, 128 the end; fails without the end or on a short block.
inline bool DecodeRunLength(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < in.size();) {
    const uint8_t n = in[i++];
    if (n == 128) return i == in.size();
    if (n < 128) {
      if (i + n + 1 > in.size()) return false;
      out.insert(out.end(), in.begin() + long(i), in.begin() + long(i + n + 1u));
      i += n + 1u;
    } else {
      if (i >= in.size()) return false;
      out.insert(out.end(), size_t(257 - n), in[i++]);
    }
  }
  return false;
}

inline std::string TextOf(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), size_t(s.Size()));
}

struct Written {
  std::string text;
  bool aborted = false;
};

// A writer's whole output into memory, and whether it set the abort flag.
inline Written WriteToMemory(void (*write)(TStream&, TIEBitmap&, TIOParamsVals&, TIECodecProgress&), TIEBitmap& b,
                             TIOParamsVals& params) {
  TMemoryStream stream;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  write(stream, b, params, progress);
  return {TextOf(stream), aborting};
}

// Refuses every byte past room.
class TShortStream : public TMemoryStream {
public:
  explicit TShortStream(int64_t room) : room_(room) {}
  int32_t Write(const void* buffer, int32_t count) override {
    const int64_t left = std::max<int64_t>(room_ - Position(), 0);
    const int32_t n = int32_t(std::min<int64_t>(count, left));
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

private:
  int64_t room_;
};

}  // namespace docwritetest

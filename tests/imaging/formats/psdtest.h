// Helpers of the PSD tests: a reader call with its layers and abort flag, the
// file's samples as ImageMagick dumps them, and ImageMagick itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iepsd.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/pixeltest.h"

namespace psdtest {

using pixeltest::Bytes;

inline Bytes PSDFixture(const std::string& name) { return pixeltest::Fixture("psd/" + name); }

struct PsdRead {
  std::unique_ptr<TIEBitmap> merged = std::make_unique<TIEBitmap>();
  std::vector<TIEPSDLayer> layers;
  std::unique_ptr<TIOParamsVals> params = std::make_unique<TIOParamsVals>();
  bool aborted = false;
  bool threw = false;
  std::string reason;
};

// Reads the bytes with the merged bitmap and the layer list; setup may change
// the parameters first.
inline PsdRead ReadPSD(const Bytes& bytes, bool loadLayers, const std::function<void(TIOParamsVals&)>& setup = {}) {
  PsdRead r;
  if (setup) setup(*r.params);
  const auto o = pixeltest::RunReader(bytes, [&](TStream& s, TIECodecProgress& p) {
    ReadPSDStream(s, r.merged.get(), *r.params, p, loadLayers, &r.layers);
  });
  r.aborted = o.aborted;
  r.threw = o.threw;
  r.reason = o.message;
  return r;
}

inline bool HaveMagick() { return testsupport::HaveTool("/usr/bin/convert") && testsupport::HaveTool("identify"); }

// ImageMagick's samples of image `index` of the file ("rgb", "gray", "cmyk"
// or "alpha"), 8 or 16 bits (16: most significant byte first).
inline std::string Magick(const std::string& file, int index, const std::string& map, int depth = 8) {
  const std::string in = testsupport::ShellQuote(file + "[" + std::to_string(index) + "]");
  const std::string d = " -depth " + std::to_string(depth) + " -endian MSB ";
  if (map == "alpha") return testsupport::RunCommand("/usr/bin/convert " + in + " -alpha extract" + d + "gray:- 2>/dev/null");
  return testsupport::RunCommand("/usr/bin/convert " + in + " -alpha off" + d + map + ":- 2>/dev/null");
}

// "X Y W H" of image `index` as ImageMagick reads the file.
inline std::string MagickGeometry(const std::string& file, int index) {
  return testsupport::RunCommand("identify -format '%X %Y %w %h' " +
                                 testsupport::ShellQuote(file + "[" + std::to_string(index) + "]") + " 2>/dev/null");
}

// The bitmap's samples in ImageMagick's layout: red, green, blue (ie24RGB,
// ieRGB48), grey (ie8g, ie16g, ie1g as 0 and 255), or inks with 255 for full
// ink (ieCMYK); 16-bit values most significant byte first.
inline std::string Samples(TIEBitmap& b) {
  std::string out;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    const auto* words = reinterpret_cast<const uint16_t*>(row);
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      switch (b.GetPixelFormat()) {
        case ie1g: out += (row[x / 8] & (0x80 >> (x % 8))) ? char(255) : char(0); break;
        case ie8g: out += char(row[x]); break;
        case ie24RGB: out += {char(row[3 * x + 2]), char(row[3 * x + 1]), char(row[3 * x])}; break;
        case ieCMYK:
          for (int k = 0; k < 4; ++k) out += char(255 - row[4 * x + k]);
          break;
        case ie16g: out += {char(words[x] >> 8), char(words[x])}; break;
        case ieRGB48:
          for (int k = 0; k < 3; ++k) out += {char(words[3 * x + k] >> 8), char(words[3 * x + k])};
          break;
        default: break;
      }
    }
  }
  return out;
}

// The alpha bytes, 255 everywhere without an alpha channel.
inline std::string AlphaSamples(TIEBitmap& b) {
  if (!b.HasAlphaChannel()) return std::string(size_t(b.GetWidth()) * size_t(b.GetHeight()), char(255));
  TIEBitmap* a = b.GetAlphaChannel();
  std::string out;
  for (int32_t y = 0; y < a->GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(a->GetScanline(y));
    out.append(reinterpret_cast<const char*>(row), size_t(a->GetWidth()));
  }
  return out;
}

// The largest difference between two byte strings of one length (256 when
// the lengths differ).
inline int MaxDiff(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 256;
  int d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
  return d;
}

}  // namespace psdtest

// Helpers of the PCX, Targa and GIF tests: fixtures as bytes, a codec call
// with its abort flag caught, pictures as red-green-blue bytes for comparing
// with Pillow, and Pillow itself, also as the writer of larger pictures.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "platform/classes/streams.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace pixeltest {

using Bytes = std::vector<uint8_t>;

inline Bytes Fixture(const std::string& name) {
  const std::string s = testsupport::ReadFileBytes(testsupport::DataFile(name));
  return Bytes(s.begin(), s.end());
}

inline Bytes BytesOf(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return Bytes(p, p + s.Size());
}

struct Outcome {
  bool aborted = false;
  bool threw = false;
  std::string message;  // the codec's reason for aborting
};

// Runs call(stream, progress) over the bytes with an abort flag to catch.
template <class Call>
Outcome RunReader(const Bytes& bytes, Call&& call) {
  TBytesStream stream(bytes);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  Outcome r;
  try {
    call(stream, progress);
  } catch (...) {
    r.threw = true;
  }
  r.aborted = aborting;
  r.message = progress.AbortMessage();
  return r;
}

// Pixels as red, green, blue bytes, row after row; ie1g as black and white.
inline std::string RGBOf(TIEBitmap& b) {
  std::string out;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      if (b.GetPixelFormat() == ie1g)
        out += std::string(3, (row[x / 8] & (0x80 >> (x % 8))) ? char(255) : char(0));
      else
        out += {char(row[3 * x + 2]), char(row[3 * x + 1]), char(row[3 * x])};
    }
  }
  return out;
}

// One pixel as a colour; ie1g as black or white.
inline TRGB PixelOf(TIEBitmap& b, int32_t x, int32_t y) {
  if (b.GetPixelFormat() != ie1g) return b.GetPixel24(x, y);
  const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
  const uint8_t v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
  return TRGB{v, v, v};
}

inline bool HavePillow() { return testsupport::RunSucceeds("/usr/bin/python3 -c 'import PIL' 2>/dev/null"); }

// A picture of many rows written by Pillow, and Pillow's own decoding of
// that file: red, green, blue bytes and, for a picture with alpha, the alpha
// bytes. Flat areas and detail side by side, so that run-length and LZW coders
// meet long runs and rows of distinct values; large enough that its data is
// read in many pieces.
struct PillowPicture {
  std::string file, rgb, alpha;
};

// Each save is "format mode option", option "-" for none, else a keyword=value
// of Image.save (value an integer or a word).
inline std::vector<PillowPicture> PillowPictures(const std::vector<std::string>& saves) {
  std::vector<imgtest::PythonJob> jobs;
  for (const auto& s : saves) jobs.push_back({"", s});
  const auto out = imgtest::RunPythonEach(
      "import io\nfrom PIL import Image, ImageDraw\n"
      "def run(data, arg):\n"
      "    fmt, mode, opt = arg.split(' ')\n"
      "    w, h = 613, 411\n"
      "    m = Image.effect_mandelbrot((w, h), (-2.0, -1.2, 0.8, 1.2), 60)\n"
      "    g = Image.linear_gradient('L').resize((w, h))\n"
      "    r = Image.radial_gradient('L').resize((w, h))\n"
      "    im = Image.merge('RGBA', (m, g, r, m.transpose(Image.Transpose.FLIP_LEFT_RIGHT)))\n"
      "    d = ImageDraw.Draw(im)\n"
      "    for i in range(12):\n"
      "        d.rectangle((i * 50, i * 33, i * 50 + 90, i * 33 + 45), fill=(i * 20, 200 - i * 15, 90, 255 - i * 20))\n"
      "    im = im.convert(mode)\n"
      "    kw = {}\n"
      "    if opt != '-':\n"
      "        k, v = opt.split('=')\n"
      "        kw[k] = int(v) if v.isdigit() else v\n"
      "    b = io.BytesIO()\n"
      "    im.save(b, fmt, **kw)\n"
      "    f = b.getvalue()\n"
      "    back = Image.open(io.BytesIO(f))\n"
      "    rgb = back.convert('RGB').tobytes()\n"
      "    a = back.convert('RGBA').tobytes()[3::4] if back.mode in ('RGBA', 'LA') else b''\n"
      "    return len(f).to_bytes(4, 'little') + f + len(rgb).to_bytes(4, 'little') + rgb + a\n",
      jobs, "/usr/bin/python3");
  std::vector<PillowPicture> result;
  for (const std::string& s : out) {
    PillowPicture p;
    const auto u32 = [&s](size_t at) {
      return at + 4 > s.size() ? size_t(0)
                               : size_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 |
                                        uint32_t(uint8_t(s[at + 3])) << 24);
    };
    const size_t n = u32(0);
    p.file = s.substr(std::min(s.size(), size_t(4)), n);
    const size_t m = u32(4 + n);
    p.rgb = s.substr(std::min(s.size(), 8 + n), m);
    p.alpha = s.substr(std::min(s.size(), 8 + n + m));
    result.push_back(std::move(p));
  }
  return result;
}

}  // namespace pixeltest

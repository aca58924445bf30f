// What the JPEG 2000 tests share: loading through the reader, OpenJPEG's
// tools and Pillow as oracles, and the pieces of code streams and JP2 files
// they build byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace j2ktest {

using pixeltest::Bytes;
using pixeltest::Outcome;

inline Outcome Load(const Bytes& bytes, TIEBitmap& bitmap, TIOParamsVals& params, bool preview = false) {
  return pixeltest::RunReader(bytes,
                              [&](TStream& s, TIECodecProgress& p) { ReadJ2000Stream(s, bitmap, params, preview, p); });
}

// Loads bytes: with no message the picture loads (width wide, where given);
// else it is refused, its reason holding message, and nothing is read.
inline void ExpectLoadsOrRefuses(const char* name, const Bytes& bytes, const char* message, int32_t width = 0) {
  SCOPED_TRACE(name);
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = Load(bytes, bitmap, params);
  EXPECT_FALSE(r.threw);
  if (!message) {
    EXPECT_FALSE(r.aborted) << r.message;
    if (width)
      EXPECT_EQ(bitmap.GetWidth(), width);
    else
      EXPECT_GT(bitmap.GetWidth(), 0);
    return;
  }
  EXPECT_TRUE(r.aborted);
  EXPECT_NE(r.message.find(message), std::string::npos) << r.message;
  EXPECT_EQ(params.Width, 0);
}

// A marker segment of the length its body gives.
inline Bytes Segment(uint16_t marker, const Bytes& body) {
  Bytes b = {uint8_t(marker >> 8), uint8_t(marker), uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Packet header bits as a decoder reads them: after a byte of 0xFF only seven.
struct HeaderBits {
  Bytes out;
  uint32_t buf = 0;
  int32_t free = 8;
  void Bit(uint32_t bit) {
    if (free == 0) {
      out.push_back(uint8_t(buf));
      free = buf == 0xFF ? 7 : 8;
      buf = 0;
    }
    buf |= (bit & 1) << --free;
  }
  void Bits(uint32_t v, int32_t n) {
    while (n-- > 0) Bit(n < 32 ? v >> n : 0);
  }
  // A code-block's number of coding passes (1 to 164), in its codewords.
  void Passes(uint32_t passes) {
    if (passes == 1)
      Bit(0);
    else if (passes == 2)
      Bits(2, 2);
    else if (passes <= 5)
      Bits(0xC | (passes - 3), 4);
    else if (passes <= 36)
      Bits(0x1E0 | (passes - 6), 9);
    else
      Bits(0xFF80 | (passes - 37), 16);
  }
  Bytes Done() {
    out.push_back(uint8_t(buf));
    if (buf == 0xFF) out.push_back(0);
    return out;
  }
};

inline void PutBigEndian(Bytes& b, uint64_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) b.push_back(uint8_t(v >> (8 * k)));
}

inline Bytes Box(const char* type, const Bytes& contents) {
  Bytes b;
  PutBigEndian(b, 8 + contents.size(), 4);
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), contents.begin(), contents.end());
  return b;
}

// A JP2 file around a code stream of w x h in comps 8-bit components: the
// signature and file type boxes, a header box of the image header, a colr
// box of the enumerated space and the further boxes, the boxes after the
// header box, and the code stream's box.
inline Bytes JP2Around(const Bytes& codeStream, uint32_t w, uint32_t h, uint16_t comps, uint32_t space,
                       const Bytes& boxes, const Bytes& after = {}) {
  Bytes ihdr, colr = {1, 0, 0};
  PutBigEndian(ihdr, h, 4);
  PutBigEndian(ihdr, w, 4);
  PutBigEndian(ihdr, comps, 2);
  ihdr.insert(ihdr.end(), {7, 7, 0, 0});
  PutBigEndian(colr, space, 4);
  Bytes header = Box("ihdr", ihdr);
  for (const Bytes& more : {Box("colr", colr), boxes}) header.insert(header.end(), more.begin(), more.end());
  Bytes b = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
  for (const Bytes& more : {Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}), Box("jp2h", header),
                            after, Box("jp2c", codeStream)})
    b.insert(b.end(), more.begin(), more.end());
  return b;
}

inline bool HaveOpj() {
  return testsupport::HaveTool("opj_compress") && testsupport::HaveTool("opj_decompress") &&
         testsupport::HaveTool("opj_dump");
}
#define REQUIRE_OPJ() \
  if (!HaveOpj()) GTEST_SKIP() << "libopenjp2-tools is not installed"

// A PGM (1 channel) or PPM (3) of the samples, 16-bit when maxval > 255.
inline std::string Pnm(int32_t w, int32_t h, int32_t channels, int32_t maxval, const std::vector<int32_t>& samples) {
  std::string s = (channels == 1 ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n" +
                  std::to_string(maxval) + "\n";
  for (int32_t v : samples) {
    if (maxval > 255) s += char(v >> 8);
    s += char(v);
  }
  return s;
}

// Samples that differ from pixel to pixel and channel to channel.
inline std::vector<int32_t> Pattern(int32_t count, int32_t maxval) {
  std::vector<int32_t> v(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) v[size_t(i)] = int32_t((int64_t(i) * 7919 + 13) % (maxval + 1));
  return v;
}

inline Bytes Compress(const testsupport::TempDir& dir, const std::string& input, const std::string& output,
                      const std::string& args) {
  const std::string cmd = "opj_compress -i " + testsupport::ShellQuote((dir / input).string()) + " -o " +
                          testsupport::ShellQuote((dir / output).string()) + " " + args + " >/dev/null 2>&1";
  EXPECT_TRUE(testsupport::RunSucceeds(cmd)) << cmd;
  const std::string s = testsupport::ReadFileBytes(dir / output);
  return Bytes(s.begin(), s.end());
}

// A grey code stream (or JP2, by the name) of the pattern, 2 resolution levels.
inline Bytes GreyFile(const testsupport::TempDir& dir, int32_t w, int32_t h, int32_t maxval, const std::string& name) {
  testsupport::WriteFileBytes(dir / "in.pgm", Pnm(w, h, 1, maxval, Pattern(w * h, maxval)));
  return Compress(dir, "in.pgm", name, "-n 2");
}

struct Component {
  int32_t w = 0, h = 0, prec = 0;
  bool isSigned = false;
  std::vector<int64_t> samples;
};

// opj_decompress's samples of every component, from its PGX files; none
// where it fails, which is a test's failure unless it may.
inline std::vector<Component> Decompress(const testsupport::TempDir& dir, const std::string& file,
                                         bool mayFail = false) {
  const std::string base = (dir / "out").string();
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().extension() == ".pgx") std::filesystem::remove(e.path());
  const bool decoded = testsupport::RunSucceeds("opj_decompress -i " + testsupport::ShellQuote((dir / file).string()) +
                                                " -o " + testsupport::ShellQuote(base + ".pgx") + " >/dev/null 2>&1");
  EXPECT_TRUE(decoded || mayFail);
  if (!decoded) return {};
  std::vector<Component> comps;
  for (int32_t i = 0;; ++i) {
    std::filesystem::path p = base + "_" + std::to_string(i) + ".pgx";
    if (!std::filesystem::exists(p)) p = i == 0 ? std::filesystem::path(base + ".pgx") : p;
    if (!std::filesystem::exists(p)) break;
    const std::string s = testsupport::ReadFileBytes(p);
    const size_t eol = s.find('\n');
    std::istringstream head(s.substr(0, eol));
    std::string pg, order, sign;
    Component c;
    head >> pg >> order >> sign >> c.prec >> c.w >> c.h;
    if (sign != "+" && sign != "-") {  // "+8" written as one word
      std::istringstream again(s.substr(0, eol));
      again >> pg >> order >> sign >> c.w >> c.h;
      c.prec = std::stoi(sign.substr(1));
    }
    c.isSigned = sign[0] == '-';
    const int32_t bytes = c.prec > 16 ? 4 : c.prec > 8 ? 2 : 1;
    const bool big = order == "ML";
    for (int64_t k = 0; k < int64_t(c.w) * c.h; ++k) {
      int64_t v = 0;
      for (int32_t b = 0; b < bytes; ++b) {
        const uint8_t byte = uint8_t(s[eol + 1 + size_t(k * bytes + (big ? b : bytes - 1 - b))]);
        v = v << 8 | byte;
      }
      c.samples.push_back(v);
    }
    comps.push_back(c);
    if (p == std::filesystem::path(base + ".pgx")) break;
  }
  return comps;
}

// The alpha channel's bytes, row after row.
inline std::string AlphaOf(TIEBitmap& b) {
  if (!b.HasAlphaChannel()) return "";
  TIEBitmap& a = *b.GetAlphaChannel();
  std::string out;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    out.append(static_cast<const char*>(a.GetScanline(y)), size_t(a.GetWidth()));
  return out;
}

// Pillow's RGB and alpha of a file, as our reader must give them.
inline void ExpectPillowsPicture(const std::filesystem::path& file, TIEBitmap& bitmap) {
  const auto pictures = testsupport::PilDecodeFiles({file});
  ASSERT_EQ(pictures.size(), 1u);
  const testsupport::PilPicture& pil = pictures[0];
  ASSERT_TRUE(pil.ok) << pil.error;
  EXPECT_TRUE(pil.mode == "RGBA" || pil.mode == "LA") << pil.mode;
  ASSERT_EQ(bitmap.GetWidth(), pil.width);
  ASSERT_EQ(bitmap.GetHeight(), pil.height);
  std::string rgb, alpha;
  for (size_t i = 0; i < pil.rgba.size(); i += 4) {
    rgb.append(reinterpret_cast<const char*>(&pil.rgba[i]), 3);
    alpha += char(pil.rgba[i + 3]);
  }
  EXPECT_EQ(pixeltest::RGBOf(bitmap), rgb);
  EXPECT_EQ(AlphaOf(bitmap), alpha);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_FALSE(bitmap.GetAlphaChannel()->FullyOpaque());
}

}  // namespace j2ktest

// What the JPEG 2000 tests share: loading through the reader, weighing
// through the weighing alone, OpenJPEG's tools and Pillow as oracles, and the
// pieces of code streams, packet headers and JP2 files they build byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/j2kweigh.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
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

// The weighing itself, of the bytes.
inline iej2000::TJ2000Weighed Weigh(const Bytes& bytes) {
  TBytesStream stream(bytes);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  return iej2000::WeighJ2000(stream, 0, progress);
}

// What a refusal for the coding passes the packet headers declare says.
inline constexpr const char* kPassesRefused = " samples in the coding passes the packet headers declare and ";

// A marker segment of the length its body gives.
inline Bytes Segment(uint16_t marker, const Bytes& body) {
  Bytes b = {uint8_t(marker >> 8), uint8_t(marker), uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The progression orders by their number in COD and POC segments.
inline constexpr const char* kOrders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};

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

// A tag tree's encoder (B.10.2): the bits a decoder reads for a leaf against a threshold.
class TagTreeWriter {
public:
  TagTreeWriter(uint32_t w, uint32_t h, std::vector<uint32_t> values) {
    for (uint32_t lw = w, lh = h;;) {
      levels_.push_back({lw, values, std::vector<uint32_t>(values.size()), std::vector<bool>(values.size())});
      if (lw == 1 && lh == 1) break;
      const uint32_t nw = (lw + 1) / 2, nh = (lh + 1) / 2;
      std::vector<uint32_t> up(size_t(nw) * nh, UINT32_MAX);
      for (uint32_t y = 0; y < lh; ++y)
        for (uint32_t x = 0; x < lw; ++x)
          up[(y / 2) * nw + x / 2] = std::min(up[(y / 2) * nw + x / 2], values[y * lw + x]);
      lw = nw, lh = nh;
      values = std::move(up);
    }
  }
  void Encode(HeaderBits& bits, uint32_t x, uint32_t y, uint32_t threshold) {
    uint32_t low = 0;
    for (size_t k = levels_.size(); k-- > 0;) {
      TLevel& l = levels_[k];
      const size_t i = size_t(y >> k) * l.w + (x >> k);
      if (low > l.low[i])
        l.low[i] = low;
      else
        low = l.low[i];
      for (; low < threshold; ++low) {
        if (low >= l.value[i]) {
          if (!l.known[i]) bits.Bit(1);
          l.known[i] = true;
          break;
        }
        bits.Bit(0);
      }
      l.low[i] = low;
    }
  }

private:
  struct TLevel {
    uint32_t w;
    std::vector<uint32_t> value, low;
    std::vector<bool> known;
  };
  std::vector<TLevel> levels_;
};

// What a code-block puts in a packet: its passes, and the passes and bytes
// of each codeword segment they fall in.
struct Contribution {
  uint32_t passes;
  std::vector<std::pair<uint32_t, uint32_t>> segments;
  int32_t lblockUp = 0;  // Lblock raised by this much more than the lengths need
};

// The packets of a precinct whose one band holds nx x ny code-blocks, each
// first included in the layer given, with the zero bit-planes given. The
// data of a high-throughput code-block's cleanup segment end in a suffix
// length of 2 (Scup), which OpenJPEG checks.
class PrecinctWriter {
public:
  PrecinctWriter(uint32_t nx, uint32_t ny, const std::vector<uint32_t>& first, const std::vector<uint32_t>& zero,
                 bool ht = false)
      : nx_(nx),
        ny_(ny),
        ht_(ht),
        first_(first),
        inclusion_(nx, ny, first),
        zero_(nx, ny, zero),
        lblock_(size_t(nx) * ny, 3),
        seen_(size_t(nx) * ny) {}

  Bytes Packet(uint32_t layer, const std::map<uint32_t, Contribution>& contributions, uint8_t fill = 0x55) {
    HeaderBits bits;
    Bytes body;
    const bool any = !contributions.empty();
    bits.Bit(any);
    for (uint32_t y = 0; any && y < ny_; ++y)
      for (uint32_t x = 0; x < nx_; ++x) {
        const uint32_t i = y * nx_ + x;
        const auto c = contributions.find(i);
        if (!seen_[i]) {
          inclusion_.Encode(bits, x, y, layer + 1);
          if (first_[i] != layer) continue;
          seen_[i] = true;
          zero_.Encode(bits, x, y, UINT32_MAX);
        } else {
          bits.Bit(c != contributions.end());
          if (c == contributions.end()) continue;
        }
        bits.Passes(c->second.passes);
        int32_t need = 0;
        for (const auto& [n, length] : c->second.segments)
          need = std::max(need, int32_t(std::bit_width(length)) - int32_t(std::bit_width(n)) + 1);
        for (need = std::max(need, lblock_[i] + c->second.lblockUp); lblock_[i] < need; ++lblock_[i]) bits.Bit(1);
        bits.Bit(0);
        for (size_t s = 0; s < c->second.segments.size(); ++s) {
          const auto [n, length] = c->second.segments[s];
          bits.Bits(length, lblock_[i] + int32_t(std::bit_width(n)) - 1);
          const size_t at = body.size();
          body.resize(at + length, fill);
          if (ht_ && s == 0 && length >= 2) body[at + length - 2] = 2, body[at + length - 1] = 0;
        }
      }
    Bytes b = bits.Done();
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }

private:
  uint32_t nx_, ny_;
  bool ht_;
  std::vector<uint32_t> first_;
  TagTreeWriter inclusion_, zero_;
  std::vector<int32_t> lblock_;
  std::vector<bool> seen_;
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
// signature and file type boxes (of the brand, which the compatibility list
// names too), a header box of the image header, a colr box of the
// enumerated space and the further boxes, the boxes after the header box,
// and the code stream's box.
inline Bytes JP2Around(const Bytes& codeStream, uint32_t w, uint32_t h, uint16_t comps, uint32_t space,
                       const Bytes& boxes, const Bytes& after = {}, const char* brand = "jp2 ") {
  Bytes ihdr, colr = {1, 0, 0};
  PutBigEndian(ihdr, h, 4);
  PutBigEndian(ihdr, w, 4);
  PutBigEndian(ihdr, comps, 2);
  ihdr.insert(ihdr.end(), {7, 7, 0, 0});
  PutBigEndian(colr, space, 4);
  Bytes header = Box("ihdr", ihdr);
  for (const Bytes& more : {Box("colr", colr), boxes}) header.insert(header.end(), more.begin(), more.end());
  Bytes b = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
  for (const Bytes& more :
       {Box("ftyp", {uint8_t(brand[0]), uint8_t(brand[1]), uint8_t(brand[2]), uint8_t(brand[3]), 0, 0, 0, 0,
                     uint8_t(brand[0]), uint8_t(brand[1]), uint8_t(brand[2]), uint8_t(brand[3])}),
        Box("jp2h", header), after, Box("jp2c", codeStream)})
    b.insert(b.end(), more.begin(), more.end());
  return b;
}

// A code stream of one tile: w x h samples of 8 bits in components of the
// steps given, without decomposition levels, in code-blocks of 2^codeBlock
// of the style given (0x40: high-throughput) for each component, 2 guard
// bits and exponent 29 (30 bit-planes), and the tile data.
struct OneTile {
  uint32_t w = 64, h = 64;
  uint8_t codeBlock = 6;
  uint16_t layers = 1;
  std::vector<std::pair<uint8_t, uint8_t>> steps = {{1, 1}};
  std::vector<uint8_t> styles = {0};
  int32_t precinct = -1;  // the precincts' sides are 2^precinct; -1: none given (2^15)

  Bytes Make(const Bytes& data) const {
    Bytes siz = {0, 0}, main = {0xFF, 0x4F};
    for (uint32_t v : {w, h, 0u, 0u, w, h, 0u, 0u}) PutBigEndian(siz, v, 4);
    PutBigEndian(siz, steps.size(), 2);
    for (const auto& [dx, dy] : steps) siz.insert(siz.end(), {7, dx, dy});
    auto add = [&](const Bytes& b) { main.insert(main.end(), b.begin(), b.end()); };
    add(Segment(0xFF51, siz));
    const uint8_t cb = uint8_t(codeBlock - 2);
    Bytes cod = {uint8_t(precinct >= 0), 0, uint8_t(layers >> 8), uint8_t(layers), 0, 0, cb, cb, styles[0], 1};
    if (precinct >= 0) cod.push_back(uint8_t(precinct * 0x11));
    add(Segment(0xFF52, cod));
    for (size_t c = 1; c < styles.size(); ++c)
      if (styles[c] != styles[0]) add(Segment(0xFF53, {uint8_t(c), 0, 0, cb, cb, styles[c], 1}));
    add(Segment(0xFF5C, {2 << 5, 29 << 3}));
    Bytes sot = {0, 0};
    PutBigEndian(sot, 14 + data.size(), 4);
    sot.insert(sot.end(), {0, 1});
    add(Segment(0xFF90, sot));
    add({0xFF, 0x93});
    add(data);
    add({0xFF, 0xD9});
    return main;
  }
};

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

// The weighing of JPEG 2000 code streams before OpenJPEG decodes them: what
// packet headers declare, read as a decoder reads them, paid by the bytes
// that carry it. The streams are built here bit by bit: tag trees, coding
// passes, Lblock and the lengths, as ISO/IEC 15444-1 B.10 codes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ioparams.h"
#include "tests/imaging/formats/dicomtest.h"
#include "tests/imaging/formats/j2ktest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace j2ktest;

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
        for (uint32_t x = 0; x < lw; ++x) up[(y / 2) * nw + x / 2] = std::min(up[(y / 2) * nw + x / 2], values[y * lw + x]);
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
      : nx_(nx), ny_(ny), ht_(ht), first_(first), inclusion_(nx, ny, first), zero_(nx, ny, zero),
        lblock_(size_t(nx) * ny, 3), seen_(size_t(nx) * ny) {}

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
        const uint32_t passes = c->second.passes;
        if (passes == 1)
          bits.Bit(0);
        else if (passes == 2)
          bits.Bits(2, 2);
        else if (passes <= 5)
          bits.Bits(0xC | (passes - 3), 4);
        else if (passes <= 36)
          bits.Bits(0x1E0 | (passes - 6), 9);
        else
          bits.Bits(0xFF80 | (passes - 37), 16);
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

// The blocks of a w x w picture in code-blocks of 2^codeBlock: the first
// included in layer 0 with `zero` zero bit-planes and a pass over no byte,
// every other in layer 1 with `passes` passes over `bytes` bytes each, in
// one codeword segment. Beside it, a component of the given step whose
// code-blocks are high-throughput, which includes nothing.
Bytes FirstBlockDeep(uint32_t w, uint8_t codeBlock, uint32_t zero, uint32_t passes, uint32_t bytes,
                     uint8_t htStep = 0) {
  const uint32_t n = w >> codeBlock, count = n * n;
  std::vector<uint32_t> first(count, 1), zeros(count, 0);
  first[0] = 0, zeros[0] = zero;
  PrecinctWriter precinct(n, n, first, zeros);
  std::map<uint32_t, Contribution> rest;
  for (uint32_t i = 1; i < count; ++i) rest[i] = {passes, {{passes, bytes}}};
  OneTile tile;
  tile.w = tile.h = w;
  tile.codeBlock = codeBlock;
  tile.layers = 2;
  Bytes data = precinct.Packet(0, {{0, {1, {{1, 0}}}}});
  if (htStep) {
    tile.steps.push_back({htStep, htStep});
    tile.styles.push_back(0x40);
    data.push_back(0);  // the component's empty packet of layer 0
  }
  const Bytes more = precinct.Packet(1, rest);
  data.insert(data.end(), more.begin(), more.end());
  if (htStep) data.push_back(0);
  return tile.Make(data);
}

// The same first code-block, then `size` bytes of tile data in all, zeros
// after its packet: empty packets, or no packet's.
Bytes FirstBlockDeepBeforeZeros(uint32_t w, uint8_t codeBlock, size_t size) {
  const uint32_t n = w >> codeBlock;
  std::vector<uint32_t> first(size_t(n) * n, 1), zeros(size_t(n) * n, 0);
  first[0] = 0, zeros[0] = 80;
  Bytes data = PrecinctWriter(n, n, first, zeros).Packet(0, {{0, {1, {{1, 0}}}}});
  data.resize(size, 0);
  OneTile tile;
  tile.w = tile.h = w;
  tile.codeBlock = codeBlock;
  return tile.Make(data);
}

// Every code-block of a w x w picture in code-blocks of 64 x 64, high-
// throughput, included in one packet with the passes given over segments of
// the lengths given (the cleanup's, then the refinement's).
Bytes HighThroughput(uint32_t w, uint32_t passes, const std::vector<std::pair<uint32_t, uint32_t>>& segments) {
  const uint32_t n = w >> 6, count = n * n;
  PrecinctWriter precinct(n, n, std::vector<uint32_t>(count, 0), std::vector<uint32_t>(count, 0), true);
  std::map<uint32_t, Contribution> all;
  for (uint32_t i = 0; i < count; ++i) all[i] = {passes, segments};
  OneTile tile;
  tile.w = tile.h = w;
  tile.styles = {0x40};
  return tile.Make(precinct.Packet(0, all, 0));
}

// Every code-block of a w x w picture in code-blocks of 64 x 64 included
// in one packet with a pass over a byte, the first with Lblock raised past
// 32: a length of more bits than a decoder reads at once.
Bytes LblockPast32(uint32_t w) {
  const uint32_t n = w >> 6, count = n * n;
  PrecinctWriter precinct(n, n, std::vector<uint32_t>(count, 0), std::vector<uint32_t>(count, 0));
  std::map<uint32_t, Contribution> all;
  for (uint32_t i = 0; i < count; ++i) all[i] = {1, {{1, 1}}, i == 0 ? 30 : 0};
  OneTile tile;
  tile.w = tile.h = w;
  return tile.Make(precinct.Packet(0, all));
}

// A JPEG 2000 frame inside a DICOM file, read through the DICOM reader.
pixeltest::Outcome LoadInDICOM(const Bytes& codeStream, uint16_t side) {
  return dicomtest::ReadDICOM(
             dicomtest::Encapsulated("1.2.840.10008.1.2.4.90", dicomtest::ImageGroup(side, side, 8), codeStream))
      ->outcome;
}

const char* const kPassesRefused = " samples in the coding passes the packet headers declare and ";

// A code-block whose zero bit-planes reach past its band's bit-planes gets
// no coding pass from OpenJPEG (a picture of 8192 x 8192 whose code-blocks
// all declared 88 passes of 30 bit-planes decoded in 33 s, 3.5 s with 30 or
// 31 zero bit-planes). The reading goes on past it, however many there are,
// and the passes of the code-blocks after it are counted: a review's stream
// in which one code-block of 80 zero bit-planes let the 16,383 after it run
// 88 passes over a byte each unweighed (20 s, 477 MB) is refused at once,
// bare, in a JP2 and in a DICOM, and beside a component of high-throughput
// code-blocks, which no longer leaves its tile unread (18 s, 545 MB). Zeros
// after such a code-block are empty packets or no packet's, and pay for
// nothing (1.8 s, 487 MB).
TEST(J2000Weigh, CodeBlocksPastTheirBandsBitPlanesLeaveTheReadingOn) {
  const Bytes deep = FirstBlockDeep(8192, 6, 80, 88, 1);
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"80 zero bit-planes, then 88 passes over a byte", deep, kPassesRefused},
      {"in a JP2", JP2Around(deep, 8192, 8192, 1, 17, {}), kPassesRefused},
      {"beside high-throughput code-blocks", FirstBlockDeep(8192, 6, 80, 88, 1, 255), kPassesRefused},
      {"998 zero bit-planes", FirstBlockDeep(8192, 6, 998, 88, 1), kPassesRefused},
      // Past 998 OpenJPEG reads the header's bits otherwise: the tile pays
      // the most its code-blocks could declare, 88 passes each.
      {"5000 zero bit-planes", FirstBlockDeep(8192, 6, 5000, 88, 1), kPassesRefused},
      {"then a pass over a byte", FirstBlockDeep(1024, 6, 80, 1, 1), nullptr},
      {"before 100 KB of zeros, 4 x 4", FirstBlockDeepBeforeZeros(2048, 2, 100000),
       " from 0 bytes of packets that include a code-block"},
      {"before 30 KB of zeros, 8 x 8", FirstBlockDeepBeforeZeros(4096, 3, 30000),
       " from 0 bytes of packets that include a code-block"},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message);
  const pixeltest::Outcome dicom = LoadInDICOM(deep, 8192);
  EXPECT_TRUE(dicom.aborted);
  EXPECT_NE(dicom.message.find(kPassesRefused), std::string::npos) << dicom.message;
}

// Headers that cannot be read as a decoder reads them (here a length of 33
// bits) declare the most they could: every code-block of the tile at the
// most passes its band's bit-planes allow (3 x 30 - 2), over its area. A
// picture of 8192 x 8192 is refused for them; one of 256 x 256 is left to
// OpenJPEG.
TEST(J2000Weigh, UnreadableHeadersPayTheMostTheyCouldDeclare) {
  TIEBitmap bitmap;
  TIOParamsVals params;
  const pixeltest::Outcome large = Load(LblockPast32(8192), bitmap, params);
  EXPECT_TRUE(large.aborted);
  // 16,384 code-blocks of 4096 samples, 88 passes each.
  EXPECT_NE(large.message.find(std::to_string(int64_t(16384) * 4096 * 88) + kPassesRefused), std::string::npos)
      << large.message;
  const pixeltest::Outcome small = Load(LblockPast32(256), bitmap, params);
  EXPECT_EQ(small.message.find("the work of"), std::string::npos) << small.message;
}

// A code-block whose zero bit-planes exceed its band's, beside one that
// codes something, decodes as opj_decompress decodes it: the weighing lets
// it through and the reader shows what OpenJPEG decoded.
TEST(J2000Weigh, CodeBlockPastItsBandsBitPlanesDecodesAsOpjDecompressDoes) {
  if (!testsupport::HaveTool("opj_decompress")) GTEST_SKIP() << "libopenjp2-tools is not installed";
  PrecinctWriter precinct(2, 1, {0, 0}, {31, 26});
  OneTile tile;
  tile.w = 128;
  const Bytes stream = tile.Make(precinct.Packet(0, {{0, {3, {{3, 6}}}}, {1, {10, {{10, 8}}}}}, 0x9C));
  testsupport::TempDir dir;
  const std::string in = (dir / "in.j2k").string(), out = (dir / "out.pgm").string();
  testsupport::WriteFileBytes(in, std::string(stream.begin(), stream.end()));
  ASSERT_TRUE(testsupport::RunSucceeds("opj_decompress -i " + testsupport::ShellQuote(in) + " -o " +
                                       testsupport::ShellQuote(out) + " >/dev/null 2>&1"));
  // P5, 128 64, 255 and a newline after each field, as opj_decompress writes it.
  const std::string pgm = testsupport::ReadFileBytes(out);
  ASSERT_GE(pgm.size(), size_t(128 * 64));
  const std::string expected = pgm.substr(pgm.size() - 128 * 64);
  TIEBitmap bitmap;
  TIOParamsVals params;
  const pixeltest::Outcome r = Load(stream, bitmap, params);
  ASSERT_FALSE(r.aborted) << r.message;
  ASSERT_EQ(bitmap.GetWidth(), 128);
  std::string got;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 128; ++x) got += char(static_cast<const uint8_t*>(bitmap.GetScanline(y))[3 * x]);
  EXPECT_EQ(got, expected);
  // The first code-block is flat, the second not.
  EXPECT_NE(expected.substr(64, 64), std::string(64, expected[64]));
}

// High-throughput code-blocks (ISO/IEC 15444-15) are read with their
// segments, the cleanup pass's and then the refinement passes', and weighed
// at the passes they declare: OpenJPEG runs at most three (a cleanup and a
// refinement of each kind; 8192 x 8192 of them took no longer than the same
// code-blocks without a pass), and refuses a code-block that declares more
// once it has read every header. Such headers, which OpenJPEG may read
// otherwise, are weighed at the most: three passes every code-block. A
// code-block's header costs a byte at least, which pays for more than three
// passes over 64 x 64 samples: the weighing lets these through, and
// OpenJPEG's own verdict stands.
TEST(J2000Weigh, HighThroughputCodeBlocksAreWeighedByTheirPasses) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads or is refused for what it decodes
  } cases[] = {
      {"a cleanup pass over no byte each", HighThroughput(2048, 1, {{1, 0}}), "Invalid codeblock length values"},
      {"four passes each", HighThroughput(2048, 4, {{1, 4}, {2, 1}, {1, 1}}), "more than 3 coding passes"},
      {"three passes over their bytes", HighThroughput(2048, 3, {{1, 4}, {2, 1}}), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const pixeltest::Outcome r = Load(c.bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_EQ(r.message.find("the work of"), std::string::npos) << r.message;
    if (c.message) EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
}

// The packet headers are read in the order of the progression without a
// list of the packets: 2048 x 2048 in precincts of 4 x 4 and 4 layers, a
// million empty packets, are read to their end and refused (8192 x 8192,
// 16.8 MB of them, took 14 s and 1.07 GB as a list). The caller's flag,
// raised from another thread when the reading has come half way through
// them, stops it within a few thousand packets; the read gives no reason of
// its own.
TEST(J2000Weigh, TheCallersFlagStopsTheReadingOfThePackets) {
  OneTile tile;
  tile.w = tile.h = 2048;
  tile.codeBlock = 2;
  tile.layers = 4;
  tile.precinct = 2;
  const Bytes bytes = tile.Make(Bytes(size_t(512) * 512 * 4, 0));
  ExpectLoadsOrRefuses("to the end", bytes, " from 0 bytes of packets that include a code-block");
  stoptest::TWatchedStream stream;
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  stream.SetPosition(0);
  std::atomic<bool> aborting{false};
  stream.Flag = &aborting;
  stream.Mark = int64_t(bytes.size()) / 2;
  stream.Raise = [&] { std::thread([&] { aborting = true; }).join(); };
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  TIEBitmap bitmap;
  TIOParamsVals params;
  ReadJ2000Stream(stream, bitmap, params, false, progress);
  EXPECT_EQ(stream.Mark, -1);  // raised
  EXPECT_TRUE(aborting);
  EXPECT_EQ(progress.AbortMessage(), "");
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(params.Width, 0);
  // A packet a byte: the checkpoint's 4096 and the window read ahead at most.
  EXPECT_LE(stream.After, 3 * 4096);
}

}  // namespace

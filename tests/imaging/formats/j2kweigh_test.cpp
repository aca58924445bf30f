// The weighing of JPEG 2000 code streams before OpenJPEG decodes them: what
// packet headers declare, read as a decoder reads them, paid by the bytes
// that carry it. The streams are built bit by bit: tag trees, coding passes,
// Lblock and the lengths, as ISO/IEC 15444-1 B.10 codes them (j2ktest.h).
// That the packets are read in OpenJPEG's order is j2korder_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/j2kweigh.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/dicomtest.h"
#include "tests/imaging/formats/j2ktest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace j2ktest;
using pixeltest::RGBOf;
namespace fs = std::filesystem;

// A read of the bytes whose caller raises the flag from another thread once
// the read has passed mark bytes; what the read left is kept.
struct StoppedRead {
  stoptest::TWatchedStream stream;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  TIEBitmap bitmap;
  TIOParamsVals params;
  StoppedRead(const Bytes& bytes, int64_t mark) {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    stream.Flag = &aborting;
    stream.Mark = mark;
    stream.Raise = [this] { std::thread([this] { aborting = true; }).join(); };
    progress.Aborting = &aborting;
    ReadJ2000Stream(stream, bitmap, params, false, progress);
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
      {"then a pass over a byte", FirstBlockDeep(1024, 6, 80, 1, 1), nullptr},
      // The first packet's 17 bytes pay for the segment its pass starts.
      {"before 100 KB of zeros, 4 x 4", FirstBlockDeepBeforeZeros(2048, 2, 100000),
       " from 17 bytes of packets that include a code-block"},
      {"before 30 KB of zeros, 8 x 8", FirstBlockDeepBeforeZeros(4096, 3, 30000),
       " from 17 bytes of packets that include a code-block"},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message);
  const pixeltest::Outcome dicom = LoadInDICOM(deep, 8192);
  EXPECT_TRUE(dicom.aborted);
  EXPECT_NE(dicom.message.find(kPassesRefused), std::string::npos) << dicom.message;
  // OpenJPEG's tag tree stops at 999 zero bit-planes: the zeros after are
  // read as the rest of the header, which then includes nothing, as the
  // weighing reads it too. Nothing is decoded, and nothing declared is paid.
  TIEBitmap bitmap;
  TIOParamsVals params;
  const pixeltest::Outcome past = Load(FirstBlockDeep(8192, 6, 5000, 88, 1), bitmap, params);
  EXPECT_TRUE(past.aborted);
  EXPECT_NE(past.message.find("no code-block decoded"), std::string::npos) << past.message;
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
    if (c.message) {
      EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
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
  StoppedRead read(bytes, int64_t(bytes.size()) / 2);
  EXPECT_EQ(read.stream.Mark, -1);  // raised
  EXPECT_TRUE(read.aborting);
  EXPECT_EQ(read.progress.AbortMessage(), "");
  EXPECT_TRUE(read.bitmap.IsEmpty());
  EXPECT_EQ(read.params.Width, 0);
  // A packet a byte: the checkpoint's 4096 and the window read ahead at most.
  EXPECT_LE(read.stream.After, 3 * 4096);
}

// ---- what the main header and the tile headers declare ------------------------------

// A header whose tiles the bytes after it cannot hold (each needs a tile-part,
// SOT segment and SOD marker, of 14 bytes, and a packet of a byte at least for
// every component it covers), or whose component transform OpenJPEG would copy
// into each of many tiles, is refused before OpenJPEG sets up any tile. The
// first rows are fuzz findings that cost seconds and hundreds of megabytes.
TEST(J2000Read, TilesTheBytesCannotHoldAreRefused) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const Bytes j2k = GreyFile(dir, 64, 64, 255, "in.j2k");
  const Bytes jp2 = GreyFile(dir, 64, 64, 255, "in.jp2");
  const uint8_t socSiz[] = {0xFF, 0x4F, 0xFF, 0x51};
  const size_t jp2Soc = size_t(std::search(jp2.begin(), jp2.end(), std::begin(socSiz), std::end(socSiz)) - jp2.begin());
  ASSERT_LT(jp2Soc, jp2.size());
  // SIZ from SOC: Xsiz at 8, Ysiz at 12, XTsiz at 24, YTsiz at 28; the segment ends at 4 + Lsiz.
  auto put32 = [](Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
  };
  auto tiled = [&](Bytes b, size_t soc, uint32_t w, uint32_t h) {
    put32(b, soc + 24, w);
    put32(b, soc + 28, h);
    return b;
  };
  auto afterSiz = [&](Bytes b, const Bytes& segment) {
    b.insert(b.begin() + long(4 + (b[4] << 8 | b[5])), segment.begin(), segment.end());
    return b;
  };
  // An MCT segment (Zmct 0, Imct: index 1 of 32-bit floats, Ymct 0) of 40,000 bytes.
  Bytes mct = {0xFF, 0x74, 40000 >> 8, 40000 & 0xFF, 0, 0, 0x08, 0x01, 0, 0};
  mct.resize(40002, 0);
  // The same inside a marker OpenJPEG does not know, which it searches for known ones.
  Bytes hidden = {0xFF, 0x30, 40004 >> 8, 40004 & 0xFF};
  hidden.insert(hidden.end(), mct.begin(), mct.end());
  auto sized = [&](uint32_t w, uint32_t h) {
    Bytes b = tiled(j2k, 0, 1, 1);
    put32(b, 8, w);
    put32(b, 12, h);
    return b;
  };
  auto finding = [](const char* name) {
    const std::string b =
        testsupport::ReadFileBytes(testsupport::DataDir().parent_path().parent_path() / "fuzz/findings/j2000" / name);
    return Bytes(b.begin(), b.end());
  };
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"42746 tiles in 146 bytes", finding("tiles-past-the-bytes-1.j2k"),
       "JPEG 2000: 42746 tiles need at least 683936 bytes; 98 follow"},
      {"49153 tiles in 334 bytes", finding("tiles-past-the-bytes-2.j2k"),
       "JPEG 2000: 49153 tiles need at least 786448 bytes; 286 follow"},
      {"a code stream cut into a tile a pixel", tiled(j2k, 0, 1, 1), "JPEG 2000: 4096 tiles need at least 61440 bytes"},
      {"a JP2 cut into a tile a pixel", tiled(jp2, jp2Soc, 1, 1), "JPEG 2000: 4096 tiles need at least 61440 bytes"},
      {"65536 tiles", sized(256, 256), "JPEG 2000: 65536 tiles; a code stream numbers at most 65535"},
      {"(2^32 - 1)^2 tiles", sized(0xFFFFFFFF, 0xFFFFFFFF), " tiles; a code stream numbers at most 65535"},
      {"a transform for 2048 tiles", afterSiz(tiled(j2k, 0, 1, 2), mct),
       "JPEG 2000: 2048 tiles would each hold a copy of 40064 bytes of the main header's transform records"},
      {"a transform inside an unknown marker", afterSiz(tiled(j2k, 0, 1, 2), hidden),
       "JPEG 2000: 2048 tiles would each hold a copy of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(c.bytes, bitmap, params, true);
    EXPECT_FALSE(r.threw);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(params.Width, 0);
  }
  // The transform in a picture of one tile is copied once, and the picture loads as without it.
  TIEBitmap plain, withTransform;
  TIOParamsVals params;
  ASSERT_FALSE(Load(j2k, plain, params).aborted);
  const Outcome r = Load(afterSiz(j2k, mct), withTransform, params);
  ASSERT_FALSE(r.aborted) << r.message;
  EXPECT_EQ(RGBOf(withTransform), RGBOf(plain));
  // A marker OpenJPEG does not know, just before the first of 1024 tiles:
  // OpenJPEG passes over it to the tile, and the picture loads as without it.
  testsupport::WriteFileBytes(dir / "many.pgm", Pnm(256, 256, 1, 255, Pattern(256 * 256, 255)));
  const Bytes many = Compress(dir, "many.pgm", "many.j2k", "-t 8,8 -n 1");
  const uint8_t sot[] = {0xFF, 0x90};
  Bytes unknown = many;
  const auto firstTile = std::search(unknown.begin(), unknown.end(), std::begin(sot), std::end(sot));
  ASSERT_NE(firstTile, unknown.end());
  const uint8_t segment[] = {0xFF, 0x76, 0x00, 0x04, 0x00, 0x00};
  unknown.insert(firstTile, std::begin(segment), std::end(segment));
  TIEBitmap manyPlain, manyUnknown;
  ASSERT_FALSE(Load(many, manyPlain, params).aborted);
  const Outcome u = Load(unknown, manyUnknown, params);
  ASSERT_FALSE(u.aborted) << u.message;
  EXPECT_EQ(RGBOf(manyUnknown), RGBOf(manyPlain));
}

// A code stream of 8-bit samples, w x h in tiles of tw x th and one
// resolution level, whose tile-parts hold one packet header per component
// saying that nothing is included: a flat picture, which loads as such. The
// main header carries MCT segments of the given lengths (Lmct).
Bytes FlatCodeStream(uint32_t w, uint32_t h, uint32_t tw, uint32_t th, uint16_t comps,
                     const std::vector<uint16_t>& transforms = {}) {
  Bytes b = {0xFF, 0x4F};
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
  auto u32 = [&](uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  u16(0xFF51);
  u16(38 + 3 * comps);
  u16(0);  // Rsiz
  for (uint32_t v : {w, h, 0u, 0u, tw, th, 0u, 0u}) u32(v);
  u16(comps);
  for (uint16_t c = 0; c < comps; ++c) b.insert(b.end(), {7, 1, 1});
  // COD: one layer, no decomposition, code-blocks of 64 x 64, reversible; QCD: one sub-band.
  b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1});
  b.insert(b.end(), {0xFF, 0x5C, 0, 4, 0x40, 0x48});
  for (size_t i = 0; i < transforms.size(); ++i) {
    // Zmct 0, Imct: a matrix of 16-bit integers of index i + 1, Ymct 0; then the matrix.
    for (uint32_t v : {0xFF74u, uint32_t(transforms[i]), 0u, 0x100u + uint32_t(i) + 1, 0u}) u16(v);
    b.resize(b.size() + transforms[i] - 8, 0);
  }
  const uint32_t tiles = ((w + tw - 1) / tw) * ((h + th - 1) / th);
  for (uint32_t t = 0; t < tiles; ++t) {
    // SOT: the tile's index, Psot, TPsot 0, TNsot 1; SOD; the packet headers.
    for (uint32_t v : {0xFF90u, 10u, t}) u16(v);
    u32(14 + comps);
    for (uint32_t v : {1u, 0xFF93u}) u16(v);
    b.resize(b.size() + comps, 0);
  }
  u16(0xFFD9);
  return b;
}

// The bytes inserted right after SOC, in a code stream or in a JP2's code
// stream box (whose length grows with them).
Bytes AfterSOC(Bytes b, const Bytes& what) {
  const uint8_t soc[] = {0xFF, 0x4F, 0xFF, 0x51};
  const size_t at = size_t(std::search(b.begin(), b.end(), std::begin(soc), std::end(soc)) - b.begin());
  if (at >= 8 && std::equal(b.begin() + long(at) - 4, b.begin() + long(at), "jp2c")) {
    uint32_t length = 0;
    for (size_t k = at - 8; k < at - 4; ++k) length = length << 8 | b[k];
    length += uint32_t(what.size());
    for (int k = 0; k < 4; ++k) b[at - 8 + size_t(k)] = uint8_t(length >> (24 - 8 * k));
  }
  b.insert(b.begin() + long(at) + 2, what.begin(), what.end());
  return b;
}

// What the main header makes OpenJPEG set up before the first tile is
// weighed, wherever the header's SIZ would be found, and refused beyond its
// budgets; the limits are what OpenJPEG 2.5 was measured to take: 8896 bytes
// a tile and 1088 more for each component, 64 for each tile-part a tile
// declares, and the copies of the main header's transform records (each
// segment and 64 bytes) in every tile; for the one tile decoded at a time,
// 400 bytes a code-block, 192 a precinct, and 2 a packet of its record (of
// layers + 1). The copies may take 4 MiB together; the whole set-up 8 times
// what the picture needs (4 bytes a sample, 3 a pixel of the bitmap) and 32
// MiB more.
TEST(J2000Read, TileSetUpIsWeighedBeforeOpenJPEGReadsTheHeader) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const Bytes j2k = GreyFile(dir, 64, 64, 255, "in.j2k");
  const Bytes jp2 = GreyFile(dir, 64, 64, 255, "in.jp2");
  const Bytes ff30 = {0xFF, 0x30}, ff30AndBytes = {0xFF, 0x30, 0x00, 0x04, 0xAB, 0xCD};
  auto finding = [](const char* name) {
    const std::string b =
        testsupport::ReadFileBytes(testsupport::DataDir().parent_path().parent_path() / "fuzz/findings/j2000" / name);
    return Bytes(b.begin(), b.end());
  };
  // The widest picture of one row in tiles of a pixel that the set-up allows,
  // from tiles x (8896 + 1088 c + 64) + c (400 + 192 + 2 x 2) <= 8 x w x (3 + 4 c) + 32 MiB.
  auto widest = [](uint32_t comps) {
    const int64_t c = comps;
    return uint32_t(((int64_t(32) << 20) - c * 596) / (8896 + 1088 * c + 64 - 8 * (3 + 4 * c)));
  };
  const uint32_t w1 = widest(1), w4 = widest(4);
  const std::string past1 = std::to_string(w1 + 1) + " tiles take " + std::to_string((w1 + 1) * 10048 + 596) +
                            " bytes to set up; a picture of " + std::to_string(w1 + 1) +
                            " pixels and 1 components allows " + std::to_string(8 * 7 * (w1 + 1) + (32 << 20));
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      // OpenJPEG passes over markers it does not know between SOC and SIZ;
      // the reader takes only code streams that begin with SOC and SIZ.
      {"a code stream with a marker before SIZ", AfterSOC(j2k, ff30), "neither a JP2 signature nor a code stream"},
      {"a JP2 with a marker before SIZ", AfterSOC(jp2, ff30), "the code stream's second marker is FF30, not SIZ"},
      {"a JP2 with a marker and bytes before SIZ", AfterSOC(jp2, ff30AndBytes), "second marker is FF30, not SIZ"},
      {"65535 tiles of 4 components in 307 bytes", finding("siz-after-unknown-marker-1.jp2"),
       "second marker is FF30, not SIZ"},
      {"a 32 KB transform for 65535 tiles", finding("siz-after-unknown-marker-2.jp2"),
       "second marker is FF30, not SIZ"},
      {"the JP2 as it was", jp2, nullptr},
      // Transform records: 64 tiles may each copy 65536 bytes.
      {"two 32 KB transforms in 1000 tiles", finding("transform-copies-abort-under-memory-limit.j2k"),
       "1000 tiles would each hold a copy of 65144 bytes of the main header's transform records: 65144000 bytes, at "
       "most 4194304"},
      {"a transform to the limit", FlatCodeStream(64, 1, 1, 1, 1, {65472}), nullptr},
      {"a transform a byte past the limit", FlatCodeStream(64, 1, 1, 1, 1, {65473}),
       "64 tiles would each hold a copy of 65537 bytes"},
      {"two transforms to the limit", FlatCodeStream(64, 1, 1, 1, 1, {32704, 32704}), nullptr},
      {"two transforms a byte past the limit", FlatCodeStream(64, 1, 1, 1, 1, {32704, 32705}),
       "64 tiles would each hold a copy of 65537 bytes"},
      // The tiles' bookkeeping against the picture.
      {"the most tiles of one component", FlatCodeStream(w1, 1, 1, 1, 1), nullptr},
      {"a tile more", FlatCodeStream(w1 + 1, 1, 1, 1, 1), past1.c_str()},
      {"the most tiles of four components", FlatCodeStream(w4, 1, 1, 1, 4), nullptr},
      {"a tile of four components more", FlatCodeStream(w4 + 1, 1, 1, 1, 4), " tiles take "},
      {"255 x 257 pixels in 65535 tiles", FlatCodeStream(255, 257, 1, 1, 4),
       "65535 tiles take 872404304 bytes to set up; a picture of 65535 pixels and 4 components allows 43515752"},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message);
}

// A code stream without any tile-part of a tile is damaged: OpenJPEG
// decodes it without a word and leaves that tile black, which would pass
// for the picture. Every tile present loads as before.
TEST(J2000Weigh, ATileWithoutATilePartIsRefused) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.pgm", Pnm(96, 64, 1, 255, Pattern(96 * 64, 255)));
  const Bytes whole = Compress(dir, "in.pgm", "whole.j2k", "-t 32,32");
  // Each tile-part: where its SOT stands and its length, Psot.
  std::vector<std::pair<size_t, size_t>> parts;
  size_t at = 0;
  while (at + 1 < whole.size() && !(whole[at] == 0xFF && whole[at + 1] == 0x90)) ++at;
  while (at + 10 <= whole.size() && whole[at] == 0xFF && whole[at + 1] == 0x90) {
    const size_t length =
        size_t(whole[at + 6]) << 24 | size_t(whole[at + 7]) << 16 | size_t(whole[at + 8]) << 8 | whole[at + 9];
    ASSERT_GT(length, 0u);
    parts.emplace_back(at, length);
    at += length;
  }
  ASSERT_EQ(parts.size(), 6u);
  ExpectLoadsOrRefuses("every tile", whole, nullptr, 96);
  for (const size_t gone : {size_t(0), size_t(2), size_t(5)}) {
    Bytes without(whole.begin(), whole.begin() + std::ptrdiff_t(parts[gone].first));
    without.insert(without.end(), whole.begin() + std::ptrdiff_t(parts[gone].first + parts[gone].second), whole.end());
    testsupport::WriteFileBytes(dir / "without.j2k", std::string(without.begin(), without.end()));
    EXPECT_EQ(Decompress(dir, "without.j2k").size(), 1u) << "OpenJPEG refuses it itself";
    const std::string message = "tile " + std::to_string(gone) + " of 6 has no tile-part";
    ExpectLoadsOrRefuses(("without tile " + std::to_string(gone)).c_str(), without, message.c_str());
  }
}

// A code stream of one 8-bit component of steps dx, dy over a picture of
// w x h, in tiles of tw x th that hold one sample of it at most (tw <= dx,
// th <= dy): opj_compress's code stream of the component's samples in tiles
// of one, each tile-part moved to the tile that holds its sample. Tiles that
// hold none have no tile-part, or one without data with emptyParts; the
// holding tile `gone` none either. Its samples come back in samples.
Bytes SubsampledTiles(const testsupport::TempDir& dir, uint32_t w, uint32_t h, uint32_t tw, uint32_t th, uint8_t dx,
                      uint8_t dy, bool emptyParts, int64_t gone, Component& samples) {
  const int32_t cw = int32_t((w + dx - 1) / dx), ch = int32_t((h + dy - 1) / dy);
  samples = {cw, ch, 8, false, {}};
  for (const int32_t v : Pattern(cw * ch, 255)) samples.samples.push_back(v);
  testsupport::WriteFileBytes(dir / "samples.pgm", Pnm(cw, ch, 1, 255, Pattern(cw * ch, 255)));
  const Bytes ones = Compress(dir, "samples.pgm", "ones.j2k", "-n 1 -t 1,1");
  size_t at = 0;
  while (at + 1 < ones.size() && !(ones[at] == 0xFF && ones[at + 1] == 0x90)) ++at;
  Bytes out(ones.begin(), ones.begin() + std::ptrdiff_t(at));
  auto put32 = [&](size_t pos, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[pos + size_t(k)] = uint8_t(v >> (24 - 8 * k));
  };
  // SIZ after SOC: Xsiz, Ysiz at 8 and 12, XTsiz, YTsiz at 24 and 28, the step at 43.
  put32(8, w), put32(12, h), put32(24, tw), put32(28, th);
  out[43] = dx, out[44] = dy;
  const uint32_t across = (w + tw - 1) / tw, tiles = across * ((h + th - 1) / th);
  std::map<uint32_t, Bytes> parts;
  for (int32_t i = 0; i < cw * ch; ++i) {
    const size_t length =
        size_t(ones[at + 6]) << 24 | size_t(ones[at + 7]) << 16 | size_t(ones[at + 8]) << 8 | ones[at + 9];
    const uint32_t tile = uint32_t(i / cw) * dy / th * across + uint32_t(i % cw) * dx / tw;
    Bytes part(ones.begin() + std::ptrdiff_t(at), ones.begin() + std::ptrdiff_t(at + length));
    part[4] = uint8_t(tile >> 8), part[5] = uint8_t(tile);
    if (int64_t(tile) != gone) parts[tile] = part;
    at += length;
  }
  for (uint32_t tile = 0; tile < tiles && emptyParts; ++tile)
    if (!parts.count(tile) && int64_t(tile) != gone)
      parts[tile] = {0xFF, 0x90, 0, 10, uint8_t(tile >> 8), uint8_t(tile), 0, 0, 0, 14, 0, 1, 0xFF, 0x93};
  for (const auto& [tile, part] : parts) out.insert(out.end(), part.begin(), part.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// A tile that holds no sample of any component needs no tile-part: encoders
// leave it out and OpenJPEG decodes the stream (a tile-part of such a tile
// it fails to decode, and says so). A tile that holds one and has none is
// damaged as before. Tiles of 4 x 2 over a component of steps 5 x 3 hold a
// sample where a multiple of 5 and one of 3 fall in them: 16 of 25; tiles
// of 1 x 1 over steps of 2 x 2 one in four.
TEST(J2000Weigh, ATileWithoutATilePartIsRefusedOnlyWhereItHoldsASample) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  const struct {
    const char* name;
    uint32_t w, h, tw, th;
    uint8_t dx, dy;
    bool emptyParts;
    int64_t gone;  // a tile holding a sample that has no tile-part; -1 none
    const char* message;
  } cases[] = {
      {"5 x 3, empty tiles without tile-parts", 20, 10, 4, 2, 5, 3, false, -1, nullptr},
      {"5 x 3, empty tiles with tile-parts", 20, 10, 4, 2, 5, 3, true, -1, "OpenJPEG failed to decode a tile"},
      {"5 x 3, a tile holding a sample without", 20, 10, 4, 2, 5, 3, false, 6, "tile 6 of 25 has no tile-part"},
      {"5 x 3, the first tile without, the others with", 20, 10, 4, 2, 5, 3, true, 0, "tile 0 of 25 has no tile-part"},
      {"2 x 2, empty tiles without tile-parts", 8, 6, 1, 1, 2, 2, false, -1, nullptr},
      {"2 x 2, empty tiles with tile-parts", 8, 6, 1, 1, 2, 2, true, -1, "OpenJPEG failed to decode a tile"},
      {"2 x 2, a tile holding a sample without", 8, 6, 1, 1, 2, 2, false, 18, "tile 18 of 48 has no tile-part"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Component samples;
    const Bytes bytes = SubsampledTiles(dir, c.w, c.h, c.tw, c.th, c.dx, c.dy, c.emptyParts, c.gone, samples);
    testsupport::WriteFileBytes(dir / "tiles.j2k", std::string(bytes.begin(), bytes.end()));
    const std::vector<Component> opj = Decompress(dir, "tiles.j2k", c.emptyParts);
    ASSERT_EQ(opj.size(), c.emptyParts ? 0u : 1u);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const pixeltest::Outcome r = Load(bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    if (c.message) {
      EXPECT_TRUE(r.aborted);
      EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
      continue;
    }
    ASSERT_FALSE(r.aborted) << r.message;
    EXPECT_EQ(opj[0].samples, samples.samples);
    ASSERT_EQ(bitmap.GetWidth(), int32_t(c.w));
    ASSERT_EQ(bitmap.GetHeight(), int32_t(c.h));
    std::string expected;
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x)
        expected += std::string(3, char(opj[0].samples[size_t(y / c.dy) * size_t(opj[0].w) + x / c.dx]));
    EXPECT_EQ(RGBOf(bitmap), expected);
  }
}

// A code stream of 8-bit samples, reversible, whose tile-parts hold `data`
// bytes of packet headers that include nothing: a flat picture when there is
// one for each packet. Packed packet headers (PPT segments of the first
// tile-part, which OpenJPEG then reads the headers from) make the bytes that
// can code samples, tile data and packed headers, `coding` when that is more.
struct CodeStream {
  uint32_t w = 16, h = 16, tw = 0, th = 0;  // no tile size: one tile
  uint16_t comps = 1, layers = 1;
  uint8_t levels = 0, codeBlock = 6;  // decomposition levels; the code-blocks' sides are 2^codeBlock
  int32_t precinct = -1;              // every level's precincts 2^precinct wide and high; -1: none given
  Bytes levelPrecincts;               // else PPx | PPy << 4 of each resolution level, the lowest first
  uint8_t order = 0;                  // progression order: LRCP 0, RLCP, RPCL, PCRL, CPRL 4
  uint32_t data = 1;
  uint8_t tileParts = 1;  // TNsot of every tile-part
  Bytes tileHeader;       // segments in every tile-part header
  Bytes mainHeader;       // bytes at the end of the main header
  size_t coding = 0;
  bool ppm = false;  // the packed headers in PPM segments of the main header instead, for one tile
  uint8_t fill = 0;  // every byte of the tile data and the packed headers

  CodeStream& Picture(uint32_t width, uint32_t height) {
    w = width, h = height;
    return *this;
  }
  CodeStream& Tiles(uint32_t width, uint32_t height) {
    tw = width, th = height;
    return *this;
  }
#define DX_FIELD(Name, field)           \
  CodeStream& Name(decltype(field) v) { \
    field = v;                          \
    return *this;                       \
  }
  DX_FIELD(Comps, comps)
  DX_FIELD(Layers, layers)
  DX_FIELD(Levels, levels)
  DX_FIELD(CodeBlock, codeBlock)
  DX_FIELD(Precinct, precinct)
  DX_FIELD(LevelPrecincts, levelPrecincts)
  DX_FIELD(Order, order)
  DX_FIELD(Data, data)
  DX_FIELD(TileParts, tileParts)
  DX_FIELD(TileHeader, tileHeader)
  DX_FIELD(MainHeader, mainHeader)
  DX_FIELD(Ppm, ppm)
  DX_FIELD(Fill, fill)
#undef DX_FIELD

  Bytes Make() const {
    Bytes b = {0xFF, 0x4F};
    auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto u32 = [&](uint32_t v) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    };
    const uint32_t tileW = tw ? tw : w, tileH = th ? th : h;
    u16(0xFF51);
    u16(38 + 3 * comps);
    u16(0);
    for (uint32_t v : {w, h, 0u, 0u, tileW, tileH, 0u, 0u}) u32(v);
    u16(comps);
    for (uint16_t c = 0; c < comps; ++c) b.insert(b.end(), {7, 1, 1});
    const Bytes cod = Coding();
    b.insert(b.end(), cod.begin(), cod.end());
    // QCD: no quantisation, an exponent for each sub-band.
    u16(0xFF5C);
    u16(3 + 3 * levels + 1);
    b.push_back(0x40);
    b.resize(b.size() + 3 * levels + 1, 0x48);
    b.insert(b.end(), mainHeader.begin(), mainHeader.end());
    const uint32_t tiles = (w + tileW - 1) / tileW * ((h + tileH - 1) / tileH);
    // PPT segments of 1 to 65533 bytes each past Lppt, Zppt counting them;
    // or one PPM segment of the tile-part's Nppm and its headers.
    Bytes packed;
    for (size_t pad = coding > size_t(tiles) * data ? coding - size_t(tiles) * data : 0; pad > 0;) {
      if (ppm) {
        const uint32_t n = uint32_t(pad - 5);
        b.insert(b.end(), {0xFF, 0x60, uint8_t((pad + 2) >> 8), uint8_t(pad + 2), 0, uint8_t(n >> 24), uint8_t(n >> 16),
                           uint8_t(n >> 8), uint8_t(n)});
        b.resize(b.size() + n, fill);
        break;
      }
      const size_t segment = std::min<size_t>(pad, 65533);
      packed.insert(packed.end(),
                    {0xFF, 0x61, uint8_t((segment + 2) >> 8), uint8_t(segment + 2), uint8_t(packed.size() / 65537)});
      packed.resize(packed.size() + segment - 1, fill);
      pad -= segment;
    }
    for (uint32_t t = 0; t < tiles; ++t) {
      const size_t own = t == 0 ? packed.size() : 0;
      for (uint32_t v : {0xFF90u, 10u, t}) u16(v);
      u32(uint32_t(14 + tileHeader.size() + own + data));
      b.insert(b.end(), {0, tileParts});
      b.insert(b.end(), tileHeader.begin(), tileHeader.end());
      b.insert(b.end(), packed.begin(), packed.begin() + long(own));
      u16(0xFF93);
      b.resize(b.size() + data, fill);
    }
    u16(0xFFD9);
    return b;
  }
  // A COD segment of these fields.
  Bytes Coding() const {
    Bytes b = Coding(layers, levels, codeBlock, levelPrecincts.empty() ? precinct : -1);
    b[5] = order;
    if (!levelPrecincts.empty()) {
      b[3] = uint8_t(12 + levelPrecincts.size());
      b[4] |= 1;
      b.insert(b.end(), levelPrecincts.begin(), levelPrecincts.end());
    }
    return b;
  }
  static Bytes Coding(uint16_t layers, uint8_t levels, uint8_t codeBlock, int32_t precinct) {
    Bytes b = {0xFF,
               0x52,
               0,
               uint8_t(12 + (precinct >= 0 ? levels + 1 : 0)),
               uint8_t(precinct >= 0 ? 1 : 0),
               0,
               uint8_t(layers >> 8),
               uint8_t(layers),
               0,
               levels,
               uint8_t(codeBlock - 2),
               uint8_t(codeBlock - 2),
               0,
               1};
    if (precinct >= 0) b.resize(b.size() + levels + 1u, uint8_t(precinct * 0x11));
    return b;
  }
};

// What OpenJPEG sets up and walks through when a tile's decoding starts is
// weighed from the main header and the tile's own COD and COC before any of
// it: each packet takes a byte at least, in the tile data or in packed
// headers; each tile-part a tile declares 14 bytes (its SOT segment and SOD
// marker); and the work of the samples past 2^26, of precincts and
// code-blocks at 64 samples' worth each (96 below 16 x 16), of each tile at
// 2048, and of the packet iterator's walk at an eighth of a sample a step, past 2^23 samples'
// worth needs a byte of tile data or packed packet headers for every 4096.
// The rows sit at each limit and one step past it.
TEST(J2000Read, TileDecodingIsWeighedBeforeOpenJPEGStarts) {
  REQUIRE_OPJ();
  // The fewest bytes that carry the work of a 1-layer picture of 4 x 4
  // code-blocks, without levels or precincts, of fewer than 2^26 samples:
  // (96 code-blocks + 64 precincts (one a component) + 2048 the tile + (a
  // walk of a step a packet) / 8 - 2^23) / 4096, rounded up.
  auto carrying = [](CodeStream c) {
    const int64_t blocks = int64_t(c.comps) * ((c.w + 3) / 4) * ((c.h + 3) / 4);
    const int64_t work = 96 * blocks + 64 * c.comps + 2048 + (c.comps + 7) / 8;
    c.coding = size_t((work - (int64_t(1) << 23) + 4095) / 4096);
    return c;
  };
  auto smaller = [](CodeStream c) {
    --c.coding;
    return c;
  };
  CodeStream blocks1 = CodeStream().Picture(2048, 2048).CodeBlock(2);
  CodeStream blocks4 = CodeStream().Picture(1024, 1024).Comps(4).CodeBlock(2).Data(4);
  // A tile's own COC: the last of four components decomposed five times.
  const Bytes coc = {0xFF, 0x53, 0, 9, 3, 0, 5, 4, 4, 0, 1};
  const struct {
    const char* name;
    CodeStream stream;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"100 layers in 100 bytes", CodeStream().Layers(100).Data(100), nullptr},
      {"101 layers in 100 bytes", CodeStream().Layers(101).Data(100), "101 packets in 100 bytes of tile data and 0 of"},
      {"25 layers of 4 components", CodeStream().Comps(4).Layers(25).Data(100), nullptr},
      {"26 layers of 4 components", CodeStream().Comps(4).Layers(26).Data(100), "104 packets in 100 bytes"},
      {"6 resolution levels in 6 bytes", CodeStream().Picture(64, 64).Levels(5).Data(6), nullptr},
      {"7 resolution levels in 6 bytes", CodeStream().Picture(64, 64).Levels(6).Data(6), "7 packets in 6 bytes"},
      {"7 levels of 4 components in 28 bytes", CodeStream().Picture(64, 64).Comps(4).Levels(6).Data(28), nullptr},
      {"7 levels of 4 components in 27 bytes", CodeStream().Picture(64, 64).Comps(4).Levels(6).Data(27),
       "28 packets in 27 bytes"},
      {"16 precincts in 16 bytes", CodeStream().Picture(64, 64).Precinct(4).Data(16), nullptr},
      {"64 precincts in 16 bytes", CodeStream().Picture(64, 64).Precinct(3).Data(16), "64 packets in 16 bytes"},
      {"4 x 16 precincts in 64 bytes", CodeStream().Picture(64, 64).Comps(4).Precinct(4).Data(64), nullptr},
      {"4 x 16 precincts in 63 bytes", CodeStream().Picture(64, 64).Comps(4).Precinct(4).Data(63),
       "64 packets in 63 bytes"},
      {"a tile's own COD of 101 layers", CodeStream().Data(100).TileHeader(CodeStream::Coding(101, 0, 6, -1)),
       "101 packets in 100 bytes"},
      // OpenJPEG looks for the next marker it knows after one it does not,
      // and finds the first tile-part.
      {"101 layers after a marker OpenJPEG does not know",
       CodeStream().Layers(101).Data(100).MainHeader({0xFF, 0x30, 0x00, 0x04, 0x00, 0x00}), "101 packets in 100 bytes"},
      {"a tile's own COC", CodeStream().Comps(4).Data(9).TileHeader(coc), nullptr},
      {"a tile's own COC, a byte short", CodeStream().Comps(4).Data(8).TileHeader(coc), "9 packets in 8 bytes"},
      // Those bytes pass this weighing; being empty packets, they pay for
      // nothing once the packet headers are read.
      {"4 x 4 code-blocks in the bytes that carry them", carrying(blocks1),
       " from 0 bytes of packets that include a code-block"},
      {"4 x 4 code-blocks in a byte less", smaller(carrying(blocks1)),
       "4194304 samples, 1 tiles, 262144 code-blocks, 1 precincts and "},
      {"4 x 4 code-blocks of 4 components", carrying(blocks4), " from 0 bytes of packets that include a code-block"},
      {"4 x 4 code-blocks of 4 components in a byte less", smaller(carrying(blocks4)),
       "4194304 samples, 1 tiles, 262144 code-blocks, 4 precincts and 4 steps of the packet walk from "},
      // Level 1 has code-blocks of 2 x 2 in precincts of 4 x 4: 851,968 of
      // each in a tile of 4 Mpixels, which the bytes carry.
      {"code-blocks of 2 x 2 past the memory", CodeStream().Picture(2048, 2048).Levels(1).Precinct(2).Data(327680),
       "1 tiles take 506472256 bytes to set up; a picture of 4194304 pixels and 1 components allows 268435456"},
      {"3 tile-parts in the bytes of 3", CodeStream().Layers(26).Data(26).TileParts(3), nullptr},
      {"4 tile-parts in the bytes of 3", CodeStream().Layers(26).Data(26).TileParts(4),
       "4 tile-parts need at least 56 bytes; 42 follow the main header"},
      {"1000 tiles of 255 tile-parts", CodeStream().Picture(1000, 1).Tiles(1, 1).TileParts(255),
       "255000 tile-parts need at least 3570000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(c.stream.Make(), bitmap, params);
    EXPECT_FALSE(r.threw);
    if (!c.message) {
      EXPECT_FALSE(r.aborted) << r.message;
      EXPECT_EQ(bitmap.GetWidth(), int32_t(c.stream.w));
      continue;
    }
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_EQ(params.Width, 0);
  }
}

// OpenJPEG's decoding of a tile costs it some 50 us whatever the tile holds
// (its headers read, its records copied, its arrays taken and given back):
// a stream of 2,967 tiles of a few samples took it 170 ms, where the rest of
// the work weighed was worth 17 ms. The same picture in more tiles weighs
// at least 1024 samples' worth (of some 35 ns) more for each tile more.
TEST(J2000Weigh, EachTileDecodedIsWorkOfItsOwn) {
  const iej2000::TJ2000Weighed one = Weigh(CodeStream().Picture(64, 64).Make());
  ASSERT_EQ(one.fault, "");
  const struct { uint32_t tw, th; } grids[] = {{32, 64}, {8, 8}, {4, 2}, {2, 2}};
  for (const auto& g : grids) {
    SCOPED_TRACE(std::to_string(g.tw) + " x " + std::to_string(g.th));
    const iej2000::TJ2000Weighed w = Weigh(CodeStream().Picture(64, 64).Tiles(g.tw, g.th).Make());
    ASSERT_EQ(w.fault, "");
    const int64_t tiles = int64_t(64 / g.tw) * (64 / g.th);
    EXPECT_GE(w.work - one.work, (tiles - 1) * 1024);
  }
}

// Only tile data and packed packet headers can code samples, and only they
// pay for work: 2048 x 2048 in code-blocks of 4 x 4 needs 4,097 of them
// ((96 x 262,144 code-blocks + 64 + 1 - 2^23) / 4096 rounded up). 60 to 70 KB of
// comments, of a segment OpenJPEG passes over, of bytes after the code
// stream or of a JP2 box buy none of it; a review's stream of 8192 x 8192
// with a 70,000-byte comment cost 10 to 22 s and 1.9 GB.
TEST(J2000Read, BytesThatCodeNothingBuyNoWork) {
  const CodeStream blocks = CodeStream().Picture(2048, 2048).CodeBlock(2);
  const Bytes comment = Segment(0xFF64, Bytes(60000, ' '));
  auto packed = [&](size_t coding) {
    CodeStream c = blocks;
    c.coding = coding;
    return c.Make();
  };
  auto withTail = [](Bytes b, const Bytes& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"a byte of tile data", blocks.Make(), " from 1 bytes of tile data and packet headers"},
      {"carried by packed headers, were they not empty packets", packed(4097),
       " from 0 bytes of packets that include a code-block"},
      {"a byte short", packed(4096), " from 4096 bytes of tile data and packet headers"},
      {"comments in the main header",
       CodeStream(blocks).MainHeader(withTail(comment, Segment(0xFF64, Bytes(10000, ' ')))).Make(),
       " from 1 bytes of tile data and packet headers"},
      {"a segment OpenJPEG passes over", CodeStream(blocks).MainHeader(Segment(0xFF6F, Bytes(65000, 0))).Make(),
       " from 1 bytes of tile data and packet headers"},
      {"a comment in the tile-part header", CodeStream(blocks).TileHeader(comment).Make(),
       " from 1 bytes of tile data and packet headers"},
      {"bytes after the code stream", withTail(blocks.Make(), Bytes(70000, 0)),
       " from 1 bytes of tile data and packet headers"},
      {"a JP2 with a box after the code stream",
       withTail(JP2Around(blocks.Make(), 2048, 2048, 1, 17, {}), Box("xml ", Bytes(70000, ' '))),
       " from 1 bytes of tile data and packet headers"},
      {"the review's stream in a JP2",
       JP2Around(CodeStream()
                     .Picture(8192, 8192)
                     .Levels(5)
                     .CodeBlock(2)
                     .Data(6)
                     .MainHeader(withTail(comment, comment))
                     .Make(),
                 8192, 8192, 1, 17, {}),
       "4194304 code-blocks, 16 precincts and 6 steps of the packet walk from 6 bytes of tile data"},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message, 2048);
}

// A code stream of one tile and one packet (no decomposition levels, one
// layer) in which every code-block of its component is included with
// `passes` coding passes over `bytes` bytes, all of them in one codeword
// segment; the quantisation gives 2 guard bits and exponent 29, 30
// bit-planes. Its packet header goes in the tile data, or in a PPM or PPT
// segment.
Bytes PassesStream(uint32_t w, uint32_t h, uint8_t codeBlock, uint32_t passes, uint32_t bytes,
                   const char* headers = "tile data") {
  const uint32_t nx = (w + (1u << codeBlock) - 1) >> codeBlock, ny = (h + (1u << codeBlock) - 1) >> codeBlock;
  HeaderBits bits;
  bits.Bit(1);
  // Both tag trees give every leaf 0: each node says so (a 1) the first
  // time a path reaches it.
  uint32_t levels = 1;
  for (uint32_t lw = nx, lh = ny; lw > 1 || lh > 1; lw = (lw + 1) / 2, lh = (lh + 1) / 2) ++levels;
  std::vector<std::vector<bool>> seen(levels);
  const int32_t lengthBits = std::max<int32_t>(32 - __builtin_clz(bytes), 3 + int32_t(31 - __builtin_clz(passes)));
  for (uint32_t y = 0; y < ny; ++y)
    for (uint32_t x = 0; x < nx; ++x) {
      for (int tree = 0; tree < 2; ++tree)
        for (uint32_t k = levels; k-- > 0;) {
          const uint32_t width = ((nx - 1) >> k) + 1, at = (y >> k) * width + (x >> k);
          std::vector<bool>& s = seen[k];
          if (s.size() < 2 * width * (((ny - 1) >> k) + 1)) s.resize(2 * width * (((ny - 1) >> k) + 1));
          if (!s[tree * s.size() / 2 + at]) bits.Bit(1);
          s[tree * s.size() / 2 + at] = true;
        }
      bits.Passes(passes);
      const int32_t more = lengthBits - 3 - int32_t(31 - __builtin_clz(passes));
      for (int32_t i = 0; i < more; ++i) bits.Bit(1);
      bits.Bit(0);
      bits.Bits(bytes, lengthBits);
    }
  const Bytes header = bits.Done();
  Bytes data(size_t(nx) * ny * bytes, 0x55);
  Bytes main = {0xFF, 0x4F}, tilePart;
  auto add = [](Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); };
  auto be = [](uint64_t v, int n) {
    Bytes b;
    while (n-- > 0) b.push_back(uint8_t(v >> (8 * n)));
    return b;
  };
  Bytes siz = be(0, 2);
  for (uint32_t v : {w, h, 0u, 0u, w, h, 0u, 0u}) add(siz, be(v, 4));
  add(siz, {0, 1, 7, 1, 1});
  add(main, Segment(0xFF51, siz));
  add(main, Segment(0xFF52, {0, 0, 0, 1, 0, 0, uint8_t(codeBlock - 2), uint8_t(codeBlock - 2), 0, 0}));
  add(main, Segment(0xFF5C, {2 << 5, 29 << 3}));
  const std::string where = headers;
  if (where == "PPM") {
    Bytes body = {0};
    add(body, be(header.size(), 4));
    add(body, header);
    add(main, Segment(0xFF60, body));
  } else if (where == "PPT") {
    Bytes body = {0};
    add(body, header);
    add(tilePart, Segment(0xFF61, body));
  } else {
    data.insert(data.begin(), header.begin(), header.end());
  }
  add(tilePart, {0xFF, 0x93});
  add(tilePart, data);
  // SOT: tile 0, Psot, tile-part 0 of 1.
  Bytes sot = be(0, 2);
  add(sot, be(12 + tilePart.size(), 4));
  add(sot, {0, 1});
  add(main, Segment(0xFF90, sot));
  add(main, tilePart);
  add(main, {0xFF, 0xD9});
  return main;
}

// OpenJPEG runs every coding pass a packet header declares over every
// sample of its code-block, however few bytes the code-block holds: 88
// passes of code-blocks of 64 x 64 over a byte each took a review's 8192 x
// 8192 stream 20 to 25 s. The passes declared are read from the packet
// headers, wherever they are kept, and weighed at a sixth of a sample each
// with the rest of the tile's work; only bytes of packets that include a
// code-block pay for it, 4096 samples' worth each past 2^23.
TEST(J2000Read, CodingPassesArePaidByTheBytesThatCarryThem) {
  REQUIRE_OPJ();
  const char* const refused = " samples in the coding passes the packet headers declare and ";
  auto jp2 = [](const Bytes& b) { return JP2Around(b, 2048, 2048, 1, 17, {}); };
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"88 passes over a byte", PassesStream(2048, 2048, 6, 88, 1), refused},
      {"88 passes over a byte, headers in a PPM", PassesStream(2048, 2048, 6, 88, 1, "PPM"), refused},
      {"88 passes over a byte, headers in a PPT", PassesStream(2048, 2048, 6, 88, 1, "PPT"), refused},
      {"88 passes over a byte in a JP2", jp2(PassesStream(2048, 2048, 6, 88, 1)), refused},
      {"a pass over a byte", PassesStream(2048, 2048, 6, 1, 1), nullptr},
      {"a pass over a byte, headers in a PPM", PassesStream(2048, 2048, 6, 1, 1, "PPM"), nullptr},
      {"88 passes over a byte of a smaller picture", PassesStream(1024, 1024, 6, 88, 1), refused},
      {"88 passes over 8 bytes", PassesStream(1024, 1024, 6, 88, 8), nullptr},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message);
}

// Tile data and packed packet headers whose packets include no code-block
// code nothing, and pay for nothing: OpenJPEG sets every code-block up
// (about 400 bytes each) whatever comes, and 100 KB of zeros paid for an
// 8192 x 8192 tile of code-blocks of 4 x 4 (14 to 22 s, 1.87 GB). Zeros are
// empty packets, and so are bytes of 0x80, a packet marked present that
// includes nothing; either way only the first packet is there, and the
// bytes after it are no packet's.
TEST(J2000Read, PacketsThatIncludeNothingPayForNothing) {
  const char* const refused = " from 0 bytes of packets that include a code-block";
  auto with = [](CodeStream c, size_t coding) {
    c.coding = coding;
    return c;
  };
  const CodeStream blocks4 = CodeStream().Picture(2048, 2048).CodeBlock(2);
  const CodeStream blocks8 = CodeStream().Picture(4096, 4096).CodeBlock(3);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"100 KB of zero tile data, 4 x 4", CodeStream(blocks4).Data(100000).Make()},
      {"100 KB of 0x80, 4 x 4", CodeStream(blocks4).Data(100000).Fill(0x80).Make()},
      {"60 KB of zero PPT, 4 x 4", with(blocks4, 60000).Make()},
      {"60 KB of zero PPM, 4 x 4", with(blocks4, 60000).Ppm(true).Make()},
      {"60 KB of 0x80 PPM, 4 x 4", with(blocks4, 60000).Ppm(true).Fill(0x80).Make()},
      {"30 KB of zero tile data, 8 x 8", CodeStream(blocks8).Data(30000).Make()},
      {"30 KB of zero PPT, 8 x 8", with(blocks8, 30000).Make()},
      {"100 KB of zero tile data, 4 x 4, in a JP2",
       JP2Around(CodeStream(blocks4).Data(100000).Make(), 2048, 2048, 1, 17, {})},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, refused);
}

// A picture of 255 x 257 tiles: OpenJPEG sets every tile up in the one call
// that reads the header, out of the flag's reach, after the weighing has
// walked their tile-parts and weighed each tile. The flag, raised from
// another thread while the walk reads the tile-parts (a tenth or nine
// tenths of the way), stops the read within a tile-part: OpenJPEG never
// starts, and the read gives no reason of its own.
TEST(J2000Read, TheCallersFlagStopsTheSetUpOfManyTiles) {
  const Bytes bytes = CodeStream().Picture(8160, 8224).Tiles(32, 32).Make();
  for (const int64_t tenths : {1, 9}) {
    SCOPED_TRACE(tenths);
    StoppedRead read(bytes, int64_t(bytes.size()) * tenths / 10);
    EXPECT_TRUE(read.aborting);
    EXPECT_EQ(read.stream.Mark, -1);  // raised
    EXPECT_EQ(read.progress.AbortMessage(), "");
    EXPECT_TRUE(read.bitmap.IsEmpty());
    EXPECT_EQ(read.params.Width, 0);
    // The rest of the tile-part's header at most: a tile-part is 15 bytes.
    EXPECT_LE(read.stream.After, 15);
  }
}

// A POC segment of `count` progression order changes, each over resolution
// levels 0 to levels - 1, components 0 to comps - 1 and the first layer, in
// the order.
Bytes ProgressionChanges(size_t count, uint8_t levels, uint8_t comps, uint8_t order) {
  Bytes b = {0xFF, 0x5F, uint8_t((2 + 7 * count) >> 8), uint8_t(2 + 7 * count)};
  for (size_t i = 0; i < count; ++i) b.insert(b.end(), {0, 0, 0, 1, levels, comps, order});
  return b;
}

// A COC segment: component comp decomposed levels times, in code-blocks of
// 2^xcb x 2^ycb, with the precincts of each resolution level.
Bytes ComponentCoding(uint8_t comp, uint8_t levels, uint8_t xcb, uint8_t ycb, const Bytes& precincts) {
  Bytes b = {0xFF, 0x53, 0, uint8_t(9 + precincts.size()), comp, 1, levels, uint8_t(xcb - 2), uint8_t(ycb - 2), 0, 1};
  b.insert(b.end(), precincts.begin(), precincts.end());
  return b;
}

// OpenJPEG's packet iterator walks, for each progression order change (POC)
// or else once: in the position-led orders (RPCL, PCRL, CPRL) over the
// tile's positions at the smallest precinct step, for every resolution level
// and component; in the others over the packets. The walk is weighed with
// the rest of the work before OpenJPEG starts, eight steps as a sample. The
// pictures: 8192 x 8192 in two resolution levels, whose precincts are 1
// sample high in the lower level (2 on the reference grid) and 2 wide in the
// upper, 2^15 the other way, with code-blocks of 64 x 64 cut by them; so per
// component N^2 / 64 code-blocks (N / 2 x N / 2 bands in blocks of 64 x 1
// below, 1 x 64 above), 2N precincts counted in each band (N / 2 below, N / 2
// in each band above), N packets of a byte each, and a walk of (N / 2)^2
// positions at both levels, or of the N packets. The work (samples past
// 2^26, 96 each code-block (of 64 samples: smaller than 16 x 16), 64 each
// precinct, 2048 the tile, the walk / 8) past 2^23 needs a byte
// of tile data or packed headers for every 4096: each stream is padded to
// those bytes by packed headers, and is read at them (its header: the
// decoding is not what is weighed) and refused a byte short.
TEST(J2000Read, PacketWalkIsWeighedWithTheRest) {
  const int64_t n = 8192;
  for (uint8_t order = 0; order < 5; ++order)
    for (uint16_t comps : {1, 4})
      for (size_t changes : {0, 31}) {
        SCOPED_TRACE(std::string(kOrders[order]) + ", " + std::to_string(comps) + " components, " +
                     std::to_string(changes) + " changes");
        CodeStream c = CodeStream()
                           .Picture(uint32_t(n), uint32_t(n))
                           .Comps(comps)
                           .Levels(1)
                           .LevelPrecincts({0x0F, 0xF1})
                           .Order(order)
                           .Data(uint32_t(n * comps));
        if (changes > 0) c.MainHeader(ProgressionChanges(changes, 2, uint8_t(comps), order));
        const int64_t walk = int64_t(std::max<size_t>(changes, 1)) * comps * (order >= 2 ? (n / 2) * (n / 2) * 2 : n);
        const int64_t work = std::max<int64_t>(comps * n * n - (int64_t(1) << 26), 0) +
                             comps * (96 * n * n / 64 + 64 * 2 * n) + 2048 + (walk + 7) / 8;
        c.coding = size_t((work - (int64_t(1) << 23) + 4095) / 4096);
        const Bytes fits = c.Make();
        --c.coding;
        TIEBitmap bitmap;
        TIOParamsVals params;
        // The bytes carry the walk; being empty packets, they then pay for
        // nothing of what the walk's tile sets up.
        const Outcome read = Load(fits, bitmap, params, true);
        EXPECT_EQ(read.message.find(" steps of the packet walk"), std::string::npos) << read.message;
        EXPECT_NE(read.message.find(" from 0 bytes of packets that include a code-block"), std::string::npos)
            << read.message;
        const Outcome refused = Load(c.Make(), bitmap, params, true);
        EXPECT_TRUE(refused.aborted);
        EXPECT_NE(refused.message.find(std::to_string(walk) + " steps of the packet walk from " +
                                       std::to_string(c.coding) + " bytes of tile data and packet headers"),
                  std::string::npos)
            << refused.message;
      }
}

// A review's streams: 4096 x 4096 in 33 resolution levels, the top ones'
// precincts 2 samples wide in one component and 2 high in another, and a
// byte for every packet; with 31 progression order changes OpenJPEG walked
// for 33 s (64 s for 4 components). The walk is refused before it starts,
// named with its steps: (2048 x 2048 positions) x 33 levels x components, for
// each change. Led by layers, the same streams walk over their few packets
// only, and are read.
TEST(J2000Read, PositionWalksOfFewBytesAreRefused) {
  const uint8_t levels = 32;
  Bytes wide(levels + 1, 0xFF), high(levels + 1, 0xFF);
  wide.back() = 0xF1;  // PPx 1, PPy 15
  high.back() = 0x1F;
  auto stream = [&](uint8_t order, uint16_t comps, size_t changes) {
    Bytes header;
    for (uint16_t k = 0; k < comps; ++k) {
      const uint8_t comp = uint8_t(k);
      const Bytes coc =
          k % 2 == 0 ? ComponentCoding(comp, levels, 2, 10, wide) : ComponentCoding(comp, levels, 10, 2, high);
      header.insert(header.end(), coc.begin(), coc.end());
    }
    if (changes > 0) {
      const Bytes poc = ProgressionChanges(changes, levels + 1, uint8_t(comps), order);
      header.insert(header.end(), poc.begin(), poc.end());
    }
    // Each component: 2048 precincts at the top level and one at each of the 32 others.
    return CodeStream()
        .Picture(4096, 4096)
        .Comps(comps)
        .Levels(levels)
        .Precinct(15)
        .Order(order)
        .MainHeader(header)
        .Data(uint32_t(2080 * comps))
        .Make();
  };
  const struct {
    uint8_t order;
    uint16_t comps;
    size_t changes;
  } cases[] = {{2, 2, 31}, {3, 2, 31}, {2, 4, 31}, {2, 2, 0}, {3, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kOrders[c.order]) + ", " + std::to_string(c.comps) + " components, " +
                 std::to_string(c.changes) + " changes");
    const Bytes bytes = stream(c.order, c.comps, c.changes);
    EXPECT_LT(bytes.size(), 10000u);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(bytes, bitmap, params);
    EXPECT_TRUE(r.aborted);
    const int64_t walk = int64_t(std::max<size_t>(c.changes, 1)) * 2048 * 2048 * 33 * c.comps;
    EXPECT_NE(r.message.find(std::to_string(walk) + " steps of the packet walk"), std::string::npos) << r.message;
    EXPECT_EQ(params.Width, 0);
    const Outcome layers = Load(stream(0, c.comps, c.changes), bitmap, params, true);
    EXPECT_FALSE(layers.aborted) << layers.message;
  }
}

// The finds of a review, kept as found: headers that claimed seconds and
// gigabytes of OpenJPEG's set-up are refused before it starts.
TEST(J2000Read, HeadersThatClaimWhatTheirBytesCannotCarryAreRefused) {
  const fs::path findings = testsupport::DataDir().parent_path().parent_path() / "fuzz/findings/j2000";
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"claims-16384x8192-small-codeblocks.j2k", "JPEG 2000: 6 packets in 1 bytes of tile data"},
      {"100-tiles-65535-layers.j2k", " packets in 400 bytes of tile data"},
      // A damaged marker after QCD: OpenJPEG looks for one it knows and
      // takes up at a tile-part far on.
      {"layers-past-a-damaged-main-header-1.j2k", "46398780 packets in 136 bytes of tile data"},
      {"layers-past-a-damaged-main-header-2.j2k", " packets in 100 tiles; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string b = testsupport::ReadFileBytes(findings / c.file);
    ASSERT_FALSE(b.empty());
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = Load(Bytes(b.begin(), b.end()), bitmap, params);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
}

// ---- what the packets make OpenJPEG visit and keep ----------------------------------------

// The number before text in the message; -1 without it.
int64_t NumberBefore(const std::string& message, const std::string& text) {
  const size_t at = message.find(text);
  if (at == std::string::npos || at == 0) return -1;
  size_t from = at;
  while (from > 0 && message[from - 1] >= '0' && message[from - 1] <= '9') --from;
  return from < at ? std::stoll(message.substr(from, at - from)) : -1;
}

// A tile-reader of the bytes that raises the flag from another thread when
// the reading first asks for bytes at from or past them (but for the last
// two, which the walk of the tile-parts reads first): a stop that lands in
// the reading of the packet headers.
struct StoppedInTheTileData {
  struct TStream : stoptest::TWatchedStream {
    int64_t from = 0;
    int32_t Read(void* buffer, int32_t count) override {
      if (Mark >= 0 && Position() >= from && Position() < Size() - 2) Mark = Position() - 1;
      return stoptest::TWatchedStream::Read(buffer, count);
    }
  } stream;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  TIEBitmap bitmap;
  TIOParamsVals params;
  StoppedInTheTileData(const Bytes& bytes, int64_t from) {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    stream.Flag = &aborting;
    stream.Mark = INT64_MAX;
    stream.from = from;
    stream.Raise = [this] { std::thread([this] { aborting = true; }).join(); };
    progress.Aborting = &aborting;
    ReadJ2000Stream(stream, bitmap, params, false, progress);
  }
};

// Every packet the byte 0x80 (its first bit says it is not empty; then no
// code-block is included) over one precinct of many code-blocks: OpenJPEG
// visits every code-block of the precinct for each packet (40 to 70 ns
// each), so that a review's 1,000 layers over 4096 x 4096 in code-blocks of
// 4 x 4 took it and the weighing before it seconds (65,535 layers minutes).
// The visits are weighed before they are made, and nothing pays for them:
// refused after the few packets that the bytes could ever pay for, bare, in
// a JP2 and in a DICOM; past layer 998 OpenJPEG's tag tree includes every
// code-block without a bit, as the weighing's does. 1024 x 1024 here, 65,536
// code-blocks a packet: the weighing counts alike at every size. The
// caller's flag, raised as the reading of the packets starts, stops it
// before the first packet's code-blocks are visited, with no reason of its own.
TEST(J2000Weigh, CodeBlocksThatPacketsVisitAreWeighedBeforeTheVisit) {
  auto flood = [](uint16_t layers, size_t zeros) {
    OneTile tile;
    tile.w = tile.h = 1024;
    tile.codeBlock = 2;
    tile.layers = layers;
    Bytes data(layers, 0x80);
    data.resize(data.size() + zeros, 0);
    return tile.Make(data);
  };
  const char* const visited = " code-blocks visited), from 0 bytes of packets that include a code-block";
  const struct {
    const char* name;
    Bytes bytes;
    int64_t most;  // packets read at most before the refusal
  } cases[] = {
      // Refused as the packet that the bytes can no longer pay for comes.
      {"1,000 layers", flood(1000, 0), 100},
      // The zeros could pay for the visits of all: refused at the end, the
      // reading of each such packet taking the weighing no visit.
      {"1,000 layers and 30 KB of zeros", flood(1000, 30000), 1000},
      // Layer 999 includes every code-block, whose headers are then read
      // from the bytes after, and declare more than anything pays.
      {"65,535 layers", flood(65535, 0), 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const iej2000::TJ2000Weighed w = Weigh(c.bytes);
    EXPECT_NE(w.fault.find(visited), std::string::npos) << w.fault;
    const int64_t packets = NumberBefore(w.fault, " packets read");
    EXPECT_GT(packets, 0) << w.fault;
    EXPECT_LE(packets, c.most) << w.fault;
    EXPECT_EQ(NumberBefore(w.fault, " code-blocks visited"), packets * 65536) << w.fault;
    ExpectLoadsOrRefuses("bare", c.bytes, visited);
    ExpectLoadsOrRefuses("in a JP2", JP2Around(c.bytes, 1024, 1024, 1, 17, {}), visited);
    const pixeltest::Outcome dicom = LoadInDICOM(c.bytes, 1024);
    EXPECT_TRUE(dicom.aborted);
    EXPECT_NE(dicom.message.find(visited), std::string::npos) << dicom.message;
  }
  // The reading of the packets starts at the tile data, after the main
  // header (98 bytes) and the tile-part's SOT segment and SOD marker.
  const Bytes bytes = flood(1000, 30000);
  const int64_t data = int64_t(bytes.size()) - 1000 - 30000 - 2;
  StoppedInTheTileData read(bytes, data);
  EXPECT_TRUE(read.aborting);
  EXPECT_EQ(read.stream.Mark, -1);  // raised
  EXPECT_EQ(read.progress.AbortMessage(), "");
  EXPECT_TRUE(read.bitmap.IsEmpty());
  // What the window over the tile data had asked for when the flag went up.
  EXPECT_LE(read.stream.After, 0);
}

// Every packet 0x80 over as many precincts of one code-block each: the
// reading keeps a word for each precinct the packets reach, and a bit for
// each packet, where a review's stream (8192 x 8192 in precincts of 4 x 4,
// 4.2 MB of such packets) made it hold 1.65 GB before it refused them; so a
// precinct reached that has included nothing. Refused, nothing paying for
// the code-blocks OpenJPEG would set up. 1024 x 1024 here: 65,536 precincts
// and packets.
TEST(J2000Weigh, PrecinctsReachedByEmptyPacketsAreHeldInAWordEach) {
  OneTile tile;
  tile.w = tile.h = 1024;
  tile.codeBlock = 2;
  tile.precinct = 2;
  const Bytes bytes = tile.Make(Bytes(65536, 0x80));
  const iej2000::TJ2000Weighed w = Weigh(bytes);
  EXPECT_NE(w.fault.find("65536 packets read, 65536 code-blocks visited), from 0 bytes"), std::string::npos) << w.fault;
  EXPECT_GT(w.readingBytes, 0);
  EXPECT_LE(w.readingBytes, 65536 * 5);
  ExpectLoadsOrRefuses("in a JP2", JP2Around(bytes, 1024, 1024, 1, 17, {}), " code-blocks visited), from 0 bytes");
}

// OpenJPEG's high-throughput decoder allocates the buffer of code-block
// flags that its t1 keeps for every code-block in bytes but records its size
// in flags of 4 bytes: a code-block of another style decoded after it (tile
// by tile, component by component) with more than 660 flags (64 x 64 has
// 66 x 18) and no more than 2640 is cleared past the buffer's end, a heap
// overflow that empty packets reach. Those streams are refused; the other
// order in one tile, smaller code-blocks (32 x 32: 34 x 10) and either style
// alone load.
TEST(J2000Weigh, HighThroughputBeforeCodeBlocksItsBufferCannotHoldIsRefused) {
  auto mixed = [](uint8_t codeBlock, std::initializer_list<uint8_t> highThroughput, uint32_t tiles) {
    Bytes coc;
    for (const uint8_t c : highThroughput) {
      const Bytes one = Segment(0xFF53, {c, 0, 0, uint8_t(codeBlock - 2), uint8_t(codeBlock - 2), 0x40, 1});
      coc.insert(coc.end(), one.begin(), one.end());
    }
    return CodeStream()
        .Picture(128, 128)
        .Tiles(128 / tiles, 128)
        .Comps(2)
        .CodeBlock(codeBlock)
        .MainHeader(coc)
        .Data(2)
        .Make();
  };
  const char* const overrun = "with another style: OpenJPEG would decode past its buffer of code-block flags";
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;  // null: the picture loads
  } cases[] = {
      {"high throughput, then 64 x 64", mixed(6, {0}, 1), overrun},
      {"64 x 64, then high throughput", mixed(6, {1}, 1), nullptr},
      {"64 x 64, then high throughput, in two tiles", mixed(6, {1}, 2), overrun},
      {"high throughput, then 32 x 32", mixed(5, {0}, 1), nullptr},
      {"32 x 32 and high throughput in two tiles", mixed(5, {1}, 2), nullptr},
      {"high throughput alone", mixed(6, {0, 1}, 2), nullptr},
      {"64 x 64 alone", mixed(6, {}, 2), nullptr},
  };
  for (const auto& c : cases) ExpectLoadsOrRefuses(c.name, c.bytes, c.message);
}

}  // namespace

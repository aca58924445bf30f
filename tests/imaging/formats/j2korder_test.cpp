// The packet headers of JPEG 2000 code streams weighed in the order and with
// the segments OpenJPEG reads them by: a cut last tile-part's own coding
// segments, the position-led orders over subsampled components, the passes
// OpenJPEG runs, the codeword segments it makes, and streams of its own
// encoder, which the weighing must read to the end of their tile data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imaging/formats/j2kweigh.h"
#include "tests/imaging/formats/j2ktest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace j2ktest;

// Marker segments of a main or tile-part header, for streams without
// decomposition levels: code-blocks of 2^codeBlock, the progression order,
// precincts of 2^precinct (-1 for none); quantisation without steps, Mb =
// guard + exponent - 1; a region's shift; progression order changes.
Bytes Cod(uint8_t codeBlock, uint16_t layers = 1, uint8_t order = 0, int32_t precinct = -1) {
  Bytes b = {uint8_t(precinct >= 0),
             order,
             uint8_t(layers >> 8),
             uint8_t(layers),
             0,
             0,
             uint8_t(codeBlock - 2),
             uint8_t(codeBlock - 2),
             0,
             1};
  if (precinct >= 0) b.push_back(uint8_t(precinct * 0x11));
  return Segment(0xFF52, b);
}
Bytes Coc(uint8_t comp, uint8_t codeBlock) {
  return Segment(0xFF53, {comp, 0, 0, uint8_t(codeBlock - 2), uint8_t(codeBlock - 2), 0, 1});
}
Bytes Qcd(uint8_t guard, uint8_t exponent) { return Segment(0xFF5C, {uint8_t(guard << 5), uint8_t(exponent << 3)}); }
Bytes Qcc(uint8_t comp, uint8_t guard, uint8_t exponent) {
  return Segment(0xFF5D, {comp, uint8_t(guard << 5), uint8_t(exponent << 3)});
}
Bytes Rgn(uint8_t comp, uint8_t shift) { return Segment(0xFF5E, {comp, 0, shift}); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& part : parts) b.insert(b.end(), part.begin(), part.end());
  return b;
}

// A code stream of one tile of w x h in components of the steps given: SIZ,
// the main header's segments, then one tile-part whose header carries its
// own, and its data; its Psot reaches past bytes beyond it, over the EOC
// marker, as a last tile-part cut short by the stream's end does.
Bytes OneTilePart(uint32_t w, uint32_t h, const std::vector<std::pair<uint8_t, uint8_t>>& steps, const Bytes& main,
                  const Bytes& own, const Bytes& data, uint32_t past = 0) {
  Bytes siz = {0, 0};
  for (uint32_t v : {w, h, 0u, 0u, w, h, 0u, 0u}) PutBigEndian(siz, v, 4);
  PutBigEndian(siz, steps.size(), 2);
  for (const auto& [dx, dy] : steps) siz.insert(siz.end(), {7, dx, dy});
  Bytes sot = {0, 0};
  PutBigEndian(sot, 14 + own.size() + data.size() + past, 4);
  sot.insert(sot.end(), {0, 1});
  return Concat(
      {{0xFF, 0x4F}, Segment(0xFF51, siz), main, Segment(0xFF90, sot), own, {0xFF, 0x93}, data, {0xFF, 0xD9}});
}

// Every code-block of an n x n precinct included in one packet with the
// passes given over a byte each, its zero bit-planes P.
Bytes EveryBlock(uint32_t n, uint32_t passes, uint32_t zero = 0, uint32_t bytes = 1) {
  std::map<uint32_t, Contribution> all;
  for (uint32_t i = 0; i < n * n; ++i) all[i] = {passes, {{passes, bytes}}};
  return PrecinctWriter(n, n, std::vector<uint32_t>(n * n, 0), std::vector<uint32_t>(n * n, zero)).Packet(0, all);
}

// A tile-part carries its own coding segments, which OpenJPEG applies to its
// tile as it reads them, a COD or QCD to every component over what came
// before and a COC, QCC or RGN to one, POC entries added to the main
// header's. A last tile-part whose Psot runs past the stream's end (here over
// the EOC marker) is read and decoded with its own too: a review's such
// tile-part of QCD 30 bit-planes over a main header's of 1, every code-block
// of 8192 x 8192 declaring 88 passes over a byte, was weighed at the main
// header's (1 pass) and decoded for 12 s. Each segment changes how the data
// were written or what they declare: the stream cut short is read to the
// end of its packets with its own segments and weighed at what the whole one
// is weighed (256 x 256 here, in code-blocks of 64 x 64 or 32 x 32).
TEST(J2000Weigh, ACutTilePartIsWeighedWithItsOwnSegments) {
  const std::vector<std::pair<uint8_t, uint8_t>> one = {{1, 1}}, two = {{1, 1}, {1, 1}};
  const Bytes packets88 = EveryBlock(4, 88), blocks32 = EveryBlock(8, 1), blocks64 = EveryBlock(4, 1);
  // CPRL over two components and two layers: component 0 in code-blocks of
  // 32, component 1 of 64, each layer its own packet.
  PrecinctWriter c0(8, 8, std::vector<uint32_t>(64, 0), std::vector<uint32_t>(64, 0));
  PrecinctWriter c1(4, 4, std::vector<uint32_t>(16, 1), std::vector<uint32_t>(16, 0));
  std::map<uint32_t, Contribution> all0, all1;
  for (uint32_t i = 0; i < 64; ++i) all0[i] = {1, {{1, 1}}};
  for (uint32_t i = 0; i < 16; ++i) all1[i] = {1, {{1, 1}}};
  const Bytes cprl = Concat({c0.Packet(0, all0), c0.Packet(1, {}), c1.Packet(0, {}), c1.Packet(1, all1)});
  const Bytes poc = Segment(0xFF5F, {0, 0, 0, 2, 1, 2, 4});
  const struct {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> steps;
    Bytes main, own, data;
  } cases[] = {
      {"QCD", one, Concat({Cod(6), Qcd(1, 1)}), Qcd(2, 29), packets88},
      {"QCC", one, Concat({Cod(6), Qcd(1, 1)}), Qcc(0, 2, 29), packets88},
      {"RGN", one, Concat({Cod(6), Qcd(1, 1)}), Rgn(0, 29), packets88},
      {"COD", one, Concat({Cod(5), Qcd(2, 20)}), Cod(6), blocks64},
      {"COC", two, Concat({Cod(5), Qcd(2, 20)}), Coc(1, 6), Concat({blocks32, blocks64})},
      {"POC", two, Concat({Cod(5, 2), Coc(1, 6), Qcd(2, 20)}), poc, cprl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = OneTilePart(256, 256, c.steps, c.main, c.own, c.data);
    const Bytes cut = OneTilePart(256, 256, c.steps, c.main, c.own, c.data, 2);
    for (const Bytes& bytes : {cut, JP2Around(cut, 256, 256, uint16_t(c.steps.size()), 17, {})}) {
      const iej2000::TJ2000Weighed a = Weigh(whole), b = Weigh(bytes);
      ASSERT_EQ(a.fault, "");
      EXPECT_TRUE(a.readThrough);
      EXPECT_EQ(a.bytesLeft, 0);
      ASSERT_EQ(b.fault, "");
      EXPECT_TRUE(b.readThrough);
      EXPECT_EQ(b.bytesLeft, 2);  // the EOC marker, in the tile-part's data
      EXPECT_EQ(b.work, a.work);
      EXPECT_EQ(b.packetsRead, a.packetsRead);
    }
  }
  // The review's stream, 2048 x 2048 here: refused for its passes, as the
  // whole tile-part is.
  const Bytes review = OneTilePart(2048, 2048, one, Concat({Cod(6), Qcd(1, 1)}), Qcd(2, 29), EveryBlock(32, 88), 2);
  ExpectLoadsOrRefuses("the review's", review, kPassesRefused);
  ExpectLoadsOrRefuses("the review's in a JP2", JP2Around(review, 2048, 2048, 1, 17, {}), kPassesRefused);
}

// The packets OpenJPEG's iterator reads in the position-led orders of a
// tile at the origin without decomposition levels, found here as its loops
// find them: RPCL and PCRL walk the positions at the smallest precinct step
// of all components, CPRL at each component's own, and read a component
// where its own step divides the position. Each is a component and its
// precinct, in the order read.
std::vector<std::pair<uint32_t, uint32_t>> PositionLedPackets(uint8_t order, uint32_t w, uint32_t h,
                                                              const std::vector<std::pair<uint8_t, uint8_t>>& steps,
                                                              uint32_t precinct) {
  std::vector<std::pair<uint32_t, uint32_t>> read;
  auto at = [&](uint32_t c, uint32_t x, uint32_t y) {
    const uint32_t dx = steps[c].first, dy = steps[c].second;
    if (x % (dx << precinct) != 0 || y % (dy << precinct) != 0) return;
    const uint32_t pw = ((w + dx - 1) / dx + (1u << precinct) - 1) >> precinct;
    read.emplace_back(c, (((x + dx - 1) / dx) >> precinct) + (((y + dy - 1) / dy) >> precinct) * pw);
  };
  auto walk = [&](uint32_t sx, uint32_t sy, const std::function<void(uint32_t, uint32_t)>& visit) {
    for (uint32_t y = 0; y < h; y += sy - y % sy)
      for (uint32_t x = 0; x < w; x += sx - x % sx) visit(x, y);
  };
  if (order == 4) {
    for (uint32_t c = 0; c < steps.size(); ++c)
      walk(steps[c].first << precinct, steps[c].second << precinct, [&](uint32_t x, uint32_t y) { at(c, x, y); });
    return read;
  }
  uint32_t sx = UINT32_MAX, sy = UINT32_MAX;
  for (const auto& [dx, dy] : steps)
    sx = std::min(sx, uint32_t(dx) << precinct), sy = std::min(sy, uint32_t(dy) << precinct);
  walk(sx, sy, [&](uint32_t x, uint32_t y) {
    for (uint32_t c = 0; c < steps.size(); ++c) at(c, x, y);
  });
  return read;
}

// Components subsampled 3 x 3 and 2 x 2, in precincts and code-blocks of 64
// x 64 (one code-block each): OpenJPEG's walk in RPCL and PCRL steps at 128
// and reads component 0 only at the multiples of 384, so that of its 16
// precincts it reads 4, and its encoder writes no more; a review's stream
// read all 16 there, as corners merged, and so read 88-pass packets as
// component 0's of 1. Every packet the order reads includes its code-block
// with a pass over a count of bytes of its own: read in another order, the
// headers go astray. The weighing reads the packets OpenJPEG reads, each
// where it stands, and OpenJPEG decodes component 0 where they lie and
// nowhere else (768 x 768 here).
TEST(J2000Weigh, PositionLedOrdersReadThePacketsOpenJPEGReads) {
  if (!testsupport::HaveTool("opj_decompress")) GTEST_SKIP() << "libopenjp2-tools is not installed";
  const std::vector<std::pair<uint8_t, uint8_t>> steps = {{3, 3}, {2, 2}};
  testsupport::TempDir dir;
  for (uint8_t order : {2, 3, 4}) {
    SCOPED_TRACE(kOrders[order]);
    const auto read = PositionLedPackets(order, 768, 768, steps, 6);
    Bytes data;
    std::set<uint32_t> precincts0;
    for (size_t i = 0; i < read.size(); ++i) {
      const uint32_t bytes = 3 + uint32_t(i % 7);
      data = Concat({data, PrecinctWriter(1, 1, {0}, {24}).Packet(0, {{0, {1, {{1, bytes}}}}}, 0x9C)});
      if (read[i].first == 0) precincts0.insert(read[i].second);
    }
    EXPECT_EQ(precincts0.size(), order == 4 ? 16u : 4u);
    const Bytes bytes = OneTilePart(768, 768, steps, Concat({Cod(6, 1, order, 6), Qcd(2, 29)}), {}, data);
    const iej2000::TJ2000Weighed w = Weigh(bytes);
    ASSERT_EQ(w.fault, "");
    EXPECT_EQ(w.packetsRead, int64_t(read.size()));
    EXPECT_TRUE(w.readThrough);
    EXPECT_EQ(w.bytesLeft, 0);
    // Component 0 (256 x 256) as OpenJPEG decodes it: flat where it read no packet.
    testsupport::WriteFileBytes(dir / "in.j2k", std::string(bytes.begin(), bytes.end()));
    const std::vector<Component> comps = Decompress(dir, "in.j2k");
    ASSERT_EQ(comps.size(), 2u);
    ASSERT_EQ(comps[0].w, 256);
    for (uint32_t k = 0; k < 16; ++k) {
      std::set<int64_t> values;
      for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
          values.insert(comps[0].samples[size_t((k / 4 * 64 + y) * 256 + k % 4 * 64 + x)]);
      EXPECT_EQ(values.size() > 1, precincts0.count(k) > 0) << "precinct " << k;
    }
  }
}

// OpenJPEG gives a code-block of Mb bit-planes and P zero ones Mb - P
// (bpno_plus_one) and runs up to 3 (Mb - P) - 2 passes of those declared:
// one where P = Mb - 1, none where P reaches Mb. A code-block of 64 x 64
// (Mb 30) declaring 1 or 4 passes over the same bytes: where OpenJPEG
// decodes the two alike it ran as many of each, and the weighing weighs
// them alike; where it decodes them otherwise, the weighing weighs the 4
// passes more.
TEST(J2000Weigh, PassesWeighedAreThoseOpenJPEGRuns) {
  if (!testsupport::HaveTool("opj_decompress")) GTEST_SKIP() << "libopenjp2-tools is not installed";
  testsupport::TempDir dir;
  auto stream = [](uint32_t zero, uint32_t passes) {
    return OneTilePart(64, 64, {{1, 1}}, Concat({Cod(6), Qcd(2, 29)}), {},
                       PrecinctWriter(1, 1, {0}, {zero}).Packet(0, {{0, {passes, {{passes, 40}}}}}, 0x9C));
  };
  auto decoded = [&](const Bytes& bytes) {
    testsupport::WriteFileBytes(dir / "in.j2k", std::string(bytes.begin(), bytes.end()));
    const std::vector<Component> comps = Decompress(dir, "in.j2k");
    return comps.empty() ? std::vector<int64_t>() : comps[0].samples;
  };
  const struct {
    uint32_t zero;
    bool alike;  // OpenJPEG runs as many passes of 1 as of 4
  } cases[] = {{28, false}, {29, true}, {30, true}, {31, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zero);
    const std::vector<int64_t> once = decoded(stream(c.zero, 1)), four = decoded(stream(c.zero, 4));
    ASSERT_EQ(once.size(), size_t(64 * 64));
    EXPECT_EQ(once == four, c.alike);
    if (c.zero >= 30) {
      EXPECT_EQ(std::set<int64_t>(once.begin(), once.end()).size(), 1u);  // no pass ran
    }
    const iej2000::TJ2000Weighed a = Weigh(stream(c.zero, 1)), b = Weigh(stream(c.zero, 4));
    ASSERT_EQ(a.fault, "");
    ASSERT_EQ(b.fault, "");
    EXPECT_EQ(a.work == b.work, c.alike);
  }
}

// Streams of OpenJPEG's encoder with options drawn by a seeded generator:
// orders and their changes, precincts, components of steps 1 to 4, layers,
// tiles and tile-parts, SOP and EPH, code-block styles. Where OpenJPEG
// decodes the stream as it was written (lossless, so that its own encoder
// and decoder are seen to agree), the weighing reads every packet header in
// OpenJPEG's order and ends exactly where the tile data end: a reading in
// another order goes astray. (Tile-parts in a position-led order are left
// out: the encoder then leaves out packets its decoder reads as empty.)
TEST(J2000Weigh, GeneratedStreamsAreReadAsOpenJPEGReadsThem) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  std::mt19937 random(20250614);
  auto pick = [&](int lo, int hi) { return int(std::uniform_int_distribution<int>(lo, hi)(random)); };
  const char* const orders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
  int checked = 0;
  const int streams = 36;
  for (int i = 0; i < streams; ++i) {
    const int w = pick(2, 10) * 12, h = pick(2, 10) * 12, comps = pick(1, 4);
    const bool sub = pick(0, 1) == 1;
    std::string raw, format = std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(comps) + ",8,u@";
    for (int k = 0; k < comps; ++k) {
      const int dx = sub ? pick(1, 4) : 1, dy = sub ? pick(1, 4) : 1;
      format += (k ? ":" : "") + std::to_string(dx) + "x" + std::to_string(dy);
      for (int y = 0; y < (h + dy - 1) / dy; ++y)
        for (int x = 0; x < (w + dx - 1) / dx; ++x) raw += char((x * 5 + y * 3 + k * 40 + (x * y) % 17) & 0xFF);
    }
    const int levels = pick(1, 4), order = pick(0, 4);
    std::string args = "-F " + format + " -n " + std::to_string(levels + 1) + " -p " + orders[order];
    const int cb = pick(2, 6);
    args += " -b " + std::to_string(1 << cb) + "," + std::to_string(1 << std::min(12 - cb, pick(2, 6)));
    if (pick(0, 2) > 0) {
      args += " -c ";
      for (int r = 0, n = pick(1, levels + 1); r < n; ++r)
        args += (r ? ",[" : "[") + std::to_string(1 << pick(r ? 2 : 1, 7)) + "," +
                std::to_string(1 << pick(r ? 2 : 1, 7)) + "]";
    }
    if (pick(0, 1)) args += " -r " + std::to_string(pick(20, 60)) + "," + std::to_string(pick(4, 10)) + ",1";
    const int layers = args.find(" -r ") != std::string::npos ? 3 : 1;
    if (pick(0, 3) == 0)
      args += " -POC T0=0,0," + std::to_string(layers) + ",1," + std::to_string(comps) + "," + orders[pick(0, 4)] +
              "/T0=1,0," + std::to_string(layers) + "," + std::to_string(levels + 1) + "," + std::to_string(comps) +
              "," + orders[pick(0, 4)];
    const bool tiled = pick(0, 2) == 0;
    if (tiled) args += " -t " + std::to_string(pick(3, 10) * 16) + "," + std::to_string(pick(3, 10) * 16);
    if (order < 2 && !tiled && args.find("-POC") == std::string::npos && pick(0, 1))
      args += std::string(" -TP ") + "RLC"[pick(0, 2)];
    if (pick(0, 1)) args += " -SOP";
    if (pick(0, 1)) args += " -EPH";
    if (pick(0, 1)) args += " -M " + std::to_string(pick(1, 63));
    SCOPED_TRACE(args);
    testsupport::WriteFileBytes(dir / "in.raw", raw);
    const std::string out = (dir / "out.j2k").string();
    std::filesystem::remove(out);
    if (!testsupport::RunSucceeds("opj_compress -i " + testsupport::ShellQuote((dir / "in.raw").string()) + " -o " +
                                  testsupport::ShellQuote(out) + " " + args + " >/dev/null 2>&1"))
      continue;
    const std::vector<Component> decoded = Decompress(dir, "out.j2k", true);
    std::string back;
    for (const Component& c : decoded)
      for (int64_t v : c.samples) back += char(v);
    if (back != raw) continue;  // OpenJPEG's encoder and decoder disagree
    ++checked;
    const std::string s = testsupport::ReadFileBytes(out);
    const iej2000::TJ2000Weighed weighed = Weigh(Bytes(s.begin(), s.end()));
    EXPECT_EQ(weighed.fault, "");
    EXPECT_TRUE(weighed.readThrough);
    EXPECT_EQ(weighed.bytesLeft, 0);
    EXPECT_GT(weighed.packetsRead, 0);
  }
  EXPECT_GE(checked, streams / 2);
}

// OpenJPEG makes a codeword segment for every one the declared passes start
// (after each pass with termination on each, after 10 and then by turns 2
// and 1 in bypass, else after 109), past the code-block's bit-planes too,
// and a chunk for each segment a packet brings data to; it keeps and walks
// each, whether a pass runs or not (a stream of 1,024 code-blocks with
// 674,400 segments, no pass running, took it 64 ms against 2.5 ms for the
// same passes in 6,689). Here one code-block of 64 x 64 whose zero
// bit-planes reach its band's 30 declares its passes in one packet or two:
// OpenJPEG decodes the headers as written, and the weighing counts the
// segments and chunks it makes, and weighs them.
TEST(J2000Weigh, CodewordSegmentsAreCountedAsOpenJPEGMakesThem) {
  REQUIRE_OPJ();
  testsupport::TempDir dir;
  using Split = std::vector<std::pair<uint32_t, uint32_t>>;  // a packet's segments: passes, bytes
  auto stream = [](uint8_t style, const std::vector<Split>& packets) {
    Bytes cod = Cod(6, uint16_t(packets.size()));
    cod[12] = style;
    PrecinctWriter precinct(1, 1, {0}, {30});
    Bytes data;
    for (uint32_t l = 0; l < packets.size(); ++l) {
      uint32_t passes = 0;
      for (const auto& [n, bytes] : packets[l]) passes += n;
      const Bytes packet = precinct.Packet(l, {{0, {passes, packets[l]}}}, 0x9C);
      data.insert(data.end(), packet.begin(), packet.end());
    }
    return OneTilePart(64, 64, {{1, 1}}, Concat({cod, Qcd(2, 29)}), {}, data);
  };
  const Split termination20(20, {1, 1});
  const Split bypass20 = {{10, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {1, 1}};
  const struct {
    const char* name;
    uint8_t style;
    std::vector<Split> packets;
    int64_t segments, chunks;
  } cases[] = {
      {"164 passes", 0, {{{109, 1}, {55, 1}}}, 2, 2},
      {"100 passes, then 20", 0, {{{100, 1}}, {{9, 1}, {11, 1}}}, 2, 3},
      {"20 passes in bypass", 1, {bypass20}, 8, 8},
      {"5 passes in bypass, then 15",
       1,
       {{{5, 1}}, {{5, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {1, 1}}},
       8,
       9},
      {"20 passes terminated each", 4, {termination20}, 20, 20},
      {"20 passes terminated each, in bypass", 5, {termination20}, 20, 20},
      {"3 passes terminated each, then 2", 4, {{{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, {1, 1}}}, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = stream(c.style, c.packets);
    testsupport::WriteFileBytes(dir / "in.j2k", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(Decompress(dir, "in.j2k").size(), 1u);
    const iej2000::TJ2000Weighed w = Weigh(bytes);
    ASSERT_EQ(w.fault, "");
    EXPECT_TRUE(w.readThrough);
    EXPECT_EQ(w.bytesLeft, 0);
    EXPECT_EQ(w.segments, c.segments);
    EXPECT_EQ(w.chunks, c.chunks);
  }
  // No pass runs in any: the same 20 passes weigh more the more segments
  // and chunks they make.
  const iej2000::TJ2000Weighed plain = Weigh(stream(0, {{{20, 1}}})), bypass = Weigh(stream(1, {bypass20})),
                               terminated = Weigh(stream(4, {termination20}));
  EXPECT_LT(plain.work, bypass.work);
  EXPECT_LT(bypass.work, terminated.work);
}

}  // namespace

// The cost fuzzer's code stream builder: from a recipe of bytes, a JPEG 2000
// code stream (ISO/IEC 15444-1 annexes A and B) whose headers a decoder reads
// far, sometimes in a JP2. Packet headers are written with tag trees and bit
// stuffing in the order OpenJPEG's packet iterator reads them (or, when the
// recipe asks, in another), code-block lengths segmented as OpenJPEG reads
// them for each code-block style.
//
// The recipe: a byte past its end reads 0. Offsets:
//   0  flags: 1 JP2, 2 SOP, 4 EPH, 8 PPM, 16 PPT, 32 packets in another
//      order than the reader's, 64 RGN, 128 POC
//   1  components - 1 (low 2 bits); 4: quantisation lists one band short
//   2-5  per component: dx - 1 (bits 0-1), dy - 1 (bits 2-3), precision - 1
//      (bits 4-7)
//   6-7, 8-9  width - 1, height - 1 (big-endian, modulo 1024)
//   10, 11  image origin x0, y0
//   12-13, 14-15  tile width - 1, height - 1 (modulo the picture's, + 1);
//      0xFFFF: one tile
//   16, 17  how far the tile grid starts before the image (modulo the tile)
//   18  progression order (modulo 5)
//   19  layers: 1 + (n modulo 16); with the high bit, 1 + 32 (n & 0x7F)
//   20  decomposition levels (modulo 8)
//   21  code-block width exponent - 2 (low nibble), height (high); their sum at most 8
//   22  code-block style (0x01 bypass, 0x02 reset, 0x04 termination on each
//       pass, 0x08 vertically causal, 0x10 predictable termination, 0x20
//       segmentation symbols, 0x40 high throughput)
//   23  bit 0 the 5/3 wavelet, bit 1 the component transform
//   24  precincts: 0 none, else PPx (low nibble) and PPy (high) of every level
//   25  precinct sizes varied per level (each bit a level made one smaller)
//   26  Sqcd: style (0 none, 1 derived, 2 expounded; bits 0-4) and guard bits (5-7)
//   27  exponent of the LL band (modulo 32); 28 its decrease per level
//   29  COC for component c (bit c), QCC for component c (bit 4 + c)
//   30  RGN: component (bits 0-1); 31 its shift
//   32  POC: entries in the main header (bits 0-1), in tile headers (2-3)
//   33  tile-parts a tile (1 + bits 0-1); bit 2 tile-parts of all tiles interleaved;
//       bit 3 TNsot 0; bits 4-6 the last tile-part: 0 whole, 1 Psot past the
//       end, 2 Psot 0, 3 cut with no EOC, 4 tile-parts of another tile's index
//   34  tile-part headers' own segments: 1 COD, 2 COC, 4 QCD, 8 QCC, 16 RGN, 32 POC;
//       bits 6-7: in every tile, the first, the last, or every other
//   35  chance that a code-block is included in a layer (of 255); 0: no
//       packet includes anything
//   36  coding passes: 0 one an inclusion, 1 up to the most its bit-planes
//       allow, 2 exactly that many, 3 one to three past it, 4 up to 164
//       a packet, 5 three past it; a high-throughput code-block 1 to 3, now
//       and then 4 to 6
//   37  zero bit-planes: 0 none, 1 Mb - 1, 2 Mb, 3 Mb + 1, 4 up to Mb + 2, 5 up to 200
//   38  segment lengths: 0 zero, 1 up to 4, 2 up to 64, 3 up to 2000 bytes;
//       bits 4-5 extra Lblock increments
//   39  code-block data: 0 zeros, 1 random, 2 random without 0xFF, 3 0xFF 0x7F...
//   40  bits 0-2: the stream's budget, 8 KB << n (at most 512 KB); bit 4
//       signed samples
//   41  the 0x80 packets' share when no code-block is included (of 255)
//   42-47 and 64- the generator's random choices are seeded from these
//   48  n below 4: width and height modulo 1024 << n (up to 8192); past 1024,
//       code-blocks of 32 x 32 at least, so that they stay few
//   49  precinct sizes per level: 0 those of bytes 24-25; else PPx and PPy of
//       each level drawn apart, up to bits 0-3 (0: 15)
//   50  a tile's own segments (byte 34): bits 0-1 in its first tile-part, in
//       tile-parts drawn (in their order), in its last; bit 2 a POC in each
//       of its tile-parts, each changing the order; bit 3 the stream's last
//       tile-part cut inside its header (no SOD, no EOC)
//   51  packed headers (PPM, PPT): bits 0-1 segments of at most 65,000, 16,
//       600 or a drawn number of bytes (an Nppm split between two now
//       and then: OpenJPEG refuses it);
//       bit 2 the segments laid in another order than their Z indexes;
//       bits 4-5 cut (the PPM's, or each tile's PPT segments): 1 the last
//       laid loses a tail, 2 one drawn does (of some tiles only), 3 one
//       drawn is left out; bits 6-7 mixed: 1 PPT in some tiles only (the
//       others' headers in their data), 2 a tile's PPT segments in
//       tile-parts drawn apart from its packets, 3 a PPT beside the PPM
// A recipe of 48 bytes builds what it built before these were added.
// So that every recipe builds in milliseconds: at most 4,096 tiles (their
// size doubled until so), 100,000 packets, 64 contributions and 8 KB a
// contribution of a code-block, 20 million code-blocks gone through by the
// packets and 2 million planned; past the budget, packets go out empty, and past twice it none
// (with EPH, empty ones still: OpenJPEG fails a packet without its marker).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace j2000cost {

struct TBuilt {
  std::vector<uint8_t> bytes;
  bool jp2 = false;
  int64_t packets = 0, includedBlocks = 0;
  // Samples of the picture over all components, and its pixels.
  int64_t samples = 0, pixels = 0;
  std::string shape;  // a line saying what was built, for a finding's report
};

namespace detail {

inline int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
inline int64_t CeilPow2(int64_t a, uint32_t e) { return CeilDiv(a, int64_t(1) << e); }
inline int64_t FloorPow2(int64_t a, uint32_t e) { return a >> e; }

class TRecipe {
public:
  TRecipe(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  uint8_t At(size_t i) const { return i < n_ ? d_[i] : 0; }
  uint32_t U16(size_t i) const { return uint32_t(At(i)) << 8 | At(i + 1); }
  size_t Size() const { return n_; }

private:
  const uint8_t* d_;
  size_t n_;
};

// splitmix64: every byte of the recipe's tail moves every later choice.
class TRandom {
public:
  explicit TRandom(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : uint32_t(Next() % n); }
  uint32_t Between(uint32_t lo, uint32_t hi) { return hi <= lo ? lo : lo + Below(hi - lo + 1); }
  bool Chance(uint32_t of255) { return Below(255) < of255; }

private:
  uint64_t s_;
};

struct TCoding {
  uint32_t levels = 0, xcb = 4, ycb = 4;  // decomposition levels, code-block exponents
  uint8_t style = 0, transform = 1;
  bool precincts = false;
  uint8_t ppx[33] = {}, ppy[33] = {};
};

struct TQuant {
  uint8_t sqcd = 0;              // style (bits 0-4) and guard bits (5-7)
  std::vector<uint16_t> values;  // one a band, or one for the derived style
  // Each band's exponent as OpenJPEG keeps it once the segment is read over
  // what came before (Over): a band the list does not reach keeps the one
  // it had, 0 at first.
  std::array<uint8_t, 97> exponents{};
  void Over(const std::array<uint8_t, 97>& before) {
    exponents = before;
    const uint32_t style = sqcd & 0x1F;
    for (size_t i = 0; i < std::min<size_t>(values.size(), 97); ++i)
      exponents[i] = uint8_t(style == 0 ? values[i] >> 3 : values[i] >> 11);
    if (style == 1)
      for (uint32_t i = 1; i < 97; ++i)
        exponents[i] = uint8_t(std::max<int32_t>(int32_t(exponents[0]) - int32_t(i - 1) / 3, 0));
  }
  // Mb of band i (0 the LL band, then HL, LH, HH of each level up), as a
  // decoder takes it: guard bits + exponent - 1.
  int32_t BitPlanes(uint32_t i) const {
    const int32_t guard = sqcd >> 5;
    return std::max<int32_t>(guard + (i < 97 ? exponents[i] : 0) - 1, 0);
  }
};

struct TPoc {
  uint8_t rs, cs, re, ce, order;
  uint16_t lye;
};

// What codes a tile: the main header's, then its own segments.
struct TStyle {
  uint8_t order = 0;
  uint32_t layers = 1;
  bool sop = false, eph = false, mct = false;
  TCoding coding[4];
  TQuant quant[4];
  uint8_t roi[4] = {};
  std::vector<TPoc> pocs;
};

struct TComp {
  uint32_t dx = 1, dy = 1, prec = 8;
  bool sgnd = false;
};

inline void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v >> 8));
  o.push_back(uint8_t(v));
}
inline void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v >> 16);
  Put16(o, v & 0xFFFF);
}
inline void Segment(std::vector<uint8_t>& o, uint32_t marker, const std::vector<uint8_t>& body) {
  Put16(o, marker);
  Put16(o, uint32_t(body.size() + 2));
  o.insert(o.end(), body.begin(), body.end());
}

inline void CodingBytes(std::vector<uint8_t>& b, const TCoding& c) {
  b.push_back(uint8_t(c.levels));
  b.push_back(uint8_t(c.xcb - 2));
  b.push_back(uint8_t(c.ycb - 2));
  b.push_back(c.style);
  b.push_back(c.transform);
  if (c.precincts)
    for (uint32_t r = 0; r <= c.levels; ++r) b.push_back(uint8_t(c.ppx[r] | c.ppy[r] << 4));
}
inline std::vector<uint8_t> Cod(const TStyle& s, const TCoding& c) {
  std::vector<uint8_t> b;
  b.push_back(uint8_t((c.precincts ? 1 : 0) | (s.sop ? 2 : 0) | (s.eph ? 4 : 0)));
  b.push_back(s.order);
  Put16(b, s.layers);
  b.push_back(s.mct ? 1 : 0);
  CodingBytes(b, c);
  return b;
}
inline std::vector<uint8_t> Coc(uint32_t comp, const TCoding& c) {
  std::vector<uint8_t> b{uint8_t(comp), uint8_t(c.precincts ? 1 : 0)};
  CodingBytes(b, c);
  return b;
}
inline std::vector<uint8_t> Qcd(const TQuant& q, int32_t comp) {
  std::vector<uint8_t> b;
  if (comp >= 0) b.push_back(uint8_t(comp));
  b.push_back(q.sqcd);
  for (uint16_t v : q.values) {
    if ((q.sqcd & 0x1F) == 0)
      b.push_back(uint8_t(v));
    else
      Put16(b, v);
  }
  return b;
}
inline std::vector<uint8_t> Poc(const std::vector<TPoc>& pocs) {
  std::vector<uint8_t> b;
  for (const TPoc& p : pocs) {
    b.push_back(p.rs);
    b.push_back(p.cs);
    Put16(b, p.lye);
    b.push_back(p.re);
    b.push_back(p.ce);
    b.push_back(p.order);
  }
  return b;
}

// Packet header bits (B.10.1): after a byte of 0xFF the next holds seven.
class TBitWriter {
public:
  void Bit(uint32_t b) {
    if (free_ == 0) Flush();
    cur_ = cur_ << 1 | (b & 1);
    --free_;
  }
  void Bits(uint32_t v, int32_t n) {
    while (n-- > 0) Bit(v >> n & 1);
  }
  std::vector<uint8_t> Finish() {
    if (free_ < (afterFF_ ? 7 : 8)) {
      cur_ <<= free_;
      free_ = 0;
      Flush();
    }
    // A decoder reads the byte after a closing 0xFF with the header.
    if (!out_.empty() && out_.back() == 0xFF) out_.push_back(0);
    return std::move(out_);
  }

private:
  void Flush() {
    out_.push_back(uint8_t(cur_));
    afterFF_ = uint8_t(cur_) == 0xFF;
    cur_ = 0;
    free_ = afterFF_ ? 7 : 8;
  }
  std::vector<uint8_t> out_;
  uint32_t cur_ = 0;
  int32_t free_ = 8;
  bool afterFF_ = false;
};

// A tag tree's encoder (B.10.2) over w x h leaves.
class TTagTree {
public:
  TTagTree(int64_t w, int64_t h) {
    for (int64_t lw = w, lh = h;; lw = (lw + 1) / 2, lh = (lh + 1) / 2) {
      widths_.push_back(lw);
      offsets_.push_back(int64_t(nodes_.size()));
      nodes_.resize(size_t(int64_t(nodes_.size()) + lw * lh));
      if (lw == 1 && lh == 1) break;
    }
  }
  void Set(int64_t x, int64_t y, uint32_t v) {
    for (size_t k = 0; k < widths_.size(); ++k) {
      TNode& n = Node(k, x >> k, y >> k);
      n.value = std::min(n.value, v);
    }
  }
  // Codes whether the leaf's value is below the threshold, and the value when it is.
  void Encode(TBitWriter& bits, int64_t x, int64_t y, uint32_t threshold) {
    uint32_t low = 0;
    for (size_t k = widths_.size(); k-- > 0;) {
      TNode& n = Node(k, x >> k, y >> k);
      if (low > n.low)
        n.low = low;
      else
        low = n.low;
      while (low < threshold) {
        if (low >= n.value) {
          if (!n.known) {
            bits.Bit(1);
            n.known = true;
          }
          break;
        }
        bits.Bit(0);
        ++low;
      }
      n.low = low;
      // Below a node whose low reached the threshold nothing more is coded:
      // each node down takes that low when next walked.
      if (low >= threshold) break;
    }
  }

private:
  struct TNode {
    uint32_t value = 0xFFFFFFFF, low = 0;
    bool known = false;
  };
  TNode& Node(size_t k, int64_t x, int64_t y) { return nodes_[size_t(offsets_[k] + y * widths_[k] + x)]; }
  std::vector<int64_t> widths_, offsets_;
  std::vector<TNode> nodes_;
};

// A code-block as the writer plans it and as a decoder's reading leaves it.
struct TBlock {
  uint32_t first = 0xFFFF;  // the layer that first includes it
  uint32_t zero = 0;        // zero bit-planes
  // The layers that bring it passes, and how many, by layer: at most 64,
  // so that code-blocks of thousands of layers take little memory.
  std::vector<std::pair<uint32_t, uint16_t>> passes;
  uint32_t PassesIn(uint32_t layer) const {
    const auto at = std::lower_bound(passes.begin(), passes.end(), std::make_pair(layer, uint16_t(0)));
    return at != passes.end() && at->first == layer ? at->second : 0;
  }
  uint32_t lblock = 3;
  struct TSeg {
    uint32_t most, passes;
  };
  std::vector<TSeg> segs;
};

struct TBand {
  int64_t nx = 0, ny = 0;
  uint32_t first = 0xFFFFFFFF;              // the first layer that includes any of its code-blocks
  std::map<uint32_t, uint32_t> includedAt;  // of the layers that include any, how many code-blocks
  TTagTree inclusion{1, 1}, zero{1, 1};
  std::vector<TBlock> blocks;
};

struct TPrecinct {
  std::vector<TBand> bands;
  bool dead = false;  // a packet of it went out empty against its plan: the rest do too
};

struct TResolution {
  int64_t x0, y0, x1, y1;
  uint32_t pdx, pdy;
  int64_t pw, ph;
};

struct TPacketId {
  uint32_t c, r, l;
  int64_t k;
};

class TBuilder {
public:
  TBuilder(const uint8_t* d, size_t n) : in_(d, n), rnd_(Seed(d, n)) {}
  TBuilt Build();

private:
  static uint64_t Seed(const uint8_t* d, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 42; i < n; ++i)
      if (i < 48 || i >= 64) h = (h ^ d[i]) * 1099511628211ull;
    return h;
  }
  // Past 1024 samples a side, code-blocks of 32 x 32 at least.
  void FewBlocks(TCoding& c) const {
    if (!large_) return;
    c.xcb = 5 + c.xcb % 3;
    c.ycb = std::max<uint32_t>(5, std::min<uint32_t>(c.ycb, 12 - c.xcb));
  }
  // Packed headers in pieces of the size the recipe says.
  std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& bytes, const std::vector<size_t>& fields = {});
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Placed(std::vector<std::vector<uint8_t>>& pieces,
                                                                std::vector<uint32_t>& in, bool cutOne);
  void MainParameters();
  TCoding RandomCoding(const TCoding& from);
  TQuant MakeQuant(uint8_t sqcd, uint32_t levels, uint32_t e0, uint32_t fall, bool short1);
  std::vector<TPoc> RandomPocs(uint32_t n, const TStyle& s);
  void Geometry(const TStyle& s, int64_t tx0, int64_t ty0, int64_t tx1, int64_t ty1);
  // At most limit of them.
  std::vector<TPacketId> Order(const TStyle& s, int64_t tx0, int64_t ty0, int64_t tx1, int64_t ty1, bool other,
                               int64_t limit);
  void MakePrecinct(const TStyle& s, uint32_t c, uint32_t r, int64_t k, TPrecinct& p);
  void PlanBlock(const TStyle& s, uint32_t c, int32_t mb, TBlock& b);
  // A packet's header and body; false when the budget is spent.
  bool Packet(const TStyle& s, const TPacketId& id, TPrecinct& p, std::vector<uint8_t>& header,
              std::vector<uint8_t>& body);
  void Data(std::vector<uint8_t>& body, uint32_t length);

  TRecipe in_;
  TRandom rnd_;
  TBuilt out_;
  uint32_t comps_ = 1, x0_ = 0, y0_ = 0, x1_ = 1, y1_ = 1, tx0_ = 0, ty0_ = 0, tdx_ = 1, tdy_ = 1;
  TComp comp_[4];
  TStyle main_;
  TCoding mainCod_;
  TQuant mainQcd_;
  std::vector<uint8_t> mainCoc_, mainQcc_;
  uint8_t flags_ = 0;
  bool large_ = false;
  uint32_t include_ = 0, passMode_ = 0, zeroMode_ = 0, lengthMode_ = 0, extraLblock_ = 0, fill_ = 0, empty80_ = 0;
  static constexpr int64_t kMostPackets = 100000, kMostBlockVisits = 20000000, kMostBlocksPlanned = 2000000;
  int64_t blockVisits_ = 0, blocksPlanned_ = 0;
  int64_t budget_ = 0, written_ = 0, headersMade_ = 0;
  std::array<std::vector<TResolution>, 4> res_;
  std::array<int64_t, 4> cx0_{}, cy0_{}, cx1_{}, cy1_{};
};

inline TQuant TBuilder::MakeQuant(uint8_t sqcd, uint32_t levels, uint32_t e0, uint32_t fall, bool short1) {
  TQuant q;
  const uint32_t style = sqcd & 0x1F;
  q.sqcd = uint8_t((sqcd & 0xE0) | (style % 3));
  if (style % 3 == 1) {
    q.values.push_back(uint16_t((e0 & 31) << 11 | rnd_.Below(2048)));
    return q;
  }
  const uint32_t bands = 3 * levels + 1 - (short1 && levels > 0 ? 1 : 0);
  for (uint32_t i = 0; i < bands; ++i) {
    const uint32_t r = i == 0 ? 0 : (i + 2) / 3;
    const uint32_t e =
        uint32_t(std::max<int32_t>(int32_t(e0) - int32_t(fall * r) + int32_t(i % 3 == 0 && i > 0), 0)) & 31;
    q.values.push_back(style % 3 == 0 ? uint16_t(e << 3) : uint16_t(e << 11 | rnd_.Below(2048)));
  }
  return q;
}

inline TCoding TBuilder::RandomCoding(const TCoding& from) {
  TCoding c = from;
  c.levels = rnd_.Below(7);
  c.xcb = 2 + rnd_.Below(9);
  c.ycb = 2 + rnd_.Below(9);
  if (c.xcb + c.ycb > 12) c.ycb = 12 - c.xcb;
  FewBlocks(c);
  // High throughput now and then: without a coder of its own, its data are
  // random, and OpenJPEG gives up at the first such code-block.
  c.style = uint8_t(rnd_.Chance(60) ? rnd_.Below(128) & (rnd_.Chance(60) ? 0x7F : 0x3F) : from.style);
  c.precincts = rnd_.Chance(128);
  for (uint32_t r = 0; r <= c.levels; ++r) {
    c.ppx[r] = uint8_t(rnd_.Between(r == 0 ? 0 : 1, 15));
    c.ppy[r] = uint8_t(rnd_.Between(r == 0 ? 0 : 1, 15));
    if (rnd_.Chance(128)) c.ppx[r] = c.ppy[r] = uint8_t(std::max<uint32_t>(r == 0 ? 0 : 1, rnd_.Between(2, 7)));
  }
  return c;
}

inline std::vector<TPoc> TBuilder::RandomPocs(uint32_t n, const TStyle& s) {
  std::vector<TPoc> pocs;
  uint32_t most = 0;
  for (uint32_t c = 0; c < comps_; ++c) most = std::max(most, s.coding[c].levels + 1);
  for (uint32_t i = 0; i < n; ++i) {
    TPoc p;
    p.rs = uint8_t(rnd_.Below(most));
    p.re = uint8_t(rnd_.Between(p.rs + 1, most + (rnd_.Chance(30) ? 2 : 0)));
    p.cs = uint8_t(rnd_.Below(comps_));
    p.ce = uint8_t(rnd_.Between(p.cs + 1, comps_));
    p.lye = uint16_t(rnd_.Between(1, s.layers));
    p.order = uint8_t(rnd_.Below(5));
    pocs.push_back(p);
  }
  return pocs;
}

inline void TBuilder::MainParameters() {
  flags_ = in_.At(0);
  comps_ = 1 + (in_.At(1) & 3);
  for (uint32_t c = 0; c < comps_; ++c) {
    const uint8_t b = in_.At(2 + c);
    comp_[c] = {1u + (b & 3), 1u + (b >> 2 & 3), 1u + (b >> 4 & 7) + (b >> 7 ? 8u : 0u), false};
    comp_[c].sgnd = (in_.At(40) & 0x10) != 0;
  }
  const uint32_t sides = in_.At(48) < 4 ? 1024u << in_.At(48) : 1024u;
  const uint32_t w = 1 + in_.U16(6) % sides, h = 1 + in_.U16(8) % sides;
  large_ = w > 1024 || h > 1024;
  x0_ = in_.At(10), y0_ = in_.At(11);
  x1_ = x0_ + w, y1_ = y0_ + h;
  const uint32_t tw = in_.U16(12), th = in_.U16(14);
  tdx_ = tw == 0xFFFF ? w + x0_ : 1 + tw % w;
  tdy_ = th == 0xFFFF ? h + y0_ : 1 + th % h;
  // At most 4096 tiles: a run stays short.
  while (CeilDiv(x1_, tdx_) * CeilDiv(y1_, tdy_) > 4096) tdx_ *= 2, tdy_ *= 2;
  tx0_ = x0_ - std::min<uint32_t>(x0_, in_.At(16) % tdx_);
  ty0_ = y0_ - std::min<uint32_t>(y0_, in_.At(17) % tdy_);

  main_.order = in_.At(18) % 5;
  main_.layers = in_.At(19) & 0x80 ? 1 + (in_.At(19) & 0x7F) * 32 : 1 + in_.At(19) % 16;
  main_.sop = flags_ & 2;
  main_.eph = flags_ & 4;
  main_.mct = (in_.At(23) & 2) != 0;
  TCoding c;
  c.levels = in_.At(20) % 8;
  c.xcb = 2 + (in_.At(21) & 15) % 9;
  c.ycb = 2 + (in_.At(21) >> 4) % 9;
  if (c.xcb + c.ycb > 12) c.ycb = 12 - c.xcb;
  FewBlocks(c);
  c.style = in_.At(22) & 0x7F;
  c.transform = in_.At(23) & 1;
  c.precincts = in_.At(24) != 0;
  for (uint32_t r = 0; r <= c.levels; ++r) {
    const uint32_t smaller = in_.At(25) >> (r % 8) & 1;
    const uint32_t lo = r == 0 ? 0 : 1;
    c.ppx[r] = uint8_t(std::max<int32_t>(int32_t(in_.At(24) & 15) - int32_t(smaller), int32_t(lo)));
    c.ppy[r] = uint8_t(std::max<int32_t>(int32_t(in_.At(24) >> 4) - int32_t(smaller), int32_t(lo)));
  }
  if (in_.At(49)) {
    c.precincts = true;
    const uint32_t most = (in_.At(49) & 15) ? in_.At(49) & 15 : 15;
    for (uint32_t r = 0; r <= c.levels; ++r) {
      const uint32_t lo = r == 0 ? 0 : 1;
      c.ppx[r] = uint8_t(rnd_.Between(lo, std::max(lo, most)));
      c.ppy[r] = uint8_t(rnd_.Between(lo, std::max(lo, most)));
    }
  }
  const bool short1 = (in_.At(1) & 4) != 0;
  TQuant q = MakeQuant(in_.At(26), c.levels, in_.At(27) % 32, in_.At(28) % 4, short1);
  q.Over({});
  // COD and QCD code every component that no COC or QCC takes over.
  mainCod_ = c;
  mainQcd_ = q;
  for (uint32_t k = 0; k < comps_; ++k) {
    main_.coding[k] = c;
    main_.quant[k] = q;
  }
  for (uint32_t k = 0; k < comps_; ++k) {
    if (in_.At(29) >> k & 1) {
      main_.coding[k] = RandomCoding(c);
      Segment(mainCoc_, 0xFF53, Coc(k, main_.coding[k]));
    }
    if (in_.At(29) >> (4 + k) & 1) {
      main_.quant[k] =
          MakeQuant(uint8_t(rnd_.Below(256)), main_.coding[k].levels, rnd_.Below(32), rnd_.Below(3), rnd_.Chance(20));
      main_.quant[k].Over(q.exponents);
      Segment(mainQcc_, 0xFF5D, Qcd(main_.quant[k], int32_t(k)));
    }
  }
  // OpenJPEG refuses a region of interest over high-throughput code-blocks: now and then only.
  if (flags_ & 64) {
    const uint32_t k = in_.At(30) % comps_;
    if (!(main_.coding[k].style & 0x40) || rnd_.Chance(16)) main_.roi[k] = in_.At(31);
  }
  if (flags_ & 128) main_.pocs = RandomPocs(1 + (in_.At(32) & 3), main_);

  include_ = in_.At(35);
  passMode_ = in_.At(36) % 6;
  zeroMode_ = in_.At(37) % 6;
  lengthMode_ = in_.At(38) & 3;
  extraLblock_ = in_.At(38) >> 4 & 3;
  fill_ = in_.At(39) & 3;
  empty80_ = in_.At(41);
  budget_ = int64_t(8192) << std::min(in_.At(40) & 7, 6);
}

// A tile's components and resolution levels as a decoder's set-up makes them.
inline void TBuilder::Geometry(const TStyle& s, int64_t tx0, int64_t ty0, int64_t tx1, int64_t ty1) {
  for (uint32_t c = 0; c < comps_; ++c) {
    cx0_[c] = CeilDiv(tx0, comp_[c].dx), cy0_[c] = CeilDiv(ty0, comp_[c].dy);
    cx1_[c] = CeilDiv(tx1, comp_[c].dx), cy1_[c] = CeilDiv(ty1, comp_[c].dy);
    const TCoding& cod = s.coding[c];
    res_[c].clear();
    for (uint32_t r = 0; r <= cod.levels; ++r) {
      const uint32_t level = cod.levels - r;
      TResolution t{CeilPow2(cx0_[c], level),
                    CeilPow2(cy0_[c], level),
                    CeilPow2(cx1_[c], level),
                    CeilPow2(cy1_[c], level),
                    cod.precincts ? cod.ppx[r] : 15u,
                    cod.precincts ? cod.ppy[r] : 15u,
                    0,
                    0};
      if (t.x1 > t.x0) t.pw = CeilPow2(t.x1, t.pdx) - FloorPow2(t.x0, t.pdx);
      if (t.y1 > t.y0) t.ph = CeilPow2(t.y1, t.pdy) - FloorPow2(t.y0, t.pdy);
      if (t.pw == 0 || t.ph == 0) t.pw = t.ph = 0;
      res_[c].push_back(t);
    }
  }
}

// The packets of a tile in the order OpenJPEG's iterator gives them: each
// progression (the order, or each change of it) in turn, a packet once.
// Led by positions, the walk steps over the tile's reference grid at the
// smallest precinct step of all components (of the component, in CPRL) and
// takes a precinct where the step meets its corner or the tile's edge.
inline std::vector<TPacketId> TBuilder::Order(const TStyle& s, int64_t tx0, int64_t ty0, int64_t tx1, int64_t ty1,
                                              bool other, int64_t limit) {
  std::vector<TPacketId> out;
  uint32_t most = 0;
  for (uint32_t c = 0; c < comps_; ++c) most = std::max<uint32_t>(most, uint32_t(res_[c].size()));
  std::unordered_set<uint64_t> seen;
  auto full = [&] { return int64_t(out.size()) >= limit; };
  auto take = [&](uint32_t c, uint32_t r, uint32_t l, int64_t k) {
    if (seen.insert(uint64_t(k) << 26 | uint64_t(l) << 10 | uint64_t(r) << 2 | c).second) out.push_back({c, r, l, k});
  };
  std::vector<TPoc> passes = s.pocs;
  if (passes.empty())
    passes.push_back({0, 0, uint8_t(std::min<uint32_t>(most, 255)), uint8_t(comps_), s.order,
                      uint16_t(std::min<uint32_t>(s.layers, 0xFFFF))});
  if (s.pocs.empty() && most > 255) passes[0].re = 255;
  for (const TPoc& p0 : passes) {
    TPoc p = p0;
    if (other) p.order = uint8_t((p.order + 1 + rnd_.Below(4)) % 5);
    const uint32_t ce = std::min<uint32_t>(p.ce == 0 ? 256 : p.ce, comps_);
    const uint32_t lye = std::min<uint32_t>(p.lye, s.layers);
    if (p.order < 2) {
      const bool lrcp = p.order == 0;
      const uint32_t outer = lrcp ? lye : p.re, inner = lrcp ? p.re : lye;
      for (uint32_t a = lrcp ? 0 : p.rs; a < outer && !full(); ++a)
        for (uint32_t b = lrcp ? p.rs : 0; b < inner && !full(); ++b)
          for (uint32_t c = p.cs; c < ce; ++c) {
            const uint32_t l = lrcp ? a : b, r = lrcp ? b : a;
            if (r >= res_[c].size()) continue;
            for (int64_t k = 0; k < res_[c][r].pw * res_[c][r].ph && !full(); ++k) take(c, r, l, k);
          }
      continue;
    }
    if (p.cs >= comps_) continue;  // OpenJPEG refuses it
    auto step = [&](uint32_t c0, uint32_t c1, int64_t& dx, int64_t& dy) {
      dx = dy = 0;
      for (uint32_t c = c0; c < c1; ++c)
        for (uint32_t r = 0; r < res_[c].size(); ++r) {
          const uint32_t level = uint32_t(res_[c].size()) - 1 - r;
          if (res_[c][r].pdx + level < 31) {
            const int64_t v = int64_t(comp_[c].dx) << (res_[c][r].pdx + level);
            dx = dx == 0 ? v : std::min(dx, v);
          }
          if (res_[c][r].pdy + level < 31) {
            const int64_t v = int64_t(comp_[c].dy) << (res_[c][r].pdy + level);
            dy = dy == 0 ? v : std::min(dy, v);
          }
        }
    };
    auto at = [&](uint32_t c, uint32_t r, int64_t x, int64_t y, int64_t& k) {
      if (r >= res_[c].size()) return false;
      const TResolution& t = res_[c][r];
      const uint32_t level = uint32_t(res_[c].size()) - 1 - r;
      const int64_t sx = int64_t(comp_[c].dx) << level, sy = int64_t(comp_[c].dy) << level;
      const uint32_t rpx = t.pdx + level, rpy = t.pdy + level;
      if (rpx >= 31 || rpy >= 31) return false;
      const int64_t trx0 = CeilDiv(tx0, sx), try0 = CeilDiv(ty0, sy);
      const int64_t trx1 = CeilDiv(tx1, sx), try1 = CeilDiv(ty1, sy);
      if (!(y % (int64_t(comp_[c].dy) << rpy) == 0 || (y == ty0 && ((try0 << level) % (int64_t(1) << rpy)) != 0)))
        return false;
      if (!(x % (int64_t(comp_[c].dx) << rpx) == 0 || (x == tx0 && ((trx0 << level) % (int64_t(1) << rpx)) != 0)))
        return false;
      if (t.pw == 0 || t.ph == 0 || trx0 == trx1 || try0 == try1) return false;
      k = (CeilDiv(x, sx) >> t.pdx) - (trx0 >> t.pdx) + ((CeilDiv(y, sy) >> t.pdy) - (try0 >> t.pdy)) * t.pw;
      return true;
    };
    auto walk = [&](int64_t dx, int64_t dy, auto&& visit) {
      for (int64_t y = ty0; y < ty1 && !full(); y += dy - y % dy)
        for (int64_t x = tx0; x < tx1 && !full(); x += dx - x % dx) visit(x, y);
    };
    int64_t k = 0, dx = 0, dy = 0;
    if (p.order == 2) {  // RPCL
      step(0, comps_, dx, dy);
      if (dx == 0 || dy == 0) continue;
      for (uint32_t r = p.rs; r < p.re; ++r)
        walk(dx, dy, [&](int64_t x, int64_t y) {
          for (uint32_t c = p.cs; c < ce; ++c)
            if (at(c, r, x, y, k))
              for (uint32_t l = 0; l < lye && !full(); ++l) take(c, r, l, k);
        });
    } else if (p.order == 3) {  // PCRL
      step(0, comps_, dx, dy);
      if (dx == 0 || dy == 0) continue;
      walk(dx, dy, [&](int64_t x, int64_t y) {
        for (uint32_t c = p.cs; c < ce; ++c)
          for (uint32_t r = p.rs; r < std::min<uint32_t>(p.re, uint32_t(res_[c].size())); ++r)
            if (at(c, r, x, y, k))
              for (uint32_t l = 0; l < lye && !full(); ++l) take(c, r, l, k);
      });
    } else {  // CPRL
      for (uint32_t c = p.cs; c < ce; ++c) {
        step(c, c + 1, dx, dy);
        if (dx == 0 || dy == 0) break;
        walk(dx, dy, [&](int64_t x, int64_t y) {
          for (uint32_t r = p.rs; r < std::min<uint32_t>(p.re, uint32_t(res_[c].size())); ++r)
            if (at(c, r, x, y, k))
              for (uint32_t l = 0; l < lye && !full(); ++l) take(c, r, l, k);
        });
      }
    }
  }
  return out;
}

inline void TBuilder::PlanBlock(const TStyle& s, uint32_t c, int32_t mb, TBlock& b) {
  const uint32_t layers = s.layers;
  // The first layer that includes it: each in turn by the chance, drawn at
  // once (the layers before the first success).
  uint32_t first = layers;
  if (include_ >= 255) {
    first = 0;
  } else if (include_ > 0) {
    const double u = (double(rnd_.Next() >> 11) + 0.5) / double(uint64_t(1) << 53);
    const double skipped = std::floor(std::log(u) / std::log1p(-double(include_) / 255.0));
    first = skipped < double(layers) ? uint32_t(skipped) : layers;
  }
  b.first = first;
  switch (zeroMode_) {
    case 0: b.zero = 0; break;
    case 1: b.zero = uint32_t(std::max(mb - 1, 0)); break;
    case 2: b.zero = uint32_t(mb); break;
    case 3: b.zero = uint32_t(mb + 1); break;
    case 4: b.zero = rnd_.Below(uint32_t(mb) + 3); break;
    default: b.zero = rnd_.Below(201);
  }
  if (first >= layers) return;
  const bool ht = (s.coding[c].style & 0x40) != 0;
  const int32_t planes = std::max<int32_t>(mb + (s.roi[c] ? int32_t(s.roi[c]) : 0) - int32_t(b.zero), 0);
  const uint32_t full = planes > 0 ? uint32_t(3 * planes - 2) : 1;
  uint32_t total = 1;
  switch (passMode_) {
    case 0: total = 0; break;  // one an inclusion
    case 1: total = rnd_.Between(1, full); break;
    case 2: total = full; break;
    case 3: total = full + rnd_.Between(1, 3); break;
    case 4: total = 0; break;
    default: total = full + 3;
  }
  if (ht) total = rnd_.Chance(230) ? rnd_.Between(1, 3) : rnd_.Between(4, 6);
  // At most 64 contributions a code-block: the headers of thousands of layers stay short.
  for (uint32_t l = first, made = 0; l < layers && made < 64; ++l) {
    if (l > first && !rnd_.Chance(std::max<uint32_t>(include_, 1))) continue;
    ++made;
    uint32_t n = 1;
    if (!ht && passMode_ == 4) n = rnd_.Between(1, 164);
    if (!ht && passMode_ == 0) n = 1;
    if (total > 0 && (ht || passMode_ != 4)) {
      // Spread over the layers left, all of it in the last.
      n = l + 1 == layers || rnd_.Chance(100) ? total : rnd_.Between(1, total);
      n = std::min<uint32_t>(n, 164);
    }
    if (total > 0 && n == 0) break;
    b.passes.emplace_back(l, uint16_t(n));
    if (total > 0) {
      total -= std::min(total, n);
      if (total == 0) break;
    }
  }
}

inline void TBuilder::MakePrecinct(const TStyle& s, uint32_t c, uint32_t r, int64_t k, TPrecinct& p) {
  const TCoding& cod = s.coding[c];
  const TResolution& t = res_[c][r];
  const uint32_t levels = cod.levels;
  const int64_t tlx = FloorPow2(t.x0, t.pdx) << t.pdx, tly = FloorPow2(t.y0, t.pdy) << t.pdy;
  const int64_t gx0 = r == 0 ? tlx : CeilPow2(tlx, 1), gy0 = r == 0 ? tly : CeilPow2(tly, 1);
  const uint32_t gw = r == 0 ? t.pdx : t.pdx - 1, gh = r == 0 ? t.pdy : t.pdy - 1;
  const uint32_t bw = std::min(cod.xcb, gw), bh = std::min(cod.ycb, gh);
  for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
    const uint32_t level = levels - r;
    int64_t bx0, by0, bx1, by1;
    if (r == 0) {
      bx0 = CeilPow2(cx0_[c], level), by0 = CeilPow2(cy0_[c], level);
      bx1 = CeilPow2(cx1_[c], level), by1 = CeilPow2(cy1_[c], level);
    } else {
      const int64_t ox = band & 1, oy = band >> 1;
      bx0 = CeilPow2(cx0_[c] - (ox << level), level + 1), by0 = CeilPow2(cy0_[c] - (oy << level), level + 1);
      bx1 = CeilPow2(cx1_[c] - (ox << level), level + 1), by1 = CeilPow2(cy1_[c] - (oy << level), level + 1);
    }
    TBand b;
    if (bx1 > bx0 && by1 > by0) {
      const int64_t px0 = std::max(gx0 + (k % t.pw) * (int64_t(1) << gw), bx0);
      const int64_t px1 = std::min(gx0 + (k % t.pw + 1) * (int64_t(1) << gw), bx1);
      const int64_t py0 = std::max(gy0 + (k / t.pw) * (int64_t(1) << gh), by0);
      const int64_t py1 = std::min(gy0 + (k / t.pw + 1) * (int64_t(1) << gh), by1);
      b.nx = std::max<int64_t>(0, CeilPow2(px1, bw) - FloorPow2(px0, bw));
      b.ny = std::max<int64_t>(0, CeilPow2(py1, bh) - FloorPow2(py0, bh));
      // None where either is none; never so many in the pictures made here.
      if (b.nx <= 0 || b.ny <= 0 || b.nx * b.ny > 65536) b.nx = b.ny = 0;
    } else {
      b.nx = b.ny = -1;  // an empty band: a decoder passes over it
    }
    if (b.nx > 0 && b.ny > 0) {
      blocksPlanned_ += b.nx * b.ny;
      b.inclusion = TTagTree(b.nx, b.ny);
      b.zero = TTagTree(b.nx, b.ny);
      b.blocks.resize(size_t(b.nx * b.ny));
      const int32_t mb = s.quant[c].BitPlanes(r == 0 ? 0 : 3 * (r - 1) + band);
      for (int64_t i = 0; i < b.nx * b.ny; ++i) {
        TBlock& blk = b.blocks[size_t(i)];
        PlanBlock(s, c, mb, blk);
        b.inclusion.Set(i % b.nx, i / b.nx, blk.first);
        b.zero.Set(i % b.nx, i / b.nx, blk.zero);
        b.first = std::min(b.first, blk.first);
        for (const auto& [l, n] : blk.passes) {
          if (n == 0) continue;
          ++b.includedAt[l];
        }
      }
    }
    p.bands.push_back(std::move(b));
  }
}

inline void TBuilder::Data(std::vector<uint8_t>& body, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t v = 0;
    if (fill_ == 1) v = uint8_t(rnd_.Next());
    if (fill_ == 2) v = uint8_t(rnd_.Below(255));
    if (fill_ == 3) v = i % 2 == 0 ? 0xFF : 0x7F;
    body.push_back(v);
  }
}

inline bool TBuilder::Packet(const TStyle& s, const TPacketId& id, TPrecinct& p, std::vector<uint8_t>& header,
                             std::vector<uint8_t>& body) {
  const bool ht = (s.coding[id.c].style & 0x40) != 0;
  const uint8_t cstyle = s.coding[id.c].style;
  bool any = false;
  for (const TBand& b : p.bands) any = any || b.includedAt.count(id.l) != 0;
  // Past so many code-blocks gone through, the packets go out empty: a
  // precinct of thousands of code-blocks in thousands of layers stays quick to build.
  for (const TBand& b : p.bands) blockVisits_ += b.nx * b.ny;
  // A precinct left unplanned (past kMostBlocksPlanned) has no bands.
  const bool spent = written_ > budget_ || blockVisits_ > kMostBlockVisits || p.bands.empty();
  if (spent && any) p.dead = true;
  TBitWriter bits;
  if (p.dead || spent || (!any && !rnd_.Chance(empty80_))) {
    bits.Bit(0);
  } else {
    bits.Bit(1);
    ++out_.packets;
    for (TBand& b : p.bands) {
      // A band none of whose code-blocks was included yet, nor is now, codes
      // its inclusion tree's root alone: every other leaf stops there.
      if (b.nx > 0 && b.first > id.l) {
        b.inclusion.Encode(bits, 0, 0, id.l + 1);
        continue;
      }
      for (int64_t i = 0; b.nx > 0 && i < b.nx * b.ny; ++i) {
        TBlock& blk = b.blocks[size_t(i)];
        const uint32_t n = blk.first <= id.l ? blk.PassesIn(id.l) : 0;
        if (blk.first >= id.l) {
          b.inclusion.Encode(bits, i % b.nx, i / b.nx, id.l + 1);
          if (blk.first > id.l) continue;
          b.zero.Encode(bits, i % b.nx, i / b.nx, blk.zero + 1);
        } else {
          bits.Bit(n > 0);
          if (n == 0) continue;
        }
        ++out_.includedBlocks;
        if (n == 1)
          bits.Bit(0);
        else if (n == 2)
          bits.Bits(2, 2);
        else if (n <= 5)
          bits.Bits(0xC | (n - 3), 4);
        else if (n <= 36)
          bits.Bits(0x1E0 | (n - 6), 9);
        else
          bits.Bits(0xFF80 | (n - 37), 16);
        // The segments as OpenJPEG reads them (t2.c): a new one where the
        // last is full; of a high-throughput code-block the first holds one pass.
        auto most = [&](bool first) {
          if (cstyle & 4) return 1u;
          if (cstyle & 1) return first ? 10u : (blk.segs.back().most == 1 || blk.segs.back().most == 10) ? 2u : 1u;
          return 109u;
        };
        std::vector<std::pair<uint32_t, uint32_t>> segs;  // passes, length
        uint32_t dataMade = 0;                            // a code-block's contribution stays within 8 KB
        size_t segno = 0;
        if (blk.segs.empty()) {
          blk.segs.push_back({most(true), 0});
        } else {
          segno = blk.segs.size() - 1;
          if (blk.segs[segno].passes == blk.segs[segno].most) {
            blk.segs.push_back({most(false), 0});
            ++segno;
          }
        }
        for (int64_t left = n; left > 0;) {
          TBlock::TSeg& g = blk.segs[segno];
          const uint32_t take =
              ht ? (segno == 0 ? 1u : uint32_t(left)) : std::min<uint32_t>(g.most - g.passes, uint32_t(left));
          uint32_t length = 0;
          switch (lengthMode_) {
            case 1: length = rnd_.Below(5); break;
            case 2: length = rnd_.Below(65); break;
            case 3: length = rnd_.Below(2001); break;
          }
          // A code-block's contribution stays within 8 KB, a packet's within the budget.
          if (spent || dataMade + length > 8192 || int64_t(body.size() + length) > budget_) length = 0;
          dataMade += length;
          segs.push_back({take, length});
          g.passes += take;
          left -= take;
          if (left > 0) {
            blk.segs.push_back({most(false), 0});
            ++segno;
          }
        }
        uint32_t need = blk.lblock;
        for (const auto& [take, length] : segs) {
          const uint32_t bitsFor = uint32_t(std::bit_width(length)), log = uint32_t(std::bit_width(take)) - 1;
          need = std::max(need, bitsFor > log ? bitsFor - log : 0);
        }
        if (extraLblock_) need += rnd_.Below(extraLblock_ + 1);
        // Past 32 bits a length is refused; so far only now and then.
        if (need + uint32_t(std::bit_width(uint32_t(n))) > 33 && !rnd_.Chance(8)) need = std::max(blk.lblock, 26u);
        for (uint32_t i2 = blk.lblock; i2 < need; ++i2) bits.Bit(1);
        bits.Bit(0);
        blk.lblock = need;
        for (const auto& [take, length] : segs) {
          const int32_t width = int32_t(blk.lblock + std::bit_width(take) - 1);
          if (width > 32) continue;  // OpenJPEG refuses the header here
          bits.Bits(length, width);
          Data(body, length);
        }
      }
    }
  }
  header = bits.Finish();
  if (s.eph) header.insert(header.end(), {0xFF, 0x92});
  written_ += int64_t(header.size() + body.size());
  return written_ <= 2 * budget_;
}

// Fields (their offsets, in order) of 4 bytes are cut through now and then only.
inline std::vector<std::vector<uint8_t>> TBuilder::Split(const std::vector<uint8_t>& bytes,
                                                         const std::vector<size_t>& fields) {
  const uint32_t mode = in_.At(51) & 3;
  std::vector<std::vector<uint8_t>> pieces;
  for (size_t at = 0; at < bytes.size();) {
    size_t n = 65000;
    if (mode == 1) n = rnd_.Between(1, 16);
    if (mode == 2) n = rnd_.Between(1, 600);
    if (mode == 3) n = rnd_.Between(1, 65000);
    n = std::min(n, bytes.size() - at);
    const auto field = std::upper_bound(fields.begin(), fields.end(), at + n);
    if (field != fields.begin() && at + n < field[-1] + 4 && !rnd_.Chance(16))
      n = field[-1] > at ? field[-1] - at : std::min(field[-1] + 4, bytes.size()) - at;
    pieces.emplace_back(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + n));
    at += n;
  }
  return pieces;
}

// Pieces of packed headers numbered (Z) in their order, at most 256, and
// where each goes (in, by Z: a tile-part, in their order); as the recipe
// says, laid in another order (each tile-part keeping as many, so that the
// numbers run out of order across them) and one cut. They come back in the
// order they are to lie. OpenJPEG joins them by their numbers.
inline std::vector<std::pair<uint32_t, std::vector<uint8_t>>> TBuilder::Placed(
    std::vector<std::vector<uint8_t>>& pieces, std::vector<uint32_t>& in, bool cutOne) {
  if (pieces.size() > 256) pieces.resize(256), in.resize(256);
  std::vector<uint32_t> order(pieces.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if ((in_.At(51) & 4) && order.size() > 1) {
    for (size_t i = order.size(); i-- > 1;) std::swap(order[i], order[rnd_.Below(uint32_t(i + 1))]);
    std::vector<uint32_t> counts = in, moved(in.size());
    std::sort(counts.begin(), counts.end());
    for (size_t i = 0; i < order.size(); ++i) moved[order[i]] = counts[i];
    in = std::move(moved);
  }
  const uint32_t cut = in_.At(51) >> 4 & 3;
  const size_t victim = !cutOne || order.empty() ? order.size()
                        : cut == 1               ? order.size() - 1
                                                 : rnd_.Below(uint32_t(order.size()));
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
  for (size_t i = 0; i < order.size(); ++i) {
    std::vector<uint8_t> piece = std::move(pieces[order[i]]);
    if (i == victim) {
      if (cut == 3) continue;
      piece.resize(rnd_.Below(uint32_t(piece.size())));
    }
    out.emplace_back(order[i], std::move(piece));
  }
  return out;
}

inline TBuilt TBuilder::Build() {
  MainParameters();
  std::vector<uint8_t> mh;  // main header after SIZ
  std::vector<uint8_t> cs{0xFF, 0x4F};
  {
    std::vector<uint8_t> siz;
    Put16(siz, 0);
    Put32(siz, x1_), Put32(siz, y1_), Put32(siz, x0_), Put32(siz, y0_);
    Put32(siz, tdx_), Put32(siz, tdy_), Put32(siz, tx0_), Put32(siz, ty0_);
    Put16(siz, comps_);
    for (uint32_t c = 0; c < comps_; ++c) {
      siz.push_back(uint8_t((comp_[c].prec - 1) | (comp_[c].sgnd ? 0x80 : 0)));
      siz.push_back(uint8_t(comp_[c].dx));
      siz.push_back(uint8_t(comp_[c].dy));
    }
    Segment(cs, 0xFF51, siz);
  }
  Segment(mh, 0xFF52, Cod(main_, mainCod_));
  mh.insert(mh.end(), mainCoc_.begin(), mainCoc_.end());
  Segment(mh, 0xFF5C, Qcd(mainQcd_, -1));
  mh.insert(mh.end(), mainQcc_.begin(), mainQcc_.end());
  for (uint32_t c = 0; c < comps_; ++c)
    if (main_.roi[c]) Segment(mh, 0xFF5E, {uint8_t(c), 0, main_.roi[c]});
  if (!main_.pocs.empty()) Segment(mh, 0xFF5F, Poc(main_.pocs));

  const int64_t across = CeilDiv(int64_t(x1_) - tx0_, tdx_), down = CeilDiv(int64_t(y1_) - ty0_, tdy_);
  const int64_t tiles = across * down;
  const uint32_t partsEach = 1 + (in_.At(33) & 3);
  const uint8_t own = in_.At(34);
  const uint32_t cut = in_.At(51) >> 4 & 3, mixed = in_.At(51) >> 6;
  struct TPart {
    int64_t tile;
    uint32_t index, count;
    std::vector<uint8_t> header, packed, data;
  };
  std::vector<std::vector<TPart>> byTile;
  for (int64_t t = 0; t < tiles; ++t) {
    const int64_t p = t % across, q = t / across;
    const int64_t ax0 = std::max<int64_t>(tx0_ + p * tdx_, x0_), ay0 = std::max<int64_t>(ty0_ + q * tdy_, y0_);
    const int64_t ax1 = std::min<int64_t>(tx0_ + (p + 1) * tdx_, x1_),
                  ay1 = std::min<int64_t>(ty0_ + (q + 1) * tdy_, y1_);
    TStyle s = main_;
    // The tile's own coding segments, by the tile-part they go in: in the
    // order they are made, which is the order OpenJPEG applies them in.
    std::vector<std::vector<uint8_t>> th(partsEach);
    const uint32_t where = in_.At(50) & 3;
    uint32_t at = 0;
    auto place = [&](uint32_t marker, const std::vector<uint8_t>& body) {
      if (where == 1 || where == 3) at = rnd_.Between(at, partsEach - 1);
      if (where == 2) at = partsEach - 1;
      Segment(th[at], marker, body);
    };
    const uint32_t which = own >> 6;
    const bool mine = (own & 63) && (which == 0 || (which == 1 && t == 0) || (which == 2 && t == tiles - 1) ||
                                     (which == 3 && t % 2 == 0));
    if (mine) {
      if (own & 1) {
        TCoding c = RandomCoding(main_.coding[0]);
        s.order = uint8_t(rnd_.Below(5));
        s.layers = rnd_.Between(1, std::max<uint32_t>(2 * main_.layers, 2)) & 0xFFFF;
        for (uint32_t k = 0; k < comps_; ++k) s.coding[k] = c;
        place(0xFF52, Cod(s, c));
      }
      if (own & 2) {
        const uint32_t k = rnd_.Below(comps_);
        s.coding[k] = RandomCoding(s.coding[k]);
        place(0xFF53, Coc(k, s.coding[k]));
      }
      if (own & 4) {
        TQuant q2 = MakeQuant(uint8_t(rnd_.Below(256)), 7, rnd_.Below(32), rnd_.Below(3), false);
        // Read into the first component's record, which every other then copies.
        q2.Over(s.quant[0].exponents);
        for (uint32_t k = 0; k < comps_; ++k) s.quant[k] = q2;
        place(0xFF5C, Qcd(q2, -1));
      }
      if (own & 8) {
        const uint32_t k = rnd_.Below(comps_);
        const std::array<uint8_t, 97> before = s.quant[k].exponents;
        s.quant[k] = MakeQuant(uint8_t(rnd_.Below(256)), 7, rnd_.Below(32), rnd_.Below(3), false);
        s.quant[k].Over(before);
        place(0xFF5D, Qcd(s.quant[k], int32_t(k)));
      }
      if (own & 16) {
        const uint32_t k = rnd_.Below(comps_);
        s.roi[k] = uint8_t(!(s.coding[k].style & 0x40) || rnd_.Chance(16) ? rnd_.Below(40) : 0);
        place(0xFF5E, {uint8_t(k), 0, s.roi[k]});
      }
      // A POC in each tile-part, each entry in another order than the one
      // before: OpenJPEG adds them up (no other segment touches them) and
      // walks them all once the tile's tile-parts are read.
      if ((own & 32) && (in_.At(50) & 4)) {
        for (uint32_t i = 0; i < partsEach; ++i) {
          std::vector<TPoc> more = RandomPocs(1 + ((in_.At(32) >> 2) & 3), s);
          for (TPoc& poc : more) {
            poc.order = uint8_t(((s.pocs.empty() ? s.order : s.pocs.back().order) + 1 + rnd_.Below(4)) % 5);
            s.pocs.push_back(poc);
          }
          Segment(th[i], 0xFF5F, Poc(more));
        }
      } else if (own & 32) {
        const std::vector<TPoc> more = RandomPocs(1 + ((in_.At(32) >> 2) & 3), s);
        s.pocs.insert(s.pocs.end(), more.begin(), more.end());
        place(0xFF5F, Poc(more));
      }
    }
    Geometry(s, ax0, ay0, ax1, ay1);
    // Past the budget, or past so many packets, a tile has none: the run
    // stays short. With EPH OpenJPEG reads none past the tile's data but
    // fails on the marker missing: past the budget the packets go out empty.
    const int64_t limit = written_ > 2 * budget_ && !s.eph ? 0 : std::max<int64_t>(kMostPackets - headersMade_, 0);
    const std::vector<TPacketId> written = Order(s, ax0, ay0, ax1, ay1, (flags_ & 32) != 0, limit);
    std::map<std::array<int64_t, 3>, TPrecinct> precincts;
    std::vector<std::vector<uint8_t>> headers, bodies;
    for (const TPacketId& id : written) {
      TPrecinct& pr = precincts[{id.c, id.r, id.k}];
      // Past so many code-blocks planned, a precinct is not: the builder's
      // memory stays within a few hundred MB.
      if (pr.bands.empty() && blocksPlanned_ < kMostBlocksPlanned) MakePrecinct(s, id.c, id.r, id.k, pr);
      std::vector<uint8_t> h, b;
      const bool more = Packet(s, id, pr, h, b);
      if (s.sop) {
        std::vector<uint8_t> sop{0xFF, 0x91, 0, 4};
        Put16(sop, uint32_t(headers.size() & 0xFFFF));
        b.insert(b.begin(), sop.begin(), sop.end());
      }
      headers.push_back(std::move(h));
      bodies.push_back(std::move(b));
      ++headersMade_;
      if (!more && !s.eph) break;
    }
    byTile.emplace_back();
    const size_t n = headers.size();
    const bool packed = (flags_ & 8) || ((flags_ & 16) && (mixed != 1 || rnd_.Chance(128)));
    for (uint32_t i = 0; i < partsEach; ++i) {
      TPart part{t, i, (in_.At(33) & 8) ? 0 : partsEach, std::move(th[i]), {}, {}};
      for (size_t j = n * i / partsEach; j < n * (i + 1) / partsEach; ++j) {
        if (packed) {
          // SOP stays in the tile data; the header, with its EPH, goes out.
          part.packed.insert(part.packed.end(), headers[j].begin(), headers[j].end());
          part.data.insert(part.data.end(), bodies[j].begin(), bodies[j].end());
        } else {
          const size_t sop = s.sop ? 6 : 0;
          part.data.insert(part.data.end(), bodies[j].begin(), bodies[j].begin() + ptrdiff_t(sop));
          part.data.insert(part.data.end(), headers[j].begin(), headers[j].end());
          part.data.insert(part.data.end(), bodies[j].begin() + ptrdiff_t(sop), bodies[j].end());
        }
      }
      byTile.back().push_back(std::move(part));
    }
  }
  std::vector<TPart*> parts;
  if (in_.At(33) & 4) {
    for (uint32_t i = 0; i < partsEach; ++i)
      for (auto& t : byTile) parts.push_back(&t[i]);
  } else {
    for (auto& t : byTile)
      for (auto& part : t) parts.push_back(&part);
  }
  // Packed headers: all in the main header (PPM), else in each tile-part (PPT).
  // OpenJPEG joins the PPM segments' headers, less their Nppm, and reads
  // them in the order it decodes the tiles, each as its tile-parts are all
  // there, whatever tile-part each Nppm gave them to: so they go in by
  // tile, cut by each tile-part's Nppm in the stream's order (the same
  // when tile-parts are not interleaved).
  if (flags_ & 8) {
    std::vector<uint8_t> byTileOrder, all;
    for (auto& t : byTile)
      for (TPart& part : t) byTileOrder.insert(byTileOrder.end(), part.packed.begin(), part.packed.end());
    size_t taken = 0;
    std::vector<size_t> lengths;  // where each Nppm lies
    for (TPart* part : parts) {
      lengths.push_back(all.size());
      Put32(all, uint32_t(part->packed.size()));
      all.insert(all.end(), byTileOrder.begin() + ptrdiff_t(taken),
                 byTileOrder.begin() + ptrdiff_t(taken + part->packed.size()));
      taken += part->packed.size();
      part->packed.clear();
    }
    std::vector<std::vector<uint8_t>> pieces = Split(all, lengths);
    if (pieces.empty()) pieces.emplace_back();
    std::vector<uint32_t> none(pieces.size(), 0);
    for (const auto& [z, piece] : Placed(pieces, none, cut != 0)) {
      std::vector<uint8_t> body{uint8_t(z)};
      body.insert(body.end(), piece.begin(), piece.end());
      Segment(mh, 0xFF60, body);
    }
    // OpenJPEG refuses a PPT where the main header has a PPM.
    if (mixed == 3 && !parts.empty()) {
      std::vector<uint8_t>& h = parts[rnd_.Below(uint32_t(parts.size()))]->header;
      h.insert(h.end(), {0xFF, 0x61, 0, 4, 0, 0});
    }
  } else {
    // A tile's PPT segments, numbered across its tile-parts, in the
    // tile-parts its packets lie in or (mixed) in others drawn in order.
    for (auto& t : byTile) {
      std::vector<std::vector<uint8_t>> pieces;
      std::vector<uint32_t> in;
      uint32_t drawn = 0;
      for (TPart& part : t) {
        for (auto& piece : Split(part.packed)) {
          pieces.push_back(std::move(piece));
          in.push_back(mixed == 2 ? drawn = rnd_.Between(drawn, partsEach - 1) : part.index);
        }
        part.packed.clear();
      }
      for (const auto& [z, piece] : Placed(pieces, in, cut != 0 && (cut != 2 || rnd_.Chance(64)))) {
        std::vector<uint8_t> body{uint8_t(z)};
        body.insert(body.end(), piece.begin(), piece.end());
        Segment(t[in[z]].packed, 0xFF61, body);
      }
    }
  }
  cs.insert(cs.end(), mh.begin(), mh.end());
  const uint32_t last = in_.At(33) >> 4 & 7;
  const bool cutHeader = (in_.At(50) & 8) != 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    TPart& part = *parts[i];
    std::vector<uint8_t> h = part.header;
    h.insert(h.end(), part.packed.begin(), part.packed.end());  // the PPT segments
    const bool final = i + 1 == parts.size();
    uint32_t psot = uint32_t(12 + h.size() + 2 + part.data.size());
    if (final && last == 2) psot = 0;
    if (final && last == 1) psot += 1 + rnd_.Below(5000);
    const int64_t tile = final && last == 4 ? rnd_.Below(uint32_t(tiles)) : part.tile;
    cs.insert(cs.end(), {0xFF, 0x90, 0, 10});
    Put16(cs, uint32_t(tile));
    Put32(cs, psot);
    cs.push_back(uint8_t(part.index));
    cs.push_back(uint8_t(part.count));
    if (final && cutHeader) {
      cs.insert(cs.end(), h.begin(), h.begin() + ptrdiff_t(rnd_.Below(uint32_t(h.size() + 1))));
      break;
    }
    cs.insert(cs.end(), h.begin(), h.end());
    cs.insert(cs.end(), {0xFF, 0x93});
    size_t keep = part.data.size();
    if (final && (last == 1 || last == 3)) keep = rnd_.Below(uint32_t(keep + 1));
    cs.insert(cs.end(), part.data.begin(), part.data.begin() + ptrdiff_t(keep));
  }
  if (!(last == 1 || last == 3 || cutHeader)) cs.insert(cs.end(), {0xFF, 0xD9});

  for (uint32_t c = 0; c < comps_; ++c) {
    out_.samples += (CeilDiv(x1_, comp_[c].dx) - CeilDiv(x0_, comp_[c].dx)) *
                    (CeilDiv(y1_, comp_[c].dy) - CeilDiv(y0_, comp_[c].dy));
  }
  out_.pixels = int64_t(x1_ - x0_) * (y1_ - y0_);
  static const char* const kOrders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
  std::string steps;
  for (uint32_t c = 0; c < comps_; ++c)
    steps += (c ? "," : "") + std::to_string(comp_[c].dx) + "x" + std::to_string(comp_[c].dy);
  out_.shape = std::to_string(x1_ - x0_) + "x" + std::to_string(y1_ - y0_) + " at " + std::to_string(x0_) + "," +
               std::to_string(y0_) + ", steps " + steps + ", " + std::to_string(tiles) + " tiles of " +
               std::to_string(tdx_) + "x" + std::to_string(tdy_) + ", " + kOrders[main_.order] + ", " +
               std::to_string(main_.layers) + " layers, " + std::to_string(main_.coding[0].levels) +
               " levels, code-blocks 2^" + std::to_string(main_.coding[0].xcb) + "x2^" +
               std::to_string(main_.coding[0].ycb) + " style " + std::to_string(main_.coding[0].style) + ", " +
               std::to_string(out_.packets) + " packets, " + std::to_string(out_.includedBlocks) + " inclusions";

  if (!(flags_ & 1)) {
    out_.bytes = std::move(cs);
    return std::move(out_);
  }
  // A JP2: signature, file type, header (image header, colour) and the code stream.
  out_.jp2 = true;
  std::vector<uint8_t>& o = out_.bytes;
  o = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  o.insert(o.end(), {0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
  Put32(o, 8 + 22 + 15);
  o.insert(o.end(), {'j', 'p', '2', 'h', 0, 0, 0, 22, 'i', 'h', 'd', 'r'});
  Put32(o, y1_ - y0_);
  Put32(o, x1_ - x0_);
  Put16(o, comps_);
  o.insert(o.end(), {uint8_t(comp_[0].prec - 1), 7, 0, 0});
  o.insert(o.end(), {0, 0, 0, 15, 'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, uint8_t(comps_ >= 3 ? 16 : 17)});
  Put32(o, uint32_t(8 + cs.size()));
  o.insert(o.end(), {'j', 'p', '2', 'c'});
  o.insert(o.end(), cs.begin(), cs.end());
  return std::move(out_);
}

}  // namespace detail

inline TBuilt BuildStream(const uint8_t* recipe, size_t size) { return detail::TBuilder(recipe, size).Build(); }

}  // namespace j2000cost

// The JPEG 2000 code stream as a decoder walks it (ISO/IEC 15444-1 annexes
// A and B, and I for the JP2 boxes): the boxes up to the code stream, the
// main header's marker segments, the tile-parts, and what the coding
// segments (COD, COC, QCD, QCC, RGN, POC) say of a tile's packets and
// code-blocks. Read through a bounded reader at offsets from the stream's
// origin; nothing here decodes.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/ieboundedreader.h"
#include "platform/gdi/imagegate.h"

namespace iej2000 {

// Tile indexes have 16 bits.
constexpr int64_t kMaxTiles = 65535;
// A tile-part's SOT segment (12 bytes) and SOD marker (2).
constexpr int64_t kTilePartBytes = 14;
// A code-block's time when a tile's decoding starts, in samples' worth: a
// code-block, or a precinct, takes about as
// long as 64 samples of the picture (3 to 5 us against 50 ns a sample); one
// smaller than 16 x 16 half as long again. A flat picture of 4096 x 4096
// (OpenJPEG 2.5) took 1.06 times what 64 a code-block makes of it in
// code-blocks of 16 x 16, 1.17 in 8 x 8 and 1.38 in 4 x 4; 96 covers the
// last two.
constexpr int64_t kCodeBlockWork = 64;
constexpr int64_t kSmallCodeBlockWork = 96;

inline uint32_t BE32(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
// Of two counts that are not negative.
inline int64_t SaturatingSum(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// Where OpenJPEG's packet iterator reads a component's resolution level in
// the position-led orders (B.12.1.3 to B.12.1.5 as OpenJPEG 2.5 walks them).
// It walks the tile's positions at a step D, the smallest precinct step of
// all components and levels (of the component's own in CPRL), from the
// tile's corner to each next multiple of D, on 32 bits; at each it reads a
// level where the position is a multiple of the level's own step S (its
// precinct on the reference grid), or lies in the tile's first row or
// column where that does not start on a precinct's edge. So along each axis
// a level is read at the multiples of lcm(D, S) past the corner, and at the
// corner where its condition holds. Its arithmetic is OpenJPEG's, and so
// are the levels it leaves out.
struct TJ2000PositionAxis {
  uint64_t origin = 0, first = 0, step = 0, count = 0;
  bool corner = false;
  uint64_t At(uint64_t i) const { return corner ? (i == 0 ? origin : first + (i - 1) * step) : first + i * step; }
};
// The walk's step along x (or y) over the levels of a component, 0 for none
// that fits 32 bits.
inline uint64_t WalkStep(uint32_t d, uint32_t levels, const uint8_t* pp) {
  uint64_t step = 0;
  for (uint32_t r = 0; r < levels; ++r) {
    const uint32_t shift = pp[r] + levels - 1 - r;
    if (shift < 32 && uint64_t(d) << shift <= UINT32_MAX)
      step = step == 0 ? uint64_t(d) << shift : std::min(step, uint64_t(d) << shift);
  }
  return step;
}
// The positions along one axis from t0 to t1 where a level of step d on the
// component (dx or dy), levelno levels below the top and precincts of 2^pp
// is read in a walk of step walk. False where OpenJPEG never reads it.
inline bool PositionAxis(uint64_t t0, uint64_t t1, uint64_t walk, uint32_t d, uint32_t levelno, uint32_t pp,
                         TJ2000PositionAxis& a) {
  const uint64_t unit = uint64_t(d) << levelno;
  const uint32_t own = pp + levelno;
  if (levelno >= 32 || unit > INT32_MAX || own >= 31 || uint64_t(d) << own > UINT32_MAX || walk == 0) return false;
  const uint32_t start = uint32_t((t0 + unit - 1) / unit), end = uint32_t((t1 + unit - 1) / unit);
  if (start == end) return false;
  a.origin = t0;
  a.corner = t0 % (uint64_t(d) << own) == 0 || uint32_t(start << levelno) % (1u << own) != 0;
  a.step = std::lcm(walk, uint64_t(d) << own);
  a.first = (t0 / a.step + 1) * a.step;
  a.count = (a.corner ? 1 : 0) + (a.first < t1 ? (t1 - 1 - a.first) / a.step + 1 : 0);
  return a.count > 0;
}

// What one tile makes OpenJPEG set up and work through when its decoding
// starts: code-blocks and precincts of every band, packets of every layer,
// the packet iterator's record of which packets were read (2 bytes for
// every layer + 1, resolution level, component and precinct of the largest
// precinct grid), and the steps of its walk; blockWork is the code-blocks'
// work in samples' worth, by their size.
struct TJ2000TileCost {
  int64_t samples = 0, codeBlocks = 0, precincts = 0, packets = 0, iteratorBytes = 0, walk = 0, blockWork = 0;
  // Of the packets, those OpenJPEG's iterator reads at least: in the
  // position-led orders it leaves out the precincts its walk never reaches.
  int64_t packetsRead = 0;
  bool endless = false;  // a position-led walk of OpenJPEG's would not end
};

// What the main header, and a tile's own COD, COC and POC segments, say of the
// packets and the code-blocks (ISO/IEC 15444-1 A.5.1, A.6.1, A.6.2, B.5 to
// B.7): the grids of the image and the tiles, and per component the
// resolution levels, the code-block size and the precinct sizes (2^15 where
// none are given); the progression order, and its changes (POC), which
// each tile adds to the main header's. A COD sets every component and a COC
// one, in the order they come, as OpenJPEG takes them.
struct TJ2000PacketLayout {
  struct TComp {
    uint32_t dx = 1, dy = 1, levels = 0, xcb = 6, ycb = 6;
    uint8_t style = 0;  // the code-block style (SPcod's fourth byte)
    uint8_t ppx[33], ppy[33];
    // The quantisation as OpenJPEG keeps it (A.6.4, A.6.5, E.1): guard
    // bits, and the exponent of each band (LL, then HL, LH, HH of each level
    // up), 0 where no segment gave one, as OpenJPEG's records start. A band
    // no segment reached keeps what an earlier one left.
    uint8_t guard = 0;
    uint8_t exponents[97] = {};
    // The region of interest's shift (SPrgn), which lifts every code-block's bit-planes.
    uint8_t roiShift = 0;
    // Mb of band b of resolution level r (E-2): guard bits and exponent less
    // one; -1 where both are 0.
    int32_t BitPlanes(uint32_t r, uint32_t b) const {
      const uint32_t i = r == 0 ? 0 : 3 * (r - 1) + b;
      return i < 97 ? int32_t(exponents[i]) + guard - 1 : int32_t(guard) + 30;
    }
    // Sqcd or Sqcc and what follows, as OpenJPEG reads them: as many bands
    // as the segment holds, one byte each without quantisation and two
    // otherwise; scalar derived, the first band's exponent less one a level
    // for every band past it, at least 0.
    void Quantisation(const uint8_t* b, size_t size) {
      if (size < 1) return;
      guard = b[0] >> 5;
      const uint32_t style = b[0] & 0x1F;
      const size_t bands = style == 1 ? 1 : style == 0 ? size - 1 : (size - 1) / 2;
      for (size_t i = 0; i < std::min<size_t>(bands, 97); ++i)
        exponents[i] = style == 0 ? b[1 + i] >> 3 : (1 + 2 * i < size ? b[1 + 2 * i] >> 3 : 0);
      if (style == 1)
        for (uint32_t i = 1; i < 97; ++i)
          exponents[i] = uint8_t(std::max<int32_t>(exponents[0] - int32_t(i - 1) / 3, 0));
    }
    void TakeQuantisation(const TComp& from) {
      guard = from.guard;
      std::copy(std::begin(from.exponents), std::end(from.exponents), exponents);
    }
  };
  // One pass of the packet iterator: resolution levels rs to re - 1,
  // components cs to ce - 1 and layers below lye, in the order. OpenJPEG
  // cuts CEpoc to the components and LYEpoc to the layers its COD had given
  // when it read the POC (none before a COD), and reads no component for a
  // CEpoc of 0; a pass of an order past CPRL reads nothing.
  struct TPass {
    uint32_t rs = 0, cs = 0, lye = 0, re = 0, ce = 0;
    uint8_t order = 0;
  };
  enum : uint8_t { kLRCP, kRLCP, kRPCL, kPCRL, kCPRL };
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, tx0 = 0, ty0 = 0, tdx = 0, tdy = 0, layers = 1;
  uint32_t comps = 0;
  uint8_t order = kLRCP;
  TComp comp[4];
  std::vector<TPass> changes;
  bool siz = false, cod = false, packedHeaders = false;
  bool sop = false, eph = false;  // packets start with SOP segments, headers end with EPH markers

  // The SPcod or SPcoc fields at b: levels, code-block sizes, style, transform, precincts.
  static bool Coding(const uint8_t* b, size_t size, bool precincts, TComp& c) {
    if (size < 5 || b[0] > 32) return false;
    c.levels = uint32_t(b[0]) + 1;
    c.xcb = std::min<uint32_t>(b[1], 8) + 2;
    c.ycb = std::min<uint32_t>(b[2], 8) + 2;
    c.style = b[3];
    if (precincts && size < 5 + c.levels) return false;
    for (uint32_t r = 0; r < c.levels; ++r) {
      c.ppx[r] = precincts ? b[5 + r] & 0x0F : 15;
      c.ppy[r] = precincts ? b[5 + r] >> 4 : 15;
    }
    return true;
  }
  // The SIZ segment's body: empty when read, else what is wrong with it.
  std::string Siz(const std::vector<uint8_t>& v) {
    const uint8_t* b = v.data();
    if (v.size() < 36) return "a SIZ segment of " + std::to_string(v.size() + 2) + " bytes";
    x1 = BE32(b + 2), y1 = BE32(b + 6), x0 = BE32(b + 10), y0 = BE32(b + 14);
    tdx = BE32(b + 18), tdy = BE32(b + 22), tx0 = BE32(b + 26), ty0 = BE32(b + 30);
    comps = uint32_t(b[34]) << 8 | b[35];
    if (comps == 0 || comps > 4) return std::to_string(comps) + " components; 1 to 4 are read";
    if (v.size() < 36 + 3 * size_t(comps)) return "a SIZ segment too short for its components";
    for (uint32_t c = 0; c < comps; ++c) {
      comp[c].dx = b[37 + 3 * c];
      comp[c].dy = b[38 + 3 * c];
      if (comp[c].dx == 0 || comp[c].dy == 0) return "component step 0";
    }
    if (x1 <= x0 || y1 <= y0) return "no image area";
    // The tile grid must start at or before the image and its first tile reach into it (B.3).
    if (tdx == 0 || tdy == 0 || tx0 > x0 || ty0 > y0 || int64_t(tx0) + tdx <= x0 || int64_t(ty0) + tdy <= y0)
      return "a tile grid that does not cover the image";
    siz = true;
    return {};
  }
  int64_t TilesAcross() const { return CeilDiv(int64_t(x1) - tx0, tdx); }
  int64_t TilesDown() const { return CeilDiv(int64_t(y1) - ty0, tdy); }
  // Tile p, q of the grid as far as it covers the image, on the reference grid.
  struct TArea {
    int64_t x0, y0, x1, y1;
  };
  TArea Area(int64_t p, int64_t q) const {
    return {std::max<int64_t>(tx0 + p * tdx, x0), std::max<int64_t>(ty0 + q * tdy, y0),
            std::min<int64_t>(tx0 + (p + 1) * tdx, x1), std::min<int64_t>(ty0 + (q + 1) * tdy, y1)};
  }
  // Tile-components that hold at least one sample: every such pair has a
  // packet of its own in each tile, however its tile codes it. Rows and
  // columns of tiles count apart, so a grid of 65535 tiles takes no longer
  // than its sides.
  int64_t CoveredTileComponents() const {
    int64_t covered = 0;
    for (uint32_t k = 0; k < comps; ++k) {
      auto spans = [](int64_t count, int64_t t0, int64_t size, int64_t i0, int64_t i1, int64_t step) {
        int64_t n = 0;
        for (int64_t p = 0; p < count; ++p) {
          const int64_t a0 = std::max(t0 + p * size, i0), a1 = std::min(t0 + (p + 1) * size, i1);
          n += CeilDiv(a1, step) > CeilDiv(a0, step) ? 1 : 0;
        }
        return n;
      };
      covered += spans(TilesAcross(), tx0, tdx, x0, x1, comp[k].dx) * spans(TilesDown(), ty0, tdy, y0, y1, comp[k].dy);
    }
    return covered;
  }
  // The segments that say how packets and code-blocks are coded: COD, COC,
  // QCD, QCC, RGN, POC.
  static bool CodingMarker(uint8_t marker) {
    return marker == 0x52 || marker == 0x53 || (marker >= 0x5C && marker <= 0x5F);
  }
  bool Segment(uint8_t marker, const std::vector<uint8_t>& v) {
    const uint8_t* b = v.data();
    switch (marker) {
      case 0x51: return Siz(v).empty();
      case 0x52: {  // COD
        if (v.size() < 5) return false;
        order = b[1];
        layers = uint32_t(b[2]) << 8 | b[3];
        sop = (b[0] & 2) != 0;
        eph = (b[0] & 4) != 0;
        TComp all;
        if (!Coding(b + 5, v.size() - 5, b[0] & 1, all)) return false;
        for (TComp& c : comp) {
          std::copy(all.ppx, all.ppx + all.levels, c.ppx);
          std::copy(all.ppy, all.ppy + all.levels, c.ppy);
          c.levels = all.levels;
          c.xcb = all.xcb;
          c.ycb = all.ycb;
          c.style = all.style;
        }
        return cod = true;
      }
      case 0x53:  // COC: Ccoc has 8 bits below 257 components
        if (v.size() < 2 || !siz || b[0] >= comps) return false;
        return Coding(b + 2, v.size() - 2, b[1] & 1, comp[b[0]]);
      case 0x5C:  // QCD: read into the first component, then copied to all
        comp[0].Quantisation(b, v.size());
        for (TComp& c : comp) c.TakeQuantisation(comp[0]);
        return true;
      case 0x5D:  // QCC: Cqcc has 8 bits below 257 components
        // One for a component the image lacks quantises nothing.
        if (v.size() >= 2 && siz && b[0] < comps) comp[b[0]].Quantisation(b + 1, v.size() - 1);
        return true;
      case 0x5E:  // RGN: Crgn, Srgn, SPrgn
        if (v.size() == 3 && siz && b[0] < comps) comp[b[0]].roiShift = b[2];
        return true;
      case 0x5F:  // POC: 7 bytes an entry below 257 components; OpenJPEG reads 31 at most
        for (size_t i = 0; i + 7 <= v.size() && changes.size() < 32; i += 7)
          changes.push_back({b[i], b[i + 1], std::min<uint32_t>(uint32_t(b[i + 2]) << 8 | b[i + 3], cod ? layers : 0),
                             b[i + 4], std::min<uint32_t>(b[i + 5], comps), b[i + 6]});
        return true;
      case 0x60: packedHeaders = true; return true;  // PPM
      default: return true;
    }
  }
  // Whether the passes reach every resolution level of every component. Of
  // a tile whose progression order changes leave a level out, OpenJPEG's
  // tile call gives the samples of the highest level it read only, packed.
  bool EveryResolution() const {
    for (uint32_t k = 0; k < comps && !changes.empty(); ++k)
      for (uint32_t r = 0; r < comp[k].levels; ++r)
        if (std::none_of(changes.begin(), changes.end(), [&](const TPass& p) {
              return p.rs <= r && r < p.re && p.cs <= k && k < p.ce && p.lye > 0 && p.order <= kCPRL;
            }))
          return false;
    return true;
  }
  // What tile p, q of the grid holds, component by component, resolution
  // level by level and band by band.
  TJ2000TileCost Tile(int64_t p, int64_t q) const {
    TJ2000TileCost t;
    const TArea a = Area(p, q);
    const int64_t ax0 = a.x0, ay0 = a.y0, ax1 = a.x1, ay1 = a.y1;
    int64_t mostPrecincts = 0, mostLevels = 0;
    // Precinct grids of each component and level, and the smallest precinct
    // steps on the reference grid, of each component and of all.
    int64_t grids[4][33] = {}, widths[4][33] = {}, heights[4][33] = {};
    int64_t stepX[4], stepY[4], allX = INT64_MAX, allY = INT64_MAX;
    for (uint32_t k = 0; k < comps; ++k) {
      const TComp& c = comp[k];
      const int64_t cx0 = CeilDiv(ax0, c.dx), cx1 = CeilDiv(ax1, c.dx);
      const int64_t cy0 = CeilDiv(ay0, c.dy), cy1 = CeilDiv(ay1, c.dy);
      t.samples = SaturatingSum(t.samples, win::SaturatingProduct(cx1 - cx0, cy1 - cy0));
      mostLevels = std::max<int64_t>(mostLevels, c.levels);
      stepX[k] = stepY[k] = INT64_MAX;
      for (uint32_t r = 0; r < c.levels; ++r) {
        // An empty level's step counts too; at most 255 << 47.
        stepX[k] = std::min(stepX[k], int64_t(c.dx) << (c.ppx[r] + c.levels - 1 - r));
        stepY[k] = std::min(stepY[k], int64_t(c.dy) << (c.ppy[r] + c.levels - 1 - r));
        const int64_t scale = int64_t(1) << (c.levels - 1 - r);
        const int64_t rx0 = CeilDiv(cx0, scale), rx1 = CeilDiv(cx1, scale);
        const int64_t ry0 = CeilDiv(cy0, scale), ry1 = CeilDiv(cy1, scale);
        if (rx1 <= rx0 || ry1 <= ry0) continue;
        const int64_t pw = CeilDiv(rx1, int64_t(1) << c.ppx[r]) - (rx0 >> c.ppx[r]);
        const int64_t ph = CeilDiv(ry1, int64_t(1) << c.ppy[r]) - (ry0 >> c.ppy[r]);
        const int64_t precincts = win::SaturatingProduct(pw, ph);
        grids[k][r] = precincts;
        widths[k][r] = pw, heights[k][r] = ph;
        mostPrecincts = std::max(mostPrecincts, precincts);
        t.packets = SaturatingSum(t.packets, win::SaturatingProduct(precincts, layers));
        // A code-block lies within a precinct, which is half as wide in a
        // band past the lowest resolution level.
        const uint32_t cbx = std::min<uint32_t>(c.xcb, r == 0 ? c.ppx[r] : std::max(c.ppx[r], uint8_t(1)) - 1u);
        const uint32_t cby = std::min<uint32_t>(c.ycb, r == 0 ? c.ppy[r] : std::max(c.ppy[r], uint8_t(1)) - 1u);
        // The bands: LL of the lowest level, else HL, LH and HH of the
        // decomposition level below (B-15).
        const uint32_t level = r == 0 ? c.levels - 1 : c.levels - r;
        for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
          auto side = [&](int64_t from, int64_t to, uint32_t odd, uint32_t size) {
            const int64_t shift = level == 0 ? 0 : (int64_t(odd) << (level - 1));
            const int64_t b0 = CeilDiv(std::max<int64_t>(from - shift, 0), int64_t(1) << level);
            const int64_t b1 = CeilDiv(std::max<int64_t>(to - shift, 0), int64_t(1) << level);
            return b1 > b0 ? CeilDiv(b1, int64_t(1) << size) - (b0 >> size) : 0;
          };
          const int64_t blocks = win::SaturatingProduct(side(cx0, cx1, band & 1, cbx), side(cy0, cy1, band >> 1, cby));
          t.codeBlocks = SaturatingSum(t.codeBlocks, blocks);
          t.blockWork = SaturatingSum(
              t.blockWork, win::SaturatingProduct(blocks, cbx + cby < 8 ? kSmallCodeBlockWork : kCodeBlockWork));
          t.precincts = SaturatingSum(t.precincts, precincts);
        }
      }
      allX = std::min(allX, stepX[k]);
      allY = std::min(allY, stepY[k]);
    }
    t.iteratorBytes =
        win::SaturatingProduct(win::SaturatingProduct(int64_t(layers) + 1, mostLevels * comps * 2), mostPrecincts);
    // The positions a walk visits: from the tile's first, each next multiple
    // of the step, on 32 bits. Where the multiple after the tile's last
    // position is past them, OpenJPEG's walk starts again from the wrapped
    // value and never ends.
    auto positions = [&](int64_t sx, int64_t sy) {
      if (CeilDiv(ax1, sx) * sx > int64_t(UINT32_MAX) || CeilDiv(ay1, sy) * sy > int64_t(UINT32_MAX)) t.endless = true;
      return win::SaturatingProduct((ax1 - 1) / sx - ax0 / sx + 1, (ay1 - 1) / sy - ay0 / sy + 1);
    };
    const std::vector<TPass> whole = {{0, 0, layers, uint32_t(mostLevels), comps, order}};
    // A pass for each change, or for the stream's order without one, walks
    // as OpenJPEG 2.5 does: in RPCL and PCRL the positions at the smallest
    // step of all components, in CPRL at each component's own, for every
    // level up to REpoc (past a component's last, and past the stream's) and
    // every component of the pass (the positions once where it has none);
    // in LRCP and RLCP the packets. A pass that starts past the last
    // component is refused by OpenJPEG's iterator at once.
    for (const TPass& pass : changes.empty() ? whole : changes) {
      if (pass.order > kCPRL || pass.cs >= comps) continue;
      const int64_t ce = std::min(pass.ce, comps);
      const int64_t levels = std::max<int64_t>(int64_t(pass.re) - pass.rs, 0);
      int64_t steps = 0;
      if (pass.order == kRPCL || pass.order == kPCRL)
        steps = win::SaturatingProduct(win::SaturatingProduct(positions(allX, allY), levels),
                                       std::max<int64_t>(ce - pass.cs, 1));
      for (int64_t k = pass.cs; k < ce; ++k) {
        if (pass.order == kLRCP || pass.order == kRLCP) {
          for (uint32_t r = pass.rs; r < std::min(pass.re, comp[k].levels); ++r)
            steps = SaturatingSum(steps, win::SaturatingProduct(grids[k][r], std::min(pass.lye, layers)));
        } else if (pass.order == kCPRL) {
          steps = SaturatingSum(steps, win::SaturatingProduct(positions(stepX[k], stepY[k]), levels));
        }
      }
      t.walk = SaturatingSum(t.walk, steps);
    }
    // The packets read: of each component and level, at least those of the
    // pass that reads the most of them (the passes share one record of the
    // packets read).
    uint64_t walkX = 0, walkY = 0, ownX[4] = {}, ownY[4] = {};
    for (uint32_t k = 0; k < comps; ++k) {
      const uint64_t sx = ownX[k] = WalkStep(comp[k].dx, comp[k].levels, comp[k].ppx);
      const uint64_t sy = ownY[k] = WalkStep(comp[k].dy, comp[k].levels, comp[k].ppy);
      walkX = walkX == 0 ? sx : sx == 0 ? walkX : std::min(walkX, sx);
      walkY = walkY == 0 ? sy : sy == 0 ? walkY : std::min(walkY, sy);
    }
    for (uint32_t k = 0; k < comps; ++k)
      for (uint32_t r = 0; r < comp[k].levels; ++r) {
        int64_t most = 0;
        for (const TPass& pass : changes.empty() ? whole : changes) {
          if (pass.order > kCPRL || pass.cs >= comps || k < pass.cs || k >= std::min(pass.ce, comps) || r < pass.rs ||
              r >= pass.re)
            continue;
          int64_t reached = grids[k][r];
          if (pass.order >= kRPCL) {
            const bool own = pass.order == kCPRL;
            const uint64_t dx = own ? ownX[k] : walkX, dy = own ? ownY[k] : walkY;
            TJ2000PositionAxis x, y;
            const uint32_t levelno = comp[k].levels - 1 - r;
            reached = widths[k][r] > 0 && heights[k][r] > 0 &&
                              PositionAxis(uint64_t(ax0), uint64_t(ax1), dx, comp[k].dx, levelno, comp[k].ppx[r], x) &&
                              PositionAxis(uint64_t(ay0), uint64_t(ay1), dy, comp[k].dy, levelno, comp[k].ppy[r], y)
                          ? win::SaturatingProduct(int64_t(std::min<uint64_t>(x.count, INT32_MAX)),
                                                   int64_t(std::min<uint64_t>(y.count, INT32_MAX)))
                          : 0;
          }
          most = std::max(most, win::SaturatingProduct(std::min(reached, grids[k][r]), std::min(pass.lye, layers)));
        }
        t.packetsRead = SaturatingSum(t.packetsRead, most);
      }
    return t;
  }
};

// A box of a JP2 file: its type, and where its contents start and end (at
// the limit when its length reaches past it), from the origin.
struct TJP2Box {
  uint32_t type = 0;
  int64_t at = 0, end = 0;
};

// The box at `at`, within the limit; a length of 0 reaches to it. False when
// its header cannot be read.
bool ReadBox(TIEBoundedReader& r, int64_t base, int64_t at, int64_t limit, TJP2Box& box);

constexpr uint32_t BoxType(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// The boxes of a JP2 file that OpenJPEG reads the colours from: the JP2
// header box, and the boxes after it up to the code stream, where it takes
// a box that belongs in the header as if it stood there (before the header
// it passes over one).
struct TJP2Header {
  TJP2Box box;
  std::vector<TJP2Box> after;
};

// Where the code stream's SOC marker stands, from the origin: there for a
// bare code stream, in the contiguous code stream box ("jp2c") of a JP2 file;
// and the JP2 header before it, when there is one.
bool CodeStreamStart(TIEBoundedReader& r, int64_t base, int64_t& start, TJP2Header* header = nullptr);

// What a JP2 header box says of the colours (ISO/IEC 15444-1 I.5.3): the
// enumerated colour space of the first colr box, a palette with
// the component mapping that applies it, and the channel definitions.
struct TJP2Colour {
  struct TMapping {
    uint16_t comp;
    uint8_t type, column;
  };
  struct TDefinition {
    uint16_t channel, type, association;
  };
  int64_t space = -1;             // EnumCS; -1 for none, or for a profile
  std::vector<uint8_t> bits;      // Bi of each palette column
  std::vector<uint32_t> entries;  // the palette's rows, a value for each column
  std::vector<TMapping> mapping;  // CMP, MTYP, PCOL of each channel
  std::vector<TDefinition> definitions;

  // False with the fault when a box the colours come from is unreadable.
  bool Read(TIEBoundedReader& r, int64_t base, const TJP2Header& header, std::string& fault) {
    std::vector<TJP2Box> boxes;
    for (TJP2Box box{0, 0, header.box.at}; box.end < header.box.end;) {
      if (!ReadBox(r, base, box.end, header.box.end, box)) return Unreadable("the JP2 header box", fault);
      boxes.push_back(box);
    }
    boxes.insert(boxes.end(), header.after.begin(), header.after.end());
    bool specified = false;
    std::vector<uint8_t> b;
    for (const TJP2Box& box : boxes) {
      const uint32_t type = box.type;
      if (type != BoxType("colr") && type != BoxType("pclr") && type != BoxType("cmap") && type != BoxType("cdef"))
        continue;
      if (type == BoxType("colr") && specified) continue;  // only the first counts
      b.resize(size_t(std::min<int64_t>(box.end - box.at, 1 << 24)));
      if (!r.ReadAt(base + box.at, b.data(), int64_t(b.size()))) return Unreadable("a colour box", fault);
      if (type == BoxType("colr")) {
        specified = true;
        if (b.size() >= 7 && b[0] == 1) space = BE32(b.data() + 3);
      } else if (type == BoxType("pclr") ? !Palette(b) : type == BoxType("cmap") ? !Mapping(b) : !Definitions(b)) {
        return Unreadable(type == BoxType("pclr")   ? "the palette box"
                          : type == BoxType("cmap") ? "the component mapping box"
                                                    : "the channel definition box",
                          fault);
      }
    }
    return true;
  }

private:
  static bool Unreadable(const char* what, std::string& fault) {
    fault = std::string(what) + " is unreadable";
    return false;
  }
  // NE, NPC and each column's Bi, then the rows, each value in whole bytes.
  bool Palette(const std::vector<uint8_t>& b) {
    if (b.size() < 3) return false;
    const size_t rows = size_t(b[0]) << 8 | b[1], columns = b[2];
    if (rows == 0 || columns == 0 || b.size() < 3 + columns) return false;
    bits.assign(b.begin() + 3, b.begin() + 3 + long(columns));
    size_t at = 3 + columns;
    entries.resize(rows * columns);
    for (size_t i = 0; i < rows * columns; ++i) {
      const size_t width = ((bits[i % columns] & 0x7F) + 8) / 8;
      if (width > 4 || at + width > b.size()) return false;
      uint32_t v = 0;
      for (size_t k = 0; k < width; ++k) v = v << 8 | b[at + k];
      entries[i] = v;
      at += width;
    }
    return true;
  }
  bool Mapping(const std::vector<uint8_t>& b) {
    mapping.clear();
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
      mapping.push_back({uint16_t(b[i] << 8 | b[i + 1]), b[i + 2], b[i + 3]});
    return !mapping.empty();
  }
  bool Definitions(const std::vector<uint8_t>& b) {
    if (b.size() < 2 || b.size() < 2 + 6 * size_t(b[0] << 8 | b[1])) return false;
    definitions.clear();
    for (size_t i = 2; i + 6 <= 2 + 6 * size_t(b[0] << 8 | b[1]); i += 6)
      definitions.push_back(
          {uint16_t(b[i] << 8 | b[i + 1]), uint16_t(b[i + 2] << 8 | b[i + 3]), uint16_t(b[i + 4] << 8 | b[i + 5])});
    return true;
  }
};

// The main header's marker segments after SOC, each handed to take(marker,
// its position, its length) before its body is read, up to the first SOT, on
// which at is left. False when a marker or a length cannot be read, or when
// take answers false.
template <class Take>
bool WalkMainHeader(TIEBoundedReader& r, int64_t base, int64_t& at, Take take) {
  for (uint8_t b[2];;) {
    uint16_t length = 0;
    if (!r.ReadAt(base + at, b, 2) || b[0] != 0xFF) return false;
    if (b[1] == 0x90) return true;  // SOT
    if (!r.ReadU16(base + at + 2, true, length) || length < 2 || !take(b[1], at, length)) return false;
    at += 2 + length;
  }
}

// The main-header markers OpenJPEG reads by their lengths. At any other it
// looks for the next marker it knows two bytes at a time, and so may find
// segments inside what the length gave the unknown one.
bool OpjKnowsMainMarker(uint8_t marker);

// Where OpenJPEG takes up the main header again after a marker it does not
// know: it reads no length for that one, but looks from after its code, two
// bytes at a time, for a marker it knows. False when a tile's start (SOT),
// its data (SOD) or the stream's end comes first: the main header ends there,
// and at a SOT the tiles start (at is left on it); or when the flag, looked
// at every 64 KB, is raised.
bool NextKnownMainMarker(TIEBoundedReader& r, int64_t base, int64_t from, int64_t& at,
                         const std::atomic<bool>* flag = nullptr);

// The tile-parts, as far as their lengths lead from the first SOT: where
// each one's tile data lie, and per tile present its coding segments (COD,
// COC, QCD, QCC, RGN, POC) from the tile-part headers in the order they come,
// OpenJPEG applying each to the tile as it reads it, and the most
// tile-parts any of them declares (TNsot, 1 for none).
struct TJ2000TileParts {
  struct TPacked {
    uint8_t index;  // Zppt: OpenJPEG joins a tile's PPT segments in its order
    int64_t from, to;
  };
  struct TPart {
    int64_t tile, data, end;
    std::vector<TPacked> packed;  // the PPT segments' headers
    uint8_t part = 0, parts = 0;  // TPsot, TNsot
  };
  struct TTile {
    // Each segment as marker, length (16 bits) and body, one after the other.
    std::vector<uint8_t> coding;
    int64_t declared = 1, seen = 0;
  };
  std::vector<TPart> parts;
  std::map<int64_t, TTile> tiles;
  // Where each tile-part header's COD segment stands.
  std::vector<int64_t> cods;
  int64_t dataBytes = 0, packedBytes = 0;  // packet headers in PPT segments
  // A last tile-part that runs past the stream's end, as far as it goes:
  // OpenJPEG reads its header, whose coding segments apply to its tile as
  // any tile-part's do, and its data up to the end. Its tile is -1 for none.
  int64_t cutDataBytes = 0;
  TPart cutPart{-1, 0, 0, {}};
  bool cut = true;       // the tile-parts stop short of the stream's end, or run past it
  bool stopped = false;  // the flag stopped the walk

  // From at, to the end of the stream; tiles is the count the grid has. The
  // flag, when given, is looked at before each tile-part and every so many
  // marker segments of its header.
  void Walk(TIEBoundedReader& r, int64_t base, int64_t at, int64_t tileCount, const std::atomic<bool>* flag = nullptr) {
    const int64_t size = r.Size() - base;
    uint8_t b[12];
    // Psot 0: the last tile-part, up to the EOC marker.
    int64_t last = size;
    if (r.ReadAt(r.Size() - 2, b, 2) && b[0] == 0xFF && b[1] == 0xD9) last -= 2;
    int64_t segments = 0;
    auto stop = [&] { return stopped = stopped || (flag && ++segments % 1024 == 0 && flag->load()); };
    while (!(stopped = flag && flag->load()) && r.ReadAt(base + at, b, 12) && b[0] == 0xFF && b[1] == 0x90) {
      const int64_t index = b[4] << 8 | b[5], psot = TIEBoundedReader::BE32(b + 6);
      const int64_t end = psot == 0 ? last : std::min(size, at + psot);
      if (index >= tileCount || end < at + kTilePartBytes) break;
      const bool past = psot != 0 && at + psot > last;
      TTile& tile = tiles[index];
      tile.declared = std::max<int64_t>(tile.declared, b[11]);
      ++tile.seen;
      TPart part{index, 0, end, {}, b[10], b[11]};
      int64_t sod = at + 12, packed = 0;
      for (uint16_t length = 0; sod + 4 <= end && r.ReadAt(base + sod, b, 2) && b[0] == 0xFF && b[1] != 0x93 && !stop();
           sod += 2 + length) {
        if (!r.ReadU16(base + sod + 2, true, length) || length < 2) break;
        if (b[1] == 0x61) packed += length - 2;  // PPT
        // A PPT's packet headers follow its Zppt.
        uint8_t z = 0;
        if (b[1] == 0x61 && length > 3 && r.ReadAt(base + sod + 4, &z, 1))
          part.packed.push_back({z, sod + 5, sod + 2 + length});
        if (b[1] == 0x52) cods.push_back(sod);
        if (!TJ2000PacketLayout::CodingMarker(b[1])) continue;
        const size_t from = tile.coding.size();
        tile.coding.resize(from + 3 + length - 2);
        tile.coding[from] = b[1];
        tile.coding[from + 1] = uint8_t((length - 2) >> 8);
        tile.coding[from + 2] = uint8_t(length - 2);
        if (!r.ReadAt(base + sod + 4, tile.coding.data() + from + 3, length - 2)) {
          tile.coding.resize(from);
          break;
        }
      }
      if (stopped || sod + 2 > end) break;
      part.data = sod + 2;
      if (past) {
        cutDataBytes = end - sod - 2;
        cutPart = std::move(part);
        break;
      }
      packedBytes += packed;
      parts.push_back(std::move(part));
      dataBytes += end - sod - 2;
      at = end;
    }
    cut = at != last;
  }
  // Every tile of the grid with all its tile-parts, whole.
  bool Complete(int64_t tileCount) const {
    return !cut && int64_t(tiles.size()) == tileCount &&
           std::all_of(tiles.begin(), tiles.end(), [](const auto& t) { return t.second.seen >= t.second.declared; });
  }
  // The layout of tile p, q: the main header's as the tile's own segments
  // leave it. False when one is unreadable, or when the flag, when given and
  // looked at every so many segments, is raised.
  bool Layout(const TJ2000PacketLayout& main, int64_t p, int64_t q, TJ2000PacketLayout& own,
              const std::atomic<bool>* flag = nullptr) const {
    own = main;
    const auto tile = tiles.find(q * main.TilesAcross() + p);
    if (tile == tiles.end()) return true;
    const std::vector<uint8_t>& c = tile->second.coding;
    std::vector<uint8_t> body;
    for (size_t at = 0, n = 0; at + 3 <= c.size(); ++n) {
      if (flag && n % 1024 == 1023 && flag->load()) return false;
      const size_t length = size_t(c[at + 1]) << 8 | c[at + 2];
      body.assign(c.begin() + long(at) + 3, c.begin() + long(at + 3 + length));
      if (!own.Segment(c[at], body)) return false;
      at += 3 + length;
    }
    return true;
  }
};

// Where a COD segment sets the multiple component transform (SGcod's last
// byte 1), from the origin; its marker at cod. Of fewer than three
// components OpenJPEG reports that as an error and decodes without it; told
// of no transform, it decodes the same.
void TakeTransformFlag(TIEBoundedReader& r, int64_t base, int64_t cod, std::vector<int64_t>& flags);

// The packets OpenJPEG's iterator reads (TJ2000TileCost::packetsRead) of
// every tile, each as its own segments leave it, stopping once past limit;
// -1 for a grid of too many tiles or a tile's segment unreadable.
int64_t Packets(const TJ2000PacketLayout& layout, const TJ2000TileParts& parts, int64_t limit);

}  // namespace iej2000

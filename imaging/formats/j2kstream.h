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

// What one tile makes OpenJPEG set up and work through when its decoding
// starts: code-blocks and precincts of every band, packets of every layer,
// the packet iterator's record of which packets were read (2 bytes for
// every layer + 1, resolution level, component and precinct of the largest
// precinct grid), and the steps of its walk; blockWork is the code-blocks'
// work in samples' worth, by their size.
struct TJ2000TileCost {
  int64_t samples = 0, codeBlocks = 0, precincts = 0, packets = 0, iteratorBytes = 0, walk = 0, blockWork = 0;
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
    // The bit-planes Mb of each band (LL, then HL, LH, HH of each level up):
    // the most any quantisation segment that reached the component gave it,
    // so that no reading of their order counts fewer; 0 where none did.
    uint8_t bitPlanes[97] = {};
    bool quantised = false;
    // Mb of band b of resolution level r: 37 (7 guard bits and exponent 31)
    // where no quantisation said otherwise.
    uint32_t BitPlanes(uint32_t r, uint32_t b) const {
      const uint32_t i = r == 0 ? 0 : 3 * (r - 1) + b;
      return quantised && i < 97 ? bitPlanes[i] : kMostBitPlanes;
    }
    // Sqcd or Sqcc and what follows (A.6.4, A.6.5, E.1): Mb = G + exponent - 1;
    // a band past the segment's exponents takes the largest.
    void Quantisation(const uint8_t* b, size_t size) {
      if (size < 1) return;
      const uint32_t guard = b[0] >> 5, style = b[0] & 0x1F;
      for (uint32_t i = 0; i < 97; ++i) {
        const uint32_t r = i == 0 ? 0 : (i + 2) / 3;
        int32_t e = 31;
        if (style == 0 && 1 + i < size) e = b[1 + i] >> 3;
        if (style == 1 && size >= 3) e = std::max<int32_t>(b[1] >> 3, 0) - (r == 0 ? 0 : int32_t(r) - 1);
        if (style == 2 && 2 + 2 * i < size) e = b[1 + 2 * i] >> 3;
        const int32_t mb = std::clamp<int32_t>(int32_t(guard) + e - 1, 0, 255);
        bitPlanes[i] = uint8_t(std::max<int32_t>(quantised ? bitPlanes[i] : 0, mb));
      }
      quantised = true;
    }
  };
  static constexpr uint32_t kMostBitPlanes = 37;
  // One pass of the packet iterator: resolution levels rs to re - 1,
  // components cs to ce - 1 and layers below lye, in the order.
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
  // A region of interest lifts code-blocks' bit-planes past the band's.
  bool roi = false;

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
      case 0x5C:  // QCD
        for (TComp& c : comp) c.Quantisation(b, v.size());
        return true;
      case 0x5D:  // QCC: Cqcc has 8 bits below 257 components
        // One for a component the image lacks quantises nothing.
        if (v.size() >= 2 && siz && b[0] < comps) comp[b[0]].Quantisation(b + 1, v.size() - 1);
        return true;
      case 0x5E: roi = true; return true;  // RGN
      case 0x5F:                           // POC: 7 bytes an entry below 257 components
        for (size_t i = 0; i + 7 <= v.size(); i += 7)
          changes.push_back({b[i], b[i + 1], uint32_t(b[i + 2]) << 8 | b[i + 3], b[i + 4], b[i + 5], b[i + 6]});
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
              return p.rs <= r && r < p.re && p.cs <= k && k < (p.ce == 0 ? comps : p.ce) && p.lye > 0;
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
    int64_t grids[4][33] = {};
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
    // The positions a walk visits: from the tile's first, each next multiple of the step.
    auto positions = [&](int64_t sx, int64_t sy) {
      return win::SaturatingProduct((ax1 - 1) / sx - ax0 / sx + 1, (ay1 - 1) / sy - ay0 / sy + 1);
    };
    const std::vector<TPass> whole = {{0, 0, layers, uint32_t(mostLevels), comps, order}};
    // A pass for each change, or for the stream's order without one, walks
    // as OpenJPEG 2.5 was measured to: in RPCL and PCRL the positions at the
    // smallest step of all components, in CPRL at each component's own, for
    // every level up to REpoc (past a component's last, and past the
    // stream's) and every component up to CEpoc (0 read as all); in LRCP and
    // RLCP the packets.
    for (const TPass& pass : changes.empty() ? whole : changes) {
      const int64_t ce = pass.ce == 0 ? comps : std::min(pass.ce, comps);
      const int64_t levels = std::max<int64_t>(int64_t(pass.re) - pass.rs, 0);
      int64_t steps = 0;
      for (int64_t k = pass.cs; k < ce; ++k) {
        if (pass.order == kLRCP || pass.order == kRLCP) {
          for (uint32_t r = pass.rs; r < std::min(pass.re, comp[k].levels); ++r)
            steps = SaturatingSum(steps, win::SaturatingProduct(grids[k][r], std::min(pass.lye, layers)));
        } else {
          const bool own = pass.order == kCPRL;
          steps = SaturatingSum(
              steps, win::SaturatingProduct(positions(own ? stepX[k] : allX, own ? stepY[k] : allY), levels));
        }
      }
      t.walk = SaturatingSum(t.walk, steps);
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
// and at a SOT the tiles start (at is left on it).
bool NextKnownMainMarker(TIEBoundedReader& r, int64_t base, int64_t from, int64_t& at);

// The tile-parts, as far as their lengths lead from the first SOT: where
// each one's tile data lie, and per tile present its coding segments (COD,
// COC, POC) from the tile-part headers and the most tile-parts any of them
// declares (TNsot, 1 for none).
struct TJ2000TileParts {
  struct TPart {
    int64_t tile, data, end;
    std::vector<std::pair<int64_t, int64_t>> packed;  // the PPT segments' headers: from, to
  };
  struct TTile {
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> coding;
    int64_t declared = 1, seen = 0;
  };
  std::vector<TPart> parts;
  std::map<int64_t, TTile> tiles;
  // Where each tile-part header's COD segment stands.
  std::vector<int64_t> cods;
  int64_t dataBytes = 0, packedBytes = 0;  // packet headers in PPT segments
  // The data of a last tile-part that runs past the stream's end, as far as
  // it goes: OpenJPEG decodes what there is of it. Its tile is -1 for none.
  int64_t cutDataBytes = 0;
  TPart cutPart{-1, 0, 0, {}};
  bool cut = true;       // the tile-parts stop short of the stream's end, or run past it
  bool stopped = false;  // the flag stopped the walk

  // From at, to the end of the stream; tiles is the count the grid has. The
  // flag, when given, is looked at before each tile-part.
  void Walk(TIEBoundedReader& r, int64_t base, int64_t at, int64_t tileCount, const std::atomic<bool>* flag = nullptr) {
    const int64_t size = r.Size() - base;
    uint8_t b[12];
    // Psot 0: the last tile-part, up to the EOC marker.
    int64_t last = size;
    if (r.ReadAt(r.Size() - 2, b, 2) && b[0] == 0xFF && b[1] == 0xD9) last -= 2;
    while (!(stopped = flag && flag->load()) && r.ReadAt(base + at, b, 12) && b[0] == 0xFF && b[1] == 0x90) {
      const int64_t index = b[4] << 8 | b[5], psot = TIEBoundedReader::BE32(b + 6);
      const int64_t end = psot == 0 ? last : std::min(size, at + psot);
      if (index >= tileCount || end < at + kTilePartBytes) break;
      const bool past = psot != 0 && at + psot > last;
      TTile scratch;
      TTile& tile = past ? scratch : tiles[index];
      tile.declared = std::max<int64_t>(tile.declared, b[11]);
      ++tile.seen;
      int64_t sod = at + 12, packed = 0;
      std::vector<std::pair<int64_t, int64_t>> ppt;
      for (uint16_t length = 0; sod + 4 <= end && r.ReadAt(base + sod, b, 2) && b[0] == 0xFF && b[1] != 0x93;
           sod += 2 + length) {
        if (!r.ReadU16(base + sod + 2, true, length) || length < 2) break;
        if (b[1] == 0x61) packed += length - 2;  // PPT
        // A PPT's packet headers follow its Zppt.
        if (b[1] == 0x61 && length > 3) ppt.emplace_back(sod + 5, sod + 2 + length);
        if (b[1] == 0x52) cods.push_back(sod);
        if (!TJ2000PacketLayout::CodingMarker(b[1])) continue;
        std::vector<uint8_t> segment(size_t(length - 2));
        if (!r.ReadAt(base + sod + 4, segment.data(), int64_t(segment.size()))) break;
        tile.coding.emplace_back(b[1], std::move(segment));
      }
      if (sod + 2 > end) break;
      if (past) {
        cutDataBytes = end - sod - 2;
        cutPart = {index, sod + 2, end, std::move(ppt)};
        break;
      }
      packedBytes += packed;
      parts.push_back({index, sod + 2, end, std::move(ppt)});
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
  // leave it. False when one is unreadable.
  bool Layout(const TJ2000PacketLayout& main, int64_t p, int64_t q, TJ2000PacketLayout& own) const {
    own = main;
    const auto tile = tiles.find(q * main.TilesAcross() + p);
    if (tile == tiles.end()) return true;
    for (const auto& [marker, segment] : tile->second.coding)
      if (!own.Segment(marker, segment)) return false;
    return true;
  }
};

// Where a COD segment sets the multiple component transform (SGcod's last
// byte 1), from the origin; its marker at cod. Of fewer than three
// components OpenJPEG reports that as an error and decodes without it; told
// of no transform, it decodes the same.
void TakeTransformFlag(TIEBoundedReader& r, int64_t base, int64_t cod, std::vector<int64_t>& flags);

// Layers x precincts of every tile, component and resolution level, each
// tile as its own segments leave it, stopping once past limit; -1 for a
// grid of too many tiles or a tile's segment unreadable.
int64_t Packets(const TJ2000PacketLayout& layout, const TJ2000TileParts& parts, int64_t limit);

}  // namespace iej2000

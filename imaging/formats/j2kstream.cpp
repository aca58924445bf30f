// The code stream's walk: JP2 boxes, the main header's markers, the
// tile-parts' transform flags and their packets (j2kstream.h).
#include "imaging/formats/j2kstream.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/gdi/imagegate.h"

namespace iej2000 {

// Works out from the headers of a JPEG 2000 file where its parts lie and what decoding it would
// cost, without decoding a sample. CodeStreamStart finds the code stream, inside JP2 boxes or
// bare. TJ2000PacketLayout takes in the main header through Segment, where SIZ must come before
// the segments that name a component. TJ2000TileParts::Walk lists the tile-parts and keeps their
// coding segments, Layout replays those on a copy of the main layout, and Tile prices the result.
// TJP2Colour reads the colour boxes separately.
uint32_t BE32(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Rounds up, for a of 0 or more and b above 0: 7 over 2 gives 4, 8 over 2 gives 4 as well.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Needs b of 0 or more, or the bound itself would overflow. Costs stick at INT64_MAX instead of
// wrapping to a small number that would pass a limit.
int64_t SaturatingSum(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// The smallest precinct step on the reference grid among the levels whose step fits 32 bits, or 0
// when none does. With d 1, three levels and exponents of 15, the shifts are 17, 16 and 15, so the
// step is 32768.
uint64_t WalkStep(uint32_t d, uint32_t levels, const uint8_t* pp) {
  uint64_t step = 0;
  for (uint32_t r = 0; r < levels; ++r) {
    const uint32_t shift = pp[r] + levels - 1 - r;
    if (shift < 32 && uint64_t(d) << shift <= UINT32_MAX)
      step = step == 0 ? uint64_t(d) << shift : std::min(step, uint64_t(d) << shift);
  }
  return step;
}

// Finds the positions along one axis at which a walk with the given step meets a precinct of one
// resolution level. False means there are none, or that the level's steps do not fit the 32-bit
// arithmetic. For a tile from 0 to 100 with d 1, level number 0, exponent 5 and walk 32, the
// positions are 0, 32, 64 and 96.
bool PositionAxis(uint64_t t0, uint64_t t1, uint64_t walk, uint32_t d, uint32_t levelno, uint32_t pp,
                  TJ2000PositionAxis& a) {
  const uint64_t unit = uint64_t(d) << levelno;
  const uint32_t own = pp + levelno;
  if (levelno >= 32 || unit > INT32_MAX || own >= 31 || uint64_t(d) << own > UINT32_MAX || walk == 0) return false;
  // The level's extent on this axis, rounded up on its own coarser grid. A narrow tile can leave
  // it empty.
  const uint32_t start = uint32_t((t0 + unit - 1) / unit), end = uint32_t((t1 + unit - 1) / unit);
  if (start == end) return false;
  a.origin = t0;
  // The tile's first position counts if it lies on a precinct boundary, or if the level starts
  // inside a precinct, which then has no boundary of its own within the tile.
  a.corner = t0 % (uint64_t(d) << own) == 0 || uint32_t(start << levelno) % (1u << own) != 0;
  // A later position must be a multiple of both the walk's step and the precinct's size, hence the
  // least common multiple.
  a.step = std::lcm(walk, uint64_t(d) << own);
  a.first = (t0 / a.step + 1) * a.step;
  // t1 is exclusive. In the example above the corner gives 1 and (99 - 32) / 32 + 1 gives 3, so 4
  // in all.
  a.count = (a.corner ? 1 : 0) + (a.first < t1 ? (t1 - 1 - a.first) / a.step + 1 : 0);
  return a.count > 0;
}

// With a corner, index 0 is the tile's origin and the regular steps begin at index 1. The index is
// not checked, so it must be below count.
uint64_t TJ2000PositionAxis::At(uint64_t i) const {
  return corner ? (i == 0 ? origin : first + (i - 1) * step) : first + i * step;
}

// Bands are stored as one entry for the lowest level, then three for each level above, with b from
// 1 to 3: level 2, band 1 is entry 4. The 97 entries cover 33 levels; past them the result is that
// of exponent 31, the largest 5 bits hold.
int32_t TJ2000PacketLayout::TComp::BitPlanes(uint32_t r, uint32_t b) const {
  const uint32_t i = r == 0 ? 0 : 3 * (r - 1) + b;
  return i < 97 ? int32_t(exponents[i]) + guard - 1 : int32_t(guard) + 30;
}

// The first byte holds the guard bits in its top 3 bits and the style in the low 5. Style 0 has
// one byte for each band, style 1 a single 16-bit value, other styles 16 bits for each band; the
// exponent is the top 5 bits. Entries the segment does not reach keep their old values, except
// under style 1.
void TJ2000PacketLayout::TComp::Quantisation(const uint8_t* b, size_t size) {
  if (size < 1) return;
  guard = b[0] >> 5;
  const uint32_t style = b[0] & 0x1F;
  const size_t bands = style == 1 ? 1 : style == 0 ? size - 1 : (size - 1) / 2;
  for (size_t i = 0; i < std::min<size_t>(bands, 97); ++i)
    exponents[i] = style == 0 ? b[1 + i] >> 3 : (1 + 2 * i < size ? b[1 + 2 * i] >> 3 : 0);
  // The other exponents are derived from the first and drop by one with each level: from 10,
  // entries 1 to 3 get 10 and entries 4 to 6 get 9, down to 0 at the lowest.
  if (style == 1)
    for (uint32_t i = 1; i < 97; ++i) exponents[i] = uint8_t(std::max<int32_t>(exponents[0] - int32_t(i - 1) / 3, 0));
}

// Copies the guard bits and exponents alone, so a QCD does not disturb levels, precincts or the
// region shift.
void TJ2000PacketLayout::TComp::TakeQuantisation(const TComp& from) {
  guard = from.guard;
  std::copy(std::begin(from.exponents), std::end(from.exponents), exponents);
}

// Reads the part that COD and COC share. The stored count is of decompositions, so resolution
// levels are one more, 33 at most, which is what the arrays hold. Code-block exponents are stored
// less 2: a byte of 4 gives 6, or 64 samples.
bool TJ2000PacketLayout::Coding(const uint8_t* b, size_t size, bool precincts, TComp& c) {
  if (size < 5 || b[0] > 32) return false;
  c.levels = uint32_t(b[0]) + 1;
  c.xcb = std::min<uint32_t>(b[1], 8) + 2;
  c.ycb = std::min<uint32_t>(b[2], 8) + 2;
  c.style = b[3];
  if (precincts && size < 5 + c.levels) return false;
  for (uint32_t r = 0; r < c.levels; ++r) {
    // One byte for each level, width in the low half: 0x87 gives 7 across and 8 down. Without them
    // the exponent is 15, the largest 4 bits hold.
    c.ppx[r] = precincts ? b[5 + r] & 0x0F : 15;
    c.ppy[r] = precincts ? b[5 + r] >> 4 : 15;
  }
  return true;
}

// Returns the reason for a refusal, or an empty string when the segment is taken. Offsets count
// from behind the length field.
std::string TJ2000PacketLayout::Siz(const std::vector<uint8_t>& v) {
  const uint8_t* b = v.data();
  if (v.size() < 36) return "a SIZ segment of " + std::to_string(v.size() + 2) + " bytes";
  x1 = BE32(b + 2), y1 = BE32(b + 6), x0 = BE32(b + 10), y0 = BE32(b + 14);
  tdx = BE32(b + 18), tdy = BE32(b + 22), tx0 = BE32(b + 26), ty0 = BE32(b + 30);
  comps = uint32_t(b[34]) << 8 | b[35];
  if (comps == 0 || comps > 4) return std::to_string(comps) + " components; 1 to 4 are read";
  if (v.size() < 36 + 3 * size_t(comps)) return "a SIZ segment too short for its components";
  for (uint32_t c = 0; c < comps; ++c) {
    // Each component has three bytes; the first, at 36, is its sample depth, which is not needed
    // here.
    comp[c].dx = b[37 + 3 * c];
    comp[c].dy = b[38 + 3 * c];
    if (comp[c].dx == 0 || comp[c].dy == 0) return "component step 0";
  }
  if (x1 <= x0 || y1 <= y0) return "no image area";
  // The tile grid must start at or before the image and its first tile reach into it (B.3).
  if (tdx == 0 || tdy == 0 || tx0 > x0 || ty0 > y0 || int64_t(tx0) + tdx <= x0 || int64_t(ty0) + tdy <= y0)
    return "a tile grid that does not cover the image";
  // Set only once all checks have passed. COC, QCC and RGN look at it before they trust the
  // component count.
  siz = true;
  return {};
}

int64_t TJ2000PacketLayout::TilesAcross() const { return CeilDiv(int64_t(x1) - tx0, tdx); }

int64_t TJ2000PacketLayout::TilesDown() const { return CeilDiv(int64_t(y1) - ty0, tdy); }

// The tile in column p and row q on the reference grid, clipped to the image. With tiles of 256
// from 0 and an image 1000 wide, column 3 runs from 768 to 1000.
TJ2000PacketLayout::TArea TJ2000PacketLayout::Area(int64_t p, int64_t q) const {
  return {std::max<int64_t>(tx0 + p * tdx, x0), std::max<int64_t>(ty0 + q * tdy, y0),
          std::min<int64_t>(tx0 + (p + 1) * tdx, x1), std::min<int64_t>(ty0 + (q + 1) * tdy, y1)};
}

// Counts the pairs of tile and component that hold a sample. Columns and rows are counted apart
// and multiplied, so the work grows with their sum and not with the number of tiles.
int64_t TJ2000PacketLayout::CoveredTileComponents() const {
  int64_t covered = 0;
  for (uint32_t k = 0; k < comps; ++k) {
    auto spans = [](int64_t count, int64_t t0, int64_t size, int64_t i0, int64_t i1, int64_t step) {
      int64_t n = 0;
      for (int64_t p = 0; p < count; ++p) {
        const int64_t a0 = std::max(t0 + p * size, i0), a1 = std::min(t0 + (p + 1) * size, i1);
        // A subsampled component can miss a narrow tile: from 1 to 2 with step 2, both ends round
        // up to 1 and nothing is counted.
        n += CeilDiv(a1, step) > CeilDiv(a0, step) ? 1 : 0;
      }
      return n;
    };
    covered += spans(TilesAcross(), tx0, tdx, x0, x1, comp[k].dx) * spans(TilesDown(), ty0, tdy, y0, y1, comp[k].dy);
  }
  return covered;
}

bool TJ2000PacketLayout::HoldsSamples(int64_t p, int64_t q) const {
  const TArea a = Area(p, q);
  for (uint32_t k = 0; k < comps; ++k)
    if (CeilDiv(a.x1, comp[k].dx) > CeilDiv(a.x0, comp[k].dx) && CeilDiv(a.y1, comp[k].dy) > CeilDiv(a.y0, comp[k].dy))
      return true;
  return false;
}

// Visits each tile in turn, so the time grows with the size of the tile grid.
int64_t TJ2000PacketLayout::TilesHoldingSamples() const {
  int64_t holding = 0;
  for (int64_t q = 0; q < TilesDown(); ++q)
    for (int64_t p = 0; p < TilesAcross(); ++p) holding += HoldsSamples(p, q) ? 1 : 0;
  return holding;
}

bool TJ2000PacketLayout::CodingMarker(uint8_t marker) {
  return marker == 0x52 || marker == 0x53 || (marker >= 0x5C && marker <= 0x5F);
}

// Applies one segment's body, without marker and length, to the layout. Segments take effect in
// the order they are given, and a marker without a case here is accepted and ignored.
bool TJ2000PacketLayout::Segment(uint8_t marker, const std::vector<uint8_t>& v) {
  const uint8_t* b = v.data();
  switch (marker) {
    case 0x51: return Siz(v).empty();
    case 0x52: {  // COD
      if (v.size() < 5) return false;
      order = b[1];
      layers = uint32_t(b[2]) << 8 | b[3];
      sop = (b[0] & 2) != 0;
      eph = (b[0] & 4) != 0;
      // Read into a scratch component first, so a bad segment leaves the components' coding as it
      // was.
      TComp all;
      if (!Coding(b + 5, v.size() - 5, b[0] & 1, all)) return false;
      // Copied field by field, because a whole assignment would wipe the exponents and region
      // shift that QCD, QCC or RGN may already have set.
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
      // The layer end is clipped to the stream's layers, and to 0 if no COD has been read, which
      // leaves such a pass without packets. Component ends are clipped to the image's count.
      for (size_t i = 0; i + 7 <= v.size() && changes.size() < 32; i += 7)
        changes.push_back({b[i], b[i + 1], std::min<uint32_t>(uint32_t(b[i + 2]) << 8 | b[i + 3], cod ? layers : 0),
                           b[i + 4], std::min<uint32_t>(b[i + 5], comps), b[i + 6]});
      return true;
    case 0x60: packedHeaders = true; return true;  // PPM
    default: return true;
  }
}

// True when each level of each component lies in at least one pass that has layers and a known
// order. Without order changes there is nothing to check.
bool TJ2000PacketLayout::EveryResolution() const {
  for (uint32_t k = 0; k < comps && !changes.empty(); ++k)
    for (uint32_t r = 0; r < comp[k].levels; ++r)
      if (std::none_of(changes.begin(), changes.end(), [&](const TPass& p) {
            return p.rs <= r && r < p.re && p.cs <= k && k < p.ce && p.lye > 0 && p.order <= kCPRL;
          }))
        return false;
  return true;
}

// Prices one tile from its geometry alone. The first loop counts samples, precincts, packets and
// code-blocks, the second the steps of the packet iterator, and the last the packets it really
// reaches. Sums and products saturate, so absurd headers end at the maximum.
TJ2000TileCost TJ2000PacketLayout::Tile(int64_t p, int64_t q) const {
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
      // Level r is reduced by a power of two. With 6 levels, r 0 has scale 32, and an edge at 1000
      // becomes 32.
      const int64_t scale = int64_t(1) << (c.levels - 1 - r);
      const int64_t rx0 = CeilDiv(cx0, scale), rx1 = CeilDiv(cx1, scale);
      const int64_t ry0 = CeilDiv(cy0, scale), ry1 = CeilDiv(cy1, scale);
      if (rx1 <= rx0 || ry1 <= ry0) continue;
      // Counts the precincts the level touches, including partial ones: from 100 to 300 with
      // exponent 7 gives 3 - 0 = 3.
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
      // The band number doubles as two flags: bit 0 is high-pass across, bit 1 high-pass down. So
      // 1 is HL, 2 is LH and 3 is HH.
      for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
        // Code-blocks along one side of a band. High-pass bands are offset by half the level's
        // step, and the clamp keeps that from going below 0. From 0 to 100 at level 1 with odd 1,
        // the band is 50 long, which takes 2 blocks of 32. Level 0 has no half step, and the test
        // avoids a shift by -1.
        auto side = [&](int64_t from, int64_t to, uint32_t odd, uint32_t size) {
          const int64_t shift = level == 0 ? 0 : (int64_t(odd) << (level - 1));
          const int64_t b0 = CeilDiv(std::max<int64_t>(from - shift, 0), int64_t(1) << level);
          const int64_t b1 = CeilDiv(std::max<int64_t>(to - shift, 0), int64_t(1) << level);
          return b1 > b0 ? CeilDiv(b1, int64_t(1) << size) - (b0 >> size) : 0;
        };
        const int64_t blocks = win::SaturatingProduct(side(cx0, cx1, band & 1, cbx), side(cy0, cy1, band >> 1, cby));
        t.codeBlocks = SaturatingSum(t.codeBlocks, blocks);
        // Blocks of fewer than 256 samples, where the exponents add up to less than 8, have a work
        // figure of their own.
        t.blockWork = SaturatingSum(
            t.blockWork, win::SaturatingProduct(blocks, cbx + cby < 8 ? kSmallCodeBlockWork : kCodeBlockWork));
        // Counted once for each band, so a level above the lowest adds its precincts three times;
        // packets are counted once for each level.
        t.precincts = SaturatingSum(t.precincts, precincts);
      }
    }
    allX = std::min(allX, stepX[k]);
    allY = std::min(allY, stepY[k]);
  }
  // Priced as if each component had the largest number of levels and the largest precinct count
  // found in the tile.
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
  // Without order changes, one pass over all levels, components and layers stands for the COD's
  // own order, so the loops below need no second path.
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
    // A pass may name an end below its start; it then has no levels instead of a negative number.
    const int64_t levels = std::max<int64_t>(int64_t(pass.re) - pass.rs, 0);
    int64_t steps = 0;
    if (pass.order == kRPCL || pass.order == kPCRL)
      steps = win::SaturatingProduct(win::SaturatingProduct(positions(allX, allY), levels),
                                     std::max<int64_t>(ce - pass.cs, 1));
    for (int64_t k = pass.cs; k < ce; ++k) {
      if (pass.order == kLRCP || pass.order == kRLCP) {
        // The end of the pass comes from a byte in the file and can lie past the component's
        // levels, so it is cut before it indexes grids.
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
    // 0 means that a component has no usable step, so it must not win the minimum.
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
        // In the two layer and resolution orders each precinct is reached. The position orders can
        // step over some, so their count is replaced below.
        int64_t reached = grids[k][r];
        if (pass.order >= kRPCL) {
          const bool own = pass.order == kCPRL;
          const uint64_t dx = own ? ownX[k] : walkX, dy = own ? ownY[k] : walkY;
          TJ2000PositionAxis x, y;
          const uint32_t levelno = comp[k].levels - 1 - r;
          // An empty level or an axis without positions reaches nothing. The counts are cut to
          // INT32_MAX before they are converted to signed values and multiplied.
          reached = widths[k][r] > 0 && heights[k][r] > 0 &&
                            PositionAxis(uint64_t(ax0), uint64_t(ax1), dx, comp[k].dx, levelno, comp[k].ppx[r], x) &&
                            PositionAxis(uint64_t(ay0), uint64_t(ay1), dy, comp[k].dy, levelno, comp[k].ppy[r], y)
                        ? win::SaturatingProduct(int64_t(std::min<uint64_t>(x.count, INT32_MAX)),
                                                 int64_t(std::min<uint64_t>(y.count, INT32_MAX)))
                        : 0;
        }
        // Several positions can fall into one precinct, so the precinct count is the upper bound.
        // The largest pass is kept and not the sum, since a packet is read once.
        most = std::max(most, win::SaturatingProduct(std::min(reached, grids[k][r]), std::min(pass.lye, layers)));
      }
      t.packetsRead = SaturatingSum(t.packetsRead, most);
    }
  return t;
}

// Gathers the boxes inside the JP2 header first and then those that followed it, and handles them
// in that order. A colour box that cannot be read ends the whole reading with its name in fault.
bool TJP2Colour::Read(TIEBoundedReader& r, int64_t base, const TJP2Header& header, std::string& fault) {
  std::vector<TJP2Box> boxes;
  // Starts at the header's contents and goes on from each box's end. ReadBox refuses lengths
  // shorter than a box header, so the loop moves forward each time.
  for (TJP2Box box{0, 0, header.box.at}; box.end < header.box.end;) {
    if (!ReadBox(r, base, box.end, header.box.end, box)) return Unreadable("the JP2 header box", fault);
    boxes.push_back(box);
  }
  boxes.insert(boxes.end(), header.after.begin(), header.after.end());
  std::vector<uint8_t> b;
  for (const TJP2Box& box : boxes) {
    const uint32_t type = box.type;
    if (type != BoxType("colr") && type != BoxType("pclr") && type != BoxType("cmap") && type != BoxType("cdef"))
      continue;
    if (type == BoxType("colr") && specified) continue;  // only the first counts
    // At most 16 MiB of a box is loaded, however long it claims to be.
    b.resize(size_t(std::min<int64_t>(box.end - box.at, 1 << 24)));
    if (!r.ReadAt(base + box.at, b.data(), int64_t(b.size()))) return Unreadable("a colour box", fault);
    if (type == BoxType("colr")) {
      // Set even when the method is not the enumerated one, so a later colour box is still ignored
      // and space keeps its value.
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

bool TJP2Colour::Unreadable(const char* what, std::string& fault) {
  fault = std::string(what) + " is unreadable";
  return false;
}

// Takes the row and column counts, one depth byte for each column, then the entries row by row.
// Both counts must be above 0, and each entry must lie within the box.
bool TJP2Colour::Palette(const std::vector<uint8_t>& b) {
  if (b.size() < 3) return false;
  const size_t rows = size_t(b[0]) << 8 | b[1], columns = b[2];
  if (rows == 0 || columns == 0 || b.size() < 3 + columns) return false;
  bits.assign(b.begin() + 3, b.begin() + 3 + long(columns));
  size_t at = 3 + columns;
  entries.resize(rows * columns);
  for (size_t i = 0; i < rows * columns; ++i) {
    // The low 7 bits hold the depth less one, the top bit the sign. A byte of 7 means 8 bits and
    // takes 1 byte; 11 means 12 bits and takes 2. Entries over 4 bytes would not fit the 32-bit
    // value.
    const size_t width = ((bits[i % columns] & 0x7F) + 8) / 8;
    if (width > 4 || at + width > b.size()) return false;
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k) v = v << 8 | b[at + k];
    entries[i] = v;
    at += width;
  }
  return true;
}

// Each entry is a 16-bit component, a mapping type and a palette column. A new box replaces an
// earlier one, a short tail is dropped, and a box without a whole entry is refused.
bool TJP2Colour::Mapping(const std::vector<uint8_t>& b) {
  mapping.clear();
  for (size_t i = 0; i + 4 <= b.size(); i += 4) mapping.push_back({uint16_t(b[i] << 8 | b[i + 1]), b[i + 2], b[i + 3]});
  return !mapping.empty();
}

// A 16-bit count, then 6 bytes for each entry: two entries need 14 bytes. A count of 0 is accepted
// and leaves the list empty.
bool TJP2Colour::Definitions(const std::vector<uint8_t>& b) {
  if (b.size() < 2 || b.size() < 2 + 6 * size_t(b[0] << 8 | b[1])) return false;
  definitions.clear();
  for (size_t i = 2; i + 6 <= 2 + 6 * size_t(b[0] << 8 | b[1]); i += 6)
    definitions.push_back(
        {uint16_t(b[i] << 8 | b[i + 1]), uint16_t(b[i + 2] << 8 | b[i + 3]), uint16_t(b[i + 4] << 8 | b[i + 5])});
  return true;
}

// Follows the tile-parts from the first SOT marker at offset at, by their declared lengths. It
// ends at the first thing that is not a sound tile-part, and what was listed until then stays.
// Offsets are relative to base, except in calls to the reader.
void TJ2000TileParts::Walk(TIEBoundedReader& r, int64_t base, int64_t at, int64_t tileCount,
                           const std::atomic<bool>* flag) {
  const int64_t size = r.Size() - base;
  uint8_t b[12];
  // Psot 0: the last tile-part, up to the EOC marker.
  int64_t last = size;
  if (r.ReadAt(r.Size() - 2, b, 2) && b[0] == 0xFF && b[1] == 0xD9) last -= 2;
  int64_t segments = 0;
  // Polls the flag at every 1024th segment, to keep the check cheap in a header with very many of
  // them. Once raised, stopped stays set.
  auto stop = [&] { return stopped = stopped || (flag && ++segments % 1024 == 0 && flag->load()); };
  while (!(stopped = flag && flag->load()) && r.ReadAt(base + at, b, 12) && b[0] == 0xFF && b[1] == 0x90) {
    const int64_t index = b[4] << 8 | b[5], psot = TIEBoundedReader::BE32(b + 6);
    const int64_t end = psot == 0 ? last : std::min(size, at + psot);
    // A part must at least hold its own smallest header, which also ensures that the walk moves
    // forward.
    if (index >= tileCount || end < at + kTilePartBytes) break;
    // The declared length runs past the usable data. The part is still parsed, but kept apart
    // below.
    const bool past = psot != 0 && at + psot > last;
    TTile& tile = tiles[index];
    tile.declared = std::max<int64_t>(tile.declared, b[11]);
    ++tile.seen;
    TPart part{index, 0, end, {}, b[10], b[11]};
    int64_t sod = at + 12, packed = 0;
    for (uint16_t length = 0; sod + 4 <= end && r.ReadAt(base + sod, b, 2) && b[0] == 0xFF && b[1] != 0x93 && !stop();
         sod += 2 + length) {
      // The length counts its own two bytes, so anything less is not a segment.
      if (!r.ReadU16(base + sod + 2, true, length) || length < 2) break;
      if (b[1] == 0x61) packed += length - 2;  // PPT
      // A PPT's packet headers follow its Zppt.
      uint8_t z = 0;
      if (b[1] == 0x61 && length > 3 && r.ReadAt(base + sod + 4, &z, 1))
        part.packed.push_back({z, sod + 5, sod + 2 + length});
      if (b[1] == 0x52) cods.push_back(sod);
      if (!TJ2000PacketLayout::CodingMarker(b[1])) continue;
      // Stored as marker, 16-bit body length and body, one after another, which is the form Layout
      // reads back. A failed read takes the half-written record off again.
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
    // A cut part goes to cutPart and cutDataBytes and not into the list or the totals, so these
    // cover whole parts alone.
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
  // at moves only past whole parts, so it reaches last exactly when nothing was missing or out of
  // place.
  cut = at != last;
}

// Each tile must have appeared, with at least as many parts as it declared. A tile that declared
// 0, meaning not stated, passes with any number.
bool TJ2000TileParts::Complete(int64_t tileCount) const {
  return !cut && int64_t(tiles.size()) == tileCount &&
         std::all_of(tiles.begin(), tiles.end(), [](const auto& t) { return t.second.seen >= t.second.declared; });
}

// Builds the layout of one tile: the main header's, with the tile's own segments applied in file
// order. A tile without parts simply gets the main layout. False stands for both a raised flag and
// a segment that does not read.
bool TJ2000TileParts::Layout(const TJ2000PacketLayout& main, int64_t p, int64_t q, TJ2000PacketLayout& own,
                             const std::atomic<bool>* flag) const {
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

// Reads a box header at an offset from base. A length of 1 means that 64 bits follow, which makes
// the header 16 bytes, and 0 means up to the limit. A box longer than its surroundings is cut at
// the limit and still accepted.
bool ReadBox(TIEBoundedReader& r, int64_t base, int64_t at, int64_t limit, TJP2Box& box) {
  uint8_t b[16];
  if (at + 8 > limit || !r.ReadAt(base + at, b, 8)) return false;
  uint64_t length = BE32(b), header = 8;
  if (length == 1) {
    if (at + 16 > limit || !r.ReadAt(base + at + 8, b + 8, 8)) return false;
    length = uint64_t(BE32(b + 8)) << 32 | BE32(b + 12);
    header = 16;
  }
  if (length == 0) length = uint64_t(limit - at);
  if (length < header) return false;
  box = {BE32(b + 4), at + int64_t(header), length > uint64_t(limit - at) ? limit : at + int64_t(length)};
  return true;
}

// Sets start only on success, when an SOC marker stands there. If header is given, it receives the
// JP2 header box and the boxes between it and the code stream. Without a jp2c box the search ends
// when ReadBox fails at the end of the file.
bool CodeStreamStart(TIEBoundedReader& r, int64_t base, int64_t& start, TJP2Header* header) {
  static constexpr uint8_t kJP2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  uint8_t b[12];
  if (!r.ReadAt(base, b, 12)) return false;
  int64_t at = 0;
  if (std::memcmp(b, kJP2Signature, 12) == 0) {
    for (TJP2Box box;; at = box.end) {
      if (!ReadBox(r, base, at, r.Size() - base, box)) return false;
      if (box.type == BoxType("jp2c")) {
        at = box.at;
        break;
      }
      if (!header) continue;
      if (header->box.type != 0)
        header->after.push_back(box);
      else if (box.type == BoxType("jp2h"))
        header->box = box;
    }
  }
  if (!r.ReadAt(base + at, b, 2) || b[0] != 0xFF || b[1] != 0x4F) return false;
  start = at;
  return true;
}

bool OpjKnowsMainMarker(uint8_t marker) {
  static constexpr uint8_t kKnown[] = {0x50, 0x52, 0x53, 0x55, 0x57, 0x59, 0x5C, 0x5D, 0x5E,
                                       0x5F, 0x60, 0x63, 0x64, 0x74, 0x75, 0x77, 0x78};
  return std::find(std::begin(kKnown), std::end(kKnown), marker) != std::end(kKnown);
}

// True puts at on the next known marker. On an SOT it returns false but still sets at; on SOD,
// EOC, the end of the data or a raised flag, at is left alone.
bool NextKnownMainMarker(TIEBoundedReader& r, int64_t base, int64_t from, int64_t& at, const std::atomic<bool>* flag) {
  // The chunk's size is even and the scan goes in steps of 2, so a pair is not split between
  // chunks. A marker at an odd distance from the start is not seen.
  std::vector<uint8_t> chunk(1 << 16);
  for (int64_t p = from;; p += int64_t(chunk.size())) {
    const int64_t n = std::min<int64_t>(int64_t(chunk.size()), r.Size() - base - p);
    if (n < 2 || (flag && flag->load()) || !r.ReadAt(base + p, chunk.data(), n)) return false;
    for (int64_t i = 0; i + 1 < n; i += 2) {
      if (chunk[size_t(i)] != 0xFF) continue;
      const uint8_t marker = chunk[size_t(i) + 1];
      if (marker == 0x90) at = p + i;
      if (marker == 0x90 || marker == 0x93 || marker == 0xD9) return false;
      if (OpjKnowsMainMarker(marker)) {
        at = p + i;
        return true;
      }
    }
  }
}

// Notes where a COD's component transform flag lies, if it is 1. A length of 7 is the least that
// reaches the flag: 2 for itself, then 1, 1, 2 and 1.
void TakeTransformFlag(TIEBoundedReader& r, int64_t base, int64_t cod, std::vector<int64_t>& flags) {
  uint8_t b[2];
  // Marker, Lcod, Scod, the progression order and the layers (16 bits), then the flag.
  if (r.ReadAt(base + cod + 2, b, 2) && (b[0] << 8 | b[1]) >= 7 && r.ReadAt(base + cod + 8, b, 1) && b[0] == 1)
    flags.push_back(cod + 8);
}

// Adds up the packets read over all tiles. -1 means too many tiles, or a tile whose layout cannot
// be built. Past the limit it stops early, so the value then shows only that the limit is
// exceeded.
int64_t Packets(const TJ2000PacketLayout& layout, const TJ2000TileParts& parts, int64_t limit) {
  int64_t packets = 0;
  const int64_t tw = layout.TilesAcross(), th = layout.TilesDown();
  if (win::SaturatingProduct(tw, th) > kMaxTiles) return -1;
  TJ2000PacketLayout own;
  for (int64_t q = 0; q < th; ++q)
    for (int64_t p = 0; p < tw; ++p) {
      if (!parts.Layout(layout, p, q, own)) return -1;
      packets = SaturatingSum(packets, own.Tile(p, q).packetsRead);
      if (packets > limit) return packets;
    }
  return packets;
}

}  // namespace iej2000

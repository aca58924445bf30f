// The JPEG 2000 code stream as a decoder walks it (ISO/IEC 15444-1 annexes
// A and B, and I for the JP2 boxes): the boxes up to the code stream, the
// main header's marker segments, the tile-parts, and what the coding
// segments (COD, COC, QCD, QCC, RGN, POC) say of a tile's packets and
// code-blocks. Read through a bounded reader at offsets from the stream's
// origin; nothing here decodes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "imaging/core/ieboundedreader.h"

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

uint32_t BE32(const uint8_t* b);
int64_t CeilDiv(int64_t a, int64_t b);
// Of two counts that are not negative.
int64_t SaturatingSum(int64_t a, int64_t b);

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
  uint64_t At(uint64_t i) const;
};
// The walk's step along x (or y) over the levels of a component, 0 for none
// that fits 32 bits.
uint64_t WalkStep(uint32_t d, uint32_t levels, const uint8_t* pp);
// The positions along one axis from t0 to t1 where a level of step d on the
// component (dx or dy), levelno levels below the top and precincts of 2^pp
// is read in a walk of step walk. False where OpenJPEG never reads it.
bool PositionAxis(uint64_t t0, uint64_t t1, uint64_t walk, uint32_t d, uint32_t levelno, uint32_t pp,
                  TJ2000PositionAxis& a);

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
    int32_t BitPlanes(uint32_t r, uint32_t b) const;
    // Sqcd or Sqcc and what follows, as OpenJPEG reads them: as many bands
    // as the segment holds, one byte each without quantisation and two
    // otherwise; scalar derived, the first band's exponent less one a level
    // for every band past it, at least 0.
    void Quantisation(const uint8_t* b, size_t size);
    void TakeQuantisation(const TComp& from);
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
  static bool Coding(const uint8_t* b, size_t size, bool precincts, TComp& c);
  // The SIZ segment's body: empty when read, else what is wrong with it.
  std::string Siz(const std::vector<uint8_t>& v);
  int64_t TilesAcross() const;
  int64_t TilesDown() const;
  // Tile p, q of the grid as far as it covers the image, on the reference grid.
  struct TArea {
    int64_t x0, y0, x1, y1;
  };
  TArea Area(int64_t p, int64_t q) const;
  // Tile-components that hold at least one sample: every such pair has a
  // packet of its own in each tile, however its tile codes it. Rows and
  // columns of tiles count apart, so a grid of 65535 tiles takes no longer
  // than its sides.
  int64_t CoveredTileComponents() const;
  // Whether tile p, q holds a sample of some component: component k's part
  // of it spans CeilDiv(x0, dx) to CeilDiv(x1, dx) across and the same with
  // dy down, none where either span is empty. A tile that holds none codes
  // nothing, and encoders leave its tile-parts out.
  bool HoldsSamples(int64_t p, int64_t q) const;
  // The tiles of the grid that hold a sample of some component.
  int64_t TilesHoldingSamples() const;
  // The segments that say how packets and code-blocks are coded: COD, COC,
  // QCD, QCC, RGN, POC.
  static bool CodingMarker(uint8_t marker);
  bool Segment(uint8_t marker, const std::vector<uint8_t>& v);
  // Whether the passes reach every resolution level of every component. Of
  // a tile whose progression order changes leave a level out, OpenJPEG's
  // tile call gives the samples of the highest level it read only, packed.
  bool EveryResolution() const;
  // What tile p, q of the grid holds, component by component, resolution
  // level by level and band by band.
  TJ2000TileCost Tile(int64_t p, int64_t q) const;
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
  bool specified = false;         // a colr box was read, of either method
  std::vector<uint8_t> bits;      // Bi of each palette column
  std::vector<uint32_t> entries;  // the palette's rows, a value for each column
  std::vector<TMapping> mapping;  // CMP, MTYP, PCOL of each channel
  std::vector<TDefinition> definitions;

  // False with the fault when a box the colours come from is unreadable.
  bool Read(TIEBoundedReader& r, int64_t base, const TJP2Header& header, std::string& fault);

private:
  static bool Unreadable(const char* what, std::string& fault);
  // NE, NPC and each column's Bi, then the rows, each value in whole bytes.
  bool Palette(const std::vector<uint8_t>& b);
  bool Mapping(const std::vector<uint8_t>& b);
  bool Definitions(const std::vector<uint8_t>& b);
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
  void Walk(TIEBoundedReader& r, int64_t base, int64_t at, int64_t tileCount, const std::atomic<bool>* flag = nullptr);
  // Every tile of the grid with all its tile-parts, whole.
  bool Complete(int64_t tileCount) const;
  // The layout of tile p, q: the main header's as the tile's own segments
  // leave it. False when one is unreadable, or when the flag, when given and
  // looked at every so many segments, is raised.
  bool Layout(const TJ2000PacketLayout& main, int64_t p, int64_t q, TJ2000PacketLayout& own,
              const std::atomic<bool>* flag = nullptr) const;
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

// The weighing of a JPEG 2000 code stream (j2kweigh.h): OpenJPEG's set-up
// and work as measured, the packet headers read as a decoder reads them
// (ISO/IEC 15444-1 B.10), and what pays for them.
#include "imaging/formats/j2kweigh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <functional>
#include <map>
#include <numeric>

#include "platform/gdi/imagegate.h"
#include "platform/rtl/sysutils.h"

namespace iej2000 {
namespace {

// What OpenJPEG's header reading holds per tile before any tile data, as
// measured (heap in use after opj_read_header, OpenJPEG 2.5): a coding
// parameter record of about 8.8 KB, and 1 KB for each component.
constexpr int64_t kTileBytes = 8896;
constexpr int64_t kTileComponentBytes = 1088;
// Each tile's copy of a main-header transform record costs this much
// bookkeeping (its array entry and block), and an MCT record its array too.
constexpr int64_t kTransformRecordBytes = 64;
// What the copies of those records into all tiles may take together. A
// colour transform of four components takes a few hundred bytes a tile, so
// pictures of thousands of tiles keep theirs.
constexpr int64_t kTransformCopyBytes = int64_t(4) << 20;
// What setting up the tiles may cost against what the picture needs (its
// samples as OpenJPEG holds them, 4 bytes each, and the 24-bit bitmap): at
// most this many times that, plus a fixed allowance for small pictures.
constexpr int64_t kSetUpPerPictureByte = 8;
constexpr int64_t kSetUpAllowance = int64_t(32) << 20;
// What OpenJPEG 2.5 was measured to hold when a tile's decoding starts (peak
// address space over a run of crafted tiles): about 400 bytes for each
// code-block and 170 for each precinct of a band; and, when a tile-part
// declares its tile's count of tile-parts, an index entry for each.
constexpr int64_t kCodeBlockBytes = 400;
constexpr int64_t kPrecinctBytes = 192;
constexpr int64_t kTilePartIndexBytes = 64;
// So much work needs no coded byte behind it.
constexpr int64_t kFreeWork = int64_t(1) << 23;
// The packet iterator's walk in the position-led orders steps over the
// tile's positions at the smallest precinct step; a step was measured at 4
// to 6 ns (OpenJPEG 2.5), so eight count as one sample.
constexpr int64_t kWalkStepsPerSample = 8;
// OpenJPEG's t1 runs every coding pass a packet header declares over every
// sample of its code-block, whatever the code-block's bytes: crafted
// code-blocks of 64 x 64 (OpenJPEG 2.5, Release, one core) took 3.5 to 7 ns
// a pass and sample by the passes declared (1 to 88 of 30 bit-planes), against
// about 50 ns for a sample of the picture; six count as one sample.
constexpr int64_t kPassSamplesPerSample = 6;
// OpenJPEG's t2 reads every packet the iterator reaches (about 80 ns one
// that is empty, against some 36 ns a sample of a photograph's decoding, on
// the same machine and run); and, for every packet whose first bit is 1,
// visits every code-block of its precinct in every band that is not empty,
// whatever the tag trees say: 40 to 70 ns a code-block (a tag tree's walk
// from leaf to root and back, 0x80 packets over precincts of 256 to a
// million code-blocks of 4 x 4; more in the larger ones), and some 130 ns
// the packet. The reading's work is counted in eighths of a sample.
constexpr int64_t kPacketWork = 3;           // samples
constexpr int64_t kVisitWork = 14;           // eighths of a sample
constexpr int64_t kNonEmptyPacketWork = 32;  // eighths of a sample
constexpr int64_t kReadingWorkPerSample = 8;
// OpenJPEG makes a codeword segment for every one the passes a packet header
// declares start, past the code-block's bit-planes too (t2.c,
// opj_t2_init_seg, its records grown ten at a time), and a chunk for each
// segment a packet brings data to (opj_t2_read_packet_data); its t1 starts
// and ends its decoder on every segment and copies every chunk (t1.c,
// opj_t1_decode_cblk), whether a pass runs or not. Measured (OpenJPEG 2.5,
// Release, one core, a sample's worth some 36 ns) over code-blocks of 4 x 4
// where no pass ran: a segment with its chunk 92 ns (1,024 code-blocks of
// 660 segments each, terminated on each pass; 99 ns in bypass) to 154 ns
// (256 of 5,200 each); one of a code-block's first ten, whose records need
// no growing, 14 ns. Two samples' worth a segment, one a chunk.
constexpr int64_t kSegmentWork = 16;  // eighths of a sample
constexpr int64_t kChunkWork = 8;     // eighths of a sample
// OpenJPEG's decoding of a tile has a part whatever the tile holds: its
// tile-part headers read, its coding records copied, its code-blocks' and
// precincts' arrays taken, cleared and given back, its samples put in the
// picture. Measured (OpenJPEG 2.5, Release, one core of a virtual machine
// whose first touch of a page costs microseconds, a sample's worth 35 ns):
// 50 us a tile over 2,967 tiles of a few samples, up to 140 us while other
// processes kept the machine busy.
constexpr int64_t kTileWork = 2048;  // samples
// The buffer of code-block flags OpenJPEG's high-throughput decoder allocates.
constexpr int64_t kHighThroughputFlagBytes = 2640;
// OpenJPEG refuses a tile with more progression order changes than this,
// counting the main header's and the tile's own.
constexpr size_t kMaxProgressionChanges = 31;
// Samples up to this many are free of it too: a flat picture of a camera's
// size or a blank page (ours or another writer's) codes in a few hundred
// bytes, and its samples cost what any picture of that size does.
constexpr int64_t kFreeSamples = int64_t(1) << 26;

// The main header's transform records as OpenJPEG keeps them: one per index
// (a later record of the same index takes the place of the earlier one).
struct TJ2000Transforms {
  std::map<uint16_t, int64_t> mct;  // Imct: the largest segment of that index
  std::bitset<256> mcc;             // Imcc
  bool mco = false;

  bool Any() const { return !mct.empty() || mcc.any() || mco; }
  // What each tile's copy of them takes.
  int64_t PerTile(uint32_t comps) const {
    int64_t bytes = 0;
    for (const auto& [index, size] : mct) bytes += size + kTransformRecordBytes;
    bytes += int64_t(mcc.count()) * kTransformRecordBytes;
    // MCO: the decoding matrix and offsets, 32-bit floats.
    if (mco) bytes += 4 * int64_t(comps) * (comps + 1) + kTransformRecordBytes;
    return bytes;
  }
};

// A tile's bytes spread over ranges of the stream (its tile-parts' data, or
// its packed packet headers), read through a small window: headers are read
// a few bytes at a time, and the code-block data between them are passed over.
class TJ2000Bytes {
public:
  TJ2000Bytes(TIEBoundedReader& r, int64_t base) : r_(r), base_(base) {}
  void Add(int64_t from, int64_t to) {
    if (to <= from) return;
    ranges_.push_back({from, to, size_});
    size_ += to - from;
  }
  int64_t Size() const { return size_; }
  // The byte at pos; -1 past the end, or where the stream cannot be read.
  int32_t At(int64_t pos) {
    if (pos < 0 || pos >= size_) return -1;
    if ((pos < at_ || pos >= at_ + int64_t(window_.size())) && !Fill(pos)) return -1;
    return window_[size_t(pos - at_)];
  }
  // The bytes from pos on as far as the window holds them: where they
  // start, and how many; none past the end.
  const uint8_t* From(int64_t pos, int64_t& count) {
    count = 0;
    if (At(pos) < 0) return nullptr;
    count = at_ + int64_t(window_.size()) - pos;
    return window_.data() + (pos - at_);
  }

private:
  struct TRange {
    int64_t from, to, at;  // in the stream, and where it starts in these bytes
  };
  bool Fill(int64_t pos) {
    const auto g = std::upper_bound(ranges_.begin(), ranges_.end(), pos,
                                    [](int64_t p, const TRange& range) { return p < range.at; }) -
                   1;
    const int64_t n = std::min<int64_t>(4096, g->to - g->from - (pos - g->at));
    window_.resize(size_t(n));
    at_ = pos;
    if (r_.ReadAt(base_ + g->from + (pos - g->at), window_.data(), n)) return true;
    window_.clear();
    return false;
  }
  TIEBoundedReader& r_;
  int64_t base_, size_ = 0, at_ = 0;
  std::vector<TRange> ranges_;
  std::vector<uint8_t> window_;
};

// The bits of a packet header: after a byte of 0xFF only seven bits of the
// next count (B.10.1). Past the end it reads 0s, as OpenJPEG does, and says so.
struct TJ2000HeaderBits {
  TJ2000Bytes* bytes;
  int64_t pos;
  uint32_t buf = 0;
  int32_t ct = 0;
  bool past = false;
  const uint8_t *next = nullptr, *end = nullptr;  // the bytes at pos the window holds

  void ByteIn() {
    buf = (buf << 8) & 0xFFFF;
    ct = buf == 0xFF00 ? 7 : 8;
    if (next == end) {
      int64_t count = 0;
      next = bytes->From(pos, count);
      end = next + count;
      if (count == 0) {
        past = true;
        return;
      }
    }
    buf |= *next++;
    ++pos;
  }
  uint32_t Bit() {
    if (ct == 0) ByteIn();
    return buf >> --ct & 1;
  }
  uint32_t Bits(int32_t n) {
    uint32_t v = 0;
    while (n > 0) {
      if (ct == 0) ByteIn();
      const int32_t take = std::min(n, ct);
      v = v << take | (buf >> (ct - take) & ((1u << take) - 1));
      ct -= take;
      n -= take;
    }
    return v;
  }
  // The header's end: a byte of 0xFF takes the next one with it.
  void Align() {
    if ((buf & 0xFF) == 0xFF) ByteIn();
    ct = 0;
  }
};

// What one tile's packet headers make OpenJPEG do, read as its t2 reads them
// (ISO/IEC 15444-1 B.10), in the order its packet iterator reaches the
// packets (B.12):
// - A packet whose first bit is 1 makes OpenJPEG visit every code-block of
//   its precinct in every band that is not empty, whatever the tag trees
//   say: its reading work (kVisitWork a code-block, kNonEmptyPacketWork the
//   packet) is counted, and the checkpoint asked, before they are visited.
// - OpenJPEG's t1 runs every coding pass declared, up to those the
//   code-block's bit-planes allow, over every sample of the code-block:
//   counted in passSamples, whose packets' bytes (header and data) pay.
// - The codeword segments and chunks the passes declared make are counted
//   too (kSegmentWork and kChunkWork, with the reading's work), passes that
//   run or not: a packet that makes any pays with its bytes as well.
// - The tag trees are OpenJPEG's: every node starts at 999, so that past
//   layer 998 a code-block is included without a bit, and zero bit-planes
//   stop at 999.
// - It keeps what it must of each precinct as compactly as it can: a word
//   for every precinct of the tile, and the trees and code-blocks of a
//   precinct only once one of its bands includes something; and a bit for
//   every packet, the iterator's record of those read.
class TJ2000TileReading {
public:
  // OpenJPEG's t1 of high-throughput code-blocks runs a cleanup pass and at
  // most one refinement of each kind; a code-block that declares more is
  // refused by it after the headers are read.
  static constexpr uint32_t kMostHighThroughputPasses = 3;

  int64_t passSamples = 0;   // passes OpenJPEG runs times the samples of their code-blocks
  int64_t readingWork = 0;   // the reading's own, in eighths of a sample
  int64_t codingBytes = 0;   // bytes of packets whose passes run
  int64_t segmentBytes = 0;  // OpenJPEG's records of the code-blocks' segments and their data
  int64_t packets = 0;       // read
  int64_t visits = 0;        // code-blocks visited
  int64_t segments = 0;      // codeword segments OpenJPEG starts
  int64_t chunks = 0;        // pieces of segments that packets bring
  bool stopped = false;      // the checkpoint stopped the reading
  bool through = false;      // the iterator came to its end before the tile's data or headers

  // Asked before the code-blocks of a packet are visited (of one that
  // visits more than a few), and every few thousand packets; false stops
  // the reading.
  std::function<bool(const TJ2000TileReading&)> checkpoint;

  // The tile's packet headers come from its data, or from packed headers:
  // its PPT segments, or the main header's PPM, which OpenJPEG reads from
  // tile to tile where the last one stopped (headerAt carries over).
  TJ2000TileReading(const TJ2000PacketLayout& layout, TJ2000Bytes& data, TJ2000Bytes* headers, int64_t* headerAt)
      : layout_(layout),
        data_(data),
        headers_(headers ? *headers : data),
        packed_(headers != nullptr),
        headerAt_(headerAt ? headerAt : &ownHeaderAt_) {}
  // The tile's geometry; false where its records would take more than
  // budget bytes (they never take more than OpenJPEG's own).
  bool Prepare(int64_t p, int64_t q, int64_t budget);
  // False where the headers cannot be read as OpenJPEG reads them without
  // an error (what was read until then is counted), or where the
  // checkpoint stopped it.
  bool Read();
  // The most passes' samples the tile's headers could declare that
  // OpenJPEG would run: every code-block at the most its band's bit-planes
  // allow, 3 (Mb + the region's shift, at most 30) - 2, or
  // kMostHighThroughputPasses, times its area.
  int64_t MostPassSamples() const;
  // The tile's bytes that the reading has not passed yet.
  int64_t Unread() const {
    return std::max<int64_t>(data_.Size() - dataAt_, 0) +
           (packed_ ? std::max<int64_t>(headers_.Size() - *headerAt_, 0) : 0);
  }
  // What the reading holds.
  int64_t HeldBytes() const {
    return int64_t(slots_.capacity() * sizeof(uint32_t) + read_.capacity() * sizeof(uint64_t) +
                   nodes_.capacity() * sizeof(TNode) + blocks_.capacity() * sizeof(TBlock) +
                   included_.capacity() * sizeof(uint64_t) + bands_.capacity() * sizeof(TBandRecord) +
                   precincts_.capacity() * sizeof(TPrecinctRecord));
  }

private:
  static constexpr uint32_t kRecord = 0x80000000u;  // a slot that holds a record's index
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint16_t kUnknown = 999;  // OpenJPEG's tag tree value before a bit says otherwise
  static constexpr int64_t kAskedVisits = 64;
  struct TBand {
    int64_t x0, y0, x1, y1;  // on the band's grid
    int64_t cbgx0, cbgy0;    // the first precinct's corner there
    uint8_t cbgw, cbgh, cbw, cbh;
    int32_t top;  // Mb and the region's shift: a code-block's bit-planes before its zero ones
  };
  struct TLevel {
    uint32_t pw = 0, ph = 0, pdx = 0, pdy = 0, levelno = 0, bands = 0;
    TBand band[3];
    size_t slots = 0, read = 0;  // where its precincts' slots and packets' bits start
  };
  struct TNode {
    uint16_t value = kUnknown, low = 0;
  };
  // A code-block once included: its codeword segments so far, the passes
  // declared (at most 65535 are told apart: no code-block runs more than
  // 88) and those of its last segment (a high-throughput one's may pass the
  // segment's most, which is never met again), its bit-planes and Lblock.
  struct TBlock {
    uint32_t segments = 0;
    uint16_t passes = 0, segmentPasses = 0;
    int16_t bpno = 0;  // bit-planes to code: OpenJPEG's bpno_plus_one
    uint8_t lblock = 3, segmentMost = 0;
  };
  struct TBandRecord {
    uint32_t nodes, blocks, cw, ch, included;
    uint32_t bits;  // where its rows of bits, a bit for each code-block included, start
  };
  struct TPrecinctRecord {
    uint32_t band[3];
  };
  // A tag tree's levels, leaves first: where each starts and how wide it is.
  struct TTree {
    uint32_t levels = 0, nodes = 0;
    uint32_t at[21], w[20];
    TTree(uint32_t cw, uint32_t ch) {
      for (uint32_t lw = cw, lh = ch;; lw = (lw + 1) / 2, lh = (lh + 1) / 2) {
        at[levels] = nodes;
        w[levels++] = lw;
        nodes += lw * lh;
        if (lw <= 1 && lh <= 1) break;
      }
      at[levels] = nodes;
    }
  };
  // A precinct of a band: its code-blocks' grid.
  struct TPrecinct {
    int64_t x0, y0, x1, y1, bx0, by0;  // the precinct in the band; its first code-block's corner
    uint32_t cw, ch;
  };

  TPrecinct PrecinctOf(const TLevel& level, const TBand& band, uint32_t k) const;
  bool Packet(uint32_t c, uint32_t r, uint32_t l, uint32_t k);
  bool BandOf(const TBand& band, const TPrecinct& precinct, TBandRecord& record, uint32_t threshold, uint32_t c);
  // Where a tag tree's last walk went: its leaf, the lowest level it
  // reached, the low it left at each level, and the level it stopped at
  // (-1 for none).
  struct TPath {
    uint32_t x = UINT32_MAX, y = UINT32_MAX, from = 32;
    int32_t stop = -1;
    uint32_t low[20];
  };
  static int32_t Decode(TJ2000HeaderBits& bits, TNode* tree, const TTree& t, TPath& path, uint32_t x, uint32_t y,
                        uint32_t threshold, TNode* leaf = nullptr);
  uint32_t NewRecord(const TLevel& level, uint32_t k, uint32_t low);
  bool Visit(uint32_t c, uint32_t r, uint32_t l, uint32_t k);
  bool Tick();
  bool Pass(const TJ2000PacketLayout::TPass& pass);
  bool PositionLed(const TJ2000PacketLayout::TPass& pass);

  const TJ2000PacketLayout& layout_;
  TJ2000Bytes& data_;
  TJ2000Bytes& headers_;
  bool packed_;
  int64_t ownHeaderAt_ = 0;
  int64_t* headerAt_;
  int64_t dataAt_ = 0;
  TJ2000HeaderBits* bits_ = nullptr;  // the packet header being read
  TJ2000PacketLayout::TArea area_{};
  std::array<std::vector<TLevel>, 4> levels_;
  uint32_t mostLevels_ = 0;
  std::vector<uint32_t> slots_;
  std::vector<uint64_t> read_;
  std::vector<TNode> nodes_;
  std::vector<TBlock> blocks_;
  std::vector<uint64_t> included_;
  std::vector<TBandRecord> bands_;
  std::vector<TPrecinctRecord> precincts_;
  int64_t budget_ = 0;
  uint32_t ticks_ = 0;
  int64_t packetWork_ = 0, packetLength_ = 0;
  bool end_ = false;         // the tile's data or headers are used up, or OpenJPEG stops
  bool unreadable_ = false;  // OpenJPEG would stop with an error here
};

// OpenJPEG's division by a power of two rounding up, on 64 bits: of a
// negative number, towards 0.
inline int64_t CeilShift(int64_t a, uint32_t k) { return (a + (int64_t(1) << k) - 1) >> k; }

bool TJ2000TileReading::Prepare(int64_t p, int64_t q, int64_t budget) {
  budget_ = budget;
  area_ = layout_.Area(p, q);
  size_t slots = 0, bits = 0;
  for (uint32_t c = 0; c < layout_.comps; ++c) {
    const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
    const int64_t tcx0 = CeilDiv(area_.x0, comp.dx), tcx1 = CeilDiv(area_.x1, comp.dx);
    const int64_t tcy0 = CeilDiv(area_.y0, comp.dy), tcy1 = CeilDiv(area_.y1, comp.dy);
    mostLevels_ = std::max(mostLevels_, comp.levels);
    levels_[c].assign(comp.levels, TLevel());
    for (uint32_t r = 0; r < comp.levels; ++r) {
      TLevel& level = levels_[c][r];
      level.levelno = comp.levels - 1 - r;
      level.pdx = comp.ppx[r];
      level.pdy = comp.ppy[r];
      const int64_t rx0 = CeilShift(tcx0, level.levelno), rx1 = CeilShift(tcx1, level.levelno);
      const int64_t ry0 = CeilShift(tcy0, level.levelno), ry1 = CeilShift(tcy1, level.levelno);
      const int64_t px0 = rx0 >> level.pdx << level.pdx, py0 = ry0 >> level.pdy << level.pdy;
      level.pw = rx0 == rx1 ? 0 : uint32_t(((CeilShift(rx1, level.pdx) << level.pdx) - px0) >> level.pdx);
      level.ph = ry0 == ry1 ? 0 : uint32_t(((CeilShift(ry1, level.pdy) << level.pdy) - py0) >> level.pdy);
      // A code-block lies within a precinct, which is half as wide in a
      // band past the lowest resolution level.
      const uint32_t cbgw = r == 0 ? level.pdx : std::max(level.pdx, 1u) - 1;
      const uint32_t cbgh = r == 0 ? level.pdy : std::max(level.pdy, 1u) - 1;
      level.bands = r == 0 ? 1 : 3;
      for (uint32_t b = 0; b < level.bands; ++b) {
        TBand& band = level.band[b];
        const uint32_t bandno = r == 0 ? 0 : b + 1;
        if (r == 0) {
          band.x0 = rx0, band.y0 = ry0, band.x1 = rx1, band.y1 = ry1;
        } else {
          const int64_t ox = int64_t(bandno & 1) << level.levelno, oy = int64_t(bandno >> 1) << level.levelno;
          band.x0 = CeilShift(tcx0 - ox, level.levelno + 1), band.x1 = CeilShift(tcx1 - ox, level.levelno + 1);
          band.y0 = CeilShift(tcy0 - oy, level.levelno + 1), band.y1 = CeilShift(tcy1 - oy, level.levelno + 1);
        }
        band.cbgx0 = r == 0 ? px0 : CeilShift(px0, 1);
        band.cbgy0 = r == 0 ? py0 : CeilShift(py0, 1);
        band.cbgw = uint8_t(cbgw), band.cbgh = uint8_t(cbgh);
        band.cbw = uint8_t(std::min(comp.xcb, cbgw)), band.cbh = uint8_t(std::min(comp.ycb, cbgh));
        band.top = int32_t(comp.roiShift) + comp.BitPlanes(r, bandno);
      }
      const size_t precincts = size_t(level.pw) * level.ph;
      level.slots = slots;
      level.read = bits;
      slots += precincts;
      bits += precincts * layout_.layers;
      if (int64_t(slots) * 4 + int64_t(bits / 8) > budget_) return false;
    }
  }
  slots_.assign(slots, 0);
  read_.assign((bits + 63) / 64, 0);
  return true;
}

TJ2000TileReading::TPrecinct TJ2000TileReading::PrecinctOf(const TLevel& level, const TBand& band, uint32_t k) const {
  TPrecinct p;
  const int64_t cx = band.cbgx0 + (int64_t(k % level.pw) << band.cbgw);
  const int64_t cy = band.cbgy0 + (int64_t(k / level.pw) << band.cbgh);
  p.x0 = std::max(cx, band.x0), p.x1 = std::min(cx + (int64_t(1) << band.cbgw), band.x1);
  p.y0 = std::max(cy, band.y0), p.y1 = std::min(cy + (int64_t(1) << band.cbgh), band.y1);
  p.bx0 = p.x0 >> band.cbw << band.cbw, p.by0 = p.y0 >> band.cbh << band.cbh;
  p.cw = uint32_t(std::max<int64_t>((CeilShift(p.x1, band.cbw) << band.cbw) - p.bx0, 0) >> band.cbw);
  p.ch = uint32_t(std::max<int64_t>((CeilShift(p.y1, band.cbh) << band.cbh) - p.by0, 0) >> band.cbh);
  return p;
}

int64_t TJ2000TileReading::MostPassSamples() const {
  int64_t most = 0;
  for (uint32_t c = 0; c < layout_.comps; ++c)
    for (const TLevel& level : levels_[c])
      for (uint32_t b = 0; b < level.bands; ++b) {
        const TBand& band = level.band[b];
        const int64_t w = band.x1 - band.x0, h = band.y1 - band.y0;
        if (w <= 0 || h <= 0) continue;
        const int32_t top = std::min(band.top, 30);
        const int64_t passes = layout_.comp[c].style & 0x40 ? kMostHighThroughputPasses : top >= 1 ? 3 * top - 2 : 0;
        most = SaturatingSum(most, win::SaturatingProduct(passes, win::SaturatingProduct(w, h)));
      }
  return most;
}

// A leaf of a tag tree decoded against a threshold as OpenJPEG decodes it
// (B.10.2): from the root down, each node's bits until its value is known
// or its low reaches the threshold. The nodes the last walk of the same
// packet took and this one takes again are where it left them, and are
// passed over. Of the inclusion tree, the walk stops at the first node known
// to be at the threshold or past it: every leaf under it then reads no bit
// and is not included, and a later packet raises their nodes' lows to its
// own on the way down. -1 for a leaf below the threshold, else the level of
// that node.
int32_t TJ2000TileReading::Decode(TJ2000HeaderBits& bits, TNode* tree, const TTree& t, TPath& path, uint32_t x,
                                  uint32_t y, uint32_t threshold, TNode* leaf) {
  uint32_t k =
      std::max<uint32_t>({uint32_t(std::bit_width(x ^ path.x)), uint32_t(std::bit_width(y ^ path.y)), path.from});
  uint32_t low = 0;
  if (k < t.levels) {
    if (path.stop >= 0 && k <= uint32_t(path.stop)) return path.stop;
    low = path.low[k];
  } else {
    k = t.levels;
  }
  path.x = x, path.y = y;
  while (k-- > 0) {
    TNode* n = k == 0 && leaf ? leaf : tree + t.at[k] + (y >> k) * t.w[k] + (x >> k);
    if (low > n->low)
      n->low = uint16_t(low);
    else
      low = n->low;
    while (low < threshold && low < n->value) {
      if (bits.Bit())
        n->value = uint16_t(low);
      else
        ++low;
    }
    n->low = uint16_t(low);
    path.low[k] = low;
    if (n->value >= threshold) {
      path.from = k;
      path.stop = int32_t(k);
      return path.stop;
    }
  }
  path.from = 0;
  path.stop = -1;
  return -1;
}

uint32_t TJ2000TileReading::NewRecord(const TLevel& level, uint32_t k, uint32_t low) {
  TPrecinctRecord record{{kNone, kNone, kNone}};
  for (uint32_t b = 0; b < level.bands; ++b) {
    const TBand& band = level.band[b];
    if (band.x1 <= band.x0 || band.y1 <= band.y0) continue;
    const TPrecinct p = PrecinctOf(level, band, k);
    if (p.cw == 0 || p.ch == 0) continue;
    const TTree tree(p.cw, p.ch);
    const size_t nodes = nodes_.size(), blocks = blocks_.size();
    // The zero bit-planes' tree without its leaves: each is read once, when
    // its code-block is first included.
    const size_t count = 2 * size_t(tree.nodes) - size_t(p.cw) * p.ch;
    if (nodes + count >= kRecord || blocks + size_t(p.cw) * p.ch >= kRecord) return kNone;
    nodes_.resize(nodes + count);
    // The inclusion tree's root where the packets read so far left it.
    nodes_[nodes + tree.at[tree.levels - 1]].low = uint16_t(low);
    blocks_.resize(blocks + size_t(p.cw) * p.ch);
    const size_t bits = included_.size();
    if (bits + size_t(p.ch) * ((p.cw + 63) / 64) >= kRecord) return kNone;
    included_.resize(bits + size_t(p.ch) * ((p.cw + 63) / 64));
    record.band[b] = uint32_t(bands_.size());
    bands_.push_back({uint32_t(nodes), uint32_t(blocks), p.cw, p.ch, 0, uint32_t(bits)});
  }
  precincts_.push_back(record);
  if (HeldBytes() > budget_) return kNone;
  return uint32_t(precincts_.size() - 1);
}

// A band of a packet that is not empty: each code-block in turn, as OpenJPEG
// reads it: inclusion (the tag tree until the code-block is first included,
// then a bit), zero bit-planes, coding passes, Lblock and the lengths of the
// codeword segments the passes fall in.
bool TJ2000TileReading::BandOf(const TBand& band, const TPrecinct& precinct, TBandRecord& record, uint32_t threshold,
                               uint32_t c) {
  const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
  const bool ht = (comp.style & 0x40) != 0;
  const TTree tree(record.cw, record.ch);
  TNode* inclusion = &nodes_[record.nodes];
  // The zero bit-planes' tree as Decode addresses it: its leaves, which are
  // not kept, before its first level.
  TNode* zero = inclusion + tree.nodes - tree.at[1];
  const size_t stride = (record.cw + 63) / 64;
  // The next code-block included before in row iy from ix on, before end.
  auto nextIncluded = [&](uint32_t iy, uint32_t ix, uint32_t end) {
    const uint64_t* row = &included_[record.bits + iy * stride];
    while (ix < end) {
      const uint64_t word = row[ix / 64] >> (ix % 64);
      if (word != 0) return std::min(end, ix + uint32_t(std::countr_zero(word)));
      ix = (ix / 64 + 1) * 64;
    }
    return end;
  };
  // Once a node is known to be at the threshold or past it, no code-block
  // under it not included yet reads a bit or is included: the reading goes
  // on at the next one included before, or past the node's span.
  bool quiet = false;
  TPath inclusionPath, zeroPath;
  // The header's bits, here where they may stay in registers.
  TJ2000HeaderBits bits = *bits_;
  struct TKeep {
    TJ2000HeaderBits &from, &to;
    ~TKeep() { to = from; }
  } keep{bits, *bits_};
  // The record's fields, which the code-blocks' stores could otherwise be
  // taken to change.
  const uint32_t cw = record.cw, ch = record.ch;
  uint64_t* const includedRows = &included_[record.bits];
  TBlock* const blocks = &blocks_[record.blocks];
  uint32_t steps = 0;
  for (uint32_t iy = 0; iy < ch; ++iy)
    for (uint32_t ix = 0; ix < cw; ++ix) {
      // Within a band of many code-blocks too the checkpoint is asked now and then.
      if (++steps % 16384 == 0 && checkpoint && !checkpoint(*this)) return !(stopped = true);
      const bool included = includedRows[iy * stride + ix / 64] >> (ix % 64) & 1;
      if (included && !bits.Bit()) continue;
      TBlock& block = blocks[iy * cw + ix];
      if (!included) {
        if (quiet || record.included == cw * ch) {
          ix = nextIncluded(iy, ix, cw) - 1;
          continue;
        }
        const int32_t past = Decode(bits, inclusion, tree, inclusionPath, ix, iy, threshold);
        if (past >= 0) {
          quiet = past == int32_t(tree.levels) - 1;
          ix = nextIncluded(iy, ix + 1, std::min(cw, ((ix >> past) + 1) << past)) - 1;
          continue;
        }
        // Zero bit-planes: OpenJPEG raises the threshold until the leaf is
        // known, which it always is at 1000.
        TNode leaf;
        Decode(bits, zero, tree, zeroPath, ix, iy, kUnknown + 1, &leaf);
        block.bpno = int16_t(std::clamp<int32_t>(band.top - leaf.value, -1000, 1000));
        includedRows[iy * stride + ix / 64] |= uint64_t(1) << (ix % 64);
        ++record.included;
      }
      // Number of coding passes (B.10.6) and Lblock's increment (B.10.7.1).
      uint32_t passes = 1;
      if (bits.Bit()) {
        passes = 2;
        if (bits.Bit()) {
          passes = 3 + bits.Bits(2);
          if (passes == 6) {
            passes = 6 + bits.Bits(5);
            if (passes == 37) passes = 37 + bits.Bits(7);
          }
        }
      }
      while (bits.Bit()) block.lblock = uint8_t(std::min(block.lblock + 1, 255));
      // The codeword segments, as OpenJPEG starts them: after every pass
      // (termination on each), after the first ten and then by turns after
      // two raw passes and one coded pass (bypass), or after 109; a
      // high-throughput code-block's first holds one pass, the next all that
      // follow in the packet. A segment takes OpenJPEG a record, and each
      // piece of one a packet brings another (chunks), about 48 bytes each
      // with what their arrays grow by.
      auto start = [&](bool first) {
        const uint32_t before = block.segmentMost;
        block.segmentMost = uint8_t(comp.style & 4   ? 1
                                    : comp.style & 1 ? (first                         ? 10
                                                        : before == 1 || before == 10 ? 2
                                                                                      : 1)
                                                     : 109);
        block.segmentPasses = 0;
        if (++block.segments > 10) segmentBytes += 48;
        ++segments;
      };
      if (block.segments == 0)
        start(true);
      else if (block.segmentPasses == block.segmentMost)
        start(false);
      int64_t length = 0;
      for (uint32_t left = passes; left > 0;) {
        const uint32_t take =
            ht ? (block.segments == 1 ? 1 : left) : std::min(left, uint32_t(block.segmentMost) - block.segmentPasses);
        const int32_t size = block.lblock + int32_t(std::bit_width(take)) - 1;
        // OpenJPEG reads no length of more than 32 bits: its decoding fails there.
        if (size > 32) return !(unreadable_ = true);
        length += bits.Bits(size);
        block.segmentPasses = uint16_t(std::min<uint32_t>(block.segmentPasses + take, UINT16_MAX));
        segmentBytes += 48;
        ++chunks;
        left -= take;
        if (left > 0) start(false);
      }
      packetLength_ += length;
      // The passes OpenJPEG runs of those declared: up to 3 bpno - 2 in all,
      // none where the zero bit-planes reach the band's and the region's
      // shift does not lift them, nor of 31 bit-planes or more.
      const int64_t most = ht                                    ? kMostHighThroughputPasses
                           : block.bpno >= 1 && block.bpno <= 30 ? 3 * block.bpno - 2
                                                                 : 0;
      const int64_t run = std::clamp<int64_t>(most - block.passes, 0, passes);
      block.passes = uint16_t(std::min<uint32_t>(block.passes + passes, UINT16_MAX));
      if (run > 0) {
        // A code-block inside the precinct has the whole size.
        int64_t area = int64_t(1) << (band.cbw + band.cbh);
        if (ix == 0 || iy == 0 || ix + 1 == cw || iy + 1 == ch) {
          const int64_t x0 = std::max(precinct.x0, precinct.bx0 + (int64_t(ix) << band.cbw));
          const int64_t x1 = std::min(precinct.x1, precinct.bx0 + (int64_t(ix + 1) << band.cbw));
          const int64_t y0 = std::max(precinct.y0, precinct.by0 + (int64_t(iy) << band.cbh));
          const int64_t y1 = std::min(precinct.y1, precinct.by0 + (int64_t(iy + 1) << band.cbh));
          area = std::max<int64_t>(x1 - x0, 0) * std::max<int64_t>(y1 - y0, 0);
        }
        packetWork_ += run * area;
      }
    }
  return true;
}

bool TJ2000TileReading::Packet(uint32_t c, uint32_t r, uint32_t l, uint32_t k) {
  const TLevel& level = levels_[c][r];
  // SOP before the packet, in the tile data; OpenJPEG passes over it where it stands.
  if (layout_.sop && data_.Size() - dataAt_ >= 6 && data_.At(dataAt_) == 0xFF && data_.At(dataAt_ + 1) == 0x91)
    dataAt_ += 6;
  int64_t& headerAt = packed_ ? *headerAt_ : dataAt_;
  if (headerAt >= headers_.Size()) {
    end_ = true;
    return true;
  }
  TJ2000HeaderBits bits{&headers_, headerAt};
  bits_ = &bits;
  packetWork_ = 0;
  packetLength_ = 0;
  // The segments and chunks the packet makes are due however its reading ends.
  struct TSegmentWork {
    TJ2000TileReading& t;
    const int64_t segments, chunks;
    int64_t Made() const { return (t.segments - segments) * kSegmentWork + (t.chunks - chunks) * kChunkWork; }
    ~TSegmentWork() { t.readingWork = SaturatingSum(t.readingWork, Made()); }
  } segmentWork{*this, segments, chunks};
  if (bits.Bit()) {
    // Every code-block of the precinct is visited: weighed, and the
    // checkpoint asked, first.
    int64_t visits = 0;
    TPrecinct precinct[3];
    for (uint32_t b = 0; b < level.bands; ++b) {
      const TBand& band = level.band[b];
      precinct[b] = PrecinctOf(level, band, k);
      if (band.x1 > band.x0 && band.y1 > band.y0) visits += int64_t(precinct[b].cw) * precinct[b].ch;
    }
    readingWork = SaturatingSum(readingWork, kNonEmptyPacketWork + visits * kVisitWork);
    this->visits = SaturatingSum(this->visits, visits);
    // A visit of fewer code-blocks costs OpenJPEG less than the question
    // here: those are asked about with the packets, every few thousand.
    if (checkpoint && visits >= kAskedVisits && !checkpoint(*this)) return !(stopped = true);
    uint32_t& slot = slots_[level.slots + k];
    const uint32_t threshold = l + 1;
    if (slot < kRecord) {
      // No band of the precinct has included anything: each band's root
      // alone is read, from where the last packet left it; while none says
      // that a code-block is included, that is all there is.
      uint32_t b = 0, low = slot;
      for (; b < level.bands; ++b) {
        const TBand& band = level.band[b];
        if (band.x1 <= band.x0 || band.y1 <= band.y0 || precinct[b].cw == 0 || precinct[b].ch == 0) continue;
        uint32_t at = slot;
        bool known = false;
        while (at < threshold && at < kUnknown && !known) {
          if (bits.Bit())
            known = true;
          else
            ++at;
        }
        if (known || (at >= kUnknown && threshold > kUnknown)) {
          // This band includes something: the precinct gets its record,
          // the bands before it at the threshold, this one's root as read.
          low = at;
          break;
        }
      }
      if (b == level.bands) {
        slot = std::min(threshold, uint32_t(kUnknown));
      } else {
        const uint32_t index = NewRecord(level, k, slot);
        if (index == kNone) return !(unreadable_ = true);
        slot = kRecord | index;
        const TPrecinctRecord& record = precincts_[index];
        for (uint32_t before = 0; before <= b; ++before) {
          if (record.band[before] == kNone) continue;
          const TBandRecord& band = bands_[record.band[before]];
          const TTree tree(band.cw, band.ch);
          TNode& root = nodes_[band.nodes + tree.at[tree.levels - 1]];
          root.low = uint16_t(before < b ? std::min(threshold, uint32_t(kUnknown)) : low);
          if (before == b && low < kUnknown) root.value = uint16_t(low);
        }
        for (; b < level.bands; ++b)
          if (record.band[b] != kNone && !BandOf(level.band[b], precinct[b], bands_[record.band[b]], threshold, c))
            return false;
      }
    } else {
      const TPrecinctRecord record = precincts_[slot & ~kRecord];
      for (uint32_t b = 0; b < level.bands; ++b)
        if (record.band[b] != kNone && !BandOf(level.band[b], precinct[b], bands_[record.band[b]], threshold, c))
          return false;
    }
  }
  // Passes read from a header cut short count.
  passSamples = SaturatingSum(passSamples, packetWork_);
  bits.Align();
  int64_t headerEnd = bits.pos;
  if (layout_.eph && headers_.At(headerEnd) == 0xFF && headers_.At(headerEnd + 1) == 0x92) headerEnd += 2;
  if (bits.past) {
    // Past the headers' end OpenJPEG reads 0s: no packet after this one
    // includes anything.
    end_ = true;
    return true;
  }
  const int64_t header = headerEnd - headerAt;
  headerAt = headerEnd;
  const int64_t held = std::clamp<int64_t>(data_.Size() - dataAt_, 0, packetLength_);
  if (packetWork_ > 0 || segmentWork.Made() > 0) codingBytes = SaturatingSum(codingBytes, header + held);
  dataAt_ += held;
  // Data cut short: OpenJPEG's strict reading fails the tile there.
  end_ = held < packetLength_;
  return true;
}

bool TJ2000TileReading::Tick() {
  if (++ticks_ % 4096 == 0 && checkpoint && !checkpoint(*this)) return !(stopped = true);
  return true;
}

// A packet the iterator reaches, read unless it was read before (OpenJPEG's
// record of the packets read carries over the passes of the progression
// order changes). False when the reading is to stop.
bool TJ2000TileReading::Visit(uint32_t c, uint32_t r, uint32_t l, uint32_t k) {
  if (!Tick()) return false;
  const TLevel& level = levels_[c][r];
  const size_t bit = level.read + size_t(l) * level.pw * level.ph + k;
  if (bit / 64 >= read_.size()) return !(unreadable_ = true);
  if (read_[bit / 64] >> (bit % 64) & 1) return true;
  read_[bit / 64] |= uint64_t(1) << (bit % 64);
  ++packets;
  readingWork = SaturatingSum(readingWork, kPacketWork * kReadingWorkPerSample);
  return Packet(c, r, l, k) && !end_;
}

// The packets of a pass led by layers or resolution levels: the precincts
// of each component and level in turn.
bool TJ2000TileReading::Pass(const TJ2000PacketLayout::TPass& pass) {
  const uint32_t comps = layout_.comps;
  if (pass.order > TJ2000PacketLayout::kCPRL || pass.cs >= comps) return true;
  if (pass.order >= TJ2000PacketLayout::kRPCL) return PositionLed(pass);
  const uint32_t ce = std::min(pass.ce, comps), lye = std::min(pass.lye, layout_.layers);
  auto levelOf = [&](uint32_t c, uint32_t r) -> const TLevel* {
    return r < levels_[c].size() ? &levels_[c][r] : nullptr;
  };
  auto precincts = [&](uint32_t c, uint32_t r, uint32_t l) {
    const TLevel* level = levelOf(c, r);
    for (uint32_t k = 0; level && k < uint64_t(level->pw) * level->ph; ++k)
      if (!Visit(c, r, l, k)) return false;
    return true;
  };
  // The levels of the pass that hold precincts, by level and component:
  // the layers go over those alone, so that thousands of layers over empty
  // levels (of tiles too small for a component's steps) take no time.
  std::vector<std::pair<uint32_t, uint32_t>> held;
  for (uint32_t r = pass.rs; r < std::min(pass.re, mostLevels_); ++r)
    for (uint32_t c = pass.cs; c < ce; ++c)
      if (const TLevel* level = levelOf(c, r); level && level->pw > 0 && level->ph > 0) held.emplace_back(r, c);
  if (pass.order == TJ2000PacketLayout::kLRCP) {
    for (uint32_t l = 0; l < lye && !held.empty(); ++l)
      for (const auto& [r, c] : held)
        if (!precincts(c, r, l)) return false;
  } else {
    for (size_t from = 0, to = 0; from < held.size(); from = to) {
      while (to < held.size() && held[to].first == held[from].first) ++to;
      for (uint32_t l = 0; l < lye; ++l)
        for (size_t i = from; i < to; ++i)
          if (!precincts(held[i].second, held[i].first, l)) return false;
    }
  }
  return true;
}

// The packets of a pass led by positions, in the order OpenJPEG's iterator
// reads them, without walking its positions: a cursor runs over the
// positions where each component's level is read (TJ2000PositionAxis), row
// by row, and the cursors of the pass are merged in the order of the
// iterator's loops (the position, then component and level as the order
// nests them).
bool TJ2000TileReading::PositionLed(const TJ2000PacketLayout::TPass& pass) {
  const uint32_t comps = layout_.comps, ce = std::min(pass.ce, comps), lye = std::min(pass.lye, layout_.layers);
  const uint8_t order = pass.order;
  const uint64_t tx0 = uint64_t(area_.x0), tx1 = uint64_t(area_.x1), ty0 = uint64_t(area_.y0), ty1 = uint64_t(area_.y1);
  struct TCursor {
    uint64_t y, x, iy, ix;
    uint32_t c, r;
    TJ2000PositionAxis ax, ay;
  };
  auto cursor = [&](uint32_t c, uint32_t r, uint64_t dx, uint64_t dy, std::vector<TCursor>& into) {
    if (r >= levels_[c].size()) return;
    const TLevel& level = levels_[c][r];
    const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
    TCursor t{0, 0, 0, 0, c, r, {}, {}};
    if (level.pw == 0 || level.ph == 0 || !PositionAxis(tx0, tx1, dx, comp.dx, level.levelno, level.pdx, t.ax) ||
        !PositionAxis(ty0, ty1, dy, comp.dy, level.levelno, level.pdy, t.ay))
      return;
    t.x = t.ax.At(0), t.y = t.ay.At(0);
    into.push_back(t);
  };
  auto later = [order](const TCursor& u, const TCursor& v) {
    if (u.y != v.y) return u.y > v.y;
    if (u.x != v.x) return u.x > v.x;
    return order == TJ2000PacketLayout::kCPRL ? u.r > v.r : u.c != v.c ? u.c > v.c : u.r > v.r;
  };
  auto merge = [&](std::vector<TCursor>& heap) {
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      TCursor& t = heap.back();
      const TLevel& level = levels_[t.c][t.r];
      const TJ2000PacketLayout::TComp& comp = layout_.comp[t.c];
      // The precinct, as OpenJPEG finds it from the position on 32 bits.
      const uint64_t ux = uint64_t(comp.dx) << level.levelno, uy = uint64_t(comp.dy) << level.levelno;
      const uint32_t prci = uint32_t((t.x + ux - 1) / ux) >> level.pdx,
                     prcj = uint32_t((t.y + uy - 1) / uy) >> level.pdy;
      const uint32_t precinct = (prci - (uint32_t((tx0 + ux - 1) / ux) >> level.pdx)) +
                                (prcj - (uint32_t((ty0 + uy - 1) / uy) >> level.pdy)) * level.pw;
      // A precinct past the level's would be an error of OpenJPEG's.
      if (precinct >= uint64_t(level.pw) * level.ph) return !(unreadable_ = true);
      for (uint32_t l = 0; l < lye; ++l)
        if (!Visit(t.c, t.r, l, precinct)) return false;
      if (++t.ix == t.ax.count) {
        t.ix = 0;
        ++t.iy;
      }
      if (t.iy == t.ay.count) {
        heap.pop_back();
        continue;
      }
      t.x = t.ax.At(t.ix), t.y = t.ay.At(t.iy);
      std::push_heap(heap.begin(), heap.end(), later);
    }
    return true;
  };
  std::vector<TCursor> heap;
  if (order == TJ2000PacketLayout::kCPRL) {
    for (uint32_t c = pass.cs; c < ce; ++c) {
      heap.clear();
      // Without a step OpenJPEG's iterator ends the pass.
      const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
      const uint64_t dx = WalkStep(comp.dx, comp.levels, comp.ppx), dy = WalkStep(comp.dy, comp.levels, comp.ppy);
      if (dx == 0 || dy == 0) return true;
      for (uint32_t r = pass.rs; r < pass.re; ++r) cursor(c, r, dx, dy, heap);
      if (!merge(heap)) return false;
    }
    return true;
  }
  uint64_t dx = 0, dy = 0;
  for (uint32_t c = 0; c < comps; ++c) {
    const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
    const uint64_t sx = WalkStep(comp.dx, comp.levels, comp.ppx), sy = WalkStep(comp.dy, comp.levels, comp.ppy);
    dx = dx == 0 ? sx : sx == 0 ? dx : std::min(dx, sx);
    dy = dy == 0 ? sy : sy == 0 ? dy : std::min(dy, sy);
  }
  if (dx == 0 || dy == 0) return true;
  if (order == TJ2000PacketLayout::kRPCL) {
    for (uint32_t r = pass.rs; r < pass.re; ++r) {
      heap.clear();
      for (uint32_t c = pass.cs; c < ce; ++c) cursor(c, r, dx, dy, heap);
      if (!merge(heap)) return false;
    }
    return true;
  }
  for (uint32_t c = pass.cs; c < ce; ++c)
    for (uint32_t r = pass.rs; r < pass.re; ++r) cursor(c, r, dx, dy, heap);
  return merge(heap);
}

bool TJ2000TileReading::Read() {
  using TPass = TJ2000PacketLayout::TPass;
  const std::vector<TPass> whole = {{0, 0, layout_.layers, mostLevels_, layout_.comps, layout_.order}};
  for (const TPass& pass : layout_.changes.empty() ? whole : layout_.changes)
    if (!Pass(pass)) return end_ && !stopped && !unreadable_;
  through = !unreadable_;
  return !unreadable_;
}

// Weighs one stream for the reader: its faults and what it read on the way
// go into the record it is given.
class TJ2000Weigher {
public:
  TJ2000Weigher(TStream& stream, int64_t origin, TIECodecProgress& progress, TJ2000Weighed& w)
      : stream_(stream), origin_(origin), progress_(progress), w_(w) {}
  bool WeighTheHeader();

private:
  bool Fail(std::string why) {
    if (w_.fault.empty()) w_.fault = std::move(why);
    return false;
  }
  // The caller's flag: no reason of our own.
  bool Stopped() {
    w_.stopped = true;
    return false;
  }
  // A PPM segment's headers (after its Zppm) and its Zppm.
  struct TPpm {
    uint8_t index;
    int64_t from, to;
  };
  bool WeighThePackets(TIEBoundedReader& r, int64_t base, const TJ2000PacketLayout& layout,
                       const TJ2000TileParts& present, const std::vector<TPpm>& ppm, int64_t work, int64_t budget);

  TStream& stream_;
  const int64_t origin_;
  TIECodecProgress& progress_;
  TJ2000Weighed& w_;
};

// OpenJPEG sets up every tile the SIZ segment declares as soon as it reads it
// (kTileBytes and more for each component), and gives each tile a copy of
// the main header's transform records (MCT, MCC, MCO) once it reaches the
// first tile: all before any tile data, so that a header of a few bytes could
// cost seconds and gigabytes. Then, for each tile it decodes, it sets up every
// code-block and precinct of every band at once and walks every packet of
// every layer, whether or not the stream holds data for them; in the
// position-led orders its iterator walks the tile's positions at the
// smallest precinct step instead, for every resolution level and component,
// and all of it again for each progression order change. That is weighed
// here, from the main header and each tile's own COD, COC and POC segments:
// - A true code stream holds, after SIZ, a tile-part for every tile that
//   holds a sample (its SOT segment and SOD marker) and in it a packet, of a
//   byte at least, for every component that the tile covers; and a tile-part
//   for every tile-part that a tile declares (TNsot), however its tiles code
//   them.
// - Every packet takes a byte at least: those of the tiles present in the
//   tile data or in packed headers (PPM, PPT), those of all tiles in the
//   bytes after SIZ. More packets than those hold are never all there.
// - Samples, code-blocks, precincts and the walk are work with no byte
//   behind them (a flat picture codes millions of code-blocks in a few
//   packets, and precincts a sample wide in one component and high in another
//   make millions of positions): beyond kFreeWork, and samples beyond
//   kFreeSamples, each byte of tile data or of packed packet headers must
//   carry kPixelsPerCodedByte samples' worth. Only those bytes can code
//   samples: comments, segments OpenJPEG passes over and bytes after the
//   tile-parts carry nothing, however many there are.
// - The copies of the transform records stay within kTransformCopyBytes.
//   When an allocation fails while OpenJPEG makes them, its clean-up frees
//   memory twice and ends the process; so, too, the memory for the whole
//   set-up is made sure of before OpenJPEG starts.
// - The whole set-up, with the largest tile's code-blocks, precincts and
//   packet record (OpenJPEG keeps one tile's at a time), stays within a small
//   multiple of what the picture needs, plus an allowance: a small picture cut
//   into thousands of tiles, or into code-blocks of a few pixels, is refused.
// OpenJPEG passes over markers it does not know between SOC and SIZ (FF30,
// for one) and reads the SIZ after them. SIZ must follow SOC (ISO/IEC
// 15444-1 A.5.1), and a code stream where it does not is refused: the
// weighing never has to guess where OpenJPEG finds SIZ.
bool TJ2000Weigher::WeighTheHeader() {
  TIEBoundedReader r(stream_);
  const int64_t base = origin_;
  int64_t start = 0;
  uint16_t length = 0;
  uint8_t b[2];
  TJP2Header header;
  if (!CodeStreamStart(r, base, start, &header)) return Fail("no code stream found");
  // Read now, while the stream is ours; a fault counts once OpenJPEG has read the header.
  if (header.box.type != 0) w_.jp2.Read(r, base, header, w_.jp2Fault);
  if (!r.ReadAt(base + start + 2, b, 2)) return Fail("the code stream ends after SOC");
  if (b[0] != 0xFF || b[1] != 0x51) {
    return Fail("the code stream's second marker is " + IntToHex(b[0] << 8 | b[1], 4) + ", not SIZ");
  }
  if (!r.ReadU16(base + start + 4, true, length) || length < 2) return Fail("the SIZ segment is cut short");
  std::vector<uint8_t> body(size_t(length - 2));
  if (!r.ReadAt(base + start + 6, body.data(), int64_t(body.size()))) return Fail("the SIZ segment is cut short");
  TJ2000PacketLayout layout;
  const std::string fault = layout.Siz(body);
  if (!fault.empty()) return Fail(fault);
  w_.grid = layout;
  const int64_t tiles = win::SaturatingProduct(layout.TilesAcross(), layout.TilesDown());
  if (tiles > kMaxTiles)
    return Fail(std::to_string(tiles) + " tiles; a code stream numbers at most " + std::to_string(kMaxTiles));
  int64_t at = start + 4 + length;
  const int64_t left = r.Size() - base - at;
  const int64_t holding = layout.TilesHoldingSamples();
  const int64_t least = kTilePartBytes * holding + layout.CoveredTileComponents();
  if (least > left)
    return Fail(std::to_string(holding) + " tiles need at least " + std::to_string(least) + " bytes; " +
                std::to_string(left) + " follow the SIZ segment");

  TJ2000Transforms transforms;
  bool coding = true;
  int64_t packedBytes = 0;
  std::vector<TPpm> ppm;      // the main header's packed packet headers
  std::vector<int64_t> cods;  // the main header's COD segments
  int64_t markers = 0;
  for (int64_t unknown = at; unknown >= 0;) {
    unknown = -1;
    WalkMainHeader(r, base, at, [&](uint8_t marker, int64_t pos, uint16_t size) {
      if (++markers % 1024 == 0 && progress_.Aborted()) return false;
      uint8_t index[2] = {0, 0};
      // Zmct, then Imct (16 bits); Zmcc, then Imcc (8 bits). An index cut off reads as 0.
      if (marker == 0x74 || marker == 0x75) r.ReadAt(base + pos + 6, index, marker == 0x74 ? 2 : 1);
      if (marker == 0x74) {
        int64_t& kept = transforms.mct[uint16_t(index[0] << 8 | index[1])];
        kept = std::max<int64_t>(kept, size);
      }
      if (marker == 0x75) transforms.mcc.set(index[0]);
      if (marker == 0x77) transforms.mco = true;
      if (marker == 0x60) packedBytes += size - 2;
      uint8_t z = 0;
      if (marker == 0x60 && size > 3 && r.ReadAt(base + pos + 4, &z, 1)) ppm.push_back({z, pos + 5, pos + 2 + size});
      if (marker == 0x52) cods.push_back(pos);
      if (TJ2000PacketLayout::CodingMarker(marker)) {
        body.resize(size_t(size - 2));
        coding = coding && r.ReadAt(base + pos + 4, body.data(), int64_t(body.size())) && layout.Segment(marker, body);
      }
      if (OpjKnowsMainMarker(marker)) return true;
      unknown = pos;
      return false;
    });
    if (unknown >= 0 && !NextKnownMainMarker(r, base, unknown + 2, at, &progress_.Flag())) break;
  }
  if (progress_.Aborted()) return Stopped();
  if (!coding || !layout.cod) return Fail("the main header's coding style (COD, COC) is missing or unreadable");
  if (layout.changes.size() > kMaxProgressionChanges)
    return Fail(std::to_string(layout.changes.size()) + " progression order changes in the main header; at most " +
                std::to_string(kMaxProgressionChanges) + " are read");
  const int64_t copies = tiles * transforms.PerTile(layout.comps);
  if (copies > kTransformCopyBytes)
    return Fail(std::to_string(tiles) + " tiles would each hold a copy of " +
                std::to_string(transforms.PerTile(layout.comps)) + " bytes of the main header's transform records: " +
                std::to_string(copies) + " bytes, at most " + std::to_string(kTransformCopyBytes));

  TJ2000TileParts present;
  present.Walk(r, base, at, tiles, &progress_.Flag());
  if (present.stopped) return Stopped();
  w_.cleared.clear();
  if (layout.comps < 3) {
    cods.insert(cods.end(), present.cods.begin(), present.cods.end());
    for (const int64_t cod : cods) TakeTransformFlag(r, base, cod, w_.cleared);
  }
  const int64_t tileBytes = std::max<int64_t>(0, r.Size() - base - at);
  int64_t declared = 0;
  for (const auto& [index, tile] : present.tiles) declared += tile.declared;
  if (declared * kTilePartBytes > tileBytes)
    return Fail(std::to_string(declared) + " tile-parts need at least " + std::to_string(declared * kTilePartBytes) +
                " bytes; " + std::to_string(tileBytes) + " follow the main header");

  // The picture: OpenJPEG's samples of each component and the bitmap.
  auto span = [](uint32_t from, uint32_t to, uint32_t step) { return CeilDiv(to, step) - CeilDiv(from, step); };
  const int64_t area = win::SaturatingProduct(int64_t(layout.x1) - layout.x0, int64_t(layout.y1) - layout.y0);
  int64_t picture = win::SaturatingProduct(area, 3), samples = 0;
  for (uint32_t k = 0; k < layout.comps; ++k) {
    const TJ2000PacketLayout::TComp& c = layout.comp[k];
    samples = SaturatingSum(samples,
                            win::SaturatingProduct(span(layout.x0, layout.x1, c.dx), span(layout.y0, layout.y1, c.dy)));
  }
  picture = SaturatingSum(picture, win::SaturatingProduct(samples, 4));

  // Each tile as its own segments leave it. The packets of the tiles present
  // must be in their tile data; every tile counts for the work, the memory
  // and the packets the whole stream must hold, should OpenJPEG find
  // tile-parts where this walk did not (it looks for the next marker it knows
  // after a damaged one, and may take up at a tile-part far on).
  TJ2000TileCost all;
  int64_t largestTile = 0, everyPacket = 0, decoded = 0;
  TJ2000PacketLayout own;
  w_.tilesWhole = present.Complete(tiles);
  // OpenJPEG's t1 keeps one buffer of code-block flags for all the
  // code-blocks it decodes, tile by tile and component by component. Its
  // high-throughput decoder allocates it in bytes (2640) but records the
  // size as if it counted flags of 4 bytes; a code-block of another style
  // decoded after it, of more than 660 flags and no more than that, is then
  // cleared 4 bytes a flag past the buffer's end. Either style alone is
  // safe; so is the other style in code-blocks of 660 flags at most (32 x
  // 32, 64 x 32, ...), and, in one tile, in components before the first
  // high-throughput one.
  // Where the first high-throughput component is, and the first larger one
  // of another style (after one in its tile, once there is such).
  struct TWhere {
    int64_t tile = -1;
    uint32_t comp = 0, xcb = 0, ycb = 0;
    std::string Text() const { return "tile " + std::to_string(tile) + ", component " + std::to_string(comp); }
  } highThroughput, overrun;
  bool overrunAfter = false;
  auto styles = [&](int64_t tile) {
    bool seen = false;
    for (uint32_t c = 0; c < own.comps; ++c) {
      const TJ2000PacketLayout::TComp& comp = own.comp[c];
      const int64_t flags = ((int64_t(1) << comp.xcb) + 2) * (((int64_t(1) << comp.ycb) + 3) / 4 + 2);
      if (comp.style & 0x40) {
        seen = true;
        if (highThroughput.tile < 0) highThroughput = {tile, c, comp.xcb, comp.ycb};
      } else if (flags > kHighThroughputFlagBytes / 4 && (overrun.tile < 0 || (seen && !overrunAfter))) {
        overrun = {tile, c, comp.xcb, comp.ycb};
        overrunAfter = seen;
      }
    }
  };
  for (int64_t q = 0; q < layout.TilesDown(); ++q)
    for (int64_t p = 0; p < layout.TilesAcross(); ++p) {
      if (progress_.Aborted()) return Stopped();
      const std::string tile = "tile " + std::to_string(q * layout.TilesAcross() + p);
      if (!present.Layout(layout, p, q, own, &progress_.Flag()))
        return progress_.Aborted() ? Stopped() : Fail(tile + "'s coding style is unreadable");
      if (own.changes.size() > kMaxProgressionChanges)
        return Fail(tile + " has " + std::to_string(own.changes.size()) + " progression order changes; at most " +
                    std::to_string(kMaxProgressionChanges) + " are read");
      w_.tilesWhole = w_.tilesWhole && own.EveryResolution();
      styles(q * layout.TilesAcross() + p);
      const TJ2000TileCost t = own.Tile(p, q);
      const bool here = present.tiles.count(q * layout.TilesAcross() + p) != 0;
      if (here && t.endless) return Fail(tile + "'s walk over its positions would not end in OpenJPEG");
      if (here) ++decoded;
      all.codeBlocks = SaturatingSum(all.codeBlocks, t.codeBlocks);
      all.blockWork = SaturatingSum(all.blockWork, t.blockWork);
      all.precincts = SaturatingSum(all.precincts, t.precincts);
      all.walk = SaturatingSum(all.walk, t.walk);
      everyPacket = SaturatingSum(everyPacket, t.packetsRead);
      if (here) all.packets = SaturatingSum(all.packets, t.packetsRead);
      largestTile =
          std::max(largestTile, SaturatingSum(SaturatingSum(win::SaturatingProduct(t.codeBlocks, kCodeBlockBytes),
                                                            win::SaturatingProduct(t.precincts, kPrecinctBytes)),
                                              t.iteratorBytes));
    }
  if (highThroughput.tile >= 0 && overrun.tile >= 0 && (tiles > 1 || overrunAfter))
    return Fail(highThroughput.Text() + " codes with high throughput and " + overrun.Text() + " (code-blocks of " +
                std::to_string(1 << overrun.xcb) + " x " + std::to_string(1 << overrun.ycb) +
                ") with another style: OpenJPEG would decode past its buffer of code-block flags");
  if (all.packets > present.dataBytes + present.cutDataBytes + packedBytes + present.packedBytes)
    return Fail(std::to_string(all.packets) + " packets in " +
                std::to_string(present.dataBytes + present.cutDataBytes) + " bytes of tile data and " +
                std::to_string(packedBytes + present.packedBytes) +
                " of packet headers; each packet takes one at least");
  if (everyPacket > left)
    return Fail(std::to_string(everyPacket) + " packets in " + std::to_string(tiles) + " tiles; " +
                std::to_string(left) + " bytes follow the SIZ segment, and each packet takes one at least");
  const int64_t work = SaturatingSum(
      SaturatingSum(SaturatingSum(std::max<int64_t>(samples - kFreeSamples, 0),
                                  SaturatingSum(all.blockWork, win::SaturatingProduct(all.precincts, kCodeBlockWork))),
                    all.walk / kWalkStepsPerSample + (all.walk % kWalkStepsPerSample != 0 ? 1 : 0)),
      win::SaturatingProduct(decoded, kTileWork));
  w_.codingBytes = present.dataBytes + present.cutDataBytes + packedBytes + present.packedBytes;
  const int64_t carried = SaturatingSum(kFreeWork, win::SaturatingProduct(w_.codingBytes, kPixelsPerCodedByte));
  if (work > carried)
    return Fail(std::to_string(samples) + " samples, " + std::to_string(decoded) + " tiles, " +
                std::to_string(all.codeBlocks) + " code-blocks, " + std::to_string(all.precincts) + " precincts and " +
                std::to_string(all.walk) + " steps of the packet walk from " + std::to_string(w_.codingBytes) +
                " bytes of tile data and packet headers: the work of " + std::to_string(work) + " samples, at most " +
                std::to_string(carried));

  const int64_t setUp = SaturatingSum(
      tiles * (kTileBytes + kTileComponentBytes * layout.comps) + copies + declared * kTilePartIndexBytes, largestTile);
  const int64_t allowed = SaturatingSum(win::SaturatingProduct(picture, kSetUpPerPictureByte), kSetUpAllowance);
  if (setUp > allowed)
    return Fail(std::to_string(tiles) + " tiles take " + std::to_string(setUp) + " bytes to set up; a picture of " +
                std::to_string(area) + " pixels and " + std::to_string(layout.comps) + " components allows " +
                std::to_string(allowed));
  // The set-up's blocks and what the allocator adds to them, with room to spare.
  if (transforms.Any() && !win::MemoryAvailable(setUp + setUp / 4 + (int64_t(4) << 20)))
    return Fail("no memory to set up " + std::to_string(tiles) + " tiles (" + std::to_string(setUp) + " bytes)");
  // A tile without a tile-part (ISO/IEC 15444-1 A.4.2 asks one of every
  // tile) is left black by OpenJPEG, which would pass for the picture; one
  // that holds no sample of any component shows nothing either way, and
  // encoders leave it out. Asked last: what a damaged stream claims says
  // more.
  for (int64_t tile = 0; tile < tiles; ++tile)
    if (!present.tiles.count(tile) && present.cutPart.tile != tile &&
        layout.HoldsSamples(tile % layout.TilesAcross(), tile / layout.TilesAcross()))
      return Fail("tile " + std::to_string(tile) + " of " + std::to_string(tiles) + " has no tile-part");
  // OpenJPEG also keeps the tiles' data and packed headers it reads.
  w_.memory = SaturatingSum(SaturatingSum(picture, setUp), w_.codingBytes);
  return WeighThePackets(r, base, layout, present, ppm, work, largestTile);
}

// The work weighed so far is paid again, with the packets OpenJPEG reads
// (kPacketWork each), its reading of their headers (the code-blocks it
// visits) and the coding passes the headers declare and it runs
// (kPassSamplesPerSample), by the bytes of the packets whose passes run
// alone: their headers and the code-block data they declare. Packets that
// include nothing, and bytes after the last packet, pay for nothing, so a
// tile of millions of small code-blocks whose data are zeros (empty
// packets) is refused before OpenJPEG sets its code-blocks up. The tiles
// are read in the order OpenJPEG decodes them (as their last tile-part
// comes; those whose count of tile-parts is not met at the end, by their
// index), through which a main header's PPM carries over. Before the
// code-blocks of a packet are visited, and every few thousand packets, the
// reading looks at the caller's flag and at whether the work due can still
// be paid by the bytes left, and stops at once when it cannot. The
// weighing fails closed: a tile whose headers OpenJPEG stops reading with
// an error declares the most they could, every code-block at the most
// passes its quantisation allows, and is paid by all its bytes.
bool TJ2000Weigher::WeighThePackets(TIEBoundedReader& r, int64_t base, const TJ2000PacketLayout& layout,
                                    const TJ2000TileParts& present, const std::vector<TPpm>& segments, int64_t work,
                                    int64_t budget) {
  // The PPM segments joined in the order of their Zppm, as OpenJPEG joins
  // them, each tile-part's Nppm left out; one OpenJPEG cannot join fails it.
  TJ2000Bytes ppm(r, base);
  bool ppmBroken = false;
  {
    std::vector<TPpm> sorted = segments;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TPpm& u, const TPpm& v) { return u.index < v.index; });
    for (size_t i = 0; i < sorted.size(); ++i) {
      ppmBroken = ppmBroken || (i > 0 && sorted[i].index == sorted[i - 1].index);
    }
    int64_t rest = 0;  // of the last Nppm, past its segment
    for (const TPpm& s : sorted) {
      int64_t at = s.from + std::min(rest, s.to - s.from);
      ppm.Add(s.from, at);
      rest -= at - s.from;
      while (at < s.to) {
        uint8_t n[4];
        if (s.to - at < 4 || !r.ReadAt(base + at, n, 4)) {
          ppmBroken = true;
          break;
        }
        const int64_t length = BE32(n), end = std::min(s.to, at + 4 + length);
        ppm.Add(at + 4, end);
        rest = at + 4 + length - end;
        at = end;
      }
    }
    ppmBroken = ppmBroken || rest != 0;
  }
  const bool usePpm = !segments.empty();

  struct TTileBytes {
    TJ2000Bytes data, headers;
    std::vector<TJ2000TileParts::TPacked> ppt;
    bool unreadable = false;
    int64_t done = INT64_MAX;  // where its last tile-part stands
    TTileBytes(TIEBoundedReader& reader, int64_t at) : data(reader, at), headers(reader, at) {}
  };
  std::map<int64_t, TTileBytes> tiles;
  std::vector<const TJ2000TileParts::TPart*> parts;
  for (const TJ2000TileParts::TPart& part : present.parts) parts.push_back(&part);
  if (present.cutPart.tile >= 0) parts.push_back(&present.cutPart);
  for (const TJ2000TileParts::TPart* part : parts) {
    TTileBytes& tile = tiles.try_emplace(part->tile, r, base).first->second;
    tile.data.Add(part->data, part->end);
    tile.ppt.insert(tile.ppt.end(), part->packed.begin(), part->packed.end());
    if (part->parts != 0 && part->part + 1 == part->parts) tile.done = part->data;
  }
  std::vector<std::pair<int64_t, int64_t>> order;  // where a tile is decoded, and its index
  for (auto& [index, tile] : tiles) {
    std::stable_sort(
        tile.ppt.begin(), tile.ppt.end(),
        [](const TJ2000TileParts::TPacked& u, const TJ2000TileParts::TPacked& v) { return u.index < v.index; });
    for (size_t i = 0; i < tile.ppt.size(); ++i) {
      tile.unreadable = tile.unreadable || (i > 0 && tile.ppt[i].index == tile.ppt[i - 1].index);
      tile.headers.Add(tile.ppt[i].from, tile.ppt[i].to);
    }
    order.emplace_back(tile.done, index);
  }
  std::stable_sort(order.begin(), order.end());

  // The ledger: what is due, and what the bytes pay.
  int64_t passSamples = 0, reading = 0, coded = 0, left = 0, ppmAt = 0, segmentBytes = 0, visits = 0, read = 0;
  for (const auto& [index, tile] : tiles) left = SaturatingSum(left, tile.data.Size() + tile.headers.Size());
  const int64_t fixed = work;
  auto due = [&](int64_t passes, int64_t readingWork) {
    return SaturatingSum(SaturatingSum(fixed, CeilDiv(passes, kPassSamplesPerSample)),
                         CeilDiv(readingWork, kReadingWorkPerSample));
  };
  auto paid = [](int64_t bytes) {
    return SaturatingSum(kFreeWork, win::SaturatingProduct(bytes, kPixelsPerCodedByte));
  };
  auto refuse = [&](int64_t passes, int64_t readingWork, int64_t paying, int64_t most) {
    return Fail("the work of " + std::to_string(due(passes, readingWork)) + " samples, " + std::to_string(passes) +
                " samples in the coding passes the packet headers declare and " +
                std::to_string(due(passes, readingWork) - CeilDiv(passes, kPassSamplesPerSample)) + " in the rest (" +
                std::to_string(read) + " packets read, " + std::to_string(visits) + " code-blocks visited), from " +
                std::to_string(paying) + " bytes of packets that include a code-block; at most " +
                std::to_string(most));
  };
  bool unpayable = false, through = true;
  TJ2000PacketLayout own;
  for (const auto& [done, index] : order) {
    TTileBytes& tile = tiles.at(index);
    if (progress_.Aborted()) return Stopped();
    const int64_t p = index % layout.TilesAcross(), q = index / layout.TilesAcross();
    if (!present.Layout(layout, p, q, own, &progress_.Flag())) {
      if (progress_.Aborted()) return Stopped();
      own = layout;  // refused before, were it so
    }
    left -= tile.data.Size() + tile.headers.Size();
    const bool packed = usePpm || tile.headers.Size() > 0;
    TJ2000TileReading headers(own, tile.data,
                              usePpm   ? &ppm
                              : packed ? &tile.headers
                                       : nullptr,
                              usePpm ? &ppmAt : nullptr);
    if (!headers.Prepare(p, q, budget))
      return Fail("reading tile " + std::to_string(index) + "'s packet headers would hold more than its " +
                  std::to_string(budget) + " bytes of OpenJPEG's own set-up");
    const int64_t most = headers.MostPassSamples();
    // All the bytes the tile may pay with: its data and headers, or with a
    // PPM, what is left of it.
    const int64_t bytes = tile.data.Size() + (usePpm ? ppm.Size() - ppmAt : tile.headers.Size());
    // Read on, the tile's bytes yet to come and those of the tiles after it
    // pay; found unreadable, all of them, with the most its headers could
    // declare. It is refused when neither can pay what is due.
    headers.checkpoint = [&](const TJ2000TileReading& h) {
      if (progress_.Aborted()) return false;
      const int64_t readingWork = SaturatingSum(reading, h.readingWork);
      unpayable = due(SaturatingSum(passSamples, h.passSamples), readingWork) >
                      paid(SaturatingSum(SaturatingSum(coded, h.codingBytes), SaturatingSum(h.Unread(), left))) &&
                  due(SaturatingSum(passSamples, std::max(h.passSamples, most)), readingWork) >
                      paid(SaturatingSum(coded, SaturatingSum(bytes, left)));
      return !unpayable;
    };
    const bool whole = !tile.unreadable && !(usePpm && ppmBroken) && headers.Read();
    read = SaturatingSum(read, headers.packets);
    visits = SaturatingSum(visits, headers.visits);
    w_.readingBytes = std::max(w_.readingBytes, headers.HeldBytes());
    // OpenJPEG reads the packets after the data's end too, as empty ones.
    const int64_t after = std::max<int64_t>(own.Tile(p, q).packetsRead - headers.packets, 0);
    reading = SaturatingSum(reading, win::SaturatingProduct(after, kPacketWork * kReadingWorkPerSample));
    reading = SaturatingSum(reading, headers.readingWork);
    w_.packetsRead = SaturatingSum(w_.packetsRead, headers.packets);
    w_.segments = SaturatingSum(w_.segments, headers.segments);
    w_.chunks = SaturatingSum(w_.chunks, headers.chunks);
    through = through && headers.through;
    if (!usePpm) w_.bytesLeft = SaturatingSum(w_.bytesLeft, headers.Unread());
    segmentBytes = std::max(segmentBytes, headers.segmentBytes);
    if (whole) {
      passSamples = SaturatingSum(passSamples, headers.passSamples);
      coded = SaturatingSum(coded, headers.codingBytes);
      continue;
    }
    if (unpayable)
      return refuse(SaturatingSum(passSamples, headers.passSamples), reading, SaturatingSum(coded, headers.codingBytes),
                    paid(SaturatingSum(SaturatingSum(coded, headers.codingBytes), headers.Unread() + left)));
    if (headers.stopped) return Stopped();
    // Headers OpenJPEG stops reading declare the most they could, and all
    // the tile's bytes may carry it; a PPM is not followed past them.
    passSamples = SaturatingSum(passSamples, std::max(headers.passSamples, most));
    coded = SaturatingSum(coded, bytes);
    ppmBroken = ppmBroken || usePpm;
  }
  const int64_t owed = due(passSamples, reading);
  if (owed > paid(coded)) return refuse(passSamples, reading, coded, paid(coded));
  w_.work = owed;
  w_.memory = SaturatingSum(w_.memory, segmentBytes);
  if (usePpm) w_.bytesLeft = SaturatingSum(w_.bytesLeft, ppm.Size() - ppmAt);
  w_.readThrough = through;
  return true;
}

}  // namespace

TJ2000Weighed WeighJ2000(TStream& stream, int64_t origin, TIECodecProgress& progress) {
  TJ2000Weighed w;
  TJ2000Weigher(stream, origin, progress, w).WeighTheHeader();
  return w;
}

}  // namespace iej2000

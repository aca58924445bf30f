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
  // The stream's ranges under bytes from to to of these.
  void Slice(int64_t from, int64_t to, TJ2000Bytes& into) const {
    for (const TRange& g : ranges_) {
      const int64_t a = std::max(from, g.at), b = std::min(to, g.at + g.to - g.from);
      if (a < b) into.Add(g.from + a - g.at, g.from + b - g.at);
    }
  }
  int64_t Size() const { return size_; }
  // The byte at pos; -1 past the end, or where the stream cannot be read.
  int32_t At(int64_t pos) {
    if (pos < 0 || pos >= size_) return -1;
    if ((pos < at_ || pos >= at_ + int64_t(window_.size())) && !Fill(pos)) return -1;
    return window_[size_t(pos - at_)];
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
  TJ2000Bytes& bytes;
  int64_t pos;
  uint32_t buf = 0;
  int32_t ct = 0;
  bool past = false;

  void ByteIn() {
    buf = (buf << 8) & 0xFFFF;
    ct = buf == 0xFF00 ? 7 : 8;
    const int32_t v = bytes.At(pos);
    past = past || v < 0;
    if (v >= 0) buf |= uint32_t(v);
    ++pos;
  }
  uint32_t Bit() {
    if (ct == 0) ByteIn();
    return buf >> --ct & 1;
  }
  uint32_t Bits(int32_t n) {
    uint32_t v = 0;
    while (n-- > 0) v = v << 1 | Bit();
    return v;
  }
  // The header's end: a byte of 0xFF takes the next one with it.
  void Align() {
    if ((buf & 0xFF) == 0xFF) ByteIn();
    ct = 0;
  }
};

// A tag tree (B.10.2) over the code-blocks of a band of a precinct. Only its
// root is kept until the root's value falls below a threshold: a packet that
// includes nothing of a band costs nothing whatever its size.
class TJ2000TagTree {
public:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  TJ2000TagTree(int64_t w, int64_t h) : w_(w), h_(h) {
    for (int64_t lw = w, lh = h;; lw = (lw + 1) / 2, lh = (lh + 1) / 2) {
      ++levels_;
      if (lw == 1 && lh == 1) break;
    }
  }
  // Whether the leaf's value is below threshold, reading bits until that is known.
  bool Decode(TJ2000HeaderBits& bits, int64_t x, int64_t y, uint32_t threshold) {
    uint32_t low = 0;
    for (int32_t k = levels_ - 1; k >= 0; --k) {
      if (k < levels_ - 1 && nodes_.empty()) Make();
      TNode& n = k == levels_ - 1 ? root_ : nodes_[Index(k, x >> k, y >> k)];
      if (low > n.low)
        n.low = low;
      else
        low = n.low;
      while (low < threshold && low < n.value) {
        if (bits.Bit())
          n.value = low;
        else
          ++low;
      }
      n.low = low;
      if (k == levels_ - 1 && n.value >= threshold) return false;
    }
    return Value(x, y) < threshold;
  }
  // The leaf's value, once Decode has found it below a threshold.
  uint32_t Value(int64_t x, int64_t y) const { return (levels_ == 1 ? root_ : nodes_[Index(0, x, y)]).value; }

private:
  struct TNode {
    uint32_t value = kUnknown, low = 0;
  };
  void Make() {
    int64_t total = 0;
    for (int32_t k = 0; k < levels_ - 1; ++k) {
      offsets_.push_back(total);
      widths_.push_back(CeilDiv(w_, int64_t(1) << k));
      total += widths_.back() * CeilDiv(h_, int64_t(1) << k);
    }
    nodes_.resize(size_t(total));
  }
  size_t Index(int32_t k, int64_t x, int64_t y) const {
    return size_t(offsets_[size_t(k)] + y * widths_[size_t(k)] + x);
  }
  int64_t w_, h_;
  int32_t levels_ = 0;
  TNode root_;
  std::vector<TNode> nodes_;
  std::vector<int64_t> offsets_, widths_;
};

// What a tile's packet headers declare, read in the order OpenJPEG reads the
// packets: for every code-block included, the coding passes OpenJPEG runs
// of those declared times its area (OpenJPEG's t1 runs each pass over every
// sample of the code-block, however few bytes it has), and the bytes of the
// packets that include any code-block: their headers and the code-block
// data they declare, as far as the tile's data hold them. Packets that
// include nothing buy nothing.
class TJ2000PacketHeaders {
public:
  // Zero bit-planes up to this many OpenJPEG 2.5 was seen to read as the
  // tag tree codes them; past it, it read the header's bits otherwise.
  static constexpr uint32_t kMostZeroBitPlanes = 999;
  // OpenJPEG's decoder of high-throughput code-blocks runs a cleanup pass
  // and at most one refinement of each kind; a code-block that declares
  // more is refused by it after the headers are read.
  static constexpr uint32_t kMostHighThroughputPasses = 3;

  // The reading looks at the checkpoint every so many packets it reaches,
  // read or not, and stops (stopped set) when it answers false.
  static constexpr int64_t kCheckEvery = 4096;
  std::function<bool(const TJ2000PacketHeaders&)> checkpoint;
  bool stopped = false;

  int64_t passSamples = 0, codingBytes = 0;

  // The tile's bytes that the reading has not passed yet.
  int64_t Unread() const {
    return std::max<int64_t>(data_.Size() - dataAt_, 0) +
           (packed_ ? std::max<int64_t>(headers_.Size() - headerAt_, 0) : 0);
  }

  TJ2000PacketHeaders(const TJ2000PacketLayout& layout, TJ2000Bytes& data, TJ2000Bytes* headers)
      : layout_(layout), data_(data), headers_(headers ? *headers : data), packed_(headers != nullptr) {}
  // The tile's geometry: needed by Read and MostPassSamples.
  void Prepare(int64_t p, int64_t q);
  // False where the headers cannot be read as a decoder reads them (what
  // was read until then is counted), or where the checkpoint stopped it.
  bool Read(int64_t p, int64_t q);
  // The passes' samples that the tile's headers could declare at most:
  // every code-block at the most passes its band's bit-planes allow (3 Mb -
  // 2), or a high-throughput one at kMostHighThroughputPasses, times its area.
  int64_t MostPassSamples() const;

private:
  struct TBlock {
    uint8_t lblock = 3, segmentMost = 0, segmentPasses = 0;
    uint8_t planes = 0;   // its bit-planes: the band's less its zero bit-planes
    uint16_t passes = 0;  // declared so far
    bool included = false;
  };
  struct TBand {
    int64_t x0, y0, x1, y1;  // the band's part of the precinct, in the band's samples
    uint32_t cbx, cby;
    int64_t nx, ny;
    uint32_t band;  // 0 LL, 1 HL, 2 LH, 3 HH
    TJ2000TagTree inclusion, zero;
    std::vector<TBlock> blocks;  // made when the band first includes one
  };
  struct TResolution {
    int64_t x0, y0, x1, y1, px0, py0, pw, ph;
    uint32_t levno;
  };
  struct TPacket {
    uint32_t c, r, l;
    int64_t k;
  };
  bool Packet(const TPacket& packet);
  std::vector<TBand> Bands(uint32_t c, uint32_t r, int64_t k) const;
  // The passes of those declared that OpenJPEG runs for the code-block.
  uint32_t PassesRun(const TJ2000PacketLayout::TComp& comp, const TBlock& block, uint32_t passes) const;

  const TJ2000PacketLayout& layout_;
  TJ2000Bytes& data_;
  TJ2000Bytes& headers_;
  bool packed_;
  int64_t dataAt_ = 0, headerAt_ = 0;
  std::array<int64_t, 4> cx0_{}, cy0_{}, cx1_{}, cy1_{};
  std::array<std::vector<TResolution>, 4> resolutions_;
  std::map<std::array<int64_t, 3>, std::vector<TBand>> precincts_;
  uint32_t mostLevels_ = 0;
  bool end_ = false;  // the tile's data or headers are used up
};

std::vector<TJ2000PacketHeaders::TBand> TJ2000PacketHeaders::Bands(uint32_t c, uint32_t r, int64_t k) const {
  const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
  const TResolution& res = resolutions_[c][r];
  const int64_t kx = res.px0 + k % res.pw, ky = res.py0 + k / res.pw;
  const uint32_t n = comp.levels - 1;
  const uint32_t bpx = r == 0 ? comp.ppx[r] : std::max<uint32_t>(comp.ppx[r], 1) - 1;
  const uint32_t bpy = r == 0 ? comp.ppy[r] : std::max<uint32_t>(comp.ppy[r], 1) - 1;
  std::vector<TBand> bands;
  for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
    const uint32_t nb = r == 0 ? n : n - r + 1;
    auto edge = [&](int64_t v, uint32_t odd) {
      const int64_t shift = nb == 0 ? 0 : int64_t(odd) << (nb - 1);
      return CeilDiv(std::max<int64_t>(v - shift, 0), int64_t(1) << nb);
    };
    const int64_t x0 = std::max(edge(cx0_[c], band & 1), kx << bpx);
    const int64_t x1 = std::min(edge(cx1_[c], band & 1), (kx + 1) << bpx);
    const int64_t y0 = std::max(edge(cy0_[c], band >> 1), ky << bpy);
    const int64_t y1 = std::min(edge(cy1_[c], band >> 1), (ky + 1) << bpy);
    if (x1 <= x0 || y1 <= y0) continue;
    const uint32_t cbx = std::min(comp.xcb, bpx), cby = std::min(comp.ycb, bpy);
    const int64_t nx = CeilDiv(x1, int64_t(1) << cbx) - (x0 >> cbx);
    const int64_t ny = CeilDiv(y1, int64_t(1) << cby) - (y0 >> cby);
    bands.push_back({x0, y0, x1, y1, cbx, cby, nx, ny, band, TJ2000TagTree(nx, ny), TJ2000TagTree(nx, ny), {}});
  }
  return bands;
}

uint32_t TJ2000PacketHeaders::PassesRun(const TJ2000PacketLayout::TComp& comp, const TBlock& block,
                                        uint32_t passes) const {
  if (comp.style & 0x40 || layout_.roi) return passes;
  // A code-block of b bit-planes has 3 b - 2 passes; OpenJPEG runs none
  // past them, nor any where its zero bit-planes reach the band's.
  const uint32_t most = block.planes == 0 ? 0 : 3u * block.planes - 2;
  return block.passes >= most ? 0 : std::min(passes, most - block.passes);
}

bool TJ2000PacketHeaders::Packet(const TPacket& packet) {
  const TJ2000PacketLayout::TComp& comp = layout_.comp[packet.c];
  const bool ht = (comp.style & 0x40) != 0;
  // SOP before the packet, in the tile data; OpenJPEG passes over it where it stands.
  if (layout_.sop && data_.At(dataAt_) == 0xFF && data_.At(dataAt_ + 1) == 0x91) dataAt_ += 6;
  if (!packed_) headerAt_ = dataAt_;
  if (headerAt_ >= headers_.Size()) {
    end_ = true;
    return true;
  }
  TJ2000HeaderBits bits{headers_, headerAt_};
  int64_t work = 0, length = 0;
  bool readable = true;
  if (bits.Bit()) {
    std::vector<TBand>& bands = precincts_[{packet.c, packet.r, packet.k}];
    if (bands.empty()) bands = Bands(packet.c, packet.r, packet.k);
    for (TBand& band : bands) {
      for (int64_t iy = 0; iy < band.ny && readable && !bits.past; ++iy)
        for (int64_t ix = 0; ix < band.nx && readable && !bits.past; ++ix) {
          TBlock* block = band.blocks.empty() ? nullptr : &band.blocks[size_t(iy * band.nx + ix)];
          if (!block || !block->included) {
            if (!band.inclusion.Decode(bits, ix, iy, packet.l + 1)) continue;
            if (band.blocks.empty()) band.blocks.resize(size_t(band.nx * band.ny));
            block = &band.blocks[size_t(iy * band.nx + ix)];
            // The zero bit-planes: a node's bits come whole, the root's
            // first, as a decoder that raises the threshold one by one reads them.
            if (!band.zero.Decode(bits, ix, iy, kMostZeroBitPlanes)) {
              readable = bits.past;
              continue;
            }
            const uint32_t zero = band.zero.Value(ix, iy), planes = comp.BitPlanes(packet.r, band.band);
            block->planes = uint8_t(zero < planes ? planes - zero : 0);
            block->included = true;
          } else if (!bits.Bit()) {
            continue;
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
          while (readable && bits.Bit()) readable = ++block->lblock <= 32;
          // How OpenJPEG reads the lengths of a high-throughput code-block
          // of more passes than it decodes is not known.
          if (ht && block->passes + passes > kMostHighThroughputPasses) readable = false;
          // A codeword segment ends after every pass (termination on each),
          // after the first ten and then by turns after two raw passes and
          // one coded pass (bypass), or after 109, as OpenJPEG counts them;
          // of a high-throughput code-block, after the cleanup pass and then
          // after two refinement passes.
          for (uint32_t left = passes; left > 0 && readable;) {
            if (block->segmentPasses == block->segmentMost) {
              const uint8_t before = block->segmentMost;
              block->segmentMost = ht               ? (before == 0 ? 1 : 2)
                                   : comp.style & 4 ? 1
                                   : comp.style & 1 ? (before == 0                   ? 10
                                                       : before == 1 || before == 10 ? 2
                                                                                     : 1)
                                                    : 109;
              block->segmentPasses = 0;
            }
            const uint32_t take = std::min<uint32_t>(left, uint32_t(block->segmentMost - block->segmentPasses));
            const int32_t size = block->lblock + int32_t(std::bit_width(take)) - 1;
            readable = size <= 32;
            if (readable) length += bits.Bits(size);
            block->segmentPasses = uint8_t(block->segmentPasses + take);
            left -= take;
          }
          const int64_t w = std::min(band.x1, (band.x0 >> band.cbx << band.cbx) + ((ix + 1) << band.cbx)) -
                            std::max(band.x0, (band.x0 >> band.cbx << band.cbx) + (ix << band.cbx));
          const int64_t h = std::min(band.y1, (band.y0 >> band.cby << band.cby) + ((iy + 1) << band.cby)) -
                            std::max(band.y0, (band.y0 >> band.cby << band.cby) + (iy << band.cby));
          work = SaturatingSum(work, int64_t(PassesRun(comp, *block, passes)) * w * h);
          block->passes = uint16_t(std::min<uint32_t>(block->passes + passes, 0xFFFF));
        }
    }
  }
  // Passes read from a header cut short, or up to where it cannot be read, count.
  passSamples = SaturatingSum(passSamples, work);
  if (!readable) return false;
  bits.Align();
  int64_t headerEnd = bits.pos;
  if (layout_.eph && headers_.At(headerEnd) == 0xFF && headers_.At(headerEnd + 1) == 0x92) headerEnd += 2;
  if (bits.past) {
    end_ = true;
    return true;
  }
  const int64_t header = headerEnd - headerAt_;
  headerAt_ = headerEnd;
  if (!packed_) dataAt_ = headerEnd;
  const int64_t held = std::clamp<int64_t>(data_.Size() - dataAt_, 0, length);
  if (work > 0) codingBytes = SaturatingSum(codingBytes, header + held);
  dataAt_ += held;
  end_ = held < length;
  return true;
}

int64_t TJ2000PacketHeaders::MostPassSamples() const {
  int64_t most = 0;
  for (uint32_t c = 0; c < layout_.comps; ++c) {
    const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
    const uint32_t n = comp.levels - 1;
    for (uint32_t r = 0; r < comp.levels; ++r)
      for (uint32_t band = r == 0 ? 0 : 1; band < (r == 0 ? 1u : 4u); ++band) {
        const uint32_t nb = r == 0 ? n : n - r + 1;
        auto edge = [&](int64_t v, uint32_t odd) {
          const int64_t shift = nb == 0 ? 0 : int64_t(odd) << (nb - 1);
          return CeilDiv(std::max<int64_t>(v - shift, 0), int64_t(1) << nb);
        };
        const int64_t w = edge(cx1_[c], band & 1) - edge(cx0_[c], band & 1);
        const int64_t h = edge(cy1_[c], band >> 1) - edge(cy0_[c], band >> 1);
        if (w <= 0 || h <= 0) continue;
        // Under a region of interest, whose shift lifts them, the most a band can have.
        const uint32_t planes = layout_.roi ? TJ2000PacketLayout::kMostBitPlanes : comp.BitPlanes(r, band);
        const int64_t passes = comp.style & 0x40 ? kMostHighThroughputPasses : planes == 0 ? 0 : 3 * planes - 2;
        most = SaturatingSum(most, win::SaturatingProduct(passes, win::SaturatingProduct(w, h)));
      }
  }
  return most;
}

void TJ2000PacketHeaders::Prepare(int64_t p, int64_t q) {
  const TJ2000PacketLayout::TArea a = layout_.Area(p, q);
  for (uint32_t c = 0; c < layout_.comps; ++c) {
    const TJ2000PacketLayout::TComp& comp = layout_.comp[c];
    cx0_[c] = CeilDiv(a.x0, comp.dx), cx1_[c] = CeilDiv(a.x1, comp.dx);
    cy0_[c] = CeilDiv(a.y0, comp.dy), cy1_[c] = CeilDiv(a.y1, comp.dy);
    mostLevels_ = std::max(mostLevels_, comp.levels);
    resolutions_[c].clear();
    for (uint32_t r = 0; r < comp.levels; ++r) {
      const uint32_t levno = comp.levels - 1 - r;
      TResolution res{CeilDiv(cx0_[c], int64_t(1) << levno),
                      CeilDiv(cy0_[c], int64_t(1) << levno),
                      CeilDiv(cx1_[c], int64_t(1) << levno),
                      CeilDiv(cy1_[c], int64_t(1) << levno),
                      0,
                      0,
                      0,
                      0,
                      levno};
      if (res.x1 > res.x0 && res.y1 > res.y0) {
        res.px0 = res.x0 >> comp.ppx[r], res.py0 = res.y0 >> comp.ppy[r];
        res.pw = CeilDiv(res.x1, int64_t(1) << comp.ppx[r]) - res.px0;
        res.ph = CeilDiv(res.y1, int64_t(1) << comp.ppy[r]) - res.py0;
      }
      resolutions_[c].push_back(res);
    }
  }
}

// The packets of a pass in the order OpenJPEG's iterator reads them
// (B.12): led by layers or resolution levels, the precincts of each in
// turn; led by positions, the precincts of the pass's components and levels
// merged by where the walk over the tile's positions reaches them (their
// corner on the reference grid, or the tile's edge for the first row or
// column), without walking the positions. Each packet once: the record of
// those read carries over the passes of the progression order changes.
bool TJ2000PacketHeaders::Read(int64_t p, int64_t q) {
  Prepare(p, q);
  const TJ2000PacketLayout::TArea a = layout_.Area(p, q);
  const uint32_t comps = layout_.comps;
  std::array<std::vector<std::vector<bool>>, 4> read;  // of each component and level: layer x precinct
  for (uint32_t c = 0; c < comps; ++c)
    for (const TResolution& res : resolutions_[c]) read[c].emplace_back(size_t(res.pw * res.ph) * layout_.layers);
  int64_t steps = 0;
  // False when the reading is to stop: a header that cannot be read, or the checkpoint.
  auto visit = [&](uint32_t c, uint32_t r, uint32_t l, int64_t k) {
    if (++steps % kCheckEvery == 0 && checkpoint && !checkpoint(*this)) return !(stopped = true);
    const TResolution& res = resolutions_[c][r];
    const size_t at = size_t(l * res.pw * res.ph + k);
    if (read[c][r][at]) return true;
    read[c][r][at] = true;
    return Packet({c, r, l, k}) && !end_;
  };
  using TPass = TJ2000PacketLayout::TPass;
  const std::vector<TPass> whole = {{0, 0, layout_.layers, mostLevels_, comps, layout_.order}};
  for (const TPass& pass : layout_.changes.empty() ? whole : layout_.changes) {
    const uint32_t ce = pass.ce == 0 ? comps : std::min(pass.ce, comps);
    const uint32_t lye = std::min(pass.lye, layout_.layers);
    const uint32_t re = std::min(pass.re, mostLevels_);
    auto levels = [&](uint32_t c) { return std::min(pass.re, layout_.comp[c].levels); };
    auto precincts = [&](uint32_t c, uint32_t r) { return resolutions_[c][r].pw * resolutions_[c][r].ph; };
    bool on = true;
    switch (pass.order) {
      case TJ2000PacketLayout::kLRCP:
        for (uint32_t l = 0; l < lye && on; ++l)
          for (uint32_t r = pass.rs; r < re && on; ++r)
            for (uint32_t c = pass.cs; c < ce && on; ++c)
              for (int64_t k = 0; r < levels(c) && k < precincts(c, r) && on; ++k) on = visit(c, r, l, k);
        break;
      case TJ2000PacketLayout::kRLCP:
        for (uint32_t r = pass.rs; r < re && on; ++r)
          for (uint32_t l = 0; l < lye && on; ++l)
            for (uint32_t c = pass.cs; c < ce && on; ++c)
              for (int64_t k = 0; r < levels(c) && k < precincts(c, r) && on; ++k) on = visit(c, r, l, k);
        break;
      default: {
        // A cursor over the precincts of a component's level in raster
        // order, which is the order of their corners (y, then x).
        struct TCursor {
          int64_t y, x;
          uint32_t c, r;
          int64_t k;
        };
        auto corner = [&](TCursor& t) {
          const TResolution& res = resolutions_[t.c][t.r];
          const TJ2000PacketLayout::TComp& comp = layout_.comp[t.c];
          t.x = std::max(a.x0, ((res.px0 + t.k % res.pw) << (comp.ppx[t.r] + res.levno)) * comp.dx);
          t.y = std::max(a.y0, ((res.py0 + t.k / res.pw) << (comp.ppy[t.r] + res.levno)) * comp.dy);
        };
        // RPCL merges the components of each level by (y, x, c); PCRL all
        // levels of all components by (y, x, c, r); CPRL the levels of each
        // component by (y, x, r).
        const uint8_t order = pass.order;
        auto later = [order](const TCursor& u, const TCursor& v) {
          if (u.y != v.y) return u.y > v.y;
          if (u.x != v.x) return u.x > v.x;
          return order == TJ2000PacketLayout::kCPRL ? u.r > v.r : u.c != v.c ? u.c > v.c : u.r > v.r;
        };
        auto merge = [&](uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) {
          std::vector<TCursor> heap;
          for (uint32_t c = c0; c < c1; ++c)
            for (uint32_t r = r0; r < std::min(r1, levels(c)); ++r)
              if (precincts(c, r) > 0) {
                heap.push_back({0, 0, c, r, 0});
                corner(heap.back());
              }
          std::make_heap(heap.begin(), heap.end(), later);
          while (!heap.empty() && on) {
            std::pop_heap(heap.begin(), heap.end(), later);
            TCursor& t = heap.back();
            for (uint32_t l = 0; l < lye && on; ++l) on = visit(t.c, t.r, l, t.k);
            if (++t.k < precincts(t.c, t.r)) {
              corner(t);
              std::push_heap(heap.begin(), heap.end(), later);
            } else {
              heap.pop_back();
            }
          }
        };
        if (order == TJ2000PacketLayout::kRPCL)
          for (uint32_t r = pass.rs; r < re && on; ++r) merge(pass.cs, ce, r, r + 1);
        else if (order == TJ2000PacketLayout::kPCRL)
          merge(pass.cs, ce, pass.rs, re);
        else
          for (uint32_t c = pass.cs; c < ce && on; ++c) merge(c, c + 1, pass.rs, re);
      }
    }
    if (!on) return end_ && !stopped;
  }
  return true;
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
  bool WeighThePackets(TIEBoundedReader& r, int64_t base, const TJ2000PacketLayout& layout,
                       const TJ2000TileParts& present, TJ2000Bytes& ppm, int64_t work);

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
// - A true code stream holds, after SIZ, a tile-part for every tile (its SOT
//   segment and SOD marker) and in it a packet, of a byte at least, for every
//   component that the tile covers; and a tile-part for every tile-part that a
//   tile declares (TNsot), however its tiles code them.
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
  const int64_t least = kTilePartBytes * tiles + layout.CoveredTileComponents();
  if (least > left)
    return Fail(std::to_string(tiles) + " tiles need at least " + std::to_string(least) + " bytes; " +
                std::to_string(left) + " follow the SIZ segment");

  TJ2000Transforms transforms;
  bool coding = true;
  int64_t packedBytes = 0;
  TJ2000Bytes ppm(r, base);   // the main header's packed packet headers
  std::vector<int64_t> cods;  // the main header's COD segments
  for (int64_t unknown = at; unknown >= 0;) {
    unknown = -1;
    WalkMainHeader(r, base, at, [&](uint8_t marker, int64_t pos, uint16_t size) {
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
      if (marker == 0x60 && size > 3) ppm.Add(pos + 5, pos + 2 + size);  // after Zppm
      if (marker == 0x52) cods.push_back(pos);
      if (TJ2000PacketLayout::CodingMarker(marker)) {
        body.resize(size_t(size - 2));
        coding = coding && r.ReadAt(base + pos + 4, body.data(), int64_t(body.size())) && layout.Segment(marker, body);
      }
      if (OpjKnowsMainMarker(marker)) return true;
      unknown = pos;
      return false;
    });
    if (unknown >= 0 && !NextKnownMainMarker(r, base, unknown + 2, at)) break;
  }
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
  int64_t largestTile = 0, everyPacket = 0;
  TJ2000PacketLayout own;
  w_.tilesWhole = present.Complete(tiles);
  for (int64_t q = 0; q < layout.TilesDown(); ++q)
    for (int64_t p = 0; p < layout.TilesAcross(); ++p) {
      if (progress_.Aborted()) return Stopped();
      const std::string tile = "tile " + std::to_string(q * layout.TilesAcross() + p);
      if (!present.Layout(layout, p, q, own)) return Fail(tile + "'s coding style is unreadable");
      if (own.changes.size() > kMaxProgressionChanges)
        return Fail(tile + " has " + std::to_string(own.changes.size()) + " progression order changes; at most " +
                    std::to_string(kMaxProgressionChanges) + " are read");
      w_.tilesWhole = w_.tilesWhole && own.EveryResolution();
      const TJ2000TileCost t = own.Tile(p, q);
      all.codeBlocks = SaturatingSum(all.codeBlocks, t.codeBlocks);
      all.blockWork = SaturatingSum(all.blockWork, t.blockWork);
      all.precincts = SaturatingSum(all.precincts, t.precincts);
      all.walk = SaturatingSum(all.walk, t.walk);
      everyPacket = SaturatingSum(everyPacket, t.packets);
      if (present.tiles.count(q * layout.TilesAcross() + p)) all.packets = SaturatingSum(all.packets, t.packets);
      largestTile =
          std::max(largestTile, SaturatingSum(SaturatingSum(win::SaturatingProduct(t.codeBlocks, kCodeBlockBytes),
                                                            win::SaturatingProduct(t.precincts, kPrecinctBytes)),
                                              t.iteratorBytes));
    }
  if (all.packets > present.dataBytes + packedBytes + present.packedBytes)
    return Fail(std::to_string(all.packets) + " packets in " + std::to_string(present.dataBytes) +
                " bytes of tile data and " + std::to_string(packedBytes + present.packedBytes) +
                " of packet headers; each packet takes one at least");
  if (everyPacket > left)
    return Fail(std::to_string(everyPacket) + " packets in " + std::to_string(tiles) + " tiles; " +
                std::to_string(left) + " bytes follow the SIZ segment, and each packet takes one at least");
  const int64_t work =
      SaturatingSum(SaturatingSum(std::max<int64_t>(samples - kFreeSamples, 0),
                                  SaturatingSum(all.blockWork, win::SaturatingProduct(all.precincts, kCodeBlockWork))),
                    all.walk / kWalkStepsPerSample + (all.walk % kWalkStepsPerSample != 0 ? 1 : 0));
  w_.codingBytes = present.dataBytes + present.cutDataBytes + packedBytes + present.packedBytes;
  const int64_t carried = SaturatingSum(kFreeWork, win::SaturatingProduct(w_.codingBytes, kPixelsPerCodedByte));
  if (work > carried)
    return Fail(std::to_string(samples) + " samples, " + std::to_string(all.codeBlocks) + " code-blocks, " +
                std::to_string(all.precincts) + " precincts and " + std::to_string(all.walk) +
                " steps of the packet walk from " + std::to_string(w_.codingBytes) +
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
  w_.memory = SaturatingSum(picture, setUp);
  return WeighThePackets(r, base, layout, present, ppm, work);
}

// The work weighed so far is paid again, with the coding passes the packet
// headers declare and OpenJPEG runs (kPassSamplesPerSample), by the bytes of
// the packets that include a code-block alone: their headers and the
// code-block data they declare. Packets that include nothing, and bytes
// after the last packet, pay for nothing, so a tile of millions of small
// code-blocks whose data are zeros (empty packets) is refused before
// OpenJPEG sets its code-blocks up. The weighing fails closed: a tile whose
// headers cannot be read as a decoder reads them (a damaged stream OpenJPEG
// may still decode) declares the most they could, every code-block at the
// most passes its quantisation allows, and is paid by all its bytes.
bool TJ2000Weigher::WeighThePackets(TIEBoundedReader& r, int64_t base, const TJ2000PacketLayout& layout,
                                    const TJ2000TileParts& present, TJ2000Bytes& ppm, int64_t work) {
  struct TTileBytes {
    TJ2000Bytes data, headers;
    bool packed = false, unreadable = false;
    TTileBytes(TIEBoundedReader& reader, int64_t at) : data(reader, at), headers(reader, at) {}
  };
  std::map<int64_t, TTileBytes> tiles;
  std::vector<const TJ2000TileParts::TPart*> parts;
  for (const TJ2000TileParts::TPart& part : present.parts) parts.push_back(&part);
  if (present.cutPart.tile >= 0) parts.push_back(&present.cutPart);
  int64_t ppmAt = 0;
  for (const TJ2000TileParts::TPart* part : parts) {
    TTileBytes& tile = tiles.try_emplace(part->tile, r, base).first->second;
    tile.data.Add(part->data, part->end);
    if (ppm.Size() > 0) {
      // Nppm, then the tile-part's packet headers.
      int64_t n = 0;
      for (int k = 0; k < 4; ++k) {
        const int32_t v = ppm.At(ppmAt + k);
        tile.unreadable = tile.unreadable || v < 0;
        n = n << 8 | std::max(v, 0);
      }
      ppm.Slice(ppmAt + 4, ppmAt + 4 + n, tile.headers);
      tile.unreadable = tile.unreadable || ppmAt + 4 + n > ppm.Size();
      ppmAt += 4 + n;
      tile.packed = true;
    }
    for (const auto& [from, to] : part->packed) {
      tile.headers.Add(from, to);
      tile.packed = true;
    }
  }
  int64_t passSamples = 0, coded = 0, left = 0;
  for (const auto& [index, tile] : tiles) left = SaturatingSum(left, tile.data.Size() + tile.headers.Size());
  auto refuse = [&](int64_t declared, int64_t paying, int64_t most) {
    return Fail("the work of " + std::to_string(SaturatingSum(work, CeilDiv(declared, kPassSamplesPerSample))) +
                " samples, " + std::to_string(declared) +
                " samples in the coding passes the packet headers declare and " + std::to_string(work) +
                " in the rest, from " + std::to_string(paying) +
                " bytes of packets that include a code-block; at most " + std::to_string(most));
  };
  bool unpayable = false;
  TJ2000PacketLayout own;
  for (auto& [index, tile] : tiles) {
    if (progress_.Aborted()) return Stopped();
    const int64_t p = index % layout.TilesAcross(), q = index / layout.TilesAcross();
    if (!present.Layout(layout, p, q, own)) own = layout;  // refused before, were it so
    const int64_t bytes = tile.data.Size() + tile.headers.Size();
    left -= bytes;
    TJ2000PacketHeaders headers(own, tile.data, tile.packed ? &tile.headers : nullptr);
    headers.Prepare(p, q);
    const int64_t most = headers.MostPassSamples();
    // Now and then the reading looks at the caller's flag, and at whether
    // the work due can still be paid by the bytes left: read on, this
    // tile's bytes yet to come; found unreadable, all of them, with the most
    // its headers could declare.
    headers.checkpoint = [&](const TJ2000PacketHeaders& h) {
      if (progress_.Aborted()) return false;
      auto due = [&](int64_t declared) {
        return SaturatingSum(work, CeilDiv(SaturatingSum(passSamples, declared), kPassSamplesPerSample));
      };
      auto paid = [&](int64_t from) {
        return SaturatingSum(
            kFreeWork, win::SaturatingProduct(SaturatingSum(SaturatingSum(coded, from), left), kPixelsPerCodedByte));
      };
      unpayable =
          due(h.passSamples) > paid(h.codingBytes + h.Unread()) && due(std::max(h.passSamples, most)) > paid(bytes);
      return !unpayable;
    };
    if (!tile.unreadable && headers.Read(p, q)) {
      passSamples = SaturatingSum(passSamples, headers.passSamples);
      coded = SaturatingSum(coded, headers.codingBytes);
      continue;
    }
    if (unpayable)
      return refuse(SaturatingSum(passSamples, headers.passSamples), SaturatingSum(coded, headers.codingBytes),
                    SaturatingSum(kFreeWork, win::SaturatingProduct(
                                                 SaturatingSum(coded, headers.codingBytes + headers.Unread()) + left,
                                                 kPixelsPerCodedByte)));
    if (headers.stopped) return Stopped();
    // Headers a decoder may read otherwise declare the most they could,
    // and all the tile's bytes may carry it.
    passSamples = SaturatingSum(passSamples, std::max(headers.passSamples, most));
    coded = SaturatingSum(coded, bytes);
  }
  const int64_t due = SaturatingSum(work, CeilDiv(passSamples, kPassSamplesPerSample));
  const int64_t paid = SaturatingSum(kFreeWork, win::SaturatingProduct(coded, kPixelsPerCodedByte));
  if (due > paid) return refuse(passSamples, coded, paid);
  w_.work = due;
  return true;
}

}  // namespace

TJ2000Weighed WeighJ2000(TStream& stream, int64_t origin, TIECodecProgress& progress) {
  TJ2000Weighed w;
  TJ2000Weigher(stream, origin, progress, w).WeighTheHeader();
  return w;
}

}  // namespace iej2000

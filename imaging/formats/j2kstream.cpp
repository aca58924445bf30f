// The code stream's walk: JP2 boxes, the main header's markers, the
// tile-parts' transform flags and their packets (j2kstream.h).
#include "imaging/formats/j2kstream.h"

#include <cstring>

namespace iej2000 {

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

bool NextKnownMainMarker(TIEBoundedReader& r, int64_t base, int64_t from, int64_t& at, const std::atomic<bool>* flag) {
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

void TakeTransformFlag(TIEBoundedReader& r, int64_t base, int64_t cod, std::vector<int64_t>& flags) {
  uint8_t b[2];
  // Marker, Lcod, Scod, the progression order and the layers (16 bits), then the flag.
  if (r.ReadAt(base + cod + 2, b, 2) && (b[0] << 8 | b[1]) >= 7 && r.ReadAt(base + cod + 8, b, 1) && b[0] == 1)
    flags.push_back(cod + 8);
}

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

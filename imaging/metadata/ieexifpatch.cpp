// The EXIF block is TIFF (TIFF 6.0, section 2; EXIF 2.3, section 4.6): IFDs of
// 12-byte entries (tag, type, count, value or offset), a value of four bytes
// or less stored in the entry itself.
#include "imaging/metadata/ieexifpatch.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/core/ieboundedreader.h"

namespace {

constexpr uint16_t kTagImageWidth = 0x0100, kTagImageLength = 0x0101, kTagOrientation = 0x0112;
constexpr uint16_t kTagThumbnailOffset = 0x0201, kTagThumbnailLength = 0x0202;
constexpr uint16_t kTagExifIfd = 0x8769, kTagGpsIfd = 0x8825, kTagInteropIfd = 0xA005;
constexpr uint16_t kTagPixelXDimension = 0xA002, kTagPixelYDimension = 0xA003;
constexpr uint16_t kTypeShort = 3, kTypeLong = 4;
constexpr size_t kEntrySize = 12;
constexpr char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kExifHeaderSize = sizeof kExifHeader;
// An APP1 segment's payload: its 16-bit length counts itself too.
constexpr size_t kMaxPayload = 0xFFFF - 2;
constexpr size_t kMaxTiff = kMaxPayload - kExifHeaderSize;

// Bytes per value of each TIFF type; an unknown type counts as bytes.
uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 1;
  }
}

struct TRange {
  int64_t Begin, End;
  bool Meets(const TRange& o) const { return Begin < o.End && o.Begin < End; }
};

// The TIFF structure of the block: read through the bounded reader, written in place.
class TTiff {
public:
  explicit TTiff(std::string bytes) : b_(std::move(bytes)) {}
  std::string& Bytes() { return b_; }

  // The byte order and IFD 0's place; false without a TIFF header.
  bool ReadHeader(uint32_t& ifd0) {
    if (b_.compare(0, 4, "II*\0", 4) == 0) bigEndian_ = false;
    else if (b_.compare(0, 4, "MM\0*", 4) == 0) bigEndian_ = true;
    else return false;
    return U32(4, ifd0);
  }

  bool U16(int64_t at, uint16_t& v) const { return Reader().ReadU16(at, bigEndian_, v); }
  bool U32(int64_t at, uint32_t& v) const { return Reader().ReadU32(at, bigEndian_, v); }

  // True when the IFD at ifd, its entries and its next-IFD offset lie inside the block.
  bool Ifd(uint32_t ifd, uint16_t& count) const {
    return U16(ifd, count) && Reader().Holds(int64_t(ifd) + 2, int64_t(count) * int64_t(kEntrySize) + 4);
  }
  TRange IfdRange(uint32_t ifd, uint16_t count) const {
    return {int64_t(ifd), int64_t(ifd) + 2 + int64_t(count) * int64_t(kEntrySize) + 4};
  }
  uint32_t NextIfd(uint32_t ifd, uint16_t count) const {
    uint32_t next = 0;
    U32(int64_t(ifd) + 2 + int64_t(count) * int64_t(kEntrySize), next);
    return next;
  }
  size_t Entry(uint32_t ifd, uint16_t i) const { return size_t(ifd) + 2 + size_t(i) * kEntrySize; }

  // The entry of tag in a readable IFD.
  std::optional<size_t> Find(uint32_t ifd, uint16_t tag) const {
    uint16_t count = 0;
    if (!Ifd(ifd, count)) return std::nullopt;
    for (uint16_t i = 0; i < count; ++i) {
      uint16_t t = 0;
      if (U16(int64_t(Entry(ifd, i)), t) && t == tag) return Entry(ifd, i);
    }
    return std::nullopt;
  }

  // Where an entry's value lies outside the entry itself, when it does.
  std::optional<TRange> OutOfLine(size_t entry) const {
    uint16_t type = 0;
    uint32_t count = 0, offset = 0;
    U16(int64_t(entry) + 2, type);
    U32(int64_t(entry) + 4, count);
    const int64_t bytes = int64_t(count) * TypeSize(type);
    if (bytes <= 4 || !U32(int64_t(entry) + 8, offset)) return std::nullopt;
    return TRange{int64_t(offset), int64_t(offset) + bytes};
  }

  // One SHORT or LONG value stored in the entry.
  bool Number(size_t entry, uint32_t& v) const {
    uint16_t type = 0, s = 0;
    uint32_t count = 0;
    if (!U16(int64_t(entry) + 2, type) || !U32(int64_t(entry) + 4, count) || count != 1) return false;
    if (type == kTypeLong) return U32(int64_t(entry) + 8, v);
    if (type != kTypeShort || !U16(int64_t(entry) + 8, s)) return false;
    v = s;
    return true;
  }
  // Writes one SHORT or LONG value; a SHORT that cannot hold it becomes a
  // LONG, which fits the same four bytes. False for any other form.
  bool SetNumber(size_t entry, uint32_t v) {
    uint32_t old = 0;
    if (!Number(entry, old)) return false;
    uint16_t type = 0;
    U16(int64_t(entry) + 2, type);
    if (type == kTypeShort && v > 0xFFFF) {
      Put16(entry + 2, kTypeLong);
      type = kTypeLong;
    }
    if (type == kTypeLong) {
      Put32(entry + 8, v);
    } else {
      Put16(entry + 8, uint16_t(v));
      Put16(entry + 10, 0);
    }
    return true;
  }

private:
  TIEBoundedReader Reader() const { return {reinterpret_cast<const uint8_t*>(b_.data()), b_.size()}; }
  void Put16(size_t at, uint16_t v) {
    b_[at + (bigEndian_ ? 1 : 0)] = char(v);
    b_[at + (bigEndian_ ? 0 : 1)] = char(v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b_[at + (bigEndian_ ? 3 - i : i)] = char(v >> (8 * i));
  }

  std::string b_;
  bool bigEndian_ = false;
};

// Where the payload of the first EXIF APP1 segment among the header segments
// lies; false when there is none.
bool FindExifPayload(const std::string& jpeg, size_t& payload, size_t& end) {
  TIEBoundedReader r(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
  uint16_t soi = 0;
  if (!r.ReadU16(0, true, soi) || soi != 0xFFD8) return false;
  int64_t pos = 2;
  for (;;) {
    uint8_t mark[2];
    if (!r.ReadAt(pos, mark, 2) || mark[0] != 0xFF) return false;
    if (mark[1] == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // The scan or the end: the header segments are over.
    if (mark[1] == 0xDA || mark[1] == 0xD9) return false;
    uint16_t length = 0;
    if (!r.ReadU16(pos + 2, true, length) || length < 2 || !r.Holds(pos + 2, length)) return false;
    if (mark[1] == 0xE1 && length >= 2 + kExifHeaderSize &&
        std::memcmp(jpeg.data() + pos + 4, kExifHeader, kExifHeaderSize) == 0) {
      payload = size_t(pos) + 4;
      end = size_t(pos) + 2 + length;
      return true;
    }
    pos += 2 + length;
  }
}

// What the readable IFDs and the values they point to occupy: a new
// thumbnail may take the old one's bytes only where none of these lie.
std::vector<TRange> Claimed(const TTiff& t, uint32_t ifd0) {
  std::vector<TRange> out;
  std::vector<uint32_t> ifds{ifd0};
  for (size_t k = 0; k < ifds.size() && k < 8; ++k) {
    uint16_t count = 0;
    if (!t.Ifd(ifds[k], count)) continue;
    out.push_back(t.IfdRange(ifds[k], count));
    for (uint16_t i = 0; i < count; ++i) {
      const size_t e = t.Entry(ifds[k], i);
      uint16_t tag = 0;
      uint32_t sub = 0;
      t.U16(int64_t(e), tag);
      if ((tag == kTagExifIfd || tag == kTagGpsIfd || tag == kTagInteropIfd) && t.Number(e, sub)) ifds.push_back(sub);
      if (const auto value = t.OutOfLine(e)) out.push_back(*value);
    }
    if (k == 0) {
      if (const uint32_t next = t.NextIfd(ifd0, count)) ifds.push_back(next);
    }
  }
  return out;
}

// Puts a new thumbnail in the place of the JPEG thumbnail of IFD 1.
bool ReplaceThumbnail(TTiff& t, uint32_t ifd0, uint32_t ifd1, size_t offsetEntry, size_t lengthEntry,
                      const TIEExifPatch& patch, std::string& why) {
  uint32_t offset = 0, length = 0;
  t.Number(offsetEntry, offset);
  t.Number(lengthEntry, length);
  std::string& b = t.Bytes();
  const TRange old{int64_t(offset), int64_t(offset) + int64_t(length)};
  bool reusable = length > 0 && old.End <= int64_t(b.size());
  for (const TRange& r : Claimed(t, ifd0))
    if (reusable && r.Meets(old)) reusable = false;
  const bool last = reusable && old.End == int64_t(b.size());
  // Anywhere else it goes behind everything, at an even offset as TIFF asks.
  const size_t behind = last ? size_t(offset) : b.size() + (b.size() & 1);
  const size_t roomBehind = behind < kMaxTiff ? kMaxTiff - behind : 0;
  const size_t room = reusable && !last ? std::max<size_t>(length, roomBehind) : roomBehind;
  const TIEExifThumbnail thumbnail = patch.Thumbnail(room);
  if (thumbnail.Jpeg.empty()) {
    why = "The EXIF thumbnail could not be made again";
    return false;
  }
  const std::string& jpeg = thumbnail.Jpeg;
  size_t at = behind;
  if (reusable && !last && jpeg.size() <= length) {
    at = offset;
    b.replace(at, jpeg.size(), jpeg);
    std::fill(b.begin() + int64_t(at + jpeg.size()), b.begin() + int64_t(old.End), '\0');
  } else if (jpeg.size() <= roomBehind) {
    b.resize(behind, '\0');
    b += jpeg;
  } else {
    why = "The new EXIF thumbnail does not fit in the EXIF block";
    return false;
  }
  t.SetNumber(offsetEntry, uint32_t(at));
  t.SetNumber(lengthEntry, uint32_t(jpeg.size()));
  // What IFD 1 says of its picture now describes the new one.
  const std::pair<uint16_t, uint32_t> values[] = {
      {kTagOrientation, patch.Orientation}, {kTagImageWidth, thumbnail.Width}, {kTagImageLength, thumbnail.Height}};
  for (const auto& [tag, value] : values) {
    const auto e = t.Find(ifd1, tag);
    if (value && e) t.SetNumber(*e, value);
  }
  return true;
}

}  // namespace

bool IEPatchJpegExif(std::string& jpeg, const TIEExifPatch& patch, std::string& why) {
  size_t payload = 0, end = 0;
  if (!FindExifPayload(jpeg, payload, end)) return true;
  auto fail = [&](const char* text) {
    why = text;
    return false;
  };
  TTiff t(jpeg.substr(payload + kExifHeaderSize, end - payload - kExifHeaderSize));
  uint32_t ifd0 = 0;
  uint16_t count0 = 0;
  if (!t.ReadHeader(ifd0) || !t.Ifd(ifd0, count0)) return fail("The EXIF block cannot be read");
  // A tag that is there but holds no single number cannot be kept right.
  auto set = [&](uint32_t ifd, uint16_t tag, uint32_t value) {
    const std::optional<size_t> e = value ? t.Find(ifd, tag) : std::optional<size_t>();
    return !e || t.SetNumber(*e, value);
  };
  if (!set(ifd0, kTagOrientation, patch.Orientation) || !set(ifd0, kTagImageWidth, patch.Width) ||
      !set(ifd0, kTagImageLength, patch.Height))
    return fail("A tag of the EXIF block has a form that cannot be updated");
  // An Exif IFD that cannot be read states no size that readers would see.
  uint32_t exif = 0;
  uint16_t countExif = 0;
  if (const auto e = t.Find(ifd0, kTagExifIfd); e && t.Number(*e, exif) && t.Ifd(exif, countExif)) {
    if (!set(exif, kTagPixelXDimension, patch.Width) || !set(exif, kTagPixelYDimension, patch.Height))
      return fail("A tag of the EXIF block has a form that cannot be updated");
  }
  uint16_t count1 = 0;
  const uint32_t ifd1 = t.NextIfd(ifd0, count0);
  if (patch.Thumbnail && ifd1 && t.Ifd(ifd1, count1)) {
    const auto offset = t.Find(ifd1, kTagThumbnailOffset), length = t.Find(ifd1, kTagThumbnailLength);
    uint32_t v = 0;
    if (offset && length && t.Number(*offset, v) && t.Number(*length, v) &&
        !ReplaceThumbnail(t, ifd0, ifd1, *offset, *length, patch, why))
      return false;
  }
  const std::string& tiff = t.Bytes();
  const size_t segmentLength = 2 + kExifHeaderSize + tiff.size();
  std::string out = jpeg.substr(0, payload - 2);
  out += char(segmentLength >> 8);
  out += char(segmentLength & 0xFF);
  out.append(kExifHeader, kExifHeaderSize);
  out += tiff;
  out.append(jpeg, end, std::string::npos);
  jpeg = std::move(out);
  return true;
}

// TIFF directory reading (TIFF 6.0, section 2): the chain walk, the typed tag
// getters and the content tests. Every read goes through TIEBoundedReader.
#include <algorithm>
#include <set>

#include "imaging/core/iestreams.h"
#include "imaging/formats/tiffilt.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"


namespace {

// Largest Count the string getters accept, 2^20 - 1. A larger one gives an empty string before
// ValueBytes allocates anything.
constexpr uint32_t kMaxStringCount = 1048575;

// Always returns true, even when no whole entry could be read, so callers that need entries must
// look at EntryCount, which is the number kept and not the number the file declares.
bool ReadEntries(TIEBoundedReader& in, int64_t at, uint16_t count, TTIFFDirectory& dir) {
  dir.Entries.clear();
  const bool big = !dir.LittleEndian;
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t p = at + 12 * int64_t(i);
    TTIFFEntry e;
    // Only whole entries are kept: a directory cut short by the end of the file ends there.
    if (!in.ReadU16(p, big, e.Tag) || !in.ReadU16(p + 2, big, e.Type) || !in.ReadU32(p + 4, big, e.Count) ||
        !in.ReadU32(p + 8, big, e.Value))
      break;
    dir.Entries.push_back(e);
  }
  dir.EntryCount = uint16_t(dir.Entries.size());
  return true;
}

// The pointer goes into dir.Entries and is good only until that vector changes.
const TTIFFEntry* Find(const TTIFFDirectory& dir, uint16_t tag) {
  const int32_t i = TIFFFindTag(dir, tag);
  return i < 0 ? nullptr : &dir.Entries[size_t(i)];
}

// The value field's four bytes as they stood in the file.
void FieldBytes(const TTIFFDirectory& dir, uint32_t value, uint8_t out[4]) {
  // Value was read as a number in the file's byte order, and this undoes it: file bytes 01 02 03
  // 04 became 0x04030201 in a little-endian file and 0x01020304 in a big-endian one, and both give
  // 01 02 03 04 here.
  for (int k = 0; k < 4; ++k) out[k] = uint8_t(dir.LittleEndian ? value >> (8 * k) : value >> (24 - 8 * k));
}

// A type without a known size counts one byte per element, so TIFFGetRawData still returns Count
// bytes for it.
int64_t ElementSize(uint16_t type) {
  const int32_t s = IETIFFTypeSize(type);
  return s == 0 ? 1 : s;
}

// The bytes of a value: inline from the field, else from Base + offset.
bool ValueBytes(const TTIFFDirectory& dir, const TTIFFEntry& e, int64_t total, std::vector<uint8_t>& out) {
  // The buffer is allocated at full size before anything is read, so callers must bound total
  // first: the string getters do it by kMaxStringCount, the others by the stream's size.
  out.assign(size_t(std::max<int64_t>(total, 0)), 0);
  if (total <= 0) return true;
  if (total <= 4) {
    uint8_t field[4];
    FieldBytes(dir, e.Value, field);
    std::copy(field, field + total, out.begin());
    return true;
  }
  // Only values longer than four bytes need the stream; inline ones are served without it.
  if (!dir.Stream) return false;
  TIEBoundedReader in(*dir.Stream);
  return in.ReadAt(dir.Base + e.Value, out.data(), total);
}

}  // namespace

// The caller sets Stream, Base and LittleEndian beforehand; offset counts from Base. False means
// the entry count itself could not be read. A directory that is empty or cut short still returns
// true.
bool TIFFReadSingleIFD(int64_t offset, TTIFFDirectory& dir) {
  dir.Entries.clear();
  dir.EntryCount = 0;
  if (!dir.Stream) return false;
  TIEBoundedReader in(*dir.Stream);
  uint16_t count;
  if (!in.ReadU16(dir.Base + offset, !dir.LittleEndian, count)) return false;
  return ReadEntries(in, dir.Base + offset + 2, count, dir);
}

// Follows the chain to its end even after the wanted page is read, because pageCount must cover
// all of it. A pageIndex outside the chain returns false with pageCount still filled in.
bool TIFFReadIFD(int32_t pageIndex, int64_t firstOffset, TTIFFDirectory& dir, int32_t& pageCount) {
  pageCount = 0;
  dir.Entries.clear();
  dir.EntryCount = 0;
  if (!dir.Stream) return false;
  TIEBoundedReader in(*dir.Stream);
  const bool big = !dir.LittleEndian;
  bool found = false;
  std::set<int64_t> visited;
  int64_t offset = firstOffset;
  for (int32_t ordinal = 0;; ++ordinal) {
    const int64_t at = dir.Base + offset;
    uint16_t count;
    // Positions already visited end the walk, so a chain A, B, A counts two pages instead of
    // looping. A directory of zero entries also ends it and is not counted.
    if (!visited.insert(at).second || !in.ReadU16(at, big, count) || count == 0) break;
    if (ordinal == pageIndex) found = ReadEntries(in, at + 2, count, dir);
    // A next offset cut short by (or past) the end of the file reads as 0:
    // this IFD counts and is the last, so that a page that was read is counted.
    const int64_t nextField = at + 2 + 12 * int64_t(count);
    // With at = 8 and count = 10 the field stands at 8 + 2 + 120 = 130.
    uint32_t next = 0;
    if (nextField >= in.Size() || !in.ReadU32(nextField, big, next)) next = 0;
    ++pageCount;
    if (next == 0) break;
    // An offset below 8 would point into the header. Bad links are caught here, after this IFD was
    // counted and before the next one is.
    if (next == offset || dir.Base + int64_t(next) < dir.Base + 8 || dir.Base + int64_t(next) >= in.Size()) break;
    offset = next;
  }
  return found && dir.EntryCount > 0;
}

// Walks every directory it can reach, using a stack instead of recursion, and collects absolute
// positions. When complete is cleared, finding no neighbour in the lists does not prove there is
// none; TIFFCheckPageData relies on that distinction.
TTIFFNeighbours TIFFFileNeighbours(const TTIFFDirectory& page, int64_t firstOffset,
                                   const std::vector<int32_t>& ownStrips, const std::vector<int32_t>& ownTiles) {
  // Entries and list elements past this many in all are not read: the walk
  // would cost more than the page, and what it misses leaves it incomplete.
  constexpr int64_t kMostEntries = int64_t(1) << 22;
  TTIFFNeighbours found;
  if (!page.Stream) return found;
  TIEBoundedReader in(*page.Stream);
  const bool big = !page.LittleEndian;
  std::set<int64_t> visited;
  // Keyed by value field and count, so many directories that point at one list cost a single read.
  std::set<std::pair<uint32_t, uint32_t>> listsRead;
  // One budget shared by directory entries, block list elements and named directories.
  int64_t entries = 0;
  // Directories still to read: their offsets, and whether their next
  // offsets go on with the chain.
  std::vector<std::pair<int64_t, bool>> pending = {{firstOffset, true}};
  while (!pending.empty()) {
    const auto [offset, chain] = pending.back();
    pending.pop_back();
    const int64_t at = page.Base + offset;
    uint16_t count = 0;
    // A bad or repeated offset is only skipped, since other directories may still be pending. The
    // visited set also stops cycles through the directories named by tags.
    if (offset <= 0 || at >= in.Size() || !visited.insert(at).second || !in.ReadU16(at, big, count) || count == 0)
      continue;
    found.directories.push_back(at);
    if ((entries += count) > kMostEntries) {
      found.complete = false;
      break;
    }
    TTIFFDirectory dir;
    dir.LittleEndian = page.LittleEndian;
    dir.Stream = page.Stream;
    dir.Base = page.Base;
    if (!TIFFReadSingleIFD(offset, dir)) continue;
    // The blocks it lists, unless they are the page's own.
    for (const uint16_t tag : {uint16_t(273), uint16_t(324), uint16_t(513)}) {
      const int32_t i = TIFFFindTag(dir, tag);
      if (i < 0) continue;
      const TTIFFEntry& e = dir.Entries[size_t(i)];
      if (!listsRead.insert({e.Value, e.Count}).second) continue;
      // Count is added before the list is read, so a huge claim costs no reading. The total stays
      // past the limit from then on: later lists are skipped too, and the next directory ends the
      // walk.
      if ((entries += e.Count) > kMostEntries) {
        found.complete = false;
        continue;
      }
      const std::vector<int32_t> list = TIFFGetIntegerArray(dir, tag);
      // The page's own directory is recognised by the content of its lists, so ownStrips and
      // ownTiles must be whole lists as TIFFGetIntegerArray returns them.
      if ((tag == 273 && list == ownStrips) || (tag == 324 && list == ownTiles)) continue;
      // The cast undoes the signed storage: offset 0x80000000 is held as -2147483648 and becomes
      // 2147483648 again.
      for (const int32_t o : list) found.blocks.push_back(page.Base + uint32_t(o));
    }
    // The directories it names: SubIFDs, Exif, GPS, interoperability.
    for (const uint16_t tag : {uint16_t(330), uint16_t(34665), uint16_t(34853), uint16_t(40965)}) {
      if (TIFFFindTag(dir, tag) < 0) continue;
      const std::vector<int32_t> named = TIFFGetIntegerArray(dir, tag);
      if ((entries += int64_t(named.size())) > kMostEntries) {
        found.complete = false;
        continue;
      }
      for (const int32_t o : named) pending.push_back({uint32_t(o), false});
    }
    const int64_t nextField = at + 2 + 12 * int64_t(count);
    // The field's place follows from the count the file declares, not from the entries kept. A
    // next offset of 0 is pushed too, and dropped by the offset test above.
    if (uint32_t next = 0; chain && nextField < in.Size() && in.ReadU32(nextField, big, next))
      pending.push_back({next, true});
  }
  // TIFFCheckPageData searches both lists with upper_bound, which needs them sorted.
  std::sort(found.directories.begin(), found.directories.end());
  std::sort(found.blocks.begin(), found.blocks.end());
  return found;
}

// A linear search that does not assume sorted tags; of duplicates the first wins.
int32_t TIFFFindTag(const TTIFFDirectory& dir, uint16_t tag) {
  for (size_t i = 0; i < dir.Entries.size(); ++i)
    if (dir.Entries[i].Tag == tag) return int32_t(i);
  return -1;
}

// Looks only at the value field and ignores Count, so it suits tags with a single short value; for
// a longer array the field holds an offset. A big-endian Short 300 is stored as 01 2C 00 00, read
// as 0x012C0000, and the shift by 16 gives 300.
int32_t TIFFGetInteger(const TTIFFDirectory& dir, uint16_t tag, int32_t def) {
  const TTIFFEntry* e = Find(dir, tag);
  if (!e) return def;
  const uint32_t v = e->Value;
  switch (e->Type) {
    case tftByte:
    case tftAscii:
    case tftUndefined:
      return int32_t(dir.LittleEndian ? v & 0xFF : v >> 24);
    case tftSByte:
      return int8_t(dir.LittleEndian ? v & 0xFF : v >> 24);
    case tftShort:
      return int32_t(dir.LittleEndian ? v & 0xFFFF : v >> 16);
    case tftSShort:
      return int16_t(dir.LittleEndian ? v & 0xFFFF : v >> 16);
    default:
      return int32_t(v);
  }
}

// Serves Short and Long only; any other type, an index past Count or a failed read gives def.
int32_t TIFFGetIntegerAt(const TTIFFDirectory& dir, uint16_t tag, uint32_t i, int32_t def) {
  const TTIFFEntry* e = Find(dir, tag);
  if (!e || i >= e->Count) return def;
  if (e->Type == tftShort) {
    if (e->Count <= 2) {
      // Inline: element 0 stands first in the file's byte order.
      const bool low = dir.LittleEndian == (i == 0);
      // Big-endian bytes 00 08 00 10 make Value 0x00080010: element 0 is the high half, 8, and
      // element 1 the low half, 16. In a little-endian file the halves swap roles.
      return int32_t(low ? e->Value & 0xFFFF : e->Value >> 16);
    }
    if (!dir.Stream) return def;
    TIEBoundedReader in(*dir.Stream);
    uint16_t v;
    return in.ReadU16(dir.Base + e->Value + 2 * int64_t(i), !dir.LittleEndian, v) ? int32_t(v) : def;
  }
  if (e->Type == tftLong) {
    if (e->Count == 1) return int32_t(e->Value);
    if (!dir.Stream) return def;
    TIEBoundedReader in(*dir.Stream);
    uint32_t v;
    return in.ReadU32(dir.Base + e->Value + 4 * int64_t(i), !dir.LittleEndian, v) ? int32_t(v) : def;
  }
  return def;
}

// Tries one bulk read and falls back to single elements when that fails. The result has Count
// elements, with 0 for those not read, so a caller cannot tell a missing element from a stored 0.
// It is empty when the tag or stream is missing, or Count is 0 or larger than the stream.
std::vector<int32_t> TIFFGetIntegerArray(const TTIFFDirectory& dir, uint16_t tag) {
  const TTIFFEntry* e = Find(dir, tag);
  if (!e || !dir.Stream) return {};
  TIEBoundedReader in(*dir.Stream);
  // Each element takes at least a byte, so a larger Count cannot be real. Without this test a
  // Count of 0xFFFFFFFF would ask for about 16 GiB.
  if (int64_t(e->Count) > in.Size()) return {};
  std::vector<int32_t> out(e->Count);
  if (e->Count == 1) {
    out[0] = TIFFGetIntegerAt(dir, tag, 0, 0);
    return out;
  }
  if ((e->Type == tftShort && e->Count > 2) || e->Type == tftLong) {
    // One read for the whole array; elements that lie outside the file keep 0.
    const int64_t size = IETIFFTypeSize(e->Type);
    std::vector<uint8_t> bytes;
    if (ValueBytes(dir, *e, int64_t(e->Count) * size, bytes)) {
      for (uint32_t k = 0; k < e->Count; ++k) {
        const uint8_t* p = bytes.data() + size * k;
        if (size == 2)
          out[k] = dir.LittleEndian ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
        else
          out[k] = int32_t(dir.LittleEndian ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
                                            : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
      }
      return out;
    }
  }
  // Reached by one or two inline Shorts, by other types, and by a pair of Longs whose bulk read
  // failed.
  if (e->Count <= 2) {
    for (uint32_t k = 0; k < e->Count; ++k) out[k] = TIFFGetIntegerAt(dir, tag, k, 0);
    return out;
  }
  if (e->Type != tftShort && e->Type != tftLong) return out;
  // The array runs past the end of the file: the elements inside it are read
  // once each; the first one outside ends the reading, as all after it lie
  // further out.
  const int64_t size = IETIFFTypeSize(e->Type);
  for (uint32_t k = 0; k < e->Count; ++k) {
    const int64_t at = dir.Base + e->Value + size * int64_t(k);
    if (size == 2) {
      uint16_t v;
      if (!in.ReadU16(at, !dir.LittleEndian, v)) break;
      out[k] = v;
    } else {
      uint32_t v;
      if (!in.ReadU32(at, !dir.LittleEndian, v)) break;
      out[k] = int32_t(v);
    }
  }
  return out;
}

namespace {

// A rational takes eight bytes and never fits the value field, so Value is always an offset. Both
// terms are taken as signed, and a denominator of 0 counts as 1: 300/0 gives 300.
bool ReadRational(const TTIFFDirectory& dir, const TTIFFEntry& e, uint32_t i, double& value) {
  if (!dir.Stream) return false;
  TIEBoundedReader in(*dir.Stream);
  uint32_t num, den;
  const int64_t at = dir.Base + e.Value + 8 * int64_t(i);
  if (!in.ReadU32(at, !dir.LittleEndian, num) || !in.ReadU32(at + 4, !dir.LittleEndian, den)) return false;
  const int32_t n = int32_t(num), d = int32_t(den);
  value = double(n) / double(d == 0 ? 1 : d);
  return true;
}

}  // namespace

double TIFFGetRationalAt(const TTIFFDirectory& dir, uint16_t tag, uint32_t i, double def) {
  const TTIFFEntry* e = Find(dir, tag);
  double v;
  return e && i < e->Count && ReadRational(dir, *e, i, v) ? v : def;
}

// Unlike TIFFGetRationalAt, this reads element 0 without looking at Count.
double TIFFGetRational(const TTIFFDirectory& dir, uint16_t tag, double def) {
  const TTIFFEntry* e = Find(dir, tag);
  double v;
  return e && ReadRational(dir, *e, 0, v) ? v : def;
}

// Count is taken as a number of bytes whatever the entry's type. Without cutAtNul, embedded and
// trailing NULs stay in the result.
AnsiString TIFFGetString(const TTIFFDirectory& dir, uint16_t tag, bool cutAtNul) {
  const TTIFFEntry* e = Find(dir, tag);
  if (!e || e->Count > kMaxStringCount) return {};
  std::vector<uint8_t> bytes;
  if (!ValueBytes(dir, *e, e->Count, bytes)) return {};
  AnsiString s(bytes.begin(), bytes.end());
  if (cutAtNul) {
    const size_t nul = s.find('\0');
    if (nul != AnsiString::npos) s.resize(nul);
  }
  return s;
}

// Units are put together low byte first whatever the file's byte order, and Count is in bytes. The
// text ends at the first zero unit, and an odd last byte is ignored: 41 00 42 00 00 gives "AB".
std::string TIFFGetWideString(const TTIFFDirectory& dir, uint16_t tag) {
  const TTIFFEntry* e = Find(dir, tag);
  if (!e || e->Count > kMaxStringCount) return {};
  std::vector<uint8_t> bytes;
  if (!ValueBytes(dir, *e, e->Count, bytes)) return {};
  std::u16string text;
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    const char16_t unit = char16_t(bytes[k] | (bytes[k + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return Utf16ToUtf8(text);
}

// Bytes come back in file order; elements wider than a byte are not swapped, so the caller must
// apply dir.LittleEndian.
std::vector<uint8_t> TIFFGetRawData(const TTIFFDirectory& dir, uint16_t tag) {
  const TTIFFEntry* e = Find(dir, tag);
  if (!e || !dir.Stream) return {};
  const int64_t total = int64_t(e->Count) * ElementSize(e->Type);
  TIEBoundedReader in(*dir.Stream);
  if (total > in.Size()) return {};
  std::vector<uint8_t> bytes;
  if (!ValueBytes(dir, *e, total, bytes)) return {};
  return bytes;
}

std::string BytesToDottedText(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (k) s += '.';
    s += IntToStr(bytes[k]);
  }
  return s;
}

// Reverses BytesToDottedText except for no bytes at all: empty text gives one zero byte, because
// the loop runs once. Empty parts become 0, so "2..3" gives 2, 0, 3, and only the low eight bits
// of a number are kept.
std::vector<uint8_t> DottedTextToBytes(const std::string& text) {
  std::vector<uint8_t> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t dot = text.find('.', start);
    if (dot == std::string::npos) dot = text.size();
    out.push_back(uint8_t(StrToIntDef(Trim(text.substr(start, dot - start)), 0)));
    start = dot + 1;
  }
  return out;
}

// ---- content tests --------------------------------------------------------------------------

namespace {

// Puts the caller's stream back on every way out of a content test. Declare it before the buffered
// stream over the same source: it is then destroyed last, and its seek is the final one.
class TRestorePosition {
public:
  explicit TRestorePosition(TStream& s) : stream_(s), position_(s.Position()) {}
  ~TRestorePosition() { stream_.Seek(position_, soBeginning); }
  TRestorePosition(const TRestorePosition&) = delete;
  TRestorePosition& operator=(const TRestorePosition&) = delete;
  int64_t Position() const { return position_; }

private:
  TStream& stream_;
  int64_t position_;
};

// Reads the header at the stream's position and IFD 0 (offsets from the header).
bool ReadFirstIFD(TStream& stream, TTIFFDirectory& dir, uint8_t header[9]) {
  TIEBoundedReader in(stream);
  const int64_t start = stream.Position();
  // Zeroed first, so that on a stream with too few bytes left the byte order test sees zeros and
  // fails.
  std::fill(header, header + 9, 0);
  in.ReadAt(start, header, std::min<int64_t>(9, std::max<int64_t>(0, in.Size() - start)));
  const bool little = header[0] == 'I' && header[1] == 'I';
  if (!little && !(header[0] == 'M' && header[1] == 'M')) return false;
  uint32_t first;
  // Bytes 2 and 3 are not tested here, which lets IsHDPhotoStream share this function although its
  // files carry a different value there.
  if (!in.ReadU32(start + 4, !little, first)) return false;
  dir.LittleEndian = little;
  // The directory only borrows the stream, so the content tests must finish with dir while their
  // buffered stream is alive.
  dir.Stream = &stream;
  // Offsets count from the header, as the component's reads of a TIFF inside a larger stream take them.
  dir.Base = start;
  return TIFFReadSingleIFD(first, dir) && dir.EntryCount > 0;
}

}  // namespace

bool IsTIFFStream(TStream& stream) {
  TRestorePosition restore(stream);
  TIEBufferedReadStream buffered(stream, 1024);
  buffered.Seek(restore.Position(), soBeginning);
  const int64_t size = buffered.Size();
  if (size <= 8) return false;
  TIEBoundedReader in(buffered);
  uint8_t h[9] = {};
  if (!in.ReadAt(restore.Position(), h, std::min<int64_t>(9, size - restore.Position()))) return false;
  if (h[0] == 'I' && h[1] == 'I') {
    uint32_t first;
    // The offset counts from the header and is compared with what is left from there: with the
    // header at 100 in a stream of 1000 bytes, it must be below 900.
    if (!in.ReadU32(restore.Position() + 4, false, first) || int64_t(first) >= size - restore.Position()) return false;
  } else if (h[0] == 'M' && h[1] == 'M') {
    uint32_t first;
    if (!in.ReadU32(restore.Position() + 4, true, first) || int64_t(first) >= size - restore.Position() ||
        h[8] == 0xBA)
      return false;
  } else {
    return false;
  }
  TTIFFDirectory dir;
  uint8_t header[9];
  // ReadFirstIFD takes the header from the stream's current position, which the reads above may
  // have moved.
  buffered.Seek(restore.Position(), soBeginning);
  if (!ReadFirstIFD(buffered, dir, header)) return false;
  // Image width and length must both be present in the first directory.
  return TIFFFindTag(dir, 256) >= 0 && TIFFFindTag(dir, 257) >= 0;
}

// Any one of three signs is enough: a four-byte DNG version, a raw photometric value (colour
// filter array or linear raw), or a TIFF/EP file with SubIFDs whose first image is small.
bool IsTIFFCameraRawStream(TStream& stream) {
  TRestorePosition restore(stream);
  // The directory is read a field at a time: through a buffer, as every content test.
  TIEBufferedReadStream buffered(stream, 1024);
  buffered.Seek(restore.Position(), soBeginning);
  TTIFFDirectory dir;
  uint8_t header[9];
  if (!ReadFirstIFD(buffered, dir, header)) return false;
  if (const int32_t i = TIFFFindTag(dir, 50706); i >= 0) {
    const TTIFFEntry& e = dir.Entries[size_t(i)];
    if (e.Type == tftByte && e.Count == 4) return true;
  }
  if (const int32_t i = TIFFFindTag(dir, 262); i >= 0) {
    const TTIFFEntry& e = dir.Entries[size_t(i)];
    const int32_t v = TIFFGetInteger(dir, 262, 0);
    if (e.Type == tftShort && e.Count == 1 && (v == 32803 || v == 34892)) return true;
  }
  if (TIFFFindTag(dir, 330) >= 0 && TIFFFindTag(dir, 37398) >= 0) {
    const int32_t w = TIFFGetInteger(dir, 256, 0), h = TIFFGetInteger(dir, 257, 0);
    // The first image must be thumbnail-sized: 160 x 120 passes, 200 x 100 does not. A missing
    // width or length reads as 0 and counts as small.
    return w < 200 && h < 200;
  }
  return false;
}

bool IsHDPhotoStream(TStream& stream) {
  TRestorePosition restore(stream);
  if (stream.Size() - restore.Position() <= 8) return false;
  TIEBufferedReadStream buffered(stream, 1024);
  buffered.Seek(restore.Position(), soBeginning);
  TTIFFDirectory dir;
  uint8_t header[9];
  // Only the little-endian byte order mark is accepted, though ReadFirstIFD takes both.
  if (!ReadFirstIFD(buffered, dir, header) || header[0] != 'I') return false;
  // All five tags must be present; one missing is enough to reject the stream.
  for (uint16_t tag : {48256, 48257, 48129, 48320, 48321})
    if (TIFFFindTag(dir, tag) < 0) return false;
  return true;
}

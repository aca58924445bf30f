// Weighing a JPEG stream's scans without decoding it (ISO/IEC 10918-1's
// marker syntax, B.2 and B.3, walked as libjpeg's marker reader walks it).
//
// Where libjpeg would stop with an error before a scan, the walk stops too
// and leaves the data to the decoder; where it is unsure whether libjpeg
// goes on, it goes on: charging a scan the decoder never reaches refuses
// only data that fail anyway, while missing one would let through data the
// watch refuses.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/io/jpegcodedwalk.h"
#include "imaging/io/jpegwork.h"
#include "platform/classes/streams.h"

namespace {

// The stream's bytes up to a limit, read in chunks into a buffer of its own.
class TWeighReader {
public:
  TWeighReader(TStream& stream, int64_t limit)
      : stream_(stream),
        left_(std::max<int64_t>(limit, 0)),
        size_(int32_t(std::min<int64_t>(left_, kChunk))),
        buffer_(new uint8_t[size_t(std::max(size_, 1))]) {}

  // False at the end of the data.
  bool Byte(uint8_t& b) {
    if (at_ == end_ && !Fill()) return false;
    b = buffer_[at_++];
    return true;
  }
  bool U16(int32_t& v) {
    uint8_t hi = 0, lo = 0;
    if (!Byte(hi) || !Byte(lo)) return false;
    v = int32_t(hi) << 8 | lo;
    return true;
  }
  bool Skip(int64_t n) {
    while (n > 0) {
      if (at_ == end_ && !Fill()) return false;
      const int32_t k = int32_t(std::min<int64_t>(n, end_ - at_));
      at_ += k;
      n -= k;
    }
    return true;
  }
  // Moves to the next 0xFF; false at the end of the data.
  bool ToFF() {
    for (;;) {
      const void* ff = std::memchr(buffer_.get() + at_, 0xFF, size_t(end_ - at_));
      if (ff) {
        at_ = int32_t(static_cast<const uint8_t*>(ff) - buffer_.get());
        return true;
      }
      at_ = end_;
      if (!Fill()) return false;
    }
  }
  // Bytes taken from the data's start.
  int64_t Offset() const { return taken_ - (end_ - at_); }

private:
  static constexpr int64_t kChunk = 65536;

  bool Fill() {
    if (left_ <= 0) return false;
    int32_t got = 0;
    try {
      got = stream_.Read(buffer_.get(), int32_t(std::min<int64_t>(left_, size_)));
    } catch (...) {
      got = 0;  // a stream that fails ends the data, as it ends the decoder's
    }
    if (got <= 0) {
      left_ = 0;
      return false;
    }
    left_ -= got;
    taken_ += got;
    at_ = 0;
    end_ = got;
    return true;
  }

  TStream& stream_;
  int64_t left_, taken_ = 0;
  int32_t size_, at_ = 0, end_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
};

// The next marker that starts a segment or ends the data: what libjpeg
// skips before a marker (any byte but 0xFF, fill bytes, stuffed zeros) and
// what it meets inside coded data without leaving the scan's stretch of the
// file (restart markers, and the codes below 0xC0, which it takes without a
// length or refuses) are passed over. -1 at the end of the data.
int32_t NextMarker(TWeighReader& r) {
  for (;;) {
    uint8_t b = 0;
    if (!r.ToFF() || !r.Byte(b)) return -1;
    do {
      if (!r.Byte(b)) return -1;
    } while (b == 0xFF);
    if (b >= 0xC0 && !(b >= 0xD0 && b <= 0xD7)) return b;
  }
}

struct TFrame {
  bool Progressive = false, Arithmetic = false;
  uint32_t Width = 0, Height = 0;
  int32_t Count = 0;
  int32_t Id[10] = {}, H[10] = {}, V[10] = {};
  int32_t MaxH = 1, MaxV = 1;
  int64_t WidthInBlocks(int32_t c) const { return (int64_t(Width) * H[c] + MaxH * 8 - 1) / (MaxH * 8); }
  int64_t HeightInBlocks(int32_t c) const { return (int64_t(Height) * V[c] + MaxV * 8 - 1) / (MaxV * 8); }
};

// The frame header after its marker; false where libjpeg refuses it before
// its first scan (a length that does not fit, an empty picture, a
// precision other than 8 bits, more than 10 components, a sampling factor
// outside 1..4, a side past 65,500).
bool ReadFrame(TWeighReader& r, int32_t marker, TFrame& f) {
  int32_t length = 0, height = 0, width = 0;
  uint8_t precision = 0, count = 0;
  if (!r.U16(length) || !r.Byte(precision) || !r.U16(height) || !r.U16(width) || !r.Byte(count)) return false;
  if (length != 8 + 3 * count || height == 0 || width == 0 || count == 0 || precision != 8 || count > 10 ||
      height > 65500 || width > 65500)
    return false;
  f.Progressive = marker == 0xC2 || marker == 0xCA;
  f.Arithmetic = marker == 0xC9 || marker == 0xCA;
  f.Width = uint32_t(width);
  f.Height = uint32_t(height);
  f.Count = count;
  for (int32_t c = 0; c < count; ++c) {
    uint8_t id = 0, sampling = 0, table = 0;
    if (!r.Byte(id) || !r.Byte(sampling) || !r.Byte(table)) return false;
    f.Id[c] = id;
    f.H[c] = sampling >> 4;
    f.V[c] = sampling & 15;
    if (f.H[c] < 1 || f.H[c] > 4 || f.V[c] < 1 || f.V[c] > 4) return false;
    f.MaxH = std::max(f.MaxH, f.H[c]);
    f.MaxV = std::max(f.MaxV, f.V[c]);
  }
  return true;
}

// The scan header after its marker, as the ledger weighs it; false where
// libjpeg refuses it (a length that does not fit its 1 to 4 components, a
// selector it finds no component for or finds one named before, an MCU of
// more than 10 blocks).
bool ReadScan(TWeighReader& r, const TFrame& f, TJpegScan& scan) {
  int32_t length = 0;
  uint8_t count = 0;
  if (!r.U16(length) || !r.Byte(count) || length != 6 + 2 * count || count < 1 || count > 4) return false;
  int32_t members[kJpegMaxScanComponents] = {};
  for (int32_t i = 0; i < count; ++i) {
    uint8_t id = 0, tables = 0;
    if (!r.Byte(id) || !r.Byte(tables)) return false;
    // libjpeg takes the scan's i-th selector for the first component of the
    // frame with its id from the i-th on, among the frame's first four: so
    // frames that give components the same id are read as it reads them.
    const int32_t among = std::min(f.Count, kJpegMaxScanComponents);
    if (i >= among) return false;
    const int32_t* found = std::find(f.Id + i, f.Id + among, int32_t(id));
    if (found == f.Id + among || std::find(members, members + i, int32_t(found - f.Id)) != members + i) return false;
    members[i] = int32_t(found - f.Id);
  }
  uint8_t ss = 0, se = 0, a = 0;
  if (!r.Byte(ss) || !r.Byte(se) || !r.Byte(a)) return false;
  scan.FrameComponents = f.Count;
  scan.Progressive = f.Progressive;
  scan.Arithmetic = f.Arithmetic;
  scan.Components = count;
  std::copy(members, members + count, scan.Component);
  scan.Ss = ss;
  scan.Se = se;
  scan.Ah = a >> 4;
  scan.Al = a & 15;
  if (count == 1) {
    scan.Blocks = f.WidthInBlocks(members[0]) * f.HeightInBlocks(members[0]);
  } else {
    int64_t inMcu = 0;
    for (int32_t i = 0; i < count; ++i) inMcu += int64_t(f.H[members[i]]) * f.V[members[i]];
    if (inMcu > 10) return false;
    const int64_t across = (int64_t(f.Width) + f.MaxH * 8 - 1) / (f.MaxH * 8);
    const int64_t down = (int64_t(f.Height) + f.MaxV * 8 - 1) / (f.MaxV * 8);
    scan.Blocks = across * down * inMcu;
  }
  scan.BytesRead = r.Offset();
  return true;
}

// The refusal's words, with the scans and bytes of the data's rest counted
// as the decoder's source counts them from the refused scan's header on.
std::string Refusal(TWeighReader& r, const TFrame& f, int32_t scans, const TJpegWorkLedger& ledger) {
  const int64_t from = r.Offset();
  TJpegCodedWalk walk;
  bool ended = false;
  uint8_t b = 0;
  while (walk.Count() < kJpegRestCountBytes && r.Byte(b))
    if (!walk.Take(b)) {
      ended = true;
      break;
    }
  return "JPEG: " +
         JpegWorkRefusal(scans + walk.Scans(), f.Width, f.Height, from + walk.Count() + (ended ? 1 : 0), ledger);
}

bool Weigh(TStream& stream, int64_t limit, std::string& reason, TJpegPurse* purse, const TJpegPlace* place) {
  TJpegWorkLedger ledger;
  if (purse && place) {
    ledger.Purse = purse;
    ledger.Place = *place;
    ledger.Origin = stream.Position();
  }
  TWeighReader r(stream, limit);
  uint8_t first = 0, second = 0;
  if (!r.Byte(first) || !r.Byte(second) || first != 0xFF || second != 0xD8) return true;
  TFrame frame;
  bool haveFrame = false, oneScanOnly = false;
  int32_t scans = 0;
  for (;;) {
    const int32_t marker = NextMarker(r);
    switch (marker) {
      case -1:
      case 0xD8:  // a second start of image, which libjpeg refuses
      case 0xD9: return true;
      case 0xC0:
      case 0xC1:
      case 0xC2:
      case 0xC9:
      case 0xCA:
        if (haveFrame || !ReadFrame(r, marker, frame)) return true;
        haveFrame = true;
        break;
      case 0xC3:  // lossless, hierarchical and the reserved JPG: not decoded by libjpeg
      case 0xC5:
      case 0xC6:
      case 0xC7:
      case 0xC8:
      case 0xCB:
      case 0xCD:
      case 0xCE:
      case 0xCF: return true;
      case 0xDA: {
        TJpegScan scan;
        if (!haveFrame || !ReadScan(r, frame, scan)) return true;
        // A sequential scan of every component is the only one libjpeg expects.
        if (scans > 0 && oneScanOnly) return true;
        if (scans == 0) oneScanOnly = !frame.Progressive && scan.Components == frame.Count;
        scan.Number = ++scans;
        if (!JpegChargeScan(ledger, scan)) {
          reason = Refusal(r, frame, scans, ledger);
          return false;
        }
        break;
      }
      default: {
        int32_t length = 0;
        if (!r.U16(length) || !r.Skip(std::max(length - 2, 0))) return true;
        break;
      }
    }
  }
}

}  // namespace

bool JpegWeighStream(TStream& stream, int64_t limit, std::string& reason) {
  return Weigh(stream, limit, reason, nullptr, nullptr);
}

bool JpegWeighStream(TStream& stream, int64_t limit, std::string& reason, TJpegPurse& purse, const TJpegPlace& place) {
  return Weigh(stream, limit, reason, &purse, &place);
}

// GIF LZW after GIF89a (CompuServe, 1990), appendix F.
#include "imaging/formats/giflzw.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/classes/streams.h"

namespace {

constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kMaxBits = 12;

// Output rows in GIF order: straight down, or the four interlace passes.
class TRowCursor {
public:
  TRowCursor(int32_t height, int32_t width, bool interlaced, uint8_t* data)
      : height_(height), width_(width), interlaced_(interlaced), data_(data) {}

  // Once every row is written, later pixels are dropped.
  void Put(uint8_t index) {
    if (row_ >= height_) return;
    data_[int64_t(row_) * width_ + column_] = index;
    if (++column_ < width_) return;
    column_ = 0;
    if (!interlaced_) {
      ++row_;
      return;
    }
    row_ += kStep[pass_];
    while (row_ >= height_ && pass_ < 3) {
      ++pass_;
      row_ = kStart[pass_];
    }
  }

private:
  static constexpr std::array<int32_t, 4> kStart{0, 4, 2, 1};
  static constexpr std::array<int32_t, 4> kStep{8, 8, 4, 2};
  int32_t height_, width_;
  bool interlaced_;
  uint8_t* data_;
  int32_t row_ = 0, column_ = 0, pass_ = 0;
};

// Codes least significant bit first from the gathered sub-block bytes.
class TCodeReader {
public:
  explicit TCodeReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  // False when fewer than width bits remain.
  bool Next(int32_t width, int32_t& code) {
    while (bits_ < width) {
      if (pos_ >= bytes_.size()) return false;
      acc_ |= uint32_t(bytes_[pos_++]) << bits_;
      bits_ += 8;
    }
    code = int32_t(acc_ & ((1u << width) - 1));
    acc_ >>= width;
    bits_ -= width;
    return true;
  }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
  uint32_t acc_ = 0;
  int32_t bits_ = 0;
};

// Every data sub-block up to the terminator (or the stream's end) in one array.
std::vector<uint8_t> GatherSubBlocks(TStream& stream) {
  std::vector<uint8_t> bytes;
  const int64_t remaining = stream.Size() - stream.Position();
  bytes.reserve(size_t(std::clamp<int64_t>(remaining, 0, int64_t(1) << 24)));
  uint8_t block[255];
  for (;;) {
    uint8_t length = 0;
    if (stream.Read(&length, 1) != 1 || length == 0) break;
    const int32_t got = stream.Read(block, length);
    if (got > 0) bytes.insert(bytes.end(), block, block + got);
    if (got != length) break;
  }
  return bytes;
}

// False on a code past the next free one: the data is not GIF LZW.
bool DecodeCodes(const std::vector<uint8_t>& bytes, int32_t minSize, TRowCursor& out) {
  const int32_t clear = 1 << minSize, end = clear + 1;
  std::array<uint16_t, kMaxCodes> prefix{};
  std::array<uint8_t, kMaxCodes> suffix{};
  std::array<uint8_t, kMaxCodes + 1> stack{};
  for (int32_t i = 0; i < clear; ++i) suffix[size_t(i)] = uint8_t(i);
  TCodeReader reader(bytes);
  int32_t width = minSize + 1, nextFree = end + 1, previous = -1;
  uint8_t first = 0;
  int32_t code = 0;
  while (reader.Next(width, code) && code != end) {
    if (code == clear) {
      width = minSize + 1;
      nextFree = end + 1;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      // The first code after a clear is a literal; an impossible one reads as 0.
      if (code >= nextFree) code = 0;
      first = suffix[size_t(code)];
      out.Put(first);
      previous = code;
      continue;
    }
    if (code > nextFree || (code == nextFree && nextFree >= kMaxCodes)) return false;
    int32_t top = 0, walk = code;
    if (code == nextFree) {
      stack[size_t(top++)] = first;
      walk = previous;
    }
    while (walk >= clear) {
      stack[size_t(top++)] = suffix[size_t(walk)];
      walk = prefix[size_t(walk)];
    }
    first = suffix[size_t(walk)];
    stack[size_t(top++)] = first;
    while (top > 0) out.Put(stack[size_t(--top)]);
    // A full table without a clear ("deferred clear") keeps its entries and width.
    if (nextFree < kMaxCodes) {
      prefix[size_t(nextFree)] = uint16_t(previous);
      suffix[size_t(nextFree)] = first;
      ++nextFree;
      if (nextFree == (1 << width) && width < kMaxBits) ++width;
    }
    previous = code;
  }
  return true;
}

}  // namespace

void GIFDecodeLZW(TStream& stream, int32_t height, int32_t width, bool interlaced, uint8_t* data) {
  const int64_t start = stream.Position();
  uint8_t minSize = 0;
  if (stream.Read(&minSize, 1) != 1 || minSize < 2 || minSize > 9) {
    stream.SetPosition(start);
    return;
  }
  const std::vector<uint8_t> bytes = GatherSubBlocks(stream);
  if (bytes.empty() || height <= 0 || width <= 0) return;
  TRowCursor out(height, width, interlaced, data);
  if (!DecodeCodes(bytes, minSize, out)) stream.SetPosition(start);
}

namespace {

constexpr int32_t kHashSize = 5003;

class TLZWEncoder {
public:
  TLZWEncoder(TStream& stream, int32_t bits) : stream_(stream), initBits_(bits + 1), clear_(1 << bits) {
    end_ = clear_ + 1;
    nextFree_ = clear_ + 2;
    codeBits_ = initBits_;
    maxCode_ = (1 << codeBits_) - 1;
    keys_.fill(-1);
  }

  void Encode(const uint8_t* data, int32_t height, int32_t width, bool interlaced) {
    Output(clear_);
    int32_t ent = -1;
    auto pixel = [&](int32_t c) {
      if (ent < 0) {
        ent = c;
        return;
      }
      const int32_t key = ent + (c << 12);
      int32_t slot = (c << 4) ^ ent;
      const int32_t displacement = slot == 0 ? 1 : kHashSize - slot;
      while (keys_[size_t(slot)] >= 0) {
        if (keys_[size_t(slot)] == key) {
          ent = codes_[size_t(slot)];
          return;
        }
        slot -= displacement;
        if (slot < 0) slot += kHashSize;
      }
      Output(ent);
      if (nextFree_ < kMaxCodes) {
        keys_[size_t(slot)] = key;
        codes_[size_t(slot)] = uint16_t(nextFree_++);
      } else {
        keys_.fill(-1);
        nextFree_ = clear_ + 2;
        clearFlag_ = true;
        Output(clear_);
      }
      ent = c;
    };
    auto row = [&](int32_t y) {
      const uint8_t* p = data + int64_t(y) * width;
      for (int32_t x = 0; x < width; ++x) pixel(p[x] & (clear_ - 1));
    };
    if (interlaced) {
      static constexpr int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) row(y);
    } else {
      for (int32_t y = 0; y < height; ++y) row(y);
    }
    if (ent >= 0) Output(ent);
    Output(end_);
    while (accBits_ > 0) {
      Byte(uint8_t(acc_));
      acc_ >>= 8;
      accBits_ = std::max(accBits_ - 8, 0);
    }
    Flush();
    const uint8_t terminator = 0;
    stream_.WriteBuffer(&terminator, 1);
  }

private:
  void Output(int32_t code) {
    acc_ |= uint32_t(code) << accBits_;
    accBits_ += codeBits_;
    while (accBits_ >= 8) {
      Byte(uint8_t(acc_));
      acc_ >>= 8;
      accBits_ -= 8;
    }
    if (clearFlag_) {
      codeBits_ = initBits_;
      maxCode_ = (1 << codeBits_) - 1;
      clearFlag_ = false;
    } else if (nextFree_ > maxCode_) {
      ++codeBits_;
      maxCode_ = codeBits_ == kMaxBits ? kMaxCodes : (1 << codeBits_) - 1;
    }
  }
  void Byte(uint8_t b) {
    packet_[size_t(packetLen_++)] = b;
    if (packetLen_ == 254) Flush();
  }
  void Flush() {
    if (packetLen_ == 0) return;
    const uint8_t length = uint8_t(packetLen_);
    stream_.WriteBuffer(&length, 1);
    stream_.WriteBuffer(packet_.data(), packetLen_);
    packetLen_ = 0;
  }

  TStream& stream_;
  int32_t initBits_, clear_, end_ = 0, nextFree_ = 0, codeBits_ = 0, maxCode_ = 0;
  bool clearFlag_ = false;
  uint32_t acc_ = 0;
  int32_t accBits_ = 0;
  std::array<uint8_t, 254> packet_{};
  int32_t packetLen_ = 0;
  std::array<int32_t, kHashSize> keys_{};
  std::array<uint16_t, kHashSize> codes_{};
};

}  // namespace

void GIFEncodeLZW(TStream& stream, int32_t height, int32_t width, bool interlaced, const uint8_t* data,
                  int32_t bitsPerPixel) {
  const int32_t bits = std::clamp(bitsPerPixel, 2, 8);
  const uint8_t minSize = uint8_t(bits);
  stream.WriteBuffer(&minSize, 1);
  TLZWEncoder(stream, bits).Encode(data, std::max(height, 0), std::max(width, 0), interlaced);
}

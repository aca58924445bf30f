// GIF LZW after GIF89a (CompuServe, 1990), appendix F.
#include "imaging/formats/giflzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/formats/iecodec.h"
#include "platform/classes/streams.h"

namespace {

// Decodes and encodes the LZW-coded index data of a GIF frame. When decoding, the sub-block reader
// strips the length bytes, the code reader cuts codes of growing width from what remains, and the
// decode loop turns codes into strings that the row writer passes to the sink row by row. Encoding
// runs the other way: pixels are matched against a hash table of known strings, and the resulting
// codes are packed into sub-blocks. Both directions must widen their codes at the same table size,
// or reader and writer fall out of step.
constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kMaxBits = 12;

// The bytes of the data sub-blocks, taken as the codes need them; the data
// ends at the terminator, or where the stream does.
class TSubBlocks {
public:
  explicit TSubBlocks(TIEStreamWindow& in) : in_(in) {}
  bool Byte(uint8_t& b) {
    if (left_ == 0 || in_.Available() == 0) return SlowByte(b);
    b = *in_.Data();
    in_.Consume(1);
    --left_;
    return true;
  }
  // Four bytes at once, the first lowest, while the sub-block and the window
  // hold them.
  bool Word(uint32_t& w) {
    // Refuses to cross a sub-block boundary, where the next length byte would be taken for data;
    // the code reader then goes on byte by byte.
    if (left_ < 4 || in_.Available() < 4) return false;
    const uint8_t* p = in_.Data();
    w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    in_.Consume(4);
    left_ -= 4;
    return true;
  }
  // Past what the codes left unread, up to and with the terminator.
  void SkipRest() {
    do {
      while (left_ > 0 && in_.Need(1)) {
        const size_t k = std::min<size_t>(left_, in_.Available());
        in_.Consume(k);
        left_ -= int32_t(k);
      }
      // Bytes still due here mean the stream ended inside the sub-block. A block that names 5
      // bytes and holds 3 adds 2 to missing_, so DataBytes gives 3.
      if (left_ > 0) {
        ended_ = true;
        missing_ += left_;
        left_ = 0;
      }
    } while (NextBlock());
  }
  // The bytes of data the sub-blocks held, once the rest is passed.
  int64_t DataBytes() const { return named_ - missing_; }

private:
  bool SlowByte(uint8_t& b) {
    while (left_ == 0)
      if (!NextBlock()) return false;
    if (!in_.Need(1)) {
      ended_ = true;
      missing_ += left_;
      left_ = 0;
      return false;
    }
    return Byte(b);
  }
  bool NextBlock() {
    // Once ended_ is set no further length is read, so whatever follows the terminator stays in
    // the window for the caller.
    if (ended_ || !in_.Need(1)) {
      ended_ = true;
      return false;
    }
    left_ = *in_.Data();
    in_.Consume(1);
    named_ += left_;
    ended_ = left_ == 0;
    return !ended_;
  }

  TIEStreamWindow& in_;
  int32_t left_ = 0;
  bool ended_ = false;
  // Bytes the lengths named, and those of them the data's end cut off.
  int64_t named_ = 0, missing_ = 0;
};

// Codes least significant bit first.
class TCodeReader {
public:
  explicit TCodeReader(TSubBlocks& bytes) : bytes_(bytes) {}
  // False when fewer than width bits remain.
  bool Next(int32_t width, int32_t& code) {
    if (bits_ < width) {
      uint32_t w = 0;
      // At most 11 bits are left over here, since codes are no wider than 12, so 32 more fit the
      // accumulator easily.
      if (bytes_.Word(w)) {
        acc_ |= uint64_t(w) << bits_;
        bits_ += 32;
      }
      while (bits_ < width) {
        uint8_t b = 0;
        if (!bytes_.Byte(b)) return false;
        acc_ |= uint64_t(b) << bits_;
        bits_ += 8;
      }
    }
    code = int32_t(acc_ & ((1u << width) - 1));
    acc_ >>= width;
    bits_ -= width;
    return true;
  }

private:
  TSubBlocks& bytes_;
  uint64_t acc_ = 0;
  int32_t bits_ = 0;
};

// Indexes into one reused row, handed on as each row fills: straight down, or
// by the four interlace passes. Once every row is out, later pixels are dropped.
class TRowOut {
public:
  TRowOut(int32_t height, int32_t width, bool interlaced, const TGIFRowSink& sink)
      : height_(height), width_(width), interlaced_(interlaced), sink_(sink), row_(new uint8_t[size_t(width)]) {}

  // The string of a code, whose length is known: the table's chain gives it
  // back to front. Returns its first index.
  uint8_t PutString(const uint16_t* prefix, const uint8_t* suffix, int32_t clear, int32_t code, int32_t length) {
    if (done_ || column_ + length > width_) return PutSpanning(prefix, suffix, clear, code, length);
    // The known length gives the place of the last index, so the chain fills the row backwards
    // without a stack: at column 10 a string of 3 is written to 12, 11, 10.
    uint8_t* out = row_.get() + column_ + length - 1;
    while (code >= clear) {
      *out-- = suffix[code];
      code = prefix[code];
    }
    *out = suffix[code];
    column_ += length;
    if (column_ == width_) Emit();
    return suffix[code];
  }
  void Put(uint8_t index) {
    if (done_) return;
    row_[size_t(column_++)] = index;
    if (column_ == width_) Emit();
  }
  // The row the data ended in, with the indexes it has.
  void Finish() {
    if (!done_ && column_ > 0) sink_(y_, row_.get(), column_);
  }
  // The sink asked to stop.
  bool Stopped() const { return stopped_; }

private:
  // Takes strings that cross a row's end, and those that come after the last row. The latter write
  // nothing, but their first index is still returned because the decoder needs it for its next
  // table entry.
  uint8_t PutSpanning(const uint16_t* prefix, const uint8_t* suffix, int32_t clear, int32_t code, int32_t length) {
    std::array<uint8_t, kMaxCodes + 1> stack;
    int32_t top = 0;
    while (code >= clear && top < length) {
      stack[size_t(top++)] = suffix[code];
      code = prefix[code];
    }
    stack[size_t(top++)] = suffix[code];
    const uint8_t first = suffix[code];
    // A string can cover several rows of a narrow frame: with width 4, column 3 and 6 indexes, the
    // pieces are 1, 4 and 1.
    while (top > 0 && !done_) {
      const int32_t k = std::min(top, width_ - column_);
      for (int32_t i = 0; i < k; ++i) row_[size_t(column_ + i)] = stack[size_t(top - 1 - i)];
      top -= k;
      column_ += k;
      if (column_ == width_) Emit();
    }
    return first;
  }
  void Emit() {
    if (!sink_(y_, row_.get(), width_)) {
      // done_ alone only drops further pixels while the codes are read on; stopped_ also ends the
      // decode loop.
      stopped_ = done_ = true;
      return;
    }
    column_ = 0;
    if (!interlaced_) {
      done_ = ++y_ >= height_;
      return;
    }
    y_ += kStep[size_t(pass_)];
    // A loop, because a low frame can have no row in a pass. Height 5 gives rows 0, 4, 2, 1, 3;
    // height 1 runs through all passes after row 0 and is done.
    while (y_ >= height_ && pass_ < 3) {
      ++pass_;
      y_ = kStart[size_t(pass_)];
    }
    done_ = y_ >= height_;
  }

  static constexpr std::array<int32_t, 4> kStart{0, 4, 2, 1};
  static constexpr std::array<int32_t, 4> kStep{8, 8, 4, 2};
  int32_t height_, width_;
  bool interlaced_;
  const TGIFRowSink& sink_;
  std::unique_ptr<uint8_t[]> row_;
  int32_t y_ = 0, column_ = 0, pass_ = 0;
  bool done_ = false, stopped_ = false;
};

// False on a code past the next free one: the data is not GIF LZW.
bool DecodeCodes(TSubBlocks& bytes, int32_t minSize, TRowOut& out) {
  const int32_t clear = 1 << minSize, end = clear + 1;
  std::array<uint16_t, kMaxCodes> prefix{};
  std::array<uint8_t, kMaxCodes> suffix{};
  std::array<uint16_t, kMaxCodes> length{};
  for (int32_t i = 0; i < clear; ++i) {
    suffix[size_t(i)] = uint8_t(i);
    length[size_t(i)] = 1;
  }
  TCodeReader reader(bytes);
  // previous is -1 while there is no string to extend, at the start and after each clear.
  int32_t width = minSize + 1, nextFree = end + 1, previous = -1;
  uint8_t first = 0;
  int32_t code = 0;
  while (!out.Stopped() && reader.Next(width, code) && code != end) {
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
    // The code names the entry this very step will add. With minimum size 2, the codes 4 (clear),
    // 1, 6 lead here: 6 is the next free code, so index 1 goes out, then 1 again, and entry 6
    // becomes the string 1, 1.
    if (code == nextFree) {
      // The previous string and its own first index.
      out.PutString(prefix.data(), suffix.data(), clear, previous, length[size_t(previous)]);
      out.Put(first);
    } else {
      first = out.PutString(prefix.data(), suffix.data(), clear, code, length[size_t(code)]);
    }
    // A full table without a clear ("deferred clear") keeps its entries and width.
    if (nextFree < kMaxCodes) {
      prefix[size_t(nextFree)] = uint16_t(previous);
      suffix[size_t(nextFree)] = first;
      length[size_t(nextFree)] = uint16_t(length[size_t(previous)] + 1);
      ++nextFree;
      // The width grows as soon as the next free code no longer fits: with 3-bit codes, adding
      // entry 7 makes nextFree 8, and the next code is read with 4 bits.
      if (nextFree == (1 << width) && width < kMaxBits) ++width;
    }
    previous = code;
  }
  return true;
}

}  // namespace

bool GIFDecodeLZWRows(TIEStreamWindow& in, int32_t height, int32_t width, bool interlaced, const TGIFRowSink& sink,
                      int64_t* dataBytes) {
  if (!in.Need(1) || in.Data()[0] < 2 || in.Data()[0] > 9) return false;
  const int32_t minSize = in.Data()[0];
  in.Consume(1);
  TSubBlocks bytes(in);
  if (height > 0 && width > 0) {
    TRowOut out(height, width, interlaced, sink);
    const bool good = DecodeCodes(bytes, minSize, out);
    // A stop by the sink counts as success, but the window is left inside the data and dataBytes
    // is not set.
    if (out.Stopped()) return true;
    // The partial row goes out even when a bad code ended the decoding. Data that merely runs
    // short is not an error.
    out.Finish();
    if (!good) return false;
  }
  bytes.SkipRest();
  if (dataBytes) *dataBytes = bytes.DataBytes();
  return true;
}

void GIFDecodeLZWRows(TStream& stream, int32_t height, int32_t width, bool interlaced, const TGIFRowSink& sink) {
  const int64_t start = stream.Position();
  TIEStreamWindow in(stream);
  const bool good = GIFDecodeLZWRows(in, height, width, interlaced, sink);
  // Rejected data puts the stream back where it began; otherwise it continues from the window's
  // position.
  stream.SetPosition(good ? in.Position() : start);
}

// The buffer must hold height * width bytes. Rows the data does not reach keep what the caller put
// there.
void GIFDecodeLZW(TStream& stream, int32_t height, int32_t width, bool interlaced, uint8_t* data) {
  GIFDecodeLZWRows(stream, height, width, interlaced, [data, width](int32_t y, const uint8_t* row, int32_t count) {
    std::memcpy(data + int64_t(y) * width, row, size_t(count));
    return true;
  });
}

namespace {

// A prime above kMaxCodes: the table cannot fill up, and a probe with any step reaches a free slot
// in the end.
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

  // False when stop answered true before a row.
  bool Encode(const uint8_t* data, int32_t height, int32_t width, bool interlaced, const std::function<bool()>& stop) {
    Output(clear_);
    int32_t ent = -1;
    auto pixel = [&](int32_t c) {
      if (ent < 0) {
        ent = c;
        return;
      }
      // ent is below 4096, so the pair of string and next index packs into one unique,
      // non-negative key; -1 can mark a free slot.
      const int32_t key = ent + (c << 12);
      int32_t slot = (c << 4) ^ ent;
      // The step is fixed by the first slot. For ent 5 and c 3 the slot is 53 and the step 4950,
      // so a collision moves on to 53 - 4950 + 5003 = 106.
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
        // The probe ended on a free slot, which is where the new string belongs.
        keys_[size_t(slot)] = key;
        codes_[size_t(slot)] = uint16_t(nextFree_++);
      } else {
        keys_.fill(-1);
        nextFree_ = clear_ + 2;
        // Set before the clear code is put out: Output still writes that code at the old width and
        // only then returns to the initial one.
        clearFlag_ = true;
        Output(clear_);
      }
      ent = c;
    };
    auto row = [&](int32_t y) {
      if (stop && stop()) return false;
      const uint8_t* p = data + int64_t(y) * width;
      // The mask keeps an index below the clear code, so a pixel cannot be mistaken for a control
      // code.
      for (int32_t x = 0; x < width; ++x) pixel(p[x] & (clear_ - 1));
      return true;
    };
    if (interlaced) {
      static constexpr int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int32_t pass = 0; pass < 4; ++pass)
        for (int32_t y = kStart[pass]; y < height; y += kStep[pass])
          if (!row(y)) return false;
    } else {
      for (int32_t y = 0; y < height; ++y)
        if (!row(y)) return false;
    }
    if (ent >= 0) Output(ent);
    Output(end_);
    // The last bits go out as a byte padded with zeros.
    while (accBits_ > 0) {
      Byte(uint8_t(acc_));
      acc_ >>= 8;
      accBits_ = std::max(accBits_ - 8, 0);
    }
    Flush();
    const uint8_t terminator = 0;
    stream_.WriteBuffer(&terminator, 1);
    return true;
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
      // Tested before the caller adds its new entry, which matches the decoder, whose table runs
      // one entry behind.
      clearFlag_ = false;
    } else if (nextFree_ > maxCode_) {
      ++codeBits_;
      // At 12 bits the limit is 4096, which nextFree_ never exceeds, so no 13-bit code arises.
      maxCode_ = codeBits_ == kMaxBits ? kMaxCodes : (1 << codeBits_) - 1;
    }
  }
  void Byte(uint8_t b) {
    packet_[size_t(packetLen_++)] = b;
    if (packetLen_ == 254) Flush();
  }
  void Flush() {
    // An empty packet would write a zero length, which readers take for the terminator.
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
  GIFEncodeLZWStoppable(stream, height, width, interlaced, data, bitsPerPixel, nullptr);
}

void GIFEncodeLZWStoppable(TStream& stream, int32_t height, int32_t width, bool interlaced, const uint8_t* data,
                           int32_t bitsPerPixel, const std::function<bool()>& stop) {
  // Two bits is the least that works: with one, the next free code after the clear would be 4,
  // already too big for 2-bit codes.
  const int32_t bits = std::clamp(bitsPerPixel, 2, 8);
  const uint8_t minSize = uint8_t(bits);
  stream.WriteBuffer(&minSize, 1);
  TLZWEncoder(stream, bits).Encode(data, std::max(height, 0), std::max(width, 0), interlaced, stop);
}

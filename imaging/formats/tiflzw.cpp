// TIFF LZW (TIFF 6.0, section 13). The encoder uses the open-addressing hash
// of the UNIX compress program. The decoder copies each table string from
// where it was last written in its own output, kept in a window behind the
// current row; a string older than the window, or one whose bytes were never
// written in one piece, is rebuilt from its prefix codes back to front.
#include "imaging/formats/tiflzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "imaging/core/iebits.h"
#include "platform/classes/streams.h"

namespace {

constexpr int32_t kClear = 256;
constexpr int32_t kEndOfInformation = 257;
constexpr int32_t kFirstFree = 258;
constexpr int32_t kTableSize = 4096;
constexpr int32_t kMaxString = kTableSize;  // a string grows by one byte per entry

// Output kept behind the newest byte so that strings can be copied from it:
// more than a table's worth of output between two Clears of a photograph.
constexpr int64_t kWindow = 64 * 1024;
// Copies move 16 bytes at a time and may run this far past a string's end.
constexpr int64_t kCopySlack = 32;
constexpr int64_t kNowhere = std::numeric_limits<int64_t>::min();

// ---- decoder --------------------------------------------------------------------------------

struct TLZWDecoder {
  const uint8_t* data = nullptr;
  int64_t dataBits = 0;
  int64_t bitPos = 0;
  bool reversed = false;
  // The strip's output from position base on (positions count bytes from the
  // strip's start); the row being decoded begins at rowStart, and what the
  // last code produced beyond the previous row is already in place there.
  std::unique_ptr<uint8_t[]> out;
  int64_t room = 0;
  int64_t base = 0;
  int64_t end = 0;
  int64_t rowStart = 0;
  int32_t rowBytes = 0;
  // Entry c is the string of entry prefix[c] followed by suffix[c]; first[c]
  // is its first byte, length[c] its length and at[c] the position of a copy
  // of it in the output (kNowhere if none). Entries 0 to 255 are the bytes;
  // the others are written before they are read (Known), so they are not
  // cleared.
  std::array<int16_t, kTableSize> prefix;
  std::array<uint8_t, kTableSize> suffix;
  std::array<uint8_t, kTableSize> first;
  std::array<int16_t, kTableSize> length;
  std::array<int64_t, kTableSize> at;
  int32_t nextCode = kFirstFree;
  int32_t width = 9;
  int32_t previous = -1;
  int64_t previousAt = 0;  // where the string of previous was written
  bool ended = false;      // EndOfInformation, or the strip's bytes are used up
  const char* failure = nullptr;  // why the strip cannot give its rows

  TLZWDecoder() {
    for (int32_t c = 0; c < 256; ++c) {
      prefix[size_t(c)] = -1;
      suffix[size_t(c)] = first[size_t(c)] = uint8_t(c);
      length[size_t(c)] = 1;
      at[size_t(c)] = kNowhere;
    }
  }

  void Reset() {
    nextCode = kFirstFree;
    width = 9;
    previous = -1;
  }

  // Ready for a new strip, keeping the table's single bytes and the output buffer.
  void Start(const uint8_t* strip, int32_t size, int32_t fillOrder) {
    data = strip;
    dataBits = int64_t(std::max(size, 0)) * 8;
    bitPos = 0;
    reversed = fillOrder == 2;
    base = end = rowStart = 0;
    rowBytes = 0;
    Reset();
    ended = false;
    failure = nullptr;
  }

  // Makes room for the row of bytes at rowStart and the longest string past
  // it, keeping the bytes since rowStart and up to kWindow before the end.
  // The kept bytes, at most kWindow or a string, move only when at least as
  // much room is free past what the row needs.
  void Reserve(int32_t bytes) {
    constexpr int64_t kSpare = kWindow + kMaxString;
    const int64_t limit = rowStart + bytes + kMaxString + kCopySlack;
    if (limit - base <= room) return;
    const int64_t keep = std::max(base, std::min(rowStart, end - kWindow));
    const int64_t need = limit - keep;
    if (need + kSpare <= room) {
      std::memmove(out.get(), out.get() + (keep - base), size_t(end - keep));
    } else {
      // Copies read a little past what has been written: those bytes land
      // past the string and are overwritten, so the buffer is not cleared.
      const int64_t wider = need + 2 * kSpare;
      auto fresh = std::make_unique_for_overwrite<uint8_t[]>(size_t(wider));
      if (end > keep) std::memcpy(fresh.get(), out.get() + (keep - base), size_t(end - keep));
      out = std::move(fresh);
      room = wider;
    }
    base = keep;
  }

  // The next code, or -1 when fewer than width bits are left.
  int32_t ReadCode() {
    if (bitPos + width > dataBits) return -1;
    const int64_t byte = bitPos >> 3;
    if (!reversed && (byte + 4) * 8 <= dataBits) {
      uint32_t word;
      std::memcpy(&word, data + byte, 4);
      const int32_t code = int32_t((__builtin_bswap32(word) << (bitPos & 7)) >> (32 - width));
      bitPos += width;
      return code;
    }
    uint32_t window = 0;
    for (int64_t k = 0; k < 3; ++k) {
      // A 12-bit code at most 7 bits into a byte spans three bytes.
      uint8_t b = (byte + k) * 8 < dataBits ? data[byte + k] : 0;
      if (reversed) IEReverseBitsInByte(b);
      window = window << 8 | b;
    }
    const int32_t code = int32_t((window << (8 + (bitPos & 7))) >> (32 - width));
    bitPos += width;
    return code;
  }

  bool Known(int32_t c) const { return c < 256 || (c >= kFirstFree && c < nextCode); }

  // Writes the string of a known code at the end; Reserve left room for it and
  // for the copy's overrun.
  void Copy(int32_t c) {
    uint8_t* dest = out.get() + (end - base);
    const int32_t n = length[size_t(c)];
    if (c < 256) {
      *dest = uint8_t(c);
    } else if (at[size_t(c)] >= base) {
      // The copy lies wholly before the end, so 16-byte blocks never read
      // what they write within the string.
      const uint8_t* from = out.get() + (at[size_t(c)] - base);
      std::memmove(dest, from, 16);
      for (int32_t k = 16; k < n; k += 16) std::memmove(dest + k, from + k, 16);
    } else {
      uint8_t* back = dest + n;
      for (int32_t k = c; k >= 0; k = prefix[size_t(k)]) *--back = suffix[size_t(k)];
    }
    end += n;
  }

  // Adds previous string + byte, the string now written at position from;
  // false when the table is full. The entry is refused before it is written:
  // the table has no slot 4096.
  bool Add(uint8_t byte, int64_t from) {
    if (nextCode >= kTableSize) return false;
    const size_t e = size_t(nextCode);
    const int32_t n = length[size_t(previous)];
    prefix[e] = int16_t(previous);
    suffix[e] = byte;
    first[e] = first[size_t(previous)];
    length[e] = int16_t(n + 1);
    // A row ended early (a code beyond the table) puts zeros between previous and its byte.
    at[e] = previousAt + n == from ? previousAt : kNowhere;
    ++nextCode;
    if (nextCode == 511) width = 10;
    else if (nextCode == 1023) width = 11;
    else if (nextCode == 2047) width = 12;
    return true;
  }

  // Decodes until the row is full; false, with the failure said, on a broken
  // strip or one that ends before the row.
  bool DecodeRow() {
    const int64_t rowEnd = rowStart + rowBytes;
    while (end < rowEnd && !ended) {
      int32_t c = ReadCode();
      const int64_t from = end;
      if (c == kClear) {
        // Several Clears in a row reset once.
        do {
          Reset();
          c = ReadCode();
        } while (c == kClear);
        if (c < 0 || c == kEndOfInformation) {
          ended = true;
          break;
        }
        if (c >= nextCode) return Fail("a code after Clear that is not in the table");
        Copy(c);
      } else if (c < 0 || c == kEndOfInformation) {
        ended = true;
        break;
      } else if (previous < 0) {
        // A strip that does not begin with Clear: its first code has no entry to extend.
        if (!Known(c)) return Fail("a first code that is not in the table");
        Copy(c);
      } else if (Known(c)) {
        Copy(c);
        if (!Add(first[size_t(c)], from)) return Fail("more codes than the table holds");
      } else if (c == nextCode) {
        // The new entry is previous + its own first byte: previous, then that byte.
        if (!Add(first[size_t(previous)], from)) return Fail("more codes than the table holds");
        Copy(previous);
        out[size_t(end - base)] = first[size_t(previous)];
        ++end;
      } else {
        return Fail("a code that is not in the table");
      }
      previous = c;
      previousAt = from;
    }
    // The strip's codes ended (EndOfInformation, or its bytes) before the row did.
    if (end < rowEnd) return Fail("the data end before the rows do");
    return true;
  }

  bool Fail(const char* why) {
    failure = why;
    return false;
  }
};

// ---- encoder --------------------------------------------------------------------------------

constexpr int32_t kHashSize = 5003;  // prime, about 122% of the table
constexpr int32_t kHashShift = 4;    // 8 minus the doublings of 5003 that reach 65536
constexpr int32_t kMaxStored = 4093;
constexpr int32_t kBlockBytes = 254;

struct TLZWEncoder {
  TStream* dest = nullptr;
  uint32_t bits = 0;  // the pending bits, in the low bitCount bits
  int32_t bitCount = 0;
  std::array<uint8_t, kBlockBytes> block{};
  int32_t blockBytes = 0;
  std::array<int32_t, kHashSize> hashKey{};
  std::array<uint16_t, kHashSize> hashCode{};
  int32_t ent = -1;  // -1 until the first byte
  int32_t freeEnt = kFirstFree;
  int32_t width = 9;
  int32_t maxCode = 511;
  bool clearPending = false;

  void ClearHash() { hashKey.fill(-1); }

  void FlushBlock() {
    if (blockBytes) dest->WriteBuffer(block.data(), blockBytes);
    blockBytes = 0;
  }

  void PutByte(uint8_t b) {
    block[size_t(blockBytes++)] = b;
    if (blockBytes == kBlockBytes) FlushBlock();
  }

  void Emit(int32_t code) {
    bits = bits << width | uint32_t(code);
    bitCount += width;
    while (bitCount >= 8) {
      bitCount -= 8;
      PutByte(uint8_t(bits >> bitCount));
    }
    bits &= (1u << bitCount) - 1;
    if (clearPending) {
      width = 9;
      maxCode = 511;
      clearPending = false;
    } else if (freeEnt >= maxCode && width < 12) {
      ++width;
      maxCode = (1 << width) - 1;
    }
  }

  void Encode(const uint8_t* data, int32_t count) {
    int32_t k = 0;
    if (ent < 0 && count > 0) ent = data[k++];
    for (; k < count; ++k) {
      const int32_t c = data[k];
      const int32_t key = (c << 12) + ent;
      int32_t i = (c << kHashShift) ^ ent;
      if (hashKey[size_t(i)] == key) {
        ent = hashCode[size_t(i)];
        continue;
      }
      if (hashKey[size_t(i)] >= 0) {
        const int32_t displacement = i == 0 ? 1 : kHashSize - i;
        bool found = false;
        do {
          i -= displacement;
          if (i < 0) i += kHashSize;
          if (hashKey[size_t(i)] == key) {
            found = true;
            break;
          }
        } while (hashKey[size_t(i)] > 0);
        if (found) {
          ent = hashCode[size_t(i)];
          continue;
        }
      }
      Emit(ent);
      ent = c;
      if (freeEnt > kMaxStored) {
        ClearHash();
        freeEnt = kFirstFree;
        clearPending = true;
        Emit(kClear);
      } else {
        hashCode[size_t(i)] = uint16_t(freeEnt++);
        hashKey[size_t(i)] = key;
      }
    }
  }

  void Finish() {
    if (ent >= 0) Emit(ent);
    Emit(kEndOfInformation);
    if (bitCount > 0) PutByte(uint8_t(bits << (8 - bitCount)));
    bitCount = 0;
    FlushBlock();
  }
};

}  // namespace

// A page of many strips asks for a decoder per strip: the last one released
// on the thread is kept for the next, with its table and output buffer.
thread_local std::unique_ptr<TLZWDecoder> tSpareDecoder;

uint8_t* TIFFLZWDecode(const uint8_t* data, int32_t dataSize, int32_t rowBytes, void*& state, int32_t fillOrder) {
  if (!data) {
    std::unique_ptr<TLZWDecoder> released(static_cast<TLZWDecoder*>(state));
    state = nullptr;
    if (released && !tSpareDecoder) tSpareDecoder = std::move(released);
    return nullptr;
  }
  if (rowBytes < 0) return nullptr;
  if (!state) {
    std::unique_ptr<TLZWDecoder> fresh = tSpareDecoder ? std::move(tSpareDecoder) : std::make_unique<TLZWDecoder>();
    fresh->Start(data, dataSize, fillOrder);
    state = fresh.release();
  }
  TLZWDecoder& d = *static_cast<TLZWDecoder*>(state);
  if (d.failure) return nullptr;

  // The previous row's surplus is where this row begins.
  d.rowStart += d.rowBytes;
  d.rowBytes = rowBytes;
  d.Reserve(rowBytes);
  if (!d.DecodeRow()) return nullptr;
  return d.out.get() + (d.rowStart - d.base);
}

const char* TIFFLZWFailure(const void* state) {
  return state ? static_cast<const TLZWDecoder*>(state)->failure : nullptr;
}

void TIFFLZWEncode(const uint8_t* data, int32_t count, TStream& dest, void*& state) {
  if (!state) {
    auto fresh = std::make_unique<TLZWEncoder>();
    fresh->dest = &dest;
    fresh->ClearHash();
    state = fresh.release();
    static_cast<TLZWEncoder*>(state)->Emit(kClear);
  }
  if (!data) {
    // Released whatever the stream does with the last bytes.
    const std::unique_ptr<TLZWEncoder> e(static_cast<TLZWEncoder*>(state));
    state = nullptr;
    e->dest = &dest;
    e->Finish();
    return;
  }
  TLZWEncoder& e = *static_cast<TLZWEncoder*>(state);
  e.dest = &dest;
  e.Encode(data, std::max(count, 0));
}

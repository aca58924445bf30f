/*
 * Packs bytes into ASCII85 text or run-length blocks, and writes code-page text lines to a stream.
 * The encoders write through bare pointers with no check for room, so the caller sizes the buffer
 * with the matching Bound routine first. IEASCII85Encode loops over IEASCII85Group, which moves
 * the source and destination pointers they share.
 */
#include "imaging/io/ieencoders.h"

#include <algorithm>
#include <string>

#include "platform/rtl/text.h"

int32_t IEASCII85Group(const uint8_t*& source, int32_t count, char*& destination) {
  count = std::clamp(count, 0, 4);
  uint32_t value = 0;
  for (int32_t i = 0; i < 4; ++i) value = (value << 8) | (i < count ? source[i] : 0u);
  source += count;
  if (count == 4 && value == 0) {
    *destination++ = 'z';
    return 1;
  }
  static constexpr uint32_t kDivisors[5] = {52200625u, 614125u, 7225u, 85u, 1u};
  // A short group is padded with zero bytes and keeps only its first count + 1 digits: the single
  // byte 255 becomes 0xFF000000, whose first two digits are both 81, giving "rr".
  for (int32_t i = 0; i <= count; ++i) *destination++ = char((value / kDivisors[i]) % 85 + 33);
  return count + 1;
}

int32_t IEASCII85Encode(const uint8_t*& source, int32_t length, char*& destination, int32_t& counter) {
  int32_t written = 0;
  int32_t line = 0;
  int32_t left = std::max(length, 0);
  do {
    const int32_t n = std::min(left, 4);
    const int32_t chars = IEASCII85Group(source, n, destination);
    left -= n;
    counter += chars;
    written += chars;
    line += chars;
    // Fifteen five-character groups reach 75 and break the line; with "z" groups mixed in, a line
    // can run from 74 to 79.
    if (line > 74) {
      *destination++ = '\r';
      *destination++ = '\n';
      written += 2;
      line = 0;
    }
  } while (left > 0);
  for (char c : {'~', '>', '\r', '\n'}) *destination++ = c;
  return written + 4;
}

int64_t IEASCII85EncodeBound(int32_t length) {
  const int64_t groups = std::max<int64_t>((int64_t(std::max(length, 0)) + 3) / 4, 1);
  // Five characters a group, a line break at most every 15 groups, the trailer.
  return groups * 5 + (groups / 15 + 1) * 2 + 4;
}

int32_t IEPackBitsEncode(const uint8_t* source, int32_t length, uint8_t* destination) {
  int32_t out = 0;
  int32_t i = 0;
  while (i < length) {
    int32_t run = 1;
    while (run < 128 && i + run < length && source[i + run] == source[i]) ++run;
    if (run >= 2) {
      // Run headers span 255 (run of 2) down to 129 (run of 128) and literal headers 0 to 127,
      // which leaves 128 free as the end mark.
      destination[out++] = uint8_t(257 - run);
      destination[out++] = source[i];
      i += run;
      continue;
    }
    // A literal block grows while each byte differs from the one before it.
    int32_t n = 1;
    while (n < 128 && i + n < length && source[i + n] != source[i + n - 1]) ++n;
    // The literal also takes the first byte of a following run: A B B B gives 1 A B, then 255 B.
    destination[out++] = uint8_t(n - 1);
    std::copy(source + i, source + i + n, destination + out);
    out += n;
    i += n;
  }
  destination[out++] = 128;
  return out;
}

int64_t IEPackBitsEncodeBound(int32_t length) { return 2 * int64_t(std::max(length, 0)) + 1; }

int32_t IETIFFPackBitsEncode(const uint8_t* source, int32_t length, uint8_t* destination) {
  int32_t out = 0;
  int32_t literalStart = 0;
  int32_t literal = 0;
  auto flushLiteral = [&] {
    if (literal == 0) return;
    destination[out++] = uint8_t(literal - 1);
    std::copy(source + literalStart, source + literalStart + literal, destination + out);
    out += literal;
    literal = 0;
  };
  int32_t i = 0;
  while (i < length) {
    int32_t run = 1;
    while (run < 128 && i + run < length && source[i + run] == source[i]) ++run;
    if (run >= 4) {
      // Waiting literal bytes precede the run and must go out first: A A B B B B gives 1 A A, then
      // 253 B.
      flushLiteral();
      destination[out++] = uint8_t(257 - run);
      destination[out++] = source[i];
      i += run;
      continue;
    }
    // A short run joins the literal byte by byte, so that no block passes 128.
    for (int32_t k = 0; k < run; ++k) {
      if (literal == 0) literalStart = i + k;
      if (++literal == 128) flushLiteral();
    }
    i += run;
  }
  flushLiteral();
  return out;
}

int64_t IETIFFPackBitsEncodeBound(int32_t length) {
  const int64_t n = std::max<int64_t>(length, 0);
  // A run block stores four or more bytes in two, which pays for the header of a literal it cuts
  // short.
  return n + (n + 127) / 128;
}

void IEStreamWriteLine(TStream& stream, std::string_view text) {
  const std::string bytes = Utf8ToCodePage(text, CP_ACP) + "\r\n";
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

/*
 * Packs and unpacks the checksummed messages passed between the viewer and its helper, and works
 * out the row sizes both must agree on. A sender collects fields with THDPFieldWriter, wraps them
 * with PackMessage, or reserves room, fills it and seals the message last. A receiver splits the
 * message with UnpackMessage and reads the fields back in exactly the order they were written. The
 * order lives only in the paired Write and Read functions, so each pair has to change together.
 */
#include "platform/wic/hdpprotocol.h"

#include <cstring>

namespace wic {

namespace {

struct TFormatRow {
  THDPFormat format;
  int bits;
  int channels;
};

// Bits count the storage and channels count the samples that mean something, so BGR32 has 32 bits
// but 3 channels.
constexpr TFormatRow kFormats[] = {
    {THDPFormat::BlackWhite, 1, 1}, {THDPFormat::Gray8, 8, 1},   {THDPFormat::Gray16, 16, 1},
    {THDPFormat::BGR24, 24, 3},     {THDPFormat::RGB24, 24, 3},  {THDPFormat::BGR32, 32, 3},
    {THDPFormat::BGRA32, 32, 4},    {THDPFormat::RGB48, 48, 3},  {THDPFormat::RGBA64, 64, 4},
    {THDPFormat::CMYK32, 32, 4},
};

// Null for Unsupported and for any byte from a message that names no layout; the callers turn that
// into 0.
const TFormatRow* RowOf(THDPFormat format) {
  for (const TFormatRow& r : kFormats)
    if (r.format == format) return &r;
  return nullptr;
}

constexpr uint8_t kMagic[4] = {'D', 'X', 'H', 'P'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHead = 16;

// Shifting byte by byte makes the result independent of the machine's own byte order.
void PutLE(uint8_t* at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint64_t GetLE(const uint8_t* at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(at[i]) << (8 * i);
  return v;
}

}  // namespace

int HDPFormatBits(THDPFormat format) {
  const TFormatRow* r = RowOf(format);
  return r ? r->bits : 0;
}

int HDPFormatChannels(THDPFormat format) {
  const TFormatRow* r = RowOf(format);
  return r ? r->channels : 0;
}

int64_t HDPRowBytes(THDPFormat format, int64_t width) {
  const int bits = HDPFormatBits(format);
  if (bits == 0 || width <= 0 || width > INT32_MAX) return -1;
  // Rounds up to whole bytes: 10 bilevel pixels take (10 + 7) / 8 = 2 bytes, and 10 BGR24 pixels
  // take 30. The width limit above keeps the product far inside 64 bits.
  return (width * bits + 7) / 8;
}

void THDPFieldWriter::U16(uint16_t v) {
  uint8_t b[2];
  PutLE(b, v, 2);
  bytes_.insert(bytes_.end(), b, b + 2);
}
void THDPFieldWriter::U32(uint32_t v) {
  uint8_t b[4];
  PutLE(b, v, 4);
  bytes_.insert(bytes_.end(), b, b + 4);
}
void THDPFieldWriter::U64(uint64_t v) {
  uint8_t b[8];
  PutLE(b, v, 8);
  bytes_.insert(bytes_.end(), b, b + 8);
}
// Sends the bit pattern of the double, so the value arrives exactly as it was.
void THDPFieldWriter::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  U64(bits);
}

bool THDPFieldReader::Take(size_t n, uint8_t* out) {
  // pos_ never passes size_, so the subtraction cannot wrap. Once ok_ is false it stays so: after
  // a U32 fails with 3 bytes left, a following U8 fails too instead of picking up one of them.
  if (!ok_ || size_ - pos_ < n) {
    ok_ = false;
    std::memset(out, 0, n);
    return false;
  }
  std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return true;
}
uint8_t THDPFieldReader::U8() {
  uint8_t b[1];
  Take(1, b);
  return b[0];
}
uint16_t THDPFieldReader::U16() {
  uint8_t b[2];
  Take(2, b);
  return uint16_t(GetLE(b, 2));
}
uint32_t THDPFieldReader::U32() {
  uint8_t b[4];
  Take(4, b);
  return uint32_t(GetLE(b, 4));
}
uint64_t THDPFieldReader::U64() {
  uint8_t b[8];
  Take(8, b);
  return GetLE(b, 8);
}
double THDPFieldReader::F64() {
  const uint64_t bits = U64();
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

void WriteFrameInfo(THDPFieldWriter& w, const THDPFrameInfo& info) {
  w.U32(uint32_t(info.Width));
  w.U32(uint32_t(info.Height));
  w.F64(info.DpiX);
  w.F64(info.DpiY);
  w.U8(uint8_t(info.Format));
  w.U32(info.FrameCount);
}

// Expects exactly 29 bytes: 4 + 4 + 8 + 8 + 1 + 4. `info` is filled in even when the answer is
// false, and neither the sizes nor the format are judged here, so the caller has to check both.
bool ReadFrameInfo(const uint8_t* fields, size_t size, THDPFrameInfo& info) {
  THDPFieldReader r(fields, size);
  // A negative size survives the trip through the unsigned field and comes back negative, to be
  // caught by the caller's range check.
  info.Width = int32_t(r.U32());
  info.Height = int32_t(r.U32());
  info.DpiX = r.F64();
  info.DpiY = r.F64();
  info.Format = THDPFormat(r.U8());
  info.FrameCount = r.U32();
  return r.Ok();
}

void WriteEncodeRequest(THDPFieldWriter& w, const THDPEncodeRequest& q) {
  w.U8(uint8_t(q.Format));
  w.U32(uint32_t(q.Width));
  w.U32(uint32_t(q.Height));
  w.F64(q.DpiX);
  w.F64(q.DpiY);
  w.F64(q.Options.Quality);
  w.U8(q.Options.Lossless ? 1 : 0);
  w.U8(q.Options.Overlap);
  w.U8(q.Options.Subsampling);
  w.U16(q.Options.HorizontalTileSlices);
  w.U16(q.Options.VerticalTileSlices);
  w.U8(q.Options.FrequencyOrder ? 1 : 0);
}

bool ReadEncodeRequest(const uint8_t* fields, size_t size, THDPEncodeRequest& q) {
  THDPFieldReader r(fields, size);
  q.Format = THDPFormat(r.U8());
  q.Width = int32_t(r.U32());
  q.Height = int32_t(r.U32());
  q.DpiX = r.F64();
  q.DpiY = r.F64();
  q.Options.Quality = r.F64();
  q.Options.Lossless = r.U8() != 0;
  q.Options.Overlap = r.U8();
  q.Options.Subsampling = r.U8();
  q.Options.HorizontalTileSlices = r.U16();
  q.Options.VerticalTileSlices = r.U16();
  q.Options.FrequencyOrder = r.U8() != 0;
  return r.Ok();
}

// Folds in one byte at a time, so passing one call's result as the seed of the next continues the
// sum over data in pieces. Empty data returns the seed.
uint32_t HDPChecksum(const uint8_t* data, size_t size, uint32_t seed) {
  uint32_t h = seed;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 16777619u;
  }
  return h;
}

// The field length is stored in two bytes, so `fields` must stay below 65536 bytes. The message is
// not valid until SealMessage has run.
std::vector<uint8_t> PackMessageReserving(uint8_t kind, const std::vector<uint8_t>& fields, size_t payloadSize) {
  std::vector<uint8_t> m(kHead + fields.size() + payloadSize + 4, 0);
  std::memcpy(m.data(), kMagic, 4);
  m[4] = kVersion;
  m[5] = kind;
  PutLE(m.data() + 6, fields.size(), 2);
  PutLE(m.data() + 8, payloadSize, 8);
  if (!fields.empty()) std::memcpy(m.data() + kHead, fields.data(), fields.size());
  return m;
}

void SealMessage(std::vector<uint8_t>& m) {
  // A buffer too small for a head and a checksum is left alone.
  if (m.size() < kHDPMessageOverhead) return;
  PutLE(m.data() + m.size() - 4, HDPChecksum(m.data(), m.size() - 4), 4);
}

std::vector<uint8_t> PackMessage(uint8_t kind, const std::vector<uint8_t>& fields, const uint8_t* payload,
                                 size_t payloadSize) {
  std::vector<uint8_t> m = PackMessageReserving(kind, fields, payloadSize);
  // Skipped for an empty payload, so a null pointer with size 0 is fine, as in the probe request.
  if (payloadSize) std::memcpy(m.data() + kHead + fields.size(), payload, payloadSize);
  SealMessage(m);
  return m;
}

// Reads 16 bytes without checking, so the caller must have that many. With 12 bytes of fields and
// 100 of payload the remainder is 12 + 100 + 4 = 116.
bool MessageRemainder(const uint8_t* head, uint64_t& remainder) {
  if (std::memcmp(head, kMagic, 4) != 0 || head[4] != kVersion) return false;
  const uint64_t fields = GetLE(head + 6, 2);
  const uint64_t payload = GetLE(head + 8, 8);
  // A payload past 2^62 bytes cannot be meant and would overflow the sums.
  if (payload > (uint64_t(1) << 62)) return false;
  remainder = fields + payload + 4;
  return true;
}

bool UnpackMessage(const uint8_t* data, size_t size, THDPMessageView& out) {
  uint64_t rest = 0;
  // The size test comes before MessageRemainder reads the head. Demanding an exact match also
  // proves that both lengths lie inside the buffer, so the narrowing to size_t below loses
  // nothing.
  if (!data || size < kHDPMessageOverhead || !MessageRemainder(data, rest) || rest != size - kHead) return false;
  if (GetLE(data + size - 4, 4) != HDPChecksum(data, size - 4)) return false;
  // The view borrows from `data` and copies nothing, so it is good only as long as that buffer.
  // The kind is passed on unchecked.
  out.Kind = data[5];
  out.FieldsSize = size_t(GetLE(data + 6, 2));
  out.Fields = data + kHead;
  out.PayloadSize = size_t(GetLE(data + 8, 8));
  out.Payload = data + kHead + out.FieldsSize;
  return true;
}

}  // namespace wic

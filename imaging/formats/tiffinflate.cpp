// Inflating the Deflate blocks of a TIFF page, row by row through zlib and a
// band of rows at a time through ISA-L.

#include "imaging/formats/tiffinflate.h"

#include <algorithm>

#include "platform/classes/streams.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tiffinflate {

namespace {

// ISA-L's inflate returns with the upper halves of the vector registers still
// in use. Until they are cleared every SSE instruction after it waits on them:
// the rows' conversions in double precision ran 2.5 times slower.
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] void ClearUpperHalves() { _mm256_zeroupper(); }
void AfterIsal() {
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) ClearUpperHalves();
}
#else
void AfterIsal() {}
#endif

bool Damage(std::string& damage, std::string why) {
  damage = std::move(why);
  return false;
}

// zlib's word for data it refuses.
std::string InflateRefusal(const z_stream& z, int result) {
  if (result == Z_NEED_DICT) return "the Deflate data need a preset dictionary";
  return std::string("the Deflate data do not inflate (") + (z.msg ? z.msg : "zlib error " + std::to_string(result)) +
         ")";
}

// ISA-L's word for data it refuses.
std::string IsalRefusal(int result) {
  switch (result) {
    case ISAL_INCORRECT_CHECKSUM: return "the Deflate data fail their data check (Adler-32)";
    case ISAL_NEED_DICT: return "the Deflate data need a preset dictionary";
    case ISAL_INVALID_WRAPPER:
    case ISAL_UNSUPPORTED_METHOD: return "the Deflate data have no valid zlib header";
    default: return "the Deflate data do not inflate (invalid block, code or distance)";
  }
}

}  // namespace

int64_t ReadAt(TStream& stream, int64_t pos, uint8_t* buffer, int64_t count) {
  const int64_t size = stream.Size();
  if (pos < 0 || pos >= size || count <= 0) return 0;
  count = std::min(count, size - pos);
  stream.Seek(pos, soBeginning);
  int64_t done = 0;
  while (done < count) {
    const int32_t chunk = int32_t(std::min<int64_t>(count - done, 1 << 30));
    const int32_t got = stream.Read(buffer + done, chunk);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

bool TBlockSource::Next(const uint8_t*& at, uint32_t& n) {
  if (size <= 0) return false;
  if (!stream) {
    at = data;
    n = uint32_t(std::min<int64_t>(size, UINT32_MAX));
    data += n;
    size -= n;
    return true;
  }
  const int64_t got = ReadAt(*stream, pos, piece, std::min(size, kReadPieceBytes));
  if (got <= 0) {
    size = 0;
    return false;
  }
  pos += got;
  size -= got;
  at = piece;
  n = uint32_t(got);
  return true;
}

bool InflateRow(TZlibRows& zr, const uint8_t* data, int64_t size, uint8_t* row, int64_t rowBytes, std::string& damage) {
  z_stream& z = zr.z;
  if (!zr.inflating) {
    zr.ready = zr.ready ? inflateReset(&z) == Z_OK : inflateInit(&z) == Z_OK;
    if (!zr.ready) return Damage(damage, "no memory to inflate the Deflate data");
    zr.inflating = true;
    zr.ended = false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(std::min<int64_t>(data ? std::max<int64_t>(size, 0) : 0, UINT32_MAX));
  }
  z.next_out = row;
  z.avail_out = uInt(rowBytes);
  while (z.avail_out > 0) {
    if (zr.ended) return Damage(damage, "the Deflate data end before the rows do");
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      zr.ended = true;
    } else if (result == Z_BUF_ERROR) {
      return Damage(damage, "the Deflate data are cut short");
    } else if (result != Z_OK) {
      return Damage(damage, InflateRefusal(z, result));
    }
  }
  return true;
}

bool EndInflate(TZlibRows& zr, std::string& damage) {
  if (!zr.inflating || zr.ended) return true;
  z_stream& z = zr.z;
  thread_local std::vector<uint8_t> past(size_t(1) << 16);
  for (int64_t left = kInflatePastRowsBytes; left > 0;) {
    z.next_out = past.data();
    z.avail_out = uInt(std::min<int64_t>(left, int64_t(past.size())));
    const uInt room = z.avail_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) return true;
    if (result == Z_BUF_ERROR)
      return Damage(damage, "the Deflate data are cut short after the rows (no end or data check)");
    if (result != Z_OK) return Damage(damage, InflateRefusal(z, result));
    left -= room - z.avail_out;
  }
  return true;
}

std::string InflateBands(inflate_state& z, TBlockSource& source, int32_t rows, int64_t rowBytes,
                         std::vector<uint8_t>& scratch, const std::function<bool(uint8_t* row, int32_t r)>& row) {
  // Every row of the block is inflated, also those below the page (a
  // tile's), so that the whole block is judged.
  const int64_t bandRows = std::clamp<int64_t>(kInflateBandBytes / rowBytes, 1, rows);
  if (scratch.size() < size_t(bandRows * rowBytes)) scratch.resize(size_t(bandRows * rowBytes));
  isal_inflate_init(&z);
  z.crc_flag = ISAL_ZLIB;
  z.next_in = nullptr;
  z.avail_in = 0;
  bool ended = false, drained = false;
  // Inflates into z's output until it is full or the data end: 0, ISA-L's
  // refusal, or kCut when the data end before the stream does.
  constexpr int kCut = 1;
  auto inflate = [&]() -> int {
    while (z.avail_out > 0 && !ended) {
      if (z.avail_in == 0 && !drained) {
        const uint8_t* at = nullptr;
        uint32_t n = 0;
        drained = !source.Next(at, n);
        z.next_in = const_cast<uint8_t*>(at);
        z.avail_in = n;
      }
      const uint32_t in = z.avail_in, out = z.avail_out;
      const int result = isal_inflate(&z);
      AfterIsal();
      if (result < 0) return result;
      ended = z.block_state == ISAL_BLOCK_FINISH;
      // No step with all the data given.
      if (!ended && z.avail_in == in && z.avail_out == out) return kCut;
    }
    return 0;
  };
  for (int32_t r = 0; r < rows;) {
    const int32_t n = int32_t(std::min<int64_t>(bandRows, rows - r));
    z.next_out = scratch.data();
    z.avail_out = uint32_t(n * rowBytes);
    const int result = inflate();
    if (result != 0 || z.avail_out > 0)
      return result == kCut ? "the Deflate data are cut short"
             : result < 0   ? IsalRefusal(result)
                            : "the Deflate data end before the rows do";
    for (int32_t i = 0; i < n; ++i, ++r)
      if (row(scratch.data() + int64_t(i) * rowBytes, r)) return {};
  }
  // The data must end whole, with their check, as EndInflate judges them.
  int result = 0;
  for (int64_t left = kInflatePastRowsBytes; left > 0 && !ended && result == 0;) {
    z.next_out = scratch.data();
    z.avail_out = uint32_t(std::min<int64_t>(left, int64_t(scratch.size())));
    const uint32_t room = z.avail_out;
    result = inflate();
    left -= room - z.avail_out;
  }
  if (result == kCut) return "the Deflate data are cut short after the rows (no end or data check)";
  if (result < 0) return IsalRefusal(result);
  return {};
}

}  // namespace tiffinflate

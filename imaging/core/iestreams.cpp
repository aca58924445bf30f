/*
 * Implements the library's stream wrappers, the chunked copy and the length-prefixed text
 * routines. The buffered reader tracks its own absolute position and repositions the source before
 * each read from it, while the buffered writer appends at wherever the destination stands and
 * flushes before a seek. The part stream maps its local positions onto a range of its source.
 * Offsets that would overflow are pinned to a limit rather than wrapped. The direction of an
 * end-relative seek differs: the buffered reader and the counting stream subtract the offset, the
 * part stream adds it.
 */
#include "imaging/core/iestreams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "imaging/core/iezlib.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

namespace {

constexpr const char* kReadError = "Stream read error";
constexpr const char* kWriteError = "Stream write error";

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t r;
  // Overflow needs both operands to have the same sign, so the sign of b alone tells which limit
  // was crossed.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

int64_t SaturatingSub(int64_t a, int64_t b) {
  int64_t r;
  // Subtracting a negative b can only overflow upwards, hence the reversed test compared with the
  // addition.
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// Bytes left after the position, or -1 when the stream cannot tell (deflate
// streams, pipes).
int64_t Remaining(TStream& stream) {
  // Asked before anything else, so that Size and Position are not called on a deflate stream.
  if (IEIsDeflateStream(stream)) return -1;
  const int64_t size = stream.Size();
  const int64_t pos = stream.Position();
  if (size < 0 || pos < 0) return -1;
  return std::max<int64_t>(size - pos, 0);
}

}  // namespace

// ---- TIEBufferedReadStream -----------------------------------------------------------------

TIEBufferedReadStream::TIEBufferedReadStream(TStream& source, int32_t bufferSize, bool relative) : source_(source) {
  const int64_t pos = std::max<int64_t>(source.Position(), 0);
  // The origin only shifts the positions callers pass and receive; position_ and size_ stay
  // absolute offsets in the source.
  origin_ = relative ? pos : 0;
  size_ = std::max<int64_t>(source.Size(), 0);
  position_ = pos;
  // Comes last because it fills the buffer from position_, which must be set by then.
  SetBufferSize(bufferSize);
}

TIEBufferedReadStream::~TIEBufferedReadStream() = default;

void TIEBufferedReadStream::SetBufferSize(int32_t bufferSize) {
  // An empty buffer could never make progress.
  bufferSize_ = std::max(bufferSize, 1);
  buffer_ = std::make_unique<uint8_t[]>(size_t(bufferSize_));
  // Resets the index and fill count along with the data; the old values would describe the buffer
  // just released.
  FillBuffer();
}

void TIEBufferedReadStream::FillBuffer() {
  // The source may have been moved by others or by a direct read since the last fill, so its
  // position is set each time.
  source_.SetPosition(position_);
  bufferFill_ = std::max(source_.Read(buffer_.get(), bufferSize_), 0);
  bufferIndex_ = 0;
}

int32_t TIEBufferedReadStream::Read(void* buffer, int32_t count) {
  endOfStream_ = false;
  // With size 100 and position 95, a read of 10 is cut to 5 and sets the end flag. A read of
  // exactly 5 returns the same bytes and leaves the flag clear.
  const int64_t remaining = size_ - position_;
  if (remaining < count) {
    count = int32_t(std::max<int64_t>(remaining, 0));
    endOfStream_ = true;
  }
  if (count == 1) {
    // Marker and tag scanners read single bytes: no loop, no block copy.
    if (bufferIndex_ >= bufferFill_) {
      FillBuffer();
      if (bufferFill_ == 0) {
        endOfStream_ = true;
        return 0;
      }
    }
    *static_cast<uint8_t*>(buffer) = buffer_[size_t(bufferIndex_++)];
    ++position_;
    return 1;
  }
  if (count < 1) return 0;
  auto* dst = static_cast<uint8_t*>(buffer);
  int32_t total = 0;
  while (count > 0) {
    if (bufferIndex_ >= bufferFill_) {
      // A read of a buffer or more goes to the source at once: one call and
      // one copy instead of a call per buffer and a copy through it.
      if (count >= bufferSize_) {
        source_.SetPosition(position_);
        const int32_t n = std::clamp(source_.Read(dst, count), 0, count);
        // position_ is about to move without the buffer following. Marking the buffer empty stops
        // a later seek or read from taking old bytes for the new position. With a 4096-byte buffer
        // holding 100 unread bytes, a read of 10,000 copies those 100 and then asks the source
        // directly for 9,900.
        bufferIndex_ = bufferFill_ = 0;
        if (n == 0) {
          endOfStream_ = true;
          break;
        }
        position_ += n;
        total += n;
        dst += n;
        count -= n;
        continue;
      }
      FillBuffer();
      // The source delivered less than it claimed to hold: stop rather than hand out stale bytes.
      if (bufferFill_ == 0) {
        endOfStream_ = true;
        break;
      }
    }
    const int32_t n = std::min(count, bufferFill_ - bufferIndex_);
    std::memcpy(dst, buffer_.get() + bufferIndex_, size_t(n));
    bufferIndex_ += n;
    position_ += n;
    total += n;
    dst += n;
    count -= n;
  }
  return total;
}

int32_t TIEBufferedReadStream::Write(const void* /*buffer*/, int32_t /*count*/) {
  throw Exception("TIEBufferedReadStream cannot write!");
}

int64_t TIEBufferedReadStream::Seek(int64_t offset, TSeekOrigin origin) {
  endOfStream_ = false;
  int64_t target;
  switch (origin) {
    case soBeginning: target = SaturatingAdd(origin_, offset); break;
    case soCurrent: target = SaturatingAdd(position_, offset); break;
    case soEnd: target = SaturatingSub(size_, offset); break;
    default: target = position_; break;
  }
  if (target < 0) target = 0;
  // Landing exactly on the end already counts as reaching it, unlike a read that finishes there.
  if (target >= size_) {
    target = size_;
    endOfStream_ = true;
  }
  // The buffer's first byte sits at position_ - bufferIndex_, so the index moves by the same
  // distance as the position. At position 1000 with index 200, a seek to 900 gives index 100 and
  // needs no source call. An index below bufferSize_ but at or past bufferFill_ is also accepted:
  // the next read sees it as exhausted and refills from position_.
  const int64_t newIndex = bufferIndex_ + (target - position_);
  position_ = target;
  if (newIndex >= 0 && newIndex < bufferSize_)
    bufferIndex_ = int32_t(newIndex);
  else
    FillBuffer();
  // Negative when a relative stream was moved below its origin.
  return position_ - origin_;
}

// ---- TIEBufferedWriteStream ----------------------------------------------------------------

TIEBufferedWriteStream::TIEBufferedWriteStream(TStream& destination, int32_t bufferSize)
    : destination_(destination), bufferSize_(std::max(bufferSize, 1)) {
  buffer_ = std::make_unique<uint8_t[]>(size_t(bufferSize_));
}

TIEBufferedWriteStream::~TIEBufferedWriteStream() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot pass the failure on; Flush is there for callers who must see it.
  }
}

int32_t TIEBufferedWriteStream::Read(void* /*buffer*/, int32_t /*count*/) {
  throw Exception("TIEBufferedWriteStream cannot read!");
}

int32_t TIEBufferedWriteStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const auto* src = static_cast<const uint8_t*>(buffer);
  int32_t left = count;
  while (left > 0) {
    const int32_t n = std::min(left, bufferSize_ - fillCount_);
    std::memcpy(buffer_.get() + fillCount_, src, size_t(n));
    fillCount_ += n;
    src += n;
    left -= n;
    // A full buffer is flushed at once, so each pass has room for at least one byte and the loop
    // cannot stall. With an 8-byte buffer holding 5, a write of 10 copies 3, flushes, and leaves 7
    // waiting.
    if (fillCount_ == bufferSize_) Flush();
  }
  return count;
}

void TIEBufferedWriteStream::Flush() {
  if (fillCount_ <= 0) return;
  const int32_t n = fillCount_;
  // Cleared before the write so that a block that failed is not sent again by a later Flush or by
  // the destructor. Its bytes are gone from the buffer once the exception is raised.
  fillCount_ = 0;
  if (destination_.Write(buffer_.get(), n) != n) throw EWriteError(kWriteError);
}

int64_t TIEBufferedWriteStream::Seek(int64_t offset, TSeekOrigin origin) {
  // The waiting bytes belong at the destination's present position, so they must be written before
  // it moves. A failed flush raises and leaves the seek undone.
  Flush();
  return destination_.Seek(offset, origin);
}

// ---- TIEWideFileStream ---------------------------------------------------------------------

TIEWideFileStream::TIEWideFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(FileOpenHandle(fileName, mode)) {}

// If opening raises in the constructor, this destructor does not run, so only a handle that was
// obtained is closed.
TIEWideFileStream::~TIEWideFileStream() { FileClose(handle_); }

// ---- IECopyStreamData ----------------------------------------------------------------------

int64_t IECopyStreamData(TStream& destination, TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (!IEIsDeflateStream(source))
    count = std::max<int64_t>(0, std::min(count, source.Size() - source.Position()));
  else if (count < 0)
    count = 0;
  // A count of 200,000 goes as 196,607 and then 3,393 bytes. The buffer has at least one byte even
  // when nothing is to be copied, and the loop is then skipped.
  const int64_t chunk = count < 0x30000 ? count : 0x2FFFF;
  std::vector<uint8_t> buffer(size_t(std::max<int64_t>(chunk, 1)));
  for (int64_t left = count; left != 0;) {
    const int64_t n = std::min(chunk, left);
    // A source that runs short raises here; the chunks already written stay in the destination.
    source.ReadBuffer(buffer.data(), n);
    destination.WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ---- TIEMemStream --------------------------------------------------------------------------

TIEMemStream::TIEMemStream(const void* memory, int64_t size) {
  // The block is only ever read through this stream.
  SetPointer(const_cast<void*>(memory), memory && size > 0 ? size : 0);
}

int32_t TIEMemStream::Write(const void* /*buffer*/, int32_t /*count*/) { return 0; }

void TIEMemStream::SetSize(int64_t /*newSize*/) {}

// ---- TIEStreamPart -------------------------------------------------------------------------

TIEStreamPart::TIEStreamPart(TStream& source, int64_t start, int64_t end)
    : source_(source), start_(std::max<int64_t>(start, 0)), size_(std::max<int64_t>(end - start_, 0)) {}

int32_t TIEStreamPart::Read(void* buffer, int32_t count) {
  // For the part 100 to 150 at position 45, a read of 10 is cut to 5 and starts at source byte
  // 145. A negative count is treated as 0.
  const int64_t n = std::min<int64_t>(std::max(count, 0), size_ - position_);
  if (n <= 0) return 0;
  // Several parts may share one source, so none can rely on where the last read left it.
  source_.SetPosition(start_ + position_);
  const int32_t got = source_.Read(buffer, int32_t(n));
  // A negative result is passed on to the caller without moving the position.
  if (got > 0) position_ += got;
  return got;
}

int32_t TIEStreamPart::Write(const void*, int32_t) { return 0; }

int64_t TIEStreamPart::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t from = origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_;
  int64_t to = 0;
  // An overflowing sum goes to the end the offset points to, then the clamp keeps the position
  // within 0 to size_. Four bytes before the end is Seek(-4, soEnd).
  if (__builtin_add_overflow(from, offset, &to)) to = offset < 0 ? 0 : size_;
  position_ = std::clamp<int64_t>(to, 0, size_);
  return position_;
}

// ---- TNulStream ----------------------------------------------------------------------------

int32_t TNulStream::Read(void* /*buffer*/, int32_t count) {
  if (count <= 0) return 0;
  // The caller's buffer is left untouched although the full count is reported as read.
  position_ = SaturatingAdd(position_, count);
  size_ = std::max(size_, position_);
  return count;
}

int32_t TNulStream::Write(const void* /*buffer*/, int32_t count) {
  if (count <= 0) return 0;
  position_ = SaturatingAdd(position_, count);
  size_ = std::max(size_, position_);
  return count;
}

int64_t TNulStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning:
      position_ = offset;
      // Seeking past the end grows the size without a write, so a gap a writer skips over is
      // counted.
      size_ = std::max(size_, position_);
      break;
    case soCurrent:
      position_ = SaturatingAdd(position_, offset);
      size_ = std::max(size_, position_);
      break;
    case soEnd: position_ = SaturatingSub(size_, offset); break;
    default: break;
  }
  return position_;
}

// ---- Length-prefixed 8-bit text ------------------------------------------------------------

void WriteAnsiStringToStream(TStream& stream, const std::string& text) {
  // Converted first because the prefix counts code page bytes, which can differ from the UTF-8
  // length. A length of 300 is stored as 2C 01 00 00.
  const std::string bytes = Utf8ToCodePage(text, CP_ACP);
  if (bytes.size() > size_t(INT32_MAX)) throw EWriteError(kWriteError);
  const auto len = uint32_t(bytes.size());
  const uint8_t prefix[4] = {uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)};
  stream.WriteBuffer(prefix, 4);
  if (len) stream.WriteBuffer(bytes.data(), len);
}

void ReadAnsiStringFromStream(TStream& stream, std::string& text) {
  text.clear();
  uint8_t prefix[4];
  stream.ReadBuffer(prefix, 4);
  const auto len =
      int32_t(uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8 | uint32_t(prefix[2]) << 16 | uint32_t(prefix[3]) << 24);
  // A prefix with its top bit set, 2^31 or more, turns negative here.
  if (len < 0) throw EReadError(kReadError);
  if (len == 0) return;
  std::string bytes;
  const int64_t remaining = Remaining(stream);
  if (remaining >= 0) {
    // Refuse a count the stream cannot hold before allocating for it.
    if (len > remaining) throw EReadError(kReadError);
    bytes.resize(size_t(len));
    stream.ReadBuffer(bytes.data(), len);
  } else {
    // The stream cannot tell what it holds: grow with what really arrives.
    constexpr int32_t kChunk = 65536;
    // A count of 150,000 is read as 65,536, 65,536 and 18,928 bytes. A count far beyond the real
    // data fails after allocating at most about one chunk more than has arrived.
    for (int32_t left = len; left > 0;) {
      const int32_t n = std::min(left, kChunk);
      const size_t at = bytes.size();
      bytes.resize(at + size_t(n));
      stream.ReadBuffer(bytes.data() + at, n);
      left -= n;
    }
  }
  // Assigned only after the reads succeed; an earlier raise leaves the text empty as cleared
  // above.
  text = CodePageToUtf8(bytes, CP_ACP);
}

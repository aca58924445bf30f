// The walk over the coded data of a JPEG stream that counts what is left of
// it: shared by the decoder's source (what the data hold past the scan it
// reads) and the weighing of a stream (jpegwork.h), so that both name a
// refused file's scans and bytes alike.
#pragma once

#include <algorithm>
#include <cstdint>

// Walks coded data byte by byte: entropy-coded bytes, where 0xFF is followed
// by a stuffed 0 or a restart marker, and the marker segments between scans.
class TJpegCodedWalk {
public:
  // False once the end-of-image marker is reached.
  bool Take(uint8_t b) {
    ++count_;
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    switch (state_) {
      case kData:
        if (b == 0xFF) state_ = kMarker;
        break;
      case kMarker:
        if (b == 0xFF) break;  // fill bytes before a marker
        if (b == 0xD9) {
          --count_;
          return false;
        }
        if (b == 0xDA) ++scans_;
        // Stuffing, restart markers and the other markers without a length.
        state_ = b == 0 || (b >= 0xD0 && b <= 0xD8) || b == 0x01 ? kData : kLengthHigh;
        break;
      case kLengthHigh:
        length_ = int64_t(b) << 8;
        state_ = kLengthLow;
        break;
      case kLengthLow:
        skip_ = std::max<int64_t>(0, (length_ | b) - 2);
        state_ = kData;
        break;
    }
    return true;
  }
  // Bytes taken, the end-of-image marker's first byte included.
  int64_t Count() const { return count_; }
  // Start-of-scan markers met.
  int64_t Scans() const { return scans_; }

private:
  enum { kData, kMarker, kLengthHigh, kLengthLow } state_ = kData;
  int64_t count_ = 0, skip_ = 0, length_ = 0, scans_ = 0;
};

// How far past a scan's header the rest of a file is counted for a
// refusal's words; past it the counts are a floor.
constexpr int64_t kJpegRestCountBytes = int64_t(1) << 30;

// What every codec of the format layer shares: the progress and abort record
// handed to each reader and writer, and the progress rule they follow.
//
// Readers take the stream at its current position, fill the parameter record
// and, unless asked for parameters only (preview), decode into the bitmap.
// Data a reader cannot accept sets the abort flag and the reader returns; it
// raises nothing for that. Writers never change the bitmap they are given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TStream;

#include "imaging/core/ieboundedreader.h"
#include "platform/rtl/object.h"

struct TIECodecProgress {
  // The I/O component's progress event (sender, whole percent); may be empty.
  std::function<void(TObject* sender, int32_t percent)> OnProgress;
  TObject* Sender = nullptr;
  // Work units done so far.
  int32_t Value = 0;
  // Percent per unit (rows, pages) and per coarser block (strips, tiles).
  double PerUnit = 0;
  double PerBlock = 0;
  // The I/O component's abort flag; null means none (nothing can abort, and
  // a codec's own abort is still seen through Aborted()).
  bool* Aborting = nullptr;

  // Before the first unit: Value 0, PerUnit 100 / units, nothing reported yet.
  void Begin(int32_t units);
  // After each unit: reports the truncated percentage when it changed; True
  // when the caller must stop (the abort flag is set).
  bool Step();
  // Sets the abort flag. The first reason given is kept: what the reader
  // found wrong, in technical terms, for logs and tests.
  void Abort(std::string_view why = {});
  bool Aborted() const { return Aborting ? *Aborting : ownAbort_; }
  const std::string& AbortMessage() const { return abortMessage_; }

private:
  int32_t units_ = 0;
  int32_t lastReported_ = -1;
  bool ownAbort_ = false;
  std::string abortMessage_;
};

// A content test's frame: runs the test from the stream's position and puts
// the position back on every path; a test that raises answers false.
bool IEProbeStream(TStream& stream, const std::function<bool(TStream&)>& test);

// Little-endian fields of the formats' fixed headers.
inline uint16_t LE16(const uint8_t* b) { return TIEBoundedReader::LE16(b); }
inline uint32_t LE32(const uint8_t* b) { return TIEBoundedReader::LE32(b); }
inline void PutLE16(uint8_t* b, uint32_t v) {
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* b, uint32_t v) {
  PutLE16(b, v);
  PutLE16(b + 2, v >> 16);
}

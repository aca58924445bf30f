// What every codec of the format layer shares: the progress and abort record
// handed to each reader and writer, and the progress rule they follow.
//
// Readers take the stream at its current position, fill the parameter record
// and, unless asked for parameters only (preview), decode into the bitmap.
// Data a reader cannot accept sets the abort flag and the reader returns; it
// raises nothing for that. Writers never change the bitmap they are given.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TStream;

#include "imaging/core/ieboundedreader.h"
#include "imaging/io/ieprogress.h"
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
  // The I/O component's abort flag itself: the progress event, or another
  // thread (a wait with abort), may raise it while the codec runs, and the
  // codec sees that at its next unit. Null means none: the codec's own abort
  // is then kept in the record and seen through Aborted().
  std::atomic<bool>* Aborting = nullptr;
  // Hears the reason of the codec's own abort as it is given, with its
  // kind; may be empty.
  std::function<void(std::string_view why, const TIEFailure& kind)> OnAbortReason;

  TIECodecProgress() = default;
  // Over the component's record: its event, sender, abort flag and the
  // listener of abort reasons.
  explicit TIECodecProgress(const TIEProgressRecord& component);
  TIECodecProgress(const TIECodecProgress&) = delete;
  TIECodecProgress& operator=(const TIECodecProgress&) = delete;

  // Before the first unit: Value 0, PerUnit 100 / units, nothing reported yet.
  void Begin(int32_t units);
  // After each unit: reports the truncated percentage when it changed; True
  // when the caller must stop (the abort flag is set).
  bool Step();
  // Sets the abort flag. The first reason given is kept: what the reader
  // found wrong, in technical terms, for logs and tests. A flag the caller
  // raised first stays the caller's stop: a reason given after it is dropped.
  void Abort(std::string_view why = {}) { Abort(TIEFailure{}, why); }
  // The same for a file of a kind the codec does not read, saying which
  // (kept with the first reason only).
  void Abort(const TIEFailure& kind, std::string_view why);
  // The same for a step that fails: false, so that it can be returned.
  bool Refuse(std::string_view why) {
    Abort(why);
    return false;
  }
  bool Aborted() const { return Flag().load(); }
  const std::string& AbortMessage() const { return abortMessage_; }
  const TIEFailure& Failure() const { return failure_; }
  // The flag this record raises and reads.
  std::atomic<bool>& Flag() { return Aborting ? *Aborting : ownAbort_; }
  const std::atomic<bool>& Flag() const { return Aborting ? *Aborting : ownAbort_; }

private:
  int32_t units_ = 0;
  int32_t lastReported_ = -1;
  std::atomic<bool> ownAbort_{false};
  bool raised_ = false;  // this record raised the flag
  std::string abortMessage_;
  TIEFailure failure_;
};

// The record of a JPEG stream that a codec decodes or encodes inside its own
// work (a TIFF strip, an embedded preview, a PDF page): the JPEG codec's
// failure raises Failed alone, which the codec weighs as it sees fit, while
// the codec's flag stops the JPEG codec within a row.
struct TIENestedJpeg {
  std::atomic<bool> Failed{false};
  TIEProgressRecord Record;
  // The JPEG codec's first reason for failing, in its words; empty for none.
  std::string Reason;
  // The kind it gave with that reason: the outer codec's refusal is of the
  // same kind (work its bytes cannot pay for stays work, not damage).
  TIEFailure Failure;
  // " (reason)", or nothing where none was given: for the outer codec's message.
  std::string Because() const { return Reason.empty() ? std::string() : " (" + Reason + ")"; }
  // withEvent: the JPEG codec reports the outer codec's percentages itself.
  TIENestedJpeg(const TIECodecProgress& outer, bool withEvent);
  TIENestedJpeg(const TIENestedJpeg&) = delete;
  TIENestedJpeg& operator=(const TIENestedJpeg&) = delete;
};

// A content test's frame: runs the test from the stream's position and puts
// the position back on every path; a test that raises answers false.
bool IEProbeStream(TStream& stream, const std::function<bool(TStream&)>& test);

// The pixel data after the stream's position seen through one reused window
// of at most Capacity bytes, for decoders that take it once from front to
// back: a large picture's data is never held whole, and nothing past the
// stream's end (or past limit bytes) is read. Moves the stream.
class TIEStreamWindow {
public:
  static constexpr size_t Capacity = 65536;
  explicit TIEStreamWindow(TStream& stream, int64_t limit = INT64_MAX);
  // At least n bytes (n at most Capacity) at Data(); false when the data ends first.
  bool Need(size_t n) { return Available() >= n || Refill(n); }
  const uint8_t* Data() const { return pos_; }
  size_t Available() const { return size_t(end_ - pos_); }
  void Consume(size_t n) { pos_ += n; }
  // The stream offset of Data().
  int64_t Position() const { return reader_.Position() - int64_t(Available()); }

private:
  bool Refill(size_t n);
  TIEBoundedReader reader_;
  int64_t left_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint8_t* pos_ = nullptr;
  uint8_t* end_ = nullptr;
};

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

/*
 * Turns a codec's finished units into whole percentages, keeps its abort flag with the first
 * reason given, and supplies its decoders with bytes. Begin sets the scale that Step counts
 * against, and Step's result tells the codec to stop. A nested JPEG codec gets a record that
 * watches the outer flag but raises its own.
 */
#include "imaging/formats/iecodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/classes/streams.h"

void TIECodecProgress::Begin(int32_t units) {
  Value = 0;
  PerUnit = units > 0 ? 100.0 / units : 0;
  units_ = units;
  lastReported_ = -1;
}

bool TIECodecProgress::Step() {
  ++Value;
  // The last unit is all the work, even where units x (100 / units) falls just short of 100.
  const int32_t percent = units_ > 0 && Value >= units_ ? 100 : int32_t(std::trunc(Value * PerUnit));
  // With 1000 units PerUnit is 0.1: the first step reports 0, then about one step in ten reports.
  if (OnProgress && percent != lastReported_) {
    lastReported_ = percent;
    OnProgress(Sender, percent);
  }
  return Aborted();
}

void TIECodecProgress::Abort(const TIEFailure& kind, std::string_view why) {
  // An earlier true without raised_ is the caller's stop. After this record's own abort without a
  // reason, a later reason still gets through.
  if (Flag().exchange(true) && !raised_) return;
  raised_ = true;
  if (!abortMessage_.empty() || why.empty()) return;
  abortMessage_ = why;
  failure_ = kind;
  if (OnAbortReason) OnAbortReason(abortMessage_, failure_);
}

TIECodecProgress::TIECodecProgress(const TIEProgressRecord& component)
    : OnProgress(component.fOnProgress),
      Sender(component.Sender),
      Aborting(component.Aborting),
      OnAbortReason(component.fOnAbortReason) {}

TIENestedJpeg::TIENestedJpeg(const TIECodecProgress& outer, bool withEvent) {
  Record.Aborting = &Failed;
  // A pointer into the outer record, which must therefore outlive this one.
  Record.Stopping = &outer.Flag();
  Record.Sender = outer.Sender;
  if (withEvent) Record.fOnProgress = outer.OnProgress;
  Record.fOnAbortReason = [this](std::string_view why, const TIEFailure& kind) {
    if (!Reason.empty()) return;
    Reason = why;
    Failure = kind;
  };
}

bool IEProbeStream(TStream& stream, const std::function<bool(TStream&)>& test) {
  int64_t start = 0;
  bool ok = false;
  try {
    start = stream.Position();
    ok = test(stream);
  } catch (...) {
    ok = false;
  }
  try {
    stream.SetPosition(start);
  } catch (...) {
  }
  return ok;
}

TIEStreamWindow::TIEStreamWindow(TStream& stream, int64_t limit)
    : reader_(stream), left_(std::max<int64_t>(0, limit)), buffer_(new uint8_t[Capacity]) {
  pos_ = end_ = buffer_.get();
}

bool TIEStreamWindow::Refill(size_t n) {
  const size_t kept = Available();
  // Unread bytes move to the front, so pointers from an earlier Data() go stale. With 100 kept, at
  // most 65436 are read.
  if (kept > 0) std::memmove(buffer_.get(), pos_, kept);
  pos_ = buffer_.get();
  end_ = pos_ + kept;
  const int64_t take = std::min({int64_t(Capacity - kept), left_, reader_.Remaining()});
  if (take > 0) {
    if (!reader_.TryReadBytes(end_, take)) {
      left_ = 0;  // the stream gave fewer bytes than its size: its data ends here
      return Available() >= n;
    }
    end_ += take;
    left_ -= take;
  }
  return Available() >= n;
}

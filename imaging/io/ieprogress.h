// The progress record that the load-and-save component hands to every reader
// and writer: where to report percentages and the flag that stops the work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TObject;

// What a refusal was, where the reader can tell: a good file of a kind it
// does not read, as against data it found broken (damaged, cut short,
// claiming more than it holds), which is every refusal that states no kind.
enum TIEFailureKind : uint8_t {
  iefDamaged,         // broken data, or no kind stated
  iefBigTIFF,         // a TIFF file with 64-bit offsets
  iefPlanesInTiles,   // a TIFF page of separate planes in tiles
  iefPlanesInJpeg,    // a TIFF page of separate planes in JPEG-compressed strips
  iefCompression,     // a compression scheme the reader does not decode: Subject names it
  iefSampleDepth,     // samples deeper than the reader takes: Subject gives their bits
  iefSampleLayout,    // samples, bits and colour space in a combination it does not take
  iefFloatSamples,    // samples that are floating-point numbers
  iefComplexSamples,  // samples that are complex numbers
  iefWork,            // valid data that ask more decoding work than their bytes carry
  iefRereads,         // blocks that read the same bytes again more often than their pixels allow
  iefTooLarge,        // a picture larger than a buffer may hold, or than the memory to be had
};

struct TIEFailure {
  TIEFailureKind Kind = iefDamaged;
  std::string Subject;  // a name or number, the same in every language; may be empty
};

// The component's progress event: Sender and a whole percentage.
using TIEProgressEvent = std::function<void(TObject* Sender, int32_t per)>;

struct TIEProgressRecord {
  TIEProgressEvent fOnProgress;  // may be empty
  TObject* Sender = nullptr;
  int32_t val = 0;    // units done so far, kept by the reader or writer
  double per1 = 0.0;  // percent per unit, set by the reader or writer
  // The component's Aborting flag; another thread may raise it while a
  // reader runs, so it is atomic. Readers require it to be set.
  std::atomic<bool>* Aborting = nullptr;
  // The flag of a caller that runs this work inside its own (a JPEG stream
  // inside a TIFF page): it stops the work as Aborting does, but the work's
  // own failure raises only Aborting, which the caller may forgive. May be null.
  const std::atomic<bool>* Stopping = nullptr;
  // Hears why a reader or writer raised the flag, in its own technical words,
  // and the kind of failure it was; the component keeps the first reason
  // with its kind as its AbortMessage and AbortFailure. May be empty.
  std::function<void(std::string_view why, const TIEFailure& kind)> fOnAbortReason;
};

// Raises the record's abort flag and hands on why.
inline void IEAbortWith(TIEProgressRecord& progress, std::string_view why, const TIEFailure& kind = {}) {
  progress.Aborting->store(true);
  if (progress.fOnAbortReason) progress.fOnAbortReason(why, kind);
}

// True when the work must stop: its own flag or its caller's is raised.
inline bool IEStopped(const TIEProgressRecord& progress) {
  return progress.Aborting->load() || (progress.Stopping && progress.Stopping->load());
}

// Reports Trunc(val * per1) through the record's event when it differs from
// lastReported (start that at -1 so the first report is always made).
inline void IEReportProgress(TIEProgressRecord& progress, int32_t& lastReported) {
  if (!progress.fOnProgress) return;
  const int32_t per = int32_t(double(progress.val) * progress.per1);
  if (per == lastReported) return;
  lastReported = per;
  progress.fOnProgress(progress.Sender, per);
}

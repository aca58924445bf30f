// The watch over libjpeg's decoding work (IJG API, version 62: the progress
// monitor of libjpeg.txt, "Progress monitoring").
#include "imaging/io/jpegwork.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "imaging/io/jpegerr.h"
#include "imaging/io/jpegfilt.h"

namespace {

std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  return digits;
}

// What libjpeg-turbo 2.1 spends on a block of a scan, in picoseconds, by the
// scan's kind, for as few bytes as that kind allows, with room for a
// machine busy with other work. Beside each, the medians that
// bench/imaging_jpegwork.cpp (BM_JpegScanKind: Release, clang, a shared
// 8-core AMD EPYC) measured in several runs, in ns a block.
struct TJpegKindWork {
  int64_t DcFirst, DcRefine;
  int64_t AcFirst, AcFirstCoefficient;    // a block, and each coefficient of its band
  int64_t AcRefine, AcRefineCoefficient;  // likewise
  int64_t Sequential, SequentialCoefficient;
};

// Huffman coding takes at least a bit of a block's data for anything it
// decodes there, except in an end-of-band run, so a block is charged what a
// block of one bit or of an end-of-band run costs, and each bit more is work
// its bytes pay. Once a scan's data run out, libjpeg passes over the rest of
// its blocks without decoding them.
constexpr TJpegKindWork kHuffmanWork = {
    24'000,         // DC first, a bit a block: 13.5-16.5
    16'000,         // DC refinement, a bit a block: 6.6-11
    14'000, 0,      // AC first, an end-of-band run: 3.9-7.7
    30'000, 1'000,  // AC refinement, a run over a band of zeros: 7.3-13.5 (band 1), 8.3-37 (8), 28-68 (63)
    40'000, 0,      // sequential, 2 bits a block: 10-39
};

// Arithmetic coding decodes a likely decision for a small fraction of a bit,
// and reads the zeros past the end of a scan's data as more decisions, so
// its bytes do not bound its work: a block is charged the most work its kind
// allows (differences and coefficients of the largest magnitude, each
// coefficient of the band nonzero, each refined).
constexpr TJpegKindWork kArithmeticWork = {
    300'000,           // DC first: 160-203
    30'000,            // DC refinement: 13.2
    40'000,  300'000,  // AC first: 151-191 (band 1), 1,210-1,690 (8), 11,900-12,300 (63)
    30'000,  10'000,   // AC refinement: 9.9-21 (band 1), 30-70 (8), 320-457 (63)
    300'000, 300'000,  // sequential: 8,600-12,100
};

// A scan's own work: its header, tables and start (0.6-0.9 us over one
// MCU), and libjpeg's warning for each coefficient of each component whose
// progression it breaks, each formatted by the error manager (a scan of 63
// such: 5.4-9.9 us).
constexpr int64_t kScanWork = 2'000'000;
constexpr int64_t kScanCoefficientWork = 300'000;

// The scan whose header the library has just read, as the ledger weighs it.
TJpegScan ScanOf(const jpeg_decompress_struct& d) {
  TJpegScan scan;
  scan.Number = d.input_scan_number;
  scan.FrameComponents = d.num_components;
  scan.Progressive = d.progressive_mode != 0;
  scan.Arithmetic = d.arith_code != 0;
  scan.Components = d.comps_in_scan;
  for (int i = 0; i < std::min(d.comps_in_scan, kJpegMaxScanComponents); ++i)
    scan.Component[i] = d.cur_comp_info[i]->component_index;
  scan.Ss = d.Ss;
  scan.Se = d.Se;
  scan.Ah = d.Ah;
  scan.Al = d.Al;
  scan.Blocks = int64_t(d.MCUs_per_row) * int64_t(d.MCU_rows_in_scan) * int64_t(d.blocks_in_MCU);
  scan.BytesRead = std::max<int64_t>(JpegSourceBytesRead(&d), 0);
  return scan;
}

// Records the coefficients scan codes; false where it breaks the progression:
// where libjpeg's decoder warns as it starts a component of the scan, and
// where a coefficient already coded down to its last bit is coded again,
// which its encoder refuses and the decoder lets by.
bool KeepsProgression(TJpegWorkLedger& ledger, const TJpegScan& scan) {
  bool keeps = true;
  for (int32_t i = 0; i < std::clamp(scan.Components, 0, kJpegMaxScanComponents); ++i) {
    const int32_t c = scan.Component[i];
    if (c < 0 || c >= kJpegMaxComponents) continue;
    uint8_t* coded = ledger.Coded[c];
    if (!scan.Progressive) {
      keeps = keeps && coded[0] == 0;
      coded[0] = 1;
      continue;
    }
    if (scan.Ss > 0 && coded[0] == 0) keeps = false;  // AC before DC
    for (int32_t k = std::max(scan.Ss, 0); k <= std::min(scan.Se, 63); ++k) {
      if (coded[k] == 1 || scan.Ah != std::max<int32_t>(coded[k], 1) - 1) keeps = false;
      coded[k] = uint8_t(std::clamp(scan.Al, 0, 254) + 1);
    }
  }
  return keeps;
}

[[noreturn]] void Refuse(j_decompress_ptr d) {
  // The file's scans and bytes, as far as its source can tell the rest.
  int64_t scans = d->input_scan_number, bytes = JpegSourceBytesRead(d);
  int64_t restScans = 0, restBytes = 0;
  if (JpegSourceRest(d, restScans, restBytes)) {
    scans += restScans;
    bytes += restBytes;
  }
  char text[JMSG_LENGTH_MAX];
  const TIEJpegWork& w = reinterpret_cast<const TIEJpegErrorMgr*>(d->err)->Work;
  std::snprintf(text, sizeof text, "%s",
                JpegWorkRefusal(scans, d->image_width, d->image_height, std::max<int64_t>(bytes, 0), w.Ledger).c_str());
  JpegLeave(reinterpret_cast<j_common_ptr>(d), kJpegTooMuchWorkCode, text);
}

void Monitor(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TIEJpegErrorMgr*>(cinfo->err);
  TIEJpegWork& w = err->Work;
  const bool stopped = (err->Aborting && err->Aborting->load(std::memory_order_relaxed)) ||
                       (w.Stops[0] && w.Stops[0]->load(std::memory_order_relaxed)) ||
                       (w.Stops[1] && w.Stops[1]->load(std::memory_order_relaxed));
  if (stopped) JpegLeave(cinfo, kJpegStoppedCode, "Stopped");
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number == w.LastScan) return;
  w.LastScan = d->input_scan_number;
  if (!JpegChargeScan(w.Ledger, ScanOf(*d))) Refuse(d);
}

}  // namespace

int64_t JpegScanWork(const TJpegScan& scan) {
  const bool dc = scan.Ss == 0, refinement = scan.Ah > 0;
  // Coefficients of the band: a sequential scan decodes whole blocks, whatever its header says.
  const int64_t band = scan.Progressive ? std::clamp(scan.Se - scan.Ss + 1, 1, 64) : 64;
  const TJpegKindWork& kind = scan.Arithmetic ? kArithmeticWork : kHuffmanWork;
  int64_t perBlock = 0;
  if (!scan.Progressive)
    perBlock = kind.Sequential + kind.SequentialCoefficient * (band - 1);
  else if (dc)
    perBlock = refinement ? kind.DcRefine : kind.DcFirst;
  else if (refinement)
    perBlock = kind.AcRefine + kind.AcRefineCoefficient * band;
  else
    perBlock = kind.AcFirst + kind.AcFirstCoefficient * band;
  return kScanWork + kScanCoefficientWork * band * std::max(scan.Components, 1) + scan.Blocks * perBlock;
}

int64_t TJpegPurse::Credit(int64_t from, int64_t to) {
  if (from >= to) return 0;
  const int64_t before = credited_;
  auto at = ranges_.upper_bound(from);
  if (at != ranges_.begin() && std::prev(at)->second >= from) --at;
  // Every range that overlaps or touches [from, to) is merged into one.
  while (at != ranges_.end() && at->first <= to) {
    from = std::min(from, at->first);
    to = std::max(to, at->second);
    credited_ -= at->second - at->first;
    at = ranges_.erase(at);
  }
  ranges_.emplace(from, to);
  credited_ += to - from;
  return credited_ - before;
}

bool TJpegPurse::Overlaps(int64_t from, int64_t to) const {
  if (from >= to) return false;
  const auto after = ranges_.upper_bound(from);
  if (after != ranges_.begin() && std::prev(after)->second > from) return true;
  return after != ranges_.end() && after->first < to;
}

bool TJpegPurse::Pay(int64_t picoseconds) {
  spent_ += picoseconds;
  // A weighing's purse may be credited with more bytes than any file holds.
  return credited_ >= std::numeric_limits<int64_t>::max() / kJpegPicosecondsPerByte ||
         spent_ <= credited_ * kJpegPicosecondsPerByte;
}

bool TJpegRereads::Name(std::initializer_list<std::pair<int64_t, int64_t>> ranges, int64_t sampleBytes) {
  constexpr int64_t kSlackBytes = 4096, kMost = std::numeric_limits<int64_t>::max();
  const int64_t block =
      std::min(sampleBytes > kMost / 10 ? kMost : 10 * std::max<int64_t>(sampleBytes, 0), kMost - kSlackBytes) +
      kSlackBytes;
  allowed_ = block > kMost - allowed_ ? kMost : allowed_ + block;
  for (const auto& [at, length] : ranges)
    if (length > 0) again_ += length - named_.Credit(at, at + length);
  return again_ <= allowed_;
}

bool TJpegPlace::Add(int64_t from, int64_t length, int64_t fileAt) {
  if (Count >= kMaxPieces) return false;
  Pieces[Count++] = {from, std::max<int64_t>(length, 0), fileAt};
  return true;
}

namespace {

// Credits the purse with the stream's bytes from Origin up to `bytes` on,
// where its place maps them.
void CreditRead(TJpegWorkLedger& ledger, int64_t bytes) {
  const int64_t from = ledger.Origin + ledger.CreditedTo, to = ledger.Origin + bytes;
  if (to <= from) return;
  for (int32_t i = 0; i < std::min(ledger.Place.Count, TJpegPlace::kMaxPieces); ++i) {
    const TJpegPlace::TPiece& piece = ledger.Place.Pieces[i];
    const int64_t a = std::max(from, piece.From), b = std::min(to, piece.From + piece.Length);
    if (a >= b) continue;
    const int64_t fresh = ledger.Purse->Credit(piece.FileAt + (a - piece.From), piece.FileAt + (b - piece.From));
    ledger.Fresh += fresh;
    ledger.Shared += b - a - fresh;
  }
  ledger.CreditedTo = bytes;
}

}  // namespace

int32_t JpegScriptScans(int32_t components) {
  // Ten for YCbCr, two and four a component for other spaces of up to four
  // (the larger for three), six a component past four.
  const int32_t n = std::max(components, 1);
  return n > kJpegMaxScanComponents ? 6 * n : 2 + 4 * n;
}

bool JpegChargeScan(TJpegWorkLedger& ledger, const TJpegScan& scan) {
  const bool repeated = ledger.Purse && ledger.Place.NamedBefore;
  const int32_t free = !repeated ? kJpegFreeScans : JpegScriptScans(scan.FrameComponents);
  if (KeepsProgression(ledger, scan) && scan.Number <= free) return true;
  const int64_t work = JpegScanWork(scan);
  ledger.Spent += work;
  if (!ledger.Purse) return ledger.Spent <= scan.BytesRead * kJpegPicosecondsPerByte;
  CreditRead(ledger, scan.BytesRead);
  return ledger.Purse->Pay(work);
}

std::string JpegWorkRefusal(int64_t scans, uint32_t width, uint32_t height, int64_t bytes) {
  return Grouped(scans) + " scans over " + std::to_string(width) + " x " + std::to_string(height) + " in " +
         Grouped(bytes) + " bytes: more work than its bytes carry";
}

std::string JpegWorkRefusal(int64_t scans, uint32_t width, uint32_t height, int64_t bytes,
                            const TJpegWorkLedger& ledger) {
  if (!ledger.Purse || ledger.Shared == 0) return JpegWorkRefusal(scans, width, height, bytes);
  return Grouped(scans) + " scans over " + std::to_string(width) + " x " + std::to_string(height) + " in " +
         Grouped(bytes) + " bytes (" + Grouped(ledger.Fresh) +
         " of them read by no earlier block): more work than its bytes carry";
}

void JpegWatchWork(jpeg_decompress_struct* decompressor, const std::atomic<bool>* stop,
                   const std::atomic<bool>* alsoStop) {
  TIEJpegWork& w = reinterpret_cast<TIEJpegErrorMgr*>(decompressor->err)->Work;
  w = TIEJpegWork{};
  w.pub.progress_monitor = Monitor;
  w.Stops[0] = stop;
  w.Stops[1] = alsoStop;
  decompressor->progress = &w.pub;
}

void JpegWatchPurse(jpeg_decompress_struct* decompressor, TJpegPurse* purse, const TJpegPlace& place, int64_t origin) {
  TJpegWorkLedger& ledger = reinterpret_cast<TIEJpegErrorMgr*>(decompressor->err)->Work.Ledger;
  ledger.Purse = purse;
  ledger.Place = place;
  ledger.Origin = origin;
  ledger.CreditedTo = 0;
  ledger.Fresh = 0;
  ledger.Shared = 0;
}

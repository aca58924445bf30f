// The watch over libjpeg's decoding work (IJG API, version 62: the progress
// monitor of libjpeg.txt, "Progress monitoring").
#include "imaging/io/jpegwork.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "imaging/io/jpegerr.h"
#include "imaging/io/jpegfilt.h"

namespace {

// Work is kept in sixteenths of a block.
constexpr int64_t kUnit = 16;

std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  return digits;
}

// The scan whose header the library has just read, as the ledger weighs it.
TJpegScan ScanOf(const jpeg_decompress_struct& d) {
  TJpegScan scan;
  scan.Number = d.input_scan_number;
  scan.Progressive = d.progressive_mode != 0;
  scan.Arithmetic = d.arith_code != 0;
  scan.Components = d.comps_in_scan;
  scan.Ss = d.Ss;
  scan.Se = d.Se;
  scan.Ah = d.Ah;
  scan.Al = d.Al;
  scan.Blocks = int64_t(d.MCUs_per_row) * int64_t(d.MCU_rows_in_scan) * int64_t(d.blocks_in_MCU);
  for (int c = 0; c < d.num_components; ++c)
    scan.PictureBlocks += int64_t(d.comp_info[c].width_in_blocks) * int64_t(d.comp_info[c].height_in_blocks);
  scan.BytesRead = std::max<int64_t>(JpegSourceBytesRead(&d), 0);
  return scan;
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
  std::snprintf(text, sizeof text, "%s",
                JpegWorkRefusal(scans, d->image_width, d->image_height, std::max<int64_t>(bytes, 0)).c_str());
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

bool JpegChargeScan(TJpegWorkLedger& ledger, const TJpegScan& scan) {
  if (ledger.Free == 0) ledger.Free = (kJpegFreePasses * scan.PictureBlocks + kJpegFreeBlocks) * kUnit;
  // A refinement of AC coefficients looks at each coefficient of its band
  // in every block, to find those it refines: a full band costs libjpeg 6 to
  // 10 times a block of an end-of-band run, a narrow one 2 to 3 times. The
  // narrow ones count at 1 and a sixteenth only, which scripts that refine
  // band by band over a picture coded at low quality need.
  const bool refinement = scan.Progressive && scan.Ss > 0 && scan.Ah > 0;
  const int64_t perBlock = refinement ? kUnit + (scan.Se - scan.Ss + 1) : kUnit;
  ledger.Spent += kJpegBlocksPerScan * kUnit + scan.Blocks * perBlock;
  if (ledger.Spent <= ledger.Free) return true;
  // Past the allowance the bytes pay: those read so far, up to this scan's header.
  return ledger.Spent - ledger.Free <= scan.BytesRead * kJpegBlocksPerByte * kUnit;
}

std::string JpegWorkRefusal(int64_t scans, uint32_t width, uint32_t height, int64_t bytes) {
  return Grouped(scans) + " scans over " + std::to_string(width) + " x " + std::to_string(height) + " in " +
         Grouped(bytes) + " bytes: more work than its bytes carry";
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

// The one watch over libjpeg's decoding work, installed on every
// decompressor the library drives (a JPEG or MPO picture, a JPEG strip or
// tile of a TIFF page, a JPEG inside any other format, the coefficients a
// lossless turn reads). It is libjpeg's progress monitor, which the library
// calls before each row of blocks it reads in and each output row.
//
// A progressive or multi-scan file is read scan by scan, and each scan makes
// the library go over every block of the scan's components, however few
// bytes the scan takes: one end-of-band run codes 32,767 blocks in a few
// bits, and arithmetic coding decodes its most likely decisions, and the
// zeros past its data's end, for next to no bits at all. The first 100 scans
// come free where they keep the progression: no scan script of libjpeg's
// encoder is longer or breaks it, so no file its tools make is refused. A
// scan keeps it where each coefficient of its band, of each of its
// components, goes on from where the last scan of it stopped: one never
// coded starts with a first scan (Ah 0), one coded down to bit a > 0 (its
// last scan's Al) is refined from bit a (Ah = a), and one coded down to its
// last bit (Al 0) is done; and no AC coefficient comes before its
// component's DC. So a first scan of a coefficient already coded, a
// refinement of one never coded, a refinement repeated or one that skips a
// bit break it: libjpeg's decoder warns of each, but for a first scan
// repeated over a coefficient coded to its last bit (what end-of-band
// attacks repeat), which its encoder refuses like the rest. In a sequential
// file, a scan breaks it when it codes a component an earlier scan coded.
// Each such scan, and each scan past the 100th, is charged, at its start,
// what libjpeg spends on a scan of its kind over its blocks (measured; see
// JpegScanWork) and paid for by the bytes the library has read up to its
// header, each 100 ns of it. Work the bytes cannot pay for is refused at
// that scan, naming the file's scans and bytes. So no file costs more than
// its first 100 scans that keep the progression (no more than the dearest
// valid file of 100 scans over its picture) and 100 ns for each of its
// bytes, besides the decoding of the bytes themselves.
//
// The same call looks at the stop flags, so that a stop takes effect within
// a row of blocks, inside a scan.
//
// The ledger that charges each scan is shared with JpegWeighStream, which
// weighs a JPEG without decoding it, for data that a decoder outside this
// library reads (LibRaw's JPEG tiles): both come to the same decision at the
// same scan.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class TStream;
struct jpeg_decompress_struct;

// Scans that are free where they keep the progression.
constexpr int32_t kJpegFreeScans = 100;
// The work, in picoseconds, that each byte read pays for past them: about
// what an ordinary decode spends on a byte of its file. A camera's own
// pictures cost libjpeg 13-25 ns a byte; the same photograph coded
// progressively at quality 95 down to 30, 160 to 490 ns (djpeg, 6000 x 4000).
// Scans past the 100th that their bytes pay for at this rate cost about what
// decoding an ordinary file of that many bytes costs.
constexpr int64_t kJpegPicosecondsPerByte = 100'000;

// Components a frame may have, as libjpeg takes them, and a scan.
constexpr int32_t kJpegMaxComponents = 10;
constexpr int32_t kJpegMaxScanComponents = 4;

// A scan as libjpeg sets out to decode it, once its header has been read.
struct TJpegScan {
  int32_t Number = 0;  // 1 for the data's first scan
  bool Progressive = false;
  bool Arithmetic = false;
  int32_t Components = 0;  // in this scan
  // The scan's components by their place in the frame, in the scan's order.
  int32_t Component[kJpegMaxScanComponents] = {};
  int32_t Ss = 0, Se = 63, Ah = 0, Al = 0;
  // The blocks libjpeg's coefficient controller visits: MCUs times blocks
  // in an MCU for an interleaved scan, the component's width times height
  // in blocks for a scan of one component.
  int64_t Blocks = 0;
  // From the data's start to the end of this scan's header.
  int64_t BytesRead = 0;
};

// What a picture's charged scans have been charged, in picoseconds, and the
// progression its scans have made; zero-filled before the first scan.
struct TJpegWorkLedger {
  int64_t Spent = 0;
  // Per component of the frame and coefficient (in zigzag order): 0 where
  // no scan has coded it, else the point transform of the last scan that
  // did, plus 1 (so 1 where it is coded to its last bit). A sequential scan
  // marks its components' DC alone.
  uint8_t Coded[kJpegMaxComponents][64] = {};
};

// What libjpeg spends on the scan at most, in picoseconds, for as few bytes
// as its kind allows.
int64_t JpegScanWork(const TJpegScan& scan);
// Records scan's progression in ledger and charges it there where it is
// past the free ones or breaks the progression; false when the bytes read
// cannot pay for the work charged so far, and the scan is refused.
bool JpegChargeScan(TJpegWorkLedger& ledger, const TJpegScan& scan);

// The refusal's words, without the "JPEG: " of the reader's message: "883
// scans over 8192 x 8192 in 240,609 bytes: more work than its bytes carry".
std::string JpegWorkRefusal(int64_t scans, uint32_t width, uint32_t height, int64_t bytes);

// Installs the watch on a created decompressor whose err is a
// TIEJpegErrorMgr (after jpeg_create_decompress, which clears the record).
// Besides the error manager's Aborting flag, stop and alsoStop (either may
// be null) stop the work. Every library call the decompressor makes from
// then on must be made with the manager's Jump armed.
void JpegWatchWork(jpeg_decompress_struct* decompressor, const std::atomic<bool>* stop = nullptr,
                   const std::atomic<bool>* alsoStop = nullptr);

// Weighs the JPEG that starts at the stream's position without decoding it:
// walks its markers (the frame, each scan's header, the coded bytes between)
// to its end-of-image marker, the end of the stream or `limit` bytes on,
// and charges each scan as the watch charges it while libjpeg decodes.
// False when the watch would refuse the data at some scan: `reason` then
// holds what the JPEG reader's abort message would say ("JPEG: N scans over
// W x H in B bytes: more work than its bytes carry"). Data it cannot walk as
// JPEG are left to the decoder: true. The stream's position afterwards is
// unspecified.
bool JpegWeighStream(TStream& stream, int64_t limit, std::string& reason);

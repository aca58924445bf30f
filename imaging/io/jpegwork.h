// The one watch over libjpeg's decoding work, installed on every
// decompressor the library drives (a JPEG or MPO picture, a JPEG strip or
// tile of a TIFF page, a JPEG inside any other format, the coefficients a
// lossless turn reads). It is libjpeg's progress monitor, which the library
// calls before each row of blocks it reads in and each output row.
//
// A progressive or multi-scan file is read scan by scan, and each scan makes
// the library go over every block of the scan's components, however few
// bytes the scan takes: one end-of-band run codes 32,767 blocks in a few
// bits. So the work is paid for as the library does it: at each scan's
// start, the blocks it will visit (a block of a refinement of AC
// coefficients, whose every coefficient the library looks at, counts
// 1 + (Se - Ss + 1) / 16 blocks) and 64 blocks for the scan itself. The
// picture's blocks taken 64 times over (plus 65,536 blocks) come free, which
// every ordinary progressive file stays within; past that, each byte the
// library has read pays for 8 blocks. Work the bytes cannot pay for is
// refused at that scan, naming the file's scans and bytes.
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

// The picture's blocks taken this many times over come free.
constexpr int64_t kJpegFreePasses = 64;
// Blocks free on top, for pictures of a few blocks.
constexpr int64_t kJpegFreeBlocks = 65536;
// Past the allowance, blocks of scan work each byte read pays for.
constexpr int64_t kJpegBlocksPerByte = 8;
// What a scan costs besides its blocks, in blocks.
constexpr int64_t kJpegBlocksPerScan = 64;

// A scan as libjpeg sets out to decode it, once its header has been read.
struct TJpegScan {
  int32_t Number = 0;  // 1 for the data's first scan
  bool Progressive = false;
  bool Arithmetic = false;
  int32_t Components = 0;  // in this scan
  int32_t Ss = 0, Se = 63, Ah = 0, Al = 0;
  // The blocks libjpeg's coefficient controller visits: MCUs times blocks
  // in an MCU for an interleaved scan, the component's width times height
  // in blocks for a scan of one component.
  int64_t Blocks = 0;
  // Every component's width times height in blocks.
  int64_t PictureBlocks = 0;
  // From the data's start to the end of this scan's header.
  int64_t BytesRead = 0;
};

// What a picture's scans have cost so far; zero-filled before the first.
struct TJpegWorkLedger {
  int64_t Spent = 0, Free = 0;  // sixteenths of a block: charged so far, and the allowance
};

// Charges scan to ledger; false when the bytes read cannot pay for the
// work so far, and the scan is refused.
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

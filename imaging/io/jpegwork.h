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
#pragma once

#include <atomic>
#include <cstdint>

struct jpeg_decompress_struct;

// The picture's blocks taken this many times over come free.
constexpr int64_t kJpegFreePasses = 64;
// Blocks free on top, for pictures of a few blocks.
constexpr int64_t kJpegFreeBlocks = 65536;
// Past the allowance, blocks of scan work each byte read pays for.
constexpr int64_t kJpegBlocksPerByte = 8;
// What a scan costs besides its blocks, in blocks.
constexpr int64_t kJpegBlocksPerScan = 64;

// Installs the watch on a created decompressor whose err is a
// TIEJpegErrorMgr (after jpeg_create_decompress, which clears the record).
// Besides the error manager's Aborting flag, stop and alsoStop (either may
// be null) stop the work. Every library call the decompressor makes from
// then on must be made with the manager's Jump armed.
void JpegWatchWork(jpeg_decompress_struct* decompressor, const std::atomic<bool>* stop = nullptr,
                   const std::atomic<bool>* alsoStop = nullptr);

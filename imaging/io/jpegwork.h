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
// bytes, besides the decoding of the bytes themselves. A stream that is one
// block of a picture (a strip or tile of a TIFF page, a tile of a DNG) pays
// from the picture's purse instead (TJpegPurse), so that blocks naming the
// same bytes pay with them once. Such a block whose bytes an earlier block
// of the picture named has fewer free scans: those of libjpeg's own
// progressive script for its components, whatever the entropy coding, as a
// writer's blank tile repeated over a page has (its pixels bound their work
// as they bound any block's); the rest are charged, so that a small stream
// of many scans repeated over thousands of blocks is refused at the first
// block that repeats it instead of costing each block its 100 scans.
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
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

class TStream;
struct jpeg_decompress_struct;

// Scans that are free where they keep the progression.
constexpr int32_t kJpegFreeScans = 100;
// The scans of libjpeg's own progressive script (jpeg_simple_progression)
// for a frame of this many components, whatever its colour space: the free
// scans of a block over bytes that an earlier block named.
int32_t JpegScriptScans(int32_t components);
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
  int32_t FrameComponents = 1;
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

// The bytes that pay for the charged scans of a picture made of several
// JPEG streams (the strips or tiles of a TIFF page, the tiles of a DNG),
// whose directory may name the same bytes for any number of them. Each
// stream credits the file's bytes it has read, and a byte credited once is
// credited no more, whichever stream reads it again; every stream's charged
// work is paid from the one sum. So the picture's charged work is bounded by
// the bytes of the file, not by the bytes its streams name. Each stream keeps
// its own free scans. One stream at a time pays into it.
class TJpegPurse {
public:
  // Credits the file's bytes [from, to); returns how many were not credited before.
  int64_t Credit(int64_t from, int64_t to);
  // Charges work, in picoseconds; false when the bytes credited cannot pay
  // for all the work charged so far.
  bool Pay(int64_t picoseconds);
  // Whether any of the bytes [from, to) was credited.
  bool Overlaps(int64_t from, int64_t to) const;
  int64_t Credited() const { return credited_; }
  int64_t Spent() const { return spent_; }

private:
  std::map<int64_t, int64_t> ranges_;  // start -> end: apart, not touching
  int64_t credited_ = 0, spent_ = 0;
};

// The bytes a picture's JPEG blocks name again. A block is read to its end,
// however few of its bytes its pixels take: the segments and fill bytes a
// decoder passes over cost their reading. Blocks that name bytes an earlier
// block named read them again, so a picture whose blocks all name one long
// stream would cost its blocks times its bytes. The bytes named again may
// come, over the picture, to what libtiff reads of a block at most (ten
// times its samples' bytes, and 4,096 more) for each block.
class TJpegRereads {
public:
  // Notes a block whose samples take sampleBytes and whose data lie in the
  // file at ranges, as (start, length); false once the bytes named again
  // are more than the blocks so far allow.
  bool Name(std::initializer_list<std::pair<int64_t, int64_t>> ranges, int64_t sampleBytes);
  // Whether an earlier block named any of the length bytes at `at`.
  bool NamedBefore(int64_t at, int64_t length) const { return named_.Overlaps(at, at + length); }

private:
  TJpegPurse named_;  // its credit: the bytes named so far
  int64_t again_ = 0, allowed_ = 0;
};

// Where a stream's bytes lie in the file whose purse it pays from: its
// positions From .. From + Length - 1 lie at FileAt on, for each piece.
// Bytes of no piece credit nothing.
struct TJpegPlace {
  static constexpr int32_t kMaxPieces = 3;
  struct TPiece {
    int64_t From = 0, Length = 0, FileAt = 0;
  };
  TPiece Pieces[kMaxPieces] = {};
  int32_t Count = 0;
  // Whether an earlier stream of the picture named the stream's own bytes
  // (TJpegRereads::NamedBefore): it then has only libjpeg's script's free scans.
  bool NamedBefore = false;
  // Adds a piece after the others; false when all are taken.
  bool Add(int64_t from, int64_t length, int64_t fileAt);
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
  // Where set, the stream is one of a picture's: the purse pays its charged
  // work, credited with the bytes the stream has read from its position
  // Origin on, as Place maps them into the file.
  TJpegPurse* Purse = nullptr;
  TJpegPlace Place;
  int64_t Origin = 0;
  int64_t CreditedTo = 0;  // the stream's bytes from Origin credited so far
  // Of them, those no stream had credited before, and those one had.
  int64_t Fresh = 0, Shared = 0;
};

// What libjpeg spends on the scan at most, in picoseconds, for as few bytes
// as its kind allows.
int64_t JpegScanWork(const TJpegScan& scan);
// Records scan's progression in ledger and charges it there where it is
// past the free ones or breaks the progression; false when the bytes read
// cannot pay for the work charged so far, and the scan is refused. With a
// purse the bytes read are credited to it first, and it pays.
bool JpegChargeScan(TJpegWorkLedger& ledger, const TJpegScan& scan);

// The refusal's words, without the "JPEG: " of the reader's message: "883
// scans over 8192 x 8192 in 240,609 bytes: more work than its bytes carry".
// A stream of a picture whose other streams had read part of its bytes says
// how many it read first: "... in 5,243,012 bytes (16 of them read by no
// earlier block): more work ...".
std::string JpegWorkRefusal(int64_t scans, uint32_t width, uint32_t height, int64_t bytes);
std::string JpegWorkRefusal(int64_t scans, uint32_t width, uint32_t height, int64_t bytes,
                            const TJpegWorkLedger& ledger);

// Installs the watch on a created decompressor whose err is a
// TIEJpegErrorMgr (after jpeg_create_decompress, which clears the record).
// Besides the error manager's Aborting flag, stop and alsoStop (either may
// be null) stop the work. Every library call the decompressor makes from
// then on must be made with the manager's Jump armed.
void JpegWatchWork(jpeg_decompress_struct* decompressor, const std::atomic<bool>* stop = nullptr,
                   const std::atomic<bool>* alsoStop = nullptr);
// Has the picture's purse pay for the watched decompressor's charged work
// (after JpegWatchWork): its source reads from stream position origin on,
// which place maps into the picture's file.
void JpegWatchPurse(jpeg_decompress_struct* decompressor, TJpegPurse* purse, const TJpegPlace& place, int64_t origin);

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
// The same, the work paid from the picture's purse, credited with the bytes
// walked as place maps the stream's positions into the file.
bool JpegWeighStream(TStream& stream, int64_t limit, std::string& reason, TJpegPurse& purse, const TJpegPlace& place);

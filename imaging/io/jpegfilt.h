// The image library's JPEG codec over libjpeg (IJG API, version 62): the
// decoder (stream source, error bridge, decode-time scaling to a requested
// size, colour-space mapping, resolution, saved markers, ICC profile, IPTC,
// EXIF and XMP), the encoder with its stream destination, and the walks over
// a JPEG's segments that measure it inside a longer stream or copy it with a
// new EXIF segment.
//
// libjpeg reports fatal errors by calling an error exit that must not return;
// it is bridged with setjmp/longjmp inside thin C-shaped functions, and the
// library's message becomes an EIEJpegException or the caller's Aborting flag
// only after the library's frames are gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegwork.h"
#include "platform/rtl/exceptions.h"

class TStream;
struct jpeg_decompress_struct;
struct jpeg_compress_struct;
struct jpeg_common_struct;

DX_EXCEPTION(EIEJpegException, Exception);

// What a JPEG read does besides decoding; the defaults are a full read of
// pixels, metadata and ICC profile in a 24-bit (or CMYK) buffer.
struct TJpegReadOptions {
  // Null, or an abbreviated datastream of tables read first.
  TStream* TablesStream = nullptr;
  // Fill Params only; no pixels.
  bool HeaderOnly = false;
  // Keep YCbCr samples instead of converting to RGB.
  bool KeepYCbCr = false;
  // Three-component data holds red, green and blue as stored, whatever its
  // markers suggest (TIFF pages with RGB photometry).
  bool StoredRGB = false;
  // Three-component data decoded without any colour conversion, whatever
  // its markers suggest, for a caller that knows what the components are
  // (TIFF pages of CIE L*a*b*): an ie24RGB bitmap whose pixels hold the
  // components in their stored order, the first in the first byte (not blue,
  // green, red). Data of another count of components decode as without it.
  bool StoredComponents = false;
  // Keep the markers and read EXIF, IPTC and XMP from them; without, only
  // the start of Adobe's APP14 segment is kept among Params.JpegMarkers.
  bool LoadMetadata = true;
  bool InvertCMYK = false;
  // Convert through the embedded ICC profile when colour management is on.
  bool ApplyICC = true;
  // Gather the embedded ICC profile into Params.
  bool ReadICC = true;
  // Rows to decode; < 0 means every row of the bitmap.
  int32_t MaxLines = -1;
  // Keep the file's own pixel format (8-bit gray, CMYK) instead of ie24RGB.
  bool NativePixelFormat = false;
  // The picture the stream is a block of (a strip or tile of a TIFF page):
  // its purse pays the stream's charged work, credited with the file's
  // bytes the stream has read, which Place maps from the stream's positions.
  // Null: the stream's own bytes pay.
  TJpegPurse* Purse = nullptr;
  TJpegPlace Place;
};

// A picture of at least this many pixels decodes in two parts at once, each
// on its own core, where the process may run on twice as many cores as
// decodes are running: the lower rows on a thread of their own. Both parts
// give the rows one decode gives; where either meets a fault in the data,
// the lower rows are decoded again as without the split. 0 or less: never.
constexpr int64_t kJpegSplitMinPixelsDefault = 2'000'000;
void IESetJpegSplitMinPixels(int64_t pixels);
// Makes up to count threads for the lower parts ahead (no more than the
// decodes may use), from a thread that waits for something else anyway.
void IEPrepareJpegSplitHelpers(int32_t count);

// Decodes the JPEG at Stream's position into Bitmap and fills Params.
// Returns the rows stored (0 for a header-only read). Bad data sets
// *Progress.Aborting instead of raising; only a library error while reading
// the tables stream raises EIEJpegException. On return Stream's position lies
// somewhere after the data.
int32_t ReadJpegStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                       const TJpegReadOptions& Options = {});

// Many JPEG streams read in turn (the strips or tiles of a TIFF page) on one
// decompressor, which libjpeg lets a reader keep from picture to picture
// (jpeg_abort_decompress between them) instead of making and destroying one
// for each. Read gives what ReadJpegStream gives with the same arguments, as
// if Bitmap were new: every option, failure and warning, and the work watch
// with a ledger of its own, per stream. A table left loaded by an earlier
// stream, which this one does not define before its data, would be used
// where a new decompressor has none: such a stream is read again on a new
// decompressor. A bitmap the read does not allocate is left empty. One
// thread at a time.
class TJpegStreamDecoder {
public:
  TJpegStreamDecoder();
  ~TJpegStreamDecoder();
  TJpegStreamDecoder(const TJpegStreamDecoder&) = delete;
  TJpegStreamDecoder& operator=(const TJpegStreamDecoder&) = delete;
  int32_t Read(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
               const TJpegReadOptions& Options = {});

private:
  struct TKept;
  std::unique_ptr<TKept> kept_;
};

// Adds the warnings of a JPEG stream read as part of another picture (a TIFF
// strip or tile) to that picture's, so that they count as a JPEG file's
// own: the counts added, the first warning (and first of damage) kept where
// into had none, the last replaced.
void JpegAddWarnings(TIOParamsVals& into, const TIOParamsVals& from);
// No warnings, as before a read.
void JpegClearWarnings(TIOParamsVals& params);

// Position of the first 0xFF 0xD8 0xFF at or after the current position.
// With Scan the 150 positions start .. start + 149 are tried; without it only
// the current one (then the result is 0 on a hit). -1 when none hits. The
// stream's position is restored.
int64_t JpegFindSOI(TStream& Stream, bool Scan);

// Assembles the APP2 "ICC_PROFILE" chunks of the JPEG at Stream's position
// into Params' input profile. Chunks with a sequence number of 0 or beyond
// their count, or too short for their header, make the profile unusable and
// it is skipped. The stream's position is restored.
void ReadJpegICCProfile(TStream& Stream, TIOParamsVals& Params);

// Stream source manager: installs (reusing the decompressor's record when it
// has one) or frees the source that reads compressed data from Stream in
// 65,536-byte blocks. AbortFlag may be null.
void JpegSetStreamSource(jpeg_decompress_struct* Decompressor, TStream* Stream, std::atomic<bool>* AbortFlag);
void JpegFreeStreamSource(jpeg_decompress_struct* Decompressor);

// The bytes of the picture's coded data left to the decompressor, whose
// source reads Stream and has just read a header: what it holds, then
// Stream's, up to the end-of-image marker. Bytes after that marker (padding,
// another picture) describe nothing of this picture. Marker segments between
// scans are stepped over whole, so their contents are never taken for the
// end. Counting stops at Enough; the stream's position is restored.
int64_t JpegDataBeforeEnd(jpeg_decompress_struct* Decompressor, TStream& Stream, int64_t Enough);

// Bytes of the data the decompressor's stream source has taken from its
// stream (read and used, not what waits in its buffer); -1 for another source.
int64_t JpegSourceBytesRead(const jpeg_decompress_struct* Decompressor);
// The scans (start-of-scan markers) and bytes of the data left to the
// decompressor's stream source, up to and including the end-of-image
// marker; false for another source or a stream that fails. The stream's
// position is restored.
bool JpegSourceRest(const jpeg_decompress_struct* Decompressor, int64_t& Scans, int64_t& Bytes);

// A Huffman-coded block of 8 x 8 pixels costs at least one bit (its DC
// difference), so one byte of coded data describes at most 512 pixels;
// arithmetic coding is held to the same.
constexpr int64_t JpegPixelsPerDataByte = 512;

// ---- encoding and stream copies --------------------------------------------

// The largest payload a marker segment can carry: its 16-bit length counts
// itself too.
constexpr int32_t JpegMaxMarkerPayload = 65533;

// Raises EIEJpegException "Bogus marker length" (and the abort flag) for a
// payload no segment can hold; a longer one is refused, never cut short.
void JpegCheckMarkerPayload(int64_t length, std::atomic<bool>* Aborting);

// Encodes Bitmap at Stream's position with Params' JPEG settings (colour
// space, quality, DCT method, Huffman optimisation, smoothing, chroma
// sampling, progressive), its resolution as the JFIF density and every marker
// of JpegMarkers but APP14, sorted first. An empty bitmap, a stream that takes
// fewer bytes than given or a raised abort flag set *Progress.Aborting and
// stop the rows; a library error raises EIEJpegException. Everything made is
// released on every path.
void WriteJpegStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// Stream destination manager: installs (reusing the compressor's record) or
// frees the destination that writes compressed data to Stream in 65,536-byte
// blocks. A short write raises *AbortFlag when it is set.
void JpegSetStreamDest(jpeg_compress_struct* Compressor, TStream* Stream, std::atomic<bool>* AbortFlag);
void JpegFreeStreamDest(jpeg_compress_struct* Compressor);

// Bytes from Stream's position to just after the JPEG's end-of-image marker,
// walking its segments (their lengths skip their payloads, so an embedded
// thumbnail's end does not count); to the end of the stream when there is no
// end-of-image or a segment's length is broken. The position is restored.
int64_t GetJpegDataLength(TStream& Stream);

// Copies the JPEG at Source's position to Dest with a new EXIF segment built
// from Params: written after the APP0 segment, or in place of (or after) the
// first APP1, once; everything else is copied byte for byte, and what follows
// the end-of-image too. False when there was no APP0 or APP1 to put it
// after, when a marker code cannot stand in a JPEG, a segment's length is
// broken, Dest refused bytes, or the new segment would not fit in one marker
// (then nothing is written). Source is left after the last byte copied.
bool JpegReplaceExifStream(TStream& Source, TStream& Dest, TIOParamsVals& Params, TIEProgressRecord& Progress);

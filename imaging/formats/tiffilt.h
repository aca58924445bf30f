// TIFF (TIFF 6.0, Adobe 1992; EXIF 2.3 for the Exif and GPS IFDs): content
// tests, directory reading, the reader's entry point and the writer's
// metadata-only mode.
//
// Vocabulary: an IFD (image file directory) lists one page's tags; pages form
// a chain from the header's first-IFD offset; the Exif and GPS IFDs hang off a
// page through tags 34665 and 34853. Every offset of a chain counts from one
// base: stream position 0, or the reader's start position (TranslateBase).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/formats/iecodec.h"
#include "imaging/metadata/ieexif.h"
#include "imaging/metadata/ieexifparams.h"
#include "imaging/metadata/ietiffhandler.h"

class TIEBitmap;
class TIEMask;

namespace tiffpage {
struct TPageBlocks;
}

enum TIETIFFCompression : uint8_t {
  itcNone,
  itcCCITT1D,
  itcG3Fax1D,
  itcG3Fax2D,
  itcG4Fax,
  itcLZW,
  itcOldJPEG,
  itcJPEG,
  itcPackBits,
  itcZIP,
  itcDeflate,
  itcUnknown
};

enum TIETIFFPhotometric : uint8_t {
  itpWhiteIsZero,
  itpBlackIsZero,
  itpRGB,
  itpRGBPalette,
  itpTransparencyMask,
  itpCMYK,
  itpYCbCr,
  itpCIELab
};

// The LZW decoding procedure of the TIFF reader, the shape of
// TTIFFLZWDecompressProc (imaging/io/ioparams.h): with a null state it starts
// a strip of dataSize bytes at data; with null data it releases the state;
// otherwise it returns the next rowBytes decoded bytes, or null. The reader
// takes the record's TIFFLZWDecompress, else the library's IEDefTIFFLZWDecompress.
using TTIFFLZWDecodeProc = uint8_t* (*)(const uint8_t* data, int32_t dataSize, int32_t rowBytes, void*& state,
                                        int32_t fillOrder);

// Where a file's directories and its pages' blocks start, each sorted;
// incomplete where lists too long to read were left out.
struct TTIFFNeighbours {
  std::vector<int64_t> directories, blocks;
  bool complete = true;
};

// The reading state of one page, which the strip and tile decoder consumes.
struct TTIFFVars {
  int32_t ImageWidth = 0;
  int32_t ImageLength = 0;
  int32_t SamplesPerPixel = 1;
  int32_t BitsPerSample = 1;
  int32_t RowsPerStrip = 0;
  int32_t TileWidth = -1;
  int32_t TileLength = -1;
  uint16_t Photometric = 2;
  uint16_t PlanarConfig = 1;
  uint16_t Orientation = 1;
  uint16_t Compression = 1;
  std::vector<int32_t> StripOffsets;
  std::vector<int32_t> StripByteCounts;
  std::vector<int32_t> TileOffsets;
  std::vector<int32_t> TileByteCounts;
  std::vector<TRGB> ColorMap;  // blue, green, red
  std::vector<uint16_t> TransferFunction;  // triples
  int32_t ResolutionUnit = 2;
  double XResolution = 0;
  double YResolution = 0;
  int32_t Predictor = 1;
  std::vector<uint8_t> JPEGTables;
  int32_t T4Options = 0;
  int32_t T6Options = 0;
  int32_t FillOrder = 1;
  double XPosition = 0;
  double YPosition = 0;
  AnsiString DocumentName;
  AnsiString ImageDescription;
  AnsiString PageName;
  int32_t PageNumber = 0;
  int32_t PageCount = 0;
  AnsiString Software;
  int32_t InkSet = 1;
  int32_t NumberOfInks = 4;
  int32_t DotRange[8] = {};
  AnsiString Artist;
  int32_t YCbCrSubsampleHoriz = 2;
  int32_t YCbCrSubsampleVert = 2;
  int32_t JPEGProc = 0;
  int32_t JPEGInterchangeFormat = 0;
  int32_t JPEGInterchangeFormatLength = 0;
  int32_t JPEGRestartInterval = 0;
  int32_t JPEGQTables[7] = {};
  int32_t JPEGDCTables[7] = {};
  int32_t JPEGACTables[7] = {};
  int32_t JPEGLosslessPredictors[7] = {};
  int32_t JPEGPointTransforms[7] = {};
  TTIFFLZWDecodeProc LZWDecoder = nullptr;
  bool LittleEndian = true;
  TIEMetaParams* IOParams = nullptr;
  TIEMask* AlphaMask = nullptr;
  bool IgnoreAlpha = false;
  int32_t SampleFormat = 1;  // 1 unsigned, 2 signed, 3 floating point, 5 and 6 complex
  int32_t ExtraSample0 = 0;
  int32_t ExtraSamplesCount = 0;  // at most 10
  int32_t ExtraSamples[10] = {};
  // The file's directories and other pages' blocks, which an uncompressed
  // block short of its rows is not read into (TIFFCheckPageData); walked only
  // when such a block is met. Unset: only the page's own blocks are seen.
  std::function<TTIFFNeighbours()> FileNeighbours;
};

// ---- content tests: each restores the stream position ----------------------------------------

bool IsTIFFStream(TStream& stream);
bool IsTIFFCameraRawStream(TStream& stream);
bool IsHDPhotoStream(TStream& stream);

// ---- directory reading ----------------------------------------------------------------------

// Walks the chain from the first IFD (at Base + firstOffset), counting its IFDs
// into pageCount, and reads the entries of IFD pageIndex into the directory
// (whose byte order, stream and base must be set). False when that IFD does
// not exist. A chain that comes back to an IFD already visited ends there.
bool TIFFReadIFD(int32_t pageIndex, int64_t firstOffset, TTIFFDirectory& dir, int32_t& pageCount);
// Where the file's directories start (the chain's, their SubIFDs', Exif,
// GPS and interoperability IFDs'), and the strips, tiles and
// JPEGInterchangeFormat data of the directories other than the page's own
// lists (ownStrips, ownTiles); each sorted (TTIFFNeighbours).
TTIFFNeighbours TIFFFileNeighbours(const TTIFFDirectory& page, int64_t firstOffset,
                                   const std::vector<int32_t>& ownStrips, const std::vector<int32_t>& ownTiles);
// Reads the one IFD at Base + offset, without following its chain.
bool TIFFReadSingleIFD(int64_t offset, TTIFFDirectory& dir);

// Typed tag getters. All give the default when the tag is absent or its data
// lies outside the stream.
int32_t TIFFFindTag(const TTIFFDirectory& dir, uint16_t tag);
// From the value field only: byte-sized types from where a byte stands in the
// file's order (signed ones sign-extended), 16-bit types likewise, any other
// type the whole field.
int32_t TIFFGetInteger(const TTIFFDirectory& dir, uint16_t tag, int32_t def);
// Element i of a SHORT or LONG value (inline or out of line); default otherwise.
int32_t TIFFGetIntegerAt(const TTIFFDirectory& dir, uint16_t tag, uint32_t i, int32_t def);
// Every element; empty when absent or when the count exceeds the stream's size.
std::vector<int32_t> TIFFGetIntegerArray(const TTIFFDirectory& dir, uint16_t tag);
// Numerator / denominator as signed 32-bit numbers, a zero denominator taken as 1.
double TIFFGetRational(const TTIFFDirectory& dir, uint16_t tag, double def);
double TIFFGetRationalAt(const TTIFFDirectory& dir, uint16_t tag, uint32_t i, double def);
// 8-bit text; empty for a count over 1,048,575.
AnsiString TIFFGetString(const TTIFFDirectory& dir, uint16_t tag, bool cutAtNul);
// UTF-16 little-endian text (the Windows XP tags), as UTF-8, up to its first NUL.
std::string TIFFGetWideString(const TTIFFDirectory& dir, uint16_t tag);
// A copy of the value's bytes (count x type size; unknown types one byte each).
std::vector<uint8_t> TIFFGetRawData(const TTIFFDirectory& dir, uint16_t tag);

// 2, 2, 0, 0 <-> "2.2.0.0".
std::string BytesToDottedText(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> DottedTextToBytes(const std::string& text);

// ---- reader ---------------------------------------------------------------------------------

// Reads the TIFF structure at the stream's position: page params.TIFFImageIndex
// (or its sub-image TIFFSubIndex, or tile TIFFTileIndex) with its Exif and GPS
// IFDs into the parameters, and, unless preview, its pixels into the bitmap.
// pageCount receives the number of pages. translateBase: offsets count from
// the start position (else from stream position 0). isExifThumb: the page is
// an EXIF thumbnail (decoded even without size tags, refused above 400 pixels
// a side). isExifData: only the tags and EXIF fields, no pixels; IFD 0 stands
// in for a missing Exif IFD. Failures set the abort flag.
void ReadTIFFStream(TIEBitmap* bitmap, TStream& stream, int32_t& pageCount, TIEMetaParams& params,
                    TIECodecProgress& progress, bool preview, TIEMask*& alphaMask, bool translateBase, bool ignoreAlpha,
                    bool isExifThumb, bool isExifData);

// An EXIF thumbnail wider or taller than this is refused.
constexpr int32_t kTIFFThumbnailLimit = 400;

// The gate before a page's buffer is made: the compression is one the reader
// decodes, the lists hold every strip or tile of the page's grid (or the one
// tile asked for), each of which (offset from base, byte count) lies inside
// the stream's streamSize bytes, no block of compressed data but a page's
// one strip has a count of 0, the page's samples are not absurd (whether a
// buffer may hold them is TIFFPageTooLarge's to say), and past the
// process-wide pixel limit (platform/gdi/imagegate.h) its data can plausibly
// fill it by its compression's best ratio, in pixels and in decoded samples:
// the bytes its blocks name, each counted once however many blocks name it,
// a compressed block's ending where the next block starts. Strips without
// byte counts count as their rows when uncompressed; compressed data without
// a count (a page's one strip of 0, or no list) are read to where the next
// block starts but count as no bytes. An uncompressed block short of its
// rows is refused where another of its blocks, a directory of the file or
// a block of another page (FileNeighbours) starts among them. Empty when
// the page passes, with where each block's bytes end in `blocks`; else why it does
// not, as the load's failure says it.
std::string TIFFCheckPageData(const TTIFFVars& vars, int64_t base, int64_t streamSize, tiffpage::TPageBlocks& blocks);

// Why a page that its data could fill is too large to hold: its samples
// (24-bit RGB pixels when heldAsRgb, as an old-style JPEG page is held) past
// the 4 GiB a page buffer may take (platform/gdi/imagegate.h), or a row past
// what a decoded row may take. Empty when it may be held.
std::string TIFFPageTooLarge(const TTIFFVars& vars, bool heldAsRgb);

// The gate before an old-style JPEG page of strips is made (held as 24-bit
// RGB): past the pixel limit, the bytes that decodes of its strips read must
// be able to fill it at JPEG's best ratio, each byte of the file counted
// once. A strip that opens with a start of image is its own stream; any
// other is read behind the JPEGInterchangeFormat data and, from the second
// strip on, strip 0's opening segment. Of each such stream only what a
// decode reads up to the end of its last scan's data counts: nothing of a
// stream that reaches no scan through whole JPEG segments (zeros, a strip
// that continues no header), nothing after an end of image (padding, strips
// behind interchange data that hold a whole picture). The interchange data
// and the lead are walked once for the page, each strip's bytes once, no
// further than strips at different starts have read enough to fill the
// page; stop is read between strips: once it is up the gate ends, empty,
// and the caller sees the flag. Empty when the page passes; else why not,
// as the load's failure says it.
std::string TIFFCheckOldJpegPage(const TTIFFVars& vars, int64_t base, TStream& stream, const std::atomic<bool>& stop);

// Why the page's offset or byte-count list holds fewer strips or tiles than
// its grid needs (TIFF 6.0: TilesAcross x TilesDown tiles, or
// ceil(ImageLength / RowsPerStrip) strips, times SamplesPerPixel in separate
// planes), as the load's failure says it; empty when both hold enough. An
// absent byte-count list is not short: each block then runs to the stream's end.
std::string TIFFBlockListShortfall(const TTIFFVars& vars);

// Decodes the page's strips or tiles into the bitmap (the strip and tile decoder).
void TIFFDecodePage(TIEBitmap& bitmap, TTIFFVars& vars, TStream& stream, int64_t base, TIECodecProgress& progress,
                    bool isExifThumb);

// ---- writer ---------------------------------------------------------------------------------

// Writes a new little-endian TIFF at the stream's position: IFD 0 with the
// parameters' tags (the Exif and GPS IFDs when HasExif, else the description
// and resolution) and, given a bitmap, its page as BitsPerSample,
// SamplesPerPixel, TIFFPhotometric and TIFFCompression ask, adjusted to what
// the bitmap can give; returns 1. With insertPage and a bitmap: adds the page
// to the little-endian TIFF at the stream's position, at TIFFImageIndex or
// last, and returns the pages it has then. Offsets count from stream position
// 0. Failures (no pixels, a short write, a chain that loops or leaves the
// stream) set the abort flag, write no IFD and return 0.
int32_t WriteTIFFStream(TStream& stream, bool insertPage, TIEBitmap* bitmap, TIEMetaParams& params,
                        TIECodecProgress& progress);

// Copies the parameters' EXIF tags (IFD 0's camera and picture tags and the
// Exif and GPS IFDs) into page `page` of the TIFF read from source at its
// position, or from sourceFileName when source is null; then writes every page
// to dest (back at the same position when it is source) or destFileName.
// False, with nothing written, when either structure cannot be read or the
// page does not exist.
bool InjectTIFFExifTags(TStream* source, TStream* dest, const std::string& sourceFileName,
                        const std::string& destFileName, int32_t page, TIEMetaParams& params);

// Hands the reader and writer to the core's EXIF routines (IEExifTIFFBridge).
// The I/O unit's start-up calls it; so may any program that uses the EXIF routines.
void IEBindTIFFExifBridge();

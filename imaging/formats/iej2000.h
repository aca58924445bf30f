// JPEG 2000 (ISO/IEC 15444-1): JP2 files and bare code streams, read and
// written through OpenJPEG (libopenjp2) over the library's own streams; the
// high-throughput ones (ISO/IEC 15444-15: JPH files, of brand "jph " with the
// JP2 signature, and their code streams) are read as those are.
//
// The reader gives ie1g for a 1-bit grey image and ie24RGB otherwise, each
// sample reduced to its top 8 bits (a JP2's palette applied first; a signed
// one lifted by half its range first, as OpenJPEG's tools write it), and an
// opacity component as the alpha channel. A stream OpenJPEG reports an error
// for, or one from which nothing reached the picture, aborts with the reason
// in the progress record's Message; the caller's flag stops it between tiles
// and between rows. The writer takes ie24RGB or ie1g (the I/O component converts
// other formats), with the alpha channel as one more component; ie1g as one
// bit a sample, or, where OpenJPEG cannot hold that (noise overruns its
// output buffer), as 8 bits of black and white. A write that fails aborts
// with the reason in the progress record's Message.
#pragma once

#include <cstdint>
#include <string>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// The 12-byte JP2 signature box at the position. The position is put back;
// raises nothing.
bool IsJP2Stream(TStream& Stream);
// SOC followed by SIZ at the position. The position is put back; raises nothing.
bool IsJ2KStream(TStream& Stream);

void ReadJ2000Stream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                     TIECodecProgress& Progress);
// For a caller that rescales and windows the values itself (DICOM): a grey
// picture's samples as they are coded, without alpha, as ie8g of each
// sample's top 8 bits up to 8 bits a sample, else as ie16g of the sample
// itself (its top 16 bits past 16); signed samples stay signed, in two's
// complement, where ReadJ2000Stream lifts them by half their range. A colour
// or colour-mapped picture reads as ReadJ2000Stream reads it.
void ReadJ2000Samples(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);
// Format 0 writes a JP2 file, 1 a bare code stream.
void WriteJ2000Stream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, int32_t Format,
                      TIECodecProgress& Progress);

// OpenJPEG is loaded by the first file read or written, not linked
// (platform/rtl/dynlib.h); without it every read and write aborts, as for a
// file it cannot decode. The soname its runtime package installs:
std::string IEJ2000LibraryName();
// The process's one attempt at loading OpenJPEG, by another file name (a
// test's way of making it missing); when an attempt was made already, its
// outcome. True when every call is bound.
bool IEJ2000LoadLibrary(const std::string& fileName);

// The writer's option text: "rate=" with the rate written with a point in
// every locale, then " prg=lrcp" (0) or " prg=rlcp" (1), nothing for others.
std::string J2000OptionText(double rate, uint8_t progression);

// The YCbCr tables of the reader, 256 entries each, indexed by the 8-bit
// chroma value.
struct TIEJ2000YCbCrTables {
  int32_t CrR[256], CbB[256], CrG[256], CbG[256];
};
const TIEJ2000YCbCrTables& IEJ2000YCbCrTables();

// The unit's library hooks: the tables are built once at start-up.
void IEJ2000Initialize();
void IEJ2000Finalize();

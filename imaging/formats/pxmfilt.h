// Portable anymaps (PBM, PGM, PPM: "P1" to "P6"), the wireless bitmap WBMP
// (type 0), raw pixel data, and the content tests of Windows metafiles.
//
// Readers that cannot accept their data set the abort flag; short data leaves
// the rows it does not reach as allocated. Nothing grows without bound: PNM
// tokens and comments are cut, and the comment list is capped.
#pragma once

#include <cstdint>
#include <string>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// ---- PNM ----

// A magic "P1" to "P6" followed by a positive width and height (comments
// skipped, at most 501 tokens). The position is put back; raises nothing.
bool IsPXMStream(TStream& Stream);
// The next run of letters and digits, or a comment as "#" and its text
// trimmed of blanks and control characters; empty at the end of the stream.
// The character that ends a token is consumed with it.
void ReadPXMToken(TStream& Stream, std::string& Token);
// Comments into PXMComments. Maxima from 1 to 65535; text samples and binary
// grey are scaled to 255 (NativePixelFormat: 16-bit samples to ie16g and
// ieRGB48); a sample above the maximum counts as the maximum.
void ReadPXMStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool Preview);
// "P4" for ie1g or 1 bit, "P5" for 8-bit grey, "P6" 16 bits for ieRGB48 or
// BitsPerSample 16, else "P6" 8 bits, each header preceded by PXMComments.
// The bitmap is not changed.
void WritePXMStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);

// ---- WBMP ----

// Up to 4 bytes of 7 bits each, most significant group first; -1 when the
// stream ends before the integer does.
int32_t ReadWBMPMultiByteInt(TStream& Stream);
// Type 0 only; the low 8 bits of every header integer (images up to 255 x 255).
void ReadWBMPStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    bool Preview);
// 1 bit, at most 255 x 255: a larger picture is cut to its top-left part with
// the same aspect ratio. The bitmap is not changed.
void WriteWBMPStream(TStream& Stream, TIEBitmap& Bitmap, TIECodecProgress& Progress);

// ---- raw pixels ----

// Fills the allocated bitmap, whose size and pixel format say what the data
// holds, from binary, decimal or hexadecimal data after RawPixelsHeaderSize
// bytes (the RawPixels... parameters). Raises "Format unsupported" for
// hexadecimal float samples.
void ReadRawPixelsStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);

// ---- metafiles ----

// An enhanced metafile's first record (type 1, " EMF" at offset 40).
bool IsEMFStream(TStream& Stream);
// A Windows metafile header (type 1, 9 words, no parameters), after the
// optional 22-byte placeable header.
bool IsWMFStream(TStream& Stream);

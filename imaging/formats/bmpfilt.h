// The Windows bitmap reader and writer and their run-length codecs.
//
// The reader takes the 12-byte OS/2 core header, the 40-byte header, the
// 64-byte OS/2 header and any other size read as its first 64 bytes; 1, 2, 4,
// 8, 16, 24 and 32 bits, RLE4 and RLE8, bit fields with and without alpha,
// top-down rows, and JPEG or PNG streams standing for the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/core/iebitmap.h"

class TStream;
class TIEMask;
class TIOParamsVals;
struct TIECodecProgress;

// Reads the bitmap at the stream's position. BlockSize: its byte length in the
// stream (0 or less: unknown), which bounds run-length data. NoFileHeader (or
// the parameters' IconResourceData): the stream starts at the info header.
// AlphaMask receives the alpha of a 32-bit file, or of a 16- or 32-bit file
// with an alpha mask, unless IgnoreAlpha; it is reset when every alpha is 0 or
// every alpha is 255. A 1-bit file whose two colours are not black and white
// gives colour pixels. A bit count or compression that is not decoded, an
// embedded stream that does not decode and a picture without pixels set the
// abort flag with the reason; rows the data does not reach stay unfilled. The
// header alone never buys memory (the image gate refuses a size its data
// cannot describe). Raises nothing.
void ReadBMPStream(TStream& Stream, TIEBitmap& Bitmap, int64_t BlockSize, TIOParamsVals& IOParams,
                   TIECodecProgress& Progress, bool Preview, bool NoFileHeader, std::unique_ptr<TIEMask>& AlphaMask,
                   bool IgnoreAlpha);

// A file's palette. An index at or past Count reads as index 0 (colour and
// index alike), so nothing is read outside it.
struct TBMPPalette {
  std::array<TRGB, 256> Colours{};
  int32_t Count = 0;
  uint8_t Index(uint8_t i) const { return i < Count ? i : 0; }
};

// Decode a whole RLE8 or RLE4 block into an allocated bitmap: through the
// palette into ie24RGB rows, or as indexes into ie8p rows (the Indexed
// forms). The first stored row is the bottom one unless topDown. Nothing is
// written outside the bitmap and nothing read past size bytes.
void DecodeBMPRLE8(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown, TIECodecProgress& Progress,
                   const TBMPPalette& Palette);
void DecodeBMPRLE8Indexed(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown,
                          TIECodecProgress& Progress, const TBMPPalette& Palette);
void DecodeBMPRLE4(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown, TIECodecProgress& Progress,
                   const TBMPPalette& Palette);
void DecodeBMPRLE4Indexed(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown,
                          TIECodecProgress& Progress, const TBMPPalette& Palette);

// Writes the bitmap as BMP: with one sample the bit count from BitsPerSample
// (1 or 4, else 8); with more, 32 when the bitmap has an alpha channel, else
// 24. At one bit a picture of one or two colours keeps them as the palette.
// The header by BMPVersion (2: the 12-byte core header, 3: 64 bytes, any other:
// 40 bytes); RLE for 4 and 8 bits when BMPCompression is 1 and the header is
// not the core one. SaveAlpha: 32-bit pixels carry the alpha, else 255. The
// palette goes to the parameters' ColorMap. The headers' sizes are rewritten
// at the end unless the abort flag was set (a short write sets it).
void WriteBMPStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    bool SaveAlpha);

// Encode one row of palette indexes (one a byte, also for 4 bits) as RLE8 or
// RLE4 codes ending with the end-of-line code 0, 0; returns the bytes written.
// Out must hold 10 bytes a pixel plus 2.
int32_t EncodeBMPRLE8Row(const uint8_t* Indices, int32_t Width, uint8_t* Out);
int32_t EncodeBMPRLE4Row(const uint8_t* Indices, int32_t Width, uint8_t* Out);

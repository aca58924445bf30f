// Truevision Targa images, with the TGA 2.0 footer and extension area.
//
// The reader gives ie1g for 1 bit per pixel and ie24RGB otherwise, and for
// 8 bits of alpha (32-bit pixels, 32-bit colour-table entries, or grey and
// alpha in 16-bit pixels of image types 3 and 11) an 8-bit mask, or none when
// every alpha value is 0. 5-bit channels are scaled so that 31 gives 255.
// 4-bit files, run-length coded 1-bit files, bad headers and pixel data cut
// short set the abort flag with the reason. The writer takes ie24RGB or ie1g
// with an optional mask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIECodecProgress;

// True when the 18-byte header at the position has image type 1 to 3 or 9 to
// 11, a pixel depth of 1, 4, 8, 16, 24 or 32, colour map type 0 or 1 and a
// size. The position is put back; raises nothing.
bool IsTGAStream(TStream& Stream);

// AlphaMask receives the alpha mask (reused when given) or null; NoAlphaMask
// suppresses it.
void ReadTGAStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool Preview, std::unique_ptr<TIEMask>& AlphaMask, bool NoAlphaMask);

// AlphaMask may be null; with one, the file has 32 bits per pixel.
void WriteTGAStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    TIEMask* AlphaMask);

// One row run-length packed: depth 8 on bytes, depth 24 on 3-byte pixels.
void TGAPackRow(const uint8_t* row, int32_t count, int32_t bytesPerPixel, std::vector<uint8_t>& out);

// What the PostScript and PDF writers share: the pixels of an ie1g or
// ie24RGB bitmap in the byte layouts both page descriptions read.
#pragma once

#include <cstdint>
#include <vector>

class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// True for a non-empty ie1g or ie24RGB bitmap, the only ones the writers take.
bool IEDocWritable(TIEBitmap& Bitmap);
// The writers' reason for refusing any other.
constexpr const char* kIEDocNotWritable = "the page description takes a non-empty 1-bit or 24-bit colour picture";

// The (width + 7) div 8 bytes of every row, top row first; progress per row.
std::vector<uint8_t> IEDocBilevelRows(TIEBitmap& Bitmap, TIECodecProgress& Progress);

// Every row, top first and not inverted, through CCITT Group 4 (group4) or
// Group 3 two-dimensional coding with fill order 1, then the finishing call;
// zero bytes pad the result to a multiple of 4. Progress per row.
std::vector<uint8_t> IEDocCCITTRows(TIEBitmap& Bitmap, bool group4, TIECodecProgress& Progress);

// Row y's samples in red, green, blue order (ie24RGB holds blue, green, red).
void IEDocRGBRow(TIEBitmap& Bitmap, int32_t y, uint8_t* rgb);

// The bitmap as a JPEG file made by WriteJpegStream with the record's JPEG
// settings; its progress and abort flag are the codec's.
std::vector<uint8_t> IEDocJpeg(TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);

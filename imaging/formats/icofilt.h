// Windows icon (.ico) and cursor (.cur) files: a directory of images, each a
// device-independent bitmap with an AND mask or, in icons, a PNG stream.
//
// The readers hand transparency back as an 8-bit mask (255 opaque) that the
// I/O component turns into the alpha channel: always for cursors, for icons
// only when some pixel is not opaque. Bad data sets the abort flag or leaves
// rows unfilled; nothing is read outside the stream, and an image side above
// 4096 pixels is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIECodecProgress;
struct TIOIconSize;

// A directory of type 1 (icon) or 2 (cursor) in at least 23 bytes, each of
// its entries with reserved byte 0, data and a data offset past the entry.
// The position is put back; raises nothing.
bool IsICOStream(TStream& Stream);
bool IsCURStream(TStream& Stream);

// Image ICOImageIndex of the icon at the stream's position; a directory
// without images, or without that one, aborts. "BM" data is read as a bitmap,
// PNG entries by the PNG reader. ICOSizes and ICOBitCount list the directory,
// size bytes of 0 as 256. With IconResourceData the stream holds one bare
// image. NativePixelFormat keeps 4 and 8 bits as ie8p and raises for bit
// counts other than 1, 4, 8, 24, 32.
void ReadICOStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                   TIECodecProgress& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);
// Image CURImageIndex of the cursor (one outside the directory aborts), its
// size from the directory (0 = 256) and its hot spot into CURXHotSpot,
// CURYHotSpot. With IconResourceData the stream holds the hot spot and one
// bare image.
void ReadCURStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                   TIECodecProgress& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);

// An icon holding the bitmap resampled to each size, with the bit count of
// the same index (1, 4, 8, 32; 0 from BitsPerSample and SamplesPerPixel; any
// other 24). 4 and 8 bits keep palette entry 0 for transparent pixels; the
// AND mask comes from the alpha channel. The directory is written last, and
// not at all when the abort flag stops the writer early. The bitmap is not
// changed; a failing stream raises.
void WriteICOStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    const std::vector<TIOIconSize>& Sizes, const std::vector<int32_t>& BitCounts);

// Camera raw files through LibRaw: identification, decoding to an 8-bit
// (ie24RGB) or 16-bit (ieRGB48, with NativePixelFormat) bitmap through the
// library's brightness and gamma table, the straightening of Fuji's
// 45-degree sensors, and the metadata: EXIF from the file's TIFF structure,
// or, for Canon CIFF files, texts, sizes, maker notes and the embedded JPEG.
#pragma once

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// LibRaw's identification from the position. The position is put back;
// raises nothing.
bool IsCameraRawStream(TStream& Stream);

void ReadCameraRawStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                         TIECodecProgress& Progress);

// A Canon CIFF file at the stream's position: "II" or "MM", a 32-bit header
// length and "HEAPCCDR". False when the bytes are not one.
bool IsCIFFStream(TStream& Stream);
// Walks the CIFF file at the stream's position into the parameters: the
// description, make, model and software texts, the EXIF pixel size, the
// shot-information and camera-settings arrays as maker-note entries 4 and 1,
// and the smallest embedded JPEG as ExifThumbnail. Reads through the bounded
// reader; a damaged heap ends the walk, keeping what was read. False when
// the stream holds no CIFF header.
bool IEReadCIFFMetadata(TStream& Stream, TIOParamsVals& IOParams);

// Straightens a Fuji image taken with a 45-degree sensor (ie24RGB or
// ieRGB48), in place. False, with the bitmap unchanged, when row 0 has no
// pixel that is not black or the result would be empty or too large.
bool IEStraightenFuji45(TIEBitmap& Bitmap);

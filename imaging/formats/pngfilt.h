// The PNG reader and content test, over libpng's read side.
//
// The reader fills the bitmap as the library holds pictures: palette, grey and
// 16-bit grey kept as they are only with NativePixelFormat (8- and 16-bit
// palette or grey files), 1-bit grey as ie1g, everything else as ie24RGB with
// the file's alpha or tRNS transparency in the bitmap's alpha channel.
#pragma once

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// Reads the PNG at the stream's position into the bitmap (unless Preview) and
// the PNG fields of the parameters. Bad or truncated data sets the abort flag;
// the rows decoded before it stay in the bitmap. Raises nothing.
void ReadPNGStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                   TIECodecProgress& Progress);

// True when the stream's first four bytes are those of the PNG signature (the
// rest of it is not compared). The position is put back; raises nothing.
bool IsPNGStream(TStream& Stream);

class TIEMask;

// Writes the bitmap as PNG: colour type and depth from SamplesPerPixel and
// BitsPerSample (a one-sample depth other than 1, 8 or 16 is first set to 8 in
// the parameters), the palette through the quantizer, transparency from Mask
// (255 opaque; ignored when null or full), pHYs, PNGFilter, PNGCompression,
// bKGD and the text pairs. Progress is fired for every row. A stream that takes
// fewer bytes sets the abort flag and the file is left unfinished. libpng
// errors raise EInvalidGraphic "Error on creating PNG". The bitmap is unchanged.
void WritePNGStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIEMask* Mask,
                    TIECodecProgress& Progress);

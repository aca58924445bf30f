// ZSoft PCX images and DCX files (a table of page offsets before PCX pages).
//
// The reader decodes one plane of 1, 4 or 8 bits, three planes of 8 bits and
// four planes of 1 bit (16 colours); the picture comes out as ie1g for one
// plane of 1 bit and ie24RGB otherwise. Other layouts, bad headers and
// exceptions while decoding set the abort flag. The writer stores 1, 4, 8 or
// 24 bits, with or without the format's run-length coding.
#pragma once

#include <cstdint>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// Reads the PCX image of Length bytes at the stream's position (the file
// size, or one DCX page); the 256-colour palette is the data's last 768 bytes.
void ReadPCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, int64_t Length,
                   TIECodecProgress& Progress, bool Preview);

// Depth from BitsPerSample and SamplesPerPixel (1, 4, 8 or 24 bits; anything
// else 24), run-length coded when PCXCompression is 1.
void WritePCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);

// True when the stream starts with the DCX magic and has at least one page,
// each page offset pointing past the table and inside the stream. The
// position is put back; raises nothing.
bool IsDCXStream(TStream& Stream);

// Page DCXImageIndex, clamped to the pages there are (also into the
// parameters through SetImageIndex); ImageCount becomes the page count.
void ReadDCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool Preview);

// Inserts the bitmap as page DCXImageIndex into the DCX file the stream holds
// (an empty stream holds none): before the old page of that index, appended
// when the index is the page count, left out when it is larger. The stream is
// rewritten from byte 0.
void WriteDCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress);

// One line of count values, taken every stride bytes from values, run-length
// coded onto out: runs of 2 to 63 and single values of 192 and above as a
// count byte and the value, other values as they are, and a zero byte after
// an odd count.
void PCXEncodeLine(const uint8_t* values, int32_t count, int32_t stride, std::vector<uint8_t>& out);

// The variable-width LZW of GIF (GIF89a, section 22 and appendix F): codes
// packed least significant bit first, a clear and an end code above the
// literals, widths from minimum + 1 up to 12 bits, growing as soon as the
// next free code needs the wider width.
//
// The GIF reader and writer reach these only through the procedure types of
// imaging/io/ioparams.h, so that an application can put in its own.
#pragma once

#include <cstdint>
#include <functional>

class TStream;
class TIEStreamWindow;

// Decodes the image data at the stream's position (the minimum-code-size byte,
// the data sub-blocks, the block terminator) into width x height palette
// indexes at data, row by row; interlaced data is put back into row order.
// Pixels past the block are dropped, missing ones stay as they were. Bad data
// (a minimum code size outside 2..9, a code past the next free one) puts the
// stream back where it was on entry: that is the only failure signal.
void GIFDecodeLZW(TStream& stream, int32_t height, int32_t width, bool interlaced, uint8_t* data);

// As GIFDecodeLZW, without the block: each row goes to the sink as soon as it
// is whole (in the data's order, so interlaced rows come pass by pass), and
// the row the data ends in with the count of indexes it has. Rows the data
// does not reach are never handed on. A sink that answers false stops the
// decode there (the stream is then left inside the data).
using TGIFRowSink = std::function<bool(int32_t y, const uint8_t* indexes, int32_t count)>;
void GIFDecodeLZWRows(TStream& stream, int32_t height, int32_t width, bool interlaced, const TGIFRowSink& sink);
// The same through the caller's window on the stream, so that a reader that
// walks a file's blocks through it reads each byte once: the window is left
// after the data (inside them when the sink stopped). False for bad data.
// dataBytes, when given, receives the bytes the data's sub-blocks held once
// the decode has passed them all.
bool GIFDecodeLZWRows(TIEStreamWindow& in, int32_t height, int32_t width, bool interlaced, const TGIFRowSink& sink,
                      int64_t* dataBytes = nullptr);

// Writes width x height indexes of bitsPerPixel (at least 2 is written as the
// minimum code size) as GIF image data: the code-size byte, sub-blocks of up
// to 254 bytes and the block terminator. Interlaced takes the rows in the four
// passes. Stream errors propagate.
void GIFEncodeLZW(TStream& stream, int32_t height, int32_t width, bool interlaced, const uint8_t* data,
                  int32_t bitsPerPixel);
// The same, asking stop before each row: once it answers true nothing more is
// written, and the data is left unfinished.
void GIFEncodeLZWStoppable(TStream& stream, int32_t height, int32_t width, bool interlaced, const uint8_t* data,
                           int32_t bitsPerPixel, const std::function<bool()>& stop);

// The GIF reader and writer (unit giffilter), after GIF89a (CompuServe, 1990).
//
// The reader delivers one frame at its own size with its frame parameters;
// placing frames on the logical screen and disposing of them is the I/O
// component's work. The LZW coding is reached through the record's procedures
// (GIFLZWDecompress, GIFLZWCompress), else the library's installed ones.
#pragma once

#include <cstdint>
#include <memory>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIECodecProgress;

// Reads frame GIFImageIndex into the bitmap (unless preview) and the GIF
// fields; frameCount receives the number of image descriptors in the file.
// A transparent frame gets an 8-bit mask (255 opaque, 0 transparent) unless
// noMask; a frame without transparent pixels leaves mask null. Bad data sets
// the abort flag and the progress record's reason; raises nothing for it. A
// load that decodes nothing (no such frame, a frame 0 pixels wide or high) fails.
// screenPixels, when given, receives the most pixels a canvas for the file's
// frames may have: 2048 x 2048 (or the pixel limit, when lower) on the
// header's word, more only as far as the LZW data of all its frames could
// paint them, at the rate that bounds a frame by its own data.
void ReadGIFStream(TStream& stream, TIEBitmap& bitmap, int32_t& frameCount, TIOParamsVals& params,
                   TIECodecProgress& progress, bool preview, std::unique_ptr<TIEMask>& mask, bool noMask,
                   int64_t* screenPixels = nullptr);

// A GIF's frames read in their order for a caller that composes them, each
// from where the one before ended: composing frame N reads the bytes up to
// it, and, at the first frame, the rest of the file once to count the frames
// and collect their comments. Each Next reads the following frame as
// ReadGIFStream reads frame GIFImageIndex, with the file's frame count and the
// canvas's limit; a frame that fails ends the reading. The stream and the
// parameters must outlive the reader.
class TGIFFrameReader {
public:
  TGIFFrameReader(TStream& stream, TIOParamsVals& params);
  ~TGIFFrameReader();
  TGIFFrameReader(const TGIFFrameReader&) = delete;
  TGIFFrameReader& operator=(const TGIFFrameReader&) = delete;
  void Next(TIEBitmap& bitmap, TIECodecProgress& progress, std::unique_ptr<TIEMask>& mask, int32_t& frameCount,
            int64_t& screenPixels);

private:
  struct TWalk;
  std::unique_ptr<TWalk> walk_;
};

// Writes the bitmap as a one-frame GIF at BitsPerSample bits per pixel, with a
// global table, a graphic control extension and a comment extension: GIF89a,
// or GIF87a without extensions when GIFVersion asks for it and nothing needs
// one. Pixels whose alpha is below 255 take the last palette slot as the
// transparent colour. The picture's colours are kept when they fit beside it
// (one bit more where the slot alone would not leave room) and quantized only
// when there are more; at one bit a picture of two colours keeps them, and
// others become black and white. Values GIF cannot hold abort before anything
// is written.
void WriteGIFStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIECodecProgress& progress);

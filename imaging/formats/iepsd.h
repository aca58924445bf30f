// Adobe Photoshop documents (version 1, "8BPS"), following Adobe's published
// description of the format: the merged image and, when asked, the layers.
//
// The reader decodes bitmap, grayscale, indexed, RGB, CMYK, multichannel,
// duotone and Lab documents of 1, 8 or 16 bits per channel, raw or RLE, and
// brings them to ie24RGB unless NativePixelFormat is set. The layers come
// back as TIEPSDLayer records (imaging/io/iecodectable.h), a user mask as an
// invisible 8-bit mask record after its layer. The writer stores a merged
// bitmap with an optional list of such records, RLE throughout.
#pragma once

#include <vector>

#include "imaging/io/iecodectable.h"

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIECodecProgress;

// True when the 26-byte header at the position has the signature, version 1,
// 1 to 24 channels, 1 to 16 bits per channel and a colour mode of at most 9.
// The position is put back; raises nothing.
bool IsPSDStream(TStream& Stream);

// Bitmap may be null (parameters only); Layers may be null (no layer is
// read). With LoadLayers off the layer section is still read when it holds
// a single layer. Data it cannot accept, a truncated file included, sets the
// abort flag; what was decoded stays. Rows, row counts, layer records and
// channel entries that the bytes left cannot hold are refused before any of
// them is read.
void ReadPSDStream(TStream& Stream, TIEBitmap* Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool LoadLayers, std::vector<TIEPSDLayer>* Layers);

// Bitmap is the merged image; its pixel format gives the document's colour
// mode and depth, and its alpha channel (but for bitmap and indexed
// documents) is written as the channel after the colours, with a negative
// layer count when there are layers. The layers' bitmaps are not changed: they are converted
// and resampled on copies. A missing bitmap, or a pixel format without a
// colour mode (ieNoFormat, ie32f), sets the abort flag and nothing is written.
void WritePSDStream(TStream& Stream, TIOParamsVals& IOParams, TIECodecProgress& Progress, TIEBitmap* Bitmap,
                    const std::vector<TIEPSDLayer>& Layers);

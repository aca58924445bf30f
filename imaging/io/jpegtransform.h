// Lossless JPEG transforms: turning, flipping or cutting a JPEG by moving its
// DCT coefficient blocks (ISO/IEC 10918-1, A.3.3), so that nothing is decoded
// and no quality is lost.
//
// A block can only move whole. The unit of a transform is the iMCU: 8 x 8
// pixels times the largest sampling factors (16 x 16 for 4:2:0), or 8 x 8 for
// a one-component result. An edge unit that the picture covers only in part
// cannot change sides, so the transforms that would move it there drop it
// (trimming):
//
//   horizontal flip, rotate 90   the partial column at the right of the result
//   vertical flip, rotate 270    the partial row at the bottom of the result
//   transverse, rotate 180       both
//   none, transpose, cut         nothing
#pragma once

#include <cstdint>
#include <string>

#include "imaging/io/ieprogress.h"
#include "platform/rtl/types.h"

class TStream;

enum TIEJpegTransform : uint8_t {
  jtNone = 0,       // coefficients copied unchanged
  jtCut = 1,        // keeps the cut rectangle
  jtHorizFlip = 2,
  jtVertFlip = 3,
  jtTranspose = 4,  // across the upper-left to lower-right diagonal
  jtTransverse = 5, // across the upper-right to lower-left diagonal
  jtRotate90 = 6,   // clockwise
  jtRotate180 = 7,
  jtRotate270 = 8,
};

// Which extra markers travel with the picture.
enum : uint8_t {
  jcCopyNone = 0,
  jcCopyComments = 1,
  jcCopyAll = 2,  // comments and every APPn
};

// Transforms the JPEG found at Source's position (or within the 150 bytes
// after it) into Dest at its position. GrayScale keeps the luminance alone
// and is refused unless the source is YCbCr or grayscale. CutRect (inclusive
// corners, used by jtCut only) is clamped to the picture; the result starts
// at the unit holding its left and top edges and grows to whole units, never
// beyond the picture. With UpdateEXIF the result's EXIF block, when it has
// one, is updated where it lies: orientation 1 (except for jtCut), the new
// pixel size and, where it holds one, a new thumbnail no larger than the
// picture; every other byte of it stays (imaging/metadata/ieexifpatch.h).
//
// False, with nothing written to Dest, when no JPEG start is found, the data
// is broken or cut short, the request cannot be met (a cut rectangle outside
// the picture, empty or inverted; a picture that trimming would leave empty;
// grey from CMYK), or the EXIF block cannot be updated. Errors of the JPEG
// library never leave this routine; an exception of the EXIF step's decoding
// of the new picture does, after everything made is released. A caller that
// must tell the user why gives Failure: on False it receives the JPEG
// library's message of the error (or of the warning that meant lost data),
// or a text of the same kind for the failures the library did not report.
bool JpegLosslessTransform(TStream& Source, TStream& Dest, TIEJpegTransform Transform, bool GrayScale,
                           uint8_t CopyMarkers, TRect CutRect, bool UpdateEXIF, std::string* Failure = nullptr);

// The JPEG at Source's position (as above) and what the transform would make
// of it, read from its header alone; the position is restored. False when
// there is no header or the request cannot be met, as the transform would
// fail, except for a picture that trimming would leave empty: that one is
// marked Recode, with its whole turned size.
struct TJpegTransformSizes {
  int32_t Width = 0, Height = 0;        // the source's
  int32_t NewWidth = 0, NewHeight = 0;  // the result's
  bool Recode = false;                  // only JpegRecodedTransform can turn it
};
bool JpegTransformSizes(TStream& Source, TIEJpegTransform Transform, bool GrayScale, const TRect& CutRect,
                        TJpegTransformSizes& Sizes);

// The same turn or flip (not jtCut, not GrayScale) for a picture that the
// lossless transform cannot move by whole units, such as one narrower or
// lower than a unit: its pixels are decoded in its own colour space (no
// colour conversion; the chroma repeated to full resolution), moved, and
// coded anew with the source's own quantisation tables and sampling, which
// averages the chroma back. Nothing is cut off; the picture loses a little
// quality, less than one more saving at its own quality. Markers and the
// EXIF block as above; False, with Failure, as above.
bool JpegRecodedTransform(TStream& Source, TStream& Dest, TIEJpegTransform Transform, uint8_t CopyMarkers,
                          bool UpdateEXIF, std::string* Failure = nullptr);

// The same, reporting failure through *Progress.Aborting (the only field
// used; a record without one aborts to a flag of its own).
void JpegTransformStream(TStream& Source, TStream& Dest, TIEProgressRecord& Progress, TIEJpegTransform Transform,
                         bool ForceGrayscale, uint8_t CopyMarkers, const TRect& CropRect, bool UpdateExif,
                         std::string* Failure = nullptr);

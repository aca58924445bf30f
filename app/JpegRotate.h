// Lossless rotation of a JPEG file in place: the DCT blocks are moved, never
// decoded, and the file is rewritten where it lies (so it keeps its inode,
// links, owner, permissions and birth time).
//
// The EXIF block follows the turned picture: orientation 1, the new pixel
// size and a new thumbnail, so that a program that honours the orientation
// does not turn the picture a second time. A picture whose width or height is
// no multiple of the JPEG's block unit (8 or 16 pixels) loses the partial
// blocks at the edge that moves: they cannot be turned without decoding.
//
// A .jpg may carry further pictures behind its first one, listed in the MP
// index of its APP2 "MPF" segment (previews, gain maps). They are turned the
// same way and stay behind the first in their order, and the MP entries are
// rewritten to their new sizes and places.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/io/jpegtransform.h"
#include "platform/rtl/exceptions.h"

DX_EXCEPTION(EInvalidArgument, EArgumentException);

// Whether a name is a JPEG file's: ".jpg" or ".jpeg", in any letter case.
bool IsJpegFileName(const std::string& fileName);

// Turns one JPEG file (IsJpegFileName; other files are left alone) by
// angle degrees clockwise: 90 or -270, 180 or -180, 270 or -90, or -1 for
// what its EXIF orientation asks (GetExifAutoRotation). The file is written
// only once the whole new file stands in memory; a write that fails puts the
// old bytes back. Raises EInvalidArgument for any other angle, EFOpenError
// for a file that cannot be read and for a read-only file or folder,
// EIEJpegException with the codec's message for a damaged picture,
// EMPOFormatException for an MP index whose pictures cannot be kept, and
// EWriteError for a failed write; the file is unchanged after every one.
void RotateJpegFileLossless(const std::string& fileName, int32_t angle);

// The whole new file in memory: the first picture turned with its EXIF
// refreshed, then the further pictures of its MP index, turned, in entry
// order. Raises EIEJpegException or EMPOFormatException as above.
std::string RotatedJpegFile(const std::string& original, TIEJpegTransform code);

// The transform that rights the picture by its EXIF orientation: jtRotate90
// for orientation 6, jtRotate270 for 8, otherwise (none, 3 included) jtNone.
TIEJpegTransform GetExifAutoRotation(const std::string& fileName);

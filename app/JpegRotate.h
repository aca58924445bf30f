// Lossless rotation of a JPEG file in place: the DCT blocks are moved, never
// decoded, and the turned file replaces the old one (ReplaceFileContents), so
// that a crash or a full disk leaves the old file whole; it keeps the old
// one's extended attributes, access list, permissions, times and, where the
// process may, owner.
//
// The EXIF block follows the turned picture: orientation 1, the new pixel
// size and, where it has one, a new thumbnail, so that a program that honours
// the orientation does not turn the picture a second time; every other tag
// stays as it was, and a file without EXIF gets none. A picture whose width
// or height is no multiple of the JPEG's block unit (8 or 16 pixels) loses
// the partial blocks at its right or bottom edge: they cannot be turned
// without decoding. One that has no whole unit along an axis the turn
// mirrors would lose everything that way: it is decoded and coded anew
// instead, whole, at a small cost in quality. The caller is asked before
// either happens.
//
// A .jpg may carry further pictures behind its first one, listed in the MP
// index of its APP2 "MPF" segment (previews, gain maps). They are turned the
// same way and stay behind the first in their order, and the MP entries are
// rewritten to their new sizes and places.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/io/jpegtransform.h"
#include "platform/rtl/exceptions.h"

DX_EXCEPTION(EInvalidArgument, EArgumentException);
// A file that is not what the user was shown: changed since, or never shown.
DX_EXCEPTION(ENotAsShown, EWriteError);

struct TFileVersion;

// Whether a name is a JPEG file's: ".jpg" or ".jpeg", in any letter case.
bool IsJpegFileName(const std::string& fileName);

// What a turn would cost, as the picture stands now: pixel rows cut off at
// the bottom and columns at the right of the first picture, or its coding
// anew (a picture narrower or lower than one block unit, which loses no
// pixels but a little quality), and whether a further picture of the MP
// index loses something too.
struct TTurnLoss {
  int32_t Rows = 0, Columns = 0;
  bool Recoded = false;
  bool Further = false;
  bool Any() const { return Rows > 0 || Columns > 0 || Recoded || Further; }
};
// Asked before a turn that loses pixels; false keeps the file as it is.
using TConfirmTurnLoss = std::function<bool(const TTurnLoss&)>;

// Turns one JPEG file (IsJpegFileName; other files are left alone) by
// angle degrees clockwise: 90 or -270, 180 or -180, 270 or -90, or -1 for
// what its EXIF orientation asks (GetExifAutoRotation). With shown, only a
// file that is still that version is turned, so that confirm and the turn
// both see what the user was shown. When the turn would cut pixels off,
// confirm is asked first (without one the turn goes on). The file is
// replaced only once the whole new file stands in memory. What turns killed
// halfway left is settled first (ClearReplaceLeftovers), in the file's
// folder too: a name a killed turn left free has its picture back, and that
// is turned. True when the file was turned.
// Raises EInvalidArgument for any other angle, EFOpenError for a file that
// cannot be read and for a read-only file or folder, ENotAsShown for
// a file that is not the version shown (or changed while it was read),
// EIEJpegException with the codec's message for a damaged picture,
// EMPOFormatException for an MP index whose pictures cannot be kept, and
// EWriteError for a failed write, for another turn of the user's that was
// not done after a second, for an owner or attribute the turned file
// cannot be given, and for a file that another program (or another turn)
// replaced or changed after it was read, which stays as that program left
// it (the picture as it was kept beside it under KeptBeforeTurningName
// where another file took its name); the file is unchanged after every one.
bool RotateJpegFileLossless(const std::string& fileName, int32_t angle, const TConfirmTurnLoss& confirm = {},
                            const TFileVersion* shown = nullptr);

// The visible name beside a picture under which a turn keeps the picture
// as it was, where another program's file took its name: number 1 gives
// "IMG_0001 (before turning).jpg", 2 on "IMG_0001 (before turning) 2.jpg",
// in the user's language.
std::string KeptBeforeTurningName(const std::string& name, int32_t number);

// What turning the whole file by code would cut off, from the pictures'
// headers; nothing for a picture whose header cannot be read (the turn
// itself reports that).
TTurnLoss JpegTurnLoss(const std::string& original, TIEJpegTransform code);

// The whole new file in memory: the first picture turned, then the further
// pictures of its MP index, turned, in entry order; each picture's EXIF block
// brought up to date. Raises EIEJpegException or EMPOFormatException as above.
std::string RotatedJpegFile(const std::string& original, TIEJpegTransform code);

// The transform that rights the picture by its EXIF orientation: jtRotate90
// for orientation 6, jtRotate270 for 8, otherwise (none, 3 included) jtNone.
TIEJpegTransform GetExifAutoRotation(const std::string& fileName);

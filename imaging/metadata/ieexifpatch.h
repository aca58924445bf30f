// Updating the EXIF block of a JPEG where it lies, for a picture whose pixels
// moved (a lossless turn): only the values that describe the new picture are
// written over, and every other byte of the block stays as it was, so that
// tags, IFDs and maker notes that no reader here knows survive with their
// offsets. Re-serialising the block through the TIFF writer would keep only
// what the parameter record holds.
//
//   FF E1 len "Exif" 00 00 | TIFF header | IFD 0 ... Exif IFD ... | IFD 1 | thumbnail
//                          ^ every offset counts from here
//
// A new thumbnail takes the old one's place when that ended the block or when
// it fits there; otherwise it goes behind everything else. The segment never
// grows past what one APP1 segment can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct TIEExifThumbnail {
  std::string Jpeg;  // empty: none could be made
  uint32_t Width = 0, Height = 0;
};

struct TIEExifPatch {
  // The orientation of IFD 0 (and of IFD 1 when the thumbnail is made again),
  // where the block has one; 0 leaves it.
  uint16_t Orientation = 0;
  // The picture's pixel size, written where the block states one: the Exif
  // IFD's PixelXDimension and PixelYDimension, IFD 0's ImageWidth and
  // ImageLength. 0 leaves them.
  uint32_t Width = 0, Height = 0;
  // Asked only when IFD 1 holds a JPEG thumbnail: the new one, in at most
  // room bytes. When unset, the thumbnail stays.
  std::function<TIEExifThumbnail(size_t room)> Thumbnail;
};

// Updates the first EXIF APP1 segment among the header segments of the JPEG
// in jpeg. True when it did, and when there is no EXIF block (nothing is
// made up). False, with jpeg as it was and the reason in why, when the block
// cannot be read where a value must be written, or the new thumbnail is
// missing or does not fit.
bool IEPatchJpegExif(std::string& jpeg, const TIEExifPatch& patch, std::string& why);

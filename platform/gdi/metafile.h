// Windows metafiles, plain (WMF, with or without the placeable header) and
// enhanced (EMF), read from bytes and played onto a device context.
//
// The player keeps the metafile's own mapping (window and viewport origins
// and extents, the mapping mode, for EMF the world transform) and hands the
// device context device coordinates, so it works on any DC whatever its own
// mode. A record it does not play is skipped and counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace win {

class Metafile {
public:
  // False, leaving the object empty, when the bytes are no metafile this
  // reader knows: a wrong signature or a header that does not fit. Records
  // are checked when played.
  bool Load(const uint8_t* data, size_t size);
  void Clear();
  bool Empty() const { return bytes_.empty(); }
  bool Enhanced() const { return enhanced_; }
  // The picture's size in pixels at 96 dots per inch.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // Plays every record, the picture's frame stretched onto r. Returns the
  // number of records that were not played (unknown, malformed or naming
  // objects that do not exist). The DC's state is as before afterwards.
  uint32_t Play(HDC dc, const RECT& r) const;

private:
  std::vector<uint8_t> bytes_;
  bool enhanced_ = false;
  bool placeable_ = false;
  int32_t width_ = 0, height_ = 0;
  RECT frame_{};          // WMF: placeable bounds in logical units; EMF: picture frame in 0.01 mm
  int32_t unitsPerInch_ = 0;
  int32_t refPixels_[2] = {0, 0};   // EMF reference device size in pixels
  int32_t refMillimeters_[2] = {0, 0};
  uint32_t objectCount_ = 0;
  size_t firstRecord_ = 0;
};

// The largest side the player draws to and the largest object table it
// keeps; a metafile asking for more is refused record by record.
constexpr uint32_t kMetafileMaxObjects = 65535;

}  // namespace win

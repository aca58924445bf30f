// What the PSD reader and writer share: the header, the colour modes and the
// image resources they know.
#pragma once

#include <cstdint>

namespace iepsd {

constexpr int32_t kHeaderSize = 26;
// The thumbnail resource's fields before its JPEG stream.
constexpr int32_t kThumbnailHeader = 28;

enum TPSDMode : uint16_t {
  pmBitmap = 0,
  pmGray = 1,
  pmIndexed = 2,
  pmRGB = 3,
  pmCMYK = 4,
  pmMultichannel = 7,
  pmDuotone = 8,
  pmLab = 9,
};

enum TPSDResource : uint16_t {
  kResResolution = 1005,
  kResIPTC = 1028,
  kResThumbnail = 1036,
  kResICC = 1039,
  kResTransparentIndex = 1047,
  kResXMP = 1060,
};

struct TPSDHeader {
  uint16_t Version = 1;
  uint16_t Channels = 0;
  uint32_t Height = 0;
  uint32_t Width = 0;
  uint16_t Depth = 0;
  uint16_t Mode = 0;
};

}  // namespace iepsd

// The soft-shadow settings a vector object carries; drawing them belongs to
// the object renderer. A plain value: copying it copies the settings.
#pragma once

#include <cstdint>

struct TIEVSoftShadow {
  uint8_t Enabled = 0;
  double Radius = 0;
  int32_t OffsetX = 0, OffsetY = 0;  // bitmap pixels
  int32_t Intensity = 0;             // 0..100
  uint8_t ShadowColor[3] = {0, 0, 0};  // blue, green, red

  bool operator==(const TIEVSoftShadow&) const = default;
};

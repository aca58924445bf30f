// CIE L*a*b* pixels to sRGB bytes by the library's definition, evaluated here
// in extended precision, step by step, as the truth that its conversions are
// checked against: L byte (0..255 for L* 0..100), a* and b* signed, D65,
// sRGB primaries and companding, bytes rounded to nearest (ties to even).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace labformula {

// The linear R, G, B of L* (0..100), a* and b*.
inline void LinearOfLab(long double lstar, long double astar, long double bstar, long double rgb[3]) {
  const long double fy = (lstar + 16) / 116, fx = fy + astar / 500, fz = fy - bstar / 200;
  const auto inverse = [](long double f) {
    const long double f3 = f * f * f;
    return f3 > 0.008856L ? f3 : (f - 0.13793103448L) / 7.787L;
  };
  const long double x = inverse(fx) * 0.95047L, y = inverse(fy), z = inverse(fz) * 1.08883L;
  rgb[0] = 3.2406L * x - 1.5372L * y - 0.4986L * z;
  rgb[1] = -0.9689L * x + 1.8758L * y + 0.0415L * z;
  rgb[2] = 0.0557L * x - 0.204L * y + 1.057L * z;
}

// The linear R, G, B of a Lab pixel.
inline void Linear(int l, int a, int b, long double rgb[3]) { LinearOfLab(l * 0.39215686275L, a, b, rgb); }

// The byte of one linear value: companded, times 255, rounded and clamped.
inline uint8_t Byte(long double c) {
  const long double v = c <= 0.0031308L ? 12.92L * c : 1.055L * std::pow(c, 1 / 2.4L) - 0.055L;
  return uint8_t(std::clamp<long double>(std::nearbyint(v * 255), 0, 255));
}

inline void Rgb(uint8_t l, int8_t a, int8_t b, uint8_t rgb[3]) {
  long double c[3];
  Linear(l, a, b, c);
  for (int i = 0; i < 3; ++i) rgb[i] = Byte(c[i]);
}

// A pixel of 16-bit samples at their full values: L* = l x 100 / 65535,
// a* = a / 256, b* = b / 256.
inline void Rgb16(uint16_t l, int16_t a, int16_t b, uint8_t rgb[3]) {
  long double c[3];
  LinearOfLab(l * 100.0L / 65535, a / 256.0L, b / 256.0L, c);
  for (int i = 0; i < 3; ++i) rgb[i] = Byte(c[i]);
}

}  // namespace labformula

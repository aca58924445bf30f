// The stereo operations as the viewer defines them, for tests that check the
// back buffer: d is the pixel already there (the left picture), s the layer's
// (the right picture), row the back buffer's row. Any other operation copies s.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stereotest {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline int Clamp255(long double v) { return int(std::clamp<long double>(std::nearbyintl(v), 0, 255)); }

inline Rgb Combine(int op, Rgb s, Rgb d, int32_t row) {
  auto gray = [](Rgb p) { return (p.r * 21 + p.g * 71 + p.b * 8) / 100; };
  switch (op) {
    case 38: return {gray(d), gray(s), gray(s)};
    case 39: return {d.r, s.g, s.b};
    case 40: {
      const long double Dr = d.r, Dg = d.g, Db = d.b, Sr = s.r, Sg = s.g, Sb = s.b;
      return {Clamp255(0.4561L * Dr + 0.500484L * Dg + 0.176381L * Db - 0.0434706L * Sr - 0.0879388L * Sg -
                       0.00155529L * Sb),
              Clamp255(-0.0400822L * Dr - 0.0378246L * Dg - 0.0157589L * Db + 0.378476L * Sr + 0.73364L * Sg -
                       0.0184503L * Sb),
              Clamp255(-0.0152161L * Dr - 0.0205971L * Dg - 0.00546856L * Db - 0.0721527L * Sr - 0.112961L * Sg +
                       1.2264L * Sb)};
    }
    case 41: return row % 2 == 0 ? s : d;
    case 42: return row % 2 != 0 ? s : d;
    case 43: return {d.r, s.g, 0};
    default: return s;
  }
}

}  // namespace stereotest

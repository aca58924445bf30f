// CIE L*a*b* pixels (the ieCIELab format) to and from blue-green-red, with the
// sRGB primaries and the D65 white point. The conversions are defined in
// extended precision; Lab to blue-green-red gives exactly those values from
// small tables in double precision, and whole rows go through its row routine
// (eight pixels at a time at the AVX-512 vector level of ieblendvector.h), as
// do rows of 16-bit samples.
#pragma once

#include <cstdint>

#include "imaging/core/iebitmap.h"

// One ieCIELab pixel: L* scaled to 0..255 for 0..100, a* and b* as signed bytes.
struct TCIELab {
  uint8_t l = 0;
  int8_t a = 0;
  int8_t b = 0;
  friend constexpr bool operator==(const TCIELab&, const TCIELab&) = default;
};
static_assert(sizeof(TCIELab) == 3);

// color: 0x00RRGGBB, an ie24RGB pixel read as a little-endian integer. Each
// channel is truncated and kept as its low 8 bits, so white gives (254, 0, 0).
void IEColorToCIELab(TCIELab& lab, uint32_t color);
// Rounded to nearest (ties to even) and clamped to 0..255.
void IECIELabToRGB(TRGB& rgb, const TCIELab& lab);
// count pixels of bytes L, a, b, each converted as IECIELabToRGB does; lab may
// be the bytes of rgb itself.
void IECIELabRowToRGB(const uint8_t* lab, TRGB* rgb, int32_t count);
// count pixels of three 16-bit samples in the machine's byte order, at any
// alignment: L* as 0..65535 for 0..100, a* and b* signed in 1/256 units (a
// 16-bit TIFF page's). Each is converted from its full values by the same
// formula, rounded and clamped as IECIELabToRGB rounds; lab and rgb must not
// overlap.
void IECIELab16RowToRGB(const uint8_t* lab, TRGB* rgb, int32_t count);

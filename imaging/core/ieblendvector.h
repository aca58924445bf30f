// Vector forms of the stereo operations of IEBlendRow. Each gives byte for
// byte what the per-pixel code gives; where a vector sum could round to the
// other side of a half than the exact one, the pixel is taken by the exact
// code instead. The processor's support is looked up once; without it the
// functions answer false and the caller keeps its own loop.
#pragma once

#include <cstdint>

#include "imaging/core/ieglobals.h"

// The Dubois matrix: rows red', green', blue'; columns Dr, Dg, Db, Sr, Sg, Sb.
inline constexpr long double IEDuboisMatrix[3][6] = {
    {0.4561L, 0.500484L, 0.176381L, -0.0434706L, -0.0879388L, -0.00155529L},
    {-0.0400822L, -0.0378246L, -0.0157589L, 0.378476L, 0.73364L, -0.0184503L},
    {-0.0152161L, -0.0205971L, -0.00546856L, -0.0721527L, -0.112961L, 1.2264L},
};

// The exact Dubois pixel: the destination pixel replaced by the matrix
// applied to (destination, layer), each sum rounded half to even as the
// extended-precision sum is, then clamped.
void IEDuboisPixelExact(const uint8_t* layer, uint8_t* dest);

// The instruction sets the kernels come in, wider last. Every level gives
// the same bytes.
enum TIEBlendVectorLevel : uint8_t {
  ievlPlain = 0,   // the callers' own loops
  ievlAvx2 = 1,    // AVX2 with FMA
  ievlAvx512 = 2,  // AVX-512 F, BW, DQ, VL, VBMI and VNNI besides (the Dubois kernel and the Lab rows of
                   // ielab.h; the others stay at AVX2)
};
// The widest level this processor runs.
TIEBlendVectorLevel IEBlendVectorSupported();
// The level in use: the widest supported unless lowered here (to compare the
// kernels, or on processors that slow their clock down for wide vectors);
// a level above the supported one gives the supported one.
TIEBlendVectorLevel IEBlendVectorLevel();
void IESetBlendVectorLevel(TIEBlendVectorLevel level);

// The operations over count pixels. Each handles the whole row and answers
// true, or answers false and touches nothing.
bool IEBlendDuboisRowVector(const uint8_t* layer, uint8_t* dest, int32_t count);
bool IEBlendGrayRowVector(const uint8_t* layer, uint8_t* dest, int32_t count, const TIELuminanceWeights& w);
// mode 0: green and blue from the layer (colour anaglyph); mode 1: green from
// the layer and blue cleared (red/green anaglyph).
bool IEBlendChannelsRowVector(const uint8_t* layer, uint8_t* dest, int32_t count, int mode);

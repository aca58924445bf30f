// Integer arithmetic the platform's callers expect in one place.
#pragma once

#include <cstdint>

// a * b / c over a 64-bit product, rounded to the nearest integer with halves
// away from zero. -1 when c is 0 or the quotient does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The framework's random sequence: one process-wide 32-bit seed, advanced as
// seed * 134775813 + 1 on every call. Main thread only.
extern uint32_t RandSeed;
// 0 .. n - 1: the upper 32 bits of seed * n after advancing the seed (0 for
// n <= 0, which still advances it).
int32_t Random(int32_t n);

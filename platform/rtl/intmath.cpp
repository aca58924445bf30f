/*
 * Does multiply-and-divide through a 64-bit product, and keeps the seed that each random number
 * advances.
 */
#include "platform/rtl/intmath.h"

#include <limits>

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = int64_t(a) * int64_t(b);
  int64_t quotient = product / c;
  const int64_t rest = product % c;
  // |rest| * 2 fits: |rest| < |c| <= 2^31.
  const int64_t absRest = rest < 0 ? -rest : rest;
  const int64_t absDivisor = c < 0 ? -int64_t(c) : int64_t(c);
  // Division cut the quotient toward zero, so a rest of half the divisor or more moves it one
  // further out: 7 * 1 / 2 goes from 3 to 4.
  if (2 * absRest >= absDivisor) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
  if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min()) return -1;
  return int32_t(quotient);
}

uint32_t RandSeed = 0;

int32_t Random(int32_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  if (n <= 0) return 0;
  return int32_t((uint64_t(RandSeed) * uint64_t(n)) >> 32);
}

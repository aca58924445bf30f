/*
 * Checks integer scaling and the pseudo-random generator against results worked out a second way.
 * MulDiv is compared with long double arithmetic, and Random with its recurrence written out in
 * 64-bit integers. The generator's state is the global RandSeed, which these tests overwrite and
 * do not put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/rtl/intmath.h"

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  const int32_t cases[][3] = {
      {1, 100, 3},   {2, 100, 3},   {1, 1, 2},     {-1, 1, 2},   {1, -1, 2},   {-1, -1, 2},       {3, 1, 2},
      {-3, 1, 2},    {5, 7, -3},    {-5, 7, -3},   {7, 1, 4},    {-7, 1, 4},   {0, 123, 7},       {10, 60, 4},
      {INT32_MAX, 2, 2}, {INT32_MIN, 1, 1}, {100000, 100000, 7}, {INT32_MAX, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : cases) {
    // Exact in double: the products stay below 2^62 and the quotients well inside 2^53.
    const long double exact = (long double)c[0] * c[1] / c[2];
    EXPECT_EQ(MulDiv(c[0], c[1], c[2]), int32_t(std::round(exact))) << c[0] << " * " << c[1] << " / " << c[2];
  }
}

TEST(MulDiv, ZeroDivisorAndOverflowAnswerMinusOne) {
  EXPECT_EQ(MulDiv(5, 7, 0), -1);
  EXPECT_EQ(MulDiv(0, 0, 0), -1);
  EXPECT_EQ(MulDiv(INT32_MAX, 4, 2), -1);
  // Negating INT32_MIN gives 2^31, one more than an int32_t holds.
  EXPECT_EQ(MulDiv(INT32_MIN, -1, 1), -1);
}

TEST(Random, FollowsTheFrameworkSequenceFromSeedZero) {
  RandSeed = 0;
  uint64_t seed = 0;
  const int32_t ranges[] = {1, 2, 100, 640, 1000000, INT32_MAX, 7, 0, 3};
  for (int round = 0; round < 4; ++round)
    for (int32_t n : ranges) {
      seed = (seed * 134775813 + 1) % 4294967296ull;
      // The seed is taken as a fraction of 2^32 and scaled to the range, which keeps the result
      // below n. A range of 0 answers 0 but still advances the seed.
      const int32_t want = n == 0 ? 0 : int32_t((seed * uint64_t(n)) / 4294967296ull);
      ASSERT_EQ(Random(n), want) << "n " << n << " round " << round;
      ASSERT_EQ(RandSeed, uint32_t(seed));
      ASSERT_GE(want, 0);
      ASSERT_LT(want, std::max(n, 1));
    }
}

TEST(Random, SavingAndRestoringTheSeedRepeatsTheSequence) {
  RandSeed = 0xDEADBEEF;
  const int32_t a = Random(1000), b = Random(1000);
  RandSeed = 0xDEADBEEF;
  EXPECT_EQ(Random(1000), a);
  EXPECT_EQ(Random(1000), b);
}

}  // namespace

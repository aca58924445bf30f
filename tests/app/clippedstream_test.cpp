/*
 * Checks that a clipped stream presents a byte range of another stream as a stream of its own,
 * with positions counted from the range's start. Each test fills a string stream with computed
 * bytes, lays windows over it and compares seeks and reads with the matching slice of those bytes.
 * Window and source share the source's position, so the tests check or disturb that too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/DUtil.h"
#include "platform/classes/streams.h"

namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is 1,
  // so a read 256 bytes off shows.
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 256) & 0xFF);
  return s;
}

}  // namespace

TEST(ClippedStream, SeeksAreClampedToTheWindowAndMoveTheSource) {
  TStringStream source(Pattern(5000));
  source.SetPosition(4321);
  TClippedStream w(source, 1000, 200);
  EXPECT_EQ(source.Position(), 4321) << "making the window moved its source";
  struct Row {
    int64_t offset;
    TSeekOrigin origin;
    // Row order matters: soCurrent rows start where the row before ended, so 25 after 50 gives 75,
    // and INT64_MAX is added to 200, where a plain sum would overflow.
    int64_t expected;
  } rows[] = {{0, soEnd, 200},           {-10, soEnd, 190},     {500, soBeginning, 200},
              {-5, soBeginning, 0},      {50, soBeginning, 50}, {25, soCurrent, 75},
              {-100, soCurrent, 0},      {10, soEnd, 200},      {INT64_MAX, soCurrent, 200},
              {INT64_MIN, soCurrent, 0}, {INT64_MIN, soEnd, 0}, {INT64_MAX, soBeginning, 200}};
  for (const Row& r : rows) {
    EXPECT_EQ(w.Seek(r.offset, r.origin), r.expected) << r.offset << " from " << int(r.origin);
    EXPECT_EQ(source.Position(), 1000 + r.expected) << r.offset << " from " << int(r.origin);
  }
  EXPECT_EQ(w.Size(), 200);
}

TEST(ClippedStream, ReadsStopAtTheWindowsEnd) {
  const std::string bytes = Pattern(5000);
  TStringStream source(bytes);
  TClippedStream w(source, 1000, 200);
  char buf[64];
  w.Seek(190, soBeginning);
  ASSERT_EQ(w.Read(buf, 50), 10);
  EXPECT_EQ(std::string(buf, 10), bytes.substr(1190, 10));
  EXPECT_EQ(w.Read(buf, 50), 0);
  EXPECT_EQ(w.Read(buf, -1), 0);
  EXPECT_EQ(w.Write("x", 1), 0);

  w.Seek(0, soBeginning);
  std::string all;
  // 37 does not divide 200: five full reads give 185 bytes, the sixth 15, the next 0.
  int32_t n;
  while ((n = w.Read(buf, 37)) > 0) all.append(buf, size_t(n));
  EXPECT_EQ(all, bytes.substr(1000, 200));
  EXPECT_EQ(source.Position(), 1200);

  // Whoever else moves the source, the window still reads its own bytes.
  w.Seek(195, soBeginning);
  source.SetPosition(4000);
  ASSERT_EQ(w.Read(buf, 50), 5);
  EXPECT_EQ(std::string(buf, 5), bytes.substr(1195, 5));
}

TEST(ClippedStream, EmptyWindowsAndShortSources) {
  const std::string bytes = Pattern(100);
  TStringStream source(bytes);
  char buf[16];
  TClippedStream empty(source, 40, 0);
  EXPECT_EQ(empty.Seek(0, soBeginning), 0);
  EXPECT_EQ(empty.Seek(5, soCurrent), 0);
  EXPECT_EQ(empty.Read(buf, 16), 0);
  EXPECT_EQ(empty.Size(), 0);
  // A window reaching past its source gives what the source has.
  TClippedStream tail(source, 90, 50);
  tail.Seek(0, soBeginning);
  // Only bytes 90 to 99 exist, fewer than the 16 asked for or the window's 50.
  ASSERT_EQ(tail.Read(buf, 16), 10);
  EXPECT_EQ(std::string(buf, 10), bytes.substr(90));
  // A size that would run past the largest offset ends there.
  TClippedStream huge(source, 10, INT64_MAX);
  EXPECT_EQ(huge.Size(), INT64_MAX - 10);
  huge.Seek(0, soBeginning);
  ASSERT_EQ(huge.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), bytes.substr(10, 4));
}

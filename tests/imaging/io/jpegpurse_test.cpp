// The purse that pays for the charged scans of a picture made of several
// JPEG streams: each file byte is credited once, however many streams read
// it and however their ranges overlap; the work is paid from the one sum;
// each stream keeps its own free scans.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/io/jpegwork.h"

namespace {

struct Range {
  int64_t from, to;
  int64_t fresh;  // bytes this credit adds
};

// Ranges credited in turn: what each adds and what the purse then holds.
TEST(JpegPurse, EachByteIsCreditedOnce) {
  const struct {
    const char* name;
    std::vector<Range> credits;
    int64_t credited;
  } cases[] = {
      {"one range", {{100, 200, 100}}, 100},
      {"the same range again", {{100, 200, 100}, {100, 200, 0}}, 100},
      {"inside one credited", {{100, 200, 100}, {120, 180, 0}}, 100},
      {"overlapping its end", {{100, 200, 100}, {150, 260, 60}}, 160},
      {"overlapping its start", {{100, 200, 100}, {40, 130, 60}}, 160},
      {"touching", {{100, 200, 100}, {200, 250, 50}, {50, 100, 50}}, 200},
      {"apart, then one over both and the gap", {{100, 200, 100}, {300, 400, 100}, {150, 350, 100}}, 300},
      {"over several, past both ends", {{10, 20, 10}, {30, 40, 10}, {50, 60, 10}, {0, 100, 70}}, 100},
      {"empty and reversed", {{100, 100, 0}, {200, 150, 0}}, 0},
      {"a range over a huge file", {{0, int64_t(1) << 40, int64_t(1) << 40}, {5, 6, 0}}, int64_t(1) << 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJpegPurse purse;
    for (const Range& r : c.credits) EXPECT_EQ(purse.Credit(r.from, r.to), r.fresh) << r.from << ".." << r.to;
    EXPECT_EQ(purse.Credited(), c.credited);
  }
}

// Whether a range meets bytes credited before: what tells a block over bytes
// an earlier block named.
TEST(JpegPurse, TellsWhetherARangeMeetsCreditedBytes) {
  TJpegPurse purse;
  purse.Credit(100, 200);
  purse.Credit(300, 400);
  const struct {
    int64_t from, to;
    bool meets;
  } cases[] = {
      {100, 200, true},  {150, 160, true}, {199, 250, true},  {50, 101, true},   {0, 1000, true},   {250, 350, true},
      {200, 300, false}, {0, 100, false},  {400, 500, false}, {150, 150, false}, {160, 150, false},
  };
  for (const auto& c : cases) EXPECT_EQ(purse.Overlaps(c.from, c.to), c.meets) << c.from << ".." << c.to;
}

// The work charged so far is paid from every byte credited so far, at the
// watch's rate, to the last picosecond.
TEST(JpegPurse, PaysUpToItsCreditedBytes) {
  TJpegPurse purse;
  purse.Credit(0, 10);
  EXPECT_TRUE(purse.Pay(6 * kJpegPicosecondsPerByte));
  EXPECT_TRUE(purse.Pay(4 * kJpegPicosecondsPerByte));
  EXPECT_FALSE(purse.Pay(1));
  // Bytes credited later pay for what was owed.
  purse.Credit(5, 12);
  EXPECT_TRUE(purse.Pay(kJpegPicosecondsPerByte - 1));
  EXPECT_EQ(purse.Spent(), 11 * kJpegPicosecondsPerByte);
}

// A scan of nothing but an end-of-band run over one component, as the
// ledger weighs it: the nth of its stream, its header ending bytesRead in.
TJpegScan EobScan(int32_t number, int64_t bytesRead) {
  TJpegScan s;
  s.Number = number;
  s.Progressive = true;
  s.Components = 1;
  s.Ss = s.Se = 63;
  s.Blocks = 4;
  s.BytesRead = bytesRead;
  return s;
}

// Two streams of a picture, each with a DC scan and then scans that code
// coefficient 63 once (keeping the progression) and again (breaking it):
// each keeps its own free scans whatever it shares, and its charged work is
// paid by the bytes of the file it read, those another stream read before
// it counting nothing. The second stream's bytes lie at `second` in the
// file, the first's at 0..length.
TEST(JpegPurse, StreamsKeepTheirFreeScansAndShareTheBytesThatPay) {
  const int64_t length = 1000;
  const int64_t work = JpegScanWork(EobScan(3, 0));
  // Scans 3.. each charged once the first pays for its length.
  const int32_t affordable = int32_t(length * kJpegPicosecondsPerByte / work);
  ASSERT_GT(affordable, 4);
  const struct {
    const char* name;
    int64_t second;         // where the second stream's bytes start in the file
    int32_t secondCharged;  // charged scans the second can make before its refusal
  } cases[] = {
      {"the same bytes", 0, 0},
      {"half of them", length / 2, -1},
      {"apart", 5 * length, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJpegPurse purse;
    // Each stream: DC, then AC 63 (free), then AC 63 again, charged, till refused.
    auto run = [&](int64_t fileAt) {
      TJpegWorkLedger ledger;
      ledger.Purse = &purse;
      ledger.Place.Add(0, length, fileAt);
      TJpegScan dc = EobScan(1, 20);
      dc.Ss = dc.Se = 0;
      EXPECT_TRUE(JpegChargeScan(ledger, dc));
      EXPECT_TRUE(JpegChargeScan(ledger, EobScan(2, 30)));  // free: the first coding of 63
      int32_t charged = 0;
      while (charged < 10 * affordable && JpegChargeScan(ledger, EobScan(3 + charged, length))) ++charged;
      return charged;
    };
    const int32_t first = run(0);
    EXPECT_EQ(first, affordable);
    const int32_t second = run(c.second);
    // The second is credited with the bytes the first did not read.
    const int64_t fresh = std::min(c.second, length);
    const int64_t left = (length + fresh) * kJpegPicosecondsPerByte - int64_t(first + 1) * work;
    EXPECT_EQ(second, std::max<int64_t>(left, 0) / work);
    if (c.secondCharged >= 0) {
      EXPECT_EQ(second, c.secondCharged);
    }
  }
}

// A stream over bytes an earlier stream of the picture named has free only
// the scans of libjpeg's own progressive script for its frame's components
// (six for grey, fourteen for three components, eighteen for four, six a
// component past four), Huffman or arithmetic coded. A stream of bytes of its
// own keeps 100.
TEST(JpegPurse, AStreamOverNamedBytesHasOnlyTheScriptsFreeScans) {
  const struct {
    const char* name;
    bool namedBefore, arithmetic;
    int32_t components;
    int32_t freeScans;  // the scans before the first charged one
  } cases[] = {
      {"grey, bytes of its own", false, false, 1, kJpegFreeScans},
      {"grey, bytes named before", true, false, 1, 6},
      {"colour", true, false, 3, 14},
      {"CMYK", true, false, 4, 18},
      {"five components", true, false, 5, 30},
      {"arithmetic, bytes of its own", false, true, 3, kJpegFreeScans},
      {"arithmetic, bytes named before", true, true, 3, 14},
      {"arithmetic grey, bytes named before", true, true, 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJpegPurse purse;
    TJpegWorkLedger ledger;
    ledger.Purse = &purse;
    ledger.Place.Add(0, int64_t(1) << 40, 0);
    ledger.Place.NamedBefore = c.namedBefore;
    // Scans that each code one coefficient of the first component, every
    // one in turn down to its second bit, then each refined: all keep the
    // progression.
    int32_t free = 0;
    for (int32_t n = 1; n <= kJpegFreeScans + 1; ++n) {
      TJpegScan scan = EobScan(n, 0);
      scan.FrameComponents = c.components;
      scan.Arithmetic = c.arithmetic;
      scan.Ss = scan.Se = (n - 1) % 64;
      const bool refined = n > 64;
      scan.Ah = refined ? 1 : 0;
      scan.Al = refined ? 0 : 1;
      const int64_t before = ledger.Spent;
      // No bytes credited: a charged scan is refused.
      const bool paid = JpegChargeScan(ledger, scan);
      if (ledger.Spent != before) {
        EXPECT_FALSE(paid);
        break;
      }
      ++free;
    }
    EXPECT_EQ(free, c.freeScans);
  }
}

// A stream's place in pieces (the old-style strip's interchange data, lead
// and own bytes): its bytes credit the file where each piece lies, the
// bytes of no piece nothing.
TEST(JpegPurse, AStreamInPiecesCreditsEachWhereItLies) {
  TJpegPurse purse;
  purse.Credit(5000, 5100);  // the lead, read by an earlier strip
  TJpegWorkLedger ledger;
  ledger.Purse = &purse;
  ledger.Origin = 10;                             // the stream's first 10 bytes come before its start of image
  ASSERT_TRUE(ledger.Place.Add(0, 300, 1000));    // interchange data
  ASSERT_TRUE(ledger.Place.Add(300, 100, 5000));  // the lead
  ASSERT_TRUE(ledger.Place.Add(400, 200, 9000));  // the strip
  EXPECT_FALSE(ledger.Place.Add(600, 1, 0));
  TJpegScan scan = EobScan(kJpegFreeScans + 1, 700);  // past the free ones; read past the last piece
  JpegChargeScan(ledger, scan);
  EXPECT_EQ(purse.Credited(), 100 + 290 + 200);
  EXPECT_EQ(ledger.Fresh, 290 + 200);
  EXPECT_EQ(ledger.Shared, 100);
}

}  // namespace

/*
 * Checks the ASCII85 and the two PackBits encoders and the line writer against hand-worked bytes,
 * Python's encoder and a decoder written here. The helpers size a buffer by the encoder's own
 * bound function, encode into it and cut it to the returned length, so the tests compare whole
 * results. The two PackBits forms differ: the first replicates a pair at the start and ends with
 * the byte 128, while the TIFF form replicates from four equal bytes on and writes no end mark.
 */
#include "imaging/io/ieencoders.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/streamtestutil.h"

namespace {

// Takes at most four bytes, since out holds the five characters of a full group. The encoder moves
// src and dst along, and both must agree with the counts: all input used, and as many characters
// written as returned.
std::string Group(const std::vector<uint8_t>& bytes) {
  char out[5];
  const uint8_t* src = bytes.data();
  char* dst = out;
  const int32_t n = IEASCII85Group(src, int32_t(bytes.size()), dst);
  EXPECT_EQ(dst - out, n);
  EXPECT_EQ(src - bytes.data(), int64_t(bytes.size()));
  return std::string(out, size_t(n));
}

// The optional counter receives the number of data characters, without line breaks and the
// trailer.
std::string Encode85(const std::string& data, int32_t* counter = nullptr) {
  std::string out(size_t(IEASCII85EncodeBound(int32_t(data.size()))), '\0');
  const auto* src = reinterpret_cast<const uint8_t*>(data.data());
  char* dst = out.data();
  int32_t count = 0;
  const int32_t n = IEASCII85Encode(src, int32_t(data.size()), dst, count);
  EXPECT_EQ(dst - out.data(), n);
  if (counter) *counter = count;
  return out.substr(0, size_t(n));
}

std::vector<uint8_t> PackBits(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(size_t(IEPackBitsEncodeBound(int32_t(in.size()))));
  out.resize(size_t(IEPackBitsEncode(in.data(), int32_t(in.size()), out.data())));
  return out;
}

// Decoding by the RunLengthDecode rules: 0..127 literal of n+1 bytes, 129..255
// the next byte 257-n times, 128 the end.
std::vector<uint8_t> UnpackBits(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < in.size();) {
    const uint8_t n = in[i++];
    // Here i already points past the length byte, so at the end mark it must equal the input size.
    if (n == 128) {
      EXPECT_EQ(i, in.size()) << "end-of-data byte before the end";
      break;
    }
    if (n < 128) {
      out.insert(out.end(), in.begin() + long(i), in.begin() + long(i + n + 1u));
      i += n + 1u;
    } else {
      // For example 0xFD is 253 and repeats the next byte 257 - 253 = 4 times; 255 gives the
      // shortest run, 2, and 129 the longest, 128.
      out.insert(out.end(), size_t(257 - n), in[i++]);
    }
  }
  return out;
}

}  // namespace

// A group of n bytes gives n + 1 characters, each a base-85 digit plus 33; only four zero bytes
// shrink to "z". 0x4D616E20 has the digits 24, 73, 80, 78 and 61, which are "9jqo^".
TEST(ASCII85, Groups) {
  EXPECT_EQ(Group({0, 0, 0, 0}), "z");
  EXPECT_EQ(Group({0}), "!!");
  EXPECT_EQ(Group({0x4D, 0x61, 0x6E, 0x20}), "9jqo^");
  EXPECT_EQ(Group({0xFF, 0xFF, 0xFF, 0xFF}), "s8W-!");
  EXPECT_EQ(Group({}), "!");
  EXPECT_EQ(Group({0, 0, 0}), "!!!!");  // a short group of zeros is not "z"
}

TEST(ASCII85, LinesAndTrailer) {
  std::string data(60, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i + 1);
  int32_t counter = 0;
  const std::string out = Encode85(data, &counter);
  // Sixty bytes without a zero group are 15 groups of 5, so 75 characters. That is past 74, so a
  // break follows even though no data is left: 75 + 2 + 4 for the trailer is 81.
  EXPECT_EQ(out.size(), 81u);
  EXPECT_EQ(counter, 75);
  EXPECT_EQ(out.substr(75), "\r\n~>\r\n");
  EXPECT_EQ(Encode85(""), "!~>\r\n");
}

TEST(ASCII85, MatchesPythonsEncoder) {
  std::string data = imgtest::Pattern(1003);
  // Offset 100 is a multiple of four, so the zeros fill two whole groups and become two "z";
  // one-character groups also shift where the lines break.
  data.replace(100, 8, std::string(8, '\0'));  // two all-zero groups
  int32_t counter = 0;
  std::string ours = Encode85(data, &counter);
  ASSERT_EQ(ours.substr(ours.size() - 4), "~>\r\n");
  ours.resize(ours.size() - 4);
  // Breaks come only after a group took the line past 74 characters, so a line holds 75..79.
  size_t start = 0;
  std::string joined;
  for (size_t p; (p = ours.find("\r\n", start)) != std::string::npos; start = p + 2) {
    EXPECT_GT(p - start, 74u);
    EXPECT_LE(p - start, 79u);
    joined += ours.substr(start, p - start);
  }
  // Python's output has neither breaks nor trailer, so the pieces are joined first. The last piece
  // has no break after it and is added here.
  joined += ours.substr(start);
  EXPECT_EQ(int32_t(joined.size()), counter);
  const std::string expected =
      imgtest::RunPython("import base64\ndef run(data, arg): return base64.a85encode(data)\n", data);
  EXPECT_EQ(joined, expected);
}

// In the second case the pair 0x43 comes after other bytes and stays in literals, split between
// two of them. The 200 equal bytes become runs of 128 (0x81) and 72 (0xB9).
TEST(PackBits, DocumentedLayouts) {
  const struct {
    std::vector<uint8_t> in, out;
  } cases[] = {
      {{0x41, 0x41, 0x41, 0x41, 0x42}, {0xFD, 0x41, 0x00, 0x42, 0x80}},
      {{0x41, 0x42, 0x43, 0x43, 0x44}, {0x02, 0x41, 0x42, 0x43, 0x01, 0x43, 0x44, 0x80}},
      {std::vector<uint8_t>(200, 0x78), {0x81, 0x78, 0xB9, 0x78, 0x80}},
      {{}, {0x80}},
      {{0x07}, {0x00, 0x07, 0x80}},
      {{0x07, 0x07}, {0xFF, 0x07, 0x80}},
  };
  for (const auto& c : cases) EXPECT_EQ(PackBits(c.in), c.out);
}

TEST(PackBits, LongLiteralsSplitAt128AndEverythingDecodesBack) {
  // Neighbours differ by 3, also where the byte wraps, so there are no runs. The 300 bytes split
  // into 128, 128 and 44, each behind a length byte, which puts those at 0, 129 and 258.
  std::vector<uint8_t> rising(300);
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = uint8_t(i * 3);
  const std::vector<uint8_t> out = PackBits(rising);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[129], 127);
  EXPECT_EQ(out[258], 300 - 256 - 1);
  EXPECT_EQ(UnpackBits(out), rising);
  // The fixed seed makes every run use the same inputs, and x carries over to choose the next
  // length. The values come from the top bits because the low bits of such a generator repeat
  // quickly.
  uint32_t x = 7;
  for (int round = 0; round < 50; ++round) {
    std::vector<uint8_t> in(size_t(x % 700));
    for (uint8_t& b : in) {
      x = x * 1664525u + 1013904223u;
      b = uint8_t((x >> 29) & 3);  // few values: runs and literals mixed
    }
    const std::vector<uint8_t> packed = PackBits(in);
    EXPECT_LE(int64_t(packed.size()), IEPackBitsEncodeBound(int32_t(in.size())));
    EXPECT_EQ(UnpackBits(packed), in);
  }
}

// The text comes in as UTF-8 and goes out with one byte per character: C3 A9 becomes E9. An empty
// line still writes its CR and LF.
TEST(StreamWriteLine, CodePageTextAndCRLF) {
  TMemoryStream s;
  IEStreamWriteLine(s, "%!PS-Adobe-3.0");
  IEStreamWriteLine(s, "(\xC3\xA9t\xC3\xA9) show");
  IEStreamWriteLine(s, "");
  EXPECT_EQ(std::string(static_cast<const char*>(s.Memory()), size_t(s.Size())),
            "%!PS-Adobe-3.0\r\n(\xE9t\xE9) show\r\n\r\n");
}

namespace {

std::vector<uint8_t> TIFFPackBits(const std::vector<uint8_t>& in) {
  // The 16 spare bytes keep out[n] inside the buffer even when the output fills the whole bound.
  std::vector<uint8_t> out(size_t(IETIFFPackBitsEncodeBound(int32_t(in.size()))) + 16, 0xEE);
  const int32_t n = IETIFFPackBitsEncode(in.data(), int32_t(in.size()), out.data());
  EXPECT_LE(n, IETIFFPackBitsEncodeBound(int32_t(in.size())));
  EXPECT_EQ(out[size_t(n)], 0xEE);  // nothing past what it says it wrote
  out.resize(size_t(n));
  return out;
}

}  // namespace

TEST(TIFFPackBits, OnlyRunsOfFourOrMoreReplicate) {
  const struct {
    std::vector<uint8_t> in, out;
  } cases[] = {
      {{}, {}},
      {{5}, {0, 5}},
      {{5, 5, 5}, {2, 5, 5, 5}},                       // a run of three stays a literal
      {{5, 5, 5, 5}, {0xFD, 5}},                       // four replicate
      {{1, 2, 2, 2, 2, 3}, {0, 1, 0xFD, 2, 0, 3}},     // the literal is flushed before the run
      {{1, 2, 2, 2, 3, 3}, {5, 1, 2, 2, 2, 3, 3}},     // short runs join the literal
      {std::vector<uint8_t>(130, 9), {0x81, 9, 1, 9, 9}},     // 128, then the last two as a literal
      {std::vector<uint8_t>(131, 9), {0x81, 9, 2, 9, 9, 9}},  // 128, then a run of three: literal
      {std::vector<uint8_t>(132, 9), {0x81, 9, 0xFD, 9}},
  };
  for (const auto& c : cases) EXPECT_EQ(TIFFPackBits(c.in), c.out) << c.in.size();
}

// The first split falls inside a run: 128 is 42 * 3 + 2, so the third 42 opens the next literal.
// Three length bytes are the whole overhead.
TEST(TIFFPackBits, LiteralsSplitAt128EvenThroughShortRuns) {
  std::vector<uint8_t> in;
  for (int i = 0; i < 100; ++i) in.insert(in.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});  // 300 bytes, runs of 3
  const std::vector<uint8_t> out = TIFFPackBits(in);
  ASSERT_EQ(out.size(), 300u + 3u);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[129], 127);
  EXPECT_EQ(out[258], 300 - 256 - 1);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.begin() + 129), std::vector<uint8_t>(in.begin(), in.begin() + 128));
}

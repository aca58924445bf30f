// PNM reading and writing against netpbm and Pillow, the scaling of samples
// by the maximum evaluated here, comments both ways, and headers that lie.
#include "imaging/formats/pxmfilt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

using pixeltest::Bytes;

// The bytes are copied by the string's length, so a zero byte inside a binary sample, such as the
// char(0) that begins a P5 row below, is kept and does not end the file.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Read {
  TIEBitmap bitmap;
  TIOParamsVals params;
  pixeltest::Outcome outcome;
};

// The native flag has to be in params before the reader runs, since it decides the bitmap's
// format. The lambda fills the heap-allocated result by reference, so the picture and the
// parameters stay where they are when the pointer is handed to the test.
std::unique_ptr<Read> ReadPXM(const Bytes& bytes, bool native = false, bool preview = false) {
  auto r = std::make_unique<Read>();
  r->params.NativePixelFormat = native;
  r->outcome = pixeltest::RunReader(
      bytes, [&](TStream& s, TIECodecProgress& p) { ReadPXMStream(s, r->bitmap, r->params, p, preview); });
  return r;
}

// The abort flag lives here because progress holds only a pointer to it, and it must last as long
// as the write. A failed write shows in aborted and in the returned bytes, so a test that expects
// a refusal passes the pointer.
Bytes Write(TIEBitmap& b, TIOParamsVals& params, bool* aborted = nullptr) {
  TMemoryStream s;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WritePXMStream(s, b, params, progress);
  if (aborted) *aborted = aborting;
  return pixeltest::BytesOf(s);
}

// One channel is enough for a grey picture, whose red, green and blue are equal.
uint8_t Grey(const std::unique_ptr<Read>& r, int32_t x, int32_t y) { return r->bitmap.GetPixel24(x, y).g; }

// Pillow's scaling of a sample: v / m x scale to the nearest, halves to even
// (the quotient of two exact doubles, so a half is met exactly).
int64_t PillowScaled(int64_t v, int64_t m, int64_t scale) {
  // A sample above the maximum is first cut to it, so the result stays within scale. With a
  // maximum of 10 and a scale of 255, sample 1 gives 25.5 and becomes 26, while sample 3 gives
  // 76.5 and becomes 76: both halves go to the even neighbour, where plain rounding up would give
  // 77.
  return int64_t(std::nearbyint(double(std::min(v, m)) * double(scale) / double(m)));
}

bool HaveNetpbm() { return testsupport::HaveTool("pnmtopng") && testsupport::HaveTool("pgmramp"); }

// Netpbm's output of a shell pipeline, as bytes.
Bytes Netpbm(const std::string& command) {
  int status = 0;
  const std::string out = testsupport::RunCommand(command + " 2>/dev/null", &status);
  // A failed command yields no bytes whatever it printed, so callers must check for an empty
  // result before they read from it.
  return status == 0 ? Bytes(out.begin(), out.end()) : Bytes{};
}

// ---- scaling by the maximum ----

TEST(PXMRead, TextAndBinarySamplesScaleByTheMaximum) {
  struct Case {
    const char* name;
    std::string file;
    int64_t maximum;
    std::vector<int64_t> samples;  // as stored
    // False for a maximum of 255, where the stored byte is already the result and is expected
    // unchanged.
    bool scaled;                   // as Pillow scales to 255, or as stored
  } const cases[] = {
      {"P2 max 2", "P2 3 1 2\n0 1 2\n", 2, {0, 1, 2}, true},
      {"P2 max 65535", "P2 3 1 65535\n0 32768 65535\n", 65535, {0, 32768, 65535}, true},
      {"P3 max 7", "P3 1 1 7\n1 3 7\n", 7, {1, 3, 7}, true},
      {"P5 max 100", std::string("P5 3 1 100\n") + char(0) + char(50) + char(100), 100, {0, 50, 100}, true},
      {"P5 max 255", std::string("P5 2 1 255\n") + char(7) + char(200), 255, {7, 200}, false},
      {"P5 max 10, halves to even",
       std::string("P5 4 1 10\n") + char(1) + char(3) + char(5) + char(7),
       10,
       {1, 3, 5, 7},
       true},
      {"P6 max 100", std::string("P6 1 1 100\n") + char(10) + char(50) + char(90), 100, {10, 50, 90}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ReadPXM(Text(c.file));
    ASSERT_FALSE(r->outcome.aborted);
    // The digit after the P tells the layout: 3 and 6 are colour, as text and as binary. The
    // samples of a colour case are then the red, green and blue of one pixel, while those of a
    // grey case are successive columns.
    const bool colour = c.file[1] == '3' || c.file[1] == '6';
    for (size_t i = 0; i < c.samples.size(); ++i) {
      // With a maximum of 65535, sample 32768 gives 127.502 and so 128; with a maximum of 7,
      // sample 3 gives 109.29 and so 109.
      const auto want = uint8_t(c.scaled ? PillowScaled(c.samples[i], c.maximum, 255) : c.samples[i]);
      const TRGB px = colour ? r->bitmap.GetPixel24(0, 0) : r->bitmap.GetPixel24(int32_t(i), 0);
      EXPECT_EQ(colour ? (i == 0 ? px.r : i == 1 ? px.g : px.b) : px.g, want) << i;
    }
  }
}

TEST(PXMRead, SixteenBitSamplesNativeOrReduced) {
  // P5 max 1023: 0, 512, 1023; P6 max 1000: one pixel 1000, 500, 1.
  const std::string p5 = std::string("P5 3 1 1023\n") + '\0' + '\0' + char(2) + '\0' + char(3) + char(0xFF);
  // A maximum above 255 makes a sample two bytes, high byte first: 03 E8 is 1000, 01 F4 is 500 and
  // 00 01 is 1. The zero bytes are appended one by one, because a literal handed over as a C
  // string would end at the first of them.
  const std::string p6 = std::string("P6 1 1 1000\n") + char(0x03) + char(0xE8) + char(0x01) + char(0xF4) + '\0' + char(1);
  auto reduced = ReadPXM(Text(p5));
  // The parameters report the depth of the file, 16 bits, even though the bitmap read without the
  // native flag holds 8-bit values.
  EXPECT_EQ(reduced->params.BitsPerSample, 16);
  EXPECT_EQ(Grey(reduced, 1, 0), uint8_t(PillowScaled(512, 1023, 255)));
  auto native = ReadPXM(Text(p5), true);
  ASSERT_EQ(native->bitmap.GetPixelFormat(), ie16g);
  // The native value is scaled from the stored sample, not widened from the 8-bit result: 512 of
  // 1023 gives 32799.53 and so 32800, whereas widening 128 would give 32896.
  EXPECT_EQ(native->bitmap.GetPixelWord(1, 0), uint16_t(PillowScaled(512, 1023, 65535)));
  EXPECT_EQ(native->bitmap.GetPixelWord(2, 0), 65535);

  auto colour = ReadPXM(Text(p6));
  // TRGB lists blue first, so the file's red 1000, green 500, blue 1 appears reversed: blue 0.255
  // becomes 0, green 127.5 becomes 128 and red is 255.
  EXPECT_EQ(colour->bitmap.GetPixel24(0, 0),
            (TRGB{uint8_t(PillowScaled(1, 1000, 255)), uint8_t(PillowScaled(500, 1000, 255)), 255}));
  auto colour48 = ReadPXM(Text(p6), true);
  ASSERT_EQ(colour48->bitmap.GetPixelFormat(), ieRGB48);
  // TRGB48 lists red first, the opposite of TRGB. Green 500 gives 32767.5, which goes to the even
  // 32768, and blue 1 gives 65.535 and so 66.
  EXPECT_EQ(colour48->bitmap.GetPixel48(0, 0),
            (TRGB48{65535, uint16_t(PillowScaled(500, 1000, 65535)), uint16_t(PillowScaled(1, 1000, 65535))}));
}

TEST(PXMRead, BitmapsTextAndBinary) {
  // Blanks and line breaks between the digits change nothing.
  const Bytes packed = Text("P1\n5 2\n10010\n01101\n");
  const Bytes spread = Text("P1 5 2 1 0\n0 1 0 0\t1 1\r\n0 1");
  // Bits are taken from the high end and a row starts on a new byte: 0x90 is 10010 and three bits
  // of padding, 0x68 is 01101 and three more.
  const Bytes binary = Text(std::string("P4 5 2\n") + char(0x90) + char(0x68));
  for (const Bytes& b : {packed, spread, binary}) {
    auto r = ReadPXM(b);
    ASSERT_FALSE(r->outcome.aborted);
    ASSERT_EQ(r->bitmap.GetPixelFormat(), ie1g);
    // The string is built back in the file's own digits, where 1 is black, so a pixel of value
    // zero is written as 1.
    std::string got;
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 5; ++x) got += pixeltest::PixelOf(r->bitmap, x, y).g ? '0' : '1';
    EXPECT_EQ(got, "1001001101");
  }
}

TEST(PXMRead, CommentsAndTokens) {
  // The comments stand before the width, on a line of their own and between width and height. The
  // second ends at a lone carriage return, so the 3 after it must be read as the width and not as
  // comment text.
  auto r = ReadPXM(Text("P2 # first line  \n#\tsecond\r3 # between\n1 255\n1 2 3\n"));
  ASSERT_FALSE(r->outcome.aborted);
  ASSERT_TRUE(r->params.PXMComments);
  ASSERT_EQ(r->params.PXMComments->Count(), 3);
  EXPECT_EQ(r->params.PXMComments->Strings(0), "first line");
  EXPECT_EQ(r->params.PXMComments->Strings(1), "second");
  EXPECT_EQ(r->params.PXMComments->Strings(2), "between");
  // The last sample lands in column 2 with its own value, which shows that no comment was taken
  // for a number or swallowed one.
  EXPECT_EQ(Grey(r, 2, 0), 3);

  // Read directly, a comment comes back as a token that starts with the hash mark, without the
  // blanks around its text. Commas part tokens as blanks do, and a run of them makes no empty
  // token.
  TBytesStream s(Text("  ab1,,# c \n"));
  std::string token;
  ReadPXMToken(s, token);
  EXPECT_EQ(token, "ab1");
  ReadPXMToken(s, token);
  EXPECT_EQ(token, "#c");
  // The same string is passed again, so the empty result at the end of the stream shows that the
  // previous token is cleared and not left behind.
  ReadPXMToken(s, token);
  EXPECT_EQ(token, "");
}

TEST(PXMRead, BadHeadersAbortAndNothingGrowsWithoutBound) {
  struct Case {
    const char* name;
    // The cases mark the edges of a valid header: sizes must be positive and present, and the
    // maximum must lie between 1 and 65535. The huge width has twenty digits, more than a 64-bit
    // integer holds, so the number must be refused and not wrapped into a small one.
    std::string file;
  } const cases[] = {
      {"width 0", "P2 0 3 255\n"},
      {"missing height", "P5 4"},
      {"huge width", "P5 99999999999999999999 2 255\n"},
      {"no number", "P6 x 2 255\n"},
      {"maximum 0", "P5 1 1 0\n\x01"},
      {"maximum 65536", "P5 1 1 65536\n\x01\x01"},
      {"unknown magic", "P7 1 1 255\n\x01"},
      {"comment never ends", "P5 1 1 #" + std::string(100000, 'c')},
      {"token never ends", "P5 " + std::string(100000, '7')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ReadPXM(Text(c.file));
    EXPECT_TRUE(r->outcome.aborted);
    // A bad header is reported through the abort flag; an exception leaving the reader would also
    // be a failure.
    EXPECT_FALSE(r->outcome.threw);
    // The list may be absent or empty, since most of these headers hold no comment. Where the
    // endless comment was kept, its text must have been cut to 1,024 characters or fewer.
    if (r->params.PXMComments && r->params.PXMComments->Count() > 0)
      EXPECT_LE(r->params.PXMComments->Strings(0).size(), 1024u);
  }
  // A sample above the maximum counts as the maximum; short data leaves rows as they were.
  auto over = ReadPXM(Text("P2 3 1 10\n5 20 10\n"));
  EXPECT_FALSE(over->outcome.aborted);
  // Sample 20 with a maximum of 10 is taken as 10, which is full white.
  EXPECT_EQ(Grey(over, 1, 0), 255);
  // Two rows of two bytes are promised and three bytes follow. The first row is complete and is
  // stored; the second has one byte of its two, so even that byte stays out of the bitmap and the
  // row remains zero.
  auto cut = ReadPXM(Text("P5 2 2 255\n\x09\x09\x09"));
  EXPECT_EQ(Grey(cut, 0, 0), 9);
  EXPECT_EQ(Grey(cut, 0, 1), 0);
}

TEST(PXMRead, AbortFromTheProgressEventStopsAfterTheRow) {
  const Bytes file = Text(std::string("P5 1 4 255\n") + char(10) + char(20) + char(30) + char(40));
  TIEBitmap b;
  TIOParamsVals params;
  std::vector<int32_t> reported;
  // The reader is called directly here because ReadPXM gives no access to the progress event.
  const auto o = pixeltest::RunReader(file, [&](TStream& s, TIECodecProgress& p) {
    p.OnProgress = [&](TObject*, int32_t percent) {
      reported.push_back(percent);
      // The second event comes after row 1 of the four is stored, at 50 percent. Setting the flag
      // there must keep row 1, with its 20, and leave row 2 at zero, with no further event
      // reported.
      if (reported.size() == 2) *p.Aborting = true;
    };
    ReadPXMStream(s, b, params, p, false);
  });
  EXPECT_TRUE(o.aborted);
  EXPECT_EQ(reported, (std::vector<int32_t>{25, 50}));
  EXPECT_EQ(b.GetPixel24(0, 1).g, 20);
  EXPECT_EQ(b.GetPixel24(0, 2).g, 0);
}

TEST(PXMRead, PreviewAndContentTest) {
  // The file ends after its header, so a reader that went on to the pixels would find none. A
  // preview fills the parameters, leaves the bitmap empty and does not count as aborted.
  auto r = ReadPXM(Text("P6 # c\n7 3 255\n"), false, true);
  EXPECT_FALSE(r->outcome.aborted);
  EXPECT_TRUE(r->bitmap.IsEmpty());
  EXPECT_EQ(r->params.Width, 7);
  EXPECT_EQ(r->params.SamplesPerPixel, 3);
  struct Case {
    std::string text;
    bool is;
  } const cases[] = {{"P4 # x\n3 2\n", true}, {"P3 0 2 255", false}, {"P8 1 1", false}, {"BM 1 1", false}, {"P2 5", false}};
  // The content test needs a known magic and two positive sizes, with comments skipped on the way.
  // It asks for no pixels: the P4 case ends after its sizes and is still accepted.
  for (const Case& c : cases) {
    TBytesStream s(Text(c.text));
    EXPECT_EQ(IsPXMStream(s), c.is) << c.text;
    // The test must put the stream back where it was, so that the caller can hand it on to a
    // reader.
    EXPECT_EQ(s.Position(), 0);
  }
}

// Binary grey and colour of every size of sample against Pillow's reading of
// the same bytes: 8-bit results as Pillow's L and RGB, native 16-bit grey as
// its I. Pillow has no 16-bit colour: native colour follows its rule.
TEST(PXMRead, BinarySamplesScaleAsPillowReadsThem) {
  if (!pixeltest::HavePillow()) GTEST_SKIP() << "Pillow is not installed";
  struct Case {
    std::string file;
    int64_t maximum;
    bool colour;
    std::vector<int64_t> samples;
  };
  std::vector<Case> cases;
  // The maxima lie on both sides of 256, where a stored sample grows from one byte to two.
  for (const int64_t m : {1, 10, 100, 255, 300, 1000, 65535})
    for (const bool colour : {false, true}) {
      // These are the ends of the range, their neighbours and both integers around the middle. For
      // a maximum of 1 several coincide, which does no harm.
      std::vector<int64_t> samples = {0, 1, m / 3, m / 2, (m + 1) / 2, m - 1, m};
      // Twelve more samples are spread evenly from 0 to the maximum, which k = 11 reaches exactly.
      for (int64_t k = 0; k < 12; ++k) samples.push_back(k * m / 11);
      // Colour needs whole pixels: the 19 samples are cut to 18, making 6 pixels, while grey keeps
      // 19 pixels of one sample.
      if (colour) samples.resize(samples.size() / 3 * 3);
      const int64_t pixels = int64_t(samples.size()) / (colour ? 3 : 1);
      std::string file =
          std::string(colour ? "P6" : "P5") + " " + std::to_string(pixels) + " 1 " + std::to_string(m) + "\n";
      for (const int64_t v : samples) {
        // The high byte goes first, and only where the maximum needs two bytes; the header's pixel
        // count would otherwise disagree with the data.
        if (m >= 256) file += char(v >> 8);
        file += char(v);
      }
      cases.push_back({file, m, colour, samples});
    }
  std::vector<imgtest::PythonJob> jobs;
  for (const Case& c : cases) jobs.push_back({c.file, ""});
  // The script flattens Pillow's pixels into one line of numbers, wrapping a grey value in a tuple
  // so that both kinds go through the same loop. The answers come back in the order of the jobs.
  const auto pil = imgtest::RunPythonEach(R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    return " ".join(str(v) for p in im.getdata() for v in (p if isinstance(p, tuple) else (p,)))
)PY",
                                          jobs, "/usr/bin/python3");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.file.substr(0, c.file.find('\n')));
    std::istringstream theirs(pil[i]);
    const bool wide = c.maximum >= 256;
    auto narrow = ReadPXM(Text(c.file));
    auto native = ReadPXM(Text(c.file), true);
    ASSERT_FALSE(narrow->outcome.aborted);
    ASSERT_FALSE(native->outcome.aborted);
    for (size_t s = 0; s < c.samples.size(); ++s) {
      const int32_t x = int32_t(c.colour ? s / 3 : s);
      const TRGB px = narrow->bitmap.GetPixel24(x, 0);
      const int64_t ours = c.colour ? (s % 3 == 0 ? px.r : s % 3 == 1 ? px.g : px.b) : px.g;
      int64_t word = -1;
      if (wide) {
        // Only a colour bitmap is asked for 48-bit pixels; native grey is read as single words.
        const TRGB48 p48 = c.colour ? native->bitmap.GetPixel48(x, 0) : TRGB48{};
        word = c.colour ? (s % 3 == 0 ? p48.r : s % 3 == 1 ? p48.g : p48.b) : native->bitmap.GetPixelWord(x, 0);
      }
      const int64_t v = c.samples[s];
      // If Pillow's text runs out, the failed read leaves -1, which matches no sample. One number
      // must be taken for each sample, whichever branch follows, or the two lists fall out of
      // step.
      int64_t pillow = -1;
      theirs >> pillow;
      // For wide grey Pillow's number is the 16-bit value, so it judges the native reading and the
      // formula judges the 8-bit one. For wide colour the roles are swapped.
      if (wide && !c.colour) {
        EXPECT_EQ(word, pillow) << "sample " << v;
        EXPECT_EQ(ours, PillowScaled(v, c.maximum, 255)) << "sample " << v;
      } else {
        EXPECT_EQ(ours, pillow) << "sample " << v;
        if (wide) EXPECT_EQ(word, PillowScaled(v, c.maximum, 65535)) << "sample " << v;
      }
    }
  }
}

// ---- against netpbm ----

// netpbm's own plain-text dump of each file gives the samples; Pillow's
// scaling to 255 is applied here.
TEST(PXMRead, NetpbmFilesMatchNetpbmsPlainDump) {
  if (!HaveNetpbm()) GTEST_SKIP() << "netpbm is not installed";
  const char* const commands[] = {
      "pgmramp -lr 17 3",                                                // P5 255
      "pgmramp -diagonal 9 4 | pnmdepth 1000",                           // P5 1000
      "pgmramp -lr 6 2 | pnmdepth 100",                                  // P5 100
      "pgmramp -lr 6 2 | pnmdepth 7 | pamtopnm -plain",                  // P2 7
      "ppmrainbow -width 11 -height 3 red blue green | pamtopnm -plain", // P3 255
      "ppmrainbow -width 13 -height 2 red yellow | pnmdepth 65535",      // P6 65535
      "ppmrainbow -width 5 -height 2 red blue | pnmdepth 100",           // P6 100
      "pgmramp -lr 9 2 | pamditherbw | pamtopnm",                        // P4
      "pgmramp -lr 9 2 | pamditherbw | pamtopnm -plain",                 // P1
  };
  testsupport::TempDir dir;
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    const Bytes file = Netpbm(command);
    // A failed command gives no bytes, and the second byte is read below to tell the kind of file.
    ASSERT_GT(file.size(), 2u);
    // Dithering is random: the dump must be of this very file.
    testsupport::WriteFileBytes(dir / "f.pnm", std::string(file.begin(), file.end()));
    const Bytes dump = Netpbm("pamtopnm -plain " + testsupport::ShellQuote((dir / "f.pnm").string()));
    std::istringstream in(std::string(dump.begin(), dump.end()));
    std::string magic;
    // The maximum stays 1 for a P1 dump, whose header has none; reading one there would swallow
    // pixel digits.
    int64_t w = 0, h = 0, m = 1;
    in >> magic >> w >> h;
    if (magic != "P1") in >> m;
    // The kind comes from the file under test and the magic from its plain dump: a P4 file is
    // dumped as P1, P5 as P2 and P6 as P3.
    const char kind = char(file[1]);
    auto r = ReadPXM(file);
    ASSERT_FALSE(r->outcome.aborted);
    ASSERT_EQ(r->bitmap.GetWidth(), w);
    ASSERT_EQ(r->bitmap.GetHeight(), h);
    const auto expect = [&](int64_t v) -> int64_t {
      switch (kind) {
        // A set bit is black, the reverse of a grey sample, where the larger value is the lighter.
        case '1': case '4': return v ? 0 : 255;
        default: return PillowScaled(v, m, 255);
      }
    };
    const int32_t samples = magic == "P3" ? 3 : 1;
    int32_t bad = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const TRGB px = pixeltest::PixelOf(r->bitmap, x, y);
        const uint8_t got[3] = {px.r, px.g, px.b};
        for (int32_t k = 0; k < samples; ++k) {
          int64_t v = 0;
          // Reading a char skips line breaks and takes a single digit, where reading an integer
          // would take a whole run such as 0110 as one number.
          if (magic == "P1") {  // digits without blanks between them
            char digit = 0;
            in >> digit;
            v = digit - '0';
          } else {
            in >> v;
          }
          // Mismatches are counted to the end, but only the first three are printed, so that a
          // wrong scale does not flood the output.
          if (got[k] != expect(v) && bad++ < 3) ADD_FAILURE() << x << "," << y << ": " << int(got[k]) << " for " << v;
        }
      }
    EXPECT_EQ(bad, 0);
  }
}

// ---- writing ----

TEST(PXMWrite, HeaderTextExactly) {
  TIEBitmap b;
  b.Allocate(640, 480, ie24RGB);
  TIOParamsVals params;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  Bytes out = Write(b, params);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 15), "P6 640 480 255\n");
  // Three bytes a pixel follow the 15 of the header, 921,615 in total.
  EXPECT_EQ(out.size(), 15u + 640 * 480 * 3);
  params.PXMComments = std::make_unique<TStringList>();
  params.PXMComments->Add("hello");
  out = Write(b, params);
  // A comment runs to its line break, so it stands on a line of its own and the sizes follow on
  // the next. The magic keeps its trailing blank in this form.
  const std::string header = "P6 \n# hello\n640 480 255\n";
  EXPECT_EQ(std::string(out.begin(), out.begin() + std::ptrdiff_t(header.size())), header);
}

TEST(PXMWrite, CasesByFormatAndParameters) {
  TIEBitmap colour;
  colour.Allocate(2, 1, ie24RGB);
  // TRGB lists blue first, so this pixel must appear in a P6 file as 10, 20, 30.
  colour.SetPixel24(0, 0, TRGB{30, 20, 10});  // red 10
  colour.SetPixel24(1, 0, TRGB{255, 255, 255});
  TIEBitmap blackWhite;
  blackWhite.Assign(&colour);
  blackWhite.SetPixel24(0, 0, TRGB{0, 0, 0});
  struct Case {
    const char* name;
    TIEPixelFormat format;
    int32_t bps, spp;
    std::string header;
    // The 16-bit rows repeat the byte, 10 becoming 0A 0A, which is 10 x 257. Grey weighs 21, 71
    // and 8 hundredths and cuts the fraction: 1870 / 100 gives 18. In the P4 row 0xBF is 10111111:
    // black as 1, white as 0 and six padding bits of 1.
    Bytes rows;
    TIEBitmap* source = nullptr;  // the colour picture when null
  } const cases[] = {
      {"8-bit colour", ie24RGB, 8, 3, "P6 2 1 255\n", {10, 20, 30, 255, 255, 255}},
      {"16-bit colour from 24 bits", ie24RGB, 16, 3, "P6 2 1 65535\n",
       {0x0A, 0x0A, 0x14, 0x14, 0x1E, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"grey", ie24RGB, 8, 1, "P5 2 1 255\n", {uint8_t((21 * 10 + 71 * 20 + 8 * 30) / 100), 255}},
      // A bitmap would make the colour black: a pixmap keeps both.
      {"1 bit of a colour and white", ie24RGB, 1, 1, "P6 2 1 255\n", {10, 20, 30, 255, 255, 255}},
      // Black is bit 1; the padding bits are inverted too.
      {"1 bit of black and white from 24 bits", ie24RGB, 1, 1, "P4 2 1\n", {0xBF}, &blackWhite},
      {"grey from ieRGB48: through 24 bits", ieRGB48, 8, 1, "P5 2 1 255\n",
       {uint8_t((21 * 10 + 71 * 20 + 8 * 30) / 100), 255}},
      {"ieRGB48 in stored order", ieRGB48, 16, 3, "P6 2 1 65535\n",
       {0x0A, 0x0A, 0x14, 0x14, 0x1E, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    b.Assign(c.source ? c.source : &colour);
    b.SetPixelFormat(c.format);
    TIOParamsVals params;
    params.BitsPerSample = c.bps;
    params.SamplesPerPixel = c.spp;
    const Bytes out = Write(b, params);
    ASSERT_GE(out.size(), c.header.size());
    EXPECT_EQ(std::string(out.begin(), out.begin() + std::ptrdiff_t(c.header.size())), c.header);
    // The comparison runs to the end of the output, so surplus bytes after the rows fail as well
    // as wrong ones.
    EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(c.header.size()), out.end()), c.rows);
    EXPECT_EQ(b.GetPixelFormat(), c.format);  // the caller's bitmap is untouched
  }
  // Nothing to write from: the abort flag.
  TIEBitmap grey;
  // An 8-bit grey bitmap asked for 16-bit grey is refused before the header, so the stream stays
  // empty.
  grey.Allocate(2, 2, ie8g);
  TIOParamsVals params;
  params.BitsPerSample = 16;
  params.SamplesPerPixel = 1;
  bool aborted = false;
  EXPECT_TRUE(Write(grey, params, &aborted).empty());
  EXPECT_TRUE(aborted);
}

TEST(PXMWrite, RoundTripsThroughNetpbmAndPillow) {
  if (!HaveNetpbm() || !pixeltest::HavePillow()) GTEST_SKIP() << "netpbm or Pillow is not installed";
  TIEBitmap source;
  source.Allocate(7, 5, ie24RGB);
  // The largest values are 180, 200 and 168, so nothing wraps in a byte, and the three channels
  // follow different formulas, so swapped channels or axes would show.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) source.SetPixel24(x, y, TRGB{uint8_t(x * 30), uint8_t(y * 50), uint8_t(x * y * 7)});
  struct Case {
    int32_t bps, spp;
    TIEPixelFormat format;
  } const cases[] = {{8, 3, ie24RGB}, {16, 3, ie24RGB}, {8, 1, ie24RGB}, {1, 1, ie1g}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    // The label joins depth and channels into one number: 163 is 16 bits by 3 samples, 11 is 1 bit
    // by 1.
    SCOPED_TRACE(c.bps * 10 + c.spp);
    TIEBitmap b;
    b.Assign(&source);
    b.SetPixelFormat(c.format);
    TIOParamsVals params;
    params.BitsPerSample = c.bps;
    params.SamplesPerPixel = c.spp;
    params.PXMComments = std::make_unique<TStringList>();
    params.PXMComments->Add("made here");
    const Bytes out = Write(b, params);
    testsupport::WriteFileBytes(dir / "a.pnm", std::string(out.begin(), out.end()));
    // netpbm to PNG, Pillow to 8-bit RGB text.
    const Bytes png = Netpbm("pnmtopng " + testsupport::ShellQuote((dir / "a.pnm").string()));
    ASSERT_FALSE(png.empty());
    // Pillow's 16-bit grey is divided by 257, which is 65535 / 255, before it is turned into 8
    // bits.
    const std::string rgb = imgtest::RunPythonEach(R"PY(
import io
from PIL import Image
def run(data, arg):
    im = Image.open(io.BytesIO(data))
    if im.mode in ("I", "I;16", "I;16B"):
        im = im.point(lambda v: v / 257).convert("L")
    return " ".join("%d %d %d" % p for p in im.convert("RGB").getdata())
)PY", {{std::string(png.begin(), png.end()), ""}}, "/usr/bin/python3")[0];
    // Our reader of what we wrote, to the same text.
    auto back = ReadPXM(out);
    ASSERT_FALSE(back->outcome.aborted);
    std::string ours;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        const TRGB p = pixeltest::PixelOf(back->bitmap, x, y);
        ours += (ours.empty() ? "" : " ") + std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
      }
    // Both texts come from the same written file by separate decoders, so agreement alone would
    // not reveal a wrongly written picture. The colour cases are therefore also held against the
    // source at the far corner; a 16-bit file gives the same bytes there, since v x 257 scales
    // back to exactly v.
    EXPECT_EQ(ours, rgb);
    // And the picture written is the source's.
    if (c.spp == 3) EXPECT_EQ(back->bitmap.GetPixel24(6, 4), source.GetPixel24(6, 4));
    ASSERT_TRUE(back->params.PXMComments);
    EXPECT_EQ(back->params.PXMComments->Strings(0), "made here");
  }
}

}  // namespace

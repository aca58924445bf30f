// The PCX and DCX reader and writer against Pillow and ImageMagick: fixtures
// they wrote (and a few made by hand where they write no such file) read
// here and compared with their decoding, and files written here decoded by
// them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pcxfilter.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexifparams.h"
#include "platform/classes/streams.h"
#include "tests/support/streamtestutil.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace pixeltest;

// Drives the reader and writer with byte buffers held in memory and compares pictures as red,
// green, blue bytes from RGBOf. ReadPCX and ReadDCX run a load and report in an Outcome whether it
// aborted or threw, while the bitmap and parameters stay with the test for inspection. Expected
// pixels come from Pillow, from ImageMagick, from a formula, or from the bitmap that was saved.
// Header and DCXOf build small files so that one wrong field or offset can be tried at a time;
// Paint and Write supply the saving side. Comparisons that need an outside tool are left out when
// it is not installed.
Bytes PCXFixture(const std::string& name) { return Fixture("pcx/" + name); }

// The whole buffer's size is passed as the length of the PCX data. With preview set the same bytes
// take the reader's preview path, which the bad-header test runs as well.
Outcome ReadPCX(const Bytes& bytes, TIEBitmap& bitmap, TIOParamsVals& params, bool preview = false) {
  return RunReader(bytes, [&](TStream& s, TIECodecProgress& p) {
    ReadPCXStream(s, bitmap, params, int64_t(bytes.size()), p, preview);
  });
}

// The parameters carry input here too: their image index selects the page, and the reader stores
// back the index of the page it took.
Outcome ReadDCX(const Bytes& bytes, TIEBitmap& bitmap, TIOParamsVals& params) {
  return RunReader(bytes, [&](TStream& s, TIECodecProgress& p) { ReadDCXStream(s, bitmap, params, p, false); });
}

// Pillow's decoding of each file as red, green, blue bytes.
std::vector<std::string> PillowRGB(const std::vector<std::string>& files) {
  // Callers match results to files by position, so the jobs must keep the order of the files.
  // Converting to RGB brings bilevel, grey and palette pictures to the three bytes a pixel that
  // RGBOf gives.
  std::vector<imgtest::PythonJob> jobs;
  for (const auto& f : files) jobs.push_back({f, ""});
  return imgtest::RunPythonEach(
      "import io\nfrom PIL import Image\n"
      "def run(data, arg):\n    return Image.open(io.BytesIO(data)).convert('RGB').tobytes()\n",
      jobs, "/usr/bin/python3");
}

// ImageMagick's decoding as red, green, blue bytes.
std::string MagickRGB(const std::string& file, const std::string& format) {
  // ImageMagick takes the decoder from the file's extension, hence the format in the name. The
  // rgb:- output is bare samples on standard output without a header, so the string can be
  // compared byte for byte with RGBOf.
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / ("in." + format), file);
  return testsupport::RunCommand("/usr/bin/convert " + testsupport::ShellQuote((dir / ("in." + format)).string()) +
                                 " -depth 8 rgb:-");
}

bool HaveMagick() { return testsupport::HaveTool("/usr/bin/convert"); }

// ---- reading ----------------------------------------------------------------

TEST(PCXRead, PixelsMatchPillow) {
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  struct Case {
    // The bits and samples are what the parameters should report about the file, not the bitmap's
    // layout: an 8-bit palette file is expected as 8 and 1 although its pixels arrive as ie24RGB.
    const char* file;
    TIEPixelFormat format;
    int32_t bits, samples;
  };
  const Case cases[] = {
      {"pil_1bit_13x7.pcx", ie1g, 1, 1},         {"pil_8bit_grey_10x6.pcx", ie24RGB, 8, 1},
      {"pil_24bit_11x5.pcx", ie24RGB, 8, 3},     {"im_8bit_palette_7x5.pcx", ie24RGB, 8, 1},
      {"im_24bit_9x4.pcx", ie24RGB, 8, 3},       {"hand_4planes_13x3.pcx", ie24RGB, 4, 1},
  };
  // Pillow decodes the files in one call, so truth[i] belongs to cases[i] just because this loop
  // and the one below walk the same table in the same order.
  std::vector<std::string> files;
  for (const Case& c : cases) {
    const Bytes b = PCXFixture(c.file);
    files.emplace_back(b.begin(), b.end());
  }
  const std::vector<std::string> truth = PillowRGB(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = ReadPCX(PCXFixture(cases[i].file), bitmap, params);
    // An ASSERT leaves the whole test, not just this turn of the loop, so the cases after a failed
    // load are not tried.
    ASSERT_FALSE(r.aborted || r.threw);
    EXPECT_EQ(bitmap.GetPixelFormat(), cases[i].format);
    EXPECT_EQ(params.BitsPerSample, cases[i].bits);
    EXPECT_EQ(params.SamplesPerPixel, cases[i].samples);
    EXPECT_EQ(params.Width, bitmap.GetWidth());
    EXPECT_EQ(RGBOf(bitmap), truth[i]);
  }
}

// Pillow reads neither of these: one plane of 4 bits, and runs that cross line ends.
TEST(PCXRead, PicturesOfManyRowsMatchPillow) {
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  const std::vector<std::string> saves = {"PCX RGB -", "PCX P -", "PCX L -", "PCX 1 -"};
  // One call gives both the saved file and the pixels it stands for, so these pictures need no
  // fixture on disk.
  const auto truth = PillowPictures(saves);
  for (size_t i = 0; i < saves.size(); ++i) {
    SCOPED_TRACE(saves[i]);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = ReadPCX(Bytes(truth[i].file.begin(), truth[i].file.end()), bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw);
    EXPECT_EQ(RGBOf(bitmap), truth[i].rgb);
  }
}

// Five pixels of 4 bits fill two and a half bytes. Row 1 comes out right only if the reader drops
// the unused half byte at the end of row 0 instead of taking it for a pixel.
TEST(PCXRead, FourBitsOfOddWidthThroughTheHeaderPalette) {
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(ReadPCX(PCXFixture("hand_4bit_5x2.pcx"), bitmap, params).aborted);
  ASSERT_EQ(bitmap.GetWidth(), 5);
  ASSERT_EQ(params.ColorMapCount(), 16);
  std::string want;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      const int i = (x + 7 * y) % 16;  // the fixture's index formula and palette
      // The palette entries are computed modulo 256. For x = 4, y = 1 the index is 11, which gives
      // red 187, green 255 - 176 = 79 and blue 583 - 512 = 71.
      want += char((i * 17) % 256);
      want += char(255 - i * 16);
      want += char((i * 53) % 256);
    }
  EXPECT_EQ(RGBOf(bitmap), want);
  EXPECT_EQ(params.DpiX(), 72);
}

// Checks that a run is not cut at the end of a line: what is left of it must start the following
// one.
TEST(PCXRead, RunsCarryIntoTheNextLine) {
  TIEBitmap bitmap;
  TIOParamsVals params;
  ASSERT_FALSE(ReadPCX(PCXFixture("hand_runs_across_lines_6x4.pcx"), bitmap, params).aborted);
  std::string want;
  // The 24 pixels are counted through the picture, six to a row. Pixels 0 to 11 are 9, 12 to 20
  // are 80 and 21 to 23 are 200, so the value 80 fills row 2 and goes on into the first three
  // pixels of row 3.
  for (int i = 0; i < 24; ++i) want += std::string(3, char(i < 12 ? 9 : i < 21 ? 80 : 200));
  EXPECT_EQ(RGBOf(bitmap), want);
}

// A minimal PCX: header fields patched, then a line of data.
Bytes Header(uint8_t bits, uint8_t planes, uint16_t width, uint16_t height, uint16_t bpl) {
  // Bytes 4 to 7, the smallest x and y, stay zero, which makes the largest x and y equal to the
  // size less one. The resolution and the palette stay zero as well.
  Bytes h(128, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = bits;
  // The header holds the last column and row, low byte first, not the size: 144 x 2 is stored as
  // 143 and 1. Width and height must be at least 1, as 0 would wrap to 65535.
  h[8] = uint8_t(width - 1);
  h[9] = uint8_t((width - 1) >> 8);
  h[10] = uint8_t(height - 1);
  h[11] = uint8_t((height - 1) >> 8);
  h[65] = planes;
  // This is the length of one plane's line. A row of the picture takes this many bytes times the
  // number of planes once decoded.
  h[66] = uint8_t(bpl);
  h[67] = uint8_t(bpl >> 8);
  return h;
}

TEST(PCXRead, BadHeadersAndUndecodedLayoutsAbort) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The base file is in order: 4 x 2 pixels in three planes need 24 bytes, and 72 bytes of 0x41
  // follow, which are literals because they lie below 0xC0. The patched byte is thus the one
  // reason to refuse it.
  auto patched = [](size_t at, uint8_t v) {
    Bytes b = Header(8, 3, 4, 2, 4);
    b.resize(200, 0x41);
    b[at] = v;
    return b;
  };
  // In the base header the largest x is 3 and the largest y is 1, so a smallest value of 9 lies
  // above either, and 3 bytes per line cannot hold 4 pixels of 8 bits. The two layouts built in
  // place have fields that are valid one by one but combine to something the reader does not
  // decode.
  const Case cases[] = {
      {"manufacturer 11", patched(0, 11)},
      {"encoding 2", patched(2, 2)},
      {"0 bits", patched(3, 0)},
      {"9 bits", patched(3, 9)},
      {"0 planes", patched(65, 0)},
      {"5 planes", patched(65, 5)},
      {"xmax below xmin", patched(4, 9)},
      {"ymax below ymin", patched(6, 9)},
      {"bytes per line below the width", patched(66, 3)},
      {"2 bits in one plane", [] { Bytes b = Header(2, 1, 4, 2, 2); b.resize(140, 0); return b; }()},
      {"1 bit in 3 planes", [] { Bytes b = Header(1, 3, 4, 2, 2); b.resize(140, 0); return b; }()},
      {"shorter than a header", Bytes(60, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A preview must refuse the same headers as a full load, and neither may leave a picture
    // behind, hence the width of 0.
    for (bool preview : {false, true}) {
      TIEBitmap bitmap;
      TIOParamsVals params;
      const Outcome r = ReadPCX(c.bytes, bitmap, params, preview);
      EXPECT_TRUE(r.aborted);
      EXPECT_FALSE(r.threw);
      EXPECT_EQ(bitmap.GetWidth(), 0);
    }
  }
}

TEST(PCXRead, ShortDataKeepsTheRowsItHolds) {
  // 24 bits, 2 x 3; the data stops in row 1's green line.
  Bytes b = Header(8, 3, 2, 3, 2);
  // A row takes six bytes: two red, two green, two blue. Row 0 is therefore the pixels (10, 30,
  // 50) and (20, 40, 60). Row 1 has its red bytes 70 and 80, and then 0xC5 announces a run of five
  // whose value is missing.
  b.insert(b.end(), {10, 20, 30, 40, 50, 60, 70, 80, 0xC5});
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = ReadPCX(b, bitmap, params);
  EXPECT_FALSE(r.aborted || r.threw);
  const std::string rgb = RGBOf(bitmap);
  ASSERT_EQ(rgb.size(), 18u);
  EXPECT_EQ(rgb.substr(0, 6), std::string("\x0a\x1e\x32\x14\x28\x3c"));
  // Row 2 had no data and must be black. Row 1 is held in part and is deliberately not compared.
  EXPECT_EQ(rgb.substr(12), std::string(6, '\0'));
  EXPECT_EQ(params.DpiX(), IEDefaultDpiX);  // resolution 0 in the header
}

// Found by fuzzing: a stored (uncoded) file that ends with its header copied
// from an empty block.
TEST(PCXRead, StoredFileWithoutDataIsBlank) {
  Bytes b = Header(1, 1, 144, 2, 18);
  // Encoding 0 marks the lines as stored. The 18 bytes per line match 144 pixels of one bit, so
  // the header is valid and the missing data is the one thing out of the ordinary; it must give a
  // black picture, not an abort.
  b[2] = 0;
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = ReadPCX(b, bitmap, params);
  EXPECT_FALSE(r.aborted || r.threw);
  EXPECT_EQ(RGBOf(bitmap), std::string(144 * 2 * 3, '\0'));
}

TEST(PCXRead, PaletteOnlyFromDataThatHoldsIt) {
  // 8 bits in one plane but no room for the 768-byte palette: nothing is
  // read from before the start, and the pixels are palette entry 0.
  Bytes b = Header(8, 1, 2, 1, 2);
  // The file is 130 bytes long, so a palette sought 768 bytes back from its end would begin before
  // the first byte. The two data bytes are the pixels' indexes, 5 and 6.
  b.insert(b.end(), {5, 6});
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = ReadPCX(b, bitmap, params);
  EXPECT_FALSE(r.aborted || r.threw);
  EXPECT_EQ(RGBOf(bitmap), std::string(6, '\0'));
}

// Sets the limit to the leniency shown for short data. The header promises 65535 x 65535 pixels of
// three bytes, about 12.9 billion bytes, while 172 bytes follow. Even as runs of 63 these decode
// to 86 x 63 = 5418 bytes, so the load must abort before it leaves a bitmap.
TEST(PCXRead, HugeHeaderWithoutDataIsRefused) {
  Bytes b = Header(8, 3, 65535, 65535, 65535);
  b.resize(300, 0xFF);
  TIEBitmap bitmap;
  TIOParamsVals params;
  const Outcome r = ReadPCX(b, bitmap, params);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(bitmap.GetWidth(), 0);
}

// ---- the line encoder ---------------------------------------------------------

TEST(PCXEncodeLine, Cases) {
  struct Case {
    const char* what;
    Bytes values;
    // The distance between two values of the line within the buffer. It lets one channel be coded
    // straight from interleaved pixels.
    int32_t stride;
    Bytes coded;
  };
  Bytes long70(70, 7);
  // A run is a byte of 0xC0 plus the count, then the value, so a count ends at 63 and 70 sevens
  // become 63 + 7. A value of 192 or more would itself look like a count, so it goes out as a run
  // of 1 even when it stands alone. An odd number of values is filled up with a zero byte, which
  // keeps the decoded line even.
  const Case cases[] = {
      {"literals", {1, 2, 3, 4}, 1, {1, 2, 3, 4}},
      {"a run of 2", {5, 5, 6, 7}, 1, {0xC2, 5, 6, 7}},
      {"191 literal, 192 and 255 alone as runs of 1", {191, 192, 255, 0}, 1, {191, 0xC1, 192, 0xC1, 255, 0}},
      {"a run of 70 splits at 63", long70, 1, {0xFF, 7, 0xC7, 7}},
      {"odd count gets a zero byte", {9, 9, 9}, 1, {0xC3, 9, 0}},
      {"stride 3 takes every third value", {1, 0, 0, 1, 0, 0, 2, 0, 0, 200}, 3, {0xC2, 1, 2, 0xC1, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out;
    // The number of values is rounded up, because the last one needs no full stride after it: ten
    // bytes at stride 3 give (10 + 2) / 3 = 4 values, at 0, 3, 6 and 9. Rounding down would lose
    // the 200.
    PCXEncodeLine(c.values.data(), int32_t((c.values.size() + size_t(c.stride) - 1) / size_t(c.stride)), c.stride,
                  out);
    EXPECT_EQ(out, c.coded);
  }
}

// ---- writing ----------------------------------------------------------------------

void Paint(TIEBitmap& b, int32_t w, int32_t h, int colours) {
  b.Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<TRGB*>(b.GetScanline(y));
    for (int32_t x = 0; x < w; ++x) {
      // With a positive count, k stays below it, which bounds the number of colours; 0 lifts the
      // bound. As 53 is odd, different k below 256 give different first channels. With 11 colours,
      // pixel (2, 1) has k = 13 % 11 = 2 and becomes TRGB{106, 222, 58}.
      const int k = colours > 0 ? (x * 3 + y * 7) % colours : x * 31 + y * 17;
      row[x] = TRGB{uint8_t(k * 53), uint8_t(k * 11 + 200), uint8_t(k * 29)};
    }
  }
}

// The bytes come back whether or not the writer aborted. A test that expects success should
// therefore ask for the flag or check the file's content.
Bytes Write(TIEBitmap& b, TIOParamsVals& params, bool* aborted = nullptr) {
  TMemoryStream out;
  // The writer reports failure through this flag. Progress holds a pointer to it, so the flag has
  // to live until the call has returned.
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WritePCXStream(out, b, params, progress);
  if (aborted) *aborted = aborting;
  return BytesOf(out);
}

TEST(PCXWrite, DecodedByPillowAndMagickToTheSource) {
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  struct Case {
    const char* what;
    // Bits and samples are what is asked of the writer. The file may differ: one bit from two
    // arbitrary colours is written with 8 bits.
    int32_t bits, samples, colours;
    uint8_t compression;
    bool bilevelSource;
  };
  // Up to 16 (256) colours the quantizer's palette is exact, so our own
  // palette gives the source's colours back.
  const Case cases[] = {
      {"24 bits, RLE", 8, 3, 0, 1, false},         {"24 bits, stored", 8, 3, 0, 0, false},
      {"8 bits of 200 colours", 8, 1, 200, 1, false}, {"4 bits of 11 colours", 4, 1, 11, 1, false},
      {"1 bit from two colours", 1, 1, 2, 1, false},  {"1 bit from ie1g", 1, 1, 2, 1, true},
  };
  std::vector<std::string> files, want;
  for (const Case& c : cases) {
    TIEBitmap source;
    Paint(source, 13, 5, c.colours);
    // The conversion comes before the expected pixels are taken, so the comparison is with the
    // two-level picture and not with the painted colours.
    if (c.bilevelSource) source.ConvertToFormat(ie1g);
    TIOParamsVals params;
    params.BitsPerSample = c.bits;
    params.SamplesPerPixel = c.samples;
    params.PCXCompression = c.compression;
    // It starts as true, so the check below passes only if Write has really set it to false.
    bool aborted = true;
    const Bytes file = Write(source, params, &aborted);
    EXPECT_FALSE(aborted) << c.what;
    files.emplace_back(file.begin(), file.end());
    want.push_back(RGBOf(source));
    if (c.bits == 1 && !c.bilevelSource) {
      // Decoders take a one-bit plane for black and white whatever the
      // header's palette says: two other colours go to an 8-bit palette.
      EXPECT_EQ(file[3], 8);
      TIEBitmap back;
      TIOParamsVals readParams;
      ASSERT_FALSE(ReadPCX(file, back, readParams).aborted);
      EXPECT_EQ(RGBOf(back), want.back());
    }
    // Lines of an even length, in the header.
    EXPECT_EQ((file[66] | file[67] << 8) % 2, 0) << c.what;
  }
  // Pillow reads neither 4-bit nor stored (uncoded) PCX files.
  std::vector<std::string> forPillow;
  // Pillow's list is shorter than the table, so this holds the case number for each place in it.
  // Cases 0, 2, 4 and 5 go to Pillow; its second result therefore answers case 2.
  std::vector<size_t> pillowCase;
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].bits != 4 && cases[i].compression == 1) {
      forPillow.push_back(files[i]);
      pillowCase.push_back(i);
    }
  const std::vector<std::string> pillow = PillowRGB(forPillow);
  for (size_t k = 0; k < pillowCase.size(); ++k) EXPECT_EQ(pillow[k], want[pillowCase[k]]) << cases[pillowCase[k]].what;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    // ImageMagick shows 1-bit PCX files the other way round.
    if (HaveMagick() && cases[i].bits != 1) EXPECT_EQ(MagickRGB(files[i], "pcx"), want[i]);
    // Our own reader has to return the source for the whole table, including the stored and 4-bit
    // files Pillow was not given and the 1-bit cases ImageMagick was not given.
    TIEBitmap back;
    TIOParamsVals params;
    ASSERT_FALSE(ReadPCX(Bytes(files[i].begin(), files[i].end()), back, params).aborted);
    EXPECT_EQ(RGBOf(back), want[i]);
  }
}

TEST(PCXWrite, BilevelFromIe1gHasBlackAndWhiteInTheHeader) {
  TIEBitmap source;
  source.Allocate(9, 2, ie1g);
  // One value fills the picture, so the black and white entries must follow from the bitmap's
  // format and cannot be gathered from the colours in use.
  source.Fill(0);
  TIOParamsVals params;
  params.BitsPerSample = 1;
  params.SamplesPerPixel = 1;
  const Bytes file = Write(source, params);
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 22), (Bytes{0, 0, 0, 255, 255, 255}));
}

TEST(PCXWrite, EightBitsEndWithMarkerAndPalette) {
  TIEBitmap source;
  Paint(source, 6, 3, 5);
  TIOParamsVals params;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 1;
  params.SetDpiX(150);
  params.SetDpiY(75);
  const Bytes file = Write(source, params);
  // The tail is 769 bytes: the marker 12 and 256 entries of three bytes. More than 128 + 769 bytes
  // means that pixel data stands between header and tail.
  ASSERT_GT(file.size(), 128u + 769u);
  EXPECT_EQ(file[file.size() - 769], 12);
  // Two-byte fields are stored low byte first: 150 is 150 and 0. The two resolutions differ so
  // that a mix-up of x and y shows.
  EXPECT_EQ(file[12] | file[13] << 8, 150);
  EXPECT_EQ(file[14] | file[15] << 8, 75);
  EXPECT_EQ(file[65], 1);
  // The first colour of the picture, red first.
  const TRGB first = static_cast<TRGB*>(source.GetScanline(0))[0];
  EXPECT_EQ(Bytes(file.end() - 768, file.end() - 765), (Bytes{first.r, first.g, first.b}));
}

TEST(PCXWrite, EmptyBitmapAborts) {
  TIEBitmap source;
  TIOParamsVals params;
  // False here, the opposite of a successful save's starting value, so the true below must come
  // from the writer.
  bool aborted = false;
  Write(source, params, &aborted);
  EXPECT_TRUE(aborted);
}

// ---- DCX ------------------------------------------------------------------------------

Bytes DCXOf(const std::vector<Bytes>& pages) {
  Bytes out = {0xB1, 0x68, 0xDE, 0x3A};
  // The offset table has one entry for each page and a closing zero, and the offsets count from
  // the start of the file. With three pages the first page begins at 4 + 4 x 4 = 20. The pages
  // must then follow in table order without gaps, as the running sum assumes.
  uint32_t at = uint32_t(4 + 4 * (pages.size() + 1));
  for (const Bytes& p : pages) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(at >> (8 * k)));
    at += uint32_t(p.size());
  }
  out.insert(out.end(), 4, 0);
  for (const Bytes& p : pages) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The three pages differ in size and kind, so a wrong page cannot pass for the right one.
const char* const kPages[] = {"pil_24bit_11x5.pcx", "pil_8bit_grey_10x6.pcx", "pil_1bit_13x7.pcx"};

TEST(DCXRead, PageSelection) {
  const Bytes file = DCXOf({PCXFixture(kPages[0]), PCXFixture(kPages[1]), PCXFixture(kPages[2])});
  struct Case {
    int32_t asked, read;
  };
  // An index outside the file is moved to the nearest page: 5 reads page 2 and -3 reads page 0.
  // The parameters must then name the page that was read, not the one asked for.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 2}, Case{-3, 0}}) {
    SCOPED_TRACE(c.asked);
    TIEBitmap bitmap, alone;
    TIOParamsVals params, aloneParams;
    params.SetImageIndex(c.asked);
    const Outcome r = ReadDCX(file, bitmap, params);
    ASSERT_FALSE(r.aborted || r.threw);
    EXPECT_EQ(params.DCXImageIndex, c.read);
    EXPECT_EQ(params.ImageIndex(), c.read);
    EXPECT_EQ(params.ImageCount(), 3);
    // The same page read on its own as PCX is the reference, so this test checks page selection
    // and leaves the decoding to the tests above.
    ReadPCX(PCXFixture(kPages[c.read]), alone, aloneParams);
    EXPECT_EQ(RGBOf(bitmap), RGBOf(alone));
  }
  TBytesStream stream(file);
  stream.SetPosition(0);
  EXPECT_TRUE(IsDCXStream(stream));
  // Detection must leave the position where it was, so that a load can follow without a rewind.
  EXPECT_EQ(stream.Position(), 0);
}

TEST(DCXRead, BadTablesAreRefused) {
  const Bytes page = PCXFixture(kPages[0]);
  // Writes the offsets as given and adds no closing zero, which lets a case leave it out. With one
  // offset and a zero the page begins at 4 + 8 = 12, so {12, 0} is a valid table and the
  // wrong-magic case fails on the magic alone.
  auto withOffsets = [&](const std::vector<uint32_t>& offsets) {
    Bytes out = {0xB1, 0x68, 0xDE, 0x3A};
    for (uint32_t o : offsets)
      for (int k = 0; k < 4; ++k) out.push_back(uint8_t(o >> (8 * k)));
    out.insert(out.end(), page.begin(), page.end());
    return out;
  };
  // The table ends at 4 + 1024 x 4 = 4100, exactly where the page begins, and each entry points to
  // that one page. A full table needs no closing zero, so this file is accepted with 1024 pages.
  std::vector<uint32_t> full(1024, 4100);  // 1024 entries, no closing zero
  struct Case {
    const char* what;
    Bytes bytes;
    // One value states both expectations: detection and reader have to agree on which files are
    // DCX.
    bool dcx;
  };
  const Case cases[] = {
      {"no pages", withOffsets({0}), false},
      {"offset past the end", withOffsets({12, 100000, 0}), false},
      {"offset into the table", withOffsets({4, 0}), false},
      {"table cut short", withOffsets({12}), false},
      {"1024 entries without a closing zero", withOffsets(full), true},
      {"wrong magic", [&] { Bytes b = withOffsets({12, 0}); b[0] = 0xB2; return b; }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBytesStream stream(c.bytes);
    EXPECT_EQ(IsDCXStream(stream), c.dcx);
    EXPECT_EQ(stream.Position(), 0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    const Outcome r = ReadDCX(c.bytes, bitmap, params);
    EXPECT_FALSE(r.threw);
    EXPECT_EQ(r.aborted, !c.dcx);
    if (c.dcx) EXPECT_EQ(params.ImageCount(), 1024);
  }
}

TEST(DCXWrite, InsertsBeforeThePageOfTheSameIndex) {
  // Two pages 11 and 10 wide; the new page is 4 wide.
  const Bytes old = DCXOf({PCXFixture(kPages[0]), PCXFixture(kPages[1])});
  struct Case {
    int32_t index;
    std::vector<int32_t> widths;
  };
  // An index equal to the number of pages appends, as 2 does here. An index beyond that, 3, leaves
  // the two pages as they were and does not count as a failure.
  const Case cases[] = {{0, {4, 11, 10}}, {1, {11, 4, 10}}, {2, {11, 10, 4}}, {3, {11, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    TMemoryStream stream;
    // The stream stands at its end after this, and the test does not rewind it.
    stream.WriteBuffer(old.data(), int64_t(old.size()));
    TIEBitmap page;
    Paint(page, 4, 3, 0);
    TIOParamsVals params;
    params.SetImageIndex(c.index);
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    WriteDCXStream(stream, page, params, progress);
    ASSERT_FALSE(aborting);
    const Bytes file = BytesOf(stream);
    std::vector<int32_t> widths;
    for (int32_t i = 0; i < int32_t(c.widths.size()); ++i) {
      TIEBitmap b;
      TIOParamsVals rp;
      rp.SetImageIndex(i);
      ASSERT_FALSE(ReadDCX(file, b, rp).aborted);
      // The count is compared as well as the widths, since a surplus page at the end would not
      // show in a loop that stops at the expected number.
      EXPECT_EQ(rp.ImageCount(), int32_t(c.widths.size()));
      widths.push_back(b.GetWidth());
    }
    EXPECT_EQ(widths, c.widths);
  }
}

TEST(DCXWrite, EmptyStreamGetsOnePageAndForeignDataIsLeftAlone) {
  TIEBitmap page;
  Paint(page, 4, 3, 0);
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  TMemoryStream empty;
  WriteDCXStream(empty, page, params, progress);
  ASSERT_FALSE(aborting);
  TIEBitmap back;
  TIOParamsVals rp;
  ASSERT_FALSE(ReadDCX(BytesOf(empty), back, rp).aborted);
  EXPECT_EQ(rp.ImageCount(), 1);
  EXPECT_EQ(RGBOf(back), RGBOf(page));

  TMemoryStream foreign;
  foreign.WriteBuffer("not a dcx file", 14);
  // The flag is the one from the first write, which was asserted false, so a true value now
  // belongs to this call. The foreign data must keep its length of 14 bytes.
  WriteDCXStream(foreign, page, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(foreign.Size(), 14);
}

}  // namespace

// The JPEG 2000 writer: what it writes read back by opj_decompress,
// opj_dump, Pillow and our reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <locale>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/j2ktest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace {

using namespace pixeltest;
using namespace j2ktest;
using testsupport::ShellQuote;
namespace fs = std::filesystem;

// A picture whose pixels all differ, in ie24RGB.
void Picture(TIEBitmap& b, int32_t w, int32_t h) {
  // Both dimensions feed one running byte index, so a row carries on where the last one ended. A
  // byte is (index * 37 + 5) modulo 256: the first three are 5, 42 and 79. As 37 is odd, the bytes
  // repeat after 256, and at three bytes a pixel the pixels repeat after 256 pixels. The 19 x 11
  // picture has 209, so a swapped, shifted or lost pixel shows.
  b.Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < 3 * w; ++x) row[x] = uint8_t((y * 3 * w + x) * 37 + 5);
  }
}

// Runs one write against a local abort flag and returns whatever reached the stream, also after a
// failed write. A caller that must tell the two apart passes aborted. The params go in by
// reference because some tests look at what the writer leaves in them.
Bytes Write(TIEBitmap& bitmap, TIOParamsVals& params, int32_t format, bool* aborted = nullptr) {
  TMemoryStream out;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteJ2000Stream(out, bitmap, params, format, progress);
  if (aborted) *aborted = aborting;
  return BytesOf(out);
}

// "key=value" lines of opj_dump, the first occurrence of each key.
std::map<std::string, std::string> Dump(const testsupport::TempDir& dir, const std::string& file) {
  bool ok = false;
  int status = 0;
  const std::string out =
      testsupport::RunCommand("opj_dump -i " + ShellQuote((dir / file).string()) + " 2>/dev/null", &status);
  // A failed run is reported but does not stop the function, so the caller still gets a map,
  // perhaps an empty one.
  ok = status == 0;
  EXPECT_TRUE(ok);
  std::map<std::string, std::string> keys;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      // Several pairs can share a line, separated by commas: "prec=8," must give the value "8",
      // not "8,".
      if (!word.empty() && word.back() == ',') word.pop_back();
      const size_t eq = word.find('=');
      // emplace leaves an existing key alone, which is what keeps the first occurrence when a key
      // comes again for a later component.
      if (eq != std::string::npos) keys.emplace(word.substr(0, eq), word.substr(eq + 1));
    }
  }
  return keys;
}

TEST(J2000Write, LosslessFilesDecodeExactlyWithTheChosenLayout) {
  REQUIRE_OPJ();
  // Format 0 is the JP2 file and 1 the bare code stream. Colour space 0 gives one grey component;
  // 1 and 2 both give three, which must hold plain RGB.
  struct Case {
    const char* name;
    int32_t format;
    uint8_t colorSpace, order;
    int32_t bits;
  } cases[] = {
      {"JP2 RGB LRCP", 0, 1, 0, 8},     {"code stream RGB RLCP", 1, 1, 1, 8},
      {"JP2 grey RLCP", 0, 0, 1, 8},    {"code stream grey LRCP", 1, 0, 0, 8},
      {"JP2 YCbCr as RGB", 0, 2, 0, 8}, {"code stream RGB 12 bits", 1, 1, 0, 12},
  };
  testsupport::TempDir dir;
  TIEBitmap bitmap;
  Picture(bitmap, 19, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParamsVals params;
    params.J2000ColorSpace = c.colorSpace;
    params.J2000ProgressionOrder = c.order;
    params.BitsPerSample = c.bits;
    // Starts as true, so the assertion below passes because the write cleared it, not because it
    // was never set.
    bool aborted = true;
    const Bytes bytes = Write(bitmap, params, c.format, &aborted);
    ASSERT_FALSE(aborted);
    const std::string file = c.format == 0 ? "w.jp2" : "w.j2k";
    testsupport::WriteFileBytes(dir / file, std::string(bytes.begin(), bytes.end()));
    auto dump = Dump(dir, file);
    const bool grey = c.colorSpace == 0;
    EXPECT_EQ(dump["numcomps"], grey ? "1" : "3");
    EXPECT_EQ(dump["prec"], std::to_string(c.bits));
    EXPECT_EQ(std::stoi(dump["prg"], nullptr, 0), c.order);  // printed as 0 or 0x1
    EXPECT_EQ(dump["qmfbid"], "1");                          // the reversible wavelet
    const std::vector<Component> comps = Decompress(dir, file);
    ASSERT_EQ(comps.size(), grey ? 1u : 3u);
    // The largest sample at the chosen depth: 255 for 8 bits, 4095 for 12.
    const double maxval = double((1 << c.bits) - 1);
    for (int32_t y = 0; y < 11; ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
      for (int32_t x = 0; x < 19; ++x) {
        // A scanline stores blue first, while the file's components come in the order red, green,
        // blue.
        const uint8_t r = row[3 * x + 2], g = row[3 * x + 1], b = row[3 * x];
        const size_t at = size_t(y * 19 + x);
        if (grey) {
          // Integer luminance with weights that add up to 100. The first pixel has r 79, g 42, b
          // 5: (1659 + 2982 + 40) / 100 = 46, the fraction dropped.
          const int32_t lum = (r * 21 + g * 71 + b * 8) / 100;
          ASSERT_EQ(comps[0].samples[at], int64_t(std::trunc(lum / 255.0 * maxval))) << x << "," << y;
        } else {
          // Scaling to the file's depth truncates and does not round: at 12 bits, 79 becomes 79 /
          // 255 * 4095 = 1268.6, so 1268 is expected.
          ASSERT_EQ(comps[0].samples[at], int64_t(std::trunc(r / 255.0 * maxval)));
          ASSERT_EQ(comps[1].samples[at], int64_t(std::trunc(g / 255.0 * maxval)));
          ASSERT_EQ(comps[2].samples[at], int64_t(std::trunc(b / 255.0 * maxval)));
        }
      }
    }
  }
}

TEST(J2000Write, BilevelIsOneBitComponentAndReadsBackAsBilevel) {
  REQUIRE_OPJ();
  TIEBitmap bitmap;
  // 21 pixels at one bit each take three bytes a row, with the last three bits of the third byte
  // outside the picture.
  bitmap.Allocate(21, 9, ie1g);
  for (int32_t y = 0; y < 9; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t k = 0; k < 3; ++k) row[k] = uint8_t(y * 53 + k * 101 + 7);
  }
  TIOParamsVals params;
  const Bytes bytes = Write(bitmap, params, 0);
  // The test set neither field: after the write, the params must describe the layout the writer
  // chose for a bilevel picture.
  EXPECT_EQ(params.BitsPerSample, 1);
  EXPECT_EQ(params.J2000ColorSpace, 0);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "b.jp2", std::string(bytes.begin(), bytes.end()));
  auto dump = Dump(dir, "b.jp2");
  EXPECT_EQ(dump["numcomps"], "1");
  EXPECT_EQ(dump["prec"], "1");
  TIEBitmap back;
  TIOParamsVals readParams;
  ASSERT_FALSE(Load(bytes, back, readParams).aborted);
  ASSERT_EQ(back.GetPixelFormat(), ie1g);
  EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
}

// One bit a sample of noise overruns the output buffer OpenJPEG sizes for
// compressible samples; such a picture is written at 8 bits, black and
// white. Line art keeps its one bit. Both read back as written, in
// opj_decompress and here.
TEST(J2000Write, BilevelOfAnyContentIsWritten) {
  REQUIRE_OPJ();
  const struct {
    const char* name;
    int32_t side;
    bool noise;
    int32_t bits;  // as written
  } cases[] = {
      {"256 x 256 of noise", 256, true, 8},
      {"1024 x 1024 of noise", 1024, true, 8},
      {"64 x 64 of noise", 64, true, 1},
      {"256 x 256 of line art", 256, false, 1},
  };
  testsupport::TempDir dir;
  // A fixed seed gives the same noise on every run. The outcome depends on how badly the bits
  // compress, so the expected depths below need repeatable content.
  std::mt19937 random(12345);
  for (const auto& c : cases) {
    TIEBitmap bitmap;
    bitmap.Allocate(c.side, c.side, ie1g);
    for (int32_t y = 0; y < c.side; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
      for (int32_t x = 0; x < c.side; ++x) {
        // Line art is a vertical line every 32 columns, a horizontal one every 16 rows and the
        // diagonal. The generator is drawn from for noise cases alone.
        const bool on = c.noise ? (random() & 1) != 0 : x % 32 == 0 || y % 16 == 0 || x == y;
        // Pixels are packed with the leftmost in the highest bit: x = 10 is byte 1, mask 0x80 >> 2
        // = 0x20. Both branches write the bit, so nothing depends on what Allocate left there.
        if (on)
          row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else
          row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
      }
    }
    for (int32_t format : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (format == 0 ? " as JP2" : " as a code stream"));
      // Fresh for each format, since the write changes BitsPerSample and a value left by the first
      // would feed into the second.
      TIOParamsVals params;
      bool aborted = true;
      const Bytes bytes = Write(bitmap, params, format, &aborted);
      ASSERT_FALSE(aborted);
      EXPECT_EQ(params.BitsPerSample, c.bits);
      const std::string file = format == 0 ? "b.jp2" : "b.j2k";
      testsupport::WriteFileBytes(dir / file, std::string(bytes.begin(), bytes.end()));
      const std::vector<Component> comps = Decompress(dir, file);
      ASSERT_EQ(comps.size(), 1u);
      EXPECT_EQ(comps[0].prec, c.bits);
      // A set bit must come out as the full value of the written depth: 1 at one bit, 255 at
      // eight.
      const int64_t white = (int64_t(1) << c.bits) - 1;
      // Mismatches are counted and checked once; the largest case has 1,048,576 samples, and a
      // check on each could flood the log.
      int64_t wrong = 0;
      for (int32_t y = 0; y < c.side; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
        for (int32_t x = 0; x < c.side; ++x)
          wrong += comps[0].samples[size_t(y) * size_t(c.side) + size_t(x)] !=
                   ((row[x >> 3] >> (7 - (x & 7))) & 1 ? white : 0);
      }
      EXPECT_EQ(wrong, 0);
      TIEBitmap back;
      TIOParamsVals readParams;
      ASSERT_FALSE(Load(bytes, back, readParams).aborted);
      // A picture written at 8 bits comes back as 24-bit, so the pixels are compared as RGB and
      // not as raw rows.
      EXPECT_EQ(back.GetPixelFormat(), c.bits == 1 ? ie1g : ie24RGB);
      EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
    }
  }
}

// A write that fails says why in the progress record's message.
TEST(J2000Write, FailureSaysWhy) {
  TIEBitmap grey;
  grey.Allocate(4, 4, ie8g);
  // Never allocated, which is what makes it the case without a picture.
  TIEBitmap empty;
  TIEBitmap rgb;
  Picture(rgb, 4, 4);
  TIOParamsVals deep;
  deep.BitsPerSample = 17;
  TIOParamsVals plain;
  const struct {
    const char* name;
    // The cases refer to the objects above, and two of them share the plain params.
    TIEBitmap& bitmap;
    TIOParamsVals& params;
    const char* message;
  } cases[] = {
      {"8-bit grey", grey, plain, "JPEG 2000: only 24-bit and bilevel pictures are written"},
      {"no picture", empty, plain, "JPEG 2000: the picture is empty"},
      {"17 bits", rgb, deep, "JPEG 2000: 17 bits a sample; 1 to 16 are written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream out;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    // Called directly and not through Write, because the message is in the progress record, which
    // Write does not hand back.
    WriteJ2000Stream(out, c.bitmap, c.params, 0, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(progress.AbortMessage(), c.message);
    EXPECT_EQ(out.Size(), 0);
  }
}

// The caller's flag stops a write between two rows of the picture handed to
// OpenJPEG, which then writes nothing.
TEST(J2000Write, TheCallersFlagStopsTheWriteBetweenRows) {
  TIEBitmap bitmap;
  Picture(bitmap, 64, 200);
  for (int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    TMemoryStream out;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    std::vector<int32_t> events;
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    // The callback sets the same flag the writer polls, at the first report of 10 percent or more.
    // The last event must then be 10: no report may follow the stop.
    progress.OnProgress = [&](TObject*, int32_t percent) {
      events.push_back(percent);
      if (percent >= 10) aborting = true;
    };
    WriteJ2000Stream(out, bitmap, params, format, progress);
    EXPECT_EQ(events.back(), 10);
    EXPECT_TRUE(aborting);
    // A stop asked for by the caller is no failure, so it leaves no message, unlike the refusals
    // in the test above.
    EXPECT_EQ(progress.AbortMessage(), "");
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(J2000Write, AlphaIsAFourthComponentAndReadsBackAsRGB) {
  REQUIRE_OPJ();
  TIEBitmap bitmap;
  Picture(bitmap, 9, 7);
  TIEBitmap* alpha = bitmap.GetAlphaChannel();
  // Each row has one alpha value, 40 times its number, from 0 to 240, which still fits a byte.
  for (int32_t y = 0; y < 7; ++y) std::memset(alpha->GetScanline(y), 40 * y, 9);
  alpha->SetFullyOpaque(false);
  TIOParamsVals params;
  const Bytes bytes = Write(bitmap, params, 0);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "a.jp2", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Dump(dir, "a.jp2")["numcomps"], "4");
  const std::vector<Component> comps = Decompress(dir, "a.jp2");
  ASSERT_EQ(comps.size(), 4u);
  // The first sample of row 6 at nine samples a row: 40 * 6 = 240.
  EXPECT_EQ(comps[3].samples[9 * 6], 240);
  TIEBitmap back;
  TIOParamsVals readParams;
  ASSERT_FALSE(Load(bytes, back, readParams).aborted);
  EXPECT_EQ(readParams.SamplesPerPixel, 3);
  EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
}

// A picture with alpha is written with an opacity component that reads back
// as alpha through Pillow, opj_decompress and our reader: RGBA, or grey and
// alpha (a grey picture, so that its luminance is its value).
TEST(J2000Write, AlphaReadsBackEverywhere) {
  REQUIRE_OPJ();
  if (!HavePillow()) GTEST_SKIP() << "python3-pil is not installed";
  const struct {
    const char* name;
    int32_t format;
    uint8_t colorSpace;
  } cases[] = {{"JP2 RGBA", 0, 1},
               {"code stream RGBA", 1, 1},
               {"JP2 grey and alpha", 0, 0},
               {"code stream grey and alpha", 1, 0}};
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap bitmap;
    Picture(bitmap, 9, 7);
    // With the three channels equal, the luminance is (21 + 71 + 8) * v / 100 = v, so the grey
    // file can be compared with the bitmap without loss.
    if (c.colorSpace == 0)
      for (int32_t y = 0; y < 7; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
        for (int32_t x = 0; x < 9; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2];
      }
    TIEBitmap* alpha = bitmap.GetAlphaChannel();
    // Alpha varies along both axes, so a transposed or shifted plane shows. The last sums pass 255
    // and wrap: 6 * 40 + 8 * 3 = 264 is stored as 8.
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 9; ++x) static_cast<uint8_t*>(alpha->GetScanline(y))[x] = uint8_t(y * 40 + x * 3);
    alpha->SetFullyOpaque(false);
    TIOParamsVals params;
    params.J2000ColorSpace = c.colorSpace;
    bool aborted = true;
    const Bytes bytes = Write(bitmap, params, c.format, &aborted);
    ASSERT_FALSE(aborted);
    const std::string file = c.format == 0 ? "a.jp2" : "a.j2k";
    testsupport::WriteFileBytes(dir / file, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(Dump(dir, file)["numcomps"], c.colorSpace == 0 ? "2" : "4");
    ExpectPillowsPicture(dir / file, bitmap);
    // opj_decompress's PNG carries the same alpha.
    ASSERT_TRUE(testsupport::RunSucceeds("opj_decompress -i " + ShellQuote((dir / file).string()) + " -o " +
                                         ShellQuote((dir / "a.png").string()) + " >/dev/null 2>&1"));
    ExpectPillowsPicture(dir / "a.png", bitmap);
    TIEBitmap back;
    TIOParamsVals readParams;
    ASSERT_FALSE(Load(bytes, back, readParams).aborted);
    EXPECT_EQ(RGBOf(back), RGBOf(bitmap));
    EXPECT_EQ(AlphaOf(back), AlphaOf(bitmap));
  }
}

TEST(J2000Write, LossyRateShrinksTheFile) {
  REQUIRE_OPJ();
  TIEBitmap bitmap;
  Picture(bitmap, 64, 64);
  TIOParamsVals params;
  const size_t lossless = Write(bitmap, params, 1).size();
  // The same params are reused with the rate alone set by the test, so the size difference comes
  // from the rate.
  params.J2000Rate = 0.05;
  const Bytes lossy = Write(bitmap, params, 1);
  // Two bounds: one relative to the lossless file, one absolute, 12288 / 20 = 614 plus 400, or
  // 1014 bytes.
  EXPECT_LT(lossy.size(), lossless / 4);
  // 1/20 of 64 x 64 x 3 bytes, with room for the headers.
  EXPECT_LT(lossy.size(), 64u * 64 * 3 / 20 + 400);
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "l.j2k", std::string(lossy.begin(), lossy.end()));
  EXPECT_EQ(Dump(dir, "l.j2k")["qmfbid"], "0");  // the irreversible wavelet
}

TEST(J2000Write, OptionTextUsesAPointInEveryLocale) {
  // Order 7 stands for a value with no name in the option text: the prg part is then left out. A
  // whole rate is printed without a decimal point.
  struct Case {
    double rate;
    uint8_t order;
    const char* text;
  } cases[] = {{0.5, 1, "rate=0.5 prg=rlcp"}, {1.0, 0, "rate=1 prg=lrcp"}, {0.25, 7, "rate=0.25"}};
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    // Copied into a string, because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, name)) GTEST_SKIP() << name << " is not installed (locales-all)";
    // Sets the C++ global locale as well, since streams take their number format from it and
    // printf-style calls from the C one.
    std::locale::global(std::locale(name));
    // Proves that the locale is in force: if it still had a point, the texts below would match
    // without testing anything.
    EXPECT_EQ(std::string(1, *std::localeconv()->decimal_point), std::string(name) == "C" ? "." : ",");
    for (const Case& c : cases) EXPECT_EQ(J2000OptionText(c.rate, c.order), c.text);
    // The order matters: making the classic locale global also resets the C locale to "C", so the
    // saved C locale has to be restored after it.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, old.c_str());
  }
}

}  // namespace

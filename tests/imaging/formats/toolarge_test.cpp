// A picture whose buffer cannot be had is too large, never damaged: each
// reader, given an honest header of a picture of some hundreds of megabytes,
// runs in a process whose address space leaves no room for its buffer (or,
// for JPEG 2000, for OpenJPEG's) and whose temporary-file folder cannot be
// made, so that memory, blocks of rows and a temporary file all fail. The
// refusal must be of the too-large kind, naming the size in pixels and the
// bytes the buffer asked for.
//
// The driver comes from a build without sanitizers (their run-times cannot
// start under an address-space limit); scripts/test makes one.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/imaging/formats/j2ktest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/gifbytes.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// Room for the driver and the libraries it maps, far short of any picture below.
constexpr int64_t kAddressSpace = int64_t(192) << 20;
// Pictures of 132 million pixels: within what every reader takes on its
// header's word or on the data that follows, about 400 MB as 24-bit rows.
constexpr int32_t kWidth = 11001, kHeight = 12000;

std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }
std::string Be16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v); }

// Bytes of width x height pixels of bits each, rows padded to 32 bits.
int64_t BufferBytes(int64_t width, int64_t height, int64_t bits) { return (width * bits + 31) / 32 * 4 * height; }

std::string Grouped(int64_t n) {
  std::string s = std::to_string(n);
  for (int64_t at = int64_t(s.size()) - 3; at > 0; at -= 3) s.insert(size_t(at), ",");
  return s;
}

std::string Refusal(const std::string& format, const std::string& what, int64_t width, int64_t height, int64_t bytes) {
  return format + ": no buffer can be had for the " + what + " of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels (" + Grouped(bytes) + " bytes)";
}

std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  return Be32(uint32_t(data.size())) + body +
         Be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A PNG's header and the start of its data: the pixels are never reached.
std::string Png(int colorType, bool interlaced) {
  const std::string ihdr = Be32(kWidth) + Be32(kHeight) + std::string{8, char(colorType), 0, 0, char(interlaced)};
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) +
         PngChunk("IDAT", std::string("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}

// cjpeg's grey JPEG of 16 x 16 with its frame made width x height, and
// padding bytes after its first scan header: the data a picture of that size
// could plausibly be made of, though not a decodable one.
std::string Jpeg(bool progressive, int32_t width, int32_t height, size_t padding) {
  testsupport::Raster grey{16, 16, 1, std::vector<uint8_t>(256, 128)};
  std::string jpeg =
      testsupport::Cjpeg(grey, progressive ? std::vector<std::string>{"-progressive"} : std::vector<std::string>{});
  const size_t sof = jpeg.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
  const size_t sos = jpeg.find("\xFF\xDA");
  if (jpeg.empty() || sof == std::string::npos || sos == std::string::npos) return {};
  jpeg.replace(sof + 5, 4, Be16(uint32_t(height)) + Be16(uint32_t(width)));
  const size_t scan = sos + 2 + ((size_t(uint8_t(jpeg[sos + 2])) << 8) | uint8_t(jpeg[sos + 3]));
  jpeg.insert(scan, padding, '\0');
  return jpeg;
}

// A frame of 4 colours over the whole screen, with LZW data for a few rows
// and as many bytes as that many pixels take at the most a byte can give; or
// (animated) that frame one row high, a second frame of one pixel after it,
// and the screen they are composed on left to be made.
std::string Gif(bool animated) {
  const std::vector<int> literals(160000, 1);
  std::vector<giftest::Frame> frames{
      giftest::Frame{.w = kWidth, .h = animated ? 1 : kHeight, .data = giftest::Uncompressed(2, literals)}};
  if (animated) frames.push_back(giftest::Frame{.pixels = {2}});
  const giftest::Bytes b = giftest::Gif(kWidth, kHeight, {0, 0, 0, 90, 90, 90, 180, 180, 180, 255, 255, 255}, frames);
  return std::string(b.begin(), b.end());
}

std::string Bmp() {
  return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(kWidth) + Le32(kHeight) + Le16(1) + Le16(24) + Le32(0) +
         Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
}

std::string Tga() {
  return std::string{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0} + Le16(kWidth) + Le16(kHeight) + std::string{24, 0};
}

std::string Pcx() {
  std::string h = std::string{0x0A, 5, 1, 8} + Le16(0) + Le16(0) + Le16(kWidth - 1) + Le16(kHeight - 1) + Le16(72) +
                  Le16(72) + std::string(48, '\0') + std::string{0, 3} + Le16(kWidth + 1) + Le16(1);
  h.resize(128, '\0');
  return h + std::string(1024, '\xC1');
}

// RGB, one Deflate strip of as many bytes as its samples take at the most a
// byte can give.
std::string Tiff() {
  tiffbuild::Builder t(false);
  const std::string strip(size_t(int64_t(kWidth) * kHeight * 3 / 4096 + 1), '\x55');
  const uint32_t at = t.Append(strip);
  t.SetFirstIFD(t.AddIFD({t.Long(256, {kWidth}), t.Long(257, {kHeight}), t.Short(258, {8, 8, 8}), t.Short(259, {8}),
                          t.Short(262, {2}), t.Long(273, {at}), t.Short(277, {3}), t.Long(278, {kHeight}),
                          t.Long(279, {uint32_t(strip.size())})}));
  return t.Bytes();
}

// RGB, run-length coded: the row table and 2 bytes of data for every row.
std::string Psd() {
  std::string p = "8BPS" + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(kHeight) + Be32(kWidth) + Be16(8) + Be16(3) +
                  Be32(0) + Be32(0) + Be32(0) + Be16(1);
  for (int i = 0; i < 3 * kHeight; ++i) p += Be16(2);
  for (int i = 0; i < 3 * kHeight; ++i) p += std::string{char(0x81), 0};
  return p;
}

// opj_compress's flat grey picture of 8000 x 8000, a few hundred bytes: what
// cannot be had is OpenJPEG's own tile of 32-bit samples (256 MB), which it
// reports in words of its own.
std::string FlatJ2000(const testsupport::TempDir& dir) {
  testsupport::WriteFileBytes(dir / "flat.pgm", "P5\n8000 8000\n255\n" + std::string(size_t(8000) * 8000, '\x80'));
  const j2ktest::Bytes b = j2ktest::Compress(dir, "flat.pgm", "opj.jp2", "");
  fs::remove(dir / "flat.pgm");
  return std::string(b.begin(), b.end());
}

struct Case {
  const char* name;  // its extension picks the reader
  std::string bytes;
  std::string refusal;
  int jpegScale = 1;
};

TEST(TooLarge, EveryReaderWhoseBufferCannotBeHadSaysTheSizeAndIsNoDamage) {
#ifndef DUPLEXION_TOOLARGE_LOAD
  GTEST_SKIP() << "no driver: it comes from a build without sanitizers (DUPLEXION_UNSANITIZED_BUILD)";
#else
  const fs::path driver = DUPLEXION_TOOLARGE_LOAD;
  if (!fs::exists(driver)) GTEST_SKIP() << "no driver at " << driver << ": scripts/test makes it";
  if (!testsupport::HaveTool("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is missing";
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is missing";
  if (!j2ktest::HaveOpj()) GTEST_SKIP() << "opj_compress (libopenjp2-tools) is missing";
  testsupport::TempDir dir;
  const int64_t rgb = BufferBytes(kWidth, kHeight, 24);
  // libjpeg's coefficients of a stream of several scans: 8 x 8 blocks of 64 two-byte values.
  const int64_t coefficients = int64_t(kWidth + 7) / 8 * ((kHeight + 7) / 8) * 128;
  const Case cases[] = {
      {"grey.png", Png(0, false), Refusal("PNG", "picture", kWidth, kHeight, rgb)},
      // Its passes fill each row a pixel at a time: the reader's own buffer of all rows comes first.
      {"interlaced-rgba.png", Png(6, true), Refusal("PNG", "picture", kWidth, kHeight, int64_t(kWidth) * 4 * kHeight)},
      {"grey.jpg", Jpeg(false, kWidth, kHeight, 300000), Refusal("JPEG", "picture", kWidth, kHeight, rgb)},
      // Decoded at half its size, as the viewer's fast mode asks.
      {"halved.jpg", Jpeg(false, 2 * kWidth, 2 * kHeight, 1100000), Refusal("JPEG", "picture", kWidth, kHeight, rgb),
       2},
      {"progressive.jpg", Jpeg(true, kWidth, kHeight, 300000),
       Refusal("JPEG", "coefficients of the picture", kWidth, kHeight, coefficients)},
      {"four-colours.gif", Gif(false), Refusal("GIF", "frame", kWidth, kHeight, rgb)},
      {"animated.gif", Gif(true), Refusal("GIF", "logical screen", kWidth, kHeight, rgb)},
      {"rgb.bmp", Bmp(), Refusal("BMP", "picture", kWidth, kHeight, rgb)},
      {"rgb.tga", Tga(), Refusal("Targa", "picture", kWidth, kHeight, rgb)},
      {"rgb.ppm", "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n",
       Refusal("PNM", "picture", kWidth, kHeight, rgb)},
      {"rgb.pcx", Pcx(), Refusal("PCX", "picture", kWidth, kHeight, rgb)},
      {"deflate.tif", Tiff(), Refusal("TIFF", "page", kWidth, kHeight, rgb)},
      {"rle.psd", Psd(), Refusal("PSD", "picture", kWidth, kHeight, rgb)},
      {"flat-grey.jp2", FlatJ2000(dir),
       Refusal("JPEG 2000", "decoder's samples of the picture", 8000, 8000, int64_t(8000) * 8000 * 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const fs::path file = dir / c.name;
    testsupport::WriteFileBytes(file, c.bytes);
    int status = -1;
    const std::string out = testsupport::RunCommand(
        "prlimit --as=" + std::to_string(kAddressSpace) + " -- " + testsupport::ShellQuote(driver.string()) + " " +
            testsupport::ShellQuote(file.string()) + " " + std::to_string(c.jpegScale),
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "too large: " + c.refusal + "\n");
  }
#endif
}

}  // namespace

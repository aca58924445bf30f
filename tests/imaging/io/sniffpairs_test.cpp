// Formats whose content tests could both answer for the same bytes: the
// sniffer's order and each reader's own test must still name every file as
// what it is, with the tests the library's start-up installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "platform/classes/streams.h"
#include "tests/support/testsupport.h"

namespace {

using namespace std::string_literals;

std::string Data(const char* name) { return testsupport::ReadFileBytes(testsupport::DataFile(name)); }

std::string WithByte(std::string s, size_t at, char value) {
  s[at] = value;
  return s;
}

struct Case {
  const char* name;
  std::string bytes;
  int32_t id;
};

TEST(SnifferPairs, EachFileOfAnOverlappingPairIsDetectedAsItself) {
  const std::vector<Case> cases = {
      // TIFF and camera raw: a DNG is a TIFF with a raw sensor image.
      {"TIFF little-endian", Data("twopage_le.tif"), ioTIFF},
      {"TIFF big-endian", Data("twopage_be.tif"), ioTIFF},
      {"TIFF with EXIF", Data("exif_gps.tif"), ioTIFF},
      {"DNG", Data("raw/tiny_rggb_32x24.dng"), ioRAW},
      // TIFF and HD Photo share the byte-order mark and the IFD layout.
      {"HD Photo", Data("hdphoto/rgb_20x12.wdp"), ioHDP},
      // ICO and CUR differ only in the directory's type field.
      {"icon, 32 bits, three sizes", Data("ico/im_32bit_3sizes.ico"), ioICO},
      {"icon with PNG images", Data("ico/pil_png_16_32_256.ico"), ioICO},
      {"icon, 4 bits", Data("ico/im_4bit_16.ico"), ioICO},
      {"cursor", Data("ico/im_cursor_32.cur"), ioCUR},
      {"icon relabelled as a cursor", WithByte(Data("ico/im_4bit_16.ico"), 2, 2), ioCUR},
      {"cursor relabelled as an icon", WithByte(Data("ico/im_cursor_32.cur"), 2, 1), ioICO},
      // The portable-map variants, plain and raw.
      {"PGM file", Data("pxm/ramp_9x4.pgm"), ioPXM},
      {"P1", "P1\n2 2\n0 1\n1 0\n"s, ioPXM},
      {"P2", "P2\n2 1\n255\n0 255\n"s, ioPXM},
      {"P3", "P3\n1 1\n255\n1 2 3\n"s, ioPXM},
      {"P4", "P4\n8 1\n\x55"s, ioPXM},
      {"P5", "P5\n2 1\n255\n\0\xFF"s, ioPXM},
      {"P6 with a comment", "P6\n# made by hand\n1 1\n255\n\1\2\3"s, ioPXM},
      {"P6 with blanks", "P6 1 1 255\n\1\2\3"s, ioPXM},
      // JP2 wraps a J2K code stream in boxes.
      {"JP2", Data("j2000/rgb_16x12.jp2"), ioJP2},
      {"J2K", Data("j2000/grey12_16x12_step2.j2k"), ioJ2K},
  };
  for (const Case& c : cases) {
    TStringStream s("lead" + c.bytes);
    s.SetPosition(4);
    EXPECT_EQ(IEDetectStreamFormat(s), c.id) << c.name;
    EXPECT_EQ(s.Position(), 4) << c.name;
  }
}

TEST(SnifferPairs, NearMissesAreNotTakenForTheOtherFormat) {
  const std::vector<Case> cases = {
      // HD Photo's mark in front of a plain TIFF body: not HD Photo, whose own
      // tags are missing; the TIFF test does not look at the version word.
      {"HD Photo mark on a TIFF", WithByte(Data("twopage_le.tif"), 2, '\xBC'), ioTIFF},
      // A portable arbitrary map and a "P" that is only a letter.
      {"P7", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n\1\2\3"s, 0},
      {"P0", "P0\n1 1\n255\n\1\2\3zzzzzzzzzzzzzzzz"s, 0},
      // A code stream mark inside a box that is no JP2 signature box.
      {"J2K behind a foreign box", "\0\0\0\x0Cxyz \r\n\x87\n"s + Data("j2000/grey12_16x12_step2.j2k"), 0},
  };
  for (const Case& c : cases) {
    TStringStream s(c.bytes);
    EXPECT_EQ(IEDetectStreamFormat(s), c.id) << c.name;
    EXPECT_EQ(s.Position(), 0) << c.name;
  }
}

TEST(SnifferPairs, ByFileTheExtensionOnlyDecidesBetweenIconAndCursor) {
  testsupport::TempDir dir;
  struct FileCase {
    const char* name;
    std::string bytes;
    int32_t id;
  };
  const std::vector<FileCase> cases = {
      {"cursor.ico", Data("ico/im_cursor_32.cur"), ioICO},
      {"icon.cur", Data("ico/im_4bit_16.ico"), ioCUR},
      {"raw.nef", Data("raw/tiny_rggb_32x24.dng"), ioRAW},
      // A raw file under a TIFF name is TIFF-shaped, but its content says raw.
      {"raw.tif", Data("raw/tiny_rggb_32x24.dng"), 0},
      {"tiff.tif", Data("twopage_le.tif"), ioTIFF},
      {"photo.wdp", Data("hdphoto/rgb_20x12.wdp"), ioHDP},
      {"stream.j2k", Data("j2000/grey12_16x12_step2.j2k"), ioJ2K},
      {"boxed.jp2", Data("j2000/rgb_16x12.jp2"), ioJP2},
      // Content and extension disagree on anything else: nothing.
      {"boxed.j2k", Data("j2000/rgb_16x12.jp2"), 0},
  };
  for (const FileCase& c : cases) {
    const auto path = dir.Path() / c.name;
    testsupport::WriteFileBytes(path, c.bytes);
    EXPECT_EQ(IEDetectFileFormat(path.string(), true), c.id) << c.name;
  }
}

}  // namespace

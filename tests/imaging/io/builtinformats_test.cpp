// Every built-in format the registry lists, as the library's start-up leaves
// it: either a reader for it is part of this build and reads a small fixture,
// or the format fails as unbuilt (abort flag, target untouched, one finish).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/testsupport.h"

namespace {

TEST(BuiltinFormats, EveryListedFormatIsReadableOrFailsAsUnbuilt) {
  // A format with a reader needs a row here; sizes as exiftool reports them.
  struct Fixture {
    int32_t id;
    const char* file;
    int32_t width, height;
  };
  const std::vector<Fixture> fixtures = {
      {ioJPEG, "FujiFilm-MM.jpg", 8, 8}, {ioTIFF, "twopage_le.tif", 4, 3}, {ioPNG, "png_rgba_text.png", 5, 4},
      {ioBMP, "bmp_palette4_5x4.bmp", 5, 4},
      {ioGIF, "gif_anim5.gif", 12, 10}, {ioPCX, "pcx/pil_24bit_11x5.pcx", 11, 5},
      {ioDCX, "pcx/two_pages.dcx", 11, 5}, {ioTGA, "tga/pil_rgb_7x5.tga", 7, 5},
      {ioICO, "ico/im_32bit_3sizes.ico", 16, 16}, {ioCUR, "ico/im_cursor_32.cur", 32, 32},
      {ioPXM, "pxm/ramp_9x4.pgm", 9, 4}, {ioWBMP, "wbmp/dither_19x5.wbmp", 19, 5},
      // Raw pixels have no header: the target's size says what the data holds.
      {ioBMPRAW, "bmp_palette4_5x4.bmp", 5, 4},
      {ioPSD, "psd/im_rgb8_layers_9x7.psd", 9, 7},
      {ioJP2, "j2000/rgb_16x12.jp2", 16, 12}, {ioJ2K, "j2000/grey12_16x12_step2.j2k", 31, 12},
      {ioRAW, "raw/tiny_rggb_32x24.dng", 30, 22}, {ioDICOM, "dicom/signed16_7x5x3_rle.dcm", 7, 5},
      {ioHDP, "hdphoto/rgb_20x12.wdp", 20, 12}};
  ASSERT_GT(IEFileFormatCount(), 0);
  size_t readable = 0;
  for (int32_t i = 0; i < IEFileFormatCount(); ++i) {
    const TIEFileFormatInfo& entry = *IEFileFormatAt(i);
    if (!entry.IsBuiltIn || !entry.CanRead()) continue;
    SCOPED_TRACE(entry.FormatName);
    const bool built = entry.FileType == ioJPEG || IEGetBuiltinReader(entry.FileType) != nullptr;
    const Fixture* fixture = nullptr;
    for (const Fixture& f : fixtures)
      if (f.id == entry.FileType) fixture = &f;
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    int32_t finished = 0;
    io->OnFinishWork = [&](TObject*) { ++finished; };
    if (built) {
      ASSERT_NE(fixture, nullptr) << "a readable format without a fixture";
      if (entry.FileType == ioBMPRAW) target.Allocate(fixture->width, fixture->height, ie24RGB);
      io->ParamsFromFileFormat(testsupport::DataFile(fixture->file).string(), entry.FileType);
      EXPECT_EQ(io->Params().FileType, entry.FileType);
      EXPECT_EQ(io->Params().Width, fixture->width);
      EXPECT_EQ(io->Params().Height, fixture->height);
      ++readable;
    } else {
      EXPECT_EQ(fixture, nullptr) << "a fixture for a format without a reader";
      const std::string any = testsupport::DataFile("FujiFilm-MM.jpg").string();
      io->ParamsFromFileFormat(any, entry.FileType);
      EXPECT_EQ(io->Params().FileType, 0);
      EXPECT_EQ(finished, 1);
      io->LoadFromFileFormat(any, entry.FileType);
      EXPECT_TRUE(io->Aborting());
      EXPECT_EQ(target.GetWidth(), 0);
      EXPECT_EQ(finished, 2);
    }
  }
  EXPECT_EQ(readable, fixtures.size());
}

// .pnm (any of PBM, PGM and PPM) and .jpf (JPEG 2000 in its boxes) name their
// formats: such files load and save by their name as the usual names do.
TEST(BuiltinFormats, PnmAndJpfFilesGoByTheirName) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* usualName;  // the same bytes under the name the registry always knew
    int32_t type;
  };
  const std::string jp2 = testsupport::ReadFileBytes(testsupport::DataFile("j2000/rgb_16x12.jp2"));
  const std::vector<Case> cases = {
      {"bits.pnm", "P1\n3 2\n010\n101\n", "bits.pbm", ioPXM},
      {"grey.pnm", testsupport::ReadFileBytes(testsupport::DataFile("pxm/ramp_9x4.pgm")), "grey.pgm", ioPXM},
      {"colour.pnm", std::string("P6 2 1 255\n") + "\x01\x02\x03\xfa\xfb\xfc", "colour.ppm", ioPXM},
      {"boxes.JPF", jp2, "boxes.jp2", ioJP2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.bytes).string();
    const std::string usual = dir.Write(c.usualName, c.bytes).string();
    EXPECT_EQ(IEFileTypeOfExt(std::filesystem::path(path).extension().string()), c.type);
    EXPECT_EQ(IEDetectFileFormat(path, true), c.type);
    TIEBitmap byName, byUsualName;
    auto io = TVovidErIO::CreateFromBitmap(&byName);
    io->LoadFromFile(path);
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().FileType, c.type);
    auto other = TVovidErIO::CreateFromBitmap(&byUsualName);
    other->LoadFromFile(usual);
    ASSERT_FALSE(other->Aborting());
    ASSERT_GT(byName.GetWidth(), 0);
    EXPECT_EQ(byName.GetWidth(), byUsualName.GetWidth());
    EXPECT_EQ(byName.GetHeight(), byUsualName.GetHeight());
    EXPECT_EQ(byName.GetPixelFormat(), byUsualName.GetPixelFormat());
    EXPECT_EQ(pixeltest::RGBOf(byName), pixeltest::RGBOf(byUsualName));
    // Saved under the name, the file is of the format the name says.
    const std::string saved = (dir / (std::string("saved-") + c.name)).string();
    io->SaveToFile(saved);
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(IEDetectFileFormat(saved, false), c.type);
  }
}

}  // namespace

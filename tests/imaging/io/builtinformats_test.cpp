// Every built-in format the registry lists, as the library's start-up leaves
// it: either a reader for it is part of this build and reads a small fixture,
// or the format fails as unbuilt (abort flag, target untouched, one finish).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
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

}  // namespace

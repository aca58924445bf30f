// PNG and BMP through the I/O component: SaveToFile picks the writer by the
// extension, LoadFromFile the reader, and the alpha channel travels both ways.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "tests/support/testsupport.h"

namespace {

TRGB ColourAt(int32_t x, int32_t y) {
  const int i = (x * 3 + y * 5) % 30;
  return TRGB{uint8_t(i * 7), uint8_t(255 - i * 3), uint8_t(i * 8)};
}

TEST(PngBmpComponent, SaveToFileAndLoadFromFileByExtension) {
  struct Case {
    const char* name;
    int32_t spp;
    uint8_t compression;
    bool alpha;  // kept through the file
  };
  const Case cases[] = {
      {"a.png", 3, 0, true},
      {"a.bmp", 3, 0, true},
      {"a.dib", 3, 0, false},
      {"a.rle", 1, 1, false},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap source;
    source.Allocate(17, 9, ie24RGB);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        source.SetPixel24(x, y, ColourAt(x, y));
        if (c.alpha) source.SetAlphaValue(x, y, uint8_t(x * 15));
      }
    auto out = TVovidErIO::CreateFromBitmap(&source);
    out->Params().SamplesPerPixel = c.spp;
    out->Params().BMPCompression = c.compression;
    out->Params().BMPAlphaOption = c.alpha;
    const std::string path = (dir / c.name).string();
    out->SaveToFile(path);
    ASSERT_FALSE(out->Aborting());

    TIEBitmap loaded;
    auto in = TVovidErIO::CreateFromBitmap(&loaded);
    in->Params().BMPAlphaOption = c.alpha;
    in->LoadFromFile(path);
    ASSERT_FALSE(in->Aborting());
    ASSERT_EQ(loaded.GetWidth(), 17);
    ASSERT_EQ(loaded.GetHeight(), 9);
    EXPECT_EQ(loaded.HasAlphaChannel(), c.alpha);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        ASSERT_EQ(loaded.GetPixel24(x, y), ColourAt(x, y)) << x << "," << y;
        if (c.alpha) ASSERT_EQ(loaded.GetAlpha(x, y), uint8_t(x * 15)) << x << "," << y;
      }
  }
}

}  // namespace

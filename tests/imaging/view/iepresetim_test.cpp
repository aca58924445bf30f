/*
 * Checks the built-in preset pictures against a table of known sizes, colour types and picture
 * rectangles, then checks that the list can be torn down and built again. The bytes of a preset go
 * two ways, into a temporary file for pngcheck and through a memory stream into TVovidErIO, and
 * both readings must give the size in the table. The first test needs the list that start-up
 * filled; the second leaves it filled again, so the two can run in either order.
 */
#include "imaging/view/iepresetim.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/vovideriocomp.h"
#include "tests/support/testsupport.h"

namespace {

struct Expected {
  int32_t width, height;
  const char* pngcheckKind;  // how pngcheck -v names the colour type
  int32_t left, top, right, bottom;
};

const Expected kExpected[] = {
    {162, 159, "32-bit RGB+alpha", 18, 29, 140, 119},
    {112, 100, "24-bit RGB", 13, 1, 95, 98},
    {163, 108, "8-bit palette", 30, 14, 147, 92},
    {150, 150, "8-bit palette", 17, 17, 131, 131},
};

// The test program's library start-up has run: the four presets are listed in order.
TEST(PresetImages, FourFramesAfterStartUp) {
  const auto& presets = IEPresetImages();
  ASSERT_EQ(presets.size(), std::size(kExpected));
  testsupport::TempDir dir;
  for (size_t i = 0; i < presets.size(); ++i) {
    SCOPED_TRACE("preset " + std::to_string(i));
    const TIEPresetImage& p = *presets[i];
    const Expected& e = kExpected[i];
    EXPECT_EQ(p.FileType, ioPNG);
    EXPECT_EQ((std::array{p.PictureLeft, p.PictureTop, p.PictureRight, p.PictureBottom}),
              (std::array{e.left, e.top, e.right, e.bottom}));
    ASSERT_GT(p.Size, 8);
    const std::string bytes(reinterpret_cast<const char*>(p.Data), size_t(p.Size));

    // An independent reader agrees on the stream.
    const std::string path = (dir / ("preset" + std::to_string(i) + ".png")).string();
    testsupport::WriteFileBytes(path, bytes);
    int status = -1;
    const std::string report = testsupport::RunCommand("pngcheck -v '" + path + "' 2>&1", &status);
    // 127 is the shell's status for a command it cannot find. The skip returns from the test body,
    // so at the first preset it ends the component checks as well.
    if (status == 127) GTEST_SKIP() << "pngcheck is not installed";
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find(std::to_string(e.width) + " x " + std::to_string(e.height) + " image, " + e.pngcheckKind),
              std::string::npos)
        << report;
    if (i == 2) EXPECT_NE(report.find("tRNS"), std::string::npos) << "the notebook page has transparent parts";

    // And so does ours, through the component.
    TIEBitmap bmp;
    auto io = TVovidErIO::CreateFromBitmap(&bmp);
    TIEMemStream stream(p.Data, p.Size);
    io->LoadFromStream(stream);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().FileType, ioPNG);
    EXPECT_EQ(bmp.GetWidth(), e.width);
    EXPECT_EQ(bmp.GetHeight(), e.height);
  }
}

TEST(PresetImages, ShutDownEmptiesTheListAndStartUpRebuildsIt) {
  // Just the address is kept, because the entry it came from leaves the list at shutdown; the
  // rebuilt entry must point at the same bytes.
  const uint8_t* first = IEPresetImages().at(0)->Data;
  IEPresetImagesFinalize();
  EXPECT_TRUE(IEPresetImages().empty());
  IEPresetImagesInitialize();
  ASSERT_EQ(IEPresetImages().size(), 4u);
  EXPECT_EQ(IEPresetImages()[0]->Data, first);
}

}  // namespace

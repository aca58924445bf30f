// A picture control attached to the load-and-save component: a load lands in
// the control's own bitmap, checked against Pillow's decoding of the file.
#include <gtest/gtest.h>

#include <memory>

#include "imaging/io/vovideriocomp.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace {

// The reader is given a file with alpha, but the control's bitmap holds 24-bit pixels, so the
// colours must arrive unblended and the alpha must be gone.
TEST(AttachedTImage, APngLoadsIntoThePicturesOwnBitmapWithoutAlpha) {
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow is not installed";
  const auto file = testsupport::DataFile("png_rgba_text.png");
  const testsupport::PilPicture pil = testsupport::PilDecodeFiles({file})[0];
  ASSERT_TRUE(pil.ok) << pil.error;
  ASSERT_EQ(pil.mode, "RGBA");

  TImage image(nullptr);
  TVovidErIO io(nullptr);
  io.SetAttachedTImage(&image);
  TBitmap* shown = image.Picture()->Bitmap();
  // Clearing the flag just before the load makes the later Modified check prove that the load
  // itself set it.
  shown->SetModified(false);
  io.LoadFromFile(file.string());
  ASSERT_FALSE(io.Aborting());

  EXPECT_EQ(image.Picture()->Bitmap(), shown) << "the picture keeps its bitmap object";
  EXPECT_EQ(io.IEBitmap()->VclBitmap(), shown) << "the target wraps it, no copy";
  EXPECT_TRUE(shown->Modified());
  EXPECT_FALSE(io.IEBitmap()->HasAlphaChannel());
  ASSERT_EQ(shown->Width(), pil.width);
  ASSERT_EQ(shown->Height(), pil.height);
  // The loop below steps three bytes per pixel, so any other format has to stop the test here.
  ASSERT_EQ(shown->PixelFormat(), pf24bit);
  int wrong = 0;
  for (int32_t y = 0; y < pil.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(shown->ScanLine(y));
    for (int32_t x = 0; x < pil.width; ++x) {
      const uint8_t* want = pil.Rgba(x, y);  // the colour as stored; the alpha is dropped
      // A pf24bit row stores blue, green, red while the expected pixel is red, green, blue, hence
      // index 0 against want[2]. Each differing pixel adds one, whichever of its channels differ.
      wrong += row[x * 3] != want[2] || row[x * 3 + 1] != want[1] || row[x * 3 + 2] != want[0];
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(AttachedTImage, AFreedControlLeavesAnEmptyOwnTarget) {
  // Held by pointer so that the control can be destroyed while the component still lives.
  auto image = std::make_unique<TImage>(nullptr);
  TVovidErIO io(nullptr);
  io.SetAttachedTImage(image.get());
  io.LoadFromFile(testsupport::DataFile("png_rgba_text.png").string());
  ASSERT_EQ(image->Picture()->Bitmap()->Width(), 5);
  image.reset();
  EXPECT_EQ(io.AttachedTImage(), nullptr);
  EXPECT_EQ(io.GetTargetGraphic(), nullptr);
  // The order matters: the attached control and the target graphic must already be null here, and
  // IEBitmap is used only once CheckTarget has returned true.
  ASSERT_TRUE(io.CheckTarget());
  EXPECT_TRUE(io.IEBitmap()->IsEmpty());
  io.LoadFromFile(testsupport::DataFile("png_rgba_text.png").string());
  EXPECT_EQ(io.IEBitmap()->GetWidth(), 5);
}

}  // namespace

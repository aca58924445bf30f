// Photoshop documents through a view's I/O component with the real PSD codec:
// the view's layers saved and loaded, and the two layer switches.
#include <gtest/gtest.h>

#include <string>

#include "imaging/io/vovideriocomp.h"
#include "imaging/view/ielayers.h"
#include "platform/classes/streams.h"
#include "tests/imaging/view/viewtest.h"
#include "tests/support/testsupport.h"

namespace {

// Leaves the codec table as it is, so saves and loads here go through real PSD bytes in the
// stream.
class PSDView : public viewtest::ViewTest {};

TEST_F(PSDView, ThreeLayersComeBackInAnotherView) {
  TVovidErView* from = MakeView(100, 80);
  // The largest values are 9 * 20 = 180 and 7 * 30 = 210, so nothing wraps and each pixel differs
  // from its neighbours.
  FillImage(from, 10, 8, [](int32_t x, int32_t y) { return TRGB{uint8_t(x * 20), uint8_t(y * 30), 7}; });
  from->GetLayer(0)->Name = "unten";
  const int32_t second = from->AddLayer();
  TIELayer* l1 = from->GetLayer(second);
  l1->Bitmap->Allocate(4, 3, ie24RGB);
  l1->Bitmap->Fill(0);
  // One marked pixel in the last column and row of a black layer reveals flipped or shifted rows,
  // and its three different values reveal swapped channels.
  l1->Bitmap->SetPixel24(3, 2, TRGB{1, 2, 3});
  l1->Bitmap->GetAlphaChannel()->Fill(77);
  l1->Bitmap->GetAlphaChannel()->SetFullyOpaque(false);
  l1->PosX = 2;
  l1->PosY = 1;
  l1->Visible = false;
  l1->Name = "zwei";
  const int32_t third = from->AddLayer();
  TIELayer* l2 = from->GetLayer(third);
  l2->Bitmap->Allocate(3, 2, ie24RGB);
  l2->Bitmap->Fill(0);
  l2->Bitmap->SetPixel24(0, 1, TRGB{200, 100, 50});
  l2->PosX = 5;
  l2->PosY = 4;
  // A value for the whole layer, set on a layer whose alpha is left alone, so it is tested apart
  // from the per-pixel alpha of the second layer.
  l2->Transparency = 180;
  l2->Name = "drei";
  TMemoryStream s;
  from->GetIO()->SaveToStreamPSD(s);
  ASSERT_FALSE(from->GetIO()->Aborting());

  TVovidErView* to = MakeView(100, 80, ssNone, 200, 20);
  TVovidErIO* io = to->GetIO();
  io->Params().PSDLoadLayers = true;
  io->Params().PSDReplaceLayers = true;
  // The save leaves the position behind the written data, so the stream must be rewound before
  // loading.
  s.SetPosition(0);
  io->LoadFromStreamPSD(s);
  ASSERT_FALSE(io->Aborting());
  ASSERT_EQ(to->GetLayerCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    TIELayer* a = from->GetLayer(i);
    TIELayer* b = to->GetLayer(i);
    EXPECT_EQ(b->Name, a->Name) << i;
    EXPECT_EQ(b->PosX, a->PosX) << i;
    EXPECT_EQ(b->PosY, a->PosY) << i;
    EXPECT_EQ(b->Visible, a->Visible) << i;
    EXPECT_EQ(b->Transparency, a->Transparency) << i;
    // Sizes are asserted first because the loops below read both bitmaps using the dimensions of
    // the saved one.
    ASSERT_EQ(b->Bitmap->GetWidth(), a->Bitmap->GetWidth()) << i;
    ASSERT_EQ(b->Bitmap->GetHeight(), a->Bitmap->GetHeight()) << i;
    for (int32_t y = 0; y < a->Bitmap->GetHeight(); ++y)
      for (int32_t x = 0; x < a->Bitmap->GetWidth(); ++x) {
        ASSERT_EQ(b->Bitmap->GetPixel24(x, y), a->Bitmap->GetPixel24(x, y)) << i << " at " << x << "," << y;
        // A missing alpha channel counts as 255, so a layer without one equals a layer that comes
        // back with a fully opaque one.
        const uint8_t alpha = a->Bitmap->HasAlphaChannel() ? a->Bitmap->GetAlphaChannel()->GetPixelByte(x, y) : 255;
        const uint8_t back = b->Bitmap->HasAlphaChannel() ? b->Bitmap->GetAlphaChannel()->GetPixelByte(x, y) : 255;
        ASSERT_EQ(back, alpha) << i << " at " << x << "," << y;
      }
  }
}

TEST_F(PSDView, TheLayerSwitches) {
  const std::string bytes = testsupport::ReadFileBytes(testsupport::DataFile("psd/im_rgb8_layers_9x7.psd"));
  struct Row {
    bool load, replace;
    int32_t layers;        // the view's layers after the load
    int32_t layer1Width;
  };
  // The view starts with two layers of 4 x 4, the second current.
  for (const Row r : {Row{false, false, 2, 9}, Row{false, true, 2, 9}, Row{true, true, 3, 4}, Row{true, false, 5, 4}}) {
    TVovidErView* view = MakeView(100, 80);
    FillSolid(view, 4, 4, TRGB{1, 1, 1});
    view->AddLayer();
    TVovidErIO* io = view->GetIO();
    io->Params().PSDLoadLayers = r.load;
    io->Params().PSDReplaceLayers = r.replace;
    // Each row gets its own copy of the bytes, so every load starts at the beginning of the
    // document.
    TBytesStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    io->LoadFromStreamPSD(s);
    EXPECT_FALSE(io->Aborting()) << r.load << r.replace;
    ASSERT_EQ(view->GetLayerCount(), r.layers) << r.load << r.replace;
    // Without the layers the 9-pixel merged picture lands in the current
    // layer; replaced, layer 1 is the document's second layer (4 wide).
    EXPECT_EQ(view->GetLayer(1)->Bitmap->GetWidth(), r.layer1Width) << r.load << r.replace;
    if (r.load) {
      // The document's third layer ends up last either way, at index 2 when replacing and 4 when
      // appending.
      TIELayer* last = view->GetLayer(r.layers - 1);
      EXPECT_EQ(last->Name, "L3");
      EXPECT_EQ(last->PosX, 5);
      EXPECT_EQ(last->PosY, 2);
    }
  }
}

}  // namespace

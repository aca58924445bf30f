// The I/O component's PSD load and save bodies on a view's layers, through a
// test codec in the PSD row of the codec table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/io/iecodectable.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/ielayers.h"
#include "platform/classes/streams.h"
#include "tests/imaging/view/viewtest.h"

namespace {

// A w x h ie24RGB layer of one colour with its alpha channel all `alpha`.
TIEPSDLayer MakeLayer(int32_t w, int32_t h, TRGB colour, uint8_t alpha, int32_t x, int32_t y, bool visible = true) {
  // The bitmap is held by shared_ptr, so copies of the returned struct, such as those made when
  // filling layers_, refer to the same pixels.
  TIEPSDLayer l;
  l.Bitmap = std::make_shared<TIEBitmap>();
  l.Bitmap->Allocate(w, h, ie24RGB);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) l.Bitmap->SetPixel24(i, j, colour);
  l.Bitmap->GetAlphaChannel()->Fill(alpha);
  // The flag is separate from the alpha bytes, so it is cleared by hand after the fill, even when
  // alpha is 255.
  l.Bitmap->GetAlphaChannel()->SetFullyOpaque(false);
  l.PosX = x;
  l.PosY = y;
  l.Visible = visible;
  // The name comes from x alone, so two layers with the same x share a name; no test here tells
  // layers apart by it.
  l.Name = "layer " + std::to_string(x);
  return l;
}

constexpr int32_t kW = 8, kH = 6;  // the flattened picture the test reader paints

// Swaps the ioPSD codec for two lambdas. A test puts in layers_ what the reader should deliver,
// and after a save reads from the written members what the writer was given. Neither lambda
// touches the stream, so an empty TMemoryStream is enough for both directions.
class PSDBodies : public viewtest::ViewTest {
protected:
  void SetUp() override {
    ViewTest::SetUp();
    // The call hands back the entry it replaces, which is kept so that TearDown can put it back.
    saved_ = IESetBuiltinCodec(
        ioPSD, {.Reader =
                    [this](TStream&, TIEBitmap& b, TIOParamsVals& p, bool, TIEProgressRecord&, TIECodecCall& call) {
                      askedForLayers_ = call.PSDLoadLayers;
                      // Only the size and format are set and no pixel is written, so the tests
                      // check the flattened picture by its dimensions and not by its colours.
                      b.Allocate(kW, kH, ie24RGB);
                      p.Width = kW;
                      p.Height = kH;
                      // A copy, so layers_ still holds the expected values when the test compares
                      // them after the load.
                      call.Layers = layers_;
                    },
                .Writer =
                    [this](TStream&, TIEBitmap& b, TIOParamsVals&, TIEProgressRecord&, TIECodecCall& call) {
                      // Kept in the fixture because call is only a reference into the save in
                      // progress, while the checks run after it has returned.
                      written_ = call.Layers;
                      writtenSize_ = {b.GetWidth(), b.GetHeight()};
                      writtenFormat_ = b.GetPixelFormat();
                    }});
  }
  void TearDown() override {
    // Both lambdas capture this, so they must leave the codec table before the fixture is
    // destroyed.
    IESetBuiltinCodec(ioPSD, std::move(saved_));
    ViewTest::TearDown();
  }

  TIEBuiltinCodec saved_;
  std::vector<TIEPSDLayer> layers_;
  bool askedForLayers_ = false;
  std::vector<TIEPSDLayer> written_;
  std::pair<int32_t, int32_t> writtenSize_{};
  TIEPixelFormat writtenFormat_ = ieNoFormat;
};

TEST_F(PSDBodies, LayersReplaceTheViewsLayers) {
  TVovidErView* view = MakeView(100, 80);
  FillSolid(view, 4, 4, TRGB{1, 1, 1});
  // With the initial layer this makes three. Appending the three loaded ones would give six, so a
  // count of 3 proves the replacement.
  view->AddLayer();
  view->AddLayer();
  // The first layer sits at 0,0 and is as large as the flattened picture, so no background layer
  // is put beneath it. Colours, alphas and positions all differ, so swapped layers would show up.
  layers_ = {MakeLayer(kW, kH, {10, 0, 0}, 255, 0, 0), MakeLayer(3, 2, {0, 20, 0}, 128, 4, 1, false),
             MakeLayer(2, 2, {0, 0, 30}, 64, -1, -2)};
  TVovidErIO* io = view->GetIO();
  io->Params().PSDLoadLayers = true;
  io->Params().PSDReplaceLayers = true;
  TMemoryStream s;
  io->LoadFromStreamPSD(s);
  EXPECT_FALSE(io->Aborting());
  EXPECT_TRUE(askedForLayers_);
  ASSERT_EQ(view->GetLayerCount(), 3);  // the two old extra layers are gone
  for (int32_t i = 0; i < 3; ++i) {
    TIELayer* l = view->GetLayer(i);
    EXPECT_EQ(l->PosX, layers_[size_t(i)].PosX) << i;
    EXPECT_EQ(l->PosY, layers_[size_t(i)].PosY) << i;
    EXPECT_EQ(l->Visible, layers_[size_t(i)].Visible) << i;
    EXPECT_EQ(l->Bitmap->GetWidth(), layers_[size_t(i)].Bitmap->GetWidth()) << i;
    EXPECT_EQ(l->Bitmap->GetPixel24(0, 0), layers_[size_t(i)].Bitmap->GetPixel24(0, 0)) << i;
    EXPECT_EQ(l->Bitmap->GetAlphaChannel()->GetPixelByte(0, 0),
              layers_[size_t(i)].Bitmap->GetAlphaChannel()->GetPixelByte(0, 0))
        << i;
  }
  EXPECT_EQ(io->Params().FileType, ioPSD);
}

TEST_F(PSDBodies, AnOffsetFirstLayerGetsALockedTransparentBackground) {
  for (bool replace : {true, false}) {
    TVovidErView* view = MakeView(100, 80);
    FillSolid(view, 4, 4, TRGB{1, 1, 1});
    // The first layer covers only x 2 to 4 and y 1 to 3 of the 8 x 6 picture, which is what brings
    // in the extra background.
    layers_ = {MakeLayer(3, 3, {10, 0, 0}, 255, 2, 1), MakeLayer(2, 2, {0, 20, 0}, 255, -3, 0)};
    TVovidErIO* io = view->GetIO();
    io->Params().PSDLoadLayers = true;
    io->Params().PSDReplaceLayers = replace;
    TMemoryStream s;
    io->LoadFromStreamPSD(s);
    // Appending keeps layer 0 and starts at a new layer.
    const int32_t first = replace ? 0 : 1;
    // One background plus two loaded layers: 3 when replacing, 4 when appending behind the kept
    // layer 0.
    ASSERT_EQ(view->GetLayerCount(), first + 3) << replace;
    TIELayer* background = view->GetLayer(first);
    EXPECT_TRUE(background->Locked);
    EXPECT_EQ(background->PosX, 0);
    EXPECT_EQ(background->Bitmap->GetWidth(), kW);
    EXPECT_EQ(background->Bitmap->GetHeight(), kH);
    EXPECT_EQ(background->Bitmap->GetPixelFormat(), ie24RGB);
    ASSERT_TRUE(background->Bitmap->HasAlphaChannel());
    // The far corner (7, 5) has alpha 0, so the background adds nothing visible of its own.
    EXPECT_EQ(background->Bitmap->GetAlphaChannel()->GetPixelByte(kW - 1, kH - 1), 0);
    EXPECT_EQ(view->GetLayer(first + 1)->PosX, 2);
    EXPECT_EQ(view->GetLayer(first + 2)->PosX, -3);
    EXPECT_FALSE(view->GetLayer(first + 1)->Locked);
  }
}

TEST_F(PSDBodies, EmptyAndLongLayerLists) {
  TVovidErView* view = MakeView(100, 80);
  FillSolid(view, 4, 4, TRGB{1, 1, 1});
  TVovidErIO* io = view->GetIO();
  io->Params().PSDLoadLayers = true;
  TMemoryStream s;
  layers_.clear();
  io->LoadFromStreamPSD(s);
  EXPECT_FALSE(io->Aborting());
  // With an empty layer list the load falls back to the flattened picture, which goes into the
  // existing layer instead of removing it.
  EXPECT_EQ(view->GetLayerCount(), 1);
  EXPECT_EQ(view->GetLayer(0)->Bitmap->GetWidth(), kW);  // the flattened picture

  // 300 layers exceed what a byte could count. The red value wraps at 256, so layer 299 carries
  // 43.
  for (int32_t i = 0; i < 300; ++i) layers_.push_back(MakeLayer(2, 2, {uint8_t(i), 0, 0}, 255, 0, 0));
  io = view->GetIO();
  io->LoadFromStreamPSD(s);
  ASSERT_EQ(view->GetLayerCount(), 300);
  EXPECT_EQ(view->GetLayer(299)->Bitmap->GetPixel24(1, 1), (TRGB{43, 0, 0}));  // 299 mod 256
}

TEST_F(PSDBodies, ASingleLayersAlphaLiesWhereTheLayerLies) {
  struct Row {
    int32_t x, y;
  };
  // The rows cover a layer at the origin, one fully inside, two cut off by an edge and one wholly
  // outside. At -1,-1 only pixels (0, 0) and (1, 0) remain, at 7,5 only the last pixel, and at
  // 40,40 none, yet the alpha channel must still exist.
  for (const Row r : {Row{0, 0}, Row{2, 1}, Row{-1, -1}, Row{7, 5}, Row{40, 40}}) {
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    layers_ = {MakeLayer(3, 2, {0, 0, 0}, 200, r.x, r.y)};
    TMemoryStream s;
    io->LoadFromStreamPSD(s);
    ASSERT_TRUE(target.HasAlphaChannel());
    TIEBitmap* alpha = target.GetAlphaChannel();
    ASSERT_EQ(alpha->GetWidth(), kW);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        // Half-open ranges for the 3 x 2 layer; pixels of the picture outside it must be fully
        // transparent.
        const bool inside = x >= r.x && x < r.x + 3 && y >= r.y && y < r.y + 2;
        EXPECT_EQ(alpha->GetPixelByte(x, y), inside ? 200 : 0) << r.x << "," << r.y << " at " << x << "," << y;
      }
  }
  // Two layers, or a thumbnail load: the flattened picture stays opaque.
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  layers_ = {MakeLayer(3, 2, {0, 0, 0}, 200, 0, 0), MakeLayer(3, 2, {0, 0, 0}, 200, 0, 0)};
  TMemoryStream s;
  io->LoadFromStreamPSD(s);
  EXPECT_FALSE(target.HasAlphaChannel());
}

TEST_F(PSDBodies, SaveHandsTheWriterTheViewsLayersAndTheirFlattenedPicture) {
  TVovidErView* view = MakeView(100, 80);
  FillSolid(view, 5, 4, TRGB{1, 1, 1});
  const int32_t added = view->AddLayer();
  view->GetLayer(added)->PosX = 7;
  view->GetLayer(added)->PosY = 2;
  // A hidden layer is still handed to the writer and still counts towards the size of the
  // flattened picture.
  view->GetLayer(added)->Visible = false;
  TVovidErIO* io = view->GetIO();
  TMemoryStream s;
  io->SaveToStreamPSD(s);
  ASSERT_EQ(written_.size(), 2u);
  EXPECT_EQ(written_[1].PosX, 7);
  EXPECT_EQ(written_[1].PosY, 2);
  EXPECT_FALSE(written_[1].Visible);
  // Comparing pointers shows that the writer gets the view's own bitmap and not a copy.
  EXPECT_EQ(written_[0].Bitmap.get(), view->GetLayer(0)->Bitmap);
  // Layer 0 covers x 0 to 4 and the added one x 7 to 11, so the union is 12 wide, gap included.
  EXPECT_EQ(writtenSize_.first, 7 + 5);  // the layers' union
  EXPECT_EQ(writtenFormat_, view->GetLayer(0)->Bitmap->GetPixelFormat());

  // Without a view, the target alone.
  TIEBitmap target;
  target.Allocate(3, 3, ie8g);
  auto plain = TVovidErIO::CreateFromBitmap(&target);
  plain->SaveToStreamPSD(s);
  // The first save left two entries here, so an empty list shows that this save passed none.
  EXPECT_TRUE(written_.empty());
  EXPECT_EQ(writtenSize_.first, 3);
  EXPECT_EQ(writtenFormat_, ie8g);
}

}  // namespace

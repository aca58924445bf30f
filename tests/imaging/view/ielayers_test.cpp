// Layers of the view: the layer record's own rules and the list operations
// with their edge cases (removal, the current layer, hit tests, grips).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/rtl/exceptions.h"
#include "tests/imaging/view/viewtest.h"

namespace {

using viewtest::ViewTest;

// Builds views on forms that the base fixture makes. The tests set layer fields and drawn
// rectangles directly, as no window paints them.
class LayersTest : public ViewTest {
protected:
  // A view (no window needed) whose layer 0 holds a w x h image.
  TVovidErView* ViewWithLayers(int32_t count, int32_t w = 30, int32_t h = 20) {
    TForm* form = MakeForm(Rect(0, 0, 200, 200));
    auto* v = new TVovidErView(form);
    v->SetLegacyBitmap(false);
    FillSolid(v, w, h, TRGB{1, 2, 3});
    // Starts at 1 because the view already has layer 0. Adding a layer makes it current, so the
    // last layer is the current one on return, which several tests rely on.
    for (int32_t i = 1; i < count; ++i) v->AddLayer();
    return v;
  }
  // Takes down the pointers in list order, so that a test can compare both identity and order
  // after a removal. Pointers of removed layers must not be followed any more.
  static std::vector<TIELayer*> Layers(TVovidErView* v) {
    std::vector<TIELayer*> out;
    for (int32_t i = 0; i < v->GetLayerCount(); ++i) out.push_back(v->GetLayer(i));
    return out;
  }
  // Counters the views' handlers write to; they outlive the views, which the
  // form frees only at tear-down (telling their listeners once more).
  int notified_ = 0;
};

TEST_F(LayersTest, WholeTurnsAreNoRotation) {
  struct Case {
    double angle, stored;
  };
  // Exact multiples of 360 become 0, and other angles are kept as given: 1080.25 is not brought
  // down to 0.25.
  const Case cases[] = {{720, 0}, {-360, 0}, {360, 0}, {0, 0}, {360.5, 360.5}, {45, 45}, {-90, -90}, {1080.25, 1080.25}};
  TIELayer layer(nullptr, nullptr, false);
  for (const Case& c : cases) {
    layer.SetRotation(c.angle);
    EXPECT_EQ(layer.Rotation(), c.stored) << c.angle;
  }
}

// Client and bitmap positions of a layer without a view: exact integer
// scaling, so an unscaled layer maps every pixel to itself (110 of 150 once
// came back as 109) and a scaled one truncates toward zero.
TEST_F(LayersTest, ClientAndBitmapPositionsScaleExactly) {
  struct Case {
    // A layer size of 0 here means that the field is not set, so the layer has the size of its
    // bitmap.
    int32_t bitmapW, bitmapH, layerW, layerH;
  } cases[] = {{150, 150, 0, 0}, {150, 97, 300, 291}, {150, 150, 49, 13}};
  for (const Case& c : cases) {
    auto bitmap = TIEBitmap::CreateSized(c.bitmapW, c.bitmapH, ie24RGB);
    TIELayer layer(nullptr, bitmap.get(), true);
    // The bitmap is held by the local pointer above. The layer must not free it as well.
    layer.OwnsBitmap = false;
    if (c.layerW) layer.Width = c.layerW;
    if (c.layerH) layer.Height = c.layerH;
    const int64_t w = layer.GetWidth(), h = layer.GetHeight();
    // Positions outside the layer are tried too, where truncating and rounding down differ: with
    // 150 pixels shown on 300, x = -1 gives 0 and not -1.
    for (int32_t x = -5; x < w + 5; ++x) {
      ASSERT_EQ(layer.ClientToBitmapX(x), int32_t(x * int64_t(c.bitmapW) / w)) << c.layerW << " x " << x;
      ASSERT_EQ(layer.ClientToBitmapY(x), int32_t(x * int64_t(c.bitmapH) / h)) << c.layerH << " y " << x;
    }
    for (int32_t b = -5; b < c.bitmapW + 5; ++b) {
      ASSERT_EQ(layer.BitmapToClientX(b), int32_t(b * w / c.bitmapW)) << c.layerW << " bx " << b;
      // The way back is exact only for an unscaled layer. With 150 pixels on 49, pixel 1 goes to
      // 49 / 150 = 0 and returns as pixel 0.
      if (!c.layerW) ASSERT_EQ(layer.ClientToBitmapX(layer.BitmapToClientX(b)), b);
    }
  }
}

TEST_F(LayersTest, WidthAndHeightFallBackToTheBitmap) {
  auto bitmap = TIEBitmap::CreateSized(40, 25, ie24RGB);
  TIELayer layer(nullptr, bitmap.get(), true);
  layer.OwnsBitmap = false;
  EXPECT_EQ(layer.GetWidth(), 40);
  EXPECT_EQ(layer.GetHeight(), 25);
  // Once set, a size wins over the bitmap's whether it is larger or smaller, and the bitmap itself
  // is not resampled for it.
  layer.Width = 300;
  layer.Height = 7;
  EXPECT_EQ(layer.GetWidth(), 300);
  EXPECT_EQ(layer.GetHeight(), 7);
}

TEST_F(LayersTest, ANewLayerTakesTheTemplatesShape) {
  auto gray = TIEBitmap::CreateSized(13, 9, ie8g);
  // With false as the last argument the bitmap is just a template: the layer makes one of its own
  // with the same size and pixel format. With true, as in the tests above, it uses the bitmap
  // passed in.
  TIELayer a(nullptr, gray.get(), false);
  EXPECT_NE(a.Bitmap, gray.get());
  EXPECT_TRUE(a.OwnsBitmap);
  EXPECT_EQ(a.Bitmap->GetWidth(), 13);
  EXPECT_EQ(a.Bitmap->GetHeight(), 9);
  EXPECT_EQ(a.Bitmap->GetPixelFormat(), ie8g);
  // A template in a platform bitmap gives the copy a platform bitmap of its own.
  TIEBitmap vcl;
  vcl.SetLocation(ieTBitmap);
  ASSERT_TRUE(vcl.Allocate(6, 4, ie24RGB));
  TIELayer b(nullptr, &vcl, false);
  EXPECT_EQ(b.Bitmap->Location(), ieTBitmap);
  // Sharing the template's platform bitmap would have two owners free it, so the layer needs its
  // own and must be marked as owning it.
  EXPECT_NE(b.Bitmap->VclBitmap(), vcl.VclBitmap());
  EXPECT_FALSE(b.Bitmap->VclBitmapNotOwned());
  EXPECT_EQ(b.Bitmap->GetWidth(), 6);
  // Every layer gets its own identifier.
  TIELayer c(nullptr, nullptr, false);
  EXPECT_NE(a.GUID, b.GUID);
  EXPECT_NE(b.GUID, c.GUID);
}

TEST_F(LayersTest, AssignCopiesTheContentButNotTheIdentity) {
  // Declared before the copy and so destroyed after it, which keeps the user data block alive for
  // as long as the copy points to it.
  TIELayer a(nullptr, nullptr, false);
  ASSERT_TRUE(a.Bitmap->Allocate(3, 2, ie24RGB));
  a.Bitmap->Fill(0x00010203);
  a.PosX = 7;
  a.Operation = ieloAnaglyphGray;
  a.Name = "right";
  a.SetRotation(30);
  a.RotationCenterX = 0.25;
  a.UserData = new uint8_t[4]{1, 2, 3, 4};
  a.UserDataLen = 4;
  TIELayer b(nullptr, nullptr, false);
  b.Assign(a);
  EXPECT_EQ(b.Bitmap->GetWidth(), 3);
  // The lowest byte is red and TRGB lists blue first, so 0x00010203 reads as blue 1, green 2, red
  // 3.
  EXPECT_TRUE(b.Bitmap->GetPixel24(2, 1) == (TRGB{1, 2, 3}));  // 0x00BBGGRR
  EXPECT_EQ(b.PosX, 7);
  EXPECT_EQ(b.Operation, 38);
  EXPECT_EQ(b.Name, "right");
  // Rotation and its centre are left out of the copy: the 30 degrees and 0.25 of the source do not
  // arrive, and the new layer keeps its defaults.
  EXPECT_EQ(b.Rotation(), 0);
  EXPECT_EQ(b.RotationCenterX, 0.5);
  EXPECT_NE(b.GUID, a.GUID);
  // The block is shared, owned by the source only (the sanitizer sees a double free otherwise).
  EXPECT_EQ(b.UserData, a.UserData);
  EXPECT_EQ(b.UserDataLen, 0);
}

TEST_F(LayersTest, AddLayerMakesTheNewLayerCurrent) {
  TVovidErView* v = ViewWithLayers(1, 30, 20);
  v->SetBackground(TColor(0x00445566));
  for (int32_t n = 1; n <= 3; ++n) {
    // The new layer goes on top, becomes current and hands its bitmap to the view, so drawing
    // through the view goes to this layer from now on.
    const int32_t index = v->AddLayer();
    EXPECT_EQ(index, v->GetLayerCount() - 1);
    EXPECT_EQ(index, v->CurrentLayerIndex());
    EXPECT_EQ(v->GetIEBitmap(), v->GetLayer(index)->Bitmap);
    TIEBitmap* b = v->GetIEBitmap();
    EXPECT_EQ(b->GetWidth(), 30);
    EXPECT_EQ(b->GetHeight(), 20);
    EXPECT_EQ(b->GetPixelFormat(), ie24RGB);
    EXPECT_TRUE(b->GetPixel24(29, 19) == (TRGB{0x44, 0x55, 0x66})) << "cleared to the background";
  }
  EXPECT_EQ(v->GetLayerCount(), 4);
  // Valid indexes are 0 to 3 here. Both sides of the range raise an exception instead of returning
  // null.
  EXPECT_THROW(v->GetLayer(4), EListError);
  EXPECT_THROW(v->GetLayer(-1), EListError);
}

TEST_F(LayersTest, RemoveLayerIgnoresWhatItCannotRemove) {
  TVovidErView* one = ViewWithLayers(1);
  // The only layer stays, without an exception, since a view must have at least one.
  one->RemoveLayer(0);
  EXPECT_EQ(one->GetLayerCount(), 1);
  TVovidErView* v = ViewWithLayers(3);
  const std::vector<TIELayer*> before = Layers(v);
  // Below the list, just past its end, and far outside. The whole list is compared, so a wrong
  // layer removed would show as well.
  for (int32_t index : {-1, 3, 100}) {
    v->RemoveLayer(index);
    EXPECT_EQ(Layers(v), before) << index;
  }
  // Layer 0 and the mask above it are all there is: the list must not empty.
  TVovidErView* masked = ViewWithLayers(2);
  masked->GetLayer(1)->IsMask = true;
  // Removing layer 0 would take the mask along and leave nothing, so the call must do nothing even
  // though the list has two entries.
  masked->RemoveLayer(0);
  EXPECT_EQ(masked->GetLayerCount(), 2);
}

TEST_F(LayersTest, RemoveLayerTakesItsMaskAlongAndKeepsTheCurrentLayer) {
  TVovidErView* v = ViewWithLayers(5);
  std::vector<TIELayer*> l = Layers(v);
  l[2]->IsMask = true;
  v->SetCurrentLayer(4);
  // Layer 1 goes together with its mask at index 2. Two entries below the current layer vanish, so
  // its index falls from 4 to 2 while the layer itself stays the same.
  v->RemoveLayer(1);
  EXPECT_EQ(Layers(v), (std::vector<TIELayer*>{l[0], l[3], l[4]}));
  EXPECT_EQ(v->CurrentLayerIndex(), 2);
  EXPECT_EQ(v->GetCurrentLayer(), l[4]);
  EXPECT_EQ(v->GetIEBitmap(), l[4]->Bitmap);
}

TEST_F(LayersTest, RemovingTheCurrentLayer) {
  struct Case {
    // The wanted old index is the layer's place before the removal, which tells which layer became
    // current and not just at which index.
    int32_t count, current, removed, wantIndex, wantOldIndex;
  };
  // The layer now at the removed index, or the last one when the top went.
  const Case cases[] = {{4, 1, 1, 1, 2}, {4, 3, 3, 2, 2}, {3, 0, 0, 0, 1}, {4, 2, 0, 1, 2}};
  for (const Case& c : cases) {
    TVovidErView* v = ViewWithLayers(c.count);
    const std::vector<TIELayer*> l = Layers(v);
    v->SetCurrentLayer(c.current);
    // In the last case the removed layer lies below the current one: index 2 becomes 1, but old
    // layer 2 stays current. The third case shows that layer 0 may go when others remain.
    v->RemoveLayer(c.removed);
    EXPECT_EQ(v->GetLayerCount(), c.count - 1);
    EXPECT_EQ(v->CurrentLayerIndex(), c.wantIndex) << c.removed;
    EXPECT_EQ(v->GetCurrentLayer(), l[size_t(c.wantOldIndex)]) << c.removed;
    // The view's bitmap must follow the current layer, or it would still point at the bitmap of
    // the removed one.
    EXPECT_EQ(v->GetIEBitmap(), v->GetCurrentLayer()->Bitmap);
  }
}

TEST_F(LayersTest, RemoveAllLayersLeavesLayerZeroReset) {
  TVovidErView* v = ViewWithLayers(4, 30, 20);
  v->SetBackground(TColor(0x000A0B0C));
  TIELayer* base = v->GetLayer(0);
  // Each field gets a value other than the one expected after the reset, so a field that is not
  // reset is noticed.
  base->PosX = 12;
  base->Transparency = 90;
  base->Operation = ieloAnaglyphGray;
  base->VisibleBox = true;
  base->Locked = false;
  base->Name = "left";
  v->SetCurrentLayer(2);
  v->RemoveAllLayers();
  ASSERT_EQ(v->GetLayerCount(), 1);
  // Layer 0 is reset in place, so pointers to it stay valid.
  EXPECT_EQ(v->GetLayer(0), base);
  EXPECT_EQ(v->CurrentLayerIndex(), 0);
  EXPECT_EQ(base->PosX, 0);
  EXPECT_EQ(base->Transparency, 255);
  EXPECT_EQ(base->Operation, 0);
  EXPECT_FALSE(base->VisibleBox);
  EXPECT_TRUE(base->Locked);
  // The name is not part of the reset.
  EXPECT_EQ(base->Name, "left");
  TIEBitmap* b = v->GetIEBitmap();
  ASSERT_EQ(b, base->Bitmap);
  // The image keeps its size; its pixels are overwritten with the background.
  ASSERT_EQ(b->GetWidth(), 30);
  ASSERT_EQ(b->GetHeight(), 20);
  int wrong = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) wrong += !(b->GetPixel24(x, y) == (TRGB{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(wrong, 0);
}

TEST_F(LayersTest, SetCurrentLayerPassesOverUnselectableLayers) {
  struct Case {
    std::vector<bool> selectable;
    bool skip;
    int32_t asked, want;
  };
  // When skipping, the search goes down from the asked index to the first selectable layer: asked
  // 3 passes 3 and 2 and ends at 1. It stops at 0 even if that layer is not selectable either.
  const Case cases[] = {
      {{true, true, false, false}, true, 3, 1},
      {{true, false, false, false}, true, 3, 0},
      {{false, false, false, false}, true, 2, 0},
      {{true, true, false, false}, false, 3, 3},
      {{true, true, true, false}, true, 2, 2},
  };
  for (const Case& c : cases) {
    TVovidErView* v = ViewWithLayers(int32_t(c.selectable.size()));
    // Adding layers left the last one current, and asking for the current index changes nothing.
    // Starting from 0 makes the calls below real changes, and it is done before any layer is made
    // unselectable.
    v->SetCurrentLayer(0);
    for (size_t i = 0; i < c.selectable.size(); ++i) v->GetLayer(int32_t(i))->Selectable = c.selectable[i];
    v->SetSkipUnselectableLayers(c.skip);
    v->SetCurrentLayer(c.asked);
    EXPECT_EQ(v->CurrentLayerIndex(), c.want) << c.asked << (c.skip ? " skipping" : "");
    EXPECT_EQ(v->GetIEBitmap(), v->GetLayer(c.want)->Bitmap);
  }
  TVovidErView* v = ViewWithLayers(2);
  v->AddChangeHandler([this](TObject*, int32_t change) { notified_ += change == 0; });
  // Layer 1 is current already, and -1 and 2 lie outside a list of two.
  for (int32_t index : {1, -1, 2, 1}) v->SetCurrentLayer(index);
  EXPECT_EQ(notified_, 0) << "the current index, or one outside the list, changes nothing";
}

TEST_F(LayersTest, LayerIndexAtLooksThroughTransparentPixels) {
  struct Case {
    uint8_t alpha;
    bool selectTransparent;
    int32_t want;
  };
  const Case cases[] = {{0, false, 0}, {0, true, 1}, {1, false, 1}, {255, false, 1}};
  for (const Case& c : cases) {
    TVovidErView* v = ViewWithLayers(2, 20, 20);
    TIELayer* top = v->GetLayer(1);
    top->Bitmap->GetAlphaChannel()->Fill(255);
    // One pixel gets the case's alpha, the rest are opaque. Only alpha 0 lets the hit through to
    // layer 0; alpha 1, though hardly visible, already stops it.
    top->Bitmap->GetAlphaChannel()->SetPixelByte(5, 6, c.alpha);
    v->GetLayer(0)->DrawnRect = TRect{0, 0, 20, 20};
    // Drawn at its own size from (0, 0), so client point (5, 6) is bitmap pixel (5, 6).
    top->DrawnRect = TRect{0, 0, 20, 20};
    v->SetSelectionOptions(c.selectTransparent ? IESO(iesoSelectTranspLayers) : 0);
    EXPECT_EQ(v->LayerIndexAt(5, 6, true), c.want) << int(c.alpha);
    // The pixel beside it is opaque, so the top layer is hit whatever the options say.
    EXPECT_EQ(v->LayerIndexAt(6, 6, true), 1);
  }
  TVovidErView* v = ViewWithLayers(3, 20, 20);
  for (TIELayer* l : Layers(v)) l->DrawnRect = TRect{10, 10, 30, 30};
  v->GetLayer(2)->Visible = false;
  v->GetLayer(1)->Selectable = false;
  EXPECT_EQ(v->LayerIndexAt(30, 30, true), 0) << "bounds included; hidden and unselectable layers passed over";
  // With false, unselectable layers count and layer 1 is found. The hidden layer 2 is passed over
  // in both calls.
  EXPECT_EQ(v->LayerIndexAt(30, 30, false), 1);
  // One pixel beyond the right bound no layer is hit, which gives -1.
  EXPECT_EQ(v->LayerIndexAt(31, 30, false), -1);
}

TEST_F(LayersTest, PointInARotatedLayerFollowsItsCorners) {
  TVovidErView* v = ViewWithLayers(2);
  TIELayer* l = v->GetLayer(1);
  l->DrawnRect = TRect{0, 0, 40, 40};
  l->SetRotation(45);
  // A diamond inside the box.
  l->Corners = {TPoint{20, 0}, TPoint{40, 20}, TPoint{20, 40}, TPoint{0, 20}};
  EXPECT_TRUE(v->IsPointInLayer(20, 20, 1));
  // The diamond holds points whose distances from (20, 20) in x and y add up to at most 20. For
  // (2, 2) they add up to 36.
  EXPECT_FALSE(v->IsPointInLayer(2, 2, 1)) << "in the box but outside the rotated layer";
  l->SetRotation(0);
  // Without rotation the corners are ignored and the drawn rectangle decides, with its right and
  // bottom bounds included.
  EXPECT_TRUE(v->IsPointInLayer(2, 2, 1));
  EXPECT_TRUE(v->IsPointInLayer(40, 40, 1));
  l->Visible = false;
  EXPECT_FALSE(v->IsPointInLayer(20, 20, 1));
  // An index outside the list gives false here, where GetLayer would raise an exception.
  EXPECT_FALSE(v->IsPointInLayer(20, 20, -1));
  EXPECT_FALSE(v->IsPointInLayer(20, 20, 2));
}

TEST_F(LayersTest, GripsAroundTheCurrentLayer) {
  TVovidErView* v = ViewWithLayers(2, 40, 30);
  TIELayer* l = v->GetCurrentLayer();
  l->PosX = 10;
  l->PosY = 10;
  l->DrawnRect = TRect{10, 10, 50, 40};
  // Half the side of a grip: each one reaches this far from its centre in all four directions, as
  // the rectangles checked below show.
  const int32_t g = v->LayersGripSize();
  // Centre of each grip; the rotation centre is the layer's pixel (20, 15) on the client.
  const int32_t rcx = l->BitmapToClientX(20), rcy = l->BitmapToClientY(15);
  struct Case {
    int32_t x, y;
    TIEGrip want;
  };
  // Corners are tried at the centre or at the outermost point that still counts, sides at their
  // middle, such as y = 25 between 10 and 40. One pixel past the grip gives none.
  const Case cases[] = {
      {10, 10, ieTopLeft},         {50 + g, 10 - g, ieTopRight}, {50, 40, ieBottomRight}, {10 - g, 40 + g, ieBottomLeft},
      {10, 25, ieLeftSide},        {50, 25, ieRightSide},       {30, 10, ieTopSide},      {30, 40, ieBottomSide},
      {50 + g + 1, 10, ieNone},    {rcx, rcy, ieNone},
  };
  for (const Case& c : cases) EXPECT_EQ(v->GripAt(c.x, c.y), c.want) << c.x << "," << c.y;
  const std::array<TRect, 9> rects = v->GetGripRects(1);
  EXPECT_EQ(rects[8], (TRect{rcx - g, rcy - g, rcx + g, rcy + g}));
  EXPECT_EQ(rects[4], (TRect{10 - g, 25 - g, 10 + g, 25 + g}));
  // The rotation centre counts only while layers may be rotated.
  v->SetMouseInteract(IEMI(miRotateLayers));
  // Set by hand once more after the change of mode, so the grips asked for next lie where the
  // cases above had them.
  l->DrawnRect = TRect{10, 10, 50, 40};
  EXPECT_EQ(v->GripAt(l->BitmapToClientX(20), l->BitmapToClientY(15)), ieRotationCenter);
  EXPECT_EQ(v->GripAt(10, 10), ieTopLeft);
}

TEST_F(LayersTest, UseBitmapHandsTheCurrentLayerAnotherBuffer) {
  TVovidErView* v = ViewWithLayers(2, 10, 10);
  auto outside = TIEBitmap::CreateSized(7, 5, ie24RGB);
  v->AddChangeHandler([this](TObject*, int32_t change) { notified_ += change == 0; });
  v->UseBitmap(outside.get());
  // Exactly one notification for the exchange, even though both the layer and the view get the new
  // bitmap.
  EXPECT_EQ(notified_, 1);
  EXPECT_EQ(v->GetIEBitmap(), outside.get());
  EXPECT_EQ(v->GetCurrentLayer()->Bitmap, outside.get());
  // The caller keeps ownership, otherwise the layer and the local pointer would both free the
  // bitmap.
  EXPECT_FALSE(v->GetCurrentLayer()->OwnsBitmap);
  EXPECT_EQ(v->GetLegacyBitmap(), nullptr);
  // Back to a fresh buffer of the layer's own; the borrowed one stays the caller's.
  v->UseBitmap(nullptr);
  EXPECT_NE(v->GetIEBitmap(), outside.get());
  EXPECT_TRUE(v->GetCurrentLayer()->OwnsBitmap);
  EXPECT_EQ(v->GetCurrentLayer()->Bitmap, v->GetIEBitmap());
  // The new buffer starts empty; it does not take over the size of the borrowed one.
  EXPECT_EQ(v->GetIEBitmap()->GetWidth(), 0);
  // Still readable at its old size, so giving it up neither freed nor cleared it.
  EXPECT_EQ(outside->GetWidth(), 7);
}

TEST_F(LayersTest, SameSizeLayersGrowToTheLargest) {
  TVovidErView* v = ViewWithLayers(2, 30, 20);
  TIEBitmap* top = v->GetLayer(1)->Bitmap;
  // Made narrower but higher than layer 0, so that neither layer is the largest in both
  // directions. Width and height are taken separately: 30 from layer 0 and 40 from this one.
  ASSERT_TRUE(top->Allocate(12, 40, ie24RGB));
  top->Fill(0x00FFFFFF);
  v->SetSameSizeLayers(true);
  v->Update();
  EXPECT_EQ(v->ExtentWidth(), 30);
  EXPECT_EQ(v->ExtentHeight(), 40);
  for (TIELayer* l : Layers(v)) {
    EXPECT_EQ(l->Bitmap->GetWidth(), 30);
    EXPECT_EQ(l->Bitmap->GetHeight(), 40);
    ASSERT_TRUE(l->Bitmap->HasAlphaChannel());
  }
  // The old content stays at the top-left with full alpha; what is new is transparent.
  EXPECT_EQ(top->GetAlphaChannel()->GetPixelByte(11, 39), 255);
  EXPECT_EQ(top->GetAlphaChannel()->GetPixelByte(12, 0), 0);
  TIEBitmap* base = v->GetLayer(0)->Bitmap;
  // Layer 0 grew in height instead, from 20 rows to 40, so its first new row is 20.
  EXPECT_EQ(base->GetAlphaChannel()->GetPixelByte(29, 19), 255);
  EXPECT_EQ(base->GetAlphaChannel()->GetPixelByte(0, 20), 0);
}

}  // namespace

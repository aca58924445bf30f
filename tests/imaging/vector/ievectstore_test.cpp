// The vector view's object store: handles and growth, removal, the
// selection, shared bitmaps, copies, bounds, units and the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/vector/ievect.h"
#include "imaging/view/ietextc.h"
#include "platform/classes/streams.h"
#include "platform/vcl/timers.h"
#include "tests/imaging/vector/vecttest.h"

namespace {

using vecttest::Picture;
using vecttest::VectTest;

TIEVObjectRecord Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TIEVObjectRecord r;
  r.Kind = ieskLine;
  r.X1 = x1;
  r.Y1 = y1;
  r.X2 = x2;
  r.Y2 = y2;
  r.Flags = ievfSelectable | ievfVisible;
  return r;
}

TEST_F(VectTest, TheTemplateHoldsItsDefaultsAndTheHandIcon) {
  auto v = NewView();
  TIEVObjectRecord* t = v->GetObjectRecord(IEV_TEMPLATE);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->X2, 63);
  EXPECT_EQ(t->Y2, 63);
  EXPECT_EQ(t->Transparency, 255);
  EXPECT_EQ(t->ArrowWidth, 10);
  EXPECT_EQ(t->ArrowHeight, 20);
  EXPECT_EQ(t->BrushStyle, 1);
  EXPECT_EQ(t->Flags, 15);
  EXPECT_EQ(t->RulerStyle, 2);
  EXPECT_EQ(t->CharAngle, -10);
  EXPECT_EQ(t->FixedFont, 1);
  EXPECT_DOUBLE_EQ(t->ArcEnd, 2 * M_PI);
  EXPECT_EQ(t->Shadow.Enabled, 0);
  EXPECT_DOUBLE_EQ(t->Shadow.Radius, 3.0);
  EXPECT_EQ(t->Shadow.Intensity, 100);
  ASSERT_TRUE(t->LogFont);
  EXPECT_EQ(t->LogFont->FaceName(), "Arial");
  // The picture: 64 x 64, red where the stop sign is and not where its corner is empty.
  TIEBitmap* pic = v->GetSharedBitmap(t->BitmapIndex);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetWidth(), 64);
  EXPECT_EQ(pic->GetHeight(), 64);
  const TRGB edge = pic->GetPixel24(32, 4);
  EXPECT_GT(edge.r, 150);
  EXPECT_LT(edge.g, 100);
  EXPECT_EQ(v->SharedBitmapUseCount(t->BitmapIndex), 1);
  // The editors are there, hidden; the timer too, off.
  ASSERT_NE(v->TextEditor(), nullptr);
  EXPECT_FALSE(v->TextEditor()->Visible());
  ASSERT_NE(v->MemoEditor(), nullptr);
  EXPECT_FALSE(v->MemoEditor()->Visible());
  EXPECT_FALSE(v->DrawTimer()->Enabled());
  EXPECT_EQ(v->DrawTimer()->Interval(), 50u);
  EXPECT_EQ(v->GripPen()->Mode(), pmCopy);
  EXPECT_EQ(v->DragPen()->Mode(), pmNot);
  EXPECT_EQ(v->GripBrush()->Color(), TColor(0xBAFFFF));
}

TEST_F(VectTest, HandlesStayValidAcrossGrowthAndTheRoomGrowsBy522) {
  auto v = NewView();
  EXPECT_EQ(v->RecordCapacity(), 0);
  std::vector<int32_t> handles;
  for (int32_t i = 0; i < 1100; ++i) {
    handles.push_back(v->AddObjectCopy(Line(i, 0, i, 5)));
    if (i == 0) EXPECT_EQ(v->RecordCapacity(), 522);
    if (i == 511) EXPECT_EQ(v->RecordCapacity(), 522);
    if (i == 512) EXPECT_EQ(v->RecordCapacity(), 1034);
    if (i == 1024) EXPECT_EQ(v->RecordCapacity(), 1546);
  }
  EXPECT_EQ(v->ObjectListCapacity(), 1546);
  for (int32_t i = 0; i < 1100; ++i) {
    EXPECT_EQ(handles[size_t(i)], i);
    ASSERT_EQ(v->GetObjectRecord(i)->X1, i);
  }
  EXPECT_EQ(v->GetObjectRecord(IEV_LAST_OBJECT)->X1, 1099);
  EXPECT_EQ(v->GetObjectRecord(IEV_ALL_OBJECTS), nullptr);
  EXPECT_EQ(v->GetObjectRecord(IEV_NO_OBJECT), nullptr);
  EXPECT_EQ(v->GetObjectRecord(1100), nullptr);
}

TEST_F(VectTest, RemovingOneKeepsTheOtherHandlesAndRemovingAllRestartsAtZero) {
  auto v = NewView();
  for (int32_t i = 0; i < 4; ++i) v->AddObjectCopy(Line(i, 0, i, 1));
  v->SelectObject(2);
  v->RemoveObject(2);
  EXPECT_EQ(v->ObjectsCount(), 3);
  EXPECT_EQ(v->GetObjectRecord(2), nullptr);
  EXPECT_FALSE(v->IsSelected(2));
  EXPECT_EQ(v->GetObjectRecord(3)->X1, 3);
  EXPECT_THROW(v->RemoveObject(2), EIEVectError);
  EXPECT_EQ(v->AddObjectCopy(Line(9, 9, 9, 9)), 4);
  v->RemoveAllObjects();
  EXPECT_EQ(v->ObjectsCount(), 0);
  EXPECT_EQ(v->AddObjectCopy(Line(1, 1, 1, 1)), 0);
  // The template still has its picture.
  EXPECT_NE(v->GetSharedBitmap(v->GetObjectRecord(IEV_TEMPLATE)->BitmapIndex), nullptr);
}

TEST_F(VectTest, PublicOperationsRefuseHandlesThatNameNothing) {
  auto v = NewView();
  v->AddObjectCopy(Line(0, 0, 1, 1));
  for (int32_t h : {1, 7, -3, -4, -9}) {
    SCOPED_TRACE(h);
    EXPECT_THROW(v->SetObjBitmap(h, nullptr), EIEVectError);
    EXPECT_THROW(v->SetObjBitmapIndex(h, 0), EIEVectError);
    EXPECT_THROW(v->SetObjUserData(h, {1}), EIEVectError);
    EXPECT_THROW(v->GetObjFontStyle(h), EIEVectError);
    EXPECT_THROW(v->CopyObjectTo(h, v.get()), EIEVectError);
    EXPECT_THROW(v->BringObjectToFront(h), EIEVectError);
    TMemoryStream m;
    if (h >= 0) EXPECT_THROW(v->SaveObjectRecord(m, h), EIEVectError);
  }
  // Selecting something that is not there changes nothing.
  v->AddToSelection(5);
  EXPECT_EQ(v->SelectedObjectsCount(), 0);
}

TEST_F(VectTest, SelectionTakesOnlySelectableObjectsOnceEachAndTellsEveryChange) {
  auto v = NewView();
  int32_t told = 0;
  v->OnSelectObject = [&](TObject*) { ++told; };
  v->AddObjectCopy(Line(0, 0, 1, 1));
  TIEVObjectRecord fixed = Line(0, 0, 1, 1);
  fixed.Flags = ievfVisible;
  v->AddObjectCopy(fixed);
  v->SelectObject(0);
  v->SelectObject(0);
  v->SelectObject(1);
  EXPECT_EQ(v->SelectedObjectsCount(), 1);
  EXPECT_EQ(told, 3);
  v->AddToSelection(IEV_LAST_OBJECT);  // the last one is not selectable
  EXPECT_EQ(v->SelectedObjectsCount(), 1);
  v->Deselect(5);
  EXPECT_EQ(told, 4);
  v->ClearSelection();
  EXPECT_EQ(v->SelectedObjectsCount(), 0);
  EXPECT_EQ(told, 5);
}

TEST_F(VectTest, SharingBitmapsKeepsOneEntryForEqualPixels) {
  struct Row {
    bool share;
    int32_t entries;  // besides the template's
    int32_t count;
  };
  for (const Row& row : {Row{true, 1, 2}, Row{false, 2, 1}}) {
    SCOPED_TRACE(row.share);
    auto v = NewView();
    v->SetShareBitmaps(row.share);
    TIEVObjectRecord b = Line(0, 0, 9, 9);
    b.Kind = ieskBitmap;
    const int32_t h1 = v->AddObjectCopy(b), h2 = v->AddObjectCopy(b);
    auto p1 = Picture(5, 4, 1), p2 = Picture(5, 4, 1);
    v->SetObjBitmap(h1, p1.get());
    v->SetObjBitmap(h2, p2.get());
    const int32_t i1 = v->GetObjectRecord(h1)->BitmapIndex, i2 = v->GetObjectRecord(h2)->BitmapIndex;
    EXPECT_EQ(i1 == i2, row.share);
    EXPECT_EQ(v->SharedBitmapUseCount(i1), row.count);
    EXPECT_EQ(v->SharedBitmapCount(), 1 + row.entries);
    // A different picture never shares.
    auto p3 = Picture(5, 4, 2);
    v->SetObjBitmap(h2, p3.get());
    EXPECT_NE(v->GetObjectRecord(h2)->BitmapIndex, i1);
    EXPECT_EQ(v->SharedBitmapUseCount(i1), 1);
    // Releasing the last use frees the entry, and a new one takes the free slot.
    v->SetObjBitmap(h1, nullptr);
    EXPECT_EQ(v->GetObjectRecord(h1)->BitmapIndex, -1);
    EXPECT_EQ(v->GetSharedBitmap(i1), nullptr);
    auto p4 = Picture(3, 3, 7);
    v->SetObjBitmap(h1, p4.get());
    EXPECT_EQ(v->GetObjectRecord(h1)->BitmapIndex, i1);
  }
}

TEST_F(VectTest, SetObjBitmapIndexSharesOrCopiesAndPackRenumbers) {
  auto v = NewView();
  TIEVObjectRecord b = Line(0, 0, 9, 9);
  b.Kind = ieskBitmap;
  const int32_t h1 = v->AddObjectCopy(b), h2 = v->AddObjectCopy(b), h3 = v->AddObjectCopy(b);
  auto p1 = Picture(2, 2, 1), p2 = Picture(2, 2, 2);
  v->SetObjBitmap(h1, p1.get());
  v->SetObjBitmap(h2, p2.get());
  const int32_t e2 = v->GetObjectRecord(h2)->BitmapIndex;
  v->SetObjBitmapIndex(h3, e2);
  EXPECT_EQ(v->GetObjectRecord(h3)->BitmapIndex, e2);
  EXPECT_EQ(v->SharedBitmapUseCount(e2), 2);
  v->SetObjBitmapIndex(h3, -7);  // stored as is
  EXPECT_EQ(v->GetObjectRecord(h3)->BitmapIndex, -7);
  v->SetShareBitmaps(false);
  v->SetObjBitmapIndex(h3, e2);
  EXPECT_NE(v->GetObjectRecord(h3)->BitmapIndex, e2);
  EXPECT_EQ(v->SharedBitmapUseCount(e2), 1);
  // Free the first object's entry, then pack: no hole stays, and every index follows.
  v->SetObjBitmap(h1, nullptr);
  const int32_t before = v->SharedBitmapCount();
  v->PackSharedBitmaps();
  EXPECT_EQ(v->SharedBitmapCount(), before - 1);
  for (int32_t h : {h2, h3}) {
    TIEBitmap* pic = v->GetSharedBitmap(v->GetObjectRecord(h)->BitmapIndex);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetPixel24(1, 0).r, 2);  // the second picture's seed
  }
  EXPECT_NE(v->GetSharedBitmap(v->GetObjectRecord(IEV_TEMPLATE)->BitmapIndex), nullptr);
}

TEST_F(VectTest, ACopyOwnsItsDataAndFollowsTheKindRules) {
  auto v = NewView();
  struct Row {
    uint8_t kind;
    bool keepsText, keepsFont, keepsPoints, ordersCorners;
  };
  const Row rows[] = {
      {ieskLine, false, false, false, false},   {ieskBox, false, false, false, true},
      {ieskText, true, true, false, true},       {ieskRuler, false, true, false, false},
      {ieskPolyline, false, false, true, false}, {ieskAngle, false, true, false, true},
      {ieskMemo, true, true, false, true},       {ieskLabelLine, true, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.kind));
    TIEVObjectRecord r = Line(10, 20, 1, 2);
    r.Kind = row.kind;
    r.Text = "hello";
    r.LogFont = TIEVLogFont{};
    r.LogFont->SetHeight(17);
    r.Points = {{1, 2}, {3, 4}};
    r.PointsBox = TRect{1, 2, 3, 4};
    r.UserData = {1, 2, 3};
    r.PathPoints = {{0.5, 0.25}};
    r.Shadow.OffsetX = 6;
    r.KeepAspect = 1;
    const int32_t h = v->AddObjectCopy(r);
    TIEVObjectRecord& c = *v->GetObjectRecord(h);
    EXPECT_EQ(c.Text.has_value(), row.keepsText);
    EXPECT_EQ(c.LogFont.has_value(), row.keepsFont);
    EXPECT_EQ(c.PointCount(), row.keepsPoints ? 2 : 0);
    EXPECT_EQ(c.PointCapacity, row.keepsPoints ? 2 : 0);
    EXPECT_TRUE(c.UserData.empty());
    EXPECT_EQ(c.Shadow.OffsetX, 6);
    EXPECT_EQ(c.KeepAspect, 1);
    EXPECT_EQ(c.PathCount(), row.kind == ieskText || row.kind == ieskLabelLine ? 1 : 0);
    EXPECT_EQ(c.X1, row.ordersCorners ? 1 : 10);
    EXPECT_EQ(c.Y2, row.ordersCorners ? 20 : 2);
    // A record without a name gives an empty name, not none.
    ASSERT_TRUE(c.Name.has_value());
    EXPECT_EQ(*c.Name, "");
  }
  TIEVObjectRecord named = Line(0, 0, 1, 1);
  named.Name = "first";
  EXPECT_EQ(*v->GetObjectRecord(v->AddObjectCopy(named))->Name, "first");
}

TEST_F(VectTest, CopyObjectsToGivesTheTargetItsOwnPictures) {
  auto a = NewView(), b = NewView();
  TIEVObjectRecord bm = Line(0, 0, 4, 4);
  bm.Kind = ieskBitmap;
  bm.Name = "pic";
  const int32_t h = a->AddObjectCopy(bm);
  auto p = Picture(3, 2, 9);
  a->SetObjBitmap(h, p.get());
  a->AddObjectCopy(Line(1, 2, 3, 4));
  a->CopyObjectsTo(b.get());
  ASSERT_EQ(b->ObjectsCount(), 2);
  const TIEVObjectRecord* c = b->GetObjectRecord(b->GetObjectAt(0));
  EXPECT_EQ(*c->Name, "pic");
  TIEBitmap* copy = b->GetSharedBitmap(c->BitmapIndex);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a->GetSharedBitmap(a->GetObjectRecord(h)->BitmapIndex));
  EXPECT_EQ(copy->GetPixel24(2, 1), p->GetPixel24(2, 1));
  EXPECT_EQ(b->SharedBitmapUseCount(c->BitmapIndex), 1);
  // Assign replaces the objects and takes the scale.
  a->SetMeasureScale(2.5);
  b->AddObjectCopy(Line(0, 0, 0, 0));
  b->Assign(a.get());
  EXPECT_EQ(b->ObjectsCount(), 2);
  EXPECT_DOUBLE_EQ(b->MeasureScale(), 2.5);
  b->Assign(nullptr);
  EXPECT_EQ(b->ObjectsCount(), 0);
}

TEST_F(VectTest, BoundsReachOnePastTheFarthestEdge) {
  auto v = NewView();
  EXPECT_EQ(v->GetObjectsBounds(), (TRect{0, 0, 0, 0}));
  v->AddObjectCopy(Line(5, 40, 30, 2));
  TIEVObjectRecord box = Line(60, 1, 10, 3);
  box.Kind = ieskBox;
  v->AddObjectCopy(box);
  EXPECT_EQ(v->GetObjectsBounds(), (TRect{0, 0, 61, 41}));
  TIEBitmap* image = v->CurrentBitmap();
  ASSERT_TRUE(image->Allocate(100, 80, ie24RGB));
  EXPECT_EQ(v->SelectedObjectsBounds(), (TRect{100, 80, 0, 0}));
  v->SelectObject(0);
  EXPECT_EQ(v->SelectedObjectsBounds(), (TRect{5, 2, 30, 40}));
}

TEST_F(VectTest, UnitSizesFollowTheUnitResolutionAndScale) {
  auto v = NewView();
  v->SetDpi(100, 50);
  EXPECT_DOUBLE_EQ(v->UnitSizeX(), 1.0);
  v->SetMUnit(ieuCENTIMETERS);
  EXPECT_EQ(v->GetObjectRecord(IEV_TEMPLATE)->RulerUnit, ieuCENTIMETERS);
  EXPECT_DOUBLE_EQ(v->UnitSizeX(), 2.54 / 100);
  EXPECT_DOUBLE_EQ(v->UnitSizeY(), 2.54 / 50);
  v->SetMeasureScale(3);
  EXPECT_DOUBLE_EQ(v->UnitSizeX(), 3 * 2.54 / 100);
  v->SetDpiX(200);
  EXPECT_DOUBLE_EQ(v->UnitSizeX(), 3 * 2.54 / 200);
  v->SetMUnit(ieuFEET);
  EXPECT_DOUBLE_EQ(v->UnitSizeY(), 3.0 / 50 / 12);
  EXPECT_EQ(IEUnitText(ieuMETERS), "mt");
  EXPECT_EQ(IEUnitText(ieuMILES), "miles");
  double x = 0, y = 0;
  IEUnitSizes(ieuKM, 254, 254, 1, x, y);
  EXPECT_DOUBLE_EQ(x, 1e-7);
}

TEST_F(VectTest, ChangeEventsFireOnlyWhenAssignedAndOnceAfterAChange) {
  auto v = NewView();
  v->DoVectorialChangedOnce();  // nothing assigned: nothing happens
  int32_t fired = 0;
  v->OnVectorialChanged = [&](TObject*) { ++fired; };
  v->DoVectorialChanged();
  v->DoVectorialChangedOnce();
  v->DoVectorialChangedOnce();
  EXPECT_EQ(fired, 2);
  v->DoVectorialChanged();
  v->DoVectorialChangedOnce();
  EXPECT_EQ(fired, 4);
  int32_t clicked = -1;
  v->OnObjectClick = [&](TObject*, int32_t h) { clicked = h; };
  v->DoObjectClick(3);
  EXPECT_EQ(clicked, 3);
  int32_t dx = 1, dy = 2;
  v->OnObjectMoveResize = [](TObject*, int32_t, int32_t, int32_t& ox, int32_t& oy) {
    ox = 10;
    oy = 20;
  };
  v->DoObjectMoveResize(0, 1, dx, dy);
  EXPECT_EQ(dx, 10);
  EXPECT_EQ(dy, 20);
}

TEST_F(VectTest, TheViewAsksForArrowsAndCharacters) {
  auto v = NewView();
  EXPECT_EQ(v->Perform(win::WM_GETDLGCODE, 0, 0), 129);
}

TEST_F(VectTest, UserDataAndFontsByHandle) {
  auto v = NewView();
  const int32_t h = v->AddObjectCopy(Line(0, 0, 1, 1));
  v->SetObjUserData(h, {9, 8, 7});
  EXPECT_EQ(v->GetObjectRecord(h)->UserData.size(), 3u);
  v->SetObjUserDataLength(h, 1);
  EXPECT_EQ(v->GetObjectRecord(h)->UserData, (std::vector<uint8_t>{9}));
  TFont font;
  font.SetName("DejaVu Sans");
  font.SetHeight(-20);
  font.SetColor(0x123456);
  font.SetStyle({fsBold, fsItalic});
  v->SetObjFont(h, &font);
  const TIEVObjectRecord* r = v->GetObjectRecord(h);
  ASSERT_TRUE(r->LogFont);
  EXPECT_EQ(r->LogFont->Height(), -20);
  EXPECT_EQ(r->LogFont->FaceName(), "DejaVu Sans");
  EXPECT_EQ(r->PenColor, TColor(0x123456));
  EXPECT_EQ(v->GetObjFontStyle(h), 3);  // bold and italic bits
}

}  // namespace

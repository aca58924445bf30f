// The view and its processing component: the component made on first use and
// kept on the view's current image, the view's events reaching it, and undo
// entries of the view's layers restored after the layers changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/processing/voviderproccomp.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "tests/imaging/view/viewtest.h"

namespace {

// Runs the processing component against a view of three layers that can be told apart by grey
// level and PosX. MakeLayeredView builds that view, and the tests then save undo entries, change
// or remove layers, and undo. GreyOf shows whether an image came back and PosX whether a layer's
// properties did, so the two kinds of restoring are checked separately.
class ViewProc : public viewtest::ViewTest {
protected:
  // A view whose layers 0, 1 and 2 are 6 x 4 pictures of one grey each
  // (10, 20, 30) at PosX 1, 2 and 3; layer 2 is current.
  TVovidErView* MakeLayeredView() {
    // The first FillSolid fills layer 0. AddLayer makes the new layer current, so each later fill
    // goes into the layer just added: i = 1 gives grey 20 and i = 2 gives grey 30.
    TVovidErView* v = MakeView(60, 40);
    FillSolid(v, 6, 4, TRGB{10, 10, 10});
    for (int32_t i = 1; i <= 2; ++i) {
      v->AddLayer();
      FillSolid(v, 6, 4, TRGB{uint8_t(10 * (i + 1)), uint8_t(10 * (i + 1)), uint8_t(10 * (i + 1))});
    }
    for (int32_t i = 0; i < 3; ++i) v->GetLayer(i)->PosX = i + 1;
    return v;
  }
  static uint8_t GreyOf(TVovidErView* v, int32_t layer) {
    // (5, 3) is the last pixel of a 6 x 4 picture, so a restored image of a smaller size would not
    // pass unnoticed.
    return v->GetLayer(layer)->ShownBitmap()->GetPixel24(5, 3).g;
  }
};

TEST_F(ViewProc, GetProcMakesOneComponentOnTheCurrentImage) {
  TVovidErView* v = MakeLayeredView();
  TVovidErProc* proc = v->GetProc();
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(v->GetProc(), proc);
  EXPECT_EQ(proc->Owner(), v);
  EXPECT_EQ(proc->AttachedVovidEr(), v);
  EXPECT_TRUE(proc->AutoUndo) << "a component with an owner";
  EXPECT_EQ(proc->WorkBitmap(), v->GetIEBitmap());
  v->SetCurrentLayer(0);
  EXPECT_EQ(proc->WorkBitmap(), v->GetIEBitmap()) << "it follows the current layer";
  // Removing the layer it works on moves it to the new current image.
  v->SetCurrentLayer(1);
  v->RemoveLayer(1);
  EXPECT_EQ(proc->WorkBitmap(), v->GetIEBitmap());
  v->UseBitmap(nullptr);
  EXPECT_EQ(proc->WorkBitmap(), v->GetIEBitmap()) << "also when the layer's buffer is replaced by a new one";
  proc->Clear();  // ASan: the component writes into a live buffer
}

TEST_F(ViewProc, TheViewsEventsReachItsComponentBeforeAndAfterItIsMade) {
  TVovidErView* v = MakeLayeredView();
  std::vector<std::string> calls;
  // This handler is set before the component exists and the next two after, so both ways of
  // passing handlers on are covered.
  v->SetOnProgress([&](TObject*, int32_t per) { calls.push_back("progress " + std::to_string(per)); });
  TVovidErProc* proc = v->GetProc();
  v->SetOnFinishWork([&](TObject*) { calls.push_back("finish"); });
  v->SetOnSaveUndo([&](TObject*, TIEUndoSource s) { calls.push_back("undo " + std::to_string(s)); });
  proc->FinishWork();
  proc->SaveUndo(ieuLayer);
  // FinishWork reports progress 100 before it calls the finish handler. The 4 is the numeric value
  // of ieuLayer.
  EXPECT_EQ(calls, (std::vector<std::string>{"progress 100", "finish", "undo 4"}));
  v->SetOnProgress(nullptr);
  calls.clear();
  proc->FinishWork();
  EXPECT_EQ(calls, (std::vector<std::string>{"finish"}));
}

TEST_F(ViewProc, ALayerEntryRestoresTheLayersStillThereByTheirGUID) {
  TVovidErView* v = MakeLayeredView();
  TVovidErProc* proc = v->GetProc();
  proc->SaveUndo(ieuLayer);
  ASSERT_EQ(proc->UndoCount(), 1);
  for (int32_t i = 0; i < 3; ++i) {
    v->GetLayer(i)->PosX += 100;
    v->GetLayer(i)->Name = "moved";
  }
  // Removing index 1 moves the former layer 2 down to index 1, and the added layer takes index 2.
  // Restoring by index would put PosX 2 on the former layer 2 instead of its own 3.
  v->RemoveLayer(1);
  const int32_t added = v->AddLayer();
  v->GetLayer(added)->PosX = 77;
  proc->Undo();
  ASSERT_EQ(v->GetLayerCount(), 3) << "a removed layer is not made again";
  EXPECT_EQ(v->GetLayer(0)->PosX, 1);
  EXPECT_EQ(v->GetLayer(1)->PosX, 3) << "the former layer 2, found by its GUID";
  EXPECT_EQ(v->GetLayer(1)->Name, "");
  EXPECT_EQ(v->GetLayer(2)->PosX, 77) << "a layer added since keeps its state";
  EXPECT_EQ(GreyOf(v, 1), 30) << "ieuLayer leaves the images alone";
}

TEST_F(ViewProc, AFullLayerEntryBringsBackTheCurrentLayersImage) {
  TVovidErView* v = MakeLayeredView();
  TVovidErProc* proc = v->GetProc();
  proc->SaveUndo(ieuFullLayer);
  v->GetIEBitmap()->Fill(0x00FFFFFF);
  v->GetLayer(2)->PosX = 50;
  // Layer 2 is no longer current when Undo runs, so the entry has to find its layer by itself.
  // Layer 0 must keep its grey 10.
  v->SetCurrentLayer(0);
  proc->Undo();
  EXPECT_EQ(v->GetLayer(2)->PosX, 3);
  EXPECT_EQ(GreyOf(v, 2), 30);
  EXPECT_EQ(GreyOf(v, 0), 10);
}

TEST_F(ViewProc, AnImageEntryGoesBackToItsLayerAndTheWholeLayerSetComesBack) {
  TVovidErView* v = MakeLayeredView();
  TVovidErProc* proc = v->GetProc();
  // Both entries have to be held at once, because the older one is restored last.
  proc->SetUndoLimit(2);
  proc->SaveUndo(ieuImage);
  // Layer 2 is black when the layer set is saved, while the image entry before it still holds grey
  // 30. The grey level therefore tells which entry was restored.
  v->GetIEBitmap()->Fill(0);
  proc->SaveUndo(ieuObjectsAndLayers);
  v->SetCurrentLayer(0);
  v->RemoveAllLayers();
  ASSERT_EQ(v->GetLayerCount(), 1);
  proc->Undo();
  ASSERT_EQ(v->GetLayerCount(), 3);
  EXPECT_EQ(v->GetLayer(1)->PosX, 2);
  EXPECT_EQ(GreyOf(v, 2), 0) << "the layer set as saved after the image entry";
  v->SetCurrentLayer(0);
  // Index 0 is the newest entry and 1 the one before it. Undo has left the list as it was, so the
  // image entry is still at index 1.
  proc->UndoAt(1);
  EXPECT_EQ(GreyOf(v, 2), 30) << "the image entry went to layer 2 although layer 0 is current";
  EXPECT_EQ(GreyOf(v, 0), 10);
}

TEST_F(ViewProc, AViewDestroyedUnderAnOutsideComponentLeavesItAnOwnBitmap) {
  TVovidErView* v = MakeLayeredView();
  TVovidErProc proc(nullptr);
  proc.SetAttachedVovidEr(v);
  proc.SetUndoLimit(3);
  proc.SaveUndo(ieuImage);
  proc.SaveUndo(ieuLayer);
  delete v;
  EXPECT_EQ(proc.AttachedVovidEr(), nullptr);
  EXPECT_TRUE(proc.OwnsWorkBitmap());
  EXPECT_TRUE(proc.WorkBitmap()->IsEmpty());
  // The entries stay; restoring them finds no view (ASan watches).
  proc.Undo();
  proc.UndoAt(1);
  // The component now works on a bitmap of its own, and allocating and clearing it shows that it
  // is usable without a view.
  ASSERT_TRUE(proc.WorkBitmap()->Allocate(3, 3, ie24RGB));
  proc.Clear();
  // Neither Undo nor UndoAt takes an entry off the list.
  EXPECT_EQ(proc.UndoCount(), 2);
}

}  // namespace

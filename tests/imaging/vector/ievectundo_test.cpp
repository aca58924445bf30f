// Object undo in the view's own list and on the processing component's list,
// and the component restoring what the vector view stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/processing/voviderproccomp.h"
#include "imaging/vector/ievect.h"
#include "platform/classes/streams.h"
#include "tests/imaging/vector/vecttest.h"

namespace {

using vecttest::VectTest;

// The horizontal position is the only thing that differs between boxes, so a test can recognise
// one by its X1. Fields not set here keep the record's defaults.
TIEVObjectRecord Box(int32_t x) {
  TIEVObjectRecord r;
  r.Kind = ieskBox;
  r.X1 = x;
  r.X2 = x + 5;
  r.Y2 = 5;
  r.Flags = 15;
  return r;
}

// One interaction as the mouse code runs it: the flag cleared, a snapshot
// begun, maybe a change, then the end.
void Interaction(TVovidErVect& v, bool change, int32_t x) {
  // Clearing first means the end step judges this interaction alone. A flag left set by an earlier
  // edit would make an unchanged click look like a change.
  v.ClearObjectsChanged();
  v.BeginObjUndo();
  if (change) {
    v.AddObjectCopy(Box(x));
    v.DoVectorialChanged();
  }
  v.EndObjUndoInteraction();
}

// Counts the objects in a snapshot by loading it into a fresh, ownerless view, so the view under
// test is not touched. The stream is rewound before reading, which moves the snapshot's own
// position. The check is an EXPECT because gtest's ASSERT macros need a function returning void.
int32_t ObjectsIn(TMemoryStream& snapshot, VectTest&) {
  auto probe = std::make_unique<TVovidErVect>(nullptr);
  snapshot.SetPosition(0);
  EXPECT_TRUE(probe->LoadObjectsFromStream(snapshot));
  return probe->ObjectsCount();
}

class VectUndoTest : public VectTest {};

TEST_F(VectUndoTest, SnapshotsFollowModeLimitAndChanges) {
  struct Row {
    const char* what;
    TIEVUndoMode mode;
    bool autoUndo;
    int32_t limit;
    std::vector<bool> changes;  // one interaction each
    // When above zero, the last interaction takes the branch that makes no change, and its entry
    // in changes is not read.
    int32_t imagesAbove;        // image entries pushed after the interactions' snapshots (shared)
    int32_t snapshots;          // in the view's list, or ieuObject entries on the component
    // Counts snapshots taken, including those dropped later: the unchanged click expects 1 event
    // but 0 snapshots.
    int32_t events;             // OnSaveUndo with ieuObject
  };
  const Row rows[] = {
      {"two edits keep the state before the second", ieumSeparated, true, 1, {true, true}, 0, 1, 2},
      {"a limit of three keeps both", ieumSeparated, true, 3, {true, true}, 0, 2, 2},
      {"an unchanged click drops its snapshot", ieumSeparated, true, 1, {false}, 0, 0, 1},
      {"a limit of 0 takes nothing and tells nothing", ieumSeparated, true, 0, {true}, 0, 0, 0},
      {"auto undo off takes nothing", ieumSeparated, false, 1, {true}, 0, 0, 0},
      {"shared: an edit leaves an object entry", ieumShared, true, 1, {true}, 0, 1, 1},
      {"shared: an unchanged click drops it beneath newer image entries", ieumShared, true, 1, {true, false}, 2, 1, 2},
      {"shared: auto undo off takes nothing", ieumShared, false, 1, {true}, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto v = NewView();
    FillSolid(v.get(), 8, 8, TRGB{5, 5, 5});
    v->SetObjUndoMode(row.mode);
    v->SetObjAutoUndo(row.autoUndo);
    v->SetObjUndoLimit(row.limit);
    TVovidErProc* proc = v->GetProc();
    // Room for the largest row, which briefly holds four entries: two object snapshots and two
    // images. The component's own limit therefore never decides a result.
    proc->SetUndoLimit(10);
    int32_t events = 0;
    v->SetOnSaveUndo([&](TObject*, TIEUndoSource s) {
      // Image saves are filtered out so that they cannot add to the count.
      if (s == ieuObject) ++events;
    });
    for (size_t i = 0; i < row.changes.size(); ++i) {
      const bool last = i + 1 == row.changes.size();
      // With {true, false} and two images, the first pass leaves an object entry. This branch then
      // adds a second one with two images on top, and ending without a change must remove that
      // second entry from beneath them, leaving one object and two image entries.
      if (last && row.imagesAbove > 0) {
        // The last interaction's snapshot, then image saves above it, then its end.
        v->ClearObjectsChanged();
        v->BeginObjUndo();
        for (int32_t k = 0; k < row.imagesAbove; ++k) proc->SaveUndo(ieuImage);
        v->EndObjUndoInteraction();
      } else {
        Interaction(*v, row.changes[i], int32_t(i) * 10);
      }
    }
    EXPECT_EQ(events, row.events);
    if (row.mode == ieumSeparated) {
      EXPECT_EQ(v->ObjUndoCount(), row.snapshots);
      EXPECT_EQ(proc->UndoCount(), 0);
    } else {
      EXPECT_EQ(v->ObjUndoCount(), 0);
      int32_t objects = 0, images = 0;
      for (int32_t i = 0; i < proc->UndoCount(); ++i) {
        // Each comparison adds 0 or 1, so the loop tallies entries by source wherever they sit in
        // the list.
        objects += proc->GetUndoSource(i) == ieuObject;
        images += proc->GetUndoSource(i) == ieuImage;
      }
      EXPECT_EQ(objects, row.snapshots);
      EXPECT_EQ(images, row.imagesAbove);
    }
  }
}

TEST_F(VectUndoTest, TheKeptSnapshotIsTheStateBeforeTheLastEdit) {
  auto v = NewView();
  v->SetObjAutoUndo(true);
  Interaction(*v, true, 0);
  Interaction(*v, true, 10);
  Interaction(*v, true, 20);
  ASSERT_EQ(v->ObjUndoCount(), 1);
  // The three snapshots were begun with 0, 1 and 2 objects present. The default limit keeps just
  // the newest, hence 2.
  EXPECT_EQ(ObjectsIn(*v->ObjUndoAt(0), *this), 2);
  v->DropLastObjUndo();
  EXPECT_EQ(v->ObjUndoCount(), 0);
  v->DropLastObjUndo();  // nothing left: nothing happens
}

TEST_F(VectUndoTest, RemovingAllTakesASnapshotButLoadingDoesNot) {
  auto v = NewView();
  // With room for five, an unwanted snapshot taken by loading would raise the count to 2 instead
  // of silently replacing the first.
  v->SetObjUndoLimit(5);
  v->AddObjectCopy(Box(1));
  v->AddObjectCopy(Box(2));
  TMemoryStream saved;
  v->SaveObjectsToStream(saved);
  // Switched on only after the boxes are added and saved, so the removal is the first step that
  // can leave a snapshot.
  v->SetObjAutoUndo(true);
  v->RemoveAllObjects();
  ASSERT_EQ(v->ObjUndoCount(), 1);
  EXPECT_EQ(ObjectsIn(*v->ObjUndoAt(0), *this), 2);
  saved.SetPosition(0);
  ASSERT_TRUE(v->LoadObjectsFromStream(saved));
  EXPECT_EQ(v->ObjUndoCount(), 1);
  EXPECT_TRUE(v->ObjAutoUndo());
}

TEST_F(VectUndoTest, TheComponentRestoresObjectsAndLayersWithObjects) {
  auto v = NewView();
  FillSolid(v.get(), 6, 6, TRGB{1, 1, 1});
  TVovidErProc* proc = v->GetProc();
  proc->SetUndoLimit(5);
  v->AddObjectCopy(Box(1));
  proc->SaveUndo(ieuObject);
  proc->SaveUndo(ieuObjectsAndLayers);
  ASSERT_EQ(proc->UndoCount(), 2);
  v->AddObjectCopy(Box(2));
  v->AddLayer();
  ASSERT_EQ(v->GetLayerCount(), 2);
  // Index 0 is the newest entry. Restoring it leaves the list in place, so index 1 still reaches
  // the older object entry below.
  proc->UndoAt(0);  // layers and objects
  EXPECT_EQ(v->GetLayerCount(), 1);
  EXPECT_EQ(v->ObjectsCount(), 1);
  v->AddObjectCopy(Box(3));
  proc->UndoAt(1);  // objects only
  // Stops the test here if the count is wrong, since the next line reads record 0. An X1 of 1
  // shows that the first box survived, not the one just added.
  ASSERT_EQ(v->ObjectsCount(), 1);
  EXPECT_EQ(v->GetObjectRecord(0)->X1, 1);
}

TEST_F(VectUndoTest, APlainViewGetsNoObjectEntry) {
  TVovidErView* plain = MakeView(40, 40);
  FillSolid(plain, 6, 6, TRGB{1, 1, 1});
  TVovidErProc* proc = plain->GetProc();
  int32_t told = 0;
  proc->OnSaveUndo = [&](TObject*, TIEUndoSource) { ++told; };
  proc->SaveUndo(ieuObject);
  EXPECT_EQ(proc->UndoCount(), 0);
  // The handler is still called once, although no entry was stored.
  EXPECT_EQ(told, 1);
}

}  // namespace

// The processing component's undo and redo: scripted sequences of saves,
// restores and drops over image entries, the stream kinds against a layered
// view, and the temporary files behind image entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/processing/voviderproccomp.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/processing/fakelayerview.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- scripted image undo

enum class Op { Paint, Save, SaveCaptioned, Undo, UndoRedo, UndoAt, Redo, DropLast, DropAt, DropLastRedo, Limit };

// One action of a script. The fields an operation does not use keep their defaults, and the small
// functions below fill in the ones it needs.
struct Step {
  Op op;
  int32_t arg = 0;  // the grey value painted, the position, or the limit
  const char* caption = "";
  TIEUndoSource source = ieuImage;
};

// A script and the state expected once it has run. The sources and captions must have the same
// length, since the test walks both with one index, but they run in opposite directions.
struct ScriptCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<TIEUndoSource> sources;   // oldest first (GetUndoSource)
  std::vector<std::string> captions;    // newest first (GetUndoCaption)
  int32_t redoCount;
  int32_t grey;                         // the image's grey value at the end
  int32_t events;                       // OnSaveUndo calls
};

Step Paint(int32_t v) { return {Op::Paint, v}; }
Step Save(TIEUndoSource s = ieuImage) { return {Op::Save, 0, "", s}; }
Step Captioned(const char* c, TIEUndoSource s = ieuImage) { return {Op::SaveCaptioned, 0, c, s}; }
Step Do(Op op, int32_t arg = 0) { return {op, arg}; }

// One channel of one pixel is enough, because Paint fills the whole image with equal channels.
int32_t Grey(TIEBitmap& b) { return b.GetPixel24(1, 1).g; }

class UndoScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(UndoScriptTest, CountsSourcesCaptionsAndPixels) {
  const ScriptCase& c = GetParam();
  TIEBitmap image;
  ASSERT_TRUE(image.Allocate(4, 3, ie24RGB));
  // The processor works on the caller's bitmap, which is declared first and so outlives it.
  auto proc = TVovidErProc::CreateFromBitmap(&image);
  int32_t events = 0;
  // The handler counts events and checks that the sender is the processor itself. It is set before
  // the script runs, so that no save is missed.
  proc->OnSaveUndo = [&](TObject* sender, TIEUndoSource) {
    EXPECT_EQ(sender, proc.get());
    ++events;
  };
  for (const Step& s : c.steps) {
    switch (s.op) {
      // The multiplication copies the grey value into the three colour bytes: 10 becomes 0x0A0A0A.
      case Op::Paint: image.Fill(double(s.arg * 0x010101)); break;
      case Op::Save: proc->SaveUndo(s.source); break;
      case Op::SaveCaptioned: proc->SaveUndoCaptioned(s.caption, s.source); break;
      case Op::Undo: proc->Undo(); break;
      case Op::UndoRedo: proc->Undo(true); break;
      case Op::UndoAt: proc->UndoAt(s.arg); break;
      case Op::Redo: proc->Redo(); break;
      case Op::DropLast: proc->DropLastUndo(); break;
      case Op::DropAt: proc->DropUndoAt(s.arg); break;
      case Op::DropLastRedo: proc->DropLastRedo(); break;
      case Op::Limit: proc->SetUndoLimit(s.arg); break;
    }
  }
  // Asserted, because the loop below indexes the expected lists up to this count.
  ASSERT_EQ(proc->UndoCount(), int32_t(c.sources.size()));
  EXPECT_EQ(proc->CanUndo(), !c.sources.empty());
  for (int32_t i = 0; i < proc->UndoCount(); ++i) {
    EXPECT_EQ(proc->GetUndoSource(i), c.sources[size_t(i)]) << "source " << i;
    EXPECT_EQ(proc->GetUndoCaption(i), c.captions[size_t(i)]) << "caption " << i;
  }
  // Positions just below and just above the valid range give ieuUnknown, and a caption beyond the
  // end is empty.
  EXPECT_EQ(proc->GetUndoSource(-1), ieuUnknown);
  EXPECT_EQ(proc->GetUndoSource(proc->UndoCount()), ieuUnknown);
  EXPECT_EQ(proc->GetUndoCaption(proc->UndoCount()), "");
  EXPECT_EQ(proc->RedoCount(), c.redoCount);
  EXPECT_EQ(proc->CanRedo(), c.redoCount > 0);
  EXPECT_EQ(Grey(image), c.grey);
  EXPECT_EQ(events, c.events);
}

// Undo and redo copy an entry back and keep it. In UndoTwiceRestoresTheSameEntry the newest save
// holds 2, so both undos return 2, whatever was painted in between. UndoAt and DropUndoAt count
// from the newest: with a limit of 3 and saves of 1, 2, 3 and 4, the entries left are 2, 3 and 4,
// and position 2 is the value 2. A changed limit is applied only when the next entry is pushed,
// which is why position 2 can still be reached after lowering the limit to 1.
INSTANTIATE_TEST_SUITE_P(
    Scripts, UndoScriptTest,
    ::testing::Values(
        ScriptCase{"TheDefaultLimitKeepsOnlyTheLastSave",
                   {Paint(10), Save(), Paint(20), Save(), Paint(30), Do(Op::Undo)},
                   {ieuImage}, {""}, 0, 20, 2},
        ScriptCase{"ALimitOfThreeKeepsTheNewestThree",
                   {Do(Op::Limit, 3), Paint(1), Save(), Paint(2), Save(), Paint(3), Save(), Paint(4), Save(),
                    Paint(5), Do(Op::UndoAt, 2)},
                   {ieuImage, ieuImage, ieuImage}, {"", "", ""}, 0, 2, 4},
        ScriptCase{"UndoTwiceRestoresTheSameEntry",
                   {Do(Op::Limit, 2), Paint(1), Save(), Paint(2), Save(), Paint(3), Do(Op::Undo), Paint(9),
                    Do(Op::Undo)},
                   {ieuImage, ieuImage}, {"", ""}, 0, 2, 2},
        ScriptCase{"UndoWithRedoThenRedo",
                   {Do(Op::Limit, 2), Paint(1), Save(), Paint(2), Do(Op::UndoRedo), Paint(7), Do(Op::Redo)},
                   {ieuImage}, {""}, 1, 2, 1},
        ScriptCase{"UndoWithoutRedoSavesNoRedo",
                   {Paint(1), Save(), Paint(2), Do(Op::Undo), Do(Op::Redo)}, {ieuImage}, {""}, 0, 1, 1},
        ScriptCase{"DropLastReachesTheOlderEntry",
                   {Do(Op::Limit, 3), Paint(1), Save(), Paint(2), Save(), Paint(3), Do(Op::DropLast), Do(Op::Undo)},
                   {ieuImage}, {""}, 0, 1, 2},
        ScriptCase{"DropUndoAtCountsFromTheNewest",
                   {Do(Op::Limit, 3), Paint(1), Captioned("a"), Paint(2), Captioned("b"), Paint(3), Captioned("c"),
                    Do(Op::DropAt, 1), Do(Op::UndoAt, 1)},
                   {ieuImage, ieuImage}, {"c", "a"}, 0, 1, 3},
        ScriptCase{"DropsOutsideTheListDoNothing",
                   {Paint(1), Save(), Do(Op::DropAt, 1), Do(Op::DropAt, -1), Do(Op::DropLastRedo), Paint(4),
                    Do(Op::UndoAt, 1), Do(Op::UndoAt, -1)},
                   {ieuImage}, {""}, 0, 4, 1},
        ScriptCase{"LoweringTheLimitTrimsOnlyAtTheNextPush",
                   {Do(Op::Limit, 3), Paint(1), Save(), Paint(2), Save(), Paint(3), Save(), Do(Op::Limit, 1),
                    Do(Op::UndoAt, 2)},
                   {ieuImage, ieuImage, ieuImage}, {"", "", ""}, 0, 1, 3},
        ScriptCase{"AfterLoweringTheNextPushTrims",
                   {Do(Op::Limit, 3), Paint(1), Save(), Paint(2), Save(), Do(Op::Limit, 1), Paint(3), Save(),
                    Paint(4), Do(Op::Undo)},
                   {ieuImage}, {""}, 0, 3, 3},
        ScriptCase{"LimitZeroSavesNothingAndFiresNothing", {Do(Op::Limit, 0), Paint(1), Save(), Paint(2), Do(Op::Undo)},
                   {}, {}, 0, 2, 0},
        ScriptCase{"ANegativeLimitCountsAsZero", {Do(Op::Limit, -4), Paint(1), Save(), Paint(2), Do(Op::Undo)},
                   {}, {}, 0, 2, 0},
        ScriptCase{"AnUncaptionedSaveHasAnEmptyCaption",
                   {Do(Op::Limit, 2), Paint(0), Captioned("first"), Save()}, {ieuImage, ieuImage}, {"", "first"}, 0, 0, 2},
        // Without a layered view a stream kind makes no entry: the newest
        // caption stays, yet the event fires.
        ScriptCase{"AStreamKindWithoutAViewKeepsTheCaption",
                   {Do(Op::Limit, 2), Paint(0), Captioned("image"), Captioned("selection", ieuSelection),
                    Captioned("layers", ieuLayer), Save(ieuObject), Save(ieuUnknown)},
                   {ieuImage}, {"image"}, 0, 0, 5}),
    [](const ::testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.name); });

TEST(UndoLimit, ANegativeLimitReadsZero) {
  TVovidErProc proc(nullptr);
  proc.SetUndoLimit(-3);
  EXPECT_EQ(proc.UndoLimit(), 0);
}

// ---------------------------------------------------------------- small and file-stored images

TEST(UndoImages, ImagesBelowTwoByTwoGetNoEntryButTheEventFires) {
  struct Case {
    int32_t w, h;
    bool entry;
  };
  // An image needs at least two pixels in both directions to be saved; 1 x 5 and 5 x 1 show that
  // one long side is not enough.
  for (const Case& c : {Case{0, 0, false}, Case{1, 1, false}, Case{1, 5, false}, Case{5, 1, false},
                        Case{2, 2, true}}) {
    TIEBitmap image;
    if (c.w > 0) ASSERT_TRUE(image.Allocate(c.w, c.h, ie24RGB));
    auto proc = TVovidErProc::CreateFromBitmap(&image);
    std::vector<TIEUndoSource> events;
    proc->OnSaveUndo = [&](TObject*, TIEUndoSource s) { events.push_back(s); };
    proc->SaveUndoCaptioned("c", ieuImage);
    proc->SaveUndo(ieuImage);
    // Two saves still leave one entry for the 2 x 2 image, because the default limit is 1.
    EXPECT_EQ(proc->UndoCount(), c.entry ? 1 : 0) << c.w << "x" << c.h;
    // For a small image only the plain save fires the event, giving one; for 2 x 2 both saves do,
    // giving two.
    EXPECT_EQ(events.size(), c.entry ? 2u : 1u) << "a captioned save of a small image stops before the event";
    // Without entries these calls must do nothing, even on the 0 x 0 bitmap.
    proc->Undo(true);
    proc->Redo();
    EXPECT_EQ(image.GetWidth(), c.w);
  }
}

TEST(UndoImages, NoWorkingBitmapNoEventNoEntry) {
  TVovidErProc proc(nullptr);
  // With no bitmap attached even the event is left out, unlike for an image that is merely too
  // small.
  proc.AttachBitmap(nullptr);
  int events = 0;
  proc.OnSaveUndo = [&](TObject*, TIEUndoSource) { ++events; };
  proc.SaveUndo(ieuImage);
  proc.Undo();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(proc.UndoCount(), 0);
}

TEST(UndoImages, EntriesLiveInTemporaryFilesThatCloseWhenDropped) {
  // Declared first and so destroyed last, after the processor and its temporary files are gone.
  testsupport::TempDir folder;
  ScopedEnv env;
  env.Set("TMPDIR", folder.Path().string());
  // Counts the directory entries. An open file that has been unlinked does not show up here, only
  // in the number of open handles.
  const auto filesInFolder = [&] { return std::distance(fs::directory_iterator(folder.Path()), {}); };
  TIEBitmap image;
  ASSERT_TRUE(image.Allocate(40, 30, ie24RGB));
  image.Fill(0x00112233);
  image.GetAlphaChannel()->Fill(77);
  auto proc = TVovidErProc::CreateFromBitmap(&image);
  proc->SetUndoLimit(3);
  // The baseline is taken after the image and the processor exist, so any later difference comes
  // from the undo entries.
  const int32_t before = OpenHandleCount();
  proc->SaveUndo(ieuImage);
  proc->SaveUndo(ieuImage);
  ASSERT_EQ(proc->UndoCount(), 2);
  TIEBitmap* entry = proc->UndoImageAt(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Location(), ieFile);
  // A threshold of 0 goes with file storage here, so even this small image of 40 x 30 is not kept
  // in memory.
  EXPECT_EQ(entry->MemoryThreshold(), 0);
  EXPECT_GT(OpenHandleCount(), before) << "each entry holds a temporary file";
  EXPECT_EQ(filesInFolder(), 0) << "unlinked at once: nothing is left by name";
  proc->DropLastUndo();
  // After the first drop one entry is left, and it sits at position 0.
  proc->DropUndoAt(0);
  EXPECT_EQ(OpenHandleCount(), before) << "dropped entries leave no file open";
  // The copy brings the pixels and the alpha channel back.
  proc->SaveUndo(ieuImage);
  image.Fill(0);
  // The alpha channel is removed entirely, so the undo has to bring back the channel as well as
  // its values.
  image.RemoveAlphaChannel(false, 0);
  proc->Undo();
  // The last pixel is checked, so a copy that stopped early would be noticed.
  EXPECT_EQ(image.GetPixel24(39, 29), (TRGB{0x11, 0x22, 0x33}));
  ASSERT_TRUE(image.HasAlphaChannel());
  EXPECT_EQ(image.GetAlpha(0, 0), 77);
  proc->ClearAllUndo();
  EXPECT_EQ(OpenHandleCount(), before);
  EXPECT_EQ(filesInFolder(), 0);
}

TEST(UndoImages, AFileStoredWorkingBitmapIsSavedAndRestored) {
  TIEBitmap image;
  // The threshold and the location are set before the allocation, which is what places the pixels
  // in a file; the assertion below confirms it.
  image.SetMemoryThreshold(0);
  image.SetLocation(ieFile);
  ASSERT_TRUE(image.Allocate(5, 4, ie8p));
  ASSERT_EQ(image.Location(), ieFile);
  image.SetPaletteColor(3, TRGB{1, 2, 3});
  image.SetPixelByte(4, 3, 3);
  auto proc = TVovidErProc::CreateFromBitmap(&image);
  // The entry's storage is chosen separately from the image's, so this save copies from a file to
  // memory and the undo goes the other way.
  proc->SetUndoLocation(ieMemory);
  proc->SaveUndo(ieuImage);
  EXPECT_EQ(proc->UndoImageAt(0)->Location(), ieMemory);
  image.SetPixelByte(4, 3, 0);
  // Both the pixel and the palette colour are changed, because an 8p pixel is only restored if its
  // index and its palette entry both come back.
  image.SetPaletteColor(3, TRGB{});
  proc->Undo();
  EXPECT_EQ(image.GetPixelByte(4, 3), 3);
  EXPECT_EQ(image.GetPaletteColor(3), (TRGB{1, 2, 3}));
}

// ---------------------------------------------------------------- the stream kinds

struct LayeredWorld {
  // The view is declared before the processor, which holds a pointer to it, so the processor is
  // destroyed first.
  FakeLayerView view{3};
  TVovidErProc proc{nullptr};
  LayeredWorld() {
    proc.SetAttachedVovidEr(&view);
    proc.SetUndoLimit(5);
    // Gives the three layers the positions 10, 20 and 30, so a layer can be told by its position
    // after the list has changed.
    for (size_t i = 0; i < view.layers.size(); ++i) view.layers[i].PosX = int32_t(10 * (i + 1));
  }
  std::vector<int32_t> Positions() const {
    std::vector<int32_t> r;
    for (const auto& l : view.layers) r.push_back(l.PosX);
    return r;
  }
};

TEST(UndoLayers, LayerRecordsAreFoundByGUIDWhateverHappenedToTheList) {
  struct Case {
    const char* name;
    // What happens to the layers between the save and the undo, after every position moved by 1000.
    std::function<void(FakeLayerView&)> change;
    std::vector<int32_t> want;
  };
  // Reordered is the telling case: the first and third layers swap places, and each still gets its
  // own position back, giving 30, 20, 10. Matching by index would give 10, 20, 30. A record whose
  // layer is gone is skipped, and a layer added after the save has no record and stays at 1077.
  const Case cases[] = {
      {"Unchanged", [](FakeLayerView&) {}, {10, 20, 30}},
      {"MiddleRemoved", [](FakeLayerView& v) { v.layers.erase(v.layers.begin() + 1); }, {10, 30}},
      {"FirstRemoved", [](FakeLayerView& v) { v.layers.erase(v.layers.begin()); }, {20, 30}},
      {"Reordered", [](FakeLayerView& v) { std::swap(v.layers[0], v.layers[2]); }, {30, 20, 10}},
      {"AddedKeepsItsState", [](FakeLayerView& v) { v.layers[size_t(v.AddLayer())].PosX = 1077; },
       {10, 20, 30, 1077}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayeredWorld w;
    w.proc.SaveUndo(ieuLayer);
    ASSERT_EQ(w.proc.UndoCount(), 1);
    // Every layer is moved before the list changes, so a position that was not restored stands out
    // as 1010 or more.
    for (auto& l : w.view.layers) l.PosX += 1000;
    c.change(w.view);
    w.proc.Undo();
    EXPECT_EQ(w.Positions(), c.want);
    // The view is updated once per undo, not once per layer.
    EXPECT_EQ(w.view.layerUpdates, 1);
    EXPECT_TRUE(w.view.imageRecords.empty()) << "ieuLayer saves no image";
  }
}

TEST(UndoLayers, AFullLayerEntryCarriesTheCurrentLayersImageOnly) {
  LayeredWorld w;
  w.view.current = 1;
  w.proc.SaveUndo(ieuFullLayer);
  // The fake view notes the index of each layer whose image is saved; only the current one, 1, may
  // appear.
  EXPECT_EQ(w.view.imageRecords, std::vector<int32_t>{1});
  EXPECT_EQ(w.proc.GetUndoSource(0), ieuFullLayer);
}

TEST(UndoLayers, ARecordLongerThanTheStreamEndsTheRestore) {
  LayeredWorld w;
  // Makes the view write a record length that does not fit the stream, which the undo must notice
  // before it reads the record.
  w.view.BadLength = true;
  w.proc.SaveUndo(ieuLayer);
  for (auto& l : w.view.layers) l.PosX = 5;
  w.proc.Undo();  // ASan: nothing is read past the stream
  // No layer is changed by the bad record, so the positions set after the save remain, yet the
  // view is still updated once.
  EXPECT_EQ(w.Positions(), (std::vector<int32_t>{5, 5, 5}));
  EXPECT_EQ(w.view.layerUpdates, 1);
}

TEST(UndoLayers, SelectionAndWholeLayerEntriesGoThroughTheView) {
  LayeredWorld w;
  w.view.selectionValue = 41;
  w.proc.SaveUndoCaptioned("sel", ieuSelection);
  w.proc.SaveUndo(ieuObjectsAndLayers);
  EXPECT_EQ(w.view.savedCodec, -2);
  // This save adds no entry, so the count stays at 2.
  w.proc.SaveUndo(ieuObject);  // the vector view's kind: nothing from a plain view
  ASSERT_EQ(w.proc.UndoCount(), 2);
  EXPECT_EQ(w.proc.GetUndoSource(0), ieuSelection) << "sources count from the oldest";
  EXPECT_EQ(w.proc.GetUndoSource(1), ieuObjectsAndLayers);
  EXPECT_EQ(w.proc.GetUndoCaption(1), "sel") << "captions from the newest";
  EXPECT_EQ(w.proc.GetUndoCaption(0), "");
  w.view.selectionValue = 0;
  w.view.layers.resize(1);
  // Restores the newest entry, the one with objects and layers, which brings the two removed
  // layers back.
  w.proc.Undo();
  EXPECT_EQ(w.view.layers.size(), 3u);
  // The entry is still there after the undo above, so the selection saved first is at position 1.
  // The second argument saves a redo entry before restoring, and that entry holds the selection
  // value 0.
  w.proc.UndoAt(1, true);
  EXPECT_EQ(w.view.selectionValue, 41);
  EXPECT_EQ(w.view.lastSelectionMode, 1);
  EXPECT_EQ(w.proc.RedoCount(), 1);
  w.proc.SaveRedoCaptioned("redo", ieuLayer);
  w.proc.SaveRedoCaptioned("none", ieuObject);  // no entry: the caption stays
  ASSERT_EQ(w.proc.RedoCount(), 2);
  EXPECT_EQ(w.proc.GetRedoCaption(0), "redo");
  EXPECT_EQ(w.proc.GetRedoCaption(1), "");
  w.view.selectionValue = 5;
  // Position 1 is the older redo entry, the one made by the undo; the captioned one pushed later
  // took position 0.
  w.proc.RedoAt(1);
  EXPECT_EQ(w.view.selectionValue, 0) << "the redo entry holds the selection as it was before the undo";
  EXPECT_EQ(w.proc.UndoCount(), 2) << "a redo saves no undo entry";
}

TEST(UndoLayers, AnImageEntryGoesBackToTheLayerItCameFrom) {
  LayeredWorld w;
  w.view.current = 2;
  w.proc.SaveUndo(ieuImage);
  // Another layer is made current before the undo, so 2 can only come from the entry.
  w.view.current = 0;
  w.proc.Undo();
  EXPECT_EQ(w.view.restoredLayer, 2);
  // With fewer layers than then, the last one takes it.
  w.view.layers.resize(2);
  w.proc.Undo();
  // The entry was kept by the first undo and still names layer 2. With two layers left, the index
  // is lowered to 1.
  EXPECT_EQ(w.view.restoredLayer, 1);
}

}  // namespace

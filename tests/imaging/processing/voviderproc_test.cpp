// The processing component: its pixel-format check, its four attachments,
// the processing area through a selection mask, and the common end of every
// operation (Update, FinishWork, the progress convention, Clear).
#include "imaging/processing/voviderproccomp.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iemask.h"
#include "platform/classes/component.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "tests/imaging/processing/fakelayerview.h"
#include "tests/support/testsupport.h"

namespace {

// ---------------------------------------------------------------- CheckPixelFormat

const char* const kFormatNames[11] = {"ieNoFormat", "ie1g",   "ie8p",    "ie8g",     "ie16g",  "ie24RGB",
                                      "ie32f",      "ieCMYK", "ieRGB48", "ieCIELab", "ie32RGB"};

// Finds the name by its position in kFormatNames and uses that position as the enum value, so the
// table must stay in the order of TIEPixelFormat: "ie8g" stands at index 3 and gives
// TIEPixelFormat(3). Names are compared exactly, case included.
TIEPixelFormat FormatNamed(const std::string& name) {
  for (int i = 0; i < 11; ++i)
    if (name == kFormatNames[i]) return TIEPixelFormat(i);
  // ADD_FAILURE marks the test as failed but lets it run on, so a caller still gets a format back
  // and may add to the ieNoFormat row by mistake.
  ADD_FAILURE() << "unknown format " << name;
  return ieNoFormat;
}

// The preference rows as the component's description gives them.
std::map<TIEPixelFormat, std::vector<TIEPixelFormat>> ReadPreferences() {
  // Each data line is a format name, a colon and then format names separated by blanks, the
  // preferred one first. The order within a row is kept, because Expect takes the first match.
  std::map<TIEPixelFormat, std::vector<TIEPixelFormat>> rows;
  std::istringstream in(testsupport::ReadFileBytes(testsupport::DataFile("proc_format_preferences.txt")));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    std::istringstream items(line.substr(colon + 1));
    // operator[] creates the row even when no name follows the colon, so a format without
    // preferences still counts as a row of the map.
    std::vector<TIEPixelFormat>& row = rows[FormatNamed(line.substr(0, colon))];
    for (std::string item; items >> item;) row.push_back(FormatNamed(item));
  }
  return rows;
}

// What one call of CheckPixelFormat should return, together with the format the bitmap should have
// afterwards.
struct Expected {
  bool result;
  TIEPixelFormat format;
};

// A second, independent statement of the conversion rule, to be compared with the component. It
// tries in order: no change needed, conversion switched off, the first allowed format of the
// current format's row, then the highest allowed format number. With the allowed set holding just
// formats 3 and 7 and neither of them in the row, the scan from 10 downwards gives 7.
Expected Expect(const std::map<TIEPixelFormat, std::vector<TIEPixelFormat>>& rows, TIEPixelFormat current,
                TIEPixelFormatSet allowed, bool autoConvert) {
  // The set is a bit mask in which bit f stands for format f, so format 3 is tested with 1 << 3 =
  // 8. The value 0 holds no bit and is taken as "no restriction", not as "nothing allowed".
  auto in = [allowed](TIEPixelFormat f) { return (allowed & (1u << f)) != 0; };
  if (allowed == 0 || in(current)) return {true, current};
  if (!autoConvert) return {false, current};
  for (TIEPixelFormat f : rows.at(current))
    if (in(f)) return {true, f};
  // Format 0 would empty the image: the scan stops above it.
  for (int f = 10; f >= 1; --f)
    if (in(TIEPixelFormat(f))) return {true, TIEPixelFormat(f)};
  // Reached when neither the row nor the scan finds a format, for instance when ieNoFormat is the
  // single one allowed and the row doesn't name it. The image then keeps its format.
  return {false, current};
}

TEST(ProcCheckPixelFormat, EveryFormatAgainstEveryAllowedSet) {
  const auto rows = ReadPreferences();
  // The map's keys are distinct, so 11 rows from known names mean one row for each format, and
  // rows.at in Expect can't throw. ASSERT ends the test here if the data file is short.
  ASSERT_EQ(rows.size(), 11u);
  // These five sets cover no restriction, pairs where the choice between two formats matters, and
  // the set with bit 0 alone. The loop below adds the ten single formats, which makes 15 sets and
  // 11 * 15 * 2 = 330 combinations.
  std::vector<TIEPixelFormatSet> sets = {0, IEPF(ie1g) | IEPF(ie8g), IEPF(ie32RGB) | IEPF(ie16g),
                                         IEPF(ie8p) | IEPF(ieCIELab), IEPF(ieNoFormat)};
  for (int f = 1; f <= 10; ++f) sets.push_back(IEPF(TIEPixelFormat(f)));
  for (int current = 0; current <= 10; ++current) {
    for (TIEPixelFormatSet allowed : sets) {
      for (bool autoConvert : {false, true}) {
        SCOPED_TRACE(std::string(kFormatNames[current]) + " allowed " + std::to_string(allowed) +
                     (autoConvert ? " converting" : " not converting"));
        // The check converts the bitmap in place, so each combination needs a bitmap of its own; a
        // shared one would carry the format of the previous round.
        TIEBitmap b;
        // An unallocated bitmap serves as the ieNoFormat case, which is why its size isn't checked
        // further down.
        if (current != ieNoFormat) ASSERT_TRUE(b.Allocate(3, 2, TIEPixelFormat(current)));
        auto proc = TVovidErProc::CreateFromBitmap(&b);
        proc->AutoConvertFormat = autoConvert;
        const Expected want = Expect(rows, TIEPixelFormat(current), allowed, autoConvert);
        EXPECT_EQ(proc->CheckPixelFormat(allowed), want.result);
        EXPECT_EQ(b.GetPixelFormat(), want.format);
        if (current != ieNoFormat) {
          EXPECT_EQ(b.GetWidth(), 3);
          EXPECT_EQ(b.GetHeight(), 2);
        }
      }
    }
  }
}

TEST(ProcCheckPixelFormat, APaletteImageKeepsItsColoursWhenConverted) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(2, 2, ie8p));
  // The colour differs from its index on purpose: a conversion that copied the index instead of
  // looking it up would give (7, 7, 7).
  b.SetPaletteColor(7, TRGB{10, 20, 30});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) b.SetPixelByte(x, y, 7);
  auto proc = TVovidErProc::CreateFromBitmap(&b);
  // PrepareBitmap applies the allowed set as CheckPixelFormat does, so the conversion has already
  // taken place when it returns.
  ASSERT_TRUE(proc->PrepareBitmap(IEPF(ie24RGB)));
  ASSERT_EQ(b.GetPixelFormat(), ie24RGB);
  EXPECT_EQ(b.GetPixel24(1, 1), (TRGB{10, 20, 30}));
}

TEST(ProcCheckPixelFormat, NoWorkingBitmapFailsAnyOperation) {
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(nullptr);
  ASSERT_EQ(proc.WorkBitmap(), nullptr);
  // Even the empty set, which accepts any format, fails here, because there is no bitmap to work
  // on.
  EXPECT_FALSE(proc.PrepareBitmap(0));
  EXPECT_FALSE(proc.CheckPixelFormat(IEPF(ie24RGB)));
  bool finished = false;
  proc.OnFinishWork = [&](TObject*) { finished = true; };
  proc.Clear();
  EXPECT_FALSE(finished) << "an operation that cannot prepare ends without FinishWork";
}

// ---------------------------------------------------------------- attachments

enum class Start { Own, Bitmap, View, Image };
// The single step taken after the start state. The two Destroy steps delete the view or the image
// while the component may still be attached to it, and SwitchLayer gives the view another bitmap.
enum class Action { AttachView, AttachBitmap, AttachImage, ViewNil, BitmapNil, ImageNil, DestroyView, SwitchLayer,
                    DestroyImage };
// Where WorkBitmap() should point after the step. World::Current works this out from addresses, so
// equal contents can't be mistaken for the same bitmap.
enum class Target { OwnEmpty, Bitmap, ViewBuffer, ImageWrap, None };

// One row of the attachment table: start state, step and expected end state. The name becomes part
// of the test's name, so it must be unique and made of letters and digits.
struct AttachCase {
  const char* name;
  Start start;
  Action action;
  Target want;
  bool viewAttached;
  bool imageAttached;
};

constexpr TColor kViewBackground = 0x00ABCDEF;

// Holds one object of each kind the component can be attached to. proc is declared last and so
// destroyed first, while the objects that a test hasn't deleted still exist; keep that order when
// adding members.
struct World {
  std::unique_ptr<FakeView> view = std::make_unique<FakeView>();
  std::unique_ptr<TImage> image = std::make_unique<TImage>(nullptr);
  std::unique_ptr<TIEBitmap> lent = TIEBitmap::CreateSized(5, 4, ie24RGB);
  TVovidErProc proc{nullptr};

  World() {
    view->SetBackground(kViewBackground);
    view->bitmap->Allocate(7, 3, ie24RGB);
    // This bitmap ends with the constructor, so later code reaches the picture through
    // image->Picture()->Bitmap() and must not keep this address.
    TBitmap picture(9, 6);
    picture.SetPixelFormat(pf24bit);
    image->Picture()->SetBitmap(&picture);
  }
  // Start::Own matches none of the conditions and leaves the component with the bitmap it made for
  // itself.
  void Enter(Start s) {
    if (s == Start::Bitmap) proc.AttachBitmap(lent.get());
    if (s == Start::View) proc.SetAttachedVovidEr(view.get());
    if (s == Start::Image) proc.SetAttachedTImage(image.get());
  }
  void Do(Action a) {
    switch (a) {
      case Action::AttachView: proc.SetAttachedVovidEr(view.get()); break;
      case Action::AttachBitmap: proc.AttachBitmap(lent.get()); break;
      case Action::AttachImage: proc.SetAttachedTImage(image.get()); break;
      case Action::ViewNil: proc.SetAttachedVovidEr(nullptr); break;
      case Action::BitmapNil: proc.AttachBitmap(nullptr); break;
      case Action::ImageNil: proc.SetAttachedTImage(nullptr); break;
      // reset() also empties the pointer, which Current and the test check before they touch the
      // view.
      case Action::DestroyView: view.reset(); break;
      // The new bitmap differs from the old one in size and format. Current compares with the
      // view's present bitmap, so a component still holding the old address would not pass as
      // ViewBuffer.
      case Action::SwitchLayer: view->Switch(TIEBitmap::CreateSized(11, 2, ie8g)); break;
      case Action::DestroyImage: image.reset(); break;
    }
  }
  // Sorts the working bitmap into one of the targets. The lent bitmap and the view's buffer are
  // recognised by address. A picture is recognised through the platform bitmap inside the wrapper,
  // since the wrapper itself is a separate object. A bitmap that the component owns passes only
  // while it is empty, so leftovers of an earlier attachment count as a failure.
  Target Current() {
    TIEBitmap* w = proc.WorkBitmap();
    if (!w) return Target::None;
    if (w == lent.get()) return Target::Bitmap;
    if (view && w == view->bitmap.get()) return Target::ViewBuffer;
    if (image && w->Location() == ieTBitmap && w->VclBitmap() == image->Picture()->Bitmap())
      return Target::ImageWrap;
    if (proc.OwnsWorkBitmap() && w->IsEmpty()) return Target::OwnEmpty;
    ADD_FAILURE() << "the working bitmap is none of the expected ones";
    return Target::None;
  }
};

class ProcAttachTest : public ::testing::TestWithParam<AttachCase> {};

// Runs one row: reach the start state, take the step, then check the working bitmap, both
// attachments, the number of change handlers on the view and where the background colour goes.
TEST_P(ProcAttachTest, TheWorkingBitmapFollowsTheAttachment) {
  const AttachCase& c = GetParam();
  World w;
  w.Enter(c.start);
  w.Do(c.action);
  EXPECT_EQ(w.Current(), c.want);
  EXPECT_EQ(w.proc.AttachedVovidEr() != nullptr, c.viewAttached);
  EXPECT_EQ(w.proc.AttachedTImage() != nullptr, c.imageAttached);
  // The view's background is the component's only while it is attached.
  w.proc.SetBackground(0x123456);
  if (w.view) {
    EXPECT_EQ(w.view->ChangeHandlerCount(), c.viewAttached ? 1 : 0) << "no handler left behind";
    EXPECT_EQ(w.view->Background(), c.viewAttached ? TColor(0x123456) : kViewBackground);
  }
  EXPECT_EQ(w.proc.Background(), TColor(0x123456));
  // Whatever is left must be usable (ASan watches the write).
  if (w.proc.WorkBitmap()) {
    w.proc.WorkBitmap()->Allocate(3, 3, ie24RGB);
    w.proc.Clear();
  }
}

// Three rules can be read from the rows. A new attachment replaces the previous one. Setting the
// view or the image to nil acts only if that kind is attached, so ViewImageNilKeepsTheView and
// ImageViewNilKeepsThePicture change nothing. Giving up a view or an image leaves an empty bitmap
// owned by the component, while AttachBitmap(nullptr) from the Own or Bitmap start leaves none at
// all.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcAttachTest,
    ::testing::Values(
        AttachCase{"OwnToView", Start::Own, Action::AttachView, Target::ViewBuffer, true, false},
        AttachCase{"OwnToBitmap", Start::Own, Action::AttachBitmap, Target::Bitmap, false, false},
        AttachCase{"OwnToImage", Start::Own, Action::AttachImage, Target::ImageWrap, false, true},
        AttachCase{"OwnBitmapNilLeavesNone", Start::Own, Action::BitmapNil, Target::None, false, false},
        AttachCase{"ViewDestroyed", Start::View, Action::DestroyView, Target::OwnEmpty, false, false},
        AttachCase{"ViewSwitchesLayer", Start::View, Action::SwitchLayer, Target::ViewBuffer, true, false},
        AttachCase{"ViewNil", Start::View, Action::ViewNil, Target::OwnEmpty, false, false},
        AttachCase{"ViewToBitmap", Start::View, Action::AttachBitmap, Target::Bitmap, false, false},
        AttachCase{"ViewToImage", Start::View, Action::AttachImage, Target::ImageWrap, false, true},
        AttachCase{"ViewImageNilKeepsTheView", Start::View, Action::ImageNil, Target::ViewBuffer, true, false},
        AttachCase{"BitmapToView", Start::Bitmap, Action::AttachView, Target::ViewBuffer, true, false},
        AttachCase{"BitmapNil", Start::Bitmap, Action::BitmapNil, Target::None, false, false},
        AttachCase{"ImageToView", Start::Image, Action::AttachView, Target::ViewBuffer, true, false},
        AttachCase{"ImageViewNilKeepsThePicture", Start::Image, Action::ViewNil, Target::ImageWrap, false, true},
        AttachCase{"ImageToBitmap", Start::Image, Action::AttachBitmap, Target::Bitmap, false, false},
        AttachCase{"ImageNilEmptiesTheWrapper", Start::Image, Action::ImageNil, Target::OwnEmpty, false, false},
        AttachCase{"ImageDestroyed", Start::Image, Action::DestroyImage, Target::OwnEmpty, false, false}),
    [](const ::testing::TestParamInfo<AttachCase>& i) { return std::string(i.param.name); });

// After BitmapNil with a view attached the view stays, but its changes are no
// longer followed.
TEST(ProcAttach, BitmapNilWithAViewStopsFollowingIt) {
  World w;
  w.Enter(Start::View);
  TIEBitmap* before = w.view->bitmap.get();
  // Without a view this call leaves no working bitmap. Here both the attachment and the view's
  // buffer stay, and just the change handler goes.
  w.proc.AttachBitmap(nullptr);
  EXPECT_EQ(w.proc.AttachedVovidEr(), w.view.get());
  EXPECT_EQ(w.proc.WorkBitmap(), before);
  EXPECT_EQ(w.view->ChangeHandlerCount(), 0);
}

TEST(ProcAttach, AutoUndoIsOnOnlyWithAnOwner) {
  TComponent owner(nullptr);
  // The owner frees the components created with it, so there is no delete here.
  auto* owned = new TVovidErProc(&owner);
  EXPECT_TRUE(owned->AutoUndo);
  TVovidErProc free(nullptr);
  EXPECT_FALSE(free.AutoUndo);
  TIEBitmap b;
  EXPECT_FALSE(TVovidErProc::CreateFromBitmap(&b)->AutoUndo);
  // The other defaults of a new component.
  EXPECT_EQ(free.UndoLimit(), 1);
  EXPECT_EQ(free.UndoLocation(), ieFile);
  EXPECT_TRUE(free.AutoConvertFormat);
  EXPECT_EQ(free.PreviewsParams, 6);
  EXPECT_EQ(free.Background(), TColor(0));
  EXPECT_TRUE(free.OwnsWorkBitmap());
  // Setting the version has no effect on what is read back: the getter still answers with the
  // built-in text.
  free.SetVovidErVersion("1.0");
  EXPECT_EQ(free.VovidErVersion(), "4.0.2");
}

TEST(ProcAttach, AViewWithoutABufferIsWorkedOnThroughItsPlatformBitmap) {
  FakeView view;
  // With no buffer in the view, the component makes a bitmap of its own around the view's platform
  // bitmap. That is why OwnsWorkBitmap is true although the pixels belong to legacy.
  view.bitmap.reset();
  TBitmap legacy(4, 3);
  legacy.SetPixelFormat(pf24bit);
  view.legacy = &legacy;
  TVovidErProc proc(nullptr);
  proc.SetAttachedVovidEr(&view);
  ASSERT_TRUE(proc.OwnsWorkBitmap());
  EXPECT_EQ(proc.WorkBitmap()->VclBitmap(), &legacy);
  EXPECT_EQ(proc.LegacyBitmap(), &legacy);
  // The platform bitmap grows behind the component's back: PrepareBitmap sees it.
  legacy.SetSize(6, 5);
  ASSERT_TRUE(proc.PrepareBitmap(0));
  EXPECT_EQ(proc.WorkBitmap()->GetWidth(), 6);
  EXPECT_EQ(proc.WorkBitmap()->GetHeight(), 5);
}

// ---------------------------------------------------------------- the processing area

TEST(ProcArea, WithoutALayeredViewTheAreaIsTheWholeImage) {
  TIEBitmap b;
  ASSERT_TRUE(b.Allocate(6, 4, ie24RGB));
  auto proc = TVovidErProc::CreateFromBitmap(&b);
  TIEProcArea area;
  // A wrong value set beforehand proves that the area is filled in even when the call returns
  // false.
  area.X1 = 99;
  EXPECT_FALSE(proc->GetProcessingArea(area));
  EXPECT_EQ(area.X1, 0);
  // X2 and Y2 lie one past the last column and row: a 6 x 4 image gives 6 and 4, not 5 and 3.
  EXPECT_EQ(area.X2, 6);
  EXPECT_EQ(area.Y2, 4);
  EXPECT_EQ(area.Mask, nullptr);
  // A view that only has the image base gives no selection either.
  FakeView plain;
  plain.bitmap->Allocate(5, 5, ie24RGB);
  proc->SetAttachedVovidEr(&plain);
  EXPECT_FALSE(proc->GetProcessingArea(area));
  EXPECT_EQ(area.Mask, nullptr);
}

TEST(ProcArea, AnInactiveOrEmptySelectionGivesTheWholeImage) {
  FakeLayerView view;
  TVovidErProc proc(nullptr);
  proc.SetAttachedVovidEr(&view);
  TIEProcArea area;
  // The return value, not the mask pointer, tells whether a selection is in force. Code that
  // tested area.Mask alone would take this inactive selection for an active one.
  EXPECT_FALSE(proc.GetProcessingArea(area)) << "no active selection";
  EXPECT_EQ(area.Mask, &view.mask) << "the mask comes back all the same";
  view.selected = true;
  // The selection is active now but no mask pixel is set, so the call returns true and still hands
  // out the whole 8 x 6 image.
  EXPECT_TRUE(proc.GetProcessingArea(area));
  EXPECT_EQ((TRect{area.X1, area.Y1, area.X2, area.Y2}), (TRect{0, 0, 8, 6}));
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* work = nullptr;
  ASSERT_TRUE(proc.OpenWorkArea(IEPF(ie24RGB), "x", area, copy, work));
  EXPECT_EQ(work, view.bitmap.get()) << "an empty mask works on the image itself";
  EXPECT_EQ(copy, nullptr);
}

TEST(ProcArea, OnlyPixelsUnderTheMaskChange) {
  FakeLayerView view;
  TIEBitmap& image = *view.bitmap;
  // Each pixel holds its own coordinates, so a pixel copied from or to the wrong place shows up as
  // a wrong colour.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) image.SetPixel24(x, y, TRGB{uint8_t(x), uint8_t(y), 1});
  image.GetAlphaChannel()->Fill(255);
  // An L of three pixels: its box (2, 1)-(3, 3) holds (3, 1) and (3, 2), which are not selected.
  const std::vector<TPoint> selected = {{2, 1}, {2, 2}, {2, 3}, {3, 3}};
  for (const TPoint& p : selected) view.mask.SetPixel(p.X, p.Y, 1);
  view.selected = true;
  view.points = {{2, 1}, {3, 3}};
  TVovidErProc proc(nullptr);
  proc.SetAttachedVovidEr(&view);

  TIEProcArea area;
  ASSERT_TRUE(proc.GetProcessingArea(area));
  // The mask's box has inclusive corners (2, 1) and (3, 3), and the area has exclusive ends, hence
  // 4 and 4.
  EXPECT_EQ((TRect{area.X1, area.Y1, area.X2, area.Y2}), (TRect{2, 1, 4, 4}));
  EXPECT_EQ(area.PolyCount, 2);
  // The area holds the address of the view's own points, so it is valid only as long as that
  // vector isn't changed.
  EXPECT_EQ(area.PolyPoints, view.points.data());

  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* work = nullptr;
  // With a mask in force the operation gets a copy of the box, and the area is moved to the copy's
  // origin: (2, 1, 4, 4) becomes (0, 0, 2, 3). Code working on the area must use it after this
  // call, not before.
  ASSERT_TRUE(proc.OpenWorkArea(0, "x", area, copy, work));
  ASSERT_EQ(work, copy.get());
  EXPECT_EQ((TRect{area.X1, area.Y1, area.X2, area.Y2}), (TRect{0, 0, 2, 3}));
  // Pixel (1, 2) of the copy is pixel (2 + 1, 1 + 2) = (3, 3) of the image, whose colour is {3, 3,
  // 1}.
  EXPECT_EQ(work->GetPixel24(1, 2), (TRGB{3, 3, 1})) << "the box is copied from its corner";
  // The operation paints its whole area, alpha included.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) {
      work->SetPixel24(x, y, TRGB{200, 200, 200});
      work->SetAlphaValue(x, y, 9);
    }
  // Taken here so that the comparison below counts just the refreshes that CloseWorkArea causes.
  const int refreshes = view.refreshes;
  // Ownership of the copy passes to the call, which brings back the pixels under the mask. work
  // points to that copy and must not be used from here on.
  proc.CloseWorkArea(std::move(copy), area.Mask);
  EXPECT_GT(view.refreshes, refreshes);
  EXPECT_EQ(view.imageChanges, 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = std::find(selected.begin(), selected.end(), TPoint{x, y}) != selected.end();
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(image.GetPixel24(x, y), (in ? TRGB{200, 200, 200} : TRGB{uint8_t(x), uint8_t(y), 1}));
      EXPECT_EQ(image.GetAlpha(x, y), in ? 9 : 255);
    }
  // Four pixels now have alpha 9, so the flag that calls the channel opaque has to be cleared
  // along with the write.
  EXPECT_FALSE(image.GetAlphaChannel()->FullyOpaque());
}

// ---------------------------------------------------------------- the end of an operation

TEST(ProcFinish, ProgressOneHundredThenFinishWork) {
  TVovidErProc proc(nullptr);
  std::vector<std::string> calls;
  // Called before a handler is set, to show that both events may stay unassigned.
  proc.FinishWork();  // no handler: nothing
  proc.OnProgress = [&](TObject* s, int32_t per) {
    EXPECT_EQ(s, &proc);
    calls.push_back("progress " + std::to_string(per));
  };
  proc.OnFinishWork = [&](TObject* s) {
    EXPECT_EQ(s, &proc);
    calls.push_back("finish");
  };
  proc.FinishWork();
  EXPECT_EQ(calls, (std::vector<std::string>{"progress 100", "finish"}));
}

// The half in the divisor makes the last row pass 100, so a progress handler has to cope with
// larger values. The closing 100 comes from FinishWork, not from this method.
TEST(ProcFinish, RowProgressMayPassOneHundredOnTheLastRow) {
  struct Case {
    int32_t y1, y2;
    std::vector<int32_t> want;  // Trunc((y - y1 + 1) * (100 / (y2 - 1 - y1 + 0.5)))
  };
  // For rows 0 to 3 the step is 100 / 3.5 = 28.57, giving 28, 57, 85 and 114 after truncation. A
  // single row divides by 0.5 and reports 200 at once.
  const Case cases[] = {{0, 4, {28, 57, 85, 114}}, {2, 4, {66, 133}}, {5, 6, {200}}};
  for (const Case& c : cases) {
    TVovidErProc proc(nullptr);
    std::vector<int32_t> got;
    proc.OnProgress = [&](TObject*, int32_t per) { got.push_back(per); };
    for (int32_t y = c.y1; y < c.y2; ++y) proc.ReportRowProgress(y, c.y1, c.y2);
    EXPECT_EQ(got, c.want) << c.y1 << ".." << c.y2;
  }
}

TEST(ProcFinish, ClearFillsWithTheBackgroundAfterAnUndoEntry) {
  TComponent owner(nullptr);
  auto* proc = new TVovidErProc(&owner);
  TIEBitmap& b = *proc->WorkBitmap();
  ASSERT_TRUE(b.Allocate(4, 3, ie24RGB));
  b.Fill(0x00102030);
  // A TColor has red in its lowest byte, while TRGB lists blue first, so the expected pixel is {0,
  // 0, 255}.
  proc->SetBackground(0x0000FF);  // red as a TColor
  int finished = 0;
  proc->OnFinishWork = [&](TObject*) { ++finished; };
  proc->Clear();
  // (3, 2) is the last pixel of the 4 x 3 image, so a fill that stops short is noticed.
  EXPECT_EQ(b.GetPixel24(3, 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(proc->GetUndoCaption(0), "Clear");
  proc->Undo();
  EXPECT_EQ(b.GetPixel24(3, 2), (TRGB{0x10, 0x20, 0x30}));
}

// An empty image isn't an error for Clear: it ends with FinishWork, unlike a component without a
// working bitmap. An undo entry is expected from the 3 x 2 image alone; the empty and the 1 x 1
// image are too small for one.
TEST(ProcFinish, ClearOnEmptyTinyAndFileStoredImages) {
  struct Case {
    const char* name;
    int32_t w, h;
    TIELocation location;
  };
  for (const Case& c : {Case{"empty", 0, 0, ieMemory}, Case{"1x1", 1, 1, ieMemory}, Case{"file", 3, 2, ieFile}}) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    // Threshold and location are set before Allocate, so that they are in effect when the pixels
    // get their storage.
    b.SetMemoryThreshold(0);
    b.SetLocation(c.location);
    if (c.w > 0) ASSERT_TRUE(b.Allocate(c.w, c.h, ie24RGB));
    auto proc = TVovidErProc::CreateFromBitmap(&b);
    proc->AutoUndo = true;
    proc->SetBackground(0x00FF00);
    int finished = 0;
    proc->OnFinishWork = [&](TObject*) { ++finished; };
    proc->Clear();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(b.GetWidth(), c.w);
    EXPECT_EQ(proc->UndoCount(), c.w >= 2 ? 1 : 0);
    if (c.w > 0) {
      EXPECT_EQ(b.GetPixel24(c.w - 1, c.h - 1), (TRGB{0, 255, 0}));
    }
  }
}

TEST(ProcFinish, UpdateMarksAWrappedPictureModifiedAndDropsItsAlpha) {
  TImage image(nullptr);
  TBitmap picture(3, 3);
  picture.SetPixelFormat(pf24bit);
  image.Picture()->SetBitmap(&picture);
  TVovidErProc proc(nullptr);
  proc.SetAttachedTImage(&image);
  // Called for its side effect: asking for the alpha channel creates one, which gives Update
  // something to drop.
  proc.WorkBitmap()->GetAlphaChannel();
  // Resets the flag that the preparation may have set, so that a true value afterwards can come
  // only from Update.
  image.Picture()->Bitmap()->SetModified(false);
  proc.Update();
  EXPECT_TRUE(image.Picture()->Bitmap()->Modified());
  EXPECT_FALSE(proc.WorkBitmap()->HasAlphaChannel());
}

}  // namespace

// The bar manager driven headless with recording doubles of its bar windows
// and dock sites: construction and its owner checks, the painter choice, the
// use count, fonts, the bars update lock, streaming, options, category
// visibility, the flat colours and destruction.
#include "ui/bars/manager/dxBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/classes/filer.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/bar_doubles.h"
#include "ui/bars/windows/dxBarHints.h"
#include "ui/lookandfeel/cxLookAndFeels.h"

using namespace bartest;

namespace {

// Adds only a suite name to the shared fixture, whose form_ is the owner control of nearly every
// manager below. A form takes a single manager, so tests that need a second one build a second
// form.
class BarManagerTest : public BarFormTest {};

// ---------------------------------------------------------------- construction

TEST_F(BarManagerTest, RefusedOwnersRaiseAndLeaveTheFirstManagerWorking) {
  // This manager has to exist before the table runs: the first case is refused only because form_
  // already holds one. It is also the object that shows, at the end, that the failed constructions
  // did no harm.
  TdxBarManager first(form_.get());
  TComponent plain(nullptr);
  struct Case {
    const char* what;
    TComponent* owner;
    const char* message;
  } cases[] = {
      {"a second manager on the form", form_.get(), "A control should contain only a single TdxBarManager"},
      {"a component that is not a windowed control", &plain, "TdxBarManager should have TWinControl as its Owner"},
      {"no owner and no main form", nullptr, "TdxBarManager should have TWinControl as its Owner"},
  };
  // The last case depends on this. With a main form set, a null owner is replaced by that form,
  // and the constructor would not fail with the message in the table.
  ASSERT_EQ(Application->MainForm(), nullptr);
  for (const Case& c : cases) {
    try {
      TdxBarManager second(c.owner);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const EdxException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
  // An object whose constructor throws never has its own destructor run, so anything it registered
  // before the throw must be taken back on the way out. One component on the form and one entry in
  // the manager list mean that only the first manager is left.
  EXPECT_EQ(form_->ComponentCount(), 1);
  EXPECT_EQ(dxBarManagerList()->Count(), 1);
  // The first one still answers and takes a new bar.
  first.SetStyle(bmsFlat);
  EXPECT_EQ(first.GetDefaultPainterClass(), TdxBarFlatPainter::StaticClass());
  TdxBar* bar = first.AddBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Caption(), "Custom 1");
}

TEST_F(BarManagerTest, NilOwnerTakesTheMainForm) {
  Application->SetMainForm(form_.get());
  {
    TdxBarManager manager(nullptr);
    EXPECT_EQ(manager.Owner(), form_.get());
    EXPECT_EQ(manager.OwnerControl(), form_.get());
    // Deleting the manager takes it out of the form's components.
    form_->RemoveComponent(&manager);
  }
  // Application outlives the test, so the main form is reset by hand. A leftover would break tests
  // that count on there being none, such as the one on refused owners.
  Application->SetMainForm(nullptr);
  EXPECT_EQ(dxBarManagerList()->Count(), 0);
}

TEST_F(BarManagerTest, DefaultsAfterConstruction) {
  TdxBarManager m(form_.get());
  EXPECT_EQ(m.Style(), bmsEnhanced);
  EXPECT_EQ(m.GetDefaultPainterClass(), TdxBarEnhancedPainter::StaticClass());
  EXPECT_TRUE(m.AllowReset());
  EXPECT_TRUE(m.AutoDockColor());
  // The widths 11 and 13 here, and the docking time 21 below, are also what
  // OptionSettersCorrectBadValues expects to find after a value that is too small. A changed
  // default has to be changed in both tests.
  EXPECT_EQ(m.ButtonArrowWidth(), 11);
  EXPECT_EQ(m.LargeButtonArrowWidth(), 13);
  EXPECT_EQ(m.MostRecentItemsPercents(), 95);
  EXPECT_EQ(m.WaitForDockingTime(), 21);
  EXPECT_TRUE(m.UseSystemFont());
  EXPECT_TRUE(m.Scaled());
  EXPECT_EQ(m.MenuAnimations(), maNone);
  EXPECT_FALSE(m.CanResetBars());  // never read from a form
  // The four edge docks sit on the owner, in the order left, top, right, bottom.
  ASSERT_EQ(m.GetDockControlCount(), 4);
  // This index order differs from that of the streamed DockControlHeights list, which runs left,
  // right, top, bottom. An index from one cannot be used in the other: index 1 is the top dock
  // here but the right dock there.
  const TAlign aligns[4] = {alLeft, alTop, alRight, alBottom};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.GetDockControl(i)->Parent(), form_.get());
    EXPECT_EQ(m.GetDockControl(i)->Align(), aligns[i]);
    EXPECT_TRUE(m.GetDockControl(i)->IsEdgeDock());
  }
}

// ---------------------------------------------------------------- painter choice

TEST_F(BarManagerTest, PainterFollowsStyleAndLookAndFeel) {
  TdxBarManager m(form_.get());
  TLog log;
  TdxBar* bar = m.Bars()->Add();
  bar->SetControl(new TRecordingBarControl(&m, "bar", log));
  struct Case {
    TdxBarManagerStyle style;
    TcxLookAndFeelKind kind;
    TClass painter;
    TdxBarManagerStyle effective;
  } cases[] = {
      {bmsStandard, lfUltraFlat, TdxBarStandardPainter::StaticClass(), bmsStandard},
      {bmsEnhanced, lfUltraFlat, TdxBarEnhancedPainter::StaticClass(), bmsEnhanced},
      {bmsFlat, lfUltraFlat, TdxBarFlatPainter::StaticClass(), bmsFlat},
      // No visual styles on this platform: XP is drawn by the enhanced painter.
      {bmsXP, lfUltraFlat, TdxBarEnhancedPainter::StaticClass(), bmsXP},
      {bmsOffice11, lfUltraFlat, TdxBarOffice11Painter::StaticClass(), bmsOffice11},
      {bmsUseLookAndFeel, lfFlat, TdxBarEnhancedPainter::StaticClass(), bmsEnhanced},
      {bmsUseLookAndFeel, lfUltraFlat, TdxBarFlatPainter::StaticClass(), bmsFlat},
      {bmsUseLookAndFeel, lfStandard, TdxBarStandardPainter::StaticClass(), bmsStandard},
      {bmsUseLookAndFeel, lfOffice11, TdxBarOffice11Painter::StaticClass(), bmsOffice11},
  };
  for (const Case& c : cases) {
    // Going back to bmsStandard first means the new kind is set while the style does not depend on
    // it, so the style set afterwards is what brings the kind into play.
    m.SetStyle(bmsStandard);
    m.LookAndFeel()->SetKind(c.kind);
    m.SetStyle(c.style);
    log.clear();
    // Called by hand after the log is cleared, so that each case has a notification of its own,
    // even the first, where SetStyle repeats the style already held.
    m.StyleChanged();
    EXPECT_FALSE(m.VisualStylesAvailable());
    EXPECT_EQ(m.GetDefaultPainterClass(), c.painter) << c.style << " " << c.kind;
    // Effective style and painter are separate answers. bmsXP stays bmsXP although the enhanced
    // painter draws it, while bmsUseLookAndFeel is replaced by the style that matches the kind, so
    // lfFlat gives bmsEnhanced.
    EXPECT_EQ(m.GetEffectiveStyle(), c.effective) << c.style << " " << c.kind;
    EXPECT_EQ(m.IsNonStandardStyle(), c.effective != bmsStandard);
    // The bar window must hear of the painter before anything else the style change causes. Only
    // the first entry is fixed; what follows it is left open.
    EXPECT_EQ(log.front(), "bar painter");
  }
  // A change of the look-and-feel alone chooses the painter again.
  m.SetStyle(bmsUseLookAndFeel);
  m.LookAndFeel()->SetKind(lfUltraFlat);
  EXPECT_EQ(m.GetDefaultPainterClass(), TdxBarFlatPainter::StaticClass());
  m.LookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(m.GetDefaultPainterClass(), TdxBarStandardPainter::StaticClass());
}

TEST_F(BarManagerTest, AssignLookAndFeelToMapsThePainterStyle) {
  TdxBarManager m(form_.get());
  struct Case {
    TdxBarManagerStyle style;
    TcxLookAndFeelKind kind;
  } cases[] = {
      {bmsStandard, lfFlat}, {bmsEnhanced, lfFlat}, {bmsFlat, lfUltraFlat}, {bmsOffice11, lfOffice11}};
  for (const Case& c : cases) {
    m.SetStyle(c.style);
    TcxLookAndFeel target(nullptr);
    // Kind and native flag start at values no case expects, so the checks pass only if
    // AssignLookAndFeelTo writes both. The mapping cannot be reversed: bmsStandard and bmsEnhanced
    // both give lfFlat, which the manager itself reads back as bmsEnhanced.
    target.SetKind(lfStandard);
    target.SetNativeStyle(true);
    m.AssignLookAndFeelTo(&target);
    EXPECT_EQ(target.Kind(), c.kind) << c.style;
    EXPECT_FALSE(target.NativeStyle()) << c.style;
    EXPECT_EQ(target.SkinName(), "");
  }
}

// ---------------------------------------------------------------- recent items

TEST_F(BarManagerTest, InitialUseCountFollowsThePercentage) {
  TdxBarManager m(form_.get());
  // The smallest n >= 1 with n * (100 - p) div 100 > 0, found by counting; 0 at 100.
  auto expected = [](int p) {
    if (p == 100) return 0;
    // Integer division makes this a search for a threshold: at 95 percent, 19 * 5 / 100 is 0 and
    // 20 * 5 / 100 is 1, so the answer is 20. For p from 0 to 99 the loop ends by n = 100 at the
    // latest; at 100 the product stays 0, hence the separate return above.
    for (int n = 1;; ++n)
      if (n * (100 - p) / 100 > 0) return n;
  };
  struct Case {
    int set, stored, count;
  } cases[] = {{95, 95, 20}, {100, 100, 0}, {99, 99, 100}, {50, 50, 2}, {150, 100, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    m.SetMostRecentItemsPercents(c.set);
    EXPECT_EQ(m.MostRecentItemsPercents(), c.stored) << c.set;
    EXPECT_EQ(m.InitialUseCount(), c.count) << c.set;
    // The helper gets the stored percentage, not the one passed to the setter. With 150 the factor
    // 100 - p would be negative and the loop would have no n to stop at; the setter has already
    // cut it to 100.
    EXPECT_EQ(m.InitialUseCount(), expected(c.stored)) << c.set;
  }
  // The last case left the percentage at 0, so 95 is set again before the link is made. A new link
  // must start with the count the manager computes, which is 20 for 95.
  m.SetMostRecentItemsPercents(95);
  TdxBar* bar = m.Bars()->Add();
  EXPECT_EQ(bar->GetItemLinks()->Add()->UseCount, 20);
}

// ---------------------------------------------------------------- fonts

TEST_F(BarManagerTest, SystemFontIsTheMenuFontUntilAFontIsSet) {
  // The override has to stand before the manager is built, because the font is checked straight
  // after construction, and it must last to the end, where SetUseSystemFont has to arrive at the
  // same font. A negative height gives the character height in pixels, here 15.
  NonClientFontOverride menu(&win::NONCLIENTMETRICS::lfMenuFont, "DejaVu Sans", -15);
  TdxBarManager m(form_.get());
  EXPECT_TRUE(m.UseSystemFont());
  EXPECT_EQ(m.Font()->Name(), "DejaVu Sans");
  EXPECT_EQ(m.Font()->Height(), -15);

  TFont other;
  other.SetName("Liberation Serif");
  other.SetHeight(-20);
  // Scaling is switched off before the font is set. With it on, the height -20 would give way to
  // the menu font's -15, as the next test shows for its own sizes.
  m.SetScaled(false);
  m.SetFont(&other);
  EXPECT_FALSE(m.UseSystemFont());
  EXPECT_EQ(m.Font()->Name(), "Liberation Serif");
  EXPECT_EQ(m.Font()->Height(), -20);

  m.SetUseSystemFont(true);
  EXPECT_EQ(m.Font()->Name(), "DejaVu Sans");
  EXPECT_EQ(m.Font()->Height(), -15);
}

TEST_F(BarManagerTest, ScaledFontTakesTheMenuFontHeight) {
  NonClientFontOverride menu(&win::NONCLIENTMETRICS::lfMenuFont, "DejaVu Sans", -17);
  TdxBarManager m(form_.get());
  TFont f;
  f.SetName("Liberation Sans");
  f.SetHeight(-12);
  m.SetFont(&f);  // Scaled is on
  EXPECT_FALSE(m.UseSystemFont());
  EXPECT_EQ(m.Font()->Name(), "Liberation Sans");
  EXPECT_EQ(m.Font()->Height(), -17);
  // The edit font has the icon-title font's height, at least 11 pixels.
  win::LOGFONT icon{};
  win::SystemParametersInfoW(win::SPI_GETICONTITLELOGFONT, sizeof(icon), &icon, 0);
  // Heights are negative, so the smaller number is the larger font. An icon-title height of -16 is
  // kept, while -9 becomes -11. The name does not come from the icon font but from the manager's
  // own font.
  EXPECT_EQ(m.EditFont()->Height(), icon.lfHeight < -11 ? icon.lfHeight : -11);
  EXPECT_LE(m.EditFont()->Height(), -11);
  EXPECT_EQ(m.EditFont()->Name(), "Liberation Sans");
}

TEST_F(BarManagerTest, UnscaledFontKeepsItsHeightAndBarsFollowIt) {
  TdxBarManager m(form_.get());
  TdxBar* plain = m.Bars()->Add();
  TdxBar* own = m.Bars()->Add();
  // A bar with its own font must be passed over when the manager hands its new font to the bars;
  // the other bar is there to show that the font is handed on at all.
  own->SetUseOwnFont(true);
  m.SetScaled(false);
  TFont f;
  f.SetName("Liberation Mono");
  f.SetHeight(-9);
  m.SetFont(&f);
  EXPECT_EQ(m.Font()->Height(), -9);
  EXPECT_EQ(m.EditFont()->Height(), -9);  // a copy without the system size
  EXPECT_EQ(plain->Font()->Name(), "Liberation Mono");
  EXPECT_NE(own->Font()->Name(), "Liberation Mono");
  // The flag must be clear once SetFont has returned and the manager's font has reached the bar.
  EXPECT_FALSE(plain->InternalFontChange);
}

// ---------------------------------------------------------------- update lock

TEST_F(BarManagerTest, NestedLockTogglesRedrawOnlyAtTheOuterPair) {
  TLog log;
  TdxBarManager m(form_.get());
  form_->Show();
  auto* dock = new TRecordingDock(form_.get(), "dock", log);
  dock->SetBarManager(&m);
  dock->HandleNeeded();
  // Three rows of which the second and third hold no bar.
  TdxBar* docked = m.Bars()->Add();
  // The rows are filled by hand, so the test alone decides which are empty, whatever the docking
  // code would have made of the two bars.
  dock->AddRow()->Bars.push_back(docked);
  dock->AddRow();
  dock->AddRow();
  TdxBar* floating = m.Bars()->Add();
  floating->SetDockingStyle(dsNone);
  floating->SetControl(new TRecordingBarControl(&m, "floating", log));
  docked->SetDockingStyle(dsTop);
  docked->SetControl(new TRecordingBarControl(&m, "docked", log));
  log.clear();

  // Only the first call switches the dock's redraw off; the second just deepens the lock. The
  // first End therefore logs nothing and leaves all three rows, and the second does the whole
  // refresh.
  m.BeginBarsUpdate();
  m.BeginBarsUpdate();
  EXPECT_EQ(log, TLog{"dock redraw 0"});
  m.EndBarsUpdate();
  EXPECT_EQ(log, TLog{"dock redraw 0"});
  EXPECT_EQ(dock->GetRowCount(), 3);
  m.EndBarsUpdate();
  EXPECT_FALSE(m.IsBarsUpdateLocked());
  EXPECT_EQ(dock->GetRowCount(), 1);
  EXPECT_EQ(dock->GetRow(0)->Bars.front(), docked);
  const TLog expected = {"dock redraw 0",     "dock redraw 1",    "floating size", "floating position",
                         "dock layout",       "dock ncpaint",     "docked nonclient", "docked repaint"};
  // The order matters. Redraw comes back on first, then the floating bar gets its size and
  // position, then the dock is laid out and its frame painted, and the docked bar is repainted
  // last, at its final place. The docked bar logs no size of its own, because nothing marked it
  // during the lock.
  EXPECT_EQ(log, expected);
  // The dock was built on form_, which outlives the locals, and it writes to the local log. It is
  // deleted here while both the log and the manager still exist.
  delete dock;
}

TEST_F(BarManagerTest, MarkedBarsRecalculateAndMarksClearAfterAnException) {
  TLog log;
  TdxBarManager m(form_.get());
  TdxBar* bar = m.Bars()->Add();
  bar->SetDockingStyle(dsTop);
  auto* control = new TRecordingBarControl(&m, "bar", log);
  bar->SetControl(control);
  // ForEachItem calls its function once for each item, so without this one the function below
  // would never run and nothing would be thrown.
  auto* item = new TdxBarItem(form_.get());
  item->SetBarManager(&m);

  // A bar window that skips its size during the lock marks its bar; the
  // unlock recalculates it with the floating ones.
  m.BeginBarsUpdate();
  control->RecalcSize();
  EXPECT_TRUE(bar->DeferredRecalc);
  log.clear();
  // With true passed, the marked bar gets its size and position but logs no frame or content
  // repaint, unlike the docked bar in the test above, where the argument is left out.
  m.EndBarsUpdate(true);
  EXPECT_EQ(log, (TLog{"bar size", "bar position"}));
  EXPECT_FALSE(bar->DeferredRecalc);

  // The function runs under the bars update lock, so RecalcSize marks the bar again before the
  // throw. The exception must reach the caller, yet the lock has to be released and the mark
  // cleared on the way. A lock left held would make every later Begin and End pair an inner one,
  // and the bars would no longer be refreshed.
  EXPECT_THROW(m.ForEachItem([&](TdxBarManager*, TdxBarItem*) {
    control->RecalcSize();
    throw EdxException("inside the lock");
  }),
               EdxException);
  EXPECT_FALSE(m.IsBarsUpdateLocked());
  EXPECT_FALSE(bar->DeferredRecalc);
}

// ---------------------------------------------------------------- streaming

// The viewer's manager as its form stores it.
constexpr const char* kViewerForm = R"(object Form1: TForm
  object dxBarManager1: TdxBarManager
    Font.Height = -12
    Font.Name = 'MS Shell Dlg 2'
    Categories.Strings = (
      'Default')
    StretchGlyphs = False
    Style = bmsOffice11
    UseSystemFont = False
    Bars = <
      item
        Caption = 'General'
        DockingStyle = dsTop
        DockedLeft = 0
        Row = 0
        Visible = True
      end
      item
        Caption = 'Navigation'
        DockingStyle = dsTop
        DockedLeft = 377
        Row = 0
        Visible = True
      end>
    DockControlHeights = (
      0
      0
      26
      0)
  end
end
)";

// Returns the first manager among the form's components, or null when there is none, so the caller
// has to check before using it. Since a form takes only one manager, the first is also the only
// one.
TdxBarManager* ManagerOf(TForm& form) {
  for (int32_t i = 0; i < form.ComponentCount(); ++i)
    if (auto* m = dynamic_cast<TdxBarManager*>(form.Components(i))) return m;
  return nullptr;
}

TEST_F(BarManagerTest, ViewerFormReadsAndWritesItsDockHeights) {
  // The height -16 differs from the -12 stored in the form text, so the check on the font height
  // below can tell which of the two was used.
  NonClientFontOverride menu(&win::NONCLIENTMETRICS::lfMenuFont, "DejaVu Sans", -16);
  TStringStream in(kViewerForm);
  ReadComponent(in, form_.get());
  TdxBarManager* m = ManagerOf(*form_);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Style(), bmsOffice11);
  EXPECT_EQ(m->GetDefaultPainterClass(), TdxBarOffice11Painter::StaticClass());
  EXPECT_FALSE(m->UseSystemFont());
  EXPECT_FALSE(m->StretchGlyphs());
  EXPECT_EQ(m->Font()->Name(), "MS Shell Dlg 2");
  EXPECT_EQ(m->Font()->Height(), -16);  // Scaled: the menu font's height
  EXPECT_TRUE(m->CanResetBars());
  ASSERT_EQ(m->Bars()->Count(), 2);
  EXPECT_EQ(m->Bars()->GetItem(1)->Caption(), "Navigation");
  EXPECT_EQ(m->Bars()->GetItem(1)->DockedLeft(), 377);
  EXPECT_EQ(m->Bars()->GetItem(1)->GetDockingStyle(), dsTop);
  EXPECT_TRUE(m->Bars()->GetItem(1)->GetVisible());
  // Once loaded, the top dock is as high as the row its two bars share.
  TCustomdxBarControl* general = m->Bars()->GetItem(0)->GetControl();
  TCustomdxBarControl* navigation = m->Bars()->GetItem(1)->GetControl();
  ASSERT_NE(general, nullptr);
  ASSERT_NE(navigation, nullptr);
  // The expected height is taken from the bar windows, since it follows from what they measure and
  // not from the stream. The 26 stored for the top dock is not kept once the loaded manager has
  // arranged its docks.
  const int32_t rowHeight = std::max(general->Height(), navigation->Height());
  EXPECT_GT(rowHeight, 0);
  EXPECT_EQ(m->Bars()->EdgeDock(dsTop)->Height(), rowHeight);

  // Forms here write only their controls; the manager is written as a root.
  TStringStream out;
  WriteComponent(out, m);
  const std::string text = out.DataString();
  // The written list is in the order left, right, top, bottom, so the row height stands third and
  // the docks without bars give 0.
  EXPECT_NE(text.find("DockControlHeights = (\n    0\n    0\n    " + std::to_string(rowHeight) + "\n    0)"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Bars = "), std::string::npos) << text;
  EXPECT_NE(text.find("UseSystemFont = False"), std::string::npos) << text;

  // The copy needs a form of its own, because a second manager on form_ would be refused. The form
  // owns the copy, which is why nothing here deletes it.
  TForm again(nullptr);
  auto* copy = new TdxBarManager(&again);
  TStringStream back(text);
  // A loaded manager arranges its docks; held bars updates keep what was read.
  copy->BeginBarsUpdate();
  ReadComponent(back, copy);
  EXPECT_EQ(copy->Bars()->EdgeDock(dsTop)->Height(), rowHeight);
  EXPECT_EQ(copy->Bars()->EdgeDock(dsLeft)->Width(), 0);
  EXPECT_EQ(copy->Style(), bmsOffice11);
  copy->EndBarsUpdate();
  // Without bars the loaded copy's docks are empty.
  copy->Bars()->EdgeDock(dsTop)->UpdateDock();
  EXPECT_EQ(copy->Bars()->EdgeDock(dsTop)->Height(), 0);
}

// The list is read by position into left, right, top and bottom. In the second case 'x' is no
// number, so the right dock gets 0 and reading goes on, with 26 still reaching the top; the
// missing fourth value leaves the bottom at 0. In the third, the extra 5 and 6 are dropped.
TEST_F(BarManagerTest, DockHeightListsReadWhatFits) {
  struct Case {
    const char* list;
    int left, right, top, bottom;
  } cases[] = {
      {"(\n 3\n 4\n 26\n 5)", 3, 4, 26, 5},
      {"(\n 3\n 'x'\n 26)", 3, 0, 26, 0},
      {"(\n 1\n 2\n 3\n 4\n 5\n 6)", 1, 2, 3, 4},
      {"()", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh form for each case gives each manager new edge docks, so no size is left over from
    // the case before, and keeps to the rule of one manager per form.
    TForm form(nullptr);
    auto* m = new TdxBarManager(&form);
    const std::string text = std::string("object M: TdxBarManager\n  DockControlHeights = ") + c.list + "\nend\n";
    TStringStream in(text);
    // Held bars updates keep the loaded manager from arranging its docks.
    m->BeginBarsUpdate();
    ReadComponent(in, m);
    TdxBars* bars = m->Bars();
    // For the side docks the stored number is a width, in spite of the property's name; for the
    // top and bottom docks it is a height.
    EXPECT_EQ(bars->EdgeDock(dsLeft)->Width(), c.left) << c.list;
    EXPECT_EQ(bars->EdgeDock(dsRight)->Width(), c.right) << c.list;
    EXPECT_EQ(bars->EdgeDock(dsTop)->Height(), c.top) << c.list;
    EXPECT_EQ(bars->EdgeDock(dsBottom)->Height(), c.bottom) << c.list;
    m->EndBarsUpdate();
  }
}

// ---------------------------------------------------------------- options

TEST_F(BarManagerTest, OptionSettersCorrectBadValues) {
  TdxBarManager m(form_.get());
  struct PathCase {
    const char* in;
    const char* out;
  } paths[] = {{"A", "\\A\\"}, {"", ""}, {"\\A", "\\A\\"}, {"A\\", "\\A\\"}, {"\\Soft\\A\\", "\\Soft\\A\\"}};
  // A missing backslash is added at either end and one already there is not doubled. The empty
  // path stays empty and does not become a lone backslash, so it can still mean that no path is
  // set.
  for (const PathCase& c : paths) {
    m.SetRegistryPath(c.in);
    EXPECT_EQ(m.RegistryPath(), c.out) << c.in;
  }
  // The limits lie between these values: an arrow width of 1 is refused and 2 accepted, and for
  // the docking time -1 is refused and 0 accepted, so 0 is a real setting and not a sign for the
  // default.
  m.SetButtonArrowWidth(1);
  EXPECT_EQ(m.ButtonArrowWidth(), 11);
  m.SetButtonArrowWidth(2);
  EXPECT_EQ(m.ButtonArrowWidth(), 2);
  m.SetLargeButtonArrowWidth(-3);
  EXPECT_EQ(m.LargeButtonArrowWidth(), 13);
  m.SetWaitForDockingTime(-1);
  EXPECT_EQ(m.WaitForDockingTime(), 21);
  m.SetWaitForDockingTime(0);
  EXPECT_EQ(m.WaitForDockingTime(), 0);
}

TEST_F(BarManagerTest, ArrowWidthAndSunkenBorderReachBarsAndDocks) {
  TLog log;
  TdxBarManager m(form_.get());
  auto* dock = new TRecordingDock(form_.get(), "dock", log);
  dock->SetBarManager(&m);
  m.Bars()->Add()->SetControl(new TRecordingBarControl(&m, "bar", log));
  log.clear();  // joining the manager takes its colour and arranges the dock
  // The same width is set twice and the log must hold one rebuild: a value that does not change
  // costs the bars nothing. The border, in turn, reaches the dock and not the bar.
  m.SetButtonArrowWidth(9);
  m.SetButtonArrowWidth(9);
  m.SetSunkenBorder(true);
  EXPECT_EQ(log, (TLog{"bar rebuild", "dock border"}));
  log.clear();
  // Choosing a colour has to switch the automatic dock colour off.
  m.SetDockColor(clRed);
  EXPECT_FALSE(m.AutoDockColor());
  EXPECT_EQ(m.DockColor(), clRed);
  EXPECT_EQ(log, TLog{"dock color"});
  delete dock;
}

TEST_F(BarManagerTest, CanDockBarAsksTheBarTheDockSiteAndTheManager) {
  TLog log;
  TdxBarManager m(form_.get());
  TdxBar* bar = m.Bars()->Add();
  auto* site = new TRecordingDock(form_.get(), "site", log);
  site->SetBarManager(&m);
  TdxDockControl* top = m.Bars()->EdgeDock(dsTop);
  // The manager's set of refused sides covers its edge docks and the case without a dock control.
  // It has no say over a site the form supplies, which is why the same side is allowed there.
  m.SetNotDocking(DockingStyleBit(dsTop));
  EXPECT_FALSE(m.CanDockBar(bar, dsTop, top));
  EXPECT_FALSE(m.CanDockBar(bar, dsTop, nullptr));
  EXPECT_TRUE(m.CanDockBar(bar, dsTop, site));  // a form's dock site decides alone
  site->SetAllowDocking(false);
  EXPECT_FALSE(m.CanDockBar(bar, dsLeft, site));
  bar->SetNotDocking(DockingStyleBit(dsLeft));
  EXPECT_FALSE(m.CanDockBar(bar, dsLeft, nullptr));
  // The handler gets the answer by reference and has the last word. Neither the manager nor the
  // bar refuses the bottom or the right side, so the refusal of the right below can come only from
  // the handler.
  m.OnDocking = [](TdxBar*, TdxBarDockingStyle s, TdxDockControl*, bool& can) { can = s == dsBottom; };
  EXPECT_TRUE(m.CanDockBar(bar, dsBottom, nullptr));
  EXPECT_FALSE(m.CanDockBar(bar, dsRight, nullptr));
  delete site;
}

// ---------------------------------------------------------------- categories

TEST_F(BarManagerTest, AutoHideEmptyBarsHidesExactlyTheBarsThatBecameEmpty) {
  TdxBarManager m(form_.get());
  m.Categories()->Add("View");
  auto item = [&](int32_t category) {
    auto* i = new TdxBarItem(form_.get());
    i->SetBarManager(&m);
    i->SetCategory(category);
    return i;
  };
  TdxBarItem* a = item(0);
  TdxBarItem* b = item(0);
  TdxBarItem* v = item(1);
  auto bar = [&](std::initializer_list<TdxBarItem*> items, bool visible) {
    TdxBar* r = m.Bars()->Add();
    for (TdxBarItem* i : items) r->GetItemLinks()->Add()->SetItem(i);
    r->SetVisible(visible);
    return r;
  };
  // The four bars cover the cases to be told apart: one that loses all its visible items, one that
  // keeps an item of the other category, one that had none to begin with, and one already hidden
  // by choice.
  TdxBar* onlyDefault = bar({a, b}, true);
  TdxBar* mixed = bar({a, v}, true);
  TdxBar* emptyBefore = bar({}, true);
  TdxBar* hiddenByUser = bar({b}, false);
  // Switched on once the bars are set up; the bar that is already empty must stay visible all the
  // same.
  m.SetAutoHideEmptyBars(true);

  // Hiding the category empties only the first bar. InternallyHidden records that the manager hid
  // it, and that mark separates it from a bar hidden by choice, which must not carry it.
  m.SetCategoryItemsVisible(0, ivNever);
  EXPECT_EQ(m.GetCategoryItemsVisible(0), ivNever);
  EXPECT_EQ(a->Visible(), ivNever);
  EXPECT_EQ(v->Visible(), ivAlways);
  EXPECT_FALSE(onlyDefault->GetVisible());
  EXPECT_TRUE(onlyDefault->InternallyHidden);
  EXPECT_TRUE(mixed->GetVisible());
  EXPECT_TRUE(emptyBefore->GetVisible());
  EXPECT_FALSE(emptyBefore->InternallyHidden);
  EXPECT_FALSE(hiddenByUser->InternallyHidden);

  // Only a bar with the mark comes back, and the mark goes with it. Showing each bar that has
  // items again would also open the one hidden by choice, whose item has just become visible.
  m.SetCategoryItemsVisible(0, ivAlways);
  EXPECT_EQ(b->Visible(), ivAlways);
  EXPECT_TRUE(onlyDefault->GetVisible());
  EXPECT_FALSE(onlyDefault->InternallyHidden);
  EXPECT_FALSE(hiddenByUser->GetVisible());
  EXPECT_TRUE(emptyBefore->GetVisible());

  // Out-of-range indexes answer the values of a category without data.
  m.SetCategoryItemsVisible(5, ivNever);
  EXPECT_EQ(m.GetCategoryItemsVisible(5), ivAlways);
  EXPECT_TRUE(m.GetCategoryVisible(-1));
  m.SetCategoryVisible(0, false);
  // The argument counts visible categories only, and the result is an index among all of them.
  // With category 0 hidden, the first visible one is 1, and there is no second, hence -1.
  EXPECT_EQ(m.GetRealCategoryIndex(0), 1);
  EXPECT_EQ(m.GetRealCategoryIndex(1), -1);
}

TEST_F(BarManagerTest, LookupsAnswerNothingForWhatIsMissing) {
  TdxBarManager m(form_.get());
  auto* first = new TdxBarItem(form_.get());
  first->SetName("dxBarItem1");
  first->SetBarManager(&m);
  first->SetCategory(0);
  auto* other = new TdxBarItem(form_.get());
  // The category index is set before the item joins the manager and names a category that does not
  // exist. The item still counts for GetItem, but no category lists it.
  other->SetCategory(1);
  other->SetBarManager(&m);
  EXPECT_EQ(m.GetItem(-1), nullptr);
  EXPECT_EQ(m.GetItem(2), nullptr);
  // Item names are matched without regard to case, unlike the bar captions further down.
  EXPECT_EQ(m.FindItemByName("DXBARITEM1"), first);
  EXPECT_EQ(m.FindItemByName("dxBarItem7"), nullptr);
  std::string name;
  m.MakeItemName(TdxBarItem::StaticClass(), name);
  // The name is the class name without its leading T plus the first free number. dxBarItem1 is
  // taken, so 2 follows; the other item has no name and takes up no number.
  EXPECT_EQ(name, "dxBarItem2");
  TList list;
  EXPECT_EQ(m.GetItemsOfCategory(0, &list), 1);
  EXPECT_EQ(m.GetItemsOfCategory(1, &list), 0);  // no such category
  // The call for category 0 left one item in the list, so a count of 0 now means that the list is
  // emptied even when there is nothing to put in it.
  EXPECT_EQ(list.Count(), 0);
  first->SetVisible(ivInCustomizing);
  EXPECT_EQ(m.GetShownItemsOfCategory(0, &list), 0);

  TdxBar* bar = m.Bars()->Add();
  bar->SetCaption("Custom 1");
  std::string caption;
  m.MakeBarCaption("Custom ", caption);
  EXPECT_EQ(caption, "Custom 2");
  EXPECT_EQ(m.FindBarByCaption("custom 1"), nullptr);  // captions compare exactly
  EXPECT_EQ(m.FindBarByCaption("Custom 1"), bar);
}

TEST_F(BarManagerTest, TheHintShowsWhileTheSharedHintWindowIsVisible) {
  TdxBarManager m(form_.get());
  // The hint window is shared by the whole program and may be left from elsewhere, so it is freed
  // first to reach the state without one.
  FreeBarHintWindow();
  EXPECT_FALSE(m.IsHintShowing());  // no hint window
  CreateBarHintWindow();
  ASSERT_NE(dxBarHintWindow(), nullptr);
  EXPECT_FALSE(m.IsHintShowing());  // made, not shown
  dxBarHintWindow()->ActivateHint(TRect{10, 10, 90, 30}, "Open");
  EXPECT_TRUE(m.IsHintShowing());
  // The window is hidden through the platform, behind the back of the hint code. The manager must
  // therefore look at the window itself; a flag remembered from ActivateHint would still say that
  // it shows.
  win::ShowWindow(dxBarHintWindow()->Handle(), win::SW_HIDE);
  EXPECT_FALSE(m.IsHintShowing());
  FreeBarHintWindow();
  CreateBarHintWindow();  // as the toolbar unit leaves it
}

TEST_F(BarManagerTest, NoOtherManagerIsActiveWhileNoneCustomizes) {
  TdxBarManager m(form_.get());
  TForm other(nullptr);
  TdxBarManager n(&other);
  EXPECT_FALSE(m.IsCustomizing());
  EXPECT_FALSE(n.IsCustomizing());
  EXPECT_FALSE(m.IsAnotherManagerActive());
  EXPECT_FALSE(n.IsAnotherManagerActive());
}

TEST_F(BarManagerTest, TheMergeItemLinkEventMayChangeKindAndIndex) {
  TdxBarManager m(form_.get());
  TdxBar* dst = m.Bars()->Add();
  TdxBar* src = m.Bars()->Add();
  auto* item = new TdxBarButton(form_.get());
  item->SetBarManager(&m);
  TdxBarItemLink* link = src->GetItemLinks()->Add();
  link->SetItem(item);
  TdxBarItemMergeKind kind = mkAdd;
  int32_t index = 3;
  m.DoMergeItemLink(dst->GetItemLinks(), src->GetItemLinks(), link, kind, index);  // no handler: unchanged
  EXPECT_EQ(kind, mkAdd);
  EXPECT_EQ(index, 3);
  std::string heard;
  m.OnMergeItemLink = [&](TdxBarManager* Sender, TdxBarItemLinks* ADst, TdxBarItemLinks* ASrc, TdxBarItemLink* ALink,
                          TdxBarItemMergeKind& AKind, int32_t& AIndex) {
    // Each argument that arrives in its proper place adds its letter, and a wrong one adds a
    // question mark, so one string shows which went astray. The index is noted before it is
    // overwritten: 3 has to come in and 0 go out.
    heard = std::string(Sender == &m ? "m" : "?") + (ADst == dst->GetItemLinks() ? "d" : "?") +
            (ASrc == src->GetItemLinks() ? "s" : "?") + (ALink == link ? "l" : "?") + std::to_string(AIndex);
    AKind = mkNone;
    AIndex = 0;
  };
  m.DoMergeItemLink(dst->GetItemLinks(), src->GetItemLinks(), link, kind, index);
  EXPECT_EQ(heard, "mdsl3");
  EXPECT_EQ(kind, mkNone);
  EXPECT_EQ(index, 0);
}

TEST_F(BarManagerTest, ImageListChangesReachTheItemsThatUseThem) {
  TLog log;
  TdxBarManager m(form_.get());
  // Each item reacts to a different kind of list: one to none, one through its image index, one
  // through a hot glyph and one through a large glyph. A log entry is the item's name followed by
  // the message, so "hot hot glyph" is the hot glyph of the item named hot.
  auto item = [&](const char* name, int32_t imageIndex, bool hot, bool large) {
    auto* i = new TGlyphItem(form_.get(), name, log, hot, large);
    i->SetImageIndex(imageIndex);
    i->SetBarManager(&m);
  };
  item("plain", -1, false, false);
  item("indexed", 0, false, false);
  item("hot", -1, true, false);
  item("large", -1, false, true);
  TdxBar* bar = m.Bars()->Add();
  bar->SetDockingStyle(dsTop);
  bar->SetControl(new TRecordingBarControl(&m, "bar", log));
  TImageList images(form_.get());
  struct Case {
    const char* what;
    std::function<void()> change;
    TLog expected;
  } cases[] = {
      {"Images", [&] { m.SetImages(&images); }, {"indexed glyph"}},
      {"DisabledImages", [&] { m.SetDisabledImages(&images); }, {"indexed glyph"}},
      {"HotImages", [&] { m.SetHotImages(&images); }, {"hot hot glyph"}},
      {"LargeImages", [&] { m.SetLargeImages(&images); }, {"large large glyph"}},
      {"ImageListBkColor", [&] { m.SetImageListBkColor(clRed); }, {"bar rebuild"}},
      {"LargeIcons", [&] { m.SetLargeIcons(true); }, {"bar rebuild"}},
      {"a change of a used list", [&] { images.SetWidth(24); }, {"indexed glyph", "indexed glyph", "hot hot glyph",
                                                                "large large glyph"}},
  };
  // The cases build on one another and must run in this order. By the last one, the same list
  // serves as normal, disabled, hot and large images, so a single width change is reported four
  // times, twice to the indexed item. The item without an image never appears.
  for (const Case& c : cases) {
    log.clear();
    c.change();
    // Each reaction runs inside one bars update: the bar window is refreshed at its end.
    std::erase_if(log, [](const std::string& e) { return e == "bar nonclient" || e == "bar repaint"; });
    EXPECT_EQ(log, c.expected) << c.what;
  }
  // Freeing a list that is in use clears it from the options.
  auto* hot = new TImageList(form_.get());
  m.SetHotImages(hot);
  delete hot;
  EXPECT_EQ(m.HotImages(), nullptr);
}

// ---------------------------------------------------------------- colours

int MulDivRounded(int a, int b, int c) { return int(std::lround(double(a) * b / c)); }

// GetNearestColor gives the colour the screen can really show, so the expected values must pass
// through it too, or the comparison would fail on a display with few colours. The screen's device
// context is borrowed and has to be released.
TColor Nearest(TColor c) {
  win::HDC dc = win::GetDC(nullptr);
  TColor r = TColor(win::GetNearestColor(dc, win::COLORREF(c)));
  win::ReleaseDC(nullptr, dc);
  return r;
}

// Light(a, b, c): each channel MulDiv(face, a) + MulDiv(highlight, b) + MulDiv(window, c) over 100,
// clipped; the highlight itself when the face is black or white.
TColor Light(int a, int b, int c) {
  const uint32_t f = win::GetSysColor(win::COLOR_BTNFACE), h = win::GetSysColor(win::COLOR_HIGHLIGHT),
                 w = win::GetSysColor(win::COLOR_WINDOW);
  if (f == 0 || f == 0xFFFFFF) return TColor(h);
  auto ch = [&](int shift) {
    // Each term is rounded by itself before the sum, so rounding only the total could differ by
    // one. With the weights -2, 30, 72 and channels 200, 100, 255 the terms are -4, 30 and 184,
    // giving 210. With 200, 0, 0 the sum is -4, which must be clipped to 0 before the cast to
    // unsigned.
    int v = MulDivRounded((f >> shift) & 0xFF, a, 100) + MulDivRounded((h >> shift) & 0xFF, b, 100) +
            MulDivRounded((w >> shift) & 0xFF, c, 100);
    return uint32_t(std::clamp(v, 0, 255)) << shift;
  };
  return TColor(ch(0) | ch(8) | ch(16));
}

TEST_F(BarManagerTest, FlatColoursAndTheirBrushes) {
  TdxBarManager m(form_.get());
  const uint32_t shadow = win::GetSysColor(win::COLOR_BTNSHADOW), face = win::GetSysColor(win::COLOR_BTNFACE);
  // Applies one function to each of the three colour bytes and puts them together again without a
  // mask, so the function must stay within 0 to 255. Both uses do: a shadow byte of 128 becomes
  // 102, and a face byte of 212 gains 16 percent of the 43 missing to 255, which makes 219.
  auto map = [](uint32_t c, auto f) {
    return TColor(f(c & 0xFF) | f((c >> 8) & 0xFF) << 8 | f((c >> 16) & 0xFF) << 16);
  };
  const TColor expected[5] = {
      Nearest(map(shadow, [](uint32_t v) { return uint32_t(MulDivRounded(int(v), 8, 10)); })),
      Nearest(map(face, [](uint32_t v) { return v + uint32_t(MulDivRounded(255 - int(v), 16, 100)); })),
      Nearest(Light(11, 9, 73)),
      Nearest(Light(14, 44, 40)),
      Nearest(Light(-2, 30, 72)),
  };
  // The order is that of the FlatBrush index, 0 for the border up to 4 for the hot colour, so the
  // loop can check a colour and its brush together.
  const TColor actual[5] = {m.FlatBorderColor(), m.FlatFaceColor(), m.FlatPressedColor(), m.FlatPressedHotColor(),
                            m.FlatHotColor()};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(actual[i], expected[i]) << i;
    win::LOGBRUSH lb{};
    ASSERT_NE(win::GetObject(m.FlatBrush(i), sizeof(lb), &lb), 0) << i;
    EXPECT_EQ(TColor(lb.lbColor), expected[i]) << i;
  }
  EXPECT_EQ(m.ThemeToolbarBrush(), nullptr);  // no visual styles
}

// ---------------------------------------------------------------- destruction and notifications

TEST_F(BarManagerTest, DestructionFreesWhatIsStillRegisteredOnce) {
  int items = 0, groups = 0, menus = 0;
  auto m = std::make_unique<TdxBarManager>(form_.get());
  TCountedItem* early = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* item = new TCountedItem(nullptr, items);
    // Without an owner, nobody but the manager is left to free the item; the groups and menus
    // below are made the same way.
    item->SetBarManager(m.get());
    if (i == 0) early = item;
    (new TCountedGroup(nullptr, groups))->SetBarManager(m.get());
    (new TCountedPopupMenu(nullptr, menus))->SetBarManager(m.get());
  }
  delete early;  // leaves the manager's list on its own
  EXPECT_EQ(m->GetItemCount(), 2);
  EXPECT_EQ(m->GetGroupCount(), 3);
  // Two items are left to the manager, and the one deleted by hand makes three. A total above 3
  // would mean an object freed twice, one below 3 an object forgotten.
  m.reset();
  EXPECT_EQ(items, 3);
  EXPECT_EQ(groups, 3);
  EXPECT_EQ(menus, 3);
  EXPECT_EQ(dxBarManagerList()->Count(), 0);
}

TEST_F(BarManagerTest, FreedComponentsLeaveThePopupMenuLinks) {
  TdxBarManager m(form_.get());
  auto* panel = new TPanel(form_.get());
  panel->SetParent(form_.get());
  auto* menu = new TdxBarPopupMenu(form_.get());
  menu->SetBarManager(&m);
  TdxBarPopupMenuLink* link = m.PopupMenuLinks()->Add();
  link->SetControl(panel);
  link->SetPopupMenu(menu);
  ASSERT_EQ(link->Control(), panel);
  delete panel;
  // The link itself stays and only its reference is cleared; the menu on its other side is
  // untouched until it is freed in turn. Without this the link would hold a pointer to a freed
  // control.
  EXPECT_EQ(link->Control(), nullptr);
  EXPECT_EQ(link->PopupMenu(), menu);
  delete menu;
  EXPECT_EQ(link->PopupMenu(), nullptr);
}

TEST_F(BarManagerTest, LostDockSiteTakesItsBarsAlong) {
  TLog log;
  TdxBarManager m(form_.get());
  auto* site = new TRecordingDock(form_.get(), "site", log);
  site->SetBarManager(&m);
  TdxBar* bar = m.Bars()->Add();
  // The bar refers to the site twice, as the dock control it is assigned to and as the one it was
  // last docked at. Both references must go when the site is freed, or one of them would be left
  // pointing at it.
  bar->SetDockControl(site);
  bar->SetDockedDockControl(site);
  bar->SetControl(new TRecordingBarControl(&m, "bar", log));
  bar->SetVisible(true);
  const int32_t docks = m.GetDockControlCount();
  delete site;
  EXPECT_EQ(m.GetDockControlCount(), docks - 1);
  EXPECT_EQ(bar->GetDockControl(), nullptr);
  EXPECT_EQ(bar->DockedDockControl(), nullptr);
  // The bar goes on at the edge dock of the site's side.
  TdxDockControl* top = m.Bars()->EdgeDock(dsTop);
  EXPECT_TRUE(bar->GetVisible());
  EXPECT_EQ(bar->GetRealDockControl(), top);
  ASSERT_NE(bar->GetControl(), nullptr);
  EXPECT_EQ(bar->GetControl()->DockControl(), top);
  // An edge dock that goes is forgotten by the bars.
  TdxDockControl* left = m.Bars()->EdgeDock(dsLeft);
  delete left;
  // EdgeDock answers null once the dock is gone, so its callers cannot count on all four edges.
  // The bar sits at the top and must not be disturbed by the loss of the left dock.
  EXPECT_EQ(m.Bars()->EdgeDock(dsLeft), nullptr);
  EXPECT_TRUE(bar->GetVisible());
  // A bar left without any dock site is hidden.
  delete top;
  EXPECT_EQ(m.Bars()->EdgeDock(dsTop), nullptr);
  EXPECT_FALSE(bar->GetVisible());
}

}  // namespace

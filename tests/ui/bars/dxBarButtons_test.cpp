// Buttons, large buttons, labels and separators driven headless: radio
// groups across the bars of one manager, the click toggle, the style and
// group setters, recursive drop-down menus, accelerators, the large button's
// image indexes, the drop-down request, the viewer's buttons, and the
// separator's placement.
#include "ui/bars/manager/dxBarButtons.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/vcl/forms.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/manager/dxBar.h"

using namespace bartest;

namespace {

// Makes named buttons owned by the form and counts their clicks by name in clicks_. Tests either
// call the buttons directly or hang recording controls on their links and compare the log.
class BarButtonTest : public BarManagerFormTest {
protected:
  template <class T = TdxBarButton>
  T* NewButton(const std::string& AName, TdxBarButtonStyle AStyle = bsChecked, int32_t AGroup = 0) {
    auto* b = new T(form_.get());
    b->SetName(AName);
    // The style comes before the group index, because a button that is not checkable refuses a
    // group and stays at 0.
    b->SetButtonStyle(AStyle);
    b->SetGroupIndex(AGroup);
    // The name is the key of the count, so buttons alive in one test need different names to be
    // counted apart.
    b->OnClick = [this, b](TObject*) { ++clicks_[b->Name()]; };
    return b;
  }
  // "1" for each down button, "0" for each up one.
  static std::string DownState(std::initializer_list<TdxBarButton*> AButtons) {
    std::string s;
    for (TdxBarButton* b : AButtons) s += b->Down() ? '1' : '0';
    return s;
  }

  std::map<std::string, int> clicks_;
};

// ---------------------------------------------------------------- radio groups

TEST_F(BarButtonTest, AGroupSpansTheBarsOfOneManager) {
  struct Step {
    const char* op;  // "down", "up" (Down from code) or "click" (PerformClick)
    int button;
    const char* state;
  };
  // AllowAllUp decides whether the last down button of the group may come up. When it is false,
  // lifting the second button leaves "010"; when it is true, a second click on it turns "010" into
  // "000".
  struct Case {
    bool allowAllUp;
    std::vector<Step> steps;
  } cases[] = {
      {false,
       {{"down", 0, "100"},
        {"down", 1, "010"},
        {"up", 1, "010"},     // the last down button stays down
        {"click", 1, "010"},  // the toggle is refused, OnClick still runs
        {"click", 2, "001"},
        {"down", 0, "100"},
        {"up", 2, "100"}}},
      {true,
       {{"down", 0, "100"},
        {"up", 0, "000"},
        {"click", 1, "010"},
        {"click", 1, "000"},
        {"click", 2, "001"},
        {"down", 0, "100"}}},
  };
  for (const Case& c : cases) {
    TdxBarButton* b[] = {NewButton("first", bsChecked, 1), NewButton("second", bsChecked, 1),
                         NewButton("third", bsChecked, 1)};
    TdxBarButton* outsider = NewButton("outsider", bsChecked, 2);
    outsider->SetDown(true);
    // The group is split over two bars, and a button of group 2 sits next to the first member, so
    // neither sharing a bar nor being on another one may decide who is released.
    BarWith({b[0], outsider});
    BarWith({b[1], b[2]});
    // Set on one member, the flag must reach all three; this is checked after the steps, along
    // with the outsider keeping false.
    b[2]->SetAllowAllUp(c.allowAllUp);
    clicks_.clear();
    int expectedClicks = 0;
    for (const Step& s : c.steps) {
      const std::string op = s.op;
      if (op == "click") {
        b[s.button]->PerformClick();
        // Each PerformClick counts, even one whose toggle is refused: the first case expects 2
        // clicks and the second 3.
        ++expectedClicks;
      } else {
        b[s.button]->SetDown(op == "down");
      }
      EXPECT_EQ(DownState({b[0], b[1], b[2]}), s.state)
          << "AllowAllUp " << c.allowAllUp << " after " << op << " " << s.button;
    }
    int clicks = 0;
    for (const auto& [name, n] : clicks_) clicks += n;
    EXPECT_EQ(clicks, expectedClicks);
    EXPECT_TRUE(outsider->Down()) << "another group is left alone";
    for (TdxBarButton* x : b) EXPECT_EQ(x->AllowAllUp(), c.allowAllUp);
    EXPECT_FALSE(outsider->AllowAllUp());
    // The group spans the whole manager, so buttons left over from this case would join group 1 of
    // the next one.
    for (TdxBarButton* x : b) delete x;
    delete outsider;
  }
}

TEST_F(BarButtonTest, PerformClickOnTheDownButtonFiresOnceAndLeavesItDown) {
  TdxBarButton* a = NewButton("a", bsChecked, 1);
  TdxBarButton* b = NewButton("b", bsChecked, 1);
  b->SetDown(true);
  // The button is the only one down and AllowAllUp is off, so the toggle is refused while OnClick
  // still runs.
  b->PerformClick();
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(clicks_["b"], 1);
  EXPECT_EQ(clicks_["a"], 0);
  // A disabled button neither toggles nor clicks.
  a->SetEnabled(false);
  a->PerformClick();
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(clicks_["a"], 0);
}

TEST_F(BarButtonTest, StyleAndGroupSettersFollowTheCheckableBit) {
  TdxBarButton* plain = NewButton("plain", bsDefault);
  // Without a checkable style neither a group nor the down state sticks, though a click still
  // fires OnClick.
  plain->SetGroupIndex(1);
  EXPECT_EQ(plain->GroupIndex(), 0);
  plain->SetDown(true);
  EXPECT_FALSE(plain->Down());
  plain->PerformClick();
  EXPECT_FALSE(plain->Down());
  EXPECT_EQ(clicks_["plain"], 1);

  TdxBarButton* checked = NewButton("checked", bsChecked, 1);
  checked->SetDown(true);
  // Losing the checkable style releases the button, so no button stays down that a user could not
  // lift.
  checked->SetButtonStyle(bsDefault);
  EXPECT_FALSE(checked->Down());

  TdxBarButton* dropDown = NewButton("drop", bsCheckedDropDown);
  EXPECT_TRUE(dropDown->IsCheckable());
  // A drop-down button can be checkable too, and then takes a group like a plain check button.
  dropDown->SetGroupIndex(3);
  EXPECT_EQ(dropDown->GroupIndex(), 3);
  dropDown->SetDown(true);
  dropDown->SetGroupIndex(4);
  EXPECT_FALSE(dropDown->Down());  // a new group releases it
  EXPECT_FALSE(NewButton("d", bsDropDown)->IsCheckable());
}

TEST_F(BarButtonTest, DownReadWhileLoadingLeavesTheGroupAlone) {
  // Both 3D buttons are stored as down in the same group, which the group rule would not allow
  // from code. btnFit has a group but no checkable style.
  constexpr const char* kForm = R"(object Form1: TForm
  object dxBarManager1: TdxBarManager
    Categories.Strings = (
      'Default')
    object btn3DGray: TdxBarButton
      Caption = '3D Grayscale'
      Category = 0
      ButtonStyle = bsChecked
      GroupIndex = 1
      Down = True
    end
    object btn3DColor: TdxBarButton
      Caption = '3D Color'
      Category = 0
      ButtonStyle = bsChecked
      GroupIndex = 1
      Down = True
    end
    object btnFit: TdxBarButton
      Caption = 'Fit'
      Category = 0
      GroupIndex = 1
      ShortCut = 16432
    end
  end
end
)";
  TForm form(nullptr);
  TStringStream in(kForm);
  ReadComponent(in, &form);
  auto* gray = dynamic_cast<TdxBarButton*>(form.FindComponent("btn3DGray"));
  auto* color = dynamic_cast<TdxBarButton*>(form.FindComponent("btn3DColor"));
  auto* fit = dynamic_cast<TdxBarButton*>(form.FindComponent("btnFit"));
  ASSERT_TRUE(gray && color && fit);
  // Both stay down: while loading, setting Down on the second does not release the first.
  EXPECT_TRUE(gray->Down());
  EXPECT_TRUE(color->Down());
  EXPECT_EQ(fit->GroupIndex(), 0);
  // 16432 is 16384, the Ctrl flag of a VCL shortcut, plus 48, the code of the character 0.
  EXPECT_EQ(fit->ShortCut(), Ctrl('0'));
  EXPECT_EQ(gray->Category(), 0);
  EXPECT_NE(gray->BarManager(), nullptr);
  // After loading the group rule applies again: pressing releases the first down one.
  TdxBarButton* third = new TdxBarButton(&form);
  // Style, then group, then down: each setter needs the one before it to take effect.
  third->SetButtonStyle(bsChecked);
  third->SetGroupIndex(1);
  third->SetDown(true);
  // Gray is released, color keeps the state it was loaded with, and the new button is down.
  EXPECT_EQ(DownState({gray, color, third}), "011");
}

// ---------------------------------------------------------------- drop-down menus

TEST_F(BarButtonTest, ADropDownMenuThatWouldContainTheButtonIsRefused) {
  TdxBarButton* button = NewButton("button", bsDropDown);
  TdxBarButton* nested = NewButton("nested", bsDropDown);
  auto menu = [&](std::initializer_list<TdxBarItem*> items) {
    auto* m = new TdxBarPopupMenu(form_.get());
    m->SetBarManager(manager_);
    for (TdxBarItem* i : items) m->GetItemLinks()->Add()->SetItem(i);
    return m;
  };
  TdxBarPopupMenu* direct = menu({button});
  TdxBarPopupMenu* inner = menu({button});
  TdxBarPopupMenu* outer = menu({nested});
  // Closes the long way round: outer holds nested, nested drops down inner, and inner holds
  // button. Giving outer to button would therefore lead back to button after two menus, while
  // direct leads back at once.
  nested->SetDropDownMenu(inner);
  TdxBarPopupMenu* harmless = menu({NewButton("other", bsDefault)});

  for (TdxBarPopupMenu* m : {direct, outer}) {
    try {
      button->SetDropDownMenu(m);
      ADD_FAILURE() << "no exception";
    } catch (const EdxException& e) {
      EXPECT_EQ(e.Message(), "You cannot create recursive menus");
    }
    // The refused menu must not be left assigned after the exception.
    EXPECT_EQ(button->DropDownMenu(), nullptr);
  }
  // A menu that leads back through nested drop-downs is refused as an item too.
  std::string message;
  // Here the loop is inner to nested and back to inner, since nested already drops down inner.
  EXPECT_FALSE(inner->CanContainItem(nested, message));
  EXPECT_EQ(message, "You cannot create recursive menus");
  EXPECT_TRUE(inner->CanContainItem(NewButton("fresh"), message));
  // An accepted item clears the text that the refusal before it left in the variable.
  EXPECT_EQ(message, "");

  button->SetDropDownMenu(harmless);
  // The button has no links of its own; it hands out those of its menu, so they vanish with the
  // menu below.
  EXPECT_EQ(button->GetItemLinks(), harmless->GetItemLinks());
  // Deleting the menu must clear the button's pointer to it, or the two reads below would use
  // freed memory.
  delete harmless;
  EXPECT_EQ(button->DropDownMenu(), nullptr);
  EXPECT_EQ(button->GetItemLinks(), nullptr);
  EXPECT_FALSE(button->CanContainItem(nested, message));  // nothing without a menu
}

TEST_F(BarButtonTest, DropDownHandsTheControlsPlaceToThePopupMenu) {
  TLog log;
  TdxBarButton* button = NewButton("button", bsDropDown);
  auto* menu = new TRecordingPopupMenu(form_.get());
  menu->SetBarManager(manager_);
  button->SetDropDownMenu(menu);
  TdxBar* bar = BarWith({button});
  // The item is 40 wide and 22 high. A horizontal toolbar passes the height, so the menu can open
  // above or below without covering the button; a vertical bar or a sub-menu passes the width for
  // the same reason sideways. The other value stays 0.
  struct Case {
    int32_t kind;
    bool vertical;
    bool shadows;
    int32_t ownerHeight, ownerWidth;
  } cases[] = {
      {0, false, false, 22, 0},  // below a horizontal toolbar
      {0, true, false, 0, 40},   // beside a vertical one
      {2, false, true, 0, 40},   // beside a sub-menu
  };
  for (const Case& c : cases) {
    TKindBarControl window(manager_, "window", log, c.kind, c.vertical);
    window.SetBounds(100, 50, 300, 30);
    auto* control = new TRecordingItemControl(&window, bar->GetItemLinks()->GetItem(0), "button", log);
    // From (10, 4) to (50, 26), which gives the 40 and 22 used in the expectations.
    control->ItemRect = TRect(10, 4, 50, 26);
    control->ChildShadows = c.shadows;
    // The control's own setting must reach the options, whose default is true.
    control->ShowAnimation = false;
    // The same menu serves all cases, so the count starts again for each.
    menu->Popups = 0;
    button->DropDown(control, 120, 80, true);
    ASSERT_EQ(menu->Popups, 1);
    EXPECT_EQ(menu->At, TPoint(120, 80));
    EXPECT_EQ(menu->Owner, control);
    EXPECT_EQ(menu->Options.OwnerWindow, &window);
    EXPECT_FALSE(menu->Options.OwnMessageLoop);
    EXPECT_FALSE(menu->Options.ShowAnimation);
    EXPECT_EQ(menu->Options.OwnerHeight, c.ownerHeight) << c.kind << c.vertical;
    EXPECT_EQ(menu->Options.OwnerWidth, c.ownerWidth) << c.kind << c.vertical;
    const TPoint origin = window.ClientToScreen({10, 4});
    // OwnerBounds is the item's rectangle in screen coordinates when the control asks for child
    // shadows, and empty otherwise.
    const TRect expected = c.shadows ? TRect(origin.X, origin.Y, origin.X + 40, origin.Y + 22) : TRect();
    EXPECT_EQ(menu->Options.OwnerBounds, expected);
    // Afterwards the menu has its defaults back.
    EXPECT_EQ(menu->OwnerItemControl(), nullptr);
    EXPECT_TRUE(menu->PopupOptions().OwnMessageLoop);
    EXPECT_TRUE(menu->PopupOptions().ShowAnimation);
    EXPECT_EQ(menu->PopupOptions().OwnerWindow, nullptr);
    // The link outlives the control, so it has to let go before the control is deleted. Both steps
    // come before the window leaves scope at the end of the round.
    bar->GetItemLinks()->GetItem(0)->SetControl(nullptr);
    delete control;
  }
}

// ---------------------------------------------------------------- accelerators

TEST_F(BarButtonTest, AcceleratorsOnToolbarsNeedACaptionShown) {
  TdxBarButton* button = NewButton("button", bsDefault);
  auto* large = NewButton<TdxBarLargeButton>("large", bsDefault);
  TdxBar* bar = BarWith({button, large});
  auto* menu = new TdxBarPopupMenu(form_.get());
  // The same button now has two links, one on a toolbar and one in a menu, and the answer depends
  // on the link that is asked about.
  menu->GetItemLinks()->Add()->SetItem(button);
  TLog log;
  TKindBarControl window(manager_, "toolbar", log, 0);
  TdxBarItemLink* onBar = bar->GetItemLinks()->GetItem(0);
  TdxBarItemLink* largeOnBar = bar->GetItemLinks()->GetItem(1);
  TdxBarItemLink* inMenu = menu->GetItemLinks()->GetItem(0);
  // Asked before any control exists for the link, so there is nowhere a caption could be shown.
  EXPECT_FALSE(button->CanUseAccelerator(onBar)) << "a toolbar link without a control";
  auto* control = new TRecordingItemControl(&window, onBar, "button", log);
  auto* largeControl = new TRecordingItemControl(&window, largeOnBar, "large", log);
  struct Case {
    TdxBarPaintStyle style;
    bool expected;
  } cases[] = {{psStandard, false}, {psCaptionInMenu, false}, {psCaption, true}, {psCaptionGlyph, true}};
  // On a toolbar only the two styles that show the caption there allow an accelerator;
  // psCaptionInMenu does not count. In the menu every style in the table does.
  for (const Case& c : cases) {
    button->SetPaintStyle(c.style);
    large->SetPaintStyle(c.style);
    EXPECT_EQ(button->CanUseAccelerator(onBar), c.expected) << int(c.style);
    EXPECT_EQ(large->CanUseAccelerator(largeOnBar), c.expected) << int(c.style);
    EXPECT_TRUE(button->CanUseAccelerator(inMenu)) << int(c.style);
  }
  // The link's own paint style counts, and a large button without its caption never takes one on a toolbar.
  onBar->SetUserDefine(UserDefineBit(udPaintStyle));
  onBar->SetUserPaintStyle(psStandard);
  EXPECT_FALSE(button->CanUseAccelerator(onBar));
  // The paint style is still psCaptionGlyph, so the missing caption alone turns the answer to
  // false.
  large->SetShowCaption(false);
  EXPECT_FALSE(large->CanUseAccelerator(largeOnBar));
  // The menu link accepted every style above, so this shows that a disabled button is refused
  // regardless of style.
  button->SetEnabled(false);
  EXPECT_FALSE(button->CanUseAccelerator(inMenu));
  (void)control;
  (void)largeControl;
}

TEST_F(BarButtonTest, PaintStyleNoticesSkipLinksWithTheirOwnStyle) {
  TdxBarButton* button = NewButton("button", bsDefault);
  // One button twice on the same bar gives two links to one item, with one control each.
  TdxBar* bar = BarWith({button, button});
  TLog log;
  TKindBarControl window(manager_, "toolbar", log, 0);
  new TRecordingItemControl(&window, bar->GetItemLinks()->GetItem(0), "plain", log);
  new TRecordingItemControl(&window, bar->GetItemLinks()->GetItem(1), "own", log);
  // Taking its own style changes how this link paints, so its control alone is told; the other
  // stays silent.
  bar->GetItemLinks()->GetItem(1)->SetUserDefine(UserDefineBit(udPaintStyle));
  EXPECT_EQ(log, TLog{"own paint style"});
  log.clear();
  // Lets the bar's links reach the window, so that a layout request shows up in the log as
  // "toolbar rebuild".
  bar->GetItemLinks()->BarControl = &window;
  button->SetPaintStyle(psCaptionGlyph);
  // Setting the same style again must add nothing to the log.
  button->SetPaintStyle(psCaptionGlyph);
  button->SetLowered(true);
  button->SetDropDownEnabled(false);
  // The style change tells only the link without its own style and rebuilds the bar once. The last
  // two setters together repaint each control once, because a link's own paint style does not
  // shield it from other changes.
  EXPECT_EQ(log, (TLog{"plain paint style", "toolbar rebuild", "plain invalidate", "own invalidate"}));
  // The window and its log are locals and the bar outlives them, so the links must drop the
  // pointer here.
  bar->GetItemLinks()->BarControl = nullptr;
}

// ---------------------------------------------------------------- large button

TEST_F(BarButtonTest, TheLargeButtonsImageIndexFollowsItsLargeImageUntilSetFromCode) {
  auto* large = NewButton<TdxBarLargeButton>("large", bsDefault);
  EXPECT_TRUE(large->SyncImageIndex());
  EXPECT_TRUE(large->ShowCaption());
  EXPECT_TRUE(large->AutoGrayScale());
  EXPECT_EQ(large->HotImageIndex(), -1);
  // While synchronised, the small index copies the large one, so both are 5.
  large->SetLargeImageIndex(5);
  EXPECT_EQ(large->ImageIndex(), 5);
  // An index set from code ends the synchronisation and leaves the large index at 5, so the change
  // to 6 below no longer reaches the small one.
  large->SetImageIndex(3);
  EXPECT_FALSE(large->SyncImageIndex());
  EXPECT_EQ(large->LargeImageIndex(), 5);
  large->SetLargeImageIndex(6);
  EXPECT_EQ(large->ImageIndex(), 3);
  // Turning it back on copies at once: the small index goes from 3 to 6 without another change of
  // the large one.
  large->SetSyncImageIndex(true);
  EXPECT_EQ(large->ImageIndex(), 6);
  EXPECT_EQ(large->GetActionImageIndex(), 6);
  EXPECT_TRUE(large->HasImage());
  EXPECT_FALSE(large->HasHotImage());
  // Index 0 is a real image and -1 means none. HasHotImage looks at the index alone, while
  // IsHotImageAssigned also needs hot images in the manager.
  large->SetHotImageIndex(0);
  EXPECT_TRUE(large->HasHotImage());
  EXPECT_FALSE(large->IsHotImageAssigned());  // the manager has no hot images
  large->SetHeight(30);
  // A negative height is ignored and the 30 from before stays.
  large->SetHeight(-2);
  EXPECT_EQ(large->Height(), 30);
}

TEST_F(BarButtonTest, TheLargeButtonsStreamedImageIndexKeepsItsOwnValue) {
  struct Case {
    const char* properties;
    int32_t image, large;
    // A single streamed index serves both sizes and keeps them synchronised. With SyncImageIndex
    // stored as False the large index stays at -1, and two differing indexes, 4 and 1, both
    // survive and end the synchronisation.
    bool sync;
  } cases[] = {
      {"LargeImageIndex = 4", 4, 4, true},
      {"ImageIndex = 2", 2, 2, true},
      {"SyncImageIndex = False\n      ImageIndex = 2", 2, -1, false},
      {"LargeImageIndex = 4\n      ImageIndex = 1", 1, 4, false},
  };
  for (const Case& c : cases) {
    // The property text goes into the form as it is, so a case with two properties brings its own
    // line break and indentation.
    const std::string text = std::string("object Form1: TForm\n  object M: TdxBarManager\n    object L: TdxBarLargeButton\n"
                                         "      Category = 0\n      ") +
                             c.properties + "\n    end\n  end\nend\n";
    TForm form(nullptr);
    TStringStream in(text);
    ReadComponent(in, &form);
    auto* large = dynamic_cast<TdxBarLargeButton*>(form.FindComponent("L"));
    ASSERT_NE(large, nullptr) << c.properties;
    EXPECT_EQ(large->ImageIndex(), c.image) << c.properties;
    EXPECT_EQ(large->LargeImageIndex(), c.large) << c.properties;
    EXPECT_EQ(large->SyncImageIndex(), c.sync) << c.properties;
    // Loaded cleared the marks: ImageIndex from code ends the synchronisation.
    large->SetImageIndex(9);
    EXPECT_FALSE(large->SyncImageIndex()) << c.properties;
  }
}

// ---------------------------------------------------------------- the viewer's buttons

TEST_F(BarButtonTest, TheViewersModeButtonsFormOneGroupAndTheTogglesStandAlone) {
  const char* modes[] = {"btn2D",          "btn3DGray",     "btn3DColor",   "btn3DDubois",
                         "btn3DInterlace", "btnLeftImage", "btn3DRedGreen"};
  std::vector<TdxBarButton*> group;
  for (int i = 0; i < 7; ++i) {
    TdxBarButton* b = NewButton(modes[i], bsChecked, 1);
    // The position in modes gives the key: btn2D gets Ctrl+1 and btn3DRedGreen, the last, Ctrl+7.
    b->SetShortCut(Ctrl(char('1' + i)));
    group.push_back(b);
  }
  group[2]->SetDown(true);  // 3D Color is down at design time
  // The two toggles have no group index, so they belong to no radio group and may be down together
  // with any mode.
  TdxBarButton* fastMode = NewButton("btnFastMode", bsChecked);
  fastMode->SetDown(true);
  TdxBarButton* fullScreen = NewButton("btnFullScreen", bsChecked);
  TdxBarButton* fit = NewButton("btnFit", bsDefault);
  fit->SetShortCut(Ctrl('0'));
  // Six of the seven modes sit here; group[5] is on the other bar, so the group has to work across
  // both.
  TdxBar* general = BarWith({fit, fullScreen, group[0], group[1], group[2], group[3], group[4], group[6], fastMode});
  TdxBar* navigation = BarWith({group[5]});  // btnLeftImage sits on no shown toolbar of its own
  (void)navigation;
  auto state = [&] {
    std::string s;
    for (TdxBarButton* b : group) s += b->Down() ? '1' : '0';
    return s;
  };
  for (int i = 0; i < 7; ++i) {
    group[size_t(i)]->PerformClick();
    // Exactly one place is 1, for example "0010000" after the third button, so a mode left down or
    // released by mistake shows up.
    std::string expected(7, '0');
    expected[size_t(i)] = '1';
    EXPECT_EQ(state(), expected) << "Ctrl+" << i + 1;
    EXPECT_EQ(clicks_[modes[i]], 1) << modes[i];
  }
  // The same keys through the toolbar's shortcut dispatch.
  for (int i = 6; i >= 0; --i) {
    // The second bar is asked only if the first did not handle the key, as for Ctrl+6, whose
    // button is not on the first bar.
    const bool handled = general->GetItemLinks()->DispatchShortCut(Ctrl(char('1' + i))) ||
                         navigation->GetItemLinks()->DispatchShortCut(Ctrl(char('1' + i)));
    EXPECT_TRUE(handled);
    std::string expected(7, '0');
    expected[size_t(i)] = '1';
    EXPECT_EQ(state(), expected) << "dispatched Ctrl+" << i + 1;
  }
  // The toggles change only themselves.
  const std::string before = state();
  // It was set down at the start, so this click lifts it, and the later one restores it.
  fastMode->PerformClick();
  EXPECT_FALSE(fastMode->Down());
  fullScreen->PerformClick();
  EXPECT_TRUE(fullScreen->Down());
  fullScreen->PerformClick();
  EXPECT_FALSE(fullScreen->Down());
  fastMode->PerformClick();
  EXPECT_TRUE(fastMode->Down());
  EXPECT_EQ(state(), before);
  // Fit is not checkable: its shortcut fires OnClick once and leaves the modes as they were.
  EXPECT_TRUE(general->GetItemLinks()->DispatchShortCut(Ctrl('0')));
  EXPECT_EQ(clicks_["btnFit"], 1);
  EXPECT_EQ(state(), before);
}

// ---------------------------------------------------------------- labels and separators

TEST_F(BarButtonTest, SeparatorsGoOnlyIntoMenus) {
  auto* separator = new TdxBarSeparator(form_.get());
  auto* label = new TdxBarLabel(form_.get());
  EXPECT_TRUE(separator->ShowCaption());
  EXPECT_TRUE(label->ShowCaption());
  EXPECT_EQ(label->GetDefaultCaption(), "New Item");
  // Kind 1 is the one that takes separators; kinds 0 and 2 refuse them with the same text.
  struct Case {
    int32_t kind;
    bool placed;
    const char* message;
  } cases[] = {
      {0, false, "A separator item cannot be placed on the specified toolbar"},
      {1, true, ""},
      {2, false, "A separator item cannot be placed on the specified toolbar"},
  };
  for (const Case& c : cases) {
    // Starts with leftover text, so an accepted placement is seen to clear the message and not
    // merely leave it alone.
    std::string message = "stale";
    EXPECT_EQ(separator->CanPlaceOn(c.kind, nullptr, &message), c.placed) << c.kind;
    EXPECT_EQ(message, c.message) << c.kind;
    // The message is optional: with a null pointer the answer is the same and no text is written.
    EXPECT_EQ(separator->CanPlaceOn(c.kind, nullptr, nullptr), c.placed) << c.kind;
    std::string labelMessage = "stale";
    // The label is accepted on every kind tried, which shows that the refusal belongs to
    // separators.
    EXPECT_TRUE(label->CanPlaceOn(c.kind, nullptr, &labelMessage));
    EXPECT_EQ(labelMessage, "");
  }
  auto* menu = new TdxBarPopupMenu(form_.get());
  std::string message;
  EXPECT_TRUE(menu->CanContainItem(separator, message));

  // ShowCaption relayouts the item's bars unless loading.
  TLog log;
  TdxBar* bar = BarWith({separator});
  TKindBarControl window(manager_, "menu", log, 2);
  // Connects the bar's links to the recording window, so the relayout can be read from the log.
  bar->GetItemLinks()->BarControl = &window;
  separator->SetShowCaption(false);
  // Loading is switched on around the second setter alone. The property still changes, as the
  // check below shows, but the log keeps just the one rebuild from the first.
  manager_->SetLoading(true);
  separator->SetShowCaption(true);
  manager_->SetLoading(false);
  EXPECT_EQ(log, TLog{"menu rebuild"});
  EXPECT_TRUE(separator->ShowCaption());
  // The window is a local that dies before the bar, so the pointer to it is taken back.
  bar->GetItemLinks()->BarControl = nullptr;
}

}  // namespace

// Tool bars: buttons laid out in a row, bound to actions, drawn flat or
// raised, clicked with injected mouse input on the headless screen.
#include <gtest/gtest.h>

#include <memory>

#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/comctrls.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/platform/vcl/painted_bitmap.h"

namespace toolbartest {
namespace {

using namespace vcltest;

// Builds tool bars on shown forms, injects mouse input and compares layout, state and single
// pixels with what is expected. The fixture supplies an image list of plain colours and helpers
// that make bars, buttons and counting actions, so that one pixel tells which image a button drew.
// Tests pump messages between a change and the pixels that depend on it, since painting waits for
// the loop. The last test builds a whole form from a text description instead and checks that
// names in it became live links between buttons, actions and event methods.
uint32_t Sys(TColor c) { return Rgb(ColorToRGB(c)); }

class ToolBarTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterComCtrlsClasses();
    // Image 0 all red, image 1 all blue.
    images_ = std::make_unique<TImageList>(16, 16);
    // The strip is two 16-pixel images wide, so one Add yields both: columns 0 to 15 become image
    // 0 and 16 to 31 image 1.
    auto strip = Painted(32, 16, [](int x, int) { return x < 16 ? clRed : clBlue; });
    images_->Add(strip.get(), nullptr);
  }
  void TearDown() override {
    // The forms go first, while the image list their bars draw from still exists; the base class
    // is torn down last.
    forms_.clear();
    images_.reset();
    VclTest::TearDown();
  }
  // A flat bar at the top of a shown form, with the image list.
  TToolBar* Bar(TForm* f, bool flat = true) {
    auto* bar = new TToolBar(f);
    bar->SetParent(f);
    bar->SetFlat(flat);
    bar->SetImages(images_.get());
    return bar;
  }
  TToolButton* Button(TToolBar* bar, TBasicAction* action, TToolButtonStyle style = tbsButton) {
    // The bar's owner also owns the button, while the bar is only its parent. The style is set
    // before the parent, so the button enters the row already as a separator or check button.
    auto* b = new TToolButton(bar->Owner());
    b->SetStyle(style);
    b->SetParent(bar);
    if (action) b->SetAction(action);
    return b;
  }
  TAction* Action(TActionList* list, const char* caption, int32_t image, int* executed) {
    auto* a = new TAction(list->Owner());
    a->SetActionList(list);
    a->SetCaption(caption);
    a->SetHint(std::string(caption) + " (Ins)");
    a->SetImageIndex(image);
    // The lambda keeps the raw pointer, so the counter must stay alive for as long as the action
    // can execute.
    a->OnExecute = [executed](TObject*) { ++*executed; };
    return a;
  }
  // Reads the middle pixel in the bar's coordinates. A button 23 wide at 31 is sampled at x = 31 +
  // 11 = 42, inside its image, where a solid colour identifies the image index.
  uint32_t Centre(TToolButton* b) {
    auto* bar = static_cast<TToolBar*>(b->Parent());
    return Pixel(bar, b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
  }
  std::unique_ptr<TImageList> images_;
};

TEST_F(ToolBarTest, ButtonsFollowTheirActionsAndClicksExecuteThem) {
  TForm* f = ShownForm();
  auto* list = new TActionList(f);
  int added = 0, deleted = 0;
  TAction* add = Action(list, "Add Group", 0, &added);
  TAction* del = Action(list, "Delete Group", 1, &deleted);
  TToolBar* bar = Bar(f);
  TToolButton* b0 = Button(bar, add);
  TToolButton* sep = Button(bar, nullptr, tbsSeparator);
  TToolButton* b1 = Button(bar, del);
  Pump();

  ASSERT_EQ(bar->ButtonCount(), 3);
  EXPECT_EQ(b1->Index(), 2);
  struct Place {
    TToolButton* B;
    int32_t Left, Width;
  };
  // Each left edge is the sum of the widths before it: 0, then 23, then 23 + 8 = 31.
  for (const Place& p : {Place{b0, 0, 23}, Place{sep, 23, 8}, Place{b1, 31, 23}}) {
    EXPECT_EQ(p.B->Left(), p.Left) << p.B->Index();
    EXPECT_EQ(p.B->Width(), p.Width) << p.B->Index();
    EXPECT_EQ(p.B->Height(), bar->ButtonHeight());
  }
  EXPECT_EQ(b1->Caption(), "Delete Group");
  EXPECT_EQ(b1->Hint(), "Delete Group (Ins)");
  EXPECT_EQ(b1->ImageIndex(), 1);
  EXPECT_EQ(Centre(b0), Rgb(clRed));
  EXPECT_EQ(Centre(b1), Rgb(clBlue));

  Click(b0, 10, 10);
  Pump();
  EXPECT_EQ(added, 1);
  EXPECT_EQ(deleted, 0);

  // The action's state reaches the button: disabled, the image greys and
  // the button takes no clicks; a new image index shows at once.
  del->SetEnabled(false);
  Pump();
  EXPECT_FALSE(b1->Enabled());
  // Only a difference from plain blue is required, so the exact shade of the greyed image is left
  // open.
  EXPECT_NE(Centre(b1), Rgb(clBlue));
  Click(b1, 10, 10);
  Pump();
  EXPECT_EQ(deleted, 0);
  add->SetImageIndex(1);
  Pump();
  EXPECT_EQ(Centre(b0), Rgb(clBlue));

  // A hidden action hides its button and the ones after it close up.
  add->SetVisible(false);
  Pump();
  EXPECT_FALSE(b0->Visible());
  EXPECT_EQ(sep->Left(), 0);
  // With the first button gone, only the separator's 8 pixels come before this one.
  EXPECT_EQ(b1->Left(), 8);
}

TEST_F(ToolBarTest, FlatButtonsShowAnEdgeOnlyUnderTheMouseOrPressed) {
  TForm* f = ShownForm();
  TToolBar* bar = Bar(f);
  TToolButton* b = Button(bar, nullptr);
  TToolButton* sep = Button(bar, nullptr, tbsSeparator);
  Button(bar, nullptr);
  Pump();
  struct State {
    const char* Name;
    std::function<void()> Act;
    // The expected colours of the top and right edges: face on both means no edge, highlight then
    // shadow means raised, and shadow then highlight means sunken.
    uint32_t TopLeft, BottomRight;
  };
  // The rows run in order and each starts from the state the last one left. The mouse button
  // pressed in the third row is still held in the fourth and comes up only in the fifth, so rows
  // cannot be reordered or run alone.
  const State states[] = {
      {"at rest", [] {}, Sys(clBtnFace), Sys(clBtnFace)},
      {"under the mouse", [&] { MoveTo(b, 10, 10); }, Sys(clBtnHighlight), Sys(clBtnShadow)},
      {"pressed", [&] { backend_->MouseDown(0, At(b, 10, 10).X, At(b, 10, 10).Y); }, Sys(clBtnShadow),
       Sys(clBtnHighlight)},
      {"held but moved off", [&] { MoveTo(b, 10, 40); }, Sys(clBtnFace), Sys(clBtnFace)},
      {"released off it", [&] { backend_->MouseUp(0, At(b, 10, 40).X, At(b, 10, 40).Y); }, Sys(clBtnFace),
       Sys(clBtnFace)},
  };
  for (const State& s : states) {
    s.Act();
    Pump();
    // One sample lies on the top edge and the other on the right edge, both away from the corners
    // where edge colours meet.
    EXPECT_EQ(Pixel(bar, b->Left() + 3, b->Top()), s.TopLeft) << s.Name;
    EXPECT_EQ(Pixel(bar, b->Left() + b->Width() - 1, b->Top() + 10), s.BottomRight) << s.Name;
  }
  // The separator of a flat bar is an etched line in its middle.
  const int32_t mid = sep->Left() + sep->Width() / 2;
  // With a separator 8 wide at 23, the middle is 27, so the dark line is at x = 26 and the light
  // one at 27.
  EXPECT_EQ(Pixel(bar, mid - 1, 10), Sys(clBtnShadow));
  EXPECT_EQ(Pixel(bar, mid, 10), Sys(clBtnHighlight));
  bar->SetFlat(false);
  Pump();
  EXPECT_EQ(Pixel(bar, mid - 1, 10), Sys(clBtnFace)) << "a raised bar leaves the gap empty";
  EXPECT_EQ(Pixel(bar, b->Left() + b->Width() - 1, b->Top() + 10), Sys(cl3DDkShadow)) << "raised at rest";
}

// A caption is drawn in its button's font, at any size.
TEST_F(ToolBarTest, CaptionsAreDrawnInTheButtonsFont) {
  TForm* f = ShownForm();
  TToolBar* bar = Bar(f);
  // Without images, whatever differs from the button's face can be counted as text.
  bar->SetImages(nullptr);
  bar->SetShowCaptions(true);
  bar->SetButtonWidth(90);
  bar->SetButtonHeight(40);
  TToolButton* b = Button(bar, nullptr);
  b->SetCaption("HHHH");
  // The rows with ink inside the button.
  auto inkRows = [&] {
    // Takes one copy of the whole top-level window and looks points up in it. Each point goes from
    // bar to screen coordinates and then loses the window's origin, because the copy is indexed
    // from the window's corner.
    win::HWND top = win::GetAncestor(bar->Handle(), win::GA_ROOT);
    win::SurfacePixels px;
    EXPECT_TRUE(win::CopyWindowSurface(top, px));
    win::RECT wr;
    win::GetWindowRect(top, &wr);
    int32_t rows = 0;
    // The margins of 2 rows and 3 columns keep the button's edges out of the count; a button 40
    // high leaves 36 rows to scan.
    for (int32_t y = b->Top() + 2; y < b->Top() + b->Height() - 2; ++y) {
      for (int32_t x = b->Left() + 3; x < b->Left() + b->Width() - 3; ++x) {
        const TPoint p = bar->ClientToScreen({x, y});
        if (px.At(p.X - wr.Left, p.Y - wr.Top) != Sys(clBtnFace)) {
          ++rows;
          // One inked pixel settles the row, so a row counts once however much text crosses it.
          break;
        }
      }
    }
    return rows;
  };
  b->Font()->SetSize(8);
  Pump();
  const int32_t small = inkRows();
  b->Font()->SetSize(20);
  Pump();
  const int32_t large = inkRows();
  EXPECT_GT(small, 0);
  // Asks for more than one and a half times the rows, well below the 20 to 8 ratio of the sizes,
  // to allow for rounding in the glyphs: 8 small rows need at least 13 large ones.
  EXPECT_GT(large, small + small / 2);
}

TEST_F(ToolBarTest, CheckButtonsStayDownAndFollowCheckedActions) {
  TForm* f = ShownForm();
  TToolBar* bar = Bar(f);
  TToolButton* check = Button(bar, nullptr, tbsCheck);
  auto* list = new TActionList(f);
  int executed = 0;
  TAction* a = Action(list, "Visible", 0, &executed);
  TToolButton* bound = Button(bar, a, tbsCheck);
  Pump();
  Click(check, 10, 10);
  Pump();
  EXPECT_TRUE(check->Down());
  EXPECT_EQ(Pixel(bar, check->Left() + 3, 0), Sys(clBtnShadow)) << "down shows sunken";
  Click(check, 10, 10);
  Pump();
  EXPECT_FALSE(check->Down());
  a->SetChecked(true);
  // No pumping comes between, so the action must pass its checked state to the button at once.
  EXPECT_TRUE(bound->Down());
  a->SetChecked(false);
  EXPECT_FALSE(bound->Down());
  Click(bound, 10, 10);
  Pump();
  // Exactly one execution also shows that the two SetChecked calls above did not execute the
  // action.
  EXPECT_EQ(executed, 1);
}

TEST_F(ToolBarTest, FreedButtonsAndImagesLeaveTheBar) {
  TForm* f = ShownForm();
  TToolBar* bar = Bar(f);
  auto* a = Button(bar, nullptr);
  auto* b = Button(bar, nullptr);
  bar->SetButtonWidth(30);
  // The new width applies to both buttons, and the row is laid out again without waiting for the
  // message loop.
  EXPECT_EQ(b->Left(), 30);
  // A button freed leaves the others closed up; its bar forgets it.
  delete a;
  ASSERT_EQ(bar->ButtonCount(), 1);
  EXPECT_EQ(bar->Buttons(0), b);
  EXPECT_EQ(b->Left(), 0);
  // Freeing the image list leaves the bar without one.
  images_.reset();
  EXPECT_EQ(bar->Images(), nullptr);
  // Lets pending messages run with the list gone, so painting has to cope with a bar that has no
  // images.
  Pump();
}

// A page as a form description gives it: a flat bar whose buttons name
// their actions, a separator, a list whose drag events name the form's
// methods, and a tree view.
class TPagesForm : public TForm {
  DX_COMPONENT_CLASS(TPagesForm, TForm)
public:
  using TForm::TForm;
  // These pointers stay null until the description is read, which fills them by their published
  // names.
  TToolBar* tbGroups = nullptr;
  TListBox* lbGroups = nullptr;
  TTreeView* tvKeyTips = nullptr;
  TAction* aAddGroup = nullptr;
  int Added = 0, Over = 0, Ended = 0;
  void aAddGroupExecute(TObject*) { ++Added; }
  void lbGroupsDragOver(TObject*, TObject* source, int32_t, int32_t, TDragState, bool& accept) {
    ++Over;
    // Accepts only what is dragged from this same list box.
    accept = source == lbGroups;
  }
  void lbGroupsEndDrag(TObject*, TObject*, int32_t, int32_t) { ++Ended; }
};

TEST_F(ToolBarTest, APageReadFromADescriptionBindsButtonsActionsAndDragEvents) {
  // The first button names aAddGroup, which is declared only near the end, so the link can be
  // completed only after the action has been read. The tool buttons have no fields in the form
  // class and are reached through the bar.
  const std::string description = R"(object PagesForm: TPagesForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  ClientHeight = 200
  ClientWidth = 300
  object tbGroups: TToolBar
    Left = 0
    Top = 0
    Width = 300
    Height = 24
    Flat = True
    object ToolButton1: TToolButton
      Left = 0
      Top = 0
      Action = aAddGroup
    end
    object ToolButton2: TToolButton
      Left = 23
      Top = 0
      Width = 8
      Style = tbsSeparator
    end
    object ToolButton3: TToolButton
      Left = 31
      Top = 0
      Caption = 'Up'
    end
  end
  object lbGroups: TListBox
    Left = 0
    Top = 30
    Width = 150
    Height = 150
    DragMode = dmAutomatic
    ItemHeight = 16
    ScrollWidth = 400
    Items.Strings = (
      'one'
      'two')
    OnDragOver = lbGroupsDragOver
    OnEndDrag = lbGroupsEndDrag
  end
  object tvKeyTips: TTreeView
    Left = 160
    Top = 30
    Width = 130
    Height = 150
    Indent = 12
    ShowRoot = False
  end
  object alGroupCustomize: TActionList
    object aAddGroup: TAction
      Category = 'Groups'
      Caption = 'Add Group'
      Hint = 'Add Group (Ins)'
      ImageIndex = 0
      OnExecute = aAddGroupExecute
    end
  end
end
)";
  // The action classes, the published members and the description must all be registered before
  // MakeForm, which looks them up by name.
  RegisterActionClasses();
  Published<TPagesForm>()
      .Field("tbGroups", &TPagesForm::tbGroups)
      .Field("lbGroups", &TPagesForm::lbGroups)
      .Field("tvKeyTips", &TPagesForm::tvKeyTips)
      .Field("aAddGroup", &TPagesForm::aAddGroup)
      .Method("aAddGroupExecute", &TPagesForm::aAddGroupExecute)
      .Method("lbGroupsDragOver", &TPagesForm::lbGroupsDragOver)
      .Method("lbGroupsEndDrag", &TPagesForm::lbGroupsEndDrag);
  RegisterFormResource("TPagesForm", description);
  std::unique_ptr<TPagesForm> f(::MakeForm<TPagesForm>(nullptr));
  UnregisterFormResource("TPagesForm");
  ASSERT_NE(f->tbGroups, nullptr);
  f->SetBounds(100, 100, 300, 200);
  f->Show();
  Pump();

  TToolBar* bar = f->tbGroups;
  ASSERT_EQ(bar->ButtonCount(), 3);
  EXPECT_TRUE(bar->Flat());
  EXPECT_EQ(bar->Buttons(0)->Action(), f->aAddGroup);
  // The description gives this button no caption or image of its own; both come from the action.
  EXPECT_EQ(bar->Buttons(0)->Caption(), "Add Group");
  EXPECT_EQ(bar->Buttons(0)->ImageIndex(), 0);
  EXPECT_EQ(bar->Buttons(1)->Style(), tbsSeparator);
  EXPECT_EQ(bar->Buttons(2)->Left(), 31);
  Click(bar->Buttons(0), 5, 5);
  Pump();
  EXPECT_EQ(f->Added, 1);

  EXPECT_EQ(f->tvKeyTips->Indent(), 12);
  EXPECT_FALSE(f->tvKeyTips->ShowRoot());

  TListBox* lb = f->lbGroups;
  EXPECT_EQ(lb->ScrollWidth(), 400);
  // The scroll width of 400 exceeds the box's width of 150, so a horizontal bar has to appear.
  EXPECT_FALSE(lb->HorzScrollBar().Bounds.IsEmpty());
  // Rows are 16 high, so y = 8 is the middle of the first row and y = 24 the middle of the second.
  // The press and the move between them, with the button held, start the automatic drag.
  TPoint p = At(lb, 20, 8);
  backend_->MouseMove(p.X, p.Y);
  backend_->MouseDown(0, p.X, p.Y);
  Pump();
  MoveTo(lb, 20, 24);
  Pump();
  // How many drag-over events one move produces is left open, so at least one is enough.
  EXPECT_GE(f->Over, 1);
  EXPECT_TRUE(win::GetCursor() == Screen->Cursors(crDrag));
  p = At(lb, 20, 24);
  backend_->MouseUp(0, p.X, p.Y);
  Pump();
  EXPECT_EQ(f->Ended, 1);
  // Called while the object is still a complete TPagesForm, before reset starts running
  // destructors.
  f->BeforeDestruction();
  f.reset();
}

}  // namespace
}  // namespace toolbartest

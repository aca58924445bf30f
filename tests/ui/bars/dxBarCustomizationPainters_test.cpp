// The Customize dialog's list painters: a table over the four looks and the
// kinds of command rows, read back from the pixels they draw; the XP look
// through the fake visual-styles provider. Expected colours come from the
// system colours and the Office 2003 colour set, resolved here.
#include "ui/bars/customization/dxBarCustomizationPainters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "tests/ui/bars/bar_doubles.h"
#include "tests/ui/lookandfeel/fake_theme_provider.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"
#include "ui/lookandfeel/dxUxTheme.h"

namespace {

using namespace bartest;

uint32_t Rgb(TColor c) { return uint32_t(ColorToRGB(c)) & 0x00FFFFFFu; }

// A container item that can be told whether it asks for parentheses.
class TTestContainerItem : public TCustomdxBarContainerItem {
  DX_COMPONENT_CLASS(TTestContainerItem, TCustomdxBarContainerItem)
public:
  using TCustomdxBarContainerItem::TCustomdxBarContainerItem;
  bool Parentheses = true;
  bool ShowsCaptionInParentheses() const override { return Parentheses; }
};

enum Kind { kPlain, kDropDown, kSubItem, kContainer, kEdit, kCombo };
const char* const kKindNames[] = {"plain button", "drop-down button", "sub-item", "container in parentheses",
                                  "edit", "combo"};

struct Look {
  const char* Name;
  TdxBarCustomizationFormPainterClass Painter;
};

class CustomizationPaintersTest : public BarFormTest {
protected:
  void SetUp() override {
    BarFormTest::SetUp();
    manager_ = new TdxBarManager(form_.get());
    dxThemeManagerUnitStop();
    dxBindThemeProvider(&fake_);
    dxThemeManagerUnitStart();
  }
  void TearDown() override {
    dxThemeManagerUnitStop();
    dxBindThemeProvider(nullptr);
    dxThemeManagerUnitStart();
    BarFormTest::TearDown();
  }

  TdxBarItem* Make(Kind k) {
    TdxBarItem* item = nullptr;
    switch (k) {
      case kPlain: item = new TdxBarButton(form_.get()); break;
      case kDropDown: {
        auto* b = new TdxBarButton(form_.get());
        b->SetButtonStyle(bsDropDown);
        item = b;
        break;
      }
      case kSubItem: item = new TdxBarSubItem(form_.get()); break;
      case kContainer: item = new TTestContainerItem(form_.get()); break;
      case kEdit: item = new TdxBarEdit(form_.get()); break;
      case kCombo: item = new TdxBarCombo(form_.get()); break;
    }
    item->SetCaption("Cmd");
    return item;
  }

  // The row drawn by the operation the item's kind uses, on a canvas filled
  // with a colour no painter uses.
  std::unique_ptr<TBitmap> Row(TdxBarCustomizationFormPainterClass p, TdxBarItem* item, Kind k, bool selected) {
    auto b = std::make_unique<TBitmap>(kWidth, p->RowHeight());
    b->SetPixelFormat(pf24bit);
    b->Canvas()->Brush()->SetColor(kPaper);
    b->Canvas()->FillRect(TRect(0, 0, kWidth, p->RowHeight()));
    const TRect row(0, 0, kWidth, p->RowHeight());
    if (k == kEdit || k == kCombo) p->PaintEditCommand(b->Canvas(), row, k == kCombo, selected, item);
    else p->PaintButtonCommand(b->Canvas(), row, selected, "Cmd", item);
    return b;
  }
  static uint32_t At(TBitmap* b, int x, int y) { return Rgb(b->Canvas()->Pixels(x, y)); }

  static constexpr int kWidth = 200;
  static constexpr TColor kPaper = TColor(0x00123456);
  TdxBarManager* manager_ = nullptr;
  FakeThemeProvider fake_;
};

const Look kLooks[] = {
    {"Standard", dxBarCustomizationFormStandardPainter()},
    {"Flat", dxBarCustomizationFormFlatPainter()},
    {"Office11", dxBarCustomizationFormOffice11Painter()},
    {"XP", dxBarCustomizationFormXPPainter()},
};

TEST_F(CustomizationPaintersTest, RowsOverEveryLookKindAndState) {
  for (const Look& look : kLooks) {
    const TdxBarCustomizationFormPainterClass p = look.Painter;
    const bool xp = p == dxBarCustomizationFormXPPainter();
    EXPECT_EQ(p->RowHeight(), 22) << look.Name;
    EXPECT_EQ(p->DropDownButtonWidth(), xp ? 13 : 12) << look.Name;
    int plainLast[2] = {0, 0};  // the caption's last inked column of the plain button
    for (Kind k : {kPlain, kDropDown, kSubItem, kContainer, kEdit, kCombo}) {
      for (bool selected : {false, true}) {
        SCOPED_TRACE(std::string(look.Name) + ", " + kKindNames[k] + (selected ? ", selected" : ""));
        TdxBarItem* item = Make(k);
        fake_.Backgrounds.clear();
        auto row = Row(p, item, k, selected);
        // Every pixel of the row is painted.
        for (int x = 0; x < kWidth; x += 7) EXPECT_NE(At(row.get(), x, 11), Rgb(kPaper)) << "x " << x;
        const uint32_t text = Rgb(p->TextColor(selected));
        const uint32_t back = Rgb(p->BackgroundColor(selected, item));
        if (k != kEdit && k != kCombo) {
          // The arrow: a triangle whose left column runs from Y to Y + 6 at
          // X = right - 9, Y = (22 - 7) / 2, in the caption's colour.
          const bool arrow = k == kDropDown || k == kSubItem;
          const int x = kWidth - 9, y = (22 - 7) / 2;
          if (arrow) {
            EXPECT_EQ(At(row.get(), x, y + 3), Rgb(row->Canvas()->Font()->Color()));
            EXPECT_EQ(At(row.get(), x + 1, y + 3), text);
          } else {
            EXPECT_EQ(At(row.get(), x + 1, y + 3), back) << "no arrow";
          }
          // The caption, in parentheses for the container: its ink reaches
          // further right than the plain button's "Cmd".
          int last = 0;
          for (int cx = 27; cx < 150; ++cx)
            for (int cy = 3; cy < 19; ++cy)
              if (At(row.get(), cx, cy) != back) last = cx;
          if (k == kPlain) plainLast[selected] = last;
          else if (k == kContainer) EXPECT_GT(last, plainLast[selected] + 3) << "the parentheses";
          else EXPECT_EQ(last, plainLast[selected]);
        } else if (xp) {
          // The combo's button is the themed drop-down button, 13 pixels wide.
          int buttons = 0;
          for (const auto& d : fake_.Backgrounds)
            if (d.ClassList == u"ComboBox" && d.Part == 1 && d.State == 1) {
              ++buttons;
              EXPECT_EQ(d.Rect.Width(), 13);
            }
          EXPECT_EQ(buttons, k == kCombo ? 1 : 0);
        } else {
          // The drop-down button's arrow, clBtnText, sits in the last 12 pixels.
          bool arrow = false;
          for (int ax = kWidth - 14; ax < kWidth; ++ax)
            for (int ay = 3; ay < 19; ++ay) arrow = arrow || At(row.get(), ax, ay) == Rgb(clBtnText);
          EXPECT_EQ(arrow, k == kCombo);
        }
      }
    }
  }
}

TEST_F(CustomizationPaintersTest, Office2003StripIsAGradientOnlyWhenNotSelected) {
  const TdxBarCustomizationFormPainterClass p = dxBarCustomizationFormOffice11Painter();
  TdxBarItem* item = Make(kPlain);
  auto plain = Row(p, item, kPlain, false);
  // The gradient runs from the start colour in the first column to the end
  // colour in the last column of a square strip, the row height wide.
  EXPECT_EQ(At(plain.get(), 0, 11), Rgb(Office11GradientStartColor));
  EXPECT_EQ(At(plain.get(), 21, 11), Rgb(Office11GradientEndColor));
  EXPECT_EQ(At(plain.get(), 22, 11), Rgb(Office11MenuColor));
  auto selected = Row(p, item, kPlain, true);
  EXPECT_EQ(At(selected.get(), 5, 11), Rgb(Office11SelectedColor)) << "no gradient";
  EXPECT_EQ(At(selected.get(), 21, 11), Rgb(Office11SelectedColor));
  EXPECT_EQ(At(selected.get(), 0, 11), Rgb(Office11SelectedFrameColor)) << "the frame";
  EXPECT_EQ(At(selected.get(), 100, 0), Rgb(Office11SelectedFrameColor));
  EXPECT_EQ(At(selected.get(), 100, 21), Rgb(Office11SelectedFrameColor));
}

TEST_F(CustomizationPaintersTest, FlatStripAlwaysHasTheFlatSelectionColour) {
  const TdxBarCustomizationFormPainterClass p = dxBarCustomizationFormFlatPainter();
  TdxBarItem* item = Make(kPlain);
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    auto row = Row(p, item, kPlain, selected);
    EXPECT_EQ(At(row.get(), 10, 11), Rgb(manager_->FlatHotColor()));
    EXPECT_EQ(At(row.get(), 100, 11), Rgb(selected ? manager_->FlatHotColor() : clWindow));
  }
}

TEST_F(CustomizationPaintersTest, TheFocusFrameLeavesTheXPIconColumnOfAGlyphItem) {
  struct Case {
    const char* Name;
    TdxBarCustomizationFormPainterClass Painter;
    bool Glyph;
    int FirstColumn;  // the focus rectangle's left edge, -1 for none
  };
  const Case cases[] = {
      {"XP, with a glyph: right of the icon column", dxBarCustomizationFormXPPainter(), true, 23},
      {"XP, without a glyph: the whole row", dxBarCustomizationFormXPPainter(), false, 0},
      {"Standard: two pixels in", dxBarCustomizationFormStandardPainter(), true, 2},
      {"Flat: none", dxBarCustomizationFormFlatPainter(), true, -1},
      {"Office11: none", dxBarCustomizationFormOffice11Painter(), true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TdxBarItem* item = Make(kPlain);
    if (c.Glyph) {
      TBitmap g(16, 16);
      g.Canvas()->Brush()->SetColor(clRed);
      g.Canvas()->FillRect(TRect(0, 0, 16, 16));
      item->SetGlyph(&g);
    }
    TBitmap b(kWidth, 22);
    b.SetPixelFormat(pf24bit);
    b.Canvas()->Brush()->SetColor(kPaper);
    b.Canvas()->FillRect(TRect(0, 0, kWidth, 22));
    c.Painter->PaintFocusFrame(b.Canvas(), TRect(0, 0, kWidth, 22), item);
    int first = -1;
    for (int x = 0; x < kWidth && first < 0; ++x)
      for (int y = 0; y < 22; ++y)
        if (At(&b, x, y) != Rgb(kPaper)) {
          first = x;
          break;
        }
    EXPECT_EQ(first, c.FirstColumn);
  }
}

TEST_F(CustomizationPaintersTest, TheCheckBoxShowsItsStates) {
  const TdxBarCustomizationFormPainterClass p = dxBarCustomizationFormStandardPainter();
  auto box = [&](bool enabled, bool checked) {
    auto b = std::make_unique<TBitmap>(16, 16);
    b->SetPixelFormat(pf24bit);
    p->PaintCheckBox(b->Canvas(), TRect(0, 0, 16, 16), enabled, checked);
    int ink = 0;
    for (int y = 4; y < 12; ++y)
      for (int x = 4; x < 12; ++x) ink += At(b.get(), x, y) == Rgb(clWindowText) ? 1 : 0;
    return ink;
  };
  EXPECT_EQ(box(true, false), 0);
  EXPECT_GT(box(true, true), 5) << "the check mark";
  EXPECT_EQ(box(false, true), 0) << "an inactive check is not drawn in the text colour";
}

// The edit part of an edit row holds the item's text on the window colour,
// in the unselected text colour, in every look.
TEST_F(CustomizationPaintersTest, TheEditPartShowsTheItemsText) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.Name);
    const TdxBarCustomizationFormPainterClass p = look.Painter;
    auto* edit = static_cast<TdxBarEdit*>(Make(kEdit));
    auto ink = [&](bool selected) {
      auto row = Row(p, edit, kEdit, selected);
      // The edit part starts after the caption box; its text 2 pixels in.
      int inked = 0, window = 0;
      for (int x = 70; x < 150; ++x)
        for (int y = 4; y < 18; ++y) {
          const uint32_t c = At(row.get(), x, y);
          if (c == Rgb(clWindow)) ++window;
          else ++inked;
        }
      return std::make_pair(inked, window);
    };
    const auto empty = ink(false);
    EXPECT_EQ(empty.first, 0) << "no text: the window colour only";
    edit->SetText("typed text here");
    for (bool selected : {false, true}) {
      const auto typed = ink(selected);
      EXPECT_GT(typed.first, 20) << "the text";
      EXPECT_GT(typed.second, 200) << "on the window colour";
    }
  }
}

// A glyph sits in the middle of the icon column in its own colours, the
// column's colour around it.
TEST_F(CustomizationPaintersTest, TheGlyphIsCentredInTheIconColumn) {
  for (const Look& look : kLooks) {
    for (bool selected : {false, true}) {
      SCOPED_TRACE(std::string(look.Name) + (selected ? ", selected" : ""));
      TdxBarItem* item = Make(kPlain);
      // A red 8 x 8 square on the transparent (bottom-left) colour.
      TBitmap g(16, 16);
      g.SetPixelFormat(pf24bit);
      g.Canvas()->Brush()->SetColor(clLime);
      g.Canvas()->FillRect(TRect(0, 0, 16, 16));
      g.Canvas()->Brush()->SetColor(clRed);
      g.Canvas()->FillRect(TRect(4, 4, 12, 12));
      item->SetGlyph(&g);
      auto row = Row(look.Painter, item, kPlain, selected);
      // The 22-pixel column centres the 16-pixel glyph at (3, 3).
      EXPECT_EQ(At(row.get(), 3 + 4, 3 + 4), Rgb(clRed));
      EXPECT_EQ(At(row.get(), 3 + 11, 3 + 11), Rgb(clRed));
      EXPECT_NE(At(row.get(), 3 + 1, 3 + 1), Rgb(clLime)) << "the glyph's background is transparent";
      EXPECT_NE(At(row.get(), 3 + 12, 3 + 8), Rgb(clRed));
    }
  }
}

// The XP look's themed parts, read from the provider's record: where each
// goes in a 200 x 22 row.
TEST_F(CustomizationPaintersTest, XPDrawsItsThemedParts) {
  const TdxBarCustomizationFormPainterClass p = dxBarCustomizationFormXPPainter();
  TBitmap measure(1, 1);
  const int32_t w = measure.Canvas()->TextWidth("Cmd");
  // The edit part: after the caption box (text + 7) and the 1-pixel frame.
  const int32_t edit = w + 7 + 1;
  struct Case {
    const char* Name;
    Kind K;
    bool Selected, Glyph;
    std::vector<std::pair<std::u16string, TRect>> Expected;  // part 1 of each class
  };
  const Case cases[] = {
      {"a selected button with a glyph: the hot button behind it", kPlain, true, true,
       {{u"ToolBar", TRect(0, 0, 22, 22)}}},
      {"not selected: no themed part", kPlain, false, true, {}},
      {"selected without a glyph: no glyph, no part", kPlain, true, false, {}},
      {"a drop-down button's arrow part", kDropDown, false, false, {{u"ToolBar", TRect(187, 0, 200, 22)}}},
      {"an edit's border", kEdit, false, false, {{u"Edit", TRect(edit, 1, 199, 21)}}},
      {"a combo: the drop-down button, then the edit's border", kCombo, true, false,
       {{u"ComboBox", TRect(186, 1, 199, 21)}, {u"Edit", TRect(edit, 1, 186, 21)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TdxBarItem* item = Make(c.K);
    if (c.Glyph) {
      TBitmap g(16, 16);
      g.Canvas()->Brush()->SetColor(clRed);
      g.Canvas()->FillRect(TRect(0, 0, 16, 16));
      item->SetGlyph(&g);
    }
    fake_.Backgrounds.clear();
    Row(p, item, c.K, c.Selected);
    std::vector<std::pair<std::u16string, TRect>> drawn;
    for (const auto& d : fake_.Backgrounds) {
      const int32_t state = d.ClassList == u"ToolBar" ? 2 : 1;
      EXPECT_EQ(d.Part, 1);
      EXPECT_EQ(d.State, state);
      drawn.emplace_back(d.ClassList, d.Rect);
    }
    EXPECT_EQ(drawn, c.Expected);
  }
}

TEST_F(CustomizationPaintersTest, ThePainterClassFollowsTheManagersLook) {
  struct Case {
    TdxBarManagerStyle Style;
    TdxBarCustomizationFormPainterClass Expected;
  };
  const Case cases[] = {
      {bmsStandard, dxBarCustomizationFormStandardPainter()},
      {bmsEnhanced, dxBarCustomizationFormStandardPainter()},
      {bmsFlat, dxBarCustomizationFormFlatPainter()},
      {bmsOffice11, dxBarCustomizationFormOffice11Painter()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Style));
    manager_->SetStyle(c.Style);
    EXPECT_EQ(CustomizationPainterClassFor(manager_), c.Expected);
  }
  EXPECT_EQ(CustomizationPainterClassFor(nullptr), dxBarCustomizationFormStandardPainter());
}

}  // namespace

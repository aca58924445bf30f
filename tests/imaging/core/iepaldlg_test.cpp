// The palette grid driven through its own modal loop: input is injected when
// the dialog becomes the active form and waits in the queue until the loop
// reads it.
#include "imaging/core/iepaldlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/vcl/stdctrls.h"
#include "tests/platform/vcl/controls_test.h"

namespace {

using vcltest::Rgb;

class PaletteDialog : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterStdCtrlsClasses();
  }
  void TearDown() override {
    if (Screen) Screen->OnActiveFormChange = nullptr;
    VclTest::TearDown();
  }
  // Runs `script` once, when `dlg` is first the active form.
  void WhenShown(TVovidErPaletteDialog& dlg, std::function<void()> script) {
    Screen->OnActiveFormChange = [&dlg, script, done = false](TObject*) mutable {
      if (done || Screen->ActiveForm() != &dlg) return;
      done = true;
      script();
    };
  }
  // The loop reads each move before the next input: pointer moves waiting
  // together are merged into the last one, as the window system does.
  void MoveIn(TVovidErPaletteDialog& dlg, int x, int y) {
    MoveTo(&dlg, x, y);
    Pump();
  }
  void ClickIn(TVovidErPaletteDialog& dlg, int x, int y) { Click(&dlg, x, y); }

  // Entry i: blue i, green 255 - i, red (7 * i) mod 256.
  static std::vector<TRGB> Ramp(int n) {
    std::vector<TRGB> p(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) p[size_t(i)] = TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(7 * i % 256)};
    return p;
  }
  static TColor ColorOf(const TRGB& e) { return TColor(uint32_t(e.r) | uint32_t(e.g) << 8 | uint32_t(e.b) << 16); }
};

TEST_F(PaletteDialog, IsBuiltAsTheGridExpects) {
  TVovidErPaletteDialog dlg(nullptr);
  EXPECT_EQ(dlg.Caption(), "Palette");
  EXPECT_EQ(dlg.Width(), 520);
  EXPECT_EQ(dlg.Height(), 199);
  EXPECT_EQ(dlg.Position(), poScreenCenter);
  EXPECT_EQ(dlg.BorderStyle(), bsDialog);
  EXPECT_EQ(dlg.BorderIcons(), TBorderIcons({biSystemMenu}));
  TButton* cancel = dlg.CancelButton();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->Caption(), "&Cancel");
  EXPECT_EQ(cancel->Left(), 4);
  EXPECT_EQ(cancel->Top(), 136);
  EXPECT_TRUE(cancel->Cancel());
  EXPECT_EQ(cancel->ModalResult(), mrCancel);
  EXPECT_EQ(dlg.HoveredIndex(), -1);
  // 256 colours fill 8 rows; the button starts below the last one.
  EXPECT_EQ(TVovidErPaletteDialog::CellRect(255).Bottom, 128);
  EXPECT_GT(cancel->Top(), TVovidErPaletteDialog::CellRect(255).Bottom);
  EXPECT_EQ(TVovidErPaletteDialog::CellRect(224).Top, 16 * 7 + 1);
  // Cells and the button fit inside the client area.
  EXPECT_LE(TVovidErPaletteDialog::CellRect(31).Right, dlg.ClientWidth());
  EXPECT_LE(cancel->Top() + cancel->Height(), dlg.ClientHeight());
}

TEST_F(PaletteDialog, HoverFollowsTheFormulaAndAClickPicksTheHoveredColour) {
  struct Row {
    const char* name;
    std::vector<TPoint> moves;  // pointer positions, client coordinates
    TPoint click;
    int32_t expected;
  };
  const Row rows[] = {
      {"(17, 1) is cell 1", {{17, 1}}, {17, 1}, 1},
      {"(1, 17) is cell 32", {{1, 17}}, {1, 17}, 32},
      {"the gap right of cell 0 is still cell 0 by the formula", {{16, 5}}, {16, 5}, 0},
      {"the gap below row 0 is still row 0", {{40, 16}}, {40, 16}, 2},
      {"last cell of 256", {{16 * 31 + 8, 16 * 7 + 8}}, {16 * 31 + 8, 16 * 7 + 8}, 255},
      {"a click off the grid takes the last hovered cell", {{50, 40}}, {300, 170}, 3 + 64},
      {"outside the palette keeps the earlier cell", {{20, 3}, {300, 16 * 9 + 2}}, {300, 16 * 9 + 2}, 1},
  };
  const std::vector<TRGB> pal = Ramp(256);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TVovidErPaletteDialog dlg(nullptr);
    dlg.SetPalette(pal.data(), 256);
    WhenShown(dlg, [&] {
      for (TPoint p : r.moves) MoveIn(dlg, p.X, p.Y);
      ClickIn(dlg, r.click.X, r.click.Y);
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.HoveredIndex(), r.expected);
    EXPECT_EQ(dlg.Color(), ColorOf(pal[size_t(r.expected)]));
  }
}

TEST_F(PaletteDialog, PaintsEachCellWithItsColourAndOutlinesTheHoveredOneInBlack) {
  const std::vector<TRGB> pal = Ramp(40);
  TVovidErPaletteDialog dlg(nullptr);
  dlg.SetPalette(pal.data(), int32_t(pal.size()));
  uint32_t inside1 = 0, border1 = 0, border0 = 0, inside33 = 0, beyond = 0, background = 0;
  int32_t hovered = -1;
  WhenShown(dlg, [&] {
    MoveIn(dlg, 20, 5);  // cell 1, repainted by the time the move is handled
    Pump();
    const TRect c1 = TVovidErPaletteDialog::CellRect(1), c0 = TVovidErPaletteDialog::CellRect(0),
                c33 = TVovidErPaletteDialog::CellRect(33), c45 = TVovidErPaletteDialog::CellRect(45);
    inside1 = Pixel(&dlg, c1.Left + 7, c1.Top + 7);
    border1 = Pixel(&dlg, c1.Left, c1.Top);
    border0 = Pixel(&dlg, c0.Right - 1, c0.Bottom - 1);
    inside33 = Pixel(&dlg, c33.Left + 3, c33.Top + 3);
    beyond = Pixel(&dlg, c45.Left + 7, c45.Top + 7);
    background = Pixel(&dlg, 16, 8);  // the gap between cells 0 and 1
    hovered = dlg.HoveredIndex();
    dlg.SetModalResult(mrCancel);
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(hovered, 1);
  EXPECT_EQ(inside1, Rgb(ColorOf(pal[1])));
  EXPECT_EQ(border1, 0x000000u);
  EXPECT_EQ(border0, 0xFFFFFFu);
  EXPECT_EQ(inside33, Rgb(ColorOf(pal[33])));
  EXPECT_EQ(beyond, background);  // only 40 cells are drawn
}

TEST_F(PaletteDialog, EscapeAndCancelAnswerFalse) {
  const std::vector<TRGB> pal = Ramp(16);
  for (const char* how : {"escape", "button"}) {
    SCOPED_TRACE(how);
    TVovidErPaletteDialog dlg(nullptr);
    dlg.SetPalette(pal.data(), 16);
    WhenShown(dlg, [&] {
      MoveIn(dlg, 20, 5);
      if (std::string(how) == "escape") {
        backend_->Key(win::VK_ESCAPE);
      } else {
        TButton* b = dlg.CancelButton();
        ClickIn(dlg, b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
      }
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.ModalResult(), mrCancel);
  }
}

TEST_F(PaletteDialog, AClickBeforeAnyHoverLeavesItOpen) {
  const std::vector<TRGB> pal = Ramp(16);
  TVovidErPaletteDialog dlg(nullptr);
  dlg.SetPalette(pal.data(), 16);
  // Below the grid (nothing hovered there), then Escape: only Escape may close it.
  WhenShown(dlg, [&] {
    ClickIn(dlg, 300, 100);
    backend_->Key(win::VK_ESCAPE);
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.HoveredIndex(), -1);
}

TEST_F(PaletteDialog, AnEmptyPaletteHoversNothingAndCannotBePicked) {
  for (int count : {0, -5}) {
    SCOPED_TRACE(count);
    const std::vector<TRGB> pal = Ramp(4);
    TVovidErPaletteDialog dlg(nullptr);
    dlg.SetPalette(pal.data(), count);
    WhenShown(dlg, [&] {
      MoveIn(dlg, 5, 5);
      ClickIn(dlg, 5, 5);
      backend_->Key(win::VK_ESCAPE);
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.HoveredIndex(), -1);
  }
}

}  // namespace

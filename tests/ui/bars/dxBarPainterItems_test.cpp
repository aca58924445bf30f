// The base painter's menu entries, rotated captions and item metrics, drawn
// headless into test bar windows: positions from the layout rules and the
// test font's metrics, pixels against the system colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/vcl/graphics.h"
#include "tests/ui/bars/static_control_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace bartest;

namespace {

// The base painter, recording the captions and glyph rectangles of entries.
class TEntryRecordingPainter : public TdxBarPainter {
public:
  TEntryRecordingPainter() : TdxBarPainter(nullptr) {}
  struct TCaption {
    std::string Text;
    TRect Rect;
    uint32_t Flags;
    int32_t Alignment;
    bool Bold;
  };
  // The overrides below only record their arguments and call no base drawing, so a test sees which
  // steps the base painter chooses and in what order, without any pixels.
  void ItemBeforePaint(TdxBarItemControlDrawParams*) override { Order.push_back("before"); }
  void ItemDrawGlyph(TdxBarItemControlDrawParams*, const TRect& R) override {
    Order.push_back("glyph");
    GlyphRect = R;
  }
  // Weight is not among the arguments, so it is read from the canvas font at the moment of the
  // call. Canvas is dereferenced unchecked and must be set before any entry is drawn.
  void ItemDrawCaption(TdxBarItemControl*, win::HDC, const std::string& ACaption, TRect R, uint32_t AFlags, bool,
                       bool, bool, bool, int32_t AAlignment, bool) override {
    Order.push_back("caption");
    Captions.push_back({ACaption, R, AFlags, AAlignment, Canvas->Font()->Style().Contains(fsBold)});
  }
  TcxCanvas* Canvas = nullptr;
  std::vector<std::string> Order;
  TRect GlyphRect;
  std::vector<TCaption> Captions;
};

// Gives each test a menu window with a fixed font and an off-screen canvas using the same font, so
// that widths and heights measured on the canvas can be compared with the menu's own metrics.
class PainterItemsTest : public ItemControlFormTest {
protected:
  void SetUp() override {
    ItemControlFormTest::SetUp();
    menu_ = new TSeparatorMenu(manager_);
    menu_->SetParent(form_.get());
    menu_->SetBounds(0, 100, 300, 150);
    menu_->Font()->SetName("DejaVu Sans");
    menu_->Font()->SetSize(9);
    menu_->HandleNeeded();
    menu_->SetPainter(&painter_);
    surface_.SetSize(300, 120);
    // The wrapper draws on the bitmap's canvas, so surface_ has to outlive it; declaring canvas_
    // after surface_ ensures that, since members are destroyed in reverse order.
    canvas_ = std::make_unique<TcxCanvas>(surface_.Canvas());
    surface_.Canvas()->Font()->Assign(menu_->Font());
    painter_.Canvas = canvas_.get();
  }
  int32_t Width(const std::string& AText) { return canvas_->MeasureTextWidth(AText); }

  TEntryRecordingPainter painter_;
  TSeparatorMenu* menu_ = nullptr;  // owned by the manager
  TBitmap surface_;
  std::unique_ptr<TcxCanvas> canvas_;
};

// ---------------------------------------------------------------- metrics

TEST_F(PainterItemsTest, ItemMetricsComeFromTheParentWindow) {
  EXPECT_EQ(painter_.SeparatorBarMetric(menu_), menu_->GetRowHeight());
  EXPECT_EQ(painter_.InPlaceSubItemMetric(menu_), menu_->GetDefaultItemHeight());
  // Together with the line above, this ties the default item height to the font: a text height of
  // 14 gives an item height of 20.
  EXPECT_EQ(painter_.InPlaceSubItemMetric(menu_), canvas_->MeasureTextHeight("Wg") + 6);
  EXPECT_EQ(painter_.SeparatorBarMetric(nullptr), 0);
  EXPECT_EQ(painter_.InPlaceSubItemMetric(nullptr), 0);
}

// ---------------------------------------------------------------- menu entries

TEST_F(PainterItemsTest, AMenuEntryIsDrawnThroughTheEntryRoutine) {
  auto* item = NewItem<TdxBarButton>();
  auto* control = NewControl<TdxBarItemControl>(menu_, item);
  TdxBarButtonLikeControlDrawParams params(control);
  params.PaintType = ptMenu;
  params.Canvas = canvas_.get();
  params.Caption = "Open";
  params.ShortCut = "Ctrl+O";
  params.IsButton = true;
  params.Enabled = true;
  const TRect entry(0, 0, 200, 22);
  const int32_t column = menu_->GetRowHeight(), itemHeight = menu_->GetDefaultItemHeight();
  // The glyph column is as wide as a menu row is high. The caption starts 3 pixels after it and
  // may run to the entry's right edge.
  const TRect text(column + 3, 0, 200, 22);

  struct Case {
    bool showShortCuts;
    std::vector<std::string> captions;
  } cases[] = {{false, {"Open"}}, {true, {"Open", "Ctrl+O"}}};
  for (const Case& c : cases) {
    links_->ItemOptions()->SetAssignedValues(ItemOptionBit(ioShowShortCuts));
    links_->ItemOptions()->SetShowShortCuts(c.showShortCuts);
    // The recorder accumulates over calls. Without clearing, the second case would find three
    // captions instead of two.
    painter_.Order.clear();
    painter_.Captions.clear();
    painter_.ButtonDrawContent(&params, entry);
    EXPECT_EQ(painter_.Order.front(), "before");
    EXPECT_EQ(painter_.Order[1], "glyph");
    EXPECT_EQ(painter_.GlyphRect, TRect(0, 0, column, 22));
    // An assertion that stops the test, because the lines after it index into Captions.
    ASSERT_EQ(painter_.Captions.size(), c.captions.size());
    EXPECT_EQ(painter_.Captions[0].Text, "Open");
    EXPECT_EQ(painter_.Captions[0].Rect, text);
    EXPECT_EQ(painter_.Captions[0].Alignment, 0);
    EXPECT_TRUE(painter_.Captions[0].Flags & win::DT_SINGLELINE);
    EXPECT_FALSE(painter_.Captions[0].Bold);
    if (c.showShortCuts) {
      EXPECT_EQ(painter_.Captions[1].Text, "Ctrl+O");
      // The shortcut's rectangle starts where the caption's does, so the two overlap and only
      // alignment 2, the far end, keeps the texts apart. With an item height of 20 its right edge
      // is 200 - 20 - 5 = 175.
      EXPECT_EQ(painter_.Captions[1].Rect, TRect(text.Left, 0, 200 - itemHeight - 5, 22));
      EXPECT_EQ(painter_.Captions[1].Alignment, 2);
    }
  }
}

// The expected layout is computed from the text height and the description is wrapped here by
// measuring, so the test does not depend on particular font metrics.
TEST_F(PainterItemsTest, ALargeEntryShowsTwoDescriptionLinesUnderItsBoldCaption) {
  links_->ItemOptions()->SetAssignedValues(ItemOptionBit(ioShowDescriptions) | ItemOptionBit(ioSize));
  links_->ItemOptions()->SetShowDescriptions(true);
  links_->ItemOptions()->SetSize(misLarge);
  auto* control = NewControl<TdxBarItemControl>(menu_, NewItem<TdxBarButton>());
  TdxBarButtonLikeControlDrawParams params(control);
  params.PaintType = ptMenu;
  params.Canvas = canvas_.get();
  params.Caption = "Open";
  params.Enabled = true;
  const int32_t column = menu_->GetRowHeight(), itemHeight = menu_->GetDefaultItemHeight();
  // Three text lines plus 9 spare pixels, enough for the division by 4 below to leave a gap that
  // is not zero.
  const int32_t h = canvas_->MeasureTextHeight("Wg"), H = 3 * h + 9;
  const TRect entry(0, 0, 260, H);
  // A quarter of the spare height, rounded down, counts twice below the description box. With h =
  // 14, H is 51 and the quarter is 2, so the box starts at 51 - 4 - 28 = 19 and ends at 47. On the
  // right, one item height stays free.
  const int32_t boxTop = H - 2 * ((H - 3 * h) / 4) - 2 * h, boxRight = 260 - itemHeight;
  const int32_t boxWidth = boxRight - (column + 3);
  // Words that fill the first line: as many as fit in the box's width.
  const std::string word = "file";
  std::string first = word;
  while (Width(first + " " + word) <= boxWidth) first += " " + word;
  // Stops the test if the box cannot hold even one word, or if the line fits exactly, so the wrap
  // point is never a borderline case.
  ASSERT_LT(Width(first), boxWidth);

  struct Case {
    std::string description, line1, line2;
  } cases[] = {
      {"Opens", "Opens", ""},  // one short word: nothing on the second line
      {"  " + first + " " + word + " and more  ", first, word + " and more"},
  };
  for (const Case& c : cases) {
    // The second description is padded with blanks at both ends, and neither expected line has
    // them; the blank at the wrap point is dropped too.
    params.Description = c.description;
    painter_.Captions.clear();
    painter_.SubMenuDrawItemContent(&params, entry);
    const size_t lines = c.line2.empty() ? 1 : 2;
    ASSERT_EQ(painter_.Captions.size(), lines + 1) << c.description;
    EXPECT_EQ(painter_.Captions[0].Text, c.line1);
    EXPECT_EQ(painter_.Captions[0].Rect, TRect(column + 3, boxTop, boxRight, boxTop + h));
    EXPECT_TRUE(painter_.Captions[0].Flags & win::DT_END_ELLIPSIS);
    EXPECT_FALSE(painter_.Captions[0].Bold);
    if (lines == 2) {
      EXPECT_EQ(painter_.Captions[1].Text, c.line2);
      EXPECT_EQ(painter_.Captions[1].Rect, TRect(column + 3, boxTop + h, boxRight, boxTop + 2 * h));
    }
    // The caption is recorded after the description lines although it stands above them, hence
    // back().
    const auto& caption = painter_.Captions.back();
    EXPECT_EQ(caption.Text, "Open");
    EXPECT_TRUE(caption.Bold);
    EXPECT_EQ(caption.Rect, TRect(column + 3, 0, 260, boxTop));
  }
  // The bold style must be taken off again after the caption, or whatever is drawn next on this
  // canvas would be bold as well.
  EXPECT_TRUE(canvas_->Font()->Style().Empty());

  // A normal-sized entry ignores its description.
  links_->ItemOptions()->SetSize(misNormal);
  painter_.Captions.clear();
  painter_.SubMenuDrawItemContent(&params, entry);
  ASSERT_EQ(painter_.Captions.size(), 1u);
  // The params still hold the last case's description, yet the caption now gets the full height
  // rather than ending at the description box.
  EXPECT_EQ(painter_.Captions[0].Rect, TRect(column + 3, 0, 260, H));
  EXPECT_FALSE(painter_.Captions[0].Bold);
}

// ---------------------------------------------------------------- rotated captions

TEST(RotatedCaptionTest, TheAcceleratorIsUnderlinedByHandAlongTheRotatedText) {
  TBitmap surface;
  surface.SetSize(60, 160);
  const win::COLORREF back = win::RGB(255, 0, 255), ink = win::GetSysColor(win::COLOR_BTNTEXT);
  TFont font;
  font.SetName("DejaVu Sans");
  font.SetSize(12);
  win::LOGFONT lf{};
  // Copying the font's description lets the upright and the rotated font differ in angle alone, so
  // extents measured upright hold for the rotated text.
  win::GetObject(font.Handle(), sizeof(lf), &lf);
  // The text metrics and extents of the upright font.
  win::HDC probe = win::CreateCompatibleDC(nullptr);
  win::HFONT upright = win::CreateFontIndirect(&lf);
  win::HGDIOBJ old = win::SelectObject(probe, upright);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(probe, &tm);
  TSize hall, h;
  win::GetTextExtentPoint32W(probe, "Hall", -1, &hall);
  win::GetTextExtentPoint32W(probe, "H", -1, &h);
  // A font must not be deleted while it is selected into a device context, so the old one goes
  // back first.
  win::SelectObject(probe, old);
  win::DeleteObject(upright);
  win::DeleteDC(probe);
  // Angles are in tenths of a degree, counterclockwise: 270 degrees makes the text run downwards,
  // turning its width into a vertical length.
  lf.lfEscapement = lf.lfOrientation = 2700;
  win::HFONT rotated = win::CreateFontIndirect(&lf);

  TdxBarPainter painter(nullptr);
  const TRect r(10, 5, 50, 155);
  for (int32_t alignment : {0, 1, 2}) {
    win::HDC dc = surface.Canvas()->Handle();
    // Repainting removes the previous alignment's text, which would otherwise be counted as ink
    // below.
    surface.Canvas()->Brush()->SetColor(TColor(back));
    surface.Canvas()->FillRect(TRect(0, 0, 60, 160));
    win::HGDIOBJ previous = win::SelectObject(dc, rotated);
    painter.ItemDrawCaption(nullptr, dc, "&Hall", r, win::DT_SINGLELINE, true, false, false, true, alignment, false);
    win::SelectObject(dc, previous);
    auto at = [&](int32_t X, int32_t Y) { return win::COLORREF(ColorToRGB(surface.Canvas()->Pixels(X, Y))); };
    // Alignment moves the text along the vertical. For a text 40 long in the 150 high rectangle,
    // the tops are 5, 60 and 115.
    const int32_t top = r.Top + (alignment == 0 ? 0 : alignment == 1 ? (r.Height() - hall.cx) / 2 : r.Height() - hall.cx);
    // In text running downwards the descent lies on the left, so the baseline is tmDescent from
    // the left edge of the centred text band, and the underline is 2 pixels further left. A height
    // of 20 and a descent of 4 give 20 + 4 - 2 = 22.
    const int32_t x = (r.Left + r.Right - tm.tmHeight) / 2 + tm.tmDescent - 2;
    // The underline runs along the "H" only, in the text colour.
    for (int32_t y = top; y < top + h.cx; ++y) EXPECT_EQ(at(x, y), ink) << alignment << " y " << y;
    EXPECT_NE(at(x, top - 1), ink) << alignment;
    int32_t beyond = 0;
    // This works because "Hall" has no letter that descends below the baseline into the
    // underline's column.
    for (int32_t y = top + h.cx; y < 160; ++y) beyond += at(x, y) == ink;
    EXPECT_EQ(beyond, 0) << alignment;
    // The text is there, and no "&" was drawn as a character: DrawText had
    // nothing to underline, so the underline column holds only the line.
    int32_t textPixels = 0;
    // The underline's own column is left out, so the line alone cannot pass for text.
    for (int32_t y = 0; y < 160; ++y)
      for (int32_t xx = 0; xx < 60; ++xx) textPixels += xx != x && at(xx, y) == ink;
    EXPECT_GT(textPixels, 0) << alignment;
  }
  win::DeleteObject(rotated);
}

}  // namespace

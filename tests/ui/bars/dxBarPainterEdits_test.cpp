// The painters' edit-like items and further item kinds, drawn headless into
// bitmaps: sizes from the layout rules, pixels against the system colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "tests/ui/lookandfeel/painter_surface.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"

using painter_surface::kPaper;
using painter_surface::Surface;

namespace {

// Params of no control, drawing on the surface.
struct Params {
  // Borrows the surface's canvas, so the surface must outlive the parameters; the tests declare it
  // first for that reason.
  explicit Params(Surface& s) { P.Canvas = &s.canvas; }
  TdxBarEditLikeControlDrawParams P{nullptr};
};

// ColorToRGB is needed because constants such as clBtnFace name a system colour and are no RGB
// values a brush could take. The brush is released again after the fill.
void FillColorRectOn(win::HDC DC, const TRect& R, TColor AColor) {
  const win::HBRUSH brush = win::CreateSolidBrush(ColorToRGB(AColor));
  const win::RECT r = R;
  win::FillRect(DC, &r, brush);
  win::DeleteObject(brush);
}

// The bounding box of the pixels of a colour.
TRect BoxOf(Surface& s, TColor c) {
  const std::vector<TPoint> at = s.Where(c);
  // A colour that does not occur gives an empty box, so a missing arrow shows up as a width of 0
  // instead of reading past an empty list.
  if (at.empty()) return {};
  // Right and bottom lie one past the last pixel, as TRect expects: a single pixel at (3, 4) gives
  // (3, 4, 4, 5), with width and height 1.
  TRect box(at[0].X, at[0].Y, at[0].X + 1, at[0].Y + 1);
  for (const TPoint& p : at) {
    box.Left = std::min(box.Left, p.X);
    box.Top = std::min(box.Top, p.Y);
    box.Right = std::max(box.Right, p.X + 1);
    box.Bottom = std::max(box.Bottom, p.Y + 1);
  }
  return box;
}

TEST(PainterEdits, BorderAndCaptionGeometryOfTheThreeLooks) {
  TdxBarPainter base(nullptr);
  TdxBarFlatPainter flat(nullptr);
  TdxBarOffice11Painter office(nullptr);
  // The border rectangles hold a thickness for each side, not coordinates; the caption rectangles
  // further down are margins in the same way.
  EXPECT_EQ(base.EditBorderRect(), TRect(2, 2, 2, 2));
  EXPECT_EQ(flat.EditBorderRect(), TRect(1, 1, 1, 1));
  EXPECT_EQ(office.EditBorderRect(), TRect(1, 1, 1, 1));
  EXPECT_EQ(flat.EditGlyphIndent(), 5);

  struct Case {
    const char* Name;
    TdxBarPainter* Painter;
    bool Menu, Glyph;
    int32_t Indent;
  };
  // A glyph in a bar removes the indent in every look tested, while in a menu the indent of 2
  // stays with or without one. The flat and Office looks differ from the base one in a bar without
  // a glyph, 6 against 2.
  const Case cases[] = {
      {"base, bar, no glyph", &base, false, false, 2},   {"base, bar, glyph", &base, false, true, 0},
      {"base, menu, no glyph", &base, true, false, 2},   {"base, menu, glyph", &base, true, true, 2},
      {"flat, bar, no glyph", &flat, false, false, 6},   {"flat, bar, glyph", &flat, false, true, 0},
      {"office, bar, no glyph", &office, false, false, 6}, {"office, menu, glyph", &office, true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Painter->EditCaptionIndent(nullptr, c.Menu, c.Glyph), c.Indent);
  }

  // The caption margins: centred in bars, the menu's text offset in menus,
  // indent and glyph indent for the kind that shows glyphs.
  Surface s(10, 10);
  Params bar(s), menu(s);
  menu.P.PaintType = ptMenu;
  EXPECT_EQ(base.EditCaptionRect(&bar.P, TRect(0, 0, 100, 20)), TRect(4, 0, 4, 0));
  EXPECT_EQ(base.EditCaptionRect(&menu.P, TRect(0, 0, 100, 20)), TRect(4, 0, 0, 0));
  EXPECT_EQ(flat.EditCaptionRect(&menu.P, TRect(0, 0, 100, 20)), TRect(7, 0, 0, 0));
  // The same parameters are used again with another view structure, so the order matters: the base
  // check above relies on the initial value. With text alone the left margin is the caption indent
  // of 6; adding the icon takes it to 0 and leaves the right margin at 5.
  bar.P.ViewStructure = ivsText;
  EXPECT_EQ(office.EditCaptionRect(&bar.P, TRect(0, 0, 100, 20)), TRect(6, 0, 5, 0));
  bar.P.ViewStructure = ivsText | ivsIcon;
  EXPECT_EQ(office.EditCaptionRect(&bar.P, TRect(0, 0, 100, 20)), TRect(0, 0, 5, 0));
}

TEST(PainterEdits, BorderPixelsByState) {
  struct Case {
    const char* Name;
    bool Flat, Selected, Enabled;
    TColor Outer, Inner;
    // How far the painter moves each side of the rectangle inwards. The rectangle is passed by
    // reference and comes back as the area left for the content.
    int32_t Shrink;
  };
  const Case cases[] = {
      {"base selected: a sunken edge", false, true, true, clBtnShadow, cl3DDkShadow, 2},
      {"base enabled: bar face, then window", false, false, true, clBtnFace, clWindow, 2},
      {"base disabled: bar face, then highlight", false, false, false, clBtnFace, clBtnHighlight, 2},
      {"flat disabled: a shadow frame", true, false, false, clBtnShadow, kPaper, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TdxBarPainter base(nullptr);
    TdxBarFlatPainter flat(nullptr);
    TdxBarPainter& painter = c.Flat ? flat : base;
    Surface s(30, 20);
    Params p(s);
    p.P.DrawSelected = c.Selected;
    p.P.Enabled = c.Enabled;
    TRect r(2, 2, 28, 18);
    painter.EditDrawBorderByState(&p.P, r);
    EXPECT_EQ(r, TRect(2 + c.Shrink, 2 + c.Shrink, 28 - c.Shrink, 18 - c.Shrink));
    EXPECT_EQ(s.At(2, 2), ColorToRGB(c.Outer));
    // The second column from the left. It belongs to the border where that is 2 thick, but already
    // to the content in the flat look, which is why paper is expected there.
    EXPECT_EQ(s.At(3, 10), ColorToRGB(c.Inner));
    EXPECT_EQ(s.At(10, 10), ColorToRGB(kPaper)) << "the content is left to the control";
    EXPECT_EQ(s.FirstOutside(TRect(2, 2, 28, 18)), "");
  }
}

TEST(PainterEdits, TheComboArrowIsAQuarterOfTheButtonMadeOdd) {
  TdxBarPainter painter(nullptr);
  // The widths lie around the points where the quarter changes. Width 12 gives 3, already odd; 16
  // gives 4, made 5; 27 gives 6, made 7, for an arrow 13 wide and 7 high.
  for (int32_t width : {9, 12, 13, 16, 17, 20, 27}) {
    SCOPED_TRACE(width);
    Surface s(40, 30);
    Params p(s);
    painter.ComboDrawButton(&p.P, TRect(2, 2, 2 + width, 26));
    int32_t size = width / 4;
    if (size % 2 == 0) ++size;
    const TRect arrow = BoxOf(s, clBtnText);
    // Each row of the arrow is two pixels wider than the one before, starting from a single pixel,
    // so 3 rows make a base of 5.
    EXPECT_EQ(arrow.Width(), 2 * size - 1);
    EXPECT_EQ(arrow.Height(), size);
  }
}

TEST(PainterEdits, SpinArrowsFollowTheControlsHeight) {
  TdxBarPainter painter(nullptr);
  struct Case {
    int32_t Height, Rows, Width;
  };
  // The width is twice the rows less one: 4 rows give 7, and 1 row gives a single pixel. The
  // height checked below, half the width plus one, leads back to the number of rows.
  for (const Case& c : {Case{20, 4, 7}, Case{16, 3, 5}, Case{12, 2, 3}, Case{10, 1, 1}}) {
    SCOPED_TRACE(c.Height);
    int32_t half = 0, rows = 0, width = 0;
    painter.SpinArrowSize(c.Height, half, rows, width);
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(width, c.Width);
    // The up button is the control's upper half; its arrow points up.
    Surface s(30, 30);
    Params p(s);
    const TRect up(0, 0, 12, c.Height / 2);
    painter.SpinDrawButton(&p.P, up, true, 1);
    const TRect arrow = BoxOf(s, clBtnText);
    EXPECT_EQ(arrow.Width(), c.Width);
    EXPECT_EQ(arrow.Height(), c.Width / 2 + 1);
    // The arrow starts as many pixels in as it has rows, so it is not centred: at height 20 it
    // covers x from 4 to 10 of the 12-pixel button.
    EXPECT_EQ(arrow.Left, c.Rows);
    EXPECT_TRUE(up.Contains({arrow.Left, arrow.Top}) && up.Contains({arrow.Right - 1, arrow.Bottom - 1}));
    // The base row is the widest, at the bottom for the up button.
    int32_t bottomRow = 0;
    for (int32_t x = arrow.Left; x < arrow.Right; ++x) bottomRow += s.At(x, arrow.Bottom - 1) == ColorToRGB(clBtnText);
    EXPECT_EQ(bottomRow, c.Width);
  }
  // Too low for a row of arrow: nothing but the face.
  Surface s(30, 30);
  Params p(s);
  // Two rows of button leave no room for an arrow, and the painter has to cope with that without
  // drawing a stray pixel.
  painter.SpinDrawButton(&p.P, TRect(0, 0, 12, 2), true, 1);
  EXPECT_TRUE(s.Where(clBtnText).empty());
}

TEST(PainterEdits, TheProgressBandFollowsPositionMinimumAndMaximum) {
  TdxBarPainter painter(nullptr);
  struct Case {
    int32_t Position, Min, Max;
  };
  // Besides ordinary positions there are ones beyond either end, which count as the nearest end,
  // an empty range of 5 to 5, and a reversed one of 10 to 2. The last row, a third of the range,
  // tests the rounding.
  const Case cases[] = {{0, 0, 100},   {50, 0, 100},  {100, 0, 100}, {33, 0, 100}, {150, 0, 100},
                        {-5, 0, 100},  {5, 5, 5},     {3, 10, 2},    {15, 10, 20}, {1, 0, 3}};
  const TRect bar(2, 2, 102, 14);
  const TRect inner(3, 3, 101, 13);  // inside the one-pixel frame
  for (bool chunks : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.Position) + " in " + std::to_string(c.Min) + ".." + std::to_string(c.Max) +
                   (chunks ? ", chunks" : ""));
      Surface s(110, 20);
      Params p(s);
      painter.ProgressDrawBar(&p.P, bar, c.Position, c.Min, c.Max, chunks);
      int32_t length = 0;
      // An empty or reversed range leaves the length at 0 and also keeps the division below from
      // dividing by zero.
      if (c.Max > c.Min) {
        const int32_t done = std::clamp(c.Position - c.Min, 0, c.Max - c.Min);
        // Multiplying before dividing keeps the precision, and the result is rounded down:
        // position 33 of 100 on 98 pixels gives 3234 / 100, so 32.
        length = inner.Width() * done / (c.Max - c.Min);
      }
      // The pixels of the band in one row, from the start.
      std::vector<bool> filled;
      for (int32_t x = inner.Left; x < inner.Right; ++x) filled.push_back(s.At(x, 8) == ColorToRGB(clHighlight));
      for (int32_t i = 0; i < inner.Width(); ++i) {
        bool expected = i < length;
        // Chunks of two thirds of the thickness, two pixels apart.
        const int32_t chunk = inner.Height() * 2 / 3;
        // The inner height of 10 makes chunks of 6 and a period of 8, so pixels 6 and 7 are a gap.
        // The last chunk is cut where the band ends: position 50 gives 49 pixels, and pixel 48
        // alone starts a seventh chunk.
        if (chunks) expected = expected && i % (chunk + 2) < chunk;
        EXPECT_EQ(filled[size_t(i)], expected) << "x " << inner.Left + i;
      }
      EXPECT_EQ(s.At(2, 2), ColorToRGB(clWindow)) << "the frame";
      EXPECT_EQ(s.FirstOutside(bar), "");
    }
  }
}

TEST(PainterEdits, TheDateButtonPressedAndNot) {
  TdxBarPainter painter(nullptr);
  struct Case {
    bool Pressed;
    TColor TopLeft, BottomRight, InnerTopLeft, InnerBottomRight;
  };
  // Pressing swaps the light and dark sides of both rings of the edge. Each ring is sampled at its
  // top-left and bottom-right corners, where the two sides are told apart.
  for (const Case& c : {Case{false, clBtnFace, clBtnText, clBtnHighlight, clBtnShadow},
                        Case{true, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight}}) {
    SCOPED_TRACE(c.Pressed ? "pressed" : "raised");
    Surface s(40, 24);
    const TRect r(0, 0, 40, 24);
    painter.DateDrawButton(s.canvas.Handle(), r, "", c.Pressed);
    EXPECT_EQ(s.At(0, 0), ColorToRGB(c.TopLeft));
    EXPECT_EQ(s.At(39, 23), ColorToRGB(c.BottomRight));
    EXPECT_EQ(s.At(1, 1), ColorToRGB(c.InnerTopLeft));
    EXPECT_EQ(s.At(38, 22), ColorToRGB(c.InnerBottomRight));
    EXPECT_EQ(s.At(20, 12), ColorToRGB(clBtnFace));
  }
  // The raised button's one face pixel at the inner top-right.
  Surface s(40, 24);
  painter.DateDrawButton(s.canvas.Handle(), TRect(0, 0, 40, 24), "", false);
  EXPECT_EQ(s.At(38, 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(s.At(37, 1), ColorToRGB(clBtnHighlight));
}

// A popup with a one-pixel border and a 14-pixel panel below its client area.
win::LRESULT PanelBelowProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  // Only the size calculation is changed; all other messages get the default handling.
  if (m != win::WM_NCCALCSIZE) return win::DefWindowProc(h, m, w, l);
  // When wParam is nonzero, lParam points to a larger structure whose first rectangle is the
  // proposed window; otherwise it points to the rectangle itself. Either way it is shrunk in place
  // to the client area. The 15 taken off the bottom are the panel's 14 and the border: a window 60
  // high keeps client rows 1 to 44, with the panel in rows 45 to 58.
  win::RECT* r = w ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<win::RECT*>(l);
  *r = {r->Left + 1, r->Top + 1, r->Right - 1, r->Bottom - 15};
  return 0;
}

TEST(PainterEdits, TheDropDownPanelComesFromTheFrameRoutineFlatOrNot) {
  win::WNDCLASS wc;
  wc.lpfnWndProc = &PanelBelowProc;
  wc.lpszClassName = "EditPainterDropDownProbe";
  win::RegisterClass(&wc);
  const win::HWND w = win::CreateWindowEx(0, wc.lpszClassName, "", win::WS_POPUP | win::WS_VISIBLE, 50, 60, 80, 60,
                                          nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  TdxBarPainter base(nullptr);
  TdxBarFlatPainter flat(nullptr);
  for (bool isFlat : {false, true}) {
    SCOPED_TRACE(isFlat ? "flat" : "base");
    // The window's own context covers the border and the panel as well, with (0, 0) at the
    // window's corner, so the points read below are window coordinates.
    const win::HDC dc = win::GetWindowDC(w);
    // Paper over the whole window first, so that the second pass cannot pass on what the first
    // painter left behind.
    FillColorRectOn(dc, TRect(0, 0, 80, 60), kPaper);
    (isFlat ? flat : base).DropDownDrawNonClient(nullptr, dc, TRect(0, 0, 80, 60), false, false);
    EXPECT_EQ(TColor(win::GetPixel(dc, 0, 30)), ColorToRGB(isFlat ? clBtnShadow : clWindowFrame)) << "the border";
    // Row 52 lies within the panel, between the client area and the bottom border.
    EXPECT_EQ(TColor(win::GetPixel(dc, 40, 52)), ColorToRGB(clBtnFace)) << "the panel's face";
    win::ReleaseDC(w, dc);
  }
  win::DestroyWindow(w);
}

}  // namespace

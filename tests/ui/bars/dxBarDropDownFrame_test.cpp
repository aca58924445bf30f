// The resizable drop-down frame: panel height, grip corner, the mirrored size
// grip and the painted non-client area of a real window.
#include "ui/bars/windows/dxBarDropDownFrame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/winuser.h"
#include "tests/ui/lookandfeel/painter_surface.h"
#include "ui/bars/painters/dxBarPainters.h"

namespace {

using painter_surface::kPaper;
using painter_surface::Surface;

// System colour constants such as clBtnFace are indexes, not colours. Pixels read back from a
// surface are plain RGB, so the constant has to be resolved before the two can be compared.
TColor Rgb(TColor c) { return ColorToRGB(c); }

// The two literal rows take both sides of the comparison. 17 + 2 = 19 reaches the 18 and the
// result is 20; 15 + 2 = 17 stays below the other two metrics and the result is 23. The last check
// ties the painter's own height to the same function fed with the system metrics.
TEST(DropDownFrame, PanelHeightFromTheMetrics) {
  EXPECT_EQ(DropDownPanelHeight({17, 18, 18}), 20);  // 17 + 2 is not below 18
  EXPECT_EQ(DropDownPanelHeight({15, 22, 18}), 23);
  TdxBarPainter painter(nullptr);
  EXPECT_EQ(painter.DropDownBottomPanelHeight(), DropDownPanelHeight(SystemDropDownMetrics()));
}

TEST(DropDownFrame, CloseButtonSizeIsOddAndNeverNegative) {
  struct Row {
    int32_t panel, cxSize, expected;
  };
  // The rows agree with taking the smaller of panel - 4 and cxSize, lowering an even result by one
  // and stopping at 0. Panel 14 with cxSize 18 gives 10, then 9; panel 20 with cxSize 14 gives 14,
  // then 13; panel 2 would give -2 and yields 0.
  const Row rows[] = {{14, 18, 9}, {20, 13, 13}, {20, 14, 13}, {5, 18, 1}, {4, 18, 0}, {2, 18, 0}, {20, 0, 0}};
  for (const Row& r : rows)
    EXPECT_EQ(DropDownCloseButtonSize(r.panel, {17, 18, r.cxSize}), r.expected) << r.panel << " " << r.cxSize;
}

// The grip belongs at the corner that moves when the window is resized, the one away from the
// control. A window whose left edge equals the control's, 100 in both, counts as opening to the
// right.
TEST(DropDownFrame, GripCornerByWhereTheWindowOpens) {
  const TRect control(100, 100, 160, 120);
  EXPECT_EQ(DropDownGripCorner(control, TRect(100, 120, 300, 400)), coBottomRight);  // below, to the right
  EXPECT_EQ(DropDownGripCorner(control, TRect(0, 120, 90, 400)), coBottomLeft);      // below, to the left
  EXPECT_EQ(DropDownGripCorner(control, TRect(100, 0, 300, 100)), coTopRight);       // above
  EXPECT_EQ(DropDownGripCorner(control, TRect(0, 0, 90, 100)), coTopLeft);
}

TEST(DropDownFrame, SizeGripIsTheSystemsMirroredTowardItsCorner) {
  const int32_t gw = win::GetSystemMetrics(win::SM_CXVSCROLL), gh = win::GetSystemMetrics(win::SM_CYHSCROLL);
  // The grip picture is 2 pixels smaller each way than the scroll bar metrics. Those 2 pixels
  // become a margin of clBtnFace along the two outer edges of the chosen corner.
  const int32_t iw = gw - 2, ih = gh - 2;
  // The platform's own grip, drawn for the bottom-right corner.
  Surface grip(iw, ih);
  win::RECT g{0, 0, iw, ih};
  win::DrawFrameControl(grip.bmp.Canvas()->Handle(), &g, win::DFC_SCROLL, win::DFCS_SCROLLSIZEGRIP);
  const TRect area(4, 5, 44, 45);
  for (TdxCorner corner : {coTopLeft, coTopRight, coBottomLeft, coBottomRight}) {
    Surface s(50, 50);
    // PaintSizeGrip takes the rectangle by reference and narrows it to the box it painted, so each
    // corner starts from a fresh copy of the 40 by 40 area.
    TRect r = area;
    PaintSizeGrip(s.bmp.Canvas()->Handle(), r, corner);
    const bool left = corner == coTopLeft || corner == coBottomLeft, top = corner == coTopLeft || corner == coTopRight;
    const TRect box(left ? area.Left : area.Right - gw, top ? area.Top : area.Bottom - gh,
                    left ? area.Left + gw : area.Right, top ? area.Top + gh : area.Bottom);
    ASSERT_EQ(r, box) << int(corner);
    EXPECT_EQ(s.FirstOutside(box), "") << int(corner);
    const TRect inner(box.Left + (left ? 2 : 0), box.Top + (top ? 2 : 0), box.Right - (left ? 0 : 2),
                      box.Bottom - (top ? 0 : 2));
    int wrong = 0;
    for (int32_t y = box.Top; y < box.Bottom; ++y)
      for (int32_t x = box.Left; x < box.Right; ++x) {
        TColor want = Rgb(clBtnFace);
        if (inner.Contains({x, y})) {
          const int32_t gx = x - inner.Left, gy = y - inner.Top;
          // Mirroring reads the reference grip backwards: for a left corner, column 0 of the inner
          // box must equal column iw - 1 of the system's grip. Rows are reversed in the same way
          // for a top corner.
          want = grip.At(left ? iw - 1 - gx : gx, top ? ih - 1 - gy : gy);
        }
        if (s.At(x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << int(corner);
  }
}

TEST(DropDownFrame, SizeGripInATinyRectStaysInside) {
  for (const TRect& r : painter_surface::kDegenerateRects) {
    Surface s(40, 40);
    // The call changes its rectangle, so it gets a copy and r keeps the original limits for the
    // check. For an empty r the permitted area becomes TRect(), which means that no pixel may
    // change.
    TRect box = r;
    PaintSizeGrip(s.bmp.Canvas()->Handle(), box, coBottomRight);
    EXPECT_EQ(s.FirstOutside(r.IsEmpty() ? TRect() : r), "") << r.Left << "," << r.Top << "," << r.Right;
  }
}

// A popup whose non-client area is a border of 1 and a panel above or below.
struct FrameWindow {
  // Proc is a plain callback with no object to read from, so the panel's size and side are static.
  // They describe the window made last; the cases therefore keep one FrameWindow alive at a time.
  static inline int32_t panel = 14;
  static inline bool above = false;
  static win::LRESULT Proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == win::WM_NCCALCSIZE) {
      // With a nonzero wParam the message carries NCCALCSIZE_PARAMS, whose first rectangle is the
      // proposed window; otherwise lParam is the rectangle itself. Either way it is shrunk in
      // place to the client area.
      win::RECT* r = w ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<win::RECT*>(l);
      r->Left += 1;
      r->Right -= 1;
      r->Top += above ? panel + 1 : 1;
      r->Bottom -= above ? 1 : panel + 1;
      // A panel taller than the window would turn the rectangle inside out. With height 30 and
      // panel 40, the top moves to 1 and the bottom to -11, so the client area is closed to zero
      // height instead.
      if (r->Bottom < r->Top) r->Bottom = r->Top;
      return 0;
    }
    return win::DefWindowProc(h, m, w, l);
  }
  win::HWND wnd = nullptr;
  FrameWindow(int32_t panelHeight, bool panelAbove, int32_t height = 60) {
    // Both values must be set before CreateWindowEx, because WM_NCCALCSIZE already arrives while
    // the window is being created.
    panel = panelHeight;
    above = panelAbove;
    win::WNDCLASS wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "DropDownFrameProbe";
    win::RegisterClass(&wc);
    wnd = win::CreateWindowEx(0, wc.lpszClassName, "", win::WS_POPUP | win::WS_VISIBLE, 50, 60, 80, height, nullptr,
                              nullptr, nullptr, nullptr);
  }
  ~FrameWindow() { win::DestroyWindow(wnd); }
  TColor At(int32_t x, int32_t y) const {
    // A window DC starts at the window's top left corner and includes the border and panel, so x
    // and y count from there and not from the client area.
    const win::HDC dc = win::GetWindowDC(wnd);
    const TColor c = TColor(win::GetPixel(dc, x, y));
    win::ReleaseDC(wnd, dc);
    return c;
  }
};

TEST(DropDownFrame, PanelGripAndCloseButtonOnTheSideAwayFromTheItem) {
  const TdxDropDownMetrics metrics{17, 18, 18};
  const int32_t gw = win::GetSystemMetrics(win::SM_CXVSCROLL), gh = win::GetSystemMetrics(win::SM_CYHSCROLL);
  struct Row {
    TdxCorner corner;
    bool above;
  };
  for (Row row : {Row{coBottomRight, false}, Row{coBottomLeft, false}, Row{coTopLeft, true}, Row{coTopRight, true}}) {
    FrameWindow f(14, row.above);
    ASSERT_NE(f.wnd, nullptr);
    TRect grip, close;
    DrawDropDownWindowFrame(f.wnd, true, false, row.corner, grip, close, false, false, metrics);
    // The panel in screen coordinates: inside the border, 14 high, at the top or bottom.
    const TRect panel(51, row.above ? 61 : 60 + 60 - 1 - 14, 129, row.above ? 61 + 14 : 60 + 60 - 1);
    const bool gripLeft = row.corner == coTopLeft || row.corner == coBottomLeft;
    const std::string at = std::to_string(int(row.corner));
    EXPECT_EQ(grip, TRect(gripLeft ? panel.Left : panel.Right - gw, row.above ? panel.Top : panel.Bottom - std::min(gh, 14),
                          gripLeft ? panel.Left + gw : panel.Right, row.above ? panel.Top + std::min(gh, 14) : panel.Bottom))
        << at;
    // A 14-pixel panel takes a 9-pixel button in a box 4 wider, at the other end.
    EXPECT_EQ(close, TRect(gripLeft ? panel.Right - 13 : panel.Left, panel.Top, gripLeft ? panel.Right : panel.Left + 13,
                           panel.Bottom))
        << at;
    EXPECT_EQ(f.At(0, 30), Rgb(clWindowFrame)) << at;
    // The panel's side facing the client area carries the border line.
    const int32_t lineY = row.above ? 14 : 60 - 1 - 14;
    EXPECT_EQ(f.At(40, lineY), Rgb(clWindowFrame)) << at;
    EXPECT_EQ(f.At(40, row.above ? 5 : 52), Rgb(clBtnFace)) << at;
  }
}

TEST(DropDownFrame, NoPanelMeansEmptyRectsAndOnlyTheBorder) {
  FrameWindow f(14, false);
  // The rectangles start out non-empty, so finding them empty afterwards proves that the call
  // resets them even when it draws no panel.
  TRect grip(1, 2, 3, 4), close(1, 2, 3, 4);
  DrawDropDownWindowFrame(f.wnd, false, true, coBottomRight, grip, close, true, true, {17, 18, 18});
  EXPECT_TRUE(grip.IsEmpty());
  EXPECT_TRUE(close.IsEmpty());
  EXPECT_EQ(f.At(0, 30), Rgb(clBtnShadow));  // flat border
  EXPECT_NE(f.At(40, 52), Rgb(clBtnFace));   // the panel is left alone
}

TEST(DropDownFrame, DegenerateWindowsAndButtons) {
  {
    // A close button that comes out 0: none drawn, none to hit.
    FrameWindow f(14, false);
    TRect grip, close;
    DrawDropDownWindowFrame(f.wnd, true, false, coBottomRight, grip, close, false, false, {17, 18, 0});
    EXPECT_TRUE(close.IsEmpty());
    EXPECT_FALSE(grip.IsEmpty());
  }
  {
    // A window that is all panel: no client area at all.
    FrameWindow f(40, false, 30);
    TRect grip, close;
    DrawDropDownWindowFrame(f.wnd, true, false, coBottomLeft, grip, close, false, false, {17, 18, 18});
    EXPECT_EQ(f.At(0, 10), Rgb(clWindowFrame));
  }
  {
    // A panel lower than the grip and the close button.
    FrameWindow f(3, true);
    TRect grip, close;
    DrawDropDownWindowFrame(f.wnd, true, false, coTopLeft, grip, close, true, false, {17, 18, 18});
    EXPECT_LE(grip.Height(), 3);
    EXPECT_TRUE(close.IsEmpty());
  }
}

}  // namespace

// The non-client area of a resizable drop-down window: a border, and on the
// side away from the item a panel with a size grip at one corner and a small
// flat close button at the other end.
//
//   corner 2 (below, grip left)      corner 3 (below, grip right)
//   +--------------------------+     +--------------------------+
//   |        client area       |     |        client area       |
//   |--------------------------|     |--------------------------|
//   |grip                 [x]  |     |  [x]                 grip|
//   +--------------------------+     +--------------------------+
// Corners 0 and 1 put the panel above the client area.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"
#include "platform/win/winuser.h"

using TdxCorner = uint8_t;
inline constexpr TdxCorner coTopLeft = 0, coTopRight = 1, coBottomLeft = 2, coBottomRight = 3;

// The three system metrics the frame's geometry depends on.
struct TdxDropDownMetrics {
  int32_t CYHScroll;  // SM_CYHSCROLL
  int32_t CYSize;     // SM_CYSIZE
  int32_t CXSize;     // SM_CXSIZE
};
// The platform's values.
TdxDropDownMetrics SystemDropDownMetrics();

int32_t DropDownPanelHeight(const TdxDropDownMetrics& metrics);
int32_t DropDownPanelHeight();
// The edge of the close button (odd) in a panel that high; 0 when none fits.
int32_t DropDownCloseButtonSize(int32_t panelHeight, const TdxDropDownMetrics& metrics);
// Both rectangles in the same coordinates.
TdxCorner DropDownGripCorner(const TRect& ControlRect, const TRect& WindowRect);
// The system grip mirrored toward Corner in Rect's corner; Rect comes back as
// the grip box, never larger than it was.
void PaintSizeGrip(win::HDC DC, TRect& Rect, TdxCorner Corner);
// Paints the whole non-client area of Window. GripRect and CloseRect come back
// in screen coordinates, empty without a panel (or when the part does not fit).
void DrawDropDownWindowFrame(win::HWND Window, bool HasPanel, bool Flat, TdxCorner Corner, TRect& GripRect,
                             TRect& CloseRect, bool CloseHot, bool ClosePressed,
                             const TdxDropDownMetrics& metrics = SystemDropDownMetrics());

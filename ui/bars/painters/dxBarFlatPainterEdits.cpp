// The flat painter's edit-like items: thin frames in the bar's own brushes.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/windows/dxBarEditControls.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace win;

namespace {

TCustomdxBarControl* BarOf(TdxBarItemControlDrawParams* AParams) {
  TdxBarItemControl* control = AParams ? AParams->BarItemControl() : nullptr;
  return control ? control->Parent() : nullptr;
}

}  // namespace

TRect TdxBarFlatPainter::EditBorderRect() { return TRect(1, 1, 1, 1); }

void TdxBarFlatPainter::EditDrawBorderByState(TdxBarEditLikeControlDrawParams* ADrawParams, TRect& R) {
  HDC dc = ADrawParams && ADrawParams->Canvas ? ADrawParams->Canvas->Handle() : nullptr;
  if (dc && !R.IsEmpty()) {
    TCustomdxBarControl* bar = BarOf(ADrawParams);
    const RECT r = R;
    if (ADrawParams->DrawSelected)
      ItemFrameSelection(bar, dc, R);
    else if (ADrawParams->PaintType == ptMenu && !ADrawParams->DroppedDown)
      FrameRect(dc, &r, ToolbarBrushFor(bar));
    else if (ADrawParams->Enabled || ADrawParams->DroppedDown)
      FrameRect(dc, &r, ToolbarBrushEx(bar));
    else
      FrameRect(dc, &r, SysColorBrushValue(COLOR_BTNSHADOW));
  }
  R = TRect(R.Left + 1, R.Top + 1, std::max(R.Left + 1, R.Right - 1), std::max(R.Top + 1, R.Bottom - 1));
}

// The base frame, and nothing paints over its ring afterwards.
void TdxBarFlatPainter::EditDrawArrowFrame(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarPainter::EditDrawArrowFrame(ADrawParams, R);
  TcxCanvas* canvas = ADrawParams ? ADrawParams->Canvas : nullptr;
  if (!canvas || R.Width() < 2 || R.Height() < 2) return;
  canvas->ExcludeClipRect({R.Left, R.Top, R.Right, R.Top + 1});
  canvas->ExcludeClipRect({R.Left, R.Bottom - 1, R.Right, R.Bottom});
  canvas->ExcludeClipRect({R.Left, R.Top, R.Left + 1, R.Bottom});
  canvas->ExcludeClipRect({R.Right - 1, R.Top, R.Right, R.Bottom});
}

// In menus the caption part begins after the glyph column, one row height
// wide; the indent carries the caption on to the entries' text column.
int32_t TdxBarFlatPainter::EditIndentInMenu(TCustomdxBarControl* ABarControl) {
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(ABarControl);
  if (!menu) return TdxBarPainter::EditIndentInMenu(ABarControl);
  return std::max(0, SubMenuTextIndent(menu->GetGlyphAreaWidth()) - menu->GetRowHeight());
}

// The face writes its entry 2 px lower than the list writes its lines.
void TdxBarFlatPainter::ComboDrawItem(TdxBarComboControl* AControl, TcxCanvas* ACanvas, int32_t AIndex, const TRect& R,
                                      bool AFace) {
  ComboDrawEntry(AControl, ACanvas, AIndex, R, AFace ? 2 : 0);
}

HBRUSH TdxBarFlatPainter::EditBrushOf(TCustomdxBarControl* ABarControl) { return FlatItemBrush(ABarControl); }

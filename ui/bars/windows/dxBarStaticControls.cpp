// The label and separator controls.
#include "ui/bars/windows/dxBarStaticControls.h"

#include "platform/gdi/gdi.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"

namespace {

bool ItemShowsCaption(const TdxBarItemControl* AControl) {
  TdxBarItem* item = AControl->GetItem();
  return item && item->ShowCaption();
}

}  // namespace

// ---------------------------------------------------------------- label

std::unique_ptr<TdxBarItemControlDrawParams> TdxBarCustomStaticControl::CreateDrawParams() {
  return std::make_unique<TdxBarStaticLikeControlDrawParams>(this);
}

// Without a manager the answer is false, even where the base class would allow the selection.
bool TdxBarCustomStaticControl::CanSelect() {
  TdxBarManager* m = GetBarManager();
  return TdxBarItemControl::CanSelect() && m && m->IsCustomizing();
}

TdxBarItemViewStructure TdxBarCustomStaticControl::GetDefaultViewStructure() {
  // The result is a bit set built from two independent questions, so a label can end up with text
  // and icon, just one of them, or 0 for neither.
  TdxBarItemViewStructure structure = ItemShowsCaption(this) ? ivsText : 0;
  if (HasImage(GetViewSize())) structure |= ivsIcon;
  return structure;
}

void TdxBarCustomStaticControl::Draw(const TRect& ARect, TdxBarPaintType) {
  if (TdxBarPainter* painter = GetPainter())
    painter->StaticDraw(static_cast<TdxBarStaticLikeControlDrawParams*>(DrawParams()), ARect);
}

// ---------------------------------------------------------------- separator

std::unique_ptr<TdxBarItemControlDrawParams> TdxBarSeparatorControl::CreateDrawParams() {
  // CalcDrawParams, Draw and LineCount cast DrawParams() to this type without a check, so a
  // different type made here would have them read a wrong object.
  return std::make_unique<TdxBarSeparatorControlDrawParams>(this);
}

void TdxBarSeparatorControl::CalcDrawParams(bool AFull) {
  TdxBarCustomStaticControl::CalcDrawParams(AFull);
  auto* params = static_cast<TdxBarSeparatorControlDrawParams*>(DrawParams());
  // Set on every call, whatever AFull is, because LineCount passes false and reads the flag right
  // afterwards. A separator without a link counts as not being first.
  params->IsFirstInLinks = ItemLink() && ItemLink()->GetVisibleIndex() == 0;
}

void TdxBarSeparatorControl::Draw(const TRect& ARect, TdxBarPaintType) {
  if (TdxBarPainter* painter = GetPainter())
    painter->SeparatorDraw(static_cast<TdxBarSeparatorControlDrawParams*>(DrawParams()), ARect);
}

TRect TdxBarSeparatorControl::GetTextMargins() {
  TdxBarPainter* painter = GetPainter();
  return painter ? painter->SeparatorMargins() : TRect();
}

// Refreshes the draw params first, since showing or hiding a link ahead of this one changes the
// answer. GetMenuHeight multiplies by the result: with a separator size of 3, a captioned
// separator adds 3 to the base height as first visible link and 6 elsewhere.
int32_t TdxBarSeparatorControl::LineCount() {
  CalcDrawParams(false);
  return static_cast<TdxBarSeparatorControlDrawParams*>(DrawParams())->IsFirstInLinks ? 1 : 2;
}

int32_t TdxBarSeparatorControl::GetMenuHeight() {
  if (!DrawParams()->ShowsText()) return Parent() ? Parent()->GetSeparatorSize() : 0;
  TdxBarPainter* painter = GetPainter();
  return (painter ? painter->SeparatorSize() * LineCount() : 0) + TdxBarCustomStaticControl::GetMenuHeight();
}

int32_t TdxBarSeparatorControl::GetMinWidth() {
  TCustomdxBarControl* bar = Parent();
  TdxBarPainter* painter = GetPainter();
  if (!bar || !painter) return 0;
  return painter->SeparatorBarMetric(bar) + bar->GetRowHeight();
}

int32_t TdxBarSeparatorControl::GetLength() { return Parent() ? Parent()->GetSeparatorSize() : 0; }

TdxBarItemViewStructure TdxBarSeparatorControl::GetDefaultViewStructure() {
  // The icon bit is not set here, unlike in the base class, so an image on the item does not count
  // for a separator.
  return GetPaintType() == ptMenu && ItemShowsCaption(this) ? ivsText : 0;
}

namespace {

// Measuring reads the DC straight, so the restyled font is selected at once.
void SetCanvasFontStyle(TcxCanvas* ACanvas, TFontStyles AStyle) {
  if (!ACanvas) return;
  ACanvas->Font()->SetStyle(AStyle);
  win::SelectObject(ACanvas->Handle(), ACanvas->Font()->Handle());
}

}  // namespace

// The bold style stays on the canvas font until EndItemFont sets an empty style set, so the two
// calls have to be paired around measuring and drawing.
void TdxBarSeparatorControl::BeginItemFont() { SetCanvasFontStyle(GetCanvas(), TFontStyles{fsBold}); }

void TdxBarSeparatorControl::EndItemFont() { SetCanvasFontStyle(GetCanvas(), TFontStyles{}); }

// The plain item hint's layout: measured like the system's tooltips, with
// word breaks at the width of the work area and no accelerator prefixes.
#include "ui/bars/windows/dxBarHintViewInfo.h"

#include "platform/gdi/edge.h"
#include "platform/vcl/forms.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarHints.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

// The font of the status line in the system's non-client metrics; size 8 of
// AFont's face when the system does not answer.
void AssignStatusFont(TFont* AFont) {
  win::NONCLIENTMETRICS metrics;
  // The layout without the padded border width, which every release answers.
  metrics.cbSize = sizeof(win::NONCLIENTMETRICS) - sizeof(int);
  if (win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
    AFont->SetHandle(win::CreateFontIndirectW(&metrics.lfStatusFont));
  else
    AFont->SetSize(8);
}

}  // namespace

// ---------------------------------------------------------------- custom

void TdxBarCustomHintViewInfo::ApplyTo(TdxBarHintWindow* AHintWindow) {
  AHintWindow->SetScreenTipMode(IsScreenTip());
  AHintWindow->HandleNeeded();
}

// ---------------------------------------------------------------- plain hint

TdxBarHintViewInfo::TdxBarHintViewInfo(TdxBarManager* ABarManager, const std::string& AText,
                                       const std::string& AShortCut, TPoint APos)
    : TdxBarCustomHintViewInfo(ABarManager), text_(AText.empty() ? std::string() : AText + AShortCut), pos_(APos) {}

void TdxBarHintViewInfo::CalculateBounds(TCanvas* ACanvas) {
  boundsRect_ = TRect();
  if (text_.empty()) return;
  win::POINT cursor{};
  win::GetCursorPos(&cursor);
  TRect r(0, 0, MonitorWorkAreaAt(cursor).Width(), 0);
  std::string text = text_;
  ACanvas->TextRect(r, text, TTextFormat{tfCalcRect, tfWordBreak, tfNoPrefix});
  TSize size(r.Width(), r.Height());
  AddMargins(size);
  boundsRect_ = TRect(0, 0, size.cx, size.cy);
}

void TdxBarHintViewInfo::Paint(TCanvas* ACanvas) {
  win::RECT r = boundsRect_;
  win::DrawEdge(ACanvas->Handle(), &r, win::BDR_RAISEDOUTER, win::BF_RECT);
  PaintText(ACanvas);
}

void TdxBarHintViewInfo::ApplyTo(TdxBarHintWindow* AHintWindow) {
  TdxBarCustomHintViewInfo::ApplyTo(AHintWindow);
  AHintWindow->SetCaption(text_);
  ApplyFont(AHintWindow);
  AHintWindow->SetColor(Application->HintColor());
}

void TdxBarHintViewInfo::AddMargins(TSize& ASize) {
  ASize.cx += Margin;
  ASize.cy += Margin;
}

void TdxBarHintViewInfo::GetTextRect(TRect& R) {
  R = boundsRect_;
  R.Left += 3;
  R.Top += 3;
  R.Right -= 1;
  R.Bottom -= 1;
}

void TdxBarHintViewInfo::PaintText(TCanvas* ACanvas) {
  TRect r;
  GetTextRect(r);
  std::string text = text_;
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->TextRect(r, text, TTextFormat{tfWordBreak, tfNoClip, tfNoPrefix});
}

void TdxBarHintViewInfo::ApplyFont(TdxBarHintWindow* AHintWindow) {
  TFont* font = AHintWindow->Canvas()->Font();
  if (!barManager_ || barManager_->UseSystemFont())
    AssignStatusFont(font);
  else
    font->Assign(barManager_->Font());
  font->SetColor(Screen->HintFont()->Color());
  AHintWindow->Font()->Assign(font);
}

/*
 * Shows a palette as a clickable grid and keeps the colour picked. The caller passes entries with
 * SetPalette before Execute; mouse moves record the hovered cell, painting outlines it in black,
 * and a click takes that cell's colour and closes the form with mrOk.
 */
#include "imaging/core/iepaldlg.h"

#include "imaging/core/ieprocutils.h"
#include "platform/vcl/stdctrls.h"

TVovidErPaletteDialog::TVovidErPaletteDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderIcons({biSystemMenu});
  SetBorderStyle(bsDialog);
  SetCaption("Palette");
  SetHeight(199);
  SetWidth(520);
  SetPosition(poScreenCenter);
  cancelButton_ = new TButton(this);
  cancelButton_->SetParent(this);
  cancelButton_->SetLeft(4);
  // 256 cells fill eight rows down to y = 128, so the button sits just below a full grid.
  cancelButton_->SetTop(136);
  cancelButton_->SetCaption("&Cancel");
  cancelButton_->SetModalResult(mrCancel);
  cancelButton_->SetCancel(true);
  OnPaint = [this](TObject* s) { PaintCells(s); };
  OnMouseMove = [this](TObject* s, TShiftState sh, int32_t x, int32_t y) { MouseMoved(s, sh, x, y); };
  OnClick = [this](TObject* s) { Clicked(s); };
}

// Only the pointer is kept, so the entries must outlive the dialog's use of them. Null shows no
// cells.
void TVovidErPaletteDialog::SetPalette(const TRGB* entries, int32_t count) {
  palette_ = entries;
  count_ = entries ? std::max(count, 0) : 0;
  if (hovered_ >= count_) hovered_ = -1;
}

bool TVovidErPaletteDialog::Execute() { return ShowModal() == mrOk; }

void TVovidErPaletteDialog::PaintCells(TObject*) {
  TCanvas* c = Canvas();
  for (int32_t i = 0; i < count_; ++i) {
    const TRGB& e = palette_[i];
    c->Brush()->SetColor(TColor(SwapRedBlue(uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b)));
    c->Pen()->SetColor(i == hovered_ ? clBlack : clWhite);
    c->Rectangle(CellRect(i));
  }
}

void TVovidErPaletteDialog::MouseMoved(TObject*, TShiftState, int32_t X, int32_t Y) {
  const int32_t i = CellAt(X, Y);
  // Leaving the grid keeps the last hovered cell, and an unchanged cell skips the repaint.
  if (i < 0 || i >= count_ || i == hovered_) return;
  hovered_ = i;
  Repaint();
}

void TVovidErPaletteDialog::Clicked(TObject*) {
  // Nothing is hovered yet: there is no colour to give, so the grid stays
  // open rather than answering OK with a colour the user never pointed at.
  if (hovered_ < 0 || hovered_ >= count_) return;
  const TRGB& e = palette_[hovered_];
  color_ = TColor(SwapRedBlue(uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b));
  SetModalResult(mrOk);
}

// TVovidErPaletteDialog: a small modal grid of up to 256 palette colours that
// returns the one the user clicks. Built in code, without a form description.
//
//   cell i: column i mod 32, row i div 32
//   +--------16--------+
//   |1 .. 15 px square |   left/top = 16 * column + 1, 16 * row + 1
//   +------------------+   one-pixel gap to the next cell
#pragma once

#include <cstdint>

#include "imaging/core/iebitmap.h"
#include "platform/vcl/forms.h"

class TButton;

class TVovidErPaletteDialog : public TForm {
  DX_COMPONENT_CLASS(TVovidErPaletteDialog, TForm)
public:
  explicit TVovidErPaletteDialog(TComponent* AOwner);

  // The caller's blue-green-red entries (not owned) and how many to show.
  void SetPalette(const TRGB* entries, int32_t count);
  // Modal; True when a colour was clicked.
  bool Execute();
  // The clicked colour (a platform colour value), read after Execute.
  TColor Color() const { return color_; }
  int32_t HoveredIndex() const { return hovered_; }
  TButton* CancelButton() const { return cancelButton_; }

  // The cell under a client point by the grid's formula; not range-checked.
  static int32_t CellAt(int32_t X, int32_t Y) { return (X - 1) / 16 + 32 * ((Y - 1) / 16); }
  static TRect CellRect(int32_t index) {
    const int32_t c = index % 32, r = index / 32;
    return TRect(16 * c + 1, 16 * r + 1, 16 * c + 16, 16 * r + 16);
  }

private:
  void PaintCells(TObject* Sender);
  void MouseMoved(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void Clicked(TObject* Sender);

  int32_t hovered_ = -1;
  const TRGB* palette_ = nullptr;
  int32_t count_ = 0;
  TButton* cancelButton_ = nullptr;
  TColor color_ = clBlack;
};

// The painters of the Customize dialog's lists: each row of the commands
// list is drawn the way the item would look in a menu of the edited manager
// (icon column, caption, drop-down arrow, edit or combo box), and the bars
// list draws its check boxes. Painters keep no state: each look has one
// shared instance, reached through TdxBarCustomizationFormPainterClass.
//
// A row (h = RowHeight):
//
//   |<- h ->|<5>|caption text ............|<-13->|   drop-down button
//   [ strip ]   TextRect                  [arrow ]
//
// Rectangles are in the canvas's coordinates; "shrink by 1" means all sides.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/types.h"
#include "platform/vcl/graphics.h"

class TdxBarItem;
class TdxBarManager;

class TdxBarCustomizationFormPainter {
public:
  virtual ~TdxBarCustomizationFormPainter() = default;

  // The operations in the order of the looks' overrides.
  // 1. The item's caption without accelerator marks in a box from R.Left;
  // R.Left moves to the box's right edge.
  virtual void PaintCaptionPart(TCanvas* ACanvas, TRect& R, bool ASelected, TdxBarItem* AItem) const;
  // 2. The edit's frame; R shrinks inside it.
  virtual void PaintEditFrame(TCanvas* ACanvas, TRect& R, bool ASelected) const;
  // 3. The edit's inside: text, and the drop-down button at the right with AHasButton.
  virtual void PaintEditContent(TCanvas* ACanvas, const TRect& R, bool AHasButton, bool ASelected,
                                TdxBarItem* AItem) const;
  // 4. The caption box; R.Right becomes the widened right edge.
  virtual void PaintCaptionBox(TCanvas* ACanvas, TRect& R, bool ASelected, TdxBarItem* AItem,
                               const std::string& AText) const;
  // 5. The item's edit text, drawn by the item.
  virtual void PaintEditText(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const;
  // 6. The parts of a button row.
  virtual void CalcButtonRects(TdxBarItem* AItem, const TRect& R, TRect& AArrowRect, TRect& ATextRect,
                               TRect& AStripRect) const;
  // 7. The drop-down part of a bsDropDown button's row.
  virtual void PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const;
  // 8. Row background and icon strip.
  virtual void PaintButtonBackground(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected, const TRect& AArrowRect,
                                     const TRect& AStripRect, const TRect& AFullRect) const;
  // 9. The item's glyph (or image) centred in R.
  virtual void PaintGlyph(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const;
  // 10. A right-pointing 4 x 7 triangle with its tip at (X + 3, Y + 3).
  virtual void PaintArrow(TCanvas* ACanvas, int32_t X, bool ASelected, int32_t Y) const;
  // 11. A plain item's or button's row.
  virtual void PaintButtonCommand(TCanvas* ACanvas, const TRect& R, bool ASelected, const std::string& ACaption,
                                  TdxBarItem* AItem) const;
  // 12. The bars list's check box in R shrunk by 1.
  virtual void PaintCheckBox(TCanvas* ACanvas, const TRect& R, bool AEnabled, bool AChecked) const;
  // 13. The combo's drop-down button.
  virtual void PaintDropDownButton(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected, const TRect& R) const;
  // 14. An edit or combo item's row: caption, frame, content.
  virtual void PaintEditCommand(TCanvas* ACanvas, const TRect& R, bool AHasButton, bool ASelected,
                                TdxBarItem* AItem) const;
  // 15. The focus rectangle of the row.
  virtual void PaintFocusFrame(TCanvas* ACanvas, const TRect& R, TdxBarItem* AItem) const;
  // 16.-21. Colours and sizes.
  virtual TColor BackgroundColor(bool ASelected, TdxBarItem* AItem) const;
  virtual TColor TextColor(bool ASelected) const;
  virtual TColor ListBackgroundColor() const;
  virtual TColor StripColor(bool ASelected, TdxBarItem* AItem) const;
  virtual int32_t RowHeight() const;
  virtual int32_t DropDownButtonWidth() const;
};

// The standard and enhanced looks.
class TdxBarCustomizationFormStandardPainter : public TdxBarCustomizationFormPainter {
public:
  void PaintFocusFrame(TCanvas* ACanvas, const TRect& R, TdxBarItem* AItem) const override;
};

class TdxBarCustomizationFormFlatPainter : public TdxBarCustomizationFormPainter {
public:
  void PaintEditFrame(TCanvas* ACanvas, TRect& R, bool ASelected) const override;
  void PaintCaptionBox(TCanvas* ACanvas, TRect& R, bool ASelected, TdxBarItem* AItem,
                       const std::string& AText) const override;
  void PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const override;
  void PaintGlyph(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const override;
  void PaintButtonCommand(TCanvas* ACanvas, const TRect& R, bool ASelected, const std::string& ACaption,
                          TdxBarItem* AItem) const override;
  void PaintDropDownButton(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected, const TRect& R) const override;
  void PaintFocusFrame(TCanvas* ACanvas, const TRect& R, TdxBarItem* AItem) const override;
  TColor BackgroundColor(bool ASelected, TdxBarItem* AItem) const override;
  TColor TextColor(bool ASelected) const override;
  TColor StripColor(bool ASelected, TdxBarItem* AItem) const override;

protected:
  // The frame of a selected part and the colours of the drop-down button;
  // the Office 2003 look replaces them.
  virtual void FrameSelection(win::HDC DC, const TRect& R) const;
  virtual TColor DropDownButtonFrameColor() const;
  virtual TColor DropDownButtonSelectedColor(TdxBarItem* AItem) const;
  virtual TColor DropDownButtonFaceColor(TdxBarItem* AItem) const;
};

class TdxBarCustomizationFormOffice11Painter : public TdxBarCustomizationFormFlatPainter {
public:
  void PaintEditFrame(TCanvas* ACanvas, TRect& R, bool ASelected) const override;
  void PaintCaptionBox(TCanvas* ACanvas, TRect& R, bool ASelected, TdxBarItem* AItem,
                       const std::string& AText) const override;
  void PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const override;
  void PaintButtonBackground(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected, const TRect& AArrowRect,
                             const TRect& AStripRect, const TRect& AFullRect) const override;
  void PaintGlyph(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const override;
  TColor BackgroundColor(bool ASelected, TdxBarItem* AItem) const override;
  TColor TextColor(bool ASelected) const override;
  TColor ListBackgroundColor() const override;

protected:
  void FrameSelection(win::HDC DC, const TRect& R) const override;
  TColor DropDownButtonFrameColor() const override;
  TColor DropDownButtonSelectedColor(TdxBarItem* AItem) const override;
  TColor DropDownButtonFaceColor(TdxBarItem* AItem) const override;
};

// Draws its theme parts through the visual-styles layer.
class TdxBarCustomizationFormXPPainter : public TdxBarCustomizationFormPainter {
public:
  void PaintEditFrame(TCanvas* ACanvas, TRect& R, bool ASelected) const override;
  void PaintEditText(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const override;
  void PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const override;
  void PaintGlyph(TCanvas* ACanvas, const TRect& R, bool ASelected, TdxBarItem* AItem) const override;
  void PaintDropDownButton(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected, const TRect& R) const override;
  void PaintFocusFrame(TCanvas* ACanvas, const TRect& R, TdxBarItem* AItem) const override;
  int32_t DropDownButtonWidth() const override;
};

// A painter class is its one shared instance.
using TdxBarCustomizationFormPainterClass = const TdxBarCustomizationFormPainter*;

TdxBarCustomizationFormPainterClass dxBarCustomizationFormStandardPainter();
TdxBarCustomizationFormPainterClass dxBarCustomizationFormFlatPainter();
TdxBarCustomizationFormPainterClass dxBarCustomizationFormOffice11Painter();
TdxBarCustomizationFormPainterClass dxBarCustomizationFormXPPainter();

// The painter that matches the manager's bar painter: the Flat, Office 2003
// and XP looks have their own, every other look (and no manager) the
// standard one. The Customize dialog's PainterClass.
TdxBarCustomizationFormPainterClass CustomizationPainterClassFor(TdxBarManager* AManager);

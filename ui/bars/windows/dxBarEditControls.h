// The item controls of edit and combo items. An edit-like control shows an
// optional glyph and caption on the left and a framed edit part on the right;
// while the Customize dialog is open its width can be dragged at either edge.
// The edit control owns a platform "EDIT" window that is shown over the edit
// part only while the control has the focus; the rest of the time the painter
// draws the text itself. The combo adds a drop-down button and drives the
// item's drop-down window; the combo of strings steps through them with the
// arrow keys and the wheel.
//
// Parts (indexes into Parts()):
//   0 the edit window's part    1 the caption    2 the glyph    3 the combo's button
#pragma once

#include <cstdint>
#include <string>

#include "ui/bars/windows/dxBarWinControl.h"

class TFont;
class TBrush;
class TcxCanvas;
class TCustomdxBarCombo;
class TdxBarEdit;
class TdxBarEditLikeControlDrawParams;

class TdxBarCustomEditControl : public TdxBarWinControl, public IdxBarEditWindowControl {
  DX_CLASS(TdxBarCustomEditControl, TdxBarWinControl)
public:
  using TdxBarWinControl::TdxBarWinControl;
  ~TdxBarCustomEditControl() override;

  TdxBarEdit* GetEdit() const;
  // The StyleEdit font when that style has one, else the bar window's.
  TFont* GetEditFont();
  TdxBarEditLikeControlDrawParams* EditDrawParams();
  // The painter lays the parts out through this.
  std::vector<TRect>& EditParts() { return parts_; }
  // The painter's content step of EditDrawContent: frame, then content.
  void DrawControlContent();
  // The text the painter draws while the window is not shown.
  virtual void PaintText(TcxCanvas* ACanvas, const TRect& R);

  // ---- item control overrides
  bool IsSelected() override;
  TdxBarItemViewLevels GetPossibleViewLevels() override;
  TdxBarItemViewStructure GetDefaultViewStructure() override;
  int32_t GetPartCount() override { return TdxBarWinControl::GetPartCount() + 2; }
  void CalcDrawParams(bool AFull = true) override;
  void CalcParts() override;
  void Draw(const TRect& ARect, TdxBarPaintType AFlag) override;
  TRect GetTextMargins() override;
  int32_t GetTextPartWidth() override;
  int32_t GetExtraWidth() override;
  int32_t GetGlyphPartWidth() override;
  int32_t GetHeight() override;
  int32_t GetWidth() override { return GetSmallWidth(); }
  int32_t GetMinWidth() override { return GetTextPartWidth() + GetMinEditWidth(); }
  bool AcceptsMouse() override;
  void BeginSizing(TPoint APoint) override;
  bool CanSizeAt(TPoint APoint) override;
  void EndSizing(bool AAccept) override;
  void SizeTo(TPoint APoint) override;
  void ShowAndFocus() override;
  // Sizing state, for the bar window and tests.
  bool Sizing() const { return sizing_; }
  int32_t SizingWidth() const { return sizingWidth_; }

  // ---- the bar window's colour request
  win::HWND GetEditWindow() override { return GetWindowHandle(); }
  void GetEditColorInputs(bool& AEnabled, TColor& AStyleTextColor, TColor& AStyleColor,
                          TColor& ABarBrushColor) override;
  win::HBRUSH GetEditBackgroundBrush() override;

  virtual void AdjustFrameRect(TRect& R) { (void)R; }
  virtual void DrawEditFrame();
  virtual void DrawEditContent() = 0;
  // The item rectangle's part that is framed as the edit.
  virtual void GetEditRect(TRect& R);
  virtual int32_t GetMinEditWidth() = 0;
  virtual bool ShowsCaption();
  virtual void UpdateDrawParams() = 0;
  virtual void GetBackgroundBrush(win::HBRUSH& ABrush);

protected:
  std::unique_ptr<TdxBarItemControlDrawParams> CreateDrawParams() override;
  TdxBarPainter* EditPainter() const { return GetPainter(); }

private:
  // The edit's offset from the item's left edge.
  int32_t EditOffset();
  void InvertSizingFrame(int32_t AWidth);

  std::unique_ptr<TBrush> backgroundBrush_;
  int32_t sizingWidth_ = 0;
  bool sizingRightBorder_ = false;
  bool sizing_ = false;
};

class TdxBarEditControl : public TdxBarCustomEditControl {
  DX_CLASS(TdxBarEditControl, TdxBarCustomEditControl)
public:
  TdxBarEditControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink);
  ~TdxBarEditControl() override;

  void Press(bool AByMouse = true) override;
  bool IsTransparent() override { return false; }
  TRect GetDefaultGlyphRect() const override;
  void AttachWindow() override;
  void DetachWindow() override;
  win::HWND GetWindowHandle() override;
  void HideWindow(bool ASave) override;
  void SetFocused(bool AValue) override;
  void SetWindowText(const std::string& AText) override;
  void ShowAndFocus() override;
  void DrawEditContent() override;
  int32_t GetMinEditWidth() override { return 20; }
  void UpdateDrawParams() override { CalcDrawParams(true); }

  // Set once a glass repaint of the whole client area is due.
  bool GlassRepaintPending() const { return GlassRepaintPosted; }

  virtual void CreateWindow();
  virtual void DestroyWindowHandle();
  virtual uint32_t GetWindowStyle() { return 0x40000084; }
  virtual bool DrawsOwnText();

protected:
  void WindowRectChanged() override;
  void WindowProc(win::UINT AMsg, win::WPARAM AWParam, win::LPARAM ALParam, win::LRESULT& AResult) override;
  // The bar window is a toolbar in the middle of a move: no window then.
  bool ParentIsMoving() const;
  // Overridable so that a test can paint as on a glass frame.
  virtual bool IsOnGlass() { return OnGlass(); }

private:
  // The buffered road of a glass frame: the edit paints into an opaque buffer.
  void PaintBuffered(win::HDC DC, const TRect& R);

  win::HWND edit_ = nullptr;
};

class TCustomdxBarComboControl : public TdxBarEditControl {
  DX_CLASS(TCustomdxBarComboControl, TdxBarEditControl)
public:
  using TdxBarEditControl::TdxBarEditControl;
  // The drop-down closes first.
  ~TCustomdxBarComboControl() override;

  TCustomdxBarCombo* GetCombo() const;
  win::HWND GetDropDownWindow();
  bool DroppedDown() const { return droppedDown_; }

  void EnabledChanged() override;
  void Deactivate(bool AImmediate = false) override;
  int32_t GetPartCount() override { return TdxBarEditControl::GetPartCount() + 1; }
  void CalcDrawParams(bool AFull = true) override;
  void CalcParts() override;
  bool ClaimsWindow(win::HWND AWnd) override;
  bool IsDroppedDown() override { return droppedDown_; }
  void AdjustFrameRect(TRect& R) override;
  void DrawEditContent() override;
  bool DrawsOwnText() override;

  // Screen coordinates.
  virtual void GetDropDownPoint(TPoint& P);
  virtual void SetDroppedDown(bool AValue);

protected:
  bool IsSpecialKeyDown(uint16_t AKey, TShiftState AShift) override;
  bool IsSpecialKeyUp(uint16_t AKey, TShiftState AShift) override;
  void HandleSpecialKeyDown(uint16_t& AKey, TShiftState AShift) override;
  void HandleSpecialKeyUp(uint16_t& AKey, TShiftState AShift) override;
  void WindowProc(win::UINT AMsg, win::WPARAM AWParam, win::LPARAM ALParam, win::LRESULT& AResult) override;
  bool IsReadOnly() const;

private:
  bool droppedDownAtPress_ = false;
  bool droppedDown_ = false;
};

class TdxBarCustomCombo;

class TdxBarComboControl : public TCustomdxBarComboControl {
  DX_CLASS(TdxBarComboControl, TCustomdxBarComboControl)
public:
  using TCustomdxBarComboControl::TCustomdxBarComboControl;

  TdxBarCustomCombo* GetStringCombo() const;
  // The index shown while editing.
  int32_t LocalItemIndex() const { return localItemIndex_; }
  // Stores the index and loads its string; an item without an editor repaints.
  virtual void SetLocalItemIndex(int32_t AIndex);
  // Only remembers the index: the list follows what is typed without retyping it.
  void StoreLocalItemIndex(int32_t AIndex) { localItemIndex_ = AIndex; }
  void LoadText() override;
  void SetFocused(bool AValue) override;
  // The face shows the combo's entry, drawn as the list draws its lines.
  void PaintText(TcxCanvas* ACanvas, const TRect& R) override;

protected:
  void WindowProc(win::UINT AMsg, win::WPARAM AWParam, win::LPARAM ALParam, win::LRESULT& AResult) override;

private:
  void Step(int32_t ADelta);

  int32_t localItemIndex_ = -1;
};

// The item control that hosts a real window (an edit) in a bar window. It
// subclasses the window, turns its focus, key and mouse traffic into the
// item's events and into bar navigation (Enter, Esc, Tab, Alt, F10), moves
// the window with the control's layout, and decides when the typed text is
// committed to the item. The descendant creates and destroys the window.
//
// Commit rules: Enter and Tab commit; Esc never does; losing the focus
// commits only with the manager's AlwaysSaveText, and not while Esc is down.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBarElements.h"

class TdxBarWindowItem;

class TdxBarWinControl : public TdxBarItemControl {
  DX_CLASS(TdxBarWinControl, TdxBarItemControl)
public:
  using TdxBarItemControl::TdxBarItemControl;
  ~TdxBarWinControl() override;

  TdxBarWindowItem* GetWindowItem() const;
  bool Focused() const { return focused_; }
  // True while the control itself moves text into the window or focuses it.
  bool Focusing() const { return focusing_; }
  bool HasWindow() { return GetWindowHandle() != nullptr; }

  // ---- item control overrides
  void EnabledChanged() override;
  bool CanClick() override;
  bool CanVisit(TdxBarManager* AManager) override;
  bool CanSelect() override;
  void Deactivate(bool AImmediate = false) override;
  // A bar window that hides takes the edit's focus with it.
  void ParentShownChanged(bool AShown) override;
  void Press(bool AByMouse = true) override;
  void SelectFromMouse() override;
  TClass GetAccessibilityHelperClass() override;
  bool ClaimsWindow(win::HWND AWnd) override;
  bool ClickFromSubMenuCloses() override { return false; }
  bool ActivatesOnKeyboardSelect() override { return true; }
  bool CanTriggerByAccelerator() override { return false; }
  bool IsEditWindowActive() override { return focused_; }
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  void KeyPress(char32_t& AKey) override;

  // ---- the hosted window
  virtual void AttachWindow();
  virtual void DetachWindow();
  virtual win::HWND GetWindowHandle() = 0;
  // The whole text of the window (its length asked first); empty without one.
  virtual void GetWindowText(std::string& AText);
  virtual void HideWindow(bool ASave) = 0;
  virtual void LoadText();
  virtual void SetFocused(bool AValue);
  virtual void SetWindowText(const std::string& AText);
  virtual void ShowAndFocus();
  virtual void SaveText();
  // Where the window belongs, in the bar window's client coordinates; empty
  // for a disabled control or an item without an edit window.
  TRect GetWindowRect();
  void SetWindowRect(const TRect& R);
  TPoint WindowToBarPoint(TPoint P);
  TPoint BarToWindowPoint(TPoint P);

protected:
  virtual void ForwardMouseDown(bool AForward);
  virtual bool IsSpecialKeyDown(uint16_t AKey, TShiftState AShift);
  virtual bool IsSpecialKeyUp(uint16_t AKey, TShiftState AShift);
  virtual void HandleSpecialKeyDown(uint16_t& AKey, TShiftState AShift);
  virtual void HandleSpecialKeyUp(uint16_t& AKey, TShiftState AShift);
  virtual void WindowRectChanged() {}
  virtual void WindowKillFocus(win::HWND ANewFocus) { (void)ANewFocus; }
  // Every message of the attached window passes through here.
  virtual void WindowProc(win::UINT AMsg, win::WPARAM AWParam, win::LPARAM ALParam, win::LRESULT& AResult);
  // The window's own procedure.
  win::LRESULT DefaultWindowProc(win::UINT AMsg, win::WPARAM AWParam, win::LPARAM ALParam);
  // Unbinds the window without touching the focus, the item or the link:
  // for a destructor, when the link may already be gone.
  void ReleaseWindow();
  // Removes the characters the keyboard queued for the window.
  void DiscardPendingChars();
  bool OnGlass() const { return onGlass_; }
  // Set while the control moves text into the window or focuses it.
  void SetFocusing(bool AValue) { focusing_ = AValue; }
  // A special key served as a modifier: the Alt that held it leaves the edit alone.
  void ForgetSpecialKeys() { keyPressedInside_ = 0; }

private:
  static win::LRESULT HostedProc(win::HWND AWnd, win::UINT AMsg, win::WPARAM AWParam, win::LPARAM ALParam);
  void KillFocusMessage(win::WPARAM AWParam, win::LPARAM ALParam, win::LRESULT& AResult);
  bool MouseMessage(win::UINT AMsg, win::WPARAM AWParam, win::LPARAM ALParam, win::LRESULT& AResult);
  void RestoreFocus();

  win::HWND attached_ = nullptr;  // the window whose procedure is ours
  win::WNDPROC prevProc_ = nullptr;
  bool focused_ = false;
  bool focusing_ = false;
  int32_t keyPressedInside_ = 0;
  bool onGlass_ = false;
  TRect windowRect_;
};

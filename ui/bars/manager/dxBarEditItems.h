// Window items: items whose controls host a real edit window in a toolbar
// or menu. The window item holds the committed Text and the events of the
// hosted window; the edit adds MaxLength and ReadOnly; the combo adds a
// drop-down window, which the custom combo supplies itself as an owner-drawn
// list filled from Items.
//
// Text is what was committed (Enter, Tab, or a focus loss with the manager's
// AlwaysSaveText); what is being typed lives in the edit window until then.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes/strings.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"
#include "ui/bars/manager/dxBarItems.h"

class TdxBarDropDownListBox;
class TdxBarComboControl;
class TdxBarPainter;
class TdxBarWinControl;
class TcxCanvas;

class TdxBarWindowItem : public TdxBarItem {
  DX_COMPONENT_CLASS(TdxBarWindowItem, TdxBarItem)
public:
  using TdxBarItem::TdxBarItem;

  bool CanClick() const override { return false; }
  // A button control where the bar window turns its text: no edit window there.
  TClass GetControlClass(bool AIsRotated) override;

  std::string Text() const { return GetText(); }
  virtual std::string GetText() const { return text_; }
  // Commits a text: the controls repaint, Change runs, they repaint again.
  virtual void SetText(const std::string& Value);
  // The control shows no edit window (combos publish the inverse, ShowEditor).
  bool EmptyWindow() const { return emptyWindow_; }
  void SetEmptyWindow(bool Value);

  // The active link while its hosted-window control has the focus; else null.
  TdxBarItemLink* GetEditingLink() const;
  // What the active hosted window holds now; Text without one.
  std::string GetEditingText() const;
  // The keyboard goes into the edit window of the first link with a
  // hosted-window control (with AShowingOnly, of a showing bar window). The
  // link's bar window must be a toolbar: EInvalidCast otherwise.
  virtual void ActivateEditor(bool AShowingOnly);

  // The control of the active link when it is a hosted-window control.
  TdxBarWinControl* GetActiveWinControl() const;

  virtual void Change();
  virtual void CurChange();
  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(win::WORD& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  virtual void KeyUp(win::WORD& Key, TShiftState Shift);

  TNotifyEvent OnChange;
  TNotifyEvent OnCurChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

protected:
  // The controls repaint around Change; an OnChange that frees the item ends it.
  void CommitChange();

private:
  std::string text_;
  bool emptyWindow_ = false;
};

class TdxCustomBarEdit : public TdxBarWindowItem {
  DX_COMPONENT_CLASS(TdxCustomBarEdit, TdxBarWindowItem)
public:
  explicit TdxCustomBarEdit(TComponent* AOwner);
  // A loaded edit has only the glyph of its stream: the default one goes
  // before the first read.
  void ReadState(TReader* Reader) override;
  // Values of 0 and below are ignored.
  void SetWidth(int32_t Value) override;
  // Slot 0 Style, slot 1 StyleEdit.
  int32_t GetStyleCount() const override { return 2; }
  // Not on a toolbar link that hides the caption: the edit is entered instead.
  bool CanUseAccelerator(TdxBarItemLink* ALink) override;
  // The entry of the customization list: 0 an edit, 1 a combo.
  virtual int32_t CustomizationEntryKind() const { return 0; }
  // An edit command, with the drop-down button for a combo entry.
  void DrawCustomizationEntry(TCanvas* ACanvas, const TRect& ARect, bool ASelected) override;
  // The background, then Text on one line from 2 pixels in.
  void DrawCustomizationEditText(TCanvas* ACanvas, const TRect& ARect) override;

  TNotifyEvent OnClick;

private:
  bool glyphLoaded_ = false;
};

class TdxBarEdit : public TdxCustomBarEdit {
  DX_COMPONENT_CLASS(TdxBarEdit, TdxCustomBarEdit)
public:
  using TdxCustomBarEdit::TdxCustomBarEdit;
  // Characters the edit window takes; 0 (also for any value below 1) is no limit.
  int32_t MaxLength() const { return maxLength_; }
  void SetMaxLength(int32_t Value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  TcxStyle* StyleEdit() const;
  void SetStyleEdit(TcxStyle* Value);

private:
  int32_t maxLength_ = 0;
  bool readOnly_ = false;
};

// AcceptKey: whether the key goes to the drop-down window.
using TdxBarCheckKeyForDropDownWindowEvent =
    std::function<void(TObject* Sender, win::WORD Key, TShiftState Shift, bool& AcceptKey)>;
using TdxBarGetDropDownWindowEvent = std::function<void(TObject* Sender, win::HWND& Window)>;

class TCustomdxBarCombo : public TdxBarEdit {
  DX_COMPONENT_CLASS(TCustomdxBarCombo, TdxBarEdit)
public:
  using TdxBarEdit::TdxBarEdit;
  int32_t CustomizationEntryKind() const override { return 1; }
  bool ShowEditor() const { return !EmptyWindow(); }
  void SetShowEditor(bool Value) { SetEmptyWindow(!Value); }

  // Whether a key pressed while dropped down goes to the drop-down window:
  // all but Tab, Enter and Esc, unless OnCheckKeyForDropDownWindow says otherwise.
  virtual bool CheckKeyForDropDownWindow(win::WORD Key, TShiftState Shift);
  // OnGetDropDownWindow's window; null when it is unassigned.
  virtual win::HWND GetDropDownWindow();
  virtual void InitDropDownWindow() {}
  // The active link's control is dropped down.
  bool IsDroppedDown() const;
  // Keeps the drop-down window of the given size inside the work area of the
  // monitor at (X, Y), opening it to the left of or above the item when there
  // is more room there.
  void PositionDropDown(int32_t& X, int32_t& Y);
  // Shows the drop-down window at a screen point below (or beside) the item.
  virtual void DropDown(int32_t X, int32_t Y);
  virtual void CloseUp();

  TdxBarCheckKeyForDropDownWindowEvent OnCheckKeyForDropDownWindow;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDropDown;
  TdxBarGetDropDownWindowEvent OnGetDropDownWindow;

protected:
  virtual void AfterDropDown() {}
  // The window's size for PositionDropDown; the list box overrides it.
  virtual TSize DropDownWindowSize();
  // The active link's item rectangle and whether it sits where the window
  // opens sideways (a sub-menu or a vertical bar).
  virtual bool ActiveItemPlacement(TRect& AItemRect, bool& ASideways) const;
};

using TdxBarDrawItemEvent = std::function<void(TObject* Sender, int32_t AIndex, TRect ARect, TOwnerDrawState AState)>;
using TdxBarMeasureItemEvent = std::function<void(TObject* Sender, int32_t AIndex, int32_t& AHeight)>;

class TdxBarCustomCombo : public TCustomdxBarCombo {
  DX_COMPONENT_CLASS(TdxBarCustomCombo, TCustomdxBarCombo)
public:
  explicit TdxBarCustomCombo(TComponent* AOwner);
  // The list box goes first, then Items.
  ~TdxBarCustomCombo() override;

  TdxBarDropDownListBox* DropDownListBox() const { return listBox_; }
  int32_t DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int32_t Value) { dropDownCount_ = Value; }
  // 0: as wide as the edit and the widest item.
  int32_t DropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(int32_t Value) { dropDownWidth_ = Value; }
  // 0: the height of the font.
  int32_t ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int32_t Value) { itemHeight_ = Value; }
  int32_t ItemIndex() const { return itemIndex_; }
  // -1 for an index outside Items; Text follows, and OnChange fires even when
  // the text stays (another entry with the same string).
  virtual void SetItemIndex(int32_t Value);
  TStringList* Items() const { return items_.get(); }
  void SetItems(TStrings* Value) { items_->Assign(Value); }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);

  // The index follows the text first: that of the text in Items, -1 when absent.
  void SetText(const std::string& Value) override;

  // Only PageUp, PageDown, Up and Down without shift keys go to the list.
  bool CheckKeyForDropDownWindow(win::WORD Key, TShiftState Shift) override;
  // The list box unless OnGetDropDownWindow gives another window.
  win::HWND GetDropDownWindow() override;
  // The list takes the edit's font and colours, a copy of Items and its size.
  void InitDropDownWindow() override;
  void DropDown(int32_t X, int32_t Y) override;
  void CloseUp() override;
  void CurChange() override;

  // The item sharing the longest prefix with AText (case ignored; the first
  // of equals); -1 when none shares even the first character.
  int32_t FindItemByPrefix(const std::string& AText) const;
  // The combo control's local index and the list's selection follow the
  // edit window's text.
  void SyncListSelection();

  virtual void DrawItem(TdxBarPainter* APainter, int32_t AIndex, TOwnerDrawState AState, const TRect& ARect);
  // The face of AControl: the entry it shows drawn on ACanvas as a list line
  // with no state, the control's local index while it is being edited.
  void DrawInterior(TdxBarComboControl* AControl, TdxBarPainter* APainter, TcxCanvas* ACanvas, const TRect& R);
  bool DrawingInterior() const { return drawingCanvas_ != nullptr; }
  // The drawing canvas while the interior is drawn, else the list's.
  virtual TcxCanvas* GetCanvas();
  virtual int32_t GetDropDownWidth();
  virtual void MeasureItem(int32_t AIndex, int32_t& AHeight);
  virtual void GetItemWidth(int32_t AIndex, int32_t& AWidth);

  TdxBarDrawItemEvent OnDrawItem;
  TdxBarMeasureItemEvent OnMeasureItem;

protected:
  void AfterDropDown() override;
  TSize DropDownWindowSize() override;
  // The width of the active control's edit part; 0 without one.
  virtual int32_t ActiveEditWidth() const;

private:
  void ItemsChanged(TObject* Sender);

  std::unique_ptr<TStringList> items_;
  TdxBarDropDownListBox* listBox_ = nullptr;  // owned as a component
  TcxCanvas* drawingCanvas_ = nullptr;  // set only while a face is drawn
  TdxBarComboControl* interiorControl_ = nullptr;  // the control whose face that is
  std::unique_ptr<TcxCanvas> listCanvas_;  // over the list's canvas, made on first use
  int32_t dropDownCount_ = 8;
  int32_t dropDownWidth_ = 0;
  int32_t itemHeight_ = 0;
  int32_t itemIndex_ = -1;
  bool sorted_ = false;
};

class TdxBarCombo : public TdxBarCustomCombo {
  DX_COMPONENT_CLASS(TdxBarCombo, TdxBarCustomCombo)
public:
  using TdxBarCustomCombo::TdxBarCustomCombo;
};

// Declares the published properties of the edit and combo items (called by
// dxBarItemsRegisterProperties).
void dxBarEditItemsRegisterProperties();

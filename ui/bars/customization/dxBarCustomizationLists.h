// The helpers behind the Customize dialog's three lists. Each takes over its
// list box's window procedure and events; the lists never hold data of their
// own but are refilled from the edited manager through the list protocol
// (dxWM_LB_SYNCHRONIZE and its two siblings).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"

class TdxBarCustomCustomizationForm;
class TdxBarManager;

// Passes Message to the window procedure a list took over, or to the control's
// own when there was none.
void CallPreviousWindowProc(TControl* AControl, const std::function<void(TMessage&)>& APrevious, TMessage& Message);

class TdxBarCustomizationFormListBoxHelper {
public:
  TdxBarCustomizationFormListBoxHelper(TdxBarCustomCustomizationForm* AOwner, TCustomListBox* AListBox);
  virtual ~TdxBarCustomizationFormListBoxHelper();
  TdxBarCustomizationFormListBoxHelper(const TdxBarCustomizationFormListBoxHelper&) = delete;
  TdxBarCustomizationFormListBoxHelper& operator=(const TdxBarCustomizationFormListBoxHelper&) = delete;

  TdxBarManager* BarManager() const;
  TCustomListBox* ListBox() const { return listBox_; }
  TdxBarCustomCustomizationForm* Owner() const { return owner_; }

protected:
  virtual void ListWindowProc(TMessage& Message);
  void CallPrevious(TMessage& Message);

  TdxBarCustomCustomizationForm* owner_;
  TCustomListBox* listBox_;

private:
  std::function<void(TMessage&)> previous_;
};

class TdxBarCustomizationFormBarListHelper : public TdxBarCustomizationFormListBoxHelper {
public:
  TdxBarCustomizationFormBarListHelper(TdxBarCustomCustomizationForm* AOwner, TCustomListBox* AListBox);
  // The row's bar draws as a check box (its visibility) and its caption.
  void DrawItem(int32_t Index, TRect Rect, TOwnerDrawState State);

protected:
  void ListWindowProc(TMessage& Message) override;

private:
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void KeyDown(win::WORD& Key, TShiftState Shift);
};

class TdxBarCustomizationFormCategoryListHelper : public TdxBarCustomizationFormListBoxHelper {
public:
  TdxBarCustomizationFormCategoryListHelper(TdxBarCustomCustomizationForm* AOwner, TCustomListBox* AListBox);

protected:
  void ListWindowProc(TMessage& Message) override;

private:
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void KeyDown(win::WORD& Key, TShiftState Shift);
  // Accepts only the list's own drag and moves the dragged category to the row under the mouse.
  void DragOver(TObject* Source, int32_t X, int32_t Y, bool& Accept);
  int32_t draggedIndex_ = -1;
};

class TdxBarCustomizationFormItemsListHelper : public TdxBarCustomizationFormListBoxHelper {
public:
  TdxBarCustomizationFormItemsListHelper(TdxBarCustomCustomizationForm* AOwner, TCustomListBox* AListBox);

protected:
  void ListWindowProc(TMessage& Message) override;

private:
  void DblClick();
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void KeyDown(win::WORD& Key, TShiftState Shift);
};

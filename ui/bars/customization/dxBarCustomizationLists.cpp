/*
 * Connects the Customize dialog's list boxes to the bar manager being edited. A helper hooks its
 * list's window procedure and events on construction and lets them go on destruction, so the list
 * box must outlive it. Synchronize messages refill a list or rename one row, while selection and
 * update messages are handed to the form. Mouse and keyboard input mostly ends in the form's
 * methods and actions, but category dragging and item dragging go straight to the manager.
 * Choosing a category refreshes the commands list, which reads the chosen row back from the
 * categories list.
 */
#include "ui/bars/customization/dxBarCustomizationLists.h"

#include <algorithm>

#include "platform/gdi/text.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/customization/dxBarCustomizationPainters.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/windows/dxBarPopupMenu.h"

namespace {

// Tells only that this press is the second of a double click; the caller has already ruled out the
// other buttons.
bool IsLeftDoubleClick(TShiftState Shift) { return Shift.Contains(ssDouble); }

// A right-to-left list puts the check box at the right end and reads backwards.
bool IsRightToLeft(TCustomListBox* AList) { return AList->BiDiMode() != bdLeftToRight; }

bool NoShift(TShiftState Shift) {
  return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

}  // namespace

// ---------------------------------------------------------------- base

TdxBarCustomizationFormListBoxHelper::TdxBarCustomizationFormListBoxHelper(TdxBarCustomCustomizationForm* AOwner,
                                                                           TCustomListBox* AListBox)
    : owner_(AOwner), listBox_(AListBox), previous_(AListBox->WindowProc) {
  // The previous procedure is copied in the initializer list before this line replaces it; the
  // other way round the helper would forward messages to itself. The call is virtual, so each
  // derived helper sees the messages first.
  listBox_->WindowProc = [this](TMessage& m) { ListWindowProc(m); };
}

TdxBarCustomizationFormListBoxHelper::~TdxBarCustomizationFormListBoxHelper() {
  // The handlers capture this helper, so one left behind would run on a destroyed object. The list
  // clears handlers that only some helpers set, which lets this one destructor serve them all.
  listBox_->WindowProc = previous_;
  listBox_->OnClick = nullptr;
  listBox_->OnDblClick = nullptr;
  listBox_->OnMouseDown = nullptr;
  listBox_->OnMouseUp = nullptr;
  listBox_->OnKeyDown = nullptr;
  listBox_->OnDrawItem = nullptr;
  listBox_->OnDragOver = nullptr;
  listBox_->OnEndDrag = nullptr;
  listBox_->SetDragMode(dmManual);
}

TdxBarManager* TdxBarCustomizationFormListBoxHelper::BarManager() const { return owner_->BarManager(); }

void TdxBarCustomizationFormListBoxHelper::ListWindowProc(TMessage& Message) { CallPrevious(Message); }

void TdxBarCustomizationFormListBoxHelper::CallPrevious(TMessage& Message) {
  CallPreviousWindowProc(listBox_, previous_, Message);
}

void CallPreviousWindowProc(TControl* AControl, const std::function<void(TMessage&)>& APrevious, TMessage& Message) {
  // An empty function means that nothing was hooked before. WndProc is then called directly,
  // because going through WindowProc would enter the helper again without end.
  if (APrevious)
    APrevious(Message);
  else
    AControl->WndProc(Message);
}

// ---------------------------------------------------------------- bars

TdxBarCustomizationFormBarListHelper::TdxBarCustomizationFormBarListHelper(TdxBarCustomCustomizationForm* AOwner,
                                                                           TCustomListBox* AListBox)
    : TdxBarCustomizationFormListBoxHelper(AOwner, AListBox) {
  listBox_->OnClick = [this](TObject*) { owner_->ListClicked(listBox_); };
  listBox_->OnDrawItem = [this](TWinControl*, int32_t i, TRect r, TOwnerDrawState s) { DrawItem(i, r, s); };
  listBox_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    MouseDown(b, s, x, y);
  };
  listBox_->OnKeyDown = [this](TObject*, win::WORD& k, TShiftState s) { KeyDown(k, s); };
  // The canvas needs the list's font before it can measure a row. "Zg" has both a tall letter and
  // a descender; a text height of 13 gives rows of 15.
  listBox_->Canvas()->Font()->Assign(listBox_->Font());
  listBox_->SetItemHeight(listBox_->Canvas()->TextHeight("Zg") + 2);
  listBox_->SetMultiSelect(BarManager()->InDesigner());
}

// A synchronize message with a bar in WParam renames the row given in LParam; with zero it
// rebuilds the whole list. Every message still goes on to the previous procedure afterwards.
void TdxBarCustomizationFormBarListHelper::ListWindowProc(TMessage& Message) {
  if (Message.Msg == dxWM_LB_SYNCHRONIZE()) {
    TStrings* items = listBox_->Items();
    if (Message.WParam != 0) {
      auto* bar = reinterpret_cast<TdxBar*>(Message.WParam);
      const int32_t row = int32_t(Message.LParam);
      // The row is changed only if it still holds this very bar, so an outdated index does
      // nothing.
      if (row >= 0 && row < items->Count() && items->Objects(row) == bar) items->SetStrings(row, bar->Caption());
    } else {
      items->Clear();
      TdxBars* bars = BarManager()->Bars();
      for (int32_t i = 0; i < bars->Count(); ++i) {
        TdxBar* bar = bars->GetItem(i);
        // Hidden bars are listed only in the designer. The bar is stored beside its caption, which
        // is what the single-row update compares.
        if (BarManager()->InDesigner() || !bar->Hidden()) items->AddObject(bar->Caption(), bar);
      }
    }
  } else if (Message.Msg == dxWM_LB_SYNCHRONIZESELECTION()) {
    owner_->SyncListSelection(listBox_);
  } else if (Message.Msg == dxWM_LB_UPDATEEVENTS()) {
    owner_->UpdateToolbarActions();
  }
  CallPrevious(Message);
}

void TdxBarCustomizationFormBarListHelper::DrawItem(int32_t Index, TRect Rect, TOwnerDrawState State) {
  TdxBar* bar = owner_->BarAtIndex(Index);
  if (!bar) return;
  TCanvas* c = listBox_->Canvas();
  c->FillRect(Rect);
  const int32_t side = Rect.Height();
  const bool rtl = IsRightToLeft(listBox_);
  // The check box is a square as wide as the row is high. In a row from 0 to 200 that is 15 high,
  // it takes 0 to 15 and the text starts at 17; right to left, it takes 185 to 200 and the text
  // ends at 183.
  TRect box = rtl ? TRect(Rect.Right - side, Rect.Top, Rect.Right, Rect.Bottom)
                  : TRect(Rect.Left, Rect.Top, Rect.Left + side, Rect.Bottom);
  TdxBarCustomizationFormPainterClass painter = owner_->PainterClass();
  painter->PaintCheckBox(c, box, bar->CanClose(), bar->GetVisible());
  TRect text = Rect;
  if (rtl)
    text.Right = box.Left - 2;
  else
    text.Left = box.Right + 2;
  // A clear brush keeps the text from painting its own background; the solid style is put back for
  // the fills that follow.
  c->Brush()->SetStyle(bsClear);
  win::UINT flags = win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX;
  if (rtl) flags |= win::DT_RTLREADING | win::DT_RIGHT;
  win::DrawText(c->Handle(), bar->Caption(), -1, &text, flags);
  c->Brush()->SetStyle(bsSolid);
  (void)State;
}

void TdxBarCustomizationFormBarListHelper::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button != mbLeft) return;
  const int32_t row = listBox_->ItemAtPos(TPoint(X, Y), true);
  if (row < 0) return;
  const TRect r = listBox_->ItemRect(row);
  // The right edge is exclusive, hence the different comparisons. With a height of 15 and a row
  // from 0 to 200, the box answers to X 0 to 14, or to 185 to 199 when mirrored.
  const bool onCheckBox = IsRightToLeft(listBox_) ? r.Right - X <= listBox_->ItemHeight()
                                                              : X - r.Left < listBox_->ItemHeight();
  // A single press toggles on the check box and a double click toggles beside it. A double click
  // on the box therefore toggles once, by its first press, and does not undo itself with the
  // second.
  if (onCheckBox != IsLeftDoubleClick(Shift)) owner_->ToggleBarVisible(row);
}

void TdxBarCustomizationFormBarListHelper::KeyDown(win::WORD& Key, TShiftState) {
  switch (Key) {
    // Space acts on the focused row, while Insert and Delete run the same actions as the form's
    // commands.
    case win::VK_SPACE: owner_->ToggleBarVisible(listBox_->ItemIndex()); break;
    case win::VK_INSERT: owner_->aNewToolBar->Execute(); break;
    case win::VK_DELETE: owner_->aDeleteToolBar->Execute(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- categories

TdxBarCustomizationFormCategoryListHelper::TdxBarCustomizationFormCategoryListHelper(
    TdxBarCustomCustomizationForm* AOwner, TCustomListBox* AListBox)
    : TdxBarCustomizationFormListBoxHelper(AOwner, AListBox) {
  listBox_->OnClick = [this](TObject*) { owner_->FullRefresh(owner_->ItemsListBox()); };
  listBox_->OnDragOver = [this](TObject*, TObject* Source, int32_t X, int32_t Y, TDragState, bool& Accept) {
    DragOver(Source, X, Y, Accept);
  };
  // Ends what MouseDown began: automatic dragging is on only from a press on a row until the drag
  // ends.
  listBox_->OnEndDrag = [this](TObject*, TObject*, int32_t, int32_t) { listBox_->SetDragMode(dmManual); };
  listBox_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    MouseDown(b, s, x, y);
  };
  listBox_->OnKeyDown = [this](TObject*, win::WORD& k, TShiftState s) { KeyDown(k, s); };
}

void TdxBarCustomizationFormCategoryListHelper::DragOver(TObject* Source, int32_t X, int32_t Y, bool& Accept) {
  Accept = Source == listBox_;
  if (!Accept) return;
  // The categories move while the mouse moves: each row passed over takes the dragged one.
  const int32_t row = listBox_->ItemAtPos(TPoint(X, Y), true);
  TdxBarManagerCategories* categories = BarManager()->Categories();
  // The smaller count keeps both indexes valid in the list and in the manager's categories, since
  // both are moved below.
  const int32_t count = std::min(listBox_->Count(), categories->Count());
  if (row < 0 || row >= count || draggedIndex_ < 0 || draggedIndex_ >= count || row == draggedIndex_) return;
  // Manager and list make the same move and so stay in step. Dragging row 1 of A, B, C, D over row
  // 3 gives A, C, D, B; draggedIndex_ becomes 3, so further movement over that row changes
  // nothing.
  categories->Move(draggedIndex_, row);
  listBox_->Items()->Move(draggedIndex_, row);
  listBox_->SetItemIndex(row);
  draggedIndex_ = row;
}

void TdxBarCustomizationFormCategoryListHelper::ListWindowProc(TMessage& Message) {
  if (Message.Msg == dxWM_LB_SYNCHRONIZE()) {
    TStrings* items = listBox_->Items();
    items->Clear();
    TdxBarManager* m = BarManager();
    for (int32_t i = 0; i < m->Categories()->Count(); ++i)
      if (m->InDesigner() || m->GetCategoryVisible(i)) items->Add(m->Categories()->Strings(i));
    // A refill selects the first category, so that the commands list has one to show; an empty
    // list keeps no selection.
    if (items->Count() > 0) listBox_->SetItemIndex(0);
  }
  CallPrevious(Message);
}

void TdxBarCustomizationFormCategoryListHelper::MouseDown(TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  const int32_t row = listBox_->ItemAtPos(TPoint(X, Y), true);
  if (Button == mbLeft) {
    if (BarManager()->InDesigner() && row >= 0) {
      // Only the designer may reorder categories. The selected row is remembered as the one to
      // move, and DragOver updates it from there.
      draggedIndex_ = listBox_->ItemIndex();
      listBox_->SetDragMode(dmAutomatic);
    }
    return;
  }
  if (Button != mbRight) return;
  if (listBox_->CanFocus()) listBox_->SetFocus();
  // A right press first selects the row under the mouse and refreshes its commands, so the popup
  // menu acts on what was clicked.
  if (row >= 0 && row != listBox_->ItemIndex()) {
    listBox_->SetItemIndex(row);
    owner_->FullRefresh(owner_->ItemsListBox());
  }
  if (BarManager()->InDesigner() && owner_->CategoriesPopupMenu) {
    const TPoint p = listBox_->ClientToScreen(TPoint(X, Y));
    owner_->CategoriesPopupMenu->Popup(p.X, p.Y);
  }
}

void TdxBarCustomizationFormCategoryListHelper::KeyDown(win::WORD& Key, TShiftState Shift) {
  // Editing keys work only in the designer and without Shift, Ctrl or Alt.
  if (!BarManager()->InDesigner() || !NoShift(Shift)) return;
  if (Key == win::VK_INSERT) owner_->CategoriesInsertClick(listBox_);
  if (Key == win::VK_DELETE) owner_->CategoriesDeleteClick(listBox_);
}

// ---------------------------------------------------------------- commands

TdxBarCustomizationFormItemsListHelper::TdxBarCustomizationFormItemsListHelper(TdxBarCustomCustomizationForm* AOwner,
                                                                               TCustomListBox* AListBox)
    : TdxBarCustomizationFormListBoxHelper(AOwner, AListBox) {
  listBox_->SetItemHeight(22);
  TControlStyle style = listBox_->ControlStyle();
  // Without csCaptureMouse the control does not capture the mouse by itself on a press; MouseDown
  // uses DragDetect to follow it. csOpaque fits the erase handling below, where the list covers
  // its whole client area.
  style.Exclude(csCaptureMouse);
  style.Include(csOpaque);
  listBox_->SetControlStyle(style);
  listBox_->SetMultiSelect(BarManager()->InDesigner());
  listBox_->SetItemHeight(22);
  listBox_->OnClick = [this](TObject*) { owner_->ListClicked(listBox_); };
  listBox_->OnDblClick = [this](TObject*) { DblClick(); };
  listBox_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    MouseDown(b, s, x, y);
  };
  listBox_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) { MouseUp(b, s, x, y); };
  listBox_->OnKeyDown = [this](TObject*, win::WORD& k, TShiftState s) { KeyDown(k, s); };
}

// Unlike the other two lists, this one passes a message on first and acts afterwards; only
// background erasing is answered here alone.
void TdxBarCustomizationFormItemsListHelper::ListWindowProc(TMessage& Message) {
  if (Message.Msg == win::WM_ERASEBKGND) {
    // Rows paint themselves; only the room below the last one is filled here.
    if (listBox_->HandleAllocated()) {
      TRect r = listBox_->ClientRect();
      const int32_t count = listBox_->Count();
      // With 10 rows of 22 in a client area 300 high, only 220 to 300 is filled. When the rows
      // reach the bottom, nothing is left to fill.
      if (count > 0) r.Top = std::max(r.Top, listBox_->ItemRect(count - 1).Bottom);
      if (r.Top < r.Bottom) {
        const auto dc = reinterpret_cast<win::HDC>(Message.WParam);
        if (dc) {
          win::HBRUSH brush = win::CreateSolidBrush(ColorToRGB(listBox_->Color()));
          win::FillRect(dc, &r, brush);
          win::DeleteObject(brush);
        }
      }
    }
    // A result of 1 reports the background as erased. Passing the message on would erase the rows
    // as well and make them flicker.
    Message.Result = 1;
    return;
  }
  CallPrevious(Message);
  if (Message.Msg == win::WM_MOUSEACTIVATE) {
    // This message carries no mouse position, so the cursor is asked. The row is selected already
    // while the click is activating the window.
    win::POINT p{};
    win::GetCursorPos(&p);
    const TPoint local = listBox_->ScreenToClient(TPoint(p.X, p.Y));
    const int32_t row = listBox_->ItemAtPos(local, true);
    if (row >= 0) listBox_->SetItemIndex(row);
  } else if (Message.Msg == dxWM_LB_SYNCHRONIZE()) {
    TStrings* items = listBox_->Items();
    if (Message.WParam != 0) {
      auto* item = reinterpret_cast<TdxBarItem*>(Message.WParam);
      const int32_t row = int32_t(Message.LParam);
      if (row >= 0 && row < items->Count() && items->Objects(row) == item) items->SetStrings(row, item->Caption());
    } else {
      TCustomListBox* categories = owner_->CategoriesListBox();
      if (categories->ItemIndex() >= 0) {
        // Outside the designer the categories list leaves out hidden categories, so its row number
        // has to be translated into the manager's index.
        const int32_t category = BarManager()->GetRealCategoryIndex(categories->ItemIndex());
        TList shown;
        BarManager()->GetShownItemsOfCategory(category, &shown);
        for (int32_t i = 0; i < shown.Count(); ++i) {
          auto* item = static_cast<TdxBarItem*>(shown.Items(i));
          items->AddObject(item->Caption(), item);
        }
      }
    }
  } else if (Message.Msg == dxWM_LB_SYNCHRONIZESELECTION()) {
    owner_->SyncListSelection(listBox_);
  } else if (Message.Msg == dxWM_LB_UPDATEEVENTS()) {
    owner_->UpdateCommandActions();
  }
}

void TdxBarCustomizationFormItemsListHelper::DblClick() {
  if (TdxBarItem* item = owner_->SelectedItem()) BarManager()->OpenItemDefaultEvent(item);
}

void TdxBarCustomizationFormItemsListHelper::MouseDown(TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  bool drag = false;
  if (Button == mbLeft && listBox_->HandleAllocated()) {
    win::POINT p{};
    win::GetCursorPos(&p);
    // DragDetect waits until the button is released or the mouse leaves a small area around the
    // point, so it separates a click from a drag before anything else is done.
    drag = win::DragDetect(listBox_->Handle(), p);
  }
  if (Button == mbRight) {
    if (listBox_->CanFocus()) listBox_->SetFocus();
    const int32_t row = listBox_->ItemAtPos(TPoint(X, Y), true);
    if (row >= 0) {
      // In a multiple-selection list the item index only moves the focus, so the old selection is
      // cleared and the clicked row is selected explicitly.
      if (listBox_->MultiSelect()) listBox_->ClearSelection();
      listBox_->SetItemIndex(row);
      if (listBox_->MultiSelect()) listBox_->SetSelected(row, true);
    }
  }
  owner_->ListClicked(listBox_);
  // The form is told of the selection first; a drag then starts only for exactly one selected
  // item.
  if (drag && owner_->SelectedCount(listBox_) == 1)
    if (TdxBarItem* item = owner_->SelectedItem()) BarManager()->DragItem(item, nullptr);
}

void TdxBarCustomizationFormItemsListHelper::MouseUp(TMouseButton Button, TShiftState, int32_t, int32_t) {
  // The menu opens on release, after MouseDown has selected the row under the mouse.
  if (Button == mbRight && BarManager()->InDesigner() && owner_->CommandsPopupMenu)
    owner_->CommandsPopupMenu->PopupFromCursorPos();
}

void TdxBarCustomizationFormItemsListHelper::KeyDown(win::WORD& Key, TShiftState Shift) {
  if (!BarManager()->InDesigner()) return;
  const bool ctrlOnly = Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
  if (ctrlOnly && Key == win::VK_UP) {
    owner_->aMoveUpItem->Execute();
    // Clearing the key stops the list from also moving its own selection with the arrow.
    Key = 0;
  } else if (ctrlOnly && Key == win::VK_DOWN) {
    owner_->aMoveDownItem->Execute();
    Key = 0;
  } else if (NoShift(Shift) && Key == win::VK_INSERT) {
    owner_->aAddItem->Execute();
  } else if (NoShift(Shift) && Key == win::VK_DELETE) {
    owner_->aDeleteItem->Execute();
  }
}

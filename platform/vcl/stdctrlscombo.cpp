// TCustomComboBox: an edit (or a fixed text) with a button that drops a
// list of items in a popup window. The edit part is a child edit control, as
// on the platform; the list window never takes the focus, so the keys stay
// with the combo while the mouse is captured by the list.
#include <algorithm>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

namespace {
// Added above and below the text line when LayoutEdit works out the height of the combo.
constexpr int32_t kTextMargin = 3;
}  // namespace

// The edit part: keys that belong to the combo go to it first.
class TComboEdit : public TCustomEdit {
public:
  // The combo owns this edit and stays the one tab stop. The edit has no border because the combo
  // window draws the edge around both.
  TComboEdit(TCustomComboBox* combo) : TCustomEdit(combo), combo_(combo) {
    SetBorderStyle(bsNone);
    SetTabStop(false);
    SetParentFont(true);
    SetAutoSize(false);
  }

protected:
  // The key passes through three stages: the combo's OnKeyDown handler, then ComboKey, then the
  // plain edit. A stage that uses the key stops the rest. A handler does so by setting Key to 0.
  void KeyDown(WORD& Key, TShiftState Shift) override {
    if (combo_->OnKeyDown) {
      combo_->OnKeyDown(combo_, Key, Shift);
      if (Key == 0) return;
    }
    if (combo_->ComboKey(Key, Shift)) {
      Key = 0;
      return;
    }
    TCustomEdit::KeyDown(Key, Shift);
  }
  void KeyPress(char16_t& Key) override {
    if (combo_->OnKeyPress) {
      combo_->OnKeyPress(combo_, Key);
      if (Key == 0) return;
    }
    // Enter and Esc still reach OnKeyPress above but go no further, so the edit never handles them
    // as characters.
    if (Key == u'\r' || Key == 27) return;
    TCustomEdit::KeyPress(Key);
  }
  void Change() override {
    TCustomEdit::Change();
    // ShowText sets settingEdit_ while it writes the edit. Without this test a change made by code
    // would look like typing: the index would be looked up again and OnChange would fire.
    if (!combo_->settingEdit_) combo_->EditChanged();
  }
  void Dispatch(TMessage& message) override {
    if (message.Msg == WM_GETDLGCODE) {
      TCustomEdit::Dispatch(message);
      // While the list is down, Enter and Esc must come here to close it instead of being taken by
      // dialog navigation.
      if (combo_->DroppedDown()) message.Result |= DLGC_WANTALLKEYS;
      return;
    }
    TCustomEdit::Dispatch(message);
  }
  // Closes the list for the editable styles. The combo's own WMKillFocus skips them, because it
  // also runs when the combo merely hands the focus to this edit.
  void WMKillFocus(TMessage& m) override {
    TCustomEdit::WMKillFocus(m);
    combo_->SetDroppedDown(false);
  }

private:
  TCustomComboBox* combo_;
};

// The dropped list: a popup window below the combo that holds the mouse
// while it is shown.
class TComboListWindow : public TCustomControl {
public:
  explicit TComboListWindow(TCustomComboBox* combo) : TCustomControl(combo), combo_(combo) {
    controlStyle_ = {csCaptureMouse};
    SetVisible(false);
    bar_.Vertical = true;
    bar_.OnScroll = [this](TScrollCode code, int32_t pos) {
      if (code != scEndScroll) SetTop(pos);
    };
  }

  int32_t Highlight() const { return highlight_; }
  bool Shown() const { return shown_; }

  // Takes the combo's rectangle in screen coordinates. The bounds must be set before the scrolling
  // steps, since SetTop and Layout derive the row count from the client height.
  void ShowBelow(TRect comboScreen) {
    const int32_t count = combo_->Items()->Count();
    // With a drop-down count of 8, 20 items give 8 rows, 3 items give 3, and an empty list still
    // gives one blank row. std::clamp requires DropDownCount() to be at least 1.
    const int32_t rows = std::clamp(count, 1, combo_->DropDownCount());
    // The 2 extra pixels are for the thin window border at top and bottom.
    const int32_t h = rows * combo_->ItemHeight() + 2;
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int32_t y = comboScreen.Bottom;
    // The list flips above the combo only if it does not fit below and does fit above. With a work
    // area of 0 to 1040, a combo at 1000 to 1021 and h = 162, the bottom would be 1183, so y
    // becomes 838.
    if (y + h > work.Bottom && comboScreen.Top - h >= work.Top) y = comboScreen.Top - h;
    SetBounds(comboScreen.Left, y, comboScreen.Width(), h);
    highlight_ = combo_->ItemIndex();
    top_ = 0;
    Layout();
    // Starting from top_ = 0, this scrolls just far enough. For item 12 with 8 rows, SetTop gets
    // 12 - 8 + 1 = 5, and rows 5 to 12 show.
    EnsureVisible(highlight_);
    SetWindowPos(Handle(), HWND_TOPMOST, Left(), Top(), Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    shown_ = true;
    // The capture sends presses outside the list to WMLButtonDown, which is how a click elsewhere
    // closes it.
    SetMouseCapture(true);
    Invalidate();
  }

  void HideList() {
    if (!shown_) return;
    // Cleared before the capture is released and the window hidden, so a WM_CANCELMODE arriving
    // meanwhile finds the list closed and does not call ListClosed again.
    shown_ = false;
    if (MouseCapture()) SetMouseCapture(false);
    if (HandleAllocated()) {
      barMouse_.Cancel(*this);
      ShowWindow(Handle(), SW_HIDE);
    }
  }

  // Callers may pass an index out of range; it is clamped to the items. Only the highlight moves:
  // the combo's itemIndex_ changes later, if ListClosed is told that an item was chosen.
  void MoveHighlight(int32_t index) {
    const int32_t count = combo_->Items()->Count();
    if (count == 0) return;
    highlight_ = std::clamp(index, 0, count - 1);
    EnsureVisible(highlight_);
    Invalidate();
  }
  int32_t PageRows() const { return std::max(1, combo_->DropDownCount()); }

protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    TCustomForm* form = combo_->GetParentForm();
    // For a popup window this handle names the owner, not a clipping parent, so the list stays
    // above the form yet may reach beyond its edges.
    Params.WndParent = form && form->HandleAllocated() ? form->Handle() : nullptr;
    Params.WinClassName = "TComboListWindow";
  }

  void Paint() override {
    TCanvas* c = Canvas();
    c->Font()->Assign(combo_->Font());
    const TRect client = ClientRect();
    // Items may have changed while the list was open, and ItemsChanged only invalidates, so the
    // scroll bar is worked out again here.
    Layout();
    TRect list = client;
    if (!bar_.Bounds.IsEmpty()) list.Right = bar_.Bounds.Left;
    FillColorRect(c->Handle(), list, combo_->Color());
    const int32_t h = combo_->ItemHeight();
    TStrings* items = combo_->Items();
    for (int32_t i = top_; i < items->Count() && (i - top_) * h < list.Bottom; ++i) {
      const TRect r{list.Left, (i - top_) * h, list.Right, (i - top_ + 1) * h};
      const bool sel = i == highlight_;
      TOwnerDrawState state;
      if (sel) state.Include(odSelected);
      // Brush and font colour are set again for each row because they depend on the highlight, and
      // an OnDrawItem handler may have altered them in the row before.
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(sel ? clHighlight : combo_->Color());
      c->Font()->SetColor(sel ? clHighlightText : combo_->Font()->Color());
      // The clip keeps long text or a handler's drawing inside its own row; RestoreDC removes it
      // before the next one.
      const int saved = SaveDC(c->Handle());
      IntersectClipRect(c->Handle(), r.Left, r.Top, r.Right, r.Bottom);
      combo_->DrawItem(c, i, r, state);
      RestoreDC(c->Handle(), saved);
    }
    bar_.Paint(c->Handle());
  }

  void Dispatch(TMessage& message) override {
    switch (message.Msg) {
      // A click on the list must not activate it, or the combo would lose the focus and close the
      // list.
      case WM_MOUSEACTIVATE: message.Result = MA_NOACTIVATE; return;
      case WM_CANCELMODE:
        if (shown_) combo_->ListClosed(-1, false);
        return;
      case WM_TIMER:
        if (barMouse_.Timer(*this, message.WParam)) return;
        break;
    }
    TCustomControl::Dispatch(message);
  }

  // The capture stays with the list: a press outside it closes the list.
  void WMLButtonDown(TMessage& m) override {
    // The signed macros matter: under capture the pointer can be left of or above the window,
    // which gives negative coordinates.
    const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    if (!ClientRect().Contains(p)) {
      // A press on the combo's own button just closes the list (it is a toggle).
      combo_->ListClosed(-1, false);
      return;
    }
    Layout();
    // A press only matters to the scroll bar. Items are chosen on release, in WMLButtonUp.
    barMouse_.Down(*this, {&bar_}, p);
  }
  void WMMouseMove(TMessage& m) override {
    const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    if (barMouse_.Move(*this, p)) return;
    const int32_t i = ItemAt(p);
    // When the pointer leaves the items, ItemAt gives -1 and the last highlight stays, so the
    // keyboard can go on from there.
    if (i >= 0 && i != highlight_) {
      highlight_ = i;
      Invalidate();
    }
  }
  void WMLButtonUp(TMessage& m) override {
    const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    if (barMouse_.Up(*this, p)) return;
    const int32_t i = ItemAt(p);
    // The release of the click that opened the list lands on the combo, outside this window, so
    // ItemAt gives -1 and the list stays open. Dragging from the combo onto an item and releasing
    // there chooses it.
    if (i >= 0) combo_->ListClosed(i, true);
  }

private:
  // Maps a client point to an item index, or -1 for the scroll bar, a point outside or blank space
  // after the last item. With top_ = 5 and rows 16 high, Y = 40 gives 5 + 2 = 7.
  int32_t ItemAt(TPoint p) {
    TRect list = ClientRect();
    Layout();
    if (!bar_.Bounds.IsEmpty()) list.Right = bar_.Bounds.Left;
    if (!list.Contains(p)) return -1;
    const int32_t i = top_ + p.Y / std::max(1, combo_->ItemHeight());
    return i < combo_->Items()->Count() ? i : -1;
  }
  void Layout() {
    const TRect client = ClientRect();
    const int32_t count = combo_->Items()->Count();
    const int32_t rows = std::max(1, client.Height() / std::max(1, combo_->ItemHeight()));
    if (count > rows) {
      bar_.Bounds = {client.Right - GetSystemMetrics(SM_CXVSCROLL), 0, client.Right, client.Bottom};
      bar_.Min = 0;
      // Max and PageSize follow the platform's scroll bar convention, where the last position is
      // Max - PageSize + 1. For 20 items and 8 rows that is 19 - 8 + 1 = 12, the same limit SetTop
      // clamps to.
      bar_.Max = count - 1;
      bar_.PageSize = rows;
      bar_.LargeChange = std::max(1, rows - 1);
      bar_.Position = top_;
    } else {
      // Empty bounds mean that there is no scroll bar; Paint and ItemAt then use the full width
      // for items.
      bar_.Bounds = {};
    }
  }
  // Changes of the first row go through here once the list is shown, so that top_ stays in range
  // and the bar's Position follows it.
  void SetTop(int32_t v) {
    const int32_t rows = std::max(1, ClientRect().Height() / std::max(1, combo_->ItemHeight()));
    top_ = std::clamp(v, 0, std::max(0, combo_->Items()->Count() - rows));
    Layout();
    Invalidate();
  }
  void EnsureVisible(int32_t i) {
    if (i < 0) return;
    const int32_t rows = std::clamp(combo_->Items()->Count(), 1, combo_->DropDownCount());
    if (i < top_) SetTop(i);
    else if (i >= top_ + rows) SetTop(i - rows + 1);
  }

  TCustomComboBox* combo_;
  // The item under the mouse or keyboard cursor, -1 for none. It is separate from the combo's
  // selection until the list closes with a choice.
  int32_t highlight_ = -1;
  int32_t top_ = 0;
  bool shown_ = false;
  TScrollBarPart bar_;
  TOwnScrollBarMouse barMouse_;
};

// ---------------------------------------------------------------- TCustomComboBox
TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_ = {csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight};
  items_ = std::make_unique<TStringList>();
  // Edits made directly through Items() also arrive here, so the index and the display follow
  // them.
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  edit_ = new TComboEdit(this);
  edit_->SetParent(this);
  // The list is owned but gets no SetParent: it is a popup placed in screen coordinates.
  list_ = new TComboListWindow(this);
  LayoutEdit();
}

TCustomComboBox::~TCustomComboBox() {
  // The list and the edit are owned; they go first, each forgotten before it
  // dies so that nothing they do while dying reaches back into the other.
  if (TComboListWindow* l = list_) {
    // HideList is called directly, not through SetDroppedDown, so OnCloseUp does not fire during
    // destruction.
    l->HideList();
    list_ = nullptr;
    delete l;
  }
  if (TComboEdit* e = edit_) {
    // If the dying edit loses the focus, its handler calls SetDroppedDown(false), which returns at
    // once because list_ is already null.
    edit_ = nullptr;
    delete e;
  }
}

// Null means a style with fixed text. The edit object still exists then, only hidden, so other
// methods test this result, not edit_, to learn whether the user can type.
TCustomEdit* TCustomComboBox::EditControl() const {
  return (style_ == csDropDown || style_ == csSimple) ? edit_ : nullptr;
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  if (style_ == v) return;
  style_ = v;
  if (edit_) edit_->SetVisible(EditControl() != nullptr);
  if (style_ == csDropDownList) {
    // A drop-down list can only show one of its items, so the edit's text is turned into an index.
    // Text that matches no item gives -1 and is cleared below.
    itemIndex_ = items_->IndexOf(edit_ ? edit_->Text() : std::string());
  }
  ShowText(itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string());
  LayoutEdit();
  Invalidate();
}

TStrings* TCustomComboBox::Items() { return items_.get(); }
void TCustomComboBox::SetItems(TStrings* v) { items_->Assign(v); }

void TCustomComboBox::ItemsChanged() {
  // An index still in range is kept. When it is dropped, only csDropDownList clears its text here;
  // the editable styles keep what was typed.
  if (itemIndex_ >= items_->Count()) {
    itemIndex_ = -1;
    if (style_ == csDropDownList) ShowText({});
  }
  if (list_ && list_->Shown()) list_->Invalidate();
  Invalidate();
}

void TCustomComboBox::SetSorted(bool v) {
  if (sorted_ == v) return;
  sorted_ = v;
  // Sorting moves the items, so the selection is remembered by its string. With "pear", "apple"
  // and index 0, the index becomes 1 after sorting.
  const std::string current = itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
  items_->SetSorted(v);
  if (itemIndex_ >= 0) itemIndex_ = items_->IndexOf(current);
}

void TCustomComboBox::SetMaxLength(int32_t v) {
  maxLength_ = v;
  if (edit_) edit_->SetMaxLength(v);
}

// A height set explicitly wins. Otherwise it is measured on each call, so a new font takes effect
// by itself; the 2 pixels match the one-pixel offset DrawItem leaves above the text.
int32_t TCustomComboBox::ItemHeight() {
  if (itemHeight_ > 0) return itemHeight_;
  TMeasureDC m(Font());
  return std::max(1, m.LineHeight() + 2);
}

// Updates the display only: it fires no OnChange and leaves itemIndex_ alone, which callers set
// beforehand.
void TCustomComboBox::ShowText(const std::string& text) {
  text_ = text;
  if (edit_) {
    settingEdit_ = true;
    try {
      edit_->SetText(text);
      edit_->SelectAll();
    } catch (...) {
      // The flag must be reset on failure too, or later typing would no longer reach EditChanged.
      settingEdit_ = false;
      throw;
    }
    settingEdit_ = false;
  }
  Invalidate();
}

void TCustomComboBox::SetItemIndex(int32_t v) {
  // During loading the items may not be there yet, so the index is parked and Loaded applies it.
  if (Loading()) {
    pendingIndex_ = v;
    return;
  }
  // An index out of range counts as "no selection" and clears the text. Unlike ChooseItem, this
  // path fires neither Click nor Select.
  if (v < -1 || v >= items_->Count()) v = -1;
  if (v == itemIndex_) return;
  itemIndex_ = v;
  ShowText(v >= 0 ? items_->Strings(v) : std::string());
}

std::string TCustomComboBox::GetText() {
  if (EditControl()) return edit_->Text();
  return itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
}

void TCustomComboBox::SetTextValue(const std::string& value) {
  const int32_t match = items_->IndexOf(value);
  // A drop-down list ignores text that is not among its items and keeps its selection.
  if (style_ == csDropDownList) {
    if (match >= 0) SetItemIndex(match);
    return;
  }
  // The match must be exact: should IndexOf find "Apple" for "apple", the index still becomes -1
  // and the given text is shown as it is.
  itemIndex_ = match >= 0 && items_->Strings(match) == value ? match : -1;
  ShowText(value);
}

void TCustomComboBox::SelectAll() {
  if (edit_ && EditControl()) edit_->SelectAll();
}

void TCustomComboBox::Clear() {
  items_->Clear();
  itemIndex_ = -1;
  // Needed for the editable styles, whose text ItemsChanged leaves in place.
  ShowText({});
}

bool TCustomComboBox::DroppedDown() const { return list_ && list_->Shown(); }

void TCustomComboBox::SetDroppedDown(bool v) {
  if (v == DroppedDown() || !list_) return;
  if (v) {
    if (!HandleAllocated()) return;
    // Called before the list is measured, so an OnDropDown handler can still fill the items.
    DropDown();
    RECT r;
    GetWindowRect(Handle(), &r);
    list_->ShowBelow(r);
  } else {
    // Hidden first, so that DroppedDown() is already false when the OnCloseUp handler runs.
    list_->HideList();
    CloseUp();
  }
  Invalidate();
}

void TCustomComboBox::ListClosed(int32_t index, bool chosen) {
  auto alive = AliveToken();
  SetDroppedDown(false);
  // An OnCloseUp handler may destroy the combo; the token tells whether members can still be
  // touched.
  if (alive.expired()) return;
  if (chosen && index >= 0 && index != itemIndex_) ChooseItem(index);
}

// The path for choices made by the user, from list, keys or wheel. Index and text are updated
// before the events, so handlers see the new state.
void TCustomComboBox::ChooseItem(int32_t index) {
  if (index < 0 || index >= items_->Count()) return;
  itemIndex_ = index;
  ShowText(items_->Strings(index));
  auto alive = AliveToken();
  Click();
  if (alive.expired()) return;
  Select();
}

void TCustomComboBox::EditChanged() {
  const std::string text = edit_->Text();
  const int32_t match = items_->IndexOf(text);
  itemIndex_ = match >= 0 && items_->Strings(match) == text ? match : -1;
  Change();
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

// ---------------------------------------------------------------- layout and painting
void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomComboBox::CreateWnd() {
  TCustomControl::CreateWnd();
  LayoutEdit();
}

TRect TCustomComboBox::ButtonRect() {
  const TRect c = ClientRect();
  return {c.Right - GetSystemMetrics(SM_CXVSCROLL), c.Top, c.Right, c.Bottom};
}

void TCustomComboBox::LayoutEdit() {
  // The height follows the font, as on the platform.
  if (!Loading()) {
    TMeasureDC m(Font());
    // With a line height of 13 and an edge of 2, this gives 13 + 6 + 4 = 23.
    const int32_t want = m.LineHeight() + 2 * kTextMargin + 2 * GetSystemMetrics(SM_CXEDGE);
    // SetHeight can lead back here through Resize. The comparison ends that, as the height already
    // fits the second time.
    if (Height() != want) SetHeight(want);
  }
  if (!edit_) return;
  const TRect c = ClientRect();
  const TRect b = ButtonRect();
  edit_->SetVisible(EditControl() != nullptr);
  // The edit keeps one pixel free at left, top and bottom and ends at the button. The limits at 0
  // cover a combo smaller than its button.
  edit_->SetBounds(c.Left + 1, c.Top + 1, std::max(0, b.Left - c.Left - 1), std::max(0, c.Height() - 2));
}

void TCustomComboBox::Resize() {
  TCustomControl::Resize();
  LayoutEdit();
}

void TCustomComboBox::Loaded() {
  // The inherited call comes first, because SetItemIndex would only park the value again while
  // Loading() is true.
  TCustomControl::Loaded();
  if (edit_) edit_->SetMaxLength(maxLength_);
  if (pendingIndex_ >= 0) SetItemIndex(pendingIndex_);
  pendingIndex_ = -1;
  LayoutEdit();
}

void TCustomComboBox::CMFontChanged(TMessage& m) {
  TCustomControl::CMFontChanged(m);
  LayoutEdit();
}

void TCustomComboBox::CMEnabledChanged(TMessage& m) {
  TCustomControl::CMEnabledChanged(m);
  if (edit_) edit_->SetEnabled(Enabled());
  Invalidate();
}

// Draws both the list rows and the text of a closed combo. The default drawing relies on the brush
// and font colours the caller has set.
void TCustomComboBox::DrawItem(TCanvas* canvas, int32_t index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem && (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable)) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  canvas->FillRect(rect);
  if (index >= 0 && index < items_->Count()) canvas->TextOut(rect.Left + 2, rect.Top + 1, items_->Strings(index));
}

void TCustomComboBox::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  HDC dc = c->Handle();
  const TRect client = ClientRect();
  FillColorRect(dc, client, Enabled() ? Color() : clBtnFace);
  if (!EditControl()) {
    TRect text{client.Left + 1, client.Top + 1, ButtonRect().Left - 1, client.Bottom - 1};
    // While the list is down its own highlight shows the position, so the closed field is drawn
    // unselected.
    const bool focused = Focused() && !DroppedDown();
    TOwnerDrawState state;
    if (focused) state.Include(odSelected), state.Include(odFocused);
    // Lets an OnDrawItem handler tell the combo's own field from a row in the list.
    state.Include(odComboBoxEdit);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(focused ? clHighlight : (Enabled() ? Color() : clBtnFace));
    c->Font()->SetColor(focused ? clHighlightText : (Enabled() ? Font()->Color() : clGrayText));
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, text.Left, text.Top, text.Right, text.Bottom);
    if (itemIndex_ >= 0) {
      DrawItem(c, itemIndex_, text, state);
    } else {
      c->FillRect(text);
    }
    RestoreDC(dc, saved);
    if (focused) DrawFocusRectangle(dc, text);
  }
  TRect b = ButtonRect();
  DrawFrameControl(dc, &b, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (buttonDown_ ? DFCS_PUSHED | DFCS_FLAT : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
}

// ---------------------------------------------------------------- input
bool TCustomComboBox::Focused() {
  if (TCustomControl::Focused()) return true;
  // Focus in the edit counts as focus of the combo, so MouseDown does not request it again.
  return edit_ && EditControl() && edit_->Focused();
}

void TCustomComboBox::SetFocus() {
  if (edit_ && EditControl() && edit_->CanFocus()) edit_->SetFocus();
  else TCustomControl::SetFocus();
}

void TCustomComboBox::WMSetFocus(TMessage& m) {
  TCustomControl::WMSetFocus(m);
  // The edit part takes the keys.
  if (edit_ && EditControl() && edit_->HandleAllocated() && edit_->CanFocus()) {
    // Qualified, because the member function SetFocus would hide the platform call.
    win::SetFocus(edit_->Handle());
    return;
  }
  Invalidate();
}

void TCustomComboBox::WMKillFocus(TMessage& m) {
  TCustomControl::WMKillFocus(m);
  if (!EditControl()) SetDroppedDown(false);
  Invalidate();
}

// Returns true if the key was used. With the list down, keys move the highlight and leave the
// selection alone; with it closed, they change the selection at once.
bool TCustomComboBox::ComboKey(WORD key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  const int32_t count = items_->Count();
  if (DroppedDown()) {
    switch (key) {
      case VK_UP: list_->MoveHighlight(list_->Highlight() - 1); return true;
      // Alt+Down closes with the current item. Passing the highlight through MoveHighlight first
      // turns -1 into item 0, so something is chosen if there are items.
      case VK_DOWN: list_->MoveHighlight(alt ? list_->Highlight() : list_->Highlight() + 1);
        if (alt) ListClosed(list_->Highlight(), true);
        return true;
      // Paging moves one row less than a page: with 8 rows, from item 10 to 10 - 8 + 1 = 3.
      case VK_PRIOR: list_->MoveHighlight(list_->Highlight() - list_->PageRows() + 1); return true;
      case VK_NEXT: list_->MoveHighlight(list_->Highlight() + list_->PageRows() - 1); return true;
      // With an edit part, Home and End are left to it, to move the caret.
      case VK_HOME: if (!EditControl()) { list_->MoveHighlight(0); return true; } return false;
      case VK_END: if (!EditControl()) { list_->MoveHighlight(count - 1); return true; } return false;
      case VK_RETURN: case VK_F4: ListClosed(list_->Highlight(), true); return true;
      case VK_ESCAPE: ListClosed(-1, false); return true;
      default: return false;
    }
  }
  // Tested before the empty check below, so an empty combo can still open and be filled by
  // OnDropDown.
  if (key == VK_F4 || (alt && key == VK_DOWN)) {
    SetDroppedDown(true);
    return true;
  }
  if (count == 0) return false;
  int32_t target;
  switch (key) {
    // With nothing selected, Up and Down both go to item 0.
    case VK_UP: target = itemIndex_ < 0 ? 0 : itemIndex_ - 1; break;
    case VK_DOWN: target = itemIndex_ + 1; break;
    case VK_PRIOR: target = itemIndex_ - dropDownCount_ + 1; break;
    case VK_NEXT: target = itemIndex_ + dropDownCount_ - 1; break;
    case VK_HOME: if (EditControl()) return false; target = 0; break;
    case VK_END: if (EditControl()) return false; target = count - 1; break;
    default: return false;
  }
  target = std::clamp(target, 0, count - 1);
  // At either end the clamped target equals the current index: no event fires, but the key still
  // counts as used.
  if (target != itemIndex_) ChooseItem(target);
  return true;
}

void TCustomComboBox::Dispatch(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() ? DLGC_WANTALLKEYS : 0);
    return;
  }
  TCustomControl::Dispatch(message);
}

void TCustomComboBox::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key != 0 && ComboKey(Key, Shift)) Key = 0;
}

void TCustomComboBox::KeyPress(char16_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key < 32 || EditControl()) return;
  // A drop-down list jumps to the next item starting with the character.
  const char32_t want = CpUpperChar(char32_t(Key));
  const int32_t n = items_->Count();
  for (int32_t step = 1; step <= n; ++step) {
    // Starts after the selection and wraps round, reaching the selected item last. With 5 items,
    // index 4 gives (4 + 1 + 5) % 5 = 0 first, and so does index -1.
    const int32_t i = (std::max(itemIndex_, -1) + step + n) % n;
    if (CpUpperChar(CpAt(items_->Strings(i), 1)) == want) {
      if (DroppedDown()) list_->MoveHighlight(i);
      else if (i != itemIndex_) ChooseItem(i);
      break;
    }
  }
  Key = 0;
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  auto alive = AliveToken();
  if (Button == mbLeft && Enabled()) {
    if (!Focused() && CanFocus()) SetFocus();
    // Moving the focus runs handlers that may destroy the combo, so the token is checked after
    // each such step.
    if (alive.expired()) return;
    // With fixed text the whole combo acts as the button; with an edit only the button area does.
    if (!EditControl() || ButtonRect().Contains({X, Y})) {
      SetDroppedDown(!DroppedDown());
      if (alive.expired()) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomComboBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (DroppedDown() || items_->Count() == 0 || WheelDelta == 0) return false;
  // Each wheel message moves one item, whatever the size of the delta; turning up goes to the
  // previous one.
  ComboKey(WheelDelta > 0 ? VK_UP : VK_DOWN, {});
  return true;
}

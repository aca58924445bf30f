/*
 * Implements bar items that host an edit window, and the combos that add a drop-down list to them.
 * Committed text goes through SetText into CommitChange, which refreshes the controls around
 * OnChange; a custom combo first brings its item index in line with the text. Dropping down
 * parents the list, raises OnDropDown, fills and sizes the window, places it, shows it and then
 * syncs the selection, and later steps rely on earlier ones. List lines and the combo's face in
 * the bar share DrawItem, with drawingCanvas_ and interiorControl_ marking that a face is being
 * drawn.
 */
#include "ui/bars/manager/dxBarEditItems.h"

#include <algorithm>

#include "platform/classes/typinfo.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/text.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/customization/dxBarCustomizationPainters.h"
#include "ui/bars/windows/dxBarDropDownListBox.h"
#include "ui/bars/windows/dxBarEditControls.h"
#include "ui/bars/manager/dxBarItemStylesData.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/bars/windows/dxBarWinControl.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace win;

// ---------------------------------------------------------------- window item

TClass TdxBarWindowItem::GetControlClass(bool AIsRotated) {
  return AIsRotated ? TdxBarButtonControl::StaticClass() : TdxBarItem::GetControlClass(AIsRotated);
}

void TdxBarWindowItem::SetText(const std::string& Value) {
  // Assigning the text already held raises no OnChange. TdxBarCustomCombo::SetItemIndex counts on
  // this and calls CommitChange itself when only the index moves.
  if (text_ == Value) return;
  text_ = Value;
  CommitChange();
}

void TdxBarWindowItem::CommitChange() {
  RefreshControls();
  // OnChange may free this item, so the link is taken before Change and tested after it. The link
  // is a local, so the test touches no member of a freed item.
  TcxScopedObjectLink alive(this);
  Change();
  if (alive.Alive()) RefreshControls();
}

void TdxBarWindowItem::SetEmptyWindow(bool Value) {
  if (emptyWindow_ == Value) return;
  emptyWindow_ = Value;
  if (!IsLoading()) UpdateBars();
}

TdxBarWinControl* TdxBarWindowItem::GetActiveWinControl() const {
  TdxBarItemLink* link = GetActiveLink();
  // The cast of a null control gives null, so a link without a control needs no test of its own.
  return link ? dynamic_cast<TdxBarWinControl*>(link->Control()) : nullptr;
}

TdxBarItemLink* TdxBarWindowItem::GetEditingLink() const {
  TdxBarWinControl* c = GetActiveWinControl();
  return c && c->Focused() ? c->ItemLink() : nullptr;
}

std::string TdxBarWindowItem::GetEditingText() const {
  TdxBarWinControl* c = GetActiveWinControl();
  // A control whose window does not exist has no typed text to read, so the committed text stands
  // in for it.
  if (!c || !c->HasWindow()) return Text();
  std::string s;
  c->GetWindowText(s);
  return s;
}

void TdxBarWindowItem::ActivateEditor(bool AShowingOnly) {
  for (int32_t i = 0; i < GetLinkCount(); ++i) {
    TdxBarItemLink* link = GetLink(i);
    auto* control = dynamic_cast<TdxBarWinControl*>(link->Control());
    if (!control) continue;
    if (AShowingOnly && !control->Parent()->IsWindowShowing()) continue;
    auto* bar = dynamic_cast<TdxBarControl*>(control->Parent());
    if (!bar) throw EInvalidCast(PlatformText(platformtext::SInvalidCast));
    // Switching to keyboard mode and selecting can both run code that destroys the control. The
    // link therefore watches the control, not the item, and is tested after each of the two calls.
    TcxScopedObjectLink alive(control);
    bar->ActivateKeyboardMode(control);
    if (!alive.Alive()) return;
    bar->SetSelectedControl(control);
    if (alive.Alive()) control->Press(false);
    return;
  }
}

void TdxBarWindowItem::Change() {
  // While the item is loading, setting Text raises no event, so handlers see only changes made
  // after that.
  if (!IsLoading()) CallNotifyEvent(this, OnChange);
}

void TdxBarWindowItem::CurChange() { CallNotifyEvent(this, OnCurChange); }
void TdxBarWindowItem::DoEnter() { CallNotifyEvent(this, OnEnter); }
void TdxBarWindowItem::DoExit() { CallNotifyEvent(this, OnExit); }

void TdxBarWindowItem::KeyDown(WORD& Key, TShiftState Shift) {
  // Key is a reference, so what a handler writes to it can travel back to the caller.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TdxBarWindowItem::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TdxBarWindowItem::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

// ---------------------------------------------------------------- edit

TdxCustomBarEdit::TdxCustomBarEdit(TComponent* AOwner) : TdxBarWindowItem(AOwner) { SetWidth(100); }

void TdxCustomBarEdit::ReadState(TReader* Reader) {
  // The flag limits the clearing to the first read. Clearing again on a second ReadState would
  // throw away a glyph the first one had loaded.
  if (!glyphLoaded_) {
    glyphLoaded_ = true;
    SetGlyph(nullptr);
  }
  TdxBarWindowItem::ReadState(Reader);
}

void TdxCustomBarEdit::DrawCustomizationEntry(TCanvas* ACanvas, const TRect& ARect, bool ASelected) {
  CustomizationPainterClassFor(BarManager())
      ->PaintEditCommand(ACanvas, ARect, CustomizationEntryKind() == 1, ASelected, this);
}

void TdxCustomBarEdit::DrawCustomizationEditText(TCanvas* ACanvas, const TRect& ARect) {
  DrawCustomizationBackground(ACanvas, ARect);
  TRect r = ARect;
  r.Left += 2;
  win::HDC dc = ACanvas->Handle();
  // The GDI calls below bypass the canvas, so its handle and font must be in place in the device
  // context first. The background mode is put back afterwards because the canvas goes on using the
  // same context.
  ACanvas->RequiredState({csHandleValid, csFontValid});
  const int oldMode = win::SetBkMode(dc, win::TRANSPARENT);
  // DT_NOPREFIX keeps an ampersand in the text as a plain character, and DT_VCENTER takes effect
  // only together with DT_SINGLELINE.
  win::DrawText(dc, Text(), -1, &r, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX | win::DT_END_ELLIPSIS);
  win::SetBkMode(dc, oldMode);
}

void TdxCustomBarEdit::SetWidth(int32_t Value) {
  if (Value <= 0) return;
  TdxBarItem::SetWidth(Value);
}

bool TdxCustomBarEdit::CanUseAccelerator(TdxBarItemLink* ALink) {
  if (!TdxBarWindowItem::CanUseAccelerator(ALink)) return false;
  // A null link, or a link without a control, does not count as being on a toolbar, so the
  // inherited answer stands.
  const bool onToolbar = ALink && ALink->Control() && dynamic_cast<TdxBarControl*>(ALink->Control()->Parent());
  return !(onToolbar && !ShowCaption());
}

void TdxBarEdit::SetMaxLength(int32_t Value) { maxLength_ = Value > 0 ? Value : 0; }

void TdxBarEdit::SetReadOnly(bool Value) {
  if (readOnly_ == Value) return;
  readOnly_ = Value;
  RefreshControls();
}

TcxStyle* TdxBarEdit::StyleEdit() const { return StylesData()->GetStyle(1); }
void TdxBarEdit::SetStyleEdit(TcxStyle* Value) { StylesData()->SetStyle(1, Value); }

// ---------------------------------------------------------------- combo

bool TCustomdxBarCombo::CheckKeyForDropDownWindow(WORD Key, TShiftState Shift) {
  bool accept = Key != VK_TAB && Key != VK_RETURN && Key != VK_ESCAPE;
  // The handler receives the default answer in accept, so one that leaves it alone keeps that
  // default.
  if (OnCheckKeyForDropDownWindow) OnCheckKeyForDropDownWindow(this, Key, Shift, accept);
  return accept;
}

HWND TCustomdxBarCombo::GetDropDownWindow() {
  HWND w = nullptr;
  if (OnGetDropDownWindow) OnGetDropDownWindow(this, w);
  return w;
}

bool TCustomdxBarCombo::IsDroppedDown() const {
  TdxBarItemLink* link = GetActiveLink();
  return link && link->Control() && link->Control()->IsDroppedDown();
}

TSize TCustomdxBarCombo::DropDownWindowSize() {
  // The zeroed rectangle gives a size of 0 by 0 when there is no window.
  RECT r{};
  if (HWND w = GetDropDownWindow()) ::win::GetWindowRect(w, &r);
  return {r.Right - r.Left, r.Bottom - r.Top};
}

bool TCustomdxBarCombo::ActiveItemPlacement(TRect& AItemRect, bool& ASideways) const {
  TdxBarItemLink* link = GetActiveLink();
  TdxBarItemControl* control = link ? link->Control() : nullptr;
  if (!control) return false;
  AItemRect = control->GetItemRect();
  ASideways = dynamic_cast<TdxBarSubMenuControl*>(control->Parent()) || control->Parent()->IsVertical();
  return true;
}

// On entry the point is the item's bottom edge, or its right edge when opening sideways; flipping
// subtracts the item's extent plus the window's. With Y 1000, an item 20 high, a window 200 high
// and a work area from 0 to 1040, the window would end at 1200. The 40 pixels below are fewer than
// the 980 above, so Y becomes 780 and the window ends at 980, the item's top.
void TCustomdxBarCombo::PositionDropDown(int32_t& X, int32_t& Y) {
  const TSize size = DropDownWindowSize();
  TRect item;
  bool sideways = false;
  ActiveItemPlacement(item, sideways);
  const int32_t iw = item.Width(), ih = item.Height();
  TRect area;
  WorkAreaAtPoint({X, Y}, area);
  if (sideways) {
    if (X + size.cx > area.Right && area.Right - X < X - iw - area.Left) X -= size.cx + iw;
    Y = std::min(Y, area.Bottom - size.cy);
  } else {
    X = std::min(X, area.Right - size.cx);
    if (Y + size.cy > area.Bottom && area.Bottom - Y < Y - ih - area.Top) Y -= ih + size.cy;
  }
  // The left and top limits come last, so a window larger than the work area keeps its top left
  // corner visible and runs over on the other sides.
  X = std::max(X, area.Left);
  Y = std::max(Y, area.Top);
}

void TCustomdxBarCombo::DropDown(int32_t X, int32_t Y) {
  TcxScopedObjectLink alive(this);
  CallNotifyEvent(this, OnDropDown);
  if (!alive.Alive()) return;
  // The window is asked for only after OnDropDown, so that handler can still create it or fill
  // Items before anything is measured.
  const HWND w = GetDropDownWindow();
  if (!w) return;
  // This must precede PositionDropDown, which reads the size that the custom combo sets here.
  InitDropDownWindow();
  PositionDropDown(X, Y);
  // The window is moved before the next call shows it, so it does not appear at its old place
  // first.
  SetWindowPos(w, nullptr, X, Y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
  PlaceWindowInZOrder(w, HWND_TOP, false, SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
  AfterDropDown();
}

void TCustomdxBarCombo::CloseUp() {
  if (HWND w = GetDropDownWindow()) ShowWindow(w, SW_HIDE);
  CallNotifyEvent(this, OnCloseUp);
}

// ---------------------------------------------------------------- custom combo

TdxBarCustomCombo::TdxBarCustomCombo(TComponent* AOwner)
    : TCustomdxBarCombo(AOwner), items_(std::make_unique<TStringList>()) {
  items_->OnChange = [this](TObject* Sender) { ItemsChanged(Sender); };
  listBox_ = new TdxBarDropDownListBox(this);
  listBox_->SetCombo(this);
  listBox_->OnDrawItem = [this](TWinControl*, int32_t AIndex, TRect ARect, TOwnerDrawState AState) {
    // DropDown makes the bar window the list's parent, and that window supplies the painter.
    // Without one DrawItem gets null and leaves the line's content to OnDrawItem.
    TCustomdxBarControl* bar = dynamic_cast<TCustomdxBarControl*>(listBox_->Parent());
    DrawItem(bar ? bar->Painter() : nullptr, AIndex, AState, ARect);
  };
  listBox_->OnMeasureItem = [this](TWinControl*, int32_t AIndex, int32_t& AHeight) { MeasureItem(AIndex, AHeight); };
}

TdxBarCustomCombo::~TdxBarCustomCombo() {
  delete listBox_;
  listBox_ = nullptr;
  // The handler captures this and ItemsChanged reads items_, so it is detached before the list is
  // destroyed.
  items_->OnChange = nullptr;
  items_.reset();
}

void TdxBarCustomCombo::SetItemIndex(int32_t Value) {
  if (itemIndex_ == Value) return;
  // With three items, 0 to 2 are kept, while 3 or -5 become -1.
  itemIndex_ = Value < 0 || Value >= items_->Count() ? -1 : Value;
  const std::string text = itemIndex_ < 0 ? std::string() : items_->Strings(itemIndex_);
  // SetText finds the index already matching, keeps it and commits. With equal text it would
  // return early, so moving from 0 to 1 among two entries "a" commits below instead.
  if (text != Text()) {
    SetText(text);
    return;
  }
  CommitChange();
}

void TdxBarCustomCombo::SetText(const std::string& Value) {
  // An index whose entry already equals the text is kept, which preserves a choice among
  // duplicates; IndexOf would go back to the first. It is set before the inherited call so that
  // OnChange sees index and text agree.
  if (itemIndex_ < 0 || items_->Strings(itemIndex_) != Value) itemIndex_ = items_->IndexOf(Value);
  TCustomdxBarCombo::SetText(Value);
}

void TdxBarCustomCombo::ItemsChanged(TObject*) {
  // With four entries left, an index of 4 no longer exists, so the selection and the text are
  // cleared. An index still in range keeps its number, even if another string now stands there.
  if (itemIndex_ >= items_->Count()) SetItemIndex(-1);
  else RefreshControls();
}

void TdxBarCustomCombo::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  sorted_ = Value;
  items_->SetSorted(Value);
  // Sorting moves the entries, so the old number may point at another string. Text stays as it is,
  // and the index is looked up from it again.
  itemIndex_ = items_->IndexOf(Text());
  RefreshControls();
}

bool TdxBarCustomCombo::CheckKeyForDropDownWindow(WORD Key, TShiftState Shift) {
  const bool listKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN;
  return listKey && Shift.Empty();
}

HWND TdxBarCustomCombo::GetDropDownWindow() {
  if (HWND w = TCustomdxBarCombo::GetDropDownWindow()) return w;
  // The list has a window only while it belongs to a bar window (dropped down).
  return listBox_->Parent() ? listBox_->Handle() : nullptr;
}

TSize TdxBarCustomCombo::DropDownWindowSize() {
  // This makes the same choice as GetDropDownWindow, so that the size belongs to the window that
  // is shown.
  if (TCustomdxBarCombo::GetDropDownWindow()) return TCustomdxBarCombo::DropDownWindowSize();
  return {listBox_->Width(), listBox_->Height()};
}

TcxCanvas* TdxBarCustomCombo::GetCanvas() {
  if (drawingCanvas_) return drawingCanvas_;
  if (!listCanvas_) listCanvas_ = std::make_unique<TcxCanvas>(listBox_->Canvas());
  return listCanvas_.get();
}

void TdxBarCustomCombo::MeasureItem(int32_t AIndex, int32_t& AHeight) {
  AHeight = itemHeight_ > 0 ? itemHeight_ : GetCanvas()->MeasureTextHeight("Qq");
  // The handler runs last and finds the default height in AHeight, which it may keep or replace.
  if (OnMeasureItem) OnMeasureItem(this, AIndex, AHeight);
}

void TdxBarCustomCombo::GetItemWidth(int32_t AIndex, int32_t& AWidth) {
  AWidth = GetCanvas()->MeasureTextWidth(items_->Strings(AIndex)) + 2;
}

int32_t TdxBarCustomCombo::ActiveEditWidth() const {
  TdxBarItemLink* link = GetActiveLink();
  if (!link || !link->Control()) return 0;
  auto* edit = dynamic_cast<TdxBarWinControl*>(link->Control());
  return edit ? edit->GetWindowRect().Width() : link->Control()->GetItemRect().Width();
}

int32_t TdxBarCustomCombo::GetDropDownWidth() {
  const bool scrolls = items_->Count() > dropDownCount_;
  const int32_t scrollBar = scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  int32_t base = dropDownWidth_;
  if (base <= 0) {
    // The 4 pixels and the scroll bar are taken off here and added back at the end, so the list is
    // never narrower than the edit. With an edit of 120, a scroll bar of 17 and a widest item of
    // 90, base is 99 and the result 120; a widest item of 150 gives 171.
    base = ActiveEditWidth() - 4 - scrollBar;
    for (int32_t i = 0; i < items_->Count(); ++i) {
      int32_t w = 0;
      GetItemWidth(i, w);
      base = std::max(base, w);
    }
  }
  return base + 4 + scrollBar;
}

void TdxBarCustomCombo::InitDropDownWindow() {
  TdxBarItemLink* link = GetActiveLink();
  TCustomdxBarControl* bar = link && link->Control() ? link->Control()->Parent() : nullptr;
  TcxStyle* style = StyleEdit();
  // A font assigned in StyleEdit wins over the bar's. The colour is set further down, after
  // SetFont, which would otherwise bring in the colour of the new font.
  if (style && style->IsAssigned(svFont)) listBox_->SetFont(style->Font());
  else if (bar) listBox_->SetFont(bar->GetFont());
  if (bar && bar->Painter()) {
    TColor text = clWindowText, back = clWindow;
    bar->Painter()->EditColors(link->Control()->GetEnabled(), clDefault, clDefault, bar->Color(), text, back);
    listBox_->SetColor(back);
    listBox_->Font()->SetColor(text);
  }
  // MeasureItem and GetDropDownWidth measure on this canvas, so it needs the font before the
  // height and width are worked out.
  listBox_->Canvas()->SetFont(listBox_->Font());
  listBox_->Items()->Assign(items_.get());
  int32_t height = 4;
  // Only the lines visible at once count. Twenty entries 16 high with a DropDownCount of 8 give 4
  // + 8 * 16 = 132; three entries give 52.
  for (int32_t i = 0; i < std::min(items_->Count(), dropDownCount_); ++i) {
    int32_t h = 0;
    MeasureItem(i, h);
    height += h;
  }
  listBox_->SetBounds(listBox_->Left(), listBox_->Top(), GetDropDownWidth(), height);
}

void TdxBarCustomCombo::DropDown(int32_t X, int32_t Y) {
  TdxBarItemLink* link = GetActiveLink();
  // The parent comes first, because GetDropDownWindow returns null for a list without one and the
  // inherited DropDown would then stop before showing anything.
  if (link && link->Control()) listBox_->SetParent(link->Control()->Parent());
  TCustomdxBarCombo::DropDown(X, Y);
  SyncListSelection();
}

void TdxBarCustomCombo::AfterDropDown() {
  // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is the
  // right. A negative result means it is held down now; the capture then goes to the list, so the
  // press can carry on into it.
  const bool down = GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
  if (down) SetCapture(listBox_->Handle());
  listBox_->SetWaitingForCapture(down);
}

void TdxBarCustomCombo::CloseUp() {
  TCustomdxBarCombo::CloseUp();
  // The parent is dropped only after the inherited CloseUp, which needs the list's window in order
  // to hide it.
  listBox_->SetParent(nullptr);
}

void TdxBarCustomCombo::CurChange() {
  TCustomdxBarCombo::CurChange();
  SyncListSelection();
}

int32_t TdxBarCustomCombo::FindItemByPrefix(const std::string& AText) const {
  // Comparing whole code points keeps a shared lead byte from counting as a match: in UTF-8, É and
  // È begin with the same byte.
  const std::u32string text = Utf8ToUtf32(CpUpperCase(AText));
  int32_t best = -1;
  size_t bestLength = 0;
  for (int32_t i = 0; i < items_->Count(); ++i) {
    const std::u32string item = Utf8ToUtf32(CpUpperCase(items_->Strings(i)));
    size_t n = 0;
    while (n < text.size() && n < item.size() && text[n] == item[n]) ++n;
    // The strict comparison keeps the first of equal matches, and an empty text never gets past
    // it, which leaves -1. For "Bla" in "Blue", "Black", "Blank" the lengths are 2, then 3, and
    // the search stops at index 1.
    if (n > bestLength) {
      best = i;
      bestLength = n;
      if (n == text.size()) break;  // this item holds the whole text
    }
  }
  return best;
}

void TdxBarCustomCombo::SyncListSelection() {
  TdxBarItemLink* link = GetActiveLink();
  auto* control = link ? dynamic_cast<TdxBarComboControl*>(link->Control()) : nullptr;
  if (!control) return;
  const std::string text = GetEditingText();
  int32_t index = control->LocalItemIndex();
  // An entry that equals the text exactly keeps its index, so a choice among duplicates survives.
  // Otherwise the nearest prefix match is taken.
  if (index < 0 || index >= items_->Count() || items_->Strings(index) != text) index = FindItemByPrefix(text);
  // Only the control's local index moves here; ItemIndex stays at the committed entry.
  control->StoreLocalItemIndex(index);
  if (!control->IsDroppedDown()) return;
  // Typing "blue" selects "Blue", while "Bl" only scrolls it to the top of the list and leaves
  // nothing selected.
  if (index >= 0 && CpUpperCase(items_->Strings(index)) == CpUpperCase(text)) {
    listBox_->SetItemIndex(index);
  } else {
    listBox_->SetItemIndex(-1);
    if (index >= 0) listBox_->SetTopIndex(index);
  }
}

void TdxBarCustomCombo::DrawItem(TdxBarPainter* APainter, int32_t AIndex, TOwnerDrawState AState,
                                 const TRect& ARect) {
  // An assigned handler replaces the painter entirely, but the focus rectangle below is still
  // drawn over its work.
  if (OnDrawItem) {
    OnDrawItem(this, AIndex, ARect, AState);
  } else if (APainter) {
    TdxBarItemLink* link = GetActiveLink();
    // While a face is drawn, the control is the one DrawInterior was given, which need not belong
    // to the active link.
    TdxBarComboControl* control =
        interiorControl_ ? interiorControl_ : link ? dynamic_cast<TdxBarComboControl*>(link->Control()) : nullptr;
    APainter->ComboDrawItem(control, GetCanvas(), AIndex, ARect, DrawingInterior());
  }
  if (AState.Contains(odFocused)) {
    RECT r = ARect;
    DrawFocusRect(GetCanvas()->Handle(), &r);
  }
}

void TdxBarCustomCombo::DrawInterior(TdxBarComboControl* AControl, TdxBarPainter* APainter, TcxCanvas* ACanvas,
                                     const TRect& R) {
  // A null drawing canvas means that no face is being drawn, so going on would send the output to
  // the list's canvas.
  if (!ACanvas) return;
  drawingCanvas_ = ACanvas;
  interiorControl_ = AControl;
  // The fields are cleared even when a draw handler throws; otherwise GetCanvas would keep handing
  // out a canvas that may be gone.
  TScopeExit restore([this] {
    drawingCanvas_ = nullptr;
    interiorControl_ = nullptr;
  });
  const TdxBarItemLink* editing = GetEditingLink();
  // An item can have several links. Only the control being edited shows its local index; the
  // others show the committed one. Either may be -1, so DrawItem and its handlers must accept
  // that.
  const bool edited = AControl && editing && editing == AControl->ItemLink();
  DrawItem(APainter, edited ? AControl->LocalItemIndex() : ItemIndex(), TOwnerDrawState(), R);
}

// ---------------------------------------------------------------- published properties

void dxBarEditItemsRegisterProperties() {
  using W = TdxBarWindowItem;
  Published<W>()
      .Event("OnChange", &W::OnChange)
      .Event("OnCurChange", &W::OnCurChange)
      .Event("OnEnter", &W::OnEnter)
      .Event("OnExit", &W::OnExit)
      .Event("OnKeyDown", &W::OnKeyDown, "TKeyEvent")
      .Event("OnKeyPress", &W::OnKeyPress, "TKeyPressEvent")
      .Event("OnKeyUp", &W::OnKeyUp, "TKeyEvent");
  using E = TdxCustomBarEdit;
  // The default width repeats the 100 set in the constructor, so the two must change together.
  Published<E>()
      .Obj("Glyph", &E::Glyph, &E::SetGlyph)
      .Int("ImageIndex", &E::ImageIndex, &E::SetImageIndex, -1)
      .Bool("ShowCaption", &E::ShowCaption, &E::SetShowCaption, false)
      .Int("Width", &E::Width, &E::SetWidth, 100)
      .Event("OnClick", &E::OnClick);
  using D = TdxBarEdit;
  Published<D>()
      .Int("MaxLength", &D::MaxLength, &D::SetMaxLength, 0)
      .Bool("ReadOnly", &D::ReadOnly, &D::SetReadOnly, false)
      .Obj("StyleEdit", &D::StyleEdit, &D::SetStyleEdit)
      .Str("Text", &D::Text, &D::SetText);
  using C = TCustomdxBarCombo;
  Published<C>()
      .Bool("ShowEditor", &C::ShowEditor, &C::SetShowEditor, true)
      .Event("OnCheckKeyForDropDownWindow", &C::OnCheckKeyForDropDownWindow, "TdxBarCheckKeyForDropDownWindowEvent")
      .Event("OnCloseUp", &C::OnCloseUp)
      .Event("OnDropDown", &C::OnDropDown)
      .Event("OnGetDropDownWindow", &C::OnGetDropDownWindow, "TdxBarGetDropDownWindowEvent");
  using U = TdxBarCustomCombo;
  // The 8 and 0 repeat the initial values of dropDownCount_ and dropDownWidth_.
  Published<U>()
      .Int("DropDownCount", &U::DropDownCount, &U::SetDropDownCount, 8)
      .Int("DropDownWidth", &U::DropDownWidth, &U::SetDropDownWidth, 0)
      .Event("OnDrawItem", &U::OnDrawItem, "TdxBarDrawItemEvent")
      .Event("OnMeasureItem", &U::OnMeasureItem, "TdxBarMeasureItemEvent");
  // Items before ItemIndex, so that a stored index finds its entry.
  using B = TdxBarCombo;
  // Items has no setter here, as the combo keeps one list object for its whole life.
  Published<B>()
      .Int("ItemHeight", &B::ItemHeight, &B::SetItemHeight, 0)
      .Obj("Items", &B::Items, nullptr)
      .Bool("Sorted", &B::Sorted, &B::SetSorted, false)
      .Int("ItemIndex", &B::ItemIndex, &B::SetItemIndex);
  // Registration lets the classes be found by name when items are read from a stream.
  for (TClass c : {TdxBarEdit::StaticClass(), TCustomdxBarCombo::StaticClass(), TdxBarCustomCombo::StaticClass(),
                   TdxBarCombo::StaticClass()})
    RegisterClass(c);
}

// Toolbars: a bar's properties and their effects on its window, showing and
// hiding with the position kept across, the docking place, rows, the main
// menu, fonts, and the manager's collection of bars with its edge docks.
#include <algorithm>

#include "platform/classes/lists.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

namespace {

// The side a dock site docks on: an edge dock's own, else its alignment's.
TdxBarDockingStyle SideOf(const TdxDockControl* ADock) {
  if (ADock->IsEdgeDock()) return ADock->EdgeSide();
  switch (ADock->Align()) {
    case alLeft: return dsLeft;
    case alRight: return dsRight;
    case alBottom: return dsBottom;
    // Alignments other than left, right and bottom count as top, so this switch never yields
    // dsNone, the value for a floating bar.
    default: return dsTop;
  }
}

// Compares row pointers within the row's own dock site. ARow must not be null; -1 means the dock
// no longer lists the row, and TdxBar::GetRow then falls back on the stored index.
int32_t RowIndexOf(const TdxDockRow* ARow) {
  TdxDockControl* dock = ARow->DockControl();
  for (int32_t i = 0; i < dock->GetRowCount(); ++i)
    if (dock->GetRow(i) == ARow) return i;
  return -1;
}

// A guard flag set for the lifetime of the scope.
class TFlagScope {
public:
  // The previous value is kept and put back, not simply cleared, so a nested scope on the same
  // flag leaves it set until the outermost one ends.
  explicit TFlagScope(bool& AFlag) : flag_(AFlag), old_(AFlag) { flag_ = true; }
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
  bool old_;
};

}  // namespace

// ---------------------------------------------------------------- life

TdxBar::TdxBar(TComponent* AOwner)
    : TcxComponentCollectionItem(AOwner),
      backgroundBitmap_(std::make_unique<TBitmap>()),
      editFont_(std::make_unique<TFont>()),
      font_(std::make_unique<TFont>()),
      glyph_(std::make_unique<TBitmap>()) {
  // Changes made directly on the bitmap, font or glyph reach the window through these handlers,
  // which is why SetGlyph and SetFont do nothing but assign.
  backgroundBitmap_->OnChange = [this](TObject*) { RebuildFrame(); };
  font_->OnChange = [this](TObject*) { FontChanged(); };
  glyph_->OnChange = [this](TObject*) { RefreshCaption(); };
  mergeData_ = std::make_unique<TdxBarMergeData>();
  captionButtons_ = std::make_unique<TdxBarCaptionButtons>(this);
  captionButtons_->OnChange = [this](TObject*) { CaptionButtonsChanged(); };
}

// The events run first, while the bar still has its links, window and manager. After that the bar
// is taken out of everything that points at it: merges, window, dock row, items, main menu.
TdxBar::~TdxBar() {
  if (OnDestroy) OnDestroy(this);
  TdxBarManager* m = Manager();
  if (m && !ManagerDestroying() && m->OnBarDelete) m->OnBarDelete(m, this);
  captionButtons_.reset();
  // Neither side of a merge may keep this bar: the bar it is merged into
  // drops it (a bar going away shows nothing again), the bars merged into it
  // get their visibility back. A bar made for merging is freed here anyway.
  mergeData_->CreatedForMerge = false;
  if (TdxBar* target = mergeData_->MergedWith) Unmerge(target, this, false);
  Unmerge(this, nullptr, true);
  mergeData_.reset();
  // Ends the display the normal way, storing the position and leaving the dock row. It returns
  // early while loading or when the bar is already hidden, so the window and the row are dealt
  // with again below.
  SetVisible(false);
  // A window handed over directly (not made through the links) goes too.
  if (TCustomdxBarControl* c = std::exchange(control_, nullptr)) {
    // The links between window, bar and item links are cut before the delete, so the window does
    // not reach the dying bar while it is destroyed.
    c->SetBar(nullptr);
    if (itemLinks_ && itemLinks_->BarControl == c) itemLinks_->BarControl = nullptr;
    delete c;
  }
  SetDockRow(nullptr);
  // The list is emptied before the loop starts, so an item that calls RemoveFreeNotification from
  // its Notification does not change the vector being walked.
  for (TdxBarItem* item : std::exchange(freeNotifications_, {})) item->Notification(this, opRemove);
  if (m && m->GetMainMenuBar() == this) m->SetMainMenuBar(nullptr);
  // The change handlers would reach a half-destroyed bar.
  font_->OnChange = nullptr;
  glyph_->OnChange = nullptr;
  backgroundBitmap_->OnChange = nullptr;
  // Callers that run events holding a weak link to the bar stop here.
  ClearObjectLinks(this);
}

// Null while the bar belongs to no collection; callers have to test for it.
TdxBarManager* TdxBar::Manager() const { return GetBars() ? GetBars()->BarManager() : nullptr; }

TdxBarManager* TdxBar::GetBarManager() { return Manager(); }

// The cast is unchecked: a bar may be put into a TdxBars collection and no other kind.
TdxBars* TdxBar::GetBars() const { return static_cast<TdxBars*>(Collection()); }

TcxComponentCollection* TdxBar::CollectionForParent(TComponent* AParent) {
  auto* m = dynamic_cast<TdxBarManager*>(AParent);
  return m ? m->Bars() : nullptr;
}

// The item links are made here and not in the constructor, because they need the manager. Until
// the first call itemLinks_ is null, hence the tests for it elsewhere; later calls point the
// existing links at the new manager.
void TdxBar::SetCollection(TcxComponentCollection* Value) {
  TcxComponentCollectionItem::SetCollection(Value);
  TdxBarManager* m = Manager();
  if (!itemLinks_)
    itemLinks_ = std::make_unique<TdxBarControlItemLinks>(m, this);
  else
    itemLinks_->SetBarManager(m);
  if (!m) return;
  {
    // The bar takes over the manager's font without its change handler. Otherwise FontChanged
    // would run for a font the user did not choose; with the flag down it would also mark the bar
    // as having its own font.
    TFlagScope internal(InternalFontChange);
    TNotifyEvent handler = std::move(font_->OnChange);
    font_->OnChange = nullptr;
    font_->Assign(m->Font());
    font_->OnChange = std::move(handler);
  }
  if (!m->InLoading() && m->OnBarAdd) m->OnBarAdd(m, this);
  Changed(false);
}

void TdxBar::SetName(const std::string& Value) {
  // While a layout is being restored the name read goes to oldName_, and the component keeps the
  // name it has.
  if (Restoring)
    oldName_ = Value;
  else
    TcxComponentCollectionItem::SetName(Value);
}

// Values read from the form wait for the manager's Loaded, which runs before
// the bars' own.
bool TdxBar::IsLoading() const {
  TdxBarManager* m = Manager();
  return m ? m->InLoading() : Loading();
}

bool TdxBar::ManagerDestroying() const {
  TdxBarManager* m = Manager();
  return m && m->InDestruction();
}

bool TdxBar::SameManager(TdxDockControl* ADock) const {
  // A null dock site passes, so a place can be cleared, and so does a dock site that has no
  // manager yet.
  return !ADock || !ADock->BarManager() || ADock->BarManager() == Manager();
}

// A bar window of the bar's dock site is going: rows and positions are in flux.
bool TdxBar::DockWindowBeingDestroyed() const {
  TdxBars* bars = GetBars();
  TdxDockControl* dock = GetRealDockControl();
  if (!bars || !dock) return false;
  // The scan covers all bars of the collection, this one included: a single window on the same
  // dock site whose destruction has started is enough.
  for (int32_t i = 0; i < bars->Count(); ++i) {
    TdxBar* bar = bars->GetItem(i);
    TCustomdxBarControl* c = bar->GetControl();
    if (c && c->DockControl() == dock && c->HasState(TCustomdxBarControl::bcsDestructionStarted)) return true;
  }
  return false;
}

void TdxBar::MarkChanged() { Changed(true); }

void TdxBar::Updating() {
  TcxComponentCollectionItem::Updating();
  // Between Updating and Updated the position setters only raise this flag. Setting left, top,
  // width and height in one update therefore moves the window once, in Updated, and not four
  // times.
  positionPending_ = false;
}

void TdxBar::Updated() {
  TcxComponentCollectionItem::Updated();
  if (std::exchange(positionPending_, false)) UpdateBarControlPosition();
}

// ---------------------------------------------------------------- window effects

void TdxBar::RebuildBarControl() {
  if (control_) control_->RebuildBar();
}

void TdxBar::RebuildFrame() {
  if (!control_) return;
  // SWP_FRAMECHANGED makes Windows work out the non-client area again although size and place stay
  // the same. Without a handle the call is left out, as asking for Handle would create the window
  // too early.
  if (control_->HandleAllocated())
    win::SetWindowPos(control_->Handle(), nullptr, 0, 0, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                          win::SWP_FRAMECHANGED);
  control_->RecalcNonClient();
  control_->RebuildBar();
}

// A floating window shows the caption, the close button and the glyph in its frame.
void TdxBar::RefreshCaption() {
  if (control_ && control_->DockingStyle() == dsNone) control_->RepaintBar();
}

void TdxBar::ApplyFontToControl() {
  if (!control_) return;
  control_->Font()->Assign(font_.get());
  control_->Perform(CM_FONTCHANGED, 0, 0);
}

// ---------------------------------------------------------------- properties

void TdxBar::SetAllowClose(bool Value) {
  if (allowClose_ == Value) return;
  allowClose_ = Value;
  RefreshCaption();
  Changed(false);
}

void TdxBar::SetAllowQuickCustomizing(bool Value) {
  if (allowQuickCustomizing_ == Value) return;
  allowQuickCustomizing_ = Value;
  if (!control_) return;
  TdxBarManager* m = Manager();
  if (control_->DockingStyle() == dsNone)
    RefreshCaption();
  else if (m && m->Style() != bmsStandard)
    RebuildBarControl();
}

void TdxBar::SetAlphaBlendValue(uint8_t Value) {
  if (alphaBlendValue_ == Value) return;
  alphaBlendValue_ = Value;
  // IsFloating is true only with a window, so control_ needs no test of its own here.
  if (IsFloating() && control_->HandleAllocated())
    control_->RecalcNonClient();
}

void TdxBar::SetBackgroundBitmap(TBitmap* Value) {
  // Null means clear. Clearing a bitmap that is already empty stops here, so the change handler
  // gets no occasion to rebuild the window.
  if (!Value && backgroundBitmap_->Empty()) return;
  if (Value)
    backgroundBitmap_->Assign(Value);
  else
    backgroundBitmap_->Assign(nullptr);
}

void TdxBar::SetBorderStyle(TdxBarBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  RebuildFrame();
}

void TdxBar::SetCaption(const std::string& Value) {
  if (caption_ == Value) return;
  if (TdxBarManager* m = Manager()) {
    // A caption the manager already finds on another bar is dropped without a message and the old
    // one stays. Code that sets a caption has to read it back to know whether it was taken.
    TdxBar* other = m->FindBarByCaption(Value);
    if (other && other != this) return;
  }
  caption_ = Value;
  RefreshCaption();
  Changed(false);
}

void TdxBar::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  RebuildFrame();
}

void TdxBar::SetDockedDockControl(TdxDockControl* Value) {
  if (!SameManager(Value) || dockedDockControl_ == Value) return;
  dockedDockControl_ = Value;
  Changed(false);
}

TdxBarDockingStyle TdxBar::GetDockedDockingStyle() const {
  // A remembered dock control decides the side by itself. The stored style counts when there is
  // none, as after docking at an edge, where StoreBarPosition records null for the dock.
  return dockedDockControl_ ? SideOf(dockedDockControl_) : dockedDockingStyle_;
}

void TdxBar::SetDockedValue(int32_t Index, int32_t Value) {
  // Index 1 is the left position, any other value the top. Negative positions are raised to 0
  // before the comparison, so setting -5 on a bar at 0 changes nothing.
  int32_t& field = Index == 1 ? dockedLeft_ : dockedTop_;
  Value = std::max(Value, 0);
  if (field == Value) return;
  field = Value;
  if (InState(csUpdating))
    positionPending_ = true;
  else
    UpdateBarControlPosition();
  Changed(false);
}

void TdxBar::SetFloatValue(int32_t Index, int32_t Value) {
  int32_t* fields[4] = {&floatLeft_, &floatTop_, &floatClientWidth_, &floatClientHeight_};
  // Indexes 1 to 4 stand for left, top, client width and client height; others are ignored. Values
  // are not clamped, since a monitor left of or above the primary one has negative coordinates.
  if (Index < 1 || Index > 4 || *fields[Index - 1] == Value) return;
  *fields[Index - 1] = Value;
  if (InState(csUpdating))
    positionPending_ = true;
  else
    UpdateBarControlPosition();
  Changed(false);
}

void TdxBar::SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }

void TdxBar::SetHidden(bool Value) {
  if (hidden_ == Value) return;
  hidden_ = Value;
  Changed(false);
}

void TdxBar::SetMultiLine(bool Value) {
  // A main menu refuses to become single-line. SetIsMainMenu therefore clears isMainMenu_ before
  // it calls SetMultiLine(false).
  if (multiLine_ == Value || (!Value && isMainMenu_)) return;
  multiLine_ = Value;
  if (control_ && control_->DockingStyle() != dsNone) RebuildBarControl();
}

void TdxBar::SetNotDocking(TdxBarDockingStyles Value) {
  if (notDocking_ == Value) return;
  notDocking_ = Value;
  RebuildBarControl();
}

void TdxBar::SetOneOnRow(bool Value) {
  // While a window of the dock site is being destroyed, rows lose their bars one after another,
  // and a bar left over for a moment would look as if it stood alone by choice.
  if (oneOnRow_ == Value || DockWindowBeingDestroyed()) return;
  oneOnRow_ = Value;
}

void TdxBar::SetRotateWhenVertical(bool Value) {
  if (rotateWhenVertical_ == Value) return;
  rotateWhenVertical_ = Value;
  // No font value changes here; the window gets the same message as in ApplyFontToControl so that
  // it takes up the new text direction.
  if (control_) control_->Perform(CM_FONTCHANGED, 0, 0);
}

void TdxBar::SetShowMark(bool Value) {
  if (showMark_ == Value) return;
  showMark_ = Value;
  RebuildBarControl();
}

void TdxBar::SetSizeGrip(bool Value) {
  if (sizeGrip_ == Value) return;
  sizeGrip_ = Value;
  // The value is kept for any bar, but only a status bar shows a grip, so other bars need no new
  // frame.
  if (IsStatusBar()) RebuildFrame();
}

// The setting lives in the item links. Before they exist the getter answers true and the setter
// has nothing to store into.
bool TdxBar::UseRecentItems() const { return !itemLinks_ || itemLinks_->UseRecentItems; }

void TdxBar::SetUseRecentItems(bool Value) {
  if (!itemLinks_ || itemLinks_->UseRecentItems == Value) return;
  itemLinks_->UseRecentItems = Value;
  RebuildBarControl();
}

void TdxBar::SetUseRestSpace(bool Value) {
  if (useRestSpace_ == Value) return;
  useRestSpace_ = Value;
  RebuildBarControl();
}

void TdxBar::SetWholeRow(bool Value) {
  if (wholeRow_ == Value) return;
  wholeRow_ = Value;
  // Hiding and showing again takes the bar out of its dock row and docks it afresh under the new
  // setting; the hide stores the position that the show then uses.
  if (control_ && control_->DockingStyle() != dsNone) {
    SetVisible(false);
    SetVisible(true);
  }
}

// ---------------------------------------------------------------- fonts

void TdxBar::FontChanged() {
  // A font change from outside means the bar has its own font from now on. Code that merely copies
  // the manager's font sets InternalFontChange to avoid this.
  if (!InternalFontChange) useOwnFont_ = true;
  if (useOwnFont_) RefreshOwnFont();
  ApplyFontToControl();
}

void TdxBar::RefreshOwnFont() {
  TdxBarManager* m = Manager();
  CopyFontWithSystemSize(font_.get(), editFont_.get(), m && m->Scaled());
}

void TdxBar::SetFont(TFont* Value) { font_->Assign(Value); }

void TdxBar::SetUseOwnFont(bool Value) {
  if (useOwnFont_ == Value) return;
  useOwnFont_ = Value;
  // Without the flag, assigning the manager's font below would run FontChanged, which would turn
  // useOwnFont_ straight back on.
  TFlagScope internal(InternalFontChange);
  if (Value) {
    // The font itself has not changed at this point, so its handler does not fire and the refresh
    // is called directly.
    FontChanged();
  } else if (TdxBarManager* m = Manager()) {
    font_->Assign(m->Font());
  }
}

// ---------------------------------------------------------------- visibility

bool TdxBar::GetVisible() const { return visible_; }

// Showing makes the window through the item links and places it with ShowBarControl; hiding stores
// the position, frees the window and leaves the dock row. The row index, docked place and floating
// bounds stay in the bar, so the next show can return to them.
void TdxBar::SetVisible(bool Value) {
  TdxBarManager* m = Manager();
  if (Value && ManagerDestroying()) return;
  // Hiding a bar that is already hidden still has an effect: the manager no longer brings it back
  // when it restores bars.
  if (!visible_ && !Value && m) m->ForgetRestoringBar(this);
  if (IsLoading()) {
    // During loading the value is only recorded and no window is made, as the dock sites and links
    // may not have been read yet.
    if (loadedVisible_ != Value) InternallyHidden = false;
    loadedVisible_ = Value;
    return;
  }
  if (visible_ == Value) return;
  InternallyHidden = false;
  // Must come before visible_ changes, because StoreBarPosition does nothing for a bar that is not
  // visible.
  if (!Value && control_) StoreBarPosition();
  visible_ = Value;
  if (itemLinks_) {
    if (Value) {
      if (itemLinks_->CreateBarControl()) ShowBarControl();
    } else {
      // Only the bar's own window: the links may show one handed to them.
      if (control_ && itemLinks_->BarControl == control_) itemLinks_->FreeBarControl();
      if (dockRow_) {
        // GetRow reads the index from the dock row while there is one, so it is saved before the
        // bar leaves the row. The dock is fetched here for the same reason: SetDockRow(nullptr)
        // clears dockRow_.
        row_ = GetRow();
        TdxDockControl* dock = dockRow_->DockControl();
        // The remaining bars must remember that they shared the row. With A and B on one row,
        // hiding A and then B leaves B alone when its position is stored; the flag keeps
        // StoreBarPosition from recording B as one on its row.
        for (TdxBar* mate : dockRow_->Bars)
          if (mate != this) mate->SetRowMateHidden(true);
        SetDockRow(nullptr);
        dock->UpdateDock();
      }
    }
  }
  Changed(false);
  if (m && !ManagerDestroying() && m->OnBarVisibleChange) m->OnBarVisibleChange(m, this);
}

TClass TdxBar::GetBarControlClass() {
  TdxDockControl* dock = GetRealDockControl();
  TClass cls = dock ? dock->GetBarControlClass() : nullptr;
  // A floating bar has no dock site and a dock site may name no class; both cases get the standard
  // toolbar window.
  return cls ? cls : TdxBarControl::StaticClass();
}

TCustomdxBarControl* TdxBar::CreateBarControl() {
  TClass cls = GetBarControlClass();
  // The window is made through its class record, with the manager as owner. An object that turns
  // out not to be a bar window is deleted, and the caller gets null.
  TObject* made = cls && cls->Create ? cls->Create(Manager()) : nullptr;
  auto* window = dynamic_cast<TCustomdxBarControl*>(made);
  if (!window) {
    delete made;
    return nullptr;
  }
  SetControl(window);
  ApplyFontToControl();
  return window;
}

void TdxBar::SetControl(TCustomdxBarControl* Value) {
  // The new window is in place before the old one is touched, so a call back into the bar during
  // the change already finds the new one.
  TCustomdxBarControl* old = std::exchange(control_, Value);
  if (Value) Value->SetBar(this);
  if (!Value || !old || old == Value) return;
  // A replaced window no longer shows the bar; one the links made for the
  // bar would outlive them.
  if (old->Bar() == this) old->SetBar(nullptr);
  // If the links held the old window, they are pointed at the new one first and the old one is
  // deleted, provided it still exists. A window the links do not hold is only detached and remains
  // its maker's to free.
  if (itemLinks_ && itemLinks_->BarControl == old) {
    itemLinks_->BarControl = Value;
    if (IsLiveBarControl(old)) delete old;
  }
}

// Copies the window's present place into the docked or the floating fields, depending on where the
// window is. The other set is left alone, so a bar remembers both places.
void TdxBar::StoreBarPosition() {
  TCustomdxBarControl* w = control_;
  TdxBarManager* m = Manager();
  TdxBars* bars = GetBars();
  if (!w || !visible_ || !m || ManagerDestroying()) return;
  // A window being dragged has no settled position yet, so nothing is stored until the move is
  // over.
  if (bars && bars->Moving && bars->MovingBarControl == w) return;
  // The setters below call UpdateBarControlPosition. Without this flag, storing the left value
  // would at once move the window to the new left and the old top, and the top read next would be
  // wrong.
  TFlagScope storing(storingPosition_);
  m->LockDesignerNotifications(true);
  TScopeExit unlock([m] { m->LockDesignerNotifications(false); });
  if (w->DockingStyle() != dsNone) {
    if (DockWindowBeingDestroyed() || m->IsRecreatingBarHandles()) return;
    TdxDockControl* dock = w->DockControl();
    dockedDockingStyle_ = w->DockingStyle();
    // An edge dock is recorded as null, with the side in dockedDockingStyle_ standing for it; only
    // a dock control placed on a form is remembered by pointer.
    SetDockedDockControl(dock && !dock->IsEdgeDock() ? dock : nullptr);
    if (dockRow_ && dockRow_->DockControl() == dock) {
      // A row that has one bar left because its mates were hidden does not count as a row of its
      // own.
      SetOneOnRow(dockRow_->Bars.size() == 1 && !rowMateHidden_);
      SetDockedValue(1, w->Left());
      SetDockedValue(2, w->Top());
    }
  } else {
    SetFloatValue(1, w->Left());
    SetFloatValue(2, w->Top());
    SetFloatValue(3, w->ClientWidth());
    // Client sizes are stored, not outer ones; FloatWindow adds the frame again, so a different
    // frame later does not alter the room inside.
    SetFloatValue(4, w->ClientHeight());
  }
}

// Under the window's update lock the dock site takes it as placed by the
// program: at (DockedLeft, DockedTop) in the bar's stored row.
void TdxBar::DockWindow() {
  TCustomdxBarControl* w = control_;
  TdxDockControl* dock = GetRealDockControl();
  w->BeginUpdate();
  TScopeExit unlock([w] { w->EndUpdate(); });
  w->SetDockingStyle(GetDockingStyle());
  w->SetDockControl(dock);
  // Without a dock site only the style and the empty dock reference are set, and the window keeps
  // its parent.
  if (!dock) return;
  w->SetParent(dock);
  // The window measures itself with the metrics of its own handle.
  if (dock->HandleAllocated()) w->HandleNeeded();
  // The stored position is relative to the dock site, while DockBar takes a screen point, hence
  // the conversion. A window that is not a TdxBarControl is parented to the site but not placed in
  // a row.
  if (auto* window = dynamic_cast<TdxBarControl*>(w))
    dock->DockBar(window, dock->ClientToScreen(TPoint(dockedLeft_, dockedTop_)), true);
}

void TdxBar::FloatWindow() {
  TCustomdxBarControl* w = control_;
  w->BeginUpdate();
  TScopeExit unlock([w] { w->EndUpdate(); });
  // The row is left and the style set to dsNone before the size is taken, because the painter
  // measures the frame on the window only when the window is already on the side asked for.
  SetDockRow(nullptr);
  w->SetDockingStyle(dsNone);
  w->SetDockControl(nullptr);
  w->SetParent(nullptr);
  // Outer size is client size plus frame: a client area of 200 by 50 with a frame of 6 and 22
  // gives 206 by 72. A TdxBarControl replaces this by its own measurement.
  TSize size(floatClientWidth_ + GetNonClientWidth(dsNone), floatClientHeight_ + GetNonClientHeight(dsNone));
  if (auto* window = dynamic_cast<TdxBarControl*>(w)) size = window->CalcBarSize(dsNone);
  w->SetBounds(floatLeft_, floatTop_, size.cx, size.cy);
}

void TdxBar::ShowBarControl() {
  TCustomdxBarControl* w = control_;
  TdxBarManager* m = Manager();
  if (!w || !m) return;
  const bool docked = GetDockingStyle() != dsNone;
  if (docked)
    DockWindow();
  else
    FloatWindow();
  // A docked bar is shown in any case. A floating one needs a showing owner and, if floating bars
  // hide while the form is inactive, also an active form or customizing in progress.
  bool show = docked;
  if (!docked && m->IsOwnerShowing()) {
    TCustomForm* form = GetParentForm(m->OwnerControl());
    show = !m->HideFloatingBarsWhenInactive() || m->IsCustomizing() || (form && form->Active());
  }
  if (show) {
    // Shown as a control too, so a window docked before its form had a handle
    // gets one, on screen, with its dock site's.
    w->SetVisible(true);
    // A floating window has no parent to make its handle: it is made here.
    if (w->HandleAllocated() || !docked) win::ShowWindow(w->Handle(), win::SW_SHOWNA);
  }
  // Reached even when a floating window stays hidden for now: the bar has been placed, so it no
  // longer waits to be restored.
  m->ForgetRestoringBar(this);
}

void TdxBar::UpdateBarControlPosition() {
  TdxBars* bars = GetBars();
  // While a bar is dragged or a position is being stored, the window is the source of the values
  // and must not be moved by them.
  if (!control_ || (bars && bars->Moving) || storingPosition_) return;
  if (control_->DockingStyle() != dsNone)
    DockWindow();
  else
    FloatWindow();
}

// ---------------------------------------------------------------- docking place

TdxBarDockControl* TdxBar::GetDockControl() const { return dockControl_; }

TdxBarDockingStyle TdxBar::GetDockingStyle() const {
  return dockControl_ ? SideOf(dockControl_) : dockingStyle_;
}

TdxDockControl* TdxBar::GetRealDockControl() const {
  if (dockControl_) return dockControl_;
  // For a floating bar EdgeDock(dsNone) gives null, so a null result here is normal and callers
  // test for it.
  return GetBars() ? GetBars()->EdgeDock(dockingStyle_) : nullptr;
}

void TdxBar::SetDockingStyle(TdxBarDockingStyle Value) {
  if (IsLoading()) {
    // Kept apart until loading is over, because docking needs the manager and dock sites complete.
    loadedDockingStyle_ = Value;
    return;
  }
  if (dockingStyle_ == Value) return;
  const bool inProgress = changingDockingStyle_;
  // No new window is needed when it already stands on the new side, for instance because it was
  // docked there first and the property follows.
  const bool reshow = control_ && !inProgress && control_->DockingStyle() != Value;
  // The bar is hidden before the style changes, so its old position is stored and its old row left
  // while the bar still describes the old place.
  if (reshow) SetVisible(false);
  dockingStyle_ = Value;
  if (!inProgress) {
    // SetDockingStyle and SetDockControl call each other to keep side and dock control in
    // agreement. The flag tells the inner call to set its field only: no second hide and show, no
    // call back, and one event from the outer call.
    TFlagScope guard(changingDockingStyle_);
    SetDockControl(nullptr);
  }
  if (reshow) SetVisible(true);
  if (!inProgress)
    if (TdxBarManager* m = Manager()) m->DoBarDockingStyleChange(this);
}

void TdxBar::SetDockControl(TdxBarDockControl* Value) {
  if (!SameManager(Value)) return;
  if (IsLoading()) {
    loadedDockControl_ = Value;
    return;
  }
  if (dockControl_ == Value) return;
  const bool inProgress = changingDockingStyle_;
  // Taken before the dock control changes, since it may come from that control's alignment. A bar
  // released from a left dock control is thus given dsLeft again and goes to the left edge dock.
  const TdxBarDockingStyle before = GetDockingStyle();
  bool reshow = false;
  if (control_ && !inProgress) {
    TdxDockControl* current = control_->DockControl();
    // With a dock control given, the window is remade unless it is already there. With null, it is
    // remade if the bar was docked and its window is not on an edge dock yet.
    reshow = Value ? Value != current : before != dsNone && (!current || !current->IsEdgeDock());
  }
  if (reshow) SetVisible(false);
  dockControl_ = Value;
  if (!inProgress) {
    TFlagScope guard(changingDockingStyle_);
    SetDockingStyle(Value ? SideOf(Value) : before);
  }
  if (reshow) {
    SetVisible(true);
    if (control_) control_->SetDockControl(GetRealDockControl());
  }
  if (!inProgress)
    if (TdxBarManager* m = Manager()) m->DoBarDockingStyleChange(this);
}

void TdxBar::SetDockingStyleAndControl(TdxBarDockingStyle Style, TdxDockControl* Dock) {
  auto* formDock = Dock && !Dock->IsEdgeDock() ? dynamic_cast<TdxBarDockControl*>(Dock) : nullptr;
  // Going from a form's left dock control to the left edge keeps the style dsLeft. SetDockingStyle
  // would see no change and return, so this case goes through SetDockControl(nullptr), which lets
  // go of the dock control.
  if (Style == GetDockingStyle() || (formDock && formDock != dockControl_))
    SetDockControl(formDock);
  else
    SetDockingStyle(Style);
}

bool TdxBar::IsFloating() const { return control_ && GetDockingStyle() == dsNone; }

// ---------------------------------------------------------------- rows

int32_t TdxBar::GetRow() const {
  // The live position in the dock wins; the stored row_ serves while the bar is hidden, floating
  // or otherwise in no row.
  const int32_t index = dockRow_ ? RowIndexOf(dockRow_) : -1;
  return index >= 0 ? index : row_;
}

void TdxBar::SetRow(int32_t Value) {
  Value = std::max(Value, 0);
  // Equality counts only for a bar that is in a row. A bar without one goes on even if the number
  // is the same, since it still has to be put there.
  if (dockRow_ && Value == GetRow()) return;
  row_ = Value;
  TdxDockControl* dock = GetRealDockControl();
  TdxBarManager* m = Manager();
  if (dock) {
    TdxDockRow* target = nullptr;
    // With two rows (0 and 1) and Value 5, one row is normally added and the bar lands in row 2.
    // While bars are locked or restored, rows 2 to 5 are all added, so the stored index holds for
    // bars that come back in any order.
    if (Value >= dock->GetRowCount()) {
      if (m && (m->IsBarsUpdateLocked() || m->IsRestoringBars()))
        while (dock->GetRowCount() <= Value) target = dock->AddRow();
      else
        target = dock->AddRow();
    } else {
      target = dock->GetRow(Value);
    }
    SetDockRow(target);
  }
  Changed(false);
  if (dock) dock->UpdateDock();
}

void TdxBar::SetDockRow(TdxDockRow* ARow) {
  // During the manager's destruction a bar can still leave its row but cannot enter one.
  if (ARow == dockRow_ || (ARow && ManagerDestroying())) return;
  // dockRow_ is cleared before RemoveBar runs, so code called from there sees a bar that is in no
  // row.
  if (TdxDockRow* old = std::exchange(dockRow_, nullptr)) old->RemoveBar(this, true);
  rowMateHidden_ = false;
  dockRow_ = ARow;
  if (ARow) ARow->AddBar(this);
}

// ---------------------------------------------------------------- main menu

void TdxBar::SetIsMainMenu(bool Value) {
  if (isMainMenu_ == Value) return;
  TdxBarManager* m = Manager();
  // The changes to two bars are bundled into one update; the scope exit ends it on every path, the
  // early return for loading included.
  if (m) m->BeginBarsUpdate();
  TScopeExit end([m] {
    if (m) m->EndBarsUpdate();
  });
  // A manager has one main menu. The old one steps down first, which clears the manager's
  // reference, and only then is this bar entered there; the reverse order would leave nothing to
  // step down.
  if (Value && m)
    if (TdxBar* old = m->GetMainMenuBar(); old && old != this) old->SetIsMainMenu(false);
  isMainMenu_ = Value;
  if (Value) {
    if (m) m->SetMainMenuBar(this);
    SetWholeRow(true);
    SetMultiLine(true);
  } else {
    if (m && m->GetMainMenuBar() == this) m->SetMainMenuBar(nullptr);
    SetMultiLine(false);
    SetWholeRow(false);
  }
  if (IsLoading()) return;
  if (control_ && control_->DockingStyle() != dsNone)
    RebuildBarControl();
  else
    RefreshCaption();
  Changed(false);
}

// ---------------------------------------------------------------- queries

bool TdxBar::CanClose() const { return allowClose_ && !isMainMenu_; }

bool TdxBar::IsMovable() const {
  constexpr TdxBarDockingStyles all = DockingStyleBit(dsNone) | DockingStyleBit(dsLeft) | DockingStyleBit(dsTop) |
                                      DockingStyleBit(dsRight) | DockingStyleBit(dsBottom);
  TdxBarManager* m = Manager();
  // A bar is fixed when its own mask or the manager's forbids all five places, floating included;
  // one place left open in each is enough to move it. The masks are tested separately, not
  // combined.
  return (notDocking_ & all) != all && (!m || (m->NotDocking() & all) != all);
}

bool TdxBar::IsStatusBar() const {
  // Being a status bar is not a stored property but follows from three others, so a change of
  // border, side or whole-row setting can start or end it.
  return borderStyle_ == bbsNone && GetDockingStyle() == dsBottom && wholeRow_;
}

bool TdxBar::HasSizeGrip() const {
  TdxBarManager* m = Manager();
  if (!IsStatusBar() || !sizeGrip_ || !m) return false;
  if (auto* form = dynamic_cast<TCustomForm*>(m->OwnerControl()); form && form->WindowState() == wsMaximized)
    return false;
  // Before there is a window its place cannot be checked, so the grip is assumed and the frame is
  // measured with it.
  if (!control_) return true;
  for (TControl* c = control_;;) {
    if (auto* form = dynamic_cast<TCustomForm*>(c); form && form->FormStyle() == fsMDIChild) return true;
    TWinControl* parent = c->Parent();
    if (!parent) return true;
    // Each control on the way up must end exactly at the bottom of its parent: top 480 plus height
    // 20 fits a client height of 500 but not one of 520. The walk ends with a grip at an MDI child
    // form or at the topmost control.
    if (c->Top() + c->Height() != parent->ClientHeight()) return false;
    c = parent;
  }
}

TdxBarPainter* TdxBar::GetPainter() const {
  TdxBarManager* m = Manager();
  return m ? m->DefaultPainter() : nullptr;
}

namespace {
// The painter measures the frame on the window; it answers only for the side
// the window is on (an empty frame otherwise).
TdxBarControl* WindowOnSide(TCustomdxBarControl* AControl, TdxBarDockingStyle Style) {
  auto* w = dynamic_cast<TdxBarControl*>(AControl);
  return w && w->DockingStyle() == Style ? w : nullptr;
}
}  // namespace

int32_t TdxBar::GetNonClientWidth(TdxBarDockingStyle Style) const {
  TdxBarPainter* p = GetPainter();
  if (!p) return 0;
  const TRect r = p->BarCalcNonClient(WindowOnSide(control_, Style), Style == dsNone, HasSizeGrip());
  // The rectangle holds the frame's thickness on each side, not corner points, so the sides are
  // added: 3 left and 3 right give 6.
  return r.Left + r.Right;
}

int32_t TdxBar::GetNonClientHeight(TdxBarDockingStyle Style) const {
  TdxBarPainter* p = GetPainter();
  if (!p) return 0;
  const TRect r = p->BarCalcNonClient(WindowOnSide(control_, Style), Style == dsNone, HasSizeGrip());
  return r.Top + r.Bottom;
}

TSize TdxBar::FloatingNonClientSize() const {
  return TSize(GetNonClientWidth(dsNone), GetNonClientHeight(dsNone));
}

bool TdxBar::IsShortCut(TShortCut AKey) { return itemLinks_ && itemLinks_->DispatchShortCut(AKey); }

void TdxBar::AddFreeNotification(TdxBarItem* AItem) {
  // An item is entered once however often it registers, so the destructor notifies it once.
  if (AItem && std::find(freeNotifications_.begin(), freeNotifications_.end(), AItem) == freeNotifications_.end())
    freeNotifications_.push_back(AItem);
}

// An item has to call this before it goes; the list holds plain pointers and the bar's destructor
// calls each of them.
void TdxBar::RemoveFreeNotification(TdxBarItem* AItem) { std::erase(freeNotifications_, AItem); }

// ---------------------------------------------------------------- assignment

void TdxBar::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TdxBar*>(Source);
  if (!src) {
    TcxComponentCollectionItem::Assign(Source);
    return;
  }
  SetAllowClose(src->AllowClose());
  SetAllowCustomizing(src->AllowCustomizing());
  SetAllowQuickCustomizing(src->AllowQuickCustomizing());
  SetAllowReset(src->AllowReset());
  SetBorderStyle(src->BorderStyle());
  SetCaption(src->Caption());
  SetCaptionButtons(src->CaptionButtons());
  SetDockedDockControl(src->DockedDockControl());
  // The raw field is copied, because the getter would give the side of the dock control when there
  // is one and lose the stored style.
  SetDockedDockingStyle(src->dockedDockingStyle_);
  SetDockedLeft(src->DockedLeft());
  SetDockedTop(src->DockedTop());
  SetFloatLeft(src->FloatLeft());
  SetFloatTop(src->FloatTop());
  SetFloatClientWidth(src->FloatClientWidth());
  SetFloatClientHeight(src->FloatClientHeight());
  SetHidden(src->Hidden());
  // Making a bar the main menu sets multi-line and whole row as a side effect, so the source's own
  // whole-row value is copied after it, further down.
  SetIsMainMenu(src->IsMainMenu());
  if (itemLinks_ && src->GetItemLinks()) itemLinks_->Assign(src->GetItemLinks());
  SetNotDocking(src->GetNotDocking());
  SetOldName(src->OldName());
  SetOneOnRow(src->OneOnRow());
  SetRotateWhenVertical(src->RotateWhenVertical());
  SetRow(src->GetRow());
  SetShowMark(src->ShowMark());
  SetSizeGrip(src->SizeGrip());
  SetWholeRow(src->WholeRow());
  SetDockingStyleAndControl(src->GetDockingStyle(), src->GetDockControl());
  SetUseRecentItems(src->UseRecentItems());
  SetUseRestSpace(src->UseRestSpace());
  SetColor(src->Color());
  // The font goes before the own-font setting, since assigning it can switch that setting on. The
  // next call then sets the source's value and, if that is false, brings back the manager's font.
  SetFont(src->Font());
  SetUseOwnFont(src->UseOwnFont());
  // Visibility comes last, so a window made by it starts with the properties already copied.
  SetVisible(src->GetVisible());
}

void TdxBar::SetCaptionButtons(TdxBarCaptionButtons* Value) {
  // The contents are copied; the bar keeps its own collection and the caller keeps Value.
  if (captionButtons_ && Value) captionButtons_->Assign(Value);
}

void TdxBar::CaptionButtonsChanged() {
  if (auto* window = dynamic_cast<TdxBarControl*>(control_)) window->CaptionButtonsChanged();
  RebuildFrame();
}

// ---------------------------------------------------------------- selection

bool TdxBar::CanBeDeleted(bool) {
  TdxBarManager* m = Manager();
  const bool designing = m && m->InDesigner();
  // In the designer any bar qualifies. At run time it must not be predefined and must be closable,
  // which rules out the main menu. In both cases the manager has the last word.
  return (designing || (!Predefined && CanClose())) && (!m || m->MayDeleteComponent(this));
}

void TdxBar::DeleteIfAllowed(IdxBarSelectableItem*& AReference, bool Destruction) {
  if (!CanBeDeleted(Destruction)) return;
  // The caller's reference is cleared before the bar is deleted, so it does not dangle; nothing
  // may use the bar's members after the delete.
  AReference = nullptr;
  delete this;
}

void TdxBar::CollectOwners(TdxObjectList* AList) {
  if (TdxBarManager* m = Manager()) TdxObjectList::AddToListOnce(AList, m->OwnerControl());
}

void TdxBar::NextSelectable(IdxBarSelectableItem*& AElement) {
  TdxBars* bars = GetBars();
  const int32_t index = Index();
  AElement = nullptr;
  if (!bars || index < 0) return;
  // Goes round in a circle: of three bars, index 2 leads back to 0. A bar that is alone yields
  // null rather than itself.
  if (index + 1 < bars->Count())
    AElement = bars->GetItem(index + 1);
  else if (index > 0)
    AElement = bars->GetItem(0);
}

// The nearest parent of the dock site that the streaming system knows, else
// the manager's owner control.
TPersistent* TdxBar::SelectableParentObject() {
  // GetClass finds registered classes only, so parents of unregistered classes are passed over. A
  // bar without a dock control of its own goes straight to the manager's owner control.
  for (TControl* c = dockControl_ ? dockControl_->Parent() : nullptr; c; c = c->Parent())
    if (GetClass(c->ClassType()->Name)) return c;
  TdxBarManager* m = Manager();
  return m ? m->OwnerControl() : nullptr;
}

int32_t TdxBar::GetDesignSelectionState() {
  TdxBarManager* m = Manager();
  return m ? m->GetDesignSelectionState(this) : 0;
}

bool TdxBar::IsDesignSelected() {
  TdxBarManager* m = Manager();
  return m && m->IsDesignSelected(this);
}

void TdxBar::DesignSelect(int32_t AOperation) {
  if (TdxBarManager* m = Manager()) m->DesignSelect(this, AOperation);
}

bool TdxBar::SelectOwnParent() {
  TdxBarManager* m = Manager();
  if (!m) return false;
  m->DesignSelect(SelectableParentObject(), 2);
  return true;
}

void TdxBar::RefreshSelectionMark() {
  if (control_) control_->Invalidate();
}

// ---------------------------------------------------------------- bar collection

namespace {

TAlign EdgeAlign(TdxBarDockingStyle side) {
  switch (side) {
    case dsLeft: return alLeft;
    case dsRight: return alRight;
    case dsBottom: return alBottom;
    default: return alTop;
  }
}

}  // namespace

TdxBars::TdxBars(TdxBarManager* ABarManager)
    : TcxComponentCollection(ABarManager, TdxBar::StaticClass()), barManager_(ABarManager) {
  // Null when the manager's owner is not a window; the edge docks then exist without a parent.
  auto* parent = dynamic_cast<TWinControl*>(ABarManager->Owner());
  for (TdxBarDockingStyle side : {dsLeft, dsTop, dsRight, dsBottom}) {
    // Made without an owner, so this collection has to delete them in its destructor.
    auto* dock = new TdxDockControl(nullptr);
    dock->SetEdgeSide(side);
    dock->SetAlign(EdgeAlign(side));
    // An edge dock starts with no thickness across its edge and takes no room on the form while it
    // is empty.
    if (IsVerticalDockingStyle(side))
      dock->SetWidth(0);
    else
      dock->SetHeight(0);
    dock->SetParent(parent);
    dock->SetBarManager(ABarManager);
    // The array index relies on dsLeft to dsBottom being four consecutive values, dsLeft giving
    // slot 0. EdgeDock uses the same mapping.
    edgeDocks_[side - dsLeft] = dock;
  }
}

TdxBars::~TdxBars() {
  // The bars go first, because their destructors still leave rows that belong to the edge docks.
  Clear();
  for (TdxDockControl*& dock : edgeDocks_) {
    TdxDockControl* d = dock;
    // The slot is emptied before the delete, so EdgeDock returns null for this side while the dock
    // is being destroyed.
    dock = nullptr;
    delete d;
  }
}

TdxDockControl* TdxBars::EdgeDock(TdxBarDockingStyle Side) const {
  return Side >= dsLeft && Side <= dsBottom ? edgeDocks_[Side - dsLeft] : nullptr;
}

// For an edge dock that is destroyed from elsewhere, for instance together with its parent window:
// the empty slot keeps the destructor from deleting it a second time.
void TdxBars::ForgetEdgeDock(TdxDockControl* ADock) {
  for (TdxDockControl*& dock : edgeDocks_)
    if (dock == ADock) dock = nullptr;
}

void TdxBars::RebuildBarControls() {
  for (int32_t i = 0; i < Count(); ++i)
    if (TCustomdxBarControl* c = GetItem(i)->GetControl()) c->RebuildBar();
}

void TdxBars::AssignItemName(TcxComponentCollectionItem* AItem) {
  std::string name;
  barManager_->MakeBarName(barManager_->Name() + "Bar", name);
  AItem->SetName(name);
}

void TdxBars::Update(TcxComponentCollectionItem* AItem, TcxItemNotification AAction) {
  TcxComponentCollection::Update(AItem, AAction);
  // Only changes to an item are passed on to the designer from here; other notifications stop at
  // the inherited handling.
  if (AAction == inChanged) barManager_->NotifyDesignerModified();
}

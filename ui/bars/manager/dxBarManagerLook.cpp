// The bar manager's working rules: the painter choice, the nestable bars
// update lock, the manager font, the flat colours and their brushes, the
// option setters, category visibility, the image-list reactions, adding a bar
// and losing a dock site.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/intmath.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxContainer.h"
#include "ui/lookandfeel/cxLookAndFeels.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

// ---------------------------------------------------------------- painter choice

namespace {

// Style numbers of GetPainterStyle by look-and-feel kind, and the manager
// styles they stand for.
int32_t KindPainterStyle(TcxLookAndFeelKind kind) {
  switch (kind) {
    case lfFlat: return 1;
    case lfStandard: return 0;
    case lfUltraFlat: return 2;
    case lfOffice11: return 4;
  }
  // A kind outside the four cases gets the number of the standard look.
  return 0;
}

}  // namespace

// Returns the number that GetPainterClass turns into a class. Two styles are worked out here; the
// others serve as their own number, so their enumeration values must agree with the cases there.
int32_t TdxBarManager::GetPainterStyle() const {
  switch (style_) {
    case bmsXP:
      return visualStyles_ ? 3 : 1;
    case bmsUseLookAndFeel:
      // The order decides: the native style with visual styles wins over a skin, and a skin over
      // the kind. With lfOffice11, a skin painter and no visual styles the result is 5, not 4.
      if (lookAndFeel_->NativeStyle() && visualStyles_) return 3;
      if (lookAndFeel_->SkinPainter()) return 5;
      return KindPainterStyle(lookAndFeel_->Kind());
    default:
      return style_;
  }
}

TdxBarPainterClass TdxBarManager::GetPainterClass() {
  switch (GetPainterStyle()) {
    case 1: return TdxBarEnhancedPainter::StaticClass();
    case 2: return TdxBarFlatPainter::StaticClass();
    case 3: return TdxBarXPPainter::StaticClass();
    case 4: return TdxBarOffice11Painter::StaticClass();
    case 5: return dxBarSkinPainterClass;
    default: return TdxBarStandardPainter::StaticClass();
  }
}

// Unlike GetPainterStyle, this returns bmsXP even without visual styles and does not report a
// skin: a skinned look of kind lfFlat yields the manager style numbered 1. The cast relies on
// manager styles and painter numbers agreeing.
TdxBarManagerStyle TdxBarManager::GetEffectiveStyle() const {
  if (style_ != bmsUseLookAndFeel) return style_;
  if (lookAndFeel_->NativeStyle() && visualStyles_) return bmsXP;
  return TdxBarManagerStyle(KindPainterStyle(lookAndFeel_->Kind()));
}

void TdxBarManager::RecreateDefaultPainter() {
  // Must come before GetPainterClass, whose choice reads visualStyles_.
  visualStyles_ = AreVisualStylesAvailable(ThemedTypes(
      {totComboBox, totEdit, totProgress, totRebar, totScrollBar, totSpin, totStatus, totToolBar, totWindow}));
  painter_.reset();
  TObject* skin = nullptr;  // the look-and-feel's skin painter: no skins in this system
  painter_.reset(static_cast<TdxBarPainter*>(GetPainterClass()->Create(skin)));
}

// The painter is replaced first, then the bar controls are told, and then docks and bars are
// measured and repainted, so the measuring already runs with the new painter. Before bars_ exists
// the work ends after the painter.
void TdxBarManager::StyleChanged() {
  changingStyle_ = true;
  TScopeExit clear([this] { changingStyle_ = false; });
  RecreateDefaultPainter();
  if (!bars_) return;
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (TCustomdxBarControl* c = bars_->GetItem(i)->GetControl()) c->PainterChanged();
  RefreshBarWindows();
  RefreshCustomizationForm();
}

void TdxBarManager::RefreshBarWindows() {
  // Walks a copy, so a dock that joins or leaves dockControls_ during these calls does not upset
  // the loop.
  for (TdxDockControl* dock : std::vector<TdxDockControl*>(dockControls_)) {
    dock->UpdateColor();
    dock->UpdateDock();
    dock->RepaintDock();
  }
  if (!bars_) return;
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (TCustomdxBarControl* c = bars_->GetItem(i)->GetControl()) {
      c->RecalcSize();
      c->RecalcNonClient();
      c->RepaintBar();
    }
}

// Starts from a reset object, so settings made earlier do not show through. Painter numbers 0 and
// 1 both end in style 0, while 5 takes over the manager's own look-and-feel.
void TdxBarManager::AssignLookAndFeelTo(TcxLookAndFeel* ALookAndFeel) {
  ALookAndFeel->Reset();
  ALookAndFeel->SetSkinName("");
  switch (GetPainterStyle()) {
    case 2: ALookAndFeel->SetStyle(2); break;
    case 3: ALookAndFeel->SetStyle(3); break;
    case 4: ALookAndFeel->SetStyle(4); break;
    case 5: ALookAndFeel->Assign(lookAndFeel_.get()); break;
    default: ALookAndFeel->SetStyle(0); break;
  }
}

bool TdxBarManager::CanDockBar(TdxBar* ABar, TdxBarDockingStyle AStyle, TdxDockControl* ADockControl) {
  bool can = !InDockingStyles(ABar->GetNotDocking(), AStyle);
  // A dock control that is not an edge dock decides through its own CanDockBar; an edge dock, or
  // none given, falls under the manager's notDocking_. The bar's own refusal holds in both cases.
  if (ADockControl && !ADockControl->IsEdgeDock()) {
    if (!ADockControl->CanDockBar(ABar)) can = false;
  } else if (InDockingStyles(notDocking_, AStyle)) {
    can = false;
  }
  // Runs after the rules, so the handler is handed their verdict and is called even when they have
  // already refused.
  if (OnDocking) OnDocking(ABar, AStyle, ADockControl, can);
  return can;
}

// ---------------------------------------------------------------- update lock

void TdxBarManager::LockBarsUpdate(bool ToggleRedraw) {
  // Calls nest: of two locks and two unlocks, only the first lock and the last unlock reach
  // UpdateBars. Each lock needs one call of either unlock method. ToggleRedraw has to agree on the
  // outermost pair, or the dock windows stay with redrawing off.
  if (++barsUpdateLock_ == 1) UpdateBars(true, false, false, ToggleRedraw);
}

void TdxBarManager::UnlockBarsUpdate(bool ToggleRedraw) {
  // The count drops during destruction too; just the update is left out. SkipRecalc is set, so
  // this unlock turns redrawing back on and clears the marks without measuring or repainting.
  if (--barsUpdateLock_ == 0 && !InDestruction()) UpdateBars(false, false, true, ToggleRedraw);
}

void TdxBarManager::UnlockBarsUpdateAndRecalc(bool RecalcMarked, bool ToggleRedraw) {
  // Unlike UnlockBarsUpdate, this one measures and repaints; RecalcMarked adds the docked bars
  // marked DeferredRecalc to the floating ones.
  if (--barsUpdateLock_ == 0 && !InDestruction()) UpdateBars(false, RecalcMarked, false, ToggleRedraw);
}

void TdxBarManager::UpdateBars(bool Locking, bool RecalcMarked, bool SkipRecalc, bool ToggleRedraw) {
  // Runs on the early return as well, and so also when the lock is taken: a DeferredRecalc mark
  // has to be set while the lock is held, as one set earlier is wiped by the locking call.
  TScopeExit clearMarks([this] {
    if (bars_)
      for (int32_t i = 0; i < bars_->Count(); ++i) bars_->GetItem(i)->DeferredRecalc = false;
  });
  const std::vector<TdxDockControl*> docks(dockControls_);
  if (ToggleRedraw)
    for (TdxDockControl* dock : docks)
      if (dock->Visible() && dock->HandleAllocated())
        win::SendMessage(dock->Handle(), win::WM_SETREDRAW, Locking ? 0 : 1, 0);
  if (Locking || SkipRecalc || !bars_) return;

  if (TdxBarSubMenuControl* pending = pendingSubMenu_) {
    // Emptied before the rebuild, so an update started from within RebuildBar finds nothing
    // pending.
    pendingSubMenu_ = nullptr;
    pending->RebuildBar();
  }
  std::vector<TCustomdxBarControl*> recalc, others;
  for (int32_t i = 0; i < bars_->Count(); ++i) {
    TdxBar* bar = bars_->GetItem(i);
    TCustomdxBarControl* c = bar->GetControl();
    if (!c) continue;
    // Floating bars are measured each time, docked ones just when they are marked and the caller
    // asked for it. The rest keep their size and are repainted at the end.
    if (bar->GetDockingStyle() == dsNone || (RecalcMarked && bar->DeferredRecalc))
      recalc.push_back(c);
    else
      others.push_back(c);
  }
  for (TCustomdxBarControl* c : recalc) c->RecalcSize();
  for (TCustomdxBarControl* c : recalc) c->UpdateWithoutMoving();
  for (TdxDockControl* dock : docks) {
    // Goes from the last row to the first, because deleting a row shifts the indexes after it.
    // Empty rows go before UpdateDock, so that it works on rows that hold bars.
    for (int32_t r = dock->GetRowCount() - 1; r >= 0; --r)
      if (dock->GetRow(r)->Bars.empty()) dock->DeleteRow(r);
    if (dock->Visible() && dock->HandleAllocated()) {
      dock->UpdateDock();
      win::SendMessage(dock->Handle(), win::WM_NCPAINT, 0, 0);
    }
  }
  for (TCustomdxBarControl* c : others) {
    c->RecalcNonClient();
    c->RepaintBar();
  }
}

// ---------------------------------------------------------------- fonts

void TdxBarManager::FontChanged() {
  // A change that does not come from ApplySystemFont counts as a font of the program's own and
  // ends the use of the system font.
  if (!applyingSystemFont_) useSystemFont_ = false;
  if (scaled_) {
    // The handler is detached because ApplySystemFont changes font_ and would fire it again; the
    // scope exit puts it back even after an exception.
    TNotifyEvent saved = std::move(font_->OnChange);
    font_->OnChange = nullptr;
    TScopeExit reattach([&] { font_->OnChange = std::move(saved); });
    ApplySystemFont();
  }
  // The edit and caption fonts are derived once the height of font_ is settled; handlers, bars and
  // popup menus follow, so they find finished fonts.
  CopyFontWithSystemSize(font_.get(), editFont_.get(), scaled_);
  barCaptionFont_->SetHandle(CreateSmallCaptionFont(font_.get(), useSystemFont_));
  systemFontHandlers_->InvokeHandlers(this, nullptr);
  for (int32_t i = 0; i < bars_->Count(); ++i) {
    TdxBar* bar = bars_->GetItem(i);
    bar->InternalFontChange = true;
    TScopeExit clear([bar] { bar->InternalFontChange = false; });
    if (bar->UseOwnFont())
      bar->RefreshOwnFont();
    else
      bar->SetFont(font_.get());
  }
  for (int32_t i = 0; i < popupMenus_->Count(); ++i)
    static_cast<TdxBarCustomPopupMenu*>(popupMenus_->Items(i))->BarManagerFontChanged();
}

void TdxBarManager::ApplySystemFont() {
  win::NONCLIENTMETRICS m = ReadNonClientMetrics();
  // The system font replaces font_ as a whole, while scaling alone takes over its height and keeps
  // the rest. The flag tells FontChanged not to clear useSystemFont_. With both options off
  // nothing changes.
  if (useSystemFont_) {
    applyingSystemFont_ = true;
    TScopeExit clear([this] { applyingSystemFont_ = false; });
    font_->SetHandle(win::CreateFontIndirectW(&m.lfMenuFont));
  } else if (scaled_) {
    font_->SetHeight(m.lfMenuFont.lfHeight);
  }
}

void TdxBarManager::SetUseSystemFont(bool v) {
  if (useSystemFont_ == v) return;
  // Set before ApplySystemFont, which tests it. Turning the option off leaves the present font in
  // place.
  useSystemFont_ = v;
  // What the owner window does on a change of the non-client metrics.
  if (v) ApplySystemFont();
}

void TdxBarManager::SetScaled(bool v) {
  if (scaled_ == v) return;
  scaled_ = v;
  if (v && !useSystemFont_) ApplySystemFont();
}

// ---------------------------------------------------------------- colours

TColor TdxBarManager::DockColor() const {
  if (autoDockColor_ && Owner()) return OwnerControl()->Color();
  return dockColor_;
}

void TdxBarManager::SetDockColor(TColor v) {
  // The same colour still goes through while the automatic colour is on, because setting a colour
  // also turns that off.
  if (dockColor_ == v && !autoDockColor_) return;
  dockColor_ = v;
  autoDockColor_ = false;
  NotifyDockColorChanged();
}

void TdxBarManager::SetAutoDockColor(bool v) {
  if (autoDockColor_ == v) return;
  autoDockColor_ = v;
  NotifyDockColorChanged();
}

void TdxBarManager::NotifyDockColorChanged() {
  for (TdxDockControl* dock : std::vector<TdxDockControl*>(dockControls_)) dock->UpdateColor();
}

namespace {

TColor SysRGB(int index) { return TColor(win::GetSysColor(index)); }

}  // namespace

TColor TdxBarManager::FlatBorderColor() const {
  TColor c = SysRGB(win::COLOR_BTNSHADOW);
  // Each channel drops to eight tenths: 160 becomes 128.
  auto f = [](uint8_t v) { return uint8_t(MulDiv(v, 8, 10)); };
  return NearestScreenColor(RGBColor(f(GetRValue(c)), f(GetGValue(c)), f(GetBValue(c))));
}

TColor TdxBarManager::FlatFaceColor() const {
  TColor c = SysRGB(win::COLOR_BTNFACE);
  // Each channel goes 16 percent of the way to 255: for 200, MulDiv(55, 16, 100) rounds 8.8 to 9
  // and gives 209. At 255 nothing is added, so the byte cannot overflow.
  auto f = [](uint8_t v) { return uint8_t(v + MulDiv(255 - v, 16, 100)); };
  return NearestScreenColor(RGBColor(f(GetRValue(c)), f(GetGValue(c)), f(GetBValue(c))));
}

TColor TdxBarManager::FlatPressedColor() const { return NearestScreenColor(CalcLightColor(11, 9, 73)); }
TColor TdxBarManager::FlatPressedHotColor() const { return NearestScreenColor(CalcLightColor(14, 44, 40)); }
TColor TdxBarManager::FlatHotColor() const { return NearestScreenColor(CalcLightColor(-2, 30, 72)); }

namespace {

void DeleteBrush(win::HBRUSH& brush) {
  // The handle is nulled through the reference, so releasing twice deletes once.
  if (brush) win::DeleteObject(brush);
  brush = nullptr;
}

}  // namespace

// The five flat brushes made anew from the current colours; the themed
// toolbar brush needs visual styles, which this platform never has.
void TdxBarManager::RemakeColorBrushes() {
  // The order here is the index order of flatBrushes_; code that picks a brush by index depends on
  // it, and the two lengths must match.
  const TColor colors[5] = {FlatBorderColor(), FlatFaceColor(), FlatPressedColor(), FlatPressedHotColor(),
                            FlatHotColor()};
  for (size_t i = 0; i < flatBrushes_.size(); ++i) {
    DeleteBrush(flatBrushes_[i]);
    flatBrushes_[i] = win::CreateSolidBrush(colors[i]);
  }
  DeleteBrush(themeToolbarBrush_);
}

// Acquires the Office 11 colours that ReleaseColorResources frees. A later colour change goes
// through RefreshColorResources, which does not acquire them a second time.
void TdxBarManager::CreateColorResources() {
  RemakeColorBrushes();
  AcquireOffice11Colors();
  RefreshBarWindows();
}

void TdxBarManager::RefreshColorResources() {
  RemakeColorBrushes();
  RefreshOffice11Colors();
  RefreshBarWindows();
}

void TdxBarManager::ReleaseColorResources() {
  DeleteBrush(themeToolbarBrush_);
  for (win::HBRUSH& b : flatBrushes_) DeleteBrush(b);
  FreeOffice11Colors();
}

// ---------------------------------------------------------------- option setters

void TdxBarManager::OptionChangedForDialog() {
  NotifyDesignerModified();
  RefreshCustomizationOptions();
}

void TdxBarManager::SetAutoAlignBars(bool v) {
  if (autoAlignBars_ == v) return;
  autoAlignBars_ = v;
  UpdateBars(false, false, false, true);
}

void TdxBarManager::SetAutoHideEmptyBars(bool v) {
  if (autoHideEmptyBars_ == v) return;
  autoHideEmptyBars_ = v;
  // Forgets which bars were hidden for being empty, so that turning the option on again later does
  // not bring them back with their items. The bars themselves stay as they are.
  if (!v)
    for (int32_t i = 0; i < bars_->Count(); ++i) bars_->GetItem(i)->InternallyHidden = false;
}

void TdxBarManager::SetButtonArrowWidth(int32_t v) {
  // Widths below 2 are ignored, not raised to 2.
  if (v < 2 || buttonArrowWidth_ == v) return;
  buttonArrowWidth_ = v;
  bars_->RebuildBarControls();
}

void TdxBarManager::SetLargeButtonArrowWidth(int32_t v) {
  if (v < 2 || largeButtonArrowWidth_ == v) return;
  largeButtonArrowWidth_ = v;
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (TCustomdxBarControl* c = bars_->GetItem(i)->GetControl()) c->RecalcSize();
}

void TdxBarManager::MainMenuOptionChanged() {
  TCustomdxBarControl* c = GetMainMenuBarControl();
  if (!c) return;
  // A selected item on the main menu is let go before that bar is measured; a selection on another
  // bar is kept.
  if (selectedItemControl_ && selectedItemControl_->Parent() == c) ChangeSelectedItemControl(nullptr);
  c->RecalcSize();
}

void TdxBarManager::SetFlatCloseButton(bool v) {
  if (flatCloseButton_ == v) return;
  flatCloseButton_ = v;
  MainMenuOptionChanged();
}

void TdxBarManager::SetShowCloseButton(bool v) {
  if (showCloseButton_ == v) return;
  showCloseButton_ = v;
  MainMenuOptionChanged();
}

void TdxBarManager::SetHideFloatingBarsWhenInactive(bool v) {
  if (hideFloatingBarsWhenInactive_ == v) return;
  hideFloatingBarsWhenInactive_ = v;
  // Applying the activation (active_ || !v) to the floating bars belongs to
  // the owner-window handling; floating bars are not shown by this system yet.
}

void TdxBarManager::SetMenuAnimations(TdxBarMenuAnimations v) {
  if (menuAnimations_ == v) return;
  menuAnimations_ = v;
  OptionChangedForDialog();
}

void TdxBarManager::SetMenusShowRecentItemsFirst(bool v) {
  if (menusShowRecentItemsFirst_ == v) return;
  menusShowRecentItemsFirst_ = v;
  OptionChangedForDialog();
}

void TdxBarManager::SetShowFullMenusAfterDelay(bool v) {
  if (showFullMenusAfterDelay_ == v) return;
  showFullMenusAfterDelay_ = v;
  OptionChangedForDialog();
}

void TdxBarManager::SetShowHint(bool v) {
  if (showHint_ == v) return;
  showHint_ = v;
  OptionChangedForDialog();
}

void TdxBarManager::SetShowShortCutInHint(bool v) {
  if (showShortCutInHint_ == v) return;
  showShortCutInHint_ = v;
  OptionChangedForDialog();
}

void TdxBarManager::SetShowHelpButton(bool v) {
  if (showHelpButton_ == v) return;
  showHelpButton_ = v;
  RefreshCustomizationHelpButton();
}

void TdxBarManager::SetHelpButtonGlyph(TBitmap* v) {
  helpButtonGlyph_->Assign(v);
  RefreshCustomizationHelpButton();
}

void TdxBarManager::SetLookAndFeel(TcxLookAndFeel* v) { lookAndFeel_->Assign(v); }

// The percentage is taken as a byte, so 300 arrives as 44.
void TdxBarManager::SetMostRecentItemsPercents(int32_t v) {
  // A negative value wraps too: -1 arrives as 255 and is cut to 100.
  mostRecentItemsPercents_ = std::min<uint8_t>(uint8_t(v), 100);
  CalcInitialUseCount();
}

// 0 at 100 percent; else the smallest n >= 1 with n * (100 - p) div 100 > 0.
void TdxBarManager::CalcInitialUseCount() {
  const int32_t rest = 100 - mostRecentItemsPercents_;
  // Handled apart, as rest is the divisor below.
  if (rest == 0) {
    initialUseCount_ = 0;
    return;
  }
  // Division rounded up: at 95 percent rest is 5 and (100 + 4) / 5 gives 20, since 20 * 5 div 100
  // is 1 while 19 * 5 div 100 is still 0.
  initialUseCount_ = (100 + rest - 1) / rest;
}

void TdxBarManager::SetNotDocking(TdxBarDockingStyles v) {
  if (notDocking_ == v) return;
  notDocking_ = v;
  StyleChanged();
}

void TdxBarManager::SetStyle(TdxBarManagerStyle v) {
  if (style_ == v) return;
  style_ = v;
  StyleChanged();
}

void TdxBarManager::SetRegistryPath(const std::string& v) {
  if (registryPath_ == v) return;
  registryPath_ = v;
  // A stored path has a backslash at both ends unless it is empty: App becomes \App\. The
  // comparison above sees the raw value, so App given again passes it and ends in the same path.
  if (registryPath_.empty()) return;
  if (registryPath_.front() != '\\') registryPath_ = '\\' + registryPath_;
  if (registryPath_.back() != '\\') registryPath_ += '\\';
}

void TdxBarManager::SetSunkenBorder(bool v) {
  if (sunkenBorder_ == v) return;
  sunkenBorder_ = v;
  for (TdxDockControl* dock : std::vector<TdxDockControl*>(dockControls_)) dock->RecreateBorder();
}

void TdxBarManager::SetWaitForDockingTime(int32_t v) {
  // Negative times are ignored; 0 is accepted.
  if (v >= 0) waitForDockingTime_ = v;
}

// ---------------------------------------------------------------- categories

void TdxBarManager::SetCategoryItemsVisible(int32_t Index, TdxBarItemVisible Value) {
  if (Index < 0 || Index >= categories_->Count()) return;
  // Read before ItemsVisible is overwritten, because ApplyCategoryItemsVisible uses it to tell
  // which items followed the category.
  const TdxBarItemVisible old = GetCategoryItemsVisible(Index);
  TdxBarCategoryData* data = categories_->NeedData(Index);
  // During loading the value is put aside in its own field and no item is touched.
  if (InLoading()) {
    data->LoadedItemsVisible = Value;
    return;
  }
  data->ItemsVisible = Value;
  if (!InDesigner()) ApplyCategoryItemsVisible(Index, old, Value);
  if (Value != old) NotifyDesignerModified();
}

void TdxBarManager::ApplyCategoryItemsVisible(int32_t Index, TdxBarItemVisible Old, TdxBarItemVisible Value) {
  // A hidden bar shows nothing either: a bar the user closed is left alone,
  // and is not shown again when the items come back.
  std::vector<TdxBar*> emptyBefore;
  // Recorded before any item changes; afterwards a bar emptied here could not be told from one
  // that was empty already.
  if (autoHideEmptyBars_)
    for (int32_t i = 0; i < bars_->Count(); ++i) {
      TdxBar* bar = bars_->GetItem(i);
      if (!bar->GetVisible() || bar->GetItemLinks()->GetAvailableCount() == 0) emptyBefore.push_back(bar);
    }
  LockBarsUpdate(true);
  // Set up after the lock, so it runs when the items are done but the lock is still held; hiding
  // and showing bars then falls under the same update.
  TScopeExit finish([&] {
    if (autoHideEmptyBars_)
      for (int32_t i = 0; i < bars_->Count(); ++i) {
        TdxBar* bar = bars_->GetItem(i);
        const bool shows = bar->GetItemLinks()->GetAvailableCount() > 0;
        // InternallyHidden links the two branches: set when this method hides a bar, it lets a
        // later ivAlways show that bar again.
        if (Value == ivNever && !shows &&
            std::find(emptyBefore.begin(), emptyBefore.end(), bar) == emptyBefore.end()) {
          bar->SetVisible(false);
          bar->InternallyHidden = true;
        } else if (Value == ivAlways && shows && bar->InternallyHidden) {
          bar->SetVisible(true);
          bar->InternallyHidden = false;
        }
      }
    UnlockBarsUpdateAndRecalc(true, true);
  });
  const int32_t n = GetItemCount();
  auto apply = [&](int32_t i) {
    TdxBarItem* item = GetItem(i);
    // An item whose visibility was set apart from its category no longer equals Old and keeps its
    // own value.
    if (item && item->Category() == Index && item->Visible() == Old) item->SetVisible(Value);
  };
  // Showing runs opposite to hiding: items 0, 1, 2 are hidden in that order and shown as 2, 1, 0.
  if (Value == ivAlways)
    for (int32_t i = n - 1; i >= 0; --i) apply(i);
  else
    for (int32_t i = 0; i < n; ++i) apply(i);
}

// ---------------------------------------------------------------- image lists

void TdxBarManager::ImageOptionsChanged(TdxBarImageOptionsChange AChange) {
  switch (AChange) {
    case icImages:
    case icDisabledImages:
      ForEachItem([](TdxBarManager*, TdxBarItem* item) {
        if (item->ImageIndex() >= 0) item->GlyphChanged();
      });
      break;
    case icHotImages:
      ForEachItem([](TdxBarManager*, TdxBarItem* item) {
        if (item->UsesHotImages()) item->HotGlyphChanged();
      });
      break;
    case icLargeImages:
    case icDisabledLargeImages:
      ForEachItem([](TdxBarManager*, TdxBarItem* item) {
        if (item->UsesLargeImages()) item->LargeGlyphChanged();
      });
      // Rebuilding is needed just when large images are what the bars show now; the list for
      // disabled items does not cause it.
      if (AChange == icLargeImages && imageOptions_->LargeIcons() && imageOptions_->UseLargeImagesForLargeIcons()) {
        NotifyDesignerModified();
        bars_->RebuildBarControls();
      }
      break;
    case icImageListBkColor:
    case icMakeDisabledImagesFaded:
    case icUseLargeImagesForLargeIcons:
    case icUseLeftBottomPixelAsTransparent:
      bars_->RebuildBarControls();
      break;
    case icLargeIcons:
      // The glyph size follows from the options each time it is asked.
      NotifyDesignerModified();
      bars_->RebuildBarControls();
      RefreshCustomizationOptions();
      break;
  }
}

// ---------------------------------------------------------------- bars and dock sites

void TdxBarManager::RenameBar(TdxBar* ABar) {
  if (!ABar) return;
  if (!dxBarManagerSlots().ShowNameDialog) throw EdxException("TdxBarManager: the slot ShowNameDialog is empty");
  std::string caption = ABar->Caption();
  // The caption goes in as the present text and comes back as the entered one; a refused dialog
  // leaves the bar's caption alone.
  if (dxBarManagerSlots().ShowNameDialog(caption, false, 1, ABar, this)) ABar->SetCaption(caption);
}

void TdxBarManager::ResetBar(TdxBar* ABar) {
  if (ABar) ABar->Reset();
}

void TdxBarManager::DisableFloatingBars() {
  // A second call without EnableFloatingBars in between adds to the same list, so a single
  // enabling undoes both.
  if (!disabledFloatingBars_) disabledFloatingBars_ = std::make_unique<TList>();
  for (int32_t i = 0; i < bars_->Count(); ++i) {
    TdxBar* bar = bars_->GetItem(i);
    TCustomdxBarControl* control = bar->GetControl();
    if (bar->IsFloating() && control && control->HandleAllocated())
      DisableWindowIntoList(disabledFloatingBars_.get(), control->Handle());
  }
}

void TdxBarManager::EnableFloatingBars() {
  if (!disabledFloatingBars_) return;
  EnableWindowsFromList(disabledFloatingBars_.get());
  // An empty pointer stands for nothing disabled, so a further call returns at once.
  disabledFloatingBars_.reset();
}

TdxBar* TdxBarManager::AddBar(bool AsMainMenu, bool AskName) {
  std::string caption;
  MakeBarCaption(GetResourceString(dxSBAR_TOOLBARNEWNAME), caption);
  if (AskName) {
    if (!dxBarManagerSlots().ShowNameDialog) throw EdxException("TdxBarManager: the slot ShowNameDialog is empty");
    // Asked before the update begins, so a cancelled dialog leaves no bar behind and no update
    // open.
    if (!dxBarManagerSlots().ShowNameDialog(caption, false, 0, nullptr, this)) return nullptr;
  }
  TdxBar* bar = nullptr;
  BeginBarsUpdate();
  bars_->BeginUpdate();
  // Ends the two updates in the reverse order of their start, on an exception too.
  TScopeExit end([this] {
    bars_->EndUpdate(true);
    EndBarsUpdate(true);
  });
  bar = bars_->Add();
  bar->SetCaption(caption);
  TWinControl* owner = OwnerControl();
  const TRect work = Screen ? Screen->WorkAreaRect() : TRect{};
  // Left of the owner if that lies on the work area, else to its right: an owner at 30 and 800
  // wide, with the work area starting at 0, gives -20 and so 840.
  bar->SetFloatLeft(owner->Left() - 50);
  if (bar->FloatLeft() < work.Left) bar->SetFloatLeft(owner->Left() + owner->Width() + 10);
  bar->SetFloatTop(owner->Top());
  if (bar->FloatTop() < work.Top) bar->SetFloatTop(work.Top + 10);
  bar->SetDockingStyle(dsTop);
  if (AsMainMenu) {
    bar->SetRow(0);
    bar->SetIsMainMenu(true);
    bar->SetVisible(true);
  } else {
    TdxDockControl* dock = bar->GetRealDockControl();
    // The row count is one past the last index, so the bar asks for a new row after the existing
    // ones.
    bar->SetRow(dock ? dock->GetRowCount() : 0);
    // The bar has the row to itself while it is first shown; the flag is cleared afterwards so
    // that other bars may share the row.
    bar->SetOneOnRow(true);
    bar->SetVisible(true);
    bar->SetOneOnRow(false);
  }
  // The Customize dialog's bars list follows the selection, so a bar made
  // there is the one its Rename and Delete act on next.
  if (IsCustomizingOrDesigning())
    if (TdxBarDesignController* controller = DesignControllerInstance()) controller->SelectElement(bar, 2);
  return bar;
}

void TdxBarManager::RemoveDockControl(TdxDockControl* ADock) {
  if (bars_) {
    // A copy, so that the loop does not depend on bars_ keeping its order while bars are moved or
    // hidden.
    std::vector<TdxBar*> bars;
    for (int32_t i = 0; i < bars_->Count(); ++i) bars.push_back(bars_->GetItem(i));
    for (TdxBar* bar : bars) {
      // A bar placed there moves to the edge dock of its side; only one
      // left without a dock site is hidden.
      if (bar->GetDockControl() == ADock) bar->SetDockControl(nullptr);
      if (bar->DockedDockControl() == ADock) bar->SetDockedDockControl(nullptr);
      if (bar->GetControl() && bar->GetRealDockControl() == ADock) bar->SetVisible(false);
    }
  }
  // The dock leaves the list after the bars have been moved off it, and the bar collection then
  // drops its own note of it.
  dockControls_.erase(std::remove(dockControls_.begin(), dockControls_.end(), ADock), dockControls_.end());
  if (bars_) bars_->ForgetEdgeDock(ADock);
  ADock->SetParentColor(true);
}

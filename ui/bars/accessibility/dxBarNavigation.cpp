/*
 * Runs keyboard navigation of the bars: waiting while Alt is held, showing and matching key tips,
 * and moving the selection between elements. A held Alt stores a root, and when the timer fires
 * with Alt still pressed alone, that root becomes the key-tip scope and its labels appear. Each
 * typed character then narrows the labels or runs a tip, while arrows, Tab and Escape go to the
 * selected element or its parent. The one controller keeps pointers to the waiting root, the scope
 * and the stored selection, so an element that goes away must be reported through
 * DropElementReferences.
 */
#include "ui/bars/accessibility/dxBarNavigation.h"

#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/lookandfeel/cxControls.h"

using namespace win;

namespace {

// The Alt-pressed-alone mark of the keyboard hook.
bool& AltPressedAlone() { return dxBarHookState().MenuKeyPending; }

// Text shorter than the prefix does not match, and an empty prefix matches everything.
bool StartsWith(const std::string& AText, const std::string& APrefix) {
  return AText.compare(0, APrefix.size(), APrefix) == 0;
}

// 0 left, 1 up, 2 right, 3 down; any other key 0.
int32_t DirectionOfKey(WORD AKey) { return AKey >= VK_LEFT && AKey <= VK_DOWN ? int32_t(AKey - VK_LEFT) : 0; }

TdxBarKeyTipData* KeyTipAt(TdxObjectList* AList, int32_t AIndex) {
  return static_cast<TdxBarKeyTipData*>(AList->Items(AIndex));
}

// The list owns its entries, so resetting it deletes the key-tip data. Labels must be hidden
// before that, because each entry holds its own label window.
std::unique_ptr<TdxObjectList> NewKeyTipList() {
  auto list = std::make_unique<TdxObjectList>();
  list->SetOwnsObjects(true);
  return list;
}

// The single controller lives in a function-local static, which is set up on first use and is
// empty until CreateNavigationController runs.
std::unique_ptr<TdxBarNavigationController>& ControllerSlot() {
  static std::unique_ptr<TdxBarNavigationController> controller;
  return controller;
}

}  // namespace

TdxBarNavigationController* NavigationControllerInstance() { return ControllerSlot().get(); }

// A second call keeps the existing controller. The keyboard hook reaches it through the partner
// pointer set here.
void CreateNavigationController() {
  if (ControllerSlot()) return;
  ControllerSlot() = std::make_unique<TdxBarNavigationController>();
  dxBarHookPartners().Navigation = ControllerSlot().get();
}

// The hook's pointer is cleared before the controller is destroyed, so the hook cannot call a dead
// object. A pointer that someone else has set is left alone.
void FreeNavigationController() {
  if (dxBarHookPartners().Navigation == ControllerSlot().get()) dxBarHookPartners().Navigation = nullptr;
  ControllerSlot().reset();
}

// A key that produces no character gives an empty string.
std::string KeyCharText(WORD AKey) {
  const char16_t c = KeyCodeToChar(AKey);
  if (c == 0) return {};
  return Utf16ToUtf8(std::u16string(1, c));
}

IdxBarAccessibilityHelper* BarHelperOf(IdxBarAccessibilityHelper* AHelper) {
  return AHelper ? AHelper->GetBarHelper() : nullptr;
}

// ---------------------------------------------------------------- key-tip data

std::string TdxBarKeyTipData::NormalizedKeyTipText() const { return AnsiUpperCase(Info.KeyTip); }

// An entry has at most one label: a repeated call while it is showing does nothing, so
// UpdateKeyTipLabels can call this for every matching tip.
void TdxBarKeyTipData::ShowKeyTipLabel(TdxBarKeyTipWindows* AWindows) {
  if (window_ || !AWindows) return;
  window_ = AWindows->Add(NormalizedKeyTipText(), Info.BasePoint, Info.Enabled, Info.VertAlign, Info.HorzAlign);
}

// The label is forgotten even without a window manager, so a later show can create a new one.
void TdxBarKeyTipData::HideKeyTipLabel(TdxBarKeyTipWindows* AWindows) {
  if (!window_) return;
  if (AWindows) AWindows->Remove(window_);
  window_ = nullptr;
}

// ---------------------------------------------------------------- waiting for key tips

TdxBarNavigationController::TdxBarNavigationController() = default;

// The scope is dropped directly and not through SetKeyTipScope, so no element is called during
// destruction. Ending the wait also frees the timer, whose callback holds `this`.
TdxBarNavigationController::~TdxBarNavigationController() {
  keyTips_.reset();
  scope_ = nullptr;
  EndAltHoldWait(false);
}

void TdxBarNavigationController::FreeWaitingTimer() { waitingTimer_.reset(); }

void TdxBarNavigationController::BeginAltHoldWait(IdxBarAccessibilityHelper* ARoot) {
  // Called from the keyboard hook, which must not raise: a missing root is
  // ignored and a new root replaces the one waited for.
  if (!ARoot) return;
  if (waitingRoot_ && waitingRoot_ != ARoot) {
    FreeWaitingTimer();
    waitingRoot_ = nullptr;
  }
  // Does nothing while key tips are showing or the same root is already waited for, so a repeated
  // call does not restart the timer.
  if (scope_ || waitingRoot_) return;
  waitingRoot_ = ARoot;
  waitingTimer_ = std::make_unique<TcxTimer>(nullptr);
  waitingTimer_->SetInterval(AltHoldInterval);
  waitingTimer_->SetOnTimer([this](TObject*) { AltHoldTimerTick(); });
}

// Key tips appear only if Alt is still the only key pressed.
void TdxBarNavigationController::AltHoldTimerTick() {
  if (AltPressedAlone()) EndAltHoldWait(true);
  else FreeWaitingTimer();  // the root stays until the wait ends
}

// The Alt mark is cleared even when nothing was waited for. The root is copied and the wait fully
// ended before key tips are shown, so the controller is never waiting for the root that is already
// its scope.
void TdxBarNavigationController::EndAltHoldWait(bool AShowKeyTips) {
  AltPressedAlone() = false;
  if (!waitingRoot_) return;
  FreeWaitingTimer();
  IdxBarAccessibilityHelper* root = waitingRoot_;
  waitingRoot_ = nullptr;
  if (AShowKeyTips) SetKeyTipScope(root, {});
}

// ---------------------------------------------------------------- key tips

void TdxBarNavigationController::SetKeyTipScope(IdxBarAccessibilityHelper* AScope, const std::string& AText) {
  if (AScope != scope_) {
    if (scope_ && keyTips_) {
      // Old labels belong to the old scope's window manager, so they are removed through it before
      // the list and the scope are replaced.
      TdxBarKeyTipWindows* windows = scope_->GetKeyTipWindowsManager();
      for (int32_t i = 0; i < keyTips_->Count(); ++i) KeyTipAt(keyTips_.get(), i)->HideKeyTipLabel(windows);
    }
    keyTips_.reset();
    scope_ = AScope;
    typedText_.clear();
    if (AScope) {
      // Kept in upper case to match the upper-case tip texts, so typing ignores case.
      typedText_ = AnsiUpperCase(AText);
      keyTips_ = NewKeyTipList();
      if (IdxBarAccessibilityHelper* bar = BarHelperOf(AScope)) bar->CollectKeyTips(keyTips_.get());
      UpdateKeyTipLabels();
    }
  } else if (AScope && AnsiUpperCase(AText) != typedText_) {
    typedText_ = AnsiUpperCase(AText);
    UpdateKeyTipLabels();
  }
}

// Shows the tips that begin with the typed text and hides the others: with tips "FA", "FB" and
// "H", typing "F" hides only "H". With nothing typed, every visible tip is shown.
void TdxBarNavigationController::UpdateKeyTipLabels() {
  if (!scope_ || !keyTips_) return;
  TdxBarKeyTipWindows* windows = scope_->GetKeyTipWindowsManager();
  if (!windows) return;
  for (int32_t i = 0; i < keyTips_->Count(); ++i) {
    TdxBarKeyTipData* tip = KeyTipAt(keyTips_.get(), i);
    // Tips without a label are skipped here, yet MatchKeyTipChar still finds them, so they work by
    // typing alone.
    if (!tip->Info.Visible) continue;
    if (!typedText_.empty() && !StartsWith(tip->NormalizedKeyTipText(), typedText_)) tip->HideKeyTipLabel(windows);
    else tip->ShowKeyTipLabel(windows);
  }
  windows->EndUpdate();
}

// Returns whether the key belongs to the key tips. AFound tells whether some tip goes on with it,
// and AHandler is set only when an enabled tip is complete. With tips "FA" and "H", "F" is found
// without a handler, and "A" after it gives the handler of "FA".
bool TdxBarNavigationController::MatchKeyTipChar(WORD AKey, TShiftState AShift, std::function<void(bool)>& AHandler,
                                                 bool& AFound) {
  AFound = false;
  AHandler = nullptr;
  // Escape is claimed while key tips are shown, but AFound stays false, so callers must handle it
  // themselves.
  if (scope_ && AKey == VK_ESCAPE) return true;
  bool handled = IsKeyTipTextKey(AKey);
  if (!handled) return false;
  // With Alt the key counts only when some key tip goes on with it.
  if (AShift.Contains(ssAlt)) handled = false;

  TdxObjectList* list = keyTips_.get();
  std::string prefix = typedText_;
  std::unique_ptr<TdxObjectList> temporary;
  // Before the labels appear there is no list yet, so the tips of the waiting root are collected
  // just for this call. This lets Alt and a letter work without waiting for the timer.
  if (!scope_) {
    temporary = NewKeyTipList();
    if (IdxBarAccessibilityHelper* bar = BarHelperOf(waitingRoot_)) bar->CollectKeyTips(temporary.get());
    list = temporary.get();
    prefix.clear();
  }
  const std::string text = prefix + AnsiUpperCase(KeyCharText(AKey));
  for (int32_t i = 0; list && i < list->Count(); ++i) {
    TdxBarKeyTipData* tip = KeyTipAt(list, i);
    const std::string tipText = tip->NormalizedKeyTipText();
    if (!StartsWith(tipText, text)) continue;
    AFound = true;
    handled = true;
    if (tipText == text && tip->Info.Enabled) AHandler = tip->Info.ExecuteProc;
    break;
  }
  // Beeps only while a key is really being processed; the hook's question through ClaimsKey stays
  // silent.
  if (handlingKey_ && !AFound) MessageBeep(0);
  return handled;
}

bool TdxBarNavigationController::IsKeyTipChar(WORD AKey, TShiftState AShift) {
  std::function<void(bool)> handler;
  bool found = false;
  return MatchKeyTipChar(AKey, AShift, handler, found);
}

// A complete key tip runs its handler. Otherwise the character is added to the typed text, and if
// only a wait was on, its root becomes the scope with the labels already filtered.
void TdxBarNavigationController::ApplyKeyTipChar(WORD AKey, TShiftState AShift) {
  std::function<void(bool)> handler;
  bool found = false;
  MatchKeyTipChar(AKey, AShift, handler, found);
  if (handler) {
    // The wait ends before the handler runs, because the handler may open windows or start a new
    // scope of its own.
    waitingRoot_ = nullptr;
    FreeWaitingTimer();
    handler(false);
    return;
  }
  IdxBarAccessibilityHelper* scope = scope_;
  if (!scope) {
    scope = waitingRoot_;
    waitingRoot_ = nullptr;
    FreeWaitingTimer();
  }
  SetKeyTipScope(scope, typedText_ + AnsiUpperCase(KeyCharText(AKey)));
}

void TdxBarNavigationController::EscapeKeyTipScope() { EscapeFromKeyTipScope(scope_); }

void TdxBarNavigationController::EndKeyTips() {
  EndAltHoldWait(false);
  SetKeyTipScope(nullptr, {});
}

// ---------------------------------------------------------------- keys

bool TdxBarNavigationController::IsSelectionMoveKey(WORD AKey) {
  if (AKey >= VK_LEFT && AKey <= VK_DOWN) return true;
  return AKey == VK_TAB && GetKeyState(VK_CONTROL) >= 0;
}

// Arrows and Tab are always wanted. Alt counts only while no bar or designer quick control is
// current, and F10 also needs the manager's consent. The selected element, or the parent if
// nothing is selected, can add keys to these but cannot refuse any.
bool TdxBarNavigationController::WantsNavigationKey(WORD AKey) {
  bool wants = true;
  if (!IsSelectionMoveKey(AKey)) {
    IdxBarHookDesigner* designer = dxBarHookPartners().Designer;
    if (CurrentBarControl() || (designer && designer->QuickControl())) {
      wants = false;
    } else if (AKey == VK_MENU) {
      wants = true;
    } else if (AKey == VK_F10) {
      IdxBarAccessibilityHelper* parent = GetSelectedParent();
      TdxBarManager* manager = parent ? parent->GetBarManager() : nullptr;
      wants = manager && manager->UseF10ForMenu();
    } else {
      wants = false;
    }
  }
  if (IdxBarAccessibilityHelper* selected = GetSelectedObject()) wants = wants || selected->AcceptsNavKey(AKey);
  else if (IdxBarAccessibilityHelper* parent = GetSelectedParent()) wants = wants || parent->AcceptsNavKey(AKey);
  return wants;
}

// A navigation key also needs a selected parent that lets it reach its children. Failing that, the
// key can still be claimed as a key-tip character. Nothing is changed here.
bool TdxBarNavigationController::ClaimsKey(WORD AKey, TShiftState AShift) {
  if (WantsNavigationKey(AKey))
    if (IdxBarAccessibilityHelper* parent = GetSelectedParent(); parent && parent->CanNavigateToChildren(AKey))
      return true;
  if (waitingRoot_ || scope_) return IsKeyTipChar(AKey, AShift);
  return false;
}

void TdxBarNavigationController::ProcessNavigationKey(WORD AKey, TShiftState AShift,
                                                      IdxBarAccessibilityHelper* ASelected,
                                                      IdxBarAccessibilityHelper* AParent) {
  // Set for the whole call and restored on every return; it is what lets MatchKeyTipChar beep.
  TValueScope handling(handlingKey_, true);
  std::function<void(bool)> handler;
  bool found = false;
  if (waitingRoot_) {
    // Another key has been pressed, so Alt is no longer alone and the timer must not bring up the
    // key tips.
    AltPressedAlone() = false;
    if (MatchKeyTipChar(AKey, AShift, handler, found)) {
      if (found) {
        ApplyKeyTipChar(AKey, AShift);
        EndAltHoldWait(false);
      }
      return;
    }
  }
  // Escape is left out because MatchKeyTipChar would claim it without finding a tip, and the call
  // would return before the scope could be left. Any other key that is not key-tip text, such as
  // an arrow, ends the key tips and goes on as navigation.
  if (scope_ && AKey != VK_ESCAPE) {
    if (MatchKeyTipChar(AKey, AShift, handler, found)) {
      if (found) ApplyKeyTipChar(AKey, AShift);
      return;
    }
    EndKeyTips();
  }
  IdxBarAccessibilityHelper* parent = AParent ? AParent : GetSelectedParent();
  IdxBarAccessibilityHelper* selected = ASelected ? ASelected : GetSelectedObject();
  IdxBarAccessibilityHelper* target = selected ? selected : parent;
  if (AKey == VK_ESCAPE && scope_) {
    EscapeKeyTipScope();
    return;
  }
  // Elements may change the key they are given, so they get a copy, and the choices below still
  // use the original.
  WORD key = AKey;
  if (AKey == VK_MENU || AKey == VK_ESCAPE || AKey == VK_F10) {
    // Only Escape is offered to the element first. If it is not handled there, it clears the
    // selection just as Alt and F10 do.
    if (AKey == VK_ESCAPE && target && target->ProcessNavKey(key)) return;
    if (target) target->Unselect(nullptr);
    return;
  }
  if (target && target->ProcessNavKey(key)) return;
  IdxBarAccessibilityHelper* next = nullptr;
  // With nothing selected, the first key only enters the bar at its first selectable element,
  // whatever its direction.
  if (!selected) {
    if (IdxBarAccessibilityHelper* bar = BarHelperOf(parent)) next = bar->FirstSelectableElement();
  } else if (AKey == VK_TAB) {
    next = selected->GetNextTabObject(AShift.Contains(ssShift));
  } else {
    next = selected->GetNextAccessibleObject(DirectionOfKey(AKey));
  }
  MoveSelection(AKey == VK_TAB, next, selected);
}

// Does nothing without a new element or when it is already selected, so callers may pass a null
// result of a search. Without AOld the current selection is used.
void TdxBarNavigationController::MoveSelection(bool AByTab, IdxBarAccessibilityHelper* ANew,
                                               IdxBarAccessibilityHelper* AOld) {
  if (!AOld) AOld = GetSelectedObject();
  if (!ANew || ANew == AOld) return;
  TCustomdxBarControl* bar = nullptr;
  if (AOld && ANew->GetBarControl() && ANew->GetBarControl() == AOld->GetBarControl()) bar = ANew->GetBarControl();
  // One repaint for the unselect and the select.
  if (bar) bar->BeginUpdate();
  TScopeExit done([bar] {
    if (bar) bar->EndUpdate();
  });
  // The old element is told its successor, so it can tell a move within its window from leaving
  // it.
  if (AOld) AOld->Unselect(ANew);
  ANew->Select(AByTab);
}

void TdxBarNavigationController::SelectRootDefault(IdxBarAccessibilityHelper* ARoot) {
  IdxBarAccessibilityHelper* child = ARoot ? ARoot->GetDefaultSelectableChild() : nullptr;
  if (!child) return;
  // Set before the selection, since IsNavigatedBar answers false without it. A root with no
  // selectable child leaves the mode unchanged.
  navigationMode_ = true;
  child->Select(false);
}

// ---------------------------------------------------------------- navigation mode and selection

void TdxBarNavigationController::EndKeyboardMode() {
  AltPressedAlone() = false;
  // The hint is cancelled first, while the selected element can still lead to its manager.
  if (IdxBarAccessibilityHelper* selected = GetSelectedObject())
    if (TdxBarManager* manager = selected->GetBarManager()) manager->CancelHint();
  // The stored object goes first. GetSelectedObject is then asked again, because a bar's own
  // selected control may be a different element.
  UnselectStoredObject();
  if (IdxBarAccessibilityHelper* selected = GetSelectedObject()) selected->Unselect(nullptr);
  EndKeyTips();
}

void TdxBarNavigationController::UnselectStoredObject() {
  if (IdxBarAccessibilityHelper* stored = selectedObject_) {
    stored->Unselect(nullptr);
    // Unselecting may already have stored another element; only the old one is cleared.
    if (selectedObject_ == stored) selectedObject_ = nullptr;
  }
}

// Must be called while the element can still be used, because dropping the scope asks it for its
// window manager to remove the labels.
void TdxBarNavigationController::DropElementReferences(IdxBarAccessibilityHelper* AObject) {
  if (!AObject) return;
  // The element itself or its bar helper object.
  const auto is = [AObject](IdxBarAccessibilityHelper* AHeld) {
    return AHeld && (AHeld == AObject || BarHelperOf(AHeld) == AObject);
  };
  if (is(selectedObject_)) selectedObject_ = nullptr;
  // Losing the parent drops the selected object too, since the selection lies below it.
  if (is(selectedParent_)) {
    selectedObject_ = nullptr;
    selectedParent_ = nullptr;
  }
  // A root that goes away while Alt is held must not be shown later.
  if (is(waitingRoot_)) {
    waitingRoot_ = nullptr;
    FreeWaitingTimer();
  }
  if (is(scope_)) SetKeyTipScope(nullptr, {});
}

// The designer's quick control counts only when there is no current bar. A current bar that is
// unusable, or whose manager is customizing or designing, gives null and not the quick control.
TCustomdxBarControl* TdxBarNavigationController::NavigatedBar() {
  TCustomdxBarControl* current = CurrentBarControl();
  if (!current) {
    IdxBarHookDesigner* designer = dxBarHookPartners().Designer;
    return designer ? designer->QuickControl() : nullptr;
  }
  if (!IsCurrentBarControlUsable()) return nullptr;
  if (TdxBarManager* m = current->GetBarManager(); m && m->IsCustomizingOrDesigning()) return nullptr;
  return current;
}

bool TdxBarNavigationController::IsNavigatedBar(TCustomdxBarControl* ABar) {
  return navigationMode_ && ABar && ABar == NavigatedBar();
}

// A control selected in the navigated bar outranks the stored object, which serves for elements
// that are not item controls of that bar.
IdxBarAccessibilityHelper* TdxBarNavigationController::GetSelectedObject() {
  if (TCustomdxBarControl* bar = NavigatedBar())
    if (TdxBarItemControl* control = bar->GetSelectedControl()) {
      IdxBarAccessibilityHelper* helper = nullptr;
      QueryBarAccessibilityHelper(control, helper);
      return helper;
    }
  return selectedObject_;
}

// Once there is a navigated bar its helper is the answer, even if that is null; the stored parent
// is used only without such a bar.
IdxBarAccessibilityHelper* TdxBarNavigationController::GetSelectedParent() {
  if (TCustomdxBarControl* bar = NavigatedBar()) {
    IdxBarAccessibilityHelper* helper = nullptr;
    QueryBarAccessibilityHelper(bar, helper);
    return helper;
  }
  return selectedParent_;
}

// Personalized menus: while the manager shows recent items first, a menu
// opens with the entries used most and an expand button (the mark) at its
// bottom. The button, Ctrl+Down, Down or Tab past the last shown entry, the
// accelerator of a hidden entry and the delay timers expand it; from then on
// until menu mode ends every menu shows all its entries, the rarely used ones
// on a lighter background.
//
//   open --4 s alone (timer 3)------------------------------------> expanded
//   open --selection moves--> timer 2 (4 s) --> button hot --rest on it (hint delay, timer 3)--> expanded
#include <algorithm>
#include <string>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/controls.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarHints.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxClasses.h"

namespace {

using TWindowLink = TcxScopedObjectLink;

bool g_showAllItems = false;

// How long the mouse rests on the highlighted expand button before the menu
// expands: the shared hint window's show delay.
uint32_t ExpandButtonHoverDelay() {
  TdxBarHintWindow* hints = dxBarHintWindow();
  return hints ? hints->GetShowDelay() : TdxBarHintWindow::ShowDelay;
}

// Each candidate's place in the order the collapsed menu picks its entries:
// the recent list, most recently used first, counting candidates only.
int32_t RecentPositionOf(TdxBarItemLinks* ALinks, TdxBarItemLink* ALink) {
  int32_t position = 0;
  for (int32_t i = 0; i < ALinks->RecentItemCount(); ++i) {
    TdxBarItemLink* link = ALinks->RecentItems(i);
    if (link == ALink) return position;
    if (ALinks->CandidateIndexOf(link) >= 0) ++position;
  }
  return ALinks->CandidateItemCount();
}

}  // namespace

bool TdxBarSubMenuControl::ShowAllItems() { return g_showAllItems; }
void TdxBarSubMenuControl::SetShowAllItems(bool Value) { g_showAllItems = Value; }

bool TdxBarSubMenuControl::UsesPersonalizedMenus() {
  TdxBarManager* m = GetBarManager();
  return m && m->UsesRecentItemsFirst();
}

// ---------------------------------------------------------------- boundary and flags

void TdxBarSubMenuControl::SetRecentBoundary() {
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return;
  links->SetRecentCount(ShowAllItems() || !UsesPersonalizedMenus() ? -1 : links->ComputeRecentCount());
}

// An entry is rarely used when the collapsed menu would leave it out: its
// place in the recent order is at or past the count the links compute. The
// stored boundary cannot tell, since it is -1 once every entry shows.
void TdxBarSubMenuControl::UpdateRecentFlags() {
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return;
  const bool marking = ShowAllItems() && UsesPersonalizedMenus();
  int32_t boundary = marking ? links->ComputeRecentCount() : -1;
  if (boundary < 0) boundary = links->CandidateItemCount();
  bool previous = false;
  for (int32_t i = std::max(TopIndex(), 0); i < links->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = links->VisibleItems(i);
    TdxBarItemControl* control = link->Control();
    const bool rarely = marking && RecentPositionOf(links, link) >= boundary;
    const bool first = i == std::max(TopIndex(), 0);
    if (control) {
      control->NonRecent = rarely;
      control->ChangeRecentGroup = marking && (first ? rarely && HasTearOffCaption() : rarely != previous);
    }
    previous = rarely;
  }
}

// ---------------------------------------------------------------- the expand button

bool TdxBarSubMenuControl::HasMark() {
  TdxBarItemLinks* links = ItemLinks();
  return links && UsesPersonalizedMenus() && links->GetVisibleItemCount() < links->CandidateItemCount();
}

TRect TdxBarSubMenuControl::GetMarkRect() {
  TRect r = ClientRect();
  const int32_t border = Painter()->SubMenuBorderWidth();
  r.Left += border + GetOwnerBarSize();
  r.Right -= border;
  r.Bottom -= border;
  r.Top = r.Bottom - markSize_;
  return r;
}

void TdxBarSubMenuControl::SetMarkState(uint8_t Value) {
  if (IsCustomizing() || !UsesPersonalizedMenus()) return;
  // The button stays normal while an entry's edit is being typed in.
  if (Value == 1 && GetSelectedControl() && GetSelectedControl()->IsEditWindowActive()) Value = 0;
  TWindowLink self(this);
  if (Value != GetMarkState()) {
    TCustomdxBarControl::SetMarkState(Value);
    if (Value == 2) {
      Expand();
      if (!self.Alive()) return;
    } else if (HandleAllocated()) {
      const TRect r = GetMarkRect();
      win::InvalidateRect(Handle(), &r, win::FALSE);
    }
  }
  TdxBarManager* m = GetBarManager();
  if (!m) return;
  if (m->ShowFullMenusAfterDelay()) {
    StopDelayTimer();
    if (GetMarkState() == 1 && HandleAllocated() && IsMouseInMark())
      StartDelayTimer(ExpandTimer, ExpandButtonHoverDelay());
  } else if (GetMarkState() == 1) {
    m->SetHintState(true, GetResourceString(dxSBAR_EXPAND), this);
  } else {
    m->CancelHint();
  }
}

// The window goes and comes back at the opener's position with every entry;
// the bar stays active meanwhile and keeps the entry it had selected.
void TdxBarSubMenuControl::Expand() {
  if (!HasMark()) return;
  SetShowAllItems(true);
  TdxBarItemLink* selectedLink = GetSelectedControl() ? GetSelectedControl()->ItemLink() : nullptr;
  TWindowLink self(this);
  {
    TValueScope expanding(expanding_, true);
    if (HandleAllocated()) DestroyHandle();
  }
  if (!self.Alive()) return;
  SetBounds(OriginalLeft(), OriginalTop(), Width(), Height());
  // Destroying the window forgot the animation: the new showing opens animated.
  Animated = true;
  ShowAnimated();
  if (!self.Alive() || !selectedLink || !ItemLinks() || ItemLinks()->IndexOf(selectedLink) < 0) return;
  // Selected without being activated: a sub-item does not open its menu again.
  if (TdxBarItemControl* again = selectedLink->Control(); again && again->Parent() == this) SelectControl(again);
}

bool TdxBarSubMenuControl::MarkKeyDown(win::WORD AKey) {
  if (!HasMark()) return false;
  const TShiftState shift = KeyboardStateToShiftState() * TShiftState{ssShift, ssAlt, ssCtrl};
  if (AKey == win::VK_DOWN && shift == TShiftState{ssCtrl}) {
    SetMarkState(2);
    return true;
  }
  TdxBarItemLinks* links = ItemLinks();
  TdxBarItemControl* selected = GetSelectedControl();
  if ((AKey == win::VK_DOWN || AKey == win::VK_TAB) && shift.Empty()) {
    if (!selected || links->VisibleIndexOf(selected->ItemLink()) != links->GetVisibleItemCount() - 1) return false;
    TWindowLink self(this);
    SetMarkState(2);
    // Sent again, the key moves on into the entries that now show.
    if (self.Alive() && HandleAllocated()) win::SendMessage(Handle(), win::WM_KEYDOWN, AKey, 1);
    return true;
  }
  // A hidden entry has no control to select: its accelerator shows every
  // entry first, and the navigation that follows finds it among them.
  const std::string ch = KeyCharText(AKey);
  if (ch.empty() || ch == " ") return false;
  bool another = false;
  TdxBarItemLink* link = FindAccelLinkEx(AKey, shift, another, selected ? selected->ItemLink() : nullptr);
  if (link && links->VisibleIndexOf(link) < 0) SetMarkState(2);
  return false;
}

// ---------------------------------------------------------------- delay timers

bool TdxBarSubMenuControl::DelayTimersApply() {
  TdxBarManager* m = GetBarManager();
  return m && HandleAllocated() && !IsDestroyingWindow() && UsesPersonalizedMenus() && !ShowAllItems() &&
         m->ShowFullMenusAfterDelay();
}

void TdxBarSubMenuControl::StartDelayTimer(uintptr_t AId, uint32_t AElapse) {
  StopDelayTimer();
  if (!HandleAllocated()) return;
  if (win::SetTimer(Handle(), AId, AElapse, &TdxBarSubMenuControl::DelayTimerProc) == 0) return;
  delayTimerId_ = AId;
  delayTimerElapse_ = AElapse;
}

void TdxBarSubMenuControl::StopDelayTimer() {
  if (!delayTimerId_) return;
  if (HandleAllocated()) win::KillTimer(Handle(), delayTimerId_);
  delayTimerId_ = 0;
  delayTimerElapse_ = 0;
}

void TdxBarSubMenuControl::RestartSelectionDelay() {
  StopDelayTimer();
  if (DelayTimersApply()) StartDelayTimer(HighlightTimer, MenuDelayTime);
}

void TdxBarSubMenuControl::DoSetActive(bool Value) {
  TWindowLink self(this);
  TCustomdxBarControl::DoSetActive(Value);
  if (self.Alive() && Value && IsActive() && DelayTimersApply()) StartDelayTimer(ExpandTimer, MenuDelayTime);
}

void TdxBarSubMenuControl::DelayTimerProc(win::HWND AWnd, win::UINT, win::UINT_PTR AId, win::DWORD) {
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(TWinControl::FindControl(AWnd));
  if (!menu || !IsLiveBarControl(menu)) {
    win::KillTimer(AWnd, AId);
    return;
  }
  // A tick of a timer that was stopped or replaced meanwhile does nothing.
  if (AId != menu->delayTimerId_) return;
  menu->DelayTimerTick(AId);
}

void TdxBarSubMenuControl::DelayTimerTick(uintptr_t AId) {
  StopDelayTimer();
  if (AId == ExpandTimer) {
    SetMarkState(2);
    return;
  }
  // The button is not highlighted under an open child menu.
  if (TCustomdxBarControl* child = ChildBar(); child && IsLiveBarControl(child) && child->HandleAllocated()) return;
  SetMarkState(1);
}

// ---------------------------------------------------------------- rarely used entries

TColor TdxBarSubMenuControl::RarelyUsedColor() {
  const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  auto lighter = [](int32_t c) { return uint8_t(std::min(c + 20, 255)); };
  return TColor(win::RGB(lighter(GetRValue(face)), lighter(GetGValue(face)), lighter(GetBValue(face))));
}

// A display of 8 bits or less shows the colour only through a palette of its own.
void TdxBarSubMenuControl::CreateRarelyUsedBrush() {
  DeleteRarelyUsedBrush();
  const win::COLORREF color = win::COLORREF(RarelyUsedColor());
  if (ScreenColorDepth() <= 8 && UsesPersonalizedMenus()) {
    win::LOGPALETTE palette;
    palette.palVersion = 0x300;
    palette.palNumEntries = 1;
    palette.palPalEntry[0] = {GetRValue(color), GetGValue(color), GetBValue(color), 0};
    rarelyUsedPalette_ = win::CreatePalette(&palette);
    rarelyUsedBrush_ = win::CreateSolidBrush(win::PALETTEINDEX(0));
  } else {
    rarelyUsedBrush_ = win::CreateSolidBrush(color);
  }
}

void TdxBarSubMenuControl::DeleteRarelyUsedBrush() {
  if (rarelyUsedBrush_) win::DeleteObject(std::exchange(rarelyUsedBrush_, nullptr));
  if (rarelyUsedPalette_) win::DeleteObject(std::exchange(rarelyUsedPalette_, nullptr));
}

// Merging bars: the links of a source bar shown among a target bar's (an MDI
// child's menu in the main form's menu), the source hidden meanwhile. Both
// bars keep the merge in their merge data, so that either one's destruction
// undoes it, and the manager saves merges around customizing.
#include <algorithm>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarStrs.h"

namespace {

// The bars of a list that are still alive when asked, in list order.
class TWatchedBars {
public:
  explicit TWatchedBars(std::vector<TdxBar*> ABars) : bars_(std::move(ABars)) {
    notifier_.OnComponentFreed = [this](TComponent* AComponent) { std::erase(bars_, AComponent); };
    for (TdxBar* bar : bars_) notifier_.Watch(bar);
  }
  ~TWatchedBars() {
    notifier_.OnComponentFreed = nullptr;
    for (TdxBar* bar : bars_) notifier_.Unwatch(bar);
  }
  TWatchedBars(const TWatchedBars&) = delete;
  TWatchedBars& operator=(const TWatchedBars&) = delete;
  // Runs AProc for each bar still alive; a bar that AProc frees is skipped.
  template <class Proc>
  void ForEach(Proc AProc) {
    std::vector<TdxBar*> done;
    for (;;) {
      auto next = std::find_if(bars_.begin(), bars_.end(), [&](TdxBar* b) {
        return std::find(done.begin(), done.end(), b) == done.end();
      });
      if (next == bars_.end()) return;
      done.push_back(*next);
      AProc(*next);
    }
  }

private:
  std::vector<TdxBar*> bars_;
  TcxFreeNotificator notifier_{nullptr};
};

}  // namespace

void TdxBar::Merge(TdxBar* ATarget, TdxBar* ASource, bool ASaveVisibility) {
  TdxBarMergeData* target = ATarget->MergeData();
  if (target->MergedWith) throw EdxException(GetResourceString(dxSBAR_CANTMERGEWITHMERGEDTOOLBAR));
  if (!ASource || ASource == ATarget) throw EdxException(GetResourceString(dxSBAR_CANTMERGETOOLBAR));
  TdxBarMergeData* source = ASource->MergeData();
  if (source->MergedWith == ATarget)
    throw EdxException(Format(GetResourceString(dxSBAR_TOOLBARSALREADYMERGED), ASource->Caption(), ATarget->Caption()));
  if (!source->MergedBars().empty())
    throw EdxException(Format(GetResourceString(dxSBAR_TOOLBARHASMERGEDTOOLBARS), ASource->Caption()));

  const bool wasMerged = source->MergedWith != nullptr;
  if (wasMerged) Unmerge(source->MergedWith, ASource, false);
  source->MergedWith = ATarget;
  target->MergedBars().push_back(ASource);
  {
    TdxBarManager* m = ATarget->GetBarManager();
    if (m) m->BeginBarsUpdate();
    SetdxBarMergingBar(ASource);
    TScopeExit end([m] {
      SetdxBarMergingBar(nullptr);
      if (m) m->EndBarsUpdate();
    });
    ATarget->GetItemLinks()->Merge(ASource->GetItemLinks());
  }
  if (!wasMerged && ASaveVisibility) source->VisibleBeforeMerge = ASource->GetVisible();
  ASource->SetVisibleKeepingFormBounds(false);
}

void TdxBar::Unmerge(TdxBar* ATarget, TdxBar* ASource, bool ARestoreVisibility) {
  if (ASource == ATarget) throw EdxException(GetResourceString(dxSBAR_CANTUNMERGETOOLBAR));
  if (ASource) {
    TdxBar* mergedWith = ASource->MergeData()->MergedWith;
    if (!mergedWith) return;
    if (mergedWith != ATarget)
      throw EdxException(Format(GetResourceString(dxSBAR_TOOLBARSARENOTMERGED), ASource->Caption(), ATarget->Caption()));
  }
  TdxBarMergeData* target = ATarget->MergeData();
  std::vector<TdxBar*>& merged = target->MergedBars();
  if (merged.empty()) return;
  {
    TdxBarManager* m = ATarget->GetBarManager();
    if (m) m->BeginBarsUpdate();
    TScopeExit end([m] {
      if (m) m->EndBarsUpdate();
    });
    ATarget->GetItemLinks()->Unmerge(ASource);
  }
  // Taken off the list one at a time: a bar that showing frees leaves the list itself.
  TcxScopedObjectLink targetAlive(ATarget);
  while (targetAlive.Alive()) {
    TdxBar* bar = ASource;
    if (!bar) {
      if (merged.empty()) break;
      bar = merged.back();
    }
    bar->MergeData()->MergedWith = nullptr;
    std::erase(merged, bar);
    if (ARestoreVisibility) bar->SetVisibleKeepingFormBounds(bar->MergeData()->VisibleBeforeMerge);
    if (ASource) break;
  }
  if (!targetAlive.Alive()) return;
  TdxBarManager* m = ATarget->GetBarManager();
  if (!merged.empty() || !target->CreatedForMerge || (m && m->InState(csDestroying))) return;
  if (ATarget->RestoredWhileMerged) {
    target->SavedVisibility = ATarget->GetVisible();
    ATarget->SetVisibleKeepingFormBounds(false);
    ATarget->SetHidden(true);
  } else {
    delete ATarget;
  }
}

void TdxBar::UnmergeManager(TdxBar* ATarget, TdxBarManager* AManager, bool ARestoreVisibility) {
  TcxScopedObjectLink alive(ATarget);
  std::vector<TdxBar*>& merged = ATarget->MergeData()->MergedBars();
  for (size_t i = merged.size(); i-- > 0 && alive.Alive();) {
    if (i >= merged.size()) continue;
    TdxBar* bar = merged[i];
    if (!AManager || bar->GetBarManager() == AManager) Unmerge(ATarget, bar, ARestoreVisibility);
  }
}

void TdxBar::SaveMergedBars() {
  mergeData_->ClearSaved();
  mergeData_->SaveMergedBars(nullptr);
}

void TdxBar::RestoreMergedBars() {
  // The bars were unmerged without their visibility: it stays as it was saved.
  TcxScopedObjectLink alive(this);
  while (alive.Alive()) {
    TdxBar* bar = mergeData_->TakeSavedBar();
    if (!bar) break;
    if (bar->MergeData()->MergedWith != this) Merge(this, bar, false);
  }
}

// ---------------------------------------------------------------- manager

void TdxBarManager::UnmergeBars(TdxBarManager* AManager, bool ASaveMerges) {
  std::vector<TdxBar*> ownMerged;
  if (ASaveMerges) {
    AManager = nullptr;
    for (int32_t i = 0; i < bars_->Count(); ++i) {
      TdxBar* target = bars_->GetItem(i)->MergeData()->MergedWith;
      if (target && target->GetBarManager() == this) ownMerged.push_back(bars_->GetItem(i));
    }
  }
  TWatchedBars visibleAgain(std::move(ownMerged));
  for (int32_t i = bars_->Count() - 1; i >= 0; --i) {
    if (i >= bars_->Count()) continue;
    TdxBar* bar = bars_->GetItem(i);
    if (ASaveMerges) {
      bar->SaveMergedBars();
      if (bar->MergeData()->MergedWith) bar->RestoredWhileMerged = true;
    }
    TdxBar::UnmergeManager(bar, AManager, !ASaveMerges);
  }
  visibleAgain.ForEach([](TdxBar* ABar) { ABar->SetVisibleKeepingFormBounds(ABar->MergeData()->VisibleBeforeMerge); });
}

void TdxBarManager::RestoreMergedBars() {
  std::vector<TdxBar*> unmerged, merged;
  for (int32_t i = 0; i < bars_->Count(); ++i)
    (bars_->GetItem(i)->MergeData()->MergedWith ? merged : unmerged).push_back(bars_->GetItem(i));
  TWatchedBars targets(std::move(unmerged));
  targets.ForEach([](TdxBar* ABar) { ABar->RestoreMergedBars(); });
  TWatchedBars sources(std::move(merged));
  sources.ForEach([](TdxBar* ABar) {
    ABar->RestoreMergedBars();
    ABar->SetHidden(false);
    ABar->SetVisibleKeepingFormBounds(ABar->MergeData()->VisibleBeforeMerge);
  });
}

// The child's main menu joins this manager's main menu while the child is
// maximized. An OnMenuMerge handler merges the links itself; the bars are
// recorded as merged all the same, so that either one's end undoes it.
void TdxBarManager::MergeMdiMenu(TdxBarManager* AChild, bool AMerge) {
  TdxBar* menu = mainMenuBar_;
  if (AMerge) {
    if (!OnMenuMerge) {
      TdxBar* childMenu = AChild->GetMainMenuBar();
      if (childMenu->MergeData()->MergedWith != menu) menu->MergeWith(childMenu);
      return;
    }
    TcxScopedObjectLink menuAlive(menu);
    OnMenuMerge(this, AChild, true);
    TdxBar* childMenu = AChild->GetMainMenuBar();
    if (!menuAlive.Alive() || !childMenu || childMenu == menu || childMenu->MergeData()->MergedWith) return;
    childMenu->MergeData()->MergedWith = menu;
    menu->MergeData()->MergedBars().push_back(childMenu);
    childMenu->MergeData()->VisibleBeforeMerge = childMenu->GetVisible();
    childMenu->SetVisibleKeepingFormBounds(false);
    return;
  }
  // Watched: the handler may free the child's bars.
  TWatchedBars merged(menu->MergeData()->MergedBars());
  TdxBar::Unmerge(menu, nullptr, false);
  if (OnMenuMerge) OnMenuMerge(this, AChild, false);
  merged.ForEach([](TdxBar* ABar) { ABar->SetVisibleKeepingFormBounds(ABar->MergeData()->VisibleBeforeMerge); });
}

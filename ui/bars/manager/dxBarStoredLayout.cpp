// The manager's share of a stored toolbar layout: its own keys, the list of
// its items and the bar count, the order in which bars and items write and
// read their sections, the INI file and registry around them, and the
// in-memory layout kept from loading for the reset of the usage data.
//
// A stored layout is text people edit. Counts are taken only as far as the
// sections behind them exist, and an option outside its range takes its
// default, so that a damaged file gives a usable layout, never a hang.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/inifiles.h"
#include "platform/classes/registry.h"
#include "platform/classes/strings.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"

namespace {

// The layout's version; written for other readers, never read.
constexpr int32_t kLayoutVersion = 46;
// No form holds this many toolbars; a stored count beyond it is damage.
constexpr int32_t kMaxStoredBars = 1000;

// The registry path as the RegistryPath setter keeps it, empty parts dropped:
// a path of backslashes alone names the registry's top, which a layout
// erased before writing must never be.
std::string NormalizedRegistryPath(const std::string& APath) {
  std::string path;
  size_t from = 0;
  while (from <= APath.size()) {
    const size_t to = std::min(APath.find('\\', from), APath.size());
    if (to > from) path += '\\' + APath.substr(from, to - from);
    from = to + 1;
  }
  return path.empty() ? path : path + '\\';
}

// A bar merged in from another manager belongs to that manager's layout.
bool IsStoredBar(TdxBar* ABar) { return !ABar->MergeData()->CreatedForMerge; }

}  // namespace

std::string TdxBarManager::GetMainSectionName(const std::string& ABase, TdxBarStoringKind AKind) {
  return AKind == skIni ? ABase + "Main" : ABase;
}

void TdxBarManager::EraseStoredSections(TCustomIniFile* AIniFile, const std::string& ABase, TdxBarStoringKind AKind) {
  TStringList sections;
  AIniFile->ReadSections(&sections);
  for (int32_t i = 0; i < sections.Count(); ++i)
    if (sections.Strings(i).starts_with(ABase)) AIniFile->EraseSection(sections.Strings(i));
  // The registry lists the sub-keys by their own names: the key itself goes with all below it.
  if (AKind == skRegistry) AIniFile->EraseSection(ABase);
}

void TdxBarManager::WriteLayout(TCustomIniFile* AIniFile, const std::string& ABase, TdxBarStoringKind AKind) {
  EraseStoredSections(AIniFile, ABase, AKind);
  const std::string main = GetMainSectionName(ABase, AKind);
  AIniFile->WriteInteger(main, "Version", kLayoutVersion);
  if (IsNonStandardStyle()) {
    AIniFile->WriteBool(main, "MenusShowRecentItemsFirst", MenusShowRecentItemsFirst());
    AIniFile->WriteBool(main, "ShowFullMenusAfterDelay", ShowFullMenusAfterDelay());
  }
  AIniFile->WriteBool(main, "LargeIcons", LargeIcons());
  AIniFile->WriteInteger(main, "MenuAnimations", MenuAnimations());
  AIniFile->WriteBool(main, "ShowHint", ShowHint());
  AIniFile->WriteBool(main, "ShowShortCutInHint", ShowShortCutInHint());
  std::vector<TdxBar*> stored;
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (IsStoredBar(bars_->GetItem(i))) stored.push_back(bars_->GetItem(i));
  AIniFile->WriteInteger(main, "BarCount", int32_t(stored.size()));

  const std::string items = ABase + "Items";
  AIniFile->WriteInteger(items, "ItemCount", GetItemCount());
  for (int32_t i = 0; i < GetItemCount(); ++i) AIniFile->WriteBool(items, GetItem(i)->Name(), true);
  // Numbered without gaps, so that the count read back reaches the last bar.
  for (size_t i = 0; i < stored.size(); ++i) stored[i]->WriteLayout(AIniFile, ABase, AKind, int32_t(i));
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (auto* sub = dynamic_cast<TCustomdxBarSubItem*>(GetItem(i))) sub->WriteLayout(AIniFile, ABase, AKind);
  CallIniFileHandlers(iniWriteHandlers_.get(), AIniFile, AKind, ABase);
}

void TdxBarManager::ReadLayout(TCustomIniFile* AIniFile, const std::string& ABase, TdxBarStoringKind AKind) {
  BeginBarsUpdate();
  std::vector<TdxBarItem*> missing;
  TScopeExit unlock([this] {
    ItemsMissingFromLayout = nullptr;
    EndBarsUpdate(true);
  });
  const std::string main = GetMainSectionName(ABase, AKind);
  if (IsNonStandardStyle()) {
    SetMenusShowRecentItemsFirst(AIniFile->ReadBool(main, "MenusShowRecentItemsFirst", MenusShowRecentItemsFirst()));
    SetShowFullMenusAfterDelay(AIniFile->ReadBool(main, "ShowFullMenusAfterDelay", ShowFullMenusAfterDelay()));
  }
  SetLargeIcons(AIniFile->ReadBool(main, "LargeIcons", LargeIcons()));
  const int32_t animations = AIniFile->ReadInteger(main, "MenuAnimations", MenuAnimations());
  SetMenuAnimations(animations >= maNone && animations <= maFade ? TdxBarMenuAnimations(animations) : maNone);
  SetShowHint(AIniFile->ReadBool(main, "ShowHint", ShowHint()));
  SetShowShortCutInHint(AIniFile->ReadBool(main, "ShowShortCutInHint", ShowShortCutInHint()));

  // Only as many bars as have a section, however large the stored count.
  int32_t barCount = std::min(AIniFile->ReadInteger(main, "BarCount", 0), kMaxStoredBars);
  while (barCount > 0 && !AIniFile->SectionExists(TdxBar::GetIniSection(ABase, barCount - 1))) --barCount;

  const std::string items = ABase + "Items";
  if (AIniFile->ReadInteger(items, "ItemCount", -1) >= 0) {
    for (int32_t i = 0; i < GetItemCount(); ++i)
      if (!AIniFile->ReadBool(items, GetItem(i)->Name(), false)) missing.push_back(GetItem(i));
    ItemsMissingFromLayout = &missing;
  }
  for (int32_t i = 0; i < barCount; ++i) {
    if (i >= bars_->Count()) bars_->Add();
    bars_->GetItem(i)->ReadLayout(AIniFile, ABase, true, AKind, i);
  }
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (auto* sub = dynamic_cast<TCustomdxBarSubItem*>(GetItem(i))) sub->ReadLayout(AIniFile, ABase, AKind);
  ItemsMissingFromLayout = nullptr;
  CallIniFileHandlers(iniReadHandlers_.get(), AIniFile, AKind, ABase);
}

void TdxBarManager::LoadFromIniFile(const std::string& AFileName) {
  if (AFileName.empty()) return;
  TMemIniFile ini(AFileName);
  ReadLayout(&ini, GetSectionBase(), skIni);
}

void TdxBarManager::SaveToIniFile(const std::string& AFileName) {
  if (AFileName.empty()) return;
  TMemIniFile ini(AFileName);
  WriteLayout(&ini, GetSectionBase(), skIni);
  ini.UpdateFile();
}

void TdxBarManager::LoadFromRegistry(const std::string& APath) {
  const std::string path = NormalizedRegistryPath(APath);
  if (path.empty()) return;
  TRegistryIniFile reg(path);
  ReadLayout(&reg, path, skRegistry);
}

void TdxBarManager::SaveToRegistry(const std::string& APath) {
  const std::string path = NormalizedRegistryPath(APath);
  if (path.empty()) return;
  TRegistryIniFile reg(path);
  WriteLayout(&reg, path, skRegistry);
}

void TdxBarManager::StoreInitialLayout() {
  if (!initialLayout_) return;
  SetState(bmsfStoringInitialLayout, true);
  TScopeExit clear([this] { SetState(bmsfStoringInitialLayout, false); });
  WriteLayout(initialLayout_.get(), GetSectionBase(), skIni);
}

void TdxBarManager::ResetUsageData() {
  if (!initialLayout_) return;
  BeginBarsUpdate();
  TScopeExit unlock([this] { EndBarsUpdate(true); });
  const std::string base = GetSectionBase();
  for (int32_t i = 0; i < GetItemCount(); ++i) GetItem(i)->RestoreLayout(initialLayout_.get(), base);
  // A bar's reset finds its own section by its caption and leaves it alone without one.
  for (int32_t i = 0; i < bars_->Count(); ++i) bars_->GetItem(i)->Reset();
}

void TdxBarManager::ResetUsageDataWithConfirmation() {
  if (ShowBarMessageBox(GetResourceString(dxSBAR_WANTTORESETUSAGEDATA),
                        win::MB_YESNO | win::MB_ICONEXCLAMATION | win::MB_DEFBUTTON2) == win::IDYES)
    ResetUsageData();
}

void TdxBarManager::CallIniFileHandlers(TcxEventHandlerCollection* AHandlers, TCustomIniFile* AIniFile,
                                        TdxBarStoringKind AKind, const std::string& ABase) {
  if (!AHandlers) return;
  const TdxBarIniFileEventData data{AIniFile, AKind, ABase, LayoutSectionDelimiter(AKind)};
  AHandlers->InvokeHandlers(this, &data);
}

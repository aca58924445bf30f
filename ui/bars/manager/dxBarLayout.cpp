// A bar's share of a stored toolbar layout: its section below the manager's
// section base, the keys it writes and reads there, the reset to the layout
// kept when the form was loaded, and the manager's lookups behind them.
//
// A layout file is text that people and other programs edit. A value that is
// no number, an enumeration past its last value or a size out of any screen's
// range takes the key's read default; a key that cannot be applied at all
// ends the bar's reading with the bar visible.
#include <string>
#include <string_view>

#include "platform/classes/filer.h"
#include "platform/classes/inifiles.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"

namespace {

// Window coordinates stay within 16 bits; beyond that a stored size or
// position is damage, not a place on any screen.
constexpr int32_t kMaxCoordinate = 32767;
// Rows are appended up to the stored one while bars are restored; far more
// than any dock site holds, and few enough to make.
constexpr int32_t kMaxStoredRow = 255;

int32_t ReadRanged(TCustomIniFile* AIniFile, const std::string& ASection, const char* AIdent, int32_t AMin,
                   int32_t AMax, int32_t ADefault) {
  const int32_t v = AIniFile->ReadInteger(ASection, AIdent, ADefault);
  return v >= AMin && v <= AMax ? v : ADefault;
}

TdxBarDockingStyle ReadSide(TCustomIniFile* AIniFile, const std::string& ASection, const char* AIdent,
                            TdxBarDockingStyle ADefault) {
  return TdxBarDockingStyle(ReadRanged(AIniFile, ASection, AIdent, dsNone, dsBottom, ADefault));
}

int32_t ReadCoordinate(TCustomIniFile* AIniFile, const std::string& ASection, const char* AIdent, int32_t ADefault) {
  return ReadRanged(AIniFile, ASection, AIdent, -kMaxCoordinate, kMaxCoordinate, ADefault);
}

int32_t ReadSize(TCustomIniFile* AIniFile, const std::string& ASection, const char* AIdent, int32_t ADefault) {
  return ReadRanged(AIniFile, ASection, AIdent, 0, kMaxCoordinate, ADefault);
}

// Resetting for the length of a scope; a reset inside a reset keeps it set.
class TResettingScope {
public:
  TResettingScope() : old_(dxBarResetting()) { SetdxBarResetting(true); }
  ~TResettingScope() { SetdxBarResetting(old_); }
  TResettingScope(const TResettingScope&) = delete;
  TResettingScope& operator=(const TResettingScope&) = delete;

private:
  bool old_;
};

}  // namespace

// ---------------------------------------------------------------- manager lookups

std::string TdxBarManager::GetSectionBase() const {
  std::string base = Name() + ".";
  for (const TComponent* c = Owner(); c && !c->Name().empty(); c = c->Owner()) {
    base = c->Name() + "." + base;
    if (dynamic_cast<const TCustomForm*>(c)) break;
  }
  return base;
}

std::string TdxBarManager::GetComponentPath(const TComponent* ARoot, const TComponent* AComponent) {
  if (!AComponent) return {};
  std::string path = AComponent->Name();
  if (path.empty() || AComponent->Owner() == ARoot) return path;
  for (const TComponent* c = AComponent; !dynamic_cast<const TCustomForm*>(c);) {
    c = c->Owner();
    if (!c || c->Name().empty()) break;
    path = c->Name() + "." + path;
  }
  return path;
}

TdxBarDockControl* TdxBarManager::FindDockControlByPath(const std::string& APath) const {
  std::string_view rest = APath;
  const TComponent* root = Owner();
  if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
    root = FindGlobalComponent(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
  }
  // Each dot steps one owner down.
  TComponent* found = nullptr;
  while (root) {
    const size_t dot = rest.find('.');
    found = root->FindComponent(rest.substr(0, dot));
    if (dot == std::string_view::npos || !found) break;
    root = found;
    rest.remove_prefix(dot + 1);
  }
  if (!found) return nullptr;
  auto* dock = dynamic_cast<TdxBarDockControl*>(found);
  if (!dock) throw EInvalidCast("Invalid class typecast");
  return dock;
}

int32_t TdxBarManager::FindInitialBarIndex(const std::string& ACaption) const {
  if (!initialLayout_) return -1;
  const std::string base = GetSectionBase();
  const int32_t count = initialLayout_->ReadInteger(base + "Main", "BarCount", 0);
  for (int32_t i = 0; i < count; ++i)
    if (initialLayout_->ValueExists(TdxBar::GetIniSection(base, i), "Caption") &&
        initialLayout_->ReadString(TdxBar::GetIniSection(base, i), "Caption", "") == ACaption)
      return i;
  return -1;
}

// ---------------------------------------------------------------- the bar's section

std::string TdxBar::GetIniSection(const std::string& ABaseSection, int32_t AIndex) {
  return ABaseSection + "Bar" + IntToStr(AIndex);
}

void TdxBar::WriteLayout(TCustomIniFile* AIniFile, const std::string& ABaseSection, TdxBarStoringKind AKind,
                         int32_t AIndex) {
  const std::string section = GetIniSection(ABaseSection, AIndex);
  TdxBarManager* m = Manager();
  const TComponent* root = m ? m->Owner() : nullptr;
  AIniFile->WriteString(section, "Caption", caption_);
  if (dockControl_) AIniFile->WriteString(section, "DockControl", TdxBarManager::GetComponentPath(root, dockControl_));
  if (dockedDockControl_)
    AIniFile->WriteString(section, "DockedDockControl", TdxBarManager::GetComponentPath(root, dockedDockControl_));
  AIniFile->WriteInteger(section, "DockedDockingStyle", GetDockedDockingStyle());
  AIniFile->WriteInteger(section, "DockedLeft", dockedLeft_);
  AIniFile->WriteInteger(section, "DockedTop", dockedTop_);
  AIniFile->WriteInteger(section, "DockingStyle", GetDockingStyle());
  AIniFile->WriteInteger(section, "FloatClientHeight", floatClientHeight_);
  AIniFile->WriteInteger(section, "FloatClientWidth", floatClientWidth_);
  AIniFile->WriteInteger(section, "FloatLeft", floatLeft_);
  AIniFile->WriteInteger(section, "FloatTop", floatTop_);
  AIniFile->WriteBool(section, "OneOnRow", oneOnRow_);
  AIniFile->WriteInteger(section, "Row", GetRow());
  // A merged bar is hidden only for the merge, and a bar waiting for its
  // dock site's window only until it comes back: both count as shown.
  bool visible = GetVisible() || (m && m->IndexOfRestoringBar(this) != -1);
  if (mergeData_->MergedWith) visible = mergeData_->VisibleBeforeMerge;
  AIniFile->WriteBool(section, "Visible", visible);
  itemLinks_->WriteToIni(AIniFile, section, AKind);
}

void TdxBar::ReadLayout(TCustomIniFile* AIniFile, const std::string& ABaseSection, bool AReadBarSettings,
                        TdxBarStoringKind AKind, int32_t AIndex) {
  const std::string section = GetIniSection(ABaseSection, AIndex);
  itemLinks_->ReadFromIni(AIniFile, section, AKind);
  if (!AReadBarSettings) return;
  TdxBarManager* m = Manager();
  try {
    SetVisible(false);
    SetDockRow(nullptr);
    SetCaption(AIniFile->ReadString(section, "Caption", caption_));
    const std::string docked = AIniFile->ReadString(section, "DockedDockControl", "");
    SetDockedDockControl(docked.empty() || !m ? nullptr : m->FindDockControlByPath(docked));
    dockedDockingStyle_ = ReadSide(AIniFile, section, "DockedDockingStyle", GetDockedDockingStyle());
    SetDockedValue(1, ReadCoordinate(AIniFile, section, "DockedLeft", dockedLeft_));
    SetDockedValue(2, ReadCoordinate(AIniFile, section, "DockedTop", dockedTop_));
    SetOneOnRow(AIniFile->ReadBool(section, "OneOnRow", oneOnRow_));
    SetFloatValue(1, ReadCoordinate(AIniFile, section, "FloatLeft", floatLeft_));
    SetFloatValue(2, ReadCoordinate(AIniFile, section, "FloatTop", floatTop_));
    SetFloatValue(3, ReadSize(AIniFile, section, "FloatClientWidth", floatClientWidth_));
    SetFloatValue(4, ReadSize(AIniFile, section, "FloatClientHeight", floatClientHeight_));
    const std::string path = AIniFile->ReadString(section, "DockControl", "");
    if (TdxBarDockControl* dock = path.empty() || !m ? nullptr : m->FindDockControlByPath(path))
      SetDockControl(dock);
    else if (dockControl_)
      SetDockControl(nullptr);
    SetDockingStyle(ReadSide(AIniFile, section, "DockingStyle", GetDockingStyle()));
    SetRow(ReadRanged(AIniFile, section, "Row", 0, kMaxStoredRow, GetRow()));
    SetVisible(AIniFile->ReadBool(section, "Visible", false));
    // Read as a bar of its own: the bar it was merged into lets it go
    // altogether, so that neither keeps the other once one of them is freed.
    if (TdxBar* target = mergeData_->MergedWith) {
      mergeData_->MergedWith = nullptr;
      std::erase(target->mergeData_->MergedBars(), this);
      target->itemLinks_->Unmerge(this);
    }
  } catch (const Exception&) {
    SetVisible(true);
  }
}

void TdxBar::ReadLayoutLinkData(TCustomIniFile* AIniFile, const std::string& ABaseSection, int32_t AIndex) {
  itemLinks_->ReadRecentUseFromIni(AIniFile, GetIniSection(ABaseSection, AIndex));
}

// ---------------------------------------------------------------- reset

void TdxBar::Reset() {
  TdxBarManager* m = Manager();
  TMemIniFile* initial = m ? m->InitialLayout() : nullptr;
  const int32_t index = initial ? m->FindInitialBarIndex(caption_) : -1;
  if (index < 0) return;
  TcxScopedObjectLink alive(this);
  m->DoBarBeforeReset(this);
  if (!alive.Alive()) return;
  {
    m->BeginBarsUpdate();
    TScopeExit endUpdate([m] { m->EndBarsUpdate(); });
    TResettingScope resetting;
    const std::string base = m->GetSectionBase();
    ReadLayout(initial, base, m->UseFullReset(), skIni, index);
    ReadLayoutLinkData(initial, base, index);
    itemLinks_->RestoreItemLayouts(initial, base);
  }
  m->DoBarAfterReset(this);
}

void TdxBar::AskAndReset() {
  const std::string text = Format(GetResourceString(dxSBAR_WANTTORESETTOOLBAR), caption_);
  if (ShowBarMessageBox(text, win::MB_OKCANCEL | win::MB_ICONEXCLAMATION) == win::IDOK) Reset();
}

// ---------------------------------------------------------------- visibility

void TdxBar::SetVisibleKeepingFormBounds(bool Value) {
  if (Value == GetVisible()) return;
  TdxBarManager* m = Manager();
  TWinControl* owner = m && m->IsOwnerInMdiChild(false) ? m->OwnerControl() : nullptr;
  if (!owner) {
    SetVisible(Value);
    return;
  }
  // The child's bounds would follow the bar's docking change; its window stays.
  const TRect recorded = owner->BoundsRect();
  owner->RecordBounds(owner->WindowBounds());
  TScopeExit restore([&] { owner->RecordBounds(recorded); });
  SetVisible(Value);
}

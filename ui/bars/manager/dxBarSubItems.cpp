// Sub-items, container items, list items and the extra pane's list item,
// with the controls that open their menu windows.
#include "ui/bars/manager/dxBarSubItems.h"

#include <algorithm>
#include <utility>

#include "platform/classes/complist.h"
#include "platform/classes/inifiles.h"
#include "platform/classes/strings.h"
#include "platform/rtl/scopeexit.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/dxOffice11.h"

namespace {

using TWeakLink = TcxScopedObjectLink;

// Only the exact text "-" counts; "--" or "- " is an ordinary entry. A separator gets no button of
// its own: ListLinks turns it into a group start on the entry that follows, and the data index
// skips it.
bool IsSeparatorEntry(const std::string& AText) { return AText == "-"; }

// The form that owns generated entries: the manager's owner, else the manager.
TComponent* GeneratedItemsOwner(TdxBarManager* AManager) {
  // Without a manager there is no owner either. The generated components are then held by the list
  // item's own list alone.
  if (!AManager) return nullptr;
  return AManager->Owner() ? AManager->Owner() : AManager;
}

}  // namespace

// ---------------------------------------------------------------- TCustomdxBarSubItem

TCustomdxBarSubItem::TCustomdxBarSubItem(TComponent* AOwner) : TdxBarItem(AOwner) {
  itemLinks_ = std::make_unique<TdxBarSubMenuControlItemLinks>(BarManager(), this);
  SetShowCaption(true);
}

// Letting go of the detaching bar first withdraws this item's free notification from it. Otherwise
// the bar would later notify an item that no longer exists.
TCustomdxBarSubItem::~TCustomdxBarSubItem() {
  SetDetachingBar(-1);
  // The links read as none while they go: a control asking for its menu finds nothing.
  itemLinks_.reset();
}

// The item keeps its own list object and passes Value to that object's Assign, so pointers
// obtained from ItemLinks() stay valid across the call.
void TCustomdxBarSubItem::SetItemLinks(TdxBarItemLinks* Value) { itemLinks_->Assign(Value); }

void TCustomdxBarSubItem::SetInternal(bool Value) {
  if (internal_ == Value) return;
  internal_ = Value;
  // The links carry a copy of the flag, so it has to be changed through this setter to keep item
  // and links in agreement.
  itemLinks_->Internal = Value;
}

// The bar is held as a pointer and its index is worked out on each call, so the result follows the
// bar when others are added or removed before it.
int32_t TCustomdxBarSubItem::DetachingBar() const { return detachingBar_ ? detachingBar_->Index() : -1; }

void TCustomdxBarSubItem::SetDetachingBar(int32_t Value) {
  TdxBarManager* m = BarManager();
  // A manager being destroyed frees its bars before the items it lists.
  const int32_t count = m && m->Bars() ? m->Bars()->Count() : 0;
  // An index outside the list means "no bar" rather than an error: with three bars, both 3 and -2
  // become -1. The same happens when there is no manager or it has no bars left.
  if (Value < -1 || Value >= count) Value = -1;
  if (Value == DetachingBar()) return;
  // The old bar's notification is withdrawn before the pointer changes. After that the old bar
  // could no longer be reached to do so.
  if (detachingBar_) detachingBar_->RemoveFreeNotification(this);
  detachingBar_ = Value >= 0 ? m->Bars()->GetItem(Value) : nullptr;
  if (detachingBar_) detachingBar_->AddFreeNotification(this);
}

void TCustomdxBarSubItem::Notification(TComponent* AComponent, TOperation Operation) {
  TdxBarItem::Notification(AComponent, Operation);
  // The bar is going away, so the pointer must be dropped here. DetachingBar() would otherwise ask
  // a destroyed bar for its index.
  if (Operation == opRemove && detachingBar_ && AComponent == detachingBar_) detachingBar_ = nullptr;
}

void TCustomdxBarSubItem::BarChanged(int32_t AOperation, TdxBar* ABar) {
  TdxBarItem::BarChanged(AOperation, ABar);
  // Second way to lose the bar: the manager reports its removal. The notification is withdrawn
  // explicitly, because the bar object can still be reached at this point.
  if (ABar && ABar == detachingBar_ && AOperation == int32_t(opRemove)) {
    detachingBar_->RemoveFreeNotification(this);
    detachingBar_ = nullptr;
  }
}

void TCustomdxBarSubItem::BarManagerChanged() {
  TdxBarItem::BarManagerChanged();
  // The links keep their own reference to the manager, set at construction, and have to follow
  // when the item moves to another one.
  itemLinks_->SetBarManager(BarManager());
}

uint32_t TCustomdxBarSubItem::GetDesignActions() const {
  uint32_t actions = TdxBarItem::GetDesignActions();
  if (BarManager() && BarManager()->InDesigner()) actions |= 0x100;
  return actions;
}

TdxBarSubMenuControl* TCustomdxBarSubItem::CreateSubMenuWindow() {
  TdxBarItemLink* click = ClickItemLink;
  // The manager of the clicked link goes before the item's own. ClickItemLink is set by
  // TdxBarSubItemControl::CreateSubMenuWindow just while the window is being created; without it
  // the menu gets the item's manager and no owner window.
  TdxBarManager* owner = click && click->GetBarManager() ? click->GetBarManager() : BarManager();
  auto* menu = new TdxBarSubMenuControl(owner);
  if (click)
    if (TCustomdxBarControl* bar = click->GetBarControl(); bar && bar->HandleAllocated()) menu->OwnerWindow = bar->Handle();
  return menu;
}

void TCustomdxBarSubItem::DoPaintBar(TCanvas* ACanvas, const TRect& R) {
  if (OnPaintBar) OnPaintBar(this, ACanvas, R);
}

void TCustomdxBarSubItem::DoCloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomdxBarSubItem::DoDetaching() {
  if (OnDetaching) OnDetaching(this);
}

void TCustomdxBarSubItem::DoPopup() {
  if (OnPopup) OnPopup(this);
}

// Answers whether AItem may be put into this menu and gives the reason if not. A null item is
// accepted with an empty text. CanPlaceOn is asked first, so its own message wins over the one
// about recursion.
bool TCustomdxBarSubItem::CanContainItem(TdxBarItem* AItem, std::string& AErrorText) {
  AErrorText.clear();
  if (!AItem) return true;
  if (!AItem->CanPlaceOn(1, this, &AErrorText)) return false;
  // The item's own menu chain may not lead back to this one.
  TdxBarItemLinks* own = AItem->GetItemLinks();
  // Example: menu A holds sub-item B. Placing A into B is refused, because A's links already lead
  // to B and the menus would open each other without end.
  if (AItem == this || (own && own->ContainsLinksOwner(this))) {
    AErrorText = GetResourceString(dxSBAR_RECURSIVEMENUS);
    return false;
  }
  return true;
}

// The same check from the other side: may this item go into ATarget? It fails if the target is
// this item's own list, or if the target's owner is found somewhere below this item. A null target
// passes once CanPlaceOn agrees.
bool TCustomdxBarSubItem::CanAccept(TdxBarItemLinks* ATarget, std::string& AMessage) {
  AMessage.clear();
  if (!CanPlaceOn(1, ATarget, &AMessage)) return false;
  if (!ATarget) return true;
  if (ATarget == itemLinks_.get() || (ATarget->Owner() && itemLinks_->ContainsLinksOwner(ATarget->Owner()))) {
    AMessage = GetResourceString(dxSBAR_RECURSIVEMENUS);
    return false;
  }
  return true;
}

// The section given is the manager's section base, which ends in its delimiter.
std::string TCustomdxBarSubItem::LayoutSection(const std::string& ASection, TdxBarStoringKind) const {
  // A base of "Bars/" and an item named Edit give "Bars/SubItem_Edit". The storing kind has no
  // influence here. Renaming an item makes it look in another section, so its stored layout is no
  // longer found.
  return ASection + "SubItem_" + Name();
}

// The links are read first, because the recent-use data and the item layouts are then applied to
// the links that are in place.
void TCustomdxBarSubItem::RestoreLayout(TCustomIniFile* AIniFile, const std::string& ASection) {
  ReadLayout(AIniFile, ASection, skIni);
  ReadRecentUse(AIniFile, ASection);
  itemLinks_->RestoreItemLayouts(AIniFile, LayoutSection(ASection, skIni));
}

void TCustomdxBarSubItem::ReadLayout(TCustomIniFile* AIniFile, const std::string& ASection, TdxBarStoringKind AKind) {
  // An item without a name has no section of its own: all such items would share the bare
  // "SubItem_" section, so nothing is read.
  if (!AIniFile || Name().empty()) return;
  const std::string section = LayoutSection(ASection, AKind);
  // The default of -1 tells a missing key from a stored zero. Without the key the present links
  // stay as they are, while a stored 0 is read like any other count.
  if (AIniFile->ReadInteger(section, "ItemLinkCount", -1) >= 0) itemLinks_->ReadFromIni(AIniFile, section, AKind);
}

void TCustomdxBarSubItem::ReadRecentUse(TCustomIniFile* AIniFile, const std::string& ASection) {
  if (!AIniFile || Name().empty()) return;
  itemLinks_->ReadRecentUseFromIni(AIniFile, LayoutSection(ASection, skIni));
}

void TCustomdxBarSubItem::WriteLayout(TCustomIniFile* AIniFile, const std::string& ASection, TdxBarStoringKind AKind) {
  if (!AIniFile || Name().empty()) return;
  itemLinks_->WriteToIni(AIniFile, LayoutSection(ASection, AKind), AKind);
}

// ---------------------------------------------------------------- TdxBarSubItem

TdxBarSubItem::TdxBarSubItem(TComponent* AOwner) : TCustomdxBarSubItem(AOwner) {}

std::string TdxBarSubItem::GetDefaultCaption() const { return GetResourceString(dxSBAR_NEWSUBITEMCAPTION); }

bool TdxBarSubItem::IsMergeCompatible(TdxBarItem* AItem) const { return dynamic_cast<TdxBarSubItem*>(AItem) != nullptr; }

// ---------------------------------------------------------------- TCustomdxBarContainerItem

TCustomdxBarContainerItem::~TCustomdxBarContainerItem() {
  // Marks the item as going before anything else, so that ItemsChanged returns early. An open menu
  // window is told last to forget the item; subMenu_ is already empty by then, so a call back
  // finds no window to deal with.
  Destroying();
  ClearObjectLinks(this);
  if (TContainerItemSubMenuControl* menu = std::exchange(subMenu_, nullptr); menu && IsLiveBarControl(menu))
    menu->ForgetContainerItem();
}

void TCustomdxBarContainerItem::CallGetData() {
  if (!OnGetData) return;
  inGetData_ = true;
  // Resets the flag even if the handler throws. A flag left set would make ItemsChanged ignore
  // later changes for good.
  TScopeExit clear([this] { inGetData_ = false; });
  OnGetData(this);
}

void TCustomdxBarContainerItem::AddListedLinks(TdxBarItemLinks*, int32_t, TdxBarItemLink*, bool ACallGetData) {
  // Leftovers of the last showing are cleared at the next listing, not when the menu closes. This
  // must come before the handler runs, so that the entries it supplies are not mixed with old
  // ones.
  if (needClear_) ClearItemList();
  if (ACallGetData) CallGetData();
}

void TCustomdxBarContainerItem::RemoveListedLinks(TdxBarItemLinks*, int32_t) {}

void TCustomdxBarContainerItem::ItemsChanged() {
  // Changes made by the OnGetData handler need no update of the bars, as the listing that called
  // it goes on to read the result. Loading, a reset and destruction are left out as well.
  if (inGetData_ || dxBarResetting() || IsLoading() || InState(csDestroying)) return;
  UpdateBars();
}

void TCustomdxBarContainerItem::SubMenuGone(TContainerItemSubMenuControl* AMenu) {
  // Compares first, so that a late message from an earlier window does not wipe out the pointer to
  // a newer one. The clearing flag is set in either case.
  if (subMenu_ == AMenu) subMenu_ = nullptr;
  needClear_ = true;
}

// ---------------------------------------------------------------- TdxBarContainerItem

TdxBarContainerItem::TdxBarContainerItem(TComponent* AOwner) : TCustomdxBarContainerItem(AOwner) {
  ItemLinks()->OnChange = [this](TObject*) { ItemsChanged(); };
}

void TdxBarContainerItem::AddListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink,
                                         bool ACallGetData) {
  TCustomdxBarContainerItem::AddListedLinks(ALinks, AIndex, ASourceLink, ACallGetData);
  // The item's own menu shows its own list, so there is nothing to copy. The inherited call has
  // already run by then, which means that OnGetData is raised in this case too.
  if (!ALinks || ALinks == ItemLinks()) return;
  ALinks->BeginUpdate();
  TScopeExit end([ALinks] { ALinks->EndUpdate(); });
  for (int32_t i = 0; i < ItemLinks()->Count(); ++i) {
    // The copies keep their order: with AIndex 3 and two own links they land at 3 and 4. An index
    // past the end is cut back to the end.
    TdxBarItemLink* link = ALinks->Insert(std::clamp(AIndex + i, 0, ALinks->Count()));
    link->Assign(ItemLinks()->GetItem(i));
    // Names the link that the copy was made for. RemoveListedLinks recognises the copies by this
    // mark, so a copy without it would remain in the bar.
    link->RepresentedLink = ASourceLink;
    if (i == 0 && FirstLinkBeginsGroup()) link->SetBeginGroup(true);
    if (ASourceLink) link->CopyRecentData(ASourceLink);
  }
}

void TdxBarContainerItem::RemoveListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex) {
  // AIndex is the position of the first copy, and the source link stands directly before it. Index
  // 0 is therefore refused, since nothing could precede it.
  if (!ALinks || ALinks == ItemLinks() || AIndex <= 0 || AIndex > ALinks->Count()) return;
  // Counting our own links would take too many or too few when they changed
  // while the entries showed: what goes is exactly what names the source.
  TdxBarItemLink* source = ALinks->GetItem(AIndex - 1);
  while (AIndex < ALinks->Count() && ALinks->GetItem(AIndex)->RepresentedLink == source) delete ALinks->GetItem(AIndex);
}

bool TdxBarContainerItem::HasAvailableItems() const {
  TdxBarItemLinks* links = ItemLinks();
  if (!links || links->Count() == 0) return false;
  bool anyItem = false;
  for (int32_t i = 0; i < links->Count(); ++i)
    if (TdxBarItem* item = links->GetItem(i)->GetItem()) {
      anyItem = true;
      if (item->IsItemAvailable()) return true;
    }
  // Links without an item do not count against the container: if it holds nothing but such links,
  // the answer is true. It is false for an empty list, or when items exist and none of them is
  // available.
  return !anyItem;
}

bool TdxBarContainerItem::IsMergeCompatible(TdxBarItem* AItem) const {
  return dynamic_cast<TdxBarContainerItem*>(AItem) != nullptr;
}

// ---------------------------------------------------------------- TdxBarListItem

TdxBarListItem::TdxBarListItem(TComponent* AOwner)
    : TCustomdxBarContainerItem(AOwner),
      items_(std::make_unique<TStringList>()),
      generated_(std::make_unique<TComponentList>(true)) {
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TdxBarListItem::~TdxBarListItem() {
  // Windows that show the entries must not call back into a list going away.
  Destroying();
  ClearObjectLinks(this);
  // The string list is destroyed later, as a member. Cutting the handler keeps a change raised
  // during that time from reaching this half-destroyed object.
  items_->OnChange = nullptr;
  // The generated buttons take their links (also those in an open menu) along.
  generated_.reset();
}

TStrings* TdxBarListItem::Items() const { return items_.get(); }

void TdxBarListItem::SetItems(TStrings* Value) { items_->Assign(Value); }

int32_t TdxBarListItem::DataCount() const {
  int32_t n = 0;
  for (int32_t k = 0; k < items_->Count(); ++k)
    if (!IsSeparatorEntry(items_->Strings(k))) ++n;
  return n;
}

// Turns the raw position into a count without separators. For "A", "-", "B" and position 2 the
// loop counts two entries and returns 1. A position on a separator yields the entry before it, or
// -1 if there is none.
int32_t TdxBarListItem::DataIndex() const {
  if (itemIndex_ < 0 || itemIndex_ >= items_->Count()) return -1;
  int32_t n = 0;
  for (int32_t k = 0; k <= itemIndex_; ++k)
    if (!IsSeparatorEntry(items_->Strings(k))) ++n;
  return n - 1;
}

void TdxBarListItem::SetDataIndex(int32_t Value) {
  if (items_->Count() == 0) {
    itemIndex_ = -1;
    return;
  }
  int32_t n = 0;
  for (int32_t k = 0; k < items_->Count(); ++k) {
    if (IsSeparatorEntry(items_->Strings(k))) continue;
    // Reverse of DataIndex: for "A", "-", "B" and Value 1 the second real entry is found at
    // position 2. A Value of -1 matches nothing and ends at position 3, which DataIndex reports as
    // -1 again.
    if (++n == Value + 1) {
      itemIndex_ = k;
      return;
    }
  }
  // No entry has that number: nothing is selected, and the position says so.
  itemIndex_ = items_->Count();
}

std::string TdxBarListItem::GetDisplayText(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= items_->Count()) return {};
  return GetDisplayTextOf(items_->Strings(AIndex));
}

std::string TdxBarListItem::NumberedCaption(int32_t ANumber, const std::string& AText) {
  const int32_t n = ANumber - 1;
  // The key is a digit up to 9 and a letter after that: 1 gives "&1 Text", 10 gives "&A Text", and
  // 35 gives "&Z Text".
  const std::string number = n < 9 ? std::to_string(n + 1) : std::string(1, char('A' + (n - 9)));
  return "&" + number + " " + AText;
}

void TdxBarListItem::ListLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink) {
  if (!ALinks) return;
  // Buttons are built only if none are left. When a second menu lists the item while the first
  // still shows it, the same buttons are used again and just get further links.
  const bool generate = generated_->Count() == 0;
  TdxBarManager* m = BarManager();
  TComponent* owner = GeneratedItemsOwner(m);
  bool pendingGroup = false;
  int32_t n = 0;
  for (int32_t k = 0; k < items_->Count(); ++k) {
    const std::string entry = items_->Strings(k);
    if (IsSeparatorEntry(entry)) {
      // The separator is remembered until the next real entry. Two in a row thus start one group,
      // and one at the end has no effect.
      pendingGroup = true;
      continue;
    }
    if (generate) {
      auto* button = new TdxBarButton(owner);
      button->SetBarManager(m);
      // Internal: neither listed in the Customize dialog nor stored with a layout.
      if (TdxBarDesignController* controller = DesignControllerInstance()) {
        controller->AddInternalItem(button, generated_.get());
      } else {
        if (m && m->ItemList()) m->ItemList()->Extract(button);
        generated_->Add(button);
      }
      // Comes before caption, hint, handler and enabled state, so those assignments have the last
      // word over whatever the action brings along.
      if (Action()) button->SetAction(Action());
      if (showCheck_ && k == itemIndex_) {
        button->SetButtonStyle(bsChecked);
        button->SetDown(true);
      }
      button->SetCaption(showNumbers_ ? NumberedCaption(n + 1, GetDisplayText(k)) : GetDisplayText(k));
      button->SetHint(GetItemHint(entry));
      // The tag holds the raw position and the caption the running number. For "A", "-", "B" the
      // captions are "&1 A" and "&2 B", with tags 0 and 2. EntryClicked reads the tag back as the
      // selected position.
      button->SetTag(k);
      button->OnClick = [this](TObject* Sender) { EntryClicked(Sender); };
      button->SetEnabled(GetEnabled());
    }
    // The n-th button belongs to the n-th entry that is not a separator. This holds as long as
    // nothing is put in front of the buttons in the generated list.
    auto* button = dynamic_cast<TdxBarItem*>(generated_->Items(n));
    if (!button) break;
    TdxBarItemLink* link = ALinks->Insert(std::clamp(AIndex + n, 0, ALinks->Count()));
    link->RepresentedLink = ASourceLink;
    link->SetItem(button);
    if (n == 0 || pendingGroup) link->SetBeginGroup(true);
    if (ASourceLink) link->CopyRecentData(ASourceLink);
    pendingGroup = false;
    ++n;
  }
}

void TdxBarListItem::AddListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink,
                                    bool ACallGetData) {
  TCustomdxBarContainerItem::AddListedLinks(ALinks, AIndex, ASourceLink, ACallGetData);
  // Without a target list the inherited call has still run the handler, so the entries are up to
  // date; there is just nowhere to insert links.
  if (!ALinks) return;
  ALinks->BeginUpdate();
  TScopeExit end([ALinks] { ALinks->EndUpdate(); });
  ListLinks(ALinks, AIndex, ASourceLink);
}

void TdxBarListItem::RemoveListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex) {
  if (!ALinks) return;
  // AIndex stays the same, because the next link moves up after each deletion. The loop ends after
  // as many links as there are real entries, at the end of the list, or at the first foreign link.
  for (int32_t i = 0; i < DataCount() && AIndex >= 0 && AIndex < ALinks->Count(); ++i) {
    TdxBarItemLink* link = ALinks->GetItem(AIndex);
    // Only what this item generated goes: a link that moved in meanwhile stays.
    if (!link->GetItem() || generated_->IndexOf(link->GetItem()) < 0) break;
    delete link;
  }
}

void TdxBarListItem::ClearItemList() {
  TdxBarItem* first = generated_->Count() > 0 ? dynamic_cast<TdxBarItem*>(generated_->Items(0)) : nullptr;
  // The first button answers for the others, since ListLinks links them together. If it still has
  // a link, another bar is showing the buttons, and destroying them would empty that bar.
  if (!first || first->GetLinkCount() == 0) generated_->Clear();
  TCustomdxBarContainerItem::ClearItemList();
}

bool TdxBarListItem::IsAvailable() const { return TCustomdxBarContainerItem::IsAvailable() || items_->Count() > 0; }

void TdxBarListItem::Click() {
  // A click that comes through a link to the list itself is not passed on. EntryClicked calls the
  // inherited method directly, so choosing an entry still raises the click.
  if (!ClickItemLink) TCustomdxBarContainerItem::Click();
}

void TdxBarListItem::EntryClicked(TObject* Sender) {
  auto* button = dynamic_cast<TComponent*>(Sender);
  if (!button) return;
  // Must be set before the click is raised, so that a handler asking for DataIndex gets the entry
  // just chosen.
  itemIndex_ = int32_t(button->Tag());
  TCustomdxBarContainerItem::Click();
}

// ---------------------------------------------------------------- TdxBarExtraPaneListItem

void TdxBarExtraPaneListItem::FillFrom(const std::vector<TdxBarExtraPaneEntry*>& AEntries) {
  TStrings* items = Items();
  // Brackets the refill so that clearing and adding are reported as one change. The entries are
  // attached as plain pointers that GetDisplayText and AddListedLinks read later, so they have to
  // outlive their place in the list.
  items->BeginUpdate();
  TScopeExit end([items] { items->EndUpdate(); });
  items->Clear();
  for (TdxBarExtraPaneEntry* entry : AEntries)
    if (entry) items->AddObject(entry->FileName, entry);
}

std::string TdxBarExtraPaneListItem::GetDisplayText(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Items()->Count()) return {};
  auto* entry = dynamic_cast<TdxBarExtraPaneEntry*>(Items()->Objects(AIndex));
  std::string text = entry ? entry->DisplayText : std::string();
  // The handler sees the entry's own text and may replace it. If the text is empty afterwards, the
  // file name is used, so clearing it in the handler brings the file name back.
  if (OnGetDisplayText) OnGetDisplayText(this, AIndex, text);
  if (text.empty()) {
    // The file's name without its directory and extension.
    std::string path = entry ? entry->FileName : Items()->Strings(AIndex);
    if (size_t slash = path.find_last_of("/\\"); slash != std::string::npos) path.erase(0, slash + 1);
    // Only the last dot counts, and not one in first place: "docs/plan.final.txt" becomes
    // "plan.final", while ".profile" stays whole.
    if (size_t dot = path.rfind('.'); dot != std::string::npos && dot > 0) path.erase(dot);
    text = path;
  }
  return text;
}

void TdxBarExtraPaneListItem::AddListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink,
                                             bool ACallGetData) {
  TdxBarListItem::AddListedLinks(ALinks, AIndex, ASourceLink, ACallGetData);
  if (!ALinks) return;
  bool anyImage = false;
  int32_t n = 0;
  for (int32_t k = 0; k < Items()->Count(); ++k) {
    if (Items()->Strings(k) == "-") continue;
    auto* entry = dynamic_cast<TdxBarExtraPaneEntry*>(Items()->Objects(k));
    // The counter moves on for real entries only, in step with the way ListLinks numbered the
    // buttons. Counting separators too would give images to the wrong buttons.
    auto* button = dynamic_cast<TdxBarButton*>(GeneratedItems()->Items(n++));
    if (!button) break;
    if (entry && entry->ImageIndex != -1) {
      button->SetImageIndex(entry->ImageIndex);
      anyImage = true;
    }
  }
  // One entry with an image switches all the buttons to the caption-and-glyph style, so that
  // entries with and without an image are drawn alike.
  for (int32_t i = 0; i < GeneratedItems()->Count(); ++i)
    if (auto* button = dynamic_cast<TdxBarButton*>(GeneratedItems()->Items(i)))
      button->SetPaintStyle(anyImage ? psCaptionGlyph : psStandard);
  auto* label = new TdxBarLabel(GeneratedItemsOwner(BarManager()));
  // Added behind the buttons, so that their positions in the generated list remain those ListLinks
  // counts on.
  GeneratedItems()->Add(label);
  label->SetBarManager(BarManager());
  label->SetCaption(Caption());
  // Inserted at AIndex once more, after the entries: they move back by one and the label stands
  // above them. RemoveListedLinks expects this order.
  TdxBarItemLink* link = ALinks->Insert(std::clamp(AIndex, 0, ALinks->Count()));
  link->RepresentedLink = ASourceLink;
  link->SetItem(label);
}

void TdxBarExtraPaneListItem::RemoveListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex) {
  if (!ALinks || AIndex < 0 || AIndex >= ALinks->Count()) return;
  // The caption label first, then the entries behind it.
  if (TdxBarItemLink* label = ALinks->GetItem(AIndex); label && dynamic_cast<TdxBarLabel*>(label->GetItem()) &&
                                                         GeneratedItems()->IndexOf(label->GetItem()) >= 0) {
    // The item is fetched before its link is deleted, as it could not be reached through the link
    // afterwards. With the label gone, AIndex points at the first entry, which is where the
    // inherited method starts.
    TComponent* labelItem = label->GetItem();
    delete label;
    delete labelItem;
  }
  TdxBarListItem::RemoveListedLinks(ALinks, AIndex);
}

// A caption is enough, because the label shows it even when there are no entries.
bool TdxBarExtraPaneListItem::IsAvailable() const { return TdxBarListItem::IsAvailable() || !Caption().empty(); }

// ---------------------------------------------------------------- TdxBarSubItemControl

TdxBarSubItemControl::~TdxBarSubItemControl() {
  Deactivate(true);
  // The sub-item may be going itself: its links then read as none.
  if (TCustomdxBarControl* menu = GetDropDownBarControl(); menu && IsLiveBarControl(menu) && menu->OpeningItemControl == this) {
    // Cleared before Close, so that the closing menu does not reach back to this control while it
    // is being destroyed.
    menu->OpeningItemControl = nullptr;
    static_cast<TdxBarSubMenuControl*>(menu)->Close();
  }
}

TCustomdxBarSubItem* TdxBarSubItemControl::SubItem() const { return dynamic_cast<TCustomdxBarSubItem*>(GetItem()); }

TCustomdxBarControl* TdxBarSubItemControl::GetDropDownBarControl() {
  TCustomdxBarSubItem* item = SubItem();
  TdxBarItemLinks* links = item ? item->ItemLinks() : nullptr;
  // The window hangs on the item's links, not on this control. Several controls of one sub-item
  // therefore share it, and IsDroppedDown has to compare OpeningItemControl to know who opened it.
  return links ? links->BarControl : nullptr;
}

bool TdxBarSubItemControl::IsDroppedDown() {
  TCustomdxBarControl* menu = GetDropDownBarControl();
  return menu && IsLiveBarControl(menu) && IsActive() && menu->OpeningItemControl == this;
}

void TdxBarSubItemControl::CalcDrawParams(bool AFull) {
  TdxBarButtonLikeControl::CalcDrawParams(AFull);
  if (!AFull) return;
  TdxBarButtonLikeControlDrawParams* params = ButtonDrawParams();
  const bool dropped = IsDroppedDown();
  params->IsPressed = dropped && HotPartIndex() != dxBarNoHotPart && IsMouseOverAndLeftDown();
  params->IsPressedCopy = params->IsPressed;
  params->DroppedDown = dropped;
  TdxBarPainter* painter = GetPainter();
  params->FlatAndDroppedDown = painter && painter->IsFlatStyle() && dropped;
}

TdxBarPaintType TdxBarSubItemControl::GetPaintType() const {
  TCustomdxBarControl* bar = Parent();
  return bar && bar->HasMenuStyleItems() ? ptMenu : TdxBarButtonLikeControl::GetPaintType();
}

bool TdxBarSubItemControl::CanDropDown() {
  TCustomdxBarSubItem* item = SubItem();
  // An internal sub-item opens only while it is enabled. For other sub-items the inherited method
  // decides, even when they are disabled.
  if (item && item->Internal() && !GetEnabled()) return false;
  return TdxBarButtonLikeControl::CanDropDown();
}

bool TdxBarSubItemControl::IsInMainMenu() {
  TCustomdxBarControl* bar = Parent();
  return bar && bar->Bar() && bar->Bar()->IsMainMenu();
}

void TdxBarSubItemControl::Activate(bool AImmediate, bool AByKey) {
  if (!UsesActivation()) return;
  // Recorded before the inherited call, since activation can open the menu within that call.
  openedByKey_ = AByKey;
  TdxBarButtonLikeControl::Activate(AImmediate, AByKey);
}

void TdxBarSubItemControl::Deactivate(bool AImmediate) {
  if (UsesActivation()) TdxBarButtonLikeControl::Deactivate(AImmediate);
}

void TdxBarSubItemControl::Press(bool AByMouse) {
  TCustomdxBarControl* bar = Parent();
  TdxBarManager* manager = GetBarManager();
  if (IsDroppedDown()) {
    // A press on an open entry closes it during customizing or in the standard style. In the other
    // styles the menu stays open and the press has no effect.
    if ((bar && bar->IsCustomizing()) || (manager && manager->GetEffectiveStyle() == bmsStandard)) Deactivate(true);
    return;
  }
  TWeakLink self(this);
  // A toolbar opens drop-downs only in navigation: the press enters it.
  if (bar && bar->GetBarKind() != 2) bar->NavigationFlag = true;
  Activate(true, !AByMouse);
  // Opening runs the program's handlers, which may destroy this control. A mouse press ends here;
  // a key press goes on to select the menu's first selectable entry.
  if (!self.Alive() || AByMouse) return;
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(GetDropDownBarControl());
  if (!menu || !IsLiveBarControl(menu) || !menu->SelectsFirstItemWhenOpened() || !menu->ItemLinks()) return;
  if (TdxBarItemLink* first = menu->ItemLinks()->GetFirstSelectableLink(); first && first->Control())
    menu->SelectControl(first->Control());
}

void TdxBarSubItemControl::EnterMenuMode(bool AByKey) {
  if (Parent()) Parent()->NavigationFlag = true;
  (void)AByKey;
  PressAndClick();
}


TdxBarItemViewLevels TdxBarSubItemControl::GetPossibleViewLevels() {
  return TdxBarButtonLikeControl::GetPossibleViewLevels() | ViewLevelBit(ivlLargeIconWithText);
}

TdxBarItemViewStructure TdxBarSubItemControl::GetDefaultViewStructure() {
  TdxBarItem* item = GetItem();
  const bool text = (item && item->ShowCaption()) || IsMenu();
  TdxBarItemViewStructure s = text ? ivsText : 0;
  // The icon part is left out only when there is text and no image. Without text it is requested
  // even if the image is missing, so the result is never empty.
  if (!(text && !HasImage(GetViewSize()))) s |= ivsIcon;
  return s;
}

bool TdxBarSubItemControl::UsesPlainFrame() {
  TdxBarPainter* painter = GetPainter();
  // A flat style means a plain frame, except in the white high-contrast scheme, where the
  // inherited answer must be yes as well.
  return painter && painter->IsFlatStyle() && !(IsHighContrastWhite() && !TdxBarButtonLikeControl::UsesPlainFrame());
}

bool TdxBarSubItemControl::UsesPressedFrame() {
  if (!IsSelected()) return false;
  TdxBarPainter* painter = GetPainter();
  if (painter && painter->IsFlatStyle() && IsHighContrastWhite()) return !IsDroppedDown();
  return TdxBarButtonLikeControl::UsesPressedFrame();
}

int32_t TdxBarSubItemControl::GetTextPartWidth() {
  int32_t width = TdxBarButtonLikeControl::GetTextPartWidth();
  if (TdxBarPainter* painter = GetPainter()) painter->SubItemAdjustWidth(this, width);
  return width;
}

bool TdxBarSubItemControl::WantsKey(uint16_t AKey) {
  return TdxBarButtonLikeControl::WantsKey(AKey) || AKey == win::VK_RETURN;
}

bool TdxBarSubItemControl::HasDoubleClickHandling() {
  TdxBarManager* manager = GetBarManager();
  return TdxBarButtonLikeControl::HasDoubleClickHandling() && !(manager && manager->InDesigner());
}

TdxBarSubMenuControl* TdxBarSubItemControl::CreateSubMenuWindow() {
  TCustomdxBarSubItem* item = SubItem();
  if (!item) return nullptr;
  TdxBarItemLinks* links = item->ItemLinks();
  if (!links) return nullptr;
  // A window that already exists is used again, so one set of links does not get two menus.
  if (links->BarControl) return dynamic_cast<TdxBarSubMenuControl*>(links->BarControl);
  item->ClickItemLink = ItemLink();
  // The clicked link is valid for the creation only. Clearing it on exit, also after an exception,
  // keeps a later call from using a link that may be gone.
  TScopeExit clear([item] { item->ClickItemLink = nullptr; });
  return dynamic_cast<TdxBarSubMenuControl*>(links->CreateBarControl());
}

void TdxBarSubItemControl::PrepareSubMenu() {
  TdxBarSubMenuControl* menu = CreateSubMenuWindow();
  if (!menu) return;
  menu->OpeningItemControl = this;
  TdxBarPainter* painter = GetPainter();
  TCustomdxBarControl* bar = Parent();
  if (painter && painter->BarChildShadows() && bar && bar->HandleAllocated()) {
    const TRect r = GetItemRect();
    // The menu is a window of its own, so both corners are converted from the bar's coordinates to
    // the screen's. This needs an existing window, hence the check for its handle.
    const TPoint tl = bar->ClientToScreen({r.Left, r.Top}), br = bar->ClientToScreen({r.Right, r.Bottom});
    menu->SetOwnerRect(TRect(tl.X, tl.Y, br.X, br.Y));
    menu->SetOwnerControl(bar);
  }
}

void TdxBarSubItemControl::GetSubMenuPosition(TPoint& APoint, int32_t& AOwnerWidth, int32_t& AOwnerHeight) {
  TCustomdxBarControl* bar = Parent();
  const TRect r = GetItemRect();
  // One of the two sizes stays zero and thereby tells the direction: a width means that the menu
  // opens beside the entry, a height that it opens below.
  AOwnerWidth = AOwnerHeight = 0;
  if (bar && bar->GetBarKind() == 2) {
    // The entries of the menu line up with this entry's top.
    const TRect nc = static_cast<TdxBarSubMenuControl*>(bar)->GetClientMargins();
    // For an entry at left 0, top 40, right 120 and a top margin of 3 the point is (120, 37). The
    // first line of the new menu then starts at 37 + 3 = 40, level with the entry.
    APoint = TPoint(r.Right, r.Top - nc.Top);
    AOwnerWidth = r.Width();
  } else if (bar && bar->IsVertical()) {
    APoint = TPoint(r.Right, r.Top);
    AOwnerWidth = r.Width();
  } else {
    APoint = TPoint(r.Left, r.Bottom);
    AOwnerHeight = r.Height();
  }
  if (bar && bar->HandleAllocated()) APoint = bar->ClientToScreen(APoint);
}

void TdxBarSubItemControl::DropDown(bool AByKey) {
  TCustomdxBarSubItem* item = SubItem();
  TCustomdxBarControl* bar = Parent();
  if (!item || !bar || IsDroppedDown()) return;
  TWeakLink self(this);
  TWeakLink itemLink(item);
  item->DoPopup();
  // The popup handler may free the control or the item, and so may the click below. Both are
  // checked after each call. The menu is prepared after the handlers, so it shows the links they
  // have set up.
  if (!self.Alive() || !itemLink.Alive()) return;
  item->Click();
  if (!self.Alive() || !itemLink.Alive()) return;
  PrepareSubMenu();
  if (!self.Alive()) return;
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(GetDropDownBarControl());
  if (!menu) return;
  TPoint p;
  int32_t ownerWidth = 0, ownerHeight = 0;
  GetSubMenuPosition(p, ownerWidth, ownerHeight);
  menu->OwnerWidth = ownerWidth;
  menu->OwnerHeight = ownerHeight;
  menu->SetLeft(p.X);
  menu->SetTop(p.Y);
  bar->SetChildBar(menu);
  if (bar->GetBarKind() != 2) Invalidate();
  menu->Animated = ShowAnimation;
  menu->KeyboardOpened = AByKey;
  // The wish for animation holds for one opening: the menu has taken it over, and it is reset
  // before the next.
  ShowAnimation = false;
  TWeakLink menuLink(menu);
  try {
    menu->ShowAnimated();
  } catch (...) {
    // If showing fails, the half-opened menu is closed, provided it still exists, and the error
    // goes on to the caller.
    if (menuLink.Alive()) menu->Close();
    throw;
  }
  if (!self.Alive()) return;
  TdxBarPainter* painter = GetPainter();
  if (painter && painter->ButtonArrowFlat()) Invalidate();
}

void TdxBarSubItemControl::CloseUp(bool ACloseBar) {
  TCustomdxBarSubItem* item = SubItem();
  // The inherited call can destroy the item. The link is taken beforehand so that OnCloseUp is
  // raised at the end only for an item that is still there.
  TWeakLink itemLink(item);
  if (ACloseBar)
    if (TCustomdxBarControl* menu = GetDropDownBarControl(); menu && menu->OpeningItemControl == this)
      menu->OpeningItemControl = nullptr;
  TdxBarButtonLikeControl::CloseUp(ACloseBar);
  if (ACloseBar && itemLink.Alive() && item) item->DoCloseUp();
}

// ---------------------------------------------------------------- TdxBarContainerItemControl

bool TdxBarContainerItemControl::IsSelected() {
  return !(Parent() && Parent()->IsCustomizing()) && TdxBarSubItemControl::IsSelected();
}

std::string TdxBarContainerItemControl::GetCaption() const {
  std::string caption = TdxBarSubItemControl::GetCaption();
  TCustomdxBarControl* bar = Parent();
  TdxBarItem* item = GetItem();
  TdxBarItemLinks* links = item ? item->GetItemLinks() : nullptr;
  // In a menu, the parentheses show that the first listed link begins a group: "Windows" becomes
  // "(Windows)". On a toolbar the caption is left as it is.
  if (bar && bar->GetBarKind() == 2 && links && links->Count() > 0 && links->GetItem(0)->GetBeginGroup())
    caption = "(" + caption + ")";
  return caption;
}

bool TdxBarContainerItemControl::OpensSubMenu() {
  TdxBarManager* manager = GetBarManager();
  return !(manager && manager->IsCustomizing());
}

TdxBarSubMenuControl* TdxBarContainerItemControl::CreateSubMenuWindow() {
  TdxBarManager* manager = GetBarManager();
  auto* item = dynamic_cast<TCustomdxBarContainerItem*>(GetItem());
  if (!item || !manager || manager->IsCustomizing()) return nullptr;
  TdxBarItemLinks* links = item->ItemLinks();
  if (links->BarControl) return dynamic_cast<TdxBarSubMenuControl*>(links->BarControl);
  auto* menu = new TContainerItemSubMenuControl(manager, item);
  menu->SetItemLinks(links);
  // The item learns of its window before the entries are listed. Listing runs OnGetData, which may
  // close the menu again, so the window is returned only if it survived.
  item->SubMenuOpened(menu);
  TWeakLink menuLink(menu);
  // Lists at the top of the item's own links. A TdxBarContainerItem merely runs its handler here,
  // as its links are in place already, while a TdxBarListItem inserts links to its generated
  // buttons.
  item->AddListedLinks(links, 0, ItemLink(), true);
  return menuLink.Alive() ? menu : nullptr;
}

// The manager's own lists, options, groups, popup-menu links and the
// item-class registry.
#include "ui/bars/manager/dxBarComponents.h"

#include <algorithm>

#include "platform/classes/filer.h"
#include "platform/classes/resstrings.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"

// ---------------------------------------------------------------- groups and popup menus

namespace {
// The list picker handed to MoveToManager and LeaveManager, which share their code between kinds
// of component.
TComponentList* GroupsOf(TdxBarManager* m) { return m->GroupList(); }
}  // namespace

// ---- component lists

TdxBarComponentList::~TdxBarComponentList() {
  // Cleared here and not left to the base: once this destructor has ended, virtual calls no longer
  // reach this class's HandleNotification, and the members would keep a freed list among their
  // listeners.
  BeginUpdate();
  Clear();
}

void TdxBarComponentList::HandleNotification(TComponent* AComponent, TListNotification Action) {
  // The cast is unchecked, so the list may hold nothing but TdxBarComponent objects.
  TObjectList* listeners = static_cast<TdxBarComponent*>(AComponent)->ChangeListeners();
  // A member marked as destroying by its owner still lives and keeps its
  // listeners: it must forget this list too, or it reaches the freed list
  // when its own turn comes. A member in its own destructor has already
  // taken the list out, so the removal finds nothing there.
  if (Action == lnAdded) listeners->Add(this);
  else listeners->Remove(this);
  TcxComponentList::HandleNotification(AComponent, Action);
}

// ---- groups

TdxBarGroup::TdxBarGroup(TComponent* AOwner)
    : TdxBarComponent(AOwner), members_(std::make_unique<TdxBarComponentList>()) {}

TdxBarGroup::~TdxBarGroup() {
  // The destroying state is set before the group leaves the manager's list, so code that reacts to
  // the removal can tell that the group is going away. Switch tests the same state.
  Destroying();
  LeaveManager(GroupsOf);
}

void TdxBarGroup::SetBarManager(TdxBarManager* Value) { MoveToManager(Value, GroupsOf); }

// Searches depth first through nested groups. The recursion ends because Add refuses every cycle.
// A group does not count as containing itself, which is why Add tests that case separately.
bool TdxBarGroup::Contains(const TdxBarGroup* AGroup) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TdxBarComponent* member = GetItem(i);
    if (member == AGroup) return true;
    if (auto* group = dynamic_cast<TdxBarGroup*>(member); group && group->Contains(AGroup)) return true;
  }
  return false;
}

// Null and a component already in the group are ignored. If A contains B, then B.Add(A) throws,
// because A already reaches B. Both tests come before the insertion, so a refused component leaves
// the members as they were.
void TdxBarGroup::Add(TdxBarComponent* AComponent) {
  if (!AComponent || IndexOf(AComponent) >= 0) return;
  if (AComponent == this)
    throw EdxException(GetResourceString(dxSBAR_RECURSIVEGROUPS));
  if (auto* group = dynamic_cast<TdxBarGroup*>(AComponent); group && group->Contains(this))
    throw EdxException(GetResourceString(dxSBAR_RECURSIVEGROUPS));
  members_->Add(AComponent);
}

// The position in the manager's group list, or -1 without a manager.
int32_t TdxBarGroup::GetIndex() const {
  return barManager_ ? barManager_->GroupList()->IndexOf(const_cast<TdxBarGroup*>(this)) : -1;
}

void TdxBarGroup::SetIndex(int32_t NewIndex) {
  if (!barManager_) return;
  const int32_t current = GetIndex();
  if (current >= 0 && NewIndex != current) barManager_->GroupList()->Move(current, NewIndex);
}

// Hands every member to ASwitch; the conditions decide just whether the bars are locked around the
// loop. The choice is made once and kept in locked, so the unlock matches the lock even if a
// member's change alters one of the conditions, and the scope exit unlocks when a member throws. A
// member that is itself a group runs its own Switch inside this one.
void TdxBarGroup::Switch(const std::function<void(TdxBarComponent*)>& ASwitch) {
  // An open quick-customization window lists the members: they must change
  // while it shows them, not after it closed.
  TdxBarDesignController* controller = DesignControllerInstance();
  const bool quickOpen = controller && controller->QuickControl();
  const bool locked = barManager_ && !quickOpen && !Loading() && !InState(csDestroying);
  if (locked) barManager_->BeginBarsUpdate();
  TScopeExit unlock([&] {
    if (locked) barManager_->EndBarsUpdate(true);
  });
  for (int32_t i = 0; i < GetCount(); ++i) ASwitch(GetItem(i));
}

// There is no test for an unchanged value: setting the same one again forces it on members that
// were switched individually in the meantime. Member names met while loading are resolved later,
// in Loaded, so a value read from the stream does not reach those members.
void TdxBarGroup::SetEnabled(bool Value) {
  enabled_ = Value;
  Switch([Value](TdxBarComponent* c) { c->SetEnabled(Value); });
}

void TdxBarGroup::SetVisible(TdxBarItemVisible Value) {
  visible_ = Value;
  Switch([Value](TdxBarComponent* c) { c->SetVisible(Value); });
}

void TdxBarGroup::SetName(const std::string& NewName) {
  TdxBarComponent::SetName(NewName);
  // Lists that hold this group hear of the new name, among them the member lists of groups that
  // contain it.
  NotifyChangeListeners(false);
}

TComponent* TdxBarGroup::GetParentComponent() { return barManager_; }

void TdxBarGroup::SetParentComponent(TComponent* Value) {
  TdxBarComponent::SetParentComponent(Value);
  // A parent that is not a bar manager, or null, leaves the current manager in place.
  if (auto* manager = dynamic_cast<TdxBarManager*>(Value)) SetBarManager(manager);
}

// Until Loaded has resolved them, the names read from the stream stand in for the members, so a
// comparison or a write during loading sees the full list and not an empty group.
std::vector<std::string> TdxBarGroup::MemberNames() const {
  if (loadedNames_) return *loadedNames_;
  std::vector<std::string> names;
  for (int32_t i = 0; i < GetCount(); ++i) names.push_back(GetItem(i)->Name());
  return names;
}

void TdxBarGroup::DefineProperties(TFiler* Filer) {
  TdxBarComponent::DefineProperties(Filer);
  // On an inherited form the list is written when it differs from the ancestor's. Order counts: A,
  // B against B, A is a difference.
  auto* ancestor = dynamic_cast<TdxBarGroup*>(Filer->Ancestor());
  Filer->DefineProperty(
      "Items", [this](TReader& r) { ReadItems(r); }, [this](TWriter& w) { WriteItems(w); },
      !ancestor || ancestor->MemberNames() != MemberNames());
}

// While loading the members may not exist yet: Loaded resolves the names.
void TdxBarGroup::ReadItems(TReader& Reader) {
  std::vector<std::string> names;
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) names.push_back(Reader.ReadString());
  Reader.ReadListEnd();
  if (Loading()) {
    loadedNames_ = std::make_unique<std::vector<std::string>>(std::move(names));
    return;
  }
  // Outside loading the members can be looked up at once, and the names read replace the present
  // members.
  members_->Clear();
  for (const std::string& name : names) AddByName(name);
}

void TdxBarGroup::WriteItems(TWriter& Writer) {
  Writer.WriteListBegin();
  for (const std::string& name : MemberNames()) Writer.WriteString(name);
  Writer.WriteListEnd();
}

// Names are looked up in the owner of the manager, so the manager has to be set before. A name
// that is unknown there, or belongs to something other than a TdxBarComponent, is skipped
// silently; a repeated name is dropped by Add.
void TdxBarGroup::AddByName(const std::string& AName) {
  TComponent* root = barManager_ ? barManager_->Owner() : nullptr;
  if (auto* member = root ? dynamic_cast<TdxBarComponent*>(root->FindComponent(AName)) : nullptr) Add(member);
}

void TdxBarGroup::Loaded() {
  TdxBarComponent::Loaded();
  // Taking the names out first makes MemberNames answer from the real members from here on, even
  // if adding one of them throws.
  const std::unique_ptr<std::vector<std::string>> names = std::move(loadedNames_);
  if (names)
    for (const std::string& name : *names) AddByName(name);
}

// ---------------------------------------------------------------- categories

TdxBarCategoryData* TdxBarManagerCategories::Data(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return static_cast<TdxBarCategoryData*>(Objects(Index));
}

// Creates the category's data at its first use. Index must name an existing category, since the
// record is stored as that string's object.
TdxBarCategoryData* TdxBarManagerCategories::NeedData(int32_t Index) {
  TdxBarCategoryData* data = Data(Index);
  if (!data) {
    data = new TdxBarCategoryData;
    PutObject(Index, data);
  }
  return data;
}

TdxBarManagerCategories::TdxBarManagerCategories(TdxBarManager* ABarManager)
    : TStringList(true), barManager_(ABarManager) {
  // While the manager loads, no default category is added, as it would stand beside those from the
  // stream. The change handler is set afterwards, so the default category does not mark the design
  // as modified.
  if (!barManager_->InLoading()) AddDefault();
  OnChange = [this](TObject*) { barManager_->NotifyDesignerModified(); };
}

void TdxBarManagerCategories::AddDefault() { Add(GetResourceString(dxSBAR_DEFAULTCATEGORYNAME)); }

void TdxBarManagerCategories::ItemsOf(int32_t ACategory, TList* AList) const {
  barManager_->GetItemsOfCategory(ACategory, AList);
}

// Moves the items of one category to another number without touching the strings. ATo may lie one
// past the last category, which InsertObject needs before its new string exists. The items are
// collected first, so renumbering does not disturb the search for them.
void TdxBarManagerCategories::SetCategoryOfItems(int32_t AFrom, int32_t ATo) {
  if (!IsValidCategory(AFrom) || ATo < 0) return;
  TList items;
  ItemsOf(AFrom, &items);
  for (void* item : items) static_cast<TdxBarItem*>(item)->WriteCategory(ATo);
}

// Deleting a category also frees its items, since the doomed list owns what it collects and dies
// at the end of its block. The later categories then move down in rising order, each into a number
// just emptied: deleting 1 of 4 turns 2 into 1, then 3 into 2. During a Move the string alone
// goes, because the items have been renumbered already. The list does not stay empty: a default
// category replaces the last one.
void TdxBarManagerCategories::Delete(int32_t Index) {
  if (moving_) {
    TStringList::Delete(Index);
  } else if (IsValidCategory(Index)) {
    {
      TObjectList doomed(true);
      ItemsOf(Index, &doomed);
    }
    for (int32_t j = Index + 1; j < Count(); ++j) SetCategoryOfItems(j, j - 1);
    TStringList::Delete(Index);
  }
  if (Count() == 0) AddDefault();
}

// Makes room from the top down; in rising order the items of Index would be carried along from
// step to step and merge with all later categories. Inserting at 1 among 3 turns 2 into 3, then 1
// into 2. An append has nothing to shift.
void TdxBarManagerCategories::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  if (!moving_ && IsValidCategory(Index))
    for (int32_t j = Count() - 1; j >= Index; --j) SetCategoryOfItems(j, j + 1);
  TStringList::InsertObject(Index, S, AObject);
}

void TdxBarManagerCategories::Exchange(int32_t Index1, int32_t Index2) {
  if (!IsValidCategory(Index1) || !IsValidCategory(Index2)) return;
  // Both lists are collected before any item changes. Otherwise the second search would also find
  // the items just moved from the first category and send them back.
  TList first, second;
  ItemsOf(Index1, &first);
  ItemsOf(Index2, &second);
  for (void* item : first) static_cast<TdxBarItem*>(item)->SetCategory(Index2);
  for (void* item : second) static_cast<TdxBarItem*>(item)->SetCategory(Index1);
  TStringList::Exchange(Index1, Index2);
}

// Renumbers the items first, then moves the string. Move(1, 3) parks the items of 1, turns 2 into
// 1 and 3 into 2, and gives the parked items 3. Without the parking, the items of 2 would mix with
// those of 1 and could not be told apart afterwards.
void TdxBarManagerCategories::Move(int32_t CurIndex, int32_t NewIndex) {
  if (!IsValidCategory(CurIndex) || !IsValidCategory(NewIndex) || CurIndex == NewIndex) return;
  // Parked out of the way while the others shift.
  constexpr int32_t kParked = -1000;
  TList moved;
  ItemsOf(CurIndex, &moved);
  for (void* item : moved) static_cast<TdxBarItem*>(item)->WriteCategory(kParked);
  if (CurIndex < NewIndex)
    for (int32_t j = CurIndex; j < NewIndex; ++j) SetCategoryOfItems(j + 1, j);
  else
    for (int32_t j = CurIndex; j > NewIndex; --j) SetCategoryOfItems(j - 1, j);
  for (void* item : moved) static_cast<TdxBarItem*>(item)->WriteCategory(NewIndex);
  // The inherited Move works by deleting and reinserting the string, and so comes back to Delete
  // and InsertObject. The flag keeps Delete from freeing the items and InsertObject from shifting
  // them a second time.
  moving_ = true;
  TScopeExit done([this] { moving_ = false; });
  TStringList::Move(CurIndex, NewIndex);
}

void TdxBarManagerCategories::DefineProperties(TFiler* Filer) {
  // The base goes first, so the category names precede both lists in the stream. The lists hold
  // bare values matched by position, and ReadPerCategory needs Count() to be right when it reads
  // them.
  TStringList::DefineProperties(Filer);
  Filer->DefineProperty(
      "ItemsVisibles",
      [this](TReader& r) {
        ReadPerCategory(
            r,
            [](TReader& reader) {
              const int32_t v = reader.ReadInteger();
              // The value is checked before it is cast to the enumeration, so a damaged stream
              // raises a read error and sets no category to an undefined state.
              if (v < ivNever || v > ivAlways) throw EReadError(LoadResString(SInvalidPropertyValue));
              return v;
            },
            [this](int32_t i, int32_t v) { barManager_->SetCategoryItemsVisible(i, TdxBarItemVisible(v)); });
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (int32_t i = 0; i < Count(); ++i) w.WriteInteger(barManager_->GetCategoryItemsVisible(i));
        w.WriteListEnd();
      },
      true);
  Filer->DefineProperty(
      "Visibles",
      [this](TReader& r) {
        ReadPerCategory(
            r, [](TReader& reader) { return int32_t(reader.ReadBoolean()); },
            [this](int32_t i, int32_t v) { barManager_->SetCategoryVisible(i, v != 0); });
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (int32_t i = 0; i < Count(); ++i) w.WriteBoolean(barManager_->GetCategoryVisible(i));
        w.WriteListEnd();
      },
      true);
}

// Reads the whole list before applying anything, so an error while reading changes no category. A
// list shorter than Count() leaves the remaining categories as they are. The update bracket joins
// the changes made through ASet and closes even when one throws.
void TdxBarManagerCategories::ReadPerCategory(TReader& Reader, const std::function<int32_t(TReader&)>& ARead,
                                              const std::function<void(int32_t, int32_t)>& ASet) {
  std::vector<int32_t> values;
  Reader.ReadListBegin();
  while (!Reader.EndOfList() && int32_t(values.size()) < Count()) values.push_back(ARead(Reader));
  Reader.ReadListEnd();
  BeginUpdate();
  TScopeExit end([this] { EndUpdate(); });
  for (size_t i = 0; i < values.size(); ++i) ASet(int32_t(i), values[i]);
}

// ---------------------------------------------------------------- image options

TdxBarImageOptions::TdxBarImageOptions(TdxBarManager* AOwner)
    : TdxBarPersistent(AOwner), freeNotificator_(std::make_unique<TcxFreeNotificator>(nullptr)) {
  for (size_t i = 0; i < links_.size(); ++i) {
    links_[i] = std::make_unique<TChangeLink>();
    // Slots, links and the first change kinds share one numbering: the link at index i reports a
    // change inside the list of slot i under the kind with value i.
    links_[i]->OnChange = [this, i](TObject*) { Notify(TdxBarImageOptionsChange(i)); };
  }
  freeNotificator_->OnComponentFreed = [this](TComponent* c) { ImageListFreed(c); };
}

// The list is being destroyed: it is neither asked to drop the change link
// nor watched any longer, only forgotten.
void TdxBarImageOptions::ImageListFreed(TComponent* AComponent) {
  // No early exit, because one image list may fill several slots, and each of them has to be
  // cleared and reported under its own kind.
  for (TdxBarImageOptionsChange i : {icDisabledLargeImages, icDisabledImages, icHotImages, icImages, icLargeImages})
    if (lists_[i] && lists_[i] == AComponent) {
      lists_[i] = nullptr;
      links_[i]->SetSender(nullptr);
      Notify(i);
    }
}

bool TdxBarImageOptions::IsLoading() const {
  return std::any_of(lists_.begin(), lists_.end(), [](TCustomImageList* l) { return l && l->Loading(); });
}

void TdxBarImageOptions::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarImageOptions*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // The setters report each value that differs, so one Assign can notify the manager several
  // times. SmoothGlyphs and StretchGlyphs are plain fields and are copied without a notice.
  SetDisabledImages(source->DisabledImages());
  SetDisabledLargeImages(source->DisabledLargeImages());
  SetHotImages(source->HotImages());
  SetImageListBkColor(source->ImageListBkColor());
  SetImages(source->Images());
  SetLargeImages(source->LargeImages());
  SetLargeIcons(source->LargeIcons());
  SetMakeDisabledImagesFaded(source->MakeDisabledImagesFaded());
  SmoothGlyphs = source->SmoothGlyphs;
  StretchGlyphs = source->StretchGlyphs;
  SetUseLargeImagesForLargeIcons(source->UseLargeImagesForLargeIcons());
  SetUseLeftBottomPixelAsTransparent(source->UseLeftBottomPixelAsTransparent());
}

bool TdxBarImageOptions::AnyListLoading() const {
  return std::any_of(lists_.begin(), lists_.end(), [](TCustomImageList* L) { return L && L->InState(csLoading); });
}

TdxBarImageOptions::~TdxBarImageOptions() {
  // The image lists are not owned and may outlive these options, so they must drop the change
  // links before the links are destroyed.
  for (size_t i = 0; i < lists_.size(); ++i)
    if (lists_[i]) lists_[i]->UnRegisterChanges(links_[i].get());
}

// The slot is emptied before the search, so that it does not itself count as still holding the old
// list. If a list serves two slots, clearing the first keeps it watched and clearing the second
// ends that. The manager is told last, when the slot already shows the new list.
void TdxBarImageOptions::SetList(TdxBarImageOptionsChange Which, TCustomImageList* Value) {
  TCustomImageList*& list = lists_[Which];
  if (list == Value) return;
  if (TCustomImageList* old = list) {
    old->UnRegisterChanges(links_[Which].get());
    list = nullptr;
    // One list may serve several slots; it stays watched while one holds it.
    if (std::find(lists_.begin(), lists_.end(), old) == lists_.end()) freeNotificator_->Unwatch(old);
  }
  list = Value;
  if (list) {
    list->RegisterChanges(links_[Which].get());
    freeNotificator_->Watch(list);
  }
  Notify(Which);
}

void TdxBarImageOptions::SetFlag(bool& Field, bool Value, TdxBarImageOptionsChange Which) {
  if (Field == Value) return;
  Field = Value;
  Notify(Which);
}

void TdxBarImageOptions::SetImageListBkColor(TColor Value) {
  if (imageListBkColor_ == Value) return;
  imageListBkColor_ = Value;
  Notify(icImageListBkColor);
}

void TdxBarImageOptions::Notify(TdxBarImageOptionsChange Which) {
  if (barManager_) barManager_->ImageOptionsChanged(Which);
}

int32_t TdxBarImageOptions::GlyphSize() const {
  if (!largeIcons_) return 16;
  if (UsesLargeImages()) return lists_[3]->Width();
  return 32;
}

// ---------------------------------------------------------------- persistent sub-objects

TPersistent* TdxBarPersistent::GetOwner() { return barManager_; }

TdxBarBackgrounds::TdxBarBackgrounds(TdxBarManager* AOwner)
    : TdxBarPersistent(AOwner), bar_(std::make_unique<TBitmap>()), subMenu_(std::make_unique<TBitmap>()) {
  // A change made directly in the bitmap also restyles the bars; settingBar_ mutes this path while
  // SetBar copies.
  bar_->OnChange = [this](TObject*) {
    if (!settingBar_) NotifyStyleChange();
  };
}

TdxBarBackgrounds::~TdxBarBackgrounds() = default;

// The copy's own change notice is held back: the setter restyles once.
void TdxBarBackgrounds::SetBar(TBitmap* Value) {
  const bool wasEmpty = bar_->Empty();
  {
    settingBar_ = true;
    TScopeExit done([this] { settingBar_ = false; });
    bar_->Assign(Value);
  }
  // Clearing a background that was already empty changes nothing visible and causes no restyle.
  if (Value || !wasEmpty) NotifyStyleChange();
}

void TdxBarBackgrounds::SetSubMenu(TBitmap* Value) { subMenu_->Assign(Value); }

void TdxBarBackgrounds::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TdxBarBackgrounds*>(Source)) {
    SetBar(source->Bar());
    SetSubMenu(source->SubMenu());
  } else {
    TdxBarPersistent::Assign(Source);
  }
}

void TdxBarBackgrounds::NotifyStyleChange() {
  if (barManager_) barManager_->StyleChanged();
}

// ---------------------------------------------------------------- popup-menu links

namespace {

// The framework's text for a failed checked cast.
DX_RESOURCESTRING(SInvalidCast, 0, "Invalid class typecast");

// The manager of the nearest window around AManager's owner window that has one.
TdxBarManager* ParentManagerOf(TdxBarManager* AManager) {
  TWinControl* owner = AManager->OwnerControl();
  // The handle is tested first because asking a VCL control for Handle() creates its window, which
  // a mere lookup must not do.
  return owner && owner->HandleAllocated() ? BarManagerForComponent(NearestVclParentOfChild(owner->Handle())) : nullptr;
}

// The component of the source's name in ARoot, as a T; null for no source or
// no such name, EInvalidCast for another class.
template <class T>
T* Counterpart(TComponent* ARoot, const TComponent* ASource) {
  if (!ARoot || !ASource || ASource->Name().empty()) return nullptr;
  TComponent* found = ARoot->FindComponent(ASource->Name());
  if (!found) return nullptr;
  auto* cast = dynamic_cast<T*>(found);
  if (!cast) throw EInvalidCast(LoadResString(SInvalidCast));
  return cast;
}

}  // namespace

TdxBarPopupMenuLink::TdxBarPopupMenuLink(TCollection* ACollection) : TCollectionItem(ACollection) {}

TdxBarPopupMenuLink::~TdxBarPopupMenuLink() { ReleaseControl(); }

// Null for a link outside a TdxBarPopupMenuLinks collection. SetControl then accepts no control.
TdxBarManager* TdxBarPopupMenuLink::GetBarManager() const {
  auto* links = dynamic_cast<TdxBarPopupMenuLinks*>(Collection());
  return links ? links->BarManager() : nullptr;
}

TWinControl* TdxBarPopupMenuLink::GetWindowedControl() const { return dynamic_cast<TWinControl*>(control_); }

void TdxBarPopupMenuLink::ReleaseControl() {
  if (!control_) return;
  control_->WindowProc = std::move(previousWndProc_);
  // A moved-from std::function has an unspecified value, so it is cleared explicitly.
  previousWndProc_ = nullptr;
  control_ = nullptr;
}

// Hooks the control's window procedure. A control outside the manager's owner window counts as
// null, so passing one also releases the current control. The old control gets its procedure back
// before the new one is hooked.
void TdxBarPopupMenuLink::SetControl(TControl* Value) {
  TdxBarManager* manager = GetBarManager();
  if (Value && (!manager || !IsControlWithin(manager->OwnerControl(), Value))) Value = nullptr;
  if (Value == control_) return;
  ReleaseControl();
  if (!Value) return;
  // The manager receives the free notification, since a collection item is no component and
  // cannot. It is also where SetPopupMenu registers the menu.
  Value->FreeNotification(manager);
  control_ = Value;
  previousWndProc_ = Value->WindowProc;
  // Once the link let go of the control (or died), its procedure only passes
  // messages on: a control that is being freed may still get some.
  Value->WindowProc = [this, control = Value, previous = previousWndProc_,
                       alive = std::weak_ptr<bool>(alive_)](TMessage& m) {
    if (!alive.expired() && control_ == control) {
      LinkWndProc(m);
      return;
    }
    // Copied to the stack because the call may replace the control's WindowProc, which would
    // destroy this closure and its captures while they are in use.
    const std::function<void(TMessage&)> previousCopy = previous;
    if (previousCopy)
      previousCopy(m);
    else
      control->WndProc(m);
  };
}

void TdxBarPopupMenuLink::SetPopupMenu(TdxBarPopupMenu* Value) {
  if (Value == popupMenu_) return;
  popupMenu_ = Value;
  if (Value)
    if (TdxBarManager* manager = GetBarManager()) Value->FreeNotification(manager);
}

// Compared by address: the component is already past its own destructor and
// no longer answers to its class.
void TdxBarPopupMenuLink::ComponentFreed(TComponent* AComponent) {
  // The window procedure is not put back here, unlike in ReleaseControl: the control is already
  // being torn down and must not be touched.
  if (control_ && static_cast<TComponent*>(control_) == AComponent) {
    control_ = nullptr;
    previousWndProc_ = nullptr;
  }
  if (popupMenu_ && static_cast<TComponent*>(popupMenu_) == AComponent) popupMenu_ = nullptr;
}

// The saved procedure is copied first: the link may die while it runs.
void TdxBarPopupMenuLink::PassOn(TMessage& Message) {
  TControl* control = control_;
  std::function<void(TMessage&)> previous = previousWndProc_;
  if (previous)
    previous(Message);
  else
    control->WndProc(Message);
}

// For a context-menu request the link's handler stands in for the control's
// OnContextPopup while the control handles it, and the control's own handler
// is put back afterwards, also when the control or the link died meanwhile.
void TdxBarPopupMenuLink::LinkWndProc(TMessage& Message) {
  if (Message.Msg != win::WM_CONTEXTMENU || inContextMenu_ || control_->InState(csDesigning)) {
    PassOn(Message);
    return;
  }
  TControl* control = control_;
  // Both tokens are local copies, so the scope exit can find out what is still alive without
  // reading the link or the control first.
  std::weak_ptr<bool> linkAlive = alive_;
  std::weak_ptr<bool> controlAlive = control->AliveToken();
  TContextPopupEvent saved = control->OnContextPopup;
  previousContextPopup_ = saved;
  control->OnContextPopup = [this](TObject* Sender, TPoint MousePos, bool& Handled) {
    ContextPopup(Sender, MousePos, Handled);
  };
  inContextMenu_ = true;
  TScopeExit restore([&] {
    if (!controlAlive.expired()) control->OnContextPopup = std::move(saved);
    if (!linkAlive.expired()) {
      inContextMenu_ = false;
      previousContextPopup_ = nullptr;
    }
  });
  PassOn(Message);
}

// The control's own handler runs first and can suppress the menu by setting Handled. It may also
// free the link, so the token is tested before any member is used again.
void TdxBarPopupMenuLink::ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled) {
  std::weak_ptr<bool> alive = alive_;
  if (TContextPopupEvent previous = previousContextPopup_) {
    previous(Sender, MousePos, Handled);
    if (alive.expired()) return;
  }
  if (Handled || !control_) return;
  TWinControl* windowed = GetWindowedControl();
  // Without processChildren_, a child that ControlAtPos finds at the position keeps the menu
  // closed and leaves the request unhandled. With it, or on a control without a window, the
  // position does not matter.
  if (processChildren_ || !windowed || !windowed->ControlAtPos(MousePos, true, false)) Handled = ShowPopup(MousePos);
}

bool TdxBarPopupMenuLink::ShowPopup(TPoint Pos) {
  // The position (-1, -1) marks a request from the keyboard. A click at (10, 20) reaches OnAction
  // as made by the mouse.
  const bool clickedByMouse = !(Pos.X == -1 && Pos.Y == -1);
  bool allowPopup = popupMenu_ != nullptr;
  int32_t x = Pos.X, y = Pos.Y;
  if (OnAction) {
    std::weak_ptr<bool> alive = alive_;
    OnAction(this, x, y, clickedByMouse, allowPopup);
    if (alive.expired()) return allowPopup;
  }
  // The handler may have cleared the control or the menu.
  if (allowPopup && popupMenu_ && control_) {
    const TPoint screen = control_->ClientToScreen({x, y});
    popupMenu_->Popup(screen.X, screen.Y);
  }
  // The answer is the permission, not whether a menu appeared. A handler that sets allowPopup
  // without a menu assigned still makes the request count as handled.
  return allowPopup;
}

// OnAction is asked as for a keyboard request, so a handler that refuses the menu also disables
// its shortcuts. It may free the link, which ends the search here with False, or change the menu,
// which is why popupMenu_ is tested again.
bool TdxBarPopupMenuLink::IsShortCut(TShortCut AShortCut) {
  bool result = popupMenu_ != nullptr;
  if (OnAction) {
    std::weak_ptr<bool> alive = alive_;
    int32_t x = -1, y = -1;
    OnAction(this, x, y, false, result);
    if (alive.expired()) return false;
  }
  if (result && popupMenu_) result = popupMenu_->ExecuteShortCut(AShortCut);
  return result;
}

void TdxBarPopupMenuLink::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarPopupMenuLink*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  TdxBarManager* manager = GetBarManager();
  TComponent* root = manager ? manager->Owner() : nullptr;
  // Control and menu are matched by name under this manager's owner, not copied as pointers. A
  // link to Memo1 copied to a manager on another form takes that form's own Memo1, or nothing
  // where the name is missing.
  SetControl(Counterpart<TWinControl>(root, source->Control()));
  SetPopupMenu(Counterpart<TdxBarPopupMenu>(root, source->PopupMenu()));
  processChildren_ = source->ProcessChildren();
}

TdxBarPopupMenuLinks::TdxBarPopupMenuLinks(TdxBarManager* ABarManager)
    : TCollection(CollectionItemClassOf<TdxBarPopupMenuLink>()), barManager_(ABarManager) {}

TPersistent* TdxBarPopupMenuLinks::GetOwner() { return barManager_; }

void TdxBarPopupMenuLinks::ComponentFreed(TComponent* AComponent) {
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->ComponentFreed(AComponent);
}

// Links set on AControl itself come before links on windows around it, whatever their order in the
// collection; the latter take part when ProcessChildren is on. If no link takes the shortcut, the
// search goes on with the manager of the next window outward, until there is none.
bool TdxBarPopupMenuLinks::ProcessShortCut(TWinControl* AControl, TShortCut AShortCut) {
  for (TdxBarPopupMenuLinks* links = this; links;) {
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarPopupMenuLink* link = links->GetItem(i);
      if (link->Control() && link->Control() == AControl && link->IsShortCut(AShortCut)) return true;
    }
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarPopupMenuLink* link = links->GetItem(i);
      TWinControl* windowed = link->GetWindowedControl();
      if (link->ProcessChildren() && windowed && windowed != AControl && IsControlWithin(windowed, AControl) &&
          link->IsShortCut(AShortCut))
        return true;
    }
    TdxBarManager* parent = links->barManager_ ? ParentManagerOf(links->barManager_) : nullptr;
    links = parent ? parent->PopupMenuLinks() : nullptr;
  }
  return false;
}

// ---------------------------------------------------------------- item-class registry

TdxBarItemList::~TdxBarItemList() {
  for (int32_t i = Count() - 1; i >= 0; --i) RemoveRegistration(i);
}

void TdxBarItemList::AddRegistration(TClass AItemClass, TClass AItemControlClass, bool AVisible) {
  // The record stays in the unique_ptr until Add has succeeded, so a failing Add does not leak it.
  // After that the list holds it as a raw pointer, and RemoveRegistration frees it.
  auto record = std::make_unique<TRegItemRecord>(AItemClass, AItemControlClass, AVisible);
  Add(record.get());
  record.release();
  RegisterClass(AItemClass);
}

void TdxBarItemList::RemoveRegistration(int32_t AIndex) {
  // Takes the record back before its entry goes, and keeps it until the return, because its class
  // is still compared and unregistered below.
  std::unique_ptr<TRegItemRecord> record(RecordAt(AIndex));
  Delete(AIndex);
  // A class registered twice stays known while a record still names it.
  for (int32_t i = 0; i < Count(); ++i)
    if (ItemClassAt(i) == record->ItemClass) return;
  UnRegisterClass(record->ItemClass);
}

int32_t TdxBarItemList::VisibleItemCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) n += RecordAt(i)->Visible ? 1 : 0;
  return n;
}

TClass TdxBarItemList::VisibleItemClass(int32_t AIndex) const {
  if (AIndex < 0) return nullptr;
  // AIndex counts down on visible records alone, since a hidden one ends the condition before the
  // decrement. With visible, hidden, visible and AIndex 1, the first record lowers it to 0 and the
  // third is the answer.
  for (int32_t i = 0; i < Count(); ++i)
    if (RecordAt(i)->Visible && AIndex-- == 0) return ItemClassAt(i);
  return nullptr;
}

// The class must match exactly; an ancestor's registration does not serve its descendants. Of two
// records for one class, the earlier one answers.
TClass TdxBarItemList::ItemControlClassOf(TClass AItemClass) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (ItemClassAt(i) == AItemClass) return RecordAt(i)->ItemControlClass;
  return nullptr;
}

namespace {
TdxUnitSingleton<TdxBarItemList>& RegistryHolder() {
  // Built at the first call, so classes registered during static initialisation do not depend on
  // the order in which source files are initialised.
  static TdxUnitSingleton<TdxBarItemList> holder;
  return holder;
}
}  // namespace

TdxBarItemList* ItemClassRegistry() { return RegistryHolder().Get(); }

void FreeItemClassRegistry() { RegistryHolder().Free(); }

void RegisterBarItemClass(TClass AItemClass, TClass AItemControlClass, bool AVisible) {
  // Without a registry the registration is dropped silently.
  if (TdxBarItemList* registry = ItemClassRegistry())
    registry->AddRegistration(AItemClass, AItemControlClass, AVisible);
}

// ---------------------------------------------------------------- published properties

void dxBarComponentsRegisterProperties() {
  // The last argument of a property is its default, and a value equal to it is normally left out
  // of the stream. A default that differs from the field's initial value would therefore lose
  // settings on reloading, so change the two together.
  PTypeInfo color = DefineIntegerType("TColor", otSLong, IdentToColor, ColorToIdent);

  using O = TdxBarImageOptions;
  Published<O>()
      .Bool("CacheGlyphs", &O::CacheGlyphs, &O::CacheGlyphs, true)
      .Obj("DisabledImages", &O::DisabledImages, &O::SetDisabledImages)
      .Obj("DisabledLargeImages", &O::DisabledLargeImages, &O::SetDisabledLargeImages)
      .Obj("HotImages", &O::HotImages, &O::SetHotImages)
      .Int("ImageListBkColor", &O::ImageListBkColor, &O::SetImageListBkColor, clFuchsia)
      .Type(color)
      .Obj("Images", &O::Images, &O::SetImages)
      .Obj("LargeImages", &O::LargeImages, &O::SetLargeImages)
      .Bool("LargeIcons", &O::LargeIcons, &O::SetLargeIcons, false)
      .Bool("MakeDisabledImagesFaded", &O::MakeDisabledImagesFaded, &O::SetMakeDisabledImagesFaded, false)
      .Bool("SmoothGlyphs", &O::SmoothGlyphs, &O::SmoothGlyphs, false)
      .Bool("StretchGlyphs", &O::StretchGlyphs, &O::StretchGlyphs, true)
      .Bool("UseLargeImagesForLargeIcons", &O::UseLargeImagesForLargeIcons, &O::SetUseLargeImagesForLargeIcons, false)
      .Bool("UseLeftBottomPixelAsTransparent", &O::UseLeftBottomPixelAsTransparent,
            &O::SetUseLeftBottomPixelAsTransparent, true);

  using B = TdxBarBackgrounds;
  Published<B>().Obj("Bar", &B::Bar, &B::SetBar).Obj("SubMenu", &B::SubMenu, &B::SetSubMenu);

  using L = TdxBarPopupMenuLink;
  Published<L>()
      .Obj("Control", &L::Control, &L::SetControl)
      .Obj("PopupMenu", &L::PopupMenu, &L::SetPopupMenu)
      .Bool("ProcessChildren", &L::ProcessChildren, &L::SetProcessChildren, true)
      .Event("OnAction", &L::OnAction, "TdxBarPopupMenuLinkActionEvent");

  using G = TdxBarGroup;
  Published<G>()
      .Bool("Enabled", &G::Enabled, &G::SetEnabled, true)
      .Enum("Visible", &G::Visible, &G::SetVisible, ivAlways);

  // Lets a form stream create groups by their class name.
  RegisterClass(TdxBarGroup::StaticClass());
}

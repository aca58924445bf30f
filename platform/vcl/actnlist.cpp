// Actions and action lists.
#include "platform/vcl/actnlist.h"

#include <algorithm>
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"

// ---------------------------------------------------------------- TBasicAction
TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
  // Clients forget the action; copy first, a client may unregister itself.
  std::vector<TBasicActionLink*> links = links_;
  // Emptied before the calls, so that a client unregistering itself from ActionFreed finds nothing
  // left to erase.
  links_.clear();
  for (TBasicActionLink* l : links) l->ActionFreed(this);
}

// A copy runs: the handler may free the action and its OnExecute with it.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  const TNotifyEvent handler = OnExecute;
  handler(this);
  return true;
}

// The result says whether a handler was there to run, not whether it changed anything.
bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

// Null and repeated links are ignored, so one change reaches a client once. The action keeps bare
// pointers, so a link must unregister before it is destroyed.
void TBasicAction::RegisterLink(TBasicActionLink* link) {
  if (link && std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TBasicAction::UnRegisterLink(TBasicActionLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// A client may unregister itself or another while being told. The loop therefore walks a copy and
// looks each link up in the live list before calling it; links added meanwhile wait for the next
// change.
void TBasicAction::Change() {
  std::vector<TBasicActionLink*> links = links_;
  for (TBasicActionLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->ActionChanged(this);
}

// ---------------------------------------------------------------- TContainedAction
TContainedAction::~TContainedAction() {
  if (actionList_) actionList_->RemoveAction(this);
}

// Null just detaches the action. The field actionList_ is not set here: AddAction and RemoveAction
// keep it in step with the list's own vector.
void TContainedAction::SetActionList(TCustomActionList* list) {
  if (actionList_ == list) return;
  if (actionList_) actionList_->RemoveAction(this);
  if (list) list->AddAction(this);
}

int32_t TContainedAction::Index() const { return actionList_ ? actionList_->IndexOfAction(this) : -1; }

TComponent* TContainedAction::GetParentComponent() { return actionList_; }

// Null or a component of another kind is ignored, and the action stays in the list it has.
void TContainedAction::SetParentComponent(TComponent* value) {
  if (auto* list = dynamic_cast<TCustomActionList*>(value)) SetActionList(list);
}

// The list's handlers come first, then OnExecute, then the controls of the
// active or main form; a handled call stops there.
bool TContainedAction::Execute() {
  if (actionList_ && actionList_->ExecuteAction(this)) return true;
  // An assigned OnExecute counts as handling the call, whatever it does, so the application is
  // asked when there is none.
  if (TBasicAction::Execute()) return true;
  return Application && Application->DispatchAction(this);
}

// The same order as Execute, but without the application as a last resort.
bool TContainedAction::Update() {
  if (actionList_ && actionList_->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

// ---------------------------------------------------------------- TCustomAction
TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

// An equal value returns early here and in the setters below, so clients hear of real changes
// alone, and a client that writes the same value back does not start an endless round of
// notifications.
void TCustomAction::SetCaption(const std::string& v) {
  if (caption_ == v) return;
  caption_ = v;
  Change();
}
void TCustomAction::SetHint(const std::string& v) {
  if (hint_ == v) return;
  hint_ = v;
  Change();
}
void TCustomAction::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Change();
}
void TCustomAction::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  Change();
}
void TCustomAction::SetShortCut(TShortCut v) {
  if (shortCut_ == v) return;
  shortCut_ = v;
  Change();
}
void TCustomAction::SetImageIndex(int32_t v) {
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  Change();
}

// Checking an action unchecks the others of its group in the same list; group 0 means no group.
// With A checked and B set in group 3, A is cleared and tells its clients first, then B tells its
// own. The inner call passes false, which skips this loop, so the recursion goes one level deep.
void TCustomAction::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (v && groupIndex_ > 0 && ActionList()) {
    for (int32_t i = 0; i < ActionList()->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
    }
  }
  Change();
}

// The hint shows unless a handler says no; the handler may also rewrite HintStr in place.
bool TCustomAction::DoHint(std::string& HintStr) {
  bool canShow = true;
  if (OnHint) OnHint(HintStr, canShow);
  return canShow;
}

bool TCustomAction::Execute() {
  if (!enabled_) return false;
  // Toggled before the handlers run, so they see the new state. A checked action in a group stays
  // checked when executed again, as a radio button does; without a group it flips each time.
  if (autoCheck_ && !(checked_ && groupIndex_ > 0)) SetChecked(!checked_);
  return TContainedAction::Execute();
}

// ---------------------------------------------------------------- TCustomActionList
TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}

// RemoveAction erases from actions_, hence the copy. The actions are detached here, not deleted.
TCustomActionList::~TCustomActionList() {
  std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* a : actions) RemoveAction(a);
  SetImages(nullptr);
}

// Valid indexes run from 0 to ActionCount() - 1; others go to ListIndexError.
TContainedAction* TCustomActionList::Actions(int32_t index) const {
  if (index < 0 || index >= ActionCount()) ListIndexError(index);
  return actions_[size_t(index)];
}

// An action belongs to one list at a time, so it leaves its old one first, and that list's
// OnChange comes before this one's. Adding it again to the same list does nothing and keeps its
// position.
void TCustomActionList::AddAction(TContainedAction* action) {
  if (!action || action->ActionList() == this) return;
  if (action->ActionList()) action->ActionList()->RemoveAction(action);
  actions_.push_back(action);
  action->actionList_ = this;
  // Asks the action to report its destruction, which arrives in Notification.
  action->FreeNotification(this);
  if (OnChange) OnChange(this);
}

// An action not in the list is ignored, so the action's destructor and Notification may both ask
// for the same removal. Both sides are unlinked before OnChange, whose handler sees the list
// without the action; a list being destroyed does not call it.
void TCustomActionList::RemoveAction(TContainedAction* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  if (it == actions_.end()) return;
  actions_.erase(it);
  action->actionList_ = nullptr;
  action->RemoveFreeNotification(this);
  if (OnChange && !InState(csDestroying)) OnChange(this);
}

int32_t TCustomActionList::IndexOfAction(const TContainedAction* action) const {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  return it == actions_.end() ? -1 : int32_t(it - actions_.begin());
}

void TCustomActionList::SetImages(TCustomImageList* v) {
  SetComponentReference(images_, v);
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation operation) {
  TComponent::Notification(AComponent, operation);
  if (operation != opRemove) return;
  // Images may be freed before the list, which must not keep a pointer to them.
  if (AComponent == images_) images_ = nullptr;
  if (auto* a = dynamic_cast<TContainedAction*>(AComponent)) RemoveAction(a);
}

// Handled starts as false, so without a handler, or with one that leaves it alone, the action goes
// on to its own OnExecute.
bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  if (OnExecute) OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(action, handled);
  return handled;
}

// An action's state is brought up to date before its shortcut is honoured.
bool TCustomActionList::IsShortCut(TWMKey& message) {
  const TShortCut sc = ShortCut(message.CharCode, KeyDataToShiftState(message.KeyData));
  // Without this, a key that maps to no shortcut would match the actions that have none.
  if (sc == scNone) return false;
  std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* a : actions) {
    auto* ca = dynamic_cast<TCustomAction*>(a);
    if (!ca || ca->ShortCut() != sc) continue;
    auto alive = std::find(actions_.begin(), actions_.end(), a) != actions_.end();
    if (!alive) continue;
    ca->Update();
    // A disabled or hidden action does not use up the key: the search goes on to the next one with
    // the same shortcut. Once an action is executed the key counts as used, whatever Execute
    // returns.
    if (ca->Enabled() && ca->Visible()) {
      ca->Execute();
      return true;
    }
  }
  return false;
}

// An OnUpdate handler may remove or free other actions, so each is looked up in the live list
// before it is touched.
void TCustomActionList::UpdateActions() {
  std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* a : actions)
    if (std::find(actions_.begin(), actions_.end(), a) != actions_.end()) a->Update();
}

// Actions in the list that belong to another owner are left out. The loop walks actions_ itself,
// so proc must not add or remove actions.
void TCustomActionList::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TContainedAction* a : actions_)
    if (a->Owner() == root) proc(a);
}

void TCustomActionList::SetChildOrder(TComponent* child, int32_t order) {
  auto* a = dynamic_cast<TContainedAction*>(child);
  auto it = std::find(actions_.begin(), actions_.end(), a);
  if (it == actions_.end()) return;
  actions_.erase(it);
  // Clamped after the erase, when the list is one shorter. Moving A to 2 in A, B, C leaves B, C,
  // and inserting at 2 gives B, C, A; an order of 9 ends there too. OnChange is not called.
  order = std::clamp(order, 0, int32_t(actions_.size()));
  actions_.insert(actions_.begin() + order, a);
}

// May be called repeatedly and from several threads; the registration runs once. The shortcut type
// is defined first because the ShortCut property below refers to it.
void RegisterActionClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    PTypeInfo shortCut = DefineIntegerType("TShortCut", otUWord);
    Published<TBasicAction>()
        .Event("OnExecute", &TBasicAction::OnExecute)
        .Event("OnUpdate", &TBasicAction::OnUpdate);
    Published<TContainedAction>().Str("Category", &TContainedAction::Category, &TContainedAction::SetCategory);
    Published<TCustomAction>()
        .Bool("AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck, false)
        .Str("Caption", &TCustomAction::Caption, &TCustomAction::SetCaption)
        .Bool("Checked", &TCustomAction::Checked, &TCustomAction::SetChecked, false)
        .Bool("Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled, true)
        .Int("GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex, 0)
        .Int("HelpContext", &TCustomAction::HelpContext, &TCustomAction::SetHelpContext, 0)
        .Str("Hint", &TCustomAction::Hint, &TCustomAction::SetHint)
        .Int("ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex, -1)
        .Int("ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut, 0)
        .Type(shortCut)
        .Bool("Visible", &TCustomAction::Visible, &TCustomAction::SetVisible, true);
    Published<TCustomActionList>()
        .Obj("Images", &TCustomActionList::Images, &TCustomActionList::SetImages)
        .Event("OnExecute", &TCustomActionList::OnExecute, "TActionEvent")
        .Event("OnUpdate", &TCustomActionList::OnUpdate, "TActionEvent")
        .Event("OnChange", &TCustomActionList::OnChange);
    RegisterClass(TAction::StaticClass());
    RegisterClass(TActionList::StaticClass());
  });
}

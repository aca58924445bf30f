// The toolbar item and its action link.
#include "ui/bars/manager/dxBarItems.h"

#include <algorithm>

#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarCustomizationPainters.h"
#include "ui/bars/manager/dxBarItemStylesData.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarScreenTip.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxDrawImage.h"
#include "ui/lookandfeel/cxStyles.h"

namespace {

// Not owned: the setter just stores the pointer, and the code below tests it for null before each
// use.
IdxBarItemDesigner* gDesigner = nullptr;

TComponentList* ItemsOf(TdxBarManager* m) { return m->ItemList(); }

TdxBarManager* ManagerForOwner(TComponent* AOwner) {
  if (auto* m = dynamic_cast<TdxBarManager*>(AOwner)) return m;
  TdxBarManagerList* list = dxBarManagerList();
  if (TdxBarManager* m = list->FindManagerOfOwner(AOwner)) return m;
  // With no manager registered the result is null, so an item can live without one; that is why
  // barManager_ is tested before use throughout.
  return list->Count() > 0 ? list->Items(0) : nullptr;
}

}  // namespace

IdxBarItemDesigner* dxBarItemDesigner() { return gDesigner; }
void SetdxBarItemDesigner(IdxBarItemDesigner* ADesigner) { gDesigner = ADesigner; }

bool SameEventCode(const TNotifyEvent& A, const TNotifyEvent& B) {
  // Two empty events count as equal, while an empty one never matches a filled one.
  if (!A || !B) return !A && !B;
  // Equal target types are settled here, so the same target<> lookup on B below cannot return null
  // once it has succeeded on A.
  if (A.target_type() != B.target_type()) return false;
  using TBinding = typinfo_detail::TMethodBinding<void(TObject*)>;
  if (const auto* a = A.target<TBinding>()) {
    const auto* b = B.target<TBinding>();
    // Compares the method name without regard to case, and the class of the bound object rather
    // than the object itself. "SaveClick" bound to two instances of one form class is the same
    // code; the same name on two different classes is not. A binding without an object never
    // matches.
    return SameText(a->Name, b->Name) && a->Data && b->Data && a->Data->ClassType() == b->Data->ClassType();
  }
  using TFunction = void (*)(TObject*);
  if (const auto* a = A.target<TFunction>()) return *a == *B.target<TFunction>();
  // One lambda or functor type is one piece of code.
  return true;
}

// ---------------------------------------------------------------- action link

TdxBarItemActionLink::~TdxBarItemActionLink() { SetAction(nullptr); }

void TdxBarItemActionLink::SetAction(TBasicAction* Value) {
  // Setting the same action again returns early, so the link never registers twice with one
  // action. The old action is left before the field is overwritten, as the pointer is needed to
  // unregister.
  if (action_ == Value) return;
  if (action_) action_->UnRegisterLink(this);
  action_ = Value;
  if (action_) action_->RegisterLink(this);
}

TCustomAction* TdxBarItemActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(action_); }

bool TdxBarItemActionLink::Execute(TComponent* AComponent) {
  TBasicAction* action = action_;
  if (!action) return false;
  // The action may free the item (and this link) or itself.
  TcxObjectLink* item = AddObjectLink(client_);
  action->SetActionComponent(AComponent);
  // Runs after Execute returns or throws. The item is tested first because action_ belongs to this
  // link, which dies with the item. Then action_ must still be the action that ran: if it was
  // freed, ActionFreed has cleared the field, and if it was replaced, the field holds another one,
  // so the local pointer is not used.
  TScopeExit done([&] {
    if (item->Target && action_ == action) action->SetActionComponent(nullptr);
    RemoveObjectLink(item);
  });
  return action->Execute();
}

bool TdxBarItemActionLink::IsCaptionLinked() const {
  TCustomAction* a = CustomAction();
  return a && client_->Caption() == a->Caption();
}

bool TdxBarItemActionLink::IsCheckedLinked() const {
  TCustomAction* a = CustomAction();
  auto* button = dynamic_cast<TdxBarButton*>(client_);
  return a && button && button->Down() == a->Checked();
}

bool TdxBarItemActionLink::IsEnabledLinked() const {
  TCustomAction* a = CustomAction();
  return a && client_->GetEnabled() == a->Enabled();
}

bool TdxBarItemActionLink::IsHelpContextLinked() const {
  TCustomAction* a = CustomAction();
  return a && client_->HelpContext() == a->HelpContext();
}

bool TdxBarItemActionLink::IsHintLinked() const {
  TCustomAction* a = CustomAction();
  // A hint taken from the caption also counts as linked, even when it differs from the action's
  // hint. With caption "&Open..." the hint "Open|Opens a file" passes whatever the action holds.
  return a && (client_->Hint() == a->Hint() || client_->IsHintFromCaption());
}

bool TdxBarItemActionLink::IsImageIndexLinked() const {
  TCustomAction* a = CustomAction();
  return a && client_->GetActionImageIndex() == a->ImageIndex();
}

bool TdxBarItemActionLink::IsShortCutLinked() const {
  TCustomAction* a = CustomAction();
  return a && client_->ShortCut() == a->ShortCut();
}

bool TdxBarItemActionLink::IsVisibleLinked() const {
  TCustomAction* a = CustomAction();
  if (!a) return false;
  // While the manager loads, SetVisible fills only loadedVisible_, so the comparison has to use
  // that value. An item set to ivInCustomizing is never linked, as an action's flag maps only to
  // ivAlways or ivNever.
  const TdxBarItemVisible visible =
      client_->BarManager() && client_->BarManager()->InLoading() ? client_->LoadedVisible() : client_->Visible();
  return visible == (a->Visible() ? ivAlways : ivNever);
}

bool TdxBarItemActionLink::IsOnExecuteLinked() const {
  return action_ && client_->OnClick && SameEventCode(client_->OnClick, action_->OnExecute);
}

void TdxBarItemActionLink::ActionChanged(TBasicAction* AAction) {
  if (OnChange) OnChange(AAction);
}

void TdxBarItemActionLink::ActionFreed(TBasicAction* AAction) {
  // Only the pointer is dropped, with no unregistering. The link object stays with the item, whose
  // Action() then returns null.
  if (action_ == AAction) action_ = nullptr;
}

// ---------------------------------------------------------------- construction

void TdxBarItem::DrawCustomizationEntry(TCanvas* ACanvas, const TRect& ARect, bool ASelected) {
  CustomizationPainterClassFor(BarManager())
      ->PaintButtonCommand(ACanvas, ARect, ASelected, StripAccelerators(Caption()), this);
}

void TdxBarItem::DrawCustomizationBackground(TCanvas* ACanvas, const TRect& ARect) {
  ACanvas->Brush()->SetColor(clWindow);
  ACanvas->FillRect(ARect);
}

void TdxBarItem::DrawCustomizationEditText(TCanvas* ACanvas, const TRect& ARect) {
  DrawCustomizationBackground(ACanvas, ARect);
}

TdxBarItem::TdxBarItem(TComponent* AOwner)
    : TdxBarComponent(AOwner), glyph_(std::make_unique<TBitmap>()), largeGlyph_(std::make_unique<TBitmap>()) {
  // The manager is set before the bitmap handlers below are attached. Those handlers capture this,
  // and the item owns both bitmaps.
  SetBarManager(ManagerForOwner(AOwner));
  glyph_->OnChange = [this](TObject*) { GlyphChanged(); };
  largeGlyph_->OnChange = [this](TObject*) { LargeGlyphChanged(); };
}

TdxBarItem::~TdxBarItem() {
  // The handler runs first, while the links, the action and the manager are still in place.
  // Destroying then sets the state that StylesChanged tests before it touches the controls.
  CallNotifyEvent(this, OnDestroy);
  Destroying();
  TdxBarManager* m = barManager_;
  if (m && !m->InDestruction()) m->ForgetDraggedObject(this);
  // Looks for at least one link on a toolbar window (kind 0) whose manager is not already inside a
  // bars update. Only then is the deletion below wrapped in an update of its own, so the removal
  // of several links forms one batch.
  bool onToolbarWindow = false;
  for (TdxBarItemLink* link : links_)
    if (TdxBarItemLinks* owner = link->GetOwnerLinks())
      if (TCustomdxBarControl* window = owner->BarControl; window && window->GetBarKind() == 0) {
        TdxBarManager* wm = window->GetBarManager();
        onToolbarWindow = onToolbarWindow || (wm && !wm->IsBarsUpdateLocked());
      }
  if (m && !m->InDestruction() && onToolbarWindow) {
    m->BeginBarsUpdate();
    TScopeExit unlock([m] { m->EndBarsUpdate(); });
    DeleteAllLinks();
  } else {
    DeleteAllLinks();
  }
  SetAction(nullptr);
  // A hint waiting to show must not reach a freed item.
  if (barManager_) barManager_->ForgetHintObject(this);
  // Leaving comes last because the steps above still reach the manager through barManager_.
  LeaveManager(ItemsOf);
}

void TdxBarItem::SetBarManager(TdxBarManager* Value) { MoveToManager(Value, ItemsOf); }

// The manager's Loaded applies the values read from the form; until its
// manager has finished loading (or, before it is known, the item itself) the
// item only keeps them.
bool TdxBarItem::IsLoading() const { return barManager_ ? barManager_->InLoading() : Loading(); }

// ---------------------------------------------------------------- framework overrides

void TdxBarItem::Loaded() {
  TdxBarComponent::Loaded();
  // The action fills only properties that still have their defaults, so values read from the form
  // win. OnCreate follows, and its handler sees the completed item.
  if (TBasicAction* a = Action()) ActionChange(a, true);
  CallNotifyEvent(this, OnCreate);
}

void TdxBarItem::Notification(TComponent* AComponent, TOperation Operation) {
  TdxBarComponent::Notification(AComponent, Operation);
  // The null test matters: without it, a null component would compare equal to an empty Action()
  // or screenTip_.
  if (Operation != opRemove || !AComponent) return;
  if (AComponent == Action()) SetAction(nullptr);
  if (AComponent == screenTip_) SetScreenTip(nullptr);
}

void TdxBarItem::ReadState(TReader* Reader) {
  TdxBarComponent::ReadState(Reader);
  // A manager as the reader's parent replaces the one chosen in the constructor. BarManagerChanged
  // is called after the move, so an override sees the new manager.
  if (auto* m = dynamic_cast<TdxBarManager*>(Reader->Parent())) {
    SetBarManager(m);
    BarManagerChanged();
  }
}

void TdxBarItem::SetName(const std::string& NewName) {
  TdxBarComponent::SetName(NewName);
  // Clearing the name at design time gives no notice; other renames tell the change listeners.
  if (!(Designing() && NewName.empty())) NotifyChangeListeners(false);
}

TComponent* TdxBarItem::GetParentComponent() { return HasParent() ? barManager_ : nullptr; }

void TdxBarItem::SetParentComponent(TComponent* Value) {
  if (auto* m = dynamic_cast<TdxBarManager*>(Value)) SetBarManager(m);
}

void TdxBarItem::AssignTo(TPersistent* Dest) {
  auto* a = dynamic_cast<TCustomAction*>(Dest);
  if (!a) {
    TdxBarComponent::AssignTo(Dest);
    return;
  }
  a->SetCaption(Caption());
  if (auto* button = dynamic_cast<TdxBarButton*>(this)) a->SetChecked(button->Down());
  a->SetEnabled(GetEnabled());
  a->SetHelpContext(helpContext_);
  a->SetHint(hint_);
  a->SetImageIndex(imageIndex_);
  a->SetShortCut(shortCut_);
  // ivInCustomizing has no counterpart in the action's yes-or-no flag, so the action's visibility
  // is then left as it was.
  if (Visible() == ivNever) a->SetVisible(false);
  else if (Visible() == ivAlways) a->SetVisible(true);
  a->OnExecute = OnClick;
}

void TdxBarItem::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TdxBarItem*>(Source);
  if (!s) {
    TdxBarComponent::Assign(Source);
    return;
  }
  // The action goes first because attaching it copies its values into this item; the setters below
  // then put the source's own values on top. SetHint likewise has to follow SetCaption, which may
  // rewrite the hint. The screen tip, the style and Data end up shared with the source, while the
  // glyphs are copied through the bitmaps' Assign.
  SetAction(s->Action());
  SetAlign(s->Align());
  SetCaption(s->Caption());
  SetCategory(s->Category());
  SetDescription(s->Description());
  SetEnabled(s->Enabled());
  SetHelpContext(s->HelpContext());
  SetHint(s->Hint());
  SetKeyTip(s->KeyTip());
  SetMergeKind(s->MergeKind());
  SetMergeOrder(s->MergeOrder());
  SetStyle(s->Style());
  SetScreenTip(s->ScreenTip());
  SetVisible(s->Visible());
  Data = s->Data;
  SetGlyph(s->Glyph());
  SetImageIndex(s->ImageIndex());
  SetLargeGlyph(s->LargeGlyph());
  SetLargeImageIndex(s->LargeImageIndex());
  SetShortCut(s->ShortCut());
  OnClick = s->OnClick;
}

// ---------------------------------------------------------------- properties

void TdxBarItem::SetAction(TBasicAction* Value) {
  if (Action() == Value) return;
  // Detaching clears the action's component only when it is this item, so another item's entry
  // survives. Resetting the link then unregisters it through its destructor.
  if (!Value) {
    if (TBasicAction* old = Action()) {
      if (old->ActionComponent() == this) old->SetActionComponent(nullptr);
      old->RemoveFreeNotification(this);
    }
    actionLink_.reset();
    return;
  }
  // An action that is itself still loading may only fill defaults, and designer notifications are
  // locked meanwhile if there is a manager. An action that has finished loading overwrites the
  // item's values.
  const bool loading = Value->Loading();
  TdxBarManager* m = barManager_;
  const bool lock = loading && m;
  if (lock) m->LockDesignerNotifications(true);
  TScopeExit unlock([&] {
    if (lock) m->LockDesignerNotifications(false);
  });
  if (!actionLink_) actionLink_ = std::make_unique<TdxBarItemActionLink>(this);
  if (TBasicAction* old = actionLink_->Action()) old->RemoveFreeNotification(this);
  actionLink_->SetAction(Value);
  actionLink_->OnChange = [this](TObject* Sender) {
    // Ignores a notice from an action that is not the current one. Later changes arrive with the
    // default check off, so they replace the item's values even where those were set by hand.
    if (Sender == Action()) ActionChange(Sender, false);
  };
  ActionChange(Value, loading);
  Value->FreeNotification(this);
}

void TdxBarItem::ActionChange(TObject* Sender, bool ACheckDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  if (!ACheckDefaults || Caption().empty()) {
    // The flag stops SetCaption from deriving a hint from the new caption, since the action's own
    // hint is handled further down. It is cleared at the end of this block, also when SetCaption
    // throws.
    checkDefaults_ = true;
    TScopeExit done([this] { checkDefaults_ = false; });
    SetCaption(a->Caption());
  }
  if (auto* button = dynamic_cast<TdxBarButton*>(this))
    if (!ACheckDefaults || !button->Down()) button->SetDown(a->Checked());
  if (!ACheckDefaults || GetEnabled()) SetEnabled(a->Enabled());
  if (!ACheckDefaults || helpContext_ == 0) SetHelpContext(a->HelpContext());
  if (!ACheckDefaults || hint_.empty()) SetHint(a->Hint());
  // The image goes through the virtual getter and setter, so a descendant can direct it to another
  // index; -1 is the default that may be filled.
  if (!ACheckDefaults || GetActionImageIndex() == -1) SetActionImageIndex(a->ImageIndex());
  if (!ACheckDefaults || shortCut_ == scNone) SetShortCut(a->ShortCut());
  if (!ACheckDefaults || Visible() == ivAlways) SetVisible(a->Visible() ? ivAlways : ivNever);
  // Once copied, OnClick and the action's OnExecute are the same code, which DoClick recognises in
  // order to run the action instead of the bare handler.
  if (!ACheckDefaults || !OnClick) OnClick = a->OnExecute;
}

void TdxBarItem::SetAlign(TdxBarItemAlign Value) {
  if (align_ == Value) return;
  align_ = Value;
  UpdateBars();
}

namespace {

// Points AField at AValue and watches that one for destruction instead; false when nothing changed.
template <class T>
bool ReplaceWatchedReference(TComponent* AWatcher, T*& AField, T* AValue) {
  if (AField == AValue) return false;
  if (AField) AField->RemoveFreeNotification(AWatcher);
  AField = AValue;
  if (AField) AField->FreeNotification(AWatcher);
  return true;
}

}  // namespace

void TdxBarItem::SetScreenTip(TdxBarScreenTip* Value) { ReplaceWatchedReference(this, screenTip_, Value); }

TdxBarItemStylesData* TdxBarItem::StylesData() const {
  if (!stylesData_) {
    auto* self = const_cast<TdxBarItem*>(this);
    stylesData_ = std::make_unique<TdxBarItemStylesData>(self, GetStyleCount());
    stylesData_->OnChanged = [self](TdxBarItemStyleChangeKind AKind) { self->StylesChanged(AKind); };
  }
  return stylesData_.get();
}

// Reads the slots without creating them, so an item that never had a style set answers null.
// SetStyle goes through StylesData and creates them on demand.
TcxStyle* TdxBarItem::Style() const { return stylesData_ ? stylesData_->GetStyle(0) : nullptr; }

void TdxBarItem::SetStyle(TcxStyle* Value) { StylesData()->SetStyle(0, Value); }

TcxStyleViewParams TdxBarItem::GetStyleViewParams(int32_t AIndex) const {
  TcxStyleViewParams params;
  if (stylesData_) TcxStyle::ApplyTo(stylesData_->GetStyle(AIndex), params);
  return params;
}

void TdxBarItem::StylesChanged(uint8_t AKind) {
  if (InState(csDestroying)) return;
  if (AKind == sckStructure) {
    TdxBarManager* m = barManager_;
    // During a bars update the controls are not recreated one by one, but UpdateBars still runs.
    // The loop walks a copy of the list, so changes to links_ cannot invalidate it.
    if (!(m && m->IsBarsUpdateLocked()))
      for (TdxBarItemLink* link : std::vector<TdxBarItemLink*>(links_))
        if (link->Control()) link->RecreateControl();
    UpdateBars();
  } else {
    // A colour change lives in each control's background brush.
    ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) {
      c->CalcStyleWithFont();
      c->Invalidate();
    });
    RefreshControls();
  }
}

void TdxBarItem::SetCaption(const std::string& Value) {
  if (caption_ == Value) return;
  // Must be worked out before caption_ changes, because IsHintFromCaption compares the hint with
  // the old caption. A hint that was written separately is left alone.
  const bool hintFollows = !checkDefaults_ && CaptionSetsHint() && (hint_.empty() || IsHintFromCaption());
  caption_ = Value;
  if (IsLoading()) return;
  if (hintFollows) {
    const std::string shortHint = GetCleanCaption();
    const size_t bar = hint_.find('|');
    // Only the part before the bar is replaced. Going from "&Open..." to "&Load..." with hint
    // "Open|Opens a file", the bar is at 4 and the result is "Load|Opens a file"; a plain "Open"
    // becomes "Load".
    hint_ = bar == std::string::npos ? shortHint : shortHint + hint_.substr(bar);
  }
  CaptionChanged();
}

bool TdxBarItem::IsCaptionStored() const { return !(actionLink_ && actionLink_->IsCaptionLinked()); }

void TdxBarItem::SetCategory(int32_t Value) {
  // While loading the number is stored unchecked and the item is not moved.
  if (IsLoading()) {
    category_ = Value;
    return;
  }
  TdxBarManager* m = barManager_;
  if (!m || !m->Categories()->IsValidCategory(Value) || Value == category_) return;
  TList items;
  // This item still carries its old category, so it cannot be the last item found here. category_
  // must therefore change only after the move.
  if (m->GetItemsOfCategory(Value, &items) > 0) {
    auto* last = static_cast<TdxBarItem*>(items.Last());
    const int32_t lastIndex = m->ItemList()->IndexOf(last);
    const int32_t index = m->ItemList()->IndexOf(this);
    // Taking the item out shifts later entries down by one. With the last item at 2 and this one
    // at 5, the target is 3. With the last at 5 and this one at 2, the last slides to 4, so 5 is
    // already the place behind it.
    if (lastIndex < index) m->MoveItem(index, lastIndex + 1);
    else m->MoveItem(index, lastIndex);
  }
  category_ = Value;
  NotifyChangeListeners(true);
}

bool TdxBarItem::GetEnabled() const {
  // While customizing outside the designer, an item with a category reports itself enabled
  // whatever its state. enabled_ keeps the real value, which shows again afterwards; items with a
  // negative category are not affected.
  if (barManager_ && barManager_->IsCustomizing() && !barManager_->InDesigner() && category_ >= 0) return true;
  return enabled_;
}

void TdxBarItem::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  if (!IsLoading()) EnabledChanged();
}

// No notice is sent from here: a change to the bitmap reaches GlyphChanged or LargeGlyphChanged
// through the OnChange handlers set in the constructor.
void TdxBarItem::SetGlyph(TBitmap* Value) { glyph_->Assign(Value); }
void TdxBarItem::SetLargeGlyph(TBitmap* Value) { largeGlyph_->Assign(Value); }

void TdxBarItem::SetImageIndex(int32_t Value) {
  if (imageIndex_ == Value) return;
  imageIndex_ = Value;
  GlyphChanged();
}

void TdxBarItem::SetLargeImageIndex(int32_t Value) {
  if (largeImageIndex_ == Value) return;
  largeImageIndex_ = Value;
  LargeGlyphChanged();
}

void TdxBarItem::SetShortCut(TShortCut Value) {
  if (shortCut_ == Value) return;
  shortCut_ = Value;
  if (!IsLoading()) ShortCutChanged();
}

void TdxBarItem::SetShowCaption(bool Value) {
  if (showCaption_ == Value) return;
  showCaption_ = Value;
  if (!IsLoading()) UpdateBars();
}

void TdxBarItem::SetWidth(int32_t Value) {
  if (Value < 0 || width_ == Value) return;
  width_ = Value;
  WidthChanged();
}

void TdxBarItem::SetVisible(TdxBarItemVisible Value) {
  if (IsLoading()) {
    loadedVisible_ = Value;
    return;
  }
  if (Visible() == Value) return;
  visible_ = Value;
  // At design time the value is stored, but the links are not told, so the item does not vanish
  // from the bars being edited.
  if (!Designing()) VisibleChanged();
}

void TdxBarItem::VisibleChanged() {
  // Declared before the unlock guard and so run after it: the listeners hear of the change once
  // this bars update has ended, also when a link throws.
  TScopeExit notify([this] { NotifyChangeListeners(false); });
  TdxBarManager* m = barManager_;
  if (m) m->BeginBarsUpdate();
  TScopeExit unlock([m] {
    if (m) m->EndBarsUpdate();
  });
  for (TdxBarItemLink* link : std::vector<TdxBarItemLink*>(links_)) link->VisibleChanged();
}

// ---------------------------------------------------------------- links

TdxBarItemLink* TdxBarItem::GetLink(int32_t Index) const {
  return Index >= 0 && Index < GetLinkCount() ? links_[size_t(Index)] : nullptr;
}

TdxBarItemLink* TdxBarItem::GetActiveLink() const {
  for (TdxBarItemLink* link : links_)
    if (link->Control() && link->Control()->IsActive()) return link;
  return nullptr;
}

void TdxBarItem::RemoveLink(TdxBarItemLink* ALink) {
  auto it = std::find(links_.begin(), links_.end(), ALink);
  if (it != links_.end()) links_.erase(it);
}

void TdxBarItem::DeleteAllLinks() {
  // The loop ends only because each pass takes its link out of links_, either as the owner list
  // destroys it or as SetItem(nullptr) detaches it. A link that no owner list contains is
  // detached, not freed.
  while (!links_.empty()) {
    TdxBarItemLink* link = links_.back();
    TdxBarItemLinks* owner = link->GetOwnerLinks();
    const int32_t index = owner ? owner->IndexOf(link) : -1;
    if (index >= 0) owner->Delete(index);  // the link leaves this list as it dies
    else link->SetItem(nullptr);
  }
}

// ---------------------------------------------------------------- clicks

void TdxBarItem::PerformClick() {
  if (CanClick()) Click();
}

void TdxBarItem::Click() {
  if (!GetEnabled()) return;
  // The manager's notice may free the item, so Target is checked before DoClick. The same watch
  // gives the exception handler a null sender if the item is gone. It is declared outside the try
  // block so that it still exists in the catch. Without an Application the exception goes on to
  // the caller.
  TcxObjectLink* self = AddObjectLink(this);
  TScopeExit release([self] { RemoveObjectLink(self); });
  try {
    if (barManager_) barManager_->DoClickItem(this);
    if (self->Target) DoClick();
  } catch (...) {
    if (!Application) throw;
    Application->HandleException(self->Target);
  }
}

void TdxBarItem::DoClick() {
  TBasicAction* action = Action();
  // A handler of the item's own replaces the action, which then does not run. If OnClick is just
  // the copy of OnExecute made by ActionChange, the action runs instead, so the code is not called
  // twice. At design time the action is held back, but a separate OnClick still runs.
  if (OnClick && (!action || !SameEventCode(OnClick, action->OnExecute))) {
    // A copy: the handler may free the item and its OnClick with it.
    const TNotifyEvent handler = OnClick;
    handler(this);
    return;
  }
  if (action && !Designing()) actionLink_->Execute(this);
}

bool TdxBarItem::DispatchShortCut(TShortCut AShortCut) {
  // A disabled item also blocks the shortcuts of its sub-links. The scNone test keeps items
  // without a shortcut from matching an empty one, and the item's own shortcut is tried before its
  // sub-links.
  if (!GetEnabled()) return false;
  if (CanClick() && AShortCut != scNone && AShortCut == shortCut_) {
    PerformClick();
    return true;
  }
  if (TdxBarItemLinks* links = GetItemLinks()) return links->DispatchShortCut(AShortCut);
  return false;
}

// ---------------------------------------------------------------- availability and texts

bool TdxBarItem::IsItemAvailable() const {
  const bool customizing = barManager_ && barManager_->IsCustomizingOrDesigning();
  switch (Visible()) {
    case ivAlways: return IsAvailable() || customizing;
    case ivInCustomizing: return customizing;
    // ivNever hides the links even while customizing.
    default: return false;
  }
}

std::string TdxBarItem::GetCleanCaption() const {
  std::string s = Caption();
  // Only one mark of each kind goes: "&Open..." becomes "Open", and "Save && Close" becomes "Save
  // & Close", keeping the literal ampersand.
  if (size_t p = s.find('&'); p != std::string::npos) s.erase(p, 1);
  if (size_t p = s.find("..."); p != std::string::npos) s.erase(p, 3);
  return s;
}

bool TdxBarItem::IsHintFromCaption() const { return TextBeforeBar(hint_) == GetCleanCaption(); }

std::string TdxBarItem::GetDefaultCaption() const { return GetResourceString(dxSBAR_NEWITEMCAPTION); }

// ---------------------------------------------------------------- images, placement, controls

TCustomImageList* TdxBarItem::GetImages() const { return barManager_ ? barManager_->Images() : nullptr; }

bool TdxBarItem::IsImageAssigned() const {
  return IsValidImageIndex(GetImages(), imageIndex_);
}

bool TdxBarItem::CanPlaceOn(int32_t AContainerKind, TObject* ATarget, std::string* AMessage) {
  (void)AContainerKind;
  (void)ATarget;
  // Emptied so that the caller does not show text left over from an earlier refusal; the base item
  // accepts each place.
  if (AMessage) AMessage->clear();
  return true;
}

TClass TdxBarItem::GetControlClass(bool AIsRotated) {
  (void)AIsRotated;
  TdxBarItemList* registry = ItemClassRegistry();
  return registry ? registry->ItemControlClassOf(ClassType()) : nullptr;
}

// ---------------------------------------------------------------- notices

void TdxBarItem::UpdateBars(TdxBarKinds AKinds) {
  std::vector<TCustomdxBarControl*> done;
  for (TdxBarItemLink* link : std::vector<TdxBarItemLink*>(links_)) {
    TdxBarItemLinks* owner = link->GetOwnerLinks();
    TCustomdxBarControl* window = owner ? owner->BarControl : nullptr;
    // Kind 0 has bit 1, kind 1 bit 2 and kind 2 bit 4. With AKinds 4, a toolbar gives 4 & 1 = 0
    // and is skipped.
    if (!window || (AKinds & BarKindBit(window->GetBarKind())) == 0) continue;
    if (window->IsActive() && link->Control() && window->GetSelectedControl() == link->Control()) continue;
    // An item placed twice on one bar has two links but a single window, which is rebuilt once.
    if (std::find(done.begin(), done.end(), window) != done.end()) continue;
    done.push_back(window);
    window->RebuildBar();
  }
}

void TdxBarItem::RefreshControls() {
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) {
    TCustomdxBarControl* window = c->Parent();
    if (window && window->IsActive() && window->GetSelectedControl() == c) return;
    c->Invalidate();
  });
}

void TdxBarItem::RefreshControlLayouts() {
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) { c->Refresh(); });
}

void TdxBarItem::CaptionChanged() {
  ForEachControl([](TdxBarItemLink* link, TdxBarItemControl* c) {
    if (!link->HasUserDefine(udCaption)) c->CaptionChanged();
  });
  NotifyChangeListeners(false);
}

void TdxBarItem::EnabledChanged() {
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) {
    // The cache goes first, so that the control does not answer the notice with a picture made for
    // the old state.
    c->ClearGlyphCache(false);
    c->EnabledChanged();
  });
}

void TdxBarItem::GlyphChanged() {
  // Two passes: the caches of all affected controls are empty before the first one is told, so a
  // redraw set off by one control cannot use an old picture of another. Links with a glyph of
  // their own are left out of both.
  ForEachControl([](TdxBarItemLink* link, TdxBarItemControl* c) {
    if (!link->HasUserDefine(udGlyph)) c->ClearGlyphCache(true);
  });
  ForEachControl([](TdxBarItemLink* link, TdxBarItemControl* c) {
    if (!link->HasUserDefine(udGlyph)) c->ImageChanged();
  });
  NotifyChangeListeners(false);
}

void TdxBarItem::HotGlyphChanged() {
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) {
    c->ClearGlyphCache(false);
    c->SecondaryImageChanged();
  });
}

void TdxBarItem::LargeGlyphChanged() {
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) { c->ClearGlyphCache(true); });
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) { c->LargeImageChanged(); });
  NotifyChangeListeners(false);
}

void TdxBarItem::ShortCutChanged() {
  // A bit set of 4, so only sub-menu windows are laid out again.
  UpdateBars(BarKindBit(2));
  NotifyChangeListeners(false);
}

void TdxBarItem::WidthChanged() {
  ForEachControl([](TdxBarItemLink* link, TdxBarItemControl* c) {
    if (!link->HasUserDefine(udWidth)) c->WidthChanged();
  });
}

// ---------------------------------------------------------------- design time

uint32_t TdxBarItem::GetDesignActions() const {
  // 1049 is 1 + 8 + 16 + 1024, the bits 0, 3, 4 and 10.
  if (!barManager_ || !barManager_->InDesigner()) return 1049;
  IdxBarItemDesigner* d = dxBarItemDesigner();
  // 7903 is 8191 - 32 - 256: bits 0 to 12 without 5 and 8. The 2 is bit 1 alone.
  return d && d->IsItemLinkCustomized() ? 7903 : 2;
}

bool TdxBarItem::CanBeDeleted(bool ADestruction) {
  if (!links_.empty() && !ADestruction) return true;
  return !barManager_ || barManager_->MayDeleteComponent(this);
}

bool TdxBarItem::DeleteIfAllowed(bool ADestruction) {
  // Without the flag, removing a placed item takes two calls: the first deletes its links and
  // returns false, and the next, finding none, may free the item.
  if (!ADestruction && !links_.empty()) {
    DeleteAllLinks();
    return false;
  }
  if (!CanBeDeleted(ADestruction)) return false;
  // No member may be touched after this line; the caller learns from true that its pointer is
  // dead.
  delete this;
  return true;
}

void TdxBarItem::CollectOwners(TdxObjectList* AList) {
  if (barManager_) TdxObjectList::AddToListOnce(AList, barManager_->OwnerControl());
}

bool TdxBarItem::SelectDesignLink() {
  if (links_.empty()) return false;
  TdxBarItemLinks* owner = links_.front()->GetOwnerLinks();
  IdxBarItemDesigner* d = dxBarItemDesigner();
  if (d && owner && owner->BarControl) d->SelectBarControl(owner->BarControl);
  // True means that a link exists, even when there was no designer or bar window to select.
  return true;
}

void TdxBarItem::SynchronizeDesignSelection() {
  // The stale selection is dropped first, so the controls refresh against the current one.
  if (IdxBarItemDesigner* d = dxBarItemDesigner()) d->DropStaleLastSelection();
  ForEachControl([](TdxBarItemLink*, TdxBarItemControl* c) { c->RefreshDesignState(); });
}

void TdxBarItem::ApplyCustomizingValue(int32_t AKind) {
  // With several links it is not clear which one should take the value, so nothing happens. The
  // customized link is skipped as well, since it is the source of the setting.
  if (links_.size() != 1) return;
  IdxBarItemDesigner* d = dxBarItemDesigner();
  if (d && d->CustomizingLink() == links_.front()) return;
  links_.front()->ApplyCustomizingValue(AKind);
}

void TdxBarItem::ShowDefaultEventHandler() {
  if (IdxBarItemDesigner* d = dxBarItemDesigner()) d->ShowDefaultEventHandler(this);
}

/*
 * Keeps a tree of look-and-feel nodes, works out the effective values and painter of each, and
 * passes changes down to listeners. A setter stores an own value and calls Changed when the
 * effective value differs; Changed refreshes the cached state, picks the painter and calls
 * MasterChanged on the listeners, where child nodes repeat the process. System colour changes
 * arrive at one shared hidden window and reach the nodes through their notifiers. The root,
 * window, use count, controller count and skins flag are process-wide, so cxLookAndFeelsUnitStart
 * must run before nodes can find a root.
 */
#include "ui/lookandfeel/cxLookAndFeels.h"

#include <algorithm>
#include <mutex>

#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/lookandfeel/cxControls.h"
#include "ui/lookandfeel/dxCore.h"
#include "ui/lookandfeel/dxOffice11.h"

namespace {

TcxLookAndFeel* root = nullptr;
// Counts the controllers in the root's listener list; when it falls back to 0,
// RemoveChangeListener resets the root to the defaults.
int32_t controllerCount = 0;
bool skinsEnabled = true;
TcxSystemPaletteChangedListener* paletteListener = nullptr;
// Counts one use for each living notifier, plus one for each NotifyAll in progress.
int32_t paletteListenerRefCount = 0;
// The painters unit's primary notifier: it lives here with its class.
TcxSystemPaletteChangedNotifier* paintersNotifier = nullptr;

bool IsController(IcxLookAndFeelChangeListener* listener) {
  return dynamic_cast<TcxLookAndFeelController*>(listener->GetListenerObject()) != nullptr;
}

// Last to first. A notifier freed or made by an earlier one's handler is
// skipped rather than reached through a stale entry.
void NotifyBackwards(const std::vector<TcxSystemPaletteChangedNotifier*>& list) {
  // The parameter refers to the listener's live vector, so the search below sees removals made by
  // handlers. With A, B, C registered, C is called first; if its handler frees B, B is no longer
  // found and A comes next.
  const std::vector<TcxSystemPaletteChangedNotifier*> snapshot = list;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if (std::find(list.begin(), list.end(), *it) != list.end()) (*it)->NotifyChange();
}

void RegisterLookAndFeelsProperties() {
  static std::once_flag once;
  // Unit shutdown does not undo this registration, so a second start-up in the same process must
  // not repeat it.
  std::call_once(once, [] {
    DefineEnumType<TcxLookAndFeelKind>("TcxLookAndFeelKind", {"lfFlat", "lfStandard", "lfUltraFlat", "lfOffice11"});
    PTypeInfo value = DefineEnumType<TcxLookAndFeelValue>("TcxLookAndFeelValue",
                                                          {"lfvKind", "lfvNativeStyle", "lfvSkinName"});
    PTypeInfo values = DefineSetType("TcxLookAndFeelValues", value);
    // A value is stored only while its bit is assigned, so an inherited value stays inherited
    // after a form is loaded. AssignedValues itself need not be stored, because the setter of each
    // stored value sets its bit again.
    auto assigned = [](TcxLookAndFeelValue v) {
      return [v](TcxLookAndFeel& l) { return l.AssignedValues().Contains(v); };
    };
    Published<TcxLookAndFeel>()
        .Set("AssignedValues", &TcxLookAndFeel::AssignedValues, &TcxLookAndFeel::SetAssignedValues, values)
        .Stored(false)
        .Enum("Kind", &TcxLookAndFeel::Kind, &TcxLookAndFeel::SetKind)
        .Stored(assigned(lfvKind))
        .Bool("NativeStyle", &TcxLookAndFeel::NativeStyle, &TcxLookAndFeel::SetNativeStyle)
        .Stored(assigned(lfvNativeStyle))
        .Str("SkinName", &TcxLookAndFeel::SkinName, &TcxLookAndFeel::SetSkinName)
        .Stored(assigned(lfvSkinName));
    // The defaults given here match cxDefaultLookAndFeelKind and cxDefaultLookAndFeelNativeStyle;
    // keep them in step.
    Published<TcxLookAndFeelController>()
        .Enum("Kind", &TcxLookAndFeelController::Kind, &TcxLookAndFeelController::SetKind, lfUltraFlat)
        .Bool("NativeStyle", &TcxLookAndFeelController::NativeStyle, &TcxLookAndFeelController::SetNativeStyle,
              false)
        .Str("SkinName", &TcxLookAndFeelController::SkinName, &TcxLookAndFeelController::SetSkinName);
  });
}

}  // namespace

// ---------------------------------------------------------------- system colour changes

TcxSystemPaletteChangedNotifier::TcxSystemPaletteChangedNotifier(bool IsPrimary) : isPrimary_(IsPrimary) {
  AcquirePaletteListener()->AddNotifier(this);
}

TcxSystemPaletteChangedNotifier::~TcxSystemPaletteChangedNotifier() {
  // Removal has to precede the release, since the release may delete the listener that holds the
  // list.
  if (paletteListener) paletteListener->RemoveNotifier(this);
  ReleasePaletteListener();
}

void TcxSystemPaletteChangedNotifier::NotifyChange() {
  if (OnSystemPaletteChanged) OnSystemPaletteChanged();
}

TcxSystemPaletteChangedListener::TcxSystemPaletteChangedListener() {
  // The colours are acquired before the window exists, because a colour change heard by the window
  // refreshes them; the destructor goes in the reverse order.
  AcquireOffice11Colors();
  wnd_ = AllocateHWnd([this](TMessage& m) {
    // The result is taken first, so it stands even when a notifier raises.
    m.Result = win::DefWindowProc(wnd_, m.Msg, m.WParam, m.LParam);
    if (m.Msg == win::WM_SYSCOLORCHANGE) NotifyAll();
  });
}

TcxSystemPaletteChangedListener::~TcxSystemPaletteChangedListener() {
  DeallocateHWnd(wnd_);
  FreeOffice11Colors();
}

void TcxSystemPaletteChangedListener::AddNotifier(TcxSystemPaletteChangedNotifier* notifier) {
  (notifier->IsPrimary() ? primaryNotifiers_ : notifiers_).push_back(notifier);
}

void TcxSystemPaletteChangedListener::RemoveNotifier(TcxSystemPaletteChangedNotifier* notifier) {
  // The notifier is in one of the two lists; erasing from both saves asking which, and does
  // nothing where it is absent.
  std::erase(primaryNotifiers_, notifier);
  std::erase(notifiers_, notifier);
}

void TcxSystemPaletteChangedListener::NotifyAll() {
  // A handler may free the last notifier; the extra use keeps this object
  // alive until the walk is over.
  AcquirePaletteListener();
  // A destructor gives the use back even when a handler raises. With one notifier the count goes
  // from 1 to 2; if its handler frees it, the count drops to 1, and this release deletes the
  // listener after the last access to its lists.
  struct Release {
    ~Release() { ReleasePaletteListener(); }
  } release;
  // The order matters: the shared colours are refreshed first, then the primary notifiers update
  // the painters' caches, so that ordinary notifiers choose and draw with new values.
  RefreshOffice11Colors();
  NotifyBackwards(primaryNotifiers_);
  NotifyBackwards(notifiers_);
}

TcxSystemPaletteChangedListener* AcquirePaletteListener() {
  if (paletteListenerRefCount++ == 0) paletteListener = new TcxSystemPaletteChangedListener;
  return paletteListener;
}

void ReleasePaletteListener() {
  if (paletteListenerRefCount == 0) return;
  if (--paletteListenerRefCount == 0) {
    // The global is cleared before the delete, so PaletteListener never returns an object whose
    // destructor is running. A release at count 0 is ignored above.
    TcxSystemPaletteChangedListener* listener = paletteListener;
    paletteListener = nullptr;
    delete listener;
  }
}

TcxSystemPaletteChangedListener* PaletteListener() { return paletteListener; }

// ---------------------------------------------------------------- TcxLookAndFeel

TcxLookAndFeel::TcxLookAndFeel(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {
  // Without a root these defaults are the effective values. That is also how the root itself is
  // built, since the global is still null while its constructor runs.
  currentState_ = data_;
  notifier_ = std::make_unique<TcxSystemPaletteChangedNotifier>(false);
  notifier_->OnSystemPaletteChanged = [this] { SystemPaletteChanged(); };
  if (root) {
    root->AddChangeListener(this);
    UpdateCurrentState();
  }
  // Needs the cached Kind, NativeStyle and skin painter, so it comes after UpdateCurrentState.
  currentState_.Painter = GetPainterClass();
}

TcxLookAndFeel::~TcxLookAndFeel() {
  *alive_ = false;
  // The registry and the palette notifier are cut off first, so neither can call back into an
  // object that is being torn down.
  if (TcxExtendedStylePainters* registry = ExtendedStylePainters()) registry->DetachListener(this);
  notifier_.reset();
  destroying_ = true;
  // The list stays as it is while destroying: a child moving to the root
  // cannot shift the walk.
  for (size_t i = 0; i < changeListeners_.size(); ++i) changeListeners_[i]->MasterDestroying(this);
  destroying_ = false;
  changeListeners_.clear();
  // A child whose parent was this object has already moved to the root by now; what remains is
  // this object's own entry in its parent's or the root's list.
  if (TcxLookAndFeel* parent = InheritFrom()) parent->RemoveChangeListener(this);
  if (isRoot_ && root == this) root = nullptr;
}

void TcxLookAndFeel::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TcxLookAndFeel*>(Source);
  if (!source) {
    TcxInterfacedPersistent::Assign(Source);
    return;
  }
  // Only the stored values are copied, not the source's effective ones. Values, bits and parent
  // are all in place before the single CheckChanges, so listeners are told once and never see a
  // half-copied state.
  TcxLookAndFeel* parent = source->InheritFrom();
  const bool move = AcceptsParent(parent);  // may raise before anything changed
  data_.Kind = source->data_.Kind;
  data_.NativeStyle = source->data_.NativeStyle;
  data_.SkinName = source->data_.SkinName;
  assignedValues_ = source->assignedValues_;
  if (move) MoveTo(parent);
  CheckChanges();
}

void TcxLookAndFeel::SetAssignedValues(TcxLookAndFeelValues Value) {
  if (Value == assignedValues_) return;
  assignedValues_ = Value;
  CheckChanges();
}

void TcxLookAndFeel::SetKind(TcxLookAndFeelKind Value) {
  // The old effective value is compared with the new one, not the own value. Setting lfUltraFlat
  // where lfUltraFlat is already inherited tells nobody, yet it sets the bit, so later Kind
  // changes of the parent no longer apply here.
  const TcxLookAndFeelKind old = Kind();
  assignedValues_.Include(lfvKind);
  data_.Kind = Value;
  if (CalcKind() != old) Changed({lfvKind});
}

void TcxLookAndFeel::SetNativeStyle(bool Value) {
  const bool old = NativeStyle();
  assignedValues_.Include(lfvNativeStyle);
  data_.NativeStyle = Value;
  if (CalcNativeStyle() != old) Changed({lfvNativeStyle});
}

void TcxLookAndFeel::SetSkinName(const TdxSkinName& Value) {
  const TdxSkinName old = SkinName();
  assignedValues_.Include(lfvSkinName);
  data_.SkinName = Value;
  if (CalcSkinName() != old) Changed({lfvSkinName});
}

bool TcxLookAndFeel::AcceptsParent(TcxLookAndFeel*& Value) const {
  // The root is kept as null, so nothing holds it when it goes.
  if (Value && Value == root) Value = nullptr;
  if (isRoot_ || Value == this || Value == parentLookAndFeel_) return false;
  // Walks up from the proposed parent. If A has parent B, giving B the parent A visits A, then B,
  // and raises. Because of this check the chains stay finite.
  for (const TcxLookAndFeel* p = Value; p; p = p->parentLookAndFeel_)
    if (p == this) throw EdxException("A look-and-feel cannot inherit from itself through its parents");
  return true;
}

void TcxLookAndFeel::MoveTo(TcxLookAndFeel* Value) {
  // The old parent must be looked up before the field changes, because InheritFrom reads that
  // field. Nobody is notified here; callers run CheckChanges afterwards.
  if (TcxLookAndFeel* old = InheritFrom()) old->RemoveChangeListener(this);
  parentLookAndFeel_ = Value;
  if (TcxLookAndFeel* now = InheritFrom()) now->AddChangeListener(this);
}

void TcxLookAndFeel::SetParentLookAndFeel(TcxLookAndFeel* Value) {
  if (!AcceptsParent(Value)) return;
  MoveTo(Value);
  CheckChanges();
}

TcxLookAndFeel* TcxLookAndFeel::InheritFrom() const {
  if (isRoot_) return nullptr;
  // The root is looked up on each call rather than stored, so a node without a parent of its own
  // follows whatever the global holds now.
  return parentLookAndFeel_ ? parentLookAndFeel_ : root;
}

TcxLookAndFeelPainterClass TcxLookAndFeel::GetPainterClass(TdxThemedObjectTypes ObjectTypes) const {
  // Visual styles exist only with a bound theme provider, so the program's
  // own controls always get the Kind's painter.
  if (NativeStyle() && AreVisualStylesAvailable(ObjectTypes)) return TcxWinXPLookAndFeelPainter::Class();
  if (skinPainter_) return skinPainter_;
  switch (Kind()) {
    case lfFlat: return TcxFlatLookAndFeelPainter::Class();
    case lfStandard: return TcxStandardLookAndFeelPainter::Class();
    case lfOffice11: return TcxOffice11LookAndFeelPainter::Class();
    case lfUltraFlat:
    default: return TcxUltraFlatLookAndFeelPainter::Class();
  }
}

TcxLookAndFeelPainterClass TcxLookAndFeel::GetPainterClassForType(TdxThemedObjectType ObjectType) const {
  return GetPainterClass(ThemedTypes({ObjectType}));
}

void TcxLookAndFeel::SetStyle(uint8_t StyleId) {
  // Leaving the native style for another Kind can notify listeners twice, once for NativeStyle and
  // once for Kind.
  SetNativeStyle(StyleId == cxStyleNative);
  if (NativeStyle()) return;
  switch (StyleId) {
    case cxStyleFlat: SetKind(lfFlat); break;
    case cxStyleStandard: SetKind(lfStandard); break;
    case cxStyleUltraFlat: SetKind(lfUltraFlat); break;
    case cxStyleOffice11: SetKind(lfOffice11); break;
    default: break;  // no such style: the Kind stays
  }
}

void TcxLookAndFeel::Reset() { SetAssignedValues({}); }

void TcxLookAndFeel::AddChangeListener(TObject* Listener) {
  auto* listener = dynamic_cast<IcxLookAndFeelChangeListener*>(Listener);
  if (!listener) return;
  const bool controller = IsController(listener);
  if (controller && !isRoot_) return;
  // A listener is held once, so a repeated add neither notifies it twice nor counts a controller
  // twice.
  if (std::find(changeListeners_.begin(), changeListeners_.end(), listener) != changeListeners_.end()) return;
  changeListeners_.push_back(listener);
  if (controller) ++controllerCount;
}

void TcxLookAndFeel::RemoveChangeListener(TObject* Listener) {
  auto* listener = dynamic_cast<IcxLookAndFeelChangeListener*>(Listener);
  if (!listener) return;
  auto it = std::find(changeListeners_.begin(), changeListeners_.end(), listener);
  if (it == changeListeners_.end()) return;
  // While this object is being destroyed the entry stays, as the destructor is walking the list by
  // index.
  if (!destroying_) changeListeners_.erase(it);
  // When the last controller leaves, the root drops its assigned values and returns to the
  // defaults; with two controllers, the first removal only takes the count from 2 to 1.
  if (isRoot_ && IsController(listener) && controllerCount > 0 && --controllerCount == 0) Reset();
}

void TcxLookAndFeel::MasterChanged(TcxLookAndFeel*, TcxLookAndFeelValues ChangedValues) {
  // Values set here hide the parent's. If the parent reports Kind and SkinName and Kind is
  // assigned here, only SkinName is passed on.
  Changed(ChangedValues - assignedValues_);
}

void TcxLookAndFeel::MasterDestroying(TcxLookAndFeel* Sender) {
  // Only the parent's going matters; the root is never held.
  if (Sender == parentLookAndFeel_) SetParentLookAndFeel(nullptr);
}

void TcxLookAndFeel::SkinPaintersChanged() { Changed(cxLookAndFeelAllValues); }

void TcxLookAndFeel::DefineProperties(TFiler* Filer) {
  TcxInterfacedPersistent::DefineProperties(Filer);
  // Written only when the skin name is assigned but empty, meaning "no skin" in spite of the
  // parent. Reading goes through the setter, which sets the bit even though the text is empty.
  Filer->DefineProperty(
      "SkinName", [this](TReader& reader) { SetSkinName(reader.ReadString()); },
      [this](TWriter& writer) { writer.WriteString(SkinName()); },
      assignedValues_.Contains(lfvSkinName) && SkinName().empty());
}

void TcxLookAndFeel::UpdateCurrentState() {
  currentState_.Kind = CalcKind();
  currentState_.NativeStyle = CalcNativeStyle();
  currentState_.SkinName = CalcSkinName();
  currentState_.SkinsEnabled = skinsEnabled;
  // Uses the NativeStyle computed just above: a native node has no skin painter.
  skinPainter_ = currentState_.NativeStyle ? nullptr : CalcSkinPainter();
}

TcxLookAndFeelKind TcxLookAndFeel::CalcKind() const {
  if (assignedValues_.Contains(lfvKind)) return data_.Kind;
  const TcxLookAndFeel* parent = InheritFrom();
  // Reads the parent's cached value and does not recompute it, so a parent must refresh itself
  // before its children do. Changed keeps that order by updating its state before it walks the
  // listeners.
  return parent ? parent->Kind() : cxDefaultLookAndFeelKind;
}

bool TcxLookAndFeel::CalcNativeStyle() const {
  if (assignedValues_.Contains(lfvNativeStyle)) return data_.NativeStyle;
  const TcxLookAndFeel* parent = InheritFrom();
  return parent ? parent->NativeStyle() : cxDefaultLookAndFeelNativeStyle;
}

TdxSkinName TcxLookAndFeel::CalcSkinName() const {
  if (assignedValues_.Contains(lfvSkinName)) return data_.SkinName;
  const TcxLookAndFeel* parent = InheritFrom();
  return parent ? parent->SkinName() : TdxSkinName();
}

TcxLookAndFeelPainterClass TcxLookAndFeel::CalcSkinPainter() const {
  TcxLookAndFeelPainterClass painter = nullptr;
  if (assignedValues_.Contains(lfvSkinName))
    FindSkinPainter(data_.SkinName, painter);
  else if (const TcxLookAndFeel* parent = InheritFrom())
    parent->FindSkinPainter(parent->SkinName(), painter);
  return painter;
}

bool TcxLookAndFeel::FindSkinPainter(const TdxSkinName& Name, TcxLookAndFeelPainterClass& Painter) const {
  const TcxExtendedStylePainters* registry = ExtendedStylePainters();
  const bool found = !Name.empty() && registry && registry->PainterByName(Name, Painter);
  // The result still says whether the name is registered when skins are disabled; only the painter
  // is withheld, which makes GetPainterClass fall back to the Kind.
  if (!found || !skinsEnabled) Painter = nullptr;
  return found;
}

// The value itself need not differ. Passing a non-empty set gets past the early return in Changed,
// so the painter is chosen again and listeners hear of the new colours.
void TcxLookAndFeel::SystemPaletteChanged() { Changed({lfvNativeStyle}); }

// The effective values are recomputed only by Changed, so until then they
// still hold what they were before the change.
void TcxLookAndFeel::CheckChanges() {
  // Clearing the Kind bit of a node with own lfFlat under an lfUltraFlat root gives lfUltraFlat
  // against the cached lfFlat, so lfvKind is reported. Had the own Kind been lfUltraFlat too, the
  // set would stay empty.
  TcxLookAndFeelValues changed;
  if (CalcKind() != Kind()) changed.Include(lfvKind);
  if (CalcNativeStyle() != NativeStyle()) changed.Include(lfvNativeStyle);
  if (CalcSkinName() != SkinName()) changed.Include(lfvSkinName);
  Changed(changed);
}

void TcxLookAndFeel::Changed(TcxLookAndFeelValues ChangedValues) {
  // An empty set still goes on when the skins flag has moved since the state was last filled.
  // Children receive the empty set and pass the same test, so the whole branch catches up.
  if (ChangedValues.Empty() && currentState_.SkinsEnabled == skinsEnabled) return;
  if (destroying_) return;
  UpdateCurrentState();
  currentState_.Painter = GetPainterClass();
  // Attached while a skin painter is in use, so that a change of the registry comes back through
  // SkinPaintersChanged.
  if (TcxExtendedStylePainters* registry = ExtendedStylePainters()) {
    if (skinPainter_)
      registry->AttachListener(this);
    else
      registry->DetachListener(this);
  }
  // A listener may remove itself, or free this object: the walk moves on only
  // when the listener it called still stands at its index.
  const std::shared_ptr<bool> alive = alive_;
  // With listeners A, B, C, if A removes itself during its call, B moves to index 0; it differs
  // from A, so the index stays and B is called next.
  for (size_t i = 0; i < changeListeners_.size();) {
    IcxLookAndFeelChangeListener* listener = changeListeners_[i];
    listener->MasterChanged(this, ChangedValues);
    if (!*alive) return;
    if (i < changeListeners_.size() && changeListeners_[i] == listener) ++i;
  }
  if (OnChanged) OnChanged(this, ChangedValues);
}

// ---------------------------------------------------------------- TcxLookAndFeelController

TcxLookAndFeelController::TcxLookAndFeelController(TComponent* AOwner) : TComponent(AOwner) {
  if (root) root->AddChangeListener(this);
}

TcxLookAndFeelController::~TcxLookAndFeelController() {
  // The root may already be gone when a controller outlives the unit's shutdown, hence the test.
  if (root) root->RemoveChangeListener(this);
}

TcxLookAndFeelKind TcxLookAndFeelController::Kind() const { return root ? root->Kind() : cxDefaultLookAndFeelKind; }
void TcxLookAndFeelController::SetKind(TcxLookAndFeelKind Value) {
  if (root) root->SetKind(Value);
}

bool TcxLookAndFeelController::NativeStyle() const {
  return root ? root->NativeStyle() : cxDefaultLookAndFeelNativeStyle;
}
void TcxLookAndFeelController::SetNativeStyle(bool Value) {
  if (root) root->SetNativeStyle(Value);
}

TdxSkinName TcxLookAndFeelController::SkinName() const { return root ? root->SkinName() : TdxSkinName(); }
void TcxLookAndFeelController::SetSkinName(const TdxSkinName& Value) {
  if (root) root->SetSkinName(Value);
}

void TcxLookAndFeelController::MasterChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {
  if (Designing()) DesignChanged();
}

void TcxLookAndFeelController::MasterDestroying(TcxLookAndFeel*) {
  // The root is going away, so the owning form's designer, if there is one, is told that the form
  // was modified. An owner that is null or not a form is passed over.
  if (auto* form = dynamic_cast<TForm*>(Owner()))
    if (auto* designer = dynamic_cast<IcxFormDesigner*>(form)) designer->DesignerModified();
}

// ---------------------------------------------------------------- process-wide

TcxLookAndFeel* GetRootLookAndFeel() { return root; }
int32_t cxLookAndFeelControllerCount() { return controllerCount; }
bool cxIsSkinsEnabled() { return skinsEnabled; }
// Only stores the flag. A node takes it up at its next Changed call, where the difference from its
// cached flag counts as a change.
void cxSetSkinsEnabled(bool Value) { skinsEnabled = Value; }

void cxLookAndFeelsUnitStart() {
  RegisterLookAndFeelsProperties();
  RegisterClass(TcxLookAndFeelController::StaticClass());
  // Made before the root, so the palette listener already exists when the root's own notifier
  // registers with it.
  paintersNotifier = new TcxSystemPaletteChangedNotifier(true);
  paintersNotifier->OnSystemPaletteChanged = &cxLookAndFeelPaintersSystemColorsChanged;
  auto* made = new TcxLookAndFeel(nullptr);
  // Marked only after construction, and published last. With the global still null, the
  // constructor cannot register the object as its own listener.
  made->isRoot_ = true;
  root = made;
}

void cxLookAndFeelsUnitStop() {
  // The root goes first, since its notifier also uses the palette listener. Deleting the painters'
  // notifier then frees the listener, unless other notifiers still hold it.
  delete root;  // clears the slot itself
  root = nullptr;
  // Controllers still alive were not removed one by one when the root went, so the count is
  // cleared here for a later start-up.
  controllerCount = 0;
  delete paintersNotifier;
  paintersNotifier = nullptr;
  UnRegisterClass(TcxLookAndFeelController::StaticClass());
}

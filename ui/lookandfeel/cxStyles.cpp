/*
 * Holds style values and carries each change to the lists and sheets that depend on them. A
 * changed style calls its users; a list turns that call into the element indexes where the style
 * sits and reports each one, and a list belonging to a sheet passes the index on to the lists
 * using that sheet, and so along the chain. Styles and their users, and sheets and theirs, point
 * at each other without owning, so destructors unhook both sides before memory goes. A repository
 * deletes the styles and sheets listed in it and supplies the scale for font heights read from a
 * form description.
 */
#include "ui/lookandfeel/cxStyles.h"

#include <algorithm>
#include <mutex>

#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/intmath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/graphics.h"
#include "ui/lookandfeel/cxGraphics.h"

// ---------------------------------------------------------------- styles

TcxCustomStyle::~TcxCustomStyle() {
  // For a TcxStyle the list is already empty here, because its own destructor ran this first; it
  // matters for descendants that do not.
  DetachUsers();
  SetStyleRepository(nullptr);
}

void TcxCustomStyle::DetachUsers() {
  // The last user is fetched afresh on each round, since StyleDestroying normally calls DetachUser
  // and changes users_ under the loop.
  while (!users_.empty()) {
    const size_t before = users_.size();
    users_.back()->StyleDestroying(this);
    // A user that did not detach itself is dropped, so the loop ends.
    if (users_.size() == before) users_.pop_back();
  }
}

void TcxCustomStyle::SetStyleRepository(TcxStyleRepository* Value) {
  if (styleRepository_ == Value) return;
  // Leaving the old list is what lets the repository's destructor finish: it deletes the last
  // style until its vector is empty.
  if (styleRepository_) std::erase(styleRepository_->styles_, this);
  styleRepository_ = Value;
  if (Value && std::find(Value->styles_.begin(), Value->styles_.end(), this) == Value->styles_.end())
    Value->styles_.push_back(this);
}

TComponent* TcxCustomStyle::GetParentComponent() { return styleRepository_; }

void TcxCustomStyle::SetParentComponent(TComponent* Value) {
  if (!Loading()) SetStyleRepository(dynamic_cast<TcxStyleRepository*>(Value));
}

void TcxCustomStyle::ReadState(TReader* Reader) {
  TComponent::ReadState(Reader);
  // A parent that is not a repository gives null here, which takes the style out of any repository
  // it was in.
  SetStyleRepository(dynamic_cast<TcxStyleRepository*>(Reader->Parent()));
}

void TcxCustomStyle::NotifyUsers() {
  // A user may detach itself or others while it is called, so the index is checked again each
  // time. With three users, if the call for index 2 removes two of them, index 1 is skipped and
  // index 0 is still called.
  for (size_t i = users_.size(); i-- > 0;)
    if (i < users_.size()) users_[i]->StyleValuesChanged(this);
}

void TcxCustomStyle::AttachUser(IcxStyleUser* AUser) {
  // Because a user is listed once however many entries share the style, a single DetachUser
  // removes it completely.
  if (AUser && std::find(users_.begin(), users_.end(), AUser) == users_.end()) users_.push_back(AUser);
}

void TcxCustomStyle::DetachUser(IcxStyleUser* AUser) {
  auto it = std::find(users_.begin(), users_.end(), AUser);
  if (it != users_.end()) users_.erase(it);
}

TcxStyle::TcxStyle(TComponent* AOwner)
    : TcxCustomStyle(AOwner), bitmap_(std::make_unique<TBitmap>()), font_(std::make_unique<TFont>()) {
  // The handlers capture this, and they also run when a caller edits the object returned by
  // Bitmap() or Font() directly, so the bits and the users stay in step without going through the
  // setters.
  bitmap_->OnChange = [this](TObject*) {
    SetBit(svBitmap, !bitmap_->Empty());
    NotifyUsers();
  };
  font_->OnChange = [this](TObject*) {
    SetBit(svFont, true);
    NotifyUsers();
  };
}

TcxStyle::~TcxStyle() {
  // The users hear of the end while the values still exist.
  DetachUsers();
  // The bitmap and font are freed after this body; without handlers, nothing they report on the
  // way out can reach a half-destroyed style.
  bitmap_->OnChange = nullptr;
  font_->OnChange = nullptr;
}

void TcxStyle::SetBit(TcxStyleValue AValue, bool AOn) {
  // svFont is 2, so its bit is 4: setting it turns 2 into 6, and clearing it turns 6 back into 2.
  // The cast narrows the int that ~ produces.
  if (AOn) assignedValues_ |= StyleValueBit(AValue);
  else assignedValues_ &= TcxStyleValues(~StyleValueBit(AValue));
}

// Only the bits change; the values behind them stay. Clearing svColor leaves color_ as it was, but
// ApplyTo no longer hands it out.
void TcxStyle::SetAssignedValues(TcxStyleValues Value) {
  if (assignedValues_ == Value) return;
  assignedValues_ = Value;
  NotifyUsers();
}

void TcxStyle::SetBitmap(TBitmap* Value) { bitmap_->Assign(Value); }

void TcxStyle::SetFont(TFont* Value) { font_->Assign(Value); }

void TcxStyle::SetColor(TColor Value) {
  if (color_ == Value) return;
  color_ = Value;
  SetBit(svColor, Value != clDefault);
  NotifyUsers();
}

void TcxStyle::SetTextColor(TColor Value) {
  if (textColor_ == Value) return;
  textColor_ = Value;
  SetBit(svTextColor, Value != clDefault);
  NotifyUsers();
}

void TcxStyle::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxStyle*>(Source);
  if (!s) {
    TcxCustomStyle::Assign(Source);
    return;
  }
  SetBitmap(s->Bitmap());
  SetColor(s->Color());
  SetFont(s->Font());
  SetTextColor(s->TextColor());
  // The bits must come last, because the setters above alter them. If the source holds a colour
  // with svColor cleared, SetColor sets the bit here and this call clears it again.
  SetAssignedValues(s->AssignedValues());
}

void TcxStyle::ResetStyle() {
  // The bitmap is cleared quietly: the reset reports once, below.
  auto handler = std::move(bitmap_->OnChange);
  // A moved-from std::function may still hold a target, so the handler is emptied explicitly
  // before the bitmap is cleared.
  bitmap_->OnChange = nullptr;
  bitmap_->Assign(nullptr);
  bitmap_->OnChange = std::move(handler);
  // The fields are written directly, since the setters would each notify the users separately.
  assignedValues_ = 0;
  color_ = clDefault;
  textColor_ = clDefault;
  NotifyUsers();
}

// Unassigned values leave AParams untouched, so styles can be layered by calling this once for
// each, the later one winning. Bitmap and Font are borrowed from the style and must not be used
// after it is gone.
void TcxStyle::ApplyTo(const TcxStyle* AStyle, TcxStyleViewParams& AParams) {
  if (!AStyle) return;
  if (AStyle->IsAssigned(svBitmap)) AParams.Bitmap = AStyle->Bitmap();
  if (AStyle->IsAssigned(svColor)) AParams.Color = AStyle->Color();
  if (AStyle->IsAssigned(svFont)) AParams.Font = AStyle->Font();
  if (AStyle->IsAssigned(svTextColor)) AParams.TextColor = AStyle->TextColor();
}

void TcxStyle::ReadState(TReader* Reader) {
  // The inherited call comes first because it sets the repository whose scale is used next.
  TcxCustomStyle::ReadState(Reader);
  if (StyleRepository()) font_->SetHeight(StyleRepository()->ScaleValue(font_->Height()));
}

// ---------------------------------------------------------------- style lists

TcxCustomStyles::TcxCustomStyles(TPersistent* AOwner) : TcxInterfacedPersistent(AOwner) {
  // Null when the owner is not a sheet; changes are then reported to ValuesChanged alone.
  ownerStyleSheet_ = dynamic_cast<TcxCustomStyleSheet*>(AOwner);
}

TcxCustomStyles::~TcxCustomStyles() {
  // Set first, so that the deletions and the sheet's release below still unhook this list but
  // report nothing.
  destroying_ = true;
  while (!items_.empty()) Delete(Count() - 1);
  SetStyleSheet(nullptr);
}

// Keeps at most one entry for each index. Replacing style A by B at index 3 reports 3 twice: once
// from Delete, with the place empty, and once after B is in.
void TcxCustomStyles::SetValue(int32_t Index, TcxCustomStyle* Value) {
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[size_t(i)].Index == Index) {
      if (items_[size_t(i)].Style == Value) return;
      Delete(i);
      break;
    }
  if (!Value) return;
  items_.push_back({Index, Value});
  Value->AttachUser(this);
  ReportChange(Index);
}

// Looks at this list's own entries only; the style sheet is not consulted.
TcxCustomStyle* TcxCustomStyles::GetValue(int32_t Index) const {
  for (const TEntry& e : items_)
    if (e.Index == Index) return e.Style;
  return nullptr;
}

void TcxCustomStyles::Delete(int32_t i) {
  // Copied because the erase below would invalidate a reference. The index is not checked, so i
  // must lie from 0 to Count() - 1.
  const TEntry entry = items_[size_t(i)];
  items_.erase(items_.begin() + i);
  // Another entry may still use the style: only the last one detaches.
  if (std::none_of(items_.begin(), items_.end(), [&](const TEntry& e) { return e.Style == entry.Style; }))
    entry.Style->DetachUser(this);
  ReportChange(entry.Index);
}

void TcxCustomStyles::StyleValuesChanged(TcxCustomStyle* Sender) {
  // The indexes are gathered before anything is reported, as a handler may add or remove entries
  // and upset a loop over items_.
  std::vector<int32_t> indexes;
  for (const TEntry& e : items_)
    if (e.Style == Sender) indexes.push_back(e.Index);
  for (int32_t index : indexes) ReportChange(index);
}

void TcxCustomStyles::StyleDestroying(TcxCustomStyle* Sender) {
  // Runs backwards because Delete shifts the later entries down, and checks i again because the
  // report inside Delete may remove more.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (i < Count() && items_[size_t(i)].Style == Sender) Delete(i);
  // Covers the case where no entry held the style; when Delete has already detached this list, the
  // call finds nothing to do.
  Sender->DetachUser(this);
}

void TcxCustomStyles::ValuesChanged(int32_t) {}

void TcxCustomStyles::ReportChange(int32_t Index) {
  if (destroying_) return;
  ValuesChanged(Index);
  // For a sheet's own list this leads to ReportChange on each list using the sheet, and from there
  // to their owner sheets. The recursion ends only because AcceptsSheet refuses loops.
  if (ownerStyleSheet_) ownerStyleSheet_->Changed(Index);
}

void TcxCustomStyles::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TcxCustomStyles*>(Source)) SetStyleSheet(s->StyleSheet());
}

// Null is accepted at once, which the destructors rely on to let go of a sheet. Example of a
// refusal: A's list already uses B, and B's list is offered A; the walk from A reaches B, the
// owner, and returns false.
bool TcxCustomStyles::AcceptsSheet(TcxCustomStyleSheet* Value) const {
  if (!Value) return true;
  if (Value == ownerStyleSheet_ || Value->GetStyleListClass() != ClassType()) return false;
  // A chain that comes back to this list's own sheet would report forever.
  std::vector<const TcxCustomStyleSheet*> seen;
  for (TcxCustomStyleSheet* s = Value->Styles()->StyleSheet(); s; s = s->Styles()->StyleSheet()) {
    if (s == ownerStyleSheet_) return false;
    // A loop that does not contain the owner would keep the walk going forever, so a sheet seen
    // twice ends it.
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) break;
    seen.push_back(s);
  }
  return true;
}

void TcxCustomStyles::CollectIndexes(TcxCustomStyleSheet* sheet, std::vector<int32_t>& indexes) {
  std::vector<const TcxCustomStyleSheet*> seen;
  for (; sheet && std::find(seen.begin(), seen.end(), sheet) == seen.end(); sheet = sheet->Styles()->StyleSheet()) {
    seen.push_back(sheet);
    for (const TEntry& e : sheet->Styles()->items_)
      if (std::find(indexes.begin(), indexes.end(), e.Index) == indexes.end()) indexes.push_back(e.Index);
  }
}

// Elements of both the old and the new sheet may look different afterwards, so the indexes of both
// are merged and reported once the switch is done. An old sheet with 1 and 2 and a new one with 2
// and 5 report 1, 2, 5.
void TcxCustomStyles::SetStyleSheet(TcxCustomStyleSheet* Value) {
  if (Value == styleSheet_ || !AcceptsSheet(Value)) return;
  std::vector<int32_t> indexes;
  if (styleSheet_) {
    styleSheet_->RemoveUser(this);
    if (!destroying_) CollectIndexes(styleSheet_, indexes);
  }
  styleSheet_ = Value;
  if (Value) {
    Value->AddUser(this);
    CollectIndexes(Value, indexes);
  }
  for (int32_t index : indexes) ReportChange(index);
}

// ---------------------------------------------------------------- style sheets

TcxCustomStyleSheet::TcxCustomStyleSheet(TComponent* AOwner, TClass styleListClass)
    : TcxComponent(AOwner), builtIn_(Designing()), styleListClass_(styleListClass) {
  // The list finds its owner sheet by dynamic_cast in its constructor. That works here because,
  // inside this constructor body, the object already counts as a TcxCustomStyleSheet.
  TObject* made = styleListClass && styleListClass->Create ? styleListClass->Create(this) : nullptr;
  auto* list = dynamic_cast<TcxCustomStyles*>(made);
  if (!list) {
    delete made;
    throw EInvalidOperation("A style sheet's list class must derive from TcxCustomStyles");
  }
  styles_.reset(list);
}

// The users go first, while styles_ still exists: SetStyleSheet(nullptr) removes each from users_,
// which ends the loop, and reads this sheet's entries to know which indexes to report.
TcxCustomStyleSheet::~TcxCustomStyleSheet() {
  Destroying();
  while (!users_.empty()) users_.back()->SetStyleSheet(nullptr);
  SetStyleRepository(nullptr);
  styles_.reset();
}

std::string TcxCustomStyleSheet::Caption() const { return caption_.empty() ? Name() : caption_; }

void TcxCustomStyleSheet::SetCaption(const std::string& Value) {
  if (Value == caption_) return;
  // With the Name "Sheet1", the value "sheet1" is stored as empty, and Caption() then follows any
  // later change of the Name.
  caption_ = CompareText(Value, Name()) == 0 ? std::string() : Value;
}

void TcxCustomStyleSheet::AddUser(TcxCustomStyles* User) {
  if (std::find(users_.begin(), users_.end(), User) == users_.end()) users_.push_back(User);
}

void TcxCustomStyleSheet::RemoveUser(TcxCustomStyles* User) { std::erase(users_, User); }

void TcxCustomStyleSheet::Changed(int32_t Index) {
  // A report may attach, detach or destroy lists, so the loop runs over a copy and calls only
  // those still in users_.
  const std::vector<TcxCustomStyles*> users = users_;
  for (TcxCustomStyles* u : users)
    if (std::find(users_.begin(), users_.end(), u) != users_.end()) u->ReportChange(Index);
  RefreshFakeComponentLinks();
}

void TcxCustomStyleSheet::ListFakeLinkComponents(TList* List) {
  for (const TcxCustomStyles::TEntry& e : styles_->items_) {
    TComponent* owner = e.Style->Owner();
    // Lists each foreign owner once, such as another module whose style this sheet uses; styles
    // with the sheet's own owner need no link.
    if (owner && owner != Owner() && List->IndexOf(owner) < 0) List->Add(owner);
  }
}

void TcxCustomStyleSheet::SetStyleRepository(TcxStyleRepository* Value) {
  if (styleRepository_ == Value) return;
  if (styleRepository_) std::erase(styleRepository_->styleSheets_, this);
  styleRepository_ = Value;
  if (Value && std::find(Value->styleSheets_.begin(), Value->styleSheets_.end(), this) == Value->styleSheets_.end())
    Value->styleSheets_.push_back(this);
}

TComponent* TcxCustomStyleSheet::GetParentComponent() { return styleRepository_; }

void TcxCustomStyleSheet::SetParentComponent(TComponent* Value) {
  if (!Loading()) SetStyleRepository(dynamic_cast<TcxStyleRepository*>(Value));
}

void TcxCustomStyleSheet::ReadState(TReader* Reader) {
  TcxComponent::ReadState(Reader);
  SetStyleRepository(dynamic_cast<TcxStyleRepository*>(Reader->Parent()));
}

void TcxCustomStyleSheet::DefineProperties(TFiler* Filer) {
  TcxComponent::DefineProperties(Filer);
  Filer->DefineProperty(
      "BuiltIn", [this](TReader& r) { builtIn_ = r.ReadBoolean(); },
      [this](TWriter& w) { w.WriteBoolean(builtIn_); }, true);
}

void TcxCustomStyleSheet::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TcxCustomStyleSheet*>(Source);
  if (!s) {
    TcxComponent::Assign(Source);
    return;
  }
  // Caption() falls back to the source's Name, so copying an uncaptioned "Sheet1" into "Sheet2"
  // stores "Sheet1" as the caption.
  SetCaption(s->Caption());
  styles_->Assign(s->Styles());
}

// ---------------------------------------------------------------- the repository

TcxStyleRepository::~TcxStyleRepository() {
  // Both loops end because each deleted object takes itself off the vector in its destructor. This
  // covers listed objects whatever component owns them.
  Destroying();
  while (!styles_.empty()) delete styles_.back();
  while (!styleSheets_.empty()) delete styleSheets_.back();
}

TcxCustomStyle* TcxStyleRepository::NewStyleEx(TClass StyleClass, TComponent* Owner) {
  // The class check is what makes the static_cast below valid; a class without a factory is
  // refused as well.
  if (!StyleClass || !StyleClass->InheritsFrom(TcxCustomStyle::StaticClass()) || !StyleClass->Create)
    throw EInvalidOperation("NewStyle needs a style class");
  auto* style = static_cast<TcxCustomStyle*>(StyleClass->Create(Owner));
  style->SetStyleRepository(this);
  return style;
}

TcxCustomStyleSheet* TcxStyleRepository::NewStyleSheetEx(TClass SheetClass, TComponent* Owner) {
  if (!SheetClass || !SheetClass->InheritsFrom(TcxCustomStyleSheet::StaticClass()) || !SheetClass->Create)
    throw EInvalidOperation("NewStyleSheet needs a style sheet class");
  auto* sheet = static_cast<TcxCustomStyleSheet*>(SheetClass->Create(Owner));
  sheet->SetStyleRepository(this);
  return sheet;
}

void TcxStyleRepository::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Loops over a copy, so Proc may change the repository's lists. Styles made by NewStyle are
  // owned by the repository itself and are passed over when Root is another component, such as a
  // form.
  for (TcxCustomStyle* s : std::vector(styles_))
    if (s->Owner() == Root) Proc(s);
  for (TcxCustomStyleSheet* s : std::vector(styleSheets_))
    if (s->Owner() == Root) Proc(s);
}

void TcxStyleRepository::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // The stored resolution is read into pixelsPerInch_, but the screen's current one is written,
  // and only when there is no ancestor.
  Filer->DefineProperty(
      "PixelsPerInch", [this](TReader& r) { pixelsPerInch_ = r.ReadInteger(); },
      [](TWriter& w) { w.WriteInteger(GetScreenPixelsPerInch(true)); }, Filer->Ancestor() == nullptr);
}

int32_t TcxStyleRepository::ScaleValue(int32_t Value) const {
  const int32_t screen = GetScreenPixelsPerInch(true);
  // Zero means no resolution was read, so there is nothing to scale from. Otherwise a height of
  // -12 stored at 96 becomes -18 on a 144 screen.
  if (!scalable_ || pixelsPerInch_ == 0 || pixelsPerInch_ == screen) return Value;
  return MulDiv(Value, screen, pixelsPerInch_);
}

// ---------------------------------------------------------------- unit

namespace {

template <TcxStyleValue V>
bool StoredWhenAssigned(TcxStyle& s) {
  return s.IsAssigned(V);
}

void PublishStyleClasses() {
  RegisterGraphicsProperties();  // the font's and the bitmap's
  const PTypeInfo color = DefineIntegerType("TColor", otSLong, IdentToColor, ColorToIdent);
  // The names stand in the order of the enumerators' values, 0 to 3, which are also the bit
  // numbers in the set.
  const PTypeInfo values = DefineSetType(
      "TcxStyleValues",
      DefineEnumType<TcxStyleValue>("TcxStyleValue", {"svBitmap", "svColor", "svFont", "svTextColor"}));
  using S = TcxStyle;
  Published<S>()
      .Set("AssignedValues", &S::AssignedValues, &S::SetAssignedValues, values, 0)
      .Int("Color", &S::Color, &S::SetColor)
      .Type(color)
      .Stored(&StoredWhenAssigned<svColor>)
      .Obj("Bitmap", &S::Bitmap, &S::SetBitmap)
      .Stored(&StoredWhenAssigned<svBitmap>)
      .Obj("Font", &S::Font, &S::SetFont)
      .Stored(&StoredWhenAssigned<svFont>)
      .Int("TextColor", &S::TextColor, &S::SetTextColor)
      .Type(color)
      .Stored(&StoredWhenAssigned<svTextColor>);
  // Works on the stored caption, so the fallback to the Name is not written out as if it had been
  // set.
  Published<TcxCustomStyleSheet>()
      .Str("Caption", &TcxCustomStyleSheet::StoredCaption, &TcxCustomStyleSheet::SetCaption)
      .Stored([](TcxCustomStyleSheet& s) { return !s.StoredCaption().empty(); });
  // The default false must match the initial value of scalable_.
  Published<TcxStyleRepository>().Bool("Scalable", &TcxStyleRepository::Scalable, &TcxStyleRepository::SetScalable,
                                       false);
}

// The classes a form description names.
const TClass kStyleClasses[] = {TcxStyle::StaticClass(), TcxCustomStyleSheet::StaticClass(),
                                TcxStyleRepository::StaticClass()};

}  // namespace

void cxStylesUnitStart() {
  static std::once_flag published;
  // The property tables are built once for the process, while the classes are registered on every
  // start, so that a stop can be followed by another start.
  std::call_once(published, &PublishStyleClasses);
  for (TClass c : kStyleClasses) RegisterClass(c);
}

void cxStylesUnitStop() {
  for (TClass c : kStyleClasses) UnRegisterClass(c);
}

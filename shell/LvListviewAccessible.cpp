/*
 * Presents an owner-drawn list view to accessibility clients as a tree of IAccessible objects: the
 * root's children are the groups followed by the header, a group's children are its items, the
 * header's are its columns, and items and columns are leaves. Child numbers start at 1, and 0
 * means the object itself. LvElementAccessible and LvHeaderAccessible create an object on first
 * request and keep it in the element's AccessibleObject slot, so later requests get the same one.
 * Each object reaches its element through linked_, and methods test Detached() before following
 * it, because a client may hold an object longer than its element lives. LvDetachAccessible must
 * therefore run before an element goes away.
 */
#include "shell/LvListviewAccessible.h"

#include <algorithm>
#include <limits>

#include "shell/LvCollection.h"
#include "shell/LvColumns.h"
#include "shell/LvGroups.h"
#include "shell/LvItemViews.h"
#include "shell/LvItems.h"
#include "shell/LvServices.h"
#include "shell/ShCommonUtilities.h"

using win::HRESULT;
using win::IDispatch;
using win::IEnumVARIANT;
using win::IUnknown;
using win::REFIID;
using win::VARIANT;

// Lets LvDetachAccessible reach Detach on an object it knows only as IUnknown; QueryExtra answers
// this id.
const win::IID IID_IListAccessibleLink{0xD1F3F352, 0xA96E, 0x47F6, {0xA7, 0x31, 0xAF, 0x68, 0x8A, 0x6B, 0x74, 0xBE}};

namespace {

// Serves both for properties that have no answer here and, through LinkedChild, for an object that
// has lost its element.
constexpr HRESULT NotFound = win::DISP_E_MEMBERNOTFOUND;
// States are bit flags and are combined with |.
constexpr uint32_t STATE_SYSTEM_SELECTED = 0x2, STATE_SYSTEM_FOCUSED = 0x4, STATE_SYSTEM_PRESSED = 0x8,
                   STATE_SYSTEM_READONLY = 0x40, STATE_SYSTEM_HOTTRACKED = 0x80, STATE_SYSTEM_EXPANDED = 0x200,
                   STATE_SYSTEM_COLLAPSED = 0x400, STATE_SYSTEM_INVISIBLE = 0x8000, STATE_SYSTEM_SELECTABLE = 0x200000,
                   STATE_SYSTEM_MULTISELECTABLE = 0x1000000;
// Roles are plain numbers, not flags: exactly one is chosen for an answer.
constexpr uint32_t ROLE_SYSTEM_GROUPING = 0x14, ROLE_SYSTEM_ROWHEADER = 0x1A, ROLE_SYSTEM_COLUMN = 0x1B,
                   ROLE_SYSTEM_LIST = 0x21, ROLE_SYSTEM_LISTITEM = 0x22;

// The child a variant names: kSelf, a child number, or kRefused for a
// variant that holds no integer.
constexpr int64_t kSelf = win::CHILDID_SELF, kRefused = std::numeric_limits<int64_t>::min();
// kRefused is the smallest 64-bit value, so a negative 32-bit child number cannot be mistaken for
// it.
int64_t ChildOf(const VARIANT& v) {
  int64_t child = 0;
  return win::VariantToInt64(v, child) ? child : kRefused;
}

// Roles and states travel as signed VT_I4. The highest flag used, 0x1000000, stays well below the
// sign bit, so the cast keeps the value.
VARIANT I4(uint32_t value) { return win::VariantI4(int32_t(value)); }

// An accessible object as VT_DISPATCH with one reference; VT_EMPTY for none.
void PutObject(IUnknown* object, VARIANT* out) {
  *out = VARIANT();
  if (!object) return;
  IDispatch* d = nullptr;
  // QueryInterface itself adds the reference the variant carries, so no AddRef follows. The
  // receiver has to release it by clearing the variant.
  if (object->QueryInterface(win::IID_IDispatch, reinterpret_cast<void**>(&d)) == win::S_OK) {
    out->vt = win::VT_DISPATCH;
    out->pdispVal = d;
  }
}

// The caller receives a counted reference of its own. A missing parent is reported as S_FALSE with
// a null pointer, not as an error.
HRESULT ParentOut(IUnknown* parent, IDispatch** out) {
  *out = nullptr;
  if (!parent) return win::S_FALSE;
  return parent->QueryInterface(win::IID_IDispatch, reinterpret_cast<void**>(out));
}

// Only the top left corner goes through the window, and width and height are carried over. With
// the client origin at screen (100, 200), a 30 by 10 rectangle at (5, 7) becomes (105, 207) to
// (135, 217). Without a window handle the client coordinates go out unchanged.
TRect ClientToScreen(TLvOwnerListview* owner, const TRect& r) {
  TPoint p{r.Left, r.Top};
  if (owner->HandleAllocated()) win::ClientToScreen(owner->Handle(), &p);
  return TRect(p.X, p.Y, p.X + r.Width(), p.Y + r.Height());
}

// A view rectangle of an element in screen coordinates.
TRect ViewToScreen(TLvOwnerListview* owner, const TRect& view) {
  return ClientToScreen(owner, LvViewRectToClient(owner, view, true));
}

// Left, top, width and height of a screen rectangle; emptyAnswer for an empty one.
HRESULT PutLocation(const TRect& r, int32_t* left, int32_t* top, int32_t* width, int32_t* height, HRESULT emptyAnswer) {
  // The four outputs are written only for a rectangle that is not empty.
  if (r.IsEmpty()) return emptyAnswer;
  *left = r.Left;
  *top = r.Top;
  *width = r.Width();
  *height = r.Height();
  return win::S_OK;
}

// A visible item that is selected and focused, in an expanded group and not hot-tracked, yields
// 0x1200006; collapsing its group adds 0x8000 and gives 0x1208006.
uint32_t ItemState(TLvItem* item) {
  uint32_t state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_MULTISELECTABLE;
  if (item->Selected()) state |= STATE_SYSTEM_SELECTED;
  if (item->Focused()) state |= STATE_SYSTEM_FOCUSED;
  TLvGroup* group = item->OwnerGroup();
  // Collapsing a group does not have to touch its items' own Visible flags, so both are consulted.
  // An item without a group depends on its own flag alone.
  if (!item->Visible() || (group && !group->Expanded())) state |= STATE_SYSTEM_INVISIBLE;
  TLvOwnerListview* owner = item->OwnerListview();
  if (owner && owner->HotTrackElement() == item) state |= STATE_SYSTEM_HOTTRACKED;
  return state;
}

// Exactly one of the expanded and collapsed bits is set. A hidden, collapsed group gives 0x8400.
uint32_t GroupState(TLvGroup* group) {
  uint32_t state = group->Expanded() ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
  if (!group->Visible()) state |= STATE_SYSTEM_INVISIBLE;
  return state;
}

// Accepts null, so the root can pass the owner's header unchecked. A header that is visible but
// has a view rectangle of no height counts as invisible too.
uint32_t HeaderState(TLvHeader* header) {
  return header && header->Visible() && header->ViewRect().Height() > 0 ? 0 : STATE_SYSTEM_INVISIBLE;
}

// Read-only is the base state of a column; one that is both pressed and hidden gives 0x8048.
uint32_t ColumnState(TLvColumn* column) {
  uint32_t state = STATE_SYSTEM_READONLY;
  if (column->Pressed()) state |= STATE_SYSTEM_PRESSED;
  if (!column->Visible()) state |= STATE_SYSTEM_INVISIBLE;
  return state;
}

// The root's get_accFocus and get_accSelection, for any object of the owner's tree.
HRESULT OwnerFocus(TLvOwnerListview* owner, VARIANT* child) {
  // CHILDID_SELF covers two cases: no item has the focus, or the focused item gets no accessible
  // object because accessibility is off or the control is being designed.
  TLvItem* focused = owner->FocusedItem();
  IUnknown* object = focused ? LvElementAccessible(focused) : nullptr;
  if (object)
    PutObject(object, child);
  else
    *child = win::VariantI4(win::CHILDID_SELF);
  return win::S_OK;
}

HRESULT OwnerSelection(TLvOwnerListview* owner, VARIANT* children) {
  *children = VARIANT();
  // An empty selection is a success with VT_EMPTY, which spares the client an enumerator without
  // elements.
  if (owner->SelectedCount() == 0) return win::S_OK;
  TLvItemArray items;
  owner->CollectSelectedItems(items);
  // The enumerator takes over the collected list, so selecting or deselecting items later does not
  // change what it walks. Even a single selected item is answered this way, not as a plain object.
  auto* e = new TLvAccessibleEnumVariantArray(std::move(items));
  children->vt = win::VT_UNKNOWN;
  return e->QueryInterface(win::IID_IUnknown, reinterpret_cast<void**>(&children->punkVal));
}

// One step of an enumeration: the accessible object of the element, or
// nothing when the owner keeps none.
bool FetchElement(TLvCollectionItem* element, VARIANT* out) {
  IUnknown* object = LvElementAccessible(element);
  PutObject(object, out);
  return object != nullptr;
}

// A group's or the header's Next: the objects of the collection's elements
// from the position, at most count and no further than the last.
HRESULT NextOf(TLvCollection* elements, int32_t& position, uint32_t count, VARIANT* items, uint32_t* fetched) {
  // The position moves on for an element without an object as well, so such elements are passed
  // over and never retried. With five elements, count 3 and no object for the second, the first,
  // third and fourth are returned and the position ends at 4. S_OK means at least one was fetched,
  // so a client has to read fetched for the number.
  uint32_t got = 0;
  while (got < count && position >= 0 && position < elements->Count())
    if (FetchElement(elements->Items(position++), &items[got])) ++got;
  if (fetched) *fetched = got;
  return got > 0 ? win::S_OK : win::S_FALSE;
}

// The element of child k (1..count) of a collection; null past either end.
TLvCollectionItem* ChildElement(TLvCollection* elements, int64_t k) {
  // The range is checked in 64 bits before the cast, so a huge child number cannot wrap around
  // into a valid index.
  return k >= 1 && k <= elements->Count() ? elements->Items(int32_t(k - 1)) : nullptr;
}

// Creates at most one object per slot. The owner, accessibility and design-time conditions only
// block creation: an object that already exists is returned whatever they say now.
IUnknown* MakeOnce(win::TComPtr<IUnknown>& slot, TLvOwnerListview* owner, TLvAccessibleManager* (*make)(TObject*),
                   TObject* linked) {
  if (!slot) {
    if (!owner || !owner->AccessibilityEnabled() || owner->Designing()) return nullptr;
    // The slot receives the reference from QueryInterface, and that reference keeps the new object
    // alive.
    make(linked)->QueryInterface(win::IID_IUnknown, slot.put_void());
  }
  return slot.get();
}

// The result carries no reference for the caller. It is good for immediate use while the slot
// still holds the object; whoever keeps or passes it on must take a reference through
// QueryInterface, as PutObject and ParentOut do.
win::IAccessible* Borrowed(IUnknown* object) {
  win::IAccessible* accessible = nullptr;
  if (!object || object->QueryInterface(win::IID_IAccessible, reinterpret_cast<void**>(&accessible)) != win::S_OK)
    return nullptr;
  // The element keeps the reference.
  accessible->Release();
  return accessible;
}

// The cast from void* back to TObject* is valid only because the element constructor stored a
// TObject*; the root stores an owner interface in the same field and must not come through here.
// Null fails the type test and throws as well.
template <class T>
void AssertLink(void* linked, const char* text) {
  if (!dynamic_cast<T*>(static_cast<TObject*>(linked))) throw EAssertionFailed(text);
}

// Gives the manager classes one common function signature, so that MakeOnce can take the class to
// create as a plain function pointer.
template <class Manager>
TLvAccessibleManager* Make(TObject* linked) {
  return new Manager(linked);
}

}  // namespace

// ---------------------------------------------------------------- the root

TLvAccessibleManager::TLvAccessibleManager(TLvOwnerListview* owner) : linked_(owner) {
  // A virtual call from a constructor does not reach a derived override, so this checks the root's
  // link only and the element managers run their own check.
  TLvAccessibleManager::ValidateOwner();
}

// Checks nothing itself: the concrete element managers call their own ValidateOwner from their
// constructor bodies.
TLvAccessibleManager::TLvAccessibleManager(TObject* element) : linked_(element) {}

TLvAccessibleManager::~TLvAccessibleManager() { linked_ = nullptr; }

void TLvAccessibleManager::ValidateOwner() {
  // The owner interface is the control's; only its absence can be wrong here.
  if (!linked_) throw EAssertionFailed("TLvAccessibleManager.Create not a TCustomLvListview type");
}

// Common start of the methods that need the element. Detachment is tested first, so a detached
// object answers NotFound even for a variant that holds no integer. k may be used only after S_OK,
// and its upper range is still unchecked then.
HRESULT TLvAccessibleManager::LinkedChild(const VARIANT& child, int64_t& k) const {
  if (Detached()) return NotFound;
  k = ChildOf(child);
  return k == kRefused ? win::E_INVALIDARG : win::S_OK;
}

// Each cast selects the base whose method table the requested id promises. The enumerator is the
// object itself, so clients that enumerate the same element share one position_ and need Reset to
// start from the first child.
HRESULT TLvAccessibleManager::QueryExtra(REFIID iid, void** out) {
  if (iid == win::IID_IEnumVARIANT) return win::AnswerInterface(static_cast<IEnumVARIANT*>(this), out);
  if (iid == IID_IListAccessibleLink) return win::AnswerInterface(static_cast<IListAccessibleLink*>(this), out);
  return win::E_NOINTERFACE;
}

HRESULT TLvAccessibleManager::get_accParent(IDispatch** parent) {
  *parent = nullptr;
  // The root stands for the client area, so its parent is the object of the same window as a
  // whole, which OBJID_WINDOW asks for. That needs a window handle; without one there is no parent
  // yet.
  if (Detached() || !Owner()->HandleAllocated()) return win::S_FALSE;
  return win::AccessibleObjectFromWindow(Owner()->Handle(), uint32_t(win::OBJID_WINDOW), win::IID_IDispatch,
                                         reinterpret_cast<void**>(parent));
}

// The extra child is the header, numbered after the last group and counted even while hidden. With
// three groups, children 1 to 3 are groups and 4 is the header.
HRESULT TLvAccessibleManager::get_accChildCount(int32_t* count) {
  *count = Detached() ? 0 : Owner()->Groups()->Count() + 1;
  return win::S_OK;
}

// Child objects are handed out by Next and accHitTest, not by number.
HRESULT TLvAccessibleManager::get_accChild(VARIANT, IDispatch** out) {
  *out = nullptr;
  return NotFound;
}

// Needs no link, unlike get_accState. With three groups, child 2 reads Groups(1), while 4 and any
// other number outside 1 to 3 answer as the header. The list itself succeeds with an empty name.
HRESULT TLvAccessibleManager::get_accName(VARIANT child, std::string* name) {
  name->clear();
  int64_t k = ChildOf(child);
  if (k == kRefused) return win::E_INVALIDARG;
  if (k == kSelf) return win::S_OK;
  // Without a link there are no groups: every child is the header.
  if (!Detached() && k >= 1 && k <= Owner()->Groups()->Count()) {
    *name = Owner()->Groups()->Groups(int32_t(k - 1))->Caption();
    return win::S_OK;
  }
  *name = "LvHeader";
  return win::S_OK;
}

// Unsupported text properties still clear their output, so the caller finds an empty string and no
// leftovers.
HRESULT TLvAccessibleManager::get_accValue(VARIANT, std::string* value) {
  value->clear();
  return NotFound;
}
HRESULT TLvAccessibleManager::get_accDescription(VARIANT, std::string* text) {
  text->clear();
  return NotFound;
}

// Follows the same numbering as get_accName and also works detached, when each nonzero child
// counts as the header.
HRESULT TLvAccessibleManager::get_accRole(VARIANT child, VARIANT* role) {
  *role = VARIANT();
  int64_t k = ChildOf(child);
  if (k == kRefused) return win::E_INVALIDARG;
  if (k == kSelf)
    *role = I4(ROLE_SYSTEM_LIST);
  else if (!Detached() && k >= 1 && k <= Owner()->Groups()->Count())
    *role = I4(ROLE_SYSTEM_GROUPING);
  else
    *role = I4(ROLE_SYSTEM_ROWHEADER);
  return win::S_OK;
}

// A state has to be read from live elements, so here a detached object fails where name and role
// still answer.
HRESULT TLvAccessibleManager::get_accState(VARIANT child, VARIANT* state) {
  *state = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k == kSelf)
    *state = I4(0);
  else if (k >= 1 && k <= Owner()->Groups()->Count())
    *state = I4(GroupState(Owner()->Groups()->Groups(int32_t(k - 1))));
  else
    *state = I4(HeaderState(Owner()->Header()));
  return win::S_OK;
}

HRESULT TLvAccessibleManager::get_accHelp(VARIANT, std::string* help) {
  help->clear();
  return NotFound;
}
HRESULT TLvAccessibleManager::get_accHelpTopic(std::string* file, VARIANT, int32_t*) {
  file->clear();
  return NotFound;
}
HRESULT TLvAccessibleManager::get_accKeyboardShortcut(VARIANT, std::string* shortcut) {
  shortcut->clear();
  return NotFound;
}

HRESULT TLvAccessibleManager::get_accFocus(VARIANT* child) {
  *child = VARIANT();
  return Detached() ? NotFound : OwnerFocus(Owner(), child);
}

HRESULT TLvAccessibleManager::get_accSelection(VARIANT* children) {
  *children = VARIANT();
  return Detached() ? NotFound : OwnerSelection(Owner(), children);
}

HRESULT TLvAccessibleManager::get_accDefaultAction(VARIANT, std::string* action) {
  action->clear();
  return NotFound;
}
HRESULT TLvAccessibleManager::accSelect(int32_t, VARIANT) { return NotFound; }

HRESULT TLvAccessibleManager::accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height, VARIANT child) {
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  TLvOwnerListview* owner = Owner();
  TRect screen;
  // The three kinds of child start from different coordinates: the list from its client rectangle,
  // a group from a view rectangle that has to be mapped to the client area first, and the header
  // from one that needs no such mapping.
  if (k == kSelf) {
    screen = ClientToScreen(owner, owner->ClientRect());
  } else if (k >= 1 && k <= owner->Groups()->Count()) {
    screen = ViewToScreen(owner, owner->Groups()->Groups(int32_t(k - 1))->DisplayRect);
  } else {
    // The header lies in window coordinates already, above the view.
    screen = ClientToScreen(owner, owner->Header()->ViewRect());
  }
  return PutLocation(screen, left, top, width, height, NotFound);
}

HRESULT TLvAccessibleManager::accNavigate(int32_t, VARIANT, VARIANT* end) {
  *end = VARIANT();
  return win::E_NOTIMPL;
}

// Searches from the most specific target outwards: header, item, group, and finally the list
// itself, which is the answer already set at the start. A point outside all of them therefore
// succeeds with CHILDID_SELF.
HRESULT TLvAccessibleManager::accHitTest(int32_t x, int32_t y, VARIANT* child) {
  *child = win::VariantI4(win::CHILDID_SELF);
  if (Detached()) return win::S_OK;
  TLvOwnerListview* owner = Owner();
  TPoint client{x, y};
  if (owner->HandleAllocated()) win::ScreenToClient(owner->Handle(), &client);
  // The header comes first because it lies above the view and its points must not be converted to
  // view coordinates.
  if (LvMouseMessageIsForHeader(owner, client, true) && owner->Header()) {
    PutObject(LvHeaderAccessible(owner->Header()), child);
    return win::S_OK;
  }
  // The conversion works on rectangles, so the point goes through as a 1 by 1 rectangle and its
  // corner is read back.
  TRect one = LvClientRectToView(owner, TRect(client.X, client.Y, client.X + 1, client.Y + 1), true);
  TPoint view{one.Left, one.Top};
  if (TLvItem* item = owner->Groups()->ItemByPoint(view)) {
    // Lying in the item's area is not enough: the item's view has the last word, and a miss there
    // lets the search go on to the group. An item that is hit but has no object ends the search
    // with CHILDID_SELF.
    if (item->View() && item->View()->HitsPoint(item, view, false)) {
      if (IUnknown* object = LvElementAccessible(item)) PutObject(object, child);
      return win::S_OK;
    }
  }
  if (TLvGroup* group = owner->Groups()->GroupAtPoint(view))
    if (IUnknown* object = LvElementAccessible(group)) PutObject(object, child);
  return win::S_OK;
}

HRESULT TLvAccessibleManager::accDoDefaultAction(VARIANT) { return NotFound; }
HRESULT TLvAccessibleManager::put_accName(VARIANT, const std::string&) { return win::E_NOTIMPL; }
HRESULT TLvAccessibleManager::put_accValue(VARIANT, const std::string&) { return win::E_NOTIMPL; }

HRESULT TLvAccessibleManager::Next(uint32_t count, VARIANT* items, uint32_t* fetched) {
  // position_ below the group count means a group, equal to it the header, and above it the end.
  // With two groups, four calls of Next(1) return the first group, the second, the header and then
  // S_FALSE, leaving position_ at 3.
  uint32_t got = 0;
  if (!Detached() && count > 0) {
    TLvGroups* groups = Owner()->Groups();
    while (position_ < groups->Count() && got < count)
      if (FetchElement(groups->Groups(position_++), &items[got])) ++got;
    // The header is one more element; passing it keeps a client that calls
    // Next(1) until S_FALSE from receiving it for ever.
    if (got < count && position_ == groups->Count()) {
      ++position_;
      if (IUnknown* header = LvHeaderAccessible(Owner()->Header())) PutObject(header, &items[got++]);
    }
  }
  if (fetched) *fetched = got;
  return got > 0 ? win::S_OK : win::S_FALSE;
}

HRESULT TLvAccessibleManager::Skip(uint32_t count) {
  // While attached, S_OK comes back even when the skip runs past the last child; the following
  // Next reports the end.
  if (Detached()) return win::S_FALSE;
  // Saturates: a huge count leaves the position past every child instead of wrapping.
  position_ = int32_t(std::min<int64_t>(int64_t(position_) + count, std::numeric_limits<int32_t>::max()));
  return win::S_OK;
}

HRESULT TLvAccessibleManager::Reset() {
  position_ = 0;
  return win::S_OK;
}

HRESULT TLvAccessibleManager::Clone(IEnumVARIANT** out) {
  *out = nullptr;
  return win::E_NOTIMPL;
}

// ---------------------------------------------------------------- groups

TLvGroupAccessibleManager::TLvGroupAccessibleManager(TObject* group) : TLvAccessibleManager(group) {
  TLvGroupAccessibleManager::ValidateOwner();
}

void TLvGroupAccessibleManager::ValidateOwner() {
  AssertLink<TLvGroup>(linked_, "TLvGroupAccessibleManager.Create not a TLvGroup type");
}

HRESULT TLvGroupAccessibleManager::get_accParent(IDispatch** parent) {
  *parent = nullptr;
  // A detached group, or one without an owner, is an error here, whereas an owner whose accessible
  // object is null gives S_FALSE through ParentOut.
  TLvOwnerListview* owner = Detached() ? nullptr : Group()->OwnerListview();
  if (!owner) return NotFound;
  return ParentOut(owner->AccessibleObject(), parent);
}

HRESULT TLvGroupAccessibleManager::get_accChildCount(int32_t* count) {
  *count = Detached() ? 0 : Group()->Items()->Count();
  return win::S_OK;
}

HRESULT TLvGroupAccessibleManager::get_accName(VARIANT child, std::string* name) {
  name->clear();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k == kSelf) {
    *name = Group()->Caption();
    return win::S_OK;
  }
  TLvCollectionItem* item = ChildElement(Group()->Items(), k);
  // Unlike the root, which maps surplus numbers to its header, a group refuses a number with no
  // item behind it.
  if (!item) return win::E_INVALIDARG;
  *name = item->Caption();
  return win::S_OK;
}

// Only the difference between self and child matters, so neither the link nor the item range is
// checked.
HRESULT TLvGroupAccessibleManager::get_accRole(VARIANT child, VARIANT* role) {
  *role = VARIANT();
  int64_t k = ChildOf(child);
  if (k == kRefused) return win::E_INVALIDARG;
  *role = I4(k == kSelf ? ROLE_SYSTEM_GROUPING : ROLE_SYSTEM_LISTITEM);
  return win::S_OK;
}

HRESULT TLvGroupAccessibleManager::get_accState(VARIANT child, VARIANT* state) {
  *state = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k == kSelf) {
    *state = I4(GroupState(Group()));
    return win::S_OK;
  }
  // The cast relies on a group's collection holding nothing but items. Null passes through it
  // unchanged and is caught by the next test.
  auto* item = static_cast<TLvItem*>(ChildElement(Group()->Items(), k));
  if (!item) return win::E_INVALIDARG;
  *state = I4(ItemState(item));
  return win::S_OK;
}

// Reports the focused item of the whole list, even when it belongs to another group. A detached
// group answers VT_EMPTY with S_OK, while the root answers NotFound.
HRESULT TLvGroupAccessibleManager::get_accFocus(VARIANT* child) {
  *child = VARIANT();
  TLvOwnerListview* owner = Detached() ? nullptr : Group()->OwnerListview();
  return owner ? OwnerFocus(owner, child) : win::S_OK;
}

HRESULT TLvGroupAccessibleManager::get_accSelection(VARIANT* children) {
  *children = VARIANT();
  TLvOwnerListview* owner = Detached() ? nullptr : Group()->OwnerListview();
  return owner ? OwnerSelection(owner, children) : win::S_OK;
}

HRESULT TLvGroupAccessibleManager::accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                                               VARIANT child) {
  TLvOwnerListview* owner = Detached() ? nullptr : Group()->OwnerListview();
  if (!owner) return NotFound;
  int64_t k = ChildOf(child);
  if (k == kRefused) return win::E_INVALIDARG;
  // The group and its items are both collection elements with a DisplayRect in view coordinates,
  // so one path serves either.
  TLvCollectionItem* element = k == kSelf ? Group() : ChildElement(Group()->Items(), k);
  if (!element) return win::E_INVALIDARG;
  return PutLocation(ViewToScreen(owner, element->DisplayRect), left, top, width, height, win::S_OK);
}

// Does not look at the point. Finding an item is the work of the root's accHitTest, which tries
// items before it falls back to their group.
HRESULT TLvGroupAccessibleManager::accHitTest(int32_t, int32_t, VARIANT* child) {
  *child = win::VariantI4(win::CHILDID_SELF);
  return win::S_OK;
}

HRESULT TLvGroupAccessibleManager::Next(uint32_t count, VARIANT* items, uint32_t* fetched) {
  // Has to come before NextOf, because the item collection can only be reached through a live
  // link.
  if (Detached() || count == 0) {
    if (fetched) *fetched = 0;
    return win::S_FALSE;
  }
  return NextOf(Group()->Items(), position_, count, items, fetched);
}

// ---------------------------------------------------------------- the header

TLvHeaderAccessibleManager::TLvHeaderAccessibleManager(TObject* header) : TLvAccessibleManager(header) {
  TLvHeaderAccessibleManager::ValidateOwner();
}

void TLvHeaderAccessibleManager::ValidateOwner() {
  AssertLink<TLvHeader>(linked_, "TLvHeaderAccessibleManager.Create not a TLvHeader type");
}

// Detached, without an owner, or with an owner that has no accessible object: all three end in
// S_FALSE, since ParentOut receives null.
HRESULT TLvHeaderAccessibleManager::get_accParent(IDispatch** parent) {
  *parent = nullptr;
  TLvOwnerListview* owner = Detached() ? nullptr : Header()->OwnerListview();
  return ParentOut(owner ? owner->AccessibleObject() : nullptr, parent);
}

// Hidden columns are counted too, which keeps child number k equal to collection index k - 1.
HRESULT TLvHeaderAccessibleManager::get_accChildCount(int32_t* count) {
  *count = Detached() ? 0 : Header()->Columns().Count();
  return win::S_OK;
}

HRESULT TLvHeaderAccessibleManager::get_accName(VARIANT child, std::string* name) {
  name->clear();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k == kSelf) {
    *name = "LvHeader";
    return win::S_OK;
  }
  TLvCollectionItem* column = ChildElement(&Header()->Columns(), k);
  if (!column) return win::E_INVALIDARG;
  *name = column->Caption();
  return win::S_OK;
}

// Needs the link, unlike a group's role, but does not check the number against the column count.
HRESULT TLvHeaderAccessibleManager::get_accRole(VARIANT child, VARIANT* role) {
  *role = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  *role = I4(k == kSelf ? ROLE_SYSTEM_ROWHEADER : ROLE_SYSTEM_COLUMN);
  return win::S_OK;
}

HRESULT TLvHeaderAccessibleManager::get_accState(VARIANT child, VARIANT* state) {
  *state = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k == kSelf) {
    *state = I4(HeaderState(Header()));
    return win::S_OK;
  }
  auto* column = static_cast<TLvColumn*>(ChildElement(&Header()->Columns(), k));
  if (!column) return win::E_INVALIDARG;
  *state = I4(ColumnState(column));
  return win::S_OK;
}

HRESULT TLvHeaderAccessibleManager::get_accFocus(VARIANT* child) {
  *child = VARIANT();
  return NotFound;
}

HRESULT TLvHeaderAccessibleManager::get_accSelection(VARIANT* children) {
  *children = VARIANT();
  return NotFound;
}

HRESULT TLvHeaderAccessibleManager::accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                                                VARIANT child) {
  TLvOwnerListview* owner = Detached() ? nullptr : Header()->OwnerListview();
  if (!owner) return NotFound;
  int64_t k = ChildOf(child);
  if (k == kRefused) return win::E_INVALIDARG;
  // A column's rectangle is available only from the column's own object, not by child number.
  if (k != kSelf) return NotFound;
  // Bypasses PutLocation on purpose of the result: an empty header rectangle is reported with its
  // zero size and S_OK, where the root answers NotFound for the same header.
  TRect screen = ClientToScreen(owner, Header()->ViewRect());
  *left = screen.Left;
  *top = screen.Top;
  *width = screen.Width();
  *height = screen.Height();
  return win::S_OK;
}

HRESULT TLvHeaderAccessibleManager::accHitTest(int32_t x, int32_t y, VARIANT* child) {
  *child = VARIANT();
  TLvOwnerListview* owner = Detached() ? nullptr : Header()->OwnerListview();
  if (!owner) return win::S_FALSE;
  *child = win::VariantI4(win::CHILDID_SELF);
  // A hidden header answers for itself without testing its columns.
  if (!Header()->Visible()) return win::S_OK;
  // Column rectangles do not move when the view scrolls, so the offset is added to the point: with
  // OffsetX at 100, a client x of 40 is tested as 140.
  TPoint point{x, y};
  if (owner->HandleAllocated()) win::ScreenToClient(owner->Handle(), &point);
  // The header scrolls sideways with the view, never up or down.
  point.X += owner->OffsetX();
  TLvColumns& columns = Header()->Columns();
  for (int32_t i = 0; i < columns.Count(); ++i) {
    TLvCollectionItem* column = columns.Items(i);
    // The first visible column that contains the point ends the search. Beside the columns the
    // answer stays CHILDID_SELF.
    if (column->Visible() && column->DisplayRect.Contains(point)) {
      PutObject(LvElementAccessible(column), child);
      break;
    }
  }
  return win::S_OK;
}

HRESULT TLvHeaderAccessibleManager::Next(uint32_t count, VARIANT* items, uint32_t* fetched) {
  if (Detached() || count == 0) {
    if (fetched) *fetched = 0;
    return win::S_FALSE;
  }
  return NextOf(&Header()->Columns(), position_, count, items, fetched);
}

// ---------------------------------------------------------------- leaves

HRESULT TLvLeafAccessibleManager::get_accChildCount(int32_t* count) {
  *count = 0;
  return win::S_OK;
}

// Items and columns have nothing to enumerate. Next leaves the array alone and reports 0 fetched,
// and Skip, Reset and Clone answer S_FALSE without touching position_.
HRESULT TLvLeafAccessibleManager::Next(uint32_t, VARIANT*, uint32_t* fetched) {
  if (fetched) *fetched = 0;
  return win::S_FALSE;
}
HRESULT TLvLeafAccessibleManager::Skip(uint32_t) { return win::S_FALSE; }
HRESULT TLvLeafAccessibleManager::Reset() { return win::S_FALSE; }
HRESULT TLvLeafAccessibleManager::Clone(IEnumVARIANT** out) {
  *out = nullptr;
  return win::S_FALSE;
}

// ---------------------------------------------------------------- items

TLvItemAccessibleManager::TLvItemAccessibleManager(TObject* item) : TLvLeafAccessibleManager(item) {
  TLvItemAccessibleManager::ValidateOwner();
}

void TLvItemAccessibleManager::ValidateOwner() {
  AssertLink<TLvItem>(linked_, "TLvItemAccessibleManager.Create not a TLvItem type");
}

HRESULT TLvItemAccessibleManager::get_accParent(IDispatch** parent) {
  *parent = nullptr;
  if (Detached()) return NotFound;
  // Asking for the parent creates the group's object if it does not exist yet. An item without a
  // group gives S_FALSE.
  TLvGroup* group = Item()->OwnerGroup();
  return ParentOut(group ? LvElementAccessible(group) : nullptr, parent);
}

HRESULT TLvItemAccessibleManager::get_accName(VARIANT child, std::string* name) {
  name->clear();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  // A leaf has no children, yet a nonzero child number succeeds here with an empty name;
  // get_accState and accLocation answer NotFound for it.
  if (k == kSelf) *name = Item()->Caption();
  return win::S_OK;
}

HRESULT TLvItemAccessibleManager::get_accRole(VARIANT child, VARIANT* role) {
  *role = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k == kSelf) *role = I4(ROLE_SYSTEM_LISTITEM);
  return win::S_OK;
}

HRESULT TLvItemAccessibleManager::get_accState(VARIANT child, VARIANT* state) {
  *state = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k != kSelf) return NotFound;
  *state = I4(ItemState(Item()));
  return win::S_OK;
}

// Same rule as for a group: the answer is the focused item of the whole list, not whether this
// item has the focus.
HRESULT TLvItemAccessibleManager::get_accFocus(VARIANT* child) {
  *child = VARIANT();
  TLvOwnerListview* owner = Detached() ? nullptr : Item()->OwnerListview();
  return owner ? OwnerFocus(owner, child) : win::S_OK;
}

HRESULT TLvItemAccessibleManager::get_accSelection(VARIANT* children) {
  *children = VARIANT();
  TLvOwnerListview* owner = Detached() ? nullptr : Item()->OwnerListview();
  return owner ? OwnerSelection(owner, children) : win::S_OK;
}

HRESULT TLvItemAccessibleManager::accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                                              VARIANT child) {
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  TLvOwnerListview* owner = Item()->OwnerListview();
  if (k != kSelf || !owner) return NotFound;
  // An item with an empty rectangle has no place on the screen and is reported as NotFound.
  return PutLocation(ViewToScreen(owner, Item()->DisplayRect), left, top, width, height, NotFound);
}

HRESULT TLvItemAccessibleManager::accHitTest(int32_t, int32_t, VARIANT* child) {
  *child = win::VariantI4(win::CHILDID_SELF);
  return Detached() ? NotFound : win::S_OK;
}

// The one property a client can change. It goes through only for the item itself and while the
// owner allows editing; otherwise the caption stays as it is and S_FALSE tells the client so.
HRESULT TLvItemAccessibleManager::put_accName(VARIANT child, const std::string& name) {
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  TLvOwnerListview* owner = Item()->OwnerListview();
  if (k != kSelf || !owner || !owner->EditingEnabled()) return win::S_FALSE;
  Item()->SetCaption(name);
  return win::S_OK;
}

// ---------------------------------------------------------------- columns

TLvColumnAccessibleManager::TLvColumnAccessibleManager(TObject* column) : TLvLeafAccessibleManager(column) {
  TLvColumnAccessibleManager::ValidateOwner();
}

void TLvColumnAccessibleManager::ValidateOwner() {
  AssertLink<TLvColumn>(linked_, "TLvColumnAccessibleManager.Create not a TLvColumn type");
}

HRESULT TLvColumnAccessibleManager::get_accParent(IDispatch** parent) {
  *parent = nullptr;
  if (Detached()) return NotFound;
  // The parent is the header, not the column collection in between, and its object is created on
  // demand.
  TLvHeader* header = Column()->OwnerHeader();
  return ParentOut(header ? LvHeaderAccessible(header) : nullptr, parent);
}

HRESULT TLvColumnAccessibleManager::get_accName(VARIANT child, std::string* name) {
  name->clear();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  // Stricter than an item: a nonzero child number is an error here, not an empty name.
  if (k != kSelf) return NotFound;
  *name = Column()->Caption();
  return win::S_OK;
}

HRESULT TLvColumnAccessibleManager::get_accRole(VARIANT child, VARIANT* role) {
  *role = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k == kSelf) *role = I4(ROLE_SYSTEM_COLUMN);
  return win::S_OK;
}

HRESULT TLvColumnAccessibleManager::get_accState(VARIANT child, VARIANT* state) {
  *state = VARIANT();
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  if (k != kSelf) return NotFound;
  *state = I4(ColumnState(Column()));
  return win::S_OK;
}

HRESULT TLvColumnAccessibleManager::get_accFocus(VARIANT* child) {
  *child = VARIANT();
  return NotFound;
}

HRESULT TLvColumnAccessibleManager::get_accSelection(VARIANT* children) {
  *children = VARIANT();
  return NotFound;
}

HRESULT TLvColumnAccessibleManager::accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                                                VARIANT child) {
  int64_t k = 0;
  if (HRESULT hr = LinkedChild(child, k); hr != win::S_OK) return hr;
  TLvOwnerListview* owner = Column()->OwnerListview();
  TLvHeader* header = Column()->OwnerHeader();
  if (k != kSelf || !owner || !header) return NotFound;
  // Works on a copy, so the column keeps its real rectangle. While the header's live height is 0
  // the column is reported with zero height, but its left, top and width remain.
  TRect r = Column()->DisplayRect;
  if (header->LiveHeight() == 0) r.Bottom = r.Top;
  TRect screen = ClientToScreen(owner, r);
  *left = screen.Left;
  *top = screen.Top;
  *width = screen.Width();
  *height = screen.Height();
  return win::S_OK;
}

HRESULT TLvColumnAccessibleManager::accHitTest(int32_t, int32_t, VARIANT* child) {
  *child = VARIANT();
  // The point is not tested: a column under a visible header always answers for itself. Detached,
  // without a header or under a hidden one, the result is VT_EMPTY with S_FALSE.
  TLvHeader* header = Detached() ? nullptr : Column()->OwnerHeader();
  if (!header || !header->Visible()) return win::S_FALSE;
  *child = win::VariantI4(win::CHILDID_SELF);
  return win::S_OK;
}

// ---------------------------------------------------------------- the selection enumerator

HRESULT TLvAccessibleEnumVariantArray::QueryInterface(REFIID iid, void** out) {
  if (!out) return win::E_POINTER;
  // Only the enumeration can be asked for; unlike the managers, this object is not itself
  // IAccessible.
  if (iid == win::IID_IUnknown || iid == win::IID_IEnumVARIANT) return win::AnswerInterface(this, out);
  *out = nullptr;
  return win::E_NOINTERFACE;
}

// Works as NextOf does, but over the enumerator's own list: items without an accessible object are
// passed over, and S_FALSE comes only when nothing was fetched.
HRESULT TLvAccessibleEnumVariantArray::Next(uint32_t count, VARIANT* items, uint32_t* fetched) {
  uint32_t got = 0;
  while (got < count && size_t(position_) < items_.size())
    if (FetchElement(items_[size_t(position_++)], &items[got])) ++got;
  if (fetched) *fetched = got;
  return got > 0 ? win::S_OK : win::S_FALSE;
}

HRESULT TLvAccessibleEnumVariantArray::Skip(uint32_t count) {
  // Adds in 64 bits and clamps: position 2 with a count of 4294967295 ends at 2147483647. Next
  // then sees a position past the list and does not advance it further.
  position_ = int32_t(std::min<int64_t>(int64_t(position_) + count, std::numeric_limits<int32_t>::max()));
  return win::S_OK;
}

HRESULT TLvAccessibleEnumVariantArray::Reset() {
  position_ = 0;
  return win::S_OK;
}

HRESULT TLvAccessibleEnumVariantArray::Clone(IEnumVARIANT** out) {
  // The clone gets its own copy of the item list, so it does not depend on how long the original
  // lives.
  auto* e = new TLvAccessibleEnumVariantArray(items_);
  return e->QueryInterface(win::IID_IEnumVARIANT, reinterpret_cast<void**>(out));
}

// ---------------------------------------------------------------- elements

win::IAccessible* LvElementAccessible(TLvCollectionItem* element) {
  // No new object is made for an element that is being destroyed, as it would link to something
  // about to vanish. One that already exists is still handed out.
  if (element->Destroying()) return Borrowed(element->AccessibleObject.get());
  TLvAccessibleManager* (*make)(TObject*) = nullptr;
  if (dynamic_cast<TLvItem*>(element))
    make = &Make<TLvItemAccessibleManager>;
  else if (dynamic_cast<TLvGroup*>(element))
    make = &Make<TLvGroupAccessibleManager>;
  else if (dynamic_cast<TLvColumn*>(element))
    make = &Make<TLvColumnAccessibleManager>;
  // Elements of other kinds have no accessible object, and callers must be ready for null.
  if (!make) return nullptr;
  return Borrowed(MakeOnce(element->AccessibleObject, element->OwnerListview(), make, element));
}

// The header has its own slot and function and is not looked up by LvElementAccessible. The
// argument must not be null, since its slot is read at once.
win::IAccessible* LvHeaderAccessible(TLvHeader* header) {
  return Borrowed(
      MakeOnce(header->AccessibleObject, header->OwnerListview(), &Make<TLvHeaderAccessibleManager>, header));
}

// The order matters: dropping the slot's reference alone would leave an object that a client still
// holds pointing at a dead element, so the link is cut first. An object that does not know the
// link interface is simply released, and an empty slot is left as it is.
void LvDetachAccessible(win::TComPtr<IUnknown>& object) {
  if (!object) return;
  win::TComPtr<IListAccessibleLink> link;
  if (object->QueryInterface(IID_IListAccessibleLink, link.put_void()) == win::S_OK) link->Detach();
  object = {};
}

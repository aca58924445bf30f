/*
 * Answers an accessibility client by translating its calls into the virtual operations that a
 * descendant overrides. A typical entry point checks its output pointer, enters Guarded, asks
 * OwnerAlive, turns the client's child identifier into an element id, tests a property bit and
 * only then calls the operation. Results travel the other way: an index becomes an identifier
 * again, and ChildIdToDispatch swaps that for an object when the child has a helper of its own.
 * The methods share the flag that the base DetachOwner clears, after which they return before an
 * operation can touch the owner.
 */
#include "ui/lookandfeel/cxAccessibility.h"

#include "platform/rtl/text.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/menus.h"
#include "ui/lookandfeel/dxCore.h"

using namespace win;

const IID IID_IcxAccessibilityHelper{0xD4890860, 0x09B2, 0x4648, {0xBD, 0x9E, 0xDF, 0xFB, 0xD1, 0x40, 0xE5, 0xF1}};

namespace {

// Descendants may throw (the base operations do when not overridden); the
// client gets E_FAIL instead of an exception crossing the interface.
template <class Body>
HRESULT Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return E_FAIL;
  }
}

// The child identifier a variant holds: empty means the object itself.
bool ChildIdValue(const VARIANT& v, int32_t& id) {
  if (v.vt == VT_EMPTY) {
    id = CHILDID_SELF;
    return true;
  }
  // Other variant types, even other integer types, are refused; callers turn this into
  // E_INVALIDARG.
  if (v.vt != VT_I4) return false;
  id = v.lVal;
  return true;
}

// Clears before overwriting so that a reference the variant holds is released; the variant must
// therefore be initialised already.
void SetI4(VARIANT* v, int32_t value) {
  VariantClear(v);
  *v = VariantI4(value);
}

}  // namespace

// NAVDIR_FIRSTCHILD and NAVDIR_LASTCHILD are not expected here, because accNavigate deals with
// them first. The default covers NAVDIR_UP and also turns any unknown value into andUp.
TcxAccessibilityNavigationDirection cxNavigationDirectionOf(int32_t navDir) {
  switch (navDir) {
    case NAVDIR_LEFT: return andLeft;
    case NAVDIR_RIGHT: return andRight;
    case NAVDIR_DOWN: return andDown;
    case NAVDIR_PREVIOUS: return andPrev;
    case NAVDIR_NEXT: return andNext;
    default: return andUp;
  }
}

// ---------------------------------------------------------------- base operations

bool TcxAccessibilityHelper::IsSimpleElement(int32_t) { throw EdxException(""); }
int32_t TcxAccessibilityHelper::IndexOfChild(TcxAccessibilityHelper*) { throw EdxException(""); }
void TcxAccessibilityHelper::ValueText(int32_t, std::string&) { throw EdxException(""); }
int32_t TcxAccessibilityHelper::NavigateFrom(int32_t, TcxAccessibilityNavigationDirection) { throw EdxException(""); }

// Reports no focus, which get_accFocus turns into S_FALSE.
bool TcxAccessibilityHelper::FocusedElement(bool& isChild, int32_t& index) {
  isChild = false;
  index = -1;
  return false;
}

TcxAccessibleObjectHitTest TcxAccessibilityHelper::HitTestElement(int32_t, int32_t, int32_t& index) {
  index = -1;
  return aohtNone;
}

void TcxAccessibilityHelper::KeyboardShortcutInfo(int32_t, uint16_t& shortCut, std::string& caption) {
  shortCut = 0;
  caption.clear();
}

// ---------------------------------------------------------------- protocol routines

bool TcxAccessibilityHelper::IsVisible() { return (StateOf(0) & STATE_SYSTEM_INVISIBLE) == 0; }

// Climbs the ParentHelper links until one is null, so a helper without a parent returns itself.
// The links must not form a cycle, or the loop never ends.
TcxAccessibilityHelper* TcxAccessibilityHelper::TopmostHelper() {
  TcxAccessibilityHelper* helper = this;
  while (TcxAccessibilityHelper* parent = helper->ParentHelper()) helper = parent;
  return helper;
}

// Sets S_OK even when it returns false: callers return that result at once, so a client still
// holding the object after its owner is gone gets success rather than an error.
bool TcxAccessibilityHelper::OwnerAlive(HRESULT& result) const {
  result = S_OK;
  return ownerAlive_;
}

// Accepts only the object itself and simple elements. With three simple children, identifier 3
// gives element id 2 and identifier 4 gives E_INVALIDARG. A child with its own helper is refused
// too, since the client has to address that object directly. On false, the caller must return the
// result unchanged.
bool TcxAccessibilityHelper::ElementIdOf(const VARIANT& childId, int32_t& elementId, HRESULT& result) {
  if (!OwnerAlive(result)) return false;
  int32_t id;
  if (!ChildIdValue(childId, id)) {
    result = E_INVALIDARG;
    return false;
  }
  if (id == CHILDID_SELF) {
    elementId = 0;
    return true;
  }
  // A negative identifier is checked here so that IsSimpleElement never sees a bad index.
  if (id < 0 || id > ChildTotal() || !IsSimpleElement(id - 1)) {
    result = E_INVALIDARG;
    return false;
  }
  elementId = id - 1;
  return true;
}

// Leaves the variant alone for the object itself, for a simple element or for anything but a
// VT_I4. Otherwise it ends up holding the child's object, or empty when ChildAt returns null.
void TcxAccessibilityHelper::ChildIdToDispatch(VARIANT& v) {
  if (v.vt != VT_I4 || v.lVal <= 0 || IsSimpleElement(v.lVal - 1)) return;
  // The child is looked up before VariantClear, because clearing discards the identifier it is
  // found by.
  TcxAccessibilityHelper* child = ChildAt(v.lVal - 1);
  VariantClear(&v);
  if (!child) return;
  v.vt = VT_DISPATCH;
  v.pdispVal = child->AccessibleIntf();
  // The variant owns this reference; the client's VariantClear releases it.
  v.pdispVal->AddRef();
}

HRESULT TcxAccessibilityHelper::ResultFromText(const std::string& text) { return text.empty() ? S_FALSE : S_OK; }

template <class Body>
HRESULT TcxAccessibilityHelper::OnElement(const VARIANT& child, Body body) {
  return Guarded([&] {
    int32_t element = 0;
    HRESULT result = S_OK;
    // For a dead owner this returns S_OK without running the body, so outputs keep whatever the
    // caller preset before OnElement.
    if (!ElementIdOf(child, element, result)) return result;
    return body(element);
  });
}

// The text is cleared before anything can fail, so an error or a dead owner leaves it empty. A
// mask of 0 skips the property test, which get_accName uses because a name has no property bit.
template <class Produce>
HRESULT TcxAccessibilityHelper::ElementText(const VARIANT& child, std::string* out, uint32_t mask, Produce produce) {
  if (!out) return E_POINTER;
  out->clear();
  return OnElement(child, [&](int32_t element) {
    if (mask != 0 && !HasProperty(element, mask)) return DISP_E_MEMBERNOTFOUND;
    return produce(element, *out);
  });
}

// ---------------------------------------------------------------- further interfaces

HRESULT TcxAccessibilityHelper::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IOleWindow) return AnswerInterface<IOleWindow>(this, out);
  if (iid == IID_IcxAccessibilityHelper) return AnswerInterface<IcxAccessibilityHelper>(this, out);
  return E_NOINTERFACE;
}

// ---------------------------------------------------------------- IAccessible

HRESULT TcxAccessibilityHelper::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  return Guarded([&] {
    HRESULT result;
    if (!OwnerAlive(result)) return result;
    // Without the accessibility runtime there is no window parent to ask.
    TcxAccessibilityHelper* helper = ParentHelper();
    // No parent is a valid answer, not an error: S_FALSE with the null pointer set above.
    if (!helper) return S_FALSE;
    *parent = helper->AccessibleIntf();
    (*parent)->AddRef();
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::get_accChildCount(int32_t* count) {
  if (!count) return E_POINTER;
  return Guarded([&] {
    HRESULT result;
    if (!OwnerAlive(result)) return result;
    *count = ChildTotal();
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::get_accChild(VARIANT child, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return Guarded([&] {
    HRESULT result;
    if (!OwnerAlive(result)) return result;
    int32_t id;
    // An empty variant would pass ChildIdValue as the object itself, so the type is tested first;
    // only identifiers from 1 to ChildTotal name a child.
    if (child.vt != VT_I4 || !ChildIdValue(child, id) || id < 1 || id > ChildTotal()) return E_INVALIDARG;
    // A simple element has no object to hand out. S_FALSE with a null pointer tells the client to
    // keep using this object together with the child identifier.
    if (IsSimpleElement(id - 1)) return S_FALSE;
    if (TcxAccessibilityHelper* helper = ChildAt(id - 1)) {
      *out = helper->AccessibleIntf();
      (*out)->AddRef();
    }
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::get_accName(VARIANT child, std::string* name) {
  return ElementText(child, name, 0, [&](int32_t element, std::string& text) {
    NameText(element, text);
    // An empty name gives S_FALSE, whereas get_accValue below answers S_OK for an empty value,
    // since an empty value is still a value.
    return ResultFromText(text);
  });
}

HRESULT TcxAccessibilityHelper::get_accValue(VARIANT child, std::string* value) {
  return ElementText(child, value, cxAccessibleObjectValueProperty, [&](int32_t element, std::string& text) {
    ValueText(element, text);
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::get_accDescription(VARIANT child, std::string* text) {
  return ElementText(child, text, cxAccessibleObjectDescriptionProperty, [&](int32_t element, std::string& t) {
    DescriptionText(element, t);
    return ResultFromText(t);
  });
}

HRESULT TcxAccessibilityHelper::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  // VariantInit rather than VariantClear, because an output variant may arrive with undefined
  // contents that must not be released.
  VariantInit(role);
  return OnElement(child, [&](int32_t element) {
    SetI4(role, int32_t(RoleOf(element)));
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  return OnElement(child, [&](int32_t element) {
    SetI4(state, int32_t(StateOf(element)));
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::get_accHelp(VARIANT, std::string* help) {
  if (help) help->clear();
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TcxAccessibilityHelper::get_accHelpTopic(std::string* file, VARIANT, int32_t* topic) {
  if (file) file->clear();
  if (topic) *topic = 0;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TcxAccessibilityHelper::get_accKeyboardShortcut(VARIANT child, std::string* shortcut) {
  return ElementText(child, shortcut, cxAccessibleObjectKeyboardShortcutProperty,
                     [&](int32_t element, std::string& text) {
                       uint16_t shortCut = 0;
                       std::string caption;
                       KeyboardShortcutInfo(element, shortCut, caption);
                       // A hotkey found in the caption wins and is reported as a single upper-case
                       // character; the shortcut code is used only when the caption has none.
                       if (char32_t key = GetHotkey(caption))
                         text = CodePointToUtf8(CpUpperChar(key));
                       else
                         text = ShortCutToText(shortCut);
                       return ResultFromText(text);
                     });
}

HRESULT TcxAccessibilityHelper::get_accFocus(VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  return Guarded([&] {
    HRESULT result;
    if (!OwnerAlive(result)) return result;
    // The focus property belongs to the object as a whole, hence element id 0.
    if (!HasProperty(0, cxAccessibleObjectFocusProperty)) return DISP_E_MEMBERNOTFOUND;
    bool isChild = false;
    int32_t index = -1;
    if (!FocusedElement(isChild, index)) return S_FALSE;
    // A focused child at index 2 is reported as identifier 3, then replaced by its object if it
    // has its own helper.
    SetI4(child, isChild ? index + 1 : CHILDID_SELF);
    ChildIdToDispatch(*child);
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::get_accSelection(VARIANT* children) {
  if (children) VariantClear(children);
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT TcxAccessibilityHelper::get_accDefaultAction(VARIANT child, std::string* action) {
  return ElementText(child, action, cxAccessibleObjectDefaultActionProperty, [&](int32_t element, std::string& t) {
    DefaultActionText(element, t);
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::accSelect(int32_t, VARIANT) { return DISP_E_MEMBERNOTFOUND; }

HRESULT TcxAccessibilityHelper::accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                                            VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  return OnElement(child, [&](int32_t element) {
    // The location bit is read from the object, not from the element, so one bit covers the object
    // and its simple children. The zeros stored beforehand remain when the call is refused.
    if (!HasProperty(0, cxAccessibleObjectLocationAndChildrenProperty)) return DISP_E_MEMBERNOTFOUND;
    TRect bounds;
    ScreenBoundsOf(element, bounds);
    *left = bounds.Left;
    *top = bounds.Top;
    *width = bounds.Width();
    *height = bounds.Height();
    return S_OK;
  });
}

// Takes one of three routes: first or last child of this object, a step from one child to a
// sibling, or a step from the object itself, which is passed to the parent.
HRESULT TcxAccessibilityHelper::accNavigate(int32_t direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  HRESULT answer = Guarded([&] {
    HRESULT result;
    if (!OwnerAlive(result)) return result;
    int32_t from;
    if (!ChildIdValue(start, from)) return E_INVALIDARG;
    const bool canNavigate = HasProperty(0, cxAccessibleObjectLocationAndChildrenProperty);
    if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
      // First and last child make sense only from the object itself, as a simple element has no
      // children.
      if (from != CHILDID_SELF) return E_INVALIDARG;
      if (!canNavigate) return DISP_E_MEMBERNOTFOUND;
      const int32_t n = ChildTotal();
      if (n <= 0) return S_FALSE;
      SetI4(end, direction == NAVDIR_FIRSTCHILD ? 1 : n);
      ChildIdToDispatch(*end);
      return S_OK;
    }
    if (from != CHILDID_SELF) {
      if (from < 0 || from > ChildTotal()) return E_INVALIDARG;
      if (!canNavigate) return DISP_E_MEMBERNOTFOUND;
      const int32_t to = NavigateFrom(from - 1, cxNavigationDirectionOf(direction));
      // NavigateFrom returns the index it was given to say there is nowhere to go. From identifier
      // 3 it receives index 2: a result of 2 gives S_FALSE, a result of 1 gives identifier 2.
      if (to == from - 1) return S_FALSE;
      SetI4(end, to + 1);
      ChildIdToDispatch(*end);
      return S_OK;
    }
    // From the object itself the parent answers, in its own child identifiers.
    // A parent whose owner is gone is not asked anything.
    TcxAccessibilityHelper* parent = ParentHelper();
    if (!parent) return S_FALSE;
    // Answers S_OK with an empty end, matching what a helper with a dead owner of its own returns.
    if (!parent->IsOwnerObjectAlive()) return S_OK;
    if (!parent->HasProperty(0, cxAccessibleObjectLocationAndChildrenProperty)) return S_FALSE;
    // If this object is the parent's child at index 1, the parent is asked to navigate from
    // identifier 2 and so takes its sibling route. It writes straight into end, so the result is
    // already in the parent's terms. Any answer other than S_OK, errors included, becomes S_FALSE
    // here.
    const HRESULT parentAnswer = parent->accNavigate(direction, VariantI4(parent->IndexOfChild(this) + 1), end);
    return parentAnswer == S_OK ? S_OK : S_FALSE;
  });
  // Also covers an exception thrown after end was filled, so no stale identifier or reference
  // reaches the client.
  if (answer != S_OK) VariantClear(end);
  return answer;
}

HRESULT TcxAccessibilityHelper::accHitTest(int32_t x, int32_t y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  HRESULT answer = Guarded([&] {
    HRESULT result;
    if (!OwnerAlive(result)) return result;
    if (!HasProperty(0, cxAccessibleObjectLocationAndChildrenProperty)) return DISP_E_MEMBERNOTFOUND;
    TRect bounds;
    ScreenBoundsOf(0, bounds);
    // The bounds are tested first, so HitTestElement is asked only about points inside the object.
    // A point outside leaves the variant empty and ends as S_FALSE.
    if (bounds.Contains(TPoint(x, y))) {
      int32_t index = -1;
      switch (HitTestElement(x, y, index)) {
        case aohtSelf: SetI4(child, CHILDID_SELF); break;
        case aohtChild:
          SetI4(child, index + 1);
          ChildIdToDispatch(*child);
          break;
        case aohtNone: break;
      }
    }
    // The variant's type doubles as the found flag. A child whose helper cannot be obtained has
    // been emptied by ChildIdToDispatch and therefore counts as no hit.
    return child->vt != VT_EMPTY ? S_OK : S_FALSE;
  });
  // S_FALSE needs no clearing, because it is returned only when the variant is already empty.
  if (answer != S_OK && answer != S_FALSE) VariantClear(child);
  return answer;
}

HRESULT TcxAccessibilityHelper::accDoDefaultAction(VARIANT child) {
  return OnElement(child, [&](int32_t element) {
    // The bit is tested for the element itself, so an object can offer an action on some of its
    // children and refuse it on others.
    if (!HasProperty(element, cxAccessibleObjectDefaultActionProperty)) return DISP_E_MEMBERNOTFOUND;
    PerformDefaultAction(element);
    return S_OK;
  });
}

HRESULT TcxAccessibilityHelper::put_accName(VARIANT, const std::string&) { return DISP_E_MEMBERNOTFOUND; }

HRESULT TcxAccessibilityHelper::put_accValue(VARIANT child, const std::string& value) {
  return OnElement(child, [&](int32_t element) {
    // The same bit gates reading and writing, so an element that exposes a value also accepts this
    // call; the base AssignValue then ignores the text.
    if (!HasProperty(element, cxAccessibleObjectValueProperty)) return DISP_E_MEMBERNOTFOUND;
    AssignValue(element, value);
    return S_OK;
  });
}

// ---------------------------------------------------------------- IOleWindow

HRESULT TcxAccessibilityHelper::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  return Guarded([&] {
    HRESULT result;
    // Once the owner is gone the client gets S_OK with a null window, and OwnerWindow is not
    // called.
    if (!OwnerAlive(result)) return result;
    *window = OwnerWindow();
    return S_OK;
  });
}

// Accepts the mode change and does nothing with it.
HRESULT TcxAccessibilityHelper::ContextSensitiveHelp(BOOL) { return S_OK; }

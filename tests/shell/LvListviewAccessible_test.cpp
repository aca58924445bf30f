// The accessible objects of items and columns, the selection enumerator and
// the root's answers, driven by direct calls over the test owner.
#include <gtest/gtest.h>

#include <vector>

#include "lv_test_owner.h"
#include "platform/com/oleacc.h"
#include "shell/LvListviewAccessible.h"

using namespace win;

namespace {

// These are the Active Accessibility state bits and role numbers that screen readers receive. The
// states are separate bits and are combined with OR; a role is a single number and is compared
// whole.
constexpr uint32_t kSelected = 0x2, kFocused = 0x4, kPressed = 0x8, kReadOnly = 0x40, kHotTracked = 0x80,
                   kExpanded = 0x200, kCollapsed = 0x400, kInvisible = 0x8000, kSelectable = 0x200000,
                   kMultiSelectable = 0x1000000;
constexpr int32_t kRoleGrouping = 0x14, kRoleRowHeader = 0x1A, kRoleColumn = 0x1B, kRoleList = 0x21,
                  kRoleListItem = 0x22;

// Child ids follow the accessibility convention: 0 (CHILDID_SELF) is the object itself, and
// children count from 1, so child k stands at index k - 1.
VARIANT Child(int32_t k) { return VariantI4(k); }
VARIANT Self() { return VariantI4(CHILDID_SELF); }
// A date is a valid VARIANT that holds neither an integer nor a pointer, so it must be refused as
// a child id and needs no clearing.
VARIANT NotAnInteger() {
  VARIANT v;
  v.vt = VT_DATE;
  v.date = 1.0;
  return v;
}

// One owner with a group "Photos" of three items and two columns. No window exists until a test
// asks for one, so most answers here have to work without it.
class LvAccessibleTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  TLvGroup* group = nullptr;
  std::vector<TLvItem*> items;

  void SetUp() override {
    // Has to be set before anything is added, because elements get their accessible objects when
    // they are created.
    owner.accessibility = true;
    group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
    group->SetCaption("Photos");
    for (const char* name : {"left.mpo", "right.jps", "pair.mpo"}) {
      auto* item = static_cast<TLvItem*>(group->Items()->Add(nullptr));
      item->SetCaption(name);
      items.push_back(item);
    }
    // The widths matter to the location tests: the second column starts at x = 60 and is 40 wide.
    owner.AddColumns({60, 40});
    owner.header.Columns().Items(0)->SetCaption("Name");
  }
  void TearDown() override {
    if (owner.window) DestroyWindow(owner.window);
  }
  // The pointer is borrowed: the element keeps the reference. A test that needs the object to
  // outlive its element must add a reference itself.
  IAccessible* Of(TLvCollectionItem* element) { return LvElementAccessible(element); }
  static uint32_t State(IAccessible* a, VARIANT child = Self()) {
    VARIANT v;
    EXPECT_EQ(a->get_accState(child, &v), S_OK);
    return uint32_t(v.lVal);
  }
  // A real window whose client area starts away from the screen origin.
  void PlaceWindow(int32_t x, int32_t y) {
    // A popup style without a border or caption makes the client area start exactly at x, y, so
    // the screen positions expected later are plain sums.
    owner.window = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, x, y, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr);
    // A fatal assertion in a helper leaves only the helper; the calling test goes on.
    ASSERT_NE(owner.window, nullptr);
  }
};

// Clients may send a child id in any integer kind, so each one has to be read at its own width and
// sign before it is compared.
TEST(LvAccessibleVariant, EveryIntegerKindReadsAsA64BitChild) {
  struct Case {
    VARTYPE vt;
    void (*set)(VARIANT&);
    int64_t expected;
  };
  // Negative values check sign extension, and values such as 4000000000, too large for a signed
  // 32-bit integer, check that unsigned kinds do not turn negative. The lambdas capture nothing,
  // so they convert to plain function pointers.
  const Case cases[] = {
      {VT_I1, [](VARIANT& v) { v.cVal = -3; }, -3},
      {VT_UI1, [](VARIANT& v) { v.bVal = 250; }, 250},
      {VT_I2, [](VARIANT& v) { v.iVal = -300; }, -300},
      {VT_UI2, [](VARIANT& v) { v.uiVal = 65000; }, 65000},
      {VT_I4, [](VARIANT& v) { v.lVal = -70000; }, -70000},
      {VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }, 4000000000LL},
      {VT_INT, [](VARIANT& v) { v.intVal = 2; }, 2},
      {VT_UINT, [](VARIANT& v) { v.uintVal = 3000000000u; }, 3000000000LL},
      {VT_I8, [](VARIANT& v) { v.llVal = -(int64_t(1) << 40); }, -(int64_t(1) << 40)},
      {VT_UI8, [](VARIANT& v) { v.ullVal = uint64_t(1) << 40; }, int64_t(1) << 40},
  };
  for (const Case& c : cases) {
    VARIANT v;
    v.vt = c.vt;
    // The setters write only their own bytes, so the rest is zeroed first. With -3 in the single
    // byte, a reader that took 32 bits would get 253 and fail.
    v.ullVal = 0;
    c.set(v);
    int64_t got = 0;
    EXPECT_TRUE(VariantToInt64(v, got)) << c.vt;
    EXPECT_EQ(got, c.expected) << c.vt;
    VARIANT copy;
    EXPECT_EQ(VariantCopy(&copy, &v), S_OK) << c.vt;
  }
  int64_t got = 0;
  EXPECT_FALSE(VariantToInt64(NotAnInteger(), got));
  // An empty VARIANT is not taken as 0, which would mean the object itself.
  EXPECT_FALSE(VariantToInt64(VARIANT(), got));
}

// An item is selectable and multi-selectable in each row, and the row's action adds at most one
// bit to that.
TEST(LvAccessibleItem, States) {
  struct Case {
    const char* what;
    void (*apply)(TLvTestOwner&, TLvGroup*, TLvItem*);
    uint32_t extra;
  };
  const Case cases[] = {
      {"plain", [](TLvTestOwner&, TLvGroup*, TLvItem*) {}, 0},
      {"selected", [](TLvTestOwner&, TLvGroup*, TLvItem* i) { i->SetSelected(true); }, kSelected},
      {"focused", [](TLvTestOwner&, TLvGroup*, TLvItem* i) { i->SetFocused(true); }, kFocused},
      {"hidden", [](TLvTestOwner&, TLvGroup*, TLvItem* i) { i->SetVisible(false); }, kInvisible},
      {"collapsed group", [](TLvTestOwner&, TLvGroup* g, TLvItem*) { g->SetExpanded(false); }, kInvisible},
      {"hot-tracked", [](TLvTestOwner& o, TLvGroup*, TLvItem* i) { o.hotTrack.Item = i; }, kHotTracked},
  };
  for (const Case& c : cases) {
    // A new owner for each row keeps the selection, focus or hot-tracking of one row out of the
    // next.
    TLvTestOwner owner;
    owner.accessibility = true;
    auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
    auto* item = static_cast<TLvItem*>(group->Items()->Add(nullptr));
    c.apply(owner, group, item);
    // An item in a collapsed group still has its own Visible set, yet its state says invisible.
    // The state combines the item's flag with the group's expansion.
    EXPECT_TRUE(item->Visible() || std::string(c.what) == "hidden") << c.what;
    VARIANT v;
    ASSERT_EQ(LvElementAccessible(item)->get_accState(Self(), &v), S_OK);
    EXPECT_EQ(uint32_t(v.lVal), kSelectable | kMultiSelectable | c.extra) << c.what;
    // Some row left the item in the hot-track record, so the link is dropped while the item still
    // exists.
    owner.hotTrack.Item = nullptr;
  }
}

// An item has no children, but the getters treat a child id other than self differently: the name
// is empty with success, the role is an empty VARIANT with success, and the state is refused.
TEST_F(LvAccessibleTest, ItemNamesRolesAndChildren) {
  IAccessible* a = Of(items[1]);
  ASSERT_NE(a, nullptr);
  std::string name;
  EXPECT_EQ(a->get_accName(Self(), &name), S_OK);
  EXPECT_EQ(name, "right.jps");
  // The string still holds "right.jps" from the call before, so an empty result shows that it was
  // overwritten.
  EXPECT_EQ(a->get_accName(Child(1), &name), S_OK);
  EXPECT_EQ(name, "");
  VARIANT role;
  EXPECT_EQ(a->get_accRole(Self(), &role), S_OK);
  EXPECT_EQ(role.lVal, kRoleListItem);
  EXPECT_EQ(a->get_accRole(Child(-1), &role), S_OK);
  EXPECT_EQ(role.vt, VT_EMPTY);
  VARIANT state;
  EXPECT_EQ(a->get_accState(Child(2), &state), DISP_E_MEMBERNOTFOUND);
  int32_t count = -1;
  EXPECT_EQ(a->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  // Any integer kind names a child; any other kind is refused.
  VARIANT self8;
  // A 64-bit zero means self just as the usual 32-bit one does.
  self8.vt = VT_I8;
  self8.llVal = 0;
  EXPECT_EQ(a->get_accName(self8, &name), S_OK);
  EXPECT_EQ(name, "right.jps");
  EXPECT_EQ(a->get_accName(NotAnInteger(), &name), E_INVALIDARG);
  EXPECT_EQ(a->get_accState(NotAnInteger(), &state), E_INVALIDARG);
  // An item has nothing to enumerate.
  uint32_t fetched = 9;
  VARIANT out[2];
  // The union field serves only as storage for the returned pointer; its type tag is never set, so
  // the VARIANT does not own it. The reference is given back by the Release at the end.
  EXPECT_EQ(a->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&out[0].punkVal)), S_OK);
  auto* e = static_cast<IEnumVARIANT*>(static_cast<void*>(out[0].punkVal));
  // The count starts at 9, so reading 0 shows that Next writes it even when it hands out nothing.
  EXPECT_EQ(e->Next(2, out + 1, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_FALSE);
  // A non-null start value shows that a failed Clone clears the output pointer.
  IEnumVARIANT* clone = reinterpret_cast<IEnumVARIANT*>(1);
  EXPECT_EQ(e->Clone(&clone), S_FALSE);
  EXPECT_EQ(clone, nullptr);
  e->Release();
}

TEST_F(LvAccessibleTest, ElementsGetTheirObjectsAtBirthUnlessAccessibilityIsOffOrTheOwnerIsDesigned) {
  EXPECT_TRUE(items[0]->AccessibleObject);
  EXPECT_TRUE(group->AccessibleObject);
  EXPECT_TRUE(owner.header.Columns().Items(0)->AccessibleObject);
  // Turning accessibility off affects elements added from now on, and asking for the object of
  // such an element gives null instead of making one.
  owner.accessibility = false;
  TLvCollectionItem* off = group->Items()->Add(nullptr);
  EXPECT_FALSE(off->AccessibleObject);
  EXPECT_EQ(Of(off), nullptr);
  owner.accessibility = true;
  owner.designing = true;
  TLvCollectionItem* designed = group->Items()->Add(nullptr);
  EXPECT_EQ(Of(designed), nullptr);
  // An element created in design mode has no object yet. Once the mode is off, the first request
  // makes it, and the second returns the same one.
  owner.designing = false;
  IAccessible* a = Of(designed);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(Of(designed), a);  // made once
}

// Read-only is a column's constant part; pressed and invisible are added on top and can occur
// together.
TEST_F(LvAccessibleTest, ColumnStatesNamesAndRoles) {
  auto* name = static_cast<TLvColumn*>(owner.header.Columns().Items(0));
  IAccessible* a = Of(name);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(State(a), kReadOnly);
  name->SetPressed(true);
  EXPECT_EQ(State(a), kReadOnly | kPressed);
  name->SetVisible(false);
  EXPECT_EQ(State(a), kReadOnly | kPressed | kInvisible);
  std::string text;
  EXPECT_EQ(a->get_accName(Self(), &text), S_OK);
  EXPECT_EQ(text, "Name");
  // A column refuses a child id with an error, where an item answers with an empty name.
  EXPECT_EQ(a->get_accName(Child(1), &text), DISP_E_MEMBERNOTFOUND);
  VARIANT role;
  EXPECT_EQ(a->get_accRole(Self(), &role), S_OK);
  EXPECT_EQ(role.lVal, kRoleColumn);
  VARIANT focus;
  EXPECT_EQ(a->get_accFocus(&focus), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(focus.vt, VT_EMPTY);
  EXPECT_EQ(a->get_accSelection(&focus), DISP_E_MEMBERNOTFOUND);
  VARIANT hit;
  // The column was hidden a few lines above and still answers with itself. It is the header's
  // visibility that decides, as the S_FALSE after hiding the header shows.
  EXPECT_EQ(a->accHitTest(0, 0, &hit), S_OK);
  EXPECT_EQ(hit.lVal, CHILDID_SELF);
  owner.header.SetVisible(false);
  EXPECT_EQ(a->accHitTest(0, 0, &hit), S_FALSE);
}

// A client can hold an accessible object after its element is gone. The object is then detached
// and has to answer from itself without touching the dead element.
TEST_F(LvAccessibleTest, ObjectsOfDeadElementsAnswerDetached) {
  TComPtr<IAccessible> item(Of(items[0]));
  // This adds the reference that the TComPtr gives back at the end; without it, the object would
  // go away with its element.
  item->AddRef();
  TComPtr<IAccessible> column(Of(owner.header.Columns().Items(1)));
  column->AddRef();
  // The elements are destroyed here, so the pointers in items must not be used from now on.
  group->Items()->Clear(true);
  owner.header.Columns().Clear(true);

  for (IAccessible* a : {item.get(), column.get()}) {
    std::string text = "x";
    VARIANT v;
    IDispatch* parent = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(a->get_accName(Self(), &text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(text, "");
    EXPECT_EQ(a->get_accParent(&parent), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(a->get_accRole(Self(), &v), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(a->get_accState(Self(), &v), DISP_E_MEMBERNOTFOUND);
    int32_t count = 5;
    // The child count is the exception among these calls: it succeeds and reports 0.
    EXPECT_EQ(a->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    int32_t l = 0, t = 0, w = 0, h = 0;
    EXPECT_EQ(a->accLocation(&l, &t, &w, &h, Self()), DISP_E_MEMBERNOTFOUND);
    // Items implement renaming, so a detached one reports a missing member. Columns do not
    // implement it at all and say so whether attached or not.
    EXPECT_EQ(a->put_accName(Self(), "y"), a == item.get() ? DISP_E_MEMBERNOTFOUND : E_NOTIMPL);
    EXPECT_EQ(a->accNavigate(NAVDIR_NEXT, Self(), &v), E_NOTIMPL);
    EXPECT_EQ(a->get_accValue(Self(), &text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(a->accDoDefaultAction(Self()), DISP_E_MEMBERNOTFOUND);
  }
  VARIANT v;
  // Focus and selection on a detached item succeed with an empty VARIANT, meaning that there is
  // none.
  EXPECT_EQ(item->get_accFocus(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(item->get_accSelection(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(column->accHitTest(0, 0, &v), S_FALSE);
}

// The selection belongs to the whole list view, so any item's object can be asked for it. It is
// handed out as an enumerator over the selected items in their order.
TEST_F(LvAccessibleTest, SelectionEnumeratesTheSelectedItemsAndStartsAgain) {
  IAccessible* a = Of(items[2]);
  VARIANT sel;
  // With nothing selected, the call succeeds and gives an empty VARIANT, not an enumerator without
  // elements.
  EXPECT_EQ(a->get_accSelection(&sel), S_OK);
  EXPECT_EQ(sel.vt, VT_EMPTY);

  items[0]->SetSelected(true);
  items[2]->SetSelected(true);
  ASSERT_EQ(a->get_accSelection(&sel), S_OK);
  ASSERT_EQ(sel.vt, VT_UNKNOWN);
  TComPtr<IEnumVARIANT> e;
  ASSERT_EQ(sel.punkVal->QueryInterface(IID_IEnumVARIANT, e.put_void()), S_OK);
  // The enumerator fetched above holds its own reference, so the VARIANT can give up its one now.
  VariantClear(&sel);

  // Takes one element and compares it with the expected object; a null expectation stands for the
  // end, where Next must answer S_FALSE and a count of 0.
  auto next = [&](IEnumVARIANT* en, IUnknown* expected) {
    VARIANT out[2];
    uint32_t fetched = 7;
    HRESULT hr = en->Next(1, out, &fetched);
    if (!expected) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_EQ(fetched, 0u);
      return;
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(out[0].vt, VT_DISPATCH);
    // COM objects with several interfaces can have several base addresses. Both sides go through
    // IAccessible to IUnknown, so equal pointers mean the same object.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IAccessible*>(out[0].pdispVal)), expected);
    // Next hands out a reference with each element, and it is released here.
    VariantClear(&out[0]);
  };
  IUnknown* first = Of(items[0]);
  IUnknown* third = Of(items[2]);
  next(e.get(), first);
  next(e.get(), third);
  next(e.get(), nullptr);
  TComPtr<IEnumVARIANT> clone;
  // The original is at its end when it is cloned, yet the clone starts at the first item: the
  // position is not copied.
  ASSERT_EQ(e->Clone(clone.put()), S_OK);
  next(clone.get(), first);
  EXPECT_EQ(e->Reset(), S_OK);
  next(e.get(), first);
  // The position is 1 here, and 1 + 0xFFFFFFFF wraps to 0 in 32 bits, which would hand out the
  // first item again.
  EXPECT_EQ(e->Skip(0xFFFFFFFFu), S_OK);  // saturates, never wraps back to the start
  next(e.get(), nullptr);
}

// Without a focused item the answer is the integer CHILDID_SELF. Otherwise it is the focused
// item's object, whichever item was asked, with a reference that the caller has to clear.
TEST_F(LvAccessibleTest, FocusIsTheFocusedItemsObjectOrSelf) {
  IAccessible* a = Of(items[0]);
  VARIANT focus;
  EXPECT_EQ(a->get_accFocus(&focus), S_OK);
  EXPECT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, CHILDID_SELF);
  items[1]->SetFocused(true);
  ASSERT_EQ(owner.FocusedItem(), items[1]);
  EXPECT_EQ(a->get_accFocus(&focus), S_OK);
  ASSERT_EQ(focus.vt, VT_DISPATCH);
  EXPECT_EQ(static_cast<IAccessible*>(focus.pdispVal), Of(items[1]));
  VariantClear(&focus);
}

// Locations come back as left, top, width and height in screen pixels, while DisplayRect holds
// edges measured below the header.
TEST_F(LvAccessibleTest, LocationsAreOnTheScreen) {
  PlaceWindow(300, 200);
  owner.SetOffsetX(0);
  owner.SetOffsetY(0);
  const int32_t header = owner.header.LiveHeight();
  // Left is 300 + 10 and top is 200 + 30 plus the header height. The size comes from the edges: 60
  // - 10 = 50 and 50 - 30 = 20.
  items[1]->DisplayRect = TRect(10, 30, 60, 50);
  int32_t l = 0, t = 0, w = 0, h = 0;
  ASSERT_EQ(Of(items[1])->accLocation(&l, &t, &w, &h, Self()), S_OK);
  EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{310, 230 + header, 50, 20}));
  EXPECT_EQ(Of(items[1])->accLocation(&l, &t, &w, &h, Child(1)), DISP_E_MEMBERNOTFOUND);
  // An empty rectangle means that the item has no place on the screen, so there is no location to
  // report.
  items[2]->DisplayRect = TRect();
  EXPECT_EQ(Of(items[2])->accLocation(&l, &t, &w, &h, Self()), DISP_E_MEMBERNOTFOUND);

  auto* column = static_cast<TLvColumn*>(owner.header.Columns().Items(1));
  // The second column follows the first at 60, so it lies at 300 + 60. Its top is the window's
  // own, because the header sits above the item area.
  ASSERT_EQ(Of(column)->accLocation(&l, &t, &w, &h, Self()), S_OK);
  EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{360, 200, 40, 20}));
  owner.viewKind = lvkIcon;  // no header: the column has no height
  ASSERT_EQ(owner.header.LiveHeight(), 0);
  ASSERT_EQ(Of(column)->accLocation(&l, &t, &w, &h, Self()), S_OK);
  EXPECT_EQ(h, 0);
}

// Three conditions apply: editing is enabled, the id is self, and only then is the caption
// changed. A refused write answers S_FALSE and leaves the old caption.
TEST_F(LvAccessibleTest, ItemNameIsWrittenOnlyWhileEditingIsEnabled) {
  IAccessible* a = Of(items[0]);
  EXPECT_EQ(a->put_accName(Self(), "renamed.mpo"), S_FALSE);
  EXPECT_EQ(items[0]->Caption(), "left.mpo");
  owner.editing = true;
  EXPECT_EQ(a->put_accName(Child(1), "renamed.mpo"), S_FALSE);
  EXPECT_EQ(a->put_accName(Self(), "renamed.mpo"), S_OK);
  EXPECT_EQ(items[0]->Caption(), "renamed.mpo");
}

// The root's children are the groups in order and then the header, so the header's child id is
// always the group count plus one.
TEST_F(LvAccessibleTest, RootNamesRolesAndCommonAnswers) {
  for (const char* c : {"Videos", "Scans"}) owner.groups.Add(nullptr)->SetCaption(c);
  TComPtr<TLvAccessibleManager> root(new TLvAccessibleManager(&owner));
  root->AddRef();
  int32_t count = 0;
  EXPECT_EQ(root->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 4);
  // Both tables are indexed by child id: 0 is the root itself, 1 to 3 are the groups, and 4 is the
  // header.
  const char* names[] = {"", "Photos", "Videos", "Scans", "LvHeader"};
  const int32_t roles[] = {kRoleList, kRoleGrouping, kRoleGrouping, kRoleGrouping, kRoleRowHeader};
  for (int32_t k = 0; k <= 4; ++k) {
    std::string name;
    VARIANT role;
    EXPECT_EQ(root->get_accName(Child(k), &name), S_OK);
    EXPECT_EQ(name, names[k]);
    EXPECT_EQ(root->get_accRole(Child(k), &role), S_OK);
    EXPECT_EQ(role.lVal, roles[k]) << k;
  }
  // Collection index 1 is child 2. Its neighbour, child 1, must stay expanded.
  owner.groups.Groups(1)->SetExpanded(false);
  EXPECT_EQ(State(root.get(), Child(1)), kExpanded);
  EXPECT_EQ(State(root.get(), Child(2)), kCollapsed);
  std::string s;
  EXPECT_EQ(root->get_accKeyboardShortcut(Self(), &s), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(root->GetTypeInfoCount(nullptr), E_NOTIMPL);
  IEnumVARIANT* clone = nullptr;
  EXPECT_EQ(root->Clone(&clone), E_NOTIMPL);
  // Without a window there is no parent.
  IDispatch* parent = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(root->get_accParent(&parent), S_FALSE);
  EXPECT_EQ(parent, nullptr);

  // Once detached, the root counts no groups, so the header's id moves from 4 to 0 + 1 = 1. That
  // is why child 1 now answers "LvHeader" where it answered "Photos" before.
  root->Detach();
  EXPECT_EQ(root->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(root->get_accName(Child(1), &s), S_OK);
  EXPECT_EQ(s, "LvHeader");
  EXPECT_EQ(root->Skip(1), S_FALSE);
  VARIANT v;
  EXPECT_EQ(root->get_accState(Self(), &v), DISP_E_MEMBERNOTFOUND);
}

TEST(LvAccessibleValidate, ALinkOfTheWrongKindIsAnAssertion) {
  TLvTestOwner owner;
  auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
  try {
    // The constructor is expected to throw. The language then frees the memory, and the delete
    // runs only if no exception comes, just before FAIL reports it.
    delete new TLvItemAccessibleManager(group);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TLvItemAccessibleManager.Create not a TLvItem type");
  }
  try {
    delete new TLvColumnAccessibleManager(group);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TLvColumnAccessibleManager.Create not a TLvColumn type");
  }
  // The null has a type so that the constructor taking an owner is the one called.
  EXPECT_THROW(delete new TLvAccessibleManager(static_cast<TLvOwnerListview*>(nullptr)), Exception);
}

}  // namespace

namespace {

// Fetches with Next(count) and answers the objects handed out, released.
std::vector<IUnknown*> Fetch(IEnumVARIANT* e, uint32_t count, HRESULT expected) {
  // One slot more than requested, so that the array passed on is never empty, even for a count of
  // 0.
  std::vector<VARIANT> out(count + 1);
  uint32_t fetched = 99;
  EXPECT_EQ(e->Next(count, out.data(), &fetched), expected);
  std::vector<IUnknown*> got;
  // Bounded by both numbers, so a wrong fetched count cannot lead past the elements that were
  // asked for.
  for (uint32_t i = 0; i < fetched && i < count; ++i) {
    EXPECT_EQ(out[i].vt, VT_DISPATCH);
    // The pointer is kept only to compare identities. The reference is given back on the next
    // line, and the object lives on through its owner.
    got.push_back(static_cast<IAccessible*>(out[i].pdispVal));
    VariantClear(&out[i]);
  }
  // S_FALSE has to mean that nothing was handed out, not that the batch was short.
  if (expected == S_FALSE) EXPECT_EQ(fetched, 0u);
  return got;
}

// Adds two empty groups and a root object linked to the owner, so that parents and hit tests can
// go from the root down to items and columns and back.
class LvAccessibleTreeTest : public LvAccessibleTest {
protected:
  TComPtr<TLvAccessibleManager> root;
  void SetUp() override {
    LvAccessibleTest::SetUp();
    for (const char* c : {"Videos", "Scans"}) owner.groups.Add(nullptr)->SetCaption(c);
    root = TComPtr<TLvAccessibleManager>(new TLvAccessibleManager(&owner));
    root->AddRef();
    owner.accessible = static_cast<IAccessible*>(root.get());
  }
  void TearDown() override {
    // The link is cut before the root goes away. The root is a member of this derived fixture and
    // is destroyed before the owner in the base.
    owner.accessible = nullptr;
    LvAccessibleTest::TearDown();
  }
  std::vector<IUnknown*> Groups() {
    std::vector<IUnknown*> out;
    for (int32_t i = 0; i < owner.groups.Count(); ++i) out.push_back(Of(owner.groups.Items(i)));
    return out;
  }
};

TEST_F(LvAccessibleTreeTest, RootEnumeratesTheGroupsThenTheHeader) {
  std::vector<IUnknown*> expected = Groups();
  expected.push_back(LvHeaderAccessible(&owner.header));
  // Ten are requested and four exist. A short batch still answers S_OK, and only the next call,
  // with nothing left, answers S_FALSE.
  EXPECT_EQ(Fetch(root.get(), 10, S_OK), expected);
  Fetch(root.get(), 10, S_FALSE);
  EXPECT_EQ(root->Reset(), S_OK);
  // A request for zero elements answers S_FALSE even right after Reset, when children are
  // available.
  Fetch(root.get(), 0, S_FALSE);
}

TEST_F(LvAccessibleTreeTest, RootNextOneByOneEndsOnceEveryChildWasHandedOut) {
  std::vector<IUnknown*> seen;
  // The limit of ten turns an enumerator that never ends into a failed count instead of a hang.
  for (int32_t guard = 0; guard < 10; ++guard) {
    std::vector<IUnknown*> one = Fetch(root.get(), 1, seen.size() < 4 ? S_OK : S_FALSE);
    if (one.empty()) break;
    seen.push_back(one[0]);
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.back(), LvHeaderAccessible(&owner.header));
  // The position is 4 after the last child. In 32 bits, 4 + 0xFFFFFFFF wraps to 3, the header's
  // place, and the header would be handed out twice.
  EXPECT_EQ(root->Skip(0xFFFFFFFFu), S_OK);
  Fetch(root.get(), 1, S_FALSE);
}

TEST_F(LvAccessibleTreeTest, AGroupOfFiveEnumeratesFive) {
  // The fixture's group has three items, and two more make five.
  for (int32_t i = 0; i < 2; ++i) group->Items()->Add(nullptr);
  TComPtr<IEnumVARIANT> e;
  ASSERT_EQ(Of(group)->QueryInterface(IID_IEnumVARIANT, e.put_void()), S_OK);
  std::vector<IUnknown*> got = Fetch(e.get(), 10, S_OK);
  ASSERT_EQ(got.size(), 5u);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(got[size_t(i)], Of(group->Items()->Items(i)));
  Fetch(e.get(), 1, S_FALSE);
  Fetch(e.get(), 0, S_FALSE);
}

// A group and the header answer for their children by id and forward to the child's own object, so
// names, roles and states match those of asking the child directly.
TEST_F(LvAccessibleTreeTest, GroupAndHeaderChildren) {
  IAccessible* g = Of(group);
  int32_t count = 0;
  EXPECT_EQ(g->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  std::string name;
  EXPECT_EQ(g->get_accName(Child(2), &name), S_OK);
  EXPECT_EQ(name, "right.jps");
  EXPECT_EQ(g->get_accName(Self(), &name), S_OK);
  EXPECT_EQ(name, "Photos");
  // With three items, 4 is the first id past the end. It and a negative id are refused as invalid
  // arguments.
  EXPECT_EQ(g->get_accName(Child(4), &name), E_INVALIDARG);
  EXPECT_EQ(g->get_accName(Child(-1), &name), E_INVALIDARG);
  // Selecting an item changes the answer for child 2 only; the group's own state still says just
  // expanded.
  items[1]->SetSelected(true);
  EXPECT_EQ(State(g, Child(2)), kSelectable | kMultiSelectable | kSelected);
  EXPECT_EQ(State(g), kExpanded);
  IDispatch* parent = nullptr;
  ASSERT_EQ(g->get_accParent(&parent), S_OK);
  EXPECT_EQ(static_cast<IAccessible*>(parent), static_cast<IAccessible*>(root.get()));
  // The parent comes with a reference of its own, which the caller has to release.
  parent->Release();
  VARIANT role;
  EXPECT_EQ(g->get_accRole(Child(1), &role), S_OK);
  EXPECT_EQ(role.lVal, kRoleListItem);

  IAccessible* h = LvHeaderAccessible(&owner.header);
  EXPECT_EQ(h->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(h->get_accName(Self(), &name), S_OK);
  EXPECT_EQ(name, "LvHeader");
  EXPECT_EQ(h->get_accName(Child(1), &name), S_OK);
  EXPECT_EQ(name, "Name");
  EXPECT_EQ(h->get_accRole(Child(2), &role), S_OK);
  EXPECT_EQ(role.lVal, kRoleColumn);
  EXPECT_EQ(State(h), 0u);
  owner.header.SetVisible(false);
  EXPECT_EQ(State(h), kInvisible);
  // A column's parent is the header's object, the header's the root.
  ASSERT_EQ(Of(owner.header.Columns().Items(0))->get_accParent(&parent), S_OK);
  EXPECT_EQ(static_cast<IAccessible*>(parent), h);
  parent->Release();
  // The header was hidden above, and its columns are still enumerated.
  TComPtr<IEnumVARIANT> e;
  ASSERT_EQ(h->QueryInterface(IID_IEnumVARIANT, e.put_void()), S_OK);
  EXPECT_EQ(Fetch(e.get(), 10, S_OK),
            (std::vector<IUnknown*>{Of(owner.header.Columns().Items(0)), Of(owner.header.Columns().Items(1))}));
}

// Goes both ways between elements and the screen: first from rectangles to locations, then from
// screen points back to the deepest object found there.
TEST_F(LvAccessibleTreeTest, GroupAndHeaderLocationsAndHits) {
  PlaceWindow(300, 200);
  const int32_t header = owner.header.LiveHeight();
  // The hit points at y = 205 lie 5 pixels into the header, so without a header height the checks
  // below would mean nothing.
  ASSERT_GT(header, 0);
  group->DisplayRect = TRect(0, 0, 200, 60);
  items[0]->DisplayRect = TRect(4, 20, 54, 40);
  int32_t l = 0, t = 0, w = 0, h = 0;
  ASSERT_EQ(Of(group)->accLocation(&l, &t, &w, &h, Self()), S_OK);
  EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{300, 200 + header, 200, 60}));
  ASSERT_EQ(Of(group)->accLocation(&l, &t, &w, &h, Child(1)), S_OK);
  EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{304, 220 + header, 50, 20}));
  // The second item has no rectangle. Asked through the group, this succeeds and leaves the
  // outputs alone, whereas the item's own object reports a missing member.
  l = -1;
  EXPECT_EQ(Of(group)->accLocation(&l, &t, &w, &h, Child(2)), S_OK);  // empty: no values
  EXPECT_EQ(l, -1);
  ASSERT_EQ(root->accLocation(&l, &t, &w, &h, Child(4)), S_OK);
  EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{300, 200, 200, header}));
  ASSERT_EQ(LvHeaderAccessible(&owner.header)->accLocation(&l, &t, &w, &h, Self()), S_OK);
  EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{300, 200, 200, header}));

  VARIANT hit;
  ASSERT_EQ(root->accHitTest(310, 205, &hit), S_OK);
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  EXPECT_EQ(static_cast<IAccessible*>(hit.pdispVal), LvHeaderAccessible(&owner.header));
  VariantClear(&hit);
  // Screen x 370 is client x 70, which falls in the second column, from 60 to 100.
  ASSERT_EQ(LvHeaderAccessible(&owner.header)->accHitTest(370, 205, &hit), S_OK);
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  EXPECT_EQ(static_cast<IAccessible*>(hit.pdispVal), Of(owner.header.Columns().Items(1)));
  VariantClear(&hit);
  // A point outside the elements gives the integer for self, so callers have to look at the type
  // before using the pointer.
  ASSERT_EQ(root->accHitTest(999, 999, &hit), S_OK);
  EXPECT_EQ(hit.vt, VT_I4);
  EXPECT_EQ(hit.lVal, CHILDID_SELF);
  // The group band below the items: the group's object.
  ASSERT_EQ(root->accHitTest(450, 200 + header + 55, &hit), S_OK);
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  EXPECT_EQ(static_cast<IAccessible*>(hit.pdispVal), Of(group));
  VariantClear(&hit);
}

TEST_F(LvAccessibleTreeTest, DeadGroupAndHeaderAnswerDetached) {
  TComPtr<IAccessible> g(Of(group));
  g->AddRef();
  TComPtr<IAccessible> h(LvHeaderAccessible(&owner.header));
  h->AddRef();
  // Destroys the groups together with their items, so group must not be used afterwards.
  owner.groups.Clear(true);
  // The header lives inside the owner and is not destroyed here, so its object is detached by
  // hand.
  LvDetachAccessible(owner.header.AccessibleObject);
  std::string name;
  EXPECT_EQ(g->get_accName(Self(), &name), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(h->get_accName(Self(), &name), DISP_E_MEMBERNOTFOUND);
  VARIANT role;
  EXPECT_EQ(g->get_accRole(Self(), &role), S_OK);  // a group's role needs no link
  EXPECT_EQ(role.lVal, kRoleGrouping);
  IDispatch* parent = reinterpret_cast<IDispatch*>(1);
  // A detached header answers its parent with S_FALSE and null, where detached items and columns
  // report a missing member.
  EXPECT_EQ(h->get_accParent(&parent), S_FALSE);
  EXPECT_EQ(parent, nullptr);
  VARIANT v;
  EXPECT_EQ(g->get_accFocus(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(h->accHitTest(0, 0, &v), S_FALSE);
  int32_t count = 9;
  EXPECT_EQ(h->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  // The cast reaches Next on the group's object without asking for the enumerator interface. After
  // detaching there is nothing to hand out.
  Fetch(static_cast<TLvAccessibleManager*>(static_cast<IAccessible*>(g.get())), 3, S_FALSE);
}

}  // namespace

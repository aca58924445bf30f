// The hosted-window control in a real toolbar, driven by keys and mouse
// injected through the headless backend. A test descendant, the control of
// an edit class of the test's own, hosts a platform "EDIT" window: created
// with the bar window as parent, shown and focused when the control is
// pressed, hidden (and committed when told) when it loses the focus.
#include "ui/bars/windows/dxBarWinControl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "tests/platform/win/key_input.h"
#include "tests/ui/bars/toolbar_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/accessibility/dxBarAccessibility.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/lookandfeel/cxControls.h"

using namespace bartest;
using namespace win;

namespace {

// ShowAndFocus starts the edit window this far into the item. The cases click at kCaption + 10 to
// hit the edit and at 5 to hit the caption.
constexpr int32_t kCaption = 30;  // the item's caption part, left of the edit

class TEditHostControl : public TdxBarWinControl {
  DX_CLASS(TEditHostControl, TdxBarWinControl)
public:
  TEditHostControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink) : TdxBarWinControl(AParent, ALink) {
    // A control may be made while its bar window makes its handle: the edit
    // window then waits for the first use.
    if (AParent->HandleAllocated()) MakeWindow();
  }
  // The link may already be gone: the window goes without a word to the item.
  ~TEditHostControl() override {
    // Comes before DestroyWindow, so the base is told to let go while the handle can still be
    // valid. The IsWindow check is needed because the window may have gone earlier, with its
    // parent or through DestroyEditWindow.
    ReleaseWindow();
    if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
  }
  int32_t GetWidth() override { return 150; }
  int32_t GetHeight() override { return 22; }
  // Makes the window on first use if the constructor could not. The test is on made_, not on
  // edit_, so a window that was destroyed is not made again: from then on the answer is null.
  HWND GetWindowHandle() override {
    if (!made_ && Parent()->HandleAllocated()) MakeWindow();
    return edit_ && IsWindow(edit_) ? edit_ : nullptr;
  }
  // Asks GetWindowHandle first, so nothing is hidden or saved once the window is gone. Saving
  // comes last because it can run the item's OnChange, and a handler there may delete the item; no
  // member is touched after it.
  void HideWindow(bool ASave) override {
    if (!GetWindowHandle()) return;
    ShowWindow(edit_, SW_HIDE);
    if (ASave) SaveText();
  }
  void ShowAndFocus() override {
    TdxBarWinControl::ShowAndFocus();
    const TRect item = GetItemRect();
    // The edit fills the item right of the caption, with a margin of 2 on the other sides. An item
    // at (40, 0, 190, 22) gives (70, 2, 188, 20), an edit of 118 by 18.
    SetWindowRect({item.Left + kCaption, item.Top + 2, item.Right - 2, item.Bottom - 2});
    const TRect r = GetWindowRect();
    // Places and shows the window in one call. SWP_NOZORDER makes the null insert-after argument
    // meaningless, so the stacking order stays as it was.
    SetWindowPos(edit_, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
    // The flag is raised around the loading of the text and lowered before SetFocus, so the real
    // focus change is not made under it.
    SetFocusing(true);
    LoadText();
    SetFocusing(false);
    SetFocus(edit_);
  }
  // Gone as a real edit window can go, under the control's feet.
  void DestroyEditWindow() { DestroyWindow(edit_); }
  using TdxBarWinControl::SetFocusing;

private:
  // made_ is set before the window exists, so a GetWindowHandle call that re-enters during the
  // creation or the loading of the text returns null or the new handle and cannot make a second
  // window.
  void MakeWindow() {
    made_ = true;
    // Created without WS_VISIBLE and with a placeholder size; ShowAndFocus gives it its real place
    // and shows it.
    edit_ = CreateWindowEx(0, "EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOHSCROLL, 0, 0, 100, 100,
                           Parent()->Handle(), nullptr, nullptr, nullptr);
    LoadText();
    // EM_LIMITTEXT bounds what the user types, not text set by the program, so the text loaded
    // just before is not cut. A limit of 0 asks the edit for its largest one.
    if (auto* e = dynamic_cast<TdxBarEdit*>(GetItem())) SendMessage(edit_, EM_LIMITTEXT, WPARAM(e->MaxLength()), 0);
    AttachWindow();
  }

  // Not cleared when the window is destroyed, so it can hold a dead handle. Test it with IsWindow
  // or go through GetWindowHandle.
  HWND edit_ = nullptr;
  bool made_ = false;
};

// A control that makes its window at once, forcing its bar window's handle
// as an edit control does; it counts the controls alive.
class TEagerHostControl : public TEditHostControl {
public:
  // The base constructor finds no handle yet and leaves the edit window for later. HandleNeeded
  // then re-enters the bar window's set-up while this constructor is still running, before the
  // link can have been given the new control.
  TEagerHostControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink) : TEditHostControl(AParent, ALink) {
    ++Alive;
    AParent->HandleNeeded();
  }
  ~TEagerHostControl() override { --Alive; }
  // Shared by all instances, so a case that counts sets it to 0 first.
  static inline int Alive = 0;
};

// An edit whose links get the test's control rather than the edit control.
class THostedEdit : public TdxBarEdit {
  // Gives the class a StaticClass of its own. The registration is keyed on it, so SetUp and
  // TearDown can add and remove the test's entry without matching the one for TdxBarEdit.
  DX_COMPONENT_CLASS(THostedEdit, TdxBarEdit)
public:
  using TdxBarEdit::TdxBarEdit;
};

// Holds one toolbar docked at the top with three links: a button at index 0, the hosted edit at 1,
// a button at 2. The cases rely on these indexes. The focus starts in a plain edit on the form, so
// entering the hosted edit is a real focus change and there is somewhere to leave to.
class WinControlTest : public ToolbarFormTest {
public:  // the cases' lambdas drive the fixture
  void SetUp() override {
    ToolbarFormTest::SetUp();
    // Stands in for the creation of item controls. The registered control class picks the hosted
    // control, and a bar window named "eager" gets the variant that forces the handle; items of
    // other classes get a plain sized control.
    SetdxBarCreateItemControlProc([](TClass AClass, TCustomdxBarControl* AWindow, TdxBarItemLink* ALink)
                                      -> TdxBarItemControl* {
      if (AClass == TEditHostControl::StaticClass()) {
        if (AWindow->Name() == "eager") return new TEagerHostControl(AWindow, ALink);
        return new TEditHostControl(AWindow, ALink);
      }
      return new TSizedControl(AWindow, ALink);
    });
    // Registered before the edit is linked and the bar window is built, because the control class
    // for a link is looked up by the class of its item.
    RegisterBarItemClass(THostedEdit::StaticClass(), TEditHostControl::StaticClass(), false);
    // button, edit, button
    bar = NewBar({{40, 22}});
    edit = new THostedEdit(form);
    edit->SetBarManager(manager);
    edit->SetText("start");
    // The two handlers write different entries, so a case can tell a commit ("change " and the new
    // text) from mere typing ("typing").
    edit->OnChange = [this](TObject*) { log.push_back("change " + edit->Text()); };
    edit->OnCurChange = [this](TObject*) { log.push_back("typing"); };
    bar->GetItemLinks()->Add()->SetItem(edit);
    AddLink(bar, {40, 22});
    window = WindowFor(bar, dsTop, 300, 30);
    ShowWindow(window->Handle(), SW_SHOWNA);
    window->RebuildBar();
    Pump();
    // Read only after the window is shown, rebuilt and pumped, when the link has its control.
    control = dynamic_cast<TEditHostControl*>(bar->GetItemLinks()->GetItem(1)->Control());
    ASSERT_NE(control, nullptr);
    outside = new TEdit(form);
    outside->SetParent(form);
    outside->SetBounds(10, 300, 100, 22);
    outside->SetFocus();
    Pump();
  }
  // Also called in the middle of a case that frees objects, so it must cope with bar windows
  // already deleted: IsLiveBarControl filters them out. The windows go first, then the
  // registration, then the base fixture.
  void TearDown() override {
    for (TdxBarControl* w : windows)
      if (IsLiveBarControl(w)) delete w;
    windows.clear();
    TdxBarItemList* registry = ItemClassRegistry();
    // Runs backwards because a removal shifts the entries behind it. Left in place, the entries
    // would pile up with each SetUp.
    for (int32_t i = registry->Count() - 1; i >= 0; --i)
      if (registry->ItemClassAt(i) == THostedEdit::StaticClass()) registry->RemoveRegistration(i);
    ToolbarFormTest::TearDown();
  }

  // Does not pump messages, unlike Press, so a case can act while the key is still held down.
  static void Key(UINT vk, bool down) { keyinput::Key(vk, down); }
  void Press(UINT vk, std::initializer_list<UINT> mods = {}) {
    keyinput::Chord(vk, mods);
    Pump();
  }
  void Type(std::string_view text) {
    keyinput::Letters(text);
    Pump();
  }
  // The screen point at an offset from the item's top-left corner.
  TPoint OnItem(int32_t dx, int32_t dy) {
    const TRect r = control->GetItemRect();
    return window->ClientToScreen({r.Left + dx, r.Top + dy});
  }
  void ClickAt(TPoint p) {
    backend_->MouseMove(p.X, p.Y);
    backend_->Click(p.X, p.Y);
    Pump();
  }
  // Clicks into the edit part and replaces its text by typing.
  void EnterAndType(std::string_view text) {
    ClickAt(OnItem(kCaption + 10, 11));
    ASSERT_EQ(GetFocus(), control->GetWindowHandle());
    // Selects the whole text, so the first letter typed replaces what was loaded.
    SendMessage(control->GetWindowHandle(), EM_SETSEL, 0, -1);
    Type(text);
    // Drops the "typing" entries made on the way, so that the log afterwards shows only what
    // leaving the edit causes.
    log.clear();
  }
  std::string EditText() { return GetWindowTextStr(control->GetWindowHandle()); }

  TdxBar* bar = nullptr;
  TdxBarEdit* edit = nullptr;
  TdxBarControl* window = nullptr;
  TEditHostControl* control = nullptr;
  TEdit* outside = nullptr;
  TLog log;
};

TEST_F(WinControlTest, CommitRules) {
  struct Case {
    const char* Name;
    bool AlwaysSaveText;
    std::function<void(WinControlTest*)> Leave;
    const char* Text;
    TLog Log;
  };
  auto clickOutside = [](WinControlTest* t) {
    const TPoint p = t->outside->ClientToScreen({5, 5});
    // Checks that the point really belongs to the other control; otherwise the click could land on
    // a window above it and the case would prove nothing.
    ASSERT_EQ(WindowFromPoint({p.X, p.Y}), t->outside->Handle()) << "nothing covers the other control";
    t->ClickAt(p);
  };
  const Case cases[] = {
      {"Enter commits", false, [](WinControlTest* t) { t->Press(VK_RETURN); }, "typed", {"change typed"}},
      {"Tab commits", false, [](WinControlTest* t) { t->Press(VK_TAB); }, "typed", {"change typed"}},
      {"Esc does not", false, [](WinControlTest* t) { t->Press(VK_ESCAPE); }, "start", {}},
      {"Esc does not, even with AlwaysSaveText", true, [](WinControlTest* t) { t->Press(VK_ESCAPE); }, "start", {}},
      {"a click elsewhere does not", false, clickOutside, "start", {}},
      {"a click elsewhere does with AlwaysSaveText", true, clickOutside, "typed", {"change typed"}},
      {"a focus loss while Esc is down does not", true,
       [](WinControlTest* t) {
         // Held down by hand, because Press would release it at once. The focus moves between the
         // two Key calls, and although AlwaysSaveText is on, the text must be dropped as if Esc
         // had been pressed in the edit.
         Key(VK_ESCAPE, true);
         t->outside->SetFocus();
         Key(VK_ESCAPE, false);
         t->Pump();
       },
       "start", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Text and AlwaysSaveText are set anew for each case, since a commit in one case would
    // otherwise show up in the next. EnterAndType clears the log after this.
    edit->SetText("start");
    manager->SetAlwaysSaveText(c.AlwaysSaveText);
    EnterAndType("typed");
    c.Leave(this);
    EXPECT_EQ(edit->Text(), c.Text);
    EXPECT_EQ(log, c.Log);
    EXPECT_FALSE(control->Focused());
    EXPECT_NE(GetFocus(), control->GetWindowHandle());
    EXPECT_FALSE(IsWindowVisible(control->GetWindowHandle())) << "the edit window shows only while focused";
    // Puts the focus in a known place before the next case, whichever way this one left the edit.
    outside->SetFocus();
    Pump();
  }
}

TEST_F(WinControlTest, ALongTextIsCommittedWhole) {
  // 300 characters would not fit a buffer of 256, and the 100000 below also exceed 65535, so a
  // fixed buffer or a 16-bit length on the way would show as a cut text.
  const std::string longText(300, 'w');
  EnterAndType(longText);
  Press(VK_RETURN);
  EXPECT_EQ(edit->Text().size(), 300u);
  EXPECT_EQ(edit->Text(), longText);
  const std::string huge(100000, 'h');
  edit->SetText(huge);
  ClickAt(OnItem(kCaption + 10, 11));
  // Nothing is committed here: the text is read back from the live edit window, so the comparison
  // covers both loading and reading.
  EXPECT_EQ(edit->GetEditingText(), huge) << "the edit window got and gives back the whole text";
}

TEST_F(WinControlTest, TypingReportsCurChangeButLoadingTextDoesNot) {
  // Clicks directly instead of using EnterAndType, which would replace the text and clear the log
  // that this case checks.
  ClickAt(OnItem(kCaption + 10, 11));
  EXPECT_EQ(log, TLog{}) << "the text loaded on focus is no change by the user";
  Type("ab");
  EXPECT_EQ(log, (TLog{"typing", "typing"}));
  EXPECT_EQ(edit->Text(), "start") << "typing alone commits nothing";
  EXPECT_EQ(edit->GetEditingText(), "abstart") << "typed at the caret, which WM_SETTEXT put at the start";
  EXPECT_EQ(edit->GetEditingLink(), bar->GetItemLinks()->GetItem(1));
}

TEST_F(WinControlTest, PressingTheCaptionPartFocusesTheEdit) {
  // An offset of 5 lies left of kCaption, outside the edit window, so the press goes to the bar
  // window and the control has to pass the focus on.
  ClickAt(OnItem(5, 11));
  EXPECT_TRUE(control->Focused());
  EXPECT_EQ(GetFocus(), control->GetWindowHandle());
  EXPECT_TRUE(IsWindowVisible(control->GetWindowHandle()));
  EXPECT_EQ(GetCapture(), nullptr) << "the forwarded press let the mouse go with the release";
}

TEST_F(WinControlTest, ARightClickInTheEditReachesTheBarWindow) {
  ClickAt(OnItem(kCaption + 10, 11));
  int rightDowns = 0;
  TPoint at;
  const WNDPROC barProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window->Handle(), GWLP_WNDPROC));
  // A window procedure must be a plain function, so the lambda below can capture nothing and
  // reaches the counter and the previous procedure through these statics.
  static thread_local std::function<void(LPARAM)> seen;
  seen = [&](LPARAM l) {
    ++rightDowns;
    at = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  };
  static thread_local WNDPROC next;
  next = barProc;
  SetWindowLongPtr(window->Handle(), GWLP_WNDPROC,
                   reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     if (m == WM_RBUTTONDOWN) seen(l);
                     // The right press is recorded and goes no further, so the bar window does not
                     // act on it; other messages run through the previous procedure.
                     return m == WM_RBUTTONDOWN ? 0 : CallWindowProc(next, h, m, w, l);
                   }));
  const TPoint p = OnItem(kCaption + 20, 11);
  backend_->MouseMove(p.X, p.Y);
  backend_->MouseDown(1, p.X, p.Y);
  backend_->MouseUp(1, p.X, p.Y);
  Pump();
  // Restored before the checks, because the recorder refers to locals of this case and must not be
  // called after it ends.
  SetWindowLongPtr(window->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barProc));
  EXPECT_EQ(rightDowns, 1);
  EXPECT_EQ(at, window->ScreenToClient(p)) << "in the bar window's coordinates";
}

TEST_F(WinControlTest, AltPressedAndReleasedInTheEditEntersMenuMode) {
  struct Case {
    const char* Name;
    std::function<void(WinControlTest*)> Keys;
    bool MenuMode;
  };
  const Case cases[] = {
      {"Alt alone", [](WinControlTest* t) { t->Press(VK_MENU); }, true},
      {"Alt with a key between", [](WinControlTest* t) { t->Press('X', {VK_MENU}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared so that an Alt left pending by the previous case cannot count for this one.
    dxBarHookState().MenuKeyPending = false;
    ClickAt(OnItem(kCaption + 10, 11));
    ASSERT_TRUE(control->Focused());
    c.Keys(this);
    // Menu mode takes the focus out of the edit; Alt used with another key leaves it there. The
    // control is therefore focused exactly when no menu mode is expected.
    EXPECT_EQ(control->Focused(), !c.MenuMode);
    EXPECT_FALSE(dxBarHookState().KeyTest) << "the key-test flag is set for the call only";
    if (c.MenuMode) EXPECT_NE(GetFocus(), control->GetWindowHandle());
    // The first case may leave keyboard mode on, and the click that starts the next one expects an
    // ordinary toolbar.
    if (TdxBarNavigationController* nav = NavigationControllerInstance()) nav->EndKeyboardMode();
    outside->SetFocus();
    Pump();
  }
}

TEST_F(WinControlTest, ShiftF10IsSwallowed) {
  ClickAt(OnItem(kCaption + 10, 11));
  int f10 = 0;
  // Counts F10 alone, since the press of Shift is a key-down too and says nothing about F10.
  edit->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) { f10 += Key == VK_F10; };
  Press(VK_F10, {VK_SHIFT});
  EXPECT_EQ(f10, 0) << "a special key never reaches the item's OnKeyDown";
  EXPECT_FALSE(control->Focused()) << "F10 leaves the edit";
}

TEST_F(WinControlTest, ABarWindowThatHidesTakesTheFocusOfItsEditWithIt) {
  ClickAt(OnItem(kCaption + 10, 11));
  ASSERT_EQ(GetFocus(), control->GetWindowHandle());
  // Hides the bar window by a direct system call, not through a method of the bar control, so the
  // hosted control has to learn of it from the messages.
  SetWindowPos(window->Handle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  EXPECT_FALSE(control->Focused());
  EXPECT_NE(GetFocus(), control->GetWindowHandle());
}

TEST_F(WinControlTest, FreedObjectsAreNotTouched) {
  // A third link, an edit of its own, for the cases that free things.
  auto addEdit = [this] {
    auto* e = new THostedEdit(form);
    e->SetBarManager(manager);
    bar->GetItemLinks()->Add()->SetItem(e);
    window->RebuildBar();
    Pump();
    return e;
  };
  // A fresh edit has a single link, so link 0 leads to its control. Ask again after a change
  // rather than keep the pointer: the control goes when its item is freed.
  auto controlOf = [](TdxBarEdit* e) { return dynamic_cast<TEditHostControl*>(e->GetLink(0)->Control()); };

  // The item freed by its own OnKeyDown.
  TdxBarEdit* first = addEdit();
  controlOf(first)->Press(false);
  // Deleting the item also destroys this running handler with its captured pointer, so the delete
  // has to be the last thing it does.
  first->OnKeyDown = [first](TObject*, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) delete first;
  };
  Press(VK_RETURN);
  // The bar had four links with the added edit; the count is back to the three of SetUp. The next
  // two parts check the same.
  EXPECT_EQ(bar->GetItemLinks()->Count(), 3) << "the item took its link with it";

  // The item freed by its OnExit while its edit loses the focus.
  TdxBarEdit* second = addEdit();
  controlOf(second)->Press(false);
  ASSERT_EQ(GetFocus(), controlOf(second)->GetWindowHandle());
  // Runs inside the focus change itself, so the control still has work on the stack when its item
  // disappears.
  second->OnExit = [second](TObject*) { delete second; };
  outside->SetFocus();
  Pump();
  EXPECT_EQ(bar->GetItemLinks()->Count(), 3);

  // The item freed by its OnChange as Enter commits.
  TdxBarEdit* byChange = addEdit();
  controlOf(byChange)->Press(false);
  Type("q");
  byChange->OnChange = [byChange](TObject*) { delete byChange; };
  Press(VK_RETURN);
  EXPECT_EQ(bar->GetItemLinks()->Count(), 3);

  // A key that arrives after the edit window is gone.
  TdxBarEdit* third = addEdit();
  TEditHostControl* c = controlOf(third);
  c->Press(false);
  int keys = 0;
  third->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keys; };
  // Posted rather than sent, so the key is still waiting in the queue when the next line destroys
  // the window.
  PostMessage(c->GetWindowHandle(), WM_KEYDOWN, VK_RETURN, 1);
  c->DestroyEditWindow();
  Pump();
  EXPECT_EQ(keys, 0);
  EXPECT_FALSE(c->Focused());
  std::string text = "unchanged";
  c->GetWindowText(text);
  EXPECT_EQ(text, "unchanged") << "no window, nothing read";
}

// Under the sanitizer a freed control, item or bar window that is touched
// again fails the run; the focus must end in a window that still exists.
TEST_F(WinControlTest, TheBarWindowOrTheItemFreedWhileTheEditHasTheFocus) {
  struct Case {
    const char* Name;
    std::function<void()> Free;
  };
  // The lambdas capture the fixture, not the objects, so each one frees the edit or window of the
  // latest SetUp.
  const Case cases[] = {
      {"the item", [this] { delete edit; }},
      {"the bar window",
       [this] {
         delete window;
         windows.clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EnterAndType("typed");
    // Kept in a local because the control that could give it may be gone after Free.
    const HWND editWindow = control->GetWindowHandle();
    ASSERT_EQ(GetFocus(), editWindow);
    c.Free();
    Pump();
    const HWND focus = GetFocus();
    EXPECT_NE(focus, editWindow);
    EXPECT_TRUE(focus && IsWindow(focus) && (focus == form->Handle() || IsChild(form->Handle(), focus)))
        << "the focus stays on a live window of the form";
    // A remembered handle must be empty or live, or a later return of the focus would aim at a
    // destroyed window.
    EXPECT_TRUE(manager->SharedState.RememberedFocus == nullptr || IsWindow(manager->SharedState.RememberedFocus));
    Type("x");  // keys after it reach no freed control
    Press(VK_RETURN);
    // The case has destroyed part of the fixture, so the whole of it is built again. After the
    // last case this leaves a complete one for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(WinControlTest, ActivateEditorNeedsAToolbar) {
  edit->ActivateEditor(false);
  Pump();
  EXPECT_TRUE(control->Focused());
  EXPECT_EQ(GetFocus(), control->GetWindowHandle());
  outside->SetFocus();
  Pump();
  // The same edit on a bar window that is no toolbar.
  TdxBarItemLinks links(manager, nullptr);
  TdxBarItemLink* link = links.Add();
  link->SetItem(edit);
  auto* other = new TRecordingBarControl(manager, "menu", log);
  other->SetParent(form);
  // Built by hand and given to the link, because this bar window is a recording double and no
  // rebuild makes the control.
  auto* foreign = new TEditHostControl(other, link);
  link->SetControl(foreign);
  // Only the first hosted-window link counts: the toolbar's goes first.
  bar->GetItemLinks()->Delete(1);
  try {
    edit->ActivateEditor(false);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidCast& e) {
    EXPECT_EQ(e.Message(), PlatformText(platformtext::SInvalidCast));
  }
  delete other;
}

TEST_F(WinControlTest, KeyboardNavigationEntersTheEdit) {
  IdxBarAccessibilityHelper* helper = control->GetIAccessibilityHelper();
  ASSERT_NE(helper, nullptr);
  EXPECT_TRUE(dynamic_cast<TdxBarWinControlAccessibilityHelper*>(helper));
  // Keyboard mode starts on the first button, so the move to the edit is a real step of the
  // selection, made through the helper as the arrow keys would need it.
  window->ActivateKeyboardMode(bar->GetItemLinks()->GetItem(0)->Control());
  NavigationControllerInstance()->MoveSelection(false, helper);
  Pump();
  EXPECT_TRUE(control->Focused());
  EXPECT_EQ(GetFocus(), control->GetWindowHandle());
  // Tab moves on to the next control and commits on the way.
  Type("z");
  // One key has to do three things: commit the text, take the focus out of the edit and select the
  // button behind it. The z was typed at the caret at the start, hence "zstart".
  Press(VK_TAB);
  EXPECT_EQ(edit->Text(), "zstart");
  EXPECT_FALSE(control->Focused());
  EXPECT_EQ(window->GetSelectedControl(), bar->GetItemLinks()->GetItem(2)->Control());
}

// The handle the control forces rebuilds the bar window, which asks the link
// for its control again before the first is in place.
TEST_F(WinControlTest, AControlThatForcesItsBarWindowsHandleIsMadeOnce) {
  TdxBar* other = manager->Bars()->Add();
  TdxBarItemLink* link = other->GetItemLinks()->Add();
  // The fixture's edit now has two links, one on each bar, and each link has a control of its own.
  link->SetItem(edit);
  TdxBarControl* w = TdxBarControl::CreateForBar(manager, other);
  // Listed so that TearDown deletes the window if an assertion ends the case early; taken off
  // again after the explicit delete below.
  windows.push_back(w);
  // Must come before CreateControl, because the creation procedure chooses the eager control by
  // this name.
  w->SetName("eager");
  w->SetParent(form);
  ASSERT_FALSE(w->HandleAllocated());
  TEagerHostControl::Alive = 0;
  link->CreateControl();
  EXPECT_TRUE(w->HandleAllocated());
  EXPECT_EQ(TEagerHostControl::Alive, 1) << "one control, none leaked";
  EXPECT_NE(dynamic_cast<TEagerHostControl*>(link->Control()), nullptr);
  // A later rebuild must keep the count at one as well, whether or not it makes the control anew.
  w->RebuildBar();
  EXPECT_EQ(TEagerHostControl::Alive, 1);
  delete w;
  windows.pop_back();
  EXPECT_EQ(TEagerHostControl::Alive, 0);
}

TEST_F(WinControlTest, OnlyAnMdiFramesBarsVisitAChildFormsEdit) {
  TForm* frameForm = MakeForm({0, 0, 200, 100});
  frameForm->HandleNeeded();
  auto* frameManager = new TdxBarManager(frameForm);
  struct Case {
    const char* Name;
    TFormStyle Frame, Child;
    bool Focusing;
    TdxBarManager* Asking;
    bool Visits;
  };
  // The item's own manager may visit whatever the styles and the flag say. Another manager may do
  // so only when its form is an MDI frame, the edit's form is an MDI child and the control is not
  // focusing itself; each refused row with a foreign manager breaks one of these conditions.
  const Case cases[] = {
      {"its own manager", fsNormal, fsNormal, false, manager, true},
      {"its own manager while it focuses itself", fsNormal, fsMDIChild, true, manager, true},
      {"the MDI frame's manager", fsMDIForm, fsMDIChild, false, frameManager, true},
      {"the MDI frame's manager while it focuses itself", fsMDIForm, fsMDIChild, true, frameManager, false},
      {"a frame that is no MDI frame", fsNormal, fsMDIChild, false, frameManager, false},
      {"a form that is no MDI child", fsMDIForm, fsNormal, false, frameManager, false},
      {"no manager", fsMDIForm, fsMDIChild, false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    frameForm->SetFormStyle(c.Frame);
    form->SetFormStyle(c.Child);
    control->SetFocusing(c.Focusing);
    EXPECT_EQ(control->CanVisit(c.Asking), c.Visits);
    control->SetFocusing(false);
    // Back to a normal form, so the styles of one row do not reach the next row or the teardown.
    form->SetFormStyle(fsNormal);
  }
  delete frameManager;
}

// The focus that comes back to the Customize dialog is set while the design
// controller is notifying, so the dialog's hooks leave it alone.
TEST_F(WinControlTest, TheFocusReturnsToTheCustomizeDialogUnderTheDesignersNotice) {
  TForm* dialogForm = MakeForm({500, 400, 700, 500});
  dialogForm->Show();
  auto* dialogEdit = new TEdit(dialogForm);
  dialogEdit->SetParent(dialogForm);
  Pump();
  static thread_local std::vector<bool> notifyingOnFocus;
  static thread_local WNDPROC next;
  notifyingOnFocus.clear();
  next = reinterpret_cast<WNDPROC>(GetWindowLongPtr(dialogEdit->Handle(), GWLP_WNDPROC));
  SetWindowLongPtr(dialogEdit->Handle(), GWLP_WNDPROC,
                   reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                     // Recorded before the previous procedure runs, so the entry shows the
                     // notifying state at the moment the focus message arrives.
                     if (m == WM_SETFOCUS) notifyingOnFocus.push_back(DesignController().Notifying());
                     return CallWindowProc(next, h, m, w, l);
                   }));
  for (const bool dialogOpen : {false, true}) {
    SCOPED_TRACE(dialogOpen ? "the dialog open" : "no dialog");
    // Lives for one pass of the loop and is filled only in the second, so the first pass runs with
    // no customizing in place.
    std::optional<TFakeCustomizing> customizing;
    if (dialogOpen) customizing.emplace(dialogForm->Handle(), manager, log);
    dialogEdit->SetFocus();
    Pump();
    // The SetFocus above has itself added an entry; dropping it leaves only the focus change that
    // Esc brings about.
    notifyingOnFocus.clear();
    control->Press(false);
    ASSERT_EQ(GetFocus(), control->GetWindowHandle());
    Press(VK_ESCAPE);
    EXPECT_EQ(GetFocus(), dialogEdit->Handle()) << "the remembered window";
    // Compares the number of entries too: the dialog's edit must get the focus once, with the
    // notice on only if the dialog is open.
    EXPECT_EQ(notifyingOnFocus, std::vector<bool>{dialogOpen});
    EXPECT_FALSE(DesignController().Notifying()) << "only around the focus change";
  }
  SetWindowLongPtr(dialogEdit->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
}

}  // namespace

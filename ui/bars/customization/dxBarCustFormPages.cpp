// The Customize dialog's pages for the form designer: All commands (every
// item in four columns), Groups (the manager's groups and their members) and
// the Key Tips tree. At run time the first two tabs are hidden and the third
// is never shown.
#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/accessibility/dxBarAccessibility.h"
#include "ui/bars/customization/dxBarAddGroupItemsEd.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomizationLists.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarRoutines.h"

namespace {

// Fills and drives the design-time pages of the Customize dialog: a four-column list of commands,
// the groups with their members, and a tree of accessibility helpers. A refresh reaches a list as
// a message; its replaced window procedure adds the rows, restores the selection or updates the
// actions, then calls the previous procedure. Selecting a group refills the member list, which
// reads the group back through SelectedGroup. Member selection lives in selectedGroupItems_, so it
// must be updated before a refill that should restore it. InitDesignPages puts the hooks in place,
// and RestoreManagerHandlers returns those that belong to the manager.
std::string LinksText(const TdxBarItem* AItem) { return std::to_string(AItem->GetLinkCount()) + " link(s)"; }

// Demands Ctrl without Shift or Alt, so Ctrl+Shift+Up, for example, is left to the list box.
bool OnlyCtrl(TShiftState Shift) {
  return Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
}

// A one-row synchronize: the row LParam, if it still shows the component
// WParam, takes the component's new name.
void RenameRow(TStrings* AItems, const TMessage& Message) {
  // The pointer is only compared until the row is known to hold it. A message that arrives after
  // its row has moved or gone therefore changes nothing and never reads through the pointer.
  auto* component = reinterpret_cast<TComponent*>(Message.WParam);
  const int32_t row = int32_t(Message.LParam);
  if (row >= 0 && row < AItems->Count() && AItems->Objects(row) == component)
    AItems->SetStrings(row, component->Name());
}

}  // namespace

// Publishes the fields and handlers of these pages by name. A name must match the form description
// exactly, so renaming a control or handler means changing the class, this table and the
// description together.
void TdxBarCustomizationForm::RegisterPageClasses() {
  using F = TdxBarCustomizationForm;
  Published<F>()
      .Field("tsCommands", &F::tsCommands)
      .Field("LAllCommands", &F::LAllCommands)
      .Field("CBShowCommandsWithShortCut", &F::CBShowCommandsWithShortCut)
      .Field("tsGroups", &F::tsGroups)
      .Field("gbGroups", &F::gbGroups)
      .Field("tbGroups", &F::tbGroups)
      .Field("lbGroups", &F::lbGroups)
      .Field("Bevel4", &F::Bevel4)
      .Field("gpGroupItems", &F::gpGroupItems)
      .Field("tbGroupItems", &F::tbGroupItems)
      .Field("lbGroupItems", &F::lbGroupItems)
      .Field("TabSheet1", &F::TabSheet1)
      .Field("tvKeyTips", &F::tvKeyTips)
      .Field("alGroupCustomize", &F::alGroupCustomize)
      .Field("aAddGroup", &F::aAddGroup)
      .Field("aDeleteGroup", &F::aDeleteGroup)
      .Field("aMoveUpGroup", &F::aMoveUpGroup)
      .Field("aMoveDownGroup", &F::aMoveDownGroup)
      .Field("aAddGroupItem", &F::aAddGroupItem)
      .Field("aDeleteGroupItem", &F::aDeleteGroupItem)
      .Field("aMoveUpGroupItem", &F::aMoveUpGroupItem)
      .Field("aMoveDownGroupItem", &F::aMoveDownGroupItem)
      .Method("LAllCommandsClick", &F::LAllCommandsClick)
      .Method("LAllCommandsDrawItem", &F::LAllCommandsDrawItem)
      .Method("LAllCommandsKeyDown", &F::LAllCommandsKeyDown)
      .Method("CBShowCommandsWithShortCutClick", &F::CBShowCommandsWithShortCutClick)
      .Method("lbGroupsClick", &F::lbGroupsClick)
      .Method("lbGroupsDrawItem", &F::lbGroupsDrawItem)
      .Method("lbGroupsKeyDown", &F::lbGroupsKeyDown)
      .Method("lbGroupsMeasureItem", &F::lbGroupsMeasureItem)
      .Method("lbGroupItemsClick", &F::lbGroupItemsClick)
      .Method("lbGroupItemsDrawItem", &F::lbGroupItemsDrawItem)
      .Method("lbGroupItemsKeyDown", &F::lbGroupItemsKeyDown)
      .Method("aAddGroupExecute", &F::aAddGroupExecute)
      .Method("aDeleteGroupExecute", &F::aDeleteGroupExecute)
      .Method("aMoveGroupExecute", &F::aMoveGroupExecute)
      .Method("aAddGroupItemExecute", &F::aAddGroupItemExecute)
      .Method("aDeleteGroupItemExecute", &F::aDeleteGroupItemExecute)
      .Method("aMoveGroupItemExecute", &F::aMoveGroupItemExecute);
}

// ---------------------------------------------------------------- set-up and hand-back

void TdxBarCustomizationForm::InitDesignPages() {
  // The window procedures and the group-list event are hooked at run time too; designing decides
  // only the visibility of the two tabs and the link handlers.
  TdxBarManager* m = BarManager();
  const bool designing = m->InDesigner();

  tsCommands->SetTabVisible(designing);
  // The old procedure has to be saved before the assignment, because the replacement ends by
  // calling it.
  allCommandsPrevious_ = LAllCommands->WindowProc;
  LAllCommands->WindowProc = [this](TMessage& msg) { AllCommandsWindowProc(msg); };

  tsGroups->SetTabVisible(designing);
  groupsPrevious_ = lbGroups->WindowProc;
  lbGroups->WindowProc = [this](TMessage& msg) { GroupsWindowProc(msg); };
  groupItemsPrevious_ = lbGroupItems->WindowProc;
  lbGroupItems->WindowProc = [this](TMessage& msg) { GroupItemsWindowProc(msg); };
  listProcsInstalled_ = true;
  // Every row measures the same, so the measure is the lists' row height.
  for (TListBox* list : {lbGroups, lbGroupItems}) {
    // ItemHeight only seeds the variable; lbGroupsMeasureItem overwrites it with the height for
    // the list's font.
    int32_t height = list->ItemHeight();
    lbGroupsMeasureItem(list, 0, height);
    list->SetItemHeight(height);
  }
  // Saved before being replaced, so that GroupsListChanged can pass each change on and
  // RestoreManagerHandlers can put the handler back.
  savedGroupsHandler_ = m->GroupList()->OnListChanged;
  m->GroupList()->OnListChanged = [this](TObject* s, TComponent* c, TcxItemNotification a) {
    GroupsListChanged(s, c, a);
  };
  pageHandlersInstalled_ = true;
  // The All commands list follows every link change at design time, once per burst.
  if (designing) InstallItemLinkHandlers();

  TabSheet1->SetTabVisible(false);
  // The tree is filled once, here, and does not follow later changes to the bars.
  FillKeyTips();
}

void TdxBarCustomizationForm::InstallItemLinkHandlers() {
  TdxBarManager* m = BarManager();
  // Moved out rather than copied, since the events are overwritten right below. Unlike the
  // group-list handler, these are not called while the dialog holds the events.
  savedLinkAdd_ = std::move(m->OnItemLinkAdd);
  savedLinkChange_ = std::move(m->OnItemLinkChange);
  savedLinkDelete_ = std::move(m->OnItemLinkDelete);
  // Only posts a refresh, so the list is not rebuilt inside the manager's link operation. The
  // lambda captures this, which is why the events must be handed back before the dialog is
  // destroyed.
  auto refresh = [this](TdxBarManager*, TdxBarItemLink*) { PostListRefresh(LAllCommands); };
  m->OnItemLinkAdd = refresh;
  m->OnItemLinkChange = refresh;
  m->OnItemLinkDelete = refresh;
  linkHandlersInstalled_ = true;
}

void TdxBarCustomizationForm::RestoreManagerHandlers() {
  TdxBarCustomCustomizationForm::RestoreManagerHandlers();
  TdxBarManager* m = BarManager();
  if (pageHandlersInstalled_) {
    // Cleared before the move: on a second call the saved handler has already been moved from, and
    // assigning it again could wipe out the manager's restored one.
    pageHandlersInstalled_ = false;
    m->GroupList()->OnListChanged = std::move(savedGroupsHandler_);
  }
  // The manager's own handlers come back rather than being cleared.
  if (linkHandlersInstalled_) {
    linkHandlersInstalled_ = false;
    m->OnItemLinkAdd = std::move(savedLinkAdd_);
    m->OnItemLinkChange = std::move(savedLinkChange_);
    m->OnItemLinkDelete = std::move(savedLinkDelete_);
  }
}

bool TdxBarCustomizationForm::IsRefreshableList(TCustomListBox* AListBox) {
  return TdxBarCustomCustomizationForm::IsRefreshableList(AListBox) ||
         (AListBox && (AListBox == LAllCommands || AListBox == lbGroups || AListBox == lbGroupItems));
}

// ---------------------------------------------------------------- All commands

void TdxBarCustomizationForm::AllCommandsWindowProc(TMessage& Message) {
  // A zero WParam asks for all rows, which are appended, so the list must be empty by then. With
  // any other WParam the rows stay and only the columns are measured again, which is enough for a
  // renamed command because its texts are read from the item when drawn.
  if (Message.Msg == dxWM_LB_SYNCHRONIZE()) {
    if (Message.WParam == 0) {
      TdxBarManager* m = BarManager();
      TStrings* items = LAllCommands->Items();
      const bool shortCutsOnly = CBShowCommandsWithShortCut->Checked();
      items->BeginUpdate();
      // The guard ends the update on leaving this block, also on an exception, and thus before the
      // columns are measured below.
      TScopeExit end([items] { items->EndUpdate(); });
      for (int32_t i = 0; i < m->GetItemCount(); ++i) {
        TdxBarItem* item = m->GetItem(i);
        if (item->Category() < 0) continue;
        // Tests whether the item's class publishes a ShortCut property, not whether a shortcut is
        // set. A command with an empty shortcut therefore stays in the filtered list.
        if (shortCutsOnly && !IsPublishedProp(item, "ShortCut")) continue;
        // The row text is left empty because LAllCommandsDrawItem builds all four texts from the
        // object attached to the row.
        items->AddObject("", item);
      }
    }
    RecalcCommandColumns();
  } else if (Message.Msg == dxWM_LB_SYNCHRONIZESELECTION()) {
    SyncListSelection(LAllCommands);
  }
  CallPreviousWindowProc(LAllCommands, allCommandsPrevious_, Message);
}

void TdxBarCustomizationForm::RecalcCommandColumns() {
  // Starting from zero lets the columns shrink again after a long name has gone or the filter has
  // dropped rows.
  captionWidth_ = nameWidth_ = linksWidth_ = shortCutWidth_ = 0;
  // Measures with the list's own font, so the widths fit what the canvas draws later.
  TMeasureDC measure(LAllCommands->Font());
  auto width = [&measure](const std::string& text) { return int32_t(measure.TextExtent(text).cx); };
  for (int32_t i = 0; i < LAllCommands->Count(); ++i) {
    auto* item = dynamic_cast<TdxBarItem*>(ObjectAtRow(LAllCommands, i));
    if (!item) continue;
    nameWidth_ = std::max(nameWidth_, width(item->Name()));
    captionWidth_ = std::max(captionWidth_, width(item->Caption()));
    linksWidth_ = std::max(linksWidth_, width(LinksText(item)));
    shortCutWidth_ = std::max(shortCutWidth_, width(ShortCutToText(item->ShortCut())));
  }
  LAllCommands->Invalidate();
  // An owner-drawn list box doesn't work out its own scroll width. The 40 is the 10 pixels of
  // padding that drawing adds to each of four columns: widths of 80, 120, 50 and 40 give 290 + 40
  // = 330.
  LAllCommands->Perform(win::LB_SETHORIZONTALEXTENT,
                        win::WPARAM(captionWidth_ + nameWidth_ + linksWidth_ + shortCutWidth_ + 40), 0);
}

void TdxBarCustomizationForm::LAllCommandsDrawItem(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState) {
  auto* item = dynamic_cast<TdxBarItem*>(ObjectAtRow(LAllCommands, Index));
  if (!item) return;
  TCanvas* c = LAllCommands->Canvas();
  c->FillRect(Rect);
  // The order is name, caption, links, shortcut, and the widths array must keep the same order or
  // the texts would run into the wrong columns.
  const std::string texts[] = {item->Name(), item->Caption(), LinksText(item), ShortCutToText(item->ShortCut())};
  const int32_t widths[] = {nameWidth_, captionWidth_, linksWidth_, shortCutWidth_};
  const bool last = Index == LAllCommands->Count() - 1;
  const int32_t clientBottom = LAllCommands->ClientHeight();
  int32_t x = Rect.Left;
  for (int32_t k = 0; k < 4; ++k) {
    // Text starts 5 pixels into its column and the next column starts 10 pixels after the width.
    // With Rect.Left 0, a name width of 80 and a caption width of 120, the texts start at 5 and 95
    // and the lines stand at 90 and 220.
    c->TextOut(x + 5, Rect.Top, texts[k]);
    x += widths[k] + 10;
    // The fourth column gets no line on its right, so three lines separate four columns.
    if (k == 3) break;
    // Set again for each column, because on the last row the extension below leaves the pen in
    // clWindowText. Taking the font colour keeps the line visible on a selected row.
    c->Pen()->SetColor(c->Font()->Color());
    c->MoveTo(x, Rect.Top);
    c->LineTo(x, Rect.Bottom);
    // The column lines run on to the bottom of the list below its last row.
    if (last && Rect.Bottom < clientBottom) {
      c->Pen()->SetColor(clWindowText);
      // Continues from the pen position left by the LineTo above, so nothing may move the pen in
      // between.
      c->LineTo(x, clientBottom);
    }
  }
}

void TdxBarCustomizationForm::LAllCommandsClick(TObject*) { ListClicked(LAllCommands); }

void TdxBarCustomizationForm::LAllCommandsKeyDown(TObject*, win::WORD& Key, TShiftState) {
  if (Key == win::VK_DELETE) DeleteSelectedRows(LAllCommands, true);
}

// The filter is applied while the rows are filled, so changing the box requires a full refill
// rather than a repaint.
void TdxBarCustomizationForm::CBShowCommandsWithShortCutClick(TObject*) { FullRefresh(LAllCommands); }

// ---------------------------------------------------------------- Groups

TdxBarGroup* TdxBarCustomizationForm::SelectedGroup() {
  // With several groups selected there is no single member list to show, so null is returned and
  // the member list stays empty.
  return SelectedCount(lbGroups) == 1 ? dynamic_cast<TdxBarGroup*>(SelectedObject(lbGroups)) : nullptr;
}

void TdxBarCustomizationForm::GroupsListChanged(TObject* Sender, TComponent* AComponent,
                                                TcxItemNotification AAction) {
  // The earlier handler runs first, so it has dealt with the change before the list is refreshed;
  // it may be empty, hence the test.
  if (savedGroupsHandler_) savedGroupsHandler_(Sender, AComponent, AAction);
  RefreshList(lbGroups, AComponent, AAction);
}

void TdxBarCustomizationForm::GroupsWindowProc(TMessage& Message) {
  TStrings* items = lbGroups->Items();
  if (Message.Msg == dxWM_LB_SYNCHRONIZE()) {
    if (Message.WParam != 0) {
      RenameRow(items, Message);
    } else {
      TdxBarManager* m = BarManager();
      for (int32_t i = 0; i < m->GetGroupCount(); ++i) items->AddObject(m->GetGroup(i)->Name(), m->GetGroup(i));
    }
  } else if (Message.Msg == dxWM_LB_SYNCHRONIZESELECTION()) {
    SyncListSelection(lbGroups);
  } else if (Message.Msg == dxWM_LB_UPDATEEVENTS()) {
    // The group selection decides what lbGroupItems shows, so the members are refilled along with
    // the group actions. That refill calls SelectedGroup, which reads the new selection.
    FullRefresh(lbGroupItems);
    UpdateActionStates(lbGroups, aAddGroup, {}, aMoveDownGroup, aMoveUpGroup, aDeleteGroup);
  }
  CallPreviousWindowProc(lbGroups, groupsPrevious_, Message);
}

void TdxBarCustomizationForm::GroupItemsWindowProc(TMessage& Message) {
  TStrings* items = lbGroupItems->Items();
  if (Message.Msg == dxWM_LB_SYNCHRONIZE()) {
    // As in the groups list, a nonzero WParam renames one row and zero fills the list; without a
    // single selected group nothing is added.
    if (Message.WParam != 0) {
      RenameRow(items, Message);
    } else if (TdxBarGroup* group = SelectedGroup()) {
      for (int32_t i = 0; i < group->GetCount(); ++i) items->AddObject(group->GetItem(i)->Name(), group->GetItem(i));
    }
  } else if (Message.Msg == dxWM_LB_SYNCHRONIZESELECTION()) {
    std::vector<TObject*> selected;
    // The refilled rows are matched by object, not by index, so a member stays selected after it
    // has moved to another row.
    for (int32_t i = 0; i < selectedGroupItems_->Count(); ++i) selected.push_back(selectedGroupItems_->Items(i));
    SelectObjects(lbGroupItems, selected);
    // Runs after the selection is restored, because Delete and the two move actions depend on it.
    UpdateGroupItemActions();
  } else if (Message.Msg == dxWM_LB_UPDATEEVENTS()) {
    UpdateGroupItemActions();
  }
  CallPreviousWindowProc(lbGroupItems, groupItemsPrevious_, Message);
}

void TdxBarCustomizationForm::UpdateGroupItemActions() {
  aAddGroupItem->SetEnabled(SelectedCount(lbGroups) == 1);
  // Null stands in for the Add action: adding a member depends on a single selected group, not on
  // this list's selection, and has been settled above.
  UpdateActionStates(lbGroupItems, nullptr, {}, aMoveDownGroupItem, aMoveUpGroupItem, aDeleteGroupItem);
}

void TdxBarCustomizationForm::lbGroupsClick(TObject*) { ListClicked(lbGroups); }

void TdxBarCustomizationForm::KeepSelectedGroupItems() {
  // Rebuilt from the rows on every call, so a deselected member doesn't linger and return with the
  // next refill.
  selectedGroupItems_->Clear();
  for (TObject* o : SelectedObjects(lbGroupItems))
    if (auto* c = dynamic_cast<TdxBarComponent*>(o)) selectedGroupItems_->Add(c);
}

void TdxBarCustomizationForm::lbGroupItemsClick(TObject*) {
  // The kept list has to be current before anything refills lbGroupItems, since
  // GroupItemsWindowProc restores the selection from it.
  KeepSelectedGroupItems();
  UpdateGroupItemActions();
}

void TdxBarCustomizationForm::DrawNameRow(TCustomListBox* AList, int32_t Index, TRect Rect, bool ABold) {
  // Guards the Strings lookup below, as a paint request may name no valid row, for instance -1 in
  // an empty list.
  if (Index < 0 || Index >= AList->Count()) return;
  TCanvas* c = AList->Canvas();
  const TFontStyles style = c->Font()->Style();
  if (ABold) c->Font()->SetStyle(style + TFontStyles{fsBold});
  c->TextRect(Rect, Rect.Left + 2, Rect.Top + 1, AList->Items()->Strings(Index));
  // The canvas is shared by all rows, so without this a bold row would make the following ones
  // bold as well.
  c->Font()->SetStyle(style);
}

void TdxBarCustomizationForm::lbGroupsDrawItem(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState) {
  DrawNameRow(lbGroups, Index, Rect, true);
}

void TdxBarCustomizationForm::lbGroupItemsDrawItem(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState) {
  // A member that is itself a group is drawn bold like the rows of lbGroups, which sets nested
  // groups apart from plain items.
  DrawNameRow(lbGroupItems, Index, Rect, dynamic_cast<TdxBarGroup*>(ObjectAtRow(lbGroupItems, Index)) != nullptr);
}

void TdxBarCustomizationForm::lbGroupsMeasureItem(TWinControl* Control, int32_t, int32_t& Height) {
  auto* list = dynamic_cast<TCustomListBox*>(Control);
  // The index is ignored because all rows are equally high. The form's font is a fallback for a
  // control that isn't a list box.
  Height = NameListRowHeight(list ? list->Font() : Font());
}

void TdxBarCustomizationForm::ListKeyDown(win::WORD& Key, TShiftState Shift, TAction* AAdd, TAction* ADelete,
                                          TAction* AMoveUp, TAction* AMoveDown) {
  switch (Key) {
    case win::VK_UP:
      if (OnlyCtrl(Shift)) {
        AMoveUp->Execute();
        // Zeroing the key keeps the list box from also moving its focused row, which would disturb
        // the selection just moved.
        Key = 0;
      }
      break;
    case win::VK_DOWN:
      if (OnlyCtrl(Shift)) {
        AMoveDown->Execute();
        Key = 0;
      }
      break;
    // Insert and Delete work with any modifier keys and are passed on to the list box, unlike the
    // Ctrl+arrow moves.
    case win::VK_INSERT: AAdd->Execute(); break;
    case win::VK_DELETE: ADelete->Execute(); break;
    default: break;
  }
}

void TdxBarCustomizationForm::lbGroupsKeyDown(TObject*, win::WORD& Key, TShiftState Shift) {
  ListKeyDown(Key, Shift, aAddGroup, aDeleteGroup, aMoveUpGroup, aMoveDownGroup);
}

void TdxBarCustomizationForm::lbGroupItemsKeyDown(TObject*, win::WORD& Key, TShiftState Shift) {
  ListKeyDown(Key, Shift, aAddGroupItem, aDeleteGroupItem, aMoveUpGroupItem, aMoveDownGroupItem);
}

void TdxBarCustomizationForm::aAddGroupExecute(TObject*) {
  TdxBarManager* m = BarManager();
  TdxBarGroup* group = nullptr;
  {
    TdxBarComponentList* groups = m->GroupList();
    groups->BeginUpdate();
    // The group is created and named inside one update, so a refresh at its end finds the group
    // with its final name. The inner block ends the update before the group is selected.
    TScopeExit end([groups] { groups->EndUpdate(); });
    group = m->AddGroup();
    std::string name;
    m->MakeUniqueName("dxBarGroup", name);
    group->SetName(name);
  }
  IdxBarSelectableItem* selectable = nullptr;
  // Starts as null and is tested afterwards, so a group that offers no such interface is still
  // added but not selected.
  QuerySelectableItem(group, selectable);
  if (selectable) selectable->DesignSelect(2);
  m->NotifyDesignerModified();
}

void TdxBarCustomizationForm::aDeleteGroupExecute(TObject*) { DeleteSelectedRows(lbGroups, true); }

void TdxBarCustomizationForm::aMoveGroupExecute(TObject* Sender) {
  auto* action = dynamic_cast<TComponent*>(Sender);
  // Tag carries the direction, so Ctrl+Up runs aMoveUpGroup and arrives here with -1. A Sender
  // that is no component gives 0.
  MoveSelected(lbGroups, BarManager()->GroupList(), action ? int32_t(action->Tag()) : 0);
}

void TdxBarCustomizationForm::aAddGroupItemExecute(TObject*) {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  TList chosen;
  if (!ShowAddGroupItems(group, &chosen)) return;
  TdxBarComponentList* members = group->Members();
  // Compared with the count afterwards to learn whether anything was really added, however the
  // loop ended.
  const int32_t before = group->GetCount();
  // A recursive group stops the adding; the members added before it stay, and
  // the list and the designer learn of them all the same.
  const auto show = [this, group, before, &chosen] {
    selectedGroupItems_->Clear();
    for (int32_t i = 0; i < chosen.Count(); ++i) {
      auto* c = dynamic_cast<TdxBarComponent*>(static_cast<TObject*>(chosen.Items(i)));
      // Keeps only those choices that did become members, each once. If a group has 3 members, A,
      // B and C are new choices and B throws, the count is 4, only A is selected, and the designer
      // is notified because 4 differs from 3.
      if (c && group->IndexOf(c) >= 0 && selectedGroupItems_->IndexOf(c) < 0) selectedGroupItems_->Add(c);
    }
    FullRefresh(lbGroupItems);
    if (group->GetCount() != before) BarManager()->NotifyDesignerModified();
  };
  // No scope guard: the update's end may notify and refresh, which must not run while unwinding.
  members->BeginUpdate();
  // Both ways out end the update first and then show the result, so the refill sees the finished
  // member list. The exception is thrown on afterwards and still reaches the caller.
  try {
    for (int32_t i = 0; i < chosen.Count(); ++i)
      group->Add(dynamic_cast<TdxBarComponent*>(static_cast<TObject*>(chosen.Items(i))));
  } catch (...) {
    members->EndUpdate();
    show();
    throw;
  }
  members->EndUpdate();
  show();
}

void TdxBarCustomizationForm::aDeleteGroupItemExecute(TObject*) {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  // The callback takes the object out of this group only; the component itself goes on existing,
  // as do its places in other groups.
  DeleteSelectedRows(lbGroupItems, false,
                     [group](TObject* o) { group->Remove(dynamic_cast<TdxBarComponent*>(o)); });
  // Has to come before the refill, which restores the selection from the kept list; otherwise it
  // would still name the removed members.
  KeepSelectedGroupItems();
  FullRefresh(lbGroupItems);
}

void TdxBarCustomizationForm::aMoveGroupItemExecute(TObject* Sender) {
  TdxBarGroup* group = SelectedGroup();
  if (!group) return;
  auto* action = dynamic_cast<TComponent*>(Sender);
  MoveSelected(lbGroupItems, group->Members(), action ? int32_t(action->Tag()) : 0);
  // Moving groups changes the manager's own list, which reports through GroupsListChanged; for a
  // group's members the refill is requested here.
  FullRefresh(lbGroupItems);
}

// ---------------------------------------------------------------- Key Tips

void TdxBarCustomizationForm::FillKeyTips() {
  TTreeNodes* nodes = tvKeyTips->Items();
  // Clearing comes before the checks, so an early return leaves an empty tree rather than old
  // nodes.
  nodes->Clear();
  TWinControl* owner = BarManager()->OwnerControl();
  // HandleAllocated is asked first because reading Handle would create the window as a side
  // effect.
  if (!owner || !owner->HandleAllocated()) return;
  IdxBarAccessibilityHelper* root = nullptr;
  RootAccessibleOfWindow(owner->Handle(), root);
  auto* top = root ? dynamic_cast<TdxBarAccessibilityHelper*>(root->GetBarHelper()) : nullptr;
  if (!top || !top->IsOwnerObjectAlive()) return;
  // Each helper is visited once, even when helpers name one another as children.
  std::set<TdxBarAccessibilityHelper*> visited;
  std::function<void(TdxBarAccessibilityHelper*, TTreeNode*)> add = [&](TdxBarAccessibilityHelper* AHelper,
                                                                         TTreeNode* AParent) {
    // Marking the helper before its children are walked is what ends the recursion when a child
    // leads back to it.
    if (!visited.insert(AHelper).second) return;
    // A helper that can't be selected gets no node and hands its parent's node on. If A and C are
    // selectable but B between them is not, C appears directly under A; with no selectable
    // ancestor the parent is null and the node is a top-level one.
    TTreeNode* node = AParent;
    if (AHelper->CanBeSelected())
      node = nodes->AddChild(AParent, AHelper->OwnerObject() ? AHelper->OwnerObject()->ClassName() : std::string());
    int32_t count = 0;
    // A failed count ends only this branch: the helper's own node stays and its siblings are still
    // visited.
    if (AHelper->get_accChildCount(&count) != win::S_OK) return;
    for (int32_t i = 0; i < count; ++i)
      if (TdxBarAccessibilityHelper* child = AHelper->GetChildHelper(i)) add(child, node);
  };
  // The tree lays itself out once, not at every node.
  nodes->BeginUpdate();
  add(top, nullptr);
  nodes->EndUpdate();
}

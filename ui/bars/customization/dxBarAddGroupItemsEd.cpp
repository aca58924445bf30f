/*
 * Lets the user choose, from an owner-drawn list, the components that are to join a bar group.
 * ShowAddGroupItems makes the form, Fill writes the rows and remembers the group, and a close with
 * OK copies the objects of the selected rows to the caller's list. Fill has to run before the form
 * is shown, because drawing compares each row with the remembered group. The list's window
 * procedure is replaced on creation and put back on destruction.
 */
#include "ui/bars/customization/dxBarAddGroupItemsEd.h"

#include <memory>
#include <mutex>

#include "platform/classes/formres.h"
#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"
#include "platform/gdi/text.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrlspaint.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarAddGroupItemsEd.inc.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/customization/dxBarCustomizationLists.h"
#include "ui/bars/manager/dxBarItems.h"

namespace {

// The mark is the first character only: "~< Groups >" is a header, "< Groups >" is not. The test
// for empty text comes first, so an item without a caption counts as an ordinary row.
bool IsHeader(const std::string& AText) { return !AText.empty() && AText[0] == '~'; }

}  // namespace

TfrmAddGroupItems::TfrmAddGroupItems(TComponent* AOwner) : TForm(AOwner) { RegisterClasses(); }

void TfrmAddGroupItems::RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    RegisterExtCtrlsClasses();
    using F = TfrmAddGroupItems;
    // These names are the ones the stored description uses for its objects and events, so renaming
    // a member means changing both places.
    Published<F>()
        .Field("lbGroupItems", &F::lbGroupItems)
        .Field("btnOk", &F::btnOk)
        .Field("btnCancel", &F::btnCancel)
        .Method("FormCreate", &F::FormCreate)
        .Method("FormDestroy", &F::FormDestroy)
        .Method("FormCloseQuery", &F::FormCloseQuery)
        .Method("lbGroupItemsDrawItem", &F::lbGroupItemsDrawItem)
        .Method("lbGroupItemsMeasureItem", &F::lbGroupItemsMeasureItem);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TfrmAddGroupItems", kfrmAddGroupItemsDescription);
  });
}

void TfrmAddGroupItems::FormCreate(TObject*) {
  // The old procedure is saved before the replacement, since ListWindowProc forwards to it. The
  // lambda holds this form's pointer, which is why FormDestroy must take it out again.
  previous_ = lbGroupItems->WindowProc;
  lbGroupItems->WindowProc = [this](TMessage& m) { ListWindowProc(m); };
}

void TfrmAddGroupItems::FormDestroy(TObject*) {
  if (lbGroupItems) lbGroupItems->WindowProc = previous_;
}

void TfrmAddGroupItems::ListWindowProc(TMessage& Message) {
  // The rows and the room below them paint everything: erasing first only flickers.
  if (Message.Msg == win::WM_ERASEBKGND) {
    // A result of 1 tells Windows that the background is already erased.
    Message.Result = 1;
    return;
  }
  // Rows are repainted whole when the width changes: the item names sit in the right half.
  if (Message.Msg == win::WM_SIZE) {
    // The low word of LParam is the new client width. listWidth_ starts at -1, so the first size
    // message always repaints; a change of height alone does not.
    const int32_t width = int32_t(Message.LParam & 0xFFFF);
    if (width != listWidth_) {
      listWidth_ = width;
      lbGroupItems->Invalidate();
    }
  }
  CallPreviousWindowProc(lbGroupItems, previous_, Message);
}

void TfrmAddGroupItems::Fill(TdxBarGroup* AGroup) {
  group_ = AGroup;
  TdxBarManager* manager = AGroup ? AGroup->BarManager() : nullptr;
  if (!manager) return;
  // The order matters: the form takes the manager's font, the list takes the form's, and only then
  // is the row height measured from the list's font.
  Font()->Assign(manager->Font());
  lbGroupItems->Font()->Assign(Font());
  int32_t height = 0;
  lbGroupItemsMeasureItem(lbGroupItems, 0, height);
  lbGroupItems->SetItemHeight(height);
  TStrings* items = lbGroupItems->Items();
  items->BeginUpdate();
  items->Clear();
  if (manager->GetGroupCount() > 1) {
    items->Add("~< Groups >");
    for (int32_t i = 0; i < manager->GetGroupCount(); ++i) {
      TdxBarGroup* g = manager->GetGroup(i);
      if (g != AGroup) items->AddObject(g->Name(), g);
    }
  }
  TList shown;
  for (int32_t c = 0; c < manager->Categories()->Count(); ++c) {
    // A category with nothing to show is skipped before its header is added, so no header stands
    // without rows.
    if (manager->GetShownItemsOfCategory(c, &shown) == 0) continue;
    items->Add("~" + manager->Categories()->Strings(c));
    for (int32_t i = 0; i < shown.Count(); ++i) {
      auto* item = static_cast<TdxBarItem*>(shown.Items(i));
      items->AddObject(item->Caption(), item);
    }
  }
  items->EndUpdate();
}

void TfrmAddGroupItems::lbGroupItemsMeasureItem(TWinControl*, int32_t, int32_t& Height) {
  Height = NameListRowHeight(lbGroupItems->Font());
}

void TfrmAddGroupItems::lbGroupItemsDrawItem(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState) {
  TStrings* items = lbGroupItems->Items();
  // Windows asks for row -1 when an empty list box gets the focus.
  if (Index < 0 || Index >= items->Count()) return;
  TCanvas* c = lbGroupItems->Canvas();
  std::string text = items->Strings(Index);
  TObject* object = items->Objects(Index);
  if (IsHeader(text)) {
    c->Font()->SetColor(clBtnText);
    c->Brush()->SetColor(clBtnFace);
    c->TextRect(Rect, Rect.Left + 2, Rect.Top + 1, text.substr(1));
  } else {
    text = "   " + text;
    auto* item = dynamic_cast<TdxBarItem*>(object);
    auto* component = dynamic_cast<TdxBarComponent*>(object);
    const int32_t middle = (Rect.Left + Rect.Right) / 2;
    // Read before the greying below changes the brush, because the brush colour is what tells a
    // selected row here. For a row from 0 to 340, middle is 170: the caption fills 0 to 170, the
    // line stands at 170 and the name starts at 172.
    const bool highlighted = c->Brush()->Color() == clHighlight;
    TRect area = Rect;
    if (item) area.Right = middle;
    // A present member is greyed out: choosing it again would change nothing.
    if (component && group_ && group_->IndexOf(component) >= 0) {
      c->Font()->SetColor(clBtnFace);
      c->Brush()->SetColor(clWindow);
    }
    c->FillRect(area);
    c->Brush()->SetStyle(bsClear);
    c->TextRect(area, text, TTextFormat{tfSingleLine, tfVerticalCenter});
    c->Brush()->SetStyle(bsSolid);
    if (item) {
      c->Pen()->SetColor(highlighted ? clHighlightText : clWindowText);
      c->Pen()->SetWidth(1);
      c->MoveTo(middle, Rect.Top);
      c->LineTo(middle, Rect.Bottom);
      const TRect right(middle + 1, Rect.Top, Rect.Right, Rect.Bottom);
      c->TextRect(right, middle + 2, Rect.Top + 1, item->Name());
    }
  }
  // With erasing suppressed, nothing else paints the room under the rows, so the last row fills it
  // down to the client edge.
  if (Index == items->Count() - 1) {
    TRect below = lbGroupItems->ClientRect();
    below.Top = Rect.Bottom;
    if (below.Top < below.Bottom) {
      c->Brush()->SetColor(clBtnFace);
      c->FillRect(below);
    }
  }
}

void TfrmAddGroupItems::FormCloseQuery(TObject*, bool&) {
  // CanClose is left alone: the form closes either way, and without OK the caller's list stays as
  // it was.
  if (ModalResult() != mrOk || !resultList_) return;
  for (int32_t i = 0; i < lbGroupItems->Count(); ++i)
    if (lbGroupItems->Selected(i)) resultList_->Add(lbGroupItems->Items()->Objects(i));
}

bool ShowAddGroupItems(TdxBarGroup* AGroup, TList* AList) {
  std::unique_ptr<TfrmAddGroupItems> form(MakeForm<TfrmAddGroupItems>(nullptr));
  form->Fill(AGroup);
  form->SetResultList(AList);
  const bool confirmed = form->ShowModal() == mrOk;
  // Runs while the form is still a complete object, before the unique_ptr deletes it.
  form->BeforeDestruction();
  return confirmed;
}

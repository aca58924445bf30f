/*
 * Runs a modal dialog that builds one toolbar item from a chosen class, name, category and
 * caption. ShowItemAddEditor creates the form, gives it the manager, fills both lists and shows
 * it. A click in the class list proposes a name, and OK makes the item while the dialog is still
 * open, so a failure can keep it open. The finished item passes back through createdItem_, which
 * counts only when the dialog closes with mrOk.
 */
#include "ui/bars/customization/dxBarItemEd.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/vcl/stdctrls.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/customization/dxBarItemEdForm.inc.h"
#include "ui/bars/manager/dxBarItems.h"

TdxBarItemAddEditor::TdxBarItemAddEditor(TComponent* AOwner) : TForm(AOwner) { RegisterClasses(); }

// Every constructor calls this, but the body runs once per process; if it throws, std::call_once
// lets the next call try again. The published strings must match the object and handler names in
// the stored description, because the reader connects the two by name.
void TdxBarItemAddEditor::RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    using F = TdxBarItemAddEditor;
    Published<F>()
        .Field("LName", &F::LName)
        .Field("LCaption", &F::LCaption)
        .Field("LType", &F::LType)
        .Field("LCategory", &F::LCategory)
        .Field("Edit1", &F::Edit1)
        .Field("Edit2", &F::Edit2)
        .Field("ComboBox1", &F::ComboBox1)
        .Field("ComboBox2", &F::ComboBox2)
        .Field("BOk", &F::BOk)
        .Field("BCancel", &F::BCancel)
        .Method("FormShow", &F::FormShow)
        .Method("ComboBox1Click", &F::ComboBox1Click)
        .Method("BOkClick", &F::BOkClick);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TdxBarItemAddEditor", kBarItemAddEditorDescription);
  });
}

// Uses the list row directly as an index into the registry's visible classes. No selection gives
// row -1 and so null, as does a row past the registry's present end.
TClass TdxBarItemAddEditor::ChosenClass() const {
  TdxBarItemList* registry = ItemClassRegistry();
  const int32_t row = ComboBox1->ItemIndex();
  if (!registry || row < 0 || row >= registry->VisibleItemCount()) return nullptr;
  TClass cls = registry->VisibleItemClass(row);
  // The registry may have changed since the list was filled.
  return cls && ComboBox1->Items()->Strings(row) == cls->Name ? cls : nullptr;
}

void TdxBarItemAddEditor::FormShow(TObject*) {
  // In the VCL, SetFocus raises an exception for a control that cannot take the focus, hence the
  // test.
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

// Replaces whatever the user typed in Edit1. Without a valid class or a manager, name stays empty
// and the edit is cleared.
void TdxBarItemAddEditor::ComboBox1Click(TObject*) {
  std::string name;
  if (TClass cls = ChosenClass(); cls && barManager_) barManager_->MakeItemName(cls, name);
  Edit1->SetText(name);
}

void TdxBarItemAddEditor::BOkClick(TObject*) {
  // Declared outside the try so that the handler can delete a half-configured item; it stays null
  // until the cast succeeds, and deleting null does nothing.
  TdxBarItem* item = nullptr;
  try {
    TClass cls = ChosenClass();
    if (!cls || !cls->Create || !barManager_) throw EdxException("Cannot create an item of this class");
    TObject* made = cls->Create(barManager_->Owner());
    item = dynamic_cast<TdxBarItem*>(made);
    if (!item) {
      delete made;
      throw EdxException("Cannot create an item of this class");
    }
    // The manager is settled before the category, since the category index counts in that
    // manager's list.
    if (item->BarManager() != barManager_) item->SetBarManager(barManager_);
    item->SetName(Edit1->Text());
    item->SetCategory(ComboBox2->ItemIndex());
    item->SetCaption(Edit2->Text());
    createdItem_ = item;
  } catch (...) {
    // A refused name (taken, or no identifier) is the user's to correct: the dialog stays.
    delete item;
    createdItem_ = nullptr;
    // Puts a fresh name proposal in Edit1; the caption and category the user entered stay.
    // Clearing the modal result then undoes the mrOk that the button carries, which would
    // otherwise close the dialog.
    ComboBox1Click(ComboBox1);
    SetModalResult(mrNone);
  }
}

TdxBarItem* ShowItemAddEditor(TdxBarManager* AManager, int32_t ACategoryIndex) {
  if (!AManager) return nullptr;
  std::unique_ptr<TdxBarItemAddEditor> form(MakeForm<TdxBarItemAddEditor>(nullptr));
  // Must be set before the ComboBox1Click call below, which needs the manager to propose a name.
  form->barManager_ = AManager;
  if (TdxBarCustomCustomizationForm* dialog = ActiveCustomizationForm()) form->Font()->Assign(dialog->Font());

  TStrings* categories = form->ComboBox2->Items();
  categories->Clear();
  // Added in the manager's order, so a row number is also the category index that BOkClick passes
  // to SetCategory. With 3 categories, an ACategoryIndex of 2 selects the last, while 3 or -1
  // falls back to row 0.
  for (int32_t i = 0; i < AManager->Categories()->Count(); ++i) categories->Add(AManager->Categories()->Strings(i));
  form->ComboBox2->SetItemIndex(ACategoryIndex >= 0 && ACategoryIndex < categories->Count() ? ACategoryIndex : 0);

  TStrings* classes = form->ComboBox1->Items();
  classes->Clear();
  if (TdxBarItemList* registry = ItemClassRegistry())
    for (int32_t i = 0; i < registry->VisibleItemCount(); ++i)
      if (TClass cls = registry->VisibleItemClass(i)) classes->Add(cls->Name);
  form->ComboBox1->SetItemIndex(0);
  // Called directly so that a name for the first class is already in place when the dialog
  // appears.
  form->ComboBox1Click(form->ComboBox1);

  const bool confirmed = form->ShowModal() == mrOk;
  TdxBarItem* item = confirmed ? form->createdItem_ : nullptr;
  form->BeforeDestruction();
  return item;
}

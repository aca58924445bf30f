/*
 * Asks for a toolbar or category name in a modal dialog and hands the text back through the
 * caller's string. ShowNameDialog copies its arguments into the form, and the handlers then work
 * from those fields: one keeps OK disabled while the edit is empty, the other can veto the close.
 * The bar manager reaches the dialog through a function slot that the unit's start and stop set
 * and clear.
 */
#include "ui/bars/customization/dxBarNameEd.h"

#include <memory>
#include <mutex>

#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/customization/dxBarNameEdForm.inc.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxClasses.h"

namespace {

std::string DialogCaption(bool ACategoryMode, int32_t AMode) {
  if (ACategoryMode) {
    switch (AMode) {
      case 0: return GetResourceString(dxSBAR_CATEGORYADD);
      case 1: return GetResourceString(dxSBAR_CATEGORYINSERT);
      case 2: return GetResourceString(dxSBAR_CATEGORYRENAME);
      default: return {};
    }
  }
  switch (AMode) {
    case 0: return GetResourceString(dxSBAR_TOOLBARADD);
    case 1: return GetResourceString(dxSBAR_TOOLBARRENAME);
    default: return {};
  }
}

bool NameDialogSlot(std::string& AName, bool ACategoryMode, int32_t AMode, TdxBar* ABar, TdxBarManager* AManager) {
  return ShowNameDialog(AName, ACategoryMode, AMode, ABar, AManager);
}

}  // namespace

TdxBarNameEd::TdxBarNameEd(TComponent* AOwner) : TForm(AOwner) { RegisterClasses(); }

void TdxBarNameEd::RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    using F = TdxBarNameEd;
    Published<F>()
        .Field("EName", &F::EName)
        .Field("BOK", &F::BOK)
        .Field("BCancel", &F::BCancel)
        .Field("LName", &F::LName)
        .Method("ENameChange", &F::ENameChange)
        .Method("FormCloseQuery", &F::FormCloseQuery);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TdxBarNameEd", kBarNameEdDescription);
  });
}

// Runs when the window is created, so ownerWindow_ has to be set before that. Windows keeps an
// owned window above its owner; a null or already destroyed handle leaves the inherited parent in
// place.
void TdxBarNameEd::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  if (ownerWindow_ && win::IsWindow(ownerWindow_)) Params.WndParent = ownerWindow_;
}

// Only an empty text disables OK; a single space already counts as a name.
void TdxBarNameEd::ENameChange(TObject*) { BOK->SetEnabled(!EName->Text().empty()); }

// Called on each attempt to close, so Cancel has to pass untested. When renaming the bar "Main",
// keeping "Main" finds bar_ itself and is accepted, while typing the caption of another bar shows
// the message and keeps the dialog open. With a null bar_, any match is refused.
void TdxBarNameEd::FormCloseQuery(TObject*, bool& CanClose) {
  if (ModalResult() != mrOk || categoryMode_ || !barManager_) return;
  const std::string name = EName->Text();
  TdxBar* found = barManager_->FindBarByCaption(name);
  if (!found || found == bar_) return;
  ShowBarMessageBox(Format(GetResourceString(dxSBAR_TOOLBAREXISTS), name), win::MB_ICONERROR | win::MB_OK);
  CanClose = false;
}

bool ShowNameDialog(std::string& AName, bool ACategoryMode, int32_t AMode, TdxBar* ABar, TdxBarManager* AManager) {
  std::unique_ptr<TdxBarNameEd> form(MakeForm<TdxBarNameEd>(nullptr));
  // Taken before the dialog is shown, since afterwards the active window would be the dialog
  // itself.
  form->ownerWindow_ = win::GetActiveWindow();
  // The dialog speaks in the manager's typeface; its size stays the form's.
  if (AManager) ApplyManagerFont(form.get(), AManager);
  form->categoryMode_ = ACategoryMode;
  form->barManager_ = AManager;
  form->bar_ = ABar;
  form->SetCaption(DialogCaption(ACategoryMode, AMode));
  form->LName->SetCaption(GetResourceString(ACategoryMode ? dxSBAR_CATEGORYNAME : dxSBAR_TOOLBARNAME));
  form->EName->SetText(AName);
  form->BOK->SetCaption(GetResourceString(dxSBAR_OK));
  // Sets the starting state explicitly, because putting an empty text into an empty edit need not
  // raise a change event.
  form->BOK->SetEnabled(!AName.empty());
  form->BCancel->SetCaption(GetResourceString(dxSBAR_CANCEL));
  form->SetActiveControl(form->EName);
  const bool confirmed = form->ShowModal() == mrOk;
  // Written on OK only, so after a cancel the caller's string is unchanged.
  if (confirmed) AName = form->EName->Text();
  form->BeforeDestruction();
  return confirmed;
}

void dxBarNameEdUnitStart() { dxBarManagerSlots().ShowNameDialog = &NameDialogSlot; }
void dxBarNameEdUnitStop() { dxBarManagerSlots().ShowNameDialog = nullptr; }

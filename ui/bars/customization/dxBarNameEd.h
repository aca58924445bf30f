// The modal dialog that asks for the name of a toolbar or a category. In
// toolbar mode it refuses a name that another toolbar already has (an exact,
// case-sensitive comparison); the edited toolbar's own caption is accepted.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/forms.h"

class TButton;
class TEdit;
class TLabel;
class TdxBar;
class TdxBarManager;

class TdxBarNameEd : public TForm {
  DX_COMPONENT_CLASS(TdxBarNameEd, TForm)
public:
  explicit TdxBarNameEd(TComponent* AOwner);

  TEdit* EName = nullptr;
  TButton* BOK = nullptr;
  TButton* BCancel = nullptr;
  TLabel* LName = nullptr;

  void ENameChange(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  // Registers the class, its published fields and handlers, and its
  // description. Safe to call more than once.
  static void RegisterClasses();

protected:
  void CreateParams(TCreateParams& Params) override;

private:
  friend bool ShowNameDialog(std::string& AName, bool ACategoryMode, int32_t AMode, TdxBar* ABar,
                             TdxBarManager* AManager);
  bool categoryMode_ = false;
  TdxBarManager* barManager_ = nullptr;
  TdxBar* bar_ = nullptr;
  // The window active when the dialog was asked for: the dialog stays above it.
  win::HWND ownerWindow_ = nullptr;
};

// Asks for a name; True when confirmed with OK, AName then holding the text.
// Category mode: AMode 0 "Add Category", 1 "Insert Category", 2 "Rename
// Category"; toolbar mode: 0 "Add Toolbar", 1 "Rename Toolbar" (ABar the
// renamed toolbar). Other modes leave the caption empty.
bool ShowNameDialog(std::string& AName, bool ACategoryMode, int32_t AMode, TdxBar* ABar, TdxBarManager* AManager);

// The unit's start-up fills the manager's ShowNameDialog slot; its stop empties it.
void dxBarNameEdUnitStart();
void dxBarNameEdUnitStop();

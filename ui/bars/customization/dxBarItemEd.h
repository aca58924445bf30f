// The modal dialog that makes a new toolbar item for the form designer: one
// of the item classes the Customize dialog offers, with its name, category
// and caption. A name the form refuses keeps the dialog open with a fresh
// proposal instead of reaching the caller.
#pragma once

#include <cstdint>

#include "platform/vcl/forms.h"

class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TdxBarItem;
class TdxBarManager;

class TdxBarItemAddEditor : public TForm {
  DX_COMPONENT_CLASS(TdxBarItemAddEditor, TForm)
public:
  explicit TdxBarItemAddEditor(TComponent* AOwner);

  TLabel* LName = nullptr;
  TLabel* LCaption = nullptr;
  TLabel* LType = nullptr;
  TLabel* LCategory = nullptr;
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TComboBox* ComboBox2 = nullptr;
  TButton* BOk = nullptr;
  TButton* BCancel = nullptr;

  void FormShow(TObject* Sender);
  void ComboBox1Click(TObject* Sender);
  void BOkClick(TObject* Sender);

  static void RegisterClasses();

private:
  friend TdxBarItem* ShowItemAddEditor(TdxBarManager* AManager, int32_t ACategoryIndex);
  // The class of ComboBox1's row; null when the row names no visible class.
  TClass ChosenClass() const;

  TdxBarItem* createdItem_ = nullptr;
  TdxBarManager* barManager_ = nullptr;
};

// The new item, or null when the dialog was cancelled. A category index
// outside the manager's categories selects the first category.
TdxBarItem* ShowItemAddEditor(TdxBarManager* AManager, int32_t ACategoryIndex);

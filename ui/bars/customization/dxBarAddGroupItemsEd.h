// The modal picker of the Groups page: the manager's other groups and the
// items of each category, from which the members of one group are chosen.
// Rows whose text starts with "~" are headers and carry no object.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TButton;
class TList;
class TListBox;
class TdxBarGroup;

class TfrmAddGroupItems : public TForm {
  DX_COMPONENT_CLASS(TfrmAddGroupItems, TForm)
public:
  explicit TfrmAddGroupItems(TComponent* AOwner);

  TListBox* lbGroupItems = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void lbGroupItemsDrawItem(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  void lbGroupItemsMeasureItem(TWinControl* Control, int32_t Index, int32_t& Height);

  // Fills the list for AGroup: the other groups, then each category's items.
  void Fill(TdxBarGroup* AGroup);
  // Where FormCloseQuery puts the objects of the selected rows on OK.
  void SetResultList(TList* AList) { resultList_ = AList; }

  static void RegisterClasses();

private:
  void ListWindowProc(TMessage& Message);

  TdxBarGroup* group_ = nullptr;
  std::function<void(TMessage&)> previous_;
  int32_t listWidth_ = -1;
  TList* resultList_ = nullptr;
};

// Shows the picker for AGroup modally; True when closed with OK, AList then
// holding the chosen objects in row order (a header row adds null).
bool ShowAddGroupItems(TdxBarGroup* AGroup, TList* AList);

/*
 * Runs the dialog in which a bar manager's toolbars, categories and commands are edited, together
 * with the program-wide switch that opens and closes it and the selection keeper used outside
 * design time. Opening unmerges the manager's bars, creates the form through a replaceable factory
 * and records it as the single active dialog. Each list mirrors manager data: the dialog chains
 * itself into the manager's change events, and refreshes reach the list helpers as registered
 * window messages. List clicks go out to the manager's designer, and designer changes come back
 * into the lists. Closing must give back the event handlers, the disabled windows and the earlier
 * selection.
 */
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "ui/lookandfeel/dxCore.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.inc.h"
#include "ui/bars/customization/dxBarCustomizationLists.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/customization/dxBarItemEd.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/customization/dxBarNameEd.h"
#include "ui/bars/windows/dxBarPopupMenu.h"
#include "ui/bars/customization/dxBarPopupMenuEd.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"
#include "ui/lookandfeel/cxLookAndFeels.h"

namespace {

// One instance serves the whole program, so at most one dialog is recorded at a time. Closing is
// true only while FormDestroy switches customizing off, and the three message numbers stay 0 until
// dxBarCustomCustomizationFormUnitStart registers them.
struct TUnitState {
  TdxBarCustomCustomizationForm* Active = nullptr;
  bool Closing = false;
  win::UINT Synchronize = 0, SynchronizeSelection = 0, UpdateEvents = 0;
};

// A function-local static is built on first use, so it is ready even when another unit's start-up
// code calls in early.
TUnitState& State() {
  static TUnitState state;
  return state;
}

TdxBarCustomizationFormClass& FormClassSlot() {
  static TdxBarCustomizationFormClass cls = nullptr;
  return cls;
}

// The form that a manager's bars live on: at design time the nearest form of
// the owner, at run time the outermost one.
TCustomForm* ManagerForm(TdxBarManager* AManager) {
  if (!AManager) return nullptr;
  if (AManager->InDesigner()) {
    // Only an owner that is a control leads to a parent form. Any other owner gives null, which
    // callers must treat as having no form to disable, follow or activate.
    auto* owner = dynamic_cast<TControl*>(AManager->Owner());
    return owner ? GetParentForm(owner) : nullptr;
  }
  return AManager->GetMainForm();
}

bool IsListBoxWindow(win::HWND AWnd, TCustomListBox*& AListBox) {
  AListBox = dynamic_cast<TCustomListBox*>(FindControl(AWnd));
  return AListBox != nullptr;
}

// The mask marks the transparent pixels. None of the glyph colours in DrawGlyph equals it, and a
// new colour must not either, or those pixels would vanish from the picture.
constexpr TColor kGlyphMask = TColor(0xFF00FF);

// FillRect leaves out the right and bottom edges, so l=7, r=9 paints the two columns 7 and 8. All
// coordinates in DrawGlyph rely on this.
void Fill(TCanvas* c, TColor color, int32_t l, int32_t t, int32_t r, int32_t b) {
  c->Brush()->SetColor(color);
  c->FillRect(TRect(l, t, r, b));
}

// The dialog's own 16 x 16 pictures: 0 a group, 1 a group's item, 2 move up,
// 3 move down, 4 add, 5 delete.
void DrawGlyph(TCanvas* c, int32_t index) {
  Fill(c, kGlyphMask, 0, 0, 16, 16);
  const TColor dark(0x404040), green(0x008000), red(0x0000C0), blue(0xC06000);
  switch (index) {
    case 0:
      Fill(c, dark, 2, 3, 14, 13);
      Fill(c, TColor(0xF0F0F0), 3, 4, 13, 12);
      Fill(c, blue, 4, 5, 8, 11);
      Fill(c, blue, 9, 5, 12, 11);
      break;
    case 1:
      Fill(c, dark, 4, 4, 12, 12);
      Fill(c, blue, 5, 5, 11, 11);
      break;
    case 2:  // a triangle pointing up over a stem
      // Each row is one pixel high and grows by a pixel on both sides: row 0 covers columns 7 to 8
      // at y=3, row 4 covers columns 3 to 12 at y=7. The stem then starts at y=8, directly below.
      for (int32_t row = 0; row < 5; ++row) Fill(c, green, 7 - row, 3 + row, 9 + row, 4 + row);
      Fill(c, green, 6, 8, 10, 13);
      break;
    case 3:
      // The same triangle mirrored: the tip is at y=12 and the widest row at y=8, so it meets the
      // stem, which ends at y=7.
      for (int32_t row = 0; row < 5; ++row) Fill(c, green, 7 - row, 12 - row, 9 + row, 13 - row);
      Fill(c, green, 6, 3, 10, 8);
      break;
    case 4:
      Fill(c, green, 7, 2, 9, 14);
      Fill(c, green, 2, 7, 14, 9);
      break;
    case 5:
      // Two diagonals, each two pixels wide, cross in ten rows. At i=0 they start at x=3 and x=11,
      // and at i=9 they have reached x=12 and x=2.
      for (int32_t i = 0; i < 10; ++i) {
        Fill(c, red, 3 + i, 3 + i, 5 + i, 4 + i);
        Fill(c, red, 11 - i, 3 + i, 13 - i, 4 + i);
      }
      break;
    default:
      break;
  }
}

// The order in which pictures are added is the image index the lists use, so it has to stay the
// same as the case numbers in DrawGlyph. One bitmap is enough because each pass first repaints it
// fully with the mask colour.
void DrawCustomizationGlyphs(TCustomImageList* AImages) {
  TBitmap glyph;
  glyph.SetSize(16, 16);
  for (int32_t i = 0; i < 6; ++i) {
    DrawGlyph(glyph.Canvas(), i);
    AImages->AddMasked(&glyph, kGlyphMask);
  }
}

void SetItemGlyph(TdxBarButton* AButton, int32_t AIndex) {
  if (!AButton) return;
  TBitmap glyph;
  glyph.SetSize(16, 16);
  DrawGlyph(glyph.Canvas(), AIndex);
  glyph.SetTransparentColor(kGlyphMask);
  glyph.SetTransparent(true);
  AButton->SetGlyph(&glyph);
}

}  // namespace

win::UINT dxWM_LB_SYNCHRONIZE() { return State().Synchronize; }
win::UINT dxWM_LB_SYNCHRONIZESELECTION() { return State().SynchronizeSelection; }
win::UINT dxWM_LB_UPDATEEVENTS() { return State().UpdateEvents; }

TdxBarCustomizationFormClass& CustomizationFormClass() { return FormClassSlot(); }

// ---------------------------------------------------------------- program-wide routines

TdxBarCustomCustomizationForm* ActiveCustomizationForm() { return State().Active; }

bool IsCustomizationFormOpen() { return State().Active != nullptr; }

// Opens or closes the dialog for a manager. Opening while a dialog is active does nothing, even
// when the request names another manager. Hiding also runs the steps after the form's deletion
// when no dialog is open: the submenu editor goes, the event fires and the merged bars are
// restored.
void SwitchCustomizationForm(TdxBarManager* AManager, bool AShow) {
  TUnitState& s = State();
  if (AShow) {
    if (s.Active) return;
    // Bars are unmerged before the event and before the form is built, so both the handler and the
    // dialog's lists meet the manager with its own bars. RestoreMergedBars is the counterpart at
    // the end of the hide path.
    AManager->UnmergeBars(nullptr, true);
    if (AManager->OnShowCustomizingForm) AManager->OnShowCustomizingForm(AManager);
    RepaintOtherManagersBars(AManager);
    if (!FormClassSlot()) throw EdxException("SwitchCustomizationForm: no dialog class is set");
    TdxBarCustomCustomizationForm* form = FormClassSlot()(AManager);
    // Recorded before Show, so code that runs during showing already finds the dialog through
    // ActiveCustomizationForm and a nested request to open returns at once.
    s.Active = form;
    form->Show();
    return;
  }
  // While Closing is set the form is already inside FormDestroy, and deleting it here would
  // destroy it twice. Otherwise the pointer is taken out of Active first, so nothing called during
  // the destruction can find the dying form.
  if (!s.Closing) {
    if (TdxBarCustomCustomizationForm* form = std::exchange(s.Active, nullptr)) {
      // Called by hand before delete, while the object is still complete: once the base class
      // destructors run, virtual calls no longer reach the derived form.
      form->BeforeDestruction();
      delete form;
    }
  }
  if (TdxBarSubMenuEditor* editor = SubMenuEditor()) {
    editor->BeforeDestruction();
    delete editor;
  }
  if (AManager->OnHideCustomizingForm) AManager->OnHideCustomizingForm(AManager);
  RepaintOtherManagersBars(AManager);
  AManager->RestoreMergedBars();
}

// Recalculates and redraws the visible bars of every manager except the given one. It runs on both
// opening and closing. Bars without a control or window handle are skipped, as there is nothing on
// screen to redraw.
void RepaintOtherManagersBars(TdxBarManager* AManager) {
  TdxBarManagerList* list = dxBarManagerList();
  if (!list) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TdxBarManager* m = list->Items(i);
    if (m == AManager) continue;
    for (int32_t j = 0; j < m->Bars()->Count(); ++j) {
      TdxBar* bar = m->Bars()->GetItem(j);
      TCustomdxBarControl* c = bar->GetControl();
      if (!bar->GetVisible() || !c || !c->HandleAllocated()) continue;
      c->RecalcSize();
      c->Invalidate();
      // Invalidate covers only the client area. The value 1 in WM_NCPAINT asks for the whole
      // frame, so the border is redrawn as well.
      win::SendMessage(c->Handle(), win::WM_NCPAINT, 1, 0);
    }
  }
}

// Takes over only the name and character set. The form keeps its own font size, so its layout does
// not shift with the manager's font.
void ApplyManagerFont(TCustomForm* AForm, TdxBarManager* AManager) {
  AForm->Font()->SetName(AManager->Font()->Name());
  AForm->Font()->SetCharset(AManager->Font()->Charset());
}

// The sample holds a capital and a letter with a descender, so the measured height fits both. Two
// pixels are added as spacing: a text height of 13 gives rows of 15.
int32_t NameListRowHeight(TFont* AFont) {
  TMeasureDC m(AFont);
  return m.TextExtent("Qq").cy + 2;
}

void RefreshCustomizationForm() {
  if (TdxBarCustomCustomizationForm* f = State().Active) f->UpdateAppearance();
}

void RefreshCustomizationHelpButton() {
  if (TdxBarCustomCustomizationForm* f = State().Active) f->UpdateHelpButton();
}

void RefreshCustomizationOptions() {
  if (TdxBarCustomCustomizationForm* f = State().Active) f->UpdateOptions();
}

// Must run before a dialog is opened. It registers the message numbers that the lists are driven
// by, sets the form factory and puts SwitchCustomizationForm into the manager's slot, through
// which the manager can reach this code without depending on it directly.
void dxBarCustomCustomizationFormUnitStart() {
  TUnitState& s = State();
  s.Synchronize = win::RegisterWindowMessage("dxWM_LB_SYNCHRONIZE");
  s.SynchronizeSelection = win::RegisterWindowMessage("dxWM_LB_SYNCHRONIZESELECTION");
  s.UpdateEvents = win::RegisterWindowMessage("dxWM_LB_UPDATEEVENTS");
  FormClassSlot() = &CreateCustomizationForm;
  dxBarManagerSlots().SwitchCustomizationForm = &SwitchCustomizationForm;
}

void dxBarCustomCustomizationFormUnitStop() {
  FormClassSlot() = nullptr;
  // The slot is cleared only if it still holds this unit's routine, so a replacement installed
  // later by other code survives.
  if (dxBarManagerSlots().SwitchCustomizationForm == &SwitchCustomizationForm)
    dxBarManagerSlots().SwitchCustomizationForm = nullptr;
}

// ---------------------------------------------------------------- registration

void TdxBarCustomCustomizationForm::RegisterClasses() {
  // The constructor calls this for every dialog, but the registration may happen only once per
  // program. call_once also makes a second thread wait until the first has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterImageListClasses();
    RegisterActionClasses();
    dxBarRegisterProperties();
    Published<TdxBarCustomPopupMenu>()
        .Obj("ItemLinks", &TdxBarCustomPopupMenu::ItemLinks, nullptr)
        .Event("OnPopup", &TdxBarCustomPopupMenu::OnPopup)
        .Event("OnCloseUp", &TdxBarCustomPopupMenu::OnCloseUp);
    RegisterClass(TdxBarPopupMenu::StaticClass());
    using F = TdxBarCustomCustomizationForm;
    // The strings are the names by which the form's resource refers to these members. Renaming a
    // member while keeping its string is harmless, but changing a string breaks the link to the
    // resource.
    Published<F>()
        .Field("aAddItem", &F::aAddItem)
        .Field("aClearItemList", &F::aClearItemList)
        .Field("aDeleteItem", &F::aDeleteItem)
        .Field("aDeleteToolBar", &F::aDeleteToolBar)
        .Field("alCustomize", &F::alCustomize)
        .Field("aMoveDownItem", &F::aMoveDownItem)
        .Field("aMoveUpItem", &F::aMoveUpItem)
        .Field("aNewToolBar", &F::aNewToolBar)
        .Field("aRenameToolBar", &F::aRenameToolBar)
        .Field("aResetToolBar", &F::aResetToolBar)
        .Field("aSubMenuEditor", &F::aSubMenuEditor)
        .Field("BarManager1", &F::BarManager1)
        .Field("CategoriesAdd", &F::CategoriesAdd)
        .Field("CategoriesDelete", &F::CategoriesDelete)
        .Field("CategoriesInsert", &F::CategoriesInsert)
        .Field("CategoriesItemsVisible", &F::CategoriesItemsVisible)
        .Field("CategoriesPopupMenu", &F::CategoriesPopupMenu)
        .Field("CategoriesRename", &F::CategoriesRename)
        .Field("CategoriesVisible", &F::CategoriesVisible)
        .Field("CommandsAdd", &F::CommandsAdd)
        .Field("CommandsClear", &F::CommandsClear)
        .Field("CommandsDelete", &F::CommandsDelete)
        .Field("CommandsMoveDown", &F::CommandsMoveDown)
        .Field("CommandsMoveUp", &F::CommandsMoveUp)
        .Field("CommandsPopupMenu", &F::CommandsPopupMenu)
        .Field("CommandsSubMenuEditor", &F::CommandsSubMenuEditor)
        .Field("imgGroups", &F::imgGroups)
        .Method("aNewToolBarExecute", &F::aNewToolBarExecute)
        .Method("aRenameToolBarExecute", &F::aRenameToolBarExecute)
        .Method("aDeleteToolBarExecute", &F::aDeleteToolBarExecute)
        .Method("aResetToolBarExecute", &F::aResetToolBarExecute)
        .Method("aAddItemExecute", &F::aAddItemExecute)
        .Method("aDeleteItemExecute", &F::aDeleteItemExecute)
        .Method("aMoveItemExecute", &F::aMoveItemExecute)
        .Method("aSubMenuEditorExecute", &F::aSubMenuEditorExecute)
        .Method("aClearItemListExecute", &F::aClearItemListExecute)
        .Method("CategoriesAddClick", &F::CategoriesAddClick)
        .Method("CategoriesInsertClick", &F::CategoriesInsertClick)
        .Method("CategoriesRenameClick", &F::CategoriesRenameClick)
        .Method("CategoriesDeleteClick", &F::CategoriesDeleteClick)
        .Method("CategoriesVisibleClick", &F::CategoriesVisibleClick)
        .Method("CategoriesItemsVisibleChange", &F::CategoriesItemsVisibleChange)
        .Method("CategoriesPopupMenuPopup", &F::CategoriesPopupMenuPopup)
        .Method("CommandsPopupMenuPopup", &F::CommandsPopupMenuPopup)
        .Method("CommandsAddClick", &F::CommandsAddClick)
        .Method("CommandsDeleteClick", &F::CommandsDeleteClick)
        .Method("CommandsClearClick", &F::CommandsClearClick)
        .Method("CommandsMoveUpClick", &F::CommandsMoveUpClick)
        .Method("CommandsMoveDownClick", &F::CommandsMoveDownClick)
        .Method("CommandsSubMenuEditorClick", &F::CommandsSubMenuEditorClick);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TdxBarCustomCustomizationForm", kdxBarCustomCustomizationFormDescription);
  });
}

// ---------------------------------------------------------------- creation and destruction

TdxBarCustomCustomizationForm::TdxBarCustomCustomizationForm(TdxBarManager* ABarManager)
    : TForm(nullptr), barManager_(ABarManager) {
  // The form is created without an owner, so no other component frees it. Its end comes from
  // SwitchCustomizationForm or from the caFree action set in FormClose.
  RegisterClasses();
  SetPopupMode(pmAuto);
}

void TdxBarCustomCustomizationForm::Loaded() {
  TForm::Loaded();
  // Pictures are drawn only into an empty list, so images that came with the form's resource are
  // kept. The six button glyphs below are set in either case.
  if (imgGroups && imgGroups->Count() == 0) DrawCustomizationGlyphs(imgGroups);
  const std::pair<TdxBarButton*, int32_t> glyphs[] = {{CategoriesAdd, 4}, {CategoriesDelete, 5}, {CommandsAdd, 4},
                                                      {CommandsDelete, 5}, {CommandsMoveUp, 2}, {CommandsMoveDown, 3}};
  for (auto [button, index] : glyphs) SetItemGlyph(button, index);
}

// Completes the form once it is fully constructed and its controls exist. The order matters: the
// list helpers come first, the old selection is saved before a new designer is installed, and the
// manager's events are taken over before InitControls and UpdateAppearance fill and colour the
// lists.
void TdxBarCustomCustomizationForm::AfterConstruction() {
  TForm::AfterConstruction();
  barListHelper_ = std::make_unique<TdxBarCustomizationFormBarListHelper>(this, BarsListBox());
  categoryListHelper_ = std::make_unique<TdxBarCustomizationFormCategoryListHelper>(this, CategoriesListBox());
  itemsListHelper_ = std::make_unique<TdxBarCustomizationFormItemsListHelper>(this, ItemsListBox());
  ApplyManagerFont(this, barManager_);
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnHide = [this](TObject* s) { FormHide(s); };

  // Remembers what was selected before the dialog opened, so that FormDestroy can hand it back.
  // This has to happen before the run-time controller replaces the manager's designer below.
  // Entries that are not components are dropped.
  savedSelection_ = std::make_unique<TcxComponentList>();
  {
    TList selection;
    barManager_->GetDesignSelection(&selection);
    for (int32_t i = 0; i < selection.Count(); ++i)
      if (auto* c = dynamic_cast<TComponent*>(static_cast<TObject*>(selection.Items(i)))) savedSelection_->Add(c);
  }
  // The height the form starts with becomes its minimum, so the user can make it taller but not
  // shorter than its layout.
  Constraints()->SetMinHeight(Height());

  SetCaption(GetResourceString(dxSBAR_CAPTION));
  aNewToolBar->SetCaption(GetResourceString(dxSBAR_TNEW));
  aRenameToolBar->SetCaption(GetResourceString(dxSBAR_TRENAME));
  aDeleteToolBar->SetCaption(GetResourceString(dxSBAR_TDELETE));
  aResetToolBar->SetCaption(GetResourceString(dxSBAR_TRESET));
  CategoriesAdd->SetCaption(GetResourceString(dxSBAR_ADDEX));
  CommandsAdd->SetCaption(GetResourceString(dxSBAR_ADDEX));
  CategoriesInsert->SetCaption(GetResourceString(dxSBAR_INSERTEX));
  CategoriesRename->SetCaption(GetResourceString(dxSBAR_RENAMEEX));
  CategoriesVisible->SetCaption(GetResourceString(dxSBAR_VISIBLE));
  CategoriesDelete->SetCaption(GetResourceString(dxSBAR_DELETE));
  CommandsDelete->SetCaption(GetResourceString(dxSBAR_DELETE));
  CommandsClear->SetCaption(GetResourceString(dxSBAR_CLEAR));
  CommandsMoveUp->SetCaption(GetResourceString(dxSBAR_MOVEUP));
  CommandsMoveDown->SetCaption(GetResourceString(dxSBAR_MOVEDOWN));
  CommandsSubMenuEditor->SetCaption(GetResourceString(dxSBAR_SUBMENUEDITOR));

  BarManager1->SetFont(barManager_->Font());
  // Ins, Del and Ctrl+arrows belong to the lists, which restrict them; the menus only show them.
  BarManager1->ShortCutsEnabled = false;
  // Outside design time there is no form designer to hold a selection, so the dialog brings its
  // own. Its event is connected before the first bar is selected, so that this initial selection
  // already reaches SelectionChanged.
  if (!barManager_->InDesigner()) {
    selectionController_ = std::make_unique<TdxBarRunTimeSelectionController>();
    selectionController_->OnSelectionChanged = [this](TObject* s, TComponent* c) { SelectionChanged(s, c); };
    barManager_->Designer = selectionController_.get();
    if (barManager_->Bars()->Count() > 0) barManager_->DesignSelect(barManager_->Bars()->GetItem(0), 2);
  }
  // The previous handlers are kept and called from BarsChanged and ItemsListChanged, so whoever
  // listened before still hears of each change while the dialog is open. RestoreManagerHandlers
  // puts them back.
  savedBarsHandler_ = barManager_->Bars()->OnCollectionChange;
  barManager_->Bars()->OnCollectionChange = [this](TObject* s, TcxComponentCollectionItem* i,
                                                   TcxItemNotification a) { BarsChanged(s, i, a); };
  savedItemsHandler_ = barManager_->ItemList()->OnListChanged;
  barManager_->ItemList()->OnListChanged = [this](TObject* s, TComponent* c, TcxItemNotification a) {
    ItemsListChanged(s, c, a);
  };
  handlersInstalled_ = true;
  InitControls();
  UpdateAppearance();
}

TdxBarCustomCustomizationForm::~TdxBarCustomCustomizationForm() {
  // The window goes first, so the disabled forms are enabled again while every object is whole.
  if (HandleAllocated()) EnableOtherWindows();
  // The program-wide references are cleared before the helpers go, so hooks and callers cannot
  // reach a half-destroyed form. The comparisons with this leave a reference alone if it already
  // names another dialog.
  if (dxBarHookPartners().Customizing == this) dxBarHookPartners().Customizing = nullptr;
  if (State().Active == this) State().Active = nullptr;
  itemsListHelper_.reset();
  categoryListHelper_.reset();
  barListHelper_.reset();
  // The manager holds only a plain pointer to the controller, so it is detached before the
  // controller is freed. A designer that someone else installed meanwhile is left in place.
  if (barManager_ && selectionController_ && barManager_->Designer == selectionController_.get())
    barManager_->Designer = nullptr;
  selectionController_.reset();
}

// Works once per installation. The handlers are moved back, so without the flag a second call
// would overwrite the manager's events with moved-from functions.
void TdxBarCustomCustomizationForm::RestoreManagerHandlers() {
  if (!handlersInstalled_) return;
  handlersInstalled_ = false;
  barManager_->Bars()->OnCollectionChange = std::move(savedBarsHandler_);
  barManager_->ItemList()->OnListChanged = std::move(savedItemsHandler_);
}

// caFree makes closing the window destroy the form instead of just hiding it, which leads on to
// FormDestroy.
void TdxBarCustomCustomizationForm::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

// Undoes what opening did to the manager. Handlers go back first, so changes caused by leaving
// customizing mode no longer refresh the lists of a dying dialog. Then customizing is switched
// off, and last the saved selection returns to the designer.
void TdxBarCustomCustomizationForm::FormDestroy(TObject*) {
  TUnitState& s = State();
  if (s.Active == this) s.Active = nullptr;
  RestoreManagerHandlers();
  // Closing tells SwitchCustomizationForm that the form is already being destroyed, should
  // SetCustomizing lead back there. The scope guard resets the flag even if that call throws.
  // Without the reset, later dialogs would never be deleted.
  if (!s.Closing) {
    s.Closing = true;
    TScopeExit clear([&s] { s.Closing = false; });
    barManager_->SetCustomizing(false);
  }
  if (savedSelection_) {
    TList list;
    // The components are copied into a plain list and the saved one is released before the
    // designer is called, so code that runs during AssignSelection finds no saved selection left.
    for (int32_t i = 0; i < savedSelection_->Count(); ++i) list.Add(savedSelection_->Items(i));
    savedSelection_.reset();
    if (barManager_->Designer) barManager_->Designer->AssignSelection(&list);
  }
}

void TdxBarCustomCustomizationForm::FormShow(TObject*) {
  dxBarHookPartners().Customizing = this;
  DisableOtherWindows();
}

void TdxBarCustomCustomizationForm::FormHide(TObject*) { EnableOtherWindows(); }

void TdxBarCustomCustomizationForm::DestroyWnd() {
  // The owner form has to be enabled before this window disappears. Otherwise Windows finds it
  // disabled when choosing the next active window and may bring another application to the front.
  EnableOtherWindows();
  TForm::DestroyWnd();
}

// Makes the dialog behave modally towards the forms that carry bars, including its own manager's
// form. It first undoes an earlier round, so showing the dialog repeatedly does not pile up
// entries.
void TdxBarCustomCustomizationForm::DisableOtherWindows() {
  EnableOtherWindows();
  TdxBarManagerList* list = dxBarManagerList();
  if (!list) return;
  disabledKept_ = true;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TdxBarManager* m = list->Items(i);
    TCustomForm* form = ManagerForm(m);
    if (!form || form == this || !form->HandleAllocated()) continue;
    // The floating bars of the dialog's own manager stay usable, since they are what is being
    // customized. Only those of other managers are disabled.
    if (m != barManager_) m->DisableFloatingBars();
    const win::HWND wnd = form->Handle();
    // A window that is already disabled is not recorded. So one that other code disabled stays
    // that way afterwards, and a form shared by two managers is listed once.
    if (!win::IsWindowEnabled(wnd)) continue;
    win::EnableWindow(wnd, false);
    disabledWindows_.push_back(wnd);
  }
}

// Safe to call in any order and repeatedly: hide, DestroyWnd and the destructor all come here, and
// the flag lets only the first call after a DisableOtherWindows act. The flag is separate from the
// window list because floating bars may have been disabled even when no window was recorded.
void TdxBarCustomCustomizationForm::EnableOtherWindows() {
  if (!disabledKept_) return;
  disabledKept_ = false;
  if (TdxBarManagerList* list = dxBarManagerList())
    for (int32_t i = 0; i < list->Count(); ++i) list->Items(i)->EnableFloatingBars();
  // A form destroyed meanwhile took its window along: only the living ones come back.
  for (win::HWND wnd : std::exchange(disabledWindows_, {}))
    if (win::IsWindow(wnd)) win::EnableWindow(wnd, true);
}

// ---------------------------------------------------------------- window behaviour

void TdxBarCustomCustomizationForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // The style is replaced as a whole, not extended: a caption, a system menu and a sizing border
  // without minimize or maximize buttons. The sizing border is limited to vertical changes in the
  // WM_NCHITTEST branch of Dispatch.
  Params.Style = win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME;
  Params.ExStyle = win::WS_EX_DLGMODALFRAME | win::WS_EX_WINDOWEDGE;
  Params.WindowClassStyle = win::CS_OWNDC | win::CS_SAVEBITS;
  TWinControl* owner = barManager_->OwnerControl();
  // For a WS_POPUP window this is the owner rather than a parent, which keeps the dialog above the
  // manager's window without clipping it to that window.
  Params.WndParent = owner ? owner->Handle() : nullptr;
}

// Checks HandleAllocated first because asking for Handle would create a window that does not exist
// yet.
win::HWND TdxBarCustomCustomizationForm::DialogWindow() { return HandleAllocated() ? Handle() : nullptr; }

win::HWND TdxBarCustomCustomizationForm::SubMenuEditorWindow() {
  TdxBarSubMenuEditor* editor = SubMenuEditor();
  return editor && editor->HandleAllocated() ? editor->Handle() : nullptr;
}

// Shows or hides the dialog along with the manager's form. When the flags contain both or neither,
// showing wins or nothing happens.
void TdxBarCustomCustomizationForm::OwnerWindowPosChanged(win::UINT AFlags) {
  if (!HandleAllocated()) return;
  if (AFlags & win::SWP_SHOWWINDOW)
    win::ShowWindow(Handle(), win::SW_SHOW);
  else if (AFlags & win::SWP_HIDEWINDOW)
    win::ShowWindow(Handle(), win::SW_HIDE);
}

void TdxBarCustomCustomizationForm::OwnerWindowPosChanged() {
  // The hooks pass no flags: the form's visibility after the change says which way it went.
  TCustomForm* form = ManagerForm(barManager_);
  if (!form || !form->HandleAllocated() || !HandleAllocated()) return;
  const bool formVisible = win::IsWindowVisible(form->Handle());
  // Nothing is sent when both windows already agree, so moving or resizing the form does not cause
  // repeated show calls.
  if (formVisible == bool(win::IsWindowVisible(Handle()))) return;
  OwnerWindowPosChanged(formVisible ? win::SWP_SHOWWINDOW : win::SWP_HIDEWINDOW);
}

void TdxBarCustomCustomizationForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_NCHITTEST:
      // The base class finds the border part first, and the result is then rewritten so that only
      // the height can change. The side borders count as client area, and a corner such as
      // HTTOPLEFT becomes plain HTTOP.
      TForm::Dispatch(m);
      switch (m.Result) {
        case win::HTLEFT: case win::HTRIGHT: m.Result = win::HTCLIENT; break;
        case win::HTTOPLEFT: case win::HTTOPRIGHT: m.Result = win::HTTOP; break;
        case win::HTBOTTOMLEFT: case win::HTBOTTOMRIGHT: m.Result = win::HTBOTTOM; break;
        default: break;
      }
      return;
    case win::WM_ACTIVATE: {
      TForm::Dispatch(m);
      // Activation is not passed on while the form is being destroyed or while the manager is
      // itself activating, which would otherwise send the message round in circles.
      if (InState(csDestroying) || barManager_->HasState(bmsfActivating)) return;
      TCustomForm* form = ManagerForm(barManager_);
      const auto other = reinterpret_cast<win::HWND>(m.LParam);
      // Forwarding lets the manager's form change its active look together with the dialog. If the
      // other window in LParam is that form, Windows already sends it its own activation message
      // and a second one would contradict it.
      if (form && form->HandleAllocated() && other != form->Handle())
        win::SendMessage(form->Handle(), win::WM_ACTIVATE, m.WParam, m.LParam);
      return;
    }
    case WM_DX_REFRESHLIST:
      RefreshDeferred(reinterpret_cast<TCustomListBox*>(m.WParam));
      return;
    default:
      break;
  }
  TForm::Dispatch(m);
}

bool TdxBarCustomCustomizationForm::MouseWheelHandler(TMessage& message) {
  if (message.Msg == win::WM_MOUSEWHEEL && ListBoxWheel(message.WParam, message.LParam)) {
    message.Result = 0;
    return true;
  }
  return TForm::MouseWheelHandler(message);
}

// Scrolls the list under the pointer even though another control has the focus. It returns false,
// leaving the message to the base class, when the pointer is not over a list box or when a list
// box is the active control.
bool TdxBarCustomCustomizationForm::ListBoxWheel(win::WPARAM AWParam, win::LPARAM ALParam) {
  // The halves are read as signed 16-bit numbers because screen coordinates are negative on a
  // monitor left of or above the main one: 0xFFF6 means -10, not 65526.
  const win::POINT pt{int16_t(win::LOWORD(uintptr_t(ALParam))), int16_t(win::HIWORD(uintptr_t(ALParam)))};
  TCustomListBox* list = nullptr;
  if (!IsListBoxWindow(win::WindowFromPoint(pt), list)) return false;
  if (dynamic_cast<TCustomListBox*>(ActiveControl())) return false;
  win::RECT r{};
  win::GetWindowRect(list->Handle(), &r);
  if (pt.X < r.Left || pt.X >= r.Right || pt.Y < r.Top || pt.Y >= r.Bottom) return false;
  const int16_t delta = int16_t(win::HIWORD(AWParam));
  const win::WPARAM code = delta > 0 ? win::SB_LINEUP : win::SB_LINEDOWN;
  // The default of 3 stays in force if the system query fails. The limit of 1000 below keeps an
  // extreme setting from sending a huge number of scroll messages.
  uint32_t lines = 3;
  win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // A page per notch for the page setting, nothing for 0.
  const int32_t count =
      lines == win::WHEEL_PAGESCROLL ? std::max<int32_t>(1, list->VisibleCount()) : int32_t(std::min<uint32_t>(lines, 1000));
  for (int32_t i = 0; i < count; ++i) win::SendMessage(list->Handle(), win::WM_VSCROLL, code, 0);
  return true;
}

// Queues the refresh instead of doing it now, so that it runs after the current operation. The
// list travels as a bare pointer and may be out of date on arrival, so RefreshDeferred checks it
// with IsRefreshableList before using it.
void TdxBarCustomCustomizationForm::PostListRefresh(TCustomListBox* AListBox) {
  win::PostMessage(Handle(), WM_DX_REFRESHLIST, reinterpret_cast<win::WPARAM>(AListBox), 0);
}

// Starts with the request that has just arrived and drains the queue behind it. If list A arrives
// and B, A, B are waiting, the result is A and B, each refreshed once.
void TdxBarCustomCustomizationForm::RefreshDeferred(TCustomListBox* AFirst) {
  // Requests that pile up collapse per list: each list they name is refreshed once.
  std::vector<TCustomListBox*> lists{AFirst};
  win::MSG msg;
  while (win::PeekMessage(&msg, Handle(), WM_DX_REFRESHLIST, WM_DX_REFRESHLIST, win::PM_REMOVE)) {
    // PeekMessage returns WM_QUIT whatever the filter says. It is posted again so that the main
    // loop still sees it, and the lists collected so far are refreshed.
    if (msg.message == win::WM_QUIT) {
      win::PostQuitMessage(int(msg.wParam));
      break;
    }
    auto* l = reinterpret_cast<TCustomListBox*>(msg.wParam);
    if (std::find(lists.begin(), lists.end(), l) == lists.end()) lists.push_back(l);
  }
  for (TCustomListBox* l : lists)
    if (IsRefreshableList(l)) FullRefresh(l);
}

// Compares the pointer with the three current lists without touching what it points to, so a stale
// value is rejected rather than followed.
bool TdxBarCustomCustomizationForm::IsRefreshableList(TCustomListBox* AListBox) {
  return AListBox && (AListBox == BarsListBox() || AListBox == CategoriesListBox() || AListBox == ItemsListBox());
}

// ---------------------------------------------------------------- virtual operations

void TdxBarCustomCustomizationForm::RunHelp() {
  if (barManager_->InDesigner()) return;
  barManager_->DoHelpButtonClick();
  if (barManager_->HelpContext() != 0 && Application) Application->HelpContext(barManager_->HelpContext());
}

TColor TdxBarCustomCustomizationForm::ItemsListColor() {
  return barManager_->GetEffectiveStyle() == bmsFlat ? clWindow : clBtnFace;
}

TdxBarCustomizationFormPainterClass TdxBarCustomCustomizationForm::PainterClass() {
  return CustomizationPainterClassFor(barManager_);
}

TdxBar* TdxBarCustomCustomizationForm::BarAtIndex(int32_t Index) {
  return dynamic_cast<TdxBar*>(ObjectAtRow(BarsListBox(), Index));
}

void TdxBarCustomCustomizationForm::ItemsListChanged(TObject* Sender, TComponent* AComponent,
                                                     TcxItemNotification AAction) {
  // The earlier handler runs first, so the list is refreshed only after it has seen the change.
  // BarsChanged keeps the same order.
  if (savedItemsHandler_) savedItemsHandler_(Sender, AComponent, AAction);
  RefreshList(ItemsListBox(), AComponent, AAction);
}

void TdxBarCustomCustomizationForm::BarsChanged(TObject* Sender, TcxComponentCollectionItem* AItem,
                                                TcxItemNotification AAction) {
  if (savedBarsHandler_) savedBarsHandler_(Sender, AItem, AAction);
  RefreshList(BarsListBox(), AItem, AAction);
}

// Carries the manager's current style over to the dialog. Only a look-and-feel style takes list
// colours from the painter, and clDefault from a painter falls back to the window colours. The
// items list gets its own background from ItemsListColor.
void TdxBarCustomCustomizationForm::UpdateAppearance() {
  UpdateOptions();
  RefreshLists();
  BarManager1->SetStyle(barManager_->Style());
  BarManager1->SetLookAndFeel(barManager_->LookAndFeel());
  TColor listColor = clWindow, textColor = clWindowText;
  if (BarManager1->Style() == bmsUseLookAndFeel) {
    if (TcxLookAndFeelPainterClass p = barManager_->LookAndFeel()->GetPainter()) {
      listColor = p->ContentColorFor(false);
      textColor = p->ContentTextColorFor(false);
      if (listColor == clDefault) listColor = clWindow;
      if (textColor == clDefault) textColor = clWindowText;
    }
  }
  for (TCustomListBox* l : {BarsListBox(), CategoriesListBox()}) {
    l->SetColor(listColor);
    l->Font()->SetColor(textColor);
  }
  ItemsListBox()->SetColor(ItemsListColor());
}

// ---------------------------------------------------------------- Toolbars page

void TdxBarCustomCustomizationForm::aNewToolBarExecute(TObject*) { barManager_->AddBar(false, true); }

void TdxBarCustomCustomizationForm::aRenameToolBarExecute(TObject*) {
  if (TdxBar* bar = SelectedBar()) barManager_->RenameBar(bar);
}

void TdxBarCustomCustomizationForm::aDeleteToolBarExecute(TObject*) {
  TCustomListBox* list = BarsListBox();
  std::string text;
  // With fewer than two rows selected the question names the bar, otherwise the plural text is
  // used. A missing bar gives an empty name instead of a failure.
  if (SelectedCount(list) < 2) {
    TdxBar* bar = SelectedBar();
    text = Format(GetResourceString(dxSBAR_WANTTODELETETOOLBAR), bar ? bar->Caption() : std::string());
  } else {
    text = GetResourceString(dxSBAR_WANTTODELETETOOLBARS);
  }
  if (ShowBarMessageBox(text, win::MB_OKCANCEL | win::MB_ICONWARNING) == win::IDOK)
    DeleteSelectedRows(list, true);
  BringToFront();
}

void TdxBarCustomCustomizationForm::aResetToolBarExecute(TObject*) {
  if (TdxBar* bar = SelectedBar()) barManager_->ResetBar(bar);
  BringToFront();
}

// Renaming and resetting need exactly one selected bar. Outside design time a predefined bar
// cannot be renamed, and only predefined bars that allow it can be reset.
void TdxBarCustomCustomizationForm::UpdateToolbarActions() {
  TCustomListBox* list = BarsListBox();
  TdxBar* bar = SelectedCount(list) == 1 ? dynamic_cast<TdxBar*>(SelectedObject(list)) : nullptr;
  aRenameToolBar->SetEnabled(bar && (barManager_->InDesigner() || !bar->Predefined));
  aResetToolBar->SetEnabled(bar && bar->Predefined && bar->AllowReset());
  aNewToolBar->SetEnabled(barManager_->CanEditOwnerInDesigner());
  // Deleting is offered only if something is selected and every selected object agrees. The first
  // refusal ends the loop, and an object without the selectable interface counts as a refusal.
  bool canDelete = SelectedCount(list) > 0;
  for (TObject* o : SelectedObjects(list)) {
    auto* selectable = dynamic_cast<IdxBarSelectableItem*>(o);
    if (!canDelete) break;
    canDelete = selectable && selectable->CanBeDeleted(false);
  }
  aDeleteToolBar->SetEnabled(canDelete);
}

void TdxBarCustomCustomizationForm::ToggleBarVisible(int32_t ARow) {
  TdxBar* bar = BarAtIndex(ARow);
  // A row without a bar (an empty list, no current row) has nothing to toggle.
  if (!bar) return;
  // Hiding and showing are both tied to CanClose. A bar that refuses keeps its state, and the beep
  // tells the user so.
  if (bar->CanClose())
    bar->SetVisible(!bar->GetVisible());
  else
    win::MessageBeep(0);
}

// ---------------------------------------------------------------- list operations

bool TdxBarCustomCustomizationForm::ManagerGoing() const {
  // The owner frees the bars and items before the manager: from then on the
  // lists' rows may name freed objects and are left alone until the dialog closes.
  return barManager_->InDestruction() || (barManager_->Owner() && barManager_->Owner()->InState(csDestroying));
}

// Brings a list back in line with the manager. A change of a known object updates just its row,
// while any other notification, or a missing object, rebuilds the list. The scroll position is
// restored afterwards, and moved only if the selection would be out of view.
void TdxBarCustomCustomizationForm::RefreshList(TCustomListBox* AListBox, TObject* AObject,
                                                TcxItemNotification AAction) {
  if (!AListBox || ManagerGoing()) return;
  TStrings* items = AListBox->Items();
  items->BeginUpdate();
  const int32_t top = AListBox->TopIndex();
  if (AAction == inChanged && AObject) {
    // An object that is not in this list, such as an item outside the shown category, gives -1.
    // Then no row is touched and only the actions are updated.
    const int32_t row = items->IndexOfObject(AObject);
    if (row >= 0) {
      // Synchronizing the row may cost a multi-select list that row's selection mark, so it is
      // read before and set again after.
      const bool selected = AListBox->Selected(row);
      AListBox->Perform(dxWM_LB_SYNCHRONIZE(), reinterpret_cast<win::WPARAM>(AObject), row);
      if (AListBox->MultiSelect()) AListBox->SetSelected(row, selected);
    }
    AListBox->Perform(dxWM_LB_UPDATEEVENTS());
  } else {
    items->Clear();
    // Zero object and zero row ask the list's helper to fill the list anew. The selection message
    // has to follow it, since Clear has removed all rows and their marks.
    AListBox->Perform(dxWM_LB_SYNCHRONIZE(), 0, 0);
    AListBox->Perform(dxWM_LB_SYNCHRONIZESELECTION());
  }
  items->EndUpdate();
  AListBox->SetTopIndex(top);
  EnsureSelectionVisible(AListBox);
}

// Takes the designer's selection into a list. The list whose click is being handled is skipped,
// because its rows already show the new selection and writing them back would interfere with the
// click.
void TdxBarCustomCustomizationForm::SyncListSelection(TCustomListBox* AListBox) {
  if (ManagerGoing()) return;
  if (AListBox != handledListBox_) {
    TList selection;
    barManager_->GetDesignSelection(&selection);
    std::vector<TObject*> objects;
    for (int32_t i = 0; i < selection.Count(); ++i) objects.push_back(static_cast<TObject*>(selection.Items(i)));
    SelectObjects(AListBox, objects);
  }
  AListBox->Perform(dxWM_LB_UPDATEEVENTS());
}

// Sends the user's row selection to the designer. handledListBox_ is set for the duration, so the
// change notification this triggers does not rewrite the same list, and the guard clears it on
// each way out.
void TdxBarCustomCustomizationForm::ListClicked(TCustomListBox* AListBox) {
  handledListBox_ = AListBox;
  TScopeExit reset([this] { handledListBox_ = nullptr; });
  const std::vector<TObject*> objects = SelectedObjects(AListBox);
  if (objects.empty()) {
    // With no row selected the manager itself is selected, so the designer does not keep showing
    // an object the user has just deselected.
    barManager_->DesignSelect(barManager_, 2);
    return;
  }
  TList list;
  for (TObject* o : objects) list.Add(o);
  if (barManager_->Designer) barManager_->Designer->AssignSelection(&list);
}

// Selects the rows whose objects are in AList and clears the others. Rows without an object never
// match. A single-select list takes the last match, or -1 if there is none.
void TdxBarCustomCustomizationForm::SelectObjects(TCustomListBox* AListBox, const std::vector<TObject*>& AList) {
  TStrings* items = AListBox->Items();
  auto held = [&AList](TObject* o) { return o && std::find(AList.begin(), AList.end(), o) != AList.end(); };
  if (AListBox->MultiSelect()) {
    for (int32_t i = 0; i < items->Count(); ++i) AListBox->SetSelected(i, held(items->Objects(i)));
  } else {
    int32_t last = -1;
    for (int32_t i = 0; i < items->Count(); ++i)
      if (held(items->Objects(i))) last = i;
    AListBox->SetItemIndex(last);
    if (AListBox->HandleAllocated()) win::SendMessage(AListBox->Handle(), win::WM_NCPAINT, 1, 0);
  }
  EnsureSelectionVisible(AListBox);
}

void TdxBarCustomCustomizationForm::SelectOnlyObject(TCustomListBox* AListBox, TObject* AObject) {
  SelectObjects(AListBox, std::vector<TObject*>{AObject});
}

// Scrolls just far enough to show the first selected row. With a client height of 100 and rows of
// 16, six rows fit; if row 9 is selected and row 0 is on top, the top becomes 9 - 6 + 1 = 4. The
// lower bounds of 1 prevent a division by zero.
void TdxBarCustomCustomizationForm::EnsureSelectionVisible(TCustomListBox* AListBox) {
  int32_t r = -1;
  for (int32_t i = 0; i < AListBox->Count() && r < 0; ++i)
    if (AListBox->MultiSelect() ? AListBox->Selected(i) : i == AListBox->ItemIndex()) r = i;
  if (r < 0) return;
  const int32_t h = std::max<int32_t>(1, AListBox->ItemHeight());
  const int32_t visible = std::max<int32_t>(1, AListBox->ClientHeight() / h);
  if (r < AListBox->TopIndex())
    AListBox->SetTopIndex(r);
  else if (r > AListBox->TopIndex() + visible - 1)
    AListBox->SetTopIndex(r - visible + 1);
}

// Returns the objects in row order, whichever order they were clicked in. MoveSelected and
// UpdateActionStates depend on that order.
std::vector<TObject*> TdxBarCustomCustomizationForm::SelectedObjects(TCustomListBox* AListBox) {
  std::vector<TObject*> objects;
  TStrings* items = AListBox->Items();
  for (int32_t i = 0; i < items->Count(); ++i) {
    const bool selected = AListBox->MultiSelect() ? AListBox->Selected(i) : i == AListBox->ItemIndex();
    if (selected) objects.push_back(items->Objects(i));
  }
  return objects;
}

int32_t TdxBarCustomCustomizationForm::SelectedCount(TCustomListBox* AListBox) {
  if (AListBox->MultiSelect()) return AListBox->SelCount();
  return AListBox->ItemIndex() >= 0 && AListBox->ItemIndex() < AListBox->Count() ? 1 : 0;
}

// Gives an object only when exactly one row is selected. With several rows selected the result is
// null, so commands meant for one object do nothing.
TObject* TdxBarCustomCustomizationForm::SelectedObject(TCustomListBox* AListBox) {
  if (!AListBox->MultiSelect()) return ObjectAtRow(AListBox, AListBox->ItemIndex());
  if (AListBox->SelCount() != 1) return nullptr;
  for (int32_t i = 0; i < AListBox->Count(); ++i)
    if (AListBox->Selected(i)) return ObjectAtRow(AListBox, i);
  return nullptr;
}

TObject* TdxBarCustomCustomizationForm::ObjectAtRow(TCustomListBox* AListBox, int32_t ARow) {
  if (ARow < 0 || ARow >= AListBox->Items()->Count()) return nullptr;
  return AListBox->Items()->Objects(ARow);
}

// Picks the object to select after a deletion: the nearest unselected row below the current one,
// otherwise the nearest above. For rows A to D with B current, selecting B and C gives D, and
// selecting B, C and D gives A. If all rows are selected the result is null.
TObject* TdxBarCustomCustomizationForm::NextFocusObject(TCustomListBox* AListBox) {
  auto selected = [AListBox](int32_t i) {
    return AListBox->MultiSelect() ? AListBox->Selected(i) : i == AListBox->ItemIndex();
  };
  const int32_t count = AListBox->Count();
  const int32_t current = AListBox->ItemIndex();
  for (int32_t i = current + 1; i < count; ++i)
    if (!selected(i)) return ObjectAtRow(AListBox, i);
  for (int32_t i = std::min(current, count) - 1; i >= 0; --i)
    if (!selected(i)) return ObjectAtRow(AListBox, i);
  return nullptr;
}

// Deletes the objects behind the selected rows, by ADeleter if one is given, and moves the
// selection to a neighbour. AHandOver also passes the new selection to the designer. The designer
// is told of the modification last, even when a deletion throws.
void TdxBarCustomCustomizationForm::DeleteSelectedRows(TCustomListBox* AListBox, bool AHandOver,
                                                       const TdxBarObjectDeleter& ADeleter) {
  TScopeExit notify([this] { barManager_->NotifyDesignerModified(); });
  // Both the neighbour and the selected objects are fetched before anything is deleted. They are
  // kept as pointers because row numbers shift as rows disappear.
  TObject* focus = NextFocusObject(AListBox);
  const std::vector<TObject*> objects = SelectedObjects(AListBox);
  {
    TStrings* items = AListBox->Items();
    items->BeginUpdate();
    TScopeExit end([items] { items->EndUpdate(); });
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      if (ADeleter)
        ADeleter(*it);
      else
        delete *it;
    }
  }
  SelectOnlyObject(AListBox, focus);
  if (AHandOver) ListClicked(AListBox);
}

// Moves the selected objects one step in the target list and gathers them into one block in their
// old order. A negative direction moves up, anything else down. The whole move is one update, so
// listeners are not run for each step.
void TdxBarCustomCustomizationForm::MoveSelected(TCustomListBox* AListBox, TcxComponentList* ATargetList,
                                                 int32_t ADirection) {
  std::vector<TComponent*> objects;
  for (TObject* o : SelectedObjects(AListBox))
    if (auto* c = dynamic_cast<TComponent*>(o)) objects.push_back(c);
  const int32_t n = int32_t(objects.size());
  if (n == 0) return;
  ATargetList->BeginUpdate();
  {
    TScopeExit end([ATargetList] { ATargetList->EndUpdate(); });
    if (ADirection < 0) {
      // Moving B and D up in A B C D E: B stands at 1, so the block starts at 0, giving B A C D E.
      // D then goes to 0 + 1, giving B D A C E. At the top the start stays 0.
      const int32_t first = std::max(ATargetList->IndexOf(objects[0]) - 1, 0);
      ATargetList->Move(ATargetList->IndexOf(objects[0]), first);
      for (int32_t k = 1; k < n; ++k) ATargetList->Move(ATargetList->IndexOf(objects[size_t(k)]), first + k);
    } else {
      // Moving B and D down in A B C D E: D goes to 4, giving A B C E D. The block starts at 4 - 1
      // = 3, so B goes there: A C E B D. Working from the last object backwards keeps those
      // already placed at the end.
      const int32_t last = std::min(ATargetList->IndexOf(objects[size_t(n - 1)]) + 1, ATargetList->Count() - 1);
      ATargetList->Move(ATargetList->IndexOf(objects[size_t(n - 1)]), last);
      const int32_t b = last - (n - 1);
      for (int32_t k = n - 2; k >= 0; --k) ATargetList->Move(ATargetList->IndexOf(objects[size_t(k)]), b + k);
    }
  }
  barManager_->NotifyDesignerModified();
}

// Enables the given actions to match the selection, and a null action is skipped. An empty
// ACanDelete means the manager decides by MayDeleteComponent, and one refusal disables deletion
// for the whole selection.
void TdxBarCustomCustomizationForm::UpdateActionStates(TCustomListBox* AListBox, TCustomAction* AAddAction,
                                                       const TdxBarObjectCanDelete& ACanDelete,
                                                       TCustomAction* AMoveDownAction, TCustomAction* AMoveUpAction,
                                                       TCustomAction* ADeleteAction) {
  const std::vector<TObject*> objects = SelectedObjects(AListBox);
  const int32_t n = int32_t(objects.size());
  if (AAddAction) AAddAction->SetEnabled(barManager_->CanEditOwnerInDesigner());
  if (ADeleteAction) {
    bool enabled = SelectedCount(AListBox) > 0;
    for (TObject* o : objects) {
      if (!enabled) break;
      if (ACanDelete)
        enabled = ACanDelete(o);
      else
        enabled = barManager_->MayDeleteComponent(dynamic_cast<TComponent*>(o));
    }
    ADeleteAction->SetEnabled(enabled);
  }
  // Tells whether the selection fills the consecutive rows from first on. In five rows, a
  // selection of rows 0 and 1 already sits at the top, so moving up is disabled. Rows 0 and 2 do
  // not, and moving up still closes the gap. For moving down the start is 5 - 2 = 3.
  auto onRows = [&](int32_t first) {
    for (int32_t k = 0; k < n; ++k)
      if (ObjectAtRow(AListBox, first + k) != objects[size_t(k)]) return false;
    return true;
  };
  if (AMoveUpAction) AMoveUpAction->SetEnabled(n > 0 && !onRows(0));
  if (AMoveDownAction) AMoveDownAction->SetEnabled(n > 0 && !onRows(AListBox->Count() - n));
}

TdxBar* TdxBarCustomCustomizationForm::SelectedBar() { return dynamic_cast<TdxBar*>(SelectedObject(BarsListBox())); }

TdxBarItem* TdxBarCustomCustomizationForm::SelectedItem() {
  return dynamic_cast<TdxBarItem*>(SelectedObject(ItemsListBox()));
}

// True for an empty list as well. That lets CanDeleteCategory accept an empty category, while
// UpdateCommandActions has to test the count itself before enabling the clear action.
bool TdxBarCustomCustomizationForm::CanDeleteAllItems() {
  TCustomListBox* list = ItemsListBox();
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto* item = dynamic_cast<TdxBarItem*>(ObjectAtRow(list, i));
    if (!item || !barManager_->MayDeleteComponent(item)) return false;
  }
  return true;
}

bool TdxBarCustomCustomizationForm::CanDeleteCategory() {
  TCustomListBox* list = CategoriesListBox();
  // At least one category always has to remain, so the last one cannot be deleted. The items list
  // stands for the chosen category's contents here.
  return list->Count() > 1 && list->ItemIndex() >= 0 && CanDeleteAllItems();
}

int32_t TdxBarCustomCustomizationForm::SelectedCategoryRow() { return CategoriesListBox()->ItemIndex(); }

// Has to run after each change of the commands selection, because CommandsPopupMenuPopup copies
// its results. The description is emptied unless exactly one command is selected.
void TdxBarCustomCustomizationForm::UpdateCommandActions() {
  TdxBarItem* item = SelectedItem();
  aSubMenuEditor->SetEnabled(dynamic_cast<TdxBarSubItem*>(item) || dynamic_cast<TdxBarContainerItem*>(item));
  aClearItemList->SetEnabled(ItemsListBox()->Count() > 0 && CanDeleteAllItems());
  UpdateActionStates(ItemsListBox(), aAddItem, {}, aMoveDownItem, aMoveUpItem, aDeleteItem);
  ShowDescription(item && SelectedCount(ItemsListBox()) == 1 ? item->Description() : std::string());
}

void TdxBarCustomCustomizationForm::FocusList(TCustomListBox* AListBox) {
  if (AListBox->CanFocus()) AListBox->SetFocus();
}

// ---------------------------------------------------------------- commands

void TdxBarCustomCustomizationForm::aAddItemExecute(TObject*) {
  TdxBarItem* item = nullptr;
  {
    TcxComponentList* items = barManager_->ItemList();
    // The update ends with this block, before the new item is selected below, so the list has been
    // brought up to date by the time its row is looked for. A null item means the editor was
    // cancelled.
    items->BeginUpdate();
    TScopeExit end([items] { items->EndUpdate(); });
    item = ShowItemAddEditor(barManager_, SelectedCategoryRow());
  }
  if (!item) return;
  if (auto* selectable = dynamic_cast<IdxBarSelectableItem*>(item)) selectable->DesignSelect(2);
  // A designer that does not report its own changes still sees the row follow.
  SelectionChanged(this, item);
  FocusList(ItemsListBox());
}

void TdxBarCustomCustomizationForm::aDeleteItemExecute(TObject*) {
  DeleteSelectedRows(ItemsListBox(), true);
  FocusList(ItemsListBox());
}

void TdxBarCustomCustomizationForm::aMoveItemExecute(TObject* Sender) {
  auto* action = dynamic_cast<TComponent*>(Sender);
  // Both move actions share this handler, and the sender's Tag carries the direction: negative for
  // up.
  MoveSelected(ItemsListBox(), barManager_->ItemList(), action ? int32_t(action->Tag()) : 0);
  FocusList(ItemsListBox());
}

void TdxBarCustomCustomizationForm::aSubMenuEditorExecute(TObject*) {
  FocusList(ItemsListBox());
  // Uses the current row rather than SelectedItem, so it still works on one item when several rows
  // are selected. Items that own no links are ignored.
  auto* item = dynamic_cast<TdxBarItem*>(ObjectAtRow(ItemsListBox(), ItemsListBox()->ItemIndex()));
  if (auto* owner = dynamic_cast<IdxBarLinksOwner*>(item))
    if (TdxBarItemLinks* links = owner->GetItemLinks()) ShowSubMenuEditor(links);
}

void TdxBarCustomCustomizationForm::aClearItemListExecute(TObject*) {
  const int32_t row = SelectedCategoryRow();
  const std::string name = row >= 0 ? CategoriesListBox()->Items()->Strings(row) : std::string();
  const std::string text = Format(GetResourceString(dxSBAR_WANTTOCLEARCOMMANDS), name);
  if (ShowBarMessageBox(text, win::MB_OKCANCEL | win::MB_ICONWARNING) == win::IDOK) {
    TCustomListBox* list = ItemsListBox();
    // The outer update spans selecting and deleting, so the list does not flicker through the
    // state in which every row is marked. The nested update in DeleteSelectedRows ends before this
    // one.
    list->Items()->BeginUpdate();
    TScopeExit end([list] { list->Items()->EndUpdate(); });
    // Row -1 selects every row; a single-select list refuses it and keeps its one row.
    list->Perform(win::LB_SETSEL, 1, win::LPARAM(-1));
    DeleteSelectedRows(list, true);
  }
  FocusList(ItemsListBox());
}

// Modes 0, 1 and 2 are used for adding, inserting and renaming a category. AName is both the
// initial text and the result, and a false return means the caller must change nothing.
bool TdxBarCustomCustomizationForm::AskCategoryName(std::string& AName, int32_t AMode) {
  // An empty name cannot be confirmed; one that arrives anyway changes nothing.
  return ShowNameDialog(AName, true, AMode, nullptr, barManager_) && !AName.empty();
}

void TdxBarCustomCustomizationForm::CategoriesAddClick(TObject*) {
  std::string name;
  if (!AskCategoryName(name, 0)) return;
  TCustomListBox* list = CategoriesListBox();
  // The manager's categories and the list's rows are changed in the same way, one right after the
  // other, because a row number is used directly as a category index everywhere. The items list is
  // then refilled for the newly selected category.
  barManager_->Categories()->Add(name);
  list->Items()->Add(name);
  list->SetItemIndex(list->Count() - 1);
  FullRefresh(ItemsListBox());
  FocusList(list);
}

void TdxBarCustomCustomizationForm::CategoriesInsertClick(TObject*) {
  TCustomListBox* list = CategoriesListBox();
  const int32_t row = SelectedCategoryRow();
  if (row < 0 || row >= list->Count()) return;
  std::string name;
  if (!AskCategoryName(name, 1)) return;
  // The new category takes the selected row's place, and that one moves down by one in both lists.
  // Selecting the same row number therefore selects the new category.
  barManager_->Categories()->Insert(row, name);
  list->Items()->Insert(row, name);
  list->SetItemIndex(row);
  FullRefresh(ItemsListBox());
  FocusList(list);
}

void TdxBarCustomCustomizationForm::CategoriesRenameClick(TObject*) {
  TCustomListBox* list = CategoriesListBox();
  const int32_t row = SelectedCategoryRow();
  if (row < 0 || row >= list->Count()) return;
  std::string name = list->Items()->Strings(row);
  if (!AskCategoryName(name, 2)) return;
  barManager_->Categories()->SetStrings(row, name);
  list->Items()->SetStrings(row, name);
  list->SetItemIndex(row);
  FocusList(list);
}

void TdxBarCustomCustomizationForm::CategoriesDeleteClick(TObject*) {
  // Checked again here, although the menu entry is disabled in that case, because the deletion
  // takes the category's items along.
  if (!CanDeleteCategory()) return;
  TCustomListBox* list = CategoriesListBox();
  const int32_t row = SelectedCategoryRow();
  const std::string text = Format(GetResourceString(dxSBAR_WANTTODELETECATEGORY), list->Items()->Strings(row));
  if (ShowBarMessageBox(text, win::MB_OKCANCEL | win::MB_ICONWARNING) != win::IDOK) return;
  // The category's items go with it: nothing of them may stay selected.
  barManager_->DesignSelect(barManager_, 2);
  barManager_->Categories()->Delete(row);
  list->Items()->Delete(row);
  // The following category moves into the deleted row and is selected. If the last of three is
  // deleted, row 2 is limited to 1, the new last row.
  list->SetItemIndex(std::min(row, list->Count() - 1));
  FullRefresh(ItemsListBox());
  FocusList(list);
}

void TdxBarCustomCustomizationForm::CategoriesVisibleClick(TObject*) {
  const int32_t row = SelectedCategoryRow();
  if (row >= 0) barManager_->SetCategoryVisible(row, CategoriesVisible->Down());
  FocusList(CategoriesListBox());
}

void TdxBarCustomCustomizationForm::CategoriesItemsVisibleChange(TObject*) {
  const int32_t row = SelectedCategoryRow();
  // The chosen index is cast straight to TdxBarItemVisible, so the entries must stand in the same
  // order as the enumeration's values. CategoriesPopupMenuPopup relies on the same order when it
  // sets the index.
  if (row >= 0 && CategoriesItemsVisible->ItemIndex() >= 0)
    barManager_->SetCategoryItemsVisible(row, TdxBarItemVisible(CategoriesItemsVisible->ItemIndex()));
  FocusList(CategoriesListBox());
}

// Brings the menu up to date each time it opens. Without a selected category everything that needs
// one is disabled, and the items' visibility is not read, as there is no valid index to ask with.
void TdxBarCustomCustomizationForm::CategoriesPopupMenuPopup(TObject*) {
  const int32_t row = SelectedCategoryRow();
  const bool selected = row >= 0;
  CategoriesInsert->SetEnabled(selected);
  CategoriesRename->SetEnabled(selected);
  CategoriesVisible->SetEnabled(selected);
  CategoriesVisible->SetDown(selected && barManager_->GetCategoryVisible(row));
  CategoriesItemsVisible->SetEnabled(selected);
  if (selected) CategoriesItemsVisible->SetItemIndex(int32_t(barManager_->GetCategoryItemsVisible(row)));
  CategoriesDelete->SetEnabled(CanDeleteCategory());
}

// The menu copies the enabled state of the actions instead of working it out again, and the click
// handlers below run those same actions. Menu and buttons so follow one set of rules.
void TdxBarCustomCustomizationForm::CommandsPopupMenuPopup(TObject*) {
  CommandsAdd->SetEnabled(aAddItem->Enabled());
  CommandsDelete->SetEnabled(aDeleteItem->Enabled());
  CommandsClear->SetEnabled(aClearItemList->Enabled());
  CommandsMoveUp->SetEnabled(aMoveUpItem->Enabled());
  CommandsMoveDown->SetEnabled(aMoveDownItem->Enabled());
  CommandsSubMenuEditor->SetEnabled(aSubMenuEditor->Enabled());
}

void TdxBarCustomCustomizationForm::CommandsAddClick(TObject*) { aAddItem->Execute(); }
void TdxBarCustomCustomizationForm::CommandsDeleteClick(TObject*) { aDeleteItem->Execute(); }
void TdxBarCustomCustomizationForm::CommandsClearClick(TObject*) { aClearItemList->Execute(); }
void TdxBarCustomCustomizationForm::CommandsMoveUpClick(TObject*) { aMoveUpItem->Execute(); }
void TdxBarCustomCustomizationForm::CommandsMoveDownClick(TObject*) { aMoveDownItem->Execute(); }
void TdxBarCustomCustomizationForm::CommandsSubMenuEditorClick(TObject*) { aSubMenuEditor->Execute(); }

// ---------------------------------------------------------------- run-time selection controller

TdxBarRunTimeSelectionController::TdxBarRunTimeSelectionController()
    : selection_(std::make_unique<TcxComponentList>()) {
  // The two events serve different ends: OnNotify redraws the mark of the component concerned, and
  // OnListChanged tells the dialog that the selection is different.
  selection_->OnNotify = [this](TObject*, TComponent* c, TListNotification) { HandleSelectionNotice(c); };
  selection_->OnListChanged = [this](TObject*, TComponent* c, TcxItemNotification) { HandleSelectionChange(c); };
}

TdxBarRunTimeSelectionController::~TdxBarRunTimeSelectionController() {
  // The handlers capture this, so they are removed before the list is destroyed. Otherwise its
  // last notifications could call into an object that is already going away.
  selection_->OnNotify = nullptr;
  selection_->OnListChanged = nullptr;
}

// Keeps at most one bar and one item selected side by side. With Bar1 and ItemA held, adding Bar2
// leaves ItemA and Bar2, and adding null just removes ItemA. A component that is already held
// changes nothing.
void TdxBarRunTimeSelectionController::AddToSelection(TComponent* AComponent) {
  if (AComponent && selection_->IndexOf(AComponent) >= 0) return;
  const bool isBar = dynamic_cast<TdxBar*>(AComponent) != nullptr;
  // Runs backwards because Delete moves the later entries down, and a forward loop would skip the
  // one after each deletion.
  for (int32_t i = selection_->Count() - 1; i >= 0; --i) {
    TComponent* c = selection_->Items(i);
    if (isBar ? dynamic_cast<TdxBar*>(c) != nullptr : dynamic_cast<TdxBarItem*>(c) != nullptr) selection_->Delete(i);
  }
  if (AComponent) selection_->Add(AComponent);
}

// Appends to the caller's list without clearing it first.
void TdxBarRunTimeSelectionController::GetDesignSelection(TList* AList) {
  for (int32_t i = 0; i < selection_->Count(); ++i) AList->Add(selection_->Items(i));
}

bool TdxBarRunTimeSelectionController::HoldsSelected(TPersistent* APersistent) {
  auto* c = dynamic_cast<TComponent*>(APersistent);
  return c && selection_->IndexOf(c) >= 0;
}

void TdxBarRunTimeSelectionController::DesignSelect(TPersistent* APersistent, int32_t AMode) {
  // Only modes 0 and 2 select; other values are ignored. An object that is not a component arrives
  // as null and so clears the selected item.
  if (AMode == 0 || AMode == 2) AddToSelection(dynamic_cast<TComponent*>(APersistent));
}

// Adds the entries one after another by the rules of AddToSelection, without emptying the
// selection first. From two items only the later one remains, and an empty list leaves everything
// as it was. The update bracket joins the changes into one.
void TdxBarRunTimeSelectionController::AssignSelection(TList* AList) {
  selection_->BeginUpdate();
  TScopeExit end([this] { selection_->EndUpdate(); });
  for (int32_t i = 0; i < AList->Count(); ++i)
    AddToSelection(dynamic_cast<TComponent*>(static_cast<TObject*>(AList->Items(i))));
}

void TdxBarRunTimeSelectionController::HandleSelectionNotice(TComponent* AComponent) {
  if (auto* selectable = dynamic_cast<IdxBarSelectableItem*>(AComponent)) selectable->RefreshSelectionMark();
}

void TdxBarRunTimeSelectionController::HandleSelectionChange(TComponent* AComponent) {
  if (OnSelectionChanged) OnSelectionChanged(nullptr, AComponent);
}

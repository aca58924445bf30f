/*
 * Runs the customization dialog of a bar manager: it sets the captions and layout, keeps the lists
 * in step with the manager and edits its menu and hint options. CreateCustomizationForm builds the
 * form and completes it with AfterConstruction. InitControls then prepares texts and positions,
 * while UpdateOptions copies the manager's settings into the controls and the click handlers carry
 * the user's changes back. The two directions share updatingOptions_, which keeps a control that
 * is being loaded from writing to the manager. Standard and enhanced styles have separate option
 * panels over the same settings, so each shared setting is loaded into both.
 */
#include "ui/bars/customization/dxBarCustForm.h"

#include <algorithm>
#include <mutex>

#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarCheckableButton.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarCustForm.inc.h"
#include "ui/bars/customization/dxBarCustomizationPainters.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"

namespace {

// The caption's width in AFont, its accelerator marks left out.
int32_t CaptionWidth(TFont* AFont, const std::string& ACaption) {
  // Measured with the marks stripped because an accelerator mark takes no room on screen: "&Close"
  // is as wide as "Close".
  TMeasureDC m(AFont);
  return m.TextExtent(StripAccelerators(ACaption)).cx;
}

}  // namespace

// AfterConstruction is called by hand once the whole object exists. If it throws, the form goes
// through BeforeDestruction and is deleted before the exception travels on, so the caller gets
// either a finished form or none.
TdxBarCustomCustomizationForm* CreateCustomizationForm(TdxBarManager* AManager) {
  auto* form = new TdxBarCustomizationForm(AManager);
  try {
    form->AfterConstruction();
  } catch (...) {
    form->BeforeDestruction();
    delete form;
    throw;
  }
  return form;
}

void TdxBarCustomizationForm::RegisterClasses() {
  static std::once_flag once;
  // Every constructor call comes through here, but the body succeeds only once per process. Should
  // it throw, the flag stays unset and the next construction tries again.
  std::call_once(once, [] {
    TdxBarCustomCustomizationForm::RegisterClasses();
    RegisterComCtrlsClasses();
    RegisterButtonsClasses();
    RegisterPageClasses();
    using F = TdxBarCustomizationForm;
    Published<F>()
        .Field("Panel1", &F::Panel1)
        .Field("BClose", &F::BClose)
        .Field("BHelp", &F::BHelp)
        .Field("Panel2", &F::Panel2)
        .Field("Panel3", &F::Panel3)
        .Field("Panel4", &F::Panel4)
        .Field("PageControl", &F::PageControl)
        .Field("tsToolbars", &F::tsToolbars)
        .Field("LabelToobars", &F::LabelToobars)
        .Field("lbBarsList", &F::lbBarsList)
        .Field("BBarNew", &F::BBarNew)
        .Field("BBarRename", &F::BBarRename)
        .Field("BBarDelete", &F::BBarDelete)
        .Field("BBarReset", &F::BBarReset)
        .Field("tsItems", &F::tsItems)
        .Field("Panel6", &F::Panel6)
        .Field("LabelCategories", &F::LabelCategories)
        .Field("LabelCommands", &F::LabelCommands)
        .Field("CategoriesPopupButtonPlace", &F::CategoriesPopupButtonPlace)
        .Field("CommandsPopupButtonPlace", &F::CommandsPopupButtonPlace)
        .Field("Panel7", &F::Panel7)
        .Field("lbCategories", &F::lbCategories)
        .Field("lbItems", &F::lbItems)
        .Field("Panel9", &F::Panel9)
        .Field("LabelDescription", &F::LabelDescription)
        .Field("Bevel1", &F::Bevel1)
        .Field("DescriptionLabel", &F::DescriptionLabel)
        .Field("tsOptions", &F::tsOptions)
        .Field("StandardOptionsPanel", &F::StandardOptionsPanel)
        .Field("CBLargeIcons", &F::CBLargeIcons)
        .Field("CBHint1", &F::CBHint1)
        .Field("CBHint2", &F::CBHint2)
        .Field("LabelMenuAnimations", &F::LabelMenuAnimations)
        .Field("ComboBoxMenuAnimations", &F::ComboBoxMenuAnimations)
        .Field("EnhancedOptionsPanel", &F::EnhancedOptionsPanel)
        .Field("Label3", &F::Label3)
        .Field("Bevel3", &F::Bevel3)
        .Field("CBMenusShowRecentItemsFirst", &F::CBMenusShowRecentItemsFirst)
        .Field("CBShowFullMenusAfterDelay", &F::CBShowFullMenusAfterDelay)
        .Field("BResetUsageData", &F::BResetUsageData)
        .Field("Label2", &F::Label2)
        .Field("Bevel2", &F::Bevel2)
        .Field("CBLargeIconsEx", &F::CBLargeIconsEx)
        .Field("CBHint1Ex", &F::CBHint1Ex)
        .Field("CBHint2Ex", &F::CBHint2Ex)
        .Field("Label1", &F::Label1)
        .Field("ComboBoxMenuAnimationsEx", &F::ComboBoxMenuAnimationsEx)
        .Method("BCloseClick", &F::BCloseClick)
        .Method("BHelpClick", &F::BHelpClick)
        .Method("lbItemsDrawItem", &F::lbItemsDrawItem)
        .Method("CBMenusShowRecentItemsFirstClick", &F::CBMenusShowRecentItemsFirstClick)
        .Method("CBShowFullMenusAfterDelayClick", &F::CBShowFullMenusAfterDelayClick)
        .Method("BResetUsageDataClick", &F::BResetUsageDataClick)
        .Method("CBLargeIconsClick", &F::CBLargeIconsClick)
        .Method("CBHint1Click", &F::CBHint1Click)
        .Method("CBHint1ExClick", &F::CBHint1ExClick)
        .Method("CBHint2Click", &F::CBHint2Click)
        .Method("ComboBoxMenuAnimationsClick", &F::ComboBoxMenuAnimationsClick);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TdxBarCustomizationForm", kdxBarCustomizationFormDescription);
  });
}

TdxBarCustomizationForm::TdxBarCustomizationForm(TdxBarManager* ABarManager)
    : TdxBarCustomCustomizationForm(ABarManager), selectedGroupItems_(std::make_unique<TdxBarComponentList>()) {
  RegisterClasses();
}

// Both clean-up steps depend on flags, so a dialog that never installed its handlers or list
// procedures skips them and does not touch list pointers that may not be set.
TdxBarCustomizationForm::~TdxBarCustomizationForm() {
  // A dialog freed without its OnDestroy still hands the manager's handlers back.
  if (linkHandlersInstalled_ || pageHandlersInstalled_) RestoreManagerHandlers();
  // The lists outlive this part of the dialog: their window procedures go back first.
  if (listProcsInstalled_) {
    LAllCommands->WindowProc = allCommandsPrevious_;
    lbGroups->WindowProc = groupsPrevious_;
    lbGroupItems->WindowProc = groupItemsPrevious_;
  }
}

void TdxBarCustomizationForm::AfterConstruction() {
  TdxBarCustomCustomizationForm::AfterConstruction();
  // Anchored once the pages have their final size, so the list grows with the dialog's height.
  lbBarsList->SetAnchors(TAnchors{akLeft, akTop, akBottom});
  // Each line starts where its label ends and keeps its own right edge.
  const std::pair<TBevel*, TLabel*> lines[] = {{Bevel1, LabelDescription}, {Bevel3, Label3}, {Bevel2, Label2}};
  // The right edge is computed before the bounds change. With a line at 80, 300 wide, and a label
  // ending at 108, the right edge is 380 and the line becomes 272 wide from 108. A label that
  // reaches past the edge gives width 0, not a negative one.
  for (auto [line, label] : lines) {
    const int32_t right = line->Left() + line->Width();
    const int32_t left = label->Left() + label->Width();
    line->SetBounds(left, line->Top(), std::max(0, right - left), line->Height());
  }
}

TCustomListBox* TdxBarCustomizationForm::BarsListBox() { return lbBarsList; }
TCustomListBox* TdxBarCustomizationForm::CategoriesListBox() { return lbCategories; }
TCustomListBox* TdxBarCustomizationForm::ItemsListBox() { return lbItems; }

// Rebuilds whole lists. lbGroupItems is not among them; ItemsListChanged updates that one for a
// single component.
void TdxBarCustomizationForm::RefreshLists() {
  FullRefresh(lbBarsList);
  FullRefresh(lbCategories);
  FullRefresh(lbItems);
  FullRefresh(LAllCommands);
  FullRefresh(lbGroups);
}

// The inherited part runs first, then the two further lists get the same single change, which
// avoids a full rebuild for one component.
void TdxBarCustomizationForm::ItemsListChanged(TObject* Sender, TComponent* AComponent,
                                               TcxItemNotification AAction) {
  TdxBarCustomCustomizationForm::ItemsListChanged(Sender, AComponent, AAction);
  RefreshList(LAllCommands, AComponent, AAction);
  RefreshList(lbGroupItems, AComponent, AAction);
}

// Takes its texts from the resource strings and fits the controls to them, so each caption must be
// set before a width is measured from it. It reads the manager throughout and therefore needs one
// to be present.
void TdxBarCustomizationForm::InitControls() {
  TdxBarManager* m = BarManager();
  BResetUsageData->SetEnabled(!m->InDesigner());
  BClose->SetCaption(GetResourceString(dxSBAR_CLOSE));
  // Caption, width and left edge depend on each other in this order. A caption of 31 pixels makes
  // the button 80 wide; in a parent of 400 with Panel3 at 100, its left edge is then 400 - 100 -
  // 80 = 220.
  BClose->SetWidth(CaptionWidth(BClose->Font(), BClose->Caption()) + 49);
  BClose->SetLeft(BClose->Parent()->Width() - Panel3->Width() - BClose->Width());
  UpdateHelpButton();

  // The button follows its action's visibility, so both are set.
  const bool canReset = !m->InDesigner() && m->CanResetBars();
  aResetToolBar->SetVisible(canReset);
  BBarReset->SetVisible(canReset);
  LabelToobars->SetCaption(GetResourceString(dxSBAR_TOOLBARS));
  LabelToobars->SetFocusControl(lbBarsList);
  tsToolbars->SetCaption(GetResourceString(dxSBAR_TABSHEET1));

  tsItems->SetCaption(GetResourceString(dxSBAR_TABSHEET2));
  LabelCommands->SetFocusControl(lbItems);
  // The buttons that open the two popup menus serve the form designer only.
  if (m->InDesigner()) {
    CategoriesPopupButton = PlaceModifyButton(CategoriesPopupButtonPlace, LabelCategories, CategoriesPopupMenu);
    CommandsPopupButton = PlaceModifyButton(CommandsPopupButtonPlace, LabelCommands, CommandsPopupMenu);
  }
  // The placeholders only lend their position to the buttons made above, so they go in both modes
  // and must not be freed earlier. The exchange clears each member first, leaving null instead of
  // a dangling pointer.
  delete std::exchange(CategoriesPopupButtonPlace, nullptr);
  delete std::exchange(CommandsPopupButtonPlace, nullptr);
  LabelCategories->SetCaption(GetResourceString(dxSBAR_CATEGORIES));
  LabelCommands->SetCaption(GetResourceString(dxSBAR_COMMANDS));
  LabelDescription->SetCaption(GetResourceString(dxSBAR_DESCRIPTION));

  tsOptions->SetCaption(GetResourceString(dxSBAR_TABSHEET3));
  // Moves a box to the right only. For a label at 8 that is 120 wide the least position is 138: a
  // box at 100 moves there, one at 150 stays.
  auto placeCombo = [](TLabel* label, TComboBox* combo) {
    const int32_t least = label->Left() + label->Width() + 10;
    if (combo->Left() < least) combo->SetLeft(least);
  };
  // The same test decides in UpdateOptions which panel is visible, so only the texts of that panel
  // are loaded here.
  if (m->GetEffectiveStyle() == bmsStandard) {
    CBLargeIcons->SetCaption(GetResourceString(dxSBAR_LARGEICONS));
    CBHint1->SetCaption(GetResourceString(dxSBAR_HINTOPT1));
    CBHint2->SetCaption(GetResourceString(dxSBAR_HINTOPT2));
    LabelMenuAnimations->SetCaption(GetResourceString(dxSBAR_MENUANIMATIONS));
    placeCombo(LabelMenuAnimations, ComboBoxMenuAnimations);
  } else {
    Label3->SetCaption(GetResourceString(dxSBAR_PERSMENUSANDTOOLBARS));
    CBMenusShowRecentItemsFirst->SetCaption(GetResourceString(dxSBAR_MENUSSHOWRECENTITEMS));
    CBShowFullMenusAfterDelay->SetCaption(GetResourceString(dxSBAR_SHOWFULLMENUSAFTERDELAY));
    BResetUsageData->SetCaption(GetResourceString(dxSBAR_RESETUSAGEDATA));
    BResetUsageData->SetWidth(CaptionWidth(BResetUsageData->Font(), BResetUsageData->Caption()) + 17);
    Label2->SetCaption(GetResourceString(dxSBAR_OTHEROPTIONS));
    CBLargeIconsEx->SetCaption(GetResourceString(dxSBAR_LARGEICONS));
    CBHint1Ex->SetCaption(GetResourceString(dxSBAR_HINTOPT1));
    CBHint2Ex->SetCaption(GetResourceString(dxSBAR_HINTOPT2));
    Label1->SetCaption(GetResourceString(dxSBAR_MENUANIMATIONS));
    placeCombo(Label1, ComboBoxMenuAnimationsEx);
  }
  // Both boxes get the five entries: the hidden panel keeps showing the same value, Fade included.
  FillAnimations(ComboBoxMenuAnimations);
  FillAnimations(ComboBoxMenuAnimationsEx);

  InitDesignPages();
}

// Puts a button in the placeholder's parent, from 5 pixels after the label to the placeholder's
// right edge. A label ending at 68 and a placeholder from 100 to 180 give left 73 and width 107.
// The sum only makes sense while label and placeholder share a parent. The form is the button's
// owner and frees it with itself.
TCheckableButton* TdxBarCustomizationForm::PlaceModifyButton(TControl* APlace, TLabel* ALabel, TdxBarPopupMenu* AMenu) {
  auto* button = new TCheckableButton(this);
  button->SetParent(APlace->Parent());
  button->SetCaption(GetResourceString(dxSBAR_MODIFY));
  const int32_t left = ALabel->Left() + ALabel->Width() + 5;
  const int32_t right = APlace->Left() + APlace->Width();
  button->SetBounds(left, APlace->Top(), std::max(0, right - left), APlace->Height());
  button->AttachPopupMenu(AMenu);
  return button;
}

// The order of the texts is a contract: UpdateOptions turns the manager's animation value into a
// row index and ComboBoxMenuAnimationsClick turns the index back. A new entry must keep the same
// place here as in the enumeration. Clearing first keeps a repeated call from doubling the rows.
void TdxBarCustomizationForm::FillAnimations(TComboBox* ACombo) {
  const TResStringRec* texts[] = {&dxSBAR_MENUANIM1, &dxSBAR_MENUANIM2, &dxSBAR_MENUANIM3, &dxSBAR_MENUANIM4,
                                  &dxSBAR_MENUANIM5};
  ACombo->Items()->Clear();
  int32_t widest = 0;
  TMeasureDC measure(ACombo->Font());
  for (const TResStringRec* id : texts) {
    const std::string text = GetResourceString(*id);
    ACombo->Items()->Add(text);
    widest = std::max(widest, int32_t(measure.TextExtent(text).cx));
  }
  // Room for the longest text plus the box's own parts: a widest text of 70 pixels gives a box of
  // 124.
  ACombo->SetWidth(widest + 54);
}

void TdxBarCustomizationForm::ShowDescription(const std::string& AText) { DescriptionLabel->SetCaption(AText); }

void TdxBarCustomizationForm::SelectionChanged(TObject*, TComponent*) {
  // While the application or this form is being torn down, the lists may no longer be usable, so
  // the notice is dropped. The null test comes first because Application need not exist.
  if ((Application && Application->InState(csDestroying)) || InState(csDestroying)) return;
  SyncListSelection(lbBarsList);
  SyncListSelection(lbItems);
  SyncListSelection(LAllCommands);
  SyncListSelection(lbGroups);
}

void TdxBarCustomizationForm::ActivatePageByIndex(int32_t AIndex) { PageControl->SetActivePageIndex(AIndex); }

void TdxBarCustomizationForm::ShowCommandsPage() { PageControl->SetActivePage(tsItems); }

// The glyph is assigned even when the button is hidden, so it is already right if a later call
// shows the button.
void TdxBarCustomizationForm::UpdateHelpButton() {
  BHelp->Glyph()->Assign(BarManager()->HelpButtonGlyph());
  BHelp->SetVisible(BarManager()->ShowHelpButton());
}

void TdxBarCustomizationForm::UpdateOptions() {
  TdxBarManager* m = BarManager();
  // Setting a check box from code can raise its click event just as the user does. The flag makes
  // the handlers return at once, and the scope guard clears it on an exception too; left set, it
  // would silence the option handlers for good.
  updatingOptions_ = true;
  TScopeExit done([this] { updatingOptions_ = false; });
  const bool standard = m->GetEffectiveStyle() == bmsStandard;
  StandardOptionsPanel->SetVisible(standard);
  EnhancedOptionsPanel->SetVisible(!standard);
  CBMenusShowRecentItemsFirst->SetChecked(m->MenusShowRecentItemsFirst());
  CBShowFullMenusAfterDelay->SetChecked(m->ShowFullMenusAfterDelay());
  // Reads the box loaded on the line before the last, so it has to follow it: full menus after a
  // delay only matter while recent items come first.
  CBShowFullMenusAfterDelay->SetEnabled(CBMenusShowRecentItemsFirst->Checked());
  CBLargeIcons->SetChecked(m->LargeIcons());
  CBLargeIconsEx->SetChecked(m->LargeIcons());
  CBHint1->SetChecked(m->ShowHint());
  CBHint1Ex->SetChecked(m->ShowHint());
  CBHint2->SetChecked(m->ShowShortCutInHint());
  CBHint2Ex->SetChecked(m->ShowShortCutInHint());
  // Depends in the same way on CBHint1Ex being loaded already, since the shortcut is shown as part
  // of the hint.
  CBHint2Ex->SetEnabled(CBHint1Ex->Checked());
  ComboBoxMenuAnimations->SetItemIndex(int32_t(m->MenuAnimations()));
  ComboBoxMenuAnimationsEx->SetItemIndex(int32_t(m->MenuAnimations()));
}

// ---------------------------------------------------------------- handlers

void TdxBarCustomizationForm::BCloseClick(TObject*) { Close(); }

void TdxBarCustomizationForm::BHelpClick(TObject*) { RunHelp(); }

void TdxBarCustomizationForm::lbItemsDrawItem(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState State) {
  // A row that holds no bar item is left unpainted. For the others the item draws its own entry,
  // and this handler adds only what surrounds it: the room below the list's end and the focus
  // frame.
  auto* item = dynamic_cast<TdxBarItem*>(ObjectAtRow(lbItems, Index));
  if (!item) return;
  TCanvas* c = lbItems->Canvas();
  TdxBarCustomizationFormPainterClass painter = PainterClass();
  item->DrawCustomizationEntry(c, Rect, State.Contains(odSelected));
  if (Index == lbItems->Count() - 1) {
    // The room below the last row takes the painter's background.
    TRect below = lbItems->ClientRect();
    below.Top = Rect.Bottom;
    // False when the last row reaches or passes the bottom edge, as in a scrolled list, where
    // nothing is left to fill.
    if (below.Top < below.Bottom) {
      c->Brush()->SetColor(painter->BackgroundColor(false, item));
      c->FillRect(below);
    }
  }
  if (State.Contains(odFocused)) {
    painter->PaintFocusFrame(c, Rect, item);
    // The list draws its own focus rectangle over the row afterwards; drawn
    // here once more, the two inversions cancel and the painter's frame stays.
    win::DrawFocusRect(c->Handle(), &Rect);
  }
}

void TdxBarCustomizationForm::CBMenusShowRecentItemsFirstClick(TObject*) {
  if (updatingOptions_) return;
  // Only the availability of the dependent box changes; its check mark and the manager's setting
  // for it stay, so switching back restores the earlier choice.
  CBShowFullMenusAfterDelay->SetEnabled(CBMenusShowRecentItemsFirst->Checked());
  BarManager()->SetMenusShowRecentItemsFirst(CBMenusShowRecentItemsFirst->Checked());
}

void TdxBarCustomizationForm::CBShowFullMenusAfterDelayClick(TObject*) {
  if (updatingOptions_) return;
  BarManager()->SetShowFullMenusAfterDelay(CBShowFullMenusAfterDelay->Checked());
}

void TdxBarCustomizationForm::BResetUsageDataClick(TObject*) { BarManager()->ResetUsageDataWithConfirmation(); }

void TdxBarCustomizationForm::CBLargeIconsClick(TObject* Sender) {
  if (updatingOptions_) return;
  // The value comes from the sender and not from a fixed box, so one handler can serve the boxes
  // of both panels. A sender that is no check box changes nothing.
  if (auto* box = dynamic_cast<TCheckBox*>(Sender)) BarManager()->SetLargeIcons(box->Checked());
}

void TdxBarCustomizationForm::CBHint1Click(TObject* Sender) {
  if (updatingOptions_) return;
  if (auto* box = dynamic_cast<TCheckBox*>(Sender)) BarManager()->SetShowHint(box->Checked());
}

void TdxBarCustomizationForm::CBHint1ExClick(TObject* Sender) {
  if (updatingOptions_) return;
  // Only the enabling of the shortcut box is special to the enhanced panel. Storing the setting is
  // left to CBHint1Click, which needs the original sender to read the new state.
  CBHint2Ex->SetEnabled(CBHint1Ex->Checked());
  CBHint1Click(Sender);
}

void TdxBarCustomizationForm::CBHint2Click(TObject* Sender) {
  if (updatingOptions_) return;
  if (auto* box = dynamic_cast<TCheckBox*>(Sender)) BarManager()->SetShowShortCutInHint(box->Checked());
}

void TdxBarCustomizationForm::ComboBoxMenuAnimationsClick(TObject* Sender) {
  if (updatingOptions_) return;
  auto* combo = dynamic_cast<TComboBox*>(Sender);
  // The index is -1 when no row is selected. The range test keeps that, and anything past maFade,
  // from being cast to an animation value and stored in the manager.
  if (combo && combo->ItemIndex() >= 0 && combo->ItemIndex() <= int32_t(maFade))
    BarManager()->SetMenuAnimations(TdxBarMenuAnimations(combo->ItemIndex()));
}

/*
 * Opens a caption-only form above the menu of a set of item links and keeps the two together.
 * ShowSubMenuEditor switches the manager to customizing, takes or makes the form through
 * OpenEditor(), hands it the links and shows it; activation then creates the menu window, and
 * Dispatch moves it along with the form. links_ and watched_ change together, because the owner's
 * removal is the signal that the links can no longer be used. CloseEditor and FormDestroy both set
 * closing_ and empty the shared slot only while it still names this form.
 */
#include "ui/bars/customization/dxBarPopupMenuEd.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"

namespace {

TdxBarSubMenuEditor*& OpenEditor() {
  static TdxBarSubMenuEditor* editor = nullptr;
  return editor;
}

inline constexpr const char kSubMenuEditorDescription[] = R"(object dxBarSubMenuEditor: TdxBarSubMenuEditor
  Tag = 100
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'BarSuite SubMenu Editor'
  ClientHeight = 4
  ClientWidth = 196
  OnActivate = FormActivate
  OnClose = FormClose
end
)";

// Mouse messages waiting for other windows are handled before the editor
// shows, so a click that asked for it does not land on its menu.
void DispatchPendingMouseMessages() {
  win::MSG msg;
  while (win::PeekMessage(&msg, nullptr, win::WM_MOUSEFIRST, win::WM_MOUSEWHEEL, win::PM_REMOVE)) {
    // PeekMessage delivers WM_QUIT whatever the filter range, and PM_REMOVE has taken it off the
    // queue. It is posted again with its exit code, or the application's main loop would never see
    // it.
    if (msg.message == win::WM_QUIT) {
      win::PostQuitMessage(int(msg.wParam));
      break;
    }
    win::DispatchMessage(&msg);
  }
}

}  // namespace

TdxBarSubMenuEditor* SubMenuEditor() { return OpenEditor(); }

TdxBarSubMenuEditor::TdxBarSubMenuEditor(TComponent* AOwner) : TForm(AOwner) { RegisterClasses(); }

TdxBarSubMenuEditor::~TdxBarSubMenuEditor() {
  // Run here, not as OnDestroy: the form's own destruction calls that when this part is gone.
  FormDestroy(this);
  if (watched_) watched_->RemoveFreeNotification(this);
  watched_ = nullptr;
}

void TdxBarSubMenuEditor::RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    using F = TdxBarSubMenuEditor;
    Published<F>()
        .Method("FormActivate", &F::FormActivate)
        .Method("FormClose", &F::FormClose)
        .Method("FormDestroy", &F::FormDestroy);
    RegisterClass(F::StaticClass());
    RegisterFormResource("TdxBarSubMenuEditor", kSubMenuEditorDescription);
  });
}

void TdxBarSubMenuEditor::SetEditedLinks(TdxBarItemLinks* ALinks) {
  if (ALinks == links_) return;
  // The menu of the links edited so far closes: only one menu is held open.
  if (links_ && links_->BarControl) links_->FreeBarControl();
  if (watched_) watched_->RemoveFreeNotification(this);
  watched_ = nullptr;
  links_ = ALinks;
  // links_ is already null when CloseEditor runs, so FormDestroy finds no menu to free a second
  // time. That call may delete the editor, hence the immediate return.
  if (!links_) {
    CloseEditor();
    return;
  }
  watched_ = links_->OwnerComponent();
  if (watched_) watched_->FreeNotification(this);
}

void TdxBarSubMenuEditor::CloseEditor() {
  if (closing_ || InState(csDestroying)) return;
  closing_ = true;
  // From now on a new request makes a new editor.
  if (OpenEditor() == this) OpenEditor() = nullptr;
  // Release puts the destruction off until running message handlers have returned, which needs a
  // window to post to; without one the form is deleted on the spot. No member may be touched after
  // this.
  if (HandleAllocated())
    Release();
  else
    delete this;
}

void TdxBarSubMenuEditor::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == watched_) {
    // The links go with their owner: they are forgotten before anything could touch them.
    watched_ = nullptr;
    links_ = nullptr;
    CloseEditor();
  }
}

void TdxBarSubMenuEditor::FormActivate(TObject*) {
  if (!links_) return;
  TdxBarManager* manager = links_->BarManager();
  // The drag's first move reaches the editor before the drag has a state:
  // the dragged item alone tells that a drag runs.
  if (manager && (manager->IsDragging() || manager->GetDraggedItem())) {
    // While a drag runs, the menu opens only for an item these links could take. With no item
    // known, or one that CanContainItem refuses, it stays closed.
    TdxBarItem* dragged = manager->GetDraggedItem();
    std::string refusal;
    if (!dragged || !links_->CanContainItem(dragged, refusal)) return;
  }
  if (!links_->BarControl) {
    TCustomdxBarControl* window = links_->CreateBarControl();
    auto* menu = dynamic_cast<TdxBarSubMenuControl*>(window);
    if (!window) return;
    // The menu's top left corner is the form's bottom left: a form at 100, 50 that is 30 high puts
    // the menu at 100, 80.
    window->SetLeft(Left());
    window->SetTop(Top() + Height());
    if (menu) {
      menu->OwnerHeight = Height();
      menu->ShowAnimated();
    } else {
      window->Show();
    }
  }
  // links_ is tested again because showing a window runs handlers that can change it. The caption
  // then takes the menu's width.
  if (links_ && links_->BarControl) SetWidth(links_->BarControl->Width());
}

void TdxBarSubMenuEditor::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TdxBarSubMenuEditor::FormDestroy(TObject*) {
  // Set first, so that a CloseEditor call caused by freeing the menu returns at once instead of
  // releasing a form already on its way out.
  closing_ = true;
  if (links_ && links_->BarControl) links_->FreeBarControl();
  if (OpenEditor() == this) OpenEditor() = nullptr;
}

void TdxBarSubMenuEditor::PlaceLinksWindow() {
  if (!links_ || !links_->BarControl || !links_->BarControl->HandleAllocated()) return;
  win::SetWindowPos(links_->BarControl->Handle(), nullptr, Left(), Top() + Height(), 0, 0,
                    win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE | win::SWP_NOZORDER | win::SWP_NOSIZE);
}

void TdxBarSubMenuEditor::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_MOVE:
      TForm::Dispatch(m);
      PlaceLinksWindow();
      return;
    case win::WM_GETMINMAXINFO: {
      TForm::Dispatch(m);
      auto* info = reinterpret_cast<win::MINMAXINFO*>(m.LParam);
      if (!info) return;
      // Minimum and maximum are made equal, so the form cannot be resized: 30 high over a menu 180
      // wide, it is held at 180 by 30. linksWidth_ keeps the last known width for requests that
      // come while no menu exists.
      info->ptMaxSize.Y = info->ptMinTrackSize.Y = info->ptMaxTrackSize.Y = Height();
      if (links_ && links_->BarControl) linksWidth_ = links_->BarControl->Width();
      info->ptMaxSize.X = info->ptMinTrackSize.X = info->ptMaxTrackSize.X = linksWidth_;
      return;
    }
    case win::WM_NCLBUTTONDOWN: {
      const bool onClose = m.WParam == win::HTCLOSE;
      TForm::Dispatch(m);
      if (!onClose) {
        if (HandleAllocated()) win::SetActiveWindow(Handle());
      } else if (links_ && links_->BarControl) {
        links_->FreeBarControl();
      }
      return;
    }
    default:
      break;
  }
  TForm::Dispatch(m);
}

void TdxBarSubMenuEditor::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  Params.Style = win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CAPTION | win::WS_SYSMENU;
  Params.ExStyle = win::WS_EX_DLGMODALFRAME | win::WS_EX_WINDOWEDGE;
  Params.WindowClassStyle = win::CS_OWNDC | win::CS_SAVEBITS;
  TdxBarCustomCustomizationForm* dialog = ActiveCustomizationForm();
  // The dialog's owner becomes this form's owner too, rather than the dialog itself. With no
  // dialog window, the parent chosen by the inherited call stays.
  if (dialog && dialog->HandleAllocated()) Params.WndParent = win::GetWindow(dialog->Handle(), win::GW_OWNER);
}

void TdxBarSubMenuEditor::DoShow() {
  TForm::DoShow();
  win::POINT corner{Left(), Top()};
  win::MONITORINFO info;
  if (win::HMONITOR monitor = win::MonitorFromPoint(corner, win::MONITOR_DEFAULTTONEAREST);
      monitor && win::GetMonitorInfo(monitor, &info)) {
    // The left and top edges are pulled into the work area: if that starts at 40, a form at 10
    // moves to 40 while one at 60 stays.
    SetLeft(std::max<int32_t>(Left(), info.rcWork.Left));
    SetTop(std::max<int32_t>(Top(), info.rcWork.Top));
  }
}

void ShowSubMenuEditor(TdxBarItemLinks* ALinks) {
  if (!ALinks) return;
  TdxBarManager* manager = ALinks->BarManager();
  if (manager) {
    manager->SetCustomizing(true);
    if (manager->IsCustomizingOrDesigning())
      if (TdxBarCustomCustomizationForm* dialog = ActiveCustomizationForm()) dialog->ShowCommandsPage();
  }
  TdxBarSubMenuEditor*& editor = OpenEditor();
  if (!editor) {
    editor = MakeForm<TdxBarSubMenuEditor>(nullptr);
    editor->SetCaption(GetResourceString(dxSBAR_SUBMENUEDITORCAPTION));
  }
  editor->SetClientHeight(0);
  editor->SetEditedLinks(ALinks);
  DispatchPendingMouseMessages();
  // The mouse messages may have closed it.
  if (TdxBarSubMenuEditor* shown = OpenEditor(); shown && shown->EditedLinks() == ALinks) {
    shown->Show();
    // An editor that was already active sees no new activation: its menu is opened here.
    if (!ALinks->BarControl) shown->FormActivate(shown);
  }
}

// The main window's creation, teardown and view modes.
#include "app/Main.h"

#include "app/DUtil.h"
#include "app/EarlyOpen.h"
#include "app/YKDirectories.h"
#include "app/uConfig.h"
#include "i18n/siComp.h"
#include "imaging/view/ieinputparams.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/statusbar/dxStatusBar.h"

TViewerMain* ViewerMain = nullptr;

TViewerMain::TViewerMain(TComponent* AOwner) : TForm(AOwner) { RegisterClasses(); }

TViewerMain::~TViewerMain() {
  // OnDestroy reaches FormDestroy while this class is still whole, also when
  // the form is deleted after a failed creation.
  BeforeDestruction();
  if (ViewerMain == this) ViewerMain = nullptr;
}

// ---------------------------------------------------------------- creation and teardown

void TViewerMain::FormCreate(TObject* /*Sender*/) {
  // 1. The interface language.
  if (IsGermanUILanguage()) siLangDispatcher1->SetActiveLanguage(2);
  // 2. The view covers the client area: the form paints no background behind it.
  clearBackground_ = true;
  // 3. The taskbar list. Without it full screen works unmarked, so every
  // failure is swallowed, keeping whatever was obtained.
  try {
    if (win::SUCCEEDED(win::CoCreateInstance(win::CLSID_TaskbarList, nullptr, win::CLSCTX_INPROC_SERVER,
                                             win::IID_ITaskbarList2, taskbarList_.put_void())) &&
        taskbarList_)
      taskbarList_->HrInit();
  } catch (const std::exception&) {
  }
  // 4. Turning the wheel away from the user zooms in.
  VovidErView1->MouseWheelParams().SetWheelInvertDirection(true);
  // 5. and 6. The saved view mode and zoom filter.
  TConfig* config = GetConfig();
  SetViewMode(config->ViewMode());
  btnAntialias->SetDown(config->AntiAlias());
  btnAntialiasClick(btnAntialias);
  // 7.
  folderList_ = std::make_unique<TDirectoryScan>();
  // 8. A pair that has been decoding since the program started opens once
  // the window is shown and its bars are painted, so that they paint while
  // it decodes; the window reaches the screen only with the picture in it.
  if (EarlyOpenState() == TEarlyOpenState::Running) {
    VovidErView1->LockPaint();
    openOnShow_ = true;
  } else {
    OpenCommandLineArgument();
  }
  // 9. The first image was loaded with the saved setting already.
  btnFastMode->SetDown(config->FastMode());
}

void TViewerMain::FormShow(TObject* /*Sender*/) {
  shown_ = true;
  // Handled before the first paint: the message handler paints the bars itself.
  if (openOnShow_) win::PostMessage(Handle(), kOpenOnShow, 0, 0);
}

void TViewerMain::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // The settings go to disk while the window is still there, so that a
  // save that fails is said over it before it goes; it goes all the same.
  if (Action == caNone || Application->MainForm() != this) return;
  const std::string told = UConfigFinalizeTold();
  if (!told.empty()) ReportError(told);
}

void TViewerMain::WndProc(TMessage& message) {
  if (message.Msg == kOpenOnShow) {
    OpenArgumentAfterShow();
    return;
  }
  TForm::WndProc(message);
}

void TViewerMain::OpenArgumentAfterShow() {
  if (!openOnShow_) return;
  openOnShow_ = false;
  // Nothing reaches the screen before the message loop is next idle. The
  // form's frame and the docked bars show nothing of the load: they paint
  // now, while the pictures decode (the caption the load sets redraws the
  // frame alone). The status bar and the view wait for the load and paint
  // once, and the window is shown with the picture in it.
  win::RedrawWindow(Handle(), nullptr, nullptr, win::RDW_UPDATENOW | win::RDW_NOCHILDREN);
  for (int32_t i = 0; i < ControlCount(); ++i) {
    auto* control = dynamic_cast<TWinControl*>(Controls(i));
    if (control && control != VovidErView1 && control != dxStatusBar1 && control->HandleAllocated())
      win::RedrawWindow(control->Handle(), nullptr, nullptr, win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
  }
  const TScopeExit unlock([this] { VovidErView1->UnlockPaint(); });
  OpenCommandLineArgument();
}

void TViewerMain::FormDestroy(TObject* /*Sender*/) { folderList_.reset(); }

void TViewerMain::EraseBackground(win::HDC dc) {
  if (!clearBackground_) TForm::EraseBackground(dc);
}

// ---------------------------------------------------------------- view modes

namespace {

// The mode buttons' values; Interlaced stands for 41 and 42 alike.
constexpr int32_t kModeLeftImage = 2;
constexpr int32_t kModeInterlacedEven = 41, kModeInterlacedOdd = 42;

}  // namespace

int32_t TViewerMain::GetViewMode() {
  if (btn2D->Down()) return 0;
  if (btn3DGray->Down()) return 38;
  if (btn3DColor->Down()) return 39;
  if (btn3DDubois->Down()) return 40;
  if (btn3DInterlace->Down()) return GetInterlacedMode();
  if (btnLeftImage->Down()) return kModeLeftImage;
  if (btn3DRedGreen->Down()) return 43;
  return 0;
}

int32_t TViewerMain::GetInterlacedMode() {
  // The negated screen row of the view's client origin.
  const TPoint p = VovidErView1->ScreenToClient(TPoint(0, 0));
  return p.Y % 2 != 0 ? kModeInterlacedOdd : kModeInterlacedEven;
}

void TViewerMain::ApplyViewMode() {
  const int32_t mode = GetViewMode();
  GetConfig()->SetViewMode(mode);
  if (VovidErView1->GetLayerCount() < 2) return;
  TIELayer* right = VovidErView1->GetLayer(1);
  right->Visible = mode != kModeLeftImage;
  right->Operation = uint8_t(mode);
  VovidErView1->SetCurrentLayer(mode == kModeLeftImage ? 0 : 1);
  VovidErView1->Update();
}

void TViewerMain::SetViewMode(int32_t value) {
  TdxBarButton* button = nullptr;
  switch (value) {
    case 0: button = btn2D; break;
    case kModeLeftImage: button = btnLeftImage; break;
    case 38: button = btn3DGray; break;
    case 39: button = btn3DColor; break;
    case 40: button = btn3DDubois; break;
    case kModeInterlacedEven:
    case kModeInterlacedOdd: button = btn3DInterlace; break;
    case 43: button = btn3DRedGreen; break;
    default: break;
  }
  if (button) button->SetDown(true);
  ApplyViewMode();
}

void TViewerMain::btnUpdate3DModeClick(TObject* /*Sender*/) { ApplyViewMode(); }

void TViewerMain::CheckInterlaceParity() {
  const int32_t mode = GetViewMode();
  if (mode != kModeInterlacedEven && mode != kModeInterlacedOdd) return;
  if (VovidErView1->GetLayerCount() < 2) return;
  if (VovidErView1->GetLayer(1)->Operation != GetInterlacedMode()) ApplyViewMode();
}

void TViewerMain::WMWindowPosChanged(TMessage& message) {
  TForm::WMWindowPosChanged(message);
  // The components are gone while the form is being destroyed.
  if (shown_ && VovidErView1 && !ComponentState().Contains(csDestroying)) CheckInterlaceParity();
}

void TViewerMain::btnAntialiasClick(TObject* /*Sender*/) {
  const bool down = btnAntialias->Down();
  GetConfig()->SetAntiAlias(down);
  VovidErView1->SetZoomFilter(down ? rfFastLinear : rfNone);
}

void TViewerMain::btnFastModeClick(TObject* /*Sender*/) {
  GetConfig()->SetFastMode(btnFastMode->Down());
  ShowCurrentImage();
}

// The main window's zoom, fit and full screen. The picture fits the window
// until the user zooms; a user's zoom stays across resizes but never goes
// below the fit zoom, so that the whole picture always fits at least.
#include <algorithm>
#include <iterator>

#include "app/Main.h"
#include "app/YKMsgBoxes.h"
#include "app/uConfig.h"
#include "i18n/siComp.h"
#include "imaging/view/voviderview.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace {

// The steps below 100 %; above it the zoom moves 100 points at a time.
constexpr double kZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};

// The next zoom of a step in or out from z, before the fit floor.
double SteppedZoom(double z, bool in) {
  if (in) {
    if (z >= 100) return z + 100;
    for (double s : kZoomSteps)
      if (s > z) return s;
    return 100;
  }
  if (z >= 200) return z - 100;
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < z) return *it;
  return kZoomSteps[0];
}

// The rectangle moved (and, when larger, shrunk) to lie inside area.
TRect ClampInto(TRect r, const TRect& area) {
  const int32_t w = std::min(r.Width(), area.Width()), h = std::min(r.Height(), area.Height());
  const int32_t left = std::clamp(r.Left, area.Left, area.Right - w);
  const int32_t top = std::clamp(r.Top, area.Top, area.Bottom - h);
  return {left, top, left + w, top + h};
}

// Runs steps under the view's paint lock, released on every way out; the
// view repaints once, at the end.
template <class F>
void UnderPaintLock(TVovidErView* view, F steps) {
  view->LockPaint();
  try {
    steps();
  } catch (...) {
    view->UnlockPaintNoRefresh();
    throw;
  }
  view->UnlockPaint();
}

// The window's children are laid out once, for the window's final size,
// instead of once for each bar that hides or shows and each size the window
// passes through on the way.
template <class F>
void AlignOnce(TWinControl* window, F steps) {
  window->DisableAlign();
  try {
    steps();
  } catch (...) {
    window->EnableAlign();
    throw;
  }
  window->EnableAlign();
}

std::vector<TRect> MonitorLayout() {
  std::vector<TRect> layout;
  if (!Screen) return layout;
  for (int32_t i = 0; i < Screen->MonitorCount(); ++i) layout.push_back(Screen->Monitors(i)->BoundsRect());
  return layout;
}

}  // namespace

// The view's own bitmap before the first picture, or a 1 x 1 stand-in, is
// no picture.
bool TViewerMain::ShowsPicture() { return !currentFileName_.empty() && !VovidErView1->IsEmpty(); }

void TViewerMain::btnFitClick(TObject* /*Sender*/) {
  if (ShowsPicture()) VovidErView1->FitToClient();
  userZoom_ = false;
}

void TViewerMain::btnOriginalSizeClick(TObject* /*Sender*/) {
  if (ShowsPicture()) VovidErView1->SetZoom(100);
}

// The view asks before a zoom by the mouse; without a picture it keeps its zoom.
void TViewerMain::VovidErView1ZoomIn(TObject* /*Sender*/, double& NewZoom) {
  if (!ShowsPicture()) {
    NewZoom = VovidErView1->ZoomPercentX();
    return;
  }
  userZoom_ = true;
}

void TViewerMain::VovidErView1ZoomOut(TObject* /*Sender*/, double& NewZoom) {
  if (!ShowsPicture()) {
    NewZoom = VovidErView1->ZoomPercentX();
    return;
  }
  userZoom_ = true;
  const double fit = VovidErView1->GetFitZoomOfControl();
  if (fit > NewZoom) {
    NewZoom = fit;
    userZoom_ = false;
  }
}

void TViewerMain::FormResize(TObject* /*Sender*/) {
  // Resizes come while the description is read, before the view exists.
  if (!VovidErView1 || !ShowsPicture()) return;
  if (userZoom_)
    EnsureFitZoom();
  else
    VovidErView1->FitToClient();
}

void TViewerMain::EnsureFitZoom() {
  if (!ShowsPicture()) return;
  const double fit = VovidErView1->GetFitZoomOfControl();
  if (fit > VovidErView1->ZoomPercentX()) {
    VovidErView1->SetZoom(fit);
    userZoom_ = false;
  }
}

void TViewerMain::ZoomStep(bool in) {
  TVovidErView* view = VovidErView1;
  if (!ShowsPicture()) return;
  double zoom = SteppedZoom(view->ZoomPercentX(), in);
  if (!in) {
    userZoom_ = true;
    // Below the lowest step, 2 would be a step in: the step out lands on
    // the fit zoom instead, as a step past the fit zoom does.
    const double fit = view->GetFitZoomOfControl();
    if (fit > zoom || zoom > view->ZoomPercentX()) {
      zoom = fit;
      userZoom_ = false;
    }
  }
  if (zoom != view->ZoomPercentX() || zoom != view->ZoomPercentY())
    view->ZoomAroundPoint(view->ClientWidth() / 2, view->ClientHeight() / 2, true, zoom);
  if (in) userZoom_ = true;
}

void TViewerMain::btnFullScreenClick(TObject* /*Sender*/) { SetFullScreen(btnFullScreen->Down()); }

void TViewerMain::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  fullScreen_ = on;
  if (btnFullScreen->Down() != on) btnFullScreen->SetDown(on);
  TVovidErView* view = VovidErView1;
  if (on) {
    TConfig* config = GetConfig();
    TDontShowAgainRec rec;
    InitDontShowAgainRecord(rec, config->ShowFullScreenInfo(), mrOk);
    ShowMessageWithCheckBox(siLang1->GetText("IDS_FullScreenInfo"), mtInformation, {mbOK}, -1, rec);
    config->SetShowFullScreenInfo(GetDontShowAgain(rec));
    UnderPaintLock(view, [&] {
      // A platform without the taskbar's interface answers "not implemented": nothing to do about it.
      if (taskbarList_) (void)taskbarList_->MarkFullscreenWindow(Handle(), true);
      savedBounds_ = BoundsRect();
      savedWindowState_ = WindowState();
      savedMonitors_ = MonitorLayout();
      // The monitor that holds the window now, before maximizing moves it.
      TMonitor* monitor = Monitor();
      const TRect area = monitor ? monitor->BoundsRect() : TRect{0, 0, Screen->Width(), Screen->Height()};
      AlignOnce(this, [&] {
        dxBarManager1Bar1->SetVisible(false);
        dxBarManager1Bar2->SetVisible(false);
        dxStatusBar1->SetVisible(false);
        SetBorderStyle(bsNone);
        SetWindowState(wsMaximized);
        SetBoundsRect(area);
      });
      if (!userZoom_ && ShowsPicture()) view->FitToClient();
      view->SetCursor(crNone);
      EnsureFitZoom();
    });
    return;
  }
  UnderPaintLock(view, [&] {
    view->SetCursor(crIEDefault);
    AlignOnce(this, [&] {
      SetBorderStyle(bsSizeable);
      SetWindowState(savedWindowState_);
      TRect bounds = savedBounds_;
      // Monitors that came or went since: the old place may be off every
      // screen now, so the window comes back onto the nearest monitor.
      if (MonitorLayout() != savedMonitors_)
        if (TMonitor* m = Screen->MonitorFromRect(bounds)) bounds = ClampInto(bounds, m->WorkareaRect());
      SetBoundsRect(bounds);
      if (taskbarList_) (void)taskbarList_->MarkFullscreenWindow(Handle(), false);
      dxBarManager1Bar1->SetVisible(true);
      dxBarManager1Bar2->SetVisible(true);
      dxStatusBar1->SetVisible(true);
    });
    if (!userZoom_ && ShowsPicture()) view->FitToClient();
  });
}

#include "imaging/view/ietransition.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "imaging/view/ieXtraTransitions.h"
#include "imaging/view/voviderview.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/timers.h"
#include "platform/win/winuser.h"

namespace {

uint32_t DefaultClock() { return win::GetTickCount(); }
TIETransitionClock clockSource = &DefaultClock;

std::unique_ptr<TBitmap> WorkBitmap() {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(1, 1);
  return b;
}

bool IsBuiltIn(int32_t effect) {
  return (effect >= 1 && effect <= 30) || (effect >= 186 && effect <= 189) || (effect >= 215 && effect <= 222) ||
         effect == TIETransitionEffects::kPanZoom;
}

// The next Step from t = elapsed / duration on the timing curve, truncated
// toward zero; at most 1024. Steps that would be negative or not finite (the
// logarithmic curve's first 0.66 % and its log of 0) become 0, and an unknown
// timing keeps the current Step.
int32_t CurveStep(uint8_t timing, long double t, int32_t current) {
  long double v;
  switch (timing) {
    case 0: v = t * 1024; break;
    case 1: v = std::exp(t * 5 - 2.718L) / 10 * 1024; break;
    case 2: v = (std::log(t * 10) + 2.718L) / 5 * 1024; break;
    default: return std::min(current, 1024);
  }
  if (std::isnan(v) || v < 0) return 0;
  return v >= 1024 ? 1024 : int32_t(std::trunc(v));
}

void CopyWhole(TBitmap& dest, TBitmap& source, int32_t w, int32_t h) {
  win::BitBlt(dest.Canvas()->Handle(), 0, 0, w, h, source.Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

}  // namespace

void SetTransitionClock(TIETransitionClock clock) { clockSource = clock ? clock : &DefaultClock; }

TIETransitionProc TransitionTableProc(int32_t number) {
  const TEffect* row = EffectRow(number);
  return row ? row->Proc : nullptr;
}

TIETransitionEffects::TIETransitionEffects(TVovidErView* view) : view_(view) {
  start_ = WorkBitmap();
  end_ = WorkBitmap();
  current_ = WorkBitmap();
  timer_ = new TTimer(view);
  timer_->SetEnabled(false);
  timer_->SetInterval(1);
  timer_->OnTimer = [this](TObject*) { TimerTick(); };
}

TIETransitionEffects::~TIETransitionEffects() { delete timer_; }

bool TIETransitionEffects::Start(TBitmap& startPicture, TBitmap& endPicture, const TIETransitionRun& run) {
  if (run.Effect < 1 || run.Effect > kPanZoom || startPicture.Width() <= 0 || startPicture.Height() <= 0) return false;
  Stop();
  width_ = startPicture.Width();
  height_ = startPicture.Height();
  for (TBitmap* b : {start_.get(), end_.get(), current_.get()}) {
    b->SetPixelFormat(pf24bit);
    b->SetSize(width_, height_);
  }
  CopyWhole(*start_, startPicture, width_, height_);
  TCanvas* endCanvas = end_->Canvas();
  endCanvas->Brush()->SetColor(view_->Background());
  endCanvas->FillRect(TRect(0, 0, width_, height_));
  CopyWhole(*end_, endPicture, width_, height_);
  CopyWhole(*current_, *start_, width_, height_);
  BuildRows();
  effect_ = run.Effect;
  duration_ = run.Duration;
  timing_ = run.Timing;
  updateOnStop_ = run.UpdateOnStop;
  step_ = 0;
  randomCount_ = 0;
  panZoomSource_ = run.PanZoomSource;
  panZoomFrom_ = run.PanZoomFrom;
  panZoomTo_ = run.PanZoomTo;
  view_->LockPaint();
  startTick_ = clockSource();
  running_ = true;
  timer_->SetEnabled(true);
  return true;
}

void TIETransitionEffects::BuildRows() {
  for (auto [rows, bitmap] : {std::pair{&startRows_, start_.get()}, std::pair{&endRows_, end_.get()},
                              std::pair{&frameRows_, current_.get()}}) {
    rows->resize(size_t(height_));
    for (int32_t i = 0; i < height_; ++i) (*rows)[size_t(i)] = static_cast<uint8_t*>(bitmap->ScanLine(i));
  }
}

bool TIETransitionEffects::RowsValid() {
  for (TBitmap* b : {start_.get(), end_.get(), current_.get()})
    if (b->Width() != width_ || b->Height() != height_ || b->PixelFormat() != pf24bit) return false;
  // Same size, but a handler may still have replaced the pixels' memory.
  if (start_->ScanLine(0) != startRows_[0] || end_->ScanLine(0) != endRows_[0] ||
      current_->ScanLine(0) != frameRows_[0])
    BuildRows();
  return true;
}

void TIETransitionEffects::Stop() {
  if (!running_ || effect_ == 0) return;
  timer_->SetEnabled(false);
  running_ = false;
  current_->SetSize(1, 1);
  start_->SetSize(1, 1);
  end_->SetSize(1, 1);
  view_->UnlockPaintNoRefresh();
  if (updateOnStop_) view_->Update();
  if (OnTransitionStop) OnTransitionStop(view_);
}

void TIETransitionEffects::TimerTick() {
  // Every handler may end the run (a view resized or emptied stops it), so
  // the run is checked again after each of them.
  if (!running_) return;
  if (OnTransitionStep) OnTransitionStep(view_, step_);
  if (!running_) return;
  TCanvas* canvas = view_->GetCanvas();
  PaintStep(*canvas);
  if (!running_) return;
  if (onTransitionPaint_) onTransitionPaint_(view_, current_.get(), this, step_);
  if (!running_) return;
  const uint32_t elapsed = clockSource() - startTick_;
  // A duration of 0 or less has passed at once.
  if (duration_ <= 0 || elapsed >= uint32_t(duration_)) {
    if (updateOnStop_ && effect_ != kPanZoom) {
      win::BitBlt(canvas->Handle(), 0, 0, width_, height_, end_->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      if (onTransitionPaint_) onTransitionPaint_(view_, end_.get(), this, 1024);
    }
    Stop();
  }
  const long double t = duration_ <= 0 ? 1.0L : (long double)elapsed / duration_;
  step_ = CurveStep(timing_, t, step_);
}

void TIETransitionEffects::PaintStep(TCanvas& canvas) {
  if (!running_) return;
  // A handler that resized a work bitmap leaves rows that no longer exist:
  // the run ends rather than draw through them.
  if (!RowsValid()) {
    Stop();
    return;
  }
  // Only the engine's curves set Step in a run, but SetStep can be given
  // anything: the effects see 0 to 1024.
  const int32_t s = std::clamp(step_, 0, 1024);
  if (IsBuiltIn(effect_)) RunBuiltInEffect(effect_, s);
  else RunTableEffect(effect_, s);
  win::BitBlt(canvas.Handle(), 0, 0, width_, height_, current_->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

int32_t TIETransitionEffects::TablePercent(int32_t step) {
  return int32_t(std::nearbyint((long double)step / 1024 * 100));
}

void TIETransitionEffects::RunTableEffect(int32_t number, int32_t step) {
  if (step == 0) {
    CopyWhole(*current_, *start_, width_, height_);
    return;
  }
  TIETransitionProc proc = TransitionTableProc(number);
  if (!proc) return;
  win::SetStretchBltMode(current_->Canvas()->Handle(), win::HALFTONE);
  proc(*current_->Canvas(), *start_, *end_, TRect(0, 0, current_->Width(), current_->Height()), step,
       TablePercent(step));
}

// A script for the drag loops: its steps run inside whatever loop is pumping.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/display/headless.h"
#include "platform/win/winuser.h"

namespace dragtest {

// Steps run inside whatever loop is pumping: a thread timer runs the next
// step on each tick once the one before is done. A step that answers false
// waits and is asked again on the next tick, for 10 s at most.
class TDragScript {
public:
  using TStep = std::function<bool()>;
  explicit TDragScript(std::vector<TStep> ASteps) : steps_(std::move(ASteps)) {}
  ~TDragScript() { Stop(); }
  TDragScript(const TDragScript&) = delete;
  TDragScript& operator=(const TDragScript&) = delete;
  void Start() {
    current_ = this;
    stepStart_ = win::GetTickCount();
    timer_ = win::SetTimer(nullptr, 0, 1, &Tick);
  }
  bool Done() const { return next_ >= steps_.size(); }
  bool TimedOut() const { return timedOut_; }

private:
  void Stop() {
    if (timer_) win::KillTimer(nullptr, timer_);
    timer_ = 0;
    if (current_ == this) current_ = nullptr;
  }
  static void Tick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    TDragScript* s = current_;
    if (!s || s->Done()) return;
    if (s->steps_[s->next_]()) {
      ++s->next_;
      s->stepStart_ = win::GetTickCount();
    } else if (win::GetTickCount() - s->stepStart_ > 10000) {
      s->timedOut_ = true;
      ++s->next_;
    }
    if (s->Done()) s->Stop();
  }
  static inline TDragScript* current_ = nullptr;
  std::vector<TStep> steps_;
  size_t next_ = 0;
  win::DWORD stepStart_ = 0;
  win::UINT_PTR timer_ = 0;
  bool timedOut_ = false;
};

// The steps of the scripts: the mouse to a screen point, the left button up
// where the mouse is, a key down or up, and a check that always goes on.
inline TDragScript::TStep MoveStep(display::HeadlessBackend* ABackend, TPoint APoint) {
  return [ABackend, APoint] {
    ABackend->MouseMove(APoint.X, APoint.Y);
    return true;
  };
}
inline TDragScript::TStep ReleaseStep(display::HeadlessBackend* ABackend) {
  return [ABackend] {
    win::POINT p{};
    win::GetCursorPos(&p);
    ABackend->MouseUp(0, p.X, p.Y);
    return true;
  };
}
inline TDragScript::TStep KeyStep(display::HeadlessBackend* ABackend, win::UINT AVk, bool ADown) {
  return [ABackend, AVk, ADown] {
    if (ADown)
      ABackend->KeyDown(AVk);
    else
      ABackend->KeyUp(AVk);
    return true;
  };
}
inline TDragScript::TStep CheckStep(std::function<void()> ACheck) {
  return [ACheck = std::move(ACheck)] {
    ACheck();
    return true;
  };
}

}  // namespace dragtest

#include "ui/bars/windows/dxBarAnimation.h"

#include <algorithm>
#include <atomic>
#include <random>

#include "platform/rtl/scopeexit.h"
#include "platform/win/winuser.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"

namespace {

constexpr int32_t kUnfoldStep = 8;
constexpr int32_t kSlideStep = 17;

int32_t DefaultRandom(int32_t ARange) {
  static std::minstd_rand generator{std::random_device{}()};
  return ARange <= 0 ? 0 : int32_t(generator() % uint32_t(ARange));
}

uint32_t DefaultClock() { return win::GetTickCount(); }

TdxBarAnimationRandom randomSource = &DefaultRandom;
std::atomic<TdxBarAnimationClock> clockSource{&DefaultClock};

uint32_t AnimationTick() { return clockSource.load()(); }

// Where the client area's top-left lies in the image for a client of that size.
TPoint ImageOrigin(const TdxBarAnimationInfo& AInfo, int32_t AClientWidth, int32_t AClientHeight) {
  if (AInfo.TopDirection) return {0, 0};
  const int32_t top = AInfo.FinalClientHeight - AClientHeight;
  return AInfo.LeftDirection ? TPoint{AInfo.FinalClientWidth - AClientWidth, top} : TPoint{0, top};
}

}  // namespace

// ---------------------------------------------------------------- the record

TdxBarAnimationInfo MakeAnimationInfo(TdxBarSubMenuControl* AMenu, TdxBarMenuAnimations AKind, bool AFlippedLeft,
                                      bool AFlippedUp) {
  TdxBarAnimationInfo info;
  info.Menu = AMenu;
  info.Kind = AKind;
  // A menu that preferred to open rightward and was flipped grows leftward;
  // one that preferred leftward grows leftward unless it was flipped.
  info.LeftDirection = AMenu->RightwardPreferred ? AFlippedLeft : !AFlippedLeft;
  info.TopDirection = AMenu->DownwardPreferred ? AFlippedUp : !AFlippedUp;
  const int32_t cw = AMenu->ClientWidth(), ch = AMenu->ClientHeight();
  info.FinalLeft = AMenu->Left();
  info.FinalTop = AMenu->Top();
  info.FinalClientWidth = cw;
  info.FinalClientHeight = ch;
  info.BorderWidth = AMenu->Width() - cw;
  info.BorderHeight = AMenu->Height() - ch;
  if (AKind == maSlide) {
    info.FirstValue = 0;
    info.OldClientRect = TRect(0, 0, cw, 0);
    info.Delta = ch;
    info.Step = kSlideStep;
    return info;
  }
  // Unfold: the larger dimension starts ahead by the difference, so that both
  // reach their final values together.
  const int32_t d = ch - cw;
  info.FirstValue = d;
  if (d > 0) {
    info.OldClientRect = TRect(0, 0, 0, d);
    info.Delta = cw;
  } else {
    info.OldClientRect = TRect(0, 0, -d, 0);
    info.Delta = ch;
  }
  info.Step = kUnfoldStep;
  return info;
}

// ---------------------------------------------------------------- the thread

TdxBarAnimationThread::TdxBarAnimationThread(const TdxBarAnimationInfo& AInfo) : TThread(true), info_(AInfo) {
  SetFreeOnTerminate(true);
  TdxBarSubMenuControl* menu = info_.Menu;
  const win::HWND wnd = menu->Handle();
  const win::HDC windowDC = win::GetDC(wnd);
  dc_ = win::CreateCompatibleDC(windowDC);
  bitmap_ = win::CreateCompatibleBitmap(windowDC, std::max(info_.FinalClientWidth, 1),
                                        std::max(info_.FinalClientHeight, 1));
  win::ReleaseDC(wnd, windowDC);
  previous_ = win::SelectObject(dc_, bitmap_);
  try {
    menu->PaintWindow(dc_);
  } catch (...) {
    FreeImage();
    throw;
  }
}

TdxBarAnimationThread::~TdxBarAnimationThread() { FreeImage(); }

void TdxBarAnimationThread::FreeImage() {
  if (dc_) {
    win::SelectObject(dc_, previous_);
    win::DeleteDC(dc_);
  }
  if (bitmap_) win::DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
}

void TdxBarAnimationThread::Execute() {
  const int32_t n = info_.Step > 0 ? info_.Delta / info_.Step : 0;
  for (int32_t i = 1; i <= n && !Terminated(); ++i) {
    const uint32_t t = AnimationTick();
    Synchronize([this, i] {
      TValueScope frame(inFrame_, true);
      ShowFrame(i);
    });
    // Each frame lasts at least one tick; the thread sleeps rather than spins
    // while it waits for the tick to change.
    do {
      win::Sleep(1);
    } while (AnimationTick() == t && !Terminated());
  }
}

void TdxBarAnimationThread::ShowFrame(int32_t AIndex) {
  TdxBarSubMenuControl* menu = info_.Menu;
  // A frame that was waiting when the thread was stopped is not shown.
  if (Terminated() || !dc_ || !menu->HandleAllocated()) return;
  const int32_t s = AIndex * info_.Step;
  int32_t w, h;
  if (info_.FirstValue < 0) {
    h = s;
    w = -info_.FirstValue + s;
  } else {
    w = info_.Kind == maSlide ? menu->ClientWidth() : s;
    h = info_.FirstValue + s;
  }
  int32_t left = menu->Left(), top = menu->Top();
  if (info_.LeftDirection) left += menu->ClientWidth() - w;
  if (info_.TopDirection) top += menu->ClientHeight() - h;
  const win::HWND wnd = menu->Handle();
  win::SetWindowPos(wnd, nullptr, left, top, info_.BorderWidth + w, info_.BorderHeight + h,
                    win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
  if (!menu->HandleAllocated() || menu->Handle() != wnd) return;

  // The window keeps its client pixels at their client positions when it
  // moves and grows: the part already shown moves to where its image part
  // lies now, and only the rest comes from the image.
  const TRect client = menu->ClientRect();
  const TPoint origin = ImageOrigin(info_, client.Width(), client.Height());
  const TRect old = info_.OldClientRect;
  const TPoint oldOrigin = ImageOrigin(info_, old.Width(), old.Height());
  TRect moved = old;
  moved.Offset(oldOrigin.X - origin.X, oldOrigin.Y - origin.Y);
  const win::HDC dc = win::GetDC(wnd);
  TScopeExit release([wnd, dc] { win::ReleaseDC(wnd, dc); });
  TRect kept;
  if (!old.IsEmpty() && IntersectRect(kept, moved, client)) {
    win::BitBlt(dc, kept.Left, kept.Top, kept.Width(), kept.Height(), dc, kept.Left - moved.Left + old.Left,
                kept.Top - moved.Top + old.Top, win::SRCCOPY);
  } else {
    kept = TRect(client.Left, client.Top, client.Left, client.Top);
  }
  // The client area minus what was kept: bands above and below it over the
  // whole width, and beside it over its height.
  const TRect strips[] = {
      TRect(client.Left, client.Top, client.Right, kept.Top),
      TRect(client.Left, kept.Bottom, client.Right, client.Bottom),
      TRect(client.Left, kept.Top, kept.Left, kept.Bottom),
      TRect(kept.Right, kept.Top, client.Right, kept.Bottom),
  };
  for (const TRect& r : strips)
    if (!r.IsEmpty())
      win::BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), dc_, r.Left + origin.X, r.Top + origin.Y, win::SRCCOPY);
  info_.OldClientRect = client;
}

void TdxBarAnimationThread::DoTerminate() {
  Synchronize([this] {
    TValueScope frame(inFrame_, true);
    TScopeExit free([this] { FreeImage(); });
    if (OnTerminate) OnTerminate(this);
    FinishAnimation();
  });
}

void TdxBarAnimationThread::FinishAnimation() {
  TdxBarSubMenuControl* menu = info_.Menu;
  if (menu->IsDestroyingWindow() || menu->InState(csDestroying) ||
      menu->HasState(TCustomdxBarControl::bcsDestructionStarted))
    return;
  menu->Animated = false;
  if (!menu->HandleAllocated()) return;
  win::SetWindowPos(menu->Handle(), nullptr, info_.FinalLeft, info_.FinalTop,
                    info_.BorderWidth + info_.FinalClientWidth, info_.BorderHeight + info_.FinalClientHeight,
                    win::SWP_SHOWWINDOW | win::SWP_FRAMECHANGED | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
  if (menu->HandleAllocated()) menu->Repaint();
}

// ---------------------------------------------------------------- stopping

void StopAnimation(TdxBarAnimationThread* AThread) noexcept {
  // Until its last call has run on this thread, the thread cannot free itself:
  // the deleter takes that over, terminates it and waits, serving the calls it
  // is blocked on (its frame, its final showing). Calls merely queued stay for
  // the message loop, where an exception of theirs has somewhere to go; this
  // also runs in destructors.
  TThreadDeleter{}(AThread);
}

// ---------------------------------------------------------------- random kind and pacing

TdxBarMenuAnimations ChooseRandomAnimation() {
  const int32_t x = randomSource(100);
  if (x < 33) return maUnfold;
  if (x < 66) return maSlide;
  return maFade;
}

void SetBarAnimationRandom(TdxBarAnimationRandom ARandom) { randomSource = ARandom ? ARandom : &DefaultRandom; }

void SetBarAnimationClock(TdxBarAnimationClock AClock) { clockSource.store(AClock ? AClock : &DefaultClock); }

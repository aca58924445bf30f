// The open animation of a menu window. Unfold and Slide grow the window
// frame by frame from an image of the finished menu rendered beforehand;
// Fade goes through the platform's AnimateWindow where it is bound.
//
// The pacing runs on a worker thread; every frame, and the final showing,
// runs on the main thread through Synchronize, so that the window, its DC
// and the menu object are only ever touched where they live.
//
// Frame i of n = Delta div Step, with s = i x Step (client pixels):
//
//   Unfold, taller than wide (FirstValue = d > 0)   w = s,       h = d + s
//   Unfold, wider than tall  (FirstValue = d < 0)   w = -d + s,  h = s
//   Slide                    (FirstValue = 0)       w = client,  h = s
//
// The window keeps its right edge while it grows leftward and its bottom
// edge while it grows upward.
#pragma once

#include <cstdint>

#include "platform/classes/threads.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"
#include "ui/bars/manager/dxBarTypes.h"

class TdxBarSubMenuControl;

// Built by the menu when its window is created; the thread keeps its own copy.
struct TdxBarAnimationInfo {
  TdxBarSubMenuControl* Menu = nullptr;
  TdxBarMenuAnimations Kind = maUnfold;  // maUnfold or maSlide
  bool LeftDirection = false;            // grows leftward: the right edge stays
  bool TopDirection = false;             // grows upward: the bottom edge stays
  int32_t FinalLeft = 0, FinalTop = 0;
  int32_t FinalClientWidth = 0, FinalClientHeight = 0;
  int32_t BorderWidth = 0, BorderHeight = 0;  // window size minus client size
  int32_t FirstValue = 0;                     // head start of the larger dimension (Unfold)
  int32_t Delta = 0;                          // distance to cover
  int32_t Step = 0;                           // pixels per frame
  TRect OldClientRect;                        // the part of the client area already on screen
};

// The record for a menu window just placed: its bounds are the final ones,
// the flips are those of its placement.
TdxBarAnimationInfo MakeAnimationInfo(TdxBarSubMenuControl* AMenu, TdxBarMenuAnimations AKind, bool AFlippedLeft,
                                      bool AFlippedUp);

class TdxBarAnimationThread : public TThread {
  DX_CLASS(TdxBarAnimationThread, TThread)
public:
  // Suspended and freeing itself when it ends; paints the finished menu into
  // its image at once, on the calling (main) thread.
  explicit TdxBarAnimationThread(const TdxBarAnimationInfo& AInfo);
  ~TdxBarAnimationThread() override;
  const TdxBarAnimationInfo& Info() const { return info_; }
  // A frame or the final showing is running on the main thread now.
  bool InFrame() const { return inFrame_; }

protected:
  void Execute() override;
  // The termination notice (OnTerminate) and FinishAnimation in one call on
  // the main thread: the menu cannot go between forgetting its thread and
  // being put at its final bounds.
  void DoTerminate() override;

private:
  void ShowFrame(int32_t AIndex);
  void FinishAnimation();
  void FreeImage();

  TdxBarAnimationInfo info_;
  win::HDC dc_ = nullptr;
  win::HBITMAP bitmap_ = nullptr;
  win::HGDIOBJ previous_ = nullptr;
  bool inFrame_ = false;  // main thread only
};

// On the main thread: the thread stops, the main thread serving its calls
// (the last frame and the final showing) until it has ended, and it is freed.
void StopAnimation(TdxBarAnimationThread* AThread) noexcept;

// maRandom's draw: x := random(100); below 33 Unfold, below 66 Slide, else Fade.
TdxBarMenuAnimations ChooseRandomAnimation();

// The sources the animation reads, replaceable for tests (null restores the
// default): the draw behind maRandom, 0 .. ARange - 1 (a process-wide
// generator, main thread only), and the tick that paces the frames
// (win::GetTickCount; read on the animation threads).
using TdxBarAnimationRandom = int32_t (*)(int32_t ARange);
using TdxBarAnimationClock = uint32_t (*)();
void SetBarAnimationRandom(TdxBarAnimationRandom ARandom);
void SetBarAnimationClock(TdxBarAnimationClock AClock);

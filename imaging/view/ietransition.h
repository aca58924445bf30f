// TIETransitionEffects: the engine that changes a view's image through an
// animated transition. The view owns at most one, made on first request; it
// stops a run before it changes size or clears its image. A timer drives the
// run: every tick turns the time elapsed into a progress Step from 0 to 1024,
// draws one frame of the effect into the frame bitmap and copies it onto the
// view. Effects 1 to 30, 186 to 189, 215 to 222 and 227 are drawn here
// (ietranseffects.cpp); every other number goes to the effect table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/persistent.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TBitmap;
class TCanvas;
class TIEBitmap;
class TTimer;
class TVovidErView;
class TIETransitionEffects;
struct TRGB;

using TIETransitionStepEvent = std::function<void(TObject* Sender, int32_t step)>;
using TIETransitionPaintEvent =
    std::function<void(TObject* Sender, TBitmap* Bitmap, TIETransitionEffects* Transition, int32_t Step)>;

// One procedure of the effect table: draws the frame for step (1 to 1024,
// percent the same as 0 to 100) into canvas, the frame's rectangle rect.
using TIETransitionProc = void (*)(TCanvas& canvas, TBitmap& startBitmap, TBitmap& endBitmap, const TRect& rect,
                                   int32_t step, int32_t percent);
// The table's procedure for an effect number (rows from 1), or null.
TIETransitionProc TransitionTableProc(int32_t number);

// The tick source of every engine (GetTickCount unless replaced; null
// restores it).
using TIETransitionClock = uint32_t (*)();
void SetTransitionClock(TIETransitionClock clock);

// What a run starts with.
struct TIETransitionRun {
  int32_t Effect = 1;          // 1 to 227
  int32_t Duration = 1000;     // milliseconds
  uint8_t Timing = 0;          // 0 linear, 1 exponential, 2 logarithmic
  bool UpdateOnStop = false;   // at the end show the end picture and update the view
  // Effect 227: the image panned and zoomed over, and its windows at Step 0 and 1024.
  TIEBitmap* PanZoomSource = nullptr;
  TRect PanZoomFrom, PanZoomTo;
};

class TIETransitionEffects : public TObject {
public:
  static constexpr int32_t kPanZoom = 227;

  // Three 1 x 1 24-bit work bitmaps, duration 1000 ms, a disabled 1 ms timer
  // owned by the view (the view's message loop drives it).
  explicit TIETransitionEffects(TVovidErView* view);
  ~TIETransitionEffects() override;
  TIETransitionEffects(const TIETransitionEffects&) = delete;
  TIETransitionEffects& operator=(const TIETransitionEffects&) = delete;

  // Starts a run from startPicture to endPicture, both shown at (0, 0) on a
  // frame of the start picture's size (the end picture cut or padded with the
  // view's background). A run in progress is stopped first. False, and
  // nothing started, for an effect number outside 1 to 227 or an empty start
  // picture.
  bool Start(TBitmap& startPicture, TBitmap& endPicture, const TIETransitionRun& run);

  // Ends a run: timer off, work bitmaps back to 1 x 1, the view's paint lock
  // released, the view updated when the run asked so, OnTransitionStop fired.
  // Nothing on an idle engine.
  void Stop();

  // The timer's handler: step event, paint, paint event, then the end of the
  // run or the next Step from the timing curve.
  void TimerTick();
  // Draws the frame for Step and copies it onto canvas.
  void PaintStep(TCanvas& canvas);

  // Rounds step / 1024 * 100 with halves to even, the percent a table
  // procedure receives.
  static int32_t TablePercent(int32_t step);

  TVovidErView* View() const { return view_; }
  bool Running() const { return running_; }
  int32_t Duration() const { return duration_; }
  void SetDuration(int32_t v) { duration_ = v; }
  int32_t Effect() const { return effect_; }
  uint8_t Timing() const { return timing_; }
  bool UpdateOnStop() const { return updateOnStop_; }
  uint32_t StartTick() const { return startTick_; }
  // The progress of the frame drawn next; setting it draws that frame on the next tick.
  int32_t Step() const { return step_; }
  void SetStep(int32_t v) { step_ = v; }
  int32_t RandomCount() const { return randomCount_; }
  int32_t FrameWidth() const { return width_; }
  int32_t FrameHeight() const { return height_; }

  TBitmap* StartBitmap() const { return start_.get(); }
  TBitmap* EndBitmap() const { return end_.get(); }
  TBitmap* CurrentBitmap() const { return current_.get(); }
  TTimer* Timer() const { return timer_; }

  // For each edge of the window effect 227 drew, the least and greatest drawn.
  struct TPanZoomDrawn {
    int32_t LeastLeft = 0, GreatestLeft = 0, LeastTop = 0, GreatestTop = 0;
    int32_t LeastBottom = 0, GreatestBottom = 0, LeastRight = 0, GreatestRight = 0;
  };
  const TPanZoomDrawn& PanZoomDrawn() const { return panZoomDrawn_; }

  // The view's handlers, kept here for the effects; every one gets the view
  // as Sender.
  TNotifyEvent OnTransitionStop;
  TIETransitionStepEvent OnTransitionStep;
  const TIETransitionPaintEvent& OnTransitionPaint() const { return onTransitionPaint_; }
  void SetOnTransitionPaint(TIETransitionPaintEvent handler) { onTransitionPaint_ = std::move(handler); }

protected:
  bool running_ = false;

private:
  // Fills the row blocks from the three bitmaps; false when one of them is no
  // longer W x H at 24 bits (a handler resized it).
  bool RowsValid();
  void BuildRows();
  void RunTableEffect(int32_t number, int32_t step);
  void RunBuiltInEffect(int32_t number, int32_t s);

  // The built-in effects (ietranseffects.cpp).
  TRGB BackgroundPixel() const;
  void DrawStart();
  void Fade(int32_t number, int32_t s);
  void WipeOrSlide(int32_t number, int32_t s);
  void Push(int32_t number, int32_t s);
  void RandomPoints(int32_t s);
  void RandomBoxes(int32_t s);
  void SoftWipeHorz(int32_t s, bool forward);
  void SoftWipeVert(int32_t s, bool forward);
  void PageFlip(int32_t s, bool forward);
  void PageFlipShade(int32_t boundary, int32_t s, bool forward);
  void CubeRotate(int32_t number, int32_t s);
  void CubeShade(bool vertical, bool swap, int32_t s, int32_t b);
  void PanZoom(int32_t s);

  TVovidErView* view_;
  std::unique_ptr<TBitmap> start_, end_, current_;
  TIEBitmap* panZoomSource_ = nullptr;
  std::vector<uint8_t*> startRows_, endRows_, frameRows_;
  int32_t width_ = 0, height_ = 0;
  TTimer* timer_ = nullptr;  // a component of the view, freed here
  int32_t step_ = 0;
  int32_t randomCount_ = 0;
  int32_t effect_ = 0;
  int32_t duration_ = 1000;
  uint32_t startTick_ = 0;
  bool updateOnStop_ = false;
  TRect panZoomFrom_, panZoomTo_;
  uint8_t timing_ = 0;
  TPanZoomDrawn panZoomDrawn_;
  TIETransitionPaintEvent onTransitionPaint_;
};

/*
 * Converts a range of positions into pixels along a bar, and mouse points back into positions. The
 * geometry is worked out afresh from Bounds and the range on each call, so painting, hit testing
 * and dragging agree without a cached layout. A user's step does not change Position here: it goes
 * out through OnScroll, and the host stores the new value, which the next geometry call reads. On
 * top of this, a small mouse tracker shares one timer among the bars of a host. The row controls
 * at the end add wheel scrolling and a repaint on focus changes.
 */
#include "platform/vcl/stdctrlsscroll.h"

#include <algorithm>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"

using namespace win;

namespace {
// In pixels, and used twice: a thumb is not made smaller than this however long the range, and a
// track shorter than this shows no thumb.
constexpr int32_t kMinThumb = 8;
}

// With Min 0, Max 99 and PageSize 10 the result is 90, where the last page shows 90 to 99. A page
// larger than the range gives Min, which makes Scrollable false.
int32_t TScrollBarPart::MaxPosition() const {
  const int32_t top = PageSize > 0 ? Max - PageSize + 1 : Max;
  return std::max(Min, top);
}

// std::clamp needs its lower bound not to exceed the upper, which MaxPosition ensures by never
// going below Min.
int32_t TScrollBarPart::Clamp(int32_t pos) const { return std::clamp(pos, Min, MaxPosition()); }

// Arrows are square until the bar gets too short, then they share it: a bar 17 thick and 20 long
// has two arrows of 10 and no track.
int32_t TScrollBarPart::ArrowLength() const {
  const int32_t thickness = Vertical ? Bounds.Width() : Bounds.Height();
  return std::max(0, std::min(thickness, Length() / 2));
}

// For a track of 166, range 0 to 99 and page 10, the thumb is 166 * 10 / 100 = 16 long and has 150
// pixels to travel. Position 45 of 90 then puts its start at 75.
void TScrollBarPart::ThumbSpan(int32_t& start, int32_t& size) const {
  start = size = 0;
  const int32_t track = Length() - 2 * ArrowLength();
  // A size of 0 tells callers there is no thumb. Scrollable also guarantees a range above 0 for
  // the division below.
  if (!Scrollable() || track < kMinThumb) return;
  const int32_t thickness = Vertical ? Bounds.Width() : Bounds.Height();
  if (PageSize > 0) {
    const int64_t span = int64_t(Max) - Min + 1;
    size = int32_t(std::max<int64_t>(kMinThumb, int64_t(track) * PageSize / std::max<int64_t>(1, span)));
  } else {
    size = std::max(kMinThumb, thickness);
  }
  // A square thumb can be longer than a short track; the cap keeps the travel from going negative.
  size = std::min(size, track);
  const int64_t range = int64_t(MaxPosition()) - Min;
  start = int32_t(int64_t(track - size) * (Clamp(Position) - Min) / range);
}

// Without a thumb the page-down area takes the whole track and page-up is empty, so a disabled bar
// still gets its track painted.
TRect TScrollBarPart::PartRect(TScrollPart part) const {
  const int32_t arrow = ArrowLength();
  const int32_t len = Length();
  int32_t thumbStart = 0, thumbSize = 0;
  ThumbSpan(thumbStart, thumbSize);
  int32_t a = 0, b = 0;
  switch (part) {
    case spNone: return {};
    case spLineUp: a = 0, b = arrow; break;
    case spLineDown: a = len - arrow, b = len; break;
    case spThumb:
      if (thumbSize == 0) return {};
      a = arrow + thumbStart, b = a + thumbSize;
      break;
    case spPageUp: a = arrow, b = thumbSize ? arrow + thumbStart : arrow; break;
    case spPageDown: a = thumbSize ? arrow + thumbStart + thumbSize : len - arrow, b = len - arrow; break;
  }
  if (b <= a) return {};
  return Vertical ? TRect{Bounds.Left, Bounds.Top + a, Bounds.Right, Bounds.Top + b}
                  : TRect{Bounds.Left + a, Bounds.Top, Bounds.Left + b, Bounds.Bottom};
}

TScrollPart TScrollBarPart::HitTest(TPoint p) const {
  if (!Bounds.Contains(p)) return spNone;
  for (TScrollPart part : {spLineUp, spLineDown, spThumb, spPageUp, spPageDown})
    if (PartRect(part).Contains(p)) return part;
  return spNone;
}

void TScrollBarPart::Paint(HDC dc) const {
  if (Bounds.IsEmpty()) return;
  const bool live = Scrollable();
  auto arrow = [&](TScrollPart part, UINT kind) {
    RECT r = PartRect(part);
    if (r.IsEmpty()) return;
    UINT state = kind;
    if (!live) state |= DFCS_INACTIVE;
    if (pressed_ == part && pressedInside_) state |= DFCS_PUSHED | DFCS_FLAT;
    DrawFrameControl(dc, &r, DFC_SCROLL, state);
  };
  arrow(spLineUp, Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
  arrow(spLineDown, Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  for (TScrollPart part : {spPageUp, spPageDown}) {
    RECT r = PartRect(part);
    if (r.IsEmpty()) continue;
    const bool down = pressed_ == part && pressedInside_;
    FillRect(dc, &r, GetSysColorBrush(down ? COLOR_3DDKSHADOW : COLOR_SCROLLBAR));
  }
  RECT thumb = PartRect(spThumb);
  if (!thumb.IsEmpty()) {
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

// A step at the limit still fires, with the position unchanged.
void TScrollBarPart::Fire(TScrollCode code, int32_t pos) {
  if (OnScroll) OnScroll(code, Clamp(pos));
}

void TScrollBarPart::Step(TScrollPart part) {
  switch (part) {
    case spLineUp: Fire(scLineUp, Position - SmallChange); break;
    case spLineDown: Fire(scLineDown, Position + SmallChange); break;
    case spPageUp: Fire(scPageUp, Position - LargeChange); break;
    case spPageDown: Fire(scPageDown, Position + LargeChange); break;
    default: break;
  }
}

bool TScrollBarPart::MouseDown(TPoint p) {
  if (!Bounds.Contains(p)) return false;
  const TScrollPart part = HitTest(p);
  if (!Scrollable() || part == spNone) return true;  // a dead bar swallows the press
  pressed_ = part;
  pressedInside_ = true;
  lastMouse_ = p;
  if (part == spThumb) {
    const TRect t = PartRect(spThumb);
    // Remembers where the thumb was gripped, so that it does not jump to the mouse on the first
    // move.
    dragGrab_ = Vertical ? p.Y - t.Top : p.X - t.Left;
    dragStartPos_ = Position;
  } else {
    Step(part);
  }
  return true;
}

void TScrollBarPart::MouseMove(TPoint p) {
  lastMouse_ = p;
  if (pressed_ == spNone) return;
  if (pressed_ != spThumb) {
    pressedInside_ = PartRect(pressed_).Contains(p) || HitTest(p) == pressed_;
    return;
  }
  const int32_t arrow = ArrowLength();
  int32_t thumbStart = 0, thumbSize = 0;
  ThumbSpan(thumbStart, thumbSize);
  const int32_t room = Length() - 2 * arrow - thumbSize;
  if (room <= 0) return;
  const int32_t along = (Vertical ? p.Y - Bounds.Top : p.X - Bounds.Left) - arrow - dragGrab_;
  const int64_t range = int64_t(MaxPosition()) - Min;
  const int32_t offset = std::clamp(along, 0, room);
  // The inverse of ThumbSpan, rounded to the nearest position: with 150 pixels of travel over 90
  // positions, offset 76 is 45.6 and gives 46.
  const int32_t pos = Min + int32_t((int64_t(offset) * range + room / 2) / room);
  if (pos != Position) Fire(scTrack, pos);
}

void TScrollBarPart::MouseUp(TPoint p) {
  if (pressed_ == spNone) return;
  // Takes in the release point first, so a drag ends where the button came up. The press is then
  // cleared before the final events, and the host sees the bar as released.
  MouseMove(p);
  const TScrollPart was = pressed_;
  pressed_ = spNone;
  pressedInside_ = false;
  if (was == spThumb) Fire(scPosition, Position);
  Fire(scEndScroll, Position);
}

void TScrollBarPart::EndPress() { MouseUp(lastMouse_); }

void TScrollBarPart::Repeat() {
  if (pressed_ == spNone || pressed_ == spThumb || !pressedInside_) return;
  // A page area stops repeating once the thumb has reached the mouse.
  if ((pressed_ == spPageUp || pressed_ == spPageDown) && HitTest(lastMouse_) != pressed_) return;
  Step(pressed_);
}

bool TOwnScrollBarMouse::Down(TWinControl& host, std::initializer_list<TScrollBarPart*> bars, TPoint p) {
  for (TScrollBarPart* bar : bars) {
    if (!bar->Bounds.Contains(p)) continue;
    // Held even if the bar is disabled, so that the rest of the mouse action does not reach the
    // content under it.
    bar_ = bar;
    bar->MouseDown(p);
    if (bar->Pressed() && host.HandleAllocated())
      SetTimer(host.Handle(), RepeatTimer, TScrollBarPart::RepeatDelay, nullptr);
    host.Invalidate();
    return true;
  }
  return false;
}

bool TOwnScrollBarMouse::Move(TWinControl& host, TPoint p) {
  if (!bar_) return false;
  bar_->MouseMove(p);
  host.Invalidate();
  return true;
}

bool TOwnScrollBarMouse::Up(TWinControl& host, TPoint p) {
  if (!bar_) return false;
  TScrollBarPart* bar = bar_;
  // Cleared before the bar fires its last events, so a Cancel called from the host's handler finds
  // nothing left to end.
  bar_ = nullptr;
  if (host.HandleAllocated()) KillTimer(host.Handle(), RepeatTimer);
  bar->MouseUp(p);
  host.Invalidate();
  return true;
}

bool TOwnScrollBarMouse::Timer(TWinControl& host, uintptr_t timerId) {
  if (timerId != RepeatTimer) return false;
  // A cancel mode or a lost capture sends no release: without this check the
  // held arrow would go on scrolling for ever.
  if (!bar_ || !host.MouseCapture()) {
    Cancel(host);
    return true;
  }
  // Setting a timer with the same id replaces it, which turns the longer first delay into the
  // short repeat interval.
  if (host.HandleAllocated()) SetTimer(host.Handle(), RepeatTimer, TScrollBarPart::RepeatInterval, nullptr);
  bar_->Repeat();
  host.Invalidate();
  return true;
}

void TOwnScrollBarMouse::Cancel(TWinControl& host) {
  if (host.HandleAllocated()) KillTimer(host.Handle(), RepeatTimer);
  if (!bar_) return;
  TScrollBarPart* bar = bar_;
  bar_ = nullptr;
  bar->EndPress();
  host.Invalidate();
}

std::optional<int32_t> WheelScrollRows(int32_t wheelDelta, int32_t pageRows) {
  const int32_t lines = Mouse->WheelScrollLines();
  const int32_t notches = wheelDelta / WHEEL_DELTA;
  if (notches == 0) return std::nullopt;
  // Turning away from the user scrolls up, hence the minus: a delta of 240 at 3 lines gives -6.
  // The page setting is the largest UINT, which reads as -1 in an int32_t, so it is compared after
  // a cast.
  return -notches * (UINT(lines) == WHEEL_PAGESCROLL ? pageRows : lines);
}

bool TCustomRowsControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  const std::optional<int32_t> rows = WheelScrollRows(WheelDelta, WheelPageRows());
  // A turn of less than a notch is reported as not handled.
  if (!rows) return false;
  ScrollTopRowBy(*rows);
  return true;
}

void TCustomRowsControl::WMSetFocus(TMessage& m) {
  TCustomControl::WMSetFocus(m);
  Invalidate();
}

void TCustomRowsControl::WMKillFocus(TMessage& m) {
  TCustomControl::WMKillFocus(m);
  Invalidate();
}

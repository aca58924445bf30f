// Dragging inside the application. One drag runs at a time: its source holds
// the mouse capture, so every mouse message and (through the capture) every
// key of the drag reaches the source first, where TControl::WndProc hands it
// to DragMessage before anything else sees it.
#include <cstdlib>
#include <memory>

#include "platform/vcl/controls.h"
#include "platform/vcl/controls_internal.h"
#include "platform/vcl/forms.h"

namespace {
TPoint CursorScreenPos() {
  win::POINT p;
  win::GetCursorPos(&p);
  return p;
}
}  // namespace

// The state of the running drag. Events may free any control, so every
// control is held with its alive token and checked after each call out.
struct TDragRun {
  TControl* Source = nullptr;
  std::weak_ptr<bool> SourceAlive;
  TDragObject* Object = nullptr;               // what the targets are shown
  std::unique_ptr<TDragControlObject> Own;     // when OnStartDrag gave none
  bool Started = false;                        // past the threshold
  TPoint Start;                                // screen point where the drag began
  int32_t Threshold = 0;
  TControl* Target = nullptr;
  std::weak_ptr<bool> TargetAlive;
  bool Accepted = false;

  // Source as the targets see it: the control itself for a control's own drag.
  TObject* SourceObject() const { return Own ? static_cast<TObject*>(Source) : Object; }
  bool TargetLive() const { return Target && !TargetAlive.expired(); }

  void MarkDropped() { Object->dropped_ = true; }
  void SetPos(TPoint p) {
    if (Object) Object->dragPos_ = p;
  }

  static TDragRun*& Current() {
    static TDragRun* run = nullptr;
    return run;
  }

  // Asks target whether it takes the drag at screen point p.
  bool Ask(TControl* target, TPoint p, TDragState state) {
    bool accept = true;
    TPoint c = target->ScreenToClient(p);
    target->DragOver(SourceObject(), c.X, c.Y, state, accept);
    return accept;
  }

  void ShowCursor(TPoint p) {
    if (!Screen || !Object) return;
    TPoint c = Source->ScreenToClient(p);
    win::SetCursor(Screen->Cursors(Object->GetDragCursor(Accepted, c.X, c.Y)));
  }

  // The mouse is at p (screen): tells the controls it leaves and enters.
  // False when the source died on the way.
  bool MoveTo(TPoint p) {
    TControl* now = FindDragTarget(p, false);
    Object->dragPos_ = p;
    if (now != Target || !TargetLive()) {
      if (TargetLive()) Ask(Target, p, dsDragLeave);
      if (SourceAlive.expired()) return false;
      Target = now;
      TargetAlive = now ? now->AliveToken() : std::weak_ptr<bool>();
      Accepted = now ? Ask(now, p, dsDragEnter) : false;
    } else {
      Accepted = Ask(now, p, dsDragMove);
    }
    if (SourceAlive.expired()) return false;
    if (!TargetLive()) {
      Target = nullptr;
      Accepted = false;
    }
    Object->dragTarget_ = Target;
    ShowCursor(p);
    return true;
  }

  bool BeginNow(TPoint p) {
    Started = true;
    TDragObject* given = nullptr;
    Source->DoStartDrag(given);
    if (SourceAlive.expired()) return false;
    if (given) {
      Object = given;
    } else {
      Own = std::make_unique<TDragControlObject>(Source);
      Object = Own.get();
    }
    return MoveTo(p);
  }
};

TCursor TDragObject::GetDragCursor(bool Accepted, int32_t, int32_t) { return Accepted ? crDrag : crNoDrop; }

TCursor TDragControlObject::GetDragCursor(bool Accepted, int32_t, int32_t) {
  return Accepted ? (control_ ? control_->DragCursor() : crDrag) : crNoDrop;
}

// ---------------------------------------------------------------- TControl
bool TControl::Dragging() const {
  TDragRun* run = TDragRun::Current();
  return run && run->Source == this;
}

void TControl::BeginDrag(bool Immediate, int32_t Threshold) {
  if (TDragRun::Current()) return;
  auto run = std::make_unique<TDragRun>();
  run->Source = this;
  run->SourceAlive = AliveToken();
  run->Start = CursorScreenPos();
  run->Threshold = Threshold < 0 ? Mouse->DragThreshold() : Threshold;
  // The capture first: taking it away from another window must not look
  // like this drag losing it.
  if (!MouseCapture()) SetMouseCapture(true);
  TDragRun* r = run.release();
  TDragRun::Current() = r;
  if (Immediate && !r->BeginNow(r->Start)) EndDrag(false);
}

void TControl::EndDrag(bool Drop) {
  TDragRun* run = TDragRun::Current();
  if (!run || run->Source != this) return;
  std::unique_ptr<TDragRun> owned(run);
  TDragRun::Current() = nullptr;  // before the capture goes: that must not end it twice
  const TPoint p = owned->Object ? owned->Object->DragPos() : CursorScreenPos();
  auto alive = AliveToken();
  controlState_.Exclude(csLButtonDown);
  controlState_.Exclude(csClicked);
  if (MouseCapture()) SetMouseCapture(false);
  TControl* target = nullptr;
  TPoint at = ScreenToClient(p);
  if (owned->Started && owned->TargetLive()) {
    TControl* t = owned->Target;
    const TPoint c = t->ScreenToClient(p);
    if (Drop && owned->Accepted) {
      owned->MarkDropped();
      t->DragDrop(owned->SourceObject(), c.X, c.Y);
      if (!owned->TargetAlive.expired()) {
        target = t;
        at = c;
      }
    } else {
      owned->Ask(t, p, dsDragLeave);
    }
  }
  if (alive.expired()) return;
  if (Screen) Screen->SetCursor(Screen->Cursor());  // the cursor of the window under the mouse again
  DoEndDrag(target, at.X, at.Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  Accept = bool(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

namespace vcl_detail {

bool DragMessage(TControl* control, TMessage& m) {
  TDragRun* run = TDragRun::Current();
  if (!run || run->Source != control) return false;
  switch (m.Msg) {
    case win::WM_MOUSEMOVE: {
      const TPoint p = control->ClientToScreen({win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)});
      if (!run->Started) {
        if (std::abs(p.X - run->Start.X) <= run->Threshold && std::abs(p.Y - run->Start.Y) <= run->Threshold)
          return false;  // still a press: the control sees the move as usual
        auto alive = control->AliveToken();
        if (!run->BeginNow(p) && !alive.expired()) control->EndDrag(false);
        return true;
      }
      auto alive = control->AliveToken();
      if (!run->MoveTo(p) && !alive.expired()) control->EndDrag(false);
      return true;
    }
    case win::WM_LBUTTONUP:
      if (!run->Started) {
        // A click after all: the drag ends, the release goes on as usual.
        control->EndDrag(false);
        return false;
      }
      run->SetPos(control->ClientToScreen({win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)}));
      control->EndDrag(true);
      return true;
    case win::WM_KEYDOWN: case CN_KEYDOWN:
      if (m.WParam == win::VK_ESCAPE) {
        control->EndDrag(false);
        m.Result = 1;
        return true;
      }
      // Other keys change nothing while the mouse drags.
      if (run->Started) {
        m.Result = 1;
        return true;
      }
      return false;
    case win::WM_CANCELMODE: case win::WM_CAPTURECHANGED:
      control->EndDrag(false);
      return false;
    default:
      // The other buttons and the wheel do nothing during a drag.
      if (run->Started && m.Msg >= win::WM_MOUSEFIRST && m.Msg <= win::WM_MOUSELAST) return true;
      return false;
  }
}

void SetDragStart(TControl* control, TPoint screen) {
  TDragRun* run = TDragRun::Current();
  if (run && run->Source == control && !run->Started) run->Start = screen;
}

void DragSourceDestroyed(TControl* control) {
  TDragRun* run = TDragRun::Current();
  if (!run || run->Source != control) return;
  TDragRun::Current() = nullptr;
  delete run;
}

}  // namespace vcl_detail

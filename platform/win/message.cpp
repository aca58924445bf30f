// Sending, posting, retrieving and dispatching messages; waiting for them.
#include <algorithm>

#include "platform/rtl/text.h"
#include "platform/win/internal.h"

namespace win {
namespace detail {

namespace {

// Carries messages from the threads and devices that produce them to the window procedures that
// handle them. Calls from other threads wait in a queue's Inbox, or in the framework's
// synchronisation for the main thread, and ServeIncoming runs them whenever the owning thread
// retrieves or waits. Retrieve looks for a posted message, then input, then quit, then paint, then
// timers, except that pending painting goes ahead of a held key's repeat. The blocking calls check
// the queue, sleep in WaitQueue and check again, because a wake-up does not say what arrived.
// Posted, Inbox and Woken are used under the queue's own mutex M.
bool MatchRange(UINT m, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  // A range given the wrong way round, such as 10 to 5, lets everything through instead of
  // nothing.
  if (lo > hi) return true;
  return m >= lo && m <= hi;
}

// Decides which windows' messages a retrieval may take. With W null and ThreadOnly off, any window
// matches, and so do messages without one; with W set, only that window and its descendants do.
// ThreadOnly also makes Retrieve skip input and painting.
struct Filter {
  HWND Hwnd = nullptr;
  Window* W = nullptr;
  bool ThreadOnly = false;
  UINT Min = 0, Max = 0;
  bool Matches(HWND msgHwnd) const {
    if (ThreadOnly) return msgHwnd == nullptr;
    if (!W) return true;
    if (msgHwnd == Hwnd) return true;
    Window* mw = FindRaw(msgHwnd);
    return mw && IsDescendant(W, mw);
  }
};

// Tells the waiting sender that its item has run. Done is set under the sender's mutex because
// RunOnWindowThread reads it under that same mutex. Items from SendNotifyMessage have no Sender,
// so there is nobody to tell.
void Complete(const std::shared_ptr<SentItem>& item) {
  if (!item->Sender) return;
  {
    std::lock_guard lk(item->Sender->M);
    item->Done = true;
  }
  item->Sender->Wake();
}

// Polls the backend for new input so that PeekMessage sees it.
void PollBackend() {
  if (!IsDisplayThread()) return;
  DisplayBackend* b = GetDisplayBackend();
  if (b && b->WaitsForEvents()) CallOut([&] { b->WaitEvents(0); });
}

// Makes up a WM_PAINT at the moment FindPaintWindow names a window. It is not an entry in Posted,
// so taking it with PM_REMOVE erases nothing.
MSG PaintMessage(const Window* w) {
  MSG m;
  m.hwnd = w->Handle;
  m.message = WM_PAINT;
  m.time = Now();
  m.pt = Input().Cursor;
  return m;
}

// Finds and (with PM_REMOVE) takes the next message; false when there is none.
bool Retrieve(const QueuePtr& q, MSG* out, const Filter& f, UINT remove) {
  PollBackend();
  // Sent calls run first, whatever the filter says, and before Lock is taken here.
  ServeIncoming(q);
  Lock lock;
  const bool take = (remove & PM_REMOVE) != 0;
  MSG m;
  bool found = false;
  // Routing input may post (mouse leave), so it comes before the look at posted messages.
  const auto wanted = [&](const MSG& c) { return MatchRange(c.message, f.Min, f.Max) && f.Matches(c.hwnd); };
  if (!f.ThreadOnly) CookRawInput(q, wanted);
  {
    std::lock_guard lk(q->M);
    for (auto it = q->Posted.begin(); it != q->Posted.end(); ++it) {
      if (!MatchRange(it->message, f.Min, f.Max) || !f.Matches(it->hwnd)) continue;
      m = *it;
      if (take) q->Posted.erase(it);
      found = true;
      break;
    }
  }
  // Input a hook swallowed makes room for the events behind it.
  for (bool more = !found && !f.ThreadOnly; more; more = !found && CookRawInput(q, wanted)) {
    // The index moves on only past entries that stay; after an erase the next entry already sits
    // at i.
    for (size_t i = 0; i < q->Cooked.size();) {
      MSG c = q->Cooked[i];
      if (!wanted(c)) {
        ++i;
        continue;
      }
      // A held key's next repeat waits until the screen shows what the last
      // one did: the windows it left to paint are painted first, and what
      // they painted is presented before it goes anywhere (a keyboard hook
      // acts on it here). A program that takes a while over each step (a
      // picture loading) then never runs ahead of what the user sees.
      if (IsKeyRepeat(c) && MatchRange(WM_PAINT, f.Min, f.Max)) {
        if (Window* pw = FindPaintWindow(q->Id, f.W)) {
          m = PaintMessage(pw);
          found = true;
          break;
        }
        FlushDisplay();
      }
      if (take) q->Cooked.erase(q->Cooked.begin() + ptrdiff_t(i));
      // False means this input is not to be delivered. When taking, the entry is already erased;
      // when peeking it stays queued and has to be stepped over, or the loop would look at it for
      // ever.
      if (!PrepareInputMessage(c, take)) {
        if (!take) ++i;
        continue;
      }
      m = c;
      found = true;
      break;
    }
  }
  // Quit is a flag, not a queued entry, so WM_QUIT appears only when no posted message or input
  // passes the filter. The filter itself does not hold it back, and a peek without PM_REMOVE
  // leaves it pending.
  if (!found && q->Quit) {
    m = MSG{};
    m.message = WM_QUIT;
    m.wParam = WPARAM(q->QuitCode);
    m.time = Now();
    m.pt = Input().Cursor;
    if (take) q->Quit = false;
    found = true;
  }
  if (!found && !f.ThreadOnly && MatchRange(WM_PAINT, f.Min, f.Max)) {
    if (Window* pw = FindPaintWindow(q->Id, f.W)) {
      m = PaintMessage(pw);
      found = true;
    }
  }
  if (!found && MatchRange(WM_TIMER, f.Min, f.Max)) {
    found = NextTimerMessage(q, f.ThreadOnly ? reinterpret_cast<HWND>(intptr_t(-1)) : f.Hwnd, take, &m);
    if (found && !f.ThreadOnly && !f.Matches(m.hwnd)) found = false;
  }
  if (!found) return false;
  // GetMessageTime and GetMessagePos read Last, so a mere peek does not change their answers.
  if (take) q->Last = m;
  // The hook gets the address of m before it is copied out, so its changes reach the caller. Last
  // keeps the message as it was before the hook.
  if (HasHooks(WH_GETMESSAGE)) CallHooks(WH_GETMESSAGE, HC_ACTION, take ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&m));
  *out = m;
  return true;
}

// Resolves the hwnd filter; false for a window that is stale or another thread's.
bool MakeFilter(HWND hwnd, UINT lo, UINT hi, Filter& f) {
  f.Min = lo;
  f.Max = hi;
  // The handle value -1 asks for messages that belong to no window.
  if (hwnd == reinterpret_cast<HWND>(intptr_t(-1))) {
    f.ThreadOnly = true;
    return true;
  }
  if (!hwnd) return true;
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || w->Thread != TThread::CurrentThreadID()) return false;
  f.Hwnd = hwnd;
  f.W = w;
  return true;
}

// Tells whether a source named in mask has something waiting, without taking it. Lock is taken
// before the queue's mutex, as in Retrieve; a path that took them in the opposite order could
// deadlock.
bool HasWork(const QueuePtr& q, DWORD mask) {
  Lock lock;
  {
    std::lock_guard lk(q->M);
    if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && !q->Posted.empty()) return true;
    if ((mask & QS_INPUT) && !q->Raw.empty()) return true;
    if ((mask & QS_SENDMESSAGE) && !q->Inbox.empty()) return true;
  }
  if ((mask & QS_INPUT) && !q->Cooked.empty()) return true;
  // A pending quit counts as a posted message, so a wait for QS_POSTMESSAGE ends for it too.
  if ((mask & QS_POSTMESSAGE) && q->Quit) return true;
  if ((mask & QS_PAINT) && FindPaintWindow(q->Id, nullptr)) return true;
  if ((mask & QS_TIMER) && MillisToNextTimer(q) == 0) return true;
  return false;
}

// Combines the next timer with the caller's limit; a negative value means no limit. A timer due in
// 30 ms gives 5 with a cap of 5, and 30 with a cap of -1.
int NextWaitMs(const QueuePtr& q, int cap) {
  Lock lock;
  int t = MillisToNextTimer(q);
  if (cap >= 0 && (t < 0 || t > cap)) t = cap;
  return t;
}

}  // namespace

// Runs the calls sent to this thread until none is left, and returns whether anything ran. Each
// item leaves the Inbox under the mutex but runs without it, so its handler can post, send or come
// back in here without meeting the same item again.
bool ServeIncoming(const QueuePtr& q) {
  bool ran = false;
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      std::lock_guard lk(q->M);
      if (q->Inbox.empty()) break;
      item = q->Inbox.front();
      q->Inbox.pop_front();
    }
    ran = true;
    ++q->SendDepth;
    try {
      // RunOnWindowThread fills in Call; SendNotifyMessage fills in the message fields instead.
      if (item->Call) {
        item->Result = item->Call();
      } else {
        Lock lock;
        WindowPtr w = Find(item->Hwnd);
        item->Result = w ? CallWindow(w, item->Msg, item->WParam, item->LParam, false) : 0;
      }
    } catch (...) {
      // Kept for the sender, where RunOnWindowThread throws it again, so a failing handler does
      // not stop the remaining items.
      item->Error = std::current_exception();
    }
    --q->SendDepth;
    Complete(item);
  }
  // Other threads reach the main thread through Synchronize and Queue, not the Inbox.
  // CheckSynchronize stands left of the || so that it runs even when ran is already true.
  if (TThread::IsMainThread()) ran = CallOut([] { return CheckSynchronize(0); }) || ran;
  return ran;
}

// Sleeps until the queue is woken or the time is up; a negative timeout sets no limit. Woken is a
// flag kept under the mutex, so a wake between the caller's check and this wait is not lost.
// Without idle, the display backend's event wait is left out.
void WaitQueue(const QueuePtr& q, int timeoutMs, bool idle) {
  if (idle && IsDisplayThread()) {
    DisplayBackend* b = GetDisplayBackend();
    if (b && b->WaitsForEvents()) {
      {
        std::lock_guard lk(q->M);
        if (q->Woken) {
          q->Woken = false;
          return;
        }
      }
      // An unlimited wait is cut into pieces of 1000 ms here. Callers must therefore loop and not
      // take a return as a sign of work.
      CallOut([&] { b->WaitEvents(timeoutMs < 0 ? 1000 : timeoutMs); });
      std::lock_guard lk(q->M);
      q->Woken = false;
      return;
    }
  }
  CallOut([&] {
    std::unique_lock lk(q->M);
    if (timeoutMs < 0)
      q->Cv.wait(lk, [&] { return q->Woken; });
    else
      q->Cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return q->Woken; });
    q->Woken = false;
    return 0;
  });
}

// Refuses when there is no queue, when its thread is no longer Alive, or when MESSAGE_QUEUE_LIMIT
// messages wait. Alive is tested under the same lock as the push, so the queue cannot be closed
// under that lock between the two.
bool PostToQueue(const QueuePtr& q, const MSG& m) {
  if (!q) return false;
  {
    std::lock_guard lk(q->M);
    if (!q->Alive || q->Posted.size() >= MESSAGE_QUEUE_LIMIT) return false;
    q->Posted.push_back(m);
  }
  q->Wake();
  return true;
}

void PurgeWindowMessages(Window* w) {
  QueuePtr q = QueueOf(w->Thread);
  if (!q) return;
  {
    std::lock_guard lk(q->M);
    std::erase_if(q->Posted, [&](const MSG& m) { return m.hwnd == w->Handle; });
  }
  // Cooked is edited here without the queue's mutex, so that is left to the owning thread; a call
  // from another thread drops posted messages only.
  if (TThread::CurrentThreadID() != w->Thread) return;
  // Input for the window goes with it, but the keys and buttons it pressed or
  // released stay pressed or released: a key-up dropped here (a box closed by
  // the character of the key before it) would leave its key held for the
  // window that has the focus next, which would read Delete as Alt+Delete.
  std::erase_if(q->Cooked, [&](const MSG& m) {
    if (m.hwnd != w->Handle) return false;
    TrackKeyState(m);
    return true;
  });
}

// Calls the window procedure with the sent-message hooks around it. The hooks learn from wParam
// whether the sender is this thread (1) or another (0).
LRESULT CallWindow(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool fromThisThread) {
  if (!w || w->Dead) return 0;
  const HWND h = w->Handle;
  if (HasHooks(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{lParam, wParam, msg, h};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, fromThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
    // The hook may have destroyed the window, so Dead is tested a second time.
    if (w->Dead) return 0;
  }
  WNDPROC proc = w->Proc;
  LRESULT r = proc ? CallOut([&] { return proc(h, msg, wParam, lParam); }) : 0;
  if (HasHooks(WH_CALLWNDPROCRET)) {
    // The hook sees a copy of the result; changing it does not change what the sender gets.
    CWPRETSTRUCT ret{r, lParam, wParam, msg, h};
    CallHooks(WH_CALLWNDPROCRET, HC_ACTION, fromThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&ret));
  }
  return r;
}

// Runs f on the thread that owns hwnd and returns when it is done: directly on the own thread,
// through Synchronize for the main thread, and through the Inbox for others. False means the
// window or a live queue for it was not found, and f did not run.
bool RunOnWindowThread(HWND hwnd, const std::function<LRESULT()>& f, LRESULT* result) {
  TThreadID tid;
  {
    Lock lock;
    Window* w = FindRaw(hwnd);
    if (!w) return false;
    tid = w->Thread;
  }
  if (tid == TThread::CurrentThreadID()) {
    LRESULT r = f();
    if (result) *result = r;
    return true;
  }
  if (tid == TThread::MainThreadID()) {
    // Through the framework's synchronisation, which the main thread serves
    // in its message loop and also while it waits for a worker to end.
    LRESULT r = 0;
    CallOut([&] {
      TThread::Synchronize(nullptr, [&] {
        Lock lock;
        // The window can go away before the main thread gets here. Then f is skipped and the
        // result is 0, though the method still returns true.
        if (FindRaw(hwnd)) r = f();
      });
      return 0;
    });
    if (result) *result = r;
    return true;
  }
  QueuePtr target = QueueOf(tid);
  if (!target) return false;
  auto item = std::make_shared<SentItem>();
  item->Hwnd = hwnd;
  // f is held by reference, so this method must not return while the item can still run.
  item->Call = [hwnd, &f] {
    Lock lock;
    return FindRaw(hwnd) ? f() : LRESULT(0);
  };
  QueuePtr me = CurrentQueue();
  item->Sender = me;
  {
    std::lock_guard lk(target->M);
    if (!target->Alive) return false;
    target->Inbox.push_back(item);
  }
  target->Wake();
  for (;;) {
    {
      std::lock_guard lk(me->M);
      if (item->Done) break;
    }
    // The target may send something back to this thread while it handles the item. Without serving
    // it here, each thread would wait for the other.
    ServeIncoming(me);
    {
      std::lock_guard lk(me->M);
      // A nested wait inside ServeIncoming may have used up the wake that announced Done, so Done
      // is read again before sleeping without limit.
      if (item->Done) break;
    }
    WaitQueue(me, -1, false);
  }
  if (item->Error) std::rethrow_exception(item->Error);
  if (result) *result = item->Result;
  return true;
}

}  // namespace detail

using namespace detail;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelWindows()) SendMessage(h, msg, wParam, lParam);
    return 0;
  }
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w) return 0;
  // The desktop window is called on whichever thread asks, with no switch to its own.
  if (w->Thread == TThread::CurrentThreadID() || w->IsDesktop) return CallWindow(w, msg, wParam, lParam, true);
  LRESULT r = 0;
  RunOnWindowThread(hwnd, [=] {
    WindowPtr t = Find(hwnd);
    if (!t) return LRESULT(0);
    QueuePtr q = CurrentQueue();
    // Lets InSendMessage answer TRUE on the Synchronize route, which does not go through the Inbox
    // loop's count. On the Inbox route the depth becomes 2, which makes no difference to a test
    // for above 0.
    ++q->SendDepth;
    LRESULT res = 0;
    try {
      res = CallWindow(t, msg, wParam, lParam, false);
    } catch (...) {
      --q->SendDepth;
      throw;
    }
    --q->SendDepth;
    return res;
  }, &r);
  return r;
}

// Sends without waiting for another thread. On the own thread the message is handled before the
// return; otherwise TRUE only means it was accepted, so anything lParam points to must outlive
// this call.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TThreadID tid;
  {
    Lock lock;
    Window* w = FindRaw(hwnd);
    if (!w) return FALSE;
    tid = w->Thread;
  }
  if (tid == TThread::CurrentThreadID()) {
    SendMessage(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  if (tid == TThread::MainThreadID()) {
    TThread::Queue(nullptr, [=] { SendMessage(hwnd, msg, wParam, lParam); });
    return TRUE;
  }
  QueuePtr target = QueueOf(tid);
  if (!target) return FALSE;
  auto item = std::make_shared<SentItem>();
  item->Hwnd = hwnd;
  item->Msg = msg;
  item->WParam = wParam;
  item->LParam = lParam;
  item->NoReply = true;
  {
    std::lock_guard lk(target->M);
    if (!target->Alive) return FALSE;
    target->Inbox.push_back(item);
  }
  target->Wake();
  return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelWindows()) PostMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  QueuePtr q;
  MSG m;
  {
    Lock lock;
    Window* w = FindRaw(hwnd);
    // Nothing can be posted to the desktop window, although SendMessage does reach it.
    if (!w || w->IsDesktop) return FALSE;
    q = QueueOf(w->Thread);
    m.pt = Input().Cursor;
  }
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Now();
  return PostToQueue(q, m) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  QueuePtr q = threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOf(threadId);
  if (!q) return FALSE;
  MSG m;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Now();
  {
    Lock lock;
    m.pt = Input().Cursor;
  }
  return PostToQueue(q, m) ? TRUE : FALSE;
}

// Sets a flag instead of queueing a message, so a second call before WM_QUIT is taken merely
// replaces the exit code.
void PostQuitMessage(int exitCode) {
  QueuePtr q = CurrentQueue();
  q->Quit = true;
  q->QuitCode = exitCode;
  q->Wake();
}

void RepostQuitMessage(const MSG& quit) { PostQuitMessage(int(quit.wParam)); }

// Returns 1 for a message, 0 for WM_QUIT and -1 for failure, so a loop has to test for above 0 and
// not just for nonzero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (IsDisplayThread())
    if (DisplayBackend* b = GetDisplayBackend(); b && b->TakeMessageFailure()) return -1;
  Filter f;
  if (!MakeFilter(hwnd, filterMin, filterMax, f)) return -1;
  QueuePtr q = CurrentQueue();
  for (;;) {
    if (Retrieve(q, msg, f, PM_REMOVE)) return msg->message == WM_QUIT ? 0 : 1;
    // The window may have been destroyed since the filter was made; without this test the loop
    // could wait for a message that cannot come.
    if (hwnd && hwnd != reinterpret_cast<HWND>(intptr_t(-1)) && !IsWindow(hwnd)) return -1;
    if (IsDisplayThread()) FlushDisplay();
    WaitQueue(q, NextWaitMs(q, -1), true);
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  Filter f;
  if (!MakeFilter(hwnd, filterMin, filterMax, f)) return FALSE;
  QueuePtr q = CurrentQueue();
  if (Retrieve(q, msg, f, removeFlags)) return TRUE;
  // A program that polls and never blocks still gets its drawing presented once nothing is left to
  // retrieve.
  if (IsDisplayThread()) FlushDisplay();
  return FALSE;
}

// One step of a nested loop. Taking WM_QUIT cleared the quit flag, so it is raised again for the
// outer loop to end as well. FALSE stands for both quit and failure.
BOOL GetModalMessage(MSG* msg) {
  BOOL r = GetMessage(msg, nullptr, 0, 0);
  if (r == 0) {
    RepostQuitMessage(*msg);
    return FALSE;
  }
  return r > 0 ? TRUE : FALSE;
}

BOOL WaitMessage() {
  QueuePtr q = CurrentQueue();
  for (;;) {
    PollBackend();
    ServeIncoming(q);
    if (HasWork(q, QS_ALLINPUT)) return TRUE;
    if (IsDisplayThread()) FlushDisplay();
    WaitQueue(q, NextWaitMs(q, -1), true);
  }
}

// Waits for events or for queue work named in wakeMask. Events are looked at first, so a signalled
// one wins over a waiting message. With two events, WAIT_OBJECT_0 + 2 reports the message.
DWORD MsgWaitForMultipleObjects(DWORD count, TEvent* const* events, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  if (count > 0 && !events) return WAIT_FAILED;
  QueuePtr q = CurrentQueue();
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    PollBackend();
    ServeIncoming(q);
    if (count > 0) {
      if (waitAll) {
        bool all = true;
        for (DWORD i = 0; i < count && all; ++i) all = events[i] && events[i]->WaitFor(0) == wrSignaled;
        if (all) return WAIT_OBJECT_0;
      } else {
        for (DWORD i = 0; i < count; ++i)
          if (events[i] && events[i]->WaitFor(0) == wrSignaled) return WAIT_OBJECT_0 + i;
      }
    }
    if (HasWork(q, wakeMask)) return WAIT_OBJECT_0 + count;
    int remaining = -1;
    if (milliseconds != INFINITE) {
      // Whole milliseconds are counted, so 0.6 ms left is already a timeout. A wait of 0 still
      // checks everything once before it gets here.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return WAIT_TIMEOUT;
      remaining = int(left);
    }
    // Events have no way to wake the queue: look at them every few milliseconds.
    int slice = count > 0 ? (remaining < 0 ? 5 : std::min(remaining, 5)) : remaining;
    if (IsDisplayThread()) FlushDisplay();
    // With events to watch, 12 ms left is slept as about 5, 5 and 2; a timer due sooner shortens a
    // step further.
    WaitQueue(q, NextWaitMs(q, slice), true);
  }
}

// Reports what waits now, not what is new since the last call, so both halves of the result hold
// the same bits.
DWORD GetQueueStatus(UINT flags) {
  QueuePtr q = CurrentQueue();
  DWORD have = 0;
  for (DWORD bit : {QS_POSTMESSAGE, QS_INPUT, QS_PAINT, QS_TIMER, QS_SENDMESSAGE})
    if (HasWork(q, bit)) have |= bit;
  have &= flags;
  return (have << 16) | have;
}

BOOL InSendMessage() { return CurrentQueue()->SendDepth > 0 ? TRUE : FALSE; }
BOOL ReplyMessage(LRESULT) { return FALSE; }
LPARAM GetMessageExtraInfo() { return 0; }
DWORD GetMessageTime() { return CurrentQueue()->Last.time; }
DWORD GetMessagePos() {
  const MSG& m = CurrentQueue()->Last;
  return DWORD(MAKELPARAM(m.pt.X, m.pt.Y));
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  BYTE keys[256];
  GetKeyboardState(keys);
  const bool ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
  char32_t ch = 0;
  const bool textFollows = char32_t(msg->lPrivate) == kCharComesAsText;
  // With Ctrl down and Alt up, the character in lPrivate is passed over and ToUnicode decides.
  // Otherwise lPrivate gives the character, or the mark for which no message is made here.
  if (textFollows && !(ctrl && !alt)) return FALSE;
  if (msg->lPrivate && !textFollows && !(ctrl && !alt)) {
    ch = char32_t(msg->lPrivate);
  } else {
    char16_t buf[2] = {};
    if (ToUnicode(UINT(msg->wParam), (UINT(msg->lParam) >> 16) & 0xFF, keys, buf, 2, 0) == 1) ch = buf[0];
  }
  if (!ch) return FALSE;
  const UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // A character beyond U+FFFF needs two messages: U+1F600 gives D83D and DE00. They are pushed to
  // the front in reverse, so D83D is retrieved first.
  const std::u16string units = Utf8ToUtf16(CodePointToUtf8(ch));
  QueuePtr q = CurrentQueue();
  {
    std::lock_guard lk(q->M);
    // The character comes next, before anything posted earlier.
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
      MSG c = *msg;
      c.message = charMsg;
      c.wParam = WPARAM(*it);
      c.lPrivate = 0;
      q->Posted.push_front(c);
    }
  }
  q->Wake();
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  Lock lock;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a proc registered for that timer is called: lParam is not trusted.
    for (const Timer& t : CurrentQueue()->Timers) {
      if (t.Hwnd != msg->hwnd || t.Id != msg->wParam) continue;
      // The callback may kill its own timer or set others, so what the call needs is copied out of
      // t first, and the loop is not resumed afterwards.
      const HWND h = msg->hwnd;
      const UINT_PTR id = t.Id;
      if (t.ContextProc && reinterpret_cast<LPARAM>(t.ContextProc) == msg->lParam) {
        const CONTEXTPROC proc = t.ContextProc;
        void* const context = t.Context;
        CallOut([&] {
          proc(context, uintptr_t(h), WM_TIMER, id, Now());
          return 0;
        });
        return 0;
      }
      if (t.Proc && reinterpret_cast<LPARAM>(t.Proc) == msg->lParam) {
        const TIMERPROC proc = t.Proc;
        CallOut([&] {
          proc(h, WM_TIMER, id, Now());
          return 0;
        });
        return 0;
      }
    }
    // No registered timer matches, for instance because it was killed after its message was taken.
    // The message is dropped and does not go to the window procedure.
    return 0;
  }
  WindowPtr w = Find(msg->hwnd);
  if (!w || w->Thread != TThread::CurrentThreadID()) return 0;
  // Cleared before the procedure runs, so that a request set during the painting is kept.
  if (msg->message == WM_PAINT) w->InternalPaint = false;
  WNDPROC proc = w->Proc;
  if (!proc) return 0;
  const HWND h = w->Handle;
  return CallOut([&] { return proc(h, msg->message, msg->wParam, msg->lParam); });
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

}  // namespace win

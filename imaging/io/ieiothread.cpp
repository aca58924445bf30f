#include "imaging/io/ieiothread.h"

#include <algorithm>

#include "imaging/io/vovideriocomp.h"

TIEIOThread::TIEIOThread(TVovidErIO& owner, TIEIOThreadKind kind, std::function<void()> call)
    : TThread(false), owner_(owner), kind_(kind), call_(std::move(call)) {
  // Counted before the deferring call returns, so a poll never reads 0 while
  // this worker has yet to start.
  AddToPending();
}

void TIEIOThread::AddToPending() {
  TLockGuard guard(owner_.lock_);
  owner_.pending_.push_back(this);
  turn_ = owner_.nextTurn_++;
  owner_.allDone_.ResetEvent();
}

void TIEIOThread::Execute() {
  workerID_.store(CurrentThreadID());
  {
    std::unique_lock turn(owner_.turnLock_);
    owner_.turnChanged_.wait(turn, [this] { return owner_.turn_ == turn_; });
  }
  std::exception_ptr error;
  try {
    call_();
  } catch (...) {
    // The caller has long returned: it sees the abort flag, and may take the
    // exception itself once it has waited.
    owner_.FailOnException();
    error = std::current_exception();
  }
  call_ = nullptr;  // drops the copied arguments while the owner still exists
  {
    std::lock_guard turn(owner_.turnLock_);
    ++owner_.turn_;
  }
  owner_.turnChanged_.notify_all();
  TLockGuard guard(owner_.lock_);
  if (error && !owner_.workerError_) owner_.workerError_ = std::move(error);
  auto& list = owner_.pending_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty()) owner_.allDone_.SetEvent();
  // From here on the owner may be destroyed at any moment: nothing touches it.
}

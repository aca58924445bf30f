#include "imaging/core/iebands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "imaging/core/iethreadpool.h"
#include "platform/classes/threads.h"
#include "platform/rtl/sysutils.h"

namespace {

std::atomic<int32_t> gBandCount{0};

// Set while a thread runs a band: a banded routine called from inside a band
// runs on that thread instead of waiting for workers that may all be busy
// with the outer call.
thread_local bool tInBand = false;

// One IERunBands call as the workers see it.
struct TBandJob {
  const std::vector<TIEBand>* Bands = nullptr;
  const std::function<void(const TIEBand&)>* Job = nullptr;
  std::atomic<size_t> Next{0};
  int32_t Users = 0;    // workers inside Work; guarded by the pool's state lock
  size_t Helpers = 0;   // the most workers that may join (a worker woken for an earlier job may come late)
  std::exception_ptr Failure;

  void Work(TCriticalSection& lock) {
    tInBand = true;
    for (size_t i = Next.fetch_add(1); i < Bands->size(); i = Next.fetch_add(1)) {
      try {
        (*Job)((*Bands)[i]);
      } catch (...) {
        TLockGuard guard(lock);
        if (!Failure) Failure = std::current_exception();
      }
    }
    tInBand = false;
  }
};

class TBandWorkers;

class TBandWorker : public TThread {
  DX_CLASS(TBandWorker, TThread)
 public:
  explicit TBandWorker(TBandWorkers& owner) : TThread(true), owner_(owner) {}
  void Wake() { wake_.SetEvent(); }

 protected:
  void Execute() override;
  void TerminatedSet() override { wake_.SetEvent(); }

 private:
  TBandWorkers& owner_;
  TEvent wake_{false, false};
};

class TBandWorkers {
 public:
  void Run(const std::vector<TIEBand>& bands, const std::function<void(const TIEBand&)>& job, size_t threads) {
    if (tInBand || !busy_.TryEnter()) {
      RunHere(bands, job);
      return;
    }
    struct TLeave {
      TCriticalSection& cs;
      ~TLeave() { cs.Leave(); }
    } leave{busy_};
    const size_t helpers = std::min(std::min(bands.size(), threads) - 1, kMaxWorkers);
    try {
      while (workers_.size() < helpers) {
        workers_.push_back(TThread::Create<TBandWorker>(*this));
        workers_.back()->Start();
      }
    } catch (...) {  // no more threads to be had: those there are will do
    }
    TBandJob j;
    j.Bands = &bands;
    j.Job = &job;
    j.Helpers = helpers;
    {
      TLockGuard guard(state_);
      current_ = &j;
    }
    for (size_t i = 0; i < std::min(helpers, workers_.size()); ++i) workers_[i]->Wake();
    j.Work(state_);
    {
      TLockGuard guard(state_);
      current_ = nullptr;  // a worker waking late finds nothing to join
    }
    // The job lives on this stack: every worker that joined it must have left.
    for (;;) {
      {
        TLockGuard guard(state_);
        if (j.Users == 0) break;
      }
      idle_.WaitFor();
    }
    if (j.Failure) std::rethrow_exception(j.Failure);
  }

  void Stop() {
    TLockGuard guard(busy_);
    workers_.clear();  // each is terminated, woken and awaited
  }

  // A worker's turn after a wake-up.
  void Serve() {
    TBandJob* j;
    {
      TLockGuard guard(state_);
      j = current_;
      if (!j || size_t(j->Users) >= j->Helpers) return;
      ++j->Users;
    }
    j->Work(state_);
    TLockGuard guard(state_);
    if (--j->Users == 0) idle_.SetEvent();
  }

 private:
  static constexpr size_t kMaxWorkers = 63;

  static void RunHere(const std::vector<TIEBand>& bands, const std::function<void(const TIEBand&)>& job) {
    std::exception_ptr failure;
    for (const TIEBand& b : bands) {
      try {
        job(b);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
  }

  TCriticalSection busy_;   // held by the one call that uses the workers
  TCriticalSection state_;  // current_, the jobs' Users and Failure
  TBandJob* current_ = nullptr;
  TEvent idle_{false, false};
  std::vector<TThreadPtr<TBandWorker>> workers_;
};

void TBandWorker::Execute() {
  for (;;) {
    wake_.WaitFor();
    if (Terminated()) return;
    owner_.Serve();
  }
}

// Never destroyed: workers may still be parked when static objects go away
// at exit. Library shut-down stops them.
TBandWorkers& Workers() {
  static TBandWorkers* workers = new TBandWorkers;
  return *workers;
}

}  // namespace

int32_t IERowBandCount() {
  if (const int32_t set = gBandCount.load(); set >= 1) return set;
  const int32_t cores = IEGetProcessorCoreCount();
  const int32_t allowed = ProcessorsAllowed();
  return std::max(1, allowed >= 1 ? std::min(cores, allowed) : cores);
}

void IESetRowBandCount(int32_t count) { gBandCount.store(std::max(0, count)); }

bool IERowBandCountSet() { return gBandCount.load() >= 1; }

std::vector<TIEBand> IESplitRows(int32_t first, int32_t rows, int32_t bands, int32_t minRows) {
  std::vector<TIEBand> out;
  if (rows < 1) return out;
  minRows = std::max(1, minRows);
  const int32_t n = std::max(1, std::min(bands, std::max(1, rows / minRows)));
  const int32_t each = rows / n, extra = rows % n;
  int32_t y = first;
  for (int32_t i = 0; i < n; ++i) {
    // The first `extra` bands take one row more, so sizes differ by one at most.
    const int32_t count = each + (i < extra ? 1 : 0);
    out.push_back({y, count});
    y += count;
  }
  return out;
}

int32_t IEMinBandRows(int64_t columns, int32_t rows) {
  // Pixels a band has at least under the default band count.
  constexpr int64_t kMinBandPixels = 32768;
  if (IERowBandCountSet() || rows < 1) return 1;
  return int32_t(std::clamp<int64_t>(kMinBandPixels / std::max<int64_t>(columns, 1), 1, rows));
}

void IERunBands(const std::vector<TIEBand>& bands, const std::function<void(const TIEBand&)>& job,
                int32_t threads) {
  if (bands.empty()) return;
  if (bands.size() == 1) {
    job(bands[0]);
    return;
  }
  Workers().Run(bands, job, threads > 0 ? size_t(threads) : bands.size());
}

void IEStopBandWorkers() { Workers().Stop(); }

void IEStartBandWorkers() {
  const int32_t n = IERowBandCount();
  if (n > 1) IERunBands(IESplitRows(0, n, n), [](const TIEBand&) {});
}

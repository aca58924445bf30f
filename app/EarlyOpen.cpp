#include "app/EarlyOpen.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/DUtil.h"
#include "app/uConfig.h"
#include "imaging/core/iebands.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"

namespace {

namespace fs = std::filesystem;

// What identifies the file as it was when the decode started.
struct TFileStamp {
  std::uintmax_t size = 0;
  fs::file_time_type time{};
  bool operator==(const TFileStamp&) const = default;
};

bool StampOf(const std::string& fileName, TFileStamp& stamp) {
  std::error_code ec;
  const fs::path path(fileName);
  if (!fs::is_regular_file(path, ec)) return false;
  stamp.size = fs::file_size(path, ec);
  if (ec) return false;
  stamp.time = fs::last_write_time(path, ec);
  return !ec;
}

struct TEarlyOpen {
  std::string fileName;
  TFileStamp stamp;
  bool fastMode = false;
  int32_t screenWidth = 0, screenHeight = 0;
  std::atomic<bool> cancel{false};
  // Written by the workers (each its own half), read once both have been joined.
  std::unique_ptr<TEarlyPair> pair;
  bool leftOk = false, rightOk = false;
  // The left picture's component while it decodes, for a cancel to abort it.
  std::atomic<TVovidErIO*> leftDecoding{nullptr};
  // The workers wait here until the job is filled in, or cancelled.
  enum class TGate : uint8_t { Waiting, Go, Cancelled };
  std::mutex gateLock;
  std::condition_variable gateChanged;
  TGate gate = TGate::Waiting;
  std::thread left, right;
  // What the workers have learnt so far, under gateLock: the left picture's
  // decoded size once its rows come, the MPO index once parsed, and whether
  // each worker has ended.
  int32_t leftWidth = 0, leftHeight = 0;
  bool indexParsed = false, leftEnded = false, rightEnded = false;

  // True when the job is there to be done.
  bool WaitForGo() {
    std::unique_lock lock(gateLock);
    gateChanged.wait(lock, [this] { return gate != TGate::Waiting; });
    return gate == TGate::Go && !cancel.load();
  }
  void Open(TGate to) {
    {
      std::lock_guard lock(gateLock);
      if (gate != TGate::Waiting) return;
      gate = to;
    }
    gateChanged.notify_all();
  }
  void Cancel() {
    cancel.store(true);
    if (TVovidErIO* io = leftDecoding.load()) io->SetAborting(true);
    Open(TGate::Cancelled);
  }
  void Join() {
    if (left.joinable()) left.join();
    if (right.joinable()) right.join();
  }
  // Cancels the job and waits for its workers to leave it.
  void End() {
    Cancel();
    Join();
  }
  void Learn(const std::function<void()>& what) {
    {
      std::lock_guard lock(gateLock);
      what();
    }
    gateChanged.notify_all();
  }
};

std::unique_ptr<TEarlyOpen> gEarly;
// Workers made at the very start, waiting for the job StartEarlyOpen gives
// them: a thread takes a few milliseconds to start here, which the library's
// start-up then covers.
std::unique_ptr<TEarlyOpen> gPrepared;
TEarlyOpenState gState = TEarlyOpenState::None;

// The pair road's decode, the left picture on one worker and the right one on
// the other at the same time. Any failure, or anything the pair road would
// treat otherwise than as a plain pair, leaves a half not ok: the load then
// runs the whole road itself and reports what it finds.
void DecodeLeft(TEarlyOpen& job) {
  const TScopeExit ended([&job] { job.Learn([&job] { job.leftEnded = true; }); });
  if (!job.WaitForGo()) return;
  // The threads that decode the pictures' lower rows, made ahead of the parts
  // so that they wait for them: woken, they get cores of their own.
  IEPrepareJpegSplitHelpers(2);
  try {
    TEarlyPair& pair = *job.pair;
    pair.left.SetLocation(ieTBitmap);
    pair.leftIO = TVovidErIO::CreateFromBitmap(&pair.left);
    TVovidErIO& io = *pair.leftIO;
    SetDecodeSize(io.Params(), job.fastMode, job.screenWidth, job.screenHeight);
    job.leftDecoding.store(&io);
    if (job.cancel.load()) return;
    // Progress comes once the rows are being stored: the bitmap has its size.
    io.OnProgress = [&job, &pair](TObject*, int32_t) {
      if (job.leftWidth == 0)
        job.Learn([&] {
          job.leftWidth = pair.left.GetWidth();
          job.leftHeight = pair.left.GetHeight();
        });
    };
    const TScopeExit forget([&io] { io.OnProgress = nullptr; });
    io.LoadFromFileJpeg(job.fileName);
    // A picture the decoder found damaged is the load's to report.
    job.leftOk = !io.Aborting() && io.Params().JpegDamageWarningCount == 0;
  } catch (...) {
    // Out of memory, or a file that cannot be read: the load decodes for itself.
  }
}

void DecodeRight(TEarlyOpen& job) {
  const TScopeExit ended([&job] { job.Learn([&job] { job.rightEnded = true; }); });
  if (!job.WaitForGo()) return;
  try {
    TEarlyPair& pair = *job.pair;
    pair.right.SetLocation(ieTBitmap);
    std::unique_ptr<TVovidErIO> io = TVovidErIO::CreateFromBitmap(&pair.right);
    SetDecodeSize(io->Params(), job.fastMode, job.screenWidth, job.screenHeight);
    TFileStream file(job.fileName, fmOpenRead | fmShareDenyNone);
    pair.info.LoadFromStream(file);
    // Read, not changed, from here on.
    job.Learn([&job] { job.indexParsed = true; });
    if (!pair.info.HasStereoPair() || job.cancel.load()) return;
    const int64_t offset = pair.info.GetImageOffset(1), size = pair.info.GetImageSize(1);
    TClippedStream window(file, offset, size);
    // A picture cut short is the load's to report.
    if (size > 0) {
      window.Seek(size - 1, soBeginning);
      uint8_t last;
      if (window.Read(&last, 1) != 1) return;
    }
    window.Seek(0, soBeginning);
    io->LoadFromStreamJpeg(window);
    job.rightOk = !io->Aborting() && io->Params().JpegDamageWarningCount == 0;
  } catch (...) {
    // As for the left picture.
  }
}

// A job whose two workers wait for it; null when no thread can be had.
std::unique_ptr<TEarlyOpen> NewJob() {
  auto job = std::make_unique<TEarlyOpen>();
  TEarlyOpen& ref = *job;
  try {
    job->left = std::thread([&ref] { DecodeLeft(ref); });
    job->right = std::thread([&ref] { DecodeRight(ref); });
  } catch (const std::system_error&) {
    job->End();
    return nullptr;
  }
  return job;
}

void DropPrepared() {
  if (std::unique_ptr<TEarlyOpen> job = std::move(gPrepared)) job->End();
}

// Ends the early decode: joins its workers and frees what it made.
std::unique_ptr<TEarlyOpen> Finish(bool cancel) {
  std::unique_ptr<TEarlyOpen> job = std::move(gEarly);
  if (!job) return nullptr;
  if (cancel) job->Cancel();
  job->Join();
  return job;
}

bool NamesAPair(const std::string& argument) {
  return !argument.empty() && AnsiSameText(ExtractFileExt(argument), ".mpo");
}

}  // namespace

void SetDecodeSize(TIOParamsVals& params, bool fastMode, int32_t screenWidth, int32_t screenHeight) {
  if (fastMode) {
    params.Width = screenWidth;
    params.Height = screenHeight;
    params.JpegScale = 0;
  } else {
    params.JpegScale = 1;
  }
}

void PrepareEarlyOpen() {
  if (gPrepared || !NamesAPair(ParamStr(1))) return;
  gPrepared = NewJob();
}

void StartEarlyOpen() {
  // Taken now: any way out below frees the workers.
  std::unique_ptr<TEarlyOpen> job = std::move(gPrepared);
  Finish(true);
  gState = TEarlyOpenState::None;
  const TScopeExit freeUnused([&job] {
    if (job) job->End();
  });
  const std::string argument = ParamStr(1);
  if (!NamesAPair(argument)) return;
  // The name the folder list gives the file, which the load is then given.
  const std::string fileName = ExpandFileName(argument);
  TFileStamp stamp;
  // An empty file is the load's to report; a folder is scanned, not decoded.
  if (!StampOf(fileName, stamp) || stamp.size == 0) return;
  if (!job) job = NewJob();
  if (!job) return;  // without threads to spare, the load decodes as it always did
  job->fileName = fileName;
  job->stamp = stamp;
  job->fastMode = GetConfig()->FastMode();
  job->screenWidth = Screen->Width();
  job->screenHeight = Screen->Height();
  job->pair = std::make_unique<TEarlyPair>();
  job->Open(TEarlyOpen::TGate::Go);
  gEarly = std::move(job);
  gState = TEarlyOpenState::Running;
}

std::unique_ptr<TEarlyPair> TakeEarlyOpen(const std::string& fileName, bool fastMode, int32_t screenWidth,
                                          int32_t screenHeight, const TEarlyWait& whileWaiting) {
  if (!gEarly) return nullptr;
  // Known before the wait: a load of something else need not wait for the
  // decode to end, only for its workers to stop.
  const bool same = gEarly->fileName == fileName && gEarly->fastMode == fastMode &&
                    (!fastMode || (gEarly->screenWidth == screenWidth && gEarly->screenHeight == screenHeight));
  // The picture is painted as soon as the decodes end, over the library's
  // band workers: they start while the decodes run.
  if (same) IEStartBandWorkers();
  if (same && whileWaiting) {
    TEarlyOpen& running = *gEarly;
    int32_t width = 0, height = 0;
    bool indexParsed = false;
    {
      std::unique_lock lock(running.gateLock);
      running.gateChanged.wait(lock, [&running] {
        return (running.leftWidth > 0 || running.leftEnded) && (running.indexParsed || running.rightEnded);
      });
      width = running.leftWidth;
      height = running.leftHeight;
      indexParsed = running.indexParsed;
    }
    if (width > 0 && indexParsed) whileWaiting(width, height, running.pair->info);
  }
  std::unique_ptr<TEarlyOpen> job = Finish(!same);
  TFileStamp now;
  if (!same || !job->leftOk || !job->rightOk || !StampOf(fileName, now) || !(now == job->stamp)) {
    gState = TEarlyOpenState::Dropped;
    return nullptr;
  }
  gState = TEarlyOpenState::Taken;
  return std::move(job->pair);
}

void DropEarlyOpen() {
  DropPrepared();
  if (Finish(true)) gState = TEarlyOpenState::Dropped;
}

TEarlyOpenState EarlyOpenState() { return gState; }

#include "app/EarlyOpen.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/DUtil.h"
#include "app/uConfig.h"
#include "imaging/core/iebands.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/system.h"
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
  // Written by the worker, read once it has been joined.
  std::unique_ptr<TEarlyPair> pair;
  bool ok = false;
  std::thread worker;
};

std::unique_ptr<TEarlyOpen> gEarly;
TEarlyOpenState gState = TEarlyOpenState::None;

// The pair road's decode, the left picture on the I/O component's worker and
// the right one here at the same time. Any failure, or anything the pair road
// would treat otherwise than as a plain pair, leaves ok false: the load then
// runs the whole road itself and reports what it finds.
void Decode(TEarlyOpen& job) {
  try {
    auto pair = std::make_unique<TEarlyPair>();
    pair->left.SetLocation(ieTBitmap);
    pair->right.SetLocation(ieTBitmap);
    pair->leftIO = TVovidErIO::CreateFromBitmap(&pair->left);
    TVovidErIO& io1 = *pair->leftIO;
    std::unique_ptr<TVovidErIO> io2 = TVovidErIO::CreateFromBitmap(&pair->right);
    SetDecodeSize(io1.Params(), job.fastMode, job.screenWidth, job.screenHeight);
    SetDecodeSize(io2->Params(), job.fastMode, job.screenWidth, job.screenHeight);
    io1.SetAsyncMode(true);
    bool ok = false;
    try {
      io1.LoadFromFileJpeg(job.fileName);
      TFileStream file(job.fileName, fmOpenRead | fmShareDenyNone);
      pair->info.LoadFromStream(file);
      if (pair->info.HasStereoPair() && !job.cancel.load()) {
        const int64_t offset = pair->info.GetImageOffset(1), size = pair->info.GetImageSize(1);
        TClippedStream window(file, offset, size);
        // A picture cut short is the load's to report.
        bool whole = true;
        if (size > 0) {
          window.Seek(size - 1, soBeginning);
          uint8_t last;
          whole = window.Read(&last, 1) == 1;
        }
        if (whole) {
          window.Seek(0, soBeginning);
          io2->LoadFromStreamJpeg(window);
          ok = !io2->Aborting();
        }
      }
    } catch (...) {
      ok = false;
    }
    io1.WaitThreads(!ok || job.cancel.load());
    if (io1.TakeWorkerError() || io1.Aborting()) ok = false;
    if (ok && !job.cancel.load()) {
      job.pair = std::move(pair);
      job.ok = true;
    }
  } catch (...) {
    // Out of memory or threads: the load decodes for itself.
  }
}

// Ends the early decode: joins its worker and frees what it made.
std::unique_ptr<TEarlyOpen> Finish(bool cancel) {
  std::unique_ptr<TEarlyOpen> job = std::move(gEarly);
  if (!job) return nullptr;
  if (cancel) job->cancel.store(true);
  if (job->worker.joinable()) job->worker.join();
  return job;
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

void StartEarlyOpen() {
  DropEarlyOpen();
  gState = TEarlyOpenState::None;
  const std::string argument = ParamStr(1);
  if (argument.empty()) return;
  // The name the folder list gives the file, which the load is then given.
  const std::string fileName = ExpandFileName(argument);
  if (!AnsiSameText(ExtractFileExt(fileName), ".mpo")) return;
  auto job = std::make_unique<TEarlyOpen>();
  job->fileName = fileName;
  // An empty file is the load's to report; a folder is scanned, not decoded.
  if (!StampOf(fileName, job->stamp) || job->stamp.size == 0) return;
  job->fastMode = GetConfig()->FastMode();
  job->screenWidth = Screen->Width();
  job->screenHeight = Screen->Height();
  TEarlyOpen& ref = *job;
  try {
    job->worker = std::thread([&ref] { Decode(ref); });
  } catch (const std::system_error&) {
    // Without a thread to spare, the load decodes as it always did.
    return;
  }
  gEarly = std::move(job);
  gState = TEarlyOpenState::Running;
}

std::unique_ptr<TEarlyPair> TakeEarlyOpen(const std::string& fileName, bool fastMode, int32_t screenWidth,
                                          int32_t screenHeight) {
  if (!gEarly) return nullptr;
  // Known before the wait: a load of something else need not wait for the
  // decode to end, only for its workers to stop.
  const bool same = gEarly->fileName == fileName && gEarly->fastMode == fastMode &&
                    (!fastMode || (gEarly->screenWidth == screenWidth && gEarly->screenHeight == screenHeight));
  // The picture is painted as soon as the decodes end, over the library's
  // band workers: they start while the decodes run.
  if (same) IEStartBandWorkers();
  std::unique_ptr<TEarlyOpen> job = Finish(!same);
  TFileStamp now;
  if (!same || !job->ok || !StampOf(fileName, now) || !(now == job->stamp)) {
    gState = TEarlyOpenState::Dropped;
    return nullptr;
  }
  gState = TEarlyOpenState::Taken;
  return std::move(job->pair);
}

void DropEarlyOpen() {
  if (Finish(true)) gState = TEarlyOpenState::Dropped;
}

TEarlyOpenState EarlyOpenState() { return gState; }

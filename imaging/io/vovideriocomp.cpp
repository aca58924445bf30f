#include "imaging/io/vovideriocomp.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "imaging/core/ieresample.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/iedocwriters.h"
#include "imaging/io/ieds.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/iewia.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr int32_t kDefaultDpi = 300;  // the view unit's print resolution
constexpr TColor kWhite = 0xFFFFFF;
constexpr const char* kStoppedByCaller = "stopped by the caller";

// The component whose TOneOperation is innermost on this thread.
thread_local TVovidErIO* tOperation = nullptr;

}  // namespace

TVovidErIO::TVovidErIO(TComponent* owner) : TComponent(owner), TIEAttachedImage(*this, bvEmptyTarget) {
  MakeOwnTarget();
  params_ = std::make_unique<TIOParamsVals>(this);
  twainParams_ = std::make_unique<TIETwainParams>(this);
  printPreviewParams_ = std::make_unique<TIOPrintPreviewParams>();
  previewFont_ = std::make_unique<TFont>();
}

std::unique_ptr<TVovidErIO> TVovidErIO::CreateFromBitmap(TIEBitmap* bitmap) {
  auto io = std::make_unique<TVovidErIO>(nullptr);
  io->SetAttachedBitmap(bitmap);
  return io;
}

TVovidErIO::~TVovidErIO() {
  // First: a thread raising the operation's flag may be reaching this step.
  if (TVovidErIO* operation = operation_.load()) operation->DropStep(this);
  ReleaseSteps();
  WaitThreads(false);
  workers_.clear();  // joins: each has left the pending list and touches nothing more
  CloseOpenDocuments();
  RemoveViewHandler();
  params_.reset();
}

void TVovidErIO::KeepOpenPS(std::unique_ptr<TStream> stream, std::unique_ptr<TIEPSWriterState> state) {
  psStream_ = std::move(stream);
  psState_ = std::move(state);
}

void TVovidErIO::KeepOpenPDF(std::unique_ptr<TStream> stream, std::unique_ptr<TIEPDFDocument> document) {
  pdfStream_ = std::move(stream);
  pdfDocument_ = std::move(document);
}

void TVovidErIO::CloseOpenDocuments() {
  // A destructor has nobody to report to: a stream that fails here leaves the
  // file as far as it got, and everything is freed all the same. Without the
  // formats unit's closers (the library not started) the documents are only freed.
  try {
    if (psState_ && psStream_ && IEDocumentClosers.ClosePS) IEDocumentClosers.ClosePS(std::move(psState_), *psStream_);
  } catch (const EStreamError&) {
  }
  try {
    if (pdfDocument_ && pdfStream_ && IEDocumentClosers.ClosePDF)
      IEDocumentClosers.ClosePDF(std::move(pdfDocument_), *pdfStream_, *params_);
  } catch (const EStreamError&) {
  }
  psState_.reset();
  pdfDocument_.reset();
  psStream_.reset();
  pdfStream_.reset();
}

void TVovidErIO::SetAttachedBitmap(TIEBitmap* bitmap) { AttachBitmapTarget(bitmap); }

bool TVovidErIO::CheckTarget(uint16_t requiredFormats) {
  if (!target_) return false;
  // The picture may have been given another bitmap or size since it was attached.
  RewrapGraphic();
  if (requiredFormats != 0) {
    TIEPixelFormat f = target_->GetPixelFormat();
    if (f > 15 || (requiredFormats & (1u << f)) == 0) return false;
  }
  return true;
}

void TVovidErIO::UpdateTarget() {
  if (graphic_ && target_) target_->RemoveAlphaChannel(false, kWhite);
  const bool worker = IsWorkerThread();
  win::HWND w = notifyWindow_.load();
  if (view_ && !worker) {
    view_->Update();
    view_->DoImageChange();
    return;
  }
  // A worker never touches the view (nor waits for the thread that owns it):
  // the view's window hears of the change through a posted message.
  if (w) {
    if (worker)
      win::PostMessage(w, IEM_UPDATE, 0, 0);
    else
      win::SendMessage(w, IEM_UPDATE, 0, 0);
  }
  if (!view_ && graphic_) graphic_->SetModified(true);
}

int32_t TVovidErIO::GetAsyncPendingCount() {
  TLockGuard guard(lock_);
  return int32_t(pending_.size());
}

void TVovidErIO::WaitThreads(bool abort) {
  for (;;) {
    size_t count;
    {
      TLockGuard guard(lock_);
      if (abort) {
        NoteAbortReason(kStoppedByCaller);
        aborting_.store(true);
        stopBefore_ = nextTurn_;
      }
      count = pending_.size();
    }
    if (abort) StopSteps();
    if (count == 0) return;
    allDone_.WaitFor(INFINITE);
  }
}

bool TVovidErIO::WaitThreadsFor(uint32_t ms) {
  {
    TLockGuard guard(lock_);
    if (pending_.empty()) return true;
  }
  allDone_.WaitFor(ms);
  TLockGuard guard(lock_);
  return pending_.empty();
}

std::exception_ptr TVovidErIO::TakeWorkerError() {
  TLockGuard guard(lock_);
  return std::exchange(workerError_, nullptr);
}

bool TVovidErIO::IsWorkerThread() {
  TThreadID me = TThread::CurrentThreadID();
  TLockGuard guard(lock_);
  return std::any_of(pending_.begin(), pending_.end(), [&](TIEIOThread* t) { return t->WorkerThreadID() == me; });
}

bool TVovidErIO::Defer(TIEIOThreadKind kind, std::function<void()> call) {
  if (IsWorkerThread()) return false;
  // A view change that a finished worker held back is taken before the next operation.
  FollowView();
  if (ownsBitmap_ || !asyncMode_) return false;
  TLockGuard guard(lock_);
  // Reap the workers that have ended; their joins are immediate.
  std::erase_if(workers_, [](const TThreadPtr<TIEIOThread>& t) { return t->Finished(); });
  workers_.push_back(TThread::Create<TIEIOThread>(*this, kind, std::move(call)));
  return true;
}

void TVovidErIO::NotifyOrPost(uint32_t msg, uintptr_t wParam, const std::function<void()>& direct) {
  win::HWND w = notifyWindow_.load();
  if (w && IsWorkerThread())
    win::PostMessage(w, msg, wParam, 0);
  else
    direct();
}

void TVovidErIO::DoProgress(TObject* sender, int32_t per) {
  if (!OnProgress) return;
  NotifyOrPost(IEM_PROGRESS, uintptr_t(per), [&] { OnProgress(sender, per); });
}

void TVovidErIO::DoFinishWork() {
  DoProgress(this, 100);
  if (!OnFinishWork) return;
  NotifyOrPost(IEM_FINISHWORK, 0, [&] { OnFinishWork(this); });
}

void TVovidErIO::SetAborting(bool v) {
  if (v) {
    NoteAbortReason(kStoppedByCaller);
    aborting_.store(true);
    StopSteps();
    return;
  }
  // An operation starts by clearing the flag: one that a wait with abort
  // stopped, before it started or while it did, must not run on.
  if (StoppedByWait()) return;
  JoinOperation();
  // A step of this component's own operation after a stop or a failure.
  if (tOperation == this && aborting_.load()) return;
  {
    std::lock_guard<std::mutex> held(abortMessageLock_);
    abortMessage_.clear();
    abortFailure_ = {};
  }
  aborting_.store(false);
  // The operation stopped before this step started, or while it cleared the flag.
  if (TVovidErIO* operation = operation_.load(); operation && operation->aborting_.load()) {
    NoteAbortReason(kStoppedByCaller);
    aborting_.store(true);
  }
}

TVovidErIO::TOneOperation::TOneOperation(TVovidErIO& io) : io_(io), before_(tOperation) {
  if (io.operationDepth_++ == 0) io.SetAborting(false);
  tOperation = &io;
}

TVovidErIO::TOneOperation::~TOneOperation() {
  tOperation = before_;
  if (--io_.operationDepth_ == 0) io_.ReleaseSteps();
}

bool TVovidErIO::OperationStopped() { return tOperation && tOperation->aborting_.load(); }

bool TVovidErIO::StoppedByCaller() const { return aborting_.load() && AbortMessage() == kStoppedByCaller; }

void TVovidErIO::JoinOperation() {
  TVovidErIO* outer = tOperation;
  TVovidErIO* current = operation_.load();
  if (!outer || outer == current) return;
  // An operation is never a step of its own steps.
  for (TVovidErIO* o = outer; o; o = o->operation_.load())
    if (o == this) return;
  if (current) current->DropStep(this);
  operation_.store(outer);
  std::lock_guard<std::mutex> held(outer->stepsLock_);
  outer->steps_.push_back(this);
}

void TVovidErIO::StopSteps() {
  std::lock_guard<std::mutex> held(stepsLock_);
  for (TVovidErIO* step : steps_) step->SetAborting(true);
}

void TVovidErIO::DropStep(TVovidErIO* step) {
  std::lock_guard<std::mutex> held(stepsLock_);
  std::erase(steps_, step);
}

void TVovidErIO::ReleaseSteps() {
  std::lock_guard<std::mutex> held(stepsLock_);
  for (TVovidErIO* step : steps_) step->operation_.store(nullptr);
  steps_.clear();
}

bool TVovidErIO::StoppedByWait() {
  const TThreadID me = TThread::CurrentThreadID();
  TLockGuard guard(lock_);
  return std::any_of(pending_.begin(), pending_.end(),
                     [&](TIEIOThread* t) { return t->WorkerThreadID() == me && t->Turn() < stopBefore_; });
}

void TVovidErIO::FailWith(std::string why, const TIEFailure& kind) {
  {
    std::lock_guard<std::mutex> held(abortMessageLock_);
    abortMessage_ = std::move(why);
    abortFailure_ = kind;
  }
  aborting_.store(true);
}

void TVovidErIO::NoteAbortReason(std::string_view why, const TIEFailure& kind) {
  if (why.empty()) return;
  std::lock_guard<std::mutex> held(abortMessageLock_);
  if (!abortMessage_.empty()) return;
  abortMessage_ = why;
  abortFailure_ = kind;
}

void TVovidErIO::FailOnException() {
  aborting_.store(true);
  try {
    throw;
  } catch (const std::exception& e) {
    NoteAbortReason(e.what());
  } catch (...) {
    NoteAbortReason("an error of unknown kind");
  }
}

void TVovidErIO::ExplainAbort(std::string_view plain) {
  if (aborting_.load()) NoteAbortReason(target_ ? plain : "no bitmap is attached to the component");
}

namespace {

// The registry's name of the format; empty for an id it does not know.
std::string FormatNameOf(int32_t fileType) {
  const TIEFileFormatInfo* entry = IEFileFormatFindById(fileType);
  return entry ? entry->FormatName : std::string();
}

}  // namespace

std::string TVovidErIO::ReadFailure(int32_t fileType) {
  const std::string name = FormatNameOf(fileType);
  return name.empty() ? "the data is of no format that can be read" : "the data cannot be read as " + name;
}

std::string TVovidErIO::WriteFailure(int32_t fileType) {
  const std::string name = FormatNameOf(fileType);
  return name.empty() ? "no format has the file type " + std::to_string(fileType)
                      : "the picture cannot be written as " + name;
}

std::string TVovidErIO::AbortMessage() const {
  std::lock_guard<std::mutex> held(abortMessageLock_);
  return abortMessage_;
}

TIEFailure TVovidErIO::AbortFailure() const {
  std::lock_guard<std::mutex> held(abortMessageLock_);
  return abortFailure_;
}

TIEProgressRecord TVovidErIO::MakeProgressRecord() {
  TIEProgressRecord r;
  r.fOnProgress = [this](TObject* sender, int32_t per) { DoProgress(sender, per); };
  r.Sender = this;
  r.Aborting = &aborting_;
  r.fOnAbortReason = [this](std::string_view why, const TIEFailure& kind) { NoteAbortReason(why, kind); };
  return r;
}

void TVovidErIO::FailUnbuiltFormat(std::string_view why) {
  FailWith(std::string(why));
  DoFinishWork();
}

void TVovidErIO::ApplyDefaultDpi() {
  if (params_->DpiX() < 2) params_->SetDpiX(kDefaultDpi);
  if (params_->DpiY() < 2) params_->SetDpiY(kDefaultDpi);
}

void TVovidErIO::EqualizeDpi() {
  TIOParamsVals& p = *params_;
  if (!target_ || p.DpiX() == p.DpiY() || p.DpiX() <= 0 || p.DpiY() <= 0) return;
  if (target_->GetWidth() <= 0 || target_->GetHeight() <= 0 || p.Width <= 0 || p.Height <= 0) return;
  if (p.Height < p.Width) {
    p.Height = int32_t(double(p.Height) / p.DpiY() * p.DpiX());
    p.SetDpiY(p.DpiX());
  } else {
    p.Width = int32_t(double(p.Width) / p.DpiX() * p.DpiY());
    p.SetDpiX(p.DpiY());
  }
  std::unique_ptr<TIEBitmap> alpha;
  if (target_->HasAlphaChannel()) {
    alpha = std::make_unique<TIEBitmap>();
    alpha->Assign(target_->GetAlphaChannel());
  }
  TIEBitmap sized;
  if (FilteredAdjustDPI) {
    if (!sized.Allocate(p.Width, p.Height, ie24RGB)) return;
    if (target_->GetPixelFormat() != ie24RGB) target_->SetPixelFormat(ie24RGB);
    _ResampleEx(*target_, sized, nullptr, {}, rfFastLinear);
  } else {
    if (!sized.Allocate(p.Width, p.Height, target_->GetPixelFormat())) return;
    _IEBmpStretchEx(*target_, sized);
  }
  target_->Assign(&sized);
  if (alpha) _IEBmpStretchEx(*alpha, *target_->GetAlphaChannel());
}

void TVovidErIO::UpdateViewDpi(int32_t dpiX, int32_t dpiY) {
  SetViewDpi(false, dpiX);
  SetViewDpi(true, dpiY);
}

void TVovidErIO::AfterLoadDpi(bool updateTarget) {
  if (AutoAdjustDPI) EqualizeDpi();
  UpdateViewDpi(params_->DpiX(), params_->DpiY());
  if (updateTarget) UpdateTarget();
}

void TVovidErIO::DoAcquireBitmap(TIEBitmap& bitmap, TIOParamsVals*& params) {
  if (!target_) return;
  if (OnAcquireBitmap) {
    bool handled = false;
    OnAcquireBitmap(this, bitmap, handled);
    if (handled) return;
  }
  params = params_.get();
  target_->Assign(&bitmap);
  if (AutoAdjustDPI) EqualizeDpi();
  UpdateTarget();
}

void TVovidErIO::DoAcquireClose() {
  if (OnAcquireClose) OnAcquireClose(this);
}

void TVovidErIO::LoadFromFileJpeg(const std::string& fileName) {
  if (Defer(iotkFileName, [this, fileName] { LoadFromFileJpeg(fileName); })) return;
  RaiseUntilStarted();
  try {
    if (CheckTarget()) {
      params_->ResetInfo();
      TIEWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      TIEBufferedReadStream buffered(file, 8192);
      SetAborting(false);
      TIEProgressRecord progress = MakeProgressRecord();
      target_->RemoveAlphaChannel(false, kWhite);
      ReadJpegStream(buffered, *target_, *params_, progress, {.NativePixelFormat = params_->NativePixelFormat});
      ApplyDefaultDpi();
      params_->FileName = fileName;
      params_->FileType = ioJPEG;
      AfterLoadDpi(true);
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(ReadFailure(ioJPEG));
}

void TVovidErIO::LoadFromStreamJpeg(TStream& stream) {
  if (Defer(iotkStream, [this, &stream] { LoadFromStreamJpeg(stream); })) return;
  SetAborting(false);
  try {
    if (CheckTarget()) {
      params_->ResetInfo();
      const int64_t start = stream.Position();
      int32_t length = 0;
      TIEStreamHeaderState header = IECheckLibraryStreamHeader(stream, "JFIF", &length);
      if (header == ieshBadLength) {
        // The data it announces is not all there: nothing to decode safely.
        FailWith("the stream header announces more data than the stream holds");
      } else {
        if (header == ieshValid) stream.SetPosition(start + 12);
        TIEProgressRecord progress = MakeProgressRecord();
        target_->RemoveAlphaChannel(false, kWhite);
        ReadJpegStream(stream, *target_, *params_, progress, {.NativePixelFormat = params_->NativePixelFormat});
        ApplyDefaultDpi();
        // The decoder reads ahead; a header tells where this image really ends.
        if (header == ieshValid) stream.SetPosition(start + 12 + length);
        params_->FileName.clear();
        params_->FileType = ioJPEG;
        AfterLoadDpi(true);
      }
    }
  } catch (...) {
    FailOnException();
    DoFinishWork();
    throw;
  }
  FinishExplained(ReadFailure(ioJPEG));
}

// ---------------------------------------------------------------- attachments

void TVovidErIO::SetAttachedVovidEr(TIEView* view) { AttachViewTarget(view); }

void TVovidErIO::LoseView(bool unlink) {
  // The view is going away with its images: a worker writing into one ends
  // first, and the component keeps nothing of the view.
  if (!IsWorkerThread()) WaitThreads(false);
  LetGoOfView(unlink);
  viewStale_ = viewDpiPending_ = false;
}

void TVovidErIO::ViewChanged(int32_t change) {
  if (!view_) return;
  if (change != 0) {
    LoseView(true);
    return;
  }
  if (GetAsyncPendingCount() > 0) {
    // A worker still writes into the current target: it keeps it until it ends.
    viewStale_ = true;
    return;
  }
  viewStale_ = false;
  TakeViewImage();
  params_->SetDpiX(view_->DpiX());
  params_->SetDpiY(view_->DpiY());
}

void TVovidErIO::FollowView(bool retake) {
  if (!view_ || GetAsyncPendingCount() > 0) return;
  if (viewStale_ || retake) ViewChanged(0);
  if (viewDpiPending_) {
    viewDpiPending_ = false;
    UpdateViewDpi(params_->DpiX(), params_->DpiY());
  }
}

void TVovidErIO::SetViewDpi(bool vertical, int32_t dpi) {
  if (!view_) return;
  if (IsWorkerThread()) {
    viewDpiPending_ = true;
    return;
  }
  view_->LockPaint();
  if (vertical)
    view_->SetDpiY(dpi);
  else
    view_->SetDpiX(dpi);
  view_->UnlockPaintNoRefresh();
}

void TVovidErIO::SetAttachedTImage(TImage* image) { AttachImageTarget(image); }

void TVovidErIO::Notification(TComponent* AComponent, TOperation operation) {
  TComponent::Notification(AComponent, operation);
  if (operation != opRemove || !AComponent) return;
  if (AComponent == view_) {
    // Past the view's own destructor: neither its listener list nor its
    // notification list may be touched.
    LoseView(false);
  } else if (AComponent == image_) {
    image_ = nullptr;
    // The picture's bitmap has died with the control: let go of it unread.
    graphic_ = nullptr;
    if (target_) target_->FreeImage(true);
  }
}

TColor TVovidErIO::Background() const { return view_ ? view_->Background() : background_; }

void TVovidErIO::SetBackground(TColor c) {
  if (!view_) background_ = c;
}

TBitmap* TVovidErIO::GetTargetGraphic() {
  if (target_ && target_->Location() == ieTBitmap && target_->VclBitmap()) return target_->VclBitmap();
  return image_ ? image_->Picture()->Bitmap() : nullptr;
}

void TVovidErIO::SetBilevelMethod(uint8_t method) {
  if (target_) target_->SetBilevelMethod(method);
  bilevelMethod_ = method;
}

void TVovidErIO::SetPreviewFont(TFont* font) {
  if (font) previewFont_->Assign(font);
}

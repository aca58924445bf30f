// TVovidErIO: the image library's load-and-save component. It moves one image,
// its target, between a TIEBitmap and files or streams, and owns the parameter
// record (TIOParamsVals) that describes the last image read or the next one to
// write. Every operation starts by setting or clearing the abort flag and ends
// with exactly one DoFinishWork.
//
// With AsyncMode set and a target that is not the component's own bitmap, the
// operations run on a TIEIOThread (ieiothread.h) and return at once; the caller
// polls GetAsyncPendingCount (or waits with WaitThreads or WaitThreadsFor) and
// must not touch the target, the parameters or a stream it passed until no
// worker is pending. A worker's notifications reach a
// notification window, when one is set, as posted messages; otherwise the
// events run on the worker. A worker never waits for the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/core/ieattachedimage.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/ieview.h"
#include "imaging/io/iedefs.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/ieiothread.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/component.h"
#include "platform/classes/threads.h"
#include "platform/win/winuser.h"

struct TIEPSWriterState;
struct TIEPDFDocument;

class TStream;
class TIEWideFileStream;
struct TIECodecCall;
class TImage;
class TFont;
class TMetafile;
class TIEDirectShow;
class TIEWia;

// Messages posted to the notification window by a worker.
constexpr uint32_t IEM_UPDATE = 8024;      // the target changed
constexpr uint32_t IEM_PROGRESS = 8027;    // wParam: percentage
constexpr uint32_t IEM_FINISHWORK = 8028;  // the operation ended

using TIENotifyEvent = std::function<void(TObject* Sender)>;
using TIEAcquireBitmapEvent = std::function<void(TObject* Sender, TIEBitmap& bitmap, bool& handled)>;

// Options of the parameter-preview dialog.
enum TIOPreviewsParam : uint8_t { ioppDefaultLockPreview, ioppApplyButton };
using TIOPreviewsParams = TSmallSet<TIOPreviewsParam>;
// Unit of the library's dialogs; the selectable ones let the user change it.
enum TIEDialogsMeasureUnit : uint8_t { ieduInches, ieduCm, ieduSelectableDefInches, ieduSelectableDefCm };
// Called with the preview dialog before it is shown.
using TIEIOPreviewEvent = std::function<void(TObject* Sender, TObject* previewForm)>;
// Setting handled replaces the preview dialog.
using TIEDoPreviewsEvent = std::function<void(TObject* Sender, bool& handled)>;

class TVovidErIO : public TComponent, protected TIEAttachedImage {
  DX_COMPONENT_CLASS(TVovidErIO, TComponent)
public:
  explicit TVovidErIO(TComponent* owner);
  // A component without owner whose target is the given bitmap.
  static std::unique_ptr<TVovidErIO> CreateFromBitmap(TIEBitmap* bitmap);
  // Waits for every pending worker first; never call it from one of them.
  ~TVovidErIO() override;

  // ---- target ----
  // Makes the bitmap the target (not owned) and forgets an attached view or
  // TImage. Null leaves no target, unless a view or TImage is attached: then
  // that stays the target, and a view's changes are no longer followed.
  void SetAttachedBitmap(TIEBitmap* bitmap);
  TIEBitmap* IEBitmap() const { return target_; }
  bool OwnsBitmap() const { return ownsBitmap_; }
  // requiredFormats: bit set of TIEPixelFormat values, 0 for any. An attached
  // platform bitmap is wrapped again first, so that its current size counts.
  bool CheckTarget(uint16_t requiredFormats = 0);
  // The refresh after a load: an attached platform bitmap loses its alpha
  // channel; an attached view repaints and fires its image change (through
  // IEM_UPDATE when on a worker); a TImage's picture is marked modified.
  void UpdateTarget();
  TIOParamsVals& Params() { return *params_; }

  // ---- attachments (vovideriocomp.cpp) ----
  // The view whose current image is the target; its changes move the target
  // along (a change during a worker waits for the worker: FollowView), and its
  // destruction leaves the component with a new own, empty bitmap. Null gives
  // the component a new own bitmap.
  TIEView* AttachedVovidEr() const { return view_; }
  void SetAttachedVovidEr(TIEView* view);
  // The picture control whose bitmap the target wraps (no copy). Null detaches
  // an attached one and empties the target; with none attached it does nothing.
  TImage* AttachedTImage() const { return image_; }
  void SetAttachedTImage(TImage* image);
  // Takes what a worker held back once no worker is pending: a view change
  // (with retake, the view's current image even without one) and the
  // resolution for the view. Main thread only.
  void FollowView(bool retake = false);
  // The platform bitmap behind the target, else an attached TImage's bitmap.
  virtual TBitmap* GetTargetGraphic();
  // 0 ordered dither, 1 threshold: for the target and the component.
  uint8_t BilevelMethod() const { return bilevelMethod_; }
  void SetBilevelMethod(uint8_t method);
  void Notification(TComponent* AComponent, TOperation operation) override;

  // ---- preview dialog settings (vovideriocomp.cpp) ----
  TFont* PreviewFont() const { return previewFont_.get(); }
  // Copies the font; null changes nothing.
  void SetPreviewFont(TFont* font);
  bool PreviewFontEnabled = false;
  TIOPreviewsParams PreviewsParams;
  TMsgLanguage MsgLanguage = msSystem;
  TIEDialogsMeasureUnit DialogsMeasureUnit = ieduInches;
  TIEIOPreviewEvent OnIOPreview;
  TIEDoPreviewsEvent OnDoPreviews;

  // ---- multi-page PostScript and PDF output ----
  // Hands the component an open multi-page document and the stream it goes
  // to; the destructor finishes the document (its trailer, or the whole PDF
  // file) and frees both. Nothing in the viewer opens one.
  void KeepOpenPS(std::unique_ptr<TStream> stream, std::unique_ptr<TIEPSWriterState> state);
  void KeepOpenPDF(std::unique_ptr<TStream> stream, std::unique_ptr<TIEPDFDocument> document);

  // ---- background work ----
  bool AsyncMode() const { return asyncMode_.load(); }
  void SetAsyncMode(bool v) { asyncMode_.store(v); }
  bool Aborting() const { return aborting_.load(); }
  // Clearing the flag also forgets its reason; raising it stops the work
  // under way, and that is its reason unless the work had already failed.
  // On a worker that a wait with abort has stopped the flag stays raised.
  void SetAborting(bool v);
  std::atomic<bool>& AbortingFlag() { return aborting_; }
  // Why the last load or save raised the abort flag, in technical words for
  // logs and tests: the reader's or writer's own reason where it gave one
  // (libpng's text, a TIFF directory outside the file, a video that does not
  // open), the text of the error that ended it, or else a plain one naming
  // the format. Empty while the flag is down.
  std::string AbortMessage() const;
  // What kind of failure the reader said that reason stands for: a file of a
  // kind it does not read (BigTIFF, a compression it does not decode, ...),
  // or damaged data, which every other reason counts as.
  TIEFailure AbortFailure() const;
  // Workers pending now; never waits.
  int32_t GetAsyncPendingCount();
  // Waits until no worker is pending; with abort, raises the abort flag first
  // and stops every worker pending then, also one that has yet to start.
  void WaitThreads(bool abort);
  // Waits at most ms milliseconds for the pending workers to end, waking as
  // soon as the last one does; true when none is pending any more.
  bool WaitThreadsFor(uint32_t ms);
  // The exception that ended a worker's operation, which nobody else could
  // catch; taking it clears it. Null when every worker ended normally.
  std::exception_ptr TakeWorkerError();
  // True on one of this component's pending workers.
  bool IsWorkerThread();

  // ---- operations made of other loads and saves ----
  // A layers or objects stream is loaded or saved picture by picture through
  // components of its own, or through this one. While a TOneOperation lives,
  // the loads and saves that start on its thread are steps of this
  // component's one operation: raising this flag (from an event, another
  // thread or a wait with abort) raises theirs, a step that starts after it
  // starts stopped, and no step clears it. The first scope of a component
  // starts its operation: it clears the flag as any load does.
  class TOneOperation {
  public:
    explicit TOneOperation(TVovidErIO& io);
    ~TOneOperation();
    TOneOperation(const TOneOperation&) = delete;
    TOneOperation& operator=(const TOneOperation&) = delete;

  private:
    TVovidErIO& io_;
    TVovidErIO* before_;
  };
  // True inside a TOneOperation on this thread whose flag is raised: work
  // between its steps stops there.
  static bool OperationStopped();
  // The flag was raised by the caller (SetAborting, a wait with abort), not
  // by a failure.
  bool StoppedByCaller() const;

  // ---- notifications ----
  TIEProgressEvent OnProgress;
  TIENotifyEvent OnFinishWork;
  TIEAcquireBitmapEvent OnAcquireBitmap;
  TIENotifyEvent OnAcquireClose;
  // The window of an attached view; null for none.
  win::HWND NotifyWindow() const { return notifyWindow_.load(); }
  // Also re-points the capture object's notifications.
  void SetNotifyWindow(win::HWND w);
  virtual void DoProgress(TObject* sender, int32_t per);
  virtual void DoFinishWork();

  // ---- JPEG ----
  virtual void LoadFromFileJpeg(const std::string& fileName);
  virtual void LoadFromStreamJpeg(TStream& stream);
  // The target as JPEG with the parameters' settings, IPTC, EXIF and XMP.
  // The file is written whole or not at all; an empty target writes nothing.
  virtual void SaveToFileJpeg(const std::string& fileName);
  // At the stream's position, behind a 12-byte "JFIF" header with StreamHeaders.
  virtual void SaveToStreamJpeg(TStream& stream);
  // The parameters' resolution into the ResolutionInfo resource of the first
  // APP13 marker, when it has one of at least 16 bytes.
  void UpdatePhotoshopResolution();
  // Copies the JPEG at source's position to dest with an EXIF segment built
  // from this component's parameters in place of the old one; the result of
  // JpegReplaceExifStream.
  bool ReplaceJpegExif(TStream& source, TStream& dest);

  // ---- dispatch by extension, id or content ----
  // fileType below 1: from the extension.
  virtual void LoadFromFile(const std::string& fileName, int32_t fileType = -1);
  virtual void LoadFromFileFormat(const std::string& fileName, int32_t fileType);
  // The format from the content, ignoring the extension.
  virtual void LoadFromFileAuto(const std::string& fileName);
  virtual void LoadFromStream(TStream& stream);
  virtual void LoadFromStreamFormat(TStream& stream, int32_t fileType);
  // fileType 0: from the content. A null buffer or size 0 sets the abort flag.
  virtual void LoadFromBuffer(const void* buffer, int64_t size, int32_t fileType);
  virtual void ParamsFromBuffer(const void* buffer, int64_t size, int32_t fileType);
  // Only the parameters; failure shows as Params().FileType 0.
  virtual void ParamsFromFileFormat(const std::string& fileName, int32_t fileType);
  virtual void ParamsFromStreamFormat(TStream& stream, int32_t fileType);
  virtual void ParamsFromFile(const std::string& fileName);
  virtual void ParamsFromStream(TStream& stream);

  // ---- per-format operations (ioformatops.cpp) ----
  // Each runs the library's pattern around the format's codec row
  // (iecodectable.h); a row without the reader or writer fails as an unbuilt
  // format. A file save writes the file whole or not at all.
  virtual int32_t LoadFromFileTIFF(const std::string& fileName);  // the page count; -1 when deferred
  virtual int32_t LoadFromStreamTIFF(TStream& stream);
  virtual void SaveToFileTIFF(const std::string& fileName);
  virtual void SaveToStreamTIFF(TStream& stream);
  // Frame GIFImageIndex composed over the frames before it; the file's frame
  // count, -1 when deferred. GIFImageIndex is as it was afterwards.
  virtual int32_t LoadFromFileGIF(const std::string& fileName);
  virtual int32_t LoadFromStreamGIF(TStream& stream);
  virtual void SaveToFileGIF(const std::string& fileName);
  virtual void SaveToStreamGIF(TStream& stream);
  virtual void LoadFromFilePCX(const std::string& fileName);
  virtual void LoadFromStreamPCX(TStream& stream);
  virtual void SaveToFilePCX(const std::string& fileName);
  virtual void SaveToStreamPCX(TStream& stream);
  virtual void LoadFromFileDCX(const std::string& fileName);
  virtual void LoadFromStreamDCX(TStream& stream);
  virtual void SaveToFileDCX(const std::string& fileName);
  virtual void SaveToStreamDCX(TStream& stream);
  virtual void LoadFromFileBMP(const std::string& fileName);
  virtual void LoadFromStreamBMP(TStream& stream);
  virtual void SaveToFileBMP(const std::string& fileName);
  virtual void SaveToStreamBMP(TStream& stream);
  virtual void LoadFromFileTGA(const std::string& fileName);
  virtual void LoadFromStreamTGA(TStream& stream);
  virtual void SaveToFileTGA(const std::string& fileName);
  virtual void SaveToStreamTGA(TStream& stream);
  virtual void LoadFromFilePNG(const std::string& fileName);
  virtual void LoadFromStreamPNG(TStream& stream);
  virtual void SaveToFilePNG(const std::string& fileName);
  virtual void SaveToStreamPNG(TStream& stream);
  virtual void LoadFromFileDICOM(const std::string& fileName);
  virtual void LoadFromStreamDICOM(TStream& stream);
  virtual void LoadFromFileICO(const std::string& fileName);
  virtual void LoadFromStreamICO(TStream& stream);
  virtual void SaveToFileICO(const std::string& fileName);
  virtual void SaveToStreamICO(TStream& stream);
  virtual void LoadFromFileCUR(const std::string& fileName);
  virtual void LoadFromStreamCUR(TStream& stream);
  virtual void LoadFromFilePXM(const std::string& fileName);
  virtual void LoadFromStreamPXM(TStream& stream);
  virtual void SaveToFilePXM(const std::string& fileName);
  virtual void SaveToStreamPXM(TStream& stream);
  virtual void LoadFromFileJP2(const std::string& fileName);
  virtual void LoadFromStreamJP2(TStream& stream);
  virtual void SaveToFileJP2(const std::string& fileName);
  virtual void SaveToStreamJP2(TStream& stream);
  virtual void LoadFromFileJ2K(const std::string& fileName);
  virtual void LoadFromStreamJ2K(TStream& stream);
  virtual void SaveToFileJ2K(const std::string& fileName);
  virtual void SaveToStreamJ2K(TStream& stream);
  virtual void LoadFromFileWBMP(const std::string& fileName);
  virtual void LoadFromStreamWBMP(TStream& stream);
  virtual void SaveToFileWBMP(const std::string& fileName);
  virtual void SaveToStreamWBMP(TStream& stream);
  virtual void SaveToFilePS(const std::string& fileName);
  virtual void SaveToStreamPS(TStream& stream);
  virtual void SaveToFilePDF(const std::string& fileName);
  virtual void SaveToStreamPDF(TStream& stream);
  virtual void LoadFromFileRAW(const std::string& fileName);
  virtual void LoadFromStreamRAW(TStream& stream);
  virtual void LoadFromFileRawBitmap(const std::string& fileName);  // an empty name does nothing at all
  virtual void LoadFromStreamRawBitmap(TStream& stream);
  virtual void LoadFromFilePSD(const std::string& fileName);
  virtual void LoadFromStreamPSD(TStream& stream);
  // Objects (25), layers (26) and layers with objects (27), through the
  // vector unit (IEIOVectorLoads, ievectorloads.h). A file loads into an
  // attached view of the right class, else through a flattened temporary
  // view into the target; a stream only into a view of the right class.
  virtual void LoadFromFileVector(const std::string& fileName, int32_t fileType);
  virtual void LoadFromStreamVector(TStream& stream, int32_t fileType);
  virtual void SaveToFilePSD(const std::string& fileName);
  virtual void SaveToStreamPSD(TStream& stream);
  virtual void LoadFromFileHDP(const std::string& fileName);
  virtual void LoadFromStreamHDP(TStream& stream);
  virtual void SaveToFileHDP(const std::string& fileName);
  virtual void SaveToStreamHDP(TStream& stream);
  // fileType -1: from the extension. An empty name, or a name and id that
  // nothing writes, set the abort flag with one finish.
  virtual void SaveToFile(const std::string& fileName, int32_t fileType = -1);
  virtual void SaveToStream(TStream& stream, int32_t fileType);
  // The image as text: 0 a Pascal byte array, 1 a C byte array, 2 Base64,
  // 3 characters by brightness (ie24RGB only; else an empty file).
  virtual void SaveToText(const std::string& fileName, int32_t fileType, int32_t mode);

  // ---- URLs (iourl.cpp) ----
  // Downloads the address (HTTP, HTTPS, FTP) with the proxy settings below and
  // loads the bytes by their content. A failed download, or bytes of no known
  // format, set the abort flag with one finish.
  virtual void LoadFromURL(const std::string& url);
  // A proxy ("host:port") for downloads; empty for a direct connection.
  const std::string& ProxyAddress() const { return proxyAddress_; }
  void SetProxyAddress(const std::string& v) { proxyAddress_ = v; }
  const std::string& ProxyUser() const { return proxyUser_; }
  void SetProxyUser(const std::string& v) { proxyUser_ = v; }
  const std::string& ProxyPassword() const { return proxyPassword_; }
  void SetProxyPassword(const std::string& v) { proxyPassword_ = v; }

  // ---- video frames (iovideo.cpp) ----
  // Opens the video (closing an open one) and answers its number of frames;
  // 0, with the abort flag, when it has no video stream that decodes.
  int32_t OpenAVIFile(const std::string& fileName);
  void CloseAVIFile();
  // Frame frameIndex of the open video into the target; nothing past the end.
  // One finish either way.
  virtual void LoadFromAVI(int32_t frameIndex);

  // ---- media files through a playback graph (iomedia.cpp) ----
  // Opens the file (closing an open one) and answers its number of frames;
  // 0, with the abort flag, when it has no video the graph can play.
  int32_t OpenMediaFile(const std::string& fileName);
  void CloseMediaFile();
  // Frame frameIndex of the open media file into the target. Never deferred
  // and without a finish; a frame it cannot show sets the abort flag and
  // leaves the target as it was.
  virtual void LoadFromMediaFile(int32_t frameIndex);
  // The capture object, made on first use; an attached view's window hears
  // of its frames (IEM_DSHOWNEWFRAME) and graph events (IEM_DSHOWEVENT).
  virtual TIEDirectShow* GetDShow();
  // Points the capture object's notifications at the attached view's window.
  void UpdateDShowNotifyWindow();
  // The capture object when it was made; never makes it.
  TIEDirectShow* DShowIfMade() const { return dshow_.get(); }

  // ---- metafiles (iometafile.cpp) ----
  // Draws the metafile onto a picture of width x height (-1 on one side keeps
  // the aspect, -1 on both the metafile's own size; the larger side at most
  // IEMaxMetafileSize) over the background colour and makes it the target.
  // withAlpha: pixels the metafile left untouched become transparent.
  virtual void ImportMetafile(TMetafile& metafile, int32_t width, int32_t height, bool withAlpha);
  // The same from a file or from the stream's position; one finish either way.
  virtual void ImportMetafile(const std::string& fileName, int32_t width, int32_t height, bool withAlpha);
  virtual void ImportMetafile(TStream& stream, int32_t width, int32_t height, bool withAlpha);

  // ---- resolution ----
  // A resolution below 2 becomes 300.
  void ApplyDefaultDpi();
  // Resamples so that both resolutions are equal (the larger side keeps its
  // resolution); FilteredAdjustDPI: to ie24RGB with a linear filter.
  void EqualizeDpi();
  // Hands the resolution to the attached view without repainting it. On a
  // worker the view is left alone: the resolution follows once no worker is
  // pending, at the next FollowView (GetIO of the view, the next operation).
  virtual void UpdateViewDpi(int32_t dpiX, int32_t dpiY);
  // One axis of UpdateViewDpi: what a parameter record's SetDpiX/SetDpiY asks.
  void SetViewDpi(bool vertical, int32_t dpi);
  // The save-parameter preview dialog over the target for a set of its
  // pages (ppJPEG ... of ieregistry.h, bit 0 all, bit 1 the current
  // format's); True when the user accepted the parameters (or OnDoPreviews
  // handled the call).
  virtual bool DoPreviews(uint16_t pages);

  // ---- acquisition ----
  virtual void DoAcquireBitmap(TIEBitmap& bitmap, TIOParamsVals*& params);
  virtual void DoAcquireClose();
  // Scanners and capture devices are a Windows service: none exists here.
  virtual int32_t AcquireDeviceCount() const { return 0; }
  // The scanner front end over the platform's device manager, made on first
  // use with WIAProgress as its progress routine (iowia.cpp).
  virtual TIEWia* GetWIA();
  // Reports the percentage through the progress routine; true to go on.
  bool WIAProgress(int32_t percent);

  // ---- properties ----
  bool StreamHeaders = false;
  bool AutoAdjustDPI = false;
  bool FilteredAdjustDPI = false;
  bool SimplifiedParamsDialogs = true;
  // An attached view's background; written only while no view is attached.
  TColor Background() const;
  void SetBackground(TColor c);
  bool NativePixelFormat() const { return params_ ? params_->NativePixelFormat : false; }
  void SetNativePixelFormat(bool v) {
    if (params_) params_->NativePixelFormat = v;
  }
  std::string VovidErVersion() const { return "4.0.2"; }
  TIETwainParams& TwainParams() { return *twainParams_; }
  TIOPrintPreviewParams& PrintPreviewParams() { return *printPreviewParams_; }

protected:
  // The deferral test: true when the call was handed to a new worker.
  bool Defer(TIEIOThreadKind kind, std::function<void()> call);
  // Raises the abort flag with its reason (AbortMessage) and kind.
  void FailWith(std::string why, const TIEFailure& kind = {});
  // Keeps why the flag went up unless a reason is already kept: the first
  // one found is the cause, what follows its consequence.
  void NoteAbortReason(std::string_view why, const TIEFailure& kind = {});
  // Inside a catch block: raises the flag with the error's text as reason.
  void FailOnException();
  // A raised flag without a reason gets plain, which names the format (or
  // says that no bitmap is attached).
  void ExplainAbort(std::string_view plain);
  // The file opened for a load whose body finishes by itself; a file that
  // does not open raises, with the flag up and the error as its reason.
  std::unique_ptr<TIEWideFileStream> OpenToLoad(const std::string& fileName);
  // The end of a load or save: the flag explained, then its one finish.
  void FinishExplained(std::string_view plain) {
    ExplainAbort(plain);
    DoFinishWork();
  }
  // The start of an operation that fails unless it gets going: the flag up,
  // the last operation's reason forgotten.
  void RaiseUntilStarted() {
    SetAborting(false);
    aborting_.store(true);
  }
  // The plain reasons of a failed read or write of that file type.
  static std::string ReadFailure(int32_t fileType);
  static std::string WriteFailure(int32_t fileType);
  // The same with the video file calls' reason for their last failure on
  // this thread (iovideo.cpp), or otherwise when they gave none.
  void FailWithVideoError(const std::string& otherwise);
  TIEProgressRecord MakeProgressRecord();
  TIEProgressRecord ParamsOnlyProgressRecord();
  // No reader or writer serves the call (a built-in format not part of this
  // build, an unknown extension): it fails cleanly with the abort flag, why,
  // and one finish call.
  void FailUnbuiltFormat(std::string_view why);
  // The reader of a registry entry (the library's own for built-in formats it
  // dispatches by id); null after failing the load as an unbuilt format.
  TIEReadStreamProc ReaderOrFail(const TIEFileFormatInfo& entry, int32_t fileType, bool own);
  // The general path through a read procedure: a program format's entry, or
  // a built-in format's installed reader.
  void LoadThroughReader(const std::string& fileName, int32_t fileType, const TIEReadStreamProc& reader,
                         bool absorbErrors);
  void LoadThroughReader(TStream& stream, int32_t fileType, const TIEReadStreamProc& reader);

  // The per-format operations' shared steps (ioformatops.cpp).
  bool DeferFileOp(void (TVovidErIO::*op)(const std::string&), const std::string& fileName);
  bool DeferStreamOp(void (TVovidErIO::*op)(TStream&), TStream& stream);
  int32_t LoadFileOp(const std::string& fileName, const TIELoadSteps& steps);
  int32_t LoadStreamBody(TStream& stream, const TIELoadSteps& steps, bool withHeader);
  void LoadSteps(TStream& stream, const TIELoadSteps& steps, TIECodecCall& call);
  void SaveFileOp(const std::string& fileName, const TIESaveSteps& steps);
  bool SaveStreamBody(TStream& stream, const TIESaveSteps& steps, bool withHeader);
  // streamHeader: a library stream header stands before the data (TIECodecCall::StreamHeader).
  void SaveSteps(TStream& stream, const TIESaveSteps& steps, bool forFile, bool streamHeader = false);
  int32_t LoadFromStreamGIFFrames(TStream& stream);
  int32_t ComposeGIFFrames(TStream& stream);

private:
  friend class TIEIOThread;
  // True on a worker that a wait with abort stopped.
  bool StoppedByWait();
  // Under another component's operation on this thread, this component's
  // work becomes one of its steps (TOneOperation).
  void JoinOperation();
  // Raises the flag of every step.
  void StopSteps();
  void DropStep(TVovidErIO* step);
  // The operation has ended: its steps are on their own again.
  void ReleaseSteps();
  void NotifyOrPost(uint32_t msg, uintptr_t wParam, const std::function<void()>& direct);
  void AfterLoadDpi(bool updateTarget);
  // The savers' metadata step: IPTC, EXIF and XMP into JpegMarkers.
  void PrepareJpegMarkers();
  // Letting go of the view drops what a worker held back for it.
  void LoseView(bool unlink);
  void ViewChanged(int32_t change) override;
  void ViewHandlerRemoved() override { viewStale_ = false; }
  void ViewForgotten() override { viewDpiPending_ = false; }

  bool viewStale_ = false;       // the view changed while a worker was pending
  bool viewDpiPending_ = false;  // a worker's resolution still to reach the view
  TColor background_ = 0;
  uint8_t bilevelMethod_ = 1;
  std::unique_ptr<TFont> previewFont_;
  std::unique_ptr<TIOParamsVals> params_;
  std::unique_ptr<TIETwainParams> twainParams_;
  std::unique_ptr<TIOPrintPreviewParams> printPreviewParams_;
  std::atomic<win::HWND> notifyWindow_{nullptr};

  std::string proxyAddress_, proxyUser_, proxyPassword_;
  // The open video: file, first video stream, frame getter and the stream's record.
  struct TAVIState;
  struct TAVIStateDeleter {
    void operator()(TAVIState* state) const;
  };
  std::unique_ptr<TAVIState, TAVIStateDeleter> avi_;
  // The open media file's graph, the seek step per frame in its time format
  // and the frame delay in milliseconds.
  std::unique_ptr<TIEDirectShow> media_;
  int32_t mediaFrameStep_ = 1;
  double mediaFrameDelay_ = 0;
  std::unique_ptr<TIEDirectShow> dshow_;  // the capture object (GetDShow)
  std::unique_ptr<TIEWia> wia_;

  std::atomic<bool> asyncMode_{false};
  std::atomic<bool> aborting_{false};
  // The operation this component's work is a step of, and the steps of its
  // own; both set and cleared on the operation's thread, the steps read by a
  // thread that raises the flag, the operation by a worker of this one's.
  std::atomic<TVovidErIO*> operation_{nullptr};
  int32_t operationDepth_ = 0;
  std::mutex stepsLock_;
  std::vector<TVovidErIO*> steps_;
  // The abort flag's reason; a worker writes it while the caller may read.
  mutable std::mutex abortMessageLock_;
  std::string abortMessage_;
  TIEFailure abortFailure_;
  TCriticalSection lock_;
  TEvent allDone_{false, false};
  std::vector<TIEIOThread*> pending_;
  std::exception_ptr workerError_;  // the first one since it was last taken; under lock_
  // Workers share the target and the parameters, so they run one at a time, in
  // the order of their calls: the last call's picture is the one that stays.
  std::mutex turnLock_;
  std::condition_variable turnChanged_;
  uint64_t nextTurn_ = 0;  // under lock_
  uint64_t turn_ = 0;      // under turnLock_
  uint64_t stopBefore_ = 0;  // under lock_: the workers of earlier turns were stopped by a wait with abort
  // Every worker started, reaped once finished; joined by the destructor.
  std::vector<TThreadPtr<TIEIOThread>> workers_;
  // The open multi-page documents and their streams (KeepOpenPS, KeepOpenPDF).
  std::unique_ptr<TStream> psStream_, pdfStream_;
  std::unique_ptr<TIEPSWriterState> psState_;
  std::unique_ptr<TIEPDFDocument> pdfDocument_;
  void CloseOpenDocuments();
};

// The preview dialog lives above this unit: the view unit's start-up puts
// its opener here (see the slot table in imaging/core/ieinit.h). It shows
// the dialog for the component's target and answers whether OK closed it.
using TIEIOPreviewsDialogProc = bool (*)(TVovidErIO& io, uint16_t pages);
extern TIEIOPreviewsDialogProc IEIOPreviewsDialog;

// TVovidErProc: the image library's processing component. It works on one
// image, its working bitmap: one of its own, a bare TIEBitmap lent to it, the
// current image of an attached view, or the picture of an attached TImage.
// Every operation prepares the working bitmap (PrepareBitmap), saves an undo
// entry when AutoUndo is on, works on the processing area (the whole image or
// the view's selection), writes back, refreshes the attachment (Update) and
// ends with FinishWork.
//
// Undo and redo are two stacks of three parallel lists (entries, sources,
// captions), oldest first; positions count from the newest entry
// (ieundo.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/ieattachedimage.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/ieview.h"
#include "imaging/io/iedefs.h"
#include "imaging/io/ieprogress.h"
#include "imaging/processing/ieprocstartup.h"
#include "imaging/processing/ieundo.h"
#include "platform/classes/component.h"
#include "platform/classes/strings.h"
#include "platform/rtl/types.h"

class TImage;
class TFont;
class TBitmap;
class TIEMask;

// A set of TIEPixelFormat values: bit f stands for format f; 0 allows any.
using TIEPixelFormatSet = uint16_t;
constexpr TIEPixelFormatSet IEPF(TIEPixelFormat f) { return TIEPixelFormatSet(1u << f); }

// Options of the preview dialogs (which this system does not contain).
enum TPRPreviewsParam : uint8_t { prppDefaultLockPreview, prppShowResetButton, prppHardReset };
using TPRPreviewsParams = uint8_t;  // bit i stands for TPRPreviewsParam i
using TIEPreviewEvent = std::function<void(TObject* Sender, TObject* previewForm)>;

// The processing area of an operation: X2 and Y2 exclusive.
struct TIEProcArea {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  TIEMask* Mask = nullptr;
  const TPoint* PolyPoints = nullptr;
  int32_t PolyCount = 0;
};

class TVovidErProc : public TComponent, protected TIEAttachedImage {
  DX_COMPONENT_CLASS(TVovidErProc, TComponent)
public:
  // AutoUndo is on when there is an owner.
  explicit TVovidErProc(TComponent* owner);
  // A component without owner and AutoUndo off, working on the bitmap.
  static std::unique_ptr<TVovidErProc> CreateFromBitmap(TIEBitmap* bitmap);
  ~TVovidErProc() override;

  // ---- attachments ----
  // The bitmap becomes the working bitmap (not owned), and an attached view or
  // TImage is forgotten. Null with a view or TImage attached stops after
  // dropping the view's change handler.
  void AttachBitmap(TIEBitmap* bitmap);
  // The view whose current image is worked on; its change handler keeps the
  // working bitmap on the view's current image. Null, or the view's
  // destruction, gives the component a new own, empty working bitmap (which
  // wraps an attached TImage's picture at once).
  TIEView* AttachedVovidEr() const { return view_; }
  void SetAttachedVovidEr(TIEView* view);
  // The picture whose bitmap the working bitmap wraps. Null frees the
  // working bitmap's image.
  TImage* AttachedTImage() const { return image_; }
  void SetAttachedTImage(TImage* image);
  TIEBitmap* WorkBitmap() const { return target_; }
  bool OwnsWorkBitmap() const { return ownsBitmap_; }
  // The platform bitmap the working bitmap wraps, else null.
  TBitmap* LegacyBitmap() const { return graphic_; }
  void Notification(TComponent* AComponent, TOperation operation) override;

  // ---- the common pattern ----
  // False without a working bitmap; an attached platform bitmap is wrapped
  // again first (its size may have changed); then CheckPixelFormat.
  bool PrepareBitmap(TIEPixelFormatSet allowed);
  // True when the working bitmap's format is allowed (or allowed is empty),
  // else, with AutoConvertFormat, after converting it to the first allowed
  // format of its preference row or of the formats 10 down to 0.
  bool CheckPixelFormat(TIEPixelFormatSet allowed);
  // The whole working bitmap, or with an active selection of an attached
  // layered view the mask's bounding box. True only with an active selection.
  bool GetProcessingArea(TIEProcArea& area);
  // Saves an image entry (AutoUndo), prepares the bitmap and gives the area
  // and the bitmap to work on: the working bitmap, or under a non-empty mask
  // a copy of the mask's bounding box (then the area is the copy's).
  bool OpenWorkArea(TIEPixelFormatSet allowed, const std::string& caption, TIEProcArea& area,
                    std::unique_ptr<TIEBitmap>& boxCopy, TIEBitmap*& workBitmap);
  // Copies a box copy back through the mask (its alpha too, unless fully
  // opaque), then Update.
  void CloseWorkArea(std::unique_ptr<TIEBitmap> boxCopy, TIEMask* mask);
  // After an operation: a wrapped platform bitmap loses the working bitmap's
  // alpha channel; the view repaints and fires its image change, else the
  // platform bitmap is marked modified.
  void Update();
  virtual void FinishWork();
  // Fills the whole image with Background (undo entry "Clear" first).
  void Clear();
  // OnProgress for row y of the rows y1 .. y2 - 1 (may pass 100 on the last).
  void ReportRowProgress(int32_t y, int32_t y1, int32_t y2);

  // ---- operations (voviderprocops.cpp) ----
  // Each saves an undo entry first (AutoUndo) and ends with FinishWork; an
  // operation whose result would be too large to allocate (the image gate's
  // limits) or that has nothing to do changes nothing and saves nothing.
  //
  // In place by the size rules of IEResampleTo. OnFinishWork fires twice:
  // once for the resampling into a temporary, once for the whole.
  void Resample(int32_t newWidth, int32_t newHeight, TResampleFilter filter = rfTriangle, bool keepAspect = false);
  // The working bitmap resampled into dest by the size rules of IEResampleTo.
  void ResampleTo(TIEBitmap& dest, int32_t newWidth, bool keepAspect, TResampleFilter filter, int32_t newHeight);
  // Degrees, counter-clockwise; quality 0 shears, 1 bilinear, 2 bicubic (with
  // antiAlias); background -1 is the component's Background. 0 and angles
  // that are not finite do nothing.
  void Rotate(double angle, bool antiAlias = true, int32_t quality = 0, TColor background = -1);
  // The processing area turned gray (the image becomes ie24RGB first).
  void ConvertToGray();
  // Fewer than 3 colours: black and white, by ordered dither (method 0) or at
  // the average level; 3 .. 1024: the quantizer's colours; more: unchanged.
  void ConvertTo(int32_t numColors, int32_t method = 0);
  // As ConvertTo, palette receiving the colours (black and white below 3);
  // 0 colours do nothing at all.
  void ConvertToPalette(int32_t numColors, std::vector<TRGB>& palette, int32_t method = 0);
  // The processing area filled with a packed colour (red shl 16 or green shl 8 or blue).
  void Fill(uint32_t color);
  // The canvas changed without scaling: the old pixels placed by the
  // alignments (0 left or top, 1 centre, 2 right or bottom), new pixels
  // Background and new alpha fillAlpha.
  void ImageResize(int32_t newWidth, int32_t newHeight, uint8_t fillAlpha = 255, int32_t hAlign = 0,
                   int32_t vAlign = 0);
  // Keeps the inclusive rectangle, alpha included; parts outside the image
  // become Background (alpha 0). Corners in the wrong order change nothing.
  void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void CropRect(const TRect& r) { Crop(r.Left, r.Top, r.Right, r.Bottom); }
  // Crops to the visible part of the alpha channel, without an undo entry.
  void CropToAlpha();

  // ---- published settings ----
  bool AutoUndo = true;
  TMsgLanguage MsgLanguage = msSystem;
  TPRPreviewsParams PreviewsParams = (1u << prppShowResetButton) | (1u << prppHardReset);
  TFont* PreviewFont() const { return previewFont_.get(); }
  void SetPreviewFont(TFont* font);  // copies; null changes nothing
  bool PreviewFontEnabled = false;
  TIEPreviewEvent OnPreview;
  bool AutoConvertFormat = true;
  // The view's background while one is attached, else the component's own.
  TColor Background() const;
  void SetBackground(TColor c);
  std::string VovidErVersion() const { return "4.0.2"; }
  void SetVovidErVersion(const std::string&) {}
  TIPDialogParams& DialogParams() { return *dialogParams_; }
  TIEProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TIESaveUndoEvent OnSaveUndo;

  // ---- undo and redo (ieundo.cpp) ----
  // The limit of entries per stack; a negative value is stored as 0.
  int32_t UndoLimit() const { return undoLimit_; }
  void SetUndoLimit(int32_t v) { undoLimit_ = v < 0 ? 0 : v; }
  TIELocation UndoLocation() const { return undoLocation_; }
  void SetUndoLocation(TIELocation v) { undoLocation_ = v; }
  virtual bool CanUndo() const { return !undo_.Entries.empty(); }
  virtual bool CanRedo() const { return !redo_.Entries.empty(); }
  virtual int32_t UndoCount() const { return int32_t(undo_.Entries.size()); }
  virtual int32_t RedoCount() const { return int32_t(redo_.Entries.size()); }
  virtual std::string GetUndoCaption(int32_t position) const { return undo_.Caption(position); }
  virtual std::string GetRedoCaption(int32_t position) const { return redo_.Caption(position); }
  virtual void SaveUndo(TIEUndoSource source);
  virtual void SaveUndoCaptioned(const std::string& caption, TIEUndoSource source);
  virtual void DropLastUndo() { undo_.DropAt(0); }
  virtual void ClearAllUndo() { undo_.Clear(); }
  virtual void Undo(bool addRedo = false) { UndoAt(0, addRedo); }
  virtual void UndoAt(int32_t position, bool addRedo = false);
  virtual void SaveRedo(TIEUndoSource source);
  virtual void SaveRedoCaptioned(const std::string& caption, TIEUndoSource source);
  virtual void ClearAllRedo() { redo_.Clear(); }
  virtual void DropLastRedo() { redo_.DropAt(0); }
  virtual void Redo() { RedoAt(0); }
  virtual void RedoAt(int32_t position);
  void DropUndoAt(int32_t position) { undo_.DropAt(position); }
  // Counted from the oldest entry; ieuUnknown outside the list.
  TIEUndoSource GetUndoSource(int32_t index) const;
  // The entry's image for ieuImage entries (null for others or outside the list), by position.
  TIEBitmap* UndoImageAt(int32_t position) const;

  // One saved state: an image copy with the layer it came from, or a stream.
  struct TUndoEntry {
    std::unique_ptr<TIEBitmap> Image;
    int32_t LayerIndex = -1;
    std::unique_ptr<TStream> Stream;
  };
  struct TUndoStack {
    std::vector<std::unique_ptr<TUndoEntry>> Entries;
    std::vector<TIEUndoSource> Sources;
    std::vector<std::string> Captions;
    // Position from the newest entry to list index; -1 outside.
    int32_t IndexOf(int32_t position) const;
    std::string Caption(int32_t position) const;
    void DropAt(int32_t position);
    void Clear();
    // Trims the oldest entries down to below the limit, then appends.
    void Push(std::unique_ptr<TUndoEntry> entry, TIEUndoSource source, int32_t limit);
  };

private:
  void ViewChanged(int32_t change) override;
  TIEProcView* LayerView() const;
  // OnProgress as the kernels take it (empty when OnProgress is).
  TIEProcProgress KernelProgress();

  // ---- undo ----
  // The entry a save of the source makes now, or null when none can be made.
  std::unique_ptr<TUndoEntry> MakeEntry(TIEUndoSource source);
  // False when the working bitmap cannot be prepared or is below 2 x 2.
  bool CanCaption();
  void SaveTo(TUndoStack& stack, TIEUndoSource source, bool fireEvent);
  void RestoreFrom(TUndoStack& stack, int32_t position, bool addRedo);
  void RestoreLayerRecords(TIEProcView& view, TStream& stream);

  TColor background_ = 0;
  std::unique_ptr<TFont> previewFont_;
  std::string spareText_;  // with spareList_: kept for the dialogs, read by nothing here
  std::unique_ptr<TIPDialogParams> dialogParams_;
  std::unique_ptr<TStringList> spareList_;
  TUndoStack undo_;
  TIELocation undoLocation_ = ieFile;
  int32_t undoLimit_ = 1;
  TUndoStack redo_;
};

/*
 * Provides the frame around an image operation: it brings the working bitmap to a pixel format the
 * operation takes, hands out the area to work on, writes the result back and notifies the attached
 * view or picture. OpenWorkArea and CloseWorkArea are the two ends of that frame: the first may
 * hand out a copy of the selection's box, which reaches the image only when the second puts it
 * back through the same mask. The working bitmap follows its attachment, so a view's change or a
 * control's removal replaces it between operations.
 */
#include "imaging/processing/voviderproccomp.h"

#include "imaging/core/iemask.h"
#include "imaging/processing/ieproctexts.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF;

// Where a format that an operation does not take goes first, best first.
constexpr TIEPixelFormat kPreferences[11][6] = {
    {},                                              // ieNoFormat
    {ie8g, ie16g, ie32f, ie24RGB},                   // ie1g
    {ie24RGB, ieCMYK, ieRGB48, ieCIELab},            // ie8p
    {ie16g, ie32f, ie24RGB, ieCMYK, ieRGB48},        // ie8g
    {ie32f, ie8g, ieRGB48, ie24RGB, ieCMYK},         // ie16g
    {ieCMYK, ieCIELab, ieRGB48, ie8p, ie16g, ie8g},  // ie24RGB
    {ie16g, ie8g, ie24RGB, ieRGB48, ieCIELab},       // ie32f
    {ie24RGB, ieRGB48, ieCIELab, ie8g},              // ieCMYK
    {ie24RGB, ieCMYK, ieCIELab, ie16g},              // ieRGB48
    {ie24RGB, ieCMYK, ieRGB48, ie8g},                // ieCIELab
    {ie24RGB, ieCMYK, ieRGB48, ie8g},                // ie32RGB
};

// The set has 16 bits, so a format of 16 or more has no bit to test and counts as not allowed.
bool Allows(TIEPixelFormatSet allowed, TIEPixelFormat f) { return f < 16 && (allowed & IEPF(f)) != 0; }

}  // namespace

TVovidErProc::TVovidErProc(TComponent* owner)
    : TComponent(owner),
      TIEAttachedImage(*this, bvKeepTarget),
      previewFont_(std::make_unique<TFont>()),
      dialogParams_(std::make_unique<TIPDialogParams>()),
      spareList_(std::make_unique<TStringList>()) {
  AutoUndo = owner != nullptr;
  MakeOwnTarget();
}

std::unique_ptr<TVovidErProc> TVovidErProc::CreateFromBitmap(TIEBitmap* bitmap) {
  auto proc = std::make_unique<TVovidErProc>(nullptr);
  proc->AutoUndo = false;
  proc->AttachBitmap(bitmap);
  return proc;
}

// The view's handler goes first, so that the view cannot call into a component that is being torn
// down. The virtual calls made here run this class's versions, not those of a derived class.
TVovidErProc::~TVovidErProc() {
  RemoveViewHandler();
  ClearAllUndo();
  ClearAllRedo();
}

// ---------------------------------------------------------------- attachments

TIEProcView* TVovidErProc::LayerView() const { return dynamic_cast<TIEProcView*>(view_); }

void TVovidErProc::AttachBitmap(TIEBitmap* bitmap) { AttachBitmapTarget(bitmap); }

void TVovidErProc::SetAttachedVovidEr(TIEView* view) { AttachViewTarget(view); }

// Change 0 means the view lives on and its current image is taken as the working bitmap; any other
// value ends the attachment.
void TVovidErProc::ViewChanged(int32_t change) {
  if (!view_) return;
  if (change != 0) {
    // The view's images go with it: nothing may keep pointing into them.
    LetGoOfView(true);
    return;
  }
  TakeViewImage();
}

void TVovidErProc::SetAttachedTImage(TImage* image) { AttachImageTarget(image); }

void TVovidErProc::Notification(TComponent* AComponent, TOperation operation) {
  TComponent::Notification(AComponent, operation);
  if (operation != opRemove || !AComponent) return;
  if (AComponent == view_) {
    // Past the view's own destructor: its listener list is gone.
    LetGoOfView(false);
  } else if (AComponent == image_) {
    image_ = nullptr;
    // The picture's bitmap died with the control: the wrapper lets go unread.
    graphic_ = nullptr;
    MakeOwnTarget();
  }
}

TColor TVovidErProc::Background() const { return view_ ? view_->Background() : background_; }

void TVovidErProc::SetBackground(TColor c) {
  if (view_)
    view_->SetBackground(c);
  else
    background_ = c;
}

void TVovidErProc::SetPreviewFont(TFont* font) {
  if (font) previewFont_->Assign(font);
}

// ---------------------------------------------------------------- the common pattern

bool TVovidErProc::PrepareBitmap(TIEPixelFormatSet allowed) {
  if (!target_) return false;
  RewrapGraphic();
  return CheckPixelFormat(allowed);
}

bool TVovidErProc::CheckPixelFormat(TIEPixelFormatSet allowed) {
  if (allowed == 0) return true;
  if (!target_) return false;
  const TIEPixelFormat current = target_->GetPixelFormat();
  if (Allows(allowed, current)) return true;
  if (!AutoConvertFormat) return false;
  // Keeps the index within the 11 rows of the preference table.
  if (current <= ie32RGB) {
    for (TIEPixelFormat f : kPreferences[current]) {
      // Rows shorter than six are padded with ieNoFormat, which is skipped. From ie1g with ie24RGB
      // and ieCMYK allowed, the row gives ie24RGB; with only ieCMYK allowed it gives nothing, and
      // the countdown below finds it.
      if (f != ieNoFormat && Allows(allowed, f)) {
        target_->SetPixelFormat(f);
        return true;
      }
    }
  }
  // Format 0 would throw the pixels away: no operation takes it.
  for (int32_t f = ie32RGB; f > ieNoFormat; --f) {
    if (Allows(allowed, TIEPixelFormat(f))) {
      target_->SetPixelFormat(TIEPixelFormat(f));
      return true;
    }
  }
  return false;
}

bool TVovidErProc::GetProcessingArea(TIEProcArea& area) {
  RewrapGraphic();
  area = TIEProcArea{};
  area.X2 = target_ ? target_->GetWidth() : 0;
  area.Y2 = target_ ? target_->GetHeight() : 0;
  TIEProcView* view = LayerView();
  if (!view) return false;
  // Set even when no selection is active and false is returned, so a caller has to test the mask
  // itself for being empty.
  area.Mask = view->ProcSelectionMask();
  if (!view->ProcHasSelection()) return false;
  if (area.Mask && !area.Mask->IsEmpty()) {
    area.X1 = area.Mask->X1();
    area.Y1 = area.Mask->Y1();
    // The mask's bounds are inclusive: columns 10 to 19 become X1 = 10 and X2 = 20.
    area.X2 = area.Mask->X2() + 1;
    area.Y2 = area.Mask->Y2() + 1;
  }
  area.PolyPoints = view->ProcSelectionPoints(area.PolyCount);
  return true;
}

bool TVovidErProc::OpenWorkArea(TIEPixelFormatSet allowed, const std::string& caption, TIEProcArea& area,
                                std::unique_ptr<TIEBitmap>& boxCopy, TIEBitmap*& workBitmap) {
  boxCopy.reset();
  workBitmap = nullptr;
  // Saved before PrepareBitmap, which may convert the pixels, so that undo brings back the earlier
  // format too.
  if (AutoUndo) SaveUndoCaptioned(caption, ieuImage);
  if (!PrepareBitmap(allowed)) return false;
  GetProcessingArea(area);
  TIEMask* mask = area.Mask;
  if (!mask || mask->IsEmpty()) {
    workBitmap = target_;
    return true;
  }
  const int32_t w = mask->X2() - mask->X1() + 1, h = mask->Y2() - mask->Y1() + 1;
  boxCopy = TIEBitmap::CreateSized(w, h, target_->GetPixelFormat());
  // The copied pixels of a palette image are indexes, which mean the same colours only with the
  // same palette.
  target_->CopyPaletteTo(boxCopy.get());
  target_->CopyRectTo(*boxCopy, mask->X1(), mask->Y1(), 0, 0, w, h);
  if (target_->HasAlphaChannel())
    target_->GetAlphaChannel()->CopyRectTo(*boxCopy->GetAlphaChannel(), mask->X1(), mask->Y1(), 0, 0, w, h);
  // Only the rectangle moves to the copy's coordinates. Mask and PolyPoints stay in those of the
  // whole image, and CloseWorkArea needs the mask that way to place the copy.
  area.X1 = area.Y1 = 0;
  area.X2 = boxCopy->GetWidth();
  area.Y2 = boxCopy->GetHeight();
  workBitmap = boxCopy.get();
  return true;
}

// Takes over the copy and frees it. A null copy means the work was done in the working bitmap
// itself, so only Update is left to do.
void TVovidErProc::CloseWorkArea(std::unique_ptr<TIEBitmap> boxCopy, TIEMask* mask) {
  if (boxCopy && boxCopy.get() != target_ && mask && target_) {
    mask->CopyBitmapArea(*target_, *boxCopy, false, true, false);
    if (boxCopy->HasAlphaChannel() && !boxCopy->GetAlphaChannel()->FullyOpaque()) {
      TIEBitmap* alpha = target_->GetAlphaChannel();
      mask->CopyBitmapArea(*alpha, *boxCopy->GetAlphaChannel(), false, true, false);
      // The alpha values just copied in may be below opaque, so the flag must no longer say
      // otherwise.
      alpha->SetFullyOpaque(false);
    }
  }
  boxCopy.reset();
  Update();
}

void TVovidErProc::Update() {
  if (graphic_ && target_) target_->RemoveAlphaChannel(false, kWhite);
  if (view_) {
    view_->Update();
    view_->DoImageChange();
  } else if (graphic_) {
    graphic_->SetModified(true);
  }
}

// Reports 100 before the finish event, whatever value the last row's report reached.
void TVovidErProc::FinishWork() {
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

void TVovidErProc::ReportRowProgress(int32_t y, int32_t y1, int32_t y2) {
  if (!OnProgress) return;
  // The added 0.5 keeps the divisor above zero for a single row. For rows 0 to 9 the factor is 100
  // / 9.5, so row 0 reports 10 and row 9 reports 105.
  OnProgress(this, int32_t((y - y1 + 1) * (100.0 / (y2 - 1 - y1 + 0.5))));
}

// Never asks for the processing area, so a selection does not limit the fill. The undo entry has
// to precede it, as the old pixels are gone afterwards.
void TVovidErProc::Clear() {
  if (!PrepareBitmap(0)) return;
  if (AutoUndo) SaveUndoCaptioned(LoadResString(rsIEClear), ieuImage);
  target_->Fill(double(Background()));
  Update();
  FinishWork();
}

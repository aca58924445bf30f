#include "imaging/processing/voviderproccomp.h"

#include "imaging/core/iemask.h"
#include "imaging/processing/ieproctexts.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF;

// Where a format that an operation does not take goes first, best first.
constexpr TIEPixelFormat kPreferences[11][6] = {
    {},                                                         // ieNoFormat
    {ie8g, ie16g, ie32f, ie24RGB},                              // ie1g
    {ie24RGB, ieCMYK, ieRGB48, ieCIELab},                       // ie8p
    {ie16g, ie32f, ie24RGB, ieCMYK, ieRGB48},                   // ie8g
    {ie32f, ie8g, ieRGB48, ie24RGB, ieCMYK},                    // ie16g
    {ieCMYK, ieCIELab, ieRGB48, ie8p, ie16g, ie8g},             // ie24RGB
    {ie16g, ie8g, ie24RGB, ieRGB48, ieCIELab},                  // ie32f
    {ie24RGB, ieRGB48, ieCIELab, ie8g},                         // ieCMYK
    {ie24RGB, ieCMYK, ieCIELab, ie16g},                         // ieRGB48
    {ie24RGB, ieCMYK, ieRGB48, ie8g},                           // ieCIELab
    {ie24RGB, ieCMYK, ieRGB48, ie8g},                           // ie32RGB
};

bool Allows(TIEPixelFormatSet allowed, TIEPixelFormat f) { return f < 16 && (allowed & IEPF(f)) != 0; }

}  // namespace

TVovidErProc::TVovidErProc(TComponent* owner)
    : TComponent(owner),
      previewFont_(std::make_unique<TFont>()),
      dialogParams_(std::make_unique<TIPDialogParams>()),
      spareList_(std::make_unique<TStringList>()) {
  AutoUndo = owner != nullptr;
  MakeOwnWorkBitmap();
}

std::unique_ptr<TVovidErProc> TVovidErProc::CreateFromBitmap(TIEBitmap* bitmap) {
  auto proc = std::make_unique<TVovidErProc>(nullptr);
  proc->AutoUndo = false;
  proc->AttachBitmap(bitmap);
  return proc;
}

TVovidErProc::~TVovidErProc() {
  RemoveViewHandler();
  ClearAllUndo();
  ClearAllRedo();
}

// ---------------------------------------------------------------- attachments

void TVovidErProc::MakeOwnWorkBitmap() {
  ownWork_ = std::make_unique<TIEBitmap>();
  work_ = ownWork_.get();
  ownsWork_ = true;
}

void TVovidErProc::DropOwnWorkBitmap() {
  ownWork_.reset();
  ownsWork_ = false;
  work_ = nullptr;
}

void TVovidErProc::RemoveViewHandler() {
  if (view_ && viewHandler_) view_->RemoveChangeHandler(viewHandler_);
  viewHandler_ = nullptr;
}

void TVovidErProc::ForgetView() {
  RemoveViewHandler();
  if (view_) view_->RemoveFreeNotification(this);
  view_ = nullptr;
}

void TVovidErProc::ForgetImage() {
  if (image_) image_->RemoveFreeNotification(this);
  image_ = nullptr;
}

TIEProcView* TVovidErProc::LayerView() const { return dynamic_cast<TIEProcView*>(view_); }

void TVovidErProc::AttachBitmap(TIEBitmap* bitmap) {
  RemoveViewHandler();
  if (!bitmap && (view_ || image_)) return;
  legacy_ = nullptr;
  DropOwnWorkBitmap();
  work_ = bitmap;
  if (bitmap) {
    ForgetView();
    ForgetImage();
  }
}

void TVovidErProc::TakeViewImage() {
  if (TIEBitmap* current = view_->GetIEBitmap()) {
    if (current != work_) DropOwnWorkBitmap();
    work_ = current;
    legacy_ = nullptr;
    return;
  }
  // A view without an image buffer: an own buffer wraps its platform bitmap.
  legacy_ = view_->GetLegacyBitmap();
  if (!ownsWork_) MakeOwnWorkBitmap();
  if (legacy_) work_->EncapsulateTBitmap(legacy_, true);
}

void TVovidErProc::SetAttachedVovidEr(TIEView* view) {
  RemoveViewHandler();
  if (view_ != view) ForgetView();
  view_ = view;
  if (!view) {
    legacy_ = nullptr;
    MakeOwnWorkBitmap();
    // An attached picture stays the image worked on: the new buffer wraps it at once.
    if (image_) WrapImage();
    return;
  }
  ForgetImage();
  TakeViewImage();
  view->FreeNotification(this);
  viewHandler_ = view->AddChangeHandler([this](TObject*, int32_t change) { ViewChanged(change); });
}

void TVovidErProc::LoseView() {
  // The view's images go with it: nothing may keep pointing into them.
  viewHandler_ = nullptr;  // the view drops its records itself
  view_ = nullptr;
  legacy_ = nullptr;
  MakeOwnWorkBitmap();
}

void TVovidErProc::ViewChanged(int32_t change) {
  if (!view_) return;
  if (change != 0) {
    view_->RemoveFreeNotification(this);
    LoseView();
    return;
  }
  TakeViewImage();
}

void TVovidErProc::WrapImage() {
  legacy_ = image_->Picture()->Bitmap();
  // The wrapper is always the component's own: a lent buffer must not become
  // a window onto the picture.
  if (!ownsWork_) MakeOwnWorkBitmap();
  work_->EncapsulateTBitmap(legacy_, true);
}

void TVovidErProc::SetAttachedTImage(TImage* image) {
  if (!image) {
    // Nothing was attached: an attached view or bitmap stays as it is.
    if (!image_) return;
    ForgetImage();
    legacy_ = nullptr;
    if (work_) work_->FreeImage(true);
    return;
  }
  RemoveViewHandler();
  if (image_ != image) ForgetImage();
  image_ = image;
  WrapImage();
  image->FreeNotification(this);
  ForgetView();
}

void TVovidErProc::Notification(TComponent* AComponent, TOperation operation) {
  TComponent::Notification(AComponent, operation);
  if (operation != opRemove || !AComponent) return;
  if (AComponent == view_) {
    // Past the view's own destructor: its listener list is gone.
    LoseView();
  } else if (AComponent == image_) {
    image_ = nullptr;
    // The picture's bitmap died with the control: the wrapper lets go unread.
    legacy_ = nullptr;
    MakeOwnWorkBitmap();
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
  if (!work_) return false;
  if (image_) legacy_ = image_->Picture()->Bitmap();
  if (legacy_) work_->EncapsulateTBitmap(legacy_, false);
  return CheckPixelFormat(allowed);
}

bool TVovidErProc::CheckPixelFormat(TIEPixelFormatSet allowed) {
  if (allowed == 0) return true;
  if (!work_) return false;
  const TIEPixelFormat current = work_->GetPixelFormat();
  if (Allows(allowed, current)) return true;
  if (!AutoConvertFormat) return false;
  if (current <= ie32RGB) {
    for (TIEPixelFormat f : kPreferences[current]) {
      if (f != ieNoFormat && Allows(allowed, f)) {
        work_->SetPixelFormat(f);
        return true;
      }
    }
  }
  // Format 0 would throw the pixels away: no operation takes it.
  for (int32_t f = ie32RGB; f > ieNoFormat; --f) {
    if (Allows(allowed, TIEPixelFormat(f))) {
      work_->SetPixelFormat(TIEPixelFormat(f));
      return true;
    }
  }
  return false;
}

bool TVovidErProc::GetProcessingArea(TIEProcArea& area) {
  if (image_) legacy_ = image_->Picture()->Bitmap();
  if (legacy_ && work_) work_->EncapsulateTBitmap(legacy_, false);
  area = TIEProcArea{};
  area.X2 = work_ ? work_->GetWidth() : 0;
  area.Y2 = work_ ? work_->GetHeight() : 0;
  TIEProcView* view = LayerView();
  if (!view) return false;
  area.Mask = view->ProcSelectionMask();
  if (!view->ProcHasSelection()) return false;
  if (area.Mask && !area.Mask->IsEmpty()) {
    area.X1 = area.Mask->X1();
    area.Y1 = area.Mask->Y1();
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
  if (AutoUndo) SaveUndoCaptioned(caption, ieuImage);
  if (!PrepareBitmap(allowed)) return false;
  GetProcessingArea(area);
  TIEMask* mask = area.Mask;
  if (!mask || mask->IsEmpty()) {
    workBitmap = work_;
    return true;
  }
  const int32_t w = mask->X2() - mask->X1() + 1, h = mask->Y2() - mask->Y1() + 1;
  boxCopy = TIEBitmap::CreateSized(w, h, work_->GetPixelFormat());
  work_->CopyPaletteTo(boxCopy.get());
  work_->CopyRectTo(*boxCopy, mask->X1(), mask->Y1(), 0, 0, w, h);
  if (work_->HasAlphaChannel())
    work_->GetAlphaChannel()->CopyRectTo(*boxCopy->GetAlphaChannel(), mask->X1(), mask->Y1(), 0, 0, w, h);
  area.X1 = area.Y1 = 0;
  area.X2 = boxCopy->GetWidth();
  area.Y2 = boxCopy->GetHeight();
  workBitmap = boxCopy.get();
  return true;
}

void TVovidErProc::CloseWorkArea(std::unique_ptr<TIEBitmap> boxCopy, TIEMask* mask) {
  if (boxCopy && boxCopy.get() != work_ && mask && work_) {
    mask->CopyBitmapArea(*work_, *boxCopy, false, true, false);
    if (boxCopy->HasAlphaChannel() && !boxCopy->GetAlphaChannel()->FullyOpaque()) {
      TIEBitmap* alpha = work_->GetAlphaChannel();
      mask->CopyBitmapArea(*alpha, *boxCopy->GetAlphaChannel(), false, true, false);
      alpha->SetFullyOpaque(false);
    }
  }
  boxCopy.reset();
  Update();
}

void TVovidErProc::Update() {
  if (legacy_ && work_) work_->RemoveAlphaChannel(false, kWhite);
  if (view_) {
    view_->Update();
    view_->DoImageChange();
  } else if (legacy_) {
    legacy_->SetModified(true);
  }
}

void TVovidErProc::FinishWork() {
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

void TVovidErProc::ReportRowProgress(int32_t y, int32_t y1, int32_t y2) {
  if (!OnProgress) return;
  OnProgress(this, int32_t((y - y1 + 1) * (100.0 / (y2 - 1 - y1 + 0.5))));
}

void TVovidErProc::Clear() {
  if (!PrepareBitmap(0)) return;
  if (AutoUndo) SaveUndoCaptioned(LoadResString(rsIEClear), ieuImage);
  work_->Fill(double(Background()));
  Update();
  FinishWork();
}

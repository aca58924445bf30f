#include "imaging/core/ieattachedimage.h"

#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"

void TIEAttachedImage::MakeOwnTarget() {
  ownBitmap_ = std::make_unique<TIEBitmap>();
  target_ = ownBitmap_.get();
  ownsBitmap_ = true;
}

void TIEAttachedImage::DropOwnTarget() {
  ownBitmap_.reset();
  ownsBitmap_ = false;
  target_ = nullptr;
}

void TIEAttachedImage::RemoveViewHandler() {
  if (view_ && viewHandler_) view_->RemoveChangeHandler(viewHandler_);
  viewHandler_ = nullptr;
  ViewHandlerRemoved();
}

void TIEAttachedImage::ForgetView() {
  RemoveViewHandler();
  if (view_) view_->RemoveFreeNotification(&component_);
  view_ = nullptr;
  ViewForgotten();
}

void TIEAttachedImage::ForgetImage() {
  if (image_) image_->RemoveFreeNotification(&component_);
  image_ = nullptr;
}

void TIEAttachedImage::AttachBitmapTarget(TIEBitmap* bitmap) {
  RemoveViewHandler();
  if (!bitmap && (view_ || image_)) return;
  graphic_ = nullptr;
  DropOwnTarget();
  target_ = bitmap;
  if (bitmap) {
    ForgetView();
    ForgetImage();
  }
}

void TIEAttachedImage::TakeViewImage() {
  if (TIEBitmap* current = view_->GetIEBitmap()) {
    // The view's image may be the one already taken: it is not let go of.
    if (current != target_) DropOwnTarget();
    target_ = current;
    graphic_ = nullptr;
    return;
  }
  // A view without an image buffer: an own buffer wraps its platform bitmap.
  graphic_ = view_->GetLegacyBitmap();
  if (!ownsBitmap_) MakeOwnTarget();
  if (graphic_ || bareView_ == bvEmptyTarget) target_->EncapsulateTBitmap(graphic_, true);
}

void TIEAttachedImage::AttachViewTarget(TIEView* view) {
  RemoveViewHandler();
  if (view_ != view) {
    ForgetView();
    view_ = view;
  }
  if (!view) {
    graphic_ = nullptr;
    MakeOwnTarget();
    // An attached picture stays the target: the new buffer wraps it at once.
    if (image_) WrapImage();
    return;
  }
  ForgetImage();
  TakeViewImage();
  view->FreeNotification(&component_);
  viewHandler_ = view->AddChangeHandler([this](TObject*, int32_t change) { ViewChanged(change); });
}

void TIEAttachedImage::LetGoOfView(bool unlink) {
  viewHandler_ = nullptr;  // the view drops its records itself
  if (unlink) ForgetView();
  view_ = nullptr;
  graphic_ = nullptr;
  MakeOwnTarget();
}

void TIEAttachedImage::WrapImage() {
  graphic_ = image_->Picture()->Bitmap();
  // The wrapper is always the component's own: a view's or a caller's buffer
  // must not be turned into a window onto the picture.
  if (!ownsBitmap_) MakeOwnTarget();
  target_->EncapsulateTBitmap(graphic_, true);
}

void TIEAttachedImage::AttachImageTarget(TImage* image) {
  if (!image) {
    // Nothing was attached: an attached view or bitmap stays as it is.
    if (!image_) return;
    ForgetImage();
    graphic_ = nullptr;
    if (target_) target_->FreeImage(true);
    return;
  }
  RemoveViewHandler();
  if (image_ != image) ForgetImage();
  image_ = image;
  WrapImage();
  image->FreeNotification(&component_);
  ForgetView();
}

void TIEAttachedImage::RewrapGraphic() {
  if (image_) graphic_ = image_->Picture()->Bitmap();
  if (graphic_ && target_) target_->EncapsulateTBitmap(graphic_, false);
}

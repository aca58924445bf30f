// TIEAttachedImage: the image a component works on, and how it follows what
// the component is attached to. The image (the target) is one of four:
//   - a bitmap of the component's own (ownsBitmap_),
//   - a bare TIEBitmap lent to it,
//   - the current image of an attached view (kept current by the view's
//     change handler, which calls ViewChanged),
//   - the component's own bitmap wrapping the picture of an attached TImage,
//     or of a view that keeps only a platform bitmap (graphic_).
// The load-and-save and the processing components both derive from it; the
// attaching and letting go happen here. The component gets the free
// notifications of the view and the TImage and hands them back through
// LetGoOfView and its own handling of the picture.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieview.h"

class TBitmap;
class TComponent;
class TImage;

class TIEAttachedImage {
protected:
  // What a view with neither an image buffer nor a platform bitmap leaves of
  // an own target: emptied, or kept as it is.
  enum TBareView : uint8_t { bvEmptyTarget, bvKeepTarget };

  // component: the one whose free notifications the view and the TImage keep.
  TIEAttachedImage(TComponent& component, TBareView bareView) : component_(component), bareView_(bareView) {}
  ~TIEAttachedImage() = default;
  TIEAttachedImage(const TIEAttachedImage&) = delete;
  TIEAttachedImage& operator=(const TIEAttachedImage&) = delete;

  // The attached view's change handler: change 0 is a new current image,
  // anything else the view's images going away.
  virtual void ViewChanged(int32_t change) = 0;
  // Told when the view's change handler is dropped, and when the view itself
  // is forgotten, for what the component keeps about the view.
  virtual void ViewHandlerRemoved() {}
  virtual void ViewForgotten() {}

  // The bitmap becomes the target (not owned) and an attached view or TImage
  // is forgotten. Null with a view or TImage attached stops after dropping
  // the view's change handler.
  void AttachBitmapTarget(TIEBitmap* bitmap);
  // The view's current image becomes the target. Null gives the component a
  // new own bitmap, which wraps an attached TImage's picture at once.
  void AttachViewTarget(TIEView* view);
  // The TImage's picture becomes the target, wrapped by the component's own
  // bitmap. Null detaches an attached one and frees the target's image; with
  // none attached it does nothing.
  void AttachImageTarget(TImage* image);
  // The view is going: nothing keeps pointing into its images, and the
  // component gets a new own bitmap. With unlink, its free notification and
  // change handler are removed too (the view still lives).
  void LetGoOfView(bool unlink);
  // An attached platform bitmap wrapped again, so that its current size counts.
  void RewrapGraphic();
  // The view's current image taken as the target.
  void TakeViewImage();
  void MakeOwnTarget();
  void RemoveViewHandler();
  void ForgetView();
  void ForgetImage();

  std::unique_ptr<TIEBitmap> ownBitmap_;
  TIEBitmap* target_ = nullptr;
  bool ownsBitmap_ = false;
  TBitmap* graphic_ = nullptr;  // the attached platform bitmap (a legacy view's, a TImage's)
  TIEView* view_ = nullptr;
  TIEChangeHandlerRecord* viewHandler_ = nullptr;
  TImage* image_ = nullptr;

private:
  void DropOwnTarget();
  void WrapImage();

  TComponent& component_;
  const TBareView bareView_;
};

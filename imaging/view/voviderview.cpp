// The view's core: construction, the path from a change to pixels (Update,
// Paint, PaintRect), the locks, the image operations and the published
// settings, and the view unit's library hooks.
#include "imaging/view/voviderview.h"

#include <algorithm>

#include "imaging/core/ieinit.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/metadata/ieexifparams.h"
#include "imaging/processing/voviderproccomp.h"
#include "imaging/view/iecanvasdraw.h"
#include "imaging/view/iegdiplus.h"
#include "imaging/view/iepresetim.h"
#include "imaging/view/iescrollbars.h"
#include "imaging/view/ievision.h"
#include "imaging/view/iopreviews.h"
#include "imaging/view/viewiohooks.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/timers.h"

// State shared by all views. VovidErViewInitialize fills it, and GetFitMargins and
// CopyBackBufferToWindow read the edge sizes and screen depth from it unchecked, so the start-up
// must have run before a view lays out or paints.
TIEViewUnitState IEViewUnit;

// ---------------------------------------------------------------- construction

TVovidErView::TVovidErView(TComponent* owner) : TIEView(owner) {
  // Update returns at once while this count is above zero, so no call below can lay out a
  // half-built view. The explicit Update at the end does the work once.
  LockUpdate();
  // The image starts in a platform bitmap of the control's size, which the
  // buffer wraps without owning (layer 0 frees it).
  auto vcl = std::make_unique<TBitmap>();
  vcl->SetPixelFormat(pf24bit);
  vcl->SetSize(std::max(Width(), 0), std::max(Height(), 0));
  auto image = std::make_unique<TIEBitmap>();
  image->EncapsulateTBitmap(vcl.get(), false);
  legacyBitmap_ = vcl.release();
  bitmap_ = image.release();
  SetExtent(bitmap_->GetWidth(), bitmap_->GetHeight());
  // Layer 0 and bitmap_ now refer to the same image. The view works through bitmap_, and the
  // current layer is brought back in step by SyncLayers and by the destructor.
  layers_.push_back(std::make_unique<TIELayer>(this, bitmap_, true));
  layers_[0]->VisibleBox = false;
  layers_[0]->Locked = true;
  currentLayer_ = 0;
  StoreZoom(100, 100);
  storedCursor_ = shownCursor_ = crIEDefault;
  TControl::SetCursor(crIEDefault);
  LoadViewCursors();
  scrollBars_ = ssBoth;
  // The virtual members this constructor needs are named with their class: a
  // subclass is not built yet, so its overrides must not (and in C++ cannot)
  // be reached from here; the names say which code runs.
  TVovidErView::SetBounds(Left(), Top(), 105, 105);
  center_ = true;
  doubleBuffer_ = true;
  TIEView::SetDpi(300, 300);
  // The designer gets no back buffer, and PaintRect returns when there is none. The 10 by 10 size
  // is only a start: the first PaintRect allocates the client size.
  if (!Designing()) {
    backBuffer_ = std::make_unique<TIEBitmap>();
    backBuffer_->SetLocation(ieTBitmap);
    backBuffer_->Allocate(10, 10, ie24RGB);
  }
  hScrollParams_ = std::make_unique<TIEScrollBarParams>();
  vScrollParams_ = std::make_unique<TIEScrollBarParams>();
  wheelParams_ = std::make_unique<TIEMouseWheelParams>();
  mask_ = std::make_unique<TIEMask>();
  // The mask must have the image's size. The cached width and height record the size it was made
  // for, so Update refits it only when the image no longer matches them.
  mask_->AllocateBits(bitmap_->GetWidth(), bitmap_->GetHeight(), maskBitDepth_);
  cachedBitmapWidth_ = bitmap_->GetWidth();
  cachedBitmapHeight_ = bitmap_->GetHeight();
  layerBoxPen_ = std::make_unique<TPen>();
  layerBoxPen_->SetStyle(psDot);
  layerBoxPen_->SetMode(pmNot);
  layerBoxPen_->SetWidth(1);
  enableInteractionHints_ = true;
  hasOwner_ = owner != nullptr;
  IEGDIPlusAddRef();
  UnlockUpdateNoRefresh();
  TVovidErView::Update();
}

TVovidErView::~TVovidErView() {
  // This marks the component as being destroyed, and Update refuses to run in that state, so the
  // teardown steps below cannot start a new layout.
  Destroying();
  // Components attached to this view let go of its images (waiting for their
  // workers) before any image goes.
  NotifyDestroying();
  // The window goes first, while every part of the view still stands for its messages.
  if (HandleAllocated()) DestroyHandle();
  smoothTimer_.reset();
  transition_.reset();
  SetNavigator(nullptr);
  if (navigatorOf_) navigatorOf_->SetNavigator(nullptr);
  // The member is cleared before the delete. Code reached from the component's destructor, such as
  // DestroyWnd or a handler setter, then finds null and not an object that is half gone. The
  // processing component below is treated the same way.
  if (io_) {
    TVovidErIO* io = io_;
    io_ = nullptr;
    delete io;
  }
  if (proc_) {
    TVovidErProc* proc = proc_;
    proc_ = nullptr;
    delete proc;
  }
  backBuffer_.reset();
  animationTimer_.reset();
  hScrollParams_.reset();
  vScrollParams_.reset();
  wheelParams_.reset();
  mask_.reset();
  // The current image goes back into its layer before the layers go.
  if (currentLayer_ >= 0 && currentLayer_ < GetLayerCount()) layers_[size_t(currentLayer_)]->Bitmap = bitmap_;
  layers_.clear();
  // Both pointers only borrowed what the layers held, so they are cleared here and not deleted.
  bitmap_ = nullptr;
  legacyBitmap_ = nullptr;
  FreeCoordTables();
  layerBoxPen_.reset();
  wallPaper_.reset();
  // Balances the reference taken at the end of the constructor.
  IEGDIPlusRelease();
}

// ---------------------------------------------------------------- sizes and hooks

int32_t TVovidErView::GetViewWidth() {
  // Without a window there is no client area to measure, so 50 stands in. This also avoids asking
  // for a client size before a parent exists.
  if (HasParentWindow() && HandleAllocated()) return ClientWidth();
  return 50;
}

int32_t TVovidErView::GetViewHeight() {
  if (HasParentWindow() && HandleAllocated()) return ClientHeight();
  return 50;
}

bool TVovidErView::HasParentWindow() { return GetParentForm() != nullptr || ParentWindow() != nullptr; }

// An image of 1 by 1 counts as empty, because that is what MakeEmpty leaves behind. An image of 1
// by 5 does not.
bool TVovidErView::IsEmpty() { return !bitmap_ || (bitmap_->GetWidth() < 2 && bitmap_->GetHeight() < 2); }

bool TVovidErView::GeometryDesigning() { return Designing(); }

// Stricter than IsEmpty: a 1 by 1 image still has geometry, so only a missing image or a zero side
// counts here.
bool TVovidErView::GeometryBitmapEmpty() {
  return !bitmap_ || bitmap_->GetWidth() == 0 || bitmap_->GetHeight() == 0;
}

// Gives the margin for one side of each axis; Update subtracts it twice. The cropped and shadow
// styles have fixed margins that ignore the two mode flags. Otherwise a true flag takes the system
// border size and a false one takes half of what the client area lacks: a control 105 wide with a
// client of 101 gets (105 - 101) / 2 = 2.
void TVovidErView::GetFitMargins(bool borderModeX, bool borderModeY, int32_t& mx, int32_t& my) {
  switch (backgroundStyle_) {
    case iebsCropped:
      mx = IEViewUnit.EdgeWidth;
      my = IEViewUnit.EdgeHeight;
      return;
    case iebsCropShadow:
      mx = my = 5;
      return;
    case iebsSoftShadow:
      mx = my = 9;
      return;
    default:
      break;
  }
  auto border = [this](int32_t edge, int32_t plain) {
    if (BorderStyle() == bsNone) return 0;
    return Ctl3D() ? edge : plain;
  };
  mx = borderModeX ? border(IEViewUnit.EdgeWidth, IEViewUnit.BorderWidth) : (Width() - GetViewWidth()) / 2;
  my = borderModeY ? border(IEViewUnit.EdgeHeight, IEViewUnit.BorderHeight) : (Height() - GetViewHeight()) / 2;
}

// ---------------------------------------------------------------- update and paint

void TVovidErView::Update() {
  // A locked call is dropped, not queued: UnlockUpdate runs a new one when the count reaches zero.
  // The early returns come before the exit guard, so an updateReason_ set by the caller survives
  // until an Update really runs.
  if (updateLockCount_ > 0 || Designing()) return;
  // Loading, reading, destroying and the like: only the free-notification mark is harmless.
  if (!(ComponentState() - TComponentState{csFreeNotification} == TComponentState{})) return;
  // Runs on every way out from here, exceptions and the return for a missing window included, so a
  // reason never leaks into the next Update.
  TScopeExit exitGuard([this] {
    updateReason_ = 0;
    insideUpdate_ = false;
  });
  insideUpdate_ = true;

  // 1. Mask caches, and the current image back into its layer.
  if (refreshOnlyLayer_) {
    // The request is good for one Update: the pointer is cleared at once, and the next call frees
    // the mask caches of all layers again.
    refreshOnlyLayer_->FreeMaskCache();
    refreshOnlyLayer_ = nullptr;
  } else {
    for (auto& layer : layers_) layer->FreeMaskCache();
  }
  SyncLayers();

  // 2. Auto-fit.
  if ((autoStretch_ || autoShrink_ || autoFit_) && ExtentWidth() > 0 && ExtentHeight() > 0) {
    // The view is told before the zoom changes and again after the new zoom, visible area and
    // tables are stored, so a handler never sees them half updated.
    DoViewChanging(2, ZoomPercentX());
    int32_t mx = 0, my = 0;
    GetFitMargins(false, false, mx, my);
    double zoom = 100;
    if (ExtentWidth() > 1 || ExtentHeight() > 1)
      zoom = GetAutoFitZoom(ExtentWidth(), ExtentHeight(), GetViewWidth() - 2 * mx, GetViewHeight() - 2 * my,
                            autoStretch_ || autoFit_, autoShrink_ || autoFit_);
    // A huge image in a tiny client could give a zoom near zero, or a negative one when the
    // margins exceed the client. One percent is the floor.
    zoom = std::max(zoom, 1.0);
    StoreZoom(zoom, zoom);
    CalcVisibleArea();
    UpdateCoordTables();
    DoViewChange(1);
    filterDelayCounter_ = 0;
    settleCounter_ = 0;
  }

  // 3. The selection mask (and a stray alpha channel) follow the image's size.
  const int32_t w = bitmap_->GetWidth(), h = bitmap_->GetHeight();
  if (w != cachedBitmapWidth_ || h != cachedBitmapHeight_) {
    cachedBitmapWidth_ = w;
    cachedBitmapHeight_ = h;
    FitMaskToBitmap(w, h);
    if (bitmap_->HasAlphaChannel()) {
      TIEBitmap* alpha = bitmap_->GetAlphaChannel();
      if (alpha->GetWidth() != w || alpha->GetHeight() != h) {
        // An alpha channel of the wrong size cannot be matched to the new pixels, so it is made
        // again and filled with 255, fully opaque. Its old content is lost.
        alpha->Allocate(w, h, ie8g);
        alpha->Fill(255);
      }
    }
  }

  // 4. Origin, scroll bars, image rectangle, invalidation.
  if (!HandleAllocated()) return;
  if (!Designing() && HasParentWindow()) {
    const int32_t viewWidth = GetViewWidth(), viewHeight = GetViewHeight();
    int32_t maxX = 0, maxY = 0;
    GetMaxScroll(maxX, maxY);
    bool lowered = false;
    // A smaller image or a larger client can leave the origin beyond the end. With an origin of
    // 300 and a new maximum of 120 it drops to 120; an origin within range is untouched. Both axes
    // share one change notice afterwards.
    if (ScrollOriginX() > maxX) {
      DoViewChanging(0, maxX);
      ClampAndStoreOriginX(maxX);
      lowered = true;
    }
    if (ScrollOriginY() > maxY) {
      DoViewChanging(1, maxY);
      ClampAndStoreOriginY(maxY);
      lowered = true;
    }
    if (lowered) DoViewChange(0);
    try {
      ConfigureScrollBars(maxX, maxY);
    } catch (...) {
      // A scroll bar that cannot be configured leaves the view usable.
    }
    if ((GetViewWidth() != viewWidth || GetViewHeight() != viewHeight) && !nestedUpdate_) {
      // A bar appeared or vanished: lay out once more for the new client size.
      TValueScope nested(nestedUpdate_, true);
      TValueScope inside(insideUpdate_, true);
      // The inner Update's exit guard clears the reason and insideUpdate_. The reason is saved
      // here because the navigator test below still needs it, and the scope object above puts
      // insideUpdate_ back.
      const int32_t reason = updateReason_;
      Update();
      updateReason_ = reason;
    }
  }
  CalcImageRect();
  // Two flags with different jobs: this one makes PaintRect render the layers again, and
  // fullRepaint_ makes Paint take the whole client instead of the clip rectangle.
  backBufferDirty_ = true;
  fullRepaint_ = true;
  if (HasParentWindow() && invalidateOnUpdate_) Invalidate();
  if (navigator_ && navigator_->PaintLockCount() == 0) {
    // The navigator is updated itself only when no reason was given. Setters that give one, such
    // as SetCenter with 1, only have it synchronised.
    if (updateReason_ == 0) navigator_->Update();
    SyncNavigator();
  }
}

void TVovidErView::Paint() {
  if (!HandleAllocated() || !HasParentWindow()) return;
  const int32_t vw = GetViewWidth(), vh = GetViewHeight();
  if (vw == 0 || vh == 0) return;
  if (Designing()) {
    PaintViewBackground(*Canvas(), nullptr, wallPaperStyle_, wallPaper_.get(), gradientEndColor_,
                        chessboardBrushStyle_, chessboardSize_, 0, 0, 0, 0, Height(), Width(), 0, 0, Background(),
                        backgroundStyle_, true);
    return;
  }
  try {
    const TRect whole{0, 0, vw, vh};
    // A paint lock holds back only the composed image and OnDrawCanvas. The selection, OnPaint and
    // the hint are still drawn.
    if (paintLockCount_ == 0) {
      TRect rect = whole;
      if (!fullRepaint_) {
        rect = Canvas()->ClipRect();
        // An empty clip rectangle says nothing about what is needed, so the whole client is
        // painted.
        if (rect.Width() <= 0 || rect.Height() <= 0) rect = whole;
      }
      PaintRect(rect);
      if (OnDrawCanvas) OnDrawCanvas(this, Canvas(), whole);
    }
    fullRepaint_ = false;
    if (!rectMoving_) DrawSelection(false, true);
    if (OnPaint) OnPaint(this);
  } catch (...) {
    // A failed paint leaves the window as it was; the next one tries again.
  }
  if (drawVersion_) DrawVersionText();
  if (!hintText_.empty() && enableInteractionHints_) {
    int32_t x = hintPos_.X, y = hintPos_.Y;
    IEDrawInteractionHint(*Canvas(), x, y, hintText_, hintTemplate_);
  }
  if (hasOwner_ && cursorPending_) {
    // Cleared before the call, so a pending cursor is applied by one paint only.
    cursorPending_ = false;
    SetCursor(shownCursor_);
  }
}

void TVovidErView::PaintRect(const TRect& rect) {
  if (!HasParentWindow() || !backBuffer_) return;
  const int32_t vw = GetViewWidth(), vh = GetViewHeight();
  // A client without pixels has nothing to compose: never allocate an empty buffer.
  if (vw <= 0 || vh <= 0) return;
  if (backBuffer_->GetWidth() != vw || backBuffer_->GetHeight() != vh) {
    // Not cleared: the render below writes every pixel of a fresh buffer.
    backBuffer_->AllocateForOverwrite(vw, vh, ie24RGB);
    backBufferDirty_ = true;
    backBufferFresh_ = true;
  }
  // A clean buffer is only copied to the window, which makes uncovering a window cheap. After a
  // resize the buffer is both dirty and fresh, so the whole client is rendered even if the
  // rectangle is a narrow strip; the rest of the new buffer would otherwise hold undefined pixels.
  if (backBufferDirty_) {
    const TRect whole{0, 0, vw, vh};
    renderOverFresh_ = backBufferFresh_;
    RenderLayers(*backBuffer_, &backBufferRows_, backBufferFresh_ ? &whole : &rect, true, true);
    renderOverFresh_ = false;
    backBufferFresh_ = false;
    // Called only after a render, so what a handler draws into the buffer stays there for later
    // copies until the area is rendered again.
    if (OnDrawBackBuffer) OnDrawBackBuffer(this);
    backBufferDirty_ = false;
  }
  const int32_t w = std::min(rect.Width(), vw), h = std::min(rect.Height(), vh);
  if (w > 0 && h > 0) {
    if (isNavigator_ && navigatorOf_ && (navigatorOf_->navigatorOptions_ & 2))
      PaintNavigatorFrame(rect);
    else
      CopyBackBufferToWindow(rect, w, h);
  }
  // Drawn on the window after the copy, so the unfinished polygon never enters the back buffer.
  if (polygonInProgress_) DrawPolygonRubberBand();
}

void TVovidErView::CopyBackBufferToWindow(const TRect& rect, int32_t width, int32_t height) {
  TBitmap* source = backBuffer_->VclBitmap();
  if (!source) return;
  win::HDC dc = Canvas()->Handle();
  const int32_t bpp = IEViewUnit.ScreenBitsPerPixel;
  // The screen depth picks the path: 8 bits goes through StretchDIBits, 16 through a halftone
  // StretchBlt, and 32 through a plain BitBlt. A remote session takes BitBlt at any depth.
  if (bpp <= 8 && !IEViewUnit.RemoteSession) {
    // Palette displays: the rows go out through a device-independent header
    // and the system maps them (there is no DrawDib here).
    // Header and palette in one buffer: a 1-bit picture needs two colour entries.
    win::BITMAPINFO256 info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = backBuffer_->GetWidth();
    info.bmiHeader.biHeight = backBuffer_->GetHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = backBuffer_->GetBitCount() == 1 ? 1 : 24;
    info.bmiHeader.biCompression = win::BI_RGB;
    // The structure starts zeroed, so entry 0 is already black and only white needs setting.
    if (info.bmiHeader.biBitCount == 1) info.bmiColors[1] = win::RGBQUAD{255, 255, 255, 0};
    // A positive biHeight declares a bottom-up picture, so GDI expects the address of the last
    // row, which lies first in memory.
    const int32_t bottom = backBuffer_->GetHeight() - 1;
    void* bits = backBuffer_->GetScanline(bottom);  // rows are stored bottom-up from here
    // The source's y counts from the bottom. In a buffer 100 high, a rectangle with top 10 and
    // height 30 starts at 100 - 10 - 30 = 60.
    win::StretchDIBits(dc, rect.Left, rect.Top, width, height, rect.Left, backBuffer_->GetHeight() - rect.Top - height,
                       width, height, bits, info.get(), win::DIB_RGB_COLORS, win::SRCCOPY);
  } else if (bpp < 24 && !IEViewUnit.RemoteSession) {
    // High-colour displays: a stretch of equal size lets the system dither.
    win::SetStretchBltMode(dc, win::HALFTONE);
    win::StretchBlt(dc, rect.Left, rect.Top, width, height, source->Canvas()->Handle(), rect.Left, rect.Top, width,
                    height, win::SRCCOPY);
  } else {
    win::BitBlt(dc, rect.Left, rect.Top, width, height, source->Canvas()->Handle(), rect.Left, rect.Top,
                win::SRCCOPY);
  }
}

// Unlike Update, this leaves fullRepaint_ alone, so the next paint renders just the clip
// rectangle. The dirty flag is set even without a window, ready for the first paint.
void TVovidErView::InvalidateArea(const TRect& rect) {
  backBufferDirty_ = true;
  if (!HandleAllocated()) return;
  win::RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  win::InvalidateRect(Handle(), &r, win::FALSE);
}

// Null in the designer, where no back buffer exists.
TBitmap* TVovidErView::GetBackBuffer() { return backBuffer_ ? backBuffer_->VclBitmap() : nullptr; }

void TVovidErView::PaintBackgroundTo(TCanvas& canvas, int32_t width, int32_t height) {
  // Only when both are -1 does the control's own size apply; a single -1 is passed on as it is.
  if (width == -1 && height == -1) {
    width = Width();
    height = Height();
  }
  PaintViewBackground(canvas, nullptr, wallPaperStyle_, wallPaper_.get(), gradientEndColor_, chessboardBrushStyle_,
                      chessboardSize_, 0, 0, 0, 0, height, width, 0, 0, Background(), backgroundStyle_, Designing());
}

// ---------------------------------------------------------------- locks

void TVovidErView::UnlockUpdate() {
  // Locks nest, and a surplus unlock stops at zero instead of going negative, though it still runs
  // an Update.
  if (updateLockCount_ > 0) --updateLockCount_;
  if (updateLockCount_ == 0) Update();
}

void TVovidErView::UnlockUpdateNoRefresh() {
  if (updateLockCount_ > 0) --updateLockCount_;
}

void TVovidErView::LockPaint() { ++paintLockCount_; }

int32_t TVovidErView::UnlockPaint() {
  if (paintLockCount_ > 0) --paintLockCount_;
  // Paints made under the lock left the image out, so the last unlock lays out and invalidates
  // everything. The returned count tells the caller how many locks remain.
  if (paintLockCount_ == 0) Update();
  return paintLockCount_;
}

int32_t TVovidErView::UnlockPaintNoRefresh() {
  if (paintLockCount_ > 0) --paintLockCount_;
  return paintLockCount_;
}

// ---------------------------------------------------------------- image operations

void TVovidErView::ClearImage() {
  // Going through uint32_t keeps a colour with its top bit set, as system colours have, from
  // turning into a negative fill value.
  bitmap_->Fill(double(uint32_t(Background())));
  RemoveAlphaChannel(false);
  Update();
}

void TVovidErView::MakeEmpty() {
  if (transition_ && transition_->Running()) transition_->Stop();
  // The image keeps its pixel format across emptying; one that has none yet gets 24-bit colour.
  const TIEPixelFormat format = bitmap_->GetPixelFormat() == ieNoFormat ? ie24RGB : bitmap_->GetPixelFormat();
  bitmap_->Allocate(1, 1, format);
  ClearImage();
}

TIEBitmap* TVovidErView::GetAlphaChannel() { return bitmap_->GetAlphaChannel(); }

bool TVovidErView::HasAlphaChannel() { return bitmap_->HasAlphaChannel(); }

void TVovidErView::RemoveAlphaChannel(bool merge) { bitmap_->RemoveAlphaChannel(merge, Background()); }

void TVovidErView::SetBackground(TColor v) {
  TIEView::SetBackground(v);
  if (Designing()) ClearImage();
  updateReason_ = 4;
  Update();
  DoImageChange();
  // Update does nothing in the designer, so the new background is painted directly.
  if (Designing()) Paint();
}

TBitmap* TVovidErView::GetLegacyBitmap() { return legacyBitmap_; }

TIEBitmap* TVovidErView::GetIEBitmap() { return bitmap_; }

void TVovidErView::Assign(TPersistent* source) {
  if (!source) {
    ClearImage();
    return;
  }
  if (auto* view = dynamic_cast<TVovidErView*>(source)) {
    // Assigning a view to itself must stop here, before its bitmap is assigned from itself.
    if (view == this) return;
    bitmap_->Assign(view->bitmap_);
    // The base class setter is called on purpose: this class's SetBackground would add its own
    // Update and image change event to the ones below.
    TIEView::SetBackground(view->Background());
    SetDpi(view->DpiX(), view->DpiY());
    Update();
    DoImageChange();
    return;
  }
  if (auto* vcl = dynamic_cast<TBitmap*>(source)) {
    bitmap_->Assign(vcl);
    const TIEPixelFormat f = bitmap_->GetPixelFormat();
    // The image keeps a 1-bit or 24-bit platform bitmap as it is and converts other formats to
    // 24-bit. An image without pixels is not converted.
    if (f != ie1g && f != ie24RGB && bitmap_->GetWidth() > 0 && bitmap_->GetHeight() > 0)
      bitmap_->SetPixelFormat(ie24RGB);
    Update();
    DoImageChange();
    return;
  }
  TIEView::Assign(source);
}

void TVovidErView::DoImageChange() {
  if (OnImageChange) OnImageChange(this);
}

// ---------------------------------------------------------------- on-demand components

TVovidErIO* TVovidErView::GetIO() {
  // Created at the first request and given the handlers and window the view holds by then. Later
  // changes reach it through the setters and CreateWnd.
  if (!io_) {
    io_ = new TVovidErIO(this);
    io_->SetAttachedVovidEr(this);
    if (HandleAllocated()) io_->SetNotifyWindow(Handle());
    io_->OnProgress = onProgress_;
    io_->OnFinishWork = onFinishWork_;
  } else {
    // A layer change that came while a worker still wrote is taken now.
    io_->FollowView();
  }
  return io_;
}

TVovidErProc* TVovidErView::GetProc() {
  if (!proc_) {
    proc_ = new TVovidErProc(this);
    proc_->SetAttachedVovidEr(this);
    proc_->OnProgress = onProgress_;
    proc_->OnFinishWork = onFinishWork_;
    proc_->OnSaveUndo = onSaveUndo_;
  }
  return proc_;
}

void TVovidErView::SetOnProgress(TIEViewProgressEvent v) {
  // The view keeps its own copy, so a component created later by GetIO or GetProc still receives
  // the handler.
  onProgress_ = std::move(v);
  if (io_) io_->OnProgress = onProgress_;
  if (proc_) proc_->OnProgress = onProgress_;
}

void TVovidErView::SetOnFinishWork(TNotifyEvent v) {
  onFinishWork_ = std::move(v);
  if (io_) io_->OnFinishWork = onFinishWork_;
  if (proc_) proc_->OnFinishWork = onFinishWork_;
}

void TVovidErView::SetOnSaveUndo(TIESaveUndoEvent v) {
  onSaveUndo_ = std::move(v);
  if (proc_) proc_->OnSaveUndo = onSaveUndo_;
}

TIETransitionEffects* TVovidErView::GetTransitionEffects() {
  // The event getters test transition_ themselves and return an empty handler, so reading an event
  // creates nothing, while setting one creates the object here.
  if (!transition_) transition_ = std::make_unique<TIETransitionEffects>(this);
  return transition_.get();
}

void TVovidErView::StopTransitionAndUpdate() {
  if (transition_ && transition_->Running()) transition_->Stop();
  updateReason_ = 4;
  Update();
}

TNotifyEvent TVovidErView::OnTransitionStop() const {
  return transition_ ? transition_->OnTransitionStop : TNotifyEvent{};
}

void TVovidErView::SetOnTransitionStop(TNotifyEvent v) { GetTransitionEffects()->OnTransitionStop = std::move(v); }

TIETransitionStepEvent TVovidErView::OnTransitionStep() const {
  return transition_ ? transition_->OnTransitionStep : TIETransitionStepEvent{};
}

void TVovidErView::SetOnTransitionStep(TIETransitionStepEvent v) {
  GetTransitionEffects()->OnTransitionStep = std::move(v);
}

TIETransitionPaintEvent TVovidErView::OnTransitionPaint() const {
  return transition_ ? transition_->OnTransitionPaint() : TIETransitionPaintEvent{};
}

void TVovidErView::SetOnTransitionPaint(TIETransitionPaintEvent v) {
  GetTransitionEffects()->SetOnTransitionPaint(std::move(v));
}

void TVovidErView::CreateWnd() {
  TIEView::CreateWnd();
  // A new window has no bars yet; the next Update shows those it needs.
  hScrollShown_ = false;
  vScrollShown_ = false;
  // Flat scroll bars belong to a window handle, so each new window needs this again.
  if (flatScrollBars_) win::InitializeFlatSB(handle_);
  if (io_) io_->SetNotifyWindow(handle_);
}

void TVovidErView::DestroyWnd() {
  // Taken away before the window goes, so the I/O component no longer holds a handle that is about
  // to die.
  if (io_) io_->SetNotifyWindow(nullptr);
  TIEView::DestroyWnd();
}

void TVovidErView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TIEView::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (!bitmap_) return;
  // At design time the image follows the control's size. While a form is being read the size may
  // still change, so the work waits for Loaded, with the colour of this moment kept. In normal
  // running a resize leaves the image alone.
  if (Designing()) {
    ClearToBounds(Background());
  } else if (InState(csReading) || InState(csLoading)) {
    readBoundsPending_ = true;
    readBoundsBackground_ = Background();
  }
}

void TVovidErView::Loaded() {
  TIEView::Loaded();
  if (!readBoundsPending_ || !bitmap_) return;
  // Cleared before the fill, so a second Loaded does not wipe an image set in the meantime.
  readBoundsPending_ = false;
  ClearToBounds(readBoundsBackground_);
}

// ClearImage, with the colour given: not whitened first, the fill writes every pixel.
void TVovidErView::ClearToBounds(TColor fill) {
  const TIEPixelFormat format = bitmap_->GetPixelFormat() == ieNoFormat ? ie24RGB : bitmap_->GetPixelFormat();
  // A negative size is treated as zero. The format is kept, as in MakeEmpty.
  bitmap_->AllocateForOverwrite(std::max(Width(), 0), std::max(Height(), 0), format);
  bitmap_->Fill(double(uint32_t(fill)));
  RemoveAlphaChannel(false);
  Update();
}

void TVovidErView::Notification(TComponent* AComponent, TOperation Operation) {
  TIEView::Notification(AComponent, Operation);
  // A component freed by someone else is forgotten here; otherwise GetIO would hand out a dead
  // pointer. After this, the next request creates a new one.
  if (Operation == opRemove && AComponent == io_) io_ = nullptr;
  if (Operation == opRemove && AComponent == proc_) proc_ = nullptr;
  if (Operation == opRemove && AComponent == navigator_) navigator_ = nullptr;
}

// ---------------------------------------------------------------- published settings

void TVovidErView::SetSelectionOptions(TIESelectionOptions v) {
  selectionOptions_ = v;
  // The polygon keeps its own copies of these two options, so they must be refreshed whenever the
  // set changes.
  polygon_.Animated = (v & IESO(iesoAnimated)) != 0;
  polygon_.Sizeable = (v & IESO(iesoSizeable)) != 0;
  updateReason_ = 3;
  Update();
}

void TVovidErView::SetCenter(bool v) {
  if (center_ == v) return;
  center_ = v;
  updateReason_ = 1;
  Update();
}

void TVovidErView::SetBackgroundStyle(TIEBackgroundStyle v) {
  backgroundStyle_ = v;
  // Update returns early when locked or in the designer; this still asks for a repaint then.
  Invalidate();
  updateReason_ = 4;
  Update();
}

void TVovidErView::SetEnableAlphaChannel(bool v) {
  enableAlphaChannel_ = v;
  Update();
}

void TVovidErView::SetDrawVersion(bool v) {
  drawVersion_ = v;
  Paint();
}

void TVovidErView::SetWallPaper(TPicture* v) {
  // The view owns this picture and assigns into it, so the caller keeps its own.
  if (!wallPaper_) wallPaper_ = std::make_unique<TPicture>();
  wallPaper_->Assign(v);
  updateReason_ = 4;
  Update();
}

void TVovidErView::SetWallPaperStyle(TIEWallPaperStyle v) {
  if (wallPaperStyle_ == v) return;
  wallPaperStyle_ = v;
  updateReason_ = 4;
  Update();
}

// ---------------------------------------------------------------- library start-up

void VovidErViewInitialize() {
  IEInstallViewIOHooks();
  IEInstallPreviewsDialog();
  IESetContentTest(ioLYR, [](TStream& s) { return IsLayersStream(s); });
  win::HDC screen = win::GetDC(nullptr);
  // Without a screen context the depth and resolution keep their earlier values.
  if (screen) {
    IEViewUnit.ScreenBitsPerPixel = win::GetDeviceCaps(screen, win::BITSPIXEL);
    IEViewUnit.ScreenDpiX = win::GetDeviceCaps(screen, win::LOGPIXELSX);
    IEViewUnit.ScreenDpiY = win::GetDeviceCaps(screen, win::LOGPIXELSY);
    win::ReleaseDC(nullptr, screen);
  }
  IEViewUnit.RemoteSession = IEIsRemoteSession();
  IEViewUnit.PrintDpiX = 300;
  IEViewUnit.PrintDpiY = 300;
  // A restarted library must not keep a default resolution a program changed.
  IEDefaultDpiX = 300;
  IEDefaultDpiY = 300;
  IEViewUnit.HasMMX = IEHasMMX();
  IEViewUnit.EdgeWidth = win::GetSystemMetrics(win::SM_CXEDGE);
  IEViewUnit.EdgeHeight = win::GetSystemMetrics(win::SM_CYEDGE);
  IEViewUnit.BorderWidth = win::GetSystemMetrics(win::SM_CXBORDER);
  IEViewUnit.BorderHeight = win::GetSystemMetrics(win::SM_CYBORDER);
  IEViewUnit.HScrollHeight = win::GetSystemMetrics(win::SM_CYHSCROLL);
  IEViewUnit.VScrollWidth = win::GetSystemMetrics(win::SM_CXVSCROLL);
  IEViewUnit.GridMinZoom = 400;
  auto pen = std::make_unique<TPen>();
  // This mode inverts what lies under the line, so the grid shows on both light and dark pixels.
  pen->SetMode(pmNot);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  IEViewUnit.GridPen = std::move(pen);
}

void VovidErViewFinalize() {
  IERemoveViewIOHooks();
  IERemovePreviewsDialog();
  // An empty function takes the layer file test away again, so the table does not call into this
  // unit after it has shut down.
  IESetContentTest(ioLYR, {});
  IEViewUnit.GridPen.reset();
  try {
    IEFreeGradientFill();
  } catch (...) {
    // Shutting down: a module that will not let go changes nothing now.
  }
}

void IEViewBindLibrary() {
  IEGDIPlusBindLibrary();
  // The functions are only handed over here, as start and finish pairs; none of them is run by
  // this call.
  IEBindLibraryUnit(ieluView, &VovidErViewInitialize, &VovidErViewFinalize);
  IEBindLibraryUnit(ieluPresetImages, &IEPresetImagesInitialize, &IEPresetImagesFinalize);
  IEBindLibraryUnit(ieluVision, &IEVisionInitialize, &IEVisionFinalize);
}

// Drawing the vector objects: onto the view's back buffer after its layers,
// into any bitmap on request, and the grips of the selection.
//
// Every object goes one of two ways. Opaque plain objects are drawn straight
// onto the destination. Translucent texts and memos, shadows, the marker
// mode and blend operations go through the work bitmap: the object is drawn
// there in its colours, drawn a second time in grey onto an 8-bit alpha
// plane (grey level = transparency), and the touched area is merged into
// the destination with that alpha and the object's blend operation. When
// antialiasing is asked for and the smooth engine is not running, the work
// bitmap is twice the destination's size and the merge halves it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/core/iememblock.h"
#include "imaging/core/iepoints.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/ietext.h"
#include "imaging/processing/iefilters.h"
#include "imaging/vector/ievect.h"
#include "imaging/vector/ievectdraw.h"
#include "imaging/view/iegdiplus.h"
#include "imaging/view/iescrollbars.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/timers.h"

namespace {

// The rectangle starts inside out, so the first point given to IEVWiden becomes all four sides:
// widening it by (10, 20) gives {10, 20, 10, 20}. As long as nothing has been added, Left stays
// greater than Right, which is how DrawThroughWork recognises that there is nothing to merge.
constexpr TRect kEmptyBounds{2000000000, 2000000000, -2000000000, -2000000000};

// Brings a computed coordinate into the range the canvas calls are given. NaN needs its own test
// because clamping leaves it as it is, and converting it to an integer is undefined. The fraction
// is cut towards zero, so 7.9 gives 7 and -7.9 gives -7.
int32_t ClampClient(long double v) {
  if (!(v == v)) return 0;  // NaN
  return int32_t(std::clamp<long double>(v, -IEV_CLIENT_LIMIT, IEV_CLIENT_LIMIT));
}

// Takes 64 bits so that callers can multiply by the supersampling factor or add one first and
// narrow afterwards, without overflow on the way.
int32_t ClampClientI(int64_t v) { return int32_t(std::clamp<int64_t>(v, -IEV_CLIENT_LIMIT, IEV_CLIENT_LIMIT)); }

// Edges count as part of both rectangles, so {0, 0, 10, 10} and {10, 10, 20, 20} meet. Both
// arguments must have their sides in order; callers with raw corners pass them through Ordered
// first.
bool Meets(const TRect& a, const TRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// The two corners of an object may come in either order, for instance when X2 lies left of X1.
// Code that fills, clips or compares needs the sorted form, while lines and arcs keep the original
// order because their direction matters.
TRect Ordered(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Grey levels 0..255 as an 8-bit bitmap's colour table.
void MakeGreyPlane(TBitmap& b, int32_t w, int32_t h) {
  // A plane that already fits is returned with its old pixels still in it, so the caller has to
  // clear it before drawing.
  if (b.Width() == w && b.Height() == h && b.PixelFormat() == pf8bit) return;
  b.SetPixelFormat(pf8bit);
  b.SetSize(w, h);
  IEGrayColorTable(&b);
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

void IEVWiden(TRect& bounds, int32_t x, int32_t y) {
  // Sides only move outwards, so the order in which points are added does not matter and adding a
  // point twice changes nothing.
  bounds.Left = std::min(bounds.Left, x);
  bounds.Top = std::min(bounds.Top, y);
  bounds.Right = std::max(bounds.Right, x);
  bounds.Bottom = std::max(bounds.Bottom, y);
}

// E is the end that carries the arrow and O the opposite end, which only gives the direction.
// Shape 1 puts the base at E with the tip towards O, shape 2 puts the tip at E. With E (0, 0), O
// (100, 0), base 10 and length 20, shape 2 gives (20, 5), (20, -5), (0, 0) and shape 1 gives (0,
// 5), (0, -5), (20, 0). Other shapes draw nothing, and bounds may be null.
void IEVDrawArrow(TIECanvas& canvas, int32_t shape, int32_t ex, int32_t ey, int32_t ox, int32_t oy, int32_t baseWidth,
                  int32_t length, TRect* bounds) {
  if (shape != 1 && shape != 2) return;
  const double dx = double(ox) - ex, dy = double(oy) - ey;
  const double len = std::hypot(dx, dy);
  // A line without length has no direction for its arrow.
  if (!(len > 0)) return;
  const double ux = dx / len, uy = dy / len;  // from E towards O
  const int32_t ax = ClampClient(ex + ux * length), ay = ClampClient(ey + uy * length);
  // Half the base, perpendicular to the line.
  const double hx = -uy * baseWidth / 2.0, hy = ux * baseWidth / 2.0;
  const double cx = shape == 1 ? ex : ax, cy = shape == 1 ? ey : ay;
  TPoint pts[3] = {{ClampClient(cx + hx), ClampClient(cy + hy)},
                   {ClampClient(cx - hx), ClampClient(cy - hy)},
                   shape == 1 ? TPoint{ax, ay} : TPoint{ex, ey}};
  canvas.Polygon(pts);
  if (bounds)
    for (const TPoint& p : pts) IEVWiden(*bounds, p.X, p.Y);
}

// The box is inclusive on all sides and is cut to the bitmap first, as the rows are written
// directly. Pixel formats other than 24 and 8 bit are left untouched.
void IEVHighlightRect(TBitmap& bitmap, const TRect& box, TColor color) {
  const int32_t l = std::max(box.Left, 0), t = std::max(box.Top, 0);
  const int32_t r = std::min(box.Right, bitmap.Width() - 1), b = std::min(box.Bottom, bitmap.Height() - 1);
  if (l > r || t > b) return;
  const uint8_t red = uint8_t(color), green = uint8_t(color >> 8), blue = uint8_t(color >> 16);
  const TPixelFormat pf = bitmap.PixelFormat();
  for (int32_t y = t; y <= b; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
    if (pf == pf24bit) {
      // Each channel is ANDed with the marker colour, so dark pixels stay dark and light ones take
      // the colour. With yellow (red 255, green 255, blue 0) only the blue byte is cleared: white
      // turns yellow and black text stays black. Bytes lie in the order blue, green, red.
      for (int32_t x = l; x <= r; ++x) {
        row[3 * x] &= blue;
        row[3 * x + 1] &= green;
        row[3 * x + 2] &= red;
      }
    } else if (pf == pf8bit) {
      // An 8-bit target is the alpha plane of the second pass. The colour is then a grey whose
      // three bytes are equal, so its low byte is the transparency level and can be stored as it
      // is.
      std::memset(row + l, red, size_t(r - l + 1));
    }
  }
}

// ---------------------------------------------------------------- the render hooks

namespace {

// Runs the drawing on a 24-bit platform bitmap holding the buffer's pixels:
// the buffer's own when it has one, else a copy that goes back afterwards.
template <typename Fn>
void WithPlatformBitmap(TIEBitmap& bitmap, Fn&& fn) {
  if (bitmap.Location() == ieTBitmap && bitmap.VclBitmap() && bitmap.GetPixelFormat() == ie24RGB) {
    fn(*bitmap.VclBitmap());
    return;
  }
  // The caller's format is remembered because the drawing happens in 24 bits. An 8-bit image, for
  // example, is widened in the copy, drawn on, and reduced to 8 bits again before it replaces the
  // original.
  const TIEPixelFormat former = bitmap.GetPixelFormat();
  TIEBitmap copy;
  copy.SetLocation(ieMemory);
  copy.AssignImage(&bitmap);
  if (copy.GetPixelFormat() != ie24RGB) copy.ConvertToFormat(ie24RGB);
  // If the copy cannot be made 24-bit, the caller's bitmap has not been touched yet and stays as
  // it was. The same holds when no platform bitmap can be had.
  if (copy.GetPixelFormat() != ie24RGB) return;
  copy.SetLocation(ieTBitmap);
  TBitmap* platform = copy.GetVclBitmap();
  if (!platform) return;
  fn(*platform);
  copy.SyncFromVclBitmap();
  copy.SetLocation(ieMemory);
  if (former != ie24RGB && former != ieNoFormat) copy.ConvertToFormat(former);
  bitmap.AssignImage(&copy);
}

}  // namespace

void TVovidErVect::RenderLayers(TIEBitmap& dest, std::vector<uint8_t*>* rowTable, const TRect* clipRect,
                                bool paintBackground, bool drawDecorations) {
  // The base class goes first because it renders the layers, and the objects have to end up on top
  // of them. SkipObjectsInRender gives the layers alone.
  TVovidErView::RenderLayers(dest, rowTable, clipRect, paintBackground, drawDecorations);
  if (SkipObjectsInRender) return;
  if (!(paintBackground || drawDecorations || ObjectsCount() > 0)) return;
  if (dest.IsEmpty() || dest.GetPixelFormat() != ie24RGB) return;
  WithPlatformBitmap(dest, [&](TBitmap& b) { DrawObjectsOnBackBuffer(b); });
}

// With ObjectsOnLayers set, the objects belonging to this layer are drawn as soon as the layer
// itself is done, so layers rendered later can cover them. DrawObject does the filtering by
// comparing the index with the object's Layer.
void TVovidErVect::AfterDrawLayer(int32_t index, TIEBitmap& dest, const TRect* clipRect) {
  TVovidErView::AfterDrawLayer(index, dest, clipRect);
  if (!ObjectsOnLayers || SkipObjectsInRender || ObjectsCount() == 0) return;
  if (dest.IsEmpty() || dest.GetPixelFormat() != ie24RGB) return;
  WithPlatformBitmap(dest, [&](TBitmap& b) { DrawObjects(false, index, IEV_ALL_OBJECTS, ObjAntialias(), b); });
}

void TVovidErVect::DrawObjectsOnBackBuffer(TBitmap& dest) {
  drawnCount_ = 0;
  // In the per-layer mode AfterDrawLayer has drawn the objects already, so drawing them here again
  // would double the translucent ones. Layer -1 switches off the layer filter in DrawObject.
  if (!ObjectsOnLayers) DrawObjects(false, -1, IEV_ALL_OBJECTS, ObjAntialias(), dest);
  TIECanvas canvas(*dest.Canvas(), true);
  // Grips come after the objects so that no object hides them.
  DrawSelectionGrips(canvas);
  // Bit 14 of the interaction set: editing the points of a polyline.
  constexpr TIEVObjectInteract kEditPolyline = 1u << 14;
  if (ObjectInteract & kEditPolyline) DrawPolylinePoints(canvas);
}

// ---------------------------------------------------------------- DrawObjects

void TVovidErVect::DrawObjects(bool Unmapped, int32_t Layer, int32_t hobj, bool Antialias, TBitmap& dest) {
  if (ObjectsHidden || dest.Width() <= 0 || dest.Height() <= 0) return;
  // The handles are copied before the loop because event handlers run while drawing and may change
  // the object list. Each handle is looked up again at its turn, so an object deleted meanwhile is
  // skipped.
  std::vector<int32_t> list;
  if (hobj == IEV_ALL_OBJECTS) {
    list = objList_;
  } else if (LiveRecord(hobj)) {
    list.push_back(hobj);
  }
  // Enlarged drawing is the substitute for smooth edges when the smooth engine is off. With it in
  // force all objects take the work bitmap, even plain opaque ones, because the halving happens in
  // the merge.
  const bool supersample = drawAntialiased_ && !objList_.empty() && !IEGDIPlusEnabled();
  const int32_t F = supersample && Antialias ? 2 : 1;
  for (int32_t h : list) {
    TIEVObjectRecord* o = LiveRecord(h);
    if (!o) continue;
    if (!supersample) {
      const bool textual = o->Kind == ieskText || o->Kind == ieskMemo;
      // Fast drawing sends everything down the direct route and so leaves out shadows and
      // blending. Otherwise a translucent box may still go direct, as DrawObject gives its
      // transparency to pen and brush, while a text with transparency 128 has to take the work
      // bitmap.
      const bool direct = fastDrawing_ || (!o->Shadow.Enabled && !o->Highlight && !o->BlendOperation &&
                                           (o->Transparency == 255 || !textual));
      if (direct)
        DrawObject(*o, h, Layer, false, 1, nullptr, !Unmapped, true, dest);
      else
        DrawThroughWork(*o, h, Layer, 1, true, !Unmapped, true, dest);
    } else {
      DrawThroughWork(*o, h, Layer, F, Antialias, !Unmapped, true, dest);
    }
  }
}

// The destination is not written before the merge at the very end, so each early return, such as a
// failed allocation, leaves it exactly as it was.
void TVovidErVect::DrawThroughWork(TIEVObjectRecord& o, int32_t hobj, int32_t layer, int32_t F, bool fill,
                                   bool mapped, bool clip, TBitmap& dest) {
  // The enlarged size is worked out in 64 bits, since a wide destination times F might not fit in
  // 32; a size that does not fit is refused.
  const int64_t W64 = int64_t(dest.Width()) * F, H64 = int64_t(dest.Height()) * F;
  if (W64 <= 0 || H64 <= 0 || W64 > INT32_MAX || H64 > INT32_MAX) return;
  const int32_t W = int32_t(W64), H = int32_t(H64);
  // The work bitmap is kept between objects and calls; only a new size remakes it.
  if (!work_) {
    work_ = std::make_unique<TIEBitmap>();
    work_->SetLocation(ieTBitmap);
  }
  if (work_->GetWidth() != W || work_->GetHeight() != H || work_->GetPixelFormat() != ie24RGB) {
    if (!work_->Allocate(W, H, ie24RGB)) return;
  }
  if (!workAlpha_) workAlpha_ = std::make_unique<TBitmap>();
  MakeGreyPlane(*workAlpha_, W, H);
  TBitmap* wb = work_->GetVclBitmap();
  if (!wb) return;
  // The ground takes the pen colour because IEVReduceArea averages colours without weighing them
  // by alpha. If one pixel of a 2x2 block is outline and three are ground, the colour stays the
  // pen's and only the alpha falls, to 255 / 4 = 63. Without the fill, leftovers of the previous
  // object would tint the edges.
  if (fill) {
    const TColor c = o.PenColor;
    const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
    for (int32_t y = 0; y < H; ++y) {
      auto* row = static_cast<uint8_t*>(wb->ScanLine(y));
      for (int32_t x = 0; x < W; ++x) {
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
      }
    }
  }
  // Only at F = 1 do work bitmap and destination match pixel for pixel, so that rows can be copied
  // at the same offset. IEVHighlightRect then ANDs its colour into these copied pixels instead of
  // into the ground colour.
  if (o.Highlight && F == 1) {
    // The marker combines with what is already drawn under it.
    TRect box = Ordered(mapped ? MapObjX(o.X1, o.Layer) : ClampClientI(o.X1),
                        mapped ? MapObjY(o.Y1, o.Layer) : ClampClientI(o.Y1),
                        mapped ? MapObjX(o.X2, o.Layer) : ClampClientI(o.X2),
                        mapped ? MapObjY(o.Y2, o.Layer) : ClampClientI(o.Y2));
    box.Left = std::max(box.Left, 0);
    box.Top = std::max(box.Top, 0);
    box.Right = std::min(box.Right, W - 1);
    box.Bottom = std::min(box.Bottom, H - 1);
    for (int32_t y = box.Top; y <= box.Bottom; ++y) {
      auto* s = static_cast<uint8_t*>(dest.ScanLine(y));
      auto* d = static_cast<uint8_t*>(wb->ScanLine(y));
      if (box.Right >= box.Left) std::memcpy(d + 3 * box.Left, s + 3 * box.Left, size_t(box.Right - box.Left + 1) * 3);
    }
  }
  // A false result means the object is hidden, on another layer or out of the area, and nothing is
  // merged. The object events fire in this pass and again in the alpha pass, where DrawingAlpha is
  // true.
  if (!DrawObject(o, hobj, layer, false, F, nullptr, mapped, clip, *wb)) return;

  // The alpha pass.
  for (int32_t y = 0; y < H; ++y) std::memset(workAlpha_->ScanLine(y), 0, size_t(W));
  TIEBitmap* alpha = work_->GetAlphaChannel();
  if (!alpha) return;
  // A picture has no pen or brush colours that could be swapped for grey. Its second pass hands
  // over work_ as the target, and DrawBitmapObject stretches the picture into it with the object's
  // transparency. A bitmap object whose picture is absent is drawn as a crossed frame in the pen
  // colour, so it takes the grey route below.
  const bool picture = o.Kind == ieskBitmap && o.BitmapIndex >= 0 && GetSharedBitmap(o.BitmapIndex);
  if (picture) {
    alpha->Fill(0);
    DrawObject(o, hobj, layer, false, F, work_.get(), mapped, clip, *wb);
  } else {
    const TColor pen = o.PenColor, brush = o.BrushColor, label = o.LabelBrushColor, border = o.MemoBorderColor;
    // Palette-relative grey: the level lands on the alpha plane's own entry.
    const TColor grey = TColor(uint32_t(std::clamp(o.Transparency, 0, 255)) * 0x010101u + 0x02000000u);
    // The painters read their colours from the record, so the record itself is changed for the
    // length of the pass and must be restored even when an event handler throws. Transparency 128
    // gives 0x80 * 0x010101 + 0x02000000 = 0x02808080, and level 0x80 is what the plane should
    // hold.
    o.PenColor = o.BrushColor = o.LabelBrushColor = o.MemoBorderColor = grey;
    try {
      DrawObject(o, hobj, layer, true, F, nullptr, mapped, clip, *workAlpha_);
    } catch (...) {
      o.PenColor = pen, o.BrushColor = brush, o.LabelBrushColor = label, o.MemoBorderColor = border;
      throw;
    }
    o.PenColor = pen, o.BrushColor = brush, o.LabelBrushColor = label, o.MemoBorderColor = border;
    for (int32_t y = 0; y < H; ++y)
      std::memcpy(alpha->GetScanline(y), workAlpha_->ScanLine(y), size_t(W));
  }
  alpha->SetFullyOpaque(false);

  // The area touched, grown by the pen.
  TRect area = o.DrawnBounds;
  // DrawObject resets these bounds on each pass, so they describe the alpha pass. They are still
  // inside out if that pass stopped before drawing.
  if (area.Left > area.Right || area.Top > area.Bottom) return;
  // The bounds follow the geometry, but a stroke spreads to both sides of it. Bounds of 100 to 200
  // with a pen of 5 become 95 to 205, and the result is then cut to the work bitmap.
  const int64_t pw = std::max(o.DrawnPenWidth, 0);
  int64_t l = int64_t(area.Left) - pw, t = int64_t(area.Top) - pw, r = int64_t(area.Right) + pw,
          b = int64_t(area.Bottom) + pw;
  l = std::max<int64_t>(l, 0);
  t = std::max<int64_t>(t, 0);
  r = std::min<int64_t>(r, W - 1);
  b = std::min<int64_t>(b, H - 1);
  if (l > r || t > b) return;
  if (o.Shadow.Enabled) {
    // ShadowColor holds blue first and red last, whereas a platform colour has red in its lowest
    // byte, hence the reversed order.
    const uint32_t color = uint32_t(o.Shadow.ShadowColor[2]) | uint32_t(o.Shadow.ShadowColor[1]) << 8 |
                           uint32_t(o.Shadow.ShadowColor[0]) << 16;
    // Offsets and radius are multiplied by F because the shadow is made on the enlarged bitmap.
    // The sides are passed as bottom, right, top, left. The returned margin widens the area on all
    // four sides, or the merge would cut the shadow off at the object's own bounds.
    const int32_t m =
        ApplySoftShadow(*work_, o.Shadow.OffsetX * F, o.Shadow.OffsetY * F, int32_t(b), int32_t(r), int32_t(t),
                        int32_t(l), color, o.Shadow.Intensity, o.Shadow.Radius * F);
    l = std::max<int64_t>(l - m, 0);
    t = std::max<int64_t>(t - m, 0);
    r = std::min<int64_t>(r + m, W - 1);
    b = std::min<int64_t>(b + m, H - 1);
  }
  if (F > 1) {
    // Not shrunk by 2 here: with the pen's growth only, that cut off the
    // outer half of an outline; pixels the object did not reach have alpha
    // 0 and merge as nothing.
    l -= l % F;
    // The area is aligned to whole F x F blocks, otherwise the reduced pixels would sit half a
    // pixel off. With F = 2, 7 to 12 becomes 6 to 13: eight work pixels, which make four
    // destination pixels starting at 3. W and H are multiples of F, so cutting to W - 1 and H - 1
    // keeps the alignment.
    t -= t % F;
    r = std::min<int64_t>(r + (F - 1 - r % F), W - 1);
    b = std::min<int64_t>(b + (F - 1 - b % F), H - 1);
    if (l > r || t > b) return;
    const int32_t rw = int32_t((r - l + 1) / F), rh = int32_t((b - t + 1) / F);
    if (rw <= 0 || rh <= 0) return;
    TIEBitmap reduced;
    if (!reduced.Allocate(rw, rh, ie24RGB)) return;
    TIEBitmap* ra = reduced.GetAlphaChannel();
    if (!ra) return;
    IEVReduceArea(*work_, int32_t(l), int32_t(t), F, reduced);
    ra->SetFullyOpaque(false);
    // Position and size are now in destination pixels. The overall transparency is 255 because the
    // object's own level is already in the alpha plane; passing it again would apply it twice.
    reduced.RenderToTBitmap(dest, nullptr, nullptr, nullptr, nullptr, int32_t(l / F), int32_t(t / F), rw, rh, 0, 0, rw,
                            rh, true, false, 255, rfNone, true, o.BlendOperation);
    return;
  }
  const int32_t aw = int32_t(r - l + 1), ah = int32_t(b - t + 1);
  // At F = 1 source and destination rectangles are the same, so no scaling takes place.
  work_->RenderToTBitmap(dest, nullptr, nullptr, nullptr, nullptr, int32_t(l), int32_t(t), aw, ah, int32_t(l),
                         int32_t(t), aw, ah, true, false, 255, rfNone, true, o.BlendOperation);
}

// Averages each F x F block of colour and alpha into one pixel. The source must hold left + width
// * F columns and top + height * F rows, counted in dest's size, because nothing is checked here;
// both bitmaps need an alpha channel.
void IEVReduceArea(TIEBitmap& source, int32_t left, int32_t top, int32_t F, TIEBitmap& dest) {
  TIEBitmap* sa = source.GetAlphaChannel();
  TIEBitmap* da = dest.GetAlphaChannel();
  const int32_t n = F * F;
  for (int32_t y = 0; y < dest.GetHeight(); ++y) {
    auto* drow = static_cast<uint8_t*>(dest.GetScanline(y));
    auto* darow = static_cast<uint8_t*>(da->GetScanline(y));
    for (int32_t x = 0; x < dest.GetWidth(); ++x) {
      int32_t sum[3] = {0, 0, 0}, asum = 0;
      for (int32_t j = 0; j < F; ++j) {
        const auto* srow = static_cast<const uint8_t*>(source.GetScanline(top + y * F + j));
        const auto* sarow = static_cast<const uint8_t*>(sa->GetScanline(top + y * F + j));
        for (int32_t i = 0; i < F; ++i) {
          const int32_t sx = left + x * F + i;
          for (int32_t c = 0; c < 3; ++c) sum[c] += srow[3 * sx + c];
          asum += sarow[sx];
        }
      }
      // Division cuts the fraction: a block with alpha 255, 255, 0, 0 gives 510 / 4 = 127, which
      // is the soft edge.
      for (int32_t c = 0; c < 3; ++c) drow[3 * x + c] = uint8_t(sum[c] / n);
      darow[x] = uint8_t(asum / n);
    }
  }
}

// ---------------------------------------------------------------- to bitmaps

void TVovidErVect::DrawObjectsToBitmap(TIEBitmap& bitmap, bool Antialias, int32_t hobj) {
  if (bitmap.IsEmpty()) return;
  // Both switches belong to the view and are changed only for this drawing, so they are put back
  // on the normal way out and on an exception. Clearing fastDrawing_ gives full quality even while
  // a drag is going on.
  const bool savedAntialiased = drawAntialiased_, savedFast = fastDrawing_;
  if (Antialias) drawAntialiased_ = true;
  fastDrawing_ = false;
  try {
    // The first argument asks for unmapped drawing: object coordinates are taken as pixels of the
    // bitmap, without zoom or scrolling. Layer -1 lets the objects of all layers through.
    WithPlatformBitmap(bitmap, [&](TBitmap& b) { DrawObjects(true, -1, hobj, Antialias, b); });
  } catch (...) {
    drawAntialiased_ = savedAntialiased;
    fastDrawing_ = savedFast;
    throw;
  }
  drawAntialiased_ = savedAntialiased;
  fastDrawing_ = savedFast;
}

// Makes the objects part of the current image's pixels. They are not removed from the list here,
// so the view goes on drawing them over their own imprint. The change is announced after the
// pixels are in place.
void TVovidErVect::DrawObjectsIntoImage(bool Antialias) {
  TIEBitmap* image = CurrentBitmap();
  if (!image) return;
  DrawObjectsToBitmap(*image, Antialias, IEV_ALL_OBJECTS);
  Update();
  DoImageChange();
}

// ---------------------------------------------------------------- DrawObject

bool TVovidErVect::DrawObject(TIEVObjectRecord& o, int32_t hobj, int32_t Layer, bool DrawingAlpha, int32_t F,
                              TIEBitmap* target, bool Mapped, bool Clip, TBitmap& dest) {
  // The result tells whether the object was reached at all, not who painted it: a handler that
  // takes over the drawing still yields true, so that DrawThroughWork goes on to merge what it
  // drew.
  if (ObjectsHidden) return false;
  if (ObjectsOnLayers && Layer >= 0 && o.Layer != Layer) return false;
  // 1. corners
  auto mapX = [&](int64_t v) {
    // The coordinate is mapped to the view first and multiplied by F last, so an object has the
    // same place and size whether supersampled or not: client position 15 becomes 30 at F = 2, and
    // halving gives 15 again. The inner clamp keeps values such as X2 + 1 inside 32 bits.
    return Mapped ? ClampClientI(int64_t(MapObjX(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)), o.Layer)) * F)
                  : ClampClientI(v * F);
  };
  auto mapY = [&](int64_t v) {
    return Mapped ? ClampClientI(int64_t(MapObjY(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)), o.Layer)) * F)
                  : ClampClientI(v * F);
  };
  int32_t x1 = mapX(o.X1), y1 = mapY(o.Y1), x2 = mapX(o.X2), y2 = mapY(o.Y2);
  // F is part of the zoom, so whatever the painters scale by it, such as arrows and fonts, comes
  // out right after the halving.
  const double zoomX = (Mapped ? ZoomFactorX() : 1.0) * F, zoomY = (Mapped ? ZoomFactorY() : 1.0) * F;
  // 2. pen width
  if (o.Highlight) o.PenWidth = 1;
  int32_t w;
  // The smaller zoom decides, rounded up and at least one pixel so that a line does not vanish. A
  // pen of 3 at zoom 0.4 gives 1.2 and is drawn 2 wide.
  if (zoomObjectsWidth_) {
    const long double z = std::max<long double>(std::min(zoomX, zoomY) * (long double)o.PenWidth, 1);
    w = int32_t(std::min<int64_t>(IECeil(z), IEV_CLIENT_LIMIT));
  } else {
    w = std::clamp(o.PenWidth, 0, IEV_CLIENT_LIMIT);
  }
  if (o.Kind == ieskBitmap && (zoomX != 1.0 || zoomY != 1.0)) {
    // Adjacent pixels leave no gap.
    x2 = ClampClientI(int64_t(mapX(int64_t(o.X2) + 1)) - 1);
    y2 = ClampClientI(int64_t(mapY(int64_t(o.Y2) + 1)) - 1);
  }
  // 3. canvas
  TIECanvas c(*dest.Canvas(), ObjAntialias() && !fastDrawing_);
  // The styles are stored as plain bytes, so they are limited to the last known value before being
  // cast to the enumeration.
  c.Pen()->SetStyle(TPenStyle(std::min<uint8_t>(o.PenStyle, psAlternate)));
  c.Pen()->SetWidth(float(w));
  c.Pen()->SetMode(pmCopy);
  c.Pen()->SetColor(o.PenColor);
  c.Pen()->SetTransparency(std::clamp(o.Transparency, 0, 255));
  c.Brush()->SetColor(o.BrushColor);
  c.Brush()->SetStyle(TBrushStyle(std::min<uint8_t>(o.BrushStyle, bsDiagCross)));
  c.Brush()->SetTransparency(std::clamp(o.Transparency, 0, 255));
  // 4.
  o.DrawnBounds = kEmptyBounds;
  // Bounds and pen width are set before the visibility and clipping exits, so a pass that stops
  // there does not leave the values of an earlier drawing behind.
  o.DrawnPenWidth = w;
  // 5.
  if (!(o.Flags & ievfVisible)) return false;
  const TRect box = Ordered(x1, y1, x2, y2);
  if (Clip) {
    TRect area;
    if (Mapped) {
      const TRect lr = LayerClientRect(o.Layer);
      area = TRect{ClampClientI(int64_t(lr.Left) * F), ClampClientI(int64_t(lr.Top) * F),
                   ClampClientI(int64_t(lr.Right) * F), ClampClientI(int64_t(lr.Bottom) * F)};
    } else {
      area = TRect{0, 0, dest.Width(), dest.Height()};
    }
    // Lines, labels and texts may reach past their box by the pen.
    TRect reach{box.Left - w, box.Top - w, box.Right + w, box.Bottom + w};
    // The label, arc or text of these kinds may lie well away from the two corners, so they are
    // never clipped out by their box. Half the integer range is used to leave room for further
    // arithmetic.
    if (o.Kind == ieskLabelLine || o.Kind == ieskAngle || o.Kind == ieskRuler) reach = TRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    if (!Meets(reach, area)) return false;
  }
  // 6.
  TRect destRect{x1, y1, x2, y2};
  bool handled = false;
  if (OnBeforeDrawObject) OnBeforeDrawObject(this, hobj, &dest, destRect, DrawingAlpha, handled);
  // Whatever destRect holds after the event is added to the bounds, and once more after the
  // closing event. The area merged later therefore covers the box even if a handler did all the
  // painting.
  IEVWiden(o.DrawnBounds, destRect.Left, destRect.Top);
  IEVWiden(o.DrawnBounds, destRect.Right, destRect.Bottom);
  if (!handled) {
    // The painters get this state through members. DrawRuler reads drawArea_ to limit its ticks,
    // so it has to be set for the current destination before the painter runs.
    drawMapped_ = Mapped;
    drawF_ = F;
    drawArea_ = TRect{0, 0, dest.Width(), dest.Height()};
    PaintObjectKind(c, o, hobj, x1, y1, x2, y2, w, zoomX, zoomY, F, Mapped, o.Layer, DrawingAlpha, target, dest);
    ++drawnCount_;
  }
  // 7.
  if (OnAfterDrawObject) OnAfterDrawObject(this, hobj, &dest, destRect, DrawingAlpha, handled);
  IEVWiden(o.DrawnBounds, destRect.Left, destRect.Top);
  IEVWiden(o.DrawnBounds, destRect.Right, destRect.Bottom);
  return true;
}

// ---------------------------------------------------------------- painters

void TVovidErVect::PaintObjectKind(TIECanvas& c, TIEVObjectRecord& o, int32_t hobj, int32_t x1, int32_t y1, int32_t x2,
                                   int32_t y2, int32_t w, double zoomX, double zoomY, int32_t F, bool mapped,
                                   int32_t layer, bool drawingAlpha, TIEBitmap* target, TBitmap& dest) {
  TRect& bounds = o.DrawnBounds;
  auto widen = [&](int32_t x, int32_t y) { IEVWiden(bounds, x, y); };
  switch (o.Kind) {
    case ieskLine:
    case ieskLabelLine: {
      // Wide lines get a geometric pen for its round ends and joins. It is solid whatever PenStyle
      // says, and takes its colour from the record so that the alpha pass gets its grey. If the
      // pen cannot be created, the one prepared by DrawObject stays in use.
      if (w > 1) {
        win::LOGBRUSH lb;
        lb.lbStyle = win::BS_SOLID;
        lb.lbColor = o.PenColor;
        win::HPEN pen = win::ExtCreatePen(win::PS_GEOMETRIC | win::PS_SOLID | win::PS_ENDCAP_ROUND | win::PS_JOIN_ROUND,
                                          win::DWORD(w), &lb, 0, nullptr);
        if (pen) c.Pen()->SetHandle(pen);
      }
      c.MoveTo(x1, y1);
      c.LineTo(x2, y2);
      widen(x1, y1);
      widen(x2, y2);
      // The arrow's base scales with the horizontal zoom and its length with the vertical one.
      // Each call names its own end first and the opposite end second, which makes the two arrows
      // mirror each other.
      const int32_t b = ClampClient(o.ArrowWidth * zoomX), a = ClampClient(o.ArrowHeight * zoomY);
      IEVDrawArrow(c, o.StartArrow, x1, y1, x2, y2, b, a, &bounds);
      IEVDrawArrow(c, o.EndArrow, x2, y2, x1, y1, b, a, &bounds);
      if (o.Kind == ieskLabelLine) DrawLineLabel(c, x1, y1, x2, y2, zoomY, o);
      break;
    }
    case ieskBox: {
      c.Pen()->SetLineJoin(0);
      const TRect r = Ordered(x1, y1, x2, y2);
      if (o.Highlight) {
        IEVHighlightRect(dest, r, o.PenColor);
      } else {
        // The platform leaves out the right and bottom edge of a rectangle, while the object's
        // corners are inclusive; hence the added 1, here and for the ellipse and the arc.
        c.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
      }
      widen(r.Left, r.Top);
      widen(r.Right + 1, r.Bottom + 1);
      break;
    }
    case ieskEllipse: {
      const TRect r = Ordered(x1, y1, x2, y2);
      c.Ellipse(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
      widen(r.Left, r.Top);
      widen(r.Right + 1, r.Bottom + 1);
      break;
    }
    case ieskArc: {
      // An angle that is not a number has no point on the outline.
      if (!std::isfinite(o.ArcStart) || !std::isfinite(o.ArcEnd)) break;
      const double hw = (double(x2) - x1) / 2, hh = (double(y2) - y1) / 2;
      // The angles, in radians, become points on the outline. In a box from 0 to 100 both ways,
      // angle 0 gives (100, 50) and a quarter turn gives (50, 100), since y grows downwards.
      const int32_t sx = ClampClient(x1 + std::trunc(hw + std::cos(o.ArcStart) * hw));
      const int32_t sy = ClampClient(y1 + std::trunc(hh + std::sin(o.ArcStart) * hh));
      int32_t ex = ClampClient(x1 + std::trunc(hw + std::cos(o.ArcEnd) * hw));
      int32_t ey = ClampClient(y1 + std::trunc(hh + std::sin(o.ArcEnd) * hh));
      // A whole turn truncates to a point beside the start, which would draw
      // a sliver: it ends where it starts, the whole outline.
      if (std::fabs(o.ArcEnd - o.ArcStart) >= 2 * 3.14159265358979323846 - 1e-9) ex = sx, ey = sy;
      c.Arc(x1, y1, x2 + 1, y2 + 1, sx, sy, ex, ey);
      widen(x1, y1);
      widen(x2 + 1, y2 + 1);
      break;
    }
    case ieskBitmap:
      DrawBitmapObject(c, o, x1, y1, x2, y2, w, target, dest);
      break;
    case ieskText:
    case ieskMemo:
      c.Pen()->SetLineJoin(0);
      // The memo's background picture belongs to the colour pass only. On the alpha plane its
      // colours would be stored as transparency levels.
      if (o.Kind == ieskMemo && o.MemoHasBitmap && !drawingAlpha) DrawBitmapObject(c, o, x1, y1, x2, y2, w, target, dest);
      DrawTextObject(c, x1, y1, x2, y2, zoomX, zoomY, drawingAlpha, hobj, o);
      break;
    case ieskRuler: {
      c.Pen()->SetLineJoin(0);
      double ux = 1, uy = 1;
      IEUnitSizes(TIEUnits(std::min<uint8_t>(o.RulerUnit, ieuMILES)), DpiX(), DpiY(), MeasureScale(), ux, uy);
      // The length comes from the record's own coordinates, not from the screen, so zoom and
      // supersampling do not change the measure. Each axis has its own unit size: 300 by 400
      // pixels at 0.1 unit each give 30 and 40, and so 50.
      const double dx = std::fabs(double(o.X2) - o.X1) * ux, dy = std::fabs(double(o.Y2) - o.Y1) * uy;
      DrawRuler(c, o, x1, y1, x2, y2, w, zoomX, zoomY, std::sqrt(dx * dx + dy * dy));
      break;
    }
    case ieskPolyline: {
      c.Pen()->SetLineJoin(2);
      const TRect& pb = o.PointsBox;
      // The points are stored relative to PointsBox and stretched to the object's corners. A box
      // without any extent offers no scale, so nothing is drawn; if just one side is flat, that
      // axis uses scale 1 and avoids a division by zero.
      if (o.Points.empty() || (pb.Left == pb.Right && pb.Top == pb.Bottom)) break;
      const double sx = pb.Right != pb.Left ? (double(o.X2) - o.X1) / (double(pb.Right) - pb.Left) : 1.0;
      const double sy = pb.Bottom != pb.Top ? (double(o.Y2) - o.Y1) / (double(pb.Bottom) - pb.Top) : 1.0;
      const size_t n = o.Points.size();
      // The cache grows to twice what is needed, in checked arithmetic.
      if (o.ClientPoints.capacity() < n) {
        const size_t want = n <= std::numeric_limits<size_t>::max() / 2 ? 2 * n : n;
        o.ClientPoints.reserve(want);
      }
      o.ClientPoints.resize(n);
      for (size_t i = 0; i < n; ++i) {
        const TPoint& p = o.Points[i];
        // With a PointsBox from 0 to 100 and an object from 50 to 250 the scale is 2, so a point
        // at 30 lands at 30 * 2 + 50 = 110. This is still an object coordinate; mapping to the
        // view and F follow.
        const long double bx = std::round((double(p.X) - pb.Left) * sx) + o.X1;
        const long double by = std::round((double(p.Y) - pb.Top) * sy) + o.Y1;
        const int32_t ix = ClampClient(bx), iy = ClampClient(by);
        TPoint q = mapped ? TPoint{MapObjX(ix, layer), MapObjY(iy, layer)} : TPoint{ix, iy};
        q.X = ClampClientI(int64_t(q.X) * F);
        q.Y = ClampClientI(int64_t(q.Y) * F);
        // The scaled point is kept for the canvas call below and divided by F afterwards, because
        // DrawPolylinePoints reads this cache to place its handles on the unscaled back buffer.
        o.ClientPoints[i] = q;
        widen(q.X, q.Y);
      }
      if (o.Closed) {
        c.Polygon(o.ClientPoints);
      } else {
        c.Polyline(o.ClientPoints);
      }
      // The cache always holds client coordinates.
      if (F > 1)
        for (TPoint& q : o.ClientPoints) q = TPoint{q.X / F, q.Y / F};
      break;
    }
    case ieskAngle:
      c.Pen()->SetLineJoin(0);
      DrawAngle(c, o, layer, mapped, F, w, zoomY);
      break;
    case ieskExtension:
      // An extension paints itself and has to honour drawingAlpha, drawing its transparency as
      // grey levels in that pass. Only its box enters the bounds, so what it paints well outside
      // may be missing from the merge.
      if (o.Extension.Ptr) o.Extension.Ptr->Draw(&dest, TRect{x1, y1, x2, y2}, zoomX, zoomY, drawingAlpha);
      break;
    default:
      break;
  }
}

void TVovidErVect::DrawBitmapObject(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    int32_t w, TIEBitmap* target, TBitmap& dest) {
  const TRect r = Ordered(x1, y1, x2, y2);
  IEVWiden(o.DrawnBounds, r.Left, r.Top);
  IEVWiden(o.DrawnBounds, r.Right, r.Bottom);
  TIEBitmap* picture = o.BitmapIndex >= 0 ? GetSharedBitmap(o.BitmapIndex) : nullptr;
  // Without a picture the box is shown as a frame with both diagonals. The brush is cleared before
  // the rectangle is drawn, as a filled one would paint over the cross.
  if (o.BitmapIndex == -1 || !picture) {
    c.MoveTo(r.Left, r.Top);
    c.LineTo(r.Right, r.Bottom);
    c.MoveTo(r.Right, r.Top);
    c.LineTo(r.Left, r.Bottom);
    c.Brush()->SetStyle(bsClear);
    c.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
    return;
  }
  if (picture->IsEmpty()) return;
  const int64_t bw = int64_t(r.Right) - r.Left + 1, bh = int64_t(r.Bottom) - r.Top + 1;
  // Pictures are stretched pixel by pixel: past this the box is off any view anyway.
  if (bw > 65536 || bh > 65536) return;
  if (o.BitmapBorder && w > 0) {
    const int32_t t = int32_t(std::min<int64_t>(w, std::min(bw, bh)));
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(o.PenColor);
    c.Brush()->SetTransparency(255);
    TCanvas& pc = c.Canvas();
    pc.Brush()->SetColor(o.PenColor);
    pc.Brush()->SetStyle(bsSolid);
    pc.FillRect(TRect{r.Left, r.Top, r.Right + 1, r.Top + t});
    pc.FillRect(TRect{r.Left, r.Bottom + 1 - t, r.Right + 1, r.Bottom + 1});
    pc.FillRect(TRect{r.Left, r.Top, r.Left + t, r.Bottom + 1});
    pc.FillRect(TRect{r.Right + 1 - t, r.Top, r.Right + 1, r.Bottom + 1});
  }
  // Resampling is skipped during fast drawing and while the user is interacting, to keep the
  // movement fluid; the configured filter is used otherwise.
  const TResampleFilter filter = (fastDrawing_ || interacting_) ? rfNone : bitmapResampleFilter_;
  // A target is passed only in the alpha pass of DrawThroughWork. In all other cases the picture
  // goes straight to the platform bitmap with its transparency and no blend operation, since
  // DrawThroughWork applies the object's own in its merge.
  if (target) {
    picture->StretchRectTo(*target, r.Left, r.Top, int32_t(bw), int32_t(bh), 0, 0, picture->GetWidth(),
                           picture->GetHeight(), filter, std::clamp(o.Transparency, 0, 255));
  } else {
    picture->RenderToTBitmap(dest, nullptr, nullptr, nullptr, nullptr, r.Left, r.Top, int32_t(bw), int32_t(bh), 0, 0,
                             picture->GetWidth(), picture->GetHeight(), true, false,
                             std::clamp(o.Transparency, 0, 255), filter, true, 0);
  }
}

// ---------------------------------------------------------------- ruler

namespace {

// The canvas font as a logical font of the object's face, for measures.
void SetMeasureFont(TIECanvas& c, const TIEVObjectRecord& o, double zoomY) {
  win::LOGFONT lf = IEVObjectLogFont(o);
  // A logical font may give its height as a negative number, so the size is taken without sign. It
  // scales with the zoom, with a floor of 3 and a ceiling of 100000: -12 at zoom 2 gives 24, and
  // -4 at zoom 0.5 gives 3 instead of 2.
  lf.lfHeight = std::max<int32_t>(3, int32_t(std::min<double>(std::fabs(double(lf.lfHeight)) * zoomY, 100000)));
  // Any rotation of the object's font is dropped, as DrawRuler works out its own angle later.
  // Width 0 lets the system choose the width that suits the height.
  lf.lfEscapement = lf.lfOrientation = 0;
  lf.lfWidth = 0;
  // The low ten bits are the primary language without its regional variant, so 0x0408 is reduced
  // to 0x08.
  const uint32_t lang = IEVSystemLanguage() & 0x3FF;
  if (lang == 0x08) lf.lfCharSet = win::GREEK_CHARSET;
  c.Font()->SetHandle(win::CreateFontIndirect(&lf));
  c.Font()->SetColor(o.PenColor);
}

}  // namespace

void TVovidErVect::DrawRuler(TIECanvas& c, TIEVObjectRecord& o, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t w, double zoomX, double zoomY, double length) {
  // A ruler without length has no direction, and the unit vectors below would divide by zero.
  if (x1 == x2 && y1 == y2) return;
  c.Pen()->SetMode(pmCopy);
  c.Pen()->SetWidth(float(w));
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetColor(o.PenColor);
  SetMeasureFont(c, o, zoomY);
  c.Brush()->SetStyle(bsClear);
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
  IEVWiden(o.DrawnBounds, x1, y1);
  IEVWiden(o.DrawnBounds, x2, y2);
  const double dx = double(x2) - x1, dy = double(y2) - y1;
  const double lineLen = std::hypot(dx, dy);
  const double ux = dx / lineLen, uy = dy / lineLen;  // along the line
  const double nx = -uy, ny = ux;                     // across it
  const double zoom = std::min(zoomX, zoomY);
  if (o.RulerStyle == 0) {
    double sizeX = 1, sizeY = 1;
    IEUnitSizes(TIEUnits(std::min<uint8_t>(o.RulerUnit, ieuMILES)), DpiX(), DpiY(), MeasureScale(), sizeX, sizeY);
    // Client pixels per tenth of a unit along the line.
    const double perUnitX = zoomX / sizeX, perUnitY = zoomY / sizeY;
    // With 0.1 unit per pixel at zoom 1, a unit is 10 pixels and a tenth just 1. That is below the
    // limit of 2, so the loop makes the step 10 pixels and per = 10: each tick now stands for a
    // whole unit.
    double step = std::hypot(ux * perUnitX, uy * perUnitY) / 10;
    if (!std::isfinite(step) || step <= 0) return;
    // At most one tick per two client pixels: a fine scale takes the next
    // decade, so that the labels still count whole units.
    int64_t per = 1;
    // The bound on per ends the loop for extremely small steps and keeps the tick counts within 64
    // bits; if the step is still too small, no scale is drawn.
    while (step < 2 && per < (int64_t(1) << 40)) {
      step *= 10;
      per *= 10;
    }
    if (step < 2) return;
    const TRect lineBox = Ordered(x1, y1, x2, y2);
    // Only the ticks whose foot lies near the destination are walked: a
    // ruler reaching far outside costs no more than one on it.
    double t0 = 0, t1 = lineLen;
    // The margin leaves room for ticks and labels whose foot is just outside the destination but
    // which reach into it.
    const double margin = 64 + 20 * zoom;
    const double lo[2] = {drawArea_.Left - margin, drawArea_.Top - margin};
    const double hi[2] = {drawArea_.Right + margin, drawArea_.Bottom + margin};
    const double p0[2] = {double(x1), double(y1)}, dir[2] = {ux, uy};
    for (int i = 0; i < 2; ++i) {
      // The line runs parallel to this pair of edges, so dividing by its direction is not
      // possible. It either lies between them along its whole length or misses the area entirely.
      if (std::fabs(dir[i]) < 1e-12) {
        if (p0[i] < lo[i] || p0[i] > hi[i]) return;
        continue;
      }
      // Distances along the line at which it crosses the two edges; the swap handles lines running
      // backwards. For a line from x = -10000 to 10000 and a destination 800 wide at zoom 1, the
      // margin is 84 and only the stretch from 9916 to 10884 is walked.
      double a = (lo[i] - p0[i]) / dir[i], b = (hi[i] - p0[i]) / dir[i];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    }
    if (t0 > t1) return;
    // Positions are computed as k * step instead of being summed up, so rounding errors do not
    // build up along a long ruler. The tick at the very end of the line is left out.
    for (int64_t k = int64_t(std::ceil(t0 / step)); double(k) * step < lineLen && double(k) * step <= t1; ++k) {
      const double d = double(k) * step;
      const int32_t fx = ClampClient(x1 + ux * d), fy = ClampClient(y1 + uy * d);
      if (fx < lineBox.Left || fx > lineBox.Right || fy < lineBox.Top || fy > lineBox.Bottom) continue;
      const int64_t count = k * per;
      // The count is in tenths of a unit: full units get the longest tick and a label, halves a
      // medium one, the rest the shortest. Once per is 10 or more, all ticks are full units and
      // carry a label.
      const double len = count % 10 == 0 ? std::trunc(12 * zoom) : count % 5 == 0 ? std::trunc(8 * zoom)
                                                                                   : std::trunc(6 * zoom);
      const int32_t tx = ClampClient(fx + nx * len), ty = ClampClient(fy + ny * len);
      c.MoveTo(fx, fy);
      c.LineTo(tx, ty);
      IEVWiden(o.DrawnBounds, tx, ty);
      if (count % 10 == 0) {
        const std::string label = std::to_string(count / 10);
        const int32_t lw = c.TextWidth(label), lh = c.TextHeight(label);
        const int32_t lx = tx - lw / 2, ly = ty + 20 - lh;
        c.TextOut(lx, ly, label);
        IEVWiden(o.DrawnBounds, lx - 15, ly);
        IEVWiden(o.DrawnBounds, lx + lw + 15, ly + lh);
      }
    }
    return;
  }
  // End ticks across both ends.
  const double et = std::trunc(9 * zoom);
  // The ticks extend to both sides of the line, 9 pixels each way at zoom 1.
  for (const auto& [px, py] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
    const int32_t ax = ClampClient(px + nx * et), ay = ClampClient(py + ny * et);
    const int32_t bx = ClampClient(px - nx * et), by = ClampClient(py - ny * et);
    c.MoveTo(ax, ay);
    c.LineTo(bx, by);
    IEVWiden(o.DrawnBounds, ax, ay);
    IEVWiden(o.DrawnBounds, bx, by);
  }
  double value = length;
  // A length that is zero, negative or not a number is replaced by the plain distance between the
  // object's corners.
  if (!(value > 0)) value = std::hypot(double(o.X2) - o.X1, double(o.Y2) - o.Y1);
  std::string text = IEFloatToStrF(value, ffFixed, FloatPrecision(), FloatDigits()) + " " +
                     IEUnitText(TIEUnits(std::min<uint8_t>(o.RulerUnit, ieuMILES)));
  // The event comes before the text is measured, so what the string holds afterwards is what gets
  // positioned.
  if (OnPresentMeasure) OnPresentMeasure(this, text, value, ievtLENGTH);
  long double deg = (2 * 3.14159265358979323846L - IELineAngle(x1, y1, x2, y2)) * 180 / 3.14159265358979323846L;
  deg = std::fmod(deg, 360.0L);
  if (deg < 0) deg += 360;
  bool turned = false;
  // Text that would stand on its head is turned by half a circle: 200 degrees becomes 20. The
  // start point and direction below must then be reversed too, or the text would run off the line.
  if (RulerTextUpright && deg > 90 && deg <= 270) {
    deg -= 180;
    turned = true;
  }
  // Font angles are given in tenths of a degree and count the other way round, so 20 degrees
  // becomes -200.
  const int32_t esc = int32_t(std::trunc(-deg * 10));
  win::LOGFONT lf;
  win::GetObject(c.Font()->Handle(), sizeof(lf), &lf);
  lf.lfEscapement = lf.lfOrientation = esc;
  c.Font()->SetHandle(win::CreateFontIndirect(&lf));
  c.Font()->SetColor(o.PenColor);
  // The space keeps the text clear of the end tick at which it is aligned. It is added before
  // measuring so that it counts in the width.
  std::string shown = o.RulerStyle == 1 ? " " + text : o.RulerStyle == 3 ? text + " " : text;
  const double W = c.TextWidth(shown), Hh = c.TextHeight(shown);
  // The start along the line, from the first point (or the second when turned).
  double along;
  // On a line of 200 pixels with a text 60 wide, style 3 starts at 140 and a centred text at 70. A
  // text longer than the line gives a negative start and overhangs it.
  switch (o.RulerStyle) {
    case 1: along = 0; break;
    case 3: along = lineLen - W; break;
    default: along = (lineLen - W) / 2; break;
  }
  double sx, sy, dxu = ux, dyu = uy;
  if (turned) {
    sx = x2, sy = y2, dxu = -ux, dyu = -uy;
  } else {
    sx = x1, sy = y1;
  }
  const int32_t tx = ClampClient(sx + dxu * along), ty = ClampClient(sy + dyu * along);
  c.TextOut(tx, ty, shown);
  // All four corners of the rotated text box are added, because at an angle any one of them may be
  // the outermost.
  IEVWiden(o.DrawnBounds, tx, ty);
  IEVWiden(o.DrawnBounds, ClampClient(tx + dxu * W - dyu * Hh), ClampClient(ty + dyu * W + dxu * Hh));
  IEVWiden(o.DrawnBounds, ClampClient(tx - dyu * Hh), ClampClient(ty + dxu * Hh));
  IEVWiden(o.DrawnBounds, ClampClient(tx + dxu * W), ClampClient(ty + dyu * W));
}

// ---------------------------------------------------------------- angle

void TVovidErVect::DrawAngle(TIECanvas& c, TIEVObjectRecord& o, int32_t layer, bool mapped, int32_t F, int32_t w,
                             double zoomY) {
  c.Pen()->SetMode(pmCopy);
  c.Pen()->SetWidth(float(w));
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetColor(o.PenColor);
  SetMeasureFont(c, o, zoomY);
  c.Brush()->SetStyle(bsClear);
  TPoint p[3];
  int32_t n = 0;
  for (; n < 3; ++n) {
    const TPoint& a = o.AnglePoints[size_t(n)];
    // An angle that is still being placed has fewer than three points. Those present are drawn as
    // open lines, and the measure and arc wait for the third.
    if (a.X == IEV_UNSET_POINT) break;
    TPoint q = mapped ? TPoint{MapObjX(a.X, layer), MapObjY(a.Y, layer)} : a;
    p[n] = TPoint{ClampClientI(int64_t(q.X) * F), ClampClientI(int64_t(q.Y) * F)};
  }
  if (n == 0) return;
  c.MoveTo(p[0].X, p[0].Y);
  IEVWiden(o.DrawnBounds, p[0].X, p[0].Y);
  for (int32_t i = 1; i < n; ++i) {
    c.LineTo(p[i].X, p[i].Y);
    IEVWiden(o.DrawnBounds, p[i].X, p[i].Y);
  }
  if (n < 3) return;
  long double deg = IEVertexAngle(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y) * 180 / 3.14159265358979323846L;
  bool reflex = false;
  // With AngleReflex set, a value such as 250 degrees is shown as 110. The flag makes the arc
  // below swap its ends, so that it marks the same side as the number.
  if (AngleReflex && deg >= 180) {
    deg = 360 - deg;
    reflex = true;
  }
  const std::string text = IEFloatToStrF(deg, ffFixed, FloatPrecision(), FloatDigits()) + "\xC2\xB0";
  c.TextOut(p[1].X, p[1].Y, text);
  IEVWiden(o.DrawnBounds, p[1].X, p[1].Y);
  IEVWiden(o.DrawnBounds, p[1].X + c.TextWidth(text), p[1].Y + c.TextHeight(text));
  const double d2 = std::hypot(double(p[2].X) - p[1].X, double(p[2].Y) - p[1].Y);
  const double d0 = std::hypot(double(p[0].X) - p[1].X, double(p[0].Y) - p[1].Y);
  // The arc's radius is a quarter of the shorter arm: arms of 100 and 60 pixels give 15. Arms
  // under 4 pixels give 0, and no arc is drawn.
  const int32_t r = std::min(int32_t(std::trunc(d2)) / 4, int32_t(std::trunc(d0)) / 4);
  if (r <= 0) return;
  TPoint a = p[0], b = p[2];
  if (reflex) std::swap(a, b);
  c.Arc(p[1].X - r, p[1].Y - r, p[1].X + r, p[1].Y + r, a.X, a.Y, b.X, b.Y);
  IEVWiden(o.DrawnBounds, p[1].X - r, p[1].Y - r);
  IEVWiden(o.DrawnBounds, p[1].X + r, p[1].Y + r);
}

// ---------------------------------------------------------------- grips

void TVovidErVect::DrawGrip(TIECanvas& canvas, bool center, int32_t x, int32_t y) {
  TGraphic* image = objGripImage_ ? objGripImage_->Graphic() : nullptr;
  if (image && !image->Empty()) {
    // The grip size follows the image and is stored in the view, so it stays at this value after
    // the drawing.
    GripSize = std::max(image->Width(), image->Height()) / 2;
    canvas.Canvas().Draw(x - image->Width() / 2, y - image->Height() / 2, image);
    return;
  }
  canvas.Pen()->SetMode(gripPen_->Mode());
  canvas.Pen()->SetStyle(gripPen_->Style());
  canvas.Pen()->SetColor(gripPen_->Color());
  canvas.Pen()->SetWidth(float(center ? 1 : gripPen_->Width()));
  canvas.Pen()->SetTransparency(180);
  canvas.Brush()->SetColor(gripBrush_->Color());
  canvas.Brush()->SetStyle(gripBrush_->Style());
  canvas.Brush()->SetTransparency(180);
  const int32_t s = GripSize;
  if (center) {
    // The centre grip is a diamond with a thin outline, which tells it apart from the others
    // whatever GripShape is set to.
    const TPoint d[4] = {{x, y - s}, {x + s, y}, {x, y + s}, {x - s, y}};
    canvas.Polygon(d);
  } else if (GripShape == 1) {
    canvas.Ellipse(x - s, y - s, x + s, y + s);
  } else {
    canvas.Rectangle(x - s, y - s, x + s, y + s);
  }
}

void TVovidErVect::DrawObjectGrips(TIECanvas& canvas, int32_t hobj) {
  TIEVObjectRecord* o = LiveRecord(hobj);
  if (!o || !(o->Flags & ievfSelectable)) return;
  const TRect box = ObjectClientBox(hobj);
  const TRect lr = LayerClientRect(o->Layer);
  // Grips are skipped when the object's box is off its layer. An angle is exempt because it is
  // drawn from its own points and not from the box corners.
  if (o->Kind != ieskAngle && !Meets(Ordered(box.Left, box.Top, box.Right, box.Bottom), lr)) return;
  for (const TIEVGripPoint& g : ObjectGripPoints(hobj)) DrawGrip(canvas, g.Grip == 3, g.Center.X, g.Center.Y);
}

void TVovidErVect::DrawSelectionGrips(TIECanvas& canvas) {
  for (int32_t h : selection_) DrawObjectGrips(canvas, h);
}

void TVovidErVect::DrawPolylinePoints(TIECanvas& canvas) {
  // Point handles are shown for a single selected polyline only. They use the client points left
  // by its last drawing, which is why the objects are drawn first.
  if (selection_.size() != 1) return;
  TIEVObjectRecord* o = LiveRecord(selection_[0]);
  if (!o || o->Kind != ieskPolyline) return;
  canvas.Brush()->SetColor(0x0000FF);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetTransparency(255);
  canvas.Pen()->SetColor(0);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetMode(pmCopy);
  canvas.Pen()->SetTransparency(255);
  for (const TPoint& p : o->ClientPoints) canvas.Ellipse(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
}

// ---------------------------------------------------------------- paint and the timer

void TVovidErVect::Paint() {
  // The first paint with the mouse button held starts the fast mode, if allowed, before the base
  // class paints, so that this paint is already quick. The timer is started either way and takes
  // care of ending it.
  if (!timer_->Enabled() && !(fastDrawing_ && FastDragDrawing) && IEIsPrimaryMouseButtonDown()) {
    fastDrawing_ = FastDragDrawing;
    if (!timer_->GetOnTimer()) timer_->SetOnTimer([this](TObject* s) { DrawTimerTick(s); });
    timer_->SetEnabled(true);
  }
  TVovidErView::Paint();
  // The measure hint's background is stale once the view painted.
  OverlaysAfterPaint();
}

void TVovidErVect::DrawTimerTick(TObject*) {
  // The button's release is found by polling: ticks do nothing while it is down. After it is let
  // go, the timer stops, fast mode ends and one more update redraws everything in full quality.
  if (IEIsPrimaryMouseButtonDown()) return;
  timer_->SetEnabled(false);
  fastDrawing_ = false;
  Update();
}

void TVovidErVect::SetDrawAntialiased(bool Value) {
  drawAntialiased_ = Value;
  Update();
}

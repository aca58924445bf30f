/*
 * Draws the shared pieces of bar windows and items with plain GDI calls and keeps a little
 * process-wide state: the dither brush, the user32 module and three entry points looked up in it.
 * dxBarDrawingUnitStart sets that state up and dxBarDrawingUnitStop takes it down; before and
 * after, the entry points are null and have to be tested before a call. Higher routines build on
 * the lower ones: arrows go through the polygon helper, tiled fills through the clip save and
 * restore, and item glyphs through a per-control cache that renders once and is then drawn as an
 * ordinary bitmap. Themed routines ask the theme first and fall back to system colours, zero sizes
 * or drawing nothing.
 */
#include "ui/bars/painters/dxBarDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/cxGraphicsBitmaps.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

using namespace win;

// ---------------------------------------------------------------- process-wide values

TSetLayeredWindowAttributesProc dxSetLayeredWindowAttributes = nullptr;
TUpdateLayeredWindowProc dxUpdateLayeredWindow = nullptr;
TAnimateWindowProc dxAnimateWindow = nullptr;

namespace {

// Owned here. DitherBrush() hands out the bare handle, so callers must not delete it, and one
// fetched before a rebuild is dead afterwards.
HBRUSH ditherBrush = nullptr;
HMODULE user32 = nullptr;

// A TColor may name a system colour such as clBtnFace rather than hold RGB values; GDI needs it
// resolved first.
COLORREF SysRGB(TColor color) { return COLORREF(ColorToRGB(color)); }

}  // namespace

HBRUSH DitherBrush() { return ditherBrush; }

// The system colours are baked into the pattern, so a change of them shows only after another
// call.
void BuildDitherBrush() {
  if (IsBarUnitFinalizing()) return;
  TBitmap pattern(8, 8);
  HDC dc = pattern.Canvas()->Handle();
  const RECT all{0, 0, 8, 8};
  HBRUSH highlight = CreateSolidBrush(SysRGB(clBtnHighlight));
  FillRect(dc, &all, highlight);
  DeleteObject(highlight);
  const COLORREF face = SysRGB(clBtnFace);
  // Each row starts one pixel further in on odd y, so the face colour lands where x + y is even
  // and the highlight stays elsewhere: row 0 gets x = 0, 2, 4, 6 and row 1 gets x = 1, 3, 5, 7.
  for (int y = 0; y < 8; ++y)
    for (int x = y % 2; x < 8; x += 2) SetPixelV(dc, x, y, face);
  // FreeGdiObject accepts null, so the first build needs no special case. It clears only this
  // local copy; ditherBrush itself is overwritten by the next assignment.
  HGDIOBJ previous = ditherBrush;
  FreeGdiObject(previous);
  ditherBrush = CreatePatternBrush(pattern.Handle());
}

void FreeDitherBrush() {
  HGDIOBJ brush = ditherBrush;
  FreeGdiObject(brush);
  ditherBrush = nullptr;
}

void BindBarUser32() {
  // The module is loaded only when none is held, so repeated binding takes one reference, matching
  // the single FreeLibrary in ReleaseBarUser32.
  if (!user32) user32 = LoadLibrary("USER32");
  // A module that failed to load and a name it does not export both end as null, which is how
  // callers recognise an absent feature.
  auto entry = [](const char* AName) { return user32 ? GetProcAddress(user32, AName) : nullptr; };
  dxUpdateLayeredWindow = reinterpret_cast<TUpdateLayeredWindowProc>(entry("UpdateLayeredWindow"));
  dxAnimateWindow = reinterpret_cast<TAnimateWindowProc>(entry("AnimateWindow"));
  dxSetLayeredWindowAttributes = reinterpret_cast<TSetLayeredWindowAttributesProc>(entry("SetLayeredWindowAttributes"));
}

void ReleaseBarUser32() {
  // The pointers are cleared before the module goes, so none is left pointing into a library that
  // may be unloaded.
  dxUpdateLayeredWindow = nullptr;
  dxAnimateWindow = nullptr;
  dxSetLayeredWindowAttributes = nullptr;
  if (user32) FreeLibrary(user32);
  user32 = nullptr;
}

void dxBarDrawingUnitStart() {
  BindBarUser32();
  BuildDitherBrush();
}

void dxBarDrawingUnitStop() {
  FreeDitherBrush();
  ReleaseBarUser32();
}

// ---------------------------------------------------------------- GDI helpers

void SetWindowAlpha(HWND AWnd, int32_t AAlpha) {
  // Without the entry point the window stays opaque and its style is left alone.
  if (!dxSetLayeredWindowAttributes || !IsWindow(AWnd)) return;
  const LONG exStyle = GetWindowLong(AWnd, GWL_EXSTYLE);
  if (AAlpha < 255) {
    // The style has to be set before the call below, because SetLayeredWindowAttributes fails on a
    // window that is not layered.
    if ((exStyle & WS_EX_LAYERED) == 0) SetWindowLong(AWnd, GWL_EXSTYLE, exStyle | LONG(WS_EX_LAYERED));
    // Only values below 255 get here, so clamping at 0 is enough for the cast to BYTE: -5 becomes
    // 0 and 128 stays 128.
    dxSetLayeredWindowAttributes(AWnd, 0, BYTE(std::max(AAlpha, 0)), LWA_ALPHA);
  } else if ((exStyle & WS_EX_LAYERED) != 0) {
    SetWindowLong(AWnd, GWL_EXSTYLE, exStyle & ~LONG(WS_EX_LAYERED));
    // A window that stops being layered has to paint itself again, frame and children included.
    // One that was not layered skips this branch, so setting 255 repeatedly causes no flicker.
    RedrawWindow(AWnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
}

void BitBltRect(win::HDC ADestDC, const TRect& ADestRect, win::HDC ASourceDC, TPoint ASourceTopLeft, win::DWORD ARop) {
  win::BitBlt(ADestDC, ADestRect.Left, ADestRect.Top, ADestRect.Width(), ADestRect.Height(), ASourceDC,
              ASourceTopLeft.X, ASourceTopLeft.Y, ARop);
}

std::unique_ptr<TBitmap> CreateSizedBitmap(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(APixelFormat);
  bitmap->SetSize(AWidth, AHeight);
  return bitmap;
}

// Takes the handle by reference and nulls it, so a second call with the same variable does
// nothing.
void FreeGdiObject(HGDIOBJ& AObject) {
  if (!AObject) return;
  DeleteObject(AObject);
  AObject = nullptr;
}

void RestoreAndDeleteGdiObject(HDC ADC, HGDIOBJ APrevious) {
  // GDI does not delete an object while it is selected into a DC, so the previous one is selected
  // back first; that call returns the object to delete. Use it only for objects the caller
  // created, not for stock or shared ones.
  if (HGDIOBJ replaced = SelectObject(ADC, APrevious); replaced && replaced != HGDI_ERROR) DeleteObject(replaced);
}

void FillPolygonWithColors(HDC ADC, const POINT* APoints, int32_t AHigh, COLORREF AFillColor, COLORREF APenColor) {
  // AHigh is the index of the last point, not a count: a triangle passes 2 and Polygon receives 3.
  if (!ADC || !APoints || AHigh < 0) return;
  // The new pen and brush are held only by the DC from here on; the two restoring calls below get
  // them back from it and delete them.
  HGDIOBJ oldPen = SelectObject(ADC, CreatePen(PS_SOLID, 1, APenColor));
  HGDIOBJ oldBrush = SelectObject(ADC, CreateSolidBrush(AFillColor));
  Polygon(ADC, APoints, AHigh + 1);
  RestoreAndDeleteGdiObject(ADC, oldBrush);
  RestoreAndDeleteGdiObject(ADC, oldPen);
}

void ExcludeFrameFromClip(TcxCanvas* ACanvas, const TRect& AFrame, const TRect& AContent) {
  if (!ACanvas) return;
  // The content is cut out of the frame first and only the remaining ring is taken from the clip,
  // so painting inside AContent still works. With a frame of 0..10 and a content of 2..8 each way,
  // a border 2 pixels wide is shut out.
  auto* ring = new TcxRegion(AFrame.Left, AFrame.Top, AFrame.Right, AFrame.Bottom);
  ring->CombineWith(new TcxRegion(AContent.Left, AContent.Top, AContent.Right, AContent.Bottom), rcmSubtract);
  ACanvas->SetClipRegion(ring, rcmSubtract);
}

void FrameWithHighlight(HDC ADC, const TRect& R) { FrameRect(ADC, &R, GetSysColorBrush(COLOR_HIGHLIGHT)); }

void DrawDoubleFrame(HDC ADC, const TRect& R, int32_t ASysColor) {
  // GetSysColorBrush returns a brush owned by the system, so it is not deleted here.
  HBRUSH brush = GetSysColorBrush(ASysColor);
  TRect inner = R;
  inner.Inflate(-1, -1);
  FrameRect(ADC, &R, brush);
  FrameRect(ADC, &inner, brush);
}

namespace {

// Dots follow the parity of the absolute x + y, not the distance from the corner, so the two
// nested frames of DrawDoubleFocusRect interlock as a checkerboard. For a rectangle 0,0,4,3 the
// top row gets x = 0 and 2, and so does the bottom row at y = 2.
void DrawDottedFrame(HDC dc, const TRect& r, COLORREF color) {
  RECT box;
  // The comparison covers both an error (0) and an empty clip (NULLREGION); in either case box
  // holds nothing to work with.
  if (r.IsEmpty() || GetClipBox(dc, &box) <= NULLREGION) return;
  auto dot = [&](int32_t x, int32_t y) {
    // The sum is taken in 64 bits because two large coordinates could overflow 32. The lowest bit
    // also gives the right parity for negative sums.
    if (((int64_t(x) + y) & 1) == 0) SetPixelV(dc, x, y, color);
  };
  // Only what the clip box shows is visited, so a huge rectangle costs no more than a small one.
  const int32_t left = std::max(r.Left, box.Left), right = std::min(r.Right, box.Right);
  const int32_t top = std::max(r.Top, box.Top), bottom = std::min(r.Bottom, box.Bottom);
  for (int32_t x = left; x < right; ++x) {
    dot(x, r.Top);
    dot(x, r.Bottom - 1);
  }
  for (int32_t y = top; y < bottom; ++y) {
    dot(r.Left, y);
    dot(r.Right - 1, y);
  }
}

}  // namespace

void DrawDoubleFocusRect(HDC ADC, const TRect& R) {
  const COLORREF color = SysRGB(clBtnText);
  TRect inner = R;
  inner.Inflate(-1, -1);
  DrawDottedFrame(ADC, R, color);
  DrawDottedFrame(ADC, inner, color);
}

void HatchDisabledArea(HDC ADC, const TRect& R) { DrawHatchRect(ADC, R, clBlack, clBtnFace, 2, 20, 170); }

void DrawBitmapGlyph(HDC ADC, const TRect& R, TBitmap* ABitmap, bool AEnabled) {
  DrawImage(ADC, R, R, ABitmap, nullptr, -1, AEnabled ? idmNormal : idmDisabled, false, nullptr, clNone, true);
}

// GetClipRgn fills an existing region, so one is created first. It returns 1 for a clip, 0 for
// none and -1 for an error, which makes the answers 0, -1 and -2. Each call needs a matching
// RestoreSavedClip, which deletes the region.
int32_t SaveCurrentClip(HDC ADC, HRGN& ARgn, bool& AExists) {
  ARgn = CreateRectRgn(0, 0, 0, 0);
  const int result = GetClipRgn(ADC, ARgn);
  AExists = result == 1;
  return result - 1;
}

void RestoreSavedClip(HDC ADC, HRGN ARgn, bool AExists) {
  // A null region removes clipping altogether, which is the state of a DC that had no clip when it
  // was saved. SelectClipRgn works on a copy, so the saved region can be deleted right after.
  SelectClipRgn(ADC, AExists ? ARgn : nullptr);
  DeleteObject(ARgn);
}

void AddRectToClip(HDC ADC, const TRect& R) {
  HRGN rgn = CreateRectRgnIndirect(&R);
  // The DC keeps its own copy of the combined region, so rgn is still this routine's to delete.
  ExtSelectClipRgn(ADC, rgn, RGN_OR);
  DeleteObject(rgn);
}

namespace {

// C++ division truncates towards zero; this rounds down. FloorDiv(-5, 16) starts from 0 with a
// remainder of -5 and the signs differ, so it gives -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

void TileBitmap(HDC ADC, const TRect& ADest, const TRect& ASource, TBitmap* ABitmap) {
  if (!ADC || !ABitmap) return;
  const int64_t w = ABitmap->Width(), h = ABitmap->Height();
  if (w <= 0 || h <= 0 || ASource.Right <= ASource.Left || ASource.Bottom <= ASource.Top) return;
  // Floor division keeps a source left of or above the origin seamless, and
  // only tiles that reach into ADest are blitted: what lies outside is
  // clipped anyway, and a huge source must not mean a huge loop.
  const int64_t dx = int64_t(ADest.Left) - ASource.Left, dy = int64_t(ADest.Top) - ASource.Top;
  // dx maps bitmap coordinates to the DC, so both limits are tile numbers on the same scale. With
  // w = 16, a source of -5..20 and a destination of 100..125, dx is 105 and the columns run from
  // -1 to 1, blitted at x = 89, 105 and 121.
  const int64_t firstCol = std::max(FloorDiv(ASource.Left, w), FloorDiv(int64_t(ADest.Left) - dx, w));
  const int64_t lastCol = std::min(FloorDiv(int64_t(ASource.Right) - 1, w), FloorDiv(int64_t(ADest.Right) - 1 - dx, w));
  const int64_t firstRow = std::max(FloorDiv(ASource.Top, h), FloorDiv(int64_t(ADest.Top) - dy, h));
  const int64_t lastRow = std::min(FloorDiv(int64_t(ASource.Bottom) - 1, h), FloorDiv(int64_t(ADest.Bottom) - 1 - dy, h));
  if (firstCol > lastCol || firstRow > lastRow) return;
  HRGN saved;
  bool hadClip;
  SaveCurrentClip(ADC, saved, hadClip);
  // Set up before the clip is narrowed, so the caller's clip comes back however the function is
  // left.
  TScopeExit restore([&] { RestoreSavedClip(ADC, saved, hadClip); });
  // Tiles are blitted whole, so the ones at the edges stick out of ADest, and this cuts them off.
  // Intersecting keeps whatever clip the caller had already set.
  IntersectClipRect(ADC, ADest.Left, ADest.Top, ADest.Right, ADest.Bottom);
  HDC source = ABitmap->Canvas()->Handle();
  for (int64_t row = firstRow; row <= lastRow; ++row)
    for (int64_t col = firstCol; col <= lastCol; ++col)
      BitBlt(ADC, int(dx + col * w), int(dy + row * h), int(w), int(h), source, 0, 0, SRCCOPY);
}

void FillRectWithBitmapOrColor(HDC ADC, const TRect& ADest, const TRect& ASource, TBitmap* ABitmap, TColor AColor,
                               HBRUSH ABrush) {
  // The order decides: a non-empty bitmap wins over ABrush, and AColor counts only when both are
  // missing. ABrush stays the caller's; only the brush made here is deleted.
  if (IsBitmapNotEmpty(ABitmap)) {
    TileBitmap(ADC, ADest, ASource, ABitmap);
    return;
  }
  if (ABrush) {
    FillRect(ADC, &ADest, ABrush);
    return;
  }
  HBRUSH brush = CreateSolidBrush(SysRGB(AColor));
  FillRect(ADC, &ADest, brush);
  DeleteObject(brush);
}

// ---------------------------------------------------------------- arrows

int32_t FittedItemArrowSize(const TRect& R, int32_t ADirection) {
  // A down arrow is limited by the width less 8, a right arrow by the height less 6. A width of 21
  // gives a base of 13 and a size of 7, whose 2 * 7 - 1 = 13 pixels fill the base; a width of 20
  // gives 12 and a size of 5. Rectangles too small for that get 3.
  const int64_t base = ADirection == 1 ? int64_t(R.Right) - R.Left - 8 : int64_t(R.Bottom) - R.Top - 6;
  int64_t size = (base - 1) / 2;
  if (base % 2 != 0) ++size;
  return int32_t(std::max<int64_t>(size, 3));
}

void DrawItemArrowFitted(HDC ADC, const TRect& R, int32_t ADirection, TColor AColor, bool ANoEmboss, bool AEnabled,
                         bool ASelected) {
  DrawItemArrow(ADC, R, ADirection, AColor, ANoEmboss, AEnabled, ASelected, FittedItemArrowSize(R, ADirection));
}

void DrawItemArrow(HDC ADC, const TRect& R, int32_t ADirection, TColor AColor, bool ANoEmboss, bool AEnabled,
                   bool ASelected, int32_t ASize) {
  if (!ADC || ASize <= 0) return;
  TColor color = AColor;
  if (color == clDefault) {
    // Being disabled outranks being selected, so a disabled item under the selection still gets
    // the shadow colour. An explicit AColor skips all of this.
    if (!AEnabled)
      color = clBtnShadow;
    else if (!ASelected)
      color = clBtnText;
    else
      color = IsHighContrastWhite() ? clBtnFace : clHighlightText;
  }
  const bool down = ADirection == 1;
  // In 64 bits: an absurd size or rectangle is refused instead of overflowing.
  const int64_t s = ASize, across = 2 * s - 1;
  // Centres the arrow by its extent on each axis. In a 20 x 20 rectangle at the origin, a down
  // arrow of size 5 is 9 wide and 5 high and starts at x = (20 - 9) / 2 = 5 and y = (20 - 5) / 2 =
  // 7.
  const int64_t x64 = (int64_t(R.Left) + R.Right - (down ? across : s)) / 2;
  const int64_t y64 = (int64_t(R.Top) + R.Bottom - (down ? s : across)) / 2;
  // With the start within 2^29 and the size within 2^28, the largest coordinate computed below,
  // start + 2 * size, stays within 2^30 and fits 32 bits.
  constexpr int64_t kSizeLimit = int64_t(1) << 28, kPlaceLimit = int64_t(1) << 29;
  if (s > kSizeLimit || std::abs(x64) > kPlaceLimit || std::abs(y64) > kPlaceLimit) return;
  const int32_t x = int32_t(x64), y = int32_t(y64);
  POINT p[3];
  if (down) {
    // In the same example the corners are (5,7), (13,7) and (9,11): both ends are inclusive, hence
    // the - 2 and - 1. The outline pen has the fill's colour because Polygon's fill alone leaves
    // out the right and bottom edges.
    p[0] = {x, y};
    p[1] = {x + 2 * ASize - 2, y};
    p[2] = {x + ASize - 1, y + ASize - 1};
  } else {
    p[0] = {x, y};
    p[1] = {x, y + 2 * ASize - 2};
    p[2] = {x + ASize - 1, y + ASize - 1};
  }
  const COLORREF rgb = SysRGB(color);
  FillPolygonWithColors(ADC, p, 2, rgb, rgb);
  if (AEnabled || ANoEmboss) return;
  HGDIOBJ oldPen = SelectObject(ADC, CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
  const int32_t n = ASize;
  if (down) {
    // LineTo does not paint its end point, so each line is aimed one step past its last pixel. In
    // the example the first runs from (10,11) towards (14,7) and the second from (10,12) towards
    // (15,7), just outside the lower right edge.
    MoveToEx(ADC, x + n, y + n - 1, nullptr);
    LineTo(ADC, x + 2 * n - 1, y);
    MoveToEx(ADC, x + n, y + n, nullptr);
    LineTo(ADC, x + 2 * n, y);
  } else {
    MoveToEx(ADC, x + n - 1, y + n, nullptr);
    LineTo(ADC, x, y + 2 * n - 1);
    MoveToEx(ADC, x + n, y + n, nullptr);
    LineTo(ADC, x, y + 2 * n);
  }
  RestoreAndDeleteGdiObject(ADC, oldPen);
}

// ---------------------------------------------------------------- glyphs

TcxImageDrawMode ItemGlyphDrawMode(bool S1, bool S2, bool S3, bool S4, bool S5, bool S6, bool S7, bool S8) {
  if (!S1 && !S8) return idmDisabled;
  if (!S1) return idmFaded;
  if (S2) return idmGrayScale;
  if (!S3) return idmNormal;
  if (!S4 && !S5 && ScreenColorDepth() > 8) return idmDingy;
  if (S7 && S4 && !S6) return idmShadowed;
  return idmNormal;
}

TdxCachedImageOptions::TdxCachedImageOptions() : glyph_(std::make_unique<TcxAlphaBitmap>()) {}
TdxCachedImageOptions::~TdxCachedImageOptions() = default;

bool TdxCachedImageOptions::HasCachedImage(TcxImageDrawMode AMode, TBitmap* AGlyph, TCustomImageList* AImages) const {
  if (!cached_ || mode_ != AMode || glyph_->Empty()) return false;
  return AGlyph ? AGlyph == bitmap_ : AImages == images_;
}

void TdxCachedImageOptions::CacheImage(const TRect& AGlyphRect, TBitmap* AGlyph, bool AUseGlyphTransparentColor,
                                       bool ASmooth, TColor ABackColor, TcxImageDrawMode AMode, int32_t AImageIndex,
                                       TCustomImageList* AImages) {
  // Marked invalid until the end, so a drawing that is left by an exception is not taken for a
  // finished one.
  cached_ = false;
  // Transparent black underneath, so that the cached glyph keeps its shape in its alpha.
  glyph_->Reset(std::max(AGlyphRect.Width(), 0), std::max(AGlyphRect.Height(), 0));
  const TRect r = glyph_->GetClientRect();
  DrawImage(glyph_->Canvas()->Handle(), r, r, AGlyph, AImages, AImageIndex, AMode, ASmooth, nullptr, ABackColor,
            AUseGlyphTransparentColor);
  mode_ = AMode;
  images_ = AImages;
  bitmap_ = AGlyph;
  cached_ = true;
}

void DrawItemGlyph(TdxBarItemControl* AItemControl, HDC ADC, HBRUSH ABrush, const TRect& ABackgroundRect,
                   const TRect& AGlyphRect, TBitmap* ABitmap, TCustomImageList* AImages, int32_t AImageIndex,
                   TColor ABackColor, bool S1, bool S2, bool S3, bool S4, bool S5, bool S6, bool S7, bool S8,
                   bool ASmooth, bool AUseGlyphTransparentColor) {
  if (!ADC) return;
  // A real bitmap is drawn without a background colour; ABackColor matters only for image-list
  // glyphs.
  TColor backColor = IsBitmapNotEmpty(ABitmap) ? clNone : ABackColor;
  TcxImageDrawMode mode = ItemGlyphDrawMode(S1, S2, S3, S4, S5, S6, S7, S8);
  TdxBarManager* manager = AItemControl ? AItemControl->GetBarManager() : nullptr;
  // idmShadowed is always drawn directly and leaves the cache as it was, so a glyph passing
  // through that mode does not evict the cached one.
  if (manager && manager->ImageOptions()->CacheGlyphs && mode != idmShadowed) {
    TdxCachedImageOptions* cache = AItemControl->CachedImageOptions();
    if (!cache->HasCachedImage(mode, ABitmap, AImages))
      cache->CacheImage(AGlyphRect, ABitmap, AUseGlyphTransparentColor, ASmooth, backColor, mode, AImageIndex,
                        AImages);
    // The hook is taken out only now, so CacheImage above still ran with it, while drawing the
    // finished copy does not go through it a second time. The scope exit puts it back.
    TcxGlyphDrawHook hook = std::move(GlyphDrawHook);
    GlyphDrawHook = nullptr;
    TScopeExit restore([&] { GlyphDrawHook = std::move(hook); });
    // The cached glyph takes the place of ABitmap and is drawn as idmNormal, because the mode's
    // effect is already in its pixels; passing mode again would apply it twice.
    DrawImage(ADC, AGlyphRect, ABackgroundRect, cache->Glyph(), AImages, AImageIndex, idmNormal, ASmooth, ABrush,
              backColor, AUseGlyphTransparentColor);
    return;
  }
  DrawImage(ADC, AGlyphRect, ABackgroundRect, ABitmap, AImages, AImageIndex, mode, ASmooth, ABrush, backColor,
            AUseGlyphTransparentColor);
}

void DrawGlyphTransparent(HDC ADC, HBRUSH ABrush, const TRect& ABackgroundRect, const TRect& AGlyphRect,
                          TBitmap* ABitmap, TCustomImageList* AImages, int32_t AImageIndex, TColor ABackColor, bool S1,
                          bool S2, bool S3, bool S4, bool S5, bool S6, bool S7, bool S8, bool ASmooth,
                          bool AUseGlyphTransparentColor) {
  // Without a control there is no manager to ask, so this path draws directly and touches no
  // cache.
  DrawItemGlyph(nullptr, ADC, ABrush, ABackgroundRect, AGlyphRect, ABitmap, AImages, AImageIndex, ABackColor, S1, S2,
                S3, S4, S5, S6, S7, S8, ASmooth, AUseGlyphTransparentColor);
}

// ---------------------------------------------------------------- themed colours and parts

namespace {

constexpr int32_t kFillColorProperty = 3802;  // TMT_FILLCOLOR
constexpr int32_t kTextColorProperty = 3803;  // TMT_TEXTCOLOR
constexpr int32_t kTrueSize = 1;              // TS_TRUE
constexpr int32_t kEditTextPart = 1;
constexpr int32_t kSmallCloseButtonPart = 19;
constexpr int32_t kSizeBoxPart = 10;

// Writes color only on success and accepts a null theme, so a caller can preset its fallback or
// test the result.
bool ThemeColor(HTHEME theme, int32_t part, int32_t state, int32_t property, COLORREF& color) {
  COLORREF value = 0;
  if (!theme || FAILED(GetThemeColor(theme, part, state, property, value))) return false;
  color = value;
  return true;
}

bool ThemePartSize(TdxThemedObjectType type, int32_t part, TSize& size) {
  HTHEME theme = OpenThemeOfType(type);
  TSize value{0, 0};
  // The size is that of state 1, whatever state is drawn later. On failure size keeps the caller's
  // value, which is why callers set it to zero first.
  if (!theme || FAILED(GetThemePartSize(theme, nullptr, part, 1, kTrueSize, value))) return false;
  size = value;
  return true;
}

void FillWithButtonFace(HDC dc, const TRect& r) { FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE)); }

}  // namespace

COLORREF EditBackColorFromTheme(HTHEME ATheme, int32_t AState) {
  COLORREF color = GetSysColor(COLOR_WINDOW);
  // Only the disabled state consults the theme. If that lookup fails, the COLOR_WINDOW set above
  // stands.
  if (AState == 4) ThemeColor(ATheme, kEditTextPart, AState, kFillColorProperty, color);
  return color;
}

COLORREF EditTextColorFromTheme(HTHEME ATheme, int32_t AState) {
  COLORREF color;
  if (ThemeColor(ATheme, kEditTextPart, AState, kTextColorProperty, color)) return color;
  return GetSysColor(AState == 4 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
}

COLORREF ToolbarColorFromTheme() {
  COLORREF color;
  if (ThemeColor(OpenThemeOfType(totToolBar), 0, 0, kFillColorProperty, color)) return color;
  return GetSysColor(COLOR_BTNFACE);
}

void ThemedCloseButtonSize(TSize& ASize) {
  ASize = TSize{0, 0};
  ThemePartSize(totWindow, kSmallCloseButtonPart, ASize);
}

void DrawThemedCloseButton(HDC ADC, TRect& R, bool AHot, int32_t ASide, bool APressed) {
  HTHEME theme = OpenThemeOfType(totWindow);
  TSize size{0, 0};
  if (!ADC || !theme || !ThemePartSize(totWindow, kSmallCloseButtonPart, size)) return;
  // Pressed wins over hot when both are set.
  const int32_t state = APressed ? 3 : AHot ? 2 : 1;
  // Half the spare height serves as the margin on all sides, and is taken before R changes. For R
  // = 0,0,100,20 and a 12 x 12 part it is 4: sides 1 and 3 give x 4..16, the others 84..96, and y
  // is 4..16. A part taller than R gets no margin and reaches below it.
  const int32_t d = size.cy < R.Height() ? (R.Height() - size.cy) / 2 : 0;
  if (ASide == 1 || ASide == 3) {
    R.Left += d;
    R.Right = R.Left + size.cx;
  } else {
    R.Right -= d;
    R.Left = R.Right - size.cx;
  }
  R.Top += d;
  R.Bottom = R.Top + size.cy;
  FillWithButtonFace(ADC, R);
  DrawThemeBackground(theme, ADC, kSmallCloseButtonPart, state, R);
}

void ThemedSizeGripSize(TSize& ASize) {
  ASize = TSize{0, 0};
  if (ThemePartSize(totScrollBar, kSizeBoxPart, ASize)) ASize = TSize{ASize.cx + 2, ASize.cy + 2};
}

void DrawThemedSizeGrip(HDC ADC, TRect& R, int32_t ACorner) {
  HTHEME theme = OpenThemeOfType(totScrollBar);
  TSize size{0, 0};
  if (!ADC || !theme || !ThemePartSize(totScrollBar, kSizeBoxPart, size)) return;
  size = TSize{size.cx + 2, size.cy + 2};
  // Bit 0 of the corner number means right and bit 1 means bottom. R is both input and output: it
  // keeps its outer corner and shrinks to the grip's area.
  const bool right = ACorner == 1 || ACorner == 3, bottom = ACorner == 2 || ACorner == 3;
  if (right)
    R.Left = R.Right - size.cx - 1;
  else
    R.Right = R.Left + size.cx + 1;
  if (bottom)
    R.Top = R.Bottom - size.cy;
  else
    R.Bottom = R.Top + size.cy;
  FillWithButtonFace(ADC, R);
  // Two pixels on the sides facing away from the corner stay plain button face; the grip itself
  // sits tight in the corner.
  TRect p = R;
  if (right)
    p.Left += 2;
  else
    p.Right -= 2;
  if (bottom)
    p.Top += 2;
  else
    p.Bottom -= 2;
  const int32_t w = p.Width(), h = p.Height();
  if (w <= 0 || h <= 0) return;
  // The grip goes to a memory bitmap first because mirroring needs a source that StretchBlt can
  // read backwards.
  HDC memDC = CreateCompatibleDC(ADC);
  HBITMAP memBmp = CreateCompatibleBitmap(ADC, w, h);
  HGDIOBJ oldBmp = SelectObject(memDC, memBmp);
  TScopeExit release([&] {
    // The bitmap is selected out before it is deleted, since GDI does not delete one that is still
    // in a DC.
    SelectObject(memDC, oldBmp);
    DeleteObject(memBmp);
    DeleteDC(memDC);
  });
  const TRect all{0, 0, w, h};
  FillWithButtonFace(memDC, all);
  DrawThemeBackground(theme, memDC, kSizeBoxPart, 1, all);
  // The theme draws the grip for the bottom-right corner; the others see it
  // mirrored (a negative extent reaches back from its start).
  const int32_t sx = right ? 0 : w, sw = right ? w : -w;
  const int32_t sy = bottom ? 0 : h, sh = bottom ? h : -h;
  StretchBlt(ADC, p.Left, p.Top, w, h, memDC, sx, sy, sw, sh, SRCCOPY);
}

void DrawGripTransparently(HDC ADC, const TRect& R) {
  const int32_t w = R.Width(), h = R.Height();
  if (!ADC || w <= 0 || h <= 0) return;
  HDC backDC = CreateCompatibleDC(ADC);
  HDC gripDC = CreateCompatibleDC(ADC);
  HDC maskDC = CreateCompatibleDC(ADC);
  HBITMAP backBmp = CreateCompatibleBitmap(ADC, w, h);
  HBITMAP gripBmp = CreateCompatibleBitmap(ADC, w, h);
  // One bit per pixel: blitting a coloured source into it turns pixels of the source's background
  // colour into 1 and all others into 0.
  HBITMAP maskBmp = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldBack = SelectObject(backDC, backBmp);
  HGDIOBJ oldGrip = SelectObject(gripDC, gripBmp);
  HGDIOBJ oldMask = SelectObject(maskDC, maskBmp);
  TScopeExit release([&] {
    SelectObject(backDC, oldBack);
    SelectObject(gripDC, oldGrip);
    SelectObject(maskDC, oldMask);
    DeleteObject(backBmp);
    DeleteObject(gripBmp);
    DeleteObject(maskBmp);
    DeleteDC(backDC);
    DeleteDC(gripDC);
    DeleteDC(maskDC);
  });
  // What already lies under the grip is copied before anything is drawn, as it has to show between
  // the grip's lines.
  BitBlt(backDC, 0, 0, w, h, ADC, R.Left, R.Top, SRCCOPY);
  TRect r{0, 0, w, h};
  DrawFrameControl(gripDC, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  // Background MERGEPAINT mask, grip SRCPAINT mask, then the two combined
  // with SRCAND: the grip's button-face pixels show what lay under them.
  const COLORREF oldColor = SetBkColor(gripDC, SysRGB(clBtnFace));
  BitBlt(maskDC, 0, 0, w, h, gripDC, 0, 0, SRCCOPY);
  // Must be restored before the SRCPAINT below: when the mask is blitted back into a coloured
  // bitmap, its 1 bits take gripDC's background colour, and the masking works only if that is the
  // default white.
  SetBkColor(gripDC, oldColor);
  // MERGEPAINT ORs the inverted mask, so button-face pixels keep the background and grip pixels
  // turn white. SRCPAINT does the opposite to the grip, turning its button-face pixels white. The
  // final AND then keeps whichever side is not white.
  BitBlt(backDC, 0, 0, w, h, maskDC, 0, 0, MERGEPAINT);
  BitBlt(gripDC, 0, 0, w, h, maskDC, 0, 0, SRCPAINT);
  BitBlt(backDC, 0, 0, w, h, gripDC, 0, 0, SRCAND);
  BitBlt(ADC, R.Left, R.Top, w, h, backDC, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------- fonts

NONCLIENTMETRICS ReadNonClientMetrics() {
  NONCLIENTMETRICS m;
  // The layout without the padded-border field.
  m.cbSize = sizeof(NONCLIENTMETRICS) - sizeof(int);
  // The call checks cbSize, so it has to be set first. The field left out of that size is not
  // filled in, and callers must not read it.
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &m, 0);
  return m;
}

HFONT CreateSmallCaptionFont(TFont* AFont, bool AUseSystemFont) {
  LOGFONT lf = ReadNonClientMetrics().lfSmCaptionFont;
  if (!AUseSystemFont && AFont) {
    // A negative lfHeight is a character height in pixels, so the smaller number is the larger
    // font: -9 becomes -11 and -15 stays. The caller owns the font returned.
    lf.lfHeight = std::min(-11, int32_t(lf.lfHeight));
    SetFaceName(lf, AFont->Name());
  }
  return CreateFontIndirectW(&lf);
}

void CopyFontWithSystemSize(TFont* AFont, TFont* ATarget, bool AUseSystemSize) {
  if (!AFont || !ATarget) return;
  if (!AUseSystemSize) {
    // A cloned handle is given, so the two fonts do not depend on one GDI object.
    ATarget->SetHandle(CloneFontHandle(AFont->Handle()));
    return;
  }
  LOGFONT lf = AFont->LogFont();
  // Zeroed so that a failed query leaves a height of 0, which the minimum below turns into -11.
  LOGFONT icon{};
  SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(icon), &icon, 0);
  lf.lfHeight = std::min(-11, int32_t(icon.lfHeight));
  ATarget->SetHandle(CreateFontIndirectW(&lf));
}

HFONT CloneFontHandle(HFONT AFont) {
  LOGFONT lf{};
  // Anything that does not yield a complete LOGFONT gives null instead of a font built from
  // partial data. A successful copy is a new handle that the receiver has to delete.
  if (!AFont || GetObject(AFont, sizeof(lf), &lf) != int(sizeof(lf))) return nullptr;
  return CreateFontIndirectW(&lf);
}

/*
 * Measures the platform's radio button by drawing it and reading pixels back, then keeps prepared
 * images of it for drawing through an image list. The constructor runs the chain once: the circle
 * and dot rectangles give a pattern with one code per pixel, which BuildImages colours for the
 * combinations of look, state and flags. Drawing looks up the image index in a map shared by the
 * process. RebuildImages recolours the stored pattern without measuring again.
 */
#include "ui/lookandfeel/cxRadioButtonImageList.h"

#include <algorithm>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "ui/lookandfeel/dxOffice11.h"

namespace {

// Map index -> image index, shared by every list the process makes.
std::vector<int32_t>& IndexMap() {
  static std::vector<int32_t> map;
  return map;
}

// Radio images know the four states from normal to disabled only.
TcxButtonPaintState ImageState(TcxButtonPaintState state) { return state == bpsDefault ? bpsNormal : state; }

// Takes the column first, as GetPixel does, while pattern_ is indexed row first; hence the calls
// with (j, i) beside pattern_[i][j].
TColor PixelOf(TBitmap& bmp, int32_t x, int32_t y) { return TColor(win::GetPixel(bmp.Canvas()->Handle(), x, y)); }

}  // namespace

// States 1 to 4 plus the checked offset of 4 fill a block of eight, and the - 1 makes it start at
// 0. A checked, disabled lfOffice11 image with both flags gets 4 + 24 + 32 + 64 + 4 - 1 = 127.
// Other enum values would shift the indexes.
int32_t RadioMapIndex(TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked, bool flagA, bool flagB) {
  return ImageState(state) + 8 * kind + 32 * flagB + 64 * flagA + 4 * checked - 1;
}

// The body colour is settled first because rings and dot take it over where they should not show.
// System colours stay symbolic here; BuildImages resolves them.
TcxRadioColors RadioImageColors(TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked, bool flagA,
                                bool flagB) {
  state = ImageState(state);
  const bool disabled = state == bpsDisabled;
  // In the disabled state flagB has no effect, while flagA still highlights the lfUltraFlat frame;
  // lfOffice11 tests disabled first, so neither flag changes its disabled images.
  const bool active = flagA || state == bpsHot || state == bpsPressed || (flagB && !disabled);
  TColor body;
  if (kind == lfOffice11)
    body = state == bpsNormal ? clWindow : TcxOffice11LookAndFeelPainter::Class()->ButtonFaceColor(state);
  else if (disabled)
    body = clBtnFace;
  else if (kind == lfUltraFlat)
    body = state == bpsHot ? GetLightHotColor() : state == bpsPressed ? GetLightDownColor() : clWindow;
  else
    body = state == bpsPressed ? clBtnFace : clWindow;

  TcxRadioColors c{};
  c.Codes[rpcOutside] = TColor(0);
  c.Codes[rpcBody] = body;
  switch (kind) {
    case lfFlat:
      c.Codes[rpcOuterUpperLeft] = clBtnShadow;
      c.Codes[rpcOuterLowerRight] = clBtnHighlight;
      c.Codes[rpcInnerUpperLeft] = c.Codes[rpcInnerLowerRight] = cl3DLight;
      break;
    case lfStandard:
      c.Codes[rpcOuterUpperLeft] = clBtnShadow;
      c.Codes[rpcOuterLowerRight] = clBtnHighlight;
      c.Codes[rpcInnerUpperLeft] = cl3DDkShadow;
      c.Codes[rpcInnerLowerRight] = cl3DLight;
      break;
    case lfUltraFlat:
      c.Codes[rpcOuterUpperLeft] = c.Codes[rpcOuterLowerRight] = active ? clHighlight : clBtnShadow;
      c.Codes[rpcInnerUpperLeft] = c.Codes[rpcInnerLowerRight] = body;
      break;
    case lfOffice11:
      c.Codes[rpcOuterUpperLeft] = c.Codes[rpcOuterLowerRight] =
          disabled ? Office11DisabledGlyphColor : active ? Office11SelectedFrameColor : clBtnText;
      c.Codes[rpcInnerUpperLeft] = c.Codes[rpcInnerLowerRight] = body;
      break;
  }
  if (!checked) c.Codes[rpcDot] = body;  // the dot disappears
  else if (!disabled) c.Codes[rpcDot] = clWindowText;
  else c.Codes[rpcDot] = kind == lfOffice11 ? Office11DisabledGlyphColor : clBtnShadow;
  return c;
}

TcxRadioButtonImageList::TcxRadioButtonImageList() {
  MeasureRadioButton();
  const TSize size = RadioImageSize();
  images_ = std::make_unique<TImageList>(std::max<int32_t>(size.cx, 1), std::max<int32_t>(size.cy, 1));
  images_->SetMasked(true);
  // Without a measured circle mask_ stays null and the pattern empty; BuildImages takes the null
  // mask as the sign to make nothing.
  if (size.cx <= 0 || size.cy <= 0) return;
  mask_ = std::make_unique<TBitmap>(size.cx, size.cy);
  TCanvas* m = mask_->Canvas();
  // White marks the transparent part and the black ellipse the opaque part, the usual sense of an
  // image-list mask.
  m->Brush()->SetColor(clWhite);
  m->FillRect(TRect(0, 0, size.cx, size.cy));
  m->Brush()->SetColor(TColor(0));
  m->Pen()->SetColor(TColor(0));
  m->Ellipse(0, 0, size.cx, size.cy);
  BuildRadioPattern();
}

TcxRadioButtonImageList::~TcxRadioButtonImageList() = default;

TSize TcxRadioButtonImageList::RadioImageSize() const { return {circle_.Width(), circle_.Height()}; }

// Both rectangles are emptied first and the early returns come before either is set, so a failed
// measurement shows up as a radio size of 0.
void TcxRadioButtonImageList::MeasureRadioButton() {
  circle_ = dot_ = TRect();
  const win::HBITMAP strip = win::LoadSystemBitmap(win::OBM_CHECKBOXES);
  if (!strip) return;
  win::BITMAP info{};
  const bool known = win::GetObject(strip, sizeof(info), &info) != 0;
  win::DeleteObject(strip);
  if (!known) return;
  // The system check box bitmap is a grid of four columns by three rows: 52 x 39 pixels give cells
  // of 13 x 13.
  const int32_t cw = info.bmWidth / 4, ch = info.bmHeight / 3;
  if (cw <= 0 || ch <= 0) return;

  TBitmap cell(cw, ch);
  cell.SetPixelFormat(pf24bit);
  TCanvas* canvas = cell.Canvas();
  const TColor black(0);
  auto clear = [&] {
    canvas->Brush()->SetColor(black);
    canvas->FillRect(TRect(0, 0, cw, ch));
  };
  clear();
  win::RECT r{0, 0, cw, ch};
  win::DrawFrameControl(canvas->Handle(), &r, win::DFC_BUTTON, win::DFCS_BUTTONRADIOMASK | win::DFCS_FLAT);
  int32_t left = -1, right = -1, top = -1, bottom = -1;
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x)
      if (PixelOf(cell, x, y) == black) {
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
        if (top < 0) top = y;
        bottom = y;
      }
  if (left < 0) return;  // no circle: the radio size stays 0
  circle_ = TRect(left, top, right + 1, bottom + 1);

  clear();
  r = {0, 0, cw, ch};
  win::DrawFrameControl(canvas->Handle(), &r, win::DFC_BUTTON,
                        win::DFCS_BUTTONRADIOIMAGE | win::DFCS_CHECKED | win::DFCS_FLAT);
  const TColor text = ColorToRGB(clWindowText);
  auto isDot = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < cw && y < ch && PixelOf(cell, x, y) == text; };
  const int32_t w = circle_.Width(), h = circle_.Height();
  // The run through a point near the centre, in each direction.
  const int32_t cx = circle_.Left + w / 2 - 1, cy = circle_.Top + h / 2 - 2;
  // The upper end is inclusive, the lower exclusive: a dot in rows 4 to 7 entered at row 4 gives 4
  // and 8. If the start point is not dot-coloured both stay equal, the rectangle is empty and no
  // dot is drawn.
  int32_t dotTop = cy, dotBottom = cy;
  if (isDot(cx, cy)) {
    while (isDot(cx, dotTop - 1)) --dotTop;
    while (isDot(cx, dotBottom)) ++dotBottom;
  }
  const int32_t rx = circle_.Left + w / 2 - 2, ry = circle_.Top + h / 2 - 1;
  int32_t dotLeft = rx, dotRight = rx;
  if (isDot(rx, ry)) {
    while (isDot(dotLeft - 1, ry)) --dotLeft;
    while (isDot(dotRight, ry)) ++dotRight;
  }
  dot_ = TRect(dotLeft, dotTop, dotRight, dotBottom);
}

// Lays the codes down in layers: outer ring, body, inner ring, dot. The order matters: the body
// fill stops at the outer ring, the walks need the finished body, and the dot overwrites what lies
// beneath it.
void TcxRadioButtonImageList::BuildRadioPattern() {
  const int32_t w = circle_.Width(), h = circle_.Height();
  pattern_.assign(size_t(h), std::vector<TcxRadioPatternCode>(size_t(w), rpcOutside));
  // Tests against the line from the upper right to the lower left corner, multiplied out to stay
  // in integers. For 13 x 13 it reduces to i + j > 12: row 12, column 1 is lower right, while row
  // 6, column 6 is on the line and is not.
  auto lowerRight = [&](int32_t i, int32_t j) { return (h - 1) * (w - j - 1) < i * (w - 1); };
  auto onDiagonal = [&](int32_t i, int32_t j) { return (h - 1) * (w - j - 1) == i * (w - 1); };

  TBitmap bmp(w, h);
  bmp.SetPixelFormat(pf32bit);
  TCanvas* canvas = bmp.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, w, h));
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(TColor(0));
  canvas->RoundRect(0, 0, w, h, w - 1, h - 1);
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j)
      if (PixelOf(bmp, j, i) == TColor(0)) pattern_[i][j] = lowerRight(i, j) ? rpcOuterLowerRight : rpcOuterUpperLeft;

  for (int32_t i = 1; i <= h - 2; ++i) {
    for (int32_t j = w / 2 - 1; j >= 0 && pattern_[i][j] == rpcOutside; --j) pattern_[i][j] = rpcBody;
    for (int32_t j = w / 2; j < w && pattern_[i][j] == rpcOutside; ++j) pattern_[i][j] = rpcBody;
  }

  auto inner = [&](int32_t i, int32_t j) {
    // Pixels on the dividing line are split at the middle column; those right of it take the lower
    // right shade.
    const bool lr = lowerRight(i, j) || (onDiagonal(i, j) && j > (w - 1) / 2);
    pattern_[i][j] = lr ? rpcInnerLowerRight : rpcInnerUpperLeft;
  };
  // Walks from start by step while the code is 3 or more; the last pixel
  // walked over (every one on the edge lines) becomes inner ring.
  auto walk = [&](int32_t i, int32_t j, int32_t di, int32_t dj, bool edgeLine) {
    int32_t li = -1, lj = -1;
    while (i >= 0 && j >= 0 && i < h && j < w && pattern_[i][j] >= rpcInnerUpperLeft) {
      if (edgeLine) inner(i, j);
      li = i;
      lj = j;
      i += di;
      j += dj;
    }
    if (li >= 0) inner(li, lj);
  };
  // Row walks alone would leave gaps where the circle runs nearly flat, so columns are walked too.
  // Pixels already made inner ring (3 and 4) do not stop a later walk; the outer ring (1 and 2)
  // does.
  for (int32_t i = 1; i <= h - 2; ++i) {
    const bool edge = i == 1 || i == h - 2;
    walk(i, w / 2 - 1, 0, -1, edge);
    walk(i, w / 2, 0, 1, edge);
  }
  for (int32_t j = 1; j <= w - 2; ++j) {
    const bool edge = j == 1 || j == w - 2;
    walk(h / 2 - 1, j, -1, 0, edge);
    walk(h / 2, j, 1, 0, edge);
  }

  // The canvas still holds the ring in black, which would be read as dot, so it is wiped first.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, w, h));
  canvas->Brush()->SetColor(TColor(0));
  TRect dot = dot_;
  dot.Offset(-circle_.Left, -circle_.Top);
  if (!dot.IsEmpty()) canvas->Ellipse(dot);
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j)
      if (PixelOf(bmp, j, i) == TColor(0)) pattern_[i][j] = rpcDot;
}

void TcxRadioButtonImageList::BuildImages() {
  if (images_->Count() != 0 || !mask_) return;
  const int32_t w = circle_.Width(), h = circle_.Height();
  std::vector<int32_t>& map = IndexMap();
  for (int flagA = 0; flagA < 2; ++flagA)
    for (int flagB = 0; flagB < 2; ++flagB)
      for (int kind = lfFlat; kind <= lfOffice11; ++kind)
        for (int checked = 0; checked < 2; ++checked)
          for (int state = bpsNormal; state <= bpsDisabled; ++state) {
            const auto k = TcxLookAndFeelKind(kind);
            const auto s = TcxButtonPaintState(state);
            const TcxRadioColors colors = RadioImageColors(k, s, checked, flagA, flagB);
            TColor rgb[7];
            // Finished images keep the system colours of this moment until RebuildImages is
            // called.
            for (int n = 0; n < 7; ++n) rgb[n] = ColorToRGB(colors.Codes[n]);
            TBitmap image(w, h);
            image.SetPixelFormat(pf32bit);
            for (int32_t i = 0; i < h; ++i)
              for (int32_t j = 0; j < w; ++j) image.Canvas()->SetPixels(j, i, rgb[pattern_[i][j]]);
            // The loops run from the largest place value of the map index to the smallest, so
            // images are added in rising map index.
            const int32_t index = images_->Add(&image, mask_.get());
            const int32_t mapIndex = RadioMapIndex(k, s, checked, flagA, flagB);
            if (map.size() <= size_t(mapIndex)) map.resize(size_t(mapIndex) + 1, -1);
            map[size_t(mapIndex)] = index;
          }
}

// Clear must come first, because BuildImages does nothing while the list holds images.
void TcxRadioButtonImageList::RebuildImages() {
  images_->Clear();
  BuildImages();
}

// Returns -1 when the map has no entry, as before the first BuildImages or after
// ClearRadioIndexMap.
int32_t TcxRadioButtonImageList::RadioImageIndex(TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked,
                                                 bool flagA, bool flagB) const {
  const std::vector<int32_t>& map = IndexMap();
  const int32_t i = RadioMapIndex(kind, state, checked, flagA, flagB);
  return i >= 0 && size_t(i) < map.size() ? map[size_t(i)] : -1;
}

void TcxRadioButtonImageList::DrawRadioImage(TcxCanvas* c, int32_t left, int32_t top, TColor bkColor,
                                             TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked,
                                             bool flagA, bool flagB) {
  const int32_t index = RadioImageIndex(kind, state, checked, flagA, flagB);
  // The map is shared between lists, so the index is also checked against this list's own count.
  if (index < 0 || index >= images_->Count()) return;
  if (bkColor == clDefault) {
    images_->Draw(c->Canvas(), left, top, index, true);
    return;
  }
  TBitmap square(images_->Width(), images_->Height());
  square.Canvas()->Brush()->SetStyle(bsSolid);
  square.Canvas()->Brush()->SetColor(bkColor);
  square.Canvas()->FillRect(TRect(0, 0, square.Width(), square.Height()));
  images_->Draw(square.Canvas(), 0, 0, index, true);
  c->Draw(left, top, &square);
}

// BuildImages does not refill the map for a list that still has its images, since it returns at
// once; RebuildImages does.
void ClearRadioIndexMap() { IndexMap().clear(); }

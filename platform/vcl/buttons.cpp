// Glyph buttons: the layout of glyph and caption, TBitBtn and TSpeedButton.
#include "platform/vcl/buttons.h"

#include <algorithm>
#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

namespace {

// Places a button's picture and caption and paints them for a push button and for a windowless
// tool button that can stay down in a group. Both painters hand their state, client rectangle and
// gaps to DrawContent, which measures the caption, calls CalcButtonLayout and draws the result.
// Changes travel the other way: the bitmap's OnChange reaches TButtonGlyph, then
// GlyphLayoutChanged, which repaints. The tool button caches its look in state_, derived from
// down_, the enabled flag and the mouse press, so state_ has to be refreshed when one of these
// changes.
constexpr UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

TSize CaptionSize(HDC dc, const std::string& caption) {
  if (caption.empty()) return {0, 0};
  TRect r(0, 0, 0, 0);
  // DT_CALCRECT only stores the needed size in r and draws nothing, so r may start out empty.
  DrawText(dc, caption, -1, &r, DT_CALCRECT | DT_SINGLELINE);
  return {r.Width(), r.Height()};
}

// Glyph and caption of a button in the DC's current font.
void DrawContent(TCanvas* canvas, TButtonGlyph& glyph, const std::string& caption, const TRect& client,
                 TButtonLayout layout, int32_t margin, int32_t spacing, TButtonState state, TColor textColor) {
  HDC dc = canvas->Handle();
  TRect g, t;
  // The caption is measured in the same DC it is drawn in, so the caller must have made the
  // button's font current there first; otherwise the rectangle would fit another font.
  CalcButtonLayout(client, glyph.ImageSize(), CaptionSize(dc, caption), layout, margin, spacing, g, t);
  if (!g.IsEmpty()) glyph.Draw(canvas, g.TopLeft(), state);
  if (!caption.empty()) DrawControlText(dc, caption, t, kCaptionFormat, textColor, state != bsDisabled);
}

}  // namespace

// ---------------------------------------------------------------- layout
void CalcButtonLayout(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, int32_t margin,
                      int32_t spacing, TRect& glyphRect, TRect& textRect) {
  // The layout is computed along one axis, left to right or top to bottom, as if the glyph came
  // first, and mirrored at the end for blGlyphRight and blGlyphBottom.
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  const TPoint size{client.Width(), client.Height()};
  const bool hasGlyph = glyph.cx > 0 && glyph.cy > 0;
  const bool hasText = text.cx > 0;
  // With only one of the two present there is no gap to keep and a fixed margin is dropped, so the
  // branch below centres the single item.
  if (!hasGlyph || !hasText) {
    margin = -1;
    spacing = 0;
  }
  const int32_t extent = horizontal ? size.X : size.Y;
  const int32_t glyphLen = hasGlyph ? (horizontal ? glyph.cx : glyph.cy) : 0;
  const int32_t textLen = hasText ? (horizontal ? text.cx : text.cy) : 0;
  if (margin == -1) {
    // Both -1 share the free space out in thirds: extent 100, glyph 16 and text 40 leave 44, so
    // margin and spacing are 14, the glyph starts at 14 and the text at 44.
    if (spacing == -1) {
      const int32_t total = glyphLen + textLen;
      margin = (extent - total) / 3;
      spacing = margin;
    } else {
      // A fixed spacing keeps glyph and text together as one centred block: extent 100, glyph 16,
      // spacing 4 and text 40 make 60, so the margin is 20 and the text starts at 40. When the
      // content is larger than the extent the margin turns negative and both ends overhang.
      const int32_t total = glyphLen + spacing + textLen;
      margin = (extent - total) / 2;
    }
  } else if (spacing == -1) {
    // A fixed margin with spacing -1 centres the text in what is left beyond the glyph: extent
    // 100, margin 10 and glyph 16 leave 74, so a text of 40 gets a spacing of 17.
    const int32_t total = extent - (margin + glyphLen);
    spacing = (total - textLen) / 2;
  }
  // Offsets along the layout axis from the glyph's side.
  const int32_t glyphAt = margin;
  const int32_t textAt = margin + glyphLen + spacing;
  TPoint g, t;
  if (horizontal) {
    // Across the axis each item is centred by itself. The + 1 puts an odd spare pixel above or to
    // the left: a glyph of 16 in a height of 25 starts at 5 and leaves 4 below.
    g.Y = (size.Y - glyph.cy + 1) / 2;
    t.Y = (size.Y - text.cy + 1) / 2;
    if (layout == blGlyphLeft) {
      g.X = glyphAt;
      t.X = textAt;
    } else {
      // Mirrored offsets are counted from the far edge: with extent 100, glyph 16 at offset 20 and
      // text 40 at offset 40, the glyph lands at 64 and the text at 20.
      g.X = size.X - glyphAt - glyphLen;
      t.X = size.X - textAt - textLen;
    }
  } else {
    g.X = (size.X - glyph.cx + 1) / 2;
    t.X = (size.X - text.cx + 1) / 2;
    if (layout == blGlyphTop) {
      g.Y = glyphAt;
      t.Y = textAt;
    } else {
      g.Y = size.Y - glyphAt - glyphLen;
      t.Y = size.Y - textAt - textLen;
    }
  }
  // The offsets so far are relative to the client's corner; adding Left and Top carries over the
  // caller's one-pixel shift for a pressed button. An absent item yields an empty rectangle, which
  // DrawContent tests for the glyph.
  glyphRect = hasGlyph ? TRect(client.Left + g.X, client.Top + g.Y, client.Left + g.X + glyph.cx,
                               client.Top + g.Y + glyph.cy)
                       : TRect(0, 0, 0, 0);
  textRect = hasText ? TRect(client.Left + t.X, client.Top + t.Y, client.Left + t.X + text.cx,
                             client.Top + t.Y + text.cy)
                     : TRect(0, 0, 0, 0);
}

// ---------------------------------------------------------------- TButtonGlyph
TButtonGlyph::TButtonGlyph() : glyph_(std::make_unique<TBitmap>()) {
  // Edits made directly on the bitmap are passed on too. OnChange is looked up at the time of the
  // call, so it may be assigned after construction; its sender is null.
  glyph_->OnChange = [this](TObject*) {
    if (OnChange) OnChange(nullptr);
  };
}

// Null empties the glyph but keeps the image count.
void TButtonGlyph::SetGlyph(TBitmap* v) {
  if (v) glyph_->Assign(v);
  else glyph_->SetSize(0, 0);
  // A glyph as wide as several of its squares holds that many images.
  if (v && !v->Empty() && v->Height() > 0 && v->Width() % v->Height() == 0) {
    // A 64 by 16 strip gives 4 images and a 16 by 16 bitmap resets the count to 1. An 80 by 16
    // strip would give 5, which is out of range, so the previous count stays.
    const int32_t n = v->Width() / v->Height();
    if (n >= 1 && n <= 4) numGlyphs_ = n;
  }
  // The count may have changed after Assign, so the owner is told once both values agree.
  if (OnChange) OnChange(nullptr);
}

// Values outside 1 to 4 are ignored; a count of at least 1 is what lets ImageSize divide by it.
void TButtonGlyph::SetNumGlyphs(int32_t v) {
  if (v < 1 || v > 4 || v == numGlyphs_) return;
  numGlyphs_ = v;
  if (OnChange) OnChange(nullptr);
}

TSize TButtonGlyph::ImageSize() const {
  if (glyph_->Empty()) return {0, 0};
  // The division drops any remainder: a strip 50 wide with 4 images gives 12 per image, and the
  // last 2 columns are not drawn.
  return {glyph_->Width() / numGlyphs_, glyph_->Height()};
}

void TButtonGlyph::Draw(TCanvas* canvas, TPoint p, TButtonState state) {
  const TSize s = ImageSize();
  if (s.cx <= 0 || s.cy <= 0) return;
  // The order of TButtonState is the order of the images in the strip. With 2 images, bsDisabled
  // picks index 1, while bsDown (2) and bsExclusive (3) fall back to 0.
  int32_t index = int32_t(state);
  if (index >= numGlyphs_) index = 0;
  // The bottom-left pixel's colour of the whole strip keys out the background.
  const TColor key = glyph_->Canvas()->Pixels(0, glyph_->Height() - 1);
  HDC dst = canvas->Handle();
  HDC src = glyph_->Canvas()->Handle();
  if (state == bsDisabled && numGlyphs_ < 2) {
    // No disabled image: the shape embossed, highlight one pixel down and
    // right under the shadow colour.
    for (TColor tint : {clBtnHighlight, clBtnShadow}) {
      // Each pass builds a one-colour silhouette: pixels equal to the key take the marker colour
      // that TransparentBlt leaves out, the others take the tint. The highlight goes first so that
      // the shadow pass covers it where they overlap.
      TBitmap tinted(s.cx, s.cy);
      const TColor c = TColor(ColorToRGB(tint));
      for (int32_t y = 0; y < s.cy; ++y)
        for (int32_t x = 0; x < s.cx; ++x)
          tinted.Canvas()->SetPixels(x, y, glyph_->Canvas()->Pixels(x, y) == key ? TColor(0x00FF00FF) : c);
      const int32_t off = tint == clBtnHighlight ? 1 : 0;
      TransparentBlt(dst, p.X + off, p.Y + off, s.cx, s.cy, tinted.Canvas()->Handle(), 0, 0, s.cx, s.cy,
                     0x00FF00FF);
    }
    return;
  }
  // The image is cut from the strip by its index, so index 2 with images 16 wide starts at x 32.
  // The mask clears the top byte, leaving the plain RGB value the blit compares with.
  TransparentBlt(dst, p.X, p.Y, s.cx, s.cy, src, index * s.cx, 0, s.cx, s.cy,
                 UINT(ColorToRGB(key)) & 0x00FFFFFFu);
}

// ---------------------------------------------------------------- TButtonGlyphLayout
TButtonGlyphLayout::TButtonGlyphLayout() {
  // The handler captures this, which is why the class cannot be copied. It reaches the derived
  // class's override only on later changes, when construction is over.
  glyph_.OnChange = [this](TObject*) { GlyphLayoutChanged(); };
}

void TButtonGlyphLayout::SetLayout(TButtonLayout v) {
  if (layout_ == v) return;
  layout_ = v;
  GlyphLayoutChanged();
}

// -1 is the lowest value accepted, since CalcButtonLayout gives it a meaning of its own.
void TButtonGlyphLayout::SetMargin(int32_t v) {
  if (v < -1 || margin_ == v) return;
  margin_ = v;
  GlyphLayoutChanged();
}

void TButtonGlyphLayout::SetSpacing(int32_t v) {
  if (v < -1 || spacing_ == v) return;
  spacing_ = v;
  GlyphLayoutChanged();
}

// ---------------------------------------------------------------- TBitBtn
TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

// Repeats the inset, the pressed offset and the layout call of Paint with a measuring DC, so it
// works outside painting. A change to the geometry in one has to be made in the other.
void TBitBtn::GetContentRects(TRect& glyphRect, TRect& textRect) {
  TMeasureDC m(Font());
  TRect client = ClientRect();
  client.Inflate(-1, -1);
  if (Pressed()) client.Offset(1, 1);
  CalcButtonLayout(client, glyph_.ImageSize(), CaptionSize(m.Handle(), Caption()), layout_, margin_, spacing_,
                   glyphRect, textRect);
}

void TBitBtn::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  HDC dc = c->Handle();
  // The font has to be current in the DC before DrawContent measures the caption.
  c->RequiredState({csHandleValid, csFontValid});
  const bool focused = Focused();
  DrawPushButton(dc, ClientRect(), "", Pressed(), IsActive(), false, Enabled());
  TRect client = ClientRect();
  client.Inflate(-1, -1);
  if (Pressed()) client.Offset(1, 1);
  // Disabled wins over pressed. bsExclusive does not occur here, so a fourth image in the strip is
  // not shown by this class.
  const TButtonState state = !Enabled() ? bsDisabled : Pressed() ? bsDown : bsUp;
  DrawContent(c, glyph_, Caption(), client, layout_, margin_, spacing_, state, Font()->Color());
  if (focused) {
    TRect fr = ClientRect();
    fr.Inflate(-4, -4);
    DrawFocusRectangle(dc, fr);
  }
}

// ---------------------------------------------------------------- TSpeedButton
TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 23, 22);
  // Capture keeps mouse messages coming while the pointer is outside the button, which MouseMove
  // and MouseUp need to follow a press to its end.
  controlStyle_.Include(csCaptureMouse);
  controlStyle_.Include(csDoubleClicks);
  // The click comes from MouseUp, after a group button went down.
  controlStyle_.Exclude(csClickEvents);
  SetParentFont(true);
}

void TSpeedButton::SetFlat(bool v) {
  if (flat_ == v) return;
  flat_ = v;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int32_t v) {
  if (groupIndex_ == v) return;
  groupIndex_ = v;
  if (groupIndex_ == 0) SetDown(false);
  else if (down_) ReleaseGroupPeers();
}

void TSpeedButton::SetDown(bool v) {
  // Outside a group a button cannot stay down; the last down button of a
  // group stays down unless the group allows all up.
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  if (down_ && !v && !allowAllUp_ && !ComponentState().Contains(csLoading)) return;
  down_ = v;
  // RestingState reads down_, so this must follow the assignment. The peers are released last,
  // when this button already counts as the down one.
  state_ = RestingState();
  if (down_) ReleaseGroupPeers();
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool v) {
  if (allowAllUp_ == v) return;
  allowAllUp_ = v;
  // The setting belongs to the whole group, so it is copied to the peers under the same parent.
  // The field is written directly because the setter would start the same walk again from each
  // peer.
  if (Parent() && groupIndex_ != 0)
    for (int32_t i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); b && b != this && b->groupIndex_ == groupIndex_)
        b->allowAllUp_ = v;
}

void TSpeedButton::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  Invalidate();
}

void TSpeedButton::ReleaseGroupPeers() {
  if (!Parent() || groupIndex_ == 0) return;
  for (int32_t i = 0; i < Parent()->ControlCount(); ++i) {
    auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (!b || b == this || b->groupIndex_ != groupIndex_ || !b->down_) continue;
    // Written directly because SetDown(false) refuses to raise a down button while AllowAllUp is
    // off, and the group would end up with two down.
    b->down_ = false;
    b->state_ = b->RestingState();
    b->Invalidate();
  }
}

// The look without a mouse press. Disabled comes first, so a disabled button that is down is
// painted raised, though down_ is kept.
TButtonState TSpeedButton::RestingState() const {
  if (!Enabled()) return bsDisabled;
  return down_ ? bsExclusive : bsUp;
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // A button that is already down keeps its look, but the press is still tracked so that MouseUp
  // can raise it or report the click.
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!dragging_) return;
  // Dragging off the button shows the resting look and dragging back shows it pressed again; a
  // button that is down stays bsExclusive throughout.
  const TButtonState now = ClientRect().Contains({X, Y}) && !down_ ? bsDown : RestingState();
  if (now != state_) {
    state_ = now;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // A handler run by the inherited MouseUp may destroy this button, so the token is tested before
  // any member is read.
  auto alive = AliveToken();
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (alive.expired() || !dragging_ || Button != mbLeft) return;
  dragging_ = false;
  const bool inside = ClientRect().Contains({X, Y});
  if (inside && groupIndex_ != 0) {
    // A group button goes down, or comes up when the group allows it.
    if (!down_) SetDown(true);
    else if (allowAllUp_) SetDown(false);
  }
  // Needed even if SetDown did nothing: an ungrouped button, or one released outside, must drop
  // bsDown.
  state_ = RestingState();
  Invalidate();
  // Click comes last, so its handler sees the final Down value and nothing here touches the button
  // afterwards. It also fires for a group button that had to stay down.
  if (inside) Click();
}

void TSpeedButton::CMMouseEnter(TMessage& m) {
  TGraphicControl::CMMouseEnter(m);
  mouseInside_ = true;
  if (flat_ && Enabled()) Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& m) {
  TGraphicControl::CMMouseLeave(m);
  mouseInside_ = false;
  if (flat_) Invalidate();
}

void TSpeedButton::CMEnabledChanged(TMessage& m) {
  TGraphicControl::CMEnabledChanged(m);
  // state_ holds the enabled state as well, so it is worked out again; this also ends a pressed
  // look.
  state_ = RestingState();
  Invalidate();
}

void TSpeedButton::CMTextChanged(TMessage& m) {
  TGraphicControl::CMTextChanged(m);
  Invalidate();
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  HDC dc = c->Handle();
  c->RequiredState({csHandleValid, csFontValid});
  TRect r = ClientRect();
  const bool pushed = state_ == bsDown || state_ == bsExclusive;
  // The background is left alone only when the button is both transparent and flat; Transparent by
  // itself, the initial setting, still fills it.
  if (!transparent_ || !flat_) FillColorRect(dc, r, Color());
  if (!flat_) {
    TRect face = r;
    DrawEdge(dc, &face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  } else if (pushed || (mouseInside_ && Enabled())) {
    TRect face = r;
    DrawEdge(dc, &face, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  TRect client = r;
  client.Inflate(-1, -1);
  if (pushed) client.Offset(1, 1);
  DrawContent(c, glyph_, Caption(), client, layout_, margin_, spacing_, state_, Font()->Color());
}

// ---------------------------------------------------------------- registration
void RegisterButtonsClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Registered first because TBitBtn builds on TButton.
    RegisterStdCtrlsClasses();
    // The names must stand in the order of the enum's values.
    DefineEnumType<TButtonLayout>("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    // The last argument of these lines repeats the member's initial value from the class; change
    // both together.
    Published<TBitBtn>()
        .Obj("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph)
        .Enum("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout, blGlyphLeft)
        .Int("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin, -1)
        .Int("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs, 1)
        .Int("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing, 4);
    // GroupIndex is listed ahead of Down, and SetDown(true) has no effect while GroupIndex is 0,
    // so applying them the other way round would lose the down state.
    Published<TSpeedButton>()
        .Bool("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp, false)
        .Int("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex, 0)
        .Bool("Down", &TSpeedButton::Down, &TSpeedButton::SetDown, false)
        .Bool("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat, false)
        .Obj("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph)
        .Enum("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout, blGlyphLeft)
        .Int("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin, -1)
        .Int("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs, 1)
        .Int("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing, 4)
        .Bool("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent, true);
    for (TClass c : {TBitBtn::StaticClass(), TSpeedButton::StaticClass()}) RegisterClass(c);
  });
}

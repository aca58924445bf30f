/*
 * Implements the edit and combo controls of a bar, which paint themselves when idle and lend their
 * place to a native EDIT window when focused. CalcParts has the painter fill parts_, where part 0
 * is the edit area and part 3 a combo's button; drawing, window placement and mouse handling all
 * read these. TdxBarEditControl owns the window, the combo layer adds the dropped-down state, and
 * the string combo keeps a local index that reaches the item only on Enter or Tab. Many calls can
 * free the control, so methods hold a TcxScopedObjectLink and test it before going on.
 */
#include "ui/bars/windows/dxBarEditControls.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/cxStyles.h"
#include "ui/lookandfeel/dxUxTheme.h"

using namespace win;

namespace {

// Both edges of an edit take the sizing cursor this far in.
constexpr int32_t kSizingStrip = 7;
// The inverted frame of a sizing drag is drawn in bars this thick.
constexpr int32_t kSizingFrame = 2;

// Null means the edit has no font of its own, and callers then keep the bar's font.
TFont* StyleEditFont(TdxBarEdit* AEdit) {
  TcxStyle* style = AEdit ? AEdit->StyleEdit() : nullptr;
  return style && style->IsAssigned(svFont) ? style->Font() : nullptr;
}

}  // namespace

// ================================================================ custom edit control

TdxBarCustomEditControl::~TdxBarCustomEditControl() {
  // A control freed in the middle of a drag leaves no inverted frame behind.
  if (sizing_) InvertSizingFrame(sizingWidth_);
}

TdxBarEdit* TdxBarCustomEditControl::GetEdit() const { return dynamic_cast<TdxBarEdit*>(GetItem()); }

TFont* TdxBarCustomEditControl::GetEditFont() {
  if (TFont* font = StyleEditFont(GetEdit())) return font;
  return Parent()->GetFont();
}

TdxBarEditLikeControlDrawParams* TdxBarCustomEditControl::EditDrawParams() {
  return static_cast<TdxBarEditLikeControlDrawParams*>(DrawParams());
}

std::unique_ptr<TdxBarItemControlDrawParams> TdxBarCustomEditControl::CreateDrawParams() {
  return std::make_unique<TdxBarEditLikeControlDrawParams>(this);
}

bool TdxBarCustomEditControl::IsSelected() { return TdxBarWinControl::IsSelected() && !Parent()->IsCustomizing(); }

TdxBarItemViewLevels TdxBarCustomEditControl::GetPossibleViewLevels() {
  // Edits add the level that shows the control alone, without caption or image.
  return TdxBarWinControl::GetPossibleViewLevels() | ViewLevelBit(ivlControlOnly);
}

TdxBarItemViewStructure TdxBarCustomEditControl::GetDefaultViewStructure() {
  if (!ShowsCaption()) return 0;
  TdxBarItemViewStructure structure = ivsText;
  TdxBarPainter* painter = EditPainter();
  // The image joins the caption only with a painter of the flat kind and when a small image
  // exists.
  if (painter && painter->EditIsFlatKind() && HasImage(ivsSmall)) structure |= ivsIcon;
  return structure;
}

void TdxBarCustomEditControl::CalcDrawParams(bool AFull) {
  TdxBarWinControl::CalcDrawParams(AFull);
  if (!AFull) return;
  TdxBarItemControlDrawParams* params = DrawParams();
  // These fields matter to a full calculation only; GetHeight asks for the short one. For an edit,
  // the pressed look stands for having the focus.
  params->IsDropDown = IsExpandable();
  params->IsPressed = Focused();
}

void TdxBarCustomEditControl::CalcParts() {
  TdxBarWinControl::CalcParts();
  if (TdxBarPainter* painter = EditPainter()) painter->EditCalcParts(this, GetItemRect());
}

void TdxBarCustomEditControl::Draw(const TRect& ARect, TdxBarPaintType) {
  TdxBarPainter* painter = EditPainter();
  if (!painter) return;
  // The parts are worked out anew before each drawing, since the item rectangle may have changed
  // since the last one.
  CalcParts();
  painter->EditDrawContent(EditDrawParams(), ARect);
}

void TdxBarCustomEditControl::DrawControlContent() {
  // The frame has to come first: it clips its own ring away, so the content drawn next cannot
  // overwrite it.
  DrawEditFrame();
  DrawEditContent();
}

void TdxBarCustomEditControl::DrawEditFrame() {
  TdxBarPainter* painter = EditPainter();
  TcxCanvas* canvas = GetCanvas();
  if (!painter || !canvas) return;
  TRect frame;
  // An expandable edit outside a menu is framed over its whole item; otherwise the frame surrounds
  // the edit part alone. A derived control may still adjust it below.
  if (IsExpandable() && GetPaintType() != ptMenu) frame = GetItemRect();
  else GetEditRect(frame);
  AdjustFrameRect(frame);
  TRect content = frame;
  // The painter shrinks content to what lies inside the border. A frame (0, 0, 100, 22) with
  // content (2, 2, 98, 20) leaves four strips to exclude, the top and bottom ones at full width.
  painter->EditDrawBorderByState(EditDrawParams(), content);
  // The ring between the frame and its content is done: nothing paints over it.
  canvas->ExcludeClipRect({frame.Left, frame.Top, frame.Right, content.Top});
  canvas->ExcludeClipRect({frame.Left, content.Bottom, frame.Right, frame.Bottom});
  canvas->ExcludeClipRect({frame.Left, content.Top, content.Left, content.Bottom});
  canvas->ExcludeClipRect({content.Right, content.Top, frame.Right, content.Bottom});
}

void TdxBarCustomEditControl::PaintText(TcxCanvas* ACanvas, const TRect& R) {
  // The background is filled even when no text follows, so an item with an empty window shows a
  // blank field.
  ACanvas->FillRect(R, ACanvas->Brush()->Color());
  TdxBarWindowItem* item = GetWindowItem();
  if (!item || item->EmptyWindow()) return;
  TdxBarPainter* painter = EditPainter();
  const TRect text = painter ? painter->EditTextMargins(nullptr, R) : R;
  ACanvas->DrawText(item->Text(), text, cxSingleLine | cxAlignLeft | cxAlignTop);
}

TRect TdxBarCustomEditControl::GetTextMargins() {
  TdxBarPainter* painter = EditPainter();
  return painter ? painter->EditCaptionRect(EditDrawParams(), GetItemRect()) : TRect();
}

int32_t TdxBarCustomEditControl::GetTextPartWidth() {
  if (!DrawParams()->ShowsText()) return 0;
  const int32_t caption = GetCaptionWidth();
  const TRect margins = GetTextMargins();
  // The right margin counts only with a caption. Margins 3 and 5 around a caption of 40 give 48,
  // while an empty caption gives 3.
  return caption + margins.Left + (caption != 0 ? margins.Right : 0);
}

// The link's width is that of the edit part, without caption and glyph; EndSizing stores it in the
// same terms.
int32_t TdxBarCustomEditControl::GetExtraWidth() { return ItemLink() ? ItemLink()->GetWidth() : 0; }

int32_t TdxBarCustomEditControl::GetGlyphPartWidth() {
  // The glyph with the borders a button would give it.
  return DrawParams()->ShowsIcon() ? TdxBarWinControl::GetGlyphPartWidth() : 0;
}

int32_t TdxBarCustomEditControl::GetHeight() {
  // The short calculation brings ShowsText up to date before it is asked below.
  CalcDrawParams(false);
  int32_t height = Parent()->GetRowHeight();
  TdxBarPainter* painter = EditPainter();
  TcxCanvas* canvas = GetCanvas();
  if (TFont* font = StyleEditFont(GetEdit()); font && painter && canvas) {
    // The edit's own font sets the height as the bar's font sets a row's.
    auto saved = std::make_unique<TFont>();
    // The canvas is shared with other drawing, so its font is saved, replaced for the measurement
    // and then put back.
    saved->Assign(canvas->Font());
    canvas->Font()->Assign(font);
    height = painter->BarRowHeightFull(painter->CaptionHeightOf(canvas));
    canvas->Font()->Assign(saved.get());
  }
  // The window's entry height, not its item height: that one asks this control back.
  if (DrawParams()->ShowsText()) height = std::max(height, Parent()->GetEntryHeight(this));
  return height;
}

bool TdxBarCustomEditControl::AcceptsMouse() {
  if (!TdxBarWinControl::AcceptsMouse()) return false;
  if (Parent()->IsCustomizing() || GetPaintType() == ptMenu) return true;
  const int32_t hot = DrawParams()->HotPartIndex;
  // In a bar that is not being customized, the control refuses the mouse over parts 1 and 2; in
  // menus and while customizing it takes it everywhere.
  return hot != 1 && hot != 2;
}

bool TdxBarCustomEditControl::ShowsCaption() {
  TdxBarItem* item = GetItem();
  return GetPaintType() == ptMenu || (item && item->ShowCaption());
}

void TdxBarCustomEditControl::GetEditRect(TRect& R) {
  R = GetItemRect();
  if (R.IsEmpty()) return;
  TdxBarItem* item = GetItem();
  if (item && item->Align() == iaClient && !(Parent()->GetBehaviorFlags() & 0x10)) {
    // A client-aligned edit keeps its width at the right end, and the spare room goes to its left.
    // In an item from 0 to 200 with a link width of 80, the edit starts at 120.
    R.Left = std::max(R.Left, R.Right - GetExtraWidth());
    return;
  }
  // Never past the right edge, however narrow the item was made.
  R.Left = std::min(R.Right, R.Left + GetTextPartWidth() + GetGlyphPartWidth());
}

void TdxBarCustomEditControl::GetBackgroundBrush(HBRUSH& ABrush) {
  TdxBarPainter* painter = EditPainter();
  bool enabled = true;
  TColor text = clDefault, back = clDefault, bar = clBtnFace;
  GetEditColorInputs(enabled, text, back, bar);
  const TColor color = painter ? painter->EditBackColorFor(enabled, back, bar) : clWindow;
  // The control owns the brush and reuses it between calls, so a caller borrows the handle and
  // must not delete it.
  if (!backgroundBrush_) backgroundBrush_ = std::make_unique<TBrush>();
  backgroundBrush_->SetColor(color);
  ABrush = backgroundBrush_->Handle();
}

void TdxBarCustomEditControl::GetEditColorInputs(bool& AEnabled, TColor& AStyleTextColor, TColor& AStyleColor,
                                                 TColor& ABarBrushColor) {
  AEnabled = GetEnabled();
  TcxStyle* style = GetEdit() ? GetEdit()->StyleEdit() : nullptr;
  // clDefault tells the painter that the style leaves this colour open, so that it can choose one
  // from the enabled state and the bar's colour.
  AStyleTextColor = style && style->IsAssigned(svTextColor) ? style->TextColor() : clDefault;
  AStyleColor = style && style->IsAssigned(svColor) ? style->Color() : clDefault;
  ABarBrushColor = Parent()->Color();
}

HBRUSH TdxBarCustomEditControl::GetEditBackgroundBrush() {
  HBRUSH brush = nullptr;
  GetBackgroundBrush(brush);
  return brush;
}

void TdxBarCustomEditControl::ShowAndFocus() {
  TdxBarWinControl::ShowAndFocus();
  UpdateDrawParams();
}

// ---------------------------------------------------------------- sizing while customizing
//
//    item rectangle
//   |<7>|                      |<7>|   the strips where a drag resizes
//   +---+----------------------+---+
//   |   |  caption | edit part |   |

bool TdxBarCustomEditControl::CanSizeAt(TPoint APoint) {
  TdxBarManager* m = GetBarManager();
  if (!m || !m->IsCustomizingOrDesigning()) return false;
  const TRect r = GetItemRect();
  if (!r.Contains(APoint)) return false;
  // In an item from 0 to 100, x from 0 to 6 and from 93 to 99 can start a drag.
  return APoint.X >= r.Right - kSizingStrip || APoint.X < r.Left + kSizingStrip;
}

void TdxBarCustomEditControl::BeginSizing(TPoint APoint) {
  const TRect r = GetItemRect();
  // The right edge is tested first, so it wins where the two strips overlap in an item narrower
  // than 14 pixels.
  sizingRightBorder_ = APoint.X >= r.Right - kSizingStrip;
  sizingWidth_ = r.Width();
  sizing_ = true;
  Invalidate();
  // Pending painting is forced out before the frame is inverted. A repaint arriving later would
  // wipe part of the frame, and the next inversion would then leave marks instead of erasing it.
  if (Parent()->HandleAllocated()) UpdateWindow(Parent()->Handle());
  InvertSizingFrame(sizingWidth_);
}

void TdxBarCustomEditControl::SizeTo(TPoint APoint) {
  if (!sizing_) return;
  const TRect r = GetItemRect();
  // The edge opposite the dragged one stays fixed. Dragging the right edge of an item that starts
  // at 10 to x = 130 asks for a width of 120.
  const int32_t wanted = sizingRightBorder_ ? APoint.X - r.Left : r.Right - APoint.X;
  const int32_t width = std::max(wanted, GetMinWidth());
  if (width == sizingWidth_) return;
  // Inverting the same bars twice restores the screen, so the old frame is erased with the old
  // width before the new width is stored.
  InvertSizingFrame(sizingWidth_);
  sizingWidth_ = width;
  InvertSizingFrame(sizingWidth_);
}

void TdxBarCustomEditControl::EndSizing(bool AAccept) {
  if (!sizing_) return;
  InvertSizingFrame(sizingWidth_);
  sizing_ = false;
  // The drag measures the whole item while the link stores the edit part. An item dragged to 148
  // whose edit begins 48 in gives a stored width of 100.
  const int32_t width = sizingWidth_ - EditOffset();
  if (AAccept && ItemLink() && width != GetExtraWidth()) {
    // The link rebuilds its bar window: this control may be gone afterwards.
    ItemLink()->SetUserWidth(width);
    return;
  }
  Invalidate();
}

int32_t TdxBarCustomEditControl::EditOffset() {
  TRect edit;
  GetEditRect(edit);
  return edit.Left - GetItemRect().Left;
}

// Draws or erases the drag frame, as a second call with the same width undoes the first. It uses
// the screen's DC because the frame can extend beyond the bar window.
void TdxBarCustomEditControl::InvertSizingFrame(int32_t AWidth) {
  if (!Parent()->HandleAllocated()) return;
  TRect r = GetItemRect();
  if (sizingRightBorder_) r.Right = r.Left + AWidth;
  else r.Left = r.Right - AWidth;
  const TPoint topLeft = Parent()->ClientToScreen({r.Left, r.Top});
  r = TRect(topLeft.X, topLeft.Y, topLeft.X + r.Width(), topLeft.Y + r.Height());
  const HDC dc = GetDC(nullptr);
  if (!dc) return;
  const int32_t b = kSizingFrame;
  PatBlt(dc, r.Left, r.Top, r.Width(), b, DSTINVERT);
  PatBlt(dc, r.Left, r.Bottom - b, r.Width(), b, DSTINVERT);
  // The side bars leave out the corners, which would otherwise be inverted twice and show the
  // original pixels. With a height of 22 they run for 18 pixels, starting 2 down.
  PatBlt(dc, r.Left, r.Top + b, b, r.Height() - 2 * b, DSTINVERT);
  PatBlt(dc, r.Right - b, r.Top + b, b, r.Height() - 2 * b, DSTINVERT);
  ReleaseDC(nullptr, dc);
}

// ================================================================ edit control

TdxBarEditControl::TdxBarEditControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink)
    : TdxBarCustomEditControl(AParent, ALink) {
  // A bar window still making its handle gets the window on first use.
  if (!ParentIsMoving() && AParent->HandleAllocated()) AttachWindow();
}

TdxBarEditControl::~TdxBarEditControl() {
  // The link may already be gone: the window goes without a word to the item.
  ReleaseWindow();
  DestroyWindowHandle();
}

bool TdxBarEditControl::ParentIsMoving() const {
  // A toolbar in the middle of a move gets no edit window from the constructor; ShowAndFocus or
  // SetFocused makes it when needed.
  auto* toolbar = dynamic_cast<TdxBarControl*>(Parent());
  return toolbar && toolbar->IsMoving();
}

HWND TdxBarEditControl::GetWindowHandle() {
  // The window can be destroyed from outside, so a handle that no longer names a window is
  // forgotten here. Callers test the result instead of reading edit_.
  if (edit_ && !IsWindow(edit_)) edit_ = nullptr;
  return edit_;
}

void TdxBarEditControl::CreateWindow() {
  // Calling this again is harmless: an existing window is kept, and without a parent handle
  // nothing is made.
  if (GetWindowHandle() || !Parent()->HandleAllocated()) return;
  // The 100 by 100 size is provisional; ShowAndFocus and DrawEditContent move the window to the
  // edit part.
  edit_ = CreateWindowEx(0, "EDIT", "", GetWindowStyle(), 0, 0, 100, 100, Parent()->Handle(), nullptr, nullptr,
                         nullptr);
  if (!edit_) return;
  // During construction this cannot reach a derived class's LoadText, but ShowAndFocus loads the
  // text again before the window gets the focus.
  LoadText();
  TdxBarEdit* edit = GetEdit();
  // A limit of 0 makes the native control use its own maximum; it does not block typing.
  SendMessage(edit_, EM_LIMITTEXT, WPARAM(edit ? edit->MaxLength() : 0), 0);
}

void TdxBarEditControl::DestroyWindowHandle() {
  // The field is cleared before the window is destroyed, so code running during the destruction
  // finds no handle and cannot destroy it a second time.
  const HWND w = std::exchange(edit_, nullptr);
  if (w && IsWindow(w)) DestroyWindow(w);
}

void TdxBarEditControl::AttachWindow() {
  // The window must exist before the inherited code can attach to it; DetachWindow goes in the
  // reverse order.
  CreateWindow();
  TdxBarCustomEditControl::AttachWindow();
}

void TdxBarEditControl::DetachWindow() {
  TdxBarCustomEditControl::DetachWindow();
  DestroyWindowHandle();
}

void TdxBarEditControl::HideWindow(bool ASave) {
  const HWND w = GetWindowHandle();
  if (!w) return;
  ShowWindow(w, SW_HIDE);
  // The text is read back from the window, which is hidden but still exists.
  if (ASave) SaveText();
}

void TdxBarEditControl::WindowRectChanged() {
  const HWND w = GetWindowHandle();
  TdxBarPainter* painter = EditPainter();
  if (!w || !painter) return;
  RECT client{};
  GetClientRect(w, &client);
  auto* toolbar = dynamic_cast<TdxBarControl*>(Parent());
  RECT text = painter->EditTextMargins(toolbar ? toolbar->Bar() : nullptr, TRect(client));
  // Sets the area in which the native control lays out its text, with margins from the painter.
  // This message, unlike EM_SETRECT, does not redraw the window.
  SendMessage(w, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&text));
}

// Brings up the edit window in a fixed order: make it, place it on part 0, set font and margins,
// load the text, and focus it last. The window is therefore complete before the user can type.
void TdxBarEditControl::ShowAndFocus() {
  TcxScopedObjectLink alive(this);
  TdxBarCustomEditControl::ShowAndFocus();
  if (!alive.Alive()) return;
  if (!GetWindowHandle()) AttachWindow();
  const HWND w = GetWindowHandle();
  if (!w) return;
  CalcParts();
  if (!parts_.empty()) SetWindowRect(parts_[0]);
  SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetEditFont()->Handle()), 0);
  const TRect r = GetWindowRect();
  SetWindowPos(w, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  WindowRectChanged();
  // The focusing flag covers the loading of the text, and the guard lowers it on every way out
  // unless the control has been freed by then.
  SetFocusing(true);
  {
    TScopeExit done([&] {
      if (alive.Alive()) SetFocusing(false);
    });
    LoadText();
  }
  // Loading the text can run code that frees the control or its window, so both are checked again.
  if (alive.Alive() && GetWindowHandle()) SetFocus(w);
}

void TdxBarEditControl::SetFocused(bool AValue) {
  TcxScopedObjectLink alive(this);
  if (AValue && !Focused()) {
    if (!GetWindowHandle()) AttachWindow();
    TdxBarEdit* edit = GetEdit();
    // An item that shows an empty window is read-only too, and the state is sent before the focus
    // arrives.
    const bool readOnly = edit && (edit->ReadOnly() || edit->EmptyWindow());
    if (const HWND w = GetWindowHandle()) SendMessage(w, EM_SETREADONLY, readOnly ? 1 : 0, 0);
  }
  TdxBarCustomEditControl::SetFocused(AValue);
  if (alive.Alive()) Invalidate();
}

void TdxBarEditControl::Press(bool AByMouse) {
  TcxScopedObjectLink alive(this);
  TdxBarCustomEditControl::Press(AByMouse);
  if (!alive.Alive() || !Focused()) return;
  // A press that gives the control the focus selects the whole text, so typing replaces it.
  if (const HWND w = GetWindowHandle()) SendMessage(w, EM_SETSEL, 0, -1);
}

void TdxBarEditControl::SetWindowText(const std::string& AText) {
  // The old text is fetched before the change, because the painter is told whether the text really
  // differs.
  std::string old;
  GetWindowText(old);
  TcxScopedObjectLink alive(this);
  TdxBarCustomEditControl::SetWindowText(AText);
  if (!alive.Alive()) return;
  if (TdxBarPainter* painter = EditPainter()) painter->EditRefreshWindowText(this, old != AText);
}

TRect TdxBarEditControl::GetDefaultGlyphRect() const {
  // While the edit window is visible, the edit part serves as the glyph rectangle; otherwise the
  // inherited one does.
  if (edit_ && IsWindow(edit_) && IsWindowVisible(edit_) && !parts_.empty()) return parts_[0];
  return TdxBarCustomEditControl::GetDefaultGlyphRect();
}

// While an enabled control has the focus, the native window shows the text, and painting it here
// as well would draw it twice.
bool TdxBarEditControl::DrawsOwnText() { return !(Focused() && GetEnabled()); }

void TdxBarEditControl::DrawEditContent() {
  if (parts_.empty()) return;
  // The window follows the edit part on each drawing, even when the native window paints the text
  // itself.
  if (GetEnabled()) SetWindowRect(parts_[0]);
  if (!DrawsOwnText()) return;
  TdxBarPainter* painter = EditPainter();
  TcxCanvas* canvas = GetCanvas();
  if (!painter || !canvas) return;
  auto saved = std::make_unique<TFont>();
  saved->Assign(canvas->Font());
  if (TFont* font = StyleEditFont(GetEdit())) canvas->Font()->Assign(font);
  // The shared canvas gets its font back even if painting throws.
  TScopeExit restore([&] { canvas->Font()->Assign(saved.get()); });
  EditDrawParams()->Canvas = canvas;
  painter->EditPaint(EditDrawParams(), parts_[0]);
}

// ---------------------------------------------------------------- the window procedure and glass

void TdxBarEditControl::PaintBuffered(HDC DC, const TRect& R) {
  const HWND w = GetWindowHandle();
  HDC buffer = nullptr;
  const HPAINTBUFFER paint = BeginBufferedPaint(DC, R, 0, buffer);
  if (!paint) return;
  SendMessage(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(buffer), 0);
  SendMessage(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(buffer), PRF_CLIENT);
  // GDI drawing does not set the alpha channel, so the area is made opaque; on glass the text
  // would otherwise look transparent.
  BufferedPaintSetAlpha(paint, &R, 255);
  // The caret is drawn on the screen directly, so it is hidden while the buffer is copied over it
  // and shown again afterwards.
  HideCaret(w);
  EndBufferedPaint(paint, true);
  ShowCaret(w);
}

void TdxBarEditControl::WindowProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT& AResult) {
  switch (AMsg) {
    case WM_DESTROY: {
      TcxScopedObjectLink alive(this);
      // The focus is given up while the window can still take messages. That may free the control,
      // in which case no member may be used any more.
      SetFocused(false);
      if (!alive.Alive()) return;
      AResult = DefaultWindowProc(AMsg, AWParam, ALParam);
      // The window goes on its own: it is let go, not destroyed again.
      ReleaseWindow();
      edit_ = nullptr;
      return;
    }
    case WM_PAINT:
      // Off glass, the inherited handling paints as usual.
      if (!IsOnGlass()) break;
      {
        const HWND w = GetWindowHandle();
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(w, &ps);
        PaintBuffered(dc, TRect(ps.rcPaint));
        EndPaint(w, &ps);
        AResult = 1;
      }
      return;
    case TCustomdxBarControl::EditGlassRepaintMessage:
      // A posted repaint covers the whole client area and clears the flag, so further messages do
      // nothing until it is set again.
      if (IsOnGlass() && GlassRepaintPosted) {
        const HWND w = GetWindowHandle();
        RECT client{};
        GetClientRect(w, &client);
        const HDC dc = GetDC(w);
        PaintBuffered(dc, TRect(client));
        ReleaseDC(w, dc);
        GlassRepaintPosted = false;
      }
      AResult = 0;
      return;
    default: break;
  }
  TdxBarCustomEditControl::WindowProc(AMsg, AWParam, ALParam, AResult);
}

// ================================================================ combo control

TCustomdxBarComboControl::~TCustomdxBarComboControl() {
  // Without a link the item is out of reach: the list is left to the item.
  if (droppedDown_ && ItemLink() && GetItem()) SetDroppedDown(false);
  droppedDown_ = false;
}

TCustomdxBarCombo* TCustomdxBarComboControl::GetCombo() const { return dynamic_cast<TCustomdxBarCombo*>(GetItem()); }

HWND TCustomdxBarComboControl::GetDropDownWindow() {
  TCustomdxBarCombo* combo = GetCombo();
  return combo ? combo->GetDropDownWindow() : nullptr;
}

bool TCustomdxBarComboControl::IsReadOnly() const {
  TCustomdxBarCombo* combo = GetCombo();
  return !combo || combo->ReadOnly();
}

void TCustomdxBarComboControl::EnabledChanged() {
  // The list is closed before the inherited code reacts to the change; Deactivate keeps the same
  // order.
  SetDroppedDown(false);
  TdxBarEditControl::EnabledChanged();
}

void TCustomdxBarComboControl::Deactivate(bool AImmediate) {
  SetDroppedDown(false);
  TdxBarEditControl::Deactivate(AImmediate);
}

void TCustomdxBarComboControl::CalcDrawParams(bool AFull) {
  TdxBarEditControl::CalcDrawParams(AFull);
  if (AFull) DrawParams()->DroppedDown = droppedDown_;
}

void TCustomdxBarComboControl::CalcParts() {
  TdxBarEditControl::CalcParts();
  if (TdxBarPainter* painter = EditPainter()) painter->ComboCalcParts(this, GetItemRect());
}

// Counts the open drop-down window and its children as part of this control. They need not be
// children of the bar window, so the inherited test can miss them.
bool TCustomdxBarComboControl::ClaimsWindow(HWND AWnd) {
  if (TdxBarEditControl::ClaimsWindow(AWnd)) return true;
  if (!droppedDown_ || !AWnd) return false;
  const HWND list = GetDropDownWindow();
  return list && IsWindowVisible(list) && (AWnd == list || IsChild(list, AWnd));
}

void TCustomdxBarComboControl::AdjustFrameRect(TRect& R) {
  TdxBarPainter* painter = EditPainter();
  // Part 3, the button, exists only once ComboCalcParts has filled the parts; before that the
  // frame stays as it is.
  if (!painter || parts_.size() < 4) return;
  R.Right = parts_[3].Right + painter->ComboBorderRect().Right;
}

void TCustomdxBarComboControl::DrawEditContent() {
  TdxBarPainter* painter = EditPainter();
  if (painter && parts_.size() >= 4) painter->ComboDrawButton(DrawParams(), parts_[3]);
  TdxBarEditControl::DrawEditContent();
}

bool TCustomdxBarComboControl::DrawsOwnText() {
  TCustomdxBarCombo* combo = GetCombo();
  // A combo without an editor keeps painting its own text even with the focus, as the native
  // window does not take over.
  return !(GetEnabled() && Focused() && combo && combo->ShowEditor());
}

void TCustomdxBarComboControl::GetDropDownPoint(TPoint& P) {
  const TRect item = GetItemRect();
  // From a vertical bar, or one of kind 2, the list opens at the item's right edge; otherwise it
  // opens under the left end of the edit part, past the caption.
  const bool sideways = Parent()->GetBarKind() == 2 || Parent()->IsVertical();
  if (sideways) {
    P = {item.Right, item.Top};
  } else {
    TRect edit;
    GetEditRect(edit);
    P = {edit.Left, item.Bottom};
  }
  P = Parent()->ClientToScreen(P);
}

void TCustomdxBarComboControl::SetDroppedDown(bool AValue) {
  TCustomdxBarCombo* combo = GetCombo();
  // A request for the current state ends here, as does any request on a read-only combo.
  if (droppedDown_ == AValue || !combo || combo->ReadOnly()) return;
  // Nothing to show: a combo without a drop-down window stays closed.
  if (AValue && !GetDropDownWindow() && !combo->OnDropDown) {
    if (auto* strings = dynamic_cast<TdxBarCustomCombo*>(combo); !strings || strings->Items()->Count() == 0) return;
  }
  TcxScopedObjectLink alive(this);
  // The state changes before DropDown or CloseUp runs, so a nested call asking for the same state
  // returns at the check above instead of opening or closing again.
  droppedDown_ = AValue;
  Invalidate();
  if (AValue) {
    TPoint p;
    GetDropDownPoint(p);
    combo->DropDown(p.X, p.Y);
  } else {
    combo->CloseUp();
  }
  // The drop-down code may have freed this control.
  if (alive.Alive()) Invalidate();
}

bool TCustomdxBarComboControl::IsSpecialKeyDown(uint16_t AKey, TShiftState AShift) {
  if ((AKey == VK_UP || AKey == VK_DOWN) && AShift.Contains(ssAlt)) return true;
  return TdxBarEditControl::IsSpecialKeyDown(AKey, AShift);
}

bool TCustomdxBarComboControl::IsSpecialKeyUp(uint16_t AKey, TShiftState AShift) {
  if ((AKey == VK_UP || AKey == VK_DOWN) && AShift.Contains(ssAlt)) return true;
  return TdxBarEditControl::IsSpecialKeyUp(AKey, AShift);
}

void TCustomdxBarComboControl::HandleSpecialKeyDown(uint16_t& AKey, TShiftState AShift) {
  if ((AKey == VK_UP || AKey == VK_DOWN) && AShift.Contains(ssAlt)) {
    // Alt with Up or Down toggles the list, and the zeroed key marks the keystroke as used.
    ForgetSpecialKeys();
    SetDroppedDown(!droppedDown_);
    AKey = 0;
    return;
  }
  TdxBarEditControl::HandleSpecialKeyDown(AKey, AShift);
}

void TCustomdxBarComboControl::HandleSpecialKeyUp(uint16_t& AKey, TShiftState AShift) {
  if ((AKey == VK_UP || AKey == VK_DOWN) && AShift.Contains(ssAlt)) {
    // The toggle happened when the key went down, so its release is swallowed without further
    // effect.
    AKey = 0;
    return;
  }
  TdxBarEditControl::HandleSpecialKeyUp(AKey, AShift);
}

void TCustomdxBarComboControl::WindowProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT& AResult) {
  TcxScopedObjectLink alive(this);
  // F4 toggles the list and does not reach the edit window.
  if (AMsg == WM_KEYDOWN && AWParam == VK_F4) {
    SetDroppedDown(!droppedDown_);
    AResult = 0;
    return;
  }
  if ((AMsg == WM_KEYDOWN || AMsg == WM_KEYUP || AMsg == WM_CHAR) && droppedDown_) {
    TCustomdxBarCombo* combo = GetCombo();
    const HWND list = GetDropDownWindow();
    if (combo && list) {
      const TShiftState shift = KeyDataToShiftState(int32_t(ALParam));
      // The combo decides which keys belong to the open list. Those are sent to the list window,
      // and its answer becomes the result, while others go on to the edit.
      if (combo->CheckKeyForDropDownWindow(WORD(AWParam), shift)) {
        AResult = SendMessage(list, AMsg, AWParam, ALParam);
        return;
      }
    }
  }
  TdxBarEditControl::WindowProc(AMsg, AWParam, ALParam, AResult);
  if (!alive.Alive()) return;
  const HWND w = GetWindowHandle();
  // The inherited handling may have freed the control or hidden the window; the mouse logic below
  // needs both.
  if (!w || !IsWindowVisible(w)) return;
  if (AMsg != WM_LBUTTONDOWN && AMsg != WM_LBUTTONDBLCLK && AMsg != WM_LBUTTONUP) return;
  // Remembers whether the list was open when the button went down, which decides whether the press
  // or the release does the toggling.
  if (AMsg != WM_LBUTTONUP) droppedDownAtPress_ = droppedDown_;
  const POINT p = MAKEPOINT(ALParam);
  // The message counts from the edit window, but parts_ are in the bar's coordinates.
  const TPoint inBar = WindowToBarPoint({p.X, p.Y});
  TCustomdxBarCombo* combo = GetCombo();
  const bool editor = combo && combo->ShowEditor();
  auto in = [&](size_t i) { return i < parts_.size() && parts_[i].Contains(inBar); };
  // With an editor only the button toggles the list, since clicks in the text place the caret.
  // Without one the text part works as a button too.
  const bool onButton = editor ? in(3) : (in(0) || in(3));
  // A closed list opens on the press, and the release then leaves it open. An open list ignores
  // the press and closes on the release.
  const bool toggle = AMsg == WM_LBUTTONUP ? droppedDownAtPress_ : !droppedDownAtPress_;
  // A release answers one press only.
  if (AMsg == WM_LBUTTONUP) droppedDownAtPress_ = false;
  if (onButton && toggle) SetDroppedDown(!droppedDown_);
}

// ================================================================ combo of strings

TdxBarCustomCombo* TdxBarComboControl::GetStringCombo() const { return dynamic_cast<TdxBarCustomCombo*>(GetItem()); }

void TdxBarComboControl::PaintText(TcxCanvas* ACanvas, const TRect& R) {
  ACanvas->FillRect(R, ACanvas->Brush()->Color());
  if (TdxBarCustomCombo* combo = GetStringCombo()) combo->DrawInterior(this, EditPainter(), ACanvas, R);
}

// Previews an entry: the window text follows the index while the combo item keeps its own until
// Enter or Tab commits it.
void TdxBarComboControl::SetLocalItemIndex(int32_t AIndex) {
  localItemIndex_ = AIndex;
  TcxScopedObjectLink alive(this);
  LoadText();
  if (!alive.Alive()) return;
  // Without an editor the entry is painted by this control, so a changed window text alone would
  // not show.
  if (TCustomdxBarCombo* combo = GetCombo(); combo && !combo->ShowEditor()) Invalidate();
}

void TdxBarComboControl::LoadText() {
  TdxBarCustomCombo* combo = GetStringCombo();
  if (!combo) {
    TCustomdxBarComboControl::LoadText();
    return;
  }
  TStrings* items = combo->Items();
  // An index outside the strings, such as -1, falls back to the combo's own text.
  if (localItemIndex_ >= 0 && localItemIndex_ < items->Count()) SetWindowText(items->Strings(localItemIndex_));
  else SetWindowText(combo->Text());
}

void TdxBarComboControl::SetFocused(bool AValue) {
  TdxBarCustomCombo* combo = GetStringCombo();
  if (AValue && !Focused() && combo && !combo->ReadOnly()) {
    TcxScopedObjectLink alive(this);
    SetFocusing(true);
    {
      TScopeExit done([&] {
        if (alive.Alive()) SetFocusing(false);
      });
      // Gaining the focus starts the preview from the item's committed index, so the arrow keys
      // step on from there.
      SetLocalItemIndex(combo->ItemIndex());
    }
    if (!alive.Alive()) return;
  }
  TCustomdxBarComboControl::SetFocused(AValue);
}

// Within the strings; the text and the list follow.
void TdxBarComboControl::Step(int32_t ADelta) {
  TdxBarCustomCombo* combo = GetStringCombo();
  if (!combo) return;
  const int32_t last = combo->Items()->Count() - 1;
  const int32_t next = localItemIndex_ + ADelta;
  // There is no wrapping. From -1 a step down reaches entry 0, while a step up gives -2 and is
  // refused.
  if (next < 0 || next > last) return;
  SetLocalItemIndex(next);
}

void TdxBarComboControl::WindowProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT& AResult) {
  TdxBarCustomCombo* combo = GetStringCombo();
  if (combo && !combo->ReadOnly()) {
    TcxScopedObjectLink alive(this);
    switch (AMsg) {
      case WM_KEYDOWN: {
        const TShiftState shift = KeyDataToShiftState(int32_t(ALParam));
        // Plain arrow keys step through the strings only while the list is closed; with an open
        // list they go on to the combo layer, which can pass them to the list.
        if ((AWParam == VK_UP || AWParam == VK_DOWN) && shift.Empty() && !DroppedDown()) {
          Step(AWParam == VK_UP ? -1 : 1);
          AResult = 0;
          return;
        }
        if ((AWParam == VK_RETURN || AWParam == VK_TAB) && localItemIndex_ != -1) {
          std::string text;
          GetWindowText(text);
          const int32_t index = localItemIndex_;
          // The entry is committed only if the window still shows its exact text. Once the user
          // has typed something else, the index no longer speaks for the text and the key just
          // passes on.
          if (index >= 0 && index < combo->Items()->Count() && text == combo->Items()->Strings(index)) {
            TcxScopedObjectLink comboAlive(combo);
            combo->SetItemIndex(index);
            // Setting the index can run code that frees the control, the combo or the window, so
            // all three are checked before the key continues to the inherited handling.
            if (!alive.Alive() || !comboAlive.Alive() || !GetWindowHandle()) return;
          }
        }
        break;
      }
      case WM_MOUSEWHEEL: {
        // One notch towards the user gives -120 and moves down, one away gives 120 and moves up.
        // An open list scrolls by a line, while a closed one steps to the next entry.
        const bool down = GET_WHEEL_DELTA_WPARAM(AWParam) < 1;
        if (DroppedDown()) {
          if (const HWND list = GetDropDownWindow())
            SendMessage(list, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
        } else {
          Step(down ? 1 : -1);
        }
        AResult = 0;
        return;
      }
      default: break;
    }
  } else if (AMsg == WM_MOUSEWHEEL) {
    AResult = 0;  // a ReadOnly combo lets the wheel change nothing
    return;
  }
  TCustomdxBarComboControl::WindowProc(AMsg, AWParam, ALParam, AResult);
}

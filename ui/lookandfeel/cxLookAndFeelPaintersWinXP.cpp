// The native painter: each part opens the theme of its themed object class
// and draws through it; without that theme the standard painter's road (or the
// base one where the standard painter has none) is taken, so the painter stays
// usable when a theme goes away between the choice and the drawing.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"
#include "ui/lookandfeel/cxLookAndFeelPaintersInternal.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

namespace {

using TWinXP = TcxWinXPLookAndFeelPainter;
using TStandard = TcxStandardLookAndFeelPainter;

// Theme states by TcxButtonPaintState (default, normal, hot, pressed, disabled).
constexpr int32_t kPushButtonStates[5] = {5, 1, 2, 3, 4};
// The paint state itself is the index, so the order of the enumerators must match these tables.
// Default and normal share theme state 1 here, as the parts drawn through this table have no
// separate look for a default button.
constexpr int32_t kPlainStates[5] = {1, 1, 2, 3, 4};
// A disabled header falls back to state 1 and so looks like a normal one; PaintHeader compares the
// mapped value, not the paint state, when it picks its part.
constexpr int32_t kHeaderStates[5] = {1, 1, 2, 3, 1};
constexpr int32_t kToolButtonStates[5] = {2, 2, 5, 3, 4};

// Property identifiers of GetThemeColor.
constexpr int32_t TMT_COLOR = 204, TMT_BORDERCOLOR = 3801, TMT_TEXTCOLOR = 3803;

// Gives the same numbers as kPlainStates, but through a switch, so that a value outside the
// enumeration ends in state 1 instead of reading past a table.
int32_t ThumbState(TcxButtonPaintState state) {
  switch (state) {
    case bpsHot: return 2;
    case bpsPressed: return 3;
    case bpsDisabled: return 4;
    default: return 1;
  }
}

// The explorer-bar button knows normal, hot and pressed only.
int32_t ExplorerBarState(TcxButtonPaintState state) {
  return state == bpsHot ? 2 : state == bpsPressed ? 3 : 1;
}

// Unchecked states take 1 to 4 and checked ones 5 to 8 in the same order. A hot checked box is 2 +
// 4 = 6, a normal checked one 1 + 4 = 5. Check boxes and radio buttons both count this way.
int32_t CheckState(TcxButtonPaintState state, bool checked) { return kPlainStates[state] + (checked ? 4 : 0); }

// Zero means that the class has no theme, and callers test for it before they draw. The methods
// below ask again on each call and neither keep nor close the handle, so they must not assume that
// an earlier call found a theme.
HTHEME Theme(TdxThemedObjectType type) { return OpenThemeOfType(type); }

// The theme must be open already, as no fallback is taken here. The clip rectangle limits what is
// drawn without changing the geometry of r, which lets PaintTab and PaintTabsRoot push unwanted
// edges out of sight.
void Background(TcxCanvas* c, HTHEME theme, int32_t part, int32_t state, const TRect& r,
                const TRect* clip = nullptr) {
  DrawThemeBackground(theme, c->Handle(), part, state, r, clip);
}

// A theme colour, or fallback when the theme gives none.
TColor ThemeColor(HTHEME theme, int32_t part, int32_t state, int32_t property, TColor fallback) {
  // A zero theme is accepted, so callers can pass the result of Theme unchecked. The fallback is
  // an ordinary argument and is therefore worked out even when the theme has an answer.
  win::COLORREF color = 0;
  if (theme == 0 || GetThemeColor(theme, part, state, property, color) != win::S_OK) return fallback;
  // The mask keeps the three colour bytes and drops the top one, so the result cannot be mistaken
  // for a special TColor value that uses the high byte.
  return TColor(color & 0xFFFFFF);
}

// One size kind of a part; False when the theme cannot say. Negative answers
// count as nothing.
bool PartSize(HTHEME theme, int32_t part, int32_t state, THEMESIZE kind, TSize& size) {
  // On failure size must not be used; callers then return a fixed size or the standard painter's.
  // The sizes are asked without a device context, so no canvas is needed for measuring.
  if (GetThemePartSize(theme, nullptr, part, state, kind, size) != win::S_OK) return false;
  size.cx = std::max(size.cx, 0);
  size.cy = std::max(size.cy, 0);
  return true;
}

// The content margins of a part measured on a 100 x 100 rectangle, each within
// 0..50 so that a theme answering nonsense cannot turn a frame inside out.
bool ContentMargins(HTHEME theme, int32_t part, int32_t state, TRect& margins) {
  const TRect bounds(0, 0, 100, 100);
  TRect content;
  if (GetThemeBackgroundContentRect(theme, nullptr, part, state, bounds, content) != win::S_OK) return false;
  auto clamp = [](int32_t v) { return std::clamp(v, 0, 50); };
  // Left and top are distances from zero, right and bottom distances from 100. A content rectangle
  // of (3, 4, 97, 95) gives margins of 3, 4, 3 and 5, while a right side of 110 would give -10 and
  // is raised to 0.
  margins = TRect(clamp(content.Left), clamp(content.Top), clamp(100 - content.Right), clamp(100 - content.Bottom));
  return true;
}

// Translates the painter's alignment into DrawThemeText flags. Left and top need no flag because
// their values are zero in the Windows API, so any other alignment value ends there too.
uint32_t ThemedTextFlags(TAlignment alignHorz, TcxAlignmentVert alignVert, bool multiLine, bool endEllipsis,
                         bool showPrefix) {
  uint32_t flags = win::DT_EDITCONTROL;
  if (alignHorz == 1) flags |= win::DT_RIGHT;
  else if (alignHorz == 2) flags |= win::DT_CENTER;
  // Windows honours bottom and centre alignment for single-line text alone. For wrapped text these
  // flags do nothing, which is why PaintThemedText moves the rectangle itself.
  if (alignVert == vaBottom) flags |= win::DT_BOTTOM;
  else if (alignVert == vaCenter) flags |= win::DT_VCENTER;
  if (endEllipsis) flags |= win::DT_END_ELLIPSIS;
  // Without this flag an ampersand is swallowed and underlines the character after it, so captions
  // holding plain data have to be drawn with showPrefix off.
  if (!showPrefix) flags |= win::DT_NOPREFIX;
  flags |= multiLine ? win::DT_WORDBREAK : win::DT_SINGLELINE;
  return flags;
}

}  // namespace

// The instance is built on the first call and shared by all callers afterwards. It has static
// storage, so nobody may delete the pointer.
TcxLookAndFeelPainterClass TWinXP::Class() {
  static const TWinXP instance;
  return &instance;
}

// The common text road for headers, panel cells and tabs. Empty text returns before the canvas
// font is touched; a null font keeps the one already selected. A font or colour set here stays on
// the canvas after the call.
void TWinXP::PaintThemedText(TcxCanvas* c, HTHEME theme, int32_t part, int32_t state, const TRect&,
                             const TRect& textRect, TAlignment alignHorz, TcxAlignmentVert alignVert, bool multiLine,
                             bool endEllipsis, bool showPrefix, std::string_view text, TFont* font, TColor textColor,
                             TColor) const {
  if (text.empty()) return;
  if (font) c->SetFont(font);
  if (textColor != clDefault) c->Font()->SetColor(textColor);
  TRect r = textRect;
  // Wrapped text is aligned vertically by moving the top of a copy of the rectangle before
  // drawing, since the draw flags cannot do it. The measuring has to come after SetFont, because
  // the height of the text depends on the font.
  if (multiLine) {
    const uint16_t vert = alignVert == vaBottom ? cxAlignBottom : alignVert == vaCenter ? cxAlignVCenter : cxAlignTop;
    c->AdjustTextTopForVerticalAlign(text, r, uint16_t(vert | cxWordBreak), 0);
  }
  DrawThemeText(theme, c->Handle(), part, state, text,
                ThemedTextFlags(alignHorz, alignVert, multiLine, endEllipsis, showPrefix), 0, r);
}

// Only the button's background is turned; the glyph goes straight onto the target afterwards, in
// the theme's button text colour. The theme is tested before the empty rectangle, so the base
// painter receives empty rectangles as well.
void TWinXP::PaintNavigationButton(TcxCanvas* c, const TRect& r, const TRect& glyphRect, bool next,
                                   TcxButtonPaintState state) const {
  const HTHEME theme = Theme(totTab);
  if (theme == 0) return TcxCustomLookAndFeelPainter::PaintNavigationButton(c, r, glyphRect, next, state);
  if (r.IsEmpty()) return;
  // The tab item stands on its side: drawn upright into a bitmap, then turned.
  TBitmap bmp(r.Width(), r.Height());
  bmp.SetPixelFormat(pf32bit);
  // What already lies under the button is copied in first, so transparent parts of the tab, such
  // as rounded corners, show the real background instead of an empty bitmap.
  bmp.Canvas()->CopyRect(TRect(0, 0, r.Width(), r.Height()), c->Canvas(), r);
  TcxCanvas bc(bmp.Canvas());
  // This turn and the one after drawing must be opposites (2 then 1, or 1 then 2). The copied
  // background is turned along with the bitmap and comes back the right way up, while the tab
  // drawn in between ends on its side.
  bc.RotateBitmap(&bmp, next ? 2 : 1);
  // The size is read from the bitmap and not from r, as the turn swaps the sides: a button of 20 x
  // 30 is drawn as a tab of 30 x 20 at this point.
  Background(&bc, theme, 1, kPlainStates[state], TRect(0, 0, bmp.Width(), bmp.Height()));
  bc.RotateBitmap(&bmp, next ? 1 : 2);
  c->CopyRect(r, bmp.Canvas(), TRect(0, 0, r.Width(), r.Height()));
  PaintNavigationGlyph(c, glyphRect, ButtonGlyphColor(state, clDefault), next);
}

// Asks about visual styles as a whole. A single class may still lack a theme, so a true answer
// does not replace the test in each drawing method.
bool TWinXP::UsesNativeDrawing() const { return AreVisualStylesAvailable(0); }

// The border colour of the combo box theme, or the standard painter's colour without one.
// PaintSplitterFrame draws both of its lines with it.
TColor TWinXP::DefaultColor42() const {
  return ThemeColor(Theme(totComboBox), 1, 1, TMT_BORDERCOLOR, TStandard::DefaultColor42());
}

void TWinXP::PaintArrowButton(TcxCanvas* c, const TRect& r, bool withFrame, TcxArrowPaintDirection dir,
                              TcxButtonPaintState state) const {
  const HTHEME theme = Theme(totScrollBar);
  if (theme == 0) return TStandard::PaintArrowButton(c, r, withFrame, dir, state);
  // The theme numbers its arrows in blocks of four states per direction, so the direction's own
  // value picks the block. Direction 2 when hot gives 2 * 4 + 2 = 10. The order of the direction
  // enumerators therefore matters.
  Background(c, theme, 1, dir * 4 + kPlainStates[state], r);
}

void TWinXP::PaintArrowButtonFace(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  const HTHEME theme = Theme(totButton);
  if (theme == 0) return TStandard::PaintArrowButtonFace(c, r, state);
  Background(c, theme, 1, kPushButtonStates[state], r);
}

// The themed width of 1 must agree with the ring that PaintControlFrame leaves unclipped; change
// one and the other has to follow.
int32_t TWinXP::ControlFrameWidth() const { return Theme(totListView) != 0 ? 1 : 2; }

void TWinXP::PaintControlFrame(TcxCanvas* c, const TRect& r) const {
  const HTHEME theme = Theme(totListView);
  if (theme == 0) return TStandard::PaintControlFrame(c, r);
  // Saving the device context keeps the clipping change local. Without the matching PopDC the
  // inside of the control would stay cut out for everything drawn later.
  c->PushDC();
  TRect inner = r;
  inner.Inflate(-1, -1);
  // The theme part covers the whole rectangle, so the inside is excluded first and just the outer
  // ring of one pixel is painted, leaving the contents alone.
  c->ExcludeClipRect(inner);
  Background(c, theme, 5, 0, r);
  c->PopDC();
}

TRect TWinXP::GroupedButtonRect(const TRect& r, int32_t count, int32_t index) const {
  TRect result = TStandard::GroupedButtonRect(r, count, index);
  const HTHEME theme = Theme(totButton);
  // A partly transparent button has a rim that would show as a gap between neighbours, so each
  // button grows by one pixel on every side. GroupedButtonFrameWidths must make the same test, or
  // contents and frame drift apart.
  if (theme != 0 && IsThemeBackgroundPartiallyTransparent(theme, 1, 1)) result.Inflate(1, 1);
  return result;
}

int32_t TWinXP::ButtonFrameWidth(TcxButtonPaintState state) const {
  const HTHEME theme = Theme(totButton);
  TRect margins;
  if (theme == 0 || !ContentMargins(theme, 1, kPushButtonStates[state], margins)) return 2;
  // The left margin stands for all four sides. A theme with uneven margins is therefore measured
  // by its left side alone.
  return margins.Left;
}

TColor TWinXP::ButtonFaceColor(TcxButtonPaintState state) const {
  // The theme is asked for the colour type's own identifier; most themes have
  // no such colour, and the face without a theme is the sound answer then.
  return ThemeColor(Theme(totButton), 1, kPushButtonStates[state], TMT_COLOR, clBtnFace);
}

// The content rectangle is measured for the normal state whatever the button's real state, so the
// focus rectangle does not move when the button is pressed. The canvas may be null. A failed or
// empty answer goes to the base painter, not to the standard one.
TRect TWinXP::FocusRectOfButton(TcxCanvas* c, const TRect& r) const {
  const HTHEME theme = Theme(totButton);
  TRect content;
  if (theme != 0 && GetThemeBackgroundContentRect(theme, c ? c->Handle() : nullptr, 1, 1, r, content) == win::S_OK &&
      !content.IsEmpty())
    return content;
  return TcxCustomLookAndFeelPainter::FocusRectOfButton(c, r);
}

TRect TWinXP::GroupedButtonFrameWidths(int32_t count, int32_t index) const {
  const HTHEME theme = Theme(totButton);
  TRect m;
  if (theme == 0 || !ContentMargins(theme, 1, 1, m)) return TStandard::GroupedButtonFrameWidths(count, index);
  // Takes back the pixel by which GroupedButtonRect enlarged the button. A margin of 3 becomes 2,
  // and a margin of 0 stays 0 instead of turning negative.
  if (IsThemeBackgroundPartiallyTransparent(theme, 1, 1))
    m = TRect(std::max(m.Left - 1, 0), std::max(m.Top - 1, 0), std::max(m.Right - 1, 0), std::max(m.Bottom - 1, 0));
  return m;
}

// The default colour is not returned directly: it passes through the standard painter's choice,
// which is used when the theme is absent or names no text colour.
TColor TWinXP::ButtonGlyphColor(TcxButtonPaintState state, TColor defaultColor) const {
  return ThemeColor(Theme(totButton), 1, kPushButtonStates[state], TMT_TEXTCOLOR,
                    TStandard::ButtonGlyphColor(state, defaultColor));
}

void TWinXP::PaintButton(TcxCanvas* c, const TRect& r, std::string_view caption, TcxButtonPaintState state,
                         TColor faceColor, TColor textColor, bool withFrame, bool wordWrap, bool toolbarLook) const {
  const HTHEME theme = Theme(toolbarLook ? totToolBar : totButton);
  if (theme == 0)
    return TStandard::PaintButton(c, r, caption, state, faceColor, textColor, withFrame, wordWrap, toolbarLook);
  Background(c, theme, 1, kPushButtonStates[state], r);
  // The caption is centred on a single line over the whole rectangle. The colours, the frame and
  // the word wrap flags take effect on the standard road alone.
  if (!caption.empty())
    DrawThemeText(theme, c->Handle(), 1, kPushButtonStates[state], caption,
                  win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE, 0, r);
}

void TWinXP::PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const {
  const HTHEME theme = Theme(totTreeView);
  if (theme == 0) return TStandard::PaintExpandBox(c, r, color, expanded);
  Background(c, theme, 2, expanded ? 2 : 1, r);
  // The box is cut out of the clipping region after it is drawn, so that later painting of the row
  // or its lines cannot cover it. The exclusion stays on the canvas when the method returns.
  c->ExcludeClipRect(r);
}

void TWinXP::PaintGroupExpandButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool expanded) const {
  const HTHEME theme = Theme(totExplorerBar);
  if (theme == 0) return TStandard::PaintGroupExpandButton(c, r, state, expanded);
  // The part shows the direction: 6 while expanded, 7 while collapsed. GroupExpandButtonExtent and
  // HitGroupExpandButton measure part 7 for both, so they count on the two parts having the same
  // size and outline.
  Background(c, theme, expanded ? 6 : 7, ExplorerBarState(state), r);
}

void TWinXP::PaintSmallExpandBox(TcxCanvas* c, const TRect& r, TColor faceColor, TColor frameColor,
                                 bool expanded) const {
  if (Theme(totTreeView) == 0) return TStandard::PaintSmallExpandBox(c, r, faceColor, frameColor, expanded);
  // The themed small box is the ordinary one drawn into r, and SmallExpandBoxSize returns the
  // ordinary size to match. The two colours are of use to the standard painter alone.
  PaintExpandBox(c, r, clDefault, expanded);
}

int32_t TWinXP::ExpandBoxSize() const {
  const HTHEME theme = Theme(totTreeView);
  TSize size;
  if (theme == 0 || !PartSize(theme, 2, 2, TS_TRUE, size)) return 12;
  // One number serves for both directions, so the width is taken and the glyph is treated as
  // square.
  return size.cx;
}

int32_t TWinXP::GroupExpandButtonExtent() const {
  const HTHEME theme = Theme(totExplorerBar);
  TSize size;
  if (theme == 0 || !PartSize(theme, 7, 1, TS_TRUE, size)) return 15;
  return size.cx;
}

// Tests the real outline of the button, so a click in a corner outside a round button misses. If
// the theme gives no region, the standard painter decides.
bool TWinXP::HitGroupExpandButton(const TRect& r, TPoint p) const {
  const HTHEME theme = Theme(totExplorerBar);
  win::HRGN region = nullptr;
  if (theme == 0 || GetThemeBackgroundRegion(theme, nullptr, 7, 1, r, region) != win::S_OK || region == nullptr)
    return TStandard::HitGroupExpandButton(r, p);
  const bool hit = win::PtInRegion(region, p.X, p.Y) != 0;
  // The region returned by the theme call belongs to the caller. Without this line each hit test
  // would leak a GDI object, so no return may be placed between the query and here.
  win::DeleteObject(region);
  return hit;
}

int32_t TWinXP::SmallExpandBoxSize() const { return Theme(totTreeView) != 0 ? ExpandBoxSize() : 9; }

// The themed check box brings its own frame along, so no extra width is reserved and
// PaintCheckFrame draws nothing. These two must agree, or the mark would sit off its frame.
int32_t TWinXP::CheckFrameWidth() const { return Theme(totButton) != 0 ? 0 : 2; }

TSize TWinXP::CheckBoxExtent() const {
  const HTHEME theme = Theme(totButton);
  TSize size;
  // State 5 is the normal checked box, 1 + 4 by CheckState. ActivateButtonExtent measures the same
  // part and state but has its own fallback of 13 x 13.
  if (theme == 0 || !PartSize(theme, 3, 5, TS_TRUE, size)) return TStandard::CheckBoxExtent();
  return size;
}

void TWinXP::PaintCheckMark(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool checked,
                            TColor color) const {
  const HTHEME theme = Theme(totButton);
  if (theme == 0) return TStandard::PaintCheckMark(c, r, state, checked, color);
  Background(c, theme, 3, CheckState(state, checked), r);
}

void TWinXP::PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  if (Theme(totButton) == 0) TStandard::PaintCheckFrame(c, r, state);
}

void TWinXP::PaintRadioButton(TcxCanvas* c, int32_t left, int32_t top, TcxButtonPaintState state, bool checked,
                              bool flagA, TColor bkColor, bool flagB) const {
  // Without the Button theme the standard radio button stands in.
  const HTHEME theme = Theme(totButton);
  if (theme == 0) return TStandard::PaintRadioButton(c, left, top, state, checked, flagA, bkColor, flagB);
  // The caller gives just the top left corner, so the size comes from RadioButtonExtent. Layout
  // code that asks the same method reserves exactly the space painted here.
  const TSize size = RadioButtonExtent();
  Background(c, theme, 2, CheckState(state, checked), TRect(left, top, left + size.cx, top + size.cy));
}

TSize TWinXP::RadioButtonExtent() const {
  const HTHEME theme = Theme(totButton);
  TSize size;
  if (theme == 0 || !PartSize(theme, 2, 1, TS_TRUE, size)) return TStandard::RadioButtonExtent();
  return size;
}

void TWinXP::PaintHeader(TcxCanvas* c, const TRect& r, int32_t extraA, int32_t extraB,
                         const TcxPainterContent& content, TcxButtonPaintState state, TcxBorders borders,
                         uint8_t frameFlags) const {
  const HTHEME theme = Theme(totHeader);
  if (theme == 0) return TStandard::PaintHeader(c, r, extraA, extraB, content, state, borders, frameFlags);
  const int32_t themeState = kHeaderStates[state];
  const int32_t scheme = CurrentOffice11Scheme();  // 1 blue, 2 olive
  // Part 3 is chosen when extraB is set, the mapped state is 1 and the scheme is blue or olive.
  // Default, normal and disabled headers all map to 1; hot and pressed ones always use part 1.
  const int32_t part = extraB != 0 && themeState == 1 && (scheme == 1 || scheme == 2) ? 3 : 1;
  Background(c, theme, part, themeState, r);
  TRect textRect = content.TextRect;
  // The text moves one pixel right and down while pressed, so that the header seems to sink. The
  // copy keeps the caller's content unchanged.
  if (state == bpsPressed) textRect.Offset(1, 1);
  PaintThemedText(c, theme, part, themeState, r, textRect, content.AlignHorz, content.AlignVert, content.MultiLine,
                  content.ShowEndEllipsis, false, content.Text, content.Font, content.TextColor, content.BkColor);
}

void TWinXP::PaintHeaderSection(TcxCanvas* c, const TRect& r, const TRect& textRect, TcxButtonPaintState state,
                                TcxBorders borders, const TcxPainterContent& content) const {
  if (r.IsEmpty()) return;
  // The face colour is laid down first, so that it shows wherever the theme leaves the header
  // transparent.
  FillSolid(c, r, clBtnFace);
  // The content is copied because the text rectangle has to be replaced and the caller's record is
  // constant. Both extra values are zero, so PaintHeader stays with part 1 here.
  TcxPainterContent section = content;
  section.TextRect = textRect;
  PaintHeader(c, r, 0, 0, section, state, borders, 0);
}

// The arrow does not depend on a theme: the ultra flat painter draws it in every case.
void TWinXP::PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const {
  TcxUltraFlatLookAndFeelPainter::Class()->PaintSortArrow(c, r, ascending);
}

int32_t TWinXP::HeaderFrameWidth() const {
  const HTHEME theme = Theme(totHeader);
  TRect m;
  if (theme == 0 || !ContentMargins(theme, 1, 1, m)) return 1;
  // Left and top margins are averaged with integer division, so 3 and 4 give 3. The least value of
  // 1 keeps HeaderSectionContentRect from running over the edge when a theme reports no margins.
  return std::max((m.Left + m.Top) / 2, 1);
}

TRect TWinXP::HeaderSectionContentRect(const TRect& r, TcxButtonPaintState state) const {
  if (Theme(totHeader) == 0) return TStandard::HeaderSectionContentRect(r, state);
  TRect result = r;
  result.Inflate(-HeaderFrameWidth(), -HeaderFrameWidth());
  return result;
}

int32_t TWinXP::PanelCellFrameWidth() const {
  const HTHEME theme = Theme(totTrackBar);
  TRect m;
  if (theme == 0 || !ContentMargins(theme, 1, 1, m)) return 1;
  return m.Left;
}

void TWinXP::PaintPanelCell(TcxCanvas* c, const TRect& r, const TcxPainterContent& content) const {
  const HTHEME theme = Theme(totTrackBar);
  if (theme == 0) return TStandard::PaintPanelCell(c, r, content);
  Background(c, theme, 1, 1, r);
  PaintThemedText(c, theme, 1, 1, r, ContentTextRectWithPadding(r), content.AlignHorz, content.AlignVert,
                  content.MultiLine, content.ShowEndEllipsis, false, content.Text, content.Font, content.TextColor,
                  content.BkColor);
}

void TWinXP::PaintPanelFrame(TcxCanvas* c, const TRect& r) const {
  const HTHEME theme = Theme(totEdit);
  if (theme == 0) return TStandard::PaintPanelFrame(c, r);
  constexpr uint32_t kEdgeEtched = 4, kAllSides = 15;
  DrawThemeEdge(theme, c->Handle(), 0, 0, r, kEdgeEtched, kAllSides, nullptr);
}

void TWinXP::PaintCloseButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  const HTHEME theme = Theme(totWindow);
  if (theme == 0) return TStandard::PaintCloseButton(c, r, state);
  Background(c, theme, 19, kPlainStates[state], r);
}

void TWinXP::PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool active) const {
  const HTHEME theme = Theme(totComboBox);
  if (theme == 0) return TStandard::PaintDropDownButton(c, r, state, active);
  Background(c, theme, 1, kPlainStates[state], r);
}

TPoint TWinXP::ActivateButtonExtent() const {
  const HTHEME theme = Theme(totButton);
  TSize size;
  if (theme == 0 || !PartSize(theme, 3, 5, TS_TRUE, size)) return {13, 13};
  return {size.cx, size.cy};
}

TPoint TWinXP::CloseButtonExtent() const {
  const HTHEME theme = Theme(totWindow);
  TSize size;
  if (theme == 0 || !PartSize(theme, 19, 1, TS_TRUE, size)) return {16, 14};
  // Two pixels are added on each side of the glyph, so a glyph of 13 x 13 asks for 17 x 17.
  // PaintCloseButton then stretches the part over the rectangle it is given.
  return {size.cx + 4, size.cy + 4};
}

void TWinXP::PaintTab(TcxCanvas* c, const TRect& r, bool showPrefix, TColor bkColor, TColor textColor, TFont* font,
                      bool vertical, TcxButtonPaintState state, std::string_view text, TcxBorders borders) const {
  const HTHEME theme = Theme(totTab);
  if (theme == 0)
    return TStandard::PaintTab(c, r, showPrefix, bkColor, textColor, font, vertical, state, text, borders);
  if (r.IsEmpty()) return;
  // A pressed state is how callers say that the tab is selected; there is no separate flag for it.
  const bool selected = state == bpsPressed;
  // A vertical tab is drawn upright into a bitmap of the turned size.
  TBitmap bmp;
  TcxCanvas bc(bmp.Canvas());
  TRect clip = r;
  if (vertical) {
    bmp.SetPixelFormat(pf32bit);
    // Width and height are swapped on purpose. A vertical tab of 20 x 60 is drawn as 60 x 20, and
    // in that upright position its top and bottom borders have become the left and right ends.
    bmp.SetSize(r.Height(), r.Width());
    clip = TRect(0, 0, r.Height(), r.Width());
  }
  TRect drawn = clip;
  // Open ends run on under the neighbours so that the tab's own edge does not show there.
  if (!borders.Contains(vertical ? bTop : bLeft)) drawn.Left -= 2;
  // The clip keeps its width while the drawn rectangle grows. A tab from 0 to 60 with no right
  // border is drawn to 62 and cut at 60, which puts its right edge out of sight.
  if (!borders.Contains(vertical ? bBottom : bRight)) drawn.Right += 2;
  // For a selected tab the bottom edge is pushed one pixel beyond the clip, so the tab seems to
  // run into the page. Any other tab loses its last row instead, which leaves the page's line
  // visible there.
  if (selected) ++drawn.Bottom;
  else --clip.Bottom;
  if (vertical) {
    Background(&bc, theme, 1, kPlainStates[state], drawn, &clip);
    bc.RotateBitmap(&bmp, 1);
    c->Draw(r.Left, r.Top, &bmp);
  } else {
    Background(c, theme, 1, kPlainStates[state], drawn, &clip);
  }
  TRect textRect = r;
  // The text is centred, so moving one side by 2 shifts it by half of that. In a tab 20 high the
  // middle goes from 10 to 11.
  if (selected) {
    if (vertical) textRect.Left += 2;
    else textRect.Top += 2;
  }
  PaintThemedText(c, theme, 1, kPlainStates[state], r, textRect, TAlignment(2), vaCenter, false, false, showPrefix,
                  text, font, textColor, bkColor);
}

// With a theme the tab background already carries its edges, so a frame drawn here would double
// them.
void TWinXP::PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders, TcxBorder side) const {
  if (Theme(totTab) == 0) TStandard::PaintTabFrame(c, r, vertical, borders, side);
}

void TWinXP::PaintTabsRoot(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders) const {
  const HTHEME theme = Theme(totTab);
  if (theme == 0) return TStandard::PaintTabsRoot(c, r, vertical, borders);
  TRect content;
  // If the pane cannot be measured nothing is drawn at all; the standard root is used when the
  // theme itself is missing.
  if (r.IsEmpty() || GetThemeBackgroundContentRect(theme, c->Handle(), 9, 0, r, content) != win::S_OK) return;
  const int32_t ml = std::max(content.Left - r.Left, 0), mt = std::max(content.Top - r.Top, 0);
  const int32_t mr = std::max(r.Right - content.Right, 0), mb = std::max(r.Bottom - content.Bottom, 0);
  // The pane is drawn larger than the root so that only its edge next to the
  // tabs falls inside.
  TRect drawn = r;
  if (vertical) {
    drawn.Bottom += mt + mb;
    drawn.Right += 10;
  } else {
    drawn.Right += ml + mr;
    drawn.Bottom += 10;
  }
  // Clipping to r hides the added area. For horizontal tabs with margins of 2 and 2, a root 200
  // wide is drawn 204 wide and 10 higher, so the right and bottom edges fall outside.
  Background(c, theme, 9, 0, drawn, &r);
}

bool TWinXP::TabPaintedByPainter(bool) const { return Theme(totTab) != 0; }

bool TWinXP::HotTrackTabs(bool) const { return Theme(totTab) != 0; }

void TWinXP::PaintIndicatorHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                                  TColor bkColor, int32_t kind) const {
  // The qualified name runs the base class's version directly and skips virtual dispatch for this
  // one call. The object is still the flat painter, so virtual methods called inside resolve to
  // the flat style.
  TcxFlatLookAndFeelPainter::Class()->TcxCustomLookAndFeelPainter::PaintIndicatorHeader(c, r, customDraw, bkColor,
                                                                                          kind);
}

int32_t TWinXP::ScrollThumbMinSize(bool horizontal) const {
  constexpr int32_t kLeast = 8;
  const HTHEME theme = Theme(totScrollBar);
  const int32_t gripper = horizontal ? 8 : 9;
  TSize least, full;
  if (theme == 0 || !PartSize(theme, gripper, 1, TS_MIN, least)) return kLeast;
  const int32_t leastLen = horizontal ? least.cy : least.cx;
  // A theme that knows the least size but not the true one is still usable: the least size is
  // taken, but never below 8.
  if (!PartSize(theme, gripper, 1, TS_TRUE, full)) return std::max(leastLen, kLeast);
  const int32_t fullLen = horizontal ? full.cy : full.cx;
  // The thumb gets the largest of the true size, the least size plus 4, and 8. With a true size of
  // 10 and a least size of 7 the result is 11.
  return std::max(std::max(fullLen, leastLen + 4), kLeast);
}

void TWinXP::PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state, TcxScrollBarPaintPart part,
                                const TRect& r) const {
  if (r.IsEmpty()) return;
  const HTHEME theme = Theme(totScrollBar);
  if (theme == 0) return TStandard::PaintScrollBarPart(c, horizontal, state, part, r);
  switch (part) {
    case sbpLineUp:
    case sbpLineDown: return PaintArrowButton(c, r, true, ScrollArrowDirection(horizontal, part), state);
    case sbpThumbnail:
      Background(c, theme, horizontal ? 2 : 3, ThumbState(state), r);
      // The gripper is a part of its own and must come after the thumb, which would cover it
      // otherwise. It takes no notice of the state.
      Background(c, theme, horizontal ? 8 : 9, 0, r);
      return;
    case sbpPageUp:
    case sbpPageDown: {
      // The track has four parts: 4 and 5 for the horizontal bar, 6 and 7 for the vertical one,
      // with the higher number of each pair on the page-down side.
      const int32_t track = part == sbpPageDown ? (horizontal ? 5 : 7) : (horizontal ? 4 : 6);
      Background(c, theme, track, ThumbState(state), r);
      return;
    }
    default: return TStandard::PaintScrollBarPart(c, horizontal, state, part, r);
  }
}

void TWinXP::PaintSizeGrip(TcxCanvas* c, const TRect& r, TColor color) const {
  const HTHEME theme = Theme(totScrollBar);
  if (theme == 0) return TStandard::PaintSizeGrip(c, r, color);
  if (r.IsEmpty()) return;
  // clNone leaves the background as it is, and clDefault fills with whatever colour the brush
  // already has. The fill comes first because the grip covers only part of the square.
  if (color != clNone) {
    if (color != clDefault) c->Brush()->SetColor(color);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r, nullptr);
  }
  Background(c, theme, 10, 1, r);
}

void TWinXP::PaintMarkedHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                               const TcxViewParams& params, TColor textColor, TFont* font, std::string_view text,
                               uint8_t neighbours, int32_t inset, uint8_t markKind) const {
  if (r.IsEmpty()) return;
  // A clear bit 4 in neighbours becomes a non-zero extraB, which allows PaintHeader to choose part
  // 3. The side marks follow afterwards, since the header would paint over them.
  PaintHeader(c, r, 0, (neighbours & 4) == 0 ? 1 : 0, MarkedHeaderContent(customDraw, params, textColor, font, text, r),
              bpsNormal, cxBordersAll, 0);
  PaintHeaderSideMarks(c, r, ControlFrameWidth(), inset, markKind);
}

void TWinXP::PaintProgressBar(TcxCanvas* c, const TRect& r, bool plain, const TcxViewParams& params,
                              const TRect& barRect) const {
  const HTHEME theme = Theme(totProgress);
  if (theme == 0) return TStandard::PaintProgressBar(c, r, plain, params, barRect);
  Background(c, theme, 1, 0, r);
  // The filled part goes over the trough, so the order matters. Its extent comes wholly from
  // barRect, which the caller has worked out.
  Background(c, theme, 3, 0, barRect);
}

void TWinXP::PaintToolButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  const HTHEME theme = Theme(totToolBar);
  if (theme == 0) return TStandard::PaintToolButton(c, r, state);
  Background(c, theme, 1, kToolButtonStates[state], r);
}

void TWinXP::PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal, const TcxViewParams& params) const {
  // Both themes are required: the combo box theme supplies the line colour, and without it
  // DefaultColor42 would answer with a standard colour inside a themed frame.
  if (Theme(totListView) == 0 || Theme(totComboBox) == 0)
    return TStandard::PaintSplitterFrame(c, r, horizontal, params);
  const TColor border = DefaultColor42();
  PaintSplitterLines(c, r, horizontal, params, {{border, border}});
}

void TWinXP::PaintCaptionBar(TcxCanvas* c, TRect& r) const {
  // Without the Header theme the base caption bar stands in.
  const HTHEME theme = Theme(totHeader);
  if (theme == 0) return TStandard::PaintCaptionBar(c, r);
  // The themed road leaves r as it came, whereas the standard painter receives it by reference.
  Background(c, theme, 2, 1, r);
}

void TWinXP::PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t captionPosition,
                                bool enabled) const {
  const HTHEME theme = Theme(totButton);
  if (theme == 0) return TStandard::PaintGroupBoxFrame(c, r, borders, captionPosition, enabled);
  // The frame runs round the whole rectangle whatever the caption position or borders, which count
  // on the standard road alone.
  Background(c, theme, 4, enabled ? 1 : 2, r);
}

TColor TWinXP::GroupBoxCaptionColor(bool enabled) const {
  return ThemeColor(Theme(totButton), 4, enabled ? 1 : 2, TMT_TEXTCOLOR, TStandard::GroupBoxCaptionColor(enabled));
}

void TWinXP::PaintGroupBoxBackground(TcxCanvas* c, TObject* control, TColor color1, TColor, TRect& r) const {
  if (r.IsEmpty()) return;
  // An explicit colour wins and fills the box. With clDefault the control's surroundings show
  // through instead, and an object that is null or no TControl leaves the canvas untouched,
  // because the cast gives null.
  if (color1 != clDefault) return FillSolid(c, r, color1);
  if (auto* ctl = dynamic_cast<TControl*>(control)) DrawTransparentControlBackground(ctl, c, r);
}

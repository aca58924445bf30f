// The look-and-feel painters: the drawing and measuring of the controls'
// common parts (buttons, frames, arrows, check boxes, headers, panels, scroll-
// bar parts, a clock ...) in one of the five styles.
//
// A painter is a class, never an object. Each painter class is one stateless
// instance reached through a TcxLookAndFeelPainterClass pointer, which stands
// for the class reference: controls hold that pointer and call through it, a
// descendant changes the look by overriding, and nothing is ever copied.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/rtl/types.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxUxTheme.h"

// Declarations without definitions are enough here, because this header uses these classes through
// pointers alone. A source file that looks inside an image list or a font must include its real
// header.
class TCustomImageList;
class TImageList;
class TFont;
// Opaque enum: the fixed uint8_t base gives it a known size, so TcxPainterContent can hold a
// TAlignment by value. The enumerators are not visible from this declaration, and the base type
// has to match the full definition.
enum TAlignment : uint8_t;  // taLeftJustify, taRightJustify, taCenter

// The values do not run in visual order: vaBottom is 1 and vaCenter is 2. Use the names, not
// arithmetic on the numbers, when going from top through centre to bottom.
enum TcxAlignmentVert : uint8_t { vaTop, vaBottom, vaCenter };
// There are four kinds but five style numbers, and the two numberings part after 2: lfOffice11 is
// 3, while cxStyleOffice11 is 4 and 3 means the native style. A cast from a style number would
// therefore turn native into Office 2003; go through StyleToKind, which gives lfStandard for 3 and
// lfOffice11 for 4.
enum TcxLookAndFeelKind : uint8_t { lfFlat, lfStandard, lfUltraFlat, lfOffice11 };
// Zero is bpsDefault, not bpsNormal, so a zero-initialised state asks for the default button. That
// matters for measuring too: the standard, flat and ultra-flat painters make the frame one pixel
// wider in that state.
enum TcxButtonPaintState : uint8_t { bpsDefault, bpsNormal, bpsHot, bpsPressed, bpsDisabled };
enum TcxArrowPaintDirection : uint8_t { adUp, adDown, adLeft, adRight };
// The names describe a vertical bar, and a horizontal one uses the same parts, with sbpLineUp as
// its left button. The numbers count: ScrollArrowDirection treats part 1, sbpLineUp, as up or left
// and gives down or right for the rest, sbpNone included.
enum TcxScrollBarPaintPart : uint8_t { sbpNone, sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown };
// Used where a check box can be grayed. The operations that take a bool named checked, such as
// PaintCheckBoxChecked, have no way to express cbsGrayed.
enum TcxCheckPaintState : uint8_t { cbsUnchecked, cbsChecked, cbsGrayed };

// Called with (canvas, rect); True when it has painted the background itself.
// Present when not empty.
using TcxCustomDrawBackgroundEvent = std::function<bool(TcxCanvas*, const TRect&)>;

using TcxArrowPoints = std::array<TPoint, 3>;

// What PaintContent and the header and panel operations put in a rectangle.
struct TcxPainterContent {
  // Test it before calling: invoking an empty std::function throws std::bad_function_call. A
  // handler that returns false has left the background to the painter, so the normal fill still
  // has to run.
  TcxCustomDrawBackgroundEvent CustomDraw;
  TColor BkColor = clDefault;
  TColor TextColor = clDefault;
  // Borrowed: the record has no destructor and does not free the font, so whoever fills it keeps
  // the font alive for the length of the painting call. It is null unless set.
  TFont* Font = nullptr;
  // An owned copy, unlike the std::string_view parameters elsewhere in this header, so the record
  // stays valid after the caller's string has changed or gone.
  std::string Text;  // empty: no text
  // Written as a cast from zero because the enumerators are not known at this point; zero is the
  // first one, left justification.
  TAlignment AlignHorz = TAlignment(0);
  TcxAlignmentVert AlignVert = vaTop;
  // This flag, the ellipsis flag and the two alignments are the four inputs of cxPainterTextFlags,
  // which turns them into DrawText flags.
  bool MultiLine = false;
  bool ShowEndEllipsis = false;
  // A text area of the content's own, separate from the rectangle r handed to the painting call.
  // Changing r does not move it, so both have to be set when a cell is shifted.
  TRect TextRect;
};

// The three scalar outputs of NavigationButtonMetrics.
struct TcxNavigationButtonMetrics {
  TRect Borders;
  // Starts true, so code that fills this record must clear it explicitly for a button that has no
  // room for a caption.
  bool HasTextArea = true;
  TSize GlyphSize;
};

// Style numbers of StyleId.
inline constexpr uint8_t cxStyleFlat = 0, cxStyleStandard = 1, cxStyleUltraFlat = 2, cxStyleNative = 3,
                         cxStyleOffice11 = 4;

// The arrow of a scroll bar's line button: part 1 points up (left when
// horizontal), any other part down (right).
TcxArrowPaintDirection ScrollArrowDirection(bool horizontal, TcxScrollBarPaintPart part);

// DrawText flags from alignments, multi-line and ellipsis.
uint16_t cxPainterTextFlags(TAlignment alignHorz, TcxAlignmentVert alignVert, bool multiLine, bool endEllipsis);

// Named ahead of its definition so that the alias below can be declared. The alias points to
// const, which is why the operations a caller needs are const member functions.
class TcxCustomLookAndFeelPainter;
// The class reference of a painter.
using TcxLookAndFeelPainterClass = const TcxCustomLookAndFeelPainter*;

// The base of the painters, with neutral answers: many frame operations are empty and the matching
// widths are 0. Measuring and drawing come in pairs, such as ControlFrameWidth with
// PaintControlFrame, and a control lays out its content from the first and draws with the second.
// A descendant that overrides one half must keep the other in step, or the content overlaps the
// frame or leaves a gap. Operations here have no state to store results in, so what they need
// arrives as arguments.
class TcxCustomLookAndFeelPainter {
public:
  // Static, not virtual: each painter class declares its own and hides this one. Calling Class()
  // through a base pointer therefore gives the base painter whatever the object is; ask StyleId to
  // learn which look a pointer stands for.
  static TcxLookAndFeelPainterClass Class();
  // Virtual so that an instance can be destroyed through a base pointer. Controls share the one
  // instance behind their pointer and must not delete it.
  virtual ~TcxCustomLookAndFeelPainter() = default;
  // With copying ruled out and one instance for a class, comparing two TcxLookAndFeelPainterClass
  // pointers tells whether two controls use the same painter.
  TcxCustomLookAndFeelPainter(const TcxCustomLookAndFeelPainter&) = delete;
  TcxCustomLookAndFeelPainter& operator=(const TcxCustomLookAndFeelPainter&) = delete;

  // Triangle of an arrow: two base corners, then the apex.
  static TcxArrowPoints ArrowTrianglePoints(TRect r, int32_t size, bool proportional, TcxArrowPaintDirection dir);

  // --- Background, content and panels
  virtual void PaintBackground(TcxCanvas* c, const TRect& r, TBitmap* bitmap, TColor color, bool transparent) const;
  virtual void PaintDropArrow(TcxCanvas* c, const TRect& r, TColor color) const;
  // state and flatFill are for descendants.
  virtual void PaintContent(TcxCanvas* c, const TRect& r, const TcxPainterContent& content,
                            TcxButtonPaintState state = bpsNormal, bool flatFill = false) const;
  virtual void PaintPanel(TcxCanvas* c, const TRect& r, TcxBorders borders) const;
  virtual void PaintNavigationButton(TcxCanvas* c, const TRect& r, const TRect& glyphRect, bool next,
                                     TcxButtonPaintState state) const;
  // The two text rectangles are virtual like the drawing calls, so a descendant that changes where
  // content text goes should override them as well as PaintContent, to keep measuring and drawing
  // in agreement.
  virtual TRect ContentTextRect(const TRect& r) const;
  virtual TRect ContentTextRectWithPadding(const TRect& r) const;
  // The base answers as the standard style, so a new descendant that forgets to override this is
  // taken for standard. StyleToKind turns the number into a kind, and there the native painter's 3
  // also ends up as lfStandard.
  virtual uint8_t StyleId() const { return cxStyleStandard; }
  // The answer differs in kind between descendants: Office 2003 gives a constant true, while the
  // native painter works it out in its own override, so do not assume one answer for a given style
  // number.
  virtual bool UsesNativeDrawing() const { return false; }

  // --- Default colours
  virtual TColor ContentColor() const { return clWindow; }
  // Odd and even rows both fall back on ContentColor, so overriding that one function recolours
  // the whole content. Override this pair to get banded rows; the argument is ignored here.
  virtual TColor ContentOddColor(uint8_t) const { return ContentColor(); }
  virtual TColor ContentEvenColor(uint8_t) const { return ContentColor(); }
  virtual TColor ContentTextColor() const { return clWindowText; }
  // Forwards to ContentColorOf, as ContentTextColorFor does to ContentTextColorOf. Override the Of
  // function to change the result for both routes; overriding the For function affects its own
  // callers alone.
  virtual TColor ContentColorFor(bool v) const { return ContentColorOf(v); }
  virtual TColor ContentColorOf(bool) const { return clDefault; }
  virtual TColor ContentTextColorFor(bool v) const { return ContentTextColorOf(v); }
  virtual TColor ContentTextColorOf(bool) const { return clDefault; }
  // The cl names in this group are system colours, resolved when used, so they follow a change of
  // the user's scheme. The hexadecimal values are fixed and stay as they are on a dark or
  // high-contrast scheme. Some entries call others instead of naming a colour, so an override can
  // change several at once; look for callers of a function before overriding it.
  virtual TColor DefaultColor1() const { return clBtnShadow; }
  virtual TColor DefaultColor2() const { return clBtnHighlight; }
  virtual TColor DefaultColor3() const { return clBtnText; }
  virtual TColor DefaultColor4() const { return clBtnFace; }
  // The argument is ignored here, but not in all descendants: the Office 2003 painter passes it on
  // to DefaultColor15. Callers should hand over the real value, not a placeholder.
  virtual TColor DefaultColor5(uint8_t) const { return clBtnText; }
  virtual TColor DefaultColor6() const { return clBtnFace; }
  virtual TColor DefaultColor7() const { return clBtnShadow; }
  virtual TColor DefaultColor8() const { return clBtnShadow; }
  virtual TColor DefaultColor9() const { return clBtnFace; }
  virtual TColor DefaultColor10() const { return clBtnFace; }
  virtual TColor DefaultColor11() const { return clBtnText; }
  virtual TColor DefaultColor12(uint8_t) const { return clBtnShadow; }
  virtual TColor DefaultColor13(uint8_t) const { return clBtnFace; }
  virtual TColor DefaultColor14(uint8_t) const { return clBtnFace; }
  virtual TColor DefaultColor15(uint8_t) const { return clBtnText; }
  // TColor keeps blue in the high byte and red in the low one, the reverse of web notation.
  // 0xFF0000 is therefore blue 255, green 0, red 0.
  virtual TColor DefaultColor16() const { return TColor(0xFF0000); }  // #0000FF
  virtual TColor DefaultColor17() const { return clBtnFace; }
  virtual TColor DefaultColor18() const { return clBtnText; }
  virtual TColor DefaultColor19() const { return TColor(0xFF0000); }
  // Follows DefaultColor7 through a virtual call, so a descendant that overrides 7 changes this
  // one too.
  virtual TColor DefaultColor20(uint8_t) const { return DefaultColor7(); }
  virtual TColor DefaultColor21() const { return clBtnFace; }
  // Leads to DefaultColor27, which is black here; the argument is dropped on the way.
  virtual TColor DefaultColor22(uint8_t) const { return DefaultColor27(); }
  // This function, DefaultColor25 and DefaultColor45 take their value from DefaultColor14. The
  // Office 2003 painter overrides just 14, with HeaderBlendColor, and these three change with it.
  virtual TColor DefaultColor23(uint8_t s) const { return DefaultColor14(s); }
  virtual TColor DefaultColor24() const { return clDefault; }
  virtual TColor DefaultColor25(uint8_t s) const { return DefaultColor14(s); }
  // Follows DefaultColor15, as DefaultColor46 does and DefaultColor30 does for an unselected item.
  virtual TColor DefaultColor26(uint8_t s) const { return DefaultColor15(s); }
  virtual TColor DefaultColor27() const { return TColor(0x000000); }
  virtual TColor DefaultColor28() const;
  virtual TColor DefaultColor29() const { return clBtnFace; }
  // Selection wins: with selected true the result is clHighlightText and s is not looked at. With
  // selected false the call goes on to DefaultColor15(s), which is clBtnText in this class.
  virtual TColor DefaultColor30(bool selected, uint8_t s) const { return selected ? clHighlightText : DefaultColor15(s); }
  // The low byte holds red, so 0x0000FF is pure red; the same digits in web notation would be
  // blue.
  virtual TColor DefaultColor31() const { return TColor(0x0000FF); }  // #FF0000
  virtual TColor DefaultColor32() const { return clGrayText; }
  virtual TColor DefaultColor33() const { return clHighlight; }
  virtual TColor DefaultColor34() const { return clHighlightText; }
  virtual TColor DefaultColor35() const { return clBtnShadow; }
  virtual TColor DefaultColor36() const { return clWindow; }
  virtual TColor DefaultColor37() const { return clWindowText; }
  virtual TColor DefaultColor38() const { return TColor(0x000080); }  // RGB(128, 0, 0)
  virtual TColor DefaultColor39() const { return TColor(0x800000); }  // #000080
  virtual TColor DefaultColor40() const { return clWindow; }
  virtual TColor DefaultColor41() const { return clWindowText; }
  // Split into bytes, 0x9D9DA1 is blue 9D, green 9D, red A1, a near-neutral gray. The ultra-flat,
  // Office 2003 and native painters replace it.
  virtual TColor DefaultColor42() const { return TColor(0x9D9DA1); }  // #A19D9D
  virtual TColor DefaultColor43() const { return clBtnFace; }
  virtual TColor DefaultColor44() const { return clBtnFace; }
  virtual TColor DefaultColor45(uint8_t s) const { return DefaultColor14(s); }
  virtual TColor DefaultColor46(uint8_t s) const { return DefaultColor15(s); }
  // Blue D5, green FF, red FF: a pale yellow. The standard painter replaces it with clWindow, and
  // the native painter, which derives from the standard one, sets this value again.
  virtual TColor DefaultColor47() const { return TColor(0xD5FFFF); }  // #FFFFD5
  // Tied to DefaultColor51, so a highlight text colour changed there carries over to this one; the
  // argument plays no part.
  virtual TColor DefaultColor48(uint8_t) const { return DefaultColor51(); }
  virtual TColor DefaultColor49() const { return clWindowText; }
  virtual TColor DefaultColor50() const { return clHighlight; }
  virtual TColor DefaultColor51() const { return clHighlightText; }
  virtual TColor DefaultColor52() const { return clBtnFace; }
  virtual TColor DefaultColor53() const { return clBtnFace; }
  virtual TColor DefaultColor54() const { return clBtnText; }
  virtual TColor DefaultColor55(uint8_t) const { return clBtnFace; }
  virtual TColor DefaultColor56() const { return TColor(0xFFFFFF); }
  virtual TColor DefaultColor57() const { return TColor(0x000000); }
  virtual TColor DefaultColor58() const { return clBtnFace; }
  virtual TColor DefaultColor59() const { return clBtnText; }
  virtual TColor DefaultColor60(uint8_t) const { return TColor(0xFFFFFF); }
  virtual TColor DefaultColor61() const { return TColor(0x000000); }
  virtual TColor DefaultColor62() const { return TColor(0x000000); }
  virtual TColor DefaultColor63() const { return TColor(0x000000); }
  virtual TColor DefaultColor64() const { return TColor(0xCFCFCF); }
  virtual TColor DefaultColor65() const { return TColor(0xFFFFFF); }
  virtual TColor DefaultColor66() const { return clBtnShadow; }
  // Blue F0, green CA, red A6, or RGB(166, 202, 240). Typing the web form A6CAF0 here by mistake
  // would swap red and blue and give a light orange.
  virtual TColor DefaultColor67() const { return TColor(0xF0CAA6); }  // #A6CAF0
  virtual TColor DefaultColor68() const { return TColor(0x800000); }  // #000080
  virtual TColor DefaultColor69() const { return clBtnShadow; }
  virtual TColor DefaultColor70() const { return clBtnShadow; }

  // --- Arrows, frames and buttons
  virtual void PaintArrow(TcxCanvas* c, const TRect& r, TColor color, TcxArrowPaintDirection dir) const;
  virtual void PaintArrowButton(TcxCanvas* c, const TRect& r, bool withFrame, TcxArrowPaintDirection dir,
                                TcxButtonPaintState state) const;
  virtual void PaintArrowButtonFace(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const;
  virtual void PaintScrollArrow(TcxCanvas* c, const TRect& r, TcxArrowPaintDirection dir,
                                TcxButtonPaintState state) const;
  // Zero goes with the empty PaintControlFrame below. The descendants raise it together with a
  // frame of their own: 2 for standard, 1 for flat and ultra-flat. A control insets its client
  // area by this amount, so the two must agree.
  virtual int32_t ControlFrameWidth() const { return 0; }
  virtual void PaintControlFrame(TcxCanvas*, const TRect&) const {}
  // The base leaves the button where it is. The two unnamed numbers are count and then index, as
  // the native override shows, whereas PaintGroupedButton takes index and then count. Both are
  // int32_t, so the compiler accepts a swapped pair without a word.
  virtual TRect GroupedButtonRect(const TRect& r, int32_t, int32_t) const { return r; }
  // Depends on the state, because a default button may carry an extra line around it. Measure with
  // the state that will be drawn: a standard button has 3 in bpsDefault and 2 otherwise.
  virtual int32_t ButtonFrameWidth(TcxButtonPaintState) const { return 0; }
  virtual TColor ButtonFaceColor(TcxButtonPaintState) const { return clBtnFace; }
  virtual TRect FocusRectOfButton(TcxCanvas* c, const TRect& r) const;
  // Takes count before index, like GroupedButtonRect and unlike PaintGroupedButton. For the last
  // of three buttons the call is (3, 2).
  virtual TRect GroupedButtonFrameWidths(int32_t count, int32_t index) const;
  virtual int32_t ButtonTextIndent() const { return 0; }
  // How far the content moves while the button is held down. The standard and flat painters use 1,
  // and the ultra-flat and native ones use 0, showing the press by other means than movement.
  virtual int32_t PressedContentShift() const { return 0; }
  virtual TColor ButtonGlyphColor(TcxButtonPaintState state, TColor defaultColor) const;
  // Lets a painter draw the glyph in another state than the button. Here it is the identity; the
  // ultra-flat painter maps every state to bpsNormal.
  virtual TcxButtonPaintState ButtonGlyphState(TcxButtonPaintState state) const { return state; }
  // Default arguments on a virtual function are taken from the static type of the call, not from
  // the override that runs. Calls through TcxLookAndFeelPainterClass use the values written here,
  // so overrides must repeat the same ones. The caption is a std::string_view: it need not end in
  // a null character, so pass its length on to any system call.
  virtual void PaintButton(TcxCanvas* c, const TRect& r, std::string_view caption, TcxButtonPaintState state,
                           TColor faceColor = clDefault, TColor textColor = clDefault, bool withFrame = true,
                           bool wordWrap = false, bool toolbarLook = false) const;
  // frameColor: the frame of an idle button in a group; clDefault for the painter's own.
  virtual void PaintGroupedButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, int32_t index,
                                  int32_t count, TColor frameColor = clDefault) const;
  // Empty to match ButtonFrameWidth, which is 0 here; the standard, flat and ultra-flat
  // descendants override the two together.
  virtual void PaintButtonFrame(TcxCanvas*, const TRect&, TcxButtonPaintState) const {}
  // The two flags are hot and pressed, in that order, as the ultra-flat override names them.
  virtual void PaintGroupedButtonFrame(TcxCanvas*, const TRect&, bool, bool) const {}
  // Draws nothing and has ExpandBoxSize 0 to go with it. A painter that supplies a box must supply
  // its size too, since layout reserves room from the size.
  virtual void PaintExpandBox(TcxCanvas*, const TRect&, TColor, bool) const {}
  // Tells the caller in which order to draw. The Office 2003 and native painters answer false, so
  // code that assumes one fixed order can paint over the box in those styles.
  virtual bool ExpandBoxPaintedFirst() const { return true; }
  virtual void PaintGroupExpandButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool expanded) const;
  // Unlike PaintExpandBox this takes both a face and a frame colour, and it has a size of its own,
  // SmallExpandBoxSize, which is 9 here and not derived from ExpandBoxSize.
  virtual void PaintSmallExpandBox(TcxCanvas* c, const TRect& r, TColor faceColor, TColor frameColor,
                                   bool expanded) const;
  virtual int32_t ExpandBoxSize() const { return 0; }
  virtual int32_t GroupExpandButtonExtent() const { return 15; }
  virtual bool HotTrackButtons() const { return false; }
  // The base accepts the whole rectangle. Callers should ask this function instead of testing the
  // rectangle themselves, because the native painter substitutes its own test.
  virtual bool HitGroupExpandButton(const TRect& r, TPoint p) const { return r.Contains(p); }
  virtual int32_t SmallExpandBoxSize() const { return 9; }
  // Stays 2 although PaintCheckFrame is empty in this class. The standard, flat, ultra-flat and
  // Office 2003 painters inherit this width, so their check frames have to fit in two pixels on a
  // side, even where their other frames are one pixel wide.
  virtual int32_t CheckFrameWidth() const { return 2; }
  virtual TColor CheckFaceColor(TcxButtonPaintState state) const;
  virtual TSize CheckBoxExtent() const;
  virtual void PaintCheckMark(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool checked,
                              TColor color) const;
  virtual void PaintCheckFrame(TcxCanvas*, const TRect&, TcxButtonPaintState) const {}
  // The two-state form, which PaintPanelCheckBox uses; a box that can be grayed goes through
  // PaintCheckBox and its TcxCheckPaintState.
  virtual void PaintCheckBoxChecked(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool checked) const;
  virtual void PaintCheckBox(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                             TcxCheckPaintState checkState) const;
  // Takes a corner instead of a rectangle, since the size comes from RadioButtonExtent. A caller
  // that wants the button centred has to subtract that extent itself.
  virtual void PaintRadioButton(TcxCanvas* c, int32_t left, int32_t top, TcxButtonPaintState state, bool checked,
                                bool flagA, TColor bkColor, bool flagB) const;
  virtual TSize RadioButtonExtent() const;
  // The colours left at clDefault are for the painter to choose. Keep EtchedLineWidth in step with
  // what is drawn, because layout reserves room from that number.
  virtual void PaintEtchedLine(TcxCanvas* c, const TRect& r, bool vertical, TColor lightColor = clDefault,
                               TColor darkColor = clDefault) const;
  virtual int32_t EtchedLineWidth() const { return 2; }

  // --- Header cells, header sections and sort arrows
  virtual void PaintHeader(TcxCanvas* c, const TRect& r, int32_t extraA, int32_t extraB,
                           const TcxPainterContent& content, TcxButtonPaintState state, TcxBorders borders,
                           uint8_t frameFlags) const;
  virtual void PaintHeaderPlain(TcxCanvas* c, const TRect& r, const TcxPainterContent& content,
                                TcxButtonPaintState state, TcxBorders borders, uint8_t frameFlags) const;
  virtual void PaintHeaderFrame(TcxCanvas*, const TRect&, TcxBorders, uint8_t) const {}
  // A separate step on top of a finished header, so a style can opt out of it; the native painter
  // does so with an empty body.
  virtual void InvertHeaderRect(TcxCanvas* c, const TRect& r) const;
  // The text rectangle comes as an argument although content has a TextRect field as well. Fill
  // both alike when calling, so that the result does not depend on which one a painter reads.
  virtual void PaintHeaderSection(TcxCanvas* c, const TRect& r, const TRect& textRect, TcxButtonPaintState state,
                                  TcxBorders borders, const TcxPainterContent& content) const;
  virtual void PaintHeaderSectionFrame(TcxCanvas*, const TRect&, TcxButtonPaintState, TcxBorders) const {}
  // The fill colour is passed apart from content.BkColor, which lets a caller choose a background
  // for this state without altering the shared content record.
  virtual void PaintHeaderSectionContent(TcxCanvas* c, const TRect& r, TColor color, const TcxPainterContent& content,
                                         TcxButtonPaintState state) const;
  virtual void PaintHeaderSectionText(TcxCanvas* c, const TRect& r, const TcxPainterContent& content,
                                      TcxButtonPaintState state) const;
  virtual void PaintInsetBand(TcxCanvas* c, const TRect& r, const TcxViewParams& params, TColor color,
                              int32_t sideWidth) const;
  // Empty, with SortArrowSize of {0, 0} to match. The flag is true for ascending, as the overrides
  // name it.
  virtual void PaintSortArrow(TcxCanvas*, const TRect&, bool) const {}
  // The base answers all four sides whatever the argument says. The ultra-flat painter works out
  // the sides from the neighbouring headers, and the Office 2003 painter goes back to all four.
  virtual TcxBorders HeaderFrameBorders(uint8_t) const { return cxBordersAll; }
  virtual int32_t HeaderFrameWidth() const { return 0; }
  virtual TRect HeaderOuterRect(const TRect& r, uint8_t neighbours, TcxBorders borders) const;
  virtual TRect HeaderInnerRect(const TRect& r, TcxBorders borders) const;
  virtual bool HeaderOptionA() const { return true; }
  // Adds the frame on both sides and 4 more pixels. A glyph 16 wide needs 16 + 2 * 1 + 4 = 22 in
  // the standard and flat styles, whose frame is 1, and 20 in this class, whose frame is 0.
  // HeaderFrameWidth is a virtual call, so a new frame width is picked up without overriding this.
  virtual int32_t HeaderGlyphAreaWidth(int32_t width) const { return width + 2 * HeaderFrameWidth() + 4; }
  // Gives 1 although the frame operation is empty in this class. The flat, ultra-flat and Office
  // 2003 painters keep that value, while the standard one makes it depend on the state.
  virtual int32_t HeaderSectionFrameWidth(TcxButtonPaintState) const { return 1; }
  virtual TRect HeaderSectionTextRect(const TRect& r, TcxButtonPaintState state) const;
  virtual TRect HeaderSectionContentRect(const TRect& r, TcxButtonPaintState state) const;
  virtual int32_t HeaderTextWidth(TcxCanvas* c, uint8_t borderBits, TFont* font, std::string_view text) const;
  virtual bool HotTrackHeaders() const { return false; }
  // X is the width and Y the height. The width is a fixed 16 and the height comes from the arrow
  // itself: {16, 7} for the standard and flat painters, {16, 8} for ultra-flat. The arrow is at
  // most 8 wide in those styles, so room is left beside it.
  virtual TPoint HeaderSortArrowRoom(TcxButtonPaintState) const { return {16, SortArrowSize().Y}; }
  virtual TPoint SortArrowSize() const { return {0, 0}; }
  // Passes on to PaintBackground, as PaintActivateBackground does. Overriding PaintBackground
  // changes all three; override this one to set it apart.
  virtual void PaintAltBackground(TcxCanvas* c, const TRect& r, TBitmap* bitmap, TColor color,
                                  bool transparent) const {
    PaintBackground(c, r, bitmap, color, transparent);
  }
  // Drops its argument and asks HeaderOptionA, so one override there answers for both.
  virtual bool HeaderOptionAFor(uint8_t) const { return HeaderOptionA(); }

  // --- Panels, panel cells and small buttons
  virtual TColor DefaultColor12For(uint8_t s) const { return DefaultColor12(s); }
  virtual TColor DefaultColor13For(uint8_t s) const { return DefaultColor13(s); }
  virtual int32_t PanelExtent() const { return 15; }
  virtual int32_t PanelFrameWidth() const { return 0; }
  virtual int32_t PanelCellFrameWidth() const { return 0; }
  virtual int32_t PanelCellOffset() const { return 0; }
  // The native painter answers false. Callers draw in the order given here, because cells painted
  // before or after the panel's own face decide which of the two remains visible.
  virtual bool PanelCellsPaintedFirst() const { return true; }
  virtual TColor PanelSeparatorColor() const { return clBtnShadow; }
  // Independent of PanelFrameWidth; a painter that draws a wider line in PaintPanelSeparator has
  // to raise this, or the next cell covers part of it.
  virtual int32_t PanelSeparatorWidth() const { return 1; }
  virtual void PaintPanelCell(TcxCanvas* c, const TRect& r, const TcxPainterContent& content) const;
  virtual void PaintPanelCellContent(TcxCanvas* c, const TRect& r, const TcxPainterContent& content) const;
  virtual void PaintPanelFrame(TcxCanvas*, const TRect&) const {}
  virtual void PaintPanelCellFrame(TcxCanvas*, const TRect&) const {}
  virtual void PaintPanelArea(TcxCanvas* c, const TRect& r, const TcxViewParams& params) const;
  virtual void PaintPanelSeparator(TcxCanvas* c, const TRect& r) const;
  // Two states are enough here, so grayed cannot be shown. Overriding PaintCheckBoxChecked changes
  // this box as well.
  virtual void PaintPanelCheckBox(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool checked) const {
    PaintCheckBoxChecked(c, r, state, checked);
  }
  virtual void PaintCloseButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const;
  virtual void PaintDropDownButton(TcxCanvas*, const TRect&, TcxButtonPaintState, bool) const {}
  virtual void PaintActivateBackground(TcxCanvas* c, const TRect& r, TBitmap* bitmap, TColor color,
                                       bool transparent) const {
    PaintBackground(c, r, bitmap, color, transparent);
  }
  virtual TPoint ActivateButtonExtent() const { return {13, 13}; }
  virtual TPoint CloseButtonExtent() const { return {16, 14}; }
  // Unlike the close and activate buttons, this one has no height of its own: Y is 0 and only the
  // width of 15 is given, so the caller must take the height from its surroundings.
  virtual TPoint DropDownButtonExtent() const { return {15, 0}; }
  virtual void PaintWindowFace(TcxCanvas* c, const TRect& r) const;
  virtual bool PopupFrameRaised() const { return true; }
  // Draws nothing unless overridden, and of the painters here the native one alone does so. Ask
  // TabPaintedByPainter first: when it answers false the control has to draw the tab itself.
  virtual void PaintTab(TcxCanvas*, const TRect&, bool /*showPrefix*/, TColor /*bkColor*/, TColor /*textColor*/,
                        TFont*, bool /*vertical*/, TcxButtonPaintState, std::string_view, TcxBorders) const {}
  // The borders argument is a set of sides, while the last argument is one single side; the
  // overrides name it side.
  virtual void PaintTabFrame(TcxCanvas*, const TRect&, bool, TcxBorders, TcxBorder) const {}
  virtual void PaintTabsRoot(TcxCanvas*, const TRect&, bool, TcxBorders) const {}
  // Goes with PaintTab: an override that returns true promises that PaintTab really draws, since
  // the control then leaves the tab to the painter.
  virtual bool TabPaintedByPainter(bool) const { return false; }
  virtual bool HotTrackTabs(bool) const { return false; }
  virtual int32_t TabFrameWidth(bool) const { return 0; }

  // --- Indicators, scroll bars, navigation and progress
  virtual void PaintListGlyph(TcxCanvas* c, const TRect& r, TColor color) const;
  // kind 1-6 (0: no image).
  virtual void PaintIndicatorImage(TcxCanvas* c, const TRect& r, int32_t kind) const;
  // The handler gets the first chance at the background, and its result decides whether the
  // painter still fills it with bkColor. The image is chosen by kind, in the same range as for
  // PaintIndicatorImage.
  virtual void PaintIndicatorHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                                    TColor bkColor, int32_t kind) const;
  virtual void PaintIndicatorPlain(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                                   TColor bkColor, int32_t kind) const;
  virtual bool ScrollBarOptionA() const { return true; }
  // A lower limit for the thumb, so that it can still be grabbed when the content is very long.
  // The argument, the direction of the bar, matters to the native painter's override.
  virtual int32_t ScrollThumbMinSize(bool) const { return 8; }
  // Paints the whole bar as one normal page-up area, on which the buttons and the thumb are drawn
  // afterwards. With PaintScrollBarPart empty in this class nothing appears until a descendant
  // overrides that function; it then need not override this one.
  virtual void PaintScrollBarBackground(TcxCanvas* c, const TRect& r, bool horizontal) const {
    PaintScrollBarPart(c, horizontal, bpsNormal, sbpPageUp, r);
  }
  // Parameter order is direction, state, part and, last, the rectangle. State and part are
  // different enum types, so swapping them does not compile.
  virtual void PaintScrollBarPart(TcxCanvas*, bool, TcxButtonPaintState, TcxScrollBarPaintPart,
                                  const TRect&) const {}
  virtual TSize ScrollBarExtent() const;
  virtual void PaintSizeGrip(TcxCanvas* c, const TRect& r, TColor color) const;
  // buttonRect changes; textHeight1/2 are the caption heights measured by the caller.
  virtual void NavigationButtonLayout(bool next, bool rotated, TRect& buttonRect, TRect& glyphRect, TRect& textRect,
                                      int32_t textHeight1, int32_t textHeight2) const;
  // Takes its text and colours one by one instead of in a TcxPainterContent, and textColor
  // separately from params. The flat and ultra-flat painters use this version; the standard,
  // Office 2003 and native ones have their own.
  virtual void PaintMarkedHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                                 const TcxViewParams& params, TColor textColor, TFont* font, std::string_view text,
                                 uint8_t neighbours, int32_t inset, uint8_t markKind) const;
  // Normally the same as PaintControlFrame, but the Office 2003 painter overrides both separately.
  // Keep calling the one that the control used before, since the results can differ there.
  virtual void PaintControlFrameAlias(TcxCanvas* c, const TRect& r) const { PaintControlFrame(c, r); }
  // Here r is the whole control and barRect the filled portion. Take the room for the bar from
  // ProgressBarMargins, which differs between painters.
  virtual void PaintProgressBar(TcxCanvas* c, const TRect& r, bool plain, const TcxViewParams& params,
                                const TRect& barRect) const;
  virtual void PaintNavigationButtonRotated(TcxCanvas* c, const TRect& r, const TRect& glyphRect,
                                            const TRect& textRect, std::string_view caption,
                                            TcxButtonPaintState state, bool next) const;
  virtual void PaintNavigationGlyph(TcxCanvas* c, const TRect& r, TColor color, bool next) const;
  // A button without caption, in the painter's own colours: the {} is an empty string_view and the
  // remaining arguments keep their defaults, so a frame is requested and toolbarLook is false.
  virtual void PaintToolButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
    PaintButton(c, r, {}, state);
  }
  virtual void PaintSplitterFrame(TcxCanvas*, const TRect&, bool, const TcxViewParams&) const {}
  // A TRect used as four margins, not as a position. A control of 100 by 20 keeps 96 by 16 for the
  // bar here, and 94 by 14 with the native painter's margins of 3.
  virtual TRect ProgressBarMargins() const { return {2, 2, 2, 2}; }
  // The direction is ignored, so both buttons get the glyph colour of an ordinary button in the
  // same state. Overriding ButtonGlyphColor is enough to recolour them.
  virtual TColor NavigationGlyphColor(TcxButtonPaintState state, TColor defaultColor, bool) const {
    return ButtonGlyphColor(state, defaultColor);
  }
  virtual TcxNavigationButtonMetrics NavigationButtonMetrics(bool next) const;
  virtual int32_t InfoFrameWidth() const { return 1; }
  virtual void PaintClock(TcxCanvas* c, const TRect& r, TDateTime time, TColor bkColor) const;

  // --- Editors, text, group boxes and the rest
  virtual void PaintEditButton(TcxCanvas*, const TRect&, TcxButtonPaintState, uint8_t) const {}
  virtual int32_t EditButtonTextIndent() const { return 0; }
  // Zero in both directions tells the layout to reserve nothing, in line with the empty
  // PaintEditButton.
  virtual TSize EditButtonExtent() const { return {0, 0}; }
  virtual TColor EditButtonCaptionColor() const { return clDefault; }
  virtual TColor ContainerFrameColor(bool) const { return clDefault; }
  // The rectangle is passed by non-const reference, so an override may change it. Callers need a
  // variable of their own, must not hand over a rectangle they still want unchanged, and should
  // lay out what follows from the value after the call.
  virtual void PaintCaptionBar(TcxCanvas* c, TRect& r) const;
  // The list is borrowed for the call. The image is addressed by index, so the caller is
  // responsible for passing one that exists in the list.
  virtual void PaintImage(TcxCanvas* c, TCustomImageList* images, int32_t index, const TRect& r,
                          bool enabled) const;
  virtual TSize ImageAreaExtent() const { return {0, 0}; }
  virtual void PaintExtraA(TcxCanvas*, const TRect&) const {}
  virtual void PaintExtraB(TcxCanvas*, const TRect&) const {}
  virtual void PaintMarkedText(TcxCanvas* c, const TRect& r, const TRect& clipRect, std::string_view text,
                               bool vertical, TColor color, bool plain) const;
  virtual TRect MarkedTextMargins() const { return {}; }
  // Asks for the unmarked case, which gives clWindowText. The marked case gives clDefault here,
  // meaning no colour of its own, so check for that value before drawing with it.
  virtual TColor MarkedTextColor() const { return MarkedTextColorFor(false); }
  virtual TColor MarkedTextColorFor(bool marked) const { return marked ? clDefault : clWindowText; }
  // A hook for shrinking or moving the area in place; the base leaves it unchanged.
  // PaintGroupBoxBackground calls it, so an override takes effect there too.
  virtual void AdjustAreaRect(TRect&) const {}
  virtual void PaintGroupBoxArea(TcxCanvas*, const TRect&) const {}
  virtual void PaintGroupBoxCaption(TcxCanvas*, const TRect&) const {}
  virtual void PaintGroupBoxFrame(TcxCanvas*, const TRect&, TcxBorders, uint8_t, bool) const {}
  // No margins to go with the empty frame operation. A painter that draws a frame and wants the
  // caption clear of it has to consider this function as well.
  virtual TRect GroupBoxFrameMargins(std::string_view, uint8_t) const { return {}; }
  virtual TColor GroupBoxCaptionColor(bool enabled) const { return enabled ? clWindowText : clBtnShadow; }
  virtual int32_t GroupBoxCaptionGap(uint8_t) const { return 0; }
  // Paints nothing in this class; its one effect is to run r through AdjustAreaRect. Callers must
  // use r as it stands after the call. The control, the two colours and the canvas are for the
  // overrides in the Office 2003 and native painters.
  virtual void PaintGroupBoxBackground(TcxCanvas*, TObject*, TColor, TColor, TRect& r) const { AdjustAreaRect(r); }
  virtual void PaintExtraC() const {}
  // Leads to PaintGroupBoxArea, so overriding that covers both names.
  virtual void PaintGroupBoxAreaAlias(TcxCanvas* c, const TRect& r) const { PaintGroupBoxArea(c, r); }
  virtual void PaintSheetFace(TcxCanvas* c, const TRect& r) const;
  virtual TRect SheetMargins() const { return {}; }
  virtual TColor SheetColor() const { return clDefault; }
  virtual void PaintExtraD() const {}
  virtual void PaintExtraE() const {}
  virtual TSize ExtraExtentA() const { return {0, 0}; }
  virtual TColor ExtraColorA() const { return clDefault; }
  virtual int32_t ExtraValueA() const { return 0; }
  virtual void PaintExtraF() const {}
  virtual TSize ExtraExtentB() const { return {0, 0}; }
  virtual TColor StatusFaceColor() const { return clBtnFace; }
  virtual void PaintStatusFace(TcxCanvas* c, const TRect& r) const;
  // Left and top are 2 but right and bottom are 4, so the content is not centred: a panel of 100
  // by 20 leaves 94 by 14, placed at (2, 2).
  virtual TRect StatusMargins() const { return {2, 2, 4, 4}; }
  virtual void PaintStatusSeparator(TcxCanvas* c, const TRect& r) const;
  // kind 0 or 1.
  virtual void PaintShadowedFrame(TcxCanvas* c, const TRect& frameRect, bool fillContent, uint8_t kind,
                                  const TRect& contentRect) const;
  // The same strength for both kinds: 128 is about half on a scale of 0 to 255. Override it with a
  // case on the argument if the two shadows should differ.
  virtual int32_t ShadowAlpha(uint8_t) const { return 128; }

protected:
  // Protected, so outside code cannot make a second instance. Class() is a member and can reach
  // it, but std::make_unique calls the constructor from outside and would not compile.
  TcxCustomLookAndFeelPainter() = default;
};

// The classic three-dimensional look: two-level edges from the system colours
// and the platform's frame controls for scroll-bar arrows.
class TcxStandardLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  // Hides the base function of the same name; write TcxStandardLookAndFeelPainter::Class() to get
  // this painter.
  static TcxLookAndFeelPainterClass Class();

  uint8_t StyleId() const override { return cxStyleStandard; }
  TColor DefaultColor47() const override { return clWindow; }
  // Two pixels, one for each level of the edge; a single-line frame would leave a gap inside it.
  int32_t ControlFrameWidth() const override { return 2; }
  void PaintControlFrame(TcxCanvas* c, const TRect& r) const override;
  // The extra pixel for bpsDefault comes off the content. A button of 75 by 25 keeps 69 by 19 as
  // the default button and 71 by 21 in the other states.
  int32_t ButtonFrameWidth(TcxButtonPaintState state) const override { return state == bpsDefault ? 3 : 2; }
  int32_t ButtonTextIndent() const override { return 1; }
  int32_t PressedContentShift() const override { return 1; }
  void PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const override;
  void PaintGroupExpandButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool expanded) const override;
  int32_t ExpandBoxSize() const override { return 12; }
  bool HotTrackButtons() const override { return false; }
  void PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t flags) const override;
  void PaintHeaderSectionFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                               TcxBorders borders) const override;
  void PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const override;
  int32_t HeaderFrameWidth() const override { return 1; }
  // A pressed section has the thinner frame: 1 pixel, against 2 in the other states. The content
  // area therefore grows by a pixel on a side when pressed, so compute it with the current state
  // and do not keep the result.
  int32_t HeaderSectionFrameWidth(TcxButtonPaintState state) const override { return state == bpsPressed ? 1 : 2; }
  // Wider than tall, while the ultra-flat and native arrows are 7 by 8. HeaderSortArrowRoom takes
  // its height from here.
  TPoint SortArrowSize() const override { return {8, 7}; }
  int32_t PanelFrameWidth() const override { return 1; }
  int32_t PanelCellFrameWidth() const override { return 1; }
  int32_t PanelCellOffset() const override { return 1; }
  void PaintPanelFrame(TcxCanvas* c, const TRect& r) const override;
  void PaintPanelCellFrame(TcxCanvas* c, const TRect& r) const override;
  void PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool active) const override;
  void PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders, TcxBorder side) const override;
  void PaintTabsRoot(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders) const override;
  // One pixel in both directions, although the control frame of this style is 2; do not use one
  // width for the other.
  int32_t TabFrameWidth(bool) const override { return 1; }
  void PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state, TcxScrollBarPaintPart part,
                          const TRect& r) const override;
  // The standard look has its own version here, and the native painter, its descendant, overrides
  // it again.
  void PaintMarkedHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                         const TcxViewParams& params, TColor textColor, TFont* font, std::string_view text,
                         uint8_t neighbours, int32_t inset, uint8_t markKind) const override;
  void PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal, const TcxViewParams& params) const override;
  void PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t captionPosition,
                          bool enabled) const override;

protected:
  TcxStandardLookAndFeelPainter() = default;
};

// The standard parts with one-level edges.
class TcxFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  static TcxLookAndFeelPainterClass Class();

  uint8_t StyleId() const override { return cxStyleFlat; }
  int32_t ControlFrameWidth() const override { return 1; }
  void PaintControlFrame(TcxCanvas* c, const TRect& r) const override;
  // One pixel less than the standard painter in both cases, which keeps the step of one between
  // the default button and the rest.
  int32_t ButtonFrameWidth(TcxButtonPaintState state) const override { return state == bpsDefault ? 2 : 1; }
  int32_t ButtonTextIndent() const override { return 1; }
  int32_t PressedContentShift() const override { return 1; }
  void PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const override;
  // An odd size gives the plus or minus sign a true middle pixel: with 11 the centre is at offset
  // 5, with 5 pixels on either side.
  int32_t ExpandBoxSize() const override { return 11; }
  bool HotTrackButtons() const override { return false; }
  void PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t flags) const override;
  void PaintHeaderSectionFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                               TcxBorders borders) const override;
  void PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const override;
  // HeaderSectionFrameWidth is not overridden in this class, so a section has the inherited 1 in
  // every state, pressed or not.
  int32_t HeaderFrameWidth() const override { return 1; }
  TPoint SortArrowSize() const override { return {8, 7}; }
  int32_t PanelFrameWidth() const override { return 1; }
  int32_t PanelCellFrameWidth() const override { return 1; }
  int32_t PanelCellOffset() const override { return 1; }
  void PaintPanelFrame(TcxCanvas* c, const TRect& r) const override;
  void PaintPanelCellFrame(TcxCanvas* c, const TRect& r) const override;
  void PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool active) const override;
  void PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders, TcxBorder side) const override;
  void PaintTabsRoot(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders) const override;
  int32_t TabFrameWidth(bool) const override { return 1; }
  void PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state, TcxScrollBarPaintPart part,
                          const TRect& r) const override;
  void PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal, const TcxViewParams& params) const override;
  // May change r, as in the base: the parameter has to stay a non-const reference or this would no
  // longer override it.
  void PaintCaptionBar(TcxCanvas* c, TRect& r) const override;
  void PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t captionPosition,
                          bool enabled) const override;

protected:
  TcxFlatLookAndFeelPainter() = default;
};

// Single-pixel frames with hot-tracking: the default kind of every look-and-feel.
class TcxUltraFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
public:
  static TcxLookAndFeelPainterClass Class();

  // The frame of the drop-down (filter) button: clBtnShadow when normal, else clHighlight.
  virtual TColor FilterFrameColor(TcxButtonPaintState state) const;
  // This colour, TabSelectedColor, FilterFrameColor and HotFrameColor are virtual so that a
  // descendant can recolour the drawing without rewriting it. The Office 2003 painter does this
  // for three of them and keeps TabSelectedColor.
  virtual TColor TabFrameColor() const { return clBtnShadow; }
  virtual TColor TabSelectedColor() const { return clBtnText; }
  // Canvas and rectangle are ignored here but belong to the signature for descendants; the Office
  // 2003 painter declares its own version.
  virtual TColor HotFrameColor(TcxCanvas*, const TRect&) const { return clHighlight; }

  void PaintPanel(TcxCanvas* c, const TRect& r, TcxBorders borders) const override;
  void PaintNavigationButton(TcxCanvas* c, const TRect& r, const TRect& glyphRect, bool next,
                             TcxButtonPaintState state) const override;
  uint8_t StyleId() const override { return cxStyleUltraFlat; }
  TColor DefaultColor42() const override { return clBtnShadow; }
  int32_t ControlFrameWidth() const override { return 1; }
  void PaintControlFrame(TcxCanvas* c, const TRect& r) const override;
  // The default button's frame is 2, the others' 1. Hot and pressed have the same width as normal,
  // so the content does not jump while the mouse moves across the button.
  int32_t ButtonFrameWidth(TcxButtonPaintState state) const override { return state == bpsDefault ? 2 : 1; }
  TColor ButtonFaceColor(TcxButtonPaintState state) const override;
  TRect FocusRectOfButton(TcxCanvas* c, const TRect& r) const override;
  TRect GroupedButtonFrameWidths(int32_t count, int32_t index) const override;
  int32_t ButtonTextIndent() const override { return 2; }
  int32_t PressedContentShift() const override { return 0; }
  TColor ButtonGlyphColor(TcxButtonPaintState state, TColor defaultColor) const override;
  // Every state becomes bpsNormal, so the glyph keeps its shape while hot, pressed or disabled;
  // differences in colour come from ButtonGlyphColor, which receives the real state.
  TcxButtonPaintState ButtonGlyphState(TcxButtonPaintState) const override { return bpsNormal; }
  // The default value repeats the one in the base. It is chosen from the static type, so a
  // different value here would make calls through this class and through the base draw
  // differently.
  void PaintGroupedButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, int32_t index, int32_t count,
                          TColor frameColor = clDefault) const override;
  void PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintGroupedButtonFrame(TcxCanvas* c, const TRect& r, bool hot, bool pressed) const override;
  void PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const override;
  int32_t ExpandBoxSize() const override { return 11; }
  bool HotTrackButtons() const override { return true; }
  void PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintHeaderPlain(TcxCanvas* c, const TRect& r, const TcxPainterContent& content, TcxButtonPaintState state,
                        TcxBorders borders, uint8_t frameFlags) const override;
  void PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t flags) const override;
  void PaintHeaderSectionFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                               TcxBorders borders) const override;
  void PaintHeaderSectionContent(TcxCanvas* c, const TRect& r, TColor color, const TcxPainterContent& content,
                                 TcxButtonPaintState state) const override;
  void PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const override;
  // Unlike the base, the result depends on the neighbours, so that headers side by side can share
  // a line. Recompute it when headers are added, removed or moved.
  TcxBorders HeaderFrameBorders(uint8_t neighbours) const override;
  int32_t HeaderFrameWidth() const override { return 1; }
  TPoint SortArrowSize() const override { return {7, 8}; }
  int32_t PanelExtent() const override { return 12; }
  int32_t PanelFrameWidth() const override { return 1; }
  int32_t PanelCellFrameWidth() const override { return 1; }
  // One more than the standard, flat and native painters use. Layout code should ask for it and
  // not assume 1.
  int32_t PanelCellOffset() const override { return 2; }
  void PaintPanelFrame(TcxCanvas* c, const TRect& r) const override;
  void PaintPanelCellFrame(TcxCanvas* c, const TRect& r) const override;
  void PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool active) const override;
  // One pixel taller than the base's 14, with the same width.
  TPoint CloseButtonExtent() const override { return {16, 15}; }
  void PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders, TcxBorder side) const override;
  void PaintTabsRoot(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders) const override;
  int32_t TabFrameWidth(bool) const override { return 1; }
  void PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state, TcxScrollBarPaintPart part,
                          const TRect& r) const override;
  void PaintToolButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal, const TcxViewParams& params) const override;
  void PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t captionPosition,
                          bool enabled) const override;
  void PaintStatusSeparator(TcxCanvas* c, const TRect& r) const override;

protected:
  TcxUltraFlatLookAndFeelPainter() = default;
};

// The ultra-flat parts in the Office 2003 colours, with gradient headers and
// bitmap expand buttons. The colours are read when drawing, so they follow a
// system colour change.
class TcxOffice11LookAndFeelPainter : public TcxUltraFlatLookAndFeelPainter {
public:
  static TcxLookAndFeelPainterClass Class();

  // These four colours are virtual functions and not stored values, so other colours in this class
  // that call them stay current. Override them to recolour headers, tab frames and panel
  // separators together.
  virtual TColor HeaderBottomColor() const;
  virtual TColor HeaderDarkLineColor() const;
  virtual TColor HeaderLightLineColor() const;
  virtual TColor HeaderBlendColor() const;

  TColor FilterFrameColor(TcxButtonPaintState state) const override;
  TColor TabFrameColor() const override { return HeaderDarkLineColor(); }
  TColor HotFrameColor(TcxCanvas*, const TRect&) const override;

  void PaintContent(TcxCanvas* c, const TRect& r, const TcxPainterContent& content,
                    TcxButtonPaintState state = bpsNormal, bool flatFill = false) const override;
  void PaintNavigationButton(TcxCanvas* c, const TRect& r, const TRect& glyphRect, bool next,
                             TcxButtonPaintState state) const override;
  uint8_t StyleId() const override { return cxStyleOffice11; }
  bool UsesNativeDrawing() const override { return true; }
  TColor DefaultColor1() const override;
  TColor DefaultColor2() const override;
  TColor DefaultColor4() const override;
  // DefaultColor15 is not overridden in this class, so the result is still clBtnText; the link
  // matters when a descendant changes 15.
  TColor DefaultColor5(uint8_t s) const override { return DefaultColor15(s); }
  TColor DefaultColor8() const override;
  TColor DefaultColor9() const override;
  TColor DefaultColor10() const override;
  // The argument is dropped: every value gives DefaultColor8. Callers of DefaultColor12For get the
  // same colour, since that function comes back here.
  TColor DefaultColor12(uint8_t) const override { return DefaultColor8(); }
  // This one override also changes DefaultColor23, 25 and 45, which ask for DefaultColor14 in the
  // base.
  TColor DefaultColor14(uint8_t) const override { return HeaderBlendColor(); }
  TColor DefaultColor29() const override;
  TColor DefaultColor33() const override;
  // The dark window text goes with this class's own DefaultColor33; the base pairs clHighlightText
  // with clHighlight. Change the two together to keep text readable.
  TColor DefaultColor34() const override { return clWindowText; }
  TColor DefaultColor42() const override;
  TColor DefaultColor43() const override;
  TColor DefaultColor53() const override;
  TColor DefaultColor55(uint8_t) const override { return DefaultColor53(); }
  TColor DefaultColor58() const override;
  // Taken from DefaultColor43, where the base has a fixed white, and independent of the argument.
  TColor DefaultColor60(uint8_t) const override { return DefaultColor43(); }
  void PaintControlFrame(TcxCanvas* c, const TRect& r) const override;
  TColor ButtonFaceColor(TcxButtonPaintState state) const override;
  TColor ButtonGlyphColor(TcxButtonPaintState state, TColor defaultColor) const override;
  void PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const override;
  // Opposite to the inherited answer, so a control has to draw its other parts ahead of the box in
  // this style.
  bool ExpandBoxPaintedFirst() const override { return false; }
  void PaintSmallExpandBox(TcxCanvas* c, const TRect& r, TColor faceColor, TColor frameColor,
                           bool expanded) const override;
  int32_t ExpandBoxSize() const override { return 11; }
  // Follows ExpandBoxSize and so gives 11 instead of the base's 9: both boxes have one size here,
  // and changing the first keeps them equal.
  int32_t SmallExpandBoxSize() const override { return ExpandBoxSize(); }
  TColor CheckFaceColor(TcxButtonPaintState state) const override;
  void PaintHeader(TcxCanvas* c, const TRect& r, int32_t extraA, int32_t extraB, const TcxPainterContent& content,
                   TcxButtonPaintState state, TcxBorders borders, uint8_t frameFlags) const override;
  void PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t flags) const override;
  void PaintHeaderSection(TcxCanvas* c, const TRect& r, const TRect& textRect, TcxButtonPaintState state,
                          TcxBorders borders, const TcxPainterContent& content) const override;
  void PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const override;
  // Goes back to four sides, cancelling the neighbour-dependent choice inherited from the
  // ultra-flat painter.
  TcxBorders HeaderFrameBorders(uint8_t) const override { return cxBordersAll; }
  int32_t HeaderFrameWidth() const override { return 1; }
  // Controls must repaint a header when the mouse enters or leaves it in this style; the
  // ultra-flat parent does not ask for that.
  bool HotTrackHeaders() const override { return true; }
  TColor PanelSeparatorColor() const override { return HeaderDarkLineColor(); }
  void PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state, TcxScrollBarPaintPart part,
                          const TRect& r) const override;
  void PaintSizeGrip(TcxCanvas* c, const TRect& r, TColor color) const override;
  void PaintMarkedHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                         const TcxViewParams& params, TColor textColor, TFont* font, std::string_view text,
                         uint8_t neighbours, int32_t inset, uint8_t markKind) const override;
  // Separate from PaintControlFrame, which this class also overrides. Elsewhere the two give the
  // same frame, so check both when changing frames here.
  void PaintControlFrameAlias(TcxCanvas* c, const TRect& r) const override;
  void PaintToolButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintCaptionBar(TcxCanvas* c, TRect& r) const override;
  void PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t captionPosition,
                          bool enabled) const override;
  TColor GroupBoxCaptionColor(bool enabled) const override;
  // Replaces the base version, which does nothing but call AdjustAreaRect. An override that still
  // wants that adjustment has to call it itself.
  void PaintGroupBoxBackground(TcxCanvas* c, TObject* control, TColor color1, TColor color2,
                               TRect& r) const override;
  void PaintStatusFace(TcxCanvas* c, const TRect& r) const override;

protected:
  TcxOffice11LookAndFeelPainter() = default;
};

// Draws through the platform's visual style: almost every part first opens
// the theme of its themed object class and, without it, takes the standard
// painter's road. Only chosen while visual styles are available, which on
// this platform needs a bound theme provider.
class TcxWinXPLookAndFeelPainter : public TcxStandardLookAndFeelPainter {
public:
  static TcxLookAndFeelPainterClass Class();

  // DrawThemeText of part and state into textRect; clipRect and bkColor are
  // not used. Nothing when text is empty.
  virtual void PaintThemedText(TcxCanvas* c, HTHEME theme, int32_t part, int32_t state, const TRect& clipRect,
                               const TRect& textRect, TAlignment alignHorz, TcxAlignmentVert alignVert,
                               bool multiLine, bool endEllipsis, bool showPrefix, std::string_view text, TFont* font,
                               TColor textColor, TColor bkColor) const;

  void PaintNavigationButton(TcxCanvas* c, const TRect& r, const TRect& glyphRect, bool next,
                             TcxButtonPaintState state) const override;
  uint8_t StyleId() const override { return cxStyleNative; }
  // Not a constant as in the Office 2003 painter: the answer is worked out on the call, so it
  // should be asked when needed and not remembered.
  bool UsesNativeDrawing() const override;
  TColor DefaultColor42() const override;
  // Sets the base's pale yellow again, because the standard parent has replaced it with clWindow.
  TColor DefaultColor47() const override { return TColor(0xD5FFFF); }  // #FFFFD5
  void PaintArrowButton(TcxCanvas* c, const TRect& r, bool withFrame, TcxArrowPaintDirection dir,
                        TcxButtonPaintState state) const override;
  void PaintArrowButtonFace(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  // Computed, unlike the constant 2 of the parent, so a layout made from the old width has to be
  // redone after a theme change.
  int32_t ControlFrameWidth() const override;
  void PaintControlFrame(TcxCanvas* c, const TRect& r) const override;
  // Order is count, then index. This is the one painter here that may move or resize a grouped
  // button, so use the returned rectangle for drawing and for hit tests.
  TRect GroupedButtonRect(const TRect& r, int32_t count, int32_t index) const override;
  int32_t ButtonFrameWidth(TcxButtonPaintState state) const override;
  TColor ButtonFaceColor(TcxButtonPaintState state) const override;
  TRect FocusRectOfButton(TcxCanvas* c, const TRect& r) const override;
  TRect GroupedButtonFrameWidths(int32_t count, int32_t index) const override;
  // Set to 2, and the pressed shift below to 0, because the parent's 1 and 1 are meant for a
  // button whose content moves when pressed.
  int32_t ButtonTextIndent() const override { return 2; }
  int32_t PressedContentShift() const override { return 0; }
  TColor ButtonGlyphColor(TcxButtonPaintState state, TColor defaultColor) const override;
  // The default arguments are the same as in the base and must remain so, since the static type of
  // the call decides which set is used.
  void PaintButton(TcxCanvas* c, const TRect& r, std::string_view caption, TcxButtonPaintState state,
                   TColor faceColor = clDefault, TColor textColor = clDefault, bool withFrame = true,
                   bool wordWrap = false, bool toolbarLook = false) const override;
  void PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const override;
  bool ExpandBoxPaintedFirst() const override { return false; }
  void PaintGroupExpandButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool expanded) const override;
  void PaintSmallExpandBox(TcxCanvas* c, const TRect& r, TColor faceColor, TColor frameColor,
                           bool expanded) const override;
  int32_t ExpandBoxSize() const override;
  int32_t GroupExpandButtonExtent() const override;
  bool HotTrackButtons() const override { return true; }
  // A click test of its own replaces the plain rectangle test, so r should be the same rectangle
  // that was given to PaintGroupExpandButton.
  bool HitGroupExpandButton(const TRect& r, TPoint p) const override;
  int32_t SmallExpandBoxSize() const override;
  int32_t CheckFrameWidth() const override;
  TSize CheckBoxExtent() const override;
  void PaintCheckMark(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool checked,
                      TColor color) const override;
  void PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintRadioButton(TcxCanvas* c, int32_t left, int32_t top, TcxButtonPaintState state, bool checked, bool flagA,
                        TColor bkColor, bool flagB) const override;
  TSize RadioButtonExtent() const override;
  void PaintHeader(TcxCanvas* c, const TRect& r, int32_t extraA, int32_t extraB, const TcxPainterContent& content,
                   TcxButtonPaintState state, TcxBorders borders, uint8_t frameFlags) const override;
  // Deliberately does nothing, so callers can ask for the inversion in every style without
  // checking for this one first.
  void InvertHeaderRect(TcxCanvas*, const TRect&) const override {}
  void PaintHeaderSection(TcxCanvas* c, const TRect& r, const TRect& textRect, TcxButtonPaintState state,
                          TcxBorders borders, const TcxPainterContent& content) const override;
  void PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const override;
  int32_t HeaderFrameWidth() const override;
  // The same in every state, in place of the parent's 1 when pressed and 2 otherwise, so the
  // content area does not change size on a press.
  int32_t HeaderSectionFrameWidth(TcxButtonPaintState) const override { return HeaderFrameWidth(); }
  TRect HeaderSectionContentRect(const TRect& r, TcxButtonPaintState state) const override;
  bool HotTrackHeaders() const override { return true; }
  TPoint SortArrowSize() const override { return {7, 8}; }
  int32_t PanelFrameWidth() const override { return 1; }
  int32_t PanelCellFrameWidth() const override;
  int32_t PanelCellOffset() const override { return 1; }
  // The reverse of the base; see that the control's drawing order follows it, or the panel face
  // covers the cells.
  bool PanelCellsPaintedFirst() const override { return false; }
  void PaintPanelCell(TcxCanvas* c, const TRect& r, const TcxPainterContent& content) const override;
  void PaintPanelFrame(TcxCanvas* c, const TRect& r) const override;
  void PaintCloseButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state, bool active) const override;
  TPoint ActivateButtonExtent() const override;
  TPoint CloseButtonExtent() const override;
  void PaintTab(TcxCanvas* c, const TRect& r, bool showPrefix, TColor bkColor, TColor textColor, TFont* font,
                bool vertical, TcxButtonPaintState state, std::string_view text, TcxBorders borders) const override;
  void PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders, TcxBorder side) const override;
  void PaintTabsRoot(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders) const override;
  // Decided on the call and not fixed. When the answer is false the control draws the tabs itself,
  // so it must be prepared for both cases in this style.
  bool TabPaintedByPainter(bool) const override;
  bool HotTrackTabs(bool) const override;
  int32_t TabFrameWidth(bool) const override { return 1; }
  void PaintIndicatorHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                            TColor bkColor, int32_t kind) const override;
  int32_t ScrollThumbMinSize(bool horizontal) const override;
  void PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state, TcxScrollBarPaintPart part,
                          const TRect& r) const override;
  void PaintSizeGrip(TcxCanvas* c, const TRect& r, TColor color) const override;
  void PaintMarkedHeader(TcxCanvas* c, const TRect& r, const TcxCustomDrawBackgroundEvent& customDraw,
                         const TcxViewParams& params, TColor textColor, TFont* font, std::string_view text,
                         uint8_t neighbours, int32_t inset, uint8_t markKind) const override;
  void PaintProgressBar(TcxCanvas* c, const TRect& r, bool plain, const TcxViewParams& params,
                        const TRect& barRect) const override;
  void PaintToolButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const override;
  void PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal, const TcxViewParams& params) const override;
  // One pixel more on each side than the base; a bar of 100 by 20 keeps 94 by 14.
  TRect ProgressBarMargins() const override { return {3, 3, 3, 3}; }
  void PaintCaptionBar(TcxCanvas* c, TRect& r) const override;
  void PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t captionPosition,
                          bool enabled) const override;
  TColor GroupBoxCaptionColor(bool enabled) const override;
  void PaintGroupBoxBackground(TcxCanvas* c, TObject* control, TColor color1, TColor color2,
                               TRect& r) const override;

protected:
  TcxWinXPLookAndFeelPainter() = default;
};

// Style number -> kind: 0 flat, 2 ultra-flat, 4 Office 2003, anything else standard.
TcxLookAndFeelKind StyleToKind(uint8_t style);

// The registry of additional, named style painters; nothing registers one here.
class IcxSkinPainterListener;

// Ties a name to a painter. There are no setters, so the pair is fixed once made, and registering
// another painter under the name takes a new item.
class TcxExtendedStylePainter : public TObject {
public:
  // The name is taken by value and moved, so a temporary string is handed over without a second
  // copy.
  TcxExtendedStylePainter(std::string name, TcxLookAndFeelPainterClass painter)
      : name_(std::move(name)), painter_(painter) {}
  // Returns a reference into the item, valid as long as the item exists; copy the string to keep
  // it beyond that.
  const std::string& Name() const { return name_; }
  TcxLookAndFeelPainterClass Painter() const { return painter_; }

private:
  std::string name_;
  // Not owned: this class has no code that deletes it. The painter has to outlive the item.
  TcxLookAndFeelPainterClass painter_;
};

// A list of TcxExtendedStylePainter items combined with a list of listeners. Names are looked up
// without regard to case and the first match wins, so a second item under the same name is hidden
// behind the first as long as that one stays.
class TcxExtendedStylePainters : public TcxObjectList {
public:
  TcxExtendedStylePainters();
  ~TcxExtendedStylePainters() override;
  // The list keeps plain pointers and has no means of noticing that a listener is gone. Pair this
  // with DetachListener before the listener is destroyed.
  void AttachListener(IcxSkinPainterListener* listener);
  void DetachListener(IcxSkinPainterListener* listener);
  // Test the result before using painter: the pointer is an output argument and means something
  // only when the function returns true.
  bool PainterByName(std::string_view name, TcxLookAndFeelPainterClass& painter) const;
  // Index of the first item named name without regard to case, or -1.
  int32_t LocateByName(std::string_view name, TcxExtendedStylePainter** item = nullptr) const;
  // Indexes match those from LocateByName. Its -1 for an unknown name is not a valid index, so
  // check for it before calling this.
  TcxExtendedStylePainter* Items(int32_t index) const;
  // A reference to the live vector, not a copy. Attaching or detaching a listener while looping
  // over it can invalidate the iterators, so loop over a copy if a listener may do so.
  const std::vector<IcxSkinPainterListener*>& Listeners() const { return listeners_; }

private:
  std::vector<IcxSkinPainterListener*> listeners_;
};

// The unit's shared resources; null once the unit has shut down.
TcxExtendedStylePainters* ExtendedStylePainters();
// The result is shared and belongs to the unit, so callers must not delete it, and code that can
// run during shutdown has to check for null.
TImageList* cxIndicatorImages();
// The scroll-bar page brushes: 0 for every state but pressed, 1 for pressed.
TBitmap* cxCheckerBitmap(int32_t index);
// Makes the two checker bitmaps when missing, then sets their pixels from the
// current system colours.
void PaintCheckerBitmaps();
// The images of the radio-button image list, made and prepared on the first call.
TImageList* RadioButtonImages();
// The primary system-colour change: rebuilds the radio images when they exist.
void cxLookAndFeelPaintersSystemColorsChanged();

// Call this before using the shared resources, and pair it with the stop function below.
void cxLookAndFeelPaintersUnitStart();
// After this the shared accessors return null, so controls that still paint or look up named
// painters should be gone by then.
void cxLookAndFeelPaintersUnitStop();

// What reading the main window's description needs: the published fields and
// handlers of TViewerMain, the view's streamed settings, the form resource,
// and the toolbar glyphs, which are drawn here rather than stored.
#include <mutex>

#include "app/MPOFormats.h"
#include "app/Main.h"
#include "app/MainForm.inc.h"
#include "platform/classes/formres.h"
#include "platform/classes/typinfo.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/stdctrls.h"
#include "i18n/siComp.h"
#include "imaging/view/voviderview.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace {

// The view's settings that the description stores.
void RegisterViewProperties() {
  // A colour is streamed as an integer, with the two functions turning it from a name and back, so
  // the description can hold an identifier in place of a number.
  PTypeInfo color = DefineIntegerType("TColor", otSLong, IdentToColor, ColorToIdent);
  PTypeInfo interactItem = DefineEnumType<TIEMouseInteractItems>(
      "TIEMouseInteractItems",
      {"miZoom", "miScroll", "miSelect", "miSelectPolygon", "miSelectCircle", "miSelectZoom", "miSelectMagicWand",
       "miSelectLasso", "miMoveLayers", "miResizeLayers", "miRotateLayers", "miMovingScroll"});
  // The set is built on the item type just defined, so that definition has to come first.
  PTypeInfo interact = DefineSetType("TIEMouseInteract", interactItem);
  using V = TVovidErView;
  Published<TIEView>()
      .Int("Background", &TIEView::Background, &TIEView::SetBackground)
      .Type(color)
      .Enum("BorderStyle", &TIEView::BorderStyle, &TIEView::SetBorderStyle, bsSingle);
  Published<V>()
      .Enum("ScrollBars", &V::ScrollBars, &V::SetScrollBars)
      .Set("MouseInteract", &V::MouseInteract, &V::SetMouseInteract, interact, 0)
      .Bool("EnableInteractionHints", &V::EnableInteractionHints, &V::SetEnableInteractionHints, false)
      .Event("OnZoomIn", &V::OnZoomIn, "TIEZoomEvent")
      .Event("OnZoomOut", &V::OnZoomOut, "TIEZoomEvent");
  // Registered after their properties are published, so a class found by name already has the
  // settings that the description stores.
  RegisterClass(TIEView::StaticClass());
  RegisterClass(V::StaticClass());
}

// ---------------------------------------------------------------- glyphs
// One 16 x 16 picture per button, in the buttons' image-index order. The
// fuchsia background is the mask colour.

constexpr TColor kMask = clFuchsia;
// Has to match the cases of DrawGlyph, 0 to 15. A higher count would add images of plain mask
// colour, a lower one would leave the last buttons without a glyph.
constexpr int32_t kViewerGlyphCount = 16;

// The right and bottom edges are exclusive: 1, 4, 15, 14 paints columns 1 to 14 and rows 4 to 13.
// The brush keeps the colour afterwards.
void Fill(TCanvas* c, TColor color, int32_t l, int32_t t, int32_t r, int32_t b) {
  c->Brush()->SetColor(color);
  c->FillRect(TRect(l, t, r, b));
}

// Draws a border one pixel wide just inside the rectangle, using the brush and not the pen. The
// interior stays as it was, so a filled shape is filled first and framed after.
void Frame(TCanvas* c, TColor color, int32_t l, int32_t t, int32_t r, int32_t b) {
  c->Brush()->SetColor(color);
  c->FrameRect(TRect(l, t, r, b));
}

// A solid triangle pointing left (dir -1) or right (dir 1), drawn as columns.
void Arrow(TCanvas* c, TColor color, int32_t dir) {
  // Column i is 2i + 1 pixels high around row 8: the tip (i = 0) covers row 8 alone, the base (i =
  // 6) rows 2 to 14.
  for (int32_t i = 0; i < 7; ++i) {
    // The tip lies at column 4 for left and 11 for right. The two add up to 15, which makes the
    // arrows exact mirror images in a 16-pixel picture.
    const int32_t x = dir < 0 ? 4 + i : 11 - i;
    Fill(c, color, x, 8 - i, x + 1, 8 + i + 1);
  }
}

void DrawGlyph(TCanvas* c, int32_t index) {
  // The caller reuses one bitmap, so this also wipes the glyph drawn before. An index without a
  // case ends up as mask colour only.
  Fill(c, kMask, 0, 0, 16, 16);
  // TColor holds blue in the high byte and red in the low one: 0xFFFF00 is full blue and green,
  // hence cyan, and 0x0000A0 further down is a dark red.
  const TColor dark = TColor(0x404040), cyan = TColor(0xFFFF00);
  switch (index) {
    case 0:  // open: a folder
      Fill(c, TColor(0x00A0E0), 1, 4, 15, 14);
      Fill(c, TColor(0x00C8F8), 2, 3, 7, 5);
      // Drawn last, its top line crosses the tab at row 4, so only the tab's row 3 stands out
      // above the folder.
      Frame(c, dark, 1, 4, 15, 14);
      break;
    case 1:  // fit: a frame with its corners marked
      Frame(c, dark, 2, 2, 14, 14);
      // Each 3 x 3 square starts one pixel outside the frame, which runs from 2 to 13, and covers
      // its corner.
      for (int32_t x : {1, 12})
        for (int32_t y : {1, 12}) Fill(c, clNavy, x, y, x + 3, y + 3);
      break;
    case 2:  // actual size: two bars and a colon, "1:1"
      Fill(c, dark, 3, 3, 5, 13);
      Fill(c, dark, 7, 5, 9, 7);
      Fill(c, dark, 7, 9, 9, 11);
      Fill(c, dark, 11, 3, 13, 13);
      break;
    case 3:  // full screen: a screen
      Fill(c, clNavy, 1, 2, 15, 12);
      Frame(c, dark, 1, 2, 15, 12);
      Fill(c, dark, 6, 12, 10, 14);
      break;
    case 4:  // 2D: one picture
      Fill(c, TColor(0xA0A0A0), 3, 3, 13, 13);
      Frame(c, dark, 3, 3, 13, 13);
      break;
    case 5:  // grey anaglyph
      Fill(c, TColor(0x606060), 1, 3, 10, 12);
      // Painted second, this square hides the first where they overlap, in columns 6 to 9 and rows
      // 5 to 11. The other two-colour glyphs work alike.
      Fill(c, TColor(0xC0C0C0), 6, 5, 15, 14);
      break;
    case 6:  // colour anaglyph
      Fill(c, clRed, 1, 3, 10, 12);
      Fill(c, cyan, 6, 5, 15, 14);
      break;
    case 7:  // Dubois anaglyph: darker red and cyan
      Fill(c, TColor(0x0000A0), 1, 3, 10, 12);
      Fill(c, TColor(0xA0A000), 6, 5, 15, 14);
      break;
    case 8:  // line interlace
      // y / 2 runs from 1 to 6, so row 2 is red, row 4 cyan and so on, with a row of mask colour
      // between the lines.
      for (int32_t y = 2; y < 14; y += 2) Fill(c, (y / 2) % 2 ? clRed : cyan, 2, y, 14, y + 1);
      break;
    case 9:  // left picture: the left half filled
      Frame(c, dark, 2, 3, 14, 13);
      // Five of the ten columns inside the frame, 3 to 7.
      Fill(c, TColor(0xA0A0A0), 3, 4, 8, 12);
      break;
    case 10:  // red/green anaglyph
      Fill(c, clRed, 1, 3, 10, 12);
      Fill(c, clLime, 6, 5, 15, 14);
      break;
    case 11:  // low resolution: coarse blocks
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
          if ((x + y) % 2 == 0) Fill(c, dark, 2 + 3 * x, 2 + 3 * y, 5 + 3 * x, 5 + 3 * y);
      break;
    case 12:  // antialias: a diagonal with softened edges
      for (int32_t i = 2; i < 14; ++i) {
        Fill(c, dark, i, 15 - i, i + 1, 16 - i);
        // The light pixel sits above the dark one and left of the next dark one, filling the notch
        // of each step. At i = 13 it reaches row 1, still inside the picture.
        Fill(c, TColor(0xB0B0B0), i, 14 - i, i + 1, 15 - i);
      }
      break;
    case 13:  // about: "i" in a circle
      c->Brush()->SetColor(clNavy);
      // The ellipse is outlined with the pen and filled with the brush, so both need the colour
      // for an even disc.
      c->Pen()->SetColor(clNavy);
      c->Ellipse(1, 1, 15, 15);
      Fill(c, clWhite, 7, 4, 9, 6);
      Fill(c, clWhite, 7, 7, 9, 12);
      break;
    case 14: Arrow(c, TColor(0x008000), -1); break;  // previous
    case 15: Arrow(c, TColor(0x008000), 1); break;   // next
    default: break;
  }
}

}  // namespace

// Safe to call repeatedly: the body runs once, and other threads wait for it. Should it throw, the
// flag stays unset and the next call starts over.
void TViewerMain::RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    RegisterExtCtrlsClasses();
    RegisterDialogsClasses();
    RegisterImageListClasses();
    RegisterViewProperties();
    RegisterClass(TdxStatusBar::StaticClass());
    using F = TViewerMain;
    // The strings are what the description refers to. Renaming a member here does not rename it
    // there, so both have to change together.
    Published<F>()
        .Method("FormCreate", &F::FormCreate)
        .Method("FormShow", &F::FormShow)
        .Method("FormDestroy", &F::FormDestroy)
        .Method("FormResize", &F::FormResize)
        .Method("FormShortCut", &F::FormShortCut)
        .Method("VovidErView1ZoomIn", &F::VovidErView1ZoomIn)
        .Method("VovidErView1ZoomOut", &F::VovidErView1ZoomOut)
        .Method("btnOpenClick", &F::btnOpenClick)
        .Method("btnFitClick", &F::btnFitClick)
        .Method("btnOriginalSizeClick", &F::btnOriginalSizeClick)
        .Method("btnFullScreenClick", &F::btnFullScreenClick)
        .Method("btnUpdate3DModeClick", &F::btnUpdate3DModeClick)
        .Method("btnFastModeClick", &F::btnFastModeClick)
        .Method("btnAntialiasClick", &F::btnAntialiasClick)
        .Method("btnAboutClick", &F::btnAboutClick)
        .Method("btnPrevClick", &F::btnPrevClick)
        .Method("btnNextClick", &F::btnNextClick)
        .Field("VovidErView1", &F::VovidErView1)
        .Field("dxStatusBar1", &F::dxStatusBar1)
        .Field("pnInfo", &F::pnInfo)
        .Field("pbInfo", &F::pbInfo)
        .Field("Memo1", &F::Memo1)
        .Field("dxBarManager1", &F::dxBarManager1)
        .Field("dxBarManager1Bar1", &F::dxBarManager1Bar1)
        .Field("dxBarManager1Bar2", &F::dxBarManager1Bar2)
        .Field("btnOpen", &F::btnOpen)
        .Field("btnFit", &F::btnFit)
        .Field("btnOriginalSize", &F::btnOriginalSize)
        .Field("btnFullScreen", &F::btnFullScreen)
        .Field("btn2D", &F::btn2D)
        .Field("btn3DGray", &F::btn3DGray)
        .Field("btn3DColor", &F::btn3DColor)
        .Field("btn3DDubois", &F::btn3DDubois)
        .Field("btn3DInterlace", &F::btn3DInterlace)
        .Field("btnLeftImage", &F::btnLeftImage)
        .Field("btn3DRedGreen", &F::btn3DRedGreen)
        .Field("btnFastMode", &F::btnFastMode)
        .Field("btnAntialias", &F::btnAntialias)
        .Field("btnAbout", &F::btnAbout)
        .Field("btnPrev", &F::btnPrev)
        .Field("btnNext", &F::btnNext)
        .Field("ImageList1", &F::ImageList1)
        .Field("OpenDialog1", &F::OpenDialog1)
        .Field("siLang1", &F::siLang1)
        .Field("siLangDispatcher1", &F::siLangDispatcher1);
    RegisterClass(F::StaticClass());
  });
}

void TViewerMain::Loaded() {
  TForm::Loaded();
  // Images already in the list stay as they are; adding to them would shift the indices that the
  // buttons use.
  if (!ImageList1 || ImageList1->Count() > 0) return;
  TBitmap glyph;
  glyph.SetSize(16, 16);
  for (int32_t i = 0; i < kViewerGlyphCount; ++i) {
    DrawGlyph(glyph.Canvas(), i);
    // The list was empty, so glyph i gets image index i. That makes the order of the cases in
    // DrawGlyph binding.
    ImageList1->AddMasked(&glyph, kMask);
  }
}

// Has to run before the main window is created from its description, which needs the classes,
// handlers and fields registered here.
void MainInitialize() {
  RegisterMPOFormats();
  TViewerMain::RegisterClasses();
  RegisterFormResource("TViewerMain", kViewerMainDescription);
  RegisterViewerCommandStrings();
}

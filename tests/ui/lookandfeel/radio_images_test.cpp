// The radio-button image list: the measured pattern, the 128 prepared images,
// their colours and how they are drawn.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/syscolors.h"
#include "platform/vcl/imglist.h"
#include "platform/win/winuser.h"
#include "tests/ui/lookandfeel/painter_surface.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"
#include "ui/lookandfeel/cxLookAndFeels.h"
#include "ui/lookandfeel/cxRadioButtonImageList.h"

namespace {

using painter_surface::kPaper;
using painter_surface::Surface;

TcxRadioButtonImageList* List() { return RadioButtonImageList(); }

// The pixels of one image drawn masked at (1, 1), by pattern code.
struct Drawn {
  // The pattern has seven codes, 0 to 6, and a code indexes this array directly. Pixels are
  // appended and never cleared, so each image needs a fresh Drawn.
  Surface s{20, 20};
  std::vector<TColor> byCode[7];
};
// Passing clDefault as the background leaves the pixels outside the circle unpainted, so they
// still show the paper. PatternAt takes row then column, while the surface takes x then y: pattern
// cell (i, j) lands at (1 + j, 1 + i) because the image is drawn at (1, 1).
void DrawImage(Drawn& d, TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked, bool flagA, bool flagB) {
  List()->DrawRadioImage(&d.s.canvas, 1, 1, clDefault, kind, state, checked, flagA, flagB);
  const TSize size = List()->RadioImageSize();
  for (int32_t i = 0; i < size.cy; ++i)
    for (int32_t j = 0; j < size.cx; ++j) d.byCode[List()->PatternAt(i, j)].push_back(d.s.At(1 + j, 1 + i));
}
// Every pixel of the code has colour (and there is at least one). The mask's
// filled ellipse may leave a few pixels of the outline's rim transparent:
// those are skipped where allowed.
testing::AssertionResult AllAre(const std::vector<TColor>& pixels, TColor color, bool maskMayHide = false) {
  int seen = 0;
  for (TColor p : pixels) {
    // A skipped pixel does not count as seen, so an outline hidden completely still fails below.
    if (maskMayHide && p == kPaper) continue;
    ++seen;
    // The expected value may be a system colour constant such as clBtnFace, while the surface
    // holds plain RGB, so it is resolved before comparing.
    if (p != ColorToRGB(color)) return testing::AssertionFailure() << std::hex << p << " is not " << ColorToRGB(color);
  }
  // Without this, a code missing from the pattern would pass with nothing compared.
  if (seen == 0) return testing::AssertionFailure() << "no pixel of the code";
  return testing::AssertionSuccess();
}

TEST(RadioImages, PatternFromThePlatformsRadioButton) {
  const TSize size = List()->RadioImageSize();
  ASSERT_GT(size.cx, 4);
  ASSERT_GT(size.cy, 4);
  EXPECT_EQ(size.cx, RadioButtonImages()->Width());
  const TRect dot = List()->DotRect();
  ASSERT_FALSE(dot.IsEmpty());
  EXPECT_TRUE(List()->CircleRect().Contains(dot.TopLeft()));
  // The half rule splits the outer ring; the body fills the centre.
  const int32_t w = size.cx, h = size.cy;
  int counts[7] = {};
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j) {
      const TcxRadioPatternCode code = List()->PatternAt(i, j);
      ++counts[code];
      // The diagonal from the upper right to the lower left corner divides the ring, and
      // cross-multiplying keeps the test in integers for sizes that are not square. With w = h =
      // 13, cell (6, 6) gives 72 < 72, so the diagonal itself belongs to the upper left; cell (6,
      // 7) gives 60 < 72 and is lower right.
      const bool lowerRight = (h - 1) * (w - j - 1) < i * (w - 1);
      if (code == rpcOuterUpperLeft) EXPECT_FALSE(lowerRight) << i << "," << j;
      if (code == rpcOuterLowerRight) EXPECT_TRUE(lowerRight) << i << "," << j;
    }
  // Each code must occur at least once, otherwise the colour tests would have no pixels to judge
  // for it.
  for (int code = 0; code < 7; ++code) EXPECT_GT(counts[code], 0) << code;
  EXPECT_EQ(List()->PatternAt(0, 0), rpcOutside);
  EXPECT_EQ(List()->PatternAt(h / 2, w / 2), rpcDot);
}

TEST(RadioImages, HundredTwentyEightImagesMadeOnce) {
  TImageList* images = RadioButtonImages();
  // Four kinds, four states and the eight combinations of three flags make 4 x 4 x 8 = 128.
  // bpsDefault adds none because it shares the images of bpsNormal.
  ASSERT_EQ(images->Count(), 128);
  // This copy is taken before the second build, so the comparison shows whether the build altered
  // the last image as well as whether it appended any.
  const std::vector<uint32_t> last = images->Pixels(127);
  List()->BuildImages();
  EXPECT_EQ(images->Count(), 128);
  EXPECT_EQ(images->Pixels(127), last);
}

TEST(RadioImages, MapIndexOfTheLastCombination) {
  EXPECT_EQ(RadioMapIndex(lfOffice11, bpsDisabled, true, true, true), 127);
  EXPECT_EQ(RadioMapIndex(lfFlat, bpsNormal, false, false, false), 0);
  EXPECT_EQ(RadioMapIndex(lfFlat, bpsDefault, false, false, false), 0);  // drawn as normal
  EXPECT_EQ(List()->RadioImageIndex(lfOffice11, bpsDisabled, true, true, true), 127);
  // The list and the free function must agree on a combination in the middle too, where swapped
  // flags would give a different index.
  EXPECT_EQ(List()->RadioImageIndex(lfStandard, bpsHot, true, false, true), RadioMapIndex(lfStandard, bpsHot, true, false, true));
}

TEST(RadioImages, RingsBodyAndDotPerKind) {
  struct Row {
    TcxLookAndFeelKind kind;
    TcxButtonPaintState state;
    bool checked, flagA, flagB;
    TColor outerUL, outerLR, innerUL, innerLR, body, dot;
  };
  // The unchecked rows expect the dot in the body's colour: the dot cells exist in the pattern
  // whether or not the button is checked, and simply blend into the body when it is not.
  const Row rows[] = {
      {lfStandard, bpsNormal, true, false, false, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clWindow,
       clWindowText},
      {lfStandard, bpsPressed, false, false, false, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnFace,
       clBtnFace},
      {lfFlat, bpsDisabled, true, false, false, clBtnShadow, clBtnHighlight, cl3DLight, cl3DLight, clBtnFace,
       clBtnShadow},
      {lfUltraFlat, bpsHot, false, false, false, clHighlight, clHighlight, GetLightHotColor(), GetLightHotColor(),
       GetLightHotColor(), GetLightHotColor()},
      // flag A lights the ring even when disabled; flag B does not then
      {lfUltraFlat, bpsDisabled, true, true, false, clHighlight, clHighlight, clBtnFace, clBtnFace, clBtnFace,
       clBtnShadow},
      {lfUltraFlat, bpsDisabled, true, false, true, clBtnShadow, clBtnShadow, clBtnFace, clBtnFace, clBtnFace,
       clBtnShadow},
      {lfUltraFlat, bpsNormal, false, false, true, clHighlight, clHighlight, clWindow, clWindow, clWindow, clWindow},
      {lfOffice11, bpsNormal, true, false, false, clBtnText, clBtnText, clWindow, clWindow, clWindow, clWindowText},
  };
  for (const Row& row : rows) {
    Drawn d;
    DrawImage(d, row.kind, row.state, row.checked, row.flagA, row.flagB);
    const std::string at = std::to_string(row.kind) + "/" + std::to_string(row.state);
    // Only the two outer halves may lose pixels to the mask. The inner ring, body and dot must be
    // fully opaque.
    EXPECT_TRUE(AllAre(d.byCode[rpcOuterUpperLeft], row.outerUL, true)) << at;
    EXPECT_TRUE(AllAre(d.byCode[rpcOuterLowerRight], row.outerLR, true)) << at;
    EXPECT_TRUE(AllAre(d.byCode[rpcInnerUpperLeft], row.innerUL)) << at;
    EXPECT_TRUE(AllAre(d.byCode[rpcInnerLowerRight], row.innerLR)) << at;
    EXPECT_TRUE(AllAre(d.byCode[rpcBody], row.body)) << at;
    EXPECT_TRUE(AllAre(d.byCode[rpcDot], row.dot)) << at;
    // The skipping of paper pixels must stay off here: with it, each correct pixel would be
    // skipped and the check would fail for lack of pixels.
    EXPECT_TRUE(AllAre(d.byCode[rpcOutside], kPaper)) << at;  // masked
  }
}

TEST(RadioImages, BackgroundColourPaintsTheWholeSquare) {
  const TSize size = List()->RadioImageSize();
  Surface s(20, 20);
  // A real colour instead of clDefault fills the corners that the mask would leave transparent.
  // The unequal offsets 2 and 3 would expose swapped coordinates.
  List()->DrawRadioImage(&s.canvas, 2, 3, clRed, lfStandard, bpsNormal, false, false, false);
  EXPECT_EQ(s.At(2, 3), ColorToRGB(clRed));
  EXPECT_EQ(s.At(2 + size.cx - 1, 3 + size.cy - 1), ColorToRGB(clRed));
  // The button is unchecked, so its centre shows the body colour and not a dot.
  EXPECT_EQ(s.At(2 + size.cx / 2, 3 + size.cy / 2), ColorToRGB(clWindow));
  EXPECT_EQ(s.FirstOutside(TRect(2, 3, 2 + size.cx, 3 + size.cy)), "");
}

TEST(RadioImages, PaintersDrawTheImageOfTheirKind) {
  struct Row {
    TcxLookAndFeelPainterClass painter;
    TcxLookAndFeelKind kind;
  };
  const Row rows[] = {{TcxStandardLookAndFeelPainter::Class(), lfStandard},
                      {TcxUltraFlatLookAndFeelPainter::Class(), lfUltraFlat},
                      {TcxOffice11LookAndFeelPainter::Class(), lfOffice11}};
  for (const Row& row : rows) {
    Surface got(20, 20), want(20, 20);
    // The painter takes the background between its flags, whereas the list takes it before the
    // kind. Both calls describe the same hot, checked button without further flags.
    row.painter->PaintRadioButton(&got.canvas, 1, 1, bpsHot, true, false, clDefault, false);
    List()->DrawRadioImage(&want.canvas, 1, 1, clDefault, row.kind, bpsHot, true, false, false);
    EXPECT_TRUE(got.SameAs(want)) << row.kind;
    // Two blank surfaces would also be equal, so the centre must really have been painted.
    EXPECT_NE(got.At(1 + List()->RadioImageSize().cx / 2, 1 + List()->RadioImageSize().cy / 2), kPaper);
    EXPECT_EQ(row.painter->RadioButtonExtent().cx, List()->RadioImageSize().cx);
  }
}

TEST(RadioImages, FollowASystemColourChange) {
  const int element = win::COLOR_WINDOW;
  const win::COLORREF old = win::GetSysColor(element), changed = win::RGB(0x20, 0x90, 0x40);
  // If the list were first built after the change, it would pick up the new colour anyway and the
  // test would prove nothing about rebuilding.
  RadioButtonImages();  // the list exists before the change
  ASSERT_TRUE(win::SetSysColors(1, &element, &changed));
  ASSERT_NE(PaletteListener(), nullptr);
  // SendMessage returns only after the window has handled the message, so the drawing that follows
  // sees its effect.
  win::SendMessage(PaletteListener()->WindowHandle(), win::WM_SYSCOLORCHANGE, 0, 0);
  Drawn d;
  DrawImage(d, lfStandard, bpsNormal, false, false, false);
  // The pixels are already captured in d, so the system colour can be put back before they are
  // judged.
  win::SetSysColors(1, &element, &old);
  win::SendMessage(PaletteListener()->WindowHandle(), win::WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_TRUE(AllAre(d.byCode[rpcBody], TColor(changed)));
  Drawn after;
  DrawImage(after, lfStandard, bpsNormal, false, false, false);
  EXPECT_TRUE(AllAre(after.byCode[rpcBody], TColor(old)));
  // Two colour changes must replace the images; appending them would have raised the count above
  // 128.
  EXPECT_EQ(RadioButtonImages()->Count(), 128);
}

}  // namespace

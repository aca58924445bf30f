// Glyph buttons: the layout of glyph and caption, TBitBtn drawn and
// clicked on the headless screen, TSpeedButton groups, and both read from a
// form description.
#include "platform/vcl/buttons.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/classes/formres.h"
#include "platform/classes/streams.h"
#include "platform/classes/typinfo.h"
#include "platform/vcl/stdctrlspaint.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/platform/vcl/painted_bitmap.h"

namespace buttonstest {
namespace {

using namespace vcltest;

// ---------------------------------------------------------------- layout
struct LayoutCase {
  const char* Name;
  TRect Client;
  // A size of 0 x 0 means the part is absent; its expected rectangle is then all zeros.
  TSize Glyph, Text;
  TButtonLayout Layout;
  // A margin of -1 centres glyph and caption, and a spacing of -1 leaves the gap free. With both
  // at -1 the three gaps are equal; with only the spacing at -1 the caption is centred in the room
  // after the glyph.
  int32_t Margin, Spacing;
  TRect ExpGlyph, ExpText;
};

// Side by side, each part is centred in the height on its own and an odd rest rounds up: the glyph
// starts at (30 - 16) / 2 = 7, the text at (30 - 13 + 1) / 2 = 9. Along the other axis the block's
// start rounds down, 27 / 2 = 13. With the glyph at the bottom that margin counts from the bottom
// edge, so the glyph ends at 60 - 13 = 47 and the text starts at 14.
TEST(ButtonLayoutTest, PlacesGlyphAndCaption) {
  // Glyph 16 x 16 and text 40 x 13 unless a case says otherwise.
  const LayoutCase cases[] = {
      // Centred as a block: (100 - (16 + 4 + 40)) / 2 = 20.
      {"left, centred", {0, 0, 100, 30}, {16, 16}, {40, 13}, blGlyphLeft, -1, 4, {20, 7, 36, 23}, {40, 9, 80, 22}},
      {"right, centred", {0, 0, 100, 30}, {16, 16}, {40, 13}, blGlyphRight, -1, 4, {64, 7, 80, 23}, {20, 9, 60, 22}},
      // (60 - (16 + 4 + 13)) / 2 = 13 from the top.
      {"top, centred", {0, 0, 60, 60}, {16, 16}, {40, 13}, blGlyphTop, -1, 4, {22, 13, 38, 29}, {10, 33, 50, 46}},
      {"bottom, centred", {0, 0, 60, 60}, {16, 16}, {40, 13}, blGlyphBottom, -1, 4, {22, 31, 38, 47}, {10, 14, 50, 27}},
      {"a fixed margin", {0, 0, 100, 30}, {16, 16}, {40, 13}, blGlyphLeft, 2, 4, {2, 7, 18, 23}, {22, 9, 62, 22}},
      // Three equal gaps: (100 - 56) / 3 = 14.
      {"even gaps", {0, 0, 100, 30}, {16, 16}, {40, 13}, blGlyphLeft, -1, -1, {14, 7, 30, 23}, {44, 9, 84, 22}},
      // Margin 2, the caption centred in what is left: (100 - 18 - 40) / 2 = 21.
      {"margin with free spacing", {0, 0, 100, 30}, {16, 16}, {40, 13}, blGlyphLeft, 2, -1, {2, 7, 18, 23},
       {39, 9, 79, 22}},
      {"no glyph centres the text", {0, 0, 100, 30}, {0, 0}, {40, 13}, blGlyphLeft, 2, 4, {0, 0, 0, 0},
       {30, 9, 70, 22}},
      {"no text centres the glyph", {0, 0, 100, 30}, {16, 16}, {0, 0}, blGlyphLeft, 2, 4, {42, 7, 58, 23},
       {0, 0, 0, 0}},
      {"an offset client moves both", {5, 5, 105, 35}, {16, 16}, {40, 13}, blGlyphLeft, -1, 4, {25, 12, 41, 28},
       {45, 14, 85, 27}},
  };
  for (const LayoutCase& c : cases) {
    // Names the row in the failure message, as both checks below look alike for every case.
    SCOPED_TRACE(c.Name);
    TRect g, t;
    CalcButtonLayout(c.Client, c.Glyph, c.Text, c.Layout, c.Margin, c.Spacing, g, t);
    EXPECT_EQ(g, c.ExpGlyph);
    EXPECT_EQ(t, c.ExpText);
  }
}

// ---------------------------------------------------------------- glyphs
constexpr TColor kKey = TColor(0x00FF00FF);  // the glyph's background (bottom-left pixel)

// 16 x 16 images side by side: each a square of its colour on the key colour,
// with a 3-pixel key border.
std::unique_ptr<TBitmap> Strip(std::initializer_list<TColor> colours) {
  // An initializer_list has no subscript, so the colours are copied to a vector.
  const std::vector<TColor> c(colours);
  return Painted(16 * int(c.size()), 16, [&](int x, int y) {
    // x % 16 is the column within one image and x / 16 picks the image: column 24 is column 8 of
    // the second, inside its 10 x 10 square.
    const int ix = x % 16;
    return (ix < 3 || ix >= 13 || y < 3 || y >= 13) ? kKey : c[size_t(x / 16)];
  });
}

class ButtonsTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterButtonsClasses();
  }
};

TEST_F(ButtonsTest, ABitBtnDrawsItsGlyphBesideTheCaptionWithTheBackgroundKeyedOut) {
  TForm* f = MakeForm({100, 100, 400, 300});
  auto* b = Add<TBitBtn>(f, {10, 10, 110, 40});
  b->SetCaption("Go");
  // The strip is freed at the end of this statement, before the button first paints, so painting
  // cannot rely on the bitmap passed in.
  b->SetGlyph(Strip({clRed}).get());
  f->Show();
  Pump();
  // Independent of the button's code: the text width from the font, the block
  // centred in the client less the one-pixel border.
  const int32_t w = TMeasureDC(b->Font()).TextExtent("Go").cx;
  // The 100 x 30 button leaves 98 x 28 inside its border. A caption 18 wide, for example, gives 1
  // + (98 - 38) / 2 = 31.
  const int32_t left = 1 + (98 - (16 + 4 + w)) / 2;
  const int32_t top = 1 + (28 - 16 + 1) / 2;
  // Offset 8 lies inside the coloured square, while offsets 1 and 14 fall in the 3-pixel border of
  // the key colour.
  EXPECT_EQ(Pixel(b, left + 8, top + 8), Rgb(clRed));
  EXPECT_EQ(Pixel(b, left + 1, top + 1), Rgb(ColorToRGB(clBtnFace))) << "the key colour shows the face";
  EXPECT_EQ(Pixel(b, left + 14, top + 14), Rgb(ColorToRGB(clBtnFace)));
  int dark = 0;
  // Counts dark pixels from the caption's start, 16 for the glyph and 4 for the gap. Testing the
  // lowest byte is enough to tell dark text from the light face, and a loose minimum leaves the
  // letter shapes to the font.
  for (int y = 5; y < 25; ++y)
    for (int x = left + 20; x < left + 20 + w; ++x)
      if ((Pixel(b, x, y) & 0xFF) < 0x40) ++dark;
  EXPECT_GT(dark, 5) << "the caption right of the glyph";
  TRect g, t;
  b->GetContentRects(g, t);
  EXPECT_EQ(g.TopLeft(), TPoint(left, top));
}

struct GlyphStateCase {
  const char* Name;
  std::vector<TColor> Images;
  bool Enabled;
  uint32_t Expected;  // 0xRRGGBB at the glyph's centre
};

TEST_F(ButtonsTest, TheImageFollowsTheStateAndNumGlyphs) {
  const GlyphStateCase cases[] = {
      {"one image, enabled", {clRed}, true, Rgb(clRed)},
      {"one image, disabled: the shadow colour", {clRed}, false, Rgb(ColorToRGB(clBtnShadow))},
      {"two images, disabled: the second", {clRed, clLime}, false, Rgb(clLime)},
      {"two images, enabled: the first", {clRed, clLime}, true, Rgb(clRed)},
  };
  for (const GlyphStateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm* f = MakeForm({100, 100, 400, 300});
    // The button is 50 x 30, so the glyph starts at 1 + (48 - 16) / 2 = 17 across and 1 + (28 -
    // 16) / 2 = 7 down; its centre is sampled at 25, 15.
    auto* b = Add<TBitBtn>(f, {10, 10, 60, 40});
    auto strip = Painted(16 * int(c.Images.size()), 16, [&](int x, int y) {
      const int ix = x % 16;
      return (ix < 3 || ix >= 13 || y < 3 || y >= 13) ? kKey : c.Images[size_t(x / 16)];
    });
    b->SetGlyph(strip.get());
    // Nothing sets NumGlyphs here: 32 / 16 = 2 has to come from the strip's own shape.
    EXPECT_EQ(b->NumGlyphs(), int32_t(c.Images.size())) << "a strip of squares counts its images";
    b->SetEnabled(c.Enabled);
    f->Show();
    Pump();
    // No caption: the glyph is centred in the 48 x 28 client.
    EXPECT_EQ(Pixel(b, 1 + 16 + 8, 1 + 6 + 8), c.Expected);
    // Each round's form takes the same place, so this one makes way for the next.
    f->Hide();
  }
}

TEST_F(ButtonsTest, ABitBtnClicksAndEndsAModalRunAsAButtonDoes) {
  TForm* f = MakeForm({100, 100, 400, 300});
  auto* b = Add<TBitBtn>(f, {10, 10, 110, 40});
  b->SetModalResult(mrOk);
  int clicks = 0;
  b->OnClick = [&](TObject* s) {
    EXPECT_EQ(s, b);
    ++clicks;
  };
  f->Show();
  Pump();
  Click(b, 20, 10);
  Pump();
  EXPECT_EQ(clicks, 1);
  // The form was shown with Show, not run modally, so the button's result stays on it to be read.
  EXPECT_EQ(f->ModalResult(), mrOk);
  f->SetModalResult(mrNone);
  b->SetFocus();
  Press(win::VK_SPACE);
  EXPECT_EQ(clicks, 2);
  // 150 is past the button's width of 100, so neither the count nor the handler is touched.
  Click(b, 150, 10);  // outside
  Pump();
  EXPECT_EQ(clicks, 2);
}

// ---------------------------------------------------------------- speed buttons
struct GroupCase {
  const char* Name;
  // 0 means no group, and such a button does not stay down.
  int32_t GroupIndex;
  bool AllowAllUp;
  std::vector<int> Clicks;     // which button, in order
  std::vector<bool> Expected;  // Down of both after them
};

TEST_F(ButtonsTest, SpeedButtonGroupsKeepOneButtonDown) {
  const GroupCase cases[] = {
      {"no group: nothing stays down", 0, false, {0, 1}, {false, false}},
      {"a click puts a group button down", 1, false, {0}, {true, false}},
      {"the next click in the group releases the first", 1, false, {0, 1}, {false, true}},
      {"the down button stays down without AllowAllUp", 1, false, {0, 0}, {true, false}},
      {"with AllowAllUp it comes up", 1, true, {0, 0}, {false, false}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new form for each case starts both buttons up, so no state carries over.
    TForm* f = MakeForm({100, 100, 400, 300});
    TSpeedButton* b[2] = {Add<TSpeedButton>(f, {10, 10, 33, 32}), Add<TSpeedButton>(f, {40, 10, 63, 32})};
    int clicks = 0;
    for (TSpeedButton* s : b) {
      s->SetGroupIndex(c.GroupIndex);
      s->SetAllowAllUp(c.AllowAllUp);
      s->OnClick = [&](TObject*) { ++clicks; };
    }
    f->Show();
    Pump();
    for (int i : c.Clicks) {
      Click(b[i], 5, 5);
      Pump();
    }
    // OnClick runs for every click, even one that leaves Down as it was: two clicks on a held
    // button without AllowAllUp count as 2.
    EXPECT_EQ(clicks, int(c.Clicks.size()));
    EXPECT_EQ(b[0]->Down(), c.Expected[0]);
    EXPECT_EQ(b[1]->Down(), c.Expected[1]);
    f->Hide();
  }
}

TEST_F(ButtonsTest, ASpeedButtonDrawsSunkenWhileDown) {
  TForm* f = MakeForm({100, 100, 400, 300});
  auto* s = Add<TSpeedButton>(f, {10, 10, 33, 32});
  // Without a group the button would not stay down.
  s->SetGroupIndex(1);
  f->Show();
  Pump();
  // A raised edge is light at the top left, a sunken one dark.
  EXPECT_NE(Pixel(f, 10, 10), Rgb(ColorToRGB(clBtnShadow)));
  s->SetDown(true);
  Pump();
  EXPECT_EQ(Pixel(f, 10, 10), Rgb(ColorToRGB(clBtnShadow)));
}

// ---------------------------------------------------------------- form descriptions
class TGlyphForm : public TForm {
  DX_COMPONENT_CLASS(TGlyphForm, TForm)
public:
  using TForm::TForm;
  // Both stay null until the form is read, when the objects named in the description are tied to
  // them through the Published entries.
  TBitBtn* BitBtn1 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
};

std::string HexLines(TStream& s) {
  std::string out;
  // Writing left the position at the end, so without this the loop would read nothing.
  s.SetPosition(0);
  uint8_t byte = 0;
  int n = 0;
  while (s.Read(&byte, 1) == 1) {
    // Starts a new line before byte 0 and after each 32 bytes.
    if (n++ % 32 == 0) out += "\n      ";
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", byte);
    out += buf;
  }
  return out;
}

TEST_F(ButtonsTest, BothButtonsAreReadFromAFormDescriptionAndFreedWithIt) {
  auto glyph = Strip({clRed, clLime});
  TMemoryStream data;
  glyph->WriteData(data);
  const std::string description = R"(object GlyphForm: TGlyphForm
  Left = 0
  Top = 0
  ClientHeight = 100
  ClientWidth = 200
  object BitBtn1: TBitBtn
    Left = 8
    Top = 8
    Width = 24
    Height = 23
    Caption = '&Help'
    Glyph.Data = {)" + HexLines(data) + R"(}
    Layout = blGlyphRight
    NumGlyphs = 2
    Spacing = 2
  end
  object SpeedButton1: TSpeedButton
    Left = 40
    Top = 8
    Width = 23
    Height = 22
    Caption = 'S'
    Flat = True
    GroupIndex = 3
    Down = True
  end
end
)";
  // The names must be mapped to the members before the form is made, since the fields are filled
  // while it is read.
  Published<TGlyphForm>()
      .Field("BitBtn1", &TGlyphForm::BitBtn1)
      .Field("SpeedButton1", &TGlyphForm::SpeedButton1);
  RegisterFormResource("TGlyphForm", description);
  // The leading :: picks the global template; a bare name would find the fixture's own MakeForm.
  std::unique_ptr<TGlyphForm> f(::MakeForm<TGlyphForm>(nullptr));
  // The description is needed only while the form is made, and taking it back keeps it out of
  // later tests.
  UnregisterFormResource("TGlyphForm");
  ASSERT_NE(f->BitBtn1, nullptr);
  ASSERT_NE(f->SpeedButton1, nullptr);
  EXPECT_EQ(f->BitBtn1->Caption(), "&Help");
  EXPECT_EQ(f->BitBtn1->Layout(), blGlyphRight);
  EXPECT_EQ(f->BitBtn1->NumGlyphs(), 2);
  EXPECT_EQ(f->BitBtn1->Spacing(), 2);
  ASSERT_EQ(f->BitBtn1->Glyph()->Width(), 32);
  // x = 24 is the middle of the second image, so this shows that the whole strip survived the trip
  // through hex text.
  EXPECT_EQ(f->BitBtn1->Glyph()->Canvas()->Pixels(24, 8), clLime);
  EXPECT_EQ(f->BitBtn1->Parent(), f.get());
  EXPECT_EQ(f->SpeedButton1->Caption(), "S");
  EXPECT_TRUE(f->SpeedButton1->Flat());
  EXPECT_EQ(f->SpeedButton1->GroupIndex(), 3);
  EXPECT_TRUE(f->SpeedButton1->Down());
  EXPECT_EQ(f->SpeedButton1->BoundsRect(), TRect(40, 8, 63, 30));
  // Called while the object is still a whole TGlyphForm, as virtual calls made from a base
  // destructor no longer reach derived classes.
  f->BeforeDestruction();
  f.reset();  // the sanitizers watch the buttons and their glyphs go
}

}  // namespace
}  // namespace buttonstest

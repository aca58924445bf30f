// Text through device contexts: font mapping and metrics, extents, TextOut
// alignment and background, ExtTextOut options, DrawText formatting.
#include "platform/gdi/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/fontengine.h"
#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/surface_canvas.h"

namespace win {
namespace {

// Draws text on small in-memory surfaces and checks where the ink lands and what the measuring
// calls report. Canvas joins a device context, one font and pixel queries. A test selects a font,
// draws, and compares the ink with widths and metrics taken from the same context or with a second
// canvas drawn another way. Expectations thus mostly follow from the font in use, although the
// mapping cases require particular families to be installed.
constexpr uint32_t kWhite = 0x00FFFFFF;

// A 32-bit surface in memory with a DC drawing on it.
struct Canvas : test::SurfaceCanvas {
  // Owned by the canvas; null until Font is called.
  HFONT font = nullptr;

  Canvas(int width, int height, uint32_t fill = kWhite) : SurfaceCanvas(width, height, fill) {
    // With a transparent background and black text, whatever differs from the fill colour is ink,
    // which Ink and InkBox rely on.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
  }
  ~Canvas() {
    // The font goes after the DC it is selected into.
    DeleteDC(dc);
    // The base destructor runs next and deletes dc again; the null keeps it from using the handle
    // that has just been deleted.
    dc = nullptr;
    if (font) DeleteObject(font);
  }
  // Replaces the canvas's font. The default quality turns antialiasing off, so the ink has hard
  // edges that pixel comparisons can rely on. Escapement is in tenths of a degree.
  void Font(const std::string& face, int height, LONG weight = FW_NORMAL, BYTE quality = NONANTIALIASED_QUALITY,
            LONG escapement = 0, bool underline = false) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfQuality = quality;
    lf.lfEscapement = escapement;
    lf.lfUnderline = underline ? 1 : 0;
    SetFaceName(lf, face);
    HFONT f = CreateFontIndirect(&lf);
    // The new font is selected before the old one is deleted, since a font should not be deleted
    // while a DC still uses it.
    SelectObject(dc, f);
    if (font) DeleteObject(font);
    font = f;
  }
  bool Ink(int x, int y, uint32_t bg = kWhite) const { return At(x, y) != bg; }
  // Bounding box of pixels differing from bg; empty when none.
  RECT InkBox(uint32_t bg = kWhite) const {
    // Starts inside out, so the first ink pixel sets all four sides. Right and Bottom are
    // exclusive: a lone pixel at (5, 6) gives {5, 6, 6, 7}.
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Ink(x, y, bg)) r = {std::min<int>(r.Left, x), std::min<int>(r.Top, y), std::max<int>(r.Right, x + 1),
                                std::max<int>(r.Bottom, y + 1)};
    // Without ink the rectangle is still inside out, and an all-zero one is returned instead.
    return r.IsEmpty() ? RECT{} : r;
  }
  TEXTMETRIC Metrics() const {
    TEXTMETRIC tm;
    EXPECT_TRUE(GetTextMetrics(dc, &tm));
    return tm;
  }
  // The advance width of the string, which can differ from the width of its ink.
  int Width(const std::string& s) const {
    SIZE sz;
    EXPECT_TRUE(GetTextExtentPoint32(dc, s, &sz));
    return sz.cx;
  }
};

// ---------------------------------------------------------------- fonts and metrics

struct MetricsCase {
  const char* face;
  // Negative asks for the size of the em, positive for the height of the whole cell.
  int height;
  LONG weight;
  const char* family;  // the installed family it must be drawn with
};

class FontMetricsTest : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(FontMetricsTest, CellIsAscentPlusDescentAndHeightFollowsTheSignConvention) {
  const MetricsCase& c = GetParam();
  Canvas cv(4, 4);
  cv.Font(c.face, c.height, c.weight, DEFAULT_QUALITY);
  const TEXTMETRIC tm = cv.Metrics();
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmInternalLeading, 0);
  EXPECT_GE(tm.tmExternalLeading, 0);
  // The em is the cell without its internal leading, so -11 requires tmHeight - tmInternalLeading
  // to be 11. A positive 20 requires tmHeight itself to be 20.
  if (c.height < 0) {
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);
  } else {
    EXPECT_EQ(tm.tmHeight, c.height);
  }
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_EQ(tm.tmWeight, c.weight);
  // The DC reports the name that was asked for, while the realized font names the family that
  // really draws: Tahoma is reported, Liberation Sans is used.
  EXPECT_EQ(GetTextFace(cv.dc), c.face);
  EXPECT_EQ(RealizedFontOf(cv.dc)->Metrics().familyName, c.family);
}

// Includes an unknown face, which falls back to Liberation Sans, and the extreme heights -200 and
// 1, where rounding of the metrics is most likely to break the sums.
INSTANTIATE_TEST_SUITE_P(
    Faces, FontMetricsTest,
    ::testing::Values(MetricsCase{"Tahoma", -11, FW_NORMAL, "Liberation Sans"},
                      MetricsCase{"MS Shell Dlg 2", -11, FW_NORMAL, "Liberation Sans"},
                      MetricsCase{"Segoe UI", -12, FW_BOLD, "Liberation Sans"},
                      MetricsCase{"Arial", 20, FW_NORMAL, "Liberation Sans"},
                      MetricsCase{"Verdana", -13, FW_NORMAL, "DejaVu Sans"},
                      MetricsCase{"Times New Roman", -16, FW_NORMAL, "Liberation Serif"},
                      MetricsCase{"Courier New", 15, FW_NORMAL, "Liberation Mono"},
                      MetricsCase{"DejaVu Serif", -14, FW_NORMAL, "DejaVu Serif"},
                      MetricsCase{"No Such Face At All", -11, FW_NORMAL, "Liberation Sans"},
                      MetricsCase{"Tahoma", -200, FW_NORMAL, "Liberation Sans"},
                      MetricsCase{"Tahoma", 1, FW_NORMAL, "Liberation Sans"}));

TEST(FontTest, FixedPitchFaceHasEqualAdvancesAndReportsIt) {
  Canvas cv(4, 4);
  cv.Font("Courier New", -13);
  // One entry for each character from 32 to 126: 126 - 32 + 1 = 95.
  int widths[95];
  ASSERT_TRUE(GetCharWidth32(cv.dc, 32, 126, widths));
  for (int wdt : widths) EXPECT_EQ(wdt, widths[0]);
  // The flag works backwards from its name: the bit is clear for fixed pitch and set for variable
  // pitch.
  EXPECT_EQ(cv.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  cv.Font("Tahoma", -13);
  EXPECT_NE(cv.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
}

TEST(FontTest, BoldIsWiderThanRegular) {
  Canvas cv(4, 4);
  cv.Font("Tahoma", -13, FW_NORMAL);
  const int regular = cv.Width("Hamburgefonstiv");
  cv.Font("Tahoma", -13, FW_BOLD);
  EXPECT_GT(cv.Width("Hamburgefonstiv"), regular);
}

// A program that starts the engine on its thread and then measures text at
// once, from several threads, measures what one that never started it does.
// The child is a fresh process (the test runs again there up to the
// statement), where no font has been used yet.
TEST(FontTest, AnEngineStartedOnAThreadMeasuresAsOneMadeOnFirstUse) {
  // In this style gtest runs the program again for the child instead of only forking, so the child
  // does not inherit fonts the parent has already used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto measureFromThreads = [] {
    // Started twice in a row, so a repeated start has to be harmless too.
    fontengine::StartFontEngine();
    fontengine::StartFontEngine();
    std::vector<int> widths(4, 0);
    std::vector<std::thread> threads;
    for (int& w : widths)
      threads.emplace_back([&w] {
        // Each thread has its own canvas and writes its own element of widths. The vector is not
        // resized meanwhile, and the joins below come before anything is read.
        Canvas cv(4, 4);
        cv.Font("Tahoma", -13, FW_BOLD);
        w = cv.Width("Hamburgefonstiv");
      });
    for (std::thread& t : threads) t.join();
    for (int w : widths)
      if (w != widths[0]) std::_Exit(1);
    // Death tests capture stderr. The semicolon ends the number, so that a width of 12 is not
    // found inside 123.
    std::fprintf(stderr, "width=%d;\n", widths[0]);
    // Ends the child at once, without running destructors or exit handlers that could disturb the
    // result.
    std::_Exit(0);
  };
  std::string childSaid;
  // The matcher accepts all output and just keeps it, because the width to compare with is not
  // known yet.
  EXPECT_EXIT(measureFromThreads(), ::testing::ExitedWithCode(0), ::testing::Truly([&](const std::string& err) {
                childSaid = err;
                return true;
              }));
  // The parent measures after the child has finished. The child repeats the test up to the
  // statement, so measuring earlier would use a font there before the engine is started on its
  // thread.
  Canvas cv(4, 4);
  cv.Font("Tahoma", -13, FW_BOLD);
  const int expected = cv.Width("Hamburgefonstiv");
  ASSERT_GT(expected, 0);
  EXPECT_NE(childSaid.find("width=" + std::to_string(expected) + ";"), std::string::npos) << childSaid;
}

TEST(FontTest, ExtentsAddAdvancesCharacterExtraAndCountCodePoints) {
  Canvas cv(4, 4);
  cv.Font("Tahoma", -13);
  int a, b, ae;
  GetCharWidth32(cv.dc, 'a', 'a', &a);
  GetCharWidth32(cv.dc, 'b', 'b', &b);
  GetCharWidth32(cv.dc, U'\u00E4', U'\u00E4', &ae);
  EXPECT_EQ(cv.Width("ab"), a + b);
  SIZE sz;
  // The length counts characters, not bytes. The literal is split because the hex escape would
  // otherwise take in the letters a and b as further digits.
  ASSERT_TRUE(GetTextExtentPoint32(cv.dc, "\xC3\xA4" "ab", 2, &sz));  // two code points: "äa"
  EXPECT_EQ(sz.cx, ae + a);
  EXPECT_EQ(sz.cy, cv.Metrics().tmHeight);
  SetTextCharacterExtra(cv.dc, 3);
  // The extra space is added after each character, the last one included: 2 * 3 = 6.
  EXPECT_EQ(cv.Width("ab"), a + b + 6);

  ABC abc;
  ASSERT_TRUE(GetCharABCWidths(cv.dc, 'b', 'b', &abc));
  // The space before, the black part and the space after add up to the advance. The outer two can
  // be negative, so the unsigned middle part is converted before adding.
  EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, b);
}

TEST(FontTest, ExtentExReportsCumulativeWidthsAndFitCount) {
  Canvas cv(4, 4);
  cv.Font("Tahoma", -13);
  const std::string text = "abcdef";
  int dx[6];
  int fit = -1;
  SIZE sz;
  // The limit is inclusive: a width of exactly "abc" fits three characters, and one pixel less,
  // below, fits two.
  ASSERT_TRUE(GetTextExtentExPoint(cv.dc, text, -1, cv.Width("abc"), &fit, dx, &sz));
  EXPECT_EQ(fit, 3);
  // Entry i is the width of the first i + 1 characters. All six are filled in, also those past the
  // fit.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dx[i], cv.Width(text.substr(0, size_t(i) + 1)));
  EXPECT_EQ(sz.cx, dx[5]);
  ASSERT_TRUE(GetTextExtentExPoint(cv.dc, text, -1, cv.Width("abc") - 1, &fit, nullptr, &sz));
  EXPECT_EQ(fit, 2);
}

// ---------------------------------------------------------------- TextOut

struct AlignCase {
  UINT align;
  int dxFromWidth;  // horizontal shift of the ink against TA_LEFT, in units of text width / 2 (0, -1, -2)
  int dyKind;       // 0 top, 1 baseline (-ascent), 2 bottom (-height)
};

class TextAlignTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignTest, InkMovesByTheAlignmentOffset) {
  const AlignCase& c = GetParam();
  // ref keeps the default alignment, left and top, and serves as the zero point for the shifts.
  Canvas ref(200, 100), cv(200, 100);
  ref.Font("Tahoma", -16);
  cv.Font("Tahoma", -16);
  const std::string text = "HIH";
  ASSERT_TRUE(TextOut(ref.dc, 80, 50, text));
  SetTextAlign(cv.dc, c.align);
  ASSERT_TRUE(TextOut(cv.dc, 80, 50, text));
  const TEXTMETRIC tm = cv.Metrics();
  const int width = cv.Width(text);
  // Half the width is rounded down before it is negated, so a width of 31 moves the ink by -15.
  const int dx = c.dxFromWidth == 0 ? 0 : (c.dxFromWidth == -1 ? -(width / 2) : -width);
  const int dy = c.dyKind == 0 ? 0 : (c.dyKind == 1 ? -tm.tmAscent : -tm.tmHeight);
  const RECT a = ref.InkBox(), b = cv.InkBox();
  // Two blank canvases would give equal boxes and satisfy the size checks, so ink is required
  // first.
  ASSERT_FALSE(a.IsEmpty());
  EXPECT_EQ(b.Left - a.Left, dx);
  EXPECT_EQ(b.Top - a.Top, dy);
  // Equal sizes show that the ink was moved, not cut or drawn differently.
  EXPECT_EQ(b.Width(), a.Width());
  EXPECT_EQ(b.Height(), a.Height());
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignTest,
                         ::testing::Values(AlignCase{TA_TOP | TA_LEFT, 0, 0}, AlignCase{TA_BASELINE, 0, 1},
                                           AlignCase{TA_BOTTOM, 0, 2}, AlignCase{TA_RIGHT, -2, 0},
                                           AlignCase{TA_CENTER | TA_BASELINE, -1, 1}));

TEST(TextOutTest, CapitalLettersStandOnTheBaseline) {
  Canvas cv(100, 60);
  cv.Font("Tahoma", -20);
  SetTextAlign(cv.dc, TA_BASELINE);
  TextOut(cv.dc, 10, 40, "HEH");
  // Bottom is exclusive, so the last ink row is 39, directly above the baseline. H and E have flat
  // feet that do not dip below it.
  EXPECT_EQ(cv.InkBox().Bottom, 40);
}

TEST(TextOutTest, OpaqueModeFillsTheWholeCellAndTransparentLeavesIt) {
  const uint32_t red = 0x00FF0000;  // 0xAARRGGBB on the surface
  Canvas cv(120, 60);
  cv.Font("Tahoma", -13, FW_NORMAL, DEFAULT_QUALITY);
  SetBkMode(cv.dc, OPAQUE);
  SetBkColor(cv.dc, RGB(255, 0, 0));
  TextOut(cv.dc, 10, 20, "Wig");
  const int width = cv.Width("Wig");
  const int height = cv.Metrics().tmHeight;
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      // The cell is the text's extent by the font's height, starting at the reference point.
      const bool inCell = x >= 10 && x < 10 + width && y >= 20 && y < 20 + height;
      if (inCell) {
        // Glyph edges may be blended, but they mix black with red and so do not become white.
        EXPECT_NE(cv.At(x, y), kWhite) << x << "," << y;
      } else {
        EXPECT_EQ(cv.At(x, y), kWhite) << x << "," << y;
      }
    }
  // The background is the background colour wherever no glyph touches it.
  EXPECT_EQ(cv.At(10, 20), red);

  Canvas tr(120, 60);
  tr.Font("Tahoma", -13, FW_NORMAL, DEFAULT_QUALITY);
  TextOut(tr.dc, 10, 20, "Wig");
  EXPECT_EQ(tr.At(10, 20), kWhite);
}

TEST(TextOutTest, DrawsThroughTheOriginAndTheClip) {
  Canvas plain(100, 40), moved(100, 40), clipped(100, 40);
  for (Canvas* c : {&plain, &moved, &clipped}) c->Font("Tahoma", -16);
  TextOut(plain.dc, 20, 10, "HiW");
  // Origin (15, 6) plus (5, 4) is (20, 10), the place where plain is drawn, so the pixel arrays
  // have to be identical.
  SetViewportOrgEx(moved.dc, 15, 6, nullptr);
  TextOut(moved.dc, 5, 4, "HiW");
  EXPECT_TRUE(moved.px == plain.px);
  IntersectClipRect(clipped.dc, 0, 0, 25, 40);
  TextOut(clipped.dc, 20, 10, "HiW");
  const RECT ink = clipped.InkBox();
  EXPECT_FALSE(ink.IsEmpty());
  EXPECT_LE(ink.Right, 25);
  // Left of the clip edge the ink must match the unclipped text, so clipping neither moves nor
  // reshapes glyphs.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 25; ++x) EXPECT_EQ(clipped.At(x, y), plain.At(x, y));
}

TEST(TextOutTest, UpdateCpAdvancesTheCurrentPosition) {
  Canvas cv(200, 40);
  cv.Font("Tahoma", -13);
  SetTextAlign(cv.dc, TA_UPDATECP);
  MoveToEx(cv.dc, 7, 5, nullptr);
  TextOut(cv.dc, 100, 100, "abc");  // the coordinates are ignored
  POINT p;
  GetCurrentPositionEx(cv.dc, &p);
  // Moved on by the text's advance width from x = 7; y stays.
  EXPECT_EQ(p, (POINT{7 + cv.Width("abc"), 5}));
  EXPECT_LT(cv.InkBox().Bottom, 40);
}

TEST(TextOutTest, VerticalFontsRunUpAndDown) {
  Canvas up(80, 200), down(80, 200);
  // 900 tenths are 90 degrees and 2700 are 270.
  up.Font("Tahoma", -16, FW_NORMAL, NONANTIALIASED_QUALITY, 900);
  down.Font("Tahoma", -16, FW_NORMAL, NONANTIALIASED_QUALITY, 2700);
  const std::string text = "MMMMMM";
  TextOut(up.dc, 30, 150, text);
  TextOut(down.dc, 50, 50, text);
  // Extents are measured along the baseline, so for these fonts the width is the vertical length
  // of the text.
  const int len = up.Width(text);
  const int cell = up.Metrics().tmHeight;
  const RECT u = up.InkBox(), d = down.InkBox();
  // 90 degrees: the baseline runs upwards from the reference point, glyph tops face left.
  EXPECT_LE(u.Bottom, 150);
  EXPECT_GE(u.Top, 150 - len);
  EXPECT_GE(u.Left, 30);
  EXPECT_LE(u.Right, 30 + cell);
  // The bounds above would also hold for ink that is too short; this requires it to fill three
  // quarters of the length.
  EXPECT_GT(u.Height(), len * 3 / 4);
  // 270 degrees: downwards, glyph tops face right.
  EXPECT_GE(d.Top, 50);
  EXPECT_LE(d.Bottom, 50 + len);
  EXPECT_LE(d.Right, 50);
  EXPECT_GE(d.Left, 50 - cell);
  EXPECT_GT(d.Height(), len * 3 / 4);
}

TEST(TextOutTest, UnderlineRunsUnderTheWholeText) {
  Canvas plain(120, 40), under(120, 40);
  plain.Font("Tahoma", -16);
  under.Font("Tahoma", -16, FW_NORMAL, NONANTIALIASED_QUALITY, 0, true);
  TextOut(plain.dc, 10, 5, "a b");
  TextOut(under.dc, 10, 5, "a b");
  const int ascent = plain.Metrics().tmAscent;
  const int width = plain.Width("a b");
  int added = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (under.Ink(x, y) && !plain.Ink(x, y)) {
        ++added;
        EXPECT_GE(y, 5 + ascent);
        EXPECT_GE(x, 10);
        EXPECT_LT(x, 10 + width);
      }
  EXPECT_GE(added, width);  // a full row at least, across the space too
}

// ---------------------------------------------------------------- ExtTextOut

TEST(ExtTextOutTest, OpaqueRectangleIsFilledAndClippedTextStaysInside) {
  Canvas cv(120, 50);
  cv.Font("Tahoma", -20);
  SetBkColor(cv.dc, RGB(0, 0, 255));
  const RECT r{10, 10, 40, 30};
  // Eight wide letters need far more than the 30 pixels of the rectangle, so clipping has to cut
  // them.
  ASSERT_TRUE(ExtTextOut(cv.dc, 12, 12, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWW"));
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      if (!r.Contains({x, y})) {
        EXPECT_EQ(cv.At(x, y), kWhite) << x << "," << y;
      }
    }
  // The text starts 2 pixels in from the corner, so the corner shows the plain background. Blue is
  // the low byte on the surface.
  EXPECT_EQ(cv.At(10, 10), 0x000000FFu);
}

TEST(ExtTextOutTest, SpacingArrayPlacesEachCharacter) {
  Canvas cv(200, 40);
  cv.Font("Tahoma", -16);
  // These distances replace the font's own advances.
  const int dx[4] = {30, 30, 30, 30};
  ExtTextOut(cv.dc, 10, 5, 0, nullptr, "IIII", -1, dx);
  // Starting columns of the four ink clusters.
  std::vector<int> starts;
  bool prev = false;
  for (int x = 0; x < cv.w; ++x) {
    bool any = false;
    for (int y = 0; y < cv.h; ++y) any = any || cv.Ink(x, y);
    // A cluster starts at an inked column that follows a blank one. This works because the spacing
    // of 30 is much wider than the letter.
    if (any && !prev) starts.push_back(x);
    prev = any;
  }
  ASSERT_EQ(starts.size(), 4u);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 30);
}

// ---------------------------------------------------------------- DrawText

struct EllipsisCase {
  UINT flag;
  const char* text;
  // Width of the rectangle in pixels, too small for the text in each case, so that an ellipsis is
  // needed.
  int width;
  const char* mustEndWith;
};

class EllipsisTest : public ::testing::TestWithParam<EllipsisCase> {};

TEST_P(EllipsisTest, ShownTextFitsAndEndsAsTheRuleSays) {
  const EllipsisCase& c = GetParam();
  Canvas cv(400, 40);
  cv.Font("Tahoma", -13);
  RECT r{10, 5, 10 + c.width, 30};
  std::string shown;
  // shown receives the text as it was shortened. Clipping is off, so drawing past the rectangle
  // would not be hidden.
  DrawText(cv.dc, c.text, -1, &r, DT_SINGLELINE | DT_NOCLIP | DT_MODIFYSTRING | c.flag, &shown);
  EXPECT_LE(cv.Width(shown), c.width) << shown;
  const std::string tail = c.mustEndWith;
  // Guards the subtraction below, which would wrap round if shown were shorter than tail.
  ASSERT_GE(shown.size(), tail.size());
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << shown;
  EXPECT_NE(shown.find("..."), std::string::npos);
  // Even without clipping nothing is drawn past the rectangle.
  EXPECT_LE(cv.InkBox().Right, 10 + c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EllipsisTest,
    ::testing::Values(EllipsisCase{DT_END_ELLIPSIS, "Supercalifragilisticexpialidocious", 60, "..."},
                      EllipsisCase{DT_END_ELLIPSIS, "Supercalifragilisticexpialidocious", 12, "..."},
                      EllipsisCase{DT_WORD_ELLIPSIS, "alpha beta gamma delta epsilon", 90, "..."},
                      EllipsisCase{DT_PATH_ELLIPSIS, "C:\\Program Files\\A Rather Long Folder\\file.txt", 120,
                                   "\\file.txt"},
                      EllipsisCase{DT_PATH_ELLIPSIS, "/home/user/some/deeply/nested/folder/photo.mpo", 110,
                                   "/photo.mpo"}));

TEST(DrawTextTest, EndEllipsisKeepsAPrefixAndLeavesFittingTextAlone) {
  Canvas cv(300, 40);
  cv.Font("Tahoma", -13);
  const std::string word = "Supercalifragilisticexpialidocious";
  RECT r{0, 0, 70, 20};
  std::string shown;
  DrawText(cv.dc, word, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, &shown);
  ASSERT_GT(shown.size(), 3u);
  // Cuts off the three dots, leaving the part of the word that was kept.
  const std::string kept = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(word.substr(0, kept.size()), kept);
  // One more character would not have fitted.
  EXPECT_GT(cv.Width(word.substr(0, kept.size() + 1) + "..."), 70);

  RECT wide{0, 0, 300, 20};
  DrawText(cv.dc, word, -1, &wide, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, &shown);
  EXPECT_EQ(shown, word);
}

// Lines of greedy word wrapping, computed here from word widths.
int ExpectedLines(const Canvas& cv, const std::vector<std::string>& words, int width) {
  int lines = 1;
  std::string line;
  for (const std::string& w : words) {
    const std::string candidate = line.empty() ? w : line + " " + w;
    // A word that starts a line is accepted even when it is too wide, so no empty line is counted.
    if (!line.empty() && cv.Width(candidate) > width) {
      ++lines;
      line = w;
    } else {
      line = candidate;
    }
  }
  return lines;
}

TEST(DrawTextTest, CalcRectWithWordBreakGivesLinesTimesLineHeight) {
  Canvas cv(10, 10);
  cv.Font("Tahoma", -13);
  const std::vector<std::string> words = {"one", "two", "three", "four", "five", "six", "seven"};
  std::string text;
  int longest = 0;
  for (const std::string& w : words) {
    text += (text.empty() ? "" : " ") + w;
    // The width of the longest word is the narrowest at which each word still fits on a line.
    longest = std::max(longest, cv.Width(w));
  }
  const int lineH = cv.Metrics().tmHeight;
  for (int width : {longest, cv.Width("one two") + 3, cv.Width("one two three") + 1, cv.Width(text) + 5}) {
    // The bottom of 8 has no bearing on the result: calculation replaces right and bottom and
    // keeps left and top.
    RECT r{5, 7, 5 + width, 8};
    const int h = DrawText(cv.dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    const int lines = ExpectedLines(cv, words, width);
    EXPECT_EQ(h, lines * lineH) << width;
    EXPECT_EQ(r.Bottom - r.Top, lines * lineH);
    EXPECT_EQ(r.Top, 7);
    EXPECT_EQ(r.Left, 5);
    EXPECT_LE(r.Width(), width);
  }
}

TEST(DrawTextTest, CalcRectCountsHardBreaksAndWidensForALongWord) {
  Canvas cv(10, 10);
  cv.Font("Tahoma", -13);
  const int lineH = cv.Metrics().tmHeight;
  RECT r{0, 0, 500, 0};
  // A carriage return with a line feed is one break, and each of them alone is one as well, so the
  // text has four lines: a, bb, ccc and d.
  EXPECT_EQ(DrawText(cv.dc, "a\r\nbb\nccc\rd", -1, &r, DT_CALCRECT), 4 * lineH);
  EXPECT_EQ(r.Right, cv.Width("ccc"));
  RECT none{3, 4, 50, 60};
  // Empty text has no lines, so the rectangle shrinks to its top left corner.
  EXPECT_EQ(DrawText(cv.dc, "", -1, &none, DT_CALCRECT), 0);
  EXPECT_EQ(none, (RECT{3, 4, 3, 4}));

  // Without the edit-control rule a word is never split: the rectangle grows to hold it.
  const std::string word = "Unbreakable";
  RECT narrow{0, 0, 10, 0};
  // The word overflows its line and x follows on a second one.
  EXPECT_EQ(DrawText(cv.dc, word + " x", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * lineH);
  EXPECT_EQ(narrow.Right, cv.Width(word));

  // With it the word is split between characters, as many as fit on each line.
  const int width = cv.Width("Unbr");
  RECT split{0, 0, width, 0};
  int expected = 0;
  for (size_t at = 0; at < word.size(); ++expected) {
    int fit = 0;
    SIZE sz;
    GetTextExtentExPoint(cv.dc, word.substr(at), -1, width, &fit, nullptr, &sz);
    // At least one character goes on each line, so the loop ends even when none fits.
    at += size_t(std::max(fit, 1));
  }
  EXPECT_EQ(DrawText(cv.dc, word, -1, &split, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL), expected * lineH);
}

TEST(DrawTextTest, SingleLineAlignmentAndReturnValue) {
  Canvas cv(200, 100);
  cv.Font("Tahoma", -13);
  const int lineH = cv.Metrics().tmHeight;
  const int width = cv.Width("Mid");
  RECT r{20, 10, 180, 90};
  const int ret = DrawText(cv.dc, "Mid", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  const int top = (10 + 90 - lineH) / 2;
  // The return value runs from the rectangle's top to the bottom of the text. With a line height
  // of 16, top is (100 - 16) / 2 = 42 and the result 42 - 10 + 16 = 48.
  EXPECT_EQ(ret, top - 10 + lineH);
  const RECT ink = cv.InkBox();
  EXPECT_GE(ink.Left, (20 + 180 - width) / 2 - 1);
  EXPECT_LE(ink.Right, (20 + 180 + width) / 2 + 1);
  EXPECT_GE(ink.Top, top);
  EXPECT_LE(ink.Bottom, top + lineH);

  Canvas right(200, 100);
  right.Font("Tahoma", -13);
  RECT rr{20, 10, 180, 90};
  // Text aligned to the bottom ends at 90, so the result is the whole height, 90 - 10 = 80.
  EXPECT_EQ(DrawText(right.dc, "Mid", -1, &rr, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM), 80);
  EXPECT_LE(right.InkBox().Right, 180);
  EXPECT_GE(right.InkBox().Top, 90 - lineH);
}

TEST(DrawTextTest, TextIsClippedToTheRectangleUnlessNoClip) {
  Canvas cv(200, 40), nc(200, 40);
  cv.Font("Tahoma", -16);
  nc.Font("Tahoma", -16);
  RECT r{10, 5, 40, 30};
  // The rectangle is 30 pixels wide, much less than the text, so the same call with and without
  // DT_NOCLIP must differ.
  DrawText(cv.dc, "WWWWWWWW", -1, &r, DT_SINGLELINE);
  EXPECT_LE(cv.InkBox().Right, 40);
  DrawText(nc.dc, "WWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(nc.InkBox().Right, 40);
}

// Pixels that b has and a lacks, as a bounding box.
RECT ExtraInk(const Canvas& a, const Canvas& b) {
  // Built like Canvas::InkBox, starting inside out. The loops follow b's size, so a must be at
  // least as large.
  RECT r{b.w, b.h, 0, 0};
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      if (b.Ink(x, y) && !a.Ink(x, y))
        r = {std::min<int>(r.Left, x), std::min<int>(r.Top, y), std::max<int>(r.Right, x + 1), std::max<int>(r.Bottom, y + 1)};
  return r.IsEmpty() ? RECT{} : r;
}

// Compares all stored bits of the two arrays, the top byte of each pixel too.
bool SamePixels(const Canvas& a, const Canvas& b) { return a.px == b.px; }

TEST(DrawTextTest, PrefixUnderlinesTheMarkedCharacter) {
  const UINT f = DT_SINGLELINE | DT_NOCLIP;
  auto draw = [&](Canvas& cv, const char* text, UINT extra) {
    cv.Font("Tahoma", -16);
    RECT r{10, 5, 190, 35};
    DrawText(cv.dc, text, -1, &r, f | extra);
  };
  Canvas plain(200, 40), marked(200, 40), literal(200, 40), noPrefix(200, 40), hidden(200, 40), only(200, 40);
  draw(plain, "ABC", DT_NOPREFIX);
  draw(marked, "A&BC", 0);
  // The letters are the same on both canvases, so the difference is the underline alone. The
  // checks below place it under the B and below the baseline.
  const RECT u = ExtraInk(plain, marked);
  ASSERT_FALSE(u.IsEmpty());
  const int ascent = plain.Metrics().tmAscent;
  EXPECT_GE(u.Left, 10 + plain.Width("A"));
  EXPECT_LE(u.Right, 10 + plain.Width("AB"));
  EXPECT_GE(u.Top, 5 + ascent);

  // "&&" is a literal ampersand, drawn exactly like the unprefixed text.
  draw(literal, "A&&B", 0);
  draw(noPrefix, "A&B", DT_NOPREFIX);
  EXPECT_TRUE(SamePixels(literal, noPrefix));

  // DT_HIDEPREFIX drops the mark without underlining; DT_PREFIXONLY draws only the underline.
  draw(hidden, "A&BC", DT_HIDEPREFIX);
  EXPECT_TRUE(SamePixels(hidden, plain));
  draw(only, "A&BC", DT_PREFIXONLY);
  // The underline must sit exactly where the full drawing puts it, although no letters are drawn.
  EXPECT_EQ(only.InkBox(), u);
}

TEST(DrawTextTest, ExpandTabsMovesToTheNextTabStop) {
  Canvas cv(10, 10);
  cv.Font("Tahoma", -13);
  const int ave = cv.Metrics().tmAveCharWidth;
  int b;
  GetCharWidth32(cv.dc, 'b', 'b', &b);
  RECT r{0, 0, 1000, 0};
  DrawText(cv.dc, "a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  // Tab stops are 8 average character widths apart by default, so b starts at the first stop and
  // ends one advance later.
  EXPECT_EQ(r.Right, 8 * ave + b);
  DRAWTEXTPARAMS p;
  p.iTabLength = 3;
  RECT e{0, 0, 1000, 0};
  DrawTextEx(cv.dc, "a\tb", -1, &e, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS, &p);
  EXPECT_EQ(e.Right, 3 * ave + b);

  // DT_TABSTOP puts the tab size in the second byte (which then holds no other flags).
  Canvas tab(200, 30), ref(200, 30);
  tab.Font("Tahoma", -13);
  ref.Font("Tahoma", -13);
  RECT t{0, 0, 200, 30};
  // A tab size of 4 goes into bits 8 to 15. The two TextOut calls below draw the letters where
  // that layout must put them.
  DrawText(tab.dc, "a\tb", -1, &t, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4u << 8));
  TextOut(ref.dc, 0, 0, "a");
  TextOut(ref.dc, 4 * ave, 0, "b");
  EXPECT_TRUE(tab.px == ref.px);
}

TEST(DrawTextTest, EditControlDropsAPartlyVisibleLastLineAndMarksTheCut) {
  Canvas cv(200, 100);
  cv.Font("Tahoma", -13);
  const int lineH = cv.Metrics().tmHeight;
  // Room for two and a half lines, so the third line is visible only in part.
  RECT r{0, 0, 200, lineH * 2 + lineH / 2};
  std::string shown;
  DrawText(cv.dc, "first\nsecond\nthird\nfourth", -1, &r,
           DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_MODIFYSTRING, &shown);
  // The third line is left out whole, and the ellipsis goes on the last line kept although that
  // line would have fitted.
  EXPECT_EQ(shown, "first\nsecond...");
  EXPECT_LE(cv.InkBox().Bottom, 2 * lineH);
}

TEST(DrawTextTest, ExMarginsNarrowTheLayoutAndReportLength) {
  Canvas cv(10, 10);
  cv.Font("Tahoma", -13);
  DRAWTEXTPARAMS p;
  p.iLeftMargin = 4;
  p.iRightMargin = 6;
  RECT r{0, 0, 0, 0};
  DrawTextEx(cv.dc, "\xC3\xA4" "bc", -1, &r, DT_CALCRECT | DT_SINGLELINE, &p);
  // The calculated rectangle includes both margins: 4 and 6 are added to the text's width.
  EXPECT_EQ(r.Right, 4 + cv.Width("\xC3\xA4" "bc") + 6);
  // Three characters, although the first takes two bytes.
  EXPECT_EQ(p.uiLengthDrawn, 3u);
}

TEST(MarlettTest, CheckBoxFaceFillsTheEmSquare) {
  Canvas cv(40, 40);
  cv.Font("Marlett", -13);
  const TEXTMETRIC tm = cv.Metrics();
  // For this face the cell is just the em, 13 pixels, with no internal leading on top.
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(cv.Width("g"), 13);
  EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
  TextOut(cv.dc, 5, 6, "g");
  // The glyph fills its cell: 5 + 13 = 18 and 6 + 13 = 19. The loop below checks that it has no
  // holes.
  EXPECT_EQ(cv.InkBox(), (RECT{5, 6, 18, 19}));
  for (int y = 6; y < 19; ++y)
    for (int x = 5; x < 18; ++x) EXPECT_EQ(cv.At(x, y), 0u);
}

TEST(MarlettTest, FramePiecesTileTheBoxWithoutOverlap) {
  // The four check-box frame glyphs cover exactly the two outer rings of the 13 x 13 box.
  int cover[13][13] = {};
  for (const char* g : {"c", "d", "e", "f"}) {
    // Each piece has its own canvas, so a pixel painted by two pieces counts 2 instead of being
    // hidden under the same black.
    Canvas cv(13, 13);
    cv.Font("Marlett", -13);
    TextOut(cv.dc, 0, 0, g);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) cover[y][x] += cv.Ink(x, y) ? 1 : 0;
  }
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      // Distance to the nearest side of the box: 0 on the outermost ring, 1 on the next, so (1, 6)
      // must be covered once and (2, 6) not at all.
      const int ring = std::min(std::min(x, y), std::min(12 - x, 12 - y));
      EXPECT_EQ(cover[y][x], ring < 2 ? 1 : 0) << x << "," << y;
    }
}

}  // namespace
}  // namespace win

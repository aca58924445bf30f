// The processing component's operations: their common pattern over the
// source formats (size, format, undo entry, finish events, progress), their
// results against Pillow and against formulas evaluated here, the selection
// mask, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iemask.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/processing/iefillrect.h"
#include "imaging/processing/voviderproccomp.h"
#include "platform/gdi/imagegate.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "tests/imaging/processing/fakelayerview.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace {

// A picture whose every pixel differs from its neighbours, in any format.
void Paint(TIEBitmap& b, int32_t w, int32_t h, TIEPixelFormat f) {
  // In a helper, ASSERT returns from the helper and not from the test, so a failed allocation is
  // reported here while the caller goes on.
  ASSERT_TRUE(b.Allocate(w, h, f));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The value wraps at 256. One step to the right adds 37 and one step down adds 91, neither a
      // multiple of 256, so direct neighbours differ.
      const uint8_t v = uint8_t(x * 37 + y * 91 + 5);
      switch (f) {
        case ie1g:
          break;  // whole bytes below
        case ie16g:
          // Multiplying by 257 spreads a byte over the whole 16-bit range: 0 stays 0 and 255
          // becomes 65535.
          b.SetPixelWord(x, y, uint16_t(v * 257));
          break;
        case ie32f:
          b.SetPixelFloat(x, y, v / 255.0f);
          break;
        case ieRGB48:
          b.SetPixel48(x, y, TRGB48{uint16_t(v * 257), uint16_t((255 - v) * 257), uint16_t(x * 1000)});
          break;
        case ie24RGB:
          b.SetPixel24(x, y, TRGB{v, uint8_t(255 - v), uint8_t(x * 40 + y)});
          break;
        case ieCMYK:
        case ieCIELab:
        case ie32RGB:
          // The factor gives the four bytes of the pixel different multiples of v. The product can
          // pass 32 bits for large v, where unsigned arithmetic simply wraps.
          b.SetPixelDWord(x, y, uint32_t(v) * 0x01030507u);
          break;
        default:
          b.SetPixelByte(x, y, v);
      }
    }
  if (f == ie1g)
    for (int32_t y = 0; y < h; ++y) {
      // Eight pixels share a byte here, so rows are written as bytes: 0xA5 in row 0, 0xA5 ^ 0x3C =
      // 0x99 in row 1, 0xDD in row 2. This also sets the unused bits at the end of a row.
      auto* row = static_cast<uint8_t*>(b.GetScanline(y));
      for (int32_t i = 0; i < b.GetRowLen(); ++i) row[i] = uint8_t(0xA5 ^ (y * 0x3C));
    }
  if (f == ie8p)
    for (int32_t i = 0; i < 256; ++i) b.SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)});
}

// The first component is the seed itself, so two different seeds can't give the same colour.
TRGB Pixel(uint8_t seed) { return TRGB{seed, uint8_t(seed * 5), uint8_t(255 - seed)}; }

// A 24-bit picture of distinct colours.
std::unique_ptr<TIEBitmap> Picture24(int32_t w, int32_t h) {
  // The seed wraps at 256, so a picture has at most 256 colours; the tests keep to small sizes.
  auto b = TIEBitmap::CreateSized(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixel24(x, y, Pixel(uint8_t(x * 29 + y * 71 + 3)));
  return b;
}

// The pixels of a 24-bit picture as Pillow's RGB bytes.
std::string RgbBytes(TIEBitmap& b) {
  // Rows run from top to bottom, without padding and with red first. TRGB is stored blue first, so
  // the fields are written out by name instead of copying whole rows.
  std::string s;
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      const TRGB p = b.GetPixel24(x, y);
      s += char(p.r);
      s += char(p.g);
      s += char(p.b);
    }
  return s;
}

// Runs a Pillow expression on `im` (the picture) and returns the result's RGB bytes.
std::string PilResult(TIEBitmap& b, const std::string& expression) {
  // dir has to live until the return value has been read from it, so it belongs to this function
  // and not to a smaller block.
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "in.rgb", RgbBytes(b));
  // The expression is pasted behind "out = ", and whatever out holds at the end is written. An
  // expression may therefore go on with further statements after a semicolon, as the ImageResize
  // test does with out.paste.
  const std::string script = "import sys; from PIL import Image; im = Image.frombytes('RGB', (" +
                             std::to_string(b.GetWidth()) + ", " + std::to_string(b.GetHeight()) +
                             "), open(sys.argv[1], 'rb').read()); out = " + expression +
                             "; open(sys.argv[2], 'wb').write(out.tobytes())";
  // ASSERT can't be used in a function that returns a value, so a failing script is reported and
  // the caller then compares with whatever could be read.
  EXPECT_TRUE(testsupport::RunSucceeds("/usr/bin/python3 -c " + testsupport::ShellQuote(script) + " " +
                                       testsupport::ShellQuote((dir / "in.rgb").string()) + " " +
                                       testsupport::ShellQuote((dir / "out.rgb").string())));
  return testsupport::ReadFileBytes(dir / "out.rgb");
}

// Tries the import with the same interpreter that PilResult uses. The tests that compare with
// Pillow skip themselves when it fails.
bool HavePil() { return testsupport::RunSucceeds("/usr/bin/python3 -c 'import PIL'"); }

// What a component tells while it works.
struct Recorder {
  // The handlers keep the address of this object, so it must neither move nor end while the
  // component can still raise events.
  std::vector<int32_t> progress;
  int32_t finishes = 0;
  void Attach(TVovidErProc& p) {
    p.OnProgress = [this](TObject*, int32_t per) { progress.push_back(per); };
    p.OnFinishWork = [this](TObject*) { ++finishes; };
  }
};

// Progress after each row of y1 .. y2 - 1 by the component's row convention.
std::vector<int32_t> RowProgress(int32_t y1, int32_t y2) {
  // The formula of ReportRowProgress worked out separately: rows 0 to 3 give 28, 57, 85 and 114.
  // It must use the same double arithmetic and truncation, or single values would be off by one.
  std::vector<int32_t> v;
  for (int32_t y = y1; y < y2; ++y) v.push_back(int32_t((y - y1 + 1) * (100.0 / (y2 - 1 - y1 + 0.5))));
  return v;
}

// Progress after each row of an image h rows high by the colour kernels' rule.
std::vector<int32_t> HeightProgress(int32_t h) {
  // Here the divisor is the height plus a half, so the last row stays below 100: a height of 4
  // gives 22, 44, 66 and 88.
  std::vector<int32_t> v;
  for (int32_t y = 0; y < h; ++y) v.push_back(int32_t(100.0 / (h + 0.5) * (y + 1)));
  return v;
}

// ---------------------------------------------------------------- the pattern, over formats

struct OpCase {
  // Becomes part of the test's name, so it must be unique and contain letters and digits only.
  const char* name;
  TIEPixelFormat source;
  // When false, an operation that can't work on the source format must give up instead of
  // converting the image.
  bool autoConvert;
  std::function<void(TVovidErProc&)> run;
  // Expected: size, format, the undo captions newest first, finish count; and
  // the progress, when the operation's own rows give it (else only the final 100).
  int32_t width, height;
  TIEPixelFormat format;
  std::vector<std::string> captions;
  int32_t finishes;
  std::vector<int32_t> progress;
  // True compares the whole progress list, and an empty list then means that no event may come.
  // False checks just that the last value is 100, for operations whose steps in between aren't
  // laid down here.
  bool exactProgress;
};

// Adds the 100 that FinishWork reports after the rows. It is added even if the rows have already
// gone past it: 28, 57, 85, 114, 100.
std::vector<int32_t> Then100(std::vector<int32_t> v) {
  v.push_back(100);
  return v;
}

class ProcOpsTable : public ::testing::TestWithParam<OpCase> {};

// Runs one operation on a painted 6 x 4 image and checks its outward effects. The pixels
// themselves are left to the tests further down.
TEST_P(ProcOpsTable, SizeFormatUndoFinishAndProgress) {
  const OpCase& c = GetParam();
  TIEBitmap image;
  Paint(image, 6, 4, c.source);
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(&image);
  proc.AutoUndo = true;
  // The default limit of 1 would drop older entries and hide an operation that saved more than
  // one.
  proc.SetUndoLimit(10);
  proc.AutoConvertFormat = c.autoConvert;
  Recorder rec;
  rec.Attach(proc);
  c.run(proc);
  EXPECT_EQ(image.GetWidth(), c.width);
  EXPECT_EQ(image.GetHeight(), c.height);
  EXPECT_EQ(image.GetPixelFormat(), c.format);
  // ASSERT stops here on a wrong count, so the loop below asks only for captions that exist.
  ASSERT_EQ(proc.UndoCount(), int32_t(c.captions.size()));
  for (size_t i = 0; i < c.captions.size(); ++i) EXPECT_EQ(proc.GetUndoCaption(int32_t(i)), c.captions[i]);
  EXPECT_EQ(rec.finishes, c.finishes);
  if (c.exactProgress) {
    EXPECT_EQ(rec.progress, c.progress);
  } else if (c.finishes > 0) {
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.back(), 100);
  } else {
    // An operation that doesn't finish must not have reported progress either, or a progress
    // display would be left standing.
    EXPECT_TRUE(rec.progress.empty());
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// A rotation by this or by NaN has no usable remainder, so the rows using them expect no change,
// no undo entry and no event.
const double kInf = std::numeric_limits<double>::infinity();

// In the rows the size comes first, then format, captions, number of finishes and progress. A call
// that changes nothing has no caption and zero finishes. GrayNotConverting is the exception: its
// entry is saved before the format is refused. Sizes can be checked by hand: ResampleWidthFollows
// asks for height 2 of 6 x 4 and gets width 6 * 2 / 4 = 3, and CropLarger spans columns -2 to 7
// and rows -1 to 4, which makes 10 x 6.
INSTANTIATE_TEST_SUITE_P(
    Operations, ProcOpsTable,
    ::testing::Values(
        // Resample: the caption holds the values as asked; OnFinishWork twice.
        OpCase{"ResampleHalf24", ie24RGB, true, [](TVovidErProc& p) { p.Resample(3, 2, rfTriangle); }, 3, 2, ie24RGB,
               {"Resample 3, 2"}, 2, {}, false},
        OpCase{"ResampleWidthFollows", ie8g, true, [](TVovidErProc& p) { p.Resample(-1, 2, rfTriangle); }, 3, 2, ie8g,
               {"Resample -1, 2"}, 2, {}, false},
        OpCase{"ResamplePaletteLanczos", ie8p, true, [](TVovidErProc& p) { p.Resample(12, 8, rfLanczos3); }, 12, 8,
               ie24RGB, {"Resample 12, 8"}, 2, {}, false},
        OpCase{"ResampleSameSize", ie24RGB, true, [](TVovidErProc& p) { p.Resample(6, 4, rfTriangle); }, 6, 4,
               ie24RGB, {}, 0, {}, true},
        OpCase{"ResampleBothNegative", ie24RGB, true, [](TVovidErProc& p) { p.Resample(-3, -2, rfTriangle); }, 6, 4,
               ie24RGB, {}, 0, {}, true},
        // Rotate.
        OpCase{"Rotate90", ie24RGB, true, [](TVovidErProc& p) { p.Rotate(90); }, 4, 6, ie24RGB, {"Rotate 90.00"}, 1,
               {}, false},
        OpCase{"Rotate180Cmyk", ieCMYK, true, [](TVovidErProc& p) { p.Rotate(180, false); }, 6, 4, ieCMYK,
               {"Rotate 180.00"}, 1, {}, false},
        OpCase{"Rotate90OneBit", ie1g, true, [](TVovidErProc& p) { p.Rotate(-90, true); }, 4, 6, ie1g,
               {"Rotate -90.00"}, 1, {}, false},
        OpCase{"RotateZero", ie24RGB, true, [](TVovidErProc& p) { p.Rotate(0); }, 6, 4, ie24RGB, {}, 0, {}, true},
        OpCase{"RotateNaN", ie24RGB, true, [](TVovidErProc& p) { p.Rotate(kNaN); }, 6, 4, ie24RGB, {}, 0, {}, true},
        OpCase{"RotateInfinity", ie8g, true, [](TVovidErProc& p) { p.Rotate(-kInf, false); }, 6, 4, ie8g, {}, 0, {},
               true},
        // ConvertToGray: through the work area, so the undo entry comes before the format check.
        OpCase{"GrayFrom24", ie24RGB, true, [](TVovidErProc& p) { p.ConvertToGray(); }, 6, 4, ie24RGB,
               {"ConvertToGray"}, 1, Then100(RowProgress(0, 4)), true},
        OpCase{"GrayFromPalette", ie8p, true, [](TVovidErProc& p) { p.ConvertToGray(); }, 6, 4, ie24RGB,
               {"ConvertToGray"}, 1, Then100(RowProgress(0, 4)), true},
        OpCase{"GrayNotConverting", ie8g, false, [](TVovidErProc& p) { p.ConvertToGray(); }, 6, 4, ie8g,
               {"ConvertToGray"}, 0, {}, true},
        // ConvertTo: below 3 colours bi-level, 3 .. 1024 the quantizer, above nothing but the pattern.
        OpCase{"ConvertToDither", ie24RGB, true, [](TVovidErProc& p) { p.ConvertTo(2, 0); }, 6, 4, ie1g,
               {"ConvertTo 2"}, 1, Then100(HeightProgress(4)), true},
        OpCase{"ConvertToThreshold16g", ie16g, true, [](TVovidErProc& p) { p.ConvertTo(1, 1); }, 6, 4, ie1g,
               {"ConvertTo 1"}, 1, {}, false},
        OpCase{"ConvertToOneBitConverting", ie1g, true, [](TVovidErProc& p) { p.ConvertTo(2, 0); }, 6, 4, ie1g,
               {"ConvertTo 2"}, 1, {}, false},
        OpCase{"ConvertToOneBitNotConverting", ie1g, false, [](TVovidErProc& p) { p.ConvertTo(2, 0); }, 6, 4, ie1g,
               {}, 0, {}, true},
        OpCase{"ConvertTo16gNotConverting", ie16g, false, [](TVovidErProc& p) { p.ConvertTo(2, 1); }, 6, 4, ie16g,
               {}, 0, {}, true},
        OpCase{"ConvertToCmyk16", ieCMYK, true, [](TVovidErProc& p) { p.ConvertTo(16); }, 6, 4, ie24RGB,
               {"ConvertTo 16"}, 1, Then100(HeightProgress(4)), true},
        OpCase{"ConvertToCmykNotConverting", ieCMYK, false, [](TVovidErProc& p) { p.ConvertTo(16); }, 6, 4, ieCMYK,
               {}, 0, {}, true},
        OpCase{"ConvertToAbove1024", ie24RGB, true, [](TVovidErProc& p) { p.ConvertTo(1500); }, 6, 4, ie24RGB,
               {"ConvertTo 1500"}, 1, {100}, true},
        OpCase{"ConvertToPaletteNone", ie24RGB, true,
               [](TVovidErProc& p) {
                 // An empty list with zero colours asked for: the call must return before it
                 // touches the image, so not even an undo entry appears.
                 std::vector<TRGB> pal;
                 p.ConvertToPalette(0, pal);
               },
               6, 4, ie24RGB, {}, 0, {}, true},
        OpCase{"ConvertToPalette8", ie8g, true,
               [](TVovidErProc& p) {
                 // The list may start empty, because it is an output: the conversion sets its size
                 // and its colours.
                 std::vector<TRGB> pal;
                 p.ConvertToPalette(8, pal);
               },
               6, 4, ie24RGB, {"ConvertToPalette"}, 1, Then100(HeightProgress(4)), true},
        // Fill: any format, the caption in red, green, blue.
        OpCase{"Fill1g", ie1g, true, [](TVovidErProc& p) { p.Fill(0xFF0000); }, 6, 4, ie1g, {"Fill (255, 0, 0)"}, 1,
               Then100(RowProgress(0, 4)), true},
        OpCase{"Fill8g", ie8g, true, [](TVovidErProc& p) { p.Fill(0x102030); }, 6, 4, ie8g, {"Fill (16, 32, 48)"}, 1,
               Then100(RowProgress(0, 4)), true},
        OpCase{"FillLab", ieCIELab, true, [](TVovidErProc& p) { p.Fill(0x102030); }, 6, 4, ieCIELab,
               {"Fill (16, 32, 48)"}, 1, {100}, true},
        // ImageResize: a literal caption without spaces around the comma.
        OpCase{"ImageResizeGrow", ie16g, true, [](TVovidErProc& p) { p.ImageResize(9, 7, 255, 1, 1); }, 9, 7, ie16g,
               {"ImageResize 9,7"}, 1, {100}, true},
        OpCase{"ImageResizeShrink", ie32f, true, [](TVovidErProc& p) { p.ImageResize(2, 3, 100, 2, 2); }, 2, 3, ie32f,
               {"ImageResize 2,3"}, 1, {100}, true},
        OpCase{"ImageResizeSame", ie24RGB, true, [](TVovidErProc& p) { p.ImageResize(6, 4); }, 6, 4, ie24RGB, {}, 0,
               {}, true},
        OpCase{"ImageResizeToOnePixel", ie8g, true, [](TVovidErProc& p) { p.ImageResize(1, 1, 0, 1, 1); }, 1, 1,
               ie8g, {"ImageResize 1,1"}, 1, {100}, true},
        OpCase{"ResampleToZeroKeepsTheSize", ie24RGB, true, [](TVovidErProc& p) { p.Resample(0, 0, rfNone); }, 6, 4,
               ie24RGB, {"Resample 0, 0"}, 2, {}, false},
        OpCase{"ImageResizeZero", ie24RGB, true, [](TVovidErProc& p) { p.ImageResize(0, 4); }, 6, 4, ie24RGB, {}, 0,
               {}, true},
        OpCase{"ImageResizeNegative", ie24RGB, true, [](TVovidErProc& p) { p.ImageResize(-6, 4); }, 6, 4, ie24RGB,
               {}, 0, {}, true},
        OpCase{"ImageResizeHuge", ie24RGB, true, [](TVovidErProc& p) { p.ImageResize(65536, 65536); }, 6, 4, ie24RGB,
               {}, 0, {}, true},
        // Crop: inclusive corners.
        OpCase{"Crop", ieRGB48, true, [](TVovidErProc& p) { p.Crop(1, 1, 3, 2); }, 3, 2, ieRGB48,
               {"Crop 1, 1, 3, 2"}, 1, {100}, true},
        OpCase{"CropRect32RGB", ie32RGB, true, [](TVovidErProc& p) { p.CropRect(TRect(0, 2, 4, 3)); }, 5, 2, ie32RGB,
               {"Crop 0, 2, 4, 3"}, 1, {100}, true},
        OpCase{"CropWhole", ie24RGB, true, [](TVovidErProc& p) { p.Crop(0, 0, 5, 3); }, 6, 4, ie24RGB, {}, 0, {},
               true},
        OpCase{"CropInverted", ie24RGB, true, [](TVovidErProc& p) { p.Crop(4, 3, 1, 1); }, 6, 4, ie24RGB, {}, 0, {},
               true},
        OpCase{"CropLarger", ie8g, true, [](TVovidErProc& p) { p.Crop(-2, -1, 7, 4); }, 10, 6, ie8g,
               {"Crop -2, -1, 7, 4"}, 1, {100}, true},
        OpCase{"CropOutside", ie8p, true, [](TVovidErProc& p) { p.Crop(100, 100, 101, 102); }, 2, 3, ie8p,
               {"Crop 100, 100, 101, 102"}, 1, {100}, true},
        // CropToAlpha without an alpha channel: the whole image, nothing to do.
        OpCase{"CropToAlphaNoAlpha", ie24RGB, true, [](TVovidErProc& p) { p.CropToAlpha(); }, 6, 4, ie24RGB, {}, 0,
               {}, true}),
    [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

TEST(ProcCaptions, GermanUnderAGermanLocale) {
  // Declared before the component, so the environment is restored only after everything that may
  // look up a caption has gone.
  ScopedEnv env;
  env.SetGermanLocale();
  auto image = Picture24(6, 4);
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  proc.AutoUndo = true;
  // Three operations follow and their entries must be held together; with the default limit of 1
  // the older two would be lost.
  proc.SetUndoLimit(5);
  proc.Fill(0x010203);
  proc.ConvertToGray();
  proc.Crop(0, 0, 2, 1);
  // Index 0 is the newest entry, so the first operation is found at index 2.
  EXPECT_EQ(proc.GetUndoCaption(2), "Füllen (1, 2, 3)");
  EXPECT_EQ(proc.GetUndoCaption(1), "In Graustufen umwandeln");
  EXPECT_EQ(proc.GetUndoCaption(0), "Zuschneiden 0, 0, 2, 1");
}

// ---------------------------------------------------------------- Resample and ResampleTo

TEST(ProcResample, SizeRules) {
  // w and h are the source size, keep asks for the aspect ratio, newW and newH are the request and
  // outW and outH the size expected.
  struct Case {
    int32_t w, h, keep;
    int32_t newW, newH;
    int32_t outW, outH;
  };
  // From 400 x 200: a width of -1 follows the height, 100 giving 400 * 100 / 200 = 200. Zero keeps
  // the source side, so 0 x 50 gives 400 x 50. Keeping the aspect takes the smaller scale: 800 x
  // 100 scales by 2 and 0.5 and ends at 200 x 100. A computed side never falls below 1: 3 * 10 /
  // 400 is less than one pixel and still gives width 1.
  const Case cases[] = {
      {400, 200, 0, -1, 100, 200, 100}, {400, 200, 1, 300, 300, 300, 150}, {400, 200, 0, 0, 50, 400, 50},
      {400, 200, 0, -30, 0, 30, 200},   {400, 200, 0, 80, -1, 80, 40},     {400, 200, 1, -1, 100, 200, 100},
      {400, 200, 1, 800, 100, 200, 100}, {3, 400, 0, -1, 10, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.newW) + " x " + std::to_string(c.newH) + (c.keep ? " keeping aspect" : ""));
    auto image = TIEBitmap::CreateSized(c.w, c.h, ie8g);
    image->Fill(9);
    auto proc = TVovidErProc::CreateFromBitmap(image.get());
    Recorder rec;
    rec.Attach(*proc);
    TIEBitmap dest;
    proc->ResampleTo(dest, c.newW, c.keep != 0, rfTriangle, c.newH);
    EXPECT_EQ(dest.GetWidth(), c.outW);
    EXPECT_EQ(dest.GetHeight(), c.outH);
    // One finish here, while the Resample rows of the table above expect two.
    EXPECT_EQ(rec.finishes, 1);
    EXPECT_EQ(image->GetWidth(), c.w) << "ResampleTo leaves the working bitmap alone";
  }
}

TEST(ProcResample, HalfSizeBilinearMatchesPillowReduce) {
  if (!HavePil()) GTEST_SKIP() << "python3-pil is missing";
  const int32_t w = 16, h = 10;
  auto image = Picture24(w, h);
  // The reference is made first, because Resample replaces the content of the same bitmap.
  const std::string pixels = PilResult(*image, "im.reduce(2)");

  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  proc.Resample(w / 2, h / 2, rfBilinear);
  ASSERT_EQ(image->GetWidth(), w / 2);
  ASSERT_EQ(image->GetHeight(), h / 2);
  int32_t worst = 0;
  for (int32_t y = 0; y < h / 2; ++y)
    for (int32_t x = 0; x < w / 2; ++x) {
      const TRGB p = image->GetPixel24(x, y);
      // Three bytes for each pixel, row after row: pixel (7, 4) of the 8 x 5 result starts at (4 *
      // 8 + 7) * 3 = 117, the last three of 120 bytes.
      const size_t i = (size_t(y) * size_t(w / 2) + size_t(x)) * 3;
      // char may be signed, so a byte above 127 has to become uint8_t first; otherwise 200 would
      // be read as -56 and the difference would be meaningless.
      worst = std::max({worst, std::abs(p.r - uint8_t(pixels[i])), std::abs(p.g - uint8_t(pixels[i + 1])),
                        std::abs(p.b - uint8_t(pixels[i + 2]))});
    }
  // Pillow rounds the mean of each 2 x 2 block; the area resampler may truncate it.
  EXPECT_LE(worst, 1);
}

TEST(ProcResample, AlphaChannelFollowsAndUndoRestores) {
  auto image = Picture24(8, 6);
  // A constant alpha stays 200 under an averaging filter, so the check doesn't depend on the
  // filter's weights.
  image->GetAlphaChannel()->Fill(200);
  image->GetAlphaChannel()->SetFullyOpaque(false);
  // A full copy is kept because Undo has to bring back pixels, size and alpha channel together.
  auto before = TIEBitmap::CreateCopy(image.get());
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  proc.AutoUndo = true;
  proc.Resample(16, 12, rfHermite);
  ASSERT_TRUE(image->HasAlphaChannel());
  EXPECT_EQ(image->GetAlphaChannel()->GetWidth(), 16);
  EXPECT_EQ(image->GetAlpha(15, 11), 200);
  proc.Undo();
  EXPECT_TRUE(SameBitmapContent(*image, *before));
}

TEST(ProcResample, AWrappedPictureReceivesTheResult) {
  TImage control(nullptr);
  TBitmap picture(8, 6);
  picture.SetPixelFormat(pf24bit);
  control.Picture()->SetBitmap(&picture);
  TVovidErProc proc(nullptr);
  proc.SetAttachedTImage(&control);
  // Goes through the wrapper to the picture's own pixels. 0x2040FF is a TColor with red 0xFF,
  // which reads as {0x20, 0x40, 0xFF} in the blue-first TRGB.
  proc.WorkBitmap()->Fill(0x2040FF);
  proc.Resample(4, 3, rfTriangle);
  // Fetched after the operation and not before, since the test makes no assumption that the
  // picture keeps the same bitmap object.
  TBitmap* shown = control.Picture()->Bitmap();
  EXPECT_EQ(shown->Width(), 4);
  EXPECT_EQ(shown->Height(), 3);
  EXPECT_EQ(proc.WorkBitmap()->VclBitmap(), shown) << "the working bitmap still wraps the picture";
  EXPECT_EQ(proc.WorkBitmap()->GetPixel24(3, 2), (TRGB{0x20, 0x40, 0xFF}));
}

// ---------------------------------------------------------------- Rotate

TEST(ProcRotate, QuarterTurnsMatchPillowTranspose) {
  if (!HavePil()) GTEST_SKIP() << "python3-pil is missing";
  struct Case {
    double angle;
    const char* method;
  };
  // Pillow's ROTATE constants turn counter-clockwise, so a positive angle does so here too, and
  // -90 has to equal 270.
  for (const Case& c : {Case{90, "ROTATE_90"}, Case{180, "ROTATE_180"}, Case{270, "ROTATE_270"},
                        Case{-90, "ROTATE_270"}}) {
    // A quarter turn moves whole pixels, so the result has to be exact whether or not antialiasing
    // is asked for.
    for (bool antiAlias : {false, true}) {
      SCOPED_TRACE(std::to_string(c.angle) + (antiAlias ? " antialiased" : ""));
      // The sides differ so that a result with width and height not exchanged can't pass.
      auto image = Picture24(7, 5);
      const std::string expected = PilResult(*image, std::string("im.transpose(Image.Transpose.") + c.method + ")");
      TVovidErProc proc(nullptr);
      proc.AttachBitmap(image.get());
      proc.Rotate(c.angle, antiAlias, 0);
      EXPECT_EQ(RgbBytes(*image), expected);
    }
  }
}

// Checks two points that don't depend on the quality chosen: the corner lies outside the turned
// picture, and the centre lies well inside it.
TEST(ProcRotate, CornersTakeTheBackgroundAndTheAlphaZero) {
  for (int32_t quality : {0, 1, 2}) {
    for (bool antiAlias : {false, true}) {
      SCOPED_TRACE("quality " + std::to_string(quality) + (antiAlias ? " antialiased" : ""));
      auto image = TIEBitmap::CreateSized(40, 20, ie24RGB);
      image->Fill(0xFFFFFF);
      image->GetAlphaChannel()->Fill(255);
      TVovidErProc proc(nullptr);
      proc.AttachBitmap(image.get());
      proc.SetBackground(0x0000FF);  // TColor red
      proc.Rotate(30, antiAlias, quality, -1);
      // The canvas grows to hold the turned picture: 40 * cos 30 + 20 * sin 30 is about 44.6, more
      // than the old width.
      ASSERT_GT(image->GetWidth(), 40);
      ASSERT_TRUE(image->HasAlphaChannel());
      EXPECT_EQ(image->GetPixel24(0, 0), (TRGB{0, 0, 255}));
      EXPECT_EQ(image->GetAlpha(0, 0), 0);
      const int32_t cx = image->GetWidth() / 2, cy = image->GetHeight() / 2;
      EXPECT_EQ(image->GetPixel24(cx, cy), (TRGB{255, 255, 255}));
      EXPECT_EQ(image->GetAlpha(cx, cy), 255);
    }
  }
}

// An angle is to be taken modulo a full turn before it is used; converting 1e300 to an integer
// type directly would be undefined.
TEST(ProcRotate, HugeAnglesTurnByTheirRemainder) {
  auto image = Picture24(9, 5);
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  proc.Rotate(1e300, true, 0);
  EXPECT_GT(image->GetWidth(), 0);
  // Works on the result of the rotation before it, so that result also has to be a usable bitmap.
  proc.Rotate(-1e18, false);
  EXPECT_GT(image->GetWidth(), 0);
  auto exact = Picture24(9, 5);
  proc.AttachBitmap(exact.get());
  // 360090 degrees is held exactly by a double and leaves a remainder of 90, so the 9 x 5 picture
  // has to become 5 x 9.
  proc.Rotate(90.0 + 360.0 * 1000, false);
  EXPECT_EQ(exact->GetWidth(), 5);
  EXPECT_EQ(exact->GetHeight(), 9);
}

// ---------------------------------------------------------------- colours

TEST(ProcConvert, GrayIsTheWeightedSumDiv100) {
  auto image = Picture24(11, 7);
  // The conversion overwrites the image, so the expected values have to come from a copy made
  // before it.
  auto original = TIEBitmap::CreateCopy(image.get());
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  proc.ConvertToGray();
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const TRGB p = original->GetPixel24(x, y);
      // The weights add up to 100 and the division drops the fraction. Pixel (0, 0) has red 252,
      // green 15 and blue 3: (5292 + 1065 + 24) / 100 = 63. Rounding instead would fail in many
      // places.
      const uint8_t g = uint8_t((p.r * 21 + p.g * 71 + p.b * 8) / 100);
      ASSERT_EQ(image->GetPixel24(x, y), (TRGB{g, g, g})) << x << "," << y;
    }
}

TEST(ProcConvert, PaletteReceivesTheColours) {
  {
    auto image = TIEBitmap::CreateSized(4, 4, ie24RGB);
    image->Fill(0xFFFFFF);
    TVovidErProc proc(nullptr);
    proc.AttachBitmap(image.get());
    std::vector<TRGB> palette(1, TRGB{7, 7, 7});  // shorter than the two entries written
    proc.ConvertToPalette(2, palette, 0);
    ASSERT_EQ(palette.size(), 2u);
    EXPECT_EQ(palette[0], (TRGB{0, 0, 0}));
    EXPECT_EQ(palette[1], (TRGB{255, 255, 255}));
    ASSERT_EQ(image->GetPixelFormat(), ie1g);
    // In the 1-bit result a set bit stands for the second palette entry, white, so each pixel of
    // the white picture must have its bit set.
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) EXPECT_TRUE(GetBit(static_cast<uint8_t*>(image->GetScanline(y)), x));
  }
  {
    auto image = TIEBitmap::CreateSized(4, 2, ie24RGB);
    const TRGB colours[3] = {{10, 20, 30}, {200, 100, 0}, {0, 255, 0}};
    // The pattern (x + y) % 3 uses all three colours even on this small image, so none of them can
    // be missing from the palette for lack of pixels.
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) image->SetPixel24(x, y, colours[(x + y) % 3]);
    TVovidErProc proc(nullptr);
    proc.AttachBitmap(image.get());
    std::vector<TRGB> palette;
    proc.ConvertToPalette(3, palette);
    ASSERT_EQ(palette.size(), 3u);
    // The order of the palette isn't laid down, so each colour is searched for instead of being
    // expected at an index.
    for (const TRGB& c : colours) EXPECT_NE(std::find(palette.begin(), palette.end(), c), palette.end());
    // With as many entries as colours nothing needs to be approximated, so the pixels must come
    // back unchanged.
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image->GetPixel24(x, y), colours[(x + y) % 3]);
  }
}

// ---------------------------------------------------------------- fill, canvas, crop

TEST(ProcFill, PackedColourPerFormat) {
  struct Case {
    TIEPixelFormat format;
    uint32_t color;
    std::function<void(TIEBitmap&)> check;
  };
  // Fill takes red in the high byte, the reverse of a TColor. So 0x123456 has red 0x12, which is
  // last in TRGB and first in TRGB48, where each byte is doubled to 0x1212. For ie8g, 0x6496C8 is
  // 100, 150, 200 and gives 14350 / 100 = 143. The 1-bit rows don't follow that gray formula: red
  // sets the bit although it weighs less than green.
  const Case cases[] = {
      {ie1g, 0xFF0000, [](TIEBitmap& b) { EXPECT_TRUE(GetBit(static_cast<uint8_t*>(b.GetScanline(2)), 5)); }},
      {ie1g, 0x00FF00, [](TIEBitmap& b) { EXPECT_FALSE(GetBit(static_cast<uint8_t*>(b.GetScanline(2)), 5)); }},
      {ie8g, 0x6496C8, [](TIEBitmap& b) { EXPECT_EQ(b.GetPixelByte(5, 2), (100 * 21 + 150 * 71 + 200 * 8) / 100); }},
      {ie24RGB, 0x123456, [](TIEBitmap& b) { EXPECT_EQ(b.GetPixel24(5, 2), (TRGB{0x56, 0x34, 0x12})); }},
      {ieRGB48, 0x123456,
       [](TIEBitmap& b) { EXPECT_EQ(b.GetPixel48(5, 2), (TRGB48{0x1212, 0x3434, 0x5656})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.color));
    TIEBitmap image;
    Paint(image, 6, 4, c.format);
    TVovidErProc proc(nullptr);
    proc.AttachBitmap(&image);
    proc.Fill(c.color);
    c.check(image);
  }
}

TEST(ProcFill, ARectanglePartlyOutsideIsClampedAndBitsAroundItStay) {
  TIEBitmap image;
  ASSERT_TRUE(image.Allocate(13, 2, ie1g));
  image.Fill(0);
  // The last two arguments are the bottom and then the right edge, both exclusive. 1 and 3 fill
  // row 0 up to column 2, with the left edge -4 clamped to 0. In the next call, 99 and 99 are
  // clamped to the image and fill row 1 from column 10.
  FillRectColor(image, -4, 0, {}, 0xFF0000, 1, 3);
  FillRectColor(image, 10, 1, {}, 0xFF0000, 99, 99);
  const auto* row0 = static_cast<uint8_t*>(image.GetScanline(0));
  const auto* row1 = static_cast<uint8_t*>(image.GetScanline(1));
  // At 13 pixels the last byte of a row is only partly used, and both fills end inside a byte, so
  // neighbouring bits must be masked and not overwritten.
  for (int32_t x = 0; x < 13; ++x) {
    EXPECT_EQ(GetBit(row0, x), x < 3) << x;
    EXPECT_EQ(GetBit(row1, x), x >= 10) << x;
  }
}

TEST(ProcCrop, MatchesPillowCropInsideAndBeyondTheImage) {
  if (!HavePil()) GTEST_SKIP() << "python3-pil is missing";
  // In turn: inside the image, past the top left, past the bottom right, around the whole image,
  // and completely outside it.
  const TRect rects[] = {{2, 1, 6, 4}, {-3, -2, 4, 3}, {5, 4, 12, 9}, {-1, -1, 10, 7}, {20, 20, 22, 21}};
  for (const TRect& r : rects) {
    SCOPED_TRACE(std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) + "," +
                 std::to_string(r.Bottom));
    auto image = Picture24(9, 6);
    // Pillow fills what lies outside with black: the background here.
    const std::string expected = PilResult(*image, "im.crop((" + std::to_string(r.Left) + ", " + std::to_string(r.Top) +
                                                       ", " + std::to_string(r.Right + 1) + ", " +
                                                       std::to_string(r.Bottom + 1) + "))");
    TVovidErProc proc(nullptr);
    proc.AttachBitmap(image.get());
    proc.CropRect(r);
    EXPECT_EQ(image->GetWidth(), r.Right - r.Left + 1);
    EXPECT_EQ(image->GetHeight(), r.Bottom - r.Top + 1);
    EXPECT_EQ(RgbBytes(*image), expected);
  }
}

TEST(ProcCrop, TheAlphaChannelIsCutAlongAndNewCanvasIsTransparent) {
  auto image = Picture24(6, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) image->SetAlphaValue(x, y, uint8_t(10 + x + 10 * y));
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  proc.Crop(3, 2, 7, 3);
  ASSERT_EQ(image->GetWidth(), 5);
  ASSERT_TRUE(image->HasAlphaChannel());
  ASSERT_EQ(image->GetAlphaChannel()->GetWidth(), 5);
  // The crop starts at (3, 2), so its pixel (0, 0) comes from there with 10 + 3 + 20 = 33, and (2,
  // 1) comes from (5, 3) with 45. Pixel (3, 1) would be column 6, which the image doesn't have, so
  // it gets alpha 0.
  EXPECT_EQ(image->GetAlpha(0, 0), 10 + 3 + 20);
  EXPECT_EQ(image->GetAlpha(2, 1), 10 + 5 + 30);
  EXPECT_EQ(image->GetAlpha(3, 1), 0);
}

TEST(ProcCrop, CropToAlphaKeepsTheVisiblePixelWithoutUndo) {
  auto image = Picture24(7, 5);
  image->GetAlphaChannel()->Fill(0);
  // An alpha of 90 is enough to count as visible; the crop looks for non-zero values and not for
  // opaque ones.
  image->SetAlphaValue(4, 3, 90);
  const TRGB kept = image->GetPixel24(4, 3);
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  proc.AutoUndo = true;
  proc.CropToAlpha();
  EXPECT_EQ(image->GetWidth(), 1);
  EXPECT_EQ(image->GetHeight(), 1);
  EXPECT_EQ(image->GetPixel24(0, 0), kept);
  // The crop leaves no undo entry although AutoUndo is on, and the setting itself has to be
  // unchanged afterwards.
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_TRUE(proc.AutoUndo);

  // Nothing visible: unchanged.
  auto hidden = Picture24(7, 5);
  hidden->GetAlphaChannel()->Fill(0);
  proc.AttachBitmap(hidden.get());
  proc.CropToAlpha();
  EXPECT_EQ(hidden->GetWidth(), 7);
}

TEST(ProcImageResize, MatchesPillowPasteOntoACanvas) {
  if (!HavePil()) GTEST_SKIP() << "python3-pil is missing";
  struct Case {
    int32_t w, h, hAlign, vAlign;
  };
  for (const Case& c : {Case{12, 9, 1, 1}, Case{12, 9, 0, 2}, Case{11, 4, 2, 0}, Case{5, 3, 1, 1}, Case{4, 8, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " align " + std::to_string(c.hAlign) + "," +
                 std::to_string(c.vAlign));
    auto image = Picture24(7, 6);
    // Where the old image goes along one axis: at the start, centred or at the end. Centring 7 in
    // 12 gives 2. When shrinking the offset is negative, and C++ rounds it towards zero: (3 - 6) /
    // 2 is -1, where Python's // would give -2. It is computed here and passed to Pillow as a
    // number for that reason.
    const auto offset = [](int32_t from, int32_t to, int32_t align) {
      return align == 0 ? 0 : align == 1 ? (to - from) / 2 : to - from;
    };
    // The text holds two statements: it creates the canvas in the background colour and then
    // pastes the picture into it. Pillow cuts off what a negative offset puts outside.
    const std::string expected =
        PilResult(*image, "Image.new('RGB', (" + std::to_string(c.w) + ", " + std::to_string(c.h) +
                              "), (10, 20, 30)); out.paste(im, (" + std::to_string(offset(7, c.w, c.hAlign)) + ", " +
                              std::to_string(offset(6, c.h, c.vAlign)) + "))");
    TVovidErProc proc(nullptr);
    proc.AttachBitmap(image.get());
    proc.SetBackground(0x1E140A);  // TColor of red 10, green 20, blue 30
    proc.ImageResize(c.w, c.h, 255, c.hAlign, c.vAlign);
    EXPECT_EQ(RgbBytes(*image), expected);
  }
}

TEST(ProcImageResize, FillAlphaAndTheClearOfATinyImage) {
  auto image = Picture24(4, 4);
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(image.get());
  // The third argument is the alpha of the added canvas. The image had no alpha channel, so one
  // must be created in which the old pixels are opaque and the new columns, from x = 4, hold 40.
  proc.ImageResize(6, 4, 40, 0, 0);
  ASSERT_TRUE(image->HasAlphaChannel());
  EXPECT_EQ(image->GetAlpha(3, 3), 255);
  EXPECT_EQ(image->GetAlpha(4, 3), 40);

  auto tiny = TIEBitmap::CreateSized(1, 1, ie24RGB);
  tiny->SetPixel24(0, 0, TRGB{1, 2, 3});
  proc.AttachBitmap(tiny.get());
  proc.AutoUndo = true;
  proc.SetUndoLimit(5);
  proc.SetBackground(0x00FF00);
  Recorder rec;
  rec.Attach(proc);
  // On a 1 x 1 image the resize calls Clear first, so the old pixel is lost to the background and
  // OnFinishWork comes twice.
  proc.ImageResize(3, 2, 255, 0, 0);
  EXPECT_EQ(rec.finishes, 2) << "Clear finishes its own work";
  EXPECT_EQ(tiny->GetPixel24(0, 0), (TRGB{0, 255, 0})) << "the 1 x 1 image is cleared first";
  EXPECT_EQ(tiny->GetPixel24(2, 1), (TRGB{0, 255, 0}));
  // A 1 x 1 image is too small for an undo entry: neither caption makes one.
  EXPECT_EQ(proc.UndoCount(), 0);
}

// ---------------------------------------------------------------- the selection

TEST(ProcSelection, FillAndGrayChangeOnlyPixelsUnderTheMask) {
  for (int op = 0; op < 2; ++op) {
    SCOPED_TRACE(op == 0 ? "Fill" : "ConvertToGray");
    FakeLayerView view;
    TIEBitmap& image = *view.bitmap;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) image.SetPixel24(x, y, TRGB{uint8_t(10 * x), uint8_t(200 - 9 * y), 77});
    // The box around these four points has 5 x 4 = 20 pixels, so 16 of them lie inside the copied
    // area and still have to keep their colours.
    const std::vector<TPoint> selected = {{1, 1}, {3, 2}, {2, 4}, {5, 4}};
    for (const TPoint& p : selected) view.mask.SetPixel(p.X, p.Y, 1);
    view.selected = true;
    TVovidErProc proc(nullptr);
    proc.SetAttachedVovidEr(&view);
    if (op == 0)
      proc.Fill(0x0A0B0C);
    else
      proc.ConvertToGray();
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const TRGB old{uint8_t(10 * x), uint8_t(200 - 9 * y), 77};
        const bool in = std::find(selected.begin(), selected.end(), TPoint{x, y}) != selected.end();
        const uint8_t g = uint8_t((old.r * 21 + old.g * 71 + old.b * 8) / 100);
        // Fill takes red first and TRGB lists blue first, so 0x0A0B0C is expected as {0x0C, 0x0B,
        // 0x0A}.
        const TRGB changed = op == 0 ? TRGB{0x0C, 0x0B, 0x0A} : TRGB{g, g, g};
        EXPECT_EQ(image.GetPixel24(x, y), in ? changed : old);
      }
  }
}

// ---------------------------------------------------------------- the allocation gate

TEST(ProcGate, RefusedSizesChangeNothingAndSaveNothing) {
  // The limit holds until the test ends and applies to the test's own bitmaps as well, so these
  // have to stay within 1000 pixels.
  win::ScopedImagePixelLimit limit(1000);
  // Each request is over the limit: 40 x 30 = 1200, 50 x 21 = 1050, 201 x 6 = 1206 and 100 x 100 =
  // 10000. The crop between the INT32 ends is 2^32 columns wide, so its size can't even be
  // computed in 32 bits.
  const std::function<void(TVovidErProc&)> ops[] = {
      [](TVovidErProc& p) { p.Resample(40, 30, rfTriangle); },
      [](TVovidErProc& p) { p.ImageResize(50, 21); },
      [](TVovidErProc& p) { p.Crop(-100, 0, 100, 5); },
      [](TVovidErProc& p) { p.Crop(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); },
      [](TVovidErProc& p) {
        // A refused request must leave the destination empty, not allocated with undefined pixels.
        TIEBitmap dest;
        p.ResampleTo(dest, 100, false, rfNone, 100);
        EXPECT_TRUE(dest.IsEmpty());
      },
  };
  for (size_t i = 0; i < std::size(ops); ++i) {
    SCOPED_TRACE(i);
    auto image = Picture24(6, 4);
    auto before = TIEBitmap::CreateCopy(image.get());
    TVovidErProc proc(nullptr);
    proc.AttachBitmap(image.get());
    proc.AutoUndo = true;
    Recorder rec;
    rec.Attach(proc);
    ops[i](proc);
    EXPECT_TRUE(SameBitmapContent(*image, *before));
    // The size has to be checked before the undo entry is made; otherwise the user would get an
    // entry for a change that never took place.
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(rec.finishes, 0);
  }
  // Rotation of a picture whose diagonal passes the limit.
  auto wide = TIEBitmap::CreateSized(40, 20, ie8g);
  wide->Fill(3);
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(wide.get());
  proc.Rotate(45, false);
  EXPECT_EQ(wide->GetWidth(), 40);
}

// ---------------------------------------------------------------- SameBitmapContent

TEST(ProcSameContent, ComparesPixelsAlphaAndShape) {
  // Makes two bitmaps of three rows with equal bytes. Whole rows are set, padding included, so
  // that each difference is one the test makes on purpose.
  const auto pair = [](TIEPixelFormat f, int32_t w) {
    auto a = TIEBitmap::CreateSized(w, 3, f);
    auto b = TIEBitmap::CreateSized(w, 3, f);
    for (int32_t y = 0; y < 3; ++y) {
      std::memset(a->GetScanline(y), 0x5A, size_t(a->GetRowLen()));
      std::memset(b->GetScanline(y), 0x5A, size_t(b->GetRowLen()));
    }
    return std::make_pair(std::move(a), std::move(b));
  };
  {
    auto [a, b] = pair(ie24RGB, 5);
    EXPECT_TRUE(SameBitmapContent(*a, *b));
    // Five 24-bit pixels take bytes 0 to 14, so byte 15 is the first one that belongs to no pixel.
    static_cast<uint8_t*>(b->GetScanline(2))[15] = 0;  // padding only
    EXPECT_TRUE(SameBitmapContent(*a, *b));
    b->SetPixel24(4, 2, TRGB{1, 2, 3});
    EXPECT_FALSE(SameBitmapContent(*a, *b));
  }
  {
    auto [a, b] = pair(ie1g, 13);
    // The highest bit is the leftmost pixel. Byte 1 holds pixels 8 to 15, so the 13th pixel, at x
    // = 12, is bit 0x08, and the three bits of 0x07 lie behind it.
    static_cast<uint8_t*>(b->GetScanline(1))[1] ^= 0x07;  // bits past the 13th pixel
    EXPECT_TRUE(SameBitmapContent(*a, *b));
    static_cast<uint8_t*>(b->GetScanline(1))[1] ^= 0x08;  // the 13th pixel
    EXPECT_FALSE(SameBitmapContent(*a, *b));
  }
  {
    auto [a, b] = pair(ie8g, 4);
    // Alpha 255 looks the same as having no channel, yet the comparison treats the presence of a
    // channel as a difference.
    a->GetAlphaChannel()->Fill(255);
    EXPECT_FALSE(SameBitmapContent(*a, *b)) << "only one has an alpha channel";
    b->GetAlphaChannel()->Fill(255);
    EXPECT_TRUE(SameBitmapContent(*a, *b));
    b->SetAlphaValue(1, 1, 7);
    EXPECT_FALSE(SameBitmapContent(*a, *b));
  }
  {
    auto [a, b] = pair(ie8g, 4);
    auto c = TIEBitmap::CreateSized(4, 4, ie8g);
    EXPECT_FALSE(SameBitmapContent(*a, *c));
    // The size still agrees and only the format has changed, which is enough to make the two
    // differ.
    b->SetPixelFormat(ie8p);
    EXPECT_FALSE(SameBitmapContent(*a, *b));
  }
}

}  // namespace

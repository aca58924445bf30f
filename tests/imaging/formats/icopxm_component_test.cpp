// Icons, cursors, PNM and WBMP through the load-and-save component: loaded by
// extension and by content, saved and loaded again, with the icon's and
// cursor's transparency arriving as the alpha channel.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "tests/imaging/formats/icotest.h"
#include "tests/imaging/formats/pixeltest.h"
#include "tests/support/streamtestutil.h"
#include "tests/support/testsupport.h"

namespace {

// Runs icons, cursors, portable pixmaps and WBMP through TVovidErIO with real files in a temporary
// directory. Each test attaches a component to a bitmap, loads or saves by path, and then looks at
// Aborting, the parameters and the pixels. Expected pixels come from a second load, from the
// source bitmap or from Pillow. The parameters matter in both directions: a load fills them, and a
// later save through the same component uses what they hold.
TEST(IconPNMComponent, LoadedByExtensionAndByContent) {
  testsupport::TempDir dir;
  // The WBMP bytes are two zero bytes, width 3, height 2 and one byte per row. Its literal needs
  // the explicit length 6, because a plain C string would end at the first zero. Its rows 101 and
  // 010 are the inverse of the P1 digits, as 1 is white in WBMP and black in P1.
  const std::string plain = "P1\n3 2\n010\n101\n", grey = std::string("P5 2 1 255\n") + char(10) + char(200),
                    colour = std::string("P6 1 1 255\n") + char(1) + char(2) + char(3),
                    wbmp = std::string("\0\0\x03\x02\xA0\x40", 6);
  struct Case {
    const char* name;
    std::string bytes;
    int32_t type;
    int32_t width;
    bool byContent;  // WBMP has no signature: it loads only by name
  } const cases[] = {
      {"a.ico", testsupport::ReadFileBytes(testsupport::DataFile("ico/im_32bit_3sizes.ico")), ioICO, 16, true},
      {"a.cur", testsupport::ReadFileBytes(testsupport::DataFile("ico/im_cursor_32.cur")), ioCUR, 32, true},
      {"a.pbm", plain, ioPXM, 3, true},
      {"a.pgm", grey, ioPXM, 2, true},
      {"a.ppm", colour, ioPXM, 1, true},
      {"a.wbmp", wbmp, ioWBMP, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    testsupport::WriteFileBytes(path, c.bytes);
    // The component is given a pointer to the bitmap, so the bitmaps are declared first and
    // outlive it.
    TIEBitmap byName, byContent;
    auto io = TVovidErIO::CreateFromBitmap(&byName);
    io->LoadFromFile(path);
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(io->Params().FileType, c.type);
    EXPECT_EQ(byName.GetWidth(), c.width);
    if (!c.byContent) continue;
    auto sniffed = TVovidErIO::CreateFromBitmap(&byContent);
    sniffed->LoadFromFileAuto(path);
    EXPECT_FALSE(sniffed->Aborting());
    EXPECT_EQ(sniffed->Params().FileType, c.type);
    // Both ways of loading must give the same pixels as well as the same file type.
    EXPECT_EQ(pixeltest::RGBOf(byContent), pixeltest::RGBOf(byName));
  }
}

TEST(IconPNMComponent, TransparencyBecomesTheAlphaChannel) {
  testsupport::TempDir dir;
  const std::string path = (dir / "a.ico").string();
  testsupport::WriteFileBytes(path, testsupport::ReadFileBytes(testsupport::DataFile("ico/im_32bit_3sizes.ico")));
  TIEBitmap b;
  auto io = TVovidErIO::CreateFromBitmap(&b);
  io->LoadFromFile(path);
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetAlpha(0, 0), 0);    // the source's transparent corner
  EXPECT_EQ(b.GetAlpha(8, 8), 255);
  // The half-transparent value shows that the alpha bytes arrive as they are and are not reduced
  // to on or off.
  EXPECT_EQ(b.GetAlpha(15, 8), 128);
}

TEST(IconPNMComponent, SavedAndLoadedAgain) {
  testsupport::TempDir dir;
  TIEBitmap source;
  source.Allocate(16, 16, ie24RGB);
  // Pure black and white survive even the 1-bit WBMP, so a single exact comparison serves all
  // three formats.
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) source.SetPixel24(x, y, x < 8 ? TRGB{0, 0, 0} : TRGB{255, 255, 255});
  for (const char* name : {"a.ico", "a.ppm", "a.wbmp"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    auto out = TVovidErIO::CreateFromBitmap(&source);
    // Asks for an icon entry with the source's own size and depth, so that neither scaling nor
    // quantizing comes between the two bitmaps.
    out->Params().ICOSizes[0] = {16, 16};
    out->Params().ICOBitCount[0] = 24;
    out->SaveToFile(path);
    ASSERT_FALSE(out->Aborting());
    TIEBitmap back;
    auto in = TVovidErIO::CreateFromBitmap(&back);
    in->LoadFromFile(path);
    ASSERT_FALSE(in->Aborting());
    EXPECT_EQ(pixeltest::RGBOf(back), pixeltest::RGBOf(source));
    // The source is shared by all rounds. A save that converted it in place, say to 1 bit for
    // WBMP, would spoil the comparison.
    EXPECT_EQ(source.GetPixelFormat(), ie24RGB);
  }
}

TEST(IconPNMComponent, IconsSavedAgainKeepThe256EntryItsBitCountAndAlpha) {
  if (!pixeltest::HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  // Pillow's list of the entries (size and depth) and the 256-pixel entry as
  // RGBA bytes, colour cleared where transparent.
  const char* const oracle = R"PY(
import io
from PIL import IcoImagePlugin
def run(data, arg):
    ico = IcoImagePlugin.IcoFile(io.BytesIO(data))
    entries = sorted("%dx%d/%d" % (e["width"], e["height"], e["color_depth"]) for e in ico.entry)
    im = ico.getimage((256, 256)).convert("RGBA")
    px = bytes(b for p in im.getdata() for b in (p if p[3] else (0, 0, 0, 0)))
    return " ".join(entries) + "\n" + (px.hex() if arg == "pixels" else "")
)PY";
  const icotest::Dib small{.width = 16, .height = 16, .bits = 24,
                           .value = [](int32_t x, int32_t) { return uint32_t(x) * 9; }};
  // Only the 256 entry has its pixels compared; smaller entries are checked by size and depth
  // alone. The list is sorted in the script, so the order of entries in the saved file does not
  // matter.
  struct Case {
    const char* name;
    icotest::Bytes bytes;
    int32_t index;
    bool samePixels;  // 8 bits are quantized again on the way out
  } const cases[] = {
      {"Pillow's PNG icon, its 256 entry loaded", icotest::ReadFixture("ico/pil_png_16_32_256.ico"), 2, true},
      {"32-bit 256 first", icotest::Directory(1, {icotest::Dib256Entry(32), icotest::EntryOf(small)}), 0, true},
      {"8-bit 256 alone", icotest::Directory(1, {icotest::Dib256Entry(8)}), 0, false},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = (dir / "in.ico").string(), out = (dir / "out.ico").string();
    testsupport::WriteFileBytes(in, std::string(c.bytes.begin(), c.bytes.end()));
    TIEBitmap b;
    auto io = TVovidErIO::CreateFromBitmap(&b);
    io->Params().ICOImageIndex = c.index;
    io->LoadFromFile(in);
    ASSERT_FALSE(io->Aborting());
    EXPECT_EQ(b.GetWidth(), 256);
    // The same component saves what it loaded, with its parameters untouched in between, so the
    // entry list found on loading is what shapes the new file.
    io->SaveToFile(out);
    ASSERT_FALSE(io->Aborting());
    // With an empty argument the script leaves its second line blank, and the full comparison
    // below then covers just the entry list.
    const std::string arg = c.samePixels ? "pixels" : "";
    const auto pillow = imgtest::RunPythonEach(
        oracle, {{std::string(c.bytes.begin(), c.bytes.end()), arg}, {testsupport::ReadFileBytes(out), arg}},
        "/usr/bin/python3");
    EXPECT_EQ(pillow[1].substr(0, pillow[1].find('\n')), pillow[0].substr(0, pillow[0].find('\n')));
    // EXPECT_TRUE keeps a failure readable: the pixel line alone is 256 * 256 * 4 * 2 = 524288
    // characters, which EXPECT_EQ would print.
    EXPECT_TRUE(pillow[1] == pillow[0]) << "the 256 x 256 pixels differ";
  }
}

TEST(IconPNMComponent, PortablePixmapFileKeeps48BitPixels) {
  testsupport::TempDir dir;
  const std::string path = (dir / "a.ppm").string();
  TIEBitmap source;
  source.Allocate(2, 1, ieRGB48);
  source.SetPixel48(0, 0, TRGB48{1000, 2000, 65535});
  source.SetPixel48(1, 0, TRGB48{7, 8, 9});
  auto out = TVovidErIO::CreateFromBitmap(&source);
  out->SaveToFile(path);
  ASSERT_FALSE(out->Aborting());
  const std::string file = testsupport::ReadFileBytes(path);
  ASSERT_EQ(file.rfind("P6 2 1 65535\n", 0), 0u);
  // The header is 13 characters long, so the first pixel starts at offset 13. Samples are written
  // high byte first: 1000 is 03 E8, 2000 is 07 D0. They come out in the order of TRGB48's fields,
  // so red is first there, unlike in TRGB.
  EXPECT_EQ(file.substr(13, 6), std::string("\x03\xE8\x07\xD0\xFF\xFF", 6));
  TIEBitmap back;
  auto in = TVovidErIO::CreateFromBitmap(&back);
  // Asks for the file's own depth, so that the 16-bit samples can be compared exactly.
  in->Params().NativePixelFormat = true;
  in->LoadFromFile(path);
  ASSERT_EQ(back.GetPixelFormat(), ieRGB48);
  EXPECT_EQ(back.GetPixel48(1, 0), (TRGB48{7, 8, 9}));
}

}  // namespace

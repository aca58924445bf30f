/*
 * Drives a graphic through the paths by which pictures enter and leave it: form data, streams, the
 * clipboard, assignment and drawing. Most tests fill one object with a computed pixel pattern,
 * send it down a path and compare the receiving side pixel by pixel, so a flipped row or swapped
 * channel shows. Where the receiver is raw memory, the tests work out byte offsets by hand and
 * expect blue first. Failure paths are checked by exception type, and by what the stream or target
 * holds afterwards.
 */
#include "imaging/io/iegraphicbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "imaging/core/iedib.h"
#include "imaging/io/ieregistry.h"
#include "platform/classes/streams.h"
#include "platform/win/winuser.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace {

// Red follows x, green follows y and blue falls with both, so a shift or mirror changes the
// colour. The casts wrap: x = 7 gives 280, stored as 24. Blue stays in range up to the 100 x 50
// picture, where its lowest value is 200 - 99 - 49 = 52.
TRGB PatternPixel(int32_t x, int32_t y) { return TRGB{uint8_t(x * 40), uint8_t(y * 60), uint8_t(200 - x - y)}; }

void FillPattern(TIEGraphicBase& g, int32_t w, int32_t h) {
  g.IEBitmap()->Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) g.IEBitmap()->SetPixel24(x, y, PatternPixel(x, y));
}

// A failed ASSERT leaves only this helper, at the first wrong pixel; the calling test goes on with
// its next line.
void ExpectPattern(TIEBitmap& b, int32_t w, int32_t h) {
  ASSERT_EQ(b.GetWidth(), w);
  ASSERT_EQ(b.GetHeight(), h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) ASSERT_EQ(b.GetPixel24(x, y), PatternPixel(x, y)) << x << "," << y;
}

// Takes the whole stream whatever its position, and by length, so zero bytes in the data do not
// cut the string short.
std::string StreamBytes(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.Memory()), size_t(s.Size()));
}

}  // namespace

// Form data: a 32-bit size, then the picture; reading stops at its end even
// when more bytes follow, and the bytes are a PNG that Pillow reads back.
TEST(IEGraphicBase, FormDataRoundTripStaysInStep) {
  TIEGraphicBase out;
  out.SetFileType(ioPNG);
  FillPattern(out, 5, 4);
  TMemoryStream s;
  s.WriteBuffer("HEAD", 4);
  out.WriteData(s);
  s.WriteBuffer("TAIL", 4);
  const std::string bytes = StreamBytes(s);
  uint32_t size = 0;
  // Bytes 0 to 3 are HEAD, 4 to 7 the size, the picture starts at 8 and TAIL takes the last four:
  // 4 + 4 + size + 4 = size + 12.
  std::memcpy(&size, bytes.data() + 4, 4);
  ASSERT_EQ(size_t(size) + 12, bytes.size());
  // A PNG begins with the byte 0x89, so its letters stand at 9, one past the picture's start.
  EXPECT_EQ(bytes.substr(9, 3), "PNG");

  TIEGraphicBase in;
  in.SetFileType(ioPNG);
  int changes = 0;
  in.OnChange = [&](TObject*) { ++changes; };
  // Skips HEAD: the read has to begin at the size field.
  s.SetPosition(4);
  in.ReadData(s);
  ExpectPattern(*in.IEBitmap(), 5, 4);
  EXPECT_EQ(changes, 1);
  char tail[4] = {};
  ASSERT_EQ(s.Read(tail, 4), 4);
  EXPECT_EQ(std::string(tail, 4), "TAIL");

  // The skip comes last so that the checks above run on machines without Pillow too.
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "p.png", bytes.substr(8, size));
  const auto pics = testsupport::PilDecodeFiles({dir / "p.png"});
  ASSERT_TRUE(pics[0].ok) << pics[0].error;
  // The corner farthest from the origin, expected as 160, 180, 193.
  const TRGB want = PatternPixel(4, 3);
  EXPECT_EQ((std::vector<int>{pics[0].Rgba(4, 3)[0], pics[0].Rgba(4, 3)[1], pics[0].Rgba(4, 3)[2]}),
            (std::vector<int>{want.r, want.g, want.b}));
}

TEST(IEGraphicBase, SavingNeedsATypeWithAWriter) {
  TIEGraphicBase g;
  FillPattern(g, 2, 2);
  TMemoryStream s;
  EXPECT_THROW(g.SaveToStream(s), EInvalidGraphicOperation);  // id 0
  g.SetFileType(ioCUR);                                          // read, never written
  EXPECT_THROW(g.SaveToStream(s), EInvalidGraphicOperation);
  EXPECT_THROW(g.WriteData(s), EInvalidGraphicOperation);
  g.SetFileType(ioBMP);
  g.SaveToStream(s);
  // BM at offset 0 also shows that the refused calls left nothing in the stream ahead of it.
  EXPECT_EQ(StreamBytes(s).substr(0, 2), "BM");
}

// An empty graphic, which the form always writes (it is never Empty), stores
// size 0 even without a writer; reading that moves by the size field only.
TEST(IEGraphicBase, EmptyGraphicStoresAndReadsSizeZero) {
  TIEGraphicBase empty;
  TMemoryStream s;
  empty.WriteData(s);
  s.WriteBuffer("MORE", 4);
  // The explicit length is needed because the literal starts with zero bytes and would otherwise
  // read as empty.
  EXPECT_EQ(StreamBytes(s), std::string("\0\0\0\0MORE", 8));
  s.SetPosition(0);
  TIEGraphicBase g;
  g.ReadData(s);
  EXPECT_EQ(g.Width(), 0);
  EXPECT_EQ(s.Position(), 4);
}

TEST(IEGraphicBase, ClipboardRoundTripThroughAPackedDIB) {
  TIEGraphicBase source;
  FillPattern(source, 100, 50);
  uint32_t format = 0;
  win::HANDLE data = nullptr;
  win::HPALETTE palette = nullptr;
  source.SaveToClipboardFormat(format, data, palette);
  ASSERT_EQ(format, win::CF_DIB);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(palette, nullptr);
  {
    // The block ends the lock before the handle goes to the clipboard.
    TIEGlobalLock lock(data);
    ASSERT_GE(lock.Size(), 40);
    // A BITMAPINFOHEADER is 40 bytes, read here as ten 32-bit words: word 0 is its own size, 1 and
    // 2 are width and height, 6 and 7 the pixels per metre. 200 / 0.0254 = 7874.02, stored as
    // 7874.
    int32_t h[10];
    std::memcpy(h, lock.Data(), 40);
    EXPECT_EQ(h[0], 40);
    EXPECT_EQ(h[1], 100);
    EXPECT_EQ(h[2], 50);
    EXPECT_EQ(h[6], 7874);  // 200 dpi
    EXPECT_EQ(h[7], 7874);
  }
  ASSERT_TRUE(win::OpenClipboard(nullptr));
  ASSERT_TRUE(win::EmptyClipboard());
  // On success the system owns the memory, so the test never frees it.
  ASSERT_NE(win::SetClipboardData(win::CF_DIB, data), nullptr);
  ASSERT_TRUE(win::CloseClipboard());

  ASSERT_TRUE(win::OpenClipboard(nullptr));
  TIEGraphicBase target;
  int changes = 0;
  target.OnChange = [&](TObject*) { ++changes; };
  // The handle is a valid DIB but the format id says text: the id decides, and the single change
  // counted at the end shows that this call raised none.
  target.LoadFromClipboardFormat(win::CF_TEXT, win::GetClipboardData(win::CF_DIB), nullptr);  // not a DIB format
  EXPECT_EQ(target.Width(), 0);
  target.LoadFromClipboardFormat(win::CF_DIB, win::GetClipboardData(win::CF_DIB), nullptr);
  ASSERT_TRUE(win::CloseClipboard());
  ExpectPattern(*target.IEBitmap(), 100, 50);
  EXPECT_EQ(changes, 1);
}

TEST(IEGraphicBase, AssignedEightBitPlatformBitmapIsSwitchedTo24Bits) {
  TBitmap platform(3, 2);
  platform.SetPixelFormat(pf8bit);
  TIEGraphicBase g;
  g.Assign(&platform);
  // The source itself is converted, so the caller's bitmap is changed by being assigned.
  EXPECT_EQ(platform.PixelFormat(), pf24bit);
  EXPECT_EQ(g.IEBitmap()->GetPixelFormat(), ie24RGB);
  EXPECT_EQ(g.Width(), 3);
  EXPECT_EQ(g.Height(), 2);
  // A 1-bit one stays as it is.
  TBitmap mono(8, 1);
  mono.SetPixelFormat(pf1bit);
  g.Assign(&mono);
  EXPECT_EQ(mono.PixelFormat(), pf1bit);
  EXPECT_EQ(g.IEBitmap()->GetPixelFormat(), ie1g);
}

TEST(IEGraphicBase, AssignsToAnotherGraphicAndToAPlatformBitmap) {
  TIEGraphicBase g;
  FillPattern(g, 4, 3);
  TIEGraphicBase other;
  g.AssignTo(&other);
  ExpectPattern(*other.IEBitmap(), 4, 3);
  TBitmap platform;
  g.AssignTo(&platform);
  ASSERT_EQ(platform.PixelFormat(), pf24bit);
  const auto* row = static_cast<const uint8_t*>(platform.ScanLine(2));
  const TRGB want = PatternPixel(3, 2);
  // Pixel 3 starts at byte 3 * 3 = 9, stored blue first: 195, 120, 120.
  EXPECT_EQ((std::vector<int>{row[9], row[10], row[11]}), (std::vector<int>{want.b, want.g, want.r}));
}

TEST(IEGraphicBase, NewInstanceIsNotEmptyAndDrawsNothing) {
  TIEGraphicBase g;
  EXPECT_FALSE(g.Empty());
  EXPECT_EQ(g.Width(), 0);
  EXPECT_EQ(g.Height(), 0);
  TBitmap canvas(6, 6);
  canvas.SetPixelFormat(pf24bit);
  // A TColor keeps red in its lowest byte, so 0x123456 is blue 0x12, green 0x34, red 0x56, which
  // is also the byte order within a row.
  canvas.Canvas()->Brush()->SetColor(TColor(0x00123456));
  canvas.Canvas()->FillRect(TRect{0, 0, 6, 6});
  g.Draw(canvas.Canvas(), TRect{0, 0, 6, 6});
  for (int32_t y = 0; y < 6; ++y) {
    const auto* row = static_cast<const uint8_t*>(canvas.ScanLine(y));
    for (int32_t x = 0; x < 6; ++x)
      ASSERT_EQ((std::vector<int>{row[3 * x], row[3 * x + 1], row[3 * x + 2]}), (std::vector<int>{0x12, 0x34, 0x56}));
  }
  // With pixels it draws them, stretched into the rectangle.
  FillPattern(g, 2, 2);
  g.Draw(canvas.Canvas(), TRect{2, 2, 6, 6});
  // Two source pixels cover four, so the target's last pixel (5, 5) comes from source pixel (1,
  // 1). It starts at byte 5 * 3 = 15.
  const auto* row = static_cast<const uint8_t*>(canvas.ScanLine(5));
  const TRGB want = PatternPixel(1, 1);
  EXPECT_EQ((std::vector<int>{row[15], row[16], row[17]}), (std::vector<int>{want.b, want.g, want.r}));
}

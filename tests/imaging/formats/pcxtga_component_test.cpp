// PCX, DCX and Targa through the load-and-save component: saved and loaded
// by extension, PCX behind its stream header inside a longer stream, Targa
// found by content, and its alpha channel both ways.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/support/testsupport.h"

namespace {

// Sends small painted bitmaps through TVovidErIO and back and checks that the pixels return. One
// component made from the source bitmap saves, and another made from an empty bitmap loads into
// it. Failures show in Aborting, so it is asked after each save and load before the result is
// used. Pixels are compared exactly, because these formats lose nothing of a 24-bit picture.
void Paint(TIEBitmap& b, int32_t w, int32_t h) {
  b.Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<TRGB*>(b.GetScanline(y));
    for (int32_t x = 0; x < w; ++x) row[x] = TRGB{uint8_t(x * 40), uint8_t(y * 50), uint8_t(x * y * 9 + 3)};
  }
}

// Rows are read as TRGB, so both bitmaps have to be ie24RGB. The equal-format check alone does not
// ensure that, as two grey bitmaps would pass it.
bool SamePixels(TIEBitmap& a, TIEBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
    return false;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    for (int32_t x = 0; x < a.GetWidth(); ++x)
      if (!(static_cast<TRGB*>(a.GetScanline(y))[x] == static_cast<TRGB*>(b.GetScanline(y))[x])) return false;
  return true;
}

TEST(PCXTGAComponent, SavedAndLoadedByExtension) {
  testsupport::TempDir dir;
  for (const char* name : {"a.pcx", "a.dcx", "a.tga"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    TIEBitmap source, back;
    Paint(source, 7, 4);
    auto out = TVovidErIO::CreateFromBitmap(&source);
    out->SaveToFile(path);
    ASSERT_FALSE(out->Aborting());
    auto in = TVovidErIO::CreateFromBitmap(&back);
    in->LoadFromFile(path);
    ASSERT_FALSE(in->Aborting());
    EXPECT_TRUE(SamePixels(source, back));
    // And by content alone, whatever the name says.
    auto sniffed = TVovidErIO::CreateFromBitmap(&back);
    sniffed->LoadFromFileAuto(path);
    EXPECT_FALSE(sniffed->Aborting());
    // The load by extension sets the standard: detection by content has to arrive at the same file
    // type.
    EXPECT_EQ(sniffed->Params().FileType, in->Params().FileType);
  }
}

TEST(PCXTGAComponent, PCXStreamHeaderInsideALongerStream) {
  TIEBitmap source, back;
  Paint(source, 9, 3);
  TMemoryStream s;
  // Four bytes in front put the picture away from position 0, so a reader that took positions from
  // the start of the stream would fail.
  s.WriteBuffer("lead", 4);
  auto out = TVovidErIO::CreateFromBitmap(&source);
  out->StreamHeaders = true;
  out->SaveToStreamPCX(s);
  ASSERT_FALSE(out->Aborting());
  const int64_t end = s.Position();
  s.WriteBuffer("trailing bytes", 14);
  s.SetPosition(4);
  auto in = TVovidErIO::CreateFromBitmap(&back);
  // The setting must match the one used for saving: the header written in front of the data has to
  // be consumed here before the PCX bytes.
  in->StreamHeaders = true;
  in->LoadFromStreamPCX(s);
  ASSERT_FALSE(in->Aborting());
  EXPECT_TRUE(SamePixels(source, back));
  // The position stands after the data, before what follows it.
  EXPECT_EQ(s.Position(), end);
}

TEST(PCXTGAComponent, TargaFoundByContentWithItsAlpha) {
  TIEBitmap source, back;
  Paint(source, 5, 3);
  TIEBitmap* alpha = source.GetAlphaChannel();
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) alpha->SetPixelByte(x, y, uint8_t(x * 60 + y));
  alpha->SetFullyOpaque(false);
  TMemoryStream s;
  auto out = TVovidErIO::CreateFromBitmap(&source);
  out->SaveToStreamTGA(s);
  ASSERT_FALSE(out->Aborting());
  s.SetPosition(0);
  EXPECT_EQ(IEDetectStreamFormat(s), int32_t(ioTGA));
  // Rewound again, so the load does not depend on where detection leaves the stream.
  s.SetPosition(0);
  auto in = TVovidErIO::CreateFromBitmap(&back);
  in->LoadFromStream(s);
  ASSERT_FALSE(in->Aborting());
  EXPECT_EQ(in->Params().FileType, ioTGA);
  EXPECT_TRUE(SamePixels(source, back));
  // Asked before the channel is fetched, because the source above got a channel from
  // GetAlphaChannel right after being allocated; fetching one would not prove that the file
  // brought it.
  ASSERT_TRUE(back.HasAlphaChannel());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(back.GetAlphaChannel()->GetPixelByte(x, y), uint8_t(x * 60 + y));
}

TEST(PCXTGAComponent, GreyImageSavedAsTargaIsConvertedFirst) {
  TIEBitmap source, back;
  source.Allocate(4, 2, ie8g);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) static_cast<uint8_t*>(source.GetScanline(y))[x] = uint8_t(x * 60 + y);
  testsupport::TempDir dir;
  const std::string path = (dir / "g.tga").string();
  auto out = TVovidErIO::CreateFromBitmap(&source);
  out->SaveToFile(path);
  ASSERT_FALSE(out->Aborting());
  auto in = TVovidErIO::CreateFromBitmap(&back);
  in->LoadFromFile(path);
  ASSERT_FALSE(in->Aborting());
  ASSERT_EQ(back.GetWidth(), 4);
  // Pixel (3, 1) was painted 3 x 60 + 1 = 181, and grey comes back as three equal channels.
  EXPECT_EQ(static_cast<TRGB*>(back.GetScanline(1))[3], (TRGB{181, 181, 181}));
}

}  // namespace

#include "imaging/io/iemetafile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iedibbitmap.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "platform/gdi/metafile.h"
#include "platform/vcl/graphics.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace {

// ---------------------------------------------------------------- writers
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U16(uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& I16(int32_t v) { return U16(uint32_t(v) & 0xFFFF); }
  Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
  Bytes& Raw(const std::vector<uint8_t>& r) {
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
};

// A placeable WMF of the bounds (left, top, right, bottom) at the units per inch.
class Wmf {
public:
  Wmf(int32_t l, int32_t t, int32_t r, int32_t b, uint16_t inch, uint16_t objects = 8) : objects_(objects) {
    head_.U32(0x9AC6CDD7).U16(0).I16(l).I16(t).I16(r).I16(b).U16(inch).U32(0).U16(0);
  }
  // One record: function and 16-bit parameters.
  Wmf& Rec(uint16_t fn, const std::vector<int32_t>& params) {
    body_.U32(uint32_t(3 + params.size())).U16(fn);
    for (int32_t p : params) body_.I16(p);
    maxRecord_ = std::max(maxRecord_, uint32_t(3 + params.size()));
    return *this;
  }
  Wmf& RecRaw(uint16_t fn, const Bytes& params) {
    body_.U32(uint32_t(3 + params.b.size() / 2)).U16(fn).Raw(params.b);
    maxRecord_ = std::max(maxRecord_, uint32_t(3 + params.b.size() / 2));
    return *this;
  }
  Wmf& Brush(uint32_t colour) { return RecRaw(0x02FC, Bytes().U16(0).U32(colour).U16(0)); }
  Wmf& Pen(uint16_t style, int32_t width, uint32_t colour) {
    return RecRaw(0x02FA, Bytes().U16(style).I16(width).I16(0).U32(colour));
  }
  Wmf& Select(uint16_t i) { return Rec(0x012D, {i}); }
  Wmf& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { return Rec(0x041B, {b, r, t, l}); }
  Wmf& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { return Rec(0x0418, {b, r, t, l}); }
  std::vector<uint8_t> Bytes_() const {
    Bytes all = head_;
    // The placeable header's checksum: its first ten words XORed.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(all.b[i] | all.b[i + 1] << 8);
    all.b[20] = uint8_t(sum);
    all.b[21] = uint8_t(sum >> 8);
    const uint32_t words = uint32_t(9 + body_.b.size() / 2 + 3);
    all.U16(1).U16(9).U16(0x300).U32(words).U16(objects_).U32(std::max<uint32_t>(maxRecord_, 3)).U16(0);
    all.Raw(body_.b);
    all.U32(3).U16(0);  // end of file
    return all.b;
  }

private:
  Bytes head_, body_;
  uint16_t objects_;
  uint32_t maxRecord_ = 0;
};

// An EMF whose frame is w x h pixels at 96 dots per inch (w and h multiples of 96 / 2540 mm).
class Emf {
public:
  Emf(int32_t frameRight, int32_t frameBottom, uint32_t handles = 8) : fr_(frameRight), fb_(frameBottom), handles_(handles) {}
  Emf& Rec(uint32_t type, const std::vector<int32_t>& params) {
    body_.U32(type).U32(uint32_t(8 + params.size() * 4));
    for (int32_t p : params) body_.I32(p);
    ++records_;
    return *this;
  }
  std::vector<uint8_t> Bytes_() const {
    Bytes all;
    const uint32_t total = 88 + uint32_t(body_.b.size()) + 20;
    all.U32(1).U32(88).I32(0).I32(0).I32(0).I32(0);              // type, size, bounds
    all.I32(0).I32(0).I32(fr_).I32(fb_);                           // frame, 0.01 mm
    all.U32(0x464D4520).U32(0x10000).U32(total).U32(records_ + 2);  // signature, version, bytes, records
    all.U16(uint16_t(handles_)).U16(0).U32(0).U32(0).U32(0);        // handles, reserved, description, palette
    all.I32(960).I32(960).I32(254).I32(254);                       // reference: 960 px over 254 mm = 96 dpi
    all.Raw(body_.b);
    all.U32(14).U32(20).U32(0).U32(16).U32(20);                    // EOF
    return all.b;
  }

private:
  int32_t fr_, fb_;
  uint32_t handles_;
  uint32_t records_ = 0;
  Bytes body_;
};

std::unique_ptr<TMetafile> Load(const std::vector<uint8_t>& bytes) {
  auto m = std::make_unique<TMetafile>();
  TBytesStream s(bytes);
  m->LoadFromStream(s);
  return m;
}

// Pixel (x, y) of an ie24RGB bitmap as 0xRRGGBB.
uint32_t Px(TIEBitmap& b, int32_t x, int32_t y) {
  const TRGB p = b.GetPixel24(x, y);
  return uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
}

// ---------------------------------------------------------------- import rules
TEST(MetafileImport, SizeRules) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int32_t width, height;
    int32_t w, h;
    int32_t fileType;
  };
  const std::vector<Case> cases = {
      {"10000 x 5000 at its own size", Wmf(0, 0, 10000, 5000, 96).Bytes_(), -1, -1, 8000, 4000, 9},
      {"1000 x 500 at width 400", Wmf(0, 0, 1000, 500, 96).Bytes_(), 400, -1, 400, 200, 9},
      {"1000 x 500 at height 250", Wmf(0, 0, 1000, 500, 96).Bytes_(), -1, 250, 500, 250, 9},
      {"1000 x 500 at both sides", Wmf(0, 0, 1000, 500, 96).Bytes_(), 300, 100, 300, 100, 9},
      {"1000 x 500 at 192 units per inch", Wmf(0, 0, 1000, 500, 192).Bytes_(), -1, -1, 500, 250, 9},
      {"both sides past the cap", Wmf(0, 0, 1000, 500, 96).Bytes_(), 16000, 9000, 8000, 4500, 9},
      // 2645834 hundredths of a millimetre are 100000 pixels; 27 are one.
      {"100000 x 1 enhanced", Emf(2645834, 27).Bytes_(), -1, -1, 8000, 1, 10},
      {"enhanced at its own size", Emf(2540, 1270).Bytes_(), -1, -1, 96, 48, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Load(c.file);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    io->ImportMetafile(*m, c.width, c.height, false);
    EXPECT_FALSE(io->Aborting());
    EXPECT_EQ(target.GetWidth(), c.w);
    EXPECT_EQ(target.GetHeight(), c.h);
    EXPECT_EQ(io->Params().Width, c.w);
    EXPECT_EQ(io->Params().FullHeight, c.h);
    EXPECT_EQ(io->Params().FileType, c.fileType);
    EXPECT_EQ(io->Params().BitsPerSample, 8);
    EXPECT_EQ(io->Params().SamplesPerPixel, 3);
    EXPECT_FALSE(target.HasAlphaChannel());
  }
}

TEST(MetafileImport, EmptySizeAbortsAndChangesNothing) {
  for (const std::vector<uint8_t>& file : {Wmf(0, 0, 0, 0, 96).Bytes_(), Wmf(0, 0, 50, 50, 0).Bytes_()}) {
    auto m = Load(file);
    TIEBitmap target;
    target.Allocate(3, 2, ie24RGB);
    auto io = TVovidErIO::CreateFromBitmap(&target);
    io->ImportMetafile(*m, -1, -1, true);
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(target.GetWidth(), 3);
  }
}

TEST(MetafileImport, AlphaMarksWhereTheMetafileDrew) {
  // Nothing drawn: all transparent.
  {
    auto m = Load(Wmf(0, 0, 40, 20, 96).Bytes_());
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    io->SetBackground(0x00FF00);
    io->ImportMetafile(*m, -1, -1, true);
    ASSERT_TRUE(target.HasAlphaChannel());
    TIEBitmap* a = target.GetAlphaChannel();
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(a->GetPixelByte(x, y), 0) << x << "," << y;
    EXPECT_FALSE(a->FullyOpaque());
    EXPECT_EQ(Px(target, 5, 5), 0x00FF00u);  // the background colour (TColor green)
  }
  // A rectangle in red; its left half painted over in the key colour itself,
  // which becomes transparent like untouched background.
  {
    Wmf w(0, 0, 40, 20, 96);
    w.Brush(0x0000FF).Select(0).Pen(5, 0, 0).Select(1).Rectangle(10, 5, 30, 15);
    w.Brush(0x010203).Select(2).Rectangle(10, 5, 20, 15);
    auto m = Load(w.Bytes_());
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    io->ImportMetafile(*m, -1, -1, true);
    TIEBitmap* a = target.GetAlphaChannel();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetPixelByte(2, 2), 0);
    EXPECT_EQ(a->GetPixelByte(25, 10), 255);
    EXPECT_EQ(Px(target, 25, 10), 0xFF0000u);
    EXPECT_EQ(a->GetPixelByte(15, 10), 0);
  }
}

TEST(MetafileImport, FileAndStreamFormsFinishOnce) {
  testsupport::TempDir dir;
  Wmf w(0, 0, 30, 20, 96);
  w.Brush(0x0000FF).Select(0).Rectangle(0, 0, 30, 20);
  const std::vector<uint8_t> good = w.Bytes_();
  testsupport::WriteFileBytes(dir / "a.wmf", std::string(good.begin(), good.end()));
  testsupport::WriteFileBytes(dir / "bad.wmf", "not a metafile at all");
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  int finishes = 0;
  io->OnFinishWork = [&](TObject*) { ++finishes; };
  io->LoadFromFile((dir / "a.wmf").string());
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(target.GetWidth(), 30);
  EXPECT_EQ(io->Params().FileName, (dir / "a.wmf").string());
  EXPECT_EQ(Px(target, 15, 10), 0xFF0000u);
  io->LoadFromFile((dir / "bad.wmf").string());
  EXPECT_EQ(finishes, 2);
  EXPECT_TRUE(io->Aborting());
  io->LoadFromFile((dir / "missing.wmf").string());
  EXPECT_EQ(finishes, 3);
  EXPECT_TRUE(io->Aborting());
  // By content, and the parameters alone.
  TBytesStream s(good);
  io->LoadFromStream(s);
  EXPECT_EQ(finishes, 4);
  EXPECT_FALSE(io->Aborting());
  EXPECT_TRUE(io->Params().FileName.empty());
  EXPECT_TRUE(target.HasAlphaChannel());
  TBytesStream p(good);
  io->ParamsFromStreamFormat(p, ioWMF);
  EXPECT_EQ(io->Params().FileType, ioWMF);
  EXPECT_EQ(io->Params().Width, 30);
  EXPECT_EQ(io->Params().Height, 20);
}

// ---------------------------------------------------------------- drawing
// An EMF of 96 x 48 pixels whose logical units are tenths of a pixel.
Emf TenthsEmf() {
  Emf e(2540, 1270);
  e.Rec(17, {8}).Rec(9, {960, 480}).Rec(11, {96, 48});  // anisotropic, window, viewport
  return e;
}

TEST(MetafilePlay, EnhancedRecordsAgainstComputedPixels) {
  Emf e = TenthsEmf();
  e.Rec(37, {int32_t(0x80000008)});                 // NULL_PEN
  e.Rec(39, {1, 0, 0x0000FF, 0}).Rec(37, {1});       // red brush
  e.Rec(43, {100, 100, 500, 300});                   // device (10, 10) - (50, 30)
  e.Rec(33, {});                                      // save
  e.Rec(30, {600, 0, 960, 480});                     // clip to x >= 60
  e.Rec(39, {2, 0, 0xFF0000, 0}).Rec(37, {2});       // blue brush
  e.Rec(43, {0, 0, 960, 480});
  e.Rec(34, {-1});                                    // restore: clip and red brush back
  e.Rec(43, {0, 400, 300, 480});                     // device (0, 40) - (30, 48)
  e.Rec(27, {0, 50}).Rec(38, {3, 0, 0, 0, 0x00FF00}).Rec(37, {3}).Rec(54, {950, 50});  // green line at y 5
  e.Rec(40, {2});
  const std::vector<uint8_t> bytes = e.Bytes_();
  win::Metafile m;
  ASSERT_TRUE(m.Load(bytes.data(), bytes.size()));
  EXPECT_TRUE(m.Enhanced());
  EXPECT_EQ(m.Width(), 96);
  EXPECT_EQ(m.Height(), 48);
  TIEDibbitmap dib;
  ASSERT_TRUE(dib.AllocateBits(96, 48, 24));
  const win::RECT all{0, 0, 96, 48};
  win::HBRUSH white = win::CreateSolidBrush(0xFFFFFF);
  win::FillRect(dib.DC(), &all, white);
  win::DeleteObject(white);
  EXPECT_EQ(m.Play(dib.DC(), all), 0u);
  TIEBitmap b;
  b.CopyFromTDibBitmap(&dib);
  auto expected = [](int32_t x, int32_t y) -> uint32_t {
    // A figure without a pen loses its last column and row.
    if (y == 5 && x < 95) return 0x00FF00;
    if (x >= 60 && x < 95 && y < 47) return 0x0000FF;
    if (x >= 10 && x < 49 && y >= 10 && y < 29) return 0xFF0000;
    if (x < 29 && y >= 40 && y < 47) return 0xFF0000;
    return 0xFFFFFF;
  };
  int wrong = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 96; ++x)
      if (Px(b, x, y) != expected(x, y)) ++wrong;
  EXPECT_EQ(wrong, 0);
  // Played into a rectangle twice the size, everything doubles.
  TIEDibbitmap big;
  ASSERT_TRUE(big.AllocateBits(192, 96, 24));
  m.Play(big.DC(), win::RECT{0, 0, 192, 96});
  TIEBitmap bb;
  bb.CopyFromTDibBitmap(&big);
  EXPECT_EQ(Px(bb, 40, 40), 0xFF0000u);
  EXPECT_EQ(Px(bb, 130, 40), 0x0000FFu);
  EXPECT_EQ(Px(bb, 21, 21), 0xFF0000u);
}

TEST(MetafilePlay, MalformedRecordsAreSkippedNeverFollowed) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool loads;
    uint32_t minSkipped;
  };
  std::vector<Case> cases;
  {
    Wmf w(0, 0, 20, 20, 96, 2);
    w.Brush(0x0000FF).Select(7).Rec(0x01F0, {9});  // object indexes out of the table
    cases.push_back({"object index out of the table", w.Bytes_(), true, 2});
  }
  {
    std::vector<uint8_t> b = Wmf(0, 0, 20, 20, 96).Rectangle(1, 1, 5, 5).Bytes_();
    b[22 + 18] = 0xFF;  // first record's size, in words, far past the end
    b[22 + 19] = 0xFF;
    cases.push_back({"record size past the end", b, true, 1});
  }
  {
    Wmf w(0, 0, 20, 20, 96);
    w.Rec(0x020C, {1, 1}).Rec(0x020E, {32767, 32767}).Ellipse(-32768, -32768, 32767, 32767);
    w.Rec(0x0538, {2, 30000, 30000});  // a poly-polygon promising more points than the record holds
    cases.push_back({"huge extents and counts", w.Bytes_(), true, 1});
  }
  {
    Emf e = TenthsEmf();
    e.Rec(37, {42}).Rec(39, {4000, 0, 0, 0});  // select and create beyond the handle table
    cases.push_back({"enhanced handles out of the table", e.Bytes_(), true, 2});
  }
  {
    std::vector<uint8_t> b = TenthsEmf().Rec(43, {0, 0, 10, 10}).Bytes_();
    b[88 + 4] = 3;  // a record size below the record's own head
    cases.push_back({"enhanced record size malformed", b, true, 1});
  }
  cases.push_back({"WMF header cut short", std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, false, 0});
  cases.push_back({"EMF header cut short", std::vector<uint8_t>{1, 0, 0, 0, 88, 0, 0, 0}, false, 0});
  cases.push_back({"not a metafile", std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0}, false, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::Metafile m;
    ASSERT_EQ(m.Load(c.bytes.data(), c.bytes.size()), c.loads);
    if (!c.loads) continue;
    TIEDibbitmap dib;
    ASSERT_TRUE(dib.AllocateBits(40, 30, 24));
    EXPECT_GE(m.Play(dib.DC(), win::RECT{0, 0, 40, 30}), c.minSkipped);
  }
}

// WMF drawing compared with libwmf's wmf2gd, an independent player, within a
// tolerance for the edges of shapes. libwmf fits the drawn extent rather than
// the placeable bounds to its picture, so a page rectangle covers the bounds.
TEST(MetafilePlay, WmfAgainstLibwmf) {
  if (!testsupport::HaveTool("wmf2gd")) GTEST_SKIP() << "wmf2gd (libwmf-bin) is not installed";
  if (!testsupport::HavePil()) GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  Wmf w(0, 0, 400, 200, 192);  // 200 x 100 pixels
  w.Rec(0x0103, {8}).Rec(0x020B, {0, 0}).Rec(0x020C, {200, 400});
  w.Brush(0xFFFFFF).Select(0).Pen(5, 0, 0).Select(1).Rectangle(0, 0, 400, 200);      // white page, no outline
  w.Brush(0x0000FF).Select(2).Rectangle(20, 20, 180, 120);                           // red
  w.Brush(0x00FF00).Select(3).Rectangle(220, 40, 380, 180);                          // green
  w.Brush(0xFF0000).Select(4).Rec(0x0324, {3, 40, 190, 160, 140, 100, 190});         // blue triangle
  w.Rec(0x0324, {4, 250, 60, 350, 60, 350, 160, 250, 160});                          // blue square on the green
  testsupport::TempDir dir;
  const std::vector<uint8_t> bytes = w.Bytes_();
  testsupport::WriteFileBytes(dir / "p.wmf", std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(testsupport::RunSucceeds("wmf2gd -t png --maxwidth=200 --maxheight=100 -o " +
                                       testsupport::ShellQuote((dir / "ref.png").string()) + " " +
                                       testsupport::ShellQuote((dir / "p.wmf").string()) + " >/dev/null 2>&1"));
  const auto ref = testsupport::PilDecodeFiles({dir / "ref.png"});
  ASSERT_TRUE(ref[0].ok) << ref[0].error;
  auto m = Load(bytes);
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  io->SetBackground(0xFFFFFF);  // under the page's last column and row, which a figure without a pen leaves out
  io->ImportMetafile(*m, ref[0].width, ref[0].height, false);
  ASSERT_EQ(target.GetWidth(), ref[0].width);
  ASSERT_EQ(target.GetHeight(), ref[0].height);
  int far = 0;
  // Edges may fall a pixel apart: a pixel differs only when no reference pixel
  // next to it has its colour.
  const int32_t rw = ref[0].width, rh = ref[0].height;
  for (int32_t y = 0; y < rh; ++y)
    for (int32_t x = 0; x < rw; ++x) {
      const TRGB p = target.GetPixel24(x, y);
      bool near = false;
      for (int32_t dy = -1; dy <= 1 && !near; ++dy)
        for (int32_t dx = -1; dx <= 1 && !near; ++dx) {
          const int32_t rx = std::clamp(x + dx, 0, rw - 1), ry = std::clamp(y + dy, 0, rh - 1);
          const uint8_t* r = ref[0].Rgba(rx, ry);
          near = std::abs(r[0] - p.r) <= 64 && std::abs(r[1] - p.g) <= 64 && std::abs(r[2] - p.b) <= 64;
        }
      if (!near) ++far;
    }
  EXPECT_LT(far, rw * rh / 200) << "pixels differing from libwmf's drawing";
}

}  // namespace

// Loading files into the viewer's main window, driven as the program runs:
// MPO pairs made of real JPEG pictures (cjpeg) with a Fujifilm parallax,
// checked with exiftool; layers, strips, status panels, memo and caption;
// the back buffer of every view mode against djpeg's decoding; fast mode;
// the worker and the synchronous road; real camera files; bad input.
#include "app/Main.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/DUtil.h"
#include "app/YKDirectories.h"
#include "imaging/core/ieglobals.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/shell.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/app/mpo_builder.h"
#include "tests/app/scene.h"
#include "tests/app/stereo_ops.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/exiftool.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace fs = std::filesystem;
using testsupport::Raster;

namespace {

constexpr int32_t kIso = 200;

using apptest::Scene;

std::string Jpeg(const Raster& r) { return testsupport::Cjpeg(r, {"-quality", "92"}); }

// A Fujifilm stereo pair of two real pictures; tags go into both maker notes.
std::string Pair(const Raster& left, const Raster& right, const std::vector<mpob::Tag>& fujiTags) {
  std::vector<mpob::Tag> tags = {mpob::Undef(0x0000, "0130")};
  tags.insert(tags.end(), fujiTags.begin(), fujiTags.end());
  mpob::MpoLayout s;
  s.pictures.resize(2);
  for (int i = 0; i < 2; ++i) {
    s.pictures[i].app1 = mpob::ExifApp1({.makerNote = mpob::FujiMakerNote(tags),
                                         .moreExif = {mpob::Short(0x8827, uint16_t(kIso))}});
    s.pictures[i].body = mpob::BodyOf(Jpeg(i == 0 ? left : right));
  }
  s.pictures[1].individualNum = 2;
  return mpob::BuildMpo(s);
}

mpob::Tag Parallax(int32_t numerator, int32_t denominator) { return mpob::SRational(0xB211, numerator, denominator); }

// The layer's pixels as R G B rows, top first.
Raster LayerPixels(TIEBitmap& b) {
  Raster r{b.GetWidth(), b.GetHeight(), 3, {}};
  for (int32_t y = 0; y < r.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < r.width; ++x) r.pixels.insert(r.pixels.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
  }
  return r;
}

void ExpectSamePicture(TIEBitmap& layer, const Raster& want, const std::string& what) {
  ASSERT_EQ(layer.GetPixelFormat(), ie24RGB) << what;
  const Raster got = LayerPixels(layer);
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  EXPECT_TRUE(got.pixels == want.pixels) << what << " differs from djpeg's decoding";
}

// Both pictures of an MPO file as djpeg decodes them: the first where the
// file starts, the second cut out by exiftool.
struct DjpegPair {
  Raster left, right;
};
DjpegPair DecodeWithTools(const fs::path& mpo, const std::vector<std::string>& djpegOptions = {}) {
  return {testsupport::DjpegFile(mpo, djpegOptions),
          testsupport::DjpegBytes(exiftool::Run({"-b", "-MPImage2"}, mpo), djpegOptions)};
}

using stereotest::Combine;
using stereotest::Rgb;

class MainLoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg and cjpeg are not installed";
  }
  void TearDown() override {
    if (driver) driver->Close();
  }

  TViewerMain* Start(const std::string& settings = "FastMode=0\r\nAntialias=0\r\n", win::SIZE screen = {1280, 1024},
                     std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    if (driver) driver->Close();
    ViewerDriverOptions o;
    o.settings = "[Default]\r\n" + settings;
    o.screen = screen;
    o.env = std::move(env);
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    return form;
  }

  TVovidErView* View() const { return form->VovidErView1; }
  std::string Panel(int32_t i) const { return form->dxStatusBar1->Panels()->GetItem(i)->Text(); }
  std::vector<std::string> MemoLines() const { return form->Memo1->Lines()->ToStringArray(); }
  fs::path Write(const std::string& name, const std::string& bytes) const { return tmp.Write(name, bytes); }

  testsupport::TempDir tmp;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
};

// ---------------------------------------------------------------- parallax

struct ParallaxCase {
  const char* name;
  int32_t width;
  std::optional<mpob::Tag> tag;
  const char* exiftool;  // the tag's value as exiftool reads it (-n), empty without one
  int32_t shift;         // e, worked out by hand: width × parallax / 100, halves to even, within ±width
  const char* panel1;    // the parallax as the status bar shows it
};

TEST_F(MainLoadTest, ParallaxMovesThePicturesApartAndCoversTheEdges) {
  REQUIRE_EXIFTOOL();
  const ParallaxCase cases[] = {
      {"2.5 % of 1000", 1000, Parallax(2500, 1000), "2.5", 25, "x = 2.5 - ISO 200"},
      {"-2.5 % of 1000", 1000, Parallax(-2500, 1000), "-2.5", -25, "x = -2.5 - ISO 200"},
      {"half of 5 is 2.5, to the even 2", 5, Parallax(50, 1), "50", 2, "x = 50 - ISO 200"},
      {"half of 3 is 1.5, to the even 2", 3, Parallax(50, 1), "50", 2, "x = 50 - ISO 200"},
      {"half of 7 is 3.5, to the even 4", 7, Parallax(50, 1), "50", 4, "x = 50 - ISO 200"},
      {"minus half of 5 is -2.5, to the even -2", 5, Parallax(-50, 1), "-50", -2, "x = -50 - ISO 200"},
      {"odd shift to the right", 100, Parallax(3, 1), "3", 3, "x = 3 - ISO 200"},
      {"odd shift to the left", 100, Parallax(-3, 1), "-3", -3, "x = -3 - ISO 200"},
      {"a parallax too small to move a pixel", 10, Parallax(1, 1), "1", 0, "x = 1 - ISO 200"},
      {"no parallax tag", 24, std::nullopt, "", 0, "ISO 200"},
      {"absurd size: held to the width", 40, Parallax(INT32_MIN, -1), "2147483648", 40, "x = 2.1474836E9 - ISO 200"},
      {"absurd negative size: held to the width", 41, Parallax(INT32_MIN, 1), "-2147483648", -41, "x = -2.1474836E9 - ISO 200"},
      {"wrong type: no shift", 24, mpob::Long(0xB211, 7), "7", 0, "ISO 200"},
  };
  constexpr int32_t kHeight = 8;
  Start("FastMode=0\r\nAntialias=0\r\nViewMode=39\r\n");

  // Every fixture in its own folder, so that the folder list and the caption are known.
  std::vector<fs::path> files;
  std::vector<exiftool::Job> jobs;
  for (const ParallaxCase& c : cases) {
    std::vector<mpob::Tag> tags;
    if (c.tag) tags.push_back(*c.tag);
    const fs::path dir = tmp / ("case" + std::to_string(files.size()));
    fs::create_directories(dir);
    files.push_back(dir / "pair.mpo");
    testsupport::WriteFileBytes(files.back(),
                                Pair(Scene(c.width, kHeight, 1), Scene(c.width, kHeight, 2), tags));
    testsupport::WriteFileBytes(dir / "other.jpg", Jpeg(Scene(4, 4, 3)));
    jobs.push_back({{"-s3", "-NumberOfImages", "-ISO", "-ImageWidth"}, files.back()});
    jobs.push_back({{"-s3", "-n", "-FujiFilm:Parallax"}, files.back()});
    jobs.push_back({{"-b", "-MPImage2"}, files.back()});
  }
  const std::vector<std::string> read = exiftool::RunEach(jobs);

  for (size_t i = 0; i < std::size(cases); ++i) {
    const ParallaxCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // The fixture as exiftool reads it: two pictures, the ISO, the width, a decodable second picture.
    EXPECT_EQ(read[3 * i], "2\n" + std::to_string(kIso) + "\n" + std::to_string(c.width) + "\n");
    EXPECT_EQ(read[3 * i + 1], *c.exiftool ? std::string(c.exiftool) + "\n" : std::string());
    const Raster right = testsupport::DjpegBytes(read[3 * i + 2]);
    ASSERT_EQ(right.width, c.width);
    const Raster left = testsupport::DjpegFile(files[i]);

    form->FolderList()->Clear();
    form->FolderList()->Scan(files[i].parent_path().string(), {".mpo", ".jpg"}, 0, 0);
    form->FolderList()->Sort();
    ASSERT_EQ(form->FolderList()->Count(), 2);
    // "other.jpg" sorts first: index 0 is not the pair, so load it by name.
    ASSERT_TRUE(driver->LoadImage(files[i])) << driver->MessageBoxes().back();

    const int32_t e = c.shift;
    TVovidErView* v = View();
    ASSERT_EQ(v->GetLayerCount(), e != 0 ? 4 : 2);
    ExpectSamePicture(*v->GetLayer(0)->Bitmap, left, "left picture");
    ExpectSamePicture(*v->GetLayer(1)->Bitmap, right, "right picture");
    EXPECT_EQ(v->GetLayer(0)->PosX, (-e) / 2);
    EXPECT_EQ(v->GetLayer(1)->PosX, e / 2);
    EXPECT_EQ(v->GetLayer(0)->Operation, 0);
    EXPECT_EQ(v->GetLayer(1)->Operation, 39);
    EXPECT_TRUE(v->GetLayer(1)->Visible);
    if (e != 0) {
      const int32_t stripX[2] = {-std::abs(e / 2), c.width - std::abs(e / 2) + (e % 2 != 0 ? 1 : 0)};
      for (int k = 0; k < 2; ++k) {
        TIELayer* strip = v->GetLayer(2 + k);
        EXPECT_EQ(strip->PosX, stripX[k]) << "strip " << k;
        EXPECT_EQ(strip->PosY, 0);
        EXPECT_EQ(strip->Operation, 0);
        EXPECT_EQ(strip->Bitmap->GetWidth(), std::abs(e));
        EXPECT_EQ(strip->Bitmap->GetHeight(), kHeight);
        EXPECT_EQ(strip->Bitmap->GetPixelFormat(), ie24RGB);
        const Raster px = LayerPixels(*strip->Bitmap);
        EXPECT_EQ(std::count(px.pixels.begin(), px.pixels.end(), 0), std::ssize(px.pixels)) << "strip " << k << " is black";
      }
    }
    EXPECT_EQ(Panel(0), std::to_string(c.width - std::abs(e)) + " × " + std::to_string(kHeight) + " Pixel");
    EXPECT_EQ(Panel(1), c.panel1);
    EXPECT_EQ(form->Caption(), "Duplexion - " + files[i].string() + " (1/2)");
    EXPECT_EQ(v->PaintLockCount(), 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// ---------------------------------------------------------------- pixels

// The back buffer at 100 %: black, then every visible layer in order at its
// position, the right picture through the view mode.
void ExpectBackBuffer(TVovidErView* v, const std::vector<const Raster*>& pictures, const std::string& what) {
  TIEBitmap& back = *v->BackBufferIE();
  const int32_t ox = v->BitmapToClientX(0), oy = v->BitmapToClientY(0);
  struct Placed {
    const Raster* picture;
    int32_t x, y, op;
  };
  std::vector<Placed> layers;
  for (int32_t k = 0; k < v->GetLayerCount(); ++k) {
    TIELayer* L = v->GetLayer(k);
    if (L->Visible) layers.push_back({pictures[size_t(k)], ox + L->PosX, oy + L->PosY, L->Operation});
  }
  int64_t bad = 0;
  for (int32_t y = 0; y < back.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(back.GetScanline(y));
    for (int32_t x = 0; x < back.GetWidth(); ++x) {
      Rgb want{0, 0, 0};
      for (const Placed& L : layers) {
        const int32_t bx = x - L.x, by = y - L.y;
        if (bx < 0 || by < 0 || bx >= L.picture->width || by >= L.picture->height) continue;
        const uint8_t* s = L.picture->At(bx, by);
        want = Combine(L.op, {s[0], s[1], s[2]}, want, y);
      }
      const Rgb got{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
      if (!(got == want) && ++bad <= 3)
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") got " << got.r << "," << got.g << "," << got.b
                      << " want " << want.r << "," << want.g << "," << want.b;
    }
  }
  EXPECT_EQ(bad, 0) << what;
}

TEST_F(MainLoadTest, EveryViewModeDrawsTheShiftedPairExactly) {
  REQUIRE_EXIFTOOL();
  constexpr int32_t w = 64, h = 40;
  Start();
  // 7.8125 % of 64 is 5 exactly: an odd shift, both ways.
  for (int32_t sign : {1, -1}) {
    SCOPED_TRACE(sign > 0 ? "shift to the right" : "shift to the left");
    const fs::path file = Write(sign > 0 ? "right.mpo" : "left.mpo",
                                Pair(Scene(w, h, 4), Scene(w, h, 5), {Parallax(sign * 78125, 10000)}));
    const DjpegPair truth = DecodeWithTools(file);
    const Raster strip{5, h, 3, std::vector<uint8_t>(5 * h * 3, 0)};
    ASSERT_TRUE(driver->LoadImage(file));
    ASSERT_EQ(View()->GetLayerCount(), 4);
    for (int32_t mode : {0, 2, 38, 39, 40, 41, 43}) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      form->SetViewMode(mode);
      View()->SetZoom(100);
      View()->Update();
      driver->Pump();
      ASSERT_FALSE(View()->BackBufferDirty());
      TIELayer* right = View()->GetLayer(1);
      EXPECT_EQ(right->Visible, mode != 2);
      EXPECT_EQ(right->Operation, mode == 41 ? form->GetInterlacedMode() : mode == 2 ? right->Operation : mode);
      // The whole pair with its strips lies inside the client area.
      ASSERT_GE(View()->BitmapToClientX(-3), 0);
      ASSERT_LT(View()->BitmapToClientX(w + 3), View()->BackBufferIE()->GetWidth());
      ExpectBackBuffer(View(), {&truth.left, &truth.right, &strip, &strip}, "mode " + std::to_string(mode));
    }
  }
}

TEST_F(MainLoadTest, InterlacedRowsOfTheRightPictureStayOnEvenScreenRows) {
  REQUIRE_EXIFTOOL();
  constexpr int32_t w = 48, h = 30;
  Start("FastMode=0\r\nAntialias=0\r\nViewMode=41\r\n");
  const fs::path file = Write("pair.mpo", Pair(Scene(w, h, 6), Scene(w, h, 7), {Parallax(25, 6)}));  // 2 pixels
  const DjpegPair truth = DecodeWithTools(file);
  ASSERT_TRUE(driver->LoadImage(file));
  ASSERT_EQ(View()->GetLayerCount(), 4);
  const Raster strip{2, h, 3, std::vector<uint8_t>(2 * h * 3, 0)};
  std::set<int32_t> parities;
  for (int32_t move : {0, 1, 1, 2}) {
    form->SetTop(form->Top() + move);
    driver->Pump();
    View()->SetZoom(100);
    View()->Update();
    driver->Pump();
    win::POINT origin{0, 0};
    win::ClientToScreen(View()->Handle(), &origin);
    SCOPED_TRACE("client origin on screen row " + std::to_string(origin.Y));
    // The rows that show the right picture: the back buffer's rows on even screen rows.
    TIELayer* right = View()->GetLayer(1);
    ASSERT_EQ(right->Operation, origin.Y % 2 == 0 ? 41 : 42);
    parities.insert(origin.Y % 2);
    ExpectBackBuffer(View(), {&truth.left, &truth.right, &strip, &strip}, "interlaced");
  }
  EXPECT_EQ(parities.size(), 2u) << "the window never stood on both row parities";
}

// ---------------------------------------------------------------- fast mode

TEST_F(MainLoadTest, FastModeDecodesAtTheLargestScaleDownThatCoversTheScreen) {
  REQUIRE_EXIFTOOL();
  constexpr int32_t w = 320, h = 240;
  const fs::path mpo = Write("pair.mpo", Pair(Scene(w, h, 8), Scene(w, h, 9), {}));
  const fs::path jpg = Write("single.jpg", Jpeg(Scene(w, h, 10)));
  struct Case {
    win::SIZE screen;
    int32_t denominator;
  } cases[] = {
      {{320, 240}, 1}, {{321, 240}, 1}, {{160, 120}, 2}, {{100, 60}, 2},
      {{80, 60}, 4},   {{41, 30}, 4},   {{40, 30}, 8},   {{300, 30}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("screen " + std::to_string(c.screen.cx) + " x " + std::to_string(c.screen.cy));
    Start("FastMode=1\r\nAntialias=0\r\n", c.screen);
    const std::vector<std::string> scale = {"-scale", "1/" + std::to_string(c.denominator)};
    const DjpegPair truth = DecodeWithTools(mpo, scale);
    ASSERT_TRUE(driver->LoadImage(mpo));
    ExpectSamePicture(*View()->GetLayer(0)->Bitmap, truth.left, "left picture");
    ExpectSamePicture(*View()->GetLayer(1)->Bitmap, truth.right, "right picture");
    EXPECT_EQ(Panel(0), std::to_string(truth.left.width) + " × " + std::to_string(truth.left.height) + " Pixel");

    // A single JPEG decodes the same way, and shows the size stored in the file.
    const Raster single = testsupport::DjpegFile(jpg, scale);
    ASSERT_TRUE(driver->LoadImage(jpg));
    ASSERT_EQ(View()->GetLayerCount(), 1);
    ExpectSamePicture(*View()->GetLayer(0)->Bitmap, single, "single picture");
    EXPECT_EQ(Panel(0), "320 × 240 Pixel");
    EXPECT_EQ(Panel(1), "");
  }
}

// ---------------------------------------------------------------- the two roads

// A folder on a RAM disk, where the left picture is decoded without a worker.
class RamDiskDir {
public:
  RamDiskDir() {
    std::error_code ec;
    for (int i = 0; i < 100 && path_.empty(); ++i) {
      fs::path p = fs::path("/dev/shm") / ("duplexion-load-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      if (fs::create_directory(p, ec)) path_ = p;
    }
  }
  ~RamDiskDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

TEST_F(MainLoadTest, WorkerAndSynchronousRoadsGiveTheSameLayers) {
  RamDiskDir ram;
  if (ram.Path().empty() || GetDriveTypeOfPath(ram.Path().string()) == DRIVE_FIXED)
    GTEST_SKIP() << "no RAM disk to load from without a worker";
  if (GetDriveTypeOfPath(tmp.Path().string()) != DRIVE_FIXED) GTEST_SKIP() << "the scratch folder is not on a fixed drive";
  const std::string bytes = Pair(Scene(400, 300, 11), Scene(400, 300, 12), {Parallax(-3, 1)});
  const fs::path onFixed = Write("pair.mpo", bytes), onRam = ram.Path() / "pair.mpo";
  testsupport::WriteFileBytes(onRam, bytes);
  const Raster left = testsupport::DjpegFile(onFixed);

  Start();
  struct Seen {
    std::vector<int32_t> posX, ops;
    std::vector<Raster> pixels;
    std::string panel0, panel1;
    std::vector<std::string> memo;
  };
  auto load = [&](const fs::path& file) {
    Seen s;
    EXPECT_TRUE(driver->LoadImage(file));
    for (int32_t k = 0; k < View()->GetLayerCount(); ++k) {
      s.posX.push_back(View()->GetLayer(k)->PosX);
      s.ops.push_back(View()->GetLayer(k)->Operation);
      s.pixels.push_back(LayerPixels(*View()->GetLayer(k)->Bitmap));
    }
    s.panel0 = Panel(0);
    s.panel1 = Panel(1);
    s.memo = MemoLines();
    return s;
  };
  const Seen worker = load(onFixed), direct = load(onRam), again = load(onFixed);
  ASSERT_EQ(worker.posX.size(), 4u);
  EXPECT_EQ(worker.posX, (std::vector<int32_t>{6, -6, -6, 400 - 6}));
  EXPECT_TRUE(worker.pixels[0].pixels == left.pixels);
  for (const Seen* s : {&direct, &again}) {
    EXPECT_EQ(s->posX, worker.posX);
    EXPECT_EQ(s->ops, worker.ops);
    ASSERT_EQ(s->pixels.size(), worker.pixels.size());
    for (size_t k = 0; k < s->pixels.size(); ++k) EXPECT_TRUE(s->pixels[k].pixels == worker.pixels[k].pixels) << "layer " << k;
    EXPECT_EQ(s->panel0, worker.panel0);
    EXPECT_EQ(s->panel1, worker.panel1);
    EXPECT_EQ(s->memo, worker.memo);
  }
}

// ---------------------------------------------------------------- real camera files

TEST_F(MainLoadTest, RealStereoCameraFilesOpenAsPairs) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_EXIFTOOL();
  Start();
  for (const char* name : {"Panasonic-DMC-GX8.mpo", "sugarshack.mpo"}) {
    SCOPED_TRACE(name);
    const fs::path file = testsupport::SharedDataDir() / "real" / name;
    const DjpegPair truth = DecodeWithTools(file);
    ASSERT_FALSE(truth.right.Empty());
    ASSERT_TRUE(driver->LoadImage(file)) << driver->MessageBoxes().back();
    ASSERT_GE(View()->GetLayerCount(), 2);
    ExpectSamePicture(*View()->GetLayer(0)->Bitmap, truth.left, "left picture");
    ExpectSamePicture(*View()->GetLayer(1)->Bitmap, truth.right, "right picture");
    EXPECT_EQ(View()->GetLayer(1)->Operation, form->GetViewMode());
    EXPECT_EQ(form->Caption(), "Duplexion - " + file.string() + " (1/0)");
  }
}

// ---------------------------------------------------------------- the folder list's current entry

TEST_F(MainLoadTest, ShowCurrentImageLoadsOnlyAnEntryOfTheList) {
  Start();
  ASSERT_EQ(form->FolderList()->Count(), 0);
  form->ShowCurrentImage();
  driver->Pump();
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_EQ(Panel(0), "");
  EXPECT_TRUE(driver->MessageBoxes().empty());

  // Natural order: "pair2" before "pair10".
  const std::string pair = Pair(Scene(12, 8, 30), Scene(12, 8, 31), {Parallax(25, 1)});
  Write("pair10.mpo", pair);
  const fs::path first = Write("pair2.mpo", pair);
  form->FolderList()->Scan(tmp.Path().string(), {".mpo"}, 0, 0);
  form->FolderList()->Sort();
  ASSERT_EQ(form->FolderList()->Count(), 2);
  form->ShowCurrentImage();
  driver->Pump();
  EXPECT_EQ(form->Caption(), "Duplexion - " + first.string() + " (1/2)");
  EXPECT_EQ(View()->GetLayerCount(), 4);
  EXPECT_EQ(Panel(0), "9 × 8 Pixel");
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// ---------------------------------------------------------------- single pictures and the memo

TEST_F(MainLoadTest, SinglePicturesShowInLayerZeroWithTheirSize) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  Start();
  const Raster picture = Scene(30, 20, 13);
  const fs::path ppm = Write("p.ppm", testsupport::EncodePnm(picture)), png = tmp / "p.png";
  ASSERT_TRUE(testsupport::RunSucceeds("convert " + testsupport::ShellQuote(ppm.string()) + " PNG24:" +
                                       testsupport::ShellQuote(png.string())));
  const fs::path tif = tmp / "p.tif";
  ASSERT_TRUE(testsupport::RunSucceeds("convert " + testsupport::ShellQuote(ppm.string()) + " -compress lzw " +
                                       testsupport::ShellQuote(tif.string())));
  // A JPEG with Fujifilm maker notes: two lines of them, then the blank line.
  const fs::path jpg = Write(
      "p.jpg", "\xFF\xD8" +
                   mpob::ExifApp1({.makerNote = mpob::FujiMakerNote({mpob::Undef(0x0000, "0130"), mpob::Short(0x1001, 3)})}) +
                   mpob::BodyOf(Jpeg(picture)));
  struct Case {
    fs::path file;
    Raster want;
    size_t memoLines;
  } cases[] = {{png, picture, 0}, {tif, picture, 0}, {jpg, testsupport::DjpegFile(jpg), 3}};
  // A pair first: its layers, memo and parallax go.
  ASSERT_TRUE(driver->LoadImage(Write("pair.mpo", Pair(Scene(8, 8, 1), Scene(8, 8, 2), {Parallax(25, 1)}))));
  ASSERT_EQ(View()->GetLayerCount(), 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    ASSERT_TRUE(driver->LoadImage(c.file)) << driver->MessageBoxes().back();
    ASSERT_EQ(View()->GetLayerCount(), 1);
    EXPECT_EQ(View()->GetLayer(0)->PosX, 0);
    ExpectSamePicture(*View()->GetLayer(0)->Bitmap, c.want, "picture");
    EXPECT_EQ(Panel(0), "30 × 20 Pixel");
    EXPECT_EQ(Panel(1), "");
    const std::vector<std::string> memo = MemoLines();
    ASSERT_EQ(memo.size(), c.memoLines);
    if (!memo.empty()) {
      EXPECT_EQ(memo.back(), " ");
    }
    EXPECT_EQ(form->Caption(), "Duplexion - " + c.file.string() + " (1/0)");
  }
}

TEST_F(MainLoadTest, TheMemoMergesTheMakerNotesOfBothPictures) {
  Start();
  mpob::MpoLayout s;
  s.pictures.resize(2);
  const std::vector<mpob::Tag> shared = {mpob::Undef(0x0000, "0130"), mpob::Short(0x1001, 3)};
  for (int i = 0; i < 2; ++i) {
    std::vector<mpob::Tag> tags = shared;
    tags.push_back(mpob::Long(0x1101, uint32_t(i + 1)));
    tags.push_back(Parallax(i == 0 ? 0 : 5, 4));
    s.pictures[i].app1 = mpob::ExifApp1({.makerNote = mpob::FujiMakerNote(tags)});
    s.pictures[i].body = mpob::BodyOf(Jpeg(Scene(8, 8, i)));
  }
  s.pictures[1].individualNum = 2;
  ASSERT_TRUE(driver->LoadImage(Write("pair.mpo", mpob::BuildMpo(s))));
  const std::vector<std::string> lines = MemoLines();
  // Picture 1's lines, the blank, then only what picture 2 says differently.
  const auto blank = std::find(lines.begin(), lines.end(), " ");
  ASSERT_NE(blank, lines.end());
  const std::vector<std::string> first(lines.begin(), blank), second(blank + 1, lines.end());
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 2u);
  for (const std::string& line : second) EXPECT_EQ(std::count(first.begin(), first.end(), line), 0) << line;
  EXPECT_NE(second[0].find('2'), std::string::npos);
  EXPECT_NE(second[1].find("1.25"), std::string::npos);
  EXPECT_EQ(Panel(1), "x = 1.25 - ISO 0");
}

// Tags repeated thousands of times, as no camera writes them: the pair still
// shows, and the info panel holds every line once and stays bounded.
TEST_F(MainLoadTest, TagsRepeatedThousandsOfTimesKeepTheInfoPanelBounded) {
  // 4096 entries are the most a directory is read with; 5000 still fit one segment.
  auto repeated = [](uint16_t tag, uint32_t value, int32_t times) {
    return std::vector<mpob::Tag>(size_t(times), mpob::Long(tag, value));
  };
  auto distinct = [](int32_t times, uint32_t value) {
    std::vector<mpob::Tag> tags;
    for (int32_t i = 0; i < times; ++i) tags.push_back(mpob::Long(uint16_t(0x8000 + i), value));
    return tags;
  };
  struct Case {
    const char* name;
    std::vector<mpob::Tag> notes[2], exif;
    std::vector<std::string> memo;  // empty: only bounded
  };
  const std::vector<mpob::Tag> version = {mpob::Undef(0x0000, "0130")};
  auto with = [&](std::vector<mpob::Tag> tags) {
    tags.insert(tags.begin(), version.begin(), version.end());
    return tags;
  };
  const Case cases[] = {
      {"one maker-note tag 4096 times, another value in the second picture",
       {with(repeated(0x1101, 1, 4095)), with(repeated(0x1101, 2, 4095))},
       {},
       {"Version=0130", "Sequence Number=1", " ", "Sequence Number=2"}},
      {"one maker-note tag 5000 times: the directory is passed over",
       {with(repeated(0x1101, 1, 5000)), with(repeated(0x1101, 2, 5000))},
       {},
       {" "}},
      // The maker note's pointer stands in the directory passed over.
      {"the ISO speed 5000 times in the Exif directory", {version, version}, repeated(0x8827, 200, 5000), {" "}},
      {"4095 different maker-note tags in each picture",
       {with(distinct(4095, 1)), with(distinct(4095, 2))},
       {},
       {}},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mpob::MpoLayout s;
    s.pictures.resize(2);
    for (int i = 0; i < 2; ++i) {
      s.pictures[i].app1 = mpob::ExifApp1({.makerNote = mpob::FujiMakerNote(c.notes[i]), .moreExif = c.exif});
      ASSERT_LT(s.pictures[i].app1.size(), 65536u) << "one segment";
      s.pictures[i].body = mpob::BodyOf(Jpeg(Scene(16, 8, i)));
    }
    s.pictures[1].individualNum = 2;
    const fs::path file = Write("repeat.mpo", mpob::BuildMpo(s));
    ASSERT_TRUE(driver->LoadImage(file)) << driver->MessageBoxes().back();
    EXPECT_EQ(View()->GetLayerCount(), 2);
    const std::vector<std::string> memo = MemoLines();
    if (!c.memo.empty()) {
      EXPECT_EQ(memo, c.memo);
    }
    // A few hundred lines are all that the makers' notes of two pictures hold.
    EXPECT_LE(memo.size(), 1001u);
    std::set<std::string> once;
    size_t bytes = 0;
    for (const std::string& line : memo) {
      EXPECT_TRUE(once.insert(AnsiUpperCase(line)).second) << "twice: " << line;
      bytes += line.size();
    }
    EXPECT_LE(bytes, 1001u * 1000u);
  }
  // The last case has more lines than the panel holds: the last line says how many are left out.
  ASSERT_FALSE(MemoLines().empty());
  EXPECT_EQ(MemoLines().back(), "\u2026 and " + std::to_string(4096 + 1 + 4095 - 1000) + " more lines");
  // One line left out is one: 999 lines, the blank, and one of the second picture's.
  mpob::MpoLayout s;
  s.pictures.resize(2);
  for (int i = 0; i < 2; ++i) {
    s.pictures[i].app1 = mpob::ExifApp1({.makerNote = mpob::FujiMakerNote(with(distinct(i ? 1 : 998, uint32_t(i))))});
    s.pictures[i].body = mpob::BodyOf(Jpeg(Scene(16, 8, i)));
  }
  s.pictures[1].individualNum = 2;
  ASSERT_TRUE(driver->LoadImage(Write("one_more.mpo", mpob::BuildMpo(s))));
  ASSERT_EQ(MemoLines().size(), 1001u);
  EXPECT_EQ(MemoLines().back(), "\u2026 and one more line");
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// A display-only metadata failure: the picture still shows, the memo says why.
TEST_F(MainLoadTest, UnreadableMetadataNeverKeepsThePictureFromShowing) {
  Start("FastMode=0\r\nAntialias=0\r\nViewMode=38\r\n");
  const Raster picture = Scene(16, 12, 14);
  // A maker-note tag of a type its dump cannot read.
  const fs::path pair =
      Write("pair.mpo", Pair(picture, Scene(16, 12, 15), {Parallax(25, 1), mpob::Ascii(0x1001, "soft")}));
  // An Exif segment whose identifier runs on past "Exif": the decoder ignores it, the scan does not.
  std::string jpeg = Jpeg(picture);
  jpeg.insert(2, mpob::Segment(0xE1, std::string("ExifX\0", 6) + mpob::ExifTiff({})));
  const fs::path jpg = Write("odd.jpg", jpeg);

  ASSERT_TRUE(driver->LoadImage(pair)) << driver->MessageBoxes().back();
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"Tag 1001 has wrong datatype 2."}));
  ASSERT_EQ(View()->GetLayerCount(), 4);
  EXPECT_EQ(View()->GetLayer(1)->Operation, 38);
  EXPECT_EQ(Panel(0), "12 × 12 Pixel");
  EXPECT_EQ(form->Caption(), "Duplexion - " + pair.string() + " (1/0)");

  ASSERT_TRUE(driver->LoadImage(jpg)) << driver->MessageBoxes().back();
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"Exif expected, but ExifX found."}));
  ExpectSamePicture(*View()->GetLayer(0)->Bitmap, testsupport::DjpegFile(jpg), "picture");
  EXPECT_EQ(Panel(0), "16 × 12 Pixel");
  EXPECT_EQ(form->Caption(), "Duplexion - " + jpg.string() + " (1/0)");
  EXPECT_TRUE(driver->MessageBoxes().empty());
  EXPECT_EQ(View()->PaintLockCount(), 0);
}

// ---------------------------------------------------------------- bad input

TEST_F(MainLoadTest, AnExifSegmentBeforeTheFirstPictureIsPassedOver) {
  Start();
  const Raster a = Scene(20, 10, 22), b = Scene(20, 10, 23);
  const fs::path file = Write("early.mpo", mpob::ExifApp1({}) + Pair(a, b, {Parallax(10, 1)}));
  ASSERT_TRUE(driver->LoadImage(file)) << driver->MessageBoxes().back();
  ASSERT_EQ(View()->GetLayerCount(), 4);
  ExpectSamePicture(*View()->GetLayer(0)->Bitmap, testsupport::DjpegBytes(Jpeg(a)), "left picture");
  EXPECT_EQ(View()->GetLayer(0)->PosX, -1);
  EXPECT_EQ(Panel(1), "x = 10 - ISO 200");
}

// ---------------------------------------------------------------- MPOs that are no stereo pair

// Only a second picture whose MP entry says it is a stereo view (multi-frame
// disparity or multi-angle; the flags above the type code do not matter)
// pairs with the first. Anything else in an .mpo, a phone's gain map above
// all, shows the first picture alone, as a single picture.
TEST_F(MainLoadTest, AnMpoWithoutASecondStereoViewShowsItsFirstPictureAlone) {
  const Raster a = Scene(24, 16, 40), b = Scene(12, 8, 41);
  const std::string leftJpeg = Jpeg(a), rightJpeg = Jpeg(b);
  auto built = [&](std::optional<uint32_t> attribute, const std::function<void(mpob::MpoLayout&)>& change = {}) {
    mpob::MpoLayout s;
    s.pictures.resize(2);
    s.pictures[0].body = mpob::BodyOf(leftJpeg);
    s.pictures[1].body = mpob::BodyOf(rightJpeg);
    s.pictures[1].individualNum = 2;
    s.pictures[1].attribute = attribute;
    if (change) change(s);
    return mpob::BuildMpo(s);
  };
  struct Case {
    const char* name;
    std::function<fs::path()> file;  // an empty path skips the row
    bool pair;
    const char* types = nullptr;  // the MP types as exiftool names them, when checked
  };
  const Case cases[] = {
      {"gain map: type undefined", [&] { return Write("gain.mpo", built(0x00000000)); }, false},
      {"large thumbnail", [&] { return Write("thumb.mpo", built(0x00010001)); }, false},
      {"panorama frame", [&] { return Write("pano.mpo", built(0x00020001)); }, false},
      {"baseline primary twice", [&] { return Write("primary.mpo", built(0x20030000)); }, false},
      {"one MP entry", [&] { return Write("one.mpo", built({}, [](mpob::MpoLayout& s) { s.pictures.resize(1); })); },
       false},
      {"MP index of 0 pictures",
       [&] { return Write("zero.mpo", built({}, [](mpob::MpoLayout& s) { s.numberOfImages = mpob::Long(0xB001, 0); })); },
       false},
      {"MP index of 0xFFFFFFFF pictures",
       [&] {
         return Write("huge.mpo",
                      built({}, [](mpob::MpoLayout& s) { s.numberOfImages = mpob::Long(0xB001, 0xFFFFFFFFu); }));
       },
       false},
      {"a plain JPEG named .mpo", [&] { return Write("plain.mpo", leftJpeg); }, false},
      {"multi-angle", [&] { return Write("angle.mpo", built(0x00020003)); }, true},
      {"disparity, a dependent child", [&] { return Write("child.mpo", built(0x40020002)); }, true},
      {"the gain-map fixture",
       [&] {
         fs::path f = tmp / "gainmap.mpo";
         fs::copy_file(testsupport::DataFile("gainmap.mpo"), f);
         return f;
       },
       false, "Baseline MP Primary Image\nUndefined\n"},
      {"a phone's MPO with a gain map",
       [&] {
         const fs::path real = testsupport::SharedDataDir() / "real" / "frame_size.mpo";
         return fs::exists(real) ? real : fs::path();
       },
       false, "Baseline MP Primary Image\nUndefined\n"},
  };
  Start("FastMode=0\r\nAntialias=0\r\nViewMode=39\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = c.file();
    if (file.empty()) {
      std::cerr << "skipped: " << c.name << ": ../shared/testdata is absent\n";
      continue;
    }
    if (c.types && testsupport::HaveTool("exiftool")) {
      EXPECT_EQ(exiftool::Run({"-a", "-s3", "-MPImageType"}, file), c.types);
    }
    const Raster first = testsupport::DjpegFile(file);
    ASSERT_FALSE(first.Empty());
    ASSERT_TRUE(driver->LoadImage(file)) << driver->MessageBoxes().back();
    ExpectSamePicture(*View()->GetLayer(0)->Bitmap, first, "first picture");
    EXPECT_EQ(View()->GetLayer(0)->PosX, 0);
    // Whatever was shown before (the rows run one after another, pairs among
    // them), the picture fits the window.
    EXPECT_NEAR(View()->ZoomPercentX(), View()->GetFitZoom(), 1e-9);
    EXPECT_EQ(form->Caption(), "Duplexion - " + file.string() + " (1/0)");
    if (c.pair) {
      ASSERT_EQ(View()->GetLayerCount(), 2);
      ExpectSamePicture(*View()->GetLayer(1)->Bitmap, testsupport::DjpegBytes(rightJpeg), "right picture");
      EXPECT_EQ(View()->GetLayer(1)->Operation, 39);
      EXPECT_EQ(Panel(1), "ISO 0");
    } else {
      EXPECT_EQ(View()->GetLayerCount(), 1);
      EXPECT_EQ(Panel(0), std::to_string(first.width) + " × " + std::to_string(first.height) + " Pixel");
      EXPECT_EQ(Panel(1), "");
      EXPECT_EQ(MemoLines(), std::vector<std::string>{" "});
    }
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// The byte count of the first strip of a little-endian TIFF's first page
// (StripByteCounts, SHORT or LONG); 0 when the page lists none.
size_t StripByteCount(const std::string& tiff) {
  const auto u16 = [&](size_t at) { return size_t(uint8_t(tiff.at(at))) | size_t(uint8_t(tiff.at(at + 1))) << 8; };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const size_t ifd = u32(4);
  for (size_t i = 0, n = u16(ifd); i < n; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) == 279) return u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
  }
  return 0;
}

struct BadCase {
  const char* name;
  const char* file;
  std::function<std::string()> bytes;  // nullptr: the file does not exist
  // The message box's first line, with the file's path for %s.
  std::string message;
  // How the reader's own reason, the box's detail line, begins; none for a
  // box of one line.
  const char* detail = nullptr;
};

// A file that fails becomes the current one: the caption names it, status
// panel 1 says why, and no picture (of it or of the file before) is left in
// the view for a command to be mistaken about.
TEST_F(MainLoadTest, BadFilesGiveTheirMessageAndLeaveAUsableWindow) {
  const Raster a = Scene(24, 16, 20), b = Scene(24, 16, 21);
  const std::string good = Pair(a, b, {Parallax(25, 1)});
  auto withLayout = [&](const std::function<void(mpob::MpoLayout&)>& change) {
    mpob::MpoLayout s;
    s.pictures.resize(2);
    s.pictures[0].body = mpob::BodyOf(Jpeg(a));
    s.pictures[1].body = mpob::BodyOf(Jpeg(b));
    s.pictures[1].individualNum = 2;
    change(s);
    return mpob::BuildMpo(s);
  };
  const std::string leftBody = mpob::BodyOf(Jpeg(a));
  const size_t sof = leftBody.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);

  RamDiskDir ram;
  std::vector<fs::path> dirs = {tmp.Path()};
  if (!ram.Path().empty() && GetDriveTypeOfPath(ram.Path().string()) != DRIVE_FIXED) dirs.push_back(ram.Path());

  // Every message names the file and says what went wrong in the user's words;
  // a reader's refusal adds its own reason.
  const std::string damaged = "The picture in \"%s\" could not be read: the file is damaged.",
                    cutShort = "The picture in \"%s\" could not be read: the file ends too soon.",
                    empty = "\"%s\" is empty: it holds no picture.", missing = "\"%s\" cannot be found.";
  const BadCase cases[] = {
      {"missing file", "missing.mpo", nullptr, missing},
      {"missing picture", "missing.jpg", nullptr, missing},
      {"right picture cut short", "short.mpo", [&] { return good.substr(0, good.size() - 40); }, cutShort},
      {"damaged left picture", "damaged.mpo",
       [&] {
         return withLayout([&](mpob::MpoLayout& s) {
           s.pictures[0].body[sof + 4] = 7;  // data precision 7
         });
       },
       damaged, "JPEG: Unsupported JPEG data precision"},
      {"damaged lone picture", "lone.mpo",
       [&] {
         return withLayout([&](mpob::MpoLayout& s) {
           s.pictures.resize(1);
           s.pictures[0].body[sof + 4] = 7;
         });
       },
       damaged, "JPEG: Unsupported JPEG data precision"},
      {"text file named .jpg", "text.jpg", [] { return std::string("just some words\n"); }, damaged,
       "JPEG: no start of image in the data"},
      {"text file named .mpo", "text.mpo", [] { return std::string("just some words\n"); }, damaged,
       "JPEG: no start of image in the data"},
      {"empty .mpo", "empty.mpo", [] { return std::string(); }, empty},
      {"empty .jpg", "empty.jpg", [] { return std::string(); }, empty},
      {"TIFF whose first IFD lies past its end", "past.tif",
       [] { return std::string("II*\0\xA0\x86\x01\0", 8) + std::string(64, '\0'); }, damaged,
       "TIFF: the first directory lies outside the file or is empty"},
      // Without its own refusal the reader would make half a gigabyte of it.
      {"JPEG of a few hundred bytes claiming 16384 x 8192, zeros after its end", "claims.jpg",
       [&] {
         std::string claims = Jpeg(Scene(16, 16, 22));
         const size_t frame = claims.find("\xFF\xC0");
         if (frame != std::string::npos) claims.replace(frame + 5, 4, "\x20\x00\x40\x00", 4);
         return claims + std::string(size_t(300) << 10, '\0');
       },
       damaged, "JPEG: "},
  };
  // One window for every case: each begins by showing a good pair, which
  // leaves no trace of the case before.
  Start();
  for (const fs::path& dir : dirs) {
    SCOPED_TRACE(dir == tmp.Path() ? "fixed drive" : "RAM disk");
    for (const BadCase& c : cases) {
      SCOPED_TRACE(c.name);
      const fs::path goodFile = dir / "good.mpo";
      testsupport::WriteFileBytes(goodFile, good);
      ASSERT_TRUE(driver->LoadImage(goodFile));

      const fs::path file = dir / c.file;
      if (c.bytes) testsupport::WriteFileBytes(file, c.bytes());
      const std::string want = Format(c.message, file.string());
      Screen->SetCursor(crDefault);

      const size_t boxes = driver->MessageBoxes().size();
      EXPECT_FALSE(driver->LoadImage(file));
      ASSERT_EQ(driver->MessageBoxes().size(), boxes + 1);
      const std::string& box = driver->MessageBoxes().back();
      if (c.detail)
        EXPECT_EQ(box.rfind(want + "\n\nDetails: " + c.detail, 0), 0u) << box;
      else
        EXPECT_EQ(box, want);
      EXPECT_TRUE(box.ends_with('.')) << box;
      EXPECT_EQ(View()->PaintLockCount(), 0);
      EXPECT_EQ(Screen->Cursor(), crDefault);
      EXPECT_EQ(form->Caption(), "Duplexion - " + file.string() + " (1/0)");
      // The panel says what the box's first line said (the box may add a full stop).
      EXPECT_FALSE(Panel(1).empty());
      EXPECT_EQ(want.rfind(Panel(1), 0), 0u) << Panel(1);
      EXPECT_EQ(Panel(1).find('\n'), std::string::npos) << Panel(1);
      EXPECT_EQ(Panel(0), "");
      EXPECT_TRUE(MemoLines().empty());
      ASSERT_EQ(View()->GetLayerCount(), 1);
      EXPECT_TRUE(View()->IsEmpty()) << "a picture is still shown";
      EXPECT_FALSE(form->ShowsPicture());

      // The window goes on working.
      ASSERT_TRUE(driver->LoadImage(goodFile));
      EXPECT_EQ(View()->GetLayerCount(), 4);
      EXPECT_EQ(form->Caption(), "Duplexion - " + goodFile.string() + " (1/0)");
    }
  }
}

// A TIFF the viewer does not show says why in its box, in the user's
// language: which kind of file it is that the viewer does not read, that
// the file is damaged, or that its picture is too large to be shown, with
// the reader's own reason as a detail line; a PNG too large to be shown says
// so as the TIFF does. libtiff makes each but the large ones from one
// picture that shows.
TEST_F(MainLoadTest, RefusedTiffsSayWhyInTheUsersLanguage) {
  if (!testsupport::HaveTool("tiffcp") || !testsupport::HaveTool("convert"))
    GTEST_SKIP() << "libtiff-tools or ImageMagick's convert is not installed";
  const fs::path ppm = Write("p.ppm", testsupport::EncodePnm(Scene(48, 32, 14))), good = tmp / "good.tif";
  ASSERT_TRUE(testsupport::RunSucceeds("convert " + testsupport::ShellQuote(ppm.string()) + " -compress none " +
                                       testsupport::ShellQuote(good.string())));
  const auto tiffcp = [&](const std::string& options, const std::string& name) {
    fs::path made = tmp / name;
    EXPECT_TRUE(testsupport::RunSucceeds("tiffcp " + options + " " + testsupport::ShellQuote(good.string()) + " " +
                                         testsupport::ShellQuote(made.string())));
    return made;
  };
  // libtiff writes a strip before the directory, at byte 8: its LZW codes
  // from there on are made nonsense.
  const fs::path damaged = tiffcp("-c lzw", "damaged.tif");
  std::string bytes = testsupport::ReadFileBytes(damaged);
  ASSERT_GT(bytes.size(), 64u);
  for (size_t i = 12; i < 40; ++i) bytes[i] = char(0xFF);
  testsupport::WriteFileBytes(damaged, bytes);
  // One Deflate strip at byte 8 whose data check (its last four bytes) is
  // wrong: the reason ends in the inflater's words in parentheses.
  const fs::path unchecked = tiffcp("-c zip -r 32", "unchecked.tif");
  bytes = testsupport::ReadFileBytes(unchecked);
  const size_t count = StripByteCount(bytes);
  ASSERT_GT(count, 4u);
  const size_t stripEnd = 8 + count;
  ASSERT_LT(stripEnd, bytes.size());
  bytes[stripEnd - 1] = char(bytes[stripEnd - 1] ^ 0x5A);
  testsupport::WriteFileBytes(unchecked, bytes);
  // ImageMagick writes the picture's samples as 32-bit floating-point numbers
  // (in Deflate: its uncompressed form asks libtiff for a predictor it refuses).
  const fs::path floating = tmp / "float.tif";
  ASSERT_TRUE(testsupport::RunSucceeds("convert " + testsupport::ShellQuote(ppm.string()) +
                                       " -define quantum:format=floating-point -depth 32 -compress zip " +
                                       testsupport::ShellQuote(floating.string())));
  // An RGB page of 38000 x 38000 in one Deflate strip with bytes enough to
  // fill it (4,096 samples a byte at best), whose 4,332,000,000 bytes of
  // samples no buffer may hold: a good file, too large to be shown.
  tiffbuild::Builder large(false);
  const std::string strip(4'332'000'000 / 4096 + 1, '\x55');
  const uint32_t at = large.Append(strip);
  large.SetFirstIFD(
      large.AddIFD({large.Long(256, {38000}), large.Long(257, {38000}), large.Short(258, {8, 8, 8}),
                    large.Short(259, {8}), large.Short(262, {2}), large.Long(273, {at}), large.Short(277, {3}),
                    large.Long(278, {38000}), large.Long(279, {uint32_t(strip.size())})}));
  const fs::path tooLarge = Write("large.tif", large.Bytes());
  // An interlaced RGBA PNG of 40000 x 30000 with data enough to fill it (258
  // pixels a byte at best): its passes fill each row a pixel at a time, in a
  // buffer of all rows that may not pass 4 GiB.
  const auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(uint32_t(data.size())) + body +
           be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  const fs::path largePng =
      Write("large.png", std::string("\x89PNG\r\n\x1A\n", 8) +
                             chunk("IHDR", be32(40000) + be32(30000) + std::string{8, 6, 0, 0, 1}) +
                             chunk("IDAT", std::string(40000LL * 30000 / 258 + 1, '\0')) + chunk("IEND", ""));

  struct Row {
    const char* name;
    fs::path file;
    const char* english;  // the first line, %s for the file's path
    const char* german;
    const char* detail;  // how the reader's reason begins
  } rows[] = {
      {"BigTIFF", tiffcp("-8", "big.tif"),
       "The picture in \"%s\" could not be read: it is a BigTIFF file, which the viewer does not read.",
       "Das Bild in „%s“ konnte nicht gelesen werden: Es ist eine BigTIFF-Datei, und solche Dateien liest das "
       "Programm nicht.",
       "TIFF: BigTIFF files (version 43, with 64-bit offsets) are not read."},
      {"tiles of separate planes", tiffcp("-t -p separate", "planes.tif"),
       "The picture in \"%s\" could not be read: it is a TIFF page of separate planes in tiles, which the viewer "
       "does not read.",
       "Das Bild in „%s“ konnte nicht gelesen werden: Es ist eine TIFF-Seite aus getrennten Farbebenen in Kacheln, "
       "und solche Seiten liest das Programm nicht.",
       "TIFF page of separate planes in tiles: not supported."},
      {"LZMA", tiffcp("-c lzma", "lzma.tif"),
       "The picture in \"%s\" could not be read: its compression (LZMA) is one the viewer does not read.",
       "Das Bild in „%s“ konnte nicht gelesen werden: Seine Komprimierung (LZMA) liest das Programm nicht.",
       "TIFF: compression 34925 (LZMA) is not read."},
      {"damaged strip", damaged, "The picture in \"%s\" could not be read: the file is damaged.",
       "Das Bild in „%s“ konnte nicht gelesen werden: Die Datei ist beschädigt.", "TIFF: strip 1 of 1: "},
      {"Deflate strip failing its data check", unchecked,
       "The picture in \"%s\" could not be read: the file is damaged.",
       "Das Bild in „%s“ konnte nicht gelesen werden: Die Datei ist beschädigt.",
       "TIFF: strip 1 of 1: the Deflate data "},
      {"floating-point samples", floating,
       "The picture in \"%s\" could not be read: its samples are floating-point numbers, which the viewer does "
       "not read.",
       "Das Bild in „%s“ konnte nicht gelesen werden: Seine Farbwerte sind Gleitkommazahlen, und solche Farbwerte "
       "liest das Programm nicht.",
       "TIFF: floating-point samples are not read."},
      {"too large", tooLarge, "The picture in \"%s\" is too large to be shown.",
       "Das Bild in „%s“ ist zu groß, um angezeigt zu werden.",
       "TIFF: the page of 38000 x 38000 pixels needs 4,332,000,000 bytes, more than the 4 GiB a page may take."},
      {"too large PNG", largePng, "The picture in \"%s\" is too large to be shown.",
       "Das Bild in „%s“ ist zu groß, um angezeigt zu werden.",
       "PNG: no buffer can be had for the picture of 40000 x 30000 pixels (4,800,000,000 bytes)."},
  };
  const struct {
    const char* lang;
    bool german;
    const char* details;
  } languages[] = {{"en_US.UTF-8", false, "Details: "}, {"de_DE.UTF-8", true, "Einzelheiten: "}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.lang);
    Start("FastMode=0\r\nAntialias=0\r\n", {1280, 1024}, {{"LANG", l.lang}});
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      ASSERT_TRUE(driver->LoadImage(good)) << driver->MessageBoxes().back();
      const size_t boxes = driver->MessageBoxes().size();
      EXPECT_FALSE(driver->LoadImage(r.file));
      ASSERT_EQ(driver->MessageBoxes().size(), boxes + 1);
      const std::string first = Format(l.german ? r.german : r.english, r.file.string());
      const std::string& box = driver->MessageBoxes().back();
      EXPECT_EQ(box.rfind(first + "\n\n" + l.details + r.detail, 0), 0u) << box;
      // The reason is the library's, in its own words, on one line, ended
      // as a sentence.
      EXPECT_EQ(box.find('\n', first.size() + 2), std::string::npos) << box;
      EXPECT_TRUE(box.ends_with('.')) << box;
      EXPECT_EQ(Panel(1), first);
      EXPECT_TRUE(View()->IsEmpty());
    }
  }
}

// ---------------------------------------------------------------- past a platform bitmap

// The most a platform bitmap may take, held below a picture's bytes for a
// test, as a program short of memory may hold it; the old limit comes back.
class PlatformBitmapLimit {
public:
  explicit PlatformBitmapLimit(int64_t bytes) : saved_(win::MaxBitmapBytes()) { win::SetMaxBitmapBytes(bytes); }
  ~PlatformBitmapLimit() { win::SetMaxBitmapBytes(saved_); }
  PlatformBitmapLimit(const PlatformBitmapLimit&) = delete;
  PlatformBitmapLimit& operator=(const PlatformBitmapLimit&) = delete;

private:
  int64_t saved_;
};

// The back buffer as the view last drew it.
std::vector<uint8_t> BackBufferBytes(TVovidErView* v) {
  TIEBitmap& back = *v->BackBufferIE();
  std::vector<uint8_t> bytes;
  const auto n = size_t(back.GetWidth()) * 3;
  for (int32_t y = 0; y < back.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(back.GetScanline(y));
    bytes.insert(bytes.end(), row, row + n);
  }
  return bytes;
}

// A 400 x 300 picture takes 360,000 bytes of 24-bit rows, more than the
// view's back buffer on a screen of 320 x 240: a limit one byte below the
// picture leaves the window's own bitmaps alone.
constexpr int32_t kWide = 400, kHigh = 300;
constexpr int64_t kPictureBytes = int64_t(kWide) * 3 * kHigh;
constexpr win::SIZE kSmallScreen{320, 240};

TEST_F(MainLoadTest, APicturePastWhatAPlatformBitmapHoldsShowsFromTheLibrarysBuffer) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  Start("FastMode=0\r\nAntialias=1\r\n", kSmallScreen);
  ASSERT_LT(int64_t(View()->BackBufferIE()->GetRowLen()) * View()->BackBufferIE()->GetHeight(), kPictureBytes - 1);
  const Raster picture = Scene(kWide, kHigh, 21);
  const fs::path ppm = Write("p.ppm", testsupport::EncodePnm(picture));
  const auto convert = [&](const std::string& options, const fs::path& out) {
    EXPECT_TRUE(testsupport::RunSucceeds("convert " + testsupport::ShellQuote(ppm.string()) + " " + options +
                                         testsupport::ShellQuote(out.string())));
    return out;
  };
  const fs::path jpg = Write("p.jpg", Jpeg(picture));
  const struct {
    fs::path file;
    Raster want;
  } cases[] = {{convert("PNG24:", tmp / "p.png"), picture},
               {convert("-compress zip ", tmp / "p.tif"), picture},
               {jpg, testsupport::DjpegFile(jpg)}};
  const fs::path small = Write("small.jpg", Jpeg(Scene(40, 30, 22)));
  // Fitted, at 100 % and 250 % scrolled into the picture, and a step out.
  const auto views = [&] {
    std::vector<std::vector<uint8_t>> drawn;
    form->btnFitClick(nullptr);
    driver->Pump();
    drawn.push_back(BackBufferBytes(View()));
    for (double zoom : {100.0, 250.0}) {
      View()->SetZoom(zoom);
      View()->ScrollTo(kWide / 3, kHigh / 2);
      View()->Update();
      driver->Pump();
      drawn.push_back(BackBufferBytes(View()));
    }
    form->ZoomStep(false);
    driver->Pump();
    drawn.push_back(BackBufferBytes(View()));
    return drawn;
  };
  TIEBitmap& layer0 = *View()->GetLayer(0)->Bitmap;
  const int64_t threshold = layer0.MemoryThreshold();
  // The library's buffer in memory, and in a temporary file as when memory is short.
  const struct {
    int64_t threshold;
    TIELocation location;
  } roads[] = {{threshold, ieMemory}, {1000, ieFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    // Each view as a platform bitmap draws it, which the library's buffer must draw alike.
    ASSERT_TRUE(driver->LoadImage(c.file)) << driver->MessageBoxes().back();
    ASSERT_EQ(View()->GetLayer(0)->Bitmap->Location(), ieTBitmap);
    const std::vector<std::vector<uint8_t>> platform = views();
    for (const auto& road : roads) {
      SCOPED_TRACE("threshold " + std::to_string(road.threshold));
      // A platform bitmap of the picture's size already made would be used again.
      ASSERT_TRUE(driver->LoadImage(small)) << driver->MessageBoxes().back();
      const PlatformBitmapLimit limit(kPictureBytes - 1);
      layer0.SetMemoryThreshold(road.threshold);
      ASSERT_TRUE(driver->LoadImage(c.file)) << driver->MessageBoxes().back();
      ASSERT_EQ(View()->GetLayer(0)->Bitmap, &layer0);
      EXPECT_EQ(layer0.Location(), road.location);
      EXPECT_FALSE(View()->LegacyBitmap());
      ExpectSamePicture(layer0, c.want, "picture");
      EXPECT_EQ(Panel(0), "400 × 300 Pixel");
      EXPECT_EQ(Panel(1), "");
      View()->SetZoom(100);
      View()->ScrollTo(0, 0);
      View()->Update();
      driver->Pump();
      ExpectBackBuffer(View(), {&c.want}, "at 100 %");
      const std::vector<std::vector<uint8_t>> library = views();
      ASSERT_EQ(library.size(), platform.size());
      for (size_t i = 0; i < platform.size(); ++i) EXPECT_TRUE(library[i] == platform[i]) << "view " << i;
      // Stepping on: the picture's buffer goes, and the next picture takes the platform's road again.
      ASSERT_TRUE(driver->LoadImage(small)) << driver->MessageBoxes().back();
      EXPECT_EQ(layer0.Location(), ieTBitmap);
      EXPECT_TRUE(View()->LegacyBitmap());
      ExpectSamePicture(layer0, testsupport::DjpegFile(small), "the next picture");
      layer0.SetMemoryThreshold(threshold);
    }
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

TEST_F(MainLoadTest, APairPastWhatAPlatformBitmapHoldsShowsInEveryViewMode) {
  REQUIRE_EXIFTOOL();
  Start("FastMode=0\r\nAntialias=0\r\n", kSmallScreen);
  // 1.25 % of 400 is 5: an odd shift.
  const fs::path file = Write("pair.mpo", Pair(Scene(kWide, kHigh, 23), Scene(kWide, kHigh, 24), {Parallax(5, 4)}));
  const DjpegPair truth = DecodeWithTools(file);
  const Raster strip{5, kHigh, 3, std::vector<uint8_t>(size_t(5 * kHigh * 3), 0)};
  const PlatformBitmapLimit limit(kPictureBytes - 1);
  // The pictures in memory, then in temporary files (buffers made from here
  // on take the library-wide threshold).
  const struct {
    int64_t threshold;
    TIELocation location;
  } roads[] = {{-1, ieMemory}, {1000, ieFile}};
  for (const auto& road : roads) {
    SCOPED_TRACE("threshold " + std::to_string(road.threshold));
    IEDefaultMemoryThreshold = road.threshold;
    const bool loaded = driver->LoadImage(file);
    IEDefaultMemoryThreshold = -1;
    ASSERT_TRUE(loaded) << driver->MessageBoxes().back();
    ASSERT_EQ(View()->GetLayerCount(), 4);
    for (int32_t k : {0, 1}) EXPECT_EQ(View()->GetLayer(k)->Bitmap->Location(), road.location) << "layer " << k;
    ExpectSamePicture(*View()->GetLayer(0)->Bitmap, truth.left, "left picture");
    ExpectSamePicture(*View()->GetLayer(1)->Bitmap, truth.right, "right picture");
    EXPECT_EQ(Panel(0), "395 × 300 Pixel");
    for (int32_t mode : {0, 2, 38, 39, 40, 41, 43}) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      form->SetViewMode(mode);
      // The pair's left edge, its middle and its right edge, each at 100 %.
      for (int32_t x : {-3, kWide / 2, kWide}) {
        View()->SetZoom(100);
        View()->ScrollTo(x, kHigh / 3);
        View()->Update();
        driver->Pump();
        ASSERT_FALSE(View()->BackBufferDirty());
        ExpectBackBuffer(View(), {&truth.left, &truth.right, &strip, &strip}, "scrolled to " + std::to_string(x));
      }
    }
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

}  // namespace

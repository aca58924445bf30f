// The stereo pair on the command line, decoded while the program starts:
// what the window shows from the early decode is what the load shows without
// it, everything that differs by the time of the load falls back to the
// load's own decode (errors included), and a start-up that ends before the
// load leaves no worker behind.
#include "app/EarlyOpen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/Main.h"
#include "app/uConfig.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/system.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/app/mpo_builder.h"
#include "tests/app/scene.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace fs = std::filesystem;
using testsupport::Raster;

namespace {

using apptest::Scene;

std::string Jpeg(const Raster& r) { return testsupport::Cjpeg(r, {"-quality", "90"}); }

// A Fujifilm stereo pair with a parallax of 3 % and an ISO in both pictures;
// pictures = 1 makes an MPO file with the left picture alone.
std::string Pair(int32_t w, int32_t h, int32_t seed, int pictures = 2) {
  const std::vector<mpob::Tag> tags = {mpob::Undef(0x0000, "0130"), mpob::SRational(0xB211, 3, 1)};
  mpob::MpoLayout s;
  s.pictures.resize(size_t(pictures));
  for (int i = 0; i < pictures; ++i) {
    s.pictures[size_t(i)].app1 =
        mpob::ExifApp1({.makerNote = mpob::FujiMakerNote(tags), .moreExif = {mpob::Short(0x8827, 400)}});
    s.pictures[size_t(i)].body = mpob::BodyOf(Jpeg(Scene(w, h, seed + i)));
  }
  if (pictures > 1) s.pictures[1].individualNum = 2;
  return mpob::BuildMpo(s);
}

// Everything of a load that the user can see, and the layers behind it.
struct Seen {
  std::vector<int32_t> posX, ops;
  std::vector<bool> visible;
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  std::string panel0, panel1, caption;
  std::vector<std::string> memo;
  std::vector<uint32_t> window;
};

Seen Look(ViewerDriver& driver) {
  TViewerMain* form = driver.Main();
  TVovidErView* view = form->VovidErView1;
  Seen s;
  for (int32_t k = 0; k < view->GetLayerCount(); ++k) {
    TIELayer* layer = view->GetLayer(k);
    s.posX.push_back(layer->PosX);
    s.ops.push_back(layer->Operation);
    s.visible.push_back(layer->Visible);
    TIEBitmap& b = *layer->Bitmap;
    s.sizes.emplace_back(b.GetWidth(), b.GetHeight());
    std::vector<uint8_t> px;
    const size_t rowBytes = size_t(b.GetWidth()) * 3;
    if (b.GetPixelFormat() == ie24RGB)
      for (int32_t y = 0; y < b.GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
        px.insert(px.end(), row, row + rowBytes);
      }
    s.pixels.push_back(std::move(px));
  }
  s.panel0 = form->dxStatusBar1->Panels()->GetItem(0)->Text();
  s.panel1 = form->dxStatusBar1->Panels()->GetItem(1)->Text();
  s.caption = form->Caption();
  s.memo = form->Memo1->Lines()->ToStringArray();
  const win::SurfacePixels px = driver.WindowPixels();
  s.window.assign(px.Pixels.begin(), px.Pixels.end());
  return s;
}

void ExpectSame(const Seen& got, const Seen& want) {
  EXPECT_EQ(got.posX, want.posX);
  EXPECT_EQ(got.ops, want.ops);
  EXPECT_EQ(got.visible, want.visible);
  EXPECT_EQ(got.sizes, want.sizes);
  ASSERT_EQ(got.pixels.size(), want.pixels.size());
  for (size_t k = 0; k < got.pixels.size(); ++k) EXPECT_TRUE(got.pixels[k] == want.pixels[k]) << "layer " << k;
  EXPECT_EQ(got.panel0, want.panel0);
  EXPECT_EQ(got.panel1, want.panel1);
  EXPECT_EQ(got.caption, want.caption);
  EXPECT_EQ(got.memo, want.memo);
  EXPECT_TRUE(got.window == want.window) << "the window shows other pixels";
}

std::string Settings(bool fast) {
  return std::string("[Default]\r\nViewMode=40\r\nAntialias=0\r\nFastMode=") + (fast ? "1" : "0") + "\r\n";
}

class EarlyOpenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg and cjpeg are not installed";
  }
  void TearDown() override {
    if (driver) driver->Close();
  }

  // The program started with file on its command line.
  void Start(const fs::path& file, bool fast, std::function<void(display::HeadlessBackend&)> between = {},
             win::SIZE screen = {1280, 1024}) {
    if (driver) driver->Close();
    ViewerDriverOptions o;
    o.args = {file.string()};
    o.settings = Settings(fast);
    o.screen = screen;
    o.beforeMainWindow = std::move(between);
    driver = std::make_unique<ViewerDriver>(std::move(o));
  }

  // The same file loaded again in the same window: the road without the early decode.
  Seen Reload(const fs::path& file) {
    driver->LoadImage(file);
    return Look(*driver);
  }

  fs::path Write(const std::string& name, const std::string& bytes) const { return tmp.Write(name, bytes); }

  testsupport::TempDir tmp;
  std::unique_ptr<ViewerDriver> driver;
};

}  // namespace

// The workers are made first thing, before the settings or the libraries are
// there, only for a pair on the command line, once; a start-up that ends
// before the decode starts takes them down with it.
TEST(EarlyOpenWorkers, AreMadeAheadForAPairOnlyAndEndWithADrop) {
  std::vector<std::string> saved;
  for (int i = 0; i <= ParamCount(); ++i) saved.push_back(ParamStr(i));
  const auto threadsSettle = [](int32_t want) {
    // A joined thread leaves the process's list a moment after the join.
    for (int i = 0; i < 2000 && ProcessThreadCount() != want; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ProcessThreadCount();
  };
  // A sanitizer's runtime may start a thread of its own with the first one made.
  std::thread([] {}).join();
  const int32_t before = ProcessThreadCount();
  for (const char* argument : {"pictures/PAIR.MPO", "picture.jpg", "folder"}) {
    SCOPED_TRACE(argument);
    const bool pair = std::string(argument).ends_with(".MPO");
    SetCommandLine(std::vector<std::string>{"duplexion", argument});
    PrepareEarlyOpen();
    PrepareEarlyOpen();
    EXPECT_EQ(ProcessThreadCount(), before + (pair ? 2 : 0));
    DropEarlyOpen();
    EXPECT_EQ(threadsSettle(before), before);
  }
  SetCommandLine(saved);
}

TEST_F(EarlyOpenTest, ThePairDecodedAtTheStartShowsWhatTheLoadShowsByItself) {
  struct Case {
    const char* name;
    std::function<fs::path()> file;
    bool fast;
    size_t layers;  // with the strips of a parallax
  };
  const Case cases[] = {
      {"full size", [&] { return Write("pair.mpo", Pair(320, 240, 1)); }, false, 4},
      {"fast mode, scaled down to the screen", [&] { return Write("big.mpo", Pair(1280, 960, 2)); }, true, 4},
      {"upper-case extension", [&] { return Write("PAIR.MPO", Pair(200, 150, 3)); }, false, 4},
      {"real camera file", [&] { return testsupport::SharedDataDir() / "real" / "Panasonic-DMC-GX8.mpo"; }, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path given = c.file();
    if (!fs::exists(given)) continue;  // the shared test data is not there
    // The name as the folder list has it, for the load without the early decode.
    const fs::path file = fs::weakly_canonical(given);
    Start(given, c.fast, {}, {640, 480});
    ASSERT_EQ(EarlyOpenState(), TEarlyOpenState::Taken);
    ASSERT_TRUE(driver->MessageBoxes().empty()) << driver->MessageBoxes().front();
    const Seen early = Look(*driver);
    ASSERT_EQ(early.posX.size(), c.layers);
    EXPECT_FALSE(early.memo.empty());
    EXPECT_NE(early.panel1.find("ISO"), std::string::npos) << early.panel1;
    if (!c.fast) {
      // The left picture is the whole first picture, as djpeg decodes it.
      const Raster truth = testsupport::DjpegFile(file);
      ASSERT_EQ(early.sizes[0], std::make_pair(truth.width, truth.height));
      std::vector<uint8_t> bgr(truth.pixels.size());
      for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = truth.pixels[i + 2];
        bgr[i + 1] = truth.pixels[i + 1];
        bgr[i + 2] = truth.pixels[i];
      }
      EXPECT_TRUE(early.pixels[0] == bgr);
    } else {
      EXPECT_LT(early.sizes[0].first, 2 * 640) << "fast mode decoded at full size";
    }
    ExpectSame(early, Reload(file));
  }
}

TEST_F(EarlyOpenTest, WhatDiffersByTheLoadFallsBackToTheLoadsOwnDecode) {
  const std::string good = Pair(240, 160, 4);
  const std::string lone = Pair(240, 160, 5, 1);
  std::string damaged = Pair(240, 160, 6);
  // The left picture's frame header: a data precision of 7 bits.
  const size_t sof = damaged.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  damaged[sof + 4] = 7;

  struct Case {
    const char* name;
    std::string bytes;  // the file on the command line
    bool fast;
    // Between the start of the units and the main window's load.
    std::function<void(const fs::path& file, display::HeadlessBackend& screen)> between;
    TEarlyOpenState state;
    std::string message;  // the load's error, with the file's name for %s; empty for none
    const char* shown;    // the file the window shows when another; null for the command line's
  };
  const Case cases[] = {
      {"nothing differs", good, false, nullptr, TEarlyOpenState::Taken, "", nullptr},
      {"rewritten with another pair",
       good,
       false,
       [](const fs::path& file, display::HeadlessBackend&) {
         testsupport::WriteFileBytes(file, Pair(200, 120, 9));
       },
       TEarlyOpenState::Dropped,
       "",
       nullptr},
      {"the same bytes with a new time",
       good,
       false,
       [](const fs::path& file, display::HeadlessBackend&) {
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
       },
       TEarlyOpenState::Dropped,
       "",
       nullptr},
      {"fast mode switched on",
       good,
       false,
       [](const fs::path&, display::HeadlessBackend&) { GetConfig()->SetFastMode(true); },
       TEarlyOpenState::Dropped,
       "",
       nullptr},
      {"another screen size in fast mode",
       good,
       true,
       [](const fs::path&, display::HeadlessBackend& screen) {
         screen.SetScreen({320, 200});
         Application->ProcessMessages();
         ASSERT_EQ(Screen->Width(), 320);
       },
       TEarlyOpenState::Dropped,
       "",
       nullptr},
      {"another screen size at full size",
       good,
       false,
       [](const fs::path&, display::HeadlessBackend& screen) {
         screen.SetScreen({320, 200});
         Application->ProcessMessages();
         ASSERT_EQ(Screen->Width(), 320);
       },
       TEarlyOpenState::Taken,
       "",
       nullptr},
      {"another file on the command line",
       good,
       false,
       [](const fs::path& file, display::HeadlessBackend&) {
         const fs::path other = file.parent_path() / "other.mpo";
         testsupport::WriteFileBytes(other, Pair(160, 100, 11));
         SetCommandLine(std::vector<std::string>{"duplexion", other.string()});
       },
       TEarlyOpenState::Dropped,
       "",
       "other.mpo"},
      {"an MPO file without a second picture", lone, false, nullptr, TEarlyOpenState::Dropped, "", nullptr},
      {"a damaged left picture", damaged, false, nullptr, TEarlyOpenState::Dropped,
       "The picture in \"%s\" could not be read: the file is damaged.\n\nDetails: JPEG: Unsupported JPEG data "
       "precision",
       nullptr},
      {"the right picture cut short", good.substr(0, good.size() - 40), false, nullptr, TEarlyOpenState::Dropped,
       "The picture in \"%s\" could not be read: the file ends too soon.", nullptr},
      {"cut short after the start", good, false,
       [](const fs::path& file, display::HeadlessBackend&) {
         const std::string bytes = testsupport::ReadFileBytes(file);
         testsupport::WriteFileBytes(file, bytes.substr(0, bytes.size() - 40));
       },
       TEarlyOpenState::Dropped, "The picture in \"%s\" could not be read: the file ends too soon.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = tmp / "case";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "pair.mpo";
    testsupport::WriteFileBytes(file, c.bytes);
    Start(file, c.fast, [&](display::HeadlessBackend& screen) {
      EXPECT_EQ(EarlyOpenState(), TEarlyOpenState::Running);
      if (c.between) c.between(file, screen);
    });
    EXPECT_EQ(EarlyOpenState(), c.state);
    const fs::path shown = c.shown ? dir / c.shown : file;
    const Seen first = Look(*driver);
    const std::vector<std::string> boxes = driver->MessageBoxes();
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_GE(first.posX.size(), 1u);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      const std::string want = c.message.find("%s") != std::string::npos ? Format(c.message, file.string()) : c.message;
      // The decoder's own reason is given as far as it is the test's.
      if (want.find("\n\nDetails: ") != std::string::npos)
        EXPECT_EQ(boxes[0].rfind(want, 0), 0u) << boxes[0];
      else
        EXPECT_EQ(boxes[0], want);
    }
    EXPECT_EQ(first.caption.rfind("Duplexion - " + shown.string() + " (", 0), 0u) << first.caption;
    const Seen again = Reload(shown);
    ExpectSame(first, again);
    // The load of the same file once more gives the same message.
    if (!c.message.empty()) {
      ASSERT_EQ(driver->MessageBoxes().size(), 2u);
      EXPECT_EQ(driver->MessageBoxes()[1], boxes[0]);
    }
  }
}

// The wait is given the left picture's decoded size and the MPO index while
// the pictures still decode, once, for the load of that very file only.
TEST_F(EarlyOpenTest, TheWaitLearnsTheLeftPicturesSizeAndTheIndexAhead) {
  const fs::path file = Write("pair.mpo", Pair(320, 240, 8));
  struct Seen {
    int calls = 0;
    int32_t width = 0, height = 0;
    bool stereo = false;
  };
  for (const bool sameFile : {true, false}) {
    SCOPED_TRACE(sameFile ? "the same file" : "another file");
    Seen seen;
    std::unique_ptr<TEarlyPair> pair;
    Start(file, false, [&](display::HeadlessBackend&) {
      ASSERT_EQ(EarlyOpenState(), TEarlyOpenState::Running);
      const std::string name = ExpandFileName(sameFile ? file.string() : (tmp / "other.mpo").string());
      pair = TakeEarlyOpen(name, false, Screen->Width(), Screen->Height(),
                           [&](int32_t width, int32_t height, const TMPOInfo& info) {
                             ++seen.calls;
                             seen.width = width;
                             seen.height = height;
                             seen.stereo = info.HasStereoPair();
                           });
    });
    if (!sameFile) {
      EXPECT_EQ(pair, nullptr);
      EXPECT_EQ(seen.calls, 0);
      continue;
    }
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.width, 320);
    EXPECT_EQ(seen.height, 240);
    EXPECT_EQ(std::make_pair(seen.width, seen.height), std::make_pair(pair->left.GetWidth(), pair->left.GetHeight()));
    EXPECT_TRUE(seen.stereo);
  }
}

TEST_F(EarlyOpenTest, AStartUpThatEndsBeforeTheLoadLeavesNoWorkerBehind) {
  const fs::path file = Write("pair.mpo", Pair(1600, 1200, 12));
  // A worker left running after the drop would still write into what the
  // drop freed, which the sanitized build reports, and one never joined ends
  // the process.
  bool ranBetween = false;
  EXPECT_THROW(Start(file, false,
                     [&](display::HeadlessBackend&) {
                       ranBetween = true;
                       EXPECT_EQ(EarlyOpenState(), TEarlyOpenState::Running);
                       throw std::runtime_error("the start-up failed");
                     }),
               std::runtime_error);
  EXPECT_TRUE(ranBetween);
  EXPECT_EQ(EarlyOpenState(), TEarlyOpenState::Dropped);
  driver.reset();

  // Dropped while it runs, the load that follows decodes by itself.
  ViewerDriverOptions o;
  o.args = {file.string()};
  o.settings = Settings(false);
  o.beforeMainWindow = [&](display::HeadlessBackend&) {
    ASSERT_EQ(EarlyOpenState(), TEarlyOpenState::Running);
    DropEarlyOpen();
  };
  driver = std::make_unique<ViewerDriver>(std::move(o));
  EXPECT_EQ(EarlyOpenState(), TEarlyOpenState::Dropped);
  EXPECT_TRUE(driver->MessageBoxes().empty());
  EXPECT_EQ(driver->Main()->VovidErView1->GetLayerCount(), 4);
  driver->Close();
}

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/iewia.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/scan/scanmgr.h"
#include "tests/support/testsupport.h"

// SANE's test backend loses a 64 KiB read buffer now and then when its reader
// thread ends (its own fault, reproducible with a plain C client); the
// manager keeps SANE loaded, so the loss can be named here and ignored.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

// SANE's test backend alone, through a private configuration folder: no
// hardware and no network backend is ever asked. Its pictures measure
// 80 x 100 mm at the resolution configured here.
class Wia : public testing::Test {
protected:
  void SetUp() override {
    Configure("test", "number_of_devices 2\nresolution 25.0\n");
  }
  // SANE reads its configuration once per process, from the folder it first
  // found: every test writes the same folder before the first start.
  static void Configure(const std::string& backends, const std::string& testConf) {
    static testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "dll.conf", backends + "\n");
    testsupport::WriteFileBytes(dir / "test.conf", testConf);
    setenv("SANE_CONFIG_DIR", dir.Path().c_str(), 1);
  }
  static int32_t Pixels(double mm, double dpi) { return int32_t(mm / 25.4 * dpi); }

  // Scans run in a process of their own. The test backend cancels its reader
  // thread asynchronously, and a thread cancelled inside malloc leaves the
  // allocator locked for good: a hang of SANE's own making, which a watchdog
  // ends and which is then tried again. The body's failures are the child's
  // and end it with code 1.
  static void InOwnProcess(const std::function<void()>& body) {
    constexpr int kHung = 3;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      EXPECT_EXIT(
          {
            std::thread([] {
              std::this_thread::sleep_for(std::chrono::seconds(30));
              std::_Exit(kHung);
            }).detach();
            body();
            std::fflush(nullptr);
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
          },
          [&](int s) {
            status = s;
            // A failing child fails here, which shows what it printed.
            return testing::ExitedWithCode(0)(s) || testing::ExitedWithCode(kHung)(s);
          },
          "");
      if (!testing::ExitedWithCode(kHung)(status)) break;
    }
    EXPECT_FALSE(testing::ExitedWithCode(kHung)(status)) << "SANE hung three times";
  }
};

TEST_F(Wia, ListsTheDevicesAndTheirProperties) {
  TIEWia wia(nullptr);
  ASSERT_TRUE(wia.ConnectedToManager());
  EXPECT_EQ(wia.RootCount(), 0);  // nothing is listed before it is asked for
  EXPECT_TRUE(wia.TakePicture);
  EXPECT_FALSE(wia.DeleteTakenPicture);
  EXPECT_EQ(wia.SaveTransferBufferAs, "");
  EXPECT_EQ(wia.TransferFormat, 0);
  EXPECT_EQ(wia.CurrentIndex, 0);
  wia.FillTree();
  ASSERT_EQ(wia.RootCount(), 2);
  EXPECT_EQ(wia.Root(0)->ID, "test:0");
  EXPECT_EQ(wia.Root(1)->ID, "test:1");
  EXPECT_EQ(wia.Root(0)->Vendor, "Noname");
  EXPECT_EQ(wia.Root(0)->Model, "frontend-tester");
  EXPECT_EQ(wia.Root(0)->Type, "virtual device");
  EXPECT_EQ(wia.Root(2), nullptr);
  EXPECT_EQ(wia.Root(-1), nullptr);
  const TIEWiaItem& item = *wia.Root(0);
  struct Case {
    const char* name;
    const char* value;
  };
  for (const Case& c : {Case{"mode", "Gray"}, Case{"depth", "8"}, Case{"resolution", "25.0000"},
                        Case{"br-x", "80.0000"}, Case{"hand-scanner", "0"}, Case{"test-picture", "Solid black"},
                        Case{"no-such-property", ""}})
    EXPECT_EQ(item.PropertyValue(c.name), c.value) << c.name;
  for (const win::ScanProperty& p : item.Properties) {
    if (p.Name == "three-pass") EXPECT_FALSE(p.Active);  // only in colour mode
    if (p.Name == "print-options") EXPECT_EQ(p.Type, win::sptButton);
    if (p.Name == "int-constraint-array") EXPECT_EQ(p.Count, 6);
  }
  // Properties set and read back; refused values leave them as they were.
  EXPECT_TRUE(wia.SetDeviceProperty(0, "mode", "Color"));
  EXPECT_EQ(wia.Root(0)->PropertyValue("mode"), "Color");
  EXPECT_FALSE(wia.SetDeviceProperty(0, "mode", "Ultraviolet"));
  EXPECT_FALSE(wia.SetDeviceProperty(0, "depth", "eight"));
  EXPECT_FALSE(wia.SetDeviceProperty(0, "no-such-property", "1"));
  EXPECT_FALSE(wia.SetDeviceProperty(5, "mode", "Gray"));
  EXPECT_EQ(wia.Root(0)->PropertyValue("depth"), "8");
  wia.ClearRoot();
  EXPECT_EQ(wia.RootCount(), 0);
}

TEST_F(Wia, AcquiresGrayAndColourPictures) {
  InOwnProcess([] {
    struct Case {
      const char* mode;
      const char* picture;
      const char* depth;
      const char* resolution;
      TIEPixelFormat format;
      uint8_t value;  // every sample of the solid picture
    };
    for (const Case& c : {Case{"Gray", "Solid white", "8", "25", ie8g, 255}, Case{"Gray", "Solid black", "16", "25", ie8g, 0},
                          Case{"Color", "Solid white", "8", "30", ie24RGB, 255},
                          Case{"Color", "Solid black", "8", "20", ie24RGB, 0}}) {
      SCOPED_TRACE(std::string(c.mode) + " " + c.picture + " " + c.depth);
      TIEWia wia(nullptr);
      wia.FillTree();
      ASSERT_EQ(wia.RootCount(), 2);
      ASSERT_TRUE(wia.SetDeviceProperty(1, "mode", c.mode));
      ASSERT_TRUE(wia.SetDeviceProperty(1, "test-picture", c.picture));
      ASSERT_TRUE(wia.SetDeviceProperty(1, "depth", c.depth));
      ASSERT_TRUE(wia.SetDeviceProperty(1, "resolution", c.resolution));
      std::vector<int32_t> reported;
      wia.OnProgress = [&](int32_t per) {
        reported.push_back(per);
        return true;
      };
      TIEBitmap b;
      ASSERT_TRUE(wia.Acquire(1, b));
      const double dpi = std::atof(c.resolution);
      EXPECT_EQ(b.GetWidth(), Pixels(80, dpi));
      EXPECT_EQ(b.GetHeight(), Pixels(100, dpi));
      EXPECT_EQ(b.GetPixelFormat(), c.format);
      int wrong = 0;
      const int32_t samples = b.GetWidth() * (c.format == ie8g ? 1 : 3);
      for (int32_t y = 0; y < b.GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
        for (int32_t i = 0; i < samples; ++i) wrong += row[i] != c.value;
      }
      EXPECT_EQ(wrong, 0);
      ASSERT_FALSE(reported.empty());
      EXPECT_EQ(reported.back(), 100);
      EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    }
  });
}

TEST_F(Wia, AFailingOrStoppedScanLeavesTheBitmap) {
  InOwnProcess([] {
    struct Case {
      const char* status;  // what every read of the device answers
      bool stopAtHalf;     // the progress routine says stop
    };
    for (const Case& c : {Case{"SANE_STATUS_IO_ERROR", false}, Case{"SANE_STATUS_NO_DOCS", false},
                          Case{"SANE_STATUS_JAMMED", false}, Case{"Default", true}}) {
      SCOPED_TRACE(c.status);
      TIEWia wia(nullptr);
      wia.FillTree();
      ASSERT_GE(wia.RootCount(), 1);
      ASSERT_TRUE(wia.SetDeviceProperty(0, "read-return-value", c.status));
      ASSERT_TRUE(wia.SetDeviceProperty(0, "test-picture", "Solid white"));
      int calls = 0;
      wia.OnProgress = [&](int32_t per) {
        ++calls;
        return !(c.stopAtHalf && per >= 50);
      };
      TIEBitmap b;
      b.Allocate(3, 2, ie24RGB);
      EXPECT_FALSE(wia.Acquire(0, b));
      EXPECT_EQ(b.GetWidth(), 3);
      EXPECT_EQ(b.GetHeight(), 2);
      if (c.stopAtHalf) EXPECT_GT(calls, 1);
      // The device is usable again afterwards.
      ASSERT_TRUE(wia.SetDeviceProperty(0, "read-return-value", "Default"));
      wia.OnProgress = nullptr;
      EXPECT_TRUE(wia.Acquire(0, b));
      EXPECT_EQ(b.GetWidth(), Pixels(80, 25));
    }
  });
}

TEST_F(Wia, WithoutDevicesTheTreeStaysEmpty) {
  // SANE stays started once started: a configuration without backends needs a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Configure("", "");
        auto wia = std::make_unique<TIEWia>(nullptr);
        wia->FillTree();
        TIEBitmap b;
        const bool acquired = wia->Acquire(0, b);
        const int32_t count = wia->RootCount();
        wia.reset();  // destruction with nothing listed
        std::exit(count == 0 && !acquired ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Wia, TheCallbackMapsEachEventToItsKind) {
  TIEWia wia(nullptr);
  int fired = 0;
  wia.OnItemsTreeUpdated = [&](TObject* sender) {
    EXPECT_EQ(sender, &wia);
    ++fired;
  };
  TWiaEventCallBack callback(&wia);
  struct Case {
    TGUID event;
    uint8_t kind;
  };
  const TGUID other = {0xA6C5A715, 0x8C6E, 0x11D2, {0x97, 0x7A, 0x00, 0x00, 0xF8, 0x7A, 0x92, 0x6F}};
  for (const Case& c : {Case{WIA_EVENT_TREE_UPDATED, 1}, Case{WIA_EVENT_ITEM_CREATED, 2},
                        Case{WIA_EVENT_ITEM_DELETED, 3}}) {
    fired = 0;
    wia.SetLastEvent(0);
    EXPECT_EQ(callback.ImageEventCallback(c.event), 0);
    EXPECT_EQ(wia.LastEvent(), c.kind);
    EXPECT_EQ(fired, 1);
  }
  fired = 0;
  EXPECT_EQ(callback.ImageEventCallback(other), 0);
  EXPECT_EQ(wia.LastEvent(), 3);  // unchanged
  EXPECT_EQ(fired, 0);
  TWiaEventCallBack orphan(nullptr);
  EXPECT_EQ(orphan.ImageEventCallback(WIA_EVENT_TREE_UPDATED), 0);
}

TEST_F(Wia, TheComponentsScannerReportsThroughItsProgress) {
  InOwnProcess([] {
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    std::vector<int32_t> reported;
    io->OnProgress = [&](TObject* sender, int32_t per) {
      EXPECT_EQ(sender, io.get());
      reported.push_back(per);
    };
    TIEWia* wia = io->GetWIA();
    ASSERT_NE(wia, nullptr);
    EXPECT_EQ(io->GetWIA(), wia);  // made once
    EXPECT_EQ(wia->IO(), io.get());
    EXPECT_TRUE(io->WIAProgress(42));
    EXPECT_EQ(reported, std::vector<int32_t>{42});
    reported.clear();
    wia->FillTree();
    ASSERT_GE(wia->RootCount(), 1);
    TIEBitmap b;
    ASSERT_TRUE(wia->Acquire(0, b));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 100);
    // An aborting component stops the scan at the first report.
    reported.clear();
    io->SetAborting(true);
    EXPECT_FALSE(io->WIAProgress(7));
    TIEBitmap untouched;
    EXPECT_FALSE(wia->Acquire(0, untouched));
    EXPECT_EQ(untouched.GetWidth(), 0);
  });
}

TEST_F(Wia, WithoutSaneNoManagerIsConnectedAndNothingIsListed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EXPECT_FALSE(win::ScanLoadLibrary("libsane.so.0-duplexion-absent"));
        auto wia = std::make_unique<TIEWia>(nullptr);
        EXPECT_FALSE(wia->ConnectedToManager());
        wia->FillTree();
        EXPECT_EQ(wia->RootCount(), 0);
        TIEBitmap b;
        b.Allocate(3, 2, ie24RGB);
        EXPECT_FALSE(wia->Acquire(0, b));
        EXPECT_EQ(b.GetWidth(), 3);
        wia.reset();
        std::fflush(nullptr);
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

#include "imaging/io/ietwain.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/core/iefilestorage.h"
#include "imaging/io/ieioset.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/testsupport.h"

namespace {

win::LRESULT ProxyProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  return win::DefWindowProc(h, m, w, l);
}

win::HWND MakeProxyWindow() {
  static bool registered = false;
  if (!registered) {
    win::WNDCLASSEX wc{};
    wc.lpfnWndProc = ProxyProc;
    wc.lpszClassName = "TwainProxyTest";
    if (win::RegisterClassEx(&wc) == 0) return nullptr;
    registered = true;
  }
  return win::CreateWindowEx(0, "TwainProxyTest", "", win::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
}

class FakeLibrary : public TIETWSourceManagerLibrary {
public:
  explicit FakeLibrary(bool& freed) : freed_(freed) {}
  ~FakeLibrary() override { freed_ = true; }

private:
  bool& freed_;
};

// The log file of one test, with known date and time formats.
class TwainLog : public testing::Test {
protected:
  void SetUp() override {
    saved_ = FormatSettings();
    FormatSettings().ShortDateFormat = "yyyy/mm/dd";
    FormatSettings().DateSeparator = '/';
    FormatSettings().LongTimeFormat = "hh:nn:ss";
    FormatSettings().TimeSeparator = ':';
    IESetTWLogFileName((dir_ / "twain.log").string());
  }
  void TearDown() override {
    IESetTWLogFileName("");
    FormatSettings() = saved_;
  }
  // The texts of the log lines, after checking each line's date and time.
  std::vector<std::string> Lines() {
    std::vector<std::string> texts;
    std::istringstream in(testsupport::ReadFileBytes(dir_ / "twain.log"));
    const std::regex line(R"((\d{4})/(\d{2})/(\d{2}) (\d{2}):(\d{2}):(\d{2}) : (.*))");
    const std::time_t t = std::time(nullptr);
    std::tm today{};
    localtime_r(&t, &today);
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(l, m, line)) << l;
      if (m.empty()) continue;
      EXPECT_EQ(std::stoi(m[1]), today.tm_year + 1900);
      EXPECT_EQ(std::stoi(m[2]), today.tm_mon + 1);
      texts.push_back(m[7]);
    }
    return texts;
  }
  testsupport::TempDir dir_;
  TFormatSettings saved_;
};

TEST_F(TwainLog, LineHoldsDateTimeAndText) {
  IETWLog("first");
  IETWLog("second : with colon");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"first", "second : with colon"}));
}

TEST_F(TwainLog, EmptyNameWritesNothing) {
  IESetTWLogFileName("");
  EXPECT_NO_THROW(IETWLog("nowhere"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(TwainLog, UnwritableFileRaises) {
  IESetTWLogFileName((dir_ / "missing" / "twain.log").string());
  EXPECT_THROW(IETWLog("x"), EInOutError);
}

TEST_F(TwainLog, ShutdownEndsWhatIsKept) {
  struct Case {
    const char* name;
    bool window, windowGone, library;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"nothing kept", false, false, false, {}},
      {"live proxy window", true, false, false, {"DestroyProxyWindow", "  DestroyProxyWindow : destroyed"}},
      {"proxy window already destroyed", true, true, false,
       {"DestroyProxyWindow", "  DestroyProxyWindow : destroyed"}},
      {"loaded source manager", false, false, true,
       {"IETW_UnloadSourceManager", "  IETW_UnloadSourceManager : Unload OK"}},
      {"both", true, false, true,
       {"DestroyProxyWindow", "  DestroyProxyWindow : destroyed", "IETW_UnloadSourceManager",
        "  IETW_UnloadSourceManager : Unload OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "twain.log");
    bool freed = false;
    TIETWKeptState kept;
    win::HWND w = nullptr;
    if (c.window) {
      w = MakeProxyWindow();
      ASSERT_NE(w, nullptr);
      kept.ProxyWindow = w;
      if (c.windowGone) win::DestroyWindow(w);
    }
    if (c.library) {
      kept.SourceManagerLib = std::make_unique<FakeLibrary>(freed);
      kept.EntryPoint = &kept;
    }
    IETWShutdown(kept, nullptr);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(kept.ProxyWindow, nullptr);
    if (w) EXPECT_FALSE(win::IsWindow(w));
    EXPECT_EQ(freed, c.library);
    EXPECT_EQ(kept.SourceManagerLib, nullptr);
    EXPECT_EQ(kept.EntryPoint, nullptr);
  }
}

TEST_F(TwainLog, WithoutForceEverythingStaysForLaterUse) {
  bool freed = false;
  TIETWKeptState kept;
  kept.SourceManagerLib = std::make_unique<FakeLibrary>(freed);
  kept.ProxyWindow = MakeProxyWindow();
  ASSERT_NE(kept.ProxyWindow, nullptr);
  TIETWContext context;
  context.Kept = &kept;
  context.State = ietwSourceManagerLoaded;
  context.SourceManagerLib = kept.SourceManagerLib.get();
  IETWDestroyProxyWindow(context, false);
  EXPECT_TRUE(IETWUnloadSourceManager(context, false));
  EXPECT_EQ(context.State, ietwSourceManagerNotLoaded);
  EXPECT_EQ(context.SourceManagerLib, nullptr);
  EXPECT_FALSE(freed);
  EXPECT_TRUE(win::IsWindow(kept.ProxyWindow));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"DestroyProxyWindow",
                                               "  DestroyProxyWindow : not destroyed, for future uses",
                                               "IETW_UnloadSourceManager",
                                               "  IETW_UnloadSourceManager not Unloaded, for future uses"}));
  win::DestroyWindow(kept.ProxyWindow);
}

TEST_F(TwainLog, ComponentDestructionTearsDownItsKeptState) {
  bool freed = false;
  win::HWND proxy = MakeProxyWindow();
  ASSERT_NE(proxy, nullptr);
  {
    TVovidErIO io(nullptr);
    io.TwainParams().KeptState().ProxyWindow = proxy;
    io.TwainParams().KeptState().SourceManagerLib = std::make_unique<FakeLibrary>(freed);
  }
  EXPECT_FALSE(win::IsWindow(proxy));
  EXPECT_TRUE(freed);
  // A kept window that is gone already, and a log that cannot be written: no crash, no leak.
  IESetTWLogFileName((dir_ / "missing" / "twain.log").string());
  win::HWND gone = MakeProxyWindow();
  win::DestroyWindow(gone);
  bool freed2 = false;
  {
    TVovidErIO io(nullptr);
    io.TwainParams().KeptState().ProxyWindow = gone;
    io.TwainParams().KeptState().SourceManagerLib = std::make_unique<FakeLibrary>(freed2);
  }
  EXPECT_TRUE(freed2);
}

}  // namespace

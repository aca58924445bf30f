// What the viewer draws and makes on its way to the screen: the paints of
// the main window and its view, the surfaces the window system makes for the
// main window and what it presents, from the start to the first present and
// across the switches to and from full screen. A count is the behaviour
// here: work done twice shows up as a second paint, layout or surface,
// whatever the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/EarlyOpen.h"
#include "app/Main.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/win/backend.h"
#include "platform/win/winuser.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBarButtons.h"

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 1024;

// The paint, frame paint and size messages the thread's windows receive, in order,
// whether retrieved from the queue or sent.
class MessageLog {
public:
  struct Entry {
    win::HWND Hwnd;
    win::UINT Message;
    TEarlyOpenState Early;  // the command line's pair, decoded or taken by then
  };

  MessageLog() {
    current_ = &entries_;
    getHook_ = win::SetWindowsHookEx(win::WH_GETMESSAGE, &OnGet, nullptr, win::GetCurrentThreadId());
    sendHook_ = win::SetWindowsHookEx(win::WH_CALLWNDPROC, &OnSend, nullptr, win::GetCurrentThreadId());
  }
  ~MessageLog() {
    win::UnhookWindowsHookEx(getHook_);
    win::UnhookWindowsHookEx(sendHook_);
    current_ = nullptr;
  }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  size_t Mark() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }
  int Count(win::HWND hwnd, win::UINT message, size_t from = 0) const {
    int n = 0;
    for (size_t i = from; i < entries_.size(); ++i)
      if (entries_[i].Hwnd == hwnd && entries_[i].Message == message) ++n;
    return n;
  }

private:
  static void Note(win::HWND hwnd, win::UINT message) {
    if (current_ && (message == win::WM_PAINT || message == win::WM_SIZE || message == win::WM_NCPAINT))
      current_->push_back({hwnd, message, EarlyOpenState()});
  }
  static win::LRESULT OnGet(int code, win::WPARAM wParam, win::LPARAM lParam) {
    if (code == win::HC_ACTION && wParam == win::PM_REMOVE) {
      const auto* m = reinterpret_cast<const win::MSG*>(lParam);
      Note(m->hwnd, m->message);
    }
    return win::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static win::LRESULT OnSend(int code, win::WPARAM wParam, win::LPARAM lParam) {
    if (code == win::HC_ACTION) {
      const auto* m = reinterpret_cast<const win::CWPSTRUCT*>(lParam);
      Note(m->hwnd, m->message);
    }
    return win::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline std::vector<Entry>* current_ = nullptr;
  std::vector<Entry> entries_;
  win::HHOOK getHook_ = nullptr, sendHook_ = nullptr;
};

using Present = display::HeadlessBackend::PresentRecord;

std::string Describe(const std::vector<Present>& presents) {
  std::ostringstream out;
  for (const Present& p : presents)
    out << p.Surface.cx << "x" << p.Surface.cy << " surface " << p.Bits << " dirty (" << p.Dirty.Left << ","
        << p.Dirty.Top << ")-(" << p.Dirty.Right << "," << p.Dirty.Bottom << ")" << (p.Visible ? "" : " hidden")
        << "\n";
  return out.str();
}

// Every present shows the visible window at the given size, from one surface.
void ExpectPresentsOfOneSurface(const std::vector<Present>& presents, win::SIZE size) {
  ASSERT_FALSE(presents.empty()) << "the window never reached the screen";
  for (const Present& p : presents) {
    EXPECT_TRUE(p.Visible) << "drawn before the window was shown:\n" << Describe(presents);
    EXPECT_EQ(p.Surface.cx, size.cx) << Describe(presents);
    EXPECT_EQ(p.Surface.cy, size.cy) << Describe(presents);
    EXPECT_EQ(p.Bits, presents.front().Bits) << "a second surface:\n" << Describe(presents);
  }
}

ViewerDriverOptions Options(std::vector<std::string> args) {
  ViewerDriverOptions o;
  o.screen = {kScreenWidth, kScreenHeight};
  // The full-screen box is not shown: it is a window of its own.
  o.settings = "[Default]\r\nFullScreenInfo=1\r\n";
  o.args = std::move(args);
  return o;
}

struct StartCase {
  const char* name;
  bool withPair;
};

class StartupPaints : public ::testing::TestWithParam<StartCase> {};

// Started with a pair on the command line (decoding while the window is
// made, opened once it is shown and its bars are painted) or with nothing to
// show: the window is laid out once at its size, gets one surface, and its
// view paints once, after the window is shown.
TEST_P(StartupPaints, TheFirstShowLaysOutPaintsAndPresentsOnce) {
  std::vector<std::string> args;
  testsupport::TempDir empty;
  if (GetParam().withPair) {
    REQUIRE_SHARED_TESTDATA();
    args.push_back((testsupport::SharedDataDir() / "real" / "Panasonic-DMC-GX8.mpo").string());
  } else {
    // A folder without pictures: the window stays empty.
    args.push_back((empty / "pictures").string());
    std::filesystem::create_directories(empty / "pictures");
  }
  MessageLog log;
  ViewerDriver driver(Options(args));
  TViewerMain* form = driver.Main();
  ASSERT_NE(form, nullptr);
  const win::HWND main = form->Handle(), view = form->VovidErView1->Handle();
  ASSERT_EQ(form->ShowsPicture(), GetParam().withPair);

  ExpectPresentsOfOneSurface(driver.Display()->Presents(main), {form->Width(), form->Height()});
  EXPECT_EQ(win::SurfacesMade(main), 1);
  EXPECT_EQ(log.Count(view, win::WM_SIZE), 1) << "the view was laid out more than once";
  EXPECT_EQ(log.Count(view, win::WM_PAINT), 1);
  EXPECT_LE(log.Count(main, win::WM_PAINT), 1);
  if (GetParam().withPair) {
    // The bars paint while the pair decoding since the start is still to be
    // taken, not after its wait.
    const auto bar = std::find_if(log.Entries().begin(), log.Entries().end(), [&](const MessageLog::Entry& e) {
      return e.Message == win::WM_PAINT && e.Hwnd != view && e.Hwnd != main;
    });
    ASSERT_NE(bar, log.Entries().end());
    EXPECT_EQ(bar->Early, TEarlyOpenState::Running);
    // So does the form with its frame: the caption the load sets redraws
    // the frame alone.
    for (const MessageLog::Entry& e : log.Entries())
      if (e.Hwnd == main && e.Message == win::WM_PAINT) EXPECT_EQ(e.Early, TEarlyOpenState::Running);
    EXPECT_EQ(EarlyOpenState(), TEarlyOpenState::Taken);
    // The caption naming the file is set, and the frame drawn with it, while
    // the pair decodes, as the wait learns the file's index; the load's own
    // setting of it changes nothing.
    std::vector<TEarlyOpenState> frames;
    for (const MessageLog::Entry& e : log.Entries())
      if (e.Hwnd == main && e.Message == win::WM_NCPAINT) frames.push_back(e.Early);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), TEarlyOpenState::Running);
    EXPECT_NE(form->Caption().find("Panasonic-DMC-GX8.mpo"), std::string::npos) << form->Caption();
    // The one paint drew the picture: the view's centre is not the black background.
    const win::SurfacePixels px = driver.WindowPixels();
    TVovidErView* v = form->VovidErView1;
    const TPoint c = v->ClientToScreen({v->ClientWidth() / 2, v->ClientHeight() / 2});
    // The surface's origin is the window rectangle's top-left.
    const int32_t x = c.X - form->Left(), y = c.Y - form->Top();
    ASSERT_TRUE(x >= 0 && y >= 0 && x < px.Width && y < px.Height);
    EXPECT_NE(px.At(x, y), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Viewer, StartupPaints,
                         ::testing::Values(StartCase{"WithAPair", true}, StartCase{"Empty", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Entering and leaving full screen makes the window anew (its border
// changes) and moves it through intermediate sizes: the window is drawn and
// presented only at its final size, from one surface, and the view paints once.
TEST(StartupPaintsFullScreen, EachSwitchPaintsOnceAtTheFinalSize) {
  REQUIRE_SHARED_TESTDATA();
  MessageLog log;
  ViewerDriver driver(Options({(testsupport::SharedDataDir() / "real" / "Panasonic-DMC-GX8.mpo").string()}));
  TViewerMain* form = driver.Main();
  ASSERT_NE(form, nullptr);
  form->SetBounds(100, 80, 700, 500);
  driver.Pump();
  const win::SIZE windowed{form->Width(), form->Height()};

  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "entering" : "leaving");
    const win::HWND before = form->Handle(), viewBefore = form->VovidErView1->Handle();
    const size_t mark = log.Mark();
    const size_t presentsBefore = driver.Display()->Presents(before).size();
    form->btnFullScreen->PerformClick();
    driver.Pump();
    ASSERT_EQ(form->FullScreen(), on);
    const win::HWND main = form->Handle(), view = form->VovidErView1->Handle();
    std::vector<Present> presents = driver.Display()->Presents(main);
    if (main == before) presents.erase(presents.begin(), presents.begin() + ptrdiff_t(presentsBefore));
    const win::SIZE size = on ? win::SIZE{kScreenWidth, kScreenHeight} : windowed;
    ExpectPresentsOfOneSurface(presents, size);
    if (main != before) EXPECT_EQ(win::SurfacesMade(main), 1);
    EXPECT_EQ(log.Count(view, win::WM_PAINT, mark), 1);
    // The view is laid out when it is made anew with the window and at the
    // final size; the old one, about to go, is not laid out again for the
    // bars that hide or show.
    if (view != viewBefore) EXPECT_EQ(log.Count(viewBefore, win::WM_SIZE, mark), 0);
    EXPECT_LE(log.Count(view, win::WM_SIZE, mark), 2);
    EXPECT_EQ(form->Width(), size.cx);
    EXPECT_EQ(form->Height(), size.cy);
  }
}

}  // namespace

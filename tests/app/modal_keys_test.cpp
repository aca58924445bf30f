// Keys pressed while one of the viewer's boxes is up go to that box: the
// window behind neither steps, zooms, turns nor opens anything until the box
// is answered, and steps again after. The boxes are the real ones, not the
// driver's recorded answers; the keys are pressed as each becomes active.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/display/headless.h"
#include "platform/vcl/forms.h"
#include "tests/app/scene.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"

namespace fs = std::filesystem;
using win::UINT;

namespace {

std::string Jpeg(int32_t w, int32_t h, int32_t seed, const char* sampling = "2x2") {
  return testsupport::Cjpeg(apptest::Scene(w, h, seed), {"-quality", "95", "-sample", sampling});
}

struct Key {
  UINT vk;
  bool ctrl = false;
};

// Pressed while the box is up: each would step, zoom, turn or open something
// (the steps come to one forward, so that none makes up for another).
const Key kWhileUp[] = {{win::VK_LEFT}, {win::VK_RIGHT}, {win::VK_RIGHT}, {win::VK_ADD}, {'K', true}, {'O', true}};

display::HeadlessBackend* gDisplay = nullptr;
void Press(const Key& k) {
  if (k.ctrl) gDisplay->KeyDown(win::VK_LCONTROL);
  gDisplay->Key(k.vk);
  if (k.ctrl) gDisplay->KeyUp(win::VK_LCONTROL);
}

// The windows other than the main one that became active, and which of them
// is the box under test. That one is given the keys, then Escape; any other
// that a key let through gets an Escape of its own, so that none waits for
// ever.
std::vector<win::HWND> gActivated;
size_t gBoxUnderTest = 0;
// Full screen gives the main window a new handle.
TViewerMain* gMain = nullptr;
win::HHOOK gHook = nullptr;

win::LRESULT WatchActivations(int code, win::WPARAM wParam, win::LPARAM lParam) {
  const auto hwnd = reinterpret_cast<win::HWND>(wParam);
  if (code == win::HCBT_ACTIVATE && !(gMain->HandleAllocated() && hwnd == gMain->Handle()) &&
      std::find(gActivated.begin(), gActivated.end(), hwnd) == gActivated.end()) {
    gActivated.push_back(hwnd);
    if (gActivated.size() == gBoxUnderTest)
      for (const Key& k : kWhileUp) Press(k);
    if (gActivated.size() >= gBoxUnderTest) Press({win::VK_ESCAPE});
  }
  return win::CallNextHookEx(gHook, code, wParam, lParam);
}

struct Row {
  const char* box;
  const char* file;        // shown before the box opens
  std::vector<Key> opens;  // the keys that open the box
  int32_t steps = 0;       // how far the opening keys step (onto a file that fails)
  size_t boxes = 1;        // that become active, one after the other; the last is the one under test
};

class ModalKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg and djpeg are needed for the fixtures";
    folder = tmp / "pictures";
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (gHook) win::UnhookWindowsHookEx(gHook);
    gHook = nullptr;
    gDisplay = nullptr;
    if (driver) driver->Close();
  }
  void Add(const std::string& name, const std::string& bytes) const {
    testsupport::WriteFileBytes(folder / name, bytes);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
      files[e.path().filename().string()] = testsupport::ReadFileBytes(e.path());
    return files;
  }
  testsupport::TempDir tmp;
  fs::path folder;
  std::unique_ptr<ViewerDriver> driver;
};

TEST_F(ModalKeysTest, KeysGoToTheBoxThatIsUp) {
  Add("1.jpg", Jpeg(32, 32, 1));
  // Cut short: shown as far as it reads, not turned.
  const std::string damaged = Jpeg(320, 240, 2);
  Add("2.jpg", damaged.substr(0, damaged.size() * 3 / 5));
  // Smaller than a block unit: turned only when coded anew, asked first.
  Add("3.jpg", Jpeg(12, 10, 3));
  // Its partial blocks are cut off by a turn, asked first.
  Add("4.jpg", Jpeg(12, 10, 4, "1x1"));
  Add("5.jpg", Jpeg(32, 32, 5));
  Add("6.jpg", Jpeg(32, 32, 6));
  // Nothing a decoder can read.
  Add("7.jpg", std::string("\xff\xd8\xff\xe0", 4) + "not a picture");
  Add("8.jpg", Jpeg(32, 32, 8));

  const Row rows[] = {
      {"the refusal to turn a damaged file", "2.jpg", {{'K', true}}},
      {"the question before coding anew", "3.jpg", {{'K', true}}},
      {"the question before cutting rows off", "4.jpg", {{'K', true}}},
      {"the Delete question", "5.jpg", {{win::VK_DELETE}}},
      {"the go-to box", "5.jpg", {{'G', true}}},
      {"the go-to box's refusal", "5.jpg", {{'G', true}, {'X'}, {win::VK_RETURN}}, 0, 2},
      {"the Open dialog", "5.jpg", {{'O', true}}},
      {"the error of a load", "6.jpg", {{win::VK_RIGHT}}, 1},
      // Last: full screen stays on once the notice is answered.
      {"the full-screen notice", "5.jpg", {{win::VK_RETURN}}},
  };
  ViewerDriverOptions o;
  o.args = {(folder / "1.jpg").string()};
  o.settings = "[Default]\r\nFullScreenInfo=0\r\nFastMode=0\r\n";
  driver = std::make_unique<ViewerDriver>(std::move(o));
  TViewerMain* form = driver->Main();
  ASSERT_NE(form, nullptr);
  // The boxes run as the program shows them.
  win::SetMessageBoxHook(nullptr);
  gMain = form;
  gDisplay = driver->Display();
  gHook = win::SetWindowsHookEx(win::WH_CBT, &WatchActivations, nullptr, 0);

  for (const Row& r : rows) {
    SCOPED_TRACE(r.box);
    Application->Guard(form, [&] { form->OpenFile((folder / r.file).string()); });
    driver->Pump();
    const int32_t index = form->CurrentIndex() + r.steps;
    const auto files = Files();
    gActivated.clear();
    gBoxUnderTest = r.boxes;
    for (const Key& k : r.opens) Press(k);
    driver->Pump();

    EXPECT_EQ(gActivated.size(), r.boxes) << "a key opened another box";
    EXPECT_EQ(form->CurrentIndex(), index);
    EXPECT_FALSE(form->UserZoom()) << "a key zoomed";
    EXPECT_EQ(Files(), files) << "a file was turned, moved or made";
    EXPECT_EQ(win::GetActiveWindow(), form->Handle());

    // Answered, the window takes the keys again.
    gActivated.clear();
    gBoxUnderTest = 0;
    driver->Key(win::VK_RIGHT);
    EXPECT_EQ(form->CurrentIndex(), index + 1);
    EXPECT_TRUE(gActivated.empty());
  }
}

}  // namespace

// The form placement component over a registry file in a temporary folder,
// with monitor layouts from the headless display.
#include "i18n/siFormStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/filer.h"
#include "platform/classes/registry.h"
#include "platform/display/headless.h"
#include "platform/vcl/forms.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

class TPlacedForm : public TForm {
  DX_COMPONENT_CLASS(TPlacedForm, TForm)
public:
  using TForm::TForm;
};

const char* const kKey = "Software\\Duplexion\\Main";
// The designed bounds are 100, 80 with a size of 500 by 400, so TRect(100, 80, 600, 480) in the
// tests below means that the form was not moved. WindowState is not given and is therefore
// wsNormal. The sub-key repeats kKey and has to change together with it.
const char* const kDesigned = "object PlacedForm: TPlacedForm\n  Left = 100\n  Top = 80\n  Width = 500\n"
                              "  Height = 400\n  object siFormStorage1: TsiFormStorage\n"
                              "    SubKey = 'Software\\Duplexion\\Main'\n  end\nend\n";

// Gives each test an empty registry file name in its own folder and a single 1024 by 768 display.
// Loading a form restores its placement and destroying it saves the placement, so the tests use a
// block's end as the close of the form and then read the file's bytes.
class FormStorage : public ::testing::Test {
protected:
  void SetUp() override {
    // The registry file name and the display backend are global, so the old name is kept here for
    // TearDown to put back.
    saved_ = RegistryFileName();
    file_ = (dir_ / "registry").string();
    SetRegistryFileName(file_);
    win::SetDisplayBackend(&display_);
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the backend is detached while
    // display_ still exists.
    win::SetDisplayBackend(nullptr);
    SetRegistryFileName(saved_);
  }
  // A form streamed from its description: the storage's Loaded restores it.
  std::unique_ptr<TPlacedForm> Streamed(const std::string& text = kDesigned) {
    // The caller's pointer decides when the placement is written: an active storage saves as the
    // form is destroyed. Tests that must not write deactivate it first.
    auto form = std::make_unique<TPlacedForm>(nullptr);
    ReadComponentText(text, form.get());
    return form;
  }
  static TRect Bounds(const TForm& f) { return TRect(f.Left(), f.Top(), f.Left() + f.Width(), f.Top() + f.Height()); }

  TempDir dir_;
  std::string file_, saved_;
  display::HeadlessBackend display_{win::SIZE{1024, 768}};
};

TEST_F(FormStorage, ANormalCloseWritesTheStateAndTheBoundsAndTheNextStartTakesThem) {
  {
    auto form = Streamed();
    form->SetBounds(10, 20, 300, 200);
  }
  // The bytes are compared whole, so the order of the values and their type marks, s for text and
  // d for integers, are part of what is checked.
  EXPECT_EQ(ReadFileBytes(file_),
            "[Software\\Duplexion\\Main]\nState=s:Normal\nTop=d:20\nLeft=d:10\nHeight=d:200\nWidth=d:300\n");
  auto form = Streamed();
  // Left 10 plus width 300 gives 310, and top 20 plus height 200 gives 220.
  EXPECT_EQ(Bounds(*form), TRect(10, 20, 310, 220));
  EXPECT_EQ(form->WindowState(), wsNormal);
}

TEST_F(FormStorage, AMaximizedCloseWritesOnlyTheState) {
  {
    auto form = Streamed();
    form->SetWindowState(wsMaximized);
  }
  EXPECT_EQ(ReadFileBytes(file_), "[Software\\Duplexion\\Main]\nState=s:Maximized\n");
  // Without bounds from an earlier normal close the form keeps its designed bounds and state.
  auto form = Streamed();
  EXPECT_EQ(Bounds(*form), TRect(100, 80, 600, 480));
  // The stored "Maximized" is not applied on its own: with the bounds missing, the whole restore
  // is undone.
  EXPECT_EQ(form->WindowState(), wsNormal);
}

TEST_F(FormStorage, TheStateIsChosenByItsThirdCharacterWhenItHasOne) {
  struct Case {
    std::string state;
    bool boundsRead;
    TWindowState expected;  // the designed state is maximized
  };
  // The third character decides: r gives normal, n minimized and x maximized, so "xxr" counts as
  // normal. With another letter, as the h in "Other", or with fewer than three characters, the
  // bounds are read and the designed state stays. An empty state stops the read before the bounds.
  // Since the designed state is maximized, the "Maximized" row alone cannot tell applied from
  // ignored.
  const std::vector<Case> cases = {
      {"Normal", true, wsNormal},       {"Minimized", true, wsMinimized}, {"Maximized", true, wsMaximized},
      {"", false, wsMaximized},         {"N", true, wsMaximized},         {"No", true, wsMaximized},
      {"Other", true, wsMaximized},     {"xxr", true, wsNormal},
  };
  // Active is False so that loading does not restore; the loop activates the storage and makes the
  // one read itself.
  const std::string designed = "object PlacedForm: TPlacedForm\n  Left = 100\n  Top = 80\n  Width = 500\n"
                               "  Height = 400\n  WindowState = wsMaximized\n  object siFormStorage1: TsiFormStorage\n"
                               "    Active = False\n    SubKey = 'K'\n  end\nend\n";
  for (const Case& c : cases) {
    WriteFileBytes(file_, "[K]\nState=s:" + c.state + "\nTop=d:5\nLeft=d:6\nHeight=d:300\nWidth=d:400\n");
    auto form = Streamed(designed);
    auto* storage = static_cast<TsiFormStorage*>(form->FindComponent("siFormStorage1"));
    storage->SetActive(true);
    storage->Restore();
    // Top 5, left 6, height 300 and width 400 make the rectangle 6, 5, 406, 305.
    EXPECT_EQ(Bounds(*form), c.boundsRead ? TRect(6, 5, 406, 305) : TRect(100, 80, 600, 480)) << c.state;
    EXPECT_EQ(form->WindowState(), c.expected) << c.state;
    // Keeps the form's destruction at the end of this pass from writing to the file.
    storage->SetActive(false);
  }
}

TEST_F(FormStorage, AFailingReadPutsTheFormBack) {
  // The three inputs are a missing Width, a Left that is not a number and a Width of binary type.
  // Top is valid in each and comes first, so the designed bounds afterwards show that nothing is
  // applied in part, and neither is the maximized state.
  for (const char* stored : {"Top=d:5\nLeft=d:6\nHeight=d:300\n", "Top=d:5\nLeft=s:six\nHeight=d:300\nWidth=d:400\n",
                             "Top=d:5\nLeft=d:6\nHeight=d:300\nWidth=b:01\n"}) {
    WriteFileBytes(file_, std::string("[Software\\Duplexion\\Main]\nState=s:Maximized\n") + stored);
    auto form = Streamed();
    EXPECT_EQ(Bounds(*form), TRect(100, 80, 600, 480)) << stored;
    EXPECT_EQ(form->WindowState(), wsNormal) << stored;
    static_cast<TsiFormStorage*>(form->FindComponent("siFormStorage1"))->SetActive(false);
  }
  // Integers kept as text, as a hand-edited file may have them, are read.
  WriteFileBytes(file_, "[Software\\Duplexion\\Main]\nState=s:Normal\nTop=s:5\nLeft=s:6\nHeight=s:300\nWidth=s:400\n");
  auto form = Streamed();
  EXPECT_EQ(Bounds(*form), TRect(6, 5, 406, 305));
}

TEST_F(FormStorage, InactiveItReadsAndWritesNothing) {
  const std::string stored = "[Software\\Duplexion\\Main]\nState=s:Normal\nTop=d:5\nLeft=d:6\nHeight=d:300\nWidth=d:400\n";
  WriteFileBytes(file_, stored);
  const std::string inactive = "object PlacedForm: TPlacedForm\n  Left = 100\n  Top = 80\n  Width = 500\n"
                               "  Height = 400\n  object siFormStorage1: TsiFormStorage\n    Active = False\n"
                               "    SubKey = 'Software\\Duplexion\\Main'\n  end\nend\n";
  {
    auto form = Streamed(inactive);
    EXPECT_EQ(Bounds(*form), TRect(100, 80, 600, 480));
    // An active storage would save these bounds when the block ends; the unchanged bytes below
    // show that this one does not.
    form->SetBounds(1, 2, 3, 4);
  }
  EXPECT_EQ(ReadFileBytes(file_), stored);
  // A form being designed is neither placed nor remembered.
  {
    auto form = std::make_unique<TPlacedForm>(nullptr);
    form->SetBounds(100, 80, 500, 400);
    auto* storage = new TsiFormStorage(form.get());
    storage->SetSubKey(kKey);
    // The storage is otherwise active with a valid sub-key, so the designing state alone holds
    // back both the explicit Restore and the save on destruction.
    form->SetDesigning(true);
    storage->Restore();
    EXPECT_EQ(Bounds(*form), TRect(100, 80, 600, 480));
    form->SetBounds(1, 2, 3, 4);
  }
  EXPECT_EQ(ReadFileBytes(file_), stored);
}

TEST_F(FormStorage, ARectangleBeyondEveryMonitorComesBackIntoTheNearestWorkArea) {
  struct Case {
    std::vector<win::MonitorArea> monitors;
    TRect stored, expected;
  };
  // Each entry is the monitor's full area followed by its work area. Here the work area ends 28
  // pixels above the bottom.
  const std::vector<win::MonitorArea> one = {{{0, 0, 1024, 768}, {0, 0, 1024, 740}}};
  // The second work area starts 20 pixels in from the left and 24 from the top of its monitor, so
  // a result placed by the full area would show up as a wrong number.
  const std::vector<win::MonitorArea> two = {{{0, 0, 1280, 1024}, {0, 0, 1280, 1000}},
                                             {{1280, 0, 2560, 1024}, {1300, 24, 2560, 1024}}};
  // A rectangle that overlaps no monitor keeps its size and moves just far enough: 3000 to 3400
  // ends at the right edge 1024, so its left becomes 624 while its top stays 100. The 2000 by 1200
  // one exceeds the 1280 by 1000 work area and is cut to it; its right edge at 0 touches the first
  // monitor without overlapping it. Above the second monitor the top becomes 24, the start of the
  // work area, not 0.
  const std::vector<Case> cases = {
      {one, TRect(3000, 100, 3400, 400), TRect(624, 100, 1024, 400)},       // right of the only monitor
      {one, TRect(-900, -700, -500, -400), TRect(0, 0, 400, 300)},          // above and left
      {one, TRect(1000, 700, 1400, 1000), TRect(1000, 700, 1400, 1000)},    // partly shown: left alone
      {two, TRect(1500, 100, 1900, 400), TRect(1500, 100, 1900, 400)},      // on the second monitor
      {two, TRect(5000, 3000, 5400, 3300), TRect(2160, 724, 2560, 1024)},   // nearest is the second
      {two, TRect(-2000, 50, 0, 1250), TRect(0, 0, 1280, 1000)},            // larger than the work area
      {two, TRect(1400, -900, 1800, -600), TRect(1400, 24, 1800, 324)},     // above the second
  };
  for (const Case& c : cases) {
    // The layout has to be in place before the form is streamed, because the restore happens
    // during loading.
    display_.SetMonitors(c.monitors);
    WriteFileBytes(file_, "[Software\\Duplexion\\Main]\nState=s:Normal\nTop=d:" + std::to_string(c.stored.Top) +
                              "\nLeft=d:" + std::to_string(c.stored.Left) + "\nHeight=d:" +
                              std::to_string(c.stored.Height()) + "\nWidth=d:" + std::to_string(c.stored.Width()) +
                              "\n");
    auto form = Streamed();
    EXPECT_EQ(Bounds(*form), c.expected) << c.stored.Left << "," << c.stored.Top;
    static_cast<TsiFormStorage*>(form->FindComponent("siFormStorage1"))->SetActive(false);
  }
}

TEST_F(FormStorage, ARegistryErrorOnCloseIsOneLineOnStderrAndTheFormStillGoes) {
  WriteFileBytes((dir_ / "plain").string(), "x");
  SetRegistryFileName((dir_ / "plain" / "registry").string());  // below a plain file: cannot be written
  // The capture covers loading as well as closing, so the single newline checked below also shows
  // that the failed read prints nothing.
  testing::internal::CaptureStderr();
  {
    auto form = Streamed();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // Position 0 means that the message begins the output.
  EXPECT_EQ(err.find("Window placement not saved: "), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(FormStorage, OtherRootsAndAnEmptySubKeyKeepNothing) {
  // (The classes and machine roots are kept in the registry file too.)
  for (TMyHKeyType root : {siHKEY_USERS, siHKEY_CURRENT_CONFIG, siHKEY_DYN_DATA}) {
    auto form = std::make_unique<TPlacedForm>(nullptr);
    auto* storage = new TsiFormStorage(form.get());
    storage->SetSubKey("K");
    storage->SetRegRootKey(root);
    // Destroying the form is what would write, so each root is tried within its own pass.
    form.reset();
  }
  {
    auto form = std::make_unique<TPlacedForm>(nullptr);
    new TsiFormStorage(form.get());
  }
  // SetUp only names the file and does not create it, so its absence proves that none of the four
  // forms wrote anything.
  EXPECT_FALSE(std::filesystem::exists(file_));
  // A sub-key of 10,000 characters round-trips.
  const std::string longKey = "Software\\" + std::string(10000, 'k');
  {
    auto form = std::make_unique<TPlacedForm>(nullptr);
    (new TsiFormStorage(form.get()))->SetSubKey(longKey);
    form->SetBounds(7, 8, 200, 100);
  }
  auto form = std::make_unique<TPlacedForm>(nullptr);
  auto* storage = new TsiFormStorage(form.get());
  storage->SetSubKey(longKey);
  // A form built in code is not streamed, so nothing restores it until this call.
  storage->Restore();
  EXPECT_EQ(Bounds(*form), TRect(7, 8, 207, 108));
}

TEST_F(FormStorage, OnlyAFormCanOwnItAndFormsStreamIt) {
  TComponent plain(nullptr);
  EXPECT_THROW(TsiFormStorage storage(&plain), EInvalidCast);
  // The failed constructor must not leave an entry in the owner's list.
  EXPECT_EQ(plain.ComponentCount(), 0);
  EXPECT_NE(GetClass("TsiFormStorage"), nullptr);
  auto form = Streamed();
  auto* storage = dynamic_cast<TsiFormStorage*>(form->FindComponent("siFormStorage1"));
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->SubKey(), kKey);
  // The description sets nothing but the sub-key, so this and the root key below are the defaults.
  EXPECT_TRUE(storage->Active());
  EXPECT_EQ(storage->RegRootKey(), siHKEY_CURRENT_USER);
  EXPECT_EQ(RootKeyOf(siHKEY_DYN_DATA), HKEY_DYN_DATA);
  EXPECT_EQ(RootKeyOf(siHKEY_CURRENT_CONFIG), 0x80000005u);
}

}  // namespace

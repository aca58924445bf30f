// File names as the file system has them, which are bytes: not UTF-8, with a
// newline or a tab, a leading dash, 255 bytes long. Stepping and going to
// each, the caption names the file shown with its number, readably; Delete
// asks about it by that name and moves the real file to the Trash, and a
// turn turns the real file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/YKDirectories.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/rtl/text.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"

namespace fs = std::filesystem;
using testsupport::Raster;

namespace {

// A name as it lies on disk, and as a person reads it: bytes that are no
// UTF-8 as U+FFFD (one for each byte that starts no sequence), control
// characters as their symbols from U+2400.
struct Name {
  std::string raw, shown;
};

const std::vector<Name>& Names() {
  static const std::vector<Name> names = {
      {"plain.jpg", "plain.jpg"},
      {"bad\xFF\xFE.jpg", "bad\uFFFD\uFFFD.jpg"},
      {"M\xFCller.jpg", "M\uFFFDller.jpg"},  // Latin-1, as an old camera card has it
      {"line\nbreak.jpg", "line\u240Abreak.jpg"},
      {"tab\there\x7F.jpg", "tab\u2409here\u2421.jpg"},
      {"-dash.jpg", "-dash.jpg"},
      {std::string(250, 'y') + "\xFF.jpg", std::string(250, 'y') + "\uFFFD.jpg"},  // 255 bytes
  };
  return names;
}

// 32 x 16: a quarter turn cuts nothing off, so no question comes first.
std::string Picture(int32_t seed) {
  Raster r{32, 16, 3, std::vector<uint8_t>(32 * 16 * 3)};
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      uint8_t* p = r.At(x, y);
      p[0] = uint8_t(30 * seed + 4 * x);
      p[1] = uint8_t(200 - 25 * seed + 3 * y);
      p[2] = uint8_t(60 + 11 * seed);
    }
  return testsupport::Cjpeg(r, {"-quality", "95"});
}

class ViewerNamesTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg and djpeg are needed for the fixtures";
    folder = tmp / "pictures";
    fs::create_directories(folder);
    for (size_t i = 0; i < Names().size(); ++i)
      testsupport::WriteFileBytes(folder / Names()[i].raw, Picture(int32_t(i)));
    ViewerDriverOptions o;
    o.args = {folder.string()};
    o.settings = "[Default]\r\nFullScreenInfo=1\r\n";
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->FolderList()->Count(), int32_t(Names().size()));
    Screen->OnActiveFormChange = [this](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      if (!f || f == form) return;
      if (auto* l = dynamic_cast<TLabel*>(f->FindComponent("Message"))) questions.push_back(l->Caption());
    };
  }
  void TearDown() override {
    if (Screen) Screen->OnActiveFormChange = nullptr;
    if (driver) driver->Close();
  }

  // The case of the folder list's entry.
  const Name& EntryName(int32_t index) const {
    const std::string file = form->FolderList()->GetItem(index)->FileName;
    for (const Name& n : Names())
      if ((folder / n.raw).string() == file) return n;
    ADD_FAILURE() << "no such fixture: " << file;
    return Names()[0];
  }
  // The caption names the entry with its number, and the view shows its picture.
  void ExpectShows(int32_t index) {
    const Name& n = EntryName(index);
    SCOPED_TRACE(n.shown);
    const std::string caption = form->Caption();
    EXPECT_TRUE(IsValidUtf8(caption));
    EXPECT_EQ(caption, "Duplexion - " + folder.string() + "/" + n.shown + " (" + std::to_string(index + 1) + "/" +
                           std::to_string(Names().size()) + ")");
    const Raster want = testsupport::DjpegFile(folder / n.raw);
    const Raster got = testsupport::RasterOfBitmap(*form->VovidErView1->GetLayer(0)->Bitmap);
    ASSERT_FALSE(want.Empty());
    EXPECT_TRUE(got.width == want.width && got.height == want.height && got.pixels == want.pixels)
        << "the view does not show the file the caption names";
  }
  void Ctrl(char key) { driver->Key(win::UINT(key), TShiftState{ssCtrl}); }
  void GoTo(int32_t number) {
    auto* d = driver->Display();
    d->KeyDown(win::VK_LCONTROL);
    d->Key('G');
    d->KeyUp(win::VK_LCONTROL);
    d->Type(std::to_string(number));
    d->Key(win::VK_RETURN);
    driver->Pump();
  }
  int32_t IndexOf(const std::string& raw) const {
    for (int32_t i = 0; i < form->FolderList()->Count(); ++i)
      if (form->FolderList()->GetItem(i)->FileName == (folder / raw).string()) return i;
    return -1;
  }
  std::vector<std::string> Files(const fs::path& dir) const {
    std::vector<std::string> out;
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::TempDir tmp;
  fs::path folder;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
  std::vector<std::string> questions;
};

TEST_F(ViewerNamesTest, EveryStepAndGoToNamesTheFileShown) {
  const int32_t count = form->FolderList()->Count();
  ExpectShows(0);
  for (int32_t i = 1; i < count; ++i) {
    driver->Key(win::VK_RIGHT);
    ASSERT_EQ(form->CurrentIndex(), i);
    ExpectShows(i);
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    GoTo(i + 1);
    ASSERT_EQ(form->CurrentIndex(), i);
    ExpectShows(i);
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// Delete asks by the readable name and moves the file of the real one; a
// turn turns the file of the real name and makes no other.
TEST_F(ViewerNamesTest, DeleteAndTurnActOnTheRealFile) {
  const std::vector<std::string> before = Files(folder);
  for (const Name& n : Names()) {
    if (n.raw == n.shown) continue;
    SCOPED_TRACE(n.shown);
    GoTo(IndexOf(n.raw) + 1);
    ASSERT_EQ(form->FolderList()->GetItem(form->CurrentIndex())->FileName, (folder / n.raw).string());
    const std::string bytes = testsupport::ReadFileBytes(folder / n.raw);
    Ctrl('K');
    const Raster turned = testsupport::DjpegFile(folder / n.raw);
    EXPECT_EQ(turned.width, 16);
    EXPECT_EQ(turned.height, 32);
    EXPECT_EQ(Files(folder), before) << "a turn makes no file of another name";
    ExpectShows(form->CurrentIndex());
    // Turned back, for the Trash's bytes below.
    Ctrl('L');
    EXPECT_EQ(testsupport::DjpegFile(folder / n.raw).pixels, testsupport::DjpegBytes(bytes).pixels);
  }
  const Name& bad = Names()[1];
  GoTo(IndexOf(bad.raw) + 1);
  const std::string bytes = testsupport::ReadFileBytes(folder / bad.raw);
  questions.clear();
  auto* d = driver->Display();
  d->Key(win::VK_DELETE);
  d->Key(win::VK_RETURN);  // Yes
  driver->Pump();
  ASSERT_EQ(questions.size(), 1u);
  const std::string asked = "\" to the Trash?";
  EXPECT_TRUE(questions[0].starts_with("Move \"") && questions[0].ends_with(asked) &&
              testsupport::ShowsPath(questions[0], folder.string() + "/" + bad.shown, asked))
      << questions[0];
  EXPECT_FALSE(fs::exists(folder / bad.raw));
  const fs::path trash = driver->Home() / ".local" / "share" / "Trash" / "files";
  EXPECT_EQ(Files(trash), std::vector<std::string>{bad.raw});
  EXPECT_TRUE(testsupport::ReadFileBytes(trash / bad.raw) == bytes);
  EXPECT_EQ(form->FolderList()->Count(), int32_t(Names().size()) - 1);
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

}  // namespace

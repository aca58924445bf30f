// The fixture and helpers of the rotation tests: the viewer on copies in a
// scratch folder, jpegtran's turn and stat's facts as the truth, and the
// calls of a file system that swaps no names.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/fileinplace.h"
#include "platform/display/headless.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace rotatetest {

namespace fs = std::filesystem;
using testsupport::Raster;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

// A picture whose blocks all differ, so that a wrong turn or a lost block shows.
inline Raster Pattern(int32_t w, int32_t h, int32_t seed = 0) {
  Raster r;
  r.width = w;
  r.height = h;
  r.channels = 3;
  r.pixels.resize(size_t(w) * size_t(h) * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = r.At(x, y);
      p[0] = uint8_t(x * 37 + y * 11 + seed);
      p[1] = uint8_t((x * 5) ^ (y * 23 + seed));
      p[2] = uint8_t(x * y + seed * 3);
    }
  return r;
}

inline std::string Jpeg(int32_t w, int32_t h, int32_t seed = 0, const char* sample = "2x2") {
  return testsupport::Cjpeg(Pattern(w, h, seed), {"-quality", "90", "-sample", sample});
}

// jpegtran's lossless turn ("90", "180", "270"), trimmed like ours.
inline std::string Jpegtran(const fs::path& file, const std::string& rotate) {
  return testsupport::RunCommand("jpegtran -copy all -trim -rotate " + rotate + " " + ShellQuote(file.string()));
}
inline std::string JpegtranBytes(const std::string& jpeg, const std::string& rotate) {
  testsupport::TempDir dir;
  WriteFileBytes(dir / "in.jpg", jpeg);
  return Jpegtran(dir / "in.jpg", rotate);
}

// What stat says of a file that a turn keeps: access and write times to the
// nanosecond, permissions, owner and group.
inline std::string Facts(const fs::path& file) {
  return testsupport::RunCommand("stat -c '%x|%y|%a|%u|%g' " + ShellQuote(file.string()));
}

// The same without the access time, which every reading takes anew: what a
// file keeps when a program only looks at it.
inline std::string WrittenFacts(const fs::path& file) {
  return testsupport::RunCommand("stat -c '%y|%a|%u|%g' " + ShellQuote(file.string()));
}

// A folder's entries by name, hidden ones too.
inline std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Times in the past, with nanoseconds, and an access time apart from the write time.
inline void AgeFile(const fs::path& file) {
  const std::string f = ShellQuote(file.string());
  ASSERT_TRUE(testsupport::RunSucceeds("touch -m -d '2001-02-03 04:05:06.123456789' " + f + " && touch -a -d '2002-03-04 "
                                       "05:06:07.987654321' " + f));
}

class RotateTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools() || !testsupport::HaveTool("jpegtran"))
      GTEST_SKIP() << "cjpeg, djpeg and jpegtran are needed for the fixtures and the truth";
    folder = tmp / "pictures";
    fs::create_directories(folder);
    // The turns' lock and notes go to a state folder of the test's own.
    fs::create_directories(tmp / "state");
    fs::permissions(tmp / "state", fs::perms(0700), fs::perm_options::replace);
    env.Set("XDG_STATE_HOME", (tmp / "state").string());
  }
  void TearDown() override {
    if (Screen) Screen->OnActiveFormChange = nullptr;
    if (driver) driver->Close();
  }

  fs::path Add(const std::string& name, const std::string& bytes) {
    fs::path p = folder / name;
    WriteFileBytes(p, bytes);
    return p;
  }

  void Start(const fs::path& file, const char* lang = nullptr) {
    ViewerDriverOptions o;
    o.args = {file.string()};
    // The full-screen notice has been ticked away: an answer that meets no
    // question (Return) opens no box of its own.
    o.settings = "[Default]\r\nFullScreenInfo=1\r\n";
    if (lang) o.env = {{"LANG", lang}};
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    // Each dialog that comes up: its message.
    Screen->OnActiveFormChange = [this](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      if (!f || f == form) {
        dialog = nullptr;
        return;
      }
      if (f == dialog) return;
      dialog = f;
      auto* message = dynamic_cast<TLabel*>(f->FindComponent("Message"));
      questions.push_back(message ? message->Caption() : std::string());
    };
  }
  // Opens the file as the open dialog does; an error goes to the framework's box.
  void Open(const fs::path& file) {
    Application->Guard(form, [&] { form->OpenFile(file.string()); });
    driver->Pump();
  }
  void Ctrl(char key) { driver->Key(win::UINT(key), TShiftState{ssCtrl}); }
  // Ctrl+key with its question answered: the answer waits in the queue
  // behind the key (Return is Yes, Escape No).
  void CtrlAnswered(char key, bool yes) {
    auto* d = driver->Display();
    d->KeyDown(win::VK_LCONTROL);
    d->Key(win::UINT(key));
    d->KeyUp(win::VK_LCONTROL);
    d->Key(yes ? win::VK_RETURN : win::VK_ESCAPE);
    driver->Pump();
  }
  std::string Panel0() const { return form->dxStatusBar1->Panels()->GetItem(0)->Text(); }
  // The window shows what the file holds: its picture as djpeg decodes it.
  void ExpectShown(const fs::path& file) {
    const Raster want = testsupport::DjpegFile(file);
    const Raster got = testsupport::RasterOfBitmap(*form->VovidErView1->GetLayer(0)->Bitmap);
    ASSERT_FALSE(want.Empty());
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels) << "the window does not show what the file holds";
  }
  size_t Boxes() const { return driver->MessageBoxes().size(); }
  std::string LastBox() const { return Boxes() ? driver->MessageBoxes().back() : std::string(); }

  testsupport::TempDir tmp;
  ScopedEnv env;
  fs::path folder;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
  TCustomForm* dialog = nullptr;
  std::vector<std::string> questions;
};

// The calls of a camera card's file system over FUSE, in place for as long
// as it lives: no swap of two names, no rename only to a free name, no
// unnamed files and no second names.
class AsOnFuse {
public:
  AsOnFuse()
      : exchange_(FileReplaceExchanger, [](int, const char*, const char*) { return Refuse(EINVAL); }),
        rename_(FileReplaceRenamer,
                [](int folder, const char* from, const char* to, bool noReplace) {
                  return noReplace ? Refuse(EINVAL) : FileRenameNames(folder, from, to, false);
                }),
        unnamed_(FileReplaceUnnamedOpener, [](int) { return Refuse(EOPNOTSUPP); }),
        link_(FileReplaceLinker, [](int, const char*, int, const char*, int) { return Refuse(EPERM); }) {}

private:
  static int Refuse(int err) {
    errno = err;
    return -1;
  }
  TValueScope<TFileExchangeProc> exchange_;
  TValueScope<TFileRenameProc> rename_;
  TValueScope<TFileOpenUnnamedProc> unnamed_;
  TValueScope<TFileLinkProc> link_;
};

}  // namespace rotatetest

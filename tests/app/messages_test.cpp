// What the viewer tells the user while viewing, stepping and turning, in
// English and German, as a table: each message names the file and says what
// did and did not happen, and the file is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "i18n/siComp.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/app/mpo_builder.h"
#include "tests/app/scene.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace fs = std::filesystem;

namespace {

using apptest::Scene;

std::string Jpeg(int32_t w, int32_t h, int32_t seed) {
  return testsupport::Cjpeg(Scene(w, h, seed), {"-quality", "95"});
}

// A JPEG whose data stops partway: a download or a copy broken off.
std::string CutShort(const std::string& jpeg) { return jpeg.substr(0, jpeg.size() * 3 / 5); }

// A stereo pair whose second picture stops partway, though the index gives
// the size it has.
std::string PairWithDamagedRight() {
  mpob::MpoLayout s = mpob::FujiPair(2500, 2500);
  s.pictures[0].body = mpob::BodyOf(Jpeg(96, 64, 1));
  s.pictures[1].body = mpob::BodyOf(CutShort(Jpeg(96, 64, 2)));
  return mpob::BuildMpo(s);
}

struct Texts {
  const char* lang;
  // Each with %s for the file's name.
  const char* turnDamaged;
  const char* damagedStatus;
  const char* notANumber;        // of "abc" in a folder of three
  const char* notTheOnlyNumber;  // of "abc" in a folder of one
  // Each with %s for the file that went and %s for the picture shown.
  const char* goneAfter;
  const char* goneBefore;
  const char* goneNoneLeft;  // with %s for the picture that was shown
  const char* turnReadOnlyVolume;
  const char* deleteReadOnlyVolume;
};

const Texts kTexts[] = {
    {"en_US.UTF-8",
     "\"%s\" was not turned: the file is damaged, and parts of its picture cannot be read. It is left as it was.",
     "The file is damaged: parts of the picture could not be read.",
     "\"abc\" is not a picture number: enter a number from 1 to 3.",
     "\"abc\" is not a picture number: the folder holds only one picture.",
     "\"%s\" is no longer there: another program removed or renamed it. \"%s\", the picture after it, is shown "
     "instead.",
     "\"%s\" is no longer there: another program removed or renamed it. \"%s\", the picture before it, is shown "
     "instead.",
     "\"%s\" is no longer there: another program removed or renamed it. The folder holds no pictures any more.",
     "\"%s\" was not turned: the file system it lies on is read-only. It is left as it was.",
     "\"%s\" could not be moved to the Trash: the file system it lies on is read-only."},
    {"de_DE.UTF-8",
     "\u201e%s\u201c wurde nicht gedreht: Die Datei ist besch\u00e4digt, Teile des Bildes k\u00f6nnen nicht gelesen "
     "werden. Sie bleibt, wie sie war.",
     "Die Datei ist besch\u00e4digt: Teile des Bildes konnten nicht gelesen werden.",
     "\u201eabc\u201c ist keine Bildnummer: Bitte eine Zahl von 1 bis 3 eingeben.",
     "\u201eabc\u201c ist keine Bildnummer: Der Ordner enth\u00e4lt nur ein Bild.",
     "\u201e%s\u201c ist nicht mehr vorhanden: Ein anderes Programm hat die Datei entfernt oder umbenannt. "
     "Stattdessen wird \u201e%s\u201c angezeigt, das Bild danach.",
     "\u201e%s\u201c ist nicht mehr vorhanden: Ein anderes Programm hat die Datei entfernt oder umbenannt. "
     "Stattdessen wird \u201e%s\u201c angezeigt, das Bild davor.",
     "\u201e%s\u201c ist nicht mehr vorhanden: Ein anderes Programm hat die Datei entfernt oder umbenannt. "
     "Der Ordner enth\u00e4lt keine Bilder mehr.",
     "\u201e%s\u201c wurde nicht gedreht: Das Dateisystem, auf dem sie liegt, ist schreibgesch\u00fctzt. Sie bleibt, "
     "wie sie war.",
     "\u201e%s\u201c konnte nicht in den Papierkorb verschoben werden: Das Dateisystem, auf dem sie liegt, ist "
     "schreibgesch\u00fctzt."},
};

void PrintTo(const Texts& t, std::ostream* os) { *os << t.lang; }

class ViewerMessagesTest : public ::testing::TestWithParam<Texts> {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg and djpeg are needed for the fixtures";
    folder = tmp / "pictures";
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (driver) driver->Close();
  }
  fs::path Add(const std::string& name, const std::string& bytes) const {
    testsupport::WriteFileBytes(folder / name, bytes);
    return folder / name;
  }
  void Start(const fs::path& arg) {
    ViewerDriverOptions o;
    o.args = {arg.string()};
    o.settings = "[Default]\r\nFullScreenInfo=1\r\nFastMode=0\r\n";
    o.env = {{"LANG", GetParam().lang}};
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->siLangDispatcher1->ActiveLanguage(), std::string(GetParam().lang) == "de_DE.UTF-8" ? 2 : 1);
  }
  void Ctrl(char key) { driver->Key(win::UINT(key), TShiftState{ssCtrl}); }
  std::string Panel(int32_t i) const { return form->dxStatusBar1->Panels()->GetItem(i)->Text(); }
  std::string Caption(const fs::path& file, int32_t n, int32_t of) const {
    return "Duplexion - " + file.string() + " (" + std::to_string(n) + "/" + std::to_string(of) + ")";
  }
  // The one message box that the action shows.
  std::string Told(const std::function<void()>& action) {
    const size_t before = driver->MessageBoxes().size();
    action();
    driver->Pump();
    EXPECT_EQ(driver->MessageBoxes().size(), before + 1);
    return driver->MessageBoxes().size() > before ? driver->MessageBoxes().back() : std::string();
  }

  testsupport::TempDir tmp;
  fs::path folder;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
};

// A damaged JPEG shows with the status bar saying so, and is not turned;
// the box says why, with the codec's own words on a line of their own. A
// stereo pair whose right picture is damaged says so after its parallax,
// also when it is the one the program was started with, whose pictures are
// decoded while the program starts.
TEST_P(ViewerMessagesTest, ADamagedPictureSaysSoAndIsNotTurned) {
  const Texts& t = GetParam();
  const std::string bytes = CutShort(Jpeg(320, 240, 3));
  const fs::path file = Add("damaged.jpg", bytes);
  const fs::path pair = Add("pair.mpo", PairWithDamagedRight());
  Start(pair);
  EXPECT_EQ(form->Caption(), Caption(pair, 2, 2));
  EXPECT_EQ(Panel(1), std::string("x = 2.5 - ISO 0 - ") + t.damagedStatus);

  driver->Key(win::VK_LEFT);
  EXPECT_EQ(form->Caption(), Caption(file, 1, 2));
  EXPECT_FALSE(form->VovidErView1->IsEmpty());
  EXPECT_EQ(Panel(1), t.damagedStatus);
  const std::string said = Told([&] { Ctrl('K'); });
  EXPECT_EQ(said.rfind(Format(t.turnDamaged, file.string()) + "\n\nCorrupt JPEG data", 0), 0u) << said;
  EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);

  // A whole picture says nothing of the kind.
  Add("whole.jpg", Jpeg(32, 16, 4));
  driver->Key(win::VK_F5);
  driver->Key(win::VK_END);
  EXPECT_EQ(form->Caption(), Caption(folder / "whole.jpg", 3, 3));
  EXPECT_EQ(Panel(1), "");
  // Nor one whose decoding only passed over bytes before a marker: nothing
  // of the picture was made up.
  std::string skipped = Jpeg(32, 16, 5);
  skipped.insert(skipped.size() - 2, std::string(8, '\0'));
  Add("x-skipped.jpg", skipped);
  driver->Key(win::VK_F5);
  driver->Key(win::VK_END);
  EXPECT_EQ(form->Caption(), Caption(folder / "x-skipped.jpg", 4, 4));
  EXPECT_EQ(form->VovidErView1->GetIO()->Params().JpegWarningCount, 1);
  EXPECT_EQ(Panel(1), "");
  EXPECT_EQ(driver->MessageBoxes().size(), 1u);
}

// The go-to box refuses a text that is no number, saying which numbers
// there are, or that there is only one picture; the picture shown stays.
TEST_P(ViewerMessagesTest, GoToSaysWhichNumbersThereAre) {
  Add("b.jpg", Jpeg(16, 16, 'b'));
  for (const bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "one picture" : "three pictures");
    if (!alone)
      for (const char* name : {"a.jpg", "c.jpg"}) Add(name, Jpeg(16, 16, name[0]));
    Start(folder / "b.jpg");
    const std::string said = Told([&] {
      auto* d = driver->Display();
      d->KeyDown(win::VK_LCONTROL);
      d->Key('G');
      d->KeyUp(win::VK_LCONTROL);
      d->Type("abc");
      d->Key(win::VK_RETURN);
    });
    EXPECT_EQ(said, alone ? GetParam().notTheOnlyNumber : GetParam().notANumber);
    EXPECT_EQ(form->Caption(), alone ? Caption(folder / "b.jpg", 1, 1) : Caption(folder / "b.jpg", 2, 3));
    driver->Close();
    driver.reset();
  }
}

// A file that another program removed after the folder was read: stepping
// onto it says so, and the picture that took its place shows.
TEST_P(ViewerMessagesTest, AFileRemovedMeanwhileIsSaidAndPassedOver) {
  const Texts& t = GetParam();
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Add(name, Jpeg(16, 16, name[0]));
  Start(folder / "a.jpg");

  fs::remove(folder / "b.jpg");
  EXPECT_EQ(Told([&] { driver->Key(win::VK_RIGHT); }), Format(t.goneAfter, (folder / "b.jpg").string(), "c.jpg"));
  EXPECT_EQ(form->Caption(), Caption(folder / "c.jpg", 2, 2));

  driver->Key(win::VK_HOME);
  fs::remove(folder / "c.jpg");
  EXPECT_EQ(Told([&] { driver->Key(win::VK_END); }), Format(t.goneBefore, (folder / "c.jpg").string(), "a.jpg"));
  EXPECT_EQ(form->Caption(), Caption(folder / "a.jpg", 1, 1));
  EXPECT_FALSE(form->VovidErView1->IsEmpty());

  Add("d.jpg", Jpeg(16, 16, 'd'));
  driver->Key(win::VK_RIGHT);  // the folder is read again at its last entry
  EXPECT_EQ(form->Caption(), Caption(folder / "d.jpg", 2, 2));
  fs::remove(folder / "a.jpg");
  fs::remove(folder / "d.jpg");
  // Home went for a.jpg; the picture the user saw is d.jpg.
  EXPECT_EQ(Told([&] { driver->Key(win::VK_HOME); }), Format(t.goneNoneLeft, (folder / "d.jpg").string()));
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_TRUE(form->VovidErView1->IsEmpty());
}

// A step onto a file that another program removed goes on in its
// direction: Left to the picture before it, Right to the one after it, Home,
// End and go to the nearest there is (the one after it, where there is one);
// where none is left that way, the one on the other side. The message names
// the file that went and the picture shown. Left at the first picture and
// Right at the last, gone themselves, say so too. When every picture went,
// the message names the one that was on screen, says the folder holds none
// any more, and the caption names none.
TEST_P(ViewerMessagesTest, AStepOntoARemovedFileGoesOnInItsDirection) {
  const Texts& t = GetParam();
  struct Row {
    const char* name;
    int shown;                 // of 1.jpg ... 5.jpg
    std::vector<int> removed;  // by another program, after the folder was read
    std::function<void(ViewerDriver&)> step;
    int then;  // the picture shown then, and its place in the folder; 0: none is left
    int at;
    bool before;  // the picture shown is before the (first) file that went
  };
  const std::vector<int> all{1, 2, 3, 4, 5};
  const auto key = [](win::UINT vk) { return [vk](ViewerDriver& d) { d.Key(vk); }; };
  const auto goTo = [](const char* number) {
    return [number](ViewerDriver& d) {
      auto* display = d.Display();
      display->KeyDown(win::VK_LCONTROL);
      display->Key('G');
      display->KeyUp(win::VK_LCONTROL);
      display->Key(win::VK_BACK);
      display->Type(number);
      display->Key(win::VK_RETURN);
    };
  };
  const Row rows[] = {
      {"Left", 4, {3}, key(win::VK_LEFT), 2, 2, true},
      {"Right", 2, {3}, key(win::VK_RIGHT), 4, 3, false},
      {"Left over two", 5, {4, 3}, key(win::VK_LEFT), 2, 2, true},
      {"Right over two", 1, {2, 3}, key(win::VK_RIGHT), 4, 2, false},
      {"Left with none before", 2, {1}, key(win::VK_LEFT), 2, 1, false},
      {"Right onto the last", 3, {4, 5}, key(win::VK_RIGHT), 3, 3, true},
      {"Home", 3, {1}, key(win::VK_HOME), 2, 1, false},
      {"End", 3, {5}, key(win::VK_END), 4, 4, true},
      {"Go to", 1, {3}, goTo("3"), 4, 3, false},
      {"Left at the first, gone", 1, {1}, key(win::VK_LEFT), 2, 1, false},
      {"Right at the last, gone", 5, {5}, key(win::VK_RIGHT), 4, 4, true},
      {"Home at the first, gone", 1, {1}, key(win::VK_HOME), 2, 1, false},
      {"End at the last, gone", 5, {5}, key(win::VK_END), 4, 4, true},
      {"Left, all gone", 3, all, key(win::VK_LEFT), 0, 0, false},
      {"Right, all gone", 3, all, key(win::VK_RIGHT), 0, 0, false},
      {"Home, all gone", 3, all, key(win::VK_HOME), 0, 0, false},
      {"End, all gone", 3, all, key(win::VK_END), 0, 0, false},
      {"Left at the first, all gone", 1, all, key(win::VK_LEFT), 0, 0, false},
      {"Right at the last, all gone", 5, all, key(win::VK_RIGHT), 0, 0, false},
  };
  const auto name = [](int n) { return std::to_string(n) + ".jpg"; };
  Start(Add(name(1), Jpeg(16, 16, 1)));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (int n = 1; n <= 5; ++n) Add(name(n), Jpeg(16, 16, n));
    Application->Guard(form, [&] { form->OpenFile((folder / name(r.shown)).string()); });
    driver->Pump();
    ASSERT_EQ(form->Caption(), Caption(folder / name(r.shown), r.shown, 5));
    for (const int n : r.removed) fs::remove(folder / name(n));
    const std::string said = Told([&] { r.step(*driver); });
    if (r.then == 0) {
      EXPECT_EQ(said, Format(t.goneNoneLeft, (folder / name(r.shown)).string()));
      EXPECT_EQ(form->Caption(), "Duplexion");
      EXPECT_TRUE(form->VovidErView1->IsEmpty());
      continue;
    }
    EXPECT_EQ(said,
              Format(r.before ? t.goneBefore : t.goneAfter, (folder / name(r.removed[0])).string(), name(r.then)));
    EXPECT_EQ(form->Caption(), Caption(folder / name(r.then), r.at, 5 - int(r.removed.size())));
  }
}

// A file on a file system mounted read-only is neither turned nor moved to
// the Trash, and the box says why: not that the file is read-only, which
// every file there is, nor what the Trash there would need.
TEST_P(ViewerMessagesTest, AReadOnlyFileSystemIsSaid) {
  const Texts& t = GetParam();
  const std::string bytes = Jpeg(32, 16, 5);
  Start(Add("start.jpg", bytes));
  const fs::path mount = tmp / "mounted";
  fs::create_directories(mount);
  const std::string at = testsupport::ShellQuote(mount.string());
  if (!testsupport::RunSucceeds("mount -t tmpfs -o size=1m duplexion-test " + at + " 2>/dev/null"))
    GTEST_SKIP() << "no file system can be mounted here (mounting needs root)";
  TScopeExit unmount([&] { testsupport::RunSucceeds("umount -l " + at); });
  const fs::path file = mount / "picture.jpg";
  testsupport::WriteFileBytes(file, bytes);
  ASSERT_TRUE(testsupport::RunSucceeds("mount -o remount,ro " + at));
  Application->Guard(form, [&] { form->OpenFile(file.string()); });
  driver->Pump();
  EXPECT_EQ(form->Caption(), Caption(file, 1, 1));
  EXPECT_EQ(Told([&] { Ctrl('K'); }), Format(t.turnReadOnlyVolume, file.string()));
  EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);
  // Delete, answered Yes, moves nothing either.
  const std::string del = Told([&] {
    driver->Display()->Key(win::VK_DELETE);
    driver->Display()->Key(win::VK_RETURN);
  });
  EXPECT_EQ(del, Format(t.deleteReadOnlyVolume, file.string()));
  EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);
}

INSTANTIATE_TEST_SUITE_P(Languages, ViewerMessagesTest, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<Texts>& info) {
                           return std::string(info.param.lang).substr(0, 2);
                         });

}  // namespace

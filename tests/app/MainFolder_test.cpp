// The main window's folder list through the program's own start: the command
// line's argument (a file, a folder, something else, nothing), opening a file
// beside its case twin, and scanning and reloading the folder.
#include "app/Main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/YKDirectories.h"
#include "imaging/core/iebitmap.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/shell/shell.h"
#include "platform/vcl/forms.h"
#include "tests/support/testsupport.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "tests/support/viewer_driver.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the current folder while it lives.
class ScopedCurrentDir {
public:
  explicit ScopedCurrentDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCurrentDir() { fs::current_path(saved_); }

private:
  fs::path saved_;
};

// The pictures the folders are made of, by their role in the tests.
const std::map<std::string, std::string> kFixtures = {
    {"pair", "parallax_pair.mpo"}, {"scene", "sample.mpo"},      {"jpeg", "FujiFilm-MM.jpg"},
    {"gray", "png_gray16.png"},    {"adam7", "png_rgb_adam7.png"}, {"tiff", "twopage_le.tif"},
    {"gainmap", "gainmap.mpo"}};

// What the window says about a file or folder it cannot open or show.
enum TSaid { kNothingSaid, kNotFound, kCannotShow, kNoPictures, kEmptyFile };

std::string Said(TSaid said, const fs::path& p) {
  const std::string q = "\"" + p.string() + "\"";
  switch (said) {
    case kNotFound: return q + " cannot be found.";
    case kCannotShow: return q + " cannot be shown: the viewer shows MPO, JPEG, TIFF and PNG files.";
    case kNoPictures: return "The folder " + q + " holds no MPO, JPEG, TIFF or PNG pictures.";
    case kEmptyFile: return q + " is empty: it holds no picture.";
    case kNothingSaid: break;
  }
  return {};
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The width of a file's (first) picture, as exiftool reads it.
int32_t PictureWidth(const fs::path& file) {
  const std::string out =
      testsupport::RunCommand("exiftool -s3 -n -ImageWidth " + testsupport::ShellQuote(file.string()));
  return out.empty() ? -1 : std::stoi(out);
}

class ViewerFolderTest : public ::testing::Test {
protected:
  void TearDown() override { Stop(); }

  // name -> fixture role ("" writes a few bytes of text, "empty" no bytes).
  void Put(const std::string& name, const std::string& role) {
    if (role.empty())
      testsupport::WriteFileBytes(dir / name, "not a picture\n");
    else if (role == "empty")
      testsupport::WriteFileBytes(dir / name, "");
    else
      fs::copy_file(testsupport::DataFile(kFixtures.at(role)), dir / name);
  }

  TViewerMain* Start(std::vector<std::string> args) {
    Stop();
    ViewerDriverOptions o;
    o.args = std::move(args);
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    return form;
  }
  void Stop() {
    if (!driver) return;
    driver->Close();
    driver.reset();
    form = nullptr;
  }

  // The folder list's names, relative to the folder.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < form->FolderList()->Count(); ++i)
      out.push_back(fs::path(form->FolderList()->GetItem(i)->FileName).lexically_relative(dir.Path()).string());
    return out;
  }

  // The window shows the file at index of the folder list's count entries.
  void ExpectShown(const std::string& name, int32_t index, int32_t count) {
    const fs::path file = dir / name;
    EXPECT_EQ(form->CurrentIndex(), index);
    EXPECT_EQ(form->Caption(),
              "Duplexion - " + file.string() + " (" + std::to_string(index + 1) + "/" + std::to_string(count) + ")");
    EXPECT_EQ(form->VovidErView1->GetLayer(0)->Bitmap->GetWidth(), PictureWidth(file));
    EXPECT_EQ(driver->MessageBoxes(), std::vector<std::string>{});
  }
  void ExpectNothingShown(const std::vector<std::string>& messages = {}) {
    EXPECT_EQ(form->CurrentIndex(), 0);
    EXPECT_EQ(form->Caption(), "Duplexion");
    EXPECT_EQ(form->VovidErView1->GetLayerCount(), 1);
    EXPECT_FALSE(form->ShowsPicture());
    EXPECT_EQ(driver->MessageBoxes(), messages);
  }

  testsupport::TempDir dir;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
};

struct CommandLineCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // name, fixture role
  std::string argument;                                    // relative to the folder; "." is the folder
  std::vector<std::string> listed;
  std::string shown;  // "" when nothing is shown
  TSaid said = kNothingSaid;  // about the argument, when nothing is shown
};

TEST_F(ViewerFolderTest, CommandLineArgument) {
  const std::vector<CommandLineCase> cases = {
      {"a folder shows its first picture in natural order",
       {{"img10.png", "gray"}, {"img2.mpo", "pair"}, {"IMG1.jpg", "jpeg"}, {"notes.txt", ""}},
       ".",
       {"IMG1.jpg", "img2.mpo", "img10.png"},
       "IMG1.jpg"},
      {"a folder named with a trailing delimiter",
       {{"b.png", "gray"}, {"a.mpo", "pair"}},
       "./",
       {"a.mpo", "b.png"},
       "a.mpo"},
      {"an upper-case extension opens the file",
       {{"a.mpo", "pair"}, {"PHOTO.PNG", "adam7"}},
       "PHOTO.PNG",
       {"a.mpo", "PHOTO.PNG"},
       "PHOTO.PNG"},
      {"a file among others opens that file, not the first",
       {{"a.png", "gray"}, {"b.jpg", "jpeg"}, {"c.png", "adam7"}},
       "c.png",
       {"a.png", "b.jpg", "c.png"},
       "c.png"},
      {"a text file is not scanned as a folder: it cannot be shown",
       {{"notes.txt", ""}, {"a.png", "gray"}},
       "notes.txt",
       {},
       "",
       kCannotShow},
      {"a missing picture is reported and its folder is not listed",
       {{"a.png", "gray"}},
       "gone.png",
       {},
       "",
       kNotFound},
      {"a missing folder is reported",
       {{"a.png", "gray"}},
       "nowhere",
       {},
       "",
       kNotFound},
      {"a folder without pictures is reported",
       {{"readme.txt", ""}, {"list.mpo.txt", ""}},
       ".",
       {},
       "",
       kNoPictures},
      {"a side-by-side JPS is not shown",
       {{"stereo.jps", "jpeg"}, {"a.png", "gray"}},
       "stereo.jps",
       {},
       "",
       kCannotShow},
      // The other kinds the open dialog may bring: EveryInputIsShownOrReportedAndNothingIsWritten.
      {"the upper-case twin of a file",
       {{"b.mpo", "scene"}, {"B.MPO", "pair"}},
       "B.MPO",
       {"b.mpo", "B.MPO"},
       "B.MPO"},
      {"the lower-case twin of a file",
       {{"b.mpo", "scene"}, {"B.MPO", "pair"}},
       "b.mpo",
       {"b.mpo", "B.MPO"},
       "b.mpo"},
      {"a name that matches only ignoring case stands for the file",
       {{"Photo.png", "adam7"}, {"other.png", "gray"}},
       "PHOTO.png",
       {"other.png", "Photo.png"},
       "Photo.png"},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
    for (const auto& [name, role] : c.files) Put(name, role);
    const std::string argument = c.argument == "." ? dir.Path().string() : (dir / c.argument).string();
    Start({argument});
    ASSERT_NE(form, nullptr);
    // The order is the scanner's own (tested with it); which entry is shown follows it.
    EXPECT_EQ(Sorted(Listed()), Sorted(c.listed));
    if (c.shown.empty()) {
      ExpectNothingShown({Said(c.said, c.argument == "." ? dir.Path() : dir / c.argument)});
    } else {
      const std::vector<std::string> listed = Listed();
      const auto at = std::find(listed.begin(), listed.end(), c.shown);
      ASSERT_NE(at, listed.end());
      ExpectShown(c.shown, int32_t(at - listed.begin()), int32_t(listed.size()));
    }
    Stop();
  }
}

// A FIFO or a socket named like a picture is neither listed nor opened: the
// folder shows its pictures, and the thing itself given as the argument is
// reported as what it is. Under a watchdog: the FIFO once made the viewer
// wait for ever on its open, before its window appeared.
TEST_F(ViewerFolderTest, APipeOrSocketNamedLikeAPictureHangsNothing) {
  testsupport::InFreshProcessWithin(120, [&] {
    Put("b.png", "gray");
    ASSERT_TRUE(testsupport::RunSucceeds("mkfifo " + testsupport::ShellQuote((dir / "a.jpg").string())));
    ASSERT_TRUE(testsupport::MakeSocket(dir / "c.mpo"));
    const std::string notAFile = "It is not a regular file but a pipe, a socket or a device.";
    for (const char* argument : {".", "a.jpg", "c.mpo"}) {
      SCOPED_TRACE(argument);
      const bool folder = std::string(argument) == ".";
      Start({folder ? dir.Path().string() : (dir / argument).string()});
      ASSERT_NE(form, nullptr);
      if (folder) {
        EXPECT_EQ(Listed(), std::vector<std::string>{"b.png"});
        ExpectShown("b.png", 0, 1);
      } else {
        EXPECT_EQ(Listed(), std::vector<std::string>{});
        ExpectNothingShown({"Cannot open file \"" + (dir / argument).string() + "\". " + notAFile});
      }
      Stop();
    }
    EXPECT_TRUE(fs::is_fifo(dir / "a.jpg"));
  });
}

// The messages come in the user's language: German where the locale is German.
TEST_F(ViewerFolderTest, TheMessagesSpeakTheUsersLanguage) {
  Put("notes.txt", "");
  const std::string gone = (dir / "gone.mpo").string(), notes = (dir / "notes.txt").string(),
                    broken = (dir / "broken.mpo").string();
  // The folder's, at the start, then those of the two files opened, and the
  // error raised for a file that cannot be read.
  struct Row {
    const char* lang;
    std::vector<std::string> said;
    std::string unreadable;  // raised for the framework to show
  } rows[] = {
      {"en_US.UTF-8",
       {Said(kNoPictures, dir.Path()), Said(kNotFound, gone), Said(kCannotShow, notes)},
       "The picture in \"" + broken +
           "\" could not be read: the file is damaged.\n\nDetails: JPEG: no start of image in the data."},
      {"de_DE.UTF-8",
       {"Der Ordner \u201e" + dir.Path().string() + "\u201c enth\u00e4lt keine MPO-, JPEG-, TIFF- oder PNG-Bilder.",
        "\u201e" + gone + "\u201c wurde nicht gefunden.",
        "\u201e" + notes +
            "\u201c kann nicht angezeigt werden: Das Programm zeigt MPO-, JPEG-, TIFF- und PNG-Dateien."},
       "Das Bild in \u201e" + broken +
           "\u201c konnte nicht gelesen werden: Die Datei ist besch\u00e4digt.\n\nEinzelheiten: JPEG: no start of "
           "image in the data."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lang);
    ViewerDriverOptions o;
    o.args = {dir.Path().string()};
    o.env = {{"LANG", r.lang}};
    Stop();
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    form->OpenFile(gone);
    form->OpenFile(notes);
    // Made after the start, so that the folder still holds no picture then.
    Put("broken.mpo", "");
    std::string raised;
    try {
      form->OpenFile(broken);
    } catch (const Exception& e) {
      raised = e.Message();
    }
    fs::remove(broken);
    EXPECT_EQ(driver->MessageBoxes(), r.said);
    EXPECT_EQ(raised, r.unreadable);
  }
}

// Opened from another folder by a relative name, the file is found in its
// folder and shown by its full name.
TEST_F(ViewerFolderTest, RelativeArgumentsAreTakenFromTheCurrentFolder) {
  Put("a.png", "gray");
  Put("b.mpo", "pair");
  fs::create_directory(dir / "sub");
  {
    ScopedCurrentDir cwd(dir / "sub");
    Start({"../b.mpo"});
  }
  ExpectShown("b.mpo", 1, 2);
  {
    ScopedCurrentDir cwd(dir.Path());
    Start({"."});
  }
  ExpectShown("a.png", 0, 2);
}

// A picture that cannot be loaded is reported as a message; the window still
// opens and finishes its creation (the fast-mode button follows the setting).
// The file is the current one and the caption names it.
TEST_F(ViewerFolderTest, AnUnreadableArgumentIsReportedAndTheWindowOpens) {
  Put("bad.mpo", "");
  Put("good.png", "gray");
  Start({(dir / "bad.mpo").string()});
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(driver->MessageBoxes().size(), 1u);
  EXPECT_EQ(form->CurrentIndex(), 0);
  EXPECT_EQ(form->Caption(), "Duplexion - " + (dir / "bad.mpo").string() + " (1/2)");
  EXPECT_TRUE(form->VovidErView1->IsEmpty());
  EXPECT_TRUE(form->btnFastMode->Down());
  EXPECT_TRUE(form->Visible());
}

// Without an argument the program's own folder is listed; the test program's
// folder holds whatever the build put there.
TEST_F(ViewerFolderTest, NoArgumentListsTheProgramsFolder) {
  Start({});
  const fs::path own = fs::path(ExecutablePath()).parent_path();
  std::vector<std::string> pictures;
  for (auto& entry : fs::directory_iterator(own)) {
    std::string ext = entry.path().extension().string();
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (entry.is_regular_file() && (ext == ".mpo" || ext == ".jpg" || ext == ".tif" || ext == ".png"))
      pictures.push_back(entry.path().string());
  }
  ASSERT_EQ(form->FolderList()->Count(), int32_t(pictures.size()));
  for (int32_t i = 0; i < form->FolderList()->Count(); ++i)
    EXPECT_EQ(form->FolderList()->GetItem(i)->FileName.rfind(own.string() + "/", 0), 0u);
  EXPECT_EQ(form->CurrentIndex(), 0);
  if (pictures.empty()) {
    EXPECT_EQ(form->Caption(), "Duplexion");
  }
}

// Every kind of input, opened as the open dialog opens it, from a window that
// shows a picture: it is shown, or a message names it. A file that is
// missing or of a kind the viewer does not list changes nothing; a listed
// file that cannot be read becomes the current one, named by the caption
// with nothing in view. No file of the folder is written.
TEST_F(ViewerFolderTest, EveryInputIsShownOrReportedAndNothingIsWritten) {
  enum TOutcome { kShown, kRefused, kFailed };
  struct Row {
    const char* name;
    std::string role;  // fixture role; "-" for no file
    TOutcome outcome;
    TSaid said = kNothingSaid;
  };
  const fs::path realDir = testsupport::SharedDataDir() / "real";
  const bool haveReal = fs::exists(realDir / "frame_size.mpo");
  std::vector<Row> rows = {
      {"gone.mpo", "-", kRefused, kNotFound},
      {"gone.jps", "-", kRefused, kNotFound},
      {"stereo.jps", "jpeg", kRefused, kCannotShow},
      {"picture.bmp", "jpeg", kRefused, kCannotShow},
      {"notes.txt", "", kRefused, kCannotShow},
      {"photo.jpeg", "jpeg", kShown},
      {"PAGE.TIFF", "tiff", kShown},
      {"UPPER.JPG", "jpeg", kShown},
      {"gainmap.mpo", "gainmap", kShown},
      {"empty.mpo", "empty", kFailed, kEmptyFile},
      {"text.jpg", "", kFailed},
  };
  Put("a.png", "gray");
  for (const Row& r : rows)
    if (r.role != "-") Put(r.name, r.role);
  if (haveReal) {
    fs::copy_file(realDir / "frame_size.mpo", dir / "frame_size.mpo");
    fs::copy_file(realDir / "02-super-mario.jps", dir / "mario.jps");
    rows.push_back({"frame_size.mpo", "", kShown});
    rows.push_back({"mario.jps", "", kRefused, kCannotShow});
  }
  // What every file holds and when it was written.
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.Path()))
      files[e.path().filename().string()] =
          testsupport::ReadFileBytes(e.path()) + "@" +
          std::to_string(fs::last_write_time(e.path()).time_since_epoch().count());
    return files;
  };
  const auto before = snapshot();

  // As a command runs it: an exception goes to the framework's handler, whose box is recorded.
  auto open = [&](const fs::path& file) {
    try {
      form->OpenFile(file.string());
    } catch (...) {
      Application->HandleException(form);
    }
  };
  Start({(dir / "a.png").string()});
  ASSERT_TRUE(driver->MessageBoxes().empty());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    open(dir / "a.png");
    const std::string caption = form->Caption();
    const int32_t index = form->CurrentIndex(), count = form->FolderList()->Count();
    const size_t boxes = driver->MessageBoxes().size();
    const fs::path file = dir / r.name;

    open(file);
    const std::vector<std::string> listed = Listed();
    const auto at = std::find(listed.begin(), listed.end(), r.name);
    switch (r.outcome) {
      case kShown:
        ASSERT_NE(at, listed.end());
        EXPECT_EQ(driver->MessageBoxes().size(), boxes) << driver->MessageBoxes().back();
        EXPECT_EQ(form->CurrentIndex(), at - listed.begin());
        EXPECT_EQ(form->Caption(), "Duplexion - " + file.string() + " (" +
                                       std::to_string(at - listed.begin() + 1) + "/" + std::to_string(count) + ")");
        EXPECT_EQ(form->VovidErView1->GetLayerCount(), 1);
        EXPECT_EQ(form->VovidErView1->GetLayer(0)->Bitmap->GetWidth(), PictureWidth(file));
        break;
      case kRefused:
        ASSERT_EQ(driver->MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(driver->MessageBoxes().back(), Said(r.said, file));
        EXPECT_EQ(form->Caption(), caption);
        EXPECT_EQ(form->CurrentIndex(), index);
        EXPECT_EQ(form->FolderList()->Count(), count);
        EXPECT_FALSE(form->VovidErView1->IsEmpty());
        break;
      case kFailed:
        ASSERT_NE(at, listed.end());
        ASSERT_EQ(driver->MessageBoxes().size(), boxes + 1);
        if (r.said != kNothingSaid) {
          EXPECT_EQ(driver->MessageBoxes().back(), Said(r.said, file));
        }
        EXPECT_NE(driver->MessageBoxes().back().find(file.string()), std::string::npos);
        EXPECT_EQ(form->CurrentIndex(), at - listed.begin());
        EXPECT_EQ(form->Caption(), "Duplexion - " + file.string() + " (" +
                                       std::to_string(at - listed.begin() + 1) + "/" + std::to_string(count) + ")");
        EXPECT_TRUE(form->VovidErView1->IsEmpty());
        break;
    }
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ViewerFolderTest, OpenFilePrefersTheExactNameOverItsCaseTwin) {
  Put("b.mpo", "scene");
  Put("B.MPO", "pair");
  Put("c.png", "gray");
  Start({(dir / "c.png").string()});
  ExpectShown("c.png", 2, 3);
  for (const std::string twin : {"B.MPO", "b.mpo", "B.MPO"}) {
    SCOPED_TRACE(twin);
    form->OpenFile((dir / twin).string());
    const std::vector<std::string> listed = Listed();
    const int32_t at = int32_t(std::find(listed.begin(), listed.end(), twin) - listed.begin());
    ExpectShown(twin, at, 3);
  }
  // Neither is named exactly: the later of the two in the list stands in.
  form->OpenFile((dir / "b.Mpo").string());
  const std::vector<std::string> listed = Listed();
  const auto first = std::find_if(listed.begin(), listed.end(), [](const std::string& n) { return n == "b.mpo" || n == "B.MPO"; });
  ASSERT_NE(first, listed.end());
  const auto later = std::find_if(first + 1, listed.end(), [](const std::string& n) { return n == "b.mpo" || n == "B.MPO"; });
  ASSERT_NE(later, listed.end());
  ExpectShown(*later, int32_t(later - listed.begin()), 3);
}

TEST_F(ViewerFolderTest, ScanFolderListsWithoutLoading) {
  Put("z.png", "gray");
  Start({(dir / "z.png").string()});
  ExpectShown("z.png", 0, 1);
  testsupport::TempDir other;
  for (const char* n : {"p10.png", "p9.mpo", "P1.JPG", "skip.gif"}) fs::copy_file(dir / "z.png", other / n);
  form->ScanFolder(other.Path().string());
  ASSERT_EQ(form->FolderList()->Count(), 3);
  EXPECT_EQ(form->FolderList()->GetItem(0)->FileName, (other / "P1.JPG").string());
  EXPECT_EQ(form->FolderList()->GetItem(2)->FileName, (other / "p10.png").string());
  EXPECT_EQ(form->CurrentIndex(), 0);
  // Still the picture shown before.
  EXPECT_EQ(form->Caption(), "Duplexion - " + (dir / "z.png").string() + " (1/1)");
}

TEST_F(ViewerFolderTest, ReloadFolderFollowsTheShownFile) {
  Put("b.png", "gray");
  Put("c.png", "adam7");
  Start({(dir / "b.png").string()});
  ExpectShown("b.png", 0, 2);
  // A file that sorts before it arrives: the same file is shown at its new place.
  Put("a.jpg", "jpeg");
  form->ReloadFolder();
  ExpectShown("b.png", 1, 3);
  // The shown file is gone: the entry that took its place is shown, and the
  // caption never names the file that went.
  fs::remove(dir / "b.png");
  form->ReloadFolder();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"a.jpg", "c.png"}));
  ExpectShown("c.png", 1, 2);
  // The last one is gone too: the one before it.
  fs::remove(dir / "c.png");
  form->ReloadFolder();
  ExpectShown("a.jpg", 0, 1);
  // Nothing is left: nothing is shown, and the window says why, naming the
  // picture that was shown.
  fs::remove(dir / "a.jpg");
  form->ReloadFolder();
  EXPECT_EQ(form->FolderList()->Count(), 0);
  ExpectNothingShown({"\"" + (dir / "a.jpg").string() +
                      "\" is no longer there: another program removed or renamed it. The folder holds no pictures "
                      "any more."});
}

TEST_F(ViewerFolderTest, ReloadFolderWithAnEmptyListDoesNothing) {
  Put("notes.txt", "");
  Start({dir.Path().string()});
  const std::vector<std::string> said = {Said(kNoPictures, dir.Path())};
  ExpectNothingShown(said);
  ASSERT_EQ(form->FolderList()->Count(), 0);
  // Index 0 is no entry of an empty list.
  Put("late.png", "gray");
  form->ReloadFolder();
  ExpectNothingShown(said);
  EXPECT_EQ(form->FolderList()->Count(), 0);
}

}  // namespace

// The viewer's start-up and shut-down, driven as the program runs them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "app/Main.h"
#include "app/ViewerStartup.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/component.h"
#include "platform/classes/fileinplace.h"
#include "platform/com/com.h"
#include "platform/display/display.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/shell.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/windows/dxBarShadow.h"

namespace fs = std::filesystem;

namespace {

// The file's "Default" section, read without the INI classes.
std::map<std::string, std::string> DefaultSection(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream in(testsupport::ReadFileBytes(file));
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') inside = line == "[Default]";
    else if (inside && line.find('=') != std::string::npos)
      keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  }
  return keys;
}

// The mode button that is down, by name; "" when none is.
std::string PressedModeButton(TViewerMain* m) {
  const std::pair<TdxBarButton*, const char*> buttons[] = {
      {m->btn2D, "btn2D"},           {m->btn3DGray, "btn3DGray"},       {m->btn3DColor, "btn3DColor"},
      {m->btn3DDubois, "btn3DDubois"}, {m->btn3DInterlace, "btn3DInterlace"}, {m->btnLeftImage, "btnLeftImage"},
      {m->btn3DRedGreen, "btn3DRedGreen"}};
  std::string down;
  for (auto [button, name] : buttons)
    if (button->Down()) down += down.empty() ? name : std::string("+") + name;
  return down;
}

// The interlaced mode that fits where the view's client area sits: the right
// picture goes on the screen's even rows, so an odd client origin needs the
// odd-row operation.
int32_t InterlaceForPosition(TViewerMain* m) {
  const int32_t row = m->VovidErView1->ClientToScreen(TPoint{0, 0}).Y;
  return row % 2 != 0 ? 42 : 41;
}

}  // namespace

// One start per settings file: the button pressed for the stored view mode,
// the two toggles and the view's zoom filter, and what is written at the end.
TEST(ViewerStartup, SettingsFileDecidesTheButtonsAndTheFilterAndIsWrittenBackAtTheEnd) {
  constexpr int32_t kInterlaced = -1;  // the interlaced mode of the window's position
  struct Case {
    std::optional<std::string> file;
    const char* button;
    int32_t written;
    bool antialias, fast;
  };
  const Case cases[] = {
      {std::nullopt, "btn3DColor", 39, true, true},
      {"[Default]\nViewMode=0\nAntialias=0\nFastMode=0\n", "btn2D", 0, false, false},
      {"[Default]\nViewMode=2\nAntialias=1\nFastMode=0\n", "btnLeftImage", 2, true, false},
      {"[Default]\nViewMode=38\nAntialias=0\nFastMode=1\n", "btn3DGray", 38, false, true},
      {"[Default]\nViewMode=39\n", "btn3DColor", 39, true, true},
      {"[Default]\nViewMode=40\n", "btn3DDubois", 40, true, true},
      {"[Default]\nViewMode=41\n", "btn3DInterlace", kInterlaced, true, true},
      {"[Default]\nViewMode=42\n", "btn3DInterlace", kInterlaced, true, true},
      {"[Default]\nViewMode=43\n", "btn3DRedGreen", 43, true, true},
      // No button has 7: the button down in the window's description stays down.
      {"[Default]\nViewMode=7\nAntialias=0\n", "btn3DColor", 39, false, true},
      // Booleans that are not numbers read as their defaults.
      {"[Default]\nViewMode=40\nAntialias=no\nFastMode=false\nFullScreenInfo=yes\n", "btn3DDubois", 40, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("no settings file"));
    ViewerDriverOptions options;
    options.settings = c.file;
    ViewerDriver viewer(options);
    TViewerMain* m = viewer.Main();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(PressedModeButton(m), c.button);
    EXPECT_EQ(m->btnAntialias->Down(), c.antialias);
    EXPECT_EQ(m->btnFastMode->Down(), c.fast);
    EXPECT_EQ(m->VovidErView1->ZoomFilter(), c.antialias ? rfFastLinear : rfNone);
    const int32_t mode = c.written == kInterlaced ? InterlaceForPosition(m) : c.written;
    viewer.Close();
    EXPECT_EQ(DefaultSection(viewer.SettingsFile()),
              (std::map<std::string, std::string>{{"FullScreenInfo", "0"},
                                                  {"FastMode", c.fast ? "1" : "0"},
                                                  {"ViewMode", std::to_string(mode)},
                                                  {"Antialias", c.antialias ? "1" : "0"}}));
  }
}

// A settings file the program cannot read: it says so, runs with the
// defaults, and leaves the file alone at the end.
TEST(ViewerStartup, AnUnreadableSettingsFileIsReportedAndKept) {
  ViewerDriverOptions options;
  options.prepare = [](const fs::path& file) { fs::create_symlink(file.filename(), file); };
  ::testing::internal::CaptureStderr();
  ViewerDriver viewer(options);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find(viewer.SettingsFile().string()), std::string::npos) << told;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PressedModeButton(m), "btn3DColor");
  EXPECT_TRUE(m->btnAntialias->Down());
  EXPECT_TRUE(m->btnFastMode->Down());
  m->SetViewMode(40);
  viewer.Close();
  EXPECT_TRUE(fs::is_symlink(viewer.SettingsFile()));
  EXPECT_EQ(fs::read_symlink(viewer.SettingsFile()), viewer.SettingsFile().filename());
}

namespace {

// Looks at the settings file at the moment the main window is destroyed.
class DestructionWitness : public TComponent {
public:
  DestructionWitness(TComponent* watched, fs::path file) : TComponent(nullptr), file_(std::move(file)) {
    watched->FreeNotification(this);
  }
  std::optional<std::string> SeenAtDestruction;
  int Destructions = 0;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    ++Destructions;
    SeenAtDestruction = fs::exists(file_) ? std::optional(testsupport::ReadFileBytes(file_)) : std::nullopt;
  }

private:
  fs::path file_;
};

}  // namespace

TEST(ViewerShutdown, SettingsAreWrittenOnceAtTheCloseAndBeforeTheWindowGoes) {
  ViewerDriver viewer;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  DestructionWitness witness(m, viewer.SettingsFile());
  m->SetViewMode(43);
  viewer.Pump();
  EXPECT_FALSE(fs::exists(viewer.SettingsFile())) << "nothing is written while the program runs";

  viewer.Close();
  EXPECT_EQ(witness.Destructions, 1);
  ASSERT_TRUE(witness.SeenAtDestruction) << "the window went before the settings were written";
  EXPECT_EQ(DefaultSection(viewer.SettingsFile()).at("ViewMode"), "43");
  // Nothing was written after the window went.
  EXPECT_EQ(testsupport::ReadFileBytes(viewer.SettingsFile()), *witness.SeenAtDestruction);
  EXPECT_EQ(viewer.Main(), nullptr);
  EXPECT_EQ(ViewerMain, nullptr);
}

// A save at the close that fails is said in a message box while the window
// is still there, in the user's language, naming the folder and what to do;
// the window then goes all the same and nothing is written.
TEST(ViewerShutdown, ASettingsSaveThatFailsIsSaidAndTheWindowGoesAllTheSame) {
  enum Kind { takenByAFile, ofAnotherOwner, readOnly, diskFull };
  struct Texts {
    const char* lang;
    const char* notYours;    // %s: the folder
    const char* readOnly;    // %s: the folder
    const char* notWritten;  // %s: the folder, %s: the system's reason
  };
  const Texts languages[] = {
      {"en_US.UTF-8",
       "The settings could not be saved: the folder \"%s\" belongs to another user (a viewer run as root with this "
       "user's home may have made it). Make the folder yours again, or remove it: the viewer then makes it anew. "
       "The view mode and the other settings of this session are lost.",
       "The settings could not be saved in the folder \"%s\": the file system it lies on is read-only. Mount it "
       "writable to keep the settings. The view mode and the other settings of this session are lost.",
       "The settings could not be saved in the folder \"%s\": %s\nMake room on its disk or make the folder writable "
       "again, or remove it: the viewer then makes it anew. The view mode and the other settings of this session "
       "are lost."},
      {"de_DE.UTF-8",
       "Die Einstellungen konnten nicht gespeichert werden: Der Ordner \u201e%s\u201c geh\u00f6rt einem anderen "
       "Benutzer (ein als root mit dem Pers\u00f6nlichen Ordner dieses Benutzers gestarteter Viewer kann ihn "
       "angelegt haben). Machen Sie den Ordner wieder zu Ihrem eigenen, oder entfernen Sie ihn: Der Viewer legt ihn "
       "dann neu an. Die Ansicht und die anderen Einstellungen dieser Sitzung gehen verloren.",
       "Die Einstellungen konnten nicht im Ordner \u201e%s\u201c gespeichert werden: Das Dateisystem, auf dem er "
       "liegt, ist schreibgesch\u00fctzt. Binden Sie es beschreibbar ein, damit die Einstellungen erhalten bleiben. "
       "Die Ansicht und die anderen Einstellungen dieser Sitzung gehen verloren.",
       "Die Einstellungen konnten nicht im Ordner \u201e%s\u201c gespeichert werden: %s\nSchaffen Sie Platz auf "
       "seinem Datentr\u00e4ger oder machen Sie den Ordner wieder beschreibbar, oder entfernen Sie ihn: Der Viewer "
       "legt ihn dann neu an. Die Ansicht und die anderen Einstellungen dieser Sitzung gehen verloren."},
  };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {{"taken by a file", takenByAFile},
               {"of another owner", ofAnotherOwner},
               {"read-only", readOnly},
               {"disk full", diskFull}};
  for (const Texts& t : languages) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(t.lang) + ", " + c.name);
      testsupport::TempDir tmp;
      const fs::path mount = tmp / "mounted";
      const std::string at = testsupport::ShellQuote(mount.string());
      bool mounted = false;
      TScopeExit unmount([&] {
        if (mounted) testsupport::RunSucceeds("umount -l " + at);
      });
      ViewerDriverOptions options;
      options.env = {{"LANG", t.lang}};
      if (c.kind == ofAnotherOwner && ::geteuid() != 0) continue;  // chown needs root
      if (c.kind == readOnly || c.kind == diskFull) {
        fs::create_directories(mount);
        mounted = testsupport::RunSucceeds("mount -t tmpfs -o size=64k duplexion-test " + at + " 2>/dev/null");
        if (!mounted) continue;  // mounting needs root
        options.env.emplace_back("XDG_CONFIG_HOME", mount.string());
      }
      ViewerDriver viewer(options);
      TViewerMain* m = viewer.Main();
      ASSERT_NE(m, nullptr);
      const fs::path folder = c.kind == readOnly || c.kind == diskFull ? mount / "Tallowmere Duplexion"
                                                                       : viewer.SettingsFile().parent_path();
      ASSERT_TRUE(fs::is_directory(folder));
      DestructionWitness witness(m, folder / "DuplexionConfig.ini");
      m->SetViewMode(43);
      switch (c.kind) {
        case takenByAFile:
          fs::remove_all(folder);
          testsupport::WriteFileBytes(folder, "in the way");
          break;
        case ofAnotherOwner:
          ASSERT_TRUE(testsupport::RunSucceeds("chown 65534:65534 " + testsupport::ShellQuote(folder.string())));
          break;
        case readOnly: ASSERT_TRUE(testsupport::RunSucceeds("mount -o remount,ro " + at)); break;
        case diskFull: {
          // As much as the file system takes.
          std::FILE* f = std::fopen((mount / "filler").c_str(), "wb");
          ASSERT_NE(f, nullptr);
          const std::string block(4096, 'x');
          while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
          }
          std::fclose(f);
          break;
        }
      }
      viewer.Close();
      ASSERT_EQ(viewer.MessageBoxes().size(), 1u);
      const std::string& said = viewer.MessageBoxes()[0];
      const std::string name = folder.string();
      switch (c.kind) {
        case ofAnotherOwner: EXPECT_EQ(said, Format(t.notYours, name)); break;
        case readOnly: EXPECT_EQ(said, Format(t.readOnly, name)); break;
        case takenByAFile:
        case diskFull: {
          // The system's reason, in its own words, between the folder and what to do.
          const std::string format = t.notWritten;
          const size_t first = format.find("%s"), second = format.find("%s", first + 2);
          const std::string head = Format(format.substr(0, second), name), tail = format.substr(second + 2);
          EXPECT_EQ(said.rfind(head, 0), 0u) << said;
          EXPECT_TRUE(said.size() > head.size() + tail.size() &&
                      said.compare(said.size() - tail.size(), tail.size(), tail) == 0)
              << said;
          // A sentence of its own, in the user's language.
          const std::string reason = said.substr(head.size(), said.size() - head.size() - tail.size());
          EXPECT_TRUE(!reason.empty() && reason.back() == '.') << reason;
          if (std::string(t.lang).starts_with("de")) {
            EXPECT_NE(reason.find(c.kind == diskFull ? "kein Platz mehr frei" : "kein Ordner"), std::string::npos)
                << reason;
          }
          break;
        }
      }
      EXPECT_EQ(witness.Destructions, 1) << "the window goes all the same";
      EXPECT_FALSE(fs::exists(folder / "DuplexionConfig.ini"));
      if (c.kind == ofAnotherOwner) EXPECT_TRUE(fs::is_empty(folder)) << "nothing is made in another user's folder";
    }
  }
}

// The system's reason for a save that fails is said in the user's language
// too, for the reasons met most in the program's own words, and ends its
// sentence before the advice starts the next: the whole box is one
// language, every sentence with its full stop. A writer that fails as the
// file system does stands in for each.
TEST(ViewerShutdown, TheSystemsReasonIsSaidInTheUsersLanguageAndEndsItsSentence) {
  static int failure = 0;
  const struct {
    const char* lang;
    const char* box;  // %s: the folder, %s: why
    const char* why;  // %s: the file, %s: the reason
  } languages[] = {
      {"en_US.UTF-8",
       "The settings could not be saved in the folder \"%s\": %s\nMake room on its disk or make the folder writable "
       "again, or remove it: the viewer then makes it anew. The view mode and the other settings of this session "
       "are lost.",
       "Cannot write file \"%s\". %s."},
      {"de_DE.UTF-8",
       "Die Einstellungen konnten nicht im Ordner \u201e%s\u201c gespeichert werden: %s\nSchaffen Sie Platz auf "
       "seinem Datentr\u00e4ger oder machen Sie den Ordner wieder beschreibbar, oder entfernen Sie ihn: Der Viewer "
       "legt ihn dann neu an. Die Ansicht und die anderen Einstellungen dieser Sitzung gehen verloren.",
       "Datei \u201e%s\u201c kann nicht geschrieben werden. %s."},
  };
  const struct {
    const char* name;
    int code;
    const char* english;
    const char* german;
  } reasons[] = {
      {"no permission", EACCES, "Permission denied", "Zugriff verweigert"},
      {"read-only file system", EROFS, "Read-only file system", "Das Dateisystem ist schreibgesch\u00fctzt"},
      {"disk full", ENOSPC, "No space left on device", "Auf dem Datentr\u00e4ger ist kein Platz mehr frei"},
      {"quota", EDQUOT, "Disk quota exceeded", "Der dem Benutzer zugeteilte Speicherplatz ist aufgebraucht"},
      {"not found", ENOENT, "No such file or directory", "Die Datei oder der Ordner ist nicht vorhanden"},
  };
  for (size_t language = 0; language < 2; ++language) {
    for (const auto& r : reasons) {
      SCOPED_TRACE(std::string(languages[language].lang) + ", " + r.name);
      ViewerDriverOptions options;
      options.env = {{"LANG", languages[language].lang}};
      ViewerDriver viewer(options);
      ASSERT_NE(viewer.Main(), nullptr);
      viewer.Main()->SetViewMode(43);
      const fs::path file = viewer.SettingsFile();
      failure = r.code;
      {
        const TValueScope<TFileWriteProc> writer(FileReplaceWriter, [](int, const void*, size_t, int64_t) -> int64_t {
          errno = failure;
          return -1;
        });
        viewer.Close();
      }
      ASSERT_EQ(viewer.MessageBoxes().size(), 1u);
      const std::string why = Format(languages[language].why, file.string(), language == 0 ? r.english : r.german);
      EXPECT_EQ(viewer.MessageBoxes()[0], Format(languages[language].box, file.parent_path().string(), why));
      EXPECT_FALSE(fs::exists(file));
    }
  }
}

TEST(ViewerStartup, TheTaskbarAnswersNotImplementedAndTheWindowIsCreatedAllTheSame) {
  ViewerDriver viewer;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->TaskbarList(), nullptr);
  EXPECT_EQ(m->TaskbarList()->HrInit(), win::HRESULT(0x80004001u));
  EXPECT_EQ(m->TaskbarList()->MarkFullscreenWindow(m->Handle(), true), win::HRESULT(0x80004001u));
  // The steps after the taskbar ran: the mode and filter applied, the folder list made.
  EXPECT_EQ(PressedModeButton(m), "btn3DColor");
  EXPECT_EQ(m->VovidErView1->ZoomFilter(), rfFastLinear);
  EXPECT_NE(m->FolderList(), nullptr);
  EXPECT_TRUE(viewer.MessageBoxes().empty());
}

TEST(ViewerStartup, TheApplicationIsTitledAndOnTheTaskbarWithTheViewerAsMainForm) {
  ViewerDriverOptions options;
  options.args = {"/no/such/folder"};
  ViewerDriver viewer(options);
  EXPECT_EQ(Application->Title(), "Tallowmere Duplexion");
  EXPECT_TRUE(Application->MainFormOnTaskBar());
  EXPECT_EQ(Application->MainForm(), viewer.Main());
  EXPECT_EQ(win::CoInitFlags, 6);
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_EQ(ParamStr(1), "/no/such/folder");
  EXPECT_TRUE(viewer.Main()->Shown());
  // The leak report at exit is for debugging sessions only.
  EXPECT_EQ(ReportMemoryLeaksOnShutdown, IsDebuggerPresent());
}

// The real program on the headless display has no way to end without a
// window close (no signal handling, no quit switch), so it is not run here.

// The driver's keys go through the headless display's input to the window's
// shortcuts, and its pixels are the window's as the screen shows them.
TEST(ViewerDriverInput, KeysPressModeButtonsAndThePixelsAreTheWindows) {
  ViewerDriver viewer;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  viewer.Key('1');
  EXPECT_EQ(PressedModeButton(m), "btn2D");
  viewer.Key('7');
  EXPECT_EQ(PressedModeButton(m), "btn3DRedGreen");
  viewer.Key('6', TShiftState{ssCtrl});
  EXPECT_EQ(PressedModeButton(m), "btnLeftImage");

  const win::SurfacePixels px = viewer.WindowPixels();
  win::RECT wr;
  ASSERT_TRUE(win::GetWindowRect(m->Handle(), &wr));
  ASSERT_EQ(px.Width, wr.Right - wr.Left);
  ASSERT_EQ(px.Height, wr.Bottom - wr.Top);
  // The empty view is black in its middle.
  const TRect client = m->VovidErView1->ClientRect();
  const TPoint mid = m->VovidErView1->ClientToScreen(TPoint{client.Width() / 2, client.Height() / 2});
  EXPECT_EQ(px.At(mid.X - wr.Left, mid.Y - wr.Top), 0x000000u);

  viewer.Close();
  EXPECT_EQ(DefaultSection(viewer.SettingsFile()).at("ViewMode"), "2");
}

// The program chooses its display and starts its units before anything has
// made the display (duplexion_main.cpp); its menus still get the shadow the display can
// show: the 4-pixel layered one on the headless display. A process of its
// own, so that no library was started before.
TEST(ViewerStartupDeathTest, TheProgramsMenusGetTheLayeredShadowOfItsDisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The start makes the settings folder: in a scratch one, not the
        // home of the user running the tests. _Exit skips its removal.
        const testsupport::TempDir config;
        ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        display::ShutdownDisplay();
        display::UseHeadlessDisplay();
        ViewerUnitsInitialize();
        const int32_t size = TdxBarShadow::GetShadowSize();
        const bool layered = TdxBarShadow::IsTransparent();
        std::fprintf(stderr, "shadow %d layered %d\n", int(size), int(layered));
        std::error_code ignored;
        std::filesystem::remove_all(config.Path(), ignored);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "shadow 4 layered 1");
}

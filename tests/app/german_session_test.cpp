// A German session's boxes and dialogs, each opened as a user opens it: what
// they say is the German text of the translations, names stand in „…“, and
// none of their texts is an English one that has a German translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "i18n/siComp.h"
#include "platform/display/headless.h"
#include "platform/rtl/platformtexts.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/windows/dxBarHintViewInfo.h"
#include "ui/bars/windows/dxBarHints.h"

namespace fs = std::filesystem;

namespace {

struct Box {
  std::string Caption, Text;
};

class GermanSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    file = (tmp.Path() / "paar.mpo").string();
    fs::copy_file(testsupport::DataFile("parallax_pair.mpo"), file);
    ViewerDriverOptions o;
    o.args = {file};
    o.settings = "[Default]\r\nFastMode=0\r\n";
    o.env = {{"LANG", "de_DE.UTF-8"}};
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    ASSERT_NE(form, nullptr);
    win::SetMessageBoxHook([this](win::HWND, const std::string& text, const std::string& caption, win::UINT) {
      boxes.push_back({caption, text});
      return win::IDCANCEL;
    });
    // Every form that becomes active besides the main window: all it shows.
    Screen->OnActiveFormChange = [this](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      if (!f || f == form) return;
      std::vector<std::string> texts;
      TextsOf(f, texts);
      dialogs.push_back(texts);
      if (onDialog) onDialog(f);
    };
  }
  void TearDown() override {
    if (Screen) Screen->OnActiveFormChange = nullptr;
    if (driver) driver->Close();
  }

  // What a control on the screen shows: its caption or text, the items of
  // lists and combo boxes; and the same of every component it owns.
  static void TextsOf(TComponent* c, std::vector<std::string>& out) {
    for (int32_t i = 0; i < c->ComponentCount(); ++i) TextsOf(c->Components(i), out);
    auto* control = dynamic_cast<TControl*>(c);
    if (!control || !control->Showing()) return;
    out.push_back(control->Caption());
    TStrings* items = nullptr;
    if (auto* list = dynamic_cast<TCustomListBox*>(c)) items = list->Items();
    if (auto* combo = dynamic_cast<TCustomComboBox*>(c)) items = combo->Items();
    for (int32_t i = 0; items && i < items->Count(); ++i) out.push_back(items->Strings(i));
  }

  // English texts of the translations and of the platform that read
  // otherwise in German.
  std::map<std::string, std::string> Translated() const {
    std::map<std::string, std::string> map;
    const std::string d(1, '\x01');
    for (TStrings* list : {form->siLang1->Strings(), form->siLang1->Captions(), form->siLang1->Hints()})
      for (int32_t i = 0; i < list->Count(); ++i) {
        const std::string line = list->Strings(i);
        const size_t a = line.find(d), b = line.find(d, a + 1), e = line.find(d, b + 1);
        if (a == std::string::npos || b == std::string::npos || e == std::string::npos) continue;
        const std::string english = line.substr(a + 1, b - a - 1), german = line.substr(b + 1, e - b - 1);
        if (!german.empty() && german != english) map[english] = german;
      }
    namespace pt = platformtext;
    for (const TPlatformText* t : {&pt::SMsgDlgWarning, &pt::SMsgDlgError, &pt::SMsgDlgConfirm, &pt::SMsgDlgYes,
                                   &pt::SMsgDlgNo, &pt::SMsgDlgCancel, &pt::SMsgDlgClose, &pt::SOpenDialogTitle})
      map[t->English] = t->German;
    return map;
  }
  // The texts of a dialog that are English where a German one exists.
  std::vector<std::string> English(const std::vector<std::string>& texts) const {
    const std::map<std::string, std::string> map = Translated();
    std::vector<std::string> left;
    for (const std::string& t : texts)
      if (map.count(t)) left.push_back(t);
    return left;
  }
  bool Shows(const std::vector<std::string>& texts, const std::string& text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  testsupport::TempDir tmp;
  std::string file;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
  std::vector<Box> boxes;
  std::vector<std::vector<std::string>> dialogs;
  std::function<void(TCustomForm*)> onDialog;
};

TEST_F(GermanSessionTest, EveryBoxAndDialogSpeaksGerman) {
  ASSERT_EQ(form->siLangDispatcher1->ActiveLanguage(), 2);
  display::HeadlessBackend* screen = driver->Display();
  const auto quoted = [](const std::string& name) { return "\u201e" + name + "\u201c"; };

  // The files the window cannot show: each message names the file.
  const std::string good = testsupport::ReadFileBytes(testsupport::DataFile("parallax_pair.mpo"));
  const std::string shortFile = (tmp.Path() / "kurz.mpo").string(), gone = (tmp.Path() / "weg.mpo").string(),
                    text = (tmp.Path() / "text.jpg").string();
  testsupport::WriteFileBytes(shortFile, good.substr(0, good.size() - 40));
  testsupport::WriteFileBytes(text, "nur ein paar Worte\n");
  const struct {
    std::string file, said;
  } failures[] = {
      {shortFile, "Das Bild in " + quoted(shortFile) + " konnte nicht gelesen werden: Die Datei endet zu fr\u00fch."},
      {gone, quoted(gone) + " wurde nicht gefunden."},
      {text,
       "Das Bild in " + quoted(text) +
           " konnte nicht gelesen werden: Die Datei ist besch\u00e4digt.\n\nEinzelheiten: JPEG: no start of image "
           "in the data."},
  };
  for (const auto& f : failures) {
    boxes.clear();
    EXPECT_FALSE(driver->LoadImage(f.file));
    ASSERT_EQ(boxes.size(), 1u) << f.file;
    EXPECT_EQ(boxes[0].Text, f.said);
    EXPECT_EQ(boxes[0].Caption, "Tallowmere Duplexion");
  }
  ASSERT_TRUE(driver->LoadImage(file));

  // The go-to box, and its answer to a text that is no number.
  boxes.clear();
  dialogs.clear();
  screen->KeyDown(win::VK_LCONTROL);
  screen->Key('G');
  screen->KeyUp(win::VK_LCONTROL);
  screen->Type("abc");
  screen->Key(win::VK_RETURN);
  driver->Pump();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(Shows(dialogs[0], "Gehe zu Bild"));
  EXPECT_TRUE(Shows(dialogs[0], "Abbrechen"));
  EXPECT_EQ(English(dialogs[0]), std::vector<std::string>{});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, quoted("abc") + " ist keine Bildnummer: Der Ordner enth\u00e4lt nur ein Bild.");

  // The toolbar's reset question, from its mark's drop-down.
  boxes.clear();
  form->dxBarManager1Bar1->AskAndReset();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text,
            "Sollen die \u00c4nderungen an der Symbolleiste " + quoted("Allgemein") + " wirklich zur\u00fcckgesetzt werden?");

  // The Customize dialog, every page of it.
  dialogs.clear();
  form->dxBarManager1->SetCustomizing(true);
  driver->Pump();
  auto* d = dynamic_cast<TdxBarCustomizationForm*>(ActiveCustomizationForm());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Caption(), "Anpassen");
  std::vector<std::string> custom;
  for (int32_t page = 0; page < d->PageControl->PageCount(); ++page) {
    if (!d->PageControl->Pages(page)->TabVisible()) continue;
    d->ActivatePageByIndex(page);
    driver->Pump();
    TextsOf(d, custom);
  }
  EXPECT_TRUE(Shows(custom, "&Nutzungsdaten zur\u00fccksetzen"));
  EXPECT_EQ(English(custom), std::vector<std::string>{});

  // The popup of a toolbar button right-clicked while the dialog is open.
  const TPoint onOpen = BarButtonCentre(form->dxBarManager1Bar1, form->btnOpen);
  screen->MouseMove(onOpen.X, onOpen.Y);
  driver->Pump();
  screen->Click(onOpen.X, onOpen.Y, 1);
  driver->Pump();
  TCustomdxBarControl* popup = form->dxBarManager1->FocusedBarControl();
  ASSERT_NE(popup, nullptr) << "the customizing popup is open";
  std::vector<std::string> entries;
  for (int32_t i = 0; i < popup->ItemLinks()->Count(); ++i)
    entries.push_back(popup->ItemLinks()->GetItem(i)->GetItem()->Caption());
  EXPECT_TRUE(Shows(entries, "&Zur\u00fccksetzen"));
  EXPECT_TRUE(Shows(entries, "&Gruppierung beginnen"));
  EXPECT_EQ(English(entries), std::vector<std::string>{});
  screen->Key(win::VK_ESCAPE);
  driver->Pump();

  // Its name dialog: a name another toolbar has is refused in German, then
  // a new toolbar is made and its deletion asked about.
  dialogs.clear();
  boxes.clear();
  screen->Type("Allgemein");
  screen->Key(win::VK_RETURN);  // refused
  screen->KeyDown(win::VK_LCONTROL);
  screen->Key('A');
  screen->KeyUp(win::VK_LCONTROL);
  screen->Type("Meine");
  screen->Key(win::VK_RETURN);
  d->aNewToolBar->Execute();
  driver->Pump();
  ASSERT_GE(dialogs.size(), 1u);
  EXPECT_TRUE(Shows(dialogs[0], "Symbolleiste hinzuf\u00fcgen"));
  EXPECT_TRUE(Shows(dialogs[0], "&Name der Symbolleiste:"));
  EXPECT_TRUE(Shows(dialogs[0], "Abbrechen"));
  EXPECT_EQ(English(dialogs[0]), std::vector<std::string>{});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Eine Symbolleiste namens " + quoted("Allgemein") +
                               " ist bereits vorhanden. Geben Sie einen anderen Namen ein.");
  TdxBar* mine = form->dxBarManager1->FindBarByCaption("Meine");
  ASSERT_NE(mine, nullptr) << "the new toolbar";
  boxes.clear();
  d->aDeleteToolBar->Execute();
  driver->Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Soll die Symbolleiste " + quoted("Meine") + " wirklich gel\u00f6scht werden?");

  // The Options page's question before the usage data goes.
  boxes.clear();
  d->BResetUsageData->Click();
  driver->Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text.rfind("Hiermit wird die Liste der Befehle gel\u00f6scht", 0), 0u) << boxes[0].Text;
  EXPECT_EQ(English({boxes[0].Text}), std::vector<std::string>{});
  d->Close();
  driver->Pump();

  // The delete question of the file shown.
  boxes.clear();
  dialogs.clear();
  screen->Key(win::VK_DELETE);
  screen->Key(win::VK_ESCAPE);  // Nein
  driver->Pump();
  ASSERT_EQ(dialogs.size(), 1u);
  const std::string asked = "\u201c in den Papierkorb verschieben?";
  EXPECT_TRUE(std::any_of(dialogs[0].begin(), dialogs[0].end(), [&](const std::string& t) {
    return t.starts_with("\u201e") && t.ends_with(asked) && testsupport::ShowsPath(t, file, asked);
  }));
  EXPECT_EQ(English(dialogs[0]), std::vector<std::string>{});

  // The notice that full screen shows once.
  dialogs.clear();
  screen->Key(win::VK_RETURN);
  screen->Key(win::VK_RETURN);  // OK
  driver->Pump();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(Shows(dialogs[0], "Der Vollbildmodus kann mit ESC verlassen werden."));
  EXPECT_TRUE(Shows(dialogs[0], "Diese Info nicht mehr anzeigen"));
  EXPECT_EQ(English(dialogs[0]), std::vector<std::string>{});
  screen->Key(win::VK_ESCAPE);
  driver->Pump();
}

// The toolbar's own words: the interlaced view mode, the Info button's
// tooltip (the Info box's own title) and the one command category, on the
// bar, in the tooltips that resting the mouse on a button shows, and in the
// Customize dialog's commands page.
TEST_F(GermanSessionTest, TheToolbarAndItsCommandsSpeakGerman) {
  display::HeadlessBackend* screen = driver->Display();
  const auto tooltip = [] {
    auto* info = dxBarHintWindow() && dxBarHintWindow()->IsShowing()
                     ? dynamic_cast<TdxBarHintViewInfo*>(dxBarHintWindow()->HintViewInfo())
                     : nullptr;
    return info ? info->Text() : std::string();
  };
  const struct {
    TdxBarButton* button;
    std::string caption, tooltip;
  } buttons[] = {
      {form->btn3DInterlace, "Zeilensprung", "Zeilensprung (Strg+5)"},
      {form->btnAbout, "Info", "Info"},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.caption);
    EXPECT_EQ(b.button->Caption(), b.caption);
    const TPoint centre = BarButtonCentre(form->dxBarManager1Bar1, b.button);
    screen->MouseMove(centre.X, centre.Y);
    const win::DWORD start = win::GetTickCount();
    while (tooltip() != b.tooltip && win::GetTickCount() - start < 10000) {
      driver->Pump();
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 20, win::QS_ALLINPUT);
    }
    EXPECT_EQ(tooltip(), b.tooltip);
  }

  form->dxBarManager1->SetCustomizing(true);
  driver->Pump();
  auto* d = dynamic_cast<TdxBarCustomizationForm*>(ActiveCustomizationForm());
  ASSERT_NE(d, nullptr);
  d->ActivatePageByIndex(1);
  driver->Pump();
  std::vector<std::string> categories, commands;
  for (int32_t i = 0; i < d->lbCategories->Count(); ++i) categories.push_back(d->lbCategories->Items()->Strings(i));
  for (int32_t i = 0; i < d->lbItems->Count(); ++i) commands.push_back(d->lbItems->Items()->Strings(i));
  EXPECT_EQ(categories, std::vector<std::string>{"Standard"});
  EXPECT_TRUE(Shows(commands, "Zeilensprung"));
  EXPECT_TRUE(Shows(commands, "Info"));
  EXPECT_EQ(English(categories), std::vector<std::string>{});
  EXPECT_EQ(English(commands), std::vector<std::string>{});
  d->Close();
  driver->Pump();
}

}  // namespace

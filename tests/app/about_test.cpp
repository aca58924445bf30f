// The about box as the viewer opens it: its form, its texts in both
// languages, its icon, and a link click handed to the desktop's opener.
#include "app/dl_About.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/Main.h"
#include "i18n/siLngLnk.h"
#include "platform/display/headless.h"
#include "platform/gdi/text.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBarButtons.h"

namespace fs = std::filesystem;

namespace {

ViewerDriverOptions InLanguage(const char* lang) {
  ViewerDriverOptions o;
  o.env = {{"LANG", lang}};
  return o;
}

TEST(AboutBox, FormAndTextsInBothLanguages) {
  struct Row {
    const char* lang;
    const char* maker;
    const char* note;
  } rows[] = {
      {"en_US.UTF-8", "https://www.tallowmere.example/en",
       "This program is free of charge. You may pass it on unchanged and without charge."},
      {"de_DE.UTF-8", "https://www.tallowmere.example/de",
       "Dieses Programm ist kostenlos. Es darf unverändert und kostenlos weitergegeben werden."},
  };
  for (const Row& r : rows) {
    ViewerDriver driver(InLanguage(r.lang));
    TViewerMain* main = driver.Main();
    std::unique_ptr<TdlAbout> about(MakeForm<TdlAbout>(main));
    EXPECT_EQ(about->Caption(), "Info") << r.lang;
    EXPECT_EQ(about->BorderStyle(), bsDialog);
    EXPECT_EQ(about->ClientWidth(), 226);
    EXPECT_EQ(about->ClientHeight(), 219);
    EXPECT_EQ(about->Font()->Name(), "Tahoma");
    EXPECT_EQ(about->Position(), poOwnerFormCenter);
    // The stored title gives way to the translation's, in both languages.
    EXPECT_EQ(about->Label1->Caption(), "Duplexion 1.09a") << r.lang;
    EXPECT_EQ(about->Label1->Font()->Size(), 10);
    EXPECT_EQ(about->Label1->Font()->Name(), "Tahoma");
    EXPECT_EQ(about->lblTallowmere->Caption(), r.maker);
    EXPECT_EQ(about->Label3->Caption(), "https://duplexion.example");
    EXPECT_EQ(about->Label2->Caption(), r.note);
    EXPECT_TRUE(about->Label2->WordWrap());
    EXPECT_FALSE(about->lblCopyright->Caption().empty());
    EXPECT_EQ(about->Button1->Caption(), "OK");
    for (TLabel* link : {about->lblTallowmere, about->Label3}) {
      EXPECT_EQ(link->Cursor(), crHandPoint) << link->Name();
      EXPECT_EQ(link->Font()->Color(), clBlue) << link->Name();
      EXPECT_TRUE(link->Font()->Style().Contains(fsUnderline)) << link->Name();
    }
    // Linked to the main window's translation components.
    EXPECT_EQ(about->siLangLinked1->LangDispatcher(), main->siLangDispatcher1);
    EXPECT_EQ(about->siLangLinked1->CommonContainer(), main->siLang1);
    EXPECT_EQ(about->siLangLinked1->ActiveLanguage(), main->siLangDispatcher1->ActiveLanguage());

    // The icon is 32 x 32 and not blank: the red and the cyan picture both show.
    EXPECT_EQ(about->Image1->Width(), 32);
    EXPECT_EQ(about->Image1->Height(), 32);
    TBitmap* icon = about->Image1->Picture()->Bitmap();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(icon->Height(), 32);
    const TColor left = icon->Canvas()->Pixels(6, 16), right = icon->Canvas()->Pixels(26, 16);
    EXPECT_GT(GetRValue(left), 0xA0);
    EXPECT_LT(GetGValue(left), 0x40);
    EXPECT_LT(GetRValue(right), 0x40);
    EXPECT_GT(GetBValue(right), 0xA0);
  }
}

// The notice, measured with its own font, fits the label in both languages, and
// the label fits the box right of the icon without reaching the links below.
TEST(AboutBox, TheNoticeFitsTheBoxInBothLanguages) {
  for (const char* lang : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(lang);
    ViewerDriver driver(InLanguage(lang));
    std::unique_ptr<TdlAbout> about(MakeForm<TdlAbout>(driver.Main()));
    TLabel* notice = about->lblCopyright;
    const TRect bounds = notice->BoundsRect();
    EXPECT_GT(bounds.Left, about->Image1->BoundsRect().Right);
    EXPECT_LE(bounds.Right, about->ClientWidth() - about->Image1->Left());
    EXPECT_LE(bounds.Bottom, about->lblTallowmere->Top());
    // The text as the label lays it out in its own width: no line wider than
    // the label, no line below it.
    TMeasureDC m(notice->Font());
    TRect text{0, 0, notice->ClientWidth(), 0};
    win::UINT flags = win::DT_CALCRECT | win::DT_EXPANDTABS;
    if (notice->WordWrap()) flags |= win::DT_WORDBREAK;
    win::DrawText(m.Handle(), notice->Caption(), -1, &text, flags);
    EXPECT_LE(text.Width(), notice->ClientWidth()) << notice->Caption();
    EXPECT_LE(text.Height(), notice->ClientHeight()) << notice->Caption();
    // Switching the language while the box is open lays the other text out.
    driver.Main()->siLangDispatcher1->SetActiveLanguage(std::string(lang) == "de_DE.UTF-8" ? 1 : 2);
    TRect other{0, 0, notice->ClientWidth(), 0};
    win::DrawText(m.Handle(), notice->Caption(), -1, &other, flags);
    EXPECT_LE(other.Width(), notice->ClientWidth()) << notice->Caption();
    EXPECT_LE(other.Height(), notice->ClientHeight()) << notice->Caption();
    EXPECT_LE(notice->BoundsRect().Right, about->ClientWidth() - about->Image1->Left());
  }
}

TEST(AboutBox, SwitchingTheLanguageWhileOpenRetranslatesIt) {
  ViewerDriver driver;
  TViewerMain* main = driver.Main();
  std::unique_ptr<TdlAbout> about(MakeForm<TdlAbout>(main));
  EXPECT_EQ(about->lblTallowmere->Caption(), "https://www.tallowmere.example/en");
  main->siLangDispatcher1->SetActiveLanguage(2);
  EXPECT_EQ(about->lblTallowmere->Caption(), "https://www.tallowmere.example/de");
  EXPECT_EQ(about->Label1->Caption(), "Duplexion 1.09a");
}

TEST(AboutBox, TheInfoButtonShowsItModallyCentredOnTheWindow) {
  ViewerDriver driver;
  TViewerMain* main = driver.Main();
  std::string caption;
  TRect bounds;
  bool wasModal = false;
  Screen->OnActiveFormChange = [&](TObject*) {
    auto* about = dynamic_cast<TdlAbout*>(Screen->ActiveForm());
    if (!about || !caption.empty()) return;
    caption = about->Caption();
    bounds = about->BoundsRect();
    wasModal = about->FormState().Contains(fsModal);
  };
  // Enter presses the default OK button inside the box's own loop.
  driver.Display()->Key(win::VK_RETURN);
  main->btnAbout->Click();
  Screen->OnActiveFormChange = nullptr;
  driver.Pump();
  EXPECT_EQ(caption, "Info");
  EXPECT_TRUE(wasModal);
  const TRect m = main->BoundsRect();
  EXPECT_NEAR(bounds.Left + bounds.Width() / 2, m.Left + m.Width() / 2, 1);
  EXPECT_NEAR(bounds.Top + bounds.Height() / 2, m.Top + m.Height() / 2, 1);
  // Freed once closed.
  for (int32_t i = 0; i < Screen->FormCount(); ++i) EXPECT_EQ(dynamic_cast<TdlAbout*>(Screen->Forms(i)), nullptr);
}

// Enter and Escape each close the box, as they close any box with a single
// button. A timer ends a box that a key left open, so that the test fails
// rather than waits for ever.
TEST(AboutBox, EnterAndEscapeCloseIt) {
  ViewerDriver driver;
  TViewerMain* main = driver.Main();
  static bool leftOpen = false;
  for (const win::WORD key : {win::VK_RETURN, win::VK_ESCAPE}) {
    SCOPED_TRACE(key == win::VK_RETURN ? "Enter" : "Escape");
    leftOpen = false;
    driver.Display()->Key(key);
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 5000, [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
      if (auto* about = dynamic_cast<TdlAbout*>(Screen->ActiveForm())) {
        leftOpen = true;
        about->SetModalResult(mrCancel);
      }
    });
    main->btnAbout->Click();
    win::KillTimer(nullptr, timer);
    driver.Pump();
    EXPECT_FALSE(leftOpen);
  }
}

// A fake opener records its arguments; the box does not wait for it.
TEST(AboutBox, ALinkClickOpensTheAddressWithTheDesktopOpener) {
  testsupport::TempDir tmp;
  const fs::path opener = tmp / "opener.sh", log = tmp / "opened.txt";
  testsupport::WriteFileBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (tmp / "partial").string() +
                                          "\"\nmv \"" + (tmp / "partial").string() + "\" \"" + log.string() +
                                          "\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  for (const char* lang : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    ViewerDriverOptions o = InLanguage(lang);
    o.env.push_back({"DUPLEXION_OPENER", opener.string()});
    ViewerDriver driver(std::move(o));
    std::unique_ptr<TdlAbout> about(MakeForm<TdlAbout>(driver.Main()));
    about->Show();
    driver.Pump();
    for (TLabel* link : {about->lblTallowmere, about->Label3}) {
      fs::remove(log);
      const TPoint p = about->ClientToScreen(TPoint(link->Left() + 5, link->Top() + link->Height() / 2));
      driver.Display()->Click(p.X, p.Y);
      driver.Pump();
      for (int i = 0; i < 500 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(testsupport::ReadFileBytes(log), link->Caption() + "/?src=Duplexion\n") << lang << " " << link->Name();
    }
    // An opener that cannot be started is not the box's concern.
    const fs::path missing = tmp / "no-such-opener";
    setenv("DUPLEXION_OPENER", missing.c_str(), 1);
    about->lblTallowmereClick(about->Label3);
    driver.Pump();
    EXPECT_TRUE(driver.MessageBoxes().empty());
  }
}

}  // namespace

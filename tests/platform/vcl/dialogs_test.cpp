// Message dialogs, InputQuery, the file dialogs and the font and colour
// dialogs, answered by injected
// input that waits in the queue until the dialog's modal loop reads it.
#include "platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/classes/resstrings.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace dialogstest {
namespace {

using namespace vcltest;
using win::UINT;

// Extends the shared fixture for dialogs that block in their own modal loop. Tests inject the
// answer first, or from a handler that runs inside the loop, and then call the dialog.
class DialogsTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterStdCtrlsClasses();
    RegisterDialogsClasses();
  }
  void TearDown() override {
    // Handlers set by the tests refer to test locals or to the fixture, so they must be gone
    // before the base closes the forms. Doing it here covers a test that stopped at a failed
    // assertion too.
    if (Screen) Screen->OnActiveFormChange = nullptr;
    VclTest::TearDown();
  }
  // Looks through the components the form owns and sorts the buttons by their place, so the tests
  // compare what the user sees and not the order of creation.
  static std::vector<TButton*> ButtonsLeftToRight(TComponent* form) {
    std::vector<TButton*> out;
    for (int32_t i = 0; i < form->ComponentCount(); ++i)
      if (auto* b = dynamic_cast<TButton*>(form->Components(i))) out.push_back(b);
    std::sort(out.begin(), out.end(), [](TButton* a, TButton* b) { return a->Left() < b->Left(); });
    return out;
  }
  // The point is converted to the screen when this is called, so the dialog must already be where
  // it will be shown.
  void ClickCentre(TControl* c) {
    TPoint p = At(c, c->Width() / 2, c->Height() / 2);
    backend_->Click(p.X, p.Y);
  }
};

// Builds each dialog without showing it and checks its title, its named parts and their geometry.
TEST_F(DialogsTest, MessageDialogLaysOutItsButtonsInTheFrameworksOrder) {
  struct Row {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    std::vector<std::string> Names, Captions;
    const char* Default;
    // Empty where no button answers Escape, as with Abort, Retry and Ignore: an empty name matches
    // none of the buttons.
    const char* Cancel;
    const char* Title;
  };
  // The last row names its buttons out of order to show that the layout follows a fixed order.
  // Without a Cancel button, No takes that part, and a lone OK is both default and cancel button.
  const Row rows[] = {
      {mtConfirmation, mbYesNoCancel, {"Yes", "No", "Cancel"}, {"&Yes", "&No", "Cancel"}, "Yes", "Cancel", "Confirm"},
      {mtWarning, {mbOK}, {"OK"}, {"OK"}, "OK", "OK", "Warning"},
      {mtError, mbAbortRetryIgnore, {"Abort", "Retry", "Ignore"}, {"&Abort", "&Retry", "&Ignore"}, "Retry", "", "Error"},
      {mtInformation,
       {mbHelp, mbNoToAll, mbYes, mbYesToAll, mbNo, mbAll},
       {"Yes", "No", "All", "NoToAll", "YesToAll", "Help"},
       {"&Yes", "&No", "&All", "N&o to All", "Yes to &All", "&Help"},
       "Yes",
       "No",
       "Information"},
  };
  for (const Row& row : rows) {
    std::unique_ptr<TCustomForm> dlg(
        CreateMessageDialog("Delete the file?\nIt will go to the trash.", row.Type, row.Buttons));
    EXPECT_EQ(dlg->Caption(), row.Title);
    const std::vector<TButton*> buttons = ButtonsLeftToRight(dlg.get());
    // Stops on a wrong count, since the loop below uses the same index for the buttons and for the
    // expected names.
    ASSERT_EQ(buttons.size(), row.Names.size()) << row.Title;
    auto* message = dynamic_cast<TLabel*>(dlg->FindComponent("Message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Caption(), "Delete the file?\nIt will go to the trash.");
    auto* image = dynamic_cast<TImage*>(dlg->FindComponent("Image"));
    ASSERT_NE(image, nullptr) << row.Title;
    // Icon on the left, text to its right, buttons in one row below both.
    EXPECT_LT(image->BoundsRect().Right, message->Left());
    for (size_t i = 0; i < buttons.size(); ++i) {
      TButton* b = buttons[i];
      EXPECT_EQ(b->Name(), row.Names[i]) << row.Title;
      EXPECT_EQ(b->Caption(), row.Captions[i]) << row.Title;
      EXPECT_EQ(b->Top(), buttons[0]->Top());
      EXPECT_EQ(b->Width(), buttons[0]->Width());
      EXPECT_GE(b->Top(), message->Top() + message->Height());
      EXPECT_GE(b->Top(), image->Top() + image->Height());
      // Compared for each button, so the expected one must have the flag and the others must not.
      EXPECT_EQ(b->Default(), b->Name() == row.Default) << b->Name();
      EXPECT_EQ(b->Cancel(), b->Name() == row.Cancel) << b->Name();
      if (i > 0) {
        EXPECT_GT(b->Left(), buttons[i - 1]->Left() + buttons[i - 1]->Width());
      }
    }
    // The row is centred.
    const int32_t left = buttons.front()->Left();
    const int32_t right = dlg->ClientWidth() - (buttons.back()->Left() + buttons.back()->Width());
    // The two margins may differ by one pixel, because an odd remainder cannot be split evenly.
    EXPECT_NEAR(left, right, 1) << row.Title;
    EXPECT_LE(buttons.back()->Top() + buttons.back()->Height(), dlg->ClientHeight());
  }
  // A custom dialog has no icon and the application's title.
  Application->SetTitle("Duplexion");
  // Created after SetTitle, because a custom dialog takes its caption from the application.
  std::unique_ptr<TCustomForm> custom(CreateMessageDialog("Hello", mtCustom, {mbOK}));
  EXPECT_EQ(custom->Caption(), "Duplexion");
  EXPECT_EQ(custom->FindComponent("Image"), nullptr);
  // The title belongs to the application and TearDown does not reset it, so it is cleared for the
  // tests that follow.
  Application->SetTitle("");
}

// A short message under a long title: the dialog is wide enough for the
// title beside the title bar's icon, minimize, maximize and close buttons,
// and its button row stays centred.
TEST_F(DialogsTest, AShortMessageUnderALongTitleShowsTheWholeTitle) {
  Application->SetTitle("Tallowmere Duplexion Stereo Viewer");
  win::NONCLIENTMETRICS ncm;
  // The title has to be measured in the font of the title bar, which differs from the one the
  // dialog's own text may use.
  win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  win::HFONT font = win::CreateFontIndirect(&ncm.lfCaptionFont);
  win::HDC dc = win::GetDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, font);
  win::SIZE title{0, 0};
  win::GetTextExtentPoint32(dc, Application->Title(), &title);
  // A font must not be deleted while a device context has it selected, so the old one goes back in
  // first.
  win::SelectObject(dc, old);
  win::ReleaseDC(nullptr, dc);
  win::DeleteObject(font);
  // The room beside the title: the small icon and three buttons, each counted as half of
  // SM_CXSIZE.
  const int32_t chrome = win::GetSystemMetrics(win::SM_CXSMICON) + 3 * (win::GetSystemMetrics(win::SM_CXSIZE) / 2);
  std::unique_ptr<TCustomForm> dlg(CreateMessageDialog("Gone.", mtCustom, {mbOK}));
  EXPECT_EQ(dlg->Caption(), Application->Title());
  // Compares the outer width, since the title bar spans the whole window and not only the client
  // area.
  EXPECT_GE(dlg->Width(), title.cx + chrome) << "the title is cut";
  const std::vector<TButton*> buttons = ButtonsLeftToRight(dlg.get());
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_NEAR(buttons[0]->Left(), dlg->ClientWidth() - buttons[0]->Left() - buttons[0]->Width(), 1);
  Application->SetTitle("");
}

// A dialog for a long path, or under a long title, stays within the work
// area: the path loses its middle, its start and end stay, and a copy of the
// dialog (Ctrl+C) still holds it whole. A text that fits is shown as it is.
TEST_F(DialogsTest, AMessageDialogFitsTheWorkArea) {
  const int32_t cx = win::GetSystemMetrics(win::SM_CXSCREEN), cy = win::GetSystemMetrics(win::SM_CYSCREEN);
  // The area starts at 60 and ends at 700 or earlier, so a dialog placed by the full screen would
  // break one of the edges checked below.
  win::RECT work{60, 0, std::min(cx, 700), cy - 30};
  ASSERT_TRUE(win::SystemParametersInfo(win::SPI_SETWORKAREA, 0, &work, 0));
  // Runs on every way out of the test, a failed assertion included. The null rectangle gives up
  // the reduced work area.
  TScopeExit restore([] {
    win::SystemParametersInfo(win::SPI_SETWORKAREA, 0, nullptr, 0);
    Application->SetTitle("");
  });
  // The 240 equal letters offer no place to break the line, so the text cannot be made to fit by
  // wrapping alone.
  const std::string path = "/home/ada/pictures/start-" + std::string(240, 'n') + "-end.mpo";
  struct Row {
    std::string Text, Title;
    TMsgDlgType Type;
    std::string Start, End;  // of the message shown; empty: the text as it is
  } rows[] = {
      {"Do you want to move \"" + path + "\" to the Trash?", "", mtConfirmation,
       "Do you want to move \"/home/ada/pictures/start-n", "n-end.mpo\" to the Trash?"},
      {path, "Duplexion " + std::string(200, 't'), mtCustom, "/home/ada/pictures/start-n", "n-end.mpo"},
      {"Gone.", "Duplexion " + std::string(200, 't'), mtCustom, "", ""},
      {"Delete the file?\nIt will go to the trash.", "", mtWarning, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Text.substr(0, 30));
    Application->SetTitle(r.Title);
    std::string shown;
    TRect bounds;
    // Reads the dialog while its modal loop runs, as it is gone once MessageDlg returns. The test
    // for an empty text keeps the first reading when the active form changes again on closing.
    Screen->OnActiveFormChange = [&](TObject*) {
      if (TCustomForm* f = Screen->ActiveForm(); f && shown.empty()) {
        bounds = f->BoundsRect();
        if (auto* l = dynamic_cast<TLabel*>(f->FindComponent("Message"))) shown = l->Caption();
      }
    };
    // Queued before the call, because MessageDlg does not return until it is answered: Ctrl+C
    // copies the message, then Escape closes the dialog.
    backend_->KeyDown(win::VK_LCONTROL);
    backend_->Key('C');
    backend_->KeyUp(win::VK_LCONTROL);
    backend_->Key(win::VK_ESCAPE);
    MessageDlg(r.Text, r.Type, {mbYes, mbNo}, 0);
    // The handler refers to locals of this pass of the loop, so it is taken off before they end.
    Screen->OnActiveFormChange = nullptr;
    EXPECT_GE(bounds.Left, work.Left);
    EXPECT_LE(bounds.Right, work.Right);
    EXPECT_GT(bounds.Width(), 0);
    if (r.Start.empty()) {
      EXPECT_EQ(shown, r.Text);
    } else {
      // Searching backwards from position 0 can match only there, so this checks that the text
      // starts with r.Start.
      EXPECT_EQ(shown.rfind(r.Start, 0), 0u) << shown;
      // Without this a shorter text would make the unsigned subtraction in the next line wrap
      // round.
      ASSERT_GE(shown.size(), r.End.size());
      EXPECT_EQ(shown.substr(shown.size() - r.End.size()), r.End) << shown;
      // The ellipsis shows where the middle was cut out.
      EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
    }
    std::string copied;
    ASSERT_TRUE(ClipboardGetText(nullptr, copied));
    // The clipboard must hold the text passed in, even where the label shows it shortened.
    EXPECT_NE(copied.find(r.Text), std::string::npos) << "the copy holds the message whole";
  }
}

TEST_F(DialogsTest, MessageDialogReturnsTheClickedButtonsResult) {
  const std::pair<const char*, TModalResult> rows[] = {
      {"Yes", mrYes}, {"No", mrNo}, {"Cancel", mrCancel}, {"YesToAll", mrYesToAll}};
  for (auto [name, result] : rows) {
    std::unique_ptr<TCustomForm> dlg(
        CreateMessageDialog("Replace it?", mtConfirmation, {mbYes, mbNo, mbCancel, mbYesToAll}));
    // Fixes the dialog's place and creates its windows before the click is aimed. ShowModal
    // blocks, so the click must already be waiting at the spot where the button will be.
    dlg->SetBounds(200, 150, dlg->Width(), dlg->Height());
    dlg->HandleNeeded();
    auto* button = dynamic_cast<TButton*>(dlg->FindComponent(name));
    ASSERT_NE(button, nullptr);
    ClickCentre(button);
    EXPECT_EQ(dlg->ShowModal(), result) << name;
  }
}

TEST_F(DialogsTest, MessageDlgAnswersEnterAndEscape) {
  struct Row {
    TMsgDlgButtons Buttons;
    UINT Key;
    int32_t Result;
  };
  // Escape gives Cancel where there is one, otherwise No, otherwise a lone OK. Enter presses the
  // default button, which is Retry in the Abort, Retry and Ignore set.
  const Row rows[] = {{mbYesNoCancel, win::VK_ESCAPE, mrCancel}, {mbYesNoCancel, win::VK_RETURN, mrYes},
                      {{mbYes, mbNo}, win::VK_ESCAPE, mrNo},     {{mbOK}, win::VK_ESCAPE, mrOk},
                      {mbOKCancel, win::VK_RETURN, mrOk},        {mbAbortRetryIgnore, win::VK_RETURN, mrRetry}};
  for (const Row& r : rows) {
    backend_->Key(r.Key);
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, r.Buttons, 0), r.Result) << r.Key;
  }
  // Tab moves to the next button; Enter then presses that one.
  backend_->Key(win::VK_TAB);
  // The focus starts on Yes, so one Tab reaches No, and Enter presses the focused button instead
  // of the default one.
  backend_->Key(win::VK_RETURN);
  EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbYesNoCancel, 0), mrNo);
}

// Each button's underlined letter answers the dialog, alone or with Alt, in
// the language it speaks; a letter no button has leaves it open.
TEST_F(DialogsTest, MessageDlgAnswersTheButtonsUnderlinedLetters) {
  struct Row {
    const char* Lang;
    TMsgDlgButtons Buttons;
    // Pressed in this order, and only the last one answers. In the German row with Y and N no
    // button has the Y, so the dialog stays open for the N.
    std::vector<UINT> Letters;
    bool Alt;
    int32_t Result;
  } rows[] = {
      {"en_US.UTF-8", {mbYes, mbNo}, {'N'}, false, mrNo}, {"en_US.UTF-8", {mbYes, mbNo}, {'N'}, true, mrNo},
      {"en_US.UTF-8", mbYesNoCancel, {'Y'}, true, mrYes}, {"de_DE.UTF-8", {mbYes, mbNo}, {'Y', 'N'}, false, mrNo},
      {"de_DE.UTF-8", {mbYes, mbNo}, {'N'}, true, mrNo},  {"de_DE.UTF-8", {mbYes, mbNo}, {'J'}, true, mrYes},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Lang) + (r.Alt ? " Alt+" : " ") + char(r.Letters.back()));
    ScopedEnv env;
    env.SetGermanLocale();
    // Set after the German locale, so that LANG alone decides the language of the row.
    env.Set("LANG", r.Lang);
    for (UINT letter : r.Letters) {
      if (r.Alt) backend_->KeyDown(win::VK_LMENU);
      backend_->Key(letter);
      if (r.Alt) backend_->KeyUp(win::VK_LMENU);
    }
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, r.Buttons, 0), r.Result);
    // Uses up input left over after the dialog closed, such as the release of Alt, before the next
    // row injects its keys.
    Pump();
  }
}

TEST_F(DialogsTest, ShowMessageIsTitledWithTheApplication) {
  Application->SetTitle("Duplexion");
  std::string caption, text;
  Screen->OnActiveFormChange = [&](TObject*) {
    // Only the first active form is recorded, so the change that comes with closing the dialog
    // does not overwrite it.
    if (TCustomForm* f = Screen->ActiveForm(); f && caption.empty()) {
      caption = f->Caption();
      if (auto* l = dynamic_cast<TLabel*>(f->FindComponent("Message"))) text = l->Caption();
    }
  };
  backend_->Key(win::VK_RETURN);
  ShowMessage("Saved.");
  EXPECT_EQ(caption, "Duplexion");
  EXPECT_EQ(text, "Saved.");
  Application->SetTitle("");
}

// The framework's dialog with one more control below the text, as the viewer's
// "do not show again" box builds it.
TEST_F(DialogsTest, AControlAddedToAMessageDialogTakesPartInIt) {
  std::unique_ptr<TCustomForm> dlg(CreateMessageDialog("Full screen: press F11 to leave.", mtInformation, {mbOK}));
  // Owned by the dialog, so it is freed with it and FindComponent can find it by name.
  auto* check = new TCheckBox(dlg.get());
  check->SetParent(dlg.get());
  TLabel* text = nullptr;
  for (int32_t i = 0; i < dlg->ComponentCount() && !text; ++i) text = dynamic_cast<TLabel*>(dlg->Components(i));
  ASSERT_NE(text, nullptr);
  int32_t buttonTop = -1;
  for (TButton* b : ButtonsLeftToRight(dlg.get())) {
    // Remembers where the button row was before it moves, since the check box takes that place.
    if (buttonTop < 0) buttonTop = b->Top();
    b->SetTop(b->Top() + check->Height() + text->Top());
  }
  check->SetBounds(text->Left(), buttonTop, dlg->ClientWidth() - 32, check->Height());
  check->SetCaption("Do not show again");
  check->SetName("CheckBox");
  // Grows the dialog by the same amount the buttons moved down, so they stay inside it.
  dlg->SetClientHeight(dlg->ClientHeight() + text->Top() + check->Height());
  dlg->SetBounds(200, 150, dlg->Width(), dlg->Height());
  dlg->HandleNeeded();
  // Five pixels from the left edge, vertically centred. This click is queued ahead of the one on
  // OK, which ends the dialog.
  TPoint box = At(check, 5, check->Height() / 2);
  backend_->Click(box.X, box.Y);
  auto* ok = dynamic_cast<TButton*>(dlg->FindComponent("OK"));
  ASSERT_NE(ok, nullptr);
  ClickCentre(ok);
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  // The unique_ptr still owns the dialog after ShowModal returns, so its controls can be read.
  EXPECT_TRUE(dynamic_cast<TCheckBox*>(dlg->FindComponent("CheckBox"))->Checked());
}

TEST_F(DialogsTest, InputQueryEditsTheValue) {
  std::string value = "old";
  // The old value is selected when the dialog opens, so typing replaces it: the result is "new
  // name" and not "oldnew name".
  backend_->Type("new name");
  backend_->Key(win::VK_RETURN);
  EXPECT_TRUE(InputQuery("Rename", "New name:", value));
  EXPECT_EQ(value, "new name");
  backend_->Type("ignored");
  backend_->Key(win::VK_ESCAPE);
  // Escape returns false and leaves the variable as it was, although something had been typed.
  EXPECT_FALSE(InputQuery("Rename", "New name:", value));
  EXPECT_EQ(value, "new name");
  backend_->Key(win::VK_ESCAPE);
  EXPECT_EQ(InputBox("Rename", "New name:", "default"), "default");
  // End drops the selection, so the next character is added to the default text instead of
  // replacing it.
  backend_->Key(win::VK_END);
  backend_->Type("!");
  backend_->Key(win::VK_RETURN);
  EXPECT_EQ(InputBox("Rename", "New name:", "default"), "default!");
}

// ---------------------------------------------------------------- file dialogs
TEST(FileFilterTest, ParsesFiltersAndMatchesMasks) {
  // Descriptions and mask lists alternate between the bars. Only the mask lists are split at
  // semicolons, so the one inside the description stays.
  const std::vector<TFileFilter> f = ParseFileFilter("Images (*.mpo; *.jpg)|*.mpo;*.jpg|All files|*.*");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].Description, "Images (*.mpo; *.jpg)");
  EXPECT_EQ(f[0].Masks, (std::vector<std::string>{"*.mpo", "*.jpg"}));
  EXPECT_EQ(f[1].Masks, (std::vector<std::string>{"*.*"}));
  EXPECT_TRUE(ParseFileFilter("").empty());
  struct Row {
    const char* Name;
    const char* Mask;
    bool Match;
  };
  // A mask must cover the whole name, without regard to case. A question mark stands for exactly
  // one character, a star also for none, and *.* accepts a name without a dot.
  const Row rows[] = {{"a.MPO", "*.mpo", true},      {"a.mpo.txt", "*.mpo", false}, {"noext", "*.*", true},
                      {"img_01.jpg", "img_??.jpg", true}, {"img_1.jpg", "img_??.jpg", false}, {"abc", "a*c", true},
                      {"abcd", "a*c", false},          {"a.b.c", "*.c", true},        {"", "*", true}};
  for (const Row& r : rows) EXPECT_EQ(MatchesFileMask(r.Name, r.Mask), r.Match) << r.Name << " " << r.Mask;
}

// Gives each test a fresh folder with a few files and one subfolder, and a way to answer dialogs
// that open above the file dialog.
class FileDialogTest : public DialogsTest {
protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // D.JPG checks that masks ignore case. The name that starts with a dot appears in none of the
    // expected lists, not even under *.*.
    for (const char* n : {"a.mpo", "b.jpg", "c.txt", "D.JPG", ".hidden.jpg"})
      testsupport::WriteFileBytes(dir_ / n, "x");
    std::filesystem::create_directory(dir_ / "sub");
    testsupport::WriteFileBytes(dir_ / "sub" / "inner.jpg", "x");
  }
  // Keys for the dialogs that open on top of the file dialog: each key goes
  // to the next form that becomes active (typed ahead they would reach the
  // form that has the focus when they are read).
  void AnswerNextForms(std::vector<UINT> keys) {
    answers_ = std::move(keys);
    Screen->OnActiveFormChange = [this](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      // Skips the moment without an active form and a repeated report of the same form, so one
      // form cannot use up two keys.
      if (!f || f == last_ || answers_.empty()) return;
      // Each form is remembered as it is answered. When the warning closes, the file dialog
      // differs from it again and gets the next key.
      last_ = f;
      seen_.push_back(f->Caption());
      backend_->Key(answers_.front());
      answers_.erase(answers_.begin());
    };
  }
  static std::vector<std::string> ListOf(TCustomForm* f, const char* name) {
    std::vector<std::string> out;
    auto* l = dynamic_cast<TListBox*>(f->FindComponent(name));
    // A missing list gives an empty result, so the test fails at its comparison instead of through
    // a null pointer.
    if (!l) return out;
    for (int32_t i = 0; i < l->Count(); ++i) out.push_back(l->Items()->Strings(i));
    return out;
  }
  testsupport::TempDir dir_;
  std::vector<UINT> answers_;
  std::vector<std::string> seen_;  // captions of the forms answered
  // Only compared with the active form and never dereferenced, so it may outlast the form it
  // points to.
  TCustomForm* last_ = nullptr;
};

TEST_F(FileDialogTest, TheFilterDecidesWhichFilesAreListed) {
  struct Row {
    int32_t FilterIndex;
    std::vector<std::string> Files;
  };
  // The index counts from 1. With three filters, 9 is out of range and the first one applies, as
  // the last row expects.
  const Row rows[] = {{1, {"a.mpo", "b.jpg", "D.JPG"}}, {2, {"c.txt"}}, {3, {"a.mpo", "b.jpg", "c.txt", "D.JPG"}},
                      {9, {"a.mpo", "b.jpg", "D.JPG"}}};
  for (const Row& r : rows) {
    TOpenDialog dlg(nullptr);
    dlg.SetFilter("Images (*.mpo; *.jpg)|*.mpo;*.jpg|Text|*.txt|All|*.*");
    dlg.SetFilterIndex(r.FilterIndex);
    dlg.SetInitialDir(dir_.Path().string());
    std::vector<std::string> files, folders;
    // The form exists only while Execute runs, so the lists are copied out here; Form is null
    // again afterwards.
    dlg.OnShow = [&](TObject*) {
      files = ListOf(dlg.Form(), "FileList");
      folders = ListOf(dlg.Form(), "FolderList");
    };
    backend_->Key(win::VK_ESCAPE);
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(files, r.Files) << r.FilterIndex;
    // The filter applies to files only: the parent folder and the subfolder are listed in each
    // row.
    EXPECT_EQ(folders, (std::vector<std::string>{"..", "sub"}));
    EXPECT_EQ(dlg.Form(), nullptr);
  }
}

// The message dialogs and the file dialog speak the language of the locale,
// by the rule the viewer picks its own language with.
TEST_F(FileDialogTest, TheDialogsSpeakTheLocalesLanguage) {
  struct Row {
    const char* lang;
    std::vector<std::string> confirm;  // title, then the buttons left to right
    std::vector<std::string> open;     // title, the three labels, the two buttons
  } rows[] = {
      {"en_US.UTF-8",
       {"Confirm", "&Yes", "&No", "Cancel", "&Close"},
       {"Open", "Look &in:", "File &name:", "Files of &type:", "&Open", "Cancel"}},
      {"de_DE.UTF-8",
       {"Bestätigen", "&Ja", "&Nein", "Abbrechen", "&Schließen"},
       {"Öffnen", "Suchen &in:", "Datei&name:", "Datei&typ:", "Ö&ffnen", "Abbrechen"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lang);
    ScopedEnv env;
    // These variables take precedence over LANG, so any value set on the machine running the test
    // would hide the row's language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.Set(name, std::nullopt);
    env.Set("LANG", r.lang);
    std::unique_ptr<TCustomForm> dlg(CreateMessageDialog("Sure?", mtConfirmation, {mbYes, mbNo, mbCancel, mbClose}));
    std::vector<std::string> confirm{dlg->Caption()};
    for (TButton* b : ButtonsLeftToRight(dlg.get())) confirm.push_back(b->Caption());
    EXPECT_EQ(confirm, r.confirm);

    TOpenDialog open(nullptr);
    open.SetInitialDir(dir_.Path().string());
    std::vector<std::string> seen;
    open.OnShow = [&](TObject*) {
      TCustomForm* f = open.Form();
      seen.push_back(f->Caption());
      // A label that is not found is left out, which makes the list too short and fails the
      // comparison below.
      for (const char* name : {"LookInLabel", "FileNameLabel", "FileTypeLabel"})
        if (auto* l = dynamic_cast<TLabel*>(f->FindComponent(name))) seen.push_back(l->Caption());
      for (const char* name : {"OK", "Cancel"})
        if (auto* b = dynamic_cast<TButton*>(f->FindComponent(name))) seen.push_back(b->Caption());
    };
    backend_->Key(win::VK_ESCAPE);
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(seen, r.open);
  }
}

TEST_F(FileDialogTest, ExecuteReturnsTheChosenPath) {
  TOpenDialog dlg(nullptr);
  dlg.SetFilter("Images|*.mpo;*.jpg");
  dlg.SetInitialDir(dir_.Path().string());
  dlg.SetOptions({ofFileMustExist, ofPathMustExist});
  int shows = 0, closes = 0;
  dlg.OnShow = [&](TObject*) { ++shows; };
  dlg.OnClose = [&](TObject*) { ++closes; };
  // The name edit has the focus when the dialog opens. The typed name is joined to the initial
  // folder, so FileName returns a full path.
  backend_->Type("b.jpg");
  backend_->Key(win::VK_RETURN);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), (dir_ / "b.jpg").string());
  EXPECT_EQ(dlg.Files()->Count(), 1);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(closes, 1);

  // A file that is not there: a warning, and the dialog stays open until cancelled.
  dlg.OnShow = [&](TObject*) {
    // The warning gets Enter (its OK), the dialog back on top Escape (Cancel).
    AnswerNextForms({win::VK_RETURN, win::VK_ESCAPE});
    // Marks the file dialog itself as dealt with. Otherwise it would take the Enter meant for the
    // warning.
    last_ = dlg.Form();
  };
  // Removes any earlier handler; OnShow installs the one for this run once the dialog is up.
  Screen->OnActiveFormChange = nullptr;
  backend_->Type("missing.jpg");
  backend_->Key(win::VK_RETURN);  // the warning appears
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(seen_, (std::vector<std::string>{"Warning", "Open"}));
  EXPECT_EQ(dlg.FileName(), (dir_ / "b.jpg").string()) << "a cancelled dialog keeps the old name";
}

TEST_F(FileDialogTest, TheMouseOpensAFolderAndPicksAFile) {
  TOpenDialog dlg(nullptr);
  dlg.SetFilter("Images|*.jpg");
  dlg.SetInitialDir(dir_.Path().string());
  // Two clicks at the same point make a double click. The list's form must be showing, since the
  // row's position is turned into a screen point here.
  auto doubleClickRow = [&](const char* list, int32_t row) {
    auto* l = dynamic_cast<TListBox*>(dlg.Form()->FindComponent(list));
    const TRect r = l->ItemRect(row);
    TPoint p = At(l, r.Left + 5, (r.Top + r.Bottom) / 2);
    backend_->Click(p.X, p.Y);
    backend_->Click(p.X, p.Y);
  };
  std::vector<std::string> inner;
  bool entered = false, picked = false;
  dlg.OnShow = [&](TObject*) {
    auto* folders = dynamic_cast<TListBox*>(dlg.Form()->FindComponent("FolderList"));
    doubleClickRow("FolderList", folders->Items()->IndexOf("sub"));
  };
  // Only notes the change; the second double click waits for the idle handler, when the first one
  // has been dealt with.
  dlg.OnFolderChange = [&](TObject*) { entered = dlg.Form() != nullptr; };
  // The next double click once the first is done with (as a user's would come).
  Application->OnIdle = [&](TObject*, bool&) {
    // Idle work runs again and again, so the file is picked once, and not before the folder has
    // changed.
    if (!entered || picked) return;
    picked = true;
    inner = ListOf(dlg.Form(), "FileList");
    // Row 0 is inner.jpg, the only file in the subfolder.
    doubleClickRow("FileList", 0);
  };
  const bool ok = dlg.Execute();
  // Taken off before the assertion, which may leave the test while the handler still refers to its
  // locals.
  Application->OnIdle = nullptr;
  ASSERT_TRUE(ok);
  EXPECT_EQ(inner, (std::vector<std::string>{"inner.jpg"}));
  EXPECT_EQ(dlg.FileName(), (dir_ / "sub" / "inner.jpg").string());
}

TEST_F(FileDialogTest, SaveDialogAsksBeforeOverwritingAndAddsTheExtension) {
  struct Row {
    const char* Typed;
    std::vector<UINT> Keys;  // after the name and Enter
    bool Accepted;
    const char* File;
  };
  // An existing name brings up a question, answered with Enter or Escape; the second Escape in the
  // middle row cancels the file dialog. "new" becomes new.jpg, which does not exist, so nothing is
  // asked.
  const Row rows[] = {{"b.jpg", {win::VK_RETURN}, true, "b.jpg"},          // Yes to replacing
                      {"b.jpg", {win::VK_ESCAPE, win::VK_ESCAPE}, false, ""},  // No, then Cancel
                      {"new", {}, true, "new.jpg"}};
  for (const Row& r : rows) {
    TSaveDialog dlg(nullptr);
    dlg.SetInitialDir(dir_.Path().string());
    dlg.SetDefaultExt("jpg");
    dlg.SetOptions({ofOverwritePrompt});
    dlg.OnShow = [&](TObject*) {
      AnswerNextForms(r.Keys);
      // The save dialog must not receive the answer meant for the overwrite question.
      last_ = dlg.Form();
    };
    backend_->Type(r.Typed);
    backend_->Key(win::VK_RETURN);
    EXPECT_EQ(dlg.Execute(), r.Accepted) << r.Typed;
    // FileName is compared only for accepted rows; a cancelled dialog has no chosen file to check.
    if (r.Accepted) {
      EXPECT_EQ(dlg.FileName(), (dir_ / r.File).string());
    }
  }
}

TEST_F(FileDialogTest, SeveralFilesInQuotesMakeTheFilesList) {
  TOpenDialog dlg(nullptr);
  dlg.SetInitialDir(dir_.Path().string());
  dlg.SetOptions({ofAllowMultiSelect, ofFileMustExist});
  // Each quoted name becomes one entry in the order typed, and FileName is the first of them.
  backend_->Type("\"a.mpo\" \"c.txt\"");
  backend_->Key(win::VK_RETURN);
  ASSERT_TRUE(dlg.Execute());
  ASSERT_EQ(dlg.Files()->Count(), 2);
  EXPECT_EQ(dlg.Files()->Strings(0), (dir_ / "a.mpo").string());
  EXPECT_EQ(dlg.Files()->Strings(1), (dir_ / "c.txt").string());
  EXPECT_EQ(dlg.FileName(), dlg.Files()->Strings(0));
}

// ---------------------------------------------------------------- font and colour dialogs
class PickerDialogsTest : public DialogsTest {
protected:
  void ClickAt(TControl* c) { ClickCentre(c); }
};

TEST_F(PickerDialogsTest, TheColourDialogTakesTypedValuesOnOkOnly) {
  struct Row {
    const char* name;
    std::function<void(display::HeadlessBackend*)> keys;
    bool accepted;
    TColor color;
  };
  // A TColor keeps red in its lowest byte, then green, then blue. Typing 255, 128 and 7 therefore
  // gives 0x0780FF.
  const Row rows[] = {
      {"typed", [](display::HeadlessBackend* b) {
         b->Type("255");
         b->Key(win::VK_TAB);
         b->Type("128");
         b->Key(win::VK_TAB);
         b->Type("7");
         b->Key(win::VK_RETURN);
       }, true, TColor(0x0780FF)},
      {"cancelled", [](display::HeadlessBackend* b) {
         b->Type("255");
         b->Key(win::VK_ESCAPE);
       }, false, TColor(0x123456)},
      {"out of range and not a number", [](display::HeadlessBackend* b) {
         // 999 is limited to 255, while a text that is no number leaves its part alone: green
         // stays 0x34 and the untouched blue 0x12, which gives 0x1234FF.
         b->Type("999");
         b->Key(win::VK_TAB);
         b->Type("x");
         b->Key(win::VK_RETURN);
       }, true, TColor(0x1234FF)},
      {"untouched", [](display::HeadlessBackend* b) { b->Key(win::VK_RETURN); }, true, TColor(0x123456)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TColorDialog dlg(nullptr);
    dlg.SetColor(TColor(0x123456));
    // The keys wait in the queue until Execute starts its modal loop and reads them.
    r.keys(backend_);
    EXPECT_EQ(dlg.Execute(), r.accepted);
    EXPECT_EQ(dlg.Color(), r.color);
  }
}

TEST_F(PickerDialogsTest, ABasicColourClickedFillsTheEditsAndASystemColourShowsResolved) {
  TColorDialog dlg(nullptr);
  dlg.SetColor(clBtnFace);
  std::vector<std::string> shown;
  dlg.OnShow = [&](TObject*) {
    // A system colour is an index and has no red, green or blue of its own, so the edits must show
    // what it resolves to.
    for (const char* n : {"Red", "Green", "Blue"})
      shown.push_back(dynamic_cast<TEdit*>(dlg.Form()->FindComponent(n))->Text());
    auto* cell = dynamic_cast<TControl*>(dlg.Form()->FindComponent("Basic9"));  // red
    // Clicked from OnShow, when the cell has its place on the screen. The Enter queued after it
    // accepts the new colour.
    ClickAt(cell);
    backend_->Key(win::VK_RETURN);
  };
  ASSERT_TRUE(dlg.Execute());
  const uint32_t face = uint32_t(ColorToRGB(clBtnFace));
  // The shift binds tighter than the mask, so each term picks out one byte: red, then green, then
  // blue.
  EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(face & 0xFF), std::to_string(face >> 8 & 0xFF),
                                             std::to_string(face >> 16 & 0xFF)}));
  EXPECT_EQ(dlg.Color(), clRed);
}

TEST_F(PickerDialogsTest, TheFontDialogListsTheInstalledFacesAndReturnsTheChoice) {
  TFontDialog dlg(nullptr);
  dlg.Font()->SetName("DejaVu Sans");
  dlg.Font()->SetHeight(-17);  // 13 points: no whole point size gives this height back
  dlg.Font()->SetColor(clNavy);
  std::vector<std::string> faces;
  dlg.OnShow = [&](TObject*) {
    auto* list = dynamic_cast<TListBox*>(dlg.Form()->FindComponent("FontList"));
    for (int32_t i = 0; i < list->Count(); ++i) faces.push_back(list->Items()->Strings(i));
  };
  // Cancel leaves the font alone.
  backend_->Type("dejavu serif");
  backend_->Key(win::VK_ESCAPE);
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.Font()->Name(), "DejaVu Sans");
  // Two faces the machine running the test must have installed; the rest of the list is not
  // checked.
  EXPECT_NE(std::find(faces.begin(), faces.end(), "DejaVu Sans Mono"), faces.end());
  EXPECT_NE(std::find(faces.begin(), faces.end(), "Liberation Serif"), faces.end());
  // OK without a change keeps the height exactly.
  backend_->Key(win::VK_RETURN);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.Font()->Height(), -17);
  EXPECT_EQ(dlg.Font()->Color(), clNavy);
  // A face typed in another case takes the installed spelling; size, two styles and a colour.
  backend_->Type("dejavu serif");
  backend_->Key(win::VK_TAB);  // face list
  backend_->Key(win::VK_TAB);  // size
  backend_->Type("24");
  backend_->Key(win::VK_TAB);  // bold
  backend_->Key(win::VK_TAB);  // italic
  // Space switches the check box that has the focus. Bold and underline are only passed over, so
  // the style ends as italic with strike-out.
  backend_->Key(win::VK_SPACE);
  backend_->Key(win::VK_TAB);  // underline
  backend_->Key(win::VK_TAB);  // strike-out
  backend_->Key(win::VK_SPACE);
  backend_->Key(win::VK_TAB);  // colour button: the colour dialog reads the next keys
  backend_->Key(win::VK_SPACE);
  // Red 0, green 255 and blue 0 give 0x00FF00. The Enter after them closes the colour dialog only.
  backend_->Type("0");
  backend_->Key(win::VK_TAB);
  backend_->Type("255");
  backend_->Key(win::VK_TAB);
  backend_->Type("0");
  backend_->Key(win::VK_RETURN);
  backend_->Key(win::VK_TAB);  // Enter on the colour button would open it again
  backend_->Key(win::VK_RETURN);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.Font()->Name(), "DejaVu Serif");
  // 24 points are 24 x 96 / 72 = 32 pixels. The minus sign says that the height is that of the
  // characters and not of the whole line.
  EXPECT_EQ(dlg.Font()->Height(), -32);  // 24 points at 96 dots per inch
  EXPECT_EQ(dlg.Font()->Style(), (TFontStyles{fsItalic, fsStrikeOut}));
  EXPECT_EQ(dlg.Font()->Color(), TColor(0x00FF00));
}

// Both dialogs speak the locale's language, by the rule the viewer picks its own with.
TEST_F(PickerDialogsTest, TheDialogsSpeakTheLocalesLanguage) {
  struct Row {
    const char* lang;
    std::vector<std::string> font, color;
  } rows[] = {
      {"en_US.UTF-8",
       {"Font", "&Font:", "&Size:", "Style", "&Bold", "&Italic", "&Underline", "Stri&keout", "&Colour:", "C&hoose...",
        "Sample", "OK", "Cancel"},
       {"Colour", "Basic colours:", "&Red:", "&Green:", "&Blue:", "OK", "Cancel"}},
      {"de_DE.UTF-8",
       {"Schriftart", "&Schriftart:", "&Größe:", "Schriftschnitt", "&Fett", "&Kursiv", "&Unterstrichen",
        "&Durchgestrichen", "F&arbe:", "Aus&wählen...", "Beispiel", "OK", "Abbrechen"},
       {"Farbe", "Grundfarben:", "&Rot:", "&Grün:", "B&lau:", "OK", "Abbrechen"}},
  };
  // Puts the form's caption first and then the named parts in order. A missing part leaves a
  // marker in its place, so a failure shows which one it was.
  auto captions = [](TCustomForm* f, std::initializer_list<const char*> names) {
    std::vector<std::string> out{f->Caption()};
    for (const char* n : names) {
      TComponent* c = f->FindComponent(n);
      if (auto* l = dynamic_cast<TLabel*>(c)) out.push_back(l->Caption());
      else if (auto* b = dynamic_cast<TButtonControl*>(c)) out.push_back(b->Caption());
      else out.push_back(std::string("<no ") + n + ">");
    }
    return out;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lang);
    ScopedEnv env;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.Set(name, std::nullopt);
    env.Set("LANG", r.lang);
    TFontDialog font(nullptr);
    std::vector<std::string> seen;
    // Assigns the whole list, so the colour dialog below can reuse the same variable without
    // clearing it.
    font.OnShow = [&](TObject*) {
      seen = captions(font.Form(), {"FontNameLabel", "FontSizeLabel", "StyleLabel", "Bold", "Italic", "Underline",
                                    "StrikeOut", "ColorLabel", "ColorButton", "SampleLabel", "OK", "Cancel"});
    };
    backend_->Key(win::VK_ESCAPE);
    EXPECT_FALSE(font.Execute());
    EXPECT_EQ(seen, r.font);
    TColorDialog color(nullptr);
    color.OnShow = [&](TObject*) {
      seen = captions(color.Form(), {"BasicLabel", "RedLabel", "GreenLabel", "BlueLabel", "OK", "Cancel"});
    };
    // Each dialog uses up one Escape, so the second one needs its own.
    backend_->Key(win::VK_ESCAPE);
    EXPECT_FALSE(color.Execute());
    EXPECT_EQ(seen, r.color);
  }
}

}  // namespace
}  // namespace dialogstest

// The viewer's main window on the headless display: its description, the
// start-up steps, the view modes over a view given two layers, the interlace
// parity as the window moves, the display toggles and the languages.
#include "app/Main.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/uConfig.h"
#include "i18n/siComp.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/ieinputparams.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/streams.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace {

// Each test starts the viewer the program's way through the driver.
class ViewerMainTest : public ::testing::Test {
protected:
  // Start forces this size on every run, so the centring check can work out the expected place
  // from these numbers alone.
  static constexpr int32_t kScreenWidth = 1280, kScreenHeight = 1024;

  // Runs after a failed ASSERT too, so a viewer left open by an early return is still closed.
  void TearDown() override { Stop(); }

  // Stops any earlier viewer first, so a test may call this in a loop and get a fresh program for
  // each row. A screen size given in the options is overwritten. The returned form belongs to the
  // driver's program and must not be used after the next Start or Stop.
  TViewerMain* Start(ViewerDriverOptions options = {}) {
    Stop();
    options.screen = {kScreenWidth, kScreenHeight};
    driver = std::make_unique<ViewerDriver>(std::move(options));
    form = driver->Main();
    return form;
  }
  // The body lands under the [Default] header, so it has to be key=value lines, each ended by CR
  // LF.
  TViewerMain* StartWithSettings(const std::string& body) {
    ViewerDriverOptions o;
    o.settings = "[Default]\r\n" + body;
    return Start(std::move(o));
  }
  // Does nothing without a driver, so it can be called twice. A test may already have closed the
  // driver to read the settings file; Close is then called a second time on it here.
  void Stop() {
    if (!driver) return;
    driver->Close();
    driver.reset();
    form = nullptr;
  }
  void Pump() { driver->Pump(); }

  // The view holds the left and the right picture.
  void GiveTwoLayers(TViewerMain* f = nullptr) {
    // Without an argument this works on the program's own window; a test that makes a second
    // window passes that one. Layers already present are kept and only the missing ones added.
    TVovidErView* v = (f ? f : form)->VovidErView1;
    while (v->GetLayerCount() < 2) v->AddLayer();
    // Starting from layer 0 means that a current layer of 1, seen after the first mode click, is
    // the work of the mode and not left over from adding layers.
    v->SetCurrentLayer(0);
  }
  // One character per mode button, in the order 2D, Gray, Color, Dubois, Interlace, Left,
  // Red/Green, 1 for a pressed one: "0001000" is Dubois alone. Comparing the whole string also
  // proves that the other six are up.
  std::string DownModes(TViewerMain* f = nullptr) {
    if (!f) f = form;
    std::string s;
    for (TdxBarButton* b : {f->btn2D, f->btn3DGray, f->btn3DColor, f->btn3DDubois, f->btn3DInterlace, f->btnLeftImage,
                            f->btn3DRedGreen})
      s += b->Down() ? '1' : '0';
    return s;
  }
  // 41 or 42 from the view window's client origin as the window system places it.
  static int32_t InterlacedModeOnScreen(TViewerMain* f) {
    // Asks the window system rather than the form, so the expected value does not depend on the
    // code under test. An origin at row 131 gives 42, one at row 130 gives 41. Testing for != 0
    // also handles rows above the screen, where the remainder is -1.
    win::POINT p{0, 0};
    win::ClientToScreen(f->VovidErView1->Handle(), &p);
    return p.Y % 2 != 0 ? 42 : 41;
  }
  int32_t InterlacedModeOnScreen() { return InterlacedModeOnScreen(form); }
  // A negative dy moves the window up. The pump lets the move be handled before the caller looks
  // at the layer.
  void MoveDown(int32_t dy) {
    form->SetTop(form->Top() + dy);
    Pump();
  }
  // The ViewMode line of the settings file.
  std::string StoredViewMode() {
    // Reads the file as it is on disk, so callers close the driver first and keep it alive,
    // because it supplies the path.
    const std::string text = testsupport::ReadFileBytes(driver->SettingsFile());
    const size_t at = text.find("ViewMode=");
    if (at == std::string::npos) return "";
    // The 9 is the length of "ViewMode=". With the key at 11 and the line end at 22, the value
    // starts at 20 and is 22 - 11 - 9 = 2 characters long. On a last line without a line end the
    // count becomes huge and substr cuts it at the end of the text.
    return text.substr(at + 9, text.find_first_of("\r\n", at) - at - 9);
  }

  std::unique_ptr<ViewerDriver> driver;
  // Borrowed from the driver; null whenever no viewer is running.
  TViewerMain* form = nullptr;
};

// ---------------------------------------------------------------- the window

TEST_F(ViewerMainTest, WindowGeometryAndComponentsFromTheDescription) {
  Start();
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_EQ(form->ClientWidth(), 954);
  EXPECT_EQ(form->ClientHeight(), 646);
  EXPECT_EQ(form->Color(), clBlack);
  EXPECT_EQ(form->Font()->Name(), "MS Shell Dlg 2");
  EXPECT_EQ(form->Font()->Size(), 8);
  // Centred on the screen when it first shows, and again each time it appears.
  for (int showing = 0; showing < 2; ++showing) {
    // The second round first pushes the window into the corner; otherwise it would still be
    // centred from the first showing and the check would prove nothing.
    if (showing) {
      form->SetBounds(0, 0, form->Width(), form->Height());
      form->Hide();
      form->Show();
      Pump();
    }
    // The outer rectangle with its frame is what gets centred, not the 954 x 646 client area. Half
    // the free space is rounded down, as in the integer division below.
    win::RECT wr;
    win::GetWindowRect(form->Handle(), &wr);
    EXPECT_EQ(wr.Left, (kScreenWidth - wr.Width()) / 2) << "showing " << showing;
    EXPECT_EQ(wr.Top, (kScreenHeight - wr.Height()) / 2) << "showing " << showing;
  }

  TdxStatusBar* status = form->dxStatusBar1;
  EXPECT_EQ(status->PaintStyle(), stpsOffice11);
  ASSERT_EQ(status->Panels()->Count(), 2);
  EXPECT_EQ(status->Panels()->GetItem(0)->Width(), 130);
  EXPECT_FALSE(status->Panels()->GetItem(1)->Fixed()) << "the second panel takes the rest";
  EXPECT_EQ(status->Align(), alBottom);

  EXPECT_FALSE(form->pnInfo->Visible());
  EXPECT_EQ(form->pnInfo->Align(), alRight);
  EXPECT_EQ(form->pnInfo->Width(), 202);
  EXPECT_EQ(form->pnInfo->Color(), clBlack);
  EXPECT_EQ(form->pnInfo->BevelOuter(), bvNone);
  EXPECT_EQ(form->pbInfo->Parent(), form->pnInfo);
  EXPECT_EQ(form->Memo1->Parent(), form->pnInfo);
  EXPECT_TRUE(form->Memo1->ReadOnly());
  EXPECT_EQ(form->Memo1->Align(), alClient);

  TVovidErView* v = form->VovidErView1;
  EXPECT_EQ(v->Align(), alClient);
  EXPECT_EQ(v->Background(), clBlack);
  EXPECT_EQ(v->BorderStyle(), bsNone);
  EXPECT_EQ(v->ScrollBars(), ssNone);
  EXPECT_EQ(v->MouseInteract(), IEMI(miZoom) | IEMI(miScroll));
  EXPECT_TRUE(v->EnableInteractionHints());
  EXPECT_TRUE(v->OnZoomIn);
  EXPECT_TRUE(v->OnZoomOut);
  EXPECT_TRUE(v->MouseWheelParams().WheelInvertDirection());
  // The view fills what the top dock and the status bar leave, the hidden
  // info panel taking nothing.
  TdxDockControl* top = form->dxBarManager1->Bars()->EdgeDock(dsTop);
  // Fatal, because the dock's height is used in the lines that follow.
  ASSERT_NE(top, nullptr);
  EXPECT_GT(top->Height(), 0);
  EXPECT_EQ(v->BoundsRect(), TRect(0, top->Height(), 954, 646 - status->Height()));

  EXPECT_EQ(form->ImageList1->Count(), 16);
  EXPECT_EQ(form->ImageList1->Width(), 16);
  EXPECT_EQ(form->ImageList1->Height(), 16);
  EXPECT_EQ(form->OpenDialog1->Filter(), "Images (*.mpo; *.jpg)|*.mpo;*.jpg");
  EXPECT_EQ(form->OpenDialog1->Options(),
            (TOpenOptions{ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing}));
  // Language 1 is English and 2 is German, the numbering that TheLocaleChoosesTheLanguage relies
  // on as well.
  EXPECT_EQ(form->siLangDispatcher1->ActiveLanguage(), 1);
  EXPECT_EQ(form->siLang1->NumOfLanguages(), 2);
  EXPECT_TRUE(form->Shown());
  EXPECT_NE(form->FolderList(), nullptr);
}

TEST_F(ViewerMainTest, TheEmptyClientAreaIsBlack) {
  Start();
  TVovidErView* v = form->VovidErView1;
  const TRect r = v->ClientRect();
  // Keeps the sample columns below apart and inside the view; a collapsed view would make them
  // coincide or go negative.
  ASSERT_GT(r.Width(), 100);
  // The view's client origin within the window's surface.
  win::RECT wr;
  // The surface covers the whole window including its frame, while the samples are in view
  // coordinates. The difference between the view's origin and the window's corner converts them:
  // with the window at 160 and the view at 163, view column 0 is surface column 3.
  win::GetWindowRect(form->Handle(), &wr);
  win::POINT origin{0, 0};
  win::ClientToScreen(v->Handle(), &origin);
  const win::SurfacePixels px = driver->WindowPixels();
  ASSERT_EQ(px.Width, wr.Width());
  // The first and last columns and rows are included, since a border or a gap in the layout would
  // show there first.
  for (int32_t x : {0, r.Width() / 3, r.Width() / 2, r.Width() - 1})
    for (int32_t y : {0, r.Height() / 2, r.Height() - 1})
      EXPECT_EQ(px.At(origin.X - wr.Left + x, origin.Y - wr.Top + y), 0x000000u) << x << "," << y;
  // Shown, the info panel is black as well.
  form->pnInfo->Show();
  // The right-aligned panel takes its 202 pixels from the view only once the layout has run,
  // leaving it 752 wide.
  Pump();
  EXPECT_EQ(form->pnInfo->Left(), 954 - 202);
  EXPECT_EQ(v->Width(), 954 - 202);
}

// The glyphs are our own drawing: every one differs from every other and none is empty.
TEST_F(ViewerMainTest, SixteenDistinctGlyphs) {
  Start();
  std::vector<std::string> seen;
  for (int32_t i = 0; i < 16; ++i) {
    TBitmap b;
    ASSERT_TRUE(form->ImageList1->GetBitmap(i, &b));
    // The picture becomes a string of its 256 colour values. The comma keeps neighbours apart, so
    // that 1 then 23 does not read like 12 then 3.
    std::string px;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) px += std::to_string(uint32_t(b.Canvas()->Pixels(x, y))) + ",";
    // Each glyph is compared with all earlier ones, which covers every pair once; a match is
    // reported under the later index.
    for (const std::string& s : seen) EXPECT_NE(s, px) << "glyph " << i;
    seen.push_back(px);
  }
}

// ---------------------------------------------------------------- view modes

TEST_F(ViewerMainTest, ApplyViewModeOverTwoLayers) {
  Start();
  GiveTwoLayers();
  struct Row {
    // A pointer to member, so that the table names a button without needing the form; it is
    // resolved per row with form->*.
    TdxBarButton* TViewerMain::*Button;
    int32_t Mode;  // -1: the interlaced mode of the window's place
    // Only Left Image hides the right layer, and it also makes layer 0 the current one.
    bool RightVisible;
    int32_t CurrentLayer;
  } rows[] = {
      {&TViewerMain::btn2D, 0, true, 1},          {&TViewerMain::btn3DGray, 38, true, 1},
      {&TViewerMain::btn3DColor, 39, true, 1},    {&TViewerMain::btn3DDubois, 40, true, 1},
      {&TViewerMain::btn3DInterlace, -1, true, 1}, {&TViewerMain::btnLeftImage, 2, false, 0},
      {&TViewerMain::btn3DRedGreen, 43, true, 1}, {&TViewerMain::btn3DColor, 39, true, 1},
  };
  // The rows run over the same window, so their order matters: Red/Green after Left Image proves
  // that a 3D mode shows the right layer again and makes it current.
  for (const Row& r : rows) {
    TdxBarButton* b = form->*r.Button;
    b->PerformClick();
    // Worked out after the click from where the view is now, since the interlaced mode is 41 or 42
    // depending on its screen row.
    const int32_t mode = r.Mode < 0 ? InterlacedModeOnScreen() : r.Mode;
    TIELayer* right = form->VovidErView1->GetLayer(1);
    EXPECT_TRUE(b->Down()) << b->Name();
    EXPECT_EQ(right->Visible, r.RightVisible) << b->Name();
    EXPECT_EQ(right->Operation, mode) << b->Name();
    EXPECT_EQ(form->VovidErView1->CurrentLayerIndex(), r.CurrentLayer) << b->Name();
    EXPECT_EQ(GetConfig()->ViewMode(), mode) << b->Name();
    EXPECT_EQ(form->GetViewMode(), mode) << b->Name();
    EXPECT_EQ(form->VovidErView1->GetLayer(0)->Operation, ieloCopy) << "the left picture keeps its operation";
  }
}

TEST_F(ViewerMainTest, WithOneLayerTheModeIsOnlyStored) {
  Start();
  TVovidErView* v = form->VovidErView1;
  ASSERT_EQ(v->GetLayerCount(), 1);
  // Kept for comparison, since the only layer must come through both clicks with the operation it
  // had.
  const uint8_t before = v->GetLayer(0)->Operation;
  // With two layers Left Image would change visibility and current layer, and Dubois the
  // operation, so the pair covers each thing a mode touches.
  for (TdxBarButton* b : {form->btnLeftImage, form->btn3DDubois}) {
    b->PerformClick();
    EXPECT_EQ(v->GetLayerCount(), 1);
    EXPECT_TRUE(v->GetLayer(0)->Visible);
    EXPECT_EQ(v->GetLayer(0)->Operation, before);
    EXPECT_EQ(v->CurrentLayerIndex(), 0);
  }
  // The value of Dubois, the button pressed last.
  EXPECT_EQ(GetConfig()->ViewMode(), 40);
}

TEST_F(ViewerMainTest, SetViewModePressesTheButtonOfAValue) {
  Start();
  GiveTwoLayers();
  struct Row {
    int32_t Value;
    const char* Down;  // 2D, Gray, Color, Dubois, Interlace, Left, Red/Green
    // Both 41 and 42 press Interlaced, but what is stored follows the window: asking for 41 with
    // the view on an odd row stores 42.
    int32_t Stored;    // -1: the interlaced mode of the window's place
  } rows[] = {
      {0, "1000000", 0},     {2, "0000010", 2},  {38, "0100000", 38}, {39, "0010000", 39},
      {40, "0001000", 40},   {41, "0000100", -1}, {42, "0000100", -1}, {43, "0000001", 43},
      // Unknown values press nothing: the button that is down stays down.
      {7, "0000001", 43},    {-1, "0000001", 43}, {1, "0000001", 43},  {44, "0000001", 43},
      {255, "0000001", 43},  {37, "0000001", 43},
  };
  // The rows build on each other. The unknown values come after 43, so its button, its stored
  // value and its layer operation are what they must leave alone.
  for (const Row& r : rows) {
    form->SetViewMode(r.Value);
    const int32_t stored = r.Stored < 0 ? InterlacedModeOnScreen() : r.Stored;
    EXPECT_EQ(DownModes(), r.Down) << r.Value;
    EXPECT_EQ(GetConfig()->ViewMode(), stored) << r.Value;
    EXPECT_EQ(form->VovidErView1->GetLayer(1)->Operation, stored) << r.Value;
  }
}

TEST_F(ViewerMainTest, TheKeysPressTheModeButtons) {
  // The full-screen notice ticked away: full screen opens no box.
  StartWithSettings("FullScreenInfo=1\r\n");
  GiveTwoLayers();
  struct Row {
    // The digit is the button's place in the DownModes string, counted from 1: 3 gives "0010000"
    // and the 4 of the number pad "0001000".
    win::UINT Key;
    bool Ctrl;
    const char* Down;
    bool Shift = false;
    bool FullScreen = false;
  } rows[] = {
      {'1', false, "1000000"},
      {'7', false, "0000001"},
      {'3', true, "0010000"},
      {'6', true, "0000010"},
      {win::VK_NUMPAD4, false, "0001000"},
      // Ctrl+7 is the button's own shortcut while the toolbars show...
      {'7', true, "0000001"},
      // Shift+Ctrl+2 is nobody's.
      {'2', true, "0000001", true},
      // ...and the window's in full screen, which hides them.
      {'1', true, "1000000", false, true},
      {'7', true, "0000001", false, true},
  };
  // The state carries over from row to row. Shift+Ctrl+2 follows a row that pressed Red/Green, so
  // an unchanged "0000001" means the key did nothing. In full screen, 1 is pressed before 7 so
  // that both rows have to change the button.
  for (const Row& r : rows) {
    form->SetFullScreen(r.FullScreen);
    TShiftState shift;
    if (r.Shift) shift.Include(ssShift);
    if (r.Ctrl) shift.Include(ssCtrl);
    driver->Key(r.Key, shift);
    EXPECT_EQ(DownModes(), r.Down) << r.Key << " ctrl " << r.Ctrl << " full screen " << r.FullScreen;
  }
  // Leaving full screen must not disturb the mode; the value checked next is the one the last key
  // set.
  form->SetFullScreen(false);
  EXPECT_EQ(GetConfig()->ViewMode(), 43);
}

// ---------------------------------------------------------------- interlace parity

TEST_F(ViewerMainTest, MovingTheWindowKeepsTheInterlaceOnTheSameScreenRows) {
  Start();
  GiveTwoLayers();
  form->btn3DInterlace->PerformClick();
  TIELayer* right = form->VovidErView1->GetLayer(1);
  // The starting parity depends on where the window was centred, so the expectations are written
  // relative to it.
  const int32_t first = right->Operation;
  ASSERT_EQ(first, InterlacedModeOnScreen());
  // The three moves put the window 1, 3 and 2 rows below its start. From an origin at row 130 that
  // is 131, 133 and 132, hence 42, 42 and 41 after an initial 41.
  MoveDown(1);
  EXPECT_EQ(right->Operation, first == 41 ? 42 : 41) << "one row down flips the parity";
  EXPECT_EQ(GetConfig()->ViewMode(), right->Operation);
  MoveDown(2);
  EXPECT_EQ(right->Operation, first == 41 ? 42 : 41) << "two rows keep it";
  MoveDown(-1);
  EXPECT_EQ(right->Operation, first);
  EXPECT_EQ(right->Operation, InterlacedModeOnScreen());
}

TEST_F(ViewerMainTest, OtherModesIgnoreWindowMoves) {
  Start();
  GiveTwoLayers();
  form->btn3DDubois->PerformClick();
  // One row is the move that would flip an interlaced mode, so it is the one that would expose a
  // mode changed by mistake.
  MoveDown(1);
  EXPECT_EQ(form->VovidErView1->GetLayer(1)->Operation, 40);
}

// A second window, made but not shown, beside the program's.
TEST_F(ViewerMainTest, MovesBeforeTheWindowIsShownDoNothing) {
  Start();
  std::unique_ptr<TViewerMain> hidden(::MakeForm<TViewerMain>(nullptr));
  // Creates the window handle without showing the form; the view's screen position can only be
  // asked of a real window.
  hidden->HandleNeeded();
  GiveTwoLayers(hidden.get());
  hidden->btn3DInterlace->PerformClick();
  TIELayer* right = hidden->VovidErView1->GetLayer(1);
  const int32_t first = right->Operation;
  ASSERT_FALSE(hidden->Shown());
  hidden->SetTop(hidden->Top() + 1);
  Pump();
  EXPECT_NE(InterlacedModeOnScreen(hidden.get()), first) << "the window did move by a row";
  // The layer now holds the wrong parity for its place, which shows that the move was ignored and
  // not merely without effect.
  EXPECT_EQ(right->Operation, first);
  // Once shown, the next move sets it right.
  hidden->Show();
  Pump();
  // Two rows leave the parity as it is, so a handler that only flipped the mode on each move would
  // not pass; it has to be worked out from the position.
  hidden->SetTop(hidden->Top() + 2);
  Pump();
  EXPECT_EQ(right->Operation, InterlacedModeOnScreen(hidden.get()));
  // This form is deleted directly through its pointer, so the step that comes before destruction
  // is called by hand while the object is still whole.
  hidden->BeforeDestruction();
  hidden.reset();
  Pump();
}

// ---------------------------------------------------------------- toggles

TEST_F(ViewerMainTest, AntialiasAndFastModeToggles) {
  Start();
  TVovidErView* v = form->VovidErView1;
  ASSERT_TRUE(form->btnAntialias->Down()) << "default setting";
  EXPECT_EQ(v->ZoomFilter(), rfFastLinear);
  // Two clicks make a round trip, and the button, the setting and the view's filter have to follow
  // together.
  form->btnAntialias->PerformClick();
  EXPECT_FALSE(form->btnAntialias->Down());
  EXPECT_FALSE(GetConfig()->AntiAlias());
  EXPECT_EQ(v->ZoomFilter(), rfNone);
  form->btnAntialias->PerformClick();
  EXPECT_TRUE(GetConfig()->AntiAlias());
  EXPECT_EQ(v->ZoomFilter(), rfFastLinear);

  ASSERT_TRUE(form->btnFastMode->Down());
  form->btnFastMode->PerformClick();
  EXPECT_FALSE(GetConfig()->FastMode());
  form->btnFastMode->PerformClick();
  EXPECT_TRUE(GetConfig()->FastMode());
}

// ---------------------------------------------------------------- settings

TEST_F(ViewerMainTest, SettingsOutOfRangeStartWithTheDesignedButtons) {
  struct Row {
    const char* Body;
    const char* Down;
    // The value after start-up and also the one in the file after closing: ViewMode=7 is replaced
    // by 39, the mode of the Color button.
    int32_t Stored;
    // In these rows only a 0 switches a toggle off; words, an empty value, 2 or a missing line
    // leave it on.
    bool AntiAlias, FastMode;
  } rows[] = {
      {"ViewMode=7\r\nAntialias=0\r\nFastMode=0\r\n", "0010000", 39, false, false},
      {"ViewMode=-5\r\nAntialias=yes\r\nFastMode=true\r\n", "0010000", 39, true, true},
      {"ViewMode=99999999999\r\nAntialias=\r\nFastMode=2\r\n", "0010000", 39, true, true},
      {"ViewMode=abc\r\nAntialias=1\r\nFastMode=x\r\n", "0010000", 39, true, true},
      {"ViewMode=43\r\n", "0000001", 43, true, true},
  };
  for (const Row& r : rows) {
    // Settings are read at start-up, so each row needs a new viewer.
    StartWithSettings(r.Body);
    EXPECT_EQ(DownModes(), r.Down) << r.Body;
    EXPECT_EQ(GetConfig()->ViewMode(), r.Stored) << r.Body;
    EXPECT_EQ(form->btnAntialias->Down(), r.AntiAlias) << r.Body;
    EXPECT_EQ(form->VovidErView1->ZoomFilter(), r.AntiAlias ? rfFastLinear : rfNone) << r.Body;
    EXPECT_EQ(form->btnFastMode->Down(), r.FastMode) << r.Body;
    // Closes without dropping the driver, because StoredViewMode still needs its settings path.
    driver->Close();
    EXPECT_EQ(StoredViewMode(), std::to_string(r.Stored)) << r.Body;
  }
}

// ---------------------------------------------------------------- taskbar

// A taskbar whose HrInit fails, as this desktop's does; and a class whose creation throws.
class TFailingTaskbar : public win::TComObject<win::ITaskbarList2> {
public:
  // All three interfaces are answered with the same ITaskbarList2 pointer. For anything else COM
  // requires the out pointer to be null, so that a caller cannot use a stale one.
  win::HRESULT QueryInterface(win::REFIID iid, void** out) override {
    if (iid == win::IID_IUnknown || iid == win::IID_ITaskbarList || iid == win::IID_ITaskbarList2)
      return win::AnswerInterface(static_cast<win::ITaskbarList2*>(this), out);
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::HRESULT HrInit() override {
    // Counted before failing, so the test can tell a call that failed from one never made.
    ++initCalls;
    return win::E_NOTIMPL;
  }
  win::HRESULT AddTab(win::HWND) override { return win::E_NOTIMPL; }
  win::HRESULT DeleteTab(win::HWND) override { return win::E_NOTIMPL; }
  win::HRESULT ActivateTab(win::HWND) override { return win::E_NOTIMPL; }
  win::HRESULT SetActiveAlt(win::HWND) override { return win::E_NOTIMPL; }
  win::HRESULT MarkFullscreenWindow(win::HWND, bool) override { return win::E_NOTIMPL; }
  // Static because the object is made inside the class creator, where the test has no pointer to
  // it.
  static inline int initCalls = 0;
};

// Windows made beside the program's, each with another TaskbarList class.
TEST_F(ViewerMainTest, TaskbarFailuresAreSwallowed) {
  Start();
  // Greater or equal, since COM answers S_FALSE, which is 1, when the thread is already
  // initialised. That success also has to be balanced by the CoUninitialize at the end.
  ASSERT_GE(win::CoInitialize(nullptr), 0);
  struct Row {
    const char* Name;
    win::TComClassCreator Create;  // null: the class is not registered
    // A taskbar object that was created stays even when its HrInit fails; only a missing class or
    // a throwing creator leaves the pointer null.
    bool Kept;
    int InitCalls;  // of the failing double; -1: not counted
  } rows[] = {
      {"the platform's", &win::CreateTaskbarList, true, -1},
      {"not registered", nullptr, false, 0},
      {"HrInit fails", [](win::REFIID iid, void** out) -> win::HRESULT {
         auto* t = new TFailingTaskbar;
         // The creator holds its own reference across QueryInterface and gives it back afterwards.
         // On success the caller's reference remains; on a refusal none does and the object goes
         // away.
         t->AddRef();
         const win::HRESULT hr = t->QueryInterface(iid, out);
         t->Release();
         return hr;
       },
       true, 1},
      {"creation throws", [](win::REFIID, void**) -> win::HRESULT { throw Exception("no taskbar"); }, false, 0},
  };
  for (const Row& r : rows) {
    // Removes the previous row's creator first, which is also what makes the row with a null
    // creator an unregistered class.
    win::UnregisterComClass(win::CLSID_TaskbarList);
    if (r.Create) win::RegisterComClass(win::CLSID_TaskbarList, r.Create);
    TFailingTaskbar::initCalls = 0;
    // The taskbar is created while the form is being made, so each row needs a form of its own and
    // the program's window keeps the one it has.
    std::unique_ptr<TViewerMain> other(::MakeForm<TViewerMain>(nullptr));
    EXPECT_EQ(other->TaskbarList() != nullptr, r.Kept) << r.Name;
    if (r.InitCalls >= 0) {
      EXPECT_EQ(TFailingTaskbar::initCalls, r.InitCalls) << r.Name;
    }
    EXPECT_NE(other->FolderList(), nullptr) << r.Name << ": the later steps ran";
    other->BeforeDestruction();
    other.reset();
  }
  // The registration outlasts the windows, and the last row leaves a creator that throws, so the
  // platform's own class is put back.
  win::RegisterTaskbarListClass();
  win::CoUninitialize();
}

// ---------------------------------------------------------------- languages

struct Texts {
  // The component name, by which the form is searched. Bars have null hints, and the test goes on
  // to the next entry before it would compare them.
  const char* Name;
  const char *English, *EnglishHint, *German, *GermanHint;
};
// The captions and hints of the bars and buttons, in both languages.
const Texts kTexts[] = {
    {"dxBarManager1Bar1", "General", nullptr, "Allgemein", nullptr},
    {"dxBarManager1Bar2", "Navigation", nullptr, "Navigation", nullptr},
    {"btnOpen", "Open...", "Open", "Öffnen...", "Öffnen"},
    {"btnFit", "Fit", "Fit", "Anpassen", "Anpassen"},
    {"btnOriginalSize", "Actual Size", "Actual Size", "Originalgröße", "Originalgröße"},
    {"btnFullScreen", "Full Screen", "Full Screen", "Vollbild", "Vollbild"},
    {"btn2D", "2D", "2D", "2D", "2D"},
    {"btn3DGray", "3D Grayscale", "3D Grayscale", "3D Grau", "3D Grau"},
    {"btn3DColor", "3D Color", "3D Color", "3D Farbe", "3D Farbe"},
    {"btn3DDubois", "3D Color Dubois", "3D Color Dubois", "3D Farbe Dubois", "3D Farbe Dubois"},
    {"btn3DInterlace", "Interlaced", "Interlace", "Zeilensprung", "Zeilensprung"},
    {"btnLeftImage", "Left Image", "Left Image", "Linkes Bild", "Linkes Bild"},
    {"btn3DRedGreen", "3D GrayScale Red/Green", "3D GrayScale Red/Green", "3D Grau Rot/Grün", "3D Grau Rot/Grün"},
    {"btnFastMode", "Load Images in low resolution (faster)", "Load Images in low resolution (faster)",
     "Bilder in niedriger Auflösung laden (geht schneller)", "Bilder in niedriger Auflösung laden (geht schneller)"},
    {"btnAntialias", "Antialias", "Antialias", "Antialias", "Antialias"},
    {"btnAbout", "Info", "About", "Info", "Info"},
    {"btnPrev", "Previous", "Previous", "Zurück", "Zurück"},
    {"btnNext", "Next", "Next", "Vor", "Vor"},
};

TEST_F(ViewerMainTest, TheLocaleChoosesTheLanguage) {
  struct Row {
    // An empty optional passes the variable without a value; the failure message shows it as "-".
    std::optional<std::string> lcAll, lang, language;
    bool german;
  } rows[] = {
      {{}, "de_DE.UTF-8", {}, true},
      {{}, "de_CH.UTF-8", {}, true},
      {{}, "en_US.UTF-8", {}, false},
      {"de_AT.UTF-8", "en_US.UTF-8", {}, true},
      {"en_GB.UTF-8", "de_DE.UTF-8", {}, false},
      {{}, "en_US.UTF-8", "de:en", true},
      {{}, "de_DE.UTF-8", "en_US:de", false},
      {{}, "C", "de", false},
  };
  // The rows fix the precedence. LC_ALL beats LANG, and the first entry of LANGUAGE beats LANG, so
  // "de:en" over en_US gives German. With the locale C, LANGUAGE is ignored and English stays. The
  // region does not matter: de_CH and de_AT are German too.
  for (const Row& r : rows) {
    const std::string where = r.lcAll.value_or("-") + " " + r.lang.value_or("-") + " " + r.language.value_or("-");
    ViewerDriverOptions o;
    o.env = {{"LC_ALL", r.lcAll}, {"LANG", r.lang}, {"LANGUAGE", r.language}};
    Start(std::move(o));
    EXPECT_EQ(form->siLangDispatcher1->ActiveLanguage(), r.german ? 2 : 1) << where;
    // The program's name is the same in both languages.
    EXPECT_EQ(form->Caption(), "Duplexion") << where;
    EXPECT_EQ(form->OpenDialog1->Filter(),
              r.german ? "Bilder (*.mpo; *.jpg)|*.mpo;*.jpg" : "Images (*.mpo; *.jpg)|*.mpo;*.jpg")
        << where;
    for (const Texts& t : kTexts) {
      auto* item = dynamic_cast<TComponent*>(form->FindComponent(t.Name));
      ASSERT_NE(item, nullptr) << t.Name;
      // Bars and buttons share the table but not a caption interface used here, so the type found
      // decides which check runs.
      if (auto* bar = dynamic_cast<TdxBar*>(item)) {
        EXPECT_EQ(bar->Caption(), r.german ? t.German : t.English) << t.Name << " " << where;
        continue;
      }
      auto* button = dynamic_cast<TdxBarButton*>(item);
      ASSERT_NE(button, nullptr) << t.Name;
      EXPECT_EQ(button->Caption(), r.german ? t.German : t.English) << t.Name << " " << where;
      // Checked apart from the caption because the two can differ: the interlace button reads
      // "Interlaced" but hints "Interlace".
      EXPECT_EQ(button->Hint(), r.german ? t.GermanHint : t.EnglishHint) << t.Name << " " << where;
    }
    Stop();
  }
}

// The window's translation block is the one the fixture script writes.
TEST_F(ViewerMainTest, TheTranslationBlockIsTheFixtures) {
  Start();
  TsiLang probe(nullptr);
  // The same count as the window's own siLang1, set before the block is read into it.
  probe.SetNumOfLanguages(2);
  TStringStream in(testsupport::ReadFileBytes(testsupport::DataFile("viewer_main_translation.bin")));
  probe.ReadTranslationData(in);
  for (int k = 0; k < kStringsTypeCount; ++k) {
    TStrings* mine = form->siLang1->GetKindList(TStringsType(k));
    TStrings* fixture = probe.GetKindList(TStringsType(k));
    // A kind of string that either side has no list for is passed over.
    if (!mine || !fixture) continue;
    // The whole text is compared, so a missing, extra or reordered entry fails as well as a
    // changed one.
    EXPECT_EQ(mine->Text(), fixture->Text()) << StringsTypeInfos[size_t(k)].EnumName;
  }
}

}  // namespace

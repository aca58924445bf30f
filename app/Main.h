// The viewer's main window: the view with the stereo pair's layers, the status
// bar, the hideable info panel, the two toolbars and the translation
// components, all read from the window's stored description (MainForm.inc.h).
//
// View modes are layer operations of the stereo combiner, stored as layer 1's
// blend operation; layer 0 holds the left picture, layer 1 the right one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/classes/fileinplace.h"
#include "platform/shell/folders/taskbar.h"
#include "platform/vcl/forms.h"

class TVovidErView;
class TdxStatusBar;
class TPanel;
class TPaintBox;
class TMemo;
class TdxBarManager;
class TdxBar;
class TdxBarButton;
class TImageList;
class TOpenDialog;
class TsiLang;
class TsiLangDispatcher;
class TDirectoryScan;
class TMPOInfo;
struct TPlatformText;

// A message by its name in the window's translation data, with the English
// text for when the data has none.
struct TViewerText {
  const char* Name;
  const char* English;
};
// A message's text in the window's language.
using TViewerTextProc = std::function<std::string(const TViewerText&)>;
inline constexpr TViewerText kFileNotFound{"IDS_FileNotFound", "\"%s\" cannot be found."};

class TViewerMain : public TForm {
  DX_COMPONENT_CLASS(TViewerMain, TForm)
public:
  explicit TViewerMain(TComponent* AOwner);
  ~TViewerMain() override;

  // ---- published components (set while the description is read)
  TVovidErView* VovidErView1 = nullptr;
  TdxStatusBar* dxStatusBar1 = nullptr;
  TPanel* pnInfo = nullptr;
  TPaintBox* pbInfo = nullptr;
  TMemo* Memo1 = nullptr;
  TdxBarManager* dxBarManager1 = nullptr;
  TdxBar* dxBarManager1Bar1 = nullptr;
  TdxBar* dxBarManager1Bar2 = nullptr;
  TdxBarButton *btnOpen = nullptr, *btnFit = nullptr, *btnOriginalSize = nullptr, *btnFullScreen = nullptr;
  TdxBarButton *btn2D = nullptr, *btn3DGray = nullptr, *btn3DColor = nullptr, *btn3DDubois = nullptr,
               *btn3DInterlace = nullptr, *btnLeftImage = nullptr, *btn3DRedGreen = nullptr;
  TdxBarButton *btnFastMode = nullptr, *btnAntialias = nullptr, *btnAbout = nullptr;
  TdxBarButton *btnPrev = nullptr, *btnNext = nullptr;
  TImageList* ImageList1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TsiLang* siLang1 = nullptr;
  TsiLangDispatcher* siLangDispatcher1 = nullptr;

  // ---- creation and teardown
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDestroy(TObject* Sender);
  // Set by FormShow; before it, window moves leave the interlace parity alone.
  bool Shown() const { return shown_; }
  // The taskbar's interface, or nil when the platform has none.
  win::ITaskbarList2* TaskbarList() const { return taskbarList_.get(); }
  // The folder list (nil outside the form's life).
  TDirectoryScan* FolderList() const { return folderList_.get(); }
  int32_t CurrentIndex() const { return currentIndex_; }

  // ---- view modes and display toggles
  // The mode of the first pressed mode button; 0 when none is down.
  int32_t GetViewMode();
  // 42 when the screen row of the view's client origin is odd, else 41.
  int32_t GetInterlacedMode();
  // Stores the current mode as the setting and applies it to layer 1.
  void ApplyViewMode();
  // Presses the button of a mode value (an unknown value presses nothing) and applies.
  void SetViewMode(int32_t value);
  // Re-applies the interlaced mode when the window moved to the other parity.
  void CheckInterlaceParity();
  void btnUpdate3DModeClick(TObject* Sender);
  void btnAntialiasClick(TObject* Sender);
  void btnFastModeClick(TObject* Sender);

  // ---- loading (MainLoad.cpp)
  // Which way a step through the folder went: a file that another program
  // removed meanwhile is passed over in that direction.
  enum TStep : uint8_t {
    stepOn,   // onto the entry after it (Right; also Home, End and go to: the nearest)
    stepBack  // onto the entry before it (Left)
  };
  // Shows the folder list's current entry; nothing unless the index lies in
  // the list. When its file has gone, the folder is read again and the
  // picture next to it in the step's direction shows (none that way: the one
  // on the other side), with a message naming both; when none is left, the
  // message names the picture that was on screen, when it went too.
  void ShowCurrentImage(TStep step = stepOn);
  // An MPO file whose second picture is a stereo view as a stereo pair in
  // layers 0 and 1 (shifted apart by the camera's parallax, black strips over
  // the uncovered edges), any other picture in layer 0; the status panels,
  // the info memo and the caption follow. A file that fails stays the
  // current one: the caption names it, the view is emptied and status panel
  // 1 holds the error, which is then raised with the view unlocked and the
  // cursor reset.
  void LoadImage(const std::string& fileName);
  // The info memo: picture 1's maker-note lines, a blank line, then those of
  // picture 2 not already there; bounded, with a last line saying how many
  // were left out (MergeMakerNoteLines). A dump's exception goes through.
  void UpdateEXIFInfo(const TMPOInfo& info);

  // ---- the folder list
  // Scans the file's folder and shows the entry of that name: the one that
  // matches exactly, else the last one that matches ignoring case. A file
  // that is missing or of a kind the folder list does not hold is reported
  // in a message, and the folder list and the shown file stay as they were.
  void OpenFile(const std::string& fileName);
  // Lists the folder's images in natural order, current index 0; loads
  // nothing. True when a box named pictures waiting hidden there.
  bool ScanFolder(const std::string& folder);
  // Rescans the current entry's folder and shows that entry again, when there
  // is one. When its file has gone, the entry that took its place shows; when
  // none is left, the window shows nothing and a message names the file and
  // says the folder holds no pictures any more.
  void ReloadFolder();

  // ---- commands bound by the description; their behaviour comes with the
  // commands, zoom and full-screen code
  void btnOpenClick(TObject* Sender);
  void btnFitClick(TObject* Sender);
  void btnOriginalSizeClick(TObject* Sender);
  void btnFullScreenClick(TObject* Sender);
  void btnAboutClick(TObject* Sender);
  void btnPrevClick(TObject* Sender);
  void btnNextClick(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormShortCut(TWMKey& Msg, bool& Handled);
  void VovidErView1ZoomIn(TObject* Sender, double& NewZoom);
  void VovidErView1ZoomOut(TObject* Sender, double& NewZoom);

  // ---- zoom and full screen (MainZoom.cpp)
  // Never below the fit zoom: raises the zoom to it and clears the user-zoom flag.
  void EnsureFitZoom();
  // One step in or out about the view's centre: the steps below 100, then 100 at a time.
  void ZoomStep(bool in);
  // Set once the user zoomed; cleared by every fit.
  bool UserZoom() const { return userZoom_; }
  // Whether a picture was loaded into the view; without one every zoom
  // operation leaves the view's zoom alone.
  bool ShowsPicture();
  // Borderless over the window's monitor without bars, status bar or cursor.
  // Hides the framework's own full-screen switch, which the viewer does not use.
  void SetFullScreen(bool on);
  bool FullScreen() const { return fullScreen_; }

  // ---- folder navigation and delete (MainCommands.cpp)
  // Back one entry; at the first, nothing unless its file went meanwhile.
  void PreviousImage();
  // On one entry; at the last the folder is read again first (its file gone
  // meanwhile: as a step onto a removed file).
  void NextImage();
  // Asks for an entry's number and shows it, clamped to the list.
  void GoToImage();
  // Moves the shown file to the Trash after the user agreed, then shows the
  // entry that took its place.
  void DeleteCurrentFile();

  // ---- lossless rotation (JpegRotate.cpp)
  // Turns the shown JPEG file in place by angle degrees clockwise (-1: as
  // its EXIF orientation asks), keeps its access and write times and shows it
  // again; other files are left alone. Only the picture on screen is turned:
  // a file that changed since it was shown is not. A refused turn raises its
  // reason once the window shows what the file holds now. The cursor is the
  // hourglass meanwhile.
  void RotateCurrentJpeg(int32_t angle);

  // Registers the class, its published fields and handlers, and the classes
  // its description names. Safe to call more than once.
  static void RegisterClasses();

protected:
  void Loaded() override;
  void EraseBackground(win::HDC dc) override;
  // WM_WINDOWPOSCHANGED: the framework's handling, then the interlace parity once shown.
  void WMWindowPosChanged(TMessage& message) override;
  void WndProc(TMessage& message) override;
  // Closing the main window saves the settings (UConfigFinalizeTold) and
  // says so in a message box when that fails; the window closes all the same.
  void DoClose(TCloseAction& Action) override;

private:
  // FormCreate's step that opens the command line's argument: a file with an
  // image extension, else a folder; without one, the program's own folder.
  void OpenCommandLineArgument();
  // The command line's argument, when FormCreate left it for after the show.
  void OpenArgumentAfterShow();
  static constexpr win::UINT kOpenOnShow = win::WM_APP + 1;

  // The picture into the view's layers, in platform bitmaps (the view's
  // legacy mode) or, where those could not hold it, in the library's own
  // buffers. A load into platform bitmaps whose buffer could not be had
  // raises its refusal as EPlatformBitmapShort, and LoadImage makes it again
  // into the library's buffers.
  void LoadPicture(const std::string& fileName, bool pair, bool platformBitmaps);
  void LoadStereoPair(const std::string& fileName, bool fastMode, bool platformBitmaps);
  void LoadSingleImage(const std::string& fileName, bool platformBitmaps);
  void SetStatusText(int32_t panel, const std::string& text);
  // Empties the view (layer 0 alone, without a picture), the panels and the memo.
  void ClearPicture();
  // No current file: the view is emptied and the caption is the program's name.
  void ShowNothing();
  // ShowCurrentImage, once gone (when not empty), a file of the folder that
  // another program removed, was passed over; shown is the file on screen
  // before the step, which the message names when it went with all the others.
  void ShowAfterGone(TStep step, std::string gone, std::string shown);
  // The folder read again without gone: its neighbour in the step's
  // direction becomes current (none that way: the one on the other side);
  // with no entry left the window shows nothing.
  void StandInPlaceOf(const std::string& gone, TStep step);
  // At the first or last entry, where a step has nowhere to go: when the
  // file on screen went, the folder is read again and its neighbour in the
  // step's direction shows, with the message. False when it is still there.
  bool PassOverShownIfGone(TStep step);
  // An error the user must see, in a message box of the program's own.
  void ReportError(const std::string& text);
  // What the load failure being handled tells the user: the file and what
  // went wrong, in the user's words.
  std::string LoadFailureText(const std::string& fileName);

  bool shown_ = false;
  bool openOnShow_ = false;  // the view is paint-locked meanwhile
  bool clearBackground_ = false;
  win::TComPtr<win::ITaskbarList2> taskbarList_;
  std::unique_ptr<TDirectoryScan> folderList_;  // made by FormCreate, freed by FormDestroy
  std::string settledFolder_;  // the folder last opened, when killed turns' leftovers were last settled
  int32_t currentIndex_ = 0;
  std::string currentFileName_;
  // The shown file's version from before its picture was read: what a turn
  // may act on. None when its load failed.
  std::optional<TFileVersion> shownVersion_;
  bool userZoom_ = false;
  bool fullScreen_ = false;
  TRect savedBounds_;
  TWindowState savedWindowState_ = wsNormal;
  std::vector<TRect> savedMonitors_;  // the monitor layout when full screen began

  int32_t FolderCount() const;
  // Makes the index (clamped to the list) current and shows it.
  void GoToIndex(int64_t index, TStep step = stepOn);
  // A text of the window's translation data, or the English one when it has none.
  std::string ViewerText(const char* name, const char* english);
  std::string ViewerText(const TViewerText& text) { return ViewerText(text.Name, text.English); }
  // The same as a function, for the helpers of the window's files.
  TViewerTextProc ViewerTexts() {
    return [this](const TViewerText& text) { return ViewerText(text); };
  }
  // A text of the window's translation data, or the platform's own (in its language) when it has none.
  std::string ViewerText(const char* name, const TPlatformText& fallback);
};

// The application's one main window (created by Application->CreateForm).
extern TViewerMain* ViewerMain;

// The main window unit's start-up: registers the MPO and JPS formats with the
// image library, and the description of TViewerMain with the form resources.
void MainInitialize();
// The commands' resource strings.
void RegisterViewerCommandStrings();

// The main window's commands: the shortcut keys, the toolbar's open, previous,
// next and about buttons, folder navigation, go to, and delete to the Trash.
//
// Every command keeps the current index inside the folder list (0 .. count - 1,
// or 0 while the list is empty), whatever happened to the folder meanwhile.
#include <algorithm>
#include <cerrno>
#include <memory>

#include "app/DUtil.h"
#include "app/Main.h"
#include "app/YKDirectories.h"
#include "app/dl_About.h"
#include "i18n/siComp.h"
#include "platform/classes/resstrings.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/fileapi.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarToolbars.h"

// The go-to box speaks German in both languages: these two have no translation.
DX_RESOURCESTRING(rsGoToImageCaption, 64400, "Gehe zu Bild");
DX_RESOURCESTRING(rsGoToImagePrompt, 64401, "Nr");

void RegisterViewerCommandStrings() { RegisterResourceStrings({&rsGoToImageCaption, &rsGoToImagePrompt}); }

namespace {

// The delete messages, by their name in the window's translation data, with
// the Trash's own text (in the platform's language) for when the data has none.
struct TTrashText {
  const char* Name;
  const TPlatformText& Text;
};
constexpr TTrashText kDeleteConfirm{"IDS_DeleteConfirm", platformtext::STrashConfirm};
constexpr TTrashText kDeleteVanished{"IDS_DeleteVanished", platformtext::STrashVanished};
constexpr TTrashText kDeleteFailed{"IDS_DeleteFailed", platformtext::STrashFailed};
constexpr TTrashText kTrashRefused{"IDS_TrashRefused", platformtext::STrashRefused};

// Why a file could not be moved to the Trash, after the text above.
constexpr TPlatformText kReadOnlyVolume{"the file system it lies on is read-only",
                                        "Das Dateisystem, auf dem sie liegt, ist schreibgeschützt"};

// The go-to box's answer to a text that is no number: the numbers there are,
// or, where there is only one, that there is no other.
constexpr TPlatformText kNotAPictureNumber{"\"%s\" is not a picture number: enter a number from 1 to %d.",
                                           "„%s“ ist keine Bildnummer: Bitte eine Zahl von 1 bis %d eingeben."};
constexpr TPlatformText kNotTheOnlyNumber{"\"%s\" is not a picture number: the folder holds only one picture.",
                                          "„%s“ ist keine Bildnummer: Der Ordner enthält nur ein Bild."};

}  // namespace

// ---------------------------------------------------------------- keys

void TViewerMain::FormShortCut(TWMKey& Msg, bool& Handled) {
  using namespace win;
  const TShiftState shift = KeyboardStateToShiftState() * TShiftState{ssShift, ssAlt, ssCtrl};
  const TShiftState withoutShift = shift - TShiftState{ssShift};
  const uint32_t key = Msg.CharCode;
  TdxBarButton* const modes[] = {btn2D,          btn3DGray,    btn3DColor,   btn3DDubois,
                                 btn3DInterlace, btnLeftImage, btn3DRedGreen};
  // Zoom and the view digits follow the character the key types on the
  // layout, wherever the layout puts it: French types "-" with the 6 key
  // and its digits with Shift. Shift is part of the character only where
  // it changes it (Shift with = is "+" on a US keyboard; Shift with the
  // number pad's 1 is no other character, so no 1).
  const UINT scan = (UINT(Msg.KeyData) >> 16) & 0xFF;
  const char32_t plain = KeyLayoutChar(key, scan, false), shifted = KeyLayoutChar(key, scan, true);
  const bool withShift = shift.Contains(ssShift);
  const char32_t typed = !withShift ? plain : shifted != plain ? shifted : 0;
  // The key that carries "+" over another character (= on a US keyboard)
  // zooms in without Shift too, as before.
  const bool plus = typed == U'+' || (!withShift && shifted == U'+' && !(plain >= U'0' && plain <= U'9'));
  const bool minus = typed == U'-';
  // The view a digit chooses, -1 for none.
  const int view = typed >= U'1' && typed <= U'7' ? int(typed - U'1') : -1;
  Handled = true;
  // In the window the toolbars take their buttons' shortcuts before the
  // window sees them, by the key's place (French Ctrl with the & key is
  // Ctrl+1, with à Ctrl+0). Full screen hides the toolbars; the keys stay theirs.
  if (fullScreen_) {
    const TShortCut asBars = ShortCut(win::WORD(key), shift);
    for (TdxBar* bar : {dxBarManager1Bar1, dxBarManager1Bar2})
      if (bar && bar->IsShortCut(asBars)) return;
  }
  if (shift.Empty()) {
    switch (key) {
      case VK_BACK: case VK_PRIOR: case VK_LEFT: case VK_UP: PreviousImage(); return;
      case VK_SPACE: case VK_NEXT: case VK_RIGHT: case VK_DOWN: NextImage(); return;
      case VK_RETURN: case VK_F11: SetFullScreen(!fullScreen_); return;
      case VK_ESCAPE: SetFullScreen(false); return;
      case VK_HOME: GoToIndex(0); return;
      case VK_END: GoToIndex(FolderCount() - 1); return;
      case VK_DELETE: DeleteCurrentFile(); return;
      case 'I': pnInfo->SetVisible(!pnInfo->Visible()); return;
      case VK_F5: ReloadFolder(); return;
      default: break;
    }
  }
  if (withoutShift.Empty()) {
    if (plus || minus) return ZoomStep(plus);
    if (view >= 0) return modes[view]->PerformClick();
  } else if (withoutShift == TShiftState{ssCtrl}) {
    if (plus || minus) return ZoomStep(plus);
    if (typed == U'0') return btnFit->PerformClick();
    if (view >= 0) return modes[view]->PerformClick();
    if (shift == TShiftState{ssCtrl}) {
      if (key == 'G') return GoToImage();
      if (key == 'I') return RotateCurrentJpeg(-1);
      if (key == 'K') return RotateCurrentJpeg(90);
      if (key == 'L') return RotateCurrentJpeg(-90);
      if (key == 'O') return btnOpen->PerformClick();
    }
  } else if (withoutShift == TShiftState{ssCtrl, ssAlt}) {
    // Ctrl+Alt keys are the window's: the others are swallowed. The 0 key
    // counts where it is, and where the layout types 0 (French: with Shift).
    if (typed == U'0' || (key == '0' && shift == TShiftState{ssCtrl, ssAlt})) {
      btnOriginalSizeClick(btnOriginalSize);
      return;
    }
    if (shift == TShiftState{ssCtrl, ssAlt}) return;
  }
  Handled = false;
}

// ---------------------------------------------------------------- buttons

void TViewerMain::btnOpenClick(TObject* /*Sender*/) {
  if (OpenDialog1->Execute()) OpenFile(OpenDialog1->FileName());
}

void TViewerMain::btnPrevClick(TObject* /*Sender*/) { PreviousImage(); }

void TViewerMain::btnNextClick(TObject* /*Sender*/) { NextImage(); }

void TViewerMain::btnAboutClick(TObject* /*Sender*/) {
  std::unique_ptr<TdlAbout> about(MakeForm<TdlAbout>(this));
  about->ShowModal();
}

// ---------------------------------------------------------------- navigation

int32_t TViewerMain::FolderCount() const { return folderList_ ? folderList_->Count() : 0; }

void TViewerMain::GoToIndex(int64_t index, TStep step) {
  // An empty list keeps index 0 and shows nothing.
  currentIndex_ = int32_t(std::clamp<int64_t>(index, 0, std::max(FolderCount() - 1, 0)));
  ShowCurrentImage(step);
}

bool TViewerMain::PassOverShownIfGone(TStep step) {
  if (FolderCount() == 0 || currentFileName_.empty() || FileExists(currentFileName_) || FileIsDevice(currentFileName_))
    return false;
  const std::string gone = currentFileName_;
  ScanFolder(ExtractFilePath(gone));
  StandInPlaceOf(gone, step);
  ShowAfterGone(step, gone, gone);
  return true;
}

void TViewerMain::PreviousImage() {
  if (currentIndex_ > 0) GoToIndex(int64_t(currentIndex_) - 1, stepBack);
  else
    PassOverShownIfGone(stepBack);
}

void TViewerMain::NextImage() {
  if (currentIndex_ + 1 == FolderCount()) {
    if (PassOverShownIfGone(stepOn)) return;
    // At the last entry the folder is read again: a file added meanwhile comes next.
    ReloadFolder();
    if (currentIndex_ + 1 == FolderCount()) return;
  }
  if (currentIndex_ < FolderCount() - 1) GoToIndex(int64_t(currentIndex_) + 1);
}

void TViewerMain::GoToImage() {
  std::string text = IntToStr(int64_t(currentIndex_) + 1);
  if (!InputQuery(LoadResString(rsGoToImageCaption), LoadResString(rsGoToImagePrompt), text)) return;
  int64_t number = 0;
  if (!text.empty()) {
    // Digits of other scripts count as theirs; what is still no integer is
    // refused with the numbers there are, and nothing moves.
    try {
      number = IsNumber(text) ? StrToInt(text) : StrToInt(FoldDigits(text));
    } catch (const EConvertError&) {
      if (FolderCount() == 0) return;
      if (FolderCount() == 1) throw EConvertError(Format(PlatformText(kNotTheOnlyNumber), ReadableFileName(text)));
      throw EConvertError(Format(PlatformText(kNotAPictureNumber), ReadableFileName(text), FolderCount()));
    }
  }
  // In 64 bits: the smallest integer minus one must not wrap to the last entry.
  GoToIndex(number - 1);
}

// ---------------------------------------------------------------- delete

std::string TViewerMain::ViewerText(const char* name, const char* english) {
  std::string text = siLang1 ? siLang1->GetTextOrDefault(name) : std::string();
  return text.empty() ? std::string(english) : text;
}

std::string TViewerMain::ViewerText(const char* name, const TPlatformText& fallback) {
  std::string text = siLang1 ? siLang1->GetTextOrDefault(name) : std::string();
  return text.empty() ? PlatformText(fallback) : text;
}

void TViewerMain::DeleteCurrentFile() {
  if (FolderCount() == 0 || currentFileName_.empty()) return;
  const std::string fileName = currentFileName_, name = ReadableFileName(fileName);
  // The Trash asks through the window's own yes/no dialog, which names the file.
  const std::string question = Format(ViewerText(kDeleteConfirm.Name, kDeleteConfirm.Text), name);
  bool confirmed = false;
  const TRecycleConfirmHandler previous = SetRecycleConfirmHandler([&](const std::string&) {
    confirmed = MessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
    // What the dialog's message loop left in errno is not the move's reason.
    errno = 0;
    return confirmed;
  });
  bool moved = false;
  int error = 0;
  std::string trashRefused;  // what is wrong with the Trash, when it refused
  try {
    moved = DeleteFileToRecycleBin(Handle(), fileName, false, false, &trashRefused);
    error = GetLastError();
  } catch (...) {
    SetRecycleConfirmHandler(previous);
    throw;
  }
  SetRecycleConfirmHandler(previous);
  if (!moved || FileExists(fileName)) {
    // Declined: nothing to say. Gone or refused: the user learns why.
    std::string message;
    if (!FileExists(fileName))
      message = Format(ViewerText(kDeleteVanished.Name, kDeleteVanished.Text), name);
    else if (confirmed)
      message = Format(ViewerText(kDeleteFailed.Name, kDeleteFailed.Text), name,
                       // Whatever the Trash there says: nothing on it can move.
                       VolumeIsReadOnly(fileName) ? PlatformText(kReadOnlyVolume)
                       : !trashRefused.empty()    ? trashRefused
                       : error                    ? SysErrorMessage(error)
                                                  : ViewerText(kTrashRefused.Name, kTrashRefused.Text));
    if (!message.empty()) ReportError(message);
    return;
  }
  delete folderList_->FindByName(fileName);
  // Gone by the user's own hand: not the file a message about pictures that
  // another program removed may name.
  currentFileName_.clear();
  // The only picture went: nothing is left to name or to act on.
  if (FolderCount() == 0) return ShowNothing();
  // When the last entry went, the one before it becomes current.
  if (currentIndex_ >= FolderCount()) currentIndex_ = FolderCount() - 1;
  ReloadFolder();
}

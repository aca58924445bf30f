// The main window's folder list: opening a file or a folder (also from the
// command line), scanning the folder and reloading the current entry. What
// cannot be opened is reported and changes nothing.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/DUtil.h"
#include "app/JpegRotate.h"
#include "app/Main.h"
#include "app/YKDirectories.h"
#include "platform/classes/fileinplace.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"

namespace {

// What the folder list holds, and the arguments that are opened as files:
// MPO, JPEG, TIFF and PNG, with the long spellings of JPEG and TIFF, which
// name the same kinds. Compared ignoring case.
const std::vector<std::string> kImageExtensions = {".mpo", ".jpg", ".tif", ".png", ".jpeg", ".tiff"};

bool HasImageExtension(const std::string& fileName) {
  const std::string ext = ExtractFileExt(fileName);
  for (const std::string& known : kImageExtensions)
    if (SameText(ext, known)) return true;
  return false;
}

constexpr TViewerText kCannotShow{"IDS_CannotShow",
                                  "\"%s\" cannot be shown: the viewer shows MPO, JPEG, TIFF and PNG files."};
constexpr TViewerText kNoPictures{"IDS_NoPictures", "The folder \"%s\" holds no MPO, JPEG, TIFF or PNG pictures."};

constexpr TViewerText kTurnWaits{"IDS_TurnWaits",
                                 "The picture \"%s\" in \"%s\" waits under a hidden name from a turn that was "
                                 "interrupted; it comes back once the card can be written."};
constexpr TViewerText kTurnsWait{"IDS_TurnsWait",
                                 "The pictures %s in \"%s\" wait under hidden names from turns that were "
                                 "interrupted; they come back once the card can be written."};
constexpr TViewerText kTurnWaitsName{"IDS_TurnWaitsName", "\"%s\""};

// settled: the folder last opened. Whatever turns killed halfway left, in
// the folders their notes name and in this one (a card mounted at another
// path since), is settled before a folder is first listed, the viewer's
// start's first among them, so that an old picture a turn left beside its
// free name is back there; read again, the folder needs no second look, as
// every turn settles whatever is left itself. A folder that cannot be
// written keeps such pictures hidden: one box names them, so that nobody
// takes the card for empty. True when it did.
bool ScanInto(TDirectoryScan& list, const std::string& folder, std::string& settled, const TViewerTextProc& text) {
  bool told = false;
  if (folder != settled) {
    std::vector<std::string> waiting;
    ClearReplaceLeftovers(KeptBeforeTurningName, folder, &waiting);
    settled = folder;
    if (!waiting.empty() && (FileGetAttr(folder) & faReadOnly) != 0) {
      const std::string where = ReadableFileName(ExcludeTrailingPathDelimiter(folder));
      std::string message;
      if (waiting.size() == 1) {
        message = Format(text(kTurnWaits), ReadableFileName(waiting.front()), where);
      } else {
        std::string names;
        for (const std::string& name : waiting)
          names += (names.empty() ? "" : ", ") + Format(text(kTurnWaitsName), ReadableFileName(name));
        message = Format(text(kTurnsWait), names, where);
      }
      Application->MessageBox(message, Application->Title(), win::MB_OK | win::MB_ICONWARNING);
      told = true;
    }
  }
  list.Clear();
  list.Scan(folder, kImageExtensions, 255, 0);
  list.Sort();
  return told;
}

// Two names that differ only in letter case are two files here: the exact
// one wins, and only without it does a case-blind match (the last) stand in.
// -1 when none matches.
int32_t FindEntry(TDirectoryScan& list, const std::string& name) {
  int32_t found = -1;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const std::string& entry = list.GetItem(i)->FileName;
    if (entry == name) return i;
    if (AnsiSameText(entry, name)) found = i;
  }
  return found;
}

}  // namespace

bool TViewerMain::ScanFolder(const std::string& folder) {
  const bool told = ScanInto(*folderList_, folder, settledFolder_, ViewerTexts());
  currentIndex_ = 0;
  return told;
}

void TViewerMain::OpenFile(const std::string& fileName) {
  // The list is rebuilt below, and the name may be one of its entries'.
  const std::string name = fileName;
  // Scanned aside: a file that cannot be opened leaves the list as it was.
  auto scanned = std::make_unique<TDirectoryScan>();
  int32_t found = -1;
  if (HasImageExtension(name)) {
    (void)ScanInto(*scanned, ExtractFilePath(name), settledFolder_, ViewerTexts());
    found = FindEntry(*scanned, name);
  }
  if (found < 0) {
    // Named like a picture, yet never listed: a FIFO, socket or device.
    if (FileIsDevice(name)) {
      ReportError(Format(PlatformText(platformtext::SFOpenError), ReadableFileName(name),
                         PlatformText(platformtext::SNotRegularFile)));
      return;
    }
    const bool otherKind = FileExists(name) && !HasImageExtension(name);
    ReportError(Format(ViewerText(otherKind ? kCannotShow : kFileNotFound), ReadableFileName(name)));
    return;
  }
  folderList_.swap(scanned);
  currentIndex_ = found;
  ShowCurrentImage();
}

void TViewerMain::ReloadFolder() {
  if (!folderList_ || currentIndex_ < 0 || currentIndex_ >= folderList_->Count()) return;
  const std::string name = folderList_->GetItem(currentIndex_)->FileName;
  const int32_t previous = currentIndex_;
  ScanFolder(ExtractFilePath(name));
  const int32_t found = FindEntry(*folderList_, name);
  if (found >= 0) {
    currentIndex_ = found;
    ShowCurrentImage();
    return;
  }
  if (FolderCount() > 0) {
    // The file went meanwhile: the entry that took its place is shown, so
    // that the caption never names a file that is not there.
    currentIndex_ = std::min(previous, FolderCount() - 1);
    ShowCurrentImage();
    return;
  }
  // None is left: the window shows nothing, and the message names the file.
  const std::string shown = currentFileName_;
  ShowNothing();
  ShowAfterGone(stepOn, name, shown);
}

void TViewerMain::OpenCommandLineArgument() {
  // A file that cannot be shown is reported and the window opens empty; the
  // rest of the window's creation still runs.
  try {
    const std::string argument = ParamStr(1);
    if (argument.empty()) {
      // The program's own folder seldom holds pictures: an empty window is
      // the ordinary start there, not worth a message.
      ScanFolder(GetApplicationDir());
      ShowCurrentImage();
      return;
    }
    // The folder list holds full paths, and a relative name has no folder of
    // its own to scan.
    const std::string path = ExpandFileName(argument);
    if (!DirectoryExists(path)) {
      // A file of any kind, or nothing: OpenFile says what is wrong with it.
      OpenFile(path);
      return;
    }
    // A folder whose only pictures wait hidden is not called empty: the box
    // that names them said so.
    if (ScanFolder(path) && FolderCount() == 0) return;
    if (FolderCount() == 0)
      ReportError(Format(ViewerText(kNoPictures), ReadableFileName(ExcludeTrailingPathDelimiter(path))));
    else
      ShowCurrentImage();
  } catch (...) {
    Application->HandleException(this);
  }
}

// The main window's folder list: opening a file or a folder (also from the
// command line), scanning the folder and reloading the current entry.
#include <string>
#include <vector>

#include "app/DUtil.h"
#include "app/Main.h"
#include "app/YKDirectories.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/system.h"
#include "platform/vcl/forms.h"

namespace {

// What the folder list holds, and the arguments that are opened as files.
const std::vector<std::string> kImageExtensions = {".mpo", ".jpg", ".tif", ".png"};

bool HasImageExtension(const std::string& fileName) {
  const std::string ext = ExtractFileExt(fileName);
  for (const std::string& known : kImageExtensions)
    if (SameText(ext, known)) return true;
  return false;
}

}  // namespace

void TViewerMain::ScanFolder(const std::string& folder) {
  folderList_->Clear();
  folderList_->Scan(folder, kImageExtensions, 255, 0);
  folderList_->Sort();
  currentIndex_ = 0;
}

void TViewerMain::OpenFile(const std::string& fileName) {
  // The list is rebuilt below, and the name may be one of its entries'.
  const std::string name = fileName;
  ScanFolder(ExtractFilePath(name));
  // Two names that differ only in letter case are two files here: the exact
  // one wins, and only without it does a case-blind match stand in.
  int32_t found = -1;
  for (int32_t i = 0; i < folderList_->Count(); ++i) {
    const std::string& entry = folderList_->GetItem(i)->FileName;
    if (entry == name) {
      found = i;
      break;
    }
    if (AnsiSameText(entry, name)) found = i;
  }
  if (found < 0) return;
  currentIndex_ = found;
  ShowCurrentImage();
}

void TViewerMain::ReloadFolder() {
  if (!folderList_ || currentIndex_ < 0 || currentIndex_ >= folderList_->Count()) return;
  OpenFile(folderList_->GetItem(currentIndex_)->FileName);
}

void TViewerMain::OpenCommandLineArgument() {
  // A file that cannot be shown is reported and the window opens empty; the
  // rest of the window's creation still runs.
  try {
    const std::string argument = ParamStr(1);
    if (argument.empty()) {
      ScanFolder(GetApplicationDir());
      ShowCurrentImage();
      return;
    }
    // The folder list holds full paths, and a relative name has no folder of
    // its own to scan.
    const std::string path = ExpandFileName(argument);
    if (HasImageExtension(path)) {
      OpenFile(path);
    } else {
      ScanFolder(path);
      ShowCurrentImage();
    }
  } catch (...) {
    Application->HandleException(this);
  }
}

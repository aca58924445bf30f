// The properties of files in one message box: the platform has no property
// sheets, so name, folder, type, size and modification time of each file
// are told as text.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/folders/shlobj.h"
#include "platform/shell/shellpaths.h"

namespace win {

namespace {

using namespace platformtext;

// One file's block of lines.
std::string PropertiesOf(const std::string& path) {
  const std::filesystem::path p(path);
  const std::optional<std::vector<TPidlItem>> abs = ItemsOfPath(path);
  std::optional<TFolderPlace> parent;
  if (abs && !abs->empty()) parent = PlaceOfItems(std::vector<TPidlItem>(abs->begin(), abs->end() - 1));
  if (!abs || abs->empty() || !parent) return Format(PlatformText(SPropertiesMissing), path.c_str());
  const TPidlItem& item = abs->back();
  std::string text = Format(PlatformText(SPropertiesName), ItemDisplayName(item).c_str()) + "\n";
  text += Format(PlatformText(SPropertiesFolder), p.parent_path().string().c_str()) + "\n";
  text += Format(PlatformText(SPropertiesType), TypeTextOf(item).c_str());
  if (!IsFolderItem(item)) text += "\n" + Format(PlatformText(SPropertiesSize), std::to_string(item.Size).c_str());
  if (const std::optional<std::string> modified = DetailText(*parent, {item}, 3); modified && !modified->empty())
    text += "\n" + Format(PlatformText(SPropertiesModified), modified->c_str());
  return text;
}

}  // namespace

bool ShowFileProperties(HWND owner, const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  std::string text;
  for (const std::string& p : paths) text += (text.empty() ? "" : "\n\n") + PropertiesOf(p);
  MessageBox(owner, text.c_str(), PlatformText(SPropertiesCaption).c_str(), MB_OK | MB_ICONINFORMATION);
  return true;
}

}  // namespace win

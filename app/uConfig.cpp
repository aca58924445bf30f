#include "app/uConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/DUtil.h"
#include "platform/classes/inifiles.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/fileapi.h"
#include "platform/shell/shell.h"

namespace {

const char* const kSection = "Default";

// What a failed save at the end tells the user: the folder, why, and what to do.
constexpr TPlatformText kNotYours{
    "The settings could not be saved: the folder \"%s\" belongs to another user (a viewer run as root with this "
    "user's home may have made it). Make the folder yours again, or remove it: the viewer then makes it anew. "
    "The view mode and the other settings of this session are lost.",
    "Die Einstellungen konnten nicht gespeichert werden: Der Ordner „%s“ gehört einem anderen Benutzer (ein als "
    "root mit dem Persönlichen Ordner dieses Benutzers gestarteter Viewer kann ihn angelegt haben). Machen Sie den "
    "Ordner wieder zu Ihrem eigenen, oder entfernen Sie ihn: Der Viewer legt ihn dann neu an. Die Ansicht und die "
    "anderen Einstellungen dieser Sitzung gehen verloren."};
constexpr TPlatformText kReadOnlyFolder{
    "The settings could not be saved in the folder \"%s\": the file system it lies on is read-only. Mount it "
    "writable to keep the settings. The view mode and the other settings of this session are lost.",
    "Die Einstellungen konnten nicht im Ordner „%s“ gespeichert werden: Das Dateisystem, auf dem er liegt, ist "
    "schreibgeschützt. Binden Sie es beschreibbar ein, damit die Einstellungen erhalten bleiben. Die Ansicht und "
    "die anderen Einstellungen dieser Sitzung gehen verloren."};
constexpr TPlatformText kNotWritten{
    "The settings could not be saved in the folder \"%s\": %s\nMake room on its disk or make the folder writable "
    "again, or remove it: the viewer then makes it anew. The view mode and the other settings of this session are "
    "lost.",
    "Die Einstellungen konnten nicht im Ordner „%s“ gespeichert werden: %s\nSchaffen Sie Platz auf seinem "
    "Datenträger oder machen Sie den Ordner wieder beschreibbar, oder entfernen Sie ihn: Der Viewer legt ihn dann "
    "neu an. Die Ansicht und die anderen Einstellungen dieser Sitzung gehen verloren."};

// The folder, or the nearest one above it that is there.
std::string NearestThere(std::string path) {
  while (path.size() > 1 && !DirectoryExists(path) && !FileExists(path)) path = ExtractFileDir(path);
  return path;
}
std::unique_ptr<TConfig> gConfig;

// The application-data folder the settings folder goes in, without a trailing
// delimiter: $XDG_CONFIG_HOME, else the home's .config, each only when it is
// the effective user's own (XdgConfigHome). Empty when neither can be used;
// `refused` then names what was tried. Only an absolute path is ever
// returned, so the settings never land in the working folder.
std::string SettingsBase(std::string& refused) {
  std::string config = XdgConfigHome();
  if (IsOwnFolder(config) || (!config.empty() && !FileExists(config) && !DirectoryExists(config) &&
                              ForceDirectories(config) && IsOwnFolder(config)))
    return config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string home = UserHomeDir(), fallback = home.empty() ? std::string("~/.config") : home + "/.config";
  if (xdg && xdg[0] == '/' && ExcludeTrailingPathDelimiter(xdg) != fallback) refused = std::string(xdg) + " or ";
  refused += fallback;
  if (!config.empty() && config != fallback && refused.find(config) == std::string::npos) refused += " or " + config;
  return {};
}

}  // namespace

TConfig::TConfig() {
  std::string refused;
  const std::string base = SettingsBase(refused);
  if (base.empty()) {
    std::fprintf(stderr,
                 "Duplexion: no usable folder for the settings (%s); they are kept for this session only and not "
                 "saved\n",
                 refused.c_str());
    return;
  }
  folder_ = IncludeTrailingPathDelimiter(base) + "Tallowmere Duplexion";
  fileName_ = IncludeTrailingPathDelimiter(folder_) + "DuplexionConfig.ini";
  ForceDirectories(folder_);
}

std::string TConfig::RegistryFileName() const {
  return folder_.empty() ? std::string() : IncludeTrailingPathDelimiter(folder_) + "DuplexionRegistry.ini";
}

void TConfig::Load() {
  if (fileName_.empty()) return;
  try {
    TMemIniFile ini(fileName_);
    showFullScreenInfo_ = ini.ReadBool(kSection, "FullScreenInfo", false);
    fastMode_ = ini.ReadBool(kSection, "FastMode", true);
    viewMode_ = ini.ReadInteger(kSection, "ViewMode", ieloAnaglyphColor);
    antiAlias_ = ini.ReadBool(kSection, "Antialias", true);
  } catch (const EStreamError& e) {
    readFailed_ = true;
    std::fprintf(stderr, "Duplexion: the settings file %s cannot be read (%s); the defaults are used and the file is "
                         "left as it is\n", fileName_.c_str(), e.Message().c_str());
  }
}

void TConfig::Save() {
  if (fileName_.empty() || readFailed_) return;
  ForceDirectories(folder_);
  // Root can write into another user's folder; what it made there the user
  // could not change again.
  if (DirectoryExists(folder_) && !IsOwnFolder(folder_))
    throw EFCreateError(Format(PlatformText(platformtext::SFCreateError), fileName_, SysErrorMessage(EACCES)));
  TMemIniFile ini(fileName_);
  ini.WriteBool(kSection, "FullScreenInfo", showFullScreenInfo_);
  ini.WriteBool(kSection, "FastMode", fastMode_);
  ini.WriteInteger(kSection, "ViewMode", viewMode_);
  ini.WriteBool(kSection, "Antialias", antiAlias_);
  ini.UpdateFile();
}

TConfig* GetConfig() {
  if (!gConfig) {
    auto config = std::make_unique<TConfig>();
    config->Load();
    gConfig = std::move(config);
  }
  return gConfig.get();
}

std::string UConfigFinalizeTold() {
  if (!gConfig) return {};
  const std::string folder = gConfig->Folder(), file = gConfig->FileName();
  try {
    UConfigFinalize();
    return {};
  } catch (const Exception& e) {
    const std::string there = NearestThere(folder);
    if (OwnedByAnotherUser(there) || OwnedByAnotherUser(file)) return Format(PlatformText(kNotYours), folder);
    if (VolumeIsReadOnly(there)) return Format(PlatformText(kReadOnlyFolder), folder);
    return Format(PlatformText(kNotWritten), folder, AsSentence(e.Message()));
  }
}

void UConfigFinalize() {
  if (!gConfig) return;
  // Freed and forgotten also when saving fails, so that a second call does not write again.
  std::unique_ptr<TConfig> config = std::move(gConfig);
  config->Save();
}

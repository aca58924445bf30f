// The viewer's settings: four values in "DuplexionConfig.ini", section
// "Default", in the user's application-data folder under "Tallowmere
// Duplexion". One instance, read on first use and written once, at the end.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/core/ieblend.h"
#include "platform/classes/persistent.h"

class TConfig : public TPersistent {
  DX_CLASS(TConfig, TPersistent)
public:
  // Computes the folder and file name and creates the folder (a failure shows
  // only when saving). The folder goes in $XDG_CONFIG_HOME, else in
  // $HOME/.config, each only when it is the effective user's own (else the
  // password database's home of the effective uid); when none can be used the settings live in memory only:
  // folder and file name stay empty, Load and Save do nothing, and one line on
  // stderr says so.
  TConfig();

  // Reads the four keys; a missing file or key, or a value that is not a
  // number, gives the default. A file that exists but cannot be read is
  // reported on stderr and the defaults stand: Save then leaves it alone.
  void Load();
  // Creates the folder again when missing and writes the four keys, keeping
  // whatever else the file holds; the file is replaced atomically. Raises the
  // framework's file errors when it cannot be written, and for a folder of
  // another user, which even root does not write in. Writes nothing after a
  // failed Load, so that a file the program could not read is never replaced
  // by the defaults.
  void Save();
  bool ReadFailed() const { return readFailed_; }

  const std::string& FileName() const { return fileName_; }
  const std::string& Folder() const { return folder_; }
  // The registry file beside the settings file; empty when the settings live in memory only.
  std::string RegistryFileName() const;

  // True once the user ticked "Do not show again" in the full-screen information box.
  bool ShowFullScreenInfo() const { return showFullScreenInfo_; }
  void SetShowFullScreenInfo(bool v) { showFullScreenInfo_ = v; }
  // Load pictures at screen resolution.
  bool FastMode() const { return fastMode_; }
  void SetFastMode(bool v) { fastMode_ = v; }
  // The view mode: a layer operation (TIELayerOperation) of the stereo combiner.
  int32_t ViewMode() const { return viewMode_; }
  void SetViewMode(int32_t v) { viewMode_ = v; }
  // Smooth zoom filter.
  bool AntiAlias() const { return antiAlias_; }
  void SetAntiAlias(bool v) { antiAlias_ = v; }

private:
  std::string fileName_;
  std::string folder_;
  bool showFullScreenInfo_ = false;
  bool fastMode_ = true;
  int32_t viewMode_ = ieloAnaglyphColor;
  bool antiAlias_ = true;
  bool readFailed_ = false;
};

// The instance; the first call creates it and reads the file.
TConfig* GetConfig();
// The unit's shut-down: when the instance exists, saves it (errors propagate),
// frees it and forgets it. The program's end calls it.
void UConfigFinalize();
// UConfigFinalize as the window's close runs it, before the window goes: when
// saving fails, what the user is told (the folder, why, and what to do);
// empty when the settings were saved or there was nothing to save.
std::string UConfigFinalizeTold();

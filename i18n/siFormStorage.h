// TsiFormStorage: remembers its owner form's window state and bounds in the
// registry, restoring them once the form is loaded and saving them when the
// component is destroyed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/component.h"
#include "platform/classes/registry.h"

class TForm;

enum TMyHKeyType : uint8_t {
  siHKEY_CURRENT_USER,
  siHKEY_CLASSES_ROOT,
  siHKEY_LOCAL_MACHINE,
  siHKEY_USERS,
  siHKEY_CURRENT_CONFIG,
  siHKEY_DYN_DATA
};

// The root key a TMyHKeyType selects.
HKEY RootKeyOf(TMyHKeyType type);

class TsiFormStorage : public TComponent {
  DX_COMPONENT_CLASS(TsiFormStorage, TComponent)
public:
  // An owner that is not a TForm raises EInvalidCast.
  explicit TsiFormStorage(TComponent* AOwner);
  // Saves; a registry or file error is told on stderr and the destruction goes on.
  ~TsiFormStorage() override;
  void Loaded() override;

  bool Active() const { return active_; }
  void SetActive(bool v) { active_ = v; }
  TMyHKeyType RegRootKey() const { return regRootKey_; }
  void SetRegRootKey(TMyHKeyType v);
  const std::string& SubKey() const { return subKey_; }
  void SetSubKey(const std::string& v) { subKey_ = v; }

  // Writes "State" and, in the normal state, "Top", "Left", "Height" and "Width".
  void Save();
  // Reads them back; a missing key changes nothing, a failing read puts the
  // form back as it was. A rectangle beyond every monitor is moved into the
  // work area of the nearest one.
  void Restore();

private:
  TForm* form_ = nullptr;
  bool active_ = true;
  TMyHKeyType regRootKey_ = siHKEY_CURRENT_USER;
  HKEY rootKey_ = HKEY_CURRENT_USER;
  std::string subKey_;
};

// The published properties of TsiFormStorage (the library's start-up).
void RegisterFormStorageProperties();

// What the namespace object's source files share: the owner window of shell
// calls, the quiet error mode, the PIDL manager and the desktop folder.
#pragma once

#include <cstdint>

#include "platform/com/com.h"
#include "platform/shell/fileapi.h"
#include "platform/win/winuser.h"
#include "shell/ShCommonObjects.h"

namespace win {
struct IShellFolder;
}

namespace nssupport {

win::HWND OwnerWindow();

// Calls that may touch removable media must not make the system prompt.
class TQuietErrorMode {
public:
  explicit TQuietErrorMode(uint32_t mode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)
      : saved_(SetErrorMode(mode)) {}
  ~TQuietErrorMode() { SetErrorMode(saved_); }
  TQuietErrorMode(const TQuietErrorMode&) = delete;
  TQuietErrorMode& operator=(const TQuietErrorMode&) = delete;

private:
  uint32_t saved_;
};

TCommonPIDLManager& PIDLs();
win::TComPtr<win::IShellFolder> Desktop();

}  // namespace nssupport

// What the bar tests read from the headless screen and the keys they type
// into an edit, shared so that every test reads and types the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/vcl/controls.h"
#include "platform/win/backend.h"
#include "platform/win/winuser.h"

namespace bartest {

// The pixels of the client rectangle R of a window, 0xRRGGBB, row by row, read
// from its top-level surface (empty when there is no surface).
inline std::vector<uint32_t> ClientPixels(TWinControl* AWindow, const TRect& R) {
  std::vector<uint32_t> out;
  const win::HWND top = win::GetAncestor(AWindow->Handle(), win::GA_ROOT);
  win::SurfacePixels px;
  if (!win::CopyWindowSurface(top, px)) return out;
  win::RECT wr;
  win::GetWindowRect(top, &wr);
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) {
      const TPoint s = AWindow->ClientToScreen({x, y});
      out.push_back(px.At(s.X - wr.Left, s.Y - wr.Top));
    }
  return out;
}

// Queues the keys that replace the focused edit's whole text with AText.
inline void QueueReplaceText(display::HeadlessBackend& ABackend, const std::string& AText) {
  ABackend.Key(win::VK_END);
  ABackend.KeyDown(win::VK_LSHIFT);
  ABackend.Key(win::VK_HOME);
  ABackend.KeyUp(win::VK_LSHIFT);
  ABackend.Key(win::VK_DELETE);
  if (!AText.empty()) ABackend.Type(AText);
}

}  // namespace bartest

// Keys as the keyboard gives them, injected through the headless backend:
// shared by the tests of the window system and of the windows built on it.
// The caller pumps the messages afterwards.
#pragma once

#include <cctype>
#include <initializer_list>
#include <string_view>

#include "platform/win/backend.h"
#include "platform/win/winuser.h"

namespace keyinput {

inline void Key(win::UINT vk, bool down) {
  win::KeyMapping k;
  win::KeyFromVirtualKey(vk, k);
  win::InputKey(k.Vk, k.Scan, k.Extended, down);
}

// A key pressed and released while the modifiers are held.
inline void Chord(win::UINT vk, std::initializer_list<win::UINT> mods) {
  for (win::UINT m : mods) Key(m, true);
  Key(vk, true);
  Key(vk, false);
  for (win::UINT m : mods) Key(m, false);
}

// Letters, digits and blanks typed one after the other.
inline void Letters(std::string_view text) {
  for (char c : text) {
    win::KeyMapping k;
    win::KeyFromVirtualKey(win::UINT(c == ' ' ? win::VK_SPACE : std::toupper(static_cast<unsigned char>(c))), k);
    win::InputKey(k.Vk, k.Scan, k.Extended, true, char32_t(c));
    win::InputKey(k.Vk, k.Scan, k.Extended, false);
  }
}

}  // namespace keyinput
